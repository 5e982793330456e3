// Flash memory through the debugger: a configuration with a flash area over
// the simulated unit's flash, writes that stay in the sector buffer until a
// run, a step, ZF FLUSH or EXIT programs them, erase before programming,
// faults of the flash device, the ZF command, and the flash device files.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "base/report.h"
#include "core/interpreter.h"
#include "target/flashbuffer.h"
#include "target/flashprog.h"
#include "target/registers.h"
#include "tests/target/targetfixture.h"
#include "tests/testmain/typedline.h"

namespace {

constexpr uint32_t FlashStart = 0x100000;
constexpr char TwoSectorArea[] = "FLASH_MEM 00100000,0011FFFF,NO,16\r\n";   // two sectors of 64 KB

class FlashTest : public TargetTest {
protected:
    void SetUp() override {
        TargetTest::SetUp();
        FlashDeviceDirectory = (dir / "FROM").string();
    }
    void TearDown() override {
        FlashBufFree();
        FlashTableSent = 0;
        FlashDeviceDirectory.clear();
        CoreHost.ConfigFile.clear();
        LanguageFlag = 1;
        TargetTest::TearDown();
    }
    // Starts the core with a configuration of these lines.
    void Start(const std::string& config) {
        FlashBufFree();
        FlashTableSent = 0;
        std::ofstream(dir / "DLVV850E2T.CFG", std::ios::binary) << config;
        CoreHost.ConfigFile = (dir / "DLVV850E2T.CFG").string();
        HostStartCore("");
        ASSERT_TRUE(CoreWaitsForInput());
        LoadLoop();
    }
    std::string Run(const std::string& line) { return TypedLineOutput(line); }
    static void Write(uint32_t address, const std::vector<uint8_t>& bytes) {
        WriteTargetBlock(bytes.data(), address, static_cast<uint16_t>(bytes.size()));
    }
    // Index of the first log line holding `text`, or -1.
    static int FirstLine(const std::vector<std::string>& lines, const std::string& text) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(text) != std::string::npos) return static_cast<int>(i);
        return -1;
    }
    bool StatusTextHas(const std::string& text) {
        return std::any_of(CoreHost.StatusTexts.begin(), CoreHost.StatusTexts.end(),
                           [&](const std::string& t) { return t.find(text) != std::string::npos; });
    }
};

const std::vector<uint8_t> Data = {0x12, 0x34, 0x56, 0x78};
const std::vector<uint8_t> Erased = {0xFF, 0xFF, 0xFF, 0xFF};

TEST_F(FlashTest, WritesStayInTheBufferUntilARunAStepZfOrExit) {
    struct Case {
        const char* Trigger;
        uint32_t StatusAfter;   // the probe of the written sector afterwards
    } cases[] = {
        {"ZF FLUSH", FlashProbeInArea | FlashSectorValid},
        {"T", FlashProbeInArea | FlashSectorInvalid},   // a run may change memory: read again later
        {"EXIT", FlashProbeInArea | FlashSectorValid},
    };
    for (const Case& c : cases) {
        Start(TwoSectorArea);
        Run("ZF ERASE,100000");   // the unit keeps what the case before programmed
        NewLogLines();
        Write(FlashStart + 0x10, Data);
        // The sector came from the target first; nothing was written to it.
        std::vector<std::string> log = NewLogLines();
        EXPECT_EQ(Count(log, "HvxReadMemory addr=0x00100000"), 1) << c.Trigger;
        EXPECT_EQ(Count(log, "HvxReadMemory addr=0x0010F000"), 1) << c.Trigger;
        EXPECT_EQ(Count(log, "HvxWriteMemory"), 0) << c.Trigger;
        EXPECT_EQ(Count(log, "HvxSetDataEx"), 0) << c.Trigger;
        EXPECT_EQ(ReadBytes(FlashStart + 0x10, 4), Erased) << c.Trigger;
        EXPECT_EQ(FlashBufProbe(FlashStart + 0x10), FlashProbeInArea | FlashSectorDirty);
        EXPECT_EQ(FlashBufProbe(FlashStart + 0x10000), FlashProbeInArea | FlashSectorInvalid);
        EXPECT_EQ(ReadTargetWord(FlashStart + 0x10), 0x78563412u) << c.Trigger;   // from the buffer
        EXPECT_EQ(ExitQuestionStringId(), FlashDirtyExitString);

        HostTypeLine(c.Trigger);
        EXPECT_EQ(ReadBytes(FlashStart + 0x10, 4), Data) << c.Trigger;
        EXPECT_EQ(ReadBytes(FlashStart, 4), Erased) << c.Trigger;
        EXPECT_EQ(ReadBytes(FlashStart + 0x10000, 4), Erased) << c.Trigger;
        // Only the dirty sector: erased, then programmed in pieces of 1024 bytes.
        log = NewLogLines();
        EXPECT_EQ(Count(log, "HvxSetDataEx block=24"), 1) << c.Trigger;
        EXPECT_EQ(Count(log, "HvxSetDataEx block=23 size=1036"), 64) << c.Trigger;
        EXPECT_LT(FirstLine(log, "block=24"), FirstLine(log, "block=23")) << c.Trigger;
        EXPECT_EQ(FlashBufProbe(FlashStart + 0x10), c.StatusAfter) << c.Trigger;
        EXPECT_EQ(ExitQuestionStringId(), PlainExitString);
        EXPECT_EQ(ArgParseState.ErrorFlag, 0) << c.Trigger;
    }
    EXPECT_TRUE(CoreHost.FrameClosed);
}

