// Menu 100, the frame's menu bar: its popups and items as one table, one
// QAction per command shared by the menus and the bars, the enabling rules
// of the commands that are not bound to one debugger window, and their
// handlers.
#pragma once
#include <QAction>
#include <QFont>
#include <QMenuBar>
#include <QObject>
#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "uilogic/commandids.h"

// One row of menu 100 in order: a popup of the bar, an item, a separator, or
// a sub-popup and its end.
enum MenuRowKind : uint8_t { MenuPopup, MenuItem, MenuSeparator, MenuSubPopup, MenuSubEnd };
struct MenuRow {
    MenuRowKind Kind;
    int Id;             // items only
    const char* Text;   // UTF-8; "\t" separates the accelerator text
};
extern const MenuRow MainMenuRows[];
extern const int MainMenuRowCount;

// What the enablers read.
struct EnableInputs {
    bool TargetRunning;    // TargetRunState bit 0
    bool CoreBusy;         // CoreWaitState bit 3
    bool InspectOpen;      // an inspect window exists
    bool TraceOff;         // the history record's trace-disabled flag
    bool LastFileKnown;    // a program was loaded (reload has a name)
    bool ModuleKnown;      // the program information holds a module
    int ActiveKind;        // ActiveWindowKind
    bool ResizeMode;
    int HintMode;          // 1 or 2
};
struct CommandStateRec {
    bool Enabled, Checked;
};
// The state of a command's menu item and button; commands without an enabler
// are enabled and unchecked.
CommandStateRec CommandState(int id, const EnableInputs& in);
// The inputs as the program's state has them now.
EnableInputs CurrentEnableInputs();

// The command text of a load: "LP " for a reload, else "L ", and the name.
std::string LoadCommandText(const std::string& fileName, bool reload);
// The set-up program's arguments: with the target "/V850E2T" first, then the
// project path (current directory + "\" + project file name).
std::array<std::string, 2> SetupProgramArguments(bool withTarget, const std::string& currentDirectory);

// Whether a font fits the windows' grid of character cells: a fixed-pitch
// font, or one whose printable ASCII characters are all one cell wide (a
// Japanese font's wide characters take two cells).
bool IsCellGridFont(const QFont& font);

class DV_Frame;

// The frame's commands: the actions, the menu bar and the handlers.
class MenuCommands : public QObject {
public:
    explicit MenuCommands(DV_Frame* frame);
    ~MenuCommands() override;

    DV_Frame* Frame;
    std::map<int, QAction*> Actions;
    int HintMode = 1;

    // The action of a command id (made on first use, with its short name and
    // the long hint of its string).
    QAction* Action(int id);
    void BuildMenuBar(QMenuBar* bar);
    // Runs every enabler (at idle and before a menu opens).
    void UpdateEnablers();
    // The handler of a command.
    void Command(int id);

    // Set by the environment set-up command: the frame starts the set-up
    // program when it is destroyed.
    bool SetupRequested = false;
    bool LoadProgram(const std::string& fileName, bool reload);
    // Starts the set-up program, with the target argument or without it;
    // false when it could not be started.
    static bool RunSetupProgram(bool withTarget);

protected:
    // The bars' hints follow the hint mode: 2 when the pointer enters a
    // button, 1 only while a button is pressed.
    bool eventFilter(QObject* watched, QEvent* e) override;
};
extern MenuCommands* FrameCommands;

// The menu bar, the tool bar and window bar (placed and shown as the project
// file says), the option dialog and the find dialog of the frame.
void InstallMenusAndBars(DV_Frame* frame);
