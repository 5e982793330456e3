// What the debugger windows decide without a window: the window kinds, the
// order in which the frame creates them, the translation of keys into the
// core's PC-9801 key codes, the run keys, the character grid's arithmetic and
// the status bar's tick counting of the code window's timer.
#pragma once
#include <cstdint>

#include "base/windowkind.h"
#include "uilogic/windowlayout.h"

constexpr int RankCount = 13;
constexpr int MaxInspectWindows = 21;
constexpr uint16_t WindowTitleString = 950;   // title of kind n: string 950 + n

// The frame's creation plan: for each rank slot 1..13 the kind to create
// (-1 none). Kinds without a layout line take the watch window's record; a
// rank above 13 becomes 13; a kind whose rank slot is taken goes to the first
// free slot and takes its rank. When not even the watch window has a rank,
// every kind is ranked in kind order and given a place of its own, so that
// the program still has its windows.
void PlanWindowCreation(WinLayoutRec* layouts, int slots[RankCount]);

// Keys of the keyboard that the console windows translate.
enum UiKey : uint16_t {
    HkOther = 0, HkPageDown, HkPageUp, HkInsert, HkDelete, HkUp, HkLeft, HkRight, HkDown,
    HkHome, HkClear, HkEnd, HkHelp, HkF1, HkF2, HkF3, HkF4, HkF5, HkF6, HkF7, HkF8, HkF9, HkF10,
    HkEscape, HkTab,
};
// The event fields a key stores; Stored false: the key stores nothing.
struct KeyEventFields {
    bool Stored;
    uint16_t KeyCode;     // 0 with Character 27 for ESC
    uint16_t Character;
};
// The console windows' table; with `restricted` (window minimized or a mouse
// selection in progress) only the keys that pass then; Passes false: dropped.
KeyEventFields TranslateConsoleKey(UiKey key, bool restricted, bool* passes);

// The window hot keys with Ctrl+Alt: a letter or digit ("0", "1", "W", ...) or
// a function key. The window kind, or -1.
int HotKeyWindowKind(int letter, UiKey key);

// Run-control codes of PostRunKey.
enum RunKeyCode : uint16_t {
    RunStep = 1, RunTrace = 2, RunGo = 3, RunForceBreak = 4, RunGoToCursor = 5, RunReturn = 6, RunBreakPoint = 7,
};
struct RunKeyFields {
    bool Stored;
    uint16_t KeyCode, Character, Modifiers;
};
RunKeyFields RunKeyEvent(uint16_t code);

// The character grid: columns counted with a partial one (at most 256),
// whole rows only.
int GridColumns(int widthPixels, int charWidth);
int GridRows(int heightPixels, int lineHeight);
// A console window shows at most 200 columns and 78 rows.
constexpr int ConsoleMaxColumns = 200;
constexpr int ConsoleMaxRows = 78;

struct CellRect {
    int Left, Top, Right, Bottom;   // right and bottom exclusive
};
// The cells an invalid pixel rectangle touches; the last row is not counted
// when it is the one beyond the visible rows.
CellRect CellsOfPixels(int left, int top, int right, int bottom, int charWidth, int lineHeight, int visibleRows);

// Request 9: must the new PC go to the other code window? fixMode is the
// current window's; pcInFixedRange whether the PC lies in its fixed range.
int AnswerFollowPc(bool twinMinimized, bool currentMinimized, uint16_t fixMode, uint32_t arg0, uint32_t arg1,
                   bool pcInFixedRange);

// The status bar's part of the code window's timer: a status message stays
// 50 ticks; with none shown the function-key guide follows the wanted index
// once it stayed the same for 2 ticks.
constexpr int StatusMessageTicks = 50;
constexpr int GuideSettleTicks = 2;
struct StatusTickerRec {
    uint16_t MessageTicks;    // ticks left of the message shown; 0 none
    uint16_t GuideShown;      // guide index on the bar (0xFFFF none)
    uint16_t GuideWaiting;    // index waiting to be shown (0xFFFF none)
    uint16_t GuideCount;      // ticks it has waited
};
enum StatusTickAction : int { TickNothing, TickShowMessage, TickExpire, TickShowGuide };
// One tick: newWord is the status word the core left (0 none), wantedGuide the
// guide index wanted now (without its change bit). *guide gets the guide to show.
StatusTickAction StatusTick(StatusTickerRec& ticker, uint16_t newWord, uint16_t wantedGuide, uint16_t* guide);
void ResetStatusTicker(StatusTickerRec& ticker);