TEST_F(FlashTest, PartialWriteKeepsTheRestOfTheSectorAndErasesFirst) {
    Start(TwoSectorArea);
    Write(FlashStart, std::vector<uint8_t>(16, 0xF0));
    Run("ZF FLUSH");
    ASSERT_EQ(ReadBytes(FlashStart, 16), std::vector<uint8_t>(16, 0xF0));
    EXPECT_NE(Run("ZF CLEAR").find("Flash ROM buffer all clear!"), std::string::npos);
    EXPECT_EQ(FlashBufProbe(FlashStart), FlashProbeInArea | FlashSectorInvalid);

    // The same value read from the target changes nothing.
    WriteTargetByte(FlashStart + 5, 0xF0);
    EXPECT_EQ(FlashBufProbe(FlashStart), FlashProbeInArea | FlashSectorValid);
    // 0x0F over 0xF0 needs an erase: programming alone would leave 0x00.
    WriteTargetByte(FlashStart + 4, 0x0F);
    EXPECT_EQ(FlashBufProbe(FlashStart), FlashProbeInArea | FlashSectorDirty);
    Run("ZF FLUSH");
    std::vector<uint8_t> expected(16, 0xF0);
    expected[4] = 0x0F;
    EXPECT_EQ(ReadBytes(FlashStart, 16), expected);
    EXPECT_EQ(ReadBytes(FlashStart + 16, 4), Erased);
}

TEST_F(FlashTest, DeviceFaultIsReportedKeepsTheErrorAndTheDirtySector) {
    Start(TwoSectorArea);
    Write(FlashStart, Data);
    Run("&fault flashdev");

    std::string out = Run("ZF FLUSH");
    EXPECT_NE(out.find("\n Flash ROM Device Error!"), std::string::npos) << out;
    EXPECT_EQ(InterpreterLine.PreviousLineError, FlashDeviceError);
    EXPECT_EQ(FlashBufProbe(FlashStart), FlashProbeInArea | FlashSectorDirty);
    EXPECT_EQ(FlashAbortFlag, FlashDeviceError);

    // A step does not start while the sector cannot be programmed.
    CoreHost.StatusTexts.clear();
    NewLogLines();
    Run("T");
    EXPECT_TRUE(StatusTextHas("Flash ROM Device Error!"));
    EXPECT_EQ(InterpreterLine.PreviousLineError, FlashDeviceError);
    EXPECT_EQ(Count(NewLogLines(), "HvxStep"), 0);
    EXPECT_EQ(RegPc(), LoopAddress);
    EXPECT_EQ(FlashBufProbe(FlashStart), FlashProbeInArea | FlashSectorDirty);
    EXPECT_EQ(ReadBytes(FlashStart, 4), Erased);

    // Once the device works again the same data goes in.
    Run("&fault none");
    Run("ZF FLUSH");
    EXPECT_EQ(InterpreterLine.PreviousLineError, 0);
    EXPECT_EQ(ReadBytes(FlashStart, 4), Data);
}

