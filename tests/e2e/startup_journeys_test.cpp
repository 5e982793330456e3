// Journeys of starting the debugger and loading a program: the start with
// the example's project file (damaged, without its %SYS section, naming a
// program that is not there), the first start in a folder without a project,
// and loading the user's own program: rebuilt and reloaded, mistyped, built
// with today's compiler defaults. The user's program is the reload fixture of
// the load tests (tests/proginfo/fixtures/reload/), loaded by the project as
// PROG.ELF.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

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

// The user's own program as the project's PROG.ELF, and a DWARF 5 build of
// it beside.
class LoadOwnProgram : public DelvaroApp {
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

// The program rebuilt with its start-up code changed, so that every function
// moved; File → 再ﾛｰﾄﾞ reads the new program: G main stops at the new main, and
// the break point set before is at the new twice.
TEST_F(LoadOwnProgram, ARebuildReloadedMovesMainAndTheBreakPoints) {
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
TEST_F(LoadOwnProgram, AMistypedLoadKeepsTheProgramAndTheBreakPoints) {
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
TEST_F(LoadOwnProgram, ADwarf5ProgramIsNamedInABoxAndItsSymbolsWork) {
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

// An argument file named with quotes of its own (@"no such args.txt", as the
// shell hands it on when the user types the quotes) that is not there: the
// box names the file, and the program starts without it once it is answered.
class StartWithAMissingQuotedArgumentFile : public DelvaroApp {
protected:
    bool BoxShown = false, FrameAfterBox = false;
    std::string BoxShot;
    void Prepare() override {
        Pid = Spawn({(ProgramDir() / "delvaro").string(), "@\"no such args.txt\""},
                    {{"DISPLAY", X.DisplayName()},
                     {"HVXSIM_MODE", SimMode()},
                     {"QT_QPA_PLATFORM", "xcb"},
                     {"DELVARO_BOXES", (Dir / "boxes.log").string()}},
                    Dir, Log);
        BoxShown = WaitWindow("DELVARO ERROR", 30);
        BoxShot = Shot("missing-argument-file");
        if (BoxShown) Key("Return");
        FrameAfterBox = WaitUntil([&] { return WindowShown(FrameTitle); }, 30);
        // Ended as on a log-out; the test's own start follows.
        Stop(Pid, 10);
    }
};

TEST_F(StartWithAMissingQuotedArgumentFile, TheBoxNamesTheFileAndTheProgramStarts) {
    EXPECT_TRUE(BoxShown) << "no box; screenshot: " << BoxShot;
    EXPECT_TRUE(FrameAfterBox) << "no frame after the box; log:\n" << ReadFile(Log);
    const std::string boxes = ReadFile(Dir / "boxes.log");
    EXPECT_NE(boxes.find("DELVARO ERROR|Can't Open NO SUCH ARGS.TXT\n"), std::string::npos) << boxes;
}

// A folder with nothing but the user's program and the configuration: the
// debugger starts with the default layout, and the exit writes the project
// file that the next start reads.
class StartWithoutAProject : public DelvaroApp {
protected:
    void Prepare() override {
        for (const auto& e : fs::directory_iterator(Dir)) fs::remove_all(e.path());
        fs::copy_file(ReloadFixture("RELOAD1.ELF"), Dir / "MY.ELF");
        fs::copy_file(ReloadFixture("DLVV850E2T.CFG"), Dir / "DLVV850E2T.CFG");
        Arguments = {"-XG", "MY.ELF"};
        WaitForReady = false;
    }
};

TEST_F(StartWithoutAProject, StartsWithTheDefaultLayoutAndWritesTheProjectAtTheExit) {
    const std::string out = Command({"BP twice", "BP"});
    Shot("first-start");
    EXPECT_FALSE(WindowShown("DELVARO ERROR")) << See("first-start-box");
    ASSERT_TRUE(Running()) << See("first-start-ended");
    EXPECT_NE(out.find("0000001C"), std::string::npos) << "the program is loaded:\n" << out;
    EXPECT_FALSE(fs::exists(Dir / "DLVV850E2T.ZPJ"));
    // The code window is in front, beside the command window; an inspect
    // window shows its text in the default colours, not black on black.
    Click(CommandSpot);
    Type("INS table");
    Key("Return");
    std::string page;
    EXPECT_TRUE(WaitUntil([&] { return (page = TryCopyPage()).find("table[1]") != std::string::npos; }, 5))
        << page << See("first-inspect");
    Shot("first-inspect");
    Key("Escape");
    EXPECT_TRUE(WaitUntil([&] {
        Click(CodeSpot);
        return (page = TryCopyPage()).find("_start") != std::string::npos;
    }, 5)) << "the code window is not in front:\n" << page << See("first-code");

    Click(CommandSpot);
    Menu(FileMenu, "x");
    ASSERT_TRUE(WaitWindow("Exit DELVARO", 5)) << See("first-exit-box");
    Key("Return");
    ASSERT_TRUE(WaitUntil([&] { return !Running(); }, 15)) << See("first-exit");
    Pid = -1;
    const std::string project = ReadFile(Dir / "DLVV850E2T.ZPJ");
    EXPECT_EQ(project.rfind("%SYS\r\n", 0), 0u) << project;
    EXPECT_NE(project.find("Command Window=["), std::string::npos) << project;
    EXPECT_NE(ProjectLine("Inspect Window").find(",[16777215,0,192],"), std::string::npos) << project;
    EXPECT_TRUE(std::regex_search(ProjectLine("Code Window"), std::regex("^Code Window=\\[[0-9,]+\\],0,13,"))) << project;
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

// A program the project names that is not there: the load error box, and the
// debugger goes on.
class StartWithAMissingProgram : public DelvaroApp {
protected:
    void Prepare() override {
        std::string project = ReadFile(Dir / "DLVV850E2T.ZPJ");
        project.replace(project.find("SAMPLE.ELF"), 10, "MISSING.ELF");
        std::ofstream(Dir / "DLVV850E2T.ZPJ", std::ios::binary) << project;
        WaitForReady = false;
    }
};

TEST_F(StartWithAMissingProgram, TheStartupLoadShowsTheLoadErrorBox) {
    ASSERT_TRUE(WaitWindow("ﾛｰﾄﾞｴﾗｰ", 10)) << See("no-load-error");
    Key("Return");
    EXPECT_FALSE(WindowShown("ﾛｰﾄﾞｴﾗｰ"));
    // The debugger goes on: a command answers, and the program loads.
    const std::string out = Command({"L SAMPLE.ELF", "R"});
    EXPECT_EQ(PcOf(out), 0u) << out << See("after-load");
}

// A project file without "%SYS", or with it as its last section: the
// connection is made all the same, the program of %OPT loads (no empty load
// error box), and the windows take the default layout where none is given.
class StartWithTheProjectsSysSection : public DelvaroApp, public ::testing::WithParamInterface<bool> {
protected:
    void Prepare() override {
        std::string project = ReadFile(Dir / "DLVV850E2T.ZPJ");
        const size_t brk = project.find("%BRK");
        const std::string sys = project.substr(0, brk);
        project = project.substr(brk);
        if (GetParam()) project.replace(project.find("%END"), project.size(), sys);   // %SYS last, no %END
        std::ofstream(Dir / "DLVV850E2T.ZPJ", std::ios::binary) << project;
        // Without %SYS the frame says, before it shows, that the windows
        // take the default layout: OK goes to that box as a user's would.
        // The default layout cascades the windows: the command window is
        // made the active one before the first command.
        WaitForReady = GetParam();
        if (!GetParam())
            LayoutBox = std::thread([this] {
                std::vector<unsigned long> box;
                BoxSeen = WaitUntil([&] { return !(box = X.Link.ShownWindowsNamed("DELVARO ERROR")).empty(); }, 20);
                if (BoxSeen) X.Run("xdotool key --window " + std::to_string(box.front()) + " Return");
            });
    }
    void TearDown() override {
        if (LayoutBox.joinable()) LayoutBox.join();
        DelvaroApp::TearDown();
    }
    std::thread LayoutBox;
    std::atomic<bool> BoxSeen = false;
};

TEST_P(StartWithTheProjectsSysSection, StartsConnectedWithTheProgramLoaded) {
    if (LayoutBox.joinable()) LayoutBox.join();
    EXPECT_EQ(BoxSeen.load(), !GetParam());
    if (!GetParam()) {
        // The box went: the frame has the keys again.
        EXPECT_TRUE(WaitFrameActive(10)) << See("box-kept-the-keys");
        EXPECT_TRUE(WaitUntil([&] { return !TryCommand({"R"}).empty(); }, 30)) << See("never-ready");
    }
    EXPECT_FALSE(WaitWindow("ﾛｰﾄﾞｴﾗｰ", 3)) << See("load-error");
    const std::string out = Command({"R", "D _main"});
    Shot("started");
    EXPECT_EQ(PcOf(out), 0u) << out << See("registers");
    // The program's symbol names memory: its dump is there.
    const std::string dump = out.substr(std::min(out.size(), out.find(">D _main")));
    EXPECT_TRUE(std::regex_search(dump, std::regex("\n[0-9A-F]{8} "))) << out << See("program-loaded");
}

INSTANTIATE_TEST_SUITE_P(MissingOrLast, StartWithTheProjectsSysSection, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "SysLast" : "NoSys"; });

// The example's project file damaged: its command window line gives a
// rectangle of two thousand million pixels.
class StartWithAHugeCommandWindow : public DelvaroApp {
protected:
    void Prepare() override {
        std::string project = ReadFile(Dir / "DLVV850E2T.ZPJ");
        const std::string line = "Command Window=[0,310,760,468]";
        const size_t at = project.find(line);
        ASSERT_NE(at, std::string::npos);
        project.replace(at, line.size(), "Command Window=[0,310,2147483647,2147483647]");
        std::ofstream(Dir / "DLVV850E2T.ZPJ", std::ios::binary) << project;
    }
};

// The debugger starts as usual (the fixture waits for a command's answer) and
// the window takes commands; it was not left painting an image of gigabytes.
TEST_F(StartWithAHugeCommandWindow, StartsAndTakesCommands) {
    const std::string out = Command({"? 1+2"});
    Shot("huge-command-window");
    EXPECT_NE(out.find("3"), std::string::npos) << out << See("huge-command-window-answer");
}

}  // namespace
}  // namespace e2e
