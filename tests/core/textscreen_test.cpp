#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/coroutine.h"
#include "base/hosthooks.h"
#include "base/output.h"
#include "base/report.h"
#include "base/textscreen.h"
#include "core/codeview.h"
#include "core/guiprotocol.h"
#include "core/interpreter.h"
#include "hostlib/corehost.h"

namespace {

int Ch(int column, int row) { return TextScreen.Cells[row * ScreenRowBytes + column * 2]; }
int Attr(int column, int row) { return ReadCellAttribute(column, row); }

std::string Row(int row) {
    char text[ScreenColumns + 1];
    ScreenRowText(row, text);
    return text;
}

void Put(const char* bytes) {
    while (*bytes) ScreenPutc(static_cast<unsigned char>(*bytes++));
}

void Store(const std::string& bytes) {
    for (char c : bytes) ScrollbackStore(static_cast<unsigned char>(c));
}

// Stores count lines made by format from their numbers 0, 1, ...
void StoreLines(const char* format, int count) {
    char line[32];
    for (int i = 0; i < count; ++i) {
        std::snprintf(line, sizeof line, format, i);
        Store(line);
    }
}

std::string LineText(int line, uint16_t* result = nullptr) {
    char buffer[1024];
    const uint16_t r = GetViewLineText(0, buffer, line);
    if (result) *result = r;
    return buffer;
}

class TextScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        CoreActive = 0;
        LanguageFlag = 1;
        CodeViewMode = 1;
        CodeFocus = 0;
        CodeCursorRow = 1;
        GuiRequest = GuiRequestRec{};
        OutputState = OutputStateRec{0, nullptr, 0, 1, 0, 0, nullptr, 0, 0};
        TextScreen.CodeRows = 10;
        TextScreen.CommandRows = 10;
        TextScreen.RightMargin = 0;
        AllocScreenBuffers();
        ClearScreenRows(ScreenRowsMax);
        DirtyRects[0] = DirtyRects[1] = DirtyRectRec{};
    }
    // A test may leave another context selected or pushes open; the tests
    // that follow write through the command context of a fresh screen.
    void TearDown() override { AllocScreenBuffers(); }
    // The command region is rows 10 to 19 with the default layout.
    static constexpr int FirstCommandRow = 10;
    static constexpr int LastCommandRow = 19;
};

TEST_F(TextScreenTest, DefaultLayout) {
    EXPECT_EQ(TextScreen.Rows, 20);
    EXPECT_EQ(TextScreen.SplitRow, 10);
    EXPECT_EQ(TextScreen.LastCodeRow, 9);
    EXPECT_EQ(TextScreen.Context, CtxCommand);
    EXPECT_EQ(TextScreen.TopRow, 10);
    EXPECT_EQ(TextScreen.BottomRow, 20);
    EXPECT_EQ(TextScreen.Contexts[CtxCode].TopRow, 1);
    EXPECT_EQ(TextScreen.Contexts[CtxCode].BottomRow, 9);
    EXPECT_EQ(TextScreen.Width, 200);
    EXPECT_EQ(TextScreen.PaneColumn, 180);
}

TEST_F(TextScreenTest, LayoutKeepsAtMost159Rows) {
    struct Case {
        int code, command, kind;
        int wantCode, wantCommand;
    };
    const Case cases[] = {
        {100, 70, KindCommand, 89, 70},   // the command window was sized: the code rows give way
        {100, 70, 12, 100, 59},                       // a code window was sized: the command rows give way
        {30, 20, 12, 30, 20},
    };
    for (const Case& c : cases) {
        TextScreen.CodeRows = static_cast<uint16_t>(c.code);
        TextScreen.CommandRows = static_cast<uint16_t>(c.command);
        LayoutScreenPanes(c.kind);
        EXPECT_EQ(TextScreen.CodeRows, c.wantCode);
        EXPECT_EQ(TextScreen.CommandRows, c.wantCommand);
        EXPECT_EQ(TextScreen.Rows, c.wantCode + c.wantCommand);
        EXPECT_EQ(TextScreen.SplitRow, c.wantCode);
        EXPECT_EQ(TextScreen.LastCodeRow, c.wantCode - 1);
        EXPECT_EQ(TextScreen.TopRow, c.wantCode);
        EXPECT_EQ(TextScreen.BottomRow, c.wantCode + c.wantCommand);
        EXPECT_GE(TextScreen.CursorRow, TextScreen.TopRow);
        EXPECT_LT(TextScreen.CursorRow, TextScreen.BottomRow);
    }
}

