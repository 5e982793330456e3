// Sparse target memory and the invalidation of decoded code.
#include "platform/emulator/simmemory.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>

#include "platform/emulator/simlazy.h"

SimMemoryRec SimMemory;

namespace {

constexpr size_t SpecialPageWords = (size_t{1} << (32 - SimPageBits)) / 64;

// A word of pages at a time: a hole is often most of the 4 GB.
void MarkSpecialPages(const SimHole& r) {
    const uint32_t first = std::min(r.first, r.last) >> SimPageBits;
    const uint32_t last = std::max(r.first, r.last) >> SimPageBits;
    uint64_t* words = SimMemory.specialPages.data();
    const uint32_t firstWord = first >> 6, lastWord = last >> 6;
    const uint64_t head = ~uint64_t{0} << (first & 63);
    const uint64_t tail = ~uint64_t{0} >> (63 - (last & 63));
    if (firstWord == lastWord) {
        words[firstWord] |= head & tail;
        return;
    }
    words[firstWord] |= head;
    std::fill(words + firstWord + 1, words + lastWord, ~uint64_t{0});
    words[lastWord] |= tail;
}

// After a change of the holes or flash areas: the flag and the pages they touch.
// (Pages whose memory went, or that a hole or flash area may touch now,
// leave the fast pages.)
void UpdateSpecial() {
    MemForgetFastPages();
    SimMemory.special = SimMemory.hasHoles || !SimMemory.flash.empty();
    SimMemory.specialPages.assign(SimMemory.special ? SpecialPageWords : 0, 0);
    for (const SimHole& r : SimMemory.holes) MarkSpecialPages(r);
    for (const SimHole& r : SimMemory.flash) MarkSpecialPages(r);
}

bool Overlaps(const std::vector<SimHole>& ranges, uint32_t address, uint32_t count) {
    if (count == 0) return false;
    const uint64_t first = address;
    const uint64_t last = first + count - 1;
    for (const SimHole& r : ranges) {
        // The range may wrap past 4 GB; test both pieces.
        if (last <= 0xFFFFFFFFu) {
            if (first <= r.last && last >= r.first) return true;
        } else {
            if (first <= r.last) return true;
            if ((last & 0xFFFFFFFFu) >= r.first) return true;
        }
    }
    return false;
}

// The fill pattern a page without memory keeps, or nullptr.
const SimFillPattern* PagePattern(uint32_t address) {
    if (SimMemory.pagePattern.empty()) return nullptr;
    const uint32_t index = SimMemory.pagePattern[address >> SimPageBits];
    return index ? &SimMemory.fillPatterns[index - 1] : nullptr;
}

// What memory that was never written holds: the pattern of a fill that
// covered its page, 0xFF in flash areas, else 0.
void FillUnwritten(uint32_t address, uint8_t* out, uint32_t count) {
    if (const SimFillPattern* p = PagePattern(address)) {
        for (uint32_t i = 0; i < count; ++i) out[i] = p->bytes[((address & SimPageMask) + i) % p->length];
        return;
    }
    std::memset(out, 0, count);
    for (const SimHole& r : SimMemory.flash)
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t a = address + i;
            if (a >= r.first && a <= r.last) out[i] = 0xFF;
        }
}

constexpr size_t HugePieceSize = size_t{2} << 20;

// The arena slot for a page, or nullptr when no arena holds it.
SimPage* ArenaSlot(uint32_t pageNumber) {
    for (const SimPageArena& a : SimMemory.arenas)
        if (pageNumber - a.firstPage < a.count) return a.slots + (pageNumber - a.firstPage);
    return nullptr;
}

void UnmapArenas() {
    for (const SimPageArena& a : SimMemory.arenas) munmap(a.mapping, a.mappedBytes);
    SimMemory.arenas.clear();
}

}  // namespace

void SimPageFree::operator()(SimPage* page) const {
    for (const SimPageArena& a : SimMemory.arenas)
        if (page >= a.slots && page < a.slots + a.count) {
            page->~SimPage();   // its memory goes with the arena's mapping
            return;
        }
    delete page;
}

void MemClear() {
    LazyDiscard();
    ++SimMemory.blockEpoch;
    for (auto& dir : SimMemory.dirs) dir.reset();
    UnmapArenas();
    SimMemory.holes.clear();
    SimMemory.flash.clear();
    SimMemory.hasHoles = false;
    UpdateSpecial();
    SimMemory.pageCount = 0;
    SimMemory.pagePattern.clear();
    SimMemory.pagePattern.shrink_to_fit();
    SimMemory.fillPatterns.clear();
}

SimPage* MemPageAlloc(uint32_t address) {
    auto& dir = SimMemory.dirs[address >> 22];
    if (!dir) dir = std::make_unique<SimPageDir>();
    auto& page = dir->pages[(address >> SimPageBits) & 1023];
    if (!page) {
        SimPage* slot = ArenaSlot(address >> SimPageBits);
        page.reset(slot ? new (slot) SimPage : new SimPage);
        FillUnwritten(address & ~SimPageMask, page->bytes, SimPageSize);
        ++SimMemory.pageCount;
    }
    return page.get();
}

