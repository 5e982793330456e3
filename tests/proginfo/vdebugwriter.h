// Writes ".vdebug" debug information record by record, for the reader's
// tests (no tool chain here emits it): records {2-byte tag, 4-byte length,
// attributes of a 2-byte code and a value of the code's size}, names in
// ".vdbstrtab", and ".vline" entries {line, address, offset, unused}. The
// attribute codes are those of proginfo/vdebug.h. ClassicVDebug() describes
// the classic program (classicprogram.h) in full.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "classicprogram.h"
#include "elfwriter.h"
#include "proginfo/vdebug.h"

namespace vdebugwriter {

using elfwriter::Append16;
using elfwriter::Append32;
using elfwriter::Patch32;

// One attribute: its code and value bytes.
struct Attr {
    uint16_t Code;
    std::string Value;
};
// A value of the code's size.
inline Attr A(uint16_t code, uint32_t v) {
    std::string b;
    if (VDebugAttributeSize(code) == 2) Append16(b, v);
    else Append32(b, v);
    return {code, b};
}
// A frame variable: a byte not used, the base register, the offset.
inline Attr Frame(uint32_t reg, uint32_t offset) {
    std::string b(1, '\0');
    b += static_cast<char>(reg);
    Append32(b, offset);
    return {VaFrame, b};
}
enum : uint16_t { FtChar = 1, FtShort = 4, FtInt = 7, FtUInt = 9, FtDouble = 15 };

struct Writer {
    std::string Debug, Strings = std::string(1, '\0'), Line;

