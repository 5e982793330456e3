#include "proginfo/dwarf2.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <tuple>

#include "base/abiregisters.h"
#include "base/bytereader.h"
#include "base/output.h"
#include "base/progressstate.h"
#include "base/startupsettings.h"
#include "proginfo/elfloader.h"
#include "proginfo/loader.h"
#include "proginfo/modules.h"
#include "proginfo/symbols.h"
#include "proginfo/typebuild.h"
#include "proginfo/types.h"
#include "target/unwinder.h"

Dwarf2ReaderRec Dwarf2Reader;

namespace {

Dwarf2ReaderRec& R = Dwarf2Reader;

enum Dwarf2Tag : uint32_t {
    TagArray = 0x01, TagClass = 0x02, TagEnumeration = 0x04, TagFormalParameter = 0x05,
    TagLabel = 0x0A, TagLexicalBlock = 0x0B, TagMember = 0x0D, TagPointer = 0x0F,
    TagReference = 0x10, TagCompileUnit = 0x11, TagStructure = 0x13, TagSubroutineType = 0x15,
    TagTypedef = 0x16, TagUnion = 0x17, TagUnspecifiedParameters = 0x18, TagInheritance = 0x1C,
    TagInlinedSubroutine = 0x1D, TagSubrange = 0x21, TagBaseType = 0x24, TagConst = 0x26,
    TagEnumerator = 0x28, TagSubprogram = 0x2E, TagVariable = 0x34, TagVolatile = 0x35,
    TagLastSupported = 0x35,
};

enum Dwarf2Attr : uint32_t {
    AtLocation = 0x02, AtName = 0x03, AtByteSize = 0x0B, AtBitOffset = 0x0C, AtBitSize = 0x0D,
    AtStmtList = 0x10, AtLowPc = 0x11, AtHighPc = 0x12, AtCompDir = 0x1B, AtConstValue = 0x1C,
    AtInline = 0x20, AtUpperBound = 0x2F, AtAbstractOrigin = 0x31, AtCount = 0x37,
    AtDataMemberLocation = 0x38, AtDeclaration = 0x3C, AtEncoding = 0x3E, AtExternal = 0x3F,
    AtFrameBase = 0x40, AtSpecification = 0x47, AtType = 0x49, AtVirtuality = 0x4C,
    AtVtableElemLocation = 0x4D, AtRanges = 0x55,
    // Names of later DWARF versions are decoded and dropped, so that the
    // usual output of compilers that mix them into version 2 units reads.
    AtLastStandard = 0x8C, AtVendorFirst = 0x2000, AtVendorLast = 0x3FF0,
    AtVariant1First = 643, AtVariant1Last = 647,
};

enum Dwarf2Form : uint32_t {
    FormAddr = 0x01, FormBlock2 = 0x03, FormBlock4 = 0x04, FormData2 = 0x05, FormData4 = 0x06,
    FormData8 = 0x07, FormString = 0x08, FormBlock = 0x09, FormBlock1 = 0x0A, FormData1 = 0x0B,
    FormFlag = 0x0C, FormSdata = 0x0D, FormStrp = 0x0E, FormUdata = 0x0F, FormRefAddr = 0x10,
    FormRef1 = 0x11, FormRef2 = 0x12, FormRef4 = 0x13, FormRef8 = 0x14, FormRefUdata = 0x15,
    FormIndirect = 0x16, FormSecOffset = 0x17, FormExprloc = 0x18, FormFlagPresent = 0x19,
    FormRefSig8 = 0x20,
};

constexpr uint32_t None = 0xFFFFFFFFu;
constexpr uint32_t ExternalMark = 0x3F;
const char* const OriginName = "%%S";

// Section bytes are walked with the shared bounded cursor.
using Cursor = ByteCursor;

// The bytes [offset, offset + size) of a section that holds them (null when
// they cannot be had): the section in memory, or a window on the file.
using SectionBytes = std::function<const uint8_t*(uint32_t offset, uint32_t size)>;

// The first byte of the current unit (its length field), wherever its bytes
// are held; entries are found by their offsets from it.
const uint8_t* UnitBytes = nullptr;

// The unit-relative offset of the entry that the current entry's
// abstract_origin or specification names; None when it names none.
uint32_t OriginOffset = None;

bool Fail(int failure) { return FailReading(R.Result, failure); }
// A failure found in the bytes of another section than ".debug_info".
bool FailIn(const char* section) {
    if (!R.Result) R.FailedSection = section;
    return Fail(Dwarf2BadFormat);
}

// Whether the program has code at address 0. A function or line sequence of
// the debug information that starts there without it, or that covers no
// bytes, belongs to code the linker discarded (--gc-sections sets such
// addresses to 0).
bool CodeHeldAtZero() { return ElfSections.CodeAtZero != 0; }

const char* WithoutUnderscore(const char* name) { return name && name[0] == '_' ? name + 1 : name; }

// Whether global symbol n (1-based; 0 none) is at that address.
bool GlobalSymbolAt(uint32_t n, uint32_t address) { return n && GlobalSymbolRecord(n - 1)->Value == address; }

// The program type number of a unit-relative entry offset, given out when
// the slot is still empty; 0 after an error.
uint32_t MapType(uint32_t offset) {
    if (offset >= R.MapSize) return Fail(Dwarf2BadFormat), 0;
    return SlotTypeNumber(R.Result, offset);
}

bool StoreRecord(uint32_t type, const std::vector<uint8_t>& bytes) { return StoreTypeBytes(R.Result, type, bytes); }

// Slots for every byte offset of the unit, cleared; store full when the map
// would pass its page limit.
bool PrepareTypeMap(uint32_t unitSize) {
    if (!PrepareTypeMapSlots(unitSize)) return Fail(Dwarf2StoreFull);
    R.MapSize = unitSize;
    return true;
}

bool AttributeAccepted(uint32_t name) {
    if (name >= 1 && name <= AtLastStandard) return true;
    if (name >= AtVendorFirst && name <= AtVendorLast) return true;
    return ToolchainKind == ToolchainC && name >= AtVariant1First && name <= AtVariant1Last;
}

// The attributes whose values the reader uses (ApplyAttribute, ReadOriginAt):
// a name added there goes here too.
bool AttributeApplied(uint32_t name) {
    switch (name) {
    case AtName: case AtCompDir: case AtLowPc: case AtHighPc: case AtByteSize: case AtUpperBound: case AtCount:
    case AtBitOffset: case AtEncoding: case AtVirtuality: case AtExternal: case AtBitSize: case AtConstValue:
    case AtDeclaration: case AtRanges: case AtStmtList: case AtInline: case AtType: case AtAbstractOrigin:
    case AtSpecification: case AtLocation: case AtDataMemberLocation: case AtVtableElemLocation: case AtFrameBase:
        return true;
    default:
        return false;
    }
}

// How a value of the attribute is read: the size of a fixed-size form of an
// attribute the reader does not use (its value passed over as DecodeForm
// would read it, with no check of what it holds), else Dwarf2DecodeValue.
// A name outside the accepted ranges is decoded, so that its entry fails
// where it stands.
uint8_t AttributeSkip(uint32_t name, uint32_t form) {
    if (AttributeApplied(name) || !AttributeAccepted(name)) return Dwarf2DecodeValue;
    switch (form) {
    case FormFlagPresent: return 0;
    case FormData1: case FormFlag: case FormRef1: return 1;
    case FormData2: case FormRef2: return 2;
    case FormAddr: case FormData4: case FormSecOffset: case FormRef4: case FormRefAddr: return 4;
    case FormData8: case FormRef8: case FormRefSig8: return 8;
    default: return Dwarf2DecodeValue;
    }
}

// Decodes the unit's abbreviations once: their codes, tags and attributes.
bool ReadAbbrevIndex(uint32_t offset) {
    const Dwarf2Section& s = R.Sections.Abbrev;
    R.AbbrevIndex.assign(1, 0);
    R.Abbrevs.clear();
    R.AbbrevAttrs.clear();
    if (offset >= s.Size) return Fail(Dwarf2BadFormat);
    Cursor c{s.Data + offset, s.Data + s.Size};
    uint32_t last = 0;
    for (;;) {
        uint32_t code = c.Uleb();
        if (!c.Ok) return Fail(Dwarf2BadFormat);
        if (code == 0) return true;
        if (ToolchainKind != ToolchainC && code <= last) return true;
        if (code >= Dwarf2MaxAbbrevCode) return Fail(Dwarf2BadFormat);
        last = code;
        // As large as the codes the table uses: it is cleared for every unit.
        if (R.AbbrevIndex.size() <= code) R.AbbrevIndex.resize(code + 1, 0);
        R.AbbrevIndex[code] = static_cast<uint32_t>(R.Abbrevs.size()) + 1;
        Dwarf2Abbrev abbrev{};
        abbrev.Tag = c.Uleb();
        abbrev.Children = c.U8() != 0;
        abbrev.First = static_cast<uint32_t>(R.AbbrevAttrs.size());
        for (;;) {
            uint32_t name = c.Uleb();
            uint32_t form = c.Uleb();
            if (!c.Ok) return Fail(Dwarf2BadFormat);
            if (name == 0 && form == 0) break;
            R.AbbrevAttrs.push_back({name, form, AttributeSkip(name, form)});
        }
        abbrev.Count = static_cast<uint32_t>(R.AbbrevAttrs.size()) - abbrev.First;
        R.Abbrevs.push_back(abbrev);
    }
}

// The decoded abbreviation of a code; null when the unit has none.
const Dwarf2Abbrev* AbbrevOf(uint32_t code) {
    if (code >= R.AbbrevIndex.size() || !R.AbbrevIndex[code]) return nullptr;
    return &R.Abbrevs[R.AbbrevIndex[code] - 1];
}

// One decoded attribute value.
struct FormValue {
    enum Kind { Nothing, Constant, Block, String, Reference } Kind = Nothing;
    uint32_t Value = 0;
    uint32_t High = 0;           // the upper 32 bits of an 8-byte constant
    bool Data4 = false;          // a 4-byte section offset (location lists)
    bool Negative = false;       // a signed constant below 0
    const uint8_t* Data = nullptr;
    uint32_t Length = 0;
    const char* Text = nullptr;
};

bool DecodeForm(Cursor& c, uint32_t form, FormValue& v) {
    for (int indirections = 0; form == FormIndirect; ++indirections) {
        if (indirections > 4) return Fail(Dwarf2BadFormat);
        form = c.Uleb();
    }
    auto block = [&](uint32_t length) {
        v.Kind = FormValue::Block;
        v.Length = length;
        v.Data = c.P;
        c.Skip(length);
    };
    switch (form) {
    case FormAddr: v.Kind = FormValue::Constant; v.Value = c.U32(); break;
    case FormBlock2: block(c.U16()); break;
    case FormBlock4: block(c.U32()); break;
    case FormBlock: case FormExprloc: block(c.Uleb()); break;
    case FormBlock1: block(c.U8()); break;
    case FormData1: case FormFlag: v.Kind = FormValue::Constant; v.Value = c.U8(); break;
    case FormData2: v.Kind = FormValue::Constant; v.Value = c.U16(); break;
    case FormData4: case FormSecOffset:
        v.Kind = FormValue::Constant;
        v.Value = c.U32();
        v.Data4 = true;
        break;
    case FormData8: v.Kind = FormValue::Constant; v.Value = c.U32(); v.High = c.U32(); break;
    case FormSdata: {
        const int32_t value = c.Sleb();
        v.Kind = FormValue::Constant;
        v.Value = static_cast<uint32_t>(value);
        v.Negative = value < 0;
        v.High = value < 0 ? None : 0;
        break;
    }
    case FormUdata: v.Kind = FormValue::Constant; v.Value = c.Uleb(); break;
    case FormFlagPresent: v.Kind = FormValue::Constant; v.Value = 1; break;
    case FormString: v.Kind = FormValue::String; v.Text = c.CString(); break;
    case FormStrp: {
        uint32_t offset = c.U32();
        const Dwarf2Section& s = R.Sections.Str;
        if (!c.Ok) break;
        if (!s.Data || offset >= s.Size) return Fail(Dwarf2BadFormat);
        Cursor str{s.Data + offset, s.Data + s.Size};
        v.Kind = FormValue::String;
        v.Text = str.CString();
        if (!v.Text) return Fail(Dwarf2BadFormat);
        break;
    }
    case FormRef1: v.Kind = FormValue::Reference; v.Value = c.U8(); break;
    case FormRef2: v.Kind = FormValue::Reference; v.Value = c.U16(); break;
    case FormRef4: v.Kind = FormValue::Reference; v.Value = c.U32(); break;
    case FormRef8: v.Kind = FormValue::Reference; v.Value = c.U32(); c.Skip(4); break;
    case FormRefUdata: v.Kind = FormValue::Reference; v.Value = c.Uleb(); break;
    case FormRefAddr: {
        // Section-relative: usable only inside the current unit.
        uint32_t offset = c.U32();
        if (offset >= R.UnitBase && offset < R.UnitEnd) {
            v.Kind = FormValue::Reference;
            v.Value = offset - R.UnitBase;
        }
        break;
    }
    case FormRefSig8: c.Skip(8); break;
    default:
        // An unknown form has an unknown size: nothing after it can be read.
        return Fail(Dwarf2BadFormat);
    }
    return c.Ok ? true : Fail(Dwarf2BadFormat);
}

// A location expression of the attribute `name`. A variable whose location
// cannot be followed is kept out (ReadVariable), and a frame base that cannot
// be followed names no register; the rest of the information is still read.
// A member's offset cannot be left out of its structure: that stays bad format.
bool ApplyExpression(uint32_t name, const uint8_t* expression, uint32_t length, Dwarf2EntryRec& entry) {
    switch (Dwarf2Location(expression, length, entry)) {
    case Dwarf2LocationOk: return true;
    case Dwarf2LocationUnsupported:
        if (name == AtDataMemberLocation) return Fail(Dwarf2BadFormat);
        entry.LocationUnusable = 1;
        return true;
    default: return Fail(Dwarf2BadFormat);
    }
}

void FrameRelativePlace(uint32_t& where, uint32_t& extra);
bool IsFrameBaseRegister(uint32_t reg);

// A location list. A variable keeps every entry, to be chosen by the PC it
// is looked at from (an entry whose expression cannot be followed leaves its
// range without a place). A frame base takes the entry with the widest range:
// the body of the function, where the stack pointer stays what the prologue
// left; the frame base the unwinder finds for a frame is that body's at every
// PC of the function (before the prologue too), so the places folded from it
// hold throughout.
bool ApplyLocationList(uint32_t name, uint32_t offset, Dwarf2EntryRec& entry) {
    const Dwarf2Section& s = R.Sections.Loc;
    if (!s.Data || offset >= s.Size) return FailIn(".debug_loc");
    Cursor c{s.Data + offset, s.Data + s.Size};
    const uint8_t* chosen = nullptr;
    uint32_t chosenLength = 0, widest = 0;
    uint32_t base = R.UnitLowPc;
    std::vector<ScopeLocationRec> places;
    uint16_t firstKind = 0;
    for (;;) {
        uint32_t begin = c.U32(), end = c.U32();
        if (!c.Ok) return FailIn(".debug_loc");
        if (begin == None) {  // a base address selection entry
            base = end;
            continue;
        }
        if (begin == 0 && end == 0) break;  // the end of the list
        uint32_t length = c.U16();
        const uint8_t* expression = c.P;
        c.Skip(length);
        if (!c.Ok) return FailIn(".debug_loc");
        const uint32_t width = end > begin ? end - begin : 0;
        if (name == AtFrameBase) {
            if (!chosen || width > widest) {
                chosen = expression;
                chosenLength = length;
                widest = width;
            }
            continue;
        }
        Dwarf2EntryRec one{};
        one.Scope.Kind = ScopeFrameVar;
        const int result = Dwarf2Location(expression, length, one);
        if (result == Dwarf2LocationBad) return FailIn(".debug_loc");
        if (result != Dwarf2LocationOk || !one.LocationSeen || width == 0) continue;
        ScopeLocationRec place{base + begin, base + end, one.Scope.Kind, one.Scope.Where, 0};
        if (place.Kind == ScopeFrameVar) {
            place.Extra = one.BaseRegister;
            if (one.FrameRelative) FrameRelativePlace(place.Where, place.Extra);
        } else if (place.Kind == ScopeRegisterVar) {
            place.Extra = one.PieceRegister;
        }
        if (!firstKind) firstKind = place.Kind;
        if (places.size() < ScopeLocationMax) places.push_back(place);
    }
    if (name == AtFrameBase) return chosen ? ApplyExpression(name, chosen, chosenLength, entry) : true;
    if (name != AtLocation) return true;
    // The addresses count from the unit's base address; some compilers write
    // them whole (with a base address of their unit that is not 0). Whichever
    // reading puts more of the ranges inside the routine is the one taken.
    // When both do alike, a unit with code outside its range (main in a
    // section of its own at -O2 and -Os: a DWARF 2 unit names the range of
    // its ordinary code only) has them whole; whether it has is known at the
    // latest at its end, so such a list waits for it (ReadUnit).
    bool undecided = false;
    if (base == R.UnitLowPc && base != 0) {
        int whole = 0, counted = 0;
        const auto inside = [](uint32_t begin, uint32_t end) {
            return begin >= R.RoutineLowPc && end <= R.RoutineHighPc && begin < end;
        };
        for (const ScopeLocationRec& p : places) {
            whole += inside(p.Begin - base, p.End - base);
            counted += inside(p.Begin, p.End);
        }
        if (whole > counted || (whole == counted && R.UnitSplit))
            for (ScopeLocationRec& p : places) p.Begin -= base, p.End -= base;
        else
            undecided = whole == counted && !places.empty();
    }
    entry.LocationList = StoreScopeLocations(places.data(), static_cast<uint32_t>(places.size()));
    if (!entry.LocationList) return Fail(Dwarf2StoreFull);
    if (undecided) R.UndecidedLists.push_back(entry.LocationList);
    entry.LocationSeen = 1;
    entry.Scope.Kind = firstKind == ScopeRegisterVar ? ScopeRegisterVar : ScopeFrameVar;
    entry.Scope.Where = 0;
    return true;
}

bool ApplyLocation(uint32_t name, const FormValue& v, Dwarf2EntryRec& entry) {
    if (v.Kind == FormValue::Block) return ApplyExpression(name, v.Data, v.Length, entry);
    if (v.Kind != FormValue::Constant) return true;
    if (v.Data4 && name != AtDataMemberLocation) return ApplyLocationList(name, v.Value, entry);
    // A constant member offset (the form of later DWARF versions).
    if (name == AtDataMemberLocation) {
        entry.Scope.Where = v.Value;
        entry.LocationSeen = 1;
    }
    return true;
}

// Each name handled here is one of AttributeApplied: the values of the
// others are passed over unread.
bool ApplyAttribute(uint32_t name, const FormValue& v) {
    Dwarf2EntryRec& e = R.Entry;
    switch (name) {
    case AtName: if (v.Text) e.Name = v.Text; break;
    case AtCompDir: if (v.Text) e.CompDir = v.Text; break;
    case AtLowPc: e.LowPc = v.Value; break;
    case AtHighPc: e.HighPc = v.Value; break;
    case AtByteSize: case AtUpperBound: e.Size = v.Value; break;
    case AtCount: e.Size = v.Value ? v.Value - 1 : 0; break;
    case AtBitOffset: case AtEncoding: case AtVirtuality:
        if (v.Value) e.Attr1 = v.Value;
        break;
    case AtExternal: if (v.Value) e.Attr1 = ExternalMark; break;
    case AtBitSize: case AtConstValue:
        if (v.Kind == FormValue::Constant) {
            e.Attr2 = v.Value;
            e.ConstHigh = v.High;
            e.ConstNegative = v.Negative;
            e.ConstSeen = name == AtConstValue;
        } else if (v.Kind == FormValue::Block && name == AtConstValue) {
            // The value's bytes in the target's order (a double, a long
            // long, a structure, an array).
            e.ConstBytes = v.Data;
            e.ConstLength = v.Length;
        } else if (v.Kind == FormValue::String && v.Text && name == AtConstValue) {
            // A character array's value as a string, its NUL included.
            e.ConstBytes = reinterpret_cast<const uint8_t*>(v.Text);
            e.ConstLength = static_cast<uint32_t>(std::strlen(v.Text)) + 1;
        }
        break;
    case AtDeclaration: e.Declaration = v.Value != 0; break;
    case AtRanges: if (v.Kind == FormValue::Constant) e.Ranges = v.Value; break;
    case AtStmtList: e.StmtList = v.Value; break;
    case AtInline: e.Inline = v.Value + 1; break;
    case AtType:
        if (v.Kind == FormValue::Reference) e.Scope.Type = e.TypeAttr = MapType(v.Value);
        break;
    case AtAbstractOrigin: case AtSpecification:
        if (v.Kind == FormValue::Reference) {
            e.Scope.Type = MapType(v.Value);
            OriginOffset = v.Value;
        }
        if (!e.Name) e.Name = OriginName;
        break;
    case AtLocation: case AtDataMemberLocation: case AtVtableElemLocation:
        return ApplyLocation(name, v, e);
    case AtFrameBase: {
        // Evaluated on a copy: only the register it names is kept.
        Dwarf2EntryRec frame = e;
        frame.Scope.Kind = ScopeFrameVar;
        frame.BaseRegister = 0;
        if (!ApplyLocation(name, v, frame)) return false;
        R.FrameBaseOffset = 0;
        // A frame base counted from the stack pointer or the frame register
        // is the stack pointer at the routine's entry, wherever the compiler
        // lost track of what its prologue allocated (PREPARE, optimised
        // code): the places are kept relative to that.
        R.FrameBaseAtEntry = !frame.LocationUnusable && frame.Scope.Kind != ScopeRegisterVar && frame.BaseRegister &&
                             IsFrameBaseRegister(frame.BaseRegister - 1);
        if (frame.CallFrameCfa && !frame.LocationUnusable) {
            // The call frame address (DWARF 3) is that stack pointer itself.
            R.FrameBaseAtEntry = true;
            R.FrameBaseRegister = 3 + 1;
        } else if (frame.LocationUnusable) {
            R.FrameBaseRegister = 0;
        } else if (frame.Scope.Kind == ScopeRegisterVar) {
            R.FrameBaseRegister = frame.Scope.Where + 1;
        } else if (frame.BaseRegister) {
            R.FrameBaseRegister = frame.BaseRegister;
            R.FrameBaseOffset = static_cast<int32_t>(frame.Scope.Where);
        }
        break;
    }
    default:
        break;
    }
    return !R.Result;
}

// What an entry defined through another one (an abstract origin: the
// instance of an inlined or cloned routine and its variables; a
// specification) takes from it: the name, the type and whether it is
// external, each from the nearest entry of the chain that has it.
struct OriginRec {
    const char* Name = nullptr;
    uint32_t TypeOffset = None;   // unit-relative offset of the type entry
    bool External = false;
};

// Reads the entry at a unit-relative offset, and the entries it is defined
// through in turn, into `origin`. A damaged entry gives nothing here: the
// walk reports it where it stands.
void ReadOriginAt(uint32_t offset, OriginRec& origin, int depth = 0) {
    constexpr int OriginChainLimit = 4;
    if (depth > OriginChainLimit || offset >= R.UnitEnd - R.UnitBase) return;
    Cursor c{UnitBytes + offset, UnitBytes + (R.UnitEnd - R.UnitBase)};
    const uint32_t code = c.Uleb();
    const Dwarf2Abbrev* abbrev = c.Ok ? AbbrevOf(code) : nullptr;
    if (!abbrev) return;
    const int savedResult = R.Result;
    uint32_t next = None;
    for (uint32_t i = 0; i < abbrev->Count; ++i) {
        const Dwarf2AbbrevAttr& a = R.AbbrevAttrs[abbrev->First + i];
        if (a.Skip != Dwarf2DecodeValue) {
            c.Skip(a.Skip);
            if (!c.Ok) break;
            continue;
        }
        const uint32_t attribute = a.Name;
        FormValue v;
        if (!DecodeForm(c, a.Form, v)) break;
        if (attribute == AtName && v.Text && !origin.Name) origin.Name = v.Text;
        if (attribute == AtType && v.Kind == FormValue::Reference && origin.TypeOffset == None)
            origin.TypeOffset = v.Value;
        if (attribute == AtExternal && v.Value) origin.External = true;
        if ((attribute == AtAbstractOrigin || attribute == AtSpecification) && v.Kind == FormValue::Reference)
            next = v.Value;
    }
    R.Result = savedResult;
    if (next != None) ReadOriginAt(next, origin, depth + 1);
}

void ResetEntry() {
    Dwarf2EntryRec& e = R.Entry;
    OriginOffset = None;
    e = {};
    e.Scope.Kind = ScopeFrameVar;
    e.Scope.Where = None;
    e.Scope.Type = None;
    e.LowPc = e.HighPc = e.Size = None;
    e.StmtList = None;
    e.TypeAttr = None;
    e.Ranges = None;
}

bool AddScope(uint16_t kind, uint32_t where, uint32_t type, uint32_t length, const char* name, uint32_t extra) {
    return AddScopeEntry(R.Result, kind, where, type, length, name, extra);
}

uint32_t BasicTypeOf(uint32_t encoding, uint32_t size, bool& ok) {
    ok = true;
    switch (encoding) {
    case 0: return BasicType(BaseVoid);
    case 1: case 3: return TypeNone;
    case 2: return BasicType(BaseBool);
    case 4: return BasicType(size == 4 ? BaseFloat : BaseDouble);
    case 5: return BasicType(size == 1 ? BaseChar : size == 2 ? BaseShort : size == 8 ? BaseLong64 : BaseInt);
    case 6: return BasicType(BaseChar);
    case 7: return BasicType(size == 1 ? BaseUChar : size == 2 ? BaseUShort : size == 8 ? BaseULong64 : BaseUInt);
    case 8: return BasicType(BaseUChar);
    default: ok = false; return TypeNone;
    }
}

Dwarf2OpenEntry* Innermost() { return R.Open.empty() ? nullptr : &R.Open.back(); }

bool IsRoutine(uint32_t tag) {
    return tag == TagSubprogram || tag == TagInlinedSubroutine || tag == TagSubroutineType;
}
bool IsRecordTag(uint32_t tag) { return tag == TagStructure || tag == TagUnion || tag == TagClass; }

bool CloseEntry() {
    if (R.DeepSkip > 0) {
        --R.DeepSkip;
        return true;
    }
    if (R.Open.empty()) return true;  // padding after the unit's last entry
    Dwarf2OpenEntry f = std::move(R.Open.back());
    R.Open.pop_back();
    if (f.Skipping) {
        --R.SkipDepth;
        return true;
    }
    if (IsRecordTag(f.Tag) && !f.Record.empty()) {
        --R.StructNesting;
        // The member count goes into the 16 bits after its 0x85 mark.
        f.Record[f.CountPos] = static_cast<uint8_t>(f.ParamCount);
        f.Record[f.CountPos + 1] = static_cast<uint8_t>(f.ParamCount >> 8);
        if (!StoreRecord(f.TypeNumber, f.Record)) return false;
    } else if (f.Tag == TagEnumeration && !f.Record.empty()) {
        if (!f.AnyNegative) MakeEnumBaseUnsigned(f.Record);
        if (!StoreRecord(f.TypeNumber, f.Record)) return false;
    } else if (f.Tag == TagArray) {
        uint32_t element = f.ElementType;
        if (f.DimCount == 0) f.Dims[f.DimCount++] = 0;
        for (int i = f.DimCount - 1; i >= 0; --i) {
            std::vector<uint8_t> rec{TypeArrayRec};
            PutSize(rec, f.Dims[i]);
            PutTypeRef(rec, element);
            element = i ? NewTypeNumber() : f.TypeNumber;
            if (!StoreRecord(element, rec)) return false;
        }
    } else if (IsRoutine(f.Tag) && !f.Record.empty()) {
        f.Record[8] = static_cast<uint8_t>(f.ParamCount > 255 ? 255 : f.ParamCount);
        if (!StoreRecord(f.TypeNumber, f.Record)) return false;
    }
    if (f.HasScope && !AddScope(ScopeEnd, 0, 0, 0, nullptr, 0)) return false;
    return true;
}

bool Push(Dwarf2OpenEntry&& f) {
    if (static_cast<int>(R.Open.size()) >= Dwarf2MaxOpenEntries) {
        // Nested deeper than the limit (blocks in blocks): this entry and
        // all below it are left out, the rest of the program is kept.
        if (f.HasScope && !AddScope(ScopeEnd, 0, 0, 0, nullptr, 0)) return false;
        ++R.DeepSkip;
        if (!R.DeepSkipTold)
            ScrPrintf("\n debug information nested deeper than %d levels left out", Dwarf2MaxOpenEntries);
        R.DeepSkipTold = true;
        return true;
    }
    R.Open.push_back(std::move(f));
    return true;
}

// The code of an entry given as a list of address ranges (DWARF 3:
// ".debug_ranges"), counted from the unit's base address as location lists
// are; false when the list runs past its section.
bool ReadRanges(uint32_t offset, std::vector<std::pair<uint32_t, uint32_t>>& pieces) {
    constexpr size_t RangesLimit = 256;
    const Dwarf2Section& s = R.Sections.Ranges;
    if (!s.Data || offset >= s.Size) return FailIn(".debug_ranges");
    Cursor c{s.Data + offset, s.Data + s.Size};
    uint32_t base = R.UnitLowPc;
    for (;;) {
        const uint32_t begin = c.U32(), end = c.U32();
        if (!c.Ok) return FailIn(".debug_ranges");
        if (begin == None) {
            base = end;
            continue;
        }
        if (begin == 0 && end == 0) return true;
        if (end > begin && pieces.size() < RangesLimit) pieces.emplace_back(base + begin, base + end);
    }
}

// Gives the scope record just added (0-based n) the code of the entry's
// range list.
bool AddRangesToScope(uint32_t n, const std::vector<std::pair<uint32_t, uint32_t>>& pieces) {
    for (const auto& [from, to] : pieces)
        if (AddScopeCodeRange(n, from, to)) return Fail(Dwarf2StoreFull);
    return true;
}

// Whether the entry being read lies in code: inside a routine or block that
// has an address range (a concrete instance), through blocks and inlined
// calls without one; not in an abstract routine nor in a type (the
// parameters of a function type).
bool InsideCode() {
    for (auto f = R.Open.rbegin(); f != R.Open.rend(); ++f) {
        if (f->HasScope) return true;
        if (f->Tag != TagLexicalBlock && f->Tag != TagInlinedSubroutine) return false;
    }
    return false;
}

// The routine entries: a function type record, and for routines with code
// the symbol, a label when it is no global symbol, and a block record. An
// inlined call is a block of its caller, named after the routine.
bool ReadRoutine(uint32_t tag, uint32_t own, Dwarf2OpenEntry& f) {
    Dwarf2EntryRec& e = R.Entry;
    f.TypeNumber = own;
    f.Record = {TypeFunctionRec, FunctionMark};
    PutTypeRef(f.Record, e.TypeAttr != None ? e.TypeAttr : BasicType(BaseInt));
    f.Record.push_back(ParamCountMark);
    f.Record.push_back(0);
    if (tag == TagSubroutineType) return true;
    const char* name = PlainCNames ? e.Name : WithoutUnderscore(e.Name);
    std::vector<std::pair<uint32_t, uint32_t>> pieces;
    if (e.LowPc == None && e.Ranges != None) {
        if (!ReadRanges(e.Ranges, pieces)) return false;
        if (!pieces.empty()) {
            // The routine starts where its first range starts (its entry).
            e.LowPc = pieces.front().first;
            e.HighPc = pieces.front().second;
            for (const auto& piece : pieces) e.HighPc = std::max(e.HighPc, piece.second);
        }
    }
    if (e.LowPc == None) {
        if (e.Inline && name) {
            // An abstract instance: the record names the routine.
            NameHandle handle = StoreName(name);
            if (!handle) return Fail(Dwarf2StoreFull);
            f.Record.push_back(NameHandleMark);
            PutU32(f.Record, handle);
        }
        return true;
    }
    if (e.LowPc == 0 && (e.HighPc == None || e.HighPc == 0 || !CodeHeldAtZero())) {
        f.Skipping = true;
        f.Record.clear();
        return true;
    }
    if (name && tag == TagSubprogram) {
        if (ToolchainKind == ToolchainC) {
            if (AddGlobalSymbol(name, e.LowPc, own)) return Fail(Dwarf2StoreFull);
        } else if (uint32_t found = 0; !SetGlobalSymbolType(own, e.LowPc, name, &found) || !GlobalSymbolAt(found, e.LowPc)) {
            // Not a global symbol (a static function, perhaps named like a
            // global one elsewhere): a label in the scopes, found by its
            // address.
            if (AddScopeSymbol(ScopeStatic, e.LowPc, own, name)) return Fail(Dwarf2StoreFull);
        }
    }
    uint32_t high = e.HighPc == None || e.HighPc < e.LowPc ? e.LowPc : e.HighPc;
    if (!pieces.empty()) {
        if (!AddScope(ScopeBlock, 0, own, 0, name, R.FrameBaseRegister)) return false;
        if (!AddRangesToScope(ScopeTable.Count - 1, pieces)) return false;
    } else if (!AddScope(ScopeBlock, e.LowPc, own, high - e.LowPc, name, R.FrameBaseRegister)) {
        return false;
    }
    f.HasScope = true;
    if (tag == TagInlinedSubroutine) return true;   // its caller's code
    R.RoutineLowPc = e.LowPc;
    R.RoutineHighPc = high;
    // A routine outside its unit's range (main in a section of its own at
    // -O2, which a DWARF 2 unit cannot list) widens the unit's range.
    const ScopeRecordCopy unit = ScopeRecord(R.UnitRecord);
    const bool inside = R.UnitHadRange && high > e.LowPc && AddressInRange(e.LowPc, unit->Where, unit->Length) &&
                        AddressInRange(high - 1, unit->Where, unit->Length);
    if (!inside && AddScopeCodeRange(R.UnitRecord, e.LowPc, high)) return Fail(Dwarf2StoreFull);
    if (!inside && R.UnitHadRange && high > e.LowPc) R.UnitSplit = true;
    WidenProgramCodeRange(e.LowPc, high);
    return true;
}

// A register that holds the unwinder's frame base inside a function's body:
// the stack pointer after the prologue, or the frame register set from it
// (r29 when the frame register is sp, as in the prologue patterns).
bool IsFrameBaseRegister(uint32_t reg) {
    const int16_t frame = StartupSettings.FrameRegister;
    const uint32_t copy = frame > 0 && frame < 32 && frame != SpRegister ? static_cast<uint32_t>(frame) : FpRegister;
    return reg == SpRegister || reg == copy;
}

// The place of a variable at an offset from its function's frame base. The
// compiler's frame base is a register plus an offset (the stack pointer at
// the function's entry, reached from sp or r29 after the prologue); the
// offset is folded into the variable's place, which is then relative to the
// frame base the unwinder finds for the function in any frame of the call
// chain. A frame base in another register, or without stack analysis, is
// read from that register (the innermost frame).
void FrameRelativePlace(uint32_t& where, uint32_t& extra) {
    const uint32_t reg = R.FrameBaseRegister;  // register + 1
    if (!reg) return;
    if (R.FrameBaseAtEntry && StackAnalysisOn()) {
        extra = CallSpBase;
        return;
    }
    where += static_cast<uint32_t>(R.FrameBaseOffset);
    if (!StackAnalysisOn() || !IsFrameBaseRegister(reg - 1)) extra = reg;
}

// A variable of code that the compiler keeps nowhere (optimised away, or
// described only by a computed value) is still the program's variable: it
// shows its constant value where the compiler gave one, else it is not
// available at any PC (a location list without places).
// A file-scope variable is a static of its unit, found by the name searches
// of the unit's statics: its record has no address.
bool ReadRemovedVariable(uint16_t kind) {
    Dwarf2EntryRec& e = R.Entry;
    ScopeLocationRec constant{0, None, ScopeConstant, e.Attr2, e.ConstHigh};
    if (e.ConstBytes && e.ConstLength > 0 && e.ConstLength <= Dwarf2MaxConstantBytes) {
        // The value's bytes (a structure or an array, or a scalar given so):
        // shown from the store's copy.
        constant.Kind = ScopeConstantBytes;
        constant.Where = StoreBytes(e.ConstLength, e.ConstBytes);
        constant.Extra = e.ConstLength;
        if (!constant.Where) constant.Where = StoreBytes(e.ConstLength, e.ConstBytes);
        if (!constant.Where) return Fail(Dwarf2StoreFull);
    }
    const bool known = e.ConstSeen || constant.Kind == ScopeConstantBytes;
    const uint32_t list = StoreScopeLocations(&constant, known ? 1 : 0);
    if (!list) return Fail(Dwarf2StoreFull);
    return AddScope(kind, kind == ScopeStatic ? None : 0, e.TypeAttr, list, e.Name, 0);
}

// Whether the entry being read lies at its unit's top level.
bool AtFileScope() {
    const Dwarf2OpenEntry* parent = Innermost();
    return parent && parent->Tag == TagCompileUnit && R.Open.size() == 1;
}

bool ReadVariable(uint32_t tag, uint32_t entryOffset) {
    Dwarf2EntryRec& e = R.Entry;
    Dwarf2OpenEntry* parent = Innermost();
    // The parameters are those before the routine's first other variable:
    // an optimised instance (a clone) lists the parameters it dropped after
    // its locals.
    if (parent && IsRoutine(parent->Tag)) {
        if (tag != TagFormalParameter) parent->LocalSeen = true;
        else if (!parent->LocalSeen) ++parent->ParamCount;
    }
    if (e.TypeAttr == None) return true;
    const bool placeless = e.LocationUnusable || !e.LocationSeen || e.CallFrameCfa;
    if (placeless && !e.Declaration && e.Name && e.Attr1 != ExternalMark && InsideCode())
        return ReadRemovedVariable(ScopeFrameVar);
    if (placeless && !e.Declaration && e.Name && tag == TagVariable && AtFileScope()) {
        // A file-scope variable the compiler removed (or folded into its
        // constant). An external one that the symbol table still has lives
        // at its symbol; a declaration (no definition here) is found through
        // the symbol of its definition elsewhere, as before.
        if (e.Attr1 == ExternalMark) {
            if (const uint32_t n = FindSymbolByName(e.Name, LookupLoose)) {
                if (ToolchainKind != ToolchainC) SetGlobalSymbolType(e.TypeAttr, GlobalSymbolRecord(n - 1)->Value, e.Name);
                return true;
            }
        }
        return ReadRemovedVariable(ScopeStatic);
    }
    if (e.LocationUnusable || e.CallFrameCfa) return true;
    if (!e.LocationSeen) {
        // A declaration: a record that abstract origins refer to.
        std::vector<uint8_t> rec;
        PutTypeRef(rec, e.TypeAttr);
        if (e.Name) {
            NameHandle handle = StoreName(e.Name);
            if (!handle) return Fail(Dwarf2StoreFull);
            rec.push_back(NameHandleMark);
            PutU32(rec, handle);
        }
        uint32_t own = MapType(entryOffset);
        return own && StoreRecord(own, rec);
    }
    if (!e.Name) return true;
    if (ToolchainKind == ToolchainC && e.Name[0] == '_' && e.Name[1] == '_' && e.Name[2] == 'T') return true;
    if (e.Attr1 == ExternalMark) {
        if (ToolchainKind == ToolchainC) {
            if (AddGlobalSymbol(e.Name, e.Scope.Where, e.TypeAttr)) return Fail(Dwarf2StoreFull);
        } else {
            SetGlobalSymbolType(e.TypeAttr, e.Scope.Where, e.Name);
        }
        return true;
    }
    uint16_t kind = e.Scope.Kind;
    uint32_t where = e.Scope.Where;
    uint32_t extra = kind == ScopeFrameVar ? e.BaseRegister : kind == ScopeRegisterVar ? e.PieceRegister : 0;
    if (kind == ScopeFrameVar && e.FrameRelative) FrameRelativePlace(where, extra);
    if (e.LocationList) extra = 0;
    return AddScope(kind, where, e.TypeAttr, e.LocationList, e.Name, extra);
}

bool ReadMember(uint32_t tag) {
    Dwarf2EntryRec& e = R.Entry;
    Dwarf2OpenEntry* f = Innermost();
    if (!f || !IsRecordTag(f->Tag) || f->Record.empty()) return true;
    if (f->Record.size() >= Dwarf2MaxStructRecord) return true;
    uint32_t bitSize = e.Attr2, bitOffset = e.Attr1;
    if (tag == TagInheritance && bitSize) return true;
    uint32_t offset = e.LocationSeen ? e.Scope.Where : 0;
    const bool bitField = tag == TagMember && bitSize != 0 && !(bitSize >= 32 && bitSize % 8 == 0 && bitOffset == 0);
    uint32_t position = bitOffset;
    if (bitField) {
        // A bit field must lie inside its storage unit, and the unit inside
        // the two words a value is read from: a damaged one is left out.
        uint32_t unitBits = (e.Size == None || e.Size == 0 ? 4 : e.Size) * 8;
        if (ToolchainKind == ToolchainC) unitBits = 32;
        if (unitBits > 64 || bitSize > unitBits) return true;
        const bool inside = bitOffset < unitBits && bitOffset + bitSize <= unitBits;
        if (ToolchainKind == ToolchainC && !inside) return true;
        // DWARF 2 counts the bit offset from the storage unit's most
        // significant bit; the position counts from its least significant.
        if (ToolchainKind != ToolchainC && inside) position = unitBits - bitOffset - bitSize;
        if (ToolchainKind != ToolchainC && !inside) {
            // A field of a packed structure runs on past the end of its
            // storage unit (a negative bit offset, given signed): it is
            // counted from the byte it starts in instead, and is read from
            // the bytes it covers.
            const int64_t low = int64_t{offset} * 8 + unitBits - static_cast<int32_t>(bitOffset) - bitSize;
            if (low < 0 || low % 8 + bitSize > 64) return true;
            offset = static_cast<uint32_t>(low / 8);
            position = static_cast<uint32_t>(low % 8);
        }
    }
    std::vector<uint8_t>& rec = f->Record;
    rec.push_back(tag == TagMember ? TypeRefMark : InheritMark);
    PutU32(rec, MemberTypeOf(e.TypeAttr, f->TypeNumber));
    ++f->ParamCount;
    if (tag == TagInheritance) {
        rec.push_back(NameMark);
        rec.push_back(0);
        PutNumber(rec, offset);
        return true;
    }
    PutName(rec, e.Name);
    if (!bitField) {
        PutNumber(rec, offset);
        return true;
    }
    rec.push_back(BitFieldMark);
    if (offset) {
        rec.push_back(Number32Mark);
        PutU32(rec, offset);
    }
    rec.push_back(static_cast<uint8_t>(bitSize));
    rec.push_back(static_cast<uint8_t>(position));
    return true;
}

bool ReadEntryByTag(uint32_t tag, bool children, uint32_t entryOffset) {
    Dwarf2EntryRec& e = R.Entry;
    Dwarf2OpenEntry f{};
    f.Tag = tag;
    f.ElementType = None;

    if (R.DeepSkip > 0) {
        if (children) ++R.DeepSkip;
        return true;
    }
    if (R.SkipDepth > 0 && tag != TagCompileUnit) {
        if (!children) return true;
        f.Skipping = true;
        ++R.SkipDepth;
        return Push(std::move(f));
    }

    std::vector<uint8_t> rec;   // a record stored at once under the entry's number
    switch (tag) {
    case TagCompileUnit: {
        bool range = e.LowPc != None && e.HighPc != None && e.HighPc >= e.LowPc;
        if (!AddScope(ScopeFunction, range ? e.LowPc : 0, 0, range ? e.HighPc - e.LowPc : 0, e.Name ? e.Name : "", 0))
            return false;
        R.UnitRecord = ScopeTable.Count - 1;
        R.UnitLowPc = e.LowPc != None ? e.LowPc : 0;
        R.UnitHadRange = range && e.HighPc > e.LowPc;
        if (range) WidenProgramCodeRange(e.LowPc, e.HighPc);
        if (e.CompDir && e.StmtList != None) R.CompDirs.push_back({e.StmtList, e.CompDir});
        break;
    }
    case TagSubprogram:
    case TagInlinedSubroutine:
    case TagSubroutineType: {
        uint32_t own = MapType(entryOffset);
        if (!own || !ReadRoutine(tag, own, f)) return false;
        if (f.Skipping) {
            if (!children) return true;
            ++R.SkipDepth;
            return Push(std::move(f));
        }
        break;
    }
    case TagLexicalBlock:
        if (R.Open.size() >= 2 && e.LowPc != None) {
            uint32_t high = e.HighPc == None || e.HighPc < e.LowPc ? e.LowPc : e.HighPc;
            if (!AddScope(ScopeBlock, e.LowPc, 0, high - e.LowPc, nullptr, 0)) return false;
            f.HasScope = true;
        } else if (R.Open.size() >= 2 && e.Ranges != None && InsideCode()) {
            std::vector<std::pair<uint32_t, uint32_t>> pieces;
            if (!ReadRanges(e.Ranges, pieces)) return false;
            if (!AddScope(ScopeBlock, 0, 0, 0, nullptr, 0) || !AddRangesToScope(ScopeTable.Count - 1, pieces))
                return false;
            f.HasScope = true;
        }
        break;
    case TagFormalParameter:
    case TagVariable:
        if (!ReadVariable(tag, entryOffset)) return false;
        break;
    case TagStructure:
    case TagUnion:
    case TagClass:
        if (!children || e.Size == None) {
            rec = {TypeAliasRec, static_cast<uint8_t>(BasicType(BaseUInt)), 0, 0, 0};
            break;
        }
        if (R.StructNesting >= Dwarf2MaxStructNesting) return Fail(Dwarf2BadFormat);
        ++R.StructNesting;
        f.TypeNumber = MapType(entryOffset);
        if (!f.TypeNumber) return false;
        f.Record.push_back(tag == TagClass ? TypeClassRec : tag == TagUnion ? TypeUnionRec : TypeStructRec);
        PutSize(f.Record, e.Size);
        f.Record.push_back(Size16Mark);
        f.CountPos = static_cast<uint32_t>(f.Record.size());
        f.Record.push_back(0);
        f.Record.push_back(0);
        PutName(f.Record, e.Name);
        break;
    case TagMember:
    case TagInheritance:
        if (!ReadMember(tag)) return false;
        break;
    case TagEnumeration: {
        f.TypeNumber = MapType(entryOffset);
        if (!f.TypeNumber) return false;
        f.Record.push_back(TypeEnumRec);
        uint32_t size = e.Size == None ? 4 : e.Size;
        PutTypeRef(f.Record, BasicType(size == 1 ? BaseChar : size == 2 ? BaseShort : BaseInt));
        PutName(f.Record, WithoutUnderscore(e.Name));
        if (!children) return StoreRecord(f.TypeNumber, f.Record);   // no enumerators: int as C has it
        break;
    }
    case TagEnumerator: {
        Dwarf2OpenEntry* p = Innermost();
        if (p && p->Tag == TagEnumeration && !p->Record.empty() && p->Record.size() < Dwarf2MaxStructRecord) {
            PutName(p->Record, WithoutUnderscore(e.Name));
            PutNumber(p->Record, e.Attr2);
        }
        if (p && p->Tag == TagEnumeration && e.ConstNegative) p->AnyNegative = true;
        break;
    }
    case TagArray:
        f.TypeNumber = MapType(entryOffset);
        if (!f.TypeNumber) return false;
        f.ElementType = e.TypeAttr != None ? e.TypeAttr : BasicType(BaseInt);
        if (!children) {
            R.Open.push_back(std::move(f));
            return CloseEntry();
        }
        break;
    case TagSubrange: {
        Dwarf2OpenEntry* p = Innermost();
        if (p && p->Tag == TagArray && p->DimCount < Dwarf2MaxDimensions)
            p->Dims[p->DimCount++] = e.Size == None ? 0 : e.Size + 1;
        break;
    }
    case TagPointer:
    case TagReference:
        rec = {TypePointerRec, tag == TagPointer ? PointerKind4 : ReferenceKind};
        PutTypeRef(rec, e.TypeAttr != None ? e.TypeAttr : BasicType(BaseInt));
        break;
    case TagTypedef:
    case TagConst:
    case TagVolatile:
        PutTypeRef(rec, e.TypeAttr != None ? e.TypeAttr : BasicType(BaseInt));
        break;
    case TagBaseType: {
        bool ok = true;
        uint32_t basic = BasicTypeOf(e.Attr1, e.Size == None ? 0 : e.Size, ok);
        if (!ok) return Fail(Dwarf2BadFormat);
        PutTypeRef(rec, basic);
        break;
    }
    default:
        break;   // labels, unspecified parameters and unsupported tags add nothing
    }
    if (!rec.empty()) {
        uint32_t own = MapType(entryOffset);
        if (!own || !StoreRecord(own, rec)) return false;
    }
    if (children) return Push(std::move(f));
    // An entry without children is complete now.
    if (IsRoutine(tag) && !f.Record.empty() && !StoreRecord(f.TypeNumber, f.Record)) return false;
    if (IsRecordTag(tag) && !f.Record.empty()) --R.StructNesting;
    if (f.HasScope) return AddScope(ScopeEnd, 0, 0, 0, nullptr, 0);
    return true;
}

bool ReadEntry(Cursor& c) {
    uint32_t entryOffset = static_cast<uint32_t>(c.P - UnitBytes);
    uint32_t code = c.Uleb();
    if (!c.Ok) return Fail(Dwarf2BadFormat);
    if (code == 0) return CloseEntry();
    if (code == Dwarf2TypeRefCode) {
        uint32_t type = c.U32();
        if (!c.Ok || type >= FirstTypeNumber + SymbolStore.TypeCount) return Fail(Dwarf2BadFormat);
        std::vector<uint8_t> rec;
        PutTypeRef(rec, type);
        uint32_t own = MapType(entryOffset);
        return own && StoreRecord(own, rec);
    }
    const Dwarf2Abbrev* abbrev = AbbrevOf(code);
    if (!abbrev) return Fail(Dwarf2BadFormat);
    uint32_t tag = abbrev->Tag;
    bool children = abbrev->Children;
    if (tag > TagLastSupported) tag = 0;   // not supported: passed over
    if (tag == TagSubprogram) R.FrameBaseRegister = 0, R.FrameBaseOffset = 0, R.FrameBaseAtEntry = false;
    ResetEntry();
    bool highPcIsOffset = false;
    for (uint32_t i = 0; i < abbrev->Count; ++i) {
        const Dwarf2AbbrevAttr& a = R.AbbrevAttrs[abbrev->First + i];
        if (a.Skip != Dwarf2DecodeValue) {
            c.Skip(a.Skip);
            if (!c.Ok) return Fail(Dwarf2BadFormat);
            continue;
        }
        const uint32_t name = a.Name, form = a.Form;
        if (!AttributeAccepted(name)) return Fail(Dwarf2BadFormat);
        FormValue v;
        if (!DecodeForm(c, form, v)) return false;
        if (!ApplyAttribute(name, v)) return false;
        // A high PC in a data form (later DWARF versions) is the length.
        if (name == AtHighPc && form != FormAddr) highPcIsOffset = true;
    }
    if (highPcIsOffset && R.Entry.LowPc != None) R.Entry.HighPc += R.Entry.LowPc;
    // An entry defined through another record takes what it does not say
    // itself from that record: the name, the type, external.
    if (OriginOffset != None) {
        OriginRec origin;
        ReadOriginAt(OriginOffset, origin);
        Dwarf2EntryRec& e = R.Entry;
        if (e.Name == OriginName && origin.Name) e.Name = origin.Name;
        if (e.TypeAttr == None && origin.TypeOffset != None) {
            e.TypeAttr = MapType(origin.TypeOffset);
            if (!e.TypeAttr) return false;
        }
        if (origin.External && (tag == TagVariable || tag == TagSubprogram)) e.Attr1 = ExternalMark;
    }
    return ReadEntryByTag(tag, children, entryOffset);
}

bool ReadUnit(uint32_t sectionSize, const SectionBytes& bytes, uint32_t offset) {
    const uint32_t head = std::min(sectionSize - offset, 4u);
    const uint8_t* at = bytes(offset, head);
    if (!at) return Fail(Dwarf2BadFormat);
    Cursor c{at, at + head};
    uint32_t length = c.U32();
    if (!c.Ok || length == 0xFFFFFFFFu || length < 7 || length > sectionSize - offset - 4) return Fail(Dwarf2BadFormat);
    R.UnitBase = offset;
    R.UnitEnd = offset + 4 + length;
    R.UnitLowPc = 0;
    R.UnitSplit = false;
    R.UndecidedLists.clear();
    UnitBytes = bytes(offset, 4 + length);
    if (!UnitBytes) return Fail(Dwarf2BadFormat);
    c = Cursor{UnitBytes + 4, UnitBytes + 4 + length};
    c.U16();                        // version
    uint32_t abbrevOffset = c.U32();
    c.U8();                         // address size
    if (!ReadAbbrevIndex(abbrevOffset) || !PrepareTypeMap(length + 4)) return false;
    R.Open.clear();
    R.StructNesting = 0;
    R.SkipDepth = 0;
    R.DeepSkip = 0;
    while (c.P < c.End)
        if (!ReadEntry(c)) return false;
    while (!R.Open.empty())
        if (!CloseEntry()) return false;
    if (R.UnitSplit)
        for (const uint32_t list : R.UndecidedLists) MoveScopeLocations(list, 0u - R.UnitLowPc);
    return true;
}

void ReleaseReader() {
    R.UndecidedLists.clear();
    R.UndecidedLists.shrink_to_fit();
    R.Open.clear();
    R.Open.shrink_to_fit();
    R.AbbrevIndex.clear();
    R.AbbrevIndex.shrink_to_fit();
    R.Abbrevs.clear();
    R.Abbrevs.shrink_to_fit();
    R.AbbrevAttrs.clear();
    R.AbbrevAttrs.shrink_to_fit();
}

// ----- Line programs -----

struct LineState {
    uint32_t Address, File, Line;
    bool SequenceStarted;   // the first address of the sequence was seen
    bool SequenceUsed;
    bool SequenceAtZero;    // the sequence starts at address 0: its rows wait for its end
    bool IsStmt;            // the row is a statement's start
    bool StmtRowSeen;       // a statement row of this sequence was emitted ...
    uint32_t StmtAddress;   // ... at this address
};

// A row of a sequence that starts at address 0, kept until the sequence's
// end shows whether it covers any code.
struct PendingRow {
    uint32_t Address, File, Line;
};
std::vector<PendingRow> PendingRows;

struct LineProgram {
    // 1-based file numbers ([0] unused): the name with its directory from
    // the header's directory list.
    std::vector<std::string> Files;
    const char* CompDir;
    uint8_t MinInstLength;
    bool DefaultIsStmt;
    int8_t LineBase;
    uint8_t LineRange;
    uint8_t OpcodeBase;
    const uint8_t* OpcodeLengths;
    std::vector<const char*> Directories;   // the include directories, numbered from 1
};

// A file entry's name joined to its directory from the header's list
// (directory 0 is the compilation directory: the name alone).
std::string FileWithDirectory(const LineProgram& prog, const char* name, uint32_t directory) {
    if (!name) return {};
    if (directory == 0 || directory > prog.Directories.size() || name[0] == '/' || name[0] == '\\' ||
        (name[0] && name[1] == ':'))
        return name;
    std::string path = prog.Directories[directory - 1];
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    return path + name;
}

// The module of the current file, begun when the file changed.
struct LineModuleState {
    std::string File;     // the current module's file text
    uint32_t FileNumber;  // the number that text has in the program being run (0: none yet)
    bool Begun;
};
LineModuleState LineModule;

bool IsAbsolutePath(const char* name) {
    return name[0] == '/' || name[0] == '\\' || (name[0] && name[1] == ':');
}

bool BeginFileModule(const LineProgram& prog, uint32_t fileNumber) {
    // Rows of one file follow one another: the file's number answers for
    // its text until another number comes (which may name the same file).
    if (LineModule.Begun && LineModule.FileNumber == fileNumber) return true;
    const char* file = prog.Files[fileNumber].c_str();
    LineModule.FileNumber = fileNumber;
    if (LineModule.Begun && LineModule.File == file) return true;
    if (LineModule.Begun) EndModule();
    LineModule.Begun = false;
    std::string directory, name = file;
    if (FullModulePaths) {
        if (IsAbsolutePath(file)) {
            size_t cut = name.find_last_of("/\\");
            directory = name.substr(0, cut);
            name = name.substr(cut + 1);
        } else if (prog.CompDir && ToolchainKind == ToolchainG) {
            directory = prog.CompDir;
        }
    }
    if (BeginModule(name.c_str(), directory.c_str())) return Fail(Dwarf2StoreFull);
    SetModuleCompDir(prog.CompDir);
    LineModule.File = file;
    LineModule.Begun = true;
    return true;
}

// No source file has this many lines: a row beyond it comes from a damaged
// line program (a line advanced below 1 wraps to four thousand million) and
// is dropped, so that no line of the code view or of a break point names it.
constexpr uint32_t MaxSourceLine = 0xFFFFFF;

bool EmitRow(const LineProgram& prog, LineState& st) {
    if (!st.SequenceUsed || st.Line > MaxSourceLine) return true;
    // Optimised code has rows that are no statement's start (another line's
    // code scheduled in): at an address that starts a statement, the
    // statement's line is the one shown.
    if (!st.IsStmt && st.StmtRowSeen && st.StmtAddress == st.Address) return true;
    if (st.IsStmt) {
        st.StmtRowSeen = true;
        st.StmtAddress = st.Address;
    }
    if (st.File == 0 || st.File >= prog.Files.size()) return Fail(Dwarf2BadFormat);
    if (st.SequenceAtZero) {
        PendingRows.push_back({st.Address, st.File, st.Line});
        return true;
    }
    if (!BeginFileModule(prog, st.File)) return false;
    if (st.Line && AddLineRecord(st.Line, st.Address)) return Fail(Dwarf2StoreFull);
    return true;
}

// The end of a sequence. One that started at address 0 counts only when it
// covers code there: a function the linker discarded (--gc-sections) keeps
// its rows at 0, over nothing, and must not take the place of the start-up
// code that is there. The next sequence continues its modules afresh.
bool EndSequence(const LineProgram& prog, LineState& st) {
    if (st.SequenceAtZero) {
        LineState row = st;
        row.SequenceAtZero = false;
        row.IsStmt = true;   // the rows kept were chosen when they were read
        if (st.Address > 0 && CodeHeldAtZero()) {
            for (const PendingRow& p : PendingRows) {
                row.Address = p.Address, row.File = p.File, row.Line = p.Line;
                if (!EmitRow(prog, row)) return false;
            }
        }
        PendingRows.clear();
    }
    if (LineModule.Begun) EndModule();
    LineModule.Begun = false;
    return true;
}

void ResetLineState(LineState& st, bool defaultIsStmt) { st = {0, 1, 1, false, true, false, defaultIsStmt, false, 0}; }

bool RunLineProgram(Cursor& c, LineProgram& prog) {
    LineState st;
    ResetLineState(st, prog.DefaultIsStmt);
    while (c.P < c.End) {
        uint32_t op = c.U8();
        if (op >= prog.OpcodeBase) {
            uint32_t adjusted = op - prog.OpcodeBase;
            st.Address += adjusted / prog.LineRange * prog.MinInstLength;
            st.Line += prog.LineBase + static_cast<int32_t>(adjusted % prog.LineRange);
            if (!EmitRow(prog, st)) return false;
            continue;
        }
        switch (op) {
        case 0: {
            uint32_t length = c.Uleb();
            if (!c.Ok || length == 0) break;
            const uint8_t* next = c.P + length;
            if (!c.Has(length)) return Fail(Dwarf2BadFormat);
            uint32_t sub = c.U8();
            if (sub == 1) {
                if (!EndSequence(prog, st)) return false;
                ResetLineState(st, prog.DefaultIsStmt);
            } else if (sub == 2) {
                if (length < 5) return Fail(Dwarf2BadFormat);
                st.Address = c.U32();
                if (!st.SequenceStarted) {
                    st.SequenceStarted = true;
                    st.SequenceAtZero = st.Address == 0;
                }
            } else if (sub == 3) {
                const char* name = c.CString();
                const uint32_t directory = c.Uleb();
                if (!c.Ok) return Fail(Dwarf2BadFormat);
                prog.Files.push_back(FileWithDirectory(prog, name, directory));
            }
            c.P = next;
            break;
        }
        case 1: if (!EmitRow(prog, st)) return false; break;
        case 2: st.Address += c.Uleb() * prog.MinInstLength; break;
        case 3: st.Line += static_cast<uint32_t>(c.Sleb()); break;
        case 4: st.File = c.Uleb(); break;
        case 5: c.Uleb(); break;
        case 6: st.IsStmt = !st.IsStmt; break;
        case 7: break;
        case 8: st.Address += (255 - prog.OpcodeBase) / prog.LineRange * prog.MinInstLength; break;
        case 9: st.Address += c.U16(); break;
        default:
            // Standard opcodes of later versions: their operands are counted
            // in the header.
            for (uint32_t i = 0; i < prog.OpcodeLengths[op - 1]; ++i) c.Uleb();
            break;
        }
        if (!c.Ok) return Fail(Dwarf2BadFormat);
    }
    return true;
}

bool ReadLineProgram(uint32_t sectionSize, const SectionBytes& bytes, uint32_t offset, uint32_t& next) {
    const uint32_t head = std::min(sectionSize - offset, 4u);
    const uint8_t* at = bytes(offset, head);
    if (!at) return Fail(Dwarf2BadFormat);
    Cursor c{at, at + head};
    uint32_t length = c.U32();
    if (!c.Ok || length == 0xFFFFFFFFu || length > sectionSize - offset - 4) return Fail(Dwarf2BadFormat);
    next = offset + 4 + length;
    at = bytes(offset, 4 + length);
    if (!at) return Fail(Dwarf2BadFormat);
    c = Cursor{at + 4, at + 4 + length};
    uint32_t version = c.U16();
    uint32_t headerLength = c.U32();
    if (!c.Ok || headerLength > static_cast<size_t>(c.End - c.P)) return Fail(Dwarf2BadFormat);
    const uint8_t* programStart = c.P + headerLength;
    LineProgram prog{};
    prog.MinInstLength = static_cast<uint8_t>(c.U8());
    prog.DefaultIsStmt = c.U8() != 0;
    prog.LineBase = static_cast<int8_t>(c.U8());
    prog.LineRange = static_cast<uint8_t>(c.U8());
    prog.OpcodeBase = static_cast<uint8_t>(c.U8());
    if (!c.Ok || version < 2 || version > 3 || prog.LineRange == 0 || prog.OpcodeBase < 10)
        return Fail(Dwarf2BadFormat);
    prog.OpcodeLengths = c.P;
    c.Skip(prog.OpcodeBase - 1u);
    while (c.Ok && c.Has(1) && *c.P) {   // include directories
        const char* directory = c.CString();
        if (directory) prog.Directories.push_back(directory);
    }
    c.U8();
    prog.Files.emplace_back();
    while (c.Ok && c.Has(1) && *c.P) {
        const char* name = c.CString();
        const uint32_t directory = c.Uleb();
        c.Uleb();
        c.Uleb();
        if (c.Ok) prog.Files.push_back(FileWithDirectory(prog, name, directory));
    }
    c.U8();
    if (!c.Ok || programStart < c.P) return Fail(Dwarf2BadFormat);
    prog.CompDir = nullptr;
    for (const Dwarf2CompDir& d : R.CompDirs)
        if (d.LineOffset == offset) prog.CompDir = d.Directory.c_str();
    c.P = programStart;
    LineModule.FileNumber = 0;   // the numbers of the last program mean nothing here
    return RunLineProgram(c, prog);
}

}  // namespace

