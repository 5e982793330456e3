#include "proginfo/dwarf1.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/abiregisters.h"
#include "base/bytereader.h"
#include "base/startupsettings.h"
#include "proginfo/elfloader.h"
#include "proginfo/loader.h"
#include "proginfo/modules.h"
#include "proginfo/symbols.h"
#include "proginfo/typebuild.h"
#include "proginfo/types.h"
#include "proginfo/vdebug.h"

Dwarf1ReaderRec Dwarf1Reader;

namespace {

Dwarf1ReaderRec& R = Dwarf1Reader;
using Cursor = ByteCursor;

enum Dwarf1Tag : uint32_t {
    TagArray = 0x01, TagClass = 0x02, TagEnumeration = 0x04, TagFormalParameter = 0x05,
    TagGlobalSubroutine = 0x06, TagGlobalVariable = 0x07, TagLexicalBlock = 0x0B,
    TagLocalVariable = 0x0C, TagMember = 0x0D, TagCompileUnit = 0x11, TagStructure = 0x13,
    TagSubroutine = 0x14, TagSubroutineType = 0x15, TagTypedef = 0x16, TagUnion = 0x17,
    TagInheritance = 0x1C, TagInlinedSubroutine = 0x1D, TagVendorType = 0x4080,
};

// Attribute codes: name << 4 | form.
enum Dwarf1Attr : uint32_t {
    AtSibling = 0x0012, AtLocation = 0x0023, AtName = 0x0038, AtFundType = 0x0055,
    AtModFundType = 0x0063, AtUserDefType = 0x0072, AtModUDType = 0x0083, AtSubscrData = 0x00A3,
    AtByteSize = 0x00B6, AtBitOffset = 0x00C5, AtBitSize = 0x00D6, AtElementList = 0x00F4,
    AtStmtList = 0x0106, AtLowPc = 0x0111, AtHighPc = 0x0121, AtCompDir = 0x01B8,
    AtProducer = 0x0258, AtVendorType = 0x02B2, AtVendorNoMember = 0x0308,
    AtVendorLow = 0x8041, AtVendorHigh = 0x8051,
};

enum Dwarf1Form : uint32_t {
    FormAddr = 1, FormRef = 2, FormBlock2 = 3, FormBlock4 = 4, FormData2 = 5, FormData4 = 6,
    FormData8 = 7, FormString = 8,
};

// Location atoms; all but OP_DEREF4 and OP_ADD carry a 4-byte operand.
enum Dwarf1Op : uint32_t { OpReg = 1, OpBaseReg = 2, OpAddr = 3, OpConst = 4, OpDeref2 = 5, OpDeref4 = 6, OpAdd = 7 };

// Type modifiers before a type in mod_fund_type and mod_u_d_type.
enum Dwarf1Modifier : uint8_t { ModPointerTo = 1, ModReferenceTo = 2 };

// Subscript data formats.
enum Dwarf1Subscript : uint8_t { SubscrFixedConstant = 0, SubscrUnbounded = 1, SubscrElementType = 8 };

constexpr uint32_t None = 0xFFFFFFFFu;
constexpr uint32_t LineGroup = 409;   // ".line" entries read at a time
constexpr uint32_t SrcInfoLineGroup = 204;
constexpr uint32_t SrcInfoHeadSize = 20;

// Fundamental types 0 to 23.
constexpr uint8_t FundamentalTypes[24] = {
    0,                         // 0
    0x80, 0x80, 0x84,          // 1, 2 char, signed char; 3 unsigned char
    0x81, 0x81, 0x85,          // 4, 5 short, signed short; 6 unsigned short
    0x82, 0x82, 0x86,          // 7, 8 int, signed int; 9 unsigned int
    0x82, 0x82, 0x86,          // 10, 11 long, signed long; 12 unsigned long
    0,                         // 13 pointer: no type
    0x88, 0x89, 0x89,          // 14 float; 15 double; 16 long double
    0, 0, 0,                   // 17 to 19 complex and the like
    0x8F, 0x8E,                // 20 void; 21 boolean
    0, 0,                      // 22, 23
};

// The compilers' codes of the 8-byte integers (above the table's range):
// an 8-byte integer is 8 bytes, not a char.
struct LongLongRow {
    uint32_t Code;
    uint8_t Type;
};
constexpr LongLongRow LongLongTypes[] = {
    {0x8008, 0x83}, {0x8108, 0x83},   // long long, signed long long
    {0x8208, 0x87},                   // unsigned long long
};

// The entry being read.
struct Dwarf1Entry {
    uint32_t Tag;
    uint32_t Offset, End;         // in ".debug"
    uint32_t Sibling;             // None: none
    const char* Name;
    uint32_t Type;                // None: no type attribute
    uint16_t Kind;                // scope kind of a variable
    uint32_t Where;
    uint32_t BaseRegister;        // register + 1 of a frame variable
    bool HasLocation, EmptyLocation;
    uint32_t LowPc, HighPc;       // None: none
    uint32_t ByteSize;            // None: none
    uint32_t BitOffset, BitSize;  // bit fields
    uint32_t Attr2;
    const uint8_t* Subscripts;
    uint32_t SubscriptLength;
    const uint8_t* Elements;
    uint32_t ElementLength;
    uint32_t StmtList;            // None: none
    const char* CompDir;
    bool NotMember;
    uint32_t VendorLow, VendorHigh;
};
Dwarf1Entry E;

bool Fail(int failure) { return FailReading(R.Result, failure); }

const char* WithoutUnderscore(const char* name) { return name && name[0] == '_' ? name + 1 : name; }

// The type number of an entry offset in ".debug" (one slot per 10 bytes),
// given out when the slot is empty; 0 after an error.
uint32_t MapType(uint32_t offset) {
    if (offset >= R.Sections.Debug.Size) return Fail(Dwarf2BadFormat), 0;
    return SlotTypeNumber(R.Result, offset / Dwarf1TypeKeyDivisor);
}

bool StoreRecord(uint32_t type, const std::vector<uint8_t>& bytes) { return StoreTypeBytes(R.Result, type, bytes); }

bool AddScope(uint16_t kind, uint32_t where, uint32_t type, uint32_t length, const char* name, uint32_t extra) {
    return AddScopeEntry(R.Result, kind, where, type, length, name, extra);
}

bool IsRecordTag(uint32_t tag) { return tag == TagStructure || tag == TagUnion || tag == TagClass; }
bool IsRoutine(uint32_t tag) {
    return tag == TagGlobalSubroutine || tag == TagSubroutine || tag == TagSubroutineType;
}

Dwarf1OpenEntry* Innermost() { return R.Open.empty() ? nullptr : &R.Open.back(); }
bool InsideRoutine() {
    for (const Dwarf1OpenEntry& f : R.Open)
        if (f.Tag == TagGlobalSubroutine || f.Tag == TagSubroutine) return true;
    return false;
}
bool InsideRecord() {
    const Dwarf1OpenEntry* p = Innermost();
    return p && IsRecordTag(p->Tag);
}

// ----- types

// A type after its modifier bytes: pointers first, then references, each a
// record of its own (int when the store is full).
uint32_t ApplyModifiers(const uint8_t* mods, uint32_t count, uint32_t type) {
    uint32_t pointers = 0, references = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (mods[i] == ModPointerTo) ++pointers;
        else if (mods[i] == ModReferenceTo) ++references;
    }
    return MakePointerChainOf(references, MakePointerChain(pointers, type), ReferenceKind);
}

