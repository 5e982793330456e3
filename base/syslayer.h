// The system layer: files by handle (-1 on failure), ticks, sleeping, the
// beep, the current directory, the bracket of library calls, and the core's
// own string and memory routines (source first for the memory moves). The
// core's memory blocks, which report a failure in the core's error box, are
// core/memoryblocks.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

// Files. Names take "\" or "/" between directories; a name that does not exist
// as written is looked up without regard to case, directory by directory.
// Handles are never 0, so 0 can mean "no file" in the callers' records.
// FileOpen modes: 0 read (others may read too; regular files only: a FIFO
// or a device is not found, a directory fails with EISDIR), 1 write, 2 read
// and write
// (1 and 2 exclusive); any other mode gives -1.
int32_t FileOpen(const char* name, int mode);
int32_t FileCreate(const char* name);
// FileCreate for a file written from its start to its end in one go (the
// output redirection): an existing file is cut to its first byte rather than
// to nothing, which the first write goes over, and FileCutAt cuts it at the
// written length when it is done. Some file systems write a file that was cut
// to nothing out to the disk as soon as it is closed, and a later sync of any
// other file (the state file's, at exit) then waits for all of it.
int32_t FileCreateStream(const char* name);
// Cuts an open file at length; false when the system refused.
bool FileCutAt(int32_t handle, int32_t length);
int32_t FileRead(int32_t handle, void* buffer, uint32_t count);
int32_t FileWrite(int32_t handle, const void* buffer, uint16_t count);
int32_t FileSeek(int32_t handle, int32_t offset, int origin);
void FileClose(int32_t handle);
// When an open file was last written, in nanoseconds since 1970; 0 unknown.
int64_t FileModifiedTime(int32_t handle);
// The size and modification time (as FileModifiedTime) of a named file;
// false when it cannot be looked at.
bool FileSizeAndTime(const char* name, uint64_t* size, int64_t* time);
// The bytes [offset, offset + size) of an open file, mapped read-only and
// present at once; the mapping goes with the last copy of the pointer. Null
// when the system cannot map the file (the caller reads it instead).
// A range read once from start to end is better not made present at once
// (populate false): its pages come as they are reached, and FileMapDrop lets
// those already read go again.
std::shared_ptr<const uint8_t> FileMapRange(int32_t handle, uint32_t offset, uint32_t size, bool populate = true);
// Gives back the memory of the pages of a mapped range from the one that
// holds `start` up to the last one that [start, start + length) covers whole
// (a page partly before `start` goes too: a reader that gives back what it
// has read piece by piece gives back every page); reading them again reads
// the file again.
void FileMapDrop(const uint8_t* start, size_t length);
int32_t FileDelete(const char* name);
// The host path that a system file name stands for: separators turned into
// "/" and each component that does not exist as written matched without
// regard to case; components that match nothing stay as written.
void ResolveFileName(const char* name, char* out, size_t outSize);

// Milliseconds since an arbitrary start, wrapping at 32 bits: the host's
// Ticks hook (base/hosthooks.h), else the system's monotonic clock.
uint32_t GetTicks();
void SysSleep(uint32_t ms);
void DelayMs(uint32_t ms);
// Library and plug-in calls may run on the core's stack here, so the bracket
// is empty; it keeps its place around each such call.
void EnterMainStack();
void LeaveMainStack();
// The system beep: the host's Beep hook sounds it; BeepCount counts them.
extern uint32_t BeepCount;
void SysBeep();
// Current directory; GetCurDir fills a buffer of 256 bytes with its name in
// code page 932 (a longer name fails). Both return 0 or -1.
int32_t SetCurDir(const char* path);
int32_t GetCurDir(char* buffer);
// The environment block: "NAME=value" texts each ended by a zero byte, and a
// zero byte after the last.
const char* GetEnvStrings();
// Set when the memo file could neither be opened nor created at start-up.
extern uint16_t MemoReadOnly;
bool IsMemoReadOnly();

// String and memory routines of the core.
int StrCopy(char* destination, const char* source);     // bytes copied incl. the zero byte
int StrCopyAlt(char* destination, const char* source);
int StrCat(char* destination, const char* source);      // bytes appended incl. the zero byte
// Copies at most size - 1 bytes of `source` and the zero byte (nothing when
// size is 0). True when the whole text fitted.
bool StrCopyCut(char* destination, size_t size, const char* source);
int StrLen(const char* text);
int StrCmp(const char* a, const char* b);               // bytes compared as signed values
int StrICmp(const char* a, const char* b);
int StrDiffersNoCase(const char* a, const char* b);
void MemCopy(const void* source, void* destination, uint32_t count);  // overlap-safe
void MemMove(const void* source, void* destination, uint32_t count);
void FarMemMove(const void* sourceOffset, uint16_t sourceSegment, void* destinationOffset,
                uint16_t destinationSegment, uint32_t count);
void MemSet(void* address, uint32_t count, int value);
// Zeroes [address, address + count) of memory the program allocated or of a
// record of static storage: the pages it covers whole are given back to the
// system (they read as zero and take memory again only when written, so that
// pages never written are never touched), the bytes at either end written.
void MemZero(void* address, size_t count);
// A record of static storage without an initializer (or one taken from the
// heap) back to its value-initialised state, as `record = T{}` would leave
// it, without touching the pages that were never written.
template <class T>
void ResetRecordToZero(T& record) {
    static_assert(std::is_trivially_default_constructible_v<T> && std::is_trivially_copyable_v<T>,
                  "a record whose value-initialised state is all zero bytes");
    MemZero(&record, sizeof record);
}
void FillBytes(void* address, uint32_t count, int value);
void FillCellWords(void* address, uint32_t count, uint16_t value);
void CopyToCellBytes(const void* source, void* address, uint32_t count);
void CopyFromCellBytes(const void* address, void* destination, uint32_t count);
void FillCellBytes(uint32_t offset, void* base, uint32_t count, int value);
uint32_t SegToLinear(uint16_t offset, uint16_t segment);
uint32_t AddrToLinear(uint32_t address);

// One-line setters and getters through which other subsystems change the
// core's words.
struct CoreWordsRec {
    uint16_t TraceUpdateState;  // 2: the trace changed; the next key wait leaves request 27
    uint16_t RunSetupAtExit;    // the frame starts the set-up program when the program ends
    uint16_t RunIndicator;      // the status bar's run indicator
};
extern CoreWordsRec CoreWords;
uint16_t GetTraceUpdateState();
void SetTraceUpdateState(uint16_t state);
void SetRunSetupAtExit(uint16_t on);
void SetRunIndicator(uint16_t state);

// Start-up state of the unit: no beeps counted, the memo writable, the core
// words empty.
void ResetSysLayerState();
