// Run control: execution breaks, the start-PC rule, steps, forced breaks,
// latched causes, reset and init, and both time models.
#include <chrono>
#include <thread>

#include "simfixture.h"

namespace {

constexpr uint16_t Nop = 0x0000;
constexpr uint16_t AddImm1R1 = 0x0A41;  // add 1, r1
constexpr uint16_t BrSelf = 0x0585;     // br . (loop on itself)

class RunControlTest : public SimTest {
protected:
    // Eight "add 1, r1" at 0 followed by a loop on itself at 16.
    void LoadCounter() {
        WriteCode(0, {AddImm1R1, AddImm1R1, AddImm1R1, AddImm1R1, AddImm1R1, AddImm1R1, AddImm1R1, AddImm1R1,
                      BrSelf});
        SetReg(HVX_REG_PC, 0);
    }
};

TEST_F(RunControlTest, BreakStopsBeforeItsInstructionAndRunContinuesThroughIt) {
    LoadCounter();
    ASSERT_EQ(SetBreak(4), 0);
    ASSERT_TRUE(RunToStop());
    EXPECT_EQ(Reg(HVX_REG_PC), 4u);
    EXPECT_EQ(Reg(1), 2u);  // the instruction at 4 has not run
    uint32_t status = BreakStatus();
    EXPECT_EQ(status & HVX_BS_CAUSE_MASK, HVX_BS_EXEC_BREAK);
    char text[100];
    ASSERT_EQ(HvxGetErrorString(h, 172, text, sizeof text), 0);
    EXPECT_STREQ(text, "execution break");
    // Reading does not clear the cause.
    EXPECT_EQ(BreakStatus(), status);

    // Running again from 4 with the break still set executes it first.
    ASSERT_EQ(SetBreak(8), 0);
    ASSERT_TRUE(RunToStop());
    EXPECT_EQ(Reg(HVX_REG_PC), 8u);
    EXPECT_EQ(Reg(1), 4u);
}

TEST_F(RunControlTest, BreaksHaveSetSemantics) {
    LoadCounter();
    ASSERT_EQ(SetBreak(6), 0);
    ASSERT_EQ(SetBreak(6), 0);
    ASSERT_EQ(RemoveBreak(6), 0);
    // No break left: the run goes on into the loop until forced to stop.
    ASSERT_EQ(HvxRun(h), 0);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Running());
    ASSERT_EQ(HvxBreak(h), 0);
    EXPECT_FALSE(Running());
    EXPECT_EQ(Reg(HVX_REG_PC), 16u);
    EXPECT_EQ(Reg(1), 8u);
    EXPECT_EQ(BreakStatus() & HVX_BS_CAUSE_MASK, HVX_BS_FORCED_BREAK);
    // A break on a stopped target is harmless.
    EXPECT_EQ(HvxBreak(h), 0);
    EXPECT_EQ(BreakStatus() & HVX_BS_CAUSE_MASK, HVX_BS_FORCED_BREAK);
}

TEST_F(RunControlTest, ManyBreaksAtOnce) {
    std::vector<uint16_t> code(64, AddImm1R1);
    code.push_back(BrSelf);
    WriteCode(0, code);
    for (uint32_t a = 2; a < 2 * 64; a += 4) ASSERT_EQ(SetBreak(a), 0);  // 32 breaks
    SetReg(HVX_REG_PC, 0);
    for (uint32_t a = 2; a < 2 * 64; a += 4) {
        ASSERT_TRUE(RunToStop());
        ASSERT_EQ(Reg(HVX_REG_PC), a);
    }
    EXPECT_EQ(Reg(1), 63u);
}

TEST_F(RunControlTest, StepOverBreakExecutesOneInstructionWithoutCause) {
    LoadCounter();
    ASSERT_EQ(SetBreak(0), 0);
    ASSERT_EQ(SetBreak(2), 0);
    EXPECT_EQ(HvxStep(h), HVX_STEPPED);
    EXPECT_EQ(Reg(HVX_REG_PC), 2u);
    EXPECT_EQ(Reg(1), 1u);
    EXPECT_EQ(BreakStatus() & HVX_BS_CAUSE_MASK, 0u);
    char text[100];
    ASSERT_EQ(HvxGetErrorString(h, HVX_STEPPED, text, sizeof text), 0);
    EXPECT_STREQ(text, "stepped");
}

