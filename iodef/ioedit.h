// Editing in the I/O window's detail pane: the mouse, key and menu actions
// that select fields, toggle bits, choose named values, type values into an
// input box over a cell, write the register to the target and read it back,
// move between a group's members and its parent, fill the input slots of a
// layout, and copy the view as text. Edits change the value held in the
// selection; only the write action sends it to the target. Everything is in
// grid terms; menus and the input box are run by the window classes through
// IoViewHooks, which answer with the chosen item or the accepted text.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "iodef/iodetail.h"

// Popup menus are lists of string-table ids ended by 0: 0xFFFF a separator,
// bit 15 greys the entry.
constexpr uint16_t IoMenuGrayed = 0x8000;
enum IoMenuString : uint16_t {
    IoStrRead = 1380, IoStrWrite = 1381, IoStrHelp = 1382, IoStrChangeAddress = 1389, IoStrChangeData = 1390,
    IoStrChangeValue = 1391, IoStrCopyPage = 1440, IoStrReload = 1441,
};
// The context menu's entries by number.
enum IoContextEntry : int {
    IoCtxHelp = 1, IoCtxRead = 2, IoCtxWrite = 3, IoCtxAddress = 4, IoCtxData = 5, IoCtxCopyPage = 6, IoCtxReload = 7,
};

// EditRadix with this bit: the text goes to the layout's input text.
constexpr uint16_t IoEditLayoutInput = 0x8000;

// The context menu of the current view, greyed as the view allows.
std::vector<uint16_t> IoContextMenuIds();
// Menu entries from a list of ids, numbered 1, 2, ... over the entries.
std::vector<IoMenuItem> IoMenuItemsFromIds(const std::vector<uint16_t>& ids);
// Tracks a menu at a point of the pane; the chosen entry's number, 0 none
// (a greyed entry counts as none).
int IoInfoTrackIdMenu(int32_t x, int32_t y, const std::vector<uint16_t>& ids);
// The names of the scratch field's values; a chosen one becomes its current
// value. Without a point the menu opens under the field's first value name.
bool IoInfoShowValueMenu(bool atPoint, int32_t x, int32_t y);

// How the input box's text is read.
void IoInfoParseRadixBitSpec(const char* getFormat);
// 0 accepted (EditValue set, or the layout's input text), 1 refused.
uint16_t IoInfoParseFieldValue(const char* text);
// The input box over a grid cell (6.106's placement: three pixels up and left).
IoInputBoxSpec IoInputBoxAt(uint16_t column, uint16_t row, uint16_t width, const std::string& text,
                            uint16_t maxLength);
// The box's OK: accepted closes it; refused beeps and keeps it open.
bool IoInputBoxOk(const char* text);
// Keys and characters in the box's edit line.
IoInputAction IoInputBoxKey(uint16_t key);
IoInputAction IoInputBoxChar(uint16_t character);

// The pane's input handlers; x and y are pixels of its client area.
void IoInfoLButtonDown(int32_t x, int32_t y);
void IoInfoLButtonUp(int32_t x, int32_t y);
void IoInfoLButtonDblClk(int32_t x, int32_t y);
void IoInfoRButtonDown(int32_t x, int32_t y);
void IoInfoKeyDown(uint16_t key, uint16_t modifiers);
void IoInfoKeyUp(uint16_t key, uint16_t modifiers);
void IoInfoChar(uint16_t character);
// The grid cell under a point.
void IoInfoCellAt(int32_t x, int32_t y, uint16_t* column, uint16_t* row);

// The view as text: ContentHeight + 1 lines of ContentWidth blanks and
// characters, each ended by CR LF. Empty when no memory could be had.
std::string IoInfoCopyPageText();
// Copy page for the clipboard (the "Memory Error" box when there is no memory).
void IoInfoCopyPage();

// Layout "str" items: the next one in a direction (the start when none), and
// the one an arrow key moves to from the selected item.
uint16_t IoInfoStepStrItem(uint16_t from, int direction);
uint16_t IoInfoNavigateStrItem(uint16_t key);
// Selects a node in the tree with the member row on `position` + 1.
void IoInfoGoToNode(uint16_t target, uint16_t position);
