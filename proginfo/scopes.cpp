#include "proginfo/scopes.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>
#include <vector>

#include "base/bytereader.h"
#include "proginfo/elfloader.h"
#include "proginfo/evaluator.h"
#include "proginfo/symbols.h"
#include "proginfo/types.h"
#include "proginfo/valuedisplay.h"
#include "target/registers.h"
#include "target/unwinder.h"

ScopeTableRec ScopeTable;
CodeRangeRec ProgramCodeRange;
ArgumentPlaceRec ArgumentPlace;
uint16_t ScopeArgumentMode;
uint32_t LocalFrameBase;
const uint32_t* LocalFrameRegisters = nullptr;
uint32_t FrameScopePc;
uint32_t FrameScopeEntrySp;
const uint32_t* FrameScopeRegisters = nullptr;
uint32_t FrameScopeCallSp;
uint32_t (*ScopeTypeSize)(uint32_t type) = TypeSize;

namespace {

// A piece of a range list: a 12-byte stored string {start, end, next}.
struct RangePiece {
    uint32_t Start, End, Next;
};
constexpr uint32_t RangePieceSize = 12;
// Range lists are built only by appending, but a damaged list must not hang a search.
constexpr int RangeListMaxPieces = 65536;


uint8_t* PieceBytes(NameHandle handle) {
    uint8_t* p = handle ? StorePtr(handle) : nullptr;
    if (!p) return nullptr;
    uint32_t length = 0;
    const uint8_t* bytes = DecodeStoredLength(p, length);
    return length >= RangePieceSize ? const_cast<uint8_t*>(bytes) : nullptr;
}

RangePiece ReadPiece(const uint8_t* p) { return {LoadLe32(p), LoadLe32(p + 4), LoadLe32(p + 8)}; }

NameHandle StorePiece(uint32_t start, uint32_t end) {
    uint8_t bytes[RangePieceSize];
    StoreLe32(bytes, start);
    StoreLe32(bytes + 4, end);
    StoreLe32(bytes + 8, 0);
    return StoreBytes(RangePieceSize, bytes);
}

bool NameIs(const ScopeEntry* e, const char* name) {
    char text[256];
    FetchName(e->Name, text, sizeof text);
    return std::strcmp(text, name) == 0;
}

bool IsVariable(uint16_t kind) { return kind >= ScopeStatic && kind <= ScopeOtherVar; }

// Index of the record after a block's closing record (or the end of the
// table, or a function record, for a block that is not closed).
uint32_t TypeSizeOf(uint32_t type) { return ScopeTypeSize ? ScopeTypeSize(type) : 4; }

// The outermost block of the chain that led to `block`: the function itself
// where the readers keep functions as blocks inside a unit record.
uint32_t OutermostBlock(uint32_t block) {
    for (uint32_t b = block; b; b = EnclosingBlock(b)) block = b;
    return block;
}

bool HasDirectVariables(uint32_t scope) {
    bool any = false;
    ForEachDirectRecord(scope - 1, [&](uint32_t n) {
        uint16_t kind = ScopeRecord(n)->Kind;
        any = IsVariable(kind) && kind != ScopeStatic;
        return any;
    });
    return any;
}

// Argument mode: the parameters of the function are the frame and register
// variables directly inside its scope. The first four of at most 4 bytes are
// in r6 to r9, the others in the stack area at increasing offsets.
uint32_t FindArgument(uint32_t scope, const char* name) {
    uint16_t reg = 6;
    uint32_t offset = 0;
    uint32_t found = 0;
    ForEachDirectRecord(scope - 1, [&](uint32_t n) {
        const ScopeRecordCopy e = ScopeRecord(n);
        if (e->Kind == ScopeStatic) return false;
        uint32_t size = TypeSizeOf(e->Type);
        ArgumentPlaceRec place{0, 0};
        if (size <= 4 && reg <= 9) {
            place.Register = reg++;
        } else {
            place.StackOffset = offset;
            offset += size <= 4 ? 4 : size;
        }
        if (NameIs(e, name)) {
            ArgumentPlace = place;
            found = n + 1;
            return true;
        }
        return false;
    });
    return found;
}

// The variable of that name directly inside a scope; the last match wins.
uint32_t FindInScope(uint32_t scope, const char* name) {
    uint32_t found = 0;
    ForEachDirectRecord(scope - 1, [&](uint32_t n) {
        const ScopeRecordCopy e = ScopeRecord(n);
        if (IsVariable(e->Kind) && NameIs(e, name)) found = n + 1;
        return false;
    });
    return found;
}

// Answers of the searches by address, kept per search start and kind so
// that listing many neighbouring addresses does not walk the chains from
// their start each time. A chain's records are collected once, in the
// order the walk visits them; the address space is cut into the segments
// between their range bounds, and each segment keeps the first and the last
// record of the chain that covers it, which is what the walk would find.
// Any change of the scope records drops every index.
struct ScopeIndex {
    std::vector<uint64_t> Bounds;   // segment i is [Bounds[i], Bounds[i + 1])
    std::vector<uint32_t> First;    // 1-based records, 0 none
    std::vector<uint32_t> Last;
};

struct ScopeIndexCacheRec {
    std::unordered_map<uint64_t, ScopeIndex> Indexes;   // by start << 16 | kind
    std::unordered_map<uint32_t, std::shared_ptr<const std::vector<uint32_t>>> Direct;   // by scope record
    // The last index and list asked for: neighbouring addresses ask for the
    // same ones again and again.
    uint64_t LastKey = ~0ull;
    const ScopeIndex* LastIndex = nullptr;
    uint32_t LastScope = ~0u;
    std::shared_ptr<const std::vector<uint32_t>> LastDirect;
    // The scopes an operand's variable is looked for in at the last address
    // inside a function (the operands of one instruction ask in turn), with
    // the search state their lookup left behind.
    struct OperandScopesRec {
        bool Valid = false;
        uint64_t Low = 0, High = 0;   // the addresses [Low, High) have the same scopes
        CodeRangeRec Code{};
        // The records directly inside the blocks around the addresses,
        // innermost block outwards, then those of the function.
        std::vector<uint32_t> Records;
        // The register variables among them, in the same order: the register
        // (the low half of Where) and the 1-based record.
        std::vector<std::pair<uint32_t, uint32_t>> Registers;  // register (ListedPlace: by the PC), record
        uint32_t FoundStart = 0, FoundLength = 0, FirstBlockFound = 0, LastFunctionFound = 0;
    } OperandScopes;
    // The statics of the last function asked for (1-based, 0 none), outside
    // its blocks and in record order: the record and its address. A listing
    // asks for one function's statics for each of its instructions.
    uint32_t StaticsFunction = 0;
    std::vector<std::pair<uint32_t, uint32_t>> Statics;
    // The segment of the function index the last function search found the
    // address in, and its answer: a listing asks for every instruction.
    struct FunctionSegmentRec {
        bool Valid = false;
        uint64_t Low = 0, High = 0;   // the addresses [Low, High) get the same function
        uint32_t Result = 0, FoundStart = 0, FoundLength = 0;
    } FunctionSegment;
};
ScopeIndexCacheRec ScopeIndexCache;

// Calls piece(from, to) for each piece of a code range, to exclusive (up to
// 2^32), as AddressInRange tests them.
template <class F>
void ForEachRangePiece(uint32_t start, uint32_t length, F piece) {
    if (start != RangeListMark) {
        if (length) piece(uint64_t{start}, std::min<uint64_t>(uint64_t{start} + length, 0x100000000ull));
        return;
    }
    NameHandle handle = length;
    for (int i = 0; handle && i < RangeListMaxPieces; ++i) {
        const uint8_t* p = PieceBytes(handle);
        if (!p) return;
        const RangePiece r = ReadPiece(p);
        if (r.Start < r.End) piece(uint64_t{r.Start}, uint64_t{r.End});
        handle = r.Next;
    }
}

// The records the chain walk from `start` visits for `kind`: those of that
// kind, in chain order (the walk of FindScopeByAddress without an address).
std::vector<uint32_t> ChainRecords(uint32_t start, uint16_t kind) {
    std::vector<uint32_t> chain;
    const ScopeTableRec& t = ScopeTable;
    for (uint32_t n = start; n < t.Count;) {
        const ScopeRecordCopy e = ScopeRecord(n);
        if (e->Kind != kind) {
            if (kind == ScopeBlock && e->Kind != ScopeFunction) {
                ++n;
                continue;
            }
            break;
        }
        chain.push_back(n);
        if (!e->Link) break;
        const uint32_t next = kind == ScopeFunction ? e->Link - 1 : e->Link;
        if (next <= n) break;
        n = next;
    }
    return chain;
}

ScopeIndex BuildScopeIndex(uint32_t start, uint16_t kind) {
    struct Edge {
        uint64_t At;
        uint32_t Order;   // position in the chain
        bool Opens;
    };
    const std::vector<uint32_t> chain = ChainRecords(start, kind);
    std::vector<Edge> edges;
    for (uint32_t i = 0; i < chain.size(); ++i) {
        const ScopeRecordCopy e = ScopeRecord(chain[i]);
        ForEachRangePiece(e->Where, e->Length, [&](uint64_t from, uint64_t to) {
            edges.push_back({from, i, true});
            edges.push_back({to, i, false});
        });
    }
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.At < b.At; });
    ScopeIndex index;
    // The chain records covering the current segment, with the number of
    // their pieces that do (the pieces of one list may overlap).
    std::map<uint32_t, uint32_t> active;
    for (size_t i = 0; i < edges.size();) {
        const uint64_t at = edges[i].At;
        for (; i < edges.size() && edges[i].At == at; ++i) {
            const Edge& e = edges[i];
            if (e.Opens) {
                ++active[e.Order];
            } else if (--active[e.Order] == 0) {
                active.erase(e.Order);
            }
        }
        index.Bounds.push_back(at);
        index.First.push_back(active.empty() ? 0 : chain[active.begin()->first] + 1);
        index.Last.push_back(active.empty() ? 0 : chain[active.rbegin()->first] + 1);
    }
    return index;
}

