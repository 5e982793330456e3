#include "proginfo/loader.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "base/coroutine.h"
#include "base/guiblocks.h"
#include "base/output.h"
#include "base/parsestate.h"
#include "base/report.h"
#include "base/runstate.h"
#include "base/strings.h"
#include "base/syslayer.h"
#include "base/textscreen.h"
#include "core/codeview.h"
#include "core/consoleinput.h"
#include "core/plugin.h"
#include "proginfo/callframes.h"
#include "proginfo/coffloader.h"
#include "proginfo/elfloader.h"
#include "proginfo/modules.h"
#include "proginfo/scopes.h"
#include "proginfo/sourcefiles.h"
#include "proginfo/symbols.h"
#include "proginfo/symstore.h"
#include "proginfo/types.h"
#include "proginfo/watches.h"
#include "target/breakpoints.h"
#include "target/calllayer.h"
#include "target/hwsettings.h"
#include "target/memaccess.h"
#include "target/progress.h"
#include "target/targetinit.h"
#include "target/tracedisplay.h"

LoaderStateRec LoaderState = {};
ObjectReaderRec ObjectReader = {};

namespace {

constexpr uint8_t HighlightOn = 0xFF;
constexpr uint8_t HighlightOff = 0xFE;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Offset of the file-name part: after the last separator or drive colon,
// double-byte characters passed over whole (their second byte may be "\").
size_t FileNamePart(const std::string& name) {
    size_t start = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        if (IsDoubleByteLead(static_cast<uint8_t>(name[i])) && i + 1 < name.size()) {
            ++i;
            continue;
        }
        if (IsSeparator(name[i]) || name[i] == ':') start = i + 1;
    }
    return start;
}

