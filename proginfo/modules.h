// Modules (one per source file) and their line tables: which line starts at
// an address, which address a line has, which module a file name means.
#pragma once
#include <cstdint>
#include "proginfo/symstore.h"

constexpr uint32_t LinesPerPage = 512;
constexpr uint32_t ModuleMaxLinePages = 200;
constexpr uint32_t LineAllOnes = 0xFFFFFFFFu;

// One line record: a source line that starts at a code address. A module's
// line pages keep most records narrower (4 bytes: the line and the address
// counted from the page's first address); a page with a line above 65535 or
// addresses more than 64 KB apart keeps its records whole. ModuleLine gives
// a copy of a stored record.
struct LineEntry {
    uint32_t Line;      // bit 15 is a reader's mark, cleared wherever a line is shown
    uint32_t Address;
};
static_assert(sizeof(LineEntry) * LinesPerPage == LinePageSize, "512 whole line records fill a 4096-byte line page");

struct ModuleEntry {
    uint32_t LineCount;
    uint32_t Lowest, Highest;     // of the module's line addresses
    uint32_t LastAddress, LastLine, MaxLine;  // line-building state, kept for continuing
    uint32_t Span;                // Highest - Lowest
    NameHandle Name;              // upper case
    uint32_t ViewPos;             // code-view position: 1 when created
    uint16_t ViewWords[4];        // 5, 0, 5, 0 when created
    uint16_t Unsorted;
    uint16_t LineIndexSize;       // MaxLine / 20
    NameHandle LineIndex;         // raw area of LineIndexSize x 4 bytes, 0 until finished
    uint16_t LinePageCount;
    uint16_t Spare;
    uint32_t LinePageList;        // the module's list of line-page store references (ModuleLinePageRefs)
};
constexpr uint32_t ModulesPerPage = StorePageSize / sizeof(ModuleEntry);

struct ModuleTableRec {
    uint32_t Count;
    uint16_t PageCount;
    uint32_t Current;             // 0-based number of the current module
    uint16_t Pending;             // a module was begun or continued and is not finished
    uint16_t PartialMatch;        // FindModule matched a name given without extension
    // Line-building state of the current module.
    uint32_t Lowest, Highest, LastAddress, LastLine, MaxLine;
    uint16_t Unsorted;
    uint32_t LineCount;
    uint16_t LinePageCount;
};
extern ModuleTableRec ModuleTable;

// The first module begun after a reset: the code view's default source file.
extern char DefaultSourceName[256];
extern uint32_t DefaultSourceModule;

// Results LineOfAddress leaves beside its answer.
struct LineLookupRec {
    uint32_t Line;            // line of the record at or below the address, last module examined
    uint32_t NextModule;      // 1-based module of the nearest line start after the address, 0 none
    uint32_t NextRecord;      // 1-based record in that module
    uint32_t NextAddress;
};
extern LineLookupRec LineLookup;
// The file name of the last line lookup.
extern char LineFileName[1024];

// AddressOfLine publishes the 1-based record it found and the 1-based second
// record of that line's chain (0 when the line has one address).
extern uint32_t AddressOfLineRecord;
extern uint32_t AddressOfLineSecond;

// The lookups by address keep an index of the modules' address ranges;
// code that changes module records in place calls this afterwards (the
// table's own functions and the loaders' end do).
void InvalidateModuleIndex();
void ResetModuleTable();

ModuleEntry* ModuleRecord(uint32_t n);
LineEntry ModuleLine(const ModuleEntry* module, uint32_t n);

int BeginModule(const char* name, const char* directory);
// The compilation directory the debug information names for the module just
// begun (kept from its first unit); the sources are looked up there too.
void SetModuleCompDir(const char* directory);
// The compilation directory of the module of that file name; "" when none.
const char* ModuleCompDir(const char* fileName);
int AddLineRecord(uint32_t line, uint32_t address);
void EndModule();
void FinishModules();
// Sorts the current module's line records by address; false when the store
// has no room for the whole records a page then needs (the records stay as
// they were).
bool SortModuleLines();
ModuleEntry* FindModule(const char* name, uint32_t start);
ModuleEntry* FindModuleFullName(char* name, uint32_t bufferSize);
const char* LineOfAddress(uint32_t address, uint32_t& line);
const char* SourceLineOfAddress(uint32_t address, uint32_t& line);
// The address of the first line at or after `line` in the module of
// fileName: the line found, -1 when no module has that name, LineNotFound
// when the module has no such line.
constexpr int32_t LineNotFound = 65535;
int32_t AddressOfLine(const char* fileName, uint32_t line, uint32_t& address);

// Start-up state of the unit: the empty table (ResetModuleTable), no line
// look-up.
void ResetModules();