const ScopeIndex& ScopeIndexFor(uint32_t start, uint16_t kind) {
    ScopeIndexCacheRec& c = ScopeIndexCache;
    const uint64_t key = uint64_t{start} << 16 | kind;
    if (key == c.LastKey && c.LastIndex) return *c.LastIndex;
    auto found = c.Indexes.find(key);
    if (found == c.Indexes.end()) found = c.Indexes.emplace(key, BuildScopeIndex(start, kind)).first;
    c.LastKey = key;
    c.LastIndex = &found->second;
    return found->second;
}

}  // namespace

uint32_t SkipBlock(uint32_t n) {
    int depth = 0;
    for (++n; n < ScopeTable.Count; ++n) {
        uint16_t kind = ScopeRecord(n)->Kind;
        if (kind == ScopeFunction) return n;
        if (kind == ScopeBlock) ++depth;
        if (kind == ScopeEnd && depth-- == 0) return n + 1;
    }
    return n;
}

void InvalidateScopeIndex() {
    ScopeIndexCacheRec& c = ScopeIndexCache;
    if (c.Indexes.empty() && c.Direct.empty() && !c.StaticsFunction && !c.FunctionSegment.Valid)
        return;   // the common case while a program loads
    c = ScopeIndexCacheRec{};
}

std::shared_ptr<const std::vector<uint32_t>> DirectRecordsOf(uint32_t scope) {
    ScopeIndexCacheRec& c = ScopeIndexCache;
    if (scope == c.LastScope && c.LastDirect) return c.LastDirect;
    auto& slot = c.Direct[scope];
    if (!slot) {
        auto records = std::make_shared<std::vector<uint32_t>>();
        for (uint32_t n = scope + 1; n < ScopeTable.Count;) {
            const uint16_t kind = ScopeRecord(n)->Kind;
            if (kind == ScopeFunction || kind == ScopeEnd) break;
            if (kind == ScopeBlock) {
                n = SkipBlock(n);
                continue;
            }
            records->push_back(n);
            ++n;
        }
        slot = std::move(records);
    }
    c.LastScope = scope;
    c.LastDirect = slot;
    return slot;
}

