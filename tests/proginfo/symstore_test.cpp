#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/codeview.h"
#include "core/statefile.h"
#include "storefixture.h"

namespace {

std::string Fetch(NameHandle h) {
    char buffer[40000];
    FetchName(h, buffer, sizeof buffer);
    return buffer;
}

std::vector<uint8_t> Bytes(NameHandle h) {
    std::vector<uint8_t> out(StoredLength(h));
    CopyStoredBytes(h, out.data(), static_cast<uint32_t>(out.size()));
    return out;
}

std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 7);
    return v;
}

using SymStoreTest = StoreTest;

TEST_F(SymStoreTest, ResetReservesTheStartSoNoStringGetsHandleZero) {
    EXPECT_EQ(SymbolStore.ReservedArea, 0u);
    EXPECT_EQ(SymbolStore.HistoryRingArea, 0x1000u);  // page 0, right after the reserved area
    NameHandle first = StoreBytes(3, "ab");
    EXPECT_EQ(first, 0x1000u + StoreHistoryRingSize);
    // A reset starts over at the same place.
    ResetSymbolTables();
    EXPECT_EQ(StoreBytes(3, "xy"), first);
}

TEST_F(SymStoreTest, LengthPrefixTakesOneByteBelow128AndTwoFrom128) {
    struct Case {
        uint32_t length;
        std::vector<uint8_t> prefix;
    } cases[] = {
        {0, {0x00}}, {1, {0x01}}, {127, {0x7F}}, {128, {0x80, 0x80}}, {300, {0x81, 0x2C}}, {32000, {0xFD, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::vector<uint8_t> data = Pattern(c.length, 3);
        NameHandle h = StoreBytes(c.length, data.data());
        ASSERT_NE(h, 0u);
        const uint8_t* p = StorePtr(h);
        EXPECT_EQ(std::vector<uint8_t>(p, p + c.prefix.size()), c.prefix);
        uint32_t length = 0;
        EXPECT_EQ(DecodeStoredLength(p, length), p + c.prefix.size());
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(Bytes(h), data);
    }
}

TEST_F(SymStoreTest, ShortNamesArePackedIntoTheHandle) {
    struct Case {
        const char* name;
        bool packed;
        NameHandle handle;  // when packed
    } cases[] = {
        {"main", true, 0x6D61696E},
        {"_main", true, 0xED61696E},   // "_" dropped, bit 7 of "m" marks it
        {"a", true, 0x61000000},
        {"_a", true, 0xE1000000},
        {"_", true, 0x80000000},
        {"ABC", true, 0x41424300},
        {"abcde", false, 0},           // five bytes without "_"
        {"_abcde", false, 0},          // six with it
        {"", false, 0},                // stored as a one-byte string
        {"\x05" "ab", false, 0},       // would look like a stored handle
        {"\x82\xA0", false, 0},        // a double-byte character would look like the mark
        {"_\x82\xA0", false, 0},       // the mark cannot go on a byte with bit 7
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint16_t fillBefore = SymbolStore.NameFill;
        NameHandle h = StoreName(c.name);
        ASSERT_NE(h, 0u);
        EXPECT_EQ(IsPackedName(h), c.packed);
        if (c.packed) {
            EXPECT_EQ(h, c.handle);
            EXPECT_EQ(SymbolStore.NameFill, fillBefore);  // costs no store space
        } else {
            EXPECT_GT(SymbolStore.NameFill, fillBefore);
        }
        char buffer[64];
        EXPECT_EQ(FetchName(h, buffer, sizeof buffer), std::strlen(c.name) + 1);
        EXPECT_STREQ(buffer, c.name);
    }
}

TEST_F(SymStoreTest, FetchNameStaysInsideTheBuffer) {
    NameHandle h = StoreName("a_long_symbol_name");
    char buffer[8];
    std::memset(buffer, 'X', sizeof buffer);
    FetchName(h, buffer, 5);
    EXPECT_STREQ(buffer, "a_lo");
    EXPECT_EQ(buffer[5], 'X');
    char empty[4];
    EXPECT_EQ(FetchName(0, empty, sizeof empty), 1u);
    EXPECT_STREQ(empty, "");
}

TEST_F(SymStoreTest, AppendGrowsLongStringsInPlaceOrMovesThem) {
    // Shorter than 128 bytes: its one-byte prefix cannot grow.
    NameHandle small = StoreBytes(100, Pattern(100, 1).data());
    EXPECT_EQ(AppendBytes(small, 10, "0123456789"), 0u);

    // At the store's fill point: extended in place, same handle.
    std::vector<uint8_t> text = Pattern(200, 2);
    NameHandle h = StoreBytes(200, text.data());
    NameHandle grown = AppendBytes(h, 5, "abcde");
    EXPECT_EQ(grown, h);
    text.insert(text.end(), {'a', 'b', 'c', 'd', 'e'});
    EXPECT_EQ(Bytes(grown), text);

    // Not at the fill point any more: moved to the start of a new page.
    StoreBytes(10, "0123456789");
    uint16_t pagesBefore = SymbolStore.NamePageCount;
    NameHandle moved = AppendBytes(grown, 3, "xyz");
    ASSERT_NE(moved, 0u);
    EXPECT_NE(moved, grown);
    EXPECT_EQ(moved, static_cast<uint32_t>(pagesBefore) << 16);
    text.insert(text.end(), {'x', 'y', 'z'});
    EXPECT_EQ(Bytes(moved), text);

    // Handle 0 stores a new string.
    NameHandle fresh = AppendBytes(0, 3, "new");
    EXPECT_EQ(Bytes(fresh), (std::vector<uint8_t>{'n', 'e', 'w'}));
}

TEST_F(SymStoreTest, StoreBlockKeepsLargeBlocksWhole) {
    for (uint32_t length : {1u, 127u, 128u, 2048u, 2049u, 5000u, 32000u}) {
        SCOPED_TRACE(length);
        std::vector<uint8_t> data = Pattern(length, static_cast<uint8_t>(length));
        NameHandle h = StoreBlock(length, data.data());
        ASSERT_NE(h, 0u);
        EXPECT_EQ(Bytes(h), data);
    }
    EXPECT_EQ(StoreBlock(0, "x"), 0u);
}

TEST_F(SymStoreTest, StringsThatCannotFitAPageAreRefused) {
    std::vector<uint8_t> big(32767, 'a');
    EXPECT_EQ(StoreBytes(32767, big.data()), 0u);
    EXPECT_EQ(StoreBytes(32766, big.data()), 0u);
    // The store still works afterwards.
    NameHandle h = StoreBytes(32765, big.data());
    ASSERT_NE(h, 0u);
    EXPECT_EQ(StoredLength(h), 32765u);
    EXPECT_EQ(Bytes(StoreBytes(2, "z")), (std::vector<uint8_t>{'z', 0}));
}

TEST_F(SymStoreTest, BlockLimitAllowsAtMostBPlusOneBlocks) {
    struct Case {
        uint32_t limit;
        int blocks;
    } cases[] = {{4, 5}, {2, 5}, {8, 9}, {250, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        StoreBlockLimit = c.limit;
        AllocSymbolTables();
        ASSERT_EQ(SymbolStore.BlockCount, 1);  // the reset's first name page
        int requests = 0;
        while (AllocFromBlocks(StoreBlockSize)) ++requests;
        EXPECT_EQ(SymbolStore.BlockCount, c.blocks);
        EXPECT_EQ(requests, c.blocks - 1);
        // Full for pages too, until a reset gives everything back.
        EXPECT_EQ(AllocStorePage(), nullptr);
        ResetSymbolTables();
        EXPECT_EQ(SymbolStore.BlockCount, 1);
        EXPECT_NE(AllocStorePage(), nullptr);
    }
}

// A reset keeps the blocks the limit allows and hands them out again
// cleared, as fresh ones; those beyond a lowered limit are given back.
TEST_F(SymStoreTest, ResetReusesItsBlocksCleared) {
    uint8_t* first = SymbolStore.Blocks[0];
    uint8_t* whole = AllocFromBlocks(StoreBlockSize);
    ASSERT_NE(whole, nullptr);
    std::memset(whole, 0xAB, StoreBlockSize);
    ResetSymbolTables();
    EXPECT_EQ(SymbolStore.Blocks[0], first);
    uint8_t* again = AllocFromBlocks(StoreBlockSize);
    EXPECT_EQ(again, whole);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(again, again + StoreBlockSize), std::vector<uint8_t>(StoreBlockSize, 0));

    StoreBlockLimit = 8;
    AllocSymbolTables();
    while (AllocFromBlocks(StoreBlockSize)) {
    }
    ASSERT_EQ(SymbolStore.BlockCount, 9);
    StoreBlockLimit = 4;
    ResetSymbolTables();
    for (int i = 0; i < 9; ++i) EXPECT_EQ(SymbolStore.Blocks[i] != nullptr, i < 5) << i;
}

// Whether the mapping that holds `address` was asked for large pages: the
// "hg" of its VmFlags in /proc/self/smaps ("nh": ordinary pages only).
bool OnLargePages(const void* address) {
    FILE* f = std::fopen("/proc/self/smaps", "r");
    if (!f) return false;
    const auto at = reinterpret_cast<uintptr_t>(address);
    char line[512];
    bool inside = false, large = false;
    while (std::fgets(line, sizeof line, f)) {
        unsigned long from = 0, to = 0;
        if (std::sscanf(line, "%lx-%lx ", &from, &to) == 2 && std::strchr(line, '-') < std::strchr(line, ' ')) {
            inside = at >= from && at < to;
            continue;
        }
        if (inside && std::strncmp(line, "VmFlags:", 8) == 0) {
            large = std::strstr(line, " hg") != nullptr;
            break;
        }
    }
    std::fclose(f);
    return large;
}

// The blocks a coming fill will surely fill go on large pages: whole pairs
// of blocks only (a large page half used would hold memory for nothing), and
// only blocks the limit lets the store take. What was stored before stays;
// the blocks fill and read as ever; a reset puts them back on ordinary pages.
TEST_F(SymStoreTest, BlocksSureToBeFilledGoOnLargePagesInWholePairs) {
    {
        // A system without large pages refuses the advice: the blocks then
        // simply stay on ordinary pages, and there is nothing to see here.
        void* probe = AllocLargePageRange(LargePageSize);
        ASSERT_NE(probe, nullptr);
        const bool offered = madvise(probe, LargePageSize, MADV_HUGEPAGE) == 0;
        FreeLargePageRange(probe, LargePageSize);
        if (!offered) GTEST_SKIP() << "no large pages on this system";
    }
    constexpr uint64_t MB = StoreBlockSize;
    const struct {
        uint64_t expected;
        uint32_t limit;
        int large;   // blocks on large pages
    } cases[] = {
        // With the name page the reset took: one byte short of two blocks, two.
        {2 * MB - StorePageSize - 1, 4, 0},
        {2 * MB - StorePageSize, 4, 2},
        {3 * MB + MB / 2, 4, 2},
        {5 * MB + MB / 2, 8, 4},
        {100 * MB, 4, 4},        // five blocks may be taken: the fifth's pair is not whole
        {100 * MB, 8, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.expected << " bytes, limit " << c.limit);
        StoreBlockLimit = c.limit;
        AllocSymbolTables();
        const NameHandle before = StoreBytes(5, "kept");
        ExpectStoreBytes(c.expected);
        EXPECT_EQ(Fetch(before), "kept");
        for (int i = 0; i < c.large; ++i) {
            ASSERT_NE(SymbolStore.Blocks[i], nullptr) << i;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(SymbolStore.Blocks[i]) % LargePageSize, i % 2 * StoreBlockSize) << i;
        }
        std::vector<uint8_t*> filled;
        while (uint8_t* p = AllocFromBlocks(StoreBlockSize)) {
            std::memset(p, 0x5A, StoreBlockSize);
            filled.push_back(p);
        }
        ASSERT_EQ(SymbolStore.BlockCount, static_cast<int>(c.limit) + 1);
        for (int i = 0; i < SymbolStore.BlockCount; ++i) EXPECT_EQ(OnLargePages(SymbolStore.Blocks[i]), i < c.large) << i;
        for (uint8_t* p : filled) EXPECT_EQ(p[0] + p[StoreBlockSize - 1], 2 * 0x5A);
        EXPECT_EQ(Fetch(before), "kept");
        ResetSymbolTables();
        for (int i = 0; i <= static_cast<int>(c.limit); ++i) EXPECT_FALSE(OnLargePages(SymbolStore.Blocks[i])) << i;
        uint8_t* again = AllocFromBlocks(StoreBlockSize);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(again, again + StoreBlockSize), std::vector<uint8_t>(StoreBlockSize, 0));
    }
}

