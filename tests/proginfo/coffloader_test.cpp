// The COFF loader through the L command: COFF files built by the tests'
// writer are loaded on the simulated target; their bytes, symbols, scopes,
// types and lines are checked against the tables they were built from, and
// damaged files give the loader's messages while the debugger goes on.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "base/report.h"
#include "core/interpreter.h"
#include "proginfo/coffloader.h"
#include "proginfo/loader.h"
#include "proginfo/modules.h"
#include "proginfo/scopes.h"
#include "proginfo/symbols.h"
#include "proginfo/types.h"
#include "target/registers.h"
#include "tests/proginfo/coffwriter.h"
#include "tests/proginfo/loaderfixture.h"

namespace {

namespace cw = coffwriter;

// The message that the debug information's format is invalid. The malformed-file test looks for it
// as a substring of what L prints, for damage that lies behind acceptable headers.
constexpr const char* BadFormatText = "デバッグ情報のフォーマットが不正です";

// COFF type words hold the basic type in the low four bits and the derived levels in two-bit
// fields above it, with 1 for pointer, 2 for function and 3 for array. Array(TShort) is thus 3 <<
// 4 | 3 = 0x33.
constexpr uint16_t TInt = 4, TChar = 2, TShort = 3, TStruct = 8;
// These three fill the first derived field, bits 4 and 5, so the argument must be a plain basic
// type. Nesting them does not add a level: Pointer(Pointer(TChar)) is 0x12, the same as
// Pointer(TChar). Types of two levels are put together by hand in the tests below.
constexpr uint16_t Pointer(uint16_t t) { return static_cast<uint16_t>(1 << 4 | t); }
constexpr uint16_t Function(uint16_t t) { return static_cast<uint16_t>(2 << 4 | t); }
constexpr uint16_t Array(uint16_t t) { return static_cast<uint16_t>(3 << 4 | t); }

// Byte i is seed + 7 * i modulo 256. As 7 is odd, no value comes twice within 256 bytes, so
// contents loaded at a shifted address do not compare equal; the sections take different seeds so
// that they cannot be mistaken for one another.
std::string Pattern(size_t n, uint8_t seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + i * 7);
    return s;
}

// A small program: main.c with main (an argument, a local, a register
// variable, four lines), globals, a structure and a long name.
struct Program {
    // The order matters: symbols name their section by its position here, counted from 1, so 1 is
    // .text and 2 is .data in the sample.
    std::vector<cw::Section> Sections;
    std::vector<cw::Symbol> Symbols;
};

// The numbers behind the symbols are COFF table indexes, in which an auxiliary entry takes a place
// of its own: _main is 2 and its auxiliary entry 3, so .bf is 4. Tag references such as TagAux(14,
// 8) use these indexes. A symbol put in or taken out before the end shifts the later ones, and the
// tests that append symbols count on 25 being the next free index.
Program SampleProgram() {
    Program p;
    p.Sections = {
        {".text", 0x1000, 0x1000, Pattern(32, 1), {{2, 0}, {0x1004, 2}, {0x1004, 3}, {0x1008, 4}, {0x100C, 5}}},
        {".data", 0, 0xF000, Pattern(16, 2), {}},
        // Linked high, loaded at its physical address.
        {".rom", 0x2000, 0x00400000, Pattern(8, 3), {}},
        {".bss", 0xF100, 0xF100, "", {}, 64},
    };
    // The length 0x20 makes main cover 0x1000 to 0x101F, the whole of .text, which agrees with .ef
    // at 0x101F. The scope checks look inside and outside this range.
    cw::Symbol main{"_main", 0x1000, 1, Function(TInt), CoffExternal, {cw::FunctionAux(0x20)}};
    main.LinesOf = 1;
    p.Symbols = {
        {".file", 0, -2, 0, CoffFile, {cw::FileAux("main.c")}},                    // 0
        main,                                                                       // 2
        {".bf", 0x1000, 1, 0, CoffFunction, {cw::LineBaseAux(10)}},                 // 4
        {"_argc", 4, 0, TInt, CoffArgument, {}},                                    // 6
        {"_local", static_cast<uint32_t>(-8), 0, TInt, CoffAuto, {}},               // 7
        {"_ptr", 10, 0, Pointer(TChar), CoffRegister, {}},                          // 8
        {".ef", 0x101F, 1, 0, CoffFunction, {cw::LineBaseAux(20)}},                 // 9
        {"_counter", 0xF000, 2, TInt, CoffExternal, {}},                            // 11
        {"_arr", 0xF004, 2, Array(TShort), CoffExternal, {cw::ArrayAux(6, 3)}},     // 12
        {"_point", 0, -1, TStruct, CoffStructTag, {cw::TagAux(0, 8)}},              // 14
        {"_x", 0, -1, TInt, CoffStructMember, {}},                                  // 16
        {"_y", 4, -1, TInt, CoffStructMember, {}},                                  // 17
        {".eos", 8, -1, 0, CoffEndOfStruct, {cw::TagAux(14, 8)}},                   // 18
        {"_origin", 0xF008, 2, TStruct, CoffExternal, {cw::TagAux(14, 8)}},         // 20
        {"a_very_long_global_name", 0x1010, 1, TInt, CoffExternal, {}},             // 22
        {"__start", 0x1002, 1, 0, CoffExternal, {}},                                // 23
        {"_sstatic", 0xF00C, 2, TInt, CoffStatic, {}},                              // 24
    };
    return p;
}

