// The command interpreter at unit level: tokenizing, the definition table with
// the built-in vocabulary, keyword lookup and dispatch, statements, user symbols.
// These run outside the core, where a reported message lands in CoreErrorCode
// (message n gives n + 1) instead of the command window.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/coroutine.h"
#include "base/output.h"
#include "base/report.h"
#include "core/argparse.h"
#include "core/commandtable.h"
#include "core/guiprotocol.h"
#include "core/interpreter.h"
#include "core/macrolang.h"
#include "core/startup.h"
#include "hostlib/corehost.h"
#include "proginfo/evaluator.h"
#include "proginfo/symbols.h"
#include "proginfo/symstore.h"
#include "target/calllayer.h"

namespace {

// Runs fn under a local abort point; true when it was abandoned.
template <class F>
bool Abandoned(F fn) {
    bool entered = false;
    bool aborted = false;
    PushAbortPoint();
    SetAbortPoint([&] {
        if (entered) {
            aborted = true;
            return;
        }
        entered = true;
        fn();
    });
    PopAbortPoint();
    return aborted;
}

void SetLine(const std::string& line) {
    std::memset(CommandLine, 0, sizeof CommandLine);
    std::memcpy(CommandLine, line.data(), line.size());
}

// Executes one line as the main loop does; true when it was abandoned.
bool RunLine(const std::string& line) {
    SetLine(line);
    return Abandoned([] { ExecuteLine(); });
}

class InterpreterTest : public ::testing::Test {
protected:
    void SetUp() override {
        HostReset();   // the engine as at start-up, whatever the tests before left
        // Without a target: a connection an earlier test left open (HostReset
        // keeps it for the next core) would take "V=7" for a register write.
        TgtClose();
        SetStartupDefaults(StartupSettings);
        InitMacroStore();
        while (BuiltinDefinitionsPending()) {
            ReadCommandInput();
            ExecuteLine();
        }
        OutputState.ScreenOutput = 1;
        ArgParseState.Radix = 16;
        ArgParseState.ErrorFlag = 0;
        CoreErrorCode = 0;
        AllocSymbolTables();
    }
    void TearDown() override {
        ArgParseState.Radix = 16;
        ResetSymbolTables();
        CoreErrorCode = 0;
    }
};

std::vector<std::string> Tokens() {
    std::vector<std::string> tokens;
    for (int i = 0; i < MaxTokens && CommandArgs.Tokens[i]; ++i) tokens.emplace_back(CommandArgs.Tokens[i]);
    return tokens;
}

TEST_F(InterpreterTest, TokenizeSplitsAtTopLevelCommas) {
    struct Case {
        const char* Line;
        int Count;
        std::vector<std::string> Tokens;
    } cases[] = {
        {"D 100,200", 2, {"D 100", "200"}},
        {"  D  100 ,  200  ", 2, {"D  100", "200"}},
        {"D 'a,b',3", 2, {"D 'a,b'", "3"}},
        {"PRINTF '&d,&d\\n',%0", 2, {"PRINTF '&d,&d\\n'", "%0"}},
        {"X [a,b],[c,[d,e]]", 2, {"X [a,b]", "[c,[d,e]]"}},
        {"F [1,2]x,3", 2, {"F [1,2]x", "3"}},          // the first token may go on after a group
        {"A,,B", 3, {"A", "", "B"}},
        {",x", 2, {"", "x"}},
        {"* a, 'b", 0, {"* a, 'b"}},                  // a comment stays whole
        {"  ,", 0, {","}},
        {"D \x88\x5B,1", 2, {"D \x88\x5B", "1"}},     // a trail byte is no bracket
        // An unclosed bracket runs to the end of the line: the command reports it.
        {"? a[1", 1, {"? a[1"}},
        {"D [1,2", 1, {"D [1,2"}},
        {"   ", 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        SetLine(c.Line);
        ASSERT_FALSE(Abandoned([] { TokenizeLine(); }));
        EXPECT_EQ(CommandArgs.Count, c.Count);
        EXPECT_EQ(Tokens(), c.Tokens);
    }
}

TEST_F(InterpreterTest, TokenizeRefusesMalformedLinesWithMessage2) {
    const char* lines[] = {"D 'abc", "D 1,", "D 1,  ", "D 1,[2]x", "D 1,[2] y", "X 'a,b"};
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        CoreErrorCode = 0;
        SetLine(line);
        EXPECT_TRUE(Abandoned([] { TokenizeLine(); }));
        EXPECT_EQ(CoreErrorCode, 3);
        EXPECT_EQ(CommandArgs.Count, 0);
    }
}

TEST_F(InterpreterTest, TokenizeKeepsAtMostFortyTokens) {
    std::string line = "A";
    for (int i = 1; i <= 45; ++i) line += "," + std::to_string(i);
    SetLine(line);
    ASSERT_FALSE(Abandoned([] { TokenizeLine(); }));
    ASSERT_EQ(CommandArgs.Count, MaxTokens);
    EXPECT_STREQ(CommandArgs.Tokens[MaxTokens - 1], "39");
}

TEST_F(InterpreterTest, BuiltinsLoadAsDefinitionsInDescendingOrder) {
    ASSERT_EQ(DefinitionTable.Count, static_cast<uint32_t>(BuiltinKeywordCount + 1));
    for (uint32_t i = 0; i + 1 < DefinitionTable.Count; ++i) {
        EXPECT_GT(CompareNames(EntryName(i), EntryName(i + 1)), 0) << EntryName(i) << " / " << EntryName(i + 1);
    }
    for (const BuiltinRow& row : BuiltinVocabulary) {
        SCOPED_TRACE(row.Name);
        int32_t index = FindDefinitionExact(row.Name);
        ASSERT_GE(index, 0);
        EXPECT_EQ(static_cast<uint8_t>(EntryBody(index)[0]), row.Code);
        EXPECT_STREQ(EntryBody(index) + 1, "\r");
    }
    int32_t q = FindDefinitionExact("Q");
    ASSERT_GE(q, 0);
    EXPECT_STREQ(EntryBody(q), "EXIT %0\r");
    EXPECT_FALSE(BuiltinDefinitionsPending());
}

TEST_F(InterpreterTest, KeywordLookupTakesTheLongestPrefix) {
    struct Case {
        const char* Word;
        const char* Name;  // null: no keyword
    } cases[] = {
        {"DB100", "DB"}, {"dw100", "DW"}, {"D 100", "D"}, {"DEFINE", "DEF"}, {"#define", "#DEFINE"},
        {"ESC", "ESC"}, {"EXITNOW", "EXIT"}, {"E100", "E"}, {"RESET", "RESET"}, {"R1", "R"},
        {"PIB", "PIB"}, {"G=100", "G"}, {"}ELSEIF{ 1", "}ELSEIF{"}, {"}ELSE{", "}ELSE{"},
        {">>file", ">>"}, {">file", ">"}, {"%ZQW", "%ZQW"}, {"QUIT", "Q"}, {"JJ", nullptr}, {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Word);
        int32_t index = FindDefinition(c.Word);
        if (!c.Name) {
            EXPECT_EQ(index, -1);
            continue;
        }
        ASSERT_GE(index, 0);
        EXPECT_STREQ(EntryName(index), c.Name);
    }
}

TEST_F(InterpreterTest, BuiltinCommandsGetTheRebuiltLineAfterTheirKeyword) {
    struct Case {
        const char* Line;
        const char* Dispatched;
        int KeywordLength;
        uint16_t Error;  // CoreErrorCode: message + 1
    } cases[] = {
        {"FS 100", "FS 100", 2, 35},
        {"fs100", "FS100", 2, 35},
        {"DEFINE", "DEFINE", 3, 2},   // DEF deleting the macro "INE": not defined
        {"! 1, 2 ,3", "! 1,2,3", 1, 35},
        {"JJ", "JJ", 0, 35},
        {".", ".", 0, 35},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        CoreErrorCode = 0;
        std::strcpy(DispatcherBuffer, "sentinel");
        EXPECT_FALSE(RunLine(c.Line));
        if (c.Dispatched) {
            EXPECT_STREQ(DispatcherBuffer, c.Dispatched);
            EXPECT_EQ(ArgParseState.Ptr, DispatcherBuffer + c.KeywordLength);
        }
        EXPECT_EQ(CoreErrorCode, c.Error);
        EXPECT_EQ(InterpreterLine.PreviousLineError, 1);
        EXPECT_EQ(ArgParseState.ErrorFlag, 0);
        EXPECT_EQ(CommandRunState, 0);
    }
}

TEST_F(InterpreterTest, EmptyLinesAndCommentsDoNothing) {
    for (const char* line : {"", "   ", "\t", "* a comment, with 'quotes"}) {
        SCOPED_TRACE(line);
        std::strcpy(DispatcherBuffer, "sentinel");
        EXPECT_FALSE(RunLine(line));
        EXPECT_EQ(CoreErrorCode, 0);
        EXPECT_EQ(InterpreterLine.PreviousLineError, 0);
        EXPECT_STREQ(DispatcherBuffer, "sentinel");
    }
}

TEST_F(InterpreterTest, ErrorAtTheEndOfALineDropsTypeAhead) {
    static const char pending[] = "N 10\r";
    TypeAheadText = pending;
    RunLine("N 10");
    EXPECT_EQ(TypeAheadText, pending);
    RunLine("JJ");
    EXPECT_EQ(TypeAheadText, nullptr);
}

TEST_F(InterpreterTest, RadixCommand) {
    struct Case {
        const char* Line;
        uint16_t Radix;
        uint16_t Error;
    } cases[] = {{"N 10", 10, 0}, {"n16", 16, 0}, {"N 8", 16, 2}, {"N", 16, 2}, {"N10", 10, 0}, {"N 16x", 16, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        CoreErrorCode = 0;
        ArgParseState.Radix = 16;
        RunLine(c.Line);
        EXPECT_EQ(ArgParseState.Radix, c.Radix);
        EXPECT_EQ(CoreErrorCode, c.Error);
    }
}

TEST_F(InterpreterTest, CloseBraceWithoutIfSetsTheErrorFlagOnly) {
    EXPECT_FALSE(RunLine("}"));
    EXPECT_EQ(InterpreterLine.PreviousLineError, 1);
    EXPECT_EQ(CoreErrorCode, 0);
}

TEST_F(InterpreterTest, AssignmentsAndTheDotStatementDefineUserSymbols) {
    struct Case {
        const char* Line;
        const char* Symbol;
        bool Defined;
        uint32_t Value;
    } cases[] = {
        {"X=5", "X", true, 5},
        {"  cnt_1=10+1", "cnt_1", true, 0x11},
        {". Y = 3", "Y", true, 3},
        {".Z=$20", "Z", true, 0x20},
        {"G=100", "G", false, 0},      // the go command
        {"A==B", "A", false, 0},       // a keyword line
        {"VALUE=1", "VALUE", false, 0},
        {"X = 5", "X", false, 0},      // "=" does not follow the name directly: the X command
        {". 5X=1", "5X", false, 0},
        {"W=JUNK", "W", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        ResetSymbolTables();
        RunLine(c.Line);
        uint32_t value = 0;
        EXPECT_EQ(GetSymbolValue(c.Symbol, value) == 1, c.Defined);
        if (c.Defined) { EXPECT_EQ(value, c.Value); }
    }
    ResetSymbolTables();
    RunLine("V=7");
    CoreErrorCode = 0;
    EXPECT_FALSE(RunLine(". V=can"));
    uint32_t value = 0;
    EXPECT_EQ(GetSymbolValue("V", value), 0);
    EXPECT_EQ(CoreErrorCode, 0);
    EXPECT_TRUE(RunLine(". V=CAN"));  // no such symbol: message 1, then the statement fails
    EXPECT_EQ(CoreErrorCode, 35);
}

// Typed lines reach their row of the command table: "N 10" and "N 16" set
// the radix (the row of N), "!" has a keyword but no handler and answers
// "not supported" (message 34, CoreErrorCode 35) without changing anything.
TEST_F(InterpreterTest, TypedCommandsReachTheirHandlerOrAreNotSupported) {
    struct Case {
        const char* Line;
        uint16_t Radix;      // after the line, from 16
        int Error;           // CoreErrorCode after the line
    } cases[] = {
        {"N 10", 10, 0},
        {"N 16", 16, 0},
        {"N 8", 16, 2},      // N's own check
        {"!", 16, 35},
        {"! LS", 16, 35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Line);
        ArgParseState.Radix = 16;
        CoreErrorCode = 0;
        RunLine(c.Line);
        EXPECT_EQ(ArgParseState.Radix, c.Radix);
        EXPECT_EQ(CoreErrorCode, c.Error);
    }
}

}  // namespace
