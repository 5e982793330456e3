#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/startup.h"
#include "storefixture.h"
#include "target/unwinder.h"

namespace {

// The scope records of a small program, in the order the readers write them:
//
//   f1 [0x1000, 0x1100)       static s1 @0x5000, label L1 @0x1050, param a (frame 0), reg r (r20)
//     b1 [0x1010, 0x1080)     x (frame 8)
//       b2 [0x1020, 0x1040)   x (frame 12), y (frame 16)
//     b3 [0x1080, 0x10F0)     z (frame 20), static s2 @0x5010
//   f2 [0x2000, 0x2010) + [0x3000, 0x3010)   w (frame 4)
class ScopesTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        // Name lookups find a local's frame through the unwinder, whose
        // answer hangs on the target's registers; without stack analysis the
        // frame is the innermost scope of the address, as these records need.
        savedToolchain_ = ToolchainKind;
        ToolchainKind = ToolchainNoAnalysis;
        ProgramCodeRange = {0x1000, 0x3000};
        f1 = Add(ScopeFunction, 0x1000, 0x100, "f1");
        s1 = Add(ScopeStatic, 0x5000, 0, "s1");
        l1 = Add(ScopeStatic, 0x1050, 0, "L1");
        a = Add(ScopeFrameVar, 0, 0, "a");
        r = Add(ScopeRegisterVar, 20, 0, "r");
        b1 = Add(ScopeBlock, 0x1010, 0x70, "");
        x1 = Add(ScopeFrameVar, 8, 0, "x");
        b2 = Add(ScopeBlock, 0x1020, 0x20, "");
        x2 = Add(ScopeFrameVar, 12, 0, "x");
        y = Add(ScopeFrameVar, 16, 0, "y");
        Add(ScopeEnd, 0, 0, "");
        Add(ScopeEnd, 0, 0, "");
        b3 = Add(ScopeBlock, 0x1080, 0x70, "");
        z = Add(ScopeFrameVar, 20, 0, "z");
        s2 = Add(ScopeStatic, 0x5010, 0, "s2");
        Add(ScopeEnd, 0, 0, "");
        f2 = Add(ScopeFunction, 0x2000, 0x10, "f2");
        EXPECT_EQ(AddScopeCodeRange(f2 - 1, 0x3000, 0x3010), 0);
        w = Add(ScopeFrameVar, 4, 0, "w");
    }
    void TearDown() override {
        ScopeArgumentMode = 0;
        ScopeTypeSize = nullptr;
        LocalFrameBase = 0;
        ToolchainKind = savedToolchain_;
        StoreTest::TearDown();
    }
    // Appends a record and returns its 1-based number.
    static uint32_t Add(uint16_t kind, uint32_t where, uint32_t length, const char* name, uint32_t type = 0) {
        ScopeEntry e{};
        e.Kind = kind;
        e.Where = where;
        e.Length = length;
        e.Type = type;
        e.Name = *name ? StoreName(name) : 0;
        EXPECT_EQ(AddScopeRecord(e), 0);
        return ScopeTable.Count;
    }
    uint32_t f1, s1, l1, a, r, b1, x1, b2, x2, y, b3, z, s2, f2, w;

private:
    uint16_t savedToolchain_ = 0;
};

TEST_F(ScopesTest, RecordsAreChainedInOrder) {
    EXPECT_EQ(ScopeRecord(f1 - 1)->Link, f2);      // functions: 1-based
    EXPECT_EQ(ScopeRecord(f2 - 1)->Link, 0u);
    EXPECT_EQ(ScopeRecord(b1 - 1)->Link, b2 - 1);  // blocks: 0-based, nested ones included
    EXPECT_EQ(ScopeRecord(b2 - 1)->Link, b3 - 1);
    EXPECT_EQ(ScopeRecord(b3 - 1)->Link, 0u);
}

