// The switch pair, the abort points and the core's terminal states, driven
// through the test host with small functions run as the core.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <new>
#include <string>

#include "base/coroutine.h"
#include "base/report.h"
#include "base/syslayer.h"
#include "core/argparse.h"
#include "core/guiprotocol.h"
#include "core/macrolang.h"
#include "core/statefile.h"
#include "hostlib/corehost.h"
#include "tests/core/workdir.h"

namespace {

// What the core functions below saw, reset by each test.
struct Trace {
    int Steps = 0;
    int MainReturns = 0;
    int LocalSkips = 0;
    int Unreachable = 0;
    uint32_t ActiveInside = 0;
    uint32_t MainPointId = 0;
    uint16_t ErrorFlagAfter = 0;
    int Destroyed = 0;
};
Trace T;

class CoroutineTest : public ::testing::Test {
protected:
    void SetUp() override {
        HostReset();
        T = Trace{};
    }
    void TearDown() override { HostReset(); }
};

// Waits for input the way the key reader does.
void WaitForInput() {
    CoreWaitState = 1;
    YieldToGui();
    CoreWaitState = 0;
}

void CountingCore() {
    for (;;) {
        ++T.Steps;
        T.ActiveInside = CoreActive;
        WaitForInput();
    }
}

TEST_F(CoroutineTest, YieldOutsideTheCoreChangesNothing) {
    HostStartFunction(CountingCore);
    ASSERT_EQ(T.Steps, 1);
    CoreContext ui = UiSideContext, core = CoreSideContext;
    const AbortPointRec abort = AbortContext;
    EXPECT_EQ(CoreActive, 0u);
    YieldToGui();
    EXPECT_EQ(std::memcmp(&ui, &UiSideContext, sizeof ui), 0);
    EXPECT_EQ(std::memcmp(&core, &CoreSideContext, sizeof core), 0);
    EXPECT_EQ(AbortContext.Id, abort.Id);
    EXPECT_EQ(T.Steps, 1);
}

TEST_F(CoroutineTest, ResumeRunsTheCoreUntilItYieldsAgain) {
    HostStartFunction(CountingCore);
    EXPECT_EQ(T.Steps, 1);
    EXPECT_EQ(T.ActiveInside, 1u);
    EXPECT_EQ(CoreActive, 0u);
    EXPECT_TRUE(HostTypeChar('a'));
    EXPECT_TRUE(HostTypeChar('b'));
    EXPECT_EQ(T.Steps, 3);
    EXPECT_EQ(CurrentStack, StackUi);
}

TEST_F(CoroutineTest, PushTwicePopOnceRestoresTheFirstSavedPoint) {
    AbortContext = {7, StackUi};
    PushAbortPoint();
    AbortContext = {8, StackUi};
    PushAbortPoint();   // one level: saves nothing
    EXPECT_EQ(IsAbortPointPushed(), 1u);
    AbortContext = {9, StackUi};
    EXPECT_EQ(PopAbortPoint(), 0);
    EXPECT_EQ(AbortContext.Id, 7u);
    EXPECT_EQ(IsAbortPointPushed(), 0u);
    // A pop without a push restores the saved point all the same.
    AbortContext = {10, StackUi};
    PopAbortPoint();
    EXPECT_EQ(AbortContext.Id, 7u);
}

// A main loop: its first pass aborts from a local bracket and later from the
// command itself; each abort comes back to the top of the body.
void MainLoopCore() {
    SetAbortPoint([] {
        ++T.MainReturns;
        T.MainPointId = AbortContext.Id;
        ArgParseState.ErrorFlag = 0;
        for (;;) WaitForInput();
    });
}

TEST_F(CoroutineTest, AbortInALocalBracketOutsideTheCoreSkipsTheWork) {
    HostStartFunction(MainLoopCore);
    ASSERT_EQ(T.MainReturns, 1);
    const uint32_t mainPoint = AbortContext.Id;

    // A service called by a window: runs on the user-interface stack.
    PushAbortPoint();
    SetAbortPoint([] {
        if (CoreErrorCode) {
            ++T.LocalSkips;
            return;
        }
        ReportError(5);   // outside the core: stored for the window side
        AbortToMain();
    });
    PopAbortPoint();

    EXPECT_EQ(CoreErrorCode, 6);
    EXPECT_EQ(T.LocalSkips, 1);
    EXPECT_EQ(AbortContext.Id, mainPoint);
    EXPECT_TRUE(CoreHost.MessageBoxes.empty());   // a pushed point: no RETMAIN1 box
    EXPECT_EQ(T.MainReturns, 1);                  // the core was not disturbed
}

void AbortingCommandCore() {
    SetAbortPoint([] {
        ++T.MainReturns;
        for (;;) {
            WaitForInput();
            // A command with a local bracket whose work fails, then a failure
            // of the command itself.
            PushAbortPoint();
            SetAbortPoint([] {
                if (ArgParseState.ErrorFlag) {
                    ++T.LocalSkips;
                    return;
                }
                ArgParseState.ErrorFlag = 1;
                AbortToMain();
            });
            PopAbortPoint();
            T.ErrorFlagAfter = ArgParseState.ErrorFlag;
            ArgParseState.ErrorFlag = 0;
            AbortToMain();
            ++T.Unreachable;
        }
    });
}

TEST_F(CoroutineTest, AbortInsideTheCoreComesBackToTheMainPoint) {
    MainLoopReached = 0;
    HostStartFunction(AbortingCommandCore);
    MainLoopReached = 1;   // no RETMAIN0 diagnostics for this loop
    ASSERT_TRUE(HostTypeChar('x'));
    EXPECT_EQ(T.LocalSkips, 1);
    EXPECT_EQ(T.ErrorFlagAfter, 1);
    EXPECT_EQ(T.MainReturns, 2);
    EXPECT_EQ(T.Unreachable, 0);
    ASSERT_TRUE(HostTypeChar('y'));
    EXPECT_EQ(T.MainReturns, 3);
    EXPECT_TRUE(CoreHost.MessageBoxes.empty());
}

// One-level push: an inner bracket's pop restores the outermost saved point,
// so an abort in the rest of the outer bracket goes to the main point.
void NestedBracketCore() {
    MainLoopReached = 1;
    SetAbortPoint([] {
        ++T.MainReturns;
        if (T.MainReturns > 1) {
            for (;;) WaitForInput();
        }
        PushAbortPoint();
        SetAbortPoint([] {
            ++T.Steps;   // outer body entries
            PushAbortPoint();
            SetAbortPoint([] {});
            PopAbortPoint();
            AbortToMain();
        });
        PopAbortPoint();
        ++T.Unreachable;
    });
}

TEST_F(CoroutineTest, InnerPopRestoresTheOutermostSavedPoint) {
    HostStartFunction(NestedBracketCore);
    EXPECT_EQ(T.Steps, 1);         // the outer bracket was not re-entered
    EXPECT_EQ(T.MainReturns, 2);
    EXPECT_EQ(T.Unreachable, 0);
    EXPECT_EQ(IsAbortPointPushed(), 0u);
}

TEST_F(CoroutineTest, AServiceWhoseInnerBracketRestoredTheCoreMainPointNestsProperly) {
    HostStartFunction(MainLoopCore);
    ASSERT_EQ(T.MainReturns, 1);
    // The inner pop restores the core's main point, which lives on the other
    // stack; the abort must come back to the service's own point instead.
    PushAbortPoint();
    SetAbortPoint([] {
        ++T.Steps;
        if (T.Steps > 1) return;
        PushAbortPoint();
        SetAbortPoint([] {});
        PopAbortPoint();
        ReportError(7);
        AbortToMain();
    });
    PopAbortPoint();
    EXPECT_EQ(T.Steps, 2);
    EXPECT_EQ(CoreErrorCode, 8);
    EXPECT_EQ(T.MainReturns, 1);
    ASSERT_TRUE(HostTypeChar('z'));   // the core is still fine
}

TEST_F(CoroutineTest, AbortOutsideTheCoreWithoutAPushedPointShowsRetmain1) {
    SetAbortPoint([] {
        if (++T.Steps > 1) return;
        AbortToMain();
    });
    EXPECT_EQ(T.Steps, 2);
    ASSERT_EQ(CoreHost.MessageBoxes.size(), 1u);
    EXPECT_EQ(CoreHost.MessageBoxes[0].Text, "ABORT(RETMAIN1)");
    EXPECT_FALSE(CoreHost.MessageBoxes[0].FromCore);
}

void AbortCommandCore() {
    SetAbortPoint([] {
        ++T.MainReturns;
        if (T.MainReturns == 1) {
            MainLoopReached = 1;
            const std::string dir = ::testing::TempDir();
            InterpreterState.CommandFileHandle = FileCreate((dir + "abortcmd_in.txt").c_str());
            InterpreterState.RedirectHandle = FileCreate((dir + "abortcmd_out.txt").c_str());
            InterpreterState.MacroLineEcho = 0;
            InterpreterState.CommandEcho = 0;
            TypeAheadText = "DUMP 100";
            AbortCommand(34);
        }
        T.ErrorFlagAfter = ArgParseState.ErrorFlag;
        for (;;) WaitForInput();
    });
}

TEST_F(CoroutineTest, AbortCommandWithMessage34PrintsItAndLeavesTheErrorFlagClear) {
    HostStartFunction(AbortCommandCore);
    EXPECT_EQ(T.MainReturns, 2);
    EXPECT_EQ(T.ErrorFlagAfter, 0);
    EXPECT_NE(HostCommandOutput().find("\n コマンド エラー"), std::string::npos);
    EXPECT_EQ(InterpreterState.CommandFileHandle, 0);
    EXPECT_EQ(InterpreterState.RedirectHandle, 0);
    EXPECT_EQ(TypeAheadText, nullptr);
    EXPECT_EQ(InterpreterState.MacroLineEcho, 1);
    EXPECT_EQ(InterpreterState.CommandEcho, 1);
}

void AbortBeforeTheMainLoopCore() {
    MainLoopReached = 0;
    SetAbortPoint([] {
        if (++T.MainReturns > 1) {
            for (;;) WaitForInput();
        }
        AbortToMain();
    });
}

TEST_F(CoroutineTest, AbortBeforeTheMainLoopIsReachedShowsRetmain0) {
    HostStartFunction(AbortBeforeTheMainLoopCore);
    EXPECT_EQ(T.MainReturns, 2);
    ASSERT_EQ(CoreHost.MessageBoxes.size(), 1u);
    EXPECT_EQ(CoreHost.MessageBoxes[0].Text, "ABORT(RETMAIN0)");
    EXPECT_TRUE(CoreHost.MessageBoxes[0].FromCore);
}

void HaltingCore() {
    WaitForInput();
    CoreHalt();
}

TEST_F(CoroutineTest, CoreHaltLeavesRequest100ForGood) {
    HostStartFunction(HaltingCore);
    EXPECT_FALSE(HostTypeChar('q'));
    EXPECT_TRUE(CoreHost.FrameClosed);
    EXPECT_EQ(CoreWaitState, 5);
    // Resuming a halted core only repeats the request.
    ResumeCore();
    EXPECT_EQ(GuiRequest.Code, ReqCloseFrame);
    EXPECT_EQ(CoreWaitState, 5);
}

struct CountsDestruction {
    ~CountsDestruction() { ++T.Destroyed; }
};

void SuspendedWithALocalCore() {
    CountsDestruction local;
    SetAbortPoint([] {
        for (;;) WaitForInput();
    });
}

TEST_F(CoroutineTest, ShutdownUnwindsTheSuspendedCore) {
    HostStartFunction(SuspendedWithALocalCore);
    EXPECT_EQ(T.Destroyed, 0);
    HostShutdown();
    EXPECT_EQ(T.Destroyed, 1);
    EXPECT_EQ(CoreStarted(), 0u);
    ResumeCore();   // nothing to resume
    EXPECT_EQ(T.Destroyed, 1);
}

void ThrowingCore() {
    WaitForInput();
    throw std::bad_alloc();
}

// A core that ends by an exception nothing caught (memory ran out) is no
// regular end: the state file is still written, and the program's exit
// status will say so.
TEST_F(CoroutineTest, AnUnexpectedEndIsNotedAndKeepsTheStateFile) {
    ScopedWorkDir work("delvaro_coroutine_");
    CoreEndedUnexpectedly = 0;
    HostStartFunction(ThrowingCore);
    EXPECT_EQ(CoreEndedUnexpectedly, 0u);
    HostTypeChar('a');
    EXPECT_EQ(CoreEndedUnexpectedly, 1u);
    EXPECT_TRUE(std::filesystem::exists(work.Dir / StateFileName));
    CoreEndedUnexpectedly = 0;
}

TEST_F(CoroutineTest, MainStackBracketOutsideTheCoreChangesNothing) {
    const uint16_t stack = CurrentStack;
    EnterMainStack();
    LeaveMainStack();
    EXPECT_EQ(CurrentStack, stack);
    EXPECT_EQ(CoreActive, 0u);
}

}  // namespace
