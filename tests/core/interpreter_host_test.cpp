// The command interpreter through the test host: CoreMain loads the built-ins,
// lines are typed at the prompt, and the command window shows the results.
#include <gtest/gtest.h>

#include <string>

#include "core/argparse.h"
#include "core/interpreter.h"
#include "core/macrocall.h"
#include "core/macrolang.h"
#include "hostlib/corehost.h"

namespace {

class InterpreterHostTest : public ::testing::Test {
protected:
    void Start(const std::string& startupText = "") {
        HostStartCore(startupText);
        ASSERT_TRUE(CoreWaitsForInput());
    }
    void SetUp() override { ArgParseState.Radix = 16; }
    void TearDown() override {
        HostShutdown();
        ArgParseState.Radix = 16;
    }
    // Types the lines and returns what the command window got meanwhile (UTF-8).
    std::string Type(std::initializer_list<const char*> lines) {
        CoreHost.CommandOutput.clear();
        for (const char* line : lines) EXPECT_TRUE(HostTypeLine(line)) << line;
        return HostCommandOutput();
    }
};

TEST_F(InterpreterHostTest, BuiltinsLoadSilentlyAndThePromptFollows) {
    Start();
    EXPECT_EQ(DefinitionTable.Count, static_cast<uint32_t>(BuiltinKeywordCount + 1));
    std::string shown = HostCommandOutput();
    EXPECT_EQ(shown.find('?'), std::string::npos) << shown;
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), '>');
}

TEST_F(InterpreterHostTest, ErrorsReachTheCommandWindow) {
    struct Case {
        const char* Line;
        const char* Shown;
    } cases[] = {
        {"JJ", "コマンド エラー"},
        {"N 8", "データ指定が誤りです"},
        {".", "コマンド エラー"},
        {"D 'abc", "コマンドのフォーマットが不正です"},
        {"{DB", "マクロ名が内部コマンドと重複しています"},
        {"X=5", "シンボルを登録しました"},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Line);
        std::string shown = Type({c.Line});
        EXPECT_NE(shown.find(c.Shown), std::string::npos) << shown;
        EXPECT_TRUE(CoreWaitsForInput());
    }
    EXPECT_EQ(DefinitionTable.Count, static_cast<uint32_t>(BuiltinKeywordCount + 1));
}

TEST_F(InterpreterHostTest, UserMacrosAreDefinedCalledAndReplaced) {
    Start();
    std::string shown = Type({"{FOO", "N %0", "}"});
    EXPECT_NE(shown.find('?'), std::string::npos);  // body lines are asked for with "?"
    const uint32_t count = DefinitionTable.Count;
    const uint32_t freeAfterFirst = DefinitionTable.FreeOffset;
    EXPECT_EQ(count, static_cast<uint32_t>(BuiltinKeywordCount + 2));

    shown = Type({"FOO 10"});
    EXPECT_EQ(ArgParseState.Radix, 10);
    EXPECT_EQ(shown.find("エラー"), std::string::npos) << shown;
    Type({"foo16"});  // no word boundary: FOO with "16" as its argument
    EXPECT_EQ(ArgParseState.Radix, 16);

    Type({"{FOO", "N 10", "}"});  // replaces the body; the old text is given back
    EXPECT_EQ(DefinitionTable.Count, count);
    EXPECT_EQ(DefinitionTable.FreeOffset, freeAfterFirst);
    Type({"FOO"});
    EXPECT_EQ(ArgParseState.Radix, 10);
}

TEST_F(InterpreterHostTest, MacroArgumentsAndLookupOrder) {
    Start();
    Type({"{D1", "N %0", "}", "{SETR", "N %1%2", "}"});
    std::string shown = Type({"D1 10"});  // D1 is found before the built-in D
    EXPECT_EQ(ArgParseState.Radix, 10);
    EXPECT_EQ(shown.find("エラー"), std::string::npos) << shown;

    Type({"SETR x,[1],[6]"});  // bracketed arguments go in without their brackets
    EXPECT_EQ(ArgParseState.Radix, 16);
    Type({"SETR x,1"});  // a missing argument is empty: "N 1" is refused
    EXPECT_EQ(ArgParseState.Radix, 16);
    shown = Type({"PROF 10"});
    EXPECT_NE(shown.find("コマンド エラー"), std::string::npos) << shown;
}

TEST_F(InterpreterHostTest, NestingAndDefinitionsInsideMacrosAreRefused) {
    Start();
    std::string shown = Type({"{R1", "R1", "}", "R1"});
    EXPECT_NE(shown.find("マクロが１６レベル以上入れ子になっています"), std::string::npos) << shown;
    EXPECT_EQ(InterpreterState.MacroDepth, 0);
    EXPECT_EQ(CurrentMacroFrame, nullptr);

    shown = Type({"{OUTER", "{INNER", "}", "}", "OUTER"});
    EXPECT_NE(shown.find("マクロ内ではマクロを定義できません"), std::string::npos) << shown;
    EXPECT_EQ(FindDefinitionExact("INNER"), -1);

    Type({"N 10"});  // the core goes on normally
    EXPECT_EQ(ArgParseState.Radix, 10);
}

TEST_F(InterpreterHostTest, FullDefinitionTableRollsBackTheDefinition) {
    Start("-B,3");  // the smallest macro area: 192 bytes
    std::string shown;
    int defined = 0;
    uint32_t countBefore = 0;
    uint32_t freeBefore = 0;
    for (int i = 0; i < 40; ++i) {
        countBefore = DefinitionTable.Count;
        freeBefore = DefinitionTable.FreeOffset;
        std::string name = "{M" + std::to_string(i);
        shown = Type({name.c_str(), "N 10", "}"});
        if (shown.find("マクロ バッファがいっぱいです") != std::string::npos) break;
        ++defined;
    }
    ASSERT_GT(defined, 0);
    ASSERT_LT(defined, 40) << "the table never filled up";
    EXPECT_EQ(DefinitionTable.Count, countBefore);
    EXPECT_EQ(DefinitionTable.FreeOffset, freeBefore);
    EXPECT_EQ(FindDefinitionExact(("M" + std::to_string(defined)).c_str()), -1);
    EXPECT_LE(DefinitionTable.Count, DefinitionTable.Capacity - 2);

    Type({"N 16", "M0"});  // earlier macros still run
    EXPECT_EQ(ArgParseState.Radix, 10);
}

}  // namespace
