#include "shell/mainframe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QAbstractButton>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <cstring>

#include "core/guiprotocol.h"
#include "base/strings.h"
#include "hostlib/engineops.h"
#include "hostlib/enginereads.h"
#include "hostlib/enginewrites.h"
#include "hostlib/frameops.h"
#include "uilogic/appstart.h"
#include "shell/bars.h"
#include "shell/debuggerstart.h"
#include "shell/mdiclient.h"
#include "shell/memo.h"
#include "shell/menus.h"
#include "shell/windowmenus.h"
#include "windows/codewindows.h"
#include "windows/consolewindow.h"
#include "windows/inspectwindow.h"
#include "windows/iowindow.h"
#include "windows/listwindow.h"
#include "qtbase/qttext.h"
#include "uilogic/frameplace.h"
#include "uilogic/messagebox.h"
#include "uilogic/projectfile.h"

namespace {

constexpr uint16_t ExitQuestionString = 803;
constexpr uint16_t ExitConfirmString = 1023;
constexpr uint16_t ExitFlashDirtyString = 1502;
constexpr uint16_t InspectTitleString = 1007;
constexpr uint16_t SetupFailedString = 2391;
constexpr int ExitEventResumes = 10;
constexpr uint32_t HelpContextBase = 1000;   // the help file's context numbers
constexpr int StartupResumeLimit = 1000000;
constexpr int FrameMargin = 2 * 24;   // twice a caption button's height

// The windows of each kind: the class is chosen by the kind, the rest are
// plain debugger windows until their own classes exist.
TDVWindow* NewWindowOfKind(int kind, QWidget* parent, const QString& title) {
    if (TDVWindow* list = CreateListWindow(kind, parent, title)) return list;
    switch (kind) {
    case KindCommand: return new TCMDWindow(parent, title);
    case KindMemo: return new TMemoWindow(parent, title, MemoWindowFile());
    case KindCode:
    case KindCode1: return new TCODEWindow(parent, title);
    case KindIO: return new TIOWindow(parent, title);
    default: return new TDVWindow(parent, title, static_cast<uint16_t>(kind));
    }
}

TDVWindow* CreateWindowOfKind(int kind, QWidget* parent) {
    const QString title = QtTextFromCp932(LoadString(static_cast<uint16_t>(WindowTitleString + kind)));
    TDVWindow* w = NewWindowOfKind(kind, parent, title);
    w->setWindowIcon(WindowKindIcon(kind));
    return w;
}

// The program runs on the offscreen platform (a scripted run without a
// display): its virtual screen is no screen the user's layout may be fitted
// to or saved from.
bool ProgramWithoutDisplay = false;
bool OnARealDisplay() { return !ProgramWithoutDisplay; }

// The real box of the platform, unless the program runs without a screen.
int PresentBox(const std::string& text, const std::string& caption, unsigned style) {
    if (QGuiApplication::platformName() == "offscreen")
        return (style & 0xF) == BoxYesNo ? AnswerYes : (style & 0xF) == BoxYesNoCancel ? AnswerCancel : AnswerOk;
    QMessageBox box;
    box.setWindowTitle(QString::fromUtf8(caption));
    box.setText(QString::fromUtf8(text));
    const unsigned icon = style & 0xF0;
    box.setIcon(icon == BoxIconStop ? QMessageBox::Critical
                : icon == BoxIconExclamation ? QMessageBox::Warning
                : icon == BoxIconQuestion ? QMessageBox::Question
                                          : QMessageBox::Information);
    const unsigned buttons = style & 0xF;
    QMessageBox::StandardButton first = QMessageBox::Ok, second = QMessageBox::NoButton;
    if (buttons == BoxOkCancel) second = QMessageBox::Cancel;
    if (buttons == BoxYesNo || buttons == BoxYesNoCancel) first = QMessageBox::Yes, second = QMessageBox::No;
    box.setStandardButtons(second == QMessageBox::NoButton ? first : (first | second));
    if (buttons == BoxYesNoCancel) box.addButton(QMessageBox::Cancel);
    // The buttons in the program's own words.
    const std::pair<QMessageBox::StandardButton, const char*> words[] = {
        {QMessageBox::Ok, "了解"}, {QMessageBox::Cancel, "ｷｬﾝｾﾙ"}, {QMessageBox::Yes, "はい(&Y)"}, {QMessageBox::No, "いいえ(&N)"}};
    for (const auto& [which, word] : words)
        if (QAbstractButton* b = box.button(which)) b->setText(QString::fromUtf8(word));
    box.setDefaultButton((style & BoxDefButton2) && second != QMessageBox::NoButton ? second : first);
    switch (box.exec()) {
    case QMessageBox::Cancel: return AnswerCancel;
    case QMessageBox::Yes: return AnswerYes;
    case QMessageBox::No: return AnswerNo;
    default: return AnswerOk;
    }
}

void PresentBeep() {
    if (QGuiApplication::platformName() != "offscreen") QApplication::beep();
}

void CloseInspectHook() { CloseInspectWindows(); }

void ReapplyLayoutsHook() {
    // Applying a layout shows, moves and activates windows, and their handlers
    // write geometry and ranks back into the records as they go: the order and
    // every record are taken as read, before the first window changes.
    WinLayoutRec read[WindowKindCount];
    std::copy(WindowLayouts, WindowLayouts + WindowKindCount, read);
    int order[RankCount];
    std::fill(std::begin(order), std::end(order), -1);
    for (int rank = 1; rank <= RankCount; ++rank)
        for (int kind = 0; kind < WindowKindCount; ++kind)
            if (WindowTable[kind] && read[kind].Rank == rank) {
                order[rank - 1] = kind;
                break;
            }
    for (int pass = 1; pass <= 2; ++pass)
        for (int kind : order) {
            if (kind < 0 || !WindowTable[kind]) continue;
            WindowLayouts[kind] = read[kind];
            WindowTable[kind]->ApplyLayout(pass);
        }
    // A layout saved with another client (the bars elsewhere, a larger
    // screen) keeps every title bar within reach.
    if (MainFrame) static_cast<TMDICltNEW*>(MainFrame->MdiClient())->BringTitleBarsIn();
}

}  // namespace