namespace {

// A stored record, 10 bytes. Most records (variables, the ends of blocks)
// have a small kind, extra word and type, a place of 22 bits and no length
// or link: their fields fit here. A function's or block's code range and
// link (written after it) are kept in a range record beside; a place too
// wide for 22 bits in a far place beside (a static's address); any other
// record with a field too wide for these is kept whole in a wide record
// beside. The fields are halfwords, so that the records pack without gaps.
struct PackedScope {
    uint16_t Type;      // a wide record: the kind
    uint16_t Name[2];   // low half first
    uint16_t Word[2];   // kind code (4 bits), extra (6 bits), place (22 bits), low half first
};
static_assert(sizeof(PackedScope) == ScopeRecordSize, "a scope record is 10 bytes in the store");
constexpr uint32_t KindCodeEnd = 15;     // the kind code of ScopeEnd; 0 to 14 are the kinds themselves
constexpr uint32_t WideMark = 63;        // extra: a wide record, the place its number
constexpr uint32_t FarMark = 62;         // extra: the place is a far place's number, the extra 0
constexpr uint32_t PlaceBits = 22;
constexpr uint32_t SideLimit = 1u << PlaceBits;   // side records a place can number

struct RangeScope {
    uint32_t Where, Length, Link;
};
struct WideScope {
    uint32_t Where, Type, Length, Link, Extra;
};

// The records beside the scope records, in pages of the store.
template <class T>
struct SideRecords {
    static constexpr uint32_t PerPage = StorePageSize / sizeof(T);
    std::vector<StorePage> Pages;
    uint32_t Count = 0;
    T* At(uint32_t i) const { return reinterpret_cast<T*>(Pages[i / PerPage]) + i % PerPage; }
    // A new record's number, None when the store is full.
    static constexpr uint32_t None = 0xFFFFFFFFu;
    uint32_t Add() {
        if (Count >= SideLimit) return None;
        if (Count == Pages.size() * PerPage) {
            if (Pages.size() >= SymbolStore.ScopePages.size()) return None;
            StorePage page = AllocStorePage();
            if (!page) return None;
            Pages.push_back(page);
        }
        return Count++;
    }
};
struct ScopeSideRec {
    SideRecords<RangeScope> Ranges;
    SideRecords<WideScope> Wide;
    SideRecords<uint32_t> Far;
};
ScopeSideRec ScopeSide;

PackedScope* PackedRecord(uint32_t n) {
    return reinterpret_cast<PackedScope*>(SymbolStore.ScopePages[n / ScopesPerPage]) + n % ScopesPerPage;
}

bool HasRange(uint16_t kind) { return kind == ScopeFunction || kind == ScopeBlock; }

// A stored record's fields as its word keeps them.
struct PackedFields {
    uint16_t Kind;    // the kind itself (for a wide record: whatever its code says)
    uint32_t Extra;   // 0 to 63
    uint32_t Place;   // 22 bits
};
PackedFields Unpack(const PackedScope& p) {
    const uint32_t word = uint32_t{p.Word[0]} | uint32_t{p.Word[1]} << 16;
    const uint32_t code = word & 15;
    return {static_cast<uint16_t>(code == KindCodeEnd ? uint32_t{ScopeEnd} : code), word >> 4 & 63, word >> 10};
}
uint32_t NameOf(const PackedScope& p) { return uint32_t{p.Name[0]} | uint32_t{p.Name[1]} << 16; }
PackedScope Pack(uint16_t kind, uint32_t extra, uint32_t place, uint16_t type, uint32_t name) {
    const uint32_t code = kind == ScopeEnd ? KindCodeEnd : kind;
    const uint32_t word = code | extra << 4 | place << 10;
    return PackedScope{type,
                       {static_cast<uint16_t>(name), static_cast<uint16_t>(name >> 16)},
                       {static_cast<uint16_t>(word), static_cast<uint16_t>(word >> 16)}};
}
// A place that fits 22 bits as a signed number (frame offsets, registers,
// small addresses).
bool PlaceFits(uint32_t where) {
    const int32_t w = static_cast<int32_t>(where);
    return w >= -static_cast<int32_t>(SideLimit / 2) && w < static_cast<int32_t>(SideLimit / 2);
}
uint32_t PlaceValue(uint32_t place) { return static_cast<uint32_t>(static_cast<int32_t>(place << 10) >> 10); }

bool FitsPacked(const ScopeEntry& e) {
    if ((e.Kind >= KindCodeEnd && e.Kind != ScopeEnd) || e.Extra >= FarMark || e.Type > 0xFFFF) return false;
    if (HasRange(e.Kind)) return true;
    return !e.Length && !e.Link && (PlaceFits(e.Where) || !e.Extra);
}

// Writes a record into its stored place; false when it needs a record beside
// and the store has no room for one.
bool StoreScopeRecord(PackedScope* p, const ScopeEntry& e, bool isNew) {
    const PackedFields old = isNew ? PackedFields{0, 0, 0} : Unpack(*p);
    const bool wide = !isNew && old.Extra == WideMark;
    const bool ranged = !isNew && !wide && HasRange(old.Kind);
    const bool far = !isNew && !wide && !ranged && old.Extra == FarMark;
    if (!wide && FitsPacked(e)) {
        uint32_t extra = e.Extra, place = e.Where & (SideLimit - 1);
        if (HasRange(e.Kind)) {
            const uint32_t r = ranged ? old.Place : ScopeSide.Ranges.Add();
            if (r == SideRecords<RangeScope>::None) return false;
            *ScopeSide.Ranges.At(r) = RangeScope{e.Where, e.Length, e.Link};
            place = r;
        } else if (!PlaceFits(e.Where)) {
            const uint32_t f = far ? old.Place : ScopeSide.Far.Add();
            if (f == SideRecords<uint32_t>::None) return false;
            *ScopeSide.Far.At(f) = e.Where;
            extra = FarMark;
            place = f;
        }
        *p = Pack(e.Kind, extra, place, static_cast<uint16_t>(e.Type), e.Name);
        return true;
    }
    const uint32_t w = wide ? old.Place : ScopeSide.Wide.Add();
    if (w == SideRecords<WideScope>::None) return false;
    *ScopeSide.Wide.At(w) = WideScope{e.Where, e.Type, e.Length, e.Link, e.Extra};
    *p = Pack(0, WideMark, w, e.Kind, e.Name);
    return true;
}

// The link of a function or block record, changed in place.
void SetLink(uint32_t n, uint32_t link) {
    const PackedFields f = Unpack(*PackedRecord(n));
    if (f.Extra == WideMark)
        ScopeSide.Wide.At(f.Place)->Link = link;
    else
        ScopeSide.Ranges.At(f.Place)->Link = link;
}

}  // namespace

