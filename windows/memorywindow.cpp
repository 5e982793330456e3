#include "windows/memorywindow.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/guiprotocol.h"
#include "core/report.h"
#include "core/syslayer.h"
#include "target/runcontrol.h"
#include "uilogic/listlogic.h"

namespace {

constexpr uint32_t UnitByte = 0, UnitShortFloat = 3, UnitLongFloat = 4, UnitExtFloat = 5, UnitAscii = 6;
constexpr uint8_t RadixHex = 0, RadixDecimal = 3;
constexpr int DialogTextLimit = 30;

// Units per line a count may ask for, by unit kind.
uint32_t MaxUnitsPerLine(uint32_t kind) {
    if (kind == UnitAscii) return 128;
    if (kind >= UnitShortFloat && kind <= UnitExtFloat) return 1;
    return 32;
}

// Letter keys of the window and their commands.
struct LetterCommand {
    char Letter;
    int Command;
};
constexpr LetterCommand LetterCommands[] = {
    {'B', CmMemoryBytes}, {'W', CmMemoryWords}, {'D', CmMemoryDoubleWords}, {'S', CmMemoryShortFloats}, {'F', CmMemoryShortFloats}, {'L', CmMemoryLongFloats}, {'C', CmMemoryAscii},
    {'6', CmMemoryHex}, {'H', CmMemoryHex}, {'1', CmMemoryDecimal}, {'A', CmMemoryAddress}, {'E', CmMemoryChange},
};

struct UnitCommand {
    int Command;
    uint32_t Kind;
};
constexpr UnitCommand UnitCommands[] = {{CmMemoryBytes, 0}, {CmMemoryWords, 1}, {CmMemoryDoubleWords, 2}, {CmMemoryShortFloats, 3}, {CmMemoryLongFloats, 4}, {CmMemoryAscii, 6}};

}  // namespace

TMemoryWindow::TMemoryWindow(QWidget* parent, const QString& title) : TSubWindow(parent, title, KindMemory) {
    TwoRowScroll = 0;
    View.Radix = RadixHex;
    View.Items = 16;
    View.UnitIndex = UnitByte;
    View.ColumnWidth = 2;
    View.UnitSize = 1;
    View.Recompute = 1;
    uint32_t first = 0, last = 0xFFFFFFFF;
    FindAccessibleRange(0xFFFFFFFF, &first, &last);
    View.Start = first;
    Recount(first, last);
    ColumnCount = 16;
    ApplyLayout(0);
}

// The line count of a range: a one-byte line over the whole map has one
// line more than the count can hold, and the last line is left out.
void TMemoryWindow::Recount(uint32_t first, uint32_t last) {
    const uint64_t bytes = static_cast<uint16_t>(LineBytes() ? LineBytes() : 16);
    ItemCount = static_cast<uint32_t>(std::min<uint64_t>((uint64_t{last} - first) / bytes + 1, 0xFFFFFFFFu));
}

void TMemoryWindow::ColumnLayout() {
    ColumnCount = static_cast<uint16_t>(View.Items);
    const MemoryLineLayout l = MemoryLayoutOf(View.UnitIndex, View.Items, View.ColumnWidth);
    UnitGap = static_cast<uint16_t>(l.UnitGap);
    MiddleUnit = l.MiddleUnit < 0 ? 0xFFFF : static_cast<uint16_t>(l.MiddleUnit);
}

MemoryLineLayout TMemoryWindow::LineLayout() const {
    MemoryLineLayout l = MemoryLayoutOf(View.UnitIndex, View.Items, View.ColumnWidth);
    l.AddressWidth = AddressWidth;
    l.UnitGap = UnitGap;
    l.MiddleUnit = MiddleUnit == 0xFFFF ? -1 : MiddleUnit;
    return l;
}

