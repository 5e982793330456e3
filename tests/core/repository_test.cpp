// What a run of the debugger leaves behind in its directory: the state and
// memo files only, neither tracked nor shown by the repository's rules.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tests/testmain/clirun.h"

namespace fs = std::filesystem;

namespace {

const fs::path Root = fs::path(TESTS_DIR).parent_path();

// The exit status of a git command in the repository, -1 when it did not run.
int Git(const std::string& arguments, const std::string& output = "/dev/null") {
    const std::string command = "git -C '" + Root.string() + "' " + arguments + " >" + output + " 2>/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class RepositoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (Git("rev-parse --git-dir") != 0) GTEST_SKIP() << "not a git checkout";
    }
};

// The files a run of the debugger leaves in its directory, found by running
// the terminal host in a copy of the example, and the memo file of the
// windowed program: none is tracked, and the repository's rules ignore each
// wherever the directory is.
TEST_F(RepositoryTest, FilesARunLeavesAreNeitherTrackedNorShown) {
    const fs::path dir = fs::temp_directory_path() / ("delvaro_run_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::copy(Root / "examples", dir, fs::copy_options::recursive);
    std::set<std::string> before;
    for (const auto& e : fs::directory_iterator(dir)) before.insert(e.path().filename().string());
    const CliResult run = RunCli(dir, "G main\nBP fib\nW counter\nT\n", "-XG SAMPLE.ELF", "HVXSIM_MODE=step:1000");
    EXPECT_EQ(run.Status, 0) << run.Err;
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (!before.count(name) && name != "stdin.txt" && name != "stdout.txt" && name != "stderr.txt")
            left.push_back(name);
    }
    fs::remove_all(dir);
    // The state file, and nothing else: no lock, no file half written, no
    // memo (the terminal host keeps none).
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"DLVV850E2T.DAT"}));
    left.push_back("Memo.DV");   // the windowed program's memo file
    const fs::path listed = fs::temp_directory_path() / ("delvaro_tracked_" + std::to_string(getpid()));
    for (const std::string& name : left) {
        SCOPED_TRACE(name);
        ASSERT_EQ(Git("ls-files -- '" + name + "' '*/" + name + "'", listed.string()), 0);
        std::ifstream in(listed);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "");
        for (const std::string& at : {name, "examples/" + name, "build/" + name})
            EXPECT_EQ(Git("check-ignore -q --no-index '" + at + "'"), 0) << at;
    }
    fs::remove(listed);
}

}  // namespace
