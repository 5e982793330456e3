#include "base/textscreen.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/codepane.h"
#include "base/coroutine.h"
#include "base/guiblocks.h"
#include "base/hosthooks.h"
#include "base/output.h"
#include "base/parsestate.h"
#include "base/report.h"
#include "base/syslayer.h"

namespace {

// The grid and the ring live in static storage, so that output that arrives
// before the start-up allocates them (an error while the target is set up)
// lands in a real grid instead of a missing block.
uint8_t CellStore[ScreenCellBytes];
uint8_t RingStore[ScrollbackSize];

constexpr uint16_t ViewAtLiveEnd = ScrollbackSize - 1;
constexpr uint16_t CursorColumnLimit = 0x7FFF;   // beyond the grid the column only counts
constexpr uint16_t NoThumb = 0xFFFF;

// Attributes chosen by the selector byte after 255.
constexpr uint8_t SelectorAttributes[8] = {0, 0x20, 0x30, 0x60, 0x70, 2, 3, 6};

constexpr TextContextRec InitialContexts[4] = {
    {0, 0, 0, 0},     // command window (set by LayoutScreenPanes)
    {0, 1, 1, 17},    // code view
    {0, 0, 0, 0},     // no drawing
    {0, 0, 0, 160},   // overlay: the whole grid
};

constexpr TextScreenRec InitialScreen() {
    TextScreenRec s{};
    s.Cells = CellStore;
    s.FullWidth = ScreenColumns;
    s.CodeRows = 10;
    s.CommandRows = 10;
    s.Rows = 20;
    s.Width = ScreenColumns;
    s.PaneColumn = ScreenColumns - 20;
    s.Attribute = AttrNormal;
    for (int i = 0; i < 4; ++i) s.Contexts[i] = InitialContexts[i];
    s.Context = CtxCommand;
    s.SplitRow = 10;
    s.LastCodeRow = 9;
    return s;
}

constexpr ScrollbackRec InitialScrollback() {
    ScrollbackRec r{};
    r.Ring = RingStore;
    r.ViewPos = ViewAtLiveEnd;
    r.LastThumb = NoThumb;
    return r;
}

// While the core writes a long output that no window follows row by row (the
// terminal host), a scroll of the command rows moves no cells: the rows
// [Top, Bottom) stand Shift rows further on in the grid, wrapping at Bottom.
// SettleScreenRows puts them in their places before the grid is read from
// outside the core (each time the core yields).
struct RowShiftRec {
    uint16_t Top, Bottom, Shift;
};
RowShiftRec RowShift;
uint8_t SettleStore[ScreenCellBytes];

int GridRow(int row) {
    const RowShiftRec& r = RowShift;
    const unsigned inside = static_cast<unsigned>(row - r.Top);
    if (!r.Shift || inside >= static_cast<unsigned>(r.Bottom - r.Top)) return row;
    const int at = static_cast<int>(inside) + r.Shift;
    return r.Top + (at >= r.Bottom - r.Top ? at - (r.Bottom - r.Top) : at);
}

uint8_t* CellAt(int column, int row) {
    return TextScreen.Cells + GridRow(row) * ScreenRowBytes + column * 2;
}

bool InGrid(int column, int row) {
    return column >= 0 && column < ScreenColumns && row >= 0 && row < ScreenRowsMax;
}

constexpr auto BlankRowCells = [] {
    std::array<uint8_t, ScreenRowBytes> row{};
    for (int c = 0; c < ScreenColumns; ++c) {
        row[c * 2] = ' ';
        row[c * 2 + 1] = AttrNormal;
    }
    return row;
}();

void BlankRow(int row) {
    if (row < 0 || row >= ScreenRowsMax) return;
    std::memcpy(CellAt(0, row), BlankRowCells.data(), ScreenRowBytes);
}

void MoveCursor(int column, int row) {
    TextScreen.CursorColumn = static_cast<uint16_t>(std::clamp(column, 0, int{CursorColumnLimit}));
    TextScreen.CursorRow = static_cast<uint16_t>(std::clamp(row, 0, 0xFFFF));
    TextScreen.CellOffset = static_cast<uint32_t>(TextScreen.CursorRow) * ScreenRowBytes +
                            static_cast<uint32_t>(TextScreen.CursorColumn) * 2;
}

void Advance(int n) { MoveCursor(TextScreen.CursorColumn + n, TextScreen.CursorRow); }

// Writes one cell when it lies in the current context's rows and width.
void PutCell(int column, int row, int ch, int attribute) {
    const TextScreenRec& s = TextScreen;
    if (row < s.TopRow || row >= s.BottomRow || column >= s.Width || !InGrid(column, row)) return;
    uint8_t* cell = CellAt(column, row);
    cell[0] = static_cast<uint8_t>(ch);
    cell[1] = static_cast<uint8_t>(attribute);
}

// A byte written at the cursor, or only counted beyond the last column.
void WriteAndAdvance(int ch) {
    TextScreenRec& s = TextScreen;
    if (s.CursorColumn < s.FullWidth) {
        MarkDirty(s.CursorColumn, s.CursorRow);
        PutCell(s.CursorColumn, s.CursorRow, ch, s.Attribute);
    }
    Advance(1);
}

void GrowDirty(DirtyRectRec& d, int left, int top, int right, int bottom) {
    if (d.Bottom == 0) {
        d = {static_cast<uint16_t>(left), static_cast<uint16_t>(right), static_cast<uint16_t>(top),
             static_cast<uint16_t>(bottom)};
        return;
    }
    d.Left = static_cast<uint16_t>(std::min<int>(d.Left, left));
    d.Right = static_cast<uint16_t>(std::max<int>(d.Right, right));
    d.Top = static_cast<uint16_t>(std::min<int>(d.Top, top));
    d.Bottom = static_cast<uint16_t>(std::max<int>(d.Bottom, bottom));
}

// The rows of context `ctx`: the live fields while it is current, else its record.
void ContextRows(int ctx, int& top, int& bottom) {
    if (ctx == TextScreen.Context) {
        top = TextScreen.TopRow;
        bottom = TextScreen.BottomRow;
    } else {
        top = TextScreen.Contexts[ctx].TopRow;
        bottom = TextScreen.Contexts[ctx].BottomRow;
    }
}

void SetContextRows(int ctx, int top, int bottom) {
    TextScreenRec& s = TextScreen;
    uint16_t& t = ctx == s.Context ? s.TopRow : s.Contexts[ctx].TopRow;
    uint16_t& b = ctx == s.Context ? s.BottomRow : s.Contexts[ctx].BottomRow;
    uint16_t& row = ctx == s.Context ? s.CursorRow : s.Contexts[ctx].CursorRow;
    t = static_cast<uint16_t>(top);
    b = static_cast<uint16_t>(bottom);
    if (bottom > top) row = static_cast<uint16_t>(std::clamp<int>(row, top, bottom - 1));
    if (ctx == s.Context) MoveCursor(s.CursorColumn, s.CursorRow);
}

void BackSpace() {
    TextScreenRec& s = TextScreen;
    if (s.CursorColumn == 0) return;
    MoveCursor(s.CursorColumn - 1, s.CursorRow);
    MarkDirty(s.CursorColumn, s.CursorRow);
    PutCell(s.CursorColumn, s.CursorRow, ' ', AttrNormal);
}

void Tab() {
    TextScreenRec& s = TextScreen;
    // Disassembly rows begin with a five-column mark area that tab stops skip.
    const int origin = (s.Context == CtxCode && CodeViewMode == CodeViewDisasm) ? 5 : 0;
    do {
        WriteAndAdvance(' ');
    } while (((s.CursorColumn - origin) % 8 + 8) % 8 != 0 && s.CursorColumn < CursorColumnLimit);
}

void LineFeed() {
    TextScreenRec& s = TextScreen;
    if (s.Context == CtxNone) return;
    int row = s.CursorRow + 1;
    MoveCursor(0, s.CursorRow);
    if (row >= s.BottomRow) {
        if (s.BottomRow <= s.TopRow) return;   // a context without rows does not scroll
        ScrollRegion(0);
        row = s.BottomRow - 1;
    }
    MoveCursor(0, row);
}

// --- scroll-back ring --------------------------------------------------------

uint8_t RingAt(int index) {   // index counted from the oldest byte held
    return Scrollback.Ring[(Scrollback.OldestStart + index) % ScrollbackSize];
}

int RingIndex(uint16_t pos) {   // ring offset -> index from the oldest byte
    return (pos - Scrollback.OldestStart + ScrollbackSize) % ScrollbackSize;
}

void DropOldestLine() {
    ScrollbackRec& r = Scrollback;
    // The first line feed from the oldest byte: up to the ring's end, then
    // from its start.
    int n = r.Length;
    const int first = std::min<int>(r.Length, ScrollbackSize - r.OldestStart);
    if (const void* at = std::memchr(r.Ring + r.OldestStart, '\n', static_cast<size_t>(first))) {
        n = static_cast<int>(static_cast<const uint8_t*>(at) - (r.Ring + r.OldestStart));
    } else if (const void* wrapped = std::memchr(r.Ring, '\n', static_cast<size_t>(r.Length - first))) {
        n = first + static_cast<int>(static_cast<const uint8_t*>(wrapped) - r.Ring);
    }
    if (n < r.Length) {
        ++n;   // with its line feed
        --r.TotalLines;
        if (r.ViewLine > 0) --r.ViewLine;
    } else {
        n = 1;   // one unfinished line fills the ring: drop its oldest byte
    }
    r.OldestStart = static_cast<uint16_t>((r.OldestStart + n) % ScrollbackSize);
    r.Length = static_cast<uint16_t>(r.Length - n);
}

void RemoveLastByte() {
    ScrollbackRec& r = Scrollback;
    if (r.Length == 0) return;
    r.WritePos = static_cast<uint16_t>((r.WritePos + ScrollbackSize - 1) % ScrollbackSize);
    --r.Length;
    --r.Serial;
    if (r.Ring[r.WritePos] != '\n') return;
    --r.TotalLines;
    int i = r.Length;   // the newest complete line now ends at the previous line feed
    while (i > 0 && RingAt(i - 1) != '\n') --i;
    r.NewestEnd = static_cast<uint16_t>((r.OldestStart + i) % ScrollbackSize);
    if (r.ViewLine > r.TotalLines) r.ViewLine = r.TotalLines;
}

// Index (from the oldest byte) of the start of line `line` (0..TotalLines).
// Walks from whichever end is nearer.
int LineStartIndex(int line) {
    const ScrollbackRec& r = Scrollback;
    if (line <= r.TotalLines / 2) {
        int i = 0;
        for (int l = 0; l < line; ++l) {
            while (i < r.Length && RingAt(i) != '\n') ++i;
            ++i;
        }
        return std::min<int>(i, r.Length);
    }
    int i = RingIndex(r.NewestEnd);
    for (int l = r.TotalLines; l > line; --l) {
        --i;   // the line feed that ends line l - 1
        while (i > 0 && RingAt(i - 1) != '\n') --i;
    }
    return i;
}

// Replays one held line through ScreenPutc at column 0 of `row`.
void DrawHeldLine(int line, int row, int end = -1) {
    TextScreenRec& s = TextScreen;
    MoveCursor(0, row);
    s.PendingLead = 0;
    s.Attribute = AttrNormal;
    if (end < 0) end = Scrollback.Length;
    for (int i = LineStartIndex(line); i < end; ++i) {
        int c = RingAt(i);
        if (c == '\n') break;
        ScreenPutc(c);
    }
}

int CommandRegionRows() {
    int top, bottom;
    ContextRows(CtxCommand, top, bottom);
    return std::max(0, bottom - top);
}

void RestoreMarkedRow(uint16_t& recorded, const uint8_t* saved, int attribute) {
    int row = recorded;
    recorded = 0;
    if (row <= 0 || row >= ScreenRowsMax || CellAt(0, row)[1] != attribute) return;
    for (int c = 0; c < ScreenColumns; ++c) CellAt(c, row)[1] = saved[c];
    if (CodeViewMode == CodeViewSource) {
        const uint8_t mark = CodeCursorRow == row ? AttrMarkCursor : AttrMarkArea;
        for (int c = 0; c < 4; ++c) CellAt(c, row)[1] = mark;
    }
    MarkDirtyRect(0, row, ScreenColumns, row + 1);
}

}  // namespace

