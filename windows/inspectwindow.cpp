/*
 * Shows one C value as a heading row plus numbered lines, and drives the chain of windows reached
 * by inspecting deeper. Keys, function keys and commands meet in DoCommand; most actions then turn
 * the cursor line into an expression through BuildCursorExpression. Going deeper puts a position
 * and text into GuiRequest and asks the main frame for a new window, whose constructor reads that
 * position back. The radix, the dialog histories and the last range are globals shared by the
 * windows, so Refresh repaints the whole chain. ItemCount includes the heading, which is why index
 * arithmetic here adds or subtracts 2.
 */
#include "windows/inspectwindow.h"

#include <QTimer>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/guiprotocol.h"
#include "hostlib/engineops.h"
#include "hostlib/inspectops.h"
#include "resources/messages.h"
#include "hostlib/enginereads.h"
#include "hostlib/enginewrites.h"

// Holds 10 or 16; the whole chain formats with it, so no window has a radix of its own.
uint16_t InspectRadix = 10;
std::vector<std::string> InspectRangeHistory, InspectChangeHistory;
// Written by SetRange and read by the constructor; a count of 0 means that no range was
// remembered.
std::string LastInspectExpr;
uint32_t LastInspectCount = 0;

namespace {

// The row limits include the heading: 20 rows at opening, 10 after a range was set.
constexpr int MaxInspectColumns = 80, MaxInspectRows = 20, RangeRows = 10;
constexpr int DialogTextLimit = 30;

}  // namespace

TInsWindow::TInsWindow(QWidget* parent, const QString& title, const char* heading, const char* expression)
    : TSubWindow(parent, title, KindInspect) {
    TwoRowScroll = 1;
    // Opened from an inspect window (a member or element inspected deeper),
    // the opener is that window, the active one of the chain; the table
    // holds no inspect windows.
    if (ActiveWindowKind == KindInspect) {
        // ActiveWindowKind gives only the kind, so the exact window comes from the MDI area; if
        // that one is not in the chain, the newest chain member serves as opener.
        QMdiSubWindow* active = MainFrame ? MainFrame->MdiClient()->activeSubWindow() : nullptr;
        const bool chained = std::find(InspectWindowList.begin(), InspectWindowList.end(), active) != InspectWindowList.end();
        Opener = chained ? static_cast<TDVWindow*>(active) : InspectWindowList.empty() ? nullptr : InspectWindowList.back();
    } else {
        Opener = ActiveWindowKind < WindowKindCount ? WindowTable[ActiveWindowKind] : nullptr;
    }
    // Only an empty chain takes the radix from NumberRadix, with anything but 16 becoming 10; a
    // deeper window keeps what the user toggled.
    if (InspectWindowList.empty()) InspectRadix = NumberRadix() == 16 ? 16 : 10;
    ItemCount = View.Describe(heading, expression);
    // The remembered count is reused only for an indexed value with the very same expression;
    // otherwise the count from Describe stands.
    if (View.Indexed() && View.ExprText == LastInspectExpr && LastInspectCount)
        ItemCount = LastInspectCount;
    CursorRow = SavedCursorRow = 1;
    ApplyLayout(0);
    // The size: two thirds of the client's width in characters (at most 80),
    // one row per line (at most 20).
    const int clientWidth = MainFrame ? MainFrame->MdiClient()->viewport()->width() : 640;
    // With a client of 640 pixels and a CharWidth of 8: 80 * 2 / 3 + 1 = 54 columns.
    const int cols = std::min(MaxInspectColumns, (clientWidth / CharWidth) * 2 / 3 + 1);
    const int rows = static_cast<int>(std::min<uint32_t>(ItemCount, MaxInspectRows));
    const int frameWidth = 8, frameHeight = 30;
    resize(cols * CharWidth + frameWidth + 16, rows * LineHeight + frameHeight);
    // Copied now because GuiRequest is shared and may hold another request by the time showEvent
    // places the window.
    CreatePoint = QPoint(static_cast<int>(GuiRequest.Arg0), static_cast<int>(GuiRequest.Arg1));
    setWindowIcon(WindowKindIcon(KindInspect));
}

