// Journeys through the two code windows and the code view's dialogs: which
// window shows the PC after a step, what the other keeps, and the dialogs
// and searches of the code view.
#include <gtest/gtest.h>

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

class CodeWindowJourney : public DelvaroApp {
protected:
    // Where the PC bars of an area are: the frame's y of the first pixel row
    // of each band of dark rows (the bar's inverted colours; text rows are
    // mostly background).
    std::vector<int> Bars(Area a) {
        const Spot o = FrameOrigin();
        std::string out;
        X.Run("import -window root -crop " + std::to_string(a.W) + "x" + std::to_string(a.H) + "+" +
                  std::to_string(o.X + a.X) + "+" + std::to_string(o.Y + a.Y) +
                  " +repage -colorspace gray -resize 1x" + std::to_string(a.H) + "! -depth 8 txt:-",
              &out);
        std::vector<int> bands;
        std::istringstream lines(out);
        bool inBand = false;
        for (std::string line; std::getline(lines, line);) {
            std::smatch m;
            if (!std::regex_search(line, m, std::regex(R"(^0,(\d+): \((\d+))"))) continue;
            const bool dark = std::stoi(m[2]) < 128;
            if (dark && !inBand) bands.push_back(a.Y + std::stoi(m[1]));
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
TEST_F(CodeWindowJourney, TheSecondCodeWindowShowsThePcWhereTheInputGoes) {
    Command({"G main"});
    Click(CodeSpot);
    Key("F3");
    Settle(500);
    const std::vector<int> first = Bars(CodeArea);
    ASSERT_EQ(first.size(), 1u) << See("no-pc-bar");

    Click(Code1Button);
    Settle(1000);
    Shot("restored");
    const std::vector<int> second = Bars(Code1Area);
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
    Menu(WindowMenu, "u");
    Settle(300);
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
    Menu(WindowMenu, "u");
    Settle(300);

    // Flip mode: each F10 shows the new PC in the other window.
    Click(CodeSpot);
    Menu(WindowMenu, "x");
    Settle(300);
    Shot("flip-on");
    const std::vector<int> flipSecond = Bars(Code1Area);
    Click(CodeSpot);
    Key("F10");
    const std::vector<int> toSecond = BarsMoved(Code1Area, flipSecond);
    Shot("flip-one");
    EXPECT_FALSE(toSecond.empty()) << See("flip-not-to-second");
    EXPECT_TRUE(Bars(CodeArea).empty()) << See("flip-drew-in-first");
    Click(Code1Spot);
    Key("F10");
    const std::vector<int> toFirst = BarsMoved(CodeArea, {});
    Shot("flip-two");
    EXPECT_FALSE(toFirst.empty()) << See("flip-not-back-to-first");
    EXPECT_TRUE(Bars(Code1Area).empty()) << See("flip-drew-in-second");
}

}  // namespace
}  // namespace e2e
