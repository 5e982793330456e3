// What delvaro-cli answers about values of compiled programs, compared with
// what the compiler itself made of them: float, double and 8-byte integer
// arithmetic against the results the program computed (fixtures/wide),
// structures, unions and enumerations as GCC describes them
// (fixtures/types2), and line tables with headers of one name in two
// directories, inline copies and discarded functions (fixtures/lines2).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/proginfo/clianswer.h"
#include "tests/testmain/clirun.h"

namespace fs = std::filesystem;

namespace {

// What "?" answers for a name the program does not have, for an operator
// that takes no floating operand, and for an expression it cannot compute.
constexpr const char* NoVariable = "Ｃの変数が見つかりません";
constexpr const char* FloatingOperand = "浮動小数点数には使えない演算子です";
constexpr const char* ExpressionError = "Ｃの式計算エラー";

// The value part of a "?" answer: what follows the type prefix "(...) ".
std::string ValuePart(const std::string& answer) {
    const std::string text = WithoutCodeView(answer);
    const size_t close = text.find(") ");
    if (text.rfind("(", 0) != 0 || close == std::string::npos) return "<" + text + ">";
    return text.substr(close + 2);
}

class CompiledValuesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("delvaro_compiled_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        ASSERT_TRUE(fs::exists(CliPath())) << CliPath();
        std::ofstream(dir / "DLVV850E2T.CFG") << "MAP 00000000,000FFFFF\nMAP FEDE0000,FEDFFFFF\n"
                                                 "MAP FFFF0000,FFFFFFFF\nINIT_PC 00000000\nINIT_SP FEDFFFF0\n";
    }
    void TearDown() override { fs::remove_all(dir); }

    // Copies the fixture folder's files here, loads `program` and runs the lines.
    CliResult Run(const std::string& folder, const std::string& program, const std::vector<std::string>& lines) {
        for (const auto& f : fs::directory_iterator(fs::path(FIXTURE_DIR) / folder))
            fs::copy(f.path(), dir / f.path().filename(),
                     fs::copy_options::overwrite_existing | fs::copy_options::recursive);
        std::ofstream cmds(dir / "cmds.txt", std::ios::binary);
        for (const std::string& l : lines) cmds << l << "\n";
        cmds.close();
        CliResult r = RunCli(dir, "<cmds.txt\n", "-XG " + program, "HVXSIM_MODE=step:1000");
        r.Out = Plain(r.Out);
        return r;
    }
    // An expression and the global in which the program stored C's value of it.
    struct Agreement {
        const char* Expression;
        const char* Expected;
    };
    // Runs the program to done() and compares "?" of each expression with
    // "?" of its global (the value parts: the types may differ).
    void ExpectAgreement(const std::string& folder, const std::string& program, const std::vector<Agreement>& cases) {
        std::vector<std::string> lines = {"G done"};
        for (const Agreement& c : cases) {
            lines.push_back(std::string("? ") + c.Expression);
            lines.push_back(std::string("? ") + c.Expected);
        }
        const CliResult r = Run(folder, program, lines);
        ASSERT_EQ(r.Status, 0) << r.Err;
        for (const Agreement& c : cases) {
            const std::string expected = ValuePart(Answer(r.Out, std::string("? ") + c.Expected));
            EXPECT_EQ(expected.find('<'), std::string::npos) << c.Expected << "\n" << r.Out;
            EXPECT_EQ(ValuePart(Answer(r.Out, std::string("? ") + c.Expression)), expected) << c.Expression;
        }
    }
    fs::path dir;
};

TEST_F(CompiledValuesTest, WideArithmeticAgreesWithTheCompiler) {
    // Each expression beside the global in which the program stored C's
    // result of it (fixtures/wide/wide.c).
    ExpectAgreement("wide", "wide.elf", {
        {"gf*2", "e_gf_mul2"}, {"gd+0", "e_gd_add0"}, {"gll<0", "e_gll_lt0"}, {"gll+1", "e_gll_add1"},
        {"gll/10", "e_gll_div10"}, {"-gll", "e_gll_neg"}, {"gull>>32", "e_gull_shr32"},
        {"gull%1000", "e_gull_mod1000"}, {"(int)gf", "e_int_gf"}, {"(int)gd", "e_int_gd"},
        {"gd*gf", "e_gd_mul_gf"}, {"gd/3", "e_gd_div3"}, {"gf-gi", "e_gf_sub_gi"}, {"gf>gd", "e_gf_gt_gd"},
        {"gll*gi", "e_gll_mul_gi"}, {"gll+gu", "e_gll_add_gu"}, {"gull+gi", "e_gull_add_gi"},
        {"gull>gll", "e_gull_gt_gll"}, {"gll<<4", "e_gll_shl4"}, {"gll>>3", "e_gll_shr3"},
        {"gll&0xFFFF0000FFFF", "e_gll_and"}, {"(long long)(gll^gull)", "e_gll_xor_gull"}, {"gll%7", "e_gll_mod7"},
        {"!gll", "e_not_gll"}, {"~gll", "e_compl_gll"}, {"gd+gll", "e_gd_add_gll"},
        {"(unsigned int)gull", "e_uint_gull"}, {"(long long)gd", "e_ll_gd"}, {"(double)gi", "e_double_gi"},
        {"(float)gll", "e_float_gll"}, {"gd!=0", "e_gd_ne0"}, {"(int)(gs*gf)", "e_gs_mul_gf_int"},
    });
}

