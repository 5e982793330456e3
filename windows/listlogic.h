// The arithmetic of the list windows without a window: the cursor and top
// line of a numbered list shown in a number of screen rows (the first
// `header` rows may be a fixed heading), the pages, the refresh that keeps the
// cursor inside the list, the resize and the scroll bar's thumb. The thumb
// runs from 0 to 1000; positions are computed in 64 bits, as a memory window
// over the whole address map has some 268 million lines.
#pragma once
#include <cstdint>

constexpr int ThumbRange = 1000;
constexpr uint16_t RowAbove = 0xFFFF;   // a cursor scrolled out above the window

struct ListPosition {
    uint32_t ItemCount = 0;       // lines of the list
    uint32_t TopItem = 0;         // line shown in row 0
    uint32_t SavedTopItem = 0;    // the committed position: TopItem ...
    uint16_t CursorRow = 0;       // screen row of the cursor, counted with the header row
    uint16_t SavedCursorRow = 0;  // ... and CursorRow of the last completed move

    void SavePosition() {
        SavedTopItem = TopItem;
        SavedCursorRow = CursorRow;
    }
};

// One line down: on the last row the list scrolls. Refused at the last line.
void ListCursorDown(ListPosition& p, uint16_t rows);
// One line up: above the header rows' limit the list scrolls. 1 when this
// move scrolled the top line to 0.
int ListCursorUp(ListPosition& p, uint16_t header);
// One page of data rows down or up; the cursor keeps its screen row and the
// saved position takes the new one. PageUp returns 1 when it reached line 0.
int ListPageDown(ListPosition& p, uint16_t rows, uint16_t header);
int ListPageUp(ListPosition& p, uint16_t rows, uint16_t header);
// The refresh: back to the saved position, a cursor past the last line goes
// to the last line. True when the cursor had to be moved.
bool ListRestorePosition(ListPosition& p, uint16_t rows);
// Whether the list needs its scroll bar.
bool ListNeedsScrollBar(const ListPosition& p, uint16_t rows);
// The thumb position for the top line: 1000 once the last line is visible.
int ListThumb(const ListPosition& p, uint16_t rows);
// The top line for a thumb dropped at `position`; rounded up, so that the
// thumb computed back from it lands where it was dropped.
uint32_t ListTopFromThumb(uint32_t itemCount, uint16_t rows, int position);
// The top line that shows the last line on the bottom row (0 when all fit).
uint32_t ListLastTop(uint32_t itemCount, uint16_t rows);
// After the window's row count changed from a resize.
void ListResize(ListPosition& p, uint16_t rows);
// The position that shows line `target` a third of the window below the top
// (or where it is already visible). True when only the cursor row changed.
bool ListGoto(ListPosition& p, uint32_t target, uint16_t rows, uint16_t header);