// A referenced entry's type number: the reference must lie inside ".debug".
uint32_t ReferencedType(uint32_t offset) {
    if (offset >= R.Sections.Debug.Size) return Fail(Dwarf2BadFormat), 0;
    return MapType(offset);
}

// fund_type, mod_fund_type, user_def_type and mod_u_d_type (the form's value
// in `c`); None when the attribute is none of them.
uint32_t ReadTypeAttribute(uint32_t code, Cursor& c) {
    switch (code) {
    case AtFundType: return Dwarf1FundamentalType(c.U16());
    case AtUserDefType:
    case AtVendorType: return ReferencedType(c.U32());
    case AtModFundType:
    case AtModUDType: {
        const uint32_t length = c.U16();
        const uint32_t tail = code == AtModFundType ? 2 : 4;
        if (!c.Has(length) || length < tail) return Fail(Dwarf2BadFormat), 0;
        const uint8_t* mods = c.P;
        c.Skip(length - tail);
        const uint32_t base = code == AtModFundType ? Dwarf1FundamentalType(c.U16()) : ReferencedType(c.U32());
        if (R.Result) return 0;
        return ApplyModifiers(mods, length - tail, base);
    }
    default: return None;
    }
}

// The location atoms of a variable.
bool ReadLocation(const uint8_t* block, uint32_t length) {
    Cursor c{block, block + length};
    E.HasLocation = true;
    E.EmptyLocation = length == 0;
    E.Kind = ScopeFrameVar;
    E.Where = 0;
    E.BaseRegister = 0;
    int atoms = 0;
    uint32_t baseRegister = None;
    while (c.P < c.End) {
        const uint32_t op = c.U8();
        ++atoms;
        if (op == OpDeref4 || op == OpAdd) continue;
        if (op < OpReg || op > OpAdd) return Fail(Dwarf2BadFormat);
        const uint32_t operand = c.U32();
        if (!c.Ok) return Fail(Dwarf2BadFormat);
        E.Where = operand;
        if (op == OpReg) E.Kind = ScopeRegisterVar;
        else if (op == OpAddr) E.Kind = ScopeStatic;
        else if (op == OpBaseReg) baseRegister = operand;
    }
    if (baseRegister != None) {
        if (atoms == 1 && baseRegister != SpRegister && baseRegister != FpRegister) {
            E.Kind = ScopeRegisterVar;   // the register holds the variable
        } else {
            E.BaseRegister = baseRegister + 1;
            if (atoms == 1) E.Where = 0;
        }
    }
    return true;
}