uint16_t TMemoryWindow::GetLine(int row, int line, char* buffer) {
    if (TSubWindow::GetLine(row, line, buffer)) return ColourText;
    const uint32_t relayout = View.Recompute;
    char work[LineBufferSize] = {};
    DumpToBuffer(work, line, &View, FirstColumn);
    if (CoreErrorCode) {
        TDVWindow::GetLine(row, line, buffer);
        return ColourText;
    }
    if (row == RowSearch) {
        CopyLineText(buffer, LineBufferSize, work);
        return 0;
    }
    if (relayout) ColumnLayout();
    if (FirstColumn == 0) {
        CopyLineText(buffer, LineBufferSize, work);
    } else {
        const size_t n = std::strlen(work);
        const size_t from = static_cast<size_t>(MemoryLineCut(LineLayout(), FirstColumn));
        const size_t head = std::min<size_t>(AddressWidth, n);
        std::memcpy(buffer, work, head);
        buffer[head] = 0;
        if (from < n) CopyLineText(buffer + head, LineBufferSize - head, work + from);
    }
    return row == CursorRow ? ColourBar : ColourText;
}

int TMemoryWindow::UnitColumn() const { return MemoryUnitCell(LineLayout(), FirstColumn, ColumnCursor); }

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
        BarRow = static_cast<uint16_t>(row + 1);
        const int col = UnitColumn();
        const int width = static_cast<int>(View.ColumnWidth);
        if (col >= 0 && col < n) {
            const int cut = std::min(width, n - col);
            std::memcpy(CursorUnitText, buffer + col, static_cast<size_t>(cut));
            CursorUnitText[cut] = 0;
            if (Active) {
                FillCells(dc, col, row, cut, 1, LayoutColour(~Layout->Colour1 & 0xFFFFFF));
                dc.setPen(LayoutColour(~Layout->Colour2 & 0xFFFFFF));
                DrawCellText(dc, col, row, buffer + col, cut, VisibleCols);
            }
        }
    }
    if (MatchLine != 0 && uint64_t{TopItem} + row + 1 == MatchLine) {
        int shift = FirstColumn * static_cast<int>(UnitGap + View.ColumnWidth);
        if (MiddleUnit <= FirstColumn) ++shift;
        const int col = MatchColumn - shift;
        dc.setPen(background);
        if (col >= 0 && col + 1 < VisibleCols) {
            const int cut = std::min<int>(MatchLength, n - col);
            if (cut > 0) {
                FillCells(dc, col, row, cut, 1, text);
                DrawCellText(dc, col, row, buffer + col, cut, VisibleCols);
            }
        } else if (col >= 0) {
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
    if (LineAttr[0] == ColourBar) {
        std::memset(LineAttr, ColourText, VisibleCols);
        const int col = UnitColumn();
        for (int i = 0; i < static_cast<int>(View.ColumnWidth) && col + i < static_cast<int>(sizeof LineAttr); ++i)
            if (col + i >= 0) LineAttr[col + i] = ColourBar;
    }
    return n;
}

int TMemoryWindow::AfterCursorMove(int mode) {
    const int unitCells = static_cast<int>(UnitGap + View.ColumnWidth);
    if (mode == 1) {
        int units = unitCells > 0 ? (VisibleCols - AddressWidth - 1) / unitCells : 1;
        units = std::clamp<int>(units, 1, std::max<int>(1, static_cast<int>(View.Items)));
        VisibleUnits = static_cast<uint16_t>(units);
    }
    const int step = std::max(1, VisibleUnits / 3);
    const uint16_t before = FirstColumn;
    while (ColumnCursor < FirstColumn) FirstColumn = FirstColumn > step ? static_cast<uint16_t>(FirstColumn - step) : 0;
    while (ColumnCursor >= FirstColumn + VisibleUnits) FirstColumn = static_cast<uint16_t>(FirstColumn + step);
    if (FirstColumn == before) return 0;
    if (mode == 0) UpdateList(0);
    return 1;
}

void TMemoryWindow::GotoItem() {
    const int unitCells = static_cast<int>(UnitGap + View.ColumnWidth);
    if (MatchColumn <= AddressWidth) ColumnCursor = 0;
    else
        ColumnCursor = static_cast<uint16_t>(std::min<int>((MatchColumn - AddressWidth + UnitGap) / unitCells,
                                                            std::max(0, ColumnCount - 1)));
    AfterCursorMove(0);
    TSubWindow::GotoItem();
}

void TMemoryWindow::EvLButtonUp(int x, int y, uint16_t modifiers) {
    if (MouseState & 1) {
        const int unitCells = static_cast<int>(UnitGap + View.ColumnWidth);
        const int col = std::max<int>(AnchorCol, AddressWidth);
        ColumnCursor = static_cast<uint16_t>(
            std::min<int>((col - AddressWidth) / unitCells + FirstColumn, static_cast<int>(View.Items) - 1));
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

int TMemoryWindow::SetAddress(uint32_t address, uint32_t count) {
    uint32_t first = 0, last = 0;
    if (!FindAccessibleRange(address, &first, &last)) {
        SetStatusMessage(MsgBusError, StatusMessage);
        return 0;
    }
    if (count != 0) {
        if (count > MaxUnitsPerLine(View.UnitIndex)) {
            SetStatusMessage(MsgBadData, StatusMessage);
            return 0;
        }
        View.Items = count;
    }
    const uint16_t length = static_cast<uint16_t>(View.Items * View.UnitSize);
    if (length == 0) return 0;
    View.Start = first + address % length;
    Recount(first, last);
    SavedTopItem = (address - first) / length;
    SavedCursorRow = 0;
    const uint32_t lastTop = ItemCount - VisibleRows;
    if (SavedTopItem > lastTop) {
        SavedCursorRow = static_cast<uint16_t>(SavedTopItem - lastTop);
        SavedTopItem = lastTop;
    }
    ColumnCursor = FirstColumn = 0;
    View.Recompute = 1;
    UpdateList(0);
    AfterCursorMove(1);
    return 1;
}

void TMemoryWindow::SetUnit(uint32_t kind) {
    if (!CheckNotRunning() || kind == View.UnitIndex) return;
    const uint32_t top = View.Start + TopItem * LineBytes();
    View.UnitIndex = kind;
    Relayout(top);
}

void TMemoryWindow::SetRadix(uint8_t radix) {
    if (!CheckNotRunning() || radix == View.Radix) return;
    const uint32_t top = View.Start + TopItem * LineBytes();
    View.Radix = radix;
    Relayout(top);
}

// The units per line of the new unit or radix, with the top line at the same address.
void TMemoryWindow::Relayout(uint32_t top) {
    View.Items = 0;
    View.Recompute = 2;
    char scratch[LineBufferSize];
    DumpToBuffer(scratch, 0, &View, 0);
    ColumnLayout();
    TopItem = SavedTopItem = (top - View.Start) / LineBytes();
    uint32_t first = 0, last = 0;
    if (!FindAccessibleRange(top, &first, &last)) {
        ItemCount = 0;
        SetStatusMessage(MsgBusError, StatusMessage);
    } else {
        Recount(first, last);
    }
    ColumnCursor = FirstColumn = 0;
    UpdateList(0);
    AfterCursorMove(1);
}

void TMemoryWindow::GetEditTarget(std::string* address, std::string* data) {
    EditAddress = View.Start + ColumnCursor * View.UnitSize;
    if (BarRow != 0) EditAddress += (BarRow - 1 + TopItem) * LineBytes();
    char text[16];
    std::snprintf(text, sizeof text, "%08X", EditAddress);
    *address = text;
    *data = std::string(CursorUnitText, strnlen(CursorUnitText, View.ColumnWidth));
    while (!data->empty() && data->front() == ' ') data->erase(data->begin());
}

bool TMemoryWindow::AddressOk(const std::string& address, const std::string& count) {
    AddComboHistory(AddressHistory, address);
    const std::string text = address + "," + count.substr(0, DialogTextLimit - 1);
    if (RunCoreService(text.c_str(), SvcAddressValue) != 0) return false;
    return SetAddress(GuiRequest.Arg0, GuiRequest.Arg1) == 1;
}

void TMemoryWindow::AddressDialog() {
    if (!CheckNotRunning()) return;
    std::vector<DialogField> fields = {
        {"ｱﾄﾞﾚｽ(&A)", AddressHistory.empty() ? "" : AddressHistory.front(), &AddressHistory, DialogTextLimit},
        {"表示列数(&C)", std::to_string(View.Items), nullptr, DialogTextLimit},
    };
    RunListDialog({103, "ｱﾄﾞﾚｽ指定", 1066}, fields, [&] { return AddressOk(fields[0].Text, fields[1].Text); });
}

bool TMemoryWindow::DataOk(std::string* address, std::string* data) {
    const std::string addressText = address->substr(0, DialogTextLimit - 1), dataText = data->substr(0, DialogTextLimit - 1);
    AddComboHistory(AddressHistory, addressText);
    AddComboHistory(DataHistory, dataText);
    if (RunCoreService(addressText.c_str(), SvcAddressValue) != 0) return false;
    const uint32_t at = GuiRequest.Arg0;
    GuiRequest.Arg1 = View.Radix == RadixHex ? 16 : 10;
    GuiRequest.Arg2 = View.UnitIndex;
    // An address outside the memory map is refused as the commands refuse it.
    uint32_t first = 0, last = 0;
    if (!FindAccessibleRange(at, &first, &last)) {
        SetStatusMessage(MsgBusError, StatusMessage);
        return false;
    }
    const int refused = RunCoreService(dataText.c_str(), SvcMemoryEdit);
    if (refused != 0 || GuiRequest.Arg3 == 0) return false;
    const uint32_t written = GuiRequest.Arg3;
    if (at != EditAddress && SetAddress(at, 0) == 0) return false;
    for (uint32_t i = 0; View.UnitSize && i < written / View.UnitSize; ++i) CursorRight();
    Repaint();
    GetEditTarget(address, data);
    return true;
}

void TMemoryWindow::DataDialog() {
    if (!CheckNotRunning() || View.UnitIndex == UnitAscii) return;
    std::string address, data;
    GetEditTarget(&address, &data);
    std::vector<DialogField> fields = {
        {"ﾃﾞｰﾀ(&D)", data, &DataHistory, DialogTextLimit},
        {"ｱﾄﾞﾚｽ(&A)", address, &AddressHistory, DialogTextLimit},
    };
    // A repeated-entry dialog: OK writes and offers the next unit; only Cancel closes it.
    RunListDialog({104, "ﾃﾞｰﾀ設定", 1027}, fields, [&] {
        DataOk(&fields[1].Text, &fields[0].Text);
        return false;
    });
}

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

ListCommandState TMemoryWindow::QueryCommand(int command) {
    const bool stopped = !(TargetRunState & 1);
    for (const UnitCommand& u : UnitCommands)
        if (u.Command == command) return {stopped, View.UnitIndex == u.Kind};
    switch (command) {
    case CmMemoryHex: return {stopped && View.UnitIndex <= 2, View.Radix == RadixHex};
    case CmMemoryDecimal: return {stopped && View.UnitIndex <= 2, View.Radix == RadixDecimal};
    case CmMemoryAddress: return {stopped, false};
    case CmMemoryChange: return {stopped && View.UnitIndex != UnitAscii, false};
    default: return TSubWindow::QueryCommand(command);
    }
}

void ShowMemoryAt(uint32_t address, uint32_t count) {
    if (auto* w = dynamic_cast<TMemoryWindow*>(WindowTable[KindMemory])) w->SetAddress(address, count);
}