TEST_F(TextScreenTest, TabStops) {
    struct Case {
        int context, mode, start, expected;
    };
    const Case cases[] = {
        {CtxCommand, 1, 3, 8},
        {CtxCommand, 1, 8, 16},     // a tab always writes at least one blank
        {CtxCommand, 2, 0, 8},
        {CtxCode, 1, 3, 5},         // disassembly rows count their stops from column 5
        {CtxCode, 1, 5, 13},
        {CtxCode, 2, 3, 8},         // source rows do not
    };
    for (const Case& c : cases) {
        CodeViewMode = static_cast<uint16_t>(c.mode);
        SwitchWindowContext(TextScreen.Context, c.context);
        const int row = TextScreen.TopRow + 1;
        SetTextCursor(0, row);
        for (int i = 0; i < 20; ++i) ScreenPutc('#');
        SetTextCursor(c.start, row);
        ScreenPutc('\t');
        EXPECT_EQ(TextScreen.CursorColumn, c.expected) << c.context << " " << c.start;
        for (int col = c.start; col < c.expected; ++col) {
            EXPECT_EQ(Ch(col, row), ' ');
            EXPECT_EQ(Attr(col, row), AttrNormal);
        }
        EXPECT_EQ(Ch(c.expected, row), '#');
    }
}

TEST_F(TextScreenTest, ColumnsBeyondTheLastOnlyCount) {
    const int row = LastCommandRow;
    SetTextCursor(198, row);
    Put("AB");
    EXPECT_EQ(Ch(198, row), 'A');
    EXPECT_EQ(Ch(199, row), 'B');
    EXPECT_EQ(TextScreen.CursorColumn, 200);
    ScreenPutc('C');
    EXPECT_EQ(TextScreen.CursorColumn, 201);
    EXPECT_EQ(Ch(199, row), 'B');
    EXPECT_EQ(Ch(0, row + 1), ' ');   // nothing spilled into the next row
    ScreenPutc('\r');
    EXPECT_EQ(TextScreen.CursorColumn, 0);
}

TEST_F(TextScreenTest, DoubleByteCharacters) {
    const int row = LastCommandRow;
    // "漢" is 0x8A 0xBF in code page 932.
    SetTextCursor(10, row);
    Put("\x8A\xBF");
    EXPECT_EQ(Ch(10, row), 0x8A);
    EXPECT_EQ(Ch(11, row), 0xBF);
    EXPECT_EQ(TextScreen.CursorColumn, 12);

    // At the last column only a blank fits; the cursor still moves by two.
    SetTextCursor(198, row);
    Put("x\x8A\xBF");
    EXPECT_EQ(Ch(199, row), ' ');
    EXPECT_EQ(TextScreen.CursorColumn, 201);
    EXPECT_EQ(TextScreen.PendingLead, 0);

    // With English messages every byte is a character of its own.
    LanguageFlag = 0;
    SetTextCursor(20, row);
    Put("\x8A\xBF");
    EXPECT_EQ(Ch(20, row), 0x8A);
    EXPECT_EQ(Ch(21, row), 0xBF);
    EXPECT_EQ(TextScreen.CursorColumn, 22);
}