void ResetEntry(uint32_t tag, uint32_t offset, uint32_t end) {
    E = {};
    E.Tag = tag;
    E.Offset = offset;
    E.End = end;
    E.Sibling = None;
    E.Type = None;
    E.Kind = ScopeFrameVar;
    E.LowPc = E.HighPc = E.ByteSize = E.StmtList = None;
}

// The compiler's version after the first four characters of the producer:
// numbers separated by points, scaled by 0x10000, 0x100 and 1.
uint32_t ProducerVersion(const char* text) {
    if (std::strlen(text) < 4) return 0;
    uint32_t version = 0, scale = 0x10000, number = 0;
    for (const char* p = text + 4;; ++p) {
        if (*p >= '0' && *p <= '9') {
            number = number * 10 + static_cast<uint32_t>(*p - '0');
            continue;
        }
        version += number * scale;
        number = 0;
        if (*p != '.' || scale == 1) break;
        scale /= 0x100;
    }
    return version;
}

// One attribute: its code was read; the value follows in `c`.
bool Dwarf1Attribute(uint32_t code, Cursor& c) {
    const uint32_t form = code & 0xF;
    if (form < FormAddr || form > FormString) return Fail(Dwarf2BadFormat);
    const uint32_t type = ReadTypeAttribute(code, c);
    if (R.Result) return false;
    if (type != None) {
        E.Type = type;
        return c.Ok || Fail(Dwarf2BadFormat);
    }
    // The value by its form.
    uint32_t value = 0;
    const uint8_t* block = nullptr;
    const char* text = nullptr;
    switch (form) {
    case FormAddr: case FormRef: case FormData4: value = c.U32(); break;
    case FormData2: value = c.U16(); break;
    case FormData8: value = c.U32(); c.Skip(4); break;
    case FormBlock2: case FormBlock4:
        value = form == FormBlock2 ? c.U16() : c.U32();
        block = c.P;
        c.Skip(value);
        break;
    case FormString: text = c.CString(); break;
    }
    if (!c.Ok) return Fail(Dwarf2BadFormat);
    switch (code) {
    case AtSibling: E.Sibling = value; break;
    case AtLocation: return ReadLocation(block, value);
    case AtName: E.Name = text; break;
    case AtSubscrData: E.Subscripts = block; E.SubscriptLength = value; break;
    case AtByteSize: E.ByteSize = value; E.Attr2 = value; break;
    case AtBitOffset: E.BitOffset = value; break;
    case AtBitSize: E.BitSize = value; E.Attr2 = value; break;
    case AtElementList: E.Elements = block; E.ElementLength = value; break;
    case AtStmtList: E.StmtList = value; break;
    case AtLowPc: E.LowPc = value; break;
    case AtHighPc: E.HighPc = value; break;
    case AtCompDir: E.CompDir = text; break;
    case AtProducer:
        if (ToolchainKind == ToolchainG && text) R.ProducerVersion = ProducerVersion(text);
        break;
    case AtVendorNoMember: E.NotMember = true; break;
    case AtVendorLow: E.VendorLow = value; break;
    case AtVendorHigh: E.VendorHigh = value; break;
    default:
        if (form == FormData4 && !(code & 0x8000)) E.Attr2 = value;
        break;
    }
    return true;
}

// ----- closing entries

bool CloseEntry() {
    Dwarf1OpenEntry f = std::move(R.Open.back());
    R.Open.pop_back();
    if (f.Skipping) return true;
    if (IsRecordTag(f.Tag) && !f.Record.empty()) {
        --R.StructNesting;
        StoreLe16(f.Record.data() + f.CountPos, f.ParamCount);
        if (!StoreRecord(f.TypeNumber, f.Record)) return false;
    } else if (IsRoutine(f.Tag) && !f.Record.empty()) {
        f.Record[8] = static_cast<uint8_t>(f.ParamCount > 255 ? 255 : f.ParamCount);
        if (!StoreRecord(f.TypeNumber, f.Record)) return false;
    }
    if (f.HasScope) return AddScope(ScopeEnd, 0, 0, 0, nullptr, 0);
    return true;
}

// Closes every open entry whose sibling the reading has reached.
bool CloseReached(uint32_t offset) {
    while (!R.Open.empty() && R.Open.back().Sibling <= offset)
        if (!CloseEntry()) return false;
    return true;
}

// Whether an entry has children: its sibling lies beyond its own end.
bool HasChildren() { return E.Sibling != None && E.Sibling > E.End; }