TEST_F(SymStoreTest, FreedPagesAreTakenAgainFirst) {
    StorePage a = AllocStorePage();
    StorePage b = AllocStorePage();
    ASSERT_NE(a, nullptr);
    FreeStorePage(a);
    FreeStorePage(b);
    EXPECT_EQ(AllocStorePage(), b);
    EXPECT_EQ(AllocStorePage(), a);
    StorePage z = AllocZeroedPage();
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(z, z + StorePageSize), std::vector<uint8_t>(StorePageSize, 0));
}

TEST_F(SymStoreTest, NameStoreEndsAfterTenPagesPerBlockLimit) {
    // B = 4: 40 name pages, fewer than the blocks could hold.
    std::vector<uint8_t> chunk(20000, 'n');
    int stored = 0;
    while (StoreBytes(20000, chunk.data())) ++stored;
    EXPECT_EQ(SymbolStore.NamePageCount, 40);
    EXPECT_EQ(stored, 40);  // the first page still had room after the reserved areas
    // The last page takes small strings until it is full too.
    int small = 0;
    while (StoreName("longer than four")) ++small;
    EXPECT_EQ(small, (32768 - 20002 - 1) / 18);
    EXPECT_EQ(SymbolStore.NamePageCount, 40);
    EXPECT_NE(StoreName("abc"), 0u);  // packed names need no space
}

