// Run control and break status.
#pragma once
#include <cstdint>

// 0 idle, 1 running, 2 stop seen, 4 paused, 8 resuming; bit 0 means running.
extern uint16_t TargetRunState;

void FinishRun();
// Asks the target to stop; returns 1 when it then reports a stop.
int StopTarget();
