// The ".vdebug" and ".vline" reader: the classic test program described in
// this format by the fixture writer (vdebugwriter.h) and loaded with L, the
// reader's record rules over small sections, and a table of malformed
// sections.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "classicload.h"
#include "hostlib/corehost.h"
#include "proginfo/dwarf2.h"
#include "proginfo/scopes.h"
#include "proginfo/types.h"
#include "storefixture.h"
#include "vdebugwriter.h"

namespace {

using namespace vdebugwriter;

// The section only borrows the string's bytes. The string must outlive it and keep its length
// while the section is in use, so a temporary string will not do.
Dwarf2Section View(const std::string& bytes) {
    return {reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size())};
}

// ------------------------------------------------------------ the program, loaded

// Tool-chain kind 3, the one whose programs carry ".vdebug".
class VDebugLoadTest : public ClassicLoadTest {
protected:
    // The base fixture sets up first, so the kind saved is the one in force after its setup.
    // TearDown() works in the reverse order and puts the kind back before the base cleans up.
    void SetUp() override {
        ClassicLoadTest::SetUp();
        savedKind_ = ToolchainKind;
        ToolchainKind = ToolchainN;
    }
    void TearDown() override {
        ToolchainKind = savedKind_;
        ClassicLoadTest::TearDown();
    }

private:
    uint16_t savedKind_ = 0;
};

TEST_F(VDebugLoadTest, ProgramLoadsWithSymbolsLinesScopesAndValues) {
    const std::string path = WriteProgram("classic3.elf", ClassicVDebugElf());
    ASSERT_NE(Type("L " + path).find("Complete"), std::string::npos);
    ExpectClassicProgram();
}

TEST_F(VDebugLoadTest, MalformedDebugInformationIsNamedAndTheNextLoadWorks) {
    // A line marker outside every unit.
    ClassicSections s = ClassicVDebug();
    Patch32(s.Line, 4, 0x00800000);
    const std::string bad = WriteProgram("bad3.elf", ClassicVDebugElf(s));
    // The program loads with its symbols; a box names the damaged part.
    CoreHost.MessageBoxes.clear();
    const std::string out = Type("L " + bad);
    ASSERT_EQ(CoreHost.MessageBoxes.size(), 1u) << out;
    EXPECT_NE(CoreHost.MessageBoxes[0].Text.find("デバッグ情報のフォーマットが不正です (.vline)"), std::string::npos)
        << CoreHost.MessageBoxes[0].Text;
    // Damaged line information costs a message box but does not count as a failed load.
    EXPECT_EQ(LoadFailed, 0u);

    const std::string good = WriteProgram("classic3.elf", ClassicVDebugElf());
    ASSERT_NE(Type("L " + good).find("Complete"), std::string::npos);
    // Printing the name GREEN takes both the value of paint and the enumeration read from
    // ".vdebug", so this shows that the debug information of the second load is in use and not
    // just its symbols.
    EXPECT_NE(Type("? paint").find("GREEN"), std::string::npos);
}

// ------------------------------------------------------------ the reader

class VDebugTest : public StoreTest {
protected:
    // The reader sets the program's code range once, from the first unit range it meets. A range
    // left by an earlier test would stay in place, so it is cleared here.
    void SetUp() override {
        StoreTest::SetUp();
        ProgramCodeRange = {0, 0};
    }
    void TearDown() override {
        TypeVariant = TypeVariantCoff;
        StoreTest::TearDown();
    }
    // Gives the first result that is not 0. Line entries are matched against the units that the
    // information pass made, so that pass runs first and the lines are read only if it succeeded.
    // A writer without line entries gives an empty line section, which reads as 0.
    static int Read(const Writer& w) {
        VDebugSectionsRec s{View(w.Debug), View(w.Strings), View(w.Line)};
        const int info = ReadVDebugInfoFrom(s);
        return info ? info : ReadVLineSectionFrom(s);
    }
    // The type map is keyed by the offset of a record divided by VDebugTypeKeyDivisor, so the
    // offset that Writer::Record() returned finds the type number made for that record. Call it
    // only after Read() has filled the map.
    static uint32_t TypeAt(uint32_t offset) { return *TypeMapSlot(offset / VDebugTypeKeyDivisor); }
    // The records come in table order. Tests rely on this when they take the second block for the
    // one inside the function.
    static std::vector<const ScopeEntry*> Scopes(uint16_t kind) {
        std::vector<const ScopeEntry*> out;
        for (uint32_t n = 0; n < ScopeTable.Count; ++n)
            if (ScopeRecord(n)->Kind == kind) out.push_back(HeldScopeRecord(n));
        return out;
    }
};

