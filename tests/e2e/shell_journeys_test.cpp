// Journeys through the frame itself: its menus from the keyboard, its
// dialogs and bars, as a user meets them in the built program.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/e2e/delvaroapp.h"

namespace e2e {
namespace {

using ShellJourney = DelvaroApp;

// Alt and the menu's letter opens the menu from the debugger windows too:
// ﾌｧｲﾙ(&F), then its ﾓｼﾞｭｰﾙ item by its letter.
TEST_F(ShellJourney, AltAndALetterOpensTheMenuFromTheCodeAndCommandWindows) {
    for (Spot window : {CodeSpot, CommandSpot}) {
        SCOPED_TRACE(window.Y);
        Click(window);
        Key("alt+f");
        Settle(300);
        Key("m");
        EXPECT_TRUE(WaitWindow("ﾓｼﾞｭｰﾙ", 5)) << See("alt-f-" + std::to_string(window.Y));
        Key("Escape");
        EXPECT_TRUE(WaitUntil([&] { return !WindowShown("ﾓｼﾞｭｰﾙ"); }, 5)) << See("module-closed");
    }
}

// A frame saved above the screen: it comes back at the top with its title bar
// on the screen, not only its inside.
class FrameSavedAboveTheScreen : public DelvaroApp {
protected:
    void Prepare() override {
        std::string project = ReadFile(Dir / "DLVV850E2T.ZPJ");
        project.replace(project.find("Frame Window=[0,50,1000,700]"), 28, "Frame Window=[40,-300,1040,350]");
        std::ofstream(Dir / "DLVV850E2T.ZPJ", std::ios::binary) << project;
    }
};

TEST_F(FrameSavedAboveTheScreen, ComesBackWithItsTitleBarOnTheScreen) {
    std::string frame;
    ASSERT_TRUE(X.Run("xdotool getwindowgeometry " + Frame, &frame));
    const Spot inside = FrameOrigin();
    Shot("frame-clamped");
    // The inside is below the title bar, and the title bar starts on the screen.
    EXPECT_GE(inside.Y, 10) << frame << See("title-bar");
    EXPECT_LE(inside.Y, 60) << frame << See("title-bar");
}

}  // namespace
}  // namespace e2e
