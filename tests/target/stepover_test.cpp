// Stepping over calls (P) on the compiled programs of fixtures/stepover.c and
// callforms.S, built for each CPU option at -O0 and -O2: GCC calls through
// "jarl .+4, lp; add 4, lp; jmp [reg]", and the assembler part calls by
// JARL with a 22-bit and (V850E2) a 32-bit displacement. A step over must
// never stop inside the called function.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/codeview.h"
#include "base/hosthooks.h"
#include "core/guiprotocol.h"
#include "hostlib/corehost.h"
#include "proginfo/symbols.h"
#include "target/calllayer.h"
#include "target/execcommands.h"
#include "target/memaccess.h"
#include "target/registers.h"
#include "target/runcontrol.h"
#include "tests/testmain/typedline.h"

namespace fs = std::filesystem;

namespace {

class StepOverTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        HostStartCore("-XG");
        ASSERT_TRUE(CoreWaitsForInput());
    }
    void TearDown() override {
        HostShutdown();
        TargetRunState = TargetIdle;
    }
    std::string Type(const std::string& line) { return TypedLineOutput(line); }
    void Load(const std::string& program) {
        const std::string path = std::string(FIXTURE_DIR) + "/" + program;
        ASSERT_NE(Type("L " + path).find("Complete"), std::string::npos) << program;
    }
    static uint32_t Symbol(const char* name) {
        const uint32_t n = FindSymbolByName(name, LookupExact);
        EXPECT_NE(n, 0u) << name;
        return n ? GlobalSymbolRecord(n - 1)->Value : 0;
    }
    // Where the function at start ends: the next global symbol above it.
    static uint32_t FunctionEnd(uint32_t start) {
        uint32_t end = 0xFFFFFFFFu;
        for (uint32_t i = 0; i < SymbolTable.Count; ++i) {
            const uint32_t v = GlobalSymbolRecord(i)->Value;
            if (v > start && v < end) end = v;
        }
        return end;
    }
    static std::string Hex(uint32_t value) {
        char text[16];
        std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(value));
        return text;
    }
    // Steps over (P) from the entry of the function [start, end) until the
    // PC leaves it; every stop before must lie inside it. Returns the steps.
    int StepThrough(uint32_t start, uint32_t end) {
        Type("G =0," + Hex(start));   // from the reset address: main calls every function
        EXPECT_EQ(RegPc(), start);
        int steps = 0;
        for (; steps < 200; ++steps) {
            const uint32_t from = RegPc();
            const std::string out = Type("P");
            const uint32_t pc = RegPc();
            if (pc >= start && pc < end) continue;
            // Leaving is allowed only by the function's own return.
            const uint16_t h = ReadTargetHalf(from);
            EXPECT_EQ(h, 0x007F) << "P at " << Hex(from) << " went to " << Hex(pc) << "\n" << out;
            return steps + 1;
        }
        ADD_FAILURE() << "no return from " << Hex(start);
        return steps;
    }
};

TEST_P(StepOverTest, InstructionStepsStayInTheCallingFunction) {
    Load(GetParam());
    Type("U");
    ASSERT_EQ(CodeViewMode, 1);
    StepThrough(Symbol("_main"), FunctionEnd(Symbol("_main")));
    StepThrough(Symbol("_viaasm"), FunctionEnd(Symbol("_viaasm")));
}

TEST_P(StepOverTest, SourceStepsStayInTheCallingFunction) {
    Load(GetParam());
    Type("V");
    ASSERT_EQ(CodeViewMode, 2);
    const uint32_t main = Symbol("_main"), end = FunctionEnd(main);
    Type("G =0," + Hex(main));
    // The step off main's end stops at the start-up code's loop.
    Type("BP C");
    // Each P is one line of main (optimised code visits some lines more than
    // once); the steps reach its end without ever stopping in a callee.
    for (int step = 0; step < 30 && RegPc() >= main && RegPc() < end; ++step) {
        const std::string out = Type("P");
        const std::string k = Type("K");
        if (RegPc() < main || RegPc() >= end) break;
        EXPECT_EQ(k.find("square"), std::string::npos) << k;
        EXPECT_EQ(k.find("twice"), std::string::npos) << k;
    }
    // Out of main: the return reached the start-up code, no callee on the way.
    EXPECT_EQ(RegPc(), 0xCu) << Hex(RegPc());
    Type("BC *");
}

