// Simulated target memory: a sparse 4 GB space of 4 KB pages, allocated on
// the first write and zero-filled; pages never written read as zero. Holes
// (address ranges with no memory) answer every access with a failure: a
// fetch, load or store of the running program there stops it with the
// access cause (HVX_BS_UNMAPPED), a debugger access is refused (HVX_E_NOMEM).
// The debugger makes the gaps between its configuration's MAP ranges holes
// at every initialisation ("hole clear", then "hole FIRST LAST" with
// hexadecimal addresses); without MAP lines every address answers. Flash
// areas read as memory whose unwritten cells hold 0xFF (erased flash); the
// CPU's stores to them are ignored, as flash takes data only through its
// writer. Each page that holds executed code also carries its decoded
// instructions, which every write to the page invalidates.
#ifndef DELVARO_PLATFORM_EMULATOR_SIMMEMORY_H
#define DELVARO_PLATFORM_EMULATOR_SIMMEMORY_H

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/emulator/simdecode.h"

constexpr uint32_t SimPageBits = 12;
constexpr uint32_t SimPageSize = 1u << SimPageBits;
constexpr uint32_t SimPageMask = SimPageSize - 1;

struct SimPage {
    uint8_t bytes[SimPageSize];
    std::unique_ptr<SimDecodePage> decode;  // present once code ran here
    // The store handlers write the page without a call while writeStamp is
    // SimMemory.writeStamp: it holds no decoded code, and a lazily recorded
    // trace (simlazy.h) kept its bytes as they were at its last checkpoint.
    // Anything else goes through MemPageBeforeWrite first.
    uint64_t writeStamp = 0;
    uint64_t savedStamp = 0;  // the writeStamp at which its bytes were kept
};

// Frees a page wherever its memory came from: the heap or an arena.
struct SimPageFree {
    void operator()(SimPage* page) const;
};
using SimPageHolder = std::unique_ptr<SimPage, SimPageFree>;

struct SimPageDir {
    std::array<SimPageHolder, 1024> pages;
};

// Memory for a run of pages that a load is about to write (MemReserve): one
// mapping, slot n for page firstPage + n, whose whole 2 MB pieces are backed
// by huge pages. A program's code thus costs a few page faults instead of one
// or two for each of its pages.
struct SimPageArena {
    uint32_t firstPage = 0;
    uint32_t count = 0;       // slots
    void* mapping = nullptr;  // as mapped (the slots start at the first 2 MB boundary in it)
    size_t mappedBytes = 0;
    SimPage* slots = nullptr;
};

struct SimHole {
    uint32_t first;
    uint32_t last;  // inclusive
};

// The repeating bytes of a page that a fill covered whole while it had no
// memory of its own: byte n of the page is bytes[n % length].
struct SimFillPattern {
    uint8_t length;
    uint8_t bytes[64];
};

// A page the block engine's plain loads and stores reach without the page
// tables: number is its page number (address >> SimPageBits), or none
// (~0u, above any).
struct SimFastPage {
    uint32_t number = ~0u;
    uint8_t* bytes = nullptr;
};
constexpr uint32_t SimFastPageCount = 256;  // entry: page number & (count - 1)

struct SimMemoryRec {
    // Before the pages: they are destroyed first and look up their arena.
    std::vector<SimPageArena> arenas;
    std::array<std::unique_ptr<SimPageDir>, 1024> dirs;
    // For each page without memory that a fill covered whole: 1 + its index
    // in fillPatterns, else 0 (present once a fill has left a pattern). A fill
    // of the whole 4 GB space thus costs 4 MB, not 4 GB; the page gets its
    // memory, holding the pattern, at its first other write.
    std::vector<uint32_t> pagePattern;
    std::vector<SimFillPattern> fillPatterns;
    std::vector<SimHole> holes;
    std::vector<SimHole> flash;  // flash areas
    bool hasHoles = false;   // fast test before any hole search
    bool special = false;    // holes or flash areas exist: the slow checks apply
    // A bit for each page that a hole or a flash area touches (present while
    // `special`): an access inside any other page needs no range search.
    std::vector<uint64_t> specialPages;
    uint32_t pageCount = 0;  // allocated pages
    uint64_t blockEpoch = 0; // counts the times blocks were freed
    bool codeChanged = false; // a write dropped a block (the running block ends after its store)
    uint64_t writeStamp = 1;  // see SimPage::writeStamp; a new value sends every page's next store the long way
    // Pages that are allocated and touched by no hole or flash area
    // (fastRead), and that besides may be written without a call
    // (fastWrite: writeStamp current). Whatever ends that forgets them.
    std::array<SimFastPage, SimFastPageCount> fastRead{};
    std::array<SimFastPage, SimFastPageCount> fastWrite{};
};

extern SimMemoryRec SimMemory;

// Drops every page, hole and flash area.
void MemClear();

