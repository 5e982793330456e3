/*
 * Makes the windows' decisions as plain functions over tables and records. PlanWindowCreation
 * turns the layout records into a list of kinds by rank, after filling in a first project when no
 * rank exists. The key functions search constant tables from the top, and the grid functions
 * convert pixels to cells. StatusTick keeps its state between ticks in the caller's
 * StatusTickerRec, which ResetStatusTicker sets to its idle state.
 */
#include "uilogic/windowlogic.h"

#include <cstring>

WinLayoutRec WindowLayouts[LayoutCount];

namespace {

// Key rows: the key, the PC-9801 key code, ESC's character, and whether the
// key still passes while the window is minimized or a selection runs.
struct ConsoleKeyRow {
    UiKey Key;
    uint16_t KeyCode;
    uint16_t Character;
    bool PassesRestricted;
};
constexpr ConsoleKeyRow ConsoleKeys[] = {
    {HkPageDown, 0x36, 0, false}, {HkPageUp, 0x37, 0, false}, {HkInsert, 0x38, 0, false},
    {HkDelete, 0x39, 0, false},   {HkUp, 0x3A, 0, false},     {HkLeft, 0x3B, 0, false},
    {HkRight, 0x3C, 0, false},    {HkDown, 0x3D, 0, false},   {HkHome, 0x3E, 0, true},
    {HkClear, 0x3E, 0, true},     {HkEnd, 0x3F, 0, true},     {HkHelp, 0x3F, 0, true},
    {HkF1, 0x62, 0, false},       {HkF2, 0x63, 0, false},     {HkF3, 0x64, 0, false},
    {HkF4, 0x65, 0, false},       {HkF5, 0x66, 0, true},      {HkF6, 0x67, 0, false},
    {HkF7, 0x68, 0, true},        {HkF8, 0x69, 0, true},      {HkF9, 0x6A, 0, false},
    {HkF10, 0x6B, 0, true},       {HkEscape, 0, 27, true},
};

// Ctrl+Alt hot keys: letter, alternative function key, window kind.
struct HotKeyRow {
    char Letter;
    UiKey Alternative;
    uint16_t Kind;
};
constexpr HotKeyRow HotKeys[] = {
    {'0', HkF1, KindCode},      {'1', HkOther, KindCode1},  {'W', HkF3, KindWatch},
    {'M', HkF4, KindMemory},    {'R', HkF5, KindRegister},  {'S', HkF6, KindStack},
    {'L', HkF7, KindLocal},     {'T', HkF8, KindBacktrace}, {'B', HkF9, KindBreak},
    {'E', HkF10, KindMemo},     {'H', HkOther, KindHistory}, {'C', HkF2, KindCommand},
};

// PostRunKey rows: code, key code, character, modifiers.
struct RunKeyRow {
    uint16_t Code, KeyCode, Character, Modifiers;
};
constexpr RunKeyRow RunKeys[] = {
    {RunStep, 107, 0, 0},      {RunTrace, 105, 0, 0},  {RunGo, 102, 0, 0}, {RunForceBreak, 0, 27, 0},
    {RunGoToCursor, 104, 0, 0}, {RunReturn, 102, 0, 16}, {RunBreakPoint, 106, 0, 0},
};

// A first project (no window has a layout): the code window at the top of
// the client and the command window below it, side by side with nothing over
// them, the code window on top; every other window starts as an icon, with a
// place of its own in a cascade for when it is opened. The places are those
// of the frame's first size.
struct FirstProjectPlace {
    uint16_t Kind;
    int32_t Left, Top, Right, Bottom;
};
// The order matters: ranks are handed out in this order after those of the icons, so the code
// window, listed last, gets the highest one.
constexpr FirstProjectPlace FirstProjectPlaces[] = {
    {KindCommand, 0, 310, 760, 468},
    {KindCode, 0, 0, 760, 310},
};

void DefaultPlace(WinLayoutRec& r, int index) {
    r.Left = 20 * index;
    r.Top = 20 * index;
    r.Right = r.Left + 560;
    r.Bottom = r.Top + 300;
}

// Sets ShowState and Rank of the kinds other than KindInspect, but keeps a rectangle that already
// has a positive width and height.
void PlanFirstProject(WinLayoutRec* layouts) {
    int rank = 1;
    for (int kind = 0; kind < WindowKindCount; ++kind) {
        if (kind == KindInspect) continue;
        WinLayoutRec& r = layouts[kind];
        bool placed = false;
        for (const FirstProjectPlace& p : FirstProjectPlaces) placed = placed || p.Kind == kind;
        if (placed) continue;
        // rank - 1 is the number of icons ranked so far: the third icon gets 40, 40, 600, 340.
        if (r.Right <= r.Left || r.Bottom <= r.Top) DefaultPlace(r, rank - 1);
        r.ShowState = 1;
        r.Rank = static_cast<uint8_t>(rank++);
    }
    for (const FirstProjectPlace& p : FirstProjectPlaces) {
        WinLayoutRec& r = layouts[p.Kind];
        if (r.Right <= r.Left || r.Bottom <= r.Top) r.Left = p.Left, r.Top = p.Top, r.Right = p.Right, r.Bottom = p.Bottom;
        r.ShowState = 0;
        r.Rank = static_cast<uint8_t>(rank++);
    }
}

}  // namespace

