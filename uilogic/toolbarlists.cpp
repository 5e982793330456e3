/*
 * Converts tool bar definitions between an array ended by ToolBarEnd and a vector, and edits the
 * vector form. ToolBarEntries unpacks the array, ToolBarEditor changes Entries and moves Selection
 * along with the edited entry, and StoreToolBarList packs a vector again. Add, Delete, Up and Down
 * return false and change nothing when they refuse.
 */
#include "uilogic/toolbarlists.h"

#include <iterator>
#include <utility>

#include "uilogic/projectfile.h"

std::vector<int> ToolBarEntries(const int32_t* list) {
    std::vector<int> out;
    for (int i = 0; i < ToolBarMaxEntries && list[i] != ToolBarEnd; ++i) out.push_back(list[i]);
    return out;
}

void StoreToolBarList(const std::vector<int>& entries, int32_t* list) {
    int n = 0;
    for (; n < static_cast<int>(entries.size()) && n < ToolBarMaxEntries; ++n)
        list[n] = entries[static_cast<size_t>(n)];
    // n can be 63 here, so the array needs ToolBarMaxEntries + 1 elements; further entries are
    // dropped.
    list[n] = ToolBarEnd;
}

int FindToolButtonIndex(int command) {
    for (int i = 0; i < ToolButtonCount; ++i)
        if (ToolButtonTable[i] == command) return i;
    return 1;
}

bool ToolBarEditor::Add(int command) {
    if (static_cast<int>(Entries.size()) >= ToolBarMaxEntries) return false;
    // With Selection 2 the command goes in at 3 and becomes the selection, so repeated calls add
    // in order.
    const int at = Selection >= 0 ? Selection + 1 : static_cast<int>(Entries.size());
    Entries.insert(Entries.begin() + at, command);
    Selection = at;
    return true;
}

bool ToolBarEditor::Delete() {
    if (Entries.size() <= 1 || Selection < 0 || Selection >= static_cast<int>(Entries.size())) return false;
    Entries.erase(Entries.begin() + Selection);
    // The index now names the entry that followed; only after deleting the last one must it step
    // back.
    if (Selection >= static_cast<int>(Entries.size())) Selection = static_cast<int>(Entries.size()) - 1;
    return true;
}

bool ToolBarEditor::Up() {
    if (Selection <= 0 || Selection >= static_cast<int>(Entries.size())) return false;
    std::swap(Entries[static_cast<size_t>(Selection)], Entries[static_cast<size_t>(Selection - 1)]);
    --Selection;
    return true;
}

bool ToolBarEditor::Down() {
    if (Selection < 0 || Selection + 1 >= static_cast<int>(Entries.size())) return false;
    std::swap(Entries[static_cast<size_t>(Selection)], Entries[static_cast<size_t>(Selection + 1)]);
    ++Selection;
    return true;
}

void ToolBarEditor::Reset() {
    Entries.assign(std::begin(DefaultToolBarList), std::end(DefaultToolBarList));
    Selection = 0;
}
