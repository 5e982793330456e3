// The commands that run the user's program: G (go, go to an address, return
// to the caller), T (trace: step into calls), P (step over calls), by
// instruction or by source line, and the stop report after every run.
#pragma once
#include <cstdint>

// GoCommand flags: 0 the G command, 128 the go hot key, 129 the return hot key.
constexpr int GoFromHotKey = 128;
constexpr int GoReturnHotKey = 129;

// Step kinds: bit 0 steps over calls, bit 1 steps by source line; bit 2
// finishes the line a return came back into, stepping over its calls
// although the PC starts no line.
constexpr int StepOverCalls = 1;
constexpr int StepBySourceLine = 2;
constexpr int StepFinishingLine = 4;

struct ExecStateRec {
    uint16_t StopAll;      // set by others to end a running step or go sequence
    uint16_t SavedGoMode;  // GoMode at the start of ContinueGoRun
    uint16_t HotKey;       // the step command came from a hot key
};
extern ExecStateRec ExecState;

void CmdG();
void CmdT();
void CmdP();
int ParseStepCount();
void GoCommand(int flags);
void StepCommand(int count, int kind, int hotKey);
// Runs to address with a temporary break (go to the cursor).
void GoToAddress(uint32_t address);
int StepSourceLine(int over);
int StepOverInstruction(int over);
// The address where a call at pc returns: the instruction leaves its
// fall-through address in a link register (or a jump finds it already in
// r31) and goes elsewhere. 0 for anything that is not a call.
uint32_t CallReturnAddress(uint32_t pc);
void RunToAddress(uint32_t address);
void ContinueGoRun();
int StepAndCheck();
void RunOrStepOnce(int step);
void ShowStopLocation(int flags);
// The register line and the frame (or the instruction) of the stop.
void PrintStopPlace();
void ShowStopReason(int flags);
void ReportAccessError(uint16_t code);
void PrintCallDepthIndent();
// The stop report's instruction line: a new line, the label of the address
// when a symbol lies exactly there, a TAB and the disassembled instruction.
void PrintStopInstruction(uint32_t address);
// The hot keys of run control (go, return, go to the cursor, trace, step).
void RunHotKeyCommand(int kind, int sourceMode);
// An access error left by an access outside the map while the core waited
// for a key: cleared and reported.
void ReportPendingAccessError();
// The empty hook after a stop report from the main loop.
void AfterStopHook();


// Start-up state of the execution commands.
void ResetExecState();
