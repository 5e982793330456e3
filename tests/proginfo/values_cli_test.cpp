// Program information as a user meets it in delvaro-cli, on compiled
// programs (fixtures/values.c at -O0 and -O2, fixtures/zero.c): source lines
// and static functions as addresses, 8-byte integers and signed bit fields,
// the variable listing, bad expressions, names of functions defined through
// other records, and a call chain that starts at address 0. The commands
// run from a command file so that the run loops' key polls see no input.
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

constexpr const char* AddressError = "アドレス指定が誤りです";

class ValuesCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("delvaro_values_cli_" + std::to_string(getpid()));
        fs::create_directories(dir);
        ASSERT_TRUE(fs::exists(CliPath())) << CliPath();
        std::ofstream(dir / "DLVV850E2T.CFG") << "MAP 00000000,000FFFFF\nMAP FEDE0000,FEDFFFFF\n"
                                                 "MAP FFFF0000,FFFFFFFF\nINIT_PC 00000000\nINIT_SP FEDFFFF0\n";
        for (const char* f : {"values.elf", "values_o2.elf", "zero.elf", "statics.elf"})
            fs::copy_file(fs::path(FIXTURE_DIR) / f, dir / f, fs::copy_options::overwrite_existing);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Loads the program named on the command line and runs the lines.
    CliResult Run(const std::string& program, const std::vector<std::string>& lines) {
        std::ofstream cmds(dir / "cmds.txt", std::ios::binary);
        for (const std::string& l : lines) cmds << l << "\n";
        cmds.close();
        CliResult r = RunCli(dir, "<cmds.txt\n", "-XG " + program, "HVXSIM_MODE=step:1000");
        r.Out = Plain(r.Out);
        return r;
    }
    fs::path dir;
};