// A unit with one function around `body`.
void InFunction(Writer& w, const std::function<void()>& body) {
    // The unit record gives no range of its own. The function covers 0x100 to 0x180, and ranges
    // that a body gives to its blocks should lie within that.
    w.Record(VdSourceFile, {w.Name("t.c")});
    w.Record(VdStaticFunction, {w.Name("_f"), A(VaWhere, 0x100), A(VaEnd, 0x180)});
    body();
    w.Record(VdFunctionEnd, {});
}

TEST_F(VDebugTest, EmptyBlockLeavesNoScopeAndFilledBlockTakesItsEndRange) {
    Writer w;
    InFunction(w, [&] {
        w.Record(VdBlockStart, {});
        // A block's range comes with its end record, since the start record carries no attributes.
        // The reader therefore knows only here where the block lies and whether it held anything.
        w.Record(VdBlockEnd, {A(VaWhere, 0x110), A(VaEnd, 0x120)});
        w.Record(VdBlockStart, {});
        w.Record(VdVariable, {w.Name("x"), A(VaFundType, FtInt), Frame(3, 8)});
        w.Record(VdBlockEnd, {A(VaWhere, 0x130), A(VaEnd, 0x140)});
    });
    ASSERT_EQ(Read(w), 0);
    const std::vector<const ScopeEntry*> blocks = Scopes(ScopeBlock);
    ASSERT_EQ(blocks.size(), 2u);   // the function and the filled block
    EXPECT_EQ(static_cast<uint32_t>(blocks[1]->Where), 0x130u);
    // The length is the end less the start: 0x140 - 0x130 = 0x10.
    EXPECT_EQ(static_cast<uint32_t>(blocks[1]->Length), 0x10u);
    // One end for the function and one for the filled block. The empty block must leave no end
    // either, or starts and ends would no longer pair up.
    EXPECT_EQ(Scopes(ScopeEnd).size(), 2u);
}

TEST_F(VDebugTest, BitFieldPastTheFirstWordKeepsItsByteOffset) {
    Writer w;
    const uint32_t rec = w.Record(VdStructure, {w.Name("_s"), A(VaLength, 8)});
    // The member has no VaWhere, so its place comes from the bit offset alone. Bit 40 lies in the
    // second 32-bit word: byte offset 40 / 32 * 4 = 4, with 40 - 32 = 8 bits left over.
    w.Record(VdMember, {w.Name("_f"), A(VaFundType, FtUInt), A(VaBitSize, 3), A(VaBitOffset, 40)});
    w.Record(VdListEnd, {});
    ASSERT_EQ(Read(w), 0);
    const TypeRecord r = FetchTypeRecord(TypeAt(rec));
    ASSERT_NE(r.Bytes, nullptr);
    const std::vector<uint8_t> tail(r.Bytes + r.Length - 8, r.Bytes + r.Length);
    // The last six bytes are the byte offset 4, low byte first, then the width 3 and the bit
    // position 8 within the word.
    EXPECT_EQ(tail, (std::vector<uint8_t>{0x5C, 0x90, 4, 0, 0, 0, 3, 8}));
    TypeMember m{};
    // The member was written as "_f" and is looked up without the leading underscore.
    ASSERT_TRUE(FindMemberOfType(TypeAt(rec), "f", m));
    EXPECT_EQ(m.Offset, 4u);
    // The width sits in the high byte and the bit position in the low byte: 3 and 8 give 0x308.
    EXPECT_EQ(m.BitField, 3u << 8 | 8u);
}

