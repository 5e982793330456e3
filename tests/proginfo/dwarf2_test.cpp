// The DWARF 2 reader against programs compiled by the V850 tool chain, in
// both flavours it produces, checked against the host readelf's dumps; and
// against damaged and hand-made sections.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "printcapture.h"
#include "core/startup.h"
#include "dwarfdump.h"
#include "proginfo/dwarf2.h"
#include "proginfo/types.h"
#include "storefixture.h"
#include "target/unwinder.h"

using namespace dwarftest;

namespace {

std::string Fixture(const std::string& name) { return std::string(FIXTURE_DIR) + "/" + name; }

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string NameOf(NameHandle h) {
    char text[256];
    FetchName(h, text, sizeof text);
    return text;
}

class DwarfTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        savedKind_ = ToolchainKind;
        savedPaths_ = FullModulePaths;
        ToolchainKind = ToolchainG;
        FullModulePaths = 0;
        ProgramCodeRange = {0, 0};
    }
    void TearDown() override {
        ToolchainKind = savedKind_;
        FullModulePaths = savedPaths_;
        TypeVariant = TypeVariantCoff;
        StoreTest::TearDown();
    }
    static Dwarf2SectionsRec SectionsOf(const ElfImage& elf) {
        auto at = [&](const char* name) { return Dwarf2Section{elf.Data(name), elf.Size(name)}; };
        return {at(".debug_info"), at(".debug_abbrev"), at(".debug_loc"),
                at(".debug_line"), at(".debug_str"),  at(".debug_ranges")};
    }
    // What the ELF loader does before and around the reader: the global
    // symbols first, the debug information, the lines, the sort.
    void LoadDebugInfo(const ElfImage& elf) {
        for (const ElfSymbol& s : elf.Globals) ASSERT_EQ(AddGlobalSymbol(s.Name.c_str(), s.Value, 0), 0);
        SortSymbolsByAddress();
        ASSERT_EQ(ReadDwarf2InfoFrom(SectionsOf(elf)), 0);
        ASSERT_EQ(ReadDwarf2LinesFrom(SectionsOf(elf)), 0);
        SortSymbolsByAddress();
    }
    // The scope records of a kind in order.
    static std::vector<const ScopeEntry*> Scopes(uint16_t kind) {
        std::vector<const ScopeEntry*> out;
        for (uint32_t n = 0; n < ScopeTable.Count; ++n)
            if (ScopeRecord(n)->Kind == kind) out.push_back(HeldScopeRecord(n));
        return out;
    }
    static const ScopeEntry* ScopeNamed(const std::string& name, uint16_t kind) {
        for (const ScopeEntry* e : Scopes(kind))
            if (NameOf(e->Name) == name) return e;
        return nullptr;
    }

private:
    uint16_t savedKind_ = 0, savedPaths_ = 0;
};

class DwarfFixtureTest : public DwarfTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        DwarfTest::SetUp();
        elf_ = std::make_unique<ElfImage>(Fixture(std::string(GetParam()) + ".elf"));
        info_ = std::make_unique<InfoDump>(Fixture(std::string(GetParam()) + ".info"));
        ASSERT_NE(elf_->Size(".debug_info"), 0u);
        ASSERT_FALSE(info_->Order.empty());
        LoadDebugInfo(*elf_);
    }
    std::unique_ptr<ElfImage> elf_;
    std::unique_ptr<InfoDump> info_;
};

// Every row of the line dump is in its module, with the rules of the line
// tables applied: a row repeating the previous line adds nothing, a row at
// the previous row's address replaces its line.
TEST_P(DwarfFixtureTest, LineTablesMatchTheDecodedRows) {
    std::map<std::string, std::vector<LineRow>> expected;
    std::vector<std::string> order;
    for (const auto& [file, row] : ReadLineDump(Fixture(std::string(GetParam()) + ".lines"))) {
        std::string module = Upper(file);
        if (!expected.count(module)) order.push_back(module);
        auto& rows = expected[module];
        if (!rows.empty() && rows.back().Line == row.Line) continue;
        if (!rows.empty() && rows.back().Address == row.Address) {
            rows.back().Line = row.Line;
            continue;
        }
        rows.push_back(row);
    }
    ASSERT_EQ(order, (std::vector<std::string>{"DWTYPES.C", "DWLINES.H", "DWLINES.C"}));
    EXPECT_EQ(ModuleTable.Count, 3u);
    EXPECT_STREQ(DefaultSourceName, "DWTYPES.C");
    for (const std::string& name : order) {
        ModuleEntry* m = FindModule(name.c_str(), 0);
        ASSERT_NE(m, nullptr) << name;
        const auto& rows = expected[name];
        ASSERT_EQ(m->LineCount, rows.size()) << name;
        for (uint32_t i = 0; i < rows.size(); ++i) {
            const LineEntry e = ModuleLine(m, i);
            EXPECT_EQ(e.Line, rows[i].Line) << name << " row " << i;
            EXPECT_EQ(e.Address, rows[i].Address) << name << " row " << i;
            uint32_t line = 0;
            const char* file = LineOfAddress(rows[i].Address, line);
            ASSERT_NE(file, nullptr);
            EXPECT_EQ(std::string(file), name);
            EXPECT_EQ(line, rows[i].Line);
        }
    }
}

// Compile units become unit records and functions blocks inside them, with
// the ranges of the dump; static functions get a label, global ones give the
// global symbol its function type.
TEST_P(DwarfFixtureTest, UnitsAndFunctionsHaveTheirRanges) {
    std::vector<std::string> units;
    for (uint32_t o : info_->Order) {
        const Die& d = info_->Dies.at(o);
        uint32_t low = d.Number("DW_AT_low_pc"), high = d.Number("DW_AT_high_pc");
        if (d.Tag == "DW_TAG_compile_unit") {
            const ScopeEntry* u = ScopeNamed(d.Name(), ScopeFunction);
            ASSERT_NE(u, nullptr) << d.Name();
            EXPECT_EQ(u->Where, low);
            EXPECT_EQ(u->Length, high - low);
        }
        if (d.Tag != "DW_TAG_subprogram" || !d.Has("DW_AT_low_pc")) continue;
        const ScopeEntry* f = ScopeNamed(d.Name(), ScopeBlock);
        ASSERT_NE(f, nullptr) << d.Name();
        EXPECT_EQ(f->Where, low) << d.Name();
        EXPECT_EQ(f->Length, high - low) << d.Name();
        TypeRecord r = FetchTypeRecord(f->Type);
        ASSERT_NE(r.Bytes, nullptr);
        ASSERT_GE(r.Length, 9u);
        EXPECT_EQ(r.Bytes[0], TypeFunctionRec);
        // The parameter count sits in byte 8 of the function's record.
        uint32_t params = 0;
        for (uint32_t c : info_->Order)
            if (info_->Dies.at(c).Parent == o && info_->Dies.at(c).Tag == "DW_TAG_formal_parameter") ++params;
        EXPECT_EQ(r.Bytes[8], params) << d.Name();
        // The scope searches find the function from inside its code.
        uint32_t n = FindScopeByAddress(0, ScopeFunction, low);
        ASSERT_NE(n, 0u);
        EXPECT_EQ(NameOf(ScopeRecord(n - 1)->Name), info_->Dies.at(d.Parent).Name());
        uint32_t b = BlockScopeAt(low);
        ASSERT_NE(b, 0u);
        EXPECT_EQ(NameOf(ScopeRecord(b - 1)->Name), d.Name());
        if (d.Has("DW_AT_external")) {
            uint32_t s = FindSymbolByName(d.Name().c_str(), LookupLoose);
            ASSERT_NE(s, 0u);
            EXPECT_EQ(GlobalSymbolRecord(s - 1)->Type, static_cast<uint32_t>(f->Type));
        } else {
            const ScopeEntry* label = ScopeNamed(d.Name(), ScopeStatic);
            ASSERT_NE(label, nullptr) << d.Name();
            EXPECT_EQ(label->Where, low);
        }
    }
    // While a program loads, the code range's second field is its end.
    EXPECT_EQ(ProgramCodeRange.Start, 0x1Cu);
    EXPECT_EQ(ProgramCodeRange.Length, 0x31Eu);
}

