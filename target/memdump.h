// The memory dump: one line formatter (DumpLine) for the D command's console
// lines, the memory window's lines and the memory form of a watch line; the
// D command family; and the memory window's line builder (DumpToBuffer).
//
// A line starts with the address and shows a fixed number of units of one
// width in one radix, then an ASCII column. Widths are the parse state's
// width letter: B byte, W halfword, D word, S single float, L double float,
// T 80-bit extended float (memory window only), A ASCII only.
#pragma once
#include <cstdint>

#include "target/dumpsettings.h"

// Radix indexes; radix index + width index (0 byte, 1 halfword, 2 word)
// selects a row of DumpFormatTable.
enum DumpRadix : uint8_t { DumpRadixHex = 0, DumpRadixDecimal = 3, DumpRadixOctal = 6 };

struct DumpFormatRow {
    const char* Format;   // the value's conversion, with its trailing blank
    uint16_t Items;       // items per line
    uint16_t Column;      // column width of one value
};
extern const DumpFormatRow DumpFormatTable[9];

// What the D command keeps between calls (the code view redraws its last line).
struct LastDumpStateRec {
    uint32_t NextAddress;
    uint8_t Radix;
    const char* Format;
    uint16_t Items;
    uint16_t Row;     // text row of the last line printed
    uint16_t Width;   // width letter
};
extern LastDumpStateRec LastDumpState;

constexpr char DumpUnitLetters[] = "BWDSLTA";

// What DumpCommand in form 1 leaves for the watch command.
struct DumpWatchRec {
    uint32_t Start;
    const char* Format;
    uint16_t Width;   // width letter
    uint8_t Radix;
    uint16_t Items;
};

// DumpLine modes; 0x80 + marker: a window line with an offset marker.
enum DumpLineMode : int { DumpModeConsole = 0, DumpModeWatch = 1, DumpModeWindow = 2, DumpModeMarker = 0x80 };

// Form 0: the D command (parse pointer on the command word's "D"). Form 1:
// the same arguments for a memory watch, stored in *watch instead of printed.
void DumpCommand(int form, DumpWatchRec* watch);
// Lines from start while the address is not above end, has not wrapped and no
// access error is flagged; a break key ends them. Returns the next address.
uint32_t DumpLines(uint32_t start, uint32_t end, int radix, const char* format, int items, int mode);
// One line through the console output; returns the next address.
uint32_t DumpLine(uint32_t address, int radix, const char* format, int items, int mode);
// The memory window's line `line` (column: the marked unit, 0 none) into
// buffer (at least 200 bytes).
void DumpToBuffer(char* buffer, int line, MemDumpSettingsRec* settings, int column);

// D, DA, DB, DW, DD, DS, DL.
void CmdD();

// Start-up state: byte dump in hexadecimal, 16 per line, from 0.
void ResetLastDump();
