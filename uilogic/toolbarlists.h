// The tool bar's definition: every command that can have a button, the
// default set, the window bar's fixed buttons, and the editing of a
// definition list that the set-up dialog offers. Without the user interface:
// the project file reads and writes these lists too.
#pragma once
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
std::vector<int> ToolBarEntries(const int32_t* list);
// Writes the entries and the end mark.
void StoreToolBarList(const std::vector<int>& entries, int32_t* list);
// The position of a command in ToolButtonTable; 1 when it is not there.
int FindToolButtonIndex(int command);

// The editing of the definition list, without the dialog. Selection -1: none.
struct ToolBarEditor {
    std::vector<int> Entries;
    int Selection = -1;
    // Inserts after the selection (appends without one); refused at 63 entries.
    bool Add(int command);
    // Refused for the last remaining entry or without a selection.
    bool Delete();
    bool Up();
    bool Down();
    void Reset();
};
