/*
 * Holds the constant data by which V850 instructions are recognised, spelled and printed, plus two
 * small lookups for condition and system-register names. Row packs each instruction form into an
 * OpcodeEntry whose handler number leads to an extract/encode pair in OperandCodecs and whose
 * format number picks a line of OperandFormatTable. A search runs down a table until a row fits or
 * a zero mask ends it, so the position of a row is part of its meaning. Everything is built at
 * compile time, and a static_assert rejects a table with a missing row or handler.
 */
#include "target/opcodes.h"

namespace {

// A test on one halfword: the bits set in Mask must equal those of Value, and the clear bits are
// operand fields left to the handler.
struct Half {
    uint16_t Value, Mask;
};
// Leaves SecondValue at 0, which with a zero mask sets it apart from AnySecond. OpcodeRowFits
// treats both alike, so the difference only tells a reader of the row whether a second halfword is
// declared.
constexpr Half None{0, 0};          // no second-halfword test
constexpr Half AnySecond{0xFFFF, 0}; // a second halfword of any value follows

// One row in the order of the columns below: mnemonic, first halfword
// value/mask, second halfword value/mask, handler, operand format.
constexpr OpcodeEntry Row(const char* name, Half first, Half second, OperandHandler handler, int format) {
    // Starting from all zeros pads the mnemonic with NULs, since the loop below writes just the
    // characters of the name.
    OpcodeEntry e{};
    // Stops at seven characters so that the eighth byte stays NUL. SATSUBR and PREPARE fill all
    // seven; a longer name would be cut without a compile error.
    for (int i = 0; i < 7 && name[i]; ++i) e.Mnemonic[i] = name[i];
    e.Value = first.Value;
    e.Mask = first.Mask;
    e.Handler = handler;
    e.Format = static_cast<uint16_t>(format);
    // OpcodeRowFits masks the first value before comparing but takes this one as it stands. A
    // second value with a bit outside its mask would therefore never fit, unless the mask is 0 and
    // the test is skipped.
    e.SecondValue = second.Value;
    e.SecondMask = second.Mask;
    return e;
}
// A zero mask fits every halfword in OpcodeRowFits, so a search has to check Mask for the end of
// the table before it tests the row.
constexpr OpcodeEntry EndRow{};

}  // namespace

