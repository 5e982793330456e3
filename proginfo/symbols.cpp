#include "proginfo/symbols.h"

#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "base/coroutine.h"
#include "base/guiblocks.h"
#include "base/output.h"
#include "proginfo/modules.h"

SymbolTableRec SymbolTable;
uint16_t SymbolCaseSensitive = 1;
uint16_t PlainCNames = 0;
uint16_t SymbolSavedCode = 0;
char SymbolRefText[SymbolRefTextSize];

namespace {

uint8_t Upper(uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 0x20) : c; }

bool SameByte(uint8_t a, uint8_t b) { return SymbolCaseSensitive ? a == b : Upper(a) == Upper(b); }

// The two texts are equal to their ends.
bool SameRest(const uint8_t* a, const uint8_t* b) {
    for (; *a && *b; ++a, ++b)
        if (!SameByte(*a, *b)) return false;
    return *a == 0 && *b == 0;
}

bool NameMatches(const uint8_t* stored, const uint8_t* wanted, int mode) {
    if (mode == LookupCName && !PlainCNames) return stored[0] == '_' && SameRest(stored + 1, wanted);
    if (mode == LookupExact || PlainCNames) return SameRest(stored, wanted);
    if (wanted[0] != '_') {
        if (stored[0] == '_') ++stored;
        return SameRest(stored, wanted);
    }
    // Leading underscores pair up; one more on the stored side is skipped when
    // the wanted name's next character follows it.
    while (*wanted == '_' && *stored == '_') {
        ++wanted;
        ++stored;
    }
    if (*stored == '_' && *wanted && stored[1] == *wanted) ++stored;
    return SameRest(stored, wanted);
}

const uint8_t* SymbolText(const SymbolEntry* e) {
    static const uint8_t empty[1] = {0};
    const uint8_t* p = StorePtr(e->Name);
    if (!p) return empty;
    uint32_t length = 0;
    return DecodeStoredLength(p, length);
}

uint32_t ValueAt(uint32_t position) { return GlobalSymbolRecord(AddrIndexSlot(position))->Value; }

// Last position (1-based) among the first n index entries whose value is at
// or below the address.
uint32_t SearchIndex(uint32_t address, uint32_t n) {
    uint32_t lo = 0, hi = n;
    while (hi - lo != 1) {
        uint32_t half = (hi - lo) / 2;
        if (ValueAt(lo + half) <= address)
            lo += half;
        else
            hi -= half;
    }
    return lo + 1;
}

// Position of the last entry among the first n that is not removed, or -1.
int64_t LastLivePositionBefore(uint32_t n) {
    for (int64_t i = static_cast<int64_t>(n) - 1; i >= 0; --i)
        if (ValueAt(static_cast<uint32_t>(i)) != RemovedValue) return i;
    return -1;
}

void RecomputeBounds() {
    SymbolTable.Lowest = ValueAt(0);
    int64_t last = LastLivePositionBefore(SymbolTable.Count);
    SymbolTable.Highest = last >= 0 ? ValueAt(static_cast<uint32_t>(last)) : 0;
}

}  // namespace

void ResetSymbolTable() {
    SymbolTable.Lowest = 0xFFFFFFFFu;
    SymbolTable.Highest = 0;
    SymbolTable.PageFill = static_cast<uint16_t>(StorePageSize);
    SymbolTable.Count = 0;
    SymbolTable.PageCount = 0;
    SymbolTable.IndexPageCount = 0;
    SymbolTable.HashPage = nullptr;
    SymbolTable.IndexState = IndexFresh;
    PlainCNames = 0;
}

SymbolEntry* GlobalSymbolRecord(uint32_t n) {
    return reinterpret_cast<SymbolEntry*>(SymbolStore.SymbolPages[n / SymbolsPerPage]) + n % SymbolsPerPage;
}

uint32_t& HashChainHead(uint32_t bucket) { return reinterpret_cast<uint32_t*>(SymbolTable.HashPage)[bucket & 0x1FFF]; }

uint32_t& AddrIndexSlot(uint32_t position) {
    return reinterpret_cast<uint32_t*>(SymbolStore.AddrIndexPages[position >> 13])[position & 0x1FFF];
}

SymbolEntry* SymbolByAddrIndex(uint32_t position) { return GlobalSymbolRecord(AddrIndexSlot(position)); }

