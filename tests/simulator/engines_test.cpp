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

// The frames of the trace as the library reads them, oldest first, and
// the frame count.
struct TraceContents {
    uint32_t frames;
    std::vector<HvxTraceFrame> read;
};
TraceContents RecordedTrace() {
    TraceContents t{SimTrace.frames, {}};
    if (TraceOpen(INT32_MIN) != 0) return t;
    HvxTraceFrame f;
    while (TraceRead(f) == 0) t.read.push_back(f);
    return t;
}

TEST(SimulatorEngines, BlocksRecordTheSameTraceAsInstructions) {
    // Every instruction and access recorded (the blocks' own block
    // records); the same over a store that faults and runs again once the
    // hole is gone (its instruction keeps its frame); only the jumps and the
    // data at one address (the checked path).
    enum class Way { Everything, EverythingOverAFault, Selected };
    const auto configure = [](Way way, uint32_t dataAddress) {
        SimTrace.settings = TraceSettingsRec{};
        if (way == Way::Selected) {
            SimTrace.settings.statusMask = 0x3F;
            SimTrace.settings.dataAll = false;
            SimTrace.settings.dataPoints = 1;
            SimTrace.settings.pointAddress[0] = dataAddress;
        }
        TraceSetRecording(true);
    };
    for (const char *name : {"sorting_e2.elf", "callbacks_e2.elf", "checksums_e2.elf"}) {
        for (const Way way : {Way::Everything, Way::EverythingOverAFault, Way::Selected}) {
            const auto w = static_cast<int>(way);
            std::vector<TraceContents> byEngine;
            for (const auto run : {CpuRun, CpuRunInstructions}) {
                const Loaded l = Load(Fixtures / name);
                CpuSetBreak(l.exitPoint);
                configure(way, l.results);
                if (way == Way::EverythingOverAFault) {
                    MemAddHole(l.results, l.results + ResultBytes - 1);
                    EXPECT_EQ(run(Unlimited, false).stop, HVX_BS_UNMAPPED) << name;
                    MemClearHoles();
                }
                // Two legs, so that the second starts in the middle of the
                // first one's blocks.
                run(777, false);
                const CpuRunResult r = run(Unlimited, false);
                EXPECT_EQ(r.stop, HVX_BS_EXEC_BREAK) << name;
                // In the common case blocks leave block records.
                bool blockRecords = false;
                for (uint64_t i = 0; i < SimTrace.written; ++i)
                    blockRecords |= SimTrace.ring[i % TraceRingSize].type == TraceRecordBlock;
                EXPECT_EQ(blockRecords, way != Way::Selected && run == CpuRun) << name;
                byEngine.push_back(RecordedTrace());
            }
            const TraceContents &blocks = byEngine[0], &instructions = byEngine[1];
            ASSERT_GT(blocks.read.size(), 100u) << name;
            ASSERT_EQ(blocks.read.size(), instructions.read.size()) << name << " way " << w;
            EXPECT_EQ(blocks.frames, instructions.frames) << name;
            for (size_t i = 0; i < blocks.read.size(); ++i)
                ASSERT_EQ(std::memcmp(&blocks.read[i], &instructions.read[i], sizeof(HvxTraceFrame)), 0)
                    << name << " frame " << i << " way " << w << ": number "
                    << static_cast<int32_t>(blocks.read[i].frameNumber) << " against "
                    << static_cast<int32_t>(instructions.read[i].frameNumber) << ", address " << std::hex
                    << blocks.read[i].address << " against " << instructions.read[i].address;
        }
    }
}

TEST(SimulatorEngines, ReadingFromAnyFrameOfABlockRecordGivesTheRestOfTheTrace) {
    // Opening at each of the newest frames (most of them inside block
    // records) reads what reading everything reads from that frame on.
    const Loaded l = Load(Fixtures / "sorting_e2.elf");
    CpuSetBreak(l.exitPoint);
    TraceSetRecording(true);
    ASSERT_EQ(CpuRun(Unlimited, false).stop, HVX_BS_EXEC_BREAK);
    const std::vector<HvxTraceFrame> all = RecordedTrace().read;
    ASSERT_GT(all.size(), 300u);
    for (int32_t frame = -120; frame <= 0; ++frame) {
        const auto from = std::find_if(all.begin(), all.end(), [&](const HvxTraceFrame &f) {
            return static_cast<int32_t>(f.frameNumber) >= frame;
        });
        ASSERT_EQ(TraceOpen(frame), 0);
        HvxTraceFrame f;
        for (auto expected = from; expected != all.end(); ++expected) {
            ASSERT_EQ(TraceRead(f), 0) << frame;
            ASSERT_EQ(std::memcmp(&f, &*expected, sizeof f), 0) << "from frame " << frame;
        }
        EXPECT_EQ(TraceRead(f), HVX_TRACE_END) << frame;
    }
}

TEST(SimulatorEngines, BlocksStopAtAFullTraceAsInstructionsDo) {
    ExpectSameStop("bench_prog_e2.elf", 1000, HVX_BS_TRACE_FULL, [] {
        SimTrace.settings.notRealTime = true;
        TraceSetRecording(true);
    });
}

}  // namespace
