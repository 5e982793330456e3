#include "core/memoryblocks.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "base/report.h"
#include "base/syslayer.h"

namespace {
constexpr uint32_t PresentBlockSize = 256 * 1024;
#ifdef MADV_POPULATE_WRITE
constexpr int MadvisePopulateWrite = MADV_POPULATE_WRITE;
#else
constexpr int MadvisePopulateWrite = 23;   // Linux 5.14 and later
#endif
#ifdef MADV_COLLAPSE
constexpr int MadviseCollapse = MADV_COLLAPSE;
#else
constexpr int MadviseCollapse = 25;   // Linux 6.1 and later
#endif
}  // namespace

void* AllocGlobal(uint32_t size) {
    void* block = AllocGlobalUnfilled(size);
    // A large block's pages are made present in one call rather than one
    // fault at a time as they are first written.
    if (block && size >= PresentBlockSize) MakePresent(block, size);
    return block;
}

void* AllocGlobalUnfilled(uint32_t size) {
    void* block = std::calloc(size ? size : 1, 1);
    if (!block) ShowErrorBox(0, "WINDOWS ERROR Memory full");
    return block;
}

void MakePresent(void* start, size_t length) {
    // A system without the advice leaves the pages to the faults.
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t from = (reinterpret_cast<uintptr_t>(start) + page - 1) & ~(page - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(start) + length) & ~(page - 1);
    if (from < to) madvise(reinterpret_cast<void*>(from), to - from, MadvisePopulateWrite);
}

void GiveBackZeroed(void* start, size_t length) {
    // Whole pages go back; the bytes of the pages at either end that are
    // shared with other memory are cleared in place.
    MemZero(start, length);
}

void FreeGlobal(void* block) { std::free(block); }

void* AllocLargePageRange(size_t size) {
    // Mapped with room to spare, then cut to the boundary, so that the range
    // is a mapping of its own that FreeLargePageRange unmaps whole.
    const size_t mapped = size + LargePageSize;
    void* mapping = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapping == MAP_FAILED) {
        ShowErrorBox(0, "WINDOWS ERROR Memory full");
        return nullptr;
    }
    const auto start = reinterpret_cast<uintptr_t>(mapping);
    const uintptr_t aligned = (start + LargePageSize - 1) & ~(uintptr_t{LargePageSize} - 1);
    if (aligned > start) munmap(mapping, aligned - start);
    if (start + mapped > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), start + mapped - (aligned + size));
    // Ordinary pages whatever the system's default: a large page is taken
    // only for what is known to fill it.
    madvise(reinterpret_cast<void*>(aligned), size, MADV_NOHUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void FreeLargePageRange(void* start, size_t size) {
    if (start) munmap(start, size);
}

void UseLargePages(void* start, size_t length, bool large) {
    if (madvise(start, length, large ? MADV_HUGEPAGE : MADV_NOHUGEPAGE) != 0 || !large) return;
    // Fails harmlessly where nothing is written yet (the first write takes a
    // large page) or where no large page is to be had.
    madvise(start, length, MadviseCollapse);
}

namespace {
// From this size on zeroed memory is mapped afresh: calloc would write the
// zeros itself whenever its chunk was used before.
constexpr size_t MappedZeroedSize = 8 * 1024;
}  // namespace

void* AllocZeroed(size_t size) {
    if (size == 0) return nullptr;
    void* block;
    if (size >= MappedZeroedSize) {
        block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED) block = nullptr;
    } else {
        block = std::calloc(size, 1);
    }
    if (!block) throw std::bad_alloc();
    return block;
}

void FreeZeroed(void* block, size_t size) {
    if (!block) return;
    if (size >= MappedZeroedSize) munmap(block, size);
    else std::free(block);
}