// Many of these forms reuse base encodings whose reg2 field is 0, which is why this table is
// searched first: 0x00A5 is SXB here but SATSUB in the base table. Order also matters inside the
// table. ASSERT is SWITCH with a zero register field and must precede it, as JR must precede JARL.
// The PREPARE rows go from narrow to wide: a second halfword ending in 0x03 takes format 13, one
// ending in 0x0B fails that test and takes format 17. They also stand before LD.BU, which would
// accept any of them because their second halfwords are odd.
constexpr OpcodeEntry OpcodeTableE2[OpcodeRowsE2 + 1] = {
    Row("HSH", {0x07E0, 0x07FF}, {0x0346, 0x07FF}, OhReg2Reg3, 4),
    Row("ASSERT", {0x0040, 0xFFFF}, None, OhNoOperands, 0),
    Row("ADF", {0x07E0, 0x07E0}, {0x03A0, 0x07E1}, OhConditionRegisters, 15),
    Row("SBF", {0x07E0, 0x07E0}, {0x0380, 0x07E1}, OhConditionRegisters, 15),
    Row("SATADD", {0x07E0, 0x07E0}, {0x03BA, 0x07FF}, OhThreeRegisters, 15),
    Row("SATSUB", {0x07E0, 0x07E0}, {0x039A, 0x07FF}, OhThreeRegisters, 15),
    Row("MAC", {0x07E0, 0x07E0}, {0x03C0, 0x0FE1}, OhMultiplyAccumulate, 18),
    Row("MACU", {0x07E0, 0x07E0}, {0x03E0, 0x0FE1}, OhMultiplyAccumulate, 18),
    // The search instructions name reg2 and reg3 (the reg1 field is 0), as
    // the byte swaps below do, so they share the swaps' handler.
    Row("SCH1L", {0x07E0, 0x07E0}, {0x0366, 0x07FF}, OhReg2Reg3, 4),
    Row("SCH0L", {0x07E0, 0x07E0}, {0x0364, 0x07FF}, OhReg2Reg3, 4),
    Row("SCH1R", {0x07E0, 0x07E0}, {0x0362, 0x07FF}, OhReg2Reg3, 4),
    Row("SCH0R", {0x07E0, 0x07E0}, {0x0360, 0x07FF}, OhReg2Reg3, 4),
    Row("SHL", {0x07E0, 0x07E0}, {0x00C2, 0x07FF}, OhThreeRegisters, 15),
    Row("SAR", {0x07E0, 0x07E0}, {0x00A2, 0x07FF}, OhThreeRegisters, 15),
    Row("SHR", {0x07E0, 0x07E0}, {0x0082, 0x07FF}, OhThreeRegisters, 15),
    Row("JR", {0x02E0, 0xFFFF}, None, OhJump32, 1),
    Row("JARL", {0x02E0, 0xFFE0}, None, OhJumpAndLink32, 5),
    Row("JMP", {0x06E0, 0xFFE0}, None, OhJumpAndLink32, 19),
    Row("CALLT", {0x0200, 0xFFC0}, None, OhCallTable, 1),
    Row("DISPOSE", {0x0640, 0xFFC0}, {0x0000, 0x001F}, OhDispose, 12),
    Row("DISPOSE", {0x0640, 0xFFC0}, None, OhDispose, 13),
    Row("SWITCH", {0x0040, 0xFFE0}, None, OhOneRegister, 14),
    Row("SXB", {0x00A0, 0xFFE0}, None, OhOneRegister, 14),
    Row("SXH", {0x00E0, 0xFFE0}, None, OhOneRegister, 14),
    Row("ZXB", {0x0080, 0xFFE0}, None, OhOneRegister, 14),
    Row("ZXH", {0x00C0, 0xFFE0}, None, OhOneRegister, 14),
    Row("BSH", {0x07E0, 0x07FF}, {0x0342, 0x07FF}, OhReg2Reg3, 4),
    Row("BSW", {0x07E0, 0x07FF}, {0x0340, 0x07FF}, OhReg2Reg3, 4),
    Row("HSW", {0x07E0, 0x07FF}, {0x0344, 0x07FF}, OhReg2Reg3, 4),
    Row("CMOV", {0x07E0, 0x07E0}, {0x0320, 0x07E1}, OhConditionRegisters, 15),
    Row("CMOV", {0x07E0, 0x07E0}, {0x0300, 0x07E1}, OhConditionImm5, 8),
    Row("CTRET", {0x07E0, 0xFFFF}, {0x0144, 0xFFFF}, OhNoOperands, 0),
    Row("DBRET", {0x07E0, 0xFFFF}, {0x0146, 0xFFFF}, OhNoOperands, 0),
    Row("DBTRAP", {0xF840, 0xFFFF}, None, OhNoOperands, 0),
    Row("DIV", {0x07E0, 0x07E0}, {0x02C0, 0x07FF}, OhThreeRegisters, 15),
    Row("DIVH", {0x07E0, 0x07E0}, {0x0280, 0x07FF}, OhThreeRegisters, 15),
    Row("DIVHU", {0x07E0, 0x07E0}, {0x0282, 0x07FF}, OhThreeRegisters, 15),
    Row("DIVU", {0x07E0, 0x07E0}, {0x02C2, 0x07FF}, OhThreeRegisters, 15),
    Row("MUL", {0x07E0, 0x07E0}, {0x0220, 0x07FF}, OhThreeRegisters, 15),
    Row("MULU", {0x07E0, 0x07E0}, {0x0222, 0x07FF}, OhThreeRegisters, 15),
    Row("MUL", {0x07E0, 0x07E0}, {0x0240, 0x07C3}, OhImm9ThreeRegisters, 8),
    Row("MULU", {0x07E0, 0x07E0}, {0x0242, 0x07C3}, OhImm9ThreeRegisters, 8),
    Row("SASF", {0x07E0, 0x07E0}, {0x0200, 0xFFFF}, OhConditionFlag, 14),
    Row("CLR1", {0x07E0, 0x07E0}, {0x00E4, 0xFFFF}, OhBitRegister, 16),
    Row("NOT1", {0x07E0, 0x07E0}, {0x00E2, 0xFFFF}, OhBitRegister, 16),
    Row("SET1", {0x07E0, 0x07E0}, {0x00E0, 0xFFFF}, OhBitRegister, 16),
    Row("TST1", {0x07E0, 0x07E0}, {0x00E6, 0xFFFF}, OhBitRegister, 16),
    Row("PREPARE", {0x0780, 0xFFC0}, {0x0001, 0x001F}, OhPrepare, 12),
    Row("PREPARE", {0x0780, 0xFFC0}, {0x0003, 0x001F}, OhPrepare, 13),
    Row("PREPARE", {0x0780, 0xFFC0}, {0x0003, 0x0007}, OhPrepare, 17),
    Row("LD.BU", {0x0780, 0x07C0}, {0x0001, 0x0001}, OhLoadByte, 9),
    Row("LD.HU", {0x07E0, 0x07E0}, {0x0001, 0x0001}, OhLoadHalfOrWord, 9),
    Row("SLD.BU", {0x0060, 0x07F0}, None, OhShortLoadByte, 9),
    Row("SLD.HU", {0x0070, 0x07F0}, None, OhShortLoadHalfOrWord, 9),
    // The quotient divisions, which the compiler emits for V850E2 code.
    Row("DIVQ", {0x07E0, 0x07E0}, {0x02FC, 0x07FF}, OhThreeRegisters, 15),
    Row("DIVQU", {0x07E0, 0x07E0}, {0x02FE, 0x07FF}, OhThreeRegisters, 15),
    EndRow,
};