void ResetScopeTable() {
    InvalidateScopeIndex();
    ScopeTable = ScopeTableRec{};
    ScopeTable.PageFill = static_cast<uint16_t>(StorePageSize);
    ScopeSide = ScopeSideRec{};
}

ScopeRecordCopy ScopeRecord(uint32_t n) {
    const PackedScope& p = *PackedRecord(n);
    const PackedFields f = Unpack(p);
    const uint32_t name = NameOf(p);
    if (f.Extra == WideMark) {
        const WideScope& w = *ScopeSide.Wide.At(f.Place);
        return {{p.Type, 0, w.Where, w.Type, w.Length, w.Link, name, w.Extra}};
    }
    if (HasRange(f.Kind)) {
        const RangeScope& r = *ScopeSide.Ranges.At(f.Place);
        return {{f.Kind, 0, r.Where, p.Type, r.Length, r.Link, name, f.Extra}};
    }
    if (f.Extra == FarMark) return {{f.Kind, 0, *ScopeSide.Far.At(f.Place), p.Type, 0, 0, name, 0}};
    return {{f.Kind, 0, PlaceValue(f.Place), p.Type, 0, 0, name, f.Extra}};
}

int SetScopeRecord(uint32_t n, const ScopeEntry& record) {
    InvalidateScopeIndex();
    return StoreScopeRecord(PackedRecord(n), record, false) ? 0 : 1;
}

int AddScopeRecord(const ScopeEntry& record) {
    ScopeTableRec& t = ScopeTable;
    if (t.PageFill + sizeof(PackedScope) > StorePageSize) {
        if (t.PageCount >= SymbolStore.ScopePages.size()) return 1;
        StorePage page = AllocStorePage();
        if (!page) return 1;
        SymbolStore.ScopePages[t.PageCount++] = page;
        t.PageFill = 0;
    }
    InvalidateScopeIndex();
    ScopeEntry e = record;
    // Functions chain to the next function (1-based), blocks of a function to
    // the next block (0-based), in record order.
    if (e.Kind == ScopeFunction || e.Kind == ScopeBlock) e.Link = 0;
    const uint32_t n = t.Count;
    if (!StoreScopeRecord(PackedRecord(n), e, true)) return 1;
    ++t.Count;
    t.PageFill = static_cast<uint16_t>(t.PageFill + sizeof(PackedScope));
    // The records linked to this one have their links beside them.
    if (e.Kind == ScopeFunction) {
        if (t.LastFunction) SetLink(t.LastFunction - 1, n + 1);
        t.LastFunction = n + 1;
        t.LastBlock = 0;
    } else if (e.Kind == ScopeBlock) {
        if (t.LastBlock) SetLink(t.LastBlock - 1, n);
        t.LastBlock = n + 1;
    }
    return 0;
}

