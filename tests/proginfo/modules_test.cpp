#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/startup.h"
#include "storefixture.h"

namespace {

class ModulesTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        FullModulePaths = 0;
        std::strcpy(StartupSettings.SourceExtension, ".C");
    }
    void TearDown() override {
        FullModulePaths = 0;
        StoreTest::TearDown();
    }
    // A module with the given {line, address} records, ended.
    static void Module(const char* name, std::initializer_list<std::pair<uint32_t, uint32_t>> lines) {
        ASSERT_EQ(BeginModule(name, ""), 0);
        for (auto [line, address] : lines) ASSERT_EQ(AddLineRecord(line, address), 0);
        EndModule();
    }
    static std::string Name(const ModuleEntry* m) {
        char buffer[256];
        FetchName(m->Name, buffer, sizeof buffer);
        return buffer;
    }
    static std::vector<std::pair<uint32_t, uint32_t>> Lines(uint32_t module) {
        std::vector<std::pair<uint32_t, uint32_t>> v;
        ModuleEntry* m = ModuleRecord(module);
        for (uint32_t i = 0; i < m->LineCount; ++i) v.emplace_back(ModuleLine(m, i).Line, ModuleLine(m, i).Address);
        return v;
    }
};

TEST_F(ModulesTest, LineRecordsDropRepeatedLinesAndMergeSameAddresses) {
    Module("a.c", {{10, 0x100}, {10, 0x104}, {11, 0x108}, {12, 0x108}, {13, 0x110}});
    // Line 10 again is ignored; line 12 at line 11's address replaces it.
    EXPECT_EQ(Lines(0), (std::vector<std::pair<uint32_t, uint32_t>>{{10, 0x100}, {12, 0x108}, {13, 0x110}}));
    const ModuleEntry* m = ModuleRecord(0);
    EXPECT_EQ(m->Lowest, 0x100u);
    EXPECT_EQ(m->Highest, 0x110u);
    EXPECT_EQ(m->Span, 0x10u);
    EXPECT_EQ(m->MaxLine, 13u);
    EXPECT_EQ(Name(m), "A.C");
    EXPECT_STREQ(DefaultSourceName, "A.C");
}

TEST_F(ModulesTest, AddressToLine) {
    Module("main.c", {{5, 0x1000}, {6, 0x1008}, {8, 0x1010}, {9, 0x1020}});
    Module("util.c", {{20, 0x2000}, {21, 0x2004}});
    struct Case {
        uint32_t address;
        const char* exactFile;   // LineOfAddress, nullptr when not a line start
        uint32_t exactLine;
        const char* sourceFile;  // SourceLineOfAddress
        uint32_t sourceLine;
    } cases[] = {
        {0x1000, "MAIN.C", 5, "MAIN.C", 5},
        {0x1004, nullptr, 0, "MAIN.C", 5},      // inside line 5
        {0x1010, "MAIN.C", 8, "MAIN.C", 8},
        {0x1020, "MAIN.C", 9, "MAIN.C", 9},      // the highest line start
        {0x1021, nullptr, 0, nullptr, 0},        // past the module's lines
        {0x0FFF, nullptr, 0, nullptr, 0},
        {0x2002, nullptr, 0, "UTIL.C", 20},
        {0x2004, "UTIL.C", 21, "UTIL.C", 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        uint32_t line = 0;
        const char* file = LineOfAddress(c.address, line);
        EXPECT_EQ(file ? std::string(file) : "(null)", c.exactFile ? c.exactFile : "(null)");
        if (c.exactFile) { EXPECT_EQ(line, c.exactLine); }
        line = 0;
        file = SourceLineOfAddress(c.address, line);
        EXPECT_EQ(file ? std::string(file) : "(null)", c.sourceFile ? c.sourceFile : "(null)");
        if (c.sourceFile) { EXPECT_EQ(line, c.sourceLine); }
    }
    // Inside a line: the line at or below, and the next line start after it.
    uint32_t line = 0;
    EXPECT_EQ(LineOfAddress(0x100C, line), nullptr);
    EXPECT_EQ(LineLookup.Line, 6u);
    EXPECT_EQ(LineLookup.NextModule, 1u);
    EXPECT_EQ(LineLookup.NextRecord, 3u);
    EXPECT_EQ(LineLookup.NextAddress, 0x1010u);
}

// A listing asks for one address after the other (and an address again);
// each answer is the one a lookup from scratch gives, next line start
// included, where modules overlap, end, leave gaps or hold one line.
TEST_F(ModulesTest, AddressesAskedInTurnGetTheAnswersOfSingleLookups) {
    Module("a.c", {{1, 0x1000}, {2, 0x1008}, {3, 0x1010}, {5, 0x1028}, {4, 0x1030}});
    Module("b.c", {{10, 0x1020}, {11, 0x1024}, {12, 0x1040}});
    Module("c.c", {{20, 0x2000}});
    Module("d.c", {{30, 0x2100}, {31, 0x2104}, {32, 0x2180}});
    struct Answer {
        std::string file;
        uint32_t line, near, nextModule, nextRecord, nextAddress;
        bool operator==(const Answer&) const = default;
    };
    const auto ask = [](uint32_t address) {
        LineLookup = LineLookupRec{};   // what a lookup leaves alone reads the same
        uint32_t line = 0;
        const char* file = LineOfAddress(address, line);
        return Answer{file ? file : "(null)", file ? line : 0, LineLookup.Line, LineLookup.NextModule,
                      LineLookup.NextRecord, LineLookup.NextAddress};
    };
    std::vector<uint32_t> addresses;
    for (uint32_t a = 0xFF8; a < 0x1050; a += 2) addresses.push_back(a);
    for (uint32_t a = 0x1FF8; a < 0x2190; a += 2) addresses.push_back(a);
    for (const uint32_t a : {0x1046u, 0x1002u, 0x1026u, 0x1012u, 0x2102u, 0x1032u, 0x2002u}) addresses.push_back(a);
    std::vector<Answer> inTurn, single;
    for (const uint32_t a : addresses) {
        inTurn.push_back(ask(a));
        inTurn.push_back(ask(a));
    }
    for (const uint32_t a : addresses) {
        InvalidateModuleIndex();
        single.push_back(ask(a));
        single.push_back(single.back());
    }
    ASSERT_EQ(inTurn.size(), single.size());
    for (size_t i = 0; i < inTurn.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << std::hex << addresses[i / 2]);
        EXPECT_TRUE(inTurn[i] == single[i]) << inTurn[i].file << " " << inTurn[i].line << " " << inTurn[i].near << " "
                                            << inTurn[i].nextModule << " " << inTurn[i].nextRecord;
    }
    EXPECT_EQ(single[2 * (0x1026 - 0xFF8) / 2].near, 11u);   // b.c's line inside a.c's span
}