// Locals, parameters and statics become scope records with the place of
// their location expression; external variables give their global symbol
// the type. Every type has the size the dump gives it.
TEST_P(DwarfFixtureTest, VariablesHaveTheirPlacesAndTypes) {
    std::vector<const Die*> expected;
    int globals = 0;
    for (uint32_t o : info_->Order) {
        const Die& d = info_->Dies.at(o);
        if ((d.Tag != "DW_TAG_variable" && d.Tag != "DW_TAG_formal_parameter") || !d.Has("DW_AT_location")) continue;
        if (!d.Has("DW_AT_external")) {
            expected.push_back(&d);
            continue;
        }
        uint32_t s = FindSymbolByName(d.Name().c_str(), LookupLoose);
        ASSERT_NE(s, 0u) << d.Name();
        EXPECT_EQ(TypeSize(GlobalSymbolRecord(s - 1)->Type), info_->SizeOf(d.Ref("DW_AT_type"))) << d.Name();
        ++globals;
    }
    // The variable records in order (labels of static functions left out).
    std::vector<const ScopeEntry*> actual;
    for (uint32_t n = 0; n < ScopeTable.Count; ++n) {
        const ScopeEntry* e = HeldScopeRecord(n);
        if (e->Kind < ScopeStatic || e->Kind > ScopeRegisterVar) continue;
        TypeRecord r = FetchTypeRecord(e->Type);
        if (r.Bytes && r.Bytes[0] == TypeFunctionRec) continue;
        actual.push_back(e);
    }
    EXPECT_EQ(globals, 8);
    ASSERT_EQ(actual.size(), expected.size());
    EXPECT_EQ(actual.size(), 12u);
    for (size_t i = 0; i < expected.size(); ++i) {
        const Die& d = *expected[i];
        const ScopeEntry* e = actual[i];
        EXPECT_EQ(NameOf(e->Name), d.Name());
        const std::string& loc = d.Attrs.at("DW_AT_location");
        std::string op = loc.substr(loc.find("DW_OP_"));
        if (op.rfind("DW_OP_fbreg: ", 0) == 0) {
            // The compiler's frame base is the stack pointer at the
            // function's entry (readelf --debug-dump=loc: sp, then r29 plus
            // what the prologue allocated): the place is counted from there.
            EXPECT_EQ(e->Kind, ScopeFrameVar) << d.Name();
            EXPECT_EQ(static_cast<int32_t>(e->Where), std::stoi(op.substr(13))) << d.Name();
            EXPECT_EQ(e->Extra, CallSpBase) << d.Name();
        } else {
            ASSERT_EQ(op.rfind("DW_OP_addr: ", 0), 0u) << op;
            EXPECT_EQ(e->Kind, ScopeStatic) << d.Name();
            EXPECT_EQ(e->Where, std::stoul(op.substr(12), nullptr, 16)) << d.Name();
        }
        EXPECT_EQ(TypeSize(e->Type), info_->SizeOf(d.Ref("DW_AT_type"))) << d.Name();
    }
    // The parameters and statics of a function are found by name from inside
    // its code (without stack analysis the frame is the innermost scope of
    // the address), the unit's statics from anywhere in the unit.
    const uint16_t savedToolchain = ToolchainKind;
    ToolchainKind = ToolchainNoAnalysis;
    const ScopeEntry* walk = ScopeNamed("walk", ScopeBlock);
    ASSERT_NE(walk, nullptr);
    for (auto [name, kind] : {std::pair{"limit", ScopeFrameVar}, std::pair{"calls", ScopeStatic}}) {
        uint32_t n = FindLocalByName(name, walk->Where + 4);
        ASSERT_NE(n, 0u) << name;
        EXPECT_EQ(ScopeRecord(n - 1)->Kind, kind) << name;
    }
    // limit: DW_OP_fbreg -16, from the stack pointer at walk's entry (16
    // above the one after the prologue, where limit is at 0[sp]).
    EXPECT_EQ(ScopeRecord(FindLocalByName("limit", walk->Where + 4) - 1)->Where, static_cast<uint32_t>(-16));
    uint32_t inner = FindLocalByName("inner_local", ScopeNamed("helper", ScopeBlock)->Where + 0x30);
    EXPECT_NE(inner, 0u);
    EXPECT_EQ(FindLocalByName("inner_local", ScopeNamed("helper", ScopeBlock)->Where + 4), 0u);
    EXPECT_NE(FindStaticByName("ratio", walk->Where + 4), 0u);
    ToolchainKind = savedToolchain;
}

// Structures, unions and their members: offsets, bit fields, member types.
TEST_P(DwarfFixtureTest, StructureMembersMatchTheDump) {
    int members = 0;
    for (uint32_t o : info_->Order) {
        const Die& s = info_->Dies.at(o);
        if (s.Tag != "DW_TAG_structure_type" && s.Tag != "DW_TAG_union_type") continue;
        uint32_t type = FindStructByTag(s.Name().c_str());
        ASSERT_NE(type, 0u) << s.Name();
        EXPECT_EQ(TypeSize(type), s.Number("DW_AT_byte_size"));
        for (uint32_t c : info_->Order) {
            const Die& m = info_->Dies.at(c);
            if (m.Parent != o || m.Tag != "DW_TAG_member") continue;
            TypeMember member;
            ASSERT_TRUE(FindMemberOfType(type, m.Name().c_str(), member)) << m.Name();
            uint32_t offset = 0;
            if (m.Has("DW_AT_data_member_location")) {
                const std::string& v = m.Attrs.at("DW_AT_data_member_location");
                offset = static_cast<uint32_t>(std::stoul(v.substr(v.find("plus_uconst: ") + 13)));
            }
            EXPECT_EQ(member.Offset, offset) << m.Name();
            uint32_t bits = m.Number("DW_AT_bit_size");
            uint32_t expectedField =
                bits ? bits << 8 | (m.Number("DW_AT_byte_size") * 8 - m.Number("DW_AT_bit_offset") - bits) : 0;
            EXPECT_EQ(member.BitField, expectedField) << m.Name();
            if (!bits) { EXPECT_EQ(TypeSize(member.Type), info_->SizeOf(m.Ref("DW_AT_type"))) << m.Name(); }
            ++members;
        }
    }
    EXPECT_EQ(members, 11);
}