namespace {

// FindScopeByAddress, also narrowing [lo, hi) to the addresses around this
// one that get the same answer (the index segment it lies in).
uint32_t FindScopeInSegment(uint32_t start, uint16_t kind, uint32_t address, uint64_t& lo, uint64_t& hi) {
    ScopeTableRec& t = ScopeTable;
    if (!t.Count || SymbolStore.Overflow) return 0;
    if (kind == ScopeBlock) {
        t.FirstBlockFound = 0;
        t.BlockSearchAddress = address;
    }
    // The function search of the segment found last answers again alike,
    // with the same state left behind.
    auto& cached = ScopeIndexCache.FunctionSegment;
    const bool functions = start == 0 && kind == ScopeFunction;
    if (functions && cached.Valid && address >= cached.Low && address < cached.High) {
        lo = std::max(lo, cached.Low);
        hi = std::min(hi, cached.High);
        if (!cached.Result) return 0;
        t.FoundStart = cached.FoundStart;
        t.FoundLength = cached.FoundLength;
        t.LastFunctionFound = cached.Result;
        return cached.Result;
    }
    // The last record of the chain that covers the address wins; a block
    // search also notes the first.
    const ScopeIndex& index = ScopeIndexFor(start, kind);
    const auto after = std::upper_bound(index.Bounds.begin(), index.Bounds.end(), uint64_t{address});
    const uint64_t segmentHigh = after != index.Bounds.end() ? *after : ~0ull;
    hi = std::min(hi, segmentHigh);
    uint64_t segmentLow = 0;
    uint32_t result = 0;
    size_t segment = 0;
    if (after != index.Bounds.begin()) {
        segment = static_cast<size_t>(after - index.Bounds.begin()) - 1;
        segmentLow = index.Bounds[segment];
        lo = std::max(lo, segmentLow);
        result = index.Last[segment];
    }
    if (functions) cached = {true, segmentLow, segmentHigh, result, 0, 0};
    if (!result) return 0;
    const ScopeRecordCopy e = ScopeRecord(result - 1);
    t.FoundStart = e->Where;
    t.FoundLength = e->Length;
    if (functions) {
        cached.FoundStart = e->Where;
        cached.FoundLength = e->Length;
    }
    if (kind == ScopeBlock) t.FirstBlockFound = index.First[segment];
    if (kind == ScopeFunction) t.LastFunctionFound = result;
    return result;
}

}  // namespace

uint32_t FindScopeByAddress(uint32_t start, uint16_t kind, uint32_t address) {
    uint64_t lo = 0, hi = ~0ull;
    return FindScopeInSegment(start, kind, address, lo, hi);
}

uint32_t BlockScopeAt(uint32_t address) {
    if (!AddressInRange(address, ProgramCodeRange.Start, ProgramCodeRange.Length)) return 0;
    uint32_t function = FindScopeByAddress(0, ScopeFunction, address);
    if (!function) return 0;
    uint32_t n = function;  // the record after the function
    while (n < ScopeTable.Count && ScopeRecord(n)->Kind == ScopeStatic) ++n;
    return FindScopeByAddress(n, ScopeBlock, address);
}

uint32_t InnermostScopeAt(uint32_t address) {
    uint32_t block = BlockScopeAt(address);
    if (block) return block;
    return FindScopeByAddress(0, ScopeFunction, address);
}

uint32_t EnclosingBlock(uint32_t block) {
    const ScopeTableRec& t = ScopeTable;
    uint32_t result = 0;
    for (uint32_t b = t.FirstBlockFound; b && b < block && b <= t.Count;) {
        const ScopeRecordCopy e = ScopeRecord(b - 1);
        if (AddressInRange(t.BlockSearchAddress, e->Where, e->Length)) result = b;
        if (!e->Link || e->Link + 1 <= b) break;
        b = e->Link + 1;
    }
    return result;
}

uint32_t FindLocalByName(const char* name, uint32_t address) {
    uint32_t scope = FindFrameScope(address);
    if (!scope || scope > ScopeTable.Count) return 0;
    if (ScopeArgumentMode) {
        // Parameters sit directly in the function's scope.
        uint32_t function = ScopeTable.LastFunctionFound;
        if (function && HasDirectVariables(function)) return FindArgument(function, name);
        if (ScopeRecord(scope - 1)->Kind == ScopeBlock) return FindArgument(OutermostBlock(scope), name);
        return 0;
    }
    for (uint32_t s = scope; s;) {
        if (uint32_t found = FindInScope(s, name)) return found;
        if (ScopeRecord(s - 1)->Kind != ScopeBlock) break;
        uint32_t outer = EnclosingBlock(s);
        s = outer ? outer : ScopeTable.LastFunctionFound;
    }
    return 0;
}

uint32_t NextFunctionStatic(uint32_t function, uint32_t after) {
    if (!function) return 0;
    for (uint32_t n = after ? after : function; n < ScopeTable.Count;) {
        const ScopeRecordCopy e = ScopeRecord(n);
        if (e->Kind == ScopeFunction) break;
        if (e->Kind == ScopeBlock) {
            n = SkipBlock(n);
            continue;
        }
        if (e->Kind == ScopeStatic) return n + 1;
        ++n;
    }
    return 0;
}

uint32_t FindStaticByName(const char* name, uint32_t address) {
    uint32_t function = FindScopeByAddress(0, ScopeFunction, address);
    if (!function) return 0;
    for (uint32_t n = function; n < ScopeTable.Count;) {
        const ScopeRecordCopy e = ScopeRecord(n);
        if (e->Kind == ScopeFunction) break;
        if (e->Kind == ScopeBlock) {
            n = SkipBlock(n);
            continue;
        }
        if (e->Kind == ScopeStatic && NameIs(e, name)) return n + 1;
        ++n;
    }
    return 0;
}

