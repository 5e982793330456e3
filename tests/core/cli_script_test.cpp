// delvaro-cli running a script from a file (its standard input) against a
// program of the user's kind: a free G followed by lines that need the stop,
// a run that never stops, a step off the end of main, RESET. The program is
// the reload fixture of the load tests (tests/proginfo/fixtures/reload/).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "tests/proginfo/clianswer.h"
#include "tests/testmain/clirun.h"

namespace fs = std::filesystem;

namespace {

class CliScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("delvaro_cli_script_" + std::to_string(getpid()));
        fs::create_directories(dir);
        const fs::path fixtures = fs::path(TESTS_DIR) / "proginfo" / "fixtures" / "reload";
        fs::copy_file(fixtures / "RELOAD1.ELF", dir / "PROG.ELF", fs::copy_options::overwrite_existing);
        fs::copy_file(fixtures / "DLVV850E2T.CFG", dir / "DLVV850E2T.CFG", fs::copy_options::overwrite_existing);
        ASSERT_TRUE(fs::exists(CliPath())) << CliPath();
    }
    void TearDown() override { fs::remove_all(dir); }

    // The script on standard input; `environment` as RunCli takes it. The
    // simulated unit runs in real time unless the environment says otherwise:
    // the program's spin keeps it running far longer than a command's own
    // wait for a quick stop.
    CliResult Run(const std::string& script, const std::string& environment = "") {
        return RunCli(dir, script, "-XG PROG.ELF", environment);
    }
    fs::path dir;
};

TEST_F(CliScriptTest, LinesAfterAFreeGoWaitForTheStop) {
    const CliResult r = Run("BP finish\nG\n? counter\nK\nBC *\nBP\n");
    EXPECT_EQ(r.Status, 0) << r.Err;
    const std::string out = Plain(r.Out);
    // The value after the whole spin, the stack at the break.
    EXPECT_NE(Answer(out, "? counter").find("(int) 2000200 "), std::string::npos) << out;
    EXPECT_NE(Answer(out, "K").find("_finish(sum="), std::string::npos) << out;
    EXPECT_EQ(out.find("ターゲット実行中は使用できません"), std::string::npos) << out;
    EXPECT_EQ(Answer(out, "BP").find(" 1 "), std::string::npos) << out;   // BC * was taken
    // The stop's code view comes before the next line.
    EXPECT_LT(out.find("=>"), out.find(">? counter")) << out;
}

TEST_F(CliScriptTest, ARunStillGoingAtTheEndOfTheInputIsStopped) {
    struct Case {
        const char* What;
        const char* Script;
        const char* Environment;
    } cases[] = {
        // A free run without a break point: the program ends in its halt loop.
        {"a free run", "G\n", ""},
        // A go to an address never reached keeps its command running.
        {"a go to an address never reached", "G 12345678\n", "HVXSIM_MODE=step:1000"},
    };
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        // The end of the input's wait made short: the run never stops by itself.
        const CliResult r = Run(c.Script, std::string("DELVARO_END_WAIT=300 ") + c.Environment);
        const auto seconds =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(r.Status, 0) << c.What << "\n" << r.Err;   // not ended by the time limit
        EXPECT_LT(seconds, 30) << c.What;
        // The stop is reported with the registers: in the halt loop, or
        // wherever a slow machine (the sanitizer build) had got to by then.
        EXPECT_NE(r.Out.find("    PC:000000"), std::string::npos) << c.What << "\n" << r.Out;
    }
}

TEST_F(CliScriptTest, ASourceStepOffTheEndOfMainStopsInTheStartUpCode) {
    // At finish, in source view: out of finish, to main's closing line, out of
    // main into the start-up code, which has no line information.
    const CliResult r = Run("BP finish\nG\nBC *\nV\nP\nP\nP\nP\nR\n");
    EXPECT_EQ(r.Status, 0) << r.Err;
    const std::string out = Plain(r.Out);
    // The return lands after the call of main, shown in disassembly.
    EXPECT_NE(out.find("=>00000014 380A        MOV     r10,r7"), std::string::npos) << out;
    const std::string registers = Answer(out, "R");
    EXPECT_NE(registers.find("    PC:00000014"), std::string::npos) << registers;
}

TEST_F(CliScriptTest, ResetShowsTheCodeAtTheNewPc) {
    const CliResult r = Run("BP finish\nG\nBC *\nV\nRESET\nR\n");
    EXPECT_EQ(r.Status, 0) << r.Err;
    const std::string out = Plain(r.Out);
    const std::string reset = Answer(out, "RESET");
    EXPECT_NE(reset.find("=>00000000 "), std::string::npos) << reset;
    EXPECT_NE(Answer(out, "R").find("    PC:00000000"), std::string::npos) << out;
}

}  // namespace

