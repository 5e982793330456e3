// Variable lists, watches and DEF macros over the DWARF test program
// (tests/proginfo/fixtures/dwtypes.c) run to a stop inside walk().
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>
#include <algorithm>
#include <memory>
#include <regex>

#include "base/report.h"
#include "base/textscreen.h"
#include "core/guiprotocol.h"
#include "core/statefile.h"
#include "hostlib/requests.h"
#include "loaderfixture.h"
#include "proginfo/scopes.h"
#include "proginfo/varlists.h"
#include "proginfo/watches.h"
#include "target/registers.h"
#include "target/runcontrol.h"
#include "tests/core/workdir.h"

namespace {

// Hexadecimal text, because RunTo pastes it into a command line. The addresses belong to
// dwarf_classic.elf, so a build of that program that moves code needs new values here.
constexpr const char* InWalk = "82";     // walk() after its prologue: n, limit, count stored
constexpr const char* InHelper = "30";   // helper() after its prologue
constexpr const char* AfterWalk = "1CC"; // main() after the call of walk()

// Types commands into the loaded program and reads the local list, the watch list and single watch
// lines back as plain text. Each test starts from a fresh load, not from a stop; RunTo or a typed
// G has to come first where locals are needed.
class VarListTest : public LoaderTest {
protected:
    void SetUp() override {
        // The state file keeps the DEF macros: one of the test's own.
        work = std::make_unique<ScopedWorkDir>("delvaro_varlists_");
        // The work directory is made before the base set-up and dropped after the base tear-down,
        // so the base fixture lives wholly inside it.
        LoaderTest::SetUp();
        ASSERT_NE(Type("L " + Program()).find("Complete"), std::string::npos);
    }
    // TargetRunState and VarLists are globals that outlive the fixture. A failed ASSERT leaves a
    // test early, perhaps with the state still at TargetRunning, so both are put back here.
    void TearDown() override {
        TargetRunState = TargetIdle;
        VarLists = {};
        LoaderTest::TearDown();
        work.reset();
    }
    std::unique_ptr<ScopedWorkDir> work;
    static std::string Program() { return std::string(FIXTURE_DIR) + "/dwarf_classic.elf"; }
    // The run starts at address 0 each time, so stops can be visited in any sequence. For InWalk
    // the line typed is "G =0,82".
    void RunTo(const char* address) { Type(std::string("G =0,") + address); }

    // The Build call comes first because the Get calls read lines by their number in the list it
    // makes. An index in the returned vector is therefore the line number that LocalLineState,
    // WatchLineState and Expression take.
    static std::vector<std::string> Lines(bool watch) {
        std::vector<std::string> out;
        const int count = watch ? BuildWatchList() : BuildLocalList(0, 0);
        char text[VarLineWidth];
        for (int i = 0; i < count; ++i) {
            if (watch) GetWatchLine(text, i);
            else GetLocalLine(text, i);
            out.push_back(HostPlainText(text));
        }
        return out;
    }
    // Gives the first line that contains the text, or -1. The leading blank in " n = " matters:
    // without it the line of the member "in" would match too.
    static int FindLine(const std::vector<std::string>& lines, const std::string& text) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(text) != std::string::npos) return static_cast<int>(i);
        return -1;
    }
    static std::string Expression(bool watch, int n) {
        char text[VarLineWidth];
        if (watch) GetWatchLine(text, n | 0x8000);
        else GetLocalLine(text, n | 0x8000);
        return text;
    }
    // Formats straight from the watch table, without building a list. The index counts from 0 but
    // the line shows the number from 1: Watch(0) begins with " 1| ".
    static std::string Watch(int n) {
        char text[VarLineWidth];
        FormatWatchLine(text, n);
        return HostPlainText(text);
    }
};

