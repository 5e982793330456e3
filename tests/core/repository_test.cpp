// The repository's own ignore rules: what a run leaves behind (the state and
// memo files) is neither tracked nor shown, and the sources under target/
// stay visible when the user's global rules ignore build output by that name.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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

TEST_F(RepositoryTest, FilesARunLeavesAreNeitherTrackedNorShown) {
    const fs::path listed = fs::temp_directory_path() / ("delvaro_tracked_" + std::to_string(getpid()));
    ASSERT_EQ(Git("ls-files -- DLVV850E2T.DAT Memo.DV '*/DLVV850E2T.DAT' '*/Memo.DV'", listed.string()), 0);
    std::ifstream in(listed);
    const std::string tracked((std::istreambuf_iterator<char>(in)), {});
    fs::remove(listed);
    EXPECT_EQ(tracked, "");
    for (const char* file : {"DLVV850E2T.DAT", "Memo.DV", "examples/DLVV850E2T.DAT", "build/Memo.DV"})
        EXPECT_EQ(Git(std::string("check-ignore -q --no-index ") + file), 0) << file;
}

TEST_F(RepositoryTest, AGlobalIgnoreOfTargetFoldersHidesNoSources) {
    const fs::path excludes = fs::temp_directory_path() / ("delvaro_excludes_" + std::to_string(getpid()));
    std::ofstream(excludes) << "target/\n";
    for (const char* file : {"target/unwinder.cpp", "tests/target/memimages_test.cpp"})
        EXPECT_EQ(Git("-c core.excludesFile='" + excludes.string() + "' check-ignore -q --no-index " + file), 1)
            << file;
    fs::remove(excludes);
}

}  // namespace
