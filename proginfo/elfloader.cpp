#include "proginfo/elfloader.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "base/bytereader.h"
#include "base/coroutine.h"
#include "base/output.h"
#include "base/progressstate.h"
#include "base/report.h"
#include "base/startupsettings.h"
#include "base/syslayer.h"
#include "proginfo/callframes.h"
#include "proginfo/dwarf1.h"
#include "proginfo/dwarf2.h"
#include "proginfo/loader.h"
#include "proginfo/modules.h"
#include "proginfo/scopes.h"
#include "proginfo/sourcefiles.h"
#include "proginfo/symbols.h"
#include "proginfo/symstore.h"
#include "proginfo/types.h"
#include "proginfo/vdebug.h"
#include "target/memaccess.h"
#include "target/registers.h"

ElfHeaderRec ElfHeader = {};
ElfSectionsRec ElfSections = {};
std::vector<CodeSectionRec> ProgramCodeSections;
SegmentMapRec SegmentMap = {};
RomCopySymbolsRec RomCopySymbols = {};
ElfDebugReadersRec ElfDebugReaders = {ReadVDebugInfo, ReadVLineSection, ReadDwarf1Info, ReadDwarf1SrcInfo};

namespace {

constexpr uint32_t DownloadPiece = 512;
constexpr uint32_t SymbolGroup = 128;
constexpr uint32_t NoAddress = 0xFFFFFFFFu;

// Kind-1 symbols after the DWARF 2 information: the addresses of the
// symbols the reader entered, sorted, so that the symbol table adds none
// at those addresses.
struct ElfSymbolPassRec {
    uint16_t AfterDwarf2;
    std::vector<uint32_t> DebugAddresses;
};
ElfSymbolPassRec ElfSymbolPass = {};

// Reads exactly `count` bytes at `offset` through a handle.
bool ReadAt(int handle, uint32_t offset, void* buffer, uint32_t count) {
    if (SeekObjectFile(handle, offset, 0) < 0) return false;
    return ReadObjectFile(handle, buffer, count) == count;
}

// A failed read of a part the headers promised: the file is malformed, unless
// the user cancelled (which ends the reading without an error).
int ShortRead() { return Progress.Cancelled ? LoadOk : LoadBadFormat; }

int ReadSectionHeader(uint32_t index, ElfSectionHeader& s) {
    uint8_t b[ElfSectionHeaderSize];
    if (!ReadAt(HandleTables, ElfHeader.ShOff + index * ElfSectionHeaderSize, b, sizeof b)) return ShortRead();
    s = {LoadLe32(b), LoadLe32(b + 4), LoadLe32(b + 8), LoadLe32(b + 12), LoadLe32(b + 16), LoadLe32(b + 20)};
    return LoadOk;
}

int ReadProgramHeader(uint32_t index, ElfProgramHeader& p) {
    uint8_t b[ElfProgramHeaderSize];
    if (!ReadAt(HandleTables, ElfHeader.PhOff + index * ElfProgramHeaderSize, b, sizeof b)) return ShortRead();
    p = {LoadLe32(b + 4), LoadLe32(b + 8), LoadLe32(b + 12), LoadLe32(b + 16), LoadLe32(b + 20)};
    return LoadOk;
}

// `size` bytes of the file from `offset` into target memory at `address`, in
// pieces through handle 2.
int DownloadBytes(uint32_t offset, uint32_t size, uint32_t address, const char* what) {
    return DownloadObjectBytes(HandleContents, offset, size, address, DownloadPiece, what);
}

bool NameIs(const char* name, const char* a, const char* b = nullptr) {
    return std::strcmp(name, a) == 0 || (b && std::strcmp(name, b) == 0);
}

bool EndsWith(const char* name, const char* tail) {
    const size_t n = std::strlen(name), t = std::strlen(tail);
    return n >= t && std::strcmp(name + n - t, tail) == 0;
}

// Records a section's place after checking it lies inside the file.
int Record(FileRange& range, const ElfSectionHeader& s) {
    if (!InObjectFile(s.Offset, s.Size)) return LoadBadFormat;
    range = {s.Offset, s.Size};
    return LoadOk;
}

// The ".debug_" sections the readers take; 1 when the name was one of them.
int RecordDebugSection(const char* name, const ElfSectionHeader& s, int* result) {
    struct Row {
        const char* Name;
        FileRange ElfSectionsRec::*Range;
        uint16_t KindBit;
    };
    static constexpr Row Rows[] = {
        {".debug_srcinfo", &ElfSectionsRec::DebugSrcInfo, 0},
        {".debug_sfnames", &ElfSectionsRec::DebugSfnames, 0},
        {".debug_line", &ElfSectionsRec::DebugLine, DebugHasLine},
        {".debug_info", &ElfSectionsRec::DebugInfo, DebugHasDwarf2},
        {".debug_abbrev", &ElfSectionsRec::DebugAbbrev, DebugHasDwarf2},
        {".debug_loc", &ElfSectionsRec::DebugLoc, DebugHasDwarf2},
        {".debug_str", &ElfSectionsRec::DebugStr, 0},
        {".debug_frame", &ElfSectionsRec::DebugFrame, 0},
        {".debug_ranges", &ElfSectionsRec::DebugRanges, 0},
    };
    for (const Row& row : Rows) {
        if (std::strcmp(name, row.Name) != 0) continue;
        *result = Record(ElfSections.*row.Range, s);
        if (*result == LoadOk) ElfSections.DebugKind |= row.KindBit;
        return 1;
    }
    return 0;
}

// Kind 4: the address at which a section's bytes are kept in ROM.
uint32_t RomImageAddress(uint32_t address) {
    if (SegmentMap.Count) return RunToLoadAddress(address);
    const RomCopySymbolsRec& r = RomCopySymbols;
    if (r.Xfer && r.Data <= address && address < r.Edata) return address - r.Data + r.Erdata;
    return address;
}

int DownloadSection(const char* name, const ElfSectionHeader& s) {
    uint32_t address = s.Addr;
    if (ToolchainKind == ToolchainG) {
        if (EndsWith(name, "_ram")) return LoadOk;
        address = RomImageAddress(address);
    }
    return DownloadBytes(s.Offset, s.Size, address, name);
}

// The PC, in the register image and in the unit.
void SetProgramCounter(uint32_t address) {
    RegPc() = address;
    RegisterAccess(nullptr, RegSyncWrite, RegModeSync, RegRowPc);
}

// Kind 1 after the DWARF 2 information: a symbol at an address that already
// has one of the reader's symbols.
bool HasDebugSymbolAt(uint32_t address) {
    const std::vector<uint32_t>& a = ElfSymbolPass.DebugAddresses;
    return std::binary_search(a.begin(), a.end(), address);
}

std::string CommonTypeDirectory(const char* objectName) {
    if (const char* env = std::getenv(CommonTypeDirVariable); env && *env) {
        std::string dir = env;
        const char last = dir.back();
        if (last != '/' && last != ':' && last != '\\') dir += '\\';
        return dir;
    }
    const std::string name = objectName;
    size_t part = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        if (IsNameLeadByte(static_cast<uint8_t>(name[i])) && i + 1 < name.size()) {
            ++i;
            continue;
        }
        if (name[i] == '\\' || name[i] == '/' || name[i] == ':') part = i + 1;
    }
    return name.substr(0, part);
}

