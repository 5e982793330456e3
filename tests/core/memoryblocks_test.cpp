// Zeroed tables: zero when taken and after Clear, whatever their size (small
// ones come from calloc, large ones are mapped; Clear gives whole pages back
// and writes the bytes it shares with other memory at either end).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "core/memoryblocks.h"

namespace {

template <class T>
bool AllZero(const ZeroedTable<T>& t) {
    return std::all_of(t.begin(), t.end(), [](const T& v) { return v == T{}; });
}

TEST(ZeroedTableTest, ZeroWhenTakenAndAfterClearAtEverySize) {
    for (size_t count : {size_t{1}, size_t{7}, size_t{4095}, size_t{4099}, size_t{16383}, size_t{16384},
                         size_t{100001}}) {
        SCOPED_TRACE(count);
        ZeroedTable<uint8_t> bytes(count);
        ASSERT_EQ(bytes.size(), count);
        EXPECT_TRUE(AllZero(bytes));
        // Every byte written, the first and last included, then cleared.
        for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1) | 1;
        bytes.Clear();
        EXPECT_TRUE(AllZero(bytes));
        // Written again after the clear: the memory is still the table's.
        bytes[count - 1] = 0x5A;
        EXPECT_EQ(bytes[count - 1], 0x5A);
    }
    ZeroedTable<uint8_t*> pointers(3000);
    EXPECT_TRUE(AllZero(pointers));
    for (auto& p : pointers) p = reinterpret_cast<uint8_t*>(&p);
    pointers.Clear();
    EXPECT_TRUE(AllZero(pointers));
}

TEST(ZeroedTableTest, AMovedTableKeepsItsElementsAndLeavesAnEmptyOne) {
    ZeroedTable<uint32_t> a(50000);
    a[0] = 1;
    a[49999] = 2;
    ZeroedTable<uint32_t> b(std::move(a));
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a.begin(), a.end());
    ASSERT_EQ(b.size(), 50000u);
    EXPECT_EQ(b[0], 1u);
    EXPECT_EQ(b[49999], 2u);
    // Assigned over a table that had memory: the new one's, zeroed.
    b = ZeroedTable<uint32_t>(10);
    ASSERT_EQ(b.size(), 10u);
    EXPECT_TRUE(AllZero(b));
    b = ZeroedTable<uint32_t>();
    EXPECT_TRUE(b.empty());
    b.Clear();   // nothing to clear
}

}  // namespace
