// Little-endian fields of fixed-layout records, and a bounded cursor over
// bytes read from a file.
//
// Every record that crosses a boundary (object files, debug sections, the
// emulator library's blocks, settings blocks) is read and written field by
// field through these helpers. The cursor is what the debug-information
// readers walk their sections with: every read is checked against the end,
// and the first read that would pass it clears Ok for good (a sticky error)
// and gives zeros, so a reader may read a whole record and test Ok once.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

// ------------------------------------------------------------ fixed fields

inline uint16_t LoadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t LoadLe32(const uint8_t* p) {
    return p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
inline void StoreLe16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void StoreLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint64_t LoadLe64(const uint8_t* p) { return LoadLe32(p) | static_cast<uint64_t>(LoadLe32(p + 4)) << 32; }
// A field of `count` bytes (0 to 4), as the target's memory holds a value of
// that width.
inline uint32_t LoadLe(const uint8_t* p, unsigned count) {
    uint32_t v = 0;
    for (unsigned i = count; i-- > 0;) v = v << 8 | p[i];
    return v;
}
// The same at a byte offset of a block.
inline uint16_t LoadLe16(const uint8_t* block, uint32_t at) { return LoadLe16(block + at); }
inline uint32_t LoadLe32(const uint8_t* block, uint32_t at) { return LoadLe32(block + at); }
inline void StoreLe16(uint8_t* block, uint32_t at, uint32_t v) { StoreLe16(block + at, v); }
inline void StoreLe32(uint8_t* block, uint32_t at, uint32_t v) { StoreLe32(block + at, v); }

// ------------------------------------------------------------ LEB128 numbers

// 7 bits a byte, bit 7 continues; bits past 32 are dropped. ok becomes false
// when the number runs past end.
inline uint32_t ReadULEB128(const uint8_t*& p, const uint8_t* end, bool& ok) {
    uint32_t value = 0;
    for (int shift = 0;; shift += 7) {
        if (p >= end) {
            ok = false;
            return value;
        }
        const uint8_t b = *p++;
        if (shift < 32) value |= static_cast<uint32_t>(b & 0x7F) << shift;
        if (!(b & 0x80)) return value;
    }
}
// The signed form: sign-extended from bit 6 of the last byte when fewer than
// 32 bits were read.
inline int32_t ReadSLEB128(const uint8_t*& p, const uint8_t* end, bool& ok) {
    uint32_t value = 0;
    int shift = 0;
    for (;;) {
        if (p >= end) {
            ok = false;
            return static_cast<int32_t>(value);
        }
        const uint8_t b = *p++;
        if (shift < 32) value |= static_cast<uint32_t>(b & 0x7F) << shift;
        shift += 7;
        if (!(b & 0x80)) {
            if (shift < 32 && (b & 0x40)) value |= ~0u << shift;
            return static_cast<int32_t>(value);
        }
    }
}

// ------------------------------------------------------------ bounded cursor

struct ByteCursor {
    const uint8_t* P;
    const uint8_t* End;
    bool Ok = true;

    // True while n more bytes are there; a shortfall clears Ok for good.
    bool Has(uint32_t n) {
        if (static_cast<size_t>(End - P) < n) Ok = false;
        return Ok;
    }
    uint32_t Left() const { return static_cast<uint32_t>(End - P); }
    uint32_t U8() { return Has(1) ? *P++ : 0; }
    uint32_t U16() {
        if (!Has(2)) return 0;
        const uint32_t v = LoadLe16(P);
        P += 2;
        return v;
    }
    uint32_t U32() {
        if (!Has(4)) return 0;
        const uint32_t v = LoadLe32(P);
        P += 4;
        return v;
    }
    void Skip(uint32_t n) {
        if (Has(n)) P += n;
    }
    uint32_t Uleb() {
        // Most numbers are one byte: read as ReadULEB128 reads them.
        if (P < End && *P < 0x80) return *P++;
        bool ok = true;
        const uint32_t v = ReadULEB128(P, End, ok);
        Ok = Ok && ok;
        return v;
    }
    int32_t Sleb() {
        if (P < End && *P < 0x80) {
            const uint32_t b = *P++;
            return static_cast<int32_t>(b & 0x40 ? b | ~0x7Fu : b);
        }
        bool ok = true;
        const int32_t v = ReadSLEB128(P, End, ok);
        Ok = Ok && ok;
        return v;
    }
    // A terminated string inside the bounds; null (and not ok) otherwise.
    const char* CString() {
        const void* nul = Ok ? std::memchr(P, 0, End - P) : nullptr;
        if (!nul) {
            Ok = false;
            return nullptr;
        }
        const char* s = reinterpret_cast<const char*>(P);
        P = static_cast<const uint8_t*>(nul) + 1;
        return s;
    }
};
