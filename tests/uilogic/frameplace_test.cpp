// The frame's place at start on the work area, decorations included.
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

}  // namespace
