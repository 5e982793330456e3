#include "shell/appstart.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "core/guiprotocol.h"
#include "tests/uilogic/uifixture.h"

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
    ASSERT_TRUE(AcquireSingleInstance());
    const int other = open(".DELVARO-V850E2-XS.lock", O_RDWR);
    ASSERT_GE(other, 0);
    EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);   // a second program would be refused
    close(other);
    ReleaseSingleInstance();
    EXPECT_FALSE(std::filesystem::exists(dir.Dir / ".DELVARO-V850E2-XS.lock"));
}
