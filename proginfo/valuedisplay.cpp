#include "proginfo/valuedisplay.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/bytereader.h"
#include "base/interpreterstate.h"
#include "base/output.h"
#include "base/parsestate.h"
#include "base/report.h"
#include "base/runstate.h"
#include "base/strings.h"
#include "base/textscreen.h"
#include "core/consoleinput.h"
#include "proginfo/scopes.h"
#include "proginfo/symbols.h"
#include "proginfo/types.h"
#include "target/memaccess.h"
#include "target/registers.h"
#include "target/unwinder.h"

ValueFetchRec ValueFetch;
ValueDisplayRec ValueDisplay;

namespace {


// Values nest at most this deep in one display (a damaged type can make a
// structure hold itself); deeper values show as "...".
constexpr int FormatDepthLimit = 32;
int FormatDepth = 0;

// Type class of each base type (bits 3..0 of a basic type number).
constexpr TypeClass BaseClasses[16] = {
    ClassChar, ClassShort, ClassInt, ClassLongLong, ClassUChar, ClassUShort, ClassUInt, ClassULongLong,
    ClassFloat, ClassDouble, ClassNone, ClassNone, ClassNone, ClassNone, ClassBool, ClassVoid,
};

uint32_t ClassMask(int typeClass) {
    switch (typeClass) {
    case ClassChar: case ClassUChar: case ClassBool: return 0xFF;
    case ClassShort: case ClassUShort: return 0xFFFF;
    default: return 0xFFFFFFFFu;
    }
}
bool SignedClass(int typeClass) {
    return typeClass == ClassChar || typeClass == ClassShort || typeClass == ClassInt || typeClass == ClassLongLong;
}
bool WideClass(int typeClass) { return typeClass == ClassLongLong || typeClass == ClassULongLong; }

bool Located(const ExprValue& v) { return v.StorageClass >= StorageStatic; }

TypeRecord RecordOf(uint32_t type) {
    const uint32_t t = ResolveTypeRef(type);
    if (t < FirstTypeNumber || t == TypeUnknown) return {nullptr, 0};
    return FetchTypeRecord(t);
}
uint8_t KindOf(uint32_t type) {
    const TypeRecord r = RecordOf(type);
    return r.Bytes && r.Length ? r.Bytes[0] : 0;
}

bool RowFull() {
    const TextScreenRec& s = TextScreen;
    return s.Width > 1 && s.CursorColumn + 1 >= s.Width;
}

// One byte of a located value at an address ValueAddress gave: the
// target's, or for a constant the byte of its copy. A read that starts in
// the copy's last word and runs past its end (a bit field's word) reads 0
// there; further out the copy ends as unmapped memory does.
uint8_t ReadValueByte(const ExprValue& v, uint32_t address) {
    if (v.StorageClass != StorageConstant) return ReadTargetByte(address);
    uint32_t length = 0;
    const uint8_t* p = StorePtr(v.BaseRegister);
    const uint8_t* bytes = p ? DecodeStoredLength(p, length) : nullptr;
    if (bytes && address < length) return bytes[address];
    if (bytes && address < (length + 7) / 8 * 8) return 0;
    AccessErrorCode = AccessErrorOutsideMap;
    return 0xFF;
}

// The little-endian value of `size` bytes (at most 4) at a location.
uint32_t ReadLocated(const ExprValue& v, uint32_t size, uint32_t offset = 0) {
    uint32_t registerValue = 0;
    bool isRegister = false;
    const uint32_t address = ValueAddress(v, registerValue, isRegister);
    if (isRegister) return offset ? 0 : registerValue;
    uint32_t value = 0;
    for (uint32_t i = size; i-- > 0;) value = (value << 8) | ReadValueByte(v, address + offset + i);
    return value;
}

uint64_t WideIntegerOf(const ExprValue& v, bool isSigned);

// The integer value of v read by `size` bytes, with its bit field extracted
// (and sign-extended when `isSigned`).
uint32_t IntegerOf(const ExprValue& v, uint32_t size, bool isSigned) {
    // A value without location (a cast number, a result) and a register are
    // shown in the width of their type, as a value read from memory is.
    const auto narrow = [size, isSigned](uint32_t value) {
        if (size == 1) return isSigned ? static_cast<uint32_t>(static_cast<int8_t>(value)) : value & 0xFFu;
        if (size == 2) return isSigned ? static_cast<uint32_t>(static_cast<int16_t>(value)) : value & 0xFFFFu;
        return value;
    };
    if (!Located(v)) return narrow(v.Value);
    if (v.BitField) {
        const uint32_t width = v.BitField >> 8, position = v.BitField & 0xFF;
        if (position + width > 32) return static_cast<uint32_t>(WideIntegerOf(v, isSigned));
        const uint32_t word = ReadLocated(v, 4);
        const uint32_t mask = width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1;
        uint32_t value = (word >> position) & mask;
        if (isSigned && width < 32 && (value >> (width - 1)) & 1) value |= ~mask;
        return value;
    }
    return narrow(ReadLocated(v, size > 4 ? 4 : size));
}

// The pointer value: the computed address, the register, or the word at the location.
uint32_t PointerOf(const ExprValue& v) {
    if ((v.Flags & ValueComputed) || !Located(v)) return v.Value;
    return ReadLocated(v, 4);
}

void RememberFirstShown(const ExprValue& v) {
    ValueDisplayRec& d = ValueDisplay;
    if (d.FirstShownValid || !Located(v) || v.StorageClass == StorageConstant) return;
    uint32_t registerValue = 0;
    bool isRegister = false;
    d.FirstShownAddress = ValueAddress(v, registerValue, isRegister);
    d.FirstShownIsRegister = isRegister;
    d.FirstShownRegister = isRegister ? v.Where : 0;
    d.FirstShownValid = 1;
}

void NoteExpansion(const ExprValue& v, uint16_t kind, uint32_t count, uint32_t size) {
    ValueDisplayRec& d = ValueDisplay;
    if (d.ExpansionKind) return;
    d.ExpansionKind = kind;
    d.ExpansionCount = count;
    d.ExpansionSize = size;
    d.ExpansionValue = v;
}

// One character of a char value or a string.
void PutCharEscaped(int c) {
    if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xDF)) {
        if (c == '\\') ConsolePutc('\\');
        ConsolePutc(c);
    } else if (c >= 7 && c <= 13) {
        ConsolePutc('\\');
        ConsolePutc("abtnvfr"[c - 7]);
    } else if (c == 0) {
        ConsolePuts("\\0");
    } else {
        ScrPrintf("\\x%02x", c);
    }
}

