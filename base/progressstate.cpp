/*
 * Defines the one shared progress record, zeroed, so it starts idle.
 */
#include "base/progressstate.h"

ProgressRec Progress = {};