TEST_F(FlashTest, ZfSubCommands) {
    Start(TwoSectorArea);
    Write(FlashStart + 0x10000, Data);
    struct Case {
        const char* Command;
        std::vector<const char*> Shown;
        uint16_t Error;
    } cases[] = {
        {"ZF STAT",
         {"\n\n=== Flash ROM status / Address:00100000 - 0011FFFF\n Sec.,      Address      , Status\n"
          "   0 , 00100000-0010FFFF , Invalid\n   1 , 00110000-0011FFFF , Dirty"},
         0},
        {"ZF S,110004", {"Address:00100000 - 0011FFFF", "\n   1 , 00110000-0011FFFF , Dirty\n>"}, 0},
        {"ZF FLUSH",
         {"\n Flash ROM [00110000-0011FFFF] Sect.Erase. Please wait.\r Flash ROM [00110000-0011FFFF] "
          "Sect.Erase. Complete.   ",
          "\r Flash ROM [00110000-0011FFFF] Sect.Write. Complete.   "},
         0},
        {"ZF ERASE,100000",
         {"\n Flash ROM [00100000-0011FFFF] CHIP-Erase. Please wait.",
          "\r Flash ROM [00100000-0011FFFF] CHIP-Erase. Complete.   "},
         0},
        {"ZF ERASE,200000", {"\n Flash ROM Address Error!"}, FlashAddressError},
        {"ZF E", {"アドレス指定が誤りです"}, 1},
        {"ZF CLEAR,110000", {"\r Flash ROM [00110000-0011FFFF] Buffer clear Complete.   "}, 0},
        {"ZF QUIT", {"コマンドのフォーマットが不正です"}, 1},
        {"ZX", {"コマンド エラー"}, 1},
        {"ZF", {"\nZF command  (Flash ROM command)  *** Flash Rev. 1.30 ***", "\nZF Stat[,adr]\t... Flash ROM Staus display"}, 0},
    };
    for (const Case& c : cases) {
        const std::string out = Run(c.Command);
        for (const char* text : c.Shown) EXPECT_NE(out.find(text), std::string::npos) << c.Command << "\n---\n" << out;
        EXPECT_EQ(InterpreterLine.PreviousLineError, c.Error) << c.Command;
    }
    // The chip erase emptied the area in the unit; the stat of an address
    // outside every area prints nothing.
    EXPECT_EQ(ReadBytes(FlashStart + 0x10000, 4), Erased);
    EXPECT_EQ(Run("ZF STAT,200000").find("Flash ROM"), std::string::npos);
}

TEST_F(FlashTest, BlockAcrossSectorsDirtiesBothAndProgramsBoth) {
    // 32 sectors of 4 KB in the buffer and in the unit; a device type, so
    // that ZF ERASE erases sector by sector.
    Start("FLASH_MEM2 00100000,1,1000:32,16\r\n");
    Run("&flash sector 4096");
    const std::vector<uint8_t> block = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    Write(FlashStart + 0xFF8, block);
    EXPECT_EQ(FlashBufProbe(FlashStart), FlashProbeInArea | FlashSectorDirty);
    EXPECT_EQ(FlashBufProbe(FlashStart + 0x1000), FlashProbeInArea | FlashSectorDirty);
    EXPECT_EQ(FlashBufProbe(FlashStart + 0x2000), FlashProbeInArea | FlashSectorInvalid);
    NewLogLines();
    Run("ZF FLUSH");
    EXPECT_EQ(ReadBytes(FlashStart + 0xFF8, 16), block);
    EXPECT_EQ(Count(NewLogLines(), "HvxSetDataEx block=24"), 2);
    Run("ZF ERASE,100000");
    EXPECT_EQ(Count(NewLogLines(), "HvxSetDataEx block=24"), 32);
    EXPECT_EQ(ReadBytes(FlashStart + 0xFF8, 16), std::vector<uint8_t>(16, 0xFF));
}

