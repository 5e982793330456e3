/*
 * Runs the debugger core from window events and shows its text screen. An event handler fills
 * GuiInputEvent or queues a key, then calls RunCore, which resumes the core, repaints what it
 * marked dirty and dispatches the request it left through a table of Serve functions. Requests
 * carry arguments and answers in the shared GuiRequest, so a handler finishes before the core gets
 * its next turn. Drawing goes into the Back image, and the canvas copies that to the screen with
 * the caret laid on top. CaretWindow, CommandWindow and CurrentCodeWindow tell which window a
 * request or the caret belongs to.
 */
#include "windows/consolewindow.h"

#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/strings.h"
#include "hostlib/engineops.h"
#include "hostlib/screenops.h"
#include "hostlib/enginereads.h"
#include "hostlib/enginewrites.h"
#include "hostlib/keyqueue.h"
#include "hostlib/requests.h"
#include "qtbase/dialogbase.h"
#include "qtbase/qttext.h"
#include "uilogic/consoleview.h"
#include "uilogic/messagebox.h"
#include "uilogic/projectfile.h"
#include "windows/codewindows.h"
#include "windows/historywindow.h"
#include "windows/memorywindow.h"
#include "windows/moduledialog.h"
#include "windows/windowdialogs.h"
#include "core/guiprotocol.h"

TMainWindow* CaretWindow = nullptr;
bool (*FindDialogHook)(TDVWindow*, std::string*) = nullptr;
std::vector<std::string> FindHistory;

namespace {

constexpr int FindHistorySize = 30;
constexpr uint16_t ExitQuestionString = 803;

// Scroll-bar actions and the event codes they become.
struct ScrollActionRow {
    int Action;
    uint16_t EventCode;
};
// An action without a row here, such as SliderNoAction, is dropped by the constructor's loop and
// never reaches the core.
constexpr ScrollActionRow ScrollActions[] = {
    {QAbstractSlider::SliderSingleStepSub, EvLineUp}, {QAbstractSlider::SliderSingleStepAdd, EvLineDown},
    {QAbstractSlider::SliderPageStepSub, 0x8003},   {QAbstractSlider::SliderPageStepAdd, 0x8001},
    {QAbstractSlider::SliderToMinimum, 0x8005},     {QAbstractSlider::SliderToMaximum, 0x8006},
    {QAbstractSlider::SliderMove, 0x8008},
};

// The text of MessageBuffer without one leading line feed and leading blanks.
std::string MessageText() {
    const char* p = CoreMessageText();
    if (*p == '\n') ++p;
    while (*p == ' ') ++p;
    return p;
}

// Shows the core's message in one of three forms: a yes/no question, an error with the exit
// question added, or a plain error. The question form returns early, so the exit handling below
// applies to the two error forms.
void ServeMessageBox() {
    std::string text = MessageText();
    const bool quitQuestion = ExitQuestionIsOpen();
    if (quitQuestion) {
        text += "\n";
        text += LoadString(ExitQuestionString);
    }
    if (CoreAsksQuestion()) {
        const int answer = ShowMessageBox(text.c_str(), "DELVARO", BoxYesNo | BoxIconInformation);
        // Anything but AnswerNo counts as yes.
        AnswerCoreQuestion(answer != AnswerNo);
        return;
    }
    unsigned style = BoxIconExclamation | BoxTaskModal;
    // The second button, Cancel, is the default, so pressing Enter without reading does not end
    // the program.
    if (quitQuestion) style |= BoxOkCancel | BoxDefButton2;
    const int answer = ShowMessageBox(text.c_str(), "DELVARO ERROR", style);
    if (quitQuestion) {
        if (answer == AnswerOk) {
            RequestExit();
            MarkCoreWaitingForKey();
            if (MainFrame) MainFrame->CloseFrame();
        } else {
            CancelExit();
        }
    } else if (answer != AnswerOk) {
        CancelExit();
    }
}

}  // namespace

// Keeps the newest text first, because SearchText repeats a search with FindHistory.front(). A
// text already listed moves up instead of appearing twice: {a, b, c} with c added becomes {c, a,
// b}. A 31st text pushes out the oldest.
void AddFindHistory(const std::string& text) {
    if (text.empty()) return;
    std::erase(FindHistory, text);
    FindHistory.insert(FindHistory.begin(), text);
    if (FindHistory.size() > FindHistorySize) FindHistory.resize(FindHistorySize);
}

// The find dialog of the windows: the shell's, unless a test installed its own.
bool RunFindDialog(TDVWindow* owner, std::string* pattern) {
    if (FindDialogHook) return FindDialogHook(owner, pattern);
    return RunShellFindDialog(owner, pattern);
}

