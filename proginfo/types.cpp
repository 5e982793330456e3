/*
 * Reads, adds, sizes, compares, searches and prints the byte-coded type records of the debugged
 * program, which are held in the symbol store. A type number below 256 describes itself through
 * the base type table and its pointer bits; a higher one leads through its handle slot to a
 * record, which FetchTypeRecord returns as bytes and length. The field readers take a position and
 * the record's end and answer the next position, or null when the field does not fit, so decoding
 * goes forward field by field. Two pieces of state are shared: TypeVariant, which decides what an
 * array's size field means, and the dimensions and function flag that PrintTypeName leaves for
 * PrintTypePrefix.
 */
#include "proginfo/types.h"

#include <cstring>

#include "base/bytereader.h"
#include "base/interpreterstate.h"
#include "base/output.h"

// Changes how records are read: under the DWARF variant an array's size field stands for an
// element count, otherwise for the size of the whole array. The VDebug variant also lets a
// structure record be printed as a union.
uint16_t TypeVariant = TypeVariantCoff;

namespace {

// Records come from object files: a record that refers to itself, directly
// or through others, must not send a walk round for ever.
constexpr int TypeDepthLimit = 32;
// From this depth on, two records of the same kind and length are taken as compatible without
// looking inside, which ends the comparison of types that refer to themselves.
constexpr int CompatibleDepthLimit = 16;
// Dimensions past the eighth are left out of the printed type.
constexpr int MaxRememberedDims = 8;

struct BaseTypeRow {
    uint8_t Size;
    const char* Name;   // null: no name
};
// The low four bits of a basic type number pick the row, so the table needs all 16 rows, the
// unused ones with size 0 and no name. A basic pointer uses the row of what it points to.
constexpr BaseTypeRow BaseTypeTable[16] = {
    {1, "char"}, {2, "short"}, {4, "int"}, {8, "long long"},
    {1, "uchar"}, {2, "ushort"}, {4, "uint"}, {8, "unsigned long long"},
    {4, "float"}, {8, "double"}, {0, nullptr}, {0, nullptr},
    {0, nullptr}, {0, nullptr}, {1, "bool"}, {0, "void"},
};


// The page table is sized once from the block limit. Before that it has no entries, so AddTypePage
// and AddTypeRecord refuse everything.
uint32_t HandlePageLimit() { return static_cast<uint32_t>(SymbolStore.TypeHandlePages.size()); }

// A type reference at p (0x83 and 32 bits); null when there is none.
const uint8_t* ReadTypeRef(const uint8_t* p, const uint8_t* end, uint32_t& type) {
    // Without a complete reference the caller's type is left as it was.
    if (p + 5 > end || *p != TypeRefMark) return nullptr;
    type = LoadLe32(p + 1);
    return p + 5;
}

// A name field at p (0x82, length byte, bytes).
const uint8_t* ReadNameField(const uint8_t* p, const uint8_t* end, const uint8_t*& name, uint32_t& length) {
    // The order of the tests matters: the length byte may be read once two bytes are known to be
    // there, and only then can the end of the name be checked.
    if (p + 2 > end || *p != NameMark || p + 2 + p[1] > end) return nullptr;
    length = p[1];
    name = p + 2;
    return p + 2 + length;
}

// The record of a number after its aliases (empty when none).
TypeRecord ResolvedRecord(uint32_t type) {
    // ResolveTypeRef turns TypeUnknown into 0, and an alias may end at a basic type; both give the
    // empty record, so callers must test Bytes before reading.
    uint32_t t = ResolveTypeRef(type);
    return t >= FirstTypeNumber && t != TypeUnknown ? FetchTypeRecord(t) : TypeRecord{nullptr, 0};
}

uint32_t SizeOf(uint32_t type, int depth);

// Needs a record that is not empty. It and SizeOf call each other, and depth counts the steps so
// that a record containing itself ends with size 0.
uint32_t RecordSize(const TypeRecord& r, int depth) {
    const uint8_t* p = r.Bytes;
    const uint8_t* end = p + r.Length;
    uint32_t value = 0, target = 0;
    switch (p[0]) {
    case TypeArrayRec: {
        const uint8_t* q = ReadSizeField(p + 1, end, value);
        if (!q) return 0;
        // Ten ints are stored as 320 bits outside DWARF, which gives 40 bytes at once. Under DWARF
        // the field holds 80, the count times eight, and the 10 must still be multiplied by the
        // element size 4.
        if (TypeVariant != TypeVariantDwarf) return value / 8;
        if (!ReadTypeRef(q, end, target)) return 0;
        return value / 8 * SizeOf(target, depth + 1);
    }
    case TypeStructRec:
    case TypeUnionRec:
    case TypeClassRec:
        return ReadSizeField(p + 1, end, value) ? value / 8 : 0;
    case TypePointerRec:
        if (r.Length < 2) return 0;
        // A reference has the size of what it refers to, unlike the other pointer kinds, which
        // take 4 bytes, or 2 from PointerKind2From up.
        if (p[1] == ReferenceKind) return ReadTypeRef(p + 2, end, target) ? SizeOf(target, depth + 1) : 0;
        return p[1] >= PointerKind2From ? 2 : 4;
    case TypeEnumRec:
        // An enumeration without a base type reference counts as 4 bytes.
        return ReadTypeRef(p + 1, end, target) ? SizeOf(target, depth + 1) : 4;
    case TypeFunctionRec:
    case TypeBitFieldRec:
    case TypeAliasRec:   // still an alias: a chain of aliases that never ends
        return 0;
    default:
        AbortInternalError();
    }
}

uint32_t SizeOf(uint32_t type, int depth) {
    if (type == TypeNone || type == TypeUnknown || depth > TypeDepthLimit) return 0;
    // The pointer bits decide before the table is asked: a pointer to void is 4 bytes although
    // void itself is 0.
    if (type < 256) return type & PointerTypeBits ? 4 : BaseTypeTable[type & 0x0F].Size;
    // After a load that filled the store, types with records have size 0, while the basic types
    // above still get theirs.
    if (SymbolStore.Overflow) return 0;
    TypeRecord r = ResolvedRecord(type);
    if (!r.Bytes) {
        uint32_t t = ResolveTypeRef(type);
        // An alias can end at a basic type, which has no record: an alias of short arrives here
        // and gets 2 from the table.
        return t < 256 && t != type ? SizeOf(t, depth + 1) : 0;
    }
    return RecordSize(r, depth);
}

bool Compatible(uint32_t a, uint32_t b, int depth);

// Compares total size, member count and member types in order. Tags, member names and offsets are
// not looked at here, though Compatible has already asked for records of equal length.
bool SameStructs(uint32_t a, uint32_t b, int depth) {
    TypeMemberWalk wa, wb;
    if (!BeginMembers(a, wa) || !BeginMembers(b, wb)) return false;
    if (wa.Size != wb.Size || wa.Count != wb.Count) return false;
    TypeMember ma, mb;
    for (;;) {
        bool more = NextMember(wa, ma);
        // Both walks advance together, so a damaged record that ends early on one side makes the
        // structures differ.
        if (more != NextMember(wb, mb)) return false;
        if (!more) return true;
        // The first byte of each member's type entry: a basic number or a record.
        if ((ma.Type < 256) != (mb.Type < 256)) return false;
        if (!Compatible(ma.Type, mb.Type, depth + 1)) return false;
    }
}

bool Compatible(uint32_t a, uint32_t b, int depth) {
    a = ResolveTypeRef(a);
    b = ResolveTypeRef(b);
    if (a == b) return true;
    // Different basic types do not match, so int and uint are incompatible, and a basic type does
    // not match a record.
    if (a < 256 || b < 256) return false;
    TypeRecord ra = FetchTypeRecord(a), rb = FetchTypeRecord(b);
    if (!ra.Bytes || !rb.Bytes) return false;
    // The whole length counts, names included: two structures with equal layouts but tags of
    // different length do not match.
    if (ra.Length != rb.Length || ra.Bytes[0] != rb.Bytes[0]) return false;
    // Two list nodes that each point to their own kind would be compared for ever. Going from node
    // to pointer to node adds two to the depth, so a comparison begun at 0 stops at 16 and answers
    // true if no difference showed on the way.
    if (depth >= CompatibleDepthLimit) return true;
    const uint8_t* ea = ra.Bytes + ra.Length;
    const uint8_t* eb = rb.Bytes + rb.Length;
    uint32_t sa = 0, sb = 0, ta = 0, tb = 0;
    switch (ra.Bytes[0]) {
    case TypeArrayRec: {
        const uint8_t* pa = ReadSizeField(ra.Bytes + 1, ea, sa);
        const uint8_t* pb = ReadSizeField(rb.Bytes + 1, eb, sb);
        if (!pa || !pb || sa != sb) return false;
        if (!ReadTypeRef(pa, ea, ta) || !ReadTypeRef(pb, eb, tb)) return false;
        return Compatible(ta, tb, depth + 1);
    }
    case TypePointerRec:
        // The lengths are known to be equal by now, so testing one record covers both.
        if (ra.Length < 2 || ra.Bytes[1] != rb.Bytes[1]) return false;
        if (!ReadTypeRef(ra.Bytes + 2, ea, ta) || !ReadTypeRef(rb.Bytes + 2, eb, tb)) return false;
        return Compatible(ta, tb, depth + 1);
    case TypeStructRec:
    case TypeUnionRec:
    case TypeClassRec:
        return SameStructs(a, b, depth);
    default:
        // For enumerations, functions and bit fields the same kind and length are enough.
        return true;
    }
}

// Array dimensions and function brackets remembered by PrintTypeName.
struct TypeNamePrintState {
    // Outermost dimension first, since PrintName notes the count before it goes on to the element
    // type; 0 stands for an unknown count.
    uint32_t Dims[MaxRememberedDims];
    int DimCount;
    // Set when a function type has printed its opening bracket, which PrintTypePrefix has to
    // close.
    bool Function;
};
TypeNamePrintState NamePrint;

// Names inside records carry a length and no terminating NUL, so they go out byte by byte.
void PutBytes(const uint8_t* p, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) ConsolePutc(p[i]);
}