TEST_F(SymStoreTest, LineRefsAddressTheirPages) {
    uint32_t ref1 = 0, ref2 = 0;
    uint8_t* p1 = AllocStoreBytes(&ref1);
    uint8_t* p2 = AllocStoreBytes(&ref2);
    ASSERT_NE(p1, nullptr);
    EXPECT_EQ(StoreRefPtr(ref1), p1);
    EXPECT_EQ(StoreRefPtr(ref2), p2);
    EXPECT_EQ(p2 - p1, static_cast<ptrdiff_t>(LinePageSize));
    EXPECT_EQ(StoreRefPtr(0), nullptr);
    // A line page that does not fit the block comes from a new block.
    while (SymbolStore.BlockFill + LinePageSize <= StoreBlockSize) AllocStoreBytes();
    uint32_t ref3 = 0;
    uint8_t* p3 = AllocStoreBytes(&ref3);
    EXPECT_EQ(ref3 >> 20, 2u);
    EXPECT_EQ(StoreRefPtr(ref3), p3);
}

// Tenants record what happened to them, in order.
std::vector<std::string> TenantLog;
NameHandle IoPoolHandle;
std::string IoPoolCopy;
NameHandle SavedBreakList;

void SaveState() { TenantLog.push_back("save state"); }
void LoadState() { TenantLog.push_back("load state"); }
void SaveIo() {
    TenantLog.push_back("save io");
    IoPoolCopy = Fetch(IoPoolHandle);
}
void RestoreIo() {
    TenantLog.push_back("restore io");
    IoPoolHandle = StoreName(IoPoolCopy.c_str());
}

