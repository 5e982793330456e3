// The instruction tables of the V850 and V850E2 shared by the disassembler and
// the line assembler: the two opcode tables, the operand formats, the
// condition names and the system-register names.
//
// A row describes one instruction form by the fixed bits of its first and
// second halfword. Its operand handler selects the field extractor of the
// disassembler and the encoder of the line assembler (target/operandcodecs.h),
// so one row serves both directions. Rows are searched in order and the first fitting row wins; rows
// that repeat an encoding (BC and BL, LD.H and LD.W, ...) are there for the
// assembler's spelling.
#pragma once
#include <cstdint>

// The operand handlers a row names: each has a field extractor in the
// disassembler and an encoder in the line assembler, paired in
// OperandCodecs (target/operandcodecs.h). The numbers are part of the rows.
enum OperandHandler : int16_t {
    OhNoOperands = 1,          // NOP, DI, EI, HALT, RETI, CTRET, ...
    OhRegisterPair = 2,        // reg1, reg2
    OhJumpRegister = 3,        // JMP [reg1]
    OhImm5Register = 4,        // imm5, reg2; MOV imm also in its longer forms
    OhTrapVector = 5,          // TRAP vector
    OhBitRegister = 6,         // SET1 ... reg2, [reg1]
    OhSystemRegister = 7,      // LDSR, STSR
    OhBranch9 = 8,             // Bcond disp9
    OhImm16TwoRegisters = 9,   // imm16, reg1, reg2; MOVEA as the V850E2's MOV imm32
    OhJumpAndLink22 = 10,      // JARL disp22, reg2
    OhLoadByte = 11,           // LD.B, LD.BU disp16[reg1], reg2
    OhStoreByte = 12,          // ST.B reg2, disp16[reg1]
    OhBitMemory = 13,          // SET1 ... bit#3, disp16[reg1]
    OhConditionFlag = 14,      // SETF, SASF
    OhJump22 = 15,             // JR disp22
    OhLoadHalfOrWord = 16,     // LD.H, LD.W, LD.HU
    OhStoreHalfOrWord = 17,    // ST.H, ST.W
    OhShortLoadByte = 18,      // SLD.B, SLD.BU
    OhShortStoreByte = 19,     // SST.B
    OhShortLoadHalfOrWord = 20,   // SLD.H, SLD.W, SLD.HU
    OhShortStoreHalfOrWord = 21,  // SST.H, SST.W
    OhShiftImm5 = 22,          // SHL, SHR, SAR imm5, reg2
    OhCallTable = 23,          // CALLT imm6
    OhDispose = 24,            // DISPOSE imm5, list12 [, reg1]
    OhOneRegister = 25,        // SWITCH, SXB, SXH, ZXB, ZXH
    OhReg2Reg3 = 26,           // BSH, BSW, HSW, HSH, SCH0L ...
    OhConditionRegisters = 27, // ADF, SBF, CMOV cccc, reg1, reg2, reg3
    OhConditionImm5 = 28,      // CMOV cccc, imm5, reg2, reg3
    OhThreeRegisters = 29,     // reg1, reg2, reg3
    OhImm9ThreeRegisters = 30, // MUL, MULU imm9, reg2, reg3
    OhPrepare = 31,            // PREPARE list12, imm5 [, sp or an immediate for ep]
    OhNoOperandsSpare = 32,    // as OhNoOperands; no row uses it
    OhMultiplyAccumulate = 33, // MAC, MACU
    OhJumpAndLink32 = 34,      // JARL disp32, reg1; JMP disp32[reg1]
    OhJump32 = 35,             // JR disp32
};
constexpr int OperandHandlerLimit = 36;   // handlers are 1..OperandHandlerLimit-1

struct OpcodeEntry {
    char Mnemonic[8];       // NUL-padded
    uint16_t Value;         // first halfword
    uint16_t Mask;          // 0 ends the table
    OperandHandler Handler; // extractor and encoder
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