// Qt emits actionTriggered after sliderPosition has moved but before value follows, so the handler
// must read sliderPosition() to give the core the new place.
TMainWindow::TMainWindow(QWidget* parent, const QString& title, uint16_t kind) : TDVWindow(parent, title, kind, true) {
    connect(ScrollBar, &QAbstractSlider::actionTriggered, this, [this](int action) {
        for (const ScrollActionRow& row : ScrollActions)
            if (row.Action == action) {
                EvVScroll(row.EventCode, ScrollBar->sliderPosition());
                return;
            }
    });
    // Letting go of the thumb is no slider action, so it has its own signal and sends the final
    // position as a separate event.
    connect(ScrollBar, &QAbstractSlider::sliderReleased, this,
            [this] { EvVScroll(EvThumbPosition, ScrollBar->sliderPosition()); });
}

int TMainWindow::ScreenRowOf(int windowRow) const {
    return ConsoleScreenRow(IsCodeWindow(), windowRow);
}

// The mode is ignored. SearchText reads a result of 0xFFFF as the end of the text, which is what
// stops a search that was given a very large end line.
uint16_t TMainWindow::GetLine(int, int line, char* buffer) {
    return ConsoleLineText(buffer, static_cast<uint16_t>(line));
}

void CopyScreenRows(const TMainWindow* window, char* text, uint8_t* attrs, int firstRow, int lastRow, int width) {
    ConsoleRows(window->IsCodeWindow(), text, attrs, firstRow, lastRow, width);
}

// Fills the shared LineText and LineAttr, so the result holds just until the next call for any
// window. Callers that need two rows must copy the first. The length leaves out trailing blanks.
int TMainWindow::GetScreenLine(int row) {
    CopyScreenRows(this, LineText, LineAttr, row, row + 1, 0);
    return static_cast<int>(std::strlen(LineText));
}

// The core scrolls the view; whether it moved shows in the rows' texts.
int TMainWindow::ScrollLineUp() { return ScrollByCore(EvLineUp); }
int TMainWindow::ScrollLineDown() { return ScrollByCore(EvLineDown); }

// Sends one scroll event and compares the rows' texts from before and after. SelectTo takes 0 as
// the end of the view and stops extending the selection there. LineText and LineAttr are
// overwritten on the way.
int TMainWindow::ScrollByCore(uint16_t code) {
    const auto rows = [this] {
        std::string all;
        for (int r = 0; r < VisibleRows; ++r) {
            CopyScreenRows(this, LineText, LineAttr, r, r + 1, 0);
            all += LineText;
            // The separator keeps row borders in the comparison: rows "ab" and "" give a different
            // string from "a" and "b".
            all += '\n';
        }
        return all;
    };
    const std::string before = rows();
    GuiInputEvent.KeyCode = code;
    GuiInputEvent.WindowKind = Kind;
    RunCore();
    return rows() != before ? 1 : 0;
}

// Tells the core that the code view loses its focus while the mouse selects; EndSelection gives it
// back, so the two calls must stay paired. The command window needs neither.
void TMainWindow::BeginSelection() {
    if (Kind == KindCommand) return;
    GuiInputEvent.KeyCode = EvCodeFocusLost;
    GuiInputEvent.WindowKind = Kind;
    RunCore();
}

void TMainWindow::EndSelection() {
    if (Kind == KindCommand) return;
    GuiInputEvent.KeyCode = EvCodeFocusGained;
    GuiInputEvent.WindowKind = Kind;
    RunCore();
}

void TMainWindow::EvSize(int sizeType) {
    // The base method ends in Repaint, and Paint returns while this is set. Without it the rows
    // would be drawn before the limits below are applied and the core knows the new size.
    SizeChanging = 1;
    TDVWindow::EvSize(sizeType);
    SizeChanging = 0;
    if (Minimized) return;
    // The core's panes have fixed upper limits, so a larger window is cut to them before its size
    // is handed over.
    VisibleRows = static_cast<uint16_t>(std::min<int>(VisibleRows, ConsoleMaxRows));
    VisibleCols = static_cast<uint16_t>(std::min<int>(VisibleCols, ConsoleMaxColumns));
    // Until the screen and the core are both there, no pane can be resized, and repainting is all
    // that is done.
    if (!TextScreenReady() || !CoreIsStarted()) {
        Repaint();
        return;
    }
    if (IsCodeWindow()) {
        SetCodePaneSize(VisibleCols, VisibleRows);
    } else {
        SetCommandPaneSize(VisibleCols, VisibleRows);
    }
    ScrollBar->show();
    LayoutPanesFor(static_cast<WindowKind>(Kind));
    GuiInputEvent.WindowKind = Kind;
    RelayoutPanesKeepingStartupText();
    Repaint();
}