// An entry with children stays open until the reading reaches its sibling.
bool Push(Dwarf1OpenEntry&& f) {
    if (!HasChildren()) {
        // Without children the entry is complete: close it now.
        R.Open.push_back(std::move(f));
        R.Open.back().Sibling = 0;
        return CloseEntry();
    }
    if (static_cast<int>(R.Open.size()) >= Dwarf1MaxOpenEntries) return Fail(Dwarf2BadFormat);
    // An inner entry cannot outlive the one around it.
    if (!R.Open.empty() && E.Sibling > R.Open.back().Sibling) return Fail(Dwarf2BadFormat);
    f.Sibling = E.Sibling;
    R.Open.push_back(std::move(f));
    return true;
}

// ----- lines

bool ReadLineTable(uint32_t offset, const char* moduleName) {
    const Dwarf2Section& s = R.Sections.Line;
    if (!s.Data || offset >= s.Size) return Fail(Dwarf2BadFormat);
    Cursor c{s.Data + offset, s.Data + s.Size};
    const uint32_t length = c.U32();
    const uint32_t base = c.U32();
    if (!c.Ok || length < Dwarf1LineHeadSize || length > s.Size - offset) return Fail(Dwarf2BadFormat);
    if (ToolchainKind == ToolchainCW && base == 0) return true;
    if (moduleName) {
        if (R.LinesOpen) EndModule();
        R.LinesOpen = false;
        if (BeginModule(moduleName, R.CompDir && FullModulePaths ? R.CompDir : "")) return Fail(Dwarf2StoreFull);
        SetModuleCompDir(R.CompDir);
        R.LinesOpen = true;
    }
    if (!R.LinesOpen) return true;
    c.End = s.Data + offset + length;
    // Entries in groups of 409, as the table is read through a window.
    while (c.Left() >= Dwarf1LineEntrySize) {
        const uint32_t group = std::min(LineGroup, c.Left() / Dwarf1LineEntrySize);
        for (uint32_t i = 0; i < group; ++i) {
            const uint32_t line = c.U32() & 0xFFFF;
            c.U16();   // position in the line
            const uint32_t delta = c.U32();
            if (line == 0 && (ToolchainKind != ToolchainCW || (delta >> 16) < 0xFFFF)) return true;
            if (line && AddLineRecord(line, base + delta)) return Fail(Dwarf2StoreFull);
        }
    }
    return true;
}

// ----- entries by tag

bool ReadCompileUnit() {
    // The previous unit's entries all close here.
    while (!R.Open.empty())
        if (!CloseEntry()) return false;
    const bool range = E.LowPc != None && E.HighPc != None && E.HighPc >= E.LowPc;
    if (!AddScope(ScopeFunction, range ? E.LowPc : 0, 0, range ? E.HighPc - E.LowPc : 0, E.Name ? E.Name : "", 0))
        return false;
    R.UnitRecord = ScopeTable.Count - 1;
    R.UnitHadRange = range && E.HighPc > E.LowPc;
    if (range) WidenProgramCodeRange(E.LowPc, E.HighPc);
    R.CompDir = E.CompDir;
    // The unit's line table. Kind 4 takes its lines from ".debug_srcinfo"
    // when the program has it.
    const bool srcInfo = ToolchainKind == ToolchainG && R.Sections.SrcInfo.Data && R.Sections.Sfnames.Data;
    if (E.StmtList != None && R.Sections.Line.Data && !srcInfo)
        return ReadLineTable(E.StmtList, E.Name ? E.Name : "");
    return true;
}

bool ReadRoutine(Dwarf1OpenEntry& f) {
    const uint32_t own = MapType(E.Offset);
    if (!own) return false;
    f.TypeNumber = own;
    f.Record = {TypeFunctionRec, FunctionMark};
    PutTypeRef(f.Record, E.Type != None ? E.Type : BasicType(BaseInt));
    f.Record.push_back(ParamCountMark);
    f.Record.push_back(0);
    if (E.Tag == TagSubroutineType || E.LowPc == None) return true;
    uint32_t high = E.HighPc == None || E.HighPc < E.LowPc ? E.LowPc : E.HighPc;
    // Kind 4: the vendor end address corrects a high PC that falls short.
    if (ToolchainKind == ToolchainG && E.VendorHigh > E.VendorLow) {
        const uint32_t vendorLength = E.VendorHigh - E.VendorLow;
        if (E.HighPc < E.VendorHigh || (vendorLength > high - E.LowPc ? vendorLength - (high - E.LowPc)
                                                                      : (high - E.LowPc) - vendorLength) < 10)
            high = E.LowPc + vendorLength;
    }
    // A routine outside the program's code is passed over with its children.
    if (E.LowPc < ProgramCodeRange.Start || (ProgramCodeRange.Length && E.LowPc >= ProgramCodeRange.Length)) {
        f.Skipping = true;
        f.Record.clear();
        return true;
    }
    const char* name = PlainCNames ? E.Name : WithoutUnderscore(E.Name);
    if (name && *name && !SetGlobalSymbolType(own, E.LowPc, name)) {
        // Not a global symbol (a static routine): a label in the scopes.
        if (AddScopeSymbol(ScopeStatic, E.LowPc, own, name)) return Fail(Dwarf2StoreFull);
    }
    if (!AddScope(ScopeBlock, E.LowPc, own, high - E.LowPc, name, 0)) return false;
    f.HasScope = true;
    if (!R.UnitHadRange && AddScopeCodeRange(R.UnitRecord, E.LowPc, high)) return Fail(Dwarf2StoreFull);
    WidenProgramCodeRange(E.LowPc, high);
    return true;
}