TEST_F(VDebugTest, TwoRangeRecordsWidenTheUnit) {
    Writer w;
    w.Record(VdSourceFile, {w.Name("dir/t.c")});
    w.Record(VdUnitRange, {A(VaWhere, 0x200), A(VaEnd, 0x280)});
    // This range lies below the first and gives a length in place of an end, so both forms are
    // covered: 0x100 + 0x20 ends at 0x120.
    w.Record(VdUnitRange, {A(VaWhere, 0x100), A(VaLength, 0x20)});
    ASSERT_EQ(Read(w), 0);
    // Units are held as ScopeFunction records, while functions are held as ScopeBlock, like the
    // blocks inside them.
    const std::vector<const ScopeEntry*> units = Scopes(ScopeFunction);
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(static_cast<uint32_t>(units[0]->Where), 0x100u);
    // The unit runs from the lowest start to the highest end, gap included: 0x280 - 0x100 = 0x180.
    EXPECT_EQ(static_cast<uint32_t>(units[0]->Length), 0x180u);
    char name[32];
    FetchName(units[0]->Name, name, sizeof name);
    // The directory part of the source path is dropped.
    EXPECT_STREQ(name, "t.c");
    EXPECT_EQ(ProgramCodeRange.Start, 0x200u);   // set once, by the first
}

TEST_F(VDebugTest, ArrayParameterIsAPointerToItsElement) {
    Writer w;
    // 40 bytes of 4-byte int make ten elements. The array stands outside the function, and the
    // parameter refers to it by its record offset.
    const uint32_t array = w.Record(VdArray, {A(VaLength, 40), A(VaFundType, FtInt)});
    InFunction(w, [&] { w.Record(VdParameter, {w.Name("v"), A(VaType, array), Frame(3, 4)}); });
    ASSERT_EQ(Read(w), 0);
    const std::vector<const ScopeEntry*> vars = Scopes(ScopeFrameVar);
    ASSERT_EQ(vars.size(), 1u);
    EXPECT_EQ(TypeSize(vars[0]->Type), 4u);
    EXPECT_EQ(ResolveTypeRef(ElementType(vars[0]->Type)), BasicType(BaseInt));
    // Only the parameter's type becomes a pointer. The array's own type keeps its full 40 bytes.
    EXPECT_EQ(TypeSize(TypeAt(array)), 40u);
}

// A structure of about 1,100 members and an enumeration of as many
// enumerators pass the store's page: each keeps its first members and the
// rest of the information is read as usual.
TEST_F(VDebugTest, RecordsPastAStorePageKeepTheirFirstMembers) {
    Writer w;
    const uint32_t structure = w.Record(VdStructure, {w.Name("_regs"), A(VaLength, 4400)});
    for (uint32_t i = 0; i < 1100; ++i)
        w.Record(VdMember, {w.Name("register_with_a_long_name_" + std::to_string(i)), A(VaFundType, FtUInt),
                            A(VaWhere, 4 * i)});
    w.Record(VdListEnd, {});
    const uint32_t enumeration = w.Record(VdEnumeration, {w.Name("_codes")});
    for (uint32_t i = 0; i < 1100; ++i)
        w.Record(VdEnumerator, {w.Name("ENUMERATOR_WITH_A_LONG_NAME_" + std::to_string(i)), A(VaWhere, i)});
    w.Record(VdListEnd, {});
    InFunction(w, [&] { w.Record(VdVariable, {w.Name("x"), A(VaFundType, FtInt), Frame(3, 8)}); });
    ASSERT_EQ(Read(w), 0);
    EXPECT_EQ(Scopes(ScopeFrameVar).size(), 1u);   // what follows the records is kept

    TypeMemberWalk walk;
    ASSERT_TRUE(BeginMembers(TypeAt(structure), walk));
    TypeMember m{};
    uint32_t members = 0;
    while (NextMember(walk, m)) ++members;
    // How many members fit depends on the bytes each one takes in the store, so the test sets
    // bounds and no exact count.
    EXPECT_GT(members, 500u);
    EXPECT_LT(members, 1100u);
    ASSERT_TRUE(FindMemberOfType(TypeAt(structure), "register_with_a_long_name_100", m));
    // Member i was written at 4 * i, so member 100 is at 400. A kept member must keep its right
    // offset although later ones were dropped.
    EXPECT_EQ(m.Offset, 400u);
    const TypeRecord r = FetchTypeRecord(TypeAt(enumeration));
    ASSERT_NE(r.Bytes, nullptr);
    // The record must be cut at its limit and not thrown away: it is well filled, yet no longer
    // than Dwarf2MaxStructRecord.
    EXPECT_GT(r.Length, 16000u);
    EXPECT_LE(r.Length, Dwarf2MaxStructRecord);
}

