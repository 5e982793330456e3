// Journeys through the command window: commands typed as a user types them
// into the built delvaro on the example, their answers read back from the
// window's redirection file and seen on the screen.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/e2e/delvaroapp.h"

namespace e2e {
namespace {

using CommandJourney = DelvaroApp;

// A number cast to a narrower type shows that type's value in the command
// window: the decimal and the hexadecimal form agree.
TEST_F(CommandJourney, QuestionShowsACastNumberInItsTypesWidth) {
    const std::string out = Command({"? (short)70000", "? (unsigned short)-1", "? (unsigned char)300"});
    Shot("cast-values");
    EXPECT_NE(out.find("(short) 4464 (0x1170)"), std::string::npos) << out << See("short");
    EXPECT_NE(out.find("(ushort) 65535 (0xFFFF)"), std::string::npos) << out << See("ushort");
    EXPECT_NE(out.find("   44 (0x2C)"), std::string::npos) << out << See("uchar");
}

// An array plus a number points at one element of it, so -> reaches that
// element's member; the listing does not run past the array's end.
TEST_F(CommandJourney, AnArrayPlusANumberIsAPointerToOneElement) {
    // The run to the end first, with time for a loaded machine: the values
    // are read once it has stopped.
    ASSERT_FALSE(Command({"G 1C"}, 90).empty());
    const std::string out = Command({"? path+1", "? (path+7)->x", "? path[7].x"});
    Shot("array-plus-number");
    EXPECT_NE(out.find("(struct point*) @FEDE0108"), std::string::npos) << out << See("path-plus-one");
    // fib(7), reached through the pointer and through the index alike.
    const size_t first = out.find("(int) 13 (0xD)");
    EXPECT_NE(first, std::string::npos) << out << See("member-through-pointer");
    EXPECT_NE(out.rfind("(int) 13 (0xD)"), first) << out << See("member-through-index");
}

// Memory and image commands at the edges of the example's map: a move over
// most of the address space, records outside the map or past 4 GB, and a
// write of the whole 4 GB all end with the map error at once, and the window
// goes on answering.
TEST_F(CommandJourney, MemoryCommandsEndAtTheEdgesOfTheMap) {
    std::ofstream(Dir / "FAR.S", std::ios::binary) << "S30950000000010203049C\r\nS70500000000FA\r\n";
    std::ofstream(Dir / "TOP.S", std::ios::binary) << "S311FFFFFFF80102030405060708090A0B0CAB\r\nS70500000000FA\r\n";
    const std::string before = Command({"D 0,F"});
    // The error line is the window's own (not in the redirected output): the
    // page shows it under each command's line.
    for (const std::string line : {"M 10,FFFFFFFF,FFFFFFFF", "RD FAR.S", "RD TOP.S", "WR ALL.BIN,0,FFFFFFFF"}) {
        const std::string out = Command({line}, 30);
        EXPECT_EQ(out.find("Complete"), std::string::npos) << out << See("no-complete");
        Click(CommandSpot);
        std::string page;
        EXPECT_TRUE(WaitUntil(
            [&] {
                page = CopyPage();
                const size_t at = page.rfind(">" + line);
                return at != std::string::npos && page.find("バス／アドレス／マップエラー", at) != std::string::npos;
            },
            10))
            << page << See("map-error");
    }
    Shot("memory-edges");
    EXPECT_FALSE(fs::exists(Dir / "ALL.BIN"));
    // The reset vector is as it was, and the debugger answers.
    const std::string after = Command({"D 0,F"});
    EXPECT_EQ(after.substr(after.find("00000000")), before.substr(before.find("00000000"))) << after;
}

// The Enter that ends a command line is let go while the command runs: WAIT
// and the page pause of a long listing still wait for the user's next key.
TEST_F(CommandJourney, WaitAndAListingsPagePauseWaitForAKey) {
    // WAIT takes the first letter typed after it as its key: the line after
    // it is no PRINTF then (its "P" went to WAIT) and prints no "[5]".
    const std::string waited = Command({"WAIT", "PRINTF '[&d]',5", "PRINTF '[&d]',6"});
    Shot("wait");
    EXPECT_EQ(waited.find("[5]"), std::string::npos) << waited << See("wait-ended-alone");
    EXPECT_NE(waited.find("[6]"), std::string::npos) << waited << See("wait-over");

    // X lists the example's symbols over more than a page of the command
    // window: the listing stops at the pause prompt until a key comes.
    Click(CommandSpot);
    Type("X");
    Key("Return");
    Settle(1000);
    Shot("page-pause");
    // ESC at the pause ends the listing there: the page shows its first
    // symbols, not _main near its end.
    Key("Escape");
    Settle(500);
    const std::string page = CopyPage();
    EXPECT_NE(page.find("_counter"), std::string::npos) << page << See("listing-start");
    EXPECT_EQ(page.find("_main"), std::string::npos) << page << See("listed-past-the-pause");
    const std::string after = Command({"PRINTF '[&d]',7"});
    EXPECT_NE(after.find("[7]"), std::string::npos) << after << See("prompt-after-pause");
}

// Programs of the user's own, compiled by GCC (the fixtures of the program
// information tests), loaded beside the example.
class CompiledProgramJourney : public DelvaroApp {
protected:
    void Prepare() override {
        const fs::path fixtures = fs::path(EXAMPLES_DIR) / ".." / "tests" / "proginfo" / "fixtures";
        for (const char* folder : {"wide", "types2", "lines2"})
            fs::copy(fixtures / folder, Dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
};

// Float, double and 8-byte values are computed in their own width, as the
// program itself computed them (its e_ globals); long character escapes
// wrap instead of overflowing.
TEST_F(CompiledProgramJourney, WideArithmeticShowsWhatTheCompilerComputed) {
    Command({"L WIDE.ELF", "BP done", "G"});
    // The program runs to done(): what it computed is in place then.
    EXPECT_NE(WaitPcMoved(0), 0u) << See("not-at-done");
    std::string out;
    for (char c : Command({"? gf*2", "? gd+0", "? gll<0", "? gll+1", "? gll/10", "? -gll", "? gull>>32",
                           "? gull%1000", "? (int)gf", "? e_gll_div10", "H '\\777777777777'",
                           "? '\\xFFFFFFFFFFF'"}))
        if (c != '\r') out += c;
    Shot("wide-arithmetic");
    for (const char* value : {"(float) 3\n", "(double) -2.25\n", "(int) 1 (0x1)\n",
                              "(long long) -1234567890122 (0xFFFFFEE08E04FB36)", "(long long) 1234567890123 (0x11F71FB04CB)",
                              "(unsigned long long) 4275878552 (0xFEDCBA98)", "(unsigned long long) 720 (0x2D0)",
                              "(int) 255 (0xFF)", "000000FF"})
        EXPECT_NE(out.find(value), std::string::npos) << value << "\n" << out << See("wide-value");
    // gll/10 as the program computed it: the same text twice.
    const std::string tenth = "(long long) -123456789012 (0xFFFFFFE34166E5EC)";
    const size_t first = out.find(tenth);
    EXPECT_NE(first, std::string::npos) << out << See("gll-tenth");
    EXPECT_NE(out.rfind(tenth), first) << out << See("gll-tenth-expected");
    EXPECT_EQ(out.find("inf"), std::string::npos) << out;
    EXPECT_EQ(out.find("nan"), std::string::npos) << out;
}

// A structure of bit fields in one word is a structure, a one-byte
// enumeration holds values above 127 by name, and headers of one name from
// two directories show their own lines.
TEST_F(CompiledProgramJourney, TypesAndLinesAsTheCompilerDescribedThem) {
    const std::string out = Command({"L TYPES2.ELF", "? gflags", "? gword", "? gblue", "? gwhite",
                                     "L LINES2.ELF", "D .a/conf.h:4", "D .b/conf.h:5"});
    Shot("types-and-lines");
    for (const char* value : {"(struct Flags) @FEDE0000 {", "(union Word) @FEDE0004 {", "(enum Colour) BLUE (200)",
                              "(enum Colour) WHITE (255)", "\n0000002A ", "\n000000AE "})
        EXPECT_NE(out.find(value), std::string::npos) << value << "\n" << out << See("type-or-line");
    // The second unit's copy of the header function has its source line in
    // the code view, and so has the start-up code at address 0.
    Command({"U 0xC0"});
    Click(CodeSpot);
    std::string page = CopyPage();
    Shot("second-copy");
    EXPECT_NE(page.find("TWICE.H:0002:static inline int twice"), std::string::npos) << page << See("second-copy-source");
    Command({"U 0xAE"});
    Click(CodeSpot);
    page = CopyPage();
    EXPECT_NE(page.find("return x + 200;"), std::string::npos) << page << See("b-conf-source");
    Command({"U 0"});
    Click(CodeSpot);
    page = CopyPage();
    Shot("code-at-zero");
    EXPECT_NE(page.find("CRT0.S:0005:"), std::string::npos) << page << See("start-up-source");
}

// The one int quotient that does not fit, INT_MIN / -1, wraps to INT_MIN as
// the unit's division gives it; its remainder is 0.
TEST_F(CommandJourney, IntMinDividedByMinusOneWrapsToIntMin) {
    const std::string quotient = Command({"? (int)0x80000000/-1"});
    EXPECT_NE(quotient.find("(int) -2147483648 (0x80000000)"), std::string::npos) << quotient << See("quotient");
    const std::string remainder = Command({"? (int)0x80000000%-1"});
    EXPECT_NE(remainder.find("(int) 0 (0x0)"), std::string::npos) << remainder << See("remainder");
}

}  // namespace
}  // namespace e2e
