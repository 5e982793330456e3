// Instruction semantics, one row per instruction: the encoded halfwords, the
// registers, flags and memory before, and what they must be after one step.
#include <initializer_list>

#include "simfixture.h"

namespace {

// Encoders of the instruction formats.
constexpr uint16_t FmtI(unsigned op6, unsigned r1, unsigned r2) {
    // Puts reg2 in bits 15 to 11, the opcode in bits 10 to 5 and reg1 in bits 4 to 0: FmtI(ADD, 1,
    // 2) is 0x1000 | 0x1C0 | 1 = 0x11C1. For the imm5 opcodes r1 carries the immediate, so 0x1F
    // means -1. Only r1 is masked; an opcode above 0x3F would spill into the reg2 field.
    return static_cast<uint16_t>((r2 << 11) | (op6 << 5) | (r1 & 0x1F));
}
// First halfword of the extended forms; the halfword after it selects the operation. The r1 field
// is not always a register: SETF rows put the condition there, trap rows the vector and the stsr
// row the number of the system register. Ext(1, 2) is 0x17E1, the value the V850E2 rows write out.
constexpr uint16_t Ext(unsigned r1, unsigned r2) { return FmtI(0x3F, r1, r2); }
constexpr uint16_t Bcond(unsigned cond, int disp) {
    // The displacement is split: bits 8 to 4 go to the top of the halfword, bits 3 to 1 to bits 6
    // to 4, and bit 0 is dropped. Working on the unsigned value keeps the two's complement bits of
    // backward branches: Bcond(0x5, -4) gives 0xF800 | 0x0580 | 0x60 | 5 = 0xFDE5. The range is
    // -256 to 254, even values only; anything else is cut without notice.
    const unsigned d = static_cast<unsigned>(disp);
    return static_cast<uint16_t>(0x0580 | (((d >> 4) & 0x1F) << 11) | (((d >> 1) & 7) << 4) | cond);
}
constexpr uint16_t BitOp(unsigned sub, unsigned bit, unsigned r1) {
    // sub selects the operation: 0 set1, 1 not1, 2 clr1, 3 tst1. The bit number goes in bits 13 to
    // 11, so it must be below 8 or it changes sub. The displacement follows as a separate
    // halfword.
    return static_cast<uint16_t>((sub << 14) | (bit << 11) | 0x07C0 | r1);
}
constexpr uint16_t Jump22Hi(unsigned r2, int disp) {
    // Holds bits 21 to 16 of the displacement; Lo16 supplies the rest as the second halfword. r2
    // receives the return address, and 0 turns the jarl into a jr. Jump22Hi(31, -0x10) is 0xFFBF,
    // followed by 0xFFF0.
    return static_cast<uint16_t>((r2 << 11) | 0x0780 | ((static_cast<unsigned>(disp) >> 16) & 0x3F));
}
// For a jump the value must be even: with bit 0 set in the second halfword the same opcode bits
// encode ld.bu, as the row of that name shows.
constexpr uint16_t Lo16(int v) { return static_cast<uint16_t>(static_cast<unsigned>(v) & 0xFFFF); }

// The 6-bit opcodes for FmtI. Up to 0x0F both operands are registers, 0x10 to 0x17 take an imm5 in
// the reg1 field, and those from 0x30 need a second halfword with a 16-bit immediate or
// displacement.
enum : unsigned {
    MOV = 0x00, NOT = 0x01, DIVH = 0x02, JMP = 0x03, SATSUBR = 0x04, SATSUB = 0x05, SATADD = 0x06,
    MULH = 0x07, OR = 0x08, XOR = 0x09, AND = 0x0A, TST = 0x0B, SUBR = 0x0C, SUB = 0x0D, ADD = 0x0E,
    CMP = 0x0F, MOVI5 = 0x10, SATADDI5 = 0x11, ADDI5 = 0x12, CMPI5 = 0x13, SHRI5 = 0x14, SARI5 = 0x15,
    SHLI5 = 0x16, MULHI5 = 0x17, ADDI = 0x30, MOVEA = 0x31, MOVHI = 0x32, SATSUBI = 0x33, ORI = 0x34,
    // LDHW and STHW each cover halfword and word access: bit 0 of the displacement halfword
    // selects the word. The ld.w row's 5 therefore means a word at displacement 4, which from Data
    // - 4 reaches Data.
    XORI = 0x35, ANDI = 0x36, MULHI = 0x37, LDB = 0x38, LDHW = 0x39, STB = 0x3A, STHW = 0x3B
};

// The test compares the complete PSW, so a row's expected value must combine all the bits that
// remain set, including those that the instruction leaves alone.
constexpr uint32_t Z = 1, S = 2, OV = 4, CY = 8, SAT = 0x10, ID = 0x20, EP = 0x40, NP = 0x80;
constexpr uint32_t Code = 0x1000;
// The one memory word that rows can prepare and check. Load and store rows point r1 or r30 at it
// or close to it, and their displacement makes up the difference.
constexpr uint32_t Data = 0x3000;
constexpr int PSW = HVX_REG_PSW;

// Used for the values to load and for those to expect; reg is a general register's number or an
// HVX_REG_ constant.
struct RegValue {
    int reg;
    uint32_t value;
};

struct Case {
    // Turned into the test's name by CaseName, so names must still differ within one table when
    // blanks and punctuation have become underscores.
    const char* name;
    // The complete instruction and nothing else, because its length gives the expected PC when
    // pcAfter is 0.
    std::vector<uint16_t> code;
    std::vector<RegValue> before;
    // The full PSW at the start. Setting flags that the instruction must clear or keep makes a row
    // stricter than starting from 0.
    uint32_t pswBefore;
    std::vector<RegValue> after;  // registers that must hold these values
    // The full PSW at the end. SAT is sticky: in the row "sat stays set" 1 + 1 does not saturate,
    // yet SAT remains.
    uint32_t pswAfter;
    uint32_t pcAfter;             // 0: the next instruction
    // Written even when it is 0, so a store row knows all four bytes around its target. Memory is
    // little-endian: st.b to Data + 1 turns 0x11111111 into 0x1111AB11.
    uint32_t dataBefore = 0;      // word at Data before
    uint32_t dataAfter = 0;       // word at Data after (checked when the code stores)
    // Has to be set for dataAfter to count. The tst1 row sets it as well, to prove that a test of
    // a bit leaves the byte as it was.
    bool checkData = false;
};

// Expected values are worked out by hand from the operands. In the mulh imm5 row 0x1F is -1 and
// the low half 0x8000 is -32768, so the product is +0x8000. In the mulhi row 0x7FFF * -2 = -65534,
// which is 0xFFFF0002. The divh by halfword only row shows that the upper half of the divisor is
// ignored: 0x00030002 divides 100 by 2. The two reti rows differ in NP: when it is set, the return
// takes FEPC and FEPSW instead of EIPC and EIPSW.
const Case Cases[] = {
    // Arithmetic and the PSW.
    {"add overflow", {FmtI(ADD, 1, 2)}, {{1, 1}, {2, 0x7FFFFFFF}}, 0, {{2, 0x80000000}}, S | OV, 0},
    {"add carry to zero", {FmtI(ADD, 1, 2)}, {{1, 1}, {2, 0xFFFFFFFF}}, 0, {{2, 0}}, Z | CY, 0},
    {"add imm5 negative", {FmtI(ADDI5, 0x1F, 2)}, {{2, 0}}, 0, {{2, 0xFFFFFFFF}}, S, 0},
    {"sub borrow", {FmtI(SUB, 1, 2)}, {{1, 2}, {2, 1}}, 0, {{2, 0xFFFFFFFF}}, S | CY, 0},
    {"sub overflow", {FmtI(SUB, 1, 2)}, {{1, 1}, {2, 0x80000000}}, 0, {{2, 0x7FFFFFFF}}, OV, 0},
    {"subr", {FmtI(SUBR, 1, 2)}, {{1, 3}, {2, 5}}, 0, {{2, 0xFFFFFFFE}}, S | CY, 0},
    {"cmp equal keeps operand", {FmtI(CMP, 1, 2)}, {{1, 5}, {2, 5}}, CY, {{2, 5}}, Z, 0},
    {"cmp imm5 signed", {FmtI(CMPI5, 0x10, 2)}, {{2, 0}}, 0, {{2, 0}}, CY, 0},  // 0 - (-16)
    {"addi overflow", {FmtI(ADDI, 1, 2), 1}, {{1, 0x7FFFFFFF}}, 0, {{2, 0x80000000}}, S | OV, 0},
    {"satadd positive", {FmtI(SATADD, 1, 2)}, {{1, 1}, {2, 0x7FFFFFFF}}, 0, {{2, 0x7FFFFFFF}}, OV | SAT, 0},
    {"satadd negative", {FmtI(SATADD, 1, 2)}, {{1, 0xFFFFFFFF}, {2, 0x80000000}}, 0, {{2, 0x80000000}},
     S | OV | CY | SAT, 0},
    {"satadd imm5", {FmtI(SATADDI5, 5, 2)}, {{2, 0x7FFFFFFE}}, 0, {{2, 0x7FFFFFFF}}, OV | SAT, 0},
    {"sat stays set", {FmtI(SATADDI5, 1, 2)}, {{2, 1}}, SAT, {{2, 2}}, SAT, 0},
    {"satsub", {FmtI(SATSUB, 1, 2)}, {{1, 1}, {2, 0x80000000}}, 0, {{2, 0x80000000}}, S | OV | SAT, 0},
    {"satsubr", {FmtI(SATSUBR, 1, 2)}, {{1, 0x7FFFFFFF}, {2, 0xFFFFFFFF}}, 0, {{2, 0x7FFFFFFF}},
     OV | CY | SAT, 0},
    {"satsubi", {FmtI(SATSUBI, 1, 2), 1}, {{1, 0x80000000}}, 0, {{2, 0x80000000}}, S | OV | SAT, 0},
    {"mulh signed halves", {FmtI(MULH, 1, 2)}, {{1, 0x0001FFFF}, {2, 0x00050003}}, Z, {{2, 0xFFFFFFFD}}, Z, 0},
    {"mulh imm5", {FmtI(MULHI5, 0x1F, 2)}, {{2, 0x8000}}, 0, {{2, 0x8000}}, 0, 0},
    {"mulhi", {FmtI(MULHI, 1, 2), 0xFFFE}, {{1, 0x12347FFF}}, 0, {{2, 0xFFFF0002}}, 0, 0},
    {"divh truncates", {FmtI(DIVH, 1, 2)}, {{1, 2}, {2, 0xFFFFFFF9}}, 0, {{2, 0xFFFFFFFD}}, S, 0},
    {"divh by halfword only", {FmtI(DIVH, 1, 2)}, {{1, 0x00030002}, {2, 100}}, 0, {{2, 50}}, 0, 0},
    {"divh overflow", {FmtI(DIVH, 1, 2)}, {{1, 0xFFFF}, {2, 0x80000000}}, 0, {{2, 0x80000000}}, S | OV, 0},
    {"divh by zero", {FmtI(DIVH, 1, 2)}, {{1, 0x10000}, {2, 5}}, CY, {{2, 5}}, OV | CY, 0},
    // Logic: OV cleared, CY kept.
    {"and", {FmtI(AND, 1, 2)}, {{1, 0xF0}, {2, 0x0F}}, OV | CY, {{2, 0}}, Z | CY, 0},
    {"or", {FmtI(OR, 1, 2)}, {{1, 0x80000000}, {2, 1}}, 0, {{2, 0x80000001}}, S, 0},
    {"xor", {FmtI(XOR, 1, 2)}, {{1, 0xFF}, {2, 0xFF}}, 0, {{2, 0}}, Z, 0},
    {"not", {FmtI(NOT, 1, 2)}, {{1, 0}}, 0, {{2, 0xFFFFFFFF}}, S, 0},
    {"tst keeps operand", {FmtI(TST, 1, 2)}, {{1, 1}, {2, 2}}, 0, {{2, 2}}, Z, 0},
    {"ori zero-extends", {FmtI(ORI, 1, 2), 0x8000}, {{1, 0}}, OV, {{2, 0x8000}}, 0, 0},
    {"andi", {FmtI(ANDI, 1, 2), 0x8000}, {{1, 0xFFFFFFFF}}, 0, {{2, 0x8000}}, 0, 0},
    {"xori", {FmtI(XORI, 1, 2), 0xFFFF}, {{1, 0xFFFF}}, 0, {{2, 0}}, Z, 0},
    {"movea sign-extends", {FmtI(MOVEA, 1, 2), 0xFFFF}, {{1, 0x10000}}, 0, {{2, 0xFFFF}}, 0, 0},
    {"movhi", {FmtI(MOVHI, 1, 2), 0x1234}, {{1, 0x5678}}, 0, {{2, 0x12345678}}, 0, 0},
    {"mov imm5", {FmtI(MOVI5, 0x10, 2)}, {}, 0, {{2, 0xFFFFFFF0}}, 0, 0},
    {"r0 stays zero", {FmtI(MOV, 1, 0)}, {{1, 7}}, 0, {{0, 0}}, 0, 0},
    // Shifts: CY is the last bit shifted out, OV cleared.
    {"shl carry", {FmtI(SHLI5, 1, 2)}, {{2, 0x80000001}}, OV, {{2, 2}}, CY, 0},
    {"shr carry", {FmtI(SHRI5, 1, 2)}, {{2, 3}}, 0, {{2, 1}}, CY, 0},
    {"sar sign", {FmtI(SARI5, 4, 2)}, {{2, 0x80000010}}, 0, {{2, 0xF8000001}}, S, 0},
    {"sar carry", {FmtI(SARI5, 4, 2)}, {{2, 0x80000008}}, 0, {{2, 0xF8000000}}, S | CY, 0},
    {"shl by register 0 clears CY", {Ext(1, 2), 0x00C0}, {{1, 0}, {2, 0x80000000}}, CY, {{2, 0x80000000}}, S, 0},
    {"shr by register uses 5 bits", {Ext(1, 2), 0x0080}, {{1, 33}, {2, 6}}, 0, {{2, 3}}, 0, 0},
    {"sar by register", {Ext(1, 2), 0x00A0}, {{1, 31}, {2, 0x80000000}}, 0, {{2, 0xFFFFFFFF}}, S, 0},
    // SETF and its conditions.
    {"setf gt", {static_cast<uint16_t>(Ext(0xF, 2) & ~0x10), 0}, {}, 0, {{2, 1}}, 0, 0},
    {"setf lt", {static_cast<uint16_t>(Ext(0x6, 2)), 0}, {}, S, {{2, 1}}, S, 0},
    {"setf nh", {static_cast<uint16_t>(Ext(0x3, 2)), 0}, {}, Z, {{2, 1}}, Z, 0},
    {"setf v false", {static_cast<uint16_t>(Ext(0x0, 2)), 0}, {{2, 9}}, 0, {{2, 0}}, 0, 0},
    {"setf sa", {static_cast<uint16_t>(Ext(0xD, 2)), 0}, {}, SAT, {{2, 1}}, SAT, 0},
    {"setf le", {static_cast<uint16_t>(Ext(0x7, 2)), 0}, {}, S | OV, {{2, 0}}, S | OV, 0},
    // Branches and jumps.
    {"bgt taken", {Bcond(0xF, 0x20)}, {}, 0, {}, 0, Code + 0x20},
    {"bz not taken", {Bcond(0x2, 0x20)}, {}, 0, {}, 0, Code + 2},
    {"br backwards", {Bcond(0x5, -4)}, {}, 0, {}, 0, Code - 4},
    {"bh", {Bcond(0xB, 0x10)}, {}, CY, {}, CY, Code + 2},
    {"bge with s and ov", {Bcond(0xE, 0x10)}, {}, S | OV, {}, S | OV, Code + 0x10},
    {"jr disp22", {Jump22Hi(0, 0x100), 0x0100}, {}, 0, {}, 0, Code + 0x100},
    {"jarl back", {Jump22Hi(31, -0x10), Lo16(-0x10)}, {}, 0, {{31, Code + 4}}, 0, Code - 0x10},
    {"jmp clears bit 0", {FmtI(JMP, 5, 0)}, {{5, 0x2001}}, 0, {}, 0, 0x2000},
    // Loads sign- or zero-extend.
    {"ld.b", {FmtI(LDB, 1, 2), 0}, {{1, Data}}, 0, {{2, 0xFFFFFF80}}, 0, 0, 0x12345680},
    {"ld.h", {FmtI(LDHW, 1, 2), 2}, {{1, Data}}, 0, {{2, 0xFFFF8001}}, 0, 0, 0x80011234},
    {"ld.w", {FmtI(LDHW, 1, 2), 5}, {{1, Data - 4}}, 0, {{2, 0x80011234}}, 0, 0, 0x80011234},
    {"ld.w negative disp", {FmtI(LDHW, 1, 2), 0xFFFD}, {{1, Data + 4}}, 0, {{2, 0xCAFEF00D}}, 0, 0, 0xCAFEF00D},
    {"sld.b", {static_cast<uint16_t>(0x0300 | (2 << 11) | 1)}, {{30, Data}}, 0, {{2, 0xFFFFFF80}}, 0, 0,
     0x00008000},
    {"sld.h", {static_cast<uint16_t>(0x0400 | (2 << 11) | 1)}, {{30, Data}}, 0, {{2, 0xFFFF8001}}, 0, 0,
     0x80010000},
    {"sld.w", {static_cast<uint16_t>(0x0500 | (2 << 11) | 0)}, {{30, Data}}, 0, {{2, 0xDEADBEEF}}, 0, 0,
     0xDEADBEEF},
    {"ld.bu", {static_cast<uint16_t>(0x0780 | (2 << 11) | 0x20 | 1), 0x0001}, {{1, Data + 1}}, 0,
     {{2, 0x80}}, 0, 0, 0x00800000},
    {"ld.hu", {Ext(1, 2), 0x0003}, {{1, Data}}, 0, {{2, 0x8001}}, 0, 0, 0x80010000},
    {"sld.bu", {static_cast<uint16_t>(0x0060 | (2 << 11) | 1)}, {{30, Data}}, 0, {{2, 0x80}}, 0, 0, 0x00008000},
    {"sld.hu", {static_cast<uint16_t>(0x0070 | (2 << 11) | 1)}, {{30, Data}}, 0, {{2, 0x8001}}, 0, 0,
     0x80010000},
    // Stores.
    {"st.b", {FmtI(STB, 1, 2), 1}, {{1, Data}, {2, 0x1AB}}, 0, {}, 0, 0, 0x11111111, 0x1111AB11, true},
    {"st.h", {FmtI(STHW, 1, 2), 2}, {{1, Data}, {2, 0xABCD}}, 0, {}, 0, 0, 0x11111111, 0xABCD1111, true},
    {"st.w", {FmtI(STHW, 1, 2), 1}, {{1, Data}, {2, 0xCAFEF00D}}, 0, {}, 0, 0, 0, 0xCAFEF00D, true},
    {"sst.b", {static_cast<uint16_t>(0x0380 | (2 << 11) | 3)}, {{30, Data}, {2, 0x77}}, 0, {}, 0, 0, 0,
     0x77000000, true},
    {"sst.h", {static_cast<uint16_t>(0x0480 | (2 << 11) | 1)}, {{30, Data}, {2, 0x5555}}, 0, {}, 0, 0, 0,
     0x55550000, true},
    {"sst.w", {static_cast<uint16_t>(0x0501 | (2 << 11))}, {{30, Data}, {2, 0x01020304}}, 0, {}, 0, 0, 0,
     0x01020304, true},
    // Bit operations: Z is the old bit inverted.
    {"set1", {BitOp(0, 3, 1), 1}, {{1, Data}}, 0, {}, Z, 0, 0, 0x0800, true},
    {"not1", {BitOp(1, 0, 1), 0}, {{1, Data}}, 0, {}, 0, 0, 0xFF, 0xFE, true},
    {"clr1", {BitOp(2, 7, 1), 0xFFFF}, {{1, Data + 1}}, Z, {}, 0, 0, 0x80, 0x00, true},
    {"tst1", {BitOp(3, 7, 1), 0}, {{1, Data}}, 0, {}, Z, 0, 0x7F, 0x7F, true},
    // System registers, traps and returns.
    {"ldsr psw", {Ext(5, 5), 0x0020}, {{5, 0x1F}}, 0, {}, 0x1F, 0},
    {"stsr psw", {Ext(5, 6), 0x0040}, {}, S | CY, {{6, S | CY}}, S | CY, 0},
    {"trap high vector", {Ext(0x1F, 0), 0x0100}, {}, S,
     {{HVX_REG_EIPC, Code + 4}, {HVX_REG_EIPSW, S}, {HVX_REG_ECR, 0x5F}}, S | EP | ID, 0x50},
    {"trap low vector", {Ext(3, 0), 0x0100}, {}, 0, {{HVX_REG_ECR, 0x43}}, EP | ID, 0x40},
    {"reti from trap", {0x07E0, 0x0140}, {{HVX_REG_EIPC, 0x2000}, {HVX_REG_EIPSW, Z | CY}}, EP | ID, {}, Z | CY,
     0x2000},
    {"reti from nmi", {0x07E0, 0x0140}, {{HVX_REG_FEPC, 0x3000}, {HVX_REG_FEPSW, S}}, NP | ID, {}, S, 0x3000},
    {"di", {0x07E0, 0x0160}, {}, 0, {}, ID, 0},
    {"ei", {0x87E0, 0x0160}, {}, ID | Z, {}, Z, 0},
    {"illegal opcode", {Ext(1, 2), 0x0780}, {}, CY,
     {{HVX_REG_DBPC, Code + 4}, {HVX_REG_DBPSW, CY}}, CY | NP | EP | ID, 0x60},
    // Extension forms that the base encodings leave free.
    {"mov imm32", {0x0621, 0x5678, 0x1234}, {}, 0, {{1, 0x12345678}}, 0, Code + 6},
    {"sxb", {0x00A3}, {{3, 0x1FF}}, 0, {{3, 0xFFFFFFFF}}, 0, 0},
    {"zxh", {0x00C3}, {{3, 0xFFFF8001}}, 0, {{3, 0x8001}}, 0, 0},
    {"jarl disp32", {0x02FF, 0x0000, 0x0001}, {}, 0, {{31, Code + 6}}, 0, Code + 0x10000},
};

// The flags of every flag-setting instruction on boundary operands: equal
// operands, zero, INT_MIN and INT_MAX, and a carry out of bit 31 with and
// without overflow. The flags set before are the ones the instruction must
// clear. V850E2 forms as v850-elf-as -mv850e2 encodes them (reg1 r1, reg2 r2,
// reg3 r3; ADF and SBF with condition NZ).
constexpr uint32_t IntMin = 0x80000000, IntMax = 0x7FFFFFFF, All = Z | S | OV | CY;
// Overflow and carry are independent: INT_MIN + INT_MIN wraps to 0 and sets Z, OV and CY together,
// while -1 + 2 sets CY alone. When a result saturates, S follows the saturated value: 0 - INT_MIN
// gives INT_MIN with S for sub, but INT_MAX without S for satsub. ADF and SBF take one more step
// when their condition holds, so with Z clear "sbf equal" computes 5 - 5 - 1 = 0xFFFFFFFF and
// borrows. Rows with an empty after list check the flags and the PC but no other register.
const Case FlagCases[] = {
    {"add equal", {FmtI(ADD, 1, 2)}, {{1, 5}, {2, 5}}, All, {{2, 10}}, 0, 0},
    {"add zero", {FmtI(ADD, 1, 2)}, {{1, 0}, {2, 0}}, S | OV | CY, {{2, 0}}, Z, 0},
    {"add int max twice", {FmtI(ADD, 1, 2)}, {{1, IntMax}, {2, IntMax}}, Z | CY, {{2, 0xFFFFFFFE}}, S | OV, 0},
    {"add int min twice", {FmtI(ADD, 1, 2)}, {{1, IntMin}, {2, IntMin}}, S, {{2, 0}}, Z | OV | CY, 0},
    {"add int min and minus one", {FmtI(ADD, 1, 2)}, {{1, 0xFFFFFFFF}, {2, IntMin}}, 0, {{2, IntMax}}, OV | CY, 0},
    {"add carry without overflow", {FmtI(ADD, 1, 2)}, {{1, 0xFFFFFFFF}, {2, 2}}, 0, {{2, 1}}, CY, 0},
    {"add imm5 to int max", {FmtI(ADDI5, 1, 2)}, {{2, IntMax}}, 0, {{2, IntMin}}, S | OV, 0},
    {"add imm5 minus one to one", {FmtI(ADDI5, 0x1F, 2)}, {{2, 1}}, 0, {{2, 0}}, Z | CY, 0},
    {"addi minus one to int min", {FmtI(ADDI, 1, 2), 0xFFFF}, {{1, IntMin}}, 0, {{2, IntMax}}, OV | CY, 0},
    {"addi zero", {FmtI(ADDI, 1, 2), 0}, {{1, 0}}, S | OV | CY, {{2, 0}}, Z, 0},
    {"sub equal", {FmtI(SUB, 1, 2)}, {{1, 5}, {2, 5}}, S | OV | CY, {{2, 0}}, Z, 0},
    {"sub int min from itself", {FmtI(SUB, 1, 2)}, {{1, IntMin}, {2, IntMin}}, 0, {{2, 0}}, Z, 0},
    {"sub zero from zero", {FmtI(SUB, 1, 2)}, {{1, 0}, {2, 0}}, CY, {{2, 0}}, Z, 0},
    {"sub int min from zero", {FmtI(SUB, 1, 2)}, {{1, IntMin}, {2, 0}}, 0, {{2, IntMin}}, S | OV | CY, 0},
    {"sub minus one from int max", {FmtI(SUB, 1, 2)}, {{1, 0xFFFFFFFF}, {2, IntMax}}, 0, {{2, IntMin}}, S | OV | CY, 0},
    {"subr equal", {FmtI(SUBR, 1, 2)}, {{1, IntMax}, {2, IntMax}}, CY, {{2, 0}}, Z, 0},
    {"subr int min minus one", {FmtI(SUBR, 1, 2)}, {{1, IntMin}, {2, 1}}, 0, {{2, IntMax}}, OV, 0},
    {"cmp int min equal", {FmtI(CMP, 1, 2)}, {{1, IntMin}, {2, IntMin}}, S | OV | CY, {{2, IntMin}}, Z, 0},
    {"cmp zero with int min", {FmtI(CMP, 1, 2)}, {{1, IntMin}, {2, 0}}, 0, {{2, 0}}, S | OV | CY, 0},
    {"cmp int max with minus one", {FmtI(CMP, 1, 2)}, {{1, 0xFFFFFFFF}, {2, IntMax}}, 0, {}, S | OV | CY, 0},
    {"cmp imm5 equal", {FmtI(CMPI5, 0x1F, 2)}, {{2, 0xFFFFFFFF}}, CY, {}, Z, 0},
    {"satadd int max twice", {FmtI(SATADD, 1, 2)}, {{1, IntMax}, {2, IntMax}}, 0, {{2, IntMax}}, OV | SAT, 0},
    {"satadd int min twice", {FmtI(SATADD, 1, 2)}, {{1, IntMin}, {2, IntMin}}, 0, {{2, IntMin}}, S | OV | CY | SAT, 0},
    {"satadd zero", {FmtI(SATADD, 1, 2)}, {{1, 0}, {2, 0}}, S | OV | CY, {{2, 0}}, Z, 0},
    {"satadd carry to zero", {FmtI(SATADD, 1, 2)}, {{1, 0xFFFFFFFF}, {2, 1}}, 0, {{2, 0}}, Z | CY, 0},
    {"satadd imm5 zero", {FmtI(SATADDI5, 0, 2)}, {{2, 0}}, CY, {{2, 0}}, Z, 0},
    {"satadd imm5 minus one to int min", {FmtI(SATADDI5, 0x1F, 2)}, {{2, IntMin}}, 0, {{2, IntMin}},
     S | OV | CY | SAT, 0},
    {"satsub equal", {FmtI(SATSUB, 1, 2)}, {{1, 5}, {2, 5}}, 0, {{2, 0}}, Z, 0},
    {"satsub equal int min", {FmtI(SATSUB, 1, 2)}, {{1, IntMin}, {2, IntMin}}, S | OV | CY, {{2, 0}}, Z, 0},
    {"satsub zero", {FmtI(SATSUB, 1, 2)}, {{1, 0}, {2, 0}}, 0, {{2, 0}}, Z, 0},
    {"satsub int min from zero", {FmtI(SATSUB, 1, 2)}, {{1, IntMin}, {2, 0}}, 0, {{2, IntMax}}, OV | CY | SAT, 0},
    {"satsub minus one from int max", {FmtI(SATSUB, 1, 2)}, {{1, 0xFFFFFFFF}, {2, IntMax}}, 0, {{2, IntMax}},
     OV | CY | SAT, 0},
    {"satsubr equal", {FmtI(SATSUBR, 1, 2)}, {{1, IntMin}, {2, IntMin}}, CY, {{2, 0}}, Z, 0},
    {"satsubr int min minus one", {FmtI(SATSUBR, 1, 2)}, {{1, IntMin}, {2, 1}}, 0, {{2, IntMin}}, S | OV | SAT, 0},
    {"satsubi equal", {FmtI(SATSUBI, 1, 2), 5}, {{1, 5}}, CY, {{2, 0}}, Z, 0},
    {"satsubi minus one from int max", {FmtI(SATSUBI, 1, 2), 0xFFFF}, {{1, IntMax}}, 0, {{2, IntMax}},
     OV | CY | SAT, 0},
    {"and keeps cy", {FmtI(AND, 1, 2)}, {{1, IntMin}, {2, 0xFFFFFFFF}}, OV | CY, {{2, IntMin}}, S | CY, 0},
    {"or zero", {FmtI(OR, 1, 2)}, {{1, 0}, {2, 0}}, S | OV, {{2, 0}}, Z, 0},
    {"xor int min and int max", {FmtI(XOR, 1, 2)}, {{1, IntMin}, {2, IntMax}}, Z | OV, {{2, 0xFFFFFFFF}}, S, 0},
    {"not int max", {FmtI(NOT, 1, 2)}, {{1, IntMax}}, Z, {{2, IntMin}}, S, 0},
    {"tst int min", {FmtI(TST, 1, 2)}, {{1, IntMin}, {2, 0xFFFFFFFF}}, Z | OV, {{2, 0xFFFFFFFF}}, S, 0},
    {"andi to zero", {FmtI(ANDI, 1, 2), 0xFFFF}, {{1, 0xFFFF0000}}, S, {{2, 0}}, Z, 0},
    {"ori int min", {FmtI(ORI, 1, 2), 0}, {{1, IntMin}}, Z, {{2, IntMin}}, S, 0},
    {"shl int min by one", {FmtI(SHLI5, 1, 2)}, {{2, IntMin}}, 0, {{2, 0}}, Z | CY, 0},
    {"shl by 31", {FmtI(SHLI5, 31, 2)}, {{2, 3}}, 0, {{2, IntMin}}, S | CY, 0},
    {"shr int min by 31", {FmtI(SHRI5, 31, 2)}, {{2, IntMin}}, S | CY, {{2, 1}}, 0, 0},
    {"shr by zero clears cy", {FmtI(SHRI5, 0, 2)}, {{2, IntMin}}, CY | OV, {{2, IntMin}}, S, 0},
    {"shr to zero", {FmtI(SHRI5, 5, 2)}, {{2, 0x10}}, 0, {{2, 0}}, Z | CY, 0},
    {"sar int min by 31", {FmtI(SARI5, 31, 2)}, {{2, IntMin}}, CY, {{2, 0xFFFFFFFF}}, S, 0},
    {"sar minus one by one", {FmtI(SARI5, 1, 2)}, {{2, 0xFFFFFFFF}}, 0, {{2, 0xFFFFFFFF}}, S | CY, 0},
    {"divh equal keeps cy", {FmtI(DIVH, 1, 2)}, {{1, 0xFFFB}, {2, 0xFFFFFFFB}}, All, {{2, 1}}, CY, 0},
    {"divh zero dividend", {FmtI(DIVH, 1, 2)}, {{1, 5}, {2, 0}}, 0, {{2, 0}}, Z, 0},
    {"divh int min by one", {FmtI(DIVH, 1, 2)}, {{1, 1}, {2, IntMin}}, 0, {{2, IntMin}}, S, 0},
    // V850E2 forms.
    {"satadd three operands zero", {0x17E1, 0x1BBA}, {{1, 0}, {2, 0}}, S | CY, {{3, 0}}, Z, 0},
    {"satsub three operands equal", {0x17E1, 0x1B9A}, {{1, 7}, {2, 7}}, CY, {{3, 0}}, Z, 0},
    {"satsub three operands int min from zero", {0x17E1, 0x1B9A}, {{1, IntMin}, {2, 0}}, 0, {{3, IntMax}},
     OV | CY | SAT, 0},
    {"div equal int min keeps cy", {0x17E1, 0x1AC0}, {{1, IntMin}, {2, IntMin}}, All, {{2, 1}, {3, 0}}, CY, 0},
    {"div zero dividend", {0x17E1, 0x1AC0}, {{1, 5}, {2, 0}}, S, {{2, 0}, {3, 0}}, Z, 0},
    {"divu equal keeps cy", {0x17E1, 0x1AC2}, {{1, 0xFFFFFFFF}, {2, 0xFFFFFFFF}}, All, {{2, 1}, {3, 0}}, CY, 0},
    {"adf int max twice", {0x17E1, 0x1BB4}, {{1, IntMax}, {2, IntMax}}, 0, {{3, 0xFFFFFFFF}}, S | OV, 0},
    {"adf carry to zero", {0x17E1, 0x1BB4}, {{1, 0xFFFFFFFE}, {2, 1}}, 0, {{3, 0}}, Z | CY, 0},
    {"sbf equal", {0x17E1, 0x1B94}, {{1, 5}, {2, 5}}, 0, {{3, 0xFFFFFFFF}}, S | CY, 0},
    {"sbf to zero", {0x17E1, 0x1B94}, {{1, 0}, {2, 1}}, S | CY, {{3, 0}}, Z, 0},
};

// Makes googletest print the row's name when it shows the parameter, instead of the bytes of the
// struct. It is found through the namespace of Case and so must stay in it.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Joins the simulator fixture with googletest's parameter access. Both tables below feed this one
// class, so a change to its test body affects the rows of both.
class InstructionTest : public SimTest, public ::testing::WithParamInterface<Case> {};

// Loads the row's state, executes a single instruction and compares registers, PSW, PC and, on
// request, the data word. A register missing from the row's after list may change without the test
// noticing.
TEST_P(InstructionTest, OneStep) {
    const Case& c = GetParam();
    WriteCode(Code, c.code);
    WriteWord(Data, c.dataBefore);
    for (const RegValue& r : c.before) SetReg(r.reg, r.value);
    // Kept out of the before list so that no row can forget it; a conditional instruction such as
    // SETF or ADF would otherwise depend on whatever flags were there.
    SetReg(PSW, c.pswBefore);
    SetReg(HVX_REG_PC, Code);
    // Stops the test on failure, since the checks below would then compare the state just written.
    // The trap and illegal opcode rows also have to return HVX_STEPPED, with the PC already at the
    // vector.
    ASSERT_EQ(HvxStep(h), HVX_STEPPED);
    // EXPECT lets the remaining registers and the flags be reported too, which helps to tell a
    // wrong result from a wrong flag.
    for (const RegValue& r : c.after) EXPECT_EQ(Reg(r.reg), r.value) << "register " << r.reg;
    EXPECT_EQ(Reg(PSW), c.pswAfter);
    // Instructions have different lengths: mov imm32 has three halfwords, so execution continues
    // at 0x1006, while an add continues at 0x1002.
    const uint32_t next = Code + static_cast<uint32_t>(c.code.size() * 2);
    // Branch rows that are not taken state Code + 2 explicitly, although 0 would mean the same.
    EXPECT_EQ(Reg(HVX_REG_PC), c.pcAfter ? c.pcAfter : next);
    if (c.checkData) {
        EXPECT_EQ(ReadWord(Data), c.dataAfter);
    }
}

// Shared by both instantiations. "ld.b" becomes "ld_b", as googletest allows no punctuation other
// than the underscore; an invalid or repeated name within one instantiation is an error.
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name = info.param.name;
    // std::isalnum needs a value in the range of unsigned char, hence the conversion in the check.
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Base, InstructionTest, ::testing::ValuesIn(Cases), CaseName);
// A second prefix on the same test keeps the two tables apart, so a name has to be unique only
// within its own table and the flag rows can be selected by filter on their own.
INSTANTIATE_TEST_SUITE_P(FlagsAtTheBoundaries, InstructionTest, ::testing::ValuesIn(FlagCases), CaseName);

}  // namespace
