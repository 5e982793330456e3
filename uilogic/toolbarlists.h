// The tool bar's definition: every command that can have a button, the
// default set, the window bar's fixed buttons, and the editing of a
// definition list that the set-up dialog offers. Without the user interface:
// the project file reads and writes these lists too.
#pragma once
#include <cstdint>
#include <vector>

#include "uilogic/commandids.h"

// Every entry the tool-bar set-up dialog offers, the separator first.
constexpr int ToolButtonTable[] = {
    -1,           CmFileLoad,       CmFileReload,     CmGo,             CmTrace,       CmStep,
    CmReturn,     CmForceBreak,     CmWatchLine,      CmInspectLine,    CmHint,        CmToolBarLocation,
    CmColor,      CmFont,           CmFind,           CmFindNext,       CmModule,      CmRestoreLayout1,
    CmRestoreLayout2, CmRestoreLayout3, CmCascade,    CmTile,           CmPaste,       CmCopyPage,
    CmToolBarSetup, CmWindowResize, CmCodeViewSwitch, CmHelpContents,   CmExit};
constexpr int ToolButtonCount = sizeof ToolButtonTable / sizeof ToolButtonTable[0];
constexpr int DefaultToolBarList[] = {CmFileLoad, CmFileReload, -1, CmGo, CmTrace, CmStep, CmReturn, CmForceBreak,
                                     -1, CmWatchLine, CmInspectLine, -1, CmHint, -1, CmToolBarLocation};
constexpr int DefaultToolBarCount = sizeof DefaultToolBarList / sizeof DefaultToolBarList[0];
// The list holds 63 entries and its end mark.
constexpr int ToolBarMaxEntries = 63;

// The window bar: -1 separators, the others commands.
constexpr int WindowBarButtons[] = {CmWindowBarLocation, -1, CmCodeWindow, CmCommandWindow, CmWatchWindow, CmMemoryWindow,
                                    CmRegisterWindow, CmStackWindow, CmLocalWindow, CmBacktraceWindow, CmBreakWindow,
                                    CmMemoWindow, CmHistoryWindow, CmIoWindow, -1, CmCode1Window};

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
