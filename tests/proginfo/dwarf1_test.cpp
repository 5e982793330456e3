// The DWARF 1 reader: the classic test program described in DWARF 1 by the
// fixture writer (dwarf1writer.h) and loaded with L, the reader's type and
// line rules over small sections, and a table of malformed sections.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "classicload.h"
#include "dwarf1writer.h"
#include "printcapture.h"
#include "proginfo/dwarf1.h"
#include "hostlib/corehost.h"
#include "proginfo/elfloader.h"
#include "proginfo/modules.h"
#include "proginfo/scopes.h"
#include "proginfo/types.h"
#include "storefixture.h"

namespace {

using namespace dwarf1writer;

// The section only points into `bytes`, so the string has to outlive every read made through the
// result and must not be changed meanwhile.
Dwarf2Section View(const std::string& bytes) {
    return {reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size())};
}

// The buffer starts as an empty string, so a fetch that writes nothing gives "". The nested block
// without a name relies on this form: it shows up as "@66" in the scope test.
std::string NameOf(NameHandle h) {
    char text[256] = "";
    FetchName(h, text, sizeof text);
    return text;
}

// ------------------------------------------------------------ the program, loaded

class Dwarf1LoadTest : public ClassicLoadTest {};

TEST_F(Dwarf1LoadTest, ProgramLoadsWithSymbolsLinesScopesAndValues) {
    const std::string path = WriteProgram("classic1.elf", ClassicDwarf1Elf());
    ASSERT_NE(Type("L " + path).find("Complete"), std::string::npos);
    ExpectClassicProgram();
}

TEST_F(Dwarf1LoadTest, MalformedDebugInformationIsNamedAndTheNextLoadWorks) {
    // The first entry claims more bytes than ".debug" has.
    ClassicSections s = ClassicDwarf1();
    // Lengths are stored low byte first, so these two bytes turn the unit's length into 0x7FFF,
    // which is 32767.
    s.Debug[0] = '\xFF';
    s.Debug[1] = '\x7F';
    elfwriter::Elf elf = classic::Program();
    // Only ".debug" is added, without the ".line" section that ClassicDwarf1Elf() also adds.
    elf.Sections.push_back({".debug", elfwriter::ProgBits, 0, 0, s.Debug});
    const std::string bad = WriteProgram("bad1.elf", elf.Build());
    // The program loads with its symbols; a box names the damaged part.
    CoreHost.MessageBoxes.clear();
    const std::string out = Type("L " + bad);
    // The boxes were cleared just before the load, so the count covers this load alone. The
    // assertion must stop the test on a mismatch, since the next check indexes the first box.
    ASSERT_EQ(CoreHost.MessageBoxes.size(), 1u) << out;
    EXPECT_NE(CoreHost.MessageBoxes[0].Text.find("デバッグ情報のフォーマットが不正です (.debug)"), std::string::npos)
        << CoreHost.MessageBoxes[0].Text;
    // Damaged debug information does not count as a failed load: the program and its symbols stay
    // usable.
    EXPECT_EQ(LoadFailed, 0u);

    const std::string good = WriteProgram("classic1.elf", ClassicDwarf1Elf());
    // The second load runs in the same fixture, after the damaged one, so it also shows that
    // nothing left behind gets in its way. GREEN can only be printed if the enumeration was read
    // from ".debug".
    ASSERT_NE(Type("L " + good).find("Complete"), std::string::npos);
    EXPECT_NE(Type("? paint").find("GREEN"), std::string::npos);
}

// ------------------------------------------------------------ the reader

