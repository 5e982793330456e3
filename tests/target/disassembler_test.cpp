// The V850/V850E2 disassembler: every row of both opcode tables from its
// encoding (assembled with v850-elf-as -mv850e2) to the debugger's text, the
// operand edge cases, symbolic operands, the listing line, unreadable code,
// a comparison with the tool chain's disassembly over compiled programs, and
// the stop report through delvaro-cli.
#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/output.h"
#include "proginfo/scopes.h"
#include "proginfo/symbols.h"
#include "proginfo/symstore.h"
#include "target/disassembler.h"
#include "target/registers.h"
#include "targetfixture.h"
#include "tests/testmain/clirun.h"

namespace {

// One expected decoding: the halfwords placed at Address, the text they must give and the number
// of halfwords used. The text includes the padding of the mnemonic to eight columns, which stays
// even when no operand follows, as in "NOP     ".
struct RowCase {
    uint32_t Address;
    std::vector<uint16_t> Halves;
    const char* Text;
    // Counted in halfwords, not bytes: a 48-bit JR has 3 here, and the listing address moves by
    // twice that.
    int Length;
};

class DisasmTest : public TargetTest {
protected:
    // The base fixture is set up first, then the state that decoding reads: empty symbol tables,
    // the V850E2 option and a register image of zeros. A test that needs other registers, symbols
    // or options changes them after this.
    void SetUp() override {
        TargetTest::SetUp();
        StoreBlockLimit = 4;
        AllocSymbolTables();
        CpuOptionWord = CpuOptionE2;
        // Zero registers give fixed results for operands that depend on them. With CTBP 0, for
        // example, the table entry of CALLT 5 lies at 0 + 2 * 5 = 0xA.
        for (uint32_t& word : RegisterImage) word = 0;
        TargetLostFlag = 0;
    }
    // The symbol tables, option word, register image and lost flag are globals that outlive the
    // fixture object. They are put back here so that a test which changes them, such as the one
    // that clears CpuOptionWord, does not affect the next one.
    void TearDown() override {
        ResetSymbolTables();
        CpuOptionWord = CpuOptionE2;
        for (uint32_t& word : RegisterImage) word = 0;
        TargetLostFlag = 0;
        TargetTest::TearDown();
    }
    // Stores each halfword low byte first, the order in which the target keeps its code: 0x2FE0
    // goes to memory as E0 2F.
    void WriteHalves(uint32_t address, const std::vector<uint16_t>& halves) {
        std::vector<uint8_t> bytes;
        for (uint16_t h : halves) {
            bytes.push_back(static_cast<uint8_t>(h));
            bytes.push_back(static_cast<uint8_t>(h >> 8));
        }
        WriteBytes(address, bytes);
    }
    // The instruction's text and length at address, from target memory.
    std::pair<std::string, int> At(uint32_t address, const std::vector<uint16_t>& halves) {
        // A fixed tail, so that a form that reads too far shows in the text.
        std::vector<uint16_t> padded = halves;
        while (padded.size() < 4) padded.push_back(0xEEEE);
        // Four halfwords are the longest form tested here (PREPARE with a 32-bit immediate), so
        // eight bytes at address are overwritten each time. A case that already has four gets no
        // tail.
        WriteHalves(address, padded);
        char text[DisasmTextSize];
        const int length = DisassembleAtAddress(address, text);
        return {text, length};
    }
    // Runs the cases in order, each from freshly written memory, because most of them share
    // address 0x100. The trace carries the expected text, so a failure names its row.
    void CheckRows(const RowCase* cases, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            const RowCase& c = cases[i];
            SCOPED_TRACE(c.Text);
            const auto [text, length] = At(c.Address, c.Halves);
            EXPECT_EQ(text, c.Text);
            EXPECT_EQ(length, c.Length);
        }
    }
    // A command of the simulated unit's own ("&" in the command language).
    static void SimCommand(const std::string& text) {
        // The first byte selects a text command and the remaining bytes start as zero. The text
        // follows from byte 1 with its ending zero, so it may be at most two characters shorter
        // than the buffer.
        uint8_t command[HVX_COMMAND_BUFFER_SIZE] = {HVX_CMD_TEXT};
        std::memcpy(command + 1, text.c_str(), text.size() + 1);
        // A failed ASSERT leaves just this helper, not the test that called it. The test then goes
        // on with the unit as it was.
        ASSERT_EQ(HvxCommand(HvxHandle, command, sizeof command), 0) << text;
    }
    // Takes the symbols in any order, since they are sorted once after the last is added. One list
    // below gives _ct at 0x3100 before _f at 0x2000.
    static void AddSymbols(std::initializer_list<std::pair<const char*, uint32_t>> symbols) {
        for (auto [name, value] : symbols) ASSERT_EQ(AddGlobalSymbol(name, value, 0), 0);
        SortSymbolsByAddress();
    }
    // Adds one scope record and returns the table's count after it. Where depends on the kind: a
    // register variable gives its register number there, the function and static records an
    // address. An empty name is stored as 0.
    static uint32_t AddScope(uint16_t kind, uint32_t where, uint32_t length, const char* name) {
        ScopeEntry e{};
        e.Kind = kind;
        e.Where = where;
        e.Length = length;
        e.Name = *name ? StoreName(name) : 0;
        // EXPECT and not ASSERT, because googletest's ASSERT macros return without a value and so
        // cannot stand in a function that returns one.
        EXPECT_EQ(AddScopeRecord(e), 0);
        return ScopeTable.Count;
    }
};