bool BeginsNoCase(const std::string& text, const char* word) {
    const size_t n = std::strlen(word);
    if (text.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if ((text[i] & 0xDF) != (word[i] & 0xDF)) return false;
    return true;
}

// A relative name with the base directory in front (none while the base is
// the current directory).
std::string WithBaseDir(const std::string& name) {
    char full[SourcePathSize * 2 + 8];
    if (name.size() >= sizeof full) return name;
    std::snprintf(full, sizeof full, "%s", name.c_str());
    PrependBaseDir(full, sizeof full);
    return full;
}

bool FileExists(const std::string& name) {
    const int32_t h = FileOpen(WithBaseDir(name).c_str(), 0);
    if (h < 0) return false;
    FileClose(h);
    return true;
}

// The name with the tool chain's extension: kind 5 tries ".elf"; otherwise a
// name without extension gets ".out", and one whose extension is not OUT gets
// it when such a file exists.
std::string ApplyExtensionRules(const std::string& name) {
    const size_t part = FileNamePart(name);
    const size_t dot = name.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot >= part;
    const std::string extension = hasExtension ? name.substr(dot + 1) : std::string();
    if (ToolchainKind == ToolchainCW && (!hasExtension || !BeginsNoCase(extension, "ELF"))) {
        if (FileExists(name + ".elf")) return name + ".elf";
    }
    if (!hasExtension) return name + ".out";
    if (!BeginsNoCase(extension, "OUT") && FileExists(name + ".out")) return name + ".out";
    return name;
}

// System calls off: the entry's emulator break goes, and the entry with it.
void SwitchSysCallsOff() {
    if (SysCallEntry) TgtRemoveBreakpoint(SysCallEntry);
    RunKind = RunKindNone;
    SysCallEntry = 0;
}

// The loader of the tool-chain kind.
int32_t RunLoader(const char* name, uint16_t flags) {
    const int32_t result = ToolchainKind == ToolchainN ? LoadElfFile(name, flags) : LoadCoffFile(name, flags);
    InvalidateScopeIndex();   // the readers may have finished records in place
    InvalidateModuleIndex();
    return result;
}

// The loaders keep the program's code range as start and end; the rest of
// the debugger as start and length.
void CodeRangeToEnd() {
    CodeRangeRec& r = ProgramCodeRange;
    if (r.Start != RangeListMark) r.Length = r.Start + r.Length;
}
void CodeRangeToLength() {
    CodeRangeRec& r = ProgramCodeRange;
    if (r.Start != RangeListMark) r.Length = r.Length >= r.Start ? r.Length - r.Start : 0;
}

// Debug information of a DWARF version the readers do not take: the program
// loaded with its ELF symbols only, and the user learns why and what to do.
void ReportUnreadDwarf(uint16_t version) {
    static constexpr TextPair Text = {
        "デバッグ情報は DWARF %u です。このデバッガが読むのは DWARF 1 と 2 です"
        "(-gdwarf-2 -gstrict-dwarf でコンパイルしてください)。シンボルだけを読み込みました",
        "The debug information is DWARF %u; this debugger reads DWARF 1 and 2 "
        "(compile with -gdwarf-2 -gstrict-dwarf). Only the symbols were loaded"};
    char text[512];
    std::snprintf(text, sizeof text, PairText(Text), static_cast<unsigned>(version));
    ShowErrorBox(0, text);
}

// A box, as for any error of the load: the debug information's part that
// failed, and that the program runs with its ELF symbols.
void ReportDamagedDebugInfo(const char* part) {
    static constexpr TextPair Text = {
        "デバッグ情報のフォーマットが不正です (%s)。ELF のシンボルだけを読み込みました",
        "The debug information is damaged (%s). Only the ELF symbols were loaded"};
    char text[512];
    std::snprintf(text, sizeof text, PairText(Text), part);
    ShowErrorBox(0, text);
}

// A symbol table read in part: the error box names it.
void ReportDamagedSymbolTable() {
    static constexpr TextPair Text = {
        "ELF のシンボルテーブルのフォーマットが不正です (.symtab)。読めたシンボルだけを読み込みました",
        "The ELF symbol table is damaged (.symtab). Only the symbols that could be read were loaded"};
    ShowErrorBox(0, PairText(Text));
}

// The sections the download could not write, named in one error box.
void ReportUnwrittenSections() {
    if (UnwrittenSections.empty()) return;
    static constexpr TextPair Text = {"ターゲットのメモリに書き込めなかったセクションがあります:",
                                      "Sections not written into target memory:"};
    std::string text = PairText(Text);
    for (const std::string& line : UnwrittenSections) text += "\n" + line;
    UnwrittenSections.clear();
    ShowErrorBox(0, text.c_str());
}

// A file that no loader takes for a program (a text file, say).
void ReportNotAProgram(const char* name) {
    static constexpr TextPair Text = {"\n %s: プログラムのファイルではありません", "\n %s: not a program file"};
    char text[1200];
    std::snprintf(text, sizeof text, PairText(Text), name);
    ReportErrorText(text);
}

uint32_t FindMainSymbol() {
    const uint32_t n = FindSymbolByName("main", LookupExact);
    return n ? n : FindSymbolByName("_main", LookupExact);
}

// The directory part of a name, with its separator.
std::string DirectoryPart(const std::string& name) { return name.substr(0, FileNamePart(name)); }

void LoadStringWindow(uint32_t offset) {
    StringWindowRec& w = ObjectReader.Strings;
    const uint32_t n = std::min(StringWindowSize, w.TableSize - offset);
    w.First = offset;
    SeekObjectFile(HandleStrings, w.TableOffset, offset);
    w.Valid = ReadObjectFile(HandleStrings, w.Data, n);
    w.Data[w.Valid] = 0;
}

}  // namespace

// ------------------------------------------------------------ reading machinery

int32_t OpenObjectFile(const char* name) {
    ObjectReaderRec& r = ObjectReader;
    for (int i = 0; i < ObjectHandleCount; ++i) {
        const int32_t h = FileOpen(name, 0);
        if (h < 0) {
            CloseObjectFile();
            return LoadNotOpened;
        }
        r.Handles[i] = h;
    }
    const int32_t size = FileSeek(r.Handles[HandleTables], 0, 2);
    FileSeek(r.Handles[HandleTables], 0, 0);
    r.FileSize = size > 0 ? static_cast<uint32_t>(size) : 0;
    r.BytesRead = 0;
    return LoadOk;
}

void CloseObjectFile() {
    for (int32_t& h : ObjectReader.Handles) {
        if (h > 0) FileClose(h);
        h = 0;
    }
}

bool InObjectFile(uint32_t offset, uint32_t size) {
    return offset <= ObjectReader.FileSize && size <= ObjectReader.FileSize - offset;
}

