// The ".vdebug" and ".vline" reader: the debug information of tool-chain kind
// 3, records in ".vdebug" with their names in ".vdbstrtab", and line entries
// in ".vline" (or ".line"). It makes the records the other readers make
// (scopes, types, global symbols, modules and line records); the ELF loader
// calls ReadVDebugInfo and then ReadVLineSection.
//
// The reader's core works on section bytes in memory (ReadVDebugInfoFrom,
// ReadVLineSectionFrom); every offset, length and count taken from the file
// is checked against its section. Results: 0 success, 2 bad format, 3 store
// full (Dwarf2Result); what was stored before an error stays.
//
// ".vdebug" record: a 2-byte tag, a 4-byte length (the 6-byte head
// included), then attributes up to the record's end, each a 2-byte code and a
// value whose size the code fixes (VDebugAttributeSize).
//
// The attribute codes whose meaning the format leaves to the reader are used
// here as follows (the fixtures and any writer must use the same table):
//   18 (2 bytes)  bit size of a bit-field member
//   30 (4 bytes)  bit offset of a bit-field member from the structure's start
// A member's byte offset, an enumerator's value and a variable's address
// come in the "where" codes (4, 6, 7, 27, 28), sizes in 5 or 29, names in
// 15, 16, 31 or 40, types in 44 (a record of ".vdebug") or 20 (fundamental),
// storage in 23 (static), 24 (frame) or 25 (register). Every other code is
// skipped by its size.
#pragma once
#include <cstdint>
#include <vector>

#include "proginfo/dwarf2.h"

struct VDebugSectionsRec {
    Dwarf2Section Debug;     // ".vdebug"
    Dwarf2Section Strings;   // ".vdbstrtab"
    Dwarf2Section Line;      // ".vline" or ".line"
};

constexpr uint32_t VDebugHeadSize = 6;
constexpr uint32_t VDebugLineEntrySize = 16;      // line, address, offset, unused
constexpr uint32_t VDebugTypeKeyDivisor = 10;     // type-number map: one slot per 10 bytes
constexpr int VDebugMaxBlocks = 255;
constexpr uint32_t VDebugRecordPiece = 1920;      // records longer than this are stored in pieces

// Record tags.
enum VDebugTag : uint16_t {
    VdStructure = 1, VdArray = 2, VdEnumerator = 4, VdBlockEnd = 5, VdFunctionEnd = 7, VdListEnd = 8,
    VdEnumeration = 9, VdParameter = 10, VdFunctionType = 11, VdStaticFunction = 12, VdGlobalVariable = 13,
    VdGlobalFunction = 17, VdBlockStart = 19, VdVariable = 20, VdMember = 21, VdSourceFile = 22,
    VdTypedef = 23, VdUnitRange = 26,
};

// Attribute codes with an effect.
enum VDebugAttr : uint16_t {
    VaWhere = 4, VaLength = 5, VaWhere6 = 6, VaWhere7 = 7, VaName = 15, VaName16 = 16, VaBitSize = 18,
    VaFundType = 20, VaEnd = 21, VaStatic = 23, VaFrame = 24, VaRegister = 25, VaWhere27 = 27, VaWhere28 = 28,
    VaLength29 = 29, VaBitOffset = 30, VaName31 = 31, VaLink = 33, VaName40 = 40, VaPointer = 43, VaType = 44,
};
constexpr uint16_t VDebugAttrCount = 45;
// The value size of an attribute code (codes 0 to 44); -1 for other codes.
int VDebugAttributeSize(uint32_t code);

// Wraps a type into `levels` pointer records (0x7A "s" 0x83 T); int when the
// store is full.
uint32_t MakePointerChain(uint32_t levels, uint32_t type);
// The same with another kind byte of the pointer records ("u" references).
uint32_t MakePointerChainOf(uint32_t levels, uint32_t type, uint8_t kind);

int ReadVDebugInfoFrom(const VDebugSectionsRec& sections);
int ReadVLineSectionFrom(const VDebugSectionsRec& sections);

// 0 when ".vdebug" is absent or empty, else the result.
int ReadVDebugInfo();
// 0 when there is no line section, else the result.
int ReadVLineSection();
