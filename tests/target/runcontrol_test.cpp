// Run control and the call layer against the simulated unit: polled runs, the
// stop on ESC, the hang watchdog with a clock of the test's own, the reset of
// a CPU that does not answer a break, power failure and a lost unit, and the
// connection and its interface option.
#include <algorithm>
#include <cstring>

#include "base/coroutine.h"
#include "base/hosthooks.h"
#include "core/interpreter.h"
#include "target/memaccess.h"
#include "target/progress.h"
#include "target/registers.h"
#include "targetfixture.h"

namespace {

using RunControlTest = TargetTest;

bool Has(const std::vector<uint16_t>& words, uint16_t word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// A polled run of the looping program inside the core, under an abort point.
int PolledRunEnds = 0;
void PolledRunInsideTheCore() {
    SetAbortPoint([] {
        if (CoreErrorCode) return;   // back from the hang's abort
        RunTarget(RunFlagResume);
        ++PolledRunEnds;
    });
    CoreHalt();
}

TEST_F(RunControlTest, HangWatchStopsARunThatOutlastsItsInterval) {
    LoadLoop();
    PolledRunEnds = 0;
    HostStartFunction(PolledRunInsideTheCore);
    // The clock moved past the 1000 ms interval while the target ran: the
    // watchdog asked for the stop, which the unit answered.
    EXPECT_EQ(CoreErrorCode, 808);
    EXPECT_EQ(PolledRunEnds, 0);
    const std::vector<std::string> lines = NewLogLines();
    EXPECT_EQ(Count(lines, "HvxBreak"), 1);
    EXPECT_EQ(Count(lines, "HvxReset"), 0);
    EXPECT_GE(FakeNow, 1000u);
    // The abandoned command leaves the stop to the idle poll.
    EXPECT_EQ(TargetRunState, TargetRunning);
    EXPECT_EQ(WaitTargetStop(1), 1);
    EXPECT_EQ(TargetRunState, TargetStopSeen);
}

TEST_F(RunControlTest, EscDuringAPolledRunSendsOneBreak) {
    LoadLoop();
    PolledRunEnds = 0;
    HangWatch.IntervalMs = 100000000;   // no hang within this test
    CoreHost.ResumeLimit = 50;
    HostStartFunction(PolledRunInsideTheCore);
    ASSERT_EQ(TargetRunState, TargetRunning);
    HostTypeChar(27);
    HostRunCore();
    EXPECT_EQ(PolledRunEnds, 1);
    EXPECT_EQ(TargetRunState, TargetIdle);
    EXPECT_EQ(CoreErrorCode, 0);
    EXPECT_EQ(RunKind, RunKindStopping);
    const std::vector<std::string> lines = NewLogLines();
    EXPECT_EQ(Count(lines, "HvxBreak"), 1);
    EXPECT_STREQ(EmulatorStatusText(), "");   // a forced break is no cause to report
}

TEST_F(RunControlTest, UnansweredBreakResetsTheCpuOnce) {
    LoadLoop();
    StartFreeRun();
    NewLogLines();
    // A break was sent that the unit did not act on.
    RunControl.StopSent = 1;
    int stoppedAt = 0;
    for (int poll = 1; poll <= 12 && !stoppedAt; ++poll)
        if (PollRunStep()) stoppedAt = poll;
    EXPECT_EQ(stoppedAt, StopResetPolls + 1);   // the reset stops the CPU
    EXPECT_EQ(Count(NewLogLines(), "HvxReset"), 1);
    EXPECT_EQ(TargetRunState, TargetStopSeen);
    FinishRun();
    EXPECT_EQ(TargetRunState, TargetIdle);
}

TEST_F(RunControlTest, StepsAndStopsLeaveTheirCauses) {
    LoadLoop();
    // A step answers 22: done, and no error.
    TgtRunOrStep(1);
    EXPECT_EQ(ArgParseState.ErrorFlag, 0);
    EXPECT_STREQ(HvxErrorText, "stepped");
    EXPECT_EQ(TgtPollBreak(), 1);
    EXPECT_EQ(RegPc(), LoopAddress);
    // An execution break is no cause to report; an illegal opcode is.
    TgtSetBreakpoint(LoopAddress);
    EXPECT_EQ(ArgParseState.ErrorFlag, 0);
    StartFreeRun();
    EXPECT_EQ(PollTargetState(), 1);
    EXPECT_EQ(StopHasCause, 0);
    TgtRemoveBreakpoint(LoopAddress);
    WriteBytes(LoopAddress, {0xE0, 0x07, 0x80, 0x07});   // not an instruction
    StartFreeRun();
    EXPECT_EQ(PollTargetState(), 1);
    EXPECT_EQ(StopHasCause, 1);
    EXPECT_STREQ(HvxErrorText, "illegal instruction");
}

// A memory access while the target counts as running pauses it around the
// access; a target that meanwhile stopped by itself was not paused, and its
// stop stands instead of being run on from.
TEST_F(RunControlTest, AnAccessResumesOnlyARunItPaused) {
    LoadLoop();
    const uint8_t data[4] = {1, 2, 3, 4};
    // Paused and resumed: the loop runs on.
    StartFreeRun();
    ASSERT_EQ(TargetRunState, TargetRunning);
    EXPECT_EQ(WriteTargetBlock(data, 0x3000, sizeof data), 0);
    EXPECT_EQ(TargetRunState, TargetRunning);
    EXPECT_EQ(TargetStarted, 1u);
    ASSERT_EQ(StopTarget(), 1);
    for (int i = 0; i < 100 && TargetRunState == TargetRunning; ++i) WaitTargetStop(1);
    ASSERT_EQ(TargetRunState, TargetStopSeen);
    // Stopped at the break point before the access looked: it stays stopped.
    TgtSetBreakpoint(LoopAddress);
    StartFreeRun();
    ASSERT_EQ(TargetRunState, TargetRunning);
    EXPECT_EQ(WriteTargetBlock(data, 0x3004, sizeof data), 0);
    EXPECT_EQ(TargetRunState, TargetStopSeen);
    EXPECT_EQ(TargetStarted, 0u);
    EXPECT_EQ(RegPc(), LoopAddress);
    TgtRemoveBreakpoint(LoopAddress);
}

// The register image is read at stops; the status bar's PC follows a running
// target through the PC it publishes at each poll.
TEST_F(RunControlTest, TheStatusBarsPcFollowsARunningTarget) {
    // NOP, NOP, a branch back: in step mode the PC moves from poll to poll.
    LoadLoop();
    WriteBytes(LoopAddress, {0x00, 0x00, 0x00, 0x00, 0xE5, 0xFD});
    StartFreeRun();
    ASSERT_EQ(TargetRunState, TargetRunning);
    std::vector<uint32_t> shown;
    for (int poll = 0; poll < 6; ++poll) {
        ASSERT_EQ(PollRunStep(), 0);
        shown.push_back(GetTargetPC());
        EXPECT_GE(shown.back(), LoopAddress);
        EXPECT_LE(shown.back(), LoopAddress + 4);
        EXPECT_EQ(RegPc(), LoopAddress);
    }
    std::sort(shown.begin(), shown.end());
    EXPECT_GT(std::unique(shown.begin(), shown.end()) - shown.begin(), 1) << "the PC stands still";
    // Stopped: the register image again, read at the stop.
    ASSERT_EQ(StopTarget(), 1);
    int polls = 0;
    while (!PollRunStep() && ++polls < 10) {}
    FinishRun();
    EXPECT_EQ(GetTargetPC(), RegPc());
    EXPECT_LE(RegPc(), LoopAddress + 4);
}

TEST_F(RunControlTest, PowerFailureEndsTheRunWithItsMessage) {
    HostStartCore("");
    LoadLoop();
    NewLogLines();
    HostTypeLine("&fault power");
    EXPECT_NE(HostCommandOutput().find("fault power"), std::string::npos);
    StartFreeRun();
    ASSERT_EQ(TargetRunState, TargetRunning);
    // The prompt's idle poll sees the stop.
    HostTypeLine("N 10");
    EXPECT_EQ(TargetRunState, TargetIdle);
    EXPECT_TRUE(Has(CoreHost.StatusWords, 0x8000 + 11 + 21));   // "電源断がありました"
    EXPECT_EQ(CoreErrorCode, 801);
    EXPECT_EQ(TargetStarted, 0u);
}

TEST_F(RunControlTest, TurnsWithoutAnEventLetTheWaitingCoreReportAFreeRunsStop) {
    HostStartCore("");
    HostHooks.Ticks = AdvancingClock;   // G's first moments end after a few polls
    // Zeroed memory runs as NOPs: 16384 of them before the break point, of
    // which each poll executes 1000.
    HostTypeLine("BP A000");
    HostTypeLine("G =2000");
    ASSERT_EQ(TargetRunState, TargetRunning);
    ASSERT_TRUE(CoreWaitsForInput());
    const size_t before = CoreHost.CommandOutput.size();
    // The timer's turns: the core is resumed with no event until it reported the stop.
    int turns = 0;
    while (TargetRunState != TargetIdle && turns < 1000) {
        HostRunCore();
        ++turns;
    }
    EXPECT_EQ(TargetRunState, TargetIdle);
    EXPECT_GT(turns, 4);
    const std::string report = HostPlainText(CoreHost.CommandOutput.substr(before));
    EXPECT_NE(report.find("    PC:0000A000"), std::string::npos) << report;
    EXPECT_TRUE(std::find(CoreHost.StatusTexts.begin(), CoreHost.StatusTexts.end(), "ﾌﾞﾚｰｸ No.= 1") !=
                CoreHost.StatusTexts.end());
    EXPECT_TRUE(CoreWaitsForInput());
}

// A line typed while the target runs is not lost: typed at the prompt of a
// free run, the stop that breaks its editing off to report itself keeps
// it for the next prompt; typed while a G to an address waits for its stop
// (which polls the keys for ESC), it waits for the prompt. The rest of the
// line and its Enter then run it whole.
TEST_F(RunControlTest, ALineTypedWhileTheTargetRunsIsKeptForThePrompt) {
    for (const char* go : {"G =2000", "G =2000,30000"}) {
        SCOPED_TRACE(go);
        HostStartCore("");
        HostHooks.Ticks = AdvancingClock;
        HostTypeLine("BC *");
        HostTypeLine("BP 30000");
        const size_t before = CoreHost.CommandOutput.size();
        HostTypeText(go);
        // The window side gets its turns while the G to an address polls the
        // keys: the user's keys reach the polling command.
        CoreHost.ResumeLimit = 2;
        HostTypeChar('\r');
        ASSERT_EQ(TargetRunState, TargetRunning);
        HostTypeText("PRINTF '[&d]");
        CoreHost.ResumeLimit = 100000;
        ASSERT_EQ(TargetRunState, TargetRunning) << "the run ended before the line was typed";
        for (int turns = 0; (TargetRunState != TargetIdle || !CoreWaitsForInput()) && turns < 10000; ++turns)
            HostRunCore();
        ASSERT_EQ(TargetRunState, TargetIdle);
        HostTypeText("\\n',7");
        HostTypeChar('\r');
        const std::string shown = HostPlainText(CoreHost.CommandOutput.substr(before));
        EXPECT_NE(shown.find("    PC:00030000"), std::string::npos) << shown;
        const size_t echo = shown.find(">PRINTF '[&d]\\n',7");
        EXPECT_NE(echo, std::string::npos) << shown;
        EXPECT_NE(shown.find("[7]", echo), std::string::npos) << shown;
        EXPECT_TRUE(CoreWaitsForInput());
        HostShutdown();
    }
}

TEST_F(RunControlTest, LostUnitShowsItsTextAndMarksTheTargetLost) {
    HostStartCore("");
    HostTypeLine("&fault lost 0");
    CoreHost.StatusWords.clear();
    HostTypeLine("RESET");
    EXPECT_STREQ(EmulatorStatusText(), "communication with the target lost");
    EXPECT_TRUE(Has(CoreHost.StatusWords, 0x1000));
    EXPECT_EQ(InterpreterLine.PreviousLineError, HVX_E_LOST);
    // Single values give 0 and mark the target lost, without the error word.
    ArgParseState.ErrorFlag = 0;
    EXPECT_EQ(TgtReadWord(0x100), 0u);
    EXPECT_EQ(TargetLostFlag, 1);
    EXPECT_EQ(ArgParseState.ErrorFlag, 0);
    // The interpreter clears the flag after every command.
    HostTypeLine("N 10");
    EXPECT_EQ(TargetLostFlag, 0);
}

TEST_F(RunControlTest, OpeningAgainKeepsTheConnection) {
    WriteBytes(0x9000, {0x5A});
    const uint32_t handle = HvxHandle;
    EXPECT_EQ(TgtOpen(), 0);
    EXPECT_EQ(HvxHandle, handle);
    EXPECT_EQ(ReadBytes(0x9000, 1), std::vector<uint8_t>{0x5A});
    EXPECT_STREQ(EmulatorVersionText(), "HVXSIM V850E2 instruction-set simulator 1.0");
    EXPECT_EQ(Count(NewLogLines(), "HvxOpen"), 1);   // the one of SetUp
}

TEST_F(RunControlTest, InterfaceOptionOfTheStartUpText) {
    struct Case {
        const char* Text;
        uint32_t Interface;
        uint16_t Error;
    } cases[] = {
        {"", 0, 0},
        {"-HVX2", 2, 0},
        {"  -J -HVX3 -XG", 3, 0},
        {"-HVX7", 0, 0},
        {"-HXX1", 0, 1},
        {"PROG.ELF -HVX1", 0, 0},
        {"-SDC:\\SRC -HVX1", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        std::strcpy(StartupCommandBuffer, c.Text);
        ArgParseState.ErrorFlag = 0;
        EXPECT_EQ(ParseInterfaceOption(), c.Interface);
        EXPECT_EQ(ArgParseState.ErrorFlag, c.Error);
    }
    StartupCommandBuffer[0] = 0;
}

TEST_F(RunControlTest, FailedOpenShowsTheUnitsTextAndEndsTheProgram) {
    uint8_t command[64] = {HVX_CMD_TEXT};
    std::strcpy(reinterpret_cast<char*>(command + 1), "fault open");
    ASSERT_EQ(HvxCallCommand(HvxHandle, command, 1), 0);
    TgtClose();
    EXPECT_EQ(TgtOpen(), 1);
    EXPECT_EQ(HvxHandle, 0u);
    ASSERT_EQ(CoreHost.MessageBoxes.size(), 1u);
    EXPECT_EQ(CoreHost.MessageBoxes[0].Text, "emulator unit not found\nExit DELVARO");
}

}  // namespace