// Relative targets count from the instruction's own address. JR at 0x100 with the halfwords
// 0x5678, 0x1234 has the displacement 0x12345678 (low half first) and shows 12345778.
TEST_F(DisasmTest, EveryRowOfTheV850E2Table) {
    // Immediates are printed in hexadecimal with a sign. In the MUL row marked imm9, 0x17FC gives
    // the low five bits 0x1C and 0x1A70 the high four bits 0xC. Together they make 0x19C, which as
    // a signed 9-bit number is -100 and is shown as -64.
    const RowCase cases[] = {
        {0x100, {0x2FE0, 0x3346}, "HSH     r5,r6", 2},
        {0x100, {0x0040}, "ASSERT  ", 1},
        {0x100, {0x17E1, 0x1BA4}, "ADFE    r1,r2,r3", 2},
        {0x100, {0x17E1, 0x1B94}, "SBFNE   r1,r2,r3", 2},
        {0x100, {0x17E1, 0x1BBA}, "SATADD  r1,r2,r3", 2},     // ADF under condition SA
        {0x100, {0x17E1, 0x1B9A}, "SATSUB  r1,r2,r3", 2},     // SBF under condition SA
        {0x100, {0x17E1, 0x23C6}, "MAC     r1,r2,r4,r6", 2},
        {0x100, {0x17E1, 0x23E6}, "MACU    r1,r2,r4,r6", 2},
        {0x100, {0x2FE0, 0x3366}, "SCH1L   r5,r6", 2},
        {0x100, {0x2FE0, 0x3364}, "SCH0L   r5,r6", 2},
        {0x100, {0x2FE0, 0x3362}, "SCH1R   r5,r6", 2},
        {0x100, {0x2FE0, 0x3360}, "SCH0R   r5,r6", 2},
        {0x100, {0x17E1, 0x18C2}, "SHL     r1,r2,r3", 2},
        {0x100, {0x17E1, 0x18A2}, "SAR     r1,r2,r3", 2},
        {0x100, {0x17E1, 0x1882}, "SHR     r1,r2,r3", 2},
        {0x100, {0x02E0, 0x5678, 0x1234}, "JR      12345778", 3},
        {0x100, {0x02FF, 0x0000, 0x0010}, "JARL    100100,r31", 3},
        {0x100, {0x06E5, 0x1234, 0x0000}, "JMP     1234[r5]", 3},
        {0x100, {0x0205}, "CALLT   5 ; 40", 1},   // CTBP 0, table entry 5 at 0xA
        {0x100, {0x0650, 0x0060}, "DISPOSE 8,3", 2},
        {0x100, {0x0650, 0x007F}, "DISPOSE 8,3,r31", 2},
        {0x100, {0x0047}, "SWITCH  r7", 1},
        {0x100, {0x00A7}, "SXB     r7", 1},
        {0x100, {0x00E7}, "SXH     r7", 1},
        {0x100, {0x0087}, "ZXB     r7", 1},
        {0x100, {0x00C7}, "ZXH     r7", 1},
        {0x100, {0x2FE0, 0x3342}, "BSH     r5,r6", 2},
        {0x100, {0x2FE0, 0x3340}, "BSW     r5,r6", 2},
        {0x100, {0x2FE0, 0x3344}, "HSW     r5,r6", 2},
        {0x100, {0x17E1, 0x1B24}, "CMOVE   r1,r2,r3", 2},
        {0x100, {0x17FD, 0x1B04}, "CMOVE   -3,r2,r3", 2},
        {0x100, {0x07E0, 0x0144}, "CTRET   ", 2},
        {0x100, {0x07E0, 0x0146}, "DBRET   ", 2},
        {0x100, {0xF840}, "DBTRAP  ", 1},
        {0x100, {0x17E1, 0x1AC0}, "DIV     r1,r2,r3", 2},
        {0x100, {0x17E1, 0x1A80}, "DIVH    r1,r2,r3", 2},
        {0x100, {0x17E1, 0x1A82}, "DIVHU   r1,r2,r3", 2},
        {0x100, {0x17E1, 0x1AC2}, "DIVU    r1,r2,r3", 2},
        {0x100, {0x17E1, 0x1A20}, "MUL     r1,r2,r3", 2},
        {0x100, {0x17E1, 0x1A22}, "MULU    r1,r2,r3", 2},
        {0x100, {0x17FC, 0x1A70}, "MUL     -64,r2,r3", 2},    // imm9 -100
        {0x100, {0x17FF, 0x1A42}, "MULU    1F,r2,r3", 2},
        {0x100, {0x2FEA, 0x0200}, "SASFNE  r5", 2},
        {0x100, {0x2FE6, 0x00E4}, "CLR1    r5,[r6]", 2},
        {0x100, {0x2FE6, 0x00E2}, "NOT1    r5,[r6]", 2},
        {0x100, {0x2FE6, 0x00E0}, "SET1    r5,[r6]", 2},
        {0x100, {0x2FE6, 0x00E6}, "TST1    r5,[r6]", 2},
        {0x100, {0x0790, 0x0061}, "PREPARE 3,8", 2},
        {0x100, {0x0790, 0x0063}, "PREPARE 3,8,r3", 2},
        {0x100, {0x0790, 0x006B, 0x1234}, "PREPARE 3,8,1234", 3},
        {0x100, {0x3FA6, 0x0011}, "LD.BU   11[r6],r7", 2},
        {0x100, {0x3FE6, 0xFFF1}, "LD.HU   -10[r6],r7", 2},
        {0x100, {0x3865}, "SLD.BU  5[r30],r7", 1},
        {0x100, {0x3873}, "SLD.HU  6[r30],r7", 1},
        {0x100, {0x17E1, 0x1AFC}, "DIVQ    r1,r2,r3", 2},
        {0x100, {0x17E1, 0x1AFE}, "DIVQU   r1,r2,r3", 2},
    };
    // Ties the list to the table: when a row is added to the opcode table, the test stops
    // compiling until a case is added too. It compares counts only, so whether each case stands
    // for a different row must be checked by eye.
    static_assert(std::size(cases) == OpcodeRowsE2, "one case per row");
    // The table entry that the CALLT 5 case reads. CTBP is 0, so the entry is at 0xA and its value
    // 0x40 is itself the target shown after the semicolon. The other cases write from 0x100 on and
    // leave it alone.
    WriteHalves(0x000A, {0x0040});
    CheckRows(cases, std::size(cases));
}

