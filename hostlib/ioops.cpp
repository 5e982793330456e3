/*
 * Links the I/O window to the register tree, detail pane, input box and splitter code, mostly by
 * passing arguments straight on. The little logic of its own resets and tears down the shared
 * state (IoViewHooks, IoViewState, SelectedIORegister) and picks the view function that matches a
 * window event. A window's life runs from OpenIoView, which installs the hooks and clears the
 * state before the tree loads, to CloseIoView, which takes the hooks away before the tree goes.
 */
#include "hostlib/ioops.h"

#include "iodef/iodefdb.h"
#include "iodef/iodetail.h"
#include "iodef/ioedit.h"
#include "iodef/iotree.h"

// --- The window's life -----------------------------------------------------------

uint32_t OpenIoView(const IoViewHooksRec& hooks, uint32_t* topItem) {
    // The hooks go in first, so the view can already reach the window while IoTreeOpen loads.
    // Resetting the state next also clears the Closing mark an earlier CloseIoView left; with it
    // still set, IoViewClosing would answer true for the new window.
    IoViewHooks = hooks;
    // A new window starts with nothing selected and the keys in the tree.
    IoViewState = {};
    SelectedIORegister = {};
    return IoTreeOpen(topItem);
}

uint32_t ReloadIoView(uint32_t* topItem) { return IoTreeReload(topItem); }

void CloseIoView() {
    // Marked before anything is taken down, so IoViewClosing answers true during the teardown too.
    // The mark stays until the next OpenIoView.
    IoViewState.Closing = 1;
    // Emptied before IoTreeClose, which therefore runs with no hooks to call back through.
    IoViewHooks = {};
    IoTreeClose();
}

bool IoViewClosing() { return IoViewState.Closing != 0; }
// The stored width goes out unadjusted; fitting it to the client area is left to LayoutIoPanes.
uint32_t IoSavedTreeWidth() { return IoWindowSettings.TreeWidth; }

// --- The register tree -----------------------------------------------------------

uint16_t IoTreeLineText(uint16_t row, uint16_t cursorRow, uint32_t line, uint32_t itemCount, std::string& text) {
    return IoTreeGetLine(row, cursorRow, line, itemCount, text);
}

bool IoTreeLost() {
    // IoDefError needs both out-parameters, but their values are dropped: any nonzero result
    // counts as lost.
    uint16_t argument = 0;
    uint32_t line = 0;
    return IoDefError(&argument, &line) != 0;
}

// Only the view mode changes. The other fields keep their values, unlike the full reset in
// OpenIoView.
void ClearIoSelection() { SelectedIORegister.ViewMode = IoViewNothing; }

bool ToggleIoTreeGroup(uint32_t line, uint32_t* itemCount) {
    const uint16_t node = IoTreeLineToNode(line);
    // Node 0 means the line has no node, so it is tested before IoDefNode is asked for the flags.
    // Both refusals return before *itemCount is written.
    if (!node || !(IoDefNode(node)->Flags & IoNodeGroup)) return false;
    *itemCount = IoTreeToggleLine(line, *itemCount);
    return true;
}

bool GiveIoKeysToTree() {
    // Read before the flag is cleared, since the answer concerns the state before the call; a
    // second call in a row returns false.
    const bool hadThem = IoViewState.DetailFocus != 0;
    IoViewState.DetailFocus = 0;
    return hadThem;
}

IoTreeCursor IoTreeCursorToShow(uint32_t line, uint32_t topItem, uint16_t visibleRows) {
    return IoTreeCursorFor(line, topItem, visibleRows);
}

IoSearchResult SearchIoTree(uint32_t startLine, const char* pattern, bool forward) {
    return IoTreeSearch(startLine, pattern, forward);
}

// --- The window's menu and the help popup ------------------------------------------

IoCommandState IoCommandStateOf(uint16_t command) { return IoTreeCommandState(command); }
bool ShowIoFullNames(bool full) { return IoTreeSetFullNames(full); }
bool IoSelectionHelp(IoHelpRequest& request) { return IoTreeHelpRequest(request); }
std::vector<std::string> IoHelpText(uint32_t helpOffset) { return IoHelpLines(helpOffset); }

