/*
 * Shows target memory as a scrollable dump and lets the user pick units, radix and address or
 * overwrite a unit. Mem produces the line text and the layout numbers, while the window keeps the
 * column cursor, the sideways scroll in FirstColumn and the list position. Keys, menu commands and
 * double clicks meet in DoCommand, which leads to a setter or a dialog. A new address, unit or
 * radix resets the columns, then runs UpdateList and AfterCursorMove(1). PaintLine records the
 * marked unit's text and row, and GetEditTarget later reads them, so the data dialog depends on
 * what was last painted.
 */
#include "windows/memorywindow.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/guiprotocol.h"
#include "hostlib/engineops.h"
#include "hostlib/enginereads.h"
#include "hostlib/enginewrites.h"
#include "hostlib/memoryops.h"

namespace {

constexpr uint32_t UnitAscii = MemoryUnitAscii;
constexpr uint8_t RadixHex = MemoryRadixHex, RadixDecimal = MemoryRadixDecimal;
constexpr int DialogTextLimit = 30;

// Letter keys of the window and their commands.
struct LetterCommand {
    char Letter;
    int Command;
};
// Two letters may lead to one command, as S and F do. EvChar upper-cases the key first, so the
// entries must be capitals.
constexpr LetterCommand LetterCommands[] = {
    {'B', CmMemoryBytes}, {'W', CmMemoryWords}, {'D', CmMemoryDoubleWords}, {'S', CmMemoryShortFloats}, {'F', CmMemoryShortFloats}, {'L', CmMemoryLongFloats}, {'C', CmMemoryAscii},
    {'6', CmMemoryHex}, {'H', CmMemoryHex}, {'1', CmMemoryDecimal}, {'A', CmMemoryAddress}, {'E', CmMemoryChange},
};

struct UnitCommand {
    int Command;
    uint32_t Kind;
};
// Kind is the value stored in Mem.Dump.UnitIndex; QueryCommand compares against it for the check
// mark and treats 0 to 2 as the kinds that take a radix.
constexpr UnitCommand UnitCommands[] = {{CmMemoryBytes, 0}, {CmMemoryWords, 1}, {CmMemoryDoubleWords, 2}, {CmMemoryShortFloats, 3}, {CmMemoryLongFloats, 4}, {CmMemoryAscii, 6}};

}  // namespace

TMemoryWindow::TMemoryWindow(QWidget* parent, const QString& title) : TSubWindow(parent, title, KindMemory) {
    TwoRowScroll = 0;
    Mem.Start(&ItemCount);
    ColumnCount = 16;
    ApplyLayout(0);
}

// Keeps ColumnCount equal to the units per line in Mem.Dump.Items before Mem works out its own
// columns.
void TMemoryWindow::ColumnLayout() {
    ColumnCount = static_cast<uint16_t>(Mem.Dump.Items);
    Mem.ColumnLayout();
}

uint16_t TMemoryWindow::GetLine(int row, int line, char* buffer) {
    if (TSubWindow::GetLine(row, line, buffer)) return ColourText;
    // Copied before DumpLine runs, so the decision below rests on the state before the call,
    // whatever the call does to the flag.
    const uint32_t relayout = Mem.Dump.Recompute;
    const std::string dump = Mem.DumpLine(static_cast<uint32_t>(line), FirstColumn);
    if (CoreErrorCode) {
        TDVWindow::GetLine(row, line, buffer);
        return ColourText;
    }
    // A search gets the line before ShownText fits it to the sideways scroll. MatchColumn
    // therefore counts cells of the unscrolled line, and PaintLine has to subtract the scrolled
    // part.
    if (row == RowSearch) {
        CopyLineText(buffer, LineBufferSize, dump.c_str());
        return 0;
    }
    if (relayout) ColumnLayout();
    CopyLineText(buffer, LineBufferSize, Mem.ShownText(dump, FirstColumn).c_str());
    return row == CursorRow ? ColourBar : ColourText;
}

// The cell is a position in the scrolled row, and callers must expect one outside it: PaintLine
// and GetScreenLine both test for a negative value.
int TMemoryWindow::UnitColumn() const { return MemoryUnitCell(Mem.LineLayout(), FirstColumn, ColumnCursor); }