// Placed at the point of the request once the MDI area has taken the window,
// moved left or up where it would reach beyond the client.
void TInsWindow::showEvent(QShowEvent* e) {
    TSubWindow::showEvent(e);
    // Placement happens once, so a window that is hidden and shown again stays where the user
    // moved it.
    if (Placed || !MainFrame) return;
    Placed = true;
    const QSize client = MainFrame->MdiClient()->viewport()->size();
    int x = std::max(0, CreatePoint.x()), y = std::max(0, CreatePoint.y());
    // Client 640, width 400, x 300 gives 240; a window wider than the client starts at 0, keeping
    // its left edge visible.
    if (x > client.width() - width()) x = std::max(0, client.width() - width());
    if (y > client.height() - height()) y = std::max(0, client.height() - height());
    move(x, y);
}

TInsWindow::~TInsWindow() = default;

// Back to the window this one was opened from (ESC, and the minimize box:
// an inspect window is never minimized).
void TInsWindow::ShowOpener() {
    // Opener is a QPointer and reads as null once that window is destroyed; then only the normal
    // size is restored.
    if (isMaximized() || isMinimized()) showNormal();
    if (Opener && MainFrame) MainFrame->MdiClient()->setActiveSubWindow(Opener);
}

void TInsWindow::changeEvent(QEvent* e) {
    // The timer has this window as its context, so the pending call is dropped if the window is
    // destroyed first.
    if (e->type() == QEvent::WindowStateChange && isMinimized()) {
        // Restored after the state change has run its course.
        QTimer::singleShot(0, this, [this] { ShowOpener(); });
    }
    TSubWindow::changeEvent(e);
}

uint16_t TInsWindow::GetLine(int row, int line, char* buffer) {
    // The base class goes first; a nonzero result means it has supplied the line, and nothing is
    // formatted here.
    if (TSubWindow::GetLine(row, line, buffer)) return ColourText;
    if (row == 0 || line == 0) {
        if (!View.FormatHeading(InspectRadix)) {
            TDVWindow::GetLine(row, line, buffer);
            return ColourText;
        }
        CopyLineText(buffer, LineBufferSize, View.ValueText.c_str());
        return ColourText;
    }
    CopyLineText(buffer, LineBufferSize, View.Line(static_cast<uint32_t>(line), RangeStart, InspectRadix).c_str());
    // Checked after View.Line, since formatting may set it; a failed line goes to
    // TDVWindow::GetLine and gets no cursor bar.
    if (CoreErrorCode) {
        TDVWindow::GetLine(row, line, buffer);
        return ColourText;
    }
    return row == CursorRow ? ColourBar : ColourText;
}

void TInsWindow::Refresh() {
    // Walks the whole chain, not just this window, because a radix change or an assignment can
    // alter what the others show.
    for (TDVWindow* w : InspectWindowList)
        if (auto* i = dynamic_cast<TInsWindow*>(w)) {
            i->View.ValueText.clear();
            i->Repaint();
        }
}

// Yields the whole value on the heading, otherwise the child at the cursor line counted from
// RangeStart. Both pointers must be valid, as both are written on either path.
void TInsWindow::BuildCursorExpression(std::string* expression, std::string* text) {
    const uint32_t n = CursorLine();
    if (CursorRow == 0 || n == 0) {
        *expression = View.ExprText;
        *text = View.ValueText;
        return;
    }
    *text = View.Line(n, RangeStart, InspectRadix);
    *expression = View.ChildExpression(n, RangeStart);
}

void TInsWindow::EvMDIActivate(bool activated) {
    if (activated) {
        // Activating a window of the chain closes every one opened after it.
        auto at = std::find(InspectWindowList.begin(), InspectWindowList.end(), this);
        if (at != InspectWindowList.end() && at + 1 != InspectWindowList.end()) {
            // The later windows are copied out and the list is cut before they are hidden: hiding
            // can activate another window and re-enter here, which must find the shortened chain.
            // With A, B, C, D, activating B leaves A, B. deleteLater lets events in progress
            // finish first.
            std::vector<TDVWindow*> later(at + 1, InspectWindowList.end());
            InspectWindowList.erase(at + 1, InspectWindowList.end());
            for (TDVWindow* w : later) {
                w->hide();
                w->deleteLater();
            }
        }
    }
    TSubWindow::EvMDIActivate(activated);
}

