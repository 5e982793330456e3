// The menu table, the enabling rules, the tiling arithmetic, the tool-bar
// lists and the small rules of the dialogs and the memo, without a frame.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "shell/bars.h"
#include "shell/mdiclient.h"
#include "shell/memo.h"
#include "shell/menus.h"
#include "uilogic/projectfile.h"
#include "qtbase/dialogbase.h"
#include "shell/colourdialog.h"
#include "windows/windowdialogs.h"
#include "shell/toolbarsetup.h"
#include "shell/windowmenus.h"
#include "resources/strings.h"
#include "tests/uilogic/uifixture.h"

namespace {

// Menu 100 as the product's table has it: popups as id 0.
const std::vector<std::pair<int, std::string>> ExpectedMenu = {
    {0, "ﾌｧｲﾙ(&F)"}, {406, "ﾛｰﾄﾞ(&L).."}, {407, "再ﾛｰﾄﾞ(&R)"}, {447, "ﾓｼﾞｭｰﾙ(&M).."}, {24310, "終了(&X)"},
    {0, "編集(&E)"}, {409, "貼り付け(&P)\tShift+Ins"}, {410, "ﾍﾟｰｼﾞ複写(&C)\tCtrl+Ins"},
    {0, "検索(&S)"}, {482, "文字列の検索..(&F)\tF4 , Ctrl+QF"}, {483, "次を検索(&N)\tCtrl+F4 , Ctrl+L"},
    {0, "表示(&V)"}, {32040, "ｽﾃｰﾀｽﾊﾞｰ(&S)"}, {32041, "ﾂｰﾙﾊﾞｰ(&T)"}, {32042, "ｳｲﾝﾄﾞｳﾊﾞｰ(&W)"}, {419, "ﾋﾝﾄ(&F)"},
    {0, "実行(&R)"}, {411, "ﾌﾟﾛｸﾞﾗﾑ実行(&G)\tF5"}, {412, "ｶﾑ(&C)\tF7"}, {413, "ﾄﾚｰｽ(&T)\tF8"},
    {414, "ｽﾃｯﾌﾟ(&S)\tF10"}, {415, "ﾘﾀｰﾝ実行(&U)\tCtrl+F5"}, {417, "ﾌﾞﾚｰｸﾎﾟｲﾝﾄ(&P)\tF9"},
    {416, "強制ﾌﾞﾚｰｸ(&B)\tESC"}, {512, "ｴﾐｭﾚｰｼｮﾝROM設定(&R).."}, {513, "CPU環境設定(&V).."},
    {0, "ｳｲﾝﾄﾞｳ(&W)"}, {24361, "ｶｽｹｰﾄﾞ(&C)"}, {24362, "ﾀｲﾙ(&T)"}, {24364, "ｱｲｺﾝ整列(&I)"},
    {424, "ﾕｰｻﾞ配置1(&1)\tCtrl+1"}, {425, "ﾕｰｻﾞ配置2(&2)\tCtrl+2"}, {426, "ﾕｰｻﾞ配置3(&3)\tCtrl+3"},
    {0, "ｳｲﾝﾄﾞｳ配置保存(&S).."}, {427, "ﾕｰｻﾞ配置1(&1)"}, {428, "ﾕｰｻﾞ配置2(&2)"}, {429, "ﾕｰｻﾞ配置3(&3)"},
    {0, "設定(&S)"}, {400, "色選択(&S).."}, {402, "ﾂｰﾙﾊﾞｰ設定(&T).."}, {403, "ﾌｫﾝﾄ設定(&F).."},
    {404, "ｵﾌﾟｼｮﾝ設定(&O).."}, {405, "ｳｲﾝﾄﾞｳﾘｻｲｽﾞ(&R)"}, {511, "環境設定(&C)"},
    {0, "ﾍﾙﾌﾟ(&H)"}, {486, "目次(&C)"}, {487, "ｷｰﾜｰﾄﾞで検索(&S)..."}, {530, "DELVAROについて(&A)..."},
};

// Separators have no row in ExpectedMenu, so they are counted apart while items and popups are
// compared in order. A popup is entered as id 0 whatever its own row holds.
TEST(MenuTable, EveryIdAndTextOfMenu100InOrder) {
    std::vector<std::pair<int, std::string>> rows;
    int separators = 0;
    for (int i = 0; i < MainMenuRowCount; ++i) {
        const MenuRow& r = MainMenuRows[i];
        if (r.Kind == MenuSeparator) ++separators;
        if (r.Kind == MenuItem) rows.emplace_back(r.Id, r.Text);
        if (r.Kind == MenuPopup || r.Kind == MenuSubPopup) rows.emplace_back(0, r.Text);
    }
    EXPECT_EQ(rows, ExpectedMenu);
    EXPECT_EQ(separators, 10);
}

// A linear search that returns the first match, or null for an id without a string. Callers must
// test for null before they build a std::string from the result.
const char* TableText(int id) {
    for (size_t i = 0; i < StringTableCount; ++i)
        if (StringTable[i].Id == id) return StringTable[i].Text;
    return nullptr;
}

// The hint of a command: a long hint for the status bar, a line feed, and a
// short name for the button; both in the words of the program.
TEST(MenuTable, EveryCommandOfTheMenusAndBarsHasItsHint) {
    // A set, because the same command can stand in a menu and on a bar and needs checking once.
    std::set<int> ids;
    for (int i = 0; i < MainMenuRowCount; ++i)
        if (MainMenuRows[i].Kind == MenuItem) ids.insert(MainMenuRows[i].Id);
    for (int i = 0; i < WindowMenuRowCount; ++i)
        if (WindowMenuRows[i].Kind == MenuItem) ids.insert(WindowMenuRows[i].Id);
    for (int id : ToolButtonTable) ids.insert(id);
    for (int id : WindowBarButtons) ids.insert(id);
    // -1 in a button list is no command and has no hint to look up.
    ids.erase(-1);
    ids.insert(401);   // the timer: a hint without an item
    // Guards the loop below, which would pass without checking anything if the tables were empty.
    ASSERT_GT(ids.size(), 100u);
    for (int id : ids) {
        SCOPED_TRACE(id);
        const char* text = TableText(id);
        // ASSERT and not EXPECT: the next line would construct a string from a null pointer.
        ASSERT_NE(text, nullptr) << "command " << id << " has no hint string";
        const std::string hint = text;
        const size_t lf = hint.find('\n');
        ASSERT_NE(lf, std::string::npos) << hint;
        // Neither part may be empty and there is exactly one line feed. In "abc\nde" lf is 3: 3 >
        // 0 gives the long hint, 4 < 6 the short name, and no second line feed follows.
        EXPECT_GT(lf, 0u) << hint;
        EXPECT_LT(lf + 1, hint.size()) << hint;
        EXPECT_EQ(hint.find('\n', lf + 1), std::string::npos) << hint;
    }
    // Every string of the hint ranges is a hint.
    for (size_t i = 0; i < StringTableCount; ++i) {
        const int id = StringTable[i].Id;
        // The opposite direction: strings in these ranges must have the hint form even if no menu
        // or bar uses their id. Unused numbers within a range do no harm, since only strings
        // present in the table are visited.
        if ((id >= 400 && id <= 544) || id == 24361 || id == 24362 || id == 24364 || (id >= 32040 && id <= 32042)) {
            EXPECT_NE(std::string(StringTable[i].Text).find('\n'), std::string::npos) << id;
        }
    }
}

// The base state of the enabling tests: a stopped target with a file and a module known and the
// code window (kind 12) active. The other inputs keep their defaults, so each test changes only
// the input it is about.
EnableInputs IdleInputs() {
    EnableInputs in{};
    in.LastFileKnown = true;
    in.ModuleKnown = true;
    in.ActiveKind = 12;
    in.HintMode = 1;
    return in;
}

bool Enabled(int id, const EnableInputs& in) { return CommandState(id, in).Enabled; }

TEST(Enablers, TargetRunningLeavesOnlyTheForceBreakAmongTheRunCommands) {
    EnableInputs in = IdleInputs();
    for (int id : {411, 412, 413, 414, 415, 417}) EXPECT_TRUE(Enabled(id, in)) << id;
    EXPECT_FALSE(Enabled(416, in));
    in.TargetRunning = true;
    for (int id : {411, 412, 413, 414, 415, 417}) EXPECT_FALSE(Enabled(id, in)) << id;
    EXPECT_TRUE(Enabled(416, in));
    // These commands are not run commands, yet they too must wait until the target stops.
    for (int id : {510, 516, 517, 481, 512, 513, 406, 407}) EXPECT_FALSE(Enabled(id, in)) << id;
    // A busy core is not idle either.
    in = IdleInputs();
    // CoreBusy alone, with TargetRunning still false, has to swap 411 and 416 in the same way.
    in.CoreBusy = true;
    EXPECT_FALSE(Enabled(411, in));
    EXPECT_TRUE(Enabled(416, in));
}

// An open inspect window blocks less than a running target: 510, 512, 513, 516 and 406 stay
// enabled here, though TargetRunning disables all five.
TEST(Enablers, InspectWindowGreysTheRunCommandsButNotForceBreakOrSettings) {
    EnableInputs in = IdleInputs();
    in.InspectOpen = true;
    for (int id : {411, 412, 413, 414, 415, 417}) EXPECT_FALSE(Enabled(id, in)) << id;
    for (int id : {510, 512, 513, 516, 406}) EXPECT_TRUE(Enabled(id, in)) << id;
}

TEST(Enablers, LoadedProgramCodeWindowTraceAndChecks) {
    EnableInputs in = IdleInputs();
    // Only the reload (407) depends on a file loaded before; the load command (406) asks for one
    // itself.
    in.LastFileKnown = false;
    EXPECT_FALSE(Enabled(407, in));
    EXPECT_TRUE(Enabled(406, in));
    // The module list needs a stopped target and a module to list.
    in = IdleInputs();
    EXPECT_TRUE(Enabled(447, in));
    in.ModuleKnown = false;
    EXPECT_FALSE(Enabled(447, in));
    in = IdleInputs();
    in.TargetRunning = true;
    EXPECT_FALSE(Enabled(447, in));
    in = IdleInputs();
    // 412 and 417 depend on the active window: the command window (11) disables both, while 411
    // does not care which window is active.
    in.ActiveKind = 11;
    EXPECT_FALSE(Enabled(412, in));
    EXPECT_FALSE(Enabled(417, in));
    EXPECT_TRUE(Enabled(411, in));
    // From here the inputs add up without a reset: kind 13 stays active while the trace, resize
    // and hint inputs are changed.
    in.ActiveKind = 13;
    EXPECT_TRUE(Enabled(412, in));
    // TraceOff disables 481 and 539 but leaves 510 alone.
    in.TraceOff = true;
    EXPECT_FALSE(Enabled(481, in));
    EXPECT_FALSE(Enabled(539, in));
    EXPECT_TRUE(Enabled(510, in));
    in.ResizeMode = true;
    // Mode 2 puts the check mark on 419; mode 1, the base state, does not.
    in.HintMode = 2;
    EXPECT_TRUE(CommandState(405, in).Checked);
    EXPECT_TRUE(CommandState(419, in).Checked);
    in.HintMode = 1;
    EXPECT_FALSE(CommandState(419, in).Checked);
}

TEST(Commands, LoadTextAndSetupArguments) {
    EXPECT_EQ(LoadCommandText("a.elf", false), "L a.elf");
    EXPECT_EQ(LoadCommandText("a.elf", true), "LP a.elf");
    // The blank after the command letter stays even when there is no file name.
    EXPECT_EQ(LoadCommandText("", false), "L ");
    // With true the target switch comes first and the project file moves to index 1; with false
    // the project file is at index 0. The directory is joined with a backslash, so it is passed
    // without one at its end.
    auto with = SetupProgramArguments(true, "C:\\work");
    EXPECT_EQ(with[0], "/V850E2T");
    EXPECT_EQ(with[1], "C:\\work\\DLVV850E2T.ZPJ");
    EXPECT_EQ(SetupProgramArguments(false, "D:")[0], "D:\\DLVV850E2T.ZPJ");
}

// Tiling ----------------------------------------------------------------------------

std::vector<TileRect> Tile(std::vector<int> kinds, int w = 900, int h = 600) { return TileWindows(kinds, w, h); }

// Of a client 900 wide the code window gets 900 * 2 / 3 = 600 and the command window the remaining
// 300. With no lower row both may use the full height.
TEST(Tiling, CodeAndCommandShareOneRowTwoThirdsToOneThird) {
    const auto r = Tile({12, 11});
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].Kind, 12);
    EXPECT_EQ(r[0].Left, 0);
    EXPECT_EQ(r[0].Right, 600);
    EXPECT_EQ(r[0].Bottom, 600);
    EXPECT_EQ(r[1].Kind, 11);
    EXPECT_EQ(r[1].Left, 600);
    EXPECT_EQ(r[1].Right, 900);
    EXPECT_EQ(r[1].Top, 0);
}

