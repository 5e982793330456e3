#include "core/codeview.h"

// The code view's drawing comes with the disassembler; the mode and focus
// words exist already because the text screen and the abort points use them.
uint16_t CodeFocus = 0;
uint16_t CodeViewMode = 1;

void ShowDisassemblyView() { CodeViewMode = 1; }
