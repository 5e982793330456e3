/*
 * Turns menu entries, bar buttons and their hints into debugger commands. One table describes the
 * menu bar. Each command id gets a single shared QAction, made on first use, whose trigger leads
 * to one dispatcher that posts run keys, opens dialogs, loads programs or changes the layout. A
 * timer, and each opening of a popup, takes a snapshot of the debugger's state and derives from it
 * which actions are enabled or checked. Installation builds the command object before the menus
 * and bars, since they draw on it, and places the bars before showing them.
 */
#include "shell/menus.h"

#include "hostlib/engineops.h"

#include <unistd.h>

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProcess>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <cstring>

#include "core/guiprotocol.h"
#include "base/strings.h"
#include "hostlib/enginereads.h"
#include "hostlib/enginewrites.h"
#include "hostlib/frameops.h"
#include "shell/aboutdialogs.h"
#include "shell/bars.h"
#include "shell/colourdialog.h"
#include "shell/dialogtexts.h"
#include "shell/fontdialog.h"
#include "shell/mainframe.h"
#include "shell/mdiclient.h"
#include "shell/memo.h"
#include "shell/optiondialog.h"
#include "shell/toolbarsetup.h"
#include "shell/windowmenus.h"
#include "windows/codewindows.h"
#include "windows/dvwindow.h"
#include "windows/windowdialogs.h"
#include "qtbase/dialogbase.h"
#include "qtbase/qttext.h"
#include "uilogic/appstart.h"
#include "uilogic/messagebox.h"
#include "uilogic/projectfile.h"

// Set by the constructor of MenuCommands and cleared by its destructor; null outside that span, so
// readers such as CurrentEnableInputs test it first.
MenuCommands* FrameCommands = nullptr;

