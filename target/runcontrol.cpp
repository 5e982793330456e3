#include "target/runcontrol.h"

#include "base/coroutine.h"
#include "base/guiblocks.h"
#include "base/interpreterstate.h"
#include "base/parsestate.h"
#include "base/report.h"
#include "base/syslayer.h"
#include "base/textscreen.h"
#include "core/codeview.h"
#include "core/keyboard.h"
#include "proginfo/loader.h"
#include "target/breakpoints.h"
#include "target/calllayer.h"
#include "target/execcommands.h"
#include "target/flashbuffer.h"
#include "target/memaccess.h"
#include "target/stopwatchdog.h"
#include "target/syscalls.h"
#include "target/targetinit.h"
#include "target/tracedisplay.h"

uint16_t GoMode = 0;
uint16_t StopRequested = 0;
uint32_t HistoryRebuildFlag = 0;
RunControlRec RunControl = {};

void SetForceBreakRequest(uint16_t on) { PendingEscape = on; }
void SetTargetState(uint16_t state) { TargetRunState = state; }

void ResetRunControl() {
    TargetRunState = 0;
    RunKind = 0;
    GoMode = 0;
    StopRequested = 0;
    HistoryRebuildFlag = 0;
    PendingEscape = 0;
    RunControl = RunControlRec{};
    MainSymbol = 0;   // no first run to main is pending
}

bool TargetIsRunning() { return (TargetRunState & TargetRunning) != 0; }

namespace {

constexpr int EscapeKey = 27;
constexpr uint32_t StopHangTimeoutMs = 1000;
constexpr int RunningNoticePolls = 10;
constexpr int IdlePollEvery = 4;
// After a pass count continued the run, the next stop is waited for this long
// before the idle poll returns.
constexpr uint32_t ContinuedRunPollMs = 100;

bool UnitHasTrace() { return (TargetCaps.CapabilityFlags & CapTrace) != 0; }

// The stop seen by the break-status poll; system calls are served on the way.
int PollBreakAndSysCall() {
    if (!TgtPollBreak()) return 0;
    if (RunKind == RunKindNone || RunKind == RunKindStopping) {
        StopRequested = 0;
        return 1;
    }
    // A stop at the system-call entry is served and the run resumed at once,
    // unless a stop was asked for meanwhile.
    if (SysCallService() && !StopRequested) {
        RunKind = RunKindSysCallResume;
        StartTarget(0);
        return 0;
    }
    RunKind = RunKindNone;
    StopRequested = 0;
    return 1;
}

}  // namespace

void BeginTargetRun(int flags) {
    RunControl.UserTraceStop = 0;
    RunTarget(flags);
}

