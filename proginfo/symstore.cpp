#include "proginfo/symstore.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/syslayer.h"
#include "core/codeview.h"
#include "core/memoryblocks.h"
#include "core/statefile.h"
#include "proginfo/modules.h"
#include "proginfo/scopes.h"
#include "proginfo/sourcefiles.h"
#include "proginfo/symbols.h"

uint32_t StoreBlockLimit = 4;
SymbolStoreRec SymbolStore;
ListLineBuffersRec ListLineBuffers;

constexpr StoreTenantRec InitialStoreTenants[StoreTenantCount] = {
    {nullptr, nullptr, nullptr},
    {SaveStateFile, LoadStateFile, nullptr},
    {nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr},
};
StoreTenantRec StoreTenants[StoreTenantCount] = {InitialStoreTenants[0], InitialStoreTenants[1], InitialStoreTenants[2],
                                                 InitialStoreTenants[3], InitialStoreTenants[4]};

namespace {

uint32_t LimitB() { return StoreBlockLimit < 4 ? 4 : StoreBlockLimit; }

// The page tables are sized once from B (again only when B changed, which
// happens in tests that start over with another limit).
void SizeStoreTables() {
    uint32_t b = LimitB();
    if (SymbolStore.TableLimit == b && !SymbolStore.NameStore.empty()) return;
    SymbolStore.TableLimit = b;
    SymbolStore.NameStore = ZeroedTable<StorePage>(10 * b);
    SymbolStore.SymbolPages = ZeroedTable<StorePage>(2 * b);
    SymbolStore.ModulePages = ZeroedTable<StorePage>(4 * b);
    SymbolStore.TypeHandlePages = ZeroedTable<StorePage>(2 * b);
    SymbolStore.ScopePages = ZeroedTable<StorePage>(2 * b);
    SymbolStore.TypeMapPages = ZeroedTable<StorePage>(10 * b);
    SymbolStore.AddrIndexPages = ZeroedTable<StorePage>((2 * b * 4) / 24 + 1);
}

uint32_t NamePageLimit() {
    uint32_t n = static_cast<uint32_t>(SymbolStore.NameStore.size());
    return n < NameStoreMaxPages ? n : NameStoreMaxPages;
}

// Blocks come from the system two at a time, as one range that can sit on a
// large page: block 2n is the start of the range, block 2n + 1 its second
// half. Pairs below LargeBlocks are on large pages for this fill.
constexpr int BlocksPerRange = static_cast<int>(LargePageSize / StoreBlockSize);
static_assert(BlocksPerRange == 2 && StoreMaxBlocks % BlocksPerRange == 0);
int LargeBlocks = 0;

// The memory of block k, mapping its pair when it has none; null when the
// system refuses it.
uint8_t* BlockMemory(int k) {
    uint8_t*& block = SymbolStore.Blocks[k];
    if (block) return block;
    const int head = k - k % BlocksPerRange;
    if (!SymbolStore.Blocks[head])
        SymbolStore.Blocks[head] = static_cast<uint8_t*>(AllocLargePageRange(LargePageSize));
    if (SymbolStore.Blocks[head]) block = SymbolStore.Blocks[head] + static_cast<size_t>(k - head) * StoreBlockSize;
    return block;
}

// Empties the blocks. As many as the limit lets the store take stay taken
// for the next fill: a reload (or a fuzzer's next input) reuses them rather
// than giving them back and taking them from the system again. Their memory
// goes back all the same (they read as zero), so that a reload does not hold
// the whole of the old program's store while it reads the new one; the next
// fill says again which of them go on large pages.
void FreeBlocks() {
    for (int i = 0; i < SymbolStore.BlockCount && i < StoreMaxBlocks; ++i)
        if (SymbolStore.Blocks[i]) GiveBackZeroed(SymbolStore.Blocks[i], StoreBlockSize);
    for (int i = 0; i < LargeBlocks; i += BlocksPerRange)
        if (SymbolStore.Blocks[i]) UseLargePages(SymbolStore.Blocks[i], LargePageSize, false);
    LargeBlocks = 0;
    // A pair whose first block is beyond the limit goes back to the system;
    // a kept pair's second block beyond it is merely not handed out.
    for (int i = static_cast<int>(LimitB()) + 1; i < StoreMaxBlocks; ++i) {
        if (SymbolStore.Blocks[i] && i % BlocksPerRange == 0) FreeLargePageRange(SymbolStore.Blocks[i], LargePageSize);
        SymbolStore.Blocks[i] = nullptr;
    }
    SymbolStore.BlockCount = 0;
    SymbolStore.BlockFill = StoreBlockSize;
}

// A fresh block's pages are made present a piece at a time as it fills, so
// that the last block holds memory only for what it holds: the end of the
// present part of the newest block.
constexpr uint32_t PresentPiece = 64 * 1024;
uint32_t PresentFill = StoreBlockSize;

// The next block: one kept from before the last reset (given back, so
// zero as a fresh one is), or a fresh one.
void TakeNextBlock() {
    BlockMemory(SymbolStore.BlockCount++);
    PresentFill = 0;
}

// Writes a length prefix (one byte below 128, else two) and returns its size.
uint32_t WritePrefix(uint8_t* p, uint32_t length) {
    if (length < 128) {
        p[0] = static_cast<uint8_t>(length);
        return 1;
    }
    p[0] = static_cast<uint8_t>(0x80 | ((length >> 8) & 0x7F));
    p[1] = static_cast<uint8_t>(length);
    return 2;
}

// Takes a fresh name page; false when the name store is full.
bool NewNamePage() {
    if (SymbolStore.NamePageCount >= NamePageLimit()) return false;
    StorePage page = AllocStorePage();
    if (!page) return false;
    SymbolStore.NameStore[SymbolStore.NamePageCount++] = page;
    SymbolStore.NameFill = 0;
    return true;
}

}  // namespace