// Conditional branches have a signed 9-bit displacement split over two fields, and two rows test
// its limits. 0x7DF3 at 0x156 holds +0xFE and gives 254; 0x8584 at 0x158 holds -0x100 and gives
// 58.
TEST_F(DisasmTest, EveryRowOfTheBaseTable) {
    // Addresses of the branches are where the assembler put them.
    const RowCase cases[] = {
        {0x100, {0x0000}, "NOP     ", 1},
        {0x100, {0x1001}, "MOV     r1,r2", 1},
        {0x100, {0x11C1}, "ADD     r1,r2", 1},
        {0x100, {0x11A1}, "SUB     r1,r2", 1},
        {0x100, {0x1181}, "SUBR    r1,r2", 1},
        {0x100, {0x11E1}, "CMP     r1,r2", 1},
        {0x100, {0x1101}, "OR      r1,r2", 1},
        {0x100, {0x1141}, "AND     r1,r2", 1},
        {0x100, {0x1121}, "XOR     r1,r2", 1},
        {0x100, {0x1021}, "NOT     r1,r2", 1},
        {0x100, {0x10C1}, "SATADD  r1,r2", 1},
        {0x100, {0x10A1}, "SATSUB  r1,r2", 1},
        {0x100, {0x1081}, "SATSUBR r1,r2", 1},
        {0x100, {0x1161}, "TST     r1,r2", 1},
        {0x100, {0x10E1}, "MULH    r1,r2", 1},
        {0x100, {0x1041}, "DIVH    r1,r2", 1},
        {0x100, {0x17E1, 0x00C0}, "SHL     r1,r2", 2},
        {0x100, {0x17E1, 0x0080}, "SHR     r1,r2", 2},
        {0x100, {0x17E1, 0x00A0}, "SAR     r1,r2", 2},
        {0x100, {0x1621, 0xFFFE}, "MOVEA   -2,r1,r2", 2},
        {0x100, {0x1601, 0x7FFF}, "ADDI    7FFF,r1,r2", 2},
        {0x100, {0x1681, 0xFFFE}, "ORI     FFFE,r1,r2", 2},
        {0x100, {0x16C1, 0x8000}, "ANDI    8000,r1,r2", 2},
        {0x100, {0x16A1, 0x1234}, "XORI    1234,r1,r2", 2},
        {0x100, {0x1641, 0xFEDE}, "MOVHI   FEDE,r1,r2", 2},
        {0x100, {0x16E1, 0x1234}, "MULHI   1234,r1,r2", 2},
        {0x100, {0x1661, 0xFFFB}, "SATSUBI -5,r1,r2", 2},
        {0x14C, {0x05A0}, "BV      150", 1},
        {0x14E, {0xFDE1}, "BC      14A", 1},     // BL shares the encoding
        {0x150, {0x0D81}, "BC      160", 1},
        {0x152, {0x0582}, "BZ      152", 1},     // BE shares the encoding
        {0x154, {0x0592}, "BZ      156", 1},
        {0x156, {0x7DF3}, "BNH     254", 1},
        {0x158, {0x8584}, "BN      58", 1},
        {0x15A, {0x05C5}, "BR      162", 1},
        {0x15C, {0x05C6}, "BLT     164", 1},
        {0x15E, {0x05C7}, "BLE     166", 1},
        {0x160, {0x05C8}, "BNV     168", 1},
        {0x162, {0x05C9}, "BNC     16A", 1},     // BNL shares the encoding
        {0x164, {0x05C9}, "BNC     16C", 1},
        {0x166, {0x05CA}, "BNZ     16E", 1},     // BNE shares the encoding
        {0x168, {0x05CA}, "BNZ     170", 1},
        {0x16A, {0x05CB}, "BH      172", 1},
        {0x16C, {0x05CC}, "BP      174", 1},
        {0x16E, {0x05CD}, "BSA     176", 1},
        {0x170, {0x05CE}, "BGE     178", 1},
        {0x172, {0x05CF}, "BGT     17A", 1},
        {0x100, {0x1210}, "MOV     -10,r2", 1},
        {0x100, {0x124F}, "ADD     F,r2", 1},
        {0x100, {0x127F}, "CMP     -1,r2", 1},
        {0x100, {0x12DF}, "SHL     1F,r2", 1},
        {0x100, {0x1281}, "SHR     1,r2", 1},
        {0x100, {0x12B0}, "SAR     10,r2", 1},   // shift counts are unsigned
        {0x100, {0x12FE}, "MULH    -2,r2", 1},
        {0x100, {0x1223}, "SATADD  3,r2", 1},
        {0x100, {0x2FE2, 0x0000}, "SETFE   r5", 2},
        {0x100, {0x9FC6, 0xFFFC}, "CLR1    3,-4[r6]", 2},
        {0x100, {0x5FC6, 0xFFFC}, "NOT1    3,-4[r6]", 2},
        {0x100, {0x3FC6, 0x0010}, "SET1    7,10[r6]", 2},
        {0x100, {0xC7C6, 0x0000}, "TST1    0,0[r6]", 2},
        {0x100, {0x07E0, 0x0160}, "DI      ", 2},
        {0x100, {0x87E0, 0x0160}, "EI      ", 2},
        {0x100, {0x07E0, 0x0120}, "HALT    ", 2},
        {0x100, {0x07E0, 0x0140}, "RETI    ", 2},
        {0x1A8, {0x0780, 0x1000}, "JR      11A8", 2},
        {0x1AC, {0xFFBF, 0xE000}, "JARL    FFFFE1AC,r31", 2},
        {0x100, {0x007F}, "JMP     [r31]", 1},
        {0x100, {0x3B7F}, "SLD.B   7F[r30],r7", 1},
        {0x100, {0x3C7F}, "SLD.H   FE[r30],r7", 1},
        {0x100, {0x3D7E}, "SLD.W   FC[r30],r7", 1},
        {0x100, {0x3BFF}, "SST.B   r7,7F[r30]", 1},
        {0x100, {0x3CFF}, "SST.H   r7,FE[r30]", 1},
        {0x100, {0x3D7F}, "SST.W   r7,FC[r30]", 1},
        {0x100, {0x3F06, 0xFFFF}, "LD.B    -1[r6],r7", 2},
        {0x100, {0x3F26, 0x0010}, "LD.H    10[r6],r7", 2},
        {0x100, {0x3F26, 0xFFF1}, "LD.W    -10[r6],r7", 2},
        {0x100, {0x3F46, 0x0005}, "ST.B    r7,5[r6]", 2},
        {0x100, {0x3F66, 0x0006}, "ST.H    r7,6[r6]", 2},
        {0x100, {0x3F66, 0x0009}, "ST.W    r7,8[r6]", 2},
        {0x100, {0xA7E5, 0x0020}, "LDSR    r5,CTBP", 2},
        {0x100, {0x37E5, 0x0040}, "STSR    PSW,r6", 2},
        {0x100, {0x07FF, 0x0100}, "TRAP    1F", 2},
    };
    // One case per row; BL, BE, BNL and BNE repeat the encoding of the row
    // before them, which is the one shown.
    static_assert(std::size(cases) == OpcodeRowsBase, "one case per row");
    CheckRows(cases, std::size(cases));
}

