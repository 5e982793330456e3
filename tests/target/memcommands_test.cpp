// The memory editing commands against the simulated unit: the E editor and
// its value lists, the block commands M, F, S and C, the calculator H, the
// port commands PI and PO and the direct accesses under them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/hosthooks.h"
#include "base/output.h"
#include "base/report.h"
#include "target/memcommands.h"
#include "target/runcontrol.h"
#include "tests/target/targetfixture.h"
#include "tests/testmain/typedline.h"

namespace {

constexpr const char* BadAddress = "アドレス指定が誤りです";
constexpr const char* BadData = "データ指定が誤りです";
constexpr const char* TargetRunningText = "ターゲット実行中は使用できません";

class MemCommandsTest : public TargetTest {
protected:
    void SetUp() override {
        TargetTest::SetUp();
        HostStartCore("");
        WriteBytes(0x1000, {0x41, 0x42, 0x43, 0x44, 0xFF, 0xFE, 0x80, 0x7F});
    }
    void TearDown() override {
        TargetLittleEndian = 1;
        CoreHost.ResumeLimit = 100000;
        CoreHost.ConfigFile.clear();
        TargetTest::TearDown();
    }
    // What a line printed after its echo, as UTF-8.
    std::string Run(const std::string& line) { return TypedLineOutput(line); }
    static void SimCommand(const std::string& text) {
        uint8_t command[HVX_COMMAND_BUFFER_SIZE] = {HVX_CMD_TEXT};
        std::memcpy(command + 1, text.c_str(), text.size() + 1);
        ASSERT_EQ(HvxCommand(HvxHandle, command, sizeof command), 0) << text;
    }
    static bool Has(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }
};

TEST_F(MemCommandsTest, EnterLoopStepsJumpsAndEnds) {
    std::string out = Run("E 1000");
    EXPECT_TRUE(Has(out, "\naddress  asc oct  dec hex data\n00001000 'A' 101   65 41  ")) << out;
    out = Run("12");   // written, then the next byte
    EXPECT_EQ(ReadBytes(0x1000, 1)[0], 0x12);
    EXPECT_TRUE(Has(out, "\n00001001 'B' 102   66 42  ")) << out;
    out = Run("");     // an empty line moves on without writing
    EXPECT_TRUE(Has(out, "\n00001002 'C' 103   67 43  ")) << out;
    EXPECT_EQ(ReadBytes(0x1002, 1)[0], 0x43);
    out = Run("-");
    EXPECT_TRUE(Has(out, "\n00001001 'B' 102   66 42  ")) << out;
    out = Run("-");
    EXPECT_TRUE(Has(out, "\n00001000 '.' 022   18 12  ")) << out;
    out = Run("/2000");
    EXPECT_TRUE(Has(out, "\n00002000 '.' 000    0 00  ")) << out;
    out = Run("/(");   // a bad address is reported and the unit stays
    EXPECT_TRUE(Has(out, BadAddress)) << out;
    EXPECT_TRUE(Has(out, "\n00002000 ")) << out;
    out = Run("FE 7F 5");   // a list is written and the loop goes on after it
    EXPECT_EQ(ReadBytes(0x2000, 3), (std::vector<uint8_t>{0xFE, 0x7F, 0x05}));
    EXPECT_TRUE(Has(out, "\n00002003 ")) << out;
    for (const char* bad : {"zz", "'AB", "1 2 3 4 5 6 7 8 9 A B C D E F 10 11"}) {   // a bad list writes nothing
        out = Run(bad);
        EXPECT_TRUE(Has(out, BadData)) << bad << "\n" << out;
        EXPECT_TRUE(Has(out, "\n00002003 ")) << bad << "\n" << out;
        EXPECT_EQ(ReadBytes(0x2003, 1)[0], 0) << bad;
    }
    out = Run("'ab'");
    EXPECT_EQ(ReadBytes(0x2003, 2), (std::vector<uint8_t>{'a', 'b'}));
    EXPECT_TRUE(Has(out, "\n00002005 ")) << out;
    Run(".");
    EXPECT_EQ(MemCommandState.LastEnterAddress, 0x2005u);
    EXPECT_TRUE(CoreWaitsForInput());
    // E alone starts where the last one ended; blanks end it too.
    out = Run("E");
    EXPECT_TRUE(Has(out, "\n00002005 ")) << out;
    Run("   ");
    EXPECT_EQ(Run("H 1").find(BadAddress), std::string::npos);   // back at the prompt
}

TEST_F(MemCommandsTest, EnterLinesOfEachWidth) {
    WriteBytes(0x1100, {0x00, 0x00, 0xC0, 0x3F});
    WriteBytes(0x1108, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0xC0});
    struct Case {
        const char* Command;
        const char* Text;
    } cases[] = {
        {"EW 1004", "\naddress   asc   oct    dec  hex   data\n00001004 '..' 177377   -257 FEFF  "},
        {"ED 1000", "\naddress    asc      oct         dec       hex       data\n"
                    "00001000 'DCBA' 10420641101  1145258561 44434241  "},
        {"ES 1100", "\naddress         float            data\n00001100      1.500000e+00  "},
        {"EL 1108", "\naddress               float                data\n00001108     -2.250000000000000e+000  "},
    };
    for (const Case& c : cases) {
        const std::string out = Run(c.Command);
        EXPECT_TRUE(Has(out, c.Text)) << c.Command << "\n" << out;
        Run(".");
        EXPECT_TRUE(CoreWaitsForInput());
    }
    EXPECT_TRUE(Has(Run("ET 1000"), BadAddress));
}

