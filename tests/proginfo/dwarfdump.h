// Test helpers for the DWARF reader: the sections and global symbols of a
// compiled fixture ELF file, and the reference dumps of the host's readelf
// (NAME.info, the entries; NAME.lines, the decoded line rows).
#pragma once
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace dwarftest {

// A path that can't be opened yields an empty vector and no error, which is why ElfImage checks
// the length before it reads any header field.
inline std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Little-endian reads, whatever the host's byte order: the bytes 34 12 give 0x1234. at() throws
// std::out_of_range when an offset runs past the end, so a truncated file stops the parse with an
// exception.
inline uint32_t U16(const std::vector<uint8_t>& b, size_t at) { return b.at(at) | b.at(at + 1) << 8; }
inline uint32_t U32(const std::vector<uint8_t>& b, size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }

struct ElfSymbol {
    std::string Name;
    uint32_t Value;
};

// The sections of an ELF32 file by name, and its global and weak symbols.
struct ElfImage {
    std::vector<uint8_t> Bytes;
    std::map<std::string, std::pair<uint32_t, uint32_t>> Sections;   // offset, size
    std::vector<ElfSymbol> Globals;

    explicit ElfImage(const std::string& path) : Bytes(ReadFile(path)) {
        // 52 bytes is the size of an ELF32 header. Anything shorter leaves Sections and Globals
        // empty, so Data() then returns null and Size() returns 0 for every name.
        if (Bytes.size() < 52) return;
        uint32_t shoff = U32(Bytes, 32), shnum = U16(Bytes, 48), shstrndx = U16(Bytes, 50);
        // Section headers are taken as 40 bytes each, the ELF32 size; the entry size stored in the
        // file is not consulted. Within one, offset 0 is the name's position in the name table, 4
        // the type, 16 the file offset and 20 the size.
        auto header = [&](uint32_t i) { return shoff + 40 * i; };
        uint32_t names = U32(Bytes, header(shstrndx) + 16);
        uint32_t symtab = 0, symsize = 0, strtab = 0;
        for (uint32_t i = 0; i < shnum; ++i) {
            uint32_t h = header(i);
            std::string name(reinterpret_cast<const char*>(&Bytes.at(names + U32(Bytes, h))));
            Sections[name] = {U32(Bytes, h + 16), U32(Bytes, h + 20)};
            // Type 2 is SHT_SYMTAB, the full symbol table.
            if (U32(Bytes, h + 4) == 2) {
                symtab = U32(Bytes, h + 16);
                symsize = U32(Bytes, h + 20);
            }
        }
        // The count() test keeps operator[] from inserting an empty .strtab entry, which Data()
        // would then report as present.
        if (Sections.count(".strtab")) strtab = Sections[".strtab"].first;
        // Symbols are 16 bytes each. Without a symbol table both bounds stay 0, and 0 + 16 <= 0
        // fails at once.
        for (uint32_t s = symtab; s + 16 <= symtab + symsize; s += 16) {
            // The high four bits of the info byte hold the binding, 1 for global and 2 for weak:
            // 0x12 >> 4 is 1, so that symbol is kept.
            uint32_t binding = Bytes.at(s + 12) >> 4;
            if (binding != 1 && binding != 2) continue;
            Globals.push_back({reinterpret_cast<const char*>(&Bytes.at(strtab + U32(Bytes, s))), U32(Bytes, s + 4)});
        }
    }
    // The pointer goes into Bytes, so it lives only as long as this image and its unchanged
    // buffer.
    const uint8_t* Data(const std::string& name) const {
        auto it = Sections.find(name);
        return it == Sections.end() ? nullptr : Bytes.data() + it->second.first;
    }
    uint32_t Size(const std::string& name) const {
        auto it = Sections.find(name);
        return it == Sections.end() ? 0 : it->second.second;
    }
};

// One entry of readelf's --debug-dump=info listing.
struct Die {
    uint32_t Offset = 0;
    int Depth = 0;
    std::string Tag;
    std::map<std::string, std::string> Attrs;   // "DW_AT_name" -> value text
    uint32_t Parent = 0;                        // offset of the enclosing entry, 0 at the top
    uint32_t UnitBase = 0;

    bool Has(const std::string& a) const { return Attrs.count(a) != 0; }
    // A name: the text after the last ": " (strp values carry a prefix).
    std::string Name() const {
        auto it = Attrs.find("DW_AT_name");
        if (it == Attrs.end()) return "";
        // "(indirect string, offset: 0x1c): main" has two separators; searching from the end gives
        // "main".
        size_t cut = it->second.rfind(": ");
        return cut == std::string::npos ? it->second : it->second.substr(cut + 2);
    }
    uint32_t Number(const std::string& a) const {
        auto it = Attrs.find(a);
        // Base 0 takes both decimal and 0x-prefixed values, and parsing stops at the first
        // character that doesn't fit.
        return it == Attrs.end() ? 0 : static_cast<uint32_t>(std::strtoul(it->second.c_str(), nullptr, 0));
    }
    // "<0x1c8>" -> 0x1c8.
    uint32_t Ref(const std::string& a) const {
        auto it = Attrs.find(a);
        if (it == Attrs.end()) return 0;
        size_t lt = it->second.find("<0x");
        return lt == std::string::npos ? 0 : static_cast<uint32_t>(std::strtoul(it->second.c_str() + lt + 1, nullptr, 16));
    }
};

struct InfoDump {
    // Keyed by entry offset for lookups, while Order keeps the sequence of the listing.
    std::map<uint32_t, Die> Dies;
    std::vector<uint32_t> Order;

    explicit InfoDump(const std::string& path) {
        std::ifstream in(path);
        std::string line;
        std::vector<uint32_t> stack;   // by depth
        uint32_t unitBase = 0, current = 0;
        while (std::getline(in, line)) {
            size_t cu = line.find("Compilation Unit @ offset ");
            if (cu != std::string::npos) {
                unitBase = static_cast<uint32_t>(std::strtoul(line.c_str() + cu + 26, nullptr, 16));
                continue;
            }
            unsigned depth = 0, offset = 0;
            char tag[64];
            // The abbreviation number is matched but not stored, so a full match counts 3. A line
            // without a parenthesised tag, such as a null entry, falls short and leaves the
            // current entry as it is.
            if (std::sscanf(line.c_str(), " <%u><%x>: Abbrev Number: %*u (%63[^)])", &depth, &offset, tag) == 3) {
                Die d;
                d.Offset = offset;
                d.Depth = static_cast<int>(depth);
                d.Tag = tag;
                d.UnitBase = unitBase;
                // Shrinking drops the offsets of deeper entries already finished. After depth 3,
                // an entry at depth 1 leaves two slots, and slot 0 is its parent.
                stack.resize(depth + 1);
                stack[depth] = offset;
                d.Parent = depth ? stack[depth - 1] : 0;
                Dies[offset] = d;
                Order.push_back(offset);
                current = offset;
                continue;
            }
            size_t at = line.find("DW_AT_");
            // The search starts at the attribute name, so a ": " earlier in the line can't be
            // taken for the separator.
            size_t colon = line.find(": ", at == std::string::npos ? 0 : at);
            // A current of 0 means no entry has been read yet, so attributes before the first one
            // are dropped.
            if (at == std::string::npos || colon == std::string::npos || !current) continue;
            std::string name = line.substr(at, line.find_first_of(" \t:", at) - at);
            std::string value = line.substr(colon + 2);
            while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
            Dies[current].Attrs[name] = value;
        }
    }
    const Die* Find(uint32_t offset) const {
        auto it = Dies.find(offset);
        return it == Dies.end() ? nullptr : &it->second;
    }
    // The byte size of a type entry, worked out from the dump alone.
    uint32_t SizeOf(uint32_t offset, int depth = 0) const {
        const Die* d = Find(offset);
        if (!d || depth > 20) return 0;
        if (d->Tag == "DW_TAG_typedef" || d->Tag == "DW_TAG_const_type" || d->Tag == "DW_TAG_volatile_type")
            return SizeOf(d->Ref("DW_AT_type"), depth + 1);
        if (d->Tag == "DW_TAG_array_type") {
            uint32_t count = 1;
            for (uint32_t o : Order) {
                const Die& c = Dies.at(o);
                // Each dimension is a direct child holding its highest index. For int[3][4] the
                // bounds 2 and 3 give 3 * 4 = 12 elements, or 48 bytes with a 4-byte int.
                if (c.Parent == offset && c.Tag == "DW_TAG_subrange_type") count *= c.Number("DW_AT_upper_bound") + 1;
            }
            return count * SizeOf(d->Ref("DW_AT_type"), depth + 1);
        }
        return d->Number("DW_AT_byte_size");
    }
    bool InsideRoutine(const Die& d) const {
        // The climb starts at the parent, so a subprogram at the top level is not inside itself.
        // It ends when Find() has no entry for the parent offset, as with 0 at the top.
        for (const Die* p = Find(d.Parent); p; p = Find(p->Parent))
            if (p->Tag == "DW_TAG_subprogram") return true;
        return false;
    }
};

// The decoded line rows of readelf's --debug-dump=decodedline listing: per
// file name, the (line, address) rows in order; end-of-sequence rows are left
// out.
struct LineRow {
    uint32_t Line, Address;
};
inline std::vector<std::pair<std::string, LineRow>> ReadLineDump(const std::string& path) {
    std::vector<std::pair<std::string, LineRow>> rows;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        char file[256];
        unsigned number = 0, address = 0;
        // Headings, blank lines and rows without a number in the second column convert fewer than
        // three fields and are skipped.
        if (std::sscanf(line.c_str(), "%255s %u %x", file, &number, &address) == 3) rows.push_back({file, {number, address}});
    }
    return rows;
}

}  // namespace dwarftest