int Dwarf2Location(const uint8_t* expression, uint32_t length, Dwarf2EntryRec& entry) {
    Cursor c{expression, expression + length};
    while (c.P < c.End) {
        uint32_t op = c.U8();
        entry.LocationSeen = 1;
        if (op >= 0x50 && op <= 0x6F) {
            entry.Scope.Kind = ScopeRegisterVar;
            entry.Scope.Where = op - 0x50;
            continue;
        }
        if (op >= 0x70 && op <= 0x8F) {
            entry.BaseRegister = op - 0x70 + 1;
            entry.Scope.Where = static_cast<uint32_t>(c.Sleb());
            if (!c.Ok) return Dwarf2LocationBad;
            continue;
        }
        switch (op) {
        case 0x03: entry.Scope.Kind = ScopeStatic; entry.Scope.Where = c.U32(); break;
        case 0x10: case 0x23: entry.Scope.Where = c.Uleb(); break;
        case 0x11: entry.Scope.Where = static_cast<uint32_t>(c.Sleb()); break;
        case 0x91: entry.Scope.Where = static_cast<uint32_t>(c.Sleb()); entry.FrameRelative = 1; break;
        case 0x90: entry.Scope.Kind = ScopeRegisterVar; entry.Scope.Where = c.Uleb(); break;
        case 0x93: {
            // DW_OP_piece: a value in one piece, or in two registers (the
            // second noted), has a place; pieces of other kinds, one in a
            // register and one in memory, cannot be read as one.
            c.Uleb();
            if (!c.Ok) return Dwarf2LocationBad;
            if (c.P >= c.End) return Dwarf2LocationOk;
            const uint8_t next = *c.P;
            if (entry.Scope.Kind != ScopeRegisterVar || next < 0x50 || next > 0x6F) return Dwarf2LocationUnsupported;
            entry.PieceRegister = next - 0x50u + 1;
            return Dwarf2LocationOk;
        }
        case 0x06: case 0x92: case 0x94: case 0x95: return Dwarf2LocationUnsupported;
        // A value the expression computes (DW_OP_implicit_value,
        // DW_OP_stack_value, the value a register had at the routine's entry)
        // is no place to read or write.
        case 0x9E: case 0x9F: case 0xA3: case 0xF3: return Dwarf2LocationUnsupported;
        // DW_OP_call_frame_cfa: the stack pointer the routine was entered
        // with. A frame base of DWARF 3; the frame base reading follows it.
        case 0x9C: entry.CallFrameCfa = 1; break;
        // Operations of later versions whose operands must be stepped over.
        case 0x98: c.Skip(2); break;
        case 0x99: case 0x9A: c.Skip(4); break;
        case 0x9D: c.Uleb(); c.Uleb(); break;

        default:
            if ((op >= 0x08 && op <= 0x0F) || (op >= 0x12 && op <= 0x22) || (op >= 0x24 && op <= 0x4F))
                return Dwarf2LocationUnsupported;
            break;   // others carry no operand here: skipped
        }
        if (!c.Ok) return Dwarf2LocationBad;
    }
    return Dwarf2LocationOk;
}

