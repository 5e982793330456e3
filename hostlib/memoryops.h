// What the memory window asks of the engine beside the operations of every
// window (engineops.h): the dump line builder with the window's settings,
// the address an expression names, and the accessible ranges of the memory
// map its lines cover.
#pragma once
#include <cstdint>
#include <string>

// The memory window's dump settings, which the line builder completes.
struct MemoryDumpSettings {
    uint32_t Start = 0;
    uint8_t Radix = 0;
    const char* Format = nullptr;   // the line builder's format, kept for the next line
    uint32_t Items = 0;             // units a line; 0 asks for the default
    uint32_t UnitSize = 0;          // bytes
    uint32_t UnitIndex = 0;         // the unit kind, 0 to 6 (byte ... ASCII)
    uint32_t ColumnWidth = 0;       // cells of one unit
    uint32_t Recompute = 0;         // 0 complete, 1 recompute and format, 2 recompute only
};
// Line `line` of the dump (from unit `column` on) into `buffer` (1024 bytes);
// with Recompute set the settings are completed first.
void DumpMemoryLine(char* buffer, int line, MemoryDumpSettings& settings, int column);

// The address `expression` names, into *address: 0, or the message that
// refuses it.
uint16_t MemoryAddressOf(const std::string& expression, uint32_t* address);
// The accessible range of the memory map that holds `address` into *first
// and *last (0xFFFFFFFF: the first range); false when none holds it.
bool AccessibleRangeOf(uint32_t address, uint32_t* first, uint32_t* last);