void AllocSymbolTables() {
    ListLineBuffers.BacktraceText = ZeroedTable<uint8_t>(ListTextBufferSize);
    ListLineBuffers.LocalText = ZeroedTable<uint8_t>(ListTextBufferSize);
    ListLineBuffers.WatchText = ZeroedTable<uint8_t>(ListTextBufferSize);
    ListLineBuffers.LocalLines = ZeroedTable<uint8_t>(VarListBufferSize);
    ListLineBuffers.WatchLines = ZeroedTable<uint8_t>(VarListBufferSize);
    SizeStoreTables();
    ResetSymbolTables();
}

void ResetSymbolTables() {
    SizeStoreTables();
    ProgramCodeRange.Start = 0;
    FreeBlocks();
    ResetSymbolTable();   // lowest, highest, counts, the fresh index, PlainCNames
    ResetModuleTable();   // modules and DefaultSourceName
    SymbolStore.TypePageCount = 0;
    SymbolStore.TypeCount = 0;
    SymbolStore.TypeMapPageCount = 0;
    ResetScopeTable();
    SymbolStore.NameFill = static_cast<uint16_t>(StorePageSize);
    SymbolStore.NamePageCount = 0;
    SymbolStore.FreePageCount = 0;
    SymbolStore.Overflow = 0;
    // Page tables keep nothing across a reset.
    for (auto* table : {&SymbolStore.NameStore, &SymbolStore.SymbolPages, &SymbolStore.ModulePages,
                        &SymbolStore.TypeHandlePages, &SymbolStore.ScopePages, &SymbolStore.TypeMapPages,
                        &SymbolStore.AddrIndexPages})
        table->Clear();
    // The reserved area takes offset 0 of the first name page, so no string
    // ever gets the handle 0; the history ring follows it.
    SymbolStore.ReservedArea = StoreBytes(StoreReservedSize, nullptr);
    SymbolStore.HistoryRingArea = StoreBytes(StoreHistoryRingSize, nullptr);
    if (uint8_t* ring = SymbolStore.HistoryRingArea ? StorePtr(SymbolStore.HistoryRingArea) : nullptr)
        std::memset(ring, 0, StoreHistoryRingSize);
    // What other units keep of the old store goes with it.
    ForgetModuleOnStoreReset();
    ForgetStoredStateStrings();
    ResetSourceFiles();
}

