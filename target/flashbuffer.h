// The flash sector buffer: a host-side copy of every configured flash area,
// kept per sector. Writes into a flash area never reach the emulator's memory
// calls: the memory router sends them here. A sector is read from the target
// the first time it is touched; a written sector becomes dirty; dirty sectors
// are erased and programmed through the flash writer when the buffer is
// synchronised (before every run or step, after loads and memory-image reads,
// by ZF Flush, the M and F commands and EXIT). The ZF command shows and
// manages the buffer.
#pragma once
#include <cstdint>
#include <memory>

#include "target/flashareas.h"

constexpr uint32_t FlashBufSectorMax = 32768;
constexpr uint32_t FlashBufPieceSize = 8192;   // reads and writes are split at its multiples

enum FlashSectorStatus : uint8_t { FlashSectorInvalid = 0, FlashSectorValid = 1, FlashSectorDirtyStatus = 2 };

struct FlashBufAreaRec {
    uint32_t Start;
    uint32_t Size;                    // 0: no area
    std::unique_ptr<uint8_t[]> Host;  // Size bytes, the host copy of the area
    uint8_t Status[FlashBufSectorMax];// FlashSectorStatus per sector
    uint8_t ChipWidth, BusWidth;      // bytes
};

struct FlashBufferRec {
    FlashBufAreaRec Areas[FlashAreaMax];
    uint16_t Current;     // the area FlashBufFindArea made current
    uint32_t Distance;    // to the end of the current area, or after a miss to the nearest area above
    uint16_t SetUp;       // 1 once the buffers exist
    uint32_t ReadDone;    // bytes of the sector being read, for the progress display
    uint32_t ReadTotal;
};
extern FlashBufferRec FlashBuffer;

// Shut-down: the frame's exit question is this string when sectors are dirty.
constexpr uint16_t FlashDirtyExitString = 1502;   // "FLASH Memoryの管理バッファがDirtyです..."
constexpr uint16_t PlainExitString = 1023;        // "ＤＥＬＶＡＲＯを終了します"
// The string id of the exit question.
uint16_t ExitQuestionStringId();

void FlashBufInit();
void FlashBufFree();
void FlashBufInvalidateAll();
int FlashBufFindArea(uint32_t address);
uint32_t FlashBufProbe(uint32_t address);
// The router's OutsideSpan: bytes from address on (at most length) outside
// every buffered area; 0 for an address inside one.
uint32_t FlashBufOutsideSpan(uint32_t address, uint32_t length);
// The sector of the current area: its number (-1 when the layout does not
// cover the address or the number), start and size.
int FlashBufSectorOfAddress(uint32_t address, uint32_t* start, uint32_t* size);
int FlashBufSectorAddress(int sector, uint32_t* start, uint32_t* size);

uint8_t FlashBufReadByte(uint32_t address);
uint16_t FlashBufReadHalf(uint32_t address);
uint32_t FlashBufReadWord(uint32_t address);
void FlashBufWriteByte(uint32_t address, uint8_t value);
void FlashBufWriteHalf(uint32_t address, uint16_t value);
void FlashBufWriteWord(uint32_t address, uint32_t value);
// Block transfers through the buffer: 0, or FlashAddressError when a piece
// of the block could not be placed (the rest is then neither read, its bytes
// 0xFF, nor written).
int FlashBufRead(uint32_t address, void* buffer, uint32_t length);
int FlashBufWrite(uint32_t address, const void* data, uint32_t length);

int FlashBufReadSector(uint32_t address);
int FlashBufEraseSector(int sector);
int FlashBufWriteSector(int sector);
int FlashBufFlushAll(int messages, int* wrote);
int FlashBufFlushAt(uint32_t address);
int FlashBufEraseArea(uint32_t address);
// Programs the dirty sectors; flag bit 0 (a run follows) then invalidates
// every sector. The result is or-ed into the error word and returned.
int FlashBufSync(int flags);
int FlashBufIsDirty();
void FlashShowResult(int result);

// Messages of the flash operations (entries of FlashMessageTable).
void FlashProgressMessage(int n, uint32_t from, uint32_t to);
void FlashResultMessage(int n, uint32_t from, uint32_t to, const char* word);

// ZF: Z commands other than ZF are not supported.
void CmdZ();
void ZfCommand();
// The status table of the current area: all sectors, or the one of `address`.
void FlashBufStatus(int oneSector, uint32_t address);

// Start-up state: no sector buffers, the router unhooked.
void ResetFlashBuffer();
