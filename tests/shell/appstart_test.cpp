/*
 * Turns a program path and a command line into ProgramDirectory, the current directory and
 * StartupCommandBuffer, and checks the lock that admits one program to a directory.
 * BuildStartupCommandText rewrites the buffer and may change the current directory, so the table
 * test returns to its scratch directory before each case. Error boxes are read back as
 * "title|text" lines through ShellDir.
 */
#include "shell/appstart.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "core/guiprotocol.h"
#include "tests/shell/shellfixture.h"

// Slash, backslash and drive colon each end the directory part and stay in it; a bare name gives
// an empty string.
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

// The line is upper-cased with a blank at each end, and the directory option is overwritten by
// blanks of its own length: "-dwork" leaves six, plus the blank before it and the closing one,
// which makes eight after PROG.ELF. An empty line stays empty.
TEST(ApplicationStart, CommandLineBecomesTheStartupText) {
    ShellDir dir("delvaro_start_");
    std::filesystem::create_directories(dir.Dir / "WORK");
    std::filesystem::create_directories(dir.Dir / "MY DIR");
    struct Case {
        const char* Line;
        const char* Startup;
        const char* Directory;   // relative to the test's directory
    } cases[] = {
        {"", "", ""},
        {"prog.elf -dwork", " PROG.ELF        ", "WORK"},
        {"-D\"my dir\" -z", "            -Z ", "MY DIR"},
        // The option search finds "-D" inside a longer word too.
        {"TEST-DATA.ELF", " TEST          ", "ATA.ELF"},
    };
    for (const Case& c : cases) {
        std::filesystem::current_path(dir.Dir);
        EXPECT_TRUE(BuildStartupCommandText(c.Line)) << c.Line;
        EXPECT_STREQ(StartupCommandBuffer, c.Startup) << c.Line;
        // ATA.ELF does not exist, so that case checks the text alone.
        if (*c.Directory && std::filesystem::exists(dir.Dir / c.Directory))
            EXPECT_EQ(std::filesystem::current_path(), dir.Dir / c.Directory) << c.Line;
    }
    std::filesystem::current_path(dir.Dir);
    // A quote that is never closed makes the call return false.
    EXPECT_FALSE(BuildStartupCommandText("-d\"open"));
    EXPECT_FALSE(BuildStartupCommandText("@\"args"));
    EXPECT_EQ(dir.Boxes(), "OPTION ERROR|-D\"OPEN\nOPTION ERROR|@\"ARGS\n");
}

TEST(ApplicationStart, ArgumentFileTextJoinsTheStartupText) {
    ShellDir dir("delvaro_start_");
    WriteFileBytes(dir.Dir / "OPTS.TXT", "-Z\r\n-XG\r\n\x1a");
    EXPECT_TRUE(BuildStartupCommandText("@opts.txt p.elf"));
    // The nine characters of "@OPTS.TXT" become blanks, and the file's text follows the rest of
    // the line. CR and LF turn into one blank each, hence two between -Z and -XG.
    EXPECT_STREQ(StartupCommandBuffer, "           P.ELF -Z  -XG   ");
    // A missing argument file brings up a box, but the start goes on.
    EXPECT_TRUE(BuildStartupCommandText("@missing.txt"));
    EXPECT_EQ(dir.Boxes(), "DELVARO ERROR|Can't Open MISSING.TXT\n");
    // A file of any length is read whole, and the start-up text stays within its buffer.
    WriteFileBytes(dir.Dir / "BIG.TXT", std::string(70000, 'A'));
    EXPECT_TRUE(BuildStartupCommandText("@big.txt"));
    // The text is cut one short of the buffer size, which leaves room for the terminating null.
    EXPECT_EQ(std::strlen(StartupCommandBuffer), static_cast<size_t>(StartupCommandBufferSize - 1));
    EXPECT_NE(dir.Boxes().find("start-up options too long"), std::string::npos);
}

TEST(ApplicationStart, OneInstanceADirectory) {
    ShellDir dir("delvaro_start_");
    ASSERT_TRUE(AcquireSingleInstance());
    // A flock belongs to the open file description, so a second open conflicts even within the
    // same process. Without O_CREAT the open also proves that the lock file exists.
    const int other = open(".DELVARO-V850E2-XS.lock", O_RDWR);
    ASSERT_GE(other, 0);
    EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);   // a second program would be refused
    close(other);
    ReleaseSingleInstance();
    EXPECT_FALSE(std::filesystem::exists(dir.Dir / ".DELVARO-V850E2-XS.lock"));
}