constinit TextScreenRec TextScreen = InitialScreen();
DirtyRectRec DirtyRects[2];
constinit ScrollbackRec Scrollback = InitialScrollback();

void ResetTextScreen() {
    RowShift = RowShiftRec{};
    TextScreen = InitialScreen();
    DirtyRects[0] = DirtyRects[1] = DirtyRectRec{};
    Scrollback = InitialScrollback();
    ScrollbackEditMark = 0xFFFFFFFFu;
}

void AllocScreenBuffers() {
    // The window side may have sized the regions already; everything else
    // starts afresh.
    const uint16_t codeRows = TextScreen.CodeRows, commandRows = TextScreen.CommandRows;
    const uint16_t margin = TextScreen.RightMargin;
    RowShift = RowShiftRec{};
    TextScreen = InitialScreen();
    TextScreen.CodeRows = codeRows;
    TextScreen.CommandRows = commandRows;
    TextScreen.RightMargin = margin;
    MemZero(CellStore, sizeof CellStore);
    MemZero(RingStore, sizeof RingStore);
    Scrollback = InitialScrollback();
    DirtyRects[0] = DirtyRects[1] = DirtyRectRec{};
    LayoutScreenPanes(KindCommand);
}

void LayoutScreenPanes(int windowKind) {
    SettleScreenRows();
    TextScreenRec& s = TextScreen;
    s.FullWidth = ScreenColumns;
    const int oldLastCodeRow = s.LastCodeRow;
    int code = std::clamp<int>(s.CodeRows, 2, ScreenRowsInUse - 1);
    int command = std::clamp<int>(s.CommandRows, 1, ScreenRowsInUse - 2);
    if (code + command > ScreenRowsInUse) {
        if (windowKind == KindCommand) code = ScreenRowsInUse - command;
        else command = ScreenRowsInUse - code;
    }
    s.CodeRows = static_cast<uint16_t>(code);
    s.CommandRows = static_cast<uint16_t>(command);
    s.Rows = static_cast<uint16_t>(code + command);
    s.Width = static_cast<uint16_t>(ScreenColumns - std::min<int>(s.RightMargin, ScreenColumns));
    s.PaneColumn = s.RightMargin ? static_cast<uint16_t>(201 - s.RightMargin)
                                 : static_cast<uint16_t>(std::max(0, s.Width - 20));
    s.SplitRow = static_cast<uint16_t>(code);
    s.LastCodeRow = static_cast<uint16_t>(code - 1);
    SetContextRows(CtxCommand, code, code + command);
    SetContextRows(CtxCode, 1, code - 1);
    // Laid out for a code window: that window now shows the code view (the
    // window the core names when it asks where a new PC goes).
    if ((windowKind == KindCode || windowKind == KindCode1) && EngineHooks.CodeWindowLaidOut)
        EngineHooks.CodeWindowLaidOut(windowKind);

    // The code cursor stays inside the code rows; while the view is being
    // handed to the other code window it keeps its distance from the bottom.
    int cursor = CodeCursorRow;
    if (GuiRequest.Code == ReqHandOverView) cursor = s.LastCodeRow - (oldLastCodeRow - cursor);
    CodeCursorRow = static_cast<uint16_t>(std::clamp(cursor, 1, std::max(1, code - 2)));
}

