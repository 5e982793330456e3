#include "proginfo/modules.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/coroutine.h"
#include "base/startupsettings.h"
#include "base/syslayer.h"
#include "proginfo/symbols.h"

ModuleTableRec ModuleTable;
char DefaultSourceName[256];
uint32_t DefaultSourceModule;
LineLookupRec LineLookup;
char LineFileName[1024];
uint32_t AddressOfLineRecord;
uint32_t AddressOfLineSecond;

namespace {

// Compilation directories by module number ("" where none was named).
std::vector<std::string> ModuleCompDirs;
// A line page holds LinesPerPage records. A narrow page keeps each as its
// address counted from the page's first address and its line, 4 bytes; a
// wide page keeps the whole LineEntry. A page is narrow while its records
// fit, and is widened (copied into a wide page) when one does not.
struct NarrowLine {
    uint16_t Offset;
    uint16_t Line;
};
constexpr uint32_t NarrowLinePageSize = LinesPerPage * sizeof(NarrowLine);

struct LinePageRec {
    uint32_t Ref;    // store reference of the page
    uint32_t Base;   // a narrow page: the address its records count from
    bool Wide;
};

// The line pages of each module, by the module's LinePageList: most modules
// have one or two pages, so the lists stay outside the module records.
std::vector<std::vector<LinePageRec>> ModuleLinePages;

bool FitsNarrow(const LinePageRec& p, const LineEntry& e) {
    return e.Line <= 0xFFFF && e.Address - p.Base <= 0xFFFF;
}

LinePageRec& LinePageOf(const ModuleEntry* m, uint32_t n) {
    return ModuleLinePages[m->LinePageList][n / LinesPerPage];
}

LineEntry ReadLine(const LinePageRec& p, uint32_t i) {
    const uint8_t* page = StoreRefPtr(p.Ref);
    if (p.Wide) return reinterpret_cast<const LineEntry*>(page)[i];
    const NarrowLine r = reinterpret_cast<const NarrowLine*>(page)[i];
    return LineEntry{r.Line, p.Base + r.Offset};
}

// Copies a narrow page into a wide one; false when the store has no room.
bool WidenLinePage(LinePageRec& p) {
    uint32_t ref = 0;
    auto* wide = reinterpret_cast<LineEntry*>(AllocStoreBytes(&ref, LinePageSize));
    if (!wide) return false;
    for (uint32_t i = 0; i < LinesPerPage; ++i) wide[i] = ReadLine(p, i);
    p = LinePageRec{ref, 0, true};
    return true;
}

// Writes record i of a page, widening the page when the record does not fit
// it narrow; false when the store has no room for that.
bool WriteLine(LinePageRec& p, uint32_t i, const LineEntry& e) {
    if (!p.Wide && !FitsNarrow(p, e) && !WidenLinePage(p)) return false;
    uint8_t* page = StoreRefPtr(p.Ref);
    if (p.Wide)
        reinterpret_cast<LineEntry*>(page)[i] = e;
    else
        reinterpret_cast<NarrowLine*>(page)[i] =
            NarrowLine{static_cast<uint16_t>(e.Address - p.Base), static_cast<uint16_t>(e.Line)};
    return true;
}

constexpr int ModuleNameMax = 255;

uint8_t Upper(uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 0x20) : c; }

// Appends text to a module name being formed, within ModuleNameMax bytes.
void AppendName(char* out, size_t& n, const char* text) {
    for (; *text && n < ModuleNameMax; ++text) out[n++] = *text;
    out[n] = 0;
}

// Upper-cases single-byte characters; double-byte characters stay as they are.
void UpperName(char* s) {
    for (auto* p = reinterpret_cast<uint8_t*>(s); *p; ++p) {
        if (IsNameLeadByte(*p) && p[1]) {
            ++p;
            continue;
        }
        *p = Upper(*p);
    }
}

enum NameMatch { NoMatch, FullMatch, PartialMatch };