// The lists run from no window to thirteen. The strict comparisons matter most for the long ones,
// where a share rounded down to nothing would give a window without width or height.
TEST(Tiling, NeverDividesByZeroAndCoversTheClient) {
    // The code window alone, or alone in its row, has nobody to share with.
    for (const std::vector<int>& kinds : std::vector<std::vector<int>>{
             {12}, {12, 2}, {12, 0, 1, 2, 3, 4, 5, 6, 7, 8, 10}, {2}, {2, 3}, {12, 13, 11, 0, 1, 2, 3, 4, 5, 6, 7, 8, 10},
             {0}, {3, 4, 5, 6, 7}}) {
        const auto r = Tile(kinds);
        // Every window asked for gets a rectangle; none is dropped for lack of room.
        ASSERT_EQ(r.size(), kinds.size());
        for (const TileRect& t : r) {
            EXPECT_GE(t.Left, 0);
            EXPECT_LE(t.Right, 900);
            EXPECT_LT(t.Left, t.Right);
            EXPECT_LT(t.Top, t.Bottom);
            EXPECT_LE(t.Bottom, 600);
        }
    }
    EXPECT_TRUE(Tile({}).empty());
    const auto alone = Tile({12});
    EXPECT_EQ(alone[0].Right, 900);
    EXPECT_EQ(alone[0].Bottom, 600);
}