TEST_F(TextScreenTest, AttributeMarkers) {
    struct Case {
        const char* bytes;
        int attribute;   // of the cell where "X" lands
    };
    const Case cases[] = {
        {"\xFF\x01X", 0x20}, {"\xFF\x02X", 0x30}, {"\xFF\x03X", 0x60}, {"\xFF\x04X", 0x70},
        {"\xFF\x05X", 2},    {"\xFF\x06X", 3},    {"\xFF\x07X", 6},
        {"\xFFX", 3},                      // no selector: attribute 3, and the byte is written
        {"\xFF\x04\xFEX", AttrNormal},     // 254 returns to attribute 7
    };
    for (const Case& c : cases) {
        TextScreen.Attribute = AttrNormal;
        SetTextCursor(0, LastCommandRow);
        Put(c.bytes);
        EXPECT_EQ(TextScreen.CursorColumn, 1) << c.bytes + 1;
        EXPECT_EQ(Ch(0, LastCommandRow), 'X');
        EXPECT_EQ(Attr(0, LastCommandRow), c.attribute) << static_cast<int>(c.bytes[1]);
    }
}

TEST_F(TextScreenTest, BackspaceBlanksAndStopsAtColumnZero) {
    SetTextCursor(0, LastCommandRow);
    Put("\xFF\x04" "AB");
    ScreenPutc('\b');
    EXPECT_EQ(TextScreen.CursorColumn, 1);
    EXPECT_EQ(Ch(1, LastCommandRow), ' ');
    EXPECT_EQ(Attr(1, LastCommandRow), AttrNormal);
    Put("\b\b\b");
    EXPECT_EQ(TextScreen.CursorColumn, 0);
}

TEST_F(TextScreenTest, WritesOutsideTheContextAreDropped) {
    SwitchWindowContext(CtxCommand, CtxCode);
    SetTextCursor(0, 0);   // row 0 belongs to no region
    Put("zz");
    EXPECT_EQ(Ch(0, 0), ' ');
    SetTextCursor(0, FirstCommandRow);   // the command region, seen from the code context
    Put("zz");
    EXPECT_EQ(Ch(0, FirstCommandRow), ' ');
    SwitchWindowContext(CtxCode, CtxNone);
    SetTextCursor(0, 3);
    Put("zz\n");
    EXPECT_EQ(Ch(0, 3), ' ');
    EXPECT_EQ(TextScreen.CursorRow, 3);   // no line feeds in context 2
}

TEST_F(TextScreenTest, ContextsKeepTheirCursors) {
    SetTextCursor(7, 15);
    SwitchWindowContext(CtxCommand, CtxCode);
    EXPECT_EQ(TextScreen.CursorColumn, 0);
    EXPECT_EQ(TextScreen.CursorRow, 1);
    SetTextCursor(3, 4);
    SelectCommandContext();
    EXPECT_EQ(TextScreen.Context, CtxCommand);
    EXPECT_EQ(TextScreen.CursorColumn, 7);
    EXPECT_EQ(TextScreen.CursorRow, 15);
    EXPECT_EQ(TextScreen.CellOffset, 15u * 400 + 7 * 2);
    EXPECT_EQ(TextScreen.Contexts[CtxCode].CursorColumn, 3);
    EXPECT_EQ(TextScreen.Contexts[CtxCode].CursorRow, 4);
}

TEST_F(TextScreenTest, LineFeedOnTheLastRowScrollsTheRegion) {
    for (int row = FirstCommandRow; row <= LastCommandRow; ++row) {
        SetTextCursor(0, row);
        ScreenPutc('a' + row - FirstCommandRow);
    }
    SetTextCursor(4, LastCommandRow);
    ScreenPutc('\n');
    EXPECT_EQ(TextScreen.CursorRow, LastCommandRow);
    EXPECT_EQ(TextScreen.CursorColumn, 0);
    for (int row = FirstCommandRow; row < LastCommandRow; ++row)
        EXPECT_EQ(Row(row), std::string(1, static_cast<char>('b' + row - FirstCommandRow)));
    EXPECT_EQ(Row(LastCommandRow), "");
    EXPECT_EQ(Row(FirstCommandRow - 1), "");   // rows outside the region stay
    // Outside the core no window follows the scroll: the region is repainted instead.
    EXPECT_EQ(GuiRequest.Code, 0);
    EXPECT_EQ(DirtyRects[0].Top, FirstCommandRow);
    EXPECT_EQ(DirtyRects[0].Bottom, LastCommandRow + 1);
}