TEST_F(SymStoreTest, ResetProgramInfoCarriesItsTenantsAcross) {
    TenantLog.clear();
    RegisterStoreTenant(TenantStateFile, SaveState, LoadState);
    RegisterStoreTenant(TenantIoPools, SaveIo, RestoreIo);
    RegisterStoreTenant(TenantBreakList, nullptr, nullptr, &SavedBreakList);

    // Program information and tenants' data side by side in the store.
    ASSERT_EQ(AddGlobalSymbol("_main", 0x1000, 0), 0);
    std::string pool(3000, 'p');
    pool += "pool end";
    // Push the tenants' strings into a later page than a reset starts with.
    std::vector<uint8_t> filler(30000, 'f');
    StoreBytes(30000, filler.data());
    IoPoolHandle = StoreName(pool.c_str());
    std::vector<uint8_t> breaks = Pattern(5000, 9);
    SavedBreakList = StoreBlock(static_cast<uint32_t>(breaks.size()), breaks.data());
    NameHandle oldPool = IoPoolHandle, oldBreaks = SavedBreakList;

    ResetProgramInfo();

    EXPECT_EQ(TenantLog, (std::vector<std::string>{"save state", "save io", "restore io", "load state"}));
    EXPECT_EQ(SymbolTable.Count, 0u);  // the program information is gone
    EXPECT_EQ(FindSymbolByName("main", LookupLoose), 0u);
    EXPECT_EQ(Fetch(IoPoolHandle), pool);
    EXPECT_EQ(Bytes(SavedBreakList), breaks);
    EXPECT_NE(IoPoolHandle, oldPool);
    EXPECT_NE(SavedBreakList, oldBreaks);
    EXPECT_NE(SymbolStore.HistoryRingArea, 0u);
}

TEST_F(SymStoreTest, AResetMakesTheOtherUnitsForgetWhatTheyKeptInTheStore) {
    CodeView.Module = 3;
    StateFile.DefMacros[0] = 0x1234;
    ResetSymbolTables();
    EXPECT_EQ(CodeView.Module, 0xFFFF);
    EXPECT_EQ(StateFile.DefMacros[0], 0u);
    CodeView.Module = 5;
    ResetProgramInfo();
    EXPECT_EQ(CodeView.Module, 0xFFFF);
}

TEST_F(SymStoreTest, TypeSlotsExistOnlyForTakenPages) {
    EXPECT_EQ(TypeHandleSlot(511), nullptr);
    EXPECT_EQ(TypeHandleSlot(512), nullptr);
    SymbolStore.TypeHandlePages[0] = AllocZeroedPage();
    SymbolStore.TypeHandlePages[1] = AllocZeroedPage();
    uint32_t* first = TypeHandleSlot(512);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(TypeHandleSlot(512 + 8191), first + 8191);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(TypeHandleSlot(512 + 8192)), SymbolStore.TypeHandlePages[1]);
    EXPECT_EQ(TypeHandleSlot(512 + 3 * 8192), nullptr);
}

}  // namespace
