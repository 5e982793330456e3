// Memory blocks of the core. A failed allocation shows "WINDOWS ERROR Memory
// full" in the error box and gives null.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

void* AllocGlobal(uint32_t size);
// AllocGlobal for a large block that fills slowly: its pages are made present
// by MakePresent, piece by piece as it fills, or come one fault at a time.
void* AllocGlobalUnfilled(uint32_t size);
void MakePresent(void* start, size_t length);
// Gives the memory of [start, start + length) back to the system: the bytes
// read as zero afterwards and take memory again only as they are written.
void GiveBackZeroed(void* start, size_t length);
void FreeGlobal(void* block);

// Address space for blocks that may be put on large pages: `size` bytes (a
// multiple of LargePageSize) starting at a LargePageSize boundary, zero and
// holding no memory until written, on ordinary pages until UseLargePages.
// Null (after "WINDOWS ERROR Memory full") when the system refuses it.
constexpr size_t LargePageSize = 2 * 1024 * 1024;
void* AllocLargePageRange(size_t size);
void FreeLargePageRange(void* start, size_t size);
// Puts [start, start + length) of such a range on large pages as it is
// written, or back on ordinary pages. Pages of it already written are moved
// onto a large page where the system can; where it cannot, the range simply
// stays on ordinary pages.
void UseLargePages(void* start, size_t length, bool large);

// Zeroed memory of `size` bytes that is untouched until it is written: a
// large one is fresh pages from the system, a small one from calloc. Given
// back by FreeZeroed with the same size; throws std::bad_alloc.
void* AllocZeroed(size_t size);
void FreeZeroed(void* block, size_t size);

// A table of a fixed size whose elements start as zero bytes (null pointers,
// zero counts): the pages of a large table that are never written are never
// made present, and Clear gives its pages back instead of writing them.
template <class T>
class ZeroedTable {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_default_constructible_v<T>,
                  "a table of plain values whose zero bytes are their empty value");

public:
    ZeroedTable() = default;
    explicit ZeroedTable(size_t count)
        : elements_(count ? static_cast<T*>(AllocZeroed(count * sizeof(T))) : nullptr), count_(count) {}
    ZeroedTable(ZeroedTable&& other) noexcept : elements_(other.elements_), count_(other.count_) {
        other.elements_ = nullptr;
        other.count_ = 0;
    }
    ZeroedTable& operator=(ZeroedTable&& other) noexcept {
        if (this != &other) {
            FreeZeroed(elements_, count_ * sizeof(T));
            elements_ = other.elements_;
            count_ = other.count_;
            other.elements_ = nullptr;
            other.count_ = 0;
        }
        return *this;
    }
    ZeroedTable(const ZeroedTable&) = delete;
    ZeroedTable& operator=(const ZeroedTable&) = delete;
    ~ZeroedTable() { FreeZeroed(elements_, count_ * sizeof(T)); }

    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    T* data() { return elements_; }
    const T* data() const { return elements_; }
    T& operator[](size_t i) { return elements_[i]; }
    const T& operator[](size_t i) const { return elements_[i]; }
    T* begin() { return elements_; }
    T* end() { return elements_ + count_; }
    const T* begin() const { return elements_; }
    const T* end() const { return elements_ + count_; }
    // Every element zero again.
    void Clear() {
        if (count_) GiveBackZeroed(elements_, count_ * sizeof(T));
    }

private:
    T* elements_ = nullptr;
    size_t count_ = 0;
};