// Changes layouts as well as slots: borrowed records, limited ranks and moved ranks are written
// back, so a placed kind's Rank is its slot index plus 1.
void PlanWindowCreation(WinLayoutRec* layouts, int slots[RankCount]) {
    bool anyRank = false;
    for (int kind = 0; kind < WindowKindCount; ++kind)
        if (kind != KindInspect && layouts[kind].Rank) anyRank = true;
    if (!anyRank) PlanFirstProject(layouts);
    for (int kind = 0; kind < WindowKindCount; ++kind) {
        if (kind == KindInspect) continue;
        // The copy includes the watch window's rank; the resulting clash is settled by the search
        // for a free slot below.
        if (layouts[kind].Rank == 0) layouts[kind] = layouts[KindWatch];
        if (layouts[kind].Rank > RankCount) layouts[kind].Rank = RankCount;
    }
    for (int i = 0; i < RankCount; ++i) slots[i] = -1;
    // Suppose A and B have rank 1 and C has rank 2, in kind order. A takes slot 0, and B moves to
    // slot 1 with rank 2. In the next pass C finds slot 1 taken and moves to slot 2 with rank 3.
    for (int rank = 1; rank <= RankCount; ++rank) {
        for (int kind = 0; kind < WindowKindCount; ++kind) {
            if (kind == KindInspect || layouts[kind].Rank != rank) continue;
            // A kind moved to a higher rank is met again in a later pass; without this check it
            // would take a second slot.
            bool placed = false;
            for (int s = 0; s < RankCount; ++s)
                if (slots[s] == kind) placed = true;
            if (placed) continue;
            if (slots[rank - 1] < 0) {
                slots[rank - 1] = kind;
                continue;
            }
            for (int s = 0; s < RankCount; ++s) {
                if (slots[s] >= 0) continue;
                slots[s] = kind;
                layouts[kind].Rank = static_cast<uint8_t>(s + 1);
                break;
            }
        }
    }
}

KeyEventFields TranslateConsoleKey(UiKey key, bool restricted, bool* passes) {
    for (const ConsoleKeyRow& row : ConsoleKeys) {
        if (row.Key != key) continue;
        *passes = !restricted || row.PassesRestricted;
        return {true, row.KeyCode, row.Character};
    }
    *passes = !restricted;
    // A key without a row, such as HkTab, stores nothing but still passes while unrestricted.
    return {false, 0, 0};
}

int HotKeyWindowKind(int letter, UiKey key) {
    for (const HotKeyRow& row : HotKeys) {
        const bool isLetter = row.Letter >= 'A' && row.Letter <= 'Z';
        // Letters match in either case, digits only as they stand. A letter of 0 means none was
        // given.
        if (letter && (letter == row.Letter || (isLetter && letter == row.Letter - 'A' + 'a'))) return row.Kind;
        // HkOther marks a row without a function key, so it must not count as a match.
        if (key != HkOther && key == row.Alternative) return row.Kind;
    }
    return -1;
}