// The upper row ends at 2 * 600 / 3 - 15 = 385, which leaves 215 for the lower one. Kinds 2 and 3
// are stacked there at full width, and the second starts exactly where the first ends.
TEST(Tiling, RegisterOverItsNeighbourInALowerRowOfTwo) {
    const auto r = Tile({12, 11, 2, 3});
    ASSERT_EQ(r.size(), 4u);
    // Row 0: two thirds less 15 high.
    EXPECT_EQ(r[0].Bottom, 2 * 600 / 3 - 15);
    EXPECT_EQ(r[2].Kind, 2);
    EXPECT_EQ(r[2].Left, 0);
    EXPECT_EQ(r[2].Right, 900);
    EXPECT_EQ(r[2].Top, 385);
    EXPECT_EQ(r[3].Kind, 3);
    EXPECT_EQ(r[3].Top, r[2].Bottom);
    EXPECT_EQ(r[3].Right, 900);
    EXPECT_EQ(r[3].Bottom, 600);
}

// The second argument is a factor in ten-thousandths: 300 * 15000 / 10000 = 450.
TEST(Tiling, ProportionalScaleRounds) {
    EXPECT_EQ(ScaleLayoutValue(300, 15000), 450);
    EXPECT_EQ(ScaleLayoutValue(3, 5000), 2);   // 1.5 rounds up
    EXPECT_EQ(ScaleLayoutValue(0, 12345), 0);
}