TEST_F(ModulesTest, SourceLineClearsTheReadersMark) {
    Module("m.c", {{0x8000 | 7, 0x400}});
    uint32_t line = 0;
    ASSERT_NE(SourceLineOfAddress(0x400, line), nullptr);
    EXPECT_EQ(line, 7u);
}

TEST_F(ModulesTest, LineToAddress) {
    // Line 12 has two pieces of code; lines 7 and 11 have none.
    Module("main.c", {{5, 0x1000}, {6, 0x1004}, {8, 0x1008}, {12, 0x1010}, {13, 0x1014}, {12, 0x1018}, {14, 0x1020}});
    struct Case {
        uint32_t line;
        int32_t result;
        uint32_t address;
        uint32_t record;
        uint32_t second;
    } cases[] = {
        {5, 5, 0x1000, 1, 0},
        {7, 8, 0x1008, 3, 0},     // the next line with code
        {11, 12, 0x1010, 4, 6},   // line 12 has a second record
        {12, 12, 0x1010, 4, 6},   // asked again
        {1, 5, 0x1000, 1, 0},
        {14, 14, 0x1020, 7, 0},
        {15, 65535, 0, 0, 0},     // no code at or after it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        uint32_t address = 0;
        EXPECT_EQ(AddressOfLine("MAIN.C", c.line, address), c.result);
        if (c.result != 65535) { EXPECT_EQ(address, c.address); }
        EXPECT_EQ(AddressOfLineRecord, c.record);
        EXPECT_EQ(AddressOfLineSecond, c.second);
    }
    uint32_t address = 0;
    EXPECT_EQ(AddressOfLine("other.c", 1, address), -1);
    Module("empty.c", {});
    EXPECT_EQ(AddressOfLine("empty.c", 1, address), 65535);
}

