#include "windows/stackwindows.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/coroutine.h"
#include "core/guiprotocol.h"
#include "core/report.h"
#include "core/strings.h"
#include "core/syslayer.h"
#include "hostlib/enginewrites.h"
#include "proginfo/modules.h"
#include "proginfo/symbols.h"
#include "proginfo/varlists.h"
#include "target/breakpoints.h"
#include "target/hwsettings.h"
#include "target/optionitems.h"
#include "target/registers.h"
#include "target/runcontrol.h"
#include "target/unwinder.h"
#include "windows/codewindows.h"
#include "uilogic/projectfile.h"

uint16_t BacktraceWindowOptions = 0;

namespace {

constexpr int OptWinBacktrace = 1, OptWinStack = 2;
constexpr uint16_t EnabledText = 1005, DisabledText = 1006;

bool TargetStopped() { return !(TargetRunState & 1); }

// The column of a backtrace line's address word, after the source column and its ":".
constexpr size_t BacktraceAddressColumn = 21;
// The PC of frame n (0 the current one); the current PC when the chain ends before it.
uint32_t FramePc(uint32_t n) {
    uint32_t pc = 0;
    if (!FramePcAt(n, &pc)) pc = RegPc();
    return pc;
}

// Toggles a bit of a window's option word, kept with the project's window options.
void ToggleOption(uint16_t& word, uint16_t bit, int slot) {
    word ^= bit;
    ProjectValues.OptWin[slot] = word;
}

}  // namespace

// Stack window -------------------------------------------------------------------------------------------

TStackWindow::TStackWindow(QWidget* parent, const QString& title) : TSubWindow(parent, title, KindStack) {
    TwoRowScroll = 0;
    ItemCount = 128;
    SetStackLineOptions(ProjectValues.OptWin[OptWinStack]);
    ApplyLayout(0);
}

uint16_t TStackWindow::GetLine(int row, int line, char* buffer) {
    if (TSubWindow::GetLine(row, line, buffer)) return ColourText;
    char work[LineBufferSize] = {};
    FormatStackWindowLine(work, line);
    CopyLineText(buffer, LineBufferSize, work);
    return row == CursorRow ? ColourBar : ColourText;
}

bool TStackWindow::DoCommand(int command) {
    if (command != CmStackSymbols && command != CmStackAddresses) return TSubWindow::DoCommand(command);
    if (!CheckNotRunning()) return true;
    ToggleOption(StackWindowOptions, command == CmStackSymbols ? 1 : 2, OptWinStack);
    Repaint();
    return true;
}

ListCommandState TStackWindow::QueryCommand(int command) {
    if (command == CmStackSymbols) return {TargetStopped(), (StackWindowOptions & 1) != 0};
    if (command == CmStackAddresses) return {TargetStopped(), (StackWindowOptions & 2) != 0};
    return TSubWindow::QueryCommand(command);
}

// Backtrace window -----------------------------------------------------------------------------------------

TBtraceWindow::TBtraceWindow(QWidget* parent, const QString& title) : TSubWindow(parent, title, KindBacktrace) {
    TwoRowScroll = 0;
    BacktraceWindowOptions = ProjectValues.OptWin[OptWinBacktrace];
    ApplyLayout(0);
}

void TBtraceWindow::UpdateList(int) {
    ItemCount = static_cast<uint32_t>(BuildBacktrace());
    TSubWindow::UpdateList(1);
}

void TBtraceWindow::EvMDIActivate(bool activated) {
    WaitForBreak();
    if (activated) ItemCount = static_cast<uint32_t>(BuildBacktrace());
    TSubWindow::EvMDIActivate(activated);
}

// A frame's line with its columns: the source position of the frame's PC
// (characters 0 to 18) and ":", a blank, the PC as the address word and a
// blank, then the unwinder's " function(arguments)".
void TBtraceWindow::FullBacktraceLine(char* out, size_t size, int line) {
    char frame[LineBufferSize] = {};
    GetBacktraceLine(frame, line);
    const size_t n = strnlen(frame, sizeof frame - 1);
    if (n == 0 || (n > BacktraceAddressColumn && frame[BacktraceAddressColumn - 2] == ':')) {
        std::snprintf(out, size, "%s", frame);
        return;
    }
    const uint32_t pc = FramePc(static_cast<uint32_t>(line));
    char source[LineBufferSize] = {};
    uint32_t sourceLine = 0;
    if (const char* file = SourceLineOfAddress(pc, sourceLine))
        std::snprintf(source, sizeof source, "%s:%u", PathFileName(file), sourceLine);
    std::snprintf(out, size, "%-19.19s: %08X%s", source, pc, frame);
}