void LineFeedOnLastRowInCore() {
    AllocScreenBuffers();
    ClearScreenRows(ScreenRowsMax);
    SetTextCursor(0, TextScreen.SplitRow);
    ScreenPuts("top");
    SetTextCursor(0, TextScreen.Rows - 1);
    ScreenPuts("bottom\n");
}

TEST_F(TextScreenTest, LineFeedInsideTheCoreLeavesRequest5) {
    HostReset();
    HostStartFunction(LineFeedOnLastRowInCore);
    EXPECT_EQ(CoreHost.Requests, std::vector<uint16_t>{ReqScroll});
    EXPECT_EQ(GuiRequest.Arg0, 0u);   // the command window
    EXPECT_EQ(GuiRequest.Arg1, 1u);   // window row 1 moves to window row 0
    EXPECT_EQ(GuiRequest.Arg2, 0u);
    EXPECT_EQ(GuiRequest.Arg3, 9u);   // the region's rows - 1
    EXPECT_EQ(Row(FirstCommandRow), "");   // "top" scrolled away
    EXPECT_EQ(Row(LastCommandRow - 1), "bottom");
    EXPECT_EQ(Row(LastCommandRow), "");
    HostReset();
}

TEST_F(TextScreenTest, ScrollDownInTheCodeRegion) {
    SwitchWindowContext(CtxCommand, CtxCode);
    for (int row = 1; row < 9; ++row) {
        SetTextCursor(0, row);
        ScreenPutc('0' + row);
    }
    ScrollRegion(1);
    EXPECT_EQ(Row(1), "");
    for (int row = 2; row < 9; ++row) EXPECT_EQ(Row(row), std::string(1, static_cast<char>('0' + row - 1)));
    EXPECT_EQ(Row(9), "");   // the separator row is not part of the region
}

TEST_F(TextScreenTest, DirtyRectanglesSplitAtTheLastCodeRow) {
    MarkDirty(5, 3);
    MarkDirty(8, 2);
    EXPECT_EQ(DirtyRects[1].Left, 5);
    EXPECT_EQ(DirtyRects[1].Right, 9);
    EXPECT_EQ(DirtyRects[1].Top, 2);
    EXPECT_EQ(DirtyRects[1].Bottom, 4);
    EXPECT_EQ(DirtyRects[0].Bottom, 0);   // still clean

    MarkDirtyRect(10, 6, 30, 14);
    EXPECT_EQ(DirtyRects[1].Left, 5);
    EXPECT_EQ(DirtyRects[1].Right, 30);
    EXPECT_EQ(DirtyRects[1].Top, 2);
    EXPECT_EQ(DirtyRects[1].Bottom, 9);
    EXPECT_EQ(DirtyRects[0].Left, 10);
    EXPECT_EQ(DirtyRects[0].Right, 30);
    EXPECT_EQ(DirtyRects[0].Top, 9);
    EXPECT_EQ(DirtyRects[0].Bottom, 14);

    MarkDirty(250, 12);            // beyond the grid: nothing
    MarkDirtyRect(0, 150, 400, 400);
    EXPECT_EQ(DirtyRects[0].Right, 200);
    EXPECT_EQ(DirtyRects[0].Bottom, 160);

    DirtyRects[0] = DirtyRectRec{};
    SetTextCursor(3, 12);
    ScreenPutc('x');               // a written cell marks itself
    EXPECT_EQ(DirtyRects[0].Left, 3);
    EXPECT_EQ(DirtyRects[0].Right, 4);
    EXPECT_EQ(DirtyRects[0].Top, 12);
    EXPECT_EQ(DirtyRects[0].Bottom, 13);
}

