// The code view: the code region of the text screen in disassembly or source mode.
#pragma once
#include <cstdint>

extern uint16_t CodeFocus;     // the text cursor belongs to the code view
extern uint16_t CodeViewMode;  // 1 disassembly, 2 source

// Puts the code view into disassembly mode and draws it.
void ShowDisassemblyView();
