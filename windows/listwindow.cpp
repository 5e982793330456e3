/*
 * Runs a window that shows a numbered list of lines with a cursor bar, a scroll bar, keyboard
 * control and a text search. Keys, control characters, the wheel and the scroll bar end in the
 * same few cursor and page moves, which change TopItem and CursorRow by the arithmetic of
 * listlogic.h. A move is then shown either by RedrawCursor, which shifts the pixels and paints a
 * few rows, or by UpdateList, which repaints everything. UpdateList first goes back to the saved
 * position, so a move must be saved before it is called. Rows are painted into the pixmap Back
 * from the text and colour code GetLine gives.
 */
#include "windows/listwindow.h"
#include "core/guiprotocol.h"
#include "hostlib/engineops.h"
#include "resources/messages.h"
#include "hostlib/enginereads.h"
#include "uilogic/commandids.h"
#include "uilogic/messagebox.h"
#include "qtbase/qttext.h"
#include "qtbase/dialogbase.h"
#include "windows/codewindows.h"
#include "windows/consolewindow.h"

#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cstdlib>
#include <cstring>


namespace {

// EvSize cuts the row count of a history window to this.
constexpr int HistoryMaxRows = 128;
constexpr uint16_t HistorySearchFlags = 0x8001;   // forward, and the dialog offers no backward search

// The WordStar control characters and what they do.
enum CharAction { ChLineUp, ChLineDown, ChLeft, ChRight, ChPageUp, ChPageDown, ChQuote, ChFind, ChFindNext,
                  ChCycleNext, ChCyclePrevious, ChEnter, ChBreak };
struct CharRow {
    int Character;
    CharAction Action;
};
// EvChar drops characters above 27 before it searches this table, so a row with a larger code
// would never be found.
constexpr CharRow CharTable[] = {
    {5, ChLineUp},    {24, ChLineDown}, {19, ChLeft},       {4, ChRight},           {18, ChPageUp},
    {3, ChPageDown},  {17, ChQuote},    {6, ChFind},        {12, ChFindNext},       {15, ChCycleNext},
    {2, ChCyclePrevious}, {13, ChEnter}, {27, ChBreak},
};

// The list windows' dialog: a label and a combo box of each field, and the
// shell's 了解, ｷｬﾝｾﾙ and ﾍﾙﾌﾟ(&H). Captions and labels are the program's own
// texts (UTF-8); entries and histories are code page 932.
class ListDialog : public ShellDialog {
public:
    // Fields and onOk are kept by reference and must outlive the dialog. Boxes gets one box per
    // field in the same order, as CmOk and Fill pair them by index.
    ListDialog(const DialogSpec& spec, std::vector<DialogField>& fields, const std::function<bool()>& onOk)
        : ShellDialog(MainFrame ? MainFrame->FrameWidget() : nullptr, spec.Caption, spec.HelpContext),
          Fields(fields), OnOk(onOk) {
        setObjectName("ListDialog");
        auto* form = new QFormLayout;
        Body->addLayout(form);
        for (DialogField& f : fields) {
            auto* box = new ZComboBox(this, f.Limit);
            // Typed text must not add itself to the drop-down list, whose entries come from the
            // field's History alone.
            box->setInsertPolicy(QComboBox::NoInsert);
            form->addRow(QString::fromUtf8(f.Label), box);
            Boxes.push_back(box);
        }
        Fill();
    }
    // The typed texts go into the fields before OnOk runs, because the callback takes no arguments
    // and finds the input there.
    void CmOk() override {
        for (size_t i = 0; i < Fields.size(); ++i) Fields[i].Text = Cp932FromQtText(Boxes[i]->currentText());
        if (OnOk()) {
            accept();
            return;
        }
        // Refused: the dialog stays open and the boxes are rebuilt from the fields, so that
        // changes the callback made to texts or histories show.
        Fill();
        if (!Boxes.empty()) Boxes.front()->setFocus();
    }

private:
    void Fill() {
        for (size_t i = 0; i < Fields.size(); ++i) {
            Boxes[i]->clear();
            if (Fields[i].History)
                for (const std::string& entry : *Fields[i].History) Boxes[i]->addItem(QtTextFromCp932(entry));
            // Set after the entries: the first entry added to an empty combo box becomes current
            // and would otherwise stand in place of the field's text.
            Boxes[i]->setEditText(QtTextFromCp932(Fields[i].Text));
        }
    }
    std::vector<DialogField>& Fields;
    const std::function<bool()>& OnOk;
    std::vector<QComboBox*> Boxes;
};

bool RunQtDialog(const DialogSpec& spec, std::vector<DialogField>& fields, const std::function<bool()>& onOk) {
    ListDialog dialog(spec, fields, onOk);
    return ExecDialog(dialog) == QDialog::Accepted;
}

}  // namespace

