// The start-up text both programs build from their command line: upper case,
// the "-D" directory, the "@" argument file, the bounded buffer. The boxes
// are the host's (recorded by the host library).
#include "hostlib/startuptext.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/guiprotocol.h"
#include "core/strings.h"
#include "hostlib/corehost.h"
#include "tests/core/workdir.h"

namespace {

// A directory of its own, current while the test runs; the host's boxes recorded.
struct StartDir : ScopedWorkDir {
    StartDir() : ScopedWorkDir("delvaro_startup_") {
        LoadStringTable();
        HostReset();
    }
    // The texts of the boxes shown so far, one a line.
    std::string Boxes() const {
        std::string all;
        for (const HostMessageBox& b : CoreHost.MessageBoxes) all += b.Text + "\n";
        return all;
    }
};

void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

TEST(StartupText, CommandLineBecomesTheStartupText) {
    StartDir dir;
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
        // The option search finds "-D" inside a longer word too (and says
        // that no such folder is there).
        {"TEST-DATA.ELF", " TEST          ", "ATA.ELF"},
    };
    for (const Case& c : cases) {
        std::filesystem::current_path(dir.Dir);
        EXPECT_TRUE(BuildStartupCommandText(c.Line)) << c.Line;
        EXPECT_STREQ(StartupCommandBuffer, c.Startup) << c.Line;
        if (*c.Directory && std::filesystem::exists(dir.Dir / c.Directory)) {
            EXPECT_EQ(std::filesystem::current_path(), dir.Dir / c.Directory) << c.Line;
        }
    }
    std::filesystem::current_path(dir.Dir);
    EXPECT_FALSE(BuildStartupCommandText("-d\"open"));
    EXPECT_FALSE(BuildStartupCommandText("@\"args"));
    EXPECT_EQ(dir.Boxes(), "Can't Change Directory ATA.ELF\n-D\"OPEN\n@\"ARGS\n");
}

TEST(StartupText, ArgumentFileTextJoinsTheStartupText) {
    StartDir dir;
    WriteBytes(dir.Dir / "OPTS.TXT", "-Z\r\n-XG\r\n\x1a");
    EXPECT_TRUE(BuildStartupCommandText("@opts.txt p.elf"));
    EXPECT_STREQ(StartupCommandBuffer, "           P.ELF -Z  -XG   ");
    EXPECT_TRUE(BuildStartupCommandText("@missing.txt"));
    EXPECT_EQ(dir.Boxes(), "Can't Open MISSING.TXT\n");
    // A file of any length is read whole, and the start-up text stays within its buffer.
    WriteBytes(dir.Dir / "BIG.TXT", std::string(70000, 'A'));
    EXPECT_TRUE(BuildStartupCommandText("@big.txt"));
    EXPECT_EQ(std::strlen(StartupCommandBuffer), static_cast<size_t>(StartupCommandBufferSize - 1));
    EXPECT_NE(dir.Boxes().find("起動オプションが長すぎます: 16383バイトまでで切り捨てました"), std::string::npos);
    // A double-byte character that does not fit whole is left out whole.
    std::string wide(StartupCommandBufferSize, ' ');
    wide[StartupCommandBufferSize - 2] = '\x82';
    wide[StartupCommandBufferSize - 1] = '\xA0';
    StartupCommandBuffer[0] = 0;
    AppendStartupText(wide);
    EXPECT_EQ(std::strlen(StartupCommandBuffer), static_cast<size_t>(StartupCommandBufferSize - 2));
}

// Arguments with blanks are quoted after their option; one that brings its
// own quotes keeps them as they are, and a missing argument file named so
// is reported by its name.
TEST(StartupText, ArgumentsWithBlanksAreQuotedAfterTheirOption) {
    char program[] = "delvaro", a[] = "-Dmy dir", b[] = "@my args.txt", c[] = "-SDx y", d[] = "plain", e[] = "a b";
    char* argv[] = {program, a, b, c, d, e, nullptr};
    EXPECT_EQ(JoinArguments(6, argv), "-D\"my dir\" @\"my args.txt\" -SD\"x y\" plain \"a b\"");
    char f[] = "@\"my args.txt\"", g[] = "-D\"my dir\"", h[] = "\"a b\"", i[] = "@\"\xE5\xBC\x95.ARG\"";
    char* quoted[] = {program, f, g, h, i, nullptr};
    EXPECT_EQ(JoinArguments(5, quoted), "@\"my args.txt\" -D\"my dir\" \"a b\" @\"\xE5\xBC\x95.ARG\"");

    StartDir dir;
    char* missing[] = {program, f, nullptr};
    EXPECT_TRUE(BuildStartupCommandText(JoinArguments(2, missing)));
    EXPECT_EQ(dir.Boxes(), "Can't Open MY ARGS.TXT\n");
}

// A folder or argument file with characters beyond ASCII is taken whole
// (not cut before its first such byte, which named the parent folder), and a
// folder that is not there is reported.
TEST(StartupText, NonAsciiNamesAreTakenWholeAndABadFolderIsReported) {
    StartDir dir;
    const std::string folder = "\xE6\x97\xA5\xE6\x9C\xAC";   // 日本 in UTF-8
    std::filesystem::create_directories(dir.Dir / folder);
    WriteBytes(dir.Dir / folder / ("\xE5\xBC\x95" + std::string(".ARG")), "-Z\r\n");   // 引.ARG
    const std::string d = "-D" + (dir.Dir / folder).string(), a = "@\xE5\xBC\x95.ARG";
    char program[] = "delvaro";
    char* argv[] = {program, const_cast<char*>(d.c_str()), const_cast<char*>(a.c_str()), nullptr};
    EXPECT_TRUE(BuildStartupCommandText(Utf8ToCp932(JoinArguments(3, argv))));
    EXPECT_EQ(std::filesystem::current_path(), dir.Dir / folder);
    EXPECT_NE(std::string(StartupCommandBuffer).find("-Z"), std::string::npos) << StartupCommandBuffer;
    EXPECT_EQ(dir.Boxes(), "");

    std::filesystem::current_path(dir.Dir);
    EXPECT_TRUE(BuildStartupCommandText("-dnowhere p.elf"));
    EXPECT_EQ(std::filesystem::current_path(), dir.Dir);
    EXPECT_EQ(dir.Boxes(), "Can't Change Directory NOWHERE\n");
}

// An argument file that is no regular file (a FIFO nobody writes, a link to
// /dev/zero) is not found: the start neither blocks nor reads without end.
TEST(StartupText, AnArgumentFileThatIsNoRegularFileIsNotFound) {
    StartDir dir;
    ASSERT_EQ(mkfifo((dir.Dir / "FIFO.ARG").c_str(), 0644), 0);
    std::filesystem::create_symlink("/dev/zero", dir.Dir / "Z.ARG");
    EXPECT_TRUE(BuildStartupCommandText("@fifo.arg"));
    EXPECT_TRUE(BuildStartupCommandText("@z.arg"));
    EXPECT_EQ(dir.Boxes(), "Can't Open FIFO.ARG\nCan't Open Z.ARG\n");
}

}  // namespace
