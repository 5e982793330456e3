/*
 * Carries the debugger's requests to the emulator library and turns the answers into shared state.
 * Thin wrappers put the library calls inside the stack bracket and return the raw code; PostResult
 * then turns a code into error text, error word and lost flag. TgtOpen must have filled HvxHandle
 * before the operations that pass it on. TgtRunOrStep starts a run, TgtPollBreak finds its end,
 * reloads registers and sorts out the cause, and SendStopNotice tells the plug-in afterwards.
 * Trace frames are served from one cached window, which TgtGetTraceFrame moves when a request
 * falls outside it.
 */
#include "target/calllayer.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/bytereader.h"
#include "base/coroutine.h"
#include "base/guiblocks.h"
#include "base/output.h"
#include "base/parsestate.h"
#include "base/report.h"
#include "base/runstate.h"
#include "base/syslayer.h"
#include "core/plugin.h"
#include "target/breakpoints.h"
#include "target/flashbuffer.h"
#include "target/hwsettings.h"
#include "target/registers.h"
#include "target/targetinit.h"

// 0 means no connection. TgtOpen sets it and TgtClose clears it; ResetCallLayer leaves it alone,
// so an open connection outlives a reset.
uint32_t HvxHandle = 0;
char HvxErrorText[HvxErrorTextSize];
char HvxVersionText[HvxVersionTextSize];
uint8_t EmulatorCommandBuffer[EmulatorCommandBufferSize];
// Set by the two "lost" results and cleared by the next result of 0 that is posted.
uint16_t TargetLostFlag = 0;
// 1 from TgtRunOrStep until TgtPollBreak finds the run over. While it is 0, TgtPollBreak answers
// "stopped" without asking the unit and TgtBreak sends nothing.
uint32_t TargetStarted = 0;
// Goes with StopCause: both are 0 after a stop by an execution break, a forced break or no cause
// at all, and set together for the other causes.
uint16_t StopHasCause = 0;
int32_t StopCause = 0;
// Any value but 0 makes TgtPollBreak read just the PC at an ordinary stop, 2 also skips the
// register write-back before a run, and 16 marks stepping that was ended by a stop with a cause.
uint16_t SourceStepState = 0;
// The run as the plug-in knows it. Unlike TargetStarted it stays set over a stop at the
// system-call entry, because that run is about to go on.
uint16_t TargetRunningFlag = 0;
uint16_t StopNoticePending = 0;
uint32_t RunningTargetPc = 0;
uint16_t RunningTargetPcKnown = 0;
// 0 means no entry is known, so the comparisons with the PC test it for 0 first.
uint32_t SysCallEntry = 0;
TraceCacheRec TraceCache = {};

