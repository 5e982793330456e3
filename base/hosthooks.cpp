/*
 * Both hook tables start with every slot empty, awaiting their installers.
 */
#include "base/hosthooks.h"

HostHooksRec HostHooks = {};
EngineHooksRec EngineHooks = {};
