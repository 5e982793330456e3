// Runs the terminal host delvaro-cli as a program, for the tests that look at
// it from outside: standard input from a file, standard output and error
// captured, in a directory of the test's choosing. A run that does not end
// within a minute is killed, so a hang fails its test instead of the suite.
#pragma once
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

struct CliResult {
    std::string Out, Err;
    int Status = -1;   // exit status; -1 when the program did not exit normally
    int Signal = 0;    // the signal that ended it, 0 when it exited
    int Interrupts = 0;   // Ctrl-Cs pressed while it ran (RunCliInterrupted)
};

// The program beside the running test program.
inline std::filesystem::path CliPath() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "delvaro-cli";
}

inline std::string ReadWholeFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A text as one word of the shell.
inline std::string ShellQuote(const std::string& text) {
    std::string q = "'";
    for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs delvaro-cli in `dir` with `input` on standard input. `arguments` are
// added to its command line as they stand; `environment` ("NAME=value ...")
// is put before it.
inline CliResult RunCli(const std::filesystem::path& dir, const std::string& input,
                        const std::string& arguments = "", const std::string& environment = "") {
    std::ofstream(dir / "stdin.txt", std::ios::binary) << input;
    const std::string command = "cd " + ShellQuote(dir.string()) + " && " + environment + " timeout 60 " +
                                ShellQuote(CliPath().string()) + " " + arguments +
                                " <stdin.txt >stdout.txt 2>stderr.txt";
    CliResult r;
    const int status = std::system(command.c_str());
    r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (r.Status == 124) r.Status = -1;   // killed by the time limit
    r.Out = ReadWholeFile(dir / "stdout.txt");
    r.Err = ReadWholeFile(dir / "stderr.txt");
    return r;
}

// Runs delvaro-cli in `dir` as RunCli does (no environment), and presses
// Ctrl-C (SIGINT) `interrupts` times, 100 ms apart, once standard output
// shows `shownFirst` and a further `afterMs` (half a second) have passed; or
// sends `signal` that often instead. A run that does not end within a minute
// is killed.
inline CliResult RunCliInterrupted(const std::filesystem::path& dir, const std::string& input,
                                   const std::string& shownFirst, int interrupts, const std::string& arguments = "",
                                   int afterMs = 500, int signal = SIGINT) {
    using namespace std::chrono;
    std::ofstream(dir / "stdin.txt", std::ios::binary) << input;
    std::filesystem::remove(dir / "stdout.txt");   // no earlier run's output counts
    const std::string command = "cd " + ShellQuote(dir.string()) + " && exec " + ShellQuote(CliPath().string()) +
                                " " + arguments + " <stdin.txt >stdout.txt 2>stderr.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    const auto deadline = steady_clock::now() + seconds(60);
    int status = 0;
    bool ended = false;
    auto poll = [&] {
        if (!ended && waitpid(pid, &status, WNOHANG) == pid) ended = true;
        return ended;
    };
    while (!poll() && steady_clock::now() < deadline &&
           ReadWholeFile(dir / "stdout.txt").find(shownFirst) == std::string::npos)
        std::this_thread::sleep_for(milliseconds(20));
    const auto pressAt = steady_clock::now() + milliseconds(afterMs);
    while (!poll() && steady_clock::now() < pressAt) std::this_thread::sleep_for(milliseconds(20));
    CliResult r;
    for (int i = 0; i < interrupts && !poll(); ++i) {
        if (i) std::this_thread::sleep_for(milliseconds(100));
        kill(pid, signal);
        ++r.Interrupts;
    }
    while (!poll() && steady_clock::now() < deadline) std::this_thread::sleep_for(milliseconds(20));
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    } else if (WIFEXITED(status)) {
        r.Status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        r.Signal = WTERMSIG(status);
    }
    r.Out = ReadWholeFile(dir / "stdout.txt");
    r.Err = ReadWholeFile(dir / "stderr.txt");
    return r;
}