// Compares a wanted file name with a module's name. A wanted name that ends
// where the module's name has its extension is a partial match; `rest` then
// points at the extension.
NameMatch CompareModuleName(const char* wanted, const char* name, const char** rest) {
    const auto* w = reinterpret_cast<const uint8_t*>(wanted);
    const auto* m = reinterpret_cast<const uint8_t*>(name);
    while (*w) {
        if (IsNameLeadByte(*w) && w[1]) {
            if (w[0] != m[0] || w[1] != m[1]) return NoMatch;
            w += 2;
            m += 2;
            continue;
        }
        const bool separators = (*w == '/' || *w == '\\') && (*m == '/' || *m == '\\');
        if (Upper(*w) != Upper(*m) && !separators) return NoMatch;
        ++w;
        ++m;
    }
    if (*m == 0) return FullMatch;
    if (*m == '.') {
        *rest = reinterpret_cast<const char*>(m);
        return PartialMatch;
    }
    return NoMatch;
}

bool SameTextNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (Upper(static_cast<uint8_t>(*a)) != Upper(static_cast<uint8_t>(*b))) return false;
    return *a == *b;
}

bool HasDirectory(const char* name) { return std::strpbrk(name, "\\/:") != nullptr; }

// A name relative to the compilation directory: no drive, no leading separator.
bool IsRelativePath(const char* name) {
    return name[0] != '/' && name[0] != '\\' && !(name[0] && name[1] == ':');
}

// The modules' numbers by name, the first module of each name, for every
// module below Indexed: a load begins a module for each file of each unit's
// line program and would otherwise compare its name with every earlier one.
// Modules are only ever added at the end of the table, or all dropped.
struct ModuleNameIndexRec {
    std::unordered_map<std::string, uint32_t> Numbers;
    uint32_t Indexed = 0;
};
ModuleNameIndexRec ModuleNameIndex;

void DropModuleNameIndex() {
    ModuleNameIndex.Numbers.clear();
    ModuleNameIndex.Indexed = 0;
}

// The module of exactly this (upper-case) name, made current; null when none.
ModuleEntry* FindModuleExact(const char* name) {
    ModuleTableRec& t = ModuleTable;
    ModuleNameIndexRec& x = ModuleNameIndex;
    if (x.Indexed > t.Count) DropModuleNameIndex();   // a table emptied and begun again
    char text[ModuleNameMax + 1];
    for (; x.Indexed < t.Count; ++x.Indexed) {
        FetchName(ModuleRecord(x.Indexed)->Name, text, sizeof text);
        x.Numbers.emplace(text, x.Indexed);
    }
    const auto at = x.Numbers.find(name);
    if (at == x.Numbers.end()) return nullptr;
    t.Current = at->second;
    return ModuleRecord(at->second);
}

void LoadLineState(const ModuleEntry* m) {
    ModuleTableRec& t = ModuleTable;
    t.Lowest = m->Lowest;
    t.Highest = m->Highest;
    t.LastAddress = m->LastAddress;
    t.LastLine = m->LastLine;
    t.MaxLine = m->MaxLine;
    t.Unsorted = m->Unsorted;
    t.LineCount = m->LineCount;
    t.LinePageCount = m->LinePageCount;
}

// Binary search: the record at or below the address (the first record is at
// the module's lowest address, which the caller has checked).
uint32_t LineAtOrBelow(ModuleEntry* m, uint32_t address) {
    uint32_t lo = 0, hi = m->LineCount;
    while (hi - lo != 1) {
        uint32_t half = (hi - lo) / 2;
        if (address < ModuleLine(m, lo + half).Address)
            hi -= half;
        else
            lo += half;
    }
    return lo;
}

bool ModuleCovers(const ModuleEntry* m, uint32_t address) {
    return m->LineCount && address >= m->Lowest && address - m->Lowest <= m->Span;
}

void CopyModuleName(const ModuleEntry* m) { FetchName(m->Name, LineFileName, sizeof LineFileName); }