TEST_F(TextScreenTest, FourthPushIsRefusedAndPairsStayBalanced) {
    TextScreen.Width = 150;
    TextScreen.Attribute = 6;
    SetTextCursor(5, 12);
    PushPopWindowContext(0x20, 0);
    EXPECT_EQ(TextScreen.Context, CtxOverlay);
    EXPECT_EQ(TextScreen.Width, 200);
    EXPECT_EQ(TextScreen.Attribute, 0x20);
    PushPopWindowContext(0x30, 0);
    PushPopWindowContext(0x60, 0);
    EXPECT_EQ(TextScreen.StackDepth, 3);
    PushPopWindowContext(0x70, 0);   // refused
    EXPECT_EQ(TextScreen.StackDepth, 3);
    EXPECT_EQ(TextScreen.Attribute, 0x60);
    PushPopWindowContext(0, 1);      // undoes the refused push only
    EXPECT_EQ(TextScreen.StackDepth, 3);
    EXPECT_EQ(TextScreen.Attribute, 0x60);
    PushPopWindowContext(0, 1);
    PushPopWindowContext(0, 1);
    PushPopWindowContext(0, 1);
    EXPECT_EQ(TextScreen.StackDepth, 0);
    EXPECT_EQ(TextScreen.Context, CtxCommand);
    EXPECT_EQ(TextScreen.Width, 150);
    EXPECT_EQ(TextScreen.Attribute, 6);
    EXPECT_EQ(TextScreen.CursorColumn, 5);
    EXPECT_EQ(TextScreen.CursorRow, 12);
    PushPopWindowContext(0, 1);      // nothing pushed: nothing happens
    EXPECT_EQ(TextScreen.Context, CtxCommand);
}

// A row marked twice (drawn with its bar, then marked by the stop) comes
// back to its own attributes when the mark goes; so does a row marked while
// another one still was.
TEST_F(TextScreenTest, APcRowMarkedAgainIsUndoneToItsOwnAttributes) {
    SwitchWindowContext(CtxCommand, CtxCode);
    SetTextCursor(0, 3);
    Put("\xFF\x06" "12345" "\xFE" "rest");
    MarkPcRow(3, AttrPcRow);
    MarkPcRow(3, AttrPcRow);
    UnmarkPcRow();
    EXPECT_EQ(Attr(5, 3), AttrNormal);
    MarkPcRow(3, AttrPcRow);
    MarkPcRow(4, AttrPcRow);
    EXPECT_EQ(Attr(5, 3), AttrNormal);
    UnmarkPcRow();
    EXPECT_EQ(Attr(5, 4), AttrNormal);
}

TEST_F(TextScreenTest, PcRowMarkIsUndoneOnlyWhileItStands) {
    SwitchWindowContext(CtxCommand, CtxCode);
    SetTextCursor(0, 3);
    Put("\xFF\x06" "12345" "\xFE" "rest");
    MarkPcRow(3, AttrPcRow);
    EXPECT_EQ(TextScreen.PcRow, 3);
    for (int col = 0; col < 200; ++col) ASSERT_EQ(Attr(col, 3), AttrPcRow);
    UnmarkPcRow();
    EXPECT_EQ(TextScreen.PcRow, 0);
    EXPECT_EQ(Attr(0, 3), 3);
    EXPECT_EQ(Attr(5, 3), AttrNormal);

    // In source mode the mark area comes back as 3, or 0x30 under the code cursor.
    CodeViewMode = 2;
    CodeCursorRow = 3;
    MarkPcRow(3, AttrPcRow);
    UnmarkPcRow();
    for (int col = 0; col < 4; ++col) EXPECT_EQ(Attr(col, 3), AttrMarkCursor);
    EXPECT_EQ(Attr(4, 3), 3);

    // A row repainted meanwhile keeps what it shows now.
    MarkPcRow(3, AttrPcRow);
    WriteCellAttribute(3 * 400 + 0, AttrNormal);
    UnmarkPcRow();
    EXPECT_EQ(Attr(1, 3), AttrPcRow);

    CodeViewMode = 1;
    MarkPcRow(4, AttrSelected);
    EXPECT_EQ(TextScreen.SelectedRow, 4);
    UnmarkSelectedRow();
    EXPECT_EQ(Attr(0, 4), AttrNormal);
    EXPECT_EQ(TextScreen.SelectedRow, 0);
}