void TMemoryWindow::PaintLine(int row) {
    if ((MouseState & 0x000E) || Back.isNull() || !Layout || row < 0 || row >= VisibleRows) return;
    char buffer[LineBufferSize] = {};
    const uint16_t code = GetLine(row, static_cast<int>(TopItem + static_cast<uint32_t>(row)), buffer);
    if (code == ColourNone) return;
    const QColor background = LayoutColour(Layout->Colour1), text = LayoutColour(Layout->Colour2);
    ZClientDC dc(&Back);
    dc.setFont(Font);
    PaintRowText(dc, row, buffer, background, text);
    const int n = static_cast<int>(std::strlen(buffer));
    if (code != ColourText) {
        // Stored as row + 1 so that 0 can mean no marked row; GetEditTarget relies on this.
        BarRow = static_cast<uint16_t>(row + 1);
        const int col = UnitColumn();
        const int width = static_cast<int>(Mem.Dump.ColumnWidth);
        if (col >= 0 && col < n) {
            const int cut = std::min(width, n - col);
            // The text is kept even when the window is not active, because GetEditTarget offers it
            // as the dialog's initial data. Only the highlight below depends on Active.
            std::memcpy(CursorUnitText, buffer + col, static_cast<size_t>(cut));
            CursorUnitText[cut] = 0;
            if (Active) {
                FillCells(dc, col, row, cut, 1, LayoutColour(~Layout->Colour1 & 0xFFFFFF));
                dc.setPen(LayoutColour(~Layout->Colour2 & 0xFFFFFF));
                DrawCellText(dc, col, row, buffer + col, cut, VisibleCols);
            }
        }
    }
    // MatchLine counts from 1 and 0 means no match. The sum is widened to 64 bits so that a large
    // TopItem cannot wrap round to a false hit.
    if (MatchLine != 0 && uint64_t{TopItem} + row + 1 == MatchLine) {
        // Turns the match's column in the full line into a cell of the scrolled row. With
        // FirstColumn 2, a gap of 1 and a width of 2 the shift is 6, so a match at column 20 is
        // drawn at cell 14. One more cell goes once MiddleUnit is at or left of the first shown
        // unit.
        int shift = FirstColumn * static_cast<int>(Mem.UnitGap + Mem.Dump.ColumnWidth);
        if (Mem.MiddleUnit <= FirstColumn) ++shift;
        const int col = MatchColumn - shift;
        dc.setPen(background);
        if (col >= 0 && col + 1 < VisibleCols) {
            const int cut = std::min<int>(MatchLength, n - col);
            if (cut > 0) {
                FillCells(dc, col, row, cut, 1, text);
                DrawCellText(dc, col, row, buffer + col, cut, VisibleCols);
            }
        } else if (col >= 0) {
            // The match starts too far right to be drawn, so an inverted ">>>" in the last three
            // cells points towards it. A match scrolled off to the left gets no mark.
            const int at = VisibleCols >= 3 ? VisibleCols - 3 : 0;
            FillCells(dc, at, row, 3, 1, text);
            DrawCellText(dc, at, row, ">>>", 3, VisibleCols);
        }
    }
    dc.end();
    UpdateCells(0, row, VisibleCols, 1);
}

int TMemoryWindow::GetScreenLine(int row) {
    const int n = TSubWindow::GetScreenLine(row);
    // The base class marks the row as a bar, but here the bar is one unit wide. The row is reset
    // to plain text and just the unit's cells are marked again, with both ends checked against
    // LineAttr.
    if (LineAttr[0] == ColourBar) {
        std::memset(LineAttr, ColourText, VisibleCols);
        const int col = UnitColumn();
        for (int i = 0; i < static_cast<int>(Mem.Dump.ColumnWidth) && col + i < static_cast<int>(sizeof LineAttr); ++i)
            if (col + i >= 0) LineAttr[col + i] = ColourBar;
    }
    return n;
}

