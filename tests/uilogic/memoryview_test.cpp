// The memory window's lines and places without a window, over the example
// program: the start at the top of the accessible range, a line scrolled
// right to a unit, a change of unit that keeps the top line's address, the
// units a line a count may ask for, and the line count of a range.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/guiprotocol.h"
#include "resources/messages.h"
#include "tests/uilogic/listviewfixture.h"
#include "uilogic/memoryview.h"

namespace {

using MemoryViewTest = ListViewTest;

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

TEST_F(MemoryViewTest, StartsWithSixteenBytesALineAtTheTopOfTheMap) {
    StartAt("main");
    MemoryView view;
    uint32_t count = 0;
    view.Start(&count);
    uint32_t first = 0, last = 0;
    ASSERT_TRUE(FindAccessibleRange(0xFFFFFFFF, &first, &last));
    EXPECT_EQ(view.Dump.Start, first);
    EXPECT_EQ(view.Dump.Items, 16u);
    EXPECT_EQ(count, MemoryLineCount(first, last, 16));
    const std::string line0 = view.DumpLine(0, 0);
    EXPECT_EQ(line0.find(Hex(first)), 0u) << line0;
    view.ColumnLayout();
    EXPECT_EQ(view.ShownText(line0, 0), line0);
}

TEST_F(MemoryViewTest, ALineScrolledRightKeepsTheAddressAndShowsTheUnitsFromTheFirstColumn) {
    StartAt("main");
    MemoryView view;
    uint32_t count = 0;
    view.Start(&count);
    MemoryPlace place;
    ASSERT_EQ(view.Place(0xFEDE0100, 0, 10, &place), 0);
    view.ColumnLayout();
    const std::string whole = view.DumpLine(place.Top, 0);
    for (uint16_t first : {1, 4, 8, 9, 15}) {
        SCOPED_TRACE(first);
        const std::string shown = view.ShownText(whole, first);
        EXPECT_EQ(shown.substr(0, view.AddressWidth), whole.substr(0, view.AddressWidth));
        const size_t cut = static_cast<size_t>(MemoryLineCut(view.LineLayout(), first));
        EXPECT_EQ(shown.substr(view.AddressWidth), whole.substr(cut));
        EXPECT_LT(shown.size(), whole.size());
    }
}

TEST_F(MemoryViewTest, PlacesAddressesAndRefusesWhatTheMapOrTheUnitsDoNotAllow) {
    StartAt("main");
    MemoryView view;
    uint32_t count = 0;
    view.Start(&count);
    uint32_t first = 0, last = 0;
    ASSERT_TRUE(FindAccessibleRange(0xFFFFFFFF, &first, &last));
    MemoryPlace place;
    ASSERT_EQ(view.Place(first + 0x40, 0, 10, &place), 0);
    EXPECT_EQ(view.LineAddress(place.Top), first + 0x40);
    EXPECT_EQ(place.CursorRow, 0);
    // Words keep the address of the top line.
    const uint32_t top = view.LineAddress(place.Top);
    view.Dump.UnitIndex = 1;
    ASSERT_TRUE(view.Relayout(top, &place));
    EXPECT_EQ(view.Dump.Items, 8u);
    EXPECT_EQ(view.LineAddress(place.Top), top);
    // Too many units a line are refused; 32 bytes are not.
    view.Dump.UnitIndex = 0;
    view.Relayout(top, &place);
    EXPECT_EQ(view.Place(first, 33, 10, &place), MsgBadData);
    EXPECT_EQ(view.Place(first, 32, 10, &place), 0);
    EXPECT_EQ(view.Dump.Items, 32u);
    // An address outside the map is refused and keeps the place.
    ASSERT_FALSE(FindAccessibleRange(0x40000000, &first, &last));
    EXPECT_EQ(view.Place(0x40000000, 0, 10, &place), MsgBusError);
    EXPECT_EQ(view.Dump.Items, 32u);
    // The last line of the range stands on the bottom row, not the top one.
    ASSERT_TRUE(FindAccessibleRange(0xFFFFFFFF, &first, &last));
    ASSERT_EQ(view.Place(last, 16, 10, &place), 0);
    EXPECT_EQ(place.Top + place.CursorRow, place.ItemCount - 1);
    EXPECT_EQ(place.CursorRow, 9);
}

TEST(MemoryLineCount, CountsLinesOfTheRangeWithoutWrapping) {
    const struct {
        uint32_t First, Last, LineBytes, Count;
    } cases[] = {
        {0x1000, 0x1FFF, 16, 0x100},
        {0x1000, 0x1000, 16, 1},
        {0x1000, 0x1FFF, 0, 0x100},   // 0: sixteen bytes
        {0, 0xFFFFFFFF, 1, 0xFFFFFFFF},   // the whole map a byte a line: the last line is left out
        {0, 0xFFFFFFFF, 128, 0x2000000},
    };
    for (const auto& c : cases) EXPECT_EQ(MemoryLineCount(c.First, c.Last, c.LineBytes), c.Count) << c.First << " " << c.LineBytes;
    EXPECT_EQ(MemoryMaxUnitsPerLine(0), 32u);
    EXPECT_EQ(MemoryMaxUnitsPerLine(3), 1u);
    EXPECT_EQ(MemoryMaxUnitsPerLine(MemoryUnitAscii), 128u);
}

}  // namespace
