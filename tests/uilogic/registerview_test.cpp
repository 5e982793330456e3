// The register window's lines without a window: the registers of the
// example program stopped in a function, the bar on the cursor's line, the
// registers a step changed emphasised against the stop before, and edits and
// options that keep those marks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "hostlib/enginereads.h"
#include "target/registers.h"
#include "hostlib/enginewrites.h"
#include "target/registers.h"
#include "tests/uilogic/listviewfixture.h"
#include "uilogic/registerview.h"

namespace {

class RegisterViewTest : public ListViewTest {
protected:
    void TearDown() override {
        SetRegisterLineOptions(0);
        ListViewTest::TearDown();
    }
    // The marked lines of the general registers and the PC.
    std::vector<int> Marked() const {
        std::vector<int> marked;
        for (int line = 0; line <= RegRowPc; ++line)
            if (View.Changed(line)) marked.push_back(line);
        return marked;
    }
    RegisterView View;
};

TEST_F(RegisterViewTest, AStepMarksThePcAndTheBarIsOnTheCursorsLine) {
    StartAt("fill_path");
    ASSERT_EQ(View.Layout(), 33u);
    View.NoteRefresh();
    EXPECT_TRUE(Marked().empty());   // the first refresh is no new stop
    Step();
    View.NoteRefresh();
    EXPECT_TRUE(View.Changed(RegRowPc));
    EXPECT_FALSE(View.Changed(0));
    EXPECT_EQ(View.Row(RegRowPc, false).Colour, ColourEmphasis);
    EXPECT_EQ(View.Row(RegRowPc, true).Colour, ColourBar);
    EXPECT_EQ(View.Row(0, false).Colour, ColourText);
    // The PC's line shows its value.
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08X", RegisterImage[RegRowPc]);
    EXPECT_NE(View.Row(RegRowPc, false).Text.find(hex), std::string::npos) << View.Row(RegRowPc, false).Text;
    // A refresh without a stop between keeps the marks.
    View.NoteRefresh();
    EXPECT_TRUE(View.Changed(RegRowPc));
}

TEST_F(RegisterViewTest, TheSystemGroupAddsElevenLinesWhoseRowsFollowItsHeading) {
    StartAt("fill_path");
    ASSERT_EQ(View.Layout(), 33u);
    SetRegisterLineOptions(RegOptSystemGroup);
    ASSERT_EQ(View.Layout(), 44u);
    const int heading = RegisterGroupHeadingLine(0);
    ASSERT_NE(heading, NoGroupLine);
    EXPECT_EQ(RegisterRowOfLine(heading), -1);
    EXPECT_EQ(RegisterRowOfLine(heading + 1), RegRowFirstSystem);
    EXPECT_EQ(RegisterRowOfLine(RegRowPc), RegRowPc);
    EXPECT_EQ(RegisterRowOfLine(-1), -1);
}

TEST_F(RegisterViewTest, MarksCompareWithTheStopBeforeSoEditsAndOptionsKeepThem) {
    StartAt("fill_path");
    View.Layout();
    View.NoteRefresh();
    Step();
    View.NoteRefresh();
    Step();
    View.NoteRefresh();
    const std::vector<int> marked = Marked();
    ASSERT_NE(std::find(marked.begin(), marked.end(), RegRowPc), marked.end());
    // Zero, increment and decrement a register that did not change, and
    // toggle an option that lays the lines out again: the marks of the stop
    // stay, as the window notes its own change before its refresh.
    int plain = 1;
    while (plain < RegRowPc && (View.Changed(plain) || RegisterImage[plain] == 0)) ++plain;
    ASSERT_LT(plain, 20);
    for (int action : {int{RegSyncIncrement}, int{RegSyncDecrement}, int{RegSyncZero}, -1, -1}) {
        SCOPED_TRACE(action);
        if (action < 0) ToggleRegisterLineOptions(RegOptSystemGroup);
        else ASSERT_NE(EditRegWindowLine(0, action, plain), 0);
        View.Layout();
        View.NoteOwnChange();
        View.NoteRefresh();
        EXPECT_EQ(Marked().size(), marked.size() + (action == RegSyncDecrement ? 0 : 1));
        for (int line : marked) EXPECT_TRUE(View.Changed(line)) << line;
    }
    // The zeroed register differs from its value at the stop before.
    EXPECT_TRUE(View.Changed(plain));
    // The next stop compares with this one: the zeroed register is no longer marked.
    Step();
    View.NoteRefresh();
    EXPECT_FALSE(View.Changed(plain));
    EXPECT_TRUE(View.Changed(RegRowPc));
}

}  // namespace
