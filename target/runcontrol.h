// Run control and break status.
#pragma once
#include <cstdint>

// 0 idle, 1 running, 2 stop seen, 4 paused, 8 resuming; bit 0 means running.
extern uint16_t TargetRunState;

void FinishRun();
// Asks the target to stop; returns 1 when it then reports a stop.
int StopTarget();
// One poll of the break status; returns 1 when the target has stopped.
int PollTargetState();

// Force-break request set by the user-interface side (ESC while the target
// runs); the break-key check takes and clears it.
extern uint16_t PendingEscape;