// Adds to the loader fixture a way to put built COFF bytes on disk, where the L command can read
// them, and a lookup of a global symbol's type.
class CoffLoaderTest : public LoaderTest {
protected:
    // The stream is a temporary, so it is flushed and closed at the end of its statement, before
    // the path goes to the L command. An existing file of the same name is replaced, which the
    // damage tests need as they write bad.out again and again.
    fs::path Write(const std::string& bytes, const std::string& name = "prog.out") {
        const fs::path file = dir / name;
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        return file;
    }
    // FindSymbolByName answers a position counted from 1, with 0 for no match, while records count
    // from 0; hence n - 1, and TypeUnknown for a missing name instead of a read at index -1.
    static uint32_t TypeOf(const char* name) {
        const uint32_t n = FindSymbolByName(name, LookupExact);
        return n ? GlobalSymbolRecord(n - 1)->Type : TypeUnknown;
    }
};

TEST_F(CoffLoaderTest, BytesSymbolsScopesAndLinesComeFromTheFile) {
    const Program p = SampleProgram();
    const cw::Image img = cw::Build(p.Sections, p.Symbols);
    // The three ranges are filled with a value unlike the patterns' first bytes, so that the
    // comparisons below cannot pass on what the target held before the load.
    FillTarget(0x1000, 32, 0xA5);
    FillTarget(0x2000, 8, 0xA5);
    FillTarget(0xF000, 16, 0xA5);
    const std::string out = Type("L " + Write(img.Bytes).string());
    ASSERT_EQ(PreviousLineError, 0) << out;

    // Sections: at s_vaddr below 1 MB, else at s_paddr.
    EXPECT_EQ(TargetBytes(0x1000, 32), p.Sections[0].Bytes);
    EXPECT_EQ(TargetBytes(0xF000, 16), p.Sections[1].Bytes);
    // .rom is linked at 0x00400000, which is 4 MB and so past the limit; its bytes are expected at
    // the physical address 0x2000.
    EXPECT_EQ(TargetBytes(0x2000, 8), p.Sections[2].Bytes);

    // Global symbols keep their underscore; long names come from the string table.
    struct Case {
        const char* Name;
        uint32_t Value;
    };
    // Both directions are checked: the name must give the address, and the address must lead back
    // to some symbol.
    for (const Case& c : {Case{"_main", 0x1000}, Case{"_counter", 0xF000}, Case{"_arr", 0xF004},
                          Case{"_origin", 0xF008}, Case{"a_very_long_global_name", 0x1010}, Case{"__start", 0x1002}}) {
        EXPECT_EQ(SymbolValue(c.Name), c.Value) << c.Name;
        EXPECT_NE(SymbolIndexAt(c.Value), 0u) << c.Name;
    }
    // An argument belongs to main's scope and must not turn up among the globals; the local lookup
    // further down finds it under its name without the underscore.
    EXPECT_EQ(FindSymbolByName("_argc", LookupExact), 0u);
    EXPECT_EQ(MainSymbol, static_cast<int32_t>(FindSymbolByName("_main", LookupExact)));
    // This is the address of __start, not that of _main, which is 0x1000.
    EXPECT_EQ(RegPc(), 0x1002u);

    // Types: int, an array of 3 shorts, the structure with its members.
    EXPECT_EQ(TypeOf("_counter"), BasicType(BaseInt));
    // Three shorts of two bytes each.
    EXPECT_EQ(TypeSize(TypeOf("_arr")), 6u);
    TypeMember member;
    // Members and tags lose the leading underscore that global symbols keep: the file's _y is
    // found as "y", and _point as "point" below.
    ASSERT_TRUE(FindMemberOfType(TypeOf("_origin"), "y", member));
    EXPECT_EQ(member.Offset, 4u);
    EXPECT_EQ(TypeSize(TypeOf("_origin")), 8u);
    // The tag and the variable must share one type number, so _origin refers to the structure's
    // own type and not to a copy of it.
    EXPECT_EQ(FindStructByTag("point"), TypeOf("_origin"));

    // Scopes: the locals of main, the file's static.
    EXPECT_NE(FindLocalByName("local", 0x1004), 0u);
    EXPECT_NE(FindLocalByName("argc", 0x1004), 0u);
    EXPECT_NE(FindLocalByName("ptr", 0x1004), 0u);
    // 0x1040 lies behind main's last byte, 0x101F, so its locals must not be visible there.
    EXPECT_EQ(FindLocalByName("local", 0x1040), 0u);
    EXPECT_NE(FindStaticByName("sstatic", 0x1004), 0u);

    // Lines: base + 1 at the function, base + line after; of two entries at
    // one address the later counts.
    EXPECT_NE(HasLineInfo, 0);
    struct LineCase {
        uint32_t Line, Address;
    };
    for (const LineCase& c : {LineCase{11, 0x1000}, LineCase{13, 0x1004}, LineCase{14, 0x1008}, LineCase{15, 0x100C}}) {
        // Set to 0 in each round, so that a lookup that leaves it alone cannot pass with the
        // address of the round before.
        uint32_t address = 0;
        EXPECT_GE(AddressOfLine("main.c", c.Line, address), 0) << c.Line;
        EXPECT_EQ(address, c.Address) << c.Line;
        uint32_t line = 0;
        EXPECT_NE(LineOfAddress(c.Address, line), nullptr) << c.Line;
        EXPECT_EQ(line, c.Line);
    }
    // Line 12 has no code: the next line with code answers.
    uint32_t address = 0;
    // The return value is the line that was really found, 13 for the 12 asked for; a caller can
    // tell from it that the match was not exact.
    EXPECT_EQ(AddressOfLine("main.c", 12, address), 13);
    EXPECT_EQ(address, 0x1004u);
}