// Callers go through this variable, so another runner can be put in its place; ResetListDialogs
// brings the Qt dialog back.
DialogRunner RunListDialog = RunQtDialog;
ListWindowDialogsRec ListWindowDialogs;

void ResetListDialogs() {
    RunListDialog = RunQtDialog;
}

// Keeps the newest text first and each text once: adding C to A, B, C gives C, A, B. The order
// matters, as find next takes the front entry as the last text searched for. Empty text is ignored
// and the oldest entries drop off beyond ComboHistorySize.
void AddComboHistory(std::vector<std::string>& history, const std::string& text) {
    if (text.empty()) return;
    std::erase(history, text);
    history.insert(history.begin(), text);
    if (history.size() > ComboHistorySize) history.resize(ComboHistorySize);
}

// The window ---------------------------------------------------------------------------------

TSubWindow::TSubWindow(QWidget* parent, const QString& title, uint16_t kind) : TDVWindow(parent, title, kind, true) {
    ScrollBar->hide();
    // The bar's actions become moves of the list instead of steps of its value, since one of the
    // 1000 thumb steps can stand for many lines. The handlers read the ScrollBar member when they
    // run, so a derived window may put another bar there and pass that bar's signals to this one,
    // as the I/O window does.
    QObject::connect(ScrollBar, &QScrollBar::actionTriggered, ScrollBar, [this](int action) {
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: EvVScroll(SbLineDown, 0); break;
        case QAbstractSlider::SliderSingleStepSub: EvVScroll(SbLineUp, 0); break;
        case QAbstractSlider::SliderPageStepAdd: EvVScroll(SbPageDown, 0); break;
        case QAbstractSlider::SliderPageStepSub: EvVScroll(SbPageUp, 0); break;
        case QAbstractSlider::SliderToMinimum: EvVScroll(SbTop, 0); break;
        case QAbstractSlider::SliderToMaximum: EvVScroll(SbBottom, 0); break;
        default: return;   // a drag: the thumb follows, the list waits for the release
        }
        // Qt applies the slider position after this signal: it is the thumb set here.
        ScrollBar->setSliderPosition(ScrollBar->value());
    });
    QObject::connect(ScrollBar, &QScrollBar::sliderReleased, ScrollBar,
                     [this] { EvVScroll(SbThumbPosition, ScrollBar->sliderPosition()); });
}

// A result of 1 means the row is settled: the base class's line while the core has an error, or an
// empty one past the end of the list. With 0 the buffer is untouched and the derived class has to
// fill it.
uint16_t TSubWindow::GetLine(int row, int line, char* buffer) {
    if (CoreErrorCode != 0) {
        TDVWindow::GetLine(row, line, buffer);
        return 1;
    }
    if (static_cast<uint32_t>(line) >= ItemCount) {
        buffer[0] = 0;
        return 1;
    }
    return 0;
}

// Fills the shared LineText and LineAttr for one row and returns the text's length. With 5
// characters in 10 columns, index 5 keeps its terminating zero, 6 to 9 become blanks and all 10
// cells get the attribute.
int TSubWindow::GetScreenLine(int row) {
    const uint32_t line = TopItem + static_cast<uint32_t>(row);
    // A row past the last line drops the mouse selection state.
    if (line >= ItemCount) MouseState = 0;
    char buffer[LineBufferSize] = {};
    const uint16_t code = GetLine(row, static_cast<int>(line), buffer);
    // The shared row buffer is smaller than a line: a longer line is cut.
    CopyLineText(LineText, sizeof LineText, buffer);
    const int n = static_cast<int>(std::strlen(LineText));
    const int cols = std::min<int>(VisibleCols, sizeof LineText - 1);
    if (n < cols) {
        for (int i = n + 1; i < cols; ++i) LineText[i] = ' ';
        std::memset(LineAttr, code & 0xFF, static_cast<size_t>(cols));
    } else {
        std::memset(LineAttr, code & 0xFF, static_cast<size_t>(n));
    }
    return n;
}

