#include "core/argparse.h"

ArgParseStateRec ArgParseState = {nullptr, 0, 16};
