// The virtual text screen: 160 rows of 200 cells (character byte, attribute
// byte), window contexts, the command window's scroll-back ring and the dirty
// rectangles that the window side repaints.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/windowkind.h"
#include "base/guiblocks.h"

constexpr int ScreenRowsMax = 160;
constexpr int ScreenRowBytes = ScreenColumns * 2;
constexpr int ScrollbackSize = 16384;
constexpr int ScreenCellBytes = ScreenRowsMax * ScreenRowBytes;   // 64000
constexpr int ScreenRowsInUse = 159;                              // code rows + command rows

enum WindowContext : uint16_t { CtxCommand = 0, CtxCode = 1, CtxNone = 2, CtxOverlay = 3 };

// Bytes with a meaning to ScreenPutc.
constexpr int ChAttrReset = 254;     // attribute 7 from here on
constexpr int ChAttrSelect = 255;    // the next byte (1..7) selects the attribute

struct TextContextRec {
    uint16_t CursorColumn, CursorRow, TopRow, BottomRow;
};

struct DirtyRectRec {
    uint16_t Left, Right, Top, Bottom;  // right and bottom exclusive; Bottom 0 = clean
};

struct TextScreenRec {
    uint8_t* Cells;             // ScreenRowsMax * ScreenRowBytes bytes
    uint16_t FullWidth;         // 200
    uint16_t Rows;              // code rows + command rows, at most 159
    uint16_t CodeRows, CommandRows;
    uint16_t CursorColumn, CursorRow;
    uint32_t CellOffset;
    uint16_t TopRow, BottomRow;
    uint16_t Width;
    uint16_t PaneColumn;
    uint16_t PendingLead;
    uint8_t LeadByte;
    uint16_t Attribute;
    uint16_t AttributeBeforeSelector;
    TextContextRec Contexts[4];
    uint16_t Context;
    struct { uint16_t Context, Width, Attribute; } Stack[3];
    uint16_t StackDepth;
    uint16_t SplitRow;
    uint16_t LastCodeRow;
    uint16_t PcRow, SelectedRow;
    uint8_t PcRowAttrs[ScreenColumns], SelectedRowAttrs[ScreenColumns];
    uint16_t RightMargin;
    uint16_t RefusedPushes;     // pushes beyond the third, each undone by one pop
};
extern TextScreenRec TextScreen;
extern DirtyRectRec DirtyRects[2];   // 0 command region, 1 code region

// The command window's scroll-back: a ring of its output. Lines are numbered
// from 0 (the oldest line held); line TotalLines is the unfinished newest line
// (the prompt line). ViewLine is the line that the command region's last row
// stands for: TotalLines at the live end, smaller while the user looks back.
struct ScrollbackRec {
    uint8_t* Ring;              // ScrollbackSize bytes
    uint16_t WritePos;          // where the next byte goes
    uint16_t OldestStart;       // start of the oldest line
    uint16_t NewestEnd;         // just after the line feed of the newest complete line
    uint16_t Length;            // bytes held (tells a full ring from an empty one)
    uint16_t ViewPos;           // ring offset of the view; ScrollbackSize - 1 = live end
    int16_t TotalLines;         // complete lines held
    int16_t ViewLine;
    uint16_t Moved;             // the command region shows an older part than the live end
    uint16_t RedrawnOnce;       // the command region was redrawn from the ring once
    uint16_t LastThumb;         // last position posted with request 22 (0xFFFF none)
    uint32_t Serial;            // bytes stored minus bytes removed, for ScrollbackRewind
};
extern ScrollbackRec Scrollback;

// Every byte that reaches the command window inside the core goes to the
// host's CommandOutput hook (base/hosthooks.h) too.

void AllocScreenBuffers();
void LayoutScreenPanes(int windowKind);
void SwitchWindowContext(int from, int to);
void SelectCommandContext();
void PushPopWindowContext(int attribute, int pop);
void ScreenPutc(int b);
void ScreenPuts(const char* text);
void SetTextCursor(int column, int row);
void LocateCursor(int column, int row);
void ClearScreenRows(int n);
void ClearToEndOfRow(int column, int row);
int ReadCellAttribute(int column, int row);
void WriteCellAttribute(uint32_t offset, int attribute);
void MarkDirty(int column, int row);
void MarkDirtyRect(int left, int top, int right, int bottom);
void ScrollRegion(int direction);
// Puts the command rows in their places in Cells after scrolls that only
// shifted them (done whenever the core yields); ScreenCell finds a cell
// either way.
void SettleScreenRows();
uint8_t* ScreenCell(int column, int row);
void RequestWindowRefresh();
void CommandWindowPutc(int c);
// Plain bytes (0x20 to 0x7F) into the command window: the same as
// CommandWindowPutc on each of them, done for the run at once.
constexpr bool IsPlainByte(char c) { return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x80; }
void CommandWindowPutPlain(const char* text, size_t count);
bool IsLeadByte(int b);

// The PC row (attribute 0x60) and the selected row (0x20) of the code view.
void MarkPcRow(int row, int attribute);
void UnmarkPcRow();
void UnmarkSelectedRow();

// Scroll-back ring.
void ScrollbackStore(int c);           // records one byte of command output
void ScrollbackStorePlain(const char* text, size_t count);   // ScrollbackStore on each plain byte
int ScrollbackThumbPos();              // 0..1000
void PostCommandThumbPos(int position);
// A mark of the ring's end, and the removal of everything stored after it
// (the line editor keeps only the final echo of a line).
uint32_t ScrollbackMark();
// The mark where the line editor began drawing the line it edits (0xFFFFFFFF
// when no line is edited): a redraw of the command view replays the
// unfinished line only up to it, leaving the cursor after the prompt, and the
// editor draws its line there again with its next key.
extern uint32_t ScrollbackEditMark;
void ScrollbackRewind(uint32_t mark);
// Moves the command view by delta lines (negative: older), within the lines
// held, and redraws the command region; a large delta reaches the top or the end.
void MoveCommandView(int delta);
void RedrawCommandView();
// Line `line` of the command window's text (scroll-back, markers left out), or
// with the code focus the code view's row, into buffer (1024 bytes, always
// terminated) and the dispatcher buffer. Returns 0, or 0xFFFF beyond the ends.
uint16_t GetViewLineText(int ignored, char* buffer, int line);
void OnScreenLayoutChanged();

// Text of one screen row (characters only, trailing blanks cut) into out
// (at least ScreenColumns + 1 bytes); returns its length. For hosts and tests.
int ScreenRowText(int row, char* out);

// Start-up state: the screen, its dirty regions and the scrollback as before
// any window sized them; no scrollback edit.
void ResetTextScreen();
