#include "proginfo/coffloader.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/bytereader.h"
#include "base/coroutine.h"
#include "base/output.h"
#include "base/progressstate.h"
#include "base/report.h"
#include "proginfo/elfloader.h"
#include "proginfo/loader.h"
#include "proginfo/modules.h"
#include "proginfo/scopes.h"
#include "proginfo/sourcefiles.h"
#include "proginfo/symbols.h"
#include "proginfo/symstore.h"
#include "proginfo/types.h"
#include "target/memaccess.h"
#include "target/registers.h"

CoffLoaderRec CoffLoader = {};

namespace {

constexpr uint32_t DownloadPiece = 2048;
constexpr uint32_t SymbolWindowEntries = 40;
constexpr uint32_t LineWindowEntries = 128;
constexpr int DerivedLevels = 6;
// A structure's or enumeration's record keeps as many bytes as the other
// readers keep (it stays inside a store page); members past this are left
// out, and the load says so.
constexpr size_t TypeRecordLimit = 32641;

bool ReadAt(int handle, uint32_t offset, void* buffer, uint32_t count) {
    if (!InObjectFile(offset, count) || SeekObjectFile(handle, offset, 0) < 0) return false;
    return ReadObjectFile(handle, buffer, count) == count;
}

// A failed read of a part the headers promised: the file is malformed, unless
// the user cancelled (which ends the reading without an error).
int ShortRead() { return Progress.Cancelled ? LoadOk : LoadBadFormat; }

// Program type numbers of the COFF basic types and their sizes in bytes.
// Structures, unions and enumerations (8, 9, 10) take their tag's number.
constexpr uint32_t CoffBasicTypes[16] = {
    TypeNone,                  // no type
    BasicType(BaseVoid),       // void
    BasicType(BaseChar),       // char
    BasicType(BaseShort),      // short
    BasicType(BaseInt),        // int
    BasicType(BaseInt),        // long (32 bits)
    BasicType(BaseFloat),      // float
    BasicType(BaseDouble),     // double
    TypeNone, TypeNone, TypeNone,   // structure, union, enumeration: the tag
    BasicType(BaseInt),        // enumeration member
    BasicType(BaseUChar),      // unsigned char
    BasicType(BaseUShort),     // unsigned short
    BasicType(BaseUInt),       // unsigned int
    BasicType(BaseUInt),       // unsigned long
};
constexpr uint16_t CoffStructType = 8, CoffUnionType = 9, CoffEnumType = 10;

constexpr uint16_t DerivedAt(uint16_t word, int level) { return (word >> (4 + 2 * level)) & 3; }

// The symbol entries in a window of 40 over handle 0; an entry and its
// auxiliary entries are always whole in it.
struct SymbolWindowRec {
    uint8_t Data[SymbolWindowEntries * CoffSymbolSize];
    uint32_t First, Count;
};

struct FunctionStateRec {
    std::string Name;
    uint32_t Address, Type, LinePointer;
    bool Known;
};

struct OpenScopeRec {
    uint32_t Record;   // 0-based scope record
    uint32_t Start;
    bool Function;
};

// The structure, union or enumeration whose members are being collected.
struct OpenTagRec {
    bool Open;
    uint8_t Kind;            // TypeStructRec, TypeUnionRec or TypeEnumRec
    uint32_t Type;           // its program type number
    uint32_t Size;           // bytes
    std::string Name;
    std::vector<uint8_t> Members;
    uint32_t Count;
    bool Cut;                // members were left out
};

struct CoffReaderRec {
    SymbolWindowRec Window;
    FunctionStateRec Function;
    OpenScopeRec Scopes[CoffMaxNesting];
    int Depth;
    int Skipped;             // begins past the nesting limit, not entered
    uint32_t FileRecord;     // 1-based scope record of the current file, 0 none
    std::string FileName;
    bool ModuleBegun;
    uint32_t Arguments;
    OpenTagRec Tag;
    int Result;
};
CoffReaderRec R;

int Fail(int result) {
    if (!R.Result) R.Result = result;
    return R.Result;
}

// The entry `index` and its `extra` auxiliary entries, whole; null when they
// cannot be read.
const uint8_t* CoffSymbolEntry(uint32_t index, uint32_t extra) {
    const CoffHeaderRec& h = CoffLoader.Header;
    SymbolWindowRec& w = R.Window;
    if (extra >= SymbolWindowEntries || index + extra >= h.SymbolCount) return nullptr;
    if (index < w.First || index + extra >= w.First + w.Count) {
        const uint32_t count = std::min(SymbolWindowEntries, h.SymbolCount - index);
        if (!ReadAt(HandleTables, h.SymbolPointer + index * CoffSymbolSize, w.Data, count * CoffSymbolSize)) {
            w.Count = 0;
            return nullptr;
        }
        w.First = index;
        w.Count = count;
    }
    return w.Data + (index - w.First) * CoffSymbolSize;
}

// A name field of 8 bytes: the characters, or 0 and a string-table offset.
bool ReadName(const uint8_t* field, std::string& name) {
    if (LoadLe32(field) == 0) {
        const char* text = ReadStringTableEntry(LoadLe32(field + 4));
        if (!text) return false;
        name = text;
    } else {
        name.assign(reinterpret_cast<const char*>(field), strnlen(reinterpret_cast<const char*>(field), 8));
    }
    return true;
}

const char* WithoutUnderscore(const std::string& name) { return name.c_str() + (name[0] == '_' ? 1 : 0); }

// Stores a record under a type number; LoadStoreFull when there is no room.
int StoreTypeRecord(uint32_t type, const std::vector<uint8_t>& bytes) {
    if (AddTypeRecord(type - FirstTypeNumber, bytes.data() + bytes.size(), bytes.data(), 0)) return LoadStoreFull;
    return LoadOk;
}

void PutTypeRef(std::vector<uint8_t>& out, uint32_t type) {
    out.push_back(TypeRefMark);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(type >> (8 * i)));
}
void PutNumber(std::vector<uint8_t>& out, uint32_t value) {
    uint8_t text[5];
    out.insert(out.end(), text, text + PutTypeNumber(text, value));
}
void PutName(std::vector<uint8_t>& out, const char* name) {
    uint8_t text[256];
    out.push_back(NameMark);
    out.insert(out.end(), text, text + PutCountedName(text, name));
}

