// The tool bar's definition lists and their editing.
#include "uilogic/toolbarlists.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "uilogic/projectfile.h"

namespace {

// Tool-bar lists ----------------------------------------------------------------------

TEST(ToolBarLists, EntriesUpToTheEndAndBack) {
    // The value -2 ends the entries and is not returned, while -1 comes back as an entry like the
    // others.
    int32_t list[ToolBarListSize] = {406, -1, 411, -2};
    EXPECT_EQ(ToolBarEntries(list), (std::vector<int>{406, -1, 411}));
    list[0] = -2;
    EXPECT_TRUE(ToolBarEntries(list).empty());
    // Storing 70 entries keeps the first 63 and puts the -2 in the last slot, index 63, so reading
    // the list back still finds its end.
    std::vector<int> many(70, 411);
    StoreToolBarList(many, list);
    EXPECT_EQ(list[63], -2);
    EXPECT_EQ(ToolBarEntries(list).size(), 63u);
    EXPECT_EQ(FindToolButtonIndex(411), 3);
    EXPECT_EQ(FindToolButtonIndex(9999), 1);
}

TEST(ToolBarEditing, AddDeleteMoveAndTheirLimits) {
    ToolBarEditor e;
    e.Entries = {406};
    e.Selection = -1;
    EXPECT_TRUE(e.Add(411));   // no selection: appended
    EXPECT_EQ(e.Entries, (std::vector<int>{406, 411}));
    EXPECT_EQ(e.Selection, 1);
    e.Selection = 0;
    EXPECT_TRUE(e.Add(-1));    // after the selection
    EXPECT_EQ(e.Entries, (std::vector<int>{406, -1, 411}));
    e.Selection = 0;
    EXPECT_FALSE(e.Up());
    e.Selection = 2;
    EXPECT_FALSE(e.Down());
    // The selection follows the moved entry from 2 to 1, so a further Up would move the same entry
    // again.
    EXPECT_TRUE(e.Up());
    EXPECT_EQ(e.Entries, (std::vector<int>{406, 411, -1}));
    EXPECT_EQ(e.Selection, 1);
    e.Entries = {406};
    e.Selection = 0;
    EXPECT_FALSE(e.Delete());   // the last entry stays
    e.Entries = {406, 407};
    e.Selection = 1;
    EXPECT_TRUE(e.Delete());
    // Deleting at index 1 of two entries pulls the selection back to 0, where an entry still
    // stands.
    EXPECT_EQ(e.Selection, 0);
    // With 63 entries only the slot for the end mark is left, so one more is refused.
    e.Entries.assign(63, 411);
    EXPECT_FALSE(e.Add(406));
    e.Reset();
    EXPECT_EQ(e.Entries, (std::vector<int>(std::begin(DefaultToolBarList), std::end(DefaultToolBarList))));
}

}  // namespace
