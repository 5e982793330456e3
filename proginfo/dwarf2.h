// The DWARF 2 reader: turns ".debug_info" (with ".debug_abbrev", ".debug_loc",
// ".debug_ranges" and ".debug_str") and ".debug_line" of the loaded ELF file into scopes,
// types, global symbols, modules and line records. The ELF loader calls it
// after it has recorded the sections' places (ElfSections,
// proginfo/elfloader.h); the file is read through the loader's machinery
// (proginfo/loader.h).
//
// The reader's core works on section bytes in memory (ReadDwarf2InfoFrom,
// ReadDwarf2LinesFrom); every read is checked against its section, so a
// damaged section ends the reading with result 2 and never reads past it.
// What was stored before the error stays.
//
// Results: 0 success, 2 bad format, 3 store full or no memory.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/bytereader.h"
#include "proginfo/scopes.h"

enum Dwarf2Result : int { Dwarf2Ok = 0, Dwarf2BadFormat = 2, Dwarf2StoreFull = 3 };

// One debug section in memory (Data null when the file has none).
struct Dwarf2Section {
    const uint8_t* Data;
    uint32_t Size;
};
struct Dwarf2SectionsRec {
    Dwarf2Section Info, Abbrev, Loc, Line, Str, Ranges;
};

// Limits of this reader.
constexpr int Dwarf2MaxOpenEntries = 128;     // nesting of entries with children
constexpr int Dwarf2MaxStructNesting = 32;    // structure records under construction
constexpr uint32_t Dwarf2MaxStructRecord = 32641;   // members stop being added beyond this
constexpr uint32_t Dwarf2MaxConstantBytes = 4096;   // a longer constant value is not kept
constexpr int Dwarf2MaxDimensions = 16;
constexpr uint32_t Dwarf2MaxAbbrevCode = 0x40000;
constexpr uint32_t Dwarf2TypeRefCode = 0x1FFFFF;    // a code followed by a 4-byte type number

// The entry being read: shaped like a scope record, with what the tags need.
struct Dwarf2EntryRec {
    ScopeEntry Scope;            // kind 4 by default, where and type all-ones
    uint32_t Attr1, Attr2;       // bit offset / encoding / 0x3F external; bit size / constant
    const char* Name;            // terminated text inside a section, or "%%S"
    const char* CompDir;
    uint32_t LowPc, HighPc;      // all-ones: none
    uint32_t Size;               // byte size or bound; all-ones: none
    uint32_t Inline;             // inline attribute + 1
    uint16_t LocationSeen;
    uint16_t LocationUnusable;   // the location uses operations the debugger cannot follow
    uint32_t BaseRegister;       // breg n: n + 1
    uint16_t FrameRelative;      // the location is an offset from the function's frame base
    uint32_t PieceRegister;      // a value in two registers: the second one + 1
    uint32_t LocationList;       // handle of the variable's locations by PC (0: one place)
    uint32_t StmtList;           // all-ones: none
    uint32_t TypeAttr;           // all-ones: the entry has no type attribute
    uint16_t ConstNegative;      // the constant value was given signed and is below 0
    uint16_t ConstSeen;          // a constant value (in Attr2) was given ...
    uint32_t ConstHigh;          // ... and these are its upper 32 bits
    uint16_t Declaration;        // a declaration only: the object is defined elsewhere
    uint16_t CallFrameCfa;       // the location counts from the call frame address
    uint32_t Ranges;             // offset of the entry's address ranges; all-ones: none
    const uint8_t* ConstBytes;   // a constant value given as a block or string: its bytes ...
    uint32_t ConstLength;        // ... and their number
};

// One entry with children, open until its closing code 0.
struct Dwarf2OpenEntry {
    uint32_t Tag;
    uint32_t TypeNumber;         // the number of the entry's own offset (records built at the end)
    uint32_t ElementType;        // arrays: the element type
    uint32_t ParamCount;         // subprograms: parameters seen
    uint32_t Dims[Dwarf2MaxDimensions];
    int DimCount;
    uint32_t CountPos;           // structures: where the 16-bit member count goes
    bool Skipping;               // a routine passed over with its children
    bool HasScope;               // a block record was written (closed at the end)
    bool AnyNegative;            // enumerations: an enumerator below 0 was seen
    bool LocalSeen;              // routines: a variable other than a parameter was seen
    std::vector<uint8_t> Record; // structure, enumeration or function record under construction
};