// The modules that cover each address, so that a lookup by address visits
// those only (in table order, as a walk over the whole table would): the
// address space cut at the modules' bounds, each segment with its modules.
// Any change of the table drops it.
struct ModuleIndexRec {
    bool Valid = false;
    std::vector<uint64_t> Bounds;     // segment i is [Bounds[i], Bounds[i + 1])
    std::vector<uint32_t> FirstOf;    // segment i's modules: Modules[FirstOf[i] .. FirstOf[i + 1])
    std::vector<uint32_t> Modules;
    // The addresses after the last one LineOfAddress looked up where its
    // answer is the same nearest record and no line starts: (After, Before)
    // inside a segment of one module. A listing asks for one address after
    // the other.
    struct LineCursorRec {
        bool Valid = false;
        uint64_t After = 0, Before = 0;
        uint32_t Module = 0, Record = 0;   // the record at or below
        bool HasNext = false;              // a record follows it, at NextAddress
        uint32_t NextAddress = 0;
    } LineCursor;
};
ModuleIndexRec ModuleIndex;

void BuildModuleIndex() {
    ModuleIndexRec& x = ModuleIndex;
    x = ModuleIndexRec{};
    std::vector<std::pair<uint64_t, int64_t>> edges;   // bound, module + 1 (negative: closes)
    for (uint32_t n = 0; n < ModuleTable.Count; ++n) {
        const ModuleEntry* m = ModuleRecord(n);
        if (!m->LineCount) continue;
        edges.push_back({m->Lowest, int64_t{n} + 1});
        edges.push_back({uint64_t{m->Lowest} + m->Span + 1, -(int64_t{n} + 1)});
    }
    std::sort(edges.begin(), edges.end());
    std::set<uint32_t> active;
    for (size_t i = 0; i < edges.size();) {
        const uint64_t at = edges[i].first;
        for (; i < edges.size() && edges[i].first == at; ++i) {
            if (edges[i].second > 0) active.insert(static_cast<uint32_t>(edges[i].second - 1));
            else active.erase(static_cast<uint32_t>(-edges[i].second - 1));
        }
        x.Bounds.push_back(at);
        x.FirstOf.push_back(static_cast<uint32_t>(x.Modules.size()));
        x.Modules.insert(x.Modules.end(), active.begin(), active.end());
    }
    x.FirstOf.push_back(static_cast<uint32_t>(x.Modules.size()));
    x.Valid = true;
}

// Calls visit(n, m) for each module that covers the address, in table
// order, until it returns true.
// Returns the segment of the index the address lies in (NoSegment before
// the first).
constexpr size_t NoSegment = ~size_t{0};
template <class F>
size_t ForEachModuleCovering(uint32_t address, F visit) {
    if (!ModuleIndex.Valid) BuildModuleIndex();
    const ModuleIndexRec& x = ModuleIndex;
    const auto after = std::upper_bound(x.Bounds.begin(), x.Bounds.end(), uint64_t{address});
    if (after == x.Bounds.begin()) return NoSegment;
    const size_t segment = static_cast<size_t>(after - x.Bounds.begin()) - 1;
    for (uint32_t i = x.FirstOf[segment]; i < x.FirstOf[segment + 1]; ++i) {
        const uint32_t n = x.Modules[i];
        ModuleEntry* m = ModuleRecord(n);
        if (ModuleCovers(m, address) && visit(n, m)) break;
    }
    return segment;
}

}  // namespace

void InvalidateModuleIndex() { ModuleIndex.Valid = false; }

void ResetModuleTable() {
    InvalidateModuleIndex();
    DropModuleNameIndex();
    ModuleTable = ModuleTableRec{};
    ModuleCompDirs.clear();
    ModuleLinePages.clear();
    DefaultSourceName[0] = 0;
    DefaultSourceModule = 0;
}

ModuleEntry* ModuleRecord(uint32_t n) {
    return reinterpret_cast<ModuleEntry*>(SymbolStore.ModulePages[n / ModulesPerPage]) + n % ModulesPerPage;
}

