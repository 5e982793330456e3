// Argument parsing: the argument scanner, the numeric evaluator behind it,
// keywords, width letters, decimal and floating arguments.
#include <gtest/gtest.h>


#include "core/argparse.h"
#include "proginfo/evaluator.h"
#include "proginfo/symbols.h"
#include "proginfo/symstore.h"

namespace {

// Puts the shared ArgParseState at the start of a new argument line. The parsers take no text
// argument: they read from Ptr and move it on, so each case must start here or it would inherit
// the last case's position and error flag. Width is left as it was.
void StartParse(const char* text, uint16_t radix = 16) {
    ArgParseState.Ptr = text;
    ArgParseState.ErrorFlag = 0;
    ArgParseState.Radix = radix;
    ArgParseState.FlashAreaLine = 0;
}

class ArgParseTest : public ::testing::Test {
protected:
    void SetUp() override { AllocSymbolTables(); }
    // ArgParseState is global and outlives the fixture, so a radix of 10 or a raised error flag
    // from one test is undone here before other tests run.
    void TearDown() override {
        ArgParseState.Radix = 16;
        ArgParseState.ErrorFlag = 0;
        ResetSymbolTables();
    }
};

struct ValueCase {
    const char* Text;
    uint16_t Radix;
    uint32_t Value;
    bool Error;
    // Null means the pointer is not checked, as in several of the failing rows.
    const char* Rest;  // what ParseValue leaves at the parse pointer
};

// Each row checks three results of one call: the value, the error flag and the place where
// scanning stopped. A failed parse must return 0, but 0 alone is no sign of failure: "10/0" and
// "7%0" give 0 with no error. A prefix overrides the radix, so "$FF" is 255 even under radix 10,
// while an underscore inside a number is skipped: "F_FF" is 0xFFF. Quoted characters pack with the
// first one highest, so 'a,b' is 0x612C62.
TEST_F(ArgParseTest, ParseValueCutsOneArgumentAndEvaluatesIt) {
    const ValueCase cases[] = {
        {"100", 16, 0x100, false, ""},
        {"100", 10, 100, false, ""},
        {"  100 200", 16, 0x100, false, " 200"},
        {"100,200", 16, 0x100, false, ",200"},
        {"100;x", 16, 0x100, false, ";x"},
        {"$FF", 10, 255, false, ""},
        {"@1010", 16, 10, false, ""},
        {"\\17", 16, 15, false, ""},
        {"_10", 16, 10, false, ""},
        {"0X1F", 10, 31, false, ""},
        {"10", 16, 16, false, ""},
        {"F_FF", 16, 0xFFF, false, ""},
        {"ABC", 16, 0xABC, false, ""},
        {"1+2*3", 16, 7, false, ""},
        {"(1+2)*3", 16, 9, false, ""},
        {"10/0", 16, 0, false, ""},
        {"7%0", 16, 0, false, ""},
        {"8>>1", 16, 4, false, ""},
        {"1<<4|1", 16, 0x11, false, ""},
        {"-1>0", 16, 1, false, ""},  // comparisons are unsigned
        {"2<3", 16, 1, false, ""},
        {"A==B", 16, 0, false, ""},
        {"!0", 16, 1, false, ""},
        {"~0", 16, 0xFFFFFFFF, false, ""},
        {"-(2)", 10, 0xFFFFFFFE, false, ""},
        {"FFFFFFFF+2", 16, 1, false, ""},  // wraps at 32 bits
        {"(1,2),3", 16, 2, false, ",3"},   // the bracket keeps the comma
        {"'a,b',3", 16, ('a' << 16) | (',' << 8) | 'b', false, ",3"},
        {"'\\n'", 16, 10, false, ""},
        {"2<3,4>1", 16, 1, false, ""},     // "<3,4>" is one group for the scanner
        {"100/H", 16, 0x100, false, "/H"}, // a radix suffix ends the argument
        {"100/d,5", 16, 0x100, false, "/d,5"},
        {"100/2", 16, 0x80, false, ""},    // "/" with any other letter divides
        {"'ab", 16, 0, true, ""},          // unclosed quote
        {"(1+2", 16, 0, true, ""},         // unclosed bracket
        {"XYZ", 16, 0, true, nullptr},     // neither symbol nor number
        {"12G", 16, 0, true, nullptr},
        {"", 16, 0, true, nullptr},
        {"1=2", 16, 0, true, nullptr},     // assignments are not numeric arguments
        {"1?2:3", 16, 0, true, nullptr},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.Text);
        StartParse(c.Text, c.Radix);
        // The call comes before the checks because it also sets the ErrorFlag and Ptr they look
        // at.
        uint32_t value = ParseValue();
        EXPECT_EQ(value, c.Value);
        EXPECT_EQ(ArgParseState.ErrorFlag != 0, c.Error);
        if (c.Rest) { EXPECT_STREQ(ArgParseState.Ptr, c.Rest); }
    }
}