// The page holding an address, or nullptr when none was allocated.
inline SimPage* MemPageIfPresent(uint32_t address) {
    const SimPageDir* dir = SimMemory.dirs[address >> 22].get();
    return dir ? dir->pages[(address >> SimPageBits) & 1023].get() : nullptr;
}

// The page holding an address, allocated (zero-filled) when missing.
SimPage* MemPageAlloc(uint32_t address);

// Announces that [address, address + count) is about to be written whole
// (a program's code): its pages are then taken from one arena of their own.
// Pages present already, holes and flash areas are left as they are; so is a
// range too small to gain from it. Pages outside reserved ranges come from
// the heap, one at a time.
void MemReserve(uint32_t address, uint32_t count);

// 1 when any byte of [address, address + count) lies in a hole.
bool MemInHole(uint32_t address, uint32_t count);
void MemAddHole(uint32_t first, uint32_t last);
void MemClearHoles();

// 1 when any byte of [address, address + count) lies in a flash area.
bool MemInFlash(uint32_t address, uint32_t count);
// Replaces the flash areas (inclusive ranges).
void MemSetFlashAreas(const std::vector<SimHole>& areas);
// Fills [address, address + count) of the flash with 0xFF.
void MemEraseFlash(uint32_t address, uint32_t count);

// Block access without the hole check (callers check first). Writes
// invalidate decoded instructions that overlap the written bytes.
void MemReadRaw(uint32_t address, void* buffer, uint32_t count);
void MemWriteRaw(uint32_t address, const void* buffer, uint32_t count);
// Fills [address, address + count) with the pattern repeated from its first
// byte (patternLength 1..64), without the hole check. A page the fill covers
// whole that has no memory yet keeps only the pattern.
void MemFillRaw(uint32_t address, const uint8_t* pattern, uint32_t patternLength, uint32_t count);

// Marks the decoded instructions that may overlap [address, address+count)
// as undecoded, including those that start up to 8 bytes before.
void MemInvalidateDecode(uint32_t address, uint32_t count);
void MemInvalidateAllDecode();

// Whether an access of `size` bytes at address wants the hole and flash
// searches: some hole or flash area exists, and the access touches a page of
// one or runs on into the next page.
inline bool MemAccessIsSpecial(uint32_t address, uint32_t size) {
    if (!SimMemory.special) return false;
    if ((address & SimPageMask) > SimPageSize - size) return true;
    const uint32_t page = address >> SimPageBits;
    return (SimMemory.specialPages[page >> 6] >> (page & 63)) & 1;
}

// The bytes at address of a page in the fast tables, or nullptr; the access
// must lie within the page.
inline uint8_t* MemFastBytes(const std::array<SimFastPage, SimFastPageCount>& table, uint32_t address) {
    const uint32_t number = address >> SimPageBits;
    const SimFastPage& fast = table[number & (SimFastPageCount - 1)];
    return fast.number == number ? fast.bytes + (address & SimPageMask) : nullptr;
}

// Enters the page of address in the fast tables when it qualifies (for
// fastWrite only when write).
void MemNoteFastPage(uint32_t address, bool write);
// Forgets every fast page; the fast writes to the page of address.
void MemForgetFastPages();
void MemForgetFastWrite(uint32_t address);
// A new writeStamp: every page is kept again at its next write.
void MemNextWriteStamp();

// Called before the first write to a page whose writeStamp is not current:
// keeps its bytes for a lazily recorded trace, and lets the store handlers
// write it directly from then on when it holds no code.
void MemPageBeforeWrite(SimPage* page, uint32_t address);

// Value access for the interpreter: false when the access touches a hole.
// Unaligned accesses are served byte by byte.
template <typename T>
inline bool MemLoad(uint32_t address, T& value) {
    if (MemAccessIsSpecial(address, sizeof(T)) && MemInHole(address, sizeof(T))) return false;
    if ((address & SimPageMask) <= SimPageSize - sizeof(T)) {
        if (const SimPage* page = MemPageIfPresent(address)) {
            std::memcpy(&value, page->bytes + (address & SimPageMask), sizeof(T));
            return true;
        }
    }
    MemReadRaw(address, &value, sizeof(T));
    return true;
}

template <typename T>
inline bool MemStore(uint32_t address, T value) {
    if (MemAccessIsSpecial(address, sizeof(T))) {
        if (MemInHole(address, sizeof(T))) return false;
        if (MemInFlash(address, sizeof(T))) return true;
    }
    if ((address & SimPageMask) <= SimPageSize - sizeof(T)) {
        SimPage* page = MemPageIfPresent(address);
        if (!page) [[unlikely]] page = MemPageAlloc(address);
        if (page->writeStamp != SimMemory.writeStamp) [[unlikely]] MemPageBeforeWrite(page, address);
        std::memcpy(page->bytes + (address & SimPageMask), &value, sizeof(T));
        if (page->decode || (address & SimPageMask) < 8) MemInvalidateDecode(address, sizeof(T));
        return true;
    }
    MemWriteRaw(address, &value, sizeof(T));
    return true;
}

#endif
