#include "target/execcommands.h"

#include <cstring>

#include "base/abiregisters.h"
#include "base/coroutine.h"
#include "base/output.h"
#include "base/parsestate.h"
#include "base/report.h"
#include "base/strings.h"
#include "base/syslayer.h"
#include "core/argparse.h"
#include "core/codeview.h"
#include "core/consoleinput.h"
#include "core/keyboard.h"
#include "proginfo/loader.h"
#include "proginfo/modules.h"
#include "proginfo/scopes.h"
#include "proginfo/sourcefiles.h"
#include "proginfo/symbols.h"
#include "target/breakpoints.h"
#include "target/calllayer.h"
#include "target/disassembler.h"
#include "target/memaccess.h"
#include "target/registers.h"
#include "target/runcontrol.h"
#include "target/unwinder.h"

ExecStateRec ExecState;

namespace {

constexpr uint16_t StatusBusError = 108;          // "バス／アドレス／マップエラー"
constexpr uint16_t StatusOtherAccessError = 4095;
constexpr uint32_t FreeRunWaitMs = 30;

// Takes the options at the end of the go command's text: a trailing ",/C"
// (no further effect), then every trailing ",/W" (wait for the stop).
bool TakeGoOptions(char* text) {
    auto endsWith = [&](char letter) {
        size_t n = std::strlen(text);
        while (n && static_cast<unsigned char>(text[n - 1]) <= ' ') text[--n] = 0;
        if (n < 3 || text[n - 3] != ',' || text[n - 2] != '/' || (text[n - 1] & ~0x20) != letter) return false;
        text[n - 3] = 0;
        return true;
    };
    endsWith('C');
    bool wait = false;
    while (endsWith('W')) wait = true;
    return wait;
}

bool HasLineInformation() { return ModuleTable.Count != 0; }


bool PcStartsLine() {
    uint32_t line = 0;
    return LineOfAddress(RegPc(), line) != nullptr;
}

// Whether the address lies in code with line information: inside a function
// of the debug information, or inside a module's line table.
bool HasLinesAt(uint32_t address) {
    uint32_t line = 0;
    return FindScopeByAddress(0, ScopeFunction, address) != 0 || SourceLineOfAddress(address, line) != nullptr;
}

// An instruction that leaves its function: a jump through a register
// (jmp [lp] above all) or a DISPOSE that jumps.
bool IsReturnAt(uint32_t pc) {
    const uint16_t h1 = ReadTargetHalf(pc);
    const uint16_t h2 = ReadTargetHalf(pc + 2);
    if (AccessErrorCode) {
        AccessErrorCode = 0;
        return false;
    }
    return (h1 & 0xFFE0) == 0x0060 || ((h1 & 0xFFC0) == 0x0640 && (h2 & 0x1F) != 0);
}

// A register's value as the CPU has it now: during a source-line step only
// the PC is read back after each instruction, so the image may be old.
uint32_t CurrentRegister(int n) {
    if (n == 0) return 0;
    if (SourceStepState == 2) RegisterAccess(nullptr, RegSyncRead, RegModeSync, n);
    return RegisterImage[n];
}

// The break an execution command plants for itself is removed afterwards
// unless a break point or the system-call entry needs it.
void RemoveOwnBreak(uint32_t address) {
    if (EnabledBreakAt(address) || (SysCallEntry && address == SysCallEntry)) return;
    RemoveEmulatorBreak(address);
}

// A stop at a call's return address reached by a deeper call of the same
// code (a recursive function returning into itself): the stack pointer is
// still below the one the caller had at the call.
bool DeeperThanCaller(uint32_t callerSp) {
    return callerSp && CurrentRegister(SpRegister) < callerSp;
}

// Runs with a temporary break at address (or none), then reports the stop.
// With callerSp, a stop at the break counts only when the stack is back at
// that depth.
void RunWithTemporaryBreak(int flags, bool hasBreak, uint32_t breakAddress, bool fromCaller, bool wait,
                           uint32_t callerSp = 0) {
    // A break the unit refuses ends the command: without it the run would
    // never stop.
    if (hasBreak && !AddTemporaryBreak(breakAddress)) return;
    PaintCodeCursor(0);
    CloseSourceFiles();
    const bool freeRun = !hasBreak && !wait;
    // Every go records the trace: with a break address, the hot keys and a
    // free run alike.
    TargetRunState |= TargetRestartTrace;
    if (freeRun) {
        CommandRunState = RunStateRun;
        if (!SysCallEntry) {
            GoMode = GoModeFree;
        }
    }
    ContinueGoRun();
    while (hasBreak && BreakHitNumber == BreakPointTable.Count && RegPc() == breakAddress &&
           DeeperThanCaller(callerSp) && !(TargetRunState & TargetRunning) && !ExecState.StopAll &&
           CommandRunState != RunStateExit && CommandRunState != RunStateStopRequested && !CheckBreakKey()) {
        BreakHitNumber = 0;
        ContinueGoRun();
    }
    if (freeRun && (TargetRunState & TargetRunning)) {
        // The target runs on; a stop within the first moments is reported by
        // the main loop as any later stop is.
        const uint32_t start = GetTicks();
        while ((TargetRunState & TargetRunning) && GetTicks() - start < FreeRunWaitMs) {
            if (WaitTargetStop(1)) AbortToMain();
        }
        if (TargetRunState & TargetRunning) return;
    }
    const int16_t countWithTemporary = BreakPointTable.Count;
    if (hasBreak) RemoveTemporaryBreak();
    // Back in the caller's line: the rest of it runs, over its calls (a
    // later call on the line is not entered). A return into code without
    // lines (main's into the start-up code) stops at the return address.
    if (fromCaller && CodeViewMode == CodeViewSource && BreakHitNumber == countWithTemporary && !PcStartsLine() &&
        HasLinesAt(RegPc()))
        StepCommand(1, StepBySourceLine | StepOverCalls | StepFinishingLine, 1);
    ShowStopLocation(flags);
    ShowStopReason(flags & GoFromHotKey);
    PaintCodeCursor(1);
}

}  // namespace