TEST_F(VarListTest, DefMacrosExpandInExpressionsAndSurviveALoad) {
    Type("DEF *");
    Type("DEF N 10");
    // The comment after the macro text must not be stored, so the listing check below includes the
    // line end right after "total".
    Type("DEF X total /* the sum */");
    EXPECT_NE(Type("? N+1").find("11"), std::string::npos);
    const std::string listed = Type("DEF");
    EXPECT_NE(listed.find("#define N 10"), std::string::npos) << listed;
    EXPECT_NE(listed.find("#define X total\n"), std::string::npos) << listed + "|";
    // A name that merely contains a macro's name is left alone.
    EXPECT_STREQ(ExpandMacros("NN+N*X_1"), "NN+10*X_1");

    // A load resets the store; the macros come back from the state file.
    ASSERT_NE(Type("L " + Program()).find("Complete"), std::string::npos);
    EXPECT_NE(Type("? N+2").find("12"), std::string::npos);

    // DEF with a name and no text removes the macro. Removing it a second time is an error.
    Type("DEF N");
    EXPECT_STREQ(ExpandMacros("N"), "N");
    EXPECT_NE(Type("DEF N").find("データ指定が誤りです"), std::string::npos);
    Type("DEF *");
    EXPECT_EQ(StateFile.DefMacros[0], 0u);
}

TEST_F(VarListTest, TheThirtyThirdMacroReplacesTheLast) {
    Type("DEF *");
    // Each macro's text is its own number, so an expansion tells which definitions survived. With
    // 32 slots, M32 takes the slot of M31, whose name then stays unexpanded.
    for (int i = 0; i < DefMacroCount + 1; ++i) Type("DEF M" + std::to_string(i) + " " + std::to_string(i));
    EXPECT_STREQ(ExpandMacros("M0+M30"), "0+30");
    EXPECT_STREQ(ExpandMacros("M31"), "M31");
    EXPECT_STREQ(ExpandMacros("M32"), "32");
    // Redefining keeps the slot.
    Type("DEF M0 7");
    EXPECT_STREQ(ExpandMacros("M0"), "7");
    Type("DEF *");
}

TEST_F(VarListTest, WatchCommandsRefuseDuplicatesAndAFullTable) {
    RunTo(InWalk);
    struct Case {
        const char* Line;
        const char* Error;   // expected message, null none
    } cases[] = {
        {"W ?total", nullptr},
        {"W ? total ", "ウォッチ指定が重複しています"},
        {"W FEDE0010 4", nullptr},
        {"W FEDE0010 4", "ウォッチ指定が重複しています"},
        {"W ?nosuchname", "データ指定が誤りです"},
        {"W ?1+2", "データ指定が誤りです"},
    };
    // The cases share one watch table and depend on their order: a duplicate is refused because an
    // earlier case added it. Blanks around the expression do not make it a new one. The two cases
    // without an error give the count of 2 below.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Line);
        const std::string out = Type(c.Line);
        if (c.Error) EXPECT_NE(out.find(c.Error), std::string::npos) << out;
        else EXPECT_EQ(out.find("エラー"), std::string::npos) << out;
    }
    EXPECT_EQ(WatchTable.Count, 2);
    // The loop ends on the count, not on i, so each address must be new; a repeated one would be
    // refused as a duplicate and add nothing.
    for (int i = 0; WatchTable.Count < WatchMax; ++i) Type("W FEDE0100+" + std::to_string(i));
    EXPECT_NE(Type("W ?paint").find("ウォッチの設定ができません"), std::string::npos);
    EXPECT_EQ(WatchTable.Count, WatchMax);
    Type("Y *");
    EXPECT_EQ(WatchTable.Count, 0);
}