void SwitchWindowContext(int from, int to) {
    TextScreenRec& s = TextScreen;
    if (from < 0 || from > 3 || to < 0 || to > 3) return;
    s.Contexts[from] = {s.CursorColumn, s.CursorRow, s.TopRow, s.BottomRow};
    const TextContextRec& next = s.Contexts[to];
    s.TopRow = next.TopRow;
    s.BottomRow = next.BottomRow;
    s.Context = static_cast<uint16_t>(to);
    s.PendingLead = 0;
    MoveCursor(next.CursorColumn, next.CursorRow);
}

void SelectCommandContext() { SwitchWindowContext(TextScreen.Context, CtxCommand); }

void PushPopWindowContext(int attribute, int pop) {
    TextScreenRec& s = TextScreen;
    if (!pop) {
        // A fourth open push is a caller's fault: it is refused, and its pop
        // is swallowed so that the outer pushes stay paired.
        if (s.StackDepth >= 3) {
            ++s.RefusedPushes;
            return;
        }
        s.Stack[s.StackDepth++] = {s.Context, s.Width, s.Attribute};
        s.Attribute = static_cast<uint16_t>(attribute);
        s.Width = ScreenColumns;
        SwitchWindowContext(s.Context, CtxOverlay);
        return;
    }
    if (s.RefusedPushes) {
        --s.RefusedPushes;
        return;
    }
    if (s.StackDepth == 0) return;
    const auto entry = s.Stack[--s.StackDepth];
    SwitchWindowContext(s.Context, entry.Context);
    s.Width = entry.Width;
    s.Attribute = entry.Attribute;
}

