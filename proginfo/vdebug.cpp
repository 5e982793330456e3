#include "proginfo/vdebug.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/bytereader.h"
#include "proginfo/dwarf1.h"
#include "proginfo/elfloader.h"
#include "proginfo/loader.h"
#include "proginfo/modules.h"
#include "proginfo/scopes.h"
#include "proginfo/symbols.h"
#include "proginfo/typebuild.h"
#include "proginfo/types.h"

namespace {

using Cursor = ByteCursor;
constexpr uint32_t None = 0xFFFFFFFFu;
constexpr uint32_t NoFunctionMarker = 1;   // a ".vline" marker without a function

// Value sizes of the attribute codes 0 to 44.
constexpr int8_t AttributeSizes[VDebugAttrCount] = {
    0, 2, 4, 2, 4, 4, 4, 4, 2, 2,   // 0 to 9
    4, 4, 4, 4, 4, 4, 4, 4, 2, 4,   // 10 to 19
    2, 4, 2, 4, 6, 4, 4, 4, 4, 4,   // 20 to 29
    4, 4, 4, 2, 4, 4, 4, 4, 2, 2,   // 30 to 39
    4, 4, 2, 2, 4,                  // 40 to 44
};

// One record, its attributes applied.
struct VdRecord {
    uint16_t Tag;
    uint32_t Offset, End;
    const char* Name;
    uint32_t Where;
    uint32_t Length;         // None: none
    uint32_t EndAddress;     // None: none
    uint16_t Kind;           // storage: 0 none, 3 static, 4 frame, 5 register
    uint32_t Address;        // of the storage
    uint32_t BaseRegister;   // frame variables: register + 1
    uint32_t Type;           // None: none
    uint32_t TypeOffset;     // None: no type record named
    uint32_t PointerLevels;
    uint32_t BitSize, BitOffset;
    uint32_t Link;
};

struct VDebugReaderRec {
    int Result;
    VDebugSectionsRec Sections;
    bool HaveUnit;
    uint32_t UnitRecord;         // 0-based scope record of the current unit
    bool UnitHasRange;
    uint32_t UnitStart, UnitEnd;
    bool CodeStartSet;
    int FunctionCount;           // functions open
    uint32_t FunctionType;       // the open function's type number
    std::vector<uint8_t> FunctionRecord;
    uint32_t ParamCount;
    std::vector<uint32_t> Blocks;   // 0-based scope records of the open blocks
};
VDebugReaderRec R;

bool Fail(int failure) { return FailReading(R.Result, failure); }

const char* WithoutUnderscore(const char* name) { return name && name[0] == '_' ? name + 1 : name; }

// The type number of a record offset in ".vdebug" (one slot per 10 bytes).
uint32_t MapType(uint32_t offset) {
    if (offset >= R.Sections.Debug.Size) return Fail(Dwarf2BadFormat), 0;
    return SlotTypeNumber(R.Result, offset / VDebugTypeKeyDivisor);
}

bool StoreRecord(uint32_t type, const std::vector<uint8_t>& bytes) { return StoreTypeBytes(R.Result, type, bytes); }

bool AddScope(uint16_t kind, uint32_t where, uint32_t type, uint32_t length, const char* name, uint32_t extra) {
    return AddScopeEntry(R.Result, kind, where, type, length, name, extra);
}

// A name of ".vdbstrtab": terminated inside the table.
const char* StringAt(uint32_t offset) {
    const Dwarf2Section& s = R.Sections.Strings;
    if (!s.Data || offset >= s.Size) return Fail(Dwarf2BadFormat), nullptr;
    Cursor c{s.Data + offset, s.Data + s.Size};
    const char* text = c.CString();
    if (!text) Fail(Dwarf2BadFormat);
    return text;
}

// Reads the record at `offset`; false (bad format) when it does not fit in
// the section or an attribute is unknown or runs past the record.
bool ParseRecord(uint32_t offset, VdRecord& r) {
    const Dwarf2Section& s = R.Sections.Debug;
    Cursor c{s.Data + offset, s.Data + s.Size};
    r = {};
    r.Tag = static_cast<uint16_t>(c.U16());
    const uint32_t length = c.U32();
    if (!c.Ok || length < VDebugHeadSize || length > s.Size - offset) return Fail(Dwarf2BadFormat);
    r.Offset = offset;
    r.End = offset + length;
    r.Length = r.EndAddress = r.Type = r.TypeOffset = None;
    c.End = s.Data + r.End;
    while (c.P < c.End) {
        const uint32_t code = c.U16();
        const int size = VDebugAttributeSize(code);
        if (!c.Ok || size < 0 || !c.Has(static_cast<uint32_t>(size))) return Fail(Dwarf2BadFormat);
        const uint8_t* v = c.P;
        c.Skip(static_cast<uint32_t>(size));
        const uint32_t value = size == 2 ? LoadLe16(v) : size >= 4 ? LoadLe32(v) : 0;
        switch (code) {
        case VaWhere: case VaWhere6: case VaWhere7: case VaWhere27: case VaWhere28: r.Where = value; break;
        case VaLength: case VaLength29: r.Length = value & 0xFFFF; break;   // 16 bits of the value
        case VaName: case VaName16: case VaName31: case VaName40:
            r.Name = StringAt(value);
            if (!r.Name) return false;
            break;
        case VaFundType: r.Type = value < 26 ? Dwarf1FundamentalType(value) : BasicType(BaseChar); break;
        case VaEnd: r.EndAddress = value; break;
        case VaStatic: r.Kind = ScopeStatic; r.Address = value; break;
        case VaFrame:
            r.Kind = ScopeFrameVar;
            r.BaseRegister = v[1] + 1u;
            r.Address = LoadLe32(v + 2);
            break;
        case VaRegister: r.Kind = ScopeRegisterVar; r.Address = value; break;
        case VaLink: r.Link = value; break;
        case VaPointer: if (value == 1) ++r.PointerLevels; break;
        case VaType:
            if (value >= s.Size) return Fail(Dwarf2BadFormat);
            r.TypeOffset = value;
            break;
        case VaBitSize: r.BitSize = value; break;
        case VaBitOffset: r.BitOffset = value; break;
        default: break;
        }
    }
    return true;
}

// The record's type: its type record or fundamental type, with its pointer
// levels; int when it names none.
uint32_t RecordType(const VdRecord& r) {
    uint32_t type = r.Type;
    if (r.TypeOffset != None) type = MapType(r.TypeOffset);
    if (R.Result) return 0;
    if (type == None) type = BasicType(BaseInt);
    return MakePointerChain(r.PointerLevels, type);
}

// The code range of a record: where to the end address, else where + length.
uint32_t RangeEnd(const VdRecord& r) {
    if (r.EndAddress != None && r.EndAddress >= r.Where) return r.EndAddress;
    return r.Length != None ? r.Where + r.Length : r.Where;
}

void WidenUnit(uint32_t start, uint32_t end) {
    if (!R.HaveUnit) return;
    if (!R.UnitHasRange) {
        R.UnitStart = start;
        R.UnitEnd = end;
        R.UnitHasRange = true;
    } else {
        if (start < R.UnitStart) R.UnitStart = start;
        if (end > R.UnitEnd) R.UnitEnd = end;
    }
    ScopeEntry unit = *ScopeRecord(R.UnitRecord);
    unit.Where = R.UnitStart;
    unit.Length = R.UnitEnd - R.UnitStart;
    if (SetScopeRecord(R.UnitRecord, unit)) Fail(LoadStoreFull);
}

bool CloseBlocks() {
    for (; !R.Blocks.empty(); R.Blocks.pop_back())
        if (!AddScope(ScopeEnd, 0, 0, 0, nullptr, 0)) return false;
    return true;
}

// The end of the open function: its blocks and its record are closed and its
// type record stored with its parameter count.
bool CloseFunction() {
    if (!R.FunctionCount) return true;
    if (!CloseBlocks()) return false;
    --R.FunctionCount;
    if (!R.FunctionRecord.empty()) {
        R.FunctionRecord[8] = static_cast<uint8_t>(R.ParamCount > 255 ? 255 : R.ParamCount);
        if (!StoreRecord(R.FunctionType, R.FunctionRecord)) return false;
        R.FunctionRecord.clear();
    }
    return AddScope(ScopeEnd, 0, 0, 0, nullptr, 0);
}

bool ReadSourceFile(const VdRecord& r) {
    while (R.FunctionCount)
        if (!CloseFunction()) return false;
    const char* name = r.Name ? r.Name : "";
    const char* part = name;
    for (const char* p = name; *p; ++p)
        if (*p == '/' || *p == '\\') part = p + 1;
    if (!AddScope(ScopeFunction, 0, 0, 0, part, 0)) return false;
    R.HaveUnit = true;
    R.UnitRecord = ScopeTable.Count - 1;
    R.UnitHasRange = false;
    return true;
}

bool ReadFunction(const VdRecord& r) {
    while (R.FunctionCount)
        if (!CloseFunction()) return false;
    const uint32_t end = RangeEnd(r);
    WidenUnit(r.Where, end);
    const uint32_t own = MapType(r.Offset);
    if (!own) return false;
    R.FunctionType = own;
    R.FunctionRecord = {TypeFunctionRec, FunctionMark};
    PutTypeRef(R.FunctionRecord, RecordType(r));
    R.FunctionRecord.push_back(ParamCountMark);
    R.FunctionRecord.push_back(0);
    R.ParamCount = 0;
    if (R.Result) return false;
    const char* name = WithoutUnderscore(r.Name);
    if (name && *name && !SetGlobalSymbolType(own, r.Where, name)) {
        // Not a global symbol: a label in the scopes.
        if (AddScopeSymbol(ScopeStatic, r.Where, own, name)) return Fail(Dwarf2StoreFull);
    }
    if (!AddScope(ScopeBlock, r.Where, own, end - r.Where, name, 0)) return false;
    if (!R.CodeStartSet) {
        if (!ProgramCodeRange.Start || r.Where < ProgramCodeRange.Start) ProgramCodeRange.Start = r.Where;
        R.CodeStartSet = true;
    }
    if (end > ProgramCodeRange.Length) ProgramCodeRange.Length = end;
    R.Blocks.clear();
    ++R.FunctionCount;
    return true;
}

// A parameter of array type is a pointer to its element.
uint32_t ParameterType(const VdRecord& r) {
    if (r.TypeOffset != None && !r.PointerLevels) {
        VdRecord array;
        if (!ParseRecord(r.TypeOffset, array)) return 0;
        if (array.Tag == VdArray) return MakePointerChain(1, RecordType(array));
    }
    return RecordType(r);
}

bool ReadVariable(const VdRecord& r) {
    if (r.Tag == VdParameter && R.FunctionCount) ++R.ParamCount;
    if (!r.Kind || !r.Name) return true;
    const uint32_t type = r.Tag == VdParameter ? ParameterType(r) : RecordType(r);
    if (R.Result) return false;
    if (r.Tag == VdGlobalVariable) {
        SetGlobalSymbolType(type, r.Address, r.Name);
        return true;
    }
    uint16_t kind = r.Kind;
    if (!R.FunctionCount) {
        if (r.Tag != VdVariable) return true;
        if (kind == ScopeFrameVar) kind = ScopeStatic;
    }
    return AddScope(kind, r.Address, type, 0, WithoutUnderscore(r.Name),
                    kind == ScopeFrameVar ? r.BaseRegister : 0);
}

// The records of the list after `head` up to its end record (tag 8):
// members of a structure or enumerators; `own` becomes the head's type
// number. Returns the offset after the end record, 0 after an error.
uint32_t ReadList(const VdRecord& head, uint16_t itemTag, std::vector<VdRecord>& items, uint32_t& own) {
    const uint32_t size = R.Sections.Debug.Size;
    for (uint32_t offset = head.End; offset < size;) {
        VdRecord item;
        if (!ParseRecord(offset, item)) return 0;
        offset = item.End;
        if (item.Tag == VdListEnd) {
            own = MapType(head.Offset);
            return own ? offset : 0;
        }
        if (item.Tag != itemTag) return Fail(Dwarf2BadFormat), 0;
        // Beyond a record's page no member is kept anyway (see FitsRecord).
        if (items.size() < 0xFFFF) items.push_back(item);
    }
    return Fail(Dwarf2BadFormat), 0;   // the list has no end
}

// How many of the items fit in a record of at most Dwarf2MaxStructRecord
// bytes after `head` bytes, each taking `fixed` bytes and its name: a
// record past the store's page keeps its first members or enumerators and
// the load goes on.
size_t FitsRecord(const std::vector<VdRecord>& items, size_t head, size_t fixed) {
    size_t used = head;
    for (size_t i = 0; i < items.size(); ++i) {
        const char* name = WithoutUnderscore(items[i].Name);
        used += fixed + 2 + std::min<size_t>(name ? std::strlen(name) : 0, 255);
        if (used > Dwarf2MaxStructRecord) return i;
    }
    return items.size();
}

// A structure: the member types first, then each member's name and place.
uint32_t ReadStructure(const VdRecord& r) {
    std::vector<VdRecord> members;
    uint32_t own = 0;
    const uint32_t next = ReadList(r, VdMember, members, own);
    if (!next) return 0;
    // A type reference, a bit field's 32-bit offset, width and position.
    members.resize(FitsRecord(members, 2 * 5 + 3 + 2 + 255, 5 + 8));
    std::vector<uint8_t> rec{TypeStructRec};
    PutSize(rec, r.Length == None ? 0 : r.Length);
    rec.push_back(Size16Mark);
    rec.push_back(static_cast<uint8_t>(members.size()));
    rec.push_back(static_cast<uint8_t>(members.size() >> 8));
    PutName(rec, WithoutUnderscore(r.Name));
    for (const VdRecord& m : members) {
        PutTypeRef(rec, MemberTypeOf(RecordType(m), own));
        if (R.Result) return 0;
    }
    for (const VdRecord& m : members) {
        PutName(rec, WithoutUnderscore(m.Name));
        if (!m.BitSize) {
            PutNumber(rec, m.Where);
            continue;
        }
        rec.push_back(BitFieldMark);
        if (m.BitOffset >= 32) {
            rec.push_back(Number32Mark);
            PutU32(rec, (m.BitOffset & ~31u) / 8);
        }
        rec.push_back(static_cast<uint8_t>(m.BitSize));
        rec.push_back(static_cast<uint8_t>(m.BitOffset & 31));
    }
    return StoreRecord(own, rec) ? next : 0;
}

uint32_t ReadEnumeration(const VdRecord& r) {
    std::vector<VdRecord> items;
    uint32_t own = 0;
    const uint32_t next = ReadList(r, VdEnumerator, items, own);
    if (!next) return 0;
    items.resize(FitsRecord(items, 1 + 2 + 255, 5));
    std::vector<uint8_t> rec{TypeEnumRec};
    PutName(rec, WithoutUnderscore(r.Name));
    for (const VdRecord& e : items) {
        PutName(rec, WithoutUnderscore(e.Name));
        PutNumber(rec, e.Where);
    }
    return StoreRecord(own, rec) ? next : 0;
}

// The records that are types of their own offset: array, function type and
// typedef.
bool ReadSimpleType(const VdRecord& r) {
    std::vector<uint8_t> rec;
    const uint32_t type = RecordType(r);
    if (R.Result) return false;
    if (r.Tag == VdArray) {
        rec.push_back(TypeArrayRec);
        PutSize(rec, r.Length == None ? 0 : r.Length);
        PutTypeRef(rec, type);
    } else if (r.Tag == VdFunctionType) {
        rec = {TypeFunctionRec, FunctionMark};
        PutTypeRef(rec, type);
        rec.push_back(ParamCountMark);
        rec.push_back(0);
    } else {
        PutTypeRef(rec, type);
    }
    const uint32_t own = MapType(r.Offset);
    if (own && own == type) return Fail(Dwarf2BadFormat);   // a type that is itself
    return own && StoreRecord(own, rec);
}

// Reads the record at `offset`; the offset of the next one, 0 after an error.
uint32_t ReadRecord(uint32_t offset) {
    VdRecord r;
    if (!ParseRecord(offset, r)) return 0;
    bool ok = true;
    switch (r.Tag) {
    case VdSourceFile: ok = ReadSourceFile(r); break;
    case VdUnitRange: {
        WidenUnit(r.Where, RangeEnd(r));
        if (!R.CodeStartSet) {
            ProgramCodeRange.Start = r.Where;
            R.CodeStartSet = true;
        }
        break;
    }
    case VdStaticFunction:
    case VdGlobalFunction: ok = ReadFunction(r); break;
    case VdBlockStart: {
        if (!R.FunctionCount) break;
        if (r.End < R.Sections.Debug.Size) {
            VdRecord next;
            if (!ParseRecord(r.End, next)) return 0;
            if (next.Tag == VdBlockEnd) return next.End;   // an empty block leaves no record
        }
        if (static_cast<int>(R.Blocks.size()) >= VDebugMaxBlocks) return Fail(Dwarf2BadFormat), 0;
        ok = AddScope(ScopeBlock, 0, 0, 0, nullptr, 0);
        R.Blocks.push_back(ScopeTable.Count - 1);
        break;
    }
    case VdBlockEnd: {
        if (R.Blocks.empty()) break;
        ScopeEntry block = *ScopeRecord(R.Blocks.back());
        block.Where = r.Where;
        block.Length = RangeEnd(r) - r.Where;
        if (SetScopeRecord(R.Blocks.back(), block)) {
            ok = Fail(LoadStoreFull);
            break;
        }
        R.Blocks.pop_back();
        ok = AddScope(ScopeEnd, 0, 0, 0, nullptr, 0);
        break;
    }
    case VdFunctionEnd: ok = CloseFunction(); break;
    case VdParameter:
    case VdGlobalVariable:
    case VdVariable: ok = ReadVariable(r); break;
    case VdStructure: return ReadStructure(r);
    case VdEnumeration: return ReadEnumeration(r);
    case VdArray:
    case VdFunctionType:
    case VdTypedef: ok = ReadSimpleType(r); break;
    default: break;   // list items and ends outside a list, and other tags
    }
    return ok && !R.Result ? r.End : 0;
}

void ResetReader(const VDebugSectionsRec& sections) {
    R.Result = Dwarf2Ok;
    R.Sections = sections;
    R.HaveUnit = false;
    R.UnitHasRange = false;
    R.CodeStartSet = false;
    R.FunctionCount = 0;
    R.FunctionRecord.clear();
    R.Blocks.clear();
}

// The line section's module: the unit a marker lies in.
struct VLineState {
    uint32_t Unit;        // 1-based scope record; 0: no module begun
    uint32_t Base;
    uint32_t BlockStart;
    bool Function;        // a marker with a function was seen
    bool FirstLine;       // the next line goes at the block's start
};

}  // namespace

