// The memory window's lines without a window: the dump settings (unit kind,
// radix, units a line, the start of the range shown), the dump line of a
// window line scrolled right to a unit, the line count of the accessible
// range, and where the window stands to show an address or after a change
// of unit kind or radix.
#pragma once
#include <cstdint>
#include <string>

#include "hostlib/memoryops.h"
#include "uilogic/listlogic.h"

constexpr uint32_t MemoryUnitByte = 0;
constexpr uint8_t MemoryRadixHex = 0, MemoryRadixDecimal = 3;

// Units a line a count may ask for, by unit kind.
uint32_t MemoryMaxUnitsPerLine(uint32_t kind);
// The line count of the range first..last in lines of `lineBytes` (0: 16)
// bytes: a one-byte line over the whole map has one line more than the
// count can hold, and the last line is left out.
uint32_t MemoryLineCount(uint32_t first, uint32_t last, uint32_t lineBytes);

// Where the window stands after a move: its line count, its top line and
// the cursor's row (a relayout keeps the row).
struct MemoryPlace {
    uint32_t ItemCount = 0;
    uint32_t Top = 0;
    uint16_t CursorRow = 0;
};

struct MemoryView {
    MemDumpSettingsRec Dump;
    uint16_t AddressWidth = 11;
    uint16_t UnitGap = 1;
    uint16_t MiddleUnit = 8;   // 0xFFFF: none

    // Hex bytes, 16 a line, from the start of the accessible range that
    // ends the map; `itemCount` takes its line count.
    void Start(uint32_t* itemCount);
    uint32_t LineBytes() const { return Dump.Items * Dump.UnitSize; }
    // The address of the first unit of window line `line`.
    uint32_t LineAddress(uint32_t line) const { return Dump.Start + line * LineBytes(); }
    MemoryLineLayout LineLayout() const;
    // The gap and the middle unit of the units a line of the kind.
    void ColumnLayout();
    // The dump line of window line `line` as the line builder makes it.
    std::string DumpLine(uint32_t line, uint16_t firstColumn);
    // The line as the window shows it from unit `firstColumn` on: the
    // address field, then the units from there.
    std::string ShownText(const std::string& dump, uint16_t firstColumn) const;
    // Shows `address` in `rows` rows with `count` units a line (0 keeps
    // them): 0 when shown, else the message that refuses it (-1: none).
    int Place(uint32_t address, uint32_t count, uint16_t rows, MemoryPlace* place);
    // After a change of unit kind or radix: the units a line of the new
    // kind, the top line at address `top`. False (no lines) when `top` is
    // outside the map.
    bool Relayout(uint32_t top, MemoryPlace* place);
};