TEST_F(CompiledValuesTest, WideValuesInAssignmentsConditionsAndCommandArguments) {
    const CliResult r = Run("wide", "wide.elf",
                            {"G done", "VAL gll=gll+1", "VAL gi=gd", "VAL gf=gd*2", "VAL gull+=1",
                             "? gll>0?1:2", "? gd ? 3 : 4", "? gf%2", "? gd&1", "? ~gf", "? (int)(gd*gll)",
                             "? e_gll_add1[gf]", "PRINTF '[&d]',VAL(gd*4)",
                             "IF{ VAL(gll<0)", "PRINTF '[negative]'", "}ELSE{", "PRINTF '[not negative]'", "}",
                             "IF{ VAL(gull>>63)", "PRINTF '[top bit]'", "}",
                             // Last: a failed command ends the command file.
                             "PRINTF '[&d]',VAL(gll)"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    struct Case {
        const char* Command;
        std::string Answer;   // what the answer's value part is, or an error's text
    } cases[] = {
        {"VAL gll=gll+1", "-1234567890122 (0xFFFFFEE08E04FB36)"},   // the whole value, stored and read back
        {"VAL gi=gd", "-2 (0xFFFFFFFE)"},                           // converted, not the double's bits
        {"VAL gf=gd*2", "-4.5"},
        {"VAL gull+=1", "18364758544493064721 (0xFEDCBA9876543211)"},
        {"? gll>0?1:2", "2 (0x2)"},            // the condition is the whole value
        {"? gd ? 3 : 4", "3 (0x3)"},               // -2.25: its low word is 0
    };
    for (const Case& c : cases) EXPECT_EQ(ValuePart(Answer(r.Out, c.Command)), c.Answer) << c.Command << "\n" << r.Out;
    // C takes no floating operand here, and a value that does not fit is
    // refused rather than cut.
    for (const char* refused : {"? gf%2", "? gd&1", "? ~gf", "? e_gll_add1[gf]"})
        EXPECT_NE(Answer(r.Out, refused).find(FloatingOperand), std::string::npos) << refused << "\n" << r.Out;
    EXPECT_NE(Answer(r.Out, "? (int)(gd*gll)").find(ExpressionError), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("[-9]"), std::string::npos) << r.Out;
    // gll does not fit a command's 32 bits: refused, not cut to its low word.
    EXPECT_NE(Answer(r.Out, "PRINTF '[&d]',VAL(gll)").find("エラー"), std::string::npos) << r.Out;
    // The output follows each PRINTF's echo; a branch not taken is echoed only.
    EXPECT_NE(r.Out.find("'[negative]'[negative]"), std::string::npos) << r.Out;
    EXPECT_EQ(r.Out.find("'[not negative]'[not negative]"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("'[top bit]'[top bit]"), std::string::npos) << r.Out;
}

TEST_F(CompiledValuesTest, AnonymousMembersEnumeratorsAndConstantsAgreeWithTheCompiler) {
    // Each expression beside the global in which the program stored C's
    // value of it (fixtures/control/control.c).
    ExpectAgreement("control", "control.elf", {
        // Members of anonymous structures and unions, nested ones too.
        {"loop.x", "e_x"}, {"loop.y", "e_y"}, {"loop.f", "e_f"}, {"loop.i", "e_i"}, {"loop.lo", "e_lo"},
        {"loop.wide", "e_wide"}, {"loop.deep", "e_deep"}, {"(&loop)->f", "e_f"}, {"(&loop)->deep", "e_deep"},
        // Enumerators, and casts to an enumeration.
        {"loop.mode == MODE_AUTO", "e_mode_auto"}, {"loop.mode==MODE_MANUAL", "e_mode_manual"},
        {"(int)MODE_MANUAL", "e_mode_manual_value"}, {"MODE_FAIL < MODE_OFF", "e_mode_fail_lt"},
        {"(int)(enum mode)3", "e_enum_cast"},
        // Floating constants, and integer constants with suffixes.
        {"loop.gain > 1.5", "e_gain_gt"}, {"loop.gain<1.5f", "e_gain_lt"}, {"1.0/3", "e_third"}, {"1e10", "e_big"},
        {"loop.limit * 2.5e-1", "e_limit_scaled"}, {"loop.gain/2.0f", "e_gain_half"}, {".5 + 0.0", "e_half"},
        {"3LL << 40", "e_ll"}, {"-1U", "e_u"}, {"0ULL - 1", "e_ull"}, {"-1 < 0U", "e_u_cmp"},
        {"-1LL < 0U", "e_ll_cmp"}, {"(int)(loop.x + loop.f)", "e_x_plus_f"},
    });
}

TEST_F(CompiledValuesTest, AnonymousMembersShowOnceEachInEveryReader) {
    // At the end of settle(): its local copy of the record, and the global.
    const CliResult r = Run("control", "control.elf",
                            {"G .control.c:65", "? loop", "? copy", "W ?copy", "? c->y", "? ", "? MODE_MANUAL",
                             "? (enum mode)3", "? MODE_AUTO+1", "? loop.mode*2", "? loop.gain % 2", "? ~loop.f",
                             "? done(1)", "? nosuch + 1", "? loop.nosuch", "? 1.5.3", "? 5 @ 3"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    // Every member once, each from its own offset and type: the union's
    // float and int views of one word, and the nested anonymous members.
    EXPECT_NE(Answer(r.Out, "? loop").find("{\n  (int)tag = 7 (0x7)\n  (short)x = -3 (0xFFFD)\n"
                                          "  (short)y = 12 (0xC)\n  (float)f = 2.5\n  (int)i = 1075838976 (0x40200000)\n"
                                          "  (enum mode)mode = MODE_AUTO (2)\n  (float)gain = 1.75\n"
                                          "  (double)limit = -0.125\n  (uchar)lo = '\\x81'129 (0x81)\n"
                                          "  (short)wide = 129 (0x81)\n  (int)deep = 99 (0x63)\n}"),
              std::string::npos)
        << Answer(r.Out, "? loop");
    // The local copy the same way in "?", the watch line (as far as its
    // width goes) and the local list.
    for (const char* command : {"? copy", "W ?copy", "? "}) {
        std::string answer = Answer(r.Out, command);
        if (const size_t at = answer.find("copy = "); at != std::string::npos) answer.erase(0, at);
        answer = answer.substr(0, answer.find('}'));
        const bool cut = std::string(command) == "W ?copy";
        for (const char* member : {"(int)tag = 8 ", "(short)x = -3 ", "(short)y = 9 ", "(float)f = ", "(int)i = 5 ",
                                   "(enum mode)mode = MODE_MANUAL (1)", "(uchar)lo = ", "(short)wide = -2 ",
                                   "(int)deep = 99 "}) {
            if (cut && std::string(member) == "(uchar)lo = ") break;
            const size_t first = answer.find(member);
            EXPECT_NE(first, std::string::npos) << command << ": " << member << "\n" << answer;
            EXPECT_EQ(answer.find(member, first + 1), std::string::npos) << command << ": " << member << " twice\n" << answer;
        }
    }
    EXPECT_NE(Answer(r.Out, "? c->y").find("(short) 12 (0xC)"), std::string::npos) << r.Out;
    // An enumerator, and a value no enumerator has.
    EXPECT_NE(Answer(r.Out, "? MODE_MANUAL").find("(enum mode) MODE_MANUAL (1)"), std::string::npos) << r.Out;
    EXPECT_NE(Answer(r.Out, "? (enum mode)3").find("(enum mode)  (3)"), std::string::npos) << r.Out;
    // In arithmetic an enumeration's value is an int, as C promotes it.
    EXPECT_NE(Answer(r.Out, "? MODE_AUTO+1").find("(int) 3 (0x3)"), std::string::npos) << r.Out;
    EXPECT_NE(Answer(r.Out, "? loop.mode*2").find("(int) 4 (0x4)"), std::string::npos) << r.Out;
    // What the evaluator cannot take is said as what it is.
    struct Refused {
        const char* Command;
        const char* Message;
    } refused[] = {
        {"? loop.gain % 2", FloatingOperand}, {"? ~loop.f", FloatingOperand},
        {"? done(1)", "関数呼び出しは評価できません"}, {"? nosuch + 1", NoVariable},
        {"? loop.nosuch", ExpressionError}, {"? 1.5.3", ExpressionError}, {"? 5 @ 3", ExpressionError},
    };
    for (const Refused& c : refused)
        EXPECT_NE(Answer(r.Out, c.Command).find(c.Message), std::string::npos) << c.Command << "\n" << Answer(r.Out, c.Command);
}

TEST_F(CompiledValuesTest, StructuresUnionsAndShortEnumerationsAsTheCompilerMadeThem) {
    const CliResult r = Run("types2", "types2.elf",
                            {"? gflags", "? gword", "? gblue", "? gwhite", "? ggreen", "? glow", "? gport",
                             "? gblue==200", "? gflags.count"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    struct Case {
        const char* Command;
        const char* Start;   // what the answer begins with
    } cases[] = {
        // Bit fields side by side in one word are a structure's members.
        {"? gflags", "(struct Flags) @FEDE0000 {\n  (uint)mode = 5 (0x5)\n  (uint)level = 17 (0x11)\n"
                     "  (uint)count = 200 (0xC8)\n  (uint)rest = 40000 (0x9C40)\n}"},
        {"? gword", "(union Word) @FEDE0004 {\n  (uint)whole = 287454020 (0x11223344)\n"},
        // One-byte and two-byte enumerations without negative values.
        {"? gblue", "(enum Colour) BLUE (200)"},
        {"? gwhite", "(enum Colour) WHITE (255)"},
        {"? ggreen", "(enum Colour) GREEN (127)"},
        {"? glow", "(enum Level) LOW (-2)"},
        {"? gport", "(enum Port) PORT_B (40000)"},
        {"? gblue==200", "(int) 1 (0x1)"},
        {"? gflags.count", "(uint) 200 (0xC8)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Answer(r.Out, c.Command).rfind(c.Start, 0), 0u) << c.Command << "\n" << Answer(r.Out, c.Command);
}

TEST_F(CompiledValuesTest, LineTablesKeepDirectoriesCopiesAndTheCodeAtZero) {
    // Typed lines, not a command file: the code view is printed after each U.
    for (const auto& f : fs::directory_iterator(fs::path(FIXTURE_DIR) / "lines2"))
        fs::copy(f.path(), dir / f.path().filename(), fs::copy_options::overwrite_existing | fs::copy_options::recursive);
    struct Case {
        const char* Command;
        const char* Row;   // the first source row the view shows there
    } cases[] = {
        {"U 0x3C", "  TWICE.H:0002:static inline int twice(int x) { return x * 2; }"},   // the first unit's copy
        {"U 0xC0", "  TWICE.H:0002:static inline int twice(int x) { return x * 2; }"},   // the second unit's copy
        {"U 0x2A", "  A\\CONF.H:0004:    return x + 100;         /* part A's line */"},
        {"U 0xAE", "  B\\CONF.H:0005:    return x + 200;         /* part B's line */"},
        // The start-up code at 0, not the function the linker discarded.
        {"U 0", "  CRT0.S:0005:        movhi   hi(0xFEDFFFF0), r0, sp"},
    };
    std::string input;
    for (const Case& c : cases) input += std::string(c.Command) + "\n";
    CliResult r = RunCli(dir, input + "D .a/conf.h:4\nD .b/conf.h:5\nD .conf.h:4\nD unused_a\n", "-XG lines2.elf",
                         "HVXSIM_MODE=step:1000");
    r.Out = Plain(r.Out);
    ASSERT_EQ(r.Status, 0) << r.Err;
    for (const Case& c : cases) {
        const std::string view = Answer(r.Out, c.Command);
        EXPECT_NE(view.find(std::string(c.Row) + "\n"), std::string::npos) << c.Command << "\n" << view;
        EXPECT_EQ(view.find("UNUSED"), std::string::npos) << view;
    }
    EXPECT_EQ(Answer(r.Out, "D .a/conf.h:4").rfind("0000002A ", 0), 0u) << r.Out;
    EXPECT_EQ(Answer(r.Out, "D .b/conf.h:5").rfind("000000AE ", 0), 0u) << r.Out;
    EXPECT_EQ(Answer(r.Out, "D .conf.h:4").rfind("0000002A ", 0), 0u) << r.Out;   // the first of that name
    EXPECT_EQ(Answer(r.Out, "D unused_a").rfind("00000000 ", 0), std::string::npos) << r.Out;   // no such function
}

}  // namespace