namespace {

// The units of ".debug_info" (`present`: the section is there, of
// sections.Info.Size bytes, held by `bytes`), one after the other.
int ReadUnits(const Dwarf2SectionsRec& sections, bool present, const SectionBytes& bytes,
              const std::function<void(uint32_t)>& done) {
    R.Result = Dwarf2Ok;
    R.FailedSection = nullptr;
    R.DeepSkipTold = false;
    R.Sections = sections;
    R.CompDirs.clear();
    R.FrameBaseRegister = 0;
    R.FrameBaseOffset = 0;
    R.FrameBaseAtEntry = false;
    if (!present) return Dwarf2Ok;
    if (!sections.Abbrev.Data) return Dwarf2BadFormat;
    TypeVariant = TypeVariantDwarf;
    for (uint32_t offset = 0; offset < sections.Info.Size && !R.Result;) {
        if (!ReadUnit(sections.Info.Size, bytes, offset)) break;
        offset = R.UnitEnd;
        if (done) done(offset);
    }
    UnitBytes = nullptr;
    ReleaseReader();
    return R.Result;
}

}  // namespace

int ReadDwarf2InfoFrom(const Dwarf2SectionsRec& sections, const std::function<void(uint32_t)>& done) {
    const Dwarf2Section& info = sections.Info;
    return ReadUnits(sections, info.Data && info.Size, [&info](uint32_t offset, uint32_t) { return info.Data + offset; },
                     done);
}

