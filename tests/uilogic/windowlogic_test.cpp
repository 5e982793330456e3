#include "uilogic/windowlogic.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {
void Rank(WinLayoutRec* layouts, int kind, int rank, int left = 0) {
    layouts[kind].Rank = static_cast<uint8_t>(rank);
    layouts[kind].Left = left;
    layouts[kind].Right = left + 100;
    layouts[kind].Bottom = 100;
}
}  // namespace

TEST(WindowCreation, KindsAreCreatedInRankOrderAndShareTakenSlots) {
    WinLayoutRec layouts[LayoutCount] = {};
    for (int kind = 0; kind < WindowKindCount; ++kind)
        if (kind != KindInspect) Rank(layouts, kind, 13 - (kind < 9 ? kind : kind - 1));
    // Two windows with one rank: the second found takes the first free slot.
    Rank(layouts, KindMemo, 4);
    Rank(layouts, KindHistory, 4);
    // A window without a layout line takes the watch window's record.
    layouts[KindIO] = {};
    Rank(layouts, KindWatch, 13, 77);
    int order[RankCount];
    PlanWindowCreation(layouts, order);
    int seen[WindowKindCount] = {};
    for (int s = 0; s < RankCount; ++s) {
        ASSERT_GE(order[s], 0) << s;
        ++seen[order[s]];
        EXPECT_EQ(layouts[order[s]].Rank, s + 1) << order[s];
    }
    for (int kind = 0; kind < WindowKindCount; ++kind) EXPECT_EQ(seen[kind], kind == KindInspect ? 0 : 1) << kind;
    EXPECT_EQ(layouts[KindIO].Left, 77);
    // The higher kind of the pair with one rank was moved; the lower kept its rank.
    EXPECT_EQ(layouts[KindMemo].Rank, 4);
    EXPECT_NE(layouts[KindHistory].Rank, 4);
}