TEST_F(MemCommandsTest, EnterValueLists) {
    struct Case {
        const char* Command;
        uint32_t Address;
        std::vector<uint8_t> Bytes;   // expected memory; empty: refused
        const char* Error;
        uint32_t Next;
    } cases[] = {
        {"E 3000,12 34,56", 0x3000, {0x12, 0x34, 0x56}, nullptr, 0x3003},
        {"EB 3000,'AB'", 0x3000, {0x41, 0x42}, nullptr, 0x3002},
        {"EW 3000,1234,ABCD", 0x3000, {0x34, 0x12, 0xCD, 0xAB}, nullptr, 0x3004},
        {"ED 3000,12345678", 0x3000, {0x78, 0x56, 0x34, 0x12}, nullptr, 0x3004},
        {"ES 3000,1.5", 0x3000, {0x00, 0x00, 0xC0, 0x3F}, nullptr, 0x3004},
        {"EL 3000,-2.25", 0x3000, {0, 0, 0, 0, 0, 0, 0x02, 0xC0}, nullptr, 0x3008},
        {"EB 3000,'0123456789ABCDEFG'", 0x3000, {}, BadData, 0},     // 17 characters
        {"E 3000,1 2 3 4 5 6 7 8 9 A B C D E F 10 11", 0x3000, {}, BadData, 0},
        {"ES 3000,1.5x", 0x3000, {}, BadData, 0},
        {"E (,1", 0x3000, {}, BadAddress, 0},
        {"E 3000 4", 0x3000, {}, BadAddress, 0},
    };
    for (const Case& c : cases) {
        WriteBytes(c.Address, std::vector<uint8_t>(8, 0xEE));
        MemCommandState.LastEnterAddress = 0;
        const std::string out = Run(c.Command);
        EXPECT_TRUE(CoreWaitsForInput()) << c.Command;
        if (c.Error) {
            EXPECT_TRUE(Has(out, c.Error)) << c.Command << "\n" << out;
            EXPECT_EQ(ReadBytes(c.Address, 8), std::vector<uint8_t>(8, 0xEE)) << c.Command;
            continue;
        }
        EXPECT_FALSE(Has(out, "誤り")) << c.Command << "\n" << out;
        EXPECT_EQ(ReadBytes(c.Address, static_cast<uint32_t>(c.Bytes.size())), c.Bytes) << c.Command;
        EXPECT_EQ(MemCommandState.LastEnterAddress, c.Next) << c.Command;
    }
}