int ReadCommonTypes(int32_t h) {
    SymbolStoreRec& s = SymbolStore;
    uint8_t header[CommonTypeHeaderSize];
    if (FileRead(h, header, sizeof header) != static_cast<int32_t>(sizeof header)) return LoadBadFormat;
    const uint16_t typePages = LoadLe16(header + 2), perPage = LoadLe16(header + 4), typeCount = LoadLe16(header + 6);
    // The name-store page count is kept twice; the pages from the third on follow.
    const uint16_t namePages = std::max(LoadLe16(header + 10), LoadLe16(header + 12));
    if (perPage != TypesPerPage || typeCount > uint32_t{typePages} * TypesPerPage) return LoadBadFormat;
    if (typePages > s.TypeHandlePages.size() || namePages > s.NameStore.size()) return LoadStoreFull;
    // The records' name handles name their pages by number: the pages must
    // land at the numbers they had, behind the store's first two.
    if (namePages > 2 && s.NamePageCount > 2) return LoadStoreFull;
    for (uint16_t i = 0; i < typePages; ++i) {
        StorePage page = AllocStorePage();
        if (!page) return LoadStoreFull;
        if (FileRead(h, page, StorePageSize) != static_cast<int32_t>(StorePageSize)) return LoadBadFormat;
        s.TypeHandlePages[i] = page;
    }
    s.TypePageCount = typePages;
    s.TypeCount = typeCount;
    if (namePages > 2) {
        while (s.NamePageCount < 2) {
            StorePage page = AllocZeroedPage();
            if (!page) return LoadStoreFull;
            s.NameStore[s.NamePageCount++] = page;
        }
        for (uint16_t i = 2; i < namePages; ++i) {
            StorePage page = AllocStorePage();
            if (!page) return LoadStoreFull;
            if (FileRead(h, page, StorePageSize) != static_cast<int32_t>(StorePageSize)) return LoadBadFormat;
            s.NameStore[i] = page;
            s.NamePageCount = static_cast<uint16_t>(i + 1);
        }
        s.NameFill = static_cast<uint16_t>(StorePageSize);   // further names on pages of their own
    }
    return LoadOk;
}