uint32_t FindStaticFunctionByName(const char* name) {
    for (uint32_t n = 0; n < ScopeTable.Count; ++n) {
        const ScopeRecordCopy e = ScopeRecord(n);
        if (e->Kind != ScopeStatic) continue;
        const uint32_t type = ResolveTypeRef(e->Type);
        if (type < FirstTypeNumber || type == TypeUnknown) continue;
        const TypeRecord r = FetchTypeRecord(type);
        if (r.Bytes && r.Length && r.Bytes[0] == TypeFunctionRec && NameIs(e, name)) return n + 1;
    }
    return 0;
}

uint32_t LocalFrameRegister(uint32_t n) {
    if (LocalFrameRegisters && n < 32) return LocalFrameRegisters[n];
    if (FrameScopeRegisters && n < 32) return FrameScopeRegisters[n];
    return n < RegisterImageWords ? RegisterImage[n] : 0;
}

uint32_t StoreScopeLocations(const ScopeLocationRec* list, uint32_t count) {
    if (count > ScopeLocationMax) count = ScopeLocationMax;
    uint8_t bytes[ScopeLocationMax * ScopeLocationSize];
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* p = bytes + i * ScopeLocationSize;
        StoreLe32(p, list[i].Begin);
        StoreLe32(p + 4, list[i].End);
        p[8] = static_cast<uint8_t>(list[i].Kind);
        StoreLe32(p + 9, list[i].Where);
        StoreLe32(p + 13, list[i].Extra);
    }
    // An empty list still needs a handle: the variable has no place anywhere.
    // Handle 0 (the very first string of the store) would read as "no list":
    // a second copy takes the next one; 0 again means the store is full.
    const uint32_t handle = StoreBytes(count * ScopeLocationSize, bytes);
    return handle ? handle : StoreBytes(count * ScopeLocationSize, bytes);
}

void MoveScopeLocations(uint32_t handle, uint32_t by) {
    uint8_t* p = handle ? StorePtr(handle) : nullptr;
    if (!p) return;
    uint32_t length = 0;
    uint8_t* bytes = const_cast<uint8_t*>(DecodeStoredLength(p, length));
    for (uint32_t at = 0; at + ScopeLocationSize <= length; at += ScopeLocationSize) {
        StoreLe32(bytes + at, LoadLe32(bytes + at) + by);
        StoreLe32(bytes + at + 4, LoadLe32(bytes + at + 4) + by);
    }
}

bool HasLocationList(const ScopeEntry* e) {
    return IsVariable(e->Kind) && e->Length != 0;
}

bool ScopeLocationAt(const ScopeEntry* e, uint32_t pc, ScopeLocationRec& out) {
    uint8_t bytes[ScopeLocationMax * ScopeLocationSize];
    const uint32_t length = CopyStoredBytes(e->Length, bytes, sizeof bytes);
    for (uint32_t at = 0; at + ScopeLocationSize <= length; at += ScopeLocationSize) {
        const uint8_t* p = bytes + at;
        const uint32_t begin = LoadLe32(p), end = LoadLe32(p + 4);
        if (pc < begin || pc >= end) continue;
        out = {begin, end, p[8], LoadLe32(p + 9), LoadLe32(p + 13)};
        return true;
    }
    return false;
}

bool EntryArgumentRegister(uint32_t n, uint32_t pc, uint32_t& reg, uint32_t& size, bool& parameter,
                           bool& byReference) {
    parameter = false;
    byReference = false;
    const uint32_t innermost = BlockScopeAt(pc);
    const uint32_t functionBlock = innermost ? OutermostBlock(innermost) : 0;
    if (!functionBlock || functionBlock > ScopeTable.Count) return false;
    uint32_t returnType = 0;
    uint16_t parameters = 0;
    ReadFunctionTypeInfo(ScopeRecord(functionBlock - 1)->Type, &returnType, &parameters);
    const ElfCallConvention convention = ProgramCallConvention();
    const auto aggregate = [](uint32_t type) {
        const uint32_t t = ResolveTypeRef(type);
        if (t < FirstTypeNumber || t == TypeUnknown) return false;
        const TypeRecord rec = FetchTypeRecord(t);
        return rec.Bytes && rec.Length && IsAggregateKind(rec.Bytes[0]);
    };
    // A structure returned in memory: its address comes first, in r6.
    bool known = true;
    uint32_t word = 0, seen = 0;
    if (returnType && aggregate(returnType)) {
        if (convention == CallConventionUnknown) known = false;
        if (convention == CallConventionRh850 || TypeSizeOf(returnType) > 8) word = 1;
    }
    bool found = false;
    ForEachDirectRecord(functionBlock - 1, [&](uint32_t r) {
        const ScopeRecordCopy e = ScopeRecord(r);
        if (e->Kind == ScopeStatic || !IsVariable(e->Kind)) return false;
        if (seen++ >= parameters) return true;
        uint32_t bytes = TypeSizeOf(e->Type);
        const uint32_t type = ResolveTypeRef(e->Type);
        bool reference = false;
        if (bytes > 8 && aggregate(e->Type)) {
            if (convention == CallConventionUnknown) known = false;
            reference = convention == CallConventionGcc;
        }
        const uint32_t words = reference ? 1 : (bytes + 3) / 4;
        // Doubles and 8-byte integers take an even pair of registers.
        if (bytes == 8 && type < FirstTypeNumber && (word & 1)) ++word;
        if (r + 1 == n) {
            parameter = true;
            found = known && words && word + words <= 4;
            reg = 6 + word;
            size = bytes;
            byReference = reference;
            return true;
        }
        word += words ? words : 1;
        return false;
    });
    return found;
}

