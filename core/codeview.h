// The code view: the code region of the text screen in disassembly or source mode.
#pragma once
#include <cstdint>

extern uint16_t CodeFocus;     // the text cursor belongs to the code view
extern uint16_t CodeViewMode;  // 1 disassembly, 2 source

// Puts the code view into disassembly mode and draws it.
void ShowDisassemblyView();

// Row of the code cursor in the code region (the text screen restores the
// mark-area attributes of the PC row around it).
extern uint16_t CodeCursorRow;
// Draws the code view anew (after the screen layout changed).
void RedrawCodeView();
// One code-view row or source line as text for the window side's search and
// copy (into buffer, 1024 bytes, terminated); 0, or 0xFFFF when there is none.
uint16_t GetCodeViewLineText(char* buffer, int line);
