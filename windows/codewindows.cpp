#include "windows/codewindows.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdio>
#include <cstring>

#include "core/guiprotocol.h"
#include "base/strings.h"
#include "hostlib/codeops.h"
#include "hostlib/engineops.h"
#include "hostlib/enginereads.h"
#include "hostlib/enginewrites.h"
#include "uilogic/commandids.h"
#include "uilogic/messagebox.h"
#include "windows/listwindow.h"
#include "windows/windowdialogs.h"
#include "qtbase/dialogbase.h"
#include "qtbase/qttext.h"

std::string PasteBuffer;
CodeTimerStateRec CodeTimerState;

namespace {

// The message a PostRunKey leaves for the code window.
const QEvent::Type TimerMessage = static_cast<QEvent::Type>(QEvent::User + 55);

constexpr uint16_t ReinitQuestionString = 802;
constexpr uint16_t GuideBase = 700;
constexpr uint16_t GuideCtrlAlt = 14;
constexpr int HintTicksMax = 20;
constexpr int ActivateDelayTicks = 10;

bool IsBadRunError(uint16_t code) { return code == 808 || code == 809; }

std::string WithoutLeadingBreak(const char* text) {
    if (*text == '\n') ++text;
    while (*text == ' ') ++text;
    return text;
}

// The text of a status word for the status bar.
std::string StatusWordText(uint16_t* word) {
    const uint16_t w = *word;
    if (w & StatusBitString) return LoadString(static_cast<uint16_t>((w & ~StatusBitString) + GuideBase));
    if (w & StatusBitText) {
        *word = StatusBitHighlight;
        return CoreMessageText();
    }
    if (w == StatusWordEmulatorText) return WithoutLeadingBreak(TargetStatusText());
    return WithoutLeadingBreak(LoadString(static_cast<uint16_t>(w & StatusNumberMask)));
}

// Step 4 of the timer: an error the core raised while it was not running.
void ShowPendingError(TCODEWindow* timerWindow) {
    while (CoreErrorCode) {
        const uint16_t code = CoreErrorCode;
        CodeTimerState.ErrorBoxGuard = code;
        const uint16_t id = code & 0x7FFF;
        if (IsBadRunError(id)) {
            CodeTimerState.ErrorBoxGuard = 0;
            CoreErrorCode = 0;
            ShowMessageBox(LoadString(id), "System Error", BoxOk | BoxIconExclamation | BoxTaskModal);
            return;
        }
        std::string text = LoadString(id);
        text += "\n";
        text += LoadString(ReinitQuestionString);
        const int answer = ShowMessageBox(text.c_str(), "System Error", BoxYesNo | BoxIconExclamation | BoxTaskModal);
        CoreErrorCode = 0;
        CodeTimerState.ErrorBoxGuard = 0;
        if (answer != AnswerYes) return;
        RecoverFromTargetHang();
        if (ExitIsRequested()) {
            if (MainFrame) MainFrame->CloseFrame();
            return;
        }
        if (CoreErrorCode) continue;   // the box for the new error follows
        if (code & 0x8000) {
            GuiInputEvent.HangFlag = 1;
            return;
        }
        if (CurrentCodeWindow && !CurrentCodeWindow->Minimized) CurrentCodeWindow->EvSize(0x9876);
        if (CommandWindow && !CommandWindow->Minimized) CommandWindow->EvSize(0x9876);
        if (!InspectWindowList.empty()) InspectWindowList.front()->Refresh();
        if (MainFrame) MainFrame->UpdateAllWindows();
        (void)timerWindow;
        return;
    }
}

}  // namespace

void ResetCodeTimerState() {
    CodeTimerState = CodeTimerStateRec{};
    ResetStatusTicker(CodeTimerState.Status);
}

void ReleaseFixedCodeViews() {
    TCODEWindow* code = CurrentCodeWindow;
    if (!code || !code->Twin) return;
    code->Twin->SavedView.Forget();
    code->FixMode = code->Twin->FixMode = 0;
    RetakeOtherCodeSnapshot();
}