void TSubWindow::DrawLine(int row) {
    // The selection machinery draws rows with their selection; the list paints its own.
    if (MouseState & SelectionShown) TDVWindow::DrawLine(row);
    else PaintLine(row);
}

// Room for the heading and two rows, or for the whole list if it is shorter. With one heading row
// that is 3 rows; a list of 2 lines needs 2, and an empty list still gets 3.
int TSubWindow::MinClientHeight() {
    const uint32_t rows = Header() + 2u;
    return LineHeight * static_cast<int>(ItemCount != 0 && ItemCount < rows ? ItemCount : rows);
}

// Painting ---------------------------------------------------------------------------------------

void TSubWindow::PaintRowText(ZDC& dc, int row, const char* text, const QColor& background, const QColor& textColour) {
    const int n = static_cast<int>(std::min<size_t>(std::strlen(text), VisibleCols));
    // The whole row is filled, not just the text's cells, or the tail of a longer old line would
    // stay visible.
    FillCells(dc, 0, row, VisibleCols, 1, background);
    dc.setPen(textColour);
    DrawCellText(dc, 0, row, text, n, VisibleCols);
}

void TSubWindow::PaintLine(int row) {
    if ((MouseState & SelectionShown) || Back.isNull() || !Layout || row < 0 || row >= VisibleRows) return;
    char buffer[LineBufferSize] = {};
    const uint16_t code = GetLine(row, static_cast<int>(TopItem + static_cast<uint32_t>(row)), buffer);
    // Nothing has been painted yet, so the row keeps its old pixels.
    if (code == ColourNone) return;
    buffer[LineBufferSize - 1] = 0;
    QColor background = LayoutColour(Layout->Colour1), text = LayoutColour(Layout->Colour2);
    if (code == ColourBar) {
        // Stored as row plus one, so that 0 can mean no bar is painted. RedrawCursor and
        // EvMDIActivate use it to find the row to repaint.
        BarRow = static_cast<uint16_t>(row + 1);
        if (Active) {
            // The bar is the inverse of the normal colours, and the mask keeps the result to 24
            // bits: 0xFF0000 becomes 0x00FFFF. An inactive window skips this and shows the
            // cursor's line like the others.
            background = LayoutColour(~Layout->Colour1 & 0xFFFFFF);
            text = LayoutColour(~Layout->Colour2 & 0xFFFFFF);
        }
    } else if (code != ColourText) {
        text = LayoutColour(Layout->Colour3);
    }
    ZClientDC dc(&Back);
    dc.setFont(Font);
    PaintRowText(dc, row, buffer, background, text);
    if (MatchLine != 0 && uint64_t{TopItem} + row + 1 == MatchLine) {
        const QColor matchText = LayoutColour(~Layout->Colour1 & 0xFFFFFF), matchBack = LayoutColour(~Layout->Colour2 & 0xFFFFFF);
        dc.setPen(matchText);
        if (MatchColumn + 1 < VisibleCols) {
            // Cut to what the line still holds after MatchColumn; a line that ends before that
            // column gives zero or less and nothing is marked.
            const int n = std::min<int>(MatchLength, static_cast<int>(std::strlen(buffer)) - MatchColumn);
            if (n > 0) {
                FillCells(dc, MatchColumn, row, n, 1, matchBack);
                DrawCellText(dc, MatchColumn, row, buffer + MatchColumn, n, VisibleCols);
            }
        } else {
            // The match begins at or beyond the last column, so the row's last three cells point
            // to the right instead. In 80 columns this applies from column 79 on, and the sign
            // stands in 77 to 79.
            const int col = VisibleCols >= 3 ? VisibleCols - 3 : 0;
            FillCells(dc, col, row, 3, 1, matchBack);
            DrawCellText(dc, col, row, ">>>", 3, VisibleCols);
        }
    }
    dc.end();
    UpdateCells(0, row, VisibleCols, 1);
}