// The number of the tag whose symbol index the auxiliary entry names, given
// out on first use (the tag may come after its users).
uint32_t TagType(uint32_t tagIndex) {
    uint32_t* slot = TypeNumberSlot(tagIndex);
    if (!slot) return TypeNone;
    if (!*slot) *slot = NewTypeNumber();
    return *slot;
}

// The program type of a COFF type word: 0 for none, all ones when the store
// is full. The derived levels are applied from the innermost (the highest
// non-empty level) outwards, so "char *a[4]" is an array of pointers.
uint32_t ConvertCoffType(uint16_t word, const uint8_t* aux) {
    const uint16_t basic = word & 0x0F;
    uint32_t type = CoffBasicTypes[basic];
    if (basic == CoffStructType || basic == CoffUnionType || basic == CoffEnumType)
        type = aux ? TagType(LoadLe32(aux)) : TypeNone;
    int levels = 0;
    int arrays = 0;
    for (int level = 0; level < DerivedLevels; ++level) {
        if (DerivedAt(word, level)) levels = level + 1;
        if (DerivedAt(word, level) == CoffDerivedArray) ++arrays;
    }
    for (int level = levels - 1; level >= 0; --level) {
        const uint16_t derived = DerivedAt(word, level);
        if (derived == CoffDerivedNone) continue;
        std::vector<uint8_t> record;
        if (derived == CoffDerivedPointer) {
            record = {TypePointerRec, PointerKind4};
            PutTypeRef(record, type);
        } else if (derived == CoffDerivedFunction) {
            record = {TypeFunctionRec, FunctionMark};
            if (type == TypeNone || type == BasicType(BaseVoid)) record.push_back(VoidReturnMark);
            else PutTypeRef(record, type);
            record.push_back(ParamCountMark);
            record.push_back(0);
        } else {
            // The outermost array level takes the first dimension.
            --arrays;
            const uint32_t dimension = aux && arrays < 4 ? LoadLe16(aux + 8 + 2 * arrays) : 0;
            // An element whose size is not known yet (a tag defined later):
            // the outermost level has the array's total size in its entry.
            const uint32_t element = TypeSize(type);
            const uint32_t total = element || arrays || !aux ? dimension * element : LoadLe16(aux + 6);
            uint8_t size[5];
            record = {TypeArrayRec};
            record.insert(record.end(), size, size + EncodeBitSize(size, total));
            PutTypeRef(record, type);
        }
        const uint32_t number = NewTypeNumber();
        if (StoreTypeRecord(number, record)) return TypeUnknown;
        type = number;
    }
    return type;
}

