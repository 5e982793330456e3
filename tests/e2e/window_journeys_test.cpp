// Journeys through the windows and dialogs besides the code and command
// windows: the memo, the I/O window, the memory window, the history window
// and the settings' dialogs, driven as users drive them.
#include <gtest/gtest.h>

#include <csignal>

#include "tests/e2e/delvaroapp.h"

namespace e2e {
namespace {

// The window bar's buttons of the example (the row under the tool bar).
constexpr Spot MemoButton{768, 68};
constexpr Spot BreakButton{712, 68};
constexpr Spot HistoryButton{824, 68};
// The code window's maximize button (its title bar in the example's layout).
constexpr Spot CodeMaximizeButton{725, 95};

class WindowJourney : public DelvaroApp {
protected:
    // The text the active memo holds, through the clipboard: select all, copy.
    std::string MemoText() { return TryClipboardAfter("ctrl+a ctrl+Insert"); }
    // ﾌｧｲﾙ → 終了 and OK: the program writes its files and ends.
    void ExitThroughTheMenu(const std::string& label) {
        Menu(FileMenu, "x");
        ASSERT_TRUE(WaitWindow("Exit DELVARO", 5)) << See("no-exit-box-" + label);
        Key("Return");
        ASSERT_TRUE(WaitUntil([&] { return !Running(); }, 15)) << See("not-ended-" + label);
        Pid = -1;
    }
};

// The memo opened from its button takes typed text, Japanese and ASCII, F3
// saves it in code page 932 with CR LF line ends, and the program started
// again shows it; more text typed then is saved when the program ends.
TEST_F(WindowJourney, TheMemoKeepsTypedTextFromOneRunToTheNext) {
    Click(MemoButton);
    // The memo comes up from its icon before the keys go (a loaded machine
    // takes its time).
    Settle(1500);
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
    Click(MemoButton);
    Settle(400);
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

// A log-out or shut-down (SIGTERM, then SIGHUP) ends the program in order
// without its question: the typed memo, the state file (the command history)
// and the project file (a break point) are all kept.
TEST_F(WindowJourney, SigtermAndSighupEndTheProgramKeepingItsFiles) {
    for (const int signal : {SIGTERM, SIGHUP}) {
        const std::string label = signal == SIGTERM ? "term" : "hup";
        fs::remove(Dir / "DLVV850E2T.DAT");
        fs::remove(Dir / "Memo.DV");
        Command({"BP fib"});
        Click(MemoButton);
        Settle(1500);
        Type("kept " + label);
        Shot("memo-before-" + label);
        ASSERT_EQ(kill(Pid, signal), 0);
        ASSERT_TRUE(WaitUntil([&] { return !Running(); }, 15)) << See("not-ended-" + label);
        Pid = -1;
        EXPECT_NE(ReadFile(Dir / "DLVV850E2T.DAT").find("BP fib"), std::string::npos) << label;
        EXPECT_NE(ReadFile(Dir / "DLVV850E2T.ZPJ").find("fib"), std::string::npos) << label;
        EXPECT_NE(ReadFile(Dir / "Memo.DV").find("kept " + label), std::string::npos) << ReadFile(Dir / "Memo.DV");
        if (signal == SIGTERM) {
            StartProgram();
            if (HasFatalFailure()) return;
            Command({"BC *"});
        }
    }
}

// The display goes away (the X server dies): the program ends, keeping the
// typed memo, the state file and the project file.
TEST_F(WindowJourney, ALostDisplayKeepsTheFiles) {
    fs::remove(Dir / "DLVV850E2T.DAT");
    Command({"BP fib"});
    Click(MemoButton);
    Settle(1500);
    Type("kept at the end");
    Settle(300);
    X.KillServer();
    ASSERT_TRUE(WaitUntil([&] { return !Running(); }, 15));
    Pid = -1;
    EXPECT_NE(ReadFile(Dir / "DLVV850E2T.DAT").find("BP fib"), std::string::npos);
    EXPECT_NE(ReadFile(Dir / "DLVV850E2T.ZPJ").find("fib"), std::string::npos);
    EXPECT_EQ(ReadFile(Dir / "Memo.DV"), "kept at the end");
}

// With the code window maximized, the memo opened from its icon shows
// maximized too; the project keeps the memo's own rectangle, not its icon's,
// so that it comes back at its place.
TEST_F(WindowJourney, AWindowMaximizedFromItsIconKeepsItsPlaceInTheProject) {
    const std::string memoLine = "Memo Window=[650,300,980,500],1,";
    ASSERT_NE(ReadFile(Dir / "DLVV850E2T.ZPJ").find(memoLine), std::string::npos);
    Click(CodeMaximizeButton);
    Settle(400);
    Click(MemoButton);
    Settle(400);
    Shot("memo-maximized");
    ExitThroughTheMenu("maximized");
    if (HasFatalFailure()) return;
    const std::string project = ReadFile(Dir / "DLVV850E2T.ZPJ");
    const size_t at = project.find("Memo Window=");
    ASSERT_NE(at, std::string::npos) << project;
    EXPECT_EQ(project.substr(at, project.find(',', project.find(']', at)) + 2 - at), "Memo Window=[650,300,980,500],2")
        << project;
}

// The break and history windows' menus name the event items the frame
// serves, and their mnemonics open the event dialogs (the break menu's "E"
// is its enable item's too: there its event point item is chosen).
TEST_F(WindowJourney, TheEventItemsOfTheBreakAndHistoryMenusOpenTheirDialogs) {
    // The window's popup stands right of the Run popup while it is active.
    constexpr Spot WindowMenu{310, 8};
    const struct {
        const char* Window;
        Spot Button;
        const char* Item;
        const char* Caption;
    } cases[] = {
        {"break", BreakButton, "p", "ｲﾍﾞﾝﾄﾎﾟｲﾝﾄ設定"},
        {"history", HistoryButton, "e", "ｲﾍﾞﾝﾄ設定"},
        {"history", HistoryButton, "p", "ｲﾍﾞﾝﾄﾎﾟｲﾝﾄ設定"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Window) + " " + c.Caption);
        Click(c.Button);
        Settle(400);
        Click(WindowMenu);
        Settle(300);
        Shot(std::string("menu-") + c.Window);
        Key(c.Item);
        EXPECT_TRUE(WaitWindow(c.Caption, 5)) << See(std::string("no-dialog-") + c.Window + "-" + c.Item);
        Key("Escape");
        EXPECT_TRUE(WaitUntil([&] { return !WindowShown(c.Caption); }, 5)) << See("dialog-stays");
        Key("Escape");
        // The window goes back to its icon for the next round.
        Click(c.Button);
        Settle(300);
    }
}

// ﾌｫﾝﾄ設定 on the code window: another size of the example's face (its
// Japanese characters two cells wide) is taken, with no box, and the project
// keeps it.
TEST_F(WindowJourney, TheFontDialogTakesAnotherSizeOfTheExamplesFace) {
    constexpr Spot SettingsMenu{439, 8};
    const std::string project = ReadFile(Dir / "DLVV850E2T.ZPJ");
    ASSERT_NE(project.find("Code Window=[0,0,760,310],0,13,[16777215,0,192],0,[15,0,400,"), std::string::npos);
    Click(CodeSpot);
    Menu(SettingsMenu, "f");
    ASSERT_TRUE(WaitWindow("ﾌｫﾝﾄの指定", 5)) << See("no-font-dialog");
    // The size list (ｻｲｽﾞ(&S)), its entry 16 found by typing.
    Key("alt+s");
    Type("16");
    Settle(300);
    Shot("font-dialog");
    Key("Return");
    EXPECT_TRUE(WaitUntil([&] { return !WindowShown("ﾌｫﾝﾄの指定"); }, 5)) << See("font-dialog-stays");
    Settle(500);
    EXPECT_FALSE(WindowShown("DELVARO")) << "the face was refused" << See("font-refused");
    Shot("code-in-16-points");
    ExitThroughTheMenu("font");
    if (HasFatalFailure()) return;
    const std::string saved = ReadFile(Dir / "DLVV850E2T.ZPJ");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(saved, m, std::regex("Code Window=\\[[^\\]]*\\],[0-9]+,[0-9]+,\\[[^\\]]*\\],[0-9]+,\\[(-?[0-9]+),[^\\]]*\\],(.*)\r")))
        << saved;
    EXPECT_LE(std::stoi(m[1]), -20) << "16 points in pixels: " << m[1];
    EXPECT_EQ(m[2], "IPAGothic");
}

// The memory window in short floats: the data dialog opens with the value the
// caret stands on, the whole of it (the caret covers the value's field, not a
// cell at its end).
TEST_F(WindowJourney, TheMemoryWindowsCaretHoldsTheWholeFloatValue) {
    constexpr Spot MemoryButton{334, 68};
    // (The window starts at address 0, whose first word is a normal float.)
    Click(MemoryButton);
    Settle(400);
    Key("s");
    Shot("memory-in-short-floats");
    Key("e");
    ASSERT_TRUE(WaitWindow("ﾃﾞｰﾀ設定", 5)) << See("no-data-dialog");
    const std::string value = ClipboardAfter("ctrl+a ctrl+c");
    EXPECT_TRUE(std::regex_match(value, std::regex("-?[0-9]\\.[0-9]+e[+-][0-9]+"))) << "[" << value << "]"
                                                                                     << See("data-dialog");
    Key("Escape");
}

}  // namespace
}  // namespace e2e