// Covers sign, width and wrap-around. Values and displacements are shown signed, but branch
// targets are shown as unsigned addresses: MOV with 0xFEDF0000 prints -1210000, while JR at 0x1000
// with 0xFFFFFF00 adds up modulo 2^32 to F00.
TEST_F(DisasmTest, OperandEdgeCases) {
    // The PREPARE cases differ in two bits of the second halfword, which choose the immediate.
    // 0x006B takes one more halfword, sign-extended (FFFE is -2); 0x0073 takes one as the upper
    // half (1234 is 12340000); 0x007B takes two, low half first. The lengths are therefore 3, 3
    // and 4.
    const RowCase cases[] = {
        // 48-bit forms and negative displacements.
        {0x100, {0x0621, 0x5678, 0x1234}, "MOV     12345678,r1", 3},
        {0x100, {0x0621, 0x0000, 0xFEDF}, "MOV     -1210000,r1", 3},
        {0x1000, {0x02E0, 0xFF00, 0xFFFF}, "JR      F00", 3},
        {0x1000, {0x02FF, 0xF000, 0xFFFF}, "JARL    0,r31", 3},
        {0x100, {0x06E5, 0xFFF0, 0xFFFF}, "JMP     -10[r5]", 3},
        {0x100, {0x3F26, 0xFFFF}, "LD.W    -2[r6],r7", 2},   // LD.H with bit 0 set
        {0x100, {0x3F66, 0x8001}, "ST.W    r7,-8000[r6]", 2},
        {0x100, {0x3F86, 0x0011}, "LD.BU   10[r6],r7", 2},   // even displacement
        {0x100, {0x3FE6, 0x7FFF}, "LD.HU   7FFE[r6],r7", 2},
        {0x100, {0x3D02}, "SLD.W   4[r30],r7", 1},
        {0x100, {0x3D03}, "SST.W   r7,4[r30]", 1},
        {0x100, {0x3C01}, "SLD.H   2[r30],r7", 1},
        {0x100, {0x2FE5, 0x0000}, "SETF    r5", 2},         // condition 5 has no name
        {0x100, {0x2FE1, 0x0000}, "SETFL   r5", 2},
        {0x100, {0x2FE9, 0x0000}, "SETFNL  r5", 2},
        {0x100, {0x17E1, 0x1B3A}, "CMOVSA  r1,r2,r3", 2},
        {0x100, {0x17E0, 0x1A60}, "MUL     -100,r2,r3", 2},   // imm9 -256
        {0x100, {0x17FF, 0x1A5C}, "MUL     FF,r2,r3", 2},
        // PREPARE and DISPOSE register lists (list12 with bit 11 in the first halfword).
        {0x100, {0x0651, 0xFFE0}, "DISPOSE 8,FFF", 2},
        {0x100, {0x07BF, 0x0021}, "PREPARE 801,1F", 2},
        {0x100, {0x0790, 0x006B, 0xFFFE}, "PREPARE 3,8,-2", 3},
        {0x100, {0x0790, 0x0073, 0x1234}, "PREPARE 3,8,12340000", 3},
        {0x100, {0x0790, 0x007B, 0x5678, 0x1234}, "PREPARE 3,8,12345678", 4},
        {0x100, {0x0790, 0x0004}, "JR      100104", 2},      // not a PREPARE sub-form
        // Branches backwards from address 0 wrap; the target is an address.
        {0x0, {0xFDE5}, "BR      FFFFFFFC", 1},
        // Unknown encodings: one halfword each.
        {0x100, {0x07E0, 0x0006}, "????", 1},
        {0x100, {0x0300}, "????", 1},                      // SLD.B into r0
        {0x100, {0x07E0, 0x0002}, "????", 1},
    };
    CheckRows(cases, std::size(cases));
}

