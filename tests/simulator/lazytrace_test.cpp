// The trace recorded lazily against the trace recorded as the runs go: the
// same runs, with the same things done between them, must leave the same
// stops, counts, registers, memory and trace, frame by frame, whether the
// trace is made afterwards from the checkpoints or recorded all along.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/emulator/hvx.h"
#include "platform/emulator/simcontrol.h"
#include "platform/emulator/simcpu.h"
#include "platform/emulator/simlazy.h"
#include "platform/emulator/simloader.h"
#include "platform/emulator/simmemory.h"
#include "platform/emulator/simtrace.h"
#include "platform/emulator/simwatch.h"
#include "tests/platform/fixturebudgets.h"
#include "tests/simulator/simmachine.h"

namespace lazytrace {
namespace {

namespace fs = std::filesystem;

const fs::path Fixtures = fs::path(TESTS_DIR) / "platform" / "fixtures";

using simtest::FreshMachine;
using simtest::LoadPrepareLoop;

// A compiled fixture program at its entry; its exit point.
uint32_t LoadFixture(const std::string& name) {
    FreshMachine();
    const SimLoadResult r = LoadImageFile((Fixtures / name).string(), 0);
    EXPECT_TRUE(r.ok) << name << ": " << r.message;
    SimCpu.pc = r.entry;
    return SimLoader.symbols["_exit_point"];
}

// A loop that walks memory a page (and a word) at a time: it adds the word
// at [r5] to r6, stores r6 at r1, moves r1 on by 4100 bytes inside the
// window r12 | (r1 & r11), and ends with HALT after r10 rounds (eight
// instructions a round).
constexpr uint32_t WalkerFlag = 0x20000, WalkerWindow = 0x10000000, WalkerAnd = 0x0E;
constexpr uint16_t WalkerCode[] = {
    0x3F25, 0x0001,  // ld.w 0[r5], r7
    0x31C7,          // add r7, r6
    0x3761, 0x0001,  // st.w r6, 0[r1]
    0x0E21, 0x1004,  // movea 4100, r1, r1
    0x094B,          // and r11, r1
    0x090C,          // or r12, r1
    0x525F,          // add -1, r10
    0xF5EA,          // bne to the ld.w
    0x07E0, 0x0120,  // halt
    0x0000,
};
struct WalkerRegister {
    int32_t number;
    uint32_t value;
};
std::vector<WalkerRegister> WalkerRegisters(uint32_t rounds, uint32_t windowMask) {
    return {{HVX_REG_PC, 0}, {1, WalkerWindow}, {5, WalkerFlag}, {10, rounds}, {11, windowMask}, {12, WalkerWindow}};
}
// With `arenas`, the code and the window are announced as a load would:
// their pages come from arenas.
void LoadWalker(uint32_t rounds, uint32_t windowMask, bool arenas = false) {
    FreshMachine();
    if (arenas) {
        MemReserve(0, 0x300000);
        MemReserve(WalkerWindow, windowMask + 1);
        EXPECT_EQ(SimMemory.arenas.size(), 2u);
    }
    MemWriteRaw(0, WalkerCode, sizeof WalkerCode);
    const uint32_t one = 1;
    MemWriteRaw(WalkerFlag, &one, 4);
    for (const WalkerRegister& r : WalkerRegisters(rounds, windowMask)) CpuSetReg(r.number, r.value);
}

uint64_t Fnv(uint64_t h, const void* p, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const uint8_t*>(p)[i]) * 1099511628211ull;
    return h;
}

uint64_t RegisterHash() {
    uint64_t h = Fnv(1469598103934665603ull, SimCpu.r, sizeof SimCpu.r);
    h = Fnv(h, &SimCpu.pc, sizeof SimCpu.pc);
    return Fnv(h, SimCpu.sr, sizeof SimCpu.sr);
}

// Every allocated page, with its address.
uint64_t MemoryHash() {
    uint64_t h = 1469598103934665603ull;
    for (uint32_t d = 0; d < 1024; ++d) {
        if (!SimMemory.dirs[d]) continue;
        for (uint32_t p = 0; p < 1024; ++p)
            if (const SimPage* page = SimMemory.dirs[d]->pages[p].get()) {
                const uint32_t address = (d << 22) | (p << SimPageBits);
                h = Fnv(Fnv(h, &address, 4), page->bytes, SimPageSize);
            }
    }
    return h;
}

// A frame as read, kept small: its number and address, and a hash of all
// of it.
struct FrameSeen {
    int32_t number;
    uint32_t address;
    uint64_t hash;
    bool operator==(const FrameSeen&) const = default;
};
FrameSeen Seen(const HvxTraceFrame& f) {
    return {static_cast<int32_t>(f.frameNumber), f.address, Fnv(1469598103934665603ull, &f, sizeof f)};
}

struct TraceSeen {
    uint32_t frames;
    std::vector<FrameSeen> read;
};

// What a script saw: each run's stop, count and registers, the trace each
// time it was read, and at the end memory.
struct Outcome {
    std::vector<uint64_t> seen;
    std::vector<TraceSeen> traces;
};

// Drives the machine as the debugger and the run control do; notes all it
// sees.
class Driver {
public:
    explicit Driver(Outcome& o) : out_(o) {}