bool IsLeadByte(int b) {
    b &= 0xFF;
    return LanguageFlag != 0 && ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC));
}

void ScreenPutc(int b) {
    TextScreenRec& s = TextScreen;
    b &= 0xFF;
    MarkDirty(s.CursorColumn, s.CursorRow);

    if (s.Attribute == AttrAwaitSelector) {
        if (b >= 1 && b <= 7) {
            s.Attribute = SelectorAttributes[b];
            return;
        }
        s.Attribute = AttrMarkArea;
    }

    if (!s.PendingLead) {
        switch (b) {
        case ChAttrReset: s.Attribute = AttrNormal; return;
        case ChAttrSelect:
            s.AttributeBeforeSelector = s.Attribute;
            s.Attribute = AttrAwaitSelector;
            return;
        case '\r': MoveCursor(0, s.CursorRow); return;
        case '\b': BackSpace(); return;
        case '\t': Tab(); return;
        case '\n': LineFeed(); return;
        default:
            if (b < 0x20) return;
        }
    }

    if (s.CursorColumn >= s.FullWidth) {   // beyond the last column the cursor only counts
        s.PendingLead = 0;
        Advance(1);
        return;
    }

    const int column = s.CursorColumn, row = s.CursorRow;
    if (s.PendingLead) {
        s.PendingLead = 0;
        if (column + 2 <= s.Width) {
            PutCell(column, row, s.LeadByte, s.Attribute);
            PutCell(column + 1, row, b, s.Attribute);
            MarkDirty(column + 1, row);
        } else {
            PutCell(column, row, ' ', s.Attribute);
        }
        Advance(2);
        return;
    }
    if (IsLeadByte(b)) {
        s.PendingLead = 1;
        s.LeadByte = static_cast<uint8_t>(b);
        if (column + 1 >= s.Width) PutCell(column, row, ' ', s.Attribute);   // no room for both halves
        return;
    }
    PutCell(column, row, b, s.Attribute);
    Advance(1);
}

