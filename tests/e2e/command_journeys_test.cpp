// Journeys through the command window: commands typed as a user types them
// into the built delvaro on the example, their answers read back from the
// window's redirection file and seen on the screen: what waits for the
// user's key, and the help.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/e2e/delvaroapp.h"

namespace e2e {
namespace {

using CommandWindow = DelvaroApp;

// The Enter that ends a command line is let go while the command runs: WAIT
// and the page pause of a long listing still wait for the user's next key.
TEST_F(CommandWindow, WaitAndAListingsPagePauseWaitForAKey) {
    // WAIT takes the first letter typed after it as its key: the line after
    // it is no PRINTF then (its "P" went to WAIT) and prints no "[5]".
    const std::string waited = Command({"WAIT", "PRINTF '[&d]',5", "PRINTF '[&d]',6"});
    Shot("wait");
    EXPECT_EQ(waited.find("[5]"), std::string::npos) << waited << See("wait-ended-alone");
    EXPECT_NE(waited.find("[6]"), std::string::npos) << waited << See("wait-over");

    // X lists the example's symbols over more than a page of the command
    // window: the listing stops at the pause prompt until a key comes.
    Click(CommandSpot);
    Type("X");
    std::string before = AreaPixels(CommandRows);
    Key("Return");
    ASSERT_TRUE(WaitAreaChanged(CommandRows, before)) << See("no-listing");
    Shot("page-pause");
    // ESC at the pause ends the listing there (the prompt comes back): the
    // page shows its first symbols, not _main near its end.
    before = AreaPixels(CommandRows);
    Key("Escape");
    EXPECT_TRUE(WaitAreaChanged(CommandRows, before)) << See("no-prompt-after-esc");
    const std::string page = CopyPage();
    EXPECT_NE(page.find("_counter"), std::string::npos) << page << See("listing-start");
    EXPECT_EQ(page.find("_main"), std::string::npos) << page << See("listed-past-the-pause");
    const std::string after = Command({"PRINTF '[&d]',7"});
    EXPECT_NE(after.find("[7]"), std::string::npos) << after << See("prompt-after-pause");
}

// Pasted lines are typed one after another: ESC while the first line's long
// listing runs breaks it at once (not only the rest of the paste), and the
// pasted line after it is not run.
TEST_F(CommandWindow, EscBreaksAListingThatPastedTextStarted) {
    std::ofstream(Dir / "paste.txt", std::ios::binary) << "PIB 0,FFFFF\r\nPRINTF '[&d]',8\r\n";
    ClipboardFrom(Dir / "paste.txt");
    if (HasFatalFailure()) return;
    Click(CommandSpot);
    const std::string before = AreaPixels(CommandRows);
    // (No wait for the program's rest: the listing keeps it busy until ESC.)
    SendKeys("shift+Insert");
    // The listing runs: its lines scroll up the window (the pasted line
    // shown alone changes it once and stands still).
    std::string shown = before;
    for (int change = 0; change < 2; ++change) {
        std::string now;
        ASSERT_TRUE(WaitUntil([&] { return (now = AreaPixels(CommandRows)) != shown; }, 10)) << See("no-listing");
        shown = now;
    }
    Shot("pasted-listing");
    Key("Escape");
    const std::string after = Command({"PRINTF '[&d]',7"});
    EXPECT_NE(after.find("[7]"), std::string::npos) << after << See("listing-not-broken");
    Click(CommandSpot);
    const std::string page = CopyPage();
    EXPECT_EQ(page.find("[8]"), std::string::npos) << page << See("rest-of-paste-run");
    EXPECT_EQ(page.find("000fffff "), std::string::npos) << page << See("listing-ran-to-its-end");
}

// HELP in the command window lists the command names (no help file comes
// with the program): no box.
TEST_F(CommandWindow, HelpListsTheCommandNames) {
    const std::string out = Command({"HELP DB", "HELP"});
    Shot("help");
    EXPECT_NE(out.find("\nD DB DW DL DS DD DT"), std::string::npos) << out;
    EXPECT_NE(out.find(" UPUSH UPOP UEND "), std::string::npos) << out;
    EXPECT_FALSE(WindowShown("DELVARO")) << See("help-box");
}

// A pasted line longer than the command line holds is refused whole: its
// rest never runs as a command of its own (here the rest of a comment line
// would print [TAIL]), the window says so, and the next line runs.
TEST_F(CommandWindow, AnOverlongPastedLineIsRefusedWhole) {
    const std::string line = "* " + std::string(1021, 'c') + "PRINTF '[TAIL]'";
    const std::string file = "overlong.txt";
    Click(CommandSpot);
    Type("> " + file);
    Key("Return");
    std::ofstream(Dir / "line.txt", std::ios::binary) << line;
    ClipboardFrom(Dir / "line.txt");
    if (HasFatalFailure()) return;
    Key("shift+Insert");
    // The program types the paste in its own time, and a line too long
    // shows nothing until its end comes: nothing on the screen to wait for
    // but the time the typing takes.
    Settle(1000);
    Key("Return");
    Type("PRINTF '[&d]',9");
    Key("Return");
    Type(">");
    Key("Return");
    const std::string out = RedirectedOutput(file, 20);
    Shot("overlong-line");
    EXPECT_EQ(out.find("[TAIL]"), std::string::npos) << out << See("overlong-tail-ran");
    EXPECT_NE(out.find("[9]"), std::string::npos) << out << See("overlong-next-line");
    Click(CommandSpot);
    const std::string page = CopyPage();
    EXPECT_NE(page.find("コマンド行が長過ぎます"), std::string::npos) << page << See("overlong-message");
}

}  // namespace
}  // namespace e2e