TEST_F(FlashTest, FillIntoTheAreaGoesThroughTheBufferAndIsProgrammed) {
    // The plain memory around the area reads 0 before each fill.
    struct Case {
        const char* Command;
        uint32_t First, Last;          // the range
        std::vector<uint8_t> Pattern;
    } cases[] = {
        {"F FFFF0,120011,AA", 0xFFFF0, 0x120011, {0xAA}},   // the whole area between two plain ends
        {"FW FFFFE,100003,1234 5678", 0xFFFFE, 0x100003, {0x34, 0x12, 0x78, 0x56}},
        {"F 11FFFE,120001,1,2", 0x11FFFE, 0x120001, {1, 2}},
        {"FD 100010,10001F,11223344", 0x100010, 0x10001F, {0x44, 0x33, 0x22, 0x11}},
    };
    for (const Case& c : cases) {
        Start(TwoSectorArea);
        Run("ZF ERASE,100000");
        WriteBytes(0xFFFF0, std::vector<uint8_t>(16, 0));
        WriteBytes(0x120000, std::vector<uint8_t>(32, 0));
        const std::string out = Run(c.Command);
        EXPECT_EQ(InterpreterLine.PreviousLineError, 0) << c.Command << "\n" << out;
        EXPECT_FALSE(StatusTextHas("cannot be written")) << c.Command;
        // F writes the dirty sectors back itself.
        EXPECT_EQ(ExitQuestionStringId(), PlainExitString) << c.Command;
        const uint32_t from = c.First - 2, to = c.Last + 2;
        std::vector<uint8_t> unit;
        for (uint32_t a = from; a <= to; a += 0x8000) {
            const std::vector<uint8_t> piece = ReadBytes(a, std::min<uint32_t>(to - a + 1, 0x8000));
            unit.insert(unit.end(), piece.begin(), piece.end());
        }
        for (uint32_t a = from; a <= to; ++a) {
            const bool inArea = a >= FlashStart && a <= 0x11FFFF;
            const uint8_t expected = a < c.First || a > c.Last ? (inArea ? 0xFF : 0)
                                                                : c.Pattern[(a - c.First) % c.Pattern.size()];
            if (unit[a - from] != expected) {
                ADD_FAILURE() << c.Command << ": " << std::hex << a << " holds " << int{unit[a - from]}
                              << ", not " << int{expected};
                break;
            }
        }
        // The debugger's own reads agree with the unit.
        const uint32_t inside = std::max(c.First, FlashStart);
        EXPECT_EQ(ReadTargetByte(inside), c.Pattern[(inside - c.First) % c.Pattern.size()]) << c.Command;
    }
}

// A block that runs from plain memory into a flash area (or out of one) is
// split at the area's edge: each part goes its own way, and RD and M end
// as they do for plain memory.
TEST_F(FlashTest, BlocksAcrossAnAreasEdgeAreSplitThere) {
    std::vector<uint8_t> bytes(16);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(0xA0 + i);
    std::string record = "S2140FFFF8";
    unsigned sum = 0x14 + 0x0F + 0xFF + 0xF8;
    char hex[4];
    for (uint8_t b : bytes) {
        std::snprintf(hex, sizeof hex, "%02X", b);
        record += hex;
        sum += b;
    }
    std::snprintf(hex, sizeof hex, "%02X", ~sum & 0xFF);
    std::ofstream(dir / "EDGE.S", std::ios::binary) << record << hex << "\r\nS9030000FC\r\n";
    struct Case {
        const char* Command;
        uint32_t First;   // where the 16 bytes land
        const char* Ends;
    } cases[] = {
        {"RD", 0xFFFF8, "Complete: 000FFFF8-00100007"},
        {"M FFFE0,FFFEF,FFFF8", 0xFFFF8, nullptr},
        {"M FFFE0,FFFEF,11FFF8", 0x11FFF8, nullptr},
    };
    for (const Case& c : cases) {
        Start(TwoSectorArea);
        Run("ZF ERASE,100000");
        WriteBytes(0xFFFE0, bytes);
        WriteBytes(0xFFFF8, std::vector<uint8_t>(8, 0));
        WriteBytes(0x120000, std::vector<uint8_t>(8, 0));
        CoreHost.StatusTexts.clear();
        const std::string line = c.Command == std::string("RD") ? "RD " + (dir / "EDGE.S").string() : c.Command;
        const std::string out = Run(line);
        EXPECT_FALSE(StatusTextHas("cannot be written")) << c.Command;
        EXPECT_EQ(out.find("エラー"), std::string::npos) << c.Command << "\n" << out << "\n" << (CoreHost.StatusTexts.empty() ? "" : CoreHost.StatusTexts.back());
        if (c.Ends) {
            EXPECT_NE(out.find(c.Ends), std::string::npos) << c.Command << "\n" << out;
        }
        // Both parts reached the unit (the area's part once the sector is written).
        EXPECT_EQ(ReadBytes(c.First, 16), bytes) << c.Command;
        std::vector<uint8_t> read(16);
        ReadTargetBlock(read.data(), c.First, 16);
        EXPECT_EQ(read, bytes) << c.Command;
    }
}