bool ReadVariable() {
    Dwarf1OpenEntry* parent = Innermost();
    uint32_t parameterIndex = 0;
    if (E.Tag == TagFormalParameter && parent && IsRoutine(parent->Tag)) parameterIndex = parent->ParamCount++;
    if (E.Type == None || !E.Name) return true;
    if (E.Tag == TagFormalParameter && (!E.HasLocation || E.EmptyLocation)) {
        if (parameterIndex >= ArgumentRegisters) return true;
        E.Kind = ScopeRegisterVar;
        E.Where = FirstArgumentRegister + parameterIndex;
        E.HasLocation = true;
    }
    if (!E.HasLocation) return true;   // a declaration: no place of its own
    if (E.Tag == TagGlobalVariable) {
        SetGlobalSymbolType(E.Type, E.Where, E.Name);
        return true;
    }
    if (InsideRecord() && E.Kind == ScopeStatic) {
        // A static member: its place is the global symbol "tag::name".
        Dwarf1OpenEntry& rec = R.Open.back();
        if (rec.Record.empty() || rec.Record.size() >= Dwarf2MaxStructRecord) return true;
        const uint32_t tagAt = rec.CountPos + 2;
        std::string qualified(reinterpret_cast<const char*>(rec.Record.data() + tagAt + 2), rec.Record[tagAt + 1]);
        qualified += "::";
        qualified += E.Name;
        if (qualified.size() > 255) return true;
        SetGlobalSymbolType(E.Type, E.Where, qualified.c_str());
        rec.Record.push_back(TypeRefMark);
        PutU32(rec.Record, E.Type);
        PutName(rec.Record, E.Name);
        rec.Record.push_back(StaticMemberMark);
        rec.Record.push_back(static_cast<uint8_t>(qualified.size()));
        rec.Record.insert(rec.Record.end(), qualified.begin(), qualified.end());
        ++rec.ParamCount;
        return true;
    }
    if (E.Kind == ScopeFrameVar && !InsideRoutine()) return true;   // no frame outside a routine
    return AddScope(E.Kind, E.Where, E.Type, 0, WithoutUnderscore(E.Name),
                    E.Kind == ScopeFrameVar ? E.BaseRegister : 0);
}

bool ReadMember() {
    Dwarf1OpenEntry* f = Innermost();
    if (!f || !IsRecordTag(f->Tag) || f->Record.empty() || E.NotMember) return true;
    if (f->Record.size() >= Dwarf2MaxStructRecord) return true;
    if (E.Tag == TagInheritance && E.BitSize) return true;
    const uint32_t offset = E.HasLocation ? E.Where : 0;
    std::vector<uint8_t>& rec = f->Record;
    rec.push_back(E.Tag == TagMember ? TypeRefMark : InheritMark);
    PutU32(rec, E.Type != None ? MemberTypeOf(E.Type, f->TypeNumber) : BasicType(BaseInt));
    ++f->ParamCount;
    if (E.Tag == TagInheritance) {
        rec.push_back(NameMark);
        rec.push_back(0);
        PutNumber(rec, offset);
        return true;
    }
    PutName(rec, E.Name);
    const uint32_t bitSize = E.BitSize, bitOffset = E.BitOffset;
    if (bitSize == 0 || (bitSize >= 32 && bitSize % 8 == 0 && bitOffset == 0)) {
        PutNumber(rec, offset);
        return true;
    }
    rec.push_back(BitFieldMark);
    if (offset) {
        rec.push_back(Number32Mark);
        PutU32(rec, offset);
    }
    // The bit offset counts from the storage unit's most significant bit;
    // the position counts from its least significant (a char or short unit
    // has 8 or 16 bits).
    const uint32_t unitBits = (E.ByteSize == None || E.ByteSize == 0 ? 4 : E.ByteSize) * 8;
    const uint32_t position = bitOffset + bitSize <= unitBits ? unitBits - bitOffset - bitSize : 0;
    rec.push_back(static_cast<uint8_t>(bitSize));
    rec.push_back(static_cast<uint8_t>(position));
    return true;
}

