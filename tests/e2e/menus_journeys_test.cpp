// Journeys through the windowed program's menus and dialogs: menus from the
// keyboard and their items, the tool-bar set-up and the font dialog, the
// list windows' dialogs, the register dialog and the command history list,
// driven as users drive them.
#include <gtest/gtest.h>

#include <regex>

#include "tests/e2e/delvaroapp.h"

namespace e2e {
namespace {

using MenusAndDialogs = DelvaroApp;

// Alt and the menu's letter opens the menu from the debugger windows too:
// ﾌｧｲﾙ(&F), then its ﾓｼﾞｭｰﾙ item by its letter.
TEST_F(MenusAndDialogs, AltAndALetterOpensTheMenuFromTheCodeAndCommandWindows) {
    for (Spot window : {CodeSpot, CommandSpot}) {
        SCOPED_TRACE(window.Y);
        Click(window);
        const int before = ShownWindows();
        Key("alt+f");
        EXPECT_TRUE(WaitUntil([&] { return ShownWindows() > before; }, 10)) << See("no-file-menu");
        Key("m");
        EXPECT_TRUE(WaitWindow("ﾓｼﾞｭｰﾙ", 5)) << See("alt-f-" + std::to_string(window.Y));
        Key("Escape");
        EXPECT_TRUE(WaitUntil([&] { return !WindowShown("ﾓｼﾞｭｰﾙ"); }, 5)) << See("module-closed");
    }
}

// ﾌｧｲﾙ → ﾓｼﾞｭｰﾙ opens the module list.
TEST_F(MenusAndDialogs, TheFileMenusModuleItemOpensTheModuleList) {
    Click(CodeSpot);
    Menu(FileMenu, "m");
    EXPECT_TRUE(WaitWindow("ﾓｼﾞｭｰﾙ", 5)) << See("module");
    Key("Escape");
}

// The break and history windows' menus name the event items the frame
// serves, and their mnemonics open the event dialogs (the break menu's "E"
// is its enable item's too: there its event point item is chosen).
TEST_F(MenusAndDialogs, TheEventItemsOfTheBreakAndHistoryMenusOpenTheirDialogs) {
    // The window's popup stands right of the Run popup while it is active.
    constexpr Spot WindowMenu{310, 8};
    const struct {
        const char* Window;
        Spot Button;
        const char* Item;
        const char* Caption;
    } cases[] = {
        {"break", WindowBarButton("break"), "p", "ｲﾍﾞﾝﾄﾎﾟｲﾝﾄ設定"},
        {"history", WindowBarButton("history"), "e", "ｲﾍﾞﾝﾄ設定"},
        {"history", WindowBarButton("history"), "p", "ｲﾍﾞﾝﾄﾎﾟｲﾝﾄ設定"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Window) + " " + c.Caption);
        ClickAndWaitForWindow(c.Button, c.Window);
        OpenMenu(WindowMenu);
        Shot(std::string("menu-") + c.Window);
        Key(c.Item);
        EXPECT_TRUE(WaitWindow(c.Caption, 5)) << See(std::string("no-dialog-") + c.Window + "-" + c.Item);
        Key("Escape");
        EXPECT_TRUE(WaitUntil([&] { return !WindowShown(c.Caption); }, 5)) << See("dialog-stays");
        Key("Escape");
        // The window goes back to its icon for the next round.
        ClickAndWaitForWindow(c.Button, std::string(c.Window) + "-to-icon");
    }
}

// 設定 → ﾂｰﾙﾊﾞｰ設定: Alt+T goes to the definition list, where Delete and
// Ctrl+G each delete the selected entry.
TEST_F(MenusAndDialogs, TheToolBarSetUpTakesAltTDeleteAndCtrlG) {
    Click(CodeSpot);
    // 表示, 実行, the code window's menu, ｳｲﾝﾄﾞｳ, 設定.
    Key("alt+v");
    Key("Right Right Right Right");
    Key("t");
    ASSERT_TRUE(WaitWindow("ﾂｰﾙﾊﾞｰの設定", 5)) << See("no-setup");
    Key("alt+t");
    Key("Delete");
    Key("ctrl+g");
    Shot("setup-deleted");
    // From the list: the Delete button, then OK.
    Key("Tab Tab space");
    EXPECT_TRUE(WaitUntil([&] { return !WindowShown("ﾂｰﾙﾊﾞｰの設定"); }, 5)) << See("setup-open");
    Click(CodeSpot);
    ExitThroughTheMenu("toolbar-setup");
    if (HasFatalFailure()) return;
    EXPECT_EQ(ProjectLine("Tool Bar"), "Tool Bar=5,-1,411,413,414,415,416,-1,422,423");
}

// 設定 → ﾌｫﾝﾄ設定 with DejaVu Sans Mono (which has an oblique style too):
// the code window takes it upright, of normal weight.
TEST_F(MenusAndDialogs, TheFontDialogGivesAnUprightGridFace) {
    Click(CodeSpot);
    Key("alt+v");
    Key("Right Right Right Right");
    Key("f");
    ASSERT_TRUE(WaitWindow("ﾌｫﾝﾄの指定", 5)) << See("no-font-dialog");
    Type("DejaVu Sans Mono");
    Shot("font-dialog");
    const std::string oldFace = AreaPixels(WindowsArea);
    Key("Return");
    EXPECT_TRUE(WaitUntil([&] { return !WindowShown("ﾌｫﾝﾄの指定"); }, 5)) << See("font-dialog-open");
    EXPECT_TRUE(WaitAreaChanged(WindowsArea, oldFace)) << See("font-not-taken");
    Shot("code-window-font");
    Click(CodeSpot);
    ExitThroughTheMenu("font-upright");
    if (HasFatalFailure()) return;
    const std::string code = ProjectLine("Code Window");
    EXPECT_NE(code.find(",400,0,"), std::string::npos) << code;
    EXPECT_EQ(code.substr(code.rfind(',') + 1), "DejaVu Sans Mono") << code;
}

// ﾌｫﾝﾄ設定 on the code window: another size of the example's face (its
// Japanese characters two cells wide) is taken, with no box, and the project
// keeps it.
TEST_F(MenusAndDialogs, TheFontDialogTakesAnotherSizeOfTheExamplesFace) {
    constexpr Spot SettingsMenu{439, 8};
    const std::string project = ReadFile(Dir / "DLVV850E2T.ZPJ");
    ASSERT_NE(project.find("Code Window=[0,0,760,310],0,13,[16777215,0,192],0,[15,0,400,"), std::string::npos);
    Click(CodeSpot);
    Menu(SettingsMenu, "f");
    ASSERT_TRUE(WaitWindow("ﾌｫﾝﾄの指定", 5)) << See("no-font-dialog");
    // The size list (ｻｲｽﾞ(&S)), its entry 16 found by typing.
    Key("alt+s");
    Type("16");
    Shot("font-dialog");
    const std::string oldSize = AreaPixels(WindowsArea);
    Key("Return");
    EXPECT_TRUE(WaitUntil([&] { return !WindowShown("ﾌｫﾝﾄの指定"); }, 5)) << See("font-dialog-stays");
    // The code window in the new size; a box would have come before it.
    EXPECT_TRUE(WaitAreaChanged(WindowsArea, oldSize)) << See("font-not-taken");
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

// The load dialog in its detail view (its size, type and date columns in
// the program's words; the screenshot shows them) takes a program typed by
// name; the tool-bar set-up describes its selected entry from the moment it
// opens: the description reads the same before and after the selection
// leaves the first entry and comes back.
TEST_F(MenusAndDialogs, TheLoadDialogAndTheToolBarSetUpSpeakJapaneseFromTheStart) {
    Click(CodeSpot);
    Menu(FileMenu, "l");
    ASSERT_TRUE(WaitWindow("開く", 5)) << See("no-load-dialog");
    ASSERT_TRUE(WaitWindowSteady("開く")) << See("load-dialog-unsteady");
    Shot("load-dialog-columns");
    Type("SAMPLE.ELF");
    Key("Return");
    EXPECT_TRUE(WaitUntil([&] { return !WindowShown("開く"); }, 10)) << See("load-dialog-stays");

    constexpr Spot SettingsMenu{439, 8};
    Click(CodeSpot);
    Menu(SettingsMenu, "t");
    ASSERT_TRUE(WaitWindow("ﾂｰﾙﾊﾞｰの設定", 5)) << See("no-setup");
    // The description: the foot of the dialog's left side.
    std::string id, geometry;
    ASSERT_TRUE(X.Run("xdotool search --onlyvisible --name '^ﾂｰﾙﾊﾞｰの設定$'", &id));
    ASSERT_TRUE(X.Run("xwininfo -id " + id.substr(0, id.find('\n')), &geometry));
    std::smatch m;
    ASSERT_TRUE(std::regex_search(geometry, m, std::regex("Absolute upper-left X: +(-?[0-9]+)\n *Absolute upper-left Y: +(-?[0-9]+)"
                                                          "[^]*\n *Width: +([0-9]+)\n *Height: +([0-9]+)")))
        << geometry;
    const Spot frame = FrameOrigin();
    const Area description{std::stoi(m[1]) - frame.X + 5, std::stoi(m[2]) - frame.Y + std::stoi(m[4]) - 24, 190, 18};
    ASSERT_TRUE(WaitAreaSteady(description)) << See("setup-unsteady");
    const std::string first = AreaPixels(description);
    Shot("setup-opened");
    Key("alt+l");
    Key("Down");
    Key("Up");
    ASSERT_TRUE(WaitAreaSteady(description)) << See("setup-unsteady");
    Shot("setup-first-entry-again");
    EXPECT_EQ(AreaPixels(description), first) << "the description changed" << See("description");
    Key("Escape");
    EXPECT_TRUE(WaitUntil([&] { return !WindowShown("ﾂｰﾙﾊﾞｰの設定"); }, 5)) << See("setup-open");
}

// ﾌｫﾝﾄ設定 on the code window: DejaVu Sans Mono at 14 points, a face whose
// underscore lies below its own descent. The label row just above the PC bar
// ("_start:") keeps its underscore: the rows are as high as the characters
// reach, so the bar painted under the label covers none of it.
TEST_F(MenusAndDialogs, TheCodeWindowInDejaVuSansMonoShowsItsUnderscores) {
    constexpr Spot SettingsMenu{439, 8};
    Click(CodeSpot);
    Menu(SettingsMenu, "f");
    ASSERT_TRUE(WaitWindow("ﾌｫﾝﾄの指定", 5)) << See("no-font-dialog");
    Type("DejaVu Sans Mono");
    Key("alt+s");
    Type("14");
    ASSERT_TRUE(WaitWindowSteady("ﾌｫﾝﾄの指定")) << See("font-dialog-unsteady");
    Shot("font-dialog");
    Key("Return");
    ASSERT_TRUE(WaitUntil([&] { return !WindowShown("ﾌｫﾝﾄの指定"); }, 5)) << See("font-dialog-stays");
    // The code window's part of the MDI area: the PC bar is the first row
    // that is black right of its text, the label row stands right above it.
    const Area code{0, 80, 760, 320};
    ASSERT_TRUE(WaitAreaSteady(code)) << See("code-window-unsteady");
    const std::string shot = Shot("code-in-dejavu-14");
    const std::vector<uint8_t> grey = AreaGrey(code);
    ASSERT_FALSE(grey.empty()) << "the screen could not be read";
    const auto at = [&](int x, int y) { return grey[static_cast<size_t>(y) * code.W + x]; };
    // (A run of black rows as high as a row of 14 points at least: the
    // window's title bar has darker lines of its own.)
    int barTop = -1, barHeight = 0;
    for (int y = 0, run = 0; y <= code.H; ++y) {
        int black = 0;
        for (int x = 500; y < code.H && x < 700; ++x) black += at(x, y) < 60;
        if (black > 190) {
            ++run;
            continue;
        }
        if (run >= 15) {
            barTop = y - run;
            barHeight = run;
            break;
        }
        run = 0;
    }
    ASSERT_GE(barTop, 0) << "no PC bar in the code window; screenshot: " << shot;
    int left = 0;
    while (left < code.W && at(left, barTop + barHeight / 2) >= 60) ++left;
    ASSERT_LT(left, 200) << "the bar's left edge; screenshot: " << shot;
    // The underscore of "_start:" in the label row's first cell: ink in the
    // lowest pixels above the bar.
    int ink = 0;
    for (int y = std::max(0, barTop - barHeight / 3); y < barTop; ++y)
        for (int x = left + 1; x < left + 7; ++x) ink += at(x, y) < 200;
    EXPECT_GT(ink, 0) << "the label row's underscore is covered; screenshot: " << shot;
    // The project keeps the face and its size.
    Click(CodeSpot);
    ExitThroughTheMenu("font-dejavu");
    if (HasFatalFailure()) return;
    const std::string line = ProjectLine("Code Window");
    EXPECT_EQ(line.substr(line.rfind(',') + 1), "DejaVu Sans Mono") << line;
}

// Each list window's dialog opens, takes typed text in its first field and
// does what OK says: the window shows the result.
TEST_F(MenusAndDialogs, TheListWindowsDialogsTakeTypedTextAndDoWhatOkSays) {
    // A stop in main after fill_path, the path filled; the run of F5 (which
    // traces) gives the history window its frames.
    Command({"BP fill_path"});
    Click(CodeSpot);
    Key("F5");
    ASSERT_NE(WaitPcMoved(0), 0u) << See("no-run");
    Command({"BC *", "G @"});
    const struct {
        const char* Name;
        const char* Command;   // typed first; its window is then the active one
        const char* Button;    // else the window bar's button opens the window
        const char* OpenKeys;
        const char* Caption;
        const char* Typed;     // null: the third frame of the history page
        const char* CloseKeys;
        const char* PageShows;   // a pattern; null: the page starts at the typed frame
    } cases[] = {
        // The inspect windows first: the windows opened later cover the command window.
        {"inspect-range", "INS path", nullptr, "r", "範囲指定", "2,4", "", "^[^\\n]*path[^\\n]*\\n[^\\n]*\\[2\\][^\\n]*\\n[^\\n]*\\[3\\][^\\n]*\\n[^\\n]*\\[4\\]"},
        {"inspect-change", "INS path[1]", nullptr, "c", "ﾃﾞｰﾀ変更", "77", "", "\\n[^\\n]*\\bx\\b[^\\n]*= 77\\b"},
        // The watch shows the changed member: the change reached the target.
        {"watch", nullptr, "watch", "Insert", "ｳｫｯﾁ設定", "path[1].x", "", "\\| *\\(int\\) path\\[1\\]\\.x = 77\\b"},
        {"break", nullptr, "break", "Insert", "ﾌﾞﾚｰｸﾎﾟｲﾝﾄの設定", "fib", "", "\\n *1 +E +[0-9A-F]{8} +_?fib\\b"},
        {"history", nullptr, "history", "F6", "ﾌﾚｰﾑ番号へｼﾞｬﾝﾌﾟ", nullptr, "", nullptr},
        {"register", nullptr, "register", "Down Return", "ﾚｼﾞｽﾀの設定", "1234", "", "\\n R1 +00001234\\b"},
        {"memory-address", nullptr, "memory", "a", "ｱﾄﾞﾚｽ指定", "100", "", "^[^\\n]*\\b00000100\\b"},
        {"memory-data", nullptr, "memory", "e", "ﾃﾞｰﾀ設定", "5A", "Escape", "^[^\\n]*\\b00000100 +5A\\b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Command) {
            Click(CommandSpot);
            Type(c.Command);
            Key("Return");
            // The inspect window opens when the core serves the command: wait
            // until it is the active one (its page starts with the expression)
            // before its keys are sent.
            const std::string expression = std::string(c.Command).substr(4);
            std::string page;
            const auto activeShowsIt = [&] {
                page = TryCopyPage();
                return page.substr(0, page.find('\n')).find(expression) != std::string::npos;
            };
            ASSERT_TRUE(WaitUntil(activeShowsIt, 10)) << page << See(std::string("no-window-") + c.Name);
        } else {
            ClickAndWaitForWindow(WindowBarButton(c.Button), c.Name);
        }
        std::string typed = c.Typed ? c.Typed : "";
        if (!c.Typed) {
            const std::string before = CopyPage();
            std::smatch m;
            std::string rest = before;
            for (int n = 0; n < 3 && std::regex_search(rest, m, std::regex("\\n *(-[0-9]+) ")); ++n) {
                typed = m[1];
                rest = m.suffix();
            }
            ASSERT_FALSE(typed.empty()) << before << See("history-before");
        }
        Key(c.OpenKeys);
        ASSERT_TRUE(WaitWindow(c.Caption, 5)) << See(std::string("no-dialog-") + c.Name);
        Shot(std::string("dialog-") + c.Name);
        Type(typed);
        Key("Return");
        if (*c.CloseKeys) Key(c.CloseKeys);
        EXPECT_TRUE(WaitUntil([&] { return !WindowShown(c.Caption); }, 5)) << See(std::string("dialog-open-") + c.Name);
        const std::string shows = c.PageShows ? c.PageShows : "^[^\\n]*\\n *" + typed + " ";
        std::string page;
        EXPECT_TRUE(WaitUntil([&] { return std::regex_search(page = TryCopyPage(), std::regex(shows)); }, 5))
            << shows << " in:\n" << page << See(std::string("dialog-done-") + c.Name);
        if (c.Command) Key("Escape");
    }
}

// The register dialog keeps a value that is none, or too long, with the
// data error, and writes nothing; a value then is written. The command
// history list has the keys: Up chooses the line before the newest, Enter
// takes it to the command line.
TEST_F(MenusAndDialogs, TheRegisterDialogAndTheHistoryListTakeTheirKeys) {
    constexpr Spot RegisterButton{398, 68};
    Command({"G main"});
    ClickAndWaitForWindow(RegisterButton, "register");
    std::string downs;
    for (int i = 0; i < 10; ++i) downs += "Down ";
    Key(downs);
    Key("Return");
    ASSERT_TRUE(WaitWindow("ﾚｼﾞｽﾀの設定", 5)) << See("no-register-dialog");
    for (const char* bad : {"zz", "12zz", "123456789"}) {
        Key("ctrl+a");
        Type(bad);
        Key("Return");
        // The keys after the Enter find the value still in the field.
        EXPECT_EQ(TryClipboardAfter("ctrl+a ctrl+c"), bad) << See(std::string("value-gone-") + bad);
        EXPECT_TRUE(WindowShown("ﾚｼﾞｽﾀの設定")) << bad << See(std::string("dialog-closed-") + bad);
    }
    Shot("register-bad-value");
    Key("ctrl+a");
    Type("1234");
    Key("Return");
    EXPECT_TRUE(WaitUntil([&] { return !WindowShown("ﾚｼﾞｽﾀの設定"); }, 5)) << See("register-dialog-stays");
    // Into the command window's rows (the register window keeps the keys
    // until then).
    constexpr Spot InCommandWindow{300, 480};
    Click(InCommandWindow);
    const std::string registers = Command({"R"});
    EXPECT_TRUE(std::regex_search(registers, std::regex(R"(R 8-15:\S+ \S+ 00001234 )"))) << registers;
    Click(InCommandWindow);
    for (const char* line : {"? 111", "? 222", "? 333"}) {
        Type(line);
        Key("Return");
    }
    Key("shift+F2");
    ASSERT_TRUE(WaitWindow("ｺﾏﾝﾄﾞ履歴", 5)) << See("no-history-list");
    Key("Up");
    Shot("history-list");
    Key("Return");
    EXPECT_TRUE(WaitUntil([&] { return !WindowShown("ｺﾏﾝﾄﾞ履歴"); }, 5)) << See("history-list-stays");
    Key("Return");
    // The line taken runs again: its answer is on the page.
    std::string page;
    size_t twice = 0;
    WaitUntil([&] {
        page = TryCopyPage();
        twice = 0;
        for (size_t at = page.find(">? 222"); at != std::string::npos; at = page.find(">? 222", at + 1)) ++twice;
        return twice >= 2;
    }, 10);
    EXPECT_EQ(twice, 2u) << page << See("history-line-not-taken");
}

}  // namespace
}  // namespace e2e
