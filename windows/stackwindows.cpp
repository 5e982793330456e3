/*
 * Three list windows: the target's stack, its call chain and its break points. Each GetLine offers
 * the row to the base class first and then takes text and colour from a row builder. The backtrace
 * and break windows act on the target by filling in a text or GuiRequest.Arg0 and then posting a
 * run key, so the data must be in place before the post. The result of a break request comes back
 * through TBreakWindow::UpdateList, which compares it with the action the window posted last.
 */
#include "windows/stackwindows.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/guiprotocol.h"
#include "base/strings.h"
#include "hostlib/engineops.h"
#include "hostlib/enginereads.h"
#include "hostlib/enginewrites.h"
#include "hostlib/stackops.h"
#include "windows/codewindows.h"
#include "uilogic/projectfile.h"
#include "uilogic/stackview.h"

uint16_t BacktraceWindowOptions = 0;

namespace {

constexpr int OptWinBacktrace = 1, OptWinStack = 2;
constexpr uint16_t EnabledText = 1005, DisabledText = 1006;

bool TargetStopped() { return !TargetRunsNow(); }

// Toggles a bit of a window's option word, kept with the project's window options.
void ToggleOption(uint16_t& word, uint16_t bit, int slot) {
    // The caller's word changes in place and the same value goes to the project: bit 2 on a word
    // of 3 gives 1, and a second toggle gives 3 again.
    word ^= bit;
    ProjectValues.OptWin[slot] = word;
}

}  // namespace

// Stack window -------------------------------------------------------------------------------------------

TStackWindow::TStackWindow(QWidget* parent, const QString& title) : TSubWindow(parent, title, KindStack) {
    TwoRowScroll = 0;
    // The number of lines is fixed here and does not follow the target, unlike the counts of the
    // other two windows.
    ItemCount = 128;
    SetStackLineOptions(ProjectValues.OptWin[OptWinStack]);
    ApplyLayout(0);
}

uint16_t TStackWindow::GetLine(int row, int line, char* buffer) {
    if (TSubWindow::GetLine(row, line, buffer)) return ColourText;
    const ListRow r = StackRow(static_cast<uint32_t>(line), row == CursorRow);
    CopyLineText(buffer, LineBufferSize, r.Text.c_str());
    return r.Colour;
}

bool TStackWindow::DoCommand(int command) {
    if (command != CmStackSymbols && command != CmStackAddresses) return TSubWindow::DoCommand(command);
    if (!CommandMayTouchTarget()) return true;
    uint16_t options = StackLineOptions();
    // This flips a bit in a local copy, so SetStackLineOptions has to hand it back before the
    // repaint can show it.
    ToggleOption(options, command == CmStackSymbols ? 1 : 2, OptWinStack);
    SetStackLineOptions(options);
    Repaint();
    return true;
}

ListCommandState TStackWindow::QueryCommand(int command) {
    if (command == CmStackSymbols) return {TargetStopped(), (StackLineOptions() & 1) != 0};
    if (command == CmStackAddresses) return {TargetStopped(), (StackLineOptions() & 2) != 0};
    return TSubWindow::QueryCommand(command);
}

// Backtrace window -----------------------------------------------------------------------------------------

TBtraceWindow::TBtraceWindow(QWidget* parent, const QString& title) : TSubWindow(parent, title, KindBacktrace) {
    TwoRowScroll = 0;
    BacktraceWindowOptions = ProjectValues.OptWin[OptWinBacktrace];
    ApplyLayout(0);
}

void TBtraceWindow::UpdateList(int) {
    ItemCount = BuildCallChain();
    TSubWindow::UpdateList(1);
}

void TBtraceWindow::EvMDIActivate(bool activated) {
    // The chain is built only after WaitForBreak() has returned, and only when the window gains
    // the activation.
    WaitForBreak();
    if (activated) ItemCount = BuildCallChain();
    TSubWindow::EvMDIActivate(activated);
}

void TBtraceWindow::FullBacktraceLine(char* out, size_t size, int line) {
    // The text goes through "%s" so that a percent sign in it is not taken as a format; a line
    // longer than the buffer is cut.
    std::snprintf(out, size, "%s", BacktraceFullLine(static_cast<uint32_t>(line)).c_str());
}

// The line without the columns the options leave out.
uint16_t TBtraceWindow::GetLine(int row, int line, char* buffer) {
    if (TSubWindow::GetLine(row, line, buffer)) return ColourText;
    const ListRow r = BacktraceRow(static_cast<uint32_t>(line), BacktraceWindowOptions, row == CursorRow);
    CopyLineText(buffer, LineBufferSize, r.Text.c_str());
    return r.Colour;
}

