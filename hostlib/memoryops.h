// What the memory window asks of the engine beside the operations of every
// window (engineops.h): the dump line builder with the window's settings,
// the address an expression names, and the accessible ranges of the memory
// map its lines cover.
#pragma once
#include <cstdint>
#include <string>

#include "target/dumpsettings.h"

// Line `line` of the dump (from unit `column` on) into `buffer` (1024 bytes);
// with Recompute set the settings are completed first.
void DumpMemoryLine(char* buffer, int line, MemDumpSettingsRec& settings, int column);

// The address `expression` names, into *address: 0, or the message that
// refuses it.
uint16_t MemoryAddressOf(const std::string& expression, uint32_t* address);
// The accessible range of the memory map that holds `address` into *first
// and *last (0xFFFFFFFF: the first range); false when none holds it.
bool AccessibleRangeOf(uint32_t address, uint32_t* first, uint32_t* last);