TEST_P(DwarfFixtureTest, TypeNamesPrintInCForm) {
    struct Case {
        const char* Variable;
        const char* Printed;
    };
    const Case cases[] = {
        {"_nodes", "(struct node[4])"}, {"_total", "(uint)"},     {"_paint", "(enum colour)"},
        {"_pun", "(union either)"},     {"_greeting", "(char*)"}, {"_bytes", "(uchar[10])"},
        {"_level", "(short)"},
    };
    for (const Case& c : cases) {
        uint32_t s = FindSymbolByName(c.Variable, LookupExact);
        ASSERT_NE(s, 0u) << c.Variable;
        uint32_t type = GlobalSymbolRecord(s - 1)->Type;
        EXPECT_EQ(Printed([&] { PrintTypePrefix(type); }), c.Printed) << c.Variable;
    }
    TypeMember grid;
    ASSERT_TRUE(FindMemberOfType(FindStructByTag("node"), "grid", grid));
    EXPECT_EQ(Printed([&] { PrintTypePrefix(grid.Type); }), "(int[2][3])");
    EXPECT_EQ(TypeSize(grid.Type), 24u);
    EXPECT_EQ(TypeSize(ElementType(grid.Type)), 12u);
    // The enumerators follow the enumeration's name: RED 0, GREEN 5, BLUE -2.
    uint32_t paint = GlobalSymbolRecord(FindSymbolByName("_paint", LookupExact) - 1)->Type;
    TypeRecord r = FetchTypeRecord(ResolveTypeRef(paint));
    ASSERT_NE(r.Bytes, nullptr);
    std::string bytes(reinterpret_cast<const char*>(r.Bytes), r.Length);
    EXPECT_NE(bytes.find(std::string("\x82\x03RED\x88\x00", 7)), std::string::npos);
    EXPECT_NE(bytes.find(std::string("\x82\x05GREEN\x88\x05", 9)), std::string::npos);
    EXPECT_NE(bytes.find(std::string("\x82\x04" "BLUE\x90\xFE\xFF\xFF\xFF", 11)), std::string::npos);
}

// The unwinder reads a function's return type and parameter count from the
// function type record the reader wrote for it (the count patched in after
// the parameters were read).
TEST_P(DwarfFixtureTest, FunctionTypeRecordsGiveReturnTypeAndParameterCount) {
    struct Case {
        const char* Function;
        const char* Returns;
        uint16_t Parameters;
    };
    const Case cases[] = {
        {"_walk", "(uint)", 2}, {"_twice", "(int)", 1}, {"_main", "(int)", 0},
        {"_bump", "(int)", 0},   // no return type in the entry: int
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Function);
        const uint32_t s = FindSymbolByName(c.Function, LookupExact);
        ASSERT_NE(s, 0u);
        const SymbolEntry* symbol = GlobalSymbolRecord(s - 1);
        // Inside the function, as a backtrace finds it.
        ASSERT_NE(FindFunctionAt(symbol->Value + 2), 0u);
        EXPECT_EQ(Unwinder.FuncStart, symbol->Value);
        ASSERT_EQ(Unwinder.FuncType, symbol->Type);
        uint32_t returnType = 0xDEAD;
        uint16_t parameters = 0xDEAD;
        ReadFunctionTypeInfo(Unwinder.FuncType, &returnType, &parameters);
        EXPECT_EQ(parameters, c.Parameters);
        EXPECT_EQ(Printed([&] { PrintTypePrefix(returnType); }), c.Returns);
    }
    // Numbers without a function record give nothing.
    for (uint32_t type : {0u, BasicType(BaseInt), GlobalSymbolRecord(FindSymbolByName("_paint", LookupExact) - 1)->Type,
                          0xFFFFFFFFu}) {
        uint32_t returnType = 7;
        uint16_t parameters = 7;
        ReadFunctionTypeInfo(type, &returnType, &parameters);
        EXPECT_EQ(returnType, 0u) << type;
        EXPECT_EQ(parameters, 0u) << type;
    }
}

INSTANTIATE_TEST_SUITE_P(BothFlavours, DwarfFixtureTest, ::testing::Values("dwarf_classic", "dwarf_plain"));

// The same program optimised: variables that live in registers only for a
// while have their location lists, each range with its own place; a range
// where the value is computed has none.
TEST_F(DwarfTest, OptimisedProgramKeepsWhatHasAPlace) {
    ElfImage elf(Fixture("dwarf_o2.elf"));
    ASSERT_NE(elf.Size(".debug_loc"), 0u);
    LoadDebugInfo(elf);
    EXPECT_EQ(ModuleTable.Count, 3u);
    EXPECT_EQ(Printed([] { PrintTypePrefix(GlobalSymbolRecord(FindSymbolByName("_nodes", LookupExact) - 1)->Type); }),
              "(struct node[4])");
    const uint32_t walk = GlobalSymbolRecord(FindSymbolByName("_walk", LookupExact) - 1)->Value;
    const uint32_t mainStart = GlobalSymbolRecord(FindSymbolByName("_main", LookupExact) - 1)->Value;
    struct Case {
        const char* Name;
        uint32_t Entry;      // the function's first instruction
        uint32_t Register;   // its place there; all-ones: none
    };
    const Case cases[] = {
        {"n", walk, 6}, {"limit", walk, 7},   // walk's parameters
        {"count", walk, ~0u},                 // walk: 0 until the loop runs
        {"i", mainStart, ~0u},                // main: the loop counter as a constant
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const ScopeEntry* e = nullptr;
        for (uint32_t n = 0; n < ScopeTable.Count; ++n)
            if (NameOf(ScopeRecord(n)->Name) == c.Name) e = HeldScopeRecord(n);
        ASSERT_NE(e, nullptr);
        ASSERT_TRUE(HasLocationList(e));
        ScopeLocationRec place{};
        if (c.Register == ~0u) {
            EXPECT_FALSE(ScopeLocationAt(e, c.Entry, place));
            continue;
        }
        ASSERT_TRUE(ScopeLocationAt(e, c.Entry, place));
        EXPECT_EQ(place.Kind, ScopeRegisterVar);
        EXPECT_EQ(place.Where, c.Register);
    }
    uint32_t returnType = 0;
    uint16_t parameters = 0;
    ReadFunctionTypeInfo(GlobalSymbolRecord(FindSymbolByName("_walk", LookupExact) - 1)->Type, &returnType, &parameters);
    EXPECT_EQ(parameters, 2);
}

// ---------------------------------------------------------------- damaged input