// The lowest derived level of a type word says what the symbol is.
bool IsFunctionType(uint16_t word) { return DerivedAt(word, 0) == CoffDerivedFunction; }

// Widens a start-and-length scope range to hold [from, to).
void WidenScope(uint32_t oneBased, uint32_t from, uint32_t to) {
    if (!oneBased || to <= from) return;
    ScopeEntry e = *ScopeRecord(oneBased - 1);
    const uint32_t start = e.Where, end = e.Where + e.Length;
    const uint32_t low = e.Length ? std::min(start, from) : from;
    const uint32_t high = e.Length ? std::max(end, to) : to;
    e.Where = low;
    e.Length = high - low;
    if (SetScopeRecord(oneBased - 1, e)) Fail(LoadStoreFull);
}

// While a program loads, the code range's length field holds its end.
void WidenProgramRange(uint32_t from, uint32_t to) {
    CodeRangeRec& r = ProgramCodeRange;
    if (r.Start == RangeListMark) return;
    if (!r.Start || from < r.Start) r.Start = from;
    if (to > r.Length) r.Length = to;
}

int AddScope(uint16_t kind, uint32_t where, uint32_t type, const char* name) {
    ScopeEntry s{};
    s.Kind = kind;
    s.Where = where;
    s.Type = type;
    s.Name = name && *name ? StoreName(name) : 0;
    if ((name && *name && !s.Name) || AddScopeRecord(s)) return Fail(LoadStoreFull);
    return LoadOk;
}

// One line-number entry {address or symbol index, line}.
struct LineEntryRec {
    uint32_t Address;
    uint16_t Line;
};

// Reads the line-number entries of the function whose first entry lies at
// `pointer`: line base + 1 at the function's address, then base + line for
// each entry up to the next function, the last of a run at one address.
int ReadCoffLineNumbers(uint32_t pointer, uint32_t address, uint32_t base) {
    const CoffLoaderRec& c = CoffLoader;
    const CoffLineRange* range = nullptr;
    for (int i = 0; i < c.LineRangeCount; ++i)
        if (pointer >= c.LineRanges[i].Start && pointer < c.LineRanges[i].End) range = &c.LineRanges[i];
    if (!range) return LoadOk;
    const uint32_t count = (range->End - pointer) / CoffLineSize;
    uint8_t window[LineWindowEntries * CoffLineSize];
    uint32_t first = 0, loaded = 0;
    bool failed = false;
    auto entry = [&](uint32_t k) {
        if (k < first || k >= first + loaded) {
            loaded = std::min(LineWindowEntries, count - k);
            first = k;
            if (!ReadAt(HandleContents, pointer + k * CoffLineSize, window, loaded * CoffLineSize)) {
                loaded = 0;
                failed = true;
                return LineEntryRec{0, 0};
            }
        }
        const uint8_t* p = window + (k - first) * CoffLineSize;
        return LineEntryRec{LoadLe32(p), LoadLe16(p + 4)};
    };
    if (!R.ModuleBegun) {
        if (BeginModule(R.FileName.c_str(), "")) return Fail(LoadStoreFull);
        R.ModuleBegun = true;
    }
    if (AddLineRecord(base + 1, address)) return Fail(LoadStoreFull);
    for (uint32_t k = 1; k < count; ++k) {
        const LineEntryRec e = entry(k);
        if (failed) return Fail(ShortRead());
        if (e.Line == 0) break;   // the next function's first entry
        if (k + 1 < count) {
            const LineEntryRec next = entry(k + 1);
            if (failed) return Fail(ShortRead());
            if (next.Line != 0 && next.Address == e.Address) continue;
        }
        if (e.Address == address) continue;
        if (AddLineRecord(base + e.Line, e.Address)) return Fail(LoadStoreFull);
    }
    return LoadOk;
}