// KeyModifiers set to ModCtrlAlt marks the key as used up: KeyPressed looks at it after this call
// and then sends no characters. Each early exit here relies on that mark. A stored key is posted
// either as a character or as a key code, never both: with a character the code goes in as 0.
void TMainWindow::EvKeyDown(UiKey key, int letter) {
    // A key while pasted text is still being typed drops the rest of it and
    // is swallowed; ESC also goes on to break the command the text started.
    if (TypeAheadPending()) {
        DropTypeAhead();
        if (key != HkEscape) {
            KeyModifiers = ModCtrlAlt;   // swallowed: no character follows
            return;
        }
    }
    TDVWindow::EvKeyDown(key, letter);
    // The base class has already used the key, for example Ctrl+Tab to change windows or Ctrl+0 to
    // Ctrl+3 to load a layout.
    if (KeyModifiers == ModCtrlAlt) return;
    bool passes = true;
    const bool restricted = Minimized || SelectionInProgress();
    const KeyEventFields f = TranslateConsoleKey(key, restricted, &passes);
    if (!passes) {
        KeyModifiers = ModCtrlAlt;   // dropped without resuming the core
        return;
    }
    ShowCaretState(1);
    if (key == HkF10 && KeyModifiers == ModAlt) {
        // Alt+F10: the context menu near the caret; the core is not resumed.
        const int x = (CaretCol + 1) * CharWidth;
        const int y = ActiveWindowKind == KindCommand ? (CaretRow - CommandPaneFirstRow() + 1) * LineHeight
                                                      : CaretRow * LineHeight;
        EvRButtonDown(x, y, 0xFFFF);
        KeyModifiers = ModCtrlAlt;
        return;
    }
    // A key the core has not taken yet is not replaced: this one waits behind it.
    if (f.Stored) PostKeyEvent(f.Character, f.Character ? 0 : f.KeyCode, KeyModifiers);
    else if (!WaitingKeyCount()) GuiInputEvent.Modifiers = KeyModifiers;
    // The core gets its turn even when the key was not stored.
    RunCore();
}

// KeyReleased records the modifiers before calling this. The core gets a turn on release too, so
// it sees Shift, Ctrl or Alt go up without waiting for another key.
void TMainWindow::EvKeyUp() {
    KeyModifiers = GetModifierState();
    if (KeyModifiers == ModCtrlAlt) return;
    GuiInputEvent.Modifiers = KeyModifiers;
    RunCore();
}

// Called once per byte, so a double-byte character of code page 932 arrives as two events: 0x82
// and 0xA0 for one kana, in that order. Input is ignored while the mouse selects.
void TMainWindow::EvChar(int ch) {
    if (SelectionInProgress()) return;
    PostKeyEvent(static_cast<uint16_t>(ch & 0xFF), 0, KeyModifiers);
    RunCore();
}

// Writes the event straight into GuiInputEvent instead of the key queue, so the fields must be
// complete before RunCore. The thumb is a position in the scroll bar's range of 0 to 1000.
void TMainWindow::EvVScroll(int eventCode, int thumb) {
    GuiInputEvent.ThumbPosition = static_cast<uint16_t>(thumb);
    GuiInputEvent.KeyCode = static_cast<uint16_t>(eventCode);
    GuiInputEvent.WindowKind = Kind;
    RunCore();
}

// Gives the core one turn per line. A notch towards the user has an angle delta of -120, which
// wheelEvent turns into lines = 3, so three EvLineDown events follow.
void TMainWindow::EvMouseWheel(int lines) {
    if (SelectionInProgress()) return;
    for (int i = 0; i < std::abs(lines); ++i)
        EvVScroll(lines < 0 ? EvLineUp : EvLineDown, ScrollBar ? ScrollBar->sliderPosition() : 0);
}

void TMainWindow::EvSetFocus() {
    if (CoreErrorCode & 0x8000) return;
    // A running target is stopped first, as the focus switch below needs a turn of the core.
    WaitForBreak();
    // SwitchCodeFocus takes no side as an argument, so it is called just when the core's cursor is
    // in the other pane. EvMDIActivate makes the same test, and whichever comes second finds
    // nothing left to switch.
    if (CoreIsStarted() && IsCodeWindow() != CodeViewHasCursor()) {
        SwitchCodeFocus();
        RunCore();
    }
    CaretWindow = this;
    // Forgetting the old cell makes PlaceCaret set the caret afresh; with an unchanged cell it
    // would return early. CaretWindow has to be set before, or PlaceCaret does nothing.
    CaretCol = CaretRow = 0xFFFF;
    PlaceCaret();
    CaretShown = SelectionInProgress() ? 0 : 1;
    Canvas->update();
}

void TMainWindow::EvKillFocus() {
    // Another console window may already have taken the caret in its own EvSetFocus, and its claim
    // must not be wiped out.
    if (CaretWindow == this) CaretWindow = nullptr;
    Canvas->update();
}