class Dwarf1Test : public StoreTest {
protected:
    // ToolchainKind is a global, so its value is saved before it is changed and TearDown puts it
    // back. The code range starts out empty; a test that needs addresses sets its own after this.
    void SetUp() override {
        StoreTest::SetUp();
        savedKind_ = ToolchainKind;
        ToolchainKind = ToolchainG;
        ProgramCodeRange = {0, 0};
    }
    // The globals are put back before the base class tears down. TypeVariant gets a fixed value
    // here, not one saved by SetUp.
    void TearDown() override {
        ToolchainKind = savedKind_;
        TypeVariant = TypeVariantCoff;
        StoreTest::TearDown();
    }
    // Runs the reader over strings in memory and returns its result: 0 for success, 2 for bad
    // format. With no `line` text the Line section stays zeroed. The views last only for the call,
    // so temporaries may be passed.
    static int Read(const std::string& debug, const std::string& line = "") {
        Dwarf1SectionsRec s{};
        s.Debug = View(debug);
        if (!line.empty()) s.Line = View(line);
        return ReadDwarf1InfoFrom(s);
    }
    // The type number an entry offset maps to.
    static uint32_t TypeAt(uint32_t offset) { return *TypeMapSlot(offset / Dwarf1TypeKeyDivisor); }
    static std::string TypeName(uint32_t type) {
        return Printed([&] { PrintTypePrefix(type); });
    }

private:
    uint16_t savedKind_ = 0;
};

// A unit of one compile unit whose children `children` writes.
std::string Unit(Writer& w, const std::function<void()>& children) {
    // Starting from an empty buffer puts the unit's entry at offset 0 and makes the offsets
    // returned by Entry and Parent count from the start of the section.
    w.Debug.clear();
    w.Parent(TagCompileUnit, [&] { w.Str(AtName, "t.c"); }, children);
    // This is a copy: a test can patch the returned bytes without touching `w.Debug`.
    return w.Debug;
}

TEST_F(Dwarf1Test, TypesFollowTheFundamentalTableAndModifiers) {
    Writer w;
    uint32_t c30 = 0, c13 = 0, mods = 0, wide = 0;
    Unit(w, [&] {
        c30 = w.Entry(TagTypedef, [&] { w.Str(AtName, "c30"), w.A2(AtFundType, 30); });
        c13 = w.Entry(TagTypedef, [&] { w.Str(AtName, "c13"), w.A2(AtFundType, 13); });
        wide = w.Entry(TagTypedef, [&] { w.Str(AtName, "wide"), w.A2(AtFundType, FtLongLong); });
        // Two pointers and a reference to int.
        mods = w.Entry(TagTypedef, [&] {
            w.Str(AtName, "m");
            // The braces build a string of the three bytes 1, 1, 2. The checks below expect the
            // last modifier to be the outermost layer: a reference to a pointer to a pointer to
            // int.
            w.Block2(AtModFundType, ModFund(std::string{1, 1, 2}, FtInt));
        });
    });
    // The store may already hold types, so the test compares the growth in the count and not the
    // count itself.
    const uint32_t typesBefore = SymbolStore.TypeCount;
    ASSERT_EQ(Read(w.Debug), 0);
    EXPECT_EQ(ResolveTypeRef(TypeAt(c30)), BasicType(BaseChar));
    EXPECT_EQ(ResolveTypeRef(TypeAt(c13)), TypeNone);
    EXPECT_EQ(TypeSize(TypeAt(wide)), 8u);
    // The four aliases and three made records: two pointers, one reference.
    EXPECT_EQ(SymbolStore.TypeCount - typesBefore, 7u);
    const uint32_t ref = ResolveTypeRef(TypeAt(mods));
    const TypeRecord r = FetchTypeRecord(ref);
    ASSERT_NE(r.Bytes, nullptr);
    EXPECT_EQ(r.Bytes[0], TypePointerRec);
    EXPECT_EQ(r.Bytes[1], ReferenceKind);
    // Each ElementType call takes off one layer: first the reference, then the two pointers, which
    // leaves int.
    EXPECT_EQ(TypeName(ElementType(ElementType(ElementType(ref)))), "(int)");
}