// Dialog rules ------------------------------------------------------------------------

TEST(DialogRules, BreakPointTextJoinsWithCommasAndCuts) {
    // An empty last field brings no comma of its own, so the text does not end in one.
    EXPECT_EQ(BreakPointText("1000", "1", ""), "1000,1");
    EXPECT_EQ(BreakPointText("main", "3", "G"), "main,3,G");
    // The parts and their two commas make 120 + 1 + 1 + 1 + 20 = 143 characters, cut to 127.
    EXPECT_EQ(BreakPointText(std::string(120, 'a'), "1", std::string(20, 'c')).size(), 127u);
}

// A page is 16: 250 + 16 = 266 is held at 255, 10 - 16 at 0, and 100 + 16 = 116 needs no clamping.
// The last argument is the thumb position, which is clamped as well, so 300 gives 255.
TEST(DialogRules, ColourScrollClampsAtBothEnds) {
    EXPECT_EQ(ColourScrollValue(250, ScrollPageDown, 0), 255);
    EXPECT_EQ(ColourScrollValue(10, ScrollPageUp, 0), 0);
    EXPECT_EQ(ColourScrollValue(0, ScrollLineUp, 0), 0);
    EXPECT_EQ(ColourScrollValue(255, ScrollLineDown, 0), 255);
    EXPECT_EQ(ColourScrollValue(100, ScrollPageDown, 0), 116);
    EXPECT_EQ(ColourScrollValue(100, ScrollThumb, 300), 255);
    EXPECT_EQ(ColourScrollValue(100, ScrollTop, 0), 0);
    EXPECT_EQ(ColourScrollValue(100, ScrollBottom, 0), 255);
}