void ScreenPuts(const char* text) {
    while (*text) ScreenPutc(static_cast<unsigned char>(*text++));
}

void SetTextCursor(int column, int row) { MoveCursor(column, row); }
void LocateCursor(int column, int row) { MoveCursor(column, row); }

void ClearScreenRows(int n) {
    n = std::clamp(n, 0, ScreenRowsMax);
    for (int row = 0; row < n; ++row) BlankRow(row);
    MarkDirtyRect(0, 0, ScreenColumns, n);
}

void ClearToEndOfRow(int column, int row) {
    if (OutputState.Capture) return;
    if (row < 0 || row >= ScreenRowsMax) return;
    column = std::clamp(column, 0, ScreenColumns);
    MarkDirtyRect(column, row, ScreenColumns, row + 1);
    for (int c = column; c < ScreenColumns; ++c) {
        CellAt(c, row)[0] = ' ';
        CellAt(c, row)[1] = AttrNormal;
    }
}

int ReadCellAttribute(int column, int row) {
    return InGrid(column, row) ? CellAt(column, row)[1] : 0;
}

void WriteCellAttribute(uint32_t offset, int attribute) {
    if (offset + 1 < static_cast<uint32_t>(ScreenCellBytes))
        CellAt(static_cast<int>(offset % ScreenRowBytes / 2), static_cast<int>(offset / ScreenRowBytes))[1] =
            static_cast<uint8_t>(attribute);
}

void MarkDirty(int column, int row) {
    if (!InGrid(column, row)) return;
    GrowDirty(DirtyRects[row < TextScreen.LastCodeRow ? 1 : 0], column, row, column + 1, row + 1);
}

void MarkDirtyRect(int left, int top, int right, int bottom) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, ScreenColumns);
    bottom = std::min(bottom, ScreenRowsMax);
    if (left >= right || top >= bottom) return;
    const int split = TextScreen.LastCodeRow;
    if (top < split) GrowDirty(DirtyRects[1], left, top, right, std::min(bottom, split));
    if (bottom > split) GrowDirty(DirtyRects[0], left, std::max(top, split), right, bottom);
}