LineEntry ModuleLine(const ModuleEntry* module, uint32_t n) {
    return ReadLine(LinePageOf(module, n), n % LinesPerPage);
}

int BeginModule(const char* fileName, const char* directory) {
    char name[ModuleNameMax + 1] = "";
    size_t n = 0;
    if (FullModulePaths && directory && *directory) {
        // Drive, directory with "\" separators and a closing "\", then the name.
        // Directories here carry no drive unless the reader gave one.
        AppendName(name, n, directory);
        if (n && name[n - 1] != '\\' && name[n - 1] != '/') AppendName(name, n, "\\");
        AppendName(name, n, fileName);
        for (size_t i = 0; i < n; ++i)
            if (name[i] == '/') name[i] = '\\';
    } else if (IsRelativePath(fileName)) {
        // A directory below the compilation directory stays in the name, so
        // that "a/conf.h" and "b/conf.h" are two modules with their own text.
        while ((fileName[0] == '.' && (fileName[1] == '/' || fileName[1] == '\\'))) fileName += 2;
        AppendName(name, n, fileName);
        for (size_t i = 0; i < n; ++i)
            if (name[i] == '/') name[i] = '\\';
    } else {
        AppendName(name, n, PathFileName(fileName));
    }
    UpperName(name);

    ModuleTableRec& t = ModuleTable;
    InvalidateModuleIndex();
    t.PartialMatch = 0;
    if (FindModuleExact(name)) {
        LoadLineState(ModuleRecord(t.Current));
        // The module is continued elsewhere in the line program: its first
        // row there is kept even when it repeats the line it ended with (a
        // second copy of a header's function).
        t.LastLine = LineAllOnes;
        t.Pending = 1;
        return 0;
    }
    if (t.Count % ModulesPerPage == 0) {
        if (t.PageCount >= SymbolStore.ModulePages.size()) return 1;
        StorePage page = AllocStorePage();
        if (!page) return 1;
        SymbolStore.ModulePages[t.PageCount++] = page;
    }
    NameHandle handle = StoreName(name);
    if (!handle) return 1;
    uint32_t number = t.Count++;
    if (!DefaultSourceName[0]) {
        StrCopyCut(DefaultSourceName, sizeof DefaultSourceName, name);
        DefaultSourceModule = number;
    }
    ModuleEntry* m = ModuleRecord(number);
    std::memset(m, 0, sizeof *m);
    m->Name = handle;
    m->LinePageList = static_cast<uint32_t>(ModuleLinePages.size());
    ModuleLinePages.emplace_back();
    m->ViewPos = 1;
    m->ViewWords[0] = 5;
    m->ViewWords[2] = 5;
    t.Current = number;
    t.LastAddress = t.LastLine = t.Lowest = t.Highest = LineAllOnes;
    t.MaxLine = 0;
    t.LineCount = 0;
    t.LinePageCount = 0;
    t.Unsorted = 0;
    t.Pending = 1;
    return 0;
}

int AddLineRecord(uint32_t line, uint32_t address) {
    ModuleTableRec& t = ModuleTable;
    if (!t.Pending || t.Current >= t.Count) return 0;
    if (line == t.LastLine) return 0;
    ModuleEntry* m = ModuleRecord(t.Current);
    if (t.LineCount && address == t.LastAddress) {
        const uint32_t n = t.LineCount - 1;
        LineEntry e = ModuleLine(m, n);
        e.Line = line;
        if (!WriteLine(LinePageOf(m, n), n % LinesPerPage, e)) return 1;
        t.LastLine = line;
        return 0;
    }
    const LineEntry e{line, address};
    if (t.LineCount == static_cast<uint32_t>(t.LinePageCount) * LinesPerPage) {
        if (t.LinePageCount >= ModuleMaxLinePages) return 1;
        // A new page counts from its first record's address.
        LinePageRec page{0, address, false};
        page.Wide = !FitsNarrow(page, e);
        if (!AllocStoreBytes(&page.Ref, page.Wide ? LinePageSize : NarrowLinePageSize)) return 1;
        std::vector<LinePageRec>& pages = ModuleLinePages[m->LinePageList];
        pages.resize(t.LinePageCount);
        pages.push_back(page);
        ++t.LinePageCount;
    }
    if (!WriteLine(LinePageOf(m, t.LineCount), t.LineCount % LinesPerPage, e)) return 1;
    if (t.LineCount == 0) {
        t.Lowest = t.Highest = address;
        m->Lowest = address;
    }
    if (t.LineCount && address < t.LastAddress) t.Unsorted = 1;
    if (address < t.Lowest) t.Lowest = address;
    if (address > t.Highest) t.Highest = address;
    if ((line & 0x7FFF) > t.MaxLine) t.MaxLine = line & 0x7FFF;
    ++t.LineCount;
    t.LastAddress = address;
    t.LastLine = line;
    return 0;
}

