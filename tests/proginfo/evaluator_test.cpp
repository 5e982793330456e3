// The expression evaluator and the ? and VAL commands, over the DWARF test
// program loaded into the simulated target.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/output.h"
#include "core/argparse.h"
#include "loaderfixture.h"
#include "proginfo/evaluator.h"
#include "proginfo/types.h"
#include "proginfo/valuedisplay.h"
#include "target/memaccess.h"
#include "target/registers.h"

namespace {

// Addresses of the test program's data (tests/proginfo/fixtures/dwtypes.c).
constexpr uint32_t Nodes = 0xFEDE0010;   // struct node nodes[4], 48 bytes each
// Four nodes fill 0xC0 bytes, so the array ends exactly at Total: 0xFEDE0010 + 4 * 48 =
// 0xFEDE00D0.
constexpr uint32_t NodeSize = 48;
constexpr uint32_t Total = 0xFEDE00D0;   // word_t total
constexpr uint32_t Paint = 0xFEDE0000;   // enum colour paint

// Writes a word low byte first, then drops the cached target bytes, since GetWord and the
// evaluator could otherwise be given what was there before. A failed write ends only this
// function, with the cache left alone; the caller goes on.
void PutWord(uint32_t address, uint32_t value) {
    char bytes[4];
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
    HvxMemDesc d{1, 0, address};
    ASSERT_EQ(HvxWriteMemory(HvxHandle, &d, 4, bytes), 0);
    InvalidateTargetByteCache();
}
// Goes from the highest byte down, so the bytes 64 00 00 00 give 0x64. The cast to uint8_t keeps a
// byte of 0x80 or more from being sign-extended over the bits already gathered.
uint32_t GetWord(uint32_t address) {
    const std::string b = TargetBytes(address, 4);
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[i]);
    return v;
}

// Gives each test the same small linked list and two scalars in target memory, under the loaded
// program's names, so that the expected values in the tables can be worked out by hand from SetUp.
class EvaluatorTest : public LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        Type("L " + (std::string(FIXTURE_DIR) + "/dwarf_classic.elf"));
        // The target's memory outlives a test: clear the array first, so that
        // what an earlier test left in its grids is not read as this one's.
        for (uint32_t at = Nodes; at < Nodes + 4 * NodeSize; at += 4) PutWord(at, 0);
        // nodes[i].value = 10 i, nodes[i].next = &nodes[i + 1], flags = i.
        for (uint32_t i = 0; i < 4; ++i) {
            // Node 2, for example, starts at 0xFEDE0010 + 0x60 = 0xFEDE0070, the address that
            // nodes+2 and nodes[1].next must both show.
            const uint32_t at = Nodes + i * NodeSize;
            PutWord(at, i * 10);
            // The last node's next is null; three steps from nodes[0] therefore reach nodes[3],
            // whose value is 30.
            PutWord(at + 4, i < 3 ? at + NodeSize : 0);
            // In memory the bytes are 41 00 05 00: tag is the byte at offset 8 and code the
            // halfword at offset 10.
            PutWord(at + 8, 0x00050041);           // in.tag 'A', in.code 5
            PutWord(at + 12, i);                  // flags : 3 (bits 0..2)
        }
        PutWord(Total, 0x64);
        PutWord(Paint, 5);
    }
    struct Result {
        uint16_t Error;
        uint32_t Value;
    };
    // With assignments 0 an expression that would store is refused with 0xFFFE; 1 lets it store.
    // Value means something only when Error is 0.
    static Result Eval(const char* text, int assignments = 0) {
        ExprValue v{};
        const uint16_t error = EvalExpression(v, RegPc(), text, assignments);
        return {error, v.Value};
    }
};

