#include "base/hosthooks.h"

HostHooksRec HostHooks = {};