// A flat list read top to bottom: rows belong to the last MenuPopup above them, or to the open
// submenu between MenuSubPopup and MenuSubEnd. The part of a text after the tab only displays a
// key; the windows handle the keys themselves. Action looks its texts up here too, so an id in two
// rows would take the later text.
const MenuRow MainMenuRows[] = {
    {MenuPopup, 0, "ﾌｧｲﾙ(&F)"},
    {MenuItem, CmFileLoad, "ﾛｰﾄﾞ(&L).."},
    {MenuItem, CmFileReload, "再ﾛｰﾄﾞ(&R)"},
    {MenuSeparator, 0, nullptr},
    {MenuItem, CmModule, "ﾓｼﾞｭｰﾙ(&M).."},
    {MenuSeparator, 0, nullptr},
    {MenuItem, CmExit, "終了(&X)"},
    {MenuPopup, 0, "編集(&E)"},
    {MenuItem, CmPaste, "貼り付け(&P)\tShift+Ins"},
    {MenuItem, CmCopyPage, "ﾍﾟｰｼﾞ複写(&C)\tCtrl+Ins"},
    {MenuPopup, 0, "検索(&S)"},
    {MenuItem, CmFind, "文字列の検索..(&F)\tF4 , Ctrl+QF"},
    {MenuItem, CmFindNext, "次を検索(&N)\tCtrl+F4 , Ctrl+L"},
    {MenuPopup, 0, "表示(&V)"},
    {MenuItem, CmStatusBar, "ｽﾃｰﾀｽﾊﾞｰ(&S)"},
    {MenuItem, CmToolBar, "ﾂｰﾙﾊﾞｰ(&T)"},
    {MenuItem, CmWindowBar, "ｳｲﾝﾄﾞｳﾊﾞｰ(&W)"},
    {MenuSeparator, 0, nullptr},
    {MenuItem, CmHint, "ﾋﾝﾄ(&F)"},
    {MenuPopup, 0, "実行(&R)"},
    {MenuItem, CmGo, "ﾌﾟﾛｸﾞﾗﾑ実行(&G)\tF5"},
    {MenuItem, CmCome, "ｶﾑ(&C)\tF7"},
    {MenuItem, CmTrace, "ﾄﾚｰｽ(&T)\tF8"},
    {MenuItem, CmStep, "ｽﾃｯﾌﾟ(&S)\tF10"},
    {MenuItem, CmReturn, "ﾘﾀｰﾝ実行(&U)\tCtrl+F5"},
    {MenuSeparator, 0, nullptr},
    {MenuItem, CmBreakpoint, "ﾌﾞﾚｰｸﾎﾟｲﾝﾄ(&P)\tF9"},
    {MenuSeparator, 0, nullptr},
    {MenuItem, CmForceBreak, "強制ﾌﾞﾚｰｸ(&B)\tESC"},
    {MenuSeparator, 0, nullptr},
    {MenuItem, CmEmulationRom, "ｴﾐｭﾚｰｼｮﾝROM設定(&R).."},
    {MenuItem, CmCpuEnvironment, "CPU環境設定(&V).."},
    {MenuPopup, 0, "ｳｲﾝﾄﾞｳ(&W)"},
    {MenuItem, CmCascade, "ｶｽｹｰﾄﾞ(&C)"},
    {MenuItem, CmTile, "ﾀｲﾙ(&T)"},
    {MenuItem, CmArrangeIcons, "ｱｲｺﾝ整列(&I)"},
    {MenuSeparator, 0, nullptr},
    {MenuItem, CmRestoreLayout1, "ﾕｰｻﾞ配置1(&1)\tCtrl+1"},
    {MenuItem, CmRestoreLayout2, "ﾕｰｻﾞ配置2(&2)\tCtrl+2"},
    {MenuItem, CmRestoreLayout3, "ﾕｰｻﾞ配置3(&3)\tCtrl+3"},
    {MenuSeparator, 0, nullptr},
    {MenuSubPopup, 0, "ｳｲﾝﾄﾞｳ配置保存(&S).."},
    {MenuItem, CmSaveLayout1, "ﾕｰｻﾞ配置1(&1)"},
    {MenuItem, CmSaveLayout2, "ﾕｰｻﾞ配置2(&2)"},
    {MenuItem, CmSaveLayout3, "ﾕｰｻﾞ配置3(&3)"},
    {MenuSubEnd, 0, nullptr},
    {MenuPopup, 0, "設定(&S)"},
    {MenuItem, CmColor, "色選択(&S).."},
    {MenuItem, CmToolBarSetup, "ﾂｰﾙﾊﾞｰ設定(&T).."},
    {MenuItem, CmFont, "ﾌｫﾝﾄ設定(&F).."},
    {MenuItem, CmOptions, "ｵﾌﾟｼｮﾝ設定(&O).."},
    {MenuItem, CmWindowResize, "ｳｲﾝﾄﾞｳﾘｻｲｽﾞ(&R)"},
    {MenuSeparator, 0, nullptr},
    {MenuItem, CmEnvironmentSetup, "環境設定(&C)"},
    {MenuPopup, 0, "ﾍﾙﾌﾟ(&H)"},
    {MenuItem, CmHelpContents, "目次(&C)"},
    {MenuItem, CmHelpSearch, "ｷｰﾜｰﾄﾞで検索(&S)..."},
    {MenuSeparator, 0, nullptr},
    {MenuItem, CmAbout, "DELVAROについて(&A)..."},
};
const int MainMenuRowCount = sizeof MainMenuRows / sizeof MainMenuRows[0];

namespace {

constexpr uint16_t LoadErrorCaption = 1018;
constexpr uint16_t SetupQuestionString = 2390;
constexpr uint32_t HelpContents = 1;
constexpr char SetupProgram[] = "VAVODIDE.EXE";
// The period of the timer that calls UpdateEnablers, so a button lags a change of state by about
// this long.
constexpr int EnablerTickMs = 55;

}  // namespace

// Depends on nothing but its arguments, so one snapshot gives consistent answers for every id. For
// example, with the target running, CmGo and CmFileLoad are disabled and CmForceBreak is enabled;
// with only the core busy the same holds, yet CmEventSetting stays enabled because it looks at
// TargetRunning alone.
CommandStateRec CommandState(int id, const EnableInputs& in) {
    const bool idle = !in.TargetRunning && !in.CoreBusy;
    const bool runAllowed = idle && !in.InspectOpen;
    const bool codeActive = in.ActiveKind == KindCode || in.ActiveKind == KindCode1;
    switch (id) {
    case CmFileLoad: return {idle, false};
    case CmFileReload: return {idle && in.LastFileKnown, false};
    case CmModule: return {idle && in.ModuleKnown, false};
    case CmGo: case CmTrace: case CmStep: case CmReturn: return {runAllowed, false};
    // These two work at the caret of a code window, so besides an idle target and no open inspect
    // window they need one of the two code kinds active.
    case CmCome: case CmBreakpoint: return {runAllowed && codeActive, false};
    case CmForceBreak: return {!idle, false};
    case CmEventSetting: case CmEventPoint: case CmTraceAddress: return {!in.TargetRunning, false};
    case CmTraceMode: return {!in.TraceOff && !in.TargetRunning, false};
    case CmEmulationRom: case CmCpuEnvironment: return {idle, false};
    case CmHistoryWindow: return {!in.TraceOff, false};
    case CmAccessBreak: return {!in.TargetRunning, false};
    case CmWindowResize: return {true, in.ResizeMode};
    case CmHint: return {true, in.HintMode == 2};
    // Unlisted commands are enabled at any time. The check marks of the three bar commands do not
    // come from here; UpdateEnablers reads them from the widgets.
    default: return {true, false};
    }
}

