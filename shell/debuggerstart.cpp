#include "shell/debuggerstart.h"

#include <QApplication>
#include <QMetaObject>
#include <string>
#include <vector>

#include "core/guiprotocol.h"
#include "base/hosthooks.h"
#include "base/strings.h"
#include "hostlib/coreglobals.h"
#include "hostlib/engineops.h"
#include "hostlib/enginereads.h"
#include "hostlib/frameops.h"
#include "hostlib/keyqueue.h"
#include "hostlib/startuptext.h"
#include "uilogic/appstart.h"
#include "shell/dialogtexts.h"
#include "shell/hostdialogs.h"
#include "shell/mainframe.h"
#include "uilogic/messagebox.h"
#include "shell/optiondialog.h"
#include "qtbase/qttext.h"
#include "qtbase/dialogbase.h"
#include "windows/windowdialogs.h"
#include "windows/codewindows.h"
#include "windows/consolewindow.h"
#include "windows/listwindow.h"

namespace {

// Writes to target memory come in runs (a fill, a load): the views of memory
// are refreshed once, when the event loop next turns.
bool MemoryRefreshPosted = false;

void RefreshMemoryViews() {
    if (MemoryRefreshPosted || !qApp) return;
    MemoryRefreshPosted = true;
    QMetaObject::invokeMethod(
        qApp,
        [] {
            MemoryRefreshPosted = false;
            static const uint8_t kinds[] = {KindMemory, KindWatch, KindLocal, KindStack, 0xFF};
            if (DebugWindowsExist()) RefreshWindows(kinds);
        },
        Qt::QueuedConnection);
}

void CodeWindowTimerTurn() {
    if (CurrentCodeWindow) CurrentCodeWindow->EvTimer();
}

int CoreBox(const char* text, const char* title, unsigned flags) { return ShowMessageBox(text, title, flags); }

std::string WatchStringFromDialog(TDVWindow* window) {
    std::string text;
    InsWatchString dialog(window, 0, &text);
    return ExecDialog(dialog) == 1 ? text : std::string();
}

bool BreakPointFromDialog(TDVWindow* window) {
    class BreakPointDialog dialog(window);
    return ExecDialog(dialog) == 1;
}

bool HistoryFrameFromDialog(TDVWindow* window, int32_t* frame) {
    uint32_t chosen = 0;
    HistFadrDialog dialog(window, &chosen);
    if (ExecDialog(dialog) != 1) return false;
    *frame = static_cast<int32_t>(chosen);
    return true;
}

}  // namespace

void InstallWindowHost() {
    HostHooks = HostHooksRec{};
    HostHooks.MessageBox = CoreBox;
    HostHooks.Beep = BoxBeep;
    InstallWindowSearch();
    HostHooks.RunRegisterDialog = RunRegisterValueDialog;
    HostHooks.ProgressDialog = {OpenProgressDialog, SetProgressPercent, SetProgressText, CloseProgressDialog,
                                PumpProgressMessages};
    HostHooks.TargetMemoryChanged = RefreshMemoryViews;
    HostHooks.CodeWindowTimer = CodeWindowTimerTurn;
    InstallOptionDialog();
    InstallBoxPresenters();
    InstallDialogTexts();
    FindDialogHook = RunShellFindDialog;
    ListWindowDialogs = {WatchStringFromDialog, BreakPointFromDialog, HistoryFrameFromDialog};
    InstallWindowRequestHandlers();
}

DV_Frame* StartDebugger(const std::vector<std::string>& arguments, int* exitCode) {
    *exitCode = 0;
    ResetCoreGlobals();
    DropWaitingKeys();   // keys typed at a core that went
    ResetWindowState();
    LoadStringTable();
    InstallWindowHost();
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int argc = static_cast<int>(arguments.size());
    SetProgramDirectory(argc ? argv[0] : "");
    if (!BuildStartupCommandText(Utf8ToCp932(JoinArguments(argc, argv.data())))) {
        *exitCode = -1;
        return nullptr;
    }
    // The instance is the directory's: taken once "-D" has made it current.
    std::string reason;
    const InstanceLockResult lock = AcquireInstanceLock(&reason);
    if (lock != InstanceLocked && lock != InstanceUnguarded) {
        const std::string text = lock == InstanceRunning ? CoreText("すでにDELVAROが起動しています")
                                                         : InstanceLockFileName + std::string(": ") + reason;
        ShowMessageBox(text.c_str(), "DELVARO ERROR", BoxOk | BoxIconStop);
        *exitCode = -1;
        return nullptr;
    }
    auto* frame = new DV_Frame(QString::fromLatin1(ProductIdName));
    // Said once the windows are there; the exit reports each file it cannot write.
    if (lock == InstanceUnguarded) frame->StartNote = InstanceUnguardedText();
    LoadToolPlugin();
    frame->SetupWindow();
    if (ExitIsRequested()) {
        // Nothing was started or the start failed: no window, no files.
        frame->EvDestroy();
        EndDebugSession();   // a core stopped in its start-up is unwound
        delete frame;
        ReleaseInstanceLock();
        ResetWindowState();
        *exitCode = 1;
        return nullptr;
    }
    frame->ShowFrame();
    return frame;
}

void StopDebugger(DV_Frame* frame) {
    // The connection ends with the program, as the process's end would end it.
    EndDebugSession();
    ReleaseInstanceLock();
    delete frame;
    ResetWindowState();
}
