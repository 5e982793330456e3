#include "base/coroutine.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "base/guiblocks.h"
#include "base/hosthooks.h"
#include "base/output.h"
#include "base/parsestate.h"
#include "base/report.h"
#include "base/runstate.h"
#include "base/textscreen.h"

#if defined(__SANITIZE_ADDRESS__)
#define DELVARO_ASAN_FIBERS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DELVARO_ASAN_FIBERS 1
#endif
#endif

#ifdef DELVARO_ASAN_FIBERS
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

uint32_t CoreActive = 0;
uint32_t CoreEndedUnexpectedly = 0;
uint32_t MainLoopReached = 0;
uint32_t SwitchStacksOutsideCore = 0;

CoreContext UiSideContext;
CoreContext CoreSideContext;
uint16_t CurrentStack = StackUi;

AbortPointRec AbortContext = {0, StackUi};
AbortPointRec SavedAbortContext = {0, StackUi};
uint32_t AbortPointPushed = 0;

namespace {

// The private abort: thrown by AbortToMain, caught only by the abort point it
// names (other points let it pass on to an outer one).
struct CoreAbort {
    uint32_t Target;
};

// Thrown out of YieldToGui when the host shuts a suspended core down; caught
// only by the core's entry function.
struct CoreUnwind {};

// The abort points that are active now, innermost last, per stack. Points on
// one stack are strictly nested (each lives in a frame of that stack).
constexpr int MaxLivePoints = 64;
struct LivePointStack {
    uint32_t Ids[MaxLivePoints];
    int Count;
};
LivePointStack LivePoints[2];
uint32_t NextAbortPointId = 1;

// The core's stack: one mapping, the lowest page of which is the guard page.
uint8_t* StackMapping = nullptr;
size_t StackMappingSize = 0;

void (*CoreEntryFunction)() = nullptr;
uint32_t CoreRunning = 0;        // started and not yet finished
uint32_t UnwindRequested = 0;    // ShutdownCore asks YieldToGui to unwind
uint32_t CoreFinished = 0;       // the entry function has ended for good

bool IsLive(const AbortPointRec& point) {
    if (point.Id == 0) return false;
    const LivePointStack& live = LivePoints[point.Stack];
    for (int i = 0; i < live.Count; ++i)
        if (live.Ids[i] == point.Id) return true;
    return false;
}

[[gnu::noinline, noreturn]] void JumpTo(void** jump) { __builtin_longjmp(jump, 1); }

// Switches from one side to the other. AddressSanitizer has to be told about
// the stack change, or it reports the other stack's frames as overflows.
//
// A side that has switched away once continues through its saved jump
// position, which costs a few register moves; swapcontext, which also saves
// and restores the signal mask with a system call each time, only enters a
// fresh context. Nothing is unwound by the jump: each side's frames stay as
// they were on its own stack.
void SwitchContext(CoreContext& from, CoreContext& to, uint16_t toStack, bool fromDies) {
#ifdef DELVARO_ASAN_FIBERS
    __sanitizer_start_switch_fiber(fromDies ? nullptr : &from.AsanFakeStack, to.StackBottom,
                                   to.StackSize);
#endif
    CurrentStack = toStack;
    if (__builtin_setjmp(from.Jump) == 0) {
        from.JumpReady = fromDies ? 0 : 1;
        if (to.JumpReady) JumpTo(to.Jump);
        swapcontext(&from.Uc, &to.Uc);
    }
    // Back on `from`'s stack.
#ifdef DELVARO_ASAN_FIBERS
    const void* bottom = nullptr;
    size_t size = 0;
    __sanitizer_finish_switch_fiber(from.AsanFakeStack, &bottom, &size);
    // The first switch into the core tells it where the user-interface stack lies.
    if (&from == &CoreSideContext && UiSideContext.StackBottom == nullptr) {
        UiSideContext.StackBottom = bottom;
        UiSideContext.StackSize = size;
    }
#else
    (void)fromDies;
#endif
}

// The entry of the core's context. Nothing may propagate out of it: the
// abort points catch every abort, and a shutdown unwinds to here.
void CoreEntry() {
#ifdef DELVARO_ASAN_FIBERS
    const void* bottom = nullptr;
    size_t size = 0;
    __sanitizer_finish_switch_fiber(nullptr, &bottom, &size);
    if (UiSideContext.StackBottom == nullptr) {
        UiSideContext.StackBottom = bottom;
        UiSideContext.StackSize = size;
    }
#endif
    try {
        if (CoreEntryFunction) CoreEntryFunction();
        else if (EngineHooks.CoreMain) EngineHooks.CoreMain();
    } catch (const CoreUnwind&) {
    } catch (const CoreAbort&) {
        // An abort with no active point left on the core's stack: the core is over.
        std::fputs("delvaro: abort with no abort point on the core stack\n", stderr);
        CoreEndedUnexpectedly = 1;
    } catch (...) {
        std::fputs("delvaro: unexpected exception in the core\n", stderr);
        CoreEndedUnexpectedly = 1;
    }
    if (CoreEndedUnexpectedly) {
        // What the user set up (history, options) is kept as at a regular exit.
        try {
            if (EngineHooks.SaveState) EngineHooks.SaveState();
        } catch (...) {
        }
    }
    SettleScreenRows();
    LivePoints[StackCore].Count = 0;
    CoreRunning = 0;
    CoreFinished = 1;
    CoreActive = 0;
    if (CoreWaitState != 5) CoreWaitState = 5;
    SwitchContext(CoreSideContext, UiSideContext, StackUi, true);
    // Never resumed: StartCore makes a fresh context.
    std::abort();
}

void AllocCoreStack() {
    if (StackMapping) return;
    size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    StackMappingSize = CoreStackSize + page;
    void* p = mmap(nullptr, StackMappingSize, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (p == MAP_FAILED) {
        std::fputs("delvaro: cannot allocate the core stack\n", stderr);
        std::abort();
    }
    StackMapping = static_cast<uint8_t*>(p);
    // A run-away recursion in the core hits the guard page instead of the heap.
    mprotect(StackMapping, page, PROT_NONE);
    CoreSideContext.StackBottom = StackMapping + page;
    CoreSideContext.StackSize = CoreStackSize;
}

// A program fault on the user-interface stack: nothing to go back to.
[[noreturn]] void NoAbortPoint() {
    std::fputs("delvaro: abort outside the core with no abort point\n", stderr);
    std::abort();
}

}  // namespace

void ResumeCore() {
    if (CurrentStack == StackCore || !CoreRunning) return;
    CoreActive = 1;
    SwitchContext(UiSideContext, CoreSideContext, StackCore, false);
}

void YieldToGui() {
    SettleScreenRows();   // the window side reads the grid row by row
    if (!CoreActive || CurrentStack != StackCore) return;
    CoreActive = 0;
    SwitchContext(CoreSideContext, UiSideContext, StackUi, false);
    if (UnwindRequested) {
        UnwindRequested = 0;
        CoreActive = 0;
        throw CoreUnwind{};
    }
}

void SetAbortPointCall(void (*call)(void*), void* body) {
    LivePointStack& live = LivePoints[CurrentStack];
    if (live.Count >= MaxLivePoints) {
        std::fputs("delvaro: abort points nested too deeply\n", stderr);
        std::abort();
    }
    const AbortPointRec self = {NextAbortPointId++, CurrentStack};
    if (NextAbortPointId == 0) NextAbortPointId = 1;
    live.Ids[live.Count++] = self.Id;
    AbortContext = self;
    // Leaves the point from the live list however the body ends (a shutdown
    // or an abort bound for an outer point unwinds through here).
    struct Leave {
        LivePointStack& Live;
        ~Leave() { --Live.Count; }
    } leave{live};
    for (;;) {
        try {
            call(body);
            return;
        } catch (const CoreAbort& abort) {
            if (abort.Target != self.Id) throw;
            // Second return of the point: run the body again.
        }
    }
}

void PushAbortPoint() {
    if (!AbortPointPushed) SavedAbortContext = AbortContext;
    AbortPointPushed = 1;
}

int PopAbortPoint() {
    AbortContext = SavedAbortContext;
    AbortPointPushed = 0;
    return 0;
}

uint32_t IsAbortPointPushed() { return AbortPointPushed; }

void AbortToMain() {
    if (CoreActive) {
        if (TargetRunState != TargetStopSeen) {
            if (EngineHooks.DropCodeFocus) EngineHooks.DropCodeFocus();
            SelectCommandContext();
        }
        if (!MainLoopReached) ShowErrorBox(0, "ABORT(RETMAIN0)");
    } else if (!AbortPointPushed) {
        ShowErrorBox(0, "ABORT(RETMAIN1)");
    }
    // The abort context, when it is active on this stack; otherwise the
    // innermost active point of this stack (the context may name a finished
    // bracket, or the core's main point while a service runs on the
    // user-interface stack).
    uint32_t target = 0;
    if (AbortContext.Stack == CurrentStack && IsLive(AbortContext)) {
        target = AbortContext.Id;
    } else {
        const LivePointStack& live = LivePoints[CurrentStack];
        if (live.Count > 0) target = live.Ids[live.Count - 1];
    }
    if (target == 0) {
        if (CurrentStack == StackUi) NoAbortPoint();
        // On the core's stack the entry function ends the core.
    }
    throw CoreAbort{target};
}

void AbortCommand(uint16_t message) {
    TypeAheadText = nullptr;
    OutputState.Capture = nullptr;
    if (EngineHooks.EchoOn) EngineHooks.EchoOn();
    ReportError(message);
    if (message == 34) ArgParseState.ErrorFlag = 0;
    if (EngineHooks.CloseCommandFiles) EngineHooks.CloseCommandFiles();
    AbortToMain();
}

void CoreHalt() {
    if (CurrentStack != StackCore) {
        std::fputs("delvaro: CoreHalt outside the core\n", stderr);
        std::abort();
    }
    for (;;) {
        GuiRequest.Code = ReqCloseFrame;
        CoreWaitState = 5;
        // Also halts when called while CoreActive was cleared on the core's stack.
        CoreActive = 1;
        YieldToGui();
    }
}

void CoreExitCleanup() {
    if (EngineHooks.ExitCleanup) EngineHooks.ExitCleanup();
}

void StartCore(void (*entry)()) {
    if (CurrentStack == StackCore) return;
    if (CoreRunning) ShutdownCore();
    AllocCoreStack();
    CoreEntryFunction = entry;
#ifdef DELVARO_ASAN_FIBERS
    // A core that ended by its last switch left its frames' red zones behind.
    __asan_unpoison_memory_region(CoreSideContext.StackBottom, CoreSideContext.StackSize);
#endif
    getcontext(&CoreSideContext.Uc);
    CoreSideContext.Uc.uc_stack.ss_sp = const_cast<void*>(CoreSideContext.StackBottom);
    CoreSideContext.Uc.uc_stack.ss_size = CoreSideContext.StackSize;
    CoreSideContext.Uc.uc_link = nullptr;
    CoreSideContext.AsanFakeStack = nullptr;
    CoreSideContext.JumpReady = 0;
    makecontext(&CoreSideContext.Uc, CoreEntry, 0);
    LivePoints[StackCore].Count = 0;
    CoreRunning = 1;
    CoreFinished = 0;
    UnwindRequested = 0;
    ResumeCore();
}

void ShutdownCore() {
    if (CurrentStack == StackCore || !CoreRunning) return;
    UnwindRequested = 1;
    CoreActive = 1;
    SwitchContext(UiSideContext, CoreSideContext, StackCore, false);
    UnwindRequested = 0;
    CoreActive = 0;
}

uint32_t CoreStarted() { return CoreRunning; }

void ResetCoroutineState() {
    if (CoreRunning) return;
    CoreActive = 0;
    MainLoopReached = 0;
    SwitchStacksOutsideCore = 0;
    CurrentStack = StackUi;
    AbortContext = {0, StackUi};
    SavedAbortContext = {0, StackUi};
    AbortPointPushed = 0;
}
