// Target memory access against the simulated unit: the range check, the read
// cache of a running target, pausing around writes, fills, moves and
// verified writes. The unit's call log shows what reached it.
#include <cstring>

#include "base/coroutine.h"
#include "targetfixture.h"

namespace {

using MemAccessTest = TargetTest;

// Value reads of 1, 2 or 4 bytes: what each gives and the error word after it.
struct ReadCase {
    uint32_t Address;
    int Size;
    uint32_t Expected;
    uint16_t Error;
};
void ExpectReads(const std::vector<ReadCase>& cases) {
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.Address);
        AccessErrorCode = 0;
        const uint32_t value = c.Size == 1   ? ReadTargetByte(c.Address)
                               : c.Size == 2 ? ReadTargetHalf(c.Address)
                                             : ReadTargetWord(c.Address);
        EXPECT_EQ(value, c.Expected);
        EXPECT_EQ(AccessErrorCode, c.Error);
    }
}

TEST_F(MemAccessTest, AccessesOutsideTheMapGiveAllOnesAndWriteNothing) {
    AccessibleRangeMap.Pairs[0] = {0x0000, 0xFFFF};
    AccessibleRangeMap.Pairs[1] = {0xFEDE0000, 0xFEDFFFFF};
    AccessibleRangeMap.UsedWords = 4;
    WriteBytes(0x20000, {0x11, 0x22, 0x33, 0x44});
    WriteBytes(0x100, {0x78, 0x56, 0x34, 0x12});
    ExpectReads({
        {0x100, 1, 0x78, 0},
        {0x100, 2, 0x5678, 0},
        {0x100, 4, 0x12345678, 0},
        {0xFFFE, 4, 0, 0},          // only the address itself is checked
        {0x20000, 1, 0xFF, 3},
        {0x20000, 2, 0xFFFF, 3},
        {0x20000, 4, 0xFFFFFFFF, 3},
        {0xFEDE0010, 4, 0, 0},
        {0xFEE00000, 1, 0xFF, 3},
    });

    AccessErrorCode = 0;
    WriteTargetWord(0x20000, 0xAABBCCDD);
    EXPECT_EQ(AccessErrorCode, 3);
    EXPECT_EQ(ReadBytes(0x20000, 4), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44}));
    // A pending access error keeps the target from starting.
    LoadLoop();
    NewLogLines();
    StartFreeRun();
    EXPECT_EQ(Count(NewLogLines(), "HvxRun"), 0);
}