// An abbreviation of the current unit, decoded once for all its entries:
// the tag, whether its entries have children, and its attributes
// (Dwarf2ReaderRec::AbbrevAttrs from First on).
struct Dwarf2Abbrev {
    uint32_t Tag;
    bool Children;
    uint32_t First, Count;
};
constexpr uint8_t Dwarf2DecodeValue = 0xFF;
struct Dwarf2AbbrevAttr {
    uint32_t Name, Form;
    // The bytes of a value the reader has no use for, passed over unread
    // (a fixed-size form); Dwarf2DecodeValue: the value is decoded.
    uint8_t Skip;
};

// A compilation directory and the line program it belongs to.
struct Dwarf2CompDir {
    uint32_t LineOffset;
    std::string Directory;
};

struct Dwarf2ReaderRec {
    int Result;
    Dwarf2SectionsRec Sections;
    // The current compile unit: its offset in ".debug_info" and its end.
    uint32_t UnitBase, UnitEnd;
    uint32_t UnitRecord;         // 0-based scope record of the unit
    bool UnitHadRange;
    // The unit has code outside its own range (a routine in a section of its
    // own): its compiler wrote the location lists' addresses whole.
    bool UnitSplit;
    uint32_t UnitLowPc;          // base address of the unit's location lists
    uint32_t RoutineLowPc, RoutineHighPc;  // the code of the last routine read
    // Location lists of the unit that read alike either way, stored counted
    // from UnitLowPc until the unit shows whether it is split.
    std::vector<uint32_t> UndecidedLists;
    // Abbreviations of the current unit: code -> 1 + index in Abbrevs (0: none).
    std::vector<uint32_t> AbbrevIndex;
    std::vector<Dwarf2Abbrev> Abbrevs;
    std::vector<Dwarf2AbbrevAttr> AbbrevAttrs;
    Dwarf2EntryRec Entry;
    uint32_t FrameBaseRegister;  // of the current subprogram (register + 1)
    int32_t FrameBaseOffset;     // the frame base is that register + this offset
    bool FrameBaseAtEntry;       // ... which is the stack pointer the routine was entered with
    std::vector<Dwarf2OpenEntry> Open;
    int StructNesting;
    int SkipDepth;               // > 0 while a skipped routine's children are read
    int DeepSkip;                // entries open below the nesting limit (left out)
    bool DeepSkipTold;           // the load said once that some were left out
    std::vector<Dwarf2CompDir> CompDirs;
    uint32_t MapSize;            // type-number map slots prepared for the unit
    // The section whose bytes failed the read, when it is not ".debug_info"
    // (a location or range list that runs past its section); null otherwise.
    const char* FailedSection;
};
extern Dwarf2ReaderRec Dwarf2Reader;

// LEB128 numbers (ReadULEB128, ReadSLEB128): base/bytereader.h.

// Applies a location expression to the entry: 0; 1 for an operation the
// debugger cannot follow (a computed value, a dereference; optimised code is
// full of them), which leaves the variable without a location; 2 when an
// operand runs past the expression (the reader's result becomes 2).
enum Dwarf2LocationResult : int { Dwarf2LocationOk = 0, Dwarf2LocationUnsupported = 1, Dwarf2LocationBad = 2 };
int Dwarf2Location(const uint8_t* expression, uint32_t length, Dwarf2EntryRec& entry);

// The reader over sections in memory. `done` (when given) hears of each
// unit's or line program's end: the section's bytes before that offset are
// read.
int ReadDwarf2InfoFrom(const Dwarf2SectionsRec& sections, const std::function<void(uint32_t)>& done = {});
int ReadDwarf2LinesFrom(const Dwarf2SectionsRec& sections, const std::function<void(uint32_t)>& done = {});

// Takes a section of the file whole through the debug handle into `buffer`
// and points `section` at it: 0, 2 when the file ended early, 3 when no
// memory could be had, -1 after a cancel. An empty range reads nothing.
struct FileRange;
struct ObjectBytes;
// A section read once from its start to its end is taken as sequential.
int ReadDebugSection(const FileRange& range, ObjectBytes& buffer, Dwarf2Section& section, bool sequential = false);

// Reads the entries of ".debug_info"; 0 when there is none.
int ReadDwarf2Info();
// Runs the line programs of ".debug_line"; 0 when there is none.
int ReadDwarf2Lines();

// Start-up state: nothing read.
void ResetDwarf2Reader();
