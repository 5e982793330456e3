// Journeys of source-level debugging in the example: stops inside the
// program's functions, and what the windows show there and after a change.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <sstream>

#include "tests/e2e/delvaroapp.h"

namespace e2e {
namespace {

// The window bar's buttons of the example (the row under the tool bar).
constexpr Spot CodeButton{141, 68};
constexpr Spot RegisterButton{398, 68};
constexpr Spot LocalButton{535, 68};

std::string Hex8(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

using SourceJourney = DelvaroApp;

// At a break in fib the PC changed through the register window's dialog is
// what the register window shows, and the code window goes to the new PC.
TEST_F(SourceJourney, APcChangedInTheRegisterDialogMovesTheCodeWindow) {
    const uint32_t mainAt = AddressOf("main");
    ASSERT_NE(mainAt, 0xFFFFFFFFu);
    Command({"BP fib", "G"});
    ASSERT_NE(Pc(), mainAt);
    Click(RegisterButton);
    Settle(400);
    // r0 to r31, then the PC: the cursor goes to the last line.
    Key(std::string("Down ") + [] {
        std::string keys;
        for (int i = 0; i < 31; ++i) keys += "Down ";
        return keys;
    }());
    Key("Return");
    ASSERT_TRUE(WaitWindow("ﾚｼﾞｽﾀの設定", 5)) << See("no-register-dialog");
    Type("_main");
    Key("Return");
    EXPECT_TRUE(WaitUntil([&] { return !WindowShown("ﾚｼﾞｽﾀの設定"); }, 5)) << See("register-dialog-open");
    std::string page;
    const std::regex pcLine("\\n PC +" + Hex8(mainAt) + "\\b");
    EXPECT_TRUE(WaitUntil([&] { return std::regex_search(page = TryCopyPage(), pcLine); }, 5))
        << page << See("register-window-pc");
    Shot("register-pc-changed");
    Click(CodeButton);
    Settle(400);
    page = CopyPage();
    EXPECT_NE(page.find(Hex8(mainAt)), std::string::npos) << page << See("code-not-at-new-pc");
    EXPECT_EQ(PcOf(Command({"R"})), mainAt);
}

// A program of the user's own, built at -O2 for the V850E2 (the tests'
// corpus): PREPARE frames, a scheduled prologue, values in registers.
class OptimisedProgram : public DelvaroApp {
protected:
    void Prepare() override {
        fs::copy_file(fs::path(EXAMPLES_DIR) / ".." / "tests" / "proginfo" / "corpus" / "calls_e2_O2.elf", Dir / "CALLS.ELF",
                      fs::copy_options::overwrite_existing);
    }
};

// Back in six(10, 20, 30, 40, 50, 60) from its call of stop: K lists the
// frames once each, up to main, with the arguments the program has, and the
// local window shows the same values, the fifth and sixth from the caller's
// frame.
TEST_F(OptimisedProgram, TheFramesAndTheLocalWindowOfAnOptimisedFunctionAgree) {
    const std::string loaded = Command({"L CALLS.ELF"});
    ASSERT_NE(loaded.find("Complete"), std::string::npos) << loaded << See("load");
    Command({"BP _stop", "G", "G", "G", "G", "G @", "BC *"});
    const std::string k = Command({"K"});
    std::vector<std::string> frames;
    std::istringstream in(k);
    for (std::string line; std::getline(in, line);)
        if (line.size() > 1 && line[0] == ' ' && line[1] == '_') frames.push_back(line.substr(1));
    ASSERT_EQ(frames.size(), 2u) << k << See("frames");
    EXPECT_EQ(frames[0].rfind("_main+", 0), 0u) << k;
    EXPECT_EQ(frames[1].rfind("_six+", 0), 0u) << k;
    EXPECT_NE(frames[1].find("(a=A,b=14,c=1E,d=28,e=32,f=3C)"), std::string::npos) << k;
    Click(LocalButton);
    Settle(500);
    Shot("optimised-six-locals");
    const std::string page = CopyPage();
    for (const auto& [name, value] : {std::pair{"a", "10"}, {"b", "20"}, {"e", "50"}, {"f", "60"}})
        EXPECT_TRUE(std::regex_search(page, std::regex(std::string("\\b") + name + " = " + value + "\\b")))
            << name << " = " << value << " in:\n" << page << See("optimised-locals");
}

}  // namespace
}  // namespace e2e