int EscapedWidth(int c) {
    if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xDF)) return c == '\\' ? 2 : 1;
    if ((c >= 7 && c <= 13) || c == 0) return 2;
    return 4;
}

// A string at address: up to the NUL or `count` characters; stops when the
// row is full. The bytes are the target's, or those of a constant `held`.
void PrintString(uint32_t address, uint32_t count, const ExprValue& held = ExprValue{}) {
    ConsolePutc('"');
    for (uint32_t i = 0; i < count; ++i) {
        const int c = ReadValueByte(held, address + i);
        if (c == 0 || AccessErrorCode || RowFull()) break;
        if (IsDoubleByteLead(c) && i + 1 < count) {
            const int trail = ReadValueByte(held, address + i + 1);
            if (trail >= 0x40 && trail != 0x7F && trail <= 0xFC) {
                ConsolePutc(c);
                ConsolePutc(trail);
                ++i;
                continue;
            }
        }
        PutCharEscaped(c);
    }
    ConsolePutc('"');
}

void PrintCompactNumber(uint32_t value, int typeClass, uint32_t mask) {
    if (ArgParseState.Radix != 10)
        ScrPrintf("%lx", value & mask);
    else if (SignedClass(typeClass))
        ScrPrintf("%ld", value);
    else
        ScrPrintf("%lu", value);
}

// The 8 bytes of a located value: from memory, or from the register and the
// one after it.
void ReadEightBytes(const ExprValue& v, uint8_t (&bytes)[8]) {
    if (!Located(v)) {   // a result: its two words
        StoreLe32(bytes, v.Value);
        StoreLe32(bytes + 4, v.ValueHigh);
    } else if (v.StorageClass == StorageRegister) {
        const uint32_t lo = v.Where < 32 ? LocalFrameRegister(v.Where) : 0;
        const uint32_t second = v.BaseRegister ? v.BaseRegister - 1 : v.Where + 1;
        const uint32_t hi = second < 32 ? LocalFrameRegister(second) : 0;
        for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(lo >> (8 * i));
        for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<uint8_t>(hi >> (8 * i));
    } else {
        ReadValueBytes(v, bytes, 8);
    }
}

// A 32-bit value widened to 8 bytes.
uint64_t Widen(uint32_t value, bool isSigned) {
    return isSigned ? static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(value))) : value;
}

// The value of an 8-byte integer, with its bit field extracted (and
// sign-extended when `isSigned`); a result without location holds both words.
uint64_t WideIntegerOf(const ExprValue& v, bool isSigned) {
    uint8_t bytes[8] = {};
    ReadEightBytes(v, bytes);
    uint64_t value = LoadLe64(bytes);
    if (v.BitField) {
        const uint32_t width = v.BitField >> 8, position = v.BitField & 0xFF;
        if (width == 0 || width >= 64 || position >= 64) return value;
        const uint64_t mask = (uint64_t{1} << width) - 1;
        value = (value >> position) & mask;
        if (isSigned && (value >> (width - 1)) & 1) value |= ~mask;
    }
    return value;
}

// An 8-byte integer: "%lld (0x%llX)" in full mode; in compact mode
// hexadecimal unless the default radix is 10.
void PrintWideInteger(uint64_t value, bool isSigned, int mode) {
    char text[48];
    const long long s = static_cast<long long>(value);
    const unsigned long long u = value;
    if (mode == FormatModeFull)
        std::snprintf(text, sizeof text, isSigned ? "%lld (0x%llX)" : "%llu (0x%llX)", isSigned ? s : u, u);
    else if (ArgParseState.Radix != 10)
        std::snprintf(text, sizeof text, "%llX", u);
    else
        std::snprintf(text, sizeof text, isSigned ? "%lld" : "%llu", isSigned ? s : u);
    ConsolePuts(text);
}

void PrintFloating(const ExprValue& v, bool isDouble) {
    double value = 0;
    uint8_t bytes[8] = {};
    if (isDouble) {
        ReadEightBytes(v, bytes);
        std::memcpy(&value, bytes, 8);
    } else {
        uint32_t raw = Located(v) ? ReadLocated(v, 4) : v.Value;
        float f;
        std::memcpy(&f, &raw, 4);
        value = f;
    }
    char text[64];
    std::snprintf(text, sizeof text, isDouble ? "%.15g" : "%.6g", value);
    ConsolePuts(text);
}