void TSubWindow::Paint(const QRect& rect) {
    if (Minimized || Back.isNull() || !Layout) return;
    int first = std::max(0, rect.top() / LineHeight);
    // Rounded up so that a partly covered row is painted too: with rows 16 pixels high, a
    // rectangle from 20 to 40 gives first 1 and last 3, thus rows 1 and 2.
    int last = std::min<int>((rect.bottom() + 1 + LineHeight - 1) / LineHeight, VisibleRows);
    // The whole window is being painted, so an old bar row no longer counts. PaintLine notes it
    // again if the cursor's line is in view.
    if (first == 0 && last >= VisibleRows) BarRow = 0;
    if (Kind == KindHistory) first = 0;
    int row = first;
    for (; row < last && uint64_t{TopItem} + row < ItemCount; ++row) PaintLine(row);
    {
        ZClientDC dc(&Back);
        const QColor background = LayoutColour(Layout->Colour1);
        // The loop left row at the first row it did not paint; from there down is only background,
        // either past the last line or below the last whole row.
        if (rect.bottom() + 1 > row * LineHeight)
            dc.fillRect(0, row * LineHeight, Back.width(), Back.height() - row * LineHeight, background);
        const int right = VisibleCols * CharWidth;
        if (rect.right() + 1 > right) dc.fillRect(right, 0, Back.width() - right, Back.height(), background);
    }
    Canvas->update(rect);
}

// Moves a band of Back by dy pixels, down when positive. The strip uncovered by the move keeps its
// old pixels, so the caller has to paint it.
void TSubWindow::ScrollBand(int top, int height, int dy) {
    if (Back.isNull() || height <= 0) return;
    top = std::max(0, top);
    height = std::min(height, Back.height() - top);
    const int bytes = static_cast<int>(Back.bytesPerLine());
    uchar* bits = Back.bits();
    if (dy > 0) {
        // From the bottom up, so that each scan line is read before it is overwritten; the other
        // direction would repeat the first lines through the whole band.
        for (int y = top + height - 1; y >= top + dy; --y)
            std::memcpy(bits + static_cast<ptrdiff_t>(y) * bytes, bits + static_cast<ptrdiff_t>(y - dy) * bytes, bytes);
    } else if (dy < 0) {
        // Moving up reads from below, so here the copy must run from the top down.
        for (int y = top; y < top + height + dy; ++y)
            std::memcpy(bits + static_cast<ptrdiff_t>(y) * bytes, bits + static_cast<ptrdiff_t>(y - dy) * bytes, bytes);
    }
    Canvas->update(0, top, Back.width(), height);
}

// Expects TopItem and CursorRow at their new values and is given the old ones. An unchanged row
// with another top line is taken as a scroll by one line; a changed row repaints the row that had
// the bar. The new position is saved at the end.
void TSubWindow::RedrawCursor(uint16_t oldRow, uint32_t oldTop) {
    if (ItemCount == 0) return;
    MatchMark = 0;
    const uint16_t header = Header();
    if (oldRow == CursorRow && oldTop != TopItem) {
        // 2 when the list moved towards its start, 0 towards its end, so d - 1 is the pixel shift
        // in rows: one down or one up.
        const int d = oldTop > TopItem ? 2 : 0;
        // The cursor stands on the row where the new line comes in. That row is painted last, by
        // the call after the branches.
        const bool edge = (d == 0 && CursorRow + 1 == VisibleRows) || (d == 2 && CursorRow == header);
        if (!edge && BarRow != 0) {
            // Paints the old bar as a plain line before the pixels move, or the shift would carry
            // a copy of it along. For this the list is put back to the old top with no cursor row
            // in view; afterwards an old top of 40 becomes 41 for d 0 and 39 for d 2.
            TopItem = oldTop;
            CursorRow = RowAbove;
            PaintLine(BarRow - 1);
            TopItem = static_cast<uint32_t>(static_cast<int64_t>(oldTop) - (d - 1));
            CursorRow = oldRow;
        }
        // With fewer rows there is nothing to shift, and painting the two rows below is enough.
        if (VisibleRows > header + 2) {
            const int h = LineHeight;
            const int top = (d == 2 ? header + 1 : header) * h;
            ScrollBand(top, (VisibleRows - 1 - header) * h, (d - 1) * h);
            AfterScroll(d);
        }
        if (VisibleRows >= 2) {
            // The shift leaves two rows to paint. With 20 rows and no heading, d 0 moves rows 1 to
            // 18 up into 0 to 17, leaving 18 and 19; d 2 moves them down into 2 to 19, leaving 1
            // and 0.
            PaintLine(d == 2 ? header + 1 : VisibleRows - 2);
            if (!edge) PaintLine(d == 2 ? header : VisibleRows - 1);
            SetThumb();
        }
    } else if (oldRow != CursorRow && BarRow != 0) {
        PaintLine(BarRow - 1);
    }
    // RowAbove is 0xFFFF and fails this test, so a cursor scrolled out of the window is not
    // painted.
    if (CursorRow < VisibleRows) PaintLine(CursorRow);
    SavePosition();
}

