// Source files: finding a module's source file (the object file's directory,
// then the directories of DVSRC or the -SD path), reading its lines through a
// small buffer with an index of every 20th line's offset, printing a line in
// the debugger's format or handing its text over, and the ring cache of the
// code view's file. Also the small helpers for search paths, environment
// values and relative file names.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int SourceNameSlots = 8;
constexpr int SourcePathSize = 256;
constexpr int SourceReadBufferSize = 4096;
constexpr int SourceLineMax = 1023;        // characters kept of one line
// No source line is this long: a file with a longer one (a data file, or
// gigabytes without a line feed) is read up to it, and ends there.
constexpr uint32_t SourceLineBytesMax = 1u << 20;
constexpr uint32_t SourceSkipPollLines = 256;   // lines skipped between two polls of the break key
constexpr int SourceIndexStep = 20;        // the line index holds every 20th line
constexpr uint32_t SourceLineUnknownEnd = 32767;
constexpr int SourceCacheLines = 155;
constexpr int SourceCacheEntrySize = 1025; // length byte, text, NUL

// One remembered result of the search-path lookup, found or not.
struct SourceNameSlotRec {
    char Key[SourcePathSize];       // the name looked up; empty: a free slot
    char FullPath[SourcePathSize];  // where it was found
    uint32_t UseCount;
    uint32_t NotFound;
};

// Print modes of ShowSourceLine.
enum SourcePrintMode : uint16_t {
    SourcePrint = 0, SourcePrintAndCache = 1, SourceCopyText = 2, SourceCopyForSearch = 3,
};

struct SourceFilesRec {
    SourceNameSlotRec Slots[SourceNameSlots];
    uint16_t SlotStart;             // rotating start of the slot search
    // The reader.
    int32_t Handle;                 // 0: none open
    uint8_t Buffer[SourceReadBufferSize];
    uint32_t Fill, Pos;             // bytes in the buffer, next byte to give
    uint32_t BufferOffset;          // file offset of Buffer[0]
    uint16_t AtEnd;
    uint16_t RawData;               // byte 26 is data, not the end
    uint32_t LineBytes;             // bytes given since the last line feed
    // The current file.
    char FileName[SourcePathSize];
    uint32_t NextLine;              // 0-based number of the next line to read
    uint32_t HighestLine;           // highest line known to exist
    uint32_t IndexLimit;            // the module's line-index size x 20; 0 when not a module
    uint32_t IndexHandle;           // the module's raw area of line offsets, 0 none
    uint16_t Missing;               // the file did not open
    uint16_t PrintMode;             // SourcePrintMode, 1 by default
    // The line just read: its text (tabs expanded) and whether the file ended with it.
    char LineText[SourceLineMax + 1];
    uint16_t LineEndsFile;
    // The ring cache of the code view's file.
    uint8_t* Cache;                 // SourceCacheLines entries, allocated once
    char CacheFile[SourcePathSize];
    uint16_t CacheFirst, CacheLast; // line numbers; CacheFirst 0 = empty
    uint16_t CacheFirstPos, CacheLastPos;
    // Files whose time was compared with the program's since the load, and
    // those found newer and not yet reported.
    std::vector<std::string> AgeChecked, NewerPending;
};
extern SourceFilesRec SourceFiles;

// Reports each source file found newer than the loaded program since the
// last report (its lines may no longer match the code): one line each in the
// command window.
void ReportNewerSources();

// Prints line n (1-based) of the file (print modes 0 and 1), caches it (mode 1)
// or copies its text into the dispatcher buffer (modes 2 and 3). Returns 1,
// or 0 when the line lies beyond the file's end or (mode 2) the file is missing.
int ShowSourceLine(uint32_t line, const char* fileName);
// The text of line n of the file (tabs expanded, at most 1023 characters) into
// SourceFiles.LineText without printing anything; 1, or 0 beyond the end. A
// missing file gives empty lines up to its module's line-index limit.
int ReadSourceLineText(uint32_t line, const char* fileName);
// The cache entry (length byte first) of a line of the cached file, or null.
const uint8_t* GetCachedSourceLine(uint32_t line);
void CacheSourceLine(uint32_t line, const char* text);
// Empties the cache when it belongs to another file than DefaultSourceName.
void CheckSourceCacheOwner();
// A read handle for a source file, or -1.
int32_t OpenSourceFile(const char* name);
int32_t OpenOnSearchPath(const char* name, const char* variable, int slot);
int ReadSourceChar();
void CloseSourceFiles();
// Forgets the slots, the current file and the line cache: they belong to the
// program loaded now, and the store's reset forgets them, so that a source
// file put in place before the next load is looked for again.
void ResetSourceFiles();

// The value of an environment variable (name without regard to case, leading
// blanks skipped), null when unset; for "DVSRC" the -SD path replaces it.
const char* GetEnvValue(const char* name);
// Walking a search path: BeginSearchPath names the variable; NextSearchDir
// copies the next directory with a closing separator into buffer (256 bytes)
// and returns it, or null after the last.
void BeginSearchPath(const char* name);
char* NextSearchDir(char* buffer);
// The project base directory of source-file search (PATH); empty: the
// current directory.
struct ProjectBaseRec {
    char Directory[256];
};
extern ProjectBaseRec ProjectBase;

// A relative name (no drive, no leading separator, or beginning with ".")
// gets the base directory in front; 1 when changed. name holds size bytes.
int PrependBaseDir(char* name, int size);
// The base directory in the normalised form the system gives back.
void SetBaseDirectory(const char* directory);

// Start-up state of the whole record, print mode included (ResetSourceFiles
// keeps the mode: a reload of the program does not change it).
void ResetSourceFileState();