uint16_t SymbolNameHash(const char* name) {
    uint16_t h = 0;
    for (const auto* p = reinterpret_cast<const uint8_t*>(name); *p; ++p) {
        if (*p == '_' || *p == '@') continue;
        h = static_cast<uint16_t>(h * 5 + (*p & 0xDF) * 17);
    }
    return h;
}

uint32_t NextCombGap(uint32_t gap) {
    gap = gap >= 65536 ? gap / 13 * 10 : gap * 10000 / 13000;
    if (gap == 0) return 1;
    if (gap == 9 || gap == 11) return 11;
    return gap;
}

int AddGlobalSymbol(const char* name, uint32_t value, uint32_t type, uint32_t extent) {
    SymbolTableRec& t = SymbolTable;
    if (t.PageFill > StorePageSize - sizeof(SymbolEntry)) {
        if (t.PageCount >= SymbolStore.SymbolPages.size()) return 1;
        if (t.PageCount == 0 && !t.HashPage) {
            t.HashPage = AllocZeroedPage();
            if (!t.HashPage) return 1;
        }
        StorePage page = AllocStorePage();
        if (!page) return 1;
        SymbolStore.SymbolPages[t.PageCount++] = page;
        t.PageFill = 0;
    }
    if (t.IndexPageCount <= (t.Count >> 13)) {
        if (t.IndexPageCount >= SymbolStore.AddrIndexPages.size()) return 1;
        StorePage page = AllocStorePage();
        if (!page) return 1;
        // Pre-filled with the identity, so an appended symbol sits at the end.
        auto* slots = reinterpret_cast<uint32_t*>(page);
        for (uint32_t i = 0; i < IndexSlotsPerPage; ++i) slots[i] = t.IndexPageCount * IndexSlotsPerPage + i;
        SymbolStore.AddrIndexPages[t.IndexPageCount++] = page;
    }
    uint16_t bucket = SymbolNameHash(name) & 0x1FFF;
    NameHandle handle = StoreBytes(static_cast<uint32_t>(std::strlen(name) + 1), name);
    if (!handle) return 1;
    SymbolEntry* e = GlobalSymbolRecord(t.Count);
    *e = SymbolEntry{value, type, handle, 0, 0, 0, extent};
    t.PageFill = static_cast<uint16_t>(t.PageFill + sizeof(SymbolEntry));
    uint32_t number = ++t.Count;
    // Appended at the end of its chain, so the first of equal names wins.
    uint32_t* link = &HashChainHead(bucket);
    while (*link) link = &GlobalSymbolRecord(*link - 1)->Next;
    *link = number;
    t.IndexState |= IndexUnsorted;
    return 0;
}

// A comb sort of n entries: `before(i, j)` says whether entry j belongs
// before entry i, `swap(i, j)` exchanges them. Entries of equal values keep
// the order this sort leaves them in (the symbol an address shows first).
template <typename Before, typename Swap>
void CombSort(uint32_t n, Before before, Swap swap) {
    uint32_t gap = n;
    bool swapped;
    do {
        gap = NextCombGap(gap);
        swapped = false;
        for (uint32_t i = 0; i + gap < n; ++i) {
            if (before(i, i + gap)) {
                swap(i, i + gap);
                swapped = true;
            }
        }
    } while (gap > 1 || swapped);
}

void SortSymbolsByAddress() {
    if (ModuleTable.Pending) FinishModules();
    SymbolTableRec& t = SymbolTable;
    if (t.IndexState & IndexUnsorted) {
        // The sort works on the values copied beside the index entries, so
        // that a comparison reads no symbol record; the same comparisons and
        // exchanges give the same order.
        std::vector<std::pair<uint32_t, uint32_t>> keys;
        try {
            keys.resize(t.Count);
        } catch (const std::bad_alloc&) {
            keys.clear();
        }
        if (keys.size() == t.Count) {
            for (uint32_t i = 0; i < t.Count; ++i) keys[i] = {GlobalSymbolRecord(AddrIndexSlot(i))->Value, AddrIndexSlot(i)};
            CombSort(
                t.Count, [&](uint32_t a, uint32_t b) { return keys[b].first < keys[a].first; },
                [&](uint32_t a, uint32_t b) { std::swap(keys[a], keys[b]); });
            for (uint32_t i = 0; i < t.Count; ++i) AddrIndexSlot(i) = keys[i].second;
        } else {
            CombSort(
                t.Count,
                [](uint32_t a, uint32_t b) {
                    return GlobalSymbolRecord(AddrIndexSlot(b))->Value < GlobalSymbolRecord(AddrIndexSlot(a))->Value;
                },
                [](uint32_t a, uint32_t b) { std::swap(AddrIndexSlot(a), AddrIndexSlot(b)); });
        }
    }
    if ((t.IndexState & (IndexUnsorted | IndexFresh)) && t.Count) RecomputeBounds();
    t.IndexState = IndexSorted;
}