// Derived levels apply from the innermost out; enumerations, bit fields
// and the function's argument count read back through the type model.
TEST_F(CoffLoaderTest, TypesReadBackThroughTheTypeModel) {
    Program p = SampleProgram();
    constexpr uint16_t TEnum = 10;
    // The field at bits 4 and 5 is the outermost level and the one at bits 6 and 7 comes next:
    // array, then pointer, then char gives 0x30 + 0x40 + 2 = 0x72. The function returning a
    // pointer to int below is 0x20 + 0x40 + 4 = 0x64.
    const uint16_t arrayOfPointers = static_cast<uint16_t>(3 << 4 | 1 << 6 | TChar);
    const uint16_t functionReturningPointer = static_cast<uint16_t>(2 << 4 | 1 << 6 | TInt);
    // Indexes go on from 25 behind the sample's symbols.
    const std::vector<cw::Symbol> more = {
        {"_names", 0xF010, 2, arrayOfPointers, CoffExternal, {cw::ArrayAux(16, 4)}},      // 25
        {"_getp", 0x1014, 1, functionReturningPointer, CoffExternal, {cw::FunctionAux(4)}},  // 27
        {"_color", 0, -1, TEnum, CoffEnumTag, {cw::TagAux(0, 4)}},                        // 29
        {"_RED", 0, -1, 11, CoffEnumMember, {}},                                          // 31
        {"_BLUE", 5, -1, 11, CoffEnumMember, {}},                                         // 32
        {".eos", 4, -1, 0, CoffEndOfStruct, {cw::TagAux(29, 4)}},                         // 33
        {"_c", 0xF020, 2, TEnum, CoffExternal, {cw::TagAux(29, 4)}},                      // 35
        {"_flags", 0, -1, TStruct, CoffStructTag, {cw::TagAux(0, 4)}},                    // 37
        {"_a", 0, -1, TInt, CoffBitField, {cw::TagAux(0, 3)}},                            // 39
        {"_b", 3, -1, TInt, CoffBitField, {cw::TagAux(0, 5)}},                            // 41
        {".eos", 4, -1, 0, CoffEndOfStruct, {cw::TagAux(37, 4)}},                         // 43
        {"_f", 0xF024, 2, TStruct, CoffExternal, {cw::TagAux(37, 4)}},                    // 45
    };
    // Appended, not inserted earlier, so that the sample's own tag index 14 stays valid and the
    // new tags get the indexes 29 and 37 that their users name.
    p.Symbols.insert(p.Symbols.end(), more.begin(), more.end());
    Type("L " + Write(cw::Build(p.Sections, p.Symbols).Bytes).string());
    ASSERT_EQ(PreviousLineError, 0);

    const uint32_t names = TypeOf("_names");
    // Four elements of a four-byte pointer; taking the levels in the wrong order would give a
    // pointer, not an array, on the outside.
    EXPECT_EQ(TypeSize(names), 16u);
    EXPECT_EQ(TypeSize(ElementType(names)), 4u);
    EXPECT_EQ(ElementType(ElementType(names)), BasicType(BaseChar));

    const TypeRecord getp = FetchTypeRecord(TypeOf("_getp"));
    ASSERT_NE(getp.Bytes, nullptr);
    ASSERT_EQ(getp.Bytes[0], TypeFunctionRec);
    ASSERT_EQ(getp.Bytes[2], TypeRefMark);
    // In this function record a reference mark at byte 2 is followed by the number of the returned
    // type in four bytes, lowest first. That type is the pointer, so one more ElementType step has
    // to reach int.
    const uint32_t returned = getp.Bytes[3] | getp.Bytes[4] << 8 | getp.Bytes[5] << 16 | getp.Bytes[6] << 24;
    EXPECT_EQ(ElementType(returned), BasicType(BaseInt));

    // main has one argument.
    const TypeRecord main = FetchTypeRecord(TypeOf("_main"));
    ASSERT_NE(main.Bytes, nullptr);
    // Guards the two reads from the record's end, where the mark and the argument count stand. The
    // count of 1 comes from the sample's single argument symbol, _argc.
    ASSERT_GE(main.Length, 5u);
    EXPECT_EQ(main.Bytes[main.Length - 2], ParamCountMark);
    EXPECT_EQ(main.Bytes[main.Length - 1], 1);

    const TypeRecord color = FetchTypeRecord(TypeOf("_c"));
    ASSERT_NE(color.Bytes, nullptr);
    EXPECT_EQ(color.Bytes[0], TypeEnumRec);
    EXPECT_EQ(TypeSize(TypeOf("_c")), 4u);

    struct Field {
        const char* Name;
        uint32_t BitField;
    };
    // The width stands above bit 8 and the first bit below it. For b the file gives start 3 as the
    // symbol's value and width 5 in the auxiliary entry, so 5 << 8 | 3 = 0x503. Both fields lie in
    // the same word, hence offset 0 for each.
    for (const Field& f : {Field{"a", 3u << 8 | 0}, Field{"b", 5u << 8 | 3}}) {
        TypeMember member;
        ASSERT_TRUE(FindMemberOfType(TypeOf("_f"), f.Name, member)) << f.Name;
        EXPECT_EQ(member.BitField, f.BitField) << f.Name;
        EXPECT_EQ(member.Offset, 0u) << f.Name;
    }
}