void FormatEnum(const ExprValue& v, const TypeRecord& r, int mode) {
    const uint8_t* p = r.Bytes + 1;
    const uint8_t* end = r.Bytes + r.Length;
    uint32_t size = 4;
    bool isSigned = true;
    if (p + 5 <= end && *p == TypeRefMark) {
        uint32_t base = 0;
        for (int i = 0; i < 4; ++i) base |= static_cast<uint32_t>(p[1 + i]) << (8 * i);
        base = ResolveTypeRef(base);
        if (base < 256) {
            size = (base & 0x0F) == BaseChar || (base & 0x0F) == BaseUChar       ? 1
                   : (base & 0x0F) == BaseShort || (base & 0x0F) == BaseUShort ? 2
                                                                                : 4;
            isSigned = !IsUnsignedBase(base);
        }
        p += 5;
    }
    const uint32_t value = IntegerOf(v, size, isSigned);
    if (mode == FormatModeFetch) {
        ValueFetch = {value, FetchInteger, 0};
        return;
    }
    // Skip the enum's own name, then look through its enumerators.
    if (p + 2 <= end && *p == NameMark) p += 2 + p[1];
    while (p + 2 <= end && *p == NameMark) {
        const uint8_t* name = p + 2;
        const uint32_t length = p[1];
        p += 2 + length;
        uint32_t number = 0;
        const uint8_t* q = ReadNumberField(p, end, number);
        if (!q || p > end) break;
        p = q;
        if (number == value) {
            for (uint32_t i = 0; i < length; ++i) ConsolePutc(name[i]);
            if (mode == FormatModeFull) ScrPrintf(isSigned ? " (%ld)" : " (%lu)", value);
            return;
        }
    }
    ScrPrintf(isSigned ? " (%ld)" : " (%lu)", value);
}

void FormatPointer(const ExprValue& v, uint32_t type, int mode) {
    const uint32_t pointer = PointerOf(v);
    if (mode == FormatModeFetch) {
        ValueFetch = {pointer, FetchPointer, 0};
        return;
    }
    const uint32_t target = ElementType(type);
    const uint8_t targetKind = KindOf(target);
    const bool aggregate = IsAggregateKind(targetKind) || targetKind == TypeArrayRec;
    // "@" for the address of a structure or array, "*" for a pointer variable.
    ConsolePutc(!Located(v) && aggregate ? '@' : '*');
    ScrPrintf("%08lX", pointer);
    NoteExpansion(v, ExpandPointer, 1, TypeSize(target));
    const uint32_t t = ResolveTypeRef(target);
    if (pointer && t < 256 && !(t & PointerTypeBits) && ((t & 0x0F) == BaseChar || (t & 0x0F) == BaseUChar)) {
        ConsolePutc(' ');
        PrintString(pointer, 0xFFFFFFFFu);
    }
}

// Applies f to each member of a structure value, as a located value, each
// from its own offset and type (the members of anonymous members in their
// place, as C names them).
template <class F>
void ForEachMember(const ExprValue& v, F f) {
    for (const TypeMember& m : NamedMembers(v.Type)) {
        ExprValue member = v;
        const std::string name(reinterpret_cast<const char*>(m.Name), m.NameLength);
        if (!MoveToMemberOf(member, m)) continue;
        if (!f(member, name)) return;
    }
}

void FormatStruct(const ExprValue& v, int mode) {
    if (mode == FormatModeFetch) return;
    uint32_t registerValue = 0;
    bool isRegister = false;
    const uint32_t address = (v.Flags & ValueComputed) ? v.Value : ValueAddress(v, registerValue, isRegister);
    // A structure held in registers, or only as a constant, has no address to show.
    if (isRegister || v.StorageClass == StorageConstant) ConsolePutc('{');
    else ScrPrintf("@%08lX {", address);
    ExprValue base = v;
    if (v.Flags & ValueComputed) {
        base.StorageClass = StorageMemory;
        base.Where = v.Value;
    }
    base.Flags = 0;
    // The structure is the first value shown, not one of its members: its
    // note goes first, and takes the count once the members are out.
    const bool noted = ValueDisplay.ExpansionKind == 0;
    NoteExpansion(v, ExpandStruct, 0, TypeSize(v.Type));
    uint32_t count = 0;
    ForEachMember(base, [&](ExprValue& member, const std::string& name) {
        if (mode == FormatModeFull) {
            if (ListPause()) return false;
            ConsolePuts("  ");
            PrintTypePrefix(member.Type);
            ScrPrintf("%s = ", name.c_str());
            FormatValue(member, FormatModeFull);
        } else {
            if (RowFull()) return false;
            if (count) ConsolePutc(',');
            ScrPrintf("%s=", name.c_str());
            FormatValue(member, FormatModeCompact);
        }
        ++count;
        return true;
    });
    if (noted) ValueDisplay.ExpansionCount = count;
    if (mode == FormatModeFull && count && ListPause()) return;
    ConsolePutc('}');
}

void FormatArray(const ExprValue& v, const TypeRecord& r, int mode) {
    if (mode == FormatModeFetch) return;
    const uint32_t element = ElementType(v.Type);
    const uint32_t elementSize = TypeSize(element);
    uint32_t count = 0;
    if (TypeVariant == TypeVariantDwarf) {
        uint32_t field = 0;
        if (ReadSizeField(r.Bytes + 1, r.Bytes + r.Length, field)) count = field / 8;
    } else if (elementSize) {
        count = TypeSize(v.Type) / elementSize;
    }
    NoteExpansion(v, ExpandArray, count, elementSize);
    uint32_t registerValue = 0;
    bool isRegister = false;
    const uint32_t address = (v.Flags & ValueComputed) ? v.Value : ValueAddress(v, registerValue, isRegister);
    const uint32_t e = ResolveTypeRef(element);
    if (mode == FormatModeCompact && elementSize == 1 && !(e < 256 && (e & 0x0F) == BaseBool)) {
        PrintString(address, count, v);
        return;
    }
    ConsolePutc('{');
    // A damaged bound can give thousands of millions of elements: a full
    // listing ends after the first MaxListedElements with a note.
    const uint32_t listed = mode == FormatModeFull ? std::min(count, MaxListedElements) : count;
    for (uint32_t i = 0; i < listed; ++i) {
        ExprValue item{};
        item.StorageClass = v.StorageClass == StorageConstant ? StorageConstant : StorageMemory;
        item.BaseRegister = v.StorageClass == StorageConstant ? v.BaseRegister : 0;
        item.Where = address + i * elementSize;
        item.Type = element;
        if (mode == FormatModeFull) {
            if (ListPause()) return;
            ScrPrintf("  [%d] = ", i);
            FormatValue(item, FormatModeFull);
        } else {
            if (RowFull()) return;
            if (i) ConsolePutc(',');
            FormatValue(item, FormatModeCompact);
        }
    }
    if (listed < count) {
        if (ListPause()) return;
        ScrPrintf("  ... %lu of %lu elements listed", listed, count);
    }
    if (mode == FormatModeFull && count && ListPause()) return;
    ConsolePutc('}');
}