TEST_F(ScopesTest, FunctionAndBlockOfAnAddress) {
    struct Case {
        uint32_t address;
        uint32_t function;
        uint32_t block;
    };
    const Case cases[] = {
        {0x1000, f1, 0},     // function level
        {0x1015, f1, b1},
        {0x1020, f1, b2},    // innermost
        {0x103F, f1, b2},
        {0x1040, f1, b1},
        {0x10A0, f1, b3},
        {0x10FF, f1, 0},
        {0x1100, 0, 0},
        {0x2008, f2, 0},
        {0x3008, f2, 0},     // the function's second piece
        {0x2800, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(FindScopeByAddress(0, ScopeFunction, c.address), c.function);
        EXPECT_EQ(BlockScopeAt(c.address), c.block);
    }
    // Outside the program's code there are no blocks.
    ProgramCodeRange = {0x2000, 0x2000};
    EXPECT_EQ(BlockScopeAt(0x1020), 0u);
}

// A listing asks for the function of one address after the other: the
// answer for an address near the last one is the same, and so is what the
// search leaves behind (the found range, the last function), whatever was
// searched in between. A record added afterwards is found.
TEST_F(ScopesTest, FunctionSearchesInARowAnswerAsAFreshSearch) {
    struct Seen {
        uint32_t Function, FoundStart, FoundLength, LastFunction;
    };
    const auto search = [](uint32_t address) {
        const uint32_t function = FindScopeByAddress(0, ScopeFunction, address);
        const ScopeTableRec& t = ScopeTable;
        return Seen{function, t.FoundStart, t.FoundLength, t.LastFunctionFound};
    };
    const auto fresh = [&](uint32_t address) {
        InvalidateScopeIndex();
        ScopeTable.FoundStart = ScopeTable.FoundLength = ScopeTable.LastFunctionFound = 0xDEAD;
        return search(address);
    };
    // Within one function, a block search between, out of every function,
    // the second piece of f2, back to f1, before the first function.
    for (const uint32_t address : {0x1000u, 0x1002u, 0x1030u, 0x1032u, 0x10FEu, 0x1100u, 0x1F00u, 0x2000u,
                                   0x3004u, 0x300Fu, 0x1004u, 0x0FFFu, 0x0u, 0x1006u}) {
        SCOPED_TRACE(address);
        const Seen expected = fresh(address);
        search(address - address % 0x20);   // the search before it, nearby
        BlockScopeAt(address);             // leaves the block's range behind
        ScopeTable.FoundStart = ScopeTable.FoundLength = ScopeTable.LastFunctionFound = 0xDEAD;
        if (expected.Function) ScopeTable.LastFunctionFound = 0xBEEF;
        const Seen again = search(address);
        EXPECT_EQ(again.Function, expected.Function);
        if (expected.Function) {
            EXPECT_EQ(again.FoundStart, expected.FoundStart);
            EXPECT_EQ(again.FoundLength, expected.FoundLength);
            EXPECT_EQ(again.LastFunction, expected.LastFunction);
        }
    }
    EXPECT_EQ(FindScopeByAddress(0, ScopeFunction, 0x4008), 0u);
    const uint32_t f3 = Add(ScopeFunction, 0x4000, 0x10, "f3");
    EXPECT_EQ(FindScopeByAddress(0, ScopeFunction, 0x4008), f3);
    EXPECT_EQ(ScopeTable.FoundStart, 0x4000u);
}

TEST_F(ScopesTest, EnclosingBlocksOfTheLastSearch) {
    ASSERT_EQ(BlockScopeAt(0x1030), b2);
    EXPECT_EQ(EnclosingBlock(b2), b1);
    EXPECT_EQ(EnclosingBlock(b1), 0u);
    ASSERT_EQ(BlockScopeAt(0x1090), b3);
    EXPECT_EQ(EnclosingBlock(b3), 0u);   // b1 and b2 do not contain 0x1090
}

TEST_F(ScopesTest, StoreOverflowHidesScopes) {
    SymbolStore.Overflow = 1;
    EXPECT_EQ(FindScopeByAddress(0, ScopeFunction, 0x1000), 0u);
    EXPECT_EQ(BlockScopeAt(0x1030), 0u);
    EXPECT_EQ(FindLocalByName("x", 0x1030), 0u);
    SymbolStore.Overflow = 0;
}

TEST_F(ScopesTest, LocalsAndStaticsByName) {
    struct Case {
        const char* name;
        uint32_t address;
        uint32_t local;
        uint32_t staticVar;
    };
    const Case cases[] = {
        {"x", 0x1030, x2, 0},   // the innermost block's x
        {"x", 0x1015, x1, 0},
        {"y", 0x1030, y, 0},
        {"y", 0x1015, 0, 0},    // not visible outside its block
        {"a", 0x1030, a, 0},    // function level
        {"r", 0x1090, r, 0},
        {"z", 0x1090, z, 0},
        {"x", 0x1090, 0, 0},
        {"s1", 0x1030, s1, s1},
        {"L1", 0x1005, l1, l1},
        {"s2", 0x1090, s2, 0},  // a block's static is not the function's
        {"w", 0x3004, w, 0},
        {"w", 0x1030, 0, 0},
        {"x", 0x4000, 0, 0},    // no function there
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.address));
        EXPECT_EQ(FindLocalByName(c.name, c.address), c.local);
        EXPECT_EQ(FindStaticByName(c.name, c.address), c.staticVar);
    }
}