TEST_F(RunControlTest, CausesClearAtNextRunStepResetAndInit) {
    LoadCounter();
    ASSERT_EQ(SetBreak(4), 0);
    struct Action {
        const char* name;
        int32_t (*call)(uint32_t);
    };
    const Action actions[] = {{"step", HvxStep}, {"reset", HvxReset}, {"init", HvxInit}};
    for (const Action& a : actions) {
        SetReg(HVX_REG_PC, 0);
        ASSERT_EQ(SetBreak(4), 0);
        ASSERT_TRUE(RunToStop()) << a.name;
        ASSERT_NE(BreakStatus() & HVX_BS_CAUSE_MASK, 0u) << a.name;
        a.call(h);
        EXPECT_EQ(BreakStatus() & HVX_BS_CAUSE_MASK, 0u) << a.name;
    }
}

TEST_F(RunControlTest, ResetAndInit) {
    LoadCounter();
    SetReg(5, 77);
    SetReg(HVX_REG_PC, 0x100);
    SetReg(HVX_REG_PSW, 0xFF);
    ASSERT_EQ(SetBreak(4), 0);
    ASSERT_EQ(HvxReset(h), 0);
    EXPECT_EQ(Reg(HVX_REG_PC), 0u);
    EXPECT_EQ(Reg(HVX_REG_PSW), 0x20u);
    // Reset keeps the breaks; init removes them and keeps memory.
    ASSERT_TRUE(RunToStop());
    EXPECT_EQ(Reg(HVX_REG_PC), 4u);
    ASSERT_EQ(HvxInit(h), 0);
    EXPECT_EQ(Reg(HVX_REG_PC), 0u);
    ASSERT_EQ(HvxRun(h), 0);
    EXPECT_TRUE(Running());
    ASSERT_EQ(HvxBreak(h), 0);
    EXPECT_EQ(Reg(HVX_REG_PC), 16u);
}

TEST_F(RunControlTest, RunAndStepRefusedWhileRunning) {
    LoadCounter();
    ASSERT_EQ(HvxRun(h), 0);
    EXPECT_EQ(HvxRun(h), HVX_E_RUNNING);
    EXPECT_EQ(HvxStep(h), HVX_E_RUNNING);
    EXPECT_EQ(HvxBreak(h), 0);
}

TEST_F(RunControlTest, DeterministicModeRunsFixedSlicesPerPoll) {
    ASSERT_EQ(Command("mode step 3"), "mode step 3");
    std::vector<uint16_t> code(20, AddImm1R1);
    code.push_back(BrSelf);
    WriteCode(0, code);
    SetReg(HVX_REG_PC, 0);
    ASSERT_EQ(HvxRun(h), 0);
    EXPECT_EQ(Reg(1), 0u);  // nothing runs without a poll
    EXPECT_TRUE(Running());
    EXPECT_EQ(Reg(1), 3u);
    BreakStatus();
    EXPECT_EQ(Reg(1), 6u);
    ASSERT_EQ(HvxBreak(h), 0);
    EXPECT_EQ(Reg(HVX_REG_PC), 12u);
}

TEST_F(RunControlTest, HaltRunsWithoutProgressUntilBreak) {
    WriteCode(0, {AddImm1R1, 0x07E0, 0x0120, AddImm1R1});
    SetReg(HVX_REG_PC, 0);
    ASSERT_EQ(HvxRun(h), 0);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(Running());
    EXPECT_EQ(Reg(1), 1u);
    EXPECT_EQ(Reg(HVX_REG_PC), 6u);
    ASSERT_EQ(HvxBreak(h), 0);
    EXPECT_FALSE(Running());
    EXPECT_EQ(BreakStatus() & HVX_BS_CAUSE_MASK, HVX_BS_FORCED_BREAK);
}

TEST_F(RunControlTest, IllegalInstructionStopsAtItsHandler) {
    WriteCode(0, {AddImm1R1, 0x07E0, 0x0780});
    SetReg(HVX_REG_PC, 0);
    ASSERT_TRUE(RunToStop());
    EXPECT_EQ(BreakStatus() & HVX_BS_CAUSE_MASK, HVX_BS_ILLEGAL);
    EXPECT_EQ(Reg(HVX_REG_PC), 0x60u);
    EXPECT_EQ(Reg(HVX_REG_DBPC), 6u);
}

