// Trace recording: frames of executed instructions and data accesses, the
// opening and reading rules, the frame limit, trace full, and the trace
// conditions of blocks 17 and 67.
#include <map>

#include "simfixture.h"

namespace {

constexpr uint32_t Loop = 0x1000;
constexpr uint32_t Counter = 0x100;

void Put16(std::vector<uint8_t>& b, size_t offset, uint16_t v) {
    b[offset] = static_cast<uint8_t>(v);
    b[offset + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

class TraceTest : public SimTest {
protected:
    // add 1, r10; st.w r10, 0x100[r0]; br -6
    void WriteLoop() {
        WriteCode(Loop, {0x5241, 0x5760, 0x0101, 0xFDD5});
        SetReg(HVX_REG_PC, Loop);
    }
    // Runs the target for about n instructions (whole status polls) and
    // stops it.
    void RunFor(uint64_t n) {
        ASSERT_EQ(Command("mode step 1000"), "mode step 1000");
        ASSERT_EQ(HvxRun(h), 0);
        for (uint64_t done = 0; done < n && Running(); done += 1000) {
        }
        ASSERT_EQ(HvxBreak(h), 0);
    }
    int32_t Open(int32_t frame) {
        HvxTraceOpenParams open{frame, 0, {}, 0, 128};
        return HvxOpenTraceEx2(h, &open);
    }
    // Every record from the oldest on.
    std::vector<HvxTraceFrame> ReadAll() {
        std::vector<HvxTraceFrame> frames;
        EXPECT_EQ(Open(-262143), 0);
        HvxTraceFrame f{};
        int32_t rc;
        while ((rc = HvxReadTraceEx2(h, &f)) == 0) frames.push_back(f);
        EXPECT_EQ(rc, HVX_TRACE_END);
        return frames;
    }
    HvxTraceFrame FirstAt(int32_t frame) {
        HvxTraceFrame f{};
        EXPECT_EQ(Open(frame), 0);
        EXPECT_EQ(HvxReadTraceEx2(h, &f), 0);
        return f;
    }
    std::vector<uint8_t> Block17() {
        std::vector<uint8_t> b(HVX_BLOCK_TRACE_COND_SIZE);
        EXPECT_EQ(HvxGetDataEx(h, HVX_BLOCK_TRACE_COND, b.data(), 0), 0);
        return b;
    }
    void SetBlock(uint32_t id, std::vector<uint8_t>& b) {
        ASSERT_EQ(HvxSetDataEx(h, id, b.data(), static_cast<uint32_t>(b.size())), 0);
    }
};

TEST_F(TraceTest, CompiledProgramLeavesEveryInstructionOnceWithItsDataAccesses) {
    const std::string reply = Command("load " + std::string(FIXTURE_DIR) + "/sorting_e2.elf");
    const size_t at = reply.find("entry 0x");
    ASSERT_NE(at, std::string::npos) << reply;
    const uint32_t entry = static_cast<uint32_t>(std::stoul(reply.substr(at + 6), nullptr, 16));
    const uint32_t exitPoint = Symbol("_exit_point");
    ASSERT_EQ(SetBreak(exitPoint), 0);
    SetReg(HVX_REG_PC, entry);
    HvxStatusBlock before{};
    ASSERT_EQ(HvxInfo(h, &before), 0);
    ASSERT_EQ(HvxTrace(h, 1), 0);
    ASSERT_TRUE(RunToStop());
    ASSERT_EQ(HvxTrace(h, 0), 0);
    HvxStatusBlock after{};
    ASSERT_EQ(HvxInfo(h, &after), 0);
    const uint64_t executed = after.cyclesLow - before.cyclesLow;
    ASSERT_GT(executed, 1000u);
    ASSERT_LT(executed, 262144u);

    // The first frame is the entry's instruction, the last the one before
    // the exit point; numbers count back from the newest, which is 0.
    const HvxTraceFrame first = FirstAt(-262143);
    EXPECT_EQ(static_cast<int32_t>(first.frameNumber), -static_cast<int32_t>(executed - 1));
    EXPECT_EQ(first.address, entry);
    EXPECT_EQ(first.frameType, 16);
    const HvxTraceFrame last = FirstAt(262143);
    EXPECT_EQ(last.frameNumber, 0u);
    EXPECT_EQ(last.frameType, 16);
    EXPECT_EQ(last.address + last.dataSize, exitPoint);

    // One fetch per frame, frames consecutive, time one cycle apart.
    const std::vector<HvxTraceFrame> all = ReadAll();
    int32_t expectFrame = first.frameNumber;
    uint64_t fetches = 0;
    uint32_t resultCountStores = 0;
    const uint32_t resultCount = Symbol("_result_count");
    for (const HvxTraceFrame& f : all) {
        if (f.frameType == 16) {
            ASSERT_EQ(static_cast<int32_t>(f.frameNumber), expectFrame);
            EXPECT_EQ(f.timeLow - first.timeLow, static_cast<uint32_t>(fetches));
            ++expectFrame;
            ++fetches;
            continue;
        }
        ASSERT_EQ(static_cast<int32_t>(f.frameNumber), expectFrame - 1) << "data belongs to its instruction";
        ASSERT_TRUE(f.frameType == 12 || f.frameType == 13);
        if (f.frameType == 12 && f.address == resultCount) {
            ++resultCountStores;
            EXPECT_EQ(f.data, ReadWord(resultCount));
            EXPECT_EQ(f.width, 4);
        }
    }
    EXPECT_EQ(fetches, executed);
    EXPECT_EQ(resultCountStores, 1u);
    EXPECT_EQ(BreakStatus() & HVX_BS_TRACE_STOPPED, HVX_BS_TRACE_STOPPED);
}

TEST_F(TraceTest, LoadsAndStoresCarryAddressDataAndWidth) {
    // st.b r10, 3[r1]; ld.h 6[r1], r11; prepare {r20, r21}, 0
    WriteCode(Loop, {0x5741, 0x0003, 0x5F21, 0x0006, 0x0780, 0x0C01});
    SetReg(HVX_REG_PC, Loop);
    SetReg(1, 0x2000);
    SetReg(10, 0x1A5);
    SetReg(3, 0x8000);
    SetReg(20, 0x2020);
    SetReg(21, 0x2121);
    WriteWord(0x2004, 0xBEEF0000);
    ASSERT_EQ(HvxTrace(h, 1), 0);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(HvxStep(h), HVX_STEPPED);
    struct Expected {
        int32_t frame;
        uint16_t type;
        uint32_t address;
        uint32_t data;
        uint16_t width;
    };
    const Expected expected[] = {
        {-2, 16, Loop, 0, 0},        {-2, 12, 0x2003, 0xA5, 1},   {-1, 16, Loop + 4, 0, 0},
        {-1, 13, 0x2006, 0xBEEF, 2}, {0, 16, Loop + 8, 0, 0},      {0, 12, 0x7FFC, 0x2020, 4},
        {0, 12, 0x7FF8, 0x2121, 4},
    };
    const std::vector<HvxTraceFrame> all = ReadAll();
    ASSERT_EQ(all.size(), std::size(expected));
    for (size_t i = 0; i < all.size(); ++i) {
        const Expected& e = expected[i];
        EXPECT_EQ(static_cast<int32_t>(all[i].frameNumber), e.frame) << i;
        EXPECT_EQ(all[i].frameType, e.type) << i;
        EXPECT_EQ(all[i].address, e.address) << i;
        if (e.type != 16) {
            EXPECT_EQ(all[i].data, e.data) << i;
            EXPECT_EQ(all[i].width, e.width) << i;
            EXPECT_EQ(all[i].cycleKind, 4) << i;  // a data cycle whose address is shown
        }
    }
    // A fetch frame carries the instruction's halfwords and its length.
    EXPECT_EQ(all[0].cycleKind, 5);
    EXPECT_EQ(all[0].dataSize, 4);
    EXPECT_EQ(all[0].raw[0] | (all[0].raw[1] << 8), 0x5741);
    EXPECT_EQ(all[0].raw[2] | (all[0].raw[3] << 8), 0x0003);
}

TEST_F(TraceTest, TheTraceHoldsTheNewest256KFramesAndClampsOpenings) {
    WriteLoop();
    ASSERT_EQ(HvxTrace(h, 1), 0);
    RunFor(300000);
    ASSERT_EQ(HvxTrace(h, 0), 0);
    HvxTraceFrame f = FirstAt(-262143);
    EXPECT_EQ(static_cast<int32_t>(f.frameNumber), -262143);
    EXPECT_EQ(f.frameType, 16);
    f = FirstAt(INT32_MIN);
    EXPECT_EQ(static_cast<int32_t>(f.frameNumber), -262143);
    f = FirstAt(-5);
    EXPECT_EQ(static_cast<int32_t>(f.frameNumber), -5);
    f = FirstAt(262143);
    EXPECT_EQ(f.frameNumber, 0u);
    // Reading on from the newest frame's records reaches the end.
    int32_t rc;
    while ((rc = HvxReadTraceEx2(h, &f)) == 0) EXPECT_EQ(f.frameNumber, 0u);
    EXPECT_EQ(rc, HVX_TRACE_END);
    EXPECT_EQ(HvxInit(h), 0);
    EXPECT_EQ(Open(0), HVX_TRACE_NODATA);
    EXPECT_EQ(HvxReadTraceEx2(h, &f), HVX_TRACE_NODATA);
}

TEST_F(TraceTest, WithoutRealTimeAFullTraceStopsTheRun) {
    std::vector<uint8_t> b17 = Block17();
    Put16(b17, 0, 1);  // not real time
    SetBlock(HVX_BLOCK_TRACE_COND, b17);
    WriteLoop();
    ASSERT_EQ(HvxTrace(h, 1), 0);
    ASSERT_TRUE(RunToStop(1000));
    EXPECT_EQ(BreakStatus() & HVX_BS_CAUSE_MASK, HVX_BS_TRACE_FULL);
    EXPECT_EQ(BreakStatus() & HVX_BS_TRACE_STOPPED, HVX_BS_TRACE_STOPPED);
    EXPECT_EQ(FirstAt(-262143).frameNumber, static_cast<uint32_t>(-262143));
    // The instruction that found the trace full has not run: the loop's
    // counter matches the stores recorded.
    const HvxTraceFrame newest = FirstAt(0);
    EXPECT_EQ(Reg(HVX_REG_PC), newest.address == Loop + 6 ? Loop : newest.address + newest.dataSize);
}

TEST_F(TraceTest, StartAndStopAddressesWithDelay) {
    std::vector<uint8_t> b17 = Block17();
    Put16(b17, 58, 0);          // no force start
    Put16(b17, 60, 1);          // start address enabled
    Put32(b17, 64, Loop + 2);   // the store
    Put16(b17, 72, 1);          // stop address enabled
    Put32(b17, 76, Loop + 6);   // the branch
    Put16(b17, 2, 1);           // delay
    Put32(b17, 4, 2);           // two frames more
    SetBlock(HVX_BLOCK_TRACE_COND, b17);
    WriteLoop();
    ASSERT_EQ(HvxTrace(h, 1), 0);
    ASSERT_EQ(HvxStep(h), HVX_STEPPED);  // add: before the start address
    EXPECT_EQ(Open(0), HVX_TRACE_NODATA);
    RunFor(5000);
    std::vector<uint32_t> fetched;
    for (const HvxTraceFrame& f : ReadAll())
        if (f.frameType == 16) fetched.push_back(f.address);
    // store, branch (stop), then two more: add, store.
    EXPECT_EQ(fetched, (std::vector<uint32_t>{Loop + 2, Loop + 6, Loop, Loop + 2}));
    EXPECT_EQ(BreakStatus() & HVX_BS_TRACE_STOPPED, HVX_BS_TRACE_STOPPED);
}

TEST_F(TraceTest, StatusKindsAndDataTracePointsSelectWhatIsRecorded) {
    std::vector<uint8_t> b17 = Block17();
    Put32(b17, 108, 1u << 4);  // JR and conditional branches only
    Put32(b17, 124, 0);        // no DTALL
    Put16(b17, 142, 1 << 2);   // data trace point 3
    SetBlock(HVX_BLOCK_TRACE_COND, b17);
    std::vector<uint8_t> b67(HVX_BLOCK_TRACE_ENV_SIZE, 0);
    Put16(b67, 192 + 2 * 12, 1);
    Put32(b67, 192 + 2 * 12 + 4, Counter);
    SetBlock(HVX_BLOCK_TRACE_ENV, b67);
    WriteLoop();
    ASSERT_EQ(HvxTrace(h, 1), 0);
    for (int i = 0; i < 6; ++i) ASSERT_EQ(HvxStep(h), HVX_STEPPED);
    std::vector<HvxTraceFrame> all = ReadAll();
    // Two rounds: each leaves the store's data (its own frame) and the branch.
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].frameType, 12);
    EXPECT_EQ(all[0].dataChannel, 2);
    EXPECT_EQ(all[0].data, 1u);
    EXPECT_EQ(all[1].frameType, 16);
    EXPECT_EQ(all[1].address, Loop + 6);
    EXPECT_EQ(static_cast<int32_t>(all[0].frameNumber), -3);
    EXPECT_EQ(static_cast<int32_t>(all[3].frameNumber), 0);
}

}  // namespace