void TBtraceWindow::EvLButtonDblClk(int x, int y, uint16_t modifiers) {
    TSubWindow::EvLButtonDblClk(x, y, modifiers);
    JumpToFrame();
}

void TBtraceWindow::EvChar(int ch) {
    if (ch == 9) OnF6();
    else TSubWindow::EvChar(ch);
}

void TBtraceWindow::JumpToFrame() {
    if (!CommandMayTouchTarget() || ItemCount == 0) return;
    // Kept in a string of its own, because a window refresh and an activation come before it is
    // handed over.
    const std::string line = BacktraceJumpLine(CursorLine());
    // The local window shows the locals of the frame jumped to.
    ShowLocalsOfFrame(CursorLine());
    if (WindowTable[KindLocal]) WindowTable[KindLocal]->Refresh();
    if (CurrentCodeWindow) ActivateDebugWindow(static_cast<TDVWindow*>(CurrentCodeWindow)->Kind);
    HandEventText(line.c_str());
    PostRunKey(EvBacktraceJump);
    // Stored as the kind plus one, so that 0 can mean that no activation is pending.
    PendingActivateKind = static_cast<uint16_t>(Kind + 1);
}

bool TBtraceWindow::DoCommand(int command) {
    switch (command) {
    case CmInspectLine: JumpToFrame(); return true;
    case CmBacktraceSource:
    case CmBacktraceAddress:
        if (!CommandMayTouchTarget()) return true;
        ToggleOption(BacktraceWindowOptions, command == CmBacktraceSource ? 1 : 2, OptWinBacktrace);
        Repaint();
        return true;
    default: return TSubWindow::DoCommand(command);
    }
}

ListCommandState TBtraceWindow::QueryCommand(int command) {
    switch (command) {
    case CmInspectLine: return {TargetStopped() && ItemCount != 0, false};
    case CmBacktraceSource: return {TargetStopped(), (BacktraceWindowOptions & 1) != 0};
    case CmBacktraceAddress: return {TargetStopped(), (BacktraceWindowOptions & 2) != 0};
    default: return TSubWindow::QueryCommand(command);
    }
}

// Break window ------------------------------------------------------------------------------------------------

TBreakWindow::TBreakWindow(QWidget* parent, const QString& title) : TSubWindow(parent, title, KindBreak) {
    TwoRowScroll = 1;
    // Row 0 is the heading, so the cursor starts on the row below it.
    CursorRow = SavedCursorRow = 1;
    ApplyLayout(0);
}

uint32_t TBreakWindow::BreakCount() const { return BreakPointLines(ItemCount); }

void TBreakWindow::Recount() {
    LineCountWord = BreakLineCountWord();
    // The top bit of the word is not part of the count: 0x8005 means 5 lines.
    ItemCount = LineCountWord & 0x7FFF;
}

void TBreakWindow::UpdateList(int) {
    Recount();
    // After a break point was set the core answers with request 7, bit 0 of
    // its argument set: the cursor goes to the last line. The answer to this
    // window's own toggle or delete carries the item's number instead, and
    // the cursor stays where it is.
    const bool answer = GuiRequest.Code == ReqBreakWindow;
    const bool ownAction = answer && PostedAction != 0 && !(PostedAction & 0x2000);
    if (!answer) PostedAction = 0;
    if (answer && !ownAction && (GuiRequest.Arg0 & 1) && ItemCount > 1) {
        // With 10 visible rows, 5 lines give top 0 and row 4, while 30 lines give top 20 and row
        // 9. The saved position is set before the base class refreshes the list.
        if (ItemCount <= VisibleRows) {
            SavedTopItem = 0;
            SavedCursorRow = static_cast<uint16_t>(ItemCount - 1);
        } else {
            SavedTopItem = ItemCount - VisibleRows;
            SavedCursorRow = static_cast<uint16_t>(VisibleRows - 1);
        }
    }
    TSubWindow::UpdateList(1);
}

uint16_t TBreakWindow::GetLine(int row, int line, char* buffer) {
    if (row == 0) line = 0;
    if (TSubWindow::GetLine(row, line, buffer)) return ColourText;
    const ListRow r = BreakRow(row, static_cast<uint32_t>(line), ItemCount, row == CursorRow);
    CopyLineText(buffer, LineBufferSize, r.Text.c_str());
    return r.Colour;
}