// A value that would run past the top of the address space is outside the
// map, with every address mapped too: it neither reads nor writes the bytes
// at address 0 it would wrap to. A register range stops at the top.
TEST_F(MemAccessTest, AccessesPastTheTopDoNotWrapToZero) {
    WriteBytes(0, {1, 2, 3, 4});
    WriteBytes(0xFFFFFFFC, {0xA, 0xB, 0xC, 0xD});
    ExpectReads({
        {0xFFFFFFFC, 4, 0x0D0C0B0A, 0}, {0xFFFFFFFE, 2, 0x0D0C, 0}, {0xFFFFFFFF, 1, 0x0D, 0},
        {0xFFFFFFFE, 4, 0xFFFFFFFF, 3}, {0xFFFFFFFF, 2, 0xFFFF, 3}, {0xFFFFFFFD, 4, 0xFFFFFFFF, 3},
    });
    AccessErrorCode = 0;
    WriteTargetWord(0xFFFFFFFE, 0x99999999);
    EXPECT_EQ(AccessErrorCode, 3);
    WriteTargetHalf(0xFFFFFFFF, 0x9999);
    EXPECT_EQ(ReadBytes(0, 4), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(ReadBytes(0xFFFFFFFC, 4), (std::vector<uint8_t>{0xA, 0xB, 0xC, 0xD}));
    AccessErrorCode = 0;
    EXPECT_EQ(ClipToAccessibleRange(0xFFFFFFFE, 4, 0), 2u);
    EXPECT_EQ(ClipToAccessibleRange(0xFFFFFFFC, 4, 0), 4u);
}

TEST_F(MemAccessTest, RunOfByteReadsWhileRunningIsOneSixteenByteRead) {
    LoadLoop();
    std::vector<uint8_t> bytes(16);
    for (int i = 0; i < 16; ++i) bytes[i] = static_cast<uint8_t>(0xA0 + i);
    WriteBytes(0x100, bytes);
    StartFreeRun();
    ASSERT_EQ(TargetRunState, TargetRunning);
    NewLogLines();
    // Inside the real-time window the running target is read without a pause.
    EXPECT_EQ(ReadTargetByte(0x103), 0xA3);
    for (uint32_t a = 0x100; a < 0x110; ++a) EXPECT_EQ(ReadTargetByte(a), bytes[a - 0x100]);
    EXPECT_EQ(ReadTargetHalf(0x10E), 0xAFAE);
    std::vector<std::string> lines = NewLogLines();
    EXPECT_EQ(Count(lines, "HvxReadMemory"), 1);
    EXPECT_EQ(Count(lines, "HvxReadMemory addr=0x00000100 count=16 width=4 -> 0 [running]"), 1);
    EXPECT_EQ(Count(lines, "HvxBreak"), 0);
    // The interpreter empties the cache after each command: the next read asks again.
    InvalidateTargetByteCache();
    EXPECT_EQ(ReadTargetWord(0x104), 0xA7A6A5A4u);
    EXPECT_EQ(Count(NewLogLines(), "HvxReadMemory"), 1);
}

// Inside the core a block read outside the real-time window pauses the
// running target; a window reading its lines outside the core gets 0xFF.
uint8_t CoreReadResult[4];
void ReadTwiceInsideTheCore() {
    CoreReadResult[0] = ReadTargetByte(0x1003);
    CoreReadResult[1] = ReadTargetByte(0x100F);
    CoreReadResult[2] = static_cast<uint8_t>(TargetRunState);
    CoreHalt();
}

TEST_F(MemAccessTest, ReadsOutsideTheWindowPauseInsideTheCoreOnly) {
    LoadLoop();
    WriteBytes(0x1000, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    StartFreeRun();
    NewLogLines();
    uint8_t block[8];
    EXPECT_EQ(ReadTargetBlock(block, 0x1000, sizeof block), 0);
    EXPECT_EQ(std::vector<uint8_t>(block, block + 8), std::vector<uint8_t>(8, 0xFF));
    EXPECT_EQ(Count(NewLogLines(), "HvxReadMemory"), 0);

    HostStartFunction(ReadTwiceInsideTheCore);
    EXPECT_EQ(CoreReadResult[0], 3);
    EXPECT_EQ(CoreReadResult[1], 15);
    EXPECT_EQ(CoreReadResult[2], TargetRunning);
    const std::vector<std::string> lines = NewLogLines();
    EXPECT_EQ(Count(lines, "HvxBreak"), 1);
    EXPECT_EQ(Count(lines, "HvxReadMemory addr=0x00001000 count=16 width=4 -> 0 [stopped]"), 1);
    EXPECT_EQ(Count(lines, "HvxRun"), 1);
    // The pause was announced.
    EXPECT_NE(std::find(CoreHost.StatusWords.begin(), CoreHost.StatusWords.end(), 0x8000 + 0 + 21),
              CoreHost.StatusWords.end());
}

TEST_F(MemAccessTest, WritesWhileRunningPauseAndResumeForEachByte) {
    LoadLoop();
    StartFreeRun();
    NewLogLines();
    WriteTargetWord(0x3000, 0x44332211);
    std::vector<std::string> lines = NewLogLines();
    EXPECT_EQ(Count(lines, "HvxBreak"), 4);
    EXPECT_EQ(Count(lines, "HvxWriteMemory"), 4);
    EXPECT_EQ(Count(lines, "count=1 width=1 -> 0 [stopped]"), 4);
    EXPECT_EQ(Count(lines, "HvxRun"), 4);
    EXPECT_EQ(TargetRunState, TargetRunning);
    EXPECT_EQ(ReadBytes(0x3000, 4), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44}));

    // A block write pauses once.
    const uint8_t data[3] = {7, 8, 9};
    EXPECT_EQ(WriteTargetBlock(data, 0x3010, 3), 0);
    lines = NewLogLines();
    EXPECT_EQ(Count(lines, "HvxBreak"), 1);
    EXPECT_EQ(Count(lines, "HvxRun"), 1);
    EXPECT_EQ(ReadBytes(0x3010, 3), (std::vector<uint8_t>{7, 8, 9}));
}