TEST_F(Dwarf1Test, BitFieldsSitAtTheRightBitOfTheirUnit) {
    Writer w;
    uint32_t rec = 0;
    Unit(w, [&] {
        rec = w.Parent(TagStructure, [&] { w.Str(AtName, "bits"), w.A4(AtByteSize, 4); }, [&] {
            struct Field {
                const char* Name;
                uint16_t Fund;
                uint32_t UnitSize, BitOffset, BitSize, At;
            };
            // A char unit: offset 5, size 3 is bits 0..2; a short unit at
            // byte 2: offset 4, size 4 is bits 8..11; an int unit: 29, 3 is 0..2.
            for (const Field& f : {Field{"c", FtChar, 1, 5, 3, 0}, Field{"s", FtShort, 2, 4, 4, 2},
                                   Field{"i", FtInt, 4, 29, 3, 0}})
                w.Entry(TagMember, [&] {
                    w.Str(AtName, f.Name);
                    w.A2(AtFundType, f.Fund);
                    w.A4(AtByteSize, f.UnitSize);
                    // The bit offset counts from the top bit of the unit, so the low bit is unit
                    // bits - offset - size. For the three fields that is 8 - 5 - 3 = 0, 16 - 4 - 4
                    // = 8 and 32 - 29 - 3 = 0.
                    w.A2(AtBitOffset, f.BitOffset);
                    w.A4(AtBitSize, f.BitSize);
                    w.Block2(AtLocation, MemberAt(f.At));
                });
        });
    });
    ASSERT_EQ(Read(w.Debug), 0);
    // Each row holds the packed bit field, with the size in the high byte and the low bit in the
    // low byte, then the byte offset of the unit. For "s", 4 << 8 | 8 is 1032 at byte 2. The rows
    // must keep the order of the names in the loop below.
    const uint32_t expected[][2] = {{3 << 8 | 0, 0}, {4 << 8 | 8, 2}, {3 << 8 | 0, 0}};
    int i = 0;
    for (const char* name : {"c", "s", "i"}) {
        TypeMember m{};
        ASSERT_TRUE(FindMemberOfType(TypeAt(rec), name, m)) << name;
        EXPECT_EQ(m.BitField, expected[i][0]) << name;
        EXPECT_EQ(m.Offset, expected[i][1]) << name;
        ++i;
    }
}

// A member whose type is the structure being defined (a damaged reference)
// gets the placeholder type; a pointer to the structure stays a pointer.
TEST_F(Dwarf1Test, AMemberOfItsOwnStructureTypeIsRefused) {
    Writer w;
    uint32_t rec = 0;
    Unit(w, [&] {
        // The members are written before Parent returns, so the structure's offset has to be taken
        // here for them to refer to it.
        rec = w.Here();
        w.Parent(TagStructure, [&] { w.Str(AtName, "self"), w.A4(AtByteSize, 8); }, [&] {
            w.Entry(TagMember, [&] {
                w.Str(AtName, "inside");
                w.A4(AtUserDefType, rec);
                w.Block2(AtLocation, MemberAt(0));
            });
            w.Entry(TagMember, [&] {
                w.Str(AtName, "next");
                w.Block2(AtModUDType, ModUD(std::string(1, PointerTo), rec));
                w.Block2(AtLocation, MemberAt(4));
            });
        });
    });
    ASSERT_EQ(Read(w.Debug), 0);
    TypeMember m{};
    ASSERT_TRUE(FindMemberOfType(TypeAt(rec), "inside", m));
    // The refused member does not fail the read, which returned 0 above. It stays in the structure
    // with unsigned int as its type.
    EXPECT_EQ(m.Type, BasicType(BaseUInt));
    ASSERT_TRUE(FindMemberOfType(TypeAt(rec), "next", m));
    // The pointer leads back to the type number of the structure itself, so the self reference is
    // a real cycle and not a copy.
    EXPECT_EQ(ResolveTypeRef(ElementType(m.Type)), TypeAt(rec));
}