TEST_F(TextScreenTest, ClearToEndOfRowWaitsForNoCapture) {
    SetTextCursor(0, 12);
    Put("\xFF\x04" "abcdef");
    char line[CaptureLimit + 1];
    BeginCapture(line);
    ClearToEndOfRow(2, 12);
    EndCapture();
    EXPECT_EQ(Row(12), "abcdef");
    ClearToEndOfRow(2, 12);
    EXPECT_EQ(Row(12), "ab");
    EXPECT_EQ(Attr(3, 12), AttrNormal);
    EXPECT_EQ(Attr(1, 12), 0x70);
}

TEST_F(TextScreenTest, ScrollbackCountsAndRemovesLines) {
    Store("one\ntwo\n");
    EXPECT_EQ(Scrollback.TotalLines, 2);
    EXPECT_EQ(Scrollback.ViewLine, 2);
    Store("x\b\b");    // a backspace removes the last byte, a line feed with it
    EXPECT_EQ(Scrollback.TotalLines, 1);
    EXPECT_EQ(Scrollback.Length, 7);
    EXPECT_EQ(LineText(0), "one");
    EXPECT_EQ(LineText(1), "two");   // now the unfinished line
    uint16_t result = 0;
    LineText(2, &result);
    EXPECT_EQ(result, 0xFFFF);

    const uint32_t mark = ScrollbackMark();
    Store("echo\nmore");
    ScrollbackRewind(mark);
    EXPECT_EQ(Scrollback.TotalLines, 1);
    EXPECT_EQ(Scrollback.Length, 7);
    EXPECT_EQ(LineText(1), "two");
}

TEST_F(TextScreenTest, FullRingDropsTheOldestLines) {
    StoreLines("line %05d\n", 2000);   // 11 bytes each: far more than the ring holds
    Store("pending");
    const ScrollbackRec& r = Scrollback;
    EXPECT_LT(r.Length, ScrollbackSize);
    int feeds = 0;
    for (int i = 0; i < r.Length; ++i)
        feeds += r.Ring[(r.OldestStart + i) % ScrollbackSize] == '\n';
    EXPECT_EQ(r.TotalLines, feeds);
    EXPECT_EQ(r.ViewLine, r.TotalLines);
    const int oldest = 2000 - r.TotalLines;
    char line[16];
    std::snprintf(line, sizeof line, "line %05d", oldest);
    EXPECT_EQ(LineText(0), line);
    EXPECT_EQ(LineText(r.TotalLines - 1), "line 01999");
    EXPECT_EQ(LineText(r.TotalLines), "pending");
}

TEST_F(TextScreenTest, LineTextLeavesMarkersOut) {
    Store("A\xFF\x03" "B\xFE" "C\xFFZ\n");
    EXPECT_EQ(LineText(0), "ABCZ");
    EXPECT_STREQ(DispatcherBuffer, "ABCZ");
}

TEST_F(TextScreenTest, CommandViewMovesThroughTheScrollback) {
    StoreLines("L%d\n", 30);
    Store(">");
    RedrawCommandView();
    EXPECT_EQ(Row(FirstCommandRow), "L21");
    EXPECT_EQ(Row(LastCommandRow - 1), "L29");
    EXPECT_EQ(Row(LastCommandRow), ">");
    EXPECT_EQ(TextScreen.CursorRow, LastCommandRow);
    EXPECT_EQ(TextScreen.CursorColumn, 1);
    EXPECT_EQ(Scrollback.Moved, 0);
    EXPECT_EQ(ScrollbackThumbPos(), 1000);

    MoveCommandView(-5);
    EXPECT_EQ(Scrollback.ViewLine, 25);
    EXPECT_EQ(Row(FirstCommandRow), "L16");
    EXPECT_EQ(Row(LastCommandRow - 1), "L24");
    EXPECT_EQ(Row(LastCommandRow), ">");   // the prompt line stays on the last row
    EXPECT_EQ(Scrollback.Moved, 1);
    EXPECT_EQ(ScrollbackThumbPos(), 750);

    MoveCommandView(-1000);                // never before the oldest line
    EXPECT_EQ(Scrollback.ViewLine, 9);
    EXPECT_EQ(Row(FirstCommandRow), "L0");
    EXPECT_EQ(ScrollbackThumbPos(), 0);

    MoveCommandView(1000);                 // never after the newest
    EXPECT_EQ(Scrollback.ViewLine, 30);
    EXPECT_EQ(Row(LastCommandRow - 1), "L29");
    EXPECT_EQ(Scrollback.Moved, 0);
}

