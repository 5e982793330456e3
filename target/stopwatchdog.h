// The stop watchdog: noticing a target that does not stop when asked. Run
// control arms it for a run and checks it while it waits for the stop. A
// hang outside the core (a window's service call) abandons the caller with
// string 800 in CoreErrorCode; inside it the target is stopped and the failed
// run reported (808, or 809 when the CPU is reset).
#pragma once
#include <cstdint>

struct HangWatchRec {
    uint32_t StartTick;   // 0 = not started
    uint32_t IntervalMs;  // 1000 at start-up
};
extern HangWatchRec HangWatch;
void ResetHangTimer();
// The watchdog as at start-up: not started, one second.
void ResetStopWatchdog();
void SetHangTimeout(uint32_t ms);
// 0 while the interval has not passed, 1 when the hang was reported.
int CheckTargetHang();
// Re-initialises the target after the user interface dealt with a hang.
void ReinitTargetAfterHang();