// Scrolls sideways until the column cursor is in view and returns 1 if FirstColumn changed. Mode 1
// first recomputes how many units fit, which is needed after a change of unit width; mode 0 also
// redraws, while other modes leave that to the caller.
int TMemoryWindow::AfterCursorMove(int mode) {
    const int unitCells = static_cast<int>(Mem.UnitGap + Mem.Dump.ColumnWidth);
    if (mode == 1) {
        // With 80 columns, an address width of 8, a gap of 1 and a unit width of 2 this gives 71 /
        // 3 = 23, which is then clamped to the units per line, for example 16.
        int units = unitCells > 0 ? (VisibleCols - Mem.AddressWidth - 1) / unitCells : 1;
        units = std::clamp<int>(units, 1, std::max<int>(1, static_cast<int>(Mem.Dump.Items)));
        VisibleUnits = static_cast<uint16_t>(units);
    }
    // Scrolling goes by a third of the visible units. With 10 visible the step is 3, so moving the
    // cursor from unit 9 to unit 10 changes FirstColumn from 0 to 3.
    const int step = std::max(1, VisibleUnits / 3);
    const uint16_t before = FirstColumn;
    while (ColumnCursor < FirstColumn) FirstColumn = FirstColumn > step ? static_cast<uint16_t>(FirstColumn - step) : 0;
    while (ColumnCursor >= FirstColumn + VisibleUnits) FirstColumn = static_cast<uint16_t>(FirstColumn + step);
    if (FirstColumn == before) return 0;
    if (mode == 0) UpdateList(0);
    return 1;
}

void TMemoryWindow::GotoItem() {
    const int unitCells = static_cast<int>(Mem.UnitGap + Mem.Dump.ColumnWidth);
    // A match inside the address part selects the first unit. Otherwise the column is divided by
    // the cells per unit: with an address width of 8, a gap of 1 and a unit width of 2, column 12
    // gives (12 - 8 + 1) / 3 = unit 1.
    if (MatchColumn <= Mem.AddressWidth) ColumnCursor = 0;
    else
        ColumnCursor = static_cast<uint16_t>(std::min<int>((MatchColumn - Mem.AddressWidth + Mem.UnitGap) / unitCells,
                                                            std::max(0, ColumnCount - 1)));
    AfterCursorMove(0);
    TSubWindow::GotoItem();
}

void TMemoryWindow::EvLButtonUp(int x, int y, uint16_t modifiers) {
    if (MouseState & 1) {
        const int unitCells = static_cast<int>(Mem.UnitGap + Mem.Dump.ColumnWidth);
        // A click on the address counts as one on the first shown unit. FirstColumn is added below
        // because the clicked cell belongs to the scrolled row, and the result is capped at the
        // line's last unit.
        const int col = std::max<int>(AnchorCol, Mem.AddressWidth);
        ColumnCursor = static_cast<uint16_t>(
            std::min<int>((col - Mem.AddressWidth) / unitCells + FirstColumn, static_cast<int>(Mem.Dump.Items) - 1));
        // On an unchanged row the click may have moved just the column, so the row is redrawn
        // here.
        if (AnchorRow == CursorRow) RedrawCursor(RowAbove, TopItem);
    }
    TSubWindow::EvLButtonUp(x, y, modifiers);
}

void TMemoryWindow::EvLButtonDblClk(int x, int y, uint16_t modifiers) {
    TSubWindow::EvLButtonDblClk(x, y, modifiers);
    DoCommand(CmMemoryChange);
}

void TMemoryWindow::EvChar(int ch) {
    if (MouseState & 0x000E) return;
    const int upper = std::toupper(ch);
    for (const LetterCommand& l : LetterCommands)
        if (l.Letter == upper) {
            QuotePrefix = 0;
            DoCommand(l.Command);
            return;
        }
    TSubWindow::EvChar(ch);
}

// Returns 1 when the address is shown and 0 when it is refused. Place answers 0 for success, a
// positive number for a message to show, and a negative one for a refusal without a message. The
// window's position is not touched until Place has accepted.
int TMemoryWindow::SetAddress(uint32_t address, uint32_t count) {
    MemoryPlace place;
    const int refused = Mem.Place(address, count, VisibleRows, &place);
    if (refused > 0) ShowStatusMessage(static_cast<MessageNumber>(refused));
    if (refused != 0) return 0;
    ItemCount = place.ItemCount;
    SavedTopItem = place.Top;
    SavedCursorRow = place.CursorRow;
    ColumnCursor = FirstColumn = 0;
    UpdateList(0);
    AfterCursorMove(1);
    return 1;
}

