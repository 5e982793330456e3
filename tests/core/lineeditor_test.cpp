// The line editor and the command history: editing codes typed at the prompt
// through the test host, EditLine's own flags, and the history ring.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/coroutine.h"
#include "base/report.h"
#include "base/strings.h"
#include "base/textscreen.h"
#include "core/guiprotocol.h"
#include "core/keyboard.h"
#include "core/lineeditor.h"
#include "hostlib/corehost.h"
#include "proginfo/symbols.h"

namespace {

// One input step: a text typed character by character, or one key event.
struct Step {
    const char* Text;   // UTF-8; null for a key
    int KeyCode, Modifiers, Character;
};
Step T(const char* text) { return {text, 0, 0, 0}; }
Step K(int keyCode, int modifiers = 0) { return {nullptr, keyCode, modifiers, 0}; }
Step C(int character) { return {nullptr, 0, ModCtrl, character}; }   // Ctrl+letter
Step Cr() { return {nullptr, 0, 0, '\r'}; }

void Play(const std::vector<Step>& steps) {
    for (const Step& s : steps) {
        if (s.Text)
            HostTypeText(s.Text);
        else
            HostKey(static_cast<uint16_t>(s.KeyCode), static_cast<uint16_t>(s.Modifiers),
                    static_cast<uint16_t>(s.Character));
    }
}

// The command lines that the command window showed after their prompt.
std::vector<std::string> EchoedLines() {
    std::vector<std::string> lines;
    std::string out = HostCommandOutput();
    size_t start = 0;
    while (start <= out.size()) {
        size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        std::string line = out.substr(start, end - start);
        if (!line.empty() && line[0] == '>' && line.size() > 1) lines.push_back(line.substr(1));
        start = end + 1;
    }
    return lines;
}

// Forgets the output so far; the core stands at its prompt.
void ClearOutput() { CoreHost.CommandOutput = ">"; }

std::string NewestHistoryLine() {
    char line[EditLineMax + 1];
    return HistoryNewest(line) ? Cp932ToUtf8(line) : std::string();
}

class LineEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetKeyboardState();
        ResetLineEditorState();
        HostStartCore("");
        ASSERT_TRUE(CoreWaitsForInput());
        ClearOutput();
    }
    void TearDown() override {
        HostShutdown();
        ResetLineEditorState();
        ResetKeyboardState();
    }
};

TEST_F(LineEditorTest, EditingCodesShapeTheLine) {
    struct Case {
        const char* What;
        std::vector<Step> Steps;
        const char* Line;
        const char* History = nullptr;   // when it differs from the echo
    } cases[] = {
        {"insert before the cursor", {T("JBC"), K(KeyLeft), K(KeyLeft), T("X"), Cr()}, "JXBC"},
        {"overwrite after INS", {T("JBC"), K(KeyIns), K(KeyLeft), K(KeyLeft), T("X"), Cr()}, "JXC"},
        {"INS twice inserts again", {T("JB"), K(KeyIns), K(KeyIns), K(KeyLeft), T("X"), Cr()}, "JXB"},
        {"to the start", {T("JBC"), C(1), T("X"), Cr()}, "XJBC"},
        {"to the end", {T("JBC"), C(1), C(6), T("X"), Cr()}, "JBCX"},
        {"delete at the cursor", {T("JBC"), C(1), K(KeyDel), Cr()}, "BC"},
        {"delete at the end does nothing", {T("JBC"), K(KeyDel), Cr()}, "JBC"},
        {"backspace", {T("JBC"), T("\b"), Cr()}, "JB"},
        {"Ctrl+H is a backspace too", {T("JBC"), C(8), Cr()}, "JB"},
        {"backspace at the start does nothing", {T("JB"), C(1), T("\b"), Cr()}, "JB"},
        {"clear the line", {T("JBC"), C(21), T("JJ1"), Cr()}, "JJ1"},
        {"a tab is kept and shown to the next tab stop", {T("JJ\tB"), Cr()}, "JJ     B", "JJ\tB"},
        {"double-byte character removed whole", {T("Dあい"), T("\b"), Cr()}, "Dあ"},
        {"left steps over a double-byte character", {T("あい"), K(KeyLeft), T("X"), Cr()}, "あXい"},
        {"overwrite a double-byte character", {T("あい"), K(KeyIns), C(1), T("X"), Cr()}, "Xい"},
        {"right over a double-byte character", {T("あい"), C(1), K(KeyRight), T("X"), Cr()}, "あXい"},
    };
    for (const Case& c : cases) {
        ClearOutput();
        Play(c.Steps);
        std::vector<std::string> lines = EchoedLines();
        ASSERT_FALSE(lines.empty()) << c.What;
        EXPECT_EQ(lines.back(), c.Line) << c.What;
        EXPECT_EQ(NewestHistoryLine(), c.History ? c.History : c.Line) << c.What;
    }
}