// Prints the innermost type first and adds each star on the way back out. The result is the type's
// size in bytes, except that an array answers its element's size and functions and bit fields
// answer 0.
uint32_t PrintName(uint32_t type, int depth) {
    if (depth > TypeDepthLimit || type == TypeNone || type == TypeUnknown) return 0;
    uint32_t t = ResolveTypeRef(type);
    if (t < 256) {
        if (const char* name = BaseTypeTable[t & 0x0F].Name) ConsolePuts(name);
        if (t & PointerTypeBits) ConsolePuts(" *");
        return SizeOf(t, depth);
    }
    TypeRecord r = FetchTypeRecord(t);
    if (!r.Bytes) return 0;
    const uint8_t* p = r.Bytes;
    const uint8_t* end = p + r.Length;
    uint32_t value = 0, target = 0;
    switch (p[0]) {
    case TypeStructRec:
    case TypeUnionRec:
    case TypeClassRec: {
        TypeMemberWalk walk;
        if (!BeginMembers(t, walk)) return 0;
        bool isUnion = p[0] == TypeUnionRec;
        // With a single member a union and a structure look the same, so such a record stays a
        // structure.
        if (p[0] == TypeStructRec && TypeVariant == TypeVariantVDebug && walk.Count > 1) {
            // ".vdebug" does not tell a union from a structure: members that
            // all start at its first bit make a union; bit fields side by
            // side in one word are a structure.
            TypeMember m;
            isUnion = true;
            // The low byte of BitField is the bit position, so a field starting past bit 0 rules
            // out a union as an offset does. The walk is used up here, but its Tag and Size stay
            // valid for the printing below.
            while (NextMember(walk, m))
                if (m.Offset != 0 || m.StaticName || (m.BitField & 0xFF) != 0) isUnion = false;
        }
        ConsolePuts(p[0] == TypeClassRec ? "class " : isUnion ? "union " : "struct ");
        PutBytes(walk.Tag, walk.TagLength);
        return walk.Size / 8;
    }
    case TypeEnumRec: {
        const uint8_t* q = ReadTypeRef(p + 1, end, target);
        const uint8_t* name = nullptr;
        uint32_t length = 0;
        ConsolePuts("enum ");
        // The name follows the base type reference, or the kind byte directly when there is no
        // reference.
        if (ReadNameField(q ? q : p + 1, end, name, length)) PutBytes(name, length);
        return SizeOf(t, depth);
    }
    case TypePointerRec:
        if (r.Length >= 2 && ReadTypeRef(p + 2, end, target)) PrintName(target, depth + 1);
        ConsolePutc('*');
        return SizeOf(t, depth);
    case TypeArrayRec: {
        const uint8_t* q = ReadSizeField(p + 1, end, value);
        if (!q || !ReadTypeRef(q, end, target)) return 0;
        uint32_t elementSize = SizeOf(target, depth + 1);
        // For int[2][3] outside DWARF the outer field is 192 bits: 24 bytes by elements of 12
        // gives 2, and the inner 96 bits give 12 by 4, or 3. An element of size 0 would divide by
        // zero, so the count becomes 0 and is printed as empty brackets.
        uint32_t count = TypeVariant == TypeVariantDwarf ? value / 8
                         : elementSize ? value / 8 / elementSize : 0;
        if (NamePrint.DimCount < MaxRememberedDims) NamePrint.Dims[NamePrint.DimCount++] = count;
        PrintName(target, depth + 1);
        return elementSize;
    }
    case TypeFunctionRec:
        if (r.Length >= 2 && ReadTypeRef(p + 2, end, target)) {
            PrintName(target, depth + 1);
            ConsolePutc(' ');
        } else {
            ConsolePuts("void ");
        }
        ConsolePutc('(');
        NamePrint.Function = true;
        return 0;
    case TypeBitFieldRec:
        ConsolePuts("uint ");
        return 0;
    default:
        return 0;
    }
}

}  // namespace

