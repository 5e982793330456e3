#include "windows/watchwindows.h"

#include <cstring>

#include "core/guiprotocol.h"
#include "core/report.h"
#include "core/syslayer.h"
#include "hostlib/enginewrites.h"
#include "proginfo/varlists.h"
#include "proginfo/watches.h"
#include "target/memaccess.h"
#include "target/runcontrol.h"
#include "windows/consolewindow.h"
#include "windows/codewindows.h"
#include "uilogic/projectfile.h"


namespace {

constexpr int ExpressionLine = 0x8000;
constexpr int OptWinLocal = 3;
constexpr int CharInspect = 9, CharWatch = 23;

bool TargetStopped() { return !(TargetRunState & 1); }


}  // namespace

// Shared ---------------------------------------------------------------------------------------------

TVarListWindow::TVarListWindow(QWidget* parent, const QString& title, uint16_t kind) : TSubWindow(parent, title, kind) {
    TwoRowScroll = 0;
}

uint16_t TVarListWindow::GetLine(int row, int line, char* buffer) {
    if (TSubWindow::GetLine(row, line, buffer)) return ColourText;
    char work[LineBufferSize] = {};
    ListLine(work, line);
    CopyLineText(buffer, LineBufferSize, work);
    return row == CursorRow ? ColourBar : ColourText;
}

std::string TVarListWindow::CursorText() {
    if (ItemCount == 0) return {};
    char work[LineBufferSize] = {};
    ListLine(work, static_cast<int>(CursorLine()));
    return work;
}

bool TVarListWindow::Expandable() {
    return ItemCount != 0 && (ListLineState(0, static_cast<int>(CursorLine())) & LineExpandable) != 0;
}

void TVarListWindow::EvLButtonDblClk(int x, int y, uint16_t modifiers) {
    if (!CheckNotRunning()) return;
    TSubWindow::EvLButtonDblClk(x, y, modifiers);
    if (ItemCount != 0 && ListLineState(1, static_cast<int>(CursorLine())) != 0) UpdateList(1);
}

void TVarListWindow::EvChar(int ch) {
    if (MouseState & 0x000E) return;
    if (ch == CharInspect) InspectLine();
    else if (ch == CharWatch) WatchLine();
    else TSubWindow::EvChar(ch);
}

// The expression of the cursor line, when the target is stopped and the
// action applies to the line (otherwise a beep): empty when refused.
std::string TVarListWindow::CursorExpression(bool applies) {
    if (!CheckNotRunning()) return {};
    if (!applies || ItemCount == 0) {
        SysBeep();
        return {};
    }
    char expression[LineBufferSize] = {};
    ListLine(expression, static_cast<int>(CursorLine()) | ExpressionLine);
    return expression;
}

void TVarListWindow::InspectLine() {
    const std::string expression = CursorExpression(MayInspect());
    if (expression.empty()) return;
    QueueCommandText(expression.c_str(), 0);
    // One character in from the left, just below the cursor row, in the MDI client's coordinates.
    QPoint at(CharWidth, (CursorRow + 1) * LineHeight);
    if (MainFrame) at = Canvas->mapTo(MainFrame->MdiClient()->viewport(), at);
    GuiRequest.Arg0 = static_cast<uint32_t>(at.x());
    GuiRequest.Arg1 = static_cast<uint32_t>(at.y());
    PostRunKey(EvInspect);
}

void TVarListWindow::WatchLine() {
    const std::string expression = CursorExpression(MayWatch());
    if (expression.empty()) return;
    CopyLineText(StartupCommandBuffer, sizeof StartupCommandBuffer, expression.c_str());
    PostRunKey(EvWatch);
}

// Watch window -------------------------------------------------------------------------------------------

TWatchWindow::TWatchWindow(QWidget* parent, const QString& title) : TVarListWindow(parent, title, KindWatch) {
    ApplyLayout(0);
}

void TWatchWindow::ListLine(char* buffer, int n) { GetWatchLine(buffer, n); }
int TWatchWindow::ListLineState(int toggle, int n) { return WatchLineState(toggle, n); }

uint16_t TWatchWindow::GetLine(int row, int line, char* buffer) {
    const uint16_t code = TVarListWindow::GetLine(row, line, buffer);
    if (row == CursorRow) CopyLineText(CursorLineText, sizeof CursorLineText, buffer);
    return code;
}

void TWatchWindow::UpdateList(int) {
    ItemCount = static_cast<uint32_t>(BuildWatchList());
    if (TargetRunState & 1) InvalidateTargetByteCache();
    if (PendingActivateKind && ItemCount != 0) {
        // A watch was just added: the cursor goes to the last line, which holds it.
        SavedCursorRow = static_cast<uint16_t>(std::min<uint32_t>(ItemCount, 0xFFFF));
        SavedTopItem = 0;
        TSubWindow::UpdateList(1);
        SavePosition();
        return;
    }
    TSubWindow::UpdateList(1);
}

bool TWatchWindow::MayInspect() { return WatchTable.Count != 0; }