TEST_F(VarListTest, WatchLinesAndDeletion) {
    RunTo(InWalk);
    Type("W ?total");
    Type("W ?count");
    Type("WB FEDE0010 4");
    ASSERT_EQ(WatchTable.Count, 3);
    EXPECT_EQ(Watch(0).rfind(" 1| (uint) total = ", 0), 0u) << Watch(0);
    EXPECT_NE(Watch(1).find("count = 0 (0x0)"), std::string::npos) << Watch(1);
    EXPECT_EQ(Watch(2).rfind(" 3| FEDE0010 ", 0), 0u) << Watch(2);

    // Y takes the number shown, counted from 1. Later watches move up, so the memory watch changes
    // from 3 to 2 and number 3 is out of range.
    Type("Y 2");
    ASSERT_EQ(WatchTable.Count, 2);
    EXPECT_NE(Watch(0).find("total"), std::string::npos);
    EXPECT_EQ(Watch(1).rfind(" 2| FEDE0010", 0), 0u) << Watch(1);
    EXPECT_NE(Type("Y 3").find("番号指定が誤りです"), std::string::npos);

    // Out of its function the local watch keeps its type and shows "????".
    Type("W ?count");
    RunTo(AfterWalk);
    EXPECT_NE(Watch(2).find("(uint) count = ????"), std::string::npos) << Watch(2);

    // While the target runs: dashes for expressions, the dump for memory.
    TargetRunState = TargetRunning;
    EXPECT_NE(Watch(0).find("----------"), std::string::npos) << Watch(0);
    EXPECT_EQ(Watch(1).rfind(" 2| FEDE0010 ", 0), 0u) << Watch(1);
    const std::vector<std::string> lines = Lines(true);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("ターゲット実行中は使用できません"), std::string::npos);
    EXPECT_EQ(AddWatch(2, "paint"), 1);
    TargetRunState = TargetIdle;
}

TEST_F(VarListTest, ExpandingAndCollapsingLocalLines) {
    RunTo(InWalk);
    std::vector<std::string> lines = Lines(false);
    const int n = FindLine(lines, " n = ");
    ASSERT_GE(n, 0) << ::testing::PrintToString(lines);
    ASSERT_GE(FindLine(lines, "(int) limit = "), 0) << ::testing::PrintToString(lines);
    ASSERT_GE(FindLine(lines, "(uint) count = "), 0) << ::testing::PrintToString(lines);
    // Column 1 holds the mark: '+' for a closed line that can open, '-' for an open one.
    EXPECT_EQ(lines[n][1], '+');
    EXPECT_EQ(Expression(false, n), "n");
    // Later counts build on the closed list: 1 line for *n, 7 for its members, 2 for the rows of
    // grid and 2 for in make top + 12.
    const size_t top = lines.size();

    // n -> *n -> the seven members of struct node.
    ASSERT_EQ(LocalLineState(1, n), 1);
    lines = Lines(false);
    ASSERT_EQ(lines.size(), top + 1);
    EXPECT_EQ(lines[n][1], '-');
    EXPECT_EQ(Expression(false, n + 1), "*n");
    ASSERT_EQ(LocalLineState(1, n + 1), 1);
    lines = Lines(false);
    ASSERT_EQ(lines.size(), top + 8) << ::testing::PrintToString(lines);
    EXPECT_EQ(Expression(false, n + 2), "n->value");
    EXPECT_EQ(Expression(false, n + 3), "n->next");
    // With 0 as first argument LocalLineState reports on the line without switching it.
    EXPECT_EQ(LocalLineState(0, n + 2) & LineExpandable, 0);

    // The grid member: an array of arrays.
    const int grid = FindLine(lines, "grid = ");
    ASSERT_GT(grid, n);
    ASSERT_EQ(LocalLineState(1, grid), 1);
    lines = Lines(false);
    ASSERT_EQ(lines.size(), top + 10) << ::testing::PrintToString(lines);
    EXPECT_EQ(Expression(false, grid + 1), "(n->grid)[0]");

    // Expanding a line above an expanded one moves it down with its state.
    const int in = FindLine(lines, "(struct inner) in = ");
    // The step needs in to lie between n and grid: its two new lines then push grid to index grid
    // + 2, where the '-' must still be found.
    ASSERT_GT(in, n);
    ASSERT_LT(in, grid);
    ASSERT_EQ(LocalLineState(1, in), 1);
    lines = Lines(false);
    ASSERT_EQ(lines.size(), top + 12) << ::testing::PrintToString(lines);
    EXPECT_EQ(Expression(false, in + 1), "n->in.tag");
    EXPECT_EQ(lines[grid + 2][1], '-') << lines[grid + 2];
    EXPECT_EQ(Expression(false, grid + 3), "(n->grid)[0]");

    // Collapsing the outer line takes all of its children; its neighbour
    // keeps its state.
    ASSERT_EQ(LocalLineState(1, n), 1);
    // A first argument of 1 switches the line, so the call that opened n has now closed it, and
    // the 12 added lines go at once.
    lines = Lines(false);
    EXPECT_EQ(lines.size(), top);
    EXPECT_EQ(lines[n][1], '+');
}