// NOP must precede MOV, whose mask also accepts 0x0000, and JR must precede JARL: 0x0780 has a
// zero reg2 field and is JR, while 0xFF80 falls through to JARL. The low four bits of a branch
// value are the condition code as in ConditionTable, so BGT ends in 15 like GT; BR uses 5, which
// has no condition name. In the bit instructions on memory, mask 0xC7E0 leaves bits 11 to 13 free
// for the bit number, and the top two bits choose the operation.
constexpr OpcodeEntry OpcodeTableBase[OpcodeRowsBase + 1] = {
    Row("NOP", {0x0000, 0xFFFF}, None, OhNoOperands, 0),
    Row("MOV", {0x0000, 0x07E0}, None, OhRegisterPair, 4),
    Row("ADD", {0x01C0, 0x07E0}, None, OhRegisterPair, 4),
    Row("SUB", {0x01A0, 0x07E0}, None, OhRegisterPair, 4),
    Row("SUBR", {0x0180, 0x07E0}, None, OhRegisterPair, 4),
    Row("CMP", {0x01E0, 0x07E0}, None, OhRegisterPair, 4),
    Row("OR", {0x0100, 0x07E0}, None, OhRegisterPair, 4),
    Row("AND", {0x0140, 0x07E0}, None, OhRegisterPair, 4),
    Row("XOR", {0x0120, 0x07E0}, None, OhRegisterPair, 4),
    Row("NOT", {0x0020, 0x07E0}, None, OhRegisterPair, 4),
    Row("SATADD", {0x00C0, 0x07E0}, None, OhRegisterPair, 4),
    Row("SATSUB", {0x00A0, 0x07E0}, None, OhRegisterPair, 4),
    Row("SATSUBR", {0x0080, 0x07E0}, None, OhRegisterPair, 4),
    Row("TST", {0x0160, 0x07E0}, None, OhRegisterPair, 4),
    Row("MULH", {0x00E0, 0x07E0}, None, OhRegisterPair, 4),
    Row("DIVH", {0x0040, 0x07E0}, None, OhRegisterPair, 4),
    Row("SHL", {0x07E0, 0x07E0}, {0x00C0, 0xFFFF}, OhRegisterPair, 4),
    Row("SHR", {0x07E0, 0x07E0}, {0x0080, 0xFFFF}, OhRegisterPair, 4),
    Row("SAR", {0x07E0, 0x07E0}, {0x00A0, 0xFFFF}, OhRegisterPair, 4),
    Row("MOVEA", {0x0620, 0x07E0}, AnySecond, OhImm16TwoRegisters, 8),
    Row("ADDI", {0x0600, 0x07E0}, AnySecond, OhImm16TwoRegisters, 8),
    Row("ORI", {0x0680, 0x07E0}, AnySecond, OhImm16TwoRegisters, 8),
    Row("ANDI", {0x06C0, 0x07E0}, AnySecond, OhImm16TwoRegisters, 8),
    Row("XORI", {0x06A0, 0x07E0}, AnySecond, OhImm16TwoRegisters, 8),
    Row("MOVHI", {0x0640, 0x07E0}, AnySecond, OhImm16TwoRegisters, 8),
    Row("MULHI", {0x06E0, 0x07E0}, AnySecond, OhImm16TwoRegisters, 8),
    Row("SATSUBI", {0x0660, 0x07E0}, AnySecond, OhImm16TwoRegisters, 8),
    Row("BV", {0x0580, 0x078F}, None, OhBranch9, 1),
    Row("BC", {0x0581, 0x078F}, None, OhBranch9, 1),
    Row("BL", {0x0581, 0x078F}, None, OhBranch9, 1),
    Row("BZ", {0x0582, 0x078F}, None, OhBranch9, 1),
    Row("BE", {0x0582, 0x078F}, None, OhBranch9, 1),
    Row("BNH", {0x0583, 0x078F}, None, OhBranch9, 1),
    Row("BN", {0x0584, 0x078F}, None, OhBranch9, 1),
    Row("BR", {0x0585, 0x078F}, None, OhBranch9, 1),
    Row("BLT", {0x0586, 0x078F}, None, OhBranch9, 1),
    Row("BLE", {0x0587, 0x078F}, None, OhBranch9, 1),
    Row("BNV", {0x0588, 0x078F}, None, OhBranch9, 1),
    Row("BNC", {0x0589, 0x078F}, None, OhBranch9, 1),
    Row("BNL", {0x0589, 0x078F}, None, OhBranch9, 1),
    Row("BNZ", {0x058A, 0x078F}, None, OhBranch9, 1),
    Row("BNE", {0x058A, 0x078F}, None, OhBranch9, 1),
    Row("BH", {0x058B, 0x078F}, None, OhBranch9, 1),
    Row("BP", {0x058C, 0x078F}, None, OhBranch9, 1),
    Row("BSA", {0x058D, 0x078F}, None, OhBranch9, 1),
    Row("BGE", {0x058E, 0x078F}, None, OhBranch9, 1),
    Row("BGT", {0x058F, 0x078F}, None, OhBranch9, 1),
    Row("MOV", {0x0200, 0x07E0}, None, OhImm5Register, 5),
    Row("ADD", {0x0240, 0x07E0}, None, OhImm5Register, 5),
    Row("CMP", {0x0260, 0x07E0}, None, OhImm5Register, 5),
    Row("SHL", {0x02C0, 0x07E0}, None, OhShiftImm5, 5),
    Row("SHR", {0x0280, 0x07E0}, None, OhShiftImm5, 5),
    Row("SAR", {0x02A0, 0x07E0}, None, OhShiftImm5, 5),
    Row("MULH", {0x02E0, 0x07E0}, None, OhImm5Register, 5),
    Row("SATADD", {0x0220, 0x07E0}, None, OhImm5Register, 5),
    Row("SETF", {0x07E0, 0x07E0}, {0x0000, 0xFFFF}, OhConditionFlag, 14),
    Row("CLR1", {0x87C0, 0xC7E0}, AnySecond, OhBitMemory, 11),
    Row("NOT1", {0x47C0, 0xC7E0}, AnySecond, OhBitMemory, 11),
    Row("SET1", {0x07C0, 0xC7E0}, AnySecond, OhBitMemory, 11),
    Row("TST1", {0xC7C0, 0xC7E0}, AnySecond, OhBitMemory, 11),
    Row("DI", {0x07E0, 0xFFFF}, {0x0160, 0xFFFF}, OhNoOperands, 0),
    Row("EI", {0x87E0, 0xFFFF}, {0x0160, 0xFFFF}, OhNoOperands, 0),
    Row("HALT", {0x07E0, 0xFFFF}, {0x0120, 0xFFFF}, OhNoOperands, 0),
    Row("RETI", {0x07E0, 0xFFFF}, {0x0140, 0xFFFF}, OhNoOperands, 0),
    Row("JR", {0x0780, 0xFFC0}, AnySecond, OhJump22, 1),
    Row("JARL", {0x0780, 0x07C0}, AnySecond, OhJumpAndLink22, 5),
    Row("JMP", {0x0060, 0xFFE0}, None, OhJumpRegister, 3),
    Row("SLD.B", {0x0300, 0x0780}, None, OhShortLoadByte, 9),
    Row("SLD.H", {0x0400, 0x0780}, None, OhShortLoadHalfOrWord, 9),
    Row("SLD.W", {0x0500, 0x0781}, None, OhShortLoadHalfOrWord, 9),
    Row("SST.B", {0x0380, 0x0780}, None, OhShortStoreByte, 10),
    Row("SST.H", {0x0480, 0x0780}, None, OhShortStoreHalfOrWord, 10),
    Row("SST.W", {0x0501, 0x0781}, None, OhShortStoreHalfOrWord, 10),
    Row("LD.B", {0x0700, 0x07E0}, AnySecond, OhLoadByte, 9),
    Row("LD.H", {0x0720, 0x07E0}, AnySecond, OhLoadHalfOrWord, 9),
    Row("LD.W", {0x0720, 0x07E0}, AnySecond, OhLoadHalfOrWord, 9),
    Row("ST.B", {0x0740, 0x07E0}, AnySecond, OhStoreByte, 10),
    Row("ST.H", {0x0760, 0x07E0}, AnySecond, OhStoreHalfOrWord, 10),
    Row("ST.W", {0x0760, 0x07E0}, AnySecond, OhStoreHalfOrWord, 10),
    Row("LDSR", {0x07E0, 0x07E0}, {0x0020, 0xFFFF}, OhSystemRegister, 6),
    Row("STSR", {0x07E0, 0x07E0}, {0x0040, 0xFFFF}, OhSystemRegister, 7),
    Row("TRAP", {0x07E0, 0xFC00}, {0x0100, 0xFFFF}, OhTrapVector, 1),
    EndRow,
};

