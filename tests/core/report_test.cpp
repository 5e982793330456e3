// Numbered messages, message boxes and the status word, inside and outside the core.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/coroutine.h"
#include "base/report.h"
#include "base/strings.h"
#include "base/syslayer.h"
#include "core/argparse.h"
#include "core/guiprotocol.h"
#include "hostlib/corehost.h"
#include "target/calllayer.h"
#include "target/runcontrol.h"

namespace {

// HostReset runs on both sides of each test, so no boxes, output or status words carry over.
// TargetRunState is put back to 0 as well, because one test leaves it at 2.
class ReportTest : public ::testing::Test {
protected:
    void SetUp() override { HostReset(); }
    void TearDown() override {
        TargetRunState = 0;
        HostReset();
    }
};

// A core function takes no arguments, so the tests pass the message number in and read the
// completion flag back through these globals.
uint16_t ReportedNumber;
bool ReportedDone;

bool ReportAsHotKey;

// Runs as the core's body. After the report it keeps yielding in wait state 1 and never returns,
// which hands control back to the test.
void ReportingCore() {
    // Must be set before ReportError, which picks command window or message box by it.
    HotKeyRunning = ReportAsHotKey ? 1 : 0;
    ReportError(ReportedNumber);
    ReportedDone = true;
    for (;;) {
        CoreWaitState = 1;
        YieldToGui();
    }
}

TEST_F(ReportTest, ReportErrorInsideTheCorePrintsTheMessage) {
    struct Case {
        uint16_t Number;
        std::string Printed;
    };
    const Case cases[] = {
        {34, "\n コマンド エラー"},
        {0xFFFF, "\n" + Cp932ToUtf8(EmulatorStatusText())},   // the emulator unit's status text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Number);
        HostReset();
        ReportedNumber = c.Number;
        ReportedDone = false;
        ReportAsHotKey = false;
        HostStartFunction(ReportingCore);
        // The flag is set only after ReportError returns, so this shows that the core carries on
        // after a report.
        ASSERT_TRUE(ReportedDone);
        EXPECT_EQ(HostCommandOutput(), c.Printed);
        EXPECT_EQ(ArgParseState.ErrorFlag, 1);
        // Inside the core the message is printed and no code is stored; outside it is the other
        // way round.
        EXPECT_EQ(CoreErrorCode, 0);
        // The scrollback may hold earlier text, so only its tail, as long as the expected message,
        // is compared.
        const std::string held = HostScrollback();
        EXPECT_EQ(held.substr(held.size() - c.Printed.size()), c.Printed);
    }
}

TEST_F(ReportTest, ReportErrorOutsideTheCoreOnlyStoresTheStringId) {
    ReportError(34);
    // Message n is stored as string n + 1, so 34 becomes 35.
    EXPECT_EQ(CoreErrorCode, 35);
    EXPECT_EQ(ArgParseState.ErrorFlag, 1);
    EXPECT_TRUE(CoreHost.CommandOutput.empty());
    PrintMessage(34);   // prints nothing outside the core either
    EXPECT_TRUE(CoreHost.CommandOutput.empty());
}

TEST_F(ReportTest, ReportErrorWhileAHotKeyRunsBecomesAMessageBox) {
    ReportedNumber = 34;
    ReportAsHotKey = true;
    HostStartFunction(ReportingCore);
    ASSERT_EQ(CoreHost.MessageBoxes.size(), 1u);
    EXPECT_TRUE(CoreHost.MessageBoxes[0].FromCore);
    EXPECT_EQ(CoreHost.MessageBoxes[0].Text, "\n コマンド エラー");
    EXPECT_TRUE(CoreHost.CommandOutput.empty());
}

TEST_F(ReportTest, ErrorBoxTexts) {
    // The number takes precedence over the text: the text is used only with number 0, and string
    // 115 stands in when that text is null.
    ShowErrorBox(0, nullptr);
    EXPECT_STREQ(MessageBuffer, LoadString(115));
    ShowErrorBox(34, "ignored");
    EXPECT_STREQ(MessageBuffer, LoadString(35));
    ShowErrorBox(0, "ABC");
    EXPECT_STREQ(MessageBuffer, "ABC");
    ASSERT_EQ(CoreHost.MessageBoxes.size(), 3u);
    // Outside the core the leading line feed and blanks are dropped.
    EXPECT_EQ(CoreHost.MessageBoxes[1].Text, "コマンド エラー");
    EXPECT_EQ(CoreHost.MessageBoxes[1].Flags, unsigned(MbOk | MbIconExclamation));
}

TEST_F(ReportTest, ErrorBoxAsksWhetherToEndWhenTheFrameIsEnding) {
    struct Case {
        int Answer;
        uint16_t ExitAfter;
        uint16_t WaitAfter;
    };
    // OK turns the pending ExitRequested 2 into 1 and leaves wait state 1; Cancel withdraws the
    // request and leaves both at 0.
    const Case cases[] = {{IdOk, 1, 1}, {IdCancel, 0, 0}};
    for (const Case& c : cases) {
        HostReset();
        CoreHost.PlatformBoxAnswer = c.Answer;
        ExitRequested = 2;
        ShowErrorBox(0, "X");
        ASSERT_EQ(CoreHost.MessageBoxes.size(), 1u);
        EXPECT_EQ(CoreHost.MessageBoxes[0].Flags,
                  unsigned(MbOkCancel | MbIconExclamation | MbDefButton2));
        // Only the start is compared, since the box adds its question after the caller's text.
        EXPECT_EQ(CoreHost.MessageBoxes[0].Text.substr(0, 2), "X\n");
        EXPECT_EQ(ExitRequested, c.ExitAfter);
        EXPECT_EQ(CoreWaitState, c.WaitAfter);
    }
}

TEST_F(ReportTest, StatusWordEncoding) {
    struct Case {
        int Kind;
        uint16_t Word;
        bool Beeps;
    };
    // For status 5 the low part is 5 + 1 for a message, 5 + 21 = 0x1A for a string, 5 + 24 = 0x1D
    // for a text, and plain 5 when raw. The high bits 0x8000, 0x4000 or 0x2000 mark the kind.
    const Case cases[] = {
        {StatusMessage, 6, true},        {StatusString, 0x801A, true},
        {StatusText, 0x801D, true},      {StatusHighlight, 0x2006, false},
        {StatusRaw, 5, true},            {StatusStringText, 0x401A, true},
        {StatusTextWait, 0x801D, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Kind);
        // The counter runs on across cases, so each case looks at the difference.
        const uint32_t beeps = BeepCount;
        SetStatusMessage(5, c.Kind);
        EXPECT_EQ(StatusWord, c.Word);
        EXPECT_EQ(BeepCount - beeps, c.Beeps ? 1u : 0u);
    }
    // Kind 5 puts the status string into the message buffer.
    SetStatusMessage(5, StatusStringText);
    EXPECT_STREQ(MessageBuffer, LoadString(726));
}

TEST_F(ReportTest, SuppressBeepSilencesOneStatusMessage) {
    const uint32_t beeps = BeepCount;
    // The flag works once: the next status message uses it up and sets it back to 0.
    SuppressBeep = 1;
    SetStatusMessage(1, StatusString);
    EXPECT_EQ(BeepCount, beeps);
    EXPECT_EQ(SuppressBeep, 0);
    SetStatusMessage(1, StatusString);
    EXPECT_EQ(BeepCount, beeps + 1);
}

bool TextStatusReturned;

void TextStatusCore() {
    ReportTextMsg(0, "HELLO");
    TextStatusReturned = true;
    for (;;) {
        CoreWaitState = 1;
        YieldToGui();
    }
}

TEST_F(ReportTest, TextStatusInsideTheCoreWaitsUntilTheUserInterfaceTookIt) {
    TextStatusReturned = false;
    HostStartFunction(TextStatusCore);
    // The core gets past ReportTextMsg only once the host has taken the status.
    EXPECT_TRUE(TextStatusReturned);
    ASSERT_EQ(CoreHost.StatusWords.size(), 1u);
    EXPECT_EQ(CoreHost.StatusWords[0], 0x4000);
    EXPECT_EQ(CoreHost.StatusTexts[0], "HELLO");
}

TEST_F(ReportTest, TextStatusGivesUpAfter1000Yields) {
    TextStatusReturned = false;
    // Resumed without the status being taken: the core yields 1000 times.
    StartCore(TextStatusCore);
    // StartCore already runs to the first yield, so 999 resumes bring the count to 1000 and the
    // next one ends the wait.
    for (int i = 0; i < 999; ++i) ResumeCore();
    EXPECT_FALSE(TextStatusReturned);
    EXPECT_EQ(CoreWaitState, 9);
    ResumeCore();
    EXPECT_TRUE(TextStatusReturned);
    // Giving up also withdraws the status word that was not taken.
    EXPECT_EQ(StatusWord, 0);
}

TEST_F(ReportTest, CheckNotRunningRefusesWhileTheTargetRuns) {
    TargetRunState = 1;
    EXPECT_EQ(CheckNotRunning(), 0);
    EXPECT_EQ(StatusWord, 0x8000 + 7 + 21);
    // Cleared so that the second check can show that nothing is written when the call is allowed.
    StatusWord = 0;
    TargetRunState = 2;
    // Only state 1 refuses; state 2 passes although it is not zero.
    EXPECT_EQ(CheckNotRunning(), 1);
    EXPECT_EQ(StatusWord, 0);
}

TEST_F(ReportTest, PairTextFollowsTheLanguageFlag) {
    const TextPair pair = {"不正", "Bad"};
    LanguageFlag = 0;
    EXPECT_STREQ(PairText(pair), "Bad");
    LanguageFlag = 1;
    EXPECT_EQ(Cp932ToUtf8(PairText(pair)), "不正");
    // The same text takes 6 bytes in UTF-8, so a length of 4 shows that CP932 came back.
    EXPECT_EQ(std::strlen(PairText(pair)), 4u);   // two double-byte characters
}

}  // namespace
