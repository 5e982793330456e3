// The memory dump: the D command's formats over memory written into the
// simulated target, its argument rules and limits, and the memory window's
// line builder; with the value texts it shares with the memory commands.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/output.h"
#include "base/report.h"
#include "base/textscreen.h"
#include "target/memdump.h"
#include "target/valuetext.h"
#include "tests/target/targetfixture.h"
#include "tests/testmain/typedline.h"

namespace {

class MemDumpTest : public TargetTest {
protected:
    void SetUp() override {
        TargetTest::SetUp();
        HostStartCore("");
        // A line of assorted bytes, a float, a double and an extended 1.0.
        WriteBytes(0x1000, {0x41, 0x42, 0x43, 0x44, 0xFF, 0xFE, 0x80, 0x7F,
                            0x00, 0x01, 0x10, 0x20, 0x30, 0x31, 0x32, 0x33});
        WriteBytes(0x1100, {0x00, 0x00, 0xC0, 0x3F});
        WriteBytes(0x1108, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0xC0});
        WriteBytes(0x1200, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F});
    }
    void TearDown() override {
        CoreHost.ConfigFile.clear();
        TargetTest::TearDown();
    }
    // What a command line printed after its echo, as UTF-8.
    std::string Run(const std::string& line) { return TypedLineOutput(line); }
};

TEST_F(MemDumpTest, FormatsByWidthAndRadix) {
    struct Case {
        const char* Command;
        const char* Line;
    } cases[] = {
        {"D 1000,/H", "\n00001000  41 42 43 44 FF FE 80 7F  00 01 10 20 30 31 32 33  ABCD....... 0123\n"},
        {"DW 1000,/H", "\n00001000  4241 4443 FEFF 7F80  0100 2010 3130 3332  ABCD....... 0123\n"},
        {"DD 1000,/H", "\n00001000  44434241 7F80FEFF  20100100 33323130  ABCD....... 0123\n"},
        {"DB 1000,,8,/D", "\n00001000    65   66   67   68    -1   -2 -128  127  ABCD....\n"},
        {"DW 1000,,4,/D", "\n00001000   16961  17475    -257  32640  ABCD....\n"},
        {"DD 1000,,2,/D", "\n00001000   1145258561   2139160319  ABCD....\n"},
        {"DB 1000,,4,/O", "\n00001000  101 102  103 104  ABCD\n"},
        {"DW 1000,,2,/O", "\n00001000  041101  042103  ABCD\n"},
        {"DD 1000,,1,/O", "\n00001000  10420641101  ABCD\n"},
        {"DS 1100,/H", "\n00001100  00 00 C0 3F      1.500000e+00\n"},
        {"DL 1108", "\n00001108  00 00 00 00 00 00 02 C0     -2.250000000000000e+000\n"},
        {"DA 1000,,8", "\n00001000  ABCD....\n"},
    };
    for (const Case& c : cases) {
        const std::string out = Run(c.Command);
        EXPECT_NE(out.find(c.Line), std::string::npos) << c.Command << "\n---\n" << out;
        EXPECT_EQ(out.find("アドレス指定"), std::string::npos) << c.Command;
    }
}

TEST_F(MemDumpTest, DefaultsContinuationAndLimits) {
    // One line in the command window; D alone goes on where it stopped, in
    // the radix that was chosen last.
    EXPECT_NE(Run("D 1000,/H").find("\n00001000  41 "), std::string::npos);
    EXPECT_EQ(LastDumpState.NextAddress, 0x1010u);
    std::string out = Run("D");
    EXPECT_NE(out.find("\n00001010  00 00"), std::string::npos) << out;
    EXPECT_EQ(out.find("00001020"), std::string::npos) << out;

    struct Case {
        const char* Command;
        bool Refused;
        int Lines;
    } cases[] = {
        {"DB 0,,20", false, 1},    // 32 bytes a line
        {"DB 0,,21", true, 0},     // 33 is too many
        {"DA 0,,80", false, 1},    // ASCII allows 128
        {"DA 0,,81", true, 0},
        {"DB 0,,0", true, 0},
        {"D 1010,1000", true, 0},  // an end below the start
        {"D 1000,103F", false, 4},
        {"D FFFFFFE0,FFFFFFFF", false, 2},
        {"D FFFFFFF8,FFFFFFFF,8", false, 1},   // stops where the address wraps to 0
    };
    for (const Case& c : cases) {
        out = Run(c.Command);
        EXPECT_EQ(out.find("アドレス指定が誤りです") != std::string::npos, c.Refused) << c.Command << "\n" << out;
        int lines = 0;
        for (size_t p = out.find('\n'); p != std::string::npos; p = out.find('\n', p + 1))
            if (p + 1 < out.size() && out[p + 1] != ' ' && out[p + 1] != '>') ++lines;
        EXPECT_EQ(lines, c.Lines) << c.Command << "\n" << out;
    }
}

TEST_F(MemDumpTest, AsciiColumnKeepsDoubleByteCharactersWhole) {
    // "A", "あ" (82 A0), then a character (82 80) split by the end of the line.
    WriteBytes(0x2000, {0x41, 0x82, 0xA0, 0x82, 0x80, 0x42, 0x43, 0x44});
    const std::string out = Run("DA 2000,2007,4");
    EXPECT_NE(out.find("\n00002000  Aあ.\n00002004  .BCD"), std::string::npos) << out;
    // The byte form shows the same column after the values.
    EXPECT_NE(Run("DB 2000,,4,/H").find("41 82  A0 82  Aあ."), std::string::npos);
}

