// What the I/O window asks of the I/O view (iodef/) beside the operations of
// every window (engineops.h): its life, with the hooks through which the view
// reaches it; the register tree's lines, commands and search; the detail
// pane's look, size and input; the input box over a cell; the splitter. The
// forms the two exchange are the view's protocol (iodef/ioview.h).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "iodef/ioview.h"

// --- The window's life ---------------------------------------------------------
// The I/O window opens: the view reaches it through `hooks` from now on,
// starts with nothing selected and the keys in the tree, and loads the
// definitions, revealing the item last selected. The tree's line count;
// *topItem the line to show at the top.
uint32_t OpenIoView(const IoViewHooksRec& hooks, uint32_t* topItem);
// The definitions are read again and the detail pane is cleared: the line
// count, *topItem the line at the top.
uint32_t ReloadIoView(uint32_t* topItem);
// The window closes: its help popup may close with it (IoViewClosing), and
// the view drops its hooks and its tree.
void CloseIoView();
// The window agreed to close.
bool IoViewClosing();
// The splitter position saved with the project, in pixels.
uint32_t IoSavedTreeWidth();

// --- The register tree -----------------------------------------------------------
// Tree line `line` shown on row `row` into `text`; the cursor row's line
// becomes the selection. 0x70 for the cursor row, else 7.
uint16_t IoTreeLineText(uint16_t row, uint16_t cursorRow, uint32_t line, uint32_t itemCount, std::string& text);
// The database lost its tree (a detail that failed to load, definitions
// lost across a program load): it has no tree lines until it is read again.
bool IoTreeLost();
// The tree shows no line: the detail pane shows nothing selected.
void ClearIoSelection();
// The group shown on tree line `line` opens or closes: *itemCount becomes the
// new line count. False (and nothing changes) when the line shows no group.
bool ToggleIoTreeGroup(uint32_t line, uint32_t* itemCount);
// The keys go to the tree: true when the detail pane had them.
bool GiveIoKeysToTree();
// Where the tree's cursor goes to show tree line `line`.
IoTreeCursor IoTreeCursorToShow(uint32_t line, uint32_t topItem, uint16_t visibleRows);
// The search over the tree's nodes from the node of tree line `startLine`.
IoSearchResult SearchIoTree(uint32_t startLine, const char* pattern, bool forward);

// --- The window's menu and the help popup ------------------------------------------
// A command of the window's menu (iodef/iomenu.h): enabled, checked.
IoCommandState IoCommandStateOf(uint16_t command);
// Short or full names in the tree: true when they changed.
bool ShowIoFullNames(bool full);
// The help popup of the selection; false when it has none.
bool IoSelectionHelp(IoHelpRequest& request);
// The help strings from a help offset, as the popup shows them.
std::vector<std::string> IoHelpText(uint32_t helpOffset);

// --- The detail pane -------------------------------------------------------------
// How the pane looks: its colours (0x00BBGGRR), its cell (width and height in
// pixels, and the blank rows under the text), and whether it is drawing (a
// resize meanwhile cannot draw again).
struct IoPaneLook {
    uint32_t TextColour, BackColour;
    int CharWidth, LineHeight, LineGap;
    bool Drawing;
};
IoPaneLook IoPaneLookNow();
// The colours of a paint run's attribute.
void IoRunColours(uint16_t attr, uint32_t* text, uint32_t* back);
// New colours: every cell is painted again.
void SetIoPaneColours(uint32_t text, uint32_t back);
// The metrics of a new font.
void SetIoPaneFont(uint16_t charWidth, uint16_t lineHeight);
// The pane's client size; with `repaintAll` every cell is painted again (the
// picture the pane shows was made anew).
void SizeIoPane(uint16_t width, uint16_t height, bool repaintAll);
// The view is built and its changes painted (all of it with `full`).
void RedrawIoPane(bool full);
// The grid cells the pane shows whole: columns and rows.
struct IoPaneCells {
    uint16_t Columns, Rows;
};
IoPaneCells IoPaneVisibleCells();

// The pane's input: a mouse button at a point of its client area, a key going
// down or up (IoKey, IoKeyModifier), a character typed, a scroll bar's action.
enum class IoPaneClick : uint8_t { LeftDown, LeftUp, LeftDouble, RightDown };
void IoPaneMouse(IoPaneClick click, int32_t x, int32_t y);
void IoPaneKey(bool down, uint16_t key, uint16_t modifiers);
void IoPaneChar(uint16_t character);
void IoPaneScroll(bool vertical, uint16_t code, uint16_t position);

// --- The input box over a cell -----------------------------------------------------
// A key (IoKey) with the character it types (0 none) in the box's edit line:
// the box is cancelled, its text taken, or neither.
IoInputAction IoInputBoxTyped(uint16_t key, uint16_t character);
// The box's OK: true when the text is taken (a refused one beeps).
bool TakeIoInputBoxText(const char* text);

// --- The splitter and the panes' places ------------------------------------------
// The drag starts: its limits from the splitter's and the client's screen
// edges, the screen's average character and a scroll bar's width.
IoSplitterDrag BeginIoSplitterDrag(int32_t separatorLeft, int32_t separatorWidth, int32_t clientLeft,
                                   int32_t clientRight, int32_t averageCharWidth, int32_t vScrollWidth);
// The pointer moved to screen x `pointerX`: the drag line follows, within the limits.
void MoveIoSplitterDrag(IoSplitterDrag& drag, int32_t pointerX);
// The drop: the new tree width in the client's coordinates, saved with the project.
uint32_t DropIoSplitter(const IoSplitterDrag& drag, int32_t clientLeft);
// The panes for a client size, the tree column kept within the drag limits.
IoPaneLayout LayoutIoPanes(uint32_t treeWidth, int32_t clientWidth, int32_t clientHeight, int32_t vScrollWidth,
                           int32_t averageCharWidth);
