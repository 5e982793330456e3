/*
 * The watch and local windows, two lists of variables with expandable lines on a shared base
 * class. The base class draws rows from the list named by List, and turns the cursor line into an
 * expression that it hands over before posting EvInspect or EvWatch. Expanding by mouse or by
 * command takes the same double-click path, which ends in the window's own UpdateList, where the
 * lines are built anew. The watch window also adds and cancels watches; the local window also
 * toggles an offsets option kept with the project.
 */
#include "windows/watchwindows.h"

#include <cstring>

#include "core/guiprotocol.h"
#include "hostlib/engineops.h"
#include "hostlib/enginereads.h"
#include "hostlib/enginewrites.h"
#include "hostlib/inspectops.h"
#include "windows/consolewindow.h"
#include "windows/codewindows.h"
#include "uilogic/projectfile.h"


namespace {

constexpr int OptWinLocal = 3;
// The control characters of Ctrl+I (also Tab) and Ctrl+W.
constexpr int CharInspect = 9, CharWatch = 23;

bool TargetStopped() { return !TargetRunsNow(); }


}  // namespace

// Shared ---------------------------------------------------------------------------------------------

TVarListWindow::TVarListWindow(QWidget* parent, const QString& title, uint16_t kind, VarList list)
    : TSubWindow(parent, title, kind), List(list) {
    TwoRowScroll = 0;
}

uint16_t TVarListWindow::GetLine(int row, int line, char* buffer) {
    if (TSubWindow::GetLine(row, line, buffer)) return ColourText;
    const ListRow r = VarListRow(List, static_cast<uint32_t>(line), row == CursorRow);
    CopyLineText(buffer, LineBufferSize, r.Text.c_str());
    return r.Colour;
}

std::string TVarListWindow::CursorText() {
    if (ItemCount == 0) return {};
    return VarListRow(List, CursorLine(), false).Text;
}

bool TVarListWindow::Expandable() {
    return ItemCount != 0 && (VarListLineState(List, 0, CursorLine()) & VarLineExpandable) != 0;
}

void TVarListWindow::EvLButtonDblClk(int x, int y, uint16_t modifiers) {
    if (!CommandMayTouchTarget()) return;
    TSubWindow::EvLButtonDblClk(x, y, modifiers);
    // Passes 1 where Expandable passes 0. A nonzero result has the lines rebuilt; 0 leaves the
    // list as it is.
    if (ItemCount != 0 && VarListLineState(List, 1, CursorLine()) != 0) UpdateList(1);
}

void TVarListWindow::EvChar(int ch) {
    // Keys are dropped while any of bits 1 to 3 of MouseState is set.
    if (MouseState & 0x000E) return;
    if (ch == CharInspect) InspectLine();
    else if (ch == CharWatch) WatchLine();
    else TSubWindow::EvChar(ch);
}

// The expression of the cursor line, when the target is stopped and the
// action applies to the line (otherwise a beep): empty when refused.
std::string TVarListWindow::CursorExpression(bool applies) {
    if (!CommandMayTouchTarget()) return {};
    if (!applies || ItemCount == 0) {
        SoundBeep();
        return {};
    }
    return VarListExpression(List, CursorLine());
}

void TVarListWindow::InspectLine() {
    const std::string expression = CursorExpression(MayInspect());
    if (expression.empty()) return;
    HandEventText(expression.c_str());
    // One character in from the left, just below the cursor row, in the MDI client's coordinates.
    QPoint at(CharWidth, (CursorRow + 1) * LineHeight);
    if (MainFrame) at = Canvas->mapTo(MainFrame->MdiClient()->viewport(), at);
    GuiRequest.Arg0 = static_cast<uint32_t>(at.x());
    GuiRequest.Arg1 = static_cast<uint32_t>(at.y());
    // Posted last, since the expression and both coordinates have to be in place for the event.
    PostRunKey(EvInspect);
}

void TVarListWindow::WatchLine() {
    const std::string expression = CursorExpression(MayWatch());
    if (expression.empty()) return;
    // Unlike inspecting, watching hands its expression over as the startup command text and sends
    // no position.
    SetStartupCommandText(expression);
    PostRunKey(EvWatch);
}

// Watch window -------------------------------------------------------------------------------------------

TWatchWindow::TWatchWindow(QWidget* parent, const QString& title) : TVarListWindow(parent, title, KindWatch, VarList::Watch) {
    ApplyLayout(0);
}

uint16_t TWatchWindow::GetLine(int row, int line, char* buffer) {
    const uint16_t code = TVarListWindow::GetLine(row, line, buffer);
    if (row == CursorRow) CopyLineText(CursorLineText, sizeof CursorLineText, buffer);
    return code;
}

void TWatchWindow::UpdateList(int) {
    ItemCount = BuildWatchLines();
    if (PendingActivateKind && ItemCount != 0) {
        // A watch was just added: the cursor goes to the last line, which holds it.
        SavedCursorRow = static_cast<uint16_t>(std::min<uint32_t>(ItemCount, 0xFFFF));
        SavedTopItem = 0;
        TSubWindow::UpdateList(1);
        // Saved after the base class has refreshed, so that the position it arrived at is the one
        // kept.
        SavePosition();
        return;
    }
    TSubWindow::UpdateList(1);
}

