// The register table, aliases and the register window's layout and lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/coroutine.h"
#include "base/output.h"
#include "core/argparse.h"
#include "target/registers.h"
#include "target/unwinder.h"

namespace {

// Up to PSW the sampled rows have equal row, number and shadow word; after it the three diverge,
// as CTPC shows with row 39, number 49 and shadow word 40. The image word cannot be derived from
// the alias either: CTBP has alias 20 at system word 20, but ASID has alias 23 at system word 6.
TEST(RegisterTableTest, RowsMatchTheEmulatorNumbersAndTheShadowLayout) {
    struct Case {
        int Row;
        const char* Name;
        const char* Alias;
        int Number, Shadow, Image;
    } cases[] = {
        {0, "R0", "", 0, 0, 0},        {3, "R3", "sp", 3, 3, 3},          {31, "R31", "lp", 31, 31, 31},
        {32, "PC", "", 32, 32, 32},    {38, "PSW", "5", 38, 38, RegImageSystem + 5},
        {39, "CTPC", "16", 49, 40, RegImageSystem + 16},
        {41, "CTBP", "20", 53, 44, RegImageSystem + 20},
        {42, "ASID", "23", 56, 39, RegImageSystem + 6},
    };
    for (const Case& c : cases) {
        const RegisterDesc& r = RegisterTable[c.Row];
        EXPECT_STREQ(r.Name, c.Name);
        EXPECT_STREQ(r.Alias, c.Alias) << c.Name;
        EXPECT_EQ(r.Number, c.Number) << c.Name;
        EXPECT_EQ(r.ShadowWord, c.Shadow) << c.Name;
        EXPECT_EQ(r.ImageWord, c.Image) << c.Name;
    }
    // Every image and shadow word belongs to one register only.
    for (int a = 0; a < RegisterRows; ++a)
        for (int b = a + 1; b < RegisterRows; ++b) {
            EXPECT_NE(RegisterTable[a].ImageWord, RegisterTable[b].ImageWord) << a << " " << b;
            EXPECT_NE(RegisterTable[a].ShadowWord, RegisterTable[b].ShadowWord) << a << " " << b;
        }
}

// The match ignores case and needs a word end after the two letters: "SP+4" and "ep)" pass, while
// "spx" and "sp_" give 65535, the answer for no alias.
TEST(RegisterTableTest, TwoLetterAliases) {
    struct Case {
        const char* Text;
        uint16_t Number;
    } cases[] = {
        {"sp", 3}, {"SP+4", 3}, {"Lp", 31}, {"ep)", 30}, {"hp", 65535}, {"spx", 65535}, {"sp_", 65535}, {"s", 65535},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseRegisterAlias(c.Text), c.Number) << c.Text;
}

TEST(RegisterWindowTest, GroupsAddTheirLines) {
    struct Case {
        uint16_t Options;
        int Lines;
        uint16_t System, Ext, Float;
    } cases[] = {
        {0, 33, NoGroupLine, NoGroupLine, NoGroupLine},
        {RegOptSystemGroup, 44, 33, NoGroupLine, NoGroupLine},
        {RegOptSystemGroup | RegOptExtGroup | RegOptFloatGroup, 46, 33, 44, 45},
        {RegOptFloatGroup, 34, NoGroupLine, NoGroupLine, 33},
    };
    for (const Case& c : cases) {
        RegWindowOptions = c.Options;
        // The layout reads the options and fills RegWindowGroupLines, so it has to run before
        // those are checked.
        EXPECT_EQ(LayoutRegWindow(), c.Lines) << c.Options;
        EXPECT_EQ(RegWindowGroupLines[0], c.System);
        EXPECT_EQ(RegWindowGroupLines[1], c.Ext);
        EXPECT_EQ(RegWindowGroupLines[2], c.Float);
    }
    RegWindowOptions = 0;
}

// The register dialog's text: a value of at most 8 hexadecimal digits (or an
// expression read to its end) is written into the image; anything else
// leaves the register as it was and says so.
TEST(RegisterWindowTest, TheDialogTakesAValueOrWritesNothing) {
    ResetCoroutineState();
    RegWindowOptions = 0;
    ArgParseState.Radix = 16;   // the dialog's digits are hexadecimal; N may have been given before
    struct Case {
        const char* Text;
        bool Taken;
        uint32_t Value;
    } cases[] = {
        {"12345678", true, 0x12345678}, {" abc ", true, 0xABC},   {"0", true, 0},
        {"10+2", true, 0x12},           {"zz", false, 0},          {"12zz", false, 0},
        {"123456789", false, 0},        {"1 2", false, 0},         {"", false, 0},
    };
    for (const Case& c : cases) {
        // The pattern tells a rejected text, which must keep it, from an accepted "0", which must
        // overwrite it.
        RegisterImage[10] = 0x5555AAAA;
        RegisterControlRec control{};
        std::snprintf(control.Text, sizeof control.Text, "%s", c.Text);
        const int32_t taken = RegisterAccess(&control, 0, RegModeFromControl, 10);
        EXPECT_EQ(taken != 0, c.Taken) << "'" << c.Text << "'";
        EXPECT_EQ(RegisterImage[10], c.Taken ? c.Value : 0x5555AAAAu) << "'" << c.Text << "'";
        // The flag is shared parser state; clearing it keeps a rejected text from affecting the
        // next case.
        ArgParseState.ErrorFlag = 0;
    }
}

TEST(RegisterWindowTest, LinesShowLabelValueFieldsAndDecimal) {
    ResetCoroutineState();
    // As a signed number this is -(0x100000000 - 0xFEDFFFF0) = -0x01200010, or -18874384 in the
    // decimal column.
    RegisterImage[3] = 0xFEDFFFF0;
    // 0x25 sets bits 0, 2 and 5, which the PSW line shows as Z, O and ID.
    RegisterImage[RegImageSystem + 5] = 0x25;
    RegWindowOptions = RegOptSystemGroup | RegOptDecimal;
    LayoutRegWindow();
    char line[CaptureLimit + 1];
    FormatRegWindowLine(line, 3);
    EXPECT_EQ(std::string(line), " R3(sp)          FEDFFFF0  (  -18874384)");
    FormatRegWindowLine(line, 33);
    EXPECT_EQ(std::string(line), "");
    FormatRegWindowLine(line, 34 + 5);
    EXPECT_EQ(std::string(line), " PSW(5)          00000025   NP:0 EP:0 ID:1 SAT:0 C:0 O:1 S:0 Z:1");
    RegWindowOptions = 0;
    // R0 and the group headings cannot be edited from the window.
    EXPECT_EQ(EditRegWindowLine(0, 4, 0), 0);
    EXPECT_EQ(EditRegWindowLine(1, 0, 5), 0);
}

// The short displacement joins bits 11-15, signed, with bits 4-6: 0x15D5 holds 2 and 5, giving 2 *
// 16 + 5 * 2 = 0x2A. The long one puts the low six bits of the first word above the second word
// and extends the sign from bit 21, so 0x3F and 0xFFFE give -2.
TEST(UnwinderTest, BranchDisplacements) {
    struct Case {
        uint16_t First, Second;
        int32_t Short, Long;
    } cases[] = {
        {0x0585, 0, 0, 0},          // br .
        {0xFD85, 0, -16, 0},        // bits 11-15 all ones: -16
        {0x15D5, 0, 0x2A, 0},       // br .+0x2a
        {0x0780, 0x00C8, 0, 0xC8},  // jr .+0xc8
        {0x07BF, 0xFFFE, 0, -2},    // jr .-2
    };
    for (const Case& c : cases) {
        // A zero in the table means the decoder is not checked for that row; 0x0585 is named
        // because its expected displacement really is zero.
        if (c.Short || c.First == 0x0585) { EXPECT_EQ(ShortBranchDisp(c.First), c.Short) << c.First; }
        if (c.Long) { EXPECT_EQ(JumpDisp22(c.First, c.Second), c.Long) << c.First; }
    }
}

}  // namespace
