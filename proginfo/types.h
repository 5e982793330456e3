// The type model: type numbers and the type records of the name store.
//
// Every typed thing (a symbol, a scope record, an evaluator value) carries a
// 32-bit type number. Numbers below 256 are basic types encoded in the number
// itself; numbers from 512 up name a type record, a byte string in the name
// store reached through the type-handle table (SymbolStore.TypeHandlePages,
// one handle per number, 8192 to a page). The debug-information readers and
// the object loaders write the records; the evaluator, the value display and
// the variable lists read them.
//
// Basic type numbers: bits 3..0 the base type (BaseType below), bits 6..5
// non-zero a 4-byte pointer to the base type (the target is number & 0x9F);
// bit 7 is kept by the readers (0x80 | base) so that "char" is not 0. The
// number 0 is no type; all-ones means no type is known.
//
// Record layout (all multi-byte fields little-endian); shared fields:
//   type reference  0x83 and a 32-bit type number
//   name            0x82, a length byte, the bytes (no NUL)
//   size field      sizes in bits: one byte (below 32 bytes), or 0x85/0x89
//                   and 16 bits, or 0x86/0x8A and 32 bits
//   number          0x88 + 8 bits, 0x89 + 16 bits, 0x90 + 32 bits; a count
//                   may also be a single byte below 0x85
// Kinds (the first byte):
//   0x83  alias: the aliased type number
//   0x75  function: 0x80, then 0x81 (void) or a type reference; "d" and the
//         parameter count; optionally 0xA0 and the name handle
//   0x78  array: size field (variant 1: element count x 8, else total bits),
//         type reference of the element
//   0x79  structure, 0x7D union, 0x7C class: size field, member count,
//         name (the tag), member list (a reader that cannot tell a union
//         from a structure writes 0x79 for both)
//   0x7A  pointer: "s" 4 bytes, "u" reference (the target's size), other
//         kind bytes from "t" up 2 bytes; then the target's type reference
//   0x7B  enum: optional type reference of the base, the name, then for each
//         enumerator its name and its value as a number
//   0x5C  bit-field type: size 0
// Member list: count type references, then count member entries; or (when the
// byte after the first type reference is 0x82) type references and entries
// alternating. A member entry: optional 5-byte prefixes (0x83, 0xA1, 0xA2 and
// 32 bits), the name, then a number (the byte offset), or 0x5C, optionally
// 0x90 and a 32-bit byte offset, the bit width and the bit position, or 0x5D,
// a length byte and the text of a static member ("tag::name" is its symbol).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "proginfo/symstore.h"

constexpr uint32_t TypeNone = 0;
constexpr uint32_t TypeUnknown = 0xFFFFFFFFu;
constexpr uint32_t FirstTypeNumber = 512;       // the first number with a record
constexpr uint32_t TypesPerPage = 8192;
constexpr uint32_t EvaluatorReservedTypes = 32; // 512..543 are not given to evaluator-made types

// Base types (bits 3..0 of a basic type number).
enum BaseType : uint8_t {
    BaseChar = 0, BaseShort = 1, BaseInt = 2, BaseLong64 = 3,
    BaseUChar = 4, BaseUShort = 5, BaseUInt = 6, BaseULong64 = 7,
    BaseFloat = 8, BaseDouble = 9, BaseBool = 14, BaseVoid = 15,
};
constexpr uint32_t BasicTypeMark = 0x80;        // the readers' basic numbers: 0x80 | base
constexpr uint32_t PointerTypeBits = 0x60;
constexpr uint32_t PointerTargetMask = 0x9F;
constexpr uint32_t BasicType(BaseType base) { return BasicTypeMark | base; }
constexpr bool IsBasicType(uint32_t type) { return type < 256; }
constexpr bool IsBasicPointer(uint32_t type) { return type < 256 && (type & PointerTypeBits) != 0; }
constexpr bool IsUnsignedBase(uint32_t type) {
    return (type & 0x0F) == BaseUChar || (type & 0x0F) == BaseUShort || (type & 0x0F) == BaseUInt;
}

// First bytes of the records and the markers of their fields.
enum TypeRecordKind : uint8_t {
    TypeAliasRec = 0x83, TypeFunctionRec = 0x75, TypeArrayRec = 0x78, TypeStructRec = 0x79,
    TypeClassRec = 0x7C, TypePointerRec = 0x7A, TypeEnumRec = 0x7B, TypeBitFieldRec = 0x5C,
    TypeUnionRec = 0x7D,
};
// The records with members: structure, union and class.
constexpr bool IsAggregateKind(uint8_t kind) {
    return kind == TypeStructRec || kind == TypeUnionRec || kind == TypeClassRec;
}
enum TypeFieldMark : uint8_t {
    TypeRefMark = 0x83, NameMark = 0x82, InheritMark = 0xA1, OtherPrefixMark = 0xA2,
    NameHandleMark = 0xA0, FunctionMark = 0x80, VoidReturnMark = 0x81, ParamCountMark = 'd',
    Size16Mark = 0x85, Size32Mark = 0x86, Size16MarkB = 0x89, Size32MarkB = 0x8A,
    Number8Mark = 0x88, Number16Mark = 0x89, Number32Mark = 0x90,
    BitFieldMark = 0x5C, StaticMemberMark = 0x5D,
};
// Pointer kind bytes.
constexpr uint8_t PointerKind4 = 's';
constexpr uint8_t ReferenceKind = 'u';
constexpr uint8_t PointerKind2From = 't';