// The debugger's own block transfers over the area's last bytes and the
// plain memory after it, while the sector is dirty: each part goes its own
// way, and a transfer whose pieces would not advance fails instead of
// spinning (a read, a write, and M over the same edge).
TEST_F(FlashTest, BlockTransfersOverTheAreasEndEndWithEveryByte) {
    std::vector<uint8_t> bytes(16);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(0x50 + i);
    Start(TwoSectorArea);
    Run("ZF ERASE,110000");
    WriteBytes(0x120000, std::vector<uint8_t>(8, 0));
    ASSERT_EQ(WriteTargetBlock(bytes.data(), 0x11FFF8, 16), 0);
    EXPECT_TRUE(FlashBufIsDirty());
    std::vector<uint8_t> read(16);
    ASSERT_EQ(ReadTargetBlock(read.data(), 0x11FFF8, 16), 0);
    EXPECT_EQ(read, bytes);
    EXPECT_EQ(ReadBytes(0x120000, 8), std::vector<uint8_t>(bytes.begin() + 8, bytes.end()));

    WriteBytes(0x120010, std::vector<uint8_t>(16, 0));
    const std::string out = Run("M 11FFF8,120007,120010");
    EXPECT_EQ(out.find("エラー"), std::string::npos) << out;
    EXPECT_EQ(ReadBytes(0x120010, 16), bytes);
}

TEST_F(FlashTest, NeighbouringSmallSectorsProgrammedOneAfterTheOtherAllStay) {
    // The unit erases exactly the sector the buffer asks for, whatever the
    // layout: programming a sector must not erase its programmed neighbours.
    struct Case {
        const char* Config;
        std::vector<uint32_t> SectorStarts;
    } cases[] = {
        {"FLASH_MEM 00100000,0011FFFF,BOTTOM,16\r\n", {0x100000, 0x104000, 0x106000, 0x108000, 0x110000}},
        {"FLASH_MEM 00100000,0011FFFF,TOP,16\r\n", {0x100000, 0x110000, 0x118000, 0x11A000, 0x11C000}},
        // 4 KB chip sectors, two chips side by side: 8 KB sectors.
        {"FLASH_MEM2 00100000,1,1000:4,4000:2,32,16\r\n", {0x100000, 0x102000, 0x104000, 0x106000, 0x108000, 0x110000}},
    };
    for (const Case& c : cases) {
        Start(c.Config);
        for (size_t i = 0; i < c.SectorStarts.size(); ++i) {
            Write(c.SectorStarts[i] + 2, {static_cast<uint8_t>(0xA0 + i)});
            Run("ZF F");
            EXPECT_EQ(InterpreterLine.PreviousLineError, 0) << c.Config;
        }
        for (size_t i = 0; i < c.SectorStarts.size(); ++i)
            EXPECT_EQ(ReadBytes(c.SectorStarts[i] + 2, 1), std::vector<uint8_t>{static_cast<uint8_t>(0xA0 + i)})
                << c.Config << " sector at " << std::hex << c.SectorStarts[i];
    }
}

