// The I/O window's model: the register tree of the I/O definition database
// as the lines of a list, the selection it shares with the detail pane, the
// window's saved settings, its commands (short or full names, help, reload),
// the search over the tree's nodes, and the arithmetic of the tree's own
// scroll bar and of the splitter. Nothing here needs a window: the window
// classes paint what these procedures produce and forward their events, and
// reach back through IoViewHooks for what only a window can do.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "iodef/iodefdb.h"
#include "iodef/iomenu.h"
#include "iodef/ioview.h"

// Saved with the project ("OptWin Status": the word, then the splitter
// position as its low 16 bits).
struct IoWindowSettingsRec {
    uint16_t Word;         // bit 15 full names; bits 0-13 the node last selected; bit 14 kept
    uint16_t Spare;        // the record has no padding: its bytes are all its fields
    uint32_t TreeWidth;    // the splitter position in pixels
};
extern IoWindowSettingsRec IoWindowSettings;
constexpr uint16_t IoFullNamesBit = 0x8000;
constexpr uint16_t IoSelectedNodeMask = 0x3FFF;

enum IoViewMode : uint16_t { IoViewNothing = 0, IoViewDetail = 1, IoViewMembers = 2 };

// Flags of the selection's node copy beside those of the database.
constexpr uint16_t IoFlagNoAutoRead = 0x10;
constexpr uint16_t IoFlagNotRead = 0x20;
// ListedGroup value by which the detail pane tells GetLine that it has set
// the member row itself.
constexpr uint16_t IoListedByPane = 0x8000;

// The selection shared by the tree and the detail pane. Node.DefaultValue
// holds the register's current value, Node.FirstStrItem the field or layout
// item selected in the detail pane.
struct SelectedIORegisterRec {
    IoDefNodeRec Node;
    uint16_t ViewMode;
    uint16_t MemberCount;
    uint16_t SelectedMember;
    uint16_t ListedGroup;
    uint16_t LastNode;
    IoDefFieldRec Field;   // scratch copies of what the detail pane draws
    IoDefValueRec Value;
};
extern SelectedIORegisterRec SelectedIORegister;

struct IoViewStateRec {
    uint16_t DetailFocus;   // 1 while keys and mouse work in the detail pane
    uint16_t Closing;       // 1 once the window agreed to close
    uint16_t GridError;     // 6 when the detail pane has no grid buffers
    uint16_t MemberRow;     // selected row (1-based) of a member list
};
extern IoViewStateRec IoViewState;

// The hooks of the window that shows the view (iodef/ioview.h), installed
// while the I/O window is open.
extern IoViewHooksRec IoViewHooks;

// A pooled string of the definitions as text (at most 199 bytes).
std::string IoPoolText(IoDefStringHandle handle);

// Tree lines. Mode 0 the tree, 1 a member of a member list, 2 the heading of
// a member list. An empty text for a node that does not exist.
enum IoTreeLineMode : int { IoLineTree = 0, IoLineMember = 1, IoLineHeading = 2 };
void FormatIOTreeLine(uint16_t node, std::string& out, int mode);
uint16_t IoNodeFirstChild(uint16_t node);
uint16_t IoNodeParent(uint16_t node, uint16_t* index);
uint16_t IoNodeNthSibling(uint16_t node, uint16_t n);
// The node at tree line `line` (0-based), 0 when none (TIOWindow::LineToNode).
uint16_t IoTreeLineToNode(uint32_t line);

// The register value of the selection against the target. A read that fails
// leaves the value not read (shown as "??") and reports the access error.
void ReadSelectedIORegister();
void RefreshSelectedIORegister();
// Nothing is written while the value shown was neither read nor entered (it
// shows as "??"), nor when an address of the register is outside the
// accessible ranges (the access error is reported).
enum IoWriteResult : int { IoWriteDone = 0, IoWriteNotRead = 1, IoWriteFailed = 2 };
IoWriteResult WriteSelectedIORegister();
// The status line's bus, address or map error.
void ReportIoAccessError();
// The status line's text when a write is refused so.
constexpr const char* IoNotReadWriteText = "値が読み出されていません。書き込む値を入力するか、先に読み出してください";   // UTF-8

