// The frame's bars: the tool bar built from ToolBarList (the project file's
// "Tool Bar" line), the fixed window bar with one button per debugger window,
// and the colours of the status bar's message field.
#pragma once
#include <QColor>
#include <QIcon>
#include <QMainWindow>
#include <QToolBar>
#include <cstdint>
#include <vector>

// Every entry the tool-bar set-up dialog offers, the separator first.
constexpr int ToolButtonTable[] = {-1,  406, 407, 411, 413, 414, 415, 416,   422,   423, 419, 420, 400, 403, 482,
                                   483, 447, 424, 425, 426, 24361, 24362, 409, 410, 402, 405, 445, 486, 24310};
constexpr int ToolButtonCount = sizeof ToolButtonTable / sizeof ToolButtonTable[0];
constexpr int DefaultToolBarList[] = {406, 407, -1, 411, 413, 414, 415, 416, -1, 422, 423, -1, 419, -1, 420};
constexpr int DefaultToolBarCount = sizeof DefaultToolBarList / sizeof DefaultToolBarList[0];
// The list holds 63 entries and its end mark.
constexpr int ToolBarMaxEntries = 63;

// The window bar: -1 separators, the others commands.
constexpr int WindowBarButtons[] = {421, -1, 543, 542, 531, 532, 533, 534, 535, 536, 537, 538, 539, 541, -1, 544};

// The entries of a list up to its end mark (-2), at most 63.
std::vector<int> ToolBarEntries(const int16_t* list);
// Writes the entries and the end mark.
void StoreToolBarList(const std::vector<int>& entries, int16_t* list);
// The position of a command in ToolButtonTable; 1 when it is not there.
int FindToolButtonIndex(int command);

// The short name of a command for its button: the part of its hint string
// after the line feed, or its set-up list text (string command + 1000).
QString ButtonText(int command);

// The name of a command that has none: a placeholder with its number.
QString UnnamedCommandText(int command);
// A command's picture on a button frame (the set-up dialog's lists): the
// window's picture for the window bar's commands; a command the tool bar
// does not know shows the first entry's picture.
QIcon CommandPicture(int command);

// The icon of a debugger window kind: its title's first character on a
// square of the kind's colour.
QIcon WindowKindIcon(int kind);

// A tool bar of the commands of the list, horizontal or vertical.
QToolBar* BuildToolBar(QMainWindow* parent, bool vertical);
QToolBar* BuildWindowBar(QMainWindow* parent, bool vertical);
// Fills a bar with buttons of the given entries (the tool bar after set-up).
void FillBar(QToolBar* bar, const std::vector<int>& entries);

// The message field's colours by display mode: 1 white on red, 2 blue on
// yellow, otherwise (and always for an empty text) the button colours (an
// invalid colour).
struct StatusColoursRec {
    QColor Text, Background;
};
StatusColoursRec StatusColours(int mode, bool textEmpty);
