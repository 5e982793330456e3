#include "core/codeview.h"

// The code view's drawing comes with the disassembler; the mode and focus
// words exist already because the text screen and the abort points use them.
uint16_t CodeFocus = 0;
uint16_t CodeViewMode = 1;

void ShowDisassemblyView() { CodeViewMode = 1; }

uint16_t CodeCursorRow = 1;

// Drawing the code view arrives with the disassembler and the source reader.
void RedrawCodeView() {}

uint16_t GetCodeViewLineText(char* buffer, int) {
    buffer[0] = 0;
    return 0xFFFF;
}
