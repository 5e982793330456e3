// The windowed program as a user runs it: its own X server (Xvfb, which picks
// a free display itself), a small window manager (openbox), the built
// build/bin/delvaro started in a fresh copy of the example directory, and
// real X input events (XTEST, from the test program's own connection to the
// server). Results come from what the program writes: command output
// redirected into files, the project and state files, and what the screen
// shows.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/xlink.h"

namespace e2e {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

inline std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string Quote(const std::string& text) {
    std::string q = "'";
    for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Polls `done` every 50 ms until it holds or `seconds` have passed.
inline bool WaitUntil(const std::function<bool()>& done, double seconds) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    for (;;) {
        if (done()) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Starts a program (argv[0] looked up on PATH) with extra environment
// entries, in `dir` when given, its output into `log` (or /dev/null).
inline pid_t Spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                   const fs::path& dir = {}, const fs::path& log = {}, int keepFd = -1) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    setpgid(0, 0);
    // A test program killed by its time limit takes its X server and
    // programs with it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
    const int out = open(log.empty() ? "/dev/null" : log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
    }
    const int in = open("/dev/null", O_RDONLY);
    if (in >= 0) dup2(in, 0);
    for (int fd = 3; fd < 256; ++fd)
        if (fd != keepFd) close(fd);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

// Ends a process group we started: TERM, then KILL when it does not go.
inline void Stop(pid_t& pid, double graceSeconds = 2) {
    if (pid <= 0) return;
    kill(-pid, SIGTERM);
    int status = 0;
    const bool gone = WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, graceSeconds);
    if (!gone) {
        kill(-pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    pid = -1;
}

// An X server of its own and a window manager on it.
class XSession {
public:
    int Display = -1;
    std::string Why;   // why the server did not start
    XLink Link;        // the test's own connection: its looks and its input

    bool Start() {
        int fds[2];
        if (pipe(fds) != 0) return Fail("pipe");
        XPid = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                      "-noreset"},
                     {}, {}, {}, fds[1]);
        close(fds[1]);
        std::string number;
        const bool got = WaitUntil(
            [&] {
                pollfd p{fds[0], POLLIN, 0};
                while (::poll(&p, 1, 0) > 0) {
                    char c;
                    if (read(fds[0], &c, 1) != 1) return true;   // closed: the server is gone
                    if (c == '\n') return true;
                    number += c;
                }
                return false;
            },
            15);
        close(fds[0]);
        if (!got || number.empty()) return Fail("Xvfb did not report a display (is xvfb installed?)");
        Display = std::stoi(number);
        if (!Link.Open(DisplayName())) return Fail("no connection to Xvfb with the XTEST extension");
        WmPid = Spawn({"openbox", "--sm-disable"}, {{"DISPLAY", DisplayName()}});
        // The window manager is up when it has claimed the root window.
        if (!WaitUntil([&] { return Link.WindowManagerUp(); }, 15)) return Fail("openbox did not start");
        // It claims the root before its start-up is over, and a window
        // mapped in between stays unframed and unmapped for good (under
        // load the program's frame could be such a window): a window of the
        // test's own must be framed first.
        if (Link.WindowManagerFramesWindows(15) == 0) return Fail("openbox does not take windows in");
        return true;
    }

    std::string DisplayName() const { return ":" + std::to_string(Display); }

    // A shell command against this display (the clipboard, the keyboard
    // map, a journey's own xdotool steps); true when it exits with 0. A
    // command that hangs (a display that stopped answering) is ended after a
    // minute and fails.
    bool Run(const std::string& command, std::string* out = nullptr) const {
        const std::string full = "DISPLAY=" + DisplayName() +
                                 " timeout -k 5 60 sh -c " + Quote(command);
        if (!out) return std::system((full + " >/dev/null 2>&1").c_str()) == 0;
        FILE* p = popen((full + " 2>/dev/null").c_str(), "r");
        if (!p) return false;
        char buffer[4096];
        size_t n;
        out->clear();
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out->append(buffer, n);
        return pclose(p) == 0;
    }

    ~XSession() {
        Link.Close();
        Stop(WmPid);
        Stop(XPid);
    }

    // Whether the server and the window manager still run, and where they sleep.
    std::string ServerState() const {
        return "X server " + ProcessState(XPid) + ", window manager " + ProcessState(WmPid);
    }

    // The display goes away under the programs on it (a crashed X server).
    void KillServer() {
        Link.Close();
        if (XPid > 0) kill(-XPid, SIGKILL);
    }

private:
    pid_t XPid = -1, WmPid = -1;
    static std::string ProcessState(pid_t pid) {
        if (pid <= 0 || kill(pid, 0) != 0) return "ended";   // (a zombie shows as Z)
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat"), wchan("/proc/" + std::to_string(pid) + "/wchan");
        std::string line, where;
        std::getline(stat, line);
        std::getline(wchan, where);
        const size_t close = line.rfind(')');
        return "running (" + (close == std::string::npos ? line : line.substr(close + 2, 1)) + " in " + where + ")";
    }
    bool Fail(const std::string& why) {
        Why = why;
        return false;
    }
};

}  // namespace e2e