void RetakeOtherCodeSnapshot() {
    TCODEWindow* code = CurrentCodeWindow;
    if (!code || !code->Twin) return;
    TCODEWindow* twin = code->Twin;
    // The other window shows the view it saved (or, after a new program,
    // the current one) drawn from memory as it is now: it takes the live
    // pane for a moment and hands it back with its new snapshot. A window
    // without a saved view stays without one: taken into use, it shows the
    // view as it is then.
    if (!twin->Minimized && CoreIsStarted() && TextScreenReady()) {
        const uint16_t kind = GuiInputEvent.WindowKind;
        const bool saved = twin->SavedView.Kept();
        twin->Activate();
        code->Activate();
        if (!saved) twin->SavedView.Forget();
        GuiInputEvent.WindowKind = kind;
    }
    twin->Repaint();
}

void PostTimerMessage(TCODEWindow* window) { QCoreApplication::postEvent(window, new QEvent(TimerMessage)); }

// The code window ---------------------------------------------------------------------

TCODEWindow::TCODEWindow(QWidget* parent, const QString& title)
    : TMainWindow(parent, title, title == QtTextFromCp932(CoreText("コード")) || title == "Code" ? KindCode : KindCode1) {
    if (title == "Code") UseEnglishMessages();
    CoreTitle = Cp932FromQtText(title);
    if (Kind == KindCode1 && CoreTitle.size() > 2 && CoreTitle.compare(CoreTitle.size() - 2, 2, "-1") == 0)
        CoreTitle.resize(CoreTitle.size() - 2);
    Title = Cp932FromQtText(title);
    VisibleRows = 10;
    VisibleCols = 10;
    connect(&Timer, &QTimer::timeout, this, [this] { EvTimer(); });
}

TCODEWindow::~TCODEWindow() {
    Timer.stop();
    TimerActive = 0;
    if (CurrentCodeWindow == this) CurrentCodeWindow = nullptr;
    if (Twin && Twin->Twin == this) Twin->Twin = nullptr;
}

void TCODEWindow::StartTimer() {
    Timer.start(TimerIntervalMs);
    TimerActive = 1;
}

bool TCODEWindow::event(QEvent* e) {
    if (e->type() == TimerMessage) {
        EvTimer();
        return true;
    }
    return TMainWindow::event(e);
}

void TCODEWindow::TakeSnapshot() {
    const size_t size = static_cast<size_t>(VisibleCols) * VisibleRows;
    SnapshotText.assign(size, ' ');
    SnapshotAttr.assign(size, 7);
    CopyScreenRows(this, reinterpret_cast<char*>(SnapshotText.data()), SnapshotAttr.data(), 0, VisibleRows, VisibleCols);
}

// The snapshot is drawn as the pane is, its PC row and break rows included.
void TCODEWindow::PaintSnapshot(const CellRect& cells) {
    if (SnapshotText.size() < static_cast<size_t>(VisibleCols) * VisibleRows) return;
    const int top = cells.Top, bottom = std::min<int>(cells.Bottom, VisibleRows);
    if (bottom <= top) return;
    DrawRows(top, bottom - top, 0, VisibleCols, [this](int column, int windowRow) {
        if (column < 0 || column >= VisibleCols || windowRow < 0 || windowRow >= VisibleRows)
            return ScreenCellRec{' ', AttrNormal};
        const size_t at = static_cast<size_t>(windowRow) * VisibleCols + column;
        return ScreenCellRec{SnapshotText[at], SnapshotAttr[at]};
    });
}

// The current code window's rows are the code pane's; the other one's rows
// are its snapshot (what it showed last), for its painting, copying and
// selections alike.
int TCODEWindow::GetScreenLine(int row) {
    if (CurrentCodeWindow == this) return TMainWindow::GetScreenLine(row);
    LineText[0] = 0;
    if (row < 0 || row >= VisibleRows || SnapshotText.size() < static_cast<size_t>(VisibleCols) * VisibleRows) return 0;
    std::memcpy(LineText, SnapshotText.data() + row * VisibleCols, VisibleCols);
    std::memcpy(LineAttr, SnapshotAttr.data() + row * VisibleCols, VisibleCols);
    int n = VisibleCols;
    while (n > 0 && static_cast<uint8_t>(LineText[n - 1]) <= 0x20) --n;
    LineText[n] = 0;
    return n;
}