int DefineSymbol(const char* name, uint32_t value, uint32_t type) {
    SymbolTableRec& t = SymbolTable;
    bool wasUnsorted = t.IndexState & IndexUnsorted;
    if (AddGlobalSymbol(name, value, type)) return 1;
    // Symbols appended and not yet sorted: the next sort places this one too.
    if (wasUnsorted) return 0;
    t.IndexState = IndexSorted;
    uint32_t last = t.Count - 1;  // the new record, at the end of the index
    uint32_t pos;
    if (t.Count == 1) {
        t.Lowest = t.Highest = value;
        return 0;
    }
    if (value < t.Lowest) {
        pos = 0;
        t.Lowest = value;
    } else if (value > t.Highest) {
        pos = static_cast<uint32_t>(LastLivePositionBefore(last) + 1);
        t.Highest = value;
    } else {
        pos = SearchIndex(value, last);  // among the entries before the new one
    }
    uint32_t record = AddrIndexSlot(last);
    for (uint32_t i = last; i > pos; --i) AddrIndexSlot(i) = AddrIndexSlot(i - 1);
    AddrIndexSlot(pos) = record;
    return 0;
}

int RemoveSymbol(const char* name) {
    uint32_t number = FindSymbolByName(name, LookupExact);
    if (!number) return 1;
    SymbolEntry* e = GlobalSymbolRecord(number - 1);
    e->Value = RemovedValue;
    e->Type = RemovedValue;
    // The record keeps its place in the chain with an empty name.
    if (uint8_t* p = StorePtr(e->Name)) {
        uint32_t length = 0;
        const uint8_t* text = DecodeStoredLength(p, length);
        if (length) *const_cast<uint8_t*>(text) = 0;
    }
    SymbolTableRec& t = SymbolTable;
    uint32_t pos = IndexPosOfRecord(number);
    if (pos) {
        for (uint32_t i = pos - 1; i + 1 < t.Count; ++i) AddrIndexSlot(i) = AddrIndexSlot(i + 1);
        AddrIndexSlot(t.Count - 1) = number - 1;
        if (pos == 1) t.Lowest = ValueAt(0);
    }
    return 0;
}

uint32_t FindSymbolByName(const char* name, int mode) {
    if (!SymbolTable.HashPage) return 0;
    const auto* wanted = reinterpret_cast<const uint8_t*>(name);
    for (uint32_t n = HashChainHead(SymbolNameHash(name)); n; n = GlobalSymbolRecord(n - 1)->Next) {
        if (n > SymbolTable.Count) break;
        const SymbolEntry* e = GlobalSymbolRecord(n - 1);
        const uint8_t* stored = SymbolText(e);
        if (stored[0] && NameMatches(stored, wanted, mode)) return n;
    }
    return 0;
}

uint32_t FindSymbolByNameC(const char* name, int mode) {
    if (PlainCNames && name[0] == '_') ++name;
    return FindSymbolByName(name, mode);
}

int GetSymbolValue(const char* name, uint32_t& value) {
    uint32_t n = FindSymbolByName(name, LookupLoose);
    if (!n) return 0;
    value = GlobalSymbolRecord(n - 1)->Value;
    return 1;
}

int LookupSymbolValue(const char* name, uint32_t& value) {
    if (PlainCNames && name[0] == '_') ++name;
    return GetSymbolValue(name, value);
}

namespace {

// Symbols below an address passed over for one whose extent covers it (an
// absolute symbol or a small variable between it and its function).
constexpr uint32_t CoveringSearchLimit = 16;

bool Covers(const SymbolEntry* e, uint32_t address) {
    return !e->Extent || address - e->Value < e->Extent;
}

uint32_t NearestSymbolIndex(uint32_t address) {
    const SymbolTableRec& t = SymbolTable;
    if (!t.Count || address < t.Lowest || address > t.Highest) return 0;
    // Lookups come in runs near one another (a listing's lines and their
    // branch targets): the last two answers are tried first. In a sorted
    // index only one position fits, the one the search would find.
    static uint32_t recent[2] = {};
    if (t.IndexState == IndexSorted) {
        for (const uint32_t pos : recent)
            if (pos >= 1 && pos <= t.Count && ValueAt(pos - 1) <= address && (pos == t.Count || ValueAt(pos) > address))
                return pos;
    }
    recent[1] = recent[0];
    return recent[0] = SearchIndex(address, t.Count);
}

}  // namespace