// Scroll bar -----------------------------------------------------------------------------------------

void TSubWindow::ShowScrollBar(bool shown) {
    if (!ScrollBar || ScrollBar->isVisible() == shown) return;
    ScrollBar->setVisible(shown);
}

void TSubWindow::SetThumb() {
    // State 3 means the list needs its bar; otherwise there is no thumb to place.
    if (ScrollBarState != 3 || !ScrollBar) return;
    const QSignalBlocker block(ScrollBar);
    ScrollBar->setValue(ListThumb(*this, VisibleRows));
}

// Position changes that were not saved are lost here. A nonzero rescale decides anew whether the
// bar is needed, which also happens when the list has shrunk and the cursor had to move to its
// last line.
void TSubWindow::UpdateList(int rescale) {
    if (ListRestorePosition(*this, VisibleRows)) rescale = 1;
    if (rescale) {
        if (ListNeedsScrollBar(*this, VisibleRows)) {
            if (ScrollBarState == 0 && ScrollBar) {
                const QSignalBlocker block(ScrollBar);
                ScrollBar->setRange(0, ThumbRange);
            }
            ScrollBarState = 3;
        } else {
            // Only the shown bit goes. The state becomes 1, not 0, so the range is not set again
            // when the bar comes back.
            ScrollBarState &= static_cast<uint16_t>(~2);
        }
        ShowScrollBar(ScrollBarState & 2);
    }
    Repaint();
    SetThumb();
}

void TSubWindow::EvVScroll(int code, int position) {
    // The cursor keeps its screen row while the list moves under it; if that row is past the last
    // line, UpdateList corrects it.
    const uint16_t noted = CursorRow;
    int rescale = 0;
    switch (code) {
    case SbLineUp: ScrollLineUp(); return;
    case SbLineDown: ScrollLineDown(); return;
    case SbPageUp:
        if (Kind == KindHistory) {
            UpdateList(PageUp());
            return;
        }
        rescale = PageUp();
        break;
    case SbPageDown:
        if (Kind == KindHistory) {
            UpdateList(PageDown());
            return;
        }
        rescale = PageDown();
        break;
    case SbThumbPosition: TopItem = ListTopFromThumb(ItemCount, VisibleRows, position); break;
    case SbThumbTrack: return;
    case SbTop: TopItem = 0; break;
    case SbBottom:
        if (Kind == KindHistory) {   // its line count is an estimate: it finds its last page itself
            UpdateList(3);
            return;
        }
        TopItem = ListLastTop(ItemCount, VisibleRows);
        break;
    default: return;
    }
    if (VisibleRows >= ItemCount) TopItem = 0;
    CursorRow = noted;
    // Must come before UpdateList, which would otherwise return to the place before the scroll.
    SavePosition();
    UpdateList(rescale);
}

void TSubWindow::EvMouseWheel(int lines) {
    for (int i = 0; i < std::abs(lines); ++i) EvVScroll(lines < 0 ? SbLineUp : SbLineDown, 0);
}

// Cursor moves -------------------------------------------------------------------------------------------

int TSubWindow::CursorDown() {
    ListCursorDown(*this, VisibleRows);
    return 0;
}