uint32_t ReadObjectFile(int handle, void* buffer, uint32_t count) {
    ObjectReaderRec& r = ObjectReader;
    if (Progress.Cancelled || handle < 0 || handle >= ObjectHandleCount || r.Handles[handle] <= 0) return 0;
    const int32_t n = FileRead(r.Handles[handle], buffer, count);
    if (n <= 0) return 0;
    if (handle == HandleStrings || handle == HandleContents) {
        r.BytesRead += static_cast<uint32_t>(n);
        const uint32_t size = r.FileSize ? r.FileSize : 1;
        const uint32_t percent = size < 100 ? static_cast<uint32_t>(uint64_t{r.BytesRead} * 100 / size)
                                            : r.BytesRead / (size / 100);
        if (percent < 100) UpdateProgressPercent(static_cast<int>(percent));
    }
    return static_cast<uint32_t>(n);
}

int TakeObjectBytes(int handle, uint32_t offset, uint32_t size, ObjectBytes& bytes, bool sequential) {
    bytes = {nullptr, 0};
    if (Progress.Cancelled || handle < 0 || handle >= ObjectHandleCount || ObjectReader.Handles[handle] <= 0 ||
        !InObjectFile(offset, size))
        return ObjectBytesShort;
    if (!size) return ObjectBytesOk;
    // Mapped, the file's pages are used as they are: no copy and no fresh
    // memory to fill, which is most of the cost of reading a large program.
    if (auto mapped = FileMapRange(ObjectReader.Handles[handle], offset, size, !sequential)) {
        bytes = {std::move(mapped), size, true};
        return ObjectBytesOk;
    }
    std::shared_ptr<uint8_t[]> copy;
    try {
        copy = std::make_shared_for_overwrite<uint8_t[]>(size);
    } catch (const std::bad_alloc&) {
        return ObjectBytesNoMemory;
    }
    if (SeekObjectFile(handle, offset, 0) < 0 || FileRead(ObjectReader.Handles[handle], copy.get(), size) !=
                                                     static_cast<int32_t>(size))
        return ObjectBytesShort;
    bytes = {std::shared_ptr<const uint8_t>(copy, copy.get()), size};
    return ObjectBytesOk;
}

void DropObjectBytes(ObjectBytes& bytes, uint32_t done) {
    done = std::min(done, bytes.Size);
    if (!bytes.Mapped || !bytes.Data || done <= bytes.Dropped) return;
    if (done - bytes.Dropped < ObjectDropPiece && done < bytes.Size) return;
    // Only what was read since the last time: each call walks the pages it
    // is given, and the whole range again at each piece made a long section
    // cost a quadratic number of page-table steps.
    FileMapDrop(bytes.Data.get() + bytes.Dropped, done - bytes.Dropped);
    bytes.Dropped = done;
}