// Gathers the live state in one place for CommandState. Without a command object the hint mode
// counts as 1, which leaves CmHint unchecked.
EnableInputs CurrentEnableInputs() {
    EnableInputs in{};
    in.TargetRunning = TargetRunsNow();
    in.CoreBusy = (CoreWaitState & 8) != 0;
    in.InspectOpen = !InspectWindowList.empty();
    in.TraceOff = TraceIsOff();
    in.LastFileKnown = *LastLoadedProgram() != 0;
    in.ModuleKnown = ProgramHasModules();
    in.ActiveKind = ActiveWindowKind;
    in.ResizeMode = WindowResizeMode != 0;
    in.HintMode = FrameCommands ? FrameCommands->HintMode : 1;
    return in;
}

// The trailing blank belongs to the command word: "a.out" gives "L a.out" for a load and "LP
// a.out" for a reload.
std::string LoadCommandText(const std::string& fileName, bool reload) { return (reload ? "LP " : "L ") + fileName; }

// The result has two slots in both cases. Without the target switch the project path moves to the
// first slot and the second stays empty; RunSetupProgram leaves empty slots out of the argument
// list.
std::array<std::string, 2> SetupProgramArguments(bool withTarget, const std::string& currentDirectory) {
    const std::string project = currentDirectory + "\\" + ProjectFileName;
    if (withTarget) return {"/V850E2T", project};
    return {project, std::string()};
}

// The frame is the QObject parent and so deletes this object. A nonzero HintFlag becomes mode 1,
// zero becomes mode 2; CmHint writes the flag back by the same mapping.
MenuCommands::MenuCommands(DV_Frame* frame) : QObject(frame), Frame(frame) {
    FrameCommands = this;
    HintMode = ProjectValues.HintFlag ? 1 : 2;
    // Installed on the application rather than on single buttons, so buttons created later, or
    // replaced when a bar is refilled, are covered as well.
    qApp->installEventFilter(this);
    auto* timer = new QTimer(this);
    timer->setInterval(EnablerTickMs);
    connect(timer, &QTimer::timeout, this, [this] { UpdateEnablers(); });
    timer->start();
}

// In hint mode 1 a bar button's hint appears in the status bar only while the button is held down;
// in mode 2 the filter steps aside and Qt shows status tips on hover as usual. Buttons outside the
// two bars are left alone. Press and release return false so that the click still reaches the
// button.
bool MenuCommands::eventFilter(QObject* watched, QEvent* e) {
    const QEvent::Type type = e->type();
    if (HintMode != 1 || !Frame || (type != QEvent::StatusTip && type != QEvent::MouseButtonPress &&
                                    type != QEvent::MouseButtonRelease))
        return false;
    auto* button = qobject_cast<QToolButton*>(watched);
    if (!button || !button->defaultAction() ||
        (button->parentWidget() != Frame->ToolBar && button->parentWidget() != Frame->WindowBar))
        return false;
    switch (type) {
    // True swallows the tip that Qt sends on hovering; with a mouse button down it passes.
    case QEvent::StatusTip: return QGuiApplication::mouseButtons() == Qt::NoButton;
    case QEvent::MouseButtonPress: Frame->statusBar()->showMessage(button->defaultAction()->statusTip()); return false;
    default: Frame->statusBar()->clearMessage(); return false;
    }
}

MenuCommands::~MenuCommands() {
    // Clears the pointer only if it still means this object, so a successor that has registered
    // itself is not lost.
    if (FrameCommands == this) FrameCommands = nullptr;
}