TEST_F(ArgParseTest, ErrorFlagStopsFurtherParsingOfTheLine) {
    StartParse("XYZ,5");
    ParseValue();
    ASSERT_EQ(ArgParseState.ErrorFlag, 1);
    const char* at = ArgParseState.Ptr;
    // Without the raised flag this would skip the comma and return 5. With it, the call returns 0
    // and leaves the pointer alone; the next check compares addresses, not text.
    EXPECT_EQ(ParseNextValue(), 0u);
    EXPECT_EQ(ArgParseState.Ptr, at);
}

TEST_F(ArgParseTest, NextValueSkipsOneComma) {
    // The calls run on from one another. After 20 the pointer is at ",,30"; one comma is skipped
    // and the second ends an argument with nothing in it, which is an error rather than a silent
    // 0.
    StartParse("10,20,,30");
    EXPECT_EQ(ParseValue(), 0x10u);
    EXPECT_EQ(ParseNextValue(), 0x20u);
    EXPECT_EQ(ParseNextEndAddress(), 0u);  // ",," is an empty argument
    EXPECT_EQ(ArgParseState.ErrorFlag, 1);
}

TEST_F(ArgParseTest, SymbolsComeBeforeNumbers) {
    ASSERT_EQ(DefineSymbol("ABC", 5, 0), 0);
    StartParse("ABC+1");
    // The symbol's 5 plus 1 gives 6; read as a hexadecimal number the same text would give 0xABD.
    EXPECT_EQ(ParseValue(), 6u);
    StartParse("abc");  // names keep their case; this one is a number
    EXPECT_EQ(ParseValue(), 0xABCu);
    ASSERT_EQ(RemoveSymbol("ABC"), 0);
    StartParse("ABC");
    EXPECT_EQ(ParseValue(), 0xABCu);
}

TEST_F(ArgParseTest, ColonEndsAnArgumentOnlyOnAFlashAreaLine) {
    StartParse("100:200");
    // Must follow StartParse, which clears this flag.
    ArgParseState.FlashAreaLine = 1;
    EXPECT_EQ(ParseValue(), 0x100u);
    EXPECT_STREQ(ArgParseState.Ptr, ":200");
    StartParse("100:200");
    ParseValue();
    EXPECT_EQ(ArgParseState.ErrorFlag, 1);
}