void TCODEWindow::KeepStopView() {
    const size_t size = static_cast<size_t>(VisibleCols) * VisibleRows;
    StopText.assign(size, ' ');
    StopAttr.assign(size, 7);
    CopyScreenRows(this, reinterpret_cast<char*>(StopText.data()), StopAttr.data(), 0, VisibleRows, VisibleCols);
}

void TCODEWindow::Activate() {
    if (CurrentCodeWindow == this) return;
    TCODEWindow* old = CurrentCodeWindow;
    if (old) {
        old->SavedView.Keep();
        if (!old->Minimized) {
            // The snapshot is what the window showed, its PC row included.
            // In flip mode a stop hands the view over after the run took
            // the PC bar and the cursor away: the window keeps the view of
            // the stop before, as the user last saw it.
            const size_t size = static_cast<size_t>(old->VisibleCols) * old->VisibleRows;
            if (old->FixMode == 3 && old->StopText.size() == size) {
                old->SnapshotText = old->StopText;
                old->SnapshotAttr = old->StopAttr;
            } else {
                old->TakeSnapshot();
            }
            ClearPcRowMark();
        }
    }
    CurrentCodeWindow = this;
    SetCodePaneSize(VisibleCols, VisibleRows);
    GuiInputEvent.WindowKind = Kind;
    LayoutPanesFor(static_cast<WindowKind>(Kind));
    SavedView.Restore();
    RunWindowService(SvcLayoutChanged, "");
    // The old window shows its snapshot at once, also when a stop hands the
    // view over (request 8): what it shows is what it keeps.
    if (old) old->Repaint();
    SyncThumb();
}

void TCODEWindow::SetTitle() {
    // Until the core names what it shows, a window keeps the name it was
    // created with ("コード", "コード-1").
    if (CurrentCodeWindow == this && CodeViewTitle()[0]) CoreTitle = CodeViewTitle();
    ShowTitle();
}

// The title: what the core named last while this window showed the view,
// the fix name of a window fixed to a file or function or flipping, and
// "-1" for the second window.
void TCODEWindow::ShowTitle() {
    std::string text = CoreTitle;
    if (FixMode >= 1 && FixMode <= 3) text += FixName;
    if (Kind == KindCode1) text += "-1";
    if (text == Title) return;
    Title = text;
    setWindowTitle(QtTextFromCp932(text));
}

// After a fix changed: both windows' titles say what they are fixed to now.
void TCODEWindow::RenewTitles() {
    SetTitle();
    if (Twin) Twin->SetTitle();
}

void TCODEWindow::Refresh() {
    Repaint();
    if (Twin) Twin->Repaint();
}

void TCODEWindow::EvSize(int sizeType) {
    TCODEWindow* previous = CurrentCodeWindow;
    const bool minimizing = isMinimized();
    if (!minimizing && previous != this && CoreIsStarted() && TextScreenReady()) {
        if (previous) previous->SavedView.Keep();
        CurrentCodeWindow = this;
        SavedView.Restore();
    } else if (!minimizing && !previous) {
        CurrentCodeWindow = this;
    }
    TMainWindow::EvSize(sizeType);
    if (minimizing) {
        if (CurrentCodeWindow == this && Twin && !Twin->Minimized && MainFrame)
            MainFrame->MdiClient()->setActiveSubWindow(Twin);
        return;
    }
    SnapshotText.assign(static_cast<size_t>(VisibleCols) * VisibleRows, ' ');
    SnapshotAttr.assign(static_cast<size_t>(VisibleCols) * VisibleRows, 7);
    if (previous && previous != this) previous->Activate();
}

