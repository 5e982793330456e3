// The simulated V850E2 CPU: register file, execution breaks and the
// interpreter over predecoded instructions.
#ifndef DELVARO_PLATFORM_EMULATOR_SIMCPU_H
#define DELVARO_PLATFORM_EMULATOR_SIMCPU_H

#include <cstdint>
#include <set>

#include "platform/emulator/simdecode.h"

// System register numbers.
enum SysReg : uint32_t {
    SrEIPC = 0, SrEIPSW = 1, SrFEPC = 2, SrFEPSW = 3, SrECR = 4, SrPSW = 5,
    SrCTPC = 16, SrCTPSW = 17, SrDBPC = 18, SrDBPSW = 19, SrCTBP = 20, SrASID = 23
};

// PSW bits.
constexpr uint32_t PswZ = 0x01, PswS = 0x02, PswOV = 0x04, PswCY = 0x08, PswSAT = 0x10, PswID = 0x20,
                   PswEP = 0x40, PswNP = 0x80;

// Exception handler addresses.
constexpr uint32_t TrapVectorLow = 0x40;   // TRAP 0x00-0x0F
constexpr uint32_t TrapVectorHigh = 0x50;  // TRAP 0x10-0x1F
constexpr uint32_t IllegalVector = 0x60;

struct SimCpuRec {
    uint32_t r[32];
    uint32_t pc;
    uint32_t sr[32];
    bool halted;              // HALT executed; no progress until resumed
    uint64_t cycles;          // one cycle per instruction
    std::set<uint32_t> breaks;  // execution break addresses
    uint8_t dataHooks;        // where loads and stores go besides memory (DataHooks...)
    uint32_t pendingStop;     // a data access asked to stop after this instruction
    // Called by the block engine after each whole block with the count of
    // instructions completed in the run so far (for the tests that compare
    // the engines); none normally.
    void (*blockHook)(uint64_t executed);
};

extern SimCpuRec SimCpu;

// Where loads and stores are seen: nowhere; only by the trace, which records
// every access and looks for no data trace point (the common case, taken
// inline, and the same while blocks record it); or through the full hook
// (access watches, data trace points).
enum : uint8_t { DataHooksNone = 0, DataHooksQuickTrace = 1, DataHooksFull = 2, DataHooksBlockTrace = 3 };

// Stop codes of the interpreter besides the cause bits of the break status.
constexpr uint32_t CpuStopHalt = 1;

struct CpuRunResult {
    uint64_t executed;  // instructions completed
    uint32_t stop;      // 0 budget used up; CpuStopHalt; or a cause bit
};

// CPU reset: PC 0, PSW 0x20, every other register 0, not halted.
void CpuReset();

// Executes at most budget instructions. With ignoreFirstBreak the first
// instruction executes even when an execution break (or an execution access
// break or event) is set at its address (continuing from a break point). A
// break, an illegal instruction, an access to a hole, an access break, an
// event or a full trace stops the run with its cause bit; HALT stops it with
// CpuStopHalt. A halted CPU executes nothing until halted is cleared.
//
// CpuRun is the block engine: it executes runs of predecoded instructions
// through a table of handlers and tests breaks and the budget once per
// block; while execution access breaks or events are set, a block where
// one may stop runs its instructions one at a time with their tests.
// CpuRunInstructions executes the same instructions one at a time; both
// give the same states, stops and counts.
//
// In the common case of the trace CpuRun leaves the trace to be made later
// (simlazy.h); CpuRunEager always records it as it goes.
CpuRunResult CpuRun(uint64_t budget, bool ignoreFirstBreak);
CpuRunResult CpuRunEager(uint64_t budget, bool ignoreFirstBreak);
CpuRunResult CpuRunInstructions(uint64_t budget, bool ignoreFirstBreak);

// Recomputes dataHooks after trace recording or the access watches changed.
void CpuUpdateHooks();

// Execution breaks. Setting keeps one entry per address.
bool CpuSetBreak(uint32_t address);
void CpuRemoveBreak(uint32_t address);
void CpuClearBreaks();

// Register access by library register number (0..31, 32 PC, 33 + n system
// register n); false for a number with no register.
bool CpuGetReg(int32_t number, uint32_t& value);
bool CpuSetReg(int32_t number, uint32_t value);

// The 45-word register block.
void CpuReadAllRegs(uint32_t words[45]);

#endif
