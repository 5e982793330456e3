// What the I/O view and the window that shows it exchange: the keys and
// scroll codes the window hands the view, the menus, input box, paint runs
// and help popup the view asks of the window through its hooks, and the
// answers of the tree's commands, its search, the splitter and the panes'
// layout. Types and named constants only: both sides spell them alike, and
// the window reaches the view itself only through the host library
// (hostlib/ioops.h).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Keys as the window classes hand them on (the platform's virtual-key
// codes), and the modifiers held with them.
enum IoKey : uint16_t {
    IoKeyBack = 0x08, IoKeyTab = 0x09, IoKeyReturn = 0x0D, IoKeyEscape = 0x1B,
    IoKeyLeft = 0x25, IoKeyUp = 0x26, IoKeyRight = 0x27, IoKeyDown = 0x28,
};
enum IoKeyModifier : uint16_t { IoModShift = 1, IoModCtrl = 2 };

// What a scroll bar of the detail pane did.
enum IoScrollCode : uint16_t {
    IoScrollLineUp = 0, IoScrollLineDown = 1, IoScrollPageUp = 2, IoScrollPageDown = 3,
    IoScrollThumbPosition = 4, IoScrollThumbTrack = 5, IoScrollTop = 6, IoScrollBottom = 7,
};

// One entry of a popup menu: a string-table id (0xFFFF a separator), its
// text in code page 932, greyed or not, and its number (1, 2, ... over the
// entries that are not separators; 0 for a separator).
constexpr uint16_t IoMenuSeparator = 0xFFFF;
struct IoMenuItem {
    uint16_t Id;
    std::string Text;
    bool Grayed;
    bool Checked;
    uint16_t Number;
};

// The input box over a grid cell: where (pixels in the detail pane's client
// area), the text it starts with and how long the text may grow.
struct IoInputBoxSpec {
    uint16_t Column, Row, Width;   // grid cell and width in characters
    int32_t X, Y, PixelWidth, PixelHeight;
    std::string Text;
    uint16_t MaxLength;
};
// What a key or character in the box's edit line does.
enum IoInputAction : int { IoInputNone = 0, IoInputAccept = 1, IoInputCancel = 2 };

// A run of grid cells to draw: grid cell, pixel position in the pane's client
// area, the characters (code page 932) and their attribute.
struct IoPaintRun {
    uint16_t Column, Row;
    int32_t X, Y;
    std::string Text;
    uint16_t Attr;
};

// The box shown when a page copy finds no memory (exclamation icon).
constexpr const char* IoMemoryErrorText = "メモリが確保できません";   // UTF-8
constexpr const char* IoMemoryErrorTitle = "Memory Error";

constexpr const char* IoHelpWindowTitle = "I/O HELP";

// Where the help popup opens: pixels from the client origin of the window
// named by the request (the I/O window for an item, the detail pane for a
// field), its size, title and the offset of its first help string.
struct IoHelpRequest {
    std::string Title;
    uint32_t HelpOffset;
    int32_t X, Y, Width, Height;
    bool FromPane;
};

// What only the window classes can do. Empty members do nothing (a menu or
// an input box then counts as cancelled).
struct IoViewHooksRec {
    // Detail pane painting.
    std::function<void(const IoPaintRun&)> DrawRun;
    std::function<void(const std::string&)> DrawError;   // fill the pane, text at the top left
    std::function<void(uint16_t hMax, uint16_t hPos, uint16_t vMax, uint16_t vPos, bool redraw)> SetScrollBars;
    // Menus: the number of the chosen item, 0 none. The value menu answers
    // the chosen value's index, -1 none.
    std::function<int(int32_t x, int32_t y, const std::vector<IoMenuItem>&)> TrackMenu;
    std::function<int(int32_t x, int32_t y, const std::vector<IoMenuItem>&, const std::vector<uint16_t>& values)>
        TrackValueMenu;
    // Runs the input box modally; true once the box's OK accepted a text.
    std::function<bool(const IoInputBoxSpec&)> RunInputBox;
    std::function<void()> Beep;
    std::function<void(const IoHelpRequest&)> ShowHelp;
    // The page copy for the clipboard (CR LF lines); false when it could not be placed.
    std::function<bool(const std::string&)> SetClipboardText;
    std::function<void()> MemoryError;
    // A message on the frame's status line (code page 932).
    std::function<void(const std::string&)> Status;
    std::function<void(bool capture)> CaptureMouse;
    // The I/O window: UpdateList (rescale), putting the cursor on a tree line
    // after the line count changed, the reload command, and key forwarding.
    std::function<void(int rescale)> UpdateTree;
    std::function<void(uint32_t treeLine, uint32_t itemCount)> ShowTreeLine;
    std::function<void()> Reload;
    std::function<void(uint16_t key, uint16_t modifiers)> ForwardKeyDown;
    std::function<void(uint16_t key, uint16_t modifiers)> ForwardKeyUp;
    std::function<void(uint16_t character)> ForwardChar;
};

// A command of the window's menu: enabled, checked.
struct IoCommandState {
    bool Enabled;
    bool Checked;
};

// A search over the tree's nodes: a match is revealed, and itemCount and
// line (0-based tree line) tell where it now stands.
struct IoSearchResult {
    bool Found;
    uint16_t Node;
    uint32_t Line;
    uint32_t ItemCount;
    uint16_t Column;
};

// Where the tree's cursor goes to show a tree line: the saved cursor row and
// top line for the list's UpdateList.
struct IoTreeCursor {
    uint16_t SavedCursorRow;
    uint32_t SavedTopItem;
};

// The splitter's drag: its limits and the drag line in screen coordinates.
struct IoSplitterDrag {
    int32_t MinX, MaxX;
    int32_t DragX;
    int32_t SepWidth;
};
constexpr uint32_t IoSplitterWidth = 4;

// The panes for a client size: the detail pane, the splitter and the tree's
// scroll bar.
struct IoRect {
    int32_t X, Y, Width, Height;
};
struct IoPaneLayout {
    IoRect Info, Separator, ScrollBar;
    int32_t TreeWidth;   // the tree column's width as laid out
};