// A key pressed in a code window is meant for the view it shows: the window
// takes the live pane first (one that the view was handed away from while
// it kept the focus).
void TCODEWindow::EvKeyDown(UiKey key, int letter) {
    if (CurrentCodeWindow != this && !Minimized && GuiRequest.Code == 0 && CoreIsStarted() && !(CoreErrorCode & 0x8000))
        Activate();
    TMainWindow::EvKeyDown(key, letter);
}

void TCODEWindow::RunCore() {
    TMainWindow::RunCore();
    if (!CodeViewHasCursor() && ActiveWindowKind != KindCommand && CommandWindow && MainFrame && !ExitIsRequested())
        MainFrame->MdiClient()->setActiveSubWindow(CommandWindow);
}

void TCODEWindow::EvSetFocus() {
    if (CoreErrorCode & 0x8000) return;
    Activate();
    TMainWindow::EvSetFocus();
}

// The active code window shows the live pane, whether or not the focus came
// with the activation.
void TCODEWindow::EvMDIActivate(bool activated) {
    // (A window coming from its icon is activated before its state says so.)
    if (activated && !isMinimized() && CoreIsStarted() && !(CoreErrorCode & 0x8000)) Activate();
    TMainWindow::EvMDIActivate(activated);
}

void TCODEWindow::EvLButtonDown(int x, int y, uint16_t modifiers) {
    // The click that activated the window is a click of its own too: it
    // moves the cursor to the row clicked.
    if (MouseState & 0x8000) MouseState = 0;
    LeftButtonDown(x, y, modifiers);
}

void TCODEWindow::LeftButtonDown(int x, int y, uint16_t modifiers) {
    if ((modifiers & ModShift) && !SelectionInProgress() && (ActiveWindowKind == KindCode || ActiveWindowKind == KindCode1)) {
        PostRunKey(RunTrace);
        return;
    }
    TMainWindow::EvLButtonDown(x, y, modifiers);
}

void TCODEWindow::EvLButtonUp(int x, int y, uint16_t modifiers) {
    if (MouseState & 1) {
        GuiRequest.ClickColumn = static_cast<uint16_t>(x / CharWidth);
        GuiRequest.ClickRow = static_cast<uint16_t>(y / LineHeight + 1);
        GuiInputEvent.KeyCode = EvMouseClick;
        GuiInputEvent.WindowKind = Kind;
        RunCore();
    }
    TMainWindow::EvLButtonUp(x, y, modifiers);
}

void TCODEWindow::EvLButtonDblClk(int x, int y, uint16_t modifiers) {
    if ((modifiers & ModShift) && !SelectionInProgress() && (ActiveWindowKind == KindCode || ActiveWindowKind == KindCode1)) {
        PostRunKey(RunTrace);
        return;
    }
    GuiRequest.ClickColumn = static_cast<uint16_t>(x / CharWidth);
    GuiRequest.ClickRow = static_cast<uint16_t>(y / LineHeight + 1);
    GuiInputEvent.KeyCode = EvDoubleClick;
    GuiInputEvent.WindowKind = Kind;
    RunCore();
    MouseState = 0;
}

void TCODEWindow::EvRButtonDown(int x, int y, uint16_t modifiers) {
    if (modifiers != 0xFFFF && (modifiers & ModShift) && !SelectionInProgress() &&
        (ActiveWindowKind == KindCode || ActiveWindowKind == KindCode1)) {
        PostRunKey(RunStep);
        return;
    }
    TMainWindow::EvRButtonDown(x, y, modifiers);
}

// With Ctrl the Run popup, for the clicked row: the core first puts the code
// cursor there (a click at the row's text), so that the popup's commands act
// on that row.
QMenu* TCODEWindow::ContextPopup(int x, int y, uint16_t modifiers) {
    if (modifiers == 0xFFFF || !(modifiers & ModCtrl)) return TMainWindow::ContextPopup(x, y, modifiers);
    if (TCODEWindow* code = CurrentCodeWindow) {
        GuiRequest.ClickColumn = CodeViewShowsSource() ? 5 : 8;
        GuiRequest.ClickRow = static_cast<uint16_t>(y / LineHeight + 1);
        GuiInputEvent.KeyCode = EvMouseClick;
        GuiInputEvent.WindowKind = Kind;
        code->RunCore();
    }
    return MainFrame ? MainFrame->RunPopup() : nullptr;
}