// Returns the one action of a command, creating it at the first request. Menu and bars share it,
// so enabling or checking it once changes every place it appears. UpdateEnablers visits only
// actions made here.
QAction* MenuCommands::Action(int id) {
    auto it = Actions.find(id);
    if (it != Actions.end()) return it->second;
    auto* a = new QAction(this);
    QString text;
    for (int i = 0; i < MainMenuRowCount; ++i)
        if (MainMenuRows[i].Kind == MenuItem && MainMenuRows[i].Id == id) text = QString::fromUtf8(MainMenuRows[i].Text);
    // A command that has no row in the main menu takes its button text instead.
    a->setText(text.isEmpty() ? ButtonText(id) : text);
    a->setIconText(ButtonText(id));
    const std::string hint = CommandString(id);
    // Only the first line of the hint fits the status bar; without a line feed, find gives npos
    // and substr keeps the whole string.
    a->setStatusTip(QtTextFromCp932(hint.substr(0, hint.find('\n'))));
    a->setToolTip(ButtonText(id));
    a->setData(id);
    a->setShortcutContext(Qt::WidgetShortcut);   // the keys stay with the windows
    // Qt flips the mark of a checkable action by itself on a click; the next UpdateEnablers sets
    // it again from the real state.
    if (id == CmWindowResize || id == CmHint || id == CmStatusBar || id == CmToolBar || id == CmWindowBar)
        a->setCheckable(true);
    connect(a, &QAction::triggered, this, [this, id] { Command(id); });
    Actions[id] = a;
    return a;
}

// The table has to start with a MenuPopup row, because the other kinds use the popup or submenu
// opened before them.
void MenuCommands::BuildMenuBar(QMenuBar* bar) {
    QMenu* popup = nullptr;
    QMenu* sub = nullptr;
    for (int i = 0; i < MainMenuRowCount; ++i) {
        const MenuRow& r = MainMenuRows[i];
        // An open submenu takes the rows before its popup does, until MenuSubEnd or the next
        // MenuPopup resets it.
        QMenu* into = sub ? sub : popup;
        switch (r.Kind) {
        case MenuPopup:
            popup = bar->addMenu(QString::fromUtf8(r.Text));
            sub = nullptr;
            // Refreshes the states just before the popup shows, so that it does not open with
            // those of the last timer tick.
            connect(popup, &QMenu::aboutToShow, this, [this] {
                IdleHandshake = 1;
                UpdateEnablers();
            });
            break;
        case MenuSubPopup: sub = popup->addMenu(QString::fromUtf8(r.Text)); break;
        case MenuSubEnd: sub = nullptr; break;
        case MenuSeparator: into->addSeparator(); break;
        case MenuItem: into->addAction(Action(r.Id)); break;
        }
    }
}

// Runs on each timer tick, when a popup opens and at the end of installation. All actions are
// judged by one snapshot, so they cannot disagree about the state of the target.
void MenuCommands::UpdateEnablers() {
    const EnableInputs in = CurrentEnableInputs();
    for (auto& [id, action] : Actions) {
        const CommandStateRec s = CommandState(id, in);
        action->setEnabled(s.Enabled);
        // Only these two take their mark from CommandState, which answers false for the bar
        // commands; those follow from the widgets below.
        if (id == CmWindowResize || id == CmHint) action->setChecked(s.Checked);
    }
    if (Frame) {
        // The count test comes first because operator[] would insert a null action for an id not
        // yet made, and the loop above would call through it on the next tick. isHidden is asked
        // rather than isVisible, since the latter is also false for a shown bar inside a frame
        // that is not visible.
        if (auto* a = Actions.count(CmStatusBar) ? Actions[CmStatusBar] : nullptr) a->setChecked(!Frame->statusBar()->isHidden());
        if (Frame->ToolBar && Actions.count(CmToolBar)) Actions[CmToolBar]->setChecked(!Frame->ToolBar->isHidden());
        if (Frame->WindowBar && Actions.count(CmWindowBar)) Actions[CmWindowBar]->setChecked(!Frame->WindowBar->isHidden());
    }
    if (FrameWindowMenus) FrameWindowMenus->UpdateEnablers();
    // The enabler of the force break: the user interface has been idle.
    IdleHandshake = 1;
}

