// delvaro-cli at a terminal: run on a pseudo-terminal, its prompt and
// questions appear before anything is typed, a question takes one key without
// Enter, and the terminal's modes are as before when it ends.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/testmain/clirun.h"

namespace fs = std::filesystem;

namespace {

class CliTerminalTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("delvaro_pty_" + std::to_string(getpid()));
        fs::create_directories(dir);
        const fs::path examples = fs::path(TESTS_DIR) / ".." / "examples";
        for (const char* f : {"SAMPLE.ELF", "DLVV850E2T.CFG"})
            fs::copy_file(examples / f, dir / f, fs::copy_options::overwrite_existing);
        ASSERT_TRUE(fs::exists(CliPath())) << CliPath();
    }
    void TearDown() override {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (master >= 0) close(master);
        fs::remove_all(dir);
    }

    // Starts the program on a new pseudo-terminal.
    void Start(const std::string& arguments) {
        pid = forkpty(&master, nullptr, nullptr, nullptr);
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (chdir(dir.c_str()) != 0) _exit(127);
            setenv("HVXSIM_MODE", "step:1000", 1);
            const std::string command = "exec " + ShellQuote(CliPath().string()) + " " + arguments;
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    // Reads what the program writes until `text` has appeared in it (after
    // what was seen before); false when it does not within ten seconds.
    bool WaitFor(const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (shown.find(text, seen) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0) return false;
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
            char buffer[4096];
            const ssize_t got = read(master, buffer, sizeof buffer);
            if (got <= 0) return false;
            shown.append(buffer, static_cast<size_t>(got));
        }
        seen = shown.find(text, seen) + text.size();
        return true;
    }
    void Press(const std::string& keys) { ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())); }
    // The exit status once the program ended; -1 when it does not end.
    int WaitExit() {
        for (int i = 0; i < 1000; ++i) {
            int status = 0;
            char buffer[4096];
            while (read(master, buffer, sizeof buffer) > 0) {}   // keep the terminal drained
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            usleep(10000);
        }
        return -1;
    }

    fs::path dir;
    pid_t pid = -1;
    int master = -1;
    std::string shown;
    size_t seen = 0;
};

TEST_F(CliTerminalTest, PromptsShowBeforeTypingAndAQuestionTakesOneKey) {
    Start("-XG SAMPLE.ELF");
    termios before{};
    ASSERT_EQ(tcgetattr(master, &before), 0);
    // The prompt is there before anything was typed.
    ASSERT_TRUE(WaitFor(">")) << shown;
    // The reload question waits for its answer on the same line.
    Press("L\n");
    ASSERT_TRUE(WaitFor("Sure ? (Y/N)")) << shown;
    // One key, no Enter: the question is answered and the prompt comes back.
    Press("N");
    ASSERT_TRUE(WaitFor(">")) << shown;
    // While it waits for a line the terminal is in its line mode again.
    termios during{};
    ASSERT_EQ(tcgetattr(master, &during), 0);
    EXPECT_TRUE(during.c_lflag & ICANON);
    EXPECT_TRUE(during.c_lflag & ECHO);
    Press("N 8\n");
    ASSERT_TRUE(WaitFor("データ指定が誤りです")) << shown;
    ASSERT_TRUE(WaitFor(">")) << shown;
    // The end of the input (Ctrl-D) ends it, with the modes as they were.
    Press("\x04");
    EXPECT_EQ(WaitExit(), 1) << shown;
    termios after{};
    if (tcgetattr(master, &after) == 0) {
        EXPECT_EQ(after.c_lflag & (ICANON | ECHO), before.c_lflag & (ICANON | ECHO));
    }
}