void MemReserve(uint32_t address, uint32_t count) {
    if (count == 0 || MemInHole(address, count) || MemInFlash(address, count)) return;
    uint64_t first = address >> SimPageBits;
    uint64_t end = (uint64_t{address} + count + SimPageMask) >> SimPageBits;   // past the last page
    // Pages the range shares with what is present already (a section that
    // starts in the last page of the one before) stay where they are.
    while (first < end && MemPageIfPresent(static_cast<uint32_t>(first << SimPageBits))) ++first;
    while (end > first && MemPageIfPresent(static_cast<uint32_t>((end - 1) << SimPageBits))) --end;
    // Huge pages where the slots fill them, the last one too when they fill
    // at least 7/8 of it: the rest on ordinary pages, so that at most 256 KB
    // are held that no page uses.
    const size_t bytes = (end - first) * sizeof(SimPage);
    size_t huge = bytes / HugePieceSize * HugePieceSize;
    if (bytes - huge >= HugePieceSize / 8 * 7) huge += HugePieceSize;
    if (!huge) return;   // without a huge page the heap does as well
    for (uint64_t p = first; p < end; ++p)
        if (MemPageIfPresent(static_cast<uint32_t>(p << SimPageBits)) || ArenaSlot(static_cast<uint32_t>(p))) return;
    // Room to start the slots at a 2 MB boundary. Address space only: what
    // is never touched costs no memory.
    const size_t mappedBytes = std::max(bytes, huge) + HugePieceSize;
    void* mapping = mmap(nullptr, mappedBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapping == MAP_FAILED) return;   // the pages come from the heap as ever
    const auto start = reinterpret_cast<uintptr_t>(mapping);
    const uintptr_t aligned = (start + HugePieceSize - 1) & ~(uintptr_t{HugePieceSize} - 1);
    madvise(reinterpret_cast<void*>(aligned), huge, MADV_HUGEPAGE);
    madvise(reinterpret_cast<void*>(aligned + huge), start + mappedBytes - (aligned + huge), MADV_NOHUGEPAGE);
    SimPageArena a;
    a.firstPage = static_cast<uint32_t>(first);
    a.count = static_cast<uint32_t>(end - first);
    a.mapping = mapping;
    a.mappedBytes = mappedBytes;
    a.slots = reinterpret_cast<SimPage*>(aligned);
    SimMemory.arenas.push_back(a);
}

void MemPageBeforeWrite(SimPage* page, uint32_t address) {
    if (LazyLogging()) LazyKeepPage(page, address & ~SimPageMask);
    if (!page->decode) page->writeStamp = SimMemory.writeStamp;
}

void MemNoteFastPage(uint32_t address, bool write) {
    if (MemAccessIsSpecial(address & ~SimPageMask, 1)) return;
    SimPage* page = MemPageIfPresent(address);
    if (!page) return;
    const uint32_t number = address >> SimPageBits;
    const uint32_t index = number & (SimFastPageCount - 1);
    SimMemory.fastRead[index] = SimFastPage{number, page->bytes};
    if (write && page->writeStamp == SimMemory.writeStamp) SimMemory.fastWrite[index] = SimFastPage{number, page->bytes};
}

void MemForgetFastPages() {
    SimMemory.fastRead.fill(SimFastPage{});
    SimMemory.fastWrite.fill(SimFastPage{});
}

void MemForgetFastWrite(uint32_t address) {
    SimFastPage& fast = SimMemory.fastWrite[(address >> SimPageBits) & (SimFastPageCount - 1)];
    if (fast.number == address >> SimPageBits) fast = SimFastPage{};
}

void MemNextWriteStamp() {
    ++SimMemory.writeStamp;
    SimMemory.fastWrite.fill(SimFastPage{});
}

bool MemInHole(uint32_t address, uint32_t count) { return Overlaps(SimMemory.holes, address, count); }

bool MemInFlash(uint32_t address, uint32_t count) { return Overlaps(SimMemory.flash, address, count); }

void MemSetFlashAreas(const std::vector<SimHole>& areas) {
    LazySettle();
    SimMemory.flash = areas;
    UpdateSpecial();
    MemInvalidateAllDecode();
}

void MemEraseFlash(uint32_t address, uint32_t count) {
    LazySettle();
    while (count > 0) {
        const uint32_t offset = address & SimPageMask;
        const uint32_t piece = std::min(count, SimPageSize - offset);
        // Pages never written already read as erased.
        if (SimPage* page = MemPageIfPresent(address)) {
            if (page->writeStamp != SimMemory.writeStamp) MemPageBeforeWrite(page, address);
            std::memset(page->bytes + offset, 0xFF, piece);
            if (page->decode) MemInvalidateDecode(address, piece);
        }
        address += piece;
        count -= piece;
    }
}

void MemAddHole(uint32_t first, uint32_t last) {
    LazySettle();
    SimMemory.holes.push_back({std::min(first, last), std::max(first, last)});
    SimMemory.hasHoles = true;
    UpdateSpecial();
    MemInvalidateAllDecode();  // code in the new hole must fault when fetched
}

