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