int TSubWindow::CursorUp() { return ListCursorUp(*this, Header()); }

int TSubWindow::PageDown() {
    if (CursorRow == 0 && Header()) CursorRow = Header();
    const uint16_t noted = CursorRow;
    // On the last row each CursorDown has to scroll, so the loop moves the list by one page of
    // data rows, 19 lines for 20 rows with one heading row. At the end of the list further steps
    // are refused.
    CursorRow = static_cast<uint16_t>(VisibleRows - 1);
    int result = 0;
    for (int i = 0; i < VisibleRows - Header(); ++i) result |= CursorDown();
    CursorRow = noted;
    SavePosition();
    return result;
}

int TSubWindow::PageUp() {
    const uint16_t noted = CursorRow;
    CursorRow = 0;
    int result = 0;
    for (int i = 0; i < VisibleRows - Header(); ++i) result |= CursorUp();
    CursorRow = noted;
    SavePosition();
    return result;
}

void TSubWindow::LineDown() {
    if (IsMinimizedNow()) return;
    const uint16_t oldRow = CursorRow;
    const uint32_t oldTop = TopItem;
    CursorDown();
    RedrawCursor(oldRow, oldTop);
}

void TSubWindow::LineUp() {
    if (IsMinimizedNow()) return;
    const uint16_t oldRow = CursorRow;
    const uint32_t oldTop = TopItem;
    const int reachedTop = CursorUp();
    // Saved here because the UpdateList branch goes back to the saved position; RedrawCursor would
    // save it by itself.
    SavePosition();
    if (reachedTop == 0) RedrawCursor(oldRow, oldTop);
    else UpdateList(1);
}

void TSubWindow::CursorRight() {
    if (ColumnCount == 0) return;
    uint16_t oldRow = CursorRow;
    const uint32_t oldTop = TopItem;
    ++ColumnCursor;
    bool redraw = true;
    if (ColumnCursor >= ColumnCount) {
        CursorDown();
        if (CursorRow != oldRow || TopItem != oldTop) {
            ColumnCursor = 0;
        } else {
            // There is no next line, so the cursor stays in the last column and nothing is
            // redrawn.
            --ColumnCursor;
            redraw = false;
        }
    } else {
        // A row that differs from the cursor's makes RedrawCursor repaint the bar's row although
        // only the column changed.
        oldRow = RowAbove;
    }
    if (redraw && AfterCursorMove(0) == 0) RedrawCursor(oldRow, oldTop);
    SavePosition();
}

void TSubWindow::CursorLeft() {
    if (ColumnCount == 0) return;
    uint16_t oldRow = CursorRow;
    const uint32_t oldTop = TopItem;
    bool redraw = true;
    if (ColumnCursor == 0) {
        CursorUp();
        // Past the first column the cursor goes to the last column of the line above; on the first
        // line it stays.
        if (CursorRow != oldRow || TopItem != oldTop) ColumnCursor = static_cast<uint16_t>(ColumnCount - 1);
        else redraw = false;
    } else {
        --ColumnCursor;
        oldRow = RowAbove;
    }
    if (redraw && AfterCursorMove(0) == 0) RedrawCursor(oldRow, oldTop);
    SavePosition();
}

void TSubWindow::GotoItem() {
    if (MatchLine == 0) return;
    const uint16_t oldRow = CursorRow;
    // True means the top line did not change, so the current TopItem serves as the old one and
    // only the bar has to move.
    if (ListGoto(*this, MatchLine - 1, VisibleRows, Header())) RedrawCursor(oldRow, TopItem);
    else UpdateList(0);
}

int TSubWindow::ScrollLineUp() {
    const uint16_t oldRow = CursorRow;
    const uint32_t oldTop = TopItem;
    // Put on the first data row, CursorUp can only scroll. An unchanged TopItem afterwards means
    // the list already stood at its start.
    CursorRow = Header();
    CursorUp();
    if (TopItem == oldTop) {
        CursorRow = oldRow;
        return 0;
    }
    CursorRow = static_cast<uint16_t>(oldRow + 1);
    RedrawCursor(CursorRow, oldTop);
    TDVWindow::ScrollLineUp();
    return 1;
}