void ScrollRegion(int direction) {
    TextScreenRec& s = TextScreen;
    const int top = s.TopRow, bottom = std::min<int>(s.BottomRow, ScreenRowsMax);
    if (bottom <= top) return;
    if (CoreActive && !HostHooks.NoWindowImages && (s.Context == CtxCommand || s.Context == CtxCode)) {
        // The window scrolls its image to match; rows count from the window's
        // first row (the split row, or row 1 for the code window).
        const int first = top - (s.Context == CtxCode ? 1 : s.SplitRow);
        GuiRequest.Code = ReqScroll;
        GuiRequest.Arg0 = s.Context == CtxCode ? 1 : 0;
        GuiRequest.Arg1 = static_cast<uint32_t>(direction == 0 ? first + 1 : first);
        GuiRequest.Arg2 = static_cast<uint32_t>(direction == 0 ? first : first + 1);
        GuiRequest.Arg3 = static_cast<uint32_t>(first + (bottom - top) - 1);
        YieldToGui();
    } else {
        // No window follows the scroll: its rows are repainted instead.
        MarkDirtyRect(0, top, ScreenColumns, bottom);
    }
    if (CoreActive && HostHooks.NoWindowImages && s.Context == CtxCommand && direction == 0) {
        // The rows only change places: the shift takes the top row round to
        // the bottom, where it is blanked for the new line.
        if (RowShift.Shift && (RowShift.Top != top || RowShift.Bottom != bottom)) SettleScreenRows();
        RowShift.Top = static_cast<uint16_t>(top);
        RowShift.Bottom = static_cast<uint16_t>(bottom);
        RowShift.Shift = static_cast<uint16_t>((RowShift.Shift + 1) % (bottom - top));
        BlankRow(bottom - 1);
        return;
    }
    SettleScreenRows();
    uint8_t* base = CellAt(0, top);
    const size_t moved = static_cast<size_t>(bottom - top - 1) * ScreenRowBytes;
    if (direction == 0) {
        std::memmove(base, base + ScreenRowBytes, moved);
        BlankRow(bottom - 1);
    } else {
        std::memmove(base + ScreenRowBytes, base, moved);
        BlankRow(top);
    }
}

void SettleScreenRows() {
    RowShiftRec& r = RowShift;
    if (!r.Shift) return;
    // The rows from the shift on come first, then those before it.
    uint8_t* base = TextScreen.Cells + r.Top * ScreenRowBytes;
    const size_t head = static_cast<size_t>(r.Shift) * ScreenRowBytes;
    const size_t all = static_cast<size_t>(r.Bottom - r.Top) * ScreenRowBytes;
    std::memcpy(SettleStore, base, head);
    std::memmove(base, base + head, all - head);
    std::memcpy(base + all - head, SettleStore, head);
    r.Shift = 0;
}

uint8_t* ScreenCell(int column, int row) { return CellAt(column, row); }

void RequestWindowRefresh() {
    if (!CoreActive) return;
    GuiRequest.Code = ReqRefresh;
    YieldToGui();
}

void CommandWindowPutc(int c) {
    if (!CoreActive) return;   // a service called by a window has no command window to write
    c &= 0xFF;
    if (Scrollback.Moved) {    // new output brings a view that looks back to the live end
        Scrollback.Moved = 0;
        Scrollback.ViewLine = Scrollback.TotalLines;
        RedrawCommandView();
    }
    if (HostHooks.CommandOutput) HostHooks.CommandOutput(c);
    const bool record = TextScreen.Context == CtxCommand && TextScreen.CursorColumn < ScreenColumns;
    ScreenPutc(c);
    if (record) ScrollbackStore(c);
}

void CommandWindowPutPlain(const char* text, size_t count) {
    TextScreenRec& s = TextScreen;
    if (!CoreActive || !count) return;
    // A view looking back, a pending lead byte or an attribute selector
    // changes what the first byte does: that one goes alone (a name
    // highlighted after byte 255 is such a run), the rest together.
    if (s.Context == CtxCommand && (Scrollback.Moved || s.PendingLead || s.Attribute == AttrAwaitSelector)) {
        CommandWindowPutc(static_cast<unsigned char>(*text++));
        if (!--count) return;
    }
    if (Scrollback.Moved || s.PendingLead || s.Attribute == AttrAwaitSelector || s.Context != CtxCommand) {
        for (size_t i = 0; i < count; ++i) CommandWindowPutc(static_cast<unsigned char>(text[i]));
        return;
    }
    if (HostHooks.CommandOutput && HostHooks.CommandOutputText)
        HostHooks.CommandOutputText(text, count);
    else if (HostHooks.CommandOutput)
        for (size_t i = 0; i < count; ++i) HostHooks.CommandOutput(static_cast<unsigned char>(text[i]));
    const int row = s.CursorRow, first = s.CursorColumn;
    const int end = first + static_cast<int>(std::min<size_t>(count, CursorColumnLimit));
    // Bytes at the grid's columns are marked, recorded in the ring and (inside
    // the context's rows and width) written; the others only move the cursor.
    const int inGrid = std::min(end, ScreenColumns);
    if (first < inGrid) {
        MarkDirtyRect(first, row, inGrid, row + 1);
        const int drawn = std::min({inGrid, int{s.FullWidth}, int{s.Width}});
        if (row >= s.TopRow && row < s.BottomRow && row < ScreenRowsMax) {
            uint8_t* cell = CellAt(first, row);
            const uint8_t attribute = static_cast<uint8_t>(s.Attribute);   // read once: cells may alias it
            for (int column = first; column < drawn; ++column, cell += 2) {
                cell[0] = static_cast<uint8_t>(text[column - first]);
                cell[1] = attribute;
            }
        }
        ScrollbackStorePlain(text, static_cast<size_t>(inGrid - first));
    }
    MoveCursor(end, row);
}