void FormatBasic(const ExprValue& v, uint32_t type, int mode) {
    int typeClass = ClassInt;
    uint32_t size = 4;
    if (type != TypeUnknown && type != TypeNone) {
        typeClass = BaseClasses[type & 0x0F];
        size = TypeSize(type);
    }
    if (typeClass == ClassNone) AbortInternalError();
    if (typeClass == ClassFloat || typeClass == ClassDouble) {
        if (mode == FormatModeFetch) {
            // The evaluator computes in the value's own width: a float's
            // bits, or both words of a double.
            if (typeClass == ClassDouble) {
                uint8_t bytes[8] = {};
                ReadEightBytes(v, bytes);
                ValueFetch = {LoadLe32(bytes), FetchInteger, LoadLe32(bytes + 4)};
            } else {
                ValueFetch = {Located(v) ? ReadLocated(v, 4) : v.Value, FetchInteger, 0};
            }
            return;
        }
        PrintFloating(v, typeClass == ClassDouble);
        return;
    }
    if (typeClass == ClassVoid) {
        if (mode != FormatModeFetch) ConsolePuts("void ");
        return;
    }
    if (WideClass(typeClass)) {
        const uint64_t wide = WideIntegerOf(v, typeClass == ClassLongLong);
        if (mode == FormatModeFetch) {
            ValueFetch = {static_cast<uint32_t>(wide), FetchInteger, static_cast<uint32_t>(wide >> 32)};
            return;
        }
        NoteExpansion(v, ExpandBasic, 1, size);
        return PrintWideInteger(wide, typeClass == ClassLongLong, mode);
    }
    const uint32_t value = IntegerOf(v, size, SignedClass(typeClass));
    if (mode == FormatModeFetch) {
        ValueFetch = {value, FetchInteger, 0};
        return;
    }
    NoteExpansion(v, ExpandBasic, 1, size);
    // The full form shows the value in its class's width; the compact
    // hexadecimal form shows a bit field by its own width.
    const uint32_t mask = ClassMask(typeClass);
    uint32_t compactMask = mask;
    if (v.BitField && (v.BitField >> 8) < 32) compactMask = (1u << (v.BitField >> 8)) - 1;
    switch (typeClass) {
    case ClassChar: case ClassUChar: {
        const int c = static_cast<int>(value & 0xFF);
        ConsolePutc('\'');
        PutCharEscaped(c);
        ConsolePutc('\'');
        for (int w = EscapedWidth(c) + 2; w < 5; ++w) ConsolePutc(' ');
        if (mode == FormatModeFull)
            ScrPrintf(typeClass == ClassChar ? "%3d (0x%x)" : "%3u (0x%x)", value, value & 0xFF);
        else
            PrintCompactNumber(value, typeClass, compactMask);
        return;
    }
    case ClassBool:
        ConsolePuts((value & 0xFF) ? "true" : "false");
        return;
    default:
        if (mode == FormatModeFull)
            ScrPrintf(SignedClass(typeClass) ? "%ld (0x%lx)" : "%lu (0x%lx)", value, value & mask);
        else
            PrintCompactNumber(value, typeClass, compactMask);
        return;
    }
}


std::string NameOfRecord(NameHandle handle) {
    char text[256];
    FetchName(handle, text, sizeof text);
    return text;
}

// Lists the variables whose names match pattern; returns how many.
int ListMatchingVariables(const char* pattern, uint32_t scope) {
    int listed = 0;
    BeginListing();
    auto show = [&](const ExprValue& value, const std::string& name) {
        if (WildcardMatch(pattern, name.c_str()) == 0) return true;
        ExprValue v = value;
        ArgParseState.ErrorFlag = 0;
        LoadValue(v);
        ArgParseState.ErrorFlag = 0;
        ++listed;
        return PrintValueLine(v, name.c_str(), 0, 1) == 0;
    };
    const uint32_t innermost = FindFrameScope(scope);
    bool going = true;
    for (uint32_t s = innermost; s && going && s <= ScopeTable.Count;) {
        // A block's statics are its own (the static locals of a function
        // that a reader keeps as a block); a function record's come below.
        const bool block = ScopeRecord(s - 1)->Kind == ScopeBlock;
        ForEachVariableOf(s, [&](uint32_t n) {
            if (!going) return;
            const ScopeRecordCopy e = ScopeRecord(n - 1);
            if (e->Kind == ScopeStatic && (!block || !e->Name)) return;
            const ExprValue v = ScopeVariableValue(n);
            if (TypeSize(v.Type)) going = show(v, NameOfRecord(e->Name));
        });
        if (ScopeRecord(s - 1)->Kind != ScopeBlock) break;
        const uint32_t outer = EnclosingBlock(s);
        s = outer ? outer : ScopeTable.LastFunctionFound;
    }
    if (going && *pattern && scope == RegPc()) {
        // The function's statics are where the name search finds them: the
        // records after the function's own, outside its blocks.
        const uint32_t function = FindScopeByAddress(0, ScopeFunction, scope);
        for (uint32_t n = NextFunctionStatic(function, 0); going && n; n = NextFunctionStatic(function, n)) {
            const ScopeRecordCopy e = ScopeRecord(n - 1);
            if (!e->Name || !TypeSize(e->Type)) continue;
            going = show(ScopeVariableValue(n), NameOfRecord(e->Name));
        }
    }
    for (uint32_t n = 0; going && n < SymbolTable.Count; ++n) {
        const SymbolEntry* e = GlobalSymbolRecord(n);
        if (e->Value == RemovedValue || e->Type == RemovedValue || !TypeSize(e->Type)) continue;
        std::string name = NameOfRecord(e->Name);
        if (!PlainCNames && !name.empty() && name[0] == '_') name.erase(0, 1);
        ExprValue v{};
        v.StorageClass = StorageMemory;
        v.Where = e->Value;
        v.Type = e->Type;
        going = show(v, name);
    }
    return listed;
}

