// The program of the old-format fixtures: the code, data and symbols of the
// compiled DWARF test program dwarf_classic.elf (fixtures/dwtypes.c with
// fixtures/dwlines.c), which the DWARF 1 and ".vdebug" fixture writers
// describe again in their formats. The places below were read off its
// disassembly and its DWARF 2 dump (fixtures/dwarf_classic.info and .lines);
// the compiled file is committed and never rebuilt, so they stay true.
#pragma once
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dwarfdump.h"
#include "elfwriter.h"

namespace classic {

inline std::string FixturePath(const std::string& name) { return std::string(FIXTURE_DIR) + "/" + name; }

// Code ranges [low, high).
constexpr uint32_t UnitLow = 0x1C, UnitHigh = 0x286;          // dwtypes.c
constexpr uint32_t HelperLow = 0x1C, HelperHigh = 0x6A;       // static int helper(int a, char b)
constexpr uint32_t HelperBlockLow = 0x42, HelperBlockHigh = 0x5A;   // the block of inner_local
constexpr uint32_t WalkLow = 0x6C, WalkHigh = 0xF4;           // word_t walk(struct node *n, int limit)
constexpr uint32_t MainLow = 0xF4, MainHigh = 0x286;          // int main(void)
constexpr uint32_t HelperReturn = 0x5A;                       // "return sum;", line 44

// Frame places from r29 (= sp after the prologues).
constexpr uint32_t FrameRegister = 29;
constexpr uint32_t HelperB = 0, HelperA = 4, HelperInnerLocal = 8, HelperSum = 12;
constexpr uint32_t WalkLimit = 0, WalkN = 4, WalkCount = 8;
constexpr uint32_t MainI = 8;

// Data.
constexpr uint32_t Nodes = 0xFEDE0010, Total = 0xFEDE00D0, Paint = 0xFEDE0000, Greeting = 0xFEDE0004;
constexpr uint32_t Ratio = 0xFEDE0008;   // static double ratio

// The line rows of dwtypes.c, in address order.
inline std::vector<dwarftest::LineRow> LineRows() {
    std::vector<dwarftest::LineRow> rows;
    for (const auto& [file, row] : dwarftest::ReadLineDump(FixturePath("dwarf_classic.lines")))
        if (file == "dwtypes.c") rows.push_back(row);
    return rows;
}

// The allocated sections and the symbols of the compiled program.
inline elfwriter::Elf Program() {
    using dwarftest::U16;
    using dwarftest::U32;
    const std::vector<uint8_t> b = dwarftest::ReadFile(FixturePath("dwarf_classic.elf"));
    const uint32_t shoff = U32(b, 32), shnum = U16(b, 48), shstrndx = U16(b, 50);
    const uint32_t names = U32(b, shoff + 40 * shstrndx + 16);
    elfwriter::Elf elf;
    uint32_t symtab = 0, symsize = 0, strtab = 0;
    for (uint32_t i = 1; i < shnum; ++i) {
        const uint32_t h = shoff + 40 * i;
        const std::string name = reinterpret_cast<const char*>(&b.at(names + U32(b, h)));
        const uint32_t type = U32(b, h + 4), flags = U32(b, h + 8), offset = U32(b, h + 16), size = U32(b, h + 20);
        if (type == elfwriter::SymTab) symtab = offset, symsize = size;
        if (name == ".strtab") strtab = offset;
        if (type == elfwriter::ProgBits && (flags & elfwriter::FlagAlloc))
            elf.Sections.push_back({name, type, flags, U32(b, h + 12),
                                    std::string(b.begin() + offset, b.begin() + offset + size)});
    }
    for (uint32_t s = symtab + 16; s + 16 <= symtab + symsize; s += 16) {
        const uint8_t info = b.at(s + 12);
        if ((info & 0xF) != 1 && (info & 0xF) != 2) continue;   // objects and functions
        elf.Symbols.push_back({reinterpret_cast<const char*>(&b.at(strtab + U32(b, s))), U32(b, s + 4), info});
    }
    return elf;
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

}  // namespace classic