TypeRecord FetchTypeRecord(uint32_t type) {
    const uint32_t* slot = TypeHandleSlot(type);
    // The subtraction is unsigned, so a number below FirstTypeNumber wraps to a huge index and
    // fails the test too. A slot holding 0 is a number that was given out but has no record yet.
    if (!slot || !*slot || type - FirstTypeNumber >= SymbolStore.TypeCount) return {nullptr, 0};
    const uint8_t* p = StorePtr(*slot);
    if (!p) return {nullptr, 0};
    uint32_t length = 0;
    const uint8_t* bytes = DecodeStoredLength(p, length);
    if (!length) return {nullptr, 0};
    return {bytes, length};
}

const uint8_t* ReadSizeField(const uint8_t* p, const uint8_t* end, uint32_t& value) {
    if (p >= end) return nullptr;
    switch (*p) {
    case Size16Mark:
    case Size16MarkB:
        if (p + 3 > end) return nullptr;
        value = LoadLe16(p + 1);
        return p + 3;
    case Size32Mark:
    case Size32MarkB:
        if (p + 5 > end) return nullptr;
        value = LoadLe32(p + 1);
        return p + 5;
    default:
        // A byte that is none of the marks is the size itself, in bits; unlike ReadNumberField, no
        // such byte is refused.
        value = *p;
        return p + 1;
    }
}