TEST_F(FlashTest, AreaNotAWholeNumberOfUnitsHasItsLastBytesInASector) {
    // A built-in device's open group is counted in whole units, the last one
    // rounded up: the end of the area lies in a sector and takes writes.
    struct Case {
        const char* Config;
        const char* LastSector;   // the status table's last line
        uint32_t Last;            // the area's last byte
    } cases[] = {
        // Two 16-bit chips: one 128 KB unit, of which the area holds half.
        {"FLASH_MEM 00100000,0010FFFF,NO,32,16\r\n", "   0 , 00100000-0010FFFF , Invalid\n>", 0x10FFFF},
        // 96 KB: the boot sectors, then a 64 KB sector of which 32 KB lie in the area.
        {"FLASH_MEM 00100000,00117FFF,BOTTOM,16\r\n", "   4 , 00110000-00117FFF , Invalid\n>", 0x117FFF},
        {"FLASH_MEM 00100000,00117FFF,TOP,16\r\n", "   0 , 00100000-0010FFFF , Invalid\n   1 , 00110000-00117FFF",
         0x117FFF},
    };
    for (const Case& c : cases) {
        Start(c.Config);
        EXPECT_NE(Run("ZF STAT").find(c.LastSector), std::string::npos) << c.Config;
        CoreHost.StatusTexts.clear();
        Write(c.Last - 1, {0x5A, 0xA5});
        Run("ZF F");
        EXPECT_EQ(InterpreterLine.PreviousLineError, 0) << c.Config;
        EXPECT_FALSE(StatusTextHas("cannot be written directly")) << c.Config;
        EXPECT_EQ(ReadBytes(c.Last - 1, 2), (std::vector<uint8_t>{0x5A, 0xA5})) << c.Config;
    }
}

TEST_F(FlashTest, DeviceFromAFlashDeviceFile) {
    fs::create_directories(dir / "FROM");
    std::ofstream(dir / "FROM" / "board.fdt", std::ios::binary)
        << "FORMAT = FROM Data File Format 1.00\r\n"
           "NAME = X, OTHER\r\nATYPE = 1\r\nSECTOR = 0x1000, 4\r\n"
           "NAME = X, MYDEV   # the board's device\r\nALIAS = X, MYDEV2\r\nATYPE = 1\r\n"
           "SECTOR = 0x4000, 2\r\nSECTOR = 0x8000, 3\r\n";
    Start("FLASH_MEM 00100000,0011FFFF,mydev2,16\r\n");
    const std::string out = Run("ZF STAT");
    EXPECT_NE(out.find("   0 , 00100000-00103FFF , Invalid\n   1 , 00104000-00107FFF , Invalid\n"
                       "   2 , 00108000-0010FFFF , Invalid\n   3 , 00110000-00117FFF , Invalid\n"
                       "   4 , 00118000-0011FFFF , Invalid\n>"),
              std::string::npos)
        << out;
}

TEST_F(FlashTest, FlashDeviceFilesRules) {
    LanguageFlag = 0;
    fs::create_directories(dir / "FROM");
    const std::string head = "FORMAT = FROM Data File Format 1.00\r\n";
    std::string manyGroups = head + "NAME = X, DEV\r\nATYPE = 1\r\n";
    for (int i = 0; i < 129; ++i) manyGroups += "SECTOR = 0x1000, 1\r\n";
    struct Case {
        std::string Text;
        int Result;
        const char* Message;   // empty: none
        uint32_t Type, AutoLayout, FirstSize, FirstCount;
    } cases[] = {
        // Sound files.
        {head + "\n# comment\r\nINFO = anything\r\nname=x,dev\r\nAType=0x1001\r\nSector\t=\t65536 , 8 // c\r\n", 0, "",
         0x1001, 0, 0x10000, 8},
        {head + "NAME = TALVOHIDDEN, DEV\r\nNAME = X, OTHER\r\nATYPE = 0\r\nSECTOR = 0x2000, 2\r\nNAME = X, Y\r\n", 0,
         "", 0, 1, 0x2000, 2},
        {head + "NAME = X, DEV\r\nATYPE = 1\r\nSECTOR = 0x1000, 1\r\n\x1A" "garbage", 0, "", 1, 0, 0x1000, 1},
        // Not the device.
        {head + "NAME = X, DEV\r\nSECTOR = 0x1000, 1\r\nATYPE = 1\r\n", 1, "", 0, 0, 0, 0},   // SECTOR before ATYPE
        {head + "NAME = X, DEVICE\r\nATYPE = 1\r\nSECTOR = 0x1000, 1\r\n", 1, "", 0, 0, 0, 0},
        // Malformed.
        {"FORMAT = from data file format 1.00\r\nNAME = X, DEV\r\n", 1, "(1): FORMAT is not", 0, 0, 0, 0},
        {"NAME = X, DEV\r\n" + head, 1, "(1): the first line is not FORMAT", 0, 0, 0, 0},
        {head + "NAME = X, DEV\r\nATYPE = 1x\r\n", 1, "(3): bad number", 0, 0, 0, 0},
        {head + "NAME = X, DEV\r\nATYPE = 1\r\nSECTOR = 0x1000\r\n", 1, "(4): bad number", 0, 0, 0, 0},
        {head + "NAME = X, DEV\r\nATYPE = 1\r\nSECTOR = 0x1000, -2\r\n", 1, "(4): bad SECTOR size or count", 0, 0, 0, 0},
        {head + "NAME = X, DEV\r\nATYPE = 1\r\nSECTOR = 0x1000, 40000\r\n", 1, "(4): too many sectors", 0, 0, 0, 0},
        {manyGroups, 1, "(132): too many sectors", 0, 0, 0, 0},
        {head + "INFO = " + std::string(1100, 'a') + "\r\n", 1, "(2): line longer than 1024 characters", 0, 0, 0, 0},
        {head + "NAME = X, DEV\r\nATYPE = 1\r\n", 1, ": the device has no SECTOR line", 0, 0, 0, 0},
    };
    const std::string path = (dir / "FROM" / "T.FDT").string();
    for (const Case& c : cases) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.Text;
        FlashDeviceRec device{};
        EXPECT_EQ(ReadFdtFile(path.c_str(), "DEV", &device), c.Result) << c.Text.substr(0, 120);
        if (*c.Message) {
            EXPECT_NE(FlashDeviceFileMessage.find(path + c.Message), std::string::npos) << FlashDeviceFileMessage;
        } else {
            EXPECT_EQ(FlashDeviceFileMessage, "") << c.Text.substr(0, 120);
        }
        if (c.Result == 0) {
            EXPECT_EQ(device.Type, c.Type);
            EXPECT_EQ(device.AutoLayout, c.AutoLayout);
            EXPECT_EQ(device.Groups[0][0], c.FirstSize);
            EXPECT_EQ(device.Groups[0][1], c.FirstCount);
        }
    }
    FlashDeviceRec device{};
    EXPECT_EQ(ReadFdtFile((dir / "FROM" / "NONE.FDT").c_str(), "DEV", &device), -1);
    EXPECT_NE(FlashDeviceFileMessage.find("cannot read the flash device file"), std::string::npos);
}