int VDebugAttributeSize(uint32_t code) { return code < VDebugAttrCount ? AttributeSizes[code] : -1; }

uint32_t MakePointerChain(uint32_t levels, uint32_t type) { return MakePointerChainOf(levels, type, PointerKind4); }

uint32_t MakePointerChainOf(uint32_t levels, uint32_t type, uint8_t kind) {
    for (uint32_t i = 0; i < levels; ++i) {
        std::vector<uint8_t> rec{TypePointerRec, kind};
        PutTypeRef(rec, type);
        const uint32_t made = NewTypeNumber();
        if (AddTypeRecord(made - FirstTypeNumber, rec.data() + rec.size(), rec.data(), 0)) return BasicType(BaseInt);
        type = made;
    }
    return type;
}

int ReadVDebugInfoFrom(const VDebugSectionsRec& sections) {
    ResetReader(sections);
    const Dwarf2Section& s = sections.Debug;
    if (!s.Data || !s.Size) return Dwarf2Ok;
    TypeVariant = TypeVariantVDebug;
    if (!PrepareTypeMapSlots(s.Size / VDebugTypeKeyDivisor + 1)) return Dwarf2StoreFull;
    for (uint32_t offset = 0; offset < s.Size && !R.Result;) {
        const uint32_t next = ReadRecord(offset);
        if (!next) break;
        offset = next;
    }
    while (!R.Result && R.FunctionCount)
        if (!CloseFunction()) break;
    R.FunctionRecord.clear();
    R.Blocks.clear();
    return R.Result;
}

