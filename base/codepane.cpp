/*
 * Gives the code view's shared state its start values: unfocused, disassembly shown, cursor on row
 * 1.
 */
#include "base/codepane.h"

uint16_t CodeFocus = 0;
uint16_t CodeViewMode = CodeViewDisasm;
uint16_t CodeCursorRow = 1;