namespace {

// The line programs of a section of `size` bytes, one after the other.
int RunLinePrograms(uint32_t size, const SectionBytes& bytes, const std::function<void(uint32_t)>& done) {
    R.Result = Dwarf2Ok;
    LineModule = {};
    for (uint32_t offset = 0; offset < size;) {
        uint32_t next = 0;
        if (!ReadLineProgram(size, bytes, offset, next)) break;
        offset = next;
        if (done) done(offset);
    }
    if (LineModule.Begun) EndModule();
    LineModule = {};
    return R.Result;
}

}  // namespace

int ReadDwarf2LinesFrom(const Dwarf2SectionsRec& sections, const std::function<void(uint32_t)>& done) {
    R.Result = Dwarf2Ok;
    R.Sections = sections;
    LineModule = {};
    const Dwarf2Section& s = sections.Line;
    if (!s.Data || !s.Size) return Dwarf2Ok;
    return RunLinePrograms(s.Size, [&s](uint32_t offset, uint32_t) { return s.Data + offset; }, done);
}

// Reads one section through the debug handle. 0, 2 when the file ended
// early, 3 when no memory could be had, -1 after a cancel.
int ReadDebugSection(const FileRange& range, ObjectBytes& buffer, Dwarf2Section& section, bool sequential) {
    section = {nullptr, 0};
    buffer = {nullptr, 0};
    if (!range.Size) return 0;
    switch (TakeObjectBytes(HandleDebug, range.Offset, range.Size, buffer, sequential)) {
    case ObjectBytesOk: break;
    case ObjectBytesNoMemory: return Dwarf2StoreFull;
    default: return Progress.Cancelled ? -1 : Dwarf2BadFormat;
    }
    section = {buffer.Data.get(), range.Size};
    return 0;
}