void ResetWindowState() {
    for (TDVWindow*& w : WindowTable) w = nullptr;
    ActiveWindowKind = 0;
    CurrentCodeWindow = nullptr;
    CommandWindow = nullptr;
    InspectWindowList.clear();
    InspectCreating = 0;
    LastInspectExpr.clear();
    LastInspectCount = 0;
    PendingActivateKind = 0;
    TimerTicks = 0;
    SelectionWindow = nullptr;
    FKeyGuide = 0;
    DebugWindowsClosing = 0;
    LastPopupTick = 0;
    IdleHandshake = 0;
    CaretWindow = nullptr;
    // The dialogs the window host installed go with it.
    FindDialogHook = nullptr;
    ListWindowDialogs = {};
    PasteBuffer.clear();
    FindHistory.clear();
    ResetCodeTimerState();
    ResetProjectValues();
    MarkDebugWindowsCreated(false);
    MainFrame = nullptr;
}

DV_Frame::DV_Frame(const QString& title) : ZMDIFrame(title), Client(new TMDICltNEW) {
    setCentralWidget(Client);
    Client->setBackground(QColor(0x80, 0x80, 0x80));
    // The status bar in the fixed font: the value field (the PC) first, as
    // wide as eight digits, black on white; the message field takes the rest.
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    statusBar()->setFont(fixed);
    StatusPc = new QLabel;
    StatusPc->setObjectName("StatusValue");
    StatusPc->setFont(fixed);
    StatusPc->setStyleSheet("color: black; background: white; border: 1px solid gray; padding: 0 2px");
    StatusPc->setFixedWidth(QFontMetrics(fixed).horizontalAdvance(QString(8, '0')) + 8);
    StatusText = new QLabel;
    StatusText->setObjectName("StatusMessage");
    StatusText->setFont(fixed);
    statusBar()->addWidget(StatusPc);
    statusBar()->addWidget(StatusText, 1);
    setGeometry(0, 50, 1000, 700);
    MarkDebugWindowsCreated(false);
    ProjectHooks = {CloseInspectHook, ReapplyLayoutsHook, nullptr};
    MainFrame = this;
    ResetProjectValues();
    RemoveStaleProjectWrite();
    LoadProjectSection(SecOpt);
    if (!ExitIsRequested()) LoadProjectSection(SecSys);
    if (ExitIsRequested()) return;
    if (FillMissingLayouts() && !ProjectValues.NewProject) {
        const std::string text =
            ProjectFileName + std::string(CoreText("にはウインドウの配置がありません。標準の配置で表示します"));
        ShowMessageBox(text.c_str(), "DELVARO ERROR", BoxOk | BoxIconExclamation | BoxTaskModal);
    }
    InstallMenusAndBars(this);
    std::copy(std::begin(WindowLayouts), std::end(WindowLayouts), PlacesAsRead);
    const WinLayoutRec& r = WindowLayouts[LayoutFrame];
    if (r.Right > r.Left && r.Bottom > r.Top && !OnARealDisplay()) {
        resize(r.Right - r.Left, r.Bottom - r.Top);
        move(r.Left, r.Top);
    } else if (r.Right > r.Left && r.Bottom > r.Top) {
        const QRect work = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                            : QRect(0, 0, 1920, 1080);
        // The rectangle's corner is that of the decorations, its size the
        // inside's; the decorations are known once the frame is shown
        // (ShowFrame places it again with them).
        const FramePlaceRec p = ClampFramePlace(r.Left, r.Top, r.Right, r.Bottom, work.width(), work.height(),
                                                FrameMargin, FrameDecorationRec{0, 0, 0, 0});
        resize(p.Width, p.Height);
        move(work.left() + p.Left, work.top() + p.Top);
    }
    if (r.ShowState == 2) setWindowState(Qt::WindowMaximized);
    connect(Client, &QMdiArea::subWindowActivated, this, &DV_Frame::OnSubWindowActivated);
}