void TMainWindow::EvMDIActivate(bool activated) {
    WaitForBreak();
    // The core changes panes before the base class repaints the window and records it as the
    // active kind.
    if (activated && CoreIsStarted() && IsCodeWindow() != CodeViewHasCursor()) {
        SwitchCodeFocus();
        RunCore();
    }
    TDVWindow::EvMDIActivate(activated);
}

void TMainWindow::EvLButtonDown(int x, int y, uint16_t modifiers) {
    ShowCaretState(0);
    TDVWindow::EvLButtonDown(x, y, modifiers);
}

void TMainWindow::EvLButtonUp(int x, int y, uint16_t modifiers) {
    // The base class clears MouseState first. In the other order ShowCaretState would still see a
    // selection in progress and leave the caret hidden.
    TDVWindow::EvLButtonUp(x, y, modifiers);
    ShowCaretState(1);
}

// The caret ----------------------------------------------------------------------------

void TMainWindow::PlaceCaret() {
    if (CaretWindow != this) return;
    const uint16_t col = GuiInputEvent.CaretColumn, row = GuiInputEvent.CaretRow;
    if (col == 0xFFFF) {
        if (CaretCol != 0xFFFF) Canvas->update();
        CaretCol = CaretRow = 0xFFFF;
        return;
    }
    const ConsoleCaret caret = ConsoleCaretCell(IsCodeWindow(), col, row);
    const uint16_t newRow = caret.Row, newCol = caret.Column;
    if (newCol == CaretCol && newRow == CaretRow) return;
    // Both the old and the new cell are updated. The caret is never drawn into Back, so repainting
    // the old cell from Back is enough to remove it.
    if (CaretCol != 0xFFFF) UpdateCells(CaretCol, CaretRow, 1, 1);
    CaretCol = newCol;
    CaretRow = newRow;
    if (CaretCol != 0xFFFF) UpdateCells(CaretCol, CaretRow, 1, 1);
}

// Changes visibility without moving the caret. During a selection the state is left alone, and a
// request to show is refused while the core has no caret column.
void TMainWindow::ShowCaretState(int show) {
    if (CaretWindow != this || SelectionInProgress()) return;
    const uint16_t state = show && GuiInputEvent.CaretColumn != 0xFFFF ? 1 : 0;
    if (state == CaretShown) return;
    CaretShown = state;
    if (CaretCol != 0xFFFF) UpdateCells(CaretCol, CaretRow, 1, 1);
}

void TMainWindow::DrawCaret(QPainter& p) {
    if (CaretWindow != this || !CaretShown || CaretCol == 0xFFFF || CaretRow == 0xFFFF) return;
    // XOR with white inverts the cell, so black becomes white and the text under the caret stays
    // readable. The canvas copies Back into the area before each call, so no second XOR is needed
    // to erase.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.fillRect(CaretCol * CharWidth, CaretRow * LineHeight, CharWidth, LineHeight, Qt::white);
}

// Resuming the core --------------------------------------------------------------------

void TMainWindow::RunCore() {
    if (CoreErrorCode || !CoreIsStarted()) return;
    if (GuiRequest.Code == 0) {
        // Keys typed while the core was busy go in one after another as it
        // takes each.
        do {
            // The inner loop repeats until bit 0 of CoreWaitState is set. The outer one goes round
            // again for each waiting key handed over. A confirmed exit leaves at once, without
            // touching the caret or the title.
            do {
                ResumeCoreTurn();
                ProcessGuiRequest();
                if (ExitIsConfirmed()) return;
            } while (!(CoreWaitState & 1) && CoreIsStarted());
        } while (GuiRequest.Code == 0 && CoreIsStarted() && HandOverWaitingKey());
        // With bit 2 set the caret stays where it was.
        if (!(CoreWaitState & 4)) PlaceCaret();
    }
    if (CurrentCodeWindow) CurrentCodeWindow->SetTitle();
}

// Index 0 is the command pane and 1 the code pane; a nonzero Arg0 puts a scroll in the code pane.
// A dirty rectangle with Bottom 0 is empty. A window that is absent or minimized is skipped and
// its pane is not marked as painted.
void RepaintDirtyRegions() {
    TMainWindow* windows[2] = {CommandWindow, CurrentCodeWindow};
    for (int i = 0; i < 2; ++i) {
        TMainWindow* w = windows[i];
        const ScreenRectRead d = DirtyScreenRect(i == 1);
        const bool scroll = GuiRequest.Code == ReqScroll && (GuiRequest.Arg0 != 0) == (i == 1);
        if (!w || w->Minimized || (d.Bottom == 0 && GuiRequest.Code != ReqScroll)) continue;
        // Drawn before the scroll, so these cells are carried along when ScrollPane moves the
        // pixels.
        if (d.Bottom != 0) w->DrawCells(d.Left, d.Top, d.Right, d.Bottom);
        if (scroll) w->ScrollPane(static_cast<int>(GuiRequest.Arg1), static_cast<int>(GuiRequest.Arg2),
                                  static_cast<int>(GuiRequest.Arg3));
        MarkScreenPanePainted(i == 1);
    }
}

