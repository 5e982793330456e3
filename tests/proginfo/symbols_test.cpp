/*
 * Checks how global symbols are found by address, by name and by record, and how they are turned
 * into text. Symbols added with AddGlobalSymbol need SortSymbolsByAddress before an address
 * lookup, which AddAll takes care of, while DefineSymbol and RemoveSymbol work on an index that is
 * already sorted. Record numbers and index positions handed out by the lookups start at 1, with 0
 * for "none", but GlobalSymbolRecord and SymbolByAddrIndex count from 0. SymbolCaseSensitive,
 * PlainCNames and GuiInputEvent.ServiceRunning are globals, so the tests that change them put them
 * back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/guiprotocol.h"
#include "storefixture.h"

namespace {

using SymbolsTest = StoreTest;

// Takes the 1-based number a name lookup returns, hence the - 1. It must not be called with 0,
// which would wrap around to 0xFFFFFFFF.
std::string NameOf(uint32_t record) {
    char buffer[256];
    FetchName(GlobalSymbolRecord(record - 1)->Name, buffer, sizeof buffer);
    return buffer;
}

// Makes a missing name comparable: building a std::string from a null pointer is undefined.
std::string Text(const char* s) { return s ? s : "(null)"; }

// Records are numbered in list order, so the first entry is record 1 wherever its value sorts. A
// failed ASSERT leaves only this helper: the sort is skipped and the calling test goes on.
void AddAll(std::initializer_list<std::pair<const char*, uint32_t>> symbols) {
    for (auto [name, value] : symbols) ASSERT_EQ(AddGlobalSymbol(name, value, 0), 0);
    SortSymbolsByAddress();
}

// Reads the values in index order. Count includes removed symbols, so after a removal the list
// ends with their RemovedValue entries.
std::vector<uint32_t> IndexValues() {
    std::vector<uint32_t> v;
    for (uint32_t i = 0; i < SymbolTable.Count; ++i) v.push_back(SymbolByAddrIndex(i)->Value);
    return v;
}

// The four symbols sort to _main, the two names at 0x1100, then _bar. For 0x10FF the nearest lower
// value is 0x1000, giving position 1 and offset FF. Addresses above the highest symbol get no
// answer, since nothing tells how far that symbol reaches.
TEST_F(SymbolsTest, LookupByAddressFindsTheNearestLowerSymbol) {
    AddAll({{"_bar", 0x2000}, {"_main", 0x1000}, {"_foo", 0x1100}, {"_foo_alias", 0x1100}});
    EXPECT_EQ(SymbolTable.Lowest, 0x1000u);
    EXPECT_EQ(SymbolTable.Highest, 0x2000u);
    struct Case {
        uint32_t address;
        uint32_t index;           // 1-based position, 0 none
        const char* withOffset;   // SymbolNameAt allowing offsets
        const char* exactOnly;    // SymbolNameAt without offsets
    } cases[] = {
        {0x0FFF, 0, "(null)", "(null)"},              // below the first symbol
        {0x1000, 1, "_main", "_main"},                // exact hit
        {0x1010, 1, "_main+10", "(null)"},            // inside
        {0x10FF, 1, "_main+FF", "(null)"},
        {0x1100, 3, nullptr, nullptr},                // equal values: the last of them
        {0x1234, 3, nullptr, "(null)"},
        {0x2000, 4, "_bar", "_bar"},                  // the highest symbol
        {0x2001, 0, "(null)", "(null)"},              // after the last: no text
        {0xFFFFFFFF, 0, "(null)", "(null)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(SymbolIndexAt(c.address), c.index);
        // A null expectation means the text is not checked: the sort may leave either name last at
        // 0x1100, and the test must not depend on which.
        if (c.withOffset) { EXPECT_EQ(Text(SymbolNameAt(c.address, true)), c.withOffset); }
        if (c.exactOnly) { EXPECT_EQ(Text(SymbolNameAt(c.address, false)), c.exactOnly); }
    }
    // Both names at 0x1100 sit side by side in the index.
    EXPECT_EQ(SymbolByAddrIndex(1)->Value, 0x1100u);
    // Index 2 here is position 3 in the table above, the last of the equal values.
    EXPECT_EQ(SymbolByAddrIndex(2)->Value, 0x1100u);
    std::string last = Text(SymbolNameAt(0x1100, false));
    EXPECT_TRUE(last == "_foo" || last == "_foo_alias") << last;
}

// Besides returning the name, SymbolNameAt copies the record's SavedCode to the global
// SymbolSavedCode. The global is cleared first so that a leftover value cannot pass the check.
TEST_F(SymbolsTest, ExactHitPublishesTheSavedCodeHalfword) {
    AddAll({{"_main", 0x1000}});
    GlobalSymbolRecord(0)->SavedCode = 0x1234;
    SymbolSavedCode = 0;
    SymbolNameAt(0x1000, false);
    EXPECT_EQ(SymbolSavedCode, 0x1234);
}

// The offset is signed: -0x20 prints as a minus and its magnitude, "-20", not as a wrapped 32-bit
// number. Offset 0 adds nothing to the name.
TEST_F(SymbolsTest, OffsetsPrintInHexadecimalWithoutLeadingZeros) {
    NameHandle name = StoreName("_sym");
    struct Case {
        int32_t offset;
        const char* text;
    } cases[] = {{0, "_sym"}, {0x1234, "_sym+1234"}, {0x10, "_sym+10"}, {-0x20, "_sym-20"},
                 {0x12345, "_sym+12345"}, {0x7FFFFFFF, "_sym+7FFFFFFF"}};
    for (const Case& c : cases) EXPECT_STREQ(FormatSymbolRef(name, c.offset, false, 0), c.text);
}

// With ServiceRunning set, 0xFF goes before the name and 0xFE after it; the offset stays outside
// the marks. When changing the expected string, note that a hex escape swallows every hex digit
// that follows, which "_" and "+" are not.
TEST_F(SymbolsTest, SymbolTextIsHighlightedInsideACoreService) {
    NameHandle name = StoreName("_sym");
    GuiInputEvent.ServiceRunning = 1;
    std::string text = FormatSymbolRef(name, 4, false, 0);
    GuiInputEvent.ServiceRunning = 0;
    EXPECT_EQ(text, "\xFF_sym\xFE+4");
}

// The file name is printed in capitals and padded, then come the line and the address. A line is
// shown only for an address where a line record starts: 0x1004 lies between the records at 0x1000
// and 0x1008, so blanks stand in for file and line.
TEST_F(SymbolsTest, SymbolTextWithLocation) {
    ProgramCodeRange = {0x1000, 0x100};
    ASSERT_EQ(BeginModule("main.c", ""), 0);
    ASSERT_EQ(AddLineRecord(12, 0x1000), 0);
    // Bit 15 is not part of the line number: 13 | 0x8000 is stored, and 13 is printed.
    ASSERT_EQ(AddLineRecord(13 | 0x8000, 0x1008), 0);
    EndModule();
    NameHandle name = StoreName("_main");
    EXPECT_STREQ(FormatSymbolRef(name, 0, true, 0x1000), "MAIN.C      :  12 : 00001000 _main");
    EXPECT_STREQ(FormatSymbolRef(name, 8, true, 0x1008), "MAIN.C      :  13 : 00001008 _main+8");
    EXPECT_STREQ(FormatSymbolRef(name, 4, true, 0x1004), "                  : 00001004 _main+4");
}

// Loose mode accepts the stored name as it is or with one leading "_" more than the wanted one. So
// "_init" finds "__init", but "init" would have to skip two and fails. The wanted name never loses
// a "_" of its own, which is why "_plain" does not find "plain".
TEST_F(SymbolsTest, LookupByNameFollowsItsMode) {
    AddAll({{"_main", 1}, {"__init", 2}, {"plain", 3}, {"_Mixed", 4}, {"@at@name", 5}});
    struct Case {
        const char* wanted;
        int mode;
        uint16_t caseSensitive;
        const char* found;  // nullptr: none
    } cases[] = {
        {"main", LookupLoose, 1, "_main"},     // one "_" of the stored name skipped
        {"_main", LookupLoose, 1, "_main"},
        {"__main", LookupLoose, 1, nullptr},
        {"_init", LookupLoose, 1, "__init"},   // one more "_" on the stored side
        {"init", LookupLoose, 1, nullptr},
        {"plain", LookupLoose, 1, "plain"},
        {"_plain", LookupLoose, 1, nullptr},
        {"MAIN", LookupLoose, 1, nullptr},
        {"MAIN", LookupLoose, 0, "_main"},
        {"mixed", LookupLoose, 0, "_Mixed"},
        {"main", LookupCName, 1, "_main"},     // a C name needs the compiler's "_"
        {"plain", LookupCName, 1, nullptr},
        {"main", LookupExact, 1, nullptr},
        {"_main", LookupExact, 1, "_main"},
        {"@at@name", LookupExact, 1, "@at@name"},
        {"mai", LookupLoose, 1, nullptr},      // names must end together
        {"main1", LookupLoose, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.wanted) + " mode " + std::to_string(c.mode));
        SymbolCaseSensitive = c.caseSensitive;
        uint32_t n = FindSymbolByName(c.wanted, c.mode);
        // The NameOf(n) in the failure message is evaluated only if the check fails, so only for
        // an n other than 0.
        if (c.found)
            EXPECT_EQ(n ? NameOf(n) : "(none)", c.found);
        else
            EXPECT_EQ(n, 0u) << NameOf(n);
    }
    SymbolCaseSensitive = 1;
    uint32_t value = 0;
    // Returns 1 when found and 0 when not, the reverse of the adding calls, where 0 is success.
    // The results match loose mode: "init" misses "__init", "_init" reaches it.
    EXPECT_EQ(GetSymbolValue("init", value), 0);
    EXPECT_EQ(GetSymbolValue("_init", value), 1);
    EXPECT_EQ(value, 2u);
}

// With PlainCNames set, no "_" is expected on C names, so LookupCName finds "main" as stored, and
// loose mode no longer skips the "_" of "_start".
TEST_F(SymbolsTest, PlainCNamesCompareWholeNames) {
    AddAll({{"main", 1}, {"_start", 2}});
    PlainCNames = 1;
    EXPECT_EQ(FindSymbolByName("main", LookupCName), 1u);
    EXPECT_EQ(FindSymbolByName("start", LookupLoose), 0u);
    EXPECT_EQ(FindSymbolByNameC("_main", LookupCName), 1u);  // the wanted "_" is dropped
    uint32_t value = 0;
    EXPECT_EQ(LookupSymbolValue("_main", value), 1);
    EXPECT_EQ(value, 1u);
    PlainCNames = 0;
}

// "dup" matches both records loosely; the one added first, with value 1, must be returned.
TEST_F(SymbolsTest, FirstOfEqualNamesWins) {
    AddAll({{"_dup", 1}, {"_dup", 2}});
    uint32_t value = 0;
    ASSERT_EQ(GetSymbolValue("dup", value), 1);
    EXPECT_EQ(value, 1u);
}

// Spellings that differ only in underscores, at signs or case must share a hash, or a loose or
// case-blind lookup through it would miss them. The mask 0xDF folds "a" (0x61) to "A" (0x41).
// Order still counts: "A" gives 65 * 17 = 1105, and "AB" gives 1105 * 5 + 66 * 17 = 6647.
TEST_F(SymbolsTest, HashIgnoresUnderscoresAtSignsAndCase) {
    EXPECT_EQ(SymbolNameHash("main"), SymbolNameHash("_main"));
    EXPECT_EQ(SymbolNameHash("main"), SymbolNameHash("__main"));
    EXPECT_EQ(SymbolNameHash("main"), SymbolNameHash("MAIN"));
    EXPECT_EQ(SymbolNameHash("main"), SymbolNameHash("m@ain"));
    EXPECT_NE(SymbolNameHash("main"), SymbolNameHash("mian"));
    // h = h * 5 + (c & 0xDF) * 17 over 16 bits.
    EXPECT_EQ(SymbolNameHash("A"), 0x41 * 17);
    EXPECT_EQ(SymbolNameHash("AB"), static_cast<uint16_t>((0x41 * 17) * 5 + 0x42 * 17));
}

// Each gap is the previous one times 10 / 13, rounded down: 100 gives 76, then 58. A result of 9
// is replaced by 11, so 12 continues with 11, 8, 6. The result never drops below 1, even for 0, so
// a sort always ends with a pass over neighbours.
TEST_F(SymbolsTest, CombGapSequences) {
    struct Case {
        uint32_t count;
        std::vector<uint32_t> gaps;
    } cases[] = {
        {100, {76, 58, 44, 33, 25, 19, 14, 10, 7, 5, 3, 2, 1}},
        {15, {11, 8, 6, 4, 3, 2, 1}},
        {12, {11, 8, 6, 4, 3, 2, 1}},   // 9 becomes 11
        {1, {1}},
        {0, {1}},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> gaps;
        uint32_t gap = c.count;
        do {
            gap = NextCombGap(gap);
            gaps.push_back(gap);
        } while (gap > 1);
        EXPECT_EQ(gaps, c.gaps) << c.count;
    }
    // 130000 / 13 is exactly 10000, so dividing first loses nothing here.
    EXPECT_EQ(NextCombGap(130000), 100000u);   // large gaps: / 13 * 10
}

TEST_F(SymbolsTest, SortedIndexAnswersLikeALinearSearch) {
    // Enough symbols to span several symbol pages and two index pages.
    std::mt19937 rng(7);
    // Kept in the order of adding, because the name lookups at the end compare with values[i]; the
    // sorting is done on a copy.
    std::vector<uint32_t> values;
    for (int i = 0; i < 10000; ++i) {
        // Multiples of 4 from 0x100000 to 0x1FFFFC. The addresses looked up later can therefore
        // fall between symbols, and equal values may occur.
        uint32_t v = 0x100000 + (rng() % 0x40000) * 4;
        values.push_back(v);
        ASSERT_EQ(AddGlobalSymbol(("s" + std::to_string(i)).c_str(), v, 0), 0);
    }
    SortSymbolsByAddress();
    std::vector<uint32_t> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(IndexValues(), sorted);
    EXPECT_EQ(SymbolTable.Lowest, sorted.front());
    EXPECT_EQ(SymbolTable.Highest, sorted.back());
    for (int i = 0; i < 2000; ++i) {
        // Runs from 0xFFF00 to 0x20FEFF, so some addresses lie below the first symbol and some
        // above the last.
        uint32_t address = 0xFFF00 + rng() % 0x110000;
        // upper_bound stops at the first greater value; its distance from the start is the 1-based
        // position of the last value not above the address, also among equal values.
        auto above = std::upper_bound(sorted.begin(), sorted.end(), address);
        uint32_t expected = address < sorted.front() || address > sorted.back()
                                ? 0
                                : static_cast<uint32_t>(above - sorted.begin());
        ASSERT_EQ(SymbolIndexAt(address), expected) << address;
    }
    // Runs of near addresses with far ones between them (a listing's lines
    // and its branch targets), also after symbols are defined and removed.
    const auto linear = [&](uint32_t address) -> uint32_t {
        // Read afresh on each call, because the loop below defines and removes symbols. Removed
        // entries are cut off the end, or they would pass for the highest value.
        std::vector<uint32_t> now = IndexValues();
        while (!now.empty() && now.back() == 0xFFFFFFFFu) now.pop_back();
        if (now.empty() || address < now.front() || address > now.back()) return 0;
        return static_cast<uint32_t>(std::upper_bound(now.begin(), now.end(), address) - now.begin());
    };
    uint32_t near = 0x100000;
    for (int i = 0; i < 3000; ++i) {
        near += 2 + rng() % 16;
        ASSERT_EQ(SymbolIndexAt(near), linear(near)) << near;
        if (i % 3 == 0) {
            const uint32_t far = 0x100000 + rng() % 0x100000;
            ASSERT_EQ(SymbolIndexAt(far), linear(far)) << far;
        }
        if (i % 500 == 250) {
            // near + 2 is the smallest address the next step can ask for, so the new symbol lies
            // at or below it and counts at once. An answer remembered from before the change would
            // show up here.
            ASSERT_EQ(DefineSymbol(("d" + std::to_string(i)).c_str(), near + 2, 0), 0);
            ASSERT_EQ(RemoveSymbol(("s" + std::to_string(i)).c_str()), 0);
        }
    }
    // Every name is found again.
    for (int i = 0; i < 10000; i += 97) {
        // Steps of 97 miss the removed names s250, s750 up to s2750, whose lookup would fail.
        uint32_t value = 0;
        ASSERT_EQ(GetSymbolValue(("s" + std::to_string(i)).c_str(), value), 1);
        EXPECT_EQ(value, values[i]);
    }
}

TEST_F(SymbolsTest, SymbolPagesEndAtTwicePerBlockLimit) {
    // B = 4: 8 pages of 1365 records.
    uint32_t added = 0;
    while (AddGlobalSymbol(("n" + std::to_string(added)).c_str(), added, 0) == 0) ++added;
    // 8 * 1365 = 10920 symbols fit, with values 0 to 10919. Value v then stands at position v + 1,
    // so 5000 is found at 5001.
    EXPECT_EQ(added, 8u * SymbolsPerPage);
    EXPECT_EQ(DefineSymbol("more", 1, 0), 1);
    SortSymbolsByAddress();
    EXPECT_EQ(SymbolIndexAt(5000), 5001u);
}

// Each DefineSymbol must insert at the right place without a full sort. The cases cover the
// middle, below the lowest, above the highest, and values already taken, where the new symbol goes
// behind the old one.
TEST_F(SymbolsTest, DefinedSymbolsKeepTheIndexInOrder) {
    AddAll({{"_b", 0x2000}, {"_d", 0x4000}});
    struct Case {
        const char* name;
        uint32_t value;
    } cases[] = {{"c", 0x3000}, {"a", 0x1000}, {"e", 0x5000}, {"d2", 0x4000}, {"a0", 0x0800}, {"b2", 0x2000}};
    for (const Case& c : cases) {
        ASSERT_EQ(DefineSymbol(c.name, c.value, 0), 0);
        std::vector<uint32_t> v = IndexValues();
        EXPECT_TRUE(std::is_sorted(v.begin(), v.end())) << c.name;
        EXPECT_EQ(SymbolTable.Lowest, v.front());
        EXPECT_EQ(SymbolTable.Highest, v.back());
        EXPECT_EQ(Text(SymbolNameAt(c.value, false)), c.name);  // the newest of equal values is last
    }
    EXPECT_EQ(SymbolTable.IndexState, IndexSorted);
}

// Starts from an empty table with no sort before it: one value has to become both the lowest and
// the highest.
TEST_F(SymbolsTest, TheFirstDefinedSymbolSetsBothBounds) {
    ASSERT_EQ(DefineSymbol("only", 0x1234, 0), 0);
    EXPECT_EQ(SymbolTable.Lowest, 0x1234u);
    EXPECT_EQ(SymbolTable.Highest, 0x1234u);
    EXPECT_EQ(Text(SymbolNameAt(0x1234, false)), "only");
}

// Removal moves the index entry to the end and gives it RemovedValue, so the live entries stay
// together in order and record numbers do not shift.
TEST_F(SymbolsTest, RemovedSymbolsLeaveTheIndex) {
    AddAll({{"_a", 0x1000}, {"_b", 0x2000}, {"_c", 0x3000}});
    EXPECT_EQ(RemoveSymbol("a"), 1);  // exact names only
    ASSERT_EQ(RemoveSymbol("_a"), 0);
    EXPECT_EQ(SymbolTable.Lowest, 0x2000u);
    EXPECT_EQ(SymbolIndexAt(0x1000), 0u);
    EXPECT_EQ(FindSymbolByName("_a", LookupExact), 0u);
    EXPECT_EQ(SymbolByAddrIndex(2)->Value, RemovedValue);  // moved to the end

    ASSERT_EQ(RemoveSymbol("_c"), 0);
    EXPECT_EQ(SymbolTable.Highest, 0x3000u);  // until the next full sort
    EXPECT_EQ(Text(SymbolNameAt(0x2000, false)), "_b");
    // 0x2800 still lies below the old Highest of 0x3000, so it gets an answer: 0x2800 - 0x2000 =
    // 0x800.
    EXPECT_EQ(Text(SymbolNameAt(0x2800, true)), "_b+800");
    EXPECT_EQ(SymbolTable.Count, 3u);  // records are never given back

    // A full sort after new symbols recomputes the highest value.
    ASSERT_EQ(AddGlobalSymbol("_d", 0x1800, 0), 0);
    SortSymbolsByAddress();
    EXPECT_EQ(SymbolTable.Lowest, 0x1800u);
    EXPECT_EQ(SymbolTable.Highest, 0x2000u);
    EXPECT_EQ(RemoveSymbol("_c"), 1);
}

// Turns a record number (order of adding) into an index position (order of value), both 1-based.
// "x" is record 1 but has the largest value, so it stands third; record 9 does not exist and gives
// 0.
TEST_F(SymbolsTest, IndexPositionOfARecord) {
    AddAll({{"x", 30}, {"y", 10}, {"z", 20}});
    EXPECT_EQ(IndexPosOfRecord(2), 1u);  // "y" is first by value
    EXPECT_EQ(IndexPosOfRecord(3), 2u);
    EXPECT_EQ(IndexPosOfRecord(1), 3u);
    EXPECT_EQ(IndexPosOfRecord(9), 0u);
}

// 0x5C is the backslash, but also a possible second byte of a Shift-JIS character. The search has
// to step over whole characters, or "\x95\x5C.c" would be cut to ".c".
TEST_F(SymbolsTest, PathFileNameSkipsDirectoriesAndDoubleByteTrails) {
    struct Case {
        const char* path;
        const char* file;
    } cases[] = {
        {"main.c", "main.c"},
        {"C:\\src\\main.c", "main.c"},
        {"src/sub/main.c", "main.c"},
        {"C:main.c", "main.c"},
        {"dir\\", ""},
        {"\x95\x5C.c", "\x95\x5C.c"},            // the trail byte 0x5C is no separator
        {"src\\\x95\x5C.c", "\x95\x5C.c"},
    };
    for (const Case& c : cases) EXPECT_STREQ(PathFileName(c.path), c.file) << c.path;
}

}  // namespace