// A member whose tag is the structure being defined (a damaged tag index:
// no structure holds itself by value), directly or as an array of it, gets
// the placeholder type; a pointer to the structure stays a pointer, and the
// value of a variable of the structure is shown.
TEST_F(CoffLoaderTest, AMemberHoldingItsOwnStructureIsRefused) {
    Program p = SampleProgram();
    // An array of structures needs a tag and a dimension in one auxiliary entry, so the entry is
    // built for the tag, index 25, and the first dimension is then written over bytes 8 and 9.
    cw::Aux arrayOfSelf = cw::TagAux(25, 16);
    cw::Put16(arrayOfSelf, 8, 2);   // two elements
    // Indexes go on from 25 behind the sample's symbols.
    const std::vector<cw::Symbol> more = {
        {"_node", 0, -1, TStruct, CoffStructTag, {cw::TagAux(0, 12)}},              // 25
        {"_self", 0, -1, TStruct, CoffStructMember, {cw::TagAux(25, 12)}},          // 27
        {"_next", 4, -1, Pointer(TStruct), CoffStructMember, {cw::TagAux(25, 12)}}, // 29
        {"_pair", 8, -1, Array(TStruct), CoffStructMember, {arrayOfSelf}},          // 31
        {".eos", 12, -1, 0, CoffEndOfStruct, {cw::TagAux(25, 12)}},                 // 33
        {"_head", 0xF030, 2, TStruct, CoffExternal, {cw::TagAux(25, 12)}},          // 35
    };
    p.Symbols.insert(p.Symbols.end(), more.begin(), more.end());
    Type("L " + Write(cw::Build(p.Sections, p.Symbols).Bytes).string());
    ASSERT_EQ(PreviousLineError, 0);

    // Resolved first because a variable's type may be a reference to the structure; the comparison
    // with the target of next below needs the same form on both sides.
    const uint32_t node = ResolveTypeRef(TypeOf("_head"));
    TypeMember m{};
    ASSERT_TRUE(FindMemberOfType(node, "self", m));
    // Keeping the structure type here would make it contain itself without end, and anything that
    // walks the members by value, such as the display below, would not finish.
    EXPECT_EQ(m.Type, BasicType(BaseUInt));
    ASSERT_TRUE(FindMemberOfType(node, "pair", m));
    EXPECT_EQ(m.Type, BasicType(BaseUInt));
    ASSERT_TRUE(FindMemberOfType(node, "next", m));
    EXPECT_EQ(m.Offset, 4u);
    EXPECT_EQ(ResolveTypeRef(ElementType(m.Type)), node);

    const std::string shown = Type("? head");
    EXPECT_EQ(PreviousLineError, 0) << shown;
    EXPECT_NE(shown.find("(uint)self = "), std::string::npos) << shown;
    EXPECT_NE(shown.find("(struct node*)next = "), std::string::npos) << shown;
    // Shows that the display came to an end and the debugger is back at its prompt.
    EXPECT_TRUE(CoreWaitsForInput());
}