TEST_F(ScopesTest, ValueOfALocalByName) {
    LocalFrameBase = 0x8000;
    uint32_t value = 0;
    EXPECT_EQ(LocalValueByName("x", value, 0x1030), 1);
    EXPECT_EQ(value, 0x800Cu);
    EXPECT_EQ(LocalValueByName("s1", value, 0x1030), 1);
    EXPECT_EQ(value, 0x5000u);
    EXPECT_EQ(LocalValueByName("r", value, 0x1030), 0);   // a register has no address
    EXPECT_EQ(LocalValueByName("nothing", value, 0x1030), 0);
}

TEST_F(ScopesTest, ArgumentsGoToR6ToR9ThenTheStack) {
    ResetSymbolTables();
    ProgramCodeRange = {0x1000, 0x100};
    // Type numbers give the sizes: 1 a word, 2 a double word, 3 a 12-byte structure.
    ScopeTypeSize = [](uint32_t type) -> uint32_t { return type == 2 ? 8 : type == 3 ? 12 : 4; };
    Add(ScopeFunction, 0x1000, 0x100, "f");
    Add(ScopeStatic, 0x1000, 0, "label");
    struct Param {
        const char* name;
        uint32_t type;
        uint16_t reg;
        uint32_t offset;
    } params[] = {{"p1", 1, 6, 0},  {"p2", 2, 0, 0}, {"p3", 1, 7, 0},  {"p4", 3, 0, 8},
                  {"p5", 1, 8, 0},  {"p6", 1, 9, 0}, {"p7", 1, 0, 20}, {"p8", 2, 0, 24}};
    for (const Param& p : params) Add(ScopeFrameVar, 0, 0, p.name, p.type);
    Add(ScopeBlock, 0x1010, 0x10, "");
    Add(ScopeFrameVar, 0, 0, "inner", 1);
    Add(ScopeEnd, 0, 0, "");
    ScopeArgumentMode = 1;
    for (const Param& p : params) {
        SCOPED_TRACE(p.name);
        ArgumentPlace = {99, 99};
        EXPECT_NE(FindLocalByName(p.name, 0x1014), 0u);
        EXPECT_EQ(ArgumentPlace.Register, p.reg);
        EXPECT_EQ(ArgumentPlace.StackOffset, p.offset);
    }
    EXPECT_EQ(FindLocalByName("inner", 0x1014), 0u);   // not a parameter
    EXPECT_EQ(FindLocalByName("label", 0x1014), 0u);
}