void EndModule() {
    InvalidateModuleIndex();
    const ModuleTableRec& t = ModuleTable;
    if (t.Current >= t.Count) return;
    ModuleEntry* m = ModuleRecord(t.Current);
    m->LineCount = t.LineCount;
    m->Lowest = t.Lowest;
    m->Highest = t.Highest;
    m->LastAddress = t.LastAddress;
    m->LastLine = t.LastLine;
    m->MaxLine = t.MaxLine;
    m->Unsorted = t.Unsorted;
    m->Span = t.LineCount ? t.Highest - t.Lowest : 0;
    m->LinePageCount = t.LinePageCount;
    m->LineIndexSize = static_cast<uint16_t>(t.MaxLine / 20);
}

void FinishModules() {
    InvalidateModuleIndex();
    ModuleTableRec& t = ModuleTable;
    // A module still being built keeps its lines only in the building state.
    if (t.Pending) EndModule();
    for (uint32_t n = 0; n < t.Count; ++n) {
        ModuleEntry* m = ModuleRecord(n);
        t.Current = n;
        t.LineCount = m->LineCount;
        t.Unsorted = m->Unsorted;
        m->Unsorted = 0;
        if (!m->LineIndex) {
            uint32_t size = m->LineIndexSize ? m->LineIndexSize * 4u : 4u;
            NameHandle area = StoreBytes(size, nullptr);
            if (!area) {
                t.Pending = 0;
                AbortCommand(MsgDebugInfoFull);
            }
            std::memset(StorePtr(area), 0, size);
            m->LineIndex = area;
        }
        if (t.Unsorted && !SortModuleLines()) {
            t.Pending = 0;
            AbortCommand(MsgDebugInfoFull);
        }
    }
    t.Pending = 0;
}

bool SortModuleLines() {
    ModuleTableRec& t = ModuleTable;
    if (t.Current >= t.Count) return true;
    ModuleEntry* m = ModuleRecord(t.Current);
    const uint32_t count = t.LineCount;
    std::vector<LineEntry> lines(count);
    for (uint32_t i = 0; i < count; ++i) lines[i] = ModuleLine(m, i);
    uint32_t gap = count;
    bool swapped;
    do {
        gap = NextCombGap(gap);
        swapped = false;
        for (uint32_t i = 0; i + gap < count; ++i) {
            if (lines[i].Address > lines[i + gap].Address) {
                std::swap(lines[i], lines[i + gap]);
                swapped = true;
            }
        }
    } while (gap > 1 || swapped);
    // Each page takes its part back, counted from its first (lowest)
    // address; the pages whose part does not fit narrow are widened first,
    // so that a store without room leaves every record as it was.
    std::vector<LinePageRec>& pages = ModuleLinePages[m->LinePageList];
    std::vector<uint32_t> bases(pages.size());
    for (uint32_t first = 0; first < count; first += LinesPerPage) {
        LinePageRec& p = pages[first / LinesPerPage];
        const uint32_t end = std::min(count, first + LinesPerPage);
        const LinePageRec sorted{p.Ref, lines[first].Address, false};
        bases[first / LinesPerPage] = sorted.Base;
        if (p.Wide) continue;
        for (uint32_t i = first; i < end; ++i)
            if (!FitsNarrow(sorted, lines[i])) {
                if (!WidenLinePage(p)) return false;
                break;
            }
    }
    for (uint32_t first = 0; first < count; first += LinesPerPage) {
        LinePageRec& p = pages[first / LinesPerPage];
        if (!p.Wide) p.Base = bases[first / LinesPerPage];
        const uint32_t end = std::min(count, first + LinesPerPage);
        for (uint32_t i = first; i < end; ++i) WriteLine(p, i - first, lines[i]);
    }
    t.Unsorted = 0;
    return true;
}