void TInsWindow::EvLButtonDblClk(int x, int y, uint16_t modifiers) {
    TSubWindow::EvLButtonDblClk(x, y, modifiers);
    if (AnchorRow != 0 || modifiers == 0xFFFF) InspectCursorLine();
}

void TInsWindow::EvChar(int ch) {
    if (MouseState & 0x000E) return;
    // The numbers are control codes: 9 is Ctrl+I (also Tab), 23 Ctrl+W, 22 Ctrl+V, 26 Ctrl+Z, 27
    // ESC and 13 Enter. Letters work in either case.
    switch (std::toupper(ch)) {
    case 'I':
    case 9: DoCommand(CmInspectLine); return;
    case 'W':
    case 23: DoCommand(CmWatchLine); return;
    case 'V':
    case 22: DoCommand(CmInspectView); return;
    case 'R': DoCommand(CmInspectRange); return;
    case 'C': DoCommand(CmInspectChange); return;
    case 'Z':
    case 26: ToggleMaximize(); return;
    case 27: ShowOpener(); return;
    case 13: InspectCursorLine(); return;
    default: TSubWindow::EvChar(ch);
    }
}

void TInsWindow::InspectCursorLine() {
    if (CursorRow == 0) {
        ShowStatusString(StsCannotInspect);
        return;
    }
    // Must precede the position calculation below, because leaving the maximized state moves the
    // canvas.
    if (isMaximized()) showNormal();
    std::string expression, text;
    BuildCursorExpression(&expression, &text);
    if (expression.empty()) return;
    char line[HandedInspectLineSize];
    CopyLineText(line, sizeof line, text.c_str());
    char* handed = HandOverInspectLine(expression, line);
    // One character in and just under the cursor row: row 3 with a LineHeight of 16 gives y = 64.
    // It is mapped to the MDI viewport, the coordinates showEvent moves in.
    const QPoint at = MainFrame ? Canvas->mapTo(MainFrame->MdiClient()->viewport(), QPoint(CharWidth, (CursorRow + 1) * LineHeight))
                                : QPoint();
    // The request has to be complete before OpenInspectWindow, as the new window's constructor
    // reads it.
    GuiRequest.Arg0 = static_cast<uint32_t>(at.x());
    GuiRequest.Arg1 = static_cast<uint32_t>(at.y());
    GuiRequest.Text = handed;
    if (MainFrame) MainFrame->OpenInspectWindow();
}

// A refused text returns before anything is changed, so the old range stays.
int TInsWindow::SetRange(const char* text) {
    uint32_t first = 0, last = 0;
    if (!ParseInspectRange(text, &first, &last)) {
        ShowStatusMessage(MsgBadData);
        return 0;
    }
    // Two different indexes set exactly that range: "10,19" gives RangeStart 10 and ItemCount 11,
    // ten elements and the heading.
    if (first != last) {
        RangeStart = first;
        ItemCount = last - first + 2;
        TopItem = 0;
    } else {
        // Equal indexes scroll there and only ever widen the range. With 0 to 9 shown, 10 visible
        // rows and index 50: currentLast 9, wantedLast 58, ItemCount 60, TopItem 50. currentLast
        // must be taken before RangeStart is lowered.
        const uint32_t currentLast = RangeStart + (ItemCount >= 2 ? ItemCount - 2 : 0);
        const uint32_t wantedLast = first + (VisibleRows >= 2 ? VisibleRows - 2u : 0u);
        RangeStart = std::min(RangeStart, first);
        ItemCount = std::max(currentLast, wantedLast) - RangeStart + 2;
        TopItem = first - RangeStart;
    }
    LastInspectExpr = View.ExprText;
    LastInspectCount = ItemCount;
    CursorRow = 1;
    SavePosition();
    const int rows = static_cast<int>(std::min<uint32_t>(ItemCount, RangeRows));
    if (rows != VisibleRows) {
        QRect g = geometry();
        // The bottom edge moves by the difference in rows, so going from 20 to 10 rows at 16
        // pixels takes off 160; a window then reaching below the client is shifted up at the same
        // height.
        g.setBottom(g.bottom() + (rows - VisibleRows) * LineHeight);
        if (MainFrame) {
            const int limit = MainFrame->MdiClient()->viewport()->height();
            if (g.bottom() > limit) g.translate(0, limit - g.bottom());
        }
        setGeometry(g);
    }
    UpdateList(1);
    return 1;
}