int ReadVLineSectionFrom(const VDebugSectionsRec& sections) {
    R.Result = Dwarf2Ok;
    R.Sections = sections;
    const Dwarf2Section& s = sections.Line;
    if (!s.Data || !s.Size) return Dwarf2Ok;
    VLineState st{};
    for (uint32_t at = 0; at + VDebugLineEntrySize <= s.Size; at += VDebugLineEntrySize) {
        const uint8_t* e = s.Data + at;
        const uint32_t line = LoadLe32(e), address = LoadLe32(e + 4), offset = LoadLe32(e + 8);
        if (line == 0) {
            st.Function = address != NoFunctionMarker;
            if (!st.Function) continue;
            const uint32_t unit = FindScopeByAddress(0, ScopeFunction, address);
            if (!unit) {
                Fail(Dwarf2BadFormat);
                break;
            }
            if (unit != st.Unit) {
                if (st.Unit) EndModule();
                st.Unit = 0;
                char name[256];
                FetchName(ScopeRecord(unit - 1)->Name, name, sizeof name);
                if (BeginModule(name, "")) {
                    Fail(Dwarf2StoreFull);
                    break;
                }
                st.Unit = unit;
            }
            st.Base = address;
            st.BlockStart = FindScopeByAddress(unit, ScopeBlock, address) ? ScopeTable.FoundStart : address;
            st.FirstLine = true;
            continue;
        }
        if (!st.Unit || !st.Function) continue;
        const uint32_t where = st.FirstLine ? st.BlockStart : st.Base + offset;
        st.FirstLine = false;
        if (AddLineRecord(line, where)) {
            Fail(Dwarf2StoreFull);
            break;
        }
    }
    if (st.Unit) EndModule();
    return R.Result;
}

int ReadVDebugInfo() {
    if (!ElfSections.Debug.Size) return Dwarf2Ok;
    ObjectBytes debug, strings;
    VDebugSectionsRec s{};
    int result = ReadDebugSection(ElfSections.Debug, debug, s.Debug);
    if (!result) result = ReadDebugSection(ElfSections.VdbStringTable, strings, s.Strings);
    if (!result) result = ReadVDebugInfoFrom(s);
    return result < 0 ? Dwarf2Ok : result;   // a cancel is no error
}

int ReadVLineSection() {
    if (!ElfSections.Line.Size) return Dwarf2Ok;
    ObjectBytes line;
    VDebugSectionsRec s{};
    int result = ReadDebugSection(ElfSections.Line, line, s.Line);
    if (!result) result = ReadVLineSectionFrom(s);
    return result < 0 ? Dwarf2Ok : result;
}