namespace {

constexpr unsigned MbIconStop = 0x10;
constexpr int OpenErrorTextSize = 100;
// Keeps bits 5 to 23 of the break status, the range in which TgtPollBreak looks for a cause.
constexpr uint32_t CauseMask = 0x00FFFFE0;
constexpr uint16_t StatusEmulatorText = 0x1000;
constexpr uint16_t PowerCheckString = 801;       // the power-failure message for the window side
constexpr uint16_t TraceFrameSize = 128;
// Positions at the far ends, which TgtReadTraceRange asks for to land on the first and the last
// recorded frame.
constexpr int32_t TraceRangeLow = -262143;
constexpr int32_t TraceRangeHigh = 262143;

// The library call between the two halves of the stack bracket.
template <class F>
int32_t OnMainStack(F&& call) {
    EnterMainStack();
    // The code is held in rc so that LeaveMainStack runs before the caller goes on. The two halves
    // must stay paired, so the call has to return normally.
    const int32_t rc = call();
    LeaveMainStack();
    return rc;
}

HvxMemDesc Descriptor(uint16_t width, uint32_t address) {
    HvxMemDesc d{};
    d.width = width;
    d.reserved = 0;
    d.address = address;
    return d;
}

HvxBreakParam BreakParam(uint32_t address) {
    HvxBreakParam p{};
    p.kind = 0;
    p.reserved = 0;
    p.address = address;
    return p;
}

bool UnitHasTrace() { return (TargetCaps.CapabilityFlags & CapTrace) != 0; }

// A single value in the target's byte order (little-endian, as the host).
uint32_t ReadValue(uint32_t address, uint16_t width) {
    // Only width bytes are filled, lowest first: 34 12 with width 2 gives 0x1234. A failed read
    // also yields 0, so the value alone does not tell a failure from a zero in memory.
    uint8_t bytes[4] = {};
    const HvxMemDesc d = Descriptor(width, address);
    const int32_t rc = TgtReportError(HvxCallReadMemory(HvxHandle, &d, width, bytes));
    if (rc) return 0;
    return LoadLe(bytes, width);
}

void WriteValue(uint32_t address, uint32_t value, uint16_t width) {
    uint8_t bytes[4];
    // Lowest byte first: 0x1234 with width 2 is sent as 34 12. The width must not exceed the four
    // bytes of the array.
    for (int i = 0; i < width; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    const HvxMemDesc d = Descriptor(width, address);
    TgtReportError(HvxCallWriteMemory(HvxHandle, &d, width, bytes));
}

// The text of a library result into HvxErrorText.
void FetchErrorText(int32_t code) {
    // Emptied first so that no older text remains if the library writes nothing; the last byte is
    // forced to 0 in case the text fills the buffer.
    HvxErrorText[0] = 0;
    HvxCallGetErrorString(HvxHandle, code, HvxErrorText, sizeof HvxErrorText);
    HvxErrorText[sizeof HvxErrorText - 1] = 0;
}

int32_t PostResult(int32_t code, bool setErrorWord) {
    if (code == 0) {
        // Success ends the "lost" state but leaves the error text and the error word as they were;
        // a caller that needs a zero error word must clear it itself.
        TargetLostFlag = 0;
        return 0;
    }
    SuppressBeep = 1;
    FetchErrorText(code);
    if (code == HvxResultLost || code == HvxResultLostTimeout) TargetLostFlag = 1;
    // An ignored result leaves the error word at 0, yet its text is still shown and its code still
    // returned. Other codes keep just their low 16 bits here.
    if (setErrorWord) ArgParseState.ErrorFlag = code == HvxResultIgnored ? 0 : static_cast<uint16_t>(code);
    SetStatusMessage(StatusEmulatorText, StatusRaw);
    return code;
}

// The version reply up to its first control byte or byte of 0x80 and above.
void TakeVersionText(const uint8_t* reply) {
    size_t n = 0;
    // The test on n + 1 keeps one place for the closing 0, so a longer reply is cut off.
    while (n + 1 < sizeof HvxVersionText && reply[n] >= 0x20 && reply[n] < 0x80) {
        HvxVersionText[n] = static_cast<char>(reply[n]);
        ++n;
    }
    HvxVersionText[n] = 0;
}

// A run that ends without a regular stop (the unit lost, a power failure)
// still clears the running flag and tells the plug-in, which heard of the
// start and would otherwise take the target as running for good.
void EndRunningFlag() {
    TargetRunningFlag = 0;
    StopNoticePending = 1;
}

}  // namespace

const char* EmulatorVersionText() { return HvxVersionText; }
const char* EmulatorStatusText() { return HvxErrorText; }
void FreeFlashBuffers() { FlashBufFree(); }

// ------------------------------------------------------------------ wrappers

int32_t HvxCallCommand(uint32_t h, uint8_t* buffer, uint32_t count) {
    // Like the wrappers below, this returns the library's code unposted; the caller decides
    // between TgtCheckResult, TgtReportError and ignoring it.
    return OnMainStack([&] { return HvxCommand(h, buffer, count); });
}
int32_t HvxCallReset(uint32_t h) { return OnMainStack([&] { return HvxReset(h); }); }
int32_t HvxCallInit(uint32_t h) { return OnMainStack([&] { return HvxInit(h); }); }
int32_t HvxCallClose(uint32_t h) { return OnMainStack([&] { return HvxClose(h); }); }
int32_t HvxCallGetErrorString(uint32_t h, int32_t code, char* buffer, uint32_t size) {
    return OnMainStack([&] { return HvxGetErrorString(h, code, buffer, size); });
}
int32_t HvxCallReadMemory(uint32_t h, const HvxMemDesc* desc, uint32_t count, void* buffer) {
    return OnMainStack([&] { return HvxReadMemory(h, desc, count, buffer); });
}
int32_t HvxCallWriteMemory(uint32_t h, const HvxMemDesc* desc, uint32_t count, const void* buffer) {
    return OnMainStack([&] { return HvxWriteMemory(h, desc, count, buffer); });
}
int32_t HvxCallFillMemory(uint32_t h, const HvxMemDesc* desc, uint32_t length, uint32_t patternLength,
                          const void* pattern) {
    return OnMainStack([&] { return HvxFillMemory(h, desc, length, patternLength, pattern); });
}
int32_t HvxCallRun(uint32_t h) { return OnMainStack([&] { return HvxRun(h); }); }
int32_t HvxCallStep(uint32_t h) { return OnMainStack([&] { return HvxStep(h); }); }
int32_t HvxCallBreak(uint32_t h) { return OnMainStack([&] { return HvxBreak(h); }); }
int32_t HvxCallSetBreakpoint(uint32_t h, const HvxBreakParam* param) {
    return OnMainStack([&] { return HvxSetBreakpoint(h, param); });
}
int32_t HvxCallRemoveBreakPoint(uint32_t h, const HvxBreakParam* param) {
    return OnMainStack([&] { return HvxRemoveBreakPoint(h, param); });
}
int32_t HvxCallInfo(uint32_t h, HvxStatusBlock* status) {
    return OnMainStack([&] { return HvxInfo(h, status); });
}
int32_t HvxCallGetEnv(uint32_t h, HvxUnitInfo* unit, HvxEnvBlock* env) {
    return OnMainStack([&] { return HvxGetEnv(h, unit, env); });
}
int32_t HvxCallSetEnv(uint32_t h, const HvxEnvBlock* env) { return OnMainStack([&] { return HvxSetEnv(h, env); }); }
int32_t HvxCallReadAllReg(uint32_t h, uint32_t* words45) {
    return OnMainStack([&] { return HvxReadAllReg(h, words45); });
}
int32_t HvxCallGetReg(uint32_t h, int32_t reg, uint32_t* value) {
    return OnMainStack([&] { return HvxGetReg(h, reg, value); });
}
int32_t HvxCallSetReg(uint32_t h, int32_t reg, uint32_t value) {
    return OnMainStack([&] { return HvxSetReg(h, reg, value); });
}
int32_t HvxCallGetReg64(uint32_t h, int32_t reg, uint64_t* value) {
    return OnMainStack([&] { return HvxGetReg64(h, reg, value); });
}
int32_t HvxCallSetReg64(uint32_t h, int32_t reg, uint64_t value) {
    return OnMainStack([&] { return HvxSetReg64(h, reg, value); });
}
int32_t HvxCallTrace(uint32_t h, uint32_t on) { return OnMainStack([&] { return HvxTrace(h, on); }); }
int32_t HvxCallOpenTraceEx2(uint32_t h, const HvxTraceOpenParams* params) {
    return OnMainStack([&] { return HvxOpenTraceEx2(h, params); });
}
int32_t HvxCallReadTraceEx2(uint32_t h, HvxTraceFrame* frame) {
    return OnMainStack([&] { return HvxReadTraceEx2(h, frame); });
}
int32_t HvxCallGetBreakStatus(uint32_t h, uint32_t* status) {
    return OnMainStack([&] { return HvxGetBreakStatus(h, status); });
}
int32_t HvxCallGetDataEx(uint32_t h, uint32_t block, void* buffer, uint32_t size) {
    return OnMainStack([&] { return HvxGetDataEx(h, block, buffer, size); });
}
int32_t HvxCallSetDataEx(uint32_t h, uint32_t block, const void* buffer, uint32_t size) {
    return OnMainStack([&] { return HvxSetDataEx(h, block, buffer, size); });
}

// ------------------------------------------------------------------ results

int32_t TgtCheckResult(int32_t code) { return PostResult(code, true); }
// Leaves the error word alone, so reading or writing a single value cannot overwrite the state of
// the command being parsed.
int32_t TgtReportError(int32_t code) { return PostResult(code, false); }

// ------------------------------------------------------------------ connection

uint32_t ParseInterfaceOption() {
    static constexpr char Keyword[] = "HVX";
    // The copy is bounded by the buffer size and gets its own closing 0, so the scan below ends
    // even when the buffer is full.
    const std::string work(StartupCommandBuffer, strnlen(StartupCommandBuffer, StartupCommandBufferSize));
    const char* p = work.c_str();
    uint32_t number = 0;
    // Walks the options at the head of the line and stops at the first word without a '-'. An
    // unknown option is skipped up to the next '-', along with any words in between.
    for (;;) {
        p = SkipSpaces(p);
        if (*p != '-') break;
        ++p;
        if (const char* after = MatchWordPrefix(Keyword, p)) {
            uint32_t n = 0;
            for (p = after; IsDigit(*p); ++p) n = n * 10 + static_cast<uint32_t>(*p - '0');
            // Only 0 to 3 are accepted: "-HVX2" gives 2, while "-HVX7" and a keyword without
            // digits give 0. If the option is repeated, the last one counts.
            number = n > 3 ? 0 : n;
            continue;
        }
        // Clearing bit 5 makes 'h' and 'H' compare equal. The scan ends here, but a number found
        // earlier is still returned.
        if ((*p & 0xDF) == Keyword[0]) {   // "-H" with another rest
            ArgParseState.ErrorFlag = 1;
            break;
        }
        while (*p && *p != '-') ++p;
    }
    return number;
}

// Returns 0 when a connection stands and 1 after the failure has been shown to the user.
int TgtOpen() {
    // The frame opens the emulator again with every layout it reads; an open
    // connection is kept with everything it holds.
    if (HvxHandle) return 0;
    HvxOpenParams params{};
    params.version = 1;
    const uint32_t interfaceNumber = ParseInterfaceOption();
    EnterMainStack();
    // The interface is chosen before the open, and both calls share one stack bracket.
    HvxSetIFNo(interfaceNumber);
    HvxHandle = HvxOpen(&params);
    LeaveMainStack();
    if (!HvxHandle) {
        char text[OpenErrorTextSize + 16] = {};
        // There is no handle to ask with, so 0 is passed along with the code that the open left in
        // params.
        HvxCallGetErrorString(0, params.errorCode, text, OpenErrorTextSize);
        // Cuts the text to 99 characters; the 13 added below and the closing 0 make 113, which
        // fits the array of 116.
        text[OpenErrorTextSize - 1] = 0;
        std::strcat(text, "\nExit DELVARO");
        SysMessageBox(text, "DELVARO ERROR", MbOk | MbIconStop);
        return 1;
    }
    std::memset(EmulatorCommandBuffer, 0, sizeof EmulatorCommandBuffer);
    // The same buffer carries the one-byte command out and the reply back, so the command byte is
    // gone once an answer arrives.
    EmulatorCommandBuffer[0] = HVX_CMD_VERSION;
    HvxCallCommand(HvxHandle, EmulatorCommandBuffer, 1);
    TakeVersionText(EmulatorCommandBuffer);
    return 0;
}

void PrintEmulatorVersion() { ScrPrintf("%s\n", HvxVersionText); }

// ------------------------------------------------------------------ operations

void TgtInit(int flag) {
    // With flag set the unit itself is initialised and the host's copies are read or set up anew;
    // without it only the trace cache is created, and only if it has no records yet.
    if (flag) {
        TgtCheckResult(HvxCallInit(HvxHandle));
        TgtReloadRegisters();
        // The unit forgot its hardware settings: the host copies start again.
        InitHardwareSettings();
    } else if (TraceCache.Frames.empty()) {
        TraceCache.Frames.assign(TraceCacheFrames, HvxTraceFrame{});
        // A zeroed record would pass for frame 0, so unused records carry the empty mark.
        for (HvxTraceFrame& f : TraceCache.Frames) f.frameNumber = EmptyTraceFrame;
    }
    TraceCache.WindowValid = 0;
}

// Nothing on the host is refreshed here: register copies and the cached trace window stay as they
// were until the caller reloads them.
void TgtReset() { TgtCheckResult(HvxCallReset(HvxHandle)); }

void TgtClose() {
    // A second close does nothing, since the first one sets the handle to 0.
    if (!HvxHandle) return;
    HvxCallClose(HvxHandle);
    HvxHandle = 0;
}

uint8_t TgtReadByte(uint32_t address) { return static_cast<uint8_t>(ReadValue(address, 1)); }
uint16_t TgtReadHalf(uint32_t address) { return static_cast<uint16_t>(ReadValue(address, 2)); }
uint32_t TgtReadWord(uint32_t address) { return ReadValue(address, 4); }
void TgtWriteByte(uint32_t address, uint8_t value) { WriteValue(address, value, 1); }
void TgtWriteHalf(uint32_t address, uint16_t value) { WriteValue(address, value, 2); }
void TgtWriteWord(uint32_t address, uint32_t value) { WriteValue(address, value, 4); }

int32_t TgtReadBlock(void* buffer, uint32_t address, uint16_t length) {
    // Blocks are described with width 4 whatever their address, and length is passed on as the
    // count. Unlike single values, a failure here also sets the error word.
    const HvxMemDesc d = Descriptor(4, address);
    return TgtCheckResult(HvxCallReadMemory(HvxHandle, &d, length, buffer));
}

int32_t TgtWriteBlock(const void* buffer, uint32_t address, uint16_t length) {
    const HvxMemDesc d = Descriptor(4, address);
    return TgtCheckResult(HvxCallWriteMemory(HvxHandle, &d, length, buffer));
}

void TgtRunOrStep(int step) {
    TargetStarted = 1;
    // The PC noted during the previous run says nothing about this one; it becomes known again at
    // the first poll that finds the unit running.
    RunningTargetPcKnown = 0;
    // Registers must reach the unit before it starts. A resume writes just the PC and rows 1 and
    // 2, not the whole set of changed registers.
    if (RunKind == RunKindSysCallResume) {
        // Back from a system call: its result registers and the PC.
        for (const int row : {RegRowPc, 1, 2}) RegisterAccess(nullptr, RegSyncWrite, RegModeSync, row);
    } else if (SourceStepState != 2) {
        WriteChangedRegisters();
    }
    // Resuming from a system call continues a run the plug-in already knows about, so it is not
    // announced a second time.
    if (RunKind != RunKindSysCallResume) {
        TargetRunningFlag = 1;
        TipNotify(TipRunStarted);
    }
    if (step) {
        const int32_t rc = HvxCallStep(HvxHandle);
        // This code is the normal outcome of a step although it is not 0, so only its text is
        // fetched and no error is posted.
        if (rc == HvxResultStepped) FetchErrorText(rc);
        else if (rc) TgtCheckResult(rc);
        return;
    }
    TgtCheckResult(HvxCallRun(HvxHandle));
}

// Returns 1 when the target is stopped and 0 while it runs. The register reload, the trace
// switch-off and the cause all belong to the first poll that sees the stop.
int TgtPollBreak() {
    if (!TargetStarted) return 1;
    HvxStatusBlock status{};
    // A unit that does not answer counts as stopped: waiting for it would
    // hold the debugger in its run loop with nothing left to stop.
    if (TgtCheckResult(HvxCallInfo(HvxHandle, &status))) {
        TargetStarted = 0;
        EndRunningFlag();
        return 1;
    }
    // Tested before the running bit, so a unit that reports both still ends the run.
    if (status.state & HVX_ST_POWER_FAULT) {
        SetStatusMessage(StsPowerFailed, StatusString);
        CoreErrorCode = PowerCheckString;
        // The failure ends this run; it is reported once, not at every poll.
        TargetStarted = 0;
        EndRunningFlag();
        return 1;
    }
    if (status.state & HVX_ST_RUNNING) {
        RunningTargetPc = status.pc;
        RunningTargetPcKnown = 1;
        return 0;
    }

    uint32_t breakStatus = 0;
    // An unreadable status is treated as a stop without a cause; the run still ends below.
    if (TgtCheckResult(HvxCallGetBreakStatus(HvxHandle, &breakStatus))) breakStatus = 0;
    if (SourceStepState) {
        TgtReloadPc();
        if (SysCallEntry && SysCallEntry == RegPc()) TgtReloadRegisters();
    } else {
        TgtReloadRegisters();
    }
    // Worked out only after the reload above, because RegPc() must give the PC of this stop.
    const bool atSysCallEntry = SysCallEntry && SysCallEntry == RegPc();
    // The run is over before the plug-in hears of it (SendStopNotice, from
    // run control once its state says stopped).
    TargetStarted = 0;
    // At the system-call entry the trace stays on and the plug-in hears nothing, since the run
    // will be resumed. A stop asked for by the user ends it there all the same.
    if (!atSysCallEntry || CommandRunState == RunStateStopRequested) {
        if (UnitHasTrace()) TgtCheckResult(HvxCallTrace(HvxHandle, 0));
        EndRunningFlag();
    }
    breakStatus &= CauseMask;
    if (!breakStatus) {
        // With no status message standing, the error text is left over from something earlier and
        // must not be shown as the reason for this stop.
        if (!StatusWord) HvxErrorText[0] = 0;
        StopHasCause = 0;
        StopCause = 0;
        return 1;
    }
    // The lowest set bit wins: 0x3000 has bits 12 and 13 and gives 12. The loop ends because the
    // masked value is known not to be 0.
    int bit = 5;
    while (!(breakStatus & (1u << bit))) ++bit;
    const int32_t cause = HVX_CAUSE_BASE + bit;
    if (cause == HVX_CAUSE_BASE + 12 || cause == HVX_CAUSE_BASE + 14 || cause == HVX_CAUSE_BASE + 15) {
        // An execution break, a forced break or another debugger stop: the
        // stop is matched against the break points by the whole address.
        BreakAddressMask = 0xFFFFFFFFu;
        StopHasCause = 0;
        StopCause = 0;
    } else {
        FetchErrorText(cause);
        StopHasCause = 1;
        StopCause = cause;
        // A stop with a cause of its own ends source stepping.
        if (SourceStepState) SourceStepState = 16;
    }
    return 1;
}

void TgtReloadRegisters() {
    // After a stop at the system-call entry only its argument registers matter.
    TgtReloadPc();
    // TgtReloadPc has to run first, as this test relies on a fresh PC. On the short path the other
    // registers keep their old host copies.
    if (RunKind == RunKindSysCallResume && SysCallEntry && SysCallEntry == RegPc()) {
        for (const int row : {1, 2}) RegisterAccess(nullptr, RegSyncRead, RegModeSync, row);
        return;
    }
    ReloadAllRegisters();
    // The extra registers follow when the register window shows them.
    RefreshExtraRegisters();
}

void TgtReloadPc() { RegisterAccess(nullptr, RegSyncRead, RegModeSync, RegRowPc); }

void SendStopNotice() {
    if (!StopNoticePending) return;
    // Cleared before the call, so a notice is sent once even if the plug-in's handling leads back
    // here.
    StopNoticePending = 0;
    TipNotify(TipRunStopped);
}

// Returns 1 when a break was asked for. The run is not over yet: TgtPollBreak has to see the unit
// stop.
int TgtBreak() {
    if (!TargetStarted) return 0;
    TgtCheckResult(HvxCallBreak(HvxHandle));
    return 1;
}

// Sends the break whether or not a run is noted, and posts no result.
void TgtBreakNow() { HvxCallBreak(HvxHandle); }

void TgtSetBreakpoint(uint32_t address) {
    const HvxBreakParam p = BreakParam(address);
    // Writes the error word on success as well, so 0 here means the break was accepted. An ignored
    // result, which PostResult would leave as 0, shows up here with its code.
    ArgParseState.ErrorFlag = static_cast<uint16_t>(TgtCheckResult(HvxCallSetBreakpoint(HvxHandle, &p)));
}

void TgtRemoveBreakpoint(uint32_t address) {
    const HvxBreakParam p = BreakParam(address);
    ArgParseState.ErrorFlag = static_cast<uint16_t>(TgtCheckResult(HvxCallRemoveBreakPoint(HvxHandle, &p)));
}

void TgtSetUserBreak(uint32_t address) { TgtSetBreakpoint(address); }
void TgtRemoveUserBreak(uint32_t address) { TgtRemoveBreakpoint(address); }

uint32_t TgtGetBreakStatus() {
    uint32_t status = 0;
    // 0 stands for a failed query as well as for no status bits; the bits are returned unmasked.
    if (TgtCheckResult(HvxCallGetBreakStatus(HvxHandle, &status))) return 0;
    return status;
}

void TgtSetTrace(int on) {
    // Does nothing on a unit without trace; any on value but 0 is passed as 1.
    if (UnitHasTrace()) TgtCheckResult(HvxCallTrace(HvxHandle, on ? 1 : 0));
}

// ------------------------------------------------------------------ trace-frame cache

int32_t TgtOpenTrace(int32_t start, int plain) {
    // Opening moves the read position, so the cached records no longer match and are marked
    // invalid before the library is asked.
    TraceCache.WindowStart = start;
    TraceCache.WindowValid = 0;
    HvxTraceOpenParams params{};
    params.startFrame = start;
    // A plain open reads in mode 0 and leaves the user's read mode out of it.
    params.readMode = plain ? 0 : TraceCache.ReadMode;
    params.frameSize = TraceFrameSize;
    const int32_t rc = HvxCallOpenTraceEx2(HvxHandle, &params);
    // An empty or exhausted trace is passed back without an error message, but it is still not 0,
    // so callers see that there is nothing to read.
    if (rc == HvxResultNoTraceData || rc == HvxResultTraceEnd) return rc;
    return TgtCheckResult(rc);
}

// Puts the first frame number in *first and returns the last one, or 0 when either end cannot be
// read. The cached window is lost on the way.
int32_t TgtReadTraceRange(int32_t* first) {
    HvxTraceFrame frame{};
    const uint16_t mode = TraceCache.ReadMode;
    if (TgtOpenTrace(TraceRangeLow, 0) || HvxCallReadTraceEx2(HvxHandle, &frame)) return 0;
    *first = static_cast<int32_t>(frame.frameNumber);
    TraceCache.ReadMode = 0;
    const int32_t rc = TgtOpenTrace(TraceRangeHigh, 1);
    // Restored before rc is tested, so a failed open cannot leave the mode changed.
    TraceCache.ReadMode = mode;
    if (rc || HvxCallReadTraceEx2(HvxHandle, &frame)) return 0;
    return static_cast<int32_t>(frame.frameNumber);
}

void InvalidateTraceCache() { TraceCache.WindowValid = 0; }

namespace {

// Frame numbers are compared as signed values: 0xFFFFFFFF is -1 and sorts before 0.
int32_t FrameNumber(const HvxTraceFrame& f) { return static_cast<int32_t>(f.frameNumber); }
bool IsEmpty(const HvxTraceFrame& f) { return f.frameNumber == EmptyTraceFrame; }

void EmptyFrom(int index) {
    for (int i = index; i < TraceCacheFrames; ++i) {
        TraceCache.Frames[i] = HvxTraceFrame{};
        TraceCache.Frames[i].frameNumber = EmptyTraceFrame;
    }
}

// Reads the window's 400 records. Returns false after a read failure.
bool FillTraceWindow() {
    std::vector<HvxTraceFrame>& frames = TraceCache.Frames;
    // Index of the first record of a group with the same number; its subFrames counts the others.
    // Numbers 7, 7, 7, 8 give counts 2, 0, 0, 0.
    int firstOfNumber = 0;
    for (int i = 0; i < TraceCacheFrames; ++i) {
        const int32_t rc = HvxCallReadTraceEx2(HvxHandle, &frames[i]);
        // An empty trace is no error: the window simply holds no frames.
        if (rc == HvxResultTraceEnd || rc == HvxResultNoTraceData) {
            EmptyFrom(i);
            if (i > 0) {
                // The last frame is learned only when the trace ends inside the window; a full
                // window leaves LastFrame and FrameSpan unchanged.
                TraceCache.LastFrame = FrameNumber(frames[i - 1]);
                TraceCache.FrameSpan = TraceCache.LastFrame - TraceCache.FirstFrame;
            }
            break;
        }
        if (rc) {
            // WindowValid stays 0 on this path, so a later request tries to fill the window again.
            TgtCheckResult(rc);
            return false;
        }
        frames[i].subFrames = 0;
        if (i > 0 && frames[i].frameNumber == frames[i - 1].frameNumber)
            ++frames[firstOfNumber].subFrames;
        else
            firstOfNumber = i;
    }
    // An empty trace counts as valid too, which spares reading it again at each request.
    TraceCache.WindowValid = 1;
    return true;
}

}  // namespace

// Copies the record sub places after the first one for f. Returns 0 when found, EmptyTraceFrame
// for an empty record or a read failure, and -1 when the trace cannot be opened or too many
// reopens were needed.
int32_t TgtGetTraceFrame(int32_t f, int sub, HvxTraceFrame* record) {
    if (TraceCache.Frames.empty()) TgtInit(0);
    std::vector<HvxTraceFrame>& frames = TraceCache.Frames;
    int reopens = 0;
    int32_t openAt = 0;
    bool mustOpen = f < TraceCache.WindowStart || f >= TraceCache.WindowStart + TraceCacheFrames;
    // Puts f in the middle so that neighbours on both sides are cached: with 400 records, frame
    // 1000 opens at 800 and is looked for at index 200.
    if (mustOpen) openAt = f - TraceCacheFrames / 2;
    for (;;) {
        if (mustOpen) {
            // Ends the loop when moving the window keeps missing the frame.
            if (++reopens >= TraceCacheReopenLimit) return -1;
            if (TgtOpenTrace(openAt, 0)) {
                // The window is emptied but marked valid, so further requests inside it find empty
                // records instead of opening the trace again.
                EmptyFrom(0);
                TraceCache.WindowValid = 1;
                return -1;
            }
            mustOpen = false;
        }
        if (!TraceCache.WindowValid && !FillTraceWindow()) return static_cast<int32_t>(EmptyTraceFrame);

        int index;
        // A request at or below the first known frame gets the window's first record, whose number
        // then becomes the first known frame.
        if (f <= TraceCache.FirstFrame) {
            index = 0;
            TraceCache.FirstFrame = FrameNumber(frames[0]);
        } else {
            // Only a first guess, exact when each number has one record. With 800, 800, 801, 802
            // from 800 on, frame 802 is guessed at index 2, which holds 801, and the forward
            // search moves to 3.
            index = f - TraceCache.WindowStart;
            if (index < 0) index = 0;
            if (index >= TraceCacheFrames) index = TraceCacheFrames - 1;
            bool reopen = false;
            if (FrameNumber(frames[index]) >= f || IsEmpty(frames[index])) {
                // Backwards to the first record that is still at or above f.
                while (index > 0 && (IsEmpty(frames[index - 1]) || FrameNumber(frames[index - 1]) >= f)) --index;
                if (index == 0 && f != FrameNumber(frames[0]) && !IsEmpty(frames[0]) && f != TraceCache.FirstFrame &&
                    FrameNumber(frames[0]) > f) {
                    reopen = true;
                    // The window begins above f, so it is opened earlier, two frames further back
                    // for each reopen so far: f - 2, then f - 4.
                    openAt = f - 2 * reopens;
                }
            } else {
                // Stops at the first record at or above f, so a number missing from the trace
                // yields the next higher one.
                while (index < TraceCacheFrames - 1 && !IsEmpty(frames[index]) && FrameNumber(frames[index]) < f)
                    ++index;
                // Repeated numbers used up the window before f was reached, so it is opened again
                // at f itself.
                if (!IsEmpty(frames[index]) && FrameNumber(frames[index]) < f) {
                    reopen = true;
                    openAt = f;
                }
            }
            if (reopen) {
                mustOpen = true;
                continue;
            }
        }
        // The wanted record lies past the window's end; opening at f moves its group towards the
        // start.
        if (index + sub >= TraceCacheFrames) {
            mustOpen = true;
            openAt = f;
            continue;
        }
        *record = frames[index + sub];
        return IsEmpty(*record) ? static_cast<int32_t>(EmptyTraceFrame) : 0;
    }
}

// Clears only the host's state and sends nothing to the unit. The trace cache loses its records,
// so TgtInit(0) or the next TgtGetTraceFrame has to create them again.
void ResetCallLayer() {
    std::memset(HvxErrorText, 0, sizeof HvxErrorText);
    std::memset(EmulatorCommandBuffer, 0, sizeof EmulatorCommandBuffer);
    TargetLostFlag = 0;
    TargetStarted = 0;
    StopHasCause = 0;
    StopCause = 0;
    SourceStepState = 0;
    TargetRunningFlag = 0;
    SysCallEntry = 0;
    TraceCache = TraceCacheRec{};
    RunningTargetPc = 0;
    RunningTargetPcKnown = 0;
}
