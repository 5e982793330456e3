// The simulator's two engines side by side: the block engine (CpuRun) and
// the instruction engine (CpuRunInstructions) must leave the same machine
// state after every block of every compiled fixture program, and stop at an
// execution break in the middle of a block, at an access break and at a
// full trace with the same PC and counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "platform/emulator/hvx.h"
#include "platform/emulator/simcpu.h"
#include "platform/emulator/simloader.h"
#include "platform/emulator/simmemory.h"
#include "platform/emulator/simtrace.h"
#include "platform/emulator/simwatch.h"

namespace fs = std::filesystem;

namespace {

const fs::path Fixtures = fs::path(TESTS_DIR) / "platform" / "fixtures";
constexpr uint64_t Unlimited = 1ull << 40;
constexpr uint32_t ResultBytes = 64;

// The registers of the machine, hashed (FNV-1a).
uint64_t StateHash() {
    uint64_t h = 1469598103934665603ull;
    const auto add = [&](const void *p, size_t n) {
        for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const uint8_t *>(p)[i]) * 1099511628211ull;
    };
    add(SimCpu.r, sizeof SimCpu.r);
    add(&SimCpu.pc, sizeof SimCpu.pc);
    add(SimCpu.sr, sizeof SimCpu.sr);
    return h;
}

struct Loaded {
    uint32_t entry = 0;
    uint32_t exitPoint = 0;
    uint32_t results = 0;
};

// A fresh machine with the program in memory, the PC at its entry and no
// break, watch or trace.
Loaded Load(const fs::path &program) {
    MemClear();
    CpuClearBreaks();
    CpuReset();
    SimCpu.cycles = 0;
    SimCpu.blockHook = nullptr;
    SimWatch = SimWatchRec{};
    TraceClear();
    TraceSetRecording(false);
    SimTrace.settings = TraceSettingsRec{};
    const SimLoadResult r = LoadImageFile(program.string(), 0);
    EXPECT_TRUE(r.ok) << program << ": " << r.message;
    Loaded l;
    l.entry = r.entry;
    l.exitPoint = SimLoader.symbols["_exit_point"];
    l.results = SimLoader.symbols["_results"];
    SimCpu.pc = l.entry;
    return l;
}

std::vector<uint8_t> Results(const Loaded &l) {
    std::vector<uint8_t> bytes(ResultBytes);
    MemReadRaw(l.results, bytes.data(), ResultBytes);
    return bytes;
}

std::vector<fs::path> FixturePrograms() {
    std::vector<fs::path> programs;
    for (const auto &e : fs::directory_iterator(Fixtures))
        if (e.path().extension() == ".elf") programs.push_back(e.path());
    std::sort(programs.begin(), programs.end());
    return programs;
}

// What the block engine saw after each block: the instructions completed
// so far and the registers then.
struct BlockState {
    uint64_t executed;
    uint64_t hash;
};
std::vector<BlockState> *Recorded = nullptr;
void RecordBlock(uint64_t executed) { Recorded->push_back({executed, StateHash()}); }

class EveryFixtureProgram : public ::testing::TestWithParam<fs::path> {};

