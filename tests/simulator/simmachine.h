// The simulator tests' machine: fresh, or running a loop that writes many
// trace records an instruction.
#ifndef DELVARO_TESTS_SIMULATOR_SIMMACHINE_H
#define DELVARO_TESTS_SIMULATOR_SIMMACHINE_H

#include <cstdint>

#include "platform/emulator/simcpu.h"
#include "platform/emulator/simmemory.h"
#include "platform/emulator/simtrace.h"
#include "platform/emulator/simwatch.h"

namespace simtest {

// No memory, break, watch or trace; the CPU as reset, its cycle count 0.
inline void FreshMachine() {
    MemClear();
    CpuClearBreaks();
    CpuReset();
    SimCpu.cycles = 0;
    SimCpu.blockHook = nullptr;
    SimWatch = SimWatchRec{};
    TraceClear();
    TraceSetRecording(false);
    SimTrace.settings = TraceSettingsRec{};
}

// A fresh machine at PREPARE and DISPOSE of eleven registers in a loop:
// eleven data records an instruction, so that the ring's records, not the
// frame limit, bound what the trace holds.
inline void LoadPrepareLoop() {
    FreshMachine();
    const uint16_t loop[] = {
        0x0780, 0xFFE1,  // prepare {r20-r29, lp}, 0
        0x0640, 0xFFE0,  // dispose 0, {r20-r29, lp}
        0xFDC5,          // br to the prepare
    };
    MemWriteRaw(0x1000, loop, sizeof loop);
    SimCpu.pc = 0x1000;
    SimCpu.r[3] = 0x8000;
}

}  // namespace simtest

#endif
