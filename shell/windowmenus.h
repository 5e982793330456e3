// The debugger windows' own menus (resource 4096 + kind) and their merging
// into the frame's menu bar: while a window is active its Object-group popup
// stands between the Run popup and the Window popup, and the memo's two
// Edit-group popups stand in for the frame's Edit and Search popups. A
// command of a window's menu goes to the active window; the few that the
// frame serves (the event settings, find) are the frame's shared actions.
#pragma once
#include <QMenuBar>
#include <QObject>
#include <cstdint>
#include <map>
#include <vector>

#include "shell/menus.h"

constexpr int WindowMenuBase = 4096;

enum MenuGroup : uint8_t { GroupEdit, GroupObject };
// One row of a window's menu: a popup (with its group), an item, a separator
// or a sub-popup and its end, as in menu 100.
struct WindowMenuRow {
    uint16_t Resource;
    MenuGroup Group;      // popups only
    MenuRowKind Kind;
    int Id;               // items only
    const char* Text;     // UTF-8; "\t" separates the key text
};
extern const WindowMenuRow WindowMenuRows[];
extern const int WindowMenuRowCount;

// The rows of one menu resource, in order.
std::vector<const WindowMenuRow*> WindowMenuOf(int resource);
// The commands of window menus that the frame serves, not the window.
bool FrameServesWindowCommand(int id);
// A command of the windows' menus only (the tool bar has some too).
bool IsWindowCommand(int id);
// Runs a window command in the active window; false when it has none or
// the command is disabled there.
bool RunWindowCommand(int id);

// The popups of the window menus, built once, and the ones merged now.
class WindowMenus : public QObject {
public:
    WindowMenus(QMenuBar* bar, MenuCommands* commands);
    ~WindowMenus() override;

    QMenuBar* Bar;
    MenuCommands* Commands;
    int MergedKind = -1;   // the kind whose menu is in the bar, -1 none

    // Merges the menu of the window kind (-1, or a kind without a menu, puts
    // the frame's own popups back alone).
    void Merge(int kind);
    // The merged popups: the Object-group one, null when none is merged.
    QMenu* ObjectPopup() const;
    // The frame's Run popup.
    QMenu* RunPopup() const;
    // Runs the enablers of the merged window menu's commands.
    void UpdateEnablers();

private:
    struct Built {
        std::vector<QMenu*> Popups;
        std::vector<MenuGroup> Groups;
    };
    std::map<int, Built> Menus;
    std::map<std::pair<int, int>, QAction*> WindowActions;   // (resource, id)
    std::vector<QAction*> Inserted;
    std::vector<QAction*> Hidden;
    Built& BuildMenu(int resource);
    QAction* WindowAction(int resource, const WindowMenuRow& row);
};
extern WindowMenus* FrameWindowMenus;
