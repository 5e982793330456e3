// The memory editing commands: the interactive memory editor E, the block
// commands M (move), F (fill), S (search) and C (compare), the value
// calculator H and the peripheral port commands PI and PO; with the value
// lists they share, 64-bit memory values and the direct peripheral accesses
// IoRead8 .. IoWrite64, which bypass the read cache and the flash buffer.
//
// Handlers find their command text in DispatcherBuffer (command word first);
// the width letter after the command word is read with ParseWidthSuffix.
#pragma once
#include <cstdint>

// 1 when the target stores multi-byte values low byte first (the V850 does);
// 0 makes the direct accesses and the 64-bit values swap their bytes.
extern uint16_t TargetLittleEndian;

constexpr int MaxValueList = 16;

struct MemCommandStateRec {
    uint32_t LastEnterAddress;          // where E without an address starts
    // The value list last parsed: values of the current width; single and
    // double floats as the bits of their stored form.
    uint64_t Values[MaxValueList];
    uint16_t ValueCount;
};
extern MemCommandStateRec MemCommandState;

// Parses a value list at the parse pointer into values (MaxValueList
// entries) by the current width: with width B a quoted text gives one value
// per character; otherwise values separated by one blank or ",", up to "/" or
// the end. Returns the number of values (0 for an empty text); errors set the
// error flag.
int ParseValueList(uint64_t* values);
// Parses a value list and writes it from address by the current width with
// read-back verification; returns the address after the last unit written.
// Error 1 for a bad list (nothing written), error 8 at the first failed
// verification (the units before it stay written).
uint32_t StoreValueList(uint32_t address);

// 64-bit values as two words (ReadTargetWord, WriteTargetWordVerified), the
// low word at the lower address unless the target is big-endian. The 8 bytes
// are the value in host order.
void ReadTarget64(uint32_t address, uint8_t* out8);
void WriteTarget64(uint32_t address, const uint8_t* value8);

// Direct peripheral access: one emulator read or write of the width, the
// result through TgtCheckResult. A failed read gives 0 (IoRead64 leaves the
// buffer as the library left it). IoWrite64 byte-swaps value8 in place on a
// big-endian target.
uint8_t IoRead8(uint32_t address);
uint16_t IoRead16(uint32_t address);
uint32_t IoRead32(uint32_t address);
void IoRead64(uint32_t address, uint8_t* out8);
void IoWrite8(uint32_t address, uint8_t value);
void IoWrite16(uint32_t address, uint16_t value);
void IoWrite32(uint32_t address, uint32_t value);
void IoWrite64(uint32_t address, uint8_t* value8);

// Each byte of value (bytes of them, most significant first) as eight "0"/"1"
// digits with a blank after the fourth, bytes separated by one blank. The text
// needs 10 bytes per byte.
void FormatBitPattern(uint32_t value, int bytes, char* text);

// The E loop from address: shows each unit and reads a line for it.
void EnterMemoryLoop(uint32_t address);

// Block operations of BlockCommand.
enum BlockOperation : int { BlockMove = 0, BlockFill = 1, BlockSearch = 2, BlockCompare = 3 };
void BlockCommand(int operation);
void MoveBlock(uint32_t start, uint32_t end, uint32_t destination);
void FillBlock(uint32_t start, uint32_t end, const uint64_t* values, int count);
void SearchBlock(uint32_t start, uint32_t end, const uint64_t* values, int count);
void CompareBlock(uint32_t start, uint32_t end, uint32_t destination);

// One calculator line: label, octal, decimal, hexadecimal, ASCII cells and
// the value's bits as a single float.
void PrintCalcLine(const char* label, uint32_t value);

// PI reading: continuous (one address until a key) or over a range.
void PortInLoop(uint32_t address, uint32_t end, int continuous, int newLines);
// One PO write after a line feed.
void PortOutWrite(uint32_t address, uint32_t value);
// count 1-ms waits, polling the keyboard after each: 1 when a key came.
int PortOutDelay(uint32_t count);

// Command handlers.
void CmdE();    // E, EB, EW, EL, ES, ED
void CmdM();    // M start,end,destination
void CmdF();    // F, FB, FW, FL (FL is refused)
void CmdS();    // S, SB, SW, SL (SL is refused)
void CmdC();    // C start,end,destination
void CmdH();    // H value[,value]
void CmdPI();   // PI, PIB, PIW
void CmdPO();   // PO, POB, POW

// Start-up state: little-endian target, no command state.
void ResetMemCommands();
