// Little-endian fields of the data blocks, the trace frames and the object
// files the simulated unit reads and writes. The unit stands in for a library
// of its own, so it keeps its own helpers rather than the engine's.
#ifndef DELVARO_PLATFORM_EMULATOR_SIMBYTES_H
#define DELVARO_PLATFORM_EMULATOR_SIMBYTES_H

#include <cstdint>

inline uint16_t SimGet16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t SimGet32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
inline void SimPut16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void SimPut32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

#endif