// Runs EvalNumber, the parser of numeric command arguments. Its rules differ from the C
// evaluator's: _total is the symbol's address, *_total the word stored there, and a C expression
// has to stand inside VAL(). Division by zero gives 0 without an error.
TEST_F(EvaluatorTest, NumericArgumentsKeepTheirRadixMarksAndOperators) {
    struct Case {
        const char* Text;
        // The radix for digits without a mark: "10" under 16 is 16, while "_10" is decimal 10 and
        // "\17" octal 15 whatever is set here.
        uint16_t Radix;
        uint32_t Value;
        uint16_t Error;
    } cases[] = {
        {"$FF", 10, 255, 0}, {"@1010", 16, 10, 0}, {"\\17", 16, 15, 0}, {"_10", 16, 10, 0},
        {"0X1F", 10, 31, 0}, {"10", 16, 16, 0}, {"1+2*3", 10, 7, 0}, {"(1+2)*3", 10, 9, 0},
        {"10/0", 10, 0, 0}, {"1,2", 10, 2, 0}, {"8>>1", 10, 4, 0}, {"_total", 16, Total, 0},
        {"*_total", 16, 0x64, 0}, {"VAL(total+1)", 16, 0x65, 0}, {"VAL(nodes[2].value)", 16, 20, 0},
        {"_R0", 16, 0, 0}, {"1=2", 10, 0, 1}, {"(1", 10, 0, 1}, {"VAL(nodes)", 16, 0, 1},
        // Ending in an operator: an error, read no further than the text's end.
        {"1111111111111111+", 16, 0, 1}, {"_1111111111111111*", 16, 0, 1},
        // Escapes of any length wrap at 32 bits; each character keeps its low 8 bits.
        {"'\\777777777777'", 16, 0xFF, 0}, {"'\\xFFFFFFFFFFF'", 16, 0xFF, 0},
        {"'\\x123456789A'", 16, 0x9A, 0}, {"'a\\x141'", 16, 0x6141, 0}, {"'\\101\\102'", 16, 0x4142, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        // The flag and the radix are global parser state, so both are set for each row; an error
        // from the row before would otherwise count against this one.
        ArgParseState.ErrorFlag = 0;
        ArgParseState.Radix = c.Radix;
        const char* p = c.Text;
        const uint32_t value = EvalNumber(&p);
        EXPECT_EQ(ArgParseState.ErrorFlag, c.Error);
        if (!c.Error) { EXPECT_EQ(value, c.Value); }
    }
    // Leaves the shared parser state without an error and in radix 16 for whatever runs next.
    ArgParseState.ErrorFlag = 0;
    ArgParseState.Radix = 16;
}

// Here a plain name yields the variable's value, and pointer arithmetic counts in elements:
// &nodes[3]-&nodes[1] is 96 bytes / 48 = 2. A cast changes the type but leaves Value whole, so
// (char)0x141 is still 0x141; narrowing shows up only in what ? prints. The error codes tell apart
// an unknown name, a function call, a bare function name (0xFFFD) and a refused assignment
// (0xFFFE).
TEST_F(EvaluatorTest, CExpressionsOverTheProgramsTypes) {
    struct Case {
        const char* Text;
        uint32_t Value;
        uint16_t Error;
    } cases[] = {
        {"1+2*3", 7, 0}, {"(1+2)*3", 9, 0}, {"010", 8, 0}, {"0x1f", 31, 0}, {"'\\n'", 10, 0},
        {"-7/2", static_cast<uint32_t>(-3), 0}, {"-1<0", 1, 0}, {"(uint)-1>0", 1, 0},
        {"!5", 0, 0}, {"~0", 0xFFFFFFFF, 0}, {"(~0)", 0xFFFFFFFF, 0}, {"1&~0", 0, 1},
        {"3&&0", 0, 0}, {"3||0", 1, 0}, {"1?2:3", 2, 0}, {"0?2:3", 3, 0}, {"1,2", 2, 0},
        {"(char)0x141", 0x141, 0}, {"total<200 && total>0", 1, 0},
        {"total", 0x64, 0}, {"total*2", 0xC8, 0}, {"paint", 5, 0},
        {"nodes[2].value", 20, 0}, {"nodes[1].next->value", 20, 0},
        {"nodes[0].next->next->next->value", 30, 0}, {"(*nodes[1].next).value", 20, 0},
        {"nodes[3].flags", 3, 0}, {"nodes[0].in.tag", 'A', 0}, {"nodes[0].in.code", 5, 0},
        {"&nodes[1]", Nodes + NodeSize, 0}, {"&nodes[1]+1", Nodes + 2 * NodeSize, 0},
        {"&nodes[3]-&nodes[1]", 2, 0}, {"nodes+2", Nodes + 2 * NodeSize, 0},
        {"(*(nodes+2)).value", 20, 0}, {"(nodes+2)->value", 20, 0}, {"(nodes+3)-nodes", 3, 0}, {"*(int*)0xFEDE00D0", 0x64, 0},
        {"sizeof(struct node)", 48, 0}, {"sizeof nodes", 192, 0}, {"sizeof(int*)", 4, 0},
        {"(char*)&total+1", Total + 1, 0}, {"(int*)&total+1", Total + 4, 0},
        {"nodes[0].nothing", 0, 1}, {"total.value", 0, 1}, {"nosuchname", 0, EvalUnknownName},
        {"walk", 0, 0xFFFD}, {"walk(1)", 0, EvalFunctionCall}, {"(1+2", 0, 1}, {"1+2)", 0, 1},
        {"total=1", 0, 0xFFFE}, {"total++", 0, 0xFFFE}, {"1=2", 0, 0xFFFE},
        {"nodes[1", 0, 1}, {"1111111111111111+", 0, 1}, {"nodes[1].value-", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        const Result r = Eval(c.Text);
        EXPECT_EQ(r.Error, c.Error);
        if (!c.Error) { EXPECT_EQ(r.Value, c.Value); }
    }
}

// The rows run in order and build on each other: total goes 7, 10, 11, 10, and _R7 is computed
// from the _R6 set one row earlier. Postfix ++ yields the old value, 10, while memory already
// holds 11.
TEST_F(EvaluatorTest, AssignmentsWriteMemoryAndRegisters) {
    struct Case {
        const char* Text;
        uint32_t Value;        // the expression's value
        uint32_t Address;      // memory to check, 0: none
        uint32_t Word;
    } cases[] = {
        {"total=7", 7, Total, 7},
        {"total+=3", 10, Total, 10},
        {"total++", 10, Total, 11},
        {"--total", 10, Total, 10},
        {"nodes[1].value=-5", static_cast<uint32_t>(-5), Nodes + NodeSize, static_cast<uint32_t>(-5)},
        {"nodes[2].next->value=99", 99, Nodes + 3 * NodeSize, 99},
        {"nodes[1].flags=7", 7, Nodes + NodeSize + 12, 7},
        {"nodes[1].flags=9", 1, Nodes + NodeSize + 12, 1},   // masked to the field's 3 bits
        {"*(int*)0xFEDE00D0=0x1234", 0x1234, Total, 0x1234},
        {"_R6=0x55", 0x55, 0, 0},
        {"_R7=_R6*2", 0xAA, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        const Result r = Eval(c.Text, 1);
        // Stops at the first failure, because later rows depend on what this one stored.
        ASSERT_EQ(r.Error, 0);
        EXPECT_EQ(r.Value, c.Value);
        // Compares the whole word, so a bit-field store that disturbed the bits beside flags would
        // fail too.
        if (c.Address) { EXPECT_EQ(GetWord(c.Address), c.Word); }
    }
    // The register rows have no address to check, so their stores are confirmed here: 0x55 * 2 =
    // 0xAA.
    EXPECT_EQ(RegisterImage[6], 0x55u);
    EXPECT_EQ(RegisterImage[7], 0xAAu);
    EXPECT_EQ(Eval("1+2=3", 1).Error, 1);   // no location to store into
}

// Expected texts follow from SetUp's layout: nodes[1].in is 0xFEDE0040 + 8. The row grid[1] starts
// at 0xFEDE0034, so adding 1 moves one int, to 0xFEDE0038. For the casts, 70000 - 65536 = 4464 and
// 300 - 256 = 44, the code of ','.
TEST_F(EvaluatorTest, QuestionAndValShowValuesByType) {
    struct Case {
        const char* Line;
        const char* Shown;
    } cases[] = {
        {"? total", "(uint) 100 (0x64)"},
        {"? nodes[0].in.tag", "(char) 'A'   65 (0x41)"},
        {"? paint", "(enum colour) GREEN (5)"},
        {"? nodes[1].next", "(struct node*) *FEDE0070"},
        {"? &nodes[1]", "(struct node*) @FEDE0040"},
        {"? nodes[1].in", "(struct inner) @FEDE0048 {"},
        {"?  1+2", "(int) 3 (0x3)"},
        {"? nodes[0].grid[1]", "(int[3]) {"},
        // An array plus a number points at one element.
        {"? nodes+2", "(struct node*) @FEDE0070"},
        {"? nodes[0].grid[1]+1", "(int*) *FEDE0038"},
        // A number cast to a narrower type is shown in that type's width.
        {"? (unsigned short)-1", "(ushort) 65535 (0xFFFF)"},
        {"? (short)70000", "(short) 4464 (0x1170)"},
        {"? (short)-2", "(short) -2 (0xFFFE)"},
        {"? (unsigned char)300", "(uchar) ','   44 (0x2C)"},
        {"? (char)255", "(char) '\\xFF' -1 (0xFF)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Line);
        const std::string out = Type(c.Line);
        EXPECT_NE(out.find(c.Shown), std::string::npos) << out;
    }
    const std::string members = Type("? nodes[1].in");
    EXPECT_NE(members.find("(char)tag = 'A'   65 (0x41)"), std::string::npos) << members;
    EXPECT_NE(members.find("(short)code = 5 (0x5)"), std::string::npos) << members;
    // The element is 0 because SetUp clears the whole array and then fills just the first four
    // words of each node.
    const std::string grid = Type("? nodes[0].grid[1]");
    EXPECT_NE(grid.find("[2] = 0 (0x0)"), std::string::npos) << grid;
}

// The steps share total: the refused ? must leave 0x64, VAL then stores 3, and the wildcard
// listing has to show that 3. The Japanese texts looked for say "side effect", "C expression
// calculation error" and "C variable not found".
TEST_F(EvaluatorTest, ValAssignsWhereQuestionRefuses) {
    const std::string refused = Type("? total=3");
    EXPECT_NE(refused.find("副作用"), std::string::npos) << refused;
    EXPECT_EQ(GetWord(Total), 0x64u);
    const std::string done = Type("VAL total=3");
    EXPECT_NE(done.find("3 (0x3)"), std::string::npos) << done;
    EXPECT_EQ(GetWord(Total), 3u);
    const std::string bad = Type("? nosuch");
    EXPECT_NE(bad.find("Ｃの式計算エラー"), std::string::npos) << bad;
    const std::string listed = Type("? tot*");
    EXPECT_NE(listed.find("total = 3 (0x3)"), std::string::npos) << listed;
    const std::string none = Type("? zz*");
    EXPECT_NE(none.find("Ｃの変数が見つかりません"), std::string::npos) << none;
}

// A damaged type can make a structure hold itself (here struct inner's first
// member is made a struct node, which holds an inner): ? shows it to a fixed
// depth and the debugger goes on.
TEST_F(EvaluatorTest, AStructureHoldingItselfIsShownToAFixedDepth) {
    const uint32_t node = FindStructByTag("node");
    const uint32_t inner = FindStructByTag("inner");
    ASSERT_NE(node, 0u);
    TypeMemberWalk walk;
    TypeMember m;
    ASSERT_TRUE(BeginMembers(inner, walk));
    ASSERT_TRUE(NextMember(walk, m));
    // Confirms that the walk stands on tag before its type record is overwritten. The name is
    // taken by its length, not up to a terminator.
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(m.Name), m.NameLength), "tag");
    // The name points into the loaded type data itself, so stepping back over 1 + 4 + 1 + 1 bytes
    // reaches the start of the member's type reference, and writing there changes the type the
    // evaluator sees.
    uint8_t* ref = const_cast<uint8_t*>(m.Name) - 7;   // 0x83, the type, 0x82, the length
    ASSERT_EQ(ref[0], TypeRefMark);
    for (int i = 0; i < 4; ++i) ref[1 + i] = static_cast<uint8_t>(node >> (8 * i));

    // Remembers where the output stood, so that only this command's text is examined.
    const size_t before = CoreHost.CommandOutput.size();
    HostTypeLine("? nodes[1]");
    // The long display stops at page pauses, and a space continues it. The limit of 200 pages
    // keeps an endless display from hanging the test; the check below then finds a pause still
    // waiting.
    for (int pages = 0; PagePauseWaiting && pages < 200; ++pages) HostTypeChar(' ');
    const std::string out = HostPlainText(CoreHost.CommandOutput.substr(before));
    EXPECT_FALSE(PagePauseWaiting);
    // The dots mark where the display gave up going deeper.
    EXPECT_NE(out.find("..."), std::string::npos) << out.substr(0, 2000);
    EXPECT_LT(out.size(), 200000u);
    // An ordinary query must still work after the damaged type has been shown.
    EXPECT_NE(Type("? total").find("(uint) 100 (0x64)"), std::string::npos);
}

}  // namespace
