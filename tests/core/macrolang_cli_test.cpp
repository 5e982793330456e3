// The macro language and the state file seen from outside: delvaro-cli run as
// a program in a directory of its own, lines on its standard input.
#include <gtest/gtest.h>

#include "tests/testmain/clirun.h"
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "workdir.h"

namespace fs = std::filesystem;

namespace {

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class MacroCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(CliPath())) << CliPath();
        // The program needs the target's configuration file in its directory.
        std::ofstream(dir / "DLVV850E2T.CFG", std::ios::binary) << "; every address is accessible\r\n";
    }

    // Runs the program in the test's directory with these input lines; its
    // standard output.
    std::string Run(const std::string& input, int status = 0) {
        const CliResult r = RunCli(dir, input);
        EXPECT_EQ(r.Status, status) << r.Err;
        return r.Out;
    }
    ScopedWorkDir work{"delvaro_macrocli_"};
    const fs::path& dir = work.Dir;
};

TEST_F(MacroCliTest, MacroDefinedOverSeveralLinesPrintsItsArgument) {
    const std::string out = Run("{JOB\nPRINTF '[&d]\\n',%0\n}\nSALL\nJOB 5\nJOB 1F\n");
    // After SALL the macro line has no echo and no carriage return: the
    // output follows the command on its line, as on the screen.
    EXPECT_NE(out.find("\n>JOB 5[5]\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\n>JOB 1F[31]\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("エラー"), std::string::npos) << out;
}

TEST_F(MacroCliTest, RedirectionWritesAFileEndingInAnEndMarkAndAppendsAfterIt) {
    Run("> out.txt\nPRINTF '[&d]\\n',1\n>\n");
    std::string file = ReadWholeFile(dir / "out.txt");
    ASSERT_FALSE(file.empty());
    EXPECT_NE(file.find("[1]\r\n"), std::string::npos) << file;
    EXPECT_EQ(file.back(), '\x1A');

    Run(">> out.txt\nPRINTF '[&d]\\n',2\n>\n");
    file = ReadWholeFile(dir / "out.txt");
    EXPECT_LT(file.find("[1]\r\n"), file.find("[2]\r\n")) << file;
    EXPECT_EQ(Count(file, "\x1A"), 1u) << file;
    EXPECT_EQ(file.back(), '\x1A');
}

TEST_F(MacroCliTest, MacroFileRestoresTheMacrosAfterKillAll) {
    const std::string out = Run(
        "{FOO\nPRINTF '[foo]'\n}\n{BAR\nWHILE{ 0\n}\n}\n"
        "MLIST\nMLIST > m.mcr\nKILL *\nMLIST\n< m.mcr\nMLIST\n");
    ASSERT_TRUE(fs::exists(dir / "m.mcr"));
    const std::string listing = "\nBAR\nFOO\nQ\n";
    EXPECT_EQ(Count(out, listing), 2u) << out;   // before KILL * and after "<"
    EXPECT_EQ(Count(out, "\nQ\n"), 3u) << out;   // KILL * leaves the built-in Q alone
}

TEST_F(MacroCliTest, SixteenNestedMacroCallsAreRefused) {
    std::string input;
    for (int level = 1; level <= 16; ++level)
        input += "{M" + std::to_string(level) + "\n" + (level < 16 ? "M" + std::to_string(level + 1) : "N 10") + "\n}\n";
    input += "M1\n";
    const std::string out = Run(input, 1);
    EXPECT_NE(out.find("マクロが１６レベル以上入れ子になっています"), std::string::npos) << out;
}

TEST_F(MacroCliTest, HistorySurvivesInTheStateFile) {
    Run("PRINTF '[&d]',2A\n");
    ASSERT_TRUE(fs::exists(dir / "DLVV850E2T.DAT"));
    EXPECT_EQ(fs::file_size(dir / "DLVV850E2T.DAT"), 1406u + 42u);
    // "!text" recalls the newest line beginning with text; another CR runs it.
    const std::string out = Run("!PRI\n\n");
    EXPECT_NE(out.find("[42]"), std::string::npos) << out;
}

}  // namespace
