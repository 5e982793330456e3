// Journeys of keeping notes in the memo: typed text kept from one run to the
// next, characters its file cannot hold, and a memo with nowhere to go.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

#include "tests/e2e/delvaroapp.h"

namespace e2e {
namespace {

// The memo's button of the example's window bar.
constexpr Spot MemoButton{768, 68};

class Memo : public DelvaroApp {
protected:
    // The text the active memo holds, through the clipboard: select all, copy.
    std::string MemoText() { return TryClipboardAfter("ctrl+a ctrl+Insert"); }
};

// The memo opened from its button takes typed text, Japanese and ASCII, F3
// saves it in code page 932 with CR LF line ends, and the program started
// again shows it; more text typed then is saved when the program ends.
TEST_F(Memo, TheMemoKeepsTypedTextFromOneRunToTheNext) {
    // The memo comes up from its icon before the keys go.
    ClickAndWaitForWindow(MemoButton, "memo");
    Type("memo 1");
    Key("Return");
    TypeBeyondTheKeymap("日本語ﾃｽﾄ");
    Key("F3");
    Shot("memo-typed");
    EXPECT_TRUE(WaitUntil([&] { return ReadFile(Dir / "Memo.DV") == "memo 1\r\n\x93\xFA\x96\x7B\x8C\xEA\xC3\xBD\xC4"; }, 10))
        << ReadFile(Dir / "Memo.DV") << See("memo-not-saved");
    ExitThroughTheMenu("memo");
    if (HasFatalFailure()) return;

    StartProgram();
    if (HasFatalFailure()) return;
    ClickAndWaitForWindow(MemoButton, "memo");
    // Asked again until the memo is the window that takes the keys.
    std::string reopened;
    EXPECT_TRUE(WaitUntil([&] { return (reopened = MemoText()) == "memo 1\n日本語ﾃｽﾄ"; }, 15))
        << reopened << See("memo-reopened");
    Key("ctrl+End");
    Type(" two");
    ExitThroughTheMenu("memo-again");
    if (HasFatalFailure()) return;
    EXPECT_EQ(ReadFile(Dir / "Memo.DV"), "memo 1\r\n\x93\xFA\x96\x7B\x8C\xEA\xC3\xBD\xC4 two");
}

// Characters the memo's file cannot hold: F3 asks before they become "?";
// No keeps the file as it was, Yes saves them as "?".
TEST_F(Memo, TheMemoAsksBeforeCharactersBecomeQuestionMarks) {
    std::ofstream(Dir / "Memo.DV", std::ios::binary) << "old";
    ClickAndWaitForWindow(MemoButton, "memo");
    Type("a");
    TypeBeyondTheKeymap("Ωä");
    Key("F3");
    ASSERT_TRUE(WaitWindow("DELVARO", 5)) << See("no-question");
    Shot("lost-characters-question");
    Key("n");
    EXPECT_TRUE(WaitUntil([&] { return !WindowShown("DELVARO"); }, 5)) << See("question-stays");
    EXPECT_EQ(ReadFile(Dir / "Memo.DV"), "old");
    Key("F3");
    ASSERT_TRUE(WaitWindow("DELVARO", 5)) << See("no-question-again");
    Key("y");
    EXPECT_TRUE(WaitUntil([&] { return ReadFile(Dir / "Memo.DV") == "a\x83\xB6?"; }, 5))
        << ReadFile(Dir / "Memo.DV") << See("not-saved");
}

// A memo whose file is a directory has nowhere to go: F3 says so, and so
// does the exit question.
class MemoWithoutAFile : public Memo {
protected:
    void Prepare() override {
        fs::remove(Dir / "Memo.DV");
        fs::create_directory(Dir / "Memo.DV");
    }
};

TEST_F(MemoWithoutAFile, SaysSoAtF3AndInTheExitQuestion) {
    ClickAndWaitForWindow(MemoButton, "memo");
    Type("lost?");
    Key("F3");
    ASSERT_TRUE(WaitWindow("DELVARO", 5)) << See("f3-silent");
    Shot("f3-no-file");
    Key("Return");
    EXPECT_TRUE(WaitUntil([&] { return !WindowShown("DELVARO"); }, 5)) << See("box-stays");
    Click(CodeSpot);
    Menu(FileMenu, "x");
    ASSERT_TRUE(WaitWindow("Exit DELVARO", 5)) << See("exit-box");
    Shot("exit-question-no-file");
    Key("Escape");
    EXPECT_TRUE(WaitUntil([&] { return !WindowShown("Exit DELVARO"); }, 5)) << See("exit-box-stays");
    EXPECT_TRUE(Running());
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// A memo with characters its file cannot hold, when the system ends the
// program (a log-out: SIGTERM) and nobody can be asked: the memo's file
// keeps what it had, the text goes whole into "Memo.DV.utf8", and the next
// start shows it whole in the memo, not yet saved.
TEST_F(Memo, TextEndedBySignalWithCharactersShiftJisLacksComesBackWhole) {
    std::ofstream(Dir / "Memo.DV", std::ios::binary) << "old";
    ClickAndWaitForWindow(MemoButton, "memo");
    Type("a");
    TypeBeyondTheKeymap("Ωä");
    Shot("memo-typed");
    ASSERT_EQ(kill(Pid, SIGTERM), 0);
    ASSERT_TRUE(WaitUntil([&] { return !Running(); }, 15)) << See("not-ended");
    Pid = -1;
    EXPECT_EQ(ReadFile(Dir / "Memo.DV"), "old");
    EXPECT_EQ(ReadFile(Dir / "Memo.DV.utf8"), "aΩä");

    StartProgram();
    if (HasFatalFailure()) return;
    ClickAndWaitForWindow(MemoButton, "memo-reopened");
    std::string reopened;
    EXPECT_TRUE(WaitUntil([&] { return (reopened = MemoText()) == "aΩä"; }, 15)) << reopened << See("memo-reopened");
    Shot("memo-reopened");
}

}  // namespace
}  // namespace e2e