// A structure of 1,500 members keeps them all (as the other readers would);
// an enumeration too long for one record keeps what fits, and the load says
// that the rest was left out.
TEST_F(CoffLoaderTest, LongStructuresKeepTheirMembersAndACutRecordIsToldOf) {
    constexpr uint16_t TEnum = 10;
    constexpr uint32_t Members = 1500, Enumerators = 5000;
    Program p = SampleProgram();
    // Indexes go on from 25 behind the sample's symbols.
    uint32_t index = 25;
    const uint32_t big = index;
    p.Symbols.push_back({"_big", 0, -1, TStruct, CoffStructTag, {cw::TagAux(0, 4 * Members)}});
    index += 2;
    for (uint32_t i = 0; i < Members; ++i, ++index)
        p.Symbols.push_back({"_m" + std::to_string(i), 4 * i, -1, TInt, CoffStructMember, {}});
    p.Symbols.push_back({".eos", 4 * Members, -1, 0, CoffEndOfStruct, {cw::TagAux(big, 4 * Members)}});
    index += 2;
    p.Symbols.push_back({"_huge", 0xF040, 2, TStruct, CoffExternal, {cw::TagAux(big, 4 * Members)}});
    index += 2;
    const uint32_t many = index;
    p.Symbols.push_back({"_many", 0, -1, TEnum, CoffEnumTag, {cw::TagAux(0, 4)}});
    index += 2;
    for (uint32_t i = 0; i < Enumerators; ++i, ++index)
        p.Symbols.push_back({"_E" + std::to_string(i), i, -1, 11, CoffEnumMember, {}});
    p.Symbols.push_back({".eos", 4, -1, 0, CoffEndOfStruct, {cw::TagAux(many, 4)}});
    p.Symbols.push_back({"_e", 0xF020, 2, TEnum, CoffExternal, {cw::TagAux(many, 4)}});
    const std::string out = Type("L " + Write(cw::Build(p.Sections, p.Symbols).Bytes).string());
    ASSERT_EQ(PreviousLineError, 0) << out;

    TypeMember m{};
    // The last member is the telling one: it is found at 4 * 1499 = 5996 only if nothing before
    // the end was cut off.
    ASSERT_TRUE(FindMemberOfType(ResolveTypeRef(TypeOf("_huge")), "m1499", m));
    EXPECT_EQ(m.Offset, 4u * 1499);
    EXPECT_EQ(out.find("big: members"), std::string::npos) << out;
    EXPECT_NE(out.find("many: members past 32641 bytes left out"), std::string::npos) << out;
    const TypeRecord e = FetchTypeRecord(ResolveTypeRef(TypeOf("_e")));
    ASSERT_NE(e.Bytes, nullptr);
    // The shortened enumeration must still be a nearly full record; dropping it altogether or
    // keeping a few enumerators would also print no wrong value, but would fail here.
    EXPECT_GT(e.Length, 30000u);
}

