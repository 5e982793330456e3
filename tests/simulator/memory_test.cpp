// The simulator's memory: which pages a hole or a flash area makes take the
// slow, checked access path.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "platform/emulator/simmemory.h"

namespace {

constexpr uint32_t LastPage = 0xFFFFFFFFu >> SimPageBits;

struct MarkedRange {
    const char* name;
    uint32_t first, last;   // addresses, as the hole is given
};

// Every page a range touches is special, and no other: the pages at both
// ends, their neighbours and the whole count of marked pages are checked.
TEST(SimulatorMemory, AHoleMarksEveryPageItTouchesAndNoOther) {
    const MarkedRange ranges[] = {
        {"one byte", 0x5123, 0x5123},
        {"inside one word of pages", 0x3000, 0x7FFF},
        {"a whole word of pages", 0x40000, 0x7FFFF},
        {"across a word edge", 0x3F000, 0x40FFF},
        {"from page 0", 0x0, 0x2FFF},
        {"to the last page", 0xFFFFE000u, 0xFFFFFFFFu},
        {"all but the first 16 MB", 0x1000000, 0xFFFFFFFFu},
        {"the whole space", 0x0, 0xFFFFFFFFu},
        {"given last first", 0x81FFF, 0x7E000},
    };
    for (const MarkedRange& r : ranges) {
        SCOPED_TRACE(r.name);
        MemClear();
        MemAddHole(r.first, r.last);
        const uint32_t first = std::min(r.first, r.last) >> SimPageBits;
        const uint32_t last = std::max(r.first, r.last) >> SimPageBits;
        for (uint32_t page : {first, first + 1, last - 1, last}) {
            if (page < first || page > last) continue;   // (a range of one or two pages)
            EXPECT_TRUE(MemAccessIsSpecial(page << SimPageBits, 4)) << "page " << page;
        }
        if (first > 0) {
            EXPECT_FALSE(MemAccessIsSpecial((first - 1) << SimPageBits, 4)) << "page before";
        }
        if (last < LastPage) {
            EXPECT_FALSE(MemAccessIsSpecial((last + 1) << SimPageBits, 4)) << "page after";
        }
        uint64_t marked = 0;
        for (uint64_t word : SimMemory.specialPages) marked += std::popcount(word);
        EXPECT_EQ(marked, uint64_t{last} - first + 1);
    }
    // Two ranges add up; clearing the holes clears their pages.
    MemClear();
    MemAddHole(0x10000, 0x10FFF);
    MemAddHole(0x7F000, 0x80FFF);
    EXPECT_TRUE(MemAccessIsSpecial(0x10000, 4));
    EXPECT_TRUE(MemAccessIsSpecial(0x80000, 4));
    EXPECT_FALSE(MemAccessIsSpecial(0x11000, 4));
    MemClearHoles();
    EXPECT_FALSE(MemAccessIsSpecial(0x10000, 4));
    MemClear();
}

}  // namespace