bool ReadStructure(Dwarf1OpenEntry& f) {
    std::vector<uint8_t> rec;
    if (!HasChildren() || E.ByteSize == None) {
        // A declaration: an alias of uint.
        rec = {TypeAliasRec, static_cast<uint8_t>(BasicType(BaseUInt)), 0, 0, 0};
        const uint32_t own = MapType(E.Offset);
        return own && StoreRecord(own, rec);
    }
    if (R.StructNesting >= Dwarf2MaxStructNesting) return Fail(Dwarf2BadFormat);
    ++R.StructNesting;
    f.TypeNumber = MapType(E.Offset);
    if (!f.TypeNumber) return false;
    f.Record.push_back(E.Tag == TagClass ? TypeClassRec : E.Tag == TagUnion ? TypeUnionRec : TypeStructRec);
    PutSize(f.Record, E.ByteSize);
    f.Record.push_back(Size16Mark);
    f.CountPos = static_cast<uint32_t>(f.Record.size());
    f.Record.push_back(0);
    f.Record.push_back(0);
    PutName(f.Record, E.Name);
    return true;
}

// The element list: {4-byte value, name} pairs.
bool ReadEnumeration() {
    const uint32_t own = MapType(E.Offset);
    if (!own) return false;
    std::vector<uint8_t> rec{TypeEnumRec};
    const uint32_t size = E.ByteSize == None ? 4 : E.ByteSize;
    PutTypeRef(rec, BasicType(size == 1 ? BaseChar : size == 2 ? BaseShort : BaseInt));
    PutName(rec, WithoutUnderscore(E.Name));
    Cursor c{E.Elements, E.Elements + E.ElementLength};
    bool anyNegative = false;
    while (E.Elements && c.P < c.End) {
        const uint32_t value = c.U32();
        const char* name = c.CString();
        if (!c.Ok) return Fail(Dwarf2BadFormat);
        anyNegative |= static_cast<int32_t>(value) < 0;
        if (rec.size() >= Dwarf2MaxStructRecord) break;
        PutName(rec, WithoutUnderscore(name));
        PutNumber(rec, value);
    }
    if (!anyNegative && E.Elements) MakeEnumBaseUnsigned(rec);
    return StoreRecord(own, rec);
}

// Subscript data: dimensions, then the element type.
bool ReadArray() {
    const uint32_t own = MapType(E.Offset);
    if (!own) return false;
    uint32_t dims[Dwarf2MaxDimensions];
    int dimCount = 0;
    bool unbounded = false;
    uint32_t element = BasicType(BaseInt);
    Cursor c{E.Subscripts, E.Subscripts + E.SubscriptLength};
    while (E.Subscripts && c.P < c.End) {
        const uint32_t format = c.U8();
        if (format == SubscrFixedConstant) {
            c.U16();   // index type
            c.U32();   // low bound
            const uint32_t high = c.U32();
            if (!c.Ok) return Fail(Dwarf2BadFormat);
            if (dimCount < Dwarf2MaxDimensions) dims[dimCount++] = high + 1;
        } else if (format == SubscrUnbounded) {
            c.U16();
            c.U32();
            unbounded = true;
        } else if (format == SubscrElementType) {
            const uint32_t code = c.U16();
            const uint32_t type = ReadTypeAttribute(code, c);
            if (R.Result) return false;
            if (type == None) return Fail(Dwarf2BadFormat);
            element = type;
        } else {
            return Fail(Dwarf2BadFormat);
        }
        if (!c.Ok) return Fail(Dwarf2BadFormat);
    }
    if (unbounded) {
        std::vector<uint8_t> rec{TypePointerRec, PointerKind4};
        PutTypeRef(rec, element);
        return StoreRecord(own, rec);
    }
    if (dimCount == 0) dims[dimCount++] = 0;
    // From the last dimension outwards; the outermost takes the entry's number.
    for (int i = dimCount - 1; i >= 0; --i) {
        std::vector<uint8_t> rec{TypeArrayRec};
        PutSize(rec, dims[i]);
        PutTypeRef(rec, element);
        element = i ? NewTypeNumber() : own;
        if (!StoreRecord(element, rec)) return false;
    }
    return true;
}

bool ReadEntryByTag() {
    Dwarf1OpenEntry f{};
    f.Tag = E.Tag;
    switch (E.Tag) {
    case TagCompileUnit:
        return ReadCompileUnit();
    case TagGlobalSubroutine:
    case TagSubroutine:
    case TagSubroutineType:
        if (!ReadRoutine(f)) return false;
        if (f.Skipping) {
            // Passed over with its children.
            if (HasChildren()) R.SkipUntil = E.Sibling;
            return true;
        }
        return Push(std::move(f));
    case TagLexicalBlock:
    case TagInlinedSubroutine:
        if (InsideRoutine() && !InsideRecord() && E.LowPc != None) {
            const uint32_t high = E.HighPc == None || E.HighPc < E.LowPc ? E.LowPc : E.HighPc;
            if (!AddScope(ScopeBlock, E.LowPc, 0, high - E.LowPc, nullptr, 0)) return false;
            f.HasScope = true;
        }
        return Push(std::move(f));
    case TagGlobalVariable:
    case TagLocalVariable:
    case TagFormalParameter:
        return ReadVariable();
    case TagStructure:
    case TagUnion:
    case TagClass:
        if (!ReadStructure(f)) return false;
        if (f.Record.empty()) return true;
        return Push(std::move(f));
    case TagMember:
    case TagInheritance:
        return ReadMember();
    case TagEnumeration:
        return ReadEnumeration();
    case TagTypedef: {
        std::vector<uint8_t> rec;
        PutTypeRef(rec, E.Type != None ? E.Type : BasicType(BaseInt));
        const uint32_t own = MapType(E.Offset);
        if (own && own == E.Type) return Fail(Dwarf2BadFormat);   // a type that is itself
        return own && StoreRecord(own, rec);
    }
    case TagArray:
        return ReadArray();
    default:
        // Other entries are passed over; their children are read in place.
        return true;
    }
}