// Cutting the sections anywhere, or changing any byte, never reads outside
// them; cut sections give bad format.
TEST_F(DwarfTest, DamagedSectionsNeverReadOutsideThem) {
    ElfImage elf(Fixture("dwarf_plain.elf"));
    Dwarf2SectionsRec whole = SectionsOf(elf);
    struct Part {
        Dwarf2Section Dwarf2SectionsRec::*Member;
        bool CutIsBad;
    };
    const Part parts[] = {
        {&Dwarf2SectionsRec::Info, true}, {&Dwarf2SectionsRec::Abbrev, true}, {&Dwarf2SectionsRec::Line, true},
        // Only the first entry of each location list is read: a cut behind
        // it may leave nothing missing.
        {&Dwarf2SectionsRec::Str, true},  {&Dwarf2SectionsRec::Loc, false},
    };
    for (const Part& part : parts) {
        const Dwarf2Section full = whole.*part.Member;
        for (uint32_t cut = 0; cut < full.Size; cut += 7) {
            // A copy of exactly the cut length, so that the sanitizer sees any overrun.
            std::vector<uint8_t> copy(full.Data, full.Data + cut);
            Dwarf2SectionsRec s = whole;
            s.*part.Member = {copy.empty() ? reinterpret_cast<const uint8_t*>("") : copy.data(), cut};
            ResetSymbolTables();
            int info = ReadDwarf2InfoFrom(s);
            int lines = ReadDwarf2LinesFrom(s);
            bool isLine = part.Member == &Dwarf2SectionsRec::Line;
            if (cut == 0 && (part.Member == &Dwarf2SectionsRec::Info || isLine)) continue;  // no section
            int result = isLine ? lines : info;
            if (part.CutIsBad)
                EXPECT_EQ(result, 2) << "cut at " << cut;
            else
                EXPECT_TRUE(result == 0 || result == 2) << "cut at " << cut;
        }
        for (uint32_t at = 0; at < full.Size; ++at) {
            std::vector<uint8_t> copy(full.Data, full.Data + full.Size);
            copy[at] ^= static_cast<uint8_t>(0x5A + at);
            Dwarf2SectionsRec s = whole;
            s.*part.Member = {copy.data(), full.Size};
            ResetSymbolTables();
            int info = ReadDwarf2InfoFrom(s);
            int lines = ReadDwarf2LinesFrom(s);
            EXPECT_TRUE(info == 0 || info == 2 || info == 3) << at;
            EXPECT_TRUE(lines == 0 || lines == 2 || lines == 3) << at;
        }
    }
}

// ---------------------------------------------------------------- hand-made sections

// Builds small sections byte by byte.
struct Bytes {
    std::vector<uint8_t> B;
    Bytes& u8(uint32_t v) { B.push_back(static_cast<uint8_t>(v)); return *this; }
    Bytes& u16(uint32_t v) { return u8(v).u8(v >> 8); }
    Bytes& u32(uint32_t v) { return u16(v).u16(v >> 16); }
    Bytes& uleb(uint32_t v) {
        do {
            uint8_t b = v & 0x7F;
            v >>= 7;
            u8(v ? b | 0x80 : b);
        } while (v);
        return *this;
    }
    Bytes& sleb(int32_t v) {
        for (;;) {
            const uint8_t b = v & 0x7F;
            v >>= 7;
            if ((v == 0 && !(b & 0x40)) || (v == -1 && (b & 0x40))) return u8(b);
            u8(b | 0x80);
        }
    }
    Bytes& str(const char* s) {
        while (*s) u8(static_cast<uint8_t>(*s++));
        return u8(0);
    }
    Bytes& raw(std::initializer_list<uint8_t> v) { B.insert(B.end(), v); return *this; }
};

// A unit: the 11-byte header and the entries.
std::vector<uint8_t> Unit(const Bytes& entries) {
    Bytes u;
    u.u32(static_cast<uint32_t>(entries.B.size() + 7)).u16(2).u32(0).u8(4);
    u.B.insert(u.B.end(), entries.B.begin(), entries.B.end());
    return u.B;
}

// Abbreviations: 1 compile unit (name), 2 structure (byte size) with
// children, 3 variable (name, type ref4, location block1), 4 base type
// (byte size, encoding), 5 subprogram (name, low, high), 6 an entry with an
// attribute name outside every accepted range, 7 an entry with an unknown
// form, 8 member (name, type ref4, member location block1), 9 subprogram
// (name, low, high) with children, 10 formal parameter (name, type ref4,
// location block1).
std::vector<uint8_t> Abbrevs() {
    Bytes a;
    a.uleb(1).uleb(0x11).u8(1).raw({0x03, 0x08, 0, 0});
    a.uleb(2).uleb(0x13).u8(1).raw({0x0B, 0x0B, 0, 0});
    a.uleb(3).uleb(0x34).u8(0).raw({0x03, 0x08, 0x49, 0x13, 0x02, 0x0A, 0, 0});
    a.uleb(4).uleb(0x24).u8(0).raw({0x0B, 0x0B, 0x3E, 0x0B, 0, 0});
    a.uleb(5).uleb(0x2E).u8(0).raw({0x03, 0x08, 0x11, 0x01, 0x12, 0x01, 0, 0});
    a.uleb(6).uleb(0x34).u8(0).uleb(0x1000).u8(0x0B).raw({0, 0});
    a.uleb(7).uleb(0x34).u8(0).raw({0x03, 0x02, 0, 0});
    a.uleb(8).uleb(0x0D).u8(0).raw({0x03, 0x08, 0x49, 0x13, 0x38, 0x0A, 0, 0});
    a.uleb(9).uleb(0x2E).u8(1).raw({0x03, 0x08, 0x11, 0x01, 0x12, 0x01, 0, 0});
    a.uleb(10).uleb(0x05).u8(0).raw({0x03, 0x08, 0x49, 0x13, 0x02, 0x0A, 0, 0});
    a.u8(0);
    return a.B;
}

int ReadInfo(const std::vector<uint8_t>& info, const std::vector<uint8_t>& abbrev) {
    Dwarf2SectionsRec s{};
    s.Info = {info.data(), static_cast<uint32_t>(info.size())};
    s.Abbrev = {abbrev.data(), static_cast<uint32_t>(abbrev.size())};
    return ReadDwarf2InfoFrom(s);
}

TEST_F(DwarfTest, BadStructureGivesBadFormat) {
    struct Case {
        const char* What;
        std::function<void(Bytes&)> Entries;
        int Result;
    };
    auto variable = [](Bytes& e, std::initializer_list<uint8_t> location) {
        e.uleb(3).str("v").u32(19);   // the base type right after the unit's entry
        e.u8(static_cast<uint8_t>(location.size())).raw(location);
    };
    const Case cases[] = {
        {"32 nested structures", [](Bytes& e) { for (int i = 0; i < 32; ++i) e.uleb(2).u8(4); for (int i = 0; i < 32; ++i) e.u8(0); }, 0},
        {"33 nested structures", [](Bytes& e) { for (int i = 0; i < 33; ++i) e.uleb(2).u8(4); for (int i = 0; i < 33; ++i) e.u8(0); }, 2},
        // Entries below the nesting limit are left out; the rest is kept.
        {"129 nested entries", [](Bytes& e) { for (int i = 0; i < 129; ++i) e.uleb(1).str(""); }, 0},
        {"an unknown code", [](Bytes& e) { e.uleb(9); }, 2},
        {"an attribute name outside the ranges", [](Bytes& e) { e.uleb(6).u8(1); }, 2},
        {"an unknown form", [](Bytes& e) { e.uleb(7).u8(1); }, 2},
        {"a location running past its block", [&](Bytes& e) { variable(e, {0x03, 0x00}); }, 2},
        {"an operand running past the location", [&](Bytes& e) { variable(e, {0x91}); }, 2},
        {"a member offset that is computed",
         [](Bytes& e) { e.uleb(2).u8(4).uleb(8).str("m").u32(19).u8(1).u8(0x30).u8(0); }, 2},
        {"DW_OP_piece ends the expression", [&](Bytes& e) { variable(e, {0x55, 0x93, 0x04, 0x06}); }, 0},
        {"a type reference outside the unit", [](Bytes& e) { e.uleb(3).str("v").u32(0x7FFF).u8(1).u8(0x50); }, 2},
        {"a base type of encoding 0x20", [](Bytes& e) { e.uleb(4).u8(4).u8(0x20); }, 2},
    };
    for (const Case& c : cases) {
        ResetSymbolTables();
        Bytes e;
        e.uleb(1).str("unit.c");
        e.uleb(4).u8(4).u8(5);   // int, at unit offset 19
        c.Entries(e);
        e.u8(0);
        EXPECT_EQ(ReadInfo(Unit(e), Abbrevs()), c.Result) << c.What;
    }
}

