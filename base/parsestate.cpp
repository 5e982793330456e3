#include "base/parsestate.h"

ArgParseStateRec ArgParseState = InitialArgParseState;
char DispatcherBuffer[1024];