void TMainWindow::ScrollPane(int a, int b, int c) {
    if (Back.isNull() || Minimized) return;
    const int top = std::min(a, b);
    const int bandTop = top * LineHeight, bandBottom = (c + 1) * LineHeight;
    if (bandBottom <= bandTop) return;
    const int dy = (b - a) * LineHeight;
    // The band's rows move in place, clipped to the band and the image.
    const int height = std::min(bandBottom, Back.height());
    const int from = std::max(bandTop, bandTop - dy), to = from + dy, rows = std::min(height, height - dy) - from;
    if (rows > 0 && to >= 0 && to + rows <= Back.height()) {
        const qsizetype line = Back.bytesPerLine();
        uchar* bits = Back.bits();
        // Source and destination overlap, so this must be memmove and not memcpy.
        std::memmove(bits + to * line, bits + from * line, static_cast<size_t>(rows) * line);
    }
    {
        ZClientDC dc(&Back);
        const int uncovered = b > a ? top : c;
        dc.fillRect(0, uncovered * LineHeight, Back.width(), LineHeight, LayoutColour(Layout->Colour1));
    }
    Canvas->update(0, bandTop, Back.width(), bandBottom - bandTop);
    GuiInputEvent.CaretColumn = 0;
    PlaceCaret();
}

// Maps a screen attribute to a pair of layout colours. TDVWindow::DrawLine, which also draws this
// window's rows during a selection, has a mapping of its own, so a new attribute has to be
// considered in both. The complement for 0x60 is masked to 24 bits: 0x800000 gives 0x7FFFFF.
void TMainWindow::SetTextColors(ZDC&, int attr, QColor* background, QColor* text) {
    const QColor c1 = LayoutColour(Layout->Colour1), c2 = LayoutColour(Layout->Colour2),
                 c3 = LayoutColour(Layout->Colour3);
    switch (attr) {
    case 3: *background = c1, *text = c3; break;
    case 0x20:
    case 0x30: *background = c3, *text = c1; break;
    case 0x60:
        *background = LayoutColour(~Layout->Colour1 & 0xFFFFFF);
        *text = LayoutColour(~Layout->Colour2 & 0xFFFFFF);
        break;
    case 0x70: *background = c2, *text = c1; break;
    default: *background = c1, *text = c2; break;
    }
    LastAttr = static_cast<uint16_t>(attr);
}

void TMainWindow::DrawCells(int left, int top, int right, int bottom) {
    // Before the first Paint there is no complete picture for single cells to be added to.
    if (!Painted || Back.isNull()) return;
    // Clips the screen rectangle to this pane and turns its rows into window rows; zero rows means
    // that nothing of it is visible here.
    const ConsoleBand band = ConsoleDirtyBand(IsCodeWindow(), left, top, right, bottom, VisibleCols);
    if (band.Rows == 0) return;
    const bool codePane = IsCodeWindow();
    DrawRows(band.FirstWindowRow, band.Rows, band.Left, band.Right, [codePane](int column, int windowRow) {
        const ConsoleCell cell = ConsoleCellAt(codePane, column, windowRow);
        return ScreenCellRec{cell.Char, cell.Attr};
    });
}

