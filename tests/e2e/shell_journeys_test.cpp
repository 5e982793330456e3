// Journeys through the frame itself: its menus from the keyboard, its
// dialogs and bars, as a user meets them in the built program.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace e2e