DV_Frame::~DV_Frame() {
    // The MDI area outlives this part of the frame while it goes.
    disconnect(Client, nullptr, this, nullptr);
    if (!Destroyed) EvDestroy();
    if (MainFrame == this) MainFrame = nullptr;
    ProjectHooks = {};
}

// An error the core reported during its start-up: OK ends the program.
void DV_Frame::ShowStartupError() {
    const bool alreadyEnding = ExitIsRequested();
    CancelExit();
    RunSetupAtExit(false);
    const char* p = CoreMessageText();
    if (*p == '\n') ++p;
    while (*p == ' ') ++p;
    std::string text = p;
    text += "\n";
    text += LoadString(ExitQuestionString);
    const unsigned style =
        BoxIconStop | BoxTaskModal | (alreadyEnding ? BoxOk : (BoxOkCancel | BoxDefButton2));
    if (ShowMessageBox(text.c_str(), "DELVARO ERROR", style) == AnswerOk) {
        RequestExit();
        RunSetupAtExit(true);
    }
    CoreErrorCode = 0;
}

void DV_Frame::SetupWindow() {
    if (ExitIsRequested()) return;
    SetConfigFilePath("");   // the configuration file of the current directory
    StartDebuggerCore();
    for (int resumes = 0; resumes < StartupResumeLimit; ++resumes) {
        if (GuiRequest.Code == ReqMessageBox || CoreErrorCode) ShowStartupError();
        GuiRequest.Code = 0;
        if (ExitIsRequested()) break;
        // A halted core waits for nothing more: the program ends.
        if (!CoreIsStarted() || CoreWaitState == 5) {
            RequestExit();
            break;
        }
        if (CoreWaitState & 1) break;
        ResumeCoreTurn();
    }
    MainFrame = this;
}