void RunTarget(int flags) {
    // The first run to "main" after a load is watched as steps are: a start-up
    // that never reaches main is broken off and reported.
    RunControl.HangWatchArmed = flags != 0 || MainSymbol == -1;
    if (RunControl.HangWatchArmed) ResetHangTimer();
    MainSymbol = 0;
    if (AccessErrorCode) return;
    const bool resumed = (flags & RunFlagResume) != 0;
    flags &= 0xFF;
    // Every run of the program records the trace, whichever command or key
    // started it: the go command always restarts it, a step when it is not
    // recording (the history window or TD stopped it to read it). Every stop
    // switches the unit's recording off so that its memory can be read: a
    // trace that is still acquiring goes on recording into the same frames,
    // for each instruction of a source-level step, each run of a step over a
    // call, a pass count's next run and a run resumed after a memory access
    // alike, so that the newest frame is always the last instruction run.
    if (UnitHasTrace()) {
        const bool restart = (TargetRunState & TargetRestartTrace) ||
                             (flags == RunFlagStep && TraceDisplay.AcqState != TraceAcquiring);
        if (!resumed && !RunControl.UserTraceStop && restart && !TraceFunctionsOff()) {
            RestartTraceForRun();
            RunControl.HistoryTraceState = 2;
            HistoryRebuildFlag = 1;
        } else if (TraceDisplay.AcqState == TraceAcquiring && !TraceFunctionsOff()) {
            TraceResume();
            RunControl.HistoryTraceState = 2;
            HistoryRebuildFlag = 1;
        }
    } else if (flags == RunFlagRun) {
        ArgParseState.ErrorFlag = 0;
    }
    // While the target runs the PC is not where the last stop left it: the
    // code view shows no PC row until the next stop marks the new one.
    ForgetPcWhileRunning();
    if (flags == RunFlagRun && GoMode == GoModeFree) {
        StartTarget(0);
        TargetRunState = TargetRunning;
        return;
    }
    TargetRunState = TargetRunning;
    // The history window hears of the new trace once per command: the
    // instructions of a source-level step after its first leave it to the
    // prompt's notice.
    if (HistoryRebuildFlag && SourceStepState != 2) {
        HistoryRebuildFlag = 0;
        if (CoreActive) {
            GuiRequest.Code = ReqTraceChanged;
            YieldToGui();
        }
    }
    StartTarget(flags);
    RunKind = flags == RunFlagStep ? RunKindStep : RunKindRun;
    int breakSent = 0;
    while (!PollTargetState()) {
        if (EscapeRequested() || CommandRunState == RunStateExit) {
            RunKind = RunKindStopping;
            CommandRunState = RunStateStopRequested;
            if (!RunControl.HangWatchArmed) {
                ResetHangTimer();
                RunControl.HangWatchArmed = 1;
            }
            if (StopTarget()) breakSent = 1;
        }
        // A hang abandons the command; the idle poll then takes the stop.
        if (RunControl.HangWatchArmed && CheckTargetHang()) AbortToMain();
    }
    SetHangTimeout(StopHangTimeoutMs);
    TargetRunState = TargetIdle;
    SendStopNotice();
    EndRunTarget(flags, breakSent);
}

void StartTarget(int step) {
    CommandRunState = step ? RunStateStep : RunStateRun;
    // Dirty flash sectors are programmed first. A failure keeps the target
    // from starting, and its error stays in the error word.
    if (FlashBufSync(1)) return;
    TgtRunOrStep(step);
}

int PollTargetState() {
    if (PollBreakAndSysCall()) {
        TargetPollHook();
        return 1;
    }
    // While the history trace runs unread: trace memory that became
    // readable changes it.
    if (RunControl.HistoryTraceState == 1 && (PollTraceState() & 0x80)) RunControl.HistoryTraceState = 2;
    return 0;
}

int StopTarget() {
    if (RunKind == RunKindSysCallResume || RunKind == RunKindStopping) TgtBreakNow();
    StopRequested = 1;
    if (PollTargetState()) return 0;
    return TgtBreak();
}

int WaitTargetStop(int force) {
    bool continued = false;
    uint32_t continuedAt = 0;
    auto keepPolling = [&] { return continued && GetTicks() - continuedAt < ContinuedRunPollMs; };
    while (TargetRunState == TargetRunning) {
        ++RunControl.PollCount;
        const bool idleTurn = RunControl.PollCount % IdlePollEvery == 0 &&
                              (KeyState.KeyMapSet == 1 || InterpreterState.MacroDepth > 0 ||
                               InterpreterState.CommandFileHandle > 0);
        if (!force && !RunControl.StopSent && !idleTurn) return 0;
        if (!PollRunStep()) {
            if (keepPolling()) continue;
            return 0;
        }
        if (CheckBreakPointHit()) {
            // A pass count not yet reached: the go command's run goes on.
            TargetRunState = TargetIdle;
            GoMode = ExecState.SavedGoMode;
            ContinueGoRun();
            continued = true;
            continuedAt = GetTicks();
            force = 1;
            if (TargetRunState & TargetRunning) continue;
            // A continued run that was polled to its end had its break
            // points checked there: its stop is the final one.
            TargetRunState = TargetStopSeen;
            SendStopNotice();
        }
        CommandRunState = RunStateIdle;
        RunControl.StopExamined = 1;
        RunControl.FocusAtStop = CodeFocus;
        return 1;
    }
    return 0;
}

