// The main frame as the layers below it see it: the debugger windows and
// the dialogs ask it for its MDI client, its status bar and its services
// through this interface; the frame implements it.
#pragma once
#include <QMdiArea>
#include <QWidget>
#include <cstdint>

class QMenu;

// What the windows ask of the main frame.
class DebugFrame {
public:
    virtual ~DebugFrame() = default;
    virtual QMdiArea* MdiClient() = 0;
    virtual QWidget* FrameWidget() = 0;
    virtual void OpenInspectWindow() = 0;
    virtual void UpdateAllWindows() = 0;
    virtual void ShowHelpTopic(uint32_t index) = 0;
    virtual void CloseFrame() = 0;
    virtual void LoadProjectLayout(int argument) = 0;
    // The status bar: a message (code page 932) in mode 0 guide, 1 message,
    // 2 highlighted; the PC field; the menu hint.
    virtual void SetStatusMessage(const char* text, int mode) = 0;
    virtual void SetStatusPc(const char* text) = 0;
    virtual void ClearHint() = 0;
    // The frame's Run popup, and the active window's own popup merged into
    // the menu bar (null when there is none): the windows' right-click menus.
    virtual QMenu* RunPopup() = 0;
    virtual QMenu* WindowObjectPopup() = 0;
};
// The frame while it exists (the dialogs centre over it); null otherwise.
inline DebugFrame* MainFrame = nullptr;