// Draws window rows cell by cell in runs of one attribute, from the cells
// the source gives (the text screen, or a code window's snapshot).
void TMainWindow::DrawRows(int firstWindowRow, int rows, int left, int right,
                           const std::function<ScreenCellRec(int column, int windowRow)>& cellAt) {
    ZClientDC dc(&Back);
    dc.setFont(Font);
    LastAttr = 0;
    for (int windowRow = firstWindowRow; windowRow < firstWindowRow + rows; ++windowRow) {
        int start = left;
        // A rectangle may begin in the middle of a double-byte character. In code page 932 a trail
        // byte can have the value of a lead byte, so looking one cell back cannot settle the
        // pairing; drawing from column 0 does.
        if (start > 0 && StartsDoubleByteChar(cellAt(start - 1, windowRow).Char)) start = 0;
        int col = start;
        while (col < right) {
            const uint8_t attr = cellAt(col, windowRow).Attr;
            // Callers must keep right within ScreenColumns, or the run could outgrow this buffer.
            char run[ScreenColumns + 2];
            int n = 0;
            int end = col;
            while (end < right && cellAt(end, windowRow).Attr == attr) {
                const uint8_t ch = cellAt(end, windowRow).Char;
                run[n++] = static_cast<char>(ch ? ch : ' ');
                ++end;
                // A lead byte always takes its trail byte with it.
                if (StartsDoubleByteChar(ch) && end < ScreenColumns) {
                    // The trail byte is taken even when its attribute differs or it lies at column
                    // right. With right 40 and a lead byte in column 39, the run ends at 41.
                    run[n++] = static_cast<char>(cellAt(end, windowRow).Char);
                    ++end;
                }
            }
            QColor background, text;
            SetTextColors(dc, attr, &background, &text);
            // Cells beyond the window are read but not filled: a run from 70 to 90 in a window of
            // 80 columns fills 10. DrawCellText gets the same limit.
            const int cols = std::min<int>(end, VisibleCols) - col;
            if (cols > 0) {
                FillCells(dc, col, windowRow, cols, 1, background);
                dc.setPen(text);
                DrawCellText(dc, col, windowRow, run, n, VisibleCols);
            }
            col = end;
        }
        // A break point's row is underlined.
        if (cellAt(5, windowRow).Attr == AttrBreakRow) {
            dc.setPen(LayoutColour(Layout->Colour2));
            // The last pixel line of the row, which MeasureCells keeps free of ink. With
            // LineHeight 16, row 2 gets its line at y = 47.
            const int y = (windowRow + 1) * LineHeight - 1;
            dc.drawLine(start * CharWidth, y, std::min(right, static_cast<int>(VisibleCols)) * CharWidth - 1, y);
        }
        UpdateCells(start, windowRow, right - start, 1);
    }
}

void TMainWindow::Paint(const QRect& rect) {
    if (Minimized || SizeChanging || Back.isNull()) return;
    // Ends the mark that EvMDIActivate leaves, with which a click just after activation is
    // swallowed.
    if (MouseState & 0x8000) MouseState = 0;
    // QRect's right() and bottom() are the last pixels inside, so 1 is added to get exclusive
    // ends.
    const CellRect c = CellsOfPixels(rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1, CharWidth,
                                     LineHeight, VisibleRows);
    const QColor background = LayoutColour(Layout->Colour1);
    {
        ZClientDC dc(&Back);
        dc.fillRect(rect, background);
    }
    // The text screen holds one code view, that of CurrentCodeWindow. Another code window draws
    // from the copy it keeps.
    if (IsCodeWindow() && static_cast<TCODEWindow*>(this) != CurrentCodeWindow) {
        static_cast<TCODEWindow*>(this)->PaintSnapshot(c);
    } else if (TextScreenReady()) {
        // Must be set before DrawCells, which otherwise returns. DrawCells takes screen rows,
        // hence the conversion from window rows.
        Painted = 1;
        const int top = ScreenRowOf(c.Top), bottom = ScreenRowOf(std::min<int>(c.Bottom, VisibleRows));
        DrawCells(c.Left, top, std::min(c.Right, ScreenColumns), std::min<int>(bottom, TextScreenRows()));
        MarkScreenPanePainted(IsCodeWindow());
    }
    Canvas->update(rect);
}

// Serving the core's requests --------------------------------------------------------------