TEST_P(EveryFixtureProgram, LeavesTheSameStateAfterEachBlockInBothEngines) {
    const fs::path program = GetParam();
    {
        // The block engine, noting the state after each block.
        std::vector<BlockState> blocks;
        Loaded l = Load(program);
        ASSERT_NE(l.exitPoint, 0u) << program;
        CpuSetBreak(l.exitPoint);
        Recorded = &blocks;
        SimCpu.blockHook = RecordBlock;
        const CpuRunResult byBlocks = CpuRun(Unlimited, false);
        SimCpu.blockHook = nullptr;
        const uint64_t finalHash = StateHash();
        const std::vector<uint8_t> results = Results(l);
        ASSERT_EQ(byBlocks.stop, HVX_BS_EXEC_BREAK) << program;
        ASSERT_EQ(SimCpu.pc, l.exitPoint) << program;
        ASSERT_GT(blocks.size(), 10u) << program;

        // The instruction engine, stopping where each block ended.
        l = Load(program);
        CpuSetBreak(l.exitPoint);
        uint64_t done = 0;
        for (size_t i = 0; i < blocks.size(); ++i) {
            const CpuRunResult step = CpuRunInstructions(blocks[i].executed - done, false);
            done += step.executed;
            ASSERT_EQ(step.stop, 0u) << program << " block " << i;
            ASSERT_EQ(done, blocks[i].executed) << program << " block " << i;
            ASSERT_EQ(StateHash(), blocks[i].hash) << program << " block " << i << " ending at " << std::hex
                                                   << SimCpu.pc;
        }
        const CpuRunResult rest = CpuRunInstructions(Unlimited, false);
        EXPECT_EQ(rest.stop, byBlocks.stop) << program;
        EXPECT_EQ(done + rest.executed, byBlocks.executed) << program;
        EXPECT_EQ(StateHash(), finalHash) << program;
        EXPECT_EQ(Results(l), results) << program;
    }
}

INSTANTIATE_TEST_SUITE_P(SimulatorEngines, EveryFixtureProgram, ::testing::ValuesIn(FixturePrograms()),
                         [](const ::testing::TestParamInfo<fs::path> &info) { return info.param.stem().string(); });

TEST(SimulatorEngines, TheFixtureProgramsAreThere) { EXPECT_GT(FixturePrograms().size(), 40u); }

// Runs a program from its entry in two legs with the engine given (the
// first leg fills the block cache, then `arm` sets the stop up), and gives
// the result of the second leg.
struct Leg {
    CpuRunResult first, second;
    uint32_t pc;
    uint64_t hash;
};
template <class Arm>
Leg RunLegs(const char *name, bool blocks, uint64_t firstLeg, Arm arm) {
    Load(Fixtures / name);
    const auto run = blocks ? CpuRun : CpuRunInstructions;
    Leg leg;
    leg.first = run(firstLeg, false);
    arm();
    leg.second = run(Unlimited, false);
    leg.pc = SimCpu.pc;
    leg.hash = StateHash();
    return leg;
}

template <class Arm>
void ExpectSameStop(const char *name, uint64_t firstLeg, uint32_t cause, Arm arm) {
    const Leg byBlocks = RunLegs(name, true, firstLeg, arm);
    const Leg byInstructions = RunLegs(name, false, firstLeg, arm);
    EXPECT_EQ(byBlocks.first.executed, firstLeg) << name;
    EXPECT_EQ(byBlocks.second.stop, cause) << name;
    EXPECT_EQ(byInstructions.second.stop, cause) << name;
    EXPECT_EQ(byBlocks.second.executed, byInstructions.second.executed) << name;
    EXPECT_EQ(byBlocks.pc, byInstructions.pc) << name;
    EXPECT_EQ(byBlocks.hash, byInstructions.hash) << name;
}

// An address in the middle of a block: an instruction that the one before
// it falls through to, found by stepping the program.
uint32_t MidBlockAddress(const char *name, uint64_t after) {
    Load(Fixtures / name);
    CpuRunInstructions(after, false);
    for (;;) {
        const uint32_t before = SimCpu.pc;
        CpuRunInstructions(1, false);
        const uint32_t next = SimCpu.pc;
        uint32_t again = next;
        CpuRunInstructions(1, false);
        // Two sequential steps in a row: the second instruction sits inside
        // a block with the first.
        if (next > before && next - before <= 8 && SimCpu.pc > again && SimCpu.pc - again <= 8) return again;
    }
}

TEST(SimulatorEngines, BlocksStopAtABreakInTheMiddleOfABlockAsInstructionsDo) {
    const char *name = "sorting_e2.elf";
    const uint32_t target = MidBlockAddress(name, 500);
    // The break is set after the block that holds it was built and ran.
    ExpectSameStop(name, 400, HVX_BS_EXEC_BREAK, [&] { CpuSetBreak(target); });
    const Leg leg = RunLegs(name, true, 400, [&] { CpuSetBreak(target); });
    EXPECT_EQ(leg.pc, target);
}