void WriteManyLinesInCore() {
    AllocScreenBuffers();
    ClearScreenRows(ScreenRowsMax);
    SetTextCursor(0, TextScreen.Rows - 1);
    for (int i = 0; i < 25; ++i) ScrPrintf("out %d\n", i);
    ConsolePuts(">");
}

TEST_F(TextScreenTest, ConsoleOutputInsideTheCoreScrollsAndRecords) {
    HostReset();
    HostStartFunction(WriteManyLinesInCore);
    EXPECT_EQ(Row(LastCommandRow), ">");
    EXPECT_EQ(Row(LastCommandRow - 1), "out 24");
    EXPECT_EQ(Row(FirstCommandRow), "out 16");
    EXPECT_EQ(Scrollback.TotalLines, 25);
    EXPECT_EQ(LineText(3), "out 3");
    EXPECT_EQ(std::count(CoreHost.Requests.begin(), CoreHost.Requests.end(), ReqScroll), 25);
    EXPECT_GT(std::count(CoreHost.Requests.begin(), CoreHost.Requests.end(), ReqThumb), 0);
    EXPECT_EQ(CoreHost.CommandOutput.substr(0, 12), "out 0\nout 1\n");
    HostReset();
}

// Output that scrolls the command region many times over: attributes, a
// double-byte character, a line wider than the grid, a backspace and a
// carriage return among plain lines.
struct ScrollRun {
    std::vector<std::string> Midway;       // the command rows after 25 lines, as the core reads them
    std::vector<std::string> MidwayFlat;   // the same rows in Cells after the core yielded
    std::vector<uint8_t> Cells;            // the whole grid at the end
};
ScrollRun Scrolled;

void PutOutputLine(int i) {
    if (i % 7 == 3) {
        ConsolePutc(ChAttrSelect);
        ConsolePutc(6);
    }
    ScrPrintf("line %d", i);
    if (i % 7 == 3) ConsolePutc(ChAttrReset);
    if (i % 5 == 1) ConsolePuts(" \x82\xa0");
    if (i % 11 == 4) ConsolePuts(std::string(230, 'w').c_str());
    if (i % 6 == 2) ConsolePuts("x\by\rL");
    ConsolePutc('\n');
}

std::vector<std::string> CommandRowsFromCells() {
    std::vector<std::string> rows;
    for (int row = TextScreen.SplitRow; row < TextScreen.Rows; ++row) {
        std::string text;
        for (int c = 0; c < ScreenColumns; ++c) {
            text += static_cast<char>(TextScreen.Cells[row * ScreenRowBytes + c * 2]);
            text += static_cast<char>(TextScreen.Cells[row * ScreenRowBytes + c * 2 + 1]);
        }
        rows.push_back(text);
    }
    return rows;
}

std::vector<std::string> CommandRowsAsRead() {
    std::vector<std::string> rows;
    for (int row = TextScreen.SplitRow; row < TextScreen.Rows; ++row) {
        std::string text;
        for (int c = 0; c < ScreenColumns; ++c) {
            text += static_cast<char>(ScreenCell(c, row)[0]);
            text += static_cast<char>(ReadCellAttribute(c, row));
        }
        rows.push_back(text);
    }
    return rows;
}

void ScrollManyLinesInCore() {
    AllocScreenBuffers();
    ClearScreenRows(ScreenRowsMax);
    SetTextCursor(0, TextScreen.Rows - 1);
    int i = 0;
    for (; i < 25; ++i) PutOutputLine(i);
    Scrolled.Midway = CommandRowsAsRead();
    YieldToGui();
    Scrolled.MidwayFlat = CommandRowsFromCells();
    for (; i < 63; ++i) PutOutputLine(i);
    ConsolePuts(">");
}