void CmdG() { GoCommand(0); }

void CmdT() {
    const int count = ParseStepCount();
    StepCommand(count, CodeViewMode == CodeViewSource ? StepBySourceLine : 0, 0);
}

void CmdP() {
    const int count = ParseStepCount();
    StepCommand(count, (CodeViewMode == CodeViewSource ? StepBySourceLine : 0) + StepOverCalls, 0);
}

int ParseStepCount() {
    if (TargetRunState & TargetRunning) {
        ReportError(MsgTargetRunning);
        return 0;
    }
    if (!*SkipBlanks()) return 1;
    const uint32_t n = ParseValue();
    if (ArgParseState.ErrorFlag || n > 0xFFFF) {
        ArgParseState.ErrorFlag = 1;
        ReportError(MsgBadData);
        return 0;
    }
    return static_cast<int>(n);
}

void GoCommand(int flags) {
    if (TargetRunState & TargetRunning) {
        ReportError(MsgTargetRunning);
        return;
    }
    if (!(flags & GoFromHotKey)) ConsolePutc('\n');
    char text[sizeof DispatcherBuffer];
    std::strncpy(text, flags & GoFromHotKey ? "" : SkipBlanks(), sizeof text - 1);
    text[sizeof text - 1] = 0;
    const bool wait = TakeGoOptions(text);
    ArgParseState.Ptr = text;
    const char* p = SkipBlanks();
    uint32_t start = 0;
    bool hasStart = false;
    if (*p == '=') {
        ArgParseState.Ptr = p + 1;
        start = ParseAddress();
        if (ArgParseState.ErrorFlag) {
            ReportError(MsgBadAddress);
            return;
        }
        hasStart = true;
        p = SkipBlanks();
        if (*p == ',') ArgParseState.Ptr = p + 1;
    }
    bool hasBreak = false, fromCaller = false;
    uint32_t breakAddress = 0, callerSp = 0;
    p = SkipBlanks();
    if (*p || flags == GoReturnHotKey) {
        if (*p == '@' || flags == GoReturnHotKey) {
            if (*p == '@') ArgParseState.Ptr = p + 1;
            // The caller is found from the stack as it is now, before a start
            // address changes the PC.
            const uint32_t caller = StackAnalysisOn() ? GetCallerPC(&callerSp) : 0;
            if (!caller) {
                if (flags == GoReturnHotKey) SetStatusMessage(StsCannotSetBreak, StatusString);
                else ReportError(MsgBadAddress);
                return;
            }
            breakAddress = caller;
            fromCaller = true;
        } else {
            breakAddress = ParseAddress();
            if (ArgParseState.ErrorFlag) {
                ReportError(MsgBadAddress);
                return;
            }
        }
        hasBreak = true;
    }
    if (*SkipBlanks() && !(flags & GoFromHotKey)) {
        ArgParseState.ErrorFlag = 1;
        ReportError(MsgBadFormat);
        return;
    }
    // The new PC reaches the CPU when the run starts.
    if (hasStart) RegPc() = start;
    BreakHitNumber = 0;
    RunWithTemporaryBreak(flags, hasBreak, breakAddress, fromCaller, wait, callerSp);
}