// The window's life. Opening loads the definitions and reveals the item last
// selected; the result is the line count, *topItem the tree line to show at
// the top. Reload does the same again and clears the detail pane.
uint32_t IoTreeOpen(uint32_t* topItem);
uint32_t IoTreeReload(uint32_t* topItem);
void IoTreeClose();

// GetLine after the base's checks: the text of tree line `line`; the cursor
// row's line becomes the selection. 0x70 for the cursor row, else 7.
uint16_t IoTreeGetLine(uint16_t row, uint16_t cursorRow, uint32_t line, uint32_t itemCount, std::string& text);
// The selection step of GetLine on its own: tree line `line` becomes the
// selection and the detail pane is redrawn.
void IoTreeSelectLine(uint32_t line);
// Double click or Enter on a tree line: a group opens or closes; the new
// line count (the old one when the line shows no group).
uint32_t IoTreeToggleLine(uint32_t line, uint32_t itemCount);

IoCommandState IoTreeCommandState(uint16_t id);
// Commands 499 and 500: true when the names changed (the window runs UpdateList (1)).
bool IoTreeSetFullNames(bool full);
// Command 501: the help popup of the selection, from the I/O window's client
// origin with the detail pane's character cell; false when there is none.
bool IoTreeHelpRequest(IoHelpRequest& request);
// The help strings from a help offset, as the popup shows them.
std::vector<std::string> IoHelpLines(uint32_t helpOffset);

// Search by node index from the node of tree line startLine, one node on in
// the direction, for the first node whose tree line holds the pattern
// (case-sensitive; double-byte characters stepped over whole). A match is
// revealed: itemCount and line (0-based tree line) tell where it now stands.
IoSearchResult IoTreeSearch(uint32_t startLine, const char* pattern, bool forward);

// The tree's own scroll bar, kept like the list engine's (state bit 0 the
// range 0..1000 set, bit 1 shown; the thumb moves only in state 3).
struct IoScrollBarView {
    bool Visible;
    bool SetRange;
    uint16_t Position;   // 0..1000
};
IoScrollBarView IoTreeScrollBar(uint16_t& state, uint32_t itemCount, uint16_t visibleRows, uint32_t topItem);
// Where the tree's cursor goes to show tree line `line`: the saved cursor row
// and top line for the list's UpdateList.
IoTreeCursor IoTreeCursorFor(uint32_t line, uint32_t topItem, uint16_t visibleRows);

// The splitter. Limits and the drag line in screen coordinates.
IoSplitterDrag IoSplitterBegin(int32_t separatorLeft, int32_t separatorWidth, int32_t clientLeft, int32_t clientRight,
                               int32_t averageCharWidth, int32_t vScrollWidth);
void IoSplitterMove(IoSplitterDrag& drag, int32_t pointerX);
// The new tree width in the I/O window's client coordinates; recorded in
// IoWindowSettings.
uint32_t IoSplitterRelease(const IoSplitterDrag& drag, int32_t clientLeft);

// The panes for a client size, the tree column kept within the splitter's
// drag limits (five average characters from the left edge, and as much and
// a scroll bar from the right; the left one where the window is too narrow
// for both).
IoPaneLayout IoLayoutPanes(uint32_t treeWidth, int32_t clientWidth, int32_t clientHeight, int32_t vScrollWidth,
                           int32_t averageCharWidth);

// The settings' two values of the "OptWin Status" line.
void IoSettingsToOptWin(uint16_t* word, uint16_t* position);
void IoSettingsFromOptWin(uint16_t word, uint16_t position);

// Start-up state: the default window settings, nothing selected, no view and
// no hooks (the I/O window installs them when it opens).
void ResetIoTreeState();