TEST(DialogRules, HistoryKeepsThirtyNewestFirstWithoutDuplicates) {
    std::vector<std::string> h;
    // 31 texts go in, one more than the list holds, so the oldest, "0", falls off and "1" is last.
    for (int i = 0; i < 31; ++i) AddHistoryText(h, std::to_string(i));
    ASSERT_EQ(h.size(), 30u);
    EXPECT_EQ(h.front(), "30");
    EXPECT_EQ(h.back(), "1");
    // A text already in the list moves to the front and pushes nothing out.
    AddHistoryText(h, "15");
    EXPECT_EQ(h.size(), 30u);
    EXPECT_EQ(h.front(), "15");
    EXPECT_EQ(std::count(h.begin(), h.end(), "15"), 1);
}

TEST(DialogRules, CentringKeepsTheDialogOnTheScreen) {
    int x = 0, y = 0;
    // The arguments are the owner's place and size, the dialog's size and the screen's size. The
    // dialog is centred on the owner: x = 100 + (800 - 200) / 2 = 400, y = 100 + (600 - 100) / 2 =
    // 350.
    CenteredPosition(100, 100, 800, 600, 200, 100, 1920, 1080, &x, &y);
    EXPECT_EQ(x, 400);
    EXPECT_EQ(y, 350);
    // Centring gives -600 and -250, so both are raised to 0.
    CenteredPosition(-900, -500, 800, 600, 200, 100, 1920, 1080, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    // Centring gives 2100 and 1250; the limits are 1920 - 200 = 1720 and 1080 - 100 = 980, which
    // keep the whole dialog visible.
    CenteredPosition(1800, 1000, 800, 600, 200, 100, 1920, 1080, &x, &y);
    EXPECT_EQ(x, 1720);
    EXPECT_EQ(y, 980);
}

TEST(StatusBar, MessageColoursByMode) {
    EXPECT_EQ(StatusColours(1, false).Text, QColor(Qt::white));
    EXPECT_EQ(StatusColours(1, false).Background, QColor(Qt::red));
    EXPECT_EQ(StatusColours(2, false).Text, QColor(Qt::blue));
    EXPECT_EQ(StatusColours(2, false).Background, QColor(Qt::yellow));
    // Mode 0, or true as the second argument, yields an invalid QColor, which is how "no message
    // colour" is told apart from a real one.
    EXPECT_FALSE(StatusColours(2, true).Text.isValid());
    EXPECT_FALSE(StatusColours(0, false).Text.isValid());
}

// The memo's rules ---------------------------------------------------------------------

TEST(MemoRules, WordStarMovesStopAtTheEnds) {
    // The lengths of three lines, which is all the rules need to know of the text. A caret is
    // {line, column}, and the last argument is the number of rows in view.
    const std::vector<int> lines = {5, 2, 7};
    EXPECT_EQ(WordStarMove('E', lines, {0, 3}, 10).Line, 0);
    const MemoCaret down = WordStarMove('X', lines, {0, 4}, 10);
    EXPECT_EQ(down.Line, 1);
    EXPECT_EQ(down.Column, 2);   // clamped to the line
    const MemoCaret last = WordStarMove('X', lines, {2, 1}, 10);
    EXPECT_EQ(last.Line, 2);
    EXPECT_EQ(last.Column, 1);
    // Column 5 is the end of a line of five characters, so a step right goes to the start of the
    // next line; the step left below is its exact reverse.
    const MemoCaret right = WordStarMove('D', lines, {0, 5}, 10);
    EXPECT_EQ(right.Line, 1);
    EXPECT_EQ(right.Column, 0);
    const MemoCaret left = WordStarMove('S', lines, {1, 0}, 10);
    EXPECT_EQ(left.Line, 0);
    EXPECT_EQ(left.Column, 5);
    EXPECT_EQ(WordStarMove('S', lines, {0, 0}, 10).Column, 0);
    EXPECT_EQ(WordStarMove('R', lines, {2, 6}, 2).Line, 1);   // a page of one row
    // A page longer than the text stops at the last line.
    EXPECT_EQ(WordStarMove('C', lines, {0, 6}, 30).Line, 2);
}

TEST(MemoRules, FileBytesAreCp932WithCrLf) {
    LoadStringTable();
    const QString text = QString::fromUtf8("あいう\nabc");
    // Each kana becomes two bytes and the line feed becomes CR LF, so the file has 6 + 2 + 3 = 11
    // bytes. Nothing is added after the last line.
    EXPECT_EQ(MemoFileBytes(text), std::string("\x82\xA0\x82\xA2\x82\xA4\r\nabc"));
    // Reading turns CR LF back into a single line feed and keeps the one that ends the text.
    EXPECT_EQ(MemoTextOfBytes("\x82\xA0\r\nx\r\n"), QString::fromUtf8("あ\nx\n"));
}

}  // namespace