RunKeyFields RunKeyEvent(uint16_t code) {
    // A code with bit 15 set skips the table and becomes the key code itself: 0x8001 is stored as
    // 0x8001.
    if (code & 0x8000) return {true, code, 0, 0};
    for (const RunKeyRow& row : RunKeys)
        if (row.Code == code) return {true, row.KeyCode, row.Character, row.Modifiers};
    return {false, 0, 0, 0};
}

int GridColumns(int widthPixels, int charWidth) {
    if (charWidth <= 0 || widthPixels <= 0) return 0;
    // Rounds up: 81 pixels at width 8 give 88 / 8 = 11 columns, the last one partial.
    const int cols = (widthPixels + charWidth - 1) / charWidth;
    return cols > 256 ? 256 : cols;
}

int GridRows(int heightPixels, int lineHeight) {
    if (lineHeight <= 0 || heightPixels <= 0) return 0;
    return heightPixels / lineHeight;
}

// Rounds left and top down and right and bottom up. Both cell sizes must be nonzero, as they are
// divisors here without a check.
CellRect CellsOfPixels(int left, int top, int right, int bottom, int charWidth, int lineHeight, int visibleRows) {
    CellRect c{};
    c.Left = left / charWidth;
    c.Right = (right + charWidth - 1) / charWidth;
    c.Top = top / lineHeight;
    c.Bottom = (bottom + lineHeight - 1) / lineHeight;
    // With 6 visible rows of height 16, a bottom of 100 gives row 7, which is cut to 6. A bottom
    // further down is left as it is.
    if (c.Bottom > visibleRows && c.Bottom - 1 == visibleRows) c.Bottom = visibleRows;
    return c;
}

int AnswerFollowPc(bool twinMinimized, bool currentMinimized, uint16_t fixMode, uint32_t arg0, uint32_t arg1,
                   bool pcInFixedRange) {
    if (twinMinimized) return 0;
    if (currentMinimized) return 1;
    // The low 15 bits choose the rule; bit 15 tells which side the current window is on and
    // matters only in modes 1 and 2.
    switch (fixMode & 0x7FFF) {
    case 0: return 0;
    case 3: return (arg1 == 0x1000 || (arg0 == 0 && arg1 == 0)) ? 0 : 1;
    case 1:
    case 2: {
        const bool twinSide = (fixMode & 0x8000) != 0;
        // The two sides give opposite answers for the same PC: inside the range the side with bit
        // 15 set answers 1, outside it the other does.
        if (pcInFixedRange) return twinSide ? 1 : 0;
        return twinSide ? 0 : 1;
    }
    default: return 0;
    }
}

void ResetStatusTicker(StatusTickerRec& ticker) { ticker = {0, 0xFFFF, 0xFFFF, 0}; }

StatusTickAction StatusTick(StatusTickerRec& ticker, uint16_t newWord, uint16_t wantedGuide, uint16_t* guide) {
    if (newWord) {
        ticker.MessageTicks = StatusMessageTicks;
        // The message covers the guide, so forgetting the guide shown makes it count as new and be
        // shown again after the message expires.
        ticker.GuideShown = 0xFFFF;
        return TickShowMessage;
    }
    if (ticker.MessageTicks) {
        if (--ticker.MessageTicks == 0) return TickExpire;
        return TickNothing;
    }
    if (wantedGuide == ticker.GuideShown) {
        ticker.GuideWaiting = 0xFFFF;
        return TickNothing;
    }
    // A different index restarts the wait. With a steady index this tick sets the count to 0, the
    // next makes it 1, and the third reaches 2 and shows the guide.
    if (wantedGuide != ticker.GuideWaiting) {
        ticker.GuideWaiting = wantedGuide;
        ticker.GuideCount = 0;
        return TickNothing;
    }
    if (++ticker.GuideCount < GuideSettleTicks) return TickNothing;
    ticker.GuideShown = wantedGuide;
    ticker.GuideWaiting = 0xFFFF;
    *guide = wantedGuide;
    return TickShowGuide;
}