namespace {

// The debug sections read whole from the object file for one reader call.
struct Dwarf2BuffersRec {
    ObjectBytes Abbrev, Loc, Str, Ranges;
};
Dwarf2BuffersRec Dwarf2Buffers;

void ReleaseBuffers() { Dwarf2Buffers = {}; }

}  // namespace

int ReadDwarf2Info() {
    const FileRange& info = ElfSections.DebugInfo;
    if (!info.Size) return Dwarf2Ok;
    Dwarf2SectionsRec s{};
    int result = 0;
    if (Progress.Cancelled)
        result = -1;
    else if (ObjectFileHandles[HandleDebug] <= 0 || !InObjectFile(info.Offset, info.Size))
        result = Dwarf2BadFormat;
    for (auto [range, buffer, section] : {
             std::tuple{&ElfSections.DebugAbbrev, &Dwarf2Buffers.Abbrev, &s.Abbrev},
             std::tuple{&ElfSections.DebugLoc, &Dwarf2Buffers.Loc, &s.Loc},
             std::tuple{&ElfSections.DebugStr, &Dwarf2Buffers.Str, &s.Str},
             std::tuple{&ElfSections.DebugRanges, &Dwarf2Buffers.Ranges, &s.Ranges}}) {
        if (!result) result = ReadDebugSection(*range, *buffer, *section);
    }
    if (!result) {
        // The units follow one another, and an entry names entries of its
        // own unit only: each unit is read into the window as the reader
        // comes to it.
        ObjectWindow window(HandleDebug, info.Offset, info.Size);
        s.Info = {nullptr, info.Size};
        result = ReadUnits(s, true, [&window](uint32_t offset, uint32_t size) { return window.At(offset, size); }, {});
    }
    ReleaseBuffers();
    return result < 0 ? Dwarf2Ok : result;   // a cancel is no error
}

int ReadDwarf2Lines() {
    const FileRange& range = ElfSections.DebugLine;
    if (!range.Size) return Dwarf2Ok;
    if (Progress.Cancelled) return Dwarf2Ok;
    if (ObjectFileHandles[HandleDebug] <= 0 || !InObjectFile(range.Offset, range.Size)) return Dwarf2BadFormat;
    // The line programs follow one another: each is read into the window
    // as the reader comes to it.
    ObjectWindow window(HandleDebug, range.Offset, range.Size);
    R.Sections = {};
    return RunLinePrograms(range.Size, [&window](uint32_t offset, uint32_t size) { return window.At(offset, size); }, {});
}

void ResetDwarf2Reader() { Dwarf2Reader = Dwarf2ReaderRec{}; }
