// Journeys of looking at the I/O registers in the I/O window, with definition
// files of their own: an item whose detail does not load, a register outside
// the target's memory map, a reload while the help popup is open, long titles
// and member lists, the splitter of a wider window, and new colours.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/e2e/delvaroapp.h"

namespace e2e {
namespace {

// The window bar's I/O button, the window's own popup in the menu bar (right
// of the Run popup while the window is active), and a point of its detail
// pane in the example's layout.
constexpr Spot IoButton{880, 68};
constexpr Spot WindowMenu{310, 8};
constexpr Spot IoPane{900, 300};

class IoJourney : public DelvaroApp {
protected:
    void Prepare() override {
        std::string text;
        for (const std::string& l : Definitions()) text += l + "\r\n";
        std::ofstream(Dir / "DLVV850E2.IO", std::ios::binary) << text;
    }
    virtual std::vector<std::string> Definitions() const = 0;

    // The I/O window from its button; it takes the keys, which move its tree.
    void OpenIoWindow(const std::string& label) {
        ClickAndWaitForWindow(IoButton, label);
        Shot(label);
    }
    // The detail pane's page, through its context menu's ﾍﾟｰｼﾞ複写 and the
    // clipboard. The click gives the keys to the pane; Tab gives them back
    // to the tree.
    std::string PanePage() {
        ClipboardFrom("/dev/null");
        ContextMenu(IoPane);
        Key("c");
        std::string text;
        WaitUntil([&] { return X.Run("xclip -selection clipboard -o", &text) && !text.empty(); }, 5);
        Key("Tab");
        return text;
    }
};

class IoWindowWithFaultyDefinitions : public IoJourney {
protected:
    std::vector<std::string> Definitions() const override {
        return {
            "GOOD : \"good\" = { offset 0x400; size byte; }, { value (7-0) \"V\" = put : [%02x], get : [H]; };",
            "FAR : \"far\" = { address 0x80000000; size word; }, { value (15-0) \"V\" = put : [%04x], get : [H]; };",
            "BAD : \"bad\" = { offset 0x402; size byte; }, {",
            "  help = \"a help before any field\";",
            "};",
        };
    }
};

// A register outside every range of the memory map shows no value (the
// command window refuses the address alike); a register whose detail does
// not load shows its error, and neither the reload nor the next start keep
// it: they show the tree at the item selected before.
TEST_F(IoWindowWithFaultyDefinitions, NeitherAnUnmappedRegisterNorAFaultyDetailLockTheWindow) {
    OpenIoWindow("opened");
    std::string page = PanePage();
    EXPECT_NE(page.find("good (GOOD)"), std::string::npos) << page << See("good");

    // FAR, at 80000000: the tree selects it when it paints its cursor row,
    // and the pane shows it after that.
    std::string before = AreaPixels(WindowsArea);
    Key("Down");
    EXPECT_TRUE(WaitAreaChanged(WindowsArea, before)) << See("far-not-shown");
    page = PanePage();
    EXPECT_NE(page.find("Address : 80000000"), std::string::npos) << page << See("far");
    EXPECT_NE(page.find("Data    : ????"), std::string::npos) << page << See("far-value");
    EXPECT_NE(page.find("V               : ???"), std::string::npos) << page;
    Shot("far");

    std::string tree = AreaPixels(WindowsArea);
    Key("Down");   // BAD: its error, the tree gone
    EXPECT_TRUE(WaitAreaChanged(WindowsArea, tree)) << See("bad-not-shown");
    Shot("bad-detail");
    // The window's reload: the tree is back at FAR.
    MenuItemDone(WindowMenu, "l");
    page = PanePage();
    EXPECT_NE(page.find("far (FAR)"), std::string::npos) << page << See("reloaded");
    Shot("reloaded");

    Key("Down");   // BAD again, then the program left (the menu's click comes after the key)
    ExitThroughTheMenu("faulty");
    if (HasFatalFailure()) return;
    const std::string project = ReadFile(Dir / "DLVV850E2T.ZPJ");
    EXPECT_NE(project.find("OptWin Status=[0,0,0,0,0,2,"), std::string::npos) << "FAR (node 2) is kept:\n" << project;

    StartProgram();
    if (HasFatalFailure()) return;
    OpenIoWindow("restarted");
    page = PanePage();
    EXPECT_NE(page.find("far (FAR)"), std::string::npos) << page << See("restarted-page");
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

class IoWindowWithHelp : public IoJourney {
protected:
    std::vector<std::string> Definitions() const override {
        return {
            "R1 : \"first\" = { offset 0x400; size byte; }, { value (7-0) \"V\" = put : [%02x], get : [H]; };",
            "help = \"ok\";",
            "R2 : \"second\" = { offset 0x402; size byte; }, { value (7-0) \"V\" = put : [%02x], get : [H]; };",
        };
    }
};

// The help popup of a register with short help shows its title; the file
// changed and reloaded while it is open: it goes, and the new file's tree
// and views work.
TEST_F(IoWindowWithHelp, AReloadUnderTheHelpPopupKeepsTheNewFileWorking) {
    OpenIoWindow("opened");
    Menu(WindowMenu, "h");
    ASSERT_TRUE(WaitWindow("R1", 5)) << See("no-help");
    // Its title has room between the window manager's icon and its three
    // buttons, each as wide as the title bar is high: "R1" in a character
    // of margin either side. (The window manager frames the popup a moment
    // after it is shown.)
    std::string id, geometry, extents;
    ASSERT_TRUE(X.Run("xdotool search --onlyvisible --name '^R1$'", &id));
    id = id.substr(0, id.find('\n'));
    std::smatch w, e;
    const std::regex framed("= ([0-9]+), ([0-9]+), ([0-9]+), ([0-9]+)");
    ASSERT_TRUE(WaitUntil([&] { return X.Run("xprop -id " + id + " _NET_FRAME_EXTENTS", &extents) && std::regex_search(extents, e, framed); }, 5))
        << extents;
    Shot("help");
    X.Run("xdotool getwindowgeometry " + id, &geometry);
    ASSERT_TRUE(std::regex_search(geometry, w, std::regex("Geometry: ([0-9]+)x"))) << geometry;
    const int outer = std::stoi(w[1]) + std::stoi(e[1]) + std::stoi(e[2]);
    const int titleBar = std::stoi(e[3]);
    EXPECT_GE(outer - 4 * titleBar, 4 * 8) << geometry << extents << See("help-title");

    std::vector<std::string> changed = Definitions();
    changed.insert(changed.begin(), {"// the registers of the new board", "R0 : \"zero\" = { offset 0x404; size byte; }, { };"});
    std::string text;
    for (const std::string& l : changed) text += l + "\r\n";
    std::ofstream(Dir / "DLVV850E2.IO", std::ios::binary) << text;
    Menu(WindowMenu, "l");
    EXPECT_TRUE(WaitUntil([&] { return !WindowShown("R1"); }, 5)) << See("help-stays");
    Key("Down");
    Key("Down");
    const std::string page = PanePage();
    EXPECT_NE(page.find("second (R2)"), std::string::npos) << page << See("after-reload");
    Shot("after-reload");
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

class IoWindowWithLongDefinitions : public IoJourney {
protected:
    std::vector<std::string> Definitions() const override {
        // "A/D変換結果レジスタ受信エラーステータス" in code page 932.
        std::vector<std::string> defs = {
            "DADC0 : \"A/D\x95\xCF\x8A\xB7\x8C\x8B\x89\xCA\x83\x8C\x83\x57\x83\x58\x83\x5E\x8E\xF3\x90\x4D\x83\x47"
            "\x83\x89\x81\x5B\x83\x58\x83\x65\x81\x5B\x83\x5E\x83\x58\" = { offset 0x400; size word; valid 0xFFFF, "
            "0xFFFF; }, { value (15-0) \"RESULT\" = put : [%04x], get : [H]; };",
            "$MANY : \"many\" = {",
        };
        for (int i = 0; i < 40; ++i) {
            char line[96];
            std::snprintf(line, sizeof line, "  M%02d : \"member %d\" = { offset 0x400; size byte; }, { };", i, i);
            defs.push_back(line);
        }
        defs.push_back("};");
        return defs;
    }
};

// A register whose title is longer than its heading's room: the heading
// stops with "…" before the bits' R and W cells, its identifier whole. Down
// in a group's member list longer than the pane scrolls it with the marked
// member.
TEST_F(IoWindowWithLongDefinitions, ALongTitleAndALongMemberListStayReadable) {
    OpenIoWindow("opened");
    const std::string page = PanePage();
    const size_t first = page.find('\n');
    ASSERT_NE(first, std::string::npos) << page;
    EXPECT_EQ(page.substr(0, first), " A/D変換結果レジスタ受信エ… (DADC0) RRRR RRRR RRRR RRRR\r") << page << See("heading");
    Shot("long-title");

    Key("Down");   // the group's member list
    Key("Tab");   // the keys to the pane
    for (int i = 0; i < 30; ++i) Key("Down");
    WaitAreaSteady(WindowsArea);
    Shot("member-31-marked");
    // The copy marks nothing, but Enter opens the member marked.
    Key("Return");
    const std::string member = PanePage();
    EXPECT_NE(member.find("member 30 (M30)"), std::string::npos) << member << See("member-opened");
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// The example's definitions with a project whose splitter was dropped far
// right in a wider I/O window than the one it now opens in.
class IoWindowWithAWideSplitter : public IoJourney {
protected:
    std::vector<std::string> Definitions() const override {
        return {"R1 : \"first\" = { offset 0x400; size byte; }, { value (7-0) \"V\" = put : [%02x], get : [H]; };"};
    }
    void Prepare() override {
        IoJourney::Prepare();
        std::string project = ReadFile(Dir / "DLVV850E2T.ZPJ");
        const std::string saved = "OptWin Status=[0,0,0,0,0,0,150]";
        const size_t at = project.find(saved);
        ASSERT_NE(at, std::string::npos) << project;
        project.replace(at, saved.size(), "OptWin Status=[0,0,0,0,0,0,900]");
        std::ofstream(Dir / "DLVV850E2T.ZPJ", std::ios::binary) << project;
    }
};

// The detail pane stays inside the window: its page can be copied from a
// point near the window's right edge, and the splitter keeps its saved place
// for a wider window.
TEST_F(IoWindowWithAWideSplitter, TheDetailPaneStaysInsideANarrowerWindow) {
    OpenIoWindow("opened");
    // Right of the splitter's right limit: five characters and a scroll bar
    // from the window's right edge (the window ends at 980).
    ContextMenu(Spot{965, 300});
    ClipboardFrom("/dev/null");
    Key("c");
    std::string page;
    WaitUntil([&] { return X.Run("xclip -selection clipboard -o", &page) && !page.empty(); }, 5);
    EXPECT_NE(page.find("first (R1)"), std::string::npos) << page << See("no-pane");
    ExitThroughTheMenu("splitter");
    if (HasFatalFailure()) return;
    EXPECT_NE(ReadFile(Dir / "DLVV850E2T.ZPJ").find("OptWin Status=[0,0,0,0,0,1,900]"), std::string::npos)
        << ReadFile(Dir / "DLVV850E2T.ZPJ");
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

class IoWindowColours : public IoJourney {
protected:
    std::vector<std::string> Definitions() const override {
        return {"R1 : \"first\" = { offset 0x400; size byte; }, { value (7-0) \"V\" = put : [%02x], get : [H]; };"};
    }
    // How many colours an area of the frame shows.
    int ColoursIn(Area a) { return AreaPicture(a).Colours(); }
};

// 色選択 on the I/O window: its background made cyan, the detail pane shows
// its text in the new colours at once, not a blank pane until clicked.
TEST_F(IoWindowColours, NewColoursShowTheDetailPaneAtOnce) {
    constexpr Spot SettingsMenu{439, 8};
    constexpr Area PaneText{830, 110, 100, 60};   // "(R1)", the address and the data
    OpenIoWindow("opened");
    ASSERT_GT(ColoursIn(PaneText), 1) << See("no-text");
    Menu(SettingsMenu, "s");
    ASSERT_TRUE(WaitWindow("色設定", 5)) << See("no-colour-dialog");
    // The dialog starts at the active window's background, red channel.
    Shot("colour-dialog");
    Type("0");
    Key("Return");
    EXPECT_TRUE(WaitUntil([&] { return !WindowShown("色設定"); }, 5)) << See("dialog-stays");
    EXPECT_TRUE(WaitUntil([&] { return PixelAt(Spot{PaneText.X, PaneText.Y + PaneText.H + 60}) == "0,255,255"; }, 5))
        << See("not-cyan");
    EXPECT_GT(ColoursIn(PaneText), 1) << "the pane shows its background only" << See("blank-pane");
    Shot("new-colours");
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// A definition file with a help text longer than a line may be: its line
// stands as the preprocessor's mark, which the parser reads as a string.
class IoWindowWithAnOverlongLine : public IoJourney {
protected:
    std::vector<std::string> Definitions() const override {
        return {
            "R : \"r\" = { offset 0x400; size byte; }, { value (7-0) \"V\" = put : [%02x], get : [H]; };",
            "help = \"" + std::string(1100, 'x') + "\";",
        };
    }
};

// The pane names what is wrong with the file: the overlong line is not a
// string too long (the message a 129-character help string on that line
// gets), and neither is an #if nested past the preprocessor's levels a
// syntax error (what a directive the preprocessor left gets).
TEST_F(IoWindowWithAnOverlongLine, ThePaneNamesALongLineAndDeepNestingAsSuch) {
    OpenIoWindow("opened");
    struct Step {
        const char* label;
        std::string text;
    };
    std::string deep;
    for (int i = 0; i < 150; ++i) deep += "#if 1\r\n";
    deep += "R : \"r\" = { offset 0x400; size byte; }, { };\r\n";
    for (int i = 0; i < 150; ++i) deep += "#endif\r\n";
    std::string directive;
    for (int i = 0; i < 98; ++i) directive += "\r\n";
    directive += "#if(A)\r\nR : \"r\" = { offset 0x400; size byte; }, { };\r\n";
    const Step steps[] = {
        {"long-line", ""},
        {"long-string", "R : \"r\" = { offset 0x400; size byte; }, { };\r\nhelp = \"" + std::string(129, 'x') + "\";\r\n"},
        {"deep-nesting", deep},
        {"syntax-error", directive},
    };
    // The start of the pane's first row, where its error line stands (the
    // file's name, the line and the first words of the message).
    const Area errorLine{IoPane.X - 95, IoPane.Y - 200, 170, 22};
    std::vector<std::string> pictures;
    for (const Step& s : steps) {
        // Each file's error line differs from the one before it.
        if (!s.text.empty()) {
            const std::string before = AreaPixels(errorLine);
            std::ofstream(Dir / "DLVV850E2.IO", std::ios::binary) << s.text;
            Menu(WindowMenu, "l");
            ASSERT_TRUE(WaitAreaChanged(errorLine, before)) << "the error line stayed" << See(s.label);
        }
        ASSERT_TRUE(WaitAreaSteady(errorLine)) << See(s.label);
        pictures.push_back(AreaPixels(errorLine));
        Shot(s.label);
    }
    EXPECT_NE(pictures[0], pictures[1]) << "a long line reads as a long string" << See("long-line-again");
    EXPECT_NE(pictures[2], pictures[3]) << "deep nesting reads as a syntax error";
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// A register whose help has more lines than the screen is high.
class IoWindowWithLongHelp : public IoJourney {
protected:
    static constexpr int Lines = 150;
    std::vector<std::string> Definitions() const override {
        std::vector<std::string> lines{
            "R1 : \"first\" = { offset 0x400; size byte; }, { value (7-0) \"V\" = put : [%02x], get : [H]; };",
            "help = \"help line 1\","};
        for (int i = 2; i <= Lines; ++i) lines.push_back("  \"help line " + std::to_string(i) + "\"" + (i < Lines ? "," : ";"));
        return lines;
    }
};

// Its help popup stands on the screen with a scroll bar; the mouse wheel
// brings the last lines into view.
TEST_F(IoWindowWithLongHelp, TheHelpPopupScrollsToItsLastLine) {
    OpenIoWindow("opened");
    Menu(WindowMenu, "h");
    ASSERT_TRUE(WaitWindow("R1", 5)) << See("no-help");
    std::string id, info, screen;
    ASSERT_TRUE(X.Run("xdotool search --onlyvisible --name '^R1$'", &id));
    id = id.substr(0, id.find('\n'));
    // Placed on the screen once shown: where it stands still.
    ASSERT_TRUE(WaitUntil(
        [&] {
            std::string again;
            X.Run("xwininfo -id " + id, &info);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            return X.Run("xwininfo -id " + id, &again) && again == info;
        },
        5))
        << "the help popup kept moving" << See("help-moving");
    ASSERT_TRUE(X.Run("xdotool getdisplaygeometry", &screen));
    const int screenHeight = std::stoi(screen.substr(screen.find(' ') + 1));
    std::smatch m;
    ASSERT_TRUE(std::regex_search(info, m, std::regex("Absolute upper-left X: +(-?[0-9]+)\\n *Absolute upper-left Y: +(-?[0-9]+)"
                                                      "[^]*\\n *Width: +([0-9]+)\\n *Height: +([0-9]+)")))
        << info;
    const int x = std::stoi(m[1]), y = std::stoi(m[2]), width = std::stoi(m[3]), height = std::stoi(m[4]);
    Shot("help-top");
    EXPECT_GE(y, 0) << info << See("help-above");
    EXPECT_LE(y + height, screenHeight) << "the popup reaches below the screen" << info << See("help-below");
    // The wheel over the help, to its end.
    Xdo("mousemove " + std::to_string(x + width / 3) + " " + std::to_string(y + height / 2));
    for (int i = 0; i < 8; ++i) Xdo("click --repeat 10 --delay 5 5");
    WaitIdle();
    {
        const Spot o = FrameOrigin();
        ASSERT_TRUE(WaitAreaSteady({x - o.X, y - o.Y, width, height})) << See("help-scrolling");
    }
    Shot("help-end");
    // Text in its lowest lines: the last ones are in view.
    const int footWidth = std::max(20, width / 2), footHeight = 55;
    const Picture foot = X.Link.Grab(x + 2, y + height - 60, footWidth, footHeight);
    ASSERT_EQ(foot.W * foot.H, footWidth * footHeight);
    const std::vector<uint8_t> out = foot.Grey();
    const auto dark = std::count_if(out.begin(), out.end(), [](uint8_t c) { return c < 128; });
    EXPECT_GT(dark, 0) << "no text at the foot of the help" << See("help-foot");
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// A register with a row field (option S) of ten names, nine as wide as the
// grid's 200 columns hold beside its value column: the tenth stands on a row
// of its own under the first.
class IoWindowWithAWideValueRow : public IoJourney {
protected:
    std::vector<std::string> Definitions() const override {
        std::string values;
        for (int i = 0; i < 10; ++i)
            values += std::to_string(i) + " : \"VALUE_NAME_LONG_0" + std::to_string(i) + "\"" + (i < 9 ? ", " : ";");
        return {
            "R1 : \"wide\" = { offset 0x400; size byte; }, {",
            "  flag : S (3-0) \"MODE\" = " + values,
            "  value (7-4) \"HIGH\" = put : [%x], get : [H];",
            "};",
        };
    }
};

// Right from the first name through all ten reaches the last: it is drawn,
// marked as the field's value in a copied page, and a click on it takes it
// again after the first was chosen.
TEST_F(IoWindowWithAWideValueRow, TheLastNameOfAWideRowIsReachedWithTheKeysAndTheMouse) {
    OpenIoWindow("opened");
    // The pane's value rows, left of its scroll bar.
    const Area rows{IoPane.X - 95, IoPane.Y - 200, 150, 200};
    Click(IoPane);   // the keys to the pane, below its rows
    for (int i = 0; i < 9; ++i) Key("Right");
    ASSERT_TRUE(WaitAreaSteady(rows)) << See("last-moving");
    Shot("last-by-keys");
    const std::vector<uint8_t> last = AreaGrey(rows);
    std::string page = PanePage();
    EXPECT_NE(page.find("_VALUE_NAME_LONG_09"), std::string::npos) << page << See("last-not-current");

    Click(IoPane);
    Key("Right");   // round to the first name, which stands one row above the last
    ASSERT_TRUE(WaitAreaSteady(rows)) << See("first-moving");
    Shot("first-by-keys");
    const std::vector<uint8_t> first = AreaGrey(rows);
    page = PanePage();
    EXPECT_NE(page.find("_VALUE_NAME_LONG_00"), std::string::npos) << page << See("first-not-current");

    // The last name's cells: dark (marked) while it was the value, light
    // now. Its band is the widest such run of rows (the bit cells, marked in
    // both, differ only in a digit's strokes).
    ASSERT_EQ(last.size(), first.size());
    ASSERT_FALSE(last.empty());
    const auto turnedLight = [&](int x, int y) {
        const size_t at = static_cast<size_t>(y) * rows.W + static_cast<size_t>(x);
        return last[at] < 100 && first[at] > 155;
    };
    std::vector<int> perRow(static_cast<size_t>(rows.H), 0);
    for (int y = 0; y < rows.H; ++y)
        for (int x = 0; x < rows.W; ++x) perRow[static_cast<size_t>(y)] += turnedLight(x, y);
    const int widest = static_cast<int>(std::max_element(perRow.begin(), perRow.end()) - perRow.begin());
    ASSERT_GT(perRow[static_cast<size_t>(widest)], 20) << "the last name was never drawn marked" << See("last-not-drawn");
    int top = widest, bottom = widest;
    while (top > 0 && perRow[static_cast<size_t>(top - 1)] * 4 > perRow[static_cast<size_t>(widest)]) --top;
    while (bottom + 1 < rows.H && perRow[static_cast<size_t>(bottom + 1)] * 4 > perRow[static_cast<size_t>(widest)]) ++bottom;
    int left = rows.W, right = -1;
    for (int y = top; y <= bottom; ++y)
        for (int x = 0; x < rows.W; ++x)
            if (turnedLight(x, y)) left = std::min(left, x), right = std::max(right, x);
    Click(Spot{rows.X + (left + right) / 2, rows.Y + (top + bottom) / 2});
    ASSERT_TRUE(WaitAreaSteady(rows)) << See("click-moving");
    Shot("last-by-click");
    page = PanePage();
    EXPECT_NE(page.find("_VALUE_NAME_LONG_09"), std::string::npos) << page << See("click-missed");
}

}  // namespace
}  // namespace e2e