TEST_F(ScopesTest, OperandsNameTheirVariables) {
    struct Case {
        uint32_t address;
        uint32_t value;
        int kind;
        uint32_t record;
        const char* text;
    };
    const Case cases[] = {
        {0x1030, 12, OperandFrameOffset, x2, "x"},
        {0x1030, 14, OperandFrameOffset, x2, "x+2"},     // nearest below
        {0x1030, 18, OperandFrameOffset, y, "y+2"},
        {0x1015, 12, OperandFrameOffset, x1, "x+4"},
        {0x1015, 0, OperandFrameOffset, a, "a"},         // function level
        {0x2800, 0, OperandFrameOffset, 0, nullptr},     // in no function: not the last one found
        {0x1030, 20, 20, r, "r"},                        // register variable
        {0x1030, 21, 20, 0, nullptr},
        {0x1030, 0x5004, OperandAbsolute, s1, "s1+4"},
        {0x1090, 0x5014, OperandAbsolute, s2, "s2+4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        int kind = c.kind == 20 ? static_cast<int>(c.value) : c.kind;
        EXPECT_EQ(FindLocalForOperand(c.address, c.value, kind), c.record);
        const char* text = LocalNameAt(c.address, c.value, kind);
        EXPECT_EQ(text ? std::string(text) : "(null)", c.text ? c.text : "(null)");
    }
}

TEST_F(ScopesTest, NearestStaticOrLabelInTheFunction) {
    EXPECT_EQ(NearestStaticInFunction(0x1030, 0x1052), l1);   // L1 + 2
    EXPECT_EQ(NearestStaticInFunction(0x1030, 0x5000), s1);   // exact
    EXPECT_EQ(NearestStaticInFunction(0x1030, 0x5020), s1);   // s2 lies in a block
    EXPECT_EQ(NearestStaticInFunction(0x1030, 0x1000), 0u);   // nothing at or below
    EXPECT_EQ(NearestStaticInFunction(0x2800, 0x5000), 0u);   // no function
    // The answers follow the function asked for and the records added since.
    EXPECT_EQ(NearestStaticInFunction(0x2004, 0x5000), 0u);   // f2 has no statics
    EXPECT_EQ(NearestStaticInFunction(0x1030, 0x5004), s1);
    const uint32_t f3 = Add(ScopeFunction, 0x4000, 0x10, "f3");
    const uint32_t s3 = Add(ScopeStatic, 0x6000, 0, "s3");
    EXPECT_EQ(NearestStaticInFunction(0x4004, 0x6040), s3);
    const uint32_t s4 = Add(ScopeStatic, 0x6020, 0, "s4");
    EXPECT_EQ(NearestStaticInFunction(0x4004, 0x6040), s4);
    EXPECT_EQ(NearestStaticInFunction(0x1030, 0x6040), s1);
    EXPECT_EQ(ScopeRecord(f3 - 1)->Kind, ScopeFunction);
}

TEST_F(ScopesTest, CodeRangesGrowAndBecomeLists) {
    struct Step {
        uint32_t from, to;
    };
    struct Case {
        std::vector<Step> steps;
        bool list;
        std::vector<uint32_t> inside, outside;
    } cases[] = {
        {{{0x100, 0x200}}, false, {0x100, 0x1FF}, {0xFF, 0x200}},
        {{{0x100, 0x200}, {0x200, 0x280}}, false, {0x27F}, {0x280}},             // adjacent after
        {{{0x100, 0x200}, {0x80, 0x100}}, false, {0x80, 0x1FF}, {0x7F}},          // adjacent before
        {{{0x100, 0x200}, {0x300, 0x400}}, true, {0x100, 0x3FF}, {0x200, 0x2FF, 0x400}},
        {{{0x100, 0x200}, {0x300, 0x400}, {0x400, 0x480}, {0x2C0, 0x300}}, true,  // pieces extended
         {0x2C0, 0x47F}, {0x2BF, 0x480}},
        {{{0x100, 0x200}, {0x300, 0x400}, {0x600, 0x700}}, true, {0x650}, {0x500}},  // appended
        {{{0x100, 0x200}, {0x180, 0x100}, {0x50, 0x50}}, false, {0x100}, {0x50}},    // empty pieces: nothing
    };
    for (const Case& c : cases) {
        uint32_t start = 0, length = 0;
        for (const Step& s : c.steps) ASSERT_EQ(AddCodeRange(start, length, s.from, s.to), 0);
        EXPECT_EQ(start == RangeListMark, c.list);
        for (uint32_t address : c.inside) EXPECT_TRUE(AddressInRange(address, start, length)) << address;
        for (uint32_t address : c.outside) EXPECT_FALSE(AddressInRange(address, start, length)) << address;
    }
}

TEST_F(ScopesTest, ScopeTableEndsAtTwoPagesPerBlockLimit) {
    ResetSymbolTables();
    ScopeEntry e{};
    e.Kind = ScopeFrameVar;
    uint32_t added = 0;
    while (AddScopeRecord(e) == 0) ++added;
    EXPECT_EQ(added, 8u * ScopesPerPage);
}

// Every field of every kind reads back as it was written, whether the store
// keeps the record narrow or beside a wide one, and a record written anew
// may need the wide form where it did not.
TEST_F(ScopesTest, RecordsKeepEveryFieldWhateverItsWidth) {
    ResetSymbolTables();
    auto entry = [](uint16_t kind, uint32_t where, uint32_t type, uint32_t length, uint32_t name, uint32_t extra) {
        ScopeEntry e{};
        e.Kind = kind;
        e.Where = where;
        e.Type = type;
        e.Length = length;
        e.Name = name;
        e.Extra = extra;
        return e;
    };
    const std::vector<ScopeEntry> cases = {
        entry(ScopeFunction, 0x1000, 0x9000, 0x400, 0x00120010, 0x22),
        entry(ScopeFrameVar, 0xFFFFFFF8u, 0x2A0, 0, 0x61626364, 0x21),     // narrow
        entry(ScopeFrameVar, 8, 0x10000, 0, 0x00020004, 1),                // type beyond 16 bits
        entry(ScopeRegisterVar, 20, 0x300, 0, 0x00020008, 0xFF),           // extra of 255
        entry(ScopeRegisterVar, 21, 0x300, 0, 0x0002000C, 0x12345678),     // a wide extra
        entry(ScopeBlock, 0x1010, 0, 0x20, 0, 0),
        entry(ScopeStatic, 0x5000, 0xFFFF, 0, 0x00030000, 0xFE),           // the widest narrow fields
        entry(ScopeFrameVar, 4, 0x2A0, 0x00040010, 0x00030004, 1),        // a location list in Length
        entry(ScopeConstantBytes, 0x00050000, 0x2A4, 0, 0x00030008, 300),
        entry(ScopeEnd, 0, 0, 0, 0, 0),
        entry(0x1FF, 0xDEADBEEF, 7, 0, 0, 0),                              // a kind wider than a byte
        entry(ScopeFunction, 0x2000, 0x123456, 0x10, 0x00030010, 0),   // a type beyond 16 bits
        entry(ScopeEnd, 0, 0, 0, 0, 0),
        entry(ScopeFunction, 0x3000, 0, 0x10, 0x00030014, 0),
        entry(ScopeEnd, 0, 0, 0, 0, 0),
        // The edges of the narrow place (22 bits, signed), extra (0 to 61) and kind (0 to 14, and the end).
        entry(ScopeFrameVar, 0x001FFFFF, 0x2A0, 0, 0x00030018, 0x21),      // 15
        entry(ScopeFrameVar, 0xFFE00000u, 0x2A0, 0, 0x0003001C, 0x21),
        entry(ScopeFrameVar, 0x00200000, 0x2A0, 0, 0x00030020, 0x21),      // a wide place
        entry(ScopeFrameVar, 0xFFDFFFFFu, 0x2A0, 0, 0x00030024, 0x21),
        entry(ScopeStatic, 0xFEDF0010u, 0x2A0, 0, 0x00030028, 0),          // a far address
        entry(ScopeStatic, 0x00200000, 0x2A0, 0, 0x0003002C, 0),           // 20
        entry(ScopeRegisterVar, 22, 0x300, 0, 0x00030030, 61),
        entry(ScopeRegisterVar, 23, 0x300, 0, 0x00030034, 62),
        entry(ScopeRegisterVar, 24, 0x300, 0, 0x00030038, 63),
        entry(14, 0x1234, 0x300, 0, 0x0003003C, 5),
        entry(15, 0x1234, 0x300, 0, 0x00030040, 5),                        // 25
        entry(0, 0, 0, 0, 0, 0),
    };
    for (const ScopeEntry& e : cases) ASSERT_EQ(AddScopeRecord(e), 0);
    ASSERT_EQ(ScopeTable.Count, cases.size());
    auto same = [](const ScopeEntry& a, const ScopeEntry& b) {
        return a.Kind == b.Kind && a.Where == b.Where && a.Type == b.Type && a.Length == b.Length &&
               a.Name == b.Name && a.Extra == b.Extra;
    };
    for (uint32_t n = 0; n < cases.size(); ++n) {
        EXPECT_TRUE(same(*ScopeRecord(n), cases[n])) << "record " << n;
    }
    // The chain of functions (1-based) and of the blocks of a function (0-based).
    EXPECT_EQ(ScopeRecord(0)->Link, 12u);
    EXPECT_EQ(ScopeRecord(5)->Link, 0u);
    EXPECT_EQ(ScopeRecord(11)->Link, 14u);
    EXPECT_EQ(ScopeRecord(13)->Link, 0u);

    // Written anew: a narrow variable gets a location list and a wide type,
    // a wide one comes back to narrow values; the others stay as they were.
    std::vector<ScopeEntry> now = cases;
    now[1].Length = 0x00060000;
    now[1].Type = 0x123456;
    now[2].Type = 0x2A0;
    now[6].Extra = 0x100;
    now[5].Type = 0x20000;
    // A far address moves to another, a near one, and a near place becomes far.
    now[19].Where = 0x03FF0000;
    now[20].Where = 0x100;
    now[15].Where = 0xFF000000u;
    now[15].Extra = 0;
    for (uint32_t n : {1u, 2u, 5u, 6u, 19u, 20u, 15u}) ASSERT_EQ(SetScopeRecord(n, now[n]), 0);
    now[0].Link = 12;
    now[11].Link = 14;
    for (uint32_t n = 0; n < now.size(); ++n) {
        ScopeEntry e = *ScopeRecord(n);
        EXPECT_TRUE(same(e, now[n])) << "record " << n;
        EXPECT_EQ(e.Link, now[n].Link) << "record " << n;
    }
    // The code range of a block grows in place.
    ASSERT_EQ(AddScopeCodeRange(5, 0x1030, 0x1040), 0);
    EXPECT_EQ(ScopeRecord(5)->Where, 0x1010u);
    EXPECT_EQ(ScopeRecord(5)->Length, 0x30u);
}

// Records that need the wide form fail like any other when the store has no
// room left for them, and those stored before stay as they were.
TEST_F(ScopesTest, AWideRecordTheStoreHasNoRoomForIsNotAdded) {
    ResetSymbolTables();
    ScopeEntry block{};
    block.Kind = ScopeBlock;
    uint32_t added = 0;
    for (; added < 1000000; ++added) {
        block.Where = added * 16;
        block.Length = 16;
        if (AddScopeRecord(block)) break;
    }
    ASSERT_LT(added, 1000000u);
    EXPECT_EQ(ScopeTable.Count, added);
    for (uint32_t n : {0u, added / 2, added - 1}) {
        EXPECT_EQ(ScopeRecord(n)->Where, n * 16) << n;
        EXPECT_EQ(ScopeRecord(n)->Length, 16u) << n;
        EXPECT_EQ(ScopeRecord(n)->Link, n + 1 < added ? n + 1 : 0u) << n;
    }
    // A narrow record still finds room only while the pages last.
    ScopeEntry variable{};
    variable.Kind = ScopeFrameVar;
    uint32_t more = 0;
    while (more < 1000000 && AddScopeRecord(variable) == 0) ++more;
    EXPECT_LT(more, 1000000u);
    EXPECT_EQ(ScopeTable.Count, added + more);
}

}  // namespace
