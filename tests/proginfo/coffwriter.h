// Builds a little-endian COFF executable in memory from tables of sections,
// line-number entries and symbols, for the COFF loader's tests (the cross
// tool chain emits only ELF). Layout: file header, a 28-byte optional
// header, the section headers, each section's bytes, each section's line
// entries, the symbol table, the string table (a u32 size, then the names).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace coffwriter {

struct Line {
    uint32_t AddressOrSymbol;   // the symbol index in a function's first entry
    uint16_t Number;            // 0 in a function's first entry
};

struct Section {
    std::string Name;
    uint32_t PhysicalAddress, VirtualAddress;
    std::string Bytes;          // empty: no file data (s_scnptr 0)
    std::vector<Line> Lines;
    uint32_t Size = 0;          // s_size when Bytes is empty
};

using Aux = std::array<uint8_t, 18>;

struct Symbol {
    std::string Name;           // longer than 8 characters: through the string table
    uint32_t Value;
    int16_t Section;
    uint16_t Type;
    uint8_t Class;
    std::vector<Aux> Auxes;
    // A function: its first auxiliary entry's line pointer (+8) becomes the
    // file offset of line entry LineIndex of section LinesOf (1-based).
    int LinesOf = 0;
    uint32_t LineIndex = 0;
};

struct Image {
    std::string Bytes;
    uint32_t SectionTable = 0, SymbolTable = 0, StringTable = 0;
    std::vector<uint32_t> SectionHeaderAt, SectionDataAt, LinesAt, SymbolAt;
};

inline void Put16(std::string& b, size_t at, uint32_t v) {
    b[at] = static_cast<char>(v);
    b[at + 1] = static_cast<char>(v >> 8);
}
inline void Put32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}
inline void Put16(Aux& a, size_t at, uint32_t v) {
    a[at] = static_cast<uint8_t>(v);
    a[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(Aux& a, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) a[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Auxiliary entries of the common kinds.
inline Aux FileAux(const std::string& name) {
    Aux a{};
    for (size_t i = 0; i < name.size() && i < 14; ++i) a[i] = static_cast<uint8_t>(name[i]);
    return a;
}
inline Aux FunctionAux(uint32_t size) {
    Aux a{};
    Put32(a, 4, size);
    return a;
}
inline Aux LineBaseAux(uint16_t line) {
    Aux a{};
    Put16(a, 4, line);
    return a;
}
inline Aux TagAux(uint32_t tagIndex, uint16_t size) {
    Aux a{};
    Put32(a, 0, tagIndex);
    Put16(a, 6, size);
    return a;
}
inline Aux ArrayAux(uint16_t size, uint16_t dimension) {
    Aux a{};
    Put16(a, 6, size);
    Put16(a, 8, dimension);
    return a;
}

inline Image Build(const std::vector<Section>& sections, const std::vector<Symbol>& symbols,
                   uint16_t optionalSize = 28) {
    Image img;
    std::string& b = img.Bytes;
    b.assign(20 + optionalSize, '\0');
    Put16(b, 0, 0x9004);
    Put16(b, 2, static_cast<uint32_t>(sections.size()));
    Put16(b, 16, optionalSize);
    img.SectionTable = static_cast<uint32_t>(b.size());
    b.append(sections.size() * 40, '\0');
    for (size_t i = 0; i < sections.size(); ++i) {
        const Section& s = sections[i];
        const uint32_t h = img.SectionTable + static_cast<uint32_t>(i) * 40;
        img.SectionHeaderAt.push_back(h);
        for (size_t k = 0; k < s.Name.size() && k < 8; ++k) b[h + k] = s.Name[k];
        Put32(b, h + 8, s.PhysicalAddress);
        Put32(b, h + 12, s.VirtualAddress);
        Put32(b, h + 16, s.Bytes.empty() ? s.Size : static_cast<uint32_t>(s.Bytes.size()));
        img.SectionDataAt.push_back(s.Bytes.empty() ? 0 : static_cast<uint32_t>(b.size()));
        Put32(b, h + 20, img.SectionDataAt.back());
        b += s.Bytes;
    }
    for (size_t i = 0; i < sections.size(); ++i) {
        const Section& s = sections[i];
        img.LinesAt.push_back(static_cast<uint32_t>(b.size()));
        if (s.Lines.empty()) continue;
        Put32(b, img.SectionHeaderAt[i] + 28, img.LinesAt.back());
        Put16(b, img.SectionHeaderAt[i] + 34, static_cast<uint32_t>(s.Lines.size()));
        for (const Line& l : s.Lines) {
            const size_t at = b.size();
            b.append(6, '\0');
            Put32(b, at, l.AddressOrSymbol);
            Put16(b, at + 4, l.Number);
        }
    }
    img.SymbolTable = static_cast<uint32_t>(b.size());
    std::string strings(4, '\0');
    uint32_t count = 0;
    for (const Symbol& s : symbols) {
        const size_t at = b.size();
        img.SymbolAt.push_back(static_cast<uint32_t>(at));
        b.append(18, '\0');
        if (s.Name.size() > 8) {
            Put32(b, at + 4, static_cast<uint32_t>(strings.size()));
            strings += s.Name + '\0';
        } else {
            for (size_t k = 0; k < s.Name.size(); ++k) b[at + k] = s.Name[k];
        }
        Put32(b, at + 8, s.Value);
        Put16(b, at + 12, static_cast<uint16_t>(s.Section));
        Put16(b, at + 14, s.Type);
        b[at + 16] = static_cast<char>(s.Class);
        b[at + 17] = static_cast<char>(s.Auxes.size());
        for (size_t k = 0; k < s.Auxes.size(); ++k) {
            Aux a = s.Auxes[k];
            if (k == 0 && s.LinesOf) Put32(a, 8, img.LinesAt[s.LinesOf - 1] + s.LineIndex * 6);
            b.append(reinterpret_cast<const char*>(a.data()), a.size());
        }
        count += 1 + static_cast<uint32_t>(s.Auxes.size());
    }
    Put32(b, 8, img.SymbolTable);
    Put32(b, 12, count);
    img.StringTable = static_cast<uint32_t>(b.size());
    Put32(strings, 0, static_cast<uint32_t>(strings.size()));
    b += strings;
    return img;
}

}  // namespace coffwriter