TEST_F(RunControlTest, FetchAndAccessInHolesStopUnexecuted) {
    ASSERT_EQ(Command("hole 0x8000 0x8FFF"), "hole added");
    // A jump into the hole stops with the PC on the hole.
    WriteCode(0, {0x0200 | (5u << 11) | 0, 0x0060 | 6});  // mov 0, r5; jmp [r6]
    SetReg(6, 0x8000);
    SetReg(HVX_REG_PC, 0);
    ASSERT_TRUE(RunToStop());
    EXPECT_EQ(BreakStatus() & HVX_BS_CAUSE_MASK, HVX_BS_UNMAPPED);
    EXPECT_EQ(Reg(HVX_REG_PC), 0x8000u);
    // A load from the hole stops before the load, registers untouched.
    WriteCode(0x100, {static_cast<uint16_t>((2u << 11) | (0x39u << 5) | 6), 1});  // ld.w 0[r6], r2
    SetReg(2, 0x1234);
    SetReg(HVX_REG_PC, 0x100);
    ASSERT_TRUE(RunToStop());
    EXPECT_EQ(BreakStatus() & HVX_BS_CAUSE_MASK, HVX_BS_UNMAPPED);
    EXPECT_EQ(Reg(HVX_REG_PC), 0x100u);
    EXPECT_EQ(Reg(2), 0x1234u);
    // So does a load that begins in the page below and runs on into the hole.
    SetReg(6, 0x7FFE);
    SetReg(HVX_REG_PC, 0x100);
    ASSERT_TRUE(RunToStop());
    EXPECT_EQ(BreakStatus() & HVX_BS_CAUSE_MASK, HVX_BS_UNMAPPED);
    EXPECT_EQ(Reg(HVX_REG_PC), 0x100u);
    EXPECT_EQ(Reg(2), 0x1234u);
}

TEST_F(RunControlTest, CodeWrittenWhileStoppedIsExecutedAsWritten) {
    LoadCounter();
    ASSERT_EQ(HvxStep(h), HVX_STEPPED);  // decodes and caches the code
    WriteCode(2, {0x0A5F});              // add -1, r1
    ASSERT_EQ(HvxStep(h), HVX_STEPPED);
    EXPECT_EQ(Reg(1), 0u);
}

TEST_F(RunControlTest, SelfModifyingCodeSeesItsStores) {
    // st.h r2, 8[r0] overwrites the instruction at 8 with "add 1, r1"; the
    // cached decoding of the old instruction must not be used.
    WriteCode(0, {static_cast<uint16_t>((2u << 11) | (0x3Bu << 5) | 0), 8, Nop, Nop, 0x0A5F, BrSelf});
    SetReg(2, AddImm1R1);
    SetReg(HVX_REG_PC, 8);
    ASSERT_EQ(HvxStep(h), HVX_STEPPED);  // runs and caches "add -1, r1"
    SetReg(HVX_REG_PC, 0);
    ASSERT_EQ(SetBreak(10), 0);
    ASSERT_TRUE(RunToStop());
    EXPECT_EQ(Reg(1), 0u);  // -1 from the first step, +1 from the new code
}