// Every row before the closing one names an operand handler.
constexpr bool RowsNameHandlers(const OpcodeEntry* table, int rows) {
    // The mask test catches a table with fewer rows than its count: the array size is fixed, so
    // absent rows are zero-filled and would end a search early. The format number is not checked
    // here.
    for (int i = 0; i < rows; ++i)
        if (table[i].Mask == 0 || table[i].Handler < OhNoOperands || table[i].Handler >= OperandHandlerLimit)
            return false;
    // The closing row must sit exactly at index rows, the last element of the array.
    return table[rows].Mask == 0;
}
// Adding a row means raising OpcodeRowsE2 or OpcodeRowsBase in the header too. With the count too
// low the initialiser does not fit the array, and with it too high this assertion fails.
static_assert(RowsNameHandlers(OpcodeTableE2, OpcodeRowsE2) && RowsNameHandlers(OpcodeTableBase, OpcodeRowsBase),
              "a table row without an operand handler");

namespace {
// Short aliases let a format line below read like the operand text it stands for: N, O, R, X, C, R
// is a number, a bracketed register, a comma and a register.
constexpr uint8_t R = OpRegister, S = OpSystemRegister, N = OpNumber, P = OpPlainNumber, C = OpComma,
                  O = OpOpen, X = OpClose;
}  // namespace