uint32_t TCODEWindow::AnswerMayFollow() {
    const bool twinMinimized = !Twin || Twin->Minimized;
    const bool inRange = InFixedCodeRange(GuiRequest.Arg2, FixStart, FixLength);
    return static_cast<uint32_t>(
        AnswerFollowPc(twinMinimized, Minimized != 0, FixMode, GuiRequest.Arg0, GuiRequest.Arg1, inRange));
}

void TCODEWindow::SyncThumb() {
    if (!ScrollBar) return;
    const QSignalBlocker block(ScrollBar);
    ScrollBar->setValue(CodeViewThumb());
}

void TCODEWindow::CmGotoPC() {
    if (!CommandMayTouchTarget()) return;
    RunWindowService(SvcCodeAtPc, "");
    SyncThumb();
    Repaint();
}

void TCODEWindow::CmLineNumber() {
    GuiRequest.Code = 0;
    CodeLineDialog dialog(this);
    if (ExecDialog(dialog) != QDialog::Accepted) return;
    SyncThumb();
    Repaint();
    PlaceCaret();
}

namespace {

// The range and name of the module (kind 1) or the function (kind 0) holding
// the PC; false when there is none.
bool FindPcRange(int kind, uint32_t& start, uint32_t& length, std::string& name) {
    return kind == 1 ? PcModuleRange(&start, &length, &name) : PcFunctionRange(&start, &length, &name);
}

bool CoreBusy() { return (CoreWaitState & 8) != 0; }
bool TargetStopped() { return !TargetRunsNow(); }

}  // namespace

ListCommandState TCODEWindow::QueryCommand(int id) {
    const bool idle = TargetStopped() && !CoreBusy();
    const bool source = CodeViewShowsSource();
    const bool twin = Twin && !Twin->Minimized;
    uint32_t start = 0, length = 0;
    std::string name;
    switch (id) {
    case CmCodeViewSwitch:
    case CmModule: return {ProgramHasModules() && idle, false};
    case CmCodeLineJump: return {(source || TargetStopped()) && !CoreBusy(), false};
    case CmCodeTop:
    case CmCodeBottom: return {source && !CoreBusy(), false};
    case CmCodeShowPc: return {idle, false};
    case CmCodeFixFile:
    case CmCodeFixFunction: {
        const uint16_t mine = id == CmCodeFixFile ? 1 : 2;
        const bool enabled = !(FixMode & 0x8000) && twin && TargetStopped() &&
                             FindPcRange(id == CmCodeFixFile ? 1 : 0, start, length, name);
        return {enabled, (FixMode & 0xF) == mine};
    }
    case CmCodeFlip: return {twin, FixMode == 3 && twin};
    case CmWatchLine: return {source && idle && WatchListHasRoom(), false};
    case CmInspectLine: return {source && idle, false};
    default: return {};
    }
}

bool TCODEWindow::DoCommand(int id) {
    switch (id) {
    case CmCodeViewSwitch:
        if (CommandMayTouchTarget()) PostRunKey(CodeViewShowsSource() ? EvDisassemblyView : EvSourceView);
        return true;
    case CmModule: PostRunKey(EvModuleList); return true;
    case CmCodeLineJump: CmLineNumber(); return true;
    case CmCodeTop:
    case CmCodeBottom:
        GuiInputEvent.KeyCode = id == CmCodeTop ? EvTop : EvBottom;
        GuiInputEvent.WindowKind = Kind;
        RunCore();
        return true;
    case CmCodeShowPc: CmGotoPC(); return true;
    case CmCodeFixFile:
    case CmCodeFixFunction: {
        const uint16_t mine = id == CmCodeFixFile ? 1 : 2;
        if (!Twin) return false;
        if (FixMode == mine) {
            FixMode = Twin->FixMode = 0;
        } else {
            std::string name;
            if (!FindPcRange(id == CmCodeFixFile ? 1 : 0, FixStart, FixLength, name)) return false;
            Twin->FixStart = FixStart;
            Twin->FixLength = FixLength;
            FixMode = mine;
            Twin->FixMode = static_cast<uint16_t>(0x8000 | mine);
            FixName = id == CmCodeFixFile ? "[" + name + "]" : "[" + name + "()]";
        }
        RenewTitles();
        return true;
    }
    case CmCodeFlip:
        if (!Twin) return false;
        if (FixMode == 3) {
            FixMode = Twin->FixMode = 0;
        } else {
            FixMode = Twin->FixMode = 3;
            FixName = Twin->FixName = "[Flip Mode]";
        }
        RenewTitles();
        return true;
    case CmWatchLine:
    case CmInspectLine: WatchOrInspect(id == CmWatchLine); return true;
    default: return false;
    }
}

