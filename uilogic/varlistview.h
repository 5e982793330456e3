// The watch and local windows' lines without a window: the lines of the
// variable-list builders (structures and arrays expanded in place), the bar
// on the cursor's line, the expression of a line for the inspect and watch
// events, and which lines of the watch list are the watches' own.
#pragma once
#include <cstdint>
#include <string>

#include "uilogic/listrow.h"

enum class VarList { Watch, Local };

// The watch list built anew: its line count (while the target runs, with
// the values read from the target again).
uint32_t BuildWatchLines();
// The local list built anew for a window standing at `top` with the cursor
// on row `cursor`: the builder moves both to where the function shown was
// left. Its line count (0 while the target runs).
uint32_t BuildLocalLines(uint32_t* top, uint16_t* cursor);

// The text of line `line` as the window shows it, the bar when it is the cursor's.
ListRow VarListRow(VarList list, uint32_t line, bool cursor);
// The expression of line `line` (what an inspect or a watch of it names).
std::string VarListExpression(VarList list, uint32_t line);
// The state bits of line `line` (LineExpandable ...); `toggle` expands or
// collapses it and returns whether the list changed.
int VarListLineState(VarList list, int toggle, uint32_t line);

// A watch's own line is a top line of the list (it shows the watch number
// before "|"); the element lines of an expanded watch lie deeper.
bool IsWatchOwnLine(uint32_t line);
// An element of a watch may be watched itself while there is room for one more.
bool MayWatchElement(uint32_t itemCount, uint32_t line);
// The argument of the watch cancel for a watch's line: its number ("*": all).
std::string WatchCancelArgument(const std::string& lineText, bool all);