int TSubWindow::ScrollLineDown() {
    const uint16_t oldRow = CursorRow;
    const uint32_t oldTop = TopItem;
    CursorRow = static_cast<uint16_t>(VisibleRows - 1);
    CursorDown();
    if (TopItem == oldTop) {
        CursorRow = oldRow;
        return 0;
    }
    // The line kept moves up one row. From row 0 the result wraps to 0xFFFF, which is RowAbove.
    CursorRow = static_cast<uint16_t>(oldRow - 1);
    RedrawCursor(CursorRow, oldTop);
    TDVWindow::ScrollLineDown();
    return 1;
}

void TSubWindow::EndSelection() {
    // Scrolling can leave the cursor outside the window; it comes back to the nearest data row,
    // the first from above or the last from below.
    if (CursorRow == RowAbove) CursorRow = static_cast<uint16_t>(Header());
    else if (CursorRow >= VisibleRows) CursorRow = static_cast<uint16_t>(VisibleRows - 1);
    SavePosition();
}

// Size and activation ---------------------------------------------------------------------------------------

void TSubWindow::EvSize(int sizeType) {
    const uint16_t oldRows = VisibleRows;
    TDVWindow::EvSize(sizeType);
    if (Minimized) return;
    if (Kind == KindHistory && VisibleRows > HistoryMaxRows) VisibleRows = HistoryMaxRows;
    // Compared after the history limit, so a history window that stays at its maximum keeps its
    // position.
    if (VisibleRows != oldRows) ListResize(*this, VisibleRows);
    AfterCursorMove(1);
    UpdateList(1);
}

void TSubWindow::EvMDIActivate(bool activated) {
    WaitForBreak();
    // Set before the repaint, because PaintLine picks the bar's colours by Active.
    Active = activated ? 1 : 0;
    if (BarRow != 0 && ItemCount != 0 && !IsMinimizedNow()) PaintLine(BarRow - 1);
    TDVWindow::EvMDIActivate(activated);
}

// Keys ---------------------------------------------------------------------------------------------------------

void TSubWindow::EvKeyDown(UiKey key, int letter) {
    // The base class gets each key first. If it marks the key as taken, or a selection is shown,
    // the list does not act on it.
    TDVWindow::EvKeyDown(key, letter);
    if (KeyModifiers == HotKeyTaken || (MouseState & SelectionShown)) return;
    switch (key) {
    case HkHome:
    case HkClear:
        if (CurrentCodeWindow) ActivateDebugWindow(static_cast<TDVWindow*>(CurrentCodeWindow)->Kind);
        break;
    case HkPageUp: UpdateList(PageUp()); break;
    case HkPageDown: UpdateList(PageDown()); break;
    case HkUp: LineUp(); break;
    case HkDown: LineDown(); break;
    case HkLeft: CursorLeft(); break;
    case HkRight: CursorRight(); break;
    case HkInsert:
        if (KeyModifiers & ModCtrl) CmCopyPage();
        else OnIns();
        break;
    case HkDelete: OnDel(); break;
    case HkF1: OnF1(); break;
    case HkF2: OnF2(); break;
    case HkF3: OnF3(); break;
    case HkF4: OnF4(); break;
    case HkF5: OnF5(); break;
    case HkF6: OnF6(); break;
    case HkF7: OnF7(); break;
    case HkF8: OnF8(); break;
    case HkF9: OnF9(); break;
    case HkF10:
        // Stands in for a right click a third of the way across, at the top of the row below the
        // cursor: for 80 columns at cell 27.
        if (KeyModifiers == ModAlt) EvRButtonDown((VisibleCols / 3 + 1) * CharWidth, (CursorRow + 1) * LineHeight, 0);
        else OnF10();
        break;
    case HkEscape: EvChar(27); break;   // ESC reaches the windows as a key only
    default: break;
    }
}