int LocalValueByName(const char* name, uint32_t& value, uint32_t address) {
    uint32_t n = FindLocalByName(name, address);
    if (!n) n = FindStaticByName(name, address);
    if (!n) return 0;
    // Where the variable is in its frame at this PC (valuedisplay.h).
    const ExprValue v = ScopeVariableValue(n);
    if (v.StorageClass == StorageRegister || v.StorageClass == StorageUnavailable || v.StorageClass == StorageConstant)
        return 0;
    uint32_t registerValue = 0;
    bool isRegister = false;
    value = ValueAddress(v, registerValue, isRegister);
    return 1;
}

namespace {

// The register of a variable whose place follows the PC (a location list).
constexpr uint32_t ListedPlace = 0xFFFFFFFFu;

// The records FindLocalForOperand looks at, in its order: the variables
// directly inside each block around the address, innermost first, then those
// of its function. Inside a function the lookup of its scopes leaves the
// same search state behind for every address of one segment of the indexes,
// so the answer is kept for the segment and the state restored from it.
const std::vector<uint32_t>& OperandRecordsAt(uint32_t address) {
    auto& c = ScopeIndexCache.OperandScopes;
    ScopeTableRec& t = ScopeTable;
    const CodeRangeRec& code = ProgramCodeRange;
    if (c.Valid && address >= c.Low && address < c.High && c.Code.Start == code.Start &&
        c.Code.Length == code.Length) {
        t.FoundStart = c.FoundStart;
        t.FoundLength = c.FoundLength;
        t.FirstBlockFound = c.FirstBlockFound;
        t.BlockSearchAddress = address;
        t.LastFunctionFound = c.LastFunctionFound;
        return c.Records;
    }
    c.Valid = false;
    c.Records.clear();
    c.Registers.clear();
    const auto addRecords = [&](uint32_t scope) {
        const auto records = DirectRecordsOf(scope - 1);
        c.Records.insert(c.Records.end(), records->begin(), records->end());
    };
    // BlockScopeAt, noting the segments its searches find.
    uint64_t lo = 0, hi = ~0ull;
    if (code.Start == RangeListMark || !AddressInRange(address, code.Start, code.Length)) return c.Records;
    lo = code.Start;
    hi = uint64_t{code.Start} + code.Length;
    uint32_t function = FindScopeInSegment(0, ScopeFunction, address, lo, hi);
    if (!function) return c.Records;
    uint32_t n = function;  // the record after the function
    while (n < t.Count && ScopeRecord(n)->Kind == ScopeStatic) ++n;
    const uint32_t block = FindScopeInSegment(n, ScopeBlock, address, lo, hi);
    for (uint32_t s = block; s; s = EnclosingBlock(s)) addRecords(s);
    // The function is looked up again for this address, as its last search.
    function = FindScopeInSegment(0, ScopeFunction, address, lo, hi);
    addRecords(function);
    for (const uint32_t n : c.Records) {
        const ScopeRecordCopy e = ScopeRecord(n);
        if (HasLocationList(e)) c.Registers.emplace_back(ListedPlace, n + 1);
        else if (e->Kind == ScopeRegisterVar) c.Registers.emplace_back(e->Where & 0xFFFF, n + 1);
    }
    c.Valid = true;
    c.Low = lo;
    c.High = hi;
    c.Code = code;
    c.FoundStart = t.FoundStart;
    c.FoundLength = t.FoundLength;
    c.FirstBlockFound = t.FirstBlockFound;
    c.LastFunctionFound = t.LastFunctionFound;
    return c.Records;
}

}  // namespace

uint32_t FindLocalForOperand(uint32_t address, uint32_t value, int operandKind) {
    const std::vector<uint32_t>& records = OperandRecordsAt(address);
    if (operandKind != OperandAbsolute && operandKind != OperandFrameOffset) {
        // A register: the first variable kept in it (at this address, for a
        // variable whose place changes with the PC).
        for (const auto& [reg, record] : ScopeIndexCache.OperandScopes.Registers) {
            if (reg != ListedPlace) {
                if (reg == value) return record;
                continue;
            }
            ScopeLocationRec place{};
            const ScopeRecordCopy e = ScopeRecord(record - 1);
            if (ScopeLocationAt(e, address, place) && place.Kind == ScopeRegisterVar &&
                place.Where == value)
                return record;
        }
        return 0;
    }
    uint16_t wantKind = operandKind == OperandAbsolute      ? ScopeStatic
                        : operandKind == OperandFrameOffset ? ScopeFrameVar
                                                            : ScopeRegisterVar;
    uint32_t best = 0, bestDistance = 0xFFFFFFFFu, exact = 0;
    for (const uint32_t n : records) {
        const ScopeRecordCopy e = ScopeRecord(n);
        // A static the compiler removed has no address to match.
        if (e->Kind != wantKind || (wantKind == ScopeStatic && HasLocationList(e))) continue;
        if (wantKind == ScopeRegisterVar) {
            if ((e->Where & 0xFFFF) == value) {
                exact = n + 1;
                break;
            }
            continue;
        }
        if (e->Where == value) {
            exact = n + 1;
            break;
        }
        // Frame offsets are signed, addresses are not.
        bool below = wantKind == ScopeFrameVar ? static_cast<int32_t>(e->Where) < static_cast<int32_t>(value)
                                               : e->Where < value;
        if (below && value - e->Where < bestDistance) {
            bestDistance = value - e->Where;
            best = n + 1;
        }
    }
    return exact ? exact : best;
}