// Whether every character of a text is a name's (or, with `wildcards`, the
// wildcards "?" and "*" as well), and the first is no digit.
bool IsNameText(const char* text, bool wildcards) {
    if (IsDigit(static_cast<unsigned char>(*text))) return false;
    for (const char* p = text; *p; ++p) {
        const int c = static_cast<unsigned char>(*p);
        const bool nameChar = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c >= 0x80;
        if (!nameChar && !(wildcards && (c == '?' || c == '*'))) return false;
    }
    return true;
}

bool IsPlainName(const char* text) { return *text && IsNameText(text, false); }

// Whether a text is made of names and wildcards only, and so may be a name
// pattern.
bool CouldBeNamePattern(const char* text) { return IsNameText(text, true); }

// The value an 8-byte target takes from source: an 8-byte variable whole;
// other values are 32 bits, widened by their own signedness (a number
// without a type by the target's).
uint64_t WideSourceValue(const ExprValue& source, bool targetSigned) {
    bool widenSigned = targetSigned;   // a number
    if (source.Type != TypeUnknown && source.Type != TypeNone) {
        const uint32_t type = ResolveTypeRef(source.Type);
        const bool basic = type < 256 && !(type & PointerTypeBits);
        if (basic && WideClass(BaseClasses[type & 0x0F]))
            return WideIntegerOf(source, BaseClasses[type & 0x0F] == ClassLongLong);
        widenSigned = basic ? SignedClass(BaseClasses[type & 0x0F]) : KindOf(type) == TypeEnumRec;
    }
    return Widen(source.Value, widenSigned);
}

int StoreWideValue(const ExprValue& target, const ExprValue& source, uint32_t type) {
    uint64_t value = WideSourceValue(source, BaseClasses[type & 0x0F] == ClassLongLong);
    if (target.BitField) {
        const uint32_t width = target.BitField >> 8, position = target.BitField & 0xFF;
        if (width && width < 64 && position < 64) {
            const uint64_t mask = ((uint64_t{1} << width) - 1) << position;
            ExprValue whole = target;
            whole.BitField = 0;
            value = (WideIntegerOf(whole, false) & ~mask) | ((value << position) & mask);
        }
    }
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    if (target.StorageClass == StorageRegister) {
        // A register variable of 8 bytes lives in a register and the one after it.
        if (target.Where >= 31) return 1;
        RegisterImage[target.Where] = static_cast<uint32_t>(value);
        RegisterImage[target.Where + 1] = static_cast<uint32_t>(value >> 32);
        return 0;
    }
    return WriteValueBytes(target, bytes, 8) ? 0 : 1;
}

// Past its function's first instruction, a parameter's home in the frame's
// own stack holds an old value until the prologue has stored the parameter
// there.
bool ParameterHomeWritten(uint32_t n, const ExprValue& v) {
    if (v.StorageClass != StorageFrame || (v.BaseRegister && v.BaseRegister != CallSpBase)) return true;
    uint32_t reg = 0, size = 0;
    bool parameter = false, byReference = false;
    EntryArgumentRegister(n, FrameScopePc, reg, size, parameter, byReference);
    if (!parameter) return true;
    uint32_t registerValue = 0;
    bool isRegister = false;
    const uint32_t address = ValueAddress(v, registerValue, isRegister);
    return FrameSlotWritten(FrameScopePc, FrameScopeCallSp, address, byReference ? 4 : TypeSize(v.Type));
}

ExprValue Unavailable(ExprValue v) {
    v.StorageClass = StorageUnavailable;
    return v;
}

}  // namespace