TEST(FlashLayoutTest, AutomaticLayoutsCountTheirSectorsFromTheArea) {
    struct Case {
        uint32_t Type, AreaSize, Bus, Chip;
        std::vector<std::pair<uint32_t, uint32_t>> Groups, Expected;
    } cases[] = {
        // NO over 256 KB with two 8-bit chips: 128 KB units, the 64 KB group gets 2.
        {0, 0x40000, 2, 1, {{0x10000, 0}}, {{0x10000, 2}}},
        {0, 0x40000, 2, 2, {{0x4000, 1}, {0x2000, 2}, {0x8000, 1}, {0x10000, 0}},
         {{0x4000, 1}, {0x2000, 2}, {0x8000, 1}, {0x10000, 3}}},   // BOTTOM
        {0, 0x40000, 2, 2, {{0x10000, 0}, {0x8000, 1}, {0x2000, 2}, {0x4000, 1}},
         {{0x10000, 3}, {0x8000, 1}, {0x2000, 2}, {0x4000, 1}}},   // TOP
        {1, 0x80000, 2, 2, {{0x2000, 8}, {0x10000, 0}}, {{0x2000, 8}, {0x10000, 7}}},   // I32_BOTTOM
        {1, 0x80000, 2, 2, {{0x20000, 0}}, {{0x20000, 4}}},   // I64_NO: the first group's size
        {1, 0x30000, 4, 2, {{0x10000, 0}}, {{0x10000, 2}}},   // rounded up
    };
    for (const Case& c : cases) {
        uint32_t groups[FlashDeviceGroups + 1][2] = {};
        for (size_t i = 0; i < c.Groups.size(); ++i) {
            groups[i][0] = c.Groups[i].first;
            groups[i][1] = c.Groups[i].second;
        }
        ComputeSectorTable(groups, c.Type, c.AreaSize, c.Bus, c.Chip);
        for (size_t i = 0; i < c.Expected.size(); ++i) {
            EXPECT_EQ(groups[i][0], c.Expected[i].first) << c.AreaSize << " group " << i;
            EXPECT_EQ(groups[i][1], c.Expected[i].second) << c.AreaSize << " group " << i;
        }
    }
}

}  // namespace
