// The program-information store: one paged memory area for symbols, modules,
// lines, scopes, types and names, which also lends pages and strings to the
// rest of the debugger (command history, function-key strings, DEF macros,
// the saved break-point list, the I/O definition pools).
//
// Memory comes from the system in 1 MB blocks taken on demand (at most the
// block limit + 1, never more than 200), cut into 32 KB pages that the page
// tables hold. A reader that knows how much it will store says so first
// (ExpectStoreBytes): the blocks it will surely fill go on large pages. Nothing is given back before the whole store is reset. Every
// storing operation answers 0 (a handle) or null (a pointer) when the store
// is full; none of them ever reports an error itself.
//
// Record numbers kept inside records and returned by lookups are 1-based, 0
// meaning none; the record accessors take 0-based numbers.
#pragma once
#include <cstdint>
#include <vector>

#include "core/memoryblocks.h"

constexpr uint32_t StoreBlockSize = 1048576;   // one block from the system
constexpr uint32_t StorePageSize = 32768;      // one page of a page table
constexpr int StoreMaxBlocks = 200;
constexpr int StoreFreeListMax = 20;
constexpr uint32_t LinePageSize = 4096;        // a module's line page
constexpr uint32_t StoreReservedSize = 4096;   // raw area at the start of the name store
constexpr uint32_t StoreHistoryRingSize = 1400;     // raw area of the command history ring
// The page index of a stored name lives in bits 27..16 of its handle.
constexpr uint32_t NameStoreMaxPages = 4096;

// A stored string: bits 27..16 the name-store page, bits 15..0 the offset of
// its length prefix. A handle with any of the top four bits set is a name of
// up to four characters packed into the handle itself. 0 is no string.
using NameHandle = uint32_t;
// A page as the page tables keep it (its address).
using StorePage = uint8_t*;

// The block limit B (store size / 64000, at least 4), set by the start-up
// options before AllocSymbolTables sizes the page tables from it.
extern uint32_t StoreBlockLimit;

struct SymbolStoreRec {
    // Blocks taken from the system.
    uint8_t* Blocks[StoreMaxBlocks];
    int16_t BlockCount;
    uint32_t BlockFill;          // fill of the newest block; 1 MB after a reset

    // Page tables, sized once from B.
    ZeroedTable<StorePage> NameStore;       // 10 x B
    ZeroedTable<StorePage> SymbolPages;     // 2 x B
    ZeroedTable<StorePage> ModulePages;     // 4 x B
    ZeroedTable<StorePage> TypeHandlePages; // 2 x B
    ZeroedTable<StorePage> ScopePages;      // 2 x B
    ZeroedTable<StorePage> TypeMapPages;    // 10 x B
    ZeroedTable<StorePage> AddrIndexPages;  // (2 x B x 4) / 24 + 1
    uint32_t TableLimit;                    // the B the tables were sized for

    StorePage FreePages[StoreFreeListMax];
    uint16_t FreePageCount;

    // Name store.
    uint16_t NamePageCount;
    uint16_t NameFill;           // fill of the newest name page; 32768 after a reset

    uint16_t Overflow;           // a load ended because the store was full

    // Types (filled by the type model and the debug-information readers).
    uint16_t TypePageCount;
    uint32_t TypeCount;
    uint16_t TypeMapPageCount;

    // Tenants the reset creates anew.
    NameHandle ReservedArea;     // 4096 bytes at the very start: no string gets handle 0
    NameHandle HistoryRingArea;  // the command history ring's 1400 bytes
};
extern SymbolStoreRec SymbolStore;

// Line buffers of the window lists, allocated once with the page tables.
constexpr uint32_t ListTextBufferSize = 32000;    // 160 texts of 200 bytes
constexpr uint32_t VarListBufferSize = 41280;     // 160 records of 258 bytes
struct ListLineBuffersRec {
    ZeroedTable<uint8_t> BacktraceText, LocalText, WatchText;
    ZeroedTable<uint8_t> LocalLines, WatchLines;
};
extern ListLineBuffersRec ListLineBuffers;

// Start, reset.
void AllocSymbolTables();
void ResetSymbolTables();
void ResetProgramInfo();

// Memory from the blocks and pages.
uint8_t* AllocFromBlocks(uint32_t n);
// The fill about to begin will store at least `bytes` more: the blocks that
// will surely be full are put on large pages before they are written.
void ExpectStoreBytes(uint64_t bytes);
StorePage AllocStorePage();
StorePage AllocZeroedPage();
// One line page (4096 bytes unless told) from the blocks; `ref`, when given,
// receives the page's 32-bit store reference (kept beside the module
// records, see StoreRefPtr).
uint8_t* AllocStoreBytes(uint32_t* ref = nullptr, uint32_t size = LinePageSize);
void FreeStorePage(StorePage page);
inline uint8_t* PagePtr(StorePage page) { return page; }
// Address of a 32-bit store reference: (block + 1) << 20 | offset in the block.
uint8_t* StoreRefPtr(uint32_t ref);

// Names and strings.
uint8_t* StorePtr(NameHandle handle);
NameHandle StoreBytes(uint32_t length, const void* data);
NameHandle StoreName(const char* text);
NameHandle AppendBytes(NameHandle handle, uint32_t length, const void* data);
NameHandle StoreBlock(uint32_t length, const void* data);
// Copies the text of a handle with a terminating NUL (truncated to fit the
// buffer); returns the text length plus one.
uint32_t FetchName(NameHandle handle, char* buffer, uint32_t bufferSize);
const uint8_t* DecodeStoredLength(const uint8_t* p, uint32_t& length);
// Copies a stored string's bytes (at most bufferSize); returns their number.
uint32_t CopyStoredBytes(NameHandle handle, void* buffer, uint32_t bufferSize);
// The length of a stored string (0 for handle 0 or a packed name).
uint32_t StoredLength(NameHandle handle);
inline bool IsPackedName(NameHandle h) { return (h & 0xF0000000u) != 0; }
// Lead byte of a double-byte character in a name (code page 932, whatever
// the message language).
inline bool IsNameLeadByte(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Type tables: the handle slot of a type number (512 and up) and the slot of
// an object file's own type number; null when its page has not been taken.
uint32_t* TypeHandleSlot(uint32_t typeNumber);
uint32_t* TypeMapSlot(uint32_t n);

// Tenants carried across ResetProgramInfo. Before the reset every slot is
// saved in ascending order (its carried block copied out, then Save), after
// it restored in descending order (Restore, then the carried block stored
// again under a new handle, written back through CarriedBlock). With the
// fixed slot order the reset runs: break-point list out, state file saved,
// I/O pools saved, reset, I/O pools restored, state file loaded, break-point
// list stored again.
enum StoreTenantSlot : int {
    TenantBreakList = 0,   // the saved break-point list (carried block)
    TenantStateFile = 1,   // history ring, function-key strings, DEF macros
    TenantIoPools = 2,     // the I/O definition pools ("vudod.$$$")
    TenantOther1 = 3,      // free for further units
    TenantOther2 = 4,
    StoreTenantCount = 5
};
struct StoreTenantRec {
    void (*Save)();
    void (*Restore)();
    NameHandle* CarriedBlock;   // a stored block the store copies across itself
};
extern StoreTenantRec StoreTenants[StoreTenantCount];
void RegisterStoreTenant(int slot, void (*save)(), void (*restore)(), NameHandle* carriedBlock = nullptr);



// Start-up state: every block given back, no page tables (AllocSymbolTables
// sizes them when a core starts), the default block limit, the tenants of
// the start.
void ResetSymbolStore();