INSTANTIATE_TEST_SUITE_P(Programs, StepOverTest,
                         ::testing::Values("stepover_v850_O0.elf", "stepover_v850_O2.elf",
                                           "stepover_v850e1_O0.elf", "stepover_v850e1_O2.elf",
                                           "stepover_v850e2_O0.elf", "stepover_v850e2_O2.elf"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             return name.substr(9, name.size() - 13);
                         });

// The call decision by the instruction's effect, on encodings placed in RAM
// with the registers they read.
TEST(CallReturnAddressTest, ACallLeavesItsFallThroughInTheLinkAndGoesElsewhere) {
    HostStartCore("-XG");
    ASSERT_TRUE(CoreWaitsForInput());
    constexpr uint32_t At = 0xFEDF0000;
    struct Case {
        const char* What;
        std::vector<uint16_t> Code;
        uint32_t R10, Lp;
        uint32_t Expected;   // 0: not a call
    } cases[] = {
        {"jarl disp22 to elsewhere, lp", {0xFF80, 0x0100}, 0, 0, At + 4},
        {"jarl disp22 with r10 as link (prologue routine)", {0x5780, 0x0100}, 0, 0, At + 4},
        {"jarl .+4, lp (lands on its fall-through)", {0xFF80, 0x0004}, 0, 0, 0},
        {"jr disp22", {0x0780, 0x0100}, 0, 0, 0},
        {"ld.bu disp16[r0], r31 (same first bits, odd second halfword)", {0xFF80, 0x0101}, 0, 0, 0},
        {"jarl disp32, lp", {0x02FF, 0x0100, 0x0000}, 0, 0, At + 6},
        {"jr disp32", {0x02E0, 0x0100, 0x0000}, 0, 0, 0},
        {"jarl [r10], lp", {0xC7EA, 0xF960}, 0x1000, 0, At + 4},
        {"jmp [r10] after lp = its address + 2", {0x006A}, 0x1000, At + 2, At + 2},
        {"jmp [r10] with lp elsewhere", {0x006A}, 0x1000, 0x2000, 0},
        {"jmp [r10] to its own fall-through", {0x006A}, At + 2, At + 2, 0},
        {"jmp [lp] (a return)", {0x007F}, 0, 0x2000, 0},
        {"jmp disp32[r10] after lp = its address + 6", {0x06EA, 0x0010, 0x0000}, 0x1000, At + 6, At + 6},
        {"add 4, lp", {0xFA44}, 0, At + 2, 0},
    };
    for (const Case& c : cases) {
        for (size_t i = 0; i < c.Code.size(); ++i) WriteTargetHalf(At + 2 * static_cast<uint32_t>(i), c.Code[i]);
        ASSERT_EQ(AccessErrorCode, 0) << c.What;
        RegisterImage[10] = c.R10;
        RegisterImage[31] = c.Lp;
        EXPECT_EQ(CallReturnAddress(At), c.Expected) << c.What;
    }
    HostShutdown();
}

}  // namespace

namespace {

// The first source step after a load runs the start-up code to main with a
// temporary break, under the hang watch: a start-up that never gets to main
// (here the PC is put on the loop after the call of main) is broken off
// with message 808 instead of being stepped through for ever.
uint32_t FakeTicks = 1;
uint32_t AdvancingTicks() { return FakeTicks += 10; }

TEST(FirstSourceStepTest, RunsToMainUnderTheHangWatch) {
    HostStartCore("-XG");
    ASSERT_TRUE(CoreWaitsForInput());
    auto type = [](const std::string& line) {
        const size_t before = CoreHost.CommandOutput.size();
        HostTypeLine(line);
        return HostPlainText(CoreHost.CommandOutput.substr(before));
    };
    ASSERT_NE(type(std::string("L ") + FIXTURE_DIR + "/stepover_v850e2_O0.elf").find("Complete"), std::string::npos);
    type("V");
    // From the reset PC the step ends at main's first line.
    type("T");
    const uint32_t main = GlobalSymbolRecord(FindSymbolByName("_main", LookupExact) - 1)->Value;
    EXPECT_EQ(RegPc(), main);
    // Loaded again, with the PC on the endless loop of the start-up code.
    type(std::string("L ") + FIXTURE_DIR + "/stepover_v850e2_O0.elf");
    type("R PC");
    type("C");
    ASSERT_EQ(RegPc(), 0xCu);
    HostHooks.Ticks = AdvancingTicks;
    CoreErrorCode = 0;
    type("T");
    const uint16_t error = CoreErrorCode;
    HostHooks.Ticks = nullptr;
    CoreErrorCode = 0;
    EXPECT_EQ(error, 808);
    HostShutdown();
    TargetRunState = TargetIdle;
}

}  // namespace