// A member whose type is its own structure, directly or as an array of it,
// gets the placeholder type; a pointer to the structure stays.
TEST_F(VDebugTest, AMemberHoldingItsOwnStructureIsRefused) {
    Writer w;
    // The members need the offset of the structure they belong to, so it is taken before the
    // record is written.
    const uint32_t structure = w.Here();
    w.Record(VdStructure, {w.Name("_s"), A(VaLength, 8)});
    w.Record(VdMember, {w.Name("_self"), A(VaType, structure), A(VaWhere, 0)});
    // VaPointer makes this a pointer to the structure, so its size does not depend on the
    // structure's own size.
    w.Record(VdMember, {w.Name("_next"), A(VaType, structure), A(VaPointer, 1), A(VaWhere, 4)});
    w.Record(VdListEnd, {});
    ASSERT_EQ(Read(w), 0);
    const uint32_t type = TypeAt(structure);
    TypeMember m{};
    ASSERT_TRUE(FindMemberOfType(type, "self", m));
    EXPECT_EQ(m.Type, BasicType(BaseUInt));
    ASSERT_TRUE(FindMemberOfType(type, "next", m));
    EXPECT_EQ(ResolveTypeRef(ElementType(m.Type)), type);
}

// Malformed sections: each gives bad format and leaves the reader ready for
// the next program.
TEST_F(VDebugTest, MalformedSectionsGiveBadFormat) {
    // Build writes the sections of one case into a fresh writer. Result is what the two reading
    // steps together must give: 2 for bad format, 0 for sections that are accepted.
    struct Case {
        const char* What;
        std::function<void(Writer&)> Build;
        int Result;
    };
    const Case cases[] = {
        {"record longer than the section", [](Writer& w) {
             w.Record(VdSourceFile, {w.Name("t.c")});
             // Bytes 2 to 5 of a record hold its length. The record is the first one, so its
             // length field is at offset 2 of the section, and 100 reaches far past the end.
             Patch32(w.Debug, 2, 100);
         }, 2},
        {"record shorter than its head", [](Writer& w) {
             w.Record(VdSourceFile, {});
             // The head alone takes 6 bytes, 2 of tag and 4 of length, so a length of 2 cannot be
             // right.
             Patch32(w.Debug, 2, 2);
         }, 2},
        {"record cut in its head", [](Writer& w) { w.Debug = std::string("\x16\x00\x06", 3); }, 2},
        {"attribute past the record", [](Writer& w) {
             w.Record(VdSourceFile, {A(VaWhere, 0)});
             // Length 9 leaves room for the 6-byte head, the 2-byte attribute code and a single
             // byte of the value. The section is cut to the same 9 bytes, so that the record
             // itself still fits and only the attribute runs over.
             Patch32(w.Debug, 2, 9);
             w.Debug.resize(9);
         }, 2},
        {"unknown attribute code", [](Writer& w) { w.Record(VdSourceFile, {A(45, 0)}); }, 2},
        {"name past the string table", [](Writer& w) { w.Record(VdSourceFile, {A(VaName, 0x1000)}); }, 2},
        {"name without its end", [](Writer& w) {
             w.Record(VdSourceFile, {w.Name("t.c")});
             // Name() ends each string with a zero byte. Without the last one, "t.c" runs up to
             // the end of the string table.
             w.Strings.pop_back();
         }, 2},
        {"type past the section", [](Writer& w) { w.Record(VdTypedef, {A(VaType, 0x1000)}); }, 2},
        {"type that is itself", [](Writer& w) { w.Record(VdTypedef, {A(VaType, 0)}); }, 2},
        {"structure without its end", [](Writer& w) {
             w.Record(VdStructure, {A(VaLength, 4)});
             w.Record(VdMember, {A(VaFundType, FtInt)});
         }, 2},
        {"structure with a foreign record", [](Writer& w) {
             w.Record(VdStructure, {A(VaLength, 4)});
             // The list of members is still open here, and a source file record cannot be part of
             // it.
             w.Record(VdSourceFile, {});
             w.Record(VdListEnd, {});
         }, 2},
        {"blocks nested 256 deep", [](Writer& w) {
             InFunction(w, [&] {
                 for (int i = 0; i < 256; ++i) w.Record(VdBlockStart, {});
             });
         }, 2},
        {"line entry outside every unit", [](Writer& w) {
             InFunction(w, [] {});
             // A line of 0 makes this a function marker. The only function covers 0x100 to 0x180,
             // so no unit holds 0x9000.
             w.LineEntry(0, 0x9000, 0);
         }, 2},
        {"unknown tag (passed over)", [](Writer& w) { w.Record(0x77, {A(VaFundType, FtInt)}); }, 0},
    };
    const ClassicSections good = ClassicVDebug();
    // These views borrow from `good`, which has to live as long as the loop uses them.
    const VDebugSectionsRec goodSections{View(good.Debug), View(good.Strings), View(good.Line)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Writer w;
        c.Build(w);
        // Copies of exactly their lengths, so that the sanitizer sees any overrun.
        const std::vector<uint8_t> debug(w.Debug.begin(), w.Debug.end()), strings(w.Strings.begin(), w.Strings.end()),
            line(w.Line.begin(), w.Line.end());
        // Cases without line entries give an empty vector, whose data() may be null beside a size
        // of 0.
        const VDebugSectionsRec s{{debug.data(), static_cast<uint32_t>(debug.size())},
                                  {strings.data(), static_cast<uint32_t>(strings.size())},
                                  {line.data(), static_cast<uint32_t>(line.size())}};
        const int info = ReadVDebugInfoFrom(s);
        EXPECT_EQ(info ? info : ReadVLineSectionFrom(s), c.Result);
        // What the case left in the tables is dropped first, so that the good sections are read as
        // they would be for a new program.
        ResetSymbolTables();
        EXPECT_EQ(ReadVDebugInfoFrom(goodSections), 0);
        EXPECT_EQ(ReadVLineSectionFrom(goodSections), 0);
        ResetSymbolTables();
    }
}