void DV_Frame::ShowFrame() {
    // The frame comes back as it was left, minimized included.
    if (WindowLayouts[LayoutFrame].ShowState == 1) showMinimized();
    else show();
    KeepDecoratedFrameOnScreen(0);
    CreateDebugWindows();
}

// Once the window manager has put its frame around the inside, the whole
// decorated frame is kept on the work area (its title bar, its status bar
// and the icons at the foot of the client).
void DV_Frame::KeepDecoratedFrameOnScreen(int attempt) {
    constexpr int Attempts = 40, IntervalMs = 50;
    if (Destroyed || windowState() != Qt::WindowNoState || !OnARealDisplay()) return;
    const QRect inside = geometry(), outside = frameGeometry();
    if (inside == outside) {
        if (attempt < Attempts)
            QTimer::singleShot(IntervalMs, this, [this, attempt] { KeepDecoratedFrameOnScreen(attempt + 1); });
        return;
    }
    const QRect work = screen() ? screen()->availableGeometry() : QRect(0, 0, 1920, 1080);
    const FrameDecorationRec d{inside.left() - outside.left(), inside.top() - outside.top(),
                               outside.right() - inside.right(), outside.bottom() - inside.bottom()};
    const int left = outside.left() - work.left(), top = outside.top() - work.top();
    const FramePlaceRec p = ClampFramePlace(left, top, left + inside.width(), top + inside.height(), work.width(),
                                            work.height(), FrameMargin, d);
    if (p.Width != inside.width() || p.Height != inside.height()) {
        static_cast<TMDICltNEW*>(Client)->TitleBarsAfterResize = true;
        resize(p.Width, p.Height);
    }
    if (p.Left != left || p.Top != top) move(work.left() + p.Left, work.top() + p.Top);
}

void DV_Frame::CreateDebugWindows() {
    if (DebugWindowsExist() || ExitIsRequested()) {
        if (ExitIsRequested()) CloseFrame();
        return;
    }
    int order[RankCount];
    PlanWindowCreation(WindowLayouts, order);
    for (int s = 0; s < RankCount; ++s) {
        const int kind = order[s];
        if (kind < 0 || kind >= WindowKindCount || kind == KindInspect) continue;
        TDVWindow* w = CreateWindowOfKind(kind, nullptr);
        WindowTable[kind] = w;
        if (kind == KindCommand) CommandWindow = static_cast<TMainWindow*>(w);
        Client->addSubWindow(w);
        const WinLayoutRec& r = WindowLayouts[kind];
        // The MDI area places a new window by itself; the layout's place wins.
        if (r.Right > r.Left && r.Bottom > r.Top) w->setGeometry(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
        if (r.ShowState == 1) w->showMinimized();
        else if (r.ShowState == 2) w->showMaximized();
        else w->show();
    }
    auto* code = static_cast<TCODEWindow*>(WindowTable[KindCode]);
    auto* code1 = static_cast<TCODEWindow*>(WindowTable[KindCode1]);
    if (code && code1) {
        code->Twin = code1;
        code1->Twin = code;
    }
    // The first code window is the current one, unless only its twin is shown.
    if (code && !code->Minimized) code->Activate();
    else if (code1 && !code1->Minimized) code1->Activate();
    if (code) code->StartTimer();
    MarkDebugWindowsCreated(true);
    // Places saved with another client (the bars elsewhere, a larger screen)
    // come back with every title bar within reach.
    static_cast<TMDICltNEW*>(Client)->BringTitleBarsIn();
    InstallKeyTrap();
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            [] { IdleHandshake = 1; });
    LoadProjectSection(SecTrc);
    // %TRC read: the trace functions are off and the history window hidden.
    if (TraceIsOff() && WindowTable[KindHistory]) {
        WindowTable[KindHistory]->showMinimized();
        WindowTable[KindHistory]->hide();
    }
    LoadProjectSection(SecBrk);
    LoadProjectSection(SecDir);
    LoadProjectSection(SecPrj);
    if (ProjectValues.OptWin[OptWinOptionWord] & 1) UseDecimalRadix();
    // The program of the start-up text loads as the Load command loads one:
    // its error box, every window refreshed, the break window too.
    if (ProgramLoadsAtFirstPaint() && FrameCommands) FrameCommands->LoadProgram("", false);
    if (auto* memo = dynamic_cast<TMemoWindow*>(WindowTable[KindMemo]); memo && !memo->Editor->RecoveredFrom.empty()) {
        const std::string note = CoreText("メモはシフトJISで保存できない文字を含むため、前回の終了時に ") +
                                 memo->Editor->RecoveredFrom + CoreText(" に保存しました。その内容を開いています");
        StartNote = StartNote.empty() ? note : StartNote + "  " + note;
    }
    if (!StartNote.empty()) {
        PostStatusText(StartNote);
        StartNote.clear();
    }
    if (CommandWindow) Client->setActiveSubWindow(CommandWindow);
    if (CurrentCodeWindow) CurrentCodeWindow->Repaint();
    if (CommandWindow) CommandWindow->Repaint();
    if (ExitIsRequested()) CloseFrame();
}

