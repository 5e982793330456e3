// The windowed program run as a program on Qt's offscreen platform, its boxes
// logged and answered through DELVARO_BOXES and DELVARO_ANSWERS.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/uilogic/uifixture.h"
#include "tests/testmain/clirun.h"

namespace fs = std::filesystem;

namespace {

fs::path DelvaroPath() { return fs::read_symlink("/proc/self/exe").parent_path() / "delvaro"; }

class DelvaroTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("delvaro_program_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        ASSERT_TRUE(fs::exists(DelvaroPath()));
    }
    void TearDown() override { fs::remove_all(dir); }

    void CopyExample(bool withProject = true) {
        for (const char* f : {"DLVV850E2T.CFG", "SAMPLE.ELF", "DLVV850E2T.ZPJ"})
            if (withProject || std::string(f) != "DLVV850E2T.ZPJ") fs::copy_file(fs::path(EXAMPLES_DIR) / f, dir / f);
    }

    std::string Command(const std::string& answers) const {
        return "cd " + ShellQuote(dir.string()) + " && QT_QPA_PLATFORM=offscreen HVXSIM_MODE=step:100000 DELVARO_BOXES=" +
               ShellQuote((dir / "boxes.log").string()) + (answers.empty() ? "" : " DELVARO_ANSWERS=" + answers) +
               " timeout 60 " + ShellQuote(DelvaroPath().string()) + " >out.txt 2>err.txt";
    }

    // Runs the program to its end; its exit status (-1 when killed).
    int Run(const std::string& answers = "") const {
        const int status = std::system(Command(answers).c_str());
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return code == 124 ? -1 : code;
    }

