// The flash areas of the configuration file: FLASH_MEM (a named device) and
// FLASH_MEM2 (an explicit sector layout) lines parsed into FlashAreaTable,
// the record that data block 22 hands to the emulator unit, and the sector
// layouts that the flash sector buffer works with.
#pragma once
#include <cstdint>

constexpr int FlashAreaMax = 8;        // areas the configuration may declare
constexpr int FlashAreaRecords = 16;   // records of the table block
constexpr int FlashLayoutPairs = 128;
constexpr uint32_t FlashAreaTableBytes = 1028;

// One record of the table (64 bytes in the block).
struct FlashAreaRec {
    uint32_t DeviceType;   // 0 generic; from the device or the FLASH_MEM2 line
    uint32_t Start;
    uint32_t Size;         // bytes
    uint32_t Reserved;     // 0
    uint32_t ChipWidth;    // bytes: 1, 2
    uint32_t BusWidth;     // bytes: 1, 2, 4
};
struct FlashAreaTableRec {
    uint32_t Count;
    FlashAreaRec Areas[FlashAreaRecords];
};
extern FlashAreaTableRec FlashAreaTable;

// Per area: Generic is 1 when the device type is 0; then {sector size of one
// chip, sector count} pairs ended by a 0, 0 pair.
struct FlashSectorLayoutRec {
    uint32_t Generic;
    uint32_t Pairs[FlashLayoutPairs][2];
};
extern FlashSectorLayoutRec FlashSectorLayouts[FlashAreaMax];

// Set once the table went to the unit; later lines are then ignored.
extern uint16_t FlashTableSent;

// Empties the table and the layouts (before the configuration is read).
void ClearFlashAreas();
// The values of a FLASH_MEM / FLASH_MEM2 line at the parse pointer; 0, or 1
// when the line is in error.
int ParseFlashMem();
int ParseFlashMem2();
// The table as the 1028 bytes of data block 22, little-endian field by field.
void EncodeFlashAreaTable(uint8_t* out);

// Start-up state: no areas, nothing sent to the unit.
void ResetFlashAreas();
