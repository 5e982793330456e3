#include "core/corehooks.h"

CoreHooksRec CoreHooks = {};
