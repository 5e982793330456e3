/*
 * Defines the shared hook table; pointers without a default initializer start null.
 */
#include "core/hosthooks.h"

HostHooksRec HostHooks = {};
