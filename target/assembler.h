// The line assembler and the A command: one V850/V850E2 instruction per line
// into target memory at a running address. The assembler reads the opcode
// tables of target/opcodes.h in the other direction from the disassembler:
// the typed operands become a sequence of operand kinds, the operand format
// with exactly that sequence is looked up, and the first row with the typed
// mnemonic and that format encodes the values with the encoder of its
// operand handler. The result lands in DisasmState (target/disassembler.h).
//
// Errors use ArgParseState.ErrorFlag: 0 success, 1 no row fits or a value is
// out of range; an encoder's 2 rejects its row and the search goes on.
#pragma once
#include <cstdint>

#include "target/opcodes.h"

constexpr int AsmMaxTokens = 8;
constexpr uint16_t AsmRangeError = 1;
constexpr uint16_t AsmRejectRow = 2;

struct AssemblerStateRec {
    uint8_t Kinds[AsmMaxTokens];   // the parsed operand kinds (OperandKind), OpEnd after the last
    uint16_t OperandCount;         // values stored in DisasmState.Operands
    uint32_t NextAddress;          // where an A command without an address continues
};
extern AssemblerStateRec AssemblerState;

// Assembles one instruction (mnemonic and operands) into DisasmState at
// DisasmState.Address. On success the address advances past the instruction
// and the length in bytes is returned; on error 0.
int AssembleLine(const char* text);
// Tokens and operand values of the operand text (ParseOperandList), then the
// format whose kind sequence equals them into DisasmState.Format.
void ParseOperands(const char* text);
void ParseOperandList(const char* text);
// 0..31 at text, advancing it; the error flag when there is no register number.
int ParseRegisterNumber(const char*& text);
// The condition code of the name at text (V850E2 only), or -1.
int FindConditionCode(const char* text);
// The row search and encoding for the lower-case mnemonic.
void FindAndEncode(const char* mnemonic);

int32_t SignExtend5(uint32_t value);
char HexDigitOf(int value);

// A [address]
void CmdA();

// Start-up state: nothing assembled.
void ResetAssembler();