void GoToAddress(uint32_t address) {
    if (TargetRunState & TargetRunning) {
        ReportError(MsgTargetRunning);
        return;
    }
    BreakHitNumber = 0;
    RunWithTemporaryBreak(GoFromHotKey, true, address, false, false);
}

uint32_t CallReturnAddress(uint32_t pc) {
    const uint16_t h1 = ReadTargetHalf(pc);
    const uint16_t h2 = ReadTargetHalf(pc + 2);
    if (AccessErrorCode) {
        AccessErrorCode = 0;
        return 0;
    }
    int length = 0;        // the instruction's length: the fall-through is pc + length
    int link = 0;          // the register that receives the fall-through address
    uint32_t target = 0;   // where the instruction goes
    if ((h1 & 0x07C0) == 0x0780 && (h1 >> 11) != 0 && !(h2 & 1)) {  // jarl disp22, reg2
        length = 4;
        link = h1 >> 11;
        target = pc + static_cast<uint32_t>(JumpDisp22(h1, h2));
    } else if ((h1 & 0xFFE0) == 0x02E0 && (h1 & 0x1F) != 0) {  // jarl disp32, reg1
        length = 6;
        link = h1 & 0x1F;
        target = pc + (h2 | static_cast<uint32_t>(ReadTargetHalf(pc + 4)) << 16);
    } else if ((h1 & 0xFFE0) == 0xC7E0 && (h2 & 0x07FF) == 0x0160 && (h2 >> 11) != 0) {  // jarl [reg1], reg3
        length = 4;
        link = h2 >> 11;
        target = CurrentRegister(h1 & 0x1F);
    } else if ((h1 & 0xFFE0) == 0x0060) {  // jmp [reg1]
        length = 2;
        target = CurrentRegister(h1 & 0x1F);
    } else if ((h1 & 0xFFE0) == 0x06E0) {  // jmp disp32[reg1]
        length = 6;
        target = CurrentRegister(h1 & 0x1F) + (h2 | static_cast<uint32_t>(ReadTargetHalf(pc + 4)) << 16);
    } else {
        return 0;
    }
    if (AccessErrorCode) {
        AccessErrorCode = 0;
        return 0;
    }
    const uint32_t fallThrough = pc + static_cast<uint32_t>(length);
    // A jump through a register is a call when the link register already
    // holds its fall-through address (GCC's "jarl .+4, lp; add 4, lp; jmp
    // [reg]"); a JARL that lands on its own fall-through calls nothing.
    const bool linked = link != 0 || CurrentRegister(LinkRegister) == fallThrough;
    return linked && (target & ~1u) != fallThrough ? fallThrough : 0;
}

void StepCommand(int count, int kind, int hotKey) {
    if (count <= 0) return;
    ExecState.HotKey = static_cast<uint16_t>(hotKey);
    ExecState.StopAll = 0;
    BreakHitNumber = 0;
    PaintCodeCursor(0);
    if ((kind & StepBySourceLine) && !HasLineInformation()) kind &= StepOverCalls;
    while (count > 0) {
        int failed;
        if (kind & StepBySourceLine) {
            failed = StepSourceLine(kind & (StepOverCalls | StepFinishingLine));
            if (PcStartsLine()) {
                ShowCodeAtPcNow();
            } else {
                // A step broken off (ESC) inside a line stays in source view
                // on that line, and the command window says where it stopped,
                // after a key as after the command.
                if (failed && ShowCodeInsideLine()) PrintStopPlace();
                else ShowStopLocation(hotKey * GoFromHotKey);
                break;
            }
        } else {
            failed = StepOverInstruction(kind);
            ShowStopLocation(hotKey * GoFromHotKey + 1);
        }
        if (CheckBreakKey() || failed || ExecState.StopAll || BreakHitNumber) break;
        --count;
    }
    ShowStopReason(hotKey);
    PaintCodeCursor(1);
}

