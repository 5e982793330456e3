// Builds a little-endian ELF32 file in memory from a table of sections and
// symbols, for the tests of the debug formats no tool chain here emits.
// Layout: the 52-byte header, each section's bytes (4-byte aligned), the
// section-name table, the symbol table and its names, the section headers.
// No program headers: the loader downloads by sections.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace elfwriter {

inline void Append16(std::string& b, uint32_t v) {
    b += static_cast<char>(v);
    b += static_cast<char>(v >> 8);
}
inline void Append32(std::string& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b += static_cast<char>(v >> (8 * i));
}
inline void Patch32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}

constexpr uint32_t ProgBits = 1, SymTab = 2, StrTab = 3;
constexpr uint32_t FlagWrite = 1, FlagAlloc = 2, FlagExec = 4;

struct Section {
    std::string Name;
    uint32_t Type = ProgBits;
    uint32_t Flags = 0;
    uint32_t Addr = 0;
    std::string Bytes;
};

struct Symbol {
    std::string Name;
    uint32_t Value;
    uint8_t Info;        // binding << 4 | type
    uint16_t Shndx = 1;
};

struct Elf {
    std::vector<Section> Sections;   // index 0 (the null section) is implied
    std::vector<Symbol> Symbols;

    std::string Build() const {
        std::string out(52, '\0');
        out[0] = 0x7F;
        out[1] = 'E';
        out[2] = 'L';
        out[3] = 'F';
        out[4] = 1;   // ELFCLASS32
        out[5] = 1;   // little-endian
        out[6] = 1;
        std::vector<Section> all = Sections;
        std::string names(1, '\0'), strtab(1, '\0'), symtab(16, '\0');
        for (const Symbol& s : Symbols) {
            Append32(symtab, static_cast<uint32_t>(strtab.size()));
            strtab += s.Name + '\0';
            Append32(symtab, s.Value);
            Append32(symtab, 0);
            symtab += static_cast<char>(s.Info);
            symtab += '\0';
            Append16(symtab, s.Shndx);
        }
        all.push_back({".symtab", SymTab, 0, 0, symtab});
        all.push_back({".strtab", StrTab, 0, 0, strtab});
        all.push_back({".shstrtab", StrTab, 0, 0, ""});
        std::vector<uint32_t> nameAt, offsetAt;
        for (const Section& s : all) {
            nameAt.push_back(static_cast<uint32_t>(names.size()));
            names += s.Name + '\0';
        }
        all.back().Bytes = names;
        for (const Section& s : all) {
            while (out.size() % 4) out += '\0';
            offsetAt.push_back(static_cast<uint32_t>(out.size()));
            out += s.Bytes;
        }
        while (out.size() % 4) out += '\0';
        const uint32_t shoff = static_cast<uint32_t>(out.size());
        out += std::string(40, '\0');   // the null section
        for (size_t i = 0; i < all.size(); ++i) {
            const Section& s = all[i];
            Append32(out, nameAt[i]);
            Append32(out, s.Type);
            Append32(out, s.Flags);
            Append32(out, s.Addr);
            Append32(out, offsetAt[i]);
            Append32(out, static_cast<uint32_t>(s.Bytes.size()));
            Append32(out, 0);
            Append32(out, 0);
            Append32(out, 4);
            Append32(out, s.Type == SymTab ? 16 : 0);
        }
        Patch32(out, 32, shoff);
        out[40] = 52;    // e_ehsize
        out[46] = 40;    // e_shentsize
        const uint32_t count = static_cast<uint32_t>(all.size()) + 1;
        out[48] = static_cast<char>(count);
        out[49] = static_cast<char>(count >> 8);
        out[50] = static_cast<char>(count - 1);   // .shstrtab is last
        out[51] = static_cast<char>((count - 1) >> 8);
        out[18] = 0x57;  // e_machine (the V850 number)
        out[20] = 1;     // e_version
        return out;
    }
};

}  // namespace elfwriter
