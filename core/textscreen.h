// The virtual text screen: 160 rows of 200 cells (character byte, attribute
// byte), window contexts, the command window's scroll-back ring and the dirty
// rectangles that the window side repaints.
#pragma once
#include <cstdint>

constexpr int ScreenColumns = 200;
constexpr int ScreenRowsMax = 160;
constexpr int ScreenRowBytes = ScreenColumns * 2;
constexpr int ScrollbackSize = 16384;

enum WindowContext : uint16_t { CtxCommand = 0, CtxCode = 1, CtxNone = 2, CtxOverlay = 3 };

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
};
extern TextScreenRec TextScreen;
extern DirtyRectRec DirtyRects[2];   // 0 command region, 1 code region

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
void RequestWindowRefresh();
void CommandWindowPutc(int c);
bool IsLeadByte(int b);