void DV_Frame::OnSubWindowActivated(QMdiSubWindow* w) {
    auto* next = dynamic_cast<TDVWindow*>(w);
    if (next == LastActive) return;
    TDVWindow* previous = LastActive;
    LastActive = next;
    if (!DebugWindowsExist()) return;
    if (previous && std::find(std::begin(WindowTable), std::end(WindowTable), previous) != std::end(WindowTable))
        previous->EvMDIActivate(false);
    if (next) next->EvMDIActivate(true);
}

bool DV_Frame::CanClose() {
    if (DebugWindowsExist() && !ExitIsRequested() && ClosingAsAsked) {
        // Asked to end by the system: no question, nothing the user wrote lost.
        // A long command ends at its next break test, as at the question.
        MarkExitQuestionOpen();
        if (auto* memo = dynamic_cast<TMemoWindow*>(WindowTable[KindMemo]);
            memo && memo->Editor->document()->isModified() && !memo->Editor->FileName.empty() &&
            memo->Editor->SaveTo(memo->Editor->FileName, false))
            memo->Editor->document()->setModified(false);
        SaveWindowState();
    } else if (DebugWindowsExist() && !ExitIsRequested()) {
        MarkExitQuestionOpen();
        std::string text = LoadString(FlashWritesPending() ? ExitFlashDirtyString : ExitConfirmString);
        // Memo text that has no file to go to is lost: the question says so.
        if (auto* memo = dynamic_cast<TMemoWindow*>(WindowTable[KindMemo]);
            memo && memo->Editor->FileName.empty() && memo->Editor->document()->isModified())
            text = text + "\n" + NoMemoFileText();
        if (ShowMessageBox(text.c_str(), "Exit DELVARO", BoxOkCancel | BoxIconInformation | BoxTaskModal) != AnswerOk) {
            MarkExitQuestionClosed();
            return false;
        }
        // The memo first: when its text cannot be kept the user may go back to it.
        if (auto* memo = dynamic_cast<TMemoWindow*>(WindowTable[KindMemo]); memo && !memo->Editor->CanClose()) {
            MarkExitQuestionClosed();
            return false;
        }
        SaveWindowState();
    }
    ReleaseEngineAtExit();
    return true;
}

void DV_Frame::closeEvent(QCloseEvent* e) {
    if (Destroyed) {
        e->accept();
        return;
    }
    if (!CanClose()) {
        e->ignore();
        return;
    }
    e->accept();
    EvDestroy();
}

void DV_Frame::SaveWindowState() {
    if (windowState() == Qt::WindowNoState) StoreFramePlace(this, WindowLayouts[LayoutFrame]);
    WinLayoutRec& client = WindowLayouts[LayoutClient];
    client.Left = 0, client.Top = 0, client.Right = Client->width() - 2, client.Bottom = Client->height() - 2;
    StoreBarFlags();
    KeepPlacesOfARealDisplay();
    SaveProjectSections({SecSys, SecBrk, SecOpt, SecDir, SecPrj, SecEnd});
    CloseTargetConnection();
}

