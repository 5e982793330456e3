// The type model: sizes, names, members and compatibility of type numbers
// and type records.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include <cstdio>

#include "base/coroutine.h"
#include "base/syslayer.h"
#include "core/guiprotocol.h"
#include "core/macrolang.h"
#include "hostlib/corehost.h"
#include "printcapture.h"
#include "proginfo/evaluator.h"
#include "proginfo/types.h"
#include "proginfo/valuedisplay.h"
#include "storefixture.h"
#include "target/targetinit.h"

namespace {

// Record bytes written field by field.
struct Rec {
    // The bytes in the order a record holds them. Each call returns the record itself, so that
    // fields can be chained.
    std::vector<uint8_t> B;
    Rec& u8(uint32_t v) { B.push_back(static_cast<uint8_t>(v)); return *this; }
    // Low byte first: 0x1234 becomes 34 12. u8 cuts its argument to eight bits, so the upper bits
    // need no masking; u32 builds on the same rule.
    Rec& u16(uint32_t v) { return u8(v).u8(v >> 8); }
    Rec& u32(uint32_t v) { return u16(v).u16(v >> 16); }
    Rec& ref(uint32_t type) { return u8(TypeRefMark).u32(type); }
    // The length takes one byte, so a name must stay within 255 characters.
    Rec& name(const std::string& s) {
        u8(NameMark).u8(static_cast<uint32_t>(s.size()));
        B.insert(B.end(), s.begin(), s.end());
        return *this;
    }
    // Takes bytes, but the field holds bits, in one, three or five bytes depending on the value.
    // For an array in the DWARF form the argument is the element count instead.
    Rec& size(uint32_t bytes) {
        uint8_t f[5];
        uint32_t n = EncodeBitSize(f, bytes);
        B.insert(B.end(), f, f + n);
        return *this;
    }
};

class TypesTest : public StoreTest {
protected:
    // TypeVariant is global and decides how records are read, so the COFF default has to be back
    // before the next test.
    void TearDown() override {
        TypeVariant = TypeVariantCoff;
        StoreTest::TearDown();
    }
    // The type number is taken first, and the record is filed under its distance from
    // FirstTypeNumber. AddTypeRecord gets the end of the bytes before their start. The check is an
    // EXPECT because an ASSERT cannot be used in a function that returns a value.
    uint32_t Add(const Rec& r) {
        uint32_t type = NewTypeNumber();
        EXPECT_EQ(AddTypeRecord(type - FirstTypeNumber, r.B.data() + r.B.size(), r.B.data(), 0), 0);
        return type;
    }
    // A structure in the DWARF form: members alternate with their types.
    uint32_t Struct(const std::string& tag, uint32_t size, std::vector<std::pair<std::string, uint32_t>> members,
                    uint32_t memberType = BasicType(BaseInt), uint8_t kind = TypeStructRec) {
        Rec r;
        // The member count always uses the 16-bit form, even for one member. Offsets are written
        // in one byte below, so members must start within the first 256 bytes.
        r.u8(kind).size(size).u8(Size16Mark).u16(static_cast<uint32_t>(members.size())).name(tag);
        for (auto& [name, offset] : members) r.ref(memberType).name(name).u8(Number8Mark).u8(offset);
        return Add(r);
    }
};

// In these numbers 0x20 marks a pointer to the base type in the low bits: 0x84 | 0x20 = 0xA4
// prints as "uchar *" and has a pointer's size of 4. Numbers without a type have size 0 and an
// empty name.
TEST_F(TypesTest, BasicTypeNumbers) {
    struct Case {
        uint32_t Type;
        uint32_t Size;
        const char* Name;
    };
    const Case cases[] = {
        {0x22, 4, "int *"}, {0x80, 1, "char"}, {0x81, 2, "short"}, {0x86, 4, "uint"}, {0x89, 8, "double"},
        {0x83, 8, "long long"}, {0x87, 8, "unsigned long long"}, {0x8F, 0, "void"}, {0x8E, 1, "bool"},
        {0xA4, 4, "uchar *"}, {0, 0, ""},
        {TypeUnknown, 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TypeSize(c.Type), c.Size) << std::hex << c.Type;
        EXPECT_EQ(Printed([&] { PrintTypeName(c.Type); }), c.Name) << std::hex << c.Type;
    }
    // Taking the pointer bit 0x20 off 0x22 leaves 0x02, without the 0x80 that BasicType numbers
    // carry.
    EXPECT_EQ(ElementType(0x22), 0x02u);
    EXPECT_TRUE(IsUnsignedBase(0x85));
    EXPECT_FALSE(IsUnsignedBase(0x82));
}

// A size is stored in bits. 31 bytes are 248 bits and fit one byte; 32 bytes are 256 and need the
// mark 0x85 with 16 bits, low byte first; 8192 bytes are 65536 and need 0x86 with 32 bits. A
// one-byte size is a multiple of 8, so it cannot be mistaken for either mark.
TEST_F(TypesTest, SizeFieldsAndArrays) {
    struct Case {
        uint32_t Size;
        std::vector<uint8_t> Field;
    };
    const Case cases[] = {
        {3, {24}}, {31, {248}}, {32, {0x85, 0x00, 0x01}}, {8191, {0x85, 0xF8, 0xFF}},
        {8192, {0x86, 0x00, 0x00, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        uint8_t out[5];
        uint32_t n = EncodeBitSize(out, c.Size);
        EXPECT_EQ(std::vector<uint8_t>(out, out + n), c.Field) << c.Size;
        uint32_t back = 0;
        // The reader returns the position behind the field, which has to equal what the encoder
        // wrote, or the fields after it would be read from the wrong place. The value comes back
        // in bits.
        EXPECT_EQ(ReadSizeField(out, out + n, back), out + n);
        EXPECT_EQ(back, c.Size * 8);
    }
    // An array of 10 ints: the DWARF reader's size field holds the count x 8,
    // a COFF loader's the size in bits.
    TypeVariant = TypeVariantDwarf;
    // The field holds 10 * 8 = 80; TypeSize multiplies the count of 10 by the element's 4 bytes.
    uint32_t dwarfArray = Add(Rec().u8(TypeArrayRec).size(10).ref(BasicType(BaseInt)));
    EXPECT_EQ(FetchTypeRecord(dwarfArray).Bytes[1], 80);
    EXPECT_EQ(TypeSize(dwarfArray), 40u);
    EXPECT_EQ(Printed([&] { PrintTypePrefix(dwarfArray); }), "(int[10])");
    TypeVariant = TypeVariantCoff;
    // Here 320 bits are the whole array: 40 bytes, and divided by 4 bytes an element, 10 elements.
    // Both forms must lead to the same size and text, so TypeVariant has to fit the record being
    // read.
    uint32_t coffArray = Add(Rec().u8(TypeArrayRec).u8(Size16Mark).u16(320).ref(BasicType(BaseInt)));
    EXPECT_EQ(TypeSize(coffArray), 40u);
    EXPECT_EQ(Printed([&] { PrintTypePrefix(coffArray); }), "(int[10])");
}

TEST_F(TypesTest, RecordKindsSizesAndNames) {
    TypeVariant = TypeVariantDwarf;
    uint32_t point = Struct("point", 8, {{"x", 0}, {"y", 4}});
    uint32_t single = Struct("one", 4, {{"only", 0}});
    // The record's kind tells a union; members at one offset do not.
    uint32_t overlay = Struct("both", 4, {{"a", 0}, {"b", 0}}, BasicType(BaseInt), TypeUnionRec);
    uint32_t sameOffset = Struct("flags", 4, {{"a", 0}, {"b", 0}});
    // A record that is only a reference stands for the type it names and takes over its size and
    // text.
    uint32_t alias = Add(Rec().ref(point));
    uint32_t pointer = Add(Rec().u8(TypePointerRec).u8(PointerKind4).ref(alias));
    // The kind 't' gives a pointer of 2 bytes instead of 4.
    uint32_t shortPointer = Add(Rec().u8(TypePointerRec).u8('t').ref(point));
    // A reference prints like a pointer but has the size of what it refers to, 8 bytes here.
    uint32_t reference = Add(Rec().u8(TypePointerRec).u8(ReferenceKind).ref(point));
    // An enumeration that names a base type takes its size, 1 for char; the next one names none
    // and counts as 4 bytes.
    uint32_t colour = Add(Rec().u8(TypeEnumRec).ref(BasicType(BaseChar)).name("colour"));
    uint32_t plainEnum = Add(Rec().u8(TypeEnumRec).name("e"));
    uint32_t function = Add(Rec().u8(TypeFunctionRec).u8(FunctionMark).ref(BasicType(BaseInt)).u8('d').u8(2));
    uint32_t voidFunction = Add(Rec().u8(TypeFunctionRec).u8(FunctionMark).u8(VoidReturnMark));
    struct Case {
        uint32_t Type;
        uint32_t Size;
        const char* Prefix;
    };
    const Case cases[] = {
        {point, 8, "(struct point)"},   {single, 4, "(struct one)"},  {overlay, 4, "(union both)"}, {sameOffset, 4, "(struct flags)"},
        {alias, 8, "(struct point)"},   {pointer, 4, "(struct point*)"}, {shortPointer, 2, "(struct point*)"},
        {reference, 8, "(struct point*)"}, {colour, 1, "(enum colour)"}, {plainEnum, 4, "(enum e)"},
        {function, 0, "(int ()())"},     {voidFunction, 0, "(void ()())"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TypeSize(c.Type), c.Size) << c.Prefix;
        EXPECT_EQ(Printed([&] { PrintTypePrefix(c.Type); }), c.Prefix);
    }
    // ".vdebug" has no union kind: there, members that all start at offset 0 make one.
    TypeVariant = TypeVariantVDebug;
    // The same record printed as a struct above: only the reading changes with the variant, not
    // the stored bytes.
    EXPECT_EQ(Printed([&] { PrintTypePrefix(sameOffset); }), "(union flags)");
    TypeVariant = TypeVariantDwarf;
    EXPECT_EQ(FindStructByTag("both"), overlay);
    // Tags must match in full, a leading part is not enough.
    EXPECT_EQ(FindStructByTag("bot"), 0u);
    // ElementType goes one step and stops at the alias; ResolveTypeRef is what follows the alias
    // to the structure.
    EXPECT_EQ(ElementType(pointer), alias);
    EXPECT_EQ(ResolveTypeRef(alias), point);
    // Sizes are 0 while the store-overflow flag is set.
    SymbolStore.Overflow = 1;
    // The record is still there, but its size is held back. The flag is cleared right after, since
    // the store is shared with whatever runs next.
    EXPECT_EQ(TypeSize(point), 0u);
    SymbolStore.Overflow = 0;
}

TEST_F(TypesTest, MembersInBothListForms) {
    TypeVariant = TypeVariantDwarf;
    // The alternating form with a bit field, a bit field at an offset and a
    // static member.
    Rec alternating;
    // Four members, each written as type, name and place. A bit field without a number before its
    // width starts at offset 0.
    alternating.u8(TypeStructRec).size(12).u8(Size16Mark).u16(4).name("s");
    alternating.ref(BasicType(BaseInt)).name("a").u8(Number8Mark).u8(0);
    alternating.ref(BasicType(BaseUInt)).name("f").u8(BitFieldMark).u8(3).u8(5);
    // The offset comes first, with its own mark, then width 4 and position 0.
    alternating.ref(BasicType(BaseUInt)).name("g").u8(BitFieldMark).u8(Number32Mark).u32(8).u8(4).u8(0);
    // A static member has no offset but the name of its symbol, a length of 4 and "s::k", which
    // FindMemberOfType hands back in StaticName.
    alternating.ref(BasicType(BaseInt)).name("k").u8(StaticMemberMark).u8(4).u8('s').u8(':').u8(':').u8('k');
    uint32_t a = Add(alternating);
    // The separate form: the types first, then the entries.
    Rec separate;
    // The count is a plain byte here, and both types precede the first name, so the reader must
    // pair the n-th type with the n-th name. Small offsets stand as a bare byte, larger ones
    // follow a mark.
    separate.u8(TypeStructRec).size(8).u8(2).name("t").ref(BasicType(BaseShort)).ref(BasicType(BaseInt));
    separate.name("p").u8(0).name("q").u8(Number16Mark).u16(4);
    uint32_t b = Add(separate);
    struct Case {
        uint32_t Type;
        const char* Member;
        uint32_t MemberType, Offset, BitField;
        bool Static;
    };
    const Case cases[] = {
        {a, "a", 0x82, 0, 0, false},        {a, "f", 0x86, 0, 3 << 8 | 5, false},
        {a, "g", 0x86, 8, 4 << 8, false},   {a, "k", 0x82, 0, 0, true},
        {b, "p", 0x81, 0, 0, false},        {b, "q", 0x82, 4, 0, false},
    };
    for (const Case& c : cases) {
        TypeMember m;
        ASSERT_TRUE(FindMemberOfType(c.Type, c.Member, m)) << c.Member;
        EXPECT_EQ(m.Type, c.MemberType) << c.Member;
        EXPECT_EQ(m.Offset, c.Offset) << c.Member;
        // BitField packs the width into the high byte and the position into the low one: width 3
        // at position 5 is 3 << 8 | 5 = 0x305. Ordinary members have 0.
        EXPECT_EQ(m.BitField, c.BitField) << c.Member;
        EXPECT_EQ(m.StaticName != nullptr, c.Static) << c.Member;
    }
    TypeMember m;
    // An empty name matches nothing, "ab" must not match "a", and a type without a member list
    // gives false.
    EXPECT_FALSE(FindMemberOfType(a, "", m));
    EXPECT_FALSE(FindMemberOfType(a, "ab", m));
    EXPECT_FALSE(FindMemberOfType(BasicType(BaseInt), "a", m));
}

// Types are compared by content, not by number: p1 and p2 are separate records with the same
// layout. p3 has the same tag, size and member names but other member types, and a11 differs from
// a10 only in its count; both must be refused.
TEST_F(TypesTest, Compatibility) {
    TypeVariant = TypeVariantDwarf;
    uint32_t p1 = Struct("p", 8, {{"x", 0}, {"y", 4}});
    uint32_t p2 = Struct("p", 8, {{"x", 0}, {"y", 4}});
    uint32_t p3 = Struct("p", 8, {{"x", 0}, {"y", 4}}, BasicType(BaseShort) | PointerTypeBits);
    uint32_t a10 = Add(Rec().u8(TypeArrayRec).size(10).ref(p1));
    uint32_t b10 = Add(Rec().u8(TypeArrayRec).size(10).ref(p2));
    uint32_t a11 = Add(Rec().u8(TypeArrayRec).size(11).ref(p1));
    // Two lists whose nodes point to themselves: only the depth limit ends
    // the comparison.
    uint32_t node1 = NewTypeNumber(), node2 = NewTypeNumber();
    uint32_t ptr1 = Add(Rec().u8(TypePointerRec).u8(PointerKind4).ref(node1));
    uint32_t ptr2 = Add(Rec().u8(TypePointerRec).u8(PointerKind4).ref(node2));
    for (auto [number, next] : {std::pair{node1, ptr1}, std::pair{node2, ptr2}}) {
        Rec r;
        r.u8(TypeStructRec).size(4).u8(Size16Mark).u16(1).name("n").ref(next).name("next").u8(Number8Mark).u8(0);
        ASSERT_EQ(AddTypeRecord(number - FirstTypeNumber, r.B.data() + r.B.size(), r.B.data(), 0), 0);
    }
    struct Case {
        uint32_t A, B;
        bool Compatible;
    };
    const Case cases[] = {
        {p1, p2, true},  {p1, p3, false},  {a10, b10, true}, {a10, a11, false}, {p1, a10, false},
        {0x82, 0x82, true}, {0x82, p1, false}, {node1, node2, true}, {ptr1, ptr2, true},
    };
    for (const Case& c : cases) EXPECT_EQ(TypesCompatible(c.A, c.B, 0), c.Compatible) << c.A << " " << c.B;
}

// Records from object files may refer to themselves: every walk ends.
TEST_F(TypesTest, SelfReferencesEnd) {
    TypeVariant = TypeVariantDwarf;
    // loop1 and loop2 are aliases of each other, and array is an array of itself. Neither ever
    // reaches a real type, so their size is 0.
    uint32_t loop1 = NewTypeNumber(), loop2 = NewTypeNumber(), array = NewTypeNumber();
    Rec a1, a2, arr;
    a1.ref(loop2);
    a2.ref(loop1);
    arr.u8(TypeArrayRec).size(2).ref(array);
    for (auto [n, r] : {std::pair{loop1, &a1}, std::pair{loop2, &a2}, std::pair{array, &arr}})
        ASSERT_EQ(AddTypeRecord(n - FirstTypeNumber, r->B.data() + r->B.size(), r->B.data(), 0), 0);
    EXPECT_EQ(TypeSize(loop1), 0u);
    EXPECT_EQ(TypeSize(array), 0u);
    // The text does not matter, only that the printing returns.
    Printed([&] { PrintTypePrefix(array); });
    Printed([&] { PrintTypePrefix(loop1); });
    EXPECT_TRUE(TypesCompatible(array, array, 0));
}

// Each new pointer type takes the next number, so the pointer to p is 545. A number that was
// handed out but never given a record must read as size 0 instead of failing.
TEST_F(TypesTest, TypeNumbersAndPages) {
    // Types made by the evaluator start at 544 when no program types exist.
    uint32_t p = MakePointerType(BasicType(BaseInt), PointerKind4);
    EXPECT_EQ(p, 544u);
    EXPECT_EQ(TypeSize(p), 4u);
    EXPECT_EQ(MakePointerType(p, PointerKind4), 545u);
    // A number without a record has size 0.
    EXPECT_EQ(TypeSize(NewTypeNumber()), 0u);
    EXPECT_EQ(TypeSize(300), 0u);
    // The handle table holds 2 x B pages.
    while (SymbolStore.TypePageCount < SymbolStore.TypeHandlePages.size()) ASSERT_EQ(AddTypePage(), 0);
    EXPECT_EQ(AddTypePage(), 1);
    uint8_t alias[] = {TypeAliasRec, 0x82, 0, 0, 0};
    // Record indexes start at 0, so this one is the first behind the last page; it must be refused
    // with 3 and nothing written.
    EXPECT_EQ(AddTypeRecord(SymbolStore.TypePageCount * TypesPerPage, alias + 5, alias, 0), 3);
}

// A bit field that does not lie inside its member's word (a damaged record
// of any reader) is no member the value's readers take: no shift by 70 or
// 216 bits.
TEST_F(TypesTest, DamagedBitFieldsAreNoMembers) {
    TypeVariant = TypeVariantDwarf;
    // Width plus position is not the whole rule: "past" ends at bit 35 and is refused, while
    // "straddle" ends at 36 and is taken. With the 64-bit type, 40 + 20 = 60 fits and 40 + 30 = 70
    // does not.
    struct Case {
        const char* Name;
        uint8_t Width, Position;
        uint32_t MemberType;
        bool Taken;
    } cases[] = {
        {"low", 3, 0, BasicType(BaseUInt), true},    {"top", 4, 28, BasicType(BaseUInt), true},
        {"wide", 70, 0, BasicType(BaseUInt), false}, {"far", 3, 216, BasicType(BaseUInt), false},
        {"past", 5, 30, BasicType(BaseUInt), false},
        {"straddle", 31, 5, BasicType(BaseUInt), true},   // a packed structure's field over five bytes
        {"big", 40, 20, BasicType(BaseULong64), true}, {"bigpast", 40, 30, BasicType(BaseULong64), false},
    };
    Rec r;
    // The count comes from the table, so a new case cannot leave it out of step with the members
    // written below.
    r.u8(TypeStructRec).size(8).u8(Size16Mark).u16(sizeof cases / sizeof cases[0]).name("bits");
    for (const Case& c : cases) r.ref(c.MemberType).name(c.Name).u8(BitFieldMark).u8(c.Width).u8(c.Position);
    const uint32_t type = Add(r);
    for (const Case& c : cases) {
        // A new value for each case, so that nothing carries over from the lookup before it.
        ExprValue v{};
        v.StorageClass = StorageMemory;
        v.Where = 0x1000;
        v.Type = type;
        EXPECT_EQ(FindMember(v, c.Name), c.Taken) << c.Name;
    }
}

// A damaged array bound (100,000 ints where the program has a few) lists its
// first MaxListedElements elements and a note; a break ends it sooner. The
// listing goes to a redirection file, where no page pause stops it, and the
// elements lie outside the map, so that nothing is read.
ExprValue HugeArray{};
// HostStartFunction gets a plain function without arguments, so the value to list has to come
// through the global HugeArray.
void ListHugeArrayInsideTheCore() {
    BeginListing();
    FormatValue(HugeArray, FormatModeFull);
    CoreHalt();
}

TEST_F(TypesTest, AnArrayOfADamagedBoundListsABoundedPartWithANote) {
    // The process id keeps test runs going on at the same time from writing to one file.
    const std::string redirect = ::testing::TempDir() + "huge_array_" + std::to_string(getpid()) + ".txt";
    // Counts the elements by the "] = " that follows each index, as in "[4095] = ".
    const auto listed = [](const std::string& out) {
        size_t n = 0;
        for (size_t p = out.find("] = "); p != std::string::npos; p = out.find("] = ", p + 1)) ++n;
        return n;
    };
    for (const bool broken : {false, true}) {
        SCOPED_TRACE(broken ? "broken" : "whole");
        // Each pass starts from a fresh host and an empty store, so the break of one cannot reach
        // the other. The array type is added only after the store has been set up again.
        HostReset();
        AllocSymbolTables();
        TypeVariant = TypeVariantDwarf;
        HugeArray = {};
        HugeArray.StorageClass = StorageMemory;
        HugeArray.Where = 0x10000;
        HugeArray.Type = Add(Rec().u8(TypeArrayRec).size(100000).ref(BasicType(BaseInt)));
        // One pair allows only 0 to 0xFF, well below the array at 0x10000. UsedWords counts both
        // words of the pair.
        AccessibleRangeMap.Pairs[0] = {0, 0xFF};
        AccessibleRangeMap.UsedWords = 2;
        InterpreterState.RedirectHandle = FileCreate(redirect.c_str());
        ASSERT_GT(InterpreterState.RedirectHandle, 0);
        // Every poll reports Esc (27), so the listing meets a break early. The hook is removed
        // right after the run.
        if (broken) CoreHost.PollInput = [] { GuiInputEvent.Character = 27; };
        HostStartFunction(ListHugeArrayInsideTheCore);
        CoreHost.PollInput = nullptr;
        FileClose(InterpreterState.RedirectHandle);
        InterpreterState.RedirectHandle = 0;
        const std::string out = HostCommandOutput();
        if (broken) {
            // Where exactly the break takes effect is left open; it only has to come before the
            // limit.
            EXPECT_LT(listed(out), MaxListedElements);
        } else {
            EXPECT_EQ(listed(out), MaxListedElements);
            // Indexes start at 0, so the last of 4096 listed elements is 4095.
            EXPECT_NE(out.find("[4095] = "), std::string::npos);
            EXPECT_NE(out.find("  ... 4096 of 100000 elements listed"), std::string::npos) << out.substr(out.size() - 200);
        }
    }
    // The globals still hold this test's host state and range map, and the file is still on disk;
    // all are cleared for the tests that follow.
    HostReset();
    AllocSymbolTables();
    std::remove(redirect.c_str());
    AccessibleRangeMap = AccessibleRangeMapRec{};
}

}  // namespace