// A project file may carry any rank up to 255: a rank above 13 counts as 13,
// and the window is still created, in slot 13 or, when that is taken, in the
// first free one.
TEST(WindowCreation, ARankAbove13IsCreatedAsTheLast) {
    struct Case {
        const char* What;
        int HighRank;           // the code window's rank
        bool Rank13Taken;       // the watch window holds rank 13
        int Slot;               // where the code window goes (0-based)
    } cases[] = {
        {"rank 14, slot 13 free", 14, false, 12},
        {"rank 255, slot 13 free", 255, false, 12},
        {"rank 40, slot 13 taken: the free slot", 40, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        WinLayoutRec layouts[LayoutCount] = {};
        // Every other kind on a rank of its own from 2 on; slot 1 is free.
        int rank = 2;
        for (int kind = 0; kind < WindowKindCount; ++kind)
            if (kind != KindInspect && kind != KindCode && kind != KindWatch) Rank(layouts, kind, rank++);
        Rank(layouts, KindWatch, c.Rank13Taken ? 13 : 1);
        Rank(layouts, KindCode, c.HighRank);
        int order[RankCount];
        PlanWindowCreation(layouts, order);
        int seen[WindowKindCount] = {};
        for (int s = 0; s < RankCount; ++s) {
            ASSERT_GE(order[s], 0) << s;
            ++seen[order[s]];
        }
        for (int kind = 0; kind < WindowKindCount; ++kind) EXPECT_EQ(seen[kind], kind == KindInspect ? 0 : 1) << kind;
        EXPECT_EQ(order[c.Slot], KindCode);
        EXPECT_EQ(layouts[KindCode].Rank, c.Slot + 1);
    }
}

// A first project: every window is created; the code window comes last (on
// top) with the command window beside it, neither overlapping the other, and
// every other window starts as an icon with a place for when it is opened.
TEST(WindowCreation, WithoutAnyRankTheCodeWindowIsInFront) {
    WinLayoutRec layouts[LayoutCount] = {};
    int order[RankCount];
    PlanWindowCreation(layouts, order);
    for (int s = 0; s < RankCount; ++s) {
        ASSERT_GE(order[s], 0);
        EXPECT_NE(order[s], KindInspect);
        const WinLayoutRec& r = layouts[order[s]];
        EXPECT_GT(r.Right, r.Left);
        const bool shown = order[s] == KindCode || order[s] == KindCommand;
        EXPECT_EQ(r.ShowState, shown ? 0 : 1) << order[s];
    }
    EXPECT_EQ(order[RankCount - 1], KindCode);
    EXPECT_EQ(order[RankCount - 2], KindCommand);
    const WinLayoutRec &code = layouts[KindCode], &command = layouts[KindCommand];
    const bool apart = code.Bottom <= command.Top || command.Bottom <= code.Top || code.Right <= command.Left ||
                       command.Right <= code.Left;
    EXPECT_TRUE(apart);
}

TEST(KeyTranslation, KeysBecomePc9801KeyCodes) {
    struct Case {
        UiKey Key;
        bool Stored;
        uint16_t KeyCode, Character;
        bool PassesRestricted;
    } cases[] = {
        {HkPageDown, true, 0x36, 0, false}, {HkPageUp, true, 0x37, 0, false}, {HkInsert, true, 0x38, 0, false},
        {HkDelete, true, 0x39, 0, false},   {HkUp, true, 0x3A, 0, false},     {HkLeft, true, 0x3B, 0, false},
        {HkRight, true, 0x3C, 0, false},    {HkDown, true, 0x3D, 0, false},   {HkHome, true, 0x3E, 0, true},
        {HkClear, true, 0x3E, 0, true},     {HkEnd, true, 0x3F, 0, true},     {HkHelp, true, 0x3F, 0, true},
        {HkF1, true, 0x62, 0, false},       {HkF4, true, 0x65, 0, false},     {HkF5, true, 0x66, 0, true},
        {HkF7, true, 0x68, 0, true},        {HkF8, true, 0x69, 0, true},      {HkF9, true, 0x6A, 0, false},
        {HkF10, true, 0x6B, 0, true},       {HkEscape, true, 0, 27, true},    {HkOther, false, 0, 0, false},
        {HkTab, false, 0, 0, false},
    };
    for (const Case& c : cases) {
        bool passes = false;
        KeyEventFields f = TranslateConsoleKey(c.Key, false, &passes);
        EXPECT_TRUE(passes);
        EXPECT_EQ(f.Stored, c.Stored) << c.Key;
        EXPECT_EQ(f.KeyCode, c.KeyCode) << c.Key;
        EXPECT_EQ(f.Character, c.Character) << c.Key;
        TranslateConsoleKey(c.Key, true, &passes);
        EXPECT_EQ(passes, c.PassesRestricted) << c.Key;
    }
}

// Every Ctrl+Alt hot key: its letter (either case) and its function key
// select the window; a letter or function key not in the table selects none.
TEST(KeyTranslation, EveryHotKeyLetterAndFunctionKeySelectsItsWindow) {
    struct Case {
        char Letter;
        UiKey Alternative;   // HkOther: none
        int Kind;
    } cases[] = {
        {'0', HkF1, KindCode},      {'1', HkOther, KindCode1},  {'W', HkF3, KindWatch},
        {'M', HkF4, KindMemory},    {'R', HkF5, KindRegister},  {'S', HkF6, KindStack},
        {'L', HkF7, KindLocal},     {'T', HkF8, KindBacktrace}, {'B', HkF9, KindBreak},
        {'E', HkF10, KindMemo},     {'H', HkOther, KindHistory}, {'C', HkF2, KindCommand},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.Letter));
        EXPECT_EQ(HotKeyWindowKind(c.Letter, HkOther), c.Kind);
        if (c.Letter >= 'A' && c.Letter <= 'Z') {
            EXPECT_EQ(HotKeyWindowKind(c.Letter - 'A' + 'a', HkOther), c.Kind);
        }
        if (c.Alternative != HkOther) {
            EXPECT_EQ(HotKeyWindowKind(0, c.Alternative), c.Kind);
        }
    }
    for (char letter : {'Q', 'A', '2', '9', 'q'}) EXPECT_EQ(HotKeyWindowKind(letter, HkOther), -1) << letter;
    for (UiKey key : {HkOther, HkEscape, HkTab, HkHome}) EXPECT_EQ(HotKeyWindowKind(0, key), -1) << key;
}