TEST_F(LineEditorTest, RecallFromThePreviousLine) {
    struct Case {
        const char* What;
        std::vector<Step> Steps;
        const char* Line;
    } cases[] = {
        {"one character with Shift+f1", {T("D 1"), K(0x62, ModShift), Cr()}, "D 10"},
        {"right at the end acts as one character", {T("D 1"), K(KeyRight), K(KeyRight), Cr()}, "D 100"},
        {"the rest with Shift+f3", {T("D"), K(0x64, ModShift), Cr()}, "D 1000"},
        {"the end key at the end acts as the rest", {T("D 10"), C(6), Cr()}, "D 1000"},
        {"nothing when the line is longer", {T("D 10000"), K(0x62, ModShift), Cr()}, "D 10000"},
    };
    for (const Case& c : cases) {
        HostTypeLine("D 1000");
        ClearOutput();
        Play(c.Steps);
        std::vector<std::string> lines = EchoedLines();
        ASSERT_FALSE(lines.empty()) << c.What;
        EXPECT_EQ(lines.back(), c.Line) << c.What;
    }
}

TEST_F(LineEditorTest, BangRecallPutsTheLineIntoTheEditorAndASecondCrRunsIt) {
    HostTypeLine("D 100");
    HostTypeLine("JJ");
    ClearOutput();
    HostTypeLine("!D");
    // Not run yet: no echo, no message, the editor shows the recalled line.
    EXPECT_TRUE(EchoedLines().empty());
    EXPECT_EQ(HostCommandOutput().find("エラー"), std::string::npos);
    const std::vector<std::string> rows = HostCommandRows();
    EXPECT_EQ(rows.back(), ">D 100");
    HostTypeChar('\r');
    EXPECT_EQ(EchoedLines(), (std::vector<std::string>{"D 100"}));
    EXPECT_EQ(NewestHistoryLine(), "D 100");

    ClearOutput();
    HostTypeLine("!!");
    EXPECT_EQ(HostCommandRows().back(), ">D 100");
    HostTypeChar('\r');
    EXPECT_EQ(EchoedLines(), (std::vector<std::string>{"D 100"}));

    // No line begins with Q: the text stays for the user to change.
    ClearOutput();
    HostTypeLine("!Q");
    EXPECT_EQ(HostCommandRows().back(), ">!Q");
    EXPECT_TRUE(EchoedLines().empty());
}

TEST_F(LineEditorTest, HistoryWalkFindsLinesWithTheTypedPrefix) {
    const Step up = K(KeyUp, ModShift), down = K(KeyDown, ModShift);
    struct Case {
        std::vector<Step> Steps;
        const char* Line;
    } cases[] = {
        {{T("A"), up, Cr()}, "AC 2"},
        {{T("A"), up, up, Cr()}, "AA 1"},
        {{T("A"), up, up, down, Cr()}, "AC 2"},
        {{T("A"), up, up, up, Cr()}, "AA 1"},   // nothing older: the text stays
        {{up, up, Cr()}, "BB"},
        {{T("Z"), up, Cr()}, "Z"},
        {{T("A"), up, T("X"), up, Cr()}, "AC 2X"},   // typing starts a new walk
    };
    for (const Case& c : cases) {
        ResetLineEditorState();
        for (const char* line : {"AA 1", "BB", "AC 2"}) HistoryAdd(line);
        ClearOutput();
        Play(c.Steps);
        std::vector<std::string> lines = EchoedLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), c.Line);
    }
}

TEST_F(LineEditorTest, TheHistoryListTakesTheChosenLine) {
    for (const char* line : {"D 1", "X", "D 2"}) HostTypeLine(line);
    CoreHost.Requests.clear();
    // The test host delivers the entries and leaves the buffer as chosen: the
    // last line delivered, which is the newest.
    Play({T("D"), K(0x63, ModShift)});
    ASSERT_EQ(CoreHost.Requests, (std::vector<uint16_t>{ReqHistoryList}));
    EXPECT_EQ(GuiRequest.Arg1, 2u);
    EXPECT_EQ(HostCommandRows().back(), ">D 2");
    HostTypeChar('\r');
    // Nothing begins with Q: a status message instead of the list.
    CoreHost.Requests.clear();
    CoreHost.StatusWords.clear();
    Play({T("Q"), K(0x63, ModShift)});
    EXPECT_TRUE(CoreHost.Requests.empty());
    EXPECT_EQ(CoreHost.StatusWords, (std::vector<uint16_t>{0x8000 + 1 + 21}));
}

