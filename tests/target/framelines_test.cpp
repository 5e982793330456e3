// Frame lines (stop report and K) on the example program (examples/
// SAMPLE.ELF, built by GCC at -O0). At a function's entry, before its
// prologue stored them, the arguments are read from r6 to r9; once the
// prologue ran, from their home in the frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "hostlib/corehost.h"
#include "target/registers.h"
#include "target/runcontrol.h"
#include "tests/testmain/typedline.h"

namespace {

class FrameArgumentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        HostStartCore("-XG");
        ASSERT_TRUE(CoreWaitsForInput());
        const std::string sample = std::string(FIXTURE_DIR) + "/../../../examples/SAMPLE.ELF";
        ASSERT_NE(Type("L " + sample).find("Complete"), std::string::npos);
    }
    void TearDown() override {
        Type("BC *");   // the unit keeps its breaks from one core to the next
        HostShutdown();
        TargetRunState = TargetIdle;
    }
    std::string Type(const std::string& line) { return TypedLineOutput(line); }
    static std::string Pointer(uint32_t value) {
        char text[16];
        std::snprintf(text, sizeof text, "*%08X", static_cast<unsigned>(value));
        return text;
    }
};

TEST_F(FrameArgumentsTest, AtTheEntryFromR6ToR9AndAfterThePrologueFromTheirHome) {
    Type("BP distance2,3");
    const std::string stop = Type("G");
    // The third call: &path[2] and &path[3].
    const uint32_t a = RegisterImage[6], b = RegisterImage[7];
    ASSERT_EQ(b - a, 8u);
    const std::string line = "(a=" + Pointer(a) + ",b=" + Pointer(b) + ")";
    EXPECT_NE(stop.find("_distance2" + line), std::string::npos) << stop;
    EXPECT_NE(Type("K").find("_distance2" + line), std::string::npos);
    // One source line on, the prologue has stored them; the registers have
    // moved on to other work but the line still shows the same pointers.
    Type("V");
    Type("P");
    const std::string k = Type("K");
    EXPECT_NE(k.find(line), std::string::npos) << k;
    EXPECT_NE(k.find("_main+"), std::string::npos) << k;
}

// After main returned, r31 still points at the start-up code's own next
// instruction: the frame leads back to itself and is listed once.
TEST_F(FrameArgumentsTest, AFrameThatLeadsBackToItselfIsListedOnce) {
    Type("G 14");
    ASSERT_EQ(RegisterImage[31], RegPc());
    const std::string k = Type("K");
    size_t count = 0;
    for (size_t at = k.find("_start+"); at != std::string::npos; at = k.find("_start+", at + 1)) ++count;
    EXPECT_EQ(count, 1u) << k;
}

}  // namespace
