// Speed of the simulated emulator unit: runs a compiled V850 program to its
// exit point and prints instructions per second, with trace recording off
// and on, and the reference simulator's figure on the same program beside it
// when v850-elf-run is on PATH.
//
// Usage: hvxsim_bench [program.elf]   (build with CMAKE_BUILD_TYPE=Release)
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/emulator/hvx.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string Command(uint32_t h, const std::string &text) {
    std::vector<uint8_t> buffer(HVX_COMMAND_BUFFER_SIZE, 0);
    buffer[0] = HVX_CMD_TEXT;
    std::snprintf(reinterpret_cast<char *>(buffer.data() + 1), buffer.size() - 1, "%s", text.c_str());
    HvxCommand(h, buffer.data(), 1);
    return reinterpret_cast<const char *>(buffer.data() + 1);
}

struct Figure {
    uint64_t instructions = 0;
    double seconds = 0;
};

bool RunSimulator(const std::string &program, bool trace, Figure &figure) {
    HvxOpenParams params{};
    params.version = 1;
    const uint32_t h = HvxOpen(&params);
    if (!h) return false;
    // One status poll runs the whole program.
    Command(h, "mode step 4000000000");
    const std::string loaded = Command(h, "load " + program);
    const size_t at = loaded.find("entry 0x");
    const std::string exitPoint = Command(h, "sym _exit_point");
    if (at == std::string::npos || exitPoint.rfind("0x", 0) != 0) {
        std::printf("cannot load %s: %s\n", program.c_str(), loaded.c_str());
        HvxClose(h);
        return false;
    }
    HvxBreakParam brk{0, 0, static_cast<uint32_t>(std::strtoul(exitPoint.c_str(), nullptr, 16))};
    HvxSetBreakpoint(h, &brk);
    HvxSetReg(h, HVX_REG_PC, static_cast<uint32_t>(std::strtoul(loaded.c_str() + at + 6, nullptr, 16)));
    HvxStatusBlock status{};
    if (trace) HvxTrace(h, 1);
    const auto start = Clock::now();
    HvxRun(h);
    do HvxInfo(h, &status);
    while (status.state & HVX_ST_RUNNING);
    figure.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    figure.instructions = (static_cast<uint64_t>(status.cyclesHigh) << 32) | status.cyclesLow;
    HvxClose(h);
    return true;
}

// Finds a program on PATH.
std::string FindOnPath(const char *name) {
    const char *path = std::getenv("PATH");
    if (!path) return {};
    std::string dirs = path;
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return {};
}

// Runs a program with its arguments (no shell) and returns its output.
bool RunProgram(const std::vector<std::string> &args, std::string &output) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        std::vector<char *> argv;
        for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // The reference simulator may end on a signal after it has printed its
    // figures; only a program that could not be started counts as failure.
    return !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
}

bool RunReference(const std::string &run, const std::string &program, Figure &figure) {
    // The instruction count comes from a profiling run; the time from a
    // plain one, which profiling would slow down.
    std::string profile;
    if (!RunProgram({run, "-p", "-v", program}, profile)) return false;
    const size_t at = profile.find("Total:");
    const size_t insns = profile.find("insns", at);
    if (at == std::string::npos || insns == std::string::npos) return false;
    std::string digits;
    for (size_t i = at; i < insns; ++i)
        if (profile[i] >= '0' && profile[i] <= '9') digits += profile[i];
    figure.instructions = std::strtoull(digits.c_str(), nullptr, 10);
    std::string ignored;
    const auto start = Clock::now();
    RunProgram({run, program}, ignored);
    figure.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return true;
}

void Print(const char *who, const Figure &f) {
    std::printf("%-14s %12llu instructions in %8.3f s: %8.1f million instructions per second\n", who,
                static_cast<unsigned long long>(f.instructions), f.seconds, f.instructions / f.seconds / 1e6);
}

}  // namespace

int main(int argc, char **argv) {
    const std::string program = argc > 1 ? argv[1] : BENCH_PROGRAM;
    Figure best, traced;
    for (int i = 0; i < 3; ++i) {  // the best of three runs
        Figure f, t;
        if (!RunSimulator(program, false, f) || !RunSimulator(program, true, t)) return 1;
        if (best.seconds == 0 || f.seconds < best.seconds) best = f;
        if (traced.seconds == 0 || t.seconds < traced.seconds) traced = t;
    }
    Print("hvxsim", best);
    Print("hvxsim trace", traced);
    const std::string run = FindOnPath("v850-elf-run");
    if (run.empty()) {
        std::printf("v850-elf-run   reference simulator not found on PATH\n");
        return 0;
    }
    Figure ref;
    if (!RunReference(run, program, ref)) {
        std::printf("v850-elf-run   did not run the program\n");
        return 0;
    }
    Print("v850-elf-run", ref);
    std::printf("ratio          %.2f\n", (best.instructions / best.seconds) / (ref.instructions / ref.seconds));
    return 0;
}