ExprValue ScopeVariableValue(uint32_t n) {
    const ScopeRecordCopy e = ScopeRecord(n - 1);
    ExprValue v{};
    v.StorageClass = static_cast<uint8_t>(e->Kind);
    v.Where = e->Where;
    v.Type = e->Type;
    v.BaseRegister = e->Kind == ScopeFrameVar || e->Kind == ScopeRegisterVar ? static_cast<uint32_t>(e->Extra) : 0;
    if (HasLocationList(e)) {
        // The compiler's list says where the value is at each PC, the
        // function's entry included.
        ScopeLocationRec place{};
        if (!ScopeLocationAt(e, FrameScopePc, place)) {
            v.StorageClass = StorageUnavailable;
            return v;
        }
        const uint8_t kind = KindOf(ResolveTypeRef(v.Type));
        if (place.Kind == ScopeConstantBytes && !IsAggregateKind(kind) && kind != TypeArrayRec && place.Extra <= 8) {
            // A scalar's bytes: its value, as below.
            uint8_t bytes[8] = {};
            CopyStoredBytes(place.Where, bytes, sizeof bytes);
            place.Kind = ScopeConstant;
            place.Where = LoadLe32(bytes);
            place.Extra = LoadLe32(bytes + 4);
        }
        if (place.Kind == ScopeConstant) {
            // A value the compiler folded into a constant: shown, not written.
            v.StorageClass = StorageUnavailable;
            v.Flags = ValuePlain;
            v.Value = place.Where;
            v.ValueHigh = place.Extra;
            v.BaseRegister = 0;
            return v;
        }
        if (place.Kind == ScopeConstantBytes) {
            // A structure or array the compiler gave as its bytes.
            v.StorageClass = StorageConstant;
            v.Where = 0;
            v.BaseRegister = place.Where;
            return v;
        }
        v.StorageClass = static_cast<uint8_t>(place.Kind);
        v.Where = place.Where;
        v.BaseRegister = place.Extra;
        return v;
    }
    if (!FrameScopeEntrySp) return ParameterHomeWritten(n, v) ? v : Unavailable(v);
    if (v.StorageClass != StorageFrame && v.StorageClass != StorageRegister) return v;
    // At the function's first instruction its prologue has written nothing
    // and its body computed nothing: a local has no value yet, and a slot of
    // its own frame (below the stack pointer at the entry) holds an old one.
    // A parameter is still in the register it came in; a slot in the
    // caller's frame (a parameter on the stack) is written already.
    uint32_t reg = 0, size = 0;
    bool parameter = false, byReference = false;
    const bool inRegister = EntryArgumentRegister(n, FrameScopePc, reg, size, parameter, byReference);
    if (v.StorageClass == StorageRegister) {
        if (!parameter) v.StorageClass = StorageUnavailable;
        return v;
    }
    uint32_t registerValue = 0;
    bool isRegister = false;
    const bool counted = !v.BaseRegister || v.BaseRegister == CallSpBase;
    const bool ownSlot = !counted || ValueAddress(v, registerValue, isRegister) < FrameScopeEntrySp;
    if (!ownSlot) return v;
    if (!inRegister) {
        v.StorageClass = StorageUnavailable;
        return v;
    }
    if (byReference) {
        // The caller's copy, at the address the register brings.
        v.StorageClass = StorageMemory;
        v.Where = LocalFrameRegister(reg);
        v.BaseRegister = 0;
        return v;
    }
    v.StorageClass = StorageRegister;
    v.Where = reg;
    v.BaseRegister = size > 4 ? reg + 2 : 0;
    return v;
}

void MoveToMember(ExprValue& v, uint32_t offset, uint32_t bitField) {
    if (v.StorageClass != StorageRegister) {
        v.Where += offset;
        v.BitField = bitField;
        return;
    }
    // A structure in registers: word 0 in the first register, word 1 in the
    // second (the one after it unless the compiler named another).
    const uint32_t word = offset / 4;
    if (word) v.Where = v.BaseRegister ? v.BaseRegister - 1 + (word - 1) : v.Where + word;
    v.BaseRegister = 0;
    const uint32_t shift = (offset % 4) * 8;
    if (bitField) {
        v.BitField = bitField + shift;
    } else {
        const uint32_t size = TypeSize(v.Type);
        v.BitField = size && size < 4 ? (size * 8) << 8 | shift : 0;
    }
}

uint32_t ValueAddress(const ExprValue& v, uint32_t& registerValue, bool& isRegister) {
    isRegister = false;
    switch (v.StorageClass) {
    case StorageFrame:
        if (v.BaseRegister == CallSpBase) return FrameScopeCallSp + v.Where;
        if (v.BaseRegister && v.BaseRegister <= 32) return LocalFrameRegister(v.BaseRegister - 1) + v.Where;
        return LocalFrameBase + v.Where;
    case StorageRegister:
        isRegister = true;
        registerValue = LocalFrameRegister(v.Where);
        return 0;
    default:
        return v.Where;
    }
}

void FormatValue(ExprValue v, int mode) {
    if (FormatDepth >= FormatDepthLimit) {
        if (mode != FormatModeFetch) ConsolePuts("...");
        return;
    }
    struct Nesting {
        Nesting() { ++FormatDepth; }
        ~Nesting() { --FormatDepth; }
    } nesting;
    if (v.StorageClass == StorageUnavailable && !(v.Flags & (ValuePlain | ValueComputed))) {
        if (mode != FormatModeFetch) ConsolePuts("????");
        return;
    }
    uint32_t type = ResolveTypeRef(v.Type);
    TypeRecord r = RecordOf(type);
    // A reference is followed first: the value becomes the referenced object.
    if (r.Bytes && r.Length >= 2 && r.Bytes[0] == TypePointerRec && r.Bytes[1] == ReferenceKind) {
        const uint32_t target = ElementType(type);
        const uint32_t address = PointerOf(v);
        v = {};
        v.StorageClass = StorageMemory;
        v.Where = address;
        v.Type = target;
        type = ResolveTypeRef(target);
        r = RecordOf(type);
    }
    if (mode != FormatModeFetch) RememberFirstShown(v);
    if (IsBasicPointer(type)) return FormatPointer(v, type, mode);
    if (!r.Bytes) return FormatBasic(v, type, mode);
    switch (r.Bytes[0]) {
    case TypeFunctionRec:
        if (mode != FormatModeFetch) {
            uint32_t registerValue = 0;
            bool isRegister = false;
            ScrPrintf("fnction @%lx", ValueAddress(v, registerValue, isRegister));
        }
        return;
    case TypeEnumRec: return FormatEnum(v, r, mode);
    case TypePointerRec: return FormatPointer(v, type, mode);
    case TypeStructRec: case TypeUnionRec: case TypeClassRec: return FormatStruct(v, mode);
    case TypeArrayRec: return FormatArray(v, r, mode);
    case TypeBitFieldRec: return FormatBasic(v, BasicType(BaseUInt), mode);
    default: AbortInternalError();
    }
}

