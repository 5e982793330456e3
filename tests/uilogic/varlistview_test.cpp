// The watch and local windows' lines without a window: a watch's line with
// its value and the number its cancel names, the locals of a stopped
// function, and the offset option that puts each local's location in front
// of its line but not into its expression.
#include <gtest/gtest.h>

#include <string>

#include "hostlib/enginereads.h"
#include "hostlib/enginewrites.h"
#include "proginfo/varlists.h"
#include "tests/uilogic/listviewfixture.h"
#include "uilogic/varlistview.h"
#include "uilogic/windowlogic.h"
#include "core/guiprotocol.h"

namespace {

class VarListViewTest : public ListViewTest {
protected:
    void TearDown() override {
        SetLocalLineOptions(0);
        ListViewTest::TearDown();
    }
    static std::string AllLines(VarList list, uint32_t count) {
        std::string all;
        for (uint32_t i = 0; i < count; ++i) all += VarListRow(list, i, false).Text + "\n";
        return all;
    }
    static uint32_t BuildLocals() {
        uint32_t top = 0;
        uint16_t cursor = 0;
        return BuildLocalLines(&top, &cursor);
    }
};

TEST_F(VarListViewTest, AWatchShowsItsValueOnItsOwnLineAndItsCancelNamesItsNumber) {
    StartAt("main");
    EXPECT_EQ(BuildWatchLines(), 0u);
    // The watch event the watch window's dialog posts.
    SetStartupCommandText("counter");
    const RunKeyFields key = RunKeyEvent(EvWatch);
    ASSERT_TRUE(key.Stored);
    HostKey(key.KeyCode, key.Modifiers, key.Character);
    ASSERT_EQ(WatchCount(), 1u);
    const uint32_t count = BuildWatchLines();
    ASSERT_EQ(count, 1u);
    const ListRow row = VarListRow(VarList::Watch, 0, true);
    EXPECT_NE(row.Text.find("counter"), std::string::npos) << row.Text;
    EXPECT_NE(row.Text.find("= 0"), std::string::npos) << row.Text;
    EXPECT_EQ(row.Colour, ColourBar);
    EXPECT_EQ(VarListRow(VarList::Watch, 0, false).Colour, ColourText);
    EXPECT_TRUE(IsWatchOwnLine(0));
    EXPECT_FALSE(IsWatchOwnLine(1));   // past the list
    EXPECT_FALSE(MayWatchElement(count, 0));   // a watch's own line is watched already
    EXPECT_EQ(VarListExpression(VarList::Watch, 0), "counter");
    EXPECT_EQ(WatchCancelArgument(row.Text, false), "1") << row.Text;
}

TEST(WatchCancelArgument, IsTheNumberBeforeTheBarWithoutBlanksOrExpansionMarks) {
    const struct {
        const char* Line;
        bool All;
        const char* Argument;
    } cases[] = {
        {" 1| counter = 0", false, "1"},
        {"+12| path = {...}", false, "12"},
        {"- 3| path", false, "3"},
        {" 1| counter = 0", true, "*"},
    };
    for (const auto& c : cases) EXPECT_EQ(WatchCancelArgument(c.Line, c.All), c.Argument) << c.Line;
}

TEST_F(VarListViewTest, TheLocalsOfTheStoppedFunctionAndTheirLocationsWithTheOffsetOption) {
    StartAt("add_all", "lists");
    const uint32_t count = BuildLocals();
    ASSERT_GE(count, 2u);
    const std::string plain = AllLines(VarList::Local, count);
    EXPECT_NE(plain.find(" i"), std::string::npos) << plain;
    EXPECT_NE(plain.find(" s = "), std::string::npos) << plain;
    EXPECT_EQ(plain.find('['), std::string::npos) << plain;
    ToggleLocalLineOptions(1);
    EXPECT_EQ(LocalLineOptions() & 1, 1);
    ASSERT_EQ(BuildLocals(), count);
    const std::string located = AllLines(VarList::Local, count);
    // Every line of a local (depth 0) carries its location; the names stay,
    // and the expressions have none.
    size_t lines = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const std::string line = VarListRow(VarList::Local, i, false).Text;
        if (line.size() > 2 && line[2] != ' ') {
            ++lines;
            EXPECT_EQ(line[2], '[') << line;
            EXPECT_NE(line.find("] "), std::string::npos) << line;
        }
        EXPECT_EQ(VarListExpression(VarList::Local, i).find('['), std::string::npos) << VarListExpression(VarList::Local, i);
    }
    EXPECT_GE(lines, 2u) << located;
    EXPECT_NE(located.find("[FP"), std::string::npos) << located;
    EXPECT_NE(located.find("] (int) s = "), std::string::npos) << located;
    ToggleLocalLineOptions(1);
    BuildLocals();
    EXPECT_EQ(AllLines(VarList::Local, count), plain);
}

}  // namespace