// Accepts what PutNumber writes, the 16-bit and 32-bit size marks, and small values stored as a
// bare byte.
const uint8_t* ReadNumberField(const uint8_t* p, const uint8_t* end, uint32_t& value) {
    if (p >= end) return nullptr;
    switch (*p) {
    case Number8Mark:
        if (p + 2 > end) return nullptr;
        value = p[1];
        return p + 2;
    case Number16Mark:
    case Size16Mark:
        if (p + 3 > end) return nullptr;
        value = LoadLe16(p + 1);
        return p + 3;
    case Number32Mark:
    case Size32Mark:
        if (p + 5 > end) return nullptr;
        value = LoadLe32(p + 1);
        return p + 5;
    default:
        // From Size16Mark up a byte is not taken as a bare value, so a stray mark makes the read
        // fail instead of passing as a number.
        if (*p >= Size16Mark) return nullptr;
        value = *p;
        return p + 1;
    }
}

// Writes the size in bits, in the shortest form: 31 bytes become 248 in one byte, 32 become 256
// and need a mark with 16 bits, and 8192 become 65536 and need 32 bits. The buffer must have room
// for five bytes.
uint32_t EncodeBitSize(uint8_t* out, uint32_t size) {
    if (size < 32) {
        out[0] = static_cast<uint8_t>(size * 8);
        return 1;
    }
    if (size < 8192) {
        out[0] = Size16Mark;
        StoreLe16(out + 1, size * 8);
        return 3;
    }
    out[0] = Size32Mark;
    StoreLe32(out + 1, size * 8);
    return 5;
}