void PrintValue(const ExprValue& value) {
    FormatValue(value, ValueDisplay.InlineList == 2 ? FormatModeCompact : FormatModeFull);
}

int PrintValueLine(const ExprValue& value, const char* name, int, int valid) {
    if (ListPause()) return 1;
    PrintTypePrefix(value.Type == TypeUnknown ? BasicType(BaseInt) : value.Type);
    ScrPrintf(" %s = ", name);
    if (valid)
        FormatValue(value, ValueDisplay.InlineList == 2 ? FormatModeCompact : FormatModeFull);
    else
        ConsolePuts("????");
    return ValueDisplay.ListingStopped ? 1 : 0;
}

bool ReadValueBytes(const ExprValue& v, uint8_t* bytes, uint32_t size) {
    uint32_t registerValue = 0;
    bool isRegister = false;
    const uint32_t address = ValueAddress(v, registerValue, isRegister);
    if (isRegister) {
        if (size > 4) return false;
        for (uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(registerValue >> (8 * i));
        return true;
    }
    for (uint32_t i = 0; i < size; ++i) bytes[i] = ReadValueByte(v, address + i);
    return AccessErrorCode == 0;
}

bool WriteValueBytes(const ExprValue& target, const uint8_t* bytes, uint32_t size) {
    if (target.StorageClass == StorageConstant) return false;
    uint32_t registerValue = 0;
    bool isRegister = false;
    const uint32_t address = ValueAddress(target, registerValue, isRegister);
    if (isRegister) {
        if (size > 4 || target.Where >= RegisterImageWords) return false;
        RegisterImage[target.Where] = LoadLe(bytes, size);
        return true;
    }
    for (uint32_t i = 0; i < size; ++i) WriteTargetByte(address + i, bytes[i]);
    return AccessErrorCode == 0;
}

int StoreValue(const ExprValue& target, const ExprValue& source) {
    if (target.StorageClass == StorageUnavailable || target.StorageClass == StorageConstant) return 1;
    const uint32_t type = ResolveTypeRef(target.Type);
    uint32_t size = 0;
    if (type == TypeUnknown || IsBasicPointer(type) || KindOf(type) == TypePointerRec) {
        size = 4;
    } else if (KindOf(type) == TypeEnumRec) {
        size = TypeSize(type);
    } else if (type < 256) {
        switch (BaseClasses[type & 0x0F]) {
        case ClassChar: case ClassUChar: case ClassBool: size = 1; break;
        case ClassShort: case ClassUShort: size = 2; break;
        case ClassInt: case ClassUInt: size = 4; break;
        case ClassLongLong: case ClassULongLong: return StoreWideValue(target, source, type);
        default: return 1;
        }
    } else {
        return 1;
    }
    uint32_t value = source.Value;
    if (target.BitField) {
        const uint32_t width = target.BitField >> 8, position = target.BitField & 0xFF;
        if (position + width > 32) return StoreWideValue(target, source, type);   // over two words
        const uint32_t mask = (width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1) << position;
        uint32_t registerValue = 0;
        bool isRegister = false;
        ValueAddress(target, registerValue, isRegister);
        const uint32_t word = isRegister ? registerValue : ReadLocated(target, 4);
        value = (word & ~mask) | ((value << position) & mask);
        size = 4;
    }
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    if (target.StorageClass == StorageRegister && !target.BitField) {
        // A register takes the whole value, sign-extended for signed classes.
        uint32_t word = value;
        if (size == 1) word = (type < 256 && (type & 0x0F) == BaseChar) ? static_cast<uint32_t>(static_cast<int8_t>(value)) : value & 0xFF;
        if (size == 2) word = (type < 256 && (type & 0x0F) == BaseShort) ? static_cast<uint32_t>(static_cast<int16_t>(value)) : value & 0xFFFF;
        if (target.Where >= RegisterImageWords) return 1;
        RegisterImage[target.Where] = word;
        return 0;
    }
    return WriteValueBytes(target, bytes, size) ? 0 : 1;
}

int StoreFloatValue(const ExprValue& target, double value) {
    const uint32_t type = ResolveTypeRef(target.Type);
    uint8_t bytes[8];
    if ((type & 0x0F) == BaseFloat) {
        const float f = static_cast<float>(value);
        std::memcpy(bytes, &f, 4);
        return WriteValueBytes(target, bytes, 4) ? 0 : 1;
    }
    std::memcpy(bytes, &value, 8);
    return WriteValueBytes(target, bytes, 8) ? 0 : 1;
}

void BeginListing() {
    ValueDisplay.LinesListed = 0;
    ValueDisplay.ListingStopped = 0;
}

int ListPause() {
    ValueDisplayRec& d = ValueDisplay;
    if (d.InlineList == 2) return 0;
    if (d.ListingStopped) return 1;
    if (TextScreen.CursorColumn != 0) ConsolePutc('\n');
    ++d.LinesListed;
    if (InterpreterState.RedirectHandle > 0) {
        if (CheckBreakKey()) d.ListingStopped = 1;
        return d.ListingStopped;
    }
    const uint32_t page = TextScreen.CommandRows > 1 ? TextScreen.CommandRows - 1u : 1u;
    if (d.LinesListed % page == 0 && PauseOutput()) d.ListingStopped = 1;
    return d.ListingStopped;
}

int WildcardMatch(const char* pattern, const char* name) {
    const auto same = [](int a, int b) {
        if (SymbolCaseSensitive) return a == b;
        const auto up = [](int c) { return c >= 'a' && c <= 'z' ? c - 32 : c; };
        return up(a) == up(b);
    };
    // The empty pattern matches every name.
    if (!*pattern) return 2;
    bool wild = false;
    const char* p = pattern;
    const char* n = name;
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*n) {
        if (*p == '*') {
            wild = true;
            star = ++p;
            resume = n;
        } else if (*p == '?' || (*p && same(static_cast<unsigned char>(*p), static_cast<unsigned char>(*n)))) {
            if (*p == '?') wild = true;
            ++p;
            ++n;
        } else if (star) {
            p = star;
            n = ++resume;
        } else {
            return 0;
        }
    }
    while (*p == '*') {
        wild = true;
        ++p;
    }
    if (*p) return 0;
    return wild ? 2 : 1;
}