ScrollRun ScrollWithWindowImages(bool images) {
    HostReset();
    HostHooks.NoWindowImages = !images;
    Scrolled = ScrollRun{};
    HostStartFunction(ScrollManyLinesInCore);
    Scrolled.Cells.assign(TextScreen.Cells, TextScreen.Cells + ScreenCellBytes);
    HostReset();
    return Scrolled;
}

// Whether a window scrolls its image with every line or (the terminal host)
// nobody looks at the rows until the core yields, the grid ends the same,
// and the core reads the rows it wrote at every moment in between.
TEST_F(TextScreenTest, ScrollingWithoutWindowImagesLeavesTheSameGrid) {
    const ScrollRun followed = ScrollWithWindowImages(true);
    const ScrollRun shifted = ScrollWithWindowImages(false);
    ASSERT_EQ(followed.Midway.size(), 10u);
    EXPECT_EQ(shifted.Midway, followed.Midway);
    EXPECT_EQ(shifted.MidwayFlat, followed.Midway);
    EXPECT_EQ(followed.MidwayFlat, followed.Midway);
    EXPECT_TRUE(shifted.Cells == followed.Cells);
    EXPECT_EQ(followed.Midway[8].substr(0, 14), std::string("l\x03i\x03n\x03" "e\x03 \x03" "2\x03" "4\x03", 14));
}

// Runs of plain bytes go to the command window together; after byte 255, a
// lead byte or with the view looking back, the first of them does something
// else. Written whole or byte by byte, the output leaves the same grid,
// scroll-back and host record.
bool OutputByteByByte = false;
std::vector<uint8_t> MixedCellsBeforeLookBack;
void PutMixed(const char* text) {
    if (!OutputByteByByte) {
        ConsolePuts(text);
        return;
    }
    while (*text) ConsolePutc(static_cast<unsigned char>(*text++));
}

void WriteMixedRunsInCore() {
    AllocScreenBuffers();
    ClearScreenRows(ScreenRowsMax);
    SetTextCursor(0, TextScreen.Rows - 1);
    for (int i = 0; i < 14; ++i) {
        PutMixed("JARL    \xff" "_target_name\xfe,r31\n");   // a name highlighted, as operands show them
        PutMixed("\xff\x06" "0123\xfe:\x82\x60" "after a double-byte character\n");
        PutMixed("\xff" "x\xfe\n");
    }
    YieldToGui();
    MixedCellsBeforeLookBack.assign(TextScreen.Cells, TextScreen.Cells + ScreenCellBytes);
    MoveCommandView(-5);
    PutMixed("back at the end\n>");
}

struct MixedRun {
    std::vector<uint8_t> Before, Cells;
    std::vector<std::string> Lines;
    std::string Output;
};

MixedRun WriteMixedRuns(bool byteByByte) {
    HostReset();
    OutputByteByByte = byteByByte;
    HostStartFunction(WriteMixedRunsInCore);
    MixedRun run{MixedCellsBeforeLookBack, {TextScreen.Cells, TextScreen.Cells + ScreenCellBytes}, {}, CoreHost.CommandOutput};
    for (int line = 0; line <= Scrollback.TotalLines; ++line) run.Lines.push_back(LineText(line));
    HostReset();
    return run;
}

TEST_F(TextScreenTest, PlainRunsAfterASelectorALeadByteOrALookBackWriteWhatSingleBytesWrite) {
    const MixedRun single = WriteMixedRuns(true);
    const MixedRun whole = WriteMixedRuns(false);
    ASSERT_EQ(single.Lines.size(), 44u);
    EXPECT_EQ(whole.Lines, single.Lines);
    EXPECT_EQ(whole.Output, single.Output);
    EXPECT_TRUE(whole.Before == single.Before);
    EXPECT_TRUE(whole.Cells == single.Cells);
    EXPECT_EQ(single.Lines[0], "JARL    _target_name,r31");
}

}  // namespace