int StepOverInstruction(int over) {
    const uint32_t next = (over & StepOverCalls) ? CallReturnAddress(RegPc()) : 0;
    if (!next) {
        RunOrStepOnce(1);
        return StopAtBreakPointOrEscape();
    }
    if (EnabledBreakAt(next)) {
        RunOrStepOnce(0);
        return StopAtBreakPointOrEscape();
    }
    // The call is over when the stack is back where it is now: a recursive
    // call comes to the same address from deeper frames first.
    const uint32_t callerSp = CurrentRegister(SpRegister);
    ArgParseState.ErrorFlag = 0;
    SetEmulatorBreak(next);
    if (ArgParseState.ErrorFlag) {
        SetStatusMessage(StsCannotStep, StatusString);
        return 1;
    }
    {
        // Removed also when the run is abandoned.
        struct OwnBreak {
            uint32_t Address;
            ~OwnBreak() { RemoveOwnBreak(Address); }
        } own{next};
        bool broken = false;
        do {
            RunOrStepOnce(0);
        } while (RegPc() == next && DeeperThanCaller(callerSp) && !(TargetRunState & TargetRunning) &&
                 !AccessErrorCode && CommandRunState != RunStateExit && CommandRunState != RunStateStopRequested &&
                 !(broken = CheckBreakKey()));
        if (broken) return 1;
    }
    return StopAtBreakPointOrEscape();
}

int StepSourceLine(int over) {
    // The first source step after a load runs the start-up code to main at
    // full speed instead of stepping through it.
    if (MainSymbol > 0) {
        // By its name: the symbol records may have moved since the load.
        uint32_t n = FindSymbolByName("main", LookupExact);
        if (!n) n = FindSymbolByName("_main", LookupExact);
        const SymbolEntry* main = n ? GlobalSymbolRecord(n - 1) : nullptr;
        MainSymbol = -1;
        if (main) {
            RunToAddress(main->Value);
            if (BreakHitNumber > BreakPointTable.Count) BreakHitNumber = 0;
            if (PcStartsLine()) return 0;
        }
    }
    if (!PcStartsLine() && !(over & StepFinishingLine)) over = 0;
    // A step that leaves its function by a return into code without line
    // information (main returning to the start-up code) ends at the first
    // instruction there, as a step out of any function ends in its caller.
    // A jump into a shared epilogue routine (libgcc's __return_...) is still
    // the function's way out: only the return itself leaves it.
    const bool fromLines = HasLinesAt(RegPc());
    const uint32_t startSp = RegisterImage[SpRegister];
    SourceStepState = 1;
    int result = 0;
    for (;;) {
        const bool returning = IsReturnAt(RegPc());
        const int failed = StepOverInstruction(over);
        if (SourceStepState == 1) SourceStepState = 2;
        if (PcStartsLine() || SourceStepState == 16) break;
        if (fromLines && returning && !failed && !HasLinesAt(RegPc()) && CurrentRegister(SpRegister) > startSp)
            break;
        if (CheckBreakKey() || failed || ExecState.StopAll) {
            result = 1;
            break;
        }
    }
    SourceStepState = 0;
    // The steps read back only the PC; the line's end brings the rest.
    TgtReloadRegisters();
    return result;
}

void RunToAddress(uint32_t address) {
    if (EnabledBreakAt(address)) {
        RunOrStepOnce(0);
        return;
    }
    SetEmulatorBreak(address);
    // Removed also when the run is abandoned (the hang watch, a lost target).
    struct OwnBreak {
        uint32_t Address;
        ~OwnBreak() { RemoveOwnBreak(Address); }
    } own{address};
    RunOrStepOnce(0);
}

void ContinueGoRun() {
    ExecState.SavedGoMode = GoMode;
    ExecState.StopAll = 0;
    while (StepAndCheck()) {
        if (CheckBreakKey() || ExecState.StopAll || CommandRunState == RunStateStopRequested) break;
    }
}