TEST_F(CoffLoaderTest, LsReadsSymbolsWithoutTouchingTheTarget) {
    const Program p = SampleProgram();
    const cw::Image img = cw::Build(p.Sections, p.Symbols);
    FillTarget(0x1000, 32, 0x5A);
    // A value that no symbol of the sample has, so that a PC set by the load would show.
    RegPc() = 0x1234;
    Type("LS " + Write(img.Bytes).string());
    ASSERT_EQ(PreviousLineError, 0);
    EXPECT_EQ(TargetBytes(0x1000, 32), std::string(32, '\x5A'));
    EXPECT_EQ(RegPc(), 0x1234u);
    EXPECT_EQ(SymbolValue("_main"), 0x1000u);
}

// The file's name ends like a COFF program's, but its contents are ELF; the load must go by the
// contents.
TEST_F(CoffLoaderTest, ElfFileWithOutNameLoadsThroughTheElfLoader) {
    const fs::path file = Copy("SAMPLE.ELF", "sample.out");
    Type("L " + file.string());
    EXPECT_EQ(PreviousLineError, 0);
    EXPECT_NE(FindSymbolByName("_main", LookupExact), 0u);
}

using Change = std::function<void(std::string&, const cw::Image&)>;
// One way to spoil a good image. Apply gets a copy of the bytes to change and the untouched image,
// whose recorded positions tell it where the headers and symbols lie.
struct Damage {
    const char* What;
    Change Apply;
    // Refused by its headers, before anything of the loaded program went.
    bool Kept = false;
};

// Offsets are those of the COFF layout: in the 20-byte file header 2 is the section count, 8 the
// symbol table's place, 12 the symbol count and 16 the optional header's size. SymbolAt goes by
// position in the Symbols list, not by table index: 14 is the long name, 16 is _sstatic and 9 is
// _point. Changing the sample's order therefore changes what these entries damage. The last cut
// leaves two 18-byte symbol entries and 4 bytes of a third.
const Damage Damages[] = {
    {"truncated header", [](std::string& b, const cw::Image&) { b.resize(12); }, true},
    {"optional header of 4096 bytes", [](std::string& b, const cw::Image&) { cw::Put16(b, 16, 4096); }, true},
    {"optional header below 28 bytes", [](std::string& b, const cw::Image&) { cw::Put16(b, 16, 20); }, true},
    {"256 sections", [](std::string& b, const cw::Image&) { cw::Put16(b, 2, 256); }, true},
    {"section table past the end", [](std::string& b, const cw::Image&) { cw::Put16(b, 2, 200); }, true},
    {"symbol table past the end", [](std::string& b, const cw::Image&) { cw::Put32(b, 8, 0xFFFFFF00u); }, true},
    {"symbol count past the end", [](std::string& b, const cw::Image&) { cw::Put32(b, 12, 0x10000000u); }, true},
    {"section contents past the end",
     [](std::string& b, const cw::Image& i) { cw::Put32(b, i.SectionHeaderAt[0] + 16, 0x7FFFFFF0u); }},
    {"line entries past the end",
     [](std::string& b, const cw::Image& i) { cw::Put16(b, i.SectionHeaderAt[0] + 34, 0xFFFF); }},
    {"long name past the string table",
     [](std::string& b, const cw::Image& i) { cw::Put32(b, i.SymbolAt[14] + 4, 0x00FFFFFFu); }},
    {"auxiliary entries past the table", [](std::string& b, const cw::Image& i) { b[i.SymbolAt[16] + 17] = 30; }},
    {"structure end without a tag", [](std::string& b, const cw::Image& i) { b[i.SymbolAt[9] + 16] = 0; }},
    {"file cut inside the symbols",
     [](std::string& b, const cw::Image& i) { b.resize(i.SymbolTable + 40); }, true},
};

