// The V850/V850E2 disassembler: turns the halfwords of one instruction into
// its mnemonic and operands, with symbol names beside branch targets,
// gp-relative addresses and register variables, and builds the listing line
// (address, halfwords, instruction) of the code view, the U listing, the stop
// report and the trace display. Table-driven over target/opcodes.h; the line
// assembler fills the same DisasmState in the other direction.
#pragma once
#include <cstdint>

#include "target/opcodes.h"

// Bit 0x40 selects the V850E2 instruction set; it is set from the start.
extern uint16_t CpuOptionWord;
constexpr uint16_t CpuOptionE2 = 0x40;

constexpr int DisasmOperandCount = 8;
constexpr int DisasmMnemonicSize = 12;   // a row's mnemonic and a condition name

struct DisasmStateRec {
    uint16_t Words[4];         // the instruction as fetched (or as assembled)
    uint32_t Address;          // instruction address
    uint16_t Is32Bit;          // 0 a 16-bit form; else the row's second value, or 0xFFFF
    uint16_t ExtraWords;       // 0..2 halfwords after the second one
    uint16_t Format;           // OperandFormatTable index
    int32_t Operands[DisasmOperandCount];
    uint16_t AddressOperand;   // the number operand is an address (branch, CALLT target)
    uint16_t CalltFlag;
    uint16_t Condition;        // for the forms that append a condition name
    const OpcodeEntry* Row;    // the matched (or assembled) row
    char Mnemonic[DisasmMnemonicSize];   // the row's text, or the extractor's work copy
    // Halfwords FetchInstructionWords read without an access error (0..4).
    uint16_t ReadableWords;
};
extern DisasmStateRec DisasmState;

// Room for the text of DisassembleInstruction and for a listing line.
constexpr int DisasmTextSize = 179;
constexpr int DisasmLineSize = 200;
constexpr int DisasmTextColumn = 21;   // where the instruction starts in a listing line

// The code view's listing address: FormatDisassemblyLine lists the
// instruction there and advances it past the instruction.
extern uint32_t DisasmListAddress;

// Error words of MatchOpcode (ArgParseState.ErrorFlag): 1 no row fits; an
// extractor's 2 rejects its row and the search goes on.
constexpr uint16_t DisasmNoMatch = 1;
constexpr uint16_t DisasmRejectRow = 2;

// The halfwords are in DisasmState. Sets the instruction address, matches and
// formats; text (DisasmTextSize bytes) receives the mnemonic padded to 8
// characters and the operands, or "????". Returns the length in halfwords: 1
// for a 16-bit form and for "????", else 2 plus the extra halfwords. The
// caller's error word is left as it was.
int DisassembleInstruction(uint32_t address, char* text);
// Finds the row and runs its extractor; the error word is 0 on success, 1
// when no row fits.
void MatchOpcode();
// Appends the operand text of the current format at out (not beyond end);
// returns the new end of the text.
char* FormatOperands(char* out, char* end);
// Reads the four halfwords at address .. address+6 into DisasmState (only the
// first while the connection is lost). An access error of these reads joins
// one flagged before the call.
void FetchInstructionWords(uint32_t address);
// "???" with length 1 while the target is lost or when the instruction could
// not be read (the access error is then cleared); else the instruction.
int DisassembleAtAddress(uint32_t address, char* text);
// The listing line of the instruction at DisasmListAddress into buffer
// (DisasmLineSize bytes); advances the address; mode 0 also prints it.
// Returns the length in halfwords.
int FormatDisassemblyLine(int mode, char* buffer);
// A new line, then "name:" when a global symbol lies exactly at the address;
// 1 when it printed a label.
int PrintSymbolLabel(uint32_t address, int flag);

// Symbol texts inside operands: a blank, at most 29 characters of the name
// (a longer name ends in the cut mark 0xFE), a blank.
constexpr int OperandNameMax = 29;
char* AppendSymbolName(char* out, char* end, const char* name);
// The nearest of the global symbol, the static or label of the function and
// the static local of the block at or below address; nothing when offsets are
// not allowed and the nearest is not exact.
char* AppendSymbolOffset(char* out, char* end, uint32_t address, bool offsetAllowed);

// Small formatters of the listing: four upper-case hexadecimal digits; the
// value in upper-case hexadecimal without leading zeros; "r" and the
// register number. Each writes a NUL and returns the end of its text.
char* FormatHex16(char* out, uint16_t value);
char* FormatHexNoZeros(char* out, uint32_t value);
char* FormatRegisterName(char* out, int number);

// Start-up state: V850E2 instructions, nothing decoded.
void ResetDisassembler();
