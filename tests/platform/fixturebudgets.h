// How many instructions each compiled fixture program of tests/platform/
// fixtures runs from its entry to its exit point, as the simulated unit ran
// them when the fixtures were built (rebuilding a fixture changes its row).
// A test's run of a fixture gets ten times that: a simulator fault that keeps
// a program from its exit point then fails the test with the program's name
// instead of keeping the processor busy until the run is killed.
#pragma once
#include <cstdint>
#include <string>

struct FixtureCount {
    const char* Program;
    uint64_t Instructions;
};

constexpr FixtureCount FixtureCounts[] = {
    {"arith16.elf", 15708}, {"arith16_e1.elf", 15708}, {"arith16_e2.elf", 1897}, {"arith32.elf", 27804},
    {"arith32_e1.elf", 27804}, {"arith32_e2.elf", 2965}, {"arith64.elf", 61679}, {"arith64_e1.elf", 61679},
    {"arith64_e2.elf", 61357}, {"arith8.elf", 7319}, {"arith8_e1.elf", 7319}, {"arith8_e2.elf", 1410},
    {"bench_prog.elf", 18916275}, {"bench_prog_e2.elf", 15478115}, {"bitops.elf", 2243},
    {"bitops_e1.elf", 2243}, {"bitops_e2.elf", 2242}, {"callbacks.elf", 1362}, {"callbacks_e1.elf", 1362},
    {"callbacks_e2.elf", 1010}, {"checksums.elf", 102588}, {"checksums_e1.elf", 102588},
    {"checksums_e2.elf", 34790}, {"e2ops.elf", 12665}, {"e2ops_e1.elf", 12665}, {"e2ops_e2.elf", 4202},
    {"globals.elf", 7417}, {"globals_e1.elf", 7417}, {"globals_e2.elf", 2005}, {"loops.elf", 323173},
    {"loops_e1.elf", 323173}, {"loops_e2.elf", 22315}, {"recursion.elf", 242709}, {"recursion_O0.elf", 732865},
    {"recursion_e1.elf", 242709}, {"recursion_e2.elf", 236796}, {"sorting.elf", 29344},
    {"sorting_e1.elf", 29344}, {"sorting_e2.elf", 21521}, {"strings.elf", 18453}, {"strings_e1.elf", 18453},
    {"strings_e2.elf", 2533}, {"structs.elf", 812}, {"structs_O0.elf", 4365}, {"structs_e1.elf", 812},
    {"structs_e2.elf", 374}, {"switches.elf", 530}, {"switches_O0.elf", 2113}, {"switches_e1.elf", 530},
    {"switches_e2.elf", 465},
};

// Ten times the program's known count; 0 for a program without a row.
inline uint64_t FixtureBudget(const std::string& program) {
    for (const FixtureCount& c : FixtureCounts)
        if (program == c.Program) return c.Instructions * 10;
    return 0;
}
