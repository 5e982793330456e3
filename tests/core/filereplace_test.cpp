/*
 * Runs ReplaceFileContent and RemoveStaleReplacement on real files in a temporary directory and
 * reads the results back from disk. The fixture gives a test an empty directory and a target path
 * in it; the target does not exist until the test creates it. ReplacementName tells where new
 * content is put before it takes the target's place, so a test can block that path, plant a
 * leftover there or check that nothing stays behind.
 */
#include "core/filereplace.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {
namespace fs = std::filesystem;

class FileReplaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests running at the same time out of each other's
        // directory.
        dir_ = fs::temp_directory_path() / ("delvaro-replace-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are used again, so a directory left by a run that died is cleared first.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        file_ = (dir_ / "STATE.DAT").string();
    }
    void TearDown() override { fs::remove_all(dir_); }
    static std::string Read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path dir_;
    std::string file_;
};

TEST_F(FileReplaceTest, ReplacesOnlyAfterACompleteWriteAndKeepsTheOldFileOnFailure) {
    const std::string first(70000, 'a');
    ASSERT_TRUE(ReplaceFileContent(file_, first));
    EXPECT_EQ(Read(file_), first);
    ASSERT_TRUE(ReplaceFileContent(file_, "second"));
    EXPECT_EQ(Read(file_), "second");
    EXPECT_FALSE(fs::exists(ReplacementName(file_)));

    // The new file cannot be made: the old content stays, the reason is told.
    fs::create_directory(ReplacementName(file_));
    std::string reason;
    EXPECT_FALSE(ReplaceFileContent(file_, "third", &reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(Read(file_), "second");
    fs::remove(ReplacementName(file_));

    // The disk fills part-way (a file-size limit stands in for it).
    struct rlimit old, small = {4096, 4096};
    getrlimit(RLIMIT_FSIZE, &old);
    // The hard limit stays as it was: an unprivileged process can lower it but not raise it again.
    small.rlim_max = old.rlim_max;
    setrlimit(RLIMIT_FSIZE, &small);
    // 100000 bytes overrun the limit of 4096. The result is held back so that the limit is lifted
    // before an expectation writes output of its own.
    const bool written = ReplaceFileContent(file_, std::string(100000, 'x'), &reason);
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(written);
    EXPECT_EQ(Read(file_), "second");
    EXPECT_FALSE(fs::exists(ReplacementName(file_)));
}

TEST_F(FileReplaceTest, WritesThroughALinkAndKeepsTheFilesMode) {
    const fs::path shared = dir_ / "shared.dat";
    std::ofstream(shared) << "old";
    chmod(shared.c_str(), 0640);
    // A relative link target is resolved from the link's own directory, so this leads to
    // shared.dat beside it.
    fs::create_symlink("shared.dat", file_);
    ASSERT_TRUE(ReplaceFileContent(file_, "new"));
    EXPECT_TRUE(fs::is_symlink(file_));
    EXPECT_EQ(Read(shared), "new");
    struct stat st;
    ASSERT_EQ(stat(shared.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(FileReplaceTest, AReadOnlyFileOrADirectoryIsNotReplaced) {
    std::ofstream(file_) << "kept";
    chmod(file_.c_str(), 0444);
    std::string reason;
    EXPECT_FALSE(ReplaceFileContent(file_, "lost", &reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(Read(file_), "kept");
    fs::create_directory(dir_ / "folder");
    EXPECT_FALSE(ReplaceFileContent((dir_ / "folder").string(), "x", &reason));
    EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
}

TEST_F(FileReplaceTest, AStaleNewFileIsRemoved) {
    std::ofstream(file_) << "kept";
    std::ofstream(ReplacementName(file_)) << "half";
    RemoveStaleReplacement(file_);
    EXPECT_FALSE(fs::exists(ReplacementName(file_)));
    EXPECT_EQ(Read(file_), "kept");
}

}  // namespace