void DV_Frame::KeepPlacesOfARealDisplay() {
    if (OnARealDisplay()) return;
    for (int i = 0; i < LayoutCount; ++i) {
        WinLayoutRec& now = WindowLayouts[i];
        const WinLayoutRec& read = PlacesAsRead[i];
        now.Left = read.Left, now.Top = read.Top, now.Right = read.Right, now.Bottom = read.Bottom;
        now.ShowState = read.ShowState;
    }
}

void DV_Frame::EvDestroy() {
    if (Destroyed) return;
    Destroyed = true;
    UnloadToolPlugin();
    if (!CoreErrorCode && !ExitIsRequested() && CoreIsStarted()) {
        for (int i = 0; i < ExitEventResumes; ++i) {
            if (GuiRequest.Code == ReqCloseFrame || !CoreIsStarted() || CoreWaitState == 5) break;
            GuiRequest.Code = 0;
            GuiInputEvent.KeyCode = EvExit;
            ResumeCoreTurn();
        }
    }
    GuiRequest.Code = 0;
    DebugWindowsClosing = 1;
    // The set-up program: after a start-up error the user ended on when the
    // start-up options ask for it (-Q), without the target; after the
    // environment set-up command, with it.
    const bool afterError = ExitIsRequested() && SetupProgramRunsAfterStartError();
    const bool asked = !ExitIsRequested() && FrameCommands && FrameCommands->SetupRequested;
    if ((afterError || asked) && !MenuCommands::RunSetupProgram(asked))
        ShowMessageBox(LoadString(SetupFailedString), "DELVARO ERROR", BoxOk | BoxIconStop);
    for (TDVWindow* w : WindowTable)
        if (auto* code = dynamic_cast<TCODEWindow*>(w)) code->Timer.stop();
}

void DV_Frame::CloseAsAsked() {
    if (Destroyed) return;
    ClosingAsAsked = true;
    // A box or dialog waiting for an answer ends first (as cancelled); the
    // frame closes once its loop has returned.
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        else modal->close();
        if (QApplication::activeModalWidget() == modal) break;
    }
    CloseFrame();
}

void DV_Frame::SaveForLostDisplay() {
    if (Destroyed || !DebugWindowsExist() || ExitIsRequested()) return;
    Destroyed = true;
    if (auto* memo = dynamic_cast<TMemoWindow*>(WindowTable[KindMemo]);
        memo && memo->Editor->document()->isModified() && !memo->Editor->FileName.empty())
        memo->Editor->SaveTo(memo->Editor->FileName, false);
    KeepPlacesOfARealDisplay();
    SaveProjectSections({SecSys, SecBrk, SecOpt, SecDir, SecPrj, SecEnd});
    SaveEngineState();
}

void DV_Frame::CloseFrame() {
    QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
}

void DV_Frame::OpenInspectWindow() {
    if (InspectWindowList.size() >= MaxInspectWindows) {
        SoundBeep();
        return;
    }
    InspectCreating = 1;
    char title[160];
    // The location tells the windows apart, also as icons.
    std::snprintf(title, sizeof title, "%.128s%s", LoadString(InspectTitleString), InspectedValuePlace().c_str());
    TDVWindow* w = CreateListWindow(KindInspect, nullptr, QtTextFromCp932(title));
    InspectWindowList.push_back(w);
    Client->addSubWindow(w);
    w->show();
    InspectCreating = 0;
}

void DV_Frame::UpdateAllWindows() {
    if (!DebugWindowsExist()) return;
    for (int kind : {KindWatch, KindMemory, KindRegister, KindStack, KindLocal, KindBacktrace, KindBreak, KindIO})
        if (WindowTable[kind] && !WindowTable[kind]->Minimized) WindowTable[kind]->Refresh();
}