void SetModuleCompDir(const char* directory) {
    const ModuleTableRec& t = ModuleTable;
    if (!directory || !*directory || !t.Pending || t.Current >= t.Count) return;
    if (ModuleCompDirs.size() <= t.Current) ModuleCompDirs.resize(t.Current + 1);
    if (ModuleCompDirs[t.Current].empty()) ModuleCompDirs[t.Current] = directory;
}

const char* ModuleCompDir(const char* fileName) {
    ModuleTableRec& t = ModuleTable;
    const uint32_t current = t.Current;
    const uint16_t partial = t.PartialMatch;
    const char* directory = "";
    if (FindModule(fileName, 0) && t.Current < ModuleCompDirs.size()) directory = ModuleCompDirs[t.Current].c_str();
    t.Current = current;
    t.PartialMatch = partial;
    return directory;
}

ModuleEntry* FindModule(const char* name, uint32_t start) {
    ModuleTableRec& t = ModuleTable;
    t.PartialMatch = 0;
    // A name without directory matches a module by its file part.
    bool filePartOnly = !HasDirectory(name);
    int64_t partial = -1;
    bool partialHasExtension = false;
    char text[ModuleNameMax + 1];
    for (uint32_t n = start; n < t.Count; ++n) {
        FetchName(ModuleRecord(n)->Name, text, sizeof text);
        const char* candidate = filePartOnly ? PathFileName(text) : text;
        const char* rest = nullptr;
        NameMatch match = CompareModuleName(name, candidate, &rest);
        if (match == FullMatch) {
            t.Current = n;
            return ModuleRecord(n);
        }
        // A name given without extension: the first such module, or a later
        // one with the source-file extension.
        if (match == PartialMatch && !partialHasExtension) {
            bool hasExtension = SameTextNoCase(rest, StartupSettings.SourceExtension);
            if (partial < 0 || hasExtension) {
                partial = n;
                partialHasExtension = hasExtension;
            }
        }
    }
    if (partial < 0) return nullptr;
    t.Current = static_cast<uint32_t>(partial);
    t.PartialMatch = 1;
    return ModuleRecord(t.Current);
}

ModuleEntry* FindModuleFullName(char* name, uint32_t bufferSize) {
    ModuleEntry* m = FindModule(name, 0);
    if (m) FetchName(m->Name, name, bufferSize);
    return m;
}