void MemClearHoles() {
    LazySettle();
    SimMemory.holes.clear();
    SimMemory.hasHoles = false;
    UpdateSpecial();
    MemInvalidateAllDecode();
}

void MemReadRaw(uint32_t address, void* buffer, uint32_t count) {
    auto* out = static_cast<uint8_t*>(buffer);
    while (count > 0) {
        const uint32_t offset = address & SimPageMask;
        const uint32_t piece = std::min(count, SimPageSize - offset);
        if (const SimPage* page = MemPageIfPresent(address))
            std::memcpy(out, page->bytes + offset, piece);
        else
            FillUnwritten(address, out, piece);
        out += piece;
        address += piece;
        count -= piece;
    }
}

void MemWriteRaw(uint32_t address, const void* buffer, uint32_t count) {
    // What the debugger writes while the trace is recorded lazily is
    // written again where it was when the trace is replayed.
    if (LazyLogging() && !SimLazy.inRun) LazyNoteWrite(address, buffer, count);
    const auto* in = static_cast<const uint8_t*>(buffer);
    const uint32_t start = address, total = count;
    bool hadCode = false;
    while (count > 0) {
        const uint32_t offset = address & SimPageMask;
        const uint32_t piece = std::min(count, SimPageSize - offset);
        SimPage* page = MemPageAlloc(address);
        if (page->writeStamp != SimMemory.writeStamp) MemPageBeforeWrite(page, address);
        std::memcpy(page->bytes + offset, in, piece);
        hadCode |= page->decode != nullptr;
        in += piece;
        address += piece;
        count -= piece;
    }
    // The decoded code of the page before may reach into the written bytes.
    if (hadCode || (start & SimPageMask) < 8) MemInvalidateDecode(start, total);
}

namespace {

// The index (1-based) of a pattern record with these bytes, added when new.
// A fill adds at most one record for each phase of its pattern, so the
// records stay few however much a fill covers.
uint32_t PatternIndex(const uint8_t* bytes, uint32_t length) {
    std::vector<SimFillPattern>& all = SimMemory.fillPatterns;
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].length == length && std::memcmp(all[i].bytes, bytes, length) == 0) return static_cast<uint32_t>(i + 1);
    SimFillPattern p{};
    p.length = static_cast<uint8_t>(length);
    std::memcpy(p.bytes, bytes, length);
    all.push_back(p);
    return static_cast<uint32_t>(all.size());
}

}  // namespace

void MemFillRaw(uint32_t address, const uint8_t* pattern, uint32_t patternLength, uint32_t count) {
    LazySettle();
    const uint32_t start = address, total = count;
    uint32_t phase = 0;   // index in the pattern of the byte at address
    std::vector<uint8_t> bytes;
    while (count > 0) {
        const uint32_t offset = address & SimPageMask;
        const uint32_t piece = std::min(count, SimPageSize - offset);
        if (piece == SimPageSize && !MemPageIfPresent(address)) {
            uint8_t rotated[64];
            for (uint32_t i = 0; i < patternLength; ++i) rotated[i] = pattern[(phase + i) % patternLength];
            if (SimMemory.pagePattern.empty()) SimMemory.pagePattern.assign(size_t{1} << (32 - SimPageBits), 0);
            SimMemory.pagePattern[address >> SimPageBits] = PatternIndex(rotated, patternLength);
        } else {
            bytes.resize(piece);
            for (uint32_t i = 0; i < piece; ++i) bytes[i] = pattern[(phase + i) % patternLength];
            MemWriteRaw(address, bytes.data(), piece);
        }
        phase = (phase + piece) % patternLength;
        address += piece;
        count -= piece;
    }
    MemInvalidateDecode(start, total);
}

void MemInvalidateDecode(uint32_t address, uint32_t count) {
    // An instruction is at most 8 bytes long (PREPARE with a 32-bit
    // immediate), so one that starts 8 bytes before the first written byte
    // can include it.
    uint64_t first = (address - 8u) & ~1u;
    uint64_t end = static_cast<uint64_t>(first) + count + 8;
    while (first < end) {
        const uint32_t a = static_cast<uint32_t>(first);
        const uint32_t offset = a & SimPageMask;
        const uint64_t piece = std::min<uint64_t>(end - first, SimPageSize - offset);
        SimPage* page = MemPageIfPresent(a);
        if (page && page->decode) {
            SimDecodePage& d = *page->decode;
            for (uint32_t i = offset >> 1; i < (offset + piece + 1) >> 1 && i < 2048; ++i)
                d.slot[i].op = SimOp::Undecoded;
            // Blocks over the changed bytes go too; a block that is running
            // ends after its current instruction when it sees this.
            for (SimBlock& b : d.blocks)
                if (b.valid && b.first < offset + piece && b.end > offset) {
                    b.valid = false;
                    SimMemory.codeChanged = true;
                    d.blockAt[b.first >> 1] = -1;
                }
        }
        first += piece;
    }
}

void MemInvalidateAllDecode() {
    ++SimMemory.blockEpoch;
    for (auto& dir : SimMemory.dirs) {
        if (!dir) continue;
        for (auto& page : dir->pages)
            if (page) page->decode.reset();
    }
}