// The line without the columns the options leave out: the source position
// (characters 0 to 19) and the address word after character 20.
uint16_t TBtraceWindow::GetLine(int row, int line, char* buffer) {
    if (TSubWindow::GetLine(row, line, buffer)) return ColourText;
    char full[LineBufferSize] = {};
    FullBacktraceLine(full, sizeof full, line);
    const size_t n = strnlen(full, sizeof full - 1);
    // A frame line without the source and address columns is shown whole.
    if (n <= BacktraceAddressColumn || full[BacktraceAddressColumn - 2] != ':') {
        CopyLineText(buffer, LineBufferSize, full);
        return row == CursorRow ? ColourBar : ColourText;
    }
    std::string out;
    if (BacktraceWindowOptions & 1) out.append(full, std::min<size_t>(n, 20));
    if (n > 20) out += full[20];
    if (n > 21) {
        if (BacktraceWindowOptions & 2) {
            out.append(full + 21);
        } else {
            size_t at = 21;
            while (at < n && static_cast<unsigned char>(full[at]) > ' ') ++at;
            if (at < n) out.append(full + at + 1);
        }
    }
    CopyLineText(buffer, LineBufferSize, out.c_str());
    return row == CursorRow ? ColourBar : ColourText;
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
    if (!CheckNotRunning() || ItemCount == 0) return;
    char line[LineBufferSize] = {};
    GetBacktraceLine(line, static_cast<int>(CursorLine()));
    // A line without its address column gets one: the frame's PC, unwound
    // from the current frame, in the form the code view jumps to.
    if (strnlen(line, sizeof line) <= BacktraceAddressColumn || line[BacktraceAddressColumn - 2] != ':') {
        const std::string name(line);
        std::snprintf(line, sizeof line, "  %-17.17s: %08X", name.c_str(), FramePc(CursorLine()));
    }
    // The local window shows the locals of the frame jumped to.
    SelectLocalFrame(CursorLine());
    if (WindowTable[KindLocal]) WindowTable[KindLocal]->Refresh();
    if (CurrentCodeWindow) ActivateDebugWindow(static_cast<TDVWindow*>(CurrentCodeWindow)->Kind);
    QueueCommandText(line, 0);
    PostRunKey(EvBacktraceJump);
    PendingActivateKind = static_cast<uint16_t>(Kind + 1);
}

bool TBtraceWindow::DoCommand(int command) {
    switch (command) {
    case CmInspectLine: JumpToFrame(); return true;
    case CmBacktraceSource:
    case CmBacktraceAddress:
        if (!CheckNotRunning()) return true;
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
    CursorRow = SavedCursorRow = 1;
    ApplyLayout(0);
}

uint32_t TBreakWindow::BreakCount() const {
    return ItemCount > 1u + HardwareBreakLines ? ItemCount - 1 - HardwareBreakLines : 0;
}

void TBreakWindow::Recount() {
    LineCountWord = static_cast<uint16_t>(BreakWindowLineCount());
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
    if (ItemCount <= 1 && line != 0) {
        buffer[0] = 0;
        return ColourText;
    }
    char work[LineBufferSize] = {};
    FormatBreakWindowLine(work, line);
    CopyLineText(buffer, LineBufferSize, work);
    return row == CursorRow && row != 0 ? ColourBar : ColourText;
}

void TBreakWindow::EvLButtonDblClk(int x, int y, uint16_t modifiers) {
    TSubWindow::EvLButtonDblClk(x, y, modifiers);
    if (CursorRow == 0 || BarLine() == BreakCount() + 1) return;
    DoCommand(CmBreakToggle);
}

const char* TBreakWindow::ToggleText() {
    char line[LineBufferSize] = {};
    if (ItemCount > 1) GetLine(RowSearch, static_cast<int>(BarLine()), line);
    return LoadString(ItemCount > 1 && line[5] == 'E' ? EnabledText : DisabledText);
}

void TBreakWindow::PostBreakRequest(uint16_t flags) {
    if (!CheckNotRunning()) return;
    if (ItemCount <= Header()) {
        SysBeep();
        return;
    }
    uint32_t arg = flags;
    if (!(flags & 0x2000)) arg |= BarLine();
    GuiRequest.Arg0 = arg & 0xFFFF;
    PostedAction = 0x10000 | GuiRequest.Arg0;
    PostRunKey(EvBreakWindowAction);
}

void TBreakWindow::SetBreakPoint() {
    if (!CheckNotRunning()) return;
    if (BreakPointTable.Count >= 16) {
        SysBeep();
        return;
    }
    if (!ListWindowDialogs.BreakPoint(this)) return;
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
        if (!CheckNotRunning()) return true;
        if (BreakPointTable.Count > 0) RunCoreService(nullptr, SvcSaveBreaks);
        else SysBeep();
        return true;
    case CmBreakLoad:
        if (!CheckNotRunning()) return true;
        if (!BreakPointSaveHandle) {
            SysBeep();
            return true;
        }
        RunCoreService(nullptr, SvcLoadBreaks);
        Recount();
        PostBreakRequest(0x2001);
        return true;
    case CmAccessBreak:
        if (!CheckNotRunning()) return true;
        AbpSettings(nullptr, 0, SettingsDialog, 3);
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
        if (line <= n + 5) return AbpSettings(nullptr, line - n - 2, SettingsQuery, abpValue) != 0;
        return abpValue == 2 && EventSettings(nullptr, 0, SettingsQuery, 2) != 0;
    };
    switch (command) {
    case CmBreakAdd: return {BreakPointTable.Count < 16 && stopped, false};
    case CmBreakToggle: return {byLine(4), false};
    case CmBreakDelete: return {byLine(2), false};
    case CmBreakDeleteAll:
        if (n > 0) return {true, false};
        if (line >= n + 1)
            return {AbpSettings(nullptr, 0xFFFFFFFF, SettingsQuery, 2) != 0 || EventSettings(nullptr, 0xFFFFFFFF, SettingsQuery, 2) != 0, false};
        return {};
    case CmBreakSave: return {BreakPointTable.Count > 0 && stopped, false};
    case CmBreakLoad: return {BreakPointSaveHandle != 0 && stopped, false};
    case CmAccessBreak: return {stopped, false};
    default: return TSubWindow::QueryCommand(command);
    }
}