TEST_F(MemAccessTest, FillRepeatsItsPattern) {
    struct Case {
        std::vector<uint32_t> Items;
        int Unit;
        uint32_t Length;
        std::vector<uint8_t> Expected;
        const char* Call;
    } cases[] = {
        {{0x41, 0x42, 0x43}, 0, 8, {0x41, 0x42, 0x43, 0x41, 0x42, 0x43, 0x41, 0x42}, "HvxWriteMemory"},
        {{0x1E5}, 0, 5, {0xE5, 0xE5, 0xE5, 0xE5, 0xE5}, "HvxFillMemory"},
        {{0x12345678}, 1, 6, {0x78, 0x56, 0x78, 0x56, 0x78, 0x56}, "HvxFillMemory"},
        {{0x11223344, 0xAABBCCDD}, 2, 10, {0x44, 0x33, 0x22, 0x11, 0xDD, 0xCC, 0xBB, 0xAA, 0x44, 0x33},
         "HvxWriteMemory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Length);
        WriteBytes(0x4000, std::vector<uint8_t>(16, 0));
        NewLogLines();
        EXPECT_EQ(MemFill(0x4000, c.Length, static_cast<int>(c.Items.size()), c.Items.data(), c.Unit), 0);
        EXPECT_GT(Count(NewLogLines(), c.Call), 0);
        std::vector<uint8_t> expected = c.Expected;
        expected.resize(16, 0);
        EXPECT_EQ(ReadBytes(0x4000, 16), expected);
    }
    // A fill longer than one library call goes in pieces of 64 KB.
    const uint32_t item = 0x5A;
    EXPECT_EQ(MemFill(0x100000, 0x18000, 1, &item, 0), 0);
    EXPECT_EQ(Count(NewLogLines(), "HvxFillMemory"), 2);
    EXPECT_EQ(ReadBytes(0x117FFF, 2), (std::vector<uint8_t>{0x5A, 0}));
}

TEST_F(MemAccessTest, MovesCopyOverlappingRangesBothWays) {
    std::vector<uint8_t> bytes(600);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
    WriteBytes(0x5000, bytes);
    // Upwards over itself: backwards, so nothing is copied twice.
    MoveTargetMemory(0x5010, 0x5000, 600, 1);
    EXPECT_EQ(ReadBytes(0x5010, 600), bytes);
    // Downwards: forwards.
    MoveTargetMemory(0x5000, 0x5010, 600, 0);
    EXPECT_EQ(ReadBytes(0x5000, 600), bytes);
    MoveTargetMemory(0x6000, 0x5000, 0, 0);
    EXPECT_EQ(ReadBytes(0x6000, 1), std::vector<uint8_t>{0});
}

TEST_F(MemAccessTest, VerifiedWriteThatReadsBackDifferentlySetsTheErrorWord) {
    WriteTargetWordVerified(0x7000, 0xCAFEF00D);
    EXPECT_EQ(ArgParseState.ErrorFlag, 0);
    EXPECT_EQ(ReadTargetWord(0x7000), 0xCAFEF00Du);
    // Memory that does not answer: the write fails and so does the read-back.
    uint8_t reply[64] = {HVX_CMD_TEXT};
    std::strcpy(reinterpret_cast<char*>(reply + 1), "hole 0x8000 0x8fff");
    ASSERT_EQ(HvxCallCommand(HvxHandle, reply, 1), 0);
    WriteTargetHalfVerified(0x8000, 0x1234);
    EXPECT_EQ(ArgParseState.ErrorFlag, 1);
    EXPECT_STREQ(EmulatorStatusText(), "no memory at this address");
}

}  // namespace