namespace {

// The console window whose RunCore is serving the core's requests.
TMainWindow* ServingWindow = nullptr;

// The windows' own inspect command (event 0x8100) left its point in the MDI
// client; the core's inspect gives the cursor's cell, turned here into the
// point below it in the code window and then into the MDI client's.
void ServeInspect() {
    if (!MainFrame) return;
    if (GuiInputEvent.KeyCode != EvInspect) {
        TCODEWindow* code = CurrentCodeWindow;
        if (!code || code->Minimized) return;
        const QPoint cell(static_cast<int>(GuiRequest.Arg0) * code->CharWidth,
                          static_cast<int>(GuiRequest.Arg1) * code->LineHeight);
        const QPoint at = code->Canvas->mapTo(MainFrame->MdiClient()->viewport(), cell);
        GuiRequest.Arg0 = static_cast<uint32_t>(at.x());
        GuiRequest.Arg1 = static_cast<uint32_t>(at.y());
    }
    MainFrame->OpenInspectWindow();
}

// The module dialog over the serving window; its answer goes back in the request.
void ServeModuleDialog() {
    RunModuleDialog(ServingWindow ? static_cast<QWidget*>(ServingWindow) : MainFrame ? MainFrame->FrameWidget() : nullptr);
}

// The command-history or symbol list over the command window; the dialog
// resumes the core once per entry and leaves the choice in the core's buffer.
void ServeHistoryList() {
    QWidget* parent = CommandWindow ? static_cast<QWidget*>(CommandWindow) : MainFrame ? MainFrame->FrameWidget() : nullptr;
    HistSymExtDialog dialog(parent);
    ExecDialog(dialog);
    GuiInputEvent.Modifiers = GetModifierState();
}

// With any other kind of window active, the search goes to the current code window. ServeCopyPage
// chooses in the same way.
void ServeSearch() {
    if (ActiveWindowKind == KindCommand && CommandWindow) CommandWindow->SearchForCore();
    else if (TCODEWindow* code = CurrentCodeWindow) code->SearchForCore();
}

void ServeRefresh() {
    if (MainFrame) MainFrame->UpdateAllWindows();
    // After a stop the history window reads the trace that was sampled meanwhile.
    if (auto* history = dynamic_cast<THistoryWindow*>(WindowTable[KindHistory])) history->AfterStop();
}

void ServeBreakWindow() {
    if (WindowTable[KindBreak]) WindowTable[KindBreak]->Refresh();
}

void ServeHandOverView() {
    TCODEWindow* code = CurrentCodeWindow;
    if (!code || !code->Twin) return;
    if (CaretWindow == code) {
        if (MainFrame) MainFrame->MdiClient()->setActiveSubWindow(code->Twin);
        if (ServingWindow) {
            // A selection state left in MouseState would make ShowCaretState return without
            // showing the caret.
            ServingWindow->MouseState = 0;
            ServingWindow->ShowCaretState(1);
        }
    } else {
        code->Twin->Activate();
    }
}

void ServeMayFollowPc() {
    TCODEWindow* code = CurrentCodeWindow;
    GuiRequest.Arg3 = code ? code->AnswerMayFollow() : 0;
}

void ServeWatchAdded() {
    // One is added because 0 stands for nothing pending: kind 0 is kept as 1. While this is
    // nonzero CloseInspectWindows does nothing, so activating the watch window leaves the inspect
    // windows open.
    PendingActivateKind = static_cast<uint16_t>(ActiveWindowKind + 1);
    if (WindowTable[KindWatch]) WindowTable[KindWatch]->Refresh();
    // ActivateDebugWindow minimizes a window that is already active, so it must not be called for
    // one.
    if (ActiveWindowKind != KindWatch) ActivateDebugWindow(KindWatch);
    else PendingActivateKind = 0;
}

void ServeKeyGuide() {
    // Arg0 = 2 gives 13, stored as 0x400D. Window kinds below KindCommand keep their own guide.
    if (ActiveWindowKind >= KindCommand) FKeyGuide = static_cast<uint16_t>((GuiRequest.Arg0 + 11) | 0x4000);
}

void ServeHelp() {
    if (MainFrame) MainFrame->ShowHelpTopic(GuiRequest.Arg0);
}

void ServePaste() {
    if (CommandWindow) static_cast<TCMDWindow*>(CommandWindow)->CmPaste();
}

void ServeCopyPage() {
    if (ActiveWindowKind == KindCommand && CommandWindow) CommandWindow->CmCopyPage();
    else if (TCODEWindow* code = CurrentCodeWindow) code->CmCopyPage();
}

// Arg0 = 0 steps to the next window kind, any other value to the previous one.
void ServeCycleWindows() { CycleDebugWindow(static_cast<int>(GuiRequest.Arg0)); }

void ServeCopyWord() { QGuiApplication::clipboard()->setText(QtTextFromCp932(CoreMessageText())); }

void ServeMaximize() { ToggleMaximize(); }

void ServeReleaseFixed() { ReleaseFixedCodeViews(); }

void ServeThumb() {
    // Here 0 means the code window, whereas in the scroll request a nonzero Arg0 means the code
    // pane.
    TMainWindow* w = GuiRequest.Arg0 == 0 ? static_cast<TMainWindow*>(CurrentCodeWindow) : CommandWindow;
    if (w && w->ScrollBar) {
        // The core moves the slider here, so its signals are held back and no listener takes it
        // for the user's doing.
        const QSignalBlocker block(w->ScrollBar);
        w->ScrollBar->setValue(static_cast<int>(GuiRequest.Arg1));
    }
}

void ServeReloadLayout() {
    // Cleared before the work starts, because a RunCore reached from the layout change would not
    // resume the core with the request still set. ServeCloseFrame does the same.
    GuiRequest.Code = 0;
    if (MainFrame) MainFrame->LoadProjectLayout(ReapplyLayout);
}

void ServeShowPc() {
    TCODEWindow* code = CurrentCodeWindow;
    if ((ActiveWindowKind == KindCode || ActiveWindowKind == KindCode1) && code) code->CmGotoPC();
}

// The trace changed: the history window forgets what it knew of the old one.
void ServeTraceChanged() {
    if (WindowTable[KindHistory]) WindowTable[KindHistory]->Refresh();
}

void ServeActivateWindow() {
    // Out-of-range kinds are ignored, and the window already active is left out because activating
    // it again would minimize it. The memory address below is shown in either case.
    if (GuiRequest.Arg0 < WindowKindCount && ActiveWindowKind != GuiRequest.Arg0)
        ActivateDebugWindow(static_cast<int>(GuiRequest.Arg0));
    if (GuiRequest.Arg0 == KindMemory) ShowMemoryAt(GuiRequest.Arg1, GuiRequest.Arg2);
}

// The options dialog over the frame.
void ServeOptions() {
    if (!MainFrame) return;
    TOptDlg dialog(MainFrame->FrameWidget());
    ExecDialog(dialog);
}

void ServeLineJump() {
    if ((ActiveWindowKind == KindCode || ActiveWindowKind == KindCode1) && CurrentCodeWindow)
        CurrentCodeWindow->CmLineNumber();
}

void ServeCloseFrame() {
    GuiRequest.Code = 0;
    if (MainFrame) MainFrame->CloseFrame();
}

// The windows' rows of the request table; a request without a row here keeps
// the terminal's handler (none for the scroll, done by RepaintDirtyRegions,
// and for the command-history list of request 12, which comes with its dialog).
constexpr HostRequestRow WindowRequestRows[] = {
    {ReqInspect, ServeInspect},
    {ReqModuleDialog, ServeModuleDialog},
    {ReqSearch, ServeSearch},
    {ReqRefresh, ServeRefresh},
    {ReqBreakWindow, ServeBreakWindow},
    {ReqHandOverView, ServeHandOverView},
    {ReqMayFollowPc, ServeMayFollowPc},
    {ReqWatchAdded, ServeWatchAdded},
    {ReqMessageBox, ServeMessageBox},
    {ReqHistoryList, ServeHistoryList},
    {ReqKeyGuide, ServeKeyGuide},
    {ReqHelp, ServeHelp},
    {ReqPaste, ServePaste},
    {ReqCopyPage, ServeCopyPage},
    {ReqCycleWindows, ServeCycleWindows},
    {ReqOptions, ServeOptions},
    {ReqCopyWord, ServeCopyWord},
    {ReqMaximize, ServeMaximize},
    {ReqReleaseFixed, ServeReleaseFixed},
    {ReqThumb, ServeThumb},
    {ReqLineJump, ServeLineJump},
    {ReqReloadLayout, ServeReloadLayout},
    {ReqShowPc, ServeShowPc},
    {ReqTraceChanged, ServeTraceChanged},
    {ReqActivateWindow, ServeActivateWindow},
    {ReqCloseFrame, ServeCloseFrame},
};

}  // namespace