namespace {

// The example's program and configuration in a directory of the test's own.
fs::path ExampleCopy(const std::string& prefix) {
    const fs::path dir = fs::temp_directory_path() / (prefix + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path examples = fs::path(TESTS_DIR) / ".." / "examples";
    for (const char* f : {"SAMPLE.ELF", "DLVV850E2T.CFG"})
        fs::copy_file(examples / f, dir / f, fs::copy_options::overwrite_existing);
    return dir;
}

// The example's program and configuration: a store through a pointer outside
// every MAP range stops the run there, as the board's bus error would; inside
// the map the store goes through.
TEST(CliMapTest, AStoreOutsideTheMapStopsTheRunAtTheStore) {
    const fs::path dir = ExampleCopy("delvaro_cli_map_");
    struct Case {
        const char* Pointer;   // r29 of the store ST.W r6,0[r29] at 2E
        const char* Run;
        bool Stops;
    } cases[] = {
        {"20000000", "T", true}, {"20000000", "G", true}, {"FEDE0100", "T", false}, {"0FFFFC", "T", false},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.Run) + " with r29 " + c.Pointer;
        const CliResult r = RunCli(dir, "R R29\n" + std::string(c.Pointer) + "\n.\nR PC\n2E\n" + c.Run + "\nR\n",
                                   "-XG SAMPLE.ELF", "HVXSIM_MODE=step:1000");
        EXPECT_EQ(r.Status, 0) << what << "\n" << r.Err;
        const std::string out = Plain(r.Out);
        const std::string registers = Answer(out, "R");
        if (c.Stops) {
            EXPECT_NE(r.Err.find("access to unmapped memory"), std::string::npos) << what << "\n" << r.Err;
            EXPECT_NE(registers.find("    PC:0000002E"), std::string::npos) << what << "\n" << out;
        } else {
            EXPECT_EQ(r.Err.find("unmapped"), std::string::npos) << what << "\n" << r.Err;
            EXPECT_NE(registers.find("    PC:00000032"), std::string::npos) << what << "\n" << out;
        }
    }
    fs::remove_all(dir);
}

// The command text of a break point shows on a line of its own, its output
// on the next: not written over its echo.
TEST(CliBreakCommandTest, TheCommandsOutputFollowsItsEcho) {
    const fs::path dir = ExampleCopy("delvaro_cli_breakcmd_");
    const CliResult r = RunCli(dir, "BP fib,1,PRINTF 'hit &d\\n',VAL(counter)\nG\n", "-XG SAMPLE.ELF",
                               "HVXSIM_MODE=step:1000");
    fs::remove_all(dir);
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(Plain(r.Out).find(">PRINTF 'hit &d\\n',VAL(counter)\nhit 0\n"), std::string::npos) << r.Out;
}

}  // namespace

namespace {

// A memory watch on a C variable is labelled with the variable, not with the
// linker's symbol at the same address (the start of .bss).
TEST(CliWatchTest, AMemoryWatchIsLabelledWithTheVariable) {
    const fs::path dir = ExampleCopy("delvaro_cli_watch_");
    const CliResult r = RunCli(dir, "W FEDE0100\n", "-XG SAMPLE.ELF", "HVXSIM_MODE=step:1000");
    fs::remove_all(dir);
    EXPECT_EQ(r.Status, 0) << r.Err;
    const std::string watch = Answer(Plain(r.Out), "W FEDE0100");
    EXPECT_NE(watch.find("FEDE0100  00  _path"), std::string::npos) << watch;
}

}  // namespace

namespace {

// A structure listing longer than a page, from a pipe: the page pauses leave
// no empty lines inside it.
TEST(CliPageTest, APagedStructureListingHasNoEmptyLines) {
    const fs::path dir = ExampleCopy("delvaro_cli_page_");
    const CliResult r = RunCli(dir, "G 1C\n? path\n", "-XG SAMPLE.ELF", "HVXSIM_MODE=step:1000");
    fs::remove_all(dir);
    EXPECT_EQ(r.Status, 0) << r.Err;
    const std::string listing = Answer(Plain(r.Out), "? path");
    EXPECT_NE(listing.find("  [7] = @FEDE0138 {\n  (int)x = 13 (0xD)\n  (int)y = 14 (0xE)\n}\n}"), std::string::npos)
        << listing;
    EXPECT_EQ(listing.find("\n\n"), std::string::npos) << listing;
}

}  // namespace

namespace {

// An empty trace is no error of the unit: TD says there is no trace data in
// the debugger's own words, and the unit's English text is not posted.
TEST(CliTraceTest, AnEmptyTraceIsNoErrorOfTheUnit) {
    const fs::path dir = ExampleCopy("delvaro_cli_trace_");
    const CliResult r = RunCli(dir, "TD\nT\nTD\n", "-XG SAMPLE.ELF", "HVXSIM_MODE=step:1000");
    fs::remove_all(dir);
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(Answer(Plain(r.Out), "TD").find("トレースデータがありません"), std::string::npos) << r.Out;
    EXPECT_EQ(r.Err.find("no trace data"), std::string::npos) << r.Err;
}

}  // namespace