    CpuRunResult Run(uint64_t budget, bool ignoreFirstBreak = false) {
        const CpuRunResult r = CpuRun(budget, ignoreFirstBreak);
        out_.seen.insert(out_.seen.end(), {r.executed, r.stop, SimCpu.pc, SimCpu.cycles, RegisterHash()});
        return r;
    }
    // Batches of `batch` instructions from the PC (its break ignored) until
    // a stop (HALT included) or `limit` instructions.
    void RunToStop(uint64_t batch, uint64_t limit = 100'000'000) {
        bool first = true;
        for (uint64_t done = 0; done < limit;) {
            const CpuRunResult r = Run(batch, first);
            if (r.executed > 0 || r.stop) first = false;
            done += r.executed;
            if (r.stop || r.executed == 0) return;
        }
        ADD_FAILURE() << "no stop within " << limit << " instructions";
    }
    void Write(uint32_t address, uint32_t value) { MemWriteRaw(address, &value, 4); }
    void Trace(bool on) {
        TraceSetRecording(on);
        CpuUpdateHooks();
        out_.seen.push_back(ControlBreakStatus());
    }
    void Read() {
        TraceSeen t{};
        if (TraceOpen(INT32_MIN) == 0) {
            t.read.reserve(TraceFrameLimit * 2);
            HvxTraceFrame f;
            while (TraceRead(f) == 0) t.read.push_back(Seen(f));
        }
        t.frames = SimTrace.frames;
        out_.traces.push_back(std::move(t));
    }

private:
    Outcome& out_;
};

using Script = std::function<void(Driver&)>;

struct Case {
    const char* name;
    Script script;
};

// Runs a script on a fresh machine with the trace recording everything,
// lazily or not; reads the trace at the end.
Outcome RunScript(const Script& script, bool lazy) {
    Outcome o;
    SimLazy.enabled = lazy;
    Driver d(o);
    script(d);
    d.Read();
    o.seen.push_back(MemoryHash());
    SimLazy.enabled = true;
    return o;
}

void ExpectSameOutcome(const Outcome& lazy, const Outcome& eager) {
    EXPECT_EQ(lazy.seen, eager.seen) << "stops, counts, registers or memory";
    ASSERT_EQ(lazy.traces.size(), eager.traces.size());
    for (size_t n = 0; n < lazy.traces.size(); ++n) {
        const TraceSeen &got = lazy.traces[n], &expected = eager.traces[n];
        SCOPED_TRACE(testing::Message() << "trace read " << n);
        EXPECT_EQ(got.frames, expected.frames);
        ASSERT_EQ(got.read.size(), expected.read.size());
        ASSERT_GT(got.read.size(), 0u);
        for (size_t i = 0; i < got.read.size(); ++i)
            ASSERT_EQ(got.read[i], expected.read[i])
                << "frame " << i << " of " << got.read.size() << ": number " << got.read[i].number << " against "
                << expected.read[i].number << ", address " << std::hex << got.read[i].address << " against "
                << expected.read[i].address;
    }
}

// Both ways; the lazy way must have made its trace from the checkpoints
// (not recorded as it went) and found its runs again the same.
void ExpectTheSameBothWays(const Script& script) {
    const uint64_t replays = SimLazy.replays, mismatches = SimLazy.mismatches;
    const Outcome lazy = RunScript(script, true);
    EXPECT_GT(SimLazy.replays, replays) << "no trace was made lazily";
    EXPECT_EQ(SimLazy.mismatches, mismatches) << "a replay went another way than its runs";
    const Outcome eager = RunScript(script, false);
    ExpectSameOutcome(lazy, eager);
}

class EveryFixture : public ::testing::TestWithParam<std::string> {};

// Each program to its exit point in the worker's batches (the longest over
// many checkpoints, the shortest in fewer instructions than the trace
// holds), and once more in a single run as deterministic mode makes it.
TEST_P(EveryFixture, RecordsTheSameTraceLazily) {
    const std::string name = GetParam();
    for (const uint64_t batch : {InteractiveBatch, FixtureBudget(name)}) {
        SCOPED_TRACE(testing::Message() << name << " in runs of " << batch);
        ExpectTheSameBothWays([&](Driver& d) {
            CpuSetBreak(LoadFixture(name));
            TraceSetRecording(true);
            d.RunToStop(batch);
        });
    }
}

std::vector<std::string> FixtureNames() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Fixtures))
        if (e.path().extension() == ".elf") names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