void ResetProgramInfo() {
    // Tenants whose data lives in the store copy it out first, in slot order.
    std::vector<uint8_t> carried[StoreTenantCount];
    bool hadBlock[StoreTenantCount] = {};
    for (int i = 0; i < StoreTenantCount; ++i) {
        StoreTenantRec& t = StoreTenants[i];
        if (t.CarriedBlock && *t.CarriedBlock) {
            uint32_t n = StoredLength(*t.CarriedBlock);
            carried[i].resize(n);
            CopyStoredBytes(*t.CarriedBlock, carried[i].data(), n);
            hadBlock[i] = true;
        }
        if (t.Save) t.Save();
    }
    ResetSymbolTables();
    // ... and store it anew in reverse order.
    for (int i = StoreTenantCount - 1; i >= 0; --i) {
        StoreTenantRec& t = StoreTenants[i];
        if (t.Restore) t.Restore();
        if (t.CarriedBlock && hadBlock[i])
            *t.CarriedBlock = StoreBlock(static_cast<uint32_t>(carried[i].size()), carried[i].data());
    }
}

void ExpectStoreBytes(uint64_t bytes) {
    const uint64_t used =
        SymbolStore.BlockCount ? uint64_t{StoreBlockSize} * (SymbolStore.BlockCount - 1) + SymbolStore.BlockFill : 0;
    const int usable = std::min(static_cast<int>(LimitB()) + 1, StoreMaxBlocks);
    const auto filled = static_cast<int>(std::min<uint64_t>((used + bytes) / StoreBlockSize, usable));
    // Only whole pairs: a large page half used would hold memory nothing uses.
    const int large = filled - filled % BlocksPerRange;
    for (; LargeBlocks < large; LargeBlocks += BlocksPerRange) {
        if (!BlockMemory(LargeBlocks) || !BlockMemory(LargeBlocks + 1)) break;
        UseLargePages(SymbolStore.Blocks[LargeBlocks], LargePageSize, true);
    }
}

uint8_t* AllocFromBlocks(uint32_t n) {
    if (n > StoreBlockSize) return nullptr;
    if (SymbolStore.BlockFill + n > StoreBlockSize) {
        if (SymbolStore.BlockCount > static_cast<int32_t>(LimitB()) || SymbolStore.BlockCount >= StoreMaxBlocks)
            return nullptr;
        TakeNextBlock();
        SymbolStore.BlockFill = 0;
    }
    uint8_t* block = SymbolStore.BlockCount ? SymbolStore.Blocks[SymbolStore.BlockCount - 1] : nullptr;
    // A block the system refused leaves the store full until the next reset.
    if (!block) return nullptr;
    uint8_t* p = block + SymbolStore.BlockFill;
    SymbolStore.BlockFill += n;
    while (PresentFill < SymbolStore.BlockFill) {
        MakePresent(block + PresentFill, PresentPiece);
        PresentFill += PresentPiece;
    }
    return p;
}

StorePage AllocStorePage() {
    if (SymbolStore.FreePageCount) return SymbolStore.FreePages[--SymbolStore.FreePageCount];
    return AllocFromBlocks(StorePageSize);
}

StorePage AllocZeroedPage() {
    StorePage page = AllocStorePage();
    if (page) std::memset(page, 0, StorePageSize);
    return page;
}

uint8_t* AllocStoreBytes(uint32_t* ref, uint32_t size) {
    uint32_t offset = SymbolStore.BlockFill;
    uint8_t* p = AllocFromBlocks(size);
    if (!p) return nullptr;
    if (offset + size > StoreBlockSize) offset = 0;  // a new block was taken
    if (ref) *ref = (static_cast<uint32_t>(SymbolStore.BlockCount) << 20) | offset;
    return p;
}

uint8_t* StoreRefPtr(uint32_t ref) {
    uint32_t block = ref >> 20;
    if (block == 0 || block > static_cast<uint32_t>(SymbolStore.BlockCount) || !SymbolStore.Blocks[block - 1])
        return nullptr;
    return SymbolStore.Blocks[block - 1] + (ref & 0xFFFFF);
}