int TInsWindow::ChangeValue(const char* text) {
    std::string expression, line;
    BuildCursorExpression(&expression, &line);
    // The parentheses keep a compound expression together as the target, as in "(a[3])=5".
    const std::string assignment = InspectBounded("(" + expression + ")=" + text);
    if (!AssignInspectValue(assignment)) return 0;
    BuildCursorExpression(&expression, &line);
    Refresh();
    // The other windows may show the storage just assigned, so they are refreshed too; 0xFF ends
    // the list.
    static const uint8_t kinds[] = {KindWatch, KindMemory, KindRegister, KindStack, KindLocal, 0xFF};
    RefreshWindows(kinds);
    return 1;
}

void TInsWindow::RangeDialog() {
    if (!View.Indexed()) {
        SoundBeep();
        return;
    }
    char text[64];
    // The inverse of SetRange: RangeStart 10 and ItemCount 11 are offered as "10,19".
    std::snprintf(text, sizeof text, "%lu,%lu", static_cast<unsigned long>(RangeStart),
                  static_cast<unsigned long>(RangeStart + (ItemCount >= 2 ? ItemCount - 2 : 0)));
    AddComboHistory(InspectRangeHistory, text);
    std::vector<DialogField> fields = {{"範囲(&R)", text, &InspectRangeHistory, DialogTextLimit}};
    RunListDialog({101, "範囲指定", 1031}, fields, [&] {
        // Stored before the attempt, so a refused range can still be picked from the history and
        // corrected.
        AddComboHistory(InspectRangeHistory, fields[0].Text);
        return SetRange(fields[0].Text.c_str()) == 1;
    });
}

void TInsWindow::ChangeDialog() {
    std::string expression, line;
    BuildCursorExpression(&expression, &line);
    // Tested before the dialog opens, so a value that cannot be assigned only beeps.
    if (!InspectValueChangeable(expression)) {
        SoundBeep();
        return;
    }
    // The value as it is now, in a form the assignment reads back.
    std::vector<DialogField> fields = {
        {"ﾃﾞｰﾀ(&D)", CurrentAssignableValue(expression), &InspectChangeHistory, DialogTextLimit}};
    RunListDialog({102, "ﾃﾞｰﾀ変更", 1024}, fields, [&] {
        AddComboHistory(InspectChangeHistory, fields[0].Text);
        return ChangeValue(fields[0].Text.c_str()) == 1;
    });
}

bool TInsWindow::DoCommand(int command) {
    std::string expression, line;
    switch (command) {
    case CmInspectLine: InspectCursorLine(); return true;
    case CmWatchLine:
        BuildCursorExpression(&expression, &line);
        // The text is set before the key is posted, since the key's handling depends on it.
        // Watching passes the expression, viewing the line's text.
        SetStartupCommandText(expression);
        PostRunKey(EvWatch);
        return true;
    case CmInspectView:
        BuildCursorExpression(&expression, &line);
        // Drops the first character of the line; a line of one character or none gives an empty
        // text.
        SetStartupCommandText(line.size() > 1 ? line.substr(1) : std::string());
        PostRunKey(EvInspectViewText);
        return true;
    case CmInspectRange: RangeDialog(); return true;
    case CmInspectChange: ChangeDialog(); return true;
    case CmInspectRadix:
        InspectRadix = InspectRadix == 10 ? 16 : 10;
        Refresh();
        return true;
    default: return TSubWindow::DoCommand(command);
    }
}

ListCommandState TInsWindow::QueryCommand(int command) {
    std::string expression, line;
    switch (command) {
    // Matches the test in InspectCursorLine, which refuses the heading row; the range and change
    // entries likewise repeat their dialogs' tests.
    case CmInspectLine: return {CursorRow != 0, false};
    case CmWatchLine:
    case CmInspectView:
    case CmInspectRadix: return {true, false};
    case CmInspectRange: return {View.Indexed(), false};
    case CmInspectChange:
        BuildCursorExpression(&expression, &line);
        return {InspectValueChangeable(expression), false};
    default: return TSubWindow::QueryCommand(command);
    }
}