TEST_F(DisasmTest, WithoutTheV850E2BitOnlyTheBaseTableIsSearched) {
    // Without the option bit the same halfwords mean something else, and the length can change
    // too. 0x0621 begins a three-halfword MOV on the V850E2 but is a two-halfword MOVEA into r0
    // here, and 0x0205 becomes MOV 5,r0 instead of CALLT.
    CpuOptionWord = 0;
    const RowCase cases[] = {
        {0x100, {0x0621, 0x5678, 0x1234}, "MOVEA   5678,r1,r0", 2},
        {0x100, {0x0040}, "DIVH    r0,r0", 1},
        {0x100, {0x17E1, 0x1AC0}, "????", 1},
        {0x100, {0x0205}, "MOV     5,r0", 1},
    };
    CheckRows(cases, std::size(cases));
}

TEST_F(DisasmTest, MatchingLeavesTheErrorWordAndDisassemblyKeepsTheCallers) {
    // The matcher works on the halfwords in DisasmState.Words, so the test fills them directly and
    // needs no target memory. Words[0] stays 0x07E0 throughout; the second halfword alone decides
    // between no match and DI.
    DisasmState.Words[0] = 0x07E0;
    DisasmState.Words[1] = 0x0006;
    MatchOpcode();
    EXPECT_EQ(ArgParseState.ErrorFlag, DisasmNoMatch);
    // An unknown encoding must not count as a 32-bit one, because it is shown as a single halfword
    // and decoding resumes at the next.
    EXPECT_EQ(DisasmState.Is32Bit, 0);
    DisasmState.Words[1] = 0x0160;
    MatchOpcode();
    // A match clears the error left by the failed search before it, so the flag describes the
    // latest search.
    EXPECT_EQ(ArgParseState.ErrorFlag, 0);
    EXPECT_STREQ(DisasmState.Mnemonic, "DI");

    // An error the caller already had. The unmatched encoding below sets the same flag during
    // decoding, so finding 1 afterwards shows that the caller's value was restored, and neither
    // cleared nor replaced by DisasmNoMatch.
    ArgParseState.ErrorFlag = 1;
    char text[DisasmTextSize];
    DisasmState.Words[1] = 0x0006;
    EXPECT_EQ(DisassembleInstruction(0x100, text), 1);
    EXPECT_EQ(ArgParseState.ErrorFlag, 1);
    ArgParseState.ErrorFlag = 0;
}

