// The application object and the main MDI frame. The frame reads the project
// file's option and system sections when it is constructed (which opens the
// emulator), runs the debugger core on its own stack to its first wait for
// input (SetupWindow), creates every debugger window once it is shown, serves
// the windows' calls, and runs the orderly shut-down: confirmation, project
// file, emulator, the core's end.
#pragma once
#include <QLabel>
#include <QStatusBar>
#include <QToolBar>
#include <string>

#include "qtbase/zwrappers.h"
#include "windows/dvwindow.h"

class DV_Frame : public ZMDIFrame, public DebugFrame {
public:
    explicit DV_Frame(const QString& title);
    ~DV_Frame() override;

    // Runs the core's start-up (before any debugger window exists).
    void SetupWindow();
    // The first showing: creates the debugger windows and reads the remaining
    // project sections.
    void CreateDebugWindows();
    // Shows the frame and creates its windows.
    void ShowFrame();
    bool CanClose();
    void SaveWindowState();
    void EvDestroy();
    // The end the system asks for (SIGTERM, SIGHUP: a log-out or shut-down):
    // an orderly close without the question, keeping what a confirmed exit
    // keeps (a modified memo, the state and project files). Open boxes and
    // dialogs are closed first.
    void CloseAsAsked();
    // The display went away: what can be kept without it is saved (the memo,
    // the state file, the project file from the layouts last seen).
    void SaveForLostDisplay();
    bool ClosingAsAsked = false;
    // A status text for the start (code page 932), shown once the first
    // paint has created the windows and loaded the program; empty for none.
    std::string StartNote;

    // DebugFrame.
    QMdiArea* MdiClient() override { return Client; }
    QWidget* FrameWidget() override { return this; }
    void OpenInspectWindow() override;
    void UpdateAllWindows() override;
    void ShowHelpTopic(uint32_t index) override;
    void CloseFrame() override;
    void LoadProjectLayout(int argument) override;
    QMenu* RunPopup() override;
    QMenu* WindowObjectPopup() override;
    void SetStatusMessage(const char* text, int mode) override;
    void SetStatusPc(const char* text) override;
    void ClearHint() override;

    // Between top (0) and left (1): the tool bar (0) or the window bar (1).
    void ToggleBarLocation(int bar);
    void PlaceBars();
    // The project file's bar flags and status-bar value from the bars as
    // they are shown now.
    void StoreBarFlags();
    bool BarsPlaced = false;
    QToolBar* ToolBar = nullptr;
    QToolBar* WindowBar = nullptr;
    QLabel* StatusText = nullptr;
    QLabel* StatusPc = nullptr;
    bool Destroyed = false;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    ZMDIClient* Client;
    void ShowStartupError();
    void KeepDecoratedFrameOnScreen(int attempt);
    // Before the project file is written: without a real display the places
    // and show states go back to those read at the start.
    void KeepPlacesOfARealDisplay();
    WinLayoutRec PlacesAsRead[LayoutCount] = {};
    void OnSubWindowActivated(QMdiSubWindow* w);
    TDVWindow* LastActive = nullptr;
};

class TMDIApp : public ZWinApp {
public:
    TMDIApp(int& argc, char** argv);
    ~TMDIApp() override;
    void InitMainWindow() override;
    DV_Frame* Frame = nullptr;
};

// Puts the window side's shared state back to its start (a new frame in the
// same process, as the tests make).
void ResetWindowState();
// The real boxes and beep of the platform for the message-box service.
void InstallBoxPresenters();
// The program: the application and the debugger's start (StartDebugger).
// Returns the exit code, -1 when the start is refused.
int OwlMain(int argc, char** argv);
