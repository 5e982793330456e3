/*
 * Runs the definition-file preprocessor on small inputs and compares its output line by line. Most
 * tests turn a list of lines into file bytes with Dos, hand them to Preprocess and check the lines
 * that come back; expressions go straight to EvaluateCondition. What a run could not handle is
 * read afterwards from the shared Preproc state, so those checks must follow the run they are
 * about. The last two tests look at the files themselves, where opening, running and closing
 * happen in that order.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "iodeffixture.h"

namespace {

using Lines = std::vector<std::string>;

class PreprocTest : public IoDefTest {};

// A directive that was handled comes out behind "// " and inactive text comes out empty, so a line
// number in the output is also one in the input. Later directives of a chain can come out empty
// too: after "#if 1" and "#elif 1" the "#else" is blank, while after "#if 0" and "#elif 1" it
// reads "// #else". When a condition fails, as 5 = 1 does, both branches stay along with their
// "#else" and "#endif".
TEST_F(PreprocTest, ConditionalSectionsKeepOneOutputLinePerInputLine) {
    struct Case {
        const char* what;
        Lines input;
        Lines expected;
    };
    const Case cases[] = {
        {"chip symbol selects its section",
         {"#if CPUID_0083", "A", "#endif", "#if CPUID_0084", "B", "#endif", "#ifdef CPUID_0083", "C", "#endif",
          "#ifndef CPUID_0083", "D", "#endif"},
         {"// #if CPUID_0083", "A", "// #endif", "// #if CPUID_0084", "", "// #endif", "// #ifdef CPUID_0083", "C",
          "// #endif", "// #ifndef CPUID_0083", "", "// #endif"}},
        {"if elif else chain; the enclosing level governs after endif",
         {"#if 0", "a", "#elif 1", "b", "#else", "c", "#endif", "d"},
         {"// #if 0", "", "// #elif 1", "b", "// #else", "", "// #endif", "d"}},
        {"a taken branch closes the rest of the chain",
         {"#if 1", "a", "#elif 1", "b", "#else", "c", "#endif"},
         {"// #if 1", "a", "// #elif 1", "", "", "", "// #endif"}},
        {"nested if 1 inside if 0 stays inactive through its else",
         {"#if 0", "#if 1", "a", "#else", "b", "#endif", "#endif", "c"},
         {"// #if 0", "", "", "", "", "", "// #endif", "c"}},
        {"defines and expressions",
         {"#define A 2", "#if A*3 == 6", "yes", "#endif", "#if NEVER", "no", "#endif", "#define X", "#ifdef X",
          "x", "#endif", "#if X == 0", "zero", "#endif"},
         {"// #define A 2", "// #if A*3 == 6", "yes", "// #endif", "// #if NEVER", "", "// #endif", "// #define X",
          "// #ifdef X", "x", "// #endif", "// #if X == 0", "zero", "// #endif"}},
        {"definitions in inactive sections count for nothing",
         {"#if 0", "#define B 1", "#endif", "#ifdef B", "b", "#endif"},
         {"// #if 0", "", "// #endif", "// #ifdef B", "", "// #endif"}},
        {"unknown words, #if( and @# lines stay for the parser",
         {"#pragma x", "#if(A)", "  @#text", "#endif", "#endif", "after"},
         {"#pragma x", "#if(A)", "  #text", "// #endif", "// #endif", "after"}},
        {"a failed condition is undecided: its section counts as active, names show their values",
         {"#define N 5", "#if N = 1 // note", "t", "#else", "e", "#endif"},
         {"// #define N 5", "#if 5 = 1 // note", "t", "#else", "e", "#endif"}},
        {"leading blanks before # and the text after comments",
         {"  #  if 1 /* one */", "\tkept", "# endif"},
         {"//   #  if 1 /* one */", "\tkept", "// # endif"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The 83 is what makes CPUID_0083 defined in the first case; CPUID_0084 stays undefined,
        // so its section is blanked.
        EXPECT_EQ(Preprocess(Dos(c.input), 83), c.expected);
    }
}