TEST_F(VarListTest, TheLocalListRemembersRecentFunctions) {
    RunTo(InWalk);
    std::vector<std::string> lines = Lines(false);
    const int n = FindLine(lines, " n = ");
    ASSERT_GE(n, 0);
    LocalLineState(1, n);
    const size_t expanded = Lines(false).size();

    RunTo(InHelper);
    lines = Lines(false);
    EXPECT_GE(FindLine(lines, " a = "), 0) << ::testing::PrintToString(lines);
    EXPECT_LT(FindLine(lines, " n = "), 0);

    RunTo(InWalk);
    lines = Lines(false);
    // The list of helper() came in between, so the equal size and the '-' at the same index show
    // that the open state is kept per function.
    EXPECT_EQ(lines.size(), expanded);
    EXPECT_EQ(lines[n][1], '-');

    // While the target runs there is no list.
    TargetRunState = TargetRunning;
    EXPECT_EQ(BuildLocalList(0, 0), 0);
    TargetRunState = TargetIdle;
}

TEST_F(VarListTest, WatchListExpandsExpressionWatches) {
    RunTo(InWalk);
    Type("W ?nodes[1]");
    Type("W FEDE0010");
    std::vector<std::string> lines = Lines(true);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind(" + 1| (struct node) nodes[1] = ", 0), 0u) << lines[0];
    EXPECT_EQ(Expression(true, 0), "nodes[1]");
    ASSERT_EQ(WatchLineState(1, 0), 1);
    EXPECT_EQ(WatchLineState(1, 1), 0);   // a memory watch does not expand
    lines = Lines(true);
    // Two watches and the seven members of nodes[1] make 9 lines, which puts the memory watch at
    // index 8.
    ASSERT_EQ(lines.size(), 9u) << ::testing::PrintToString(lines);
    EXPECT_EQ(Expression(true, 1), "nodes[1].value");
    EXPECT_NE(lines[1].find("value = 10 "), std::string::npos) << lines[1];
    EXPECT_NE(lines[8].find(" 2| FEDE0010"), std::string::npos) << lines[8];

    // Y 1 takes the watch and its children out of the list.
    Type("Y 1");
    lines = Lines(true);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(" 1| FEDE0010"), std::string::npos) << lines[0];
}

TEST_F(VarListTest, WatchEventsOfTheUserInterface) {
    RunTo(InWalk);
    // EvWatch takes its text from this buffer, so it is filled before the key is sent.
    std::strcpy(StartupCommandBuffer, "paint");
    HostKey(EvWatch);
    ASSERT_EQ(WatchTable.Count, 1);
    EXPECT_NE(std::find(CoreHost.Requests.begin(), CoreHost.Requests.end(), ReqWatchAdded), CoreHost.Requests.end());
    CoreHost.StatusWords.clear();
    HostKey(EvWatch);   // the same text again: refused with a status message
    EXPECT_EQ(WatchTable.Count, 1);
    EXPECT_FALSE(CoreHost.StatusWords.empty());
    EXPECT_EQ(RunCoreService("1", SvcWatch), 0);
    EXPECT_EQ(WatchTable.Count, 0);
    // A load deletes every watch.
    Type("W ?paint");
    ASSERT_NE(Type("L " + Program()).find("Complete"), std::string::npos);
    EXPECT_EQ(WatchTable.Count, 0);
}