void DV_Frame::ShowHelpTopic(uint32_t index) { ShowHelpContext(HelpContextBase + index); }

void DV_Frame::LoadProjectLayout(int argument) { LoadProjectSection(argument); }

QMenu* DV_Frame::RunPopup() { return FrameWindowMenus ? FrameWindowMenus->RunPopup() : nullptr; }

QMenu* DV_Frame::WindowObjectPopup() { return FrameWindowMenus ? FrameWindowMenus->ObjectPopup() : nullptr; }

void DV_Frame::SetStatusMessage(const char* text, int mode) {
    StatusText->setText(QtTextFromCp932(text));
    const StatusColoursRec c = StatusColours(mode, !text || !*text);
    StatusText->setStyleSheet(c.Text.isValid() ? QString("color: %1; background: %2").arg(c.Text.name(), c.Background.name())
                                               : QString());
}

void DV_Frame::SetStatusPc(const char* text) { StatusPc->setText(QString::fromLatin1(text)); }

void DV_Frame::StoreBarFlags() {
    // isHidden: hidden by the user, not merely with the minimized frame.
    uint8_t flags = ProjectValues.BarFlags & ~(1 | 4);
    if (ToolBar && !ToolBar->isHidden()) flags |= 1;
    if (WindowBar && !WindowBar->isHidden()) flags |= 4;
    ProjectValues.BarFlags = flags;
    ProjectValues.StatusBar = statusBar()->isHidden() ? 0 : 1;
}

void DV_Frame::ClearHint() { statusBar()->clearMessage(); }

// The application ------------------------------------------------------------------

void InstallBoxPresenters() {
    BoxPresenter = PresentBox;
    BeepPresenter = PresentBeep;
}

TMDIApp::TMDIApp(int& argc, char** argv) : ZWinApp(argc, argv) { setApplicationName("DV_WIN"); }

TMDIApp::~TMDIApp() {
    BoxPresenter = nullptr;
    BeepPresenter = nullptr;
}

void TMDIApp::InitMainWindow() {}

namespace {
// SIGTERM, SIGHUP and SIGINT (Ctrl+C in the terminal that started the
// program) reach the frame through a pipe: the handler only writes a byte,
// the event loop closes the frame as the orderly exit does, without the
// question.
int EndSignalPipe[2] = {-1, -1};

void OnEndSignal(int) {
    const int saved = errno;
    const char byte = 1;
    if (write(EndSignalPipe[1], &byte, 1) < 0) {
    }
    errno = saved;
}

void WatchEndSignals(QObject* owner) {
    if (EndSignalPipe[0] < 0 && pipe2(EndSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(EndSignalPipe[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [] {
        char bytes[16];
        while (read(EndSignalPipe[0], bytes, sizeof bytes) > 0) {
        }
        if (auto* frame = dynamic_cast<DV_Frame*>(MainFrame)) frame->CloseAsAsked();
    });
    struct sigaction action = {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// The display's connection lost: the platform ends the program with exit(),
// the frame still standing; what can be kept without a display is saved.
void SaveAtUnexpectedExit() {
    if (auto* frame = dynamic_cast<DV_Frame*>(MainFrame)) frame->SaveForLostDisplay();
}
}  // namespace

int OwlMain(int argc, char** argv) {
    TMDIApp app(argc, argv);
    ProgramWithoutDisplay = QGuiApplication::platformName() == "offscreen";
    int exitCode = 0;
    DV_Frame* frame = StartDebugger(std::vector<std::string>(argv, argv + argc), &exitCode);
    if (!frame) return exitCode;
    WatchEndSignals(&app);
    static bool exitSaveRegistered = false;
    if (!exitSaveRegistered) std::atexit(SaveAtUnexpectedExit);
    exitSaveRegistered = true;
    app.Frame = frame;
    const int result = app.exec();
    app.Frame = nullptr;
    StopDebugger(frame);
    return ProgramExitStatus(result);
}
