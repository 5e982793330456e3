// Target memory access: every read and write of target memory by the rest of
// the debugger goes through here. On top of the emulator call layer this unit
// adds the accessible-range check of the configuration, reading while the
// target runs (a 16-byte cache; block reads pause the target), pausing the
// target for writes, read-back verification, and the router that sends
// addresses of buffered flash areas to the host-side flash buffer.
//
// The target is little-endian like the host: multi-byte values are assembled
// and split low byte first.
#pragma once
#include <cstdint>

// 3 after an access outside the accessible ranges; no run starts while set.
extern uint16_t AccessErrorCode;
constexpr uint16_t AccessErrorOutsideMap = 3;

// The aligned 16-byte line last read while the target runs.
constexpr uint32_t TargetCacheLine = 16;
constexpr uint32_t TargetCacheEmpty = 0xFFFFFFFF;
struct TargetByteCacheRec {
    uint8_t Bytes[TargetCacheLine];
    uint32_t Base;   // TargetCacheEmpty when empty
};
extern TargetByteCacheRec TargetByteCache;
void InvalidateTargetByteCache();

// 16 when the last routed access fell into a buffered flash area, else 0.
extern uint16_t LastAccessInFlash;
constexpr uint16_t AccessInFlash = 16;

// Bytes from address 0 that may be read while the target runs without pausing it.
constexpr uint32_t RealTimeWindowSize = 1024;

// The host-side flash buffer's entry points, filled in when the flash buffer
// is set up; while Probe is null no address is routed to it. Probe answers 0
// for an address outside every buffered area, else 0x80 or-ed with the
// sector status (0 invalid, 1 valid, 2 dirty).
struct FlashRouterRec {
    uint32_t (*Probe)(uint32_t address);
    uint32_t (*ReadValue)(uint32_t address, int size);
    void (*WriteValue)(uint32_t address, uint32_t value, int size);
    int (*ReadBlock)(void* buffer, uint32_t address, uint16_t length);   // 0, or an error: the transfer failed
    int (*WriteBlock)(const void* buffer, uint32_t address, uint16_t length);
    int (*Aborted)();            // the flash abort flag
    int (*TransferCancelled)();  // the load progress display's cancel flag
    // Bytes from address on (at most length) that lie outside every buffered
    // area, as Probe would find them one by one; 0 inside one.
    uint32_t (*OutsideSpan)(uint32_t address, uint32_t length);
};
extern FlashRouterRec FlashRouter;
constexpr uint32_t FlashProbeInArea = 0x80;
constexpr uint32_t FlashSectorDirty = 2;

// A listing reads the code it lists ahead, a block at a time, while the
// target stands: a CodeReadAheadScope turns that on for its lifetime, and
// writes, a running target and InvalidateCodeReadAhead drop the block.
// ReadCodeHalves gives `count` halfwords from address as ReadTargetHalf would
// read them one by one, or false when the block cannot hold them (outside one
// accessible range, a buffered flash area, a block the emulator refused, the
// target lost or running): the caller then reads them one by one.
struct CodeReadAheadScope {
    CodeReadAheadScope();
    ~CodeReadAheadScope();
    CodeReadAheadScope(const CodeReadAheadScope&) = delete;
    CodeReadAheadScope& operator=(const CodeReadAheadScope&) = delete;
};
bool ReadCodeHalves(uint32_t address, uint16_t* words, int count);
void InvalidateCodeReadAhead();

// Single values with the range check: reads outside the map give all ones,
// writes there are dropped; both set AccessErrorCode.
uint8_t ReadTargetByte(uint32_t address);
uint16_t ReadTargetHalf(uint32_t address);
uint32_t ReadTargetWord(uint32_t address);
void WriteTargetByte(uint32_t address, uint8_t value);
void WriteTargetHalf(uint32_t address, uint16_t value);
void WriteTargetWord(uint32_t address, uint32_t value);

// The write, then the value read back; a difference sets the error word to 1.
void WriteTargetByteVerified(uint32_t address, uint8_t value);
void WriteTargetHalfVerified(uint32_t address, uint16_t value);
void WriteTargetWordVerified(uint32_t address, uint32_t value);
// Called after every verified write; tells the host (its TargetMemoryChanged hook).
void TargetMemoryChanged();

// Blocks. Returns 0, or non-zero after a failure (already reported).
int ReadTargetBlock(void* buffer, uint32_t address, uint16_t length);
int WriteTargetBlock(const void* buffer, uint32_t address, uint16_t length);
// Copies in pieces of at most 256 bytes; backwards from the ends of both
// ranges. Between pieces the break key is polled (the user interface keeps
// its turns); a piece with a byte outside the accessible ranges, or a range
// that runs past the top of the address space, ends the copy with
// AccessErrorCode set; a failed read or write ends it with the error word.
enum MoveResult { MoveDone, MoveFailed, MoveCancelled };
int MoveTargetMemory(uint32_t destination, uint32_t source, uint32_t length, int backwards);

// Bytes from address on (at most length) that the accessible ranges hold
// without a gap and without passing the top of the address space. Sets no
// error.
uint32_t AccessibleLength(uint32_t address, uint32_t length);
// Every byte of the range is accessible and the range does not run past
// 0xFFFFFFFF. Sets no error.
bool RangeAccessible(uint32_t address, uint64_t length);

// The router: no accessibility check.
uint32_t MemReadValue(uint32_t address, int size);
void MemWriteValue(uint32_t address, uint32_t value, int size);
// 1 (nothing done) while a transfer is being cancelled, else 0.
int MemReadBlock(void* buffer, uint32_t address, uint16_t length);
int MemWriteBlock(const void* buffer, uint32_t address, uint16_t length);

// Fills length bytes with a pattern of `count` items of the unit (0 byte,
// 1 halfword, 2 word; at most 16 items). Returns 0, or 1 after a library
// failure.
int MemFill(uint32_t address, uint32_t length, int count, const uint32_t* items, int unitCode);

inline uint32_t TargetSwap32(uint32_t value) { return value; }
inline uint16_t TargetSwap16(uint16_t value) { return value; }

// No pending access error.
void ResetMemAccessError();

// Start-up state: no error, the byte cache empty, no flash routing.
void ResetMemAccess();
