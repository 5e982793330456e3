#include "base/filereplace.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {
namespace fs = std::filesystem;

class FileReplaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("delvaro-replace-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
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
    small.rlim_max = old.rlim_max;
    setrlimit(RLIMIT_FSIZE, &small);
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
    fs::create_symlink("shared.dat", file_);
    ASSERT_TRUE(ReplaceFileContent(file_, "new"));
    EXPECT_TRUE(fs::is_symlink(file_));
    EXPECT_EQ(Read(shared), "new");
    struct stat st;
    ASSERT_EQ(stat(shared.c_str(), &st), 0);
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

// A file whose name has the greatest legal length is replaced too: its new
// file has a short name of its own in the same folder (one name can take no
// suffix), both whole and piece by piece, and a stale one is found again.
TEST_F(FileReplaceTest, ANameOfTheGreatestLengthIsReplaced) {
    const std::string longest = (dir_ / std::string(NAME_MAX, 'L')).string();
    std::ofstream(longest) << "old";
    ASSERT_TRUE(fs::exists(longest));
    std::string reason;
    EXPECT_TRUE(ReplaceFileContent(longest, std::string("new"), &reason)) << reason;
    EXPECT_EQ(Read(longest), "new");
    FileReplacement r;
    ASSERT_TRUE(BeginReplacement(r, longest, &reason)) << reason;
    EXPECT_EQ(fs::path(r.Temporary).parent_path(), dir_);
    ASSERT_TRUE(WriteReplacement(r, "newer", 5, &reason)) << reason;
    ASSERT_TRUE(CommitReplacement(r, &reason)) << reason;
    EXPECT_EQ(Read(longest), "newer");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1) << "no new file is left";
    // A name one shorter keeps the usual new file's name.
    const std::string shorter = (dir_ / std::string(NAME_MAX - 4, 'S')).string();
    EXPECT_EQ(ReplacementName(shorter), shorter + ".new");
    std::ofstream(ReplacementName(longest)) << "half";
    RemoveStaleReplacement(longest);
    EXPECT_FALSE(fs::exists(ReplacementName(longest)));
    EXPECT_NE(ReplacementName(longest), ReplacementName((dir_ / std::string(NAME_MAX, 'M')).string()));
}

// A link planted under the new file's name is removed, never followed: the
// file it points at keeps its content.
TEST_F(FileReplaceTest, APlantedLinkInPlaceOfTheNewFileIsNotFollowed) {
    const fs::path victim = dir_ / "victim.txt";
    std::ofstream(victim) << "precious";
    std::ofstream(file_) << "old";
    fs::create_symlink(victim, ReplacementName(file_));
    ASSERT_TRUE(ReplaceFileContent(file_, "new"));
    EXPECT_EQ(Read(victim), "precious");
    EXPECT_EQ(Read(file_), "new");
    EXPECT_FALSE(fs::is_symlink(file_));
    EXPECT_FALSE(fs::exists(fs::symlink_status(ReplacementName(file_))));
}

// A FIFO is written in place and stays a FIFO; one that nobody reads fails
// at once with its reason instead of blocking.
TEST_F(FileReplaceTest, AFifoIsWrittenInPlaceAndNeverReplaced) {
    const fs::path fifo = dir_ / "OUT.S";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    std::string reason;
    EXPECT_FALSE(ReplaceFileContent(fifo.string(), "lost", &reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_FALSE(fs::exists(fs::symlink_status(ReplacementName(fifo.string()))));

    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    FileReplacement r;
    ASSERT_TRUE(BeginReplacement(r, fifo.string(), &reason)) << reason;
    ASSERT_TRUE(WriteReplacement(r, "S7", 2, &reason)) << reason;
    ASSERT_TRUE(CommitReplacement(r, &reason)) << reason;
    char got[8] = {};
    EXPECT_EQ(read(reader, got, sizeof got), 2);
    EXPECT_EQ(std::string(got), "S7");
    close(reader);
    EXPECT_TRUE(fs::is_fifo(fifo));
}

// Written in pieces: nothing replaces the old file until the commit, and an
// abandoned write leaves it as it was.
TEST_F(FileReplaceTest, APieceByPieceWriteReplacesOnlyAtItsCommit) {
    std::ofstream(file_) << "old";
    FileReplacement r;
    ASSERT_TRUE(BeginReplacement(r, file_));
    ASSERT_TRUE(WriteReplacement(r, "ne", 2));
    EXPECT_EQ(Read(file_), "old");
    AbandonReplacement(r);
    EXPECT_EQ(Read(file_), "old");
    EXPECT_FALSE(fs::exists(ReplacementName(file_)));
    ASSERT_TRUE(BeginReplacement(r, file_));
    ASSERT_TRUE(WriteReplacement(r, "ne", 2));
    ASSERT_TRUE(WriteReplacement(r, "w", 1));
    ASSERT_TRUE(CommitReplacement(r));
    EXPECT_EQ(Read(file_), "new");
}

}  // namespace
