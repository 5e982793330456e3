// Journeys around starting the debugger on the example: its configuration
// file, as a user meets it in the built program.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/e2e/delvaroapp.h"

namespace e2e {
namespace {

// The example with a flash area of half a sector unit: 64 KB of two 16-bit
// chips side by side, whose sectors are 128 KB.
class HalfUnitFlashArea : public DelvaroApp {
protected:
    void Prepare() override {
        std::ofstream(Dir / "DLVV850E2T.CFG", std::ios::binary | std::ios::app)
            << "FLASH_MEM 00080000,0008FFFF,NO,32,16\r\n";
    }
};

// The whole area takes writes: a fill of its last row is programmed and is
// read back from the target after the buffer was cleared. The flash work polls
// the keyboard for its abort key, so the lines come from a command file.
TEST_F(HalfUnitFlashArea, TheLastRowOfTheAreaIsProgrammed) {
    const std::string out =
        RunCommandFile("last", {"ZF STAT", "F 8FFF0,8FFFF,AA", "ZF FLUSH", "ZF CLEAR", "DB 8FFF0,8FFFF"});
    EXPECT_FALSE(out.empty()) << See("flash-last-row-not-done");
    Settle(1000);
    Shot("flash-last-row");
    EXPECT_NE(out.find("   0 , 00080000-0008FFFF , "), std::string::npos) << out;
    EXPECT_NE(out.find("0008FFF0  AA AA AA AA AA AA AA AA  AA AA AA AA AA AA AA AA"), std::string::npos)
        << out << See("flash-last-row-values");
}

// The example's project file damaged: its command window line gives a
// rectangle of two thousand million pixels.
class HugeCommandWindow : public DelvaroApp {
protected:
    void Prepare() override {
        std::string project = ReadFile(Dir / "DLVV850E2T.ZPJ");
        const std::string line = "Command Window=[0,310,760,468]";
        const size_t at = project.find(line);
        ASSERT_NE(at, std::string::npos);
        project.replace(at, line.size(), "Command Window=[0,310,2147483647,2147483647]");
        std::ofstream(Dir / "DLVV850E2T.ZPJ", std::ios::binary) << project;
    }
};

// The debugger starts as usual (the fixture waits for a command's answer) and
// the window takes commands; it was not left painting an image of gigabytes.
TEST_F(HugeCommandWindow, StartsAndTakesCommands) {
    const std::string out = Command({"? 1+2"});
    Shot("huge-command-window");
    EXPECT_NE(out.find("3"), std::string::npos) << out << See("huge-command-window-answer");
}

}  // namespace
}  // namespace e2e
