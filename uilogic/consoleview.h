// What the console windows show of the core's text screen: the code window
// its code pane (below the pane's heading row), the command window its
// command pane. Window rows count from the pane's first row shown; a row's
// cells are the screen's bytes and attributes, blank (' ', attribute 7)
// outside the screen. The window classes paint these cells and place the
// caret where the view puts it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The caret's window cell; 0xFFFF when the pane shows no caret.
constexpr uint16_t NoCaretCell = 0xFFFF;

struct ConsoleCell {
    uint8_t Char, Attr;
};

// The screen row of a window row of the code pane (codePane) or the command pane.
int ConsoleScreenRow(bool codePane, int windowRow);
// The cell a window shows at a column of a window row.
ConsoleCell ConsoleCellAt(bool codePane, int column, int windowRow);

// Window rows [firstRow, lastRow) into text and attribute arrays. With width
// 0 each row takes the screen's full width plus one byte, its text ended
// before its trailing blanks; else `width` bytes a row, unended.
void ConsoleRows(bool codePane, char* text, uint8_t* attrs, int firstRow, int lastRow, int width);
// One window row's text without its trailing blanks (NUL cells as blanks).
std::string ConsoleRowText(bool codePane, int windowRow);

// The band of window rows and columns a window draws for screen cells the
// core changed (screen coordinates, right and bottom exclusive), clipped to
// the pane, the screen and the window's visible columns; Rows 0 when none.
struct ConsoleBand {
    int FirstWindowRow, Rows, Left, Right;
};
ConsoleBand ConsoleDirtyBand(bool codePane, int left, int top, int right, int bottom, int visibleColumns);

// The window cell of the core's caret (its screen column and row), or
// NoCaretCell in both when the caret stands in the other pane or nowhere.
struct ConsoleCaret {
    uint16_t Column, Row;
};
ConsoleCaret ConsoleCaretCell(bool codePane, uint16_t caretColumn, uint16_t caretRow);