// Steps 4 to 10 of the load, with the handles open.
int LoadElfBody(const char* name, uint16_t flags) {
    LoadBuffer.Handle = HandleTables;
    if (AllocLoadBuffer() < LoadBufferMinimum) return LoadBufferTooSmall;
    // A file for another machine is refused before anything is cleared.
    int r = ReadElfHeader();
    if (r) return r;
    ElfSections = {};
    ElfSections.FirstCodeAddress = NoAddress;
    ElfSymbolPass = {};
    CloseSourceFiles();
    if (ToolchainKind == ToolchainCW && LoadMode != LoadModeSymbolsOnly && (r = LoadElfSegments()) != LoadOk) return r;
    if (name[0] && name[1] == ':') {
        ElfSections.Drive[0] = name[0];
        ElfSections.Drive[1] = ':';
    }
    if (ToolchainKind == ToolchainG) BuildSegmentMap();
    const bool readSymbols = flags & ElfReadSymbols;
    // Kind 4 downloads once the ROM-copy symbols are known.
    if ((r = ScanElfSections(!(ToolchainKind == ToolchainG && readSymbols))) != LoadOk) return r;

    if (readSymbols) {
        r = LoadCommonTypeFile(name);
        if (r == CommonTypeNotFound) r = LoadOk;
        if (r) return r;
        bool dwarf2 = ElfSections.DebugKind & DebugHasDwarf2;
        // Debug information of a later DWARF version is not read: the
        // program loads with its ELF symbols, and the load names the version.
        if (const uint16_t version = DwarfVersionFound(); version > 3) {
            ElfSections.UnreadDwarfVersion = version;
            dwarf2 = false;
        }
        const bool skipDebug = flags & ElfSkipDebugInfo;
        if (skipDebug) dwarf2 = false;
        // The store keeps at least half as many bytes as the units and line
        // programs take in the file (their scopes and line records): what
        // surely fills the store's blocks is known before a byte is stored.
        if (dwarf2) ExpectStoreBytes((uint64_t{ElfSections.DebugInfo.Size} + ElfSections.DebugLine.Size) / 2);
        if (!(dwarf2 && ToolchainKind == ToolchainC)) r = ReadElfSymbols();
        if (ToolchainKind == ToolchainG && !r) {
            RomCopySymbols = {};
            LookupSymbolValue("__xfer", RomCopySymbols.Xfer);
            LookupSymbolValue("__erdata", RomCopySymbols.Erdata);
            LookupSymbolValue("__data", RomCopySymbols.Data);
            LookupSymbolValue("__edata", RomCopySymbols.Edata);
            r = ScanElfSections(1);
        }
        // (The second scan of kind 4 recorded the debug sections again.)
        if (ElfSections.UnreadDwarfVersion || skipDebug)
            ElfSections.DebugKind = static_cast<uint16_t>(ElfSections.DebugKind & ~(DebugHasDwarf2 | DebugHasLine));
        // From here on a failure is one of the debug information: the part
        // is named, and the load can be made again with the symbols only.
        const bool symbolsRead = !r;
        const char* part = nullptr;
        if (!r && !skipDebug) {
            if (ToolchainKind == ToolchainN) {
                ObjectReader.TypeKeyMode = TypeKeyVDebug;
                TypeVariant = TypeVariantVDebug;
                part = ".vdebug";
                if (ElfDebugReaders.ReadVDebugInfo) r = ElfDebugReaders.ReadVDebugInfo();
            } else if (dwarf2) {
                part = ".debug_info";
                r = ReadDwarf2Info();
                if (r && Dwarf2Reader.FailedSection) part = Dwarf2Reader.FailedSection;
                if (!r && ToolchainKind == ToolchainC) {
                    SortSymbolsByAddress();
                    for (uint32_t i = 0; i < SymbolTable.Count; ++i)
                        ElfSymbolPass.DebugAddresses.push_back(GlobalSymbolRecord(i)->Value);
                    std::sort(ElfSymbolPass.DebugAddresses.begin(), ElfSymbolPass.DebugAddresses.end());
                    ElfSymbolPass.AfterDwarf2 = 1;
                    r = ReadElfSymbols();
                }
            } else if (ElfDebugReaders.ReadDwarf1Info && !ElfSections.UnreadDwarfVersion) {
                part = ".debug";
                r = ElfDebugReaders.ReadDwarf1Info();
            }
        }
        if (!r && !skipDebug && ToolchainKind == ToolchainN && ElfDebugReaders.ReadVLineSection) {
            part = ".vline";
            r = ElfDebugReaders.ReadVLineSection();
        }
        if (!r && !skipDebug && (ElfSections.DebugKind & DebugHasLine)) {
            part = ".debug_line";
            r = ReadDwarf2Lines();
            if (ToolchainKind == ToolchainC) PlainCNames = 1;
        }
        if (!r) {
            part = ".debug_frame";
            r = ReadCallFrames();
        }
        if (!r && !skipDebug && ToolchainKind == ToolchainG && ElfSections.DebugSrcInfo.Size &&
            ElfSections.DebugSfnames.Size && ElfDebugReaders.ReadDwarf1SrcInfo) {
            part = ".debug_srcinfo";
            r = ElfDebugReaders.ReadDwarf1SrcInfo();
        }
        if (r == LoadBadFormat && symbolsRead && part) ElfSections.DamagedDebugPart = part;
        if (r) return r;
    }

    if (LoadMode != LoadModeSymbolsOnly && !Progress.Cancelled) {
        if (ElfSections.FirstCodeAddress != NoAddress) SetProgramCounter(RunToLoadAddress(ElfSections.FirstCodeAddress));
        for (const char* entry : {"___start", "__start", "_start"}) {
            const uint32_t n = FindSymbolByName(entry, LookupExact);
            if (!n) continue;
            SetProgramCounter(RunToLoadAddress(GlobalSymbolRecord(n - 1)->Value));
            // A reload with modules steps by source lines again here once the
            // code view keeps its step flag.
            break;
        }
    }
    return LoadOk;
}

}  // namespace