// An attribute the reader has no use for (here DW_AT_decl_line) is passed
// over in whatever form it comes, fixed-size or not, and the entry's other
// attributes and the next entry read as they stand.
TEST_F(DwarfTest, AttributesTheReaderDoesNotUseArePassedOverInEveryForm) {
    const struct {
        uint8_t Form;
        std::vector<uint8_t> Value;
    } cases[] = {
        {0x01, {0x83, 0x83, 0x83, 0x83}},                          // addr
        {0x05, {0x83, 0x83}},                                      // data2
        {0x06, {0x83, 0x83, 0x83, 0x83}},                          // data4
        {0x07, {0x83, 0x83, 0x83, 0x83, 0x83, 0x83, 0x83, 0x83}},  // data8
        {0x0B, {0x83}},                                            // data1
        {0x0C, {0x01}},                                            // flag
        {0x10, {0x83, 0x83, 0x83, 0x83}},                          // ref_addr
        {0x11, {0x83}},                                            // ref1
        {0x12, {0x83, 0x83}},                                      // ref2
        {0x13, {0x83, 0x83, 0x83, 0x83}},                          // ref4
        {0x14, {0x83, 0x83, 0x83, 0x83, 0x83, 0x83, 0x83, 0x83}},  // ref8
        {0x17, {0x83, 0x83, 0x83, 0x83}},                          // sec_offset
        {0x19, {}},                                                // flag_present
        {0x20, {0x83, 0x83, 0x83, 0x83, 0x83, 0x83, 0x83, 0x83}},  // ref_sig8
        {0x0F, {0x83, 0x83, 0x01}},                                // udata
        {0x0D, {0xFF, 0x7F}},                                      // sdata
        {0x08, {0x83, 0x83, 0x00}},                                // string
        {0x0A, {0x02, 0x83, 0x83}},                                // block1
        {0x03, {0x01, 0x00, 0x83}},                                // block2
        {0x16, {0x05, 0x83, 0x83}},                                // indirect: data2
    };
    for (const auto& c : cases) {
        ResetSymbolTables();
        std::vector<uint8_t> abbrev = Abbrevs();
        abbrev.pop_back();
        Bytes a;   // 11: a variable with name, decl_line, type and location
        a.uleb(11).uleb(0x34).u8(0).raw({0x03, 0x08, 0x3B}).u8(c.Form).raw({0x49, 0x13, 0x02, 0x0A, 0, 0}).u8(0);
        abbrev.insert(abbrev.end(), a.B.begin(), a.B.end());
        Bytes e;
        e.uleb(1).str("unit.c");
        e.uleb(4).u8(4).u8(5);   // int, at unit offset 19
        e.uleb(11).str("v");
        e.B.insert(e.B.end(), c.Value.begin(), c.Value.end());
        e.u32(19).u8(5).raw({0x03, 0x00, 0x10, 0x00, 0x00});   // DW_OP_addr 0x1000
        e.uleb(3).str("w").u32(19).u8(5).raw({0x03, 0x00, 0x20, 0x00, 0x00});
        e.u8(0);
        ASSERT_EQ(ReadInfo(Unit(e), abbrev), 0) << int(c.Form);
        const ScopeEntry* v = ScopeNamed("v", ScopeStatic);
        const ScopeEntry* w = ScopeNamed("w", ScopeStatic);
        ASSERT_TRUE(v && w) << int(c.Form);
        EXPECT_EQ(v->Where, 0x1000u) << int(c.Form);
        EXPECT_EQ(w->Where, 0x2000u) << int(c.Form);
        EXPECT_EQ(v->Type, w->Type) << int(c.Form);
    }
}

// A member whose type is the structure being defined (a damaged reference:
// no structure holds itself by value) gets the placeholder type instead;
// a pointer to the structure stays a pointer.
TEST_F(DwarfTest, AMemberOfItsOwnStructureTypeIsRefused) {
    Bytes e;
    e.uleb(1).str("unit.c");
    e.uleb(4).u8(4).u8(5);                                    // int, at unit offset 19
    e.uleb(2).u8(8);                                          // the structure, at 22
    e.uleb(8).str("self").u32(22).u8(2).u8(0x23).u8(0);       // a member of its own type
    e.uleb(8).str("n").u32(19).u8(2).u8(0x23).u8(4);
    e.u8(0);
    e.u8(0);
    ASSERT_EQ(ReadInfo(Unit(e), Abbrevs()), 0);
    int structures = 0;
    for (uint32_t type = FirstTypeNumber; type < FirstTypeNumber + SymbolStore.TypeCount; ++type) {
        TypeMemberWalk walk;
        if (!BeginMembers(type, walk)) continue;
        ++structures;
        TypeMember m;
        ASSERT_TRUE(NextMember(walk, m));
        EXPECT_NE(ResolveTypeRef(m.Type), type);
        EXPECT_EQ(m.Type, BasicType(BaseUInt));
        ASSERT_TRUE(NextMember(walk, m));
        EXPECT_EQ(m.Offset, 4u);
    }
    EXPECT_EQ(structures, 1);
}

// Optimised code describes some variables by computed values or through
// pointers: such a variable has no place. It is kept without one (not
// available at any PC): a unit's variable as a static of the unit, a
// function's as a local; the rest is read as usual.
TEST_F(DwarfTest, VariablesWithoutAFollowableLocationHaveNoPlace) {
    auto variable = [](Bytes& e, uint32_t abbrev, const char* name, std::initializer_list<uint8_t> location) {
        e.uleb(abbrev).str(name).u32(19);
        e.u8(static_cast<uint8_t>(location.size())).raw(location);
    };
    Bytes e;
    e.uleb(1).str("unit.c");
    e.uleb(4).u8(4).u8(5);   // int, at unit offset 19
    variable(e, 3, "constant", {0x30, 0x9F});                   // DW_OP_lit0 DW_OP_stack_value
    variable(e, 3, "through_pointer", {0x91, 0x04, 0x06});      // DW_OP_fbreg 4 DW_OP_deref
    variable(e, 3, "sum", {0x56, 0x93, 0x04, 0x31, 0x9F, 0x93, 0x04});   // a register, then a constant piece
    variable(e, 3, "pair", {0x56, 0x93, 0x04, 0x58, 0x93, 0x04});        // r6 and r8
    variable(e, 3, "kept", {0x03, 0x00, 0x10, 0x00, 0x00});     // DW_OP_addr 0x1000
    e.uleb(9).str("f").u32(0x100).u32(0x180);
    variable(e, 10, "gone", {0x34, 0x9F});                      // DW_OP_lit4 DW_OP_stack_value
    variable(e, 10, "in_r6", {0x56});
    e.u8(0);
    e.u8(0);
    ASSERT_EQ(ReadInfo(Unit(e), Abbrevs()), 0);

    // The unit's variables are its statics still, with no place anywhere.
    for (const char* name : {"constant", "through_pointer", "sum"}) {
        const ScopeEntry* e = ScopeNamed(name, ScopeStatic);
        ASSERT_NE(e, nullptr) << name;
        ASSERT_TRUE(HasLocationList(e)) << name;
        ScopeLocationRec place{};
        EXPECT_FALSE(ScopeLocationAt(e, 0x140, place)) << name;
        for (uint32_t n = 0; n < ScopeTable.Count; ++n) {
            if (HeldScopeRecord(n) == e) continue;
            EXPECT_NE(NameOf(ScopeRecord(n)->Name), name) << "record " << n;
        }
    }
    const ScopeEntry* gone = ScopeNamed("gone", ScopeFrameVar);
    ASSERT_NE(gone, nullptr);
    ASSERT_TRUE(HasLocationList(gone));
    ScopeLocationRec place{};
    for (const uint32_t pc : {0x100u, 0x140u}) EXPECT_FALSE(ScopeLocationAt(gone, pc, place));
    const ScopeEntry* kept = ScopeNamed("kept", ScopeStatic);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->Where, 0x1000);
    ASSERT_NE(ScopeNamed("in_r6", ScopeRegisterVar), nullptr);
    const ScopeEntry* pair = ScopeNamed("pair", ScopeRegisterVar);   // its second word in r8
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->Where, 6u);
    EXPECT_EQ(pair->Extra, 9u);
    // The parameter without a place counts in the function's type.
    const ScopeEntry* f = ScopeNamed("f", ScopeStatic);
    ASSERT_NE(f, nullptr);
    uint32_t returnType = 0;
    uint16_t parameters = 0;
    ReadFunctionTypeInfo(f->Type, &returnType, &parameters);
    EXPECT_EQ(parameters, 2);
}

