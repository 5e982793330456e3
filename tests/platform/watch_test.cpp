// Access breaks (block 68) and event points (blocks 18 and 19) stop the
// simulated target: execution matches before the instruction, data matches
// after the access, each access break with its own cause bit.
#include "simfixture.h"

namespace {

constexpr uint32_t Loop = 0x1000;
constexpr uint32_t Counter = 0x100;
constexpr uint16_t IE = 1, DR = 2, DW = 3, DA = 4;
constexpr uint32_t Abp1 = HVX_BS_ACCESS_BREAK1;

void Put16(std::vector<uint8_t>& b, size_t offset, uint16_t v) {
    b[offset] = static_cast<uint8_t>(v);
    b[offset + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

struct Abp {
    uint16_t kind;
    uint32_t address;
    uint32_t addressMask = 0;  // bits that take no part
    uint16_t size = 0xFFFF;
    uint32_t data = 0;
    uint32_t dataMask = 0;     // bits that take part
    uint16_t invert = 0;
};

class WatchTest : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        // add 1, r10; st.w r10, 0x100[r0]; ld.b 0x100[r0], r11; br -10
        WriteCode(Loop, {0x5241, 0x5760, 0x0101, 0x5F00, 0x0100, 0xFDB5});
        SetReg(HVX_REG_PC, Loop);
    }
    void SetAbps(const std::vector<std::pair<int, Abp>>& abps, uint16_t mode12 = 0) {
        std::vector<uint8_t> b(HVX_BLOCK_ACCESS_BREAKS_SIZE, 0);
        Put16(b, 0, mode12);
        for (const auto &[n, a] : abps) {
            const size_t r = 48 + 24 * static_cast<size_t>(n - 1);
            Put16(b, r, a.kind);
            Put16(b, r + 2, 0xFFFF);
            Put32(b, r + 4, a.address);
            Put32(b, r + 8, a.addressMask);
            Put16(b, r + 12, a.size);
            Put32(b, r + 14, a.data);
            Put32(b, r + 18, a.dataMask);
            Put16(b, r + 22, a.invert);
        }
        ASSERT_EQ(HvxSetDataEx(h, HVX_BLOCK_ACCESS_BREAKS, b.data(), static_cast<uint32_t>(b.size())), 0);
    }
    uint32_t RunCause() {
        EXPECT_TRUE(RunToStop(20));
        return BreakStatus() & HVX_BS_CAUSE_MASK;
    }
};

TEST_F(WatchTest, DataAccessBreaksStopAfterTheAccessWithTheirOwnCause) {
    struct Case {
        const char* name;
        Abp abp;
        int number;
        uint32_t counterAtStop;  // r10 when the break fires
        uint32_t pcAtStop;
    };
    const Case cases[] = {
        {"write", {DW, Counter}, 1, 1, Loop + 6},
        {"read", {DR, Counter}, 2, 1, Loop + 10},
        {"any access, fourth break", {DA, Counter}, 4, 1, Loop + 6},
        {"write of a value", {DW, Counter, 0, 0xFFFF, 5, 0xFFFFFFFF}, 3, 5, Loop + 6},
        {"read of a byte only", {DR, Counter, 0, 1, 3, 0xFF}, 1, 3, Loop + 10},
        {"word size misses the byte read, hits the write", {DA, Counter, 0, 4}, 1, 1, Loop + 6},
        {"address mask", {DW, 0x1F0, 0x1FF}, 2, 1, Loop + 6},
        {"inverted address", {DA, 0x200, 0, 0xFFFF, 0, 0, 1}, 1, 1, Loop + 6},
        {"inverted data", {DW, Counter, 0, 0xFFFF, 1, 0xFFFFFFFF, 2}, 1, 2, Loop + 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetReg(10, 0);
        SetReg(HVX_REG_PC, Loop);
        SetAbps({{c.number, c.abp}});
        EXPECT_EQ(RunCause(), Abp1 << (c.number - 1));
        EXPECT_EQ(Reg(10), c.counterAtStop);
        EXPECT_EQ(Reg(HVX_REG_PC), c.pcAtStop);
        EXPECT_EQ(ReadWord(Counter), c.counterAtStop);  // the access took place
    }
}

TEST_F(WatchTest, ExecutionAccessBreakStopsBeforeTheInstructionAndContinues) {
    SetAbps({{2, {IE, Loop + 6}}});
    EXPECT_EQ(RunCause(), Abp1 << 1);
    EXPECT_EQ(Reg(HVX_REG_PC), Loop + 6);
    EXPECT_EQ(Reg(10), 1u);
    // The run continues from the break and stops there again a round later.
    EXPECT_EQ(RunCause(), Abp1 << 1);
    EXPECT_EQ(Reg(10), 2u);
    // A step reports nothing, not even the data access break it passes.
    SetAbps({{2, {IE, Loop + 6}}, {3, {DR, Counter}}});
    ASSERT_EQ(HvxStep(h), HVX_STEPPED);
    EXPECT_EQ(BreakStatus() & HVX_BS_CAUSE_MASK, 0u);
    EXPECT_EQ(Reg(HVX_REG_PC), Loop + 10);
    // Cleared, the loop runs on until forced to stop.
    SetAbps({});
    ASSERT_EQ(HvxRun(h), 0);
    EXPECT_TRUE(Running());
    ASSERT_EQ(HvxBreak(h), 0);
    EXPECT_EQ(BreakStatus() & HVX_BS_CAUSE_MASK, HVX_BS_FORCED_BREAK);
}

TEST_F(WatchTest, SequentialPairFiresTheSecondOnlyAfterTheFirst) {
    // ABP1: the write of 3; ABP2: any write; ABP1/2 sequential.
    SetAbps({{1, {DW, Counter, 0, 0xFFFF, 3, 0xFFFFFFFF}}, {2, {DW, Counter}}}, 1);
    EXPECT_EQ(RunCause(), Abp1 << 1);
    EXPECT_EQ(Reg(10), 4u);
    // Or-mode: the first match of either.
    SetReg(10, 0);
    SetReg(HVX_REG_PC, Loop);
    SetAbps({{1, {DW, Counter, 0, 0xFFFF, 3, 0xFFFFFFFF}}, {2, {DR, Counter}}}, 0);
    EXPECT_EQ(RunCause(), Abp1 << 1);
    EXPECT_EQ(Reg(10), 1u);
}

class EventTest : public WatchTest {
protected:
    // Sets EVI or EVA point n (1-based) and the break record's masks.
    void SetEvents(const std::vector<std::pair<int, std::vector<uint32_t>>>& evi,
                   const std::vector<std::pair<int, std::vector<uint32_t>>>& eva, uint16_t ip, uint16_t ap,
                   uint16_t passCount = 0) {
        std::vector<uint8_t> points(HVX_BLOCK_EVENTS_SIZE, 0);
        // fields: address, comparison, access kind, data, data mask, data comparison, size
        auto put = [&](size_t r, const std::vector<uint32_t>& f) {
            Put16(points, r, 1);
            Put32(points, r + 2, f[0]);
            Put16(points, r + 6, 0xFFFF);
            Put16(points, r + 8, static_cast<uint16_t>(f[1]));
            if (f.size() > 2) {
                Put16(points, r + 10, static_cast<uint16_t>(f[2]));
                Put32(points, r + 12, f[3]);
                Put32(points, r + 16, f[4]);
                Put16(points, r + 20, static_cast<uint16_t>(f[5]));
                Put16(points, r + 22, static_cast<uint16_t>(f[6]));
            }
        };
        for (const auto &[n, f] : evi) put(34 * static_cast<size_t>(n - 1), f);
        for (const auto &[n, f] : eva) put(544 + 34 * static_cast<size_t>(n - 1), f);
        ASSERT_EQ(HvxSetDataEx(h, HVX_BLOCK_EVENTS, points.data(), static_cast<uint32_t>(points.size())), 0);
        std::vector<uint8_t> cond(HVX_BLOCK_EVENT_COND_SIZE, 0);
        Put16(cond, 0, ip);
        Put16(cond, 4, ap);
        Put16(cond, 324, passCount);
        ASSERT_EQ(HvxSetDataEx(h, HVX_BLOCK_EVENT_COND, cond.data(), static_cast<uint32_t>(cond.size())), 0);
    }
};

TEST_F(EventTest, ExecutionEventsStopBeforeTheInstruction) {
    struct Case {
        const char* name;
        uint32_t address;
        uint32_t compare;
        uint32_t pcAtStop;
    };
    const Case cases[] = {
        {"EQ", Loop + 10, 0, Loop + 10},
        {"LT: the point lies below", Loop + 6, 1, Loop + 10},
        {"GT: the point lies above", Loop + 4, 2, Loop + 2},
        {"NE", Loop, 4, Loop + 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetReg(HVX_REG_PC, Loop);
        SetEvents({{2, {c.address, c.compare}}}, {}, 1 << 1, 0);
        EXPECT_EQ(RunCause(), HVX_BS_EVENT_BREAK);
        EXPECT_EQ(Reg(HVX_REG_PC), c.pcAtStop);
    }
    // A point that the break record does not select does nothing.
    SetEvents({{2, {Loop + 10, 0}}}, {}, 1 << 0, 0);
    ASSERT_EQ(HvxRun(h), 0);
    EXPECT_TRUE(Running());
    ASSERT_EQ(HvxBreak(h), 0);
}

TEST_F(EventTest, AccessEventsWithDataAndPassCount) {
    // EVA1: write to the counter of the value 4 (match); EVA2: reads.
    SetEvents({}, {{1, {Counter, 0, 2, 4, 0xFFFFFFFF, 0, 0xFFFF}}}, 0, 1 << 0);
    EXPECT_EQ(RunCause(), HVX_BS_EVENT_BREAK);
    EXPECT_EQ(Reg(10), 4u);
    EXPECT_EQ(Reg(HVX_REG_PC), Loop + 6);
    // Any read of the counter, breaking at the third occurrence.
    SetReg(10, 0);
    SetReg(HVX_REG_PC, Loop);
    SetEvents({}, {{2, {Counter, 0, 1, 0, 0, 0, 0xFFFF}}}, 0, 1 << 1, 3);
    EXPECT_EQ(RunCause(), HVX_BS_EVENT_BREAK);
    EXPECT_EQ(Reg(11), 3u);
    // Data mismatch: the first write of a value other than 1.
    SetReg(10, 0);
    SetReg(HVX_REG_PC, Loop);
    SetEvents({}, {{1, {Counter, 0, 2, 1, 0xFFFFFFFF, 1, 0xFFFF}}}, 0, 1 << 0);
    EXPECT_EQ(RunCause(), HVX_BS_EVENT_BREAK);
    EXPECT_EQ(Reg(10), 2u);
}

}  // namespace