int StepAndCheck() {
    if (GoMode == 0) {
        RunOrStepOnce(0);
        if (AccessErrorCode) {
            const uint16_t code = AccessErrorCode;
            AccessErrorCode = 0;
            ReportAccessError(code);
            CheckBreakPointHit();
            return 0;
        }
        return CheckBreakPointHit();
    }
    RunOrStepOnce(0);
    GoMode = 0;
    if (!(TargetRunState & TargetRunning)) CheckBreakPointHit();
    return 0;
}

void RunOrStepOnce(int step) {
    // Run control writes changed registers before the start and reads them
    // back at the stop.
    BeginTargetRun(step);
}

void ShowStopLocation(int flags) {
    ShowCodeAtPcNow();
    if (!(flags & GoFromHotKey)) PrintStopPlace();
    if (flags == 0) AfterStopHook();
}

void PrintStopPlace() {
    RegisterAccess(nullptr, 0, RegModePrint, -1);
    int printed = 0;
    if (StackAnalysisOn()) {
        ResetUnwinder();
        Unwinder.EndFlag = 0;
        printed = UnwindFrame(UnwindPrintNewLine);
    }
    if (!printed) PrintStopInstruction(RegPc());
}

void PrintStopInstruction(uint32_t address) {
    PrintSymbolLabel(address, 0);
    ConsolePutc('\t');
    char text[DisasmTextSize];
    DisassembleAtAddress(address, text);
    ConsolePuts(text);
}

void ShowStopReason(int flags) {
    char text[sizeof HvxErrorText + 64];
    text[0] = 0;
    if (BreakHitNumber >= 1 && BreakHitNumber <= BreakPointTable.Count) {
        const char* message = LoadMessageString(MsgBreakNumber);
        while (*message == '\n') ++message;
        SPrintf(text, "%s%d", message, BreakHitNumber);
        // The break point's command text runs as the next command line; a
        // report that clears the hit number (a hot key's) leaves it out.
        const BreakPointEntry& e = BreakPointTable.Entries[BreakHitNumber - 1];
        PendingBreakCommand[0] = 0;
        if (e.Command && !flags) FetchName(e.Command, PendingBreakCommand, sizeof PendingBreakCommand);
    }
    if (StopHasCause) std::strncat(text, HvxErrorText, sizeof text - std::strlen(text) - 1);
    // A fault of the program (an access outside the memory map) is part of
    // the run's report in the command window too, not only for a moment on
    // the status bar.
    if (StopHasCause && StopCause == UnmappedAccessCause) {
        const char* fault = LoadString(MsgBusError + 1);
        while (*fault == '\n' || *fault == ' ') ++fault;
        ScrPrintf("\n %s", fault);
    }
    // The stop's code view may show a source edited since the build.
    ReportNewerSources();
    if (text[0]) {
        ReportTextMsg(0, text);
        RunControl.StopNotice = 1;
    }
    if (flags) BreakHitNumber = 0;
}

void ReportAccessError(uint16_t code) {
    SysBeep();
    SetStatusMessage(code < 0xFFFF ? StatusBusError : StatusOtherAccessError, StatusMessage);
}

void PrintCallDepthIndent() {
    // The call-depth counter stays 0 here: one indent level.
    ScrPrintf("\n  ");
}

void AfterStopHook() {}

void RunHotKeyCommand(int kind, int sourceMode) {
    const int stepKind = sourceMode ? StepBySourceLine : 0;
    switch (kind) {
    case HotKeyGo: GoCommand(GoFromHotKey); break;
    case HotKeyReturn: GoCommand(GoReturnHotKey); break;
    case HotKeyTrace: StepCommand(1, stepKind, 1); break;
    case HotKeyStep: StepCommand(1, stepKind + StepOverCalls, 1); break;
    default:
        RunToCursor();   // go to the cursor: the code view knows the cursor's address
        break;
    }
}

// An access error left by an access outside the map while the core waited
// for a key (the disassembler's callers leave it): cleared and reported.
void ReportPendingAccessError() {
    if (!AccessErrorCode) return;
    const uint16_t code = AccessErrorCode;
    AccessErrorCode = 0;
    ReportAccessError(code);
}

void ResetExecState() { ExecState = ExecStateRec{}; }