// --- The detail pane -------------------------------------------------------------

IoPaneLook IoPaneLookNow() {
    // A snapshot by value: a caller that keeps it across SetIoPaneColours or SetIoPaneFont holds
    // the old look. DrawDepth is reduced to a yes or no.
    return {IoInfo.TextColour, IoInfo.BackColour, IoInfo.CharWidth, IoInfo.LineHeight, IoInfo.LineGap,
            IoInfo.DrawDepth != 0};
}

void IoRunColours(uint16_t attr, uint32_t* text, uint32_t* back) { IoAttrColours(attr, text, back); }
void SetIoPaneColours(uint32_t text, uint32_t back) { IoInfoSetColors(text, back); }
void SetIoPaneFont(uint16_t charWidth, uint16_t lineHeight) { IoInfoSetMetrics(charWidth, lineHeight); }

void SizeIoPane(uint16_t width, uint16_t height, bool repaintAll) {
    // Forgetting what is shown makes the next paint draw every cell.
    if (repaintAll) IoInfoClearGrid(2);
    IoInfoSize(width, height);
}

void RedrawIoPane(bool full) { IoInfoRedraw(full); }
IoPaneCells IoPaneVisibleCells() { return {IoInfoVisibleColumns(), IoInfoVisibleRows()}; }

void IoPaneMouse(IoPaneClick click, int32_t x, int32_t y) {
    switch (click) {
    case IoPaneClick::LeftDown: IoInfoLButtonDown(x, y); return;
    case IoPaneClick::LeftUp: IoInfoLButtonUp(x, y); return;
    case IoPaneClick::LeftDouble: IoInfoLButtonDblClk(x, y); return;
    case IoPaneClick::RightDown: IoInfoRButtonDown(x, y); return;
    }
}

void IoPaneKey(bool down, uint16_t key, uint16_t modifiers) {
    if (down) IoInfoKeyDown(key, modifiers);
    else IoInfoKeyUp(key, modifiers);
}

void IoPaneChar(uint16_t character) { IoInfoChar(character); }

void IoPaneScroll(bool vertical, uint16_t code, uint16_t position) {
    if (vertical) IoInfoVScroll(code, position);
    else IoInfoHScroll(code, position);
}

// --- The input box over a cell -----------------------------------------------------

IoInputAction IoInputBoxTyped(uint16_t key, uint16_t character) {
    // The key is tried before its character. One that cancels ends here and its character never
    // reaches the box; any other result of IoInputBoxKey is dropped, and the character decides the
    // answer.
    if (IoInputBoxKey(key) == IoInputCancel) return IoInputCancel;
    return IoInputBoxChar(character);
}

bool TakeIoInputBoxText(const char* text) { return IoInputBoxOk(text); }

// --- The splitter and the panes' places ------------------------------------------

IoSplitterDrag BeginIoSplitterDrag(int32_t separatorLeft, int32_t separatorWidth, int32_t clientLeft,
                                   int32_t clientRight, int32_t averageCharWidth, int32_t vScrollWidth) {
    return IoSplitterBegin(separatorLeft, separatorWidth, clientLeft, clientRight, averageCharWidth, vScrollWidth);
}

// The caller owns the drag record: BeginIoSplitterDrag returns it, each move updates it in place,
// and DropIoSplitter only reads it.
void MoveIoSplitterDrag(IoSplitterDrag& drag, int32_t pointerX) { IoSplitterMove(drag, pointerX); }
uint32_t DropIoSplitter(const IoSplitterDrag& drag, int32_t clientLeft) { return IoSplitterRelease(drag, clientLeft); }

IoPaneLayout LayoutIoPanes(uint32_t treeWidth, int32_t clientWidth, int32_t clientHeight, int32_t vScrollWidth,
                           int32_t averageCharWidth) {
    return IoLayoutPanes(treeWidth, clientWidth, clientHeight, vScrollWidth, averageCharWidth);
}