TEST(KeyTranslation, RunKeys) {
    struct Case {
        uint16_t Code;
        bool Stored;
        uint16_t KeyCode, Character, Modifiers;
    } cases[] = {
        {RunStep, true, 107, 0, 0},      {RunTrace, true, 105, 0, 0},   {RunGo, true, 102, 0, 0},
        {RunForceBreak, true, 0, 27, 0}, {RunGoToCursor, true, 104, 0, 0}, {RunReturn, true, 102, 0, 16},
        {RunBreakPoint, true, 106, 0, 0}, {0x8201, true, 0x8201, 0, 0}, {0, false, 0, 0, 0}, {8, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const RunKeyFields f = RunKeyEvent(c.Code);
        EXPECT_EQ(f.Stored, c.Stored) << c.Code;
        EXPECT_EQ(f.KeyCode, c.KeyCode) << c.Code;
        EXPECT_EQ(f.Character, c.Character) << c.Code;
        EXPECT_EQ(f.Modifiers, c.Modifiers) << c.Code;
    }
}

TEST(CharacterGrid, ColumnsRowsAndInvalidCells) {
    EXPECT_EQ(GridColumns(80, 8), 10);
    EXPECT_EQ(GridColumns(81, 8), 11);     // a partial column counts
    EXPECT_EQ(GridColumns(4000, 8), 256);  // never more than 256
    EXPECT_EQ(GridRows(47, 16), 2);        // whole rows only
    const CellRect c = CellsOfPixels(9, 17, 30, 64, 8, 16, 4);
    EXPECT_EQ(c.Left, 1);
    EXPECT_EQ(c.Right, 4);
    EXPECT_EQ(c.Top, 1);
    EXPECT_EQ(c.Bottom, 4);
    EXPECT_EQ(CellsOfPixels(0, 0, 8, 70, 8, 16, 4).Bottom, 4);   // the one row beyond the visible rows
    EXPECT_EQ(CellsOfPixels(0, 0, 8, 96, 8, 16, 4).Bottom, 6);
}

TEST(CodeWindows, WhetherTheNewPcGoesToTheOtherWindow) {
    struct Case {
        bool TwinMin, CurMin;
        uint16_t Fix;
        uint32_t A0, A1;
        bool InRange;
        int Answer;
    } cases[] = {
        {true, true, 3, 1, 1, true, 0},    {false, true, 0, 0, 0, false, 1},  {false, false, 0, 1, 1, false, 0},
        {false, false, 3, 0, 0x1000, false, 0}, {false, false, 3, 0, 0, false, 0}, {false, false, 3, 1, 0, false, 1},
        {false, false, 1, 0, 0, true, 0},  {false, false, 1, 0, 0, false, 1}, {false, false, 0x8001, 0, 0, true, 1},
        {false, false, 0x8002, 0, 0, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AnswerFollowPc(c.TwinMin, c.CurMin, c.Fix, c.A0, c.A1, c.InRange), c.Answer) << c.Fix << " " << c.A1;
}

TEST(StatusTicker, AMessageStaysFiftyTicksThenTheGuideReturnsAfterTwo) {
    StatusTickerRec t;
    ResetStatusTicker(t);
    uint16_t guide = 0xFFFF;
    EXPECT_EQ(StatusTick(t, 0x8001, 11, &guide), TickShowMessage);
    int ticks = 1;
    StatusTickAction a;
    while ((a = StatusTick(t, 0, 11, &guide)) == TickNothing) ++ticks;
    EXPECT_EQ(a, TickExpire);
    EXPECT_EQ(ticks, StatusMessageTicks);
    EXPECT_EQ(StatusTick(t, 0, 11, &guide), TickNothing);
    EXPECT_EQ(StatusTick(t, 0, 11, &guide), TickNothing);
    EXPECT_EQ(StatusTick(t, 0, 11, &guide), TickShowGuide);
    EXPECT_EQ(guide, 11);
    EXPECT_EQ(StatusTick(t, 0, 11, &guide), TickNothing);   // shown already
    // A guide that changes again before it settled waits afresh.
    EXPECT_EQ(StatusTick(t, 0, 12, &guide), TickNothing);
    EXPECT_EQ(StatusTick(t, 0, 13, &guide), TickNothing);
    EXPECT_EQ(StatusTick(t, 0, 13, &guide), TickNothing);
    EXPECT_EQ(StatusTick(t, 0, 13, &guide), TickShowGuide);
    EXPECT_EQ(guide, 13);
}