// Only takes the number; until AddTypeRecord fills the slot, fetching it gives an empty record.
uint32_t NewTypeNumber() { return FirstTypeNumber + SymbolStore.TypeCount++; }

// Answers 0 for success and 1 when the table or the store is full. The page must come zeroed,
// because a slot of 0 means no record.
int AddTypePage() {
    if (SymbolStore.TypePageCount >= HandlePageLimit()) return 1;
    StorePage page = AllocZeroedPage();
    if (!page) return 1;
    SymbolStore.TypeHandlePages[SymbolStore.TypePageCount++] = page;
    return 0;
}

int AddTypeRecord(uint32_t index, const uint8_t* end, const uint8_t* start, uint16_t /*flag*/) {
    if (index >= HandlePageLimit() * TypesPerPage) return 3;
    // Records may arrive in any order: the count rises to cover the highest index, and the numbers
    // skipped have empty slots until their records come.
    if (SymbolStore.TypeCount <= index) SymbolStore.TypeCount = index + 1;
    while (SymbolStore.TypePageCount * TypesPerPage < SymbolStore.TypeCount)
        if (AddTypePage()) return 3;
    // Storing at an index that already has a record puts the new handle in the slot, so the last
    // one wins.
    NameHandle handle = AppendBytes(0, static_cast<uint32_t>(end - start), start);
    if (!handle) return 3;
    *TypeHandleSlot(index + FirstTypeNumber) = handle;
    return 0;
}

uint32_t MakeTypeRecord(const uint8_t* bytes, uint32_t length) {
    // The numbers below this count are kept apart, so a record made here gets an index of at least
    // EvaluatorReservedTypes.
    if (SymbolStore.TypeCount < EvaluatorReservedTypes) SymbolStore.TypeCount = EvaluatorReservedTypes;
    uint32_t type = NewTypeNumber();
    if (AddTypeRecord(type - FirstTypeNumber, bytes + length, bytes, 0)) {
        // NewTypeNumber had already counted the type, so AddTypeRecord did not raise the count
        // again and one step down gives the number back.
        --SymbolStore.TypeCount;
        return 0;
    }
    return type;
}

// Builds the layout the readers expect: kind byte, pointer kind, then a marked reference from the
// third byte. Each successful call makes a new number, even for the same target; Compatible still
// treats two such pointers as equal.
uint32_t MakePointerType(uint32_t type, uint8_t kind) {
    uint8_t bytes[7] = {TypePointerRec, kind, TypeRefMark};
    StoreLe32(bytes + 3, type);
    return MakeTypeRecord(bytes, sizeof bytes);
}

uint32_t ResolveTypeRef(uint32_t type) {
    if (type == TypeUnknown) return 0;
    for (int i = 0; i < TypeDepthLimit && type >= FirstTypeNumber; ++i) {
        TypeRecord r = FetchTypeRecord(type);
        // An alias holds its target as a bare 32-bit number right after the kind byte, without a
        // reference mark, hence the five bytes. If the chain outlasts the limit, the alias reached
        // by then is returned.
        if (!r.Bytes || r.Bytes[0] != TypeAliasRec || r.Length < 5) return type;
        type = LoadLe32(r.Bytes + 1);
        if (type == TypeUnknown) return 0;
    }
    return type;
}