TEST_F(ModulesTest, NameWithoutExtensionPrefersTheSourceExtension) {
    for (bool headerFirst : {true, false}) {
        SCOPED_TRACE(headerFirst);
        ResetSymbolTables();
        if (headerFirst) {
            Module("sub.h", {{1, 0x100}});
            Module("sub.c", {{1, 0x200}});
        } else {
            Module("sub.c", {{1, 0x200}});
            Module("sub.h", {{1, 0x100}});
        }
        ModuleEntry* m = FindModule("sub", 0);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(Name(m), "SUB.C");
        EXPECT_EQ(ModuleTable.PartialMatch, 1);
        EXPECT_EQ(Name(FindModule("Sub.H", 0)), "SUB.H");
        EXPECT_EQ(ModuleTable.PartialMatch, 0);
        EXPECT_EQ(FindModule("su", 0), nullptr);
        EXPECT_EQ(FindModule("sub.cpp", 0), nullptr);
    }
    // Only a header of that name: it is found, as a partial match.
    ResetSymbolTables();
    Module("only.h", {{1, 0x100}});
    ModuleEntry* m = FindModule("only", 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(ModuleTable.PartialMatch, 1);
    // ... which BeginModule does not continue.
    ASSERT_EQ(BeginModule("only", ""), 0);
    EXPECT_EQ(ModuleTable.Count, 2u);
}

TEST_F(ModulesTest, BeginningAModuleAgainContinuesIt) {
    Module("a.c", {{1, 0x100}, {2, 0x104}});
    Module("b.c", {{1, 0x200}});
    // The same name in any case continues the module; where it resumes, its
    // first row stays even when it repeats the line the module ended with
    // (the second copy of a header's function).
    Module("A.c", {{2, 0x108}, {3, 0x10C}});
    EXPECT_EQ(ModuleTable.Count, 2u);
    EXPECT_EQ(Lines(0), (std::vector<std::pair<uint32_t, uint32_t>>{{1, 0x100}, {2, 0x104}, {2, 0x108}, {3, 0x10C}}));
    EXPECT_EQ(ModuleRecord(0)->Highest, 0x10Cu);
    // A file of that name in another directory is a module of its own, and
    // a name without directory finds the first module of that file part.
    Module("dir/a.c", {{7, 0x300}});
    Module("other/a.c", {{8, 0x400}});
    EXPECT_EQ(ModuleTable.Count, 4u);
    EXPECT_EQ(Name(ModuleRecord(2)), "DIR\\A.C");
    EXPECT_EQ(FindModule("other/a.c", 0), ModuleRecord(3));
    EXPECT_EQ(FindModule("OTHER\\A.C", 0), ModuleRecord(3));
    EXPECT_EQ(FindModule("a.c", 0), ModuleRecord(0));
}

TEST_F(ModulesTest, BeginningAModuleFindsItByNameAmongManyAndAfterTheTableIsEmptied) {
    // Each name begun again continues its own module, whichever came first.
    const int count = 300;
    for (int i = 0; i < count; ++i) Module(("m" + std::to_string(i) + ".c").c_str(), {{1, 0x1000u * (i + 1)}});
    for (int i = count - 1; i >= 0; i -= 7) {
        ASSERT_EQ(BeginModule(("M" + std::to_string(i) + ".C").c_str(), ""), 0);
        EXPECT_EQ(ModuleTable.Current, static_cast<uint32_t>(i));
        EndModule();
    }
    EXPECT_EQ(ModuleTable.Count, static_cast<uint32_t>(count));
    // An emptied table knows none of the old names: a name of the old table
    // begins a new module, numbered in the new one.
    ResetSymbolTables();
    Module("m2.c", {{1, 0x100}});
    Module("m1.c", {{1, 0x200}});
    Module("m0.c", {{1, 0x300}});
    Module("m1.c", {{2, 0x204}});
    ASSERT_EQ(ModuleTable.Count, 3u);
    EXPECT_EQ(Name(ModuleRecord(0)), "M2.C");
    EXPECT_EQ(Name(ModuleRecord(1)), "M1.C");
    EXPECT_EQ(Lines(1), (std::vector<std::pair<uint32_t, uint32_t>>{{1, 0x200}, {2, 0x204}}));
    EXPECT_EQ(Name(ModuleRecord(2)), "M0.C");
}

TEST_F(ModulesTest, AModuleContinuedAcrossLinePagesKeepsEveryLine) {
    // Each part of a.c fills more than a line page, with other modules'
    // pages taken in between; every record stays where it was put.
    const uint32_t part = LinesPerPage + LinesPerPage / 2;
    for (uint32_t round = 0; round < 3; ++round) {
        ASSERT_EQ(BeginModule("a.c", ""), 0);
        for (uint32_t i = 0; i < part; ++i) ASSERT_EQ(AddLineRecord(round * part + i + 1, (round * part + i) * 4), 0);
        EndModule();
        ASSERT_EQ(BeginModule(("b" + std::to_string(round) + ".c").c_str(), ""), 0);
        for (uint32_t i = 0; i < part; ++i) ASSERT_EQ(AddLineRecord(i + 1, 0x100000 * (round + 1) + i * 4), 0);
        EndModule();
    }
    FinishModules();
    const std::vector<std::pair<uint32_t, uint32_t>> a = Lines(0);
    ASSERT_EQ(a.size(), 3 * part);
    for (uint32_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], std::make_pair(i + 1, i * 4)) << i;
    for (uint32_t round = 0; round < 3; ++round) {
        const std::vector<std::pair<uint32_t, uint32_t>> b = Lines(round + 1);
        ASSERT_EQ(b.size(), part);
        EXPECT_EQ(b.back(), std::make_pair(part, 0x100000 * (round + 1) + (part - 1) * 4));
    }
    uint32_t line = 0;
    ASSERT_NE(LineOfAddress((3 * part - 1) * 4, line), nullptr);
    EXPECT_EQ(line, 3 * part);
}

