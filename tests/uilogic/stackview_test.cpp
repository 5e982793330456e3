// The stack, backtrace and break windows' lines without a window: a
// caller's frame with the columns each backtrace option keeps, the line its
// jump hands the code view, and the break list with the user's break point
// and the hardware break lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "target/unwinder.h"
#include "tests/uilogic/listviewfixture.h"
#include "uilogic/stackview.h"

namespace {

using StackViewTest = ListViewTest;

TEST_F(StackViewTest, TheBacktraceOptionsKeepTheSourcePositionAndTheAddressOfEachFrame) {
    StartAt("add_all", "lists");
    ASSERT_GE(BuildBacktrace(), 2);
    const std::string plain = BacktraceRow(1, 0, false).Text;
    ASSERT_NE(plain.find("main"), std::string::npos) << plain;
    uint32_t pc = 0;
    ASSERT_TRUE(FramePcAt(1, &pc));
    char address[16];
    std::snprintf(address, sizeof address, "%08X", pc);
    const struct {
        uint16_t Options;
        bool Source, Address;
    } cases[] = {{0, false, false},
                 {BacktraceSourceColumn, true, false},
                 {BacktraceAddressColumn, false, true},
                 {BacktraceSourceColumn | BacktraceAddressColumn, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Options);
        const std::string shown = BacktraceRow(1, c.Options, false).Text;
        EXPECT_EQ(shown.find("lists.c:") != std::string::npos || shown.find("LISTS.C:") != std::string::npos, c.Source) << shown;
        EXPECT_EQ(shown.find(address) != std::string::npos, c.Address) << shown;
        EXPECT_NE(shown.find(plain), std::string::npos) << shown;   // the frame itself stays
    }
    EXPECT_EQ(BacktraceRow(1, 0, true).Colour, ColourBar);
    // The full line holds both columns; the jump's line the frame's PC where
    // the code view reads its address.
    const std::string full = BacktraceFullLine(1);
    EXPECT_EQ(full.substr(19, 2), ": ") << full;
    EXPECT_NE(full.find(address), std::string::npos) << full;
    const std::string jump = BacktraceJumpLine(1);
    ASSERT_GT(jump.size(), 21u) << jump;
    EXPECT_EQ(static_cast<uint32_t>(std::strtoul(jump.c_str() + 21, nullptr, 16)), pc) << jump;
}

TEST_F(StackViewTest, TheBreakListShowsTheUsersBreakPointsThenTheHardwareBreaks) {
    StartAt("main");
    uint32_t count = BreakLineCountWord() & 0x7FFF;
    EXPECT_EQ(BreakPointLines(count), 0u);
    HostTypeLine("BP fib");
    count = BreakLineCountWord() & 0x7FFF;
    ASSERT_EQ(count, 1u + 1u + 6u);
    EXPECT_EQ(BreakPointLines(count), 1u);
    const ListRow bp = BreakRow(1, 1, count, true);
    EXPECT_NE(bp.Text.find("fib"), std::string::npos) << bp.Text;
    EXPECT_EQ(bp.Colour, ColourBar);
    EXPECT_EQ(bp.Text[5], 'E') << bp.Text;   // enabled
    EXPECT_EQ(BreakRow(0, 0, count, true).Colour, ColourText);   // the heading is never the bar
    std::string hardware;
    for (uint32_t i = 2; i < count; ++i) hardware += BreakRow(static_cast<int>(i), i, count, false).Text + "\n";
    EXPECT_NE(hardware.find("ABP"), std::string::npos) << hardware;
    // A list of only the heading shows nothing below it.
    EXPECT_EQ(BreakRow(1, 1, 1, false).Text, "");
}

TEST_F(StackViewTest, TheStackWindowShowsItsWordsWithTheBarOnTheCursor) {
    StartAt("fill_path");
    const ListRow top = StackRow(0, true);
    EXPECT_FALSE(top.Text.empty());
    EXPECT_EQ(top.Colour, ColourBar);
    EXPECT_EQ(StackRow(1, false).Colour, ColourText);
}

}  // namespace