const uint8_t* ObjectWindow::At(uint32_t at, uint32_t count) {
    if (at > size_ || count > size_ - at) return nullptr;
    if (at >= from_ && at - from_ <= held_ && count <= held_ - (at - from_)) return bytes_.data() + (at - from_);
    const uint32_t take = std::min(std::max(count, piece_), size_ - at);
    held_ = 0;
    try {
        if (bytes_.size() < take) bytes_.resize(take);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (handle_ < 0 || handle_ >= ObjectHandleCount || ObjectReader.Handles[handle_] <= 0 ||
        SeekObjectFile(handle_, offset_ + at, 0) < 0 ||
        FileRead(ObjectReader.Handles[handle_], bytes_.data(), take) != static_cast<int32_t>(take))
        return nullptr;
    from_ = at;
    held_ = take;
    return bytes_.data();
}

int32_t SeekObjectFile(int handle, uint32_t offset, uint32_t extra) {
    if (handle < 0 || handle >= ObjectHandleCount || ObjectReader.Handles[handle] <= 0) return -1;
    const uint64_t position = uint64_t{offset} + extra;
    if (position > INT32_MAX) return -1;
    return FileSeek(ObjectReader.Handles[handle], static_cast<int32_t>(position), 0);
}

namespace {

// The bytes after the valid ones read as zero. Those past the valid bytes of
// before are zero already (the buffer starts zeroed): only the ones between
// are written, so that a small file leaves most of the buffer untouched.
void ClearAfterValid(LoadBufferRec& b, uint32_t validBefore) {
    const uint32_t end = std::min(std::max(validBefore, b.Valid), b.Size);
    if (b.Valid < end) std::fill(b.Data.begin() + b.Valid, b.Data.begin() + end, 0);
}

}  // namespace

uint32_t AllocLoadBuffer() {
    LoadBufferRec& b = LoadBuffer;
    if (b.Data.empty()) {
        b.Data = ZeroedTable<uint8_t>(LoadBufferSize);
        b.Valid = 0;
    }
    b.Size = static_cast<uint32_t>(b.Data.size());
    return b.Size;
}

void ReleaseLoadBuffer() {}

void SeekLoadBuffer(uint32_t position) {
    LoadBufferRec& b = LoadBuffer;
    if (!b.Size) return;
    b.FilePos = position;
    b.Cursor = 0;
    const uint32_t before = b.Valid;
    b.Valid = SeekObjectFile(b.Handle, position, 0) >= 0 ? ReadObjectFile(b.Handle, b.Data.data(), b.Size) : 0;
    ClearAfterValid(b, before);
}

void AdvanceLoadBuffer() {
    LoadBufferRec& b = LoadBuffer;
    if (!b.Size) return;
    if (b.Cursor >= b.Size) {
        SeekLoadBuffer(b.FilePos + b.Cursor);
        return;
    }
    if (b.Size - b.Cursor > LoadBufferKeep) return;
    const uint32_t shift = b.Size - LoadBufferKeep;
    std::memmove(b.Data.data(), b.Data.data() + shift, LoadBufferKeep);
    b.FilePos += shift;
    b.Cursor -= shift;
    const uint32_t kept = b.Valid > shift ? b.Valid - shift : 0;
    uint32_t added = 0;
    if (kept == LoadBufferKeep && SeekObjectFile(b.Handle, b.FilePos, LoadBufferKeep) >= 0)
        added = ReadObjectFile(b.Handle, b.Data.data() + LoadBufferKeep, b.Size - LoadBufferKeep);
    const uint32_t before = b.Valid;
    b.Valid = kept + added;
    ClearAfterValid(b, before);
}

void SetStringTable(uint32_t fileOffset, uint32_t size) {
    StringWindowRec& w = ObjectReader.Strings;
    w.TableOffset = fileOffset;
    w.TableSize = size;
    w.First = 0;
    w.Valid = 0;
    w.Current = 0;
    w.Data[0] = 0;
    if (size) LoadStringWindow(0);
}

const char* ReadStringTableEntry(uint32_t offset) {
    StringWindowRec& w = ObjectReader.Strings;
    if (offset >= w.TableSize) return nullptr;
    if (offset < w.First || offset > w.First + w.Valid || (offset != w.Current && offset == w.First + w.Valid))
        LoadStringWindow(offset);
    uint32_t at = offset - w.First;
    // Near the window's end the rest moves to the front and the window is
    // filled up behind it, so that a name of up to 512 bytes is whole.
    if (w.Valid - at <= StringNameMax && w.First + w.Valid < w.TableSize) {
        const uint32_t rest = w.Valid - at;
        std::memmove(w.Data, w.Data + at, rest);
        w.First = offset;
        const uint32_t want = std::min(StringWindowSize - rest, w.TableSize - (w.First + rest));
        uint32_t added = 0;
        if (SeekObjectFile(HandleStrings, w.TableOffset, w.First + rest) >= 0)
            added = ReadObjectFile(HandleStrings, w.Data + rest, want);
        w.Valid = rest + added;
        w.Data[w.Valid] = 0;
        at = 0;
    }
    static char name[StringNameMax + 1];
    const uint32_t length = static_cast<uint32_t>(strnlen(w.Data + at, std::min(StringNameMax, w.Valid - at)));
    std::memcpy(name, w.Data + at, length);
    name[length] = 0;
    w.Current = offset + length + 1;
    return name;
}

// ------------------------------------------------------------ record builders

uint32_t* TypeNumberSlot(uint32_t key) {
    const ObjectReaderRec& r = ObjectReader;
    uint32_t index;
    switch (r.TypeKeyMode) {
    case TypeKeyCoff: index = key / 2; break;
    case TypeKeyDwarf1: index = key / 10; break;
    case TypeKeyVDebug: index = key / 16; break;
    default:
        if (key < r.TypeKeyBase) return nullptr;
        index = key - r.TypeKeyBase;
        break;
    }
    if ((index >> 13) >= SymbolStore.TypeMapPageCount) return nullptr;
    return TypeMapSlot(index);
}

int PutTypeNumber(uint8_t* text, uint32_t value) {
    if (value < 256) {
        text[0] = 0x88;
        text[1] = static_cast<uint8_t>(value);
        return 2;
    }
    if (value < 65536) {
        text[0] = 0x89;
        text[1] = static_cast<uint8_t>(value);
        text[2] = static_cast<uint8_t>(value >> 8);
        return 3;
    }
    text[0] = 0x90;
    for (int i = 0; i < 4; ++i) text[1 + i] = static_cast<uint8_t>(value >> (8 * i));
    return 5;
}

int PutCountedName(uint8_t* text, const char* name) {
    const size_t length = std::min<size_t>(std::strlen(name), 255);
    text[0] = static_cast<uint8_t>(length);
    std::memcpy(text + 1, name, length);
    return static_cast<int>(length) + 1;
}

int AddScopeSymbol(uint16_t kind, uint32_t value, uint32_t type, const char* name) {
    if (!name || !*name) return 0;
    const NameHandle handle = StoreName(name);
    if (!handle) return 1;
    ScopeEntry e{};
    e.Kind = kind;
    e.Where = value;
    e.Type = type;
    e.Name = handle;
    return AddScopeRecord(e) ? 1 : 0;
}

uint32_t SetGlobalSymbolType(uint32_t type, uint32_t address, const char* name, uint32_t* found) {
    SymbolEntry* e = nullptr;
    if (found) *found = 0;
    if (name && *name) {
        const uint32_t n = FindSymbolByName(name, LookupLoose);
        if (n) {
            e = GlobalSymbolRecord(n - 1);
            if (found) *found = n;
        } else if (ToolchainKind == ToolchainCW) {
            if (AddGlobalSymbol(name, address, type)) return 0;
            // The only symbol of that name: the one just added, at the end.
            if (found) *found = SymbolTable.Count;
            return type;
        }
    } else {
        SortSymbolsByAddress();
        const uint32_t position = SymbolIndexAt(address);
        if (position) {
            e = SymbolByAddrIndex(position - 1);
            if (e->Value != address) e = nullptr;
        }
    }
    if (!e) return 0;
    if (e->Value != address && ToolchainKind != ToolchainN) return e->Type;
    e->Type = type;
    return type;
}

bool PrepareTypeMapSlots(uint32_t slots) {
    const uint32_t pages = (slots + TypesPerPage - 1) / TypesPerPage;
    if (pages > SymbolStore.TypeMapPages.size()) return false;
    for (uint32_t i = 0; i < pages; ++i) {
        StorePage& page = SymbolStore.TypeMapPages[i];
        if (!page) page = AllocStorePage();
        if (!page) return false;
        // Only the slots asked for: a unit of a few kilobytes would
        // otherwise clear a whole page for each unit of the program.
        const uint32_t used = std::min(slots - i * TypesPerPage, TypesPerPage);
        std::memset(PagePtr(page), 0, used * sizeof(uint32_t));
        if (SymbolStore.TypeMapPageCount <= i) SymbolStore.TypeMapPageCount = static_cast<uint16_t>(i + 1);
    }
    return true;
}

bool FailReading(int& result, int failure) {
    if (!result) result = failure;
    return false;
}

uint32_t SlotTypeNumber(int& result, uint32_t index) {
    uint32_t* slot = TypeMapSlot(index);
    if (!slot) return FailReading(result, LoadStoreFull), 0;
    if (!*slot) *slot = NewTypeNumber();
    return *slot;
}

bool StoreTypeBytes(int& result, uint32_t type, const std::vector<uint8_t>& bytes) {
    if (!type) return false;
    if (bytes.size() + 2 >= StorePageSize) return FailReading(result, LoadBadFormat);
    if (AddTypeRecord(type - FirstTypeNumber, bytes.data() + bytes.size(), bytes.data(), 0))
        return FailReading(result, LoadStoreFull);
    return true;
}

bool AddScopeEntry(int& result, uint16_t kind, uint32_t where, uint32_t type, uint32_t length, const char* name,
                   uint32_t extra) {
    ScopeEntry s{};
    s.Kind = kind;
    s.Where = where;
    s.Type = type;
    s.Length = length;
    s.Name = name ? StoreName(name) : 0;
    s.Extra = extra;
    if ((name && !s.Name) || AddScopeRecord(s)) return FailReading(result, LoadStoreFull);
    return true;
}

void WidenProgramCodeRange(uint32_t low, uint32_t high) {
    // While a program loads, the range's length field holds its end; an end
    // of 0 is a range not begun. A function at address 0 starts the range
    // there like any other.
    if (ProgramCodeRange.Length == 0 || low < ProgramCodeRange.Start) ProgramCodeRange.Start = low;
    if (high != 0xFFFFFFFFu && high > ProgramCodeRange.Length) ProgramCodeRange.Length = high;
}

// ------------------------------------------------------------ the load

int32_t CheckProgramFile(const char* name) {
    const int32_t opened = OpenObjectFile(name);
    if (opened != LoadOk) return opened;
    uint8_t magic[4] = {};
    const bool elf = ReadObjectFile(HandleTables, magic, sizeof magic) == sizeof magic && magic[1] == 'E' &&
                     magic[2] == 'L' && magic[3] == 'F';
    // The header readers of the loaders: what they refuse, the load refuses.
    int32_t r = elf ? ReadElfHeader() : ToolchainKind == ToolchainN ? LoadBadFormat : ReadCoffHeader();
    CloseObjectFile();
    return !elf && r == LoadBadFormat ? LoadNotAProgram : r;
}

ProgramFileStamp ProgramFileStampOf(const char* name) {
    ProgramFileStamp stamp{};
    if (!FileSizeAndTime(name, &stamp.Size, &stamp.Time)) return {};
    return stamp;
}

uint16_t LoadModeFromCommand() {
    const char* p = ArgParseState.Ptr;
    if (p <= DispatcherBuffer || p > DispatcherBuffer + sizeof DispatcherBuffer) return LoadModePlain;
    do {
        --p;
    } while (p > DispatcherBuffer && static_cast<uint8_t>(*p) <= ' ');
    switch (*p & 0xDF) {
    case 'A': return LoadModeAdd;
    case 'S': return LoadModeSymbolsOnly;
    case 'P': return LoadModeReload;
    default: return LoadModePlain;
    }
}

void ReportLoadResult(int32_t result) {
    switch (result) {
    case LoadOk:
    case LoadTargetError: return;
    case LoadNotOpened: ReportError(MsgFileNotFound); return;
    case LoadBufferTooSmall: ReportError(MsgDiskFull); return;
    case LoadNotAProgram: ReportError(MsgFileFormat); return;
    // LoadNoDebugInfo, LoadBadFormat and LoadStoreFull have the three
    // debug-information messages in the same order.
    default: ReportError(static_cast<uint16_t>(MsgNoDebugInfo + (result - LoadNoDebugInfo))); return;
    }
}

void LoadProgramFile(const char* name) {
    // A reload of a file that changed since it was loaded (the program was
    // rebuilt): its code no longer matches the symbols, lines and types kept,
    // so the program is read whole, the user's break points and watches kept
    // by their text.
    const ProgramFileStamp stamp = ProgramFileStampOf(name);
    const bool rebuilt = LoadMode == LoadModeReload && !(stamp == LoaderState.Stamp);
    ElfSections.UnreadDwarfVersion = 0;
    UnwrittenSections.clear();
    ElfSections.DamagedSymbols = 0;
    std::vector<KeptWatch> keptWatches;
    const bool keptBreaks = rebuilt && UserBreakPointCount() > 0;
    const char* damagedPart = nullptr;
    if (rebuilt) {
        TipPlugin.TipNtcStsChg(TipProgramLoaded);
        keptWatches = KeepWatches();
        LoadMode = LoadModePlain;
    }
    if (LoadMode == LoadModeReload) {
        // The tool-integration plug-in hears of the reload. The command runs
        // inside the core, so the entry is called as it stands, without the
        // switch to the user-interface stack; without a plug-in it is the stub.
        TipPlugin.TipNtcStsChg(TipProgramLoaded);
        CodeRangeToEnd();
        const int32_t r = RunLoader(name, 0);
        CodeRangeToLength();
        if (r) {
            ReportLoadResult(r);
            LoadFailed = 1;
            return;
        }
    } else {
        SaveBreakPoints(1);
        if (LoadMode != LoadModeAdd) {
            ResetProgramInfo();
            ResetCallFrames();
            ElfHeader.Machine = 0;
            ProgramCodeSections.clear();
            ProgramCodeRange = {0, 0};
            MainSymbol = 0;
            HasLineInfo = 0;
        }
        CodeRangeToEnd();
        int32_t r = RunLoader(name, ElfReadSymbols);
        CodeRangeToLength();
        damagedPart = ElfSections.DamagedDebugPart;
        if (r == LoadBadFormat && damagedPart && LoadMode != LoadModeAdd) {
            // Damaged debug information: what was read of it is dropped and
            // the program is loaded again with its ELF symbols only, which
            // still serve break points and G by function name.
            ResetProgramInfo();
            ProgramCodeRange = {0, 0};
            CodeRangeToEnd();
            r = RunLoader(name, ElfReadSymbols | ElfSkipDebugInfo);
            CodeRangeToLength();
        } else {
            damagedPart = nullptr;
        }
        if (r) {
            ReportLoadResult(r);
            if (r == LoadStoreFull) SymbolStore.Overflow = 1;   // no scope searches on a partial store
            LoadFailed = 1;
        }
        // Whatever the result: no break points, no system calls, no status.
        RemoveAllBreakpoints();
        ClearBreakPointTable();
        SwitchSysCallsOff();
        StatusWord = 0;
        // The access breaks and events set for the old program go too (all
        // items, clear mode 2), with the core marked inactive for the calls.
        {
            constexpr uint32_t AllSettingsItems = 0xFFFF;
            const uint32_t active = CoreActive;
            CoreActive = 0;
            AbpSettings(nullptr, AllSettingsItems, SettingsClear, 2);
            EventSettings(nullptr, AllSettingsItems, SettingsClear, 2);
            CoreActive = active;
        }
        // The watches' texts lived in the store that was just reset.
        ClearWatches();
        if (LoadFailed || Progress.Cancelled) return;
        HasLineInfo = ModuleTable.Count != 0;
        if (keptBreaks) ReplaySavedBreakPoints();
        if (rebuilt) RestoreWatches(keptWatches);
    }
    LoaderState.Stamp = stamp;
    // The trace's frames are the old program's: not shown as this one's.
    MarkTraceOfEarlierRun(true);
    const std::string directory = DirectoryPart(name);
    std::snprintf(ObjectDirectory, sizeof ObjectDirectory, "%s", directory.c_str());
    SetBaseDirectory(directory.c_str());
    TargetMemoryChanged();
    SortSymbolsByAddress();
    MainSymbol = static_cast<int32_t>(FindMainSymbol());
    // In source view with line information the default source file is shown;
    // otherwise disassembly at the PC.
    if (CodeViewMode == CodeViewSource && HasLineInfo && DefaultSourceName[0])
        ShowModuleSource(DefaultSourceModule);
    else
        ShowDisassemblyView();
    RequestWindowRefresh();
    if (ElfSections.UnreadDwarfVersion) ReportUnreadDwarf(ElfSections.UnreadDwarfVersion);
    if (ElfSections.DamagedSymbols && !LoadFailed) ReportDamagedSymbolTable();
    if (damagedPart) ReportDamagedDebugInfo(damagedPart);
    ReportUnwrittenSections();
}

void LoadProgramCommand() {
    if (TargetRunState & TargetRunning) {
        ReportError(MsgTargetRunning);
        return;
    }
    LoadMode = LoadModeFromCommand();

    const char* p = SkipBlanks();
    std::string argument(p);
    while (!argument.empty() && static_cast<uint8_t>(argument.back()) <= ' ') argument.pop_back();
    if (argument.empty()) {
        if (!LastLoadName[0]) {
            ConsolePutc('\n');
            ReportError(MsgFileNotFound);
            return;
        }
        argument = LastLoadName;
        // The question needs a key; a service called by a window (the reload
        // and the program named at start-up) loads without asking.
        if (CoreActive) {
            ScrPrintf(" %c%s%c\nSure ? (Y/N) ", HighlightOn, argument.c_str(), HighlightOff);
            const int key = GetInputChar();
            ConsolePutc(key);
            if (key != 'Y' && key != 'y') return;
        }
    } else {
        // A name that cannot be remembered whole is not loaded under a cut name.
        if (argument.size() >= LoadNameSize) {
            ConsolePutc('\n');
            ReportError(MsgFileNotFound);
            return;
        }
    }

    const bool consolePercent = ProgressState == ProgressIdle;
    if (consolePercent) {
        ConsolePutc('\n');
        YieldToGui();
    }
    OpenProgress(argument.c_str());
    const std::string name = WithBaseDir(ApplyExtensionRules(argument));
    if (consolePercent) ScrPrintf("Load %s\n", name.c_str());

    // The new file is opened and checked before anything of the program
    // loaded now is discarded: a mistyped name or a file that is no program
    // leaves the session as it was, the last load's name included.
    if (const int32_t check = CheckProgramFile(name.c_str()); check != LoadOk) {
        if (check == LoadNotAProgram) ReportNotAProgram(name.c_str());
        else ReportLoadResult(check);
        LoadFailed = 1;
        ArgParseState.ErrorFlag = 1;
        CloseProgress(ArgParseState.ErrorFlag);
        return;
    }
    std::snprintf(LastLoadName, LoadNameSize, "%s", argument.c_str());
    LoadFailed = 0;
    LoadProgramFile(name.c_str());
    if (!LoadFailed) UpdateProgressPercent(100);

    ArgParseState.ErrorFlag = static_cast<uint16_t>(LoadFailed);
    if (LoadFailed || Progress.Cancelled) {
        if (Progress.Cancelled) ArgParseState.ErrorFlag = 0;
        ResetProgramInfo();
        ProgramCodeRange = {0, 0};
        MainSymbol = 0;
        HasLineInfo = 0;
        LastLoadName[0] = 0;
        ShowDisassemblyView();
    }
    CloseProgress(ArgParseState.ErrorFlag);
}

void CmdL() {
    ProgressState = ProgressIdle;
    LoadProgramCommand();
    if (LoadMode == LoadModePlain && !ArgParseState.ErrorFlag && CoreActive) {
        GuiRequest.Code = ReqReleaseFixed;
        YieldToGui();
    }
}

std::vector<std::string> UnwrittenSections;

namespace {
void NoteUnwritten(const char* what, uint32_t first, uint32_t last, const TextPair& why) {
    char text[256];
    std::snprintf(text, sizeof text, "%s %08lX-%08lX%s", what && *what ? what : "?", static_cast<unsigned long>(first),
                  static_cast<unsigned long>(last), PairText(why));
    UnwrittenSections.push_back(text);
}
constexpr TextPair WrapsText = {" (FFFFFFFF を越えます)", " (wraps past FFFFFFFF)"};
constexpr TextPair UnmappedText = {" (メモリマップの外)", " (outside the memory map)"};
}  // namespace

int DownloadObjectBytes(int handle, uint32_t offset, uint32_t size, uint32_t address, uint32_t piece,
                        const char* what) {
    if (!InObjectFile(offset, size)) return LoadBadFormat;
    if (!size) return LoadOk;
    // A section that runs past the top of the address space would go on at
    // address 0, over whatever lies there: it is refused whole.
    if (uint64_t{address} + size > 0x100000000ull) {
        NoteUnwritten(what, address, static_cast<uint32_t>(address + size - 1), WrapsText);
        return LoadOk;
    }
    uint32_t unmappedFirst = 0, unmappedLast = 0;
    bool unmapped = false;
    if (SeekObjectFile(handle, offset, 0) < 0) return LoadBadFormat;
    // A large section wholly inside the map (a program's code): the unit
    // can take memory for all of it at once.
    constexpr uint32_t AnnounceFromSize = 2u << 20;
    if (bool mapped = false; size >= AnnounceFromSize && MapRunLength(address, size, &mapped) == size && mapped)
        AnnounceDownload(address, size);
    // The bytes come through one buffer in large reads: fresh memory for a
    // whole section costs more than the copy.
    constexpr uint32_t DownloadReadSize = 0x10000;
    static std::vector<uint8_t> buffer(DownloadReadSize);
    piece = std::clamp<uint32_t>(piece, 1, DownloadPieceMax);
    for (uint32_t done = 0; done < size;) {
        const uint32_t chunk = std::min(DownloadReadSize, size - done);
        if (ReadObjectFile(handle, buffer.data(), chunk) != chunk) return Progress.Cancelled ? LoadOk : LoadBadFormat;
        for (uint32_t at = 0; at < chunk;) {
            // Bytes outside the configuration's memory map are not sent: the
            // target has no memory there to take them.
            bool mapped = true;
            const uint32_t n = MapRunLength(address + done + at, std::min(piece, chunk - at), &mapped);
            if (mapped && WriteTargetBlock(buffer.data() + at, address + done + at, static_cast<uint16_t>(n))) {
                if (Progress.Cancelled) return LoadOk;
                if (CoreActive) ReportError(MsgEmulatorText);   // the emulator's own text
                return LoadTargetError;
            }
            if (!mapped && n) {
                if (!unmapped) unmappedFirst = address + done + at;
                unmapped = true;
                unmappedLast = address + done + at + n - 1;
            }
            at += n;
        }
        done += chunk;
    }
    if (unmapped) NoteUnwritten(what, unmappedFirst, unmappedLast, UnmappedText);
    return LoadOk;
}

void ResetLoaderState() {
    CloseObjectFile();
    LoaderState = {};
    ObjectReader = {};
    UnwrittenSections.clear();
}