TEST_F(DwarfTest, LocationExpressionsGiveKindAndPlace) {
    struct Case {
        std::vector<uint8_t> Expression;
        uint16_t Kind;
        uint32_t Where;
        uint32_t BaseRegister;
    };
    const Case cases[] = {
        {{0x03, 0x78, 0x56, 0x34, 0x12}, ScopeStatic, 0x12345678, 0},
        {{0x91, 0x74}, ScopeFrameVar, static_cast<uint32_t>(-12), 0},
        {{0x56}, ScopeRegisterVar, 6, 0},
        {{0x90, 0x1D}, ScopeRegisterVar, 29, 0},
        {{0x8D, 0x08}, ScopeFrameVar, 8, 30},   // breg29 + 8
        {{0x23, 0x90, 0x01}, ScopeFrameVar, 0x90, 0},
        {{0x96, 0x91, 0x10}, ScopeFrameVar, 16, 0},   // DW_OP_nop skipped
    };
    for (const Case& c : cases) {
        Dwarf2EntryRec e{};
        e.Scope.Kind = ScopeFrameVar;
        EXPECT_EQ(Dwarf2Location(c.Expression.data(), static_cast<uint32_t>(c.Expression.size()), e), 0);
        EXPECT_EQ(e.Scope.Kind, c.Kind);
        EXPECT_EQ(e.Scope.Where, c.Where);
        EXPECT_EQ(e.BaseRegister, c.BaseRegister);
        EXPECT_EQ(e.LocationSeen, 1);
    }
    struct Refused {
        std::vector<uint8_t> Expression;
        int Result;
    };
    const Refused refused[] = {
        {{0x30}, Dwarf2LocationUnsupported},                    // DW_OP_lit0
        {{0x4F, 0x9F}, Dwarf2LocationUnsupported},              // DW_OP_lit31 DW_OP_stack_value
        {{0x91, 0x08, 0x06}, Dwarf2LocationUnsupported},        // DW_OP_fbreg 8 DW_OP_deref
        {{0x0B, 0x34, 0x12}, Dwarf2LocationUnsupported},        // DW_OP_const2s
        {{0x92, 0x03, 0x04}, Dwarf2LocationUnsupported},        // DW_OP_bregx
        {{0x03, 0x00, 0x10}, Dwarf2LocationBad},                // an address cut short
        {{0x56, 0x91}, Dwarf2LocationBad},                      // an offset missing
        {{0xF3, 0x01, 0x56, 0x9F}, Dwarf2LocationUnsupported},  // a register's value at the entry
        {{0x91, 0x08, 0x93, 0x04, 0x56, 0x93, 0x04}, Dwarf2LocationUnsupported},  // memory, then a register
    };
    for (const Refused& c : refused) {
        Dwarf2EntryRec e{};
        EXPECT_EQ(Dwarf2Location(c.Expression.data(), static_cast<uint32_t>(c.Expression.size()), e), c.Result)
            << static_cast<int>(c.Expression[0]);
    }
}

TEST_F(DwarfTest, LebNumbers) {
    struct Case {
        std::vector<uint8_t> In;
        uint32_t Unsigned;
        int32_t Signed;
    };
    const Case cases[] = {
        {{0x02}, 2, 2},
        {{0x3F}, 63, 63},
        {{0x40}, 64, -64},
        {{0x7F}, 127, -1},
        {{0x80, 0x01}, 128, 128},
        {{0xE5, 0x8E, 0x26}, 624485, 624485},
        {{0xC0, 0xBB, 0x78}, 0x1E1DC0, -123456},
        // Five bytes whose last has bit 6 set: 35 bits read, no extension beyond bit 31.
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x4F}, 0xFFFFFFFF, -1},
        {{0x80, 0x80, 0x80, 0x80, 0x40}, 0, 0},
    };
    for (const Case& c : cases) {
        bool ok = true;
        const uint8_t* p = c.In.data();
        EXPECT_EQ(ReadULEB128(p, p + c.In.size(), ok), c.Unsigned);
        EXPECT_EQ(p, c.In.data() + c.In.size());
        p = c.In.data();
        EXPECT_EQ(ReadSLEB128(p, p + c.In.size(), ok), c.Signed);
        EXPECT_TRUE(ok);
        // The cursor's reads (one-byte numbers taken without the loop) agree.
        ByteCursor u{c.In.data(), c.In.data() + c.In.size()};
        EXPECT_EQ(u.Uleb(), c.Unsigned);
        ByteCursor s{c.In.data(), c.In.data() + c.In.size()};
        EXPECT_EQ(s.Sleb(), c.Signed);
        EXPECT_TRUE(u.Ok && s.Ok && !u.Left() && !s.Left());
    }
    const uint8_t open[] = {0x80, 0x80};
    bool ok = true;
    const uint8_t* p = open;
    ReadULEB128(p, open + 2, ok);
    EXPECT_FALSE(ok);
}

// A line program header with the given opcode base and body.
std::vector<uint8_t> LineProgram(uint8_t opcodeBase, uint8_t minInst, const Bytes& body, uint16_t version = 2,
                                 const std::vector<const char*>& files = {"a.c", "b.h"}) {
    Bytes h;
    h.u8(minInst).u8(1).u8(static_cast<uint8_t>(-5)).u8(14).u8(opcodeBase);
    static const uint8_t lengths[] = {0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 1};
    for (int i = 1; i < opcodeBase; ++i) h.u8(i <= 12 ? lengths[i - 1] : 0);
    h.u8(0);                                   // no include directories
    for (const char* file : files) h.str(file).uleb(0).uleb(0).uleb(0);
    h.u8(0);
    Bytes p;
    p.u32(static_cast<uint32_t>(2 + 4 + h.B.size() + body.B.size())).u16(version).u32(static_cast<uint32_t>(h.B.size()));
    p.B.insert(p.B.end(), h.B.begin(), h.B.end());
    p.B.insert(p.B.end(), body.B.begin(), body.B.end());
    return p.B;
}