    uint32_t Here() const { return static_cast<uint32_t>(Debug.size()); }
    Attr Name(const std::string& name) {
        const uint32_t at = static_cast<uint32_t>(Strings.size());
        Strings += name + '\0';
        return A(VaName, at);
    }
    uint32_t Record(uint16_t tag, const std::vector<Attr>& attrs) {
        const uint32_t at = Here();
        Append16(Debug, tag);
        Append32(Debug, 0);
        for (const Attr& a : attrs) {
            Append16(Debug, a.Code);
            Debug += a.Value;
        }
        Patch32(Debug, at + 2, Here() - at);
        return at;
    }
    void LineEntry(uint32_t line, uint32_t address, uint32_t offset) {
        Append32(Line, line);
        Append32(Line, address);
        Append32(Line, offset);
        Append32(Line, 0);
    }
    // The ".vline" entries of a function: its marker, then its rows.
    void FunctionLines(uint32_t low, uint32_t high, const std::vector<dwarftest::LineRow>& rows) {
        LineEntry(0, low, 0);
        for (const dwarftest::LineRow& r : rows)
            if (r.Address >= low && r.Address < high) LineEntry(r.Line, r.Address, r.Address - low);
    }
};

struct ClassicSections {
    std::string Debug, Strings, Line;
    uint32_t NodeOffset;   // the record of struct node
};

// The classic program's dwtypes.c: its types, globals, the static helper()
// with a nested block (and an empty one), walk() and main(), and the line
// entries of the three functions.
inline ClassicSections ClassicVDebug() {
    using namespace classic;
    Writer w;
    w.Record(VdSourceFile, {w.Name("/src/dwtypes.c")});
    w.Record(VdUnitRange, {A(VaWhere, UnitLow), A(VaEnd, UnitHigh)});
    const uint32_t wordT = w.Record(VdTypedef, {w.Name("word_t"), A(VaFundType, FtUInt)});
    const uint32_t colour = w.Record(VdEnumeration, {w.Name("colour")});
    for (const auto& [name, value] : {std::pair<const char*, uint32_t>{"RED", 0}, {"GREEN", 5}, {"BLUE", 0xFFFFFFFE}})
        w.Record(VdEnumerator, {w.Name(name), A(VaWhere, value)});
    w.Record(VdListEnd, {});
    const uint32_t inner = w.Record(VdStructure, {w.Name("inner"), A(VaLength, 4)});
    w.Record(VdMember, {w.Name("tag"), A(VaFundType, FtChar), A(VaWhere, 0)});
    w.Record(VdMember, {w.Name("code"), A(VaFundType, FtShort), A(VaWhere, 2)});
    w.Record(VdListEnd, {});
    const uint32_t gridRow = w.Record(VdArray, {A(VaLength, 12), A(VaFundType, FtInt)});
    const uint32_t grid = w.Record(VdArray, {A(VaLength, 24), A(VaType, gridRow)});
    // struct node refers to itself through a pointer.
    const uint32_t node = w.Here();
    w.Record(VdStructure, {w.Name("node"), A(VaLength, 48)});
    w.Record(VdMember, {w.Name("value"), A(VaFundType, FtInt), A(VaWhere, 0)});
    w.Record(VdMember, {w.Name("next"), A(VaType, node), A(VaPointer, 1), A(VaWhere, 4)});
    w.Record(VdMember, {w.Name("in"), A(VaType, inner), A(VaWhere, 8)});
    w.Record(VdMember, {w.Name("flags"), A(VaFundType, FtUInt), A(VaBitSize, 3), A(VaBitOffset, 96)});
    w.Record(VdMember, {w.Name("mode"), A(VaFundType, FtUInt), A(VaBitSize, 5), A(VaBitOffset, 99)});
    w.Record(VdMember, {w.Name("grid"), A(VaType, grid), A(VaWhere, 24)});
    w.Record(VdListEnd, {});
    const uint32_t nodesT = w.Record(VdArray, {A(VaLength, 192), A(VaType, node)});

    w.Record(VdStaticFunction, {w.Name("_helper"), A(VaWhere, HelperLow), A(VaEnd, HelperHigh), A(VaFundType, FtInt)});
    w.Record(VdParameter, {w.Name("a"), A(VaFundType, FtInt), Frame(FrameRegister, HelperA)});
    w.Record(VdParameter, {w.Name("b"), A(VaFundType, FtChar), Frame(FrameRegister, HelperB)});
    w.Record(VdVariable, {w.Name("sum"), A(VaFundType, FtInt), Frame(FrameRegister, HelperSum)});
    w.Record(VdBlockStart, {});   // an empty block: no scope record
    w.Record(VdBlockEnd, {A(VaWhere, HelperBlockLow), A(VaEnd, HelperBlockLow)});
    w.Record(VdBlockStart, {});
    w.Record(VdVariable, {w.Name("inner_local"), A(VaFundType, FtInt), Frame(FrameRegister, HelperInnerLocal)});
    w.Record(VdBlockEnd, {A(VaWhere, HelperBlockLow), A(VaEnd, HelperBlockHigh)});
    w.Record(VdFunctionEnd, {});
    w.Record(VdGlobalFunction, {w.Name("_walk"), A(VaWhere, WalkLow), A(VaEnd, WalkHigh), A(VaType, wordT)});
    w.Record(VdParameter, {w.Name("n"), A(VaType, node), A(VaPointer, 1), Frame(FrameRegister, WalkN)});
    w.Record(VdParameter, {w.Name("limit"), A(VaFundType, FtInt), Frame(FrameRegister, WalkLimit)});
    w.Record(VdVariable, {w.Name("count"), A(VaType, wordT), Frame(FrameRegister, WalkCount)});
    w.Record(VdFunctionEnd, {});
    w.Record(VdGlobalFunction, {w.Name("_main"), A(VaWhere, MainLow), A(VaEnd, MainHigh), A(VaFundType, FtInt)});
    w.Record(VdVariable, {w.Name("i"), A(VaFundType, FtInt), Frame(FrameRegister, MainI)});
    w.Record(VdFunctionEnd, {});

    w.Record(VdGlobalVariable, {w.Name("_nodes"), A(VaType, nodesT), A(VaStatic, Nodes)});
    w.Record(VdGlobalVariable, {w.Name("_total"), A(VaType, wordT), A(VaStatic, Total)});
    w.Record(VdGlobalVariable, {w.Name("_paint"), A(VaType, colour), A(VaStatic, Paint)});
    w.Record(VdGlobalVariable, {w.Name("_greeting"), A(VaFundType, FtChar), A(VaPointer, 1), A(VaStatic, Greeting)});
    w.Record(VdVariable, {w.Name("_ratio"), A(VaFundType, FtDouble), A(VaStatic, Ratio)});

    const std::vector<dwarftest::LineRow> rows = LineRows();
    w.FunctionLines(HelperLow, HelperHigh, rows);
    w.FunctionLines(WalkLow, WalkHigh, rows);
    w.FunctionLines(MainLow, MainHigh, rows);
    return {w.Debug, w.Strings, w.Line, node};
}

// The classic program as an ELF file with ".vdebug" information.
inline std::string ClassicVDebugElf(const ClassicSections& s = ClassicVDebug()) {
    elfwriter::Elf elf = classic::Program();
    elf.Sections.push_back({".vdebug", elfwriter::ProgBits, 0, 0, s.Debug});
    elf.Sections.push_back({".vdbstrtab", elfwriter::StrTab, 0, 0, s.Strings});
    elf.Sections.push_back({".vline", elfwriter::ProgBits, 0, 0, s.Line});
    return elf.Build();
}

}  // namespace vdebugwriter