TEST_F(ValuesCliTest, SourceLinesAreAddresses) {
    const CliResult r = Run("values.elf", {"D .main", "D .47", "D .VALUES.C:49", "D .fib+1", "D .99",
                                           "G .41", "BP .values.c:50", "G"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    struct Case {
        const char* Command;
        std::string Start;   // what the answer begins with
    } cases[] = {
        {"D .main", "0000024C "},          // the function's first line
        {"D .47", "0000026E "},            // a line of the default source file
        {"D .VALUES.C:49", "0000029E "},   // a file of any case and a line
        {"D .fib+1", "000000A2 "},         // a static function's line, one further
        {"D .99", std::string(" ") + AddressError},   // no code at or after the line
    };
    for (const Case& c : cases) EXPECT_EQ(Answer(r.Out, c.Command).rfind(c.Start, 0), 0u) << c.Command << "\n" << r.Out;
    EXPECT_NE(Answer(r.Out, "G .41").find("PC:0000015C"), std::string::npos) << r.Out;
    EXPECT_EQ(Answer(r.Out, "BP .values.c:50"), "");
    EXPECT_NE(Answer(r.Out, "G").find("PC:000002EE"), std::string::npos) << r.Out;
}

TEST_F(ValuesCliTest, StaticFunctionsAreAddresses) {
    // From the start-up code: the static function lives in another module.
    const CliResult r = Run("values.elf", {"D fib", "BP fib", "BP", "G"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(Answer(r.Out, "D fib").rfind("0000008C ", 0), 0u) << r.Out;
    EXPECT_EQ(Answer(r.Out, "BP fib"), "");
    EXPECT_NE(Answer(r.Out, "BP").find(" 1  E  0000008C"), std::string::npos) << r.Out;
    const std::string stop = Answer(r.Out, "G");
    EXPECT_NE(stop.find("PC:0000008C"), std::string::npos) << stop;
    EXPECT_NE(stop.find("fib(n="), std::string::npos) << stop;
}

TEST_F(ValuesCliTest, EightByteIntegersAndSignedBitFieldsShowTheirValues) {
    const CliResult r = Run("values.elf", {"? mixed", "? total", "G .41", "K", "N 10", "K", "N 16",
                                           "VAL mixed.big=-7", "VAL mixed.ubig=0xFFFFFFFF", "VAL mixed.ubig=mixed.big",
                                           "VAL mixed.small=-3", "VER"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    // The full form, every member: 8-byte values whole, signed bit fields
    // sign-extended to their type.
    EXPECT_EQ(Answer(r.Out, "? mixed"),
              "(struct Mixed) @FEDE0000 {\n"
              "  (long long)big = -5000000000 (0xFFFFFFFED5FA0E00)\n"
              "  (int)small = -5 (0xFFFFFFFB)\n"
              "  (int)wide = 33 (0x21)\n"
              "  (uint)flag = 1 (0x1)\n"
              "  (unsigned long long)ubig = 81985529216486895 (0x123456789ABCDEF)\n"
              "  (short)tail = 7 (0x7)\n"
              "}");
    EXPECT_EQ(Answer(r.Out, "? total"), "(long long) 1234567890123 (0x11F71FB04CB)");
    // Assignments: 32-bit values widen by their own sign (a number by the
    // target's); an 8-byte value is copied whole.
    EXPECT_EQ(Answer(r.Out, "VAL mixed.big=-7"), "(long long) -7 (0xFFFFFFFFFFFFFFF9)");
    EXPECT_EQ(Answer(r.Out, "VAL mixed.ubig=0xFFFFFFFF"), "(unsigned long long) 4294967295 (0xFFFFFFFF)");
    EXPECT_EQ(Answer(r.Out, "VAL mixed.ubig=mixed.big"),
              "(unsigned long long) 18446744073709551609 (0xFFFFFFFFFFFFFFF9)");
    EXPECT_EQ(Answer(r.Out, "VAL mixed.small=-3"), "(int) -3 (0xFFFFFFFD)");
    // The compact forms in the frame line: hexadecimal (a bit field by its
    // own width) and decimal.
    const std::string hex = Answer(r.Out, "K");
    EXPECT_NE(hex.find("{big=FFFFFFFED5FA0E00,small=1B,wide=21,flag=1,ubig=123456789ABCDEF,"), std::string::npos)
        << hex;
    const size_t second = r.Out.find(">K\n", r.Out.find(">N 10\n"));
    ASSERT_NE(second, std::string::npos) << r.Out;
    const std::string decimal = Answer(r.Out.substr(second), "K");
    EXPECT_NE(decimal.find("{big=-5000000000,small=-5,wide=33,flag=1,ubig=81985529216486895,"), std::string::npos)
        << decimal;
    EXPECT_NE(decimal.find("start=1234567890123)"), std::string::npos) << decimal;
    EXPECT_NE(r.Out.find(">VER\n\nDELVARO"), std::string::npos) << r.Out;   // nothing was abandoned
}

TEST_F(ValuesCliTest, EmptyPatternListsEveryVariableInView) {
    // Into a file: the listing is longer than a page.
    const CliResult r = Run("values.elf", {"G .35", ">list.txt", "?", ">", "? x?"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    std::string list;
    for (char c : Plain(ReadWholeFile(dir / "list.txt")))
        if (c != '\r') list += c;
    for (const char* line : {"\n(int) x = 4 (0x4)\n", "\n(int) y = ", "\n(struct Mixed) mixed = @FEDE0000 {\n",
                             "\n(long long) total = 1234567890123 (0x11F71FB04CB)\n"})
        EXPECT_NE(list.find(line), std::string::npos) << line << "\n---\n" << list;
    EXPECT_EQ(list.find("見つかりません"), std::string::npos) << list;
    // A pattern still selects.
    EXPECT_EQ(WithoutCodeView(Answer(r.Out, "? x?")), "\n Ｃの変数が見つかりません");
}

// A pattern lists the static locals of the function the program stopped in
// beside its locals and the file's statics; another function's static of the
// same name stays out.
TEST_F(ValuesCliTest, APatternListsTheStaticsOfTheCurrentFunction) {
    const CliResult r = Run("statics.elf", {"G .19", "? c*", "? ca*", "? calls", "G .19", "? c*"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    struct Case {
        const char* Command;
        std::vector<std::string> Shown, Absent;
    } cases[] = {
        {"? c*", {"(int) current = 1 (0x1)", "(int) calls = 41 (0x29)", "(int) cache = 7 (0x7)"}, {"= 90", "見つかりません"}},
        {"? ca*", {"(int) calls = 41 (0x29)", "(int) cache = 7 (0x7)"}, {"current", "= 90"}},
        {"? calls", {"41 (0x29)"}, {"= 90"}},
    };
    for (const Case& c : cases) {
        const std::string answer = Answer(r.Out, c.Command);
        for (const std::string& text : c.Shown) EXPECT_NE(answer.find(text), std::string::npos) << c.Command << "\n" << answer;
        for (const std::string& text : c.Absent) EXPECT_EQ(answer.find(text), std::string::npos) << c.Command << "\n" << answer;
    }
    // At the next arrival the listing shows the values of then.
    const size_t second = r.Out.rfind(">? c*\n");
    ASSERT_NE(second, std::string::npos) << r.Out;
    const std::string again = Answer(r.Out.substr(second), "? c*");
    for (const char* text : {"(int) current = 2 (0x2)", "(int) calls = 43 (0x2B)", "(int) cache = 8 (0x8)"})
        EXPECT_NE(again.find(text), std::string::npos) << text << "\n" << again;
}

TEST_F(ValuesCliTest, BadExpressionsAreTheCommandsOwnErrors) {
    // An unclosed "[" is what an unclosed "(" is; an expression that ends in
    // an operator is read no further than its text. The next command runs.
    const CliResult r = Run("values.elf", {"? mixed.small[1", "? (mixed.small", "D 100[", "D 100(",
                                           "? 1111111111111111+", "D 1111111111111111+", "VER"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(Answer(r.Out, "? mixed.small[1"), Answer(r.Out, "? (mixed.small"));
    EXPECT_EQ(Answer(r.Out, "? mixed.small[1").find("フォーマット"), std::string::npos) << r.Out;
    EXPECT_EQ(Answer(r.Out, "D 100["), std::string(" ") + AddressError);
    EXPECT_EQ(Answer(r.Out, "D 100("), std::string(" ") + AddressError);
    EXPECT_NE(Answer(r.Out, "? 1111111111111111+").find("Ｃの"), std::string::npos) << r.Out;
    EXPECT_EQ(Answer(r.Out, "D 1111111111111111+"), std::string(" ") + AddressError);
    EXPECT_NE(r.Out.find(">VER\n\nDELVARO"), std::string::npos) << r.Out;
}

TEST_F(ValuesCliTest, FunctionsDefinedThroughAnotherRecordHaveTheirNames) {
    // At -O2 the code of fib and scale is described by records that name
    // the function and its parameter only through another record.
    const CliResult r = Run("values_o2.elf", {"BP fib", "G", "K"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out.find("%%S"), std::string::npos) << r.Out;
    EXPECT_NE(Answer(r.Out, "G").find("\nfib(n=6)"), std::string::npos) << r.Out;
    EXPECT_NE(Answer(r.Out, "K").find(" fib(n=6)"), std::string::npos) << r.Out;
}

TEST_F(ValuesCliTest, AFunctionAtAddressZeroIsAFrameOfTheCallChain) {
    const CliResult r = Run("zero.elf", {"BP leaf", "G", "K", "G @"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    // Stopped at leaf's entry, its argument is still in r6: leaf(5).
    EXPECT_EQ(Answer(r.Out, "K"), " _main+1E()\n _leaf(v=5)") << r.Out;
    // "G @" stops where leaf returns to, not at a later arrival in leaf.
    EXPECT_NE(Answer(r.Out, "G @").find("PC:0000001E"), std::string::npos) << r.Out;
}

}  // namespace
