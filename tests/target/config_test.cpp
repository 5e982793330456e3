// The configuration file: its lines, keywords and values, the accessible
// ranges it makes, and the flash areas it declares.
#include "target/flashareas.h"
#include "targetfixture.h"

inline bool operator==(const AccessRangePair& a, const AccessRangePair& b) {
    return a.First == b.First && a.Last == b.Last;
}

namespace {

class ConfigTest : public TargetTest {
protected:
    // Writes the file and reads it as INIT does (a bad line is reported and
    // reading goes on). Returns ReadConfigFile's result.
    int Read(const std::string& text) {
        const fs::path file = dir / ConfigFileName;
        std::ofstream(file, std::ios::binary) << text;
        std::snprintf(ConfigFilePath, sizeof ConfigFilePath, "%s", file.c_str());
        CoreHost.MessageBoxes.clear();
        return ReadConfigFile(1);
    }
    std::vector<AccessRangePair> Pairs() const {
        std::vector<AccessRangePair> pairs;
        for (uint32_t i = 0; i < AccessibleRangeMap.UsedWords / 2; ++i) pairs.push_back(AccessibleRangeMap.Pairs[i]);
        return pairs;
    }
};

TEST_F(ConfigTest, LinesAndTheirValues) {
    struct Case {
        const char* Text;
        int Result;
        std::vector<AccessRangePair> Map;
        const char* BadLine;   // the line named by the format error, or null
    } cases[] = {
        {"; nothing\r\n\r\n", 0, {}, nullptr},
        {"MAP 0,FFFFF\r\nmap FEDE0000,FEDFFFFF ; RAM\r\n", 0, {{0, 0xFFFFF}, {0xFEDE0000, 0xFEDFFFFF}}, nullptr},
        // Any text that begins with a keyword counts as that keyword: MAPA0 is MAP A0.
        {"  \tMAP 100,1FF\rMAPA0,2FF\n", 0, {{0x100, 0x1FF}, {0xA0, 0x2FF}}, nullptr},
        {"MAPX 200,2FF\r\n", 2, {}, "MAPX 200,2FF"},
        {"\x81\x40MAP 10,20\x1AMAP 30,40\r\n", 0, {{0x10, 0x20}}, nullptr},
        {"MAP 0, 100\r\n", 2, {}, "MAP 0, 100"},
        {"MAP 200,100\r\nMAP 0,10\r\n", 2, {{0, 0x10}}, "MAP 200,100"},
        {"MAP 100\r\n", 2, {}, "MAP 100"},
        {"INIT_PC\r\n", 2, {}, "INIT_PC"},
        {"RANGE 0,100\r\n", 2, {}, "RANGE 0,100"},
        {"INIT_PC 10G\r\n", 2, {}, "INIT_PC 10G"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(Read(c.Text), c.Result);
        EXPECT_EQ(Pairs(), c.Map);
        if (c.BadLine) {
            ASSERT_EQ(CoreHost.MessageBoxes.size(), 1u);
            EXPECT_EQ(CoreHost.MessageBoxes[0].Text,
                      std::string("環境ファイル(DLVV850E2T.CFG)のフォーマットが異常です\nDLVV850E2T.CFG:") + c.BadLine);
        } else {
            EXPECT_TRUE(CoreHost.MessageBoxes.empty());
        }
        EXPECT_EQ(ArgParseState.ErrorFlag, 0);
    }
}

TEST_F(ConfigTest, ValuesAreHexadecimalWhateverTheRadix) {
    ArgParseState.Radix = 10;
    EXPECT_EQ(Read("INIT_PC 100\r\nINIT_SP FEDFFFF0\r\nBASE_PIO FFFFF000;I/O\r\n"), 0);
    EXPECT_EQ(TargetConfig.InitPc, 0x100u);
    EXPECT_EQ(TargetConfig.InitPcGiven, 1);
    EXPECT_EQ(TargetConfig.InitSp, 0xFEDFFFF0u);
    EXPECT_EQ(TargetConfig.BasePio, 0xFFFFF000u);
    EXPECT_EQ(ArgParseState.Radix, 10);
    // Each reading starts from nothing.
    EXPECT_EQ(Read("MAP 0,FF\r\n"), 0);
    EXPECT_EQ(TargetConfig.InitPcGiven, 0);
    // The unit's environment: chip code, trace function, timer kind.
    EXPECT_EQ(TargetCaps.ChipCode, 120);
    EXPECT_EQ(TargetCaps.CapabilityFlags & CapTrace, CapTrace);
    EXPECT_EQ(TargetCaps.TimerKind, 2);
}

TEST_F(ConfigTest, TwentyPairsAtMost) {
    std::string text;
    for (int i = 0; i < 21; ++i) text += "MAP " + std::to_string(i) + "000," + std::to_string(i) + "0FF\r\n";
    EXPECT_EQ(Read(text), 2);
    EXPECT_EQ(Pairs().size(), 20u);
    ASSERT_EQ(CoreHost.MessageBoxes.size(), 1u);
    EXPECT_NE(CoreHost.MessageBoxes[0].Text.find("MAP 20000,200FF"), std::string::npos);
}

TEST_F(ConfigTest, AccessibleRangesAndClipping) {
    // No MAP line: everything, listed as one pair.
    EXPECT_EQ(Read(""), 0);
    EXPECT_EQ(IsAccessibleAddress(0xFFFFFFFF), 1u);
    ASSERT_EQ(Read("MAP 0,FFFF\r\nMAP 20000,2FFFF\r\nMAP 30000,3FFFF\r\n"), 0);
    struct Case {
        uint32_t Start, Length;
        int KeepError;
        uint32_t Word, Clipped;
        uint16_t Error;
    } cases[] = {
        {0x100, 0x10, 0, 1, 0x10, 0},
        {0xFFF0, 0x20, 0, 1, 0x10, 0},        // cut at the end of the pair
        {0xFFF0, 0x20, 1, 1, 0x10, 3},        // ... keeping the error
        {0x2FFF0, 0x20, 0, 3, 0x20, 0},       // the next pair goes on
        {0xFFF0, 0x30010, 0, 1, 0x30010, 0},  // last byte accessible: the whole length
        {0x10000, 0x10, 0, 0, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Start);
        AccessErrorCode = 0;
        EXPECT_EQ(IsAccessibleAddress(c.Start), c.Word);
        AccessErrorCode = 0;
        EXPECT_EQ(ClipToAccessibleRange(c.Start, c.Length, c.KeepError), c.Clipped);
        EXPECT_EQ(AccessErrorCode, c.Error);
    }
}

TEST_F(ConfigTest, FlashAreaLines) {
    ASSERT_EQ(Read("flash_mem2 100000,0,2000:8,10000:3,16\r\n"
                   "FLASH_MEM 0,3FFFF,no,16,8\r\n"
                   "FLASH_MEM 400000,40FFFF,TOP,16\r\n"),
              0);
    ASSERT_EQ(FlashAreaTable.Count, 3u);
    const FlashAreaRec& a = FlashAreaTable.Areas[0];
    EXPECT_EQ(a.Start, 0x100000u);
    EXPECT_EQ(a.Size, 8 * 0x2000u + 3 * 0x10000u);
    EXPECT_EQ(a.BusWidth, 2u);
    EXPECT_EQ(a.ChipWidth, 2u);
    EXPECT_EQ(FlashSectorLayouts[0].Pairs[1][0], 0x10000u);
    EXPECT_EQ(FlashSectorLayouts[0].Pairs[1][1], 3u);
    // Two 8-bit chips on a 16-bit bus: 128 KB each, two 64 KB sectors.
    const FlashAreaRec& b = FlashAreaTable.Areas[1];
    EXPECT_EQ(b.Size, 0x40000u);
    EXPECT_EQ(b.ChipWidth, 1u);
    EXPECT_EQ(FlashSectorLayouts[1].Generic, 1u);
    EXPECT_EQ(FlashSectorLayouts[1].Pairs[0][0], 0x10000u);
    EXPECT_EQ(FlashSectorLayouts[1].Pairs[0][1], 2u);
    // TOP over 64 KB: the 64 KB group gets what the small sectors leave (none).
    EXPECT_EQ(FlashSectorLayouts[2].Pairs[0][0], 0x8000u);
    uint8_t block[FlashAreaTableBytes];
    EncodeFlashAreaTable(block);
    EXPECT_EQ(block[0], 3);
    EXPECT_EQ(block[4 + 64 + 4] | block[4 + 64 + 5] << 8, 0);        // area 1 starts at 0
    EXPECT_EQ(block[4 + 8] | block[4 + 9] << 8 | block[4 + 10] << 16, 0x40000);   // area 0 size

    struct Bad {
        const char* Line;
    } bad[] = {{"FLASH_MEM 0,FFFF,NOSUCH,16"}, {"FLASH_MEM 0,FFFF,NO,12"}, {"FLASH_MEM2 0,0,16"},
               {"FLASH_MEM2 0,0,1000:2"}, {"FLASH_MEM 0,FFFF,NO,8,16"},
               // More sectors than the sector buffer keeps (as a device file may name).
               {"FLASH_MEM2 100000,0,100:32769,16"}, {"FLASH_MEM2 100000,0,100:32767,1000:2,16"}};
    for (const Bad& c : bad) {
        SCOPED_TRACE(c.Line);
        EXPECT_EQ(Read(std::string(c.Line) + "\r\n"), 2);
        EXPECT_EQ(FlashAreaTable.Count, 0u);
    }
    EXPECT_EQ(Read("FLASH_MEM2 100000,0,100:32768,16\r\n"), 0);   // the most it keeps
    EXPECT_EQ(FlashAreaTable.Count, 1u);
}

// The rules an area must keep: chip width, alignment, no overlap, and the
// MAP pairs. A line that breaks one is refused and declares nothing.
TEST_F(ConfigTest, FlashAreasOutOfRuleAreRefused) {
    std::string twentyMaps;
    for (int i = 0; i < 20; ++i) {
        char line[48];
        std::snprintf(line, sizeof line, "MAP %X,%X\r\n", 0x1000000 * (i + 1), 0x1000000 * (i + 1) + 0xFFFFF);
        twentyMaps += line;
    }
    const struct {
        std::string Text;
        uint32_t Areas;   // declared after the bad line
    } cases[] = {
        {"FLASH_MEM 8000,17FFF,NO,16", 0},              // start not on a 64 KB block
        {"FLASH_MEM 0,FFFF,NO,32,32", 0},               // 32-bit chips
        {"FLASH_MEM 0,187FF,NO,16", 0},                 // size not whole 4 KB units
        {"FLASH_MEM 0,2FFF,NO,16,8", 0},                // 12 KB over two chips: not whole 4 KB units each
        {"FLASH_MEM 10000,2FFFF,NO,16", 0},             // 128 KB not on a 128 KB boundary
        {"FLASH_MEM 10000,10000,NO,16", 0},             // start = end
        {"FLASH_MEM 0,1FFFF,NO,16\r\nFLASH_MEM 10000,1FFFF,NO,16", 1},           // starts inside the first
        {"FLASH_MEM 20000,2FFFF,NO,16\r\nFLASH_MEM2 10000,0,10000:2,16", 1},     // ends inside the first
        {twentyMaps + "FLASH_MEM 100000,10FFFF,NO,16", 0},                      // in none of 20 MAP pairs
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(Read(c.Text + "\r\n"), 2);
        EXPECT_EQ(FlashAreaTable.Count, c.Areas);
    }
    // Inside one of 20 MAP pairs it is accepted.
    EXPECT_EQ(Read(twentyMaps + "FLASH_MEM 1000000,100FFFF,NO,16\r\n"), 0);
    EXPECT_EQ(FlashAreaTable.Count, 1u);
}

}  // namespace