INSTANTIATE_TEST_SUITE_P(LazyTrace, EveryFixture, ::testing::ValuesIn(FixtureNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return fs::path(info.param).stem().string();
                         });

// A place the program reaches after some instructions: the PC there.
uint32_t PcAfter(const std::string& name, uint64_t instructions) {
    LoadFixture(name);
    CpuRunInstructions(instructions, false);
    return SimCpu.pc;
}

const Case Cases[] = {
    {"StopsAtABreakReadsThenGoesOn", [](Driver& d) {
         static const uint32_t at = PcAfter("recursion_O0.elf", 500000);
         const uint32_t exitPoint = LoadFixture("recursion_O0.elf");
         TraceSetRecording(true);
         CpuSetBreak(exitPoint);
         CpuSetBreak(at);
         d.RunToStop(InteractiveBatch);
         d.Read();
         CpuRemoveBreak(at);
         d.RunToStop(InteractiveBatch);
     }},
    {"StopsAtAnAccessFaultRunsIntoItAgainThenGoesOn", [](Driver& d) {
         const uint32_t exitPoint = LoadFixture("checksums_e2.elf");
         const uint32_t results = SimLoader.symbols["_results"];
         CpuSetBreak(exitPoint);
         MemAddHole(results, results + 63);
         TraceSetRecording(true);
         d.RunToStop(InteractiveBatch);   // the fault: its fetch is recorded
         d.RunToStop(InteractiveBatch);   // and again, in the same frame
         d.Trace(false);
         d.Trace(true);
         d.RunToStop(InteractiveBatch);
         MemClearHoles();
         d.RunToStop(InteractiveBatch);
     }},
    {"TheDebuggerWritesMemoryAndRegistersAndSetsBreaksBetweenBatches", [](Driver& d) {
         LoadWalker(400000, 0x000FFFFF);
         TraceSetRecording(true);
         bool fromAStop = true;
         for (int batch = 0; batch < 170; ++batch) {
             const CpuRunResult r = d.Run(InteractiveBatch, fromAStop);
             if (r.stop == CpuStopHalt) break;
             fromAStop = r.stop != 0;
             if (batch == 3) d.Write(WalkerFlag, 5);        // the program reads it
             if (batch == 20) SimCpu.r[6] = 0x12345678;     // and adds to this
             if (batch == 40) d.Write(WalkerWindow + 0x123450, 0xCAFEF00D);  // it writes there later
             if (batch == 60) CpuSetBreak(0x2000);          // never reached
             if (batch == 70) CpuSetBreak(WalkerAnd);       // stops the next batch at once
             if (batch == 72) CpuRemoveBreak(WalkerAnd);
             if (batch == 80) CpuClearBreaks();
             // Within the last frames the trace holds, so that the runs
             // made again meet them.
             if (batch == 150) d.Write(WalkerFlag, 9);
             if (batch == 151) SimCpu.r[6] ^= 0x5A5A5A5A;
             if (batch == 152) d.Write(SimCpu.r[1] - 4100, 0x0BADC0DE);  // the word the program stored last
             if (batch == 153) CpuSetBreak(WalkerAnd);
             if (batch == 155) CpuRemoveBreak(WalkerAnd);
         }
         d.RunToStop(InteractiveBatch);  // to the HALT
     }},
    {"TheTraceIsSwitchedOffAndOnAtEachStop", [](Driver& d) {
         LoadWalker(300000, 0x0000FFFF);
         d.Trace(true);
         for (const uint64_t budget : {5000u, 300000u, 700000u, 20000u, 1000000u}) {
             d.Run(budget, true);
             d.Trace(false);
             SimCpu.r[6] += 3;   // the next stores show it
             d.Trace(true);
         }
         d.RunToStop(InteractiveBatch);
     }},
    {"TheTraceIsReadInTheMiddleAndRunsGoOn", [](Driver& d) {
         LoadWalker(200000, 0x0003FFFF);
         TraceSetRecording(true);
         d.Run(600000);
         d.Read();
         d.Run(600000);
         d.Read();
         d.Run(100);
         d.Read();
         d.Run(20);   // recorded as it goes
     }},
    {"RecordsFillTheRingBeforeTheFrameLimit", [](Driver& d) {
         LoadPrepareLoop();
         TraceSetRecording(true);
         for (int batch = 0; batch < 150; ++batch) d.Run(InteractiveBatch);
     }},
    {"PagesFromArenasAreKeptAndPutBack", [](Driver& d) {
         LoadWalker(100000, 0x003FFFFF, true);
         TraceSetRecording(true);
         bool fromAStop = true;
         for (int batch = 0; batch < 60; ++batch) {
             const CpuRunResult r = d.Run(InteractiveBatch, fromAStop);
             if (r.stop == CpuStopHalt) break;
             fromAStop = r.stop != 0;
             if (batch == 10) MemAddHole(0x20000000, 0x2FFFFFFF);   // the code is decoded again
             if (batch == 12) MemClearHoles();
             if (batch == 20) d.Write(WalkerWindow + 0x200000, 0xCAFEF00D);
             if (batch == 25) d.Read();
         }
         d.RunToStop(InteractiveBatch);
     }},
    {"MorePagesAreWrittenThanAreKept", [](Driver& d) {
         LoadWalker(30000, 0x03FFFFFF);
         TraceSetRecording(true);
         d.Run(2000);
         d.Run(400000);  // over 8192 pages in its first 66,000 instructions
         d.Run(2000);
     }},
};