TEST_F(Dwarf1Test, ClassicUnitGivesScopesTypesAndLines) {
    const ClassicSections s = ClassicDwarf1();
    const elfwriter::Elf program = classic::Program();
    // The high four bits of Info are the ELF symbol's binding, and 1 means global, so local
    // symbols are left out. Sorting comes after the loop, once the last symbol is in.
    for (const elfwriter::Symbol& sym : program.Symbols)
        if ((sym.Info >> 4) == 1) { ASSERT_EQ(AddGlobalSymbol(sym.Name.c_str(), sym.Value, 0), 0); }
    SortSymbolsByAddress();
    // This replaces the empty range from SetUp and has to come before the read.
    ProgramCodeRange = {classic::UnitLow, classic::UnitHigh};
    ASSERT_EQ(Read(s.Debug, s.Line), 0);
    // The unit, its three routines as blocks, the nested block.
    std::vector<std::string> blocks;
    const ScopeEntry* unit = nullptr;
    const ScopeEntry* sum = nullptr;
    // One pass collects everything the checks need. The compile unit is the entry of kind
    // ScopeFunction, while routines and nested blocks are both ScopeBlock, and a block is written
    // as name@where.
    for (uint32_t n = 0; n < ScopeTable.Count; ++n) {
        const ScopeEntry* e = HeldScopeRecord(n);
        if (e->Kind == ScopeFunction) unit = e;
        if (e->Kind == ScopeBlock) blocks.push_back(NameOf(e->Name) + "@" + std::to_string(e->Where));
        if (e->Kind == ScopeFrameVar && NameOf(e->Name) == "sum") sum = e;
    }
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(NameOf(unit->Name), "dwtypes.c");
    EXPECT_EQ(static_cast<uint32_t>(unit->Where), classic::UnitLow);
    // The order counts too: the nested block comes right after helper, which contains it, and
    // before walk.
    EXPECT_EQ(blocks, (std::vector<std::string>{"helper@28", "@66", "walk@108", "main@244"}));
    ASSERT_NE(sum, nullptr);
    EXPECT_EQ(static_cast<uint32_t>(sum->Where), classic::HelperSum);
    // The record holds the register number plus one, with the variable's frame offset in Where.
    EXPECT_EQ(static_cast<uint32_t>(sum->Extra), classic::FrameRegister + 1);
    EXPECT_EQ(TypeName(TypeAt(s.NodeOffset)), "(struct node)");
    EXPECT_EQ(TypeSize(TypeAt(s.NodeOffset)), 48u);
    // Lines: one module with every row of dwtypes.c.
    ASSERT_EQ(ModuleTable.Count, 1u);
    uint32_t line = 0;
    ASSERT_NE(LineOfAddress(classic::HelperReturn, line), nullptr);
    EXPECT_EQ(line, 44u);
}

// Kind 4 takes its lines from ".debug_srcinfo": one module per file, its
// directory from the unit when module names keep their paths.
TEST_F(Dwarf1Test, SourceInformationGivesTheModulesOfItsFiles) {
    // This variable has the same name as the namespace. A name before :: is looked up only among
    // namespaces and types, so classic::UnitLow below still finds the namespace.
    const ClassicSections classic = ClassicDwarf1();
    // Two files: the first five line entries, then the rest.
    const std::string names = std::string("dwtypes.c\0dwlines.h\0", 20);
    // Each pair is a line entry offset and a name offset. In the layout LineTable writes, the
    // second file starts at 8 + 5 * 10 = 58, and its name at 10, because "dwtypes.c" and its zero
    // byte take 10 bytes.
    const std::string info = SrcInfoUnit(0, 0, classic::UnitLow, classic::UnitHigh,
                                         {{Dwarf1LineHeadSize, 0}, {Dwarf1LineHeadSize + 5 * Dwarf1LineEntrySize, 10}});
    for (uint16_t fullPaths : {0, 1}) {
        SCOPED_TRACE(fullPaths);
        // Without the reset, modules from the first round would still be counted in the second.
        ResetSymbolTables();
        FullModulePaths = fullPaths;
        Dwarf1SectionsRec s{View(classic.Debug), View(classic.Line), View(info), View(names)};
        ASSERT_EQ(ReadDwarf1InfoFrom(s), 0);
        EXPECT_EQ(ModuleTable.Count, 0u);   // no lines from the unit's table
        // The modules come from this second call, over the same sections that the unit was read
        // from.
        ASSERT_EQ(ReadDwarf1SrcInfoFrom(s), 0);
        ASSERT_EQ(ModuleTable.Count, 2u);
        uint32_t line = 0;
        const char* module = LineOfAddress(classic::HelperReturn, line);
        ASSERT_NE(module, nullptr);
        // Module names are expected in upper case with backslashes, so the unit's directory "/src"
        // becomes "\SRC\".
        EXPECT_STREQ(module, fullPaths ? "\\SRC\\DWLINES.H" : "DWLINES.H");
        EXPECT_EQ(line, 44u);
        EXPECT_NE(LineOfAddress(classic::HelperLow, line), nullptr);
        EXPECT_EQ(line, 38u);
    }
    // TearDown does not restore this global, so the test does it.
    FullModulePaths = 0;
    // A name past ".debug_sfnames" is bad format.
    ResetSymbolTables();
    // The names take 20 bytes, so name offset 40 lies outside them.
    const std::string bad = SrcInfoUnit(0, 0, 0, 0, {{Dwarf1LineHeadSize, 40}});
    Dwarf1SectionsRec s{View(classic.Debug), View(classic.Line), View(bad), View(names)};
    EXPECT_EQ(ReadDwarf1SrcInfoFrom(s), 2);
}