// Runs the load service, then brings the windows in line with the outcome. The callers have
// already refused a running transfer and closed the inspect windows. The windows are refreshed
// after a failure too; the return value tells whether the load went without an error message.
bool MenuCommands::LoadProgram(const std::string& fileName, bool reload) {
    const std::string text = LoadCommandText(fileName, reload);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    RunWindowService(SvcLoad, text.c_str());
    bool ok = true;
    // The error is fetched after the service returns, and having one is what counts as failure.
    // The box comes before the progress is ended.
    if (std::string message; TakeLoadError(&message)) {
        ShowMessageBox(message.c_str(), LoadString(LoadErrorCaption), BoxIconExclamation | BoxTaskModal);
        EndFailedLoadProgress();
        ok = false;
    }
    // Both code windows, where they exist, drop their fixed view whether or not the load
    // succeeded.
    for (int kind : {KindCode, KindCode1})
        if (auto* code = static_cast<TCODEWindow*>(WindowTable[kind])) {
            code->FixMode = 0;
            code->FixName.clear();
        }
    // A new program releases the fixed code views, while a reload keeps the other code snapshot by
    // taking it afresh. A failed load does neither.
    if (ok && !reload) ReleaseFixedCodeViews();
    else if (ok) RetakeOtherCodeSnapshot();
    if (MainFrame) MainFrame->UpdateAllWindows();
    if (WindowTable[KindBreak]) WindowTable[KindBreak]->Refresh();
    PostRunKey(0x8009);
    for (int kind : {KindCode, KindCode1})
        if (WindowTable[kind]) WindowTable[kind]->Repaint();
    QApplication::restoreOverrideCursor();
    return ok;
}

// Returns false when the current directory cannot be read or its path does not fit the buffer, or
// when the process does not start. Started detached, the setup program outlives this one.
bool MenuCommands::RunSetupProgram(bool withTarget) {
    char cwd[1024] = {};
    if (!getcwd(cwd, sizeof cwd)) return false;
    const std::array<std::string, 2> args = SetupProgramArguments(withTarget, cwd);
    QStringList list;
    for (const std::string& a : args)
        if (!a.empty()) list << QString::fromStdString(a);
    // Looked up in the program's own directory, not through the search path; that directory is
    // also the working directory the setup program starts in.
    const QString program = QDir(QString::fromLocal8Bit(ProgramDirectory)).filePath(SetupProgram);
    // The program and its arguments as an argument vector: no shell sees them.
    return QProcess::startDetached(program, list, QString::fromLocal8Bit(ProgramDirectory));
}

namespace {

// Sends a key to the active debugger window's focus widget, as if typed.
void SendKeyToActive(int key, Qt::KeyboardModifiers modifiers) {
    if (!MainFrame) return;
    QMdiSubWindow* w = MainFrame->MdiClient()->activeSubWindow();
    if (!w) return;
    // A window whose body hands its focus on, as the memo does to its editor, must get the key at
    // the proxy; the body itself would not act on it.
    QWidget* target = w->widget() && w->widget()->focusProxy() ? w->widget()->focusProxy() : w->widget();
    if (!target) return;
    // sendEvent delivers at once and does not take ownership, so the event may live on the stack.
    // Only a press is sent, with no release after it.
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
}

// The window the font and colour commands work on: the active kind's table
// entry, or for the inspect kind (which has none) the active inspect window.
TDVWindow* ActiveDebugWindow() {
    // The range test has to precede the table access, since the active kind may be one without an
    // entry.
    if (ActiveWindowKind < WindowKindCount && WindowTable[ActiveWindowKind]) return WindowTable[ActiveWindowKind];
    if (!MainFrame) return nullptr;
    // The cast gives null for a subwindow that is no debugger window, and also when none is
    // active; callers test for it.
    return dynamic_cast<TDVWindow*>(MainFrame->MdiClient()->activeSubWindow());
}

}  // namespace

// Tells whether text in this font lines up in columns. A face not marked as fixed pitch is still
// accepted if every printable ASCII character (0x20 to 0x7E) is exactly as wide as "0": with "0"
// at 8 pixels and "i" at 4 it is refused. A width of zero or less is refused as well, since it
// gives no cell.
bool IsCellGridFont(const QFont& font) {
    if (QFontInfo(font).fixedPitch()) return true;
    const QFontMetrics m(font);
    const int cell = m.horizontalAdvance(QLatin1Char('0'));
    if (cell <= 0) return false;
    for (char c = 0x20; c < 0x7F; ++c)
        if (m.horizontalAdvance(QLatin1Char(c)) != cell) return false;
    return true;
}

