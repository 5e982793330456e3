// The instruction tables of the V850 and V850E2 shared by the disassembler and
// the line assembler: the two opcode tables, the operand formats, the
// condition names and the system-register names.
//
// A row describes one instruction form by the fixed bits of its first and
// second halfword. Its handler index selects the field extractor of the
// disassembler and the encoder of the line assembler, so one row serves both
// directions. Rows are searched in order and the first fitting row wins; rows
// that repeat an encoding (BC and BL, LD.H and LD.W, ...) are there for the
// assembler's spelling.
#pragma once
#include <cstdint>

struct OpcodeEntry {
    char Mnemonic[8];       // NUL-padded
    uint16_t Value;         // first halfword
    uint16_t Mask;          // 0 ends the table
    int16_t Handler;        // extractor and encoder, 1..35
    uint16_t Format;        // OperandFormatTable index
    uint16_t SecondValue;   // 0xFFFF with mask 0: a second halfword of any value follows
    uint16_t SecondMask;    // 0: no test
};
static_assert(sizeof(OpcodeEntry) == 20, "an opcode row is 20 bytes");

// The V850E2 table is searched first while the V850E2 bit of CpuOptionWord
// is set; the base table after it, or alone.
constexpr int OpcodeRowsE2 = 56;
constexpr int OpcodeRowsBase = 82;
extern const OpcodeEntry OpcodeTableE2[OpcodeRowsE2 + 1];     // with the closing row
extern const OpcodeEntry OpcodeTableBase[OpcodeRowsBase + 1];

// True when the row fits the first and second halfword.
constexpr bool OpcodeRowFits(const OpcodeEntry& row, uint16_t first, uint16_t second) {
    if ((first & row.Mask) != (row.Value & row.Mask)) return false;
    return row.SecondMask == 0 || (second & row.SecondMask) == row.SecondValue;
}

// Operand kinds of a format; a format holds at most eight, OpEnd closes it.
enum OperandKind : uint8_t {
    OpEnd = 0,
    OpRegister,        // "r0".."r31"
    OpSystemRegister,  // a name from SystemRegisterNames
    OpNumber,          // signed hexadecimal; branch and CALLT targets as addresses
    OpPlainNumber,     // unsigned hexadecimal
    OpComma,
    OpOpen,            // "["
    OpClose,           // "]"
};
constexpr int OperandFormats = 20;   // format 0 has no operands
constexpr int MaxOperandKinds = 8;
extern const uint8_t OperandFormatTable[OperandFormats][MaxOperandKinds];

// Condition names with their 4-bit codes. The disassembler shows the first
// name of a code; the assembler accepts every name.
struct ConditionRow {
    char Name[3];
    uint16_t Code;
};
constexpr int ConditionRows = 19;
extern const ConditionRow ConditionTable[ConditionRows];
// The first name of the code, or "" (code 5 has none).
const char* ConditionName(int code);

// System-register names by register number ("" for a number without one).
constexpr int SystemRegisterNumbers = 32;
extern const char* const SystemRegisterNames[SystemRegisterNumbers];
const char* SystemRegisterName(int32_t number);