// Malformed ".debug" sections: each gives bad format and leaves the reader
// ready for the next program.
TEST_F(Dwarf1Test, MalformedSectionsGiveBadFormat) {
    struct Case {
        const char* What;
        std::function<std::string(Writer&)> Build;
        int Result;
    };
    const Case cases[] = {
        {"entry longer than the section", [](Writer& w) {
             std::string d = Unit(w, [&] { w.Entry(TagTypedef, [&] { w.A2(AtFundType, FtInt); }); });
             // Offset 0 holds the unit's own length, which now reaches exactly one byte past the
             // section: the smallest possible overrun.
             Patch32(d, 0, static_cast<uint32_t>(d.size()) + 1);
             return d;
         }, 2},
        {"entry cut in its length", [](Writer&) { return std::string("\x10\x00", 2); }, 2},
        {"length below its own field", [](Writer&) { return std::string(8, '\0'); }, 2},
        {"block past the entry", [](Writer& w) {
             return Unit(w, [&] {
                 w.Entry(TagGlobalVariable, [&] {
                     // Block2 would write the true length, so the attribute is put together by
                     // hand: it announces 200 bytes and none follow.
                     Append16(w.Debug, AtLocation);
                     Append16(w.Debug, 200);
                 });
             });
         }, 2},
        {"unknown form", [](Writer& w) { return Unit(w, [&] { w.Entry(TagTypedef, [&] { w.A4(0x0109, 0); }); }); }, 2},
        {"reference past the section", [](Writer& w) {
             return Unit(w, [&] { w.Entry(TagTypedef, [&] { w.A4(AtUserDefType, 0x10000); }); });
         }, 2},
        {"sibling pointing back", [](Writer& w) {
             // The patch below looks for tag 0x13 followed by the sibling code 0x12, each two
             // bytes with the low one first. Four bytes further on is the sibling's value.
             std::string d = Unit(w, [&] { w.Parent(TagStructure, [&] { w.A4(AtByteSize, 4); }, [] {}); });
             // The structure's sibling (after the unit's own) points at the unit.
             Patch32(d, d.find(std::string("\x13\x00\x12\x00", 4)) + 4, 0);
             return d;
         }, 2},
        {"sibling past the section", [](Writer& w) {
             std::string d = Unit(w, [] {});
             // The unit's sibling value is at offset 8, after the length (4 bytes), the tag (2)
             // and the attribute code (2).
             Patch32(d, 8, 0x7FFFFFFF);
             return d;
         }, 2},
        {"type that is itself", [](Writer& w) {
             return Unit(w, [&] {
                 // Taken before the entry is written, this is the entry's own offset, so the
                 // typedef refers to itself.
                 const uint32_t at = w.Here();
                 w.Entry(TagTypedef, [&] { w.A4(AtUserDefType, at); });
             });
         }, 2},
        {"unknown location atom", [](Writer& w) {
             return Unit(w, [&] {
                 w.Entry(TagGlobalVariable, [&] { w.A2(AtFundType, FtInt), w.Block2(AtLocation, std::string(1, 9)); });
             });
         }, 2},
        {"unknown subscript format", [](Writer& w) {
             return Unit(w, [&] { w.Entry(TagArray, [&] { w.Block2(AtSubscrData, std::string(1, 5)); }); });
         }, 2},
        {"vendor type beyond the known types", [](Writer& w) {
             return Unit(w, [&] {
                 const uint32_t at = w.Here();
                 // The entry is written by hand because its number stands directly after the tag,
                 // with no attribute code: 4 + 2 + 4 = 10 bytes.
                 Append32(w.Debug, 10);
                 Append16(w.Debug, TagVendorType);
                 Append32(w.Debug, 0x7FFFFFFF);
                 (void)at;
             });
         }, 2},
        {"structures nested 33 deep", [](Writer& w) {
             // A std::function lets the lambda call itself. Depth runs from 1 to 33, which writes
             // 33 structures, each inside the one before.
             std::function<void(int)> nest = [&](int depth) {
                 w.Parent(TagStructure, [&] { w.A4(AtByteSize, 4); }, [&] {
                     if (depth < 33) nest(depth + 1);
                 });
             };
             return Unit(w, [&] { nest(1); });
         }, 2},
        {"unknown tag (passed over)", [](Writer& w) {
             // An unknown tag is no error, unlike the unknown form above: the entry's length is
             // enough to step over it.
             return Unit(w, [&] { w.Entry(0x7777, [&] { w.A2(AtFundType, FtInt); }); });
         }, 0},
    };
    const ClassicSections good = ClassicDwarf1();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Writer w;
        const std::string bytes = c.Build(w);
        // A copy of exactly its length, so that the sanitizer sees any overrun.
        const std::vector<uint8_t> copy(bytes.begin(), bytes.end());
        Dwarf1SectionsRec s{};
        s.Debug = {copy.data(), static_cast<uint32_t>(copy.size())};
        EXPECT_EQ(ReadDwarf1InfoFrom(s), c.Result);
        // Clears what the failed read may have left, so that the good program starts from empty
        // tables. The reset after it does the same for the next case.
        ResetSymbolTables();
        EXPECT_EQ(Read(good.Debug, good.Line), 0);
        ResetSymbolTables();
    }
}

// Every cut of the sections reads without passing their ends.
TEST_F(Dwarf1Test, CutSectionsNeverReadOutsideThem) {
    const ClassicSections good = ClassicDwarf1();
    // Part 0 cuts ".debug" and part 1 cuts ".line"; the other section is passed whole.
    for (int part = 0; part < 2; ++part) {
        const std::string& full = part ? good.Line : good.Debug;
        // The cuts are 1, 6, 11 and so on, always short of the full length.
        for (uint32_t cut = 1; cut < full.size(); cut += 5) {
            // The copy holds exactly `cut` bytes. A view into the full string would hide an
            // overrun, as the bytes after the cut would still be there.
            const std::vector<uint8_t> copy(full.begin(), full.begin() + cut);
            Dwarf1SectionsRec s{};
            s.Debug = part ? View(good.Debug) : Dwarf2Section{copy.data(), cut};
            s.Line = part ? Dwarf2Section{copy.data(), cut} : View(good.Line);
            ResetSymbolTables();
            // Success and bad format are both accepted, because what remains after a cut may still
            // be well formed. No other result is.
            const int result = ReadDwarf1InfoFrom(s);
            EXPECT_TRUE(result == 0 || result == 2) << "cut at " << cut;
        }
    }
}

}  // namespace