namespace {

void CmFontCommand() {
    TDVWindow* w = ActiveDebugWindow();
    if (!w) return;
    // Only faces that fit the windows' grid are offered.
    TFontDlg dialog(w->Font, MainFrame->FrameWidget());
    // Taken from the dialog rather than from the window, so that a font the dialog itself resolved
    // differently on opening does not count as a change by the user.
    const QFont before = dialog.currentFont();
    if (ExecDialog(dialog) != QDialog::Accepted) return;
    const QFont chosen = dialog.selectedFont();
    // OK without a change keeps the font as it is.
    if (chosen == before) return;
    // Works on a copy of the window's layout record, so the fields not set below keep their values
    // when SetFont receives it; a window without a record starts from zeros.
    WinLayoutRec f = w->Layout ? *w->Layout : WinLayoutRec{};
    // The em height in pixels (the dialog gives points), never the line height.
    const int pixels = chosen.pixelSize() > 0
                           ? chosen.pixelSize()
                           : static_cast<int>(chosen.pointSizeF() * MainFrame->FrameWidget()->logicalDpiY() / 72.0 + 0.5);
    // A negative height means em height, as in the Windows font records. 12 points at 96 dpi give
    // 12 * 96 / 72 + 0.5 = 16.5, cut to 16 and stored as -16; the lower bound of 1 keeps the
    // height from becoming 0.
    f.FontHeight = -std::max(1, pixels);
    // Weights between are not kept: the record knows bold (700) or normal (400).
    f.FontWeight = chosen.bold() ? 700 : 400;
    f.FontItalic = chosen.italic() ? 1 : 0;
    const std::string face = Cp932FromQtText(chosen.family());
    // The name goes in as code page 932 bytes and is cut to the field if longer, with its
    // terminating zero kept.
    std::snprintf(f.FaceName, sizeof f.FaceName, "%s", face.c_str());
    w->SetFont(f);
    w->Repaint();
}

}  // namespace