const char* LineOfAddress(uint32_t address, uint32_t& line) {
    LineLookup.NextModule = 0;
    LineLookup.NextRecord = 0;
    ModuleIndexRec::LineCursorRec& cursor = ModuleIndex.LineCursor;
    if (ModuleIndex.Valid && cursor.Valid && address > cursor.After && address < cursor.Before) {
        // Between two records of the one module here: what the search below
        // would find again.
        ModuleEntry* m = ModuleRecord(cursor.Module);
        LineLookup.Line = ModuleLine(m, cursor.Record).Line;
        if (cursor.HasNext) {
            LineLookup.NextModule = cursor.Module + 1;
            LineLookup.NextRecord = cursor.Record + 2;
            LineLookup.NextAddress = cursor.NextAddress;
        }
        return nullptr;
    }
    uint32_t bestDistance = 0xFFFFFFFFu;
    const char* found = nullptr;
    uint32_t visited = 0, lastModule = 0, lastRecord = 0;
    const size_t segment = ForEachModuleCovering(address, [&](uint32_t n, ModuleEntry* m) {
        uint32_t lo = LineAtOrBelow(m, address);
        ++visited;
        lastModule = n;
        lastRecord = lo;
        const LineEntry e = ModuleLine(m, lo);
        LineLookup.Line = e.Line;
        if (e.Address == address) {
            CopyModuleName(m);
            line = e.Line;
            found = LineFileName;
            return true;
        }
        if (lo + 1 < m->LineCount) {
            uint32_t next = ModuleLine(m, lo + 1).Address;
            if (next - address < bestDistance) {
                bestDistance = next - address;
                LineLookup.NextModule = n + 1;
                LineLookup.NextRecord = lo + 2;
                LineLookup.NextAddress = next;
            }
        }
        return false;
    });
    cursor.Valid = false;
    const ModuleIndexRec& x = ModuleIndex;
    if (segment != NoSegment && visited == 1 && x.FirstOf[segment + 1] - x.FirstOf[segment] == 1 &&
        !ModuleRecord(lastModule)->Unsorted) {
        ModuleEntry* m = ModuleRecord(lastModule);
        cursor.Valid = true;
        cursor.After = address;
        cursor.Module = lastModule;
        cursor.Record = lastRecord;
        cursor.HasNext = lastRecord + 1 < m->LineCount;
        const uint64_t segmentEnd = segment + 1 < x.Bounds.size() ? x.Bounds[segment + 1] : uint64_t{1} << 32;
        cursor.NextAddress = cursor.HasNext ? ModuleLine(m, lastRecord + 1).Address : 0;
        cursor.Before = cursor.HasNext ? std::min<uint64_t>(cursor.NextAddress, segmentEnd) : segmentEnd;
    }
    return found;
}

const char* SourceLineOfAddress(uint32_t address, uint32_t& line) {
    // The nearest line start at or below the address over every module that
    // covers it; an exact start ends the search.
    const ModuleEntry* best = nullptr;
    LineEntry bestLine{};
    ForEachModuleCovering(address, [&](uint32_t, ModuleEntry* m) {
        const LineEntry e = ModuleLine(m, LineAtOrBelow(m, address));
        if (!best || e.Address > bestLine.Address) {
            best = m;
            bestLine = e;
        }
        return e.Address == address;
    });
    if (!best) return nullptr;
    CopyModuleName(best);
    line = bestLine.Line & 0x7FFF;
    return LineFileName;
}

int32_t AddressOfLine(const char* fileName, uint32_t line, uint32_t& address) {
    AddressOfLineRecord = 0;
    AddressOfLineSecond = 0;
    ModuleEntry* m = FindModule(fileName, 0);
    if (!m) return -1;
    if (!m->LineCount) return LineNotFound;
    uint32_t found = LineAllOnes, foundLine = LineAllOnes;
    for (uint32_t i = 0; i < m->LineCount; ++i) {
        uint32_t l = ModuleLine(m, i).Line & 0x7FFF;
        if (l >= line && l < foundLine) {
            found = i;
            foundLine = l;
            if (l == line) break;
        }
    }
    if (found == LineAllOnes) return LineNotFound;
    address = ModuleLine(m, found).Address;
    AddressOfLineRecord = found + 1;
    // The next record of the same line, if the line has code in two places.
    for (uint32_t i = found + 1; i < m->LineCount; ++i) {
        if ((ModuleLine(m, i).Line & 0x7FFF) == foundLine) {
            AddressOfLineSecond = i + 1;
            break;
        }
    }
    return static_cast<int32_t>(foundLine);
}

void ResetModules() {
    ResetModuleTable();
    std::memset(DefaultSourceName, 0, sizeof DefaultSourceName);
    LineLookup = LineLookupRec{};
    std::memset(LineFileName, 0, sizeof LineFileName);
    AddressOfLineRecord = 0;
    AddressOfLineSecond = 0;
}