uint32_t TypeSize(uint32_t type) { return SizeOf(type, 0); }

uint32_t ElementType(uint32_t type) {
    uint32_t t = ResolveTypeRef(type);
    // A basic pointer has no record; clearing its pointer bits leaves the type it points to.
    if (IsBasicPointer(t)) return t & PointerTargetMask;
    TypeRecord r = ResolvedRecord(t);
    if (!r.Bytes) return TypeUnknown;
    const uint8_t* end = r.Bytes + r.Length;
    uint32_t value = 0, target = TypeUnknown;
    if (r.Bytes[0] == TypeArrayRec) {
        const uint8_t* q = ReadSizeField(r.Bytes + 1, end, value);
        return q && ReadTypeRef(q, end, target) ? target : TypeUnknown;
    }
    if (r.Bytes[0] == TypePointerRec && r.Length >= 2)
        return ReadTypeRef(r.Bytes + 2, end, target) ? target : TypeUnknown;
    return TypeUnknown;
}

// Looks through aliases and arrays for the structure itself and answers unsigned int in its place,
// since a structure holding itself by value would have no end. In a structure S, a member S[2] is
// replaced, while a pointer to S is left alone. The structure is compared as given, so it must be
// a number with its aliases already resolved.
uint32_t MemberTypeOf(uint32_t member, uint32_t structure) {
    uint32_t t = member;
    for (int i = 0; i < TypeDepthLimit && t >= FirstTypeNumber && t != TypeUnknown; ++i) {
        t = ResolveTypeRef(t);
        if (t == structure) return BasicType(BaseUInt);
        const TypeRecord r = FetchTypeRecord(t);
        if (!r.Bytes || !r.Length || r.Bytes[0] != TypeArrayRec) break;
        t = ElementType(t);
    }
    return member;
}

bool TypesCompatible(uint32_t a, uint32_t b, int depth) { return Compatible(a, b, depth); }

bool BeginMembers(uint32_t type, TypeMemberWalk& walk) {
    TypeRecord r = ResolvedRecord(type);
    if (!r.Bytes || !IsAggregateKind(r.Bytes[0])) return false;
    const uint8_t* end = r.Bytes + r.Length;
    walk = {};
    walk.Kind = r.Bytes[0];
    walk.End = end;
    const uint8_t* p = ReadSizeField(r.Bytes + 1, end, walk.Size);
    if (p) p = ReadNumberField(p, end, walk.Count);
    if (p) p = ReadNameField(p, end, walk.Tag, walk.TagLength);
    if (!p) return false;
    walk.Left = walk.Count;
    // The type list stands apart unless the byte after the first type
    // reference starts a member entry's name.
    if (walk.Count && !(p + 5 < end && p[5] == NameMark)) {
        // Three members have 15 bytes of references ahead of their entries. The end is checked
        // here for the whole list, because NextMember reads from it without a check of its own.
        walk.TypeList = p;
        p += 5 * static_cast<size_t>(walk.Count);
        if (p > end) return false;
    }
    walk.Pos = p;
    return true;
}

