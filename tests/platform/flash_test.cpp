// The flash writer: areas announced by block 22, erase (block 24) with its
// busy polls (block 25), programming by AND-ing (block 23), abort (block 26),
// and flash memory refusing plain writes.
#include "simfixture.h"

namespace {

constexpr uint32_t Flash = 0x100000;
constexpr uint32_t FlashSize = 0x20000;  // two 64 KB sectors by default
constexpr uint32_t Sector2 = Flash + 0x10000;

void Put32(std::vector<uint8_t>& b, size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

class FlashTest : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        std::vector<uint8_t> areas(HVX_BLOCK_FLASH_AREAS_SIZE, 0);
        Put32(areas, 0, 1);
        Put32(areas, 4 + 4, Flash);
        Put32(areas, 4 + 8, FlashSize);
        Put32(areas, 4 + 16, 2);  // chip width
        Put32(areas, 4 + 20, 2);  // bus width
        ASSERT_EQ(HvxSetDataEx(h, HVX_BLOCK_FLASH_AREAS, areas.data(), static_cast<uint32_t>(areas.size())), 0);
    }

    int32_t Program(uint32_t address, const std::vector<uint8_t>& data) {
        std::vector<uint8_t> b(12 + data.size(), 0);
        Put32(b, 0, static_cast<uint32_t>(data.size()));
        Put32(b, 8, address);
        std::copy(data.begin(), data.end(), b.begin() + 12);
        return HvxSetDataEx(h, HVX_BLOCK_FLASH_PROGRAM, b.data(), static_cast<uint32_t>(b.size()));
    }
    void StartErase(bool sector, uint32_t address, uint32_t size = 0) {
        std::vector<uint8_t> b(12, 0);
        Put32(b, 0, sector ? 1 : 0);
        Put32(b, 4, size);
        Put32(b, 8, address);
        ASSERT_EQ(HvxSetDataEx(h, HVX_BLOCK_FLASH_ERASE, b.data(), 12), 0);
    }
    uint32_t Status() {
        uint8_t b[HVX_BLOCK_FLASH_STATUS_SIZE] = {};
        EXPECT_EQ(HvxGetDataEx(h, HVX_BLOCK_FLASH_STATUS, b, 0), 0);
        return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
    }
    // Polls until the operation ends; returns the final status and counts
    // the busy answers.
    uint32_t Wait(int& busy) {
        busy = 0;
        for (int i = 0; i < 100; ++i) {
            const uint32_t s = Status();
            if (s != 0) return s;
            ++busy;
        }
        return 0;
    }
    uint8_t Byte(uint32_t address) {
        uint8_t v = 0;
        EXPECT_EQ(Read(address, &v, 1), 0);
        return v;
    }
};

TEST_F(FlashTest, ErasedFlashReadsAsOnesAndRefusesPlainWrites) {
    std::vector<uint8_t> bytes(32, 0);
    ASSERT_EQ(Read(Flash + 0x1FFF0, bytes.data(), 32), 0);  // runs past the end into RAM
    for (int i = 0; i < 16; ++i) EXPECT_EQ(bytes[i], 0xFF) << i;
    for (int i = 16; i < 32; ++i) EXPECT_EQ(bytes[i], 0x00) << i;
    const uint32_t word = 0x12345678;
    EXPECT_EQ(Write(Flash + 4, &word, 4, 4), HVX_E_FLASHWRITE);
    EXPECT_EQ(Write(Flash - 2, &word, 4, 1), HVX_E_FLASHWRITE);  // overlaps the start
    HvxMemDesc d{1, 0, Flash};
    const uint8_t pattern = 0;
    EXPECT_EQ(HvxFillMemory(h, &d, 16, 1, &pattern), HVX_E_FLASHWRITE);
    EXPECT_EQ(ReadWord(Flash + 4), 0xFFFFFFFFu);
    // The CPU's stores are ignored: st.w r1, 0[r2]
    WriteCode(0x1000, {static_cast<uint16_t>((1u << 11) | (0x3Bu << 5) | 2), 0x0001});
    SetReg(1, 0);
    SetReg(2, Flash + 8);
    SetReg(HVX_REG_PC, 0x1000);
    ASSERT_EQ(HvxStep(h), HVX_STEPPED);
    EXPECT_EQ(BreakStatus() & HVX_BS_CAUSE_MASK, 0u);
    EXPECT_EQ(ReadWord(Flash + 8), 0xFFFFFFFFu);
}

TEST_F(FlashTest, ProgrammingTwiceWithoutEraseAndsTheCells) {
    ASSERT_EQ(Program(Flash + 0x100, {0xF0, 0x3C, 0xFF, 0x00}), 0);
    EXPECT_EQ(ReadWord(Flash + 0x100), 0x00FF3CF0u);
    ASSERT_EQ(Program(Flash + 0x100, {0x0F, 0xFF, 0x81, 0xFF}), 0);  // no erase in between
    EXPECT_EQ(ReadWord(Flash + 0x100), 0x0081'3C00u);
    int busy = 0;
    StartErase(true, Flash + 0x123);
    EXPECT_EQ(Wait(busy), 1u);
    EXPECT_EQ(ReadWord(Flash + 0x100), 0xFFFFFFFFu);
    ASSERT_EQ(Program(Flash + 0x100, {0x0F, 0xFF, 0x81, 0xFF}), 0);
    EXPECT_EQ(ReadWord(Flash + 0x100), 0xFF81FF0Fu);
    // A full block of 1024 bytes, then the limits of a program command.
    std::vector<uint8_t> block(1024);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 13);
    ASSERT_EQ(Program(Flash + 0x400, block), 0);
    std::vector<uint8_t> back(1024);
    ASSERT_EQ(Read(Flash + 0x400, back.data(), 1024), 0);
    EXPECT_EQ(back, block);
    EXPECT_NE(Program(Flash + FlashSize - 2, {1, 2, 3, 4}), 0);  // runs out of the area
    EXPECT_NE(Program(0x200000, {1}), 0);                        // not flash
    EXPECT_NE(Program(Flash, std::vector<uint8_t>(1025, 0)), 0);  // too long
}