TEST_F(DisasmTest, SymbolsBesideBranchTargetsGpOperandsCalltAndRegisterVariables) {
    AddSymbols({{"_loop", 0x1010}, {"_var", 0xFEDE0010}, {"_table", 0xFEDE0100}, {"_ct", 0x3100},
                {"_f", 0x2000}});
    // r4 is the base of the LD.W cases below. Their displacement has bit 0 cleared first: 0x8011
    // becomes 0x8010, or -7FF0, and 0xFEDE8000 - 0x7FF0 = 0xFEDE0010, the address of _var.
    RegisterImage[4] = 0xFEDE8000;
    RegisterImage[RegImageSystem + 20] = 0x3000;   // CTBP
    // Entry 5 is at 0x3000 + 2 * 5 = 0x300A. It holds an offset from CTBP, not an address, so
    // 0x100 leads to 0x3100, where _ct lies.
    WriteHalves(0x300A, {0x0100});                 // table entry 5: CTBP + 0x100
    // A function with a register variable in r20 and a static label.
    ProgramCodeRange = {0x2000, 0x100};
    // The function covers 0x2000 to 0x20FF. The same MOV r20,r20 is decoded at 0x2010 and at
    // 0x1010 below, and r20 gets its variable's name at the first address alone.
    AddScope(ScopeFunction, 0x2000, 0x100, "f");
    AddScope(ScopeRegisterVar, 20, 0, "count");
    AddScope(ScopeStatic, 0x2050, 0, "L1");
    // A static in data, placed 8 bytes after _table. For address 0xFEDE010C both s1+4 and _table+C
    // would fit, and the scope record must win over the global symbol.
    AddScope(ScopeStatic, 0xFEDE0108, 0, "s1");

    const RowCase cases[] = {
        {0x1000, {0x0D81}, "BC      1010 _loop ", 1},
        {0x1002, {0x0D81}, "BC      1012", 1},                       // exact symbols only
        {0x100, {0x5724, 0x8011}, "LD.W    -7FF0[r4] _var ,r10", 2},
        {0x100, {0x5724, 0x8015}, "LD.W    -7FEC[r4] _var+4 ,r10", 2},
        {0x100, {0x0205}, "CALLT   5 ; 3100 _ct ", 1},
        {0x2010, {0xA014}, "MOV     r20 count ,r20 count ", 1},
        {0x1010, {0xA014}, "MOV     r20,r20", 1},                    // outside the function
        {0x2040, {0x0D85}, "BR      2050 L1 ", 1},                   // the label beats _f+50
        {0x2040, {0x5724, 0x810D}, "LD.W    -7EF4[r4] s1+4 ,r10", 2},  // the static beats _table+C
    };
    CheckRows(cases, std::size(cases));

    // While the target runs the CALLT table is not read.
    TargetRunState = TargetRunning;
    // The halfword is put in place directly, so the case does not rest on reading code from a
    // running target. The table index 5 is still shown, but without the semicolon, address and
    // symbol that need the table entry.
    DisasmState.Words[0] = 0x0205;
    char text[DisasmTextSize];
    DisassembleInstruction(0x100, text);
    EXPECT_STREQ(text, "CALLT   5");
    // The TearDown of DisasmTest does not reset the run state, so it is put back here.
    TargetRunState = 0;
}

TEST_F(DisasmTest, LongSymbolNamesAreCutWithTheMark) {
    // Three lengths around the limit of 28 characters, the underscore included. 28 is kept whole;
    // 29 and 40 are both cut to 28 and followed by the mark 0xFE, so a name one character too long
    // loses that character and gains the mark.
    const std::string name40 = "_" + std::string(39, 'n');
    const std::string name28 = "_" + std::string(27, 'm');
    const std::string name29 = "_" + std::string(28, 'k');
    AddSymbols({{name40.c_str(), 0x1010}, {name28.c_str(), 0x1020}, {name29.c_str(), 0x1030}});
    struct Case {
        uint32_t Target;
        std::string Expected;
    } cases[] = {
        {0x1010, " " + name40.substr(0, 28) + "\xFE "},
        {0x1020, " " + name28 + " "},
        {0x1030, " " + name29.substr(0, 28) + "\xFE "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Target);
        char text[DisasmTextSize];
        // The limit passed is the last byte of the buffer, which keeps one byte free for the zero.
        // The function returns the position after what it wrote, and the caller ends the string
        // there.
        char* end = AppendSymbolOffset(text, text + sizeof text - 1, c.Target, false);
        *end = 0;
        EXPECT_EQ(text, c.Expected);
    }
}

TEST_F(DisasmTest, ListingLinesAdvanceTheAddressPastEachInstruction) {
    AddSymbols({{"_here", 0x1000}});
    // Six listing lines from twelve halfwords. The last two, 07E0 0006, are no known instruction
    // together: the first is listed alone as unknown, and decoding resumes at 0006, which by
    // itself is MOV r6,r0.
    WriteHalves(0x1000, {0x0621, 0x5678, 0x1234, 0x0000, 0x07E0, 0x0160, 0x0790, 0x007B, 0x5678, 0x1234,
                         0x07E0, 0x0006});
    // The listing's position is this global. Each FormatDisassemblyLine call formats the
    // instruction there and moves it on, so it is set once and the loop passes no address.
    DisasmListAddress = 0x1000;
    const char* expected[] = {
        "00001000 06215678..  MOV     12345678,r1",
        "00001006 0000        NOP     ",
        "00001008 07E00160    DI      ",
        "0000100C 0790007B..  PREPARE 3,8,12345678",
        "00001014 07E0        ????",
        "00001016 0006        MOV     r6,r0",
    };
    // Each address is the previous one plus twice the length in halfwords: PREPARE at 0x100C takes
    // four, so the next line starts at 0x1014. The hexadecimal column shows at most two halfwords,
    // with ".." for the rest, so the length cannot be read from it.
    const uint32_t next[] = {0x1006, 0x1008, 0x100C, 0x1014, 0x1016, 0x1018};
    for (size_t i = 0; i < std::size(expected); ++i) {
        char line[DisasmLineSize];
        FormatDisassemblyLine(1, line);
        EXPECT_STREQ(line, expected[i]);
        EXPECT_EQ(DisasmListAddress, next[i]) << expected[i];
    }

    // Mode 0 prints the line; the label line comes first.
    char captured[CaptureLimit + 1];
    // Set again because the loop above has moved it to 0x1018.
    DisasmListAddress = 0x1006;
    BeginCapture(captured);
    // The result tells whether a label was printed. The second call finds no symbol at exactly
    // 0x1006 and must add nothing, which the captured text below confirms.
    EXPECT_EQ(PrintSymbolLabel(0x1000, 0), 1);
    EXPECT_EQ(PrintSymbolLabel(0x1006, 0), 0);
    char line[DisasmLineSize];
    FormatDisassemblyLine(0, line);
    EndCapture();
    EXPECT_STREQ(captured, "\n_here:\n00001006 0000        NOP     ");
}