const char* LocalNameAt(uint32_t address, uint32_t value, int operandKind) {
    uint32_t n = FindLocalForOperand(address, value, operandKind);
    if (!n) return nullptr;
    const ScopeRecordCopy e = ScopeRecord(n - 1);
    int32_t offset = e->Kind == ScopeRegisterVar ? 0 : static_cast<int32_t>(value - e->Where);
    NameHandle name = e->Name;
    // A local named "%%S" takes its name from a reference-form type record.
    char text[8];
    FetchName(name, text, sizeof text);
    if (std::strcmp(text, "%%S") == 0) {
        const uint32_t* slot = TypeHandleSlot(e->Type);
        const uint8_t* p = slot && *slot ? StorePtr(*slot) : nullptr;
        if (p) {
            uint32_t length = 0;
            const uint8_t* rec = DecodeStoredLength(p, length);
            if (length >= 10 && rec[0] == 0x83 && rec[5] == 0xA0) name = LoadLe32(rec + 6);
        }
    }
    return FormatSymbolRef(name, offset, false, 0);
}

uint32_t NearestStaticInFunction(uint32_t address, uint32_t wanted) {
    uint32_t function = FindScopeByAddress(0, ScopeFunction, address);
    if (!function) return 0;
    ScopeIndexCacheRec& c = ScopeIndexCache;
    if (c.StaticsFunction != function) {
        // The records after the function up to the next function or its
        // first other variable, blocks skipped whole.
        c.Statics.clear();
        for (uint32_t n = function; n < ScopeTable.Count;) {
            const ScopeRecordCopy e = ScopeRecord(n);
            if (e->Kind == ScopeFunction || (IsVariable(e->Kind) && e->Kind != ScopeStatic)) break;
            if (e->Kind == ScopeBlock) {
                n = SkipBlock(n);
                continue;
            }
            // A static the compiler removed has no address to match.
            if (e->Kind == ScopeStatic && !HasLocationList(e)) c.Statics.emplace_back(n, e->Where);
            ++n;
        }
        c.StaticsFunction = function;
    }
    uint32_t best = 0, bestDistance = 0xFFFFFFFFu;
    for (const auto& [n, where] : c.Statics) {
        if (where <= wanted && wanted - where < bestDistance) {
            bestDistance = wanted - where;
            best = n + 1;
            if (bestDistance == 0) break;
        }
    }
    return best;
}

bool AddressInRange(uint32_t address, uint32_t start, uint32_t length) {
    if (start != RangeListMark) return address >= start && address - start < length;
    NameHandle handle = length;
    for (int i = 0; handle && i < RangeListMaxPieces; ++i) {
        const uint8_t* p = PieceBytes(handle);
        if (!p) return false;
        RangePiece piece = ReadPiece(p);
        if (address >= piece.Start && address < piece.End) return true;
        handle = piece.Next;
    }
    return false;
}

int AddCodeRange(uint32_t& start, uint32_t& length, uint32_t from, uint32_t to) {
    if (from >= to) return 0;
    if (start != RangeListMark) {
        if (length == 0) {
            start = from;
            length = to - from;
            return 0;
        }
        if (from == start + length) {
            length += to - from;
            return 0;
        }
        if (to == start) {
            length += start - from;
            start = from;
            return 0;
        }
        // Any other piece turns the range into a list with the old range first.
        NameHandle first = StorePiece(start, start + length);
        if (!first) return 3;
        NameHandle second = StorePiece(from, to);
        if (!second) return 3;
        StoreLe32(PieceBytes(first) + 8, second);
        start = RangeListMark;
        length = first;
        return 0;
    }
    uint8_t* last = nullptr;
    NameHandle handle = length;
    for (int i = 0; handle && i < RangeListMaxPieces; ++i) {
        uint8_t* p = PieceBytes(handle);
        if (!p) break;
        RangePiece piece = ReadPiece(p);
        if (piece.End == from) {
            StoreLe32(p + 4, to);
            return 0;
        }
        if (piece.Start == to) {
            StoreLe32(p, from);
            return 0;
        }
        last = p;
        handle = piece.Next;
    }
    NameHandle added = StorePiece(from, to);
    if (!added) return 3;
    if (last)
        StoreLe32(last + 8, added);
    else
        length = added;
    return 0;
}

int AddScopeCodeRange(uint32_t n, uint32_t from, uint32_t to) {
    InvalidateScopeIndex();
    ScopeEntry e = *ScopeRecord(n);
    int result = AddCodeRange(e.Where, e.Length, from, to);
    if (SetScopeRecord(n, e)) return 3;
    return result;
}

void ResetScopeState() {
    ResetScopeTable();
    ProgramCodeRange = CodeRangeRec{};
    ArgumentPlace = ArgumentPlaceRec{};
    ScopeArgumentMode = 0;
    LocalFrameBase = 0;
    LocalFrameRegisters = nullptr;
    FrameScopePc = 0;
    FrameScopeEntrySp = 0;
    FrameScopeRegisters = nullptr;
    FrameScopeCallSp = 0;
    ScopeTypeSize = TypeSize;
}