int PollRunStep() {
    if (EscapeRequested()) {
        if (StopTarget()) RunControl.StopSent = 1;
    } else if (!RunControl.StopNotice && RunControl.PollCount > RunningNoticePolls &&
               RunKind != RunKindSysCallResume && RunKind != RunKindStep) {
        ReportTextMsg(0, LoadMessageString(MsgRunningNotice));
        RunControl.StopNotice = 2;
    }
    if (PollTargetState()) {
        EndRunTarget(0, RunControl.StopSent);
        RunControl.PollCount = 0;
        RunControl.PollsAfterStopRequest = 0;
        RunControl.StopSent = 0;
        RunControl.ResetSent = 0;
        TargetRunState = TargetStopSeen;
        SendStopNotice();
        return 1;
    }
    if (RunControl.StopSent) {
        // A break that stays unanswered resets the CPU, once per run.
        if (++RunControl.PollsAfterStopRequest >= StopResetPolls && !RunControl.ResetSent) {
            RunControl.ResetSent = 1;
            TgtReset();
        }
    }
    return 0;
}

void EndRunTarget(int flags, int) {
    if (RunControl.StopNotice == 2) RunControl.StopNotice = 0;
    SetRunIndicator(0);
    if (flags == RunFlagRun && RunControl.HistoryTraceState == 1) RunControl.HistoryTraceState = 2;
}

void FinishRun() {
    if (TargetRunState != TargetStopSeen) return;
    if (!RunControl.StopExamined) CheckBreakPointHit();
    RunControl.StopExamined = 0;
    // Idle before the report: a report that is abandoned (ESC in a long
    // frame line) must not be shown again by the main loop's next turn.
    TargetRunState = TargetIdle;
    ShowStopLocation(0);
    ShowStopReason(0);
    if (RunControl.FocusAtStop == 1 && !CodeFocus) ToggleCodeFocus();
}

bool PauseTarget() {
    if (TargetRunState != TargetRunning) return false;
    const int breakSent = StopTarget();
    if (breakSent) RunControl.StopSent = 1;
    while (!PollRunStep()) {
    }
    // No break was needed: the target had stopped by itself, and that stop
    // is reported, not run on from.
    if (!breakSent) return false;
    TargetRunState = TargetPaused;
    SetStatusMessage(StsCpuStop, StatusString);
    RunControl.StopNotice = 1;
    return true;
}

void ResumeTarget() {
    if (TargetRunState != TargetPaused) return;
    TargetRunState = TargetResuming;
    GoMode = GoModeFree;
    RunTarget(RunFlagResume);
    GoMode = 0;
    TargetRunState = TargetRunning;
}

int ErrorIfRunning() {
    if (!(TargetRunState & TargetRunning)) return 0;
    SetStatusMessage(StsTargetRunning, StatusString);
    return 1;
}

int EscapeRequested() {
    // Another key is kept for the prompt: a line typed meanwhile is not lost.
    const int key = PollKey();
    if (key == EscapeKey) PendingEscape = 1;
    else KeepTypedKey(key);
    if (!PendingEscape) return 0;
    PendingEscape = 0;
    DrainKeysForEscape();
    return 1;
}

void DrainKeysForEscape() {
    DropTypedKeys();
    for (int c; (c = PollKey()) != 0;)
        if (c == EscapeKey) CommandRunState = RunStateStopRequested;
}

void TargetPollHook() {}

void CloseTarget() { TgtClose(); }

void StartFreeRun() {
    const uint16_t saved = GoMode;
    GoMode = GoModeFree;
    RunTarget(RunFlagRun);
    GoMode = saved;
}

void CmdReset() {
    TgtReset();
    MarkTraceOfEarlierRun(false);
    TgtReloadRegisters();
    // The code view follows the PC as after any stop.
    ShowCodeAtPcNow();
    RequestWindowRefresh();
}

void CmdEsc() {
    if (TargetRunState == TargetRunning && StopTarget()) RunControl.StopSent = 1;
}
