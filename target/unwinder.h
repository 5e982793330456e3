// Call-stack unwinding without unwind tables: each caller is found by reading
// the prologue of the current function in target memory (stack allocation,
// where the link register and the frame register were saved, shared prologue
// routines), by the rules of the tool chain that built the program. Serves
// the K command, the backtrace and stack windows, the evaluator (caller's PC,
// frames of outer functions) and the return command.
#pragma once
#include <cstdint>

struct UnwinderRec {
    uint32_t FramePc;          // PC of the frame being examined
    uint32_t FrameSp;          // its stack pointer
    uint32_t FrameRegValue;    // value of the frame register
    uint32_t FrameBase;        // base of the frame's local variables
    uint16_t FrameBaseOffset;  // 4, or 8 when the function sets up a frame pointer
    uint16_t EndFlag;          // "main" or the end of the usable stack was reached
    uint16_t BadReturn;        // the walk ended at a return address outside the program's code
    uint32_t ExaminedPc;       // the PC the last UnwindFrame started from
    // The current function.
    uint32_t FuncStart;
    uint16_t FuncFlags;        // bit 0: stopped at its first instruction; bit 15: parameters printed
    uint16_t FuncArgCount;
    uint32_t FuncType;         // type descriptor reference, 0 none
    // Register values as restored from the stack, and where they were saved.
    uint32_t SavedValues[32];
    uint32_t SavedAddresses[32];
    // The frame the last UnwindFrame examined, as its variables see it: the
    // PC its locations are chosen by (a caller's return address minus one),
    // the stack pointer at its function's entry while it stands at the
    // function's first instruction (else 0), and its registers.
    uint16_t Outer;            // the next frame examined is a caller's
    uint32_t LocationPc;
    uint32_t EntrySp;
    uint32_t CallSp;           // the stack pointer its function was entered with
    uint32_t Registers[32];
};
extern UnwinderRec Unwinder;

constexpr int BacktraceMaxLines = 159;
constexpr int BacktraceLineSize = 200;
struct BacktraceLineArrayRec {
    char Lines[BacktraceMaxLines][BacktraceLineSize];
    uint16_t Count;
};
extern BacktraceLineArrayRec BacktraceLineArray;

// Stack window: bit 0 shows each word's symbol, bit 1 each word's address.
extern uint16_t StackWindowOptions;

// UnwindFrame modes (low 4 bits) and flag.
enum UnwindMode : int {
    UnwindPrintWithPc = 0, UnwindPrintCr = 1, UnwindQuiet = 2, UnwindPrintNewLine = 3, UnwindPrint = 4,
    UnwindScope = 5, UnwindWithOffset = 0x1000,
};

// Stack analysis runs for the tool-chain kinds that have prologue rules
// (0x10, and the kind 0 in force before the start-up options, have none).
bool StackAnalysisOn();

void ResetUnwinder();
// The function containing address: its name handle (0 none); sets FuncStart
// and FuncType.
uint32_t FindFunctionAt(uint32_t address);
// Reads a function type descriptor: the return-type id and the argument count.
void ReadFunctionTypeInfo(uint32_t descriptor, uint32_t* returnType, uint16_t* argCount);
// Examines the current frame and steps to its caller; 0 when the frame PC
// lies in no known function, else the number of words printed plus 1.
int UnwindFrame(int mode);
uint32_t GetUnwindPC();
uint32_t GetReturnAddress();
// The caller's PC of the current frame (0 when there is none); callerSp, when
// given, receives the stack pointer the caller has at that PC.
uint32_t GetCallerPC(uint32_t* callerSp = nullptr);
uint32_t ReadStackWord(int n);
// The canonical frame address of a frame: the stack pointer its function was
// entered with, before its prologue allocated anything (on this target a
// call pushes nothing, so it is also the caller's stack pointer at the
// call). It is the value DW_OP_call_frame_cfa pushes. pc and sp are the
// frame's own PC and stack pointer (the innermost frame: the PC and r3);
// taken from the program's call-frame information where it covers pc, else
// from the function's prologue. False when pc lies in no known function.
bool FrameCfaAt(uint32_t pc, uint32_t sp, uint32_t* cfa);
// Whether the bytes [address, address + size) of a frame's own stack (below
// entrySp, the stack pointer its function was entered with) hold what its
// code stored there, the frame stopped at pc: false only while the code from
// the function's start to pc runs straight and none of its stores covered
// them (a parameter's home the prologue has not written yet).
bool FrameSlotWritten(uint32_t pc, uint32_t entrySp, uint32_t address, uint32_t size);
// The canonical frame address of the frame whose variables are being read:
// the frame the last FindFrameScope or frame line chose (the same value as
// FrameScopeCallSp there), else the current frame. 0 when it is not known.
uint32_t FrameCfa();
uint32_t FindFrameScope(uint32_t address);
// Frames of the call chain FindFrameScope passes over before it looks for
// the function: set while the locals of a caller's frame are listed, so that
// a recursive function's frame is the one chosen and not its innermost call.
extern uint16_t FrameScopeSkip;
// The PC of frame n of the call chain (0 the current frame, 1 its caller);
// false when the chain ends before it.
bool FramePcAt(uint32_t n, uint32_t* pc);
int BuildBacktrace();
void GetBacktraceLine(char* buffer, int n);
void FormatStackWindowLine(char* buffer, int n);
// Records the register saves of the prologue at FuncStart up to limit into
// the saved-register table.
void ScanRegisterSaves(uint32_t limit);
// The stack a prologue routine allocates (mode 1: also record its saves).
int32_t ScanFrameSize(uint32_t routine, int mode);
void PadOutputLine();
int32_t ShortBranchDisp(uint16_t halfword);
int32_t JumpDisp22(uint16_t first, uint16_t second);

// The K command.
void CmdK();


// Start-up state of the unwinder and its lines (ResetUnwinder instead starts a
// walk from the current registers).
void ResetUnwinderState();
