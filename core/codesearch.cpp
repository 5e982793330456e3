/*
 * Runs a text search in whichever window has the focus and brings the match into view.
 * SearchInWindow works out the start position, fills GuiRequest and yields; when control returns,
 * the same record holds the result, and one of three handlers scrolls, moves the cursor where
 * there is one and colours the match. CodeSearch remembers where the command and disassembly
 * matches were and how the view stood, so that a repeated search continues from there only while
 * that view is unchanged.
 */
#include "core/codesearch.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/coroutine.h"
#include "base/guiblocks.h"
#include "base/report.h"
#include "base/runstate.h"
#include "base/textscreen.h"
#include "core/codeview.h"

// The third value is CommandLine: -1 means no match, because 0 is a valid line.
CodeSearchRec CodeSearch = {0, 0, -1, 0, 0, 0, 0, 0, 0, 0, false};

namespace {

constexpr int FirstCodeRow = 1;
constexpr uint16_t AttrFound = 0x20;
// What the request's first argument says of the window.
enum SearchedWindow : uint32_t { SearchCommand = 1, SearchSource = 2, SearchDisassembly = 4, SearchAgainMark = 0x1000 };

// The row after the last code row. The lower bound guarantees at least one row even when
// LastCodeRow is very small.
int CodeEndRow() { return std::max<int>(FirstCodeRow + 1, TextScreen.LastCodeRow); }

uint8_t* Cell(int column, int row) { return ScreenCell(column, row); }

// Rewrites the found text's cells with the highlight; a start at or beyond
// the visible width shows ">>>" at the right edge instead.
void HighlightMatch(int row, const char* text, int start, int end, int origin, int visibleColumns, bool markBeyond) {
    // Match positions count characters of the text, while cells count screen columns; tabs and
    // marker bytes make the two differ.
    const int first = SearchScreenColumn(text, start, origin);
    const int last = SearchScreenColumn(text, end, origin);
    if (markBeyond && first >= visibleColumns - 1) {
        // With 80 visible columns, a match starting at column 79 or later puts the arrows in
        // columns 77 to 79. The maximum keeps the position from going negative in a very narrow
        // window.
        const int at = std::max(0, visibleColumns - 3);
        for (int c = at; c < at + 3 && c < ScreenColumns; ++c) {
            Cell(c, row)[0] = '>';
            Cell(c, row)[1] = AttrFound;
        }
        MarkDirtyRect(at, row, std::min(at + 3, ScreenColumns), row + 1);
        return;
    }
    // Only the attribute byte of each cell changes, so the characters stay. The end is exclusive
    // and cut at the screen width, and an empty span marks nothing dirty.
    const int stop = std::min(last, static_cast<int>(TextScreen.Width));
    for (int c = first; c < stop && c < ScreenColumns; ++c) Cell(c, row)[1] = AttrFound;
    if (stop > first) MarkDirtyRect(first, row, stop, row + 1);
}

void FoundInCommandWindow(const char* text) {
    ScrollbackRec& r = Scrollback;
    // The match found before goes: the rows are drawn anew without it.
    if (CodeSearch.CommandLine >= 0) RedrawCommandView();
    int top, bottom;
    top = TextScreen.SplitRow;
    bottom = TextScreen.Rows;
    const int rows = bottom - top;
    const int line = static_cast<int>(GuiRequest.SearchLine);
    if (line > r.ViewLine || line < r.ViewLine - (rows - 1)) {
        const int view = std::clamp(line + std::max(1, rows / 2), std::min(rows - 1, static_cast<int>(r.TotalLines)),
                                    static_cast<int>(r.TotalLines));
        r.ViewLine = static_cast<int16_t>(view);
        RedrawCommandView();
    }
    const int row = bottom - 1 - (r.ViewLine - line);
    HighlightMatch(row, text, GuiRequest.SearchStart, GuiRequest.SearchEnd, 0, GuiInputEvent.CommandColumns, true);
    CodeSearch.CommandLine = line;
    CodeSearch.CommandColumn = GuiRequest.SearchStart;
    // The view position and total are kept with the match. If either differs at the next search,
    // after scrolling or new output, SearchInWindow ignores the remembered match.
    CodeSearch.CommandViewLine = r.ViewLine;
    CodeSearch.CommandTotal = r.TotalLines;
}

void FoundInDisassembly(const char* text) {
    int row = FirstCodeRow + static_cast<int>(GuiRequest.SearchLine);
    // A row found below the window comes into view as its first row.
    if (row >= CodeEndRow()) {
        PaintCodeCursor(0);
        // The argument counts from 0 at the first row below the window: if the end row is 21, a
        // match in row 23 passes 2.
        if (!ShowBeyondRowFirst(row - CodeEndRow())) return;
        row = FirstCodeRow;
    }
    CodeCursorRow = static_cast<uint16_t>(row);
    HighlightMatch(row, text, GuiRequest.SearchStart, GuiRequest.SearchEnd, 0, GuiInputEvent.CodeColumns, true);
    // Recorded after any scrolling, so it describes the view in which the match is now visible.
    CodeSearch.DisasmFirstAddress = CodeView.RowTable[FirstCodeRow];
    CodeSearch.DisasmFirstKind = CodeView.RowKind[FirstCodeRow];
    CodeSearch.DisasmCursorRow = CodeCursorRow;
    CodeSearch.DisasmColumn = GuiRequest.SearchStart;
    CodeSearch.DisasmValid = true;
}

void FoundInSource(const char* text) {
    const uint32_t line = GuiRequest.SearchLine;
    const int rows = CodeEndRow() - FirstCodeRow;
    const uint32_t top = line > static_cast<uint32_t>(rows / 2) ? line - rows / 2 : 1;
    char file[256];
    std::snprintf(file, sizeof file, "%s", CodeView.SourceFile);
    if (ShowSourceAt(file, top, 0)) return;
    // The rows were drawn with the cursor's mark where the cursor was: the
    // mark goes with the cursor to the row found.
    PaintCodeCursor(0);
    const int row = FirstCodeRow + static_cast<int>(line - top);
    CodeCursorRow = static_cast<uint16_t>(row);
    PaintCodeCursor(1);
    CodeView.TextColumn = static_cast<uint16_t>(GuiRequest.SearchStart + MarkAreaColumns);
    // The match stays in sight: the horizontal offset moves in steps of 5.
    const int visible = std::max(MarkAreaColumns + 5, static_cast<int>(GuiInputEvent.CodeColumns));
    while (CodeView.TextColumn - CodeView.HorizontalOffset >= visible - 1) CodeView.HorizontalOffset += 5;
    // The opposite case: a match hidden to the left of the text area moves the offset back, never
    // below 0.
    while (CodeView.HorizontalOffset > 0 && CodeView.TextColumn < CodeView.HorizontalOffset + MarkAreaColumns)
        CodeView.HorizontalOffset -= 5;
    if (CodeView.HorizontalOffset) ShowSourceAt(file, top, 0);
    // Text column less offset: for text column 90 and 80 visible columns, the offset grows from 0
    // to 15 and the cursor lands in column 75.
    CodeView.CursorColumn = static_cast<uint16_t>(CodeView.TextColumn - CodeView.HorizontalOffset);
    char shown[1024];
    std::snprintf(shown, sizeof shown, "%.*s", 1000, text);
    // The row shows the text from the horizontal offset after the mark area.
    const int start = std::max(0, static_cast<int>(GuiRequest.SearchStart) - CodeView.HorizontalOffset);
    const int end = std::max(0, static_cast<int>(GuiRequest.SearchEnd) - CodeView.HorizontalOffset);
    // Limited to the length of the text, so that the pointer passed on never goes beyond the
    // terminator.
    const size_t skip = std::min(std::strlen(shown), static_cast<size_t>(CodeView.HorizontalOffset));
    HighlightMatch(row, shown + skip, start, end, MarkAreaColumns, GuiInputEvent.CodeColumns, false);
}

}  // namespace

