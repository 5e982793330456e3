// The memory window's dump settings: what the window chooses (the start, the
// unit, the radix, the units a line) and what the memory window's line
// builder (DumpToBuffer, target/memdump.h) completes from them. The window
// keeps the record and hands it to the builder with each line it asks for.
#pragma once
#include <cstdint>

struct MemDumpSettingsRec {
    uint32_t Start = 0;
    uint8_t Radix = 0;
    const char* Format = nullptr;   // the line builder's format, kept for the next line
    uint32_t Items = 0;             // units a line; 0 asks for the default
    uint32_t UnitSize = 0;          // bytes
    uint32_t UnitIndex = 0;         // the unit kind, 0 to 6 into DumpUnitLetters (byte ... ASCII)
    uint32_t ColumnWidth = 0;       // cells of one unit
    uint32_t Recompute = 0;         // 0 complete, 1 recompute and format, 2 recompute only
};