void MarkPcRow(int row, int attribute) {
    TextScreenRec& s = TextScreen;
    if (row <= 0 || row >= ScreenRowsMax) return;
    YieldToGui();
    uint8_t* saved = attribute == AttrPcRow ? s.PcRowAttrs : attribute == AttrSelected ? s.SelectedRowAttrs : nullptr;
    // A row marked again keeps the attributes it had before the first mark:
    // the old mark goes first, so that taking the new one off restores them.
    if (attribute == AttrPcRow && s.PcRow) UnmarkPcRow();
    if (attribute == AttrSelected && s.SelectedRow) UnmarkSelectedRow();
    if (saved) {
        for (int c = 0; c < ScreenColumns; ++c) saved[c] = CellAt(c, row)[1];
        (attribute == AttrPcRow ? s.PcRow : s.SelectedRow) = static_cast<uint16_t>(row);
    }
    const int width = std::min<int>(s.Width, ScreenColumns);
    for (int c = 0; c < width; ++c) CellAt(c, row)[1] = static_cast<uint8_t>(attribute);
    MarkDirtyRect(0, row, width, row + 1);
    YieldToGui();
}

void UnmarkPcRow() { RestoreMarkedRow(TextScreen.PcRow, TextScreen.PcRowAttrs, AttrPcRow); }
void UnmarkSelectedRow() {
    RestoreMarkedRow(TextScreen.SelectedRow, TextScreen.SelectedRowAttrs, AttrSelected);
}

// --- scroll-back -------------------------------------------------------------

void ScrollbackStore(int c) {
    ScrollbackRec& r = Scrollback;
    c &= 0xFF;
    if (c == '\b') {
        RemoveLastByte();
        return;
    }
    r.Ring[r.WritePos] = static_cast<uint8_t>(c);
    r.WritePos = static_cast<uint16_t>((r.WritePos + 1) % ScrollbackSize);
    ++r.Length;
    ++r.Serial;
    if (r.Length >= ScrollbackSize) DropOldestLine();
    if (c != '\n') return;
    ++r.TotalLines;
    r.NewestEnd = r.WritePos;
    r.ViewLine = r.TotalLines;
    r.ViewPos = ViewAtLiveEnd;
    r.Moved = 0;
    const int position = ScrollbackThumbPos();
    if (position != r.LastThumb) PostCommandThumbPos(position);
}

void ScrollbackStorePlain(const char* text, size_t count) {
    ScrollbackRec& r = Scrollback;
    while (count) {
        // Up to the ring's end, and up to the byte that fills it (after which
        // the oldest line goes, as after that byte alone).
        const size_t n = std::min({count, size_t{ScrollbackSize} - r.WritePos, size_t{ScrollbackSize} - r.Length});
        std::memcpy(r.Ring + r.WritePos, text, n);
        r.WritePos = static_cast<uint16_t>((r.WritePos + n) % ScrollbackSize);
        r.Length = static_cast<uint16_t>(r.Length + n);
        r.Serial += static_cast<uint32_t>(n);
        text += n;
        count -= n;
        if (r.Length >= ScrollbackSize) DropOldestLine();
    }
}

int ScrollbackThumbPos() {
    const ScrollbackRec& r = Scrollback;
    const int rows = TextScreen.CommandRows;
    if (r.ViewLine != r.TotalLines && r.ViewLine < rows) return 0;
    if (r.TotalLines <= rows) return 0;
    if (r.ViewLine == r.TotalLines) return 1000;   // the live end, after every line of output: no division
    return std::clamp((r.ViewLine - rows) * 1000 / (r.TotalLines - rows), 0, 1000);
}

void PostCommandThumbPos(int position) {
    if (!CoreActive) return;
    Scrollback.LastThumb = static_cast<uint16_t>(position);
    GuiRequest.Code = ReqThumb;
    GuiRequest.Arg0 = 1;
    GuiRequest.Arg1 = static_cast<uint32_t>(position);
    YieldToGui();
}

uint32_t ScrollbackEditMark = 0xFFFFFFFFu;

uint32_t ScrollbackMark() { return Scrollback.Serial; }

void ScrollbackRewind(uint32_t mark) {
    uint32_t n = Scrollback.Serial - mark;
    if (n > ScrollbackSize) n = ScrollbackSize;   // a mark from before a wrap: at most the ring
    while (n-- && Scrollback.Length) RemoveLastByte();
}

