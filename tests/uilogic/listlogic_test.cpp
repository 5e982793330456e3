// The list windows' arithmetic of cursor, pages and thumb, without a window.
#include "uilogic/listlogic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(ListLogic, PagingTenLinesInFourRows) {
    ListPosition p;
    p.ItemCount = 10;
    std::vector<uint32_t> tops;
    for (int i = 0; i < 3; ++i) {
        ListPageDown(p, 4, 0);
        tops.push_back(p.TopItem);
        EXPECT_EQ(p.CursorRow, 0);
    }
    EXPECT_EQ(tops, (std::vector<uint32_t>{4, 6, 6}));
    EXPECT_EQ(ListPageUp(p, 4, 0), 0);
    EXPECT_EQ(p.TopItem, 2u);
    EXPECT_EQ(ListPageUp(p, 4, 0), 1);   // reached line 0
    EXPECT_EQ(p.TopItem, 0u);
    EXPECT_EQ(p.SavedTopItem, 0u);
}

TEST(ListLogic, CursorStopsAtBothEndsAndHeaderRowIsNeverTheCursor) {
    ListPosition p;
    p.ItemCount = 3;
    p.CursorRow = 1;
    ListCursorDown(p, 4);
    ListCursorDown(p, 4);
    EXPECT_EQ(p.CursorRow, 2);   // the last line
    EXPECT_EQ(ListCursorUp(p, 1), 0);
    EXPECT_EQ(ListCursorUp(p, 1), 0);
    EXPECT_EQ(p.CursorRow, 1);   // not on the heading
    p = {};
    p.ItemCount = 10;
    p.TopItem = 1;
    EXPECT_EQ(ListCursorUp(p, 0), 1);   // scrolled to line 0
}

TEST(ListLogic, ThumbAndTopAreComputedIn64BitsAndLandWhereDropped) {
    struct Case {
        uint32_t Count;
        uint16_t Rows;
        uint32_t Top;
        int Thumb;
    };
    const Case cases[] = {
        {10, 4, 6, 1000},          // last line visible
        {10, 4, 3, 500},
        {10, 20, 0, 1000},         // all fits
        {10, 10, 0, 1000},         // the items exactly fill the rows
        {1, 1, 0, 1000},
        {0x10000000, 20, 0x10000000 - 20, 1000},
        {0x10000000, 20, 0x08000000, 500},
        {0xFFFFFFFF, 30, 0x7FFFFFF0, 499},
    };
    for (const Case& c : cases) {
        ListPosition p;
        p.ItemCount = c.Count;
        p.TopItem = c.Top;
        EXPECT_EQ(ListThumb(p, c.Rows), c.Thumb) << c.Count << " " << c.Top;
    }
    // A memory window of one-byte lines over the whole map: every dropped
    // position reads back as itself.
    for (int position : {0, 1, 437, 999, 1000}) {
        ListPosition p;
        p.ItemCount = 0xFFFFFFFF;
        p.TopItem = ListTopFromThumb(p.ItemCount, 30, position);
        EXPECT_EQ(ListThumb(p, 30), position);
    }
    EXPECT_EQ(ListTopFromThumb(5, 10, 700), 0u);
}

TEST(ListLogic, RestoreMovesACursorPastTheEndToTheLastLine) {
    ListPosition p;
    p.ItemCount = 5;
    p.SavedTopItem = 3;
    p.SavedCursorRow = 3;
    EXPECT_TRUE(ListRestorePosition(p, 4));
    EXPECT_EQ(p.TopItem, 1u);
    EXPECT_EQ(p.CursorRow, 3);
    p.ItemCount = 100;
    p.SavedTopItem = 7;
    p.SavedCursorRow = RowAbove;   // a cursor scrolled out above the window
    EXPECT_TRUE(ListRestorePosition(p, 4));
    EXPECT_EQ(p.TopItem + p.CursorRow, 99u);
    p.ItemCount = 0;
    EXPECT_TRUE(ListRestorePosition(p, 4));
    EXPECT_EQ(p.CursorRow, 0);
}

TEST(ListLogic, GotoShowsTheTargetAThirdBelowTheTop) {
    ListPosition p;
    p.ItemCount = 100;
    EXPECT_FALSE(ListGoto(p, 50, 9, 0));
    EXPECT_EQ(p.TopItem, 47u);
    EXPECT_EQ(p.CursorRow, 3);
    EXPECT_TRUE(ListGoto(p, 52, 9, 0));
    EXPECT_EQ(p.CursorRow, 5);
    EXPECT_FALSE(ListGoto(p, 99, 9, 0));
    EXPECT_EQ(p.TopItem, 91u);
}

}  // namespace