// For the text "ab", a tab and "c" with origin 4, column 3 gives 12: two letters reach 6 and the
// tab moves to 4 + 8. A column past the end of the text gives the column where the text ends.
int SearchScreenColumn(const char* text, int column, int origin) {
    int screen = origin;
    for (int i = 0; i < column && text[i]; ++i) {
        // The cast matters because char may be signed, and the marker bytes lie above 127.
        const uint8_t c = static_cast<uint8_t>(text[i]);
        if (c == ChAttrReset) continue;
        if (c == ChAttrSelect) {
            // The selector uses up a text column too, so it is stepped over here. A terminator is
            // outside 1 to 7 and still ends the loop.
            if (text[i + 1] >= 1 && text[i + 1] <= 7) ++i;
            continue;
        }
        if (c == '\t') screen = origin + ((screen - origin) / 8 + 1) * 8;
        else ++screen;
    }
    return screen;
}

void ResetCodeSearch() { CodeSearch = {0, 0, -1, 0, 0, 0, 0, 0, 0, 0, false}; }

void SearchInWindow(int flags) {
    const bool code = CodeFocus != 0;
    // Disassembly rows are not searched while the target runs; source and command window searches
    // go on regardless.
    if (code && CodeViewMode == CodeViewDisasm && (TargetRunState & 1)) {
        SetStatusMessage(StsTargetRunning, StatusString);
        return;
    }
    uint32_t options = static_cast<uint32_t>(flags & SearchAgain);
    uint32_t window, start, column = 0, mark = 0;
    if (!code) {
        const ScrollbackRec& r = Scrollback;
        // A repeated search takes over the direction kept from the last one; a new search of the
        // command window starts out backward.
        if (flags & SearchAgain) options |= CodeSearch.CommandOptions;
        else options |= SearchBackward;
        if (CodeSearch.CommandLine >= 0 && r.ViewLine == CodeSearch.CommandViewLine && r.TotalLines == CodeSearch.CommandTotal) {
            start = static_cast<uint32_t>(CodeSearch.CommandLine);
            column = CodeSearch.CommandColumn;
            // Mark is the start line plus one, so that 0 can mean there is no earlier match to
            // continue from.
            mark = start + 1;
        } else {
            start = r.ViewLine > 0 ? static_cast<uint32_t>(r.ViewLine - 1) : 0;
        }
        window = SearchCommand;
    } else if (CodeViewMode == CodeViewDisasm) {
        if (flags & SearchAgain) options |= CodeSearch.CodeOptions;
        options |= SearchNoBackward;
        start = CodeCursorRow > FirstCodeRow ? CodeCursorRow - FirstCodeRow : 0;
        // The remembered column counts only if the first row and the cursor row are both as the
        // last match left them; otherwise the search starts at column 0 of the cursor row.
        if (CodeSearch.DisasmValid && CodeSearch.DisasmFirstAddress == CodeView.RowTable[FirstCodeRow] &&
            CodeSearch.DisasmFirstKind == CodeView.RowKind[FirstCodeRow] && CodeSearch.DisasmCursorRow == CodeCursorRow) {
            column = CodeSearch.DisasmColumn;
            mark = start + 1;
        }
        window = SearchDisassembly;
    } else {
        if (flags & SearchAgain) options |= CodeSearch.CodeOptions;
        // The source search needs no remembered match: FoundInSource left the cursor on it, so the
        // cursor gives both line and column.
        start = CodeView.RowTable[CodeCursorRow];
        column = CodeView.TextColumn > MarkAreaColumns ? CodeView.TextColumn - MarkAreaColumns : 0;
        mark = start + 1;
        window = SearchSource;
    }
    // Cleared before the yield, so an old result cannot be taken for a new match.
    GuiRequest.SearchFound = 0;
    GuiRequest.Code = ReqSearch;
    GuiRequest.Arg0 = window | ((flags & SearchAgain) ? uint32_t{SearchAgainMark} : 0u);
    GuiRequest.Arg1 = options;
    GuiRequest.Arg2 = start;
    GuiRequest.Arg3 = column;
    GuiRequest.Arg4 = mark;
    YieldToGui();
    // Only the direction bit survives: 0x8003 is kept as 2, so the repeat and no-backward flags do
    // not carry over into the next search.
    const uint16_t kept = static_cast<uint16_t>(GuiRequest.Arg1 & SearchBackward);
    if (code) CodeSearch.CodeOptions = kept;
    else CodeSearch.CommandOptions = kept;
    if (GuiRequest.SearchFound) {
        char text[1024];
        // Fetched before a handler scrolls, because a disassembly line number counts from the
        // first row of the current view.
        GetViewLineText(0, text, static_cast<int>(GuiRequest.SearchLine));
        if (!code) FoundInCommandWindow(text);
        else if (CodeViewMode == CodeViewDisasm) FoundInDisassembly(text);
        else FoundInSource(text);
    }
    RequestWindowRefresh();
}