bool TWatchWindow::MayInspect() { return WatchCount() != 0; }

// The watch window can watch only what MayWatchElement accepts for the line, while inspecting just
// needs a watch to exist.
bool TWatchWindow::MayWatch() { return MayWatchElement(ItemCount, CursorLine()); }

void TWatchWindow::AddWatches() {
    if (!CommandMayTouchTarget()) return;
    if (WatchListFull()) {
        SoundBeep();
        return;
    }
    // Each pass handles one expression. An empty text ends the loop, and so does an accepted
    // expression; a refused one brings the dialog back.
    for (;;) {
        const std::string text = ListWindowDialogs.WatchString(this);
        if (text.empty()) return;
        // Takes away a status word left from earlier, so that the check at the end of the pass
        // sees only what this expression caused.
        TakeStatusWord();
        SetStartupCommandText(text);
        PostRunKey(EvWatch);
        // The console windows' own turn: the code window's would hand the
        // activation to the command window and take it from this one.
        if (CurrentCodeWindow) CurrentCodeWindow->TMainWindow::RunCore();
        // A refused expression has left its status message: the dialog asks again.
        if (PendingStatusWord() == 0) return;
    }
}

void TWatchWindow::CancelWatch(bool all) {
    if (!CommandMayTouchTarget()) return;
    // Cancelling one watch needs the cursor on the watch's own line, not on an element below it;
    // cancelling all works from any line.
    if (WatchCount() == 0 || (!all && !IsWatchLine(CursorLine()))) {
        SoundBeep();
        return;
    }
    // The watch number stands before the "|" of its line.
    const std::string number = WatchCancelArgument(all ? std::string() : CursorText(), all);
    RunWindowService(SvcWatch, number.c_str());
    // The service has changed the watches, so the lines and their count are built again.
    UpdateList(1);
}

bool TWatchWindow::DoCommand(int command) {
    switch (command) {
    case CmInspectLine: InspectLine(); return true;
    case CmWatchLine: WatchLine(); return true;
    // A made-up double click at 0, 0, with 0xFFFF in place of real modifier keys.
    case CmWatchExpand: EvLButtonDblClk(0, 0, 0xFFFF); return true;
    case CmWatchAdd: AddWatches(); return true;
    case CmWatchCancel: CancelWatch(false); return true;
    case CmWatchCancelAll: CancelWatch(true); return true;
    default: return TSubWindow::DoCommand(command);
    }
}

ListCommandState TWatchWindow::QueryCommand(int command) {
    const bool stopped = TargetStopped();
    const bool any = WatchCount() != 0;
    // True on a line that lies inside an expanded watch; such a line cannot be cancelled by
    // itself.
    const bool element = ItemCount != 0 && !IsWatchLine(CursorLine());
    switch (command) {
    case CmInspectLine: return {stopped && any, false};
    case CmWatchLine: return {stopped && MayWatchElement(ItemCount, CursorLine()), false};
    case CmWatchExpand: return {stopped && any && Expandable(), false};
    case CmWatchAdd: return {stopped && !WatchListFull(), false};
    case CmWatchCancel: return {stopped && any && ItemCount != 0 && !element, false};
    case CmWatchCancelAll: return {stopped && any, false};
    default: return TSubWindow::QueryCommand(command);
    }
}

// Local window ---------------------------------------------------------------------------------------------

TLocalWindow::TLocalWindow(QWidget* parent, const QString& title) : TVarListWindow(parent, title, KindLocal, VarList::Local) {
    SetLocalLineOptions(ProjectValues.OptWin[OptWinLocal]);
    ApplyLayout(0);
}

// The builder gets the saved position by address and may change it, so it has to run before the
// base class refreshes the list.
void TLocalWindow::UpdateList(int) {
    // The builder remembers the position for the last functions shown.
    ItemCount = BuildLocalLines(&SavedTopItem, &SavedCursorRow);
    TSubWindow::UpdateList(1);
}

bool TLocalWindow::DoCommand(int command) {
    switch (command) {
    case CmInspectLine: InspectLine(); return true;
    case CmWatchLine: WatchLine(); return true;
    case CmLocalExpand: EvLButtonDblClk(0, 0, 0xFFFF); return true;
    case CmLocalOffsets:
        if (!CommandMayTouchTarget()) return true;
        ProjectValues.OptWin[OptWinLocal] = ToggleLocalLineOptions(1);
        // The lines are rebuilt, not just repainted; the argument has no effect, as UpdateList
        // ignores it.
        UpdateList(0);
        return true;
    default: return TSubWindow::DoCommand(command);
    }
}

ListCommandState TLocalWindow::QueryCommand(int command) {
    // An empty list disables all four commands below, the offsets option included.
    const bool enabled = TargetStopped() && ItemCount != 0;
    switch (command) {
    case CmInspectLine:
    case CmWatchLine: return {enabled, false};
    case CmLocalExpand: return {enabled && Expandable(), false};
    case CmLocalOffsets: return {enabled, (LocalLineOptions() & 1) != 0};
    default: return TSubWindow::QueryCommand(command);
    }
}