// Keys typed while a long listing runs reach it as they come; ESC among them
// breaks it at once, however many keys were typed before it (they went to
// the listing), and the prompt takes the next line.
TEST_F(CliTerminalTest, EscAfterTypedKeysBreaksARunningListing) {
    Start("-XG SAMPLE.ELF");
    ASSERT_TRUE(WaitFor(">")) << shown;
    Press("PIB 0,FFFFF\n");
    ASSERT_TRUE(WaitFor("00000100")) << shown.substr(shown.size() > 400 ? shown.size() - 400 : 0);
    // A key poll takes one key at a time: these would keep the listing going
    // for minutes before the ESC behind them was taken.
    Press(std::string(2000, 'x') + "\x1b\n");
    Press("PRINTF '[&d]',7\n");
    ASSERT_TRUE(WaitFor("[7]")) << shown.substr(shown.size() > 400 ? shown.size() - 400 : 0);
    EXPECT_EQ(shown.find("000fffff"), std::string::npos);
}

// A fatal signal while the program waits for a single key leaves the
// terminal in its line mode.
TEST_F(CliTerminalTest, AFatalSignalDuringAQuestionRestoresTheTerminal) {
    Start("-XG SAMPLE.ELF");
    ASSERT_TRUE(WaitFor(">")) << shown;
    Press("L\n");
    ASSERT_TRUE(WaitFor("Sure ? (Y/N)")) << shown;
    // The question's key wait switches the line mode off.
    termios during{};
    bool single = false;
    for (int i = 0; i < 500 && !single; ++i) {
        ASSERT_EQ(tcgetattr(master, &during), 0);
        single = !(during.c_lflag & ICANON);
        if (!single) usleep(10000);
    }
    ASSERT_TRUE(single);
    kill(pid, SIGTERM);
    WaitExit();
    termios after{};
    ASSERT_EQ(tcgetattr(master, &after), 0);
    EXPECT_TRUE(after.c_lflag & ICANON);
    EXPECT_TRUE(after.c_lflag & ECHO);
}

// At a terminal the code view's rows come before the next prompt, the
// prompt shown before them taken back first.
TEST_F(CliTerminalTest, TheCodeViewShowsBeforeTheNextPrompt) {
    Start("-XG SAMPLE.ELF");
    ASSERT_TRUE(WaitFor(">")) << shown;
    Press("U 100\n");
    ASSERT_TRUE(WaitFor("U 100")) << shown;
    ASSERT_TRUE(WaitFor("  00000100 0001        MOV     r1,r0\r\n")) << shown;
    ASSERT_TRUE(WaitFor("  00000114 51DC        ADD     r28,r10\r\n>")) << shown;
    Press("\x04");
    EXPECT_EQ(WaitExit(), 0) << shown;
}


// "?" typed while the program runs reads the value of the moment (the target
// pauses for the read and runs on): the answer says that the target runs, and
// the same line at the stop has no such note.
TEST_F(CliTerminalTest, AValueReadWhileTheTargetRunsSaysSo) {
    Start("-XG SAMPLE.ELF");
    ASSERT_TRUE(WaitFor(">")) << shown;
    Press("G\n");   // no break point: the program ends in its halt loop and runs on
    ASSERT_TRUE(WaitFor(">")) << shown;
    Press("? counter\n");
    ASSERT_TRUE(WaitFor("? counter")) << shown;
    ASSERT_TRUE(WaitFor("(int) ")) << shown;
    const size_t answer = seen;
    ASSERT_TRUE(WaitFor(">")) << shown;
    EXPECT_NE(shown.substr(answer, seen - answer).find("ターゲット実行中に読んだ値"), std::string::npos) << shown;
    Press("ESC\n");
    ASSERT_TRUE(WaitFor("PC:")) << shown;
    Press("? counter\n");
    ASSERT_TRUE(WaitFor("(int) ")) << shown;
    const size_t stopped = seen;
    ASSERT_TRUE(WaitFor(">")) << shown;
    EXPECT_EQ(shown.substr(stopped, seen - stopped).find("ターゲット実行中"), std::string::npos) << shown;
    Press("\x04");
    EXPECT_EQ(WaitExit(), 0) << shown;
}

}  // namespace
