// The line assembler: every row of both opcode tables assembled back from the
// disassembler's text to the same halfwords, the encodings of the wide MOV,
// condition names and branch forms, refused operands and values, and the A
// command through the test host writing into the simulated target.
#include <cstring>
#include <string>
#include <vector>

#include "base/report.h"
#include "core/argparse.h"
#include "proginfo/symbols.h"
#include "proginfo/symstore.h"
#include "target/assembler.h"
#include "target/disassembler.h"
#include "target/operandcodecs.h"
#include "target/registers.h"
#include "targetfixture.h"
#include "tests/testmain/typedline.h"

namespace {

class AssemblerTest : public TargetTest {
public:
    void PutHalves(uint32_t address, const uint16_t* halves, int count) { WriteHalves(address, halves, count); }

protected:
    void SetUp() override {
        TargetTest::SetUp();
        AllocSymbolTables();
        CpuOptionWord = CpuOptionE2;
        for (uint32_t& word : RegisterImage) word = 0;
    }
    void TearDown() override {
        ResetSymbolTables();
        CpuOptionWord = CpuOptionE2;
        TargetTest::TearDown();
    }
    void WriteHalves(uint32_t address, const uint16_t* halves, int count) {
        std::vector<uint8_t> bytes;
        for (int i = 0; i < count; ++i) {
            bytes.push_back(static_cast<uint8_t>(halves[i]));
            bytes.push_back(static_cast<uint8_t>(halves[i] >> 8));
        }
        WriteBytes(address, bytes);
    }
    // The assembled halfwords of a line at address; empty when it failed.
    static std::vector<uint16_t> Assemble(uint32_t address, const char* text) {
        DisasmState.Address = address;
        const int length = AssembleLine(text);
        const uint16_t error = ArgParseState.ErrorFlag;
        ArgParseState.ErrorFlag = 0;
        if (error || length == 0) return {};
        return {DisasmState.Words, DisasmState.Words + length / 2};
    }
};

// A small deterministic generator for the free bits of the encodings.
struct Lcg {
    uint32_t State = 12345;
    uint16_t Next() {
        State = State * 1103515245u + 12345u;
        return static_cast<uint16_t>(State >> 16);
    }
};

// Encodings of a row with random free bits are disassembled; the text
// assembles back to the same halfwords. Where the assembler rightly picks
// another encoding (a shorter JR/JARL or MOV form, bits the instruction
// ignores left clear) that encoding must disassemble to the same text.
// Returns the rows no encoding reached (the rows of a second spelling).
std::string RoundTripTable(AssemblerTest* test, const OpcodeEntry* table, int rows, uint16_t cpuOption) {
    std::string unmatched;
    CpuOptionWord = cpuOption;
    Lcg rng;
    constexpr uint32_t At = 0x40000;
    for (int r = 0; r < rows; ++r) {
        const OpcodeEntry& row = table[r];
        SCOPED_TRACE(std::string("row ") + row.Mnemonic + " format " + std::to_string(row.Format));
        int matched = 0, exact = 0;
        for (int trial = 0; trial < 400 && exact < 8; ++trial) {
            uint16_t words[4];
            words[0] = static_cast<uint16_t>((row.Value & row.Mask) | (rng.Next() & ~row.Mask));
            words[1] = static_cast<uint16_t>((row.SecondValue & row.SecondMask) | (rng.Next() & ~row.SecondMask));
            words[2] = rng.Next();
            words[3] = rng.Next();
            test->PutHalves(At, words, 4);
            char text[DisasmTextSize];
            const int length = DisassembleAtAddress(At, text);
            if (DisasmState.Row != &row) continue;
            // A system register without a name has no spelling.
            bool unnamed = false;
            int slot = 0;
            for (uint8_t kind : OperandFormatTable[DisasmState.Format]) {
                if (kind == OpSystemRegister && !*SystemRegisterName(DisasmState.Operands[slot])) unnamed = true;
                if (kind == OpRegister || kind == OpSystemRegister || kind == OpNumber || kind == OpPlainNumber)
                    ++slot;
            }
            // Condition code 5 has no name; and condition names are V850E2 spelling only.
            const bool withCondition =
                row.Handler == OhConditionFlag || row.Handler == OhConditionRegisters || row.Handler == OhConditionImm5;
            if (withCondition && (!*ConditionName(DisasmState.Condition) || !(cpuOption & CpuOptionE2)))
                unnamed = true;
            if (unnamed) continue;
            ++matched;
            // The CALLT target after " ; " is a comment, as the A command treats it.
            std::string typed = text;
            if (const size_t semicolon = typed.find(" ;"); semicolon != std::string::npos) typed.resize(semicolon);
            DisasmState.Address = At;
            const int bytes = AssembleLine(typed.c_str());
            const uint16_t error = ArgParseState.ErrorFlag;
            ArgParseState.ErrorFlag = 0;
            EXPECT_EQ(error, 0) << text;
            if (error) continue;
            std::vector<uint16_t> got(DisasmState.Words, DisasmState.Words + bytes / 2);
            const std::vector<uint16_t> want(words, words + length);
            if (got == want) {
                ++exact;
                continue;
            }
            test->PutHalves(At, got.data(), static_cast<int>(got.size()));
            char again[DisasmTextSize];
            DisassembleAtAddress(At, again);
            EXPECT_STREQ(again, text);
        }
        if (matched) { EXPECT_GT(exact, 0) << "no exact round trip"; }
        if (!matched) unmatched += std::string(unmatched.empty() ? "" : " ") + row.Mnemonic;
    }
    CpuOptionWord = CpuOptionE2;
    return unmatched;
}

TEST_F(AssemblerTest, EveryRowAssemblesBackFromItsDisassembly) {
    EXPECT_EQ(RoundTripTable(this, OpcodeTableE2, OpcodeRowsE2, CpuOptionE2), "");
    EXPECT_EQ(RoundTripTable(this, OpcodeTableBase, OpcodeRowsBase, CpuOptionE2), "BL BE BNL BNE LD.W ST.W");
    // Without the V850E2 bit SETF takes no condition name.
    EXPECT_EQ(RoundTripTable(this, OpcodeTableBase, OpcodeRowsBase, 0), "BL BE BNL BNE SETF LD.W ST.W");
}

// An operand kind the disassembler can read is one the assembler can write,
// and the other way round: no row of the codec table lacks a half.
TEST(OperandCodecsTest, EveryHandlerHasItsExtractorAndItsEncoder) {
    for (int h = 1; h < OperandHandlerLimit; ++h) {
        const OperandCodec* c = OperandCodecOf(h);
        ASSERT_NE(c, nullptr) << h;
        EXPECT_NE(c->Extract, nullptr) << h;
        EXPECT_NE(c->Encode, nullptr) << h;
    }
    EXPECT_EQ(OperandCodecOf(0), nullptr);
    EXPECT_EQ(OperandCodecOf(OperandHandlerLimit), nullptr);
}

TEST_F(AssemblerTest, EncodesTypedInstructions) {
    struct Case {
        uint16_t Cpu;
        uint32_t Address;
        const char* Text;
        std::vector<uint16_t> Halves;   // empty: refused
    };
    const Case cases[] = {
        // MOV by the size of its immediate.
        {CpuOptionE2, 0x1000, "mov 5, r5", {0x2A05}},
        {CpuOptionE2, 0x1000, "mov 1234, r5", {0x2E20, 0x1234}},
        {CpuOptionE2, 0x1000, "mov 1234567, r5", {0x0625, 0x4567, 0x0123}},
        {0, 0x1000, "mov 12348000, r5", {0x2E40, 0x1235, 0x2E25, 0x8000}},
        {0, 0x1000, "mov 12340000, r5", {0x2E40, 0x1234}},
        {CpuOptionE2, 0x1000, "MOV -10, R31", {0xFA10}},
        // Condition names after the mnemonic (V850E2 only).
        {CpuOptionE2, 0x1000, "cmovnz r1, r2, r3", {0x17E1, 0x1B34}},
        {CpuOptionE2, 0x1000, "setfge r4", {0x27EE, 0x0000}},
        {CpuOptionE2, 0x1000, "sasfl r4", {0x27E1, 0x0200}},
        {0, 0x1000, "setfge r4", {}},
        {CpuOptionE2, 0x1000, "setfxy r4", {}},
        // Branches: the 22-bit JARL near, the 48-bit form beyond 2 MB.
        {CpuOptionE2, 0x1000, "jarl 1064, lp", {0xFF80, 0x0064}},
        {CpuOptionE2, 0x1000, "jarl 401000, r5", {0x02E5, 0x0000, 0x0040}},
        {0, 0x1000, "jarl 401000, r5", {}},
        {CpuOptionE2, 0x1000, "jr 800", {0x07BF, 0xF800}},
        {CpuOptionE2, 0x1000, "bl f00", {0x8581}},
        {CpuOptionE2, 0x1000, "bgt 10fe", {0x7DFF}},
        {CpuOptionE2, 0x1000, "br 1100", {}},
        {CpuOptionE2, 0x1000, "br 1003", {}},
        // Registers by alias and by name; system registers.
        {CpuOptionE2, 0x1000, "add sp, ep", {0xF1C3}},
        {CpuOptionE2, 0x1000, "ldsr r5, psw", {0x2FE5, 0x0020}},
        {CpuOptionE2, 0x1000, "stsr eipc, r6", {0x37E0, 0x0040}},
        {CpuOptionE2, 0x1000, "jmp [lp]", {0x007F}},
        {CpuOptionE2, 0x1000, "nop", {0x0000}},
        {CpuOptionE2, 0x1000, "trap 1f", {0x07FF, 0x0100}},
        {CpuOptionE2, 0x1000, "trap 20", {}},
        // Memory forms; sld/sst only with ep as the base.
        {CpuOptionE2, 0x1000, "sld.b 5[ep], r2", {0x1305}},
        {CpuOptionE2, 0x1000, "sld.b 5[r1], r2", {}},
        {CpuOptionE2, 0x1000, "sld.w 8[ep], r2", {0x1504}},
        {CpuOptionE2, 0x1000, "sld.w 6[ep], r2", {}},
        {CpuOptionE2, 0x1000, "ld.w 4[r1], r2", {0x1721, 0x0005}},
        {CpuOptionE2, 0x1000, "ld.h 3[r1], r2", {}},
        {CpuOptionE2, 0x1000, "ld.bu 3[r1], r2", {0x17A1, 0x0003}},
        {CpuOptionE2, 0x1000, "st.b r2, -1[gp]", {0x1744, 0xFFFF}},
        {CpuOptionE2, 0x1000, "set1 3, 10[r1]", {0x1FC1, 0x0010}},
        {CpuOptionE2, 0x1000, "set1 8, 10[r1]", {}},
        {CpuOptionE2, 0x1000, "addi #10, r1, r2", {0x1601, 0x0010}},
        {CpuOptionE2, 0x1000, "addi 10000, r1, r2", {}},
        // Refused: unknown mnemonics, operand sequences no row has, bad registers.
        {CpuOptionE2, 0x1000, "frob r1, r2", {}},
        {CpuOptionE2, 0x1000, "mov r1", {}},
        {CpuOptionE2, 0x1000, "add 20, r1", {}},
        {CpuOptionE2, 0x1000, "mov r32, r1", {}},
        {CpuOptionE2, 0x1000, "mov r1,, r2", {}},
        {CpuOptionE2, 0x1000, "prepare 1, 2, 3, 4, 5, 6, 7, 8", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        CpuOptionWord = c.Cpu;
        EXPECT_EQ(Assemble(c.Address, c.Text), c.Halves);
    }
}

TEST_F(AssemblerTest, OperandTokensAndConditionNames) {
    struct Case {
        const char* Text;
        int Register;   // -1 not a register number
        const char* Rest;
    };
    const Case registers[] = {
        {"0", 0, ""}, {"9x", 9, "x"}, {"10", 10, ""}, {"19", 19, ""}, {"31", 31, ""},
        {"32", 3, "2"}, {"4a", 4, "a"}, {"x", -1, "x"},
    };
    for (const Case& c : registers) {
        SCOPED_TRACE(c.Text);
        const char* p = c.Text;
        ArgParseState.ErrorFlag = 0;
        const int n = ParseRegisterNumber(p);
        EXPECT_EQ(ArgParseState.ErrorFlag != 0, c.Register < 0);
        if (c.Register >= 0) { EXPECT_EQ(n, c.Register); }
        EXPECT_STREQ(p, c.Rest);
        ArgParseState.ErrorFlag = 0;
    }
    EXPECT_EQ(FindConditionCode("nz"), 10);
    EXPECT_EQ(FindConditionCode("GE"), 14);
    EXPECT_EQ(FindConditionCode("l"), 1);
    EXPECT_EQ(FindConditionCode("n,"), 4);
    EXPECT_EQ(FindConditionCode("sat"), 13);   // further characters are not looked at
    EXPECT_EQ(FindConditionCode("q"), -1);
    CpuOptionWord = 0;
    EXPECT_EQ(FindConditionCode("nz"), -1);
    CpuOptionWord = CpuOptionE2;
    EXPECT_EQ(SignExtend5(0x1F), -1);
    EXPECT_EQ(SignExtend5(0x0F), 15);
    EXPECT_EQ(HexDigitOf(11), 'B');

    // The kinds of a typed operand list: aliases, names, punctuation, numbers.
    ParseOperands("#10 [ zero ] , fp");
    ASSERT_EQ(ArgParseState.ErrorFlag, 0);
    EXPECT_EQ(DisasmState.Format, 9);
    EXPECT_EQ(DisasmState.Operands[0], 0x10);
    EXPECT_EQ(DisasmState.Operands[1], 0);
    EXPECT_EQ(DisasmState.Operands[2], 29);
    ParseOperands("-8[ep], r7");
    ASSERT_EQ(ArgParseState.ErrorFlag, 0);
    EXPECT_EQ(DisasmState.Format, 9);
    EXPECT_EQ(DisasmState.Operands[0], -8);
    EXPECT_EQ(DisasmState.Operands[1], 30);
    EXPECT_EQ(DisasmState.Operands[2], 7);
    ParseOperands("psw, dbpsw");   // no format has this sequence
    EXPECT_NE(ArgParseState.ErrorFlag, 0);
    ArgParseState.ErrorFlag = 0;
    ParseOperands("hp, r2");
    ASSERT_EQ(ArgParseState.ErrorFlag, 0);
    EXPECT_EQ(DisasmState.Operands[0], 2);
    // A number may be an expression with symbols.
    ASSERT_EQ(DefineSymbol("target", 0x1234, 0), 0);
    ParseOperands("target+2, r3");
    ASSERT_EQ(ArgParseState.ErrorFlag, 0);
    EXPECT_EQ(DisasmState.Operands[0], 0x1236);
    ParseOperands("nosuchname, r3");
    EXPECT_NE(ArgParseState.ErrorFlag, 0);
    ArgParseState.ErrorFlag = 0;
}

// --- the A command through the test host ----------------------------------------------------

class ACommandTest : public TargetTest {
protected:
    void SetUp() override {
        TargetTest::SetUp();
        HostStartCore("");
        ASSERT_TRUE(CoreWaitsForInput());
    }
    std::string Run(const std::string& line) { return TypedLineOutput(line); }
    std::vector<uint16_t> Halves(uint32_t address, int count) {
        const std::vector<uint8_t> b = ReadBytes(address, static_cast<uint32_t>(2 * count));
        std::vector<uint16_t> h;
        for (int i = 0; i < count; ++i) h.push_back(static_cast<uint16_t>(b[2 * i] | b[2 * i + 1] << 8));
        return h;
    }
    static uint32_t Symbol(const char* name) {
        uint32_t value = 0xDEADBEEF;
        GetSymbolValue(name, value);
        return value;
    }
};

TEST_F(ACommandTest, AssemblesLabelsAssignmentsAndDataIntoTarget) {
    const std::vector<std::string> lines = {
        "A 1000",
        "mov 5, r5         ; five",
        "start:",
        "limit = 10",
        "   -- a comment line",
        "mov limit, r6",
        "br start",
        "frob r1",
        "dw 1234, 5678",
        "dd 89abcdef",
        "org 2000",
        "jarl start, lp",
        ".",
    };
    std::string out;
    for (const std::string& line : lines) out += Run(line);
    EXPECT_EQ(Halves(0x1000, 5), (std::vector<uint16_t>{0x2A05, 0x3620, 0x0010, 0xFDE5, 0x1234}));
    EXPECT_EQ(Halves(0x100A, 3), (std::vector<uint16_t>{0x5678, 0xCDEF, 0x89AB}));
    EXPECT_EQ(Halves(0x2000, 2), (std::vector<uint16_t>{0xFFBF, 0xF002}));
    EXPECT_EQ(Symbol("start"), 0x1002u);
    EXPECT_EQ(Symbol("limit"), 0x10u);
    // Each written line shows its address and halfwords as read back; the
    // refused line a "?" and the prompt at the same address again.
    EXPECT_NE(out.find("\r00001000 2A05 "), std::string::npos) << out;
    EXPECT_NE(out.find("\r00001002 3620 0010 "), std::string::npos) << out;
    EXPECT_NE(out.find("\r00001008 1234 "), std::string::npos) << out;
    EXPECT_NE(out.find("\r0000100C CDEF 89AB "), std::string::npos) << out;
    EXPECT_NE(out.find("frob r1\n?\n00001008 "), std::string::npos) << out;
    EXPECT_NE(out.find("\r00002000 FFBF F002 "), std::string::npos) << out;

    // A without an address continues where the last one stopped.
    const std::string again = Run("A");
    EXPECT_NE(again.find("00002004 "), std::string::npos) << again;
    Run("nop");
    Run("");
    EXPECT_EQ(Halves(0x2004, 1), (std::vector<uint16_t>{0x0000}));
    EXPECT_TRUE(CoreWaitsForInput());
}

TEST_F(ACommandTest, BadAddressesAreRefused) {
    const std::string odd = Run("A 1001");
    EXPECT_NE(odd.find("アドレス指定が誤りです"), std::string::npos) << odd;
    const std::string junk = Run("A )");
    EXPECT_NE(junk.find("アドレス指定が誤りです"), std::string::npos) << junk;
    // Outside the accessible ranges of the configuration.
    AccessibleRangeMap = AccessibleRangeMapRec{};
    AccessibleRangeMap.Pairs[0] = {0x1000, 0x1FFF};
    AccessibleRangeMap.UsedWords = 2;
    const std::string outside = Run("A 3000");
    EXPECT_NE(outside.find(HostPlainText(LoadMessageString(108))), std::string::npos) << outside;
    // ORG to an odd address and a bad value list keep the address.
    std::string in = Run("A 1000");
    in += Run("org 1003");
    in += Run("dw 12, )");
    in += Run("nop");
    in += Run(".");
    EXPECT_NE(in.find("アドレス指定が誤りです"), std::string::npos) << in;
    EXPECT_NE(in.find("データ指定が誤りです"), std::string::npos) << in;
    // Neither moved the address: the instruction lands at 1000.
    EXPECT_NE(in.find("\r00001000 0000 "), std::string::npos) << in;
    EXPECT_TRUE(CoreWaitsForInput());
}

// The two instruction tables agree: a sample of every row of the debugger's
// opcode tables, assembled by the line assembler and stepped once on the
// simulated unit, moves the PC on by the disassembler's length (or to where
// the instruction goes) without an illegal-instruction stop.
struct RowSample {
    const char* Text;
    uint32_t To = 0;               // where the PC goes; 0: past the instruction
    int Register = -1;             // a register that must hold the address past the instruction
};
constexpr uint32_t SampleAt = 0x40000, SampleData = 0x41000, SampleStack = 0x42000;
const RowSample E2Samples[OpcodeRowsE2] = {
    {"hsh r1, r2"}, {"assert"}, {"adfnz r1, r2, r3"}, {"sbfnz r1, r2, r3"}, {"satadd r1, r2, r3"},
    {"satsub r1, r2, r3"}, {"mac r1, r2, r4, r6"}, {"macu r1, r2, r4, r6"}, {"sch1l r1, r2"}, {"sch0l r1, r2"},
    {"sch1r r1, r2"}, {"sch0r r1, r2"}, {"shl r1, r2, r3"}, {"sar r1, r2, r3"}, {"shr r1, r2, r3"},
    {"jr 440000", 0x440000}, {"jarl 440000, r5", 0x440000}, {"jmp 0[r5]", 0, 5},
    {"callt 0", SampleData}, {"dispose 2, 0"}, {"dispose 0, 0, r5", 0, 5}, {"switch r0"},
    {"sxb r5"}, {"sxh r5"}, {"zxb r5"}, {"zxh r5"}, {"bsh r1, r2"}, {"bsw r1, r2"}, {"hsw r1, r2"},
    {"cmovnz r1, r2, r3"}, {"cmovnz 5, r2, r3"}, {"ctret", 0, HVX_REG_CTPC}, {"dbret", 0, HVX_REG_DBPC},
    {"dbtrap", 0x60}, {"div r1, r2, r3"}, {"divh r1, r2, r3"}, {"divhu r1, r2, r3"}, {"divu r1, r2, r3"},
    {"mul r1, r2, r3"}, {"mulu r1, r2, r3"}, {"mul 5, r2, r3"}, {"mulu 5, r2, r3"}, {"sasfnz r4"},
    {"clr1 r2, [r1]"}, {"not1 r2, [r1]"}, {"set1 r2, [r1]"}, {"tst1 r2, [r1]"}, {"prepare 1, 2"},
    {"prepare 1, 2, sp"}, {"prepare 1, 2, 1234"}, {"ld.bu 3[r1], r2"}, {"ld.hu 4[r1], r2"},
    {"sld.bu 3[ep], r2"}, {"sld.hu 4[ep], r2"}, {"divq r1, r2, r3"}, {"divqu r1, r2, r3"},
};
const RowSample BaseSamples[OpcodeRowsBase] = {
    {"nop"}, {"mov r1, r2"}, {"add r1, r2"}, {"sub r1, r2"}, {"subr r1, r2"}, {"cmp r1, r2"}, {"or r1, r2"},
    {"and r1, r2"}, {"xor r1, r2"}, {"not r1, r2"}, {"satadd r1, r2"}, {"satsub r1, r2"}, {"satsubr r1, r2"},
    {"tst r1, r2"}, {"mulh r1, r2"}, {"divh r1, r2"}, {"shl r1, r2"}, {"shr r1, r2"}, {"sar r1, r2"},
    {"movea 5, r1, r2"}, {"addi 5, r1, r2"}, {"ori 5, r1, r2"}, {"andi 5, r1, r2"}, {"xori 5, r1, r2"},
    {"movhi 5, r1, r2"}, {"mulhi 5, r1, r2"}, {"satsubi 5, r1, r2"},
    {"bv 40002"}, {"bc 40002"}, {"bl 40002"}, {"bz 40002"}, {"be 40002"}, {"bnh 40002"}, {"bn 40002"},
    {"br 40002"}, {"blt 40002"}, {"ble 40002"}, {"bnv 40002"}, {"bnc 40002"}, {"bnl 40002"}, {"bnz 40002"},
    {"bne 40002"}, {"bh 40002"}, {"bp 40002"}, {"bsa 40002"}, {"bge 40002"}, {"bgt 40002"},
    {"mov 5, r2"}, {"add 5, r2"}, {"cmp 5, r2"}, {"shl 5, r2"}, {"shr 5, r2"}, {"sar 5, r2"}, {"mulh 5, r2"},
    {"satadd 5, r2"}, {"setfnz r2"}, {"clr1 3, 10[r1]"}, {"not1 3, 10[r1]"}, {"set1 3, 10[r1]"},
    {"tst1 3, 10[r1]"}, {"di"}, {"ei"}, {"halt"}, {"reti", 0, HVX_REG_EIPC}, {"jr 40004"}, {"jarl 40004, r5"},
    {"jmp [r5]", 0, 5}, {"sld.b 3[ep], r2"}, {"sld.h 4[ep], r2"}, {"sld.w 8[ep], r2"}, {"sst.b r2, 3[ep]"},
    {"sst.h r2, 4[ep]"}, {"sst.w r2, 8[ep]"}, {"ld.b 3[r1], r2"}, {"ld.h 4[r1], r2"}, {"ld.w 4[r1], r2"},
    {"st.b r2, 3[r1]"}, {"st.h r2, 4[r1]"}, {"st.w r2, 4[r1]"}, {"ldsr r5, eipc"}, {"stsr eipc, r6"},
    {"trap 0", 0x40},
};

void StepEverySample(AssemblerTest* test, const OpcodeEntry* table, const RowSample* samples, int rows) {
    for (int r = 0; r < rows; ++r) {
        const RowSample& sample = samples[r];
        SCOPED_TRACE(std::string("row ") + std::to_string(r) + " " + table[r].Mnemonic + ": " + sample.Text);
        const std::vector<uint16_t> zeros(0x100, 0);
        test->PutHalves(SampleAt, zeros.data(), 16);
        test->PutHalves(SampleData, zeros.data(), 0x100);
        DisasmState.Address = SampleAt;
        const int bytes = AssembleLine(sample.Text);
        ASSERT_EQ(ArgParseState.ErrorFlag, 0);
        ASSERT_GT(bytes, 0);
        const std::vector<uint16_t> halves(DisasmState.Words, DisasmState.Words + bytes / 2);
        ASSERT_TRUE(OpcodeRowFits(table[r], halves[0], halves.size() > 1 ? halves[1] : 0))
            << "the sample is not an instance of its row";
        test->PutHalves(SampleAt, halves.data(), static_cast<int>(halves.size()));
        InvalidateTargetByteCache();
        char text[DisasmTextSize];
        const int length = DisassembleAtAddress(SampleAt, text);
        EXPECT_EQ(length * 2, bytes) << "the disassembler reads " << text;
        const uint32_t next = SampleAt + static_cast<uint32_t>(length * 2);
        // Registers point at data; the stack below its own page; the
        // returns and register jumps go to the next instruction.
        for (int n = 1; n < 32; ++n) ASSERT_EQ(HvxSetReg(HvxHandle, n, SampleData), 0);
        ASSERT_EQ(HvxSetReg(HvxHandle, 3, SampleStack), 0);
        for (int n : {HVX_REG_PSW, HVX_REG_EIPC, HVX_REG_CTPC, HVX_REG_DBPC}) ASSERT_EQ(HvxSetReg(HvxHandle, n, 0), 0);
        ASSERT_EQ(HvxSetReg(HvxHandle, HVX_REG_CTBP, SampleData), 0);
        if (sample.Register >= 0) { ASSERT_EQ(HvxSetReg(HvxHandle, sample.Register, next), 0); }
        ASSERT_EQ(HvxSetReg(HvxHandle, HVX_REG_PC, SampleAt), 0);
        ASSERT_EQ(HvxStep(HvxHandle), HVX_STEPPED);
        uint32_t pc = 0, status = 0;
        ASSERT_EQ(HvxGetReg(HvxHandle, HVX_REG_PC, &pc), 0);
        ASSERT_EQ(HvxGetBreakStatus(HvxHandle, &status), 0);
        EXPECT_EQ(status & HVX_BS_ILLEGAL, 0u) << "an illegal-instruction stop";
        EXPECT_EQ(pc, sample.To ? sample.To : next) << std::hex << "PC " << pc;
    }
}

TEST_F(AssemblerTest, EveryRowsSampleStepsOnTheSimulatedUnitByItsLength) {
    CpuOptionWord = CpuOptionE2;
    StepEverySample(this, OpcodeTableE2, E2Samples, OpcodeRowsE2);
    StepEverySample(this, OpcodeTableBase, BaseSamples, OpcodeRowsBase);
}

}  // namespace