TEST_F(DisasmTest, UnreadableCodeShowsThreeQuestionMarksAndLeavesNoAccessError) {
    // The map is filled directly, without a configuration file. UsedWords counts two words for
    // each pair, so 2 stands for the single range 0 to FFFF.
    AccessibleRangeMap.Pairs[0] = {0x0000, 0xFFFF};
    AccessibleRangeMap.UsedWords = 2;
    // The cases lie around the end of the range. What matters is whether the instruction itself
    // fits: NOP at 0xFFFE is shown although the fetch reads further, but a MOV at 0xFFFC that
    // needs a halfword at 0x10000 is not.
    const RowCase cases[] = {
        {0x20000, {0x0000}, "???", 1},
        {0xFFFE, {0x0000}, "NOP     ", 1},           // the fetch reads beyond the range
        {0xFFFC, {0x07E0, 0x0160}, "DI      ", 2},
        {0xFFFE, {0x07E0}, "???", 1},                // the second halfword lies outside
        {0xFFFC, {0x0621, 0x5678}, "???", 1},        // the third halfword lies outside
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.Address);
        std::vector<uint8_t> bytes;
        // Writes just the halfwords of the case. At() is not used here, because its fixed tail
        // would extend the code past the end of the range.
        for (uint16_t h : c.Halves) bytes.insert(bytes.end(), {static_cast<uint8_t>(h), static_cast<uint8_t>(h >> 8)});
        WriteBytes(c.Address, bytes);
        char text[DisasmTextSize];
        EXPECT_EQ(DisassembleAtAddress(c.Address, text), c.Length);
        EXPECT_STREQ(text, c.Text);
        EXPECT_EQ(AccessErrorCode, 0);
    }
    // An access error flagged before the fetch makes the fetch unusable too.
    AccessErrorCode = AccessErrorOutsideMap;
    char text[DisasmTextSize];
    EXPECT_EQ(DisassembleAtAddress(0x100, text), 1);
    EXPECT_STREQ(text, "???");
    EXPECT_EQ(AccessErrorCode, 0);
    // A lost connection: nothing is decoded, and the listing shows no second halfword.
    WriteHalves(0x100, {0x07E0, 0x0160});
    SimCommand("fault lost 0");
    DisasmListAddress = 0x100;
    char line[DisasmLineSize];
    EXPECT_EQ(FormatDisassemblyLine(1, line), 1);
    // The instruction text begins at column 21, after eight address digits, a blank and the
    // hexadecimal column. Columns 13 to 20 are where the second halfword and ".." would appear,
    // and they must be blank.
    EXPECT_EQ(std::string(line).substr(21), "???");
    EXPECT_EQ(std::string(line).substr(13, 8), "        ");
    // The position moves on by one halfword even though nothing was read, so a listing over
    // unreadable code does not stay on the same line.
    EXPECT_EQ(DisasmListAddress, 0x102u);
    EXPECT_EQ(TargetLostFlag, 1);
    EXPECT_EQ(AccessErrorCode, 0);
}

// Whether our text names the instruction objdump names: the first of the
// branch names that share an encoding, and condition names appended.
bool SameMnemonic(const std::string& objdump, const char* text) {
    // Takes our mnemonic up to the first blank and in lower case, as objdump writes it: "BZ
    // 152" becomes "bz".
    std::string ours;
    for (const char* p = text; *p && *p != ' '; ++p) ours += static_cast<char>(std::tolower(*p));
    static const std::pair<const char*, const char*> aliases[] = {
        {"bl", "bc"}, {"be", "bz"}, {"bnl", "bnc"}, {"bne", "bnz"}};
    // For the four shared branch encodings the pair decides alone: objdump's "be" needs our "bz",
    // since our table shows the first name of each.
    for (auto [theirs, first] : aliases)
        if (objdump == theirs) return ours == first;
    // objdump gives the condition as an operand, while our text joins it to the name. A match at
    // the start is therefore enough: "setf" accepts "setfe" and "setfnl".
    for (const char* conditional : {"setf", "sasf", "cmov", "adf", "sbf"})
        if (objdump == conditional) return ours.rfind(conditional, 0) == 0;
    return ours == objdump;
}

