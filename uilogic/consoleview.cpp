/*
 * Maps between the text screen, where the code pane lies above the command pane, and the rows of
 * each pane's window. Reading goes from window row to screen row to cell; dirty rectangles and the
 * caret go the other way. The row where the command pane starts is fetched when needed and not
 * kept here.
 */
#include "uilogic/consoleview.h"

#include <algorithm>

#include "base/textscreen.h"
#include "hostlib/enginereads.h"

int ConsoleScreenRow(bool codePane, int windowRow) {
    return codePane ? windowRow + 1 : windowRow + CommandPaneFirstRow();
}

ConsoleCell ConsoleCellAt(bool codePane, int column, int windowRow) {
    const ScreenCellRead cell = TextScreenCell(column, ConsoleScreenRow(codePane, windowRow));
    return {cell.Char, cell.Attr};
}

void ConsoleRows(bool codePane, char* text, uint8_t* attrs, int firstRow, int lastRow, int width) {
    const int w = width ? width : ScreenColumns;
    for (int r = firstRow; r < lastRow; ++r) {
        // Width 0 steps ScreenColumns + 1 bytes a row, so even a full row has room for its zero.
        char* t = text + (r - firstRow) * (width ? width : ScreenColumns + 1);
        uint8_t* a = attrs + (r - firstRow) * (width ? width : ScreenColumns + 1);
        int end = 0;
        for (int c = 0; c < w; ++c) {
            const ConsoleCell cell = ConsoleCellAt(codePane, c, r);
            t[c] = static_cast<char>(cell.Char ? cell.Char : ' ');
            a[c] = cell.Attr;
            // Compared unsigned, so bytes from 0x80 up count as text; "AB" followed by blanks
            // leaves end at 2.
            if (static_cast<uint8_t>(t[c]) > 0x20) end = c + 1;
        }
        if (!width) t[end] = 0;
    }
}

std::string ConsoleRowText(bool codePane, int windowRow) {
    char text[ScreenColumns + 1];
    uint8_t attrs[ScreenColumns + 1];
    ConsoleRows(codePane, text, attrs, windowRow, windowRow + 1, 0);
    return text;
}

ConsoleBand ConsoleDirtyBand(bool codePane, int left, int top, int right, int bottom, int visibleColumns) {
    const ConsoleBand none{0, 0, 0, 0};
    if (!TextScreenReady()) return none;
    const int rows = TextScreenRows(), commandTop = CommandPaneFirstRow();
    if (top >= rows || left >= ScreenColumns || left >= visibleColumns) return none;
    bottom = std::min(bottom, rows);
    right = std::min({right, ScreenColumns, visibleColumns});
    if (codePane) {
        // With commandTop 20, changed rows 0 to 25 are cut to 1 to 19: window row 0, 18 rows.
        top = std::max(top, 1);
        bottom = std::min(bottom, commandTop - 1);
    } else {
        top = std::max(top, commandTop);
    }
    if (bottom <= top) return none;
    return {codePane ? top - 1 : top - commandTop, bottom - top, left, right};
}

ConsoleCaret ConsoleCaretCell(bool codePane, uint16_t caretColumn, uint16_t caretRow) {
    if (caretColumn == NoCaretCell) return {NoCaretCell, NoCaretCell};
    const int commandTop = CommandPaneFirstRow();
    int windowRow;
    if (caretRow >= commandTop) windowRow = codePane ? -1 : caretRow - commandTop;
    else windowRow = codePane ? caretRow - 1 : -1;
    // Screen row 0 gives -1 for the code pane too, so a caret there is not shown.
    if (windowRow < 0) return {NoCaretCell, NoCaretCell};
    return {caretColumn, static_cast<uint16_t>(windowRow)};
}