TEST_F(CoffLoaderTest, MalformedFilesAreRefusedAndTheDebuggerGoesOn) {
    const Program p = SampleProgram();
    const cw::Image img = cw::Build(p.Sections, p.Symbols);
    const fs::path good = Write(img.Bytes, "good.out");
    for (const Damage& d : Damages) {
        std::string bytes = img.Bytes;
        d.Apply(bytes, img);
        // The good program is loaded afresh in each round, so that the symbol count and the name
        // compared below belong to a known state and not to what the damage before left.
        Type("L " + good.string());
        const uint32_t symbols = SymbolTable.Count;
        const std::string out = Type("L " + Write(bytes, "bad.out").string());
        // A file whose headers no loader takes is no program; damage behind
        // good headers is the debug information's format.
        EXPECT_NE(out.find(d.Kept ? "bad.out: プログラムのファイルではありません" : BadFormatText), std::string::npos)
            << d.What << ": " << out;
        EXPECT_EQ(PreviousLineError, 1) << d.What;
        // Two outcomes: a file refused by its headers leaves the earlier program's symbols and
        // name in place, while damage found later comes after the old program was dropped, so the
        // table is empty and no name is kept.
        if (d.Kept) {
            EXPECT_EQ(SymbolTable.Count, symbols) << d.What;
            EXPECT_STREQ(LastLoadName, good.string().c_str()) << d.What;
        } else {
            EXPECT_EQ(SymbolTable.Count, 0u) << d.What;
            EXPECT_EQ(LastLoadName[0], 0) << d.What;
        }

        // A failed load must leave nothing behind that spoils the next one.
        Type("L " + good.string());
        EXPECT_EQ(PreviousLineError, 0) << d.What;
        EXPECT_EQ(SymbolValue("_main"), 0x1000u) << d.What;
    }
}

// Damage anywhere: whatever the load answers, it reads nothing outside the
// file and the debugger goes on.
TEST_F(CoffLoaderTest, RandomDamageNeverBreaksTheDebugger) {
    const Program p = SampleProgram();
    const cw::Image img = cw::Build(p.Sections, p.Symbols);
    // The fixed seed gives the same damage in each run, so a round number printed by a failure can
    // be reproduced.
    std::mt19937 random(4321);
    for (int round = 0; round < 200; ++round) {
        std::string bytes = img.Bytes;
        const int flips = 1 + static_cast<int>(random() % 6);
        for (int i = 0; i < flips; ++i) bytes[random() % bytes.size()] = static_cast<char>(random());
        // Every tenth round, from round 0 on, also cuts the file short; the new length can be 0,
        // so an empty file is possible input too.
        if (round % 10 == 0) bytes.resize(random() % bytes.size());
        Type("L " + Write(bytes, "bad.out").string());
        // Whether the load succeeded is not checked, since a change in a section's contents, for
        // example, can leave a loadable file. What must hold is that the debugger waits for the
        // next command.
        ASSERT_TRUE(CoreWaitsForInput()) << round;
    }
    Type("L " + Write(img.Bytes, "good.out").string());
    EXPECT_EQ(PreviousLineError, 0);
    EXPECT_EQ(SymbolValue("_main"), 0x1000u);
}

}  // namespace
