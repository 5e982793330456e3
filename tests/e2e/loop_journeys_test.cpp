// Journeys of the loop around a user's own program: rebuild and reload, a
// mistyped load, a program of today's compiler defaults, a step off the end
// of main, RESET. The user's program is the reload fixture of the load tests
// (tests/proginfo/fixtures/reload/), loaded by the project as PROG.ELF.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "tests/e2e/delvaroapp.h"

namespace e2e {
namespace {

fs::path ReloadFixture(const std::string& name) {
    return fs::path(EXAMPLES_DIR) / ".." / "tests" / "proginfo" / "fixtures" / "reload" / name;
}

// Addresses in the fixture programs (v850-elf-nm).
constexpr uint32_t MainBefore = 0x104, MainAfter = 0x134;   // RELOAD1.ELF, RELOAD2.ELF
constexpr uint32_t TwiceAfter = 0x4C;                       // RELOAD2.ELF
constexpr uint32_t TwiceDwarf5 = 0x1C;                      // DWARF5.ELF

class OwnProgram : public DelvaroApp {
protected:
    void Prepare() override {
        Install("RELOAD1.ELF");
        fs::copy_file(ReloadFixture("DWARF5.ELF"), Dir / "DWARF5.ELF");
        std::string project = ReadFile(Dir / "DLVV850E2T.ZPJ");
        project.replace(project.find("SAMPLE.ELF"), 10, "PROG.ELF");
        std::ofstream(Dir / "DLVV850E2T.ZPJ", std::ios::binary) << project;
    }
    // A build of the program as PROG.ELF, newer than the one before.
    void Install(const std::string& fixture) {
        const fs::path to = Dir / "PROG.ELF";
        const bool existed = fs::exists(to);
        const auto before = existed ? fs::last_write_time(to) : fs::file_time_type{};
        fs::copy_file(ReloadFixture(fixture), to, fs::copy_options::overwrite_existing);
        if (existed && fs::last_write_time(to) <= before) fs::last_write_time(to, before + std::chrono::seconds(1));
    }
};

std::string Hex8(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

// The program rebuilt with its start-up code changed, so that every function
// moved; File → 再ﾛｰﾄﾞ reads the new program: G main stops at the new main, and
// the break point set before is at the new twice.
TEST_F(OwnProgram, ARebuildReloadedMovesMainAndTheBreakPoints) {
    EXPECT_EQ(PcOf(Command({"BP twice", "G main", "R"})), MainBefore) << See("first-main");
    Install("RELOAD2.ELF");
    Click(CodeSpot);
    Menu(FileMenu, "r");
    ASSERT_TRUE(WaitUntil([&] { return Pc() == 0; }, 10)) << "reloading puts the PC at the entry" << See("reload");
    const std::string out = Command({"BP", "G main", "R", "K"});
    Shot("rebuilt-main");
    EXPECT_EQ(PcOf(out), MainAfter) << out << See("rebuilt-main-pc");
    EXPECT_NE(out.find(Hex8(TwiceAfter)), std::string::npos) << out;
    EXPECT_NE(out.find("_main"), std::string::npos) << out;
}

// A mistyped name: the message, and the session goes on as it was.
TEST_F(OwnProgram, AMistypedLoadKeepsTheProgramAndTheBreakPoints) {
    const std::string out = Command({"BP twice", "L NOSUCH.ELF", "BP", "? table[1]"});
    Shot("mistyped-load");
    EXPECT_NE(out.find("Load NOSUCH.ELF"), std::string::npos) << out;
    EXPECT_NE(out.find("\nError"), std::string::npos) << out;
    EXPECT_NE(out.find(Hex8(0x1C)), std::string::npos) << "the break point is kept:\n" << out;
    EXPECT_NE(out.find("(int) "), std::string::npos) << "table[1] is still known:\n" << out;
    Command({"G"});
    EXPECT_TRUE(WaitUntil([&] { return Pc() == 0x1C; }, 10)) << out << See("mistyped-load-break");
}

// A program compiled with plain -g (DWARF 5): a box names the version and the
// flags to use; the symbols work.
TEST_F(OwnProgram, ADwarf5ProgramIsNamedInABoxAndItsSymbolsWork) {
    Click(CommandSpot);
    Type("L DWARF5.ELF");
    Key("Return");
    ASSERT_TRUE(WaitWindow("DELVARO ERROR", 10)) << See("no-dwarf5-box");
    Shot("dwarf5-box");
    Key("Return");
    EXPECT_TRUE(WaitUntil([&] { return !WindowShown("DELVARO ERROR"); }, 5)) << See("dwarf5-box-open");
    const std::string out = Command({"BP twice", "BP"});
    EXPECT_NE(out.find(Hex8(TwiceDwarf5)), std::string::npos) << out;
    Command({"G"});
    EXPECT_TRUE(WaitUntil([&] { return Pc() == TwiceDwarf5; }, 10)) << out << See("dwarf5-break");
}

using OwnLoop = DelvaroApp;

// P at the closing line of main: the step returns into the start-up code and
// stops at its first instruction there, in disassembly.
TEST_F(OwnLoop, AStepOffTheEndOfMainStopsAfterTheCall) {
    const std::string out = Command({"V", "G .SAMPLE.C:49", "P", "R"});
    Shot("step-off-main");
    EXPECT_EQ(PcOf(out.substr(out.rfind(">R"))), 0x14u) << out << See("step-off-main-pc");
    Click(CodeSpot);
    const std::string page = CopyPage();
    EXPECT_NE(page.find("00000014"), std::string::npos) << page << See("step-off-main-code");
}

// HELP in the command window lists the command names (no help file comes
// with the program): no box.
TEST_F(OwnLoop, HelpListsTheCommandNames) {
    const std::string out = Command({"HELP DB", "HELP"});
    Shot("help");
    EXPECT_NE(out.find("\nD DB DW DL DS DD DT"), std::string::npos) << out;
    EXPECT_NE(out.find(" UPUSH UPOP UEND "), std::string::npos) << out;
    EXPECT_FALSE(WindowShown("DELVARO")) << See("help-box");
}

// V of a source file that does not open: the message names the file.
TEST_F(OwnLoop, ASourceThatDoesNotOpenIsNamed) {
    const std::string out = Command({"V .nosuch.c:1"});
    Shot("source-not-opened");
    // The command window's text is the program's own code page: the line
    // after the command is the message, ending with the name.
    const size_t command = out.find(">V .nosuch.c:1");
    ASSERT_NE(command, std::string::npos) << out;
    const size_t message = out.find('\n', command);
    ASSERT_NE(message, std::string::npos) << out;
    const std::string line = out.substr(message + 1, out.find('\n', message + 1) - message - 1);
    EXPECT_NE(line.find(": nosuch.c"), std::string::npos) << out << See("source-not-opened");
    EXPECT_GT(line.find(": nosuch.c"), 10u) << line;
}

// RESET after a stop in main: the code window goes to the new PC.
TEST_F(OwnLoop, ResetMovesTheCodeWindowToThePc) {
    Command({"G main"});
    Click(CodeSpot);
    const std::string before = CopyPage();
    Command({"RESET"});
    Click(CodeSpot);
    std::string page;
    EXPECT_TRUE(WaitUntil([&] { return (page = CopyPage()).find("_start") != std::string::npos; }, 5))
        << "before:\n" << before << "\nafter:\n" << page << See("reset-code");
    Shot("reset-code");
    EXPECT_EQ(Pc(), 0u);
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// A folder with nothing but the user's program and the configuration: the
// debugger starts with the default layout, and the exit writes the project
// file that the next start reads.
class FirstProject : public DelvaroApp {
protected:
    void Prepare() override {
        for (const auto& e : fs::directory_iterator(Dir)) fs::remove_all(e.path());
        fs::copy_file(ReloadFixture("RELOAD1.ELF"), Dir / "MY.ELF");
        fs::copy_file(ReloadFixture("DLVV850E2T.CFG"), Dir / "DLVV850E2T.CFG");
        Arguments = {"-XG", "MY.ELF"};
        WaitForReady = false;
    }
};

TEST_F(FirstProject, StartsWithTheDefaultLayoutAndWritesTheProjectAtTheExit) {
    const std::string out = Command({"BP twice", "BP"});
    Shot("first-start");
    EXPECT_FALSE(WindowShown("DELVARO ERROR")) << See("first-start-box");
    ASSERT_TRUE(Running()) << See("first-start-ended");
    EXPECT_NE(out.find("0000001C"), std::string::npos) << "the program is loaded:\n" << out;
    EXPECT_FALSE(fs::exists(Dir / "DLVV850E2T.ZPJ"));

    Click(CommandSpot);
    Menu(FileMenu, "x");
    ASSERT_TRUE(WaitWindow("Exit DELVARO", 5)) << See("first-exit-box");
    Key("Return");
    ASSERT_TRUE(WaitUntil([&] { return !Running(); }, 15)) << See("first-exit");
    Pid = -1;
    const std::string project = ReadFile(Dir / "DLVV850E2T.ZPJ");
    EXPECT_EQ(project.rfind("%SYS\r\n", 0), 0u) << project;
    EXPECT_NE(project.find("Command Window=["), std::string::npos) << project;
    EXPECT_NE(project.find("%BRK\r\nE twice,1\r\n"), std::string::npos) << "the break point is saved:\n" << project;
    EXPECT_EQ(project.substr(project.size() - 7), "%END\r\n\x1a") << project;

    // The next start reads it: no box, the saved break points come back with BL.
    WaitForReady = true;
    StartProgram();
    const std::string again = Command({"BL"});
    Shot("second-start");
    EXPECT_FALSE(WindowShown("DELVARO ERROR")) << See("second-start-box");
    EXPECT_NE(again.find("0000001C"), std::string::npos) << again << See("second-start-bl");
}

}  // namespace
}  // namespace e2e