// Opcode rows refer to these lines by index, so new formats go at the end and OperandFormats grows
// with them. Unused places are zero, which is OpEnd; the longest line, 18, has seven kinds and so
// still ends in one. Forms sharing a handler can differ by format alone, as DISPOSE does with 12
// and 13.
constexpr uint8_t OperandFormatTable[OperandFormats][MaxOperandKinds] = {
    {},                      // 0: none
    {N},                     // 1
    {P},                     // 2
    {O, R, X},               // 3
    {R, C, R},               // 4
    {N, C, R},               // 5
    {R, C, S},               // 6
    {S, C, R},               // 7
    {N, C, R, C, R},         // 8
    {N, O, R, X, C, R},      // 9
    {R, C, N, O, R, X},      // 10
    {N, C, N, O, R, X},      // 11
    {N, C, N},               // 12
    {N, C, N, C, R},         // 13
    {R},                     // 14
    {R, C, R, C, R},         // 15
    {R, C, O, R, X},         // 16
    {N, C, N, C, N},         // 17
    {R, C, R, C, R, C, R},   // 18
    {N, O, R, X},            // 19
};

// Where a code has two names, the one to be displayed comes first: L before C, NL before NC, E
// before Z and NE before NZ. Names have at most two letters, because Name also holds the closing
// NUL.
constexpr ConditionRow ConditionTable[ConditionRows] = {
    {"GT", 15}, {"GE", 14}, {"LT", 6}, {"LE", 7}, {"H", 11}, {"NL", 9}, {"L", 1},
    {"NH", 3},  {"E", 2},   {"NE", 10}, {"V", 0}, {"NV", 8}, {"N", 4},  {"P", 12},
    {"C", 1},   {"NC", 9},  {"Z", 2},  {"NZ", 10}, {"SA", 13},
};

const char* ConditionName(int code) {
    // The first match decides, so code 2 gives "E" and never "Z".
    for (const ConditionRow& row : ConditionTable)
        if (row.Code == code) return row.Name;
    // Reached for code 5 and for any value outside 0 to 15; callers get an empty string rather
    // than null.
    return "";
}

// The position is the register number, so the empty strings hold places and must stay: CTPC is 16
// and DIR is 21. Dropping entries would shift the later names and leave null pointers at the end.
constexpr const char* SystemRegisterNames[SystemRegisterNumbers] = {
    "EIPC", "EIPSW", "FEPC", "FEPSW", "ECR", "PSW", "", "", "", "", "", "", "", "", "", "",
    "CTPC", "CTPSW", "DBPC", "DBPSW", "CTBP", "DIR", "", "", "", "", "", "", "", "", "", "",
};

const char* SystemRegisterName(int32_t number) {
    // The number is signed, so both bounds are tested before indexing. An unnamed register and a
    // number out of range both give "", and a caller cannot tell them apart.
    return number >= 0 && number < SystemRegisterNumbers ? SystemRegisterNames[number] : "";
}
