// The emulator call layer: one wrapper per library function, the connection
// at start-up, the one place where library results become error state, and
// the small target operations (Tgt...) that the rest of the target layer
// calls: memory by single value and by block, run and step, break and break
// status, execution breaks, the trace switch and the trace-frame cache.
//
// Every wrapper (HvxCall...) runs its library call inside the bracket
// EnterMainStack / LeaveMainStack and returns the call's result untested;
// results become error state only in TgtCheckResult and TgtReportError.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/emulator/hvx.h"

// The emulator unit's version text, as queried when the connection opened.
const char* EmulatorVersionText();
// The emulator unit's status text (the last library error or break cause).
const char* EmulatorStatusText();
// Frees the host-side flash buffers of all areas.
void FreeFlashBuffers();

// ------------------------------------------------------------------ globals

constexpr int HvxErrorTextSize = 128;
constexpr int HvxVersionTextSize = 256;
constexpr int EmulatorCommandBufferSize = HVX_COMMAND_BUFFER_SIZE;

extern uint32_t HvxHandle;                       // 0 while no connection is open
extern char HvxErrorText[HvxErrorTextSize];      // last library error or break cause
extern char HvxVersionText[HvxVersionTextSize];  // the unit's reply to the version query
extern uint8_t EmulatorCommandBuffer[EmulatorCommandBufferSize];
extern uint16_t TargetLostFlag;     // 1 after a result 101 or 117 until the next success
extern uint32_t TargetStarted;      // 1 from TgtRunOrStep until TgtPollBreak sees the stop
extern uint16_t StopHasCause;       // the last stop had a break cause (text in HvxErrorText)
extern int32_t StopCause;           // that cause's code (HVX_CAUSE_BASE + its bit), 0 none
// The cause of a stop by an access of the program outside the memory map.
constexpr int32_t UnmappedAccessCause = HVX_CAUSE_BASE + 22;
extern uint16_t SourceStepState;    // owned by source-line stepping; 16: a cause ended the step
extern uint16_t TargetRunningFlag;  // 1 while the target runs (plug-in callback table)
// The PC the running target last published in its status block (TgtPollBreak),
// and whether this run published one yet.
extern uint32_t RunningTargetPc;
extern uint16_t RunningTargetPcKnown;
// Address of the system-call entry routine while system calls are served; 0 none.
extern uint32_t SysCallEntry;

// Results with a meaning of their own.
constexpr int32_t HvxResultStepped = HVX_STEPPED;
constexpr int32_t HvxResultNoTraceData = HVX_TRACE_NODATA;
constexpr int32_t HvxResultTraceEnd = HVX_TRACE_END;
constexpr int32_t HvxResultLost = HVX_E_LOST;
constexpr int32_t HvxResultLostTimeout = HVX_E_LOSTTIMEOUT;
constexpr int32_t HvxResultIgnored = HVX_E_IGNORED;

// The trace-frame cache: a window of 400 frames of the trace memory.
constexpr int TraceCacheFrames = 400;
constexpr uint32_t EmptyTraceFrame = 0x10000000;   // frame number of an empty record
constexpr int TraceCacheReopenLimit = 1000;
struct TraceCacheRec {
    std::vector<HvxTraceFrame> Frames;  // allocated by the first TgtInit
    int32_t WindowStart;                // frame number the window was opened at
    uint32_t WindowValid;               // 1 when Frames holds the window's frames
    uint16_t ReadMode;                  // the trace display's read mode (0, 1 or 3)
    // The words the cache keeps for the history window.
    int32_t FirstFrame, LastFrame, FrameSpan;
};
extern TraceCacheRec TraceCache;

// ------------------------------------------------------------------ wrappers

int32_t HvxCallCommand(uint32_t handle, uint8_t* buffer, uint32_t count);
int32_t HvxCallReset(uint32_t handle);
int32_t HvxCallInit(uint32_t handle);
int32_t HvxCallClose(uint32_t handle);
int32_t HvxCallGetErrorString(uint32_t handle, int32_t code, char* buffer, uint32_t size);
int32_t HvxCallReadMemory(uint32_t handle, const HvxMemDesc* desc, uint32_t count, void* buffer);
int32_t HvxCallWriteMemory(uint32_t handle, const HvxMemDesc* desc, uint32_t count, const void* buffer);
int32_t HvxCallFillMemory(uint32_t handle, const HvxMemDesc* desc, uint32_t length, uint32_t patternLength,
                          const void* pattern);
