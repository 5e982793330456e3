// Parameters and locals of a stopped function, read from its stack frame:
// the DWARF test program (tests/proginfo/fixtures/dwtypes.c) with a frame
// pointer (dwarf_classic.elf) and without one (dwarf_nofp.elf), stopped in
// walk() after its prologue and at its return, with main() as caller.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "loaderfixture.h"
#include "target/registers.h"
#include "target/runcontrol.h"

namespace {

class FrameLocalsTest : public LoaderTest {
protected:
    void TearDown() override {
        TargetRunState = TargetIdle;
        LoaderTest::TearDown();
    }
    void Load(const char* program) {
        const std::string path = std::string(FIXTURE_DIR) + "/" + program;
        ASSERT_NE(Type("L " + path).find("Complete"), std::string::npos) << program;
    }
    void RunTo(uint32_t address) { Type("G =0," + Hex(address)); }
    static std::string Hex(uint32_t value) {
        char text[16];
        std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(value));
        return text;
    }
    static std::string Pointer(uint32_t value) {
        char text[16];
        std::snprintf(text, sizeof text, "*%08X", static_cast<unsigned>(value));
        return text;
    }
};

TEST_F(FrameLocalsTest, WalkSeesItsParametersLocalsAndCaller) {
    struct Case {
        const char* Program;
        uint32_t Offset;    // from _walk: the stop
        bool AtStart;       // n is &nodes[0], limit 4, count 0; else the loop has run
    };
    const Case cases[] = {
        {"dwarf_classic.elf", 0x16, true},   // after "st.w r0, 8[r29]" (count = 0)
        {"dwarf_classic.elf", 0x78, false},  // "return count"
        {"dwarf_nofp.elf", 0x0E, true},      // after "st.w r0, 8[sp]"
        {"dwarf_nofp.elf", 0x70, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Program) + " +" + Hex(c.Offset));
        Load(c.Program);
        const uint32_t walk = SymbolValue("_walk");
        const uint32_t nodes = SymbolValue("_nodes");
        RunTo(walk + c.Offset);
        ASSERT_EQ(RegPc(), walk + c.Offset);
        const uint32_t sp = RegisterImage[3];
        // Four nodes of value 0, 10, 20, 30 and flags 0..3; the loop ends on
        // the null next pointer with limit counted down to 0.
        const uint32_t n = c.AtStart ? nodes : 0;
        const std::string limit = c.AtStart ? "(int) 4 (0x4)" : "(int) 0 (0x0)";
        const std::string count = c.AtStart ? "(uint) 0 (0x0)" : "(uint) 66 (0x42)";
        EXPECT_NE(Type("? n").find(Pointer(n)), std::string::npos);
        EXPECT_NE(Type("? limit").find(limit), std::string::npos);
        EXPECT_NE(Type("? count").find(count), std::string::npos);
        // The places are the ones the code stores to: limit at 0[sp],
        // n at 4[sp], count at 8[sp] (r29 = sp after the prologue).
        EXPECT_NE(Type("? &limit").find(Pointer(sp)), std::string::npos);
        EXPECT_NE(Type("? &n").find(Pointer(sp + 4)), std::string::npos);
        EXPECT_NE(Type("? &count").find(Pointer(sp + 8)), std::string::npos);
        // main's loop counter, read in main's frame through the return address.
        EXPECT_NE(Type("? i," + Hex(RegisterImage[31])).find("(int) 4 (0x4)"), std::string::npos);
        // The backtrace shows the parameters by their types.
        const std::string k = Type("K");
        const std::string line = "_walk+" + Hex(c.Offset) + "(n=" + Pointer(n) + ",limit=" +
                                 (c.AtStart ? "4" : "0") + ")";
        EXPECT_NE(k.find(line), std::string::npos) << k;
        EXPECT_NE(k.find("_main+"), std::string::npos) << k;
    }
}

// A static function (no global symbol with a type) still shows its
// parameters from its scope: helper((int)total, 'x') with total = 66.
TEST_F(FrameLocalsTest, StaticFunctionShowsItsParameters) {
    Load("dwarf_classic.elf");
    RunTo(0x30);
    EXPECT_NE(Type("? a").find("(int) 66 (0x42)"), std::string::npos);
    EXPECT_NE(Type("? b").find("'x'"), std::string::npos);
    const std::string k = Type("K");
    EXPECT_NE(k.find("helper+14(a=42,b='x'"), std::string::npos) << k;
}

}  // namespace
