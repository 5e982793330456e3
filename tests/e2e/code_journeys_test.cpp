// Journeys of looking at source and code: the two code windows (which one
// shows the PC after a step, what the other keeps, the pane handed from one
// to the other), the code view's cursor, marks, breaks and searches, and a
// source that does not open.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "tests/e2e/delvaroapp.h"

namespace e2e {
namespace {

// The window bar's button of the second code window, the menu of the active
// window (right of the Run menu) and the client areas of the two code
// windows in the example's layout (the second one restored at its place),
// inside their scroll bars.
constexpr Spot Code1Button{936, 68};
constexpr Spot WindowMenu{310, 8};
constexpr Area CodeArea{10, 110, 600, 280};
constexpr Area Code1Area{772, 112, 150, 360};
// A spot on the text of a row of the second window.
constexpr Spot Code1Spot{850, 200};

class CodeWindows : public DelvaroApp {
protected:
    // Where the PC bars of an area are: the frame's y of the first pixel row
    // of each band of dark rows (the bar's inverted colours; text rows are
    // mostly background).
    std::vector<int> Bars(Area a) {
        const Picture p = AreaPicture(a);
        std::vector<int> bands;
        bool inBand = false;
        const auto rows = p.RowMeans();
        for (size_t y = 0; y < rows.size(); ++y) {
            const auto& [r, g, b] = rows[y];
            const bool dark = 0.212656 * r + 0.715158 * g + 0.072186 * b < 128;
            if (dark && !inBand) bands.push_back(a.Y + static_cast<int>(y));
            inBand = dark;
        }
        return bands;
    }
    // Waits until the bars of an area are other than these.
    std::vector<int> BarsMoved(Area a, const std::vector<int>& from, double seconds = 10) {
        std::vector<int> now = from;
        WaitUntil([&] { return (now = Bars(a)) != from && !now.empty(); }, seconds);
        return now;
    }
};

// The second code window brought from its icon shows the PC bar and takes
// F10's new PC, while the first keeps what it showed; clicked into, the first
// shows the live PC. A window fixed to main hands a stop in a callee to the
// other window and takes the return back; in flip mode the stops alternate.
TEST_F(CodeWindows, TheSecondCodeWindowShowsThePcWhereTheInputGoes) {
    Command({"G main"});
    Click(CodeSpot);
    const std::string source = AreaPixels(CodeArea);
    Key("F3");
    std::vector<int> first;
    ASSERT_TRUE(WaitAreaChanged(CodeArea, source)) << See("no-disassembly");
    first = Bars(CodeArea);
    ASSERT_EQ(first.size(), 1u) << See("no-pc-bar");

    Click(Code1Button);
    std::vector<int> second;
    WaitUntil([&] { return (second = Bars(Code1Area)).size() == 1; }, 10);
    Shot("restored");
    EXPECT_EQ(second.size(), 1u) << "the restored window has no PC bar" << See("restored-without-bar");
    EXPECT_EQ(Bars(CodeArea), first) << See("first-changed-on-restore");

    // F10 in the restored window: its bar moves a row down, the first keeps its own.
    Key("F10");
    const std::vector<int> stepped = BarsMoved(Code1Area, second);
    Shot("f10-in-second");
    ASSERT_EQ(stepped.size(), 1u) << See("second-after-f10");
    EXPECT_GT(stepped[0], second[0]) << See("second-bar-not-moved");
    EXPECT_EQ(Bars(CodeArea), first) << "F10 drew in the first window" << See("first-after-f10");

    // Clicked into, the first window shows the PC where it is now.
    Click(CodeSpot);
    const std::vector<int> live = BarsMoved(CodeArea, first);
    Shot("first-clicked");
    ASSERT_EQ(live.size(), 1u) << See("first-clicked-bars");
    EXPECT_GT(live[0], first[0]) << "the old PC's bar" << See("first-old-bar");
    EXPECT_EQ(Bars(Code1Area), stepped) << See("second-changed-on-click");

    // Fixed to main: F10 over fill_path's call line, F8 into fill_path goes
    // to the second window; Ctrl+F5 back into main to the first.
    MenuItemDone(WindowMenu, "u");
    Click(CodeSpot);
    Key("F10");
    ASSERT_EQ(BarsMoved(CodeArea, live).size(), 1u) << See("f10-over-the-call");
    const std::vector<int> secondBefore = Bars(Code1Area);
    Key("F8");
    const std::vector<int> inCallee = BarsMoved(Code1Area, secondBefore);
    Shot("fixed-callee");
    EXPECT_EQ(inCallee.size(), 1u) << See("callee-not-in-second");
    // The PC left the fixed window: it keeps its rows without the bar.
    EXPECT_TRUE(Bars(CodeArea).empty()) << "a stale PC bar" << See("fixed-stale-bar");
    Click(Code1Spot);
    Key("ctrl+F5");
    const std::vector<int> returned = BarsMoved(CodeArea, {});
    Shot("fixed-returned");
    EXPECT_EQ(returned.size(), 1u) << See("return-not-in-first");
    EXPECT_TRUE(Bars(Code1Area).empty()) << "a stale PC bar" << See("second-stale-bar");
    MenuItemDone(WindowMenu, "u");

    // Flip mode: each F10 shows the new PC in the other window; the window
    // that hands the PC over keeps the stop before, its bar included, to
    // compare the two.
    Click(CodeSpot);
    MenuItemDone(WindowMenu, "x");
    Shot("flip-on");
    const std::vector<int> flipSecond = Bars(Code1Area);
    Click(CodeSpot);
    std::vector<int> flipFirst;
    WaitUntil([&] { return (flipFirst = Bars(CodeArea)).size() == 1; }, 5);
    ASSERT_EQ(flipFirst.size(), 1u) << See("flip-first-without-bar");
    Key("F10");
    const std::vector<int> toSecond = BarsMoved(Code1Area, flipSecond);
    Shot("flip-one");
    EXPECT_FALSE(toSecond.empty()) << See("flip-not-to-second");
    EXPECT_EQ(Bars(CodeArea), flipFirst) << "the first window lost the stop before" << See("flip-first-lost-its-bar");
    Click(Code1Spot);
    Key("F10");
    const std::vector<int> toFirst = BarsMoved(CodeArea, flipFirst);
    Shot("flip-two");
    ASSERT_EQ(toFirst.size(), 1u) << See("flip-not-back-to-first");
    EXPECT_NE(toFirst, flipFirst) << See("flip-not-back-to-first");
    EXPECT_EQ(Bars(Code1Area), toSecond) << "the second window lost the stop before" << See("flip-second-lost-its-bar");
}

// In the source view: the line-number jump near the end of the file puts the
// cursor on the line asked for (F9 sets the break there); the wheel and the
// bottom key leave one cursor mark; a break set in the mark area shows in the
// break window at once. In the disassembly view F4 finds a row below the
// window.
TEST_F(CodeWindows, TheCodeViewsCursorJumpsMarksBreaksAndSearches) {
    constexpr Spot BreakButton{712, 68};
    constexpr Area MarkColumn{4, 112, 24, 270};
    Command({"G main"});
    ClickAndWaitForWindow(BreakButton, "break");
    Click(CodeSpot);
    const std::string disassembly = AreaPixels(CodeArea);
    Key("F3");
    ASSERT_TRUE(WaitAreaChanged(CodeArea, disassembly)) << See("no-source");
    const auto redMarks = [&] {
        // A mark is a band of reddish pixel rows; the white strokes of its
        // digits may cut a few rows out of it, a row of text is taller.
        int bands = 0, sinceRed = 100;
        for (const auto& [r, g, b] : AreaPicture(MarkColumn).RowMeans()) {
            const bool red = r > 120 && g < 110;
            if (red && sinceRed > 6) ++bands;
            sinceRed = red ? 0 : sinceRed + 1;
        }
        return bands;
    };
    // The marks are counted once the view is drawn (with main near the
    // file's end, the wheel and the bottom key may leave it as it was).
    Xdo("mousemove --window " + Frame + " 300 200 click 5 click 5");
    WaitAreaSteady(CodeArea);
    EXPECT_EQ(redMarks(), 1) << See("marks-after-wheel");
    Key("ctrl+q ctrl+c");
    WaitAreaSteady(CodeArea);
    EXPECT_EQ(redMarks(), 1) << See("marks-after-bottom");
    std::string view = AreaPixels(CodeArea);
    Key("ctrl+q ctrl+r");
    EXPECT_TRUE(WaitAreaChanged(CodeArea, view)) << See("not-at-top");
    EXPECT_EQ(redMarks(), 1) << See("marks-after-top");

    // Line 47 of the 49: the view stops at the file's end, the cursor is on 47.
    view = AreaPixels(CodeArea);
    Key("ctrl+q ctrl+l");
    ASSERT_TRUE(WaitWindow("行番号指定", 5)) << See("no-line-dialog");
    Type("47");
    Key("Return");
    EXPECT_TRUE(WaitUntil([&] { return !WindowShown("行番号指定"); }, 5)) << See("line-dialog-stays");
    EXPECT_TRUE(WaitAreaChanged(CodeArea, view)) << See("no-jump");
    Shot("line-47");
    EXPECT_EQ(redMarks(), 1) << See("marks-after-jump");
    // The break window beside shows the break point of the mark area's click
    // without being activated: its picture changes.
    constexpr Area BreakList{660, 440, 300, 140};
    const std::string breaksBefore = AreaPixels(BreakList);
    Key("F9");
    const std::string breaks = Command({"BP"});
    EXPECT_TRUE(std::regex_search(breaks, std::regex(R"(\n *1 +E +[A-Za-z0-9_.]+:47\b)"))) << breaks << See("break-not-on-47");
    Click(CodeSpot);
    const std::string afterF9 = AreaPixels(BreakList);
    EXPECT_NE(afterF9, breaksBefore) << See("break-window-after-f9");
    Shot("before-mark-click");
    Click({12, 245});
    EXPECT_TRUE(WaitUntil([&] { return AreaPixels(BreakList) != afterF9; }, 5))
        << "the break window did not show the new break point" << See("break-window-after-click");
    Shot("mark-click");

    // Disassembly from fib: "_main:" lies below the window.
    Command({"BC *", "G fib"});
    Click(CodeSpot);
    view = AreaPixels(CodeArea);
    Key("F3");
    ASSERT_TRUE(WaitAreaChanged(CodeArea, view)) << See("no-disassembly-of-fib");
    ASSERT_EQ(CopyPage().find("_main:"), std::string::npos) << See("main-in-sight");
    Key("F4");
    ASSERT_TRUE(WaitWindow("文字列検索", 5)) << See("no-find-dialog");
    Type("_main:");
    Key("Return");
    std::string page;
    EXPECT_TRUE(WaitUntil([&] { return (page = TryCopyPage()).find("_main:") != std::string::npos; }, 10)) << page << See("not-found-below");
    Shot("found-below");
}

// V of a source file that does not open: the message names the file.
TEST_F(CodeWindows, ASourceThatDoesNotOpenIsNamed) {
    const std::string out = Command({"V .nosuch.c:1"});
    Shot("source-not-opened");
    // The command window's text is the program's own code page: the line
    // after the command is the message, ending with the name.
    const size_t command = out.find(">V .nosuch.c:1");
    ASSERT_NE(command, std::string::npos) << out;
    const size_t message = out.find('\n', command);
    ASSERT_NE(message, std::string::npos) << out;
    const std::string line = out.substr(message + 1, out.find('\n', message + 1) - message - 1);
    EXPECT_NE(line.find(": nosuch.c"), std::string::npos) << out << See("source-not-opened");
    EXPECT_GT(line.find(": nosuch.c"), 10u) << line;
}

// The example with its second code window shown beside the first.
class CodeInTwinWindows : public DelvaroApp {
protected:
    void Prepare() override {
        std::string project = ReadFile(Dir / "DLVV850E2T.ZPJ");
        const std::string minimized = "Code1 Window=[760,0,990,400],1,";
        const size_t at = project.find(minimized);
        ASSERT_NE(at, std::string::npos);
        project.replace(at, minimized.size(), "Code1 Window=[760,0,990,400],0,");
        std::ofstream(Dir / "DLVV850E2T.ZPJ", std::ios::binary) << project;
    }
    // A spot in the second code window, shown at its place.
    static constexpr Spot TwinCode1Spot{870, 260};
};

// Clicking into the second code window makes it show the code pane where the
// first left it (main, not the program's start), with no row of the command
// window in it; the first window shows main again when clicked.
TEST_F(CodeInTwinWindows, TheSecondCodeWindowTakesThePaneOver) {
    Command({"G main"});
    ClickAndWaitForWindow(TwinCode1Spot, "second-code");
    const std::string second = CopyPage();
    EXPECT_NE(second.find("_main:"), std::string::npos) << second << See("second");
    EXPECT_EQ(second.find("_start:"), std::string::npos) << second << See("second");
    EXPECT_EQ(second.find("PC:"), std::string::npos) << second << See("second");
    ClickAndWaitForWindow(CodeSpot, "first-code");
    Shot("twin-code-windows");
    const std::string first = CopyPage();
    EXPECT_NE(first.find("_main:"), std::string::npos) << first << See("first");
}

// The user's own program (the reload fixture) with the second code window
// shown beside the first.
class TwinCodeOfOwnProgram : public CodeInTwinWindows {
protected:
    void Prepare() override {
        CodeInTwinWindows::Prepare();
        Install("RELOAD1.ELF");
        std::string project = ReadFile(Dir / "DLVV850E2T.ZPJ");
        project.replace(project.find("SAMPLE.ELF"), 10, "PROG.ELF");
        std::ofstream(Dir / "DLVV850E2T.ZPJ", std::ios::binary) << project;
    }
    // A build of the program as PROG.ELF, newer than the one before.
    void Install(const std::string& fixture) {
        const fs::path from = fs::path(EXAMPLES_DIR) / ".." / "tests" / "proginfo" / "fixtures" / "reload" / fixture;
        const fs::path to = Dir / "PROG.ELF";
        const bool existed = fs::exists(to);
        const auto before = existed ? fs::last_write_time(to) : fs::file_time_type{};
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
        if (existed && fs::last_write_time(to) <= before) fs::last_write_time(to, before + std::chrono::seconds(1));
    }
    // The second window's pixels once it took the pane and gave it back.
    std::string SecondAfterAVisit() {
        Click(Code1Button);
        EXPECT_TRUE(WaitAreaSteady(Code1Area)) << See("second-taking-the-pane");
        Click(CodeSpot);
        EXPECT_TRUE(WaitAreaSteady(Code1Area)) << See("second-giving-the-pane-back");
        return AreaPixels(Code1Area);
    }
};

// The second code window shows code that is in memory: at the start, the
// loaded program's (not the empty memory before the load), and after a
// reload of a rebuilt program the new program's: a visit (taking the pane
// and giving it back) changes nothing in it.
TEST_F(TwinCodeOfOwnProgram, TheSecondCodeWindowShowsCodeThatIsInMemory) {
    ASSERT_TRUE(WaitAreaSteady(Code1Area)) << See("second-at-start");
    const std::string atStart = AreaPixels(Code1Area);
    Shot("second-at-start");
    EXPECT_EQ(SecondAfterAVisit(), atStart) << "the second window showed code not in memory" << See("second-at-start");
    Install("RELOAD2.ELF");
    Click(CodeSpot);
    Menu(FileMenu, "r");
    ASSERT_TRUE(WaitUntil([&] { return Pc() == 0; }, 10)) << See("reload");
    ASSERT_TRUE(WaitAreaSteady(Code1Area)) << See("second-after-reload");
    const std::string afterReload = AreaPixels(Code1Area);
    Shot("second-after-reload");
    EXPECT_EQ(SecondAfterAVisit(), afterReload) << "the second window kept the old program" << See("second-after-reload");
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// The example's source edited after its program was built (an hour later).
class CodeOfASourceEditedAfterTheBuild : public DelvaroApp {
protected:
    void Prepare() override {
        fs::last_write_time(Dir / "sample.c", fs::last_write_time(Dir / "SAMPLE.ELF") + std::chrono::hours(1));
    }
};

// The code window shows the source's lines against code not built from
// them: the command window says so, once, naming the file.
TEST_F(CodeOfASourceEditedAfterTheBuild, TheCommandWindowSaysTheSourceIsNewer) {
    Command({"G main", "V", "P"});
    Shot("newer-source");
    // "ソースファイルがプログラムより新しい: " in the program's code page.
    const std::string note =
        "\x83\x5C\x81\x5B\x83\x58\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x83\x76\x83\x8D\x83\x4F\x83\x89\x83\x80"
        "\x82\xE6\x82\xE8\x90\x56\x82\xB5\x82\xA2\x3A\x20";
    std::string all;
    for (int n = 1; n <= OutputCount; ++n) all += ReadFile(Dir / ("out" + std::to_string(n) + ".txt"));
    size_t count = 0;
    for (size_t at = all.find(note); at != std::string::npos; at = all.find(note, at + 1)) ++count;
    EXPECT_EQ(count, 1u) << all << See("newer-source");
    EXPECT_NE(all.find(note + "SAMPLE.C"), std::string::npos) << all;
}

}  // namespace
}  // namespace e2e