TEST_F(ModulesTest, FullModulePathsKeepTheDirectory) {
    FullModulePaths = 1;
    ASSERT_EQ(BeginModule("main.c", "/home/user/src"), 0);
    ASSERT_EQ(AddLineRecord(1, 0x100), 0);
    EndModule();
    ASSERT_EQ(BeginModule("util.c", "C:\\work\\"), 0);
    EndModule();
    EXPECT_EQ(Name(ModuleRecord(0)), "\\HOME\\USER\\SRC\\MAIN.C");
    EXPECT_EQ(Name(ModuleRecord(1)), "C:\\WORK\\UTIL.C");
    // A wanted name without directory compares the file part only.
    ModuleEntry* m = FindModule("main.c", 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m, ModuleRecord(0));
    EXPECT_EQ(FindModule("\\OTHER\\MAIN.C", 0), nullptr);
    EXPECT_EQ(FindModule("c:\\work\\util.c", 0), ModuleRecord(1));
    char full[256] = "util.c";
    EXPECT_EQ(FindModuleFullName(full, sizeof full), ModuleRecord(1));
    EXPECT_STREQ(full, "C:\\WORK\\UTIL.C");
}

TEST_F(ModulesTest, DoubleByteNamesKeepTheirTrailBytes) {
    // 0x83 0x61 is a double-byte character whose trail byte is a lower-case letter.
    Module("\x83" "a.c", {{1, 0x100}});
    EXPECT_EQ(Name(ModuleRecord(0)), "\x83" "a.C");
    EXPECT_NE(FindModule("\x83" "a.c", 0), nullptr);
    EXPECT_EQ(FindModule("\x83" "A.c", 0), nullptr);
}

TEST_F(ModulesTest, UnsortedLinesAreSortedWhenTheModulesAreFinished) {
    // More lines than one line page, added in a scrambled address order.
    ASSERT_EQ(BeginModule("big.c", ""), 0);
    const uint32_t n = 1000;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t k = (i * 379) % n;
        ASSERT_EQ(AddLineRecord(k + 1, 0x10000 + k * 4), 0);
    }
    EndModule();
    EXPECT_EQ(ModuleRecord(0)->Unsorted, 1);
    EXPECT_EQ(ModuleRecord(0)->LinePageCount, (n + LinesPerPage - 1) / LinesPerPage);
    ASSERT_EQ(ModuleTable.Pending, 1);
    SortSymbolsByAddress();  // finishes pending modules
    EXPECT_EQ(ModuleTable.Pending, 0);
    EXPECT_EQ(ModuleRecord(0)->Unsorted, 0);
    EXPECT_NE(ModuleRecord(0)->LineIndex, 0u);
    EXPECT_EQ(ModuleRecord(0)->LineIndexSize, n / 20);
    for (uint32_t k = 0; k < n; ++k) {
        uint32_t line = 0;
        ASSERT_NE(LineOfAddress(0x10000 + k * 4, line), nullptr) << k;
        ASSERT_EQ(line, k + 1);
        ASSERT_EQ(LineOfAddress(0x10000 + k * 4 + 2, line), nullptr);
        ASSERT_EQ(LineLookup.Line, k + 1);
    }
}

