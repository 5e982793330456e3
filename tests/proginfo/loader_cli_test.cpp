// delvaro-cli with a program named on its command line: the program loads at
// the first paint, and the L command without a name offers to load it again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/proginfo/elfwriter.h"
#include "tests/proginfo/loaderfixture.h"
#include "tests/testmain/clirun.h"

namespace {

class LoaderCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("delvaro_loader_cli_" + std::to_string(getpid()));
        fs::create_directories(dir);
        ASSERT_TRUE(fs::exists(CliPath())) << CliPath();
        const fs::path examples = ProgramFile("SAMPLE.ELF").parent_path();
        for (const char* f : {"SAMPLE.ELF", "DLVV850E2T.CFG"})
            fs::copy_file(examples / f, dir / f, fs::copy_options::overwrite_existing);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(LoaderCliTest, ProgramOfTheCommandLineLoadsAtTheFirstPaint) {
    const CliResult r = RunCli(dir, "PRINTF \"&x\\n\", _fib\nL\nY\nPRINTF \"&x\\n\", _main\n", "-XG SAMPLE.ELF",
                               "HVXSIM_MODE=step:1000");
    EXPECT_EQ(r.Status, 0) << r.Err;
    // The symbols are there before the first command.
    EXPECT_NE(r.Out.find(">PRINTF \"&x\\n\", _fib\"C8"), std::string::npos) << r.Out;
    // "L" alone names the same program and asks first.
    EXPECT_NE(r.Out.find("MPLE.ELF\nSure ? (Y/N) Y\nLoad SAMPLE.ELF\n"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("Complete"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("_main\"1B0"), std::string::npos) << r.Out;
    EXPECT_EQ(r.Err.find("DELVARO"), std::string::npos) << r.Err;
}

TEST_F(LoaderCliTest, MissingProgramIsReportedAndTheDebuggerGoesOn) {
    const CliResult r = RunCli(dir, "VER\n", "-XG NOSUCH.ELF", "HVXSIM_MODE=step:1000");
    EXPECT_EQ(r.Status, 1) << r.Err;   // the load's error
    EXPECT_NE((r.Out + r.Err).find("指定ファイルがありません"), std::string::npos) << r.Out << r.Err;
    EXPECT_NE(r.Out.find(">VER\n\nDELVARO"), std::string::npos) << r.Out;
}

// A section that would run past FFFFFFFF is not written (it would go on at
// address 0), and a section outside the memory map cannot be: the load says
// so by section name and range, as an error, and writes the rest.
TEST_F(LoaderCliTest, SectionsThatCannotBeWrittenAreNamed) {
    elfwriter::Elf elf;
    elf.Sections.push_back({".text", elfwriter::ProgBits, elfwriter::FlagAlloc | elfwriter::FlagExec, 0x100,
                            std::string(16, '\x11')});
    elf.Sections.push_back({".wrap", elfwriter::ProgBits, elfwriter::FlagAlloc, 0xFFFFFFF0u, std::string(32, '\xEE')});
    elf.Sections.push_back({".far", elfwriter::ProgBits, elfwriter::FlagAlloc, 0x40000000u, std::string(16, '\x22')});
    elf.Symbols.push_back({"_start", 0x100, 0x12});
    std::ofstream(dir / "W.ELF", std::ios::binary) << elf.Build();
    const CliResult r = RunCli(dir, "DB 0,F\nDB 100,10F\n", "-XG W.ELF", "HVXSIM_MODE=step:1000");
    EXPECT_EQ(r.Status, 1) << r.Err;
    EXPECT_NE(r.Err.find("DELVARO ERROR: ターゲットのメモリに書き込めなかったセクションがあります"), std::string::npos)
        << r.Err;
    EXPECT_NE(r.Err.find(".wrap FFFFFFF0-0000000F (FFFFFFFF を越えます)"), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find(".far 40000000-4000000F (メモリマップの外)"), std::string::npos) << r.Err;
    EXPECT_EQ(r.Err.find(".text"), std::string::npos) << r.Err;
    EXPECT_EQ(r.Out.find("EE"), std::string::npos) << r.Out;   // nothing of .wrap at 0
    EXPECT_NE(r.Out.find("11 11 11 11"), std::string::npos) << r.Out;
}

TEST_F(LoaderCliTest, TheProgramIsLoadedBeforeTheStartUpMacroAndTheKeyScript) {
    // Both name the program's symbols: they run once it is loaded, the
    // start-up macro first.
    std::ofstream(dir / "init.mcr", std::ios::binary) << "BP main\n";
    std::ofstream(dir / "keys.txt", std::ios::binary) << "BP _fib\nBP\n";
    const CliResult r = RunCli(dir, "", "-KEYKEYS.TXT -XG SAMPLE.ELF", "HVXSIM_MODE=step:1000");
    EXPECT_EQ(r.Status, 0) << r.Err;
    const size_t list = r.Out.rfind(">BP\n");
    ASSERT_NE(list, std::string::npos) << r.Out;
    const std::string listing = r.Out.substr(list);
    EXPECT_NE(listing.find(" 1  E  000001B0"), std::string::npos) << r.Out;
    EXPECT_NE(listing.find(" 2  E  000000C8"), std::string::npos) << r.Out;
    EXPECT_EQ(r.Out.find("エラー"), std::string::npos) << r.Out;
    EXPECT_EQ(r.Out.find("誤り"), std::string::npos) << r.Out;
    EXPECT_LT(r.Out.find("<init.mcr"), r.Out.find(">BP _fib")) << r.Out;
}

TEST_F(LoaderCliTest, ProgramForAnotherMachineIsBadFormat) {
    // delvaro-cli itself: an ELF file, but not one for the V850.
    fs::copy_file(CliPath(), dir / "HOST.ELF", fs::copy_options::overwrite_existing);
    const CliResult r = RunCli(dir, "L HOST.ELF\nVER\n", "-XG SAMPLE.ELF", "HVXSIM_MODE=step:1000");
    EXPECT_EQ(r.Status, 1) << r.Err;
    const size_t load = r.Out.find(">L ");
    ASSERT_NE(load, std::string::npos) << r.Out;
    const std::string answer = r.Out.substr(load, r.Out.find(">VER") - load);
    // The progress line's "Error" is written over the start of the message,
    // as on the screen.
    EXPECT_NE(answer.find("情報のフォーマットが不正です"), std::string::npos) << answer;
    EXPECT_EQ(answer.find("Complete"), std::string::npos) << answer;
    EXPECT_NE(r.Out.find(">VER\n\nDELVARO"), std::string::npos) << r.Out;
}

// A source edited after the program was built shows lines the code was not
// built from: the first time its lines are shown after a load, the command
// window says so, once; an older source says nothing.
TEST_F(LoaderCliTest, ASourceNewerThanTheProgramIsNamedOnceALoad) {
    const fs::path examples = ProgramFile("SAMPLE.ELF").parent_path();
    fs::copy_file(examples / "sample.c", dir / "sample.c", fs::copy_options::overwrite_existing);
    const std::string note = "ソースファイルがプログラムより新しい: ";
    struct Case {
        const char* what;
        int sourceHoursAfter;   // the source's time against the program's
        int notes;
    };
    for (const Case& c : {Case{"edited after the build", 1, 1}, Case{"as built", -1, 0}}) {
        SCOPED_TRACE(c.what);
        fs::last_write_time(dir / "sample.c",
                            fs::last_write_time(dir / "SAMPLE.ELF") + std::chrono::hours(c.sourceHoursAfter));
        const CliResult r = RunCli(dir, "G main\nP\nV\n", "-XG SAMPLE.ELF", "HVXSIM_MODE=step:1000");
        EXPECT_EQ(r.Status, 0) << r.Err;
        size_t count = 0;
        for (size_t at = r.Out.find(note); at != std::string::npos; at = r.Out.find(note, at + 1)) ++count;
        EXPECT_EQ(count, static_cast<size_t>(c.notes)) << r.Out;
        if (c.notes) {
            // At the stop of "G main", where the source is first shown.
            const size_t at = r.Out.find(note);
            EXPECT_GT(at, r.Out.find(">G main")) << r.Out;
            EXPECT_LT(at, r.Out.find(">P")) << r.Out;
            EXPECT_NE(r.Out.find(note + "SAMPLE.C\n"), std::string::npos) << r.Out;
        }
    }
}

}  // namespace
