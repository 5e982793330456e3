/*
 * Adapts the memory window's calls to the engine's argument forms: a reference becomes a pointer,
 * a string becomes C text, and an integer result a bool.
 */
#include "hostlib/memoryops.h"

#include "core/guiprotocol.h"
#include "proginfo/varlists.h"
#include "target/memdump.h"

void DumpMemoryLine(char* buffer, int line, MemDumpSettingsRec& settings, int column) {
    DumpToBuffer(buffer, line, &settings, column);
}

uint16_t MemoryAddressOf(const std::string& expression, uint32_t* address) {
    return ExpressionAddress(expression.c_str(), address);
}

bool AccessibleRangeOf(uint32_t address, uint32_t* first, uint32_t* last) {
    return FindAccessibleRange(address, first, last) != 0;
}