int LoadElfFile(const char* name, uint16_t flags) {
    ObjectReader.TypeKeyMode = TypeKeyDwarf2;
    ObjectReader.TypeKeyBase = 0;
    TypeVariant = TypeVariantDwarf;
    if (!(flags & ElfHandlesOpen)) {
        const int32_t opened = OpenObjectFile(name);
        if (opened != LoadOk) return opened;
    }
    const int result = LoadElfBody(name, flags);
    CloseObjectFile();
    return result;
}

bool InProgramCode(uint32_t address) {
    if (ProgramCodeSections.empty()) return true;
    for (const CodeSectionRec& c : ProgramCodeSections)
        if (address >= c.Start && address < c.End) return true;
    return false;
}

ElfCallConvention ProgramCallConvention() {
    switch (ElfHeader.Machine) {
    case 36: return CallConventionRh850;
    case 87:
    case 0x9080: return CallConventionGcc;
    default: return CallConventionUnknown;
    }
}

int ReadElfHeader() {
    uint8_t b[ElfHeaderSize];
    if (!ReadAt(HandleTables, 0, b, sizeof b)) return ShortRead();
    if (b[1] != 'E' || b[2] != 'L' || b[3] != 'F') return LoadBadFormat;
    // A little-endian ELF32 file for the V850: the tool chains write one of
    // the machine numbers below.
    constexpr uint8_t Class32 = 1, LittleEndian = 1;
    constexpr uint16_t V850Machines[] = {36, 87, 0x9080};
    const uint16_t machine = LoadLe16(b + 18);
    if (b[4] != Class32 || b[5] != LittleEndian ||
        std::find(std::begin(V850Machines), std::end(V850Machines), machine) == std::end(V850Machines))
        return LoadBadFormat;
    ElfHeaderRec& h = ElfHeader;
    h.Machine = machine;
    h.PhOff = LoadLe32(b + 28);
    h.ShOff = LoadLe32(b + 32);
    h.PhNum = LoadLe16(b + 44);
    h.ShNum = LoadLe16(b + 48);
    h.ShStrNdx = LoadLe16(b + 50);
    // The tables must lie inside the file.
    if (h.ShOff && h.ShNum) {
        if (!InObjectFile(h.ShOff, uint32_t{h.ShNum} * ElfSectionHeaderSize)) return LoadBadFormat;
        if (h.ShStrNdx >= h.ShNum) return LoadBadFormat;
    }
    if (h.PhOff && h.PhNum && !InObjectFile(h.PhOff, uint32_t{h.PhNum} * ElfProgramHeaderSize)) return LoadBadFormat;
    return LoadOk;
}

