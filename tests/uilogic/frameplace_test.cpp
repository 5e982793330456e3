// The frame's place at start on the work area, decorations included, and the
// debugger windows' places in its client.
#include <gtest/gtest.h>

#include "uilogic/frameplace.h"

namespace {

TEST(FramePlace, TheDecoratedFrameStaysOnTheWorkArea) {
    const FrameDecorationRec deco{2, 28, 2, 4};
    const struct Case {
        int L, T, R, B;
        FramePlaceRec Expected;
    } cases[] = {
        // Fits: as it is.
        {0, 50, 1000, 700, {0, 50, 1000, 650}},
        // Far off the screen and larger than it: at the corner, the decorated
        // frame as large as the work area.
        {3000, 2000, 5000, 4000, {0, 0, 1280 - 4, 1024 - 32}},
        // Above the screen: its title bar comes down.
        {40, -300, 1040, 350, {40, 0, 1000, 650}},
        // Its foot below the screen: moved up so that the status bar shows.
        {100, 600, 1100, 1200, {100, 1024 - 32 - 600, 1000, 600}},
        // Its right edge beyond the screen: moved left.
        {900, 10, 1800, 500, {1280 - 4 - 900, 10, 900, 490}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.L);
        const FramePlaceRec p = ClampFramePlace(c.L, c.T, c.R, c.B, 1280, 1024, 48, deco);
        EXPECT_EQ(p.Left, c.Expected.Left);
        EXPECT_EQ(p.Top, c.Expected.Top);
        EXPECT_EQ(p.Width, c.Expected.Width);
        EXPECT_EQ(p.Height, c.Expected.Height);
        EXPECT_LE(p.Left + p.Width + deco.Left + deco.Right, 1280);
        EXPECT_LE(p.Top + p.Height + deco.Top + deco.Bottom, 1024);
    }
}

// A window whose place lies (partly) outside the client, as a project saved
// with the bars elsewhere or on a larger screen leaves it, comes back with
// its title bar in the client, moved no further than that takes.
TEST(FramePlace, AWindowsTitleBarComesIntoTheClient) {
    constexpr int W = 996, H = 540, T = 22;
    const struct Case {
        const char* What;
        WindowPlaceRec Saved, Expected;
    } cases[] = {
        {"inside: as it is", {650, 0, 980, 200}, {650, 0, 980, 200}},
        {"only its body below the foot: as it is", {0, 400, 760, 900}, {0, 400, 760, 900}},
        {"title bar half below the foot", {10, 530, 300, 700}, {10, H - T, 300, H - T + 170}},
        {"wholly below and right of the client", {1200, 700, 1500, 900}, {W - 300, H - T, W, H - T + 200}},
        {"above and left of the client", {-400, -150, 100, 250}, {0, 0, 500, 400}},
        {"its close button beyond the right edge", {900, 50, 1100, 250}, {W - 200, 50, W, 250}},
        {"wider than the client", {-100, 10, 1400, 300}, {0, 10, W, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const WindowPlaceRec s = c.Saved;
        const WindowPlaceRec p = TitleBarIntoClient(s.Left, s.Top, s.Right, s.Bottom, W, H, T);
        EXPECT_EQ(p.Left, c.Expected.Left);
        EXPECT_EQ(p.Top, c.Expected.Top);
        EXPECT_EQ(p.Right, c.Expected.Right);
        EXPECT_EQ(p.Bottom, c.Expected.Bottom);
    }
    // A client lower than a title bar: the window at its top.
    const WindowPlaceRec low = TitleBarIntoClient(10, 100, 200, 300, W, 10, T);
    EXPECT_EQ(low.Top, 0);
    EXPECT_EQ(low.Bottom, 200);
}

}  // namespace