// A watch's own line is a top line of the list (it shows the watch number
// before "|"); the element lines of an expanded watch lie deeper.
bool TWatchWindow::IsWatchLine(uint32_t line) const {
    return line < VarLists.Watch.Count && VarLists.Watch.Lines[line].Depth <= 1;
}

bool TWatchWindow::MayWatch() {
    return ItemCount != 0 && !IsWatchLine(CursorLine()) && WatchTable.Count >= 1 && WatchTable.Count < WatchMax;
}

void TWatchWindow::AddWatches() {
    if (!CheckNotRunning()) return;
    if (WatchTable.Count >= WatchMax) {
        SysBeep();
        return;
    }
    for (;;) {
        const std::string text = ListWindowDialogs.WatchString(this);
        if (text.empty()) return;
        TakeStatusWord();
        CopyLineText(StartupCommandBuffer, sizeof StartupCommandBuffer, text.c_str());
        PostRunKey(EvWatch);
        // The console windows' own turn: the code window's would hand the
        // activation to the command window and take it from this one.
        if (CurrentCodeWindow) CurrentCodeWindow->TMainWindow::RunCore();
        // A refused expression has left its status message: the dialog asks again.
        if (StatusWord == 0) return;
    }
}

void TWatchWindow::CancelWatch(bool all) {
    if (!CheckNotRunning()) return;
    if (WatchTable.Count == 0 || (!all && !IsWatchLine(CursorLine()))) {
        SysBeep();
        return;
    }
    // The watch number stands before the "|" of its line.
    std::string number = "*";
    if (!all) {
        const std::string text = CursorText();
        number = text.substr(0, text.find('|'));
        number.erase(0, number.find_first_not_of(" +-"));
    }
    RunCoreService(number.c_str(), SvcWatch);
    UpdateList(1);
}

bool TWatchWindow::DoCommand(int command) {
    switch (command) {
    case CmInspectLine: InspectLine(); return true;
    case CmWatchLine: WatchLine(); return true;
    case CmWatchExpand: EvLButtonDblClk(0, 0, 0xFFFF); return true;
    case CmWatchAdd: AddWatches(); return true;
    case CmWatchCancel: CancelWatch(false); return true;
    case CmWatchCancelAll: CancelWatch(true); return true;
    default: return TSubWindow::DoCommand(command);
    }
}

ListCommandState TWatchWindow::QueryCommand(int command) {
    const bool stopped = TargetStopped();
    const bool any = WatchTable.Count != 0;
    const bool element = ItemCount != 0 && !IsWatchLine(CursorLine());
    switch (command) {
    case CmInspectLine: return {stopped && any, false};
    case CmWatchLine: return {stopped && element && WatchTable.Count >= 1 && WatchTable.Count < WatchMax, false};
    case CmWatchExpand: return {stopped && any && Expandable(), false};
    case CmWatchAdd: return {stopped && WatchTable.Count < WatchMax, false};
    case CmWatchCancel: return {stopped && any && ItemCount != 0 && !element, false};
    case CmWatchCancelAll: return {stopped && any, false};
    default: return TSubWindow::QueryCommand(command);
    }
}

// Local window ---------------------------------------------------------------------------------------------

TLocalWindow::TLocalWindow(QWidget* parent, const QString& title) : TVarListWindow(parent, title, KindLocal) {
    SetLocalLineOptions(ProjectValues.OptWin[OptWinLocal]);
    ApplyLayout(0);
}

void TLocalWindow::ListLine(char* buffer, int n) { GetLocalLine(buffer, n); }
int TLocalWindow::ListLineState(int toggle, int n) { return LocalLineState(toggle, n); }

void TLocalWindow::UpdateList(int) {
    // The builder remembers the position for the last functions shown.
    VarLists.TopLine = static_cast<uint16_t>(SavedTopItem);
    VarLists.CursorLine = SavedCursorRow;
    ItemCount = static_cast<uint32_t>(BuildLocalList(static_cast<uint16_t>(SavedTopItem), SavedCursorRow));
    SavedTopItem = VarLists.TopLine;
    SavedCursorRow = VarLists.CursorLine;
    TSubWindow::UpdateList(1);
}

bool TLocalWindow::DoCommand(int command) {
    switch (command) {
    case CmInspectLine: InspectLine(); return true;
    case CmWatchLine: WatchLine(); return true;
    case CmLocalExpand: EvLButtonDblClk(0, 0, 0xFFFF); return true;
    case CmLocalOffsets:
        if (!CheckNotRunning()) return true;
        ProjectValues.OptWin[OptWinLocal] = ToggleLocalLineOptions(1);
        UpdateList(0);
        return true;
    default: return TSubWindow::DoCommand(command);
    }
}

ListCommandState TLocalWindow::QueryCommand(int command) {
    const bool enabled = TargetStopped() && ItemCount != 0;
    switch (command) {
    case CmInspectLine:
    case CmWatchLine: return {enabled, false};
    case CmLocalExpand: return {enabled && Expandable(), false};
    case CmLocalOffsets: return {enabled, (LocalWindowOptions & 1) != 0};
    default: return TSubWindow::QueryCommand(command);
    }
}