TEST_F(VarListTest, AListStopsAt159Lines) {
    RunTo(InWalk);
    // Five watches of the array, each with its four structures expanded:
    // 5 x 33 lines would be more than a list holds.
    for (const char* w : {"nodes", "(nodes)", "((nodes))", "(((nodes)))", "((((nodes))))"}) Type(std::string("W ?") + w);
    // Duplicates are refused by their text, so the extra parentheses give five watches of one
    // array. Each comes to 1 line for the array, 4 for its structures and 4 x 7 for their members.
    ASSERT_EQ(WatchTable.Count, 5);
    // Children show up in the next list built, so the tree is opened in rounds: the watches first,
    // then their elements.
    for (int round = 0; round < 8; ++round) {
        const std::vector<std::string> lines = Lines(true);
        // The '+' test keeps open lines from being switched shut. A '|' in column 4 marks a
        // watch's own line, as in " + 1| ", and a final ']' an array element. Members such as next
        // and grid stay closed, which the count of 33 depends on.
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i][1] == '+' && (lines[i][4] == '|' || Expression(true, static_cast<int>(i)).back() == ']'))
                WatchLineState(1, static_cast<int>(i));
    }
    const std::vector<std::string> lines = Lines(true);
    EXPECT_EQ(lines.size(), static_cast<size_t>(VarListMaxLines));
    EXPECT_EQ(Expression(true, 1), "nodes[0]");
    EXPECT_EQ(Expression(true, 2), "nodes[0].value");
}

TEST_F(VarListTest, InspectOpensAWindowOnAVariable) {
    RunTo(InWalk);
    CoreHost.Requests.clear();
    // The request carries the text cursor's column and row.
    static uint32_t column, row;
    static uint16_t cursorColumn, cursorRow;
    // The cursor variables start at 0, so with this value the comparisons below fail if the
    // handler is never called.
    column = row = 0xFFFF;
    HostRequestHandlers[ReqInspect] = [] {
        // The cursor is read inside the handler because later output may move it; the arguments
        // must match where it stood at the moment of the request.
        column = GuiRequest.Arg0, row = GuiRequest.Arg1;
        cursorColumn = TextScreen.CursorColumn, cursorRow = TextScreen.CursorRow;
    };
    Type("INS nodes[2].value");
    InstallTerminalRequestHandlers();
    EXPECT_NE(std::find(CoreHost.Requests.begin(), CoreHost.Requests.end(), ReqInspect), CoreHost.Requests.end());
    EXPECT_EQ(column, cursorColumn);
    EXPECT_EQ(row, cursorRow);
    EXPECT_GT(row, 0u);
    EXPECT_STREQ(VarLists.InspectLine, " (int) nodes[2].value = 20 (0x14)");
    EXPECT_NE(Type("INS 1+2").find("データ指定が誤りです"), std::string::npos);

    uint32_t first = 0, last = 0;
    // Both ends of a range are C expressions: paint evaluates to 5, so "1,paint" gives 1 to 5. A
    // range that runs backwards is refused with 1.
    EXPECT_EQ(ParseIndexRange("1,paint", first, last), 0);
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(last, 5u);
    EXPECT_EQ(ParseIndexRange("3,1", first, last), 1);
    // Here 0 means that the value can be changed. A sum has no storage and nodes[0] is a whole
    // structure, so both give 1. EvalInspectAssignment answers the other way round, with 1 for
    // success.
    EXPECT_EQ(CanChangeInspectValue("count"), 0);
    EXPECT_EQ(CanChangeInspectValue("paint+1"), 1);
    EXPECT_EQ(CanChangeInspectValue("nodes[0]"), 1);
    EXPECT_EQ(EvalInspectAssignment("count=5"), 1);
    EXPECT_NE(Type("? count").find("5 (0x5)"), std::string::npos);
}