void BeginScope(const uint8_t* entry, const uint8_t* aux, bool function) {
    const uint32_t value = LoadLe32(entry + 8);
    if (R.Depth >= CoffMaxNesting) {
        ++R.Skipped;
        return;
    }
    const char* name = function && R.Function.Known ? WithoutUnderscore(R.Function.Name) : nullptr;
    if (AddScope(ScopeBlock, value, function ? R.Function.Type : 0, name)) return;
    R.Scopes[R.Depth++] = {ScopeTable.Count - 1, value, function};
    if (!function) return;
    R.Arguments = 0;
    if (R.Function.Known && R.Function.LinePointer)
        ReadCoffLineNumbers(R.Function.LinePointer, value, aux ? LoadLe16(aux + 4) : 0);
}

// The number of arguments goes into the function's type record.
void StoreArgumentCount(uint32_t type) {
    const TypeRecord r = FetchTypeRecord(type);
    if (!r.Bytes || r.Bytes[0] != TypeFunctionRec || R.Arguments >= Size16Mark) return;
    for (uint32_t i = 2; i + 1 < r.Length; ++i) {
        if (r.Bytes[i] != ParamCountMark) continue;
        const_cast<uint8_t*>(r.Bytes)[i + 1] = static_cast<uint8_t>(R.Arguments);
        return;
    }
}

void EndScope(const uint8_t* entry) {
    if (R.Skipped) {
        --R.Skipped;
        return;
    }
    if (!R.Depth) return;
    const OpenScopeRec open = R.Scopes[--R.Depth];
    const uint32_t end = LoadLe32(entry + 8) + 1;
    ScopeEntry e = *ScopeRecord(open.Record);
    e.Length = end > open.Start ? end - open.Start : 0;
    if (SetScopeRecord(open.Record, e)) {
        Fail(LoadStoreFull);
        return;
    }
    if (AddScope(ScopeEnd, 0, 0, nullptr)) return;
    if (!open.Function) return;
    WidenScope(R.FileRecord, open.Start, end);
    WidenProgramRange(open.Start, end);
    if (R.Function.Known) StoreArgumentCount(R.Function.Type);
    R.Function.Known = false;
}

void OpenTag(uint8_t kind, uint32_t index, const std::string& name, const uint8_t* aux) {
    OpenTagRec& t = R.Tag;
    t = {};
    t.Open = true;
    t.Kind = kind;
    t.Type = TagType(index);
    t.Size = aux ? LoadLe16(aux + 6) : 0;
    t.Name = WithoutUnderscore(name);
    if (!t.Type) Fail(LoadStoreFull);
}

void AddMember(uint8_t storageClass, const std::string& name, const uint8_t* entry, const uint8_t* aux) {
    OpenTagRec& t = R.Tag;
    if (!t.Open || t.Cut) return;
    const uint32_t value = LoadLe32(entry + 8);
    std::vector<uint8_t> m;
    // The member goes in whole or not at all; the record's head (kind, size,
    // count and name) is counted too.
    const auto keep = [&] {
        if (t.Members.size() + m.size() + t.Name.size() + 16 > TypeRecordLimit) {
            t.Cut = true;
            return;
        }
        t.Members.insert(t.Members.end(), m.begin(), m.end());
        ++t.Count;
    };
    if (storageClass == CoffEnumMember) {
        PutName(m, name.c_str());
        PutNumber(m, value);
        keep();
        return;
    }
    const uint32_t type = ConvertCoffType(LoadLe16(entry + 14), aux);
    if (type == TypeUnknown) {
        Fail(LoadStoreFull);
        return;
    }
    PutTypeRef(m, MemberTypeOf(type, t.Type));
    PutName(m, name.c_str());
    if (storageClass == CoffBitField) {
        // The field's word: its offset rounded down to 4 bytes; a field that
        // would cross 32 bits starts the next word.
        const uint32_t width = aux ? LoadLe16(aux + 6) & 0xFF : 1;
        uint32_t offset = (value / 8) & ~3u;
        uint32_t position = value - offset * 8;
        if (position + width > 32) {
            offset += 4;
            position = 0;
        }
        m.push_back(BitFieldMark);
        m.push_back(Number32Mark);
        for (int i = 0; i < 4; ++i) m.push_back(static_cast<uint8_t>(offset >> (8 * i)));
        m.push_back(static_cast<uint8_t>(width));
        m.push_back(static_cast<uint8_t>(position));
    } else {
        PutNumber(m, storageClass == CoffUnionMember ? 0 : value);
    }
    keep();
}

