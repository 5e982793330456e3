/*
 * Computes cursor and scroll positions for list windows, and the cell layout of a memory dump
 * line. The current line of a list is TopItem + CursorRow. Paging is built from single cursor
 * steps, so it stops at the same ends as they do. Moves change the live position, and the saved
 * pair is what ListRestorePosition returns to, so a move that does not save is undone by the next
 * restore.
 */
#include "uilogic/listlogic.h"

#include <algorithm>

void ListCursorDown(ListPosition& p, uint16_t rows) {
    if (uint64_t{p.CursorRow} + p.TopItem + 1 >= p.ItemCount) return;
    if (p.CursorRow + 1 == rows) ++p.TopItem;
    else ++p.CursorRow;
}

int ListCursorUp(ListPosition& p, uint16_t header) {
    if (p.CursorRow > header) {
        --p.CursorRow;
        return 0;
    }
    if (p.TopItem == 0) return 0;
    --p.TopItem;
    return p.TopItem == 0 ? 1 : 0;
}

int ListPageDown(ListPosition& p, uint16_t rows, uint16_t header) {
    if (p.CursorRow == 0 && header) p.CursorRow = header;
    const uint16_t noted = p.CursorRow;
    // With the cursor on the last row each step scrolls instead of moving it, until the last line
    // is on the bottom row. With 100 items, 10 rows and top 85, only 5 of the 10 steps take effect
    // and top ends at 90.
    p.CursorRow = static_cast<uint16_t>(rows - 1);
    for (int i = 0; i < rows - header; ++i) ListCursorDown(p, rows);
    p.CursorRow = noted;
    p.SavePosition();
    return 0;
}

int ListPageUp(ListPosition& p, uint16_t rows, uint16_t header) {
    const uint16_t noted = p.CursorRow;
    p.CursorRow = 0;
    int result = 0;
    for (int i = 0; i < rows - header; ++i) result |= ListCursorUp(p, header);
    p.CursorRow = noted;
    p.SavePosition();
    return result;
}

uint32_t ListLastTop(uint32_t itemCount, uint16_t rows) { return itemCount > rows ? itemCount - rows : 0; }

bool ListRestorePosition(ListPosition& p, uint16_t rows) {
    p.CursorRow = p.SavedCursorRow;
    p.TopItem = p.SavedTopItem;
    // An empty list also fails this test: the cursor goes to row 0 and TopItem keeps the saved
    // value.
    if (uint64_t{p.CursorRow} + p.TopItem < p.ItemCount) return false;
    p.CursorRow = 0;
    if (p.ItemCount != 0) {
        p.TopItem = rows > p.ItemCount ? 0 : p.ItemCount - rows;
        p.CursorRow = static_cast<uint16_t>(p.ItemCount - p.TopItem - 1);
    }
    return true;
}

bool ListNeedsScrollBar(const ListPosition& p, uint16_t rows) { return p.ItemCount > rows || p.TopItem != 0; }

int ListThumb(const ListPosition& p, uint16_t rows) {
    // This return also guarantees that ItemCount exceeds rows, so the divisor below is above 0.
    if (uint64_t{p.TopItem} + rows >= p.ItemCount) return ThumbRange;
    return static_cast<int>(uint64_t{p.TopItem} * ThumbRange / (p.ItemCount - rows));
}

uint32_t ListTopFromThumb(uint32_t itemCount, uint16_t rows, int position) {
    const uint64_t range = ListLastTop(itemCount, rows);
    position = std::clamp(position, 0, ThumbRange);
    // With 2510 items and 10 rows, position 333 gives top 833, which ListThumb turns back into
    // 333; rounding down would give 832 and 332.
    return static_cast<uint32_t>((range * static_cast<uint64_t>(position) + ThumbRange - 1) / ThumbRange);
}

void ListResize(ListPosition& p, uint16_t rows) {
    if (rows >= p.ItemCount) {
        p.CursorRow = static_cast<uint16_t>(p.CursorRow + p.TopItem);
        p.TopItem = 0;
    } else if (p.CursorRow >= rows) {
        p.TopItem += p.CursorRow - (rows - 1);
        p.CursorRow = static_cast<uint16_t>(rows - 1);
    }
    p.SavePosition();
}

bool ListGoto(ListPosition& p, uint32_t t, uint16_t rows, uint16_t header) {
    if (uint64_t{header} + p.TopItem <= t && t < uint64_t{rows} + p.TopItem) {
        // The saved position is not updated on this path.
        p.CursorRow = static_cast<uint16_t>(t - p.TopItem);
        return true;
    }
    const uint32_t third = rows / 3;
    uint32_t top = 0;
    if (t > third) {
        top = t - third;
        if (p.ItemCount >= rows) top = std::min(top, p.ItemCount - rows);
    }
    p.TopItem = top;
    p.CursorRow = static_cast<uint16_t>(t - top);
    p.SavePosition();
    return false;
}

MemoryLineLayout MemoryLayoutOf(uint32_t kind, uint32_t items, uint32_t columnWidth) {
    MemoryLineLayout l;
    l.UnitGap = kind == MemoryUnitAscii ? 0 : 1;
    l.ColumnWidth = static_cast<int>(columnWidth);
    l.MiddleUnit = items % 2 == 0 && kind != MemoryUnitAscii ? static_cast<int>(items / 2) : -1;
    // A float's field (its sign, then its digits) follows four blanks.
    l.Shift = kind >= 3 && kind <= 5 ? 4 : 0;
    return l;
}

int MemoryLineCut(const MemoryLineLayout& l, int first) {
    const int cut = l.AddressWidth + first * (l.UnitGap + l.ColumnWidth);
    // The extra blank before the middle unit is cut away too: for 16 hex bytes, first 8 gives 11 +
    // 8 * 3 + 1 = 36.
    return l.MiddleUnit >= 0 && l.MiddleUnit <= first ? cut + 1 : cut;
}

int MemoryUnitCell(const MemoryLineLayout& l, int first, int unit) {
    int cell = l.AddressWidth + (unit - first) * (l.UnitGap + l.ColumnWidth);
    if (l.MiddleUnit >= 0 && l.MiddleUnit <= unit && l.MiddleUnit > first) ++cell;
    return cell + l.Shift;
}