// The vendor type entry: a 4-byte type number after the tag.
bool ReadVendorType(Cursor& c) {
    const uint32_t type = c.U32();
    if (!c.Ok || type >= FirstTypeNumber + SymbolStore.TypeCount) return Fail(Dwarf2BadFormat);
    std::vector<uint8_t> rec;
    PutTypeRef(rec, type);
    const uint32_t own = MapType(E.Offset);
    return own && StoreRecord(own, rec);
}

bool ReadEntries() {
    const Dwarf2Section& s = R.Sections.Debug;
    for (uint32_t offset = 0; offset < s.Size;) {
        if (!CloseReached(offset)) return false;
        Cursor c{s.Data + offset, s.Data + s.Size};
        const uint32_t length = c.U32();
        if (!c.Ok) return Fail(Dwarf2BadFormat);
        if (length < 8) {
            // Padding: skipped by its length (at least its length field).
            if (length < 4) return Fail(Dwarf2BadFormat);
            offset += length;
            continue;
        }
        if (length > Dwarf1MaxEntryLength) return true;
        if (length > s.Size - offset) return Fail(Dwarf2BadFormat);
        const uint32_t end = offset + length;
        c.End = s.Data + end;
        const uint32_t tag = c.U16();
        if (R.SkipUntil && offset < R.SkipUntil) {
            offset = end;
            continue;
        }
        R.SkipUntil = 0;
        ResetEntry(tag, offset, end);
        if (tag == TagVendorType) {
            if (!ReadVendorType(c)) return false;
        } else {
            while (c.P < c.End) {
                const uint32_t code = c.U16();
                if (!c.Ok) return Fail(Dwarf2BadFormat);
                if (!Dwarf1Attribute(code, c)) return false;
            }
            // A sibling inside the entry itself, or past the section, would
            // send the reading back or nowhere.
            if (E.Sibling != None && (E.Sibling < end || E.Sibling > s.Size)) return Fail(Dwarf2BadFormat);
            if (!ReadEntryByTag()) return false;
        }
        offset = end;
    }
    while (!R.Open.empty())
        if (!CloseEntry()) return false;
    return true;
}

// ----- ".debug_srcinfo"

// A unit: a 20-byte head {".line" offset of the unit's table, ".debug_sfnames"
// offset of its names, low PC, high PC, all ones}, then 8-byte entries
// {".line" offset of the file's first line entry, name offset from the
// unit's names}, ended by an entry of all ones. A file's lines run to the
// next entry's first line entry (or the table's end) or a line of 0.
bool ReadSrcInfoUnit(Cursor& c) {
    const Dwarf2Section& line = R.Sections.Line;
    const Dwarf2Section& names = R.Sections.Sfnames;
    const uint32_t tableOffset = c.U32(), namesBase = c.U32();
    c.Skip(SrcInfoHeadSize - 8);
    if (!c.Ok || !line.Data || tableOffset >= line.Size) return Fail(Dwarf2BadFormat);
    Cursor table{line.Data + tableOffset, line.Data + line.Size};
    const uint32_t tableLength = table.U32(), base = table.U32();
    if (!table.Ok || tableLength < Dwarf1LineHeadSize || tableLength > line.Size - tableOffset)
        return Fail(Dwarf2BadFormat);
    const uint32_t tableEnd = tableOffset + tableLength;
    uint32_t lineOffset = c.U32(), nameOffset = c.U32();
    while (c.Ok && lineOffset != None) {
        const uint32_t nextLine = c.U32(), nextName = c.U32();
        if (!c.Ok) return Fail(Dwarf2BadFormat);
        const uint32_t from = tableOffset + lineOffset;
        const uint32_t to = nextLine == None ? tableEnd : tableOffset + nextLine;
        if (lineOffset > tableLength || from < tableOffset + Dwarf1LineHeadSize || to > tableEnd || to < from ||
            namesBase >= names.Size || nameOffset >= names.Size - namesBase)
            return Fail(Dwarf2BadFormat);
        Cursor name{names.Data + namesBase + nameOffset, names.Data + names.Size};
        const char* file = name.CString();
        if (!file) return Fail(Dwarf2BadFormat);
        std::string directory, fileName = file;
        if (FullModulePaths) {
            const size_t cut = fileName.find_last_of("/\\");
            if (fileName[0] == '/' || fileName[0] == '\\' || (fileName.size() > 1 && fileName[1] == ':')) {
                directory = fileName.substr(0, cut);
                fileName = fileName.substr(cut + 1);
            } else if (R.CompDir) {
                directory = R.CompDir;
            }
        }
        if (BeginModule(fileName.c_str(), directory.c_str())) return Fail(Dwarf2StoreFull);
        SetModuleCompDir(R.CompDir);
        Cursor entries{line.Data + from, line.Data + to};
        while (entries.Left() >= Dwarf1LineEntrySize) {
            const uint32_t group = std::min(SrcInfoLineGroup, entries.Left() / Dwarf1LineEntrySize);
            bool ended = false;
            for (uint32_t i = 0; i < group && !ended; ++i) {
                const uint32_t number = entries.U32() & 0xFFFF;
                entries.U16();
                const uint32_t delta = entries.U32();
                if (number == 0) ended = true;
                else if (AddLineRecord(number, base + delta)) return Fail(Dwarf2StoreFull);
            }
            if (ended) break;
        }
        EndModule();
        lineOffset = nextLine;
        nameOffset = nextName;
    }
    return c.Ok || Fail(Dwarf2BadFormat);
}