int CloseTag() {
    OpenTagRec& t = R.Tag;
    if (!t.Open) return Fail(LoadBadFormat);
    std::vector<uint8_t> record;
    if (t.Kind == TypeEnumRec) {
        record = {TypeEnumRec};
        PutName(record, t.Name.c_str());
    } else {
        uint8_t size[5];
        record = {t.Kind};
        record.insert(record.end(), size, size + EncodeBitSize(size, t.Size));
        PutNumber(record, t.Count);
        PutName(record, t.Name.c_str());
    }
    record.insert(record.end(), t.Members.begin(), t.Members.end());
    t.Open = false;
    if (t.Cut) ScrPrintf("\n %s: members past %u bytes left out", t.Name.c_str(), static_cast<unsigned>(TypeRecordLimit));
    if (StoreTypeRecord(t.Type, record)) return Fail(LoadStoreFull);
    return LoadOk;
}

void ReadFileSymbol(const std::string& name, const uint8_t* aux) {
    std::string file = name;
    if (aux) {
        if (LoadLe32(aux) == 0) {
            const char* text = ReadStringTableEntry(LoadLe32(aux + 4));
            if (!text) {
                Fail(LoadBadFormat);
                return;
            }
            file = text;
        } else {
            file.assign(reinterpret_cast<const char*>(aux), strnlen(reinterpret_cast<const char*>(aux), 14));
        }
    }
    if (R.ModuleBegun) EndModule();
    R.ModuleBegun = false;
    R.FileName = file;
    if (AddScope(ScopeFunction, 0, 0, file.c_str())) return;
    R.FileRecord = ScopeTable.Count;
}

void RememberFunction(const std::string& name, uint32_t value, uint32_t type, const uint8_t* aux) {
    R.Function = {name, value, type, aux ? LoadLe32(aux + 8) : 0, true};
}

void ReadOneSymbol(uint32_t index, const uint8_t* entry, const std::string& name, const uint8_t* aux) {
    const uint32_t value = LoadLe32(entry + 8);
    const int16_t section = static_cast<int16_t>(LoadLe16(entry + 12));
    const uint16_t typeWord = LoadLe16(entry + 14);
    const uint8_t storageClass = entry[16];
    auto convert = [&]() {
        const uint32_t type = ConvertCoffType(typeWord, aux);
        if (type == TypeUnknown) Fail(LoadStoreFull);
        return type;
    };
    switch (storageClass) {
    case CoffFile: ReadFileSymbol(name, aux); break;
    case CoffFunction:
    case CoffBlock:
        if (name.size() < 2) break;
        if (name[1] == 'b') BeginScope(entry, aux, storageClass == CoffFunction);
        else if (name[1] == 'e') EndScope(entry);
        break;
    case CoffExternal: {
        if (section == 0 || name.empty()) break;   // defined elsewhere, or nameless
        const uint32_t type = convert();
        if (R.Result) break;
        if (IsFunctionType(typeWord)) RememberFunction(name, value, type, aux);
        if (AddGlobalSymbol(name.c_str(), value, type)) Fail(LoadStoreFull);
        break;
    }
    case CoffStatic: {
        if (!typeWord) break;   // section names and untyped labels
        const uint32_t type = convert();
        if (R.Result) break;
        if (IsFunctionType(typeWord)) RememberFunction(name, value, type, aux);
        if (AddScopeSymbol(ScopeStatic, value, type, WithoutUnderscore(name))) Fail(LoadStoreFull);
        break;
    }
    case CoffAuto:
    case CoffRegister:
    case CoffArgument:
    case CoffRegisterArgument: {
        if (!R.Depth) break;
        const uint32_t type = convert();
        if (R.Result) break;
        const bool inRegister = storageClass == CoffRegister || storageClass == CoffRegisterArgument;
        if (storageClass == CoffArgument || storageClass == CoffRegisterArgument) ++R.Arguments;
        if (AddScopeSymbol(inRegister ? ScopeRegisterVar : ScopeFrameVar, value, type, WithoutUnderscore(name)))
            Fail(LoadStoreFull);
        break;
    }
    case CoffStructTag: OpenTag(TypeStructRec, index, name, aux); break;
    case CoffUnionTag: OpenTag(TypeUnionRec, index, name, aux); break;
    case CoffEnumTag: OpenTag(TypeEnumRec, index, name, aux); break;
    case CoffStructMember:
    case CoffUnionMember:
    case CoffBitField:
    case CoffEnumMember: AddMember(storageClass, WithoutUnderscore(name), entry, aux); break;
    case CoffTypedef: {
        const uint32_t base = convert();
        if (R.Result) break;
        std::vector<uint8_t> record;
        PutTypeRef(record, base);
        if (StoreTypeRecord(NewTypeNumber(), record)) Fail(LoadStoreFull);
        break;
    }
    case CoffEndOfStruct: CloseTag(); break;
    default: break;
    }
}