uint16_t DwarfVersionFound() {
    uint16_t found = 0;
    // A unit begins with its length (all ones and 8 more bytes in the 64-bit
    // form) and its version.
    for (const FileRange* range : {&ElfSections.DebugInfo, &ElfSections.DebugLine}) {
        if (range->Size < 6) continue;
        uint8_t b[14];
        const uint32_t n = std::min<uint32_t>(range->Size, sizeof b);
        if (!ReadAt(HandleDebug, range->Offset, b, n)) continue;
        const bool wide = LoadLe32(b) == 0xFFFFFFFFu;
        if (wide && n < 14) continue;
        found = std::max(found, LoadLe16(b + (wide ? 12 : 4)));
    }
    return found;
}

int LoadElfSegments() {
    if (!ElfHeader.PhOff) return LoadOk;
    for (uint32_t i = 0; i < ElfHeader.PhNum; ++i) {
        ElfProgramHeader p;
        int r = ReadProgramHeader(i, p);
        char what[32];
        std::snprintf(what, sizeof what, "segment %u", static_cast<unsigned>(i));
        if (r == LoadOk && !Progress.Cancelled) r = DownloadBytes(p.Offset, p.FileSz, p.VAddr, what);
        if (r || Progress.Cancelled) return r;
    }
    return LoadOk;
}

