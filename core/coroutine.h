// The core coroutine: the switch pair between the user-interface side and the
// core, the abort points, and the bracket that runs library calls on the
// user-interface thread's own stack.
#pragma once
#include <cstdint>

extern uint32_t CoreActive;              // 1 while the core runs
extern uint32_t MainLoopReached;         // set by the main loop before each line
extern uint32_t SwitchStacksOutsideCore; // EnterMainStack switches even with CoreActive 0

// User-interface side: continue the core until it yields.
void ResumeCore();
// Core side: hand control back to the user-interface side; a no-op outside the core.
void YieldToGui();

uint32_t IsAbortPointPushed();
[[noreturn]] void AbortToMain();
[[noreturn]] void AbortCommand(uint16_t message);

void EnterMainStack();
void LeaveMainStack();

[[noreturn]] void CoreHalt();
void CoreExitCleanup();