TEST_F(MemCommandsTest, VerifyFailureStopsTheList) {
    // Writes into a hole do not stick: the first unit fails and nothing after it is tried.
    SimCommand("hole 0x4002 0x4002");
    const std::string out = Run("E 4000,1 2 3 4");
    EXPECT_TRUE(Has(out, "Ｖｅｒｉｆｙエラー")) << out;
    SimCommand("hole clear");
    EXPECT_EQ(ReadBytes(0x4000, 4), (std::vector<uint8_t>{1, 2, 0, 0}));
    EXPECT_EQ(MemCommandState.LastEnterAddress, 0x4002u);
}

TEST_F(MemCommandsTest, FillPatternsAndRefusals) {
    struct Case {
        const char* Command;
        std::vector<uint8_t> Bytes;   // 0x5000..0x500F afterwards; empty: refused (error 0)
    } cases[] = {
        {"F 5000,500F,12,34", {0x12, 0x34, 0x12, 0x34, 0x12, 0x34, 0x12, 0x34,
                               0x12, 0x34, 0x12, 0x34, 0x12, 0x34, 0x12, 0x34}},
        {"F 5000,5004,AA", {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"FW 5000,5007,1234 5678", {0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0x78, 0x56, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"FD 5000,500B,11223344", {0x44, 0x33, 0x22, 0x11, 0x44, 0x33, 0x22, 0x11,
                                   0x44, 0x33, 0x22, 0x11, 0, 0, 0, 0}},
        {"FL 5000,500F,1", {}},
        {"F 500F,5000,1", {}},      // end below the start
        {"F 5000,500F", {}},        // no value list
        {"F 5000,500F,(", {}},
    };
    for (const Case& c : cases) {
        WriteBytes(0x5000, std::vector<uint8_t>(16, 0));
        const std::string out = Run(c.Command);
        if (c.Bytes.empty()) {
            EXPECT_TRUE(Has(out, BadAddress)) << c.Command << "\n" << out;
            EXPECT_EQ(ReadBytes(0x5000, 16), std::vector<uint8_t>(16, 0)) << c.Command;
        } else {
            EXPECT_FALSE(Has(out, "誤り")) << c.Command << "\n" << out;
            EXPECT_EQ(ReadBytes(0x5000, 16), c.Bytes) << c.Command;
        }
    }
}

TEST_F(MemCommandsTest, MoveHandlesOverlapBothWays) {
    const std::vector<uint8_t> pattern = {1, 2, 3, 4, 5, 6, 7, 8};
    struct Case {
        const char* Command;
        uint32_t Check;
        std::vector<uint8_t> Bytes;
    } cases[] = {
        {"M 6000,6007,6100", 0x6100, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"M 6000,6007,6002", 0x6000, {1, 2, 1, 2, 3, 4, 5, 6, 7, 8}},   // destination above: backwards
        {"M 6002,6009,6000", 0x6000, {3, 4, 5, 6, 7, 8, 0, 0, 0, 0}},   // destination below: forwards
    };
    for (const Case& c : cases) {
        WriteBytes(0x6000, std::vector<uint8_t>(16, 0));
        WriteBytes(0x6100, std::vector<uint8_t>(16, 0));
        WriteBytes(0x6000, pattern);
        const std::string out = Run(c.Command);
        EXPECT_FALSE(Has(out, "誤り")) << c.Command << "\n" << out;
        EXPECT_EQ(ReadBytes(c.Check, static_cast<uint32_t>(c.Bytes.size())), c.Bytes) << c.Command;
    }
    EXPECT_TRUE(Has(Run("M 6007,6000,6100"), BadAddress));
}

TEST_F(MemCommandsTest, SearchFindsEachMatchOnce) {
    WriteBytes(0x7000, std::vector<uint8_t>(0x40, 0));
    // 4E71 as halfwords at 7004 and 7010, and its bytes at the odd address 7021.
    WriteBytes(0x7004, {0x71, 0x4E});
    WriteBytes(0x7010, {0x71, 0x4E, 0x71, 0x4E, 0x71, 0x4E});
    WriteBytes(0x7021, {0x71, 0x4E});
    struct Case {
        const char* Command;
        std::vector<std::string> Found;   // empty: not found
    } cases[] = {
        {"SW 7000,703F,4E71", {"00007004", "00007010", "00007012", "00007014"}},
        {"SW 7000,703F,4E71,4E71", {"00007010"}},                        // the match goes on after itself
        {"SB 7000,703F,71 4E", {"00007004", "00007010", "00007012", "00007014", "00007021"}},
        {"SW 7000,7004,4E71", {}},                                       // the unit must lie inside
        {"SW 7000,7005,4E71", {"00007004"}},
        {"SD 7000,703F,4E714E71", {"00007010"}},   // 7012 overlaps the match
        {"SB 7000,703F,12345671", {"00007004", "00007010", "00007012", "00007014", "00007021"}},   // masked
        {"S 7000,703F,99", {}},
    };
    for (const Case& c : cases) {
        const std::string out = Run(c.Command);
        EXPECT_FALSE(Has(out, "誤り")) << c.Command << "\n" << out;
        std::vector<std::string> found;
        for (size_t p = out.find("\n0000"); p != std::string::npos; p = out.find("\n0000", p + 1))
            found.push_back(out.substr(p + 1, 8));
        EXPECT_EQ(found, c.Found) << c.Command << "\n" << out;
        EXPECT_EQ(Has(out, "サーチ データは見つかりません"), c.Found.empty()) << c.Command;
    }
    EXPECT_TRUE(Has(Run("SL 7000,703F,1"), BadAddress));
}

TEST_F(MemCommandsTest, CompareReportsEachDifference) {
    std::vector<uint8_t> block(0x900);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7);
    WriteBytes(0x10000, block);
    WriteBytes(0x20000, block);
    std::string out = Run("C 10000,108FF,20000");
    EXPECT_TRUE(Has(out, "\n Ｃｏｍｐａｒｅ 開始\n Ｃｏｍｐａｒｅ ＯＫ")) << out;

    // Differences in the second 1024-byte piece and in the last byte.
    WriteBytes(0x20400, {0xAA});
    WriteBytes(0x208FF, {0x55});
    out = Run("C 10000,108FF,20000");
    EXPECT_TRUE(Has(out, "\n00010400  00  AA  00020400 ")) << out;
    char last[64];
    std::snprintf(last, sizeof last, "\n000108FF  %02X  55  000208FF ", block[0x8FF]);
    EXPECT_TRUE(Has(out, last)) << out;
    EXPECT_TRUE(Has(out, "Ｃｏｍｐａｒｅ 終了")) << out;
    EXPECT_FALSE(Has(out, "Ｃｏｍｐａｒｅ ＯＫ")) << out;
}

TEST_F(MemCommandsTest, InaccessibleRangesAndRunningTarget) {
    std::ofstream(dir / "DLVV850E2T.CFG", std::ios::binary) << "MAP 00000000,000FFFFF\r\n";
    CoreHost.ConfigFile = (dir / "DLVV850E2T.CFG").string();
    HostStartCore("");
    for (const char* command : {"F 200000,20000F,1", "S FFF00,100010,1", "M 200000,200001,1000",
                                "C 1000,200000,0", "E 200000", "E 200000,12"}) {
        const std::string out = Run(command);
        EXPECT_TRUE(Has(out, "\nバス／アドレス／マップエラー")) << command << "\n" << out;
        EXPECT_TRUE(CoreWaitsForInput()) << command;
        EXPECT_EQ(AccessErrorCode, 0) << command;
    }

    LoadLoop();
    HostTypeLine("G");
    ASSERT_TRUE(TargetRunState & 1);
    for (const char* command : {"F 1000,100F,1", "S 1000,100F,1", "M 1000,100F,2000", "C 1000,100F,2000",
                                "PI 1000", "PO 1000,1"}) {
        const std::string out = Run(command);
        EXPECT_TRUE(Has(out, TargetRunningText)) << command << "\n" << out;
    }
}

TEST_F(MemCommandsTest, Calculator) {
    std::string out = Run("H 10,3");
    // 0x00000010 00000003 as a double is a denormal with a three-digit exponent.
    EXPECT_TRUE(Has(out, "\n          oct           dec       hex      asc      float"
                         "\n + :  00000000023           19  00000013  '....'  2.662467e-44"
                         "\n - :  00000000015           13  0000000D  '....'  1.821688e-44"
                         "\ndouble: 3.395193265692655e-313")) << out;
    struct Case {
        const char* Command;
        const char* Line;
    } cases[] = {
        {"H 3F800000", "\n      07740000000   1065353216  3F800000  '?...'  1.000000e+00"},
        {"H 41424344", "\n      10120441504   1094861636  41424344  'ABCD'  1.214142e+01"},
        {"H 1,2", "\n - :  37777777777           -1  FFFFFFFF  '....'"},
        {"H C0000000", "  'ﾀ...'  -2.000000e+00"},
    };
    for (const Case& c : cases) {
        out = Run(c.Command);
        EXPECT_TRUE(Has(out, c.Line)) << c.Command << "\n" << out;
    }
    for (const char* bad : {"H 1,2,3", "H (", "H 1 2"}) EXPECT_TRUE(Has(Run(bad), BadData)) << bad;
}

TEST_F(MemCommandsTest, PortInputLines) {
    WriteBytes(0xF000, {0xA5, 0x3C, 0x0F, 0xF0, 0x81, 0x7E});
    struct Case {
        const char* Command;
        const char* Text;   // null: refused with error 0
    } cases[] = {
        {"PI F000", "PI F000\naddress  : data     : bit data\n0000F000    A5        1010 0101\n"},
        {"PIB F000,F001", "\n0000F000    A5        1010 0101\n0000F001    3C        0011 1100\n"},
        {"PIW F000,F003", "\n0000F000   3CA5       0011 1100 1010 0101\n0000F002   F00F       1111 0000 0000 1111\n"},
        {"PIW F001", nullptr},
        {"PI F001,F000", nullptr},
        {"PI F000 x", nullptr},
        {"PI", nullptr},
    };
    for (const Case& c : cases) {
        const std::string out = Run(c.Command);
        EXPECT_TRUE(CoreWaitsForInput()) << c.Command;
        if (!c.Text) {
            EXPECT_TRUE(Has(out, BadAddress)) << c.Command << "\n" << out;
            EXPECT_FALSE(Has(out, "address  :")) << c.Command;
        } else {
            EXPECT_TRUE(Has(out, c.Text)) << c.Command << "\n" << out;
        }
    }
}

}  // namespace