TEST(SimulatorEngines, BlocksStopAtAnAccessBreakAsInstructionsDo) {
    const char *name = "checksums_e2.elf";
    const uint32_t results = Load(Fixtures / name).results;
    ExpectSameStop(name, 300, HVX_BS_ACCESS_BREAK1, [&] {
        WatchAccessBreak &b = SimWatch.breaks[0];
        b.access = WatchWrite;
        b.address = results;
        SimWatch.dataActive = true;
    });
}

TEST(SimulatorEngines, BlocksStopAtAStoreIntoAHoleAsInstructionsDo) {
    const char *name = "checksums_e2.elf";
    const uint32_t results = Load(Fixtures / name).results;
    ExpectSameStop(name, 300, HVX_BS_UNMAPPED, [&] { MemAddHole(results, results + ResultBytes - 1); });
}

// The records of the trace ring, oldest first, and the frame count.
struct TraceContents {
    uint64_t written;
    uint32_t frames;
    std::vector<TraceRecord> records;
};
TraceContents RecordedTrace() {
    TraceContents t{SimTrace.written, SimTrace.frames, {}};
    for (uint64_t i = t.written > TraceRingSize ? t.written - TraceRingSize : 0; i < t.written; ++i)
        t.records.push_back(SimTrace.ring[i % TraceRingSize]);
    return t;
}

TEST(SimulatorEngines, BlocksRecordTheSameTraceAsInstructions) {
    // Every instruction and access recorded (the blocks' own fast path),
    // then only the jumps and data at one address (the checked path).
    const auto configure = [](bool everything, uint32_t dataAddress) {
        SimTrace.settings = TraceSettingsRec{};
        if (!everything) {
            SimTrace.settings.statusMask = 0x3F;
            SimTrace.settings.dataAll = false;
            SimTrace.settings.dataPoints = 1;
            SimTrace.settings.pointAddress[0] = dataAddress;
        }
        TraceSetRecording(true);
    };
    for (const char *name : {"sorting_e2.elf", "callbacks_e2.elf", "checksums_e2.elf"}) {
        for (const bool everything : {true, false}) {
            std::vector<TraceContents> byEngine;
            for (const auto run : {CpuRun, CpuRunInstructions}) {
                const Loaded l = Load(Fixtures / name);
                CpuSetBreak(l.exitPoint);
                configure(everything, l.results);
                // Two legs, so that the second starts in the middle of the
                // first one's blocks.
                run(777, false);
                const CpuRunResult r = run(Unlimited, false);
                EXPECT_EQ(r.stop, HVX_BS_EXEC_BREAK) << name;
                byEngine.push_back(RecordedTrace());
            }
            const TraceContents &blocks = byEngine[0], &instructions = byEngine[1];
            ASSERT_GT(blocks.written, 100u) << name;
            ASSERT_EQ(blocks.written, instructions.written) << name << " everything " << everything;
            EXPECT_EQ(blocks.frames, instructions.frames) << name;
            const auto fields = [](const TraceRecord &r) {
                return std::tuple(r.time, r.frame, r.address, r.data, r.data2, r.type, r.size, r.channel, r.reserved);
            };
            for (size_t i = 0; i < blocks.records.size(); ++i)
                ASSERT_EQ(fields(blocks.records[i]), fields(instructions.records[i]))
                    << name << " record " << i << " everything " << everything;
        }
    }
}

TEST(SimulatorEngines, BlocksStopAtAFullTraceAsInstructionsDo) {
    ExpectSameStop("bench_prog_e2.elf", 1000, HVX_BS_TRACE_FULL, [] {
        SimTrace.settings.notRealTime = true;
        TraceSetRecording(true);
    });
}

}  // namespace