// The single entry for triggered actions. Cases that do their work return; ids that leave the
// switch are tried against the consecutive id ranges below it and last against the window
// commands. An id that none of them knows does nothing.
void MenuCommands::Command(int id) {
    auto* client = static_cast<TMDICltNEW*>(Frame->MdiClient());
    switch (id) {
    case CmFileLoad: {
        // A load must not begin inside another one; the action may still be triggered while a
        // transfer is being shown.
        if (TransferInProgress()) return;
        CloseInspectWindows();
        const std::string file = TFileLoadDVDialog(Frame, LoadFilterText(ProgramFilesAreElf()), ProjectValues.ProjectDirectory);
        // An empty name means that the file dialog gave no file, so nothing is loaded.
        if (file.empty()) return;
        LoadProgram(file, false);
        NotifyToolPlugin(80);
        return;
    }
    case CmFileReload:
        if (TransferInProgress()) return;
        CloseInspectWindows();
        LoadProgram(LastLoadedProgram(), true);
        return;
    case CmGo: PostRunKey(RunGo); return;
    case CmCome: PostRunKey(RunGoToCursor); return;
    case CmTrace: PostRunKey(RunTrace); return;
    case CmStep: PostRunKey(RunStep); return;
    case CmReturn: PostRunKey(RunReturn); return;
    case CmForceBreak: PostRunKey(RunForceBreak); return;
    case CmBreakpoint: PostRunKey(RunBreakPoint); return;
    case CmEventSetting: OpenSettingsDialog(SettingsDialogKind::Event, -1); return;
    case CmEventPoint:
        if (CommandMayTouchTarget()) OpenSettingsDialog(SettingsDialogKind::EventPoint, 3);
        return;
    case CmTraceAddress: OpenSettingsDialog(SettingsDialogKind::TraceAddress, -1); return;
    case CmAccessBreak: OpenSettingsDialog(SettingsDialogKind::AccessBreak, 0); return;
    case CmTraceMode: OpenSettingsDialog(SettingsDialogKind::TraceCondition, 0); return;
    case CmEmulationRom: OpenSettingsDialog(SettingsDialogKind::EmulationRom, 0); return;
    case CmCpuEnvironment: OpenSettingsDialog(SettingsDialogKind::CpuEnvironment, 0); return;
    case CmEnvironmentSetup:
        if (ShowMessageBox(LoadString(SetupQuestionString), "DELVARO", BoxOkCancel | BoxIconInformation | BoxTaskModal) ==
            AnswerOk) {
            // The request is set before close(), which asks the exit question before it returns; a
            // frame still visible afterwards means that the program goes on and the request is
            // withdrawn.
            RunSetupAtExit(true);
            SetupRequested = true;
            Frame->close();
            if (Frame->isVisible()) SetupRequested = false;   // the exit question was answered No
        }
        return;
    case CmColor: {
        SetupColorDialog dialog(Frame);
        ExecDialog(dialog);
        return;
    }
    case CmTimer: {
        auto* code = static_cast<TCODEWindow*>(WindowTable[KindCode]);
        if (!code) return;
        // The command toggles: a running timer is stopped and its mark cleared, otherwise the code
        // window starts it.
        if (!code->TimerActive) code->StartTimer();
        else code->Timer.stop(), code->TimerActive = 0;
        return;
    }
    case CmFont: CmFontCommand(); return;
    case CmToolBarSetup: {
        TCustomDialog dialog(Frame);
        // Refilled only after OK, from the list in ProjectValues, so that the bar and the stored
        // setup agree.
        if (ExecDialog(dialog) == QDialog::Accepted && Frame->ToolBar)
            FillBar(Frame->ToolBar, ToolBarEntries(ProjectValues.ToolBarList));
        return;
    }
    case CmOptions: {
        TOptDlg dialog(Frame);
        ExecDialog(dialog);
        return;
    }
    case CmWindowResize:
        WindowResizeMode = WindowResizeMode ? 0 : 1;
        // Clears the marks of records 0 to 13 on switching in either direction; record 14 holds
        // the frame and is left as it is.
        for (int k = 0; k < 14; ++k) WindowLayouts[k].ResizeMark = 0;
        return;
    case CmHelpContents: ShowHelpContext(HelpContents); return;
    case CmHelpSearch: ShowHelpContext(0); return;
    case CmHelpOnHelp: ShowHelpContext(0); return;
    case CmAbout: {
        TAboutDlg dialog(Frame);
        ExecDialog(dialog);
        return;
    }
    case CmHint:
        HintMode = HintMode == 1 ? 2 : 1;
        // Mode and flag change together, 1 with 1 and 2 with 0, so the choice is found again by
        // the constructor. Clearing the message removes a hint still showing under the old mode.
        ProjectValues.HintFlag = HintMode == 1 ? 1 : 0;
        Frame->statusBar()->clearMessage();
        return;
    case CmToolBarLocation: Frame->ToggleBarLocation(0); return;
    case CmWindowBarLocation: Frame->ToggleBarLocation(1); return;
    case CmExit: Frame->close(); return;
    case CmStatusBar:
        Frame->statusBar()->setHidden(!Frame->statusBar()->isHidden());
        // Stored after the change, so that the flags describe the bars as they are now; the two
        // bar commands below do likewise.
        Frame->StoreBarFlags();
        return;
    case CmToolBar:
        if (Frame->ToolBar) Frame->ToolBar->setHidden(!Frame->ToolBar->isHidden());
        Frame->StoreBarFlags();
        return;
    case CmWindowBar:
        if (Frame->WindowBar) Frame->WindowBar->setHidden(!Frame->WindowBar->isHidden());
        Frame->StoreBarFlags();
        return;
    case CmCascade: client->CmCascadeChildren(); return;
    case CmTile: client->CmTileChildren(); return;
    case CmArrangeIcons: client->ArrangeIcons(); return;
    // Paste and the two find commands go as key presses, so the active window handles them just as
    // when the user types them; in the memo F4 opens the find dialog and Ctrl+F4 finds the next
    // match.
    case CmPaste: SendKeyToActive(Qt::Key_Insert, Qt::ShiftModifier); return;
    case CmCopyPage:
        if (TDVWindow* w = ActiveDebugWindow()) w->CmCopyPage();
        return;
    case CmFind: SendKeyToActive(Qt::Key_F4, Qt::NoModifier); return;
    case CmFindNext: SendKeyToActive(Qt::Key_F4, Qt::ControlModifier); return;
    // The core answers with the module dialog.
    case CmModule: PostRunKey(EvModuleList); return;
    case CmCodeWindow:
        ActivateDebugWindow(KindCode);
        if (CurrentCodeWindow) static_cast<TDVWindow*>(CurrentCodeWindow)->MouseState = 0;
        return;
    case CmCode1Window: ActivateDebugWindow(KindCode1); return;
    case CmCommandWindow: ActivateDebugWindow(KindCommand); return;
    case CmIoWindow: ActivateDebugWindow(KindIO); return;
    default: break;
    }
    if (id >= CmRestoreLayout1 && id <= CmRestoreLayout3) {
        // The ids must be consecutive: CmRestoreLayout2 gives 2, combined with ReapplyLayout.
        // Saving below counts its sections the same way.
        LoadProjectSection((id - CmRestoreLayout1 + 1) | ReapplyLayout);
        return;
    }
    if (id >= CmSaveLayout1 && id <= CmSaveLayout3) {
        SaveProjectSection(id - CmSaveLayout1 + 1);
        return;
    }
    if (id >= CmWatchWindow && id <= CmHistoryWindow) {
        // The distance from CmWatchWindow is the window kind, so these ids must stay in the order
        // of the kinds.
        ActivateDebugWindow(id - CmWatchWindow);
        return;
    }
    if (IsWindowCommand(id)) RunWindowCommand(id);
}

