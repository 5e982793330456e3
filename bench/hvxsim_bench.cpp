// Speed of the simulated emulator unit: runs a compiled V850 program to its
// exit point once and prints the instructions executed and the seconds it
// took, as "instructions seconds". bench/run_bench.py runs it alternately
// with the reference simulator and reports the ratios.
//
// Usage: hvxsim_bench [--worker] [--trace] [--watch] program.elf
//   --worker  interactive mode: the library's worker thread runs the
//             program while this thread polls the status (the debugger's
//             default); otherwise deterministic mode, one poll runs it all
//   --trace   trace recording on, and the trace's newest frame read once
//             the program has stopped
//   --watch   a data access break set (through block 68) on an address the
//             program never touches, so that every load and store is tested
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

std::string Command(uint32_t h, const std::string& text) {
    std::vector<uint8_t> buffer(HVX_COMMAND_BUFFER_SIZE, 0);
    buffer[0] = HVX_CMD_TEXT;
    std::snprintf(reinterpret_cast<char*>(buffer.data() + 1), buffer.size() - 1, "%s", text.c_str());
    HvxCommand(h, buffer.data(), 1);
    return reinterpret_cast<const char*>(buffer.data() + 1);
}

struct Figure {
    uint64_t instructions = 0;
    double seconds = 0;
};

// An address no bench program touches (in the peripheral area).
constexpr uint32_t UntouchedAddress = 0xFFFFEFF0u;

// Sets access break 1 to stop at any read or write of UntouchedAddress.
void SetUnfiredAccessBreak(uint32_t h) {
    std::vector<uint8_t> block(HVX_BLOCK_ACCESS_BREAKS_SIZE, 0);
    HvxGetDataEx(h, HVX_BLOCK_ACCESS_BREAKS, block.data(), HVX_BLOCK_ACCESS_BREAKS_SIZE);
    uint8_t* record = block.data() + 48;  // access break 1
    record[0] = 4;                        // read or write
    record[1] = 0;
    for (int i = 0; i < 4; ++i) record[4 + i] = static_cast<uint8_t>(UntouchedAddress >> (8 * i));
    HvxSetDataEx(h, HVX_BLOCK_ACCESS_BREAKS, block.data(), HVX_BLOCK_ACCESS_BREAKS_SIZE);
}

bool RunSimulator(const std::string& program, bool worker, bool trace, bool watch, Figure& figure) {
    HvxOpenParams params{};
    params.version = 1;
    const uint32_t h = HvxOpen(&params);
    if (!h) return false;
    // Deterministic mode: one status poll runs the whole program.
    Command(h, worker ? "mode interactive" : "mode step 4000000000");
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
    if (watch) SetUnfiredAccessBreak(h);
    const auto start = Clock::now();
    HvxRun(h);
    do {
        if (worker) usleep(1000);   // a debugger polls now and then
        HvxInfo(h, &status);
    } while (status.state & HVX_ST_RUNNING);
    if (trace) {
        // What a user sees of the run: the trace's newest frame, read once
        // the target has stopped.
        HvxTraceOpenParams open{};
        HvxTraceFrame frame{};
        if (HvxOpenTraceEx2(h, &open) != 0 || HvxReadTraceEx2(h, &frame) != 0) {
            std::printf("no trace of %s\n", program.c_str());
            HvxClose(h);
            return false;
        }
    }
    figure.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    figure.instructions = (static_cast<uint64_t>(status.cyclesHigh) << 32) | status.cyclesLow;
    HvxClose(h);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    bool worker = false, trace = false, watch = false;
    std::string program;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--worker") worker = true;
        else if (a == "--trace") trace = true;
        else if (a == "--watch") watch = true;
        else program = a;
    }
    if (program.empty()) {
        std::fprintf(stderr, "usage: hvxsim_bench [--worker] [--trace] [--watch] program.elf\n");
        return 2;
    }
    Figure f;
    if (!RunSimulator(program, worker, trace, watch, f)) return 1;
    std::printf("%llu %.6f\n", static_cast<unsigned long long>(f.instructions), f.seconds);
    return 0;
}
