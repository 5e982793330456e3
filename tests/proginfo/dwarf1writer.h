// Writes DWARF 1 debug information record by record, for the reader's tests
// (no tool chain here emits it): ".debug" entries {4-byte length, 2-byte tag,
// attributes of a 2-byte code (name << 4 | form) and a value}, and ".line"
// tables {4-byte length, 4-byte base address, 10-byte entries}. The classic
// program (classicprogram.h) is described in full by ClassicDwarf1().
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "classicprogram.h"
#include "elfwriter.h"

namespace dwarf1writer {

using elfwriter::Append16;
using elfwriter::Append32;
using elfwriter::Patch32;

// Tags and attribute codes as written.
enum : uint16_t {
    TagArray = 0x01, TagEnumeration = 0x04, TagFormalParameter = 0x05, TagGlobalSubroutine = 0x06,
    TagGlobalVariable = 0x07, TagLexicalBlock = 0x0B, TagLocalVariable = 0x0C, TagMember = 0x0D,
    TagCompileUnit = 0x11, TagStructure = 0x13, TagSubroutine = 0x14, TagTypedef = 0x16, TagUnion = 0x17,
    TagVendorType = 0x4080,
};
enum : uint16_t {
    AtSibling = 0x0012, AtLocation = 0x0023, AtName = 0x0038, AtFundType = 0x0055, AtModFundType = 0x0063,
    AtUserDefType = 0x0072, AtModUDType = 0x0083, AtSubscrData = 0x00A3, AtByteSize = 0x00B6,
    AtBitOffset = 0x00C5, AtBitSize = 0x00D6, AtElementList = 0x00F4, AtStmtList = 0x0106, AtLowPc = 0x0111,
    AtHighPc = 0x0121, AtCompDir = 0x01B8, AtProducer = 0x0258,
};
enum : uint8_t { OpReg = 1, OpBaseReg = 2, OpAddr = 3, OpConst = 4, OpAdd = 7 };
enum : uint16_t { FtChar = 1, FtShort = 4, FtInt = 7, FtUInt = 9, FtDouble = 15, FtLongLong = 0x8008 };
constexpr uint8_t PointerTo = 1, ReferenceTo = 2;

// Location atoms.
inline std::string Atoms(std::initializer_list<std::pair<uint8_t, uint32_t>> atoms) {
    std::string b;
    for (const auto& [op, operand] : atoms) {
        b += static_cast<char>(op);
        if (op != OpAdd && op != 6) Append32(b, operand);
    }
    return b;
}
inline std::string Frame(uint32_t reg, uint32_t offset) {
    return Atoms({{OpBaseReg, reg}, {OpConst, offset}, {OpAdd, 0}});
}
inline std::string Static(uint32_t address) { return Atoms({{OpAddr, address}}); }
inline std::string MemberAt(uint32_t offset) { return Atoms({{OpConst, offset}, {OpAdd, 0}}); }

// Modifiers and a fundamental type, or modifiers and a reference.
inline std::string ModFund(std::string mods, uint16_t fund) {
    Append16(mods, fund);
    return mods;
}
inline std::string ModUD(std::string mods, uint32_t ref) {
    Append32(mods, ref);
    return mods;
}

struct Writer {
    std::string Debug;

    uint32_t Here() const { return static_cast<uint32_t>(Debug.size()); }
    void A2(uint16_t code, uint32_t v) { Append16(Debug, code), Append16(Debug, v); }
    void A4(uint16_t code, uint32_t v) { Append16(Debug, code), Append32(Debug, v); }
    void Str(uint16_t code, const std::string& s) { Append16(Debug, code), Debug += s + '\0'; }
    void Block2(uint16_t code, const std::string& b) {
        Append16(Debug, code);
        Append16(Debug, static_cast<uint32_t>(b.size()));
        Debug += b;
    }
    void Block4(uint16_t code, const std::string& b) {
        Append16(Debug, code);
        Append32(Debug, static_cast<uint32_t>(b.size()));
        Debug += b;
    }
    void Padding(uint32_t length) {
        Append32(Debug, length);
        Debug += std::string(length - 4, '\0');
    }