TEST_F(ArgParseTest, DecimalValueKeepsTheRadixOfAMarkedNumber) {
    struct Case {
        const char* Text;
        uint32_t Value;
    } cases[] = {{"10", 10}, {" 10", 10}, {"$10", 16}, {"@10", 2}, {"0X10", 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        StartParse(c.Text, 16);
        // The line's radix is 16, yet a plain "10" reads as ten, while "$10" stays sixteen and
        // "@10" two. The radix must be 16 again afterwards, so later arguments are not read as
        // decimal.
        EXPECT_EQ(ParseDecimalValue(), c.Value);
        EXPECT_EQ(ArgParseState.Radix, 16);
        EXPECT_EQ(ArgParseState.ErrorFlag, 0);
    }
}

TEST_F(ArgParseTest, WidthSuffixAndKeywords) {
    struct Case {
        const char* Text;
        int Width;
        const char* Rest;
    } widths[] = {{"W100", 'W', "100"}, {"100", 'B', "100"}, {"l", 'L', ""}, {"sX", 'S', "X"}, {"Q", 'B', "Q"}};
    for (const Case& c : widths) {
        SCOPED_TRACE(c.Text);
        StartParse(c.Text);
        // The letter is taken in either case and returned as a capital, also in Width. With no
        // width letter the result is 'B' and nothing is consumed, so "Q" stays for the next
        // parser.
        EXPECT_EQ(ParseWidthSuffix(), c.Width);
        EXPECT_EQ(ArgParseState.Width, c.Width);
        EXPECT_STREQ(ArgParseState.Ptr, c.Rest);
    }

    StartParse("ONX");
    // A match returns 0 and moves the pointer past the keyword; a mismatch returns 1 and leaves it
    // in place, so a caller can try another keyword.
    EXPECT_EQ(MatchKeyword("ON"), 0);
    EXPECT_STREQ(ArgParseState.Ptr, "X");
    StartParse("offset");
    EXPECT_EQ(MatchKeyword("OFF"), 0);  // no word boundary
    EXPECT_STREQ(ArgParseState.Ptr, "set");
    StartParse("OF");
    EXPECT_EQ(MatchKeyword("OFF"), 1);
    EXPECT_STREQ(ArgParseState.Ptr, "OF");
    const char* text = "clrX";
    // This one works on the pointer it is given, not on ArgParseState: it returns the address
    // after the word, or null when the text is too short or differs.
    EXPECT_EQ(MatchWordPrefix("CLR", text), text + 3);
    EXPECT_EQ(MatchWordPrefix("CLR", "CL"), nullptr);
}

TEST_F(ArgParseTest, FloatValues) {
    struct Case {
        const char* Text;
        double Value;
        bool Error;
        const char* Rest;
    } cases[] = {
        {"1.5E-3", 1.5e-3, false, ""},
        {" +2.5,7", 2.5, false, ",7"},
        {"-4e2)", -400.0, false, ")"},
        {"1.5x", 0, true, nullptr},
        {"", 0, true, nullptr},
        {"1e", 0, true, nullptr},
        {"1.2.3", 0, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        StartParse(c.Text);
        // No row expects -1, so a successful parse that stored nothing would show up.
        double value = -1;
        ParseFloatValue(&value);
        EXPECT_EQ(ArgParseState.ErrorFlag != 0, c.Error);
        if (!c.Error) { EXPECT_DOUBLE_EQ(value, c.Value); }
        if (c.Rest) { EXPECT_STREQ(ArgParseState.Ptr, c.Rest); }
    }
}

TEST_F(ArgParseTest, InputEndsAndAddresses) {
    struct Case {
        const char* Text;
        bool DotOrEnd;
    } cases[] = {{"", true}, {"   ", true}, {" .", true}, {".5", true}, {"5", false}, {" x.", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        StartParse(c.Text);
        EXPECT_EQ(IsDotOrEnd(), c.DotOrEnd);
        // Runs on the pointer IsDotOrEnd left behind. For ".5" it holds only if the dot was not
        // consumed, since "5" alone is no end.
        EXPECT_EQ(IsInputEnd(), c.DotOrEnd);
    }
    // The high half is the segment and the low half the offset, compared as segment * 16 + offset:
    // 1:0 and 0:10 both give 0x10, 1:1 gives 0x11, and 0:FFFF lies just below 1000:0, which is
    // 0x10000.
    EXPECT_EQ(CompareFarAddress(0x00010000, 0x00000010), 0);  // 1:0 and 0:10 are one place
    EXPECT_EQ(CompareFarAddress(0x00010001, 0x00000010), 1);
    EXPECT_EQ(CompareFarAddress(0x0000FFFF, 0x10000000), -1);
}

}  // namespace
