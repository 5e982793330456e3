// Loading a program: the L, LS and LA commands (and the window side's reload,
// the same body with the command word LP), the order of a load and what is
// reset and redone around it, the reading machinery that every loader and
// debug-information reader shares, and the small record builders they share.
//
// The reading machinery, for the loaders and readers:
//   - the object file is open four times while it is read (ObjectFileHandles);
//     handle 0 reads headers and tables, 1 the string table, 2 section
//     contents for download, 3 debug information. Reads through 1 and 2 count
//     for the progress percentage. Every read goes through ReadObjectFile,
//     which does nothing once the user has cancelled.
//   - the sliding read buffer (LoadBuffer): 64 KB over one handle, with a
//     cursor; AdvanceLoadBuffer keeps the last 4 KB before the cursor when it
//     slides, so a record of up to 4 KB never straddles the buffer's end.
//   - the string-table window (ReadStringTableEntry): 4 KB of a string table,
//     reloaded or slid as the names asked for move on.
// The places of the ELF file's sections are in ElfSections
// (proginfo/elfloader.h); every offset there has been checked to lie inside
// the file.
//
// Results of the loaders and readers (LoadResult): 0 success, 1 no debug
// information, 2 bad format, 3 store full, -7 file not opened, 0xFFFE read
// buffer too small. The load command shows them as messages 43, 44, 45, 35
// and 40; other results as 42 + the result.
//
// During a load ProgramCodeRange (proginfo/scopes.h) holds the program's code
// as start and END (exclusive): the ELF loader sets it from the first ".text"
// section and the debug readers may widen it; LoadProgramFile turns the end
// into a length when the loader is done.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/startupsettings.h"
#include "core/memoryblocks.h"

enum LoadResult : int32_t {
    LoadOk = 0,
    LoadNoDebugInfo = 1,
    LoadBadFormat = 2,
    LoadStoreFull = 3,
    LoadNotAProgram = 4,   // neither an ELF file nor a COFF file (a text file, say)
    LoadNotOpened = -7,
    LoadBufferTooSmall = 0xFFFE,
    // A write to the target failed during the download; the call layer has
    // reported it already.
    LoadTargetError = -1,
};

// LoadMode: from the last letter of the command word.
enum LoadModeValue : uint16_t {
    LoadModePlain = 0,        // L
    LoadModeReload = 1,       // LP: the program's bytes again, the symbols kept
    LoadModeSymbolsOnly = 4,  // LS: nothing downloaded
    LoadModeAdd = 8,          // LA: symbols added to those already loaded
};

constexpr int LoadNameSize = 256;

// What a program file was when it was loaded: its size and its modification
// time in nanoseconds. A reload of a file whose stamp changed since (the
// program was rebuilt) reads the program information again.
struct ProgramFileStamp {
    uint64_t Size;
    int64_t Time;
    bool operator==(const ProgramFileStamp&) const = default;
};

struct LoaderStateRec {
    uint16_t Mode;                        // LoadModeValue
    char ObjectDirectory[LoadNameSize];   // the loaded file's directory with its separator
    uint32_t Failed;                      // 1 after a loader error; the command's error word
    uint16_t HasLineInfo;                 // the program defined at least one module
    // 1 + the 0-based record number of "main" (else "_main"), 0 when neither
    // exists. Run control makes it -1 during the first step after the load
    // (the run to "main") and 0 after it.
    int32_t MainSymbol;
    ProgramFileStamp Stamp;               // the loaded file's stamp; {0, 0} when unknown
};
extern LoaderStateRec LoaderState;
inline uint16_t& LoadMode = LoaderState.Mode;
inline char (&ObjectDirectory)[LoadNameSize] = LoaderState.ObjectDirectory;
inline uint32_t& LoadFailed = LoaderState.Failed;
inline uint16_t& HasLineInfo = LoaderState.HasLineInfo;
inline int32_t& MainSymbol = LoaderState.MainSymbol;
// The name of the last load: the program named on the command line until a
// load names another; emptied by INIT, by a failed or cancelled load and by
// the target's reset. Names are kept to LoadNameSize - 1 bytes.
inline char (&LastLoadName)[LastProgramNameSize] = LastProgramName;

// ------------------------------------------------------------ reading machinery

enum ObjectHandleIndex : int {
    HandleTables = 0,    // headers and tables
    HandleStrings = 1,   // the string table (counts for the progress)
    HandleContents = 2,  // section contents for download (counts for the progress)
    HandleDebug = 3,     // debug information
};
constexpr int ObjectHandleCount = 4;

constexpr uint32_t LoadBufferSize = 65536;
constexpr uint32_t LoadBufferKeep = 4096;     // kept in front when the buffer slides
constexpr uint32_t LoadBufferMinimum = 8192;  // below this a loader gives LoadBufferTooSmall
constexpr uint32_t StringWindowSize = 4096;
constexpr uint32_t StringNameMax = 512;       // names longer than this are cut

