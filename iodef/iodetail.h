// The I/O window's detail pane as a character grid: the register view (its
// fields and values), a group's member list and a layout, or the error line,
// written into a grid of 200 by 200 cells and painted by difference against
// an image of what the pane shows, so that a refresh repaints only the cells
// that changed. The window class sets the font metrics and the client size,
// and draws the runs that IoViewHooks.DrawRun hands it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "iodef/iotree.h"

constexpr uint16_t IoGridErrorCode = 6;

enum IoAttr : uint16_t { IoAttrNormal = 0, IoAttrHighlight = 1, IoAttrPressed = 2 };
enum IoButton : uint32_t { IoButtonNone = 0, IoButtonRead = 1, IoButtonWrite = 2 };

// Fixed places of the register view.
constexpr uint16_t IoDataColumn = 11;
constexpr uint16_t IoWriteButtonColumn = 22;
constexpr uint16_t IoReadButtonColumn = 26;
constexpr uint16_t IoBitColumn = 37;
constexpr uint16_t IoFirstFieldRow = 4;
// A flag field whose bits hold a value with no name (UTF-8).
constexpr const char* IoReservedValueText = "RFU/設定禁止";

struct IoInfoStateRec {
    uint32_t TextColour, BackColour;   // 0x00BBGGRR
    uint32_t EditValue;
    uint16_t CharWidth, LineHeight, LineGap;
    uint16_t ClientWidth, ClientHeight;
    uint16_t ContentWidth, ContentHeight;
    uint16_t WriteCol, WriteRow;
    uint16_t HScroll, VScroll;
    uint16_t CaptureLineLength, CaptureLines;
    uint16_t Changed;
    uint16_t Attr;
    uint16_t NoExtend;
    uint16_t ButtonState[2];   // [0] "RD", [1] "WR": 0 up, 1 pressed
    uint16_t EditRadix, EditShift;
    uint32_t EditMask;
    uint32_t PressedButton;
    bool Capturing;
    std::string Capture;       // the page copy being built
    uint16_t DrawDepth;
    uint16_t KeyHandled;
    uint16_t InputMaxLength;   // the longest text the input box being run admits
    uint16_t HMax, VMax;       // scroll ranges last set
    bool ErrorShown;           // the error line covers the pane
    bool EdgeDirty;            // the view moved: the pane beyond the grid is blanked again
    std::vector<uint8_t> Chars, Attrs, ShownChars, ShownAttrs;
};
extern IoInfoStateRec IoInfo;

// Takes the four grid buffers (once); grid error 6 when they cannot be had.
void IoInfoCreate();
void IoInfoDestroy();
// Metrics of the pane's font and its client size, from the window class.
void IoInfoSetMetrics(uint16_t charWidth, uint16_t fontHeight);
void IoInfoSetColors(uint32_t text, uint32_t back);
// The colours of an attribute.
void IoAttrColours(uint16_t attr, uint32_t* text, uint32_t* back);

// Grid writing.
void IoInfoSetAttr(uint16_t attr);
void IoInfoGotoXY(uint16_t column, uint16_t row);
void IoInfoPutString(const char* text);
void IoInfoPutChar(char c);
void IoInfoPutPoolString(IoDefStringHandle handle);
// Bit 0 clears the grid being built, bit 1 the image of what is shown.
void IoInfoClearGrid(int which);

void IoInfoBeginDraw();
void IoInfoEndDraw();
// Redraw outside painting: the view built and its changes painted.
void IoInfoRedraw(bool full);
void IoInfoDrawView(bool full);
void IoInfoBuildView();
// Paints the cells that differ from the shown image (IoViewHooks.DrawRun)
// and records the grid as shown.
void IoInfoPaintGrid();
// The view's new origin in selection: content 1 by 1, origin (0, 0), not changed.
void IoInfoResetView();
uint16_t IoInfoVisibleColumns();
uint16_t IoInfoVisibleRows();

// The difference painter on its own: the runs of cells of `chars`/`attrs`
// that differ from `shownChars`/`shownAttrs` within the window of columns
// hScroll..endColumn-1 and rows vScroll..endRow-1 (a double-byte character
// counted as one of two cells), in the pane's pixels.
std::vector<IoPaintRun> IoGridDifferences(const uint8_t* chars, const uint8_t* attrs, const uint8_t* shownChars,
                                          const uint8_t* shownAttrs, uint16_t hScroll, uint16_t vScroll,
                                          uint16_t endColumn, uint16_t endRow, uint16_t charWidth,
                                          uint16_t lineHeight);

// Scrolling.
void IoInfoScrollGridTo(bool relative, int32_t column, int32_t row);
void IoInfoEnsureVisible(bool byKey, uint16_t key, uint16_t column, uint16_t row, uint16_t width);
void IoInfoVScroll(uint16_t code, uint16_t position);
void IoInfoHScroll(uint16_t code, uint16_t position);
void IoInfoSize(uint16_t clientWidth, uint16_t clientHeight);

// The bits of a value under a mask, packed from the lowest mask bit up; and
// the low bits of a number stored back under the mask.
uint32_t ExtractBitsOf(uint32_t value, uint32_t mask);
uint32_t InsertBitsInto(uint32_t value, uint32_t mask, uint32_t number);
// The same on the selection's register value; InsertBits sets Changed when
// the value changed.
uint32_t ExtractBits(uint32_t mask);
void InsertBits(uint32_t mask, uint32_t number);

// The register view's bit cells: the grid column of a bit, and the bit under
// a grid column of row 2 (-1 for a group blank or outside).
uint16_t IoBitCellColumn(uint16_t size, int bit);
int IoBitAtColumn(uint16_t size, uint16_t column);
// The error line's text, empty when there is no error.
std::string IoInfoErrorText();
// The field value's text of a value field, through the restricted formatter.
std::string IoFieldValueText(const IoDefFieldRec& field, uint32_t registerValue);
// The grid's text, one string per row (for tests and the page copy), rows
// 0..rows-1, trailing blanks kept.
std::vector<std::string> IoInfoGridLines(uint16_t rows, uint16_t columns);

// Start-up state of the detail view.
void ResetIoInfo();
