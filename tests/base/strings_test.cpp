// The string table as the core reads it: each string in code page 932,
// whichever string is asked for first, and "" for an id the table has not.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/strings.h"
#include "resources/strings.h"

namespace {

// LoadString finds a string by a search over the ids, which holds only
// while the table is sorted with each id once.
TEST(StringTable, IdsAreSortedAndEachAppearsOnce) {
    ASSERT_GT(StringTableCount, 100u);
    for (size_t i = 1; i < StringTableCount; ++i)
        EXPECT_LT(StringTable[i - 1].Id, StringTable[i].Id) << "row " << i;
}

TEST(StringTable, EveryStringReadsAsItsTextInCodePage932) {
    // From the end first, so that no string was converted before it is read.
    std::set<unsigned> ids;
    for (size_t i = StringTableCount; i-- > 0;) {
        const StringResource& row = StringTable[i];
        ids.insert(row.Id);
        if (!row.Text) continue;
        const char* first = LoadString(row.Id);
        EXPECT_EQ(std::string(first), Utf8ToCp932(row.Text)) << "string " << row.Id;
        // Asked again, the same text at the same place.
        EXPECT_EQ(LoadString(row.Id), first) << "string " << row.Id;
    }
    LoadStringTable();
    EXPECT_EQ(std::string(LoadString(StringTable[0].Id)), Utf8ToCp932(StringTable[0].Text));
    // Ids the table has not: below the first, in a gap, above the last.
    for (unsigned id : {0u, 8u, 65535u}) {
        if (ids.count(id)) continue;
        EXPECT_STREQ(LoadString(static_cast<uint16_t>(id)), "") << "id " << id;
    }
}

}  // namespace