    std::string Boxes() const { return ReadFileBytes(dir / "boxes.log"); }
    // A file a started program writes, once it has written a line.
    static bool WaitUntilFile(const fs::path& file) {
        for (int i = 0; i < 100; ++i) {
            const std::string text = ReadFileBytes(file);
            if (!text.empty() && text.back() == '\n') return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    fs::path dir;
};

// The sections of a project file, in the order they stand.
std::vector<std::string> SectionOrder(const std::string& text) {
    std::vector<std::string> names;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        if (text[at] == '%') names.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return names;
}

}  // namespace

TEST_F(DelvaroTest, ASecondProgramInTheSameDirectoryIsRefused) {
    CopyExample();
    // The first one runs until it is stopped: its shell becomes the time
    // limit's process, which passes the stop on to the program.
    std::string first_command = Command("");
    first_command.replace(first_command.find(" timeout 60"), 11, " exec timeout 60");
    const pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        execl("/bin/sh", "sh", "-c", first_command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    const fs::path lock = dir / ".DELVARO-V850E2-XS.lock";
    for (int i = 0; i < 200 && !fs::exists(lock); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(fs::exists(lock));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    fs::remove(dir / "boxes.log");
    EXPECT_EQ(Run(), 255);   // -1
    EXPECT_EQ(Boxes(), "DELVARO ERROR|すでにDELVAROが起動しています\n");
    kill(first, SIGTERM);
    waitpid(first, nullptr, 0);
}

// A folder without a project file is a first project: the program starts
// with the default layout, without a box, and its exit writes the file.
TEST_F(DelvaroTest, WithoutAProjectFileTheProgramStartsAndItsExitWritesTheFile) {
    CopyExample(false);
    WriteFileBytes(dir / "init.mcr", "EXIT\r\n");
    ASSERT_EQ(Run("ok"), 0) << ReadFileBytes(dir / "err.txt");
    EXPECT_EQ(Boxes(), "Exit DELVARO|ＤＥＬＶＡＲＯを終了します\n");
    EXPECT_TRUE(fs::exists(dir / "DLVV850E2T.DAT"));
    const std::string project = ReadFileBytes(dir / "DLVV850E2T.ZPJ");
    ASSERT_FALSE(project.empty());
    EXPECT_EQ(project.back(), '\x1a');
    EXPECT_EQ(SectionOrder(project), (std::vector<std::string>{"%SYS", "%BRK", "%OPT", "%DIR", "%PRJ", "%END"}));
    EXPECT_NE(project.find("\r\nCode Window=["), std::string::npos) << project;
}

TEST_F(DelvaroTest, ExitFromInitMacroWritesTheProjectAndStateFilesAndAgainTheSameBytes) {
    CopyExample();
    WriteFileBytes(dir / "init.mcr", "R\r\nEXIT\r\n");
    ASSERT_EQ(Run("ok"), 0) << ReadFileBytes(dir / "err.txt");
    EXPECT_EQ(Boxes(), "Exit DELVARO|ＤＥＬＶＡＲＯを終了します\n");
    EXPECT_TRUE(fs::exists(dir / "DLVV850E2T.DAT"));
    const std::string first = ReadFileBytes(dir / "DLVV850E2T.ZPJ");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.back(), '\x1a');
    EXPECT_EQ(SectionOrder(first), (std::vector<std::string>{"%SYS", "%BRK", "%OPT", "%DIR", "%PRJ", "%END"}));
    EXPECT_NE(first.find("%OPT\r\n-XG SAMPLE.ELF\r\n"), std::string::npos);
    EXPECT_NE(first.find("%DIR\r\n" + dir.string() + "\r\n"), std::string::npos);
    // Nothing changed: the file is written again byte for byte.
    ASSERT_EQ(Run("ok"), 0);
    EXPECT_EQ(ReadFileBytes(dir / "DLVV850E2T.ZPJ"), first);
}

TEST_F(DelvaroTest, CancelInTheExitQuestionKeepsTheProgramRunning) {
    CopyExample();
    // EXIT twice: the first question is answered Cancel, the second OK.
    WriteFileBytes(dir / "init.mcr", "EXIT\r\nEXIT\r\n");
    ASSERT_EQ(Run("cancel,ok"), 0) << ReadFileBytes(dir / "err.txt");
    EXPECT_EQ(Boxes(), "Exit DELVARO|ＤＥＬＶＡＲＯを終了します\nExit DELVARO|ＤＥＬＶＡＲＯを終了します\n");
}

TEST_F(DelvaroTest, AStartUpErrorOfTheCoreAnsweredOkEndsTheProgramWithoutFiles) {
    CopyExample();
    fs::remove(dir / "DLVV850E2T.CFG");
    const std::string project = ReadFileBytes(dir / "DLVV850E2T.ZPJ");
    EXPECT_EQ(Run("ok"), 1);
    const std::string boxes = Boxes();
    EXPECT_NE(boxes.find("DELVARO ERROR|"), std::string::npos) << boxes;
    EXPECT_NE(boxes.find("DELVAROを終了してもよいですか？"), std::string::npos) << boxes;
    EXPECT_EQ(boxes.find("Exit DELVARO"), std::string::npos) << boxes;
    EXPECT_FALSE(fs::exists(dir / "DLVV850E2T.DAT"));
    EXPECT_EQ(ReadFileBytes(dir / "DLVV850E2T.ZPJ"), project);
}

TEST_F(DelvaroTest, TheOneInstanceIsCountedInTheDirectoryOfMinusD) {
    const fs::path project = dir / "PROJ";
    fs::create_directories(project);
    for (const char* f : {"DLVV850E2T.CFG", "SAMPLE.ELF", "DLVV850E2T.ZPJ"}) fs::copy_file(fs::path(EXAMPLES_DIR) / f, project / f);
    // A program runs in PROJ: its lock is held there.
    const int held = open((project / ".DELVARO-V850E2-XS.lock").c_str(), O_RDWR | O_CREAT, 0666);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    std::string command = Command("");
    command.replace(command.find(" >out.txt"), 0, " -DPROJ");
    const int status = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 255);
    EXPECT_EQ(Boxes(), "DELVARO ERROR|すでにDELVAROが起動しています\n");
    // Nothing of PROJ was written by the refused program, and none in the parent directory.
    EXPECT_FALSE(fs::exists(project / "DLVV850E2T.DAT"));
    EXPECT_FALSE(fs::exists(dir / ".DELVARO-V850E2-XS.lock"));
    close(held);
}

TEST_F(DelvaroTest, AProjectWithoutToolBarLineGetsTheDefaultBarsAndAReadOnlyProjectIsReportedOnce) {
    CopyExample();
    std::string project = ReadFileBytes(dir / "DLVV850E2T.ZPJ");
    const size_t at = project.find("Tool Bar=");
    project.erase(at, project.find('\n', at) + 1 - at);
    WriteFileBytes(dir / "DLVV850E2T.ZPJ", project);
    WriteFileBytes(dir / "init.mcr", "EXIT\r\n");
    ASSERT_EQ(Run("ok"), 0) << ReadFileBytes(dir / "err.txt");
    const std::string written = ReadFileBytes(dir / "DLVV850E2T.ZPJ");
    EXPECT_NE(written.find("Tool Bar=5,406,407,-1,411,"), std::string::npos) << written;
    const size_t bar = written.find("Tool Bar=");
    EXPECT_EQ(written.substr(bar, written.find('\r', bar) - bar).find(",0"), std::string::npos) << written;

    // A read-only project file: one box with the name and the reason; the file stays as it was.
    fs::remove(dir / "boxes.log");
    fs::permissions(dir / "DLVV850E2T.ZPJ", fs::perms::owner_read | fs::perms::group_read);
    ASSERT_EQ(Run("ok"), 0) << ReadFileBytes(dir / "err.txt");
    EXPECT_EQ(Boxes(), "Exit DELVARO|ＤＥＬＶＡＲＯを終了します\n"
                       "DELVARO ERROR|Can't Write DLVV850E2T.ZPJ\\n(アクセスが拒否されました)\n");
    EXPECT_EQ(ReadFileBytes(dir / "DLVV850E2T.ZPJ"), written);
    EXPECT_EQ(fs::status(dir / "DLVV850E2T.ZPJ").permissions(), fs::perms::owner_read | fs::perms::group_read);
}

// With -Q a start-up error the user ends on starts the set-up program of the
// program's directory with the project file (or says it could not); without
// -Q it is not started.
TEST_F(DelvaroTest, MinusQStartsTheSetUpProgramAfterAStartUpErrorOrSaysItCannot) {
    const struct {
        const char* Arguments;
        bool SetupThere;
        bool Started;
        bool FailureBox;
    } cases[] = {
        {"-Q", true, true, false},
        {"-Q", false, false, true},
        {"", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Arguments) + (c.SetupThere ? " with" : " without") + " the set-up program");
        fs::remove_all(dir);
        fs::create_directories(dir / "bin");
        CopyExample();
        fs::remove(dir / "DLVV850E2T.CFG");   // the start-up error
        // The project's options name no program file: a file name would take
        // the rest of the start-up text, -Q with it.
        std::string project = ReadFileBytes(dir / "DLVV850E2T.ZPJ");
        project.replace(project.find("-XG SAMPLE.ELF"), 14, "-XG");
        WriteFileBytes(dir / "DLVV850E2T.ZPJ", project);
        // The program started from a directory of its own, with its set-up program beside it.
        fs::create_symlink(DelvaroPath(), dir / "bin" / "delvaro");
        const fs::path started = dir / "started.txt";
        if (c.SetupThere) {
            WriteFileBytes(dir / "bin" / "VAVODIDE.EXE", "#!/bin/sh\necho \"$@\" >" + ShellQuote(started.string()) + "\n");
            fs::permissions(dir / "bin" / "VAVODIDE.EXE", fs::perms::owner_all);
        }
        std::string command = Command("ok");
        command.replace(command.find(ShellQuote(DelvaroPath().string())), ShellQuote(DelvaroPath().string()).size(),
                        ShellQuote((dir / "bin" / "delvaro").string()) + " " + c.Arguments);
        const int status = std::system(command.c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
        const std::string boxes = Boxes();
        EXPECT_NE(boxes.find("DLVV850E2T.CFG"), std::string::npos) << boxes;
        EXPECT_EQ(boxes.find("VAVODIDE.EXEが実行できませんでした") != std::string::npos, c.FailureBox) << boxes;
        if (c.Started) {
            ASSERT_TRUE(WaitUntilFile(started)) << boxes;
            // Without the target: the project file of the directory alone.
            EXPECT_EQ(ReadFileBytes(started), dir.string() + "\\DLVV850E2T.ZPJ\n");
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            EXPECT_FALSE(fs::exists(started));
        }
    }
}

// A scripted run without a display (the offscreen platform's small virtual
// screen) neither fits the user's layout to that screen nor saves it: every
// window's place and show state, the frame's and the client's included, is
// written back as read (the order of the windows may change).
TEST_F(DelvaroTest, AHeadlessRunKeepsThePlacesOfTheWindows) {
    CopyExample();
    WriteFileBytes(dir / "init.mcr", "EXIT\r\n");
    auto windowLines = [](const std::string& project) {
        std::vector<std::string> lines;
        for (size_t at = 0; at < project.size();) {
            size_t end = project.find("\r\n", at);
            if (end == std::string::npos) end = project.size();
            const std::string line = project.substr(at, end - at);
            const size_t place = line.find(" Window=[");
            if (place != std::string::npos) lines.push_back(line.substr(0, line.find(',', line.find(']', place)) + 2));
            at = end + 2;
        }
        return lines;
    };
    const std::vector<std::string> before = windowLines(ReadFileBytes(dir / "DLVV850E2T.ZPJ"));
    ASSERT_EQ(before.size(), 16u);
    ASSERT_EQ(Run("ok"), 0) << ReadFileBytes(dir / "err.txt");
    EXPECT_EQ(windowLines(ReadFileBytes(dir / "DLVV850E2T.ZPJ")), before);
}