namespace {

// A source file that does not open is named: the code view's status text at
// the stop, and the V command's printed message.
TEST(CliSourceTest, ASourceThatDoesNotOpenIsNamed) {
    const fs::path dir = ExampleCopy("delvaro_cli_nosource_");
    // The debug information names the examples directory as where the
    // program was compiled: a directory that is not there instead.
    {
        std::ifstream in(dir / "SAMPLE.ELF", std::ios::binary);
        std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string compiledIn("/examples\0", 10);
        const size_t at = image.find(compiledIn);
        ASSERT_NE(at, std::string::npos);
        image.replace(at, compiledIn.size(), std::string("/nosuchdi\0", 10));
        std::ofstream(dir / "SAMPLE.ELF", std::ios::binary | std::ios::trunc) << image;
    }
    const CliResult r = RunCli(dir, "G main\nV\nV .nosuch.c:1\n", "-XG SAMPLE.ELF", "HVXSIM_MODE=step:1000");
    fs::remove_all(dir);
    EXPECT_EQ(r.Status, 0) << r.Err;
    const std::string all = Plain(r.Out) + r.Err;
    for (const char* name : {"SAMPLE.C", "nosuch.c"})
        EXPECT_NE(all.find(std::string("ソースファイルがオープンできません: ") + name), std::string::npos) << name << "\n" << all;
}

}  // namespace

namespace {

// ESC (Ctrl-C) breaking off a long source step, a step over a call that
// spins: the code view stays in source view, on the line the PC is in, and
// the stop is reported with the registers and the frame.
TEST_F(CliScriptTest, ABrokenOffSourceStepStaysInSourceViewAndReportsTheStop) {
    // The spin's rounds raised to 0x7F1E8480 (the high byte of the call's
    // MOV immediate): it outlasts the half second before Ctrl-C.
    const CliResult r =
        RunCliInterrupted(dir, "V\nG .39\nFB 17D,17D,7F\nPRINTF '[&d]\\n',1\nP\nR\n", "[1]", 1, "-XG PROG.ELF");
    EXPECT_EQ(r.Status, 0) << r.Err;
    const std::string out = Plain(r.Out);
    const std::string step = Answer(out, "P");
    // Stopped in spin's loop, in its source.
    EXPECT_NE(step.find("    PC:000000"), std::string::npos) << step;
    EXPECT_TRUE(std::regex_search(step, std::regex("=>00(22|23)\\|"))) << step;
    EXPECT_EQ(step.find("=>000000"), std::string::npos) << step;
}

}  // namespace

namespace {

// A command file's lines after a free G run once the target stopped: the
// value after the whole spin, no refusal, no pause of the running target;
// Ctrl-C while the file waits stops the run and the file.
TEST_F(CliScriptTest, TheLinesOfACommandFileAfterAFreeGoWaitForTheStop) {
    std::ofstream(dir / "AFTERGO.MCR", std::ios::binary) << "G\r\n? counter\r\nBC *\r\nBP\r\n";
    const CliResult r = Run("BP finish\n<AFTERGO.MCR\n");
    EXPECT_EQ(r.Status, 0) << r.Err;
    const std::string out = Plain(r.Out);
    EXPECT_NE(Answer(out, "? counter").find("(int) 2000200 "), std::string::npos) << out;
    EXPECT_EQ(out.find("ターゲット実行中は使用できません"), std::string::npos) << out;
    EXPECT_EQ(r.Err.find("CPU STOP"), std::string::npos) << r.Err;
    EXPECT_EQ(Answer(out, "BP").find(" 1 "), std::string::npos) << out;   // BC * was taken

    // No break point: the run would not end; Ctrl-C stops it and the file.
    std::ofstream(dir / "FOREVER.MCR", std::ios::binary) << "PRINTF '[&d]\\n',1\r\nG\r\nPRINTF '[&d]\\n',2\r\n";
    const auto start = std::chrono::steady_clock::now();
    const CliResult broken = RunCliInterrupted(dir, "<FOREVER.MCR\nR\n", "[1]", 1, "-XG PROG.ELF");
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(broken.Status, 0) << broken.Err;
    const std::string brokenOut = Plain(broken.Out);
    EXPECT_EQ(brokenOut.find("[2]"), std::string::npos) << brokenOut;
    EXPECT_NE(Answer(brokenOut, "R").find("    PC:"), std::string::npos) << brokenOut;
    EXPECT_LT(seconds, 5) << "the run went on to the end of the input's wait";

    // The file is the input's last line: while it waits for its run, its
    // lines are not at an end, so the end of the input's wait (made 300 ms
    // here) does not break the run; the Ctrl-C after 1.5 s does.
    setenv("DELVARO_END_WAIT", "300", 1);
    const CliResult last = RunCliInterrupted(dir, "<FOREVER.MCR\n", "[1]", 1, "-XG PROG.ELF", 1500);
    unsetenv("DELVARO_END_WAIT");
    EXPECT_EQ(last.Status, 0) << last.Err;
    EXPECT_EQ(last.Interrupts, 1) << "the end of the input broke the command file's run\n" << Plain(last.Out);
    EXPECT_EQ(Plain(last.Out).find("[2]"), std::string::npos) << Plain(last.Out);
}

}  // namespace
