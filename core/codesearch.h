// The search of the window with the text cursor (request 4): the command
// window's scroll-back, the disassembly rows or the source file of the code
// view. The window side asks for the text and finds it; the core moves the
// view to the match and highlights it.
#pragma once
#include <cstdint>

// What the last search of each window left, for the next "search again".
struct CodeSearchRec {
    uint16_t CommandOptions, CodeOptions;   // options the window side kept (bit 1 backward)
    int32_t CommandLine;                    // line of the last match in the scroll-back, -1 none
    uint16_t CommandColumn;
    int16_t CommandViewLine, CommandTotal;  // the view when it was found
    uint32_t DisasmFirstAddress;            // the disassembly view when it was found
    uint8_t DisasmFirstKind;
    uint16_t DisasmCursorRow, DisasmColumn;
    bool DisasmValid;
};
extern CodeSearchRec CodeSearch;

constexpr uint16_t SearchAgain = 1;        // flags: search again with the last text
constexpr uint16_t SearchBackward = 2;
constexpr uint16_t SearchNoBackward = 0x8000;

// Flags 0 a new search, 1 search again.
void SearchInWindow(int flags);
void ResetCodeSearch();
// The screen column where the text column `column` of a row's text starts:
// tabs advance to the next multiple of 8 counted from `origin`, the marker
// bytes 254 and 255 (with its selector) take no column.
int SearchScreenColumn(const char* text, int column, int origin);