// The word under the core's cursor, or else the typed expression of the dialog.
void TCODEWindow::WatchOrInspect(bool watch) {
    TakeStatusWord();
    GuiInputEvent.Character = watch ? 0x17 : 0x09;
    GuiInputEvent.KeyCode = 0;
    GuiInputEvent.Modifiers = ModCtrl;
    {
        const ScopedNoBeep quiet;
        RunCore();
    }
    while (PendingStatusWord() != 0) {
        TakeStatusWord();
        std::string text;
        InsWatchString dialog(this, watch ? 0 : 1, &text);
        if (ExecDialog(dialog) != QDialog::Accepted || text.empty()) return;
        if (watch) {
            SetStartupCommandText(text);
            PostRunKey(EvWatch);
        } else {
            HandEventText(text.c_str());
            GuiRequest.Arg0 = static_cast<uint32_t>(std::max(0, static_cast<int>(CaretCol)) * CharWidth);
            GuiRequest.Arg1 = static_cast<uint32_t>(std::max(0, static_cast<int>(CaretRow)) * LineHeight);
            PostRunKey(EvInspect);
        }
        RunCore();
    }
}

ListCommandState TCMDWindow::QueryCommand(int id) {
    switch (id) {
    case CmCommandHistory:
    case CmSymbolList: return {true, false};
    case MenuCommand::CmPaste: return {!QGuiApplication::clipboard()->text().isEmpty() && !CoreBusy(), false};
    default: return {};
    }
}

bool TCMDWindow::DoCommand(int id) {
    switch (id) {
    case CmCommandHistory:
    case CmSymbolList:
        GuiInputEvent.KeyCode = id == CmCommandHistory ? 99 : 0x67;
        GuiInputEvent.Modifiers = ModShift;
        RunCore();
        return true;
    case MenuCommand::CmPaste: CmPaste(); return true;
    default: return false;
    }
}