TEST_F(ModulesTest, LineRecordsKeepEveryLineAndAddressWhateverTheirWidth) {
    // Records at the edges of what a line page keeps in its narrow form and
    // past them, over several pages: lines 65,535 and 65,536, addresses
    // 0xFFFF and 0x10000 past a page's first, a line above 65,535 given to
    // an address already recorded.
    std::vector<std::pair<uint32_t, uint32_t>> wanted;
    ASSERT_EQ(BeginModule("wide.c", ""), 0);
    uint32_t address = 0x20000;
    auto add = [&](uint32_t line, uint32_t step) {
        address += step;
        ASSERT_EQ(AddLineRecord(line, address), 0);
        wanted.emplace_back(line, address);
    };
    for (uint32_t i = 0; i < 3 * LinesPerPage; ++i) {
        const uint32_t page = i / LinesPerPage, at = i % LinesPerPage;
        if (page == 0 && at == 300) add(65535, 2);
        else if (page == 0 && at == 301) add(65536, 2);
        else if (page == 1 && at == 1) add(i + 1, 0xFFFF - 2);   // 0xFFFF past the page's first record
        else if (page == 1 && at == 400) add(i + 1, 0x10000 - 0xFFFF);
        else add(i + 1 + (page == 2 ? 0x8000 : 0), 2);   // bit 15 set, kept as given
    }
    ASSERT_EQ(AddLineRecord(100000, address), 0);   // the same address: its line replaced
    wanted.back().first = 100000;
    EndModule();

    // Scrambled addresses 256 bytes apart, lines on both sides of 65,535:
    // sorted, a page spans more than 64 KB.
    ASSERT_EQ(BeginModule("scrambled.c", ""), 0);
    const uint32_t n = 1000;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t k = (i * 379) % n;
        ASSERT_EQ(AddLineRecord(65000 + k, 0x400000 + k * 0x100), 0);
    }
    EndModule();
    FinishModules();

    EXPECT_EQ(Lines(0), wanted);
    std::vector<std::pair<uint32_t, uint32_t>> sorted;
    for (uint32_t k = 0; k < n; ++k) sorted.emplace_back(65000 + k, 0x400000 + k * 0x100);
    EXPECT_EQ(Lines(1), sorted);
    for (const auto& records : {wanted, sorted}) {
        for (const auto& [line, at] : records) {
            uint32_t found = 0;
            ASSERT_NE(LineOfAddress(at, found), nullptr) << std::hex << at;
            ASSERT_EQ(found, line) << std::hex << at;
        }
    }
}

TEST_F(ModulesTest, ALineRecordTheStoreHasNoRoomToWidenForIsNotAdded) {
    ASSERT_EQ(BeginModule("a.c", ""), 0);
    ASSERT_EQ(AddLineRecord(1, 0x100), 0);
    while (AllocFromBlocks(LinePageSize)) {
    }
    while (AllocFromBlocks(16)) {
    }
    // Its page would have to be widened: store full, and nothing changed.
    EXPECT_EQ(AddLineRecord(70000, 0x104), 1);
    EXPECT_EQ(AddLineRecord(2, 0x100000), 1);
    EXPECT_EQ(AddLineRecord(3, 0x108), 0);
    EndModule();
    EXPECT_EQ(Lines(0), (std::vector<std::pair<uint32_t, uint32_t>>{{1, 0x100}, {3, 0x108}}));
}

TEST_F(ModulesTest, FinishingEndsAModuleStillBeingBuilt) {
    ASSERT_EQ(BeginModule("open.c", ""), 0);
    ASSERT_EQ(AddLineRecord(4, 0x300), 0);
    FinishModules();  // no EndModule before
    uint32_t line = 0;
    EXPECT_NE(LineOfAddress(0x300, line), nullptr);
    EXPECT_EQ(line, 4u);
}

TEST_F(ModulesTest, ModuleTableEndsAtFourPagesPerBlockLimit) {
    // B = 4: 16 pages of 37 modules.
    uint32_t begun = 0;
    while (BeginModule(("m" + std::to_string(begun) + ".c").c_str(), "") == 0) {
        EndModule();
        ++begun;
    }
    EXPECT_EQ(begun, 16u * ModulesPerPage);
    EXPECT_EQ(ModuleTable.Count, begun);
}

TEST_F(ModulesTest, LinePagesEndAtTwoHundredPerModule) {
    ASSERT_EQ(BeginModule("huge.c", ""), 0);
    uint32_t added = 0;
    while (AddLineRecord(added % 30000 + 1, added * 2) == 0 && added < 200000) ++added;
    EXPECT_EQ(added, ModuleMaxLinePages * LinesPerPage);
    EndModule();
    // Every record stays reachable, beyond the first 65,535 too.
    uint32_t line = 0;
    ASSERT_NE(LineOfAddress((added - 1) * 2, line), nullptr);
    EXPECT_EQ(line, (added - 1) % 30000 + 1);
    ASSERT_NE(LineOfAddress(70000 * 2, line), nullptr);
    EXPECT_EQ(line, 70000 % 30000 + 1);
}

}  // namespace