void InstallWindowRequestHandlers() {
    // The terminal's handlers go in first; in the other order they would replace the windows' own.
    InstallTerminalRequestHandlers();
    InstallRequestHandlers(WindowRequestRows);
}

void TMainWindow::ProcessGuiRequest() {
    // Comes before the dispatch, as it reads the scroll request from GuiRequest, and a dialog
    // opened by a handler then stands over up-to-date text.
    RepaintDirtyRegions();
    // A handler may open a dialog that resumes the core through another window and so gets here
    // again. The outer window is put back when the inner request is done.
    TMainWindow* const outer = ServingWindow;
    ServingWindow = this;
    DispatchCoreRequest();
    ServingWindow = outer;
}

// The search the core asks for: its parameters in the request's arguments,
// the answer in the request's search-result words.
void TMainWindow::SearchForCore() {
    uint32_t options = GuiRequest.Arg1;
    // Bit 0 repeats the newest text of the find history without opening the dialog.
    if (GuiRequest.Arg0 & 0x1000) options |= 1;
    // These two let SearchText go on behind the previous match: on the line whose number plus 1
    // equals MatchMark it starts after MatchColumn.
    MatchColumn = static_cast<uint16_t>(GuiRequest.Arg3);
    MatchMark = GuiRequest.Arg4;
    // Bit 1 of the options asks for a backward search, while bit 0 of SearchFlags means forward,
    // so the sense is turned round here and back again in the answer: options 2 gives SearchFlags
    // 0 and Arg1 = 2.
    SearchFlags = static_cast<uint16_t>(((options & 2) ? 0 : 1) | (options & 0x8000));
    const uint16_t found = SearchText(static_cast<int>(options & 1), GuiRequest.Arg2, 0x7FFFFFFF);
    // The answer: the found flag, the direction kept for this window, the
    // line found and the match's columns.
    GuiRequest.SearchFound = found;
    GuiRequest.Arg1 = (SearchFlags & 1) ? 0 : 2;
    // MatchLine counts from 1 and the answer from 0. A failed search leaves the previous match in
    // these fields, so they mean something just when SearchFound is 1.
    GuiRequest.SearchLine = MatchLine ? MatchLine - 1 : 0;
    GuiRequest.SearchStart = MatchColumn;
    // The end is exclusive and counted in bytes: a match of length 3 at column 12 ends at 15.
    GuiRequest.SearchEnd = static_cast<uint16_t>(MatchColumn + MatchLength);
}