    // An entry without children; its attributes written by `attrs`.
    uint32_t Entry(uint16_t tag, const std::function<void()>& attrs) {
        const uint32_t at = Here();
        Append32(Debug, 0);
        Append16(Debug, tag);
        attrs();
        Patch32(Debug, at, Here() - at);
        return at;
    }
    // An entry with children: a sibling attribute points past them and past
    // the null entry that ends them.
    uint32_t Parent(uint16_t tag, const std::function<void()>& attrs, const std::function<void()>& children) {
        const uint32_t at = Here();
        Append32(Debug, 0);
        Append16(Debug, tag);
        Append16(Debug, AtSibling);
        const uint32_t sibling = Here();
        Append32(Debug, 0);
        attrs();
        Patch32(Debug, at, Here() - at);
        children();
        Padding(4);
        Patch32(Debug, sibling, Here());
        return at;
    }
};

// A ".line" table: rows of (line, address) from `base`, ended by a line 0.
inline std::string LineTable(uint32_t base, const std::vector<dwarftest::LineRow>& rows, uint32_t end) {
    std::string b;
    Append32(b, 0);
    Append32(b, base);
    for (const dwarftest::LineRow& r : rows) {
        Append32(b, r.Line);
        Append16(b, 0xFFFF);
        Append32(b, r.Address - base);
    }
    Append32(b, 0);
    Append16(b, 0xFFFF);
    Append32(b, end - base);
    Patch32(b, 0, static_cast<uint32_t>(b.size()));
    return b;
}

// A ".debug_srcinfo" unit (the layout proginfo/dwarf1.cpp reads): a 20-byte
// head {".line" offset of the unit's table, ".debug_sfnames" offset of its
// names, low PC, high PC, all ones}, then {".line" offset of a file's first
// entry from the table's start, name offset from the unit's names} per file,
// ended by an entry of all ones.
inline std::string SrcInfoUnit(uint32_t lineTable, uint32_t namesBase, uint32_t low, uint32_t high,
                               const std::vector<std::pair<uint32_t, uint32_t>>& files) {
    std::string b;
    for (uint32_t v : {lineTable, namesBase, low, high, 0xFFFFFFFFu}) Append32(b, v);
    for (const auto& file : files) {
        Append32(b, file.first);
        Append32(b, file.second);
    }
    Append32(b, 0xFFFFFFFFu);
    Append32(b, 0xFFFFFFFFu);
    return b;
}

// The classic program's dwtypes.c unit: its types, globals, the static
// helper() with a nested block, walk() and main(), and its line table.
struct ClassicSections {
    std::string Debug, Line;
    uint32_t NodeOffset;   // the entry of struct node
};
inline ClassicSections ClassicDwarf1() {
    using namespace classic;
    Writer w;
    ClassicSections out;
    // Entries refer to entries written later: their offsets are worked out
    // in a first pass, then everything is written again with them.
    uint32_t wordT = 0, colour = 0, inner = 0, node = 0, grid = 0, nodesT = 0;
    for (int pass = 0; pass < 2; ++pass) {
        w.Debug.clear();
        w.Parent(TagCompileUnit, [&] {
            w.Str(AtName, "dwtypes.c");
            w.A4(AtLowPc, UnitLow);
            w.A4(AtHighPc, UnitHigh);
            w.A4(AtStmtList, 0);
            w.Str(AtCompDir, "/src");
            w.Str(AtProducer, "GNU 2.95.3");
        }, [&] {
            w.Padding(6);   // padding inside the unit is skipped
            wordT = w.Entry(TagTypedef, [&] { w.Str(AtName, "word_t"), w.A2(AtFundType, FtUInt); });
            colour = w.Entry(TagEnumeration, [&] {
                w.Str(AtName, "colour");
                w.A4(AtByteSize, 4);
                std::string list;
                for (const auto& [value, name] : {std::pair<uint32_t, const char*>{0xFFFFFFFE, "BLUE"},
                                                  {5, "GREEN"}, {0, "RED"}}) {
                    Append32(list, value);
                    list += std::string(name) + '\0';
                }
                w.Block4(AtElementList, list);
            });
            inner = w.Parent(TagStructure, [&] { w.Str(AtName, "inner"), w.A4(AtByteSize, 4); }, [&] {
                w.Entry(TagMember, [&] { w.Str(AtName, "tag"), w.A2(AtFundType, FtChar), w.Block2(AtLocation, MemberAt(0)); });
                w.Entry(TagMember, [&] { w.Str(AtName, "code"), w.A2(AtFundType, FtShort), w.Block2(AtLocation, MemberAt(2)); });
            });
            node = w.Parent(TagStructure, [&] { w.Str(AtName, "node"), w.A4(AtByteSize, 48); }, [&] {
                w.Entry(TagMember, [&] { w.Str(AtName, "value"), w.A2(AtFundType, FtInt), w.Block2(AtLocation, MemberAt(0)); });
                // The structure refers to itself through a pointer.
                w.Entry(TagMember, [&] {
                    w.Str(AtName, "next");
                    w.Block2(AtModUDType, ModUD(std::string(1, PointerTo), node));
                    w.Block2(AtLocation, MemberAt(4));
                });
                w.Entry(TagMember, [&] { w.Str(AtName, "in"), w.A4(AtUserDefType, inner), w.Block2(AtLocation, MemberAt(8)); });
                struct BitField {
                    const char* Name;
                    uint32_t BitOffset, BitSize;
                };
                for (const BitField& f : {BitField{"flags", 29, 3}, BitField{"mode", 24, 5}}) {
                    w.Entry(TagMember, [&] {
                        w.Str(AtName, f.Name);
                        w.A2(AtFundType, FtUInt);
                        w.A4(AtByteSize, 4);
                        w.A2(AtBitOffset, f.BitOffset);
                        w.A4(AtBitSize, f.BitSize);
                        w.Block2(AtLocation, MemberAt(12));
                    });
                }
                w.Entry(TagMember, [&] { w.Str(AtName, "wide"), w.A2(AtFundType, FtLongLong), w.Block2(AtLocation, MemberAt(16)); });
                w.Entry(TagMember, [&] { w.Str(AtName, "grid"), w.A4(AtUserDefType, grid), w.Block2(AtLocation, MemberAt(24)); });
            });
            grid = w.Entry(TagArray, [&] {
                std::string s;
                for (uint32_t high : {1u, 2u}) {
                    s += '\0';           // fixed type, constant bounds
                    Append16(s, FtInt);  // index type
                    Append32(s, 0);
                    Append32(s, high);
                }
                s += '\x08';             // the element type
                Append16(s, AtFundType);
                Append16(s, FtInt);
                w.Block2(AtSubscrData, s);
            });
            nodesT = w.Entry(TagArray, [&] {
                std::string s(1, '\0');
                Append16(s, FtInt);
                Append32(s, 0);
                Append32(s, 3);
                s += '\x08';
                Append16(s, AtUserDefType);
                Append32(s, node);
                w.Block2(AtSubscrData, s);
            });
            w.Entry(TagGlobalVariable, [&] { w.Str(AtName, "nodes"), w.A4(AtUserDefType, nodesT), w.Block2(AtLocation, Static(Nodes)); });
            w.Entry(TagGlobalVariable, [&] { w.Str(AtName, "total"), w.A4(AtUserDefType, wordT), w.Block2(AtLocation, Static(Total)); });
            w.Entry(TagGlobalVariable, [&] { w.Str(AtName, "paint"), w.A4(AtUserDefType, colour), w.Block2(AtLocation, Static(Paint)); });
            w.Entry(TagGlobalVariable, [&] {
                w.Str(AtName, "greeting");
                w.Block2(AtModFundType, ModFund(std::string(1, PointerTo), FtChar));
                w.Block2(AtLocation, Static(Greeting));
            });
            w.Entry(TagLocalVariable, [&] { w.Str(AtName, "ratio"), w.A2(AtFundType, FtDouble), w.Block2(AtLocation, Static(Ratio)); });
            w.Parent(TagSubroutine, [&] {
                w.Str(AtName, "helper");
                w.A2(AtFundType, FtInt);
                w.A4(AtLowPc, HelperLow);
                w.A4(AtHighPc, HelperHigh);
            }, [&] {
                w.Entry(TagFormalParameter, [&] { w.Str(AtName, "a"), w.A2(AtFundType, FtInt), w.Block2(AtLocation, Frame(FrameRegister, HelperA)); });
                w.Entry(TagFormalParameter, [&] { w.Str(AtName, "b"), w.A2(AtFundType, FtChar), w.Block2(AtLocation, Frame(FrameRegister, HelperB)); });
                w.Entry(TagLocalVariable, [&] { w.Str(AtName, "sum"), w.A2(AtFundType, FtInt), w.Block2(AtLocation, Frame(FrameRegister, HelperSum)); });
                w.Parent(TagLexicalBlock, [&] { w.A4(AtLowPc, HelperBlockLow), w.A4(AtHighPc, HelperBlockHigh); }, [&] {
                    w.Entry(TagLocalVariable, [&] {
                        w.Str(AtName, "inner_local");
                        w.A2(AtFundType, FtInt);
                        w.Block2(AtLocation, Frame(FrameRegister, HelperInnerLocal));
                    });
                });
            });
            w.Parent(TagGlobalSubroutine, [&] {
                w.Str(AtName, "walk");
                w.A4(AtUserDefType, wordT);
                w.A4(AtLowPc, WalkLow);
                w.A4(AtHighPc, WalkHigh);
            }, [&] {
                w.Entry(TagFormalParameter, [&] {
                    w.Str(AtName, "n");
                    w.Block2(AtModUDType, ModUD(std::string(1, PointerTo), node));
                    w.Block2(AtLocation, Frame(FrameRegister, WalkN));
                });
                w.Entry(TagFormalParameter, [&] { w.Str(AtName, "limit"), w.A2(AtFundType, FtInt), w.Block2(AtLocation, Frame(FrameRegister, WalkLimit)); });
                w.Entry(TagLocalVariable, [&] { w.Str(AtName, "count"), w.A4(AtUserDefType, wordT), w.Block2(AtLocation, Frame(FrameRegister, WalkCount)); });
            });
            w.Parent(TagGlobalSubroutine, [&] {
                w.Str(AtName, "main");
                w.A2(AtFundType, FtInt);
                w.A4(AtLowPc, MainLow);
                w.A4(AtHighPc, MainHigh);
            }, [&] {
                w.Entry(TagLocalVariable, [&] { w.Str(AtName, "i"), w.A2(AtFundType, FtInt), w.Block2(AtLocation, Frame(FrameRegister, MainI)); });
            });
        });
    }
    out.Debug = w.Debug;
    out.Line = LineTable(UnitLow, LineRows(), UnitHigh);
    out.NodeOffset = node;
    return out;
}

// The classic program as an ELF file with DWARF 1 information.
inline std::string ClassicDwarf1Elf() {
    const ClassicSections s = ClassicDwarf1();
    elfwriter::Elf elf = classic::Program();
    elf.Sections.push_back({".debug", elfwriter::ProgBits, 0, 0, s.Debug});
    elf.Sections.push_back({".line", elfwriter::ProgBits, 0, 0, s.Line});
    return elf.Build();
}

}  // namespace dwarf1writer