int ReadLines(const std::vector<uint8_t>& line) {
    Dwarf2SectionsRec s{};
    s.Line = {line.data(), static_cast<uint32_t>(line.size())};
    int r = ReadDwarf2LinesFrom(s);
    SortSymbolsByAddress();
    return r;
}

std::vector<std::pair<uint32_t, uint32_t>> RowsOf(const char* module) {
    std::vector<std::pair<uint32_t, uint32_t>> rows;
    if (ModuleEntry* m = FindModule(module, 0))
        for (uint32_t i = 0; i < m->LineCount; ++i) rows.push_back({ModuleLine(m, i).Line, ModuleLine(m, i).Address});
    return rows;
}

// The rows of one line program under several opcode bases, stated as
// literals: const_add_pc advances by (255 - base) / 14 instructions, 17 for
// bases 10 and 13 and 16 for base 18 (where 256 in place of 255 would give 17).
TEST_F(DwarfTest, LineProgramOpcodes) {
    using Rows = std::vector<std::pair<uint32_t, uint32_t>>;
    const struct {
        uint8_t Base;
        uint32_t AfterConst;   // the address of the row of b.h
    } cases[] = {{10, 0x103C}, {13, 0x103C}, {18, 0x103A}};
    for (const auto& c : cases) {
        const uint8_t base = c.Base;
        ResetSymbolTables();
        Bytes b;
        b.u8(0).uleb(5).u8(2).u32(0x1000);      // set_address
        b.u8(1);                                // copy: line 1 at 0x1000
        b.u8(3).uleb(9);                        // advance_line: 10
        b.u8(9).u16(0x10);                      // fixed_advance_pc, unscaled
        b.u8(1);                                // line 10 at 0x1010
        b.u8(base + 14 * 2 + 7);                // special: address += 2 x 2, line += -5 + 7
        if (base >= 13) b.u8(10).u8(12).uleb(3);// prologue_end, set_isa with its operand
        b.u8(8);                                // const_add_pc
        b.u8(2).uleb(3);                        // advance_pc: 3 x 2
        b.u8(4).uleb(2);                        // set_file b.h
        b.u8(5).uleb(7).u8(6).u8(7);            // column, negate_stmt, basic_block
        b.u8(1);
        b.u8(0).uleb(1).u8(1);                  // end_sequence
        b.u8(0).uleb(3).u8(0x80).u16(0);        // an unknown extended opcode is skipped
        ASSERT_EQ(ReadLines(LineProgram(base, 2, b)), 0) << int(base);
        EXPECT_EQ(RowsOf("A.C"), (Rows{{1, 0x1000}, {10, 0x1010}, {12, 0x1014}})) << int(base);
        EXPECT_EQ(RowsOf("B.H"), (Rows{{12, c.AfterConst}})) << int(base);
    }
}

// A file number names the file of its own line program: the same number in
// the next program (after a last sequence left without its end) is another
// file, and two numbers of one program that name the same file keep one
// module.
TEST_F(DwarfTest, FileNumbersAreThoseOfTheirOwnLineProgram) {
    using Rows = std::vector<std::pair<uint32_t, uint32_t>>;
    Bytes first;
    first.u8(0).uleb(5).u8(2).u32(0x1000);     // set_address
    first.u8(4).uleb(2).u8(1);                 // b.h, line 1 at 0x1000; no end_sequence
    Bytes second;
    second.u8(0).uleb(5).u8(2).u32(0x2000);
    second.u8(4).uleb(2).u8(3).uleb(4).u8(1);  // d.h, line 5 at 0x2000
    second.u8(4).uleb(1).u8(9).u16(4).u8(1);   // c.c, line 5 at 0x2004
    second.u8(4).uleb(3).u8(9).u16(4).u8(3).uleb(1).u8(1);  // c.c again as file 3: line 6 at 0x2008
    second.u8(0).uleb(1).u8(1);                // end_sequence
    std::vector<uint8_t> section = LineProgram(10, 1, first);
    const std::vector<uint8_t> next = LineProgram(10, 1, second, 2, {"c.c", "d.h", "c.c"});
    section.insert(section.end(), next.begin(), next.end());
    ASSERT_EQ(ReadLines(section), 0);
    EXPECT_EQ(RowsOf("B.H"), (Rows{{1, 0x1000}}));
    EXPECT_EQ(RowsOf("D.H"), (Rows{{5, 0x2000}}));
    EXPECT_EQ(RowsOf("C.C"), (Rows{{5, 0x2004}, {6, 0x2008}}));
}

TEST_F(DwarfTest, LineProgramEdges) {
    struct Case {
        const char* What;
        uint8_t OpcodeBase;
        uint16_t Version;
        std::function<void(Bytes&)> Body;
        int Result;
        size_t RowsOfA;
    };
    const Case cases[] = {
        {"opcode base 9", 9, 2, [](Bytes& b) { b.u8(1); }, 2, 0},
        {"version 4", 10, 4, [](Bytes& b) { b.u8(1); }, 2, 0},
        {"a file number past the table", 10, 2, [](Bytes& b) { b.u8(4).uleb(3).u8(1); }, 2, 0},
        {"an extended opcode running past the end", 10, 2, [](Bytes& b) { b.u8(0).uleb(40).u8(2); }, 2, 0},
        {"line 0 adds no row", 10, 2, [](Bytes& b) { b.u8(0).uleb(5).u8(2).u32(0x100).u8(3).uleb(static_cast<uint32_t>(-1) & 0x7F).u8(1); }, 0, 0},
        // A line advanced below 1 wraps past any source file's length: that
        // row is dropped, the rows around it stay.
        {"a line past any source file", 10, 2, [](Bytes& b) { b.u8(0).uleb(5).u8(2).u32(0x100).u8(1)
                                                               .u8(3).sleb(-65000).u8(9).u16(2).u8(1)
                                                               .u8(3).sleb(65009).u8(9).u16(2).u8(1); }, 0, 2},
        // The tool chain's start-up code at address 0 has no lines.
        {"a sequence at 0", 10, 2, [](Bytes& b) { b.u8(0).uleb(5).u8(2).u32(0).u8(1).u8(0).uleb(1).u8(1)
                                                   .u8(0).uleb(5).u8(2).u32(0x20).u8(1); }, 0, 1},
    };
    for (const Case& c : cases) {
        ResetSymbolTables();
        Bytes b;
        c.Body(b);
        EXPECT_EQ(ReadLines(LineProgram(c.OpcodeBase, 1, b, c.Version)), c.Result) << c.What;
        EXPECT_EQ(RowsOf("A.C").size(), c.RowsOfA) << c.What;
    }
}

// With full module paths the compilation directory of the unit names the
// module's directory.
TEST_F(DwarfTest, FullModulePathsTakeTheCompilationDirectory) {
    FullModulePaths = 1;
    ElfImage elf(Fixture("dwarf_classic.elf"));
    LoadDebugInfo(elf);
    ModuleEntry* m = FindModule("DWLINES.C", 0);
    ASSERT_NE(m, nullptr);
    std::string name = NameOf(m->Name);
    ASSERT_GE(name.size(), 14u);
    EXPECT_EQ(name.substr(name.size() - 14), "\\SRC\\DWLINES.C");
}

