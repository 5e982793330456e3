/*
 * Checks the directory cut from argument 0, and the instance lock's answers when it is free, held
 * or cannot be taken. The lock is a file in the current directory, so its tests stage each refusal
 * there by hand, clearing the name between cases.
 */
#include "uilogic/appstart.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "core/guiprotocol.h"
#include "tests/uilogic/uifixture.h"

// The cut falls after the last slash, backslash or colon; with none of them the directory is
// empty.
TEST(ApplicationStart, ProgramDirectoryKeepsItsSeparator) {
    struct Case {
        const char* Argument0;
        const char* Directory;
    } cases[] = {
        {"/opt/delvaro/bin/delvaro", "/opt/delvaro/bin/"},
        {"C:\\DV\\DV_WIN.EXE", "C:\\DV\\"},
        {"delvaro", ""},
        {"D:delvaro", "D:"},
    };
    for (const Case& c : cases) {
        SetProgramDirectory(c.Argument0);
        EXPECT_STREQ(ProgramDirectory, c.Directory) << c.Argument0;
    }
}

TEST(ApplicationStart, OneInstanceADirectory) {
    ShellDir dir("delvaro_start_");
    ASSERT_EQ(AcquireInstanceLock(), InstanceLocked);
    // flock ties a lock to the open file description, so this second open conflicts even within
    // one process.
    const int other = open(".DELVARO-V850E2-XS.lock", O_RDONLY);
    ASSERT_GE(other, 0);
    EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);   // a second program would be refused
    close(other);
    ReleaseInstanceLock();
    EXPECT_FALSE(std::filesystem::exists(dir.Dir / ".DELVARO-V850E2-XS.lock"));

    // Held by another process: refused as another debugger.
    const int held = open(".DELVARO-V850E2-XS.lock", O_RDWR | O_CREAT, 0644);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(AcquireInstanceLock(), InstanceRunning);
    // Closing the only descriptor drops the lock but leaves the file.
    close(held);
    std::filesystem::remove(dir.Dir / ".DELVARO-V850E2-XS.lock");
}

// A lock that cannot be taken guards nothing: it is refused with its reason,
// not taken for granted.
TEST(ApplicationStart, ALockThatCannotBeTakenIsRefused) {
    ShellDir dir("delvaro_start_");
    std::filesystem::create_directory(dir.Dir / ".DELVARO-V850E2-XS.lock");
    std::string reason;
    EXPECT_EQ(AcquireInstanceLock(&reason), InstanceUnlockable);
    EXPECT_FALSE(reason.empty());
    std::filesystem::remove(dir.Dir / ".DELVARO-V850E2-XS.lock");
    // The link dangles: an open that followed it with O_CREAT would create its target.
    std::filesystem::create_symlink("elsewhere", dir.Dir / ".DELVARO-V850E2-XS.lock");
    EXPECT_EQ(AcquireInstanceLock(&reason), InstanceUnlockable);
    EXPECT_FALSE(std::filesystem::exists(dir.Dir / "elsewhere"));
}