// False means the end or an entry that cannot be read; in the second case Left is still above 0.
// The names handed out point into the record and have no terminating NUL.
bool NextMember(TypeMemberWalk& walk, TypeMember& member) {
    if (!walk.Left) return false;
    const uint8_t* p = walk.Pos;
    const uint8_t* end = walk.End;
    member = {};
    member.Type = TypeUnknown;
    if (walk.TypeList) {
        member.Type = LoadLe32(walk.TypeList + 1);
        walk.TypeList += 5;
    }
    while (p < end && (*p == TypeRefMark || *p == InheritMark || *p == OtherPrefixMark)) {
        if (p + 5 > end) return false;
        // The first reference gives the type, unless the separate list already did; later ones are
        // stepped over.
        if (!walk.TypeList && member.Type == TypeUnknown && *p != OtherPrefixMark) member.Type = LoadLe32(p + 1);
        p += 5;
    }
    p = ReadNameField(p, end, member.Name, member.NameLength);
    if (!p || p >= end) return false;
    if (*p == BitFieldMark) {
        ++p;
        // The offset is optional here and stays 0 when absent. The two bytes after it are width
        // and position: 3 bits at bit 5 become 0x0305.
        if (p < end && *p == Number32Mark) {
            if (p + 5 > end) return false;
            member.Offset = LoadLe32(p + 1);
            p += 5;
        }
        if (p + 2 > end) return false;
        member.BitField = static_cast<uint32_t>(p[0]) << 8 | p[1];
        p += 2;
    } else if (*p == StaticMemberMark) {
        // A static member has the name of its symbol where others have an offset, so Offset stays
        // 0.
        if (p + 2 > end || p + 2 + p[1] > end) return false;
        member.StaticName = p + 2;
        member.StaticLength = p[1];
        p += 2 + p[1];
    } else {
        p = ReadNumberField(p, end, member.Offset);
        if (!p) return false;
    }
    walk.Pos = p;
    --walk.Left;
    return true;
}

// Cuts at the last "::", so "A::B::x" becomes "x"; a plain name is returned whole.
std::string MemberOwnName(const TypeMember& member) {
    std::string name(reinterpret_cast<const char*>(member.Name), member.NameLength);
    const size_t q = name.rfind("::");
    if (q != std::string::npos) name.erase(0, q + 2);
    return name;
}

namespace {

// An enumeration record's own name, and the position of its first
// enumerator (a name and a number each); false when the type number has no
// enumeration record.
bool BeginEnumerators(uint32_t type, const uint8_t*& name, uint32_t& nameLength, const uint8_t*& p, const uint8_t*& end) {
    // Aliases are not followed, so the searches answer with the enumeration's own number.
    const TypeRecord r = FetchTypeRecord(type);
    if (!r.Bytes || r.Bytes[0] != TypeEnumRec) return false;
    end = r.Bytes + r.Length;
    p = r.Bytes + 1;
    if (p + 5 <= end && *p == TypeRefMark) p += 5;   // the base type
    p = ReadNameField(p, end, name, nameLength);
    return p != nullptr;
}

}  // namespace

uint32_t FindEnumByTag(const char* tag) {
    const uint32_t length = static_cast<uint32_t>(std::strlen(tag));
    for (uint32_t type = FirstTypeNumber; type < FirstTypeNumber + SymbolStore.TypeCount; ++type) {
        const uint8_t *name, *p, *end;
        uint32_t nameLength = 0;
        if (BeginEnumerators(type, name, nameLength, p, end) && nameLength == length && std::memcmp(name, tag, length) == 0)
            return type;
    }
    return 0;
}

// Searches in order of type number, so the first of several enumerators with the same name wins.
// The value is written only when one is found.
uint32_t FindEnumerator(const char* name, uint32_t& value) {
    const uint32_t length = static_cast<uint32_t>(std::strlen(name));
    for (uint32_t type = FirstTypeNumber; type < FirstTypeNumber + SymbolStore.TypeCount; ++type) {
        const uint8_t *text, *p, *end;
        uint32_t textLength = 0;
        if (!BeginEnumerators(type, text, textLength, p, end)) continue;
        // A damaged entry makes p null, which gives up this enumeration and lets the search go on
        // with the next.
        while (p && p < end) {
            p = ReadNameField(p, end, text, textLength);
            uint32_t number = 0;
            if (p) p = ReadNumberField(p, end, number);
            if (p && textLength == length && std::memcmp(text, name, length) == 0) {
                value = number;
                return type;
            }
        }
    }
    return 0;
}

