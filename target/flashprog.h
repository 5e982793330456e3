// Flash programming: the flash writer of the emulator unit (data blocks 22 to
// 26: the area table, programming, erase, status and abort), and the device
// layouts that FLASH_MEM lines name, from the flash device files ("*.FDT",
// "FROM Data File Format 1.00") of the directory "FROM" beside the program's
// directory. The built-in layouts are kept with the flash areas.
#pragma once
#include <cstdint>
#include <string>

// Results of the flash operations.
enum FlashResult : int {
    FlashOk = 0, FlashAddressError = 1, FlashDeviceError = 2, FlashAborted = 3, FlashLibraryError = 9,
};

// The result of the current flash operation (-1 while an erase is pending);
// memory fills stop while it is set.
extern int32_t FlashAbortFlag;

constexpr int FlashDeviceGroups = 128;
constexpr uint32_t FlashDeviceMaxSectors = 32768;
constexpr uint32_t FlashDefaultBlockSize = 4096;

// A device found by name: type, the largest sector size, the automatic-layout
// flag and {size, count} groups ended by a 0, 0 pair.
struct FlashDeviceRec {
    uint32_t Type;
    uint32_t BlockSize;
    uint32_t AutoLayout;
    uint32_t Groups[FlashDeviceGroups + 1][2];
};

// Where the flash device files are searched: empty for "FROM" beside the
// program's directory (tests and hosts may name another directory).
extern std::string FlashDeviceDirectory;
// The directory actually searched, with its trailing "/".
std::string FlashDeviceFileDirectory();

// Reads one flash device file looking for `name` (upper case). 0 found, 1 not
// found (or the file is not a device file), -1 the file could not be read.
// A malformed file gets a message naming the file, its line and the fault
// (kept in FlashDeviceFileMessage and shown on the console inside the core).
int ReadFdtFile(const char* path, const char* name, FlashDeviceRec* record);
// Every "*.FDT" file of the device directory in the order the file system
// lists them; 0 when one describes the device, else 1.
int FindFdtDevice(const char* name, FlashDeviceRec* record);
// The last message about a malformed flash device file (code page 932), empty
// when the last file read was sound.
extern std::string FlashDeviceFileMessage;

// Sector counts of an automatic device layout for an area of `areaSize`
// bytes, the area spanning bus / chip chips side by side.
void ComputeSectorTable(uint32_t groups[][2], uint32_t type, uint32_t areaSize, uint32_t bus, uint32_t chip);

// Hands FlashAreaTable to the unit (block 22). 0, or 9 after a refusal
// (the table is emptied then).
int FlashSendTable();

// Erase the sector of `size` bytes at the address (its start in the area's
// layout; the size goes to the unit in block 24's second word so that it
// erases exactly that sector), or the chip; 0, 2, 3 or 9.
int FlashEraseSectorCmd(uint32_t address, uint32_t size);
int FlashEraseChipCmd(uint32_t address);
// Programs length bytes at address in pieces of at most 1024 bytes; 0, 3 or 9.
int FlashProgramBlock(uint32_t address, const uint8_t* data, uint32_t length);
// 1 when the key just read is ESC or a blank.
int FlashAbortKeyPressed();

// Start-up state: nothing aborted, no message. FlashDeviceDirectory is the
// host's setting and stays.
void ResetFlashProg();