TEST_F(LineEditorTest, CompletionListsTheGlobalSymbolsThatBeginWithTheWord) {
    for (const char* name : {"_main", "_madd", "other"}) ASSERT_EQ(AddGlobalSymbol(name, 0x1000, 0), 0);
    SortSymbolsByAddress();
    // Completion on Ctrl+K for this test (no key carries it by default).
    SetCtrlKeyAction('K', KaEditComplete);
    const auto complete = [] { HostKey(0, ModCtrl, 11); };
    CoreHost.Requests.clear();
    // Two names begin with "ma": the list offers them (request 12, mode 0),
    // and the host leaves the last one delivered as chosen.
    HostTypeText("ma");
    complete();
    ASSERT_EQ(CoreHost.Requests, (std::vector<uint16_t>{ReqHistoryList}));
    EXPECT_EQ(GuiRequest.Arg0, 0u);
    EXPECT_EQ(GuiRequest.Arg1, 2u);
    EXPECT_EQ(HostCommandRows().back(), ">madd");
    const auto clearLine = [] { HostKey(0, ModCtrl, 'U' - '@'); };
    clearLine();
    // One name begins with "oth"; nothing begins with "zz": status message 1.
    HostTypeText("oth");
    complete();
    EXPECT_EQ(HostCommandRows().back(), ">other");
    clearLine();
    // Only the word before the cursor is completed; the command before it
    // stays, and so does the text after the cursor.
    HostTypeText("H oth,5");
    Play({K(KeyLeft), K(KeyLeft)});
    complete();
    EXPECT_EQ(HostCommandRows().back(), ">H other,5");
    clearLine();
    HostTypeText("H ma 2");
    Play({K(KeyLeft), K(KeyLeft)});
    complete();
    EXPECT_EQ(HostCommandRows().back(), ">H madd 2");
    clearLine();
    CoreHost.Requests.clear();
    CoreHost.StatusWords.clear();
    HostTypeText("zz");
    complete();
    EXPECT_TRUE(CoreHost.Requests.empty());
    EXPECT_EQ(CoreHost.StatusWords, (std::vector<uint16_t>{0x8000 + 1 + 21}));
}

TEST_F(LineEditorTest, QueuedTextIsDrawnOnceNotForEveryByte) {
    // A long line handed over as type-ahead text (as a host types a line it
    // already has) costs a bounded number of redraws, not one per byte.
    const std::string line = "PRINTF '" + std::string(1000, 'A') + "'";
    const uint32_t before = LineEditor.Draws;
    QueueCommandText(line.c_str(), 1);
    HostRunCore();
    EXPECT_LE(LineEditor.Draws - before, 2u);
    HostTypeChar('\r');
    ASSERT_FALSE(EchoedLines().empty());
    EXPECT_EQ(EchoedLines().front().substr(0, line.size()), line);
    EXPECT_NE(HostCommandOutput().find(line + std::string(1000, 'A')), std::string::npos);
}

TEST_F(LineEditorTest, ThePromptIgnoresEscape) {
    Play({T("AB"), T("\x1b"), T("C"), Cr()});
    EXPECT_EQ(EchoedLines().back(), "ABC");
}