struct LoadBufferRec {
    ZeroedTable<uint8_t> Data;  // LoadBufferSize bytes, allocated on first use and kept
    uint32_t Size;              // usable size (0 before the first use)
    uint32_t FilePos;           // file position of Data[0]
    uint32_t Cursor;            // read position: offset in Data
    uint32_t Valid;             // bytes of Data that came from the file (the rest is zero)
    int Handle;                 // ObjectHandleIndex the buffer reads (HandleTables by default)
};

struct StringWindowRec {
    char Data[StringWindowSize + 1];  // a zero byte always follows the valid bytes
    uint32_t TableOffset;   // file offset of the string table
    uint32_t TableSize;     // its size: offsets at or past it are refused
    uint32_t First;         // table offset of Data[0]
    uint32_t Valid;         // bytes of Data loaded
    uint32_t Current;       // table offset after the last name read
};

// How TypeNumberSlot turns an object file's type key into a slot index.
enum TypeKeyModeValue : uint16_t {
    TypeKeyDwarf2 = 0,   // key - TypeKeyBase (the unit's offset)
    TypeKeyCoff = 1,     // key / 2
    TypeKeyDwarf1 = 2,   // key / 10
    TypeKeyVDebug = 3,   // key / 16
};

struct ObjectReaderRec {
    int32_t Handles[ObjectHandleCount];  // 0: not open
    uint32_t BytesRead;                  // through handles 1 and 2
    uint32_t FileSize;
    LoadBufferRec Buffer;
    StringWindowRec Strings;
    uint16_t TypeKeyMode;                // TypeKeyModeValue
    uint32_t TypeKeyBase;
};
extern ObjectReaderRec ObjectReader;
inline int32_t (&ObjectFileHandles)[ObjectHandleCount] = ObjectReader.Handles;
inline LoadBufferRec& LoadBuffer = ObjectReader.Buffer;

// Opens the file on all four handles, takes its size and clears the progress
// count. LoadOk, or LoadNotOpened (nothing stays open).
int32_t OpenObjectFile(const char* name);
void CloseObjectFile();
// Reads through a handle; returns the bytes read (0 after a cancel). Reads
// through handles 1 and 2 advance the progress percentage.
uint32_t ReadObjectFile(int handle, void* buffer, uint32_t count);
// Bytes of the object file held whole: mapped from the file, or read into
// memory where the file cannot be mapped.
struct ObjectBytes {
    std::shared_ptr<const uint8_t> Data;
    uint32_t Size;
    bool Mapped = false;
    uint32_t Dropped = 0;   // DropObjectBytes gave back the bytes before this
};
enum ObjectBytesResult : int { ObjectBytesOk = 0, ObjectBytesShort = 1, ObjectBytesNoMemory = 2 };
// Takes [offset, offset + size) of the file through a handle into `bytes`
// (which is emptied first). ObjectBytesShort for a range outside the file, a
// failed read or a cancel; the progress percentage is not advanced.
// A range read once from its start to its end (sequential) is mapped without
// being made present at once, and DropObjectBytes gives back what was read.
int TakeObjectBytes(int handle, uint32_t offset, uint32_t size, ObjectBytes& bytes, bool sequential = false);
// Gives back the memory of the first `done` bytes of a mapped range (the
// bytes stay readable); nothing for bytes read into memory. The memory goes
// back in pieces of at least ObjectDropPiece bytes (and at the range's end),
// so that a reader may call it after each small part it has read.
constexpr uint32_t ObjectDropPiece = 256 * 1024;
void DropObjectBytes(ObjectBytes& bytes, uint32_t done);
// A range of the object file read through a handle in pieces, by a reader
// that moves on through it: a window of `piece` bytes (more when one part
// asked for is longer) is read where the part asked for begins, and the same
// memory serves every piece. Cheaper than a mapping of the whole range,
// whose pages each come in (and go back) one by one.
class ObjectWindow {
public:
    static constexpr uint32_t DefaultPiece = 256 * 1024;
    ObjectWindow(int handle, uint32_t offset, uint32_t size, uint32_t piece = DefaultPiece)
        : handle_(handle), offset_(offset), size_(size), piece_(piece ? piece : 1) {}
    // The range's bytes [at, at + count); null when they lie past its end or
    // cannot be read (no memory, the file ended). Valid until the next call.
    const uint8_t* At(uint32_t at, uint32_t count);

private:
    int handle_;
    uint32_t offset_, size_, piece_;
    std::vector<uint8_t> bytes_;
    uint32_t from_ = 0, held_ = 0;   // the range's bytes [from_, from_ + held_) are in bytes_
};
// Seeks a handle to offset + extra from the file's start; the new position,
// or -1.
int32_t SeekObjectFile(int handle, uint32_t offset, uint32_t extra);
// True when [offset, offset + size) lies inside the object file.
bool InObjectFile(uint32_t offset, uint32_t size);
// Downloads `size` bytes of the object file from `offset` into target memory
// at `address`, reading them through `handle` in large reads and writing
// them in pieces of `piece` bytes (at most DownloadPieceMax). LoadOk (also when the
// user cancelled), LoadBadFormat for a range outside the file or a short
// read, LoadTargetError when the target refused a write (its text reported
// inside the core).
constexpr uint32_t DownloadPieceMax = 2048;
// `what` names the bytes (a section) in the report of what a load could not
// write: a section that would wrap past 0xFFFFFFFF is not written at all,
// bytes outside the memory map are left out.
int DownloadObjectBytes(int handle, uint32_t offset, uint32_t size, uint32_t address, uint32_t piece,
                        const char* what = nullptr);
