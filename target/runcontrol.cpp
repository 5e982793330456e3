#include "target/runcontrol.h"

// Until the emulator is driven, the target never runs.
uint16_t TargetRunState = 0;

void FinishRun() {}
int StopTarget() { return 1; }

uint16_t PendingEscape = 0;
int PollTargetState() { return 1; }