void TSubWindow::EvChar(int ch) {
    if (MouseState & SelectionShown) return;
    // The prefix holds for one character: it is cleared before the lookup, so an unrelated
    // character cancels it. Character 17 followed by 18 goes to the first line, while 18 alone
    // goes one page up.
    const uint16_t quoted = QuotePrefix;
    QuotePrefix = 0;
    if (ch < 0 || ch > 27) return;
    const CharRow* row = std::find_if(std::begin(CharTable), std::end(CharTable),
                                      [ch](const CharRow& r) { return r.Character == ch; });
    if (row == std::end(CharTable)) return;
    switch (row->Action) {
    case ChLineUp: LineUp(); break;
    case ChLineDown: LineDown(); break;
    case ChLeft: CursorLeft(); break;
    case ChRight: CursorRight(); break;
    case ChPageUp:
        if (quoted) EvVScroll(SbTop, 0);
        else UpdateList(PageUp());
        break;
    case ChPageDown:
        if (quoted) EvVScroll(SbBottom, 0);
        else UpdateList(PageDown());
        break;
    case ChQuote: QuotePrefix = 1; break;
    case ChFind: FindFromKeyboard(0); break;
    case ChFindNext: FindFromKeyboard(1); break;
    case ChCycleNext: CycleDebugWindow(0); break;
    case ChCyclePrevious: CycleDebugWindow(1); break;
    // Enter acts as a double click; the modifiers value 0xFFFF tells EvLButtonDblClk that no mouse
    // was involved.
    case ChEnter: EvLButtonDblClk(0, 0, 0xFFFF); break;
    case ChBreak: PostRunKey(RunForceBreak); break;
    }
}

// Search ---------------------------------------------------------------------------------------------------------

void TSubWindow::FindFromKeyboard(int next) {
    if (Kind == KindHistory) {
        if (!TraceIsReadable()) {
            ShowStatusString(StsCommandUnavailable);
            return;
        }
    } else if (!CommandMayTouchTarget()) {
        return;
    }
    FindText(next);
}

void TSubWindow::FindText(int options) {
    // The history window finds forward only (its dialog offers no other
    // direction), and its line count is an estimate: only the end of the
    // trace ends its search.
    const bool history = Kind == KindHistory;
    if (history) SearchFlags = HistorySearchFlags;
    if (SearchText(options, TopItem + CursorRow, history ? 0 : ItemCount) == 1) {
        GotoItem();
        // The row was painted with its match while MatchLine was set. Clearing it now means the
        // next paint of that row shows it plain, while MatchMark still remembers the line.
        MatchMark = MatchLine;
        MatchLine = 0;
    }
}

bool TSubWindow::DoCommand(int command) {
    switch (command) {
    case CmFind: FindText(0); return true;
    case CmFindNext: FindText(1); return true;
    default: return false;
    }
}

ListCommandState TSubWindow::QueryCommand(int command) {
    const bool findable = Kind == KindHistory ? TraceIsReadable() != 0 : !TargetRunsNow();
    switch (command) {
    case CmFind: return {findable, false};
    // Needs a last text to repeat, the front entry of the history.
    case CmFindNext: return {findable && !FindHistory.empty() && !FindHistory.front().empty(), false};
    default: return {};
    }
}

// Mouse ------------------------------------------------------------------------------------------------------------

void TSubWindow::EvLButtonUp(int x, int y, uint16_t modifiers) {
    if ((MouseState & 1) && AnchorRow >= Header()) {
        const uint16_t oldRow = CursorRow;
        const uint32_t oldTop = TopItem;
        // Goes to the pressed row one step at a time, so the moves keep the list's limits: from
        // row 3 to row 7 is four steps down, and below the last line the cursor stays on that
        // line.
        for (int row = CursorRow; row < AnchorRow; ++row) CursorDown();
        for (int row = CursorRow; row > AnchorRow; --row) CursorUp();
        RedrawCursor(oldRow, oldTop);
    }
    TDVWindow::EvLButtonUp(x, y, modifiers);
}

void TSubWindow::EvLButtonDblClk(int x, int y, uint16_t modifiers) {
    // A double click on a row other than the pressed one is first played as a single click there,
    // so that the cursor is on the row before a derived window acts on it.
    if (modifiers != 0xFFFF && y / LineHeight != AnchorRow) {
        MouseState = 0;
        TDVWindow::EvLButtonDown(x, y, 0);
        EvLButtonUp(x, y, 0);
    }
    MouseState = 0;
}