uint32_t FindStructByTag(const char* tag) {
    uint32_t length = static_cast<uint32_t>(std::strlen(tag));
    for (uint32_t i = 0; i < SymbolStore.TypeCount; ++i) {
        TypeRecord r = FetchTypeRecord(i + FirstTypeNumber);
        // The record's own kind is tested first because BeginMembers follows aliases, and an
        // alias's number could be returned otherwise.
        if (!r.Bytes || !IsAggregateKind(r.Bytes[0])) continue;
        TypeMemberWalk walk;
        if (BeginMembers(i + FirstTypeNumber, walk) && walk.TagLength == length &&
            std::memcmp(walk.Tag, tag, length) == 0)
            return i + FirstTypeNumber;
    }
    return 0;
}

namespace {

void CollectNamedMembers(uint32_t type, uint32_t offset, int depth, std::vector<TypeMember>& out) {
    TypeMemberWalk walk;
    if (depth > TypeDepthLimit || !BeginMembers(type, walk)) return;
    TypeMember m;
    while (NextMember(walk, m)) {
        if (m.NameLength) {
            // Offsets add up through the nesting: a member at 16 inside an unnamed structure at 32
            // comes out at 48. Static members have no offset to move.
            if (!m.StaticName) m.Offset += offset;
            out.push_back(m);
            continue;
        }
        // An anonymous structure or union: C names its members as members
        // of the whole (and so does C++ the members of a base class, which
        // is an unnamed entry too).
        const TypeRecord r = ResolvedRecord(m.Type);
        // An unnamed bit field is mere padding, so it is left out, as are other unnamed members
        // that are not aggregates.
        if (r.Bytes && IsAggregateKind(r.Bytes[0]) && !m.BitField && !m.StaticName)
            CollectNamedMembers(m.Type, offset + m.Offset, depth + 1, out);
    }
}

}  // namespace

// The members keep pointing into the records for their names, so the list must not be used after
// the store is reset.
std::vector<TypeMember> NamedMembers(uint32_t type) {
    std::vector<TypeMember> members;
    CollectNamedMembers(type, 0, 0, members);
    return members;
}

bool FindMemberOfType(uint32_t type, const char* name, TypeMember& member) {
    const uint32_t length = static_cast<uint32_t>(std::strlen(name));
    // Names are compared whole, including a qualifier if the record has one, and the first match
    // in the order of the records wins.
    for (const TypeMember& m : NamedMembers(type)) {
        if (m.NameLength == length && std::memcmp(m.Name, name, length) == 0) {
            member = m;
            return true;
        }
    }
    return false;
}

bool BitFieldFits(uint32_t bitField, uint32_t size) {
    const uint32_t width = bitField >> 8, position = bitField & 0xFF;
    // A field is as wide as its type at most, and lies in the word it is
    // read from (two for 8-byte types); a field of a packed structure that
    // runs on past its storage unit starts in the first byte of the two
    // words it is read from then.
    const uint32_t bits = size > 4 ? 64 : 32;
    if (width == 0 || width > bits) return false;
    // Width 30 at position 5 runs to bit 35 and is accepted because it starts in the first byte;
    // width 10 at position 28 runs to 38 and is refused. For 8-byte types the sum may not pass 64.
    return width + position <= bits || (bits == 32 && position < 8);
}

uint32_t PrintTypeName(uint32_t type) {
    // PrintName only adds to this state, so dimensions of the type printed before would show up
    // again without the clearing.
    NamePrint = {};
    return PrintName(type, 0);
}

// Prints the type in brackets like a cast: int[2][3] becomes "(int[2][3])". The dimensions come
// after the name because PrintName only collects them.
void PrintTypePrefix(uint32_t type) {
    ConsolePutc('(');
    PrintTypeName(type);
    for (int i = 0; i < NamePrint.DimCount; ++i) {
        if (NamePrint.Dims[i])
            ScrPrintf("[%lu]", NamePrint.Dims[i]);
        else
            ConsolePuts("[]");
    }
    // For a pointer to a function returning int, "(int (*" is already out, and this with the last
    // bracket makes "(int (*)())".
    if (NamePrint.Function) ConsolePuts(")()");
    ConsolePutc(')');
}

void ResetTypeVariant() { TypeVariant = TypeVariantCoff; }
