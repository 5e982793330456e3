// The trace recorded lazily. In the common case (every instruction and
// every access recorded, in real time, from the start, with no stop address,
// data trace point or access watch) runs execute without the trace, and the
// trace is made only when someone needs it: its reader, a change of its
// settings, of the watches or of memory holes and flash. Only the last
// TraceFrameLimit frames of a trace can ever be read, so the trace is made
// by going back to a checkpoint at least that many instructions before the
// present and running the same runs again with the trace recording.
//
// A checkpoint holds the machine's registers; memory goes back by the copy
// of each page kept at its first write after the checkpoint. Between the
// runs the log keeps what the debugger did that the registers do not show:
// its writes to memory, its execution breaks and trace switches. The runs
// again must come to the same stops and registers, and end in the memory
// and registers of the present; the trace then reads as if it had been
// recorded all along.
#ifndef DELVARO_PLATFORM_EMULATOR_SIMLAZY_H
#define DELVARO_PLATFORM_EMULATOR_SIMLAZY_H

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/emulator/simcpu.h"

struct SimPage;

// Instructions between two checkpoints, and the most instructions a run
// executes before it looks at the kept pages' size.
constexpr uint64_t LazyCheckpointInstructions = 256 * 1024;
constexpr uint64_t LazyPieceInstructions = 16 * 1024;
// Runs shorter than this (steps) record the trace as they go.
constexpr uint64_t LazyShortestRun = 64;
// Past these the trace is made at once and the rest of the run records it
// as it goes: pages kept, bytes the debugger wrote, entries in the log.
constexpr size_t LazyKeptPageLimit = 8192;
constexpr size_t LazyWrittenLimit = size_t{4} << 20;
constexpr size_t LazyLogLimit = 4096;

// The registers of the machine.
struct LazyCpuState {
    uint32_t r[32];
    uint32_t pc;
    uint32_t sr[32];
    uint64_t cycles;
    bool halted;
    bool operator==(const LazyCpuState&) const = default;
};

enum class LazyEntryKind : uint8_t { Run, Write, SetBreak, RemoveBreak, ClearBreaks, TraceSwitch };

// What happened, in order: a run with the registers it started from and
// what it came to, a write of the debugger (bytes at offset in the log's
// byte store), a change of the execution breaks, the trace switched.
struct LazyEntry {
    LazyEntryKind kind;
    bool flag = false;          // Run: ignore the first break; TraceSwitch: on
    uint32_t address = 0;       // Write, SetBreak, RemoveBreak
    uint32_t count = 0;         // Write: bytes
    uint64_t offset = 0;        // Write: where its bytes are kept
    uint64_t budget = 0;        // Run
    CpuRunResult result{};      // Run
    LazyCpuState before{}, after{};  // Run
};

struct LazyCheckpoint {
    size_t entry;           // the run it lies in (or before: the entry after it)
    uint64_t done;          // instructions of that run before it
    LazyCpuState cpu;
    size_t kept;            // the first page kept after it
    std::vector<uint32_t> breaks;
    uint32_t frames;        // SimTrace.frames as recording would have left it
    uint64_t framesSinceOn;
    bool reframed;          // its instruction took a frame already (it faulted before)
};

struct LazyKeptPage {
    uint32_t address;
    std::unique_ptr<uint8_t[]> bytes;
};

struct SimLazyRec {
    bool enabled = true;    // (the tests compare the trace made either way)
    bool active = false;    // runs since the oldest checkpoint wait to be traced
    bool replaying = false;
    bool inRun = false;     // a run executes: its own writes are not the debugger's
    bool fromBase = false;  // the first checkpoint is where the runs began (the trace as it was there)
    bool declined = false;  // the kept pages grew too large: record as the run goes until the trace is switched on again
    std::vector<LazyEntry> log;
    std::vector<uint8_t> written;   // bytes of the debugger's writes
    std::vector<LazyCheckpoint> checkpoints;
    std::vector<LazyKeptPage> kept;
    std::vector<std::unique_ptr<uint8_t[]>> spare;  // page copies to use again
    uint64_t nextCheckpoint = 0;  // cycle count of the next checkpoint
    // The trace as recording would have left it: SimTrace's frame counters
    // and the time stamp of the instruction owning the newest frame.
    uint32_t frames = 0;
    uint64_t framesSinceOn = 0;
    uint64_t framedTime = ~0ull;
    bool wrote = false;    // a record would have been written
    // What the segment's first checkpoint found of the trace's switches.
    bool baseCapturing = false;
    int64_t baseStopCountdown = -1;
    uint64_t baseFramesSinceOn = 0, baseWrittenAtOn = 0;
    uint64_t replays = 0;      // traces made (for the tests)
    uint64_t mismatches = 0;   // replays that went another way than the runs (a fault of the simulator)
};

extern SimLazyRec SimLazy;

// CpuRun's way in: whether this run may execute without the trace, and the
// run itself.
bool LazyEligible(uint64_t budget);
CpuRunResult LazyRun(uint64_t budget, bool ignoreFirstBreak);

// Makes the trace now (from the checkpoints and the log) and ends lazy
// recording until the next run that may use it. Nothing happens when no run
// waits to be traced.
void LazySettle();
// Forgets the runs waiting to be traced (the trace and memory are being
// cleared): nothing is made.
void LazyDiscard();

// Whether the runs waiting would have written a record.
inline bool LazyWrote() { return SimLazy.active && SimLazy.wrote; }

// Whether what changes the machine now is to be logged: runs wait to be
// traced and this is not their replay.
inline bool LazyLogging() { return SimLazy.active && !SimLazy.replaying; }

// Hooks of memory, the breaks and the trace switch while runs wait.
void LazyKeepPage(SimPage* page, uint32_t address);
void LazyNoteWrite(uint32_t address, const void* bytes, uint32_t count);
void LazyNoteBreak(LazyEntryKind kind, uint32_t address);
void LazyNoteTraceSwitch(bool on);

#endif