class LazyCase : public ::testing::TestWithParam<Case> {};

TEST_P(LazyCase, RecordsTheSameTraceAsRecordingAsItGoes) { ExpectTheSameBothWays(GetParam().script); }

INSTANTIATE_TEST_SUITE_P(LazyTrace, LazyCase, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A run that ends about TraceFrameLimit instructions after a checkpoint:
// the trace is made from the checkpoint when it lies far enough back for
// every frame the trace holds, else from the one before it.
TEST(LazyTrace, TheTraceIsMadeFromACheckpointFarEnoughBack) {
    for (int64_t d = -3; d <= 3; ++d) {
        SCOPED_TRACE(testing::Message() << "ending " << d << " instructions from the frame limit after a checkpoint");
        ExpectTheSameBothWays([&](Driver& dr) {
            LoadWalker(1'000'000, 0x0000FFFF);
            TraceSetRecording(true);
            dr.Run(LazyCheckpointInstructions + TraceFrameLimit + d);
        });
    }
}

// Worker mode through the library: the debugger changes a word the
// program reads while the target runs, and stops it with a forced break
// between two batches. The trace reads as the trace recorded as it goes of
// the same runs: as many instructions from the same start, the word
// written where the trace shows the program first read it (at the end of
// a batch), or after the last batch.
TEST(LazyTrace, AForcedBreakInWorkerModeWithMemoryWrittenWhileRunning) {
    constexpr uint32_t Rounds = 50'000'000, Mask = 0x000FFFFF, Written = 3;
    const uint32_t one = 1;
    uint32_t h = 0;
    uint64_t cycles = 0, lastOld = 0, firstNew = 0;
    TraceSeen lazy{};
    // The trace holds the last 256K instructions, a fraction of a
    // millisecond of the worker: when this thread lost its core between the
    // write and the break, the reads of the old word have left the trace and
    // the run cannot be placed; it is tried again.
    for (int attempt = 1;; ++attempt) {
        HvxOpenParams params{};
        params.version = 1;
        h = HvxOpen(&params);
        ASSERT_NE(h, 0u);
        uint8_t command[HVX_COMMAND_BUFFER_SIZE] = {HVX_CMD_TEXT};
        std::strcpy(reinterpret_cast<char*>(command + 1), "mode interactive");
        ASSERT_EQ(HvxCommand(h, command, sizeof command), HVX_OK);
        const HvxMemDesc code{2, 0, 0};
        ASSERT_EQ(HvxWriteMemory(h, &code, sizeof WalkerCode, WalkerCode), HVX_OK);
        const HvxMemDesc flag{4, 0, WalkerFlag};
        ASSERT_EQ(HvxWriteMemory(h, &flag, 4, &one), HVX_OK);
        for (const WalkerRegister& r : WalkerRegisters(Rounds, Mask)) ASSERT_EQ(HvxSetReg(h, r.number, r.value), HVX_OK);
        ASSERT_EQ(HvxTrace(h, 1), HVX_OK);
        const uint64_t replays = SimLazy.replays, mismatches = SimLazy.mismatches;
        ASSERT_EQ(HvxRun(h), HVX_OK);
        const auto cyclesAtLeast = [&](uint64_t n) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            HvxStatusBlock s{};
            while (std::chrono::steady_clock::now() < deadline) {
                if (HvxInfo(h, &s) != HVX_OK || !(s.state & HVX_ST_RUNNING)) return false;
                if (((uint64_t{s.cyclesHigh} << 32) | s.cyclesLow) >= n) return true;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            return false;
        };
        ASSERT_TRUE(cyclesAtLeast(1'000'000)) << "the target did not run on";
        // The break at once: the worker runs a few batches at most in between.
        ASSERT_EQ(HvxWriteMemory(h, &flag, 4, &Written), HVX_OK);
        ASSERT_EQ(HvxBreak(h), HVX_OK);
        HvxStatusBlock s{};
        ASSERT_EQ(HvxInfo(h, &s), HVX_OK);
        ASSERT_FALSE(s.state & HVX_ST_RUNNING);
        cycles = (uint64_t{s.cyclesHigh} << 32) | s.cyclesLow;
        ASSERT_LT(cycles, uint64_t{Rounds} * 8) << "the program ran to its end";
        ASSERT_EQ(SimLazy.replays, replays) << "the trace was made before anyone asked for it";
        lazy = TraceSeen{};
        HvxTraceOpenParams open{};
        open.startFrame = INT32_MIN;
        ASSERT_EQ(HvxOpenTraceEx2(h, &open), HVX_OK);
        HvxTraceFrame f;
        lastOld = firstNew = 0;
        while (HvxReadTraceEx2(h, &f) == HVX_OK) {
            lazy.read.push_back(Seen(f));
            if (f.frameType != TraceFrameRead || f.address != WalkerFlag) continue;
            const uint64_t time = (uint64_t{f.timeHigh} << 32) | f.timeLow;
            if (f.data == one) lastOld = time;
            else if (f.data == Written && !firstNew) firstNew = time;
        }
        lazy.frames = SimTrace.frames;
        EXPECT_GT(SimLazy.replays, replays);
        EXPECT_EQ(SimLazy.mismatches, mismatches);
        if (lastOld == 0 && attempt < 10) {
            ASSERT_EQ(HvxClose(h), HVX_OK);
            continue;
        }
        ASSERT_NE(lastOld, 0u) << "the trace shows no read of the word before it was written, " << attempt
                               << " times";
        break;
    }
    // The batch the write came after (the last one when the program did
    // not read it again).
    const uint64_t writtenAt = firstNew ? firstNew / InteractiveBatch * InteractiveBatch : cycles;
    ASSERT_GT(writtenAt, lastOld);
    ASSERT_TRUE(!firstNew || lastOld < firstNew);
    uint32_t registers[45];
    ASSERT_EQ(HvxReadAllReg(h, registers), HVX_OK);
    const uint64_t memory = MemoryHash();
    ASSERT_EQ(HvxClose(h), HVX_OK);

    Outcome eager;
    SimLazy.enabled = false;
    LoadWalker(Rounds, Mask);
    TraceSetRecording(true);
    EXPECT_EQ(CpuRun(writtenAt, true).executed, writtenAt);
    MemWriteRaw(WalkerFlag, &Written, 4);
    EXPECT_EQ(CpuRun(cycles - writtenAt, false).executed, cycles - writtenAt);
    SimLazy.enabled = true;
    uint32_t expectedRegisters[45];
    CpuReadAllRegs(expectedRegisters);
    EXPECT_EQ(std::memcmp(registers, expectedRegisters, sizeof registers), 0);
    EXPECT_EQ(memory, MemoryHash());
    Driver(eager).Read();
    Outcome got;
    got.traces.push_back(lazy);
    ExpectSameOutcome(got, eager);
}

}  // namespace
}  // namespace lazytrace
