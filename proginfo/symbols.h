// Global symbols: the program's functions, variables and labels and the
// symbols the user defines, found by name through a hash of 8192 chains and
// by address through an index of record numbers sorted by value.
#pragma once
#include <cstdint>
#include "proginfo/symstore.h"

// One global symbol, 1365 to a store page, numbered from 0 in creation order.
struct SymbolEntry {
    uint32_t Value;      // address or value; all-ones: removed
    uint32_t Type;       // type number, 0 unknown; all-ones: removed
    NameHandle Name;     // always a stored string with its NUL
    uint32_t Next;       // 1-based next record of the hash chain, 0 at the end
    uint16_t SavedCode;  // code halfword kept for run control
    uint16_t Flags;
    // The bytes from Value that an address may be named after the symbol by:
    // its size, or for a symbol without one the rest of its section; 1 for
    // an absolute symbol (only its own address); 0 not known (up to the next
    // symbol).
    uint32_t Extent;
};
static_assert(sizeof(SymbolEntry) == 24, "SymbolEntry is a 24-byte store record");
constexpr uint32_t SymbolsPerPage = 1365;
constexpr uint32_t HashBuckets = 8192;
constexpr uint32_t IndexSlotsPerPage = 8192;
constexpr uint32_t RemovedValue = 0xFFFFFFFFu;

enum SymbolIndexState : uint16_t { IndexSorted = 0, IndexUnsorted = 1, IndexFresh = 0x100 };

struct SymbolTableRec {
    uint32_t Count;
    uint16_t PageCount;
    uint16_t PageFill;        // fill of the newest symbol page; 32768 after a reset
    uint16_t IndexPageCount;
    uint16_t IndexState;
    uint32_t Lowest, Highest; // values of the first and last live index entries
    StorePage HashPage;       // 8192 chain heads, taken with the first symbol page
};
extern SymbolTableRec SymbolTable;

extern uint16_t SymbolCaseSensitive;  // 1: names compare byte for byte
extern uint16_t PlainCNames;          // C names are stored without their "_"
extern uint16_t SymbolSavedCode;      // published by SymbolNameAt for an exact hit

// Emptied by ResetSymbolTables.
void ResetSymbolTable();

// Record accessors (0-based numbers and positions).
SymbolEntry* GlobalSymbolRecord(uint32_t n);
uint32_t& HashChainHead(uint32_t bucket);
uint32_t& AddrIndexSlot(uint32_t position);
SymbolEntry* SymbolByAddrIndex(uint32_t position);

uint16_t SymbolNameHash(const char* name);
// The next gap of the comb sorts (symbol index and module line tables).
uint32_t NextCombGap(uint32_t gap);

int AddGlobalSymbol(const char* name, uint32_t value, uint32_t type, uint32_t extent = 0);
int DefineSymbol(const char* name, uint32_t value, uint32_t type);
int RemoveSymbol(const char* name);
void SortSymbolsByAddress();

// Modes of FindSymbolByName.
enum SymbolLookupMode : int { LookupLoose = 0, LookupCName = 1, LookupExact = 2 };
uint32_t FindSymbolByName(const char* name, int mode);
uint32_t FindSymbolByNameC(const char* name, int mode);
int GetSymbolValue(const char* name, uint32_t& value);
int LookupSymbolValue(const char* name, uint32_t& value);

// The index position (1-based) of the symbol an address is named after: the
// nearest at or below it whose extent covers it; 0 none.
uint32_t SymbolIndexAt(uint32_t address);
const char* SymbolNameAt(uint32_t address, bool allowOffset);
const char* FormatSymbolRef(NameHandle name, int32_t offset, bool withLocation, uint32_t address);
uint32_t IndexPosOfRecord(uint32_t record);
const char* PathFileName(const char* path);

// The text FormatSymbolRef builds.
constexpr int SymbolRefTextSize = 1024;
extern char SymbolRefText[SymbolRefTextSize];

// Start-up state of the unit: the empty table (ResetSymbolTable), names
// compared byte for byte.
void ResetSymbolState();