void BuildSegmentMap() {
    SegmentMap.Count = 0;
    if (!ElfHeader.PhOff) return;
    for (uint32_t i = 0; i < ElfHeader.PhNum && SegmentMap.Count < SegmentMapMax; ++i) {
        ElfProgramHeader p;
        if (ReadProgramHeader(i, p)) return;
        if (p.VAddr != p.PAddr) SegmentMap.Records[SegmentMap.Count++] = {p.VAddr, p.PAddr, p.MemSz};
    }
}

uint32_t RunToLoadAddress(uint32_t address) {
    for (int i = 0; i < SegmentMap.Count; ++i) {
        const SegmentRec& s = SegmentMap.Records[i];
        if (address >= s.Run && address - s.Run < s.Size) return address - s.Run + s.Load;
    }
    return address;
}

namespace {
// A section a reload (or the second scan of kind 4) has recorded already.
bool InProgramCodeSection(const ElfSectionHeader& s) {
    for (const CodeSectionRec& c : ProgramCodeSections)
        if (c.Start == s.Addr && c.End == s.Addr + s.Size) return true;
    return false;
}
}  // namespace

int ScanElfSections(int download) {
    const ElfHeaderRec& h = ElfHeader;
    if (!h.ShOff || !h.ShNum) return LoadOk;
    ElfSectionHeader names;
    int r = ReadSectionHeader(h.ShStrNdx, names);
    if (r || Progress.Cancelled) return r;
    if (!InObjectFile(names.Offset, names.Size)) return LoadBadFormat;
    SetStringTable(names.Offset, names.Size);

    bool downloadEnded = false;   // kind 4: nothing after the debug section
    for (uint32_t i = 0; i < h.ShNum && !Progress.Cancelled; ++i) {
        ElfSectionHeader s;
        if ((r = ReadSectionHeader(i, s)) != LoadOk) return r;
        const char* name = nullptr;
        if (s.Type == ElfProgBits || s.Type == ElfVendorDebug || s.Type == ElfStrTab || s.Type == ElfVendorDebugInfo) {
            name = ReadStringTableEntry(s.Name);
            if (!name) return LoadBadFormat;
        }
        switch (s.Type) {
        case ElfProgBits:
        case ElfVendorDebug:
            if (s.Type == ElfProgBits && (s.Flags & ElfSectionExec) && s.Addr == 0 && s.Size) ElfSections.CodeAtZero = 1;
            if ((s.Flags & ElfSectionExec) && s.Size && s.Addr + s.Size > s.Addr && !InProgramCodeSection(s))
                ProgramCodeSections.push_back({s.Addr, s.Addr + s.Size});
            if (NameIs(name, ".vline", ".line")) {
                r = Record(ElfSections.Line, s);
            } else if (NameIs(name, ".vdebug", ".debug")) {
                r = Record(ElfSections.Debug, s);
                if (ToolchainKind == ToolchainG) downloadEnded = true;
            } else if (std::strncmp(name, ".debug_", 7) == 0 && RecordDebugSection(name, s, &r)) {
                // a debug section for the readers
            } else if (download && (s.Flags & ElfSectionAlloc) && LoadMode != LoadModeSymbolsOnly && !downloadEnded) {
                if (std::strcmp(name, ".text") == 0 && ElfSections.FirstCodeAddress == NoAddress) {
                    ElfSections.FirstCodeAddress = s.Addr;
                    ProgramCodeRange = {s.Addr, s.Addr + s.Size};
                }
                r = DownloadSection(name, s);
            }
            break;
        case ElfSymTab:
            // A table that runs past the end of the file gives the entries
            // that are there.
            if (!InObjectFile(s.Offset, s.Size)) {
                s.Size = s.Offset <= ObjectReader.FileSize ? ObjectReader.FileSize - s.Offset : 0;
                ElfSections.DamagedSymbols = 1;
            }
            r = Record(ElfSections.SymbolTable, s);
            ElfSections.SymbolCount = s.Size / ElfSymbolSize;
            break;
        case ElfStrTab:
            if (NameIs(name, ".strtab")) r = Record(ElfSections.StringTable, s);
            else if (NameIs(name, ".vdbstrtab")) r = Record(ElfSections.VdbStringTable, s);
            break;
        case ElfVendorDebugInfo:
            if (std::strncmp(name, ".debug_", 7) == 0) RecordDebugSection(name, s, &r);
            break;
        default:
            break;
        }
        if (r) return r;
    }
    return LoadOk;
}

