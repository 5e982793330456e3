// The frame's bars: the tool bar built from ToolBarList (the project file's
// "Tool Bar" line), the fixed window bar with one button per debugger window,
// and the colours of the status bar's message field.
#pragma once
#include <QColor>
#include <QIcon>
#include <QMainWindow>
#include <QToolBar>
#include <cstdint>
#include <string>
#include <vector>

#include "uilogic/toolbarlists.h"

// The string of a command id (its hint, or id + 1000 its set-up name):
// empty for an id beyond the string numbers (a project file may name any).
std::string CommandString(int id);

// The short name of a command for its button: the part of its hint string
// after the line feed, or its set-up list text (string command + 1000).
QString ButtonText(int command);

// The name of a command that has none: a placeholder with its number.
QString UnnamedCommandText(int command);
// A command's picture on a button frame (the set-up dialog's lists): the
// window's picture for the window bar's commands; a command the tool bar
// does not know shows the first entry's picture.
QIcon CommandPicture(int command);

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