// What the load in progress could not write into target memory, one text a
// section ("name start-end" and why); reported as an error at the load's end.
extern std::vector<std::string> UnwrittenSections;

// The sliding buffer: allocated once, its usable size returned (0 when no
// memory could be had). ReleaseLoadBuffer keeps it.
uint32_t AllocLoadBuffer();
void ReleaseLoadBuffer();
// Fills the whole buffer from `position` of the buffer's handle; cursor 0.
void SeekLoadBuffer(uint32_t position);
// Call after moving the cursor: past the end the buffer is refilled at the
// cursor's file position; with LoadBufferKeep bytes or fewer left its last
// 4 KB move to the front and the rest is refilled behind them (the cursor
// keeps its place in those bytes).
void AdvanceLoadBuffer();
// The file position of the cursor.
inline uint32_t LoadBufferPosition() { return LoadBuffer.FilePos + LoadBuffer.Cursor; }

// Points the string-table window at a table of the file and empties it.
void SetStringTable(uint32_t fileOffset, uint32_t size);
// The NUL-terminated name at `offset` of the table (at most StringNameMax
// bytes); null when the offset lies outside the table.
const char* ReadStringTableEntry(uint32_t offset);

// ------------------------------------------------------------ record builders

// The slot that maps an object file's type key to a program type number, or
// null when its page has not been taken.
uint32_t* TypeNumberSlot(uint32_t key);
// Writes a number into a type record text: 0x88 and a byte, 0x89 and a u16,
// else 0x90 and a u32. Returns 2, 3 or 5.
int PutTypeNumber(uint8_t* text, uint32_t value);
// A length byte and the name's characters (at most 255); returns length + 1.
int PutCountedName(uint8_t* text, const char* name);
// Adds a scope record of the kind with the value (its "where"), type and
// stored name; an empty name adds nothing. 1 when the store is full.
int AddScopeSymbol(uint16_t kind, uint32_t value, uint32_t type, const char* name);
// Gives a global symbol its type: found by name (tool-chain kind 5: added
// when missing), or without a name the symbol at exactly the address. A
// symbol at another address keeps its type, except in kind 3. Returns the
// type, or 0 when no symbol was found (or one could not be added). `found`,
// when given, receives the number (1-based) of the symbol of that name, 0
// when there is none, so that a reader asking about it next need not look
// for it again.
uint32_t SetGlobalSymbolType(uint32_t type, uint32_t address, const char* name, uint32_t* found = nullptr);

// For the debug-information readers:
// Takes the type-number map's pages for `slots` slots (TypeMapSlot), those
// slots cleared (the rest of their last page is left as it was: a reader
// reads no slot past those it asked for); false when the map's page limit
// or the store is reached.
bool PrepareTypeMapSlots(uint32_t slots);
// The debug-information readers keep their first failure in a result word;
// these builders set it (when still 0) and return false, or 0, on a failure.
bool FailReading(int& result, int failure);
// The type number of type-map slot `index`, given out when the slot is
// empty; 0 (store full) when the slot's page was not taken.
uint32_t SlotTypeNumber(int& result, uint32_t index);
// Stores `bytes` as the record of type number `type` (512 and up); bad
// format when they do not fit in a store page. False for type 0 as well.
bool StoreTypeBytes(int& result, uint32_t type, const std::vector<uint8_t>& bytes);
// A scope record with all its fields (a null name: none).
bool AddScopeEntry(int& result, uint16_t kind, uint32_t where, uint32_t type, uint32_t length, const char* name,
                   uint32_t extra);
// During a load: widens ProgramCodeRange (start and end) to take in
// [low, high); a low of 0 and a high of all ones bound nothing.
void WidenProgramCodeRange(uint32_t low, uint32_t high);

// ------------------------------------------------------------ the load

// LoadMode of the command word before the parse pointer (blanks skipped).
uint16_t LoadModeFromCommand();
// The load command's body, for L, LS, LA and the load service (LP).
void LoadProgramCommand();
// Loads the file by the current LoadMode; failures set LoadFailed.
void LoadProgramFile(const char* name);
// Opens the file and checks its header, with nothing of the loaded program
// touched: LoadOk, LoadNotOpened or LoadBadFormat.
int32_t CheckProgramFile(const char* name);
// The file's stamp now; {0, 0} when it cannot be read.
ProgramFileStamp ProgramFileStampOf(const char* name);
// Shows the message of a loader result (nothing for LoadOk and LoadTargetError).
void ReportLoadResult(int32_t result);

// L, LS, LA.
void CmdL();

// Start-up state: no object file open, nothing loaded.
void ResetLoaderState();