// A structure with anonymous members (fixtures/control/control.c): its watch
// expands to each member once, the members of the anonymous structure and
// unions by their own names and each with its own value, as the inspect
// window's lines are built.
TEST_F(VarListTest, AStructureWithAnonymousMembersExpandsToEachMemberOnce) {
    ASSERT_NE(Type("L " + std::string(FIXTURE_DIR) + "/control/control.elf").find("Complete"), std::string::npos);
    Type("G done");
    Type("W ?loop");
    ASSERT_EQ(Lines(true).size(), 1u);
    ASSERT_EQ(WatchLineState(1, 0), 1);
    const std::vector<std::string> lines = Lines(true);
    // Members that share storage check each other: f = 2.5 has the bit pattern 0x40200000, which i
    // shows as 1075838976, and the 0x81 of lo is the 129 of wide.
    const struct {
        const char* Expression;
        const char* Shown;
    } members[] = {
        {"loop.tag", "tag = 7 "},        {"loop.x", "x = -3 "},        {"loop.y", "y = 12 "},
        {"loop.f", "f = 2.5"},           {"loop.i", "i = 1075838976 "}, {"loop.mode", "mode = MODE_AUTO (2)"},
        {"loop.gain", "gain = 1.75"},    {"loop.limit", "limit = -0.125"}, {"loop.lo", "lo = '\\x81'"},
        {"loop.wide", "wide = 129 "},    {"loop.deep", "deep = 99 "},
    };
    // Eleven members and the watch's own line make 12. A member listed twice, or a line for an
    // unnamed structure itself, would break the count.
    ASSERT_EQ(lines.size(), std::size(members) + 1) << ::testing::PrintToString(lines);
    for (size_t i = 0; i < std::size(members); ++i) {
        EXPECT_EQ(Expression(true, static_cast<int>(i + 1)), members[i].Expression);
        EXPECT_NE(lines[i + 1].find(members[i].Shown), std::string::npos) << lines[i + 1];
    }
    Type("INS loop.f");
    EXPECT_STREQ(VarLists.InspectLine, " (float) loop.f = 2.5");
}

TEST_F(VarListTest, WatchesAndInspectLinesShowEightByteIntegers) {
    // fixtures/values.c: 8-byte members beside signed bit fields.
    ASSERT_NE(Type("L " + std::string(FIXTURE_DIR) + "/values.elf").find("Complete"), std::string::npos);
    Type("W ?mixed.big");
    Type("W ?mixed.small");
    Type("W ?total");
    ASSERT_EQ(WatchTable.Count, 3);
    // The hexadecimal form is the two's complement at the width of the type: 16 digits for the
    // 8-byte big, 8 for the bit field small once it is extended to int.
    EXPECT_EQ(Watch(0), " 1| (long long) mixed.big = -5000000000 (0xFFFFFFFED5FA0E00)");
    EXPECT_EQ(Watch(1), " 2| (int) mixed.small = -5 (0xFFFFFFFB)");
    EXPECT_EQ(Watch(2), " 3| (long long) total = 1234567890123 (0x11F71FB04CB)");

    Type("INS mixed.ubig");
    EXPECT_STREQ(VarLists.InspectLine, " (unsigned long long) mixed.ubig = 81985529216486895 (0x123456789ABCDEF)");
    EXPECT_EQ(CanChangeInspectValue("mixed.big"), 0);
    EXPECT_EQ(EvalInspectAssignment("mixed.big=-2"), 1);
    EXPECT_EQ(Watch(0), " 1| (long long) mixed.big = -2 (0xFFFFFFFFFFFFFFFE)");
    // The neighbours of the 8 bytes keep their values.
    EXPECT_EQ(Watch(1), " 2| (int) mixed.small = -5 (0xFFFFFFFB)");

    // INIT deletes the watches.
    Type("INIT");
    EXPECT_EQ(WatchTable.Count, 0);
}

