// The DWARF 1 reader: turns ".debug" and ".line" of the loaded ELF file (and,
// for tool-chain kind 4, ".debug_srcinfo" with ".debug_sfnames") into scopes,
// types, global symbols, modules and line records, the same records the DWARF
// 2 reader makes (proginfo/dwarf2.h). The ELF loader calls it after its
// section scan (ElfSections, proginfo/elfloader.h).
//
// The reader's core works on section bytes in memory (ReadDwarf1InfoFrom,
// ReadDwarf1SrcInfoFrom); every offset, length and count taken from the file
// is checked against its section, so a damaged section ends the reading with
// result 2 and never reads past it. What was stored before the error stays.
//
// Results: 0 success, 2 bad format, 3 store full (Dwarf2Result).
#pragma once
#include <cstdint>
#include <vector>

#include "proginfo/dwarf2.h"
#include "proginfo/scopes.h"

struct Dwarf1SectionsRec {
    Dwarf2Section Debug;     // ".debug"
    Dwarf2Section Line;      // ".line"
    Dwarf2Section SrcInfo;   // ".debug_srcinfo"
    Dwarf2Section Sfnames;   // ".debug_sfnames"
};

// Limits of this reader.
constexpr int Dwarf1MaxOpenEntries = 128;
constexpr uint32_t Dwarf1MaxEntryLength = 0x10000;   // a longer entry ends the reading
constexpr uint32_t Dwarf1EntryHeadSize = 6;           // 4-byte length, 2-byte tag
constexpr uint32_t Dwarf1LineHeadSize = 8;            // 4-byte length, 4-byte base address
constexpr uint32_t Dwarf1LineEntrySize = 10;          // line, position, address delta
constexpr uint32_t Dwarf1TypeKeyDivisor = 10;         // type-number map: one slot per 10 bytes

// One open entry: closed when the reading reaches its sibling offset.
struct Dwarf1OpenEntry {
    uint32_t Tag;
    uint32_t Sibling;            // offset in ".debug"
    uint32_t TypeNumber;         // the record built at the close
    uint32_t ParamCount;
    uint32_t CountPos;           // structures: where the 16-bit member count goes
    bool Skipping;               // a routine passed over with its children
    bool HasScope;               // a block record to close
    std::vector<uint8_t> Record;
};

struct Dwarf1ReaderRec {
    int Result;
    Dwarf1SectionsRec Sections;
    std::vector<Dwarf1OpenEntry> Open;
    int StructNesting;
    uint32_t SkipUntil;          // entries before this offset are passed over (0: none)
    uint32_t UnitRecord;         // 0-based scope record of the current unit
    bool UnitHadRange;
    bool LinesOpen;              // a module of ".line" is open (ended at the next unit)
    uint32_t ProducerVersion;    // kind 4: the compiler's version, 0x10000 x major + 0x100 x minor + patch
    const char* CompDir;         // of the current unit
};
extern Dwarf1ReaderRec Dwarf1Reader;

// The fundamental-type table (codes 0 to 23; the compilers' 8-byte integer
// codes; anything else is char): the basic type number, 0 for none. The
// ".vdebug" reader shares it.
uint32_t Dwarf1FundamentalType(uint32_t code);

// The reader over sections in memory.
int ReadDwarf1InfoFrom(const Dwarf1SectionsRec& sections);
int ReadDwarf1SrcInfoFrom(const Dwarf1SectionsRec& sections);
// Reads the ".line" table at `offset` into a module: begun by name when one
// is given, else the open one is continued. The module is left open.
int ReadDwarf1Lines(uint32_t offset, const char* moduleName);

// Reads ".debug" (and the ".line" tables of its units); 0 without ".debug".
int ReadDwarf1Info();
// Kind 4: the line tables named by ".debug_srcinfo" and ".debug_sfnames".
int ReadDwarf1SrcInfo();

// Start-up state: nothing read.
void ResetDwarf1Reader();
