/*
 * Defines the shared run-state words, zero at start: idle, nothing pending.
 */
#include "base/runstate.h"

uint16_t TargetRunState = 0;
uint16_t PendingEscape = 0;
uint16_t RunKind = 0;