// The two builders work on text alone, so no program is loaded. A path with -> gets parentheses
// before an index, while a member of *p turns into p->m.
TEST(VarListExprTest, ChildExpressions) {
    struct Case {
        const char* Parent;
        int Index;        // -1: member "m"
        bool Pointer;
        const char* Child;
    } cases[] = {
        {"a", 2, false, "a[2]"},          {"a[1]", 0, false, "a[1][0]"},
        {"s.a", 3, false, "s.a[3]"},      {"p->a", 1, false, "(p->a)[1]"},
        {"p", 0, true, "*p"},             {"s.p", 0, true, "*(s.p)"},
        {"p", 2, true, "*(p+2)"},         {"s", -1, false, "s.m"},
        {"*p", -1, false, "p->m"},        {"*(s.p)", -1, false, "s.p->m"},
        // A pointer that is more than a postfix chain keeps its parentheses.
        {"*(struct node*)0xFEDE0400", -1, false, "((struct node*)0xFEDE0400)->m"},
        {"*(head+2)", -1, false, "(head+2)->m"},
        {"*(p->next)", -1, false, "p->next->m"},
        {"*((struct node*)p)", -1, false, "((struct node*)p)->m"},
    };
    for (const Case& c : cases) {
        char out[300];
        // A negative index stands for a member and never reaches the cast. For a pointer, index 0
        // gives the short form *p and index 2 gives *(p+2).
        if (c.Index < 0) BuildMemberExpr(out, c.Parent, "m");
        else BuildElementExpr(out, c.Parent, static_cast<uint32_t>(c.Index), c.Pointer);
        EXPECT_STREQ(out, c.Child) << c.Parent;
    }
}

}  // namespace

namespace {

// The memory window's address as "?" reads an expression: where a pointer
// points, an array's start, a number, where any other object is; else why
// the expression names no address.
TEST_F(VarListTest, AnExpressionNamesTheAddressOfWhatItShows) {
    RunTo(InWalk);
    // Reads an address out of the answer to "?": eight digits after '@' or '*', following the
    // bracket that closes the type. 0xFFFFFFFF means that none was found, and the loop below
    // rejects it as an expected value.
    auto valueOf = [this](const std::string& expression) {
        const std::string out = Type("? " + expression);
        std::smatch m;
        return std::regex_search(out, m, std::regex("\\) [@*]([0-9A-F]{8})"))
                   ? static_cast<uint32_t>(std::stoul(m[1], nullptr, 16))
                   : 0xFFFFFFFFu;
    };
    // The array's start is taken from &nodes[0], so the case "nodes" is compared with another
    // spelling. The value in next is where the pointer points, not the address of the member.
    const uint32_t nodes = valueOf("&nodes[0]"), next = valueOf("nodes[1].next");
    struct Case {
        const char* Expression;
        uint16_t Error;
        uint32_t Address;
    } cases[] = {
        {"&nodes[2].in.code", 0, valueOf("&nodes[2].in.code")},
        {"nodes", 0, nodes},
        {"nodes[1].next", 0, next},
        {"nodes[1]", 0, valueOf("&nodes[1]")},
        {"0x100+4", 0, 0x104},
        {"nosuch", MsgNoVariable, 0},
        {"nodes[2].", MsgNoVariable, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Expression);
        uint32_t address = 0;
        EXPECT_EQ(ExpressionAddress(c.Expression, &address), c.Error);
        if (!c.Error) {
            EXPECT_NE(c.Address, 0xFFFFFFFFu);
            EXPECT_EQ(address, c.Address);
        }
    }
}

}  // namespace