// The tool chain's disassembly of compiled programs (fixtures/disasm/*.lst,
// made by listings.sh: address, length in bytes and mnemonic of each
// instruction) against ours over the same code in simulated memory.
TEST_F(DisasmTest, CompiledProgramsDecodeLikeTheToolChainSees) {
    const std::string dir = std::string(FIXTURE_DIR) + "/disasm";
    std::ifstream index(dir + "/index.txt");
    // Without this stop a missing index would simply give a loop with no programs, and the reason
    // for the later failure would be harder to see.
    ASSERT_TRUE(index) << dir;
    int programs = 0;
    for (std::string entry; std::getline(index, entry);) {
        if (entry.empty() || entry[0] == '#') continue;
        std::istringstream fields(entry);
        std::string listing, program;
        fields >> listing >> program;
        SCOPED_TRACE(listing);
        // The program must be in simulated memory before its listing is read, because each listed
        // address is decoded from there. The next entry loads its own program.
        SimCommand("load " + std::string(FIXTURE_DIR) + "/" + program);

        std::ifstream in(dir + "/" + listing);
        ASSERT_TRUE(in);
        int instructions = 0;
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            uint32_t address = 0;
            int bytes = 0;
            std::string mnemonic;
            // The address is hexadecimal but the length is decimal, so the number base is switched
            // between the two fields.
            words >> std::hex >> address >> std::dec >> bytes >> mnemonic;
            char text[DisasmTextSize];
            const int length = DisassembleAtAddress(address, text);
            // Counted before the skip below, so data and reserved encodings are included in the
            // total, though their text and length are not compared.
            ++instructions;
            // objdump's names for data and reserved encodings.
            if (mnemonic[0] == '.' || mnemonic == "rie") continue;
            EXPECT_STRNE(text, "????") << std::hex << address << " " << mnemonic;
            // Our length is in halfwords and the listing's in bytes: a 48-bit instruction has 3 on
            // our side and 6 in the file.
            EXPECT_EQ(2 * length, bytes) << std::hex << address << " " << mnemonic << ": " << text;
            EXPECT_EQ(SameMnemonic(mnemonic, text), true) << std::hex << address << " " << mnemonic << ": " << text;
        }
        // Guards against a listing that is empty or cut short, which would otherwise pass without
        // comparing anything. The count of programs below does the same for the index.
        EXPECT_GT(instructions, 50);
        ++programs;
    }
    EXPECT_GE(programs, 5);
}

// The stop report of a run without stack analysis: the label of the PC, a
// TAB and the instruction there.
TEST(DisasmCliTest, TheStopReportShowsTheDisassembledInstruction) {
    // The process number in the name keeps test runs at the same time out of each other's
    // directory.
    const fs::path dir = fs::temp_directory_path() / ("delvaro_disasm_" + std::to_string(getpid()));
    fs::create_directories(dir);
    ASSERT_TRUE(fs::exists(CliPath())) << CliPath();
    std::ofstream(dir / "DLVV850E2T.CFG") << "MAP 00000000,000FFFFF\nMAP FEDE0000,FEDFFFFF\n"
                                             "MAP FFFF0000,FFFFFFFF\nINIT_PC 00000000\nINIT_SP FEDFFFF0\n";
    const fs::path fixtures = fs::path(FIXTURE_DIR);
    fs::copy_file(fixtures / "calls_fp.elf", dir / "calls_fp.elf", fs::copy_options::overwrite_existing);
    std::ofstream cmds(dir / "cmds.txt", std::ios::binary);
    // The program is loaded into the simulated unit first, then its symbols are entered, so that
    // _leaf is known when the first G names it. The order of G, G and T matters too: T steps on
    // from the stop at 8 into main.
    cmds << "&load calls_fp.elf\n" << ReadWholeFile(fixtures / "calls_fp.sym") << "G =0,_leaf\nG =0,8\nT\n";
    // Closing writes out what is still buffered; without it the debugger could read an incomplete
    // command file.
    cmds.close();
    CliResult r = RunCli(dir, "<cmds.txt\n", "", "HVXSIM_MODE=step:1000");
    // Removed before the status check, because a failed ASSERT leaves the test at once and would
    // leave the directory behind.
    fs::remove_all(dir);
    ASSERT_EQ(r.Status, 0) << r.Err;
    std::string out;
    // Drops the bytes 0xFE and 0xFF from the output, so the comparisons see plain text.
    for (char c : r.Out)
        if (static_cast<unsigned char>(c) != 0xFF && static_cast<unsigned char>(c) != 0xFE) out += c;
    struct Case {
        const char* Command;
        const char* Shown;
    } cases[] = {
        {"G =0,_leaf", "leaf:\t"},   // C names are kept without their "_"
        {"G =0,_leaf", "ADD     -4,r3"},
        {"G =0,8", "JARL    FC _main ,r31"},
        {"T", "ADD     -8,r3"},   // the first instruction of main
    };
    for (const Case& c : cases) {
        const std::string echo = std::string(">") + c.Command + "\n";
        // Finds the first echo of the command, so the two cases for G =0,_leaf look at the same
        // answer, one for the label and one for the instruction.
        const size_t at = out.find(echo);
        ASSERT_NE(at, std::string::npos) << c.Command << "\n" << out;
        // The answer runs from the end of the echo to the next prompt at the start of a line. If
        // no prompt follows, find returns npos, the length becomes very large and substr takes the
        // rest of the output.
        const std::string answer = out.substr(at + echo.size(), out.find("\n>", at + echo.size()) - at - echo.size());
        EXPECT_NE(answer.find(c.Shown), std::string::npos) << c.Command << "\n" << answer;
    }
}

}  // namespace