namespace {

// A clock that moves 10 ms at every reading, so that the key polls of the
// continuous commands come after a fixed amount of work, however fast the
// machine runs it.
uint32_t SteppingClockNow = 0;
uint32_t SteppingClock() { return SteppingClockNow += 10; }

TEST_F(MemCommandsTest, PortInputContinuousUntilKeyAndReadFailure) {
    HostHooks.Ticks = SteppingClock;
    WriteBytes(0xF000, {0x5A});
    // Continuous reading keeps one line (carriage returns) until a key comes.
    CoreHost.ResumeLimit = 3;
    std::string out = Run("PI F000,/C");
    EXPECT_FALSE(CoreWaitsForInput());
    CoreHost.ResumeLimit = 100000;
    const size_t before = CoreHost.CommandOutput.size();
    HostTypeChar('x');
    out += HostPlainText(CoreHost.CommandOutput.substr(before));
    EXPECT_TRUE(CoreWaitsForInput());
    const std::string line = "0000F000    5A        0101 1010";
    EXPECT_TRUE(Has(out, line + "\r" + line)) << out;
    EXPECT_FALSE(Has(out, line + "\n" + line)) << out;

    // With /S every reading is a line of its own.
    CoreHost.ResumeLimit = 3;
    Run("PI F000,/C,/S");
    CoreHost.ResumeLimit = 100000;
    HostTypeChar('x');
    EXPECT_TRUE(CoreWaitsForInput());
    EXPECT_TRUE(Has(HostPlainText(CoreHost.CommandOutput), line + "\n" + line));

    // A read that fails ends the command at once.
    SimCommand("hole 0xF002 0xF002");
    out = Run("PIB F000,F003");
    EXPECT_TRUE(CoreWaitsForInput());
    EXPECT_TRUE(Has(out, "\n0000F001 ")) << out;
    EXPECT_FALSE(Has(out, "0000F002")) << out;
    EXPECT_FALSE(Has(out, "0000F003")) << out;
    SimCommand("hole clear");
}

// A range of port reads as long as the memory map allows keeps the window's
// turns (the core polls for keys) and ends on ESC.
TEST_F(MemCommandsTest, PortInputRangeEndsOnEscape) {
    HostHooks.Ticks = SteppingClock;
    CoreHost.ResumeLimit = 3;
    Run("PIB 0,FFFFF");
    EXPECT_FALSE(CoreWaitsForInput());   // still reading, between two polls
    CoreHost.ResumeLimit = 100000;
    const size_t before = CoreHost.CommandOutput.size();
    HostTypeChar(27);
    const std::string out = HostPlainText(CoreHost.CommandOutput.substr(before));
    EXPECT_TRUE(CoreWaitsForInput());
    EXPECT_FALSE(Has(out, "000FFFFF")) << out.substr(out.size() > 400 ? out.size() - 400 : 0);
    EXPECT_TRUE(Has(Run("PI F000"), "0000F000")) << "the debugger goes on";
}

// A move stops at the first piece outside the map (or past the top of the
// address space) with the map error, in both directions: nothing outside the
// map reaches the unit.
TEST_F(MemCommandsTest, MoveStopsAtTheMapInBothDirections) {
    std::ofstream(dir / "DLVV850E2T.CFG", std::ios::binary)
        << "MAP 00000000,000FFFFF\r\nMAP FFFF0000,FFFFFFFF\r\n";
    CoreHost.ConfigFile = (dir / "DLVV850E2T.CFG").string();
    HostStartCore("");
    WriteBytes(0, {1, 2, 3, 4, 5, 6, 7, 8});
    WriteBytes(0xFFE00, std::vector<uint8_t>(0x200, 0x5A));
    WriteBytes(0x1000, std::vector<uint8_t>(0x400, 0));
    NewLogLines();
    struct Case {
        const char* Command;
        uint32_t Check;
        std::vector<uint8_t> Bytes;   // what the check address holds afterwards
    } cases[] = {
        {"M 10,FFFFFFFF,FFFFFFFF", 0, {1, 2, 3, 4, 5, 6, 7, 8}},            // backwards, past 4 GB
        {"M 1EAF8,FFFFFFFF,FFFFFFFF", 0, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"M 0,FFFF0000,FFFF0010", 0xFFFF0010, {0, 0, 0, 0}},               // backwards, a gap on top
        {"M FFE00,FFFF0000,1000", 0x11FF, {0x5A, 0}},                      // forwards: up to the gap
    };
    for (const Case& c : cases) {
        const std::string out = Run(c.Command);
        EXPECT_TRUE(Has(out, "\nバス／アドレス／マップエラー")) << c.Command << "\n" << out;
        EXPECT_TRUE(CoreWaitsForInput()) << c.Command;
        EXPECT_EQ(AccessErrorCode, 0) << c.Command;
        EXPECT_EQ(ReadBytes(c.Check, static_cast<uint32_t>(c.Bytes.size())), c.Bytes) << c.Command;
        EXPECT_LE(Count(NewLogLines(), "HvxWriteMemory"), 2) << c.Command;
    }
    EXPECT_TRUE(Has(Run("D 0"), "01 02 03 04")) << "the debugger goes on";
}

// A long move keeps the window's turns and ends on ESC.
TEST_F(MemCommandsTest, LongMoveEndsOnEscape) {
    HostHooks.Ticks = SteppingClock;
    CoreHost.ResumeLimit = 3;
    Run("M 0,FFFFFF,1000000");   // backwards
    EXPECT_FALSE(CoreWaitsForInput());
    CoreHost.ResumeLimit = 100000;
    HostTypeChar(27);
    EXPECT_TRUE(CoreWaitsForInput());
    CoreHost.ResumeLimit = 3;
    Run("M 1000000,1FFFFFF,0");   // forwards
    EXPECT_FALSE(CoreWaitsForInput());
    CoreHost.ResumeLimit = 100000;
    HostTypeChar(27);
    EXPECT_TRUE(CoreWaitsForInput());
}

// Fill, search and compare over a long range work in blocks, keep the
// window's turns and end on ESC before the range's end: the fill leaves the
// last byte, the search does not reach the match there, and the compare says
// it ended, not that all was the same.
TEST_F(MemCommandsTest, LongBlockCommandsEndOnEscape) {
    HostHooks.Ticks = SteppingClock;
    WriteBytes(0xFFFF0, {0x12, 0x34, 0x56});
    struct Case {
        const char* Command;
        const char* NotShown;   // what the command would show at its end
    } cases[] = {
        {"SB 0,FFFFF,12,34,56", "000FFFF0"},
        {"C 0,FFFFF,100000", "Ｃｏｍｐａｒｅ ＯＫ"},
        {"F 0,FFFFEF,55", nullptr},
    };
    for (const Case& c : cases) {
        CoreHost.ResumeLimit = 3;
        const size_t before = CoreHost.CommandOutput.size();
        Run(c.Command);
        EXPECT_FALSE(CoreWaitsForInput()) << c.Command;
        CoreHost.ResumeLimit = 100000;
        HostTypeChar(27);
        EXPECT_TRUE(CoreWaitsForInput()) << c.Command;
        const std::string out = HostPlainText(CoreHost.CommandOutput.substr(before));
        if (c.NotShown) { EXPECT_FALSE(Has(out, c.NotShown)) << c.Command << "\n" << out; }
    }
    EXPECT_EQ(ReadBytes(0xFFFFEF, 1), std::vector<uint8_t>{0});
    // A fill to the top of the address space reaches its last byte.
    const std::string out = Run("F FFFFF000,FFFFFFFF,AA");
    EXPECT_FALSE(Has(out, "誤り")) << out;
    EXPECT_EQ(ReadBytes(0xFFFFFFFE, 2), (std::vector<uint8_t>{0xAA, 0xAA}));
}

// A compare whose destination would run past the top of the address space
// stops there with the map error instead of comparing with address 0.
TEST_F(MemCommandsTest, CompareStopsAtTheTopOfTheAddressSpace) {
    WriteBytes(0, {1, 2, 3, 4});
    WriteBytes(0xFFFFFFFE, {1, 2});
    const std::string out = Run("C 0,7,FFFFFFFE");
    EXPECT_TRUE(Has(out, "バス／アドレス／マップエラー")) << out;
    EXPECT_FALSE(Has(out, "00000002")) << out;
    EXPECT_TRUE(Has(Run("D 0"), "01 02 03 04")) << "the debugger goes on";
}

TEST_F(MemCommandsTest, PortOutputWrites) {
    struct Case {
        const char* Command;
        std::vector<uint8_t> Bytes;   // 0xE000..0xE003 afterwards; empty: refused
        const char* Error;
    } cases[] = {
        {"PO E000,A5", {0xA5, 0xEE, 0xEE, 0xEE}, nullptr},
        {"POB E001,1234", {0xEE, 0x34, 0xEE, 0xEE}, nullptr},
        {"POW E002,12345678", {0xEE, 0xEE, 0x78, 0x56}, nullptr},
        {"POD E000,12345678", {0x78, 0x56, 0x34, 0x12}, nullptr},
        {"POW E001,1", {}, BadAddress},
        {"POD E002,1", {}, BadAddress},
        {"POL E000,1", {}, BadAddress},
        {"PO E000", {}, BadData},
        {"PO E000,(", {}, BadData},
        {"PO E000,1,2", {}, BadData},
    };
    for (const Case& c : cases) {
        WriteBytes(0xE000, {0xEE, 0xEE, 0xEE, 0xEE});
        const std::string out = Run(c.Command);
        EXPECT_TRUE(CoreWaitsForInput()) << c.Command;
        if (c.Error) {
            EXPECT_TRUE(Has(out, c.Error)) << c.Command << "\n" << out;
            EXPECT_EQ(ReadBytes(0xE000, 4), (std::vector<uint8_t>{0xEE, 0xEE, 0xEE, 0xEE})) << c.Command;
        } else {
            EXPECT_FALSE(Has(out, "誤り")) << c.Command << "\n" << out;
            EXPECT_EQ(ReadBytes(0xE000, 4), c.Bytes) << c.Command;
        }
    }

    // Repeated writes go on until a key, whatever the program changes meanwhile.
    WriteBytes(0xE000, {0});
    CoreHost.ResumeLimit = 3;
    Run("PO E000,77,/C,2");
    EXPECT_FALSE(CoreWaitsForInput());
    EXPECT_EQ(ReadBytes(0xE000, 1)[0], 0x77);
    WriteBytes(0xE000, {0});
    HostRunCore();   // the window side's timer: more turns of the loop
    EXPECT_FALSE(CoreWaitsForInput());
    EXPECT_EQ(ReadBytes(0xE000, 1)[0], 0x77);
    CoreHost.ResumeLimit = 100000;
    HostTypeChar('x');
    EXPECT_TRUE(CoreWaitsForInput());
}

TEST_F(MemCommandsTest, DirectAccessFollowsTheTargetByteOrder) {
    WriteBytes(0xD000, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88});
    EXPECT_EQ(IoRead8(0xD000), 0x11);
    EXPECT_EQ(IoRead16(0xD000), 0x2211);
    EXPECT_EQ(IoRead32(0xD000), 0x44332211u);
    uint8_t eight[8];
    IoRead64(0xD000, eight);
    EXPECT_EQ(std::vector<uint8_t>(eight, eight + 8), ReadBytes(0xD000, 8));
    ReadTarget64(0xD000, eight);
    uint64_t value;
    std::memcpy(&value, eight, 8);
    EXPECT_EQ(value, 0x8877665544332211ull);

