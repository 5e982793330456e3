// Journeys of source-level debugging in the example: stops inside the
// program's functions, and what the windows show there and after a change.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/e2e/delvaroapp.h"

namespace e2e {
namespace {

// The window bar's buttons of the example (the row under the tool bar).
constexpr Spot CodeButton{141, 68};
constexpr Spot RegisterButton{398, 68};

std::string Hex8(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

using SourceJourney = DelvaroApp;

// At a break in fib the PC changed through the register window's dialog is
// what the register window shows, and the code window goes to the new PC.
TEST_F(SourceJourney, APcChangedInTheRegisterDialogMovesTheCodeWindow) {
    const uint32_t mainAt = AddressOf("main");
    ASSERT_NE(mainAt, 0xFFFFFFFFu);
    Command({"BP fib", "G"});
    ASSERT_NE(Pc(), mainAt);
    Click(RegisterButton);
    Settle(400);
    // r0 to r31, then the PC: the cursor goes to the last line.
    Key(std::string("Down ") + [] {
        std::string keys;
        for (int i = 0; i < 31; ++i) keys += "Down ";
        return keys;
    }());
    Key("Return");
    ASSERT_TRUE(WaitWindow("ﾚｼﾞｽﾀの設定", 5)) << See("no-register-dialog");
    Type("_main");
    Key("Return");
    EXPECT_TRUE(WaitUntil([&] { return !WindowShown("ﾚｼﾞｽﾀの設定"); }, 5)) << See("register-dialog-open");
    std::string page;
    const std::regex pcLine("\\n PC +" + Hex8(mainAt) + "\\b");
    EXPECT_TRUE(WaitUntil([&] { return std::regex_search(page = TryCopyPage(), pcLine); }, 5))
        << page << See("register-window-pc");
    Shot("register-pc-changed");
    Click(CodeButton);
    Settle(400);
    page = CopyPage();
    EXPECT_NE(page.find(Hex8(mainAt)), std::string::npos) << page << See("code-not-at-new-pc");
    EXPECT_EQ(PcOf(Command({"R"})), mainAt);
}

}  // namespace
}  // namespace e2e