// Each module keeps its unit's compilation directory, whatever the module
// names look like, for finding its source.
TEST_F(DwarfTest, ModulesKeepTheirCompilationDirectory) {
    for (const uint16_t full : {0, 1}) {
        ResetSymbolTables();
        AllocSymbolTables();
        FullModulePaths = full;
        ElfImage elf(Fixture("dwarf_classic.elf"));
        LoadDebugInfo(elf);
        EXPECT_STREQ(ModuleCompDir("DWLINES.C"), "/src") << full;
        EXPECT_STREQ(ModuleCompDir("NOSUCH.C"), "") << full;
    }
}

// The tool chain's variant 1 enters functions and external variables as
// global symbols of their own.
TEST_F(DwarfTest, VariantOneEntersGlobalSymbols) {
    ToolchainKind = ToolchainC;
    ElfImage elf(Fixture("dwarf_plain.elf"));
    Dwarf2SectionsRec s = SectionsOf(elf);
    ASSERT_EQ(ReadDwarf2InfoFrom(s), 0);
    SortSymbolsByAddress();
    struct Case {
        const char* Name;
        uint32_t Size;
    };
    for (const Case& c : {Case{"main", 0}, Case{"helper", 0}, Case{"nodes", 192}, Case{"counter2", 4}}) {
        uint32_t n = FindSymbolByName(c.Name, LookupExact);
        ASSERT_NE(n, 0u) << c.Name;
        EXPECT_EQ(TypeSize(GlobalSymbolRecord(n - 1)->Type), c.Size) << c.Name;
    }
    EXPECT_EQ(ScopeNamed("helper", ScopeStatic), nullptr);
}

// A bit field must lie inside its storage unit: a damaged size or offset
// leaves the member out (no shift by 70 or 216 bits), its neighbours stay.
TEST_F(DwarfTest, DamagedBitFieldsAreLeftOut) {
    Bytes a;
    a.uleb(1).uleb(0x11).u8(1).raw({0x03, 0x08, 0, 0});
    a.uleb(2).uleb(0x13).u8(1).raw({0x03, 0x08, 0x0B, 0x0B, 0, 0});
    a.uleb(4).uleb(0x24).u8(0).raw({0x0B, 0x0B, 0x3E, 0x0B, 0, 0});
    // member: name, type, storage unit size, bit size, bit offset, place
    a.uleb(11).uleb(0x0D).u8(0).raw({0x03, 0x08, 0x49, 0x13, 0x0B, 0x0B, 0x0D, 0x0B, 0x0C, 0x0B, 0x38, 0x0A, 0, 0});
    a.u8(0);
    struct Case {
        const char* Name;
        uint8_t UnitSize, BitSize, BitOffset;
        uint32_t BitField;   // width << 8 | position; 0: left out
    } cases[] = {
        {"low", 4, 3, 29, 3 << 8 | 0}, {"high", 4, 4, 0, 4 << 8 | 28},
        {"wide", 4, 70, 0, 0}, {"far", 4, 3, 216, 0}, {"past", 4, 5, 30, 0},
        {"unit", 40, 3, 0, 0}, {"byte", 1, 2, 6, 2 << 8 | 0},
    };
    Bytes e;
    e.uleb(1).str("unit.c");
    e.uleb(4).u8(4).u8(7);                 // unsigned int, at unit offset 19
    e.uleb(2).str("S").u8(4);              // the structure
    for (const Case& c : cases)
        e.uleb(11).str(c.Name).u32(19).u8(c.UnitSize).u8(c.BitSize).u8(c.BitOffset).u8(2).u8(0x23).u8(0);
    e.u8(0);
    e.u8(0);
    ASSERT_EQ(ReadInfo(Unit(e), a.B), 0);
    const uint32_t type = FindStructByTag("S");
    ASSERT_NE(type, 0u);
    for (const Case& c : cases) {
        TypeMember m;
        EXPECT_EQ(FindMemberOfType(type, c.Name, m), c.BitField != 0) << c.Name;
        if (c.BitField) { EXPECT_EQ(m.BitField, c.BitField) << c.Name; }
    }
}

// The record tells a union from a structure as the entry's tag does; an
// enumeration without negative enumerators has an unsigned base.
TEST_F(DwarfTest, UnionsAndUnsignedEnumerationsKeepWhatTheTagsSay) {
    Bytes a;
    a.uleb(1).uleb(0x11).u8(1).raw({0x03, 0x08, 0, 0});
    a.uleb(2).uleb(0x13).u8(1).raw({0x03, 0x08, 0x0B, 0x0B, 0, 0});
    a.uleb(3).uleb(0x17).u8(1).raw({0x03, 0x08, 0x0B, 0x0B, 0, 0});
    a.uleb(4).uleb(0x24).u8(0).raw({0x0B, 0x0B, 0x3E, 0x0B, 0, 0});
    a.uleb(5).uleb(0x0D).u8(0).raw({0x03, 0x08, 0x49, 0x13, 0x0B, 0x0B, 0x0D, 0x0B, 0x0C, 0x0B, 0x38, 0x0A, 0, 0});
    a.uleb(6).uleb(0x04).u8(1).raw({0x03, 0x08, 0x0B, 0x0B, 0, 0});
    a.uleb(7).uleb(0x28).u8(0).raw({0x03, 0x08, 0x1C, 0x0B, 0, 0});   // enumerator, data1
    a.uleb(8).uleb(0x28).u8(0).raw({0x03, 0x08, 0x1C, 0x0D, 0, 0});   // enumerator, sdata
    a.u8(0);
    Bytes e;
    e.uleb(1).str("unit.c");
    e.uleb(4).u8(4).u8(7);                 // unsigned int, at unit offset 19
    for (const char* tag : {"B", "U"}) {   // bit fields in one word; a union of them
        e.uleb(tag[0] == 'B' ? 2 : 3).str(tag).u8(4);
        e.uleb(5).str("x").u32(19).u8(4).u8(3).u8(29).u8(2).u8(0x23).u8(0);
        e.uleb(5).str("y").u32(19).u8(4).u8(5).u8(24).u8(2).u8(0x23).u8(0);
        e.u8(0);
    }
    e.uleb(6).str("Colour").u8(1).uleb(7).str("BLUE").u8(200).u8(0);
    e.uleb(6).str("Level").u8(1).uleb(8).str("LOW").u8(0x7E).uleb(7).str("HIGH").u8(100).u8(0);
    e.u8(0);
    ASSERT_EQ(ReadInfo(Unit(e), a.B), 0);
    struct Case {
        const char* Name;
        const char* Printed;
    };
    for (const Case& c : {Case{"B", "struct B"}, Case{"U", "union U"}}) {
        EXPECT_EQ(Printed([&] { PrintTypeName(FindStructByTag(c.Name)); }), c.Printed);
    }
    std::vector<uint32_t> bases;
    for (uint32_t type = FirstTypeNumber; type < FirstTypeNumber + SymbolStore.TypeCount; ++type) {
        const TypeRecord r = FetchTypeRecord(type);
        if (r.Bytes && r.Length >= 6 && r.Bytes[0] == TypeEnumRec) bases.push_back(r.Bytes[2]);
    }
    EXPECT_EQ(bases, (std::vector<uint32_t>{BasicType(BaseUChar), BasicType(BaseChar)}));
}

}  // namespace