// The frame's menus and bars -----------------------------------------------------------

void InstallMenusAndBars(DV_Frame* frame) {
    // The command object comes first because the menu bar takes its actions and WindowMenus is
    // handed a pointer to it.
    auto* commands = new MenuCommands(frame);
    commands->BuildMenuBar(frame->menuBar());
    new WindowMenus(frame->menuBar(), commands);
    // Bits 1 and 4 show the tool bar and the window bar, bits 2 and 8 put them on the left side. A
    // value of 5 shows both at the top.
    const uint8_t flags = ProjectValues.BarFlags;
    frame->ToolBar = BuildToolBar(frame, flags & 2);
    frame->WindowBar = BuildWindowBar(frame, flags & 8);
    // Needs both bars to exist, as it uses them without a test. The stored visibility is applied
    // after it, because PlaceBars puts back whatever hidden state it found.
    frame->PlaceBars();
    frame->ToolBar->setVisible(flags & 1);
    frame->WindowBar->setVisible(flags & 4);
    frame->statusBar()->setVisible(ProjectValues.StatusBar & 1);
    commands->UpdateEnablers();
    // Lets the project code rescale the windows without knowing the frame. The frame is looked up
    // at each call, so a call without one does nothing.
    ProjectHooks.RelayoutDebugWindows = [] {
        if (MainFrame) RelayoutDebugWindows(static_cast<ZMDIClient*>(MainFrame->MdiClient()), MainFrame->FrameWidget());
    };
}

// Moves one bar between the top and the left side, 0 for the tool bar and any other value for the
// window bar. With BarFlags 5, which = 1 gives 5 ^ 8 = 13: the window bar goes left and both
// visibility bits stay.
void DV_Frame::ToggleBarLocation(int which) {
    QToolBar* bar = which == 0 ? ToolBar : WindowBar;
    if (!bar) return;
    const uint8_t leftBit = which == 0 ? 2 : 8;
    ProjectValues.BarFlags ^= leftBit;
    const bool left = ProjectValues.BarFlags & leftBit;
    // Noted before the bar is moved and applied at the end, so a hidden bar changes its side
    // without appearing.
    const bool visible = !bar->isHidden();
    bar->setOrientation(left ? Qt::Vertical : Qt::Horizontal);
    PlaceBars();
    bar->setVisible(visible);
}

// Each bar in its own row (or column) of its side, the tool bar first, so
// that neither hides buttons of the other behind an extension button.
void DV_Frame::PlaceBars() {
    // Read before anything is removed, since removeToolBar hides the bar and addToolBar does not
    // show it again.
    const bool toolVisible = !ToolBar->isHidden(), windowVisible = !WindowBar->isHidden();
    // On the first call the bars are not in the frame's layout yet. Later both are taken out even
    // if only one moves, so that adding them again restores the order.
    if (BarsPlaced) {
        removeToolBar(ToolBar);
        removeToolBar(WindowBar);
    }
    BarsPlaced = true;
    const Qt::ToolBarArea toolArea = ProjectValues.BarFlags & 2 ? Qt::LeftToolBarArea : Qt::TopToolBarArea;
    const Qt::ToolBarArea windowArea = ProjectValues.BarFlags & 8 ? Qt::LeftToolBarArea : Qt::TopToolBarArea;
    addToolBar(toolArea, ToolBar);
    // The break is needed only when both share a side; on different sides each has its own row or
    // column anyway.
    if (toolArea == windowArea) addToolBarBreak(windowArea);
    addToolBar(windowArea, WindowBar);
    ToolBar->setVisible(toolVisible);
    WindowBar->setVisible(windowVisible);
}