// The sections read whole from the object file for one reader call.
struct Dwarf1BuffersRec {
    ObjectBytes Debug, Line, SrcInfo, Sfnames;
};

int ReadSections(Dwarf1BuffersRec& b, Dwarf1SectionsRec& s, bool srcInfo) {
    int result = ReadDebugSection(ElfSections.Debug, b.Debug, s.Debug);
    if (!result) result = ReadDebugSection(ElfSections.Line, b.Line, s.Line);
    if (!result && srcInfo) result = ReadDebugSection(ElfSections.DebugSrcInfo, b.SrcInfo, s.SrcInfo);
    if (!result && srcInfo) result = ReadDebugSection(ElfSections.DebugSfnames, b.Sfnames, s.Sfnames);
    return result;
}

}  // namespace

uint32_t Dwarf1FundamentalType(uint32_t code) {
    if (code < sizeof FundamentalTypes) return FundamentalTypes[code];
    for (const auto& row : LongLongTypes)
        if (row.Code == code) return row.Type;
    return BasicType(BaseChar);
}



int ReadDwarf1InfoFrom(const Dwarf1SectionsRec& sections) {
    R.Result = Dwarf2Ok;
    R.Sections = sections;
    R.Open.clear();
    R.StructNesting = 0;
    R.SkipUntil = 0;
    R.UnitRecord = 0;
    R.UnitHadRange = false;
    R.LinesOpen = false;
    R.ProducerVersion = 0;
    R.CompDir = nullptr;
    if (!sections.Debug.Data || !sections.Debug.Size) return Dwarf2Ok;
    TypeVariant = TypeVariantDwarf;
    if (!PrepareTypeMapSlots(sections.Debug.Size / Dwarf1TypeKeyDivisor + 1)) return Dwarf2StoreFull;
    ReadEntries();
    if (R.LinesOpen) EndModule();
    R.LinesOpen = false;
    R.Open.clear();
    R.Open.shrink_to_fit();
    return R.Result;
}

int ReadDwarf1Lines(uint32_t offset, const char* moduleName) {
    const int saved = R.Result;
    R.Result = Dwarf2Ok;
    ReadLineTable(offset, moduleName);
    const int result = R.Result;
    R.Result = saved;
    return result;
}

int ReadDwarf1SrcInfoFrom(const Dwarf1SectionsRec& sections) {
    R.Result = Dwarf2Ok;
    R.Sections = sections;
    const Dwarf2Section& s = sections.SrcInfo;
    if (!s.Data || !s.Size || !sections.Sfnames.Data) return Dwarf2Ok;
    Cursor c{s.Data, s.Data + s.Size};
    while (c.P < c.End && !R.Result)
        if (!ReadSrcInfoUnit(c)) break;
    return R.Result;
}

int ReadDwarf1Info() {
    if (!ElfSections.Debug.Size) return Dwarf2Ok;
    Dwarf1BuffersRec buffers;
    Dwarf1SectionsRec s{};
    int result = ReadSections(buffers, s, true);
    if (!result) result = ReadDwarf1InfoFrom(s);
    return result < 0 ? Dwarf2Ok : result;   // a cancel is no error
}

int ReadDwarf1SrcInfo() {
    if (!ElfSections.DebugSrcInfo.Size || !ElfSections.DebugSfnames.Size) return Dwarf2Ok;
    Dwarf1BuffersRec buffers;
    Dwarf1SectionsRec s{};
    int result = ReadSections(buffers, s, true);
    if (!result) result = ReadDwarf1SrcInfoFrom(s);
    return result < 0 ? Dwarf2Ok : result;
}

void ResetDwarf1Reader() { Dwarf1Reader = Dwarf1ReaderRec{}; }
