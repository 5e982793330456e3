// Differential tests: compiled V850 programs run on the simulator in
// deterministic mode must produce the same results as the same C code
// compiled for the host and run here. Each program is built for the base
// V850, the V850E1 (NAME_e1) and the V850E2 (NAME_e2) instruction sets.
#include <map>
#include <string>

#include "fixtures/progtypes.h"
#include "simfixture.h"
#include "tests/platform/fixturebudgets.h"

// Each program's C source, compiled for the host inside its own namespace.
namespace prog_arith8 {
#include "fixtures/arith8.c"
}
namespace prog_arith16 {
#include "fixtures/arith16.c"
}
namespace prog_arith32 {
#include "fixtures/arith32.c"
}
namespace prog_arith64 {
#include "fixtures/arith64.c"
}
namespace prog_loops {
#include "fixtures/loops.c"
}
namespace prog_recursion {
#include "fixtures/recursion.c"
}
namespace prog_structs {
#include "fixtures/structs.c"
}
namespace prog_bitops {
#include "fixtures/bitops.c"
}
namespace prog_switches {
#include "fixtures/switches.c"
}
namespace prog_strings {
#include "fixtures/strings.c"
}
namespace prog_sorting {
#include "fixtures/sorting.c"
}
namespace prog_callbacks {
#include "fixtures/callbacks.c"
}
namespace prog_checksums {
#include "fixtures/checksums.c"
}
namespace prog_globals {
#include "fixtures/globals.c"
}
namespace prog_e2ops {
#include "fixtures/e2ops.c"
}

namespace {

struct Program {
    const char* elf;
    unsigned (*host)(uint32_t*);
};

const Program Programs[] = {
#define PROGRAM_SETS(name) \
    {#name ".elf", prog_##name::prog_main}, {#name "_e1.elf", prog_##name::prog_main}, \
        {#name "_e2.elf", prog_##name::prog_main}
    PROGRAM_SETS(arith8),    PROGRAM_SETS(arith16),  PROGRAM_SETS(arith32),   PROGRAM_SETS(arith64),
    PROGRAM_SETS(loops),     PROGRAM_SETS(recursion), PROGRAM_SETS(structs),  PROGRAM_SETS(bitops),
    PROGRAM_SETS(switches),  PROGRAM_SETS(strings),  PROGRAM_SETS(sorting),   PROGRAM_SETS(callbacks),
    PROGRAM_SETS(checksums), PROGRAM_SETS(globals),  PROGRAM_SETS(e2ops),
#undef PROGRAM_SETS
    {"recursion_O0.elf", prog_recursion::prog_main}, {"structs_O0.elf", prog_structs::prog_main},
    {"switches_O0.elf", prog_switches::prog_main},
};

void PrintTo(const Program& p, std::ostream* os) { *os << p.elf; }

constexpr unsigned MaxResults = 1024;  // words in the programs' results area

class ProgramTest : public SimTest, public ::testing::WithParamInterface<Program> {
protected:
    // Loads the program, runs it from its entry to the exit point and
    // returns its results.
    std::vector<uint32_t> RunOnTarget() {
        const std::string path = std::string(FIXTURE_DIR) + "/" + GetParam().elf;
        const std::string reply = Command("load " + path);
        const size_t at = reply.find("entry 0x");
        EXPECT_NE(at, std::string::npos) << reply;
        if (at == std::string::npos) return {};
        const uint32_t entry = static_cast<uint32_t>(std::stoul(reply.substr(at + 6), nullptr, 16));
        const uint32_t exitPoint = Symbol("_exit_point");
        EXPECT_EQ(SetBreak(exitPoint), 0);
        SetReg(HVX_REG_PC, entry);
        // Within ten times the program's known count of instructions, in
        // status polls of 100000 (the fixture's step mode).
        const uint64_t budget = FixtureBudget(GetParam().elf);
        EXPECT_NE(budget, 0u) << GetParam().elf << " has no known instruction count";
        EXPECT_TRUE(RunToStop(static_cast<int>(budget / 100000 + 1)))
            << GetParam().elf << " did not reach its exit point within " << budget << " instructions";
        EXPECT_EQ(BreakStatus() & HVX_BS_CAUSE_MASK, HVX_BS_EXEC_BREAK);
        EXPECT_EQ(Reg(HVX_REG_PC), exitPoint);
        const uint32_t count = ReadWord(Symbol("_result_count"));
        EXPECT_LE(count, MaxResults);
        std::vector<uint32_t> results(std::min(count, MaxResults));
        if (!results.empty()) {
            EXPECT_EQ(Read(Symbol("_results"), results.data(), static_cast<uint32_t>(results.size() * 4), 4), 0);
        }
        return results;
    }
};

// The host build's results, computed once per program: programs may change
// their static data, so a second host run could differ from a fresh target
// run of another build of the same program.
const std::vector<uint32_t>& HostResults(unsigned (*host)(uint32_t*)) {
    static std::map<unsigned (*)(uint32_t*), std::vector<uint32_t>> cache;
    auto it = cache.find(host);
    if (it == cache.end()) {
        std::vector<uint32_t> results(MaxResults);
        results.resize(host(results.data()));
        it = cache.emplace(host, std::move(results)).first;
    }
    return it->second;
}

TEST_P(ProgramTest, ResultsMatchHostBuild) {
    const std::vector<uint32_t>& expected = HostResults(GetParam().host);
    const std::vector<uint32_t> actual = RunOnTarget();
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(actual[i], expected[i]) << "result " << i;
}

INSTANTIATE_TEST_SUITE_P(Compiled, ProgramTest, ::testing::ValuesIn(Programs),
                         [](const ::testing::TestParamInfo<Program>& info) {
                             std::string name = info.param.elf;
                             return name.substr(0, name.size() - 4);
                         });

}  // namespace