TEST_F(MemDumpTest, InaccessibleStartIsReportedOnce) {
    std::ofstream(dir / "DLVV850E2T.CFG", std::ios::binary) << "MAP 00000000,000FFFFF\r\n";
    CoreHost.ConfigFile = (dir / "DLVV850E2T.CFG").string();
    HostStartCore("");
    const std::string out = Run("D 200000,2000FF");
    EXPECT_NE(out.find("\nバス／アドレス／マップエラー"), std::string::npos) << out;
    EXPECT_EQ(out.find("00200000"), std::string::npos) << out;
    EXPECT_EQ(AccessErrorCode, 0);
}

TEST_F(MemDumpTest, WindowLinesWithMarkersAndUnits) {
    struct Case {
        uint32_t Start, UnitIndex;
        int Line, Column;
        const char* Text;
    } cases[] = {
        {0x1000, 2, 0, 0, "00001000   44434241 7F80FEFF  20100100 33323130 "},
        {0x1000, 2, 0, 3, "00001000+C 44434241 7F80FEFF  20100100 33323130 "},
        {0x1000, 2, 0, 5, "00001000+* 44434241 7F80FEFF  20100100 33323130 "},
        {0x0FF0, 0, 1, 0, "00001000   41 42 43 44 FF FE 80 7F  00 01 10 20 30 31 32 33 "},
        {0x1000, 6, 0, 0, "00001000   ABCD....... 0123................"},
        {0x1100, 3, 0, 0, "00001100        1.500000e+00"},
        {0x1200, 5, 0, 0, "00001200        1.000000000000000e+000"},
    };
    for (const Case& c : cases) {
        MemDumpSettingsRec m{};
        m.Start = c.Start;
        m.UnitIndex = c.UnitIndex;
        m.Recompute = 1;
        char buffer[CaptureLimit + 1];
        DumpToBuffer(buffer, c.Line, &m, c.Column);
        EXPECT_STREQ(buffer, c.Text) << c.UnitIndex << " " << c.Column;
        EXPECT_EQ(m.Recompute, 0u);
    }
    // Recompute only: the settings are completed, nothing is formatted.
    MemDumpSettingsRec m{};
    m.UnitIndex = 1;
    m.Radix = DumpRadixOctal;
    m.Recompute = 2;
    char buffer[CaptureLimit + 1] = "x";
    DumpToBuffer(buffer, 0, &m, 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(m.Recompute, 1u);
    EXPECT_EQ(m.Items, 4u);
    EXPECT_EQ(m.UnitSize, 2u);
    EXPECT_EQ(m.ColumnWidth, 6u);
    EXPECT_STREQ(m.Format, "%06lo ");
}

TEST(ValueTextTest, AsciiCells) {
    struct Case {
        std::vector<int> Bytes;
        const char* Cells;
    } cases[] = {
        {{0x41, 0x20, 0x7E, 0x7F}, "A ~."},
        {{0x82, 0xA0, 0x41}, "\x82\xA0" "A"},     // a lead and its trail
        {{0x41, 0x82}, "A."},                      // a lead at the end waits as "."
        {{0x82, 0x0A, 0x41}, "..A"},               // no valid trail: both as themselves
        {{0xB1, 0xDF, 0xA0, 0xE0}, "\xB1\xDF\xA0."},
    };
    for (const Case& c : cases) {
        char cells[16] = {};
        ResetAsciiCell();
        for (size_t i = 0; i < c.Bytes.size(); ++i) AsciiCell(cells + i, c.Bytes[i]);
        EXPECT_STREQ(cells, c.Cells);
    }
    char text[8];
    FormatAsciiWord(0x41828A42, text);   // most significant byte first
    EXPECT_STREQ(text, "A\x82\x8A" "B");
    FormatAsciiHalf(0x8231, text);   // "1" is no trail byte
    EXPECT_STREQ(text, ".1");
}

TEST(ValueTextTest, FloatingTexts) {
    struct Case {
        double Value;
        int Precision;
        const char* Text;
    } cases[] = {
        {1.0, 15, "1.000000000000000e+000"},
        {-1.0e-300, 15, "-1.000000000000000e-300"},
        {1.5, 6, "1.500000e+00"},
        {-0.25, 6, "-2.500000e-01"},
        {0.0, 6, "0.000000e+00"},
    };
    for (const Case& c : cases) {
        char text[32];
        FormatDoubleText(c.Value, text, c.Precision);
        EXPECT_STREQ(text, c.Text) << c.Value;
    }

    struct Extended {
        std::vector<uint8_t> Bytes;
        const char* Text;
    } extended[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}, "1.000000000000000e+000"},
        {{0, 0, 0, 0, 0, 0, 0, 0xA0, 0x00, 0xC0}, "-2.500000000000000e+000"},
        {{0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x00}, "0.000000000000000e+000"},
        {{0, 0, 0, 0, 0, 0, 0, 0x80, 0xFE, 0x7F}, "      ???            "},   // beyond a double
    };
    for (const Extended& e : extended) {
        char text[32];
        FormatExtended(e.Bytes.data(), text, 15);
        EXPECT_STREQ(text, e.Text);
    }
}

}  // namespace