// Every cut of the sections reads without passing their ends.
TEST_F(VDebugTest, CutSectionsNeverReadOutsideThem) {
    const ClassicSections good = ClassicVDebug();
    for (int part = 0; part < 3; ++part) {
        const std::string& full = part == 0 ? good.Debug : part == 1 ? good.Strings : good.Line;
        // The step of 5 lets the cuts fall at varying places within records, and at times on a
        // boundary: a cut at 16 leaves exactly one whole line entry.
        for (uint32_t cut = 1; cut < full.size(); cut += 5) {
            const std::vector<uint8_t> copy(full.begin(), full.begin() + cut);
            // The other two sections stay whole, so a result can be traced to the one that was
            // cut.
            VDebugSectionsRec s{View(good.Debug), View(good.Strings), View(good.Line)};
            (part == 0 ? s.Debug : part == 1 ? s.Strings : s.Line) = {copy.data(), cut};
            ResetSymbolTables();
            const int info = ReadVDebugInfoFrom(s);
            const int result = info ? info : ReadVLineSectionFrom(s);
            // A cut on a boundary can leave sections that are still well formed, so 0 is as valid
            // as bad format. Any other result is an error.
            EXPECT_TRUE(result == 0 || result == 2) << "part " << part << " cut at " << cut;
        }
    }
}

}  // namespace
