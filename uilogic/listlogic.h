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

// The memory window's dump line: the address field, then each unit's text
// and the gap after it, with one blank more before the middle unit of a line
// of an even number of units (none in ASCII, whose units have no gap). A
// float kind's one unit stands `Shift` cells right of the address field.
struct MemoryLineLayout {
    int AddressWidth = 11;
    int UnitGap = 1;
    int ColumnWidth = 2;
    int MiddleUnit = -1;   // -1: none
    int Shift = 0;
};
constexpr uint32_t MemoryUnitAscii = 6;   // the ASCII kind of the memory window's units
// The layout of a line of `items` units of a kind (0..6, "BWDSLTA") whose
// values take `columnWidth` cells.
MemoryLineLayout MemoryLayoutOf(uint32_t kind, uint32_t items, uint32_t columnWidth);
// Where the text of unit `unit` starts on the screen when the line is shown
// from unit `first` on (the address field stays).
int MemoryUnitCell(const MemoryLineLayout& l, int first, int unit);
// Where the text of unit `first` starts in the dump line: the units from
// there on follow the address field of a line scrolled right.
int MemoryLineCut(const MemoryLineLayout& l, int first);