void FreeStorePage(StorePage page) {
    if (page && SymbolStore.FreePageCount < StoreFreeListMax) SymbolStore.FreePages[SymbolStore.FreePageCount++] = page;
}

uint8_t* StorePtr(NameHandle handle) {
    if (IsPackedName(handle)) return nullptr;
    uint32_t page = handle >> 16;
    if (page >= SymbolStore.NamePageCount) return nullptr;
    return SymbolStore.NameStore[page] + (handle & 0xFFFF);
}

NameHandle StoreBytes(uint32_t length, const void* data) {
    // A string never crosses a page boundary, so a longer one cannot be kept.
    if (length + 2 >= StorePageSize) return 0;
    if (SymbolStore.NamePageCount == 0 || SymbolStore.NameFill + length + 2 >= StorePageSize) {
        if (!NewNamePage()) return 0;
    }
    NameHandle handle = (static_cast<uint32_t>(SymbolStore.NamePageCount - 1) << 16) | SymbolStore.NameFill;
    uint8_t* p = SymbolStore.NameStore[SymbolStore.NamePageCount - 1] + SymbolStore.NameFill;
    uint32_t prefix = data ? WritePrefix(p, length) : 0;
    if (data) std::memcpy(p + prefix, data, length);
    SymbolStore.NameFill = static_cast<uint16_t>(SymbolStore.NameFill + prefix + length);
    return handle;
}

NameHandle StoreName(const char* text) {
    const auto* s = reinterpret_cast<const uint8_t*>(text);
    size_t n = std::strlen(text);
    // Short names go into the handle itself: a leading "_" is dropped and
    // marked by bit 7 of the byte after it. A first byte below 0x10 would look
    // like a stored handle, and a first byte with bit 7 set like the mark, so
    // such names are stored as strings.
    if (n >= 1) {
        const uint8_t* body = s;
        size_t bodyLen = n;
        uint8_t mark = 0;
        if (s[0] == '_') {
            body = s + 1;
            bodyLen = n - 1;
            mark = 0x80;
        }
        bool fits = bodyLen <= 4 && (mark ? (bodyLen == 0 || body[0] < 0x80) : (body[0] >= 0x10 && body[0] < 0x80));
        if (fits) {
            uint32_t h = 0;
            for (size_t i = 0; i < 4; ++i) {
                uint32_t c = i < bodyLen ? body[i] : 0;
                if (i == 0) c |= mark;
                h |= c << (24 - 8 * i);
            }
            return h;
        }
    }
    return StoreBytes(static_cast<uint32_t>(n + 1), text);
}

NameHandle AppendBytes(NameHandle handle, uint32_t n, const void* data) {
    if (handle == 0) return StoreBytes(n, data);
    uint8_t* p = StorePtr(handle);
    if (!p) return 0;
    uint32_t length = 0;
    DecodeStoredLength(p, length);
    // Only a string that already has the two-byte prefix can grow.
    if (length < 128 || length + n + 2 > StorePageSize) return 0;
    uint32_t page = handle >> 16;
    uint32_t end = (handle & 0xFFFF) + 2 + length;
    bool inPlace = page == static_cast<uint32_t>(SymbolStore.NamePageCount - 1) && end == SymbolStore.NameFill &&
                   SymbolStore.NameFill + n + 2 < StorePageSize;
    if (!inPlace) {
        // Move the whole string to the start of a new page; the old copy
        // stays behind as dead space.
        if (!NewNamePage()) return 0;
        uint8_t* dest = SymbolStore.NameStore[SymbolStore.NamePageCount - 1];
        std::memcpy(dest, p, 2 + length);
        p = dest;
        handle = static_cast<uint32_t>(SymbolStore.NamePageCount - 1) << 16;
        SymbolStore.NameFill = static_cast<uint16_t>(2 + length);
    }
    SymbolStore.NameFill = static_cast<uint16_t>(SymbolStore.NameFill + n);
    WritePrefix(p, length + n);
    if (data)
        std::memcpy(p + 2 + length, data, n);
    else
        std::memset(p + 2 + length, 0, n);
    return handle;
}