// A unit that loses its power stops where it is and executes nothing until
// the power is back: a run started meanwhile ends at once, a step steps
// nothing; both modes alike.
TEST_F(RunControlTest, APowerFailureLeavesTheUnitStopped) {
    for (const char* mode : {"mode step 3", "mode interactive"}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(Command(mode), mode);
        std::vector<uint16_t> code(20, AddImm1R1);
        code.push_back(BrSelf);
        WriteCode(0, code);
        SetReg(1, 0);
        SetReg(HVX_REG_PC, 0);
        ASSERT_EQ(HvxRun(h), 0);
        ASSERT_EQ(Command("fault power"), "fault power");
        HvxStatusBlock s{};
        ASSERT_EQ(HvxInfo(h, &s), 0);
        EXPECT_EQ(s.state, HVX_ST_POWER_FAULT);
        const uint32_t pc = Reg(HVX_REG_PC), added = Reg(1);
        EXPECT_EQ(pc, 2 * added);
        ASSERT_EQ(HvxRun(h), 0);
        for (int i = 0; i < 20; ++i) {
            ASSERT_EQ(HvxInfo(h, &s), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(s.state, HVX_ST_POWER_FAULT);
        EXPECT_EQ(HvxStep(h), HVX_STEPPED);
        EXPECT_EQ(Reg(HVX_REG_PC), pc);
        EXPECT_EQ(Reg(1), added);
        // With the power back the program goes on from there.
        ASSERT_EQ(Command("fault none"), "fault none");
        SetReg(HVX_REG_PC, 0);
        SetReg(1, 0);
        ASSERT_EQ(HvxRun(h), 0);
        for (int i = 0; i < 2000 && Reg(1) != 20; ++i) {
            EXPECT_TRUE(Running());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(Reg(1), 20u);
        ASSERT_EQ(HvxBreak(h), 0);
    }
}

TEST_F(RunControlTest, InteractiveModeServesCallsWhileRunning) {
    ASSERT_EQ(Command("mode interactive"), "mode interactive");
    LoadCounter();
    ASSERT_EQ(HvxRun(h), 0);
    // Memory and registers can be read and written while the worker runs.
    uint32_t value = 0;
    for (int i = 0; i < 50; ++i) {
        WriteWord(0x4000, static_cast<uint32_t>(i));
        EXPECT_EQ(ReadWord(0x4000), static_cast<uint32_t>(i));
        EXPECT_EQ(HvxGetReg(h, 1, &value), 0);
        EXPECT_TRUE(Running());
    }
    // The worker gets its turns between calls; give it time to finish the
    // eight additions.
    for (int i = 0; i < 2000 && value != 8; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(HvxGetReg(h, 1, &value), 0);
    }
    EXPECT_EQ(value, 8u);
    EXPECT_TRUE(Running());
    ASSERT_EQ(HvxBreak(h), 0);
    EXPECT_FALSE(Running());
    EXPECT_EQ(Reg(HVX_REG_PC), 16u);
    // A break point set while running is honoured: set on the loop at 16
    // once the worker runs in it, it stops the run there by itself.
    SetReg(HVX_REG_PC, 0);
    SetReg(1, 0);
    ASSERT_EQ(HvxRun(h), 0);
    for (int i = 0; i < 2000 && Reg(1) != 8; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(Reg(1), 8u) << "the counter did not reach its loop";
    ASSERT_TRUE(Running());
    ASSERT_EQ(SetBreak(16), 0);
    bool stopped = false;
    for (int i = 0; i < 5000 && !stopped; ++i) {
        stopped = !Running();
        if (!stopped) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(stopped) << "the break point set while running did not stop the run";
    EXPECT_EQ(Reg(HVX_REG_PC), 16u);
    EXPECT_EQ(BreakStatus() & HVX_BS_CAUSE_MASK, HVX_BS_EXEC_BREAK);
}

// The poll of a running target in interactive mode sleeps until the worker's
// stop or a moment passes: every poll answers running with the worker's last
// PC and cycle count, and the poll that sees the stop answers it with the
// same count of instructions as deterministic mode.
TEST_F(RunControlTest, InteractivePollsAnswerTheStopWithTheExactCount) {
    const std::string reply = Command("load " + std::string(FIXTURE_DIR) + "/bench_prog_e2.elf");
    const size_t at = reply.find("entry 0x");
    ASSERT_NE(at, std::string::npos) << reply;
    const uint32_t entry = static_cast<uint32_t>(std::stoul(reply.substr(at + 6), nullptr, 16));
    const uint32_t exitPoint = Symbol("_exit_point");
    ASSERT_EQ(SetBreak(exitPoint), 0);
    auto cycles = [](const HvxStatusBlock& s) { return uint64_t{s.cyclesHigh} << 32 | s.cyclesLow; };
    auto runToExit = [&](const char* mode) {
        EXPECT_EQ(Command(mode), mode);
        SetReg(HVX_REG_PC, entry);
        HvxStatusBlock s{};
        EXPECT_EQ(HvxInfo(h, &s), 0);
        const uint64_t start = cycles(s);
        uint64_t last = start;
        EXPECT_EQ(HvxRun(h), 0);
        for (int polls = 0; polls < 30000; ++polls) {
            EXPECT_EQ(HvxInfo(h, &s), 0);
            EXPECT_GE(cycles(s), last) << mode;
            last = cycles(s);
            if (!(s.state & HVX_ST_RUNNING)) break;
        }
        EXPECT_FALSE(s.state & HVX_ST_RUNNING) << mode;
        EXPECT_EQ(s.pc, exitPoint) << mode;
        EXPECT_EQ(BreakStatus() & HVX_BS_CAUSE_MASK, HVX_BS_EXEC_BREAK) << mode;
        return cycles(s) - start;
    };
    const uint64_t deterministic = runToExit("mode step 100000");
    EXPECT_GT(deterministic, 1000000u);   // long enough for many batches of the worker
    EXPECT_EQ(runToExit("mode interactive"), deterministic);
}

}  // namespace