int FormatUDecimal(char* buffer, uint16_t value) {
    return std::snprintf(buffer, 6, "%u", static_cast<unsigned>(value));
}

uint32_t ParseScopeSuffix(char* text) {
    int depth = 0;
    bool quote = false;
    char* comma = nullptr;
    for (char* p = text; *p; ++p) {
        if (IsDoubleByteLead(static_cast<unsigned char>(*p)) && p[1]) {
            ++p;
            continue;
        }
        if (*p == '\'') quote = !quote;
        if (quote) continue;
        if (*p == '(' || *p == '[') ++depth;
        if ((*p == ')' || *p == ']') && depth) --depth;
        if (*p == ',' && depth == 0) comma = p;
    }
    if (!comma) return RegPc();
    *comma = 0;
    const char* scopeText = comma + 1;
    const uint16_t saved = ArgParseState.ErrorFlag;
    ArgParseState.ErrorFlag = 0;
    const uint32_t scope = EvalNumber(&scopeText);
    if (ArgParseState.ErrorFlag) {
        *comma = ',';  // not a scope: the comma belongs to the expression
        ArgParseState.ErrorFlag = saved;
        return RegPc();
    }
    ArgParseState.ErrorFlag = saved;
    return scope;
}

namespace {

// A value read while the target runs is a moment of a moving program (the
// target paused for the read and runs on): the output says so, so that it is
// not taken for the value at a stop.
void NoteValueOfRunningTarget(bool whileRunning) {
    static constexpr TextPair Note = {"  (ターゲット実行中に読んだ値)", "  (read while the target runs)"};
    if (whileRunning) ConsolePuts(PairText(Note));
}

}  // namespace

void CmdVAL() {
    const bool assignments = DispatcherBuffer[0] != '?';
    const bool whileRunning = (TargetRunState & TargetRunning) != 0;
    char text[1024];
    std::strncpy(text, SkipBlanks(), sizeof text - 1);
    text[sizeof text - 1] = 0;
    // Blanks at the end belong to no expression.
    for (size_t n = std::strlen(text); n && (text[n - 1] == ' ' || text[n - 1] == '\t'); --n) text[n - 1] = 0;
    const uint32_t scope = ParseScopeSuffix(text);
    const char* expression = SkipSpaces(text);
    bool pattern = *expression == 0;
    if (!pattern && ((*expression >= 'A' && *expression <= 'Z') || (*expression >= 'a' && *expression <= 'z') ||
                     *expression == '_')) {
        // A letter followed only by "?" is a name pattern as well.
        const char* p = expression + 1;
        while (*p == '?') ++p;
        pattern = *p == 0 && p != expression + 1;
    }
    if (!pattern) {
        ExprValue value{};
        ValueDisplay.FirstShownValid = 0;
        ValueDisplay.ExpansionKind = 0;
        const uint16_t error = EvalExpression(value, scope, expression, assignments);
        if (error == 0) {
            ConsolePutc('\n');
            PrintTypePrefix(value.Type == TypeUnknown ? BasicType(BaseInt) : value.Type);
            ConsolePutc(' ');
            BeginListing();
            PrintValue(value);
            NoteValueOfRunningTarget(whileRunning);
            RequestWindowRefresh();
            return;
        }
        ArgParseState.ErrorFlag = 0;
        if (error == EvalTypeStoreFull) return ReportError(MsgDebugInfoFull);
        if (error == EvalSideEffect) return ReportError(MsgSideEffect);
        if (IsPlainName(expression)) return ReportError(MsgExpressionError);
        // Only names and wildcards make a name pattern: the failure of any
        // other text (a number, an operator) is said as what it is.
        if (!CouldBeNamePattern(expression)) return ReportError(MessageOfEvalError(error));
    }
    ConsolePutc('\n');
    if (ListMatchingVariables(expression, scope) == 0) ReportError(MsgNoVariable);
    else NoteValueOfRunningTarget(whileRunning);
}

void PrintFunctionArgs(uint32_t functionScope) {
    if (!functionScope || functionScope > ScopeTable.Count) return;
    const ScopeRecordCopy function = ScopeRecord(functionScope - 1);
    uint32_t returnType = 0;
    uint16_t parameters = 0;
    ReadFunctionTypeInfo(function->Type, &returnType, &parameters);
    // The parameters are the function's first variables, ahead of its locals.
    int seen = 0, printed = 0;
    ForEachVariableOf(functionScope, [&](uint32_t n) {
        const ScopeRecordCopy e = ScopeRecord(n - 1);
        if (seen >= parameters || e->Kind == ScopeStatic) return;
        ++seen;
        const uint32_t size = TypeSize(e->Type);
        if (!size) return;
        // At the function's entry its prologue has not stored the arguments
        // yet: they are read from the registers they came in (the frame the
        // caller set, ScopeVariableValue).
        ExprValue v = ScopeVariableValue(n);
        if (printed++) ConsolePutc(',');
        ScrPrintf("%s=", NameOfRecord(e->Name).c_str());
        ArgParseState.ErrorFlag = 0;
        LoadValue(v);
        ArgParseState.ErrorFlag = 0;
        PrintValue(v);
    });
}

void ResetValueDisplay() {
    ValueFetch = ValueFetchRec{};
    ValueDisplay = ValueDisplayRec{};
}
