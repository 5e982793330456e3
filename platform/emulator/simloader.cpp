// ELF32 little-endian and raw image loading. Every offset and size taken
// from the file is checked against the file's length before use, so a
// truncated or corrupt file gives a message and leaves memory untouched.
#include "platform/emulator/simloader.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/emulator/simbytes.h"
#include "platform/emulator/simmemory.h"

// Puts a program file into simulated memory and reports the outcome in a SimLoadResult.
// LoadImageFile reads the whole file, then hands an ELF image to LoadElf or writes other bytes
// unchanged at the given address. LoadElf checks the loadable segments first, writes them next,
// and last has ReadSymbols refill SimLoader.symbols, which outlives the call.
SimLoaderRec SimLoader;

namespace {

constexpr uint32_t PtLoad = 1;
constexpr uint32_t ShtSymtab = 2;
constexpr uint32_t MaxSegmentBytes = 256u << 20;  // refuse absurd memory sizes

// U16 and U32 check no range, so a Has over the bytes must come first. Its sum is 64-bit, so a
// 32-bit offset plus a 32-bit size cannot wrap past the test.
struct Bytes {
    const std::vector<uint8_t>& data;
    bool Has(uint64_t offset, uint64_t count) const { return offset + count <= data.size(); }
    uint16_t U16(uint64_t o) const { return SimGet16(data.data() + o); }
    uint32_t U32(uint64_t o) const { return SimGet32(data.data() + o); }
};

struct Segment {
    uint32_t offset, address, fileSize, memSize;
};

std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

// Relies on LoadElf having checked the 52-byte header. Nothing here fails the load: a bad section
// table yields no symbols, and a bad symbol or string table is skipped.
void ReadSymbols(const Bytes& f, std::map<std::string, uint32_t>& symbols) {
    const uint32_t shoff = f.U32(32);
    const uint16_t shentsize = f.U16(46), shnum = f.U16(48);
    if (shoff == 0 || shentsize < 40 || !f.Has(shoff, static_cast<uint64_t>(shentsize) * shnum)) return;
    for (uint32_t i = 0; i < shnum; ++i) {
        const uint64_t sh = shoff + static_cast<uint64_t>(i) * shentsize;
        if (f.U32(sh + 4) != ShtSymtab) continue;
        const uint32_t symOff = f.U32(sh + 16), symSize = f.U32(sh + 20), link = f.U32(sh + 24);
        if (link >= shnum || !f.Has(symOff, symSize)) continue;
        const uint64_t strSh = shoff + static_cast<uint64_t>(link) * shentsize;
        const uint32_t strOff = f.U32(strSh + 16), strSize = f.U32(strSh + 20);
        if (!f.Has(strOff, strSize)) continue;
        // A partial entry at the end is ignored: a 40-byte table gives entries at 0 and 16, and
        // its last 8 bytes are not read.
        for (uint64_t s = symOff; s + 16 <= static_cast<uint64_t>(symOff) + symSize; s += 16) {
            const uint32_t name = f.U32(s);
            if (name == 0 || name >= strSize) continue;
            std::string text;
            // The table's end bounds the name too, as a corrupt table may lack the closing zero.
            for (uint64_t c = strOff + name; c < static_cast<uint64_t>(strOff) + strSize && f.data[c]; ++c)
                text.push_back(static_cast<char>(f.data[c]));
            // When a name occurs twice, emplace keeps the first address.
            if (!text.empty()) symbols.emplace(text, f.U32(s + 4));
        }
    }
}

SimLoadResult LoadElf(const std::vector<uint8_t>& data) {
    SimLoadResult result;
    const Bytes f{data};
    if (!f.Has(0, 52) || data[4] != 1 || data[5] != 1) {
        result.message = "not a 32-bit little-endian ELF file";
        return result;
    }
    const uint32_t phoff = f.U32(28);
    const uint16_t phentsize = f.U16(42), phnum = f.U16(44);
    if (phnum == 0 || phentsize < 32 || !f.Has(phoff, static_cast<uint64_t>(phentsize) * phnum)) {
        result.message = "bad ELF program headers";
        return result;
    }
    std::vector<Segment> segments;
    for (uint32_t i = 0; i < phnum; ++i) {
        const uint64_t ph = phoff + static_cast<uint64_t>(i) * phentsize;
        if (f.U32(ph) != PtLoad) continue;
        // The address is the physical one (p_paddr), so initialised data lands where it is stored,
        // not where it is copied at startup.
        Segment s{f.U32(ph + 4), f.U32(ph + 12), f.U32(ph + 16), f.U32(ph + 20)};
        // Keeps the subtraction below from wrapping, and makes the size and hole checks cover
        // every byte written.
        if (s.memSize < s.fileSize) s.memSize = s.fileSize;
        if (!f.Has(s.offset, s.fileSize) || s.memSize > MaxSegmentBytes) {
            result.message = "ELF segment outside the file or too large";
            return result;
        }
        if (MemInHole(s.address, s.memSize)) {
            result.message = "ELF segment at " + Hex(s.address) + " lies in unmapped memory";
            return result;
        }
        segments.push_back(s);
    }
    std::vector<uint8_t> zeros;
    // Writing starts only once all segments have passed, so a bad third segment cannot leave the
    // first two in memory.
    for (const Segment& s : segments) {
        // Must precede the write: pages take their arena slots when first allocated, and those
        // already present stay put.
        MemReserve(s.address, s.memSize);
        MemWriteRaw(s.address, data.data() + s.offset, s.fileSize);
        // Earlier contents or a fill pattern may lie here, so the tail is zeroed explicitly:
        // fileSize 0x100 and memSize 0x180 write 0x80 zeros at address + 0x100.
        if (s.memSize > s.fileSize) {
            zeros.assign(s.memSize - s.fileSize, 0);
            MemWriteRaw(s.address + s.fileSize, zeros.data(), static_cast<uint32_t>(zeros.size()));
        }
        result.bytes += s.memSize;
    }
    // Reached only on success, so a refused file leaves the previous symbols in place.
    SimLoader.symbols.clear();
    ReadSymbols(f, SimLoader.symbols);
    result.ok = true;
    result.entry = f.U32(24);
    result.message = "loaded " + std::to_string(result.bytes) + " bytes in " + std::to_string(segments.size()) +
                     " segments, entry " + Hex(result.entry);
    return result;
}

}  // namespace

SimLoadResult LoadImageFile(const std::string& path, uint32_t address) {
    SimLoadResult result;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        result.message = "cannot open " + path;
        return result;
    }
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // For an ELF file the address argument is ignored.
    if (data.size() >= 4 && data[0] == 0x7F && data[1] == 'E' && data[2] == 'L' && data[3] == 'F')
        return LoadElf(data);
    if (data.size() > MaxSegmentBytes) {
        result.message = "file too large";
        return result;
    }
    // The limit above keeps this cast from truncating.
    const auto size = static_cast<uint32_t>(data.size());
    if (MemInHole(address, size)) {
        result.message = "image at " + Hex(address) + " lies in unmapped memory";
        return result;
    }
    MemWriteRaw(address, data.data(), size);
    result.ok = true;
    result.bytes = size;
    result.entry = address;
    result.message = "loaded " + std::to_string(size) + " bytes at " + Hex(address);
    return result;
}
