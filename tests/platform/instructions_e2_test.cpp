// V850E2 instruction semantics, one row per case: the halfwords (as
// v850-elf-as -mv850e2 encodes them), registers, flags and memory before,
// and what they must be after one step.
#include <initializer_list>

#include "simfixture.h"

namespace {

// Rows OR these masks into a complete PSW value, because the test compares the whole register. The
// dbtrap row, for example, expects CY | NP | EP | ID, which is 0xE8: the carry from before the
// step plus the three bits set on entry.
constexpr uint32_t Z = 1, S = 2, OV = 4, CY = 8, SAT = 0x10, ID = 0x20, EP = 0x40, NP = 0x80;
constexpr uint32_t Code = 0x1000;
constexpr uint32_t Data = 0x3000;
// Starting value of r3 for rows that push. The stack grows downwards, so the first pushed word
// lands at 0x7FFC.
constexpr uint32_t Stack = 0x8000;
constexpr int PSW = HVX_REG_PSW;
constexpr int CTBP = HVX_REG_CTBP, CTPC = HVX_REG_CTPC, CTPSW = HVX_REG_CTPSW;
constexpr int DBPC = HVX_REG_DBPC, DBPSW = HVX_REG_DBPSW;

// Serves both to load a register and to state its expected value. General registers go by their
// plain number and system registers by the constants above, so one list can mix them.
struct RegValue {
    int reg;
    uint32_t value;
};

// A 32-bit word in little-endian memory. The callt row needs the halfword 0x0100 at 0x200A (entry
// 5 of the table at 0x2000), so it writes the word 0x01000000 at 0x2008; the jump then goes to
// 0x2000 + 0x100 = 0x2100.
struct MemValue {
    uint32_t address;
    uint32_t value;
};

struct Case {
    // Becomes part of the test's name once blanks and punctuation are replaced by underscores, so
    // it must stay unique within the table after that replacement.
    const char* name;
    // May also hold data behind the instruction. In the switch forwards row r5 is 2, so the third
    // table halfword, 0x0010, is used and the target is 0x1002 + 2 * 0x10 = 0x1022. Such a row
    // must give pcAfter, because the length of this list no longer leads to the next instruction.
    std::vector<uint16_t> code;
    std::vector<RegValue> before;
    // Loaded even when it is 0, so that flags left from the set-up cannot influence a conditional
    // instruction or the result.
    uint32_t pswBefore;
    std::vector<RegValue> after;  // registers that must hold these values
    // Must name the flags that stay as well as those that change. The mul signed row starts and
    // ends with Z | CY, which proves that the multiplication touches neither.
    uint32_t pswAfter;
    uint32_t pcAfter;             // 0: the next instruction
    std::vector<MemValue> memBefore = {};
    // Words read back after the step. An empty list means that memory is not checked.
    std::vector<MemValue> memAfter = {};
};

// The register list {r20, r21, r31}: bits 11, 10 and 5 of the second
// halfword; {r29, r31}: bits 6 and 5.
const Case Cases[] = {
    // CALLT reads the offset from the table at CTBP, CTRET returns.
    {"callt", {0x0205}, {{CTBP, 0x2000}}, Z | CY, {{CTPC, Code + 2}, {CTPSW, Z | CY}}, Z | CY, 0x2100,
     {{0x2008, 0x01000000}}},
    {"ctret", {0x07E0, 0x0144}, {{CTPC, 0x2223}, {CTPSW, S | OV}}, Z, {}, S | OV, 0x2222},
    {"dbtrap", {0xF840}, {}, CY, {{DBPC, Code + 2}, {DBPSW, CY}}, CY | NP | EP | ID, 0x60},
    {"dbret", {0x07E0, 0x0146}, {{DBPC, 0x2400}, {DBPSW, S}}, NP | EP | ID, {}, S, 0x2400},
    {"assert is a no-operation", {0x0040}, {}, Z, {}, Z, 0},
    // SWITCH: a halfword table after the instruction, entries in halfwords.
    {"switch forwards", {0x0045, 0x0000, 0x0000, 0x0010}, {{5, 2}}, 0, {}, 0, Code + 2 + 0x20},
    {"switch backwards", {0x0045, 0xFFFE}, {{5, 0}}, 0, {}, 0, Code + 2 - 4},
    // PREPARE pushes r20 first (highest address), then the frame of imm5 words.
    {"prepare list and frame", {0x0784, 0x0C21}, {{3, Stack}, {20, 0x20}, {21, 0x21}, {31, 0x31}}, 0,
     {{3, Stack - 12 - 8}}, 0, 0, {}, {{Stack - 4, 0x20}, {Stack - 8, 0x21}, {Stack - 12, 0x31}}},
    {"prepare sets ep from sp", {0x0788, 0x0063}, {{3, Stack}}, 0, {{3, Stack - 24}, {30, Stack - 24}}, 0, 0},
    {"prepare ep imm16 sign-extended", {0x0788, 0x006B, 0x8000}, {{3, Stack}}, 0,
     {{3, Stack - 24}, {30, 0xFFFF8000}}, 0, Code + 6},
    {"prepare ep imm16 high", {0x0788, 0x0073, 0x1234}, {{3, Stack}}, 0, {{30, 0x12340000}}, 0, Code + 6},
    {"prepare ep imm32", {0x0788, 0x007B, 0x5678, 0x1234}, {{3, Stack}}, 0, {{30, 0x12345678}}, 0, Code + 8},
    {"prepare empty list", {0x0780, 0x0001}, {{3, Stack}}, 0, {{3, Stack}}, 0, 0},
    // DISPOSE drops the frame and pops r31 first (lowest address).
    {"dispose", {0x0650, 0x0060}, {{3, Stack - 40}}, 0, {{3, Stack}, {29, 0x2929}, {31, 0x3131}}, 0, 0,
     {{Stack - 40 + 32, 0x3131}, {Stack - 40 + 36, 0x2929}}},
    {"dispose and jump", {0x0650, 0x007F}, {{3, Stack - 40}}, 0, {{3, Stack}, {31, 0x3131}}, 0, 0x3130,
     {{Stack - 40 + 32, 0x3131}, {Stack - 40 + 36, 0x2929}}},
    // Byte and halfword swaps: Z and CY look at the parts of the result.
    {"bsw", {0x0FE0, 0x1340}, {{1, 0x12345678}}, Z | CY, {{2, 0x78563412}}, 0, 0},
    {"bsw zero byte", {0x0FE0, 0x1340}, {{1, 0x12005678}}, 0, {{2, 0x78560012}}, CY, 0},
    {"bsh", {0x0FE0, 0x1342}, {{1, 0x12345678}}, 0, {{2, 0x34127856}}, 0, 0},
    {"bsh zero low half", {0x0FE0, 0x1342}, {{1, 0x00340000}}, 0, {{2, 0x34000000}}, Z | CY, 0},
    {"hsw", {0x0FE0, 0x1344}, {{1, 0x12345678}}, 0, {{2, 0x56781234}}, 0, 0},
    {"hsw zero half", {0x0FE0, 0x1344}, {{1, 0x00000012}}, 0, {{2, 0x00120000}}, CY, 0},
    {"hsh", {0x0FE0, 0x1346}, {{1, 0x80340000}}, 0, {{2, 0x80340000}}, S | Z | CY, 0},
    // 64-bit products; the flags stay.
    {"mul signed", {0x17E1, 0x1A20}, {{1, 0xFFFFFFFD}, {2, 0x7FFFFFFF}}, Z | CY, {{2, 0x80000003}, {3, 0xFFFFFFFE}},
     Z | CY, 0},
    {"mul same register keeps high", {0x17E1, 0x1220}, {{1, 0x10000}, {2, 0x30000}}, 0, {{2, 3}}, 0, 0},
    {"mul high to r0", {0x17E1, 0x0220}, {{1, 3}, {2, 5}}, 0, {{2, 15}, {0, 0}}, 0, 0},
    {"mulu", {0x17E1, 0x1A22}, {{1, 0xFFFFFFFF}, {2, 0xFFFFFFFF}}, 0, {{2, 1}, {3, 0xFFFFFFFE}}, 0, 0},
    {"mul imm9 negative", {0x17E0, 0x1A60}, {{2, 0x1000}}, 0, {{2, 0xFFF00000}, {3, 0xFFFFFFFF}}, 0, 0},
    {"mulu imm9", {0x17FF, 0x1A7E}, {{2, 0x1000}}, 0, {{2, 0x1FF000}, {3, 0}}, 0, 0},
    {"mac signed", {0x17E1, 0x23C6}, {{1, 0xFFFFFFFE}, {2, 3}, {4, 1}, {5, 0}}, 0,
     {{6, 0xFFFFFFFB}, {7, 0xFFFFFFFF}}, 0, 0},
    {"mac carries into high word", {0x17E1, 0x23C6}, {{1, 0x10000}, {2, 0x10000}, {4, 0xFFFFFFFF}, {5, 0}}, 0,
     {{6, 0xFFFFFFFF}, {7, 1}}, 0, 0},
    {"macu", {0x17E1, 0x23E6}, {{1, 0xFFFFFFFE}, {2, 3}, {4, 1}, {5, 0}}, 0, {{6, 0xFFFFFFFB}, {7, 2}}, 0, 0},
    // Divisions: quotient to reg2, remainder to reg3.
    {"div", {0x17E1, 0x1AC0}, {{1, 2}, {2, 0xFFFFFFF9}}, 0, {{2, 0xFFFFFFFD}, {3, 0xFFFFFFFF}}, S, 0},
    {"div by zero", {0x17E1, 0x1AC0}, {{1, 0}, {2, 7}, {3, 5}}, Z | CY, {{2, 7}, {3, 5}}, OV | CY, 0},
    {"div overflow", {0x17E1, 0x1AC0}, {{1, 0xFFFFFFFF}, {2, 0x80000000}}, 0, {{2, 0x80000000}, {3, 0}}, S | OV, 0},
    {"div same register keeps remainder", {0x17E1, 0x12C0}, {{1, 5}, {2, 17}}, 0, {{2, 2}}, 0, 0},
    {"divu", {0x17E1, 0x1AC2}, {{1, 2}, {2, 0xFFFFFFFF}}, 0, {{2, 0x7FFFFFFF}, {3, 1}}, 0, 0},
    {"divu by zero", {0x17E1, 0x1AC2}, {{1, 0}, {2, 7}, {3, 5}}, 0, {{2, 7}, {3, 5}}, OV, 0},
    {"divh three operands", {0x17E1, 0x1A80}, {{1, 0x10005}, {2, 0xFFFFFFEF}}, 0, {{2, 0xFFFFFFFD}, {3, 0xFFFFFFFE}},
     S, 0},
    {"divhu", {0x17E1, 0x1A82}, {{1, 0x18000}, {2, 0x20000}}, 0, {{2, 4}, {3, 0}}, 0, 0},
    {"divhu by zero", {0x17E1, 0x1A82}, {{1, 0x10000}, {2, 9}}, 0, {{2, 9}}, OV, 0},
    {"divq", {0x17E1, 0x1AFC}, {{1, 2}, {2, 0xFFFFFFF9}}, 0, {{2, 0xFFFFFFFD}, {3, 0xFFFFFFFF}}, S, 0},
    {"divqu", {0x17E1, 0x1AFE}, {{1, 3}, {2, 10}}, 0, {{2, 3}, {3, 1}}, 0, 0},
    // Bit searches: 1-based position, 0 and Z when none, CY at the last bit.
    {"sch0l", {0x0FE0, 0x1364}, {{1, 0x80000001}}, 0, {{2, 2}}, 0, 0},
    {"sch0l last bit", {0x0FE0, 0x1364}, {{1, 0xFFFFFFFE}}, 0, {{2, 32}}, CY, 0},
    {"sch0l none", {0x0FE0, 0x1364}, {{1, 0xFFFFFFFF}, {2, 9}}, 0, {{2, 0}}, Z, 0},
    {"sch0r", {0x0FE0, 0x1360}, {{1, 0x7FFFFFFF}}, 0, {{2, 32}}, CY, 0},
    {"sch1l", {0x0FE0, 0x1366}, {{1, 0x00010000}}, 0, {{2, 16}}, 0, 0},
    {"sch1r", {0x0FE0, 0x1362}, {{1, 0x00010000}}, 0, {{2, 17}}, 0, 0},
    {"sch1r none", {0x0FE0, 0x1362}, {{1, 0}}, S, {{2, 0}}, Z, 0},
    // Conditions: SASF, CMOV, ADF, SBF (condition NZ).
    {"sasf", {0x2FEA, 0x0200}, {{5, 0x80000003}}, 0, {{5, 7}}, 0, 0},
    {"sasf false", {0x2FEA, 0x0200}, {{5, 3}}, Z, {{5, 6}}, Z, 0},
    {"cmov true", {0x17E1, 0x1B34}, {{1, 11}, {2, 22}}, 0, {{3, 11}}, 0, 0},
    {"cmov false", {0x17E1, 0x1B34}, {{1, 11}, {2, 22}}, Z, {{3, 22}}, Z, 0},
    {"cmov imm5", {0x17FD, 0x1B14}, {{2, 22}}, 0, {{3, 0xFFFFFFFD}}, 0, 0},
    {"adf carry in and out", {0x17E1, 0x1BB4}, {{1, 0xFFFFFFFF}, {2, 0}}, 0, {{3, 0}}, Z | CY, 0},
    {"adf overflow", {0x17E1, 0x1BB4}, {{1, 0x7FFFFFFF}, {2, 0}}, 0, {{3, 0x80000000}}, S | OV, 0},
    {"adf no carry in", {0x17E1, 0x1BB4}, {{1, 5}, {2, 6}}, Z, {{3, 11}}, 0, 0},
    {"sbf borrow", {0x17E1, 0x1B94}, {{1, 0}, {2, 0}}, 0, {{3, 0xFFFFFFFF}}, S | CY, 0},
    {"sbf overflow", {0x17E1, 0x1B94}, {{1, 0}, {2, 0x80000000}}, 0, {{3, 0x7FFFFFFF}}, OV, 0},
    // Three-operand saturation and shifts leave reg2 alone.
    {"satadd three operands", {0x17E1, 0x1BBA}, {{1, 1}, {2, 0x7FFFFFFF}}, 0, {{2, 0x7FFFFFFF}, {3, 0x7FFFFFFF}},
     OV | SAT, 0},
    {"satsub three operands", {0x17E1, 0x1B9A}, {{1, 1}, {2, 0x80000000}}, 0, {{3, 0x80000000}}, S | OV | SAT, 0},
    {"shl three operands", {0x17E1, 0x18C2}, {{1, 1}, {2, 0x80000001}}, 0, {{2, 0x80000001}, {3, 2}}, CY, 0},
    {"shr three operands", {0x17E1, 0x1882}, {{1, 4}, {2, 0x18}}, 0, {{3, 1}}, CY, 0},
    {"sar three operands", {0x17E1, 0x18A2}, {{1, 31}, {2, 0x80000000}}, 0, {{3, 0xFFFFFFFF}}, S, 0},
    // Bit operations with the bit number in a register (low 3 bits).
    {"set1 register", {0x17E1, 0x00E0}, {{1, Data}, {2, 11}}, 0, {}, Z, 0, {{Data, 0}}, {{Data, 0x08}}},
    {"not1 register", {0x17E1, 0x00E2}, {{1, Data + 1}, {2, 0}}, 0, {}, 0, 0, {{Data, 0x100}}, {{Data, 0}}},
    {"clr1 register", {0x17E1, 0x00E4}, {{1, Data}, {2, 7}}, Z, {}, 0, 0, {{Data, 0xFF}}, {{Data, 0x7F}}},
    {"tst1 register", {0x17E1, 0x00E6}, {{1, Data}, {2, 7}}, 0, {}, Z, 0, {{Data, 0x7F}}, {{Data, 0x7F}}},
    // 48-bit forms.
    {"jr disp32", {0x02E0, 0x0000, 0x0001}, {}, 0, {}, 0, Code + 0x10000},
    {"jmp disp32 register", {0x06E7, 0x0010, 0x0000}, {{7, 0x2001}}, 0, {}, 0, 0x2010},
    {"mov imm32 to r0 changes nothing", {0x0620, 0x5678, 0x1234}, {}, 0, {{0, 0}}, 0, Code + 6},
    // Reserved forms of the extension space stay illegal.
    {"prepare with a bad ep form", {0x0780, 0x0005}, {}, 0, {{DBPC, Code + 4}}, NP | EP | ID, 0x60},
};

// Googletest finds this function through the namespace of its argument, so it has to stay beside
// Case. Without it a failure would show the parameter as raw bytes instead of the row's name.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class InstructionE2Test : public SimTest, public ::testing::WithParamInterface<Case> {};

// Builds the complete state a row describes, executes one instruction and compares the result.
// Registers and memory words that a row does not list are not compared, so a row that wants to
// prove something unchanged must list it.
TEST_P(InstructionE2Test, OneStep) {
    const Case& c = GetParam();
    WriteCode(Code, c.code);
    for (const MemValue& m : c.memBefore) WriteWord(m.address, m.value);
    for (const RegValue& r : c.before) SetReg(r.reg, r.value);
    SetReg(PSW, c.pswBefore);
    SetReg(HVX_REG_PC, Code);
    // An ASSERT, because the comparisons below mean nothing if the step did not take place. Rows
    // that end in an exception, such as dbtrap, must report a normal step too: entering the
    // handler at 0x60 belongs to the instruction.
    ASSERT_EQ(HvxStep(h), HVX_STEPPED);
    for (const RegValue& r : c.after) EXPECT_EQ(Reg(r.reg), r.value) << "register " << r.reg;
    EXPECT_EQ(Reg(PSW), c.pswAfter);
    // Halfwords times two gives the length in bytes: the four halfwords of the prepare ep imm32
    // row lead to 0x1008.
    const uint32_t next = Code + static_cast<uint32_t>(c.code.size() * 2);
    // Since 0 selects sequential flow, a row cannot express a jump to address 0.
    EXPECT_EQ(Reg(HVX_REG_PC), c.pcAfter ? c.pcAfter : next);
    for (const MemValue& m : c.memAfter) EXPECT_EQ(ReadWord(m.address), m.value) << std::hex << m.address;
}

INSTANTIATE_TEST_SUITE_P(E2, InstructionE2Test, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name = info.param.name;
                             // Googletest accepts only letters, digits and underscores here, so
                             // "bsw zero byte" becomes "bsw_zero_byte". The cast in the check
                             // matters because std::isalnum is undefined for negative char values.
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// Calls and returns that span several instructions.
class CallSequenceTest : public SimTest {
protected:
    // A failed ASSERT leaves only this helper: the failure is recorded, but the calling test goes
    // on with its next line.
    void StepN(int n) {
        for (int i = 0; i < n; ++i) ASSERT_EQ(HvxStep(h), HVX_STEPPED);
    }
};

TEST_F(CallSequenceTest, JarlDisp32ReturnsToTheInstructionAfterItsSixBytes) {
    // jarl +0x20, lp (48-bit); add 1, r10 ... callee: add 2, r10; jmp [lp]
    WriteCode(Code, {0x02FF, 0x0020, 0x0000, 0x5241});
    // The displacement counts from the address of the jarl itself, not from the instruction after
    // it.
    WriteCode(Code + 0x20, {0x5242, 0x007F});
    SetReg(HVX_REG_PC, Code);
    // Runs the jarl, the callee's add and the jmp, so the caller's add is the next instruction.
    StepN(3);
    EXPECT_EQ(Reg(HVX_REG_PC), Code + 6);
    EXPECT_EQ(Reg(31), Code + 6);
    StepN(1);
    // The sum 1 + 2 shows that both adds ran once. It relies on r10 being zero at the start, as
    // the test does not set it.
    EXPECT_EQ(Reg(10), 3u);
}

TEST_F(CallSequenceTest, CalltThroughCtbpAndCtretBack) {
    // callt 1; add 1, r10 ... the table's entry 1 is 0x40: add 2, r10; ctret
    WriteCode(Code, {0x0201, 0x5241});
    // Entries are halfwords, so entry 1 lies at 0x2002, and its value is an offset from CTBP:
    // 0x2000 + 0x40 is where the callee goes.
    WriteCode(0x2000, {0x0000, 0x0040});
    WriteCode(0x2040, {0x5242, 0x07E0, 0x0144});
    SetReg(CTBP, 0x2000);
    // Gives CALLT a flag to save that the callee's add (0 + 2, no carry) is sure to clear. With an
    // empty PSW a missing restore would go unnoticed.
    SetReg(PSW, CY);
    SetReg(HVX_REG_PC, Code);
    StepN(2);
    EXPECT_EQ(Reg(HVX_REG_PC), 0x2042u);
    EXPECT_EQ(Reg(PSW), 0u);  // the add cleared CY; CTRET brings it back
    StepN(1);
    EXPECT_EQ(Reg(HVX_REG_PC), Code + 2);
    EXPECT_EQ(Reg(PSW), CY);
    StepN(1);
    EXPECT_EQ(Reg(10), 3u);
}

TEST_F(CallSequenceTest, PrepareThenDisposeRestoresEveryListedRegister) {
    // prepare {r20-r31}, 31, sp; dispose 31, {r20-r31}
    WriteCode(Code, {0x07BF, 0xFFE3, 0x067F, 0xFFE0});
    SetReg(3, Stack);
    SetReg(HVX_REG_PC, Code);
    // Distinct values, 0x114 to 0x11F, so that two registers stored in each other's slots are
    // noticed.
    for (int r = 20; r <= 31; ++r) SetReg(r, 0x100u + static_cast<uint32_t>(r));
    StepN(1);
    EXPECT_EQ(Reg(3), Stack - 12 * 4 - 31 * 4);
    // This prepare also copies the new sp, 0x8000 - 48 - 124 = 0x7F54, to r30, which is itself in
    // the list. The next check expects the old r30, 0x11E, in memory, so the push must come before
    // the copy.
    EXPECT_EQ(Reg(30), Stack - 12 * 4 - 31 * 4);
    // r20 lies at Stack - 4 and r31 at Stack - 48.
    for (int r = 20; r <= 31; ++r) EXPECT_EQ(ReadWord(Stack - 4 * static_cast<uint32_t>(r - 19)), 0x100u + r) << r;
    // Wiped so that the values checked at the end can only come from the stack.
    for (int r = 20; r <= 31; ++r) SetReg(r, 0);
    StepN(1);
    EXPECT_EQ(Reg(3), Stack);
    for (int r = 20; r <= 31; ++r) EXPECT_EQ(Reg(r), 0x100u + static_cast<uint32_t>(r)) << r;
}

TEST_F(CallSequenceTest, PrepareIntoAHoleFaultsWithoutMovingSp) {
    // The hole ends right below Stack, so the very first push, at 0x7FFC, hits unmapped memory.
    ASSERT_EQ(Command("hole 0x7000 0x7FFF"), "hole added");
    WriteCode(Code, {0x0784, 0x0C21});
    SetReg(3, Stack);
    SetReg(HVX_REG_PC, Code);
    EXPECT_TRUE(RunToStop());
    EXPECT_EQ(BreakStatus() & HVX_BS_CAUSE_MASK, HVX_BS_UNMAPPED);
    // sp and PC must both be as before the instruction, so that it could be executed again from
    // the start.
    EXPECT_EQ(Reg(3), Stack);
    EXPECT_EQ(Reg(HVX_REG_PC), Code);
}

}  // namespace