void TCODEWindow::EvTimer() {
    CodeTimerStateRec& t = CodeTimerState;
    if (DebugWindowsClosing) return;
    ++TimerTicks;
    // A window's search takes the timer's messages: they only count.
    if (SearchRunning || !IdleHandshake || t.ErrorBoxGuard) return;
    if (CoreErrorCode) {
        ShowPendingError(this);
        return;
    }
    if ((CoreWaitState & 8) != (t.LastWaitState & 8) && CoreWaitState != 13) {
        t.LastWaitState = CoreWaitState;
        IdleHandshake = 0;
    }
    if (SelectionWindow) SelectionWindow->TrackSelection();
    // In flip mode the view at rest (the core waits for a key, the target
    // stands) is kept for the hand-over of the next stop.
    if (TCODEWindow* code = CurrentCodeWindow; code && code->FixMode == 3 && CoreWaitState == 1 && !TargetRunsNow())
        code->KeepStopView();
    // The core's turn, from the window that owns the caret. With the caret in
    // no console window (a list window has the focus) the timer's own window
    // only resumes the core: the hand-over of a caret owner's RunCore would
    // take the activation from the window the user (or the core) chose.
    if (CaretWindow == CommandWindow && CommandWindow) CommandWindow->RunCore();
    else if (CaretWindow && CaretWindow == CurrentCodeWindow) CurrentCodeWindow->RunCore();
    else TMainWindow::RunCore();
    if (DebugWindowsClosing || !MainFrame) return;
    // The status bar: messages, the function-key guide.
    uint16_t word = PendingStatusWord();
    uint16_t guide = 0;
    // The keys held now: the state the last key event left may be stale (a
    // hot key that minimized its window sees no release).
    if ((FKeyGuide & 0x3FFF) == GuideCtrlAlt && HeldModifiers() != ModCtrlAlt)
        FKeyGuide = static_cast<uint16_t>((ActiveWindowKind > KindIO ? uint16_t{KindCommand} : ActiveWindowKind) | 0x4000);
    const bool running = TargetRunsNow();
    // The target stopped: the running notice goes with the run.
    if (!running && !t.RunningText.empty() && !word) {
        t.RunningText.clear();
        t.Status.MessageTicks = 1;
    }
    switch (StatusTick(t.Status, word, FKeyGuide & 0x3FFF, &guide)) {
    case TickShowMessage: {
        const std::string text = StatusWordText(&word);
        MainFrame->SetStatusMessage(text.c_str(), (word & StatusBitHighlight) ? 2 : 1);
        // A plain message while the target runs gives way to the running
        // notice again when it expires.
        if (!running) t.RunningText.clear();
        else if (word & StatusBitHighlight) t.RunningText = text;
        TakeStatusWord();
        break;
    }
    case TickExpire:
        if (running && !t.RunningText.empty()) {
            // The highlighted message of a running target does not time
            // out: the user always sees that the target runs.
            t.Status.MessageTicks = StatusMessageTicks;
            MainFrame->SetStatusMessage(t.RunningText.c_str(), 2);
            break;
        }
        t.RunningText.clear();
        MainFrame->SetStatusMessage("", 1);
        break;
    case TickShowGuide:
        MainFrame->SetStatusMessage(LoadString(static_cast<uint16_t>(guide + GuideBase)), 0);
        FKeyGuide &= 0x3FFF;
        break;
    default: break;
    }
    // The menu hint goes while the target runs.
    if (TargetRunsNow() || RunIndicatorShown()) {
        if (++t.HintTicks > HintTicksMax) {
            MainFrame->ClearHint();
            t.HintTicks = 0;
        }
        UpdateRunIndicator();
    }
    const uint32_t pc = StatusBarPc();
    if (!t.PcValid || pc != t.PcShown) {
        char text[16];
        std::snprintf(text, sizeof text, "%08lX", static_cast<unsigned long>(pc));
        MainFrame->SetStatusPc(text);
        t.PcShown = pc;
        t.PcValid = true;
    }
    if (ActiveWindowKind < WindowKindCount && WindowTable[ActiveWindowKind]) {
        TDVWindow* active = WindowTable[ActiveWindowKind];
        if (active->MouseState == 0x8000 && TimerTicks - active->MouseTick > 10) active->MouseState = 0;
    }
    if (!PasteBuffer.empty() && !TypeAheadPending()) PasteBuffer.clear();
    if (PendingActivateKind) {
        if (t.ActivateCountdown == 0) t.ActivateCountdown = ActivateDelayTicks;
        else if (--t.ActivateCountdown == 0) {
            const int kind = PendingActivateKind - 1;
            PendingActivateKind = 0;
            if (kind != ActiveWindowKind) ActivateDebugWindow(kind);
        }
    }
}

// The command window --------------------------------------------------------------------

TCMDWindow::TCMDWindow(QWidget* parent, const QString& title) : TMainWindow(parent, title, KindCommand) {}

void TCMDWindow::RunCore() {
    TMainWindow::RunCore();
    if (CodeViewHasCursor() && CurrentCodeWindow && ActiveWindowKind != CurrentCodeWindow->Kind && MainFrame && !ExitIsRequested())
        MainFrame->MdiClient()->setActiveSubWindow(CurrentCodeWindow);
}

void TCMDWindow::CmPaste() {
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty()) return;
    PasteBuffer = Cp932FromQtText(text);
    TypeAhead(PasteBuffer.c_str());
}