int ReadElfSymbols() {
    const ElfSectionsRec& e = ElfSections;
    if (!e.StringTable.Size || !e.SymbolCount) return LoadOk;
    SetStringTable(e.StringTable.Offset, e.StringTable.Size);
    // The section a symbol is defined in, read once: a symbol without a
    // size names the rest of its section. A symbol outside its section's
    // addresses, or in a section the program does not occupy (the linker
    // puts symbols of its script there), names only its own address, as an
    // absolute one does.
    struct Span {
        bool Read = false;
        uint32_t Start = 0, End = 0;
    };
    std::vector<Span> sections(ElfHeader.ShNum);
    const auto extentOf = [&](uint32_t value, uint32_t size, uint32_t section) -> uint32_t {
        if (section == ElfSectionAbsolute) return 1;
        if (size) return size;
        if (section == 0 || section >= sections.size()) return 0;
        Span& span = sections[section];
        if (!span.Read) {
            span.Read = true;
            ElfSectionHeader s;
            if (ReadSectionHeader(section, s) == LoadOk && (s.Flags & ElfSectionAlloc) && s.Addr + s.Size >= s.Addr) {
                span.Start = s.Addr;
                span.End = s.Addr + s.Size;
            }
        }
        return value >= span.Start && value < span.End ? span.End - value : 1;
    };
    uint8_t group[SymbolGroup * ElfSymbolSize];
    for (uint32_t first = 0; first < e.SymbolCount; first += SymbolGroup) {
        const uint32_t count = std::min(SymbolGroup, e.SymbolCount - first);
        if (!ReadAt(HandleTables, e.SymbolTable.Offset + first * ElfSymbolSize, group, count * ElfSymbolSize)) {
            if (Progress.Cancelled) return LoadOk;
            ElfSections.DamagedSymbols = 1;   // the symbols read so far stay
            break;
        }
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* sym = group + i * ElfSymbolSize;
            const uint32_t binding = sym[12] >> 4;
            if (binding != 1 && binding != 2) continue;
            const char* name = ReadStringTableEntry(LoadLe32(sym));
            if (!name) {
                // A damaged entry: the others are read all the same.
                ElfSections.DamagedSymbols = 1;
                continue;
            }
            const uint32_t value = LoadLe32(sym + 4);
            if (ToolchainKind == ToolchainC) {
                if (name[0] == '.' && name[1] == '.') continue;
                if (ElfSymbolPass.AfterDwarf2) {
                    if (HasDebugSymbolAt(value)) continue;
                    if (name[0] == '_') ++name;
                }
            }
            if (!*name) continue;
            const uint32_t extent = extentOf(value, LoadLe32(sym + 8), LoadLe16(sym + 14));
            if (AddGlobalSymbol(name, value, 0, extent)) return LoadStoreFull;
        }
    }
    SortSymbolsByAddress();
    return LoadOk;
}

int LoadCommonTypeFile(const char* objectName) {
    const std::string path = CommonTypeDirectory(objectName) + CommonTypeFileName;
    const int32_t h = FileOpen(path.c_str(), 0);
    if (h < 0) return CommonTypeNotFound;
    const int result = ReadCommonTypes(h);
    FileClose(h);
    // The program is fine: the error is the common type file's, which is named.
    if (result != LoadOk) ScrPrintf("\n %s:", path.c_str());
    return result;
}

void ResetElfLoader() {
    ElfHeader = {};
    ProgramCodeSections.clear();
    ElfSections = {};
    SegmentMap = {};
    RomCopySymbols = {};
    ElfDebugReaders = {ReadVDebugInfo, ReadVLineSection, ReadDwarf1Info, ReadDwarf1SrcInfo};
}
