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
    const std::string out = Command({"G 1C", "? path+1", "? (path+7)->x", "? path[7].x"});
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

}  // namespace
}  // namespace e2e