// Slots that map symbol indexes to type numbers: f_nsyms / 2 keys, cleared.
int PrepareTagSlots() {
    const uint32_t keys = CoffLoader.Header.SymbolCount / 2 + 1;
    const uint32_t pages = (keys + TypesPerPage - 1) / TypesPerPage;
    if (pages > SymbolStore.TypeMapPages.size()) return LoadStoreFull;
    for (uint32_t i = 0; i < pages; ++i) {
        StorePage& page = SymbolStore.TypeMapPages[i];
        if (!page) {
            page = AllocZeroedPage();
            if (!page) return LoadStoreFull;
        } else {
            std::memset(PagePtr(page), 0, StorePageSize);
        }
    }
    SymbolStore.TypeMapPageCount = static_cast<uint16_t>(std::max<uint32_t>(SymbolStore.TypeMapPageCount, pages));
    return LoadOk;
}

// The PC, in the register image and in the unit.
void SetProgramCounter(uint32_t address) {
    RegPc() = address;
    RegisterAccess(nullptr, RegSyncWrite, RegModeSync, RegRowPc);
}

int LoadCoffBody(uint16_t flags) {
    ObjectReader.TypeKeyMode = TypeKeyCoff;
    TypeVariant = TypeVariantCoff;
    CloseSourceFiles();
    CoffLoader = {};
    int r = ReadCoffHeader();
    if (r) return r;
    const bool download = LoadMode != LoadModeSymbolsOnly;
    for (uint32_t i = 0; i < CoffLoader.Header.SectionCount && !Progress.Cancelled; ++i)
        if ((r = LoadCoffSection(i, download)) != LoadOk) return r;
    if (Progress.Cancelled) return LoadOk;
    if (CoffLoader.LineRangeCount == 1) CoffLoader.LineRanges[0].End = CoffLoader.Header.SymbolPointer;
    if (flags & ElfReadSymbols) {
        if ((r = ReadCoffSymbols()) != LoadOk) return r;
        SortSymbolsByAddress();
    }
    if (download && !Progress.Cancelled) {
        const uint32_t n = FindSymbolByName("__start", LookupExact);
        if (n) SetProgramCounter(GlobalSymbolRecord(n - 1)->Value);
    }
    return LoadOk;
}

}  // namespace

int LoadCoffFile(const char* name, uint16_t flags) {
    const int32_t opened = OpenObjectFile(name);
    if (opened != LoadOk) return opened;
    uint8_t magic[4] = {};
    if (ReadObjectFile(HandleDebug, magic, sizeof magic) == sizeof magic && magic[1] == 'E' && magic[2] == 'L' &&
        magic[3] == 'F')
        return LoadElfFile(name, static_cast<uint16_t>(flags | ElfHandlesOpen));
    const int result = LoadCoffBody(flags);
    R = {};
    CloseObjectFile();
    return result;
}