TEST_F(FlashTest, SectorAndChipEraseHonourTheBusyCountAndTheGeometry) {
    ASSERT_EQ(Program(Flash, {0}), 0);
    ASSERT_EQ(Program(Sector2, {0}), 0);
    ASSERT_EQ(Command("flash busy 3"), "flash busy 3");
    int busy = 0;
    StartErase(true, Flash + 0xFFFF);  // the last byte of the first sector
    EXPECT_EQ(Byte(Flash), 0x00);      // nothing happens while busy
    EXPECT_EQ(Wait(busy), 1u);
    EXPECT_EQ(busy, 3);
    EXPECT_EQ(Byte(Flash), 0xFF);
    EXPECT_EQ(Byte(Sector2), 0x00);  // the other sector stays
    StartErase(false, Sector2 + 5);
    EXPECT_EQ(Wait(busy), 1u);
    EXPECT_EQ(Byte(Sector2), 0xFF);

    // A sector size of its own: 4 KB.
    ASSERT_EQ(Command("flash sector 4096"), "flash sector 4096");
    ASSERT_EQ(Command("flash busy 0"), "flash busy 0");
    ASSERT_EQ(Program(Flash + 0x0FFF, {0, 0}), 0);
    StartErase(true, Flash);
    EXPECT_EQ(Wait(busy), 1u);
    EXPECT_EQ(busy, 0);
    EXPECT_EQ(Byte(Flash + 0x0FFF), 0xFF);
    EXPECT_EQ(Byte(Flash + 0x1000), 0x00);
}

TEST_F(FlashTest, SectorEraseWithItsSizeErasesExactlyThatSector) {
    // A bottom boot layout: sectors of 16 KB, 8 KB, 8 KB, 32 KB, then 64 KB.
    const uint32_t starts[] = {Flash, Flash + 0x4000, Flash + 0x6000, Flash + 0x8000, Sector2};
    const uint32_t sizes[] = {0x4000, 0x2000, 0x2000, 0x8000, 0x10000};
    int busy = 0;
    for (uint32_t s : starts) ASSERT_EQ(Program(s, {0x00}), 0);
    StartErase(true, starts[2], sizes[2]);
    EXPECT_EQ(Wait(busy), 1u);
    for (uint32_t s : starts) EXPECT_EQ(Byte(s), s == starts[2] ? 0xFF : 0x00) << std::hex << s;
    EXPECT_EQ(Byte(starts[2] + sizes[2] - 1), 0xFF);
    // A size running past the area stops at its end.
    ASSERT_EQ(Program(Flash + FlashSize - 1, {0x00}), 0);
    StartErase(true, Sector2, 0x100000);
    EXPECT_EQ(Wait(busy), 1u);
    EXPECT_EQ(Byte(Flash + FlashSize - 1), 0xFF);
    EXPECT_EQ(Byte(starts[3]), 0x00);
}

TEST_F(FlashTest, AbortAndDeviceFaults) {
    ASSERT_EQ(Program(Flash, {0x55}), 0);
    ASSERT_EQ(Command("flash busy 5"), "flash busy 5");
    StartErase(true, Flash);
    EXPECT_EQ(Status(), 0u);
    std::vector<uint8_t> abort(8, 0);
    Put32(abort, 4, Flash);
    ASSERT_EQ(HvxSetDataEx(h, HVX_BLOCK_FLASH_ABORT, abort.data(), 8), 0);
    EXPECT_EQ(Status(), 1u);
    EXPECT_EQ(Byte(Flash), 0x55);  // the abandoned erase never happened

    StartErase(true, 0x300000);  // outside every area
    EXPECT_EQ(Status(), 2u);
    ASSERT_EQ(Command("fault flashdev"), "fault flashdev");
    StartErase(true, Flash);
    EXPECT_EQ(Status(), 2u);
    EXPECT_EQ(Program(Flash, {0}), HVX_E_FLASHDEV);
    EXPECT_EQ(Byte(Flash), 0x55);
}

TEST_F(FlashTest, AnEmptyTableEndsTheFlashAreas) {
    std::vector<uint8_t> none(HVX_BLOCK_FLASH_AREAS_SIZE, 0);
    ASSERT_EQ(HvxSetDataEx(h, HVX_BLOCK_FLASH_AREAS, none.data(), static_cast<uint32_t>(none.size())), 0);
    const uint32_t word = 0x12345678;
    EXPECT_EQ(Write(Flash, &word, 4, 4), 0);
    EXPECT_EQ(ReadWord(Flash), word);
    EXPECT_EQ(ReadWord(Flash + 4), 0u);  // plain memory reads as zero
}

}  // namespace
