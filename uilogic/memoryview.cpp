/*
 * Keeps the settings of a memory dump and works out which lines a window shows. Start sets the
 * defaults, Place positions the window on an address, and Relayout recomputes the line after a
 * change of unit. Each derives its line count from LineBytes, so Dump.Items and Dump.UnitSize must
 * be settled before it is read.
 */
#include "uilogic/memoryview.h"
#include "core/guiprotocol.h"
#include "resources/messages.h"
#include "uilogic/listrow.h"

#include <algorithm>
#include <cstring>


namespace {

constexpr uint32_t UnitShortFloat = 3, UnitExtFloat = 5;
constexpr int DumpBufferSize = 1024;

// The text of a line builder's buffer, cut as a list window's line is.
std::string LineOf(const char* text, size_t size) {
    char line[DumpBufferSize];
    CopyLineText(line, std::min<size_t>(size, sizeof line), text);
    return line;
}

}  // namespace

uint32_t MemoryMaxUnitsPerLine(uint32_t kind) {
    if (kind == MemoryUnitAscii) return 128;
    if (kind >= UnitShortFloat && kind <= UnitExtFloat) return 1;
    return 32;
}

uint32_t MemoryLineCount(uint32_t first, uint32_t last, uint32_t lineBytes) {
    const uint64_t bytes = static_cast<uint16_t>(lineBytes ? lineBytes : 16);
    // Computed in 64 bits, because a range over the whole map in one-byte lines gives 0x100000000,
    // which is capped to fit.
    return static_cast<uint32_t>(std::min<uint64_t>((uint64_t{last} - first) / bytes + 1, 0xFFFFFFFFu));
}

void MemoryView::Start(uint32_t* itemCount) {
    Dump.Radix = MemoryRadixHex;
    Dump.Items = 16;
    Dump.UnitIndex = MemoryUnitByte;
    Dump.ColumnWidth = 2;
    Dump.UnitSize = 1;
    Dump.Recompute = 1;
    uint32_t first = 0, last = 0xFFFFFFFF;
    AccessibleRangeOf(0xFFFFFFFF, &first, &last);
    Dump.Start = first;
    *itemCount = MemoryLineCount(first, last, LineBytes());
}

MemoryLineLayout MemoryView::LineLayout() const {
    MemoryLineLayout l = MemoryLayoutOf(Dump.UnitIndex, Dump.Items, Dump.ColumnWidth);
    l.AddressWidth = AddressWidth;
    l.UnitGap = UnitGap;
    // The gap and middle unit come from the stored fields, so ColumnLayout has to run after a
    // change of kind or unit count.
    l.MiddleUnit = MiddleUnit == 0xFFFF ? -1 : MiddleUnit;
    return l;
}

void MemoryView::ColumnLayout() {
    const MemoryLineLayout l = MemoryLayoutOf(Dump.UnitIndex, Dump.Items, Dump.ColumnWidth);
    UnitGap = static_cast<uint16_t>(l.UnitGap);
    MiddleUnit = l.MiddleUnit < 0 ? 0xFFFF : static_cast<uint16_t>(l.MiddleUnit);
}

std::string MemoryView::DumpLine(uint32_t line, uint16_t firstColumn) {
    char work[DumpBufferSize] = {};
    DumpMemoryLine(work, static_cast<int>(line), Dump, firstColumn);
    return LineOf(work, DumpBufferSize);
}

std::string MemoryView::ShownText(const std::string& dump, uint16_t firstColumn) const {
    if (firstColumn == 0) return dump;
    const size_t n = dump.size();
    const size_t from = static_cast<size_t>(MemoryLineCut(LineLayout(), firstColumn));
    std::string shown = dump.substr(0, std::min<size_t>(AddressWidth, n));
    // The address field already uses part of the buffer size, so the units get only the rest. A
    // cut past the end of the dump leaves the address field alone.
    if (from < n) shown += LineOf(dump.c_str() + from, DumpBufferSize - shown.size());
    return shown;
}

int MemoryView::Place(uint32_t address, uint32_t count, uint16_t rows, MemoryPlace* place) {
    uint32_t first = 0, last = 0;
    if (!AccessibleRangeOf(address, &first, &last)) return MsgBusError;
    if (count != 0) {
        if (count > MemoryMaxUnitsPerLine(Dump.UnitIndex)) return MsgBadData;
        Dump.Items = count;
    }
    const uint16_t length = static_cast<uint16_t>(LineBytes());
    if (length == 0) return -1;
    // Shifts the start so that a line begins exactly at the address: with first 0, 16 bytes a line
    // and address 0x1234, Start is 4 and Top 0x123.
    Dump.Start = first + address % length;
    place->ItemCount = MemoryLineCount(first, last, LineBytes());
    place->Top = (address - first) / length;
    place->CursorRow = 0;
    const uint32_t lastTop = place->ItemCount - rows;
    if (place->Top > lastTop) {
        // Near the end the window stops at the last full page and the cursor moves down instead:
        // 100 lines, 20 rows and Top 95 give Top 80 and row 15.
        place->CursorRow = static_cast<uint16_t>(place->Top - lastTop);
        place->Top = lastTop;
    }
    Dump.Recompute = 1;
    return 0;
}

bool MemoryView::Relayout(uint32_t top, MemoryPlace* place) {
    Dump.Items = 0;
    Dump.Recompute = 2;
    char scratch[DumpBufferSize];
    // The text is thrown away; the call is made for the settings it leaves in Dump, which
    // ColumnLayout and the division by LineBytes read next.
    DumpMemoryLine(scratch, 0, Dump, 0);
    ColumnLayout();
    place->Top = (top - Dump.Start) / LineBytes();
    uint32_t first = 0, last = 0;
    if (!AccessibleRangeOf(top, &first, &last)) {
        place->ItemCount = 0;
        return false;
    }
    place->ItemCount = MemoryLineCount(first, last, LineBytes());
    return true;
}