uint32_t SymbolIndexAt(uint32_t address) {
    const uint32_t nearest = NearestSymbolIndex(address);
    for (uint32_t pos = nearest; pos >= 1 && nearest - pos < CoveringSearchLimit; --pos) {
        const SymbolEntry* e = SymbolByAddrIndex(pos - 1);
        if (e->Value != RemovedValue && Covers(e, address)) return pos;
    }
    return 0;
}

const char* SymbolNameAt(uint32_t address, bool allowOffset) {
    uint32_t pos = SymbolIndexAt(address);
    if (!pos) return nullptr;
    const SymbolEntry* e = SymbolByAddrIndex(pos - 1);
    uint32_t offset = address - e->Value;
    if (offset == 0) {
        SymbolSavedCode = e->SavedCode;
    } else if (!allowOffset) {
        return nullptr;
    }
    // Of the names at one address, one with a type (a C variable or
    // function) says more than a linker symbol that merely marks the place.
    NameHandle name = e->Name;
    for (uint32_t p = pos - 1; !e->Type && p > 0; --p) {
        const SymbolEntry* other = SymbolByAddrIndex(p - 1);
        if (other->Value != e->Value) break;
        if (other->Type) {
            name = other->Name;
            break;
        }
    }
    return FormatSymbolRef(name, static_cast<int32_t>(offset), false, address);
}

const char* FormatSymbolRef(NameHandle name, int32_t offset, bool withLocation, uint32_t address) {
    char* out = SymbolRefText;
    char* end = SymbolRefText + SymbolRefTextSize - 24;  // room for the mark and the offset
    // Inside the core (or a service it runs) the text screen shows the name
    // highlighted between the bytes 255 and 254.
    bool highlight = CoreActive || GuiInputEvent.ServiceRunning;
    if (highlight) *out++ = static_cast<char>(0xFF);
    if (withLocation) {
        uint32_t line = 0;
        char location[320];
        if (const char* file = LineOfAddress(address, line)) {
            char shortName[256];
            std::strncpy(shortName, file, sizeof shortName - 1);
            shortName[sizeof shortName - 1] = 0;
            SPrintf(location, "%-12s:%4d : %08lX ", shortName, line & 0x7FFF, address);
        } else {
            SPrintf(location, "                  : %08lX ", address);
        }
        for (const char* p = location; *p && out < end; ++p) *out++ = *p;
    }
    char text[SymbolRefTextSize];
    FetchName(name, text, static_cast<uint32_t>(end - out) + 1);
    for (const char* p = text; *p && out < end; ++p) *out++ = *p;
    if (highlight) *out++ = static_cast<char>(0xFE);
    if (offset) {
        char sign = offset < 0 ? '-' : '+';
        uint32_t magnitude = offset < 0 ? 0u - static_cast<uint32_t>(offset) : static_cast<uint32_t>(offset);
        SPrintf(out, "%c%X", sign, magnitude);
        out += std::strlen(out);
    }
    *out = 0;
    return SymbolRefText;
}

uint32_t IndexPosOfRecord(uint32_t record) {
    for (uint32_t i = 0; i < SymbolTable.Count; ++i)
        if (AddrIndexSlot(i) == record - 1) return i + 1;
    return 0;
}

const char* PathFileName(const char* path) {
    const char* name = path;
    for (const auto* p = reinterpret_cast<const uint8_t*>(path); *p; ++p) {
        if (IsNameLeadByte(*p) && p[1]) {
            ++p;  // the trail byte of a double-byte character
            continue;
        }
        if (*p == '\\' || *p == ':' || *p == '/') name = reinterpret_cast<const char*>(p + 1);
    }
    return name;
}

void ResetSymbolState() {
    SymbolTable = SymbolTableRec{};
    ResetSymbolTable();
    SymbolCaseSensitive = 1;
    SymbolSavedCode = 0;
    std::memset(SymbolRefText, 0, sizeof SymbolRefText);
}