// Type-variant flag, set by the loader for the whole program: it changes the
// meaning of an array's size field and the shape of member lists.
enum TypeVariantValue : uint16_t { TypeVariantCoff = 0, TypeVariantDwarf = 1, TypeVariantVDebug = 2 };
extern uint16_t TypeVariant;

// The bytes of a type record (null and 0 when the number has none).
struct TypeRecord {
    const uint8_t* Bytes;
    uint32_t Length;
};
TypeRecord FetchTypeRecord(uint32_t type);

// One member of a structure, union or class, as the member walk gives it.
struct TypeMember {
    uint32_t Type;            // all-ones when the entry carries none
    const uint8_t* Name;      // the name's bytes (not terminated)
    uint32_t NameLength;
    uint32_t Offset;          // byte offset
    uint32_t BitField;        // width << 8 | position; 0 for whole members
    const uint8_t* StaticName;  // static member: its text, else null
    uint32_t StaticLength;
};
// The walk over a record's members. Begin it with BeginMembers (false when
// the type is no structure, union or class); NextMember gives one member at
// a time and false at the end or at a damaged entry.
struct TypeMemberWalk {
    const uint8_t* Pos;       // next member entry
    const uint8_t* End;
    const uint8_t* TypeList;  // the separate type list, or null when alternating
    uint32_t Left;            // members not yet given
    uint32_t Count;
    uint32_t Size;            // the record's size field (bits)
    const uint8_t* Tag;
    uint32_t TagLength;
    uint8_t Kind;             // 0x79, 0x7D or 0x7C
};
bool BeginMembers(uint32_t type, TypeMemberWalk& walk);
bool NextMember(TypeMemberWalk& walk, TypeMember& member);
// A member's own name: the text after the last "::" of a name a C++ compiler
// gave with its scope.
std::string MemberOwnName(const TypeMember& member);
// The members of a structure, union or class as C names them, in order: an
// unnamed member whose type is itself a structure or union (an anonymous
// member) gives its own members in its place, each at its offset within the
// whole type, and so does a base class; other unnamed entries are left out.
// Empty when the type has no members.
std::vector<TypeMember> NamedMembers(uint32_t type);

// Field decoders over a record's bytes; each returns the position after the
// field, or null when the field runs past `end`.
const uint8_t* ReadSizeField(const uint8_t* p, const uint8_t* end, uint32_t& value);
const uint8_t* ReadNumberField(const uint8_t* p, const uint8_t* end, uint32_t& value);
// Writes the size field of `size`; returns the bytes written (1, 3 or 5).
// With the DWARF variant an array's "size" is its element count.
uint32_t EncodeBitSize(uint8_t* out, uint32_t size);

// Type numbers and records.
// A new type number (the type count + 512); the count grows.
uint32_t NewTypeNumber();
// A new zeroed page of the type-handle table; 1 when there are already
// 2 x B pages or no page is left.
int AddTypePage();
// Stores the bytes start..end as the record of type number index + 512,
// taking handle pages as needed; 3 when the store is full, else 0.
int AddTypeRecord(uint32_t index, const uint8_t* end, const uint8_t* start, uint16_t flag);
// Evaluator-made types: a record under the next type number (544 at the
// least); 0 when the store is full (the evaluator reports 0xFFFF).
uint32_t MakeTypeRecord(const uint8_t* bytes, uint32_t length);
uint32_t MakePointerType(uint32_t type, uint8_t kind);

// Operations.
uint32_t ResolveTypeRef(uint32_t type);
uint32_t TypeSize(uint32_t type);
// The element type of an array and the target of a pointer (record or basic
// pointer); all-ones for other types.
uint32_t ElementType(uint32_t type);
bool TypesCompatible(uint32_t a, uint32_t b, int depth);
uint32_t FindStructByTag(const char* tag);
// The first enumeration named `tag`; 0 when none.
uint32_t FindEnumByTag(const char* tag);
// The enumeration that has an enumerator `name`, with the enumerator's value
// in value; 0 when none has it.
uint32_t FindEnumerator(const char* name, uint32_t& value);
// The type a reader gives a member of `structure`: the placeholder of an
// incomplete structure (uint) for a member that would hold the structure by
// value (the structure itself, an alias or an array of it, as a damaged type
// reference makes it; a pointer to it is an ordinary member).
uint32_t MemberTypeOf(uint32_t member, uint32_t structure);
// Whether a bit field (width << 8 | position) lies inside a member of
// `size` bytes: a damaged one is refused by the value's readers.
bool BitFieldFits(uint32_t bitField, uint32_t size);
// The member called `name` of a structure, union or class type, a member of
// an anonymous member included (NamedMembers); false when it has none.
bool FindMemberOfType(uint32_t type, const char* name, TypeMember& member);

// Prints the C name of a type through the console output and remembers the
// array dimensions and function brackets for PrintTypePrefix; returns the
// element size of an array, else the type's size.
uint32_t PrintTypeName(uint32_t type);
// "(", the type's name, each dimension "[n]" ("[]" for 0), ")()" for a
// function, ")".
void PrintTypePrefix(uint32_t type);

// Start-up state: COFF type records.
void ResetTypeVariant();