    TargetLittleEndian = 0;
    EXPECT_EQ(IoRead16(0xD000), 0x1122);
    EXPECT_EQ(IoRead32(0xD000), 0x11223344u);
    IoRead64(0xD000, eight);
    EXPECT_EQ(eight[0], 0x88);
    ReadTarget64(0xD000, eight);
    std::memcpy(&value, eight, 8);
    EXPECT_EQ(value, 0x4433221188776655ull);   // the words swapped, each read as the memory layer reads it

    IoWrite16(0xD000, 0xA1B2);
    IoWrite32(0xD004, 0x01020304);
    EXPECT_EQ(ReadBytes(0xD000, 8), (std::vector<uint8_t>{0xA1, 0xB2, 0x33, 0x44, 0x01, 0x02, 0x03, 0x04}));
    uint8_t out[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    IoWrite64(0xD000, out);   // reversed in place, then written
    EXPECT_EQ(out[0], 8);
    EXPECT_EQ(ReadBytes(0xD000, 8), (std::vector<uint8_t>{8, 7, 6, 5, 4, 3, 2, 1}));
    value = 0x0102030405060708ull;
    std::memcpy(eight, &value, 8);
    WriteTarget64(0xD000, eight);   // high word at the lower address
    EXPECT_EQ(ReadBytes(0xD000, 8), (std::vector<uint8_t>{4, 3, 2, 1, 8, 7, 6, 5}));
    TargetLittleEndian = 1;

    // A failed read gives 0 and leaves the library's code in the error word.
    SimCommand("hole 0xD000 0xD00F");
    ArgParseState.ErrorFlag = 0;
    EXPECT_EQ(IoRead32(0xD000), 0u);
    EXPECT_NE(ArgParseState.ErrorFlag, 0);
    ArgParseState.ErrorFlag = 0;
    SimCommand("hole clear");
}

TEST(MemCommandsTextTest, BitPatterns) {
    struct Case {
        uint32_t Value;
        int Bytes;
        const char* Text;
    } cases[] = {
        {0xA5, 1, "1010 0101"},
        {0x80FF, 2, "1000 0000 1111 1111"},
        {0x0102A0F0, 4, "0000 0001 0000 0010 1010 0000 1111 0000"},
    };
    for (const Case& c : cases) {
        char text[48];
        FormatBitPattern(c.Value, c.Bytes, text);
        EXPECT_STREQ(text, c.Text);
    }
}

}  // namespace