void TBreakWindow::EvLButtonDblClk(int x, int y, uint16_t modifiers) {
    TSubWindow::EvLButtonDblClk(x, y, modifiers);
    // The heading and the line right after the last execution break point have nothing to toggle;
    // QueryCommand disables the toggle for that line too.
    if (CursorRow == 0 || BarLine() == BreakCount() + 1) return;
    DoCommand(CmBreakToggle);
}

const char* TBreakWindow::ToggleText() {
    char line[LineBufferSize] = {};
    // The buffer starts zeroed, so the test of its sixth character finds no 'E' when no line was
    // fetched.
    if (ItemCount > 1) GetLine(RowSearch, static_cast<int>(BarLine()), line);
    return LoadString(ItemCount > 1 && line[5] == 'E' ? EnabledText : DisabledText);
}

void TBreakWindow::PostBreakRequest(uint16_t flags) {
    if (!CommandMayTouchTarget()) return;
    if (ItemCount <= Header()) {
        SoundBeep();
        return;
    }
    uint32_t arg = flags;
    if (!(flags & 0x2000)) arg |= BarLine();
    GuiRequest.Arg0 = arg & 0xFFFF;
    // The extra bit 0x10000 keeps the record nonzero even when the argument is 0, because 0 means
    // that nothing was posted.
    PostedAction = 0x10000 | GuiRequest.Arg0;
    PostRunKey(EvBreakWindowAction);
}

void TBreakWindow::SetBreakPoint() {
    if (!CommandMayTouchTarget()) return;
    if (BreakPointsFull()) {
        SoundBeep();
        return;
    }
    if (!ListWindowDialogs.BreakPoint(this)) return;
    // The count must include the new break point before the request is posted: PostBreakRequest
    // refuses a list that holds only its header, which is what the old count would say for the
    // first one.
    Recount();
    PostBreakRequest(0x2001);
}

bool TBreakWindow::DoCommand(int command) {
    switch (command) {
    case CmBreakAdd: SetBreakPoint(); return true;
    case CmBreakToggle: PostBreakRequest(0); return true;
    case CmBreakDelete: PostBreakRequest(0x4000); return true;
    case CmBreakDeleteAll: PostBreakRequest(0x8000); return true;
    case CmBreakSave:
        if (!CommandMayTouchTarget()) return true;
        if (BreakPointCount() > 0) RunWindowService(SvcSaveBreaks, nullptr);
        else SoundBeep();
        return true;
    case CmBreakLoad:
        if (!CommandMayTouchTarget()) return true;
        if (!SavedBreakListKept()) {
            SoundBeep();
            return true;
        }
        RunWindowService(SvcLoadBreaks, nullptr);
        // Recounted for the same reason as after adding: the list may have been empty before the
        // load.
        Recount();
        PostBreakRequest(0x2001);
        return true;
    case CmAccessBreak:
        if (!CommandMayTouchTarget()) return true;
        OpenSettingsDialog(SettingsDialogKind::AccessBreak, 3);
        return true;
    default: return TSubWindow::DoCommand(command);
    }
}

ListCommandState TBreakWindow::QueryCommand(int command) {
    const bool stopped = TargetStopped();
    const uint32_t n = BreakCount(), line = BarLine();
    const auto byLine = [&](int32_t abpValue) -> bool {
        if (line == n + 1) return false;
        if (line <= n) return ItemCount > 1 && stopped;
        if (line <= n + 5) return SettingsCanTake(SettingsDialogKind::AccessBreak, line - n - 2, abpValue);
        return abpValue == 2 && SettingsCanTake(SettingsDialogKind::Event, 0, 2);
    };
    switch (command) {
    case CmBreakAdd: return {!BreakPointsFull() && stopped, false};
    case CmBreakToggle: return {byLine(4), false};
    case CmBreakDelete: return {byLine(2), false};
    case CmBreakDeleteAll:
        if (n > 0) return {true, false};
        // With no execution break points left, the access and event settings decide, asked with
        // 0xFFFFFFFF in place of an entry number.
        if (line >= n + 1)
            return {SettingsCanTake(SettingsDialogKind::AccessBreak, 0xFFFFFFFF, 2) || SettingsCanTake(SettingsDialogKind::Event, 0xFFFFFFFF, 2), false};
        return {};
    case CmBreakSave: return {BreakPointCount() > 0 && stopped, false};
    case CmBreakLoad: return {SavedBreakListKept() && stopped, false};
    case CmAccessBreak: return {stopped, false};
    default: return TSubWindow::QueryCommand(command);
    }
}