// With screen output off (NLIST) the final echo of a line does not move the
// cursor, and a tab's spaces must still come to an end when the line starts
// off a tab stop: here a redraw of the command view (a scroll while the line
// is edited) moves the line behind the last text the view holds, ">NLIST".
// The child that types the line is ended by its alarm if the echo loops, and
// the test fails.
TEST_F(LineEditorTest, ATabTypedWhileScreenOutputIsOffEndsItsEcho) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            alarm(10);
            HostTypeLine("NLIST");
            HostTypeText("JJ");
            HostKey(EvLineUp);
            HostTypeLine("\tB");
            const bool taken = CoreWaitsForInput() && NewestHistoryLine() == "JJ\tB";
            std::_Exit(taken ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// EditLine with its flags, run as the core.
std::vector<std::string> EditResults;
std::vector<int> EditReturns;
int EditFlags;
char EditBuffer[EditLineMax + 1];

void EditingCore() {
    KeyState.KeyMapSet = 1;   // the editing keys as at the prompt
    AllocScreenBuffers();
    LayoutScreenPanes(KindCommand);
    SetTextCursor(1, TextScreen.Rows - 1);
    for (;;) {
        std::strcpy(EditBuffer, "100");
        const int r = EditLine(EditBuffer, 8, EditFlags);
        EditReturns.push_back(r);
        EditResults.push_back(r ? Cp932ToUtf8(EditBuffer) : "");
    }
}

TEST(EditLineTest, FlagsForInitialTextCancelAndTheMaximumLength) {
    struct Case {
        const char* What;
        int Flags;
        std::vector<Step> Steps;
        int Returned;
        const char* Line;
    } cases[] = {
        {"a typed key replaces the initial text", EditInitialText, {T("2"), Cr()}, 1, "2"},
        {"an editing code keeps the initial text", EditInitialText, {K(KeyLeft), T("2"), Cr()}, 1, "1020"},
        {"CR takes the initial text", EditInitialText, {Cr()}, 1, "100"},
        {"the history list gives an empty text", EditInitialText, {K(0x63, ModShift), T("7"), Cr()}, 1, "7"},
        {"ESC cancels", 0, {T("12"), T("\x1b")}, 0, ""},
        {"the maximum length returns at once", 0, {T("123456789")}, 1, "12345678"},
    };
    for (const Case& c : cases) {
        HostReset();   // a fresh core, whatever the tests before left
        EditResults.clear();
        EditReturns.clear();
        EditFlags = c.Flags;
        HostStartFunction(EditingCore);
        Play(c.Steps);
        ASSERT_EQ(EditReturns.size(), 1u) << c.What;
        EXPECT_EQ(EditReturns[0], c.Returned) << c.What;
        EXPECT_EQ(EditResults[0], c.Line) << c.What;
        HostShutdown();
    }
    // A line returned at its maximum length is not kept in the history.
    EXPECT_EQ(NewestHistoryLine(), "");
}

// The ring itself.
class HistoryRingTest : public ::testing::Test {
protected:
    void SetUp() override { ResetLineEditorState(); }
    void TearDown() override { ResetLineEditorState(); }
    std::vector<std::string> AllLines() {
        std::vector<std::string> lines;
        HistoryResetWalk();
        char line[EditLineMax + 1];
        while (HistoryFind(line, "", 1)) lines.insert(lines.begin(), line);
        return lines;
    }
};

TEST_F(HistoryRingTest, EmptyAndRepeatedLinesAreNotAdded) {
    HistoryAdd("");
    EXPECT_EQ(CommandHistory.NonEmpty, 0);
    HistoryAdd("D 100");
    HistoryAdd("D 100");
    HistoryAdd("E 1");
    HistoryAdd("D 100");
    EXPECT_EQ(AllLines(), (std::vector<std::string>{"D 100", "E 1", "D 100"}));
    EXPECT_EQ(CommandHistory.WriteIndex, 6 + 4 + 6);
}

TEST_F(HistoryRingTest, OverflowDropsWholeOldestLines) {
    // 30 lines of 99 bytes: 2970 bytes through a ring of 1400.
    std::vector<std::string> added;
    for (int i = 0; i < 30; ++i) {
        std::string line = "L" + std::to_string(100 + i) + std::string(94, 'a' + i % 26);
        HistoryAdd(line.c_str());
        added.push_back(line);
        std::vector<std::string> held = AllLines();
        ASSERT_FALSE(held.empty());
        // Whatever is held is the newest lines, each one whole.
        const size_t n = held.size();
        EXPECT_EQ(held, std::vector<std::string>(added.end() - static_cast<long>(n), added.end())) << i;
        EXPECT_LE(n * 99, static_cast<size_t>(HistoryRingSize));
        if (added.size() * 99 <= static_cast<size_t>(HistoryRingSize))
            EXPECT_EQ(n, added.size()) << i;
        else   // only as many dropped as the new line needed
            EXPECT_GE(n, static_cast<size_t>(HistoryRingSize / 99 - 1)) << i;
    }
}

TEST_F(HistoryRingTest, FindWalksBothWaysAndStopsAtTheEnds) {
    for (const char* line : {"D 1", "E 2", "D 3"}) HistoryAdd(line);
    char line[EditLineMax + 1];
    HistoryResetWalk();
    ASSERT_EQ(HistoryFind(line, "D", 1), 1);
    EXPECT_STREQ(line, "D 3");
    ASSERT_EQ(HistoryFind(line, "D", 1), 1);
    EXPECT_STREQ(line, "D 1");
    EXPECT_EQ(HistoryFind(line, "D", 1), 0);      // past the oldest
    EXPECT_EQ(CommandHistory.WalkIndex, CommandHistory.OldestIndex);
    ASSERT_EQ(HistoryFind(line, "", 0), 1);       // forwards from the oldest
    EXPECT_STREQ(line, "E 2");
    ASSERT_EQ(HistoryFind(line, "", 0), 1);
    EXPECT_STREQ(line, "D 3");
    EXPECT_EQ(HistoryFind(line, "", 0), 0);
    ClearHistory();
    EXPECT_EQ(HistoryFind(line, "", 1), 0);
}

}  // namespace