void MoveCommandView(int delta) {
    ScrollbackRec& r = Scrollback;
    const int rows = CommandRegionRows();
    if (rows == 0) return;
    const long target = static_cast<long>(r.ViewLine) + delta;
    const int lowest = std::min<int>(rows - 1, r.TotalLines);
    r.ViewLine = static_cast<int16_t>(std::clamp<long>(target, lowest, r.TotalLines));
    RedrawCommandView();
}

void RedrawCommandView() {
    TextScreenRec& s = TextScreen;
    ScrollbackRec& r = Scrollback;
    int top, bottom;
    ContextRows(CtxCommand, top, bottom);
    const int rows = bottom - top;
    if (rows <= 0) return;
    const int total = r.TotalLines;
    const int view = std::clamp<int>(r.ViewLine, std::min(rows - 1, total), total);
    r.ViewLine = static_cast<int16_t>(view);

    const int previous = s.Context;
    const uint16_t attribute = s.Attribute;
    if (previous != CtxCommand) SwitchWindowContext(previous, CtxCommand);
    // The rows above the last show the lines up to the view line; the last row
    // is the unfinished newest line, with the cursor at its end.
    for (int i = 0; i < rows; ++i) BlankRow(top + i);
    for (int i = 0; i < rows - 1; ++i) {
        const int line = view - (rows - 1) + i;
        if (line >= 0) DrawHeldLine(line, top + i);
    }
    // The unfinished line without what the line editor drew of the line it edits.
    int end = r.Length;
    const uint32_t edited = r.Serial - ScrollbackEditMark;
    if (ScrollbackEditMark != 0xFFFFFFFFu && edited <= static_cast<uint32_t>(r.Length)) end = r.Length - static_cast<int>(edited);
    DrawHeldLine(total, bottom - 1, end);
    MarkDirtyRect(0, top, ScreenColumns, bottom);
    if (previous != CtxCommand) {   // the attribute belongs to the drawing in progress
        SwitchWindowContext(CtxCommand, previous);
        s.Attribute = attribute;
    }

    r.Moved = view != total;
    r.ViewPos = r.Moved ? static_cast<uint16_t>((r.OldestStart + LineStartIndex(view)) % ScrollbackSize)
                        : ViewAtLiveEnd;
    r.RedrawnOnce = 1;
    PostCommandThumbPos(ScrollbackThumbPos());
}

uint16_t GetViewLineText(int, char* buffer, int line) {
    buffer[0] = 0;
    uint16_t result = 0;
    if (CodeFocus) {
        if (EngineHooks.CodeViewLineText) result = EngineHooks.CodeViewLineText(buffer, line);
    } else if (line < 0 || line > Scrollback.TotalLines) {
        result = 0xFFFF;
    } else {
        int n = 0;
        for (int i = LineStartIndex(line); i < Scrollback.Length && n < 1023; ++i) {
            const int c = RingAt(i);
            if (c == '\n') break;
            if (c == ChAttrReset) continue;
            if (c == ChAttrSelect) {   // the marker and its selector take no place in the text
                if (i + 1 < Scrollback.Length && RingAt(i + 1) >= 1 && RingAt(i + 1) <= 7) ++i;
                continue;
            }
            buffer[n++] = static_cast<char>(c);
        }
        buffer[n] = 0;
    }
    buffer[1023] = 0;
    std::strncpy(DispatcherBuffer, buffer, sizeof DispatcherBuffer - 1);
    DispatcherBuffer[sizeof DispatcherBuffer - 1] = 0;
    return result;
}

void OnScreenLayoutChanged() {
    if (EngineHooks.RedrawCodeView) EngineHooks.RedrawCodeView();
    if (GuiInputEvent.WindowKind == KindCommand || Scrollback.RedrawnOnce) RedrawCommandView();
    if (EngineHooks.UpdateCaret) EngineHooks.UpdateCaret();
    if (GuiRequest.Code == ReqHandOverView) DirtyRects[0].Bottom = 0;
}

int ScreenRowText(int row, char* out) {
    int n = 0;
    if (row >= 0 && row < ScreenRowsMax) {
        for (int c = 0; c < ScreenColumns; ++c) {
            const uint8_t ch = CellAt(c, row)[0];
            out[c] = static_cast<char>(ch ? ch : ' ');
            if (ch && ch != ' ') n = c + 1;
        }
    }
    out[n] = 0;
    return n;
}
