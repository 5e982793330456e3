// The core coroutine: the switch pair between the user-interface side and the
// core, the abort points, and the bracket that runs library calls on the
// user-interface thread's own stack.
//
// The core runs on a stack of its own in the user-interface thread.
// ResumeCore (user-interface side) continues the core until it calls
// YieldToGui; nothing else runs meanwhile.
//
// Abort points
// ------------
// An abandoned command or service returns to the current abort point. An
// abort point is SetAbortPoint(body): it records itself as the abort context
// and runs `body`, the code that follows the point. When an abort comes back
// to it, `body` runs again from its start: that is the point's second return,
// which the body tells apart from the first only by the error state
// (CoreErrorCode, the error flag of ArgParseState), as the rest of the core
// does. SetAbortPoint returns when `body` returns.
//
// The main loop (one point, every abort inside a command comes back here):
//
//     SetAbortPoint([] {
//         FinishRun();                 // runs again after every abort
//         ResetInterpreterState();
//         for (;;) { Prompt(); ReadCommandInput(); MainLoopReached = 1; ExecuteLine(); }
//     });
//
// A local bracket, for code that runs outside a command (services, list-window
// line builders, the I/O definition database, plug-in callbacks):
//
//     PushAbortPoint();                // keeps the outer point (one level)
//     SetAbortPoint([&] {
//         if (CoreErrorCode || ArgParseState.ErrorFlag) return;  // back from an abort
//         DoTheWork();                 // may call ReportError / AbortCommand
//     });
//     PopAbortPoint();                 // the outer point is in force again
//
// The push has one level: pushing while a point is pushed saves nothing, so an
// inner bracket's PopAbortPoint restores the outermost saved point, and an
// abort in the rest of an outer bracket then goes to that point.
//
// The abort itself is carried by a private exception that only abort points
// catch; it never crosses a switch between the two stacks. Keep `catch (...)`
// out of code that can be abandoned (or rethrow). When the abort context names
// a point that is no longer active, or one on the other stack (a service on
// the user-interface stack whose inner bracket restored the core's main point),
// the abort goes to the innermost active point of the stack it was raised on.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <ucontext.h>

#include "resources/messages.h"

extern uint32_t CoreActive;              // 1 while the core runs
extern uint32_t MainLoopReached;         // set by the main loop before each line
extern uint32_t SwitchStacksOutsideCore; // EnterMainStack switches even with CoreActive 0
// 1 once the core ended by an exception or an abort nothing caught: the
// program's exit status says so (never 0).
extern uint32_t CoreEndedUnexpectedly;
constexpr int UnexpectedEndStatus = 3;

// A saved context of one side of the switch.
struct CoreContext {
    ucontext_t Uc;             // for the first entry into a fresh context
    void* Jump[5];             // where the side continues, once it has switched away
    uint32_t JumpReady;        // Jump holds a live position
    void* AsanFakeStack;       // AddressSanitizer's bookkeeping of the suspended side
    const void* StackBottom;   // the side's stack, for AddressSanitizer's fibre switch
    size_t StackSize;
};
extern CoreContext UiSideContext;    // where ResumeCore was called
extern CoreContext CoreSideContext;  // where the core last yielded

// Which stack runs now.
enum CoreStackSide : uint16_t { StackUi = 0, StackCore = 1 };
extern uint16_t CurrentStack;

// An abort point: its serial number (0 none) and the stack it lives on.
struct AbortPointRec {
    uint32_t Id;
    uint16_t Stack;
};
extern AbortPointRec AbortContext;       // the current abort point
extern AbortPointRec SavedAbortContext;  // the outer point kept by PushAbortPoint
extern uint32_t AbortPointPushed;        // 1 while SavedAbortContext holds a pushed point

// Size of the core's stack (one fixed block with a guard page below it).
constexpr size_t CoreStackSize = 1024 * 1024;

// User-interface side: continue the core until it yields. Does nothing when
// called from the core's own stack or when no core has been started.
void ResumeCore();
// Core side: hand control back to the user-interface side; a no-op outside the core.
void YieldToGui();

// The abort point; see above. The template only adapts the body to the
// non-template entry below.
void SetAbortPointCall(void (*call)(void*), void* body);
template <class F>
void SetAbortPoint(F&& body) {
    using Fn = std::remove_reference_t<F>;
    SetAbortPointCall([](void* p) { (*static_cast<Fn*>(p))(); },
                      const_cast<void*>(static_cast<const void*>(&body)));
}
// Copies the abort context into the saved abort context unless a point is
// pushed already; sets the pushed flag.
void PushAbortPoint();
// Copies the saved abort context back and clears the pushed flag; returns 0.
int PopAbortPoint();
uint32_t IsAbortPointPushed();
// Abandons the current operation and goes back to the abort point.
[[noreturn]] void AbortToMain();
// Abandons the current command with message n (see ReportError), closing the
// command file and the redirection file, then AbortToMain.
[[noreturn]] void AbortCommand(uint16_t message);

// The core's last state: leaves request 100 and yields, forever.
[[noreturn]] void CoreHalt();
// Called by the frame when the program ends: frees the flash buffers
// (EngineHooks.ExitCleanup).
void CoreExitCleanup();

// Host side: allocates the core stack (once), makes the core begin `entry`
// (when null the engine's CoreMain, EngineHooks.CoreMain) and resumes it
// until it first yields. A core that is still suspended from an earlier start
// is shut down first.
void StartCore(void (*entry)() = nullptr);
// Host side: unwinds a suspended core (running the destructors of its frames)
// and leaves it finished; ResumeCore does nothing afterwards.
void ShutdownCore();
// 1 while a started core has not finished.
uint32_t CoreStarted();
// Clears the abort points and flags of this unit (tests; no core may be started).
void ResetCoroutineState();