NameHandle StoreBlock(uint32_t length, const void* data) {
    if (length == 0) return 0;
    const auto* src = static_cast<const uint8_t*>(data);
    NameHandle handle = 0;
    for (uint32_t done = 0; done < length;) {
        uint32_t piece = length - done < 2048 ? length - done : 2048;
        handle = AppendBytes(handle, piece, src + done);
        if (!handle) return 0;
        done += piece;
    }
    return handle;
}

const uint8_t* DecodeStoredLength(const uint8_t* p, uint32_t& length) {
    if (p[0] & 0x80) {
        length = (static_cast<uint32_t>(p[0] & 0x7F) << 8) | p[1];
        return p + 2;
    }
    length = p[0];
    return p + 1;
}

uint32_t StoredLength(NameHandle handle) {
    const uint8_t* p = handle ? StorePtr(handle) : nullptr;
    if (!p) return 0;
    uint32_t length = 0;
    DecodeStoredLength(p, length);
    return length;
}

uint32_t CopyStoredBytes(NameHandle handle, void* buffer, uint32_t bufferSize) {
    const uint8_t* p = handle ? StorePtr(handle) : nullptr;
    if (!p) return 0;
    uint32_t length = 0;
    const uint8_t* bytes = DecodeStoredLength(p, length);
    if (length > bufferSize) length = bufferSize;
    if (length) std::memcpy(buffer, bytes, length);
    return length;
}

uint32_t FetchName(NameHandle handle, char* buffer, uint32_t bufferSize) {
    if (bufferSize == 0) return 0;
    uint32_t n = 0;
    auto put = [&](uint8_t c) {
        if (n + 1 < bufferSize) buffer[n++] = static_cast<char>(c);
    };
    if (IsPackedName(handle)) {
        for (int i = 0; i < 4; ++i) {
            uint8_t c = static_cast<uint8_t>(handle >> (24 - 8 * i));
            if (i == 0 && (c & 0x80)) {
                put('_');
                c &= 0x7F;
            }
            if (!c) break;
            put(c);
        }
    } else if (const uint8_t* p = handle ? StorePtr(handle) : nullptr) {
        uint32_t length = 0;
        const uint8_t* bytes = DecodeStoredLength(p, length);
        for (uint32_t i = 0; i < length && bytes[i]; ++i) put(bytes[i]);
    }
    buffer[n] = 0;
    return n + 1;
}

uint32_t* TypeHandleSlot(uint32_t typeNumber) {
    if (typeNumber < 512) return nullptr;
    uint32_t i = typeNumber - 512;
    uint32_t page = i >> 13;
    if (page >= SymbolStore.TypeHandlePages.size() || !SymbolStore.TypeHandlePages[page]) return nullptr;
    return reinterpret_cast<uint32_t*>(SymbolStore.TypeHandlePages[page]) + (i & 0x1FFF);
}

uint32_t* TypeMapSlot(uint32_t n) {
    uint32_t page = n >> 13;
    if (page >= SymbolStore.TypeMapPages.size() || !SymbolStore.TypeMapPages[page]) return nullptr;
    return reinterpret_cast<uint32_t*>(SymbolStore.TypeMapPages[page]) + (n & 0x1FFF);
}

void RegisterStoreTenant(int slot, void (*save)(), void (*restore)(), NameHandle* carriedBlock) {
    if (slot < 0 || slot >= StoreTenantCount) return;
    StoreTenants[slot] = {save, restore, carriedBlock};
}

void ResetSymbolStore() {
    for (int i = 0; i < StoreMaxBlocks; i += BlocksPerRange) FreeLargePageRange(SymbolStore.Blocks[i], LargePageSize);
    LargeBlocks = 0;
    SymbolStore = SymbolStoreRec{};
    ListLineBuffers = ListLineBuffersRec{};
    StoreBlockLimit = 4;
    for (int i = 0; i < StoreTenantCount; ++i) StoreTenants[i] = InitialStoreTenants[i];
}
