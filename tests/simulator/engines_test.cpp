// The simulator's two engines side by side: the block engine (CpuRun) and
// the instruction engine (CpuRunInstructions) must leave the same machine
// state after every block of every compiled fixture program, and stop at an
// execution break in the middle of a block, at an access break and at a
// full trace with the same PC and counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/emulator/hvx.h"
#include "platform/emulator/simcpu.h"
#include "platform/emulator/simlazy.h"
#include "platform/emulator/simloader.h"
#include "platform/emulator/simmemory.h"
#include "platform/emulator/simtrace.h"
#include "platform/emulator/simwatch.h"
#include "tests/platform/fixturebudgets.h"
#include "tests/simulator/simmachine.h"

namespace fs = std::filesystem;

namespace {

const fs::path Fixtures = fs::path(TESTS_DIR) / "platform" / "fixtures";
constexpr uint32_t ResultBytes = 64;

// The registers of the machine, hashed (FNV-1a).
uint64_t StateHash() {
    uint64_t h = 1469598103934665603ull;
    const auto add = [&](const void* p, size_t n) {
        for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const uint8_t*>(p)[i]) * 1099511628211ull;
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
Loaded Load(const fs::path& program) {
    simtest::FreshMachine();
    const SimLoadResult r = LoadImageFile(program.string(), 0);
    EXPECT_TRUE(r.ok) << program << ": " << r.message;
    Loaded l;
    l.entry = r.entry;
    l.exitPoint = SimLoader.symbols["_exit_point"];
    l.results = SimLoader.symbols["_results"];
    SimCpu.pc = l.entry;
    return l;
}

std::vector<uint8_t> Results(const Loaded& l) {
    std::vector<uint8_t> bytes(ResultBytes);
    MemReadRaw(l.results, bytes.data(), ResultBytes);
    return bytes;
}

// The instructions a run of the program may take: ten times its known count
// (the loop of jumps below runs about 500). The test fails for a program
// without one.
constexpr const char* JumpsProgram = "jumps";
uint64_t Budget(const std::string& program) {
    if (program == JumpsProgram) return 5000;
    const uint64_t budget = FixtureBudget(fs::path(program).filename().string());
    if (!budget) ADD_FAILURE() << program << " has no known instruction count (tests/platform/fixturebudgets.h)";
    return budget;
}

// Runs the machine with an engine within the program's budget; a run that
// uses all of it fails the test with the program's name.
CpuRunResult RunWithin(const std::string& program, CpuRunResult (*run)(uint64_t, bool), bool ignoreFirstBreak = false) {
    const uint64_t budget = Budget(program);
    const CpuRunResult r = run(budget, ignoreFirstBreak);
    if (r.stop == 0) ADD_FAILURE() << program << " ran through its budget of " << budget << " instructions";
    return r;
}

std::vector<fs::path> FixturePrograms() {
    std::vector<fs::path> programs;
    for (const auto& e : fs::directory_iterator(Fixtures))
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
std::vector<BlockState>* Recorded = nullptr;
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
        const CpuRunResult byBlocks = RunWithin(program.string(), CpuRun);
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
        const CpuRunResult rest = RunWithin(program.string(), CpuRunInstructions);
        EXPECT_EQ(rest.stop, byBlocks.stop) << program;
        EXPECT_EQ(done + rest.executed, byBlocks.executed) << program;
        EXPECT_EQ(StateHash(), finalHash) << program;
        EXPECT_EQ(Results(l), results) << program;
    }
}

INSTANTIATE_TEST_SUITE_P(SimulatorEngines, EveryFixtureProgram, ::testing::ValuesIn(FixturePrograms()),
                         [](const ::testing::TestParamInfo<fs::path>& info) { return info.param.stem().string(); });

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
Leg RunLegs(const char* name, bool blocks, uint64_t firstLeg, Arm arm) {
    Load(Fixtures / name);
    const auto run = blocks ? CpuRun : CpuRunInstructions;
    Leg leg;
    leg.first = run(firstLeg, false);
    arm();
    leg.second = RunWithin(name, run);
    leg.pc = SimCpu.pc;
    leg.hash = StateHash();
    return leg;
}

template <class Arm>
void ExpectSameStop(const char* name, uint64_t firstLeg, uint32_t cause, Arm arm) {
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
// The search gives up (and fails the test) after a few thousand steps: a
// program without two sequential steps in a row is not a fixture for it.
uint32_t MidBlockAddress(const char* name, uint64_t after) {
    Load(Fixtures / name);
    CpuRunInstructions(after, false);
    for (int tries = 0; tries < 4096; ++tries) {
        const uint32_t before = SimCpu.pc;
        CpuRunInstructions(1, false);
        const uint32_t next = SimCpu.pc;
        uint32_t again = next;
        CpuRunInstructions(1, false);
        // Two sequential steps in a row: the second instruction sits inside
        // a block with the first.
        if (next > before && next - before <= 8 && SimCpu.pc > again && SimCpu.pc - again <= 8) return again;
    }
    ADD_FAILURE() << name << ": no instruction inside a block within 4096 steps";
    return 0;
}

TEST(SimulatorEngines, BlocksStopAtABreakInTheMiddleOfABlockAsInstructionsDo) {
    const char* name = "sorting_e2.elf";
    const uint32_t target = MidBlockAddress(name, 500);
    // The break is set after the block that holds it was built and ran.
    ExpectSameStop(name, 400, HVX_BS_EXEC_BREAK, [&] { CpuSetBreak(target); });
    const Leg leg = RunLegs(name, true, 400, [&] { CpuSetBreak(target); });
    EXPECT_EQ(leg.pc, target);
}

TEST(SimulatorEngines, BlocksStopAtAnAccessBreakAsInstructionsDo) {
    const char* name = "checksums_e2.elf";
    const uint32_t results = Load(Fixtures / name).results;
    ExpectSameStop(name, 300, HVX_BS_ACCESS_BREAK1, [&] {
        WatchAccessBreak& b = SimWatch.breaks[0];
        b.access = WatchWrite;
        b.address = results;
        SimWatch.dataActive = true;
    });
}

TEST(SimulatorEngines, BlocksStopAtAStoreIntoAHoleAsInstructionsDo) {
    const char* name = "checksums_e2.elf";
    const uint32_t results = Load(Fixtures / name).results;
    ExpectSameStop(name, 300, HVX_BS_UNMAPPED, [&] { MemAddHole(results, results + ResultBytes - 1); });
}

// One load or store where the handlers' own way to memory gives up and the
// access is served with every check: across a page end, in a page never
// written, in or beside a hole, in flash, under an access watch, into the
// running block's code and into code that starts in the page before. With
// and without the trace, the block engine must leave what the instruction
// engine leaves: stop, count, registers, the bytes around the access and
// the trace.
struct EdgeAccess {
    const char* name;
    uint32_t at;                  // where the code goes, and the PC
    std::vector<uint16_t> code;
    uint32_t r1, r2;              // the access's base, the data it stores
    void (*arrange)();            // memory, holes, flash and watches, if any
};

// A loop of three rounds over the access (its base r1, data r2, result r3),
// then a nop 8 bytes after its start (0x1008 or 0x1108) where a break stops
// the run.
std::vector<uint16_t> ThreeRounds(uint16_t first, uint16_t second) {
    return {first, second, 0x525F /* add -1, r10 */, 0xFDDA /* bne 0x1000 */, 0x0000};
}
constexpr uint16_t LdW = 0x1F21, StW = 0x1761, StH = 0x1761, LdH = 0x1F21, StB = 0x1741;  // [r1], r2 / r3

void PutWord(uint32_t address, uint32_t value) { MemWriteRaw(address, &value, 4); }

// Access break 1 on the reads of an address.
void BreakOnReadsOf(uint32_t address) {
    WatchAccessBreak& b = SimWatch.breaks[0];
    b.access = WatchRead;
    b.address = address;
    SimWatch.dataActive = true;
}

const EdgeAccess EdgeAccesses[] = {
    {"LoadInAPage", 0x1000, ThreeRounds(LdW, 1), 0x5100, 0, [] { PutWord(0x5100, 0xCAFEF00D); }},
    {"StoreInAPage", 0x1000, ThreeRounds(StW, 1), 0x5100, 0x12345678, [] { PutWord(0x5100, 1); }},
    {"LoadAcrossAPageEnd", 0x1000, ThreeRounds(LdW, 1), 0x5FFE, 0, [] {
         PutWord(0x5FFC, 0x11223344);
         PutWord(0x6000, 0x55667788);
     }},
    {"StoreAcrossAPageEnd", 0x1000, ThreeRounds(StW, 1), 0x5FFE, 0x12345678, [] {
         PutWord(0x5FFC, 1);
         PutWord(0x6000, 2);
     }},
    {"LoadFromAPageNeverWritten", 0x1000, ThreeRounds(LdW, 1), 0x9000, 0, nullptr},
    {"StoreIntoAPageNeverWritten", 0x1000, ThreeRounds(StB, 3), 0x9003, 0xAB, nullptr},
    {"StoreIntoAHole", 0x1000, ThreeRounds(StH, 0), 0x5100, 0x1234, [] {
         PutWord(0x5100, 1);
         MemAddHole(0x5100, 0x51FF);
     }},
    {"LoadBesideAHole", 0x1000, ThreeRounds(LdH, 2), 0x5102, 0, [] {
         PutWord(0x5100, 0x87654321);
         MemAddHole(0x5800, 0x58FF);
     }},
    {"StoreIntoFlash", 0x1000, ThreeRounds(StW, 1), 0x5100, 0x12345678, [] {
         PutWord(0x5100, 0xFFFFFFFF);
         MemSetFlashAreas({{0x5000, 0x5FFF}});
     }},
    {"LoadUnderAnAccessWatchOfAnotherAddress", 0x1000, ThreeRounds(LdW, 1), 0x5100, 0, [] {
         PutWord(0x5100, 0xCAFEF00D);
         BreakOnReadsOf(0x7000);
     }},
    {"LoadUnderAnAccessWatch", 0x1000, ThreeRounds(LdW, 1), 0x5100, 0, [] {
         PutWord(0x5100, 0xCAFEF00D);
         BreakOnReadsOf(0x5100);
     }},
    // The store turns the block's own add into mov 5, r11: the loop then
    // runs until the budget ends.
    {"StoreIntoTheRunningBlock", 0x1100, ThreeRounds(StH, 0), 0x1104, 0x5A05, nullptr},
    // The jr at 0x1FFE takes its second halfword from the next page, which
    // holds no code yet: the store moves its target from 0x200E to 0x2006.
    {"StoreIntoCodeThatStartsInThePageBefore", 0x1FF8,
     {StH, 0, 0x0000 /* nop */, 0x0780, 0x0010 /* jr 0x200E */, 0, 0, 0, 0, 0, 0, 0, 0}, 0x2000, 0x0008, nullptr},
};

struct EdgeOutcome {
    CpuRunResult r;
    uint32_t pc;
    uint64_t hash;
    std::vector<uint8_t> bytes;
};

// The block engine's run ended as the one-instruction engine's did.
void ExpectSameOutcome(const EdgeOutcome& blocks, const EdgeOutcome& instructions) {
    EXPECT_EQ(blocks.r.stop, instructions.r.stop);
    EXPECT_EQ(blocks.r.executed, instructions.r.executed);
    EXPECT_EQ(blocks.pc, instructions.pc);
    EXPECT_EQ(blocks.hash, instructions.hash);
    EXPECT_EQ(blocks.bytes, instructions.bytes);
}

// The frames of the trace as the library reads them, oldest first, and
// the frame count.
struct TraceContents {
    uint32_t frames;
    std::vector<HvxTraceFrame> read;
};
TraceContents RecordedTrace() {
    LazySettle();  // (the frame count too is as the trace has it once made)
    TraceContents t{SimTrace.frames, {}};
    if (TraceOpen(INT32_MIN) != 0) return t;
    HvxTraceFrame f;
    while (TraceRead(f) == 0) t.read.push_back(f);
    return t;
}

// Two traces read the same, frame by frame.
void ExpectSameTrace(const TraceContents& got, const TraceContents& expected) {
    EXPECT_EQ(got.frames, expected.frames);
    ASSERT_EQ(got.read.size(), expected.read.size());
    for (size_t i = 0; i < got.read.size(); ++i)
        ASSERT_EQ(std::memcmp(&got.read[i], &expected.read[i], sizeof(HvxTraceFrame)), 0)
            << "frame " << i << ": number " << static_cast<int32_t>(got.read[i].frameNumber) << " against "
            << static_cast<int32_t>(expected.read[i].frameNumber) << ", address " << std::hex << got.read[i].address
            << " against " << expected.read[i].address;
}

// How the trace records: not at all; every instruction and access (the
// blocks' own block records); only the jumps and the data at the results
// (the checked path); everything until the trace is full.
enum class TraceMode { Off, Everything, Selected, UntilFull };

void StartTrace(TraceMode mode, uint32_t results) {
    if (mode == TraceMode::Off) return;
    SimTrace.settings = TraceSettingsRec{};
    if (mode == TraceMode::Selected) {
        SimTrace.settings.statusMask = 0x3F;
        SimTrace.settings.dataAll = false;
        SimTrace.settings.dataPoints = 1;
        SimTrace.settings.pointAddress[0] = results;
    }
    SimTrace.settings.notRealTime = mode == TraceMode::UntilFull;
    TraceSetRecording(true);
}

TEST(SimulatorEngines, BlocksServeAccessesAtTheEdgesOfMemoryAsInstructionsDo) {
    for (const EdgeAccess& c : EdgeAccesses) {
        for (const TraceMode mode : {TraceMode::Off, TraceMode::Everything}) {
            SCOPED_TRACE(testing::Message() << c.name << (mode == TraceMode::Off ? "" : ", trace on"));
            std::vector<EdgeOutcome> byEngine;
            std::vector<TraceContents> traces;
            for (const auto run : {CpuRun, CpuRunInstructions}) {
                Load(Fixtures / "sorting_e2.elf");  // (for a fresh machine)
                MemClear();
                MemWriteRaw(c.at, c.code.data(), c.code.size() * 2);
                for (const uint32_t at : {0x1008u, 0x1108u, 0x2006u, 0x200Eu}) CpuSetBreak(at);
                SimCpu.pc = c.at;
                SimCpu.r[1] = c.r1;
                SimCpu.r[2] = c.r2;
                SimCpu.r[10] = 3;
                if (c.arrange) c.arrange();
                CpuUpdateHooks();
                StartTrace(mode, 0);
                EdgeOutcome o{run(50, false), SimCpu.pc, StateHash(), std::vector<uint8_t>(16)};
                MemReadRaw(c.r1 - 8, o.bytes.data(), 16);
                byEngine.push_back(o);
                traces.push_back(RecordedTrace());
            }
            ExpectSameOutcome(byEngine[0], byEngine[1]);
            if (mode != TraceMode::Off) ExpectSameTrace(traces[0], traces[1]);
        }
    }
}

// The handlers reach the pages of their plain loads and stores through a
// small table filled as they go; a run that filled it, then a change
// between runs that the table must not outlive, then a second run. The
// loop loads from 0x5100 and stores r2 at 0x5104 for a hundred rounds,
// another value in the second run.
struct FastPageChange {
    const char* name;
    void (*change)();
};
const FastPageChange FastPageChanges[] = {
    {"AHoleOverThePage", [] { MemAddHole(0x5000, 0x5FFF); }},
    {"FlashOverThePage", [] { MemSetFlashAreas({{0x5000, 0x5FFF}}); }},
    {"MemoryClearedAndTheCodeWrittenAgain", [] {
         MemClear();
         const uint16_t loop[] = {LdW, 0x0001, 0x1761, 0x0005, 0x525F, 0xFDBA, 0x0000};
         MemWriteRaw(0x1000, loop, sizeof loop);
     }},
    // Code written into the page and run from there, whose store changes
    // its own next instruction (mov 1, r11 into mov 5, r11).
    {"CodeRunFromThePageStoresIntoItself", [] {
         const uint16_t code[] = {StH, 0x0000, 0x5A01, 0x0000};
         MemWriteRaw(0x5200, code, sizeof code);
         CpuSetBreak(0x5206);
         SimCpu.pc = 0x5200;
         SimCpu.r[1] = 0x5204;
     }},
};

TEST(SimulatorEngines, AChangeToMemoryBetweenRunsReachesThePlainAccesses) {
    for (const FastPageChange& c : FastPageChanges) {
        SCOPED_TRACE(c.name);
        std::vector<EdgeOutcome> byEngine;
        for (const auto run : {CpuRun, CpuRunInstructions}) {
            Load(Fixtures / "sorting_e2.elf");  // (for a fresh machine)
            MemClear();
            const uint16_t loop[] = {
                LdW, 0x0001,     // ld.w 0[r1], r3
                0x1761, 0x0005,  // st.w r2, 4[r1]
                0x525F,          // add -1, r10
                0xFDBA,          // bne 0x1000
                0x0000,          // nop (a break)
            };
            MemWriteRaw(0x1000, loop, sizeof loop);
            PutWord(0x5100, 0xCAFEF00D);
            PutWord(0x5104, 1);
            CpuSetBreak(0x100C);
            SimCpu.pc = 0x1000;
            SimCpu.r[1] = 0x5100;
            SimCpu.r[2] = 0x11111111;
            SimCpu.r[10] = 100;
            EXPECT_EQ(run(40, false).executed, 40u);
            c.change();
            SimCpu.r[2] = 0x5A05;
            SimCpu.r[3] = 0x12345678;
            EdgeOutcome o{run(1000, false), SimCpu.pc, StateHash(), std::vector<uint8_t>(16)};
            MemReadRaw(0x5100, o.bytes.data(), 16);
            byEngine.push_back(o);
        }
        ExpectSameOutcome(byEngine[0], byEngine[1]);
    }
}

// An instruction whose result goes to r0 leaves r0 zero for the next ones
// of its block: each operation that writes its r2 field's register, with
// r0 there, then add r0, r6 and mov r0, r7 in the same block.
TEST(SimulatorEngines, AResultWrittenToR0InABlockLeavesItZero) {
    const SimOp ops[] = {
        SimOp::Mov, SimOp::Not, SimOp::Divh, SimOp::SatSubr, SimOp::SatSub, SimOp::SatAdd, SimOp::Mulh, SimOp::Or,
        SimOp::Xor, SimOp::And, SimOp::Subr, SimOp::Sub, SimOp::Add, SimOp::MovI5, SimOp::SatAddI5, SimOp::AddI5,
        SimOp::ShrI5, SimOp::SarI5, SimOp::ShlI5, SimOp::MulhI5, SimOp::SldB, SimOp::SldH, SimOp::SldW,
        SimOp::SldBu, SimOp::SldHu, SimOp::Addi, SimOp::Movea, SimOp::Movhi, SimOp::Satsubi, SimOp::Ori,
        SimOp::Xori, SimOp::Andi, SimOp::Mulhi, SimOp::LdB, SimOp::LdH, SimOp::LdW, SimOp::LdBu, SimOp::LdHu,
        SimOp::Setf, SimOp::Stsr, SimOp::ShrR, SimOp::SarR, SimOp::ShlR, SimOp::Sasf,
    };
    int tried = 0;
    for (const SimOp want : ops) {
        // An encoding of the operation with r0 as its r2 field, and r1 as
        // its r1 field (the base of a load) where it has one; none for an
        // operation whose encodings with r0 there mean something else.
        uint16_t first = 0;
        bool found = false;
        for (uint32_t h = 0; h <= 0xFFFF; ++h) {
            const uint16_t halves[4] = {static_cast<uint16_t>(h), 0x0010, 0, 0};
            SimInsn d;
            DecodeInstruction(halves, d);
            if (d.op == want && d.r2 == 0 && (!found || d.r1 == 1)) {
                first = static_cast<uint16_t>(h);
                found = true;
            }
        }
        if (!found) continue;
        ++tried;
        SCOPED_TRACE(testing::Message() << SimOpName(want) << " " << std::hex << first);
        std::vector<uint64_t> hashes;
        for (const auto run : {CpuRun, CpuRunInstructions}) {
            Load(Fixtures / "sorting_e2.elf");  // (for a fresh machine)
            MemClear();
            SimInsn d;
            const uint16_t halves[4] = {first, 0x0010, 0, 0};
            DecodeInstruction(halves, d);
            std::vector<uint16_t> code(halves, halves + d.length / 2);
            for (const uint16_t h : {uint16_t{0x31C0} /* add r0, r6 */, uint16_t{0x3800} /* mov r0, r7 */,
                                     uint16_t{0x0000} /* nop (a break) */})
                code.push_back(h);
            MemWriteRaw(0x1000, code.data(), code.size() * 2);
            CpuSetBreak(0x1000 + d.length + 4);
            PutWord(0x5100, 0x8123A5C3);
            PutWord(0x5110, 0x8123A5C3);
            SimCpu.pc = 0x1000;
            SimCpu.r[1] = 0x5100;
            SimCpu.r[30] = 0x5100;
            SimCpu.r[6] = 7;
            SimCpu.sr[SrPSW] = PswID | PswZ;
            const CpuRunResult r = run(10, false);
            EXPECT_EQ(r.stop, HVX_BS_EXEC_BREAK);
            EXPECT_EQ(r.executed, 3u);
            EXPECT_EQ(SimCpu.r[0], 0u);
            EXPECT_EQ(SimCpu.r[6], 7u);
            EXPECT_EQ(SimCpu.r[7], 0u);
            hashes.push_back(StateHash());
        }
        EXPECT_EQ(hashes[0], hashes[1]);
    }
    EXPECT_GT(tried, 15);  // (most encodings with r0 there are other instructions)
}

// A page where more than 1,024 blocks start has its blocks dropped, while
// a block in another page still goes on to one of them: a loop at 0x1000
// calls mov 1, r11 at 0x2000 three times and adds r11 to r12; then 1,100
// branches at 0x2100 run one after the other; then the routine becomes
// mov 2, r11 and the loop runs again (r12 = 3 + 6).
TEST(SimulatorEngines, BlocksDroppedFromAFullPageAreNotEnteredFromAnother) {
    std::vector<uint64_t> hashes;
    for (const auto run : {CpuRun, CpuRunInstructions}) {
        Load(Fixtures / "sorting_e2.elf");  // (for a fresh machine)
        MemClear();
        const uint16_t loop[] = {
            0xFF80, 0x1000,  // jarl 0x2000, lp
            0x61CB,          // add r11, r12
            0x525F,          // add -1, r10
            0xFDCA,          // bne 0x1000
            0x0000,          // nop (a break)
        };
        MemWriteRaw(0x1000, loop, sizeof loop);
        const uint16_t routine[] = {0x5A01 /* mov 1, r11 */, 0x007F /* jmp [lp] */};
        MemWriteRaw(0x2000, routine, sizeof routine);
        std::vector<uint16_t> branches(1100, 0x0595);  // br to the next
        branches.push_back(0x007F);
        MemWriteRaw(0x2100, branches.data(), branches.size() * 2);
        CpuSetBreak(0x100A);
        SimCpu.pc = 0x1000;
        SimCpu.r[10] = 3;
        EXPECT_EQ(run(5000, false).stop, HVX_BS_EXEC_BREAK);
        SimCpu.pc = 0x2100;
        SimCpu.r[31] = 0x100A;
        EXPECT_EQ(run(5000, false).executed, 1101u);
        const uint16_t changed = 0x5A02;  // mov 2, r11
        MemWriteRaw(0x2000, &changed, 2);
        SimCpu.pc = 0x1000;
        SimCpu.r[10] = 3;
        EXPECT_EQ(run(5000, false).stop, HVX_BS_EXEC_BREAK);
        EXPECT_EQ(SimCpu.r[12], 9u);
        hashes.push_back(StateHash());
    }
    EXPECT_EQ(hashes[0], hashes[1]);
}

TEST(SimulatorEngines, BlocksRecordTheSameTraceAsInstructions) {
    // Also over a store that faults and runs again once the hole is gone:
    // its instruction keeps its frame.
    for (const char* name : {"sorting_e2.elf", "callbacks_e2.elf", "checksums_e2.elf"}) {
        for (const auto& [mode, overAFault] : {std::pair{TraceMode::Everything, false}, {TraceMode::Everything, true},
                                              {TraceMode::Selected, false}}) {
            std::vector<TraceContents> byEngine;
            for (const auto run : {CpuRun, CpuRunInstructions}) {
                const Loaded l = Load(Fixtures / name);
                CpuSetBreak(l.exitPoint);
                StartTrace(mode, l.results);
                if (overAFault) {
                    MemAddHole(l.results, l.results + ResultBytes - 1);
                    EXPECT_EQ(RunWithin(name, run).stop, HVX_BS_UNMAPPED) << name;
                    MemClearHoles();
                }
                // Two legs, so that the second starts in the middle of the
                // first one's blocks.
                run(777, false);
                const CpuRunResult r = RunWithin(name, run);
                EXPECT_EQ(r.stop, HVX_BS_EXEC_BREAK) << name;
                // In the common case blocks leave block records.
                LazySettle();
                bool blockRecords = false;
                for (uint64_t i = 0; i < SimTrace.written; ++i)
                    blockRecords |= SimTrace.ring[i & SimTrace.ringMask].type == TraceRecordBlock;
                EXPECT_EQ(blockRecords, mode == TraceMode::Everything && run == CpuRun) << name;
                byEngine.push_back(RecordedTrace());
            }
            SCOPED_TRACE(testing::Message() << name << " mode " << static_cast<int>(mode) << " over a fault "
                                            << overAFault);
            ASSERT_GT(byEngine[0].read.size(), 100u);
            ExpectSameTrace(byEngine[0], byEngine[1]);
        }
    }
}

TEST(SimulatorEngines, DataWhoseFetchWasOverwrittenIsNotRead) {
    // PREPARE and DISPOSE of eleven registers leave eleven data records
    // each: the ring wraps long before the frame limit, and the data
    // records at its oldest end whose fetch (or block record) is gone are
    // not read.
    for (const auto run : {CpuRun, CpuRunInstructions}) {
        simtest::LoadPrepareLoop();
        StartTrace(TraceMode::Everything, 0);
        run(400000, false);
        LazySettle();
        ASSERT_GT(SimTrace.written, uint64_t{TraceRingSize});
        const std::vector<HvxTraceFrame> all = RecordedTrace().read;
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(all.front().frameType, TraceFrameOpcode);
        uint32_t fetched = all.front().frameNumber;
        for (const HvxTraceFrame& f : all) {
            if (f.frameType == TraceFrameOpcode) fetched = f.frameNumber;
            else ASSERT_EQ(f.frameNumber, fetched);
        }
    }
}

TEST(SimulatorEngines, TheTraceKeepsItsLastFramesWhileItsRingGrows) {
    // First a loop of long blocks, whose records the small ring holds over
    // and over; then a store and a load in a loop, about one record a frame
    // for the blocks, two for the instructions. The ring grows as the
    // frames it holds need (wrapped already: the records move), so that the
    // last TraceFrameLimit frames all read back, fetch by fetch with their
    // accesses. (The third round grows in the pages the first one took.)
    for (const auto run : {CpuRun, CpuRunInstructions, CpuRun}) {
        Load(Fixtures / "sorting_e2.elf");  // (for a fresh machine, and a cleared trace)
        MemClear();
        const uint16_t loop[] = {
            0x0F63, 0x0001,  // st.w r1, 0[sp]
            0x1723, 0x0001,  // ld.w 0[sp], r2
            0x02E0, 0xFFF8, 0xFFFF,  // jr to the st.w
        };
        MemWriteRaw(0x1000, loop, sizeof loop);
        std::vector<uint16_t> nops(30, 0x0000);  // nop
        nops.insert(nops.end(), {0x02E0, 0xFFC4, 0xFFFF});  // jr to the first nop
        MemWriteRaw(0x2000, nops.data(), nops.size() * 2);
        SimCpu.pc = 0x2000;
        SimCpu.r[1] = 0x12345678;
        SimCpu.r[3] = 0x8000;
        StartTrace(TraceMode::Everything, 0);
        run(31 * 100000, false);
        SimCpu.pc = 0x1000;
        run(3 * 100000 + 1, false);
        const std::vector<HvxTraceFrame> all = RecordedTrace().read;
        EXPECT_LT(SimTrace.ringMask + 1, uint64_t{TraceRingSize}) << "grown no larger than needed";
        // The newest frame is the st.w of the loop's last round.
        constexpr uint32_t Addresses[3] = {0x1000, 0x1004, 0x1008};
        uint32_t fetches = 0, at = 0;
        int32_t frame = -static_cast<int32_t>(TraceFrameLimit);
        for (const HvxTraceFrame& f : all) {
            if (f.frameType == TraceFrameOpcode) {
                ++fetches;
                ++frame;
                if (fetches == 1) at = f.address == 0x1000 ? 0 : f.address == 0x1004 ? 1 : 2;
                else at = (at + 1) % 3;
                ASSERT_EQ(f.address, Addresses[at]) << "fetch " << fetches;
            } else {
                ASSERT_EQ(f.frameType, at == 0 ? TraceFrameWrite : TraceFrameRead) << "fetch " << fetches;
                ASSERT_EQ(f.address, 0x8000u);
                ASSERT_EQ(f.data, 0x12345678u);
            }
            ASSERT_EQ(static_cast<int32_t>(f.frameNumber), frame) << "fetch " << fetches;
        }
        EXPECT_EQ(fetches, TraceFrameLimit);
        EXPECT_EQ(frame, 0);
    }
}

TEST(SimulatorEngines, DenseRecordsWhileTheRingGrowsLoseNoFrame) {
    // Eleven data records an instruction, blocks chained: the ring is looked
    // at before each run of chained blocks, and grows before the records
    // of the next run could overwrite a frame it holds; a run longer than
    // the ring allows for would overwrite them first. Stopped while the ring
    // still grows, every frame reads back as the instructions leave them.
    std::vector<TraceContents> byEngine;
    for (const auto run : {CpuRunEager, CpuRunInstructions}) {
        simtest::LoadPrepareLoop();
        StartTrace(TraceMode::Everything, 0);
        run(40000, false);
        EXPECT_LT(SimTrace.ringMask + 1, uint64_t{TraceRingSize}) << "the ring still grows";
        byEngine.push_back(RecordedTrace());
    }
    ASSERT_GT(byEngine[0].read.size(), 40000u * 7);
    ExpectSameTrace(byEngine[0], byEngine[1]);
}

TEST(SimulatorEngines, ReadingFromAnyFrameOfABlockRecordGivesTheRestOfTheTrace) {
    // Opening at each of the newest frames (most of them inside block
    // records) reads what reading everything reads from that frame on.
    const Loaded l = Load(Fixtures / "sorting_e2.elf");
    CpuSetBreak(l.exitPoint);
    TraceSetRecording(true);
    ASSERT_EQ(RunWithin("sorting_e2.elf", CpuRun).stop, HVX_BS_EXEC_BREAK);
    const std::vector<HvxTraceFrame> all = RecordedTrace().read;
    ASSERT_GT(all.size(), 300u);
    for (int32_t frame = -120; frame <= 0; ++frame) {
        const auto from = std::find_if(all.begin(), all.end(), [&](const HvxTraceFrame& f) {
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

// The settings blocks of the access breaks (68) and event points (18, 19),
// filled field by field as the debugger writes them.
struct WatchBlocks {
    std::vector<uint8_t> b68 = std::vector<uint8_t>(HVX_BLOCK_ACCESS_BREAKS_SIZE);
    std::vector<uint8_t> b18 = std::vector<uint8_t>(HVX_BLOCK_EVENTS_SIZE);
    std::vector<uint8_t> b19 = std::vector<uint8_t>(HVX_BLOCK_EVENT_COND_SIZE);

    static void Put(std::vector<uint8_t>& b, uint32_t offset, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) b[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    }
    // Access break n (0-3) of a kind (1 execution, 2 read, 3 write, 4 either),
    // with the address bits of mask ignored and, with a data mask, the data
    // compared.
    WatchBlocks& Break(int n, uint16_t kind, uint32_t address, uint32_t mask = 0, uint32_t data = 0,
                       uint32_t dataMask = 0) {
        const uint32_t r = 48 + 24 * n;
        Put(b68, r, kind, 2);
        Put(b68, r + 4, address, 4);
        Put(b68, r + 8, mask, 4);
        Put(b68, r + 12, 0xFFFF, 2);  // any size
        Put(b68, r + 14, data, 4);
        Put(b68, r + 18, dataMask, 4);
        return *this;
    }
    WatchBlocks& Sequential(int pair) {
        Put(b68, 2 * pair, 1, 2);
        return *this;
    }
    // Execution event point n at an address (its bits of mask ignored).
    WatchBlocks& ExecEvent(int n, uint32_t address, uint32_t mask = 0) {
        Put(b18, 34 * n, 1, 2);
        Put(b18, 34 * n + 2, address, 4);
        Put(b18, 34 * n + 12, mask, 4);
        Put(b19, 0, 1u << n, 2);
        return *this;
    }
    // Data event points 0 and 1 as a range of addresses, for the accesses
    // of a kind (1 read, 2 write, 3 either).
    WatchBlocks& DataEventRange(uint32_t low, uint32_t high, uint16_t access) {
        for (const uint32_t at : {544u, 544u + 34}) {
            Put(b18, at, 1, 2);
            Put(b18, at + 2, at == 544 ? low : high, 4);
            Put(b18, at + 10, access, 2);
        }
        Put(b19, 6, 1, 2);
        return *this;
    }
    WatchBlocks& PassCount(uint16_t count) {
        Put(b19, 324, count, 2);
        return *this;
    }
    void Take() {
        WatchLoadBlocks(b68.data(), b18.data(), b19.data());
        CpuUpdateHooks();
    }
};

// A loop through the jumps that read memory: SWITCH through its table,
// CALLT through the CALLT table and DISPOSE taking its return address from
// the stack, 50 times, then to the exit point.
constexpr uint32_t JumpsCallTable = 0x3000, JumpsStackTop = 0x8000;

Loaded LoadJumps() {
    Load(Fixtures / "sorting_e2.elf");  // (for a fresh machine)
    MemClear();
    const auto put16 = [](uint32_t address, std::initializer_list<uint16_t> halfwords) {
        for (const uint16_t h : halfwords) {
            MemWriteRaw(address, &h, 2);
            address += 2;
        }
    };
    put16(0x0FF0, {
        0x180B,          // mov r11, sp
        0x0000,          // nop
        0x0041,          // switch r1: to 0x0FFA
        0x0002, 0x0000,  // its table
        0x0000,          // nop
        0x0200,          // callt 0: to 0x3010
        0x0000,
        0x525F,          // add -1, r10
        0xF5FA,          // bne 0x0FF0
        0x0000,          // nop (the exit point)
    });
    put16(JumpsCallTable, {0x0010});
    put16(JumpsCallTable + 0x10, {
        0x0000,          // nop
        0x0640, 0x003F,  // dispose 0, {lp}, lp: to 0x1000
    });
    const uint32_t back = 0x1000;
    MemWriteRaw(JumpsStackTop, &back, 4);
    SimCpu.r[10] = 50;
    SimCpu.r[11] = JumpsStackTop;
    SimCpu.sr[SrCTBP] = JumpsCallTable;
    SimCpu.pc = 0x0FF0;
    return Loaded{0x0FF0, 0x1004, JumpsStackTop};
}

Loaded LoadProgram(const char* name) {
    return std::strcmp(name, JumpsProgram) == 0 ? LoadJumps() : Load(Fixtures / name);
}

// Addresses of a program that the watches of a case aim at.
struct Places {
    uint32_t results;    // the results area, written by the program
    uint32_t stack;      // just below the top of the stack
    uint32_t midBlock;   // an instruction in the middle of a block
    uint32_t result2;    // the third result word as the program leaves it
};

Places PlacesOf(const char* name) {
    Places p{};
    const Loaded l = LoadProgram(name);
    if (l.results == JumpsStackTop) return p;
    p.results = l.results;
    p.stack = SimLoader.symbols["__stack_top"] - 4;
    CpuSetBreak(l.exitPoint);
    RunWithin(name, CpuRunInstructions);
    MemReadRaw(l.results + 8, &p.result2, 4);
    p.midBlock = MidBlockAddress(name, 300);
    return p;
}

struct WatchCase {
    const char* name;
    const char* program;
    uint32_t cause;  // a stop that the run comes to
    void (*set)(WatchBlocks& w, const Places& p);
};

const WatchCase WatchCases[] = {
    {"WriteBreak", "checksums_e2.elf", HVX_BS_ACCESS_BREAK1,
     [](WatchBlocks& w, const Places& p) { w.Break(0, 3, p.results); }},
    {"ReadBreakOverTheStack", "checksums_e2.elf", HVX_BS_ACCESS_BREAK1 << 1,
     [](WatchBlocks& w, const Places& p) { w.Break(1, 2, p.stack, 0x3FF); }},
    {"ReadsOfJumps", JumpsProgram, HVX_BS_ACCESS_BREAK1 << 3,
     [](WatchBlocks& w, const Places&) { w.Break(3, 2, 0, 0xFFFFFFFF); }},
    {"ReadsOfDispose", "recursion_e2.elf", HVX_BS_ACCESS_BREAK1 << 3,
     [](WatchBlocks& w, const Places& p) { w.Break(3, 2, p.stack, 0xFFF); }},
    {"WriteOfAValue", "checksums_e2.elf", HVX_BS_ACCESS_BREAK1,
     [](WatchBlocks& w, const Places& p) { w.Break(0, 4, p.results + 8, 0, p.result2, 0xFFFFFFFF); }},
    {"SequentialPair", "checksums_e2.elf", HVX_BS_ACCESS_BREAK1 << 1,
     [](WatchBlocks& w, const Places& p) { w.Sequential(0).Break(0, 3, p.results, 0xF).Break(1, 2, p.stack, 0xFFF); }},
    {"ExecutionBreakInABlock", "sorting_e2.elf", HVX_BS_ACCESS_BREAK1 << 2,
     [](WatchBlocks& w, const Places& p) { w.Break(2, 1, p.midBlock); }},
    {"WriteAfterAnExecutionRange", "sorting_e2.elf", HVX_BS_ACCESS_BREAK1 << 1,
     [](WatchBlocks& w, const Places& p) { w.Sequential(0).Break(0, 1, p.midBlock, 0xF).Break(1, 3, p.results, 0xFF); }},
    {"ExecutionEventPassCount", "sorting_e2.elf", HVX_BS_EVENT_BREAK,
     [](WatchBlocks& w, const Places& p) { w.ExecEvent(5, p.midBlock).PassCount(3); }},
    {"DataEventPassCount", "checksums_e2.elf", HVX_BS_EVENT_BREAK,
     [](WatchBlocks& w, const Places& p) { w.DataEventRange(p.stack - 0x200, p.stack, 1).PassCount(7); }},
};

struct RunStop {
    uint32_t stop;
    uint64_t executed, cycles;
    uint32_t pc;
    uint64_t hash;
    bool operator==(const RunStop&) const = default;
};

uint64_t BlocksSeen = 0;
void CountBlock(uint64_t) { ++BlocksSeen; }

// Runs a program with the watches of a case through its stops, each run
// continuing from the stop before (the break at the PC ignored), up to its
// exit point or MaxStops stops. The blocks are built first under other
// watch settings.
constexpr int MaxStops = 6;
std::vector<RunStop> RunThroughStops(const WatchCase& c, const Places& p, TraceMode mode, bool blocks,
                                     bool seeBlocks, TraceContents& trace) {
    const Loaded l = LoadProgram(c.program);
    CpuSetBreak(l.exitPoint);
    StartTrace(mode, l.results);
    if (seeBlocks) SimCpu.blockHook = CountBlock;
    const auto run = blocks ? CpuRun : CpuRunInstructions;
    WatchBlocks{}.Break(0, 1, 0xFFFFF000u).Take();
    run(100, false);
    if (seeBlocks) BlocksSeen = 0;
    WatchBlocks w;
    c.set(w, p);
    w.Take();
    std::vector<RunStop> stops;
    for (int i = 0; i < MaxStops; ++i) {
        const CpuRunResult r = RunWithin(c.program, run, true);
        stops.push_back({r.stop, r.executed, SimCpu.cycles, SimCpu.pc, StateHash()});
        if (r.stop == 0 || r.stop == CpuStopHalt || SimCpu.pc == l.exitPoint) break;
    }
    SimCpu.blockHook = nullptr;
    trace = RecordedTrace();
    return stops;
}

class WatchedRun : public ::testing::TestWithParam<WatchCase> {};

TEST_P(WatchedRun, StopsInBlocksAsInstructionsDo) {
    const WatchCase& c = GetParam();
    const Places p = PlacesOf(c.program);
    for (const TraceMode mode : {TraceMode::Off, TraceMode::Everything, TraceMode::Selected, TraceMode::UntilFull}) {
        SCOPED_TRACE(testing::Message() << "trace mode " << static_cast<int>(mode));
        TraceContents byInstructions, byBlocks, bySeenBlocks;
        const std::vector<RunStop> reference = RunThroughStops(c, p, mode, false, false, byInstructions);
        const std::vector<RunStop> seen = RunThroughStops(c, p, mode, true, true, bySeenBlocks);
        const std::vector<RunStop> chained = RunThroughStops(c, p, mode, true, false, byBlocks);
        EXPECT_GT(BlocksSeen, 0u);
        EXPECT_TRUE(std::any_of(reference.begin(), reference.end(), [&](const RunStop& s) { return s.stop == c.cause; }));
        ASSERT_EQ(seen.size(), reference.size());
        ASSERT_EQ(chained.size(), reference.size());
        for (size_t i = 0; i < reference.size(); ++i) {
            EXPECT_EQ(seen[i], reference[i]) << "stop " << i << " cause " << std::hex << seen[i].stop << " pc "
                                             << seen[i].pc << " instead of " << reference[i].stop << " pc "
                                             << reference[i].pc;
            EXPECT_EQ(chained[i], reference[i]) << "stop " << i << " cause " << std::hex << chained[i].stop << " pc "
                                                << chained[i].pc << " instead of " << reference[i].stop << " pc "
                                                << reference[i].pc;
        }
        for (const TraceContents* t : {&byBlocks, &bySeenBlocks}) ExpectSameTrace(*t, byInstructions);
    }
}

INSTANTIATE_TEST_SUITE_P(SimulatorEngines, WatchedRun, ::testing::ValuesIn(WatchCases),
                         [](const ::testing::TestParamInfo<WatchCase>& info) { return std::string(info.param.name); });

}  // namespace