int ReadCoffHeader() {
    uint8_t b[CoffFileHeaderSize];
    if (!ReadAt(HandleTables, 0, b, sizeof b)) return ShortRead();
    CoffHeaderRec& h = CoffLoader.Header;
    h.SectionCount = LoadLe16(b + 2);
    h.SymbolPointer = LoadLe32(b + 8);
    h.SymbolCount = LoadLe32(b + 12);
    h.OptionalSize = LoadLe16(b + 16);
    if (h.SectionCount >= CoffMaxSections || h.OptionalSize < CoffMinOptionalHeader ||
        h.OptionalSize >= CoffMaxOptionalHeader)
        return LoadBadFormat;
    // The section table follows the optional header; both lie inside the file.
    if (!InObjectFile(CoffFileHeaderSize, h.OptionalSize + uint32_t{h.SectionCount} * CoffSectionHeaderSize))
        return LoadBadFormat;
    if (h.SymbolCount) {
        if (h.SymbolCount > ObjectReader.FileSize / CoffSymbolSize ||
            !InObjectFile(h.SymbolPointer, h.SymbolCount * CoffSymbolSize))
            return LoadBadFormat;
        h.StringTable = h.SymbolPointer + h.SymbolCount * CoffSymbolSize;
    }
    return LoadOk;
}

int LoadCoffSection(uint32_t index, bool download) {
    const CoffHeaderRec& h = CoffLoader.Header;
    uint8_t b[CoffSectionHeaderSize];
    if (!ReadAt(HandleTables, CoffFileHeaderSize + h.OptionalSize + index * CoffSectionHeaderSize, b, sizeof b))
        return ShortRead();
    const uint32_t paddr = LoadLe32(b + 8), vaddr = LoadLe32(b + 12), size = LoadLe32(b + 16), contents = LoadLe32(b + 20);
    const uint32_t lines = LoadLe32(b + 28);
    const uint16_t lineCount = LoadLe16(b + 34);
    if (lines && lineCount) {
        const uint32_t bytes = uint32_t{lineCount} * CoffLineSize;
        if (!InObjectFile(lines, bytes)) return LoadBadFormat;
        CoffLoaderRec& c = CoffLoader;
        if (c.LineRangeCount < CoffMaxLineRanges) c.LineRanges[c.LineRangeCount++] = {lines, lines + bytes};
    }
    if (!contents || !size) return LoadOk;
    if (!InObjectFile(contents, size)) return LoadBadFormat;
    if (!download) return LoadOk;
    const uint32_t address = IsLowAddress(vaddr) ? vaddr : paddr;
    char name[9] = {};
    std::memcpy(name, b, 8);
    return DownloadObjectBytes(HandleStrings, contents, size, address, DownloadPiece, name);
}

int ReadCoffSymbols() {
    const CoffHeaderRec& h = CoffLoader.Header;
    if (!h.SymbolCount) return LoadOk;
    R = {};
    int r = PrepareTagSlots();
    if (r) return r;
    // The string table runs from behind the symbols to the end of the file.
    SetStringTable(h.StringTable, ObjectReader.FileSize - h.StringTable);
    std::string name;
    for (uint32_t index = 0; index < h.SymbolCount && !R.Result && !Progress.Cancelled;) {
        const uint8_t* entry = CoffSymbolEntry(index, 0);
        if (!entry) return ShortRead();
        const uint32_t extra = entry[17];
        entry = CoffSymbolEntry(index, extra);
        if (!entry) return Progress.Cancelled ? LoadOk : LoadBadFormat;
        if (!ReadName(entry, name)) return LoadBadFormat;
        ReadOneSymbol(index, entry, name, extra ? entry + CoffSymbolSize : nullptr);
        index += 1 + extra;
    }
    if (R.ModuleBegun) EndModule();
    R.ModuleBegun = false;
    return R.Result;
}

void ResetCoffLoader() { CoffLoader = {}; }