void TMemoryWindow::SetUnit(uint32_t kind) {
    if (!CommandMayTouchTarget() || kind == Mem.Dump.UnitIndex) return;
    // Taken before UnitIndex changes, so that the address is the one the top line has under the
    // old layout. SetRadix keeps the same order.
    const uint32_t top = Mem.LineAddress(TopItem);
    Mem.Dump.UnitIndex = kind;
    Relayout(top);
}

void TMemoryWindow::SetRadix(uint8_t radix) {
    if (!CommandMayTouchTarget() || radix == Mem.Dump.Radix) return;
    const uint32_t top = Mem.LineAddress(TopItem);
    Mem.Dump.Radix = radix;
    Relayout(top);
}

// The units per line of the new unit or radix, with the top line at the same address.
void TMemoryWindow::Relayout(uint32_t top) {
    MemoryPlace place;
    // The returned place is applied even when the address is not mapped; the bus error message is
    // shown in addition.
    const bool mapped = Mem.Relayout(top, &place);
    ColumnCount = static_cast<uint16_t>(Mem.Dump.Items);
    TopItem = SavedTopItem = place.Top;
    ItemCount = place.ItemCount;
    if (!mapped) ShowStatusMessage(MsgBusError);
    ColumnCursor = FirstColumn = 0;
    UpdateList(0);
    AfterCursorMove(1);
}

void TMemoryWindow::GetEditTarget(std::string* address, std::string* data) {
    // Unit offset plus line offset. With Start 0x1000, units of 2 bytes, column 3, BarRow 2,
    // TopItem 4 and 16 bytes per line, this is 0x1000 + 6 + 5 * 16 = 0x1056. DataOk later compares
    // the result with the address entered.
    EditAddress = Mem.Dump.Start + ColumnCursor * Mem.Dump.UnitSize;
    if (BarRow != 0) EditAddress += (BarRow - 1 + TopItem) * LineBytes();
    char text[16];
    std::snprintf(text, sizeof text, "%08X", EditAddress);
    *address = text;
    *data = std::string(CursorUnitText, strnlen(CursorUnitText, Mem.Dump.ColumnWidth));
    while (!data->empty() && data->front() == ' ') data->erase(data->begin());
}

bool TMemoryWindow::AddressOk(const std::string& address, const std::string& count) {
    AddComboHistory(AddressHistory, address);
    const std::string text = address + "," + count.substr(0, DialogTextLimit - 1);
    if (RunWindowService(SvcAddressValue, text.c_str()) == 0) return SetAddress(GuiRequest.Arg0, GuiRequest.Arg1) == 1;
    // Not an address as the commands take one: a C expression as "?" takes
    // it (&params[2].value), or the status bar says why it is none.
    uint32_t at = 0;
    if (const uint16_t why = MemoryAddressOf(address, &at)) {
        ShowStatusMessage(static_cast<MessageNumber>(why));
        return false;
    }
    TakeStatusWord();
    // The first attempt failed as a whole, so the count is parsed again behind a dummy address of
    // 0. Only Arg1 of the answer is used; the address comes from the expression.
    const std::string countOnly = "0," + count.substr(0, DialogTextLimit - 1);
    if (RunWindowService(SvcAddressValue, countOnly.c_str()) != 0) return false;
    return SetAddress(at, GuiRequest.Arg1) == 1;
}

void TMemoryWindow::AddressDialog() {
    if (!CommandMayTouchTarget()) return;
    std::vector<DialogField> fields = {
        {"ｱﾄﾞﾚｽ(&A)", AddressHistory.empty() ? "" : AddressHistory.front(), &AddressHistory, DialogTextLimit},
        {"表示列数(&C)", std::to_string(Mem.Dump.Items), nullptr, DialogTextLimit},
    };
    // The handler reads the texts from fields by reference, so it sees what the user has entered
    // at each OK.
    RunListDialog({103, "ｱﾄﾞﾚｽ指定", 1066}, fields, [&] { return AddressOk(fields[0].Text, fields[1].Text); });
}