int32_t HvxCallRun(uint32_t handle);
int32_t HvxCallStep(uint32_t handle);
int32_t HvxCallBreak(uint32_t handle);
int32_t HvxCallSetBreakpoint(uint32_t handle, const HvxBreakParam* param);
int32_t HvxCallRemoveBreakPoint(uint32_t handle, const HvxBreakParam* param);
int32_t HvxCallInfo(uint32_t handle, HvxStatusBlock* status);
int32_t HvxCallGetEnv(uint32_t handle, HvxUnitInfo* unit, HvxEnvBlock* env);
int32_t HvxCallSetEnv(uint32_t handle, const HvxEnvBlock* env);
int32_t HvxCallReadAllReg(uint32_t handle, uint32_t* words45);
int32_t HvxCallGetReg(uint32_t handle, int32_t reg, uint32_t* value);
int32_t HvxCallSetReg(uint32_t handle, int32_t reg, uint32_t value);
int32_t HvxCallGetReg64(uint32_t handle, int32_t reg, uint64_t* value);
int32_t HvxCallSetReg64(uint32_t handle, int32_t reg, uint64_t value);
int32_t HvxCallTrace(uint32_t handle, uint32_t on);
int32_t HvxCallOpenTraceEx2(uint32_t handle, const HvxTraceOpenParams* params);
int32_t HvxCallReadTraceEx2(uint32_t handle, HvxTraceFrame* frame);
int32_t HvxCallGetBreakStatus(uint32_t handle, uint32_t* status);
int32_t HvxCallGetDataEx(uint32_t handle, uint32_t block, void* buffer, uint32_t size);
int32_t HvxCallSetDataEx(uint32_t handle, uint32_t block, const void* buffer, uint32_t size);

// ------------------------------------------------------------------ results

// Code 0 clears TargetLostFlag. Any other code: no beep for the status, its
// text into HvxErrorText, TargetLostFlag for 101 and 117, the code into the
// error word (116 clears it instead), and the emulator status text posted.
// Returns the code.
int32_t TgtCheckResult(int32_t code);
// The same without touching the error word.
int32_t TgtReportError(int32_t code);

// ------------------------------------------------------------------ connection

// Opens the connection (done by the host before the core starts): the
// interface option of the start-up text, the open, the version query. An
// open connection is kept as it is. Returns 0, or 1 after the failure box
// (the program then ends).
int TgtOpen();
// The interface number (0..3) of the "-HVX" option of the start-up text; a
// misspelt option sets the error flag of the argument parser.
uint32_t ParseInterfaceOption();
// Prints the version text with a line feed.
void PrintEmulatorVersion();

// ------------------------------------------------------------------ operations

// flag 1: the unit is initialised, the registers reloaded. The first call
// (flag 0) allocates the trace-frame cache.
void TgtInit(int flag);
void TgtReset();
// At program exit; the result is ignored.
void TgtClose();

uint8_t TgtReadByte(uint32_t address);
uint16_t TgtReadHalf(uint32_t address);
uint32_t TgtReadWord(uint32_t address);
void TgtWriteByte(uint32_t address, uint8_t value);
void TgtWriteHalf(uint32_t address, uint16_t value);
void TgtWriteWord(uint32_t address, uint32_t value);
// Block transfers; the result (0 or a library code) has passed TgtCheckResult.
int32_t TgtReadBlock(void* buffer, uint32_t address, uint16_t length);
int32_t TgtWriteBlock(const void* buffer, uint32_t address, uint16_t length);

// Starts a run (step 0) or a single step (step 1).
void TgtRunOrStep(int step);
// 1 when the target is stopped (also after a power failure or a lost unit).
// The plug-in's stop notice is kept for SendStopNotice.
int TgtPollBreak();
// Tells the plug-in of the stop TgtPollBreak saw, once; run control calls it
// right after its run state says stopped, so that whatever the plug-in reads
// or writes then is taken from the stopped target.
void SendStopNotice();
void TgtReloadRegisters();
void TgtReloadPc();
// Sends a break while a run is started; 1 when it was sent.
int TgtBreak();
// Sends a break unconditionally, result ignored.
void TgtBreakNow();
void TgtSetUserBreak(uint32_t address);
void TgtSetBreakpoint(uint32_t address);
void TgtRemoveUserBreak(uint32_t address);
void TgtRemoveBreakpoint(uint32_t address);
uint32_t TgtGetBreakStatus();
// Trace recording on or off; only on a unit with the trace function.
void TgtSetTrace(int on);

// Opens the trace memory at frame `start`; plain: read mode 0, else the trace
// display's. Results 95 and 229 come back without a report.
int32_t TgtOpenTrace(int32_t start, int plain);
// The first frame number into *first; returns the last (0 on a failure).
int32_t TgtReadTraceRange(int32_t* first);
// Sub-frame `sub` of frame f into *record through the cache. Returns 0,
// EmptyTraceFrame when the record is empty, or -1 (failed open, or too many
// reopens).
int32_t TgtGetTraceFrame(int32_t f, int sub, HvxTraceFrame* record);
// The window must be read anew (the trace changed).
void InvalidateTraceCache();

// Start-up state of the call layer, but for the connection (HvxHandle and the
// unit's version text), which a host keeps open from one core to the next.
void ResetCallLayer();
