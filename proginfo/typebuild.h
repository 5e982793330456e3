// Building type records (proginfo/types.h) field by field: the helpers the
// object loaders and the debug-information readers share.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "proginfo/types.h"

inline void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// A type reference: 0x83 and the 32-bit type number.
inline void PutTypeRef(std::vector<uint8_t>& out, uint32_t type) {
    out.push_back(TypeRefMark);
    PutU32(out, type);
}
// A number field: the smallest of 8, 16 and 32 bits that holds it.
inline void PutNumber(std::vector<uint8_t>& out, uint32_t v) {
    if (v < 256) {
        out.push_back(Number8Mark);
        out.push_back(static_cast<uint8_t>(v));
    } else if (v < 65536) {
        out.push_back(Number16Mark);
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    } else {
        out.push_back(Number32Mark);
        PutU32(out, v);
    }
}
// A name field: 0x82, a length byte and at most 255 bytes of the name.
inline void PutName(std::vector<uint8_t>& out, const char* name) {
    size_t n = name ? std::strlen(name) : 0;
    if (n > 255) n = 255;
    out.push_back(NameMark);
    out.push_back(static_cast<uint8_t>(n));
    out.insert(out.end(), name, name + n);
}
// An enumeration record (0x7B and the base's type reference first) whose
// enumerators are none of them negative gets the unsigned base of its size:
// with -fshort-enums a one-byte enumeration holds values up to 255.
inline void MakeEnumBaseUnsigned(std::vector<uint8_t>& record) {
    if (record.size() < 6 || record[0] != TypeEnumRec || record[1] != TypeRefMark) return;
    uint32_t base = 0;
    for (int i = 0; i < 4; ++i) base |= static_cast<uint32_t>(record[2 + i]) << (8 * i);
    if (base >= 256 || (base & PointerTypeBits) || (base & 0x0F) > BaseInt) return;
    base += BaseUChar - BaseChar;   // char, short, int to uchar, ushort, uint
    record[2] = static_cast<uint8_t>(base);
}
// A size field of `size` bytes (an element count for DWARF arrays).
inline void PutSize(std::vector<uint8_t>& out, uint32_t size) {
    uint8_t field[5];
    const uint32_t n = EncodeBitSize(field, size);
    out.insert(out.end(), field, field + n);
}