TEST_F(PreprocTest, ConditionValues) {
    struct Case {
        const char* text;
        uint32_t value;
        bool fails;
    };
    // Arithmetic is unsigned and 32 bits wide: -1 becomes 0xFFFFFFFF and so exceeds 0, and a shift
    // by 33 is a shift by 1. A character constant packs its bytes with the first one highest, 'AB'
    // being 0x41 * 256 + 0x42. An unknown name counts as 0, and an empty expression is 0 without
    // being a failure.
    const Case cases[] = {
        {"1 + 2 * 3", 7, false},
        {"(1 + 2) * 3", 9, false},
        {"10 - 4 - 3", 3, false},          // left to right
        {"0x1F == 31 && 010 == 8", 1, false},
        {"-1 > 0", 1, false},              // unsigned comparison
        {"1 << 33", 2, false},             // shift count modulo 32
        {"0x80000000 >> 31", 1, false},
        {"~0 ^ 0xF", 0xFFFFFFF0, false},
        {"!5 || 4 & 6", 1, false},
        {"'A'", 65, false},
        {"'AB'", 0x4142, false},
        {"'\\n' + '\\x41' + '\\101'", 10 + 65 + 65, false},
        {"7 % 4 | 8", 11, false},
        {"UNDEFINED + 3", 3, false},
        {"", 0, false},
        {"1 / 0", 1, true},
        {"5 % 0", 5, true},
        {"(1 + 2", 1, true},
        {"1 = 1", 1, true},
        {"1 ! 1", 1, true},
        {"\"s\"", 0, true},
        {"''", 0, true},
        {"0x", 0, true},
        {"2 @ 3", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The value is compared for failing rows as well: 1 / 0 and 5 % 0 both return their left
        // operand. Failed is read second because the evaluation sets it.
        EXPECT_EQ(EvaluateCondition(c.text), c.value);
        EXPECT_EQ(Preproc.Failed != 0, c.fails);
    }
}

TEST_F(PreprocTest, LineEndsAndEndOfInput) {
    struct Case {
        const char* what;
        std::string bytes;
        Lines expected;
    };
    // These inputs skip Dos, since the exact line-end bytes are what is tested. The literals are
    // split after \x1a because a following b would otherwise be read as another hex digit of the
    // escape.
    const Case cases[] = {
        {"a line ends at CR LF, at a bare LF and at a bare CR", "a\nb\r\nc\rd\r\n", {"a", "b", "c", "d"}},
        {"empty lines of a file written with LF alone", "a\n\nb\n", {"a", "", "b"}},
        {"a last line without a line end is read", "a\r\nb", {"a", "b"}},
        {"a line end at the end adds no line", "a\r\nb\n", {"a", "b"}},
        {"Ctrl-Z at the start of a line ends the input", "a\r\n\x1a" "b\r\n", {"a"}},
        {"Ctrl-Z after text ends the line and then the input", "a\x1a" "b\r\n", {"a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Preprocess(c.bytes), c.expected);
    }
}

TEST_F(PreprocTest, OverlongLinesAndDeepNestingKeepTheLineCount) {
    std::string longText(1500, 'x');
    Lines input = {"a", longText, "#if 0", longText, "#endif", "b"};
    Lines out = Preprocess(Dos(input));
    ASSERT_EQ(out.size(), input.size());
    EXPECT_EQ(out[0], "a");
    EXPECT_EQ(out[1].substr(0, 15), "\"LINE TOO LONG ");
    EXPECT_EQ(out[3], "");   // inactive: still empty
    EXPECT_EQ(out[5], "b");
    EXPECT_EQ(Preproc.LongLines, std::vector<uint32_t>{2});   // the inactive one is no loss

    Lines deep;
    // 120 levels are more than the condition stack holds, and the matching number of "#endif"
    // lines must bring the nesting back to the outermost level, or "after" would not come out as
    // active text.
    for (int i = 0; i < 120; ++i) deep.push_back("#if 1");
    deep.push_back("inner");
    for (int i = 0; i < 120; ++i) deep.push_back("#endif");
    deep.push_back("after");
    out = Preprocess(Dos(deep));
    ASSERT_EQ(out.size(), deep.size());
    EXPECT_NE(Preproc.DeepLine, 0u);
    // The first #if past the stack stays in the output for the parser to name.
    EXPECT_EQ(out[Preproc.DeepLine - 1], "#if 1");
    EXPECT_EQ(out.back(), "after");
}

TEST_F(PreprocTest, FullSymbolTableIsReportedInTheOutputAndTheRunGoesOn) {
    Lines input;
    for (int i = 0; i < 101; ++i) input.push_back("#define S" + std::to_string(i) + " " + std::to_string(i));
    // S99 is the last symbol that fitted. Were it lost, the name would count as 0, the comparison
    // with 99 would be false and "kept" would be blanked.
    input.push_back("#if S99 == 99");
    input.push_back("kept");
    input.push_back("#endif");
    Lines out = Preprocess(Dos(input));
    ASSERT_EQ(out.size(), input.size());
    EXPECT_EQ(out[100], "Symbol Area Full");
    EXPECT_EQ(Preproc.SymbolFullLine, 101u);
    EXPECT_EQ(out[102], "kept");
}

TEST_F(PreprocTest, OutputIsWrittenUnderANewNameAndRenamed) {
    // Whatever lies at the output's name is replaced, never written through.
    WriteRaw("victim.txt", "precious");
    // The link target is absolute because a relative one would be resolved from the directory
    // holding the link, not from the current one.
    std::filesystem::create_symlink(std::filesystem::absolute("victim.txt"), OutputHostPath());
    Lines out = Preprocess(Dos({"x"}));
    EXPECT_EQ(out, Lines{"x"});
    EXPECT_FALSE(std::filesystem::is_symlink(OutputHostPath()));
    std::ifstream victim("victim.txt");
    std::string text((std::istreambuf_iterator<char>(victim)), {});
    EXPECT_EQ(text, "precious");
    ClosePreprocessor();
    size_t files = 0;
    for (auto& e : std::filesystem::directory_iterator(tmpDir_)) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1u);   // "ifdef$.$$$" only; no temporary left behind
}

TEST_F(PreprocTest, MissingInputFailsAndLeavesNothingBehind) {
    EXPECT_EQ(OpenPreprocessor("no-such-file.io"), -1);
    EXPECT_TRUE(std::filesystem::is_empty(tmpDir_));
    // Without TMP and TEMP the output goes to the current directory.
    unsetenv("TMP");
    WriteRaw("def.io", "a\r\n");
    ASSERT_GE(OpenPreprocessor("def.io"), 0);
    EXPECT_EQ(RunPreprocessor(), 0);
    // Checked before closing: the output must already have its final name when the run returns.
    EXPECT_TRUE(std::filesystem::exists(PreprocOutputName));
    ClosePreprocessor();
    // This output lies outside tmpDir_, so the test removes it itself.
    std::filesystem::remove(PreprocOutputName);
}

}  // namespace
