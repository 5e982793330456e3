// The flash writer of the simulator (data blocks 22 to 26): the flash areas
// the debugger announces, sector and chip erase with a busy time counted in
// status polls, programming by AND-ing onto the cells (as flash does, so a
// missing erase shows), and abort.
//
// Sector geometry: a sector erase that gives its sector's size (block 24,
// +4) erases exactly that sector, as the debugger's layout of the area has
// it. Without a size, a `flash sector SIZE` setting gives every area sectors
// of that size; otherwise an area has the uniform sectors of the debugger's
// built-in layouts without boot blocks: 64 KB times the bus/chip width
// factor, or the whole area when it is smaller.
#ifndef DELVARO_PLATFORM_EMULATOR_SIMFLASH_H
#define DELVARO_PLATFORM_EMULATOR_SIMFLASH_H

#include <cstdint>
#include <vector>

// Status words of block 25.
enum : uint32_t { FlashBusy = 0, FlashDone = 1, FlashFailed = 2 };

struct FlashAreaRec {
    uint32_t type;
    uint32_t start;
    uint32_t size;
    uint32_t chipWidth;
    uint32_t busWidth;
};

struct SimFlashRec {
    std::vector<FlashAreaRec> areas;
    bool pending = false;        // an erase waits for its busy polls
    uint32_t pendingStart = 0;
    uint32_t pendingCount = 0;
    uint32_t pollsLeft = 0;
    uint32_t status = FlashDone;  // of the last operation
};

extern SimFlashRec SimFlash;

// Forgets areas and operations.
void FlashReset();

// Block 22: takes the area table (and makes the areas flash memory).
void FlashSetAreas(const uint8_t* block, uint32_t size);

// Block 23: programs the block's bytes; returns a library result code.
int32_t FlashProgram(const uint8_t* block, uint32_t size);

// Block 24: starts a sector or chip erase (+0 1 sector, 0 chip; +4 the
// sector's size, 0 when not given; +8 the address).
void FlashStartErase(const uint8_t* block);

// Block 25: the status word; each poll of a busy erase counts down its busy
// time, and the erase takes place when it ends.
uint32_t FlashPollStatus();

// Block 26: abandons the operation in progress.
void FlashAbort();

// The sector of an area that holds an address: its start and size.
void FlashSectorOf(const FlashAreaRec& area, uint32_t address, uint32_t& start, uint32_t& size);

#endif