bool TMemoryWindow::DataOk(std::string* address, std::string* data) {
    const std::string addressText = address->substr(0, DialogTextLimit - 1), dataText = data->substr(0, DialogTextLimit - 1);
    AddComboHistory(AddressHistory, addressText);
    AddComboHistory(DataHistory, dataText);
    if (RunWindowService(SvcAddressValue, addressText.c_str()) != 0) return false;
    // GuiRequest carries both the answer of this service and the arguments of the next one, so the
    // address is saved before Arg1 and Arg2 are filled for the edit.
    const uint32_t at = GuiRequest.Arg0;
    GuiRequest.Arg1 = Mem.Dump.Radix == RadixHex ? 16 : 10;
    GuiRequest.Arg2 = Mem.Dump.UnitIndex;
    // An address outside the memory map is refused as the commands refuse it.
    uint32_t first = 0, last = 0;
    if (!AccessibleRangeOf(at, &first, &last)) {
        ShowStatusMessage(MsgBusError);
        return false;
    }
    const int refused = RunWindowService(SvcMemoryEdit, dataText.c_str());
    if (refused != 0 || GuiRequest.Arg3 == 0) return false;
    const uint32_t written = GuiRequest.Arg3;
    // When the user typed another address, the window moves there first, so that the steps below
    // start from the unit just written.
    if (at != EditAddress && SetAddress(at, 0) == 0) return false;
    // Moves past what was written: 4 bytes in units of 2 make two steps. A UnitSize of 0 skips the
    // loop and so avoids a division by zero.
    for (uint32_t i = 0; Mem.Dump.UnitSize && i < written / Mem.Dump.UnitSize; ++i) CursorRight();
    // Must come before GetEditTarget, which takes the next unit's text and row from what PaintLine
    // recorded.
    Repaint();
    GetEditTarget(address, data);
    return true;
}

void TMemoryWindow::DataDialog() {
    if (!CommandMayTouchTarget() || Mem.Dump.UnitIndex == UnitAscii) return;
    std::string address, data;
    GetEditTarget(&address, &data);
    std::vector<DialogField> fields = {
        {"ﾃﾞｰﾀ(&D)", data, &DataHistory, DialogTextLimit},
        {"ｱﾄﾞﾚｽ(&A)", address, &AddressHistory, DialogTextLimit},
    };
    // A repeated-entry dialog: OK writes and offers the next unit; only Cancel closes it.
    RunListDialog({104, "ﾃﾞｰﾀ設定", 1027}, fields, [&] {
        // The dialog lists the data first, DataOk takes the address first. On success both fields
        // are overwritten with the next unit's values; on failure they keep the user's entries.
        DataOk(&fields[1].Text, &fields[0].Text);
        return false;
    });
}

// True means the command belongs to this window, not that it took effect: the setters and dialogs
// return early when CommandMayTouchTarget refuses.
bool TMemoryWindow::DoCommand(int command) {
    for (const UnitCommand& u : UnitCommands)
        if (u.Command == command) {
            SetUnit(u.Kind);
            return true;
        }
    switch (command) {
    case CmMemoryHex: SetRadix(RadixHex); return true;
    case CmMemoryDecimal: SetRadix(RadixDecimal); return true;
    case CmMemoryAddress: AddressDialog(); return true;
    case CmMemoryChange: DataDialog(); return true;
    default: return TSubWindow::DoCommand(command);
    }
}

// The window's own commands are enabled only while the target is stopped. The radix also needs
// unit kinds 0 to 2, and changing data needs a unit other than ASCII.
ListCommandState TMemoryWindow::QueryCommand(int command) {
    const bool stopped = !TargetRunsNow();
    for (const UnitCommand& u : UnitCommands)
        if (u.Command == command) return {stopped, Mem.Dump.UnitIndex == u.Kind};
    switch (command) {
    case CmMemoryHex: return {stopped && Mem.Dump.UnitIndex <= 2, Mem.Dump.Radix == RadixHex};
    case CmMemoryDecimal: return {stopped && Mem.Dump.UnitIndex <= 2, Mem.Dump.Radix == RadixDecimal};
    case CmMemoryAddress: return {stopped, false};
    case CmMemoryChange: return {stopped && Mem.Dump.UnitIndex != UnitAscii, false};
    default: return TSubWindow::QueryCommand(command);
    }
}

void ShowMemoryAt(uint32_t address, uint32_t count) {
    // The cast gives null when the slot is empty or holds another window type, and the request is
    // then dropped.
    if (auto* w = dynamic_cast<TMemoryWindow*>(WindowTable[KindMemory])) w->SetAddress(address, count);
}
