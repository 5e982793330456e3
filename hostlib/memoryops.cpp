#include "hostlib/memoryops.h"

#include "core/guiprotocol.h"
#include "proginfo/varlists.h"
#include "target/memdump.h"

void DumpMemoryLine(char* buffer, int line, MemoryDumpSettings& s, int column) {
    MemDumpSettingsRec m{s.Start, s.Radix, s.Format, s.Items, s.UnitSize, s.UnitIndex, s.ColumnWidth, s.Recompute};
    DumpToBuffer(buffer, line, &m, column);
    s.Start = m.Start;
    s.Radix = m.Radix;
    s.Format = m.Format;
    s.Items = m.Items;
    s.UnitSize = m.UnitSize;
    s.UnitIndex = m.UnitIndex;
    s.ColumnWidth = m.ColumnWidth;
    s.Recompute = m.Recompute;
}

uint16_t MemoryAddressOf(const std::string& expression, uint32_t* address) {
    return ExpressionAddress(expression.c_str(), address);
}

bool AccessibleRangeOf(uint32_t address, uint32_t* first, uint32_t* last) {
    return FindAccessibleRange(address, first, last) != 0;
}
