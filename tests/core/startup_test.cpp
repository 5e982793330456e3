// Start-up options, and the core's start-up and main loop through the test host.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/coroutine.h"
#include "base/report.h"
#include "base/strings.h"
#include "core/guiprotocol.h"
#include "core/startup.h"
#include "hostlib/corehost.h"
#include "workdir.h"

namespace {

// Result of one parse. Error is -1 on success, otherwise the offset in the text of the option that
// failed.
struct Parsed {
    StartupSettingsRec S;
    std::string Path;
    int Error;
};

// Fills in the defaults first, because the parser changes only what the options name. The path is
// copied out of the static buffer, which the next call uses again.
Parsed Parse(const std::string& text) {
    static char path[StartupCommandBufferSize];
    Parsed p{};
    SetStartupDefaults(p.S);
    p.Error = ParseStartupOptions(text.c_str(), p.S, path);
    p.Path = path;
    return p;
}

TEST(StartupOptions, Table) {
    struct Case {
        const char* Text;
        uint32_t BlockLimit, StoreSize, MacroArea;
        uint16_t Kind;
        int16_t FrameReg;
        uint16_t Addi, Mov, FullPaths;
        const char* Program;
    };
    // Sizes after -B count units of 64 bytes: 8000 gives 512000 bytes, and the block limit is that
    // divided by 65536 and rounded up, 8, but at least 4. The second number sizes the macro area:
    // 64 gives 4096, while 1 is raised to 192. The frame patterns carry a register number from bit
    // 11 up, so -XNR5 gives 5 * 2048 + 0x603 = 0x2E03. In "-XG -X" the second option resets the
    // kind but keeps the frame register and patterns.
    const Case cases[] = {
        {"", 4, 65536, 2048, 0x10, 0, 0, 0, 0, ""},
        {"-XGX", 4, 65536, 2048, 4, 3, 29 * 2048 + 0x603, 29 * 2048 + 3, 1, ""},
        {"-xgx", 4, 65536, 2048, 4, 3, 29 * 2048 + 0x603, 29 * 2048 + 3, 1, ""},
        {"-XNR5", 4, 65536, 2048, 3, 5, 5 * 2048 + 0x603, 5 * 2048 + 3, 0, ""},
        {"-XR5", 4, 65536, 2048, 0x10, 0, 0x603, 3, 0, "5"},
        {"-XCW", 4, 65536, 2048, 5, 3, 29 * 2048 + 0x603, 29 * 2048 + 3, 0, ""},
        {"-XC", 4, 65536, 2048, 1, 3, 29 * 2048 + 0x603, 29 * 2048 + 3, 0, ""},
        {"-XG -X", 4, 65536, 2048, 0x10, 3, 29 * 2048 + 0x603, 29 * 2048 + 3, 0, ""},
        {"-B8000", 8, 512000, 2048, 0x10, 0, 0, 0, 0, ""},
        {"-B0", 4, 2048, 2048, 0x10, 0, 0, 0, 0, ""},
        {"-B20000,64", 20, 1280000, 4096, 0x10, 0, 0, 0, 0, ""},
        {"-G20000;64;7", 20, 1280000, 4096, 0x10, 0, 0, 0, 0, ""},
        {"-B,1", 4, 65536, 192, 0x10, 0, 0, 0, 0, ""},
        {"-B$1F40", 8, 512000, 2048, 0x10, 0, 0, 0, 0, ""},
        {"PROG.ELF -J", 4, 65536, 2048, 0x10, 0, 0, 0, 0, "PROG.ELF -J"},
        {"-N -TSR -TFOO\r\nMAIN.OUT\r\n", 4, 65536, 2048, 0x10, 0, 0, 0, 0, "MAIN.OUT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        Parsed p = Parse(c.Text);
        EXPECT_EQ(p.Error, -1);
        EXPECT_EQ(p.S.StoreBlockLimit, c.BlockLimit);
        EXPECT_EQ(p.S.StoreSize, c.StoreSize);
        EXPECT_EQ(p.S.MacroAreaSize, c.MacroArea);
        EXPECT_EQ(p.S.ToolchainKind, c.Kind);
        EXPECT_EQ(p.S.FrameRegister, c.FrameReg);
        EXPECT_EQ(p.S.FramePatternAddi, c.Addi);
        EXPECT_EQ(p.S.FramePatternMov, c.Mov);
        EXPECT_EQ(p.S.FullModulePaths, c.FullPaths);
        // The first word that is not an option starts the program name, and the rest of its line
        // belongs to it, so "-J" after PROG.ELF is not parsed as an option.
        EXPECT_STREQ(p.S.LastProgramName, c.Program);
        EXPECT_EQ(p.S.LoadAtFirstPaint, c.Program[0] ? 1 : 0);
    }
}

TEST(StartupOptions, SmallSettings) {
    struct Case {
        const char* Text;
        int16_t Tab;
        uint32_t Interface;
        const char* Extension;
    };
    // Tab sizes are held to 1 to 16, so 40 becomes 16 and 0 becomes 1. Interface 7 is accepted but
    // leaves 0. An extension gets a leading dot if it has none and is cut to 8 characters after
    // it; a bare -E keeps the default.
    const Case cases[] = {
        {"-TAB40", 16, 0, ".C"},     {"-tab4", 4, 0, ".C"},      {"-TAB0", 1, 0, ".C"},
        {"-HVX7", 8, 0, ".C"},       {"-HVX2", 8, 2, ".C"},      {"-ECPP", 8, 0, ".CPP"},
        {"-E", 8, 0, ".C"},          {"-E.ASM", 8, 0, ".ASM"},   {"-EABCDEFGHIJ", 8, 0, ".ABCDEFGH"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        Parsed p = Parse(c.Text);
        EXPECT_EQ(p.Error, -1);
        EXPECT_EQ(p.S.TabSize, c.Tab);
        EXPECT_EQ(p.S.InterfaceNumber, c.Interface);
        EXPECT_STREQ(p.S.SourceExtension, c.Extension);
        EXPECT_STREQ(p.S.LastProgramName, "");
    }
}

TEST(StartupOptions, KeyFilesSwitchesAndPaths) {
    Parsed p = Parse("-KEY  keys.txt -Q -TMIRO");
    EXPECT_EQ(p.Error, -1);
    EXPECT_STREQ(p.S.KeyFileName, "keys.txt");
    EXPECT_EQ(p.S.KeyScriptOn, 1);
    EXPECT_EQ(p.S.KeyLogOn, 0);
    EXPECT_EQ(p.S.RunSetupAfterError, 1);
    EXPECT_EQ(p.S.CtrlKeysTmiro, 1);

    // Script and log share one file name and exclude each other, so the later option wins.
    p = Parse("-KEYA.TXT -logB.LOG");
    EXPECT_STREQ(p.S.KeyFileName, "B.LOG");
    EXPECT_EQ(p.S.KeyScriptOn, 0);
    EXPECT_EQ(p.S.KeyLogOn, 1);

    p = Parse("-SDC:\\SRC;D:\\INC -J");
    EXPECT_EQ(p.Path, "C:\\SRC;D:\\INC");
    // Quotes let a path contain a blank; they are not part of the stored path.
    p = Parse("-SD\"MY SOURCES\\A\" X.ELF");
    EXPECT_EQ(p.Path, "MY SOURCES\\A");
    EXPECT_STREQ(p.S.LastProgramName, "X.ELF");
}

TEST(StartupOptions, OptionErrorsStopAtTheOffendingOption) {
    struct Case {
        const char* Text;
        int Offset;
    };
    // The offset points at the dash of the failing option: in "-J -ZFOO BAR" that is 3. A source
    // path file that cannot be opened counts as an option error too.
    const Case cases[] = {
        {"-Z", 0}, {"-J -ZFOO BAR", 3}, {"-U", 0}, {"-KX", 0}, {"-HV2", 0}, {"-S", 0},
        {"-", 0}, {"-SD$/nonexistent/dir/file", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(Parse(c.Text).Error, c.Offset);
    }
    // Settings made before the error stay; nothing after it is read.
    Parsed p = Parse("-B8000 -Z -TAB4");
    EXPECT_EQ(p.S.StoreBlockLimit, 8u);
    EXPECT_EQ(p.S.TabSize, 8);
}

// (Relative names in a work directory of the test's own: a start-up command
// line splits at blanks, and the temporary directory's path may hold one.)
TEST(StartupOptions, SourcePathFromAFileTakesAtMost16383Bytes) {
    ScopedWorkDir work("delvaro_sdpath_");
    const std::string name = "sdpath.txt";
    FILE* f = std::fopen(name.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // Longer than the limit on purpose: the excess is cut off without an error.
    std::string content(20000, 'p');
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
    Parsed p = Parse("-SD$" + name);
    EXPECT_EQ(p.Error, -1);
    EXPECT_EQ(p.Path.size(), 16383u);

    const std::string empty = "sdempty.txt";
    f = std::fopen(empty.c_str(), "wb");
    std::fclose(f);
    // Unlike an overlong file, an empty one is an error. The file name may be quoted after the $.
    EXPECT_EQ(Parse("-SD$\"" + empty + "\"").Error, 0);
}

class CoreMainTest : public ::testing::Test {
protected:
    void SetUp() override { HostReset(); }
    void TearDown() override { HostReset(); }
};

// Looks through 160 screen rows, so the tests don't depend on where the text lands.
bool ScreenShows(const std::string& text) {
    for (int row = 0; row < 160; ++row)
        if (HostScreenRow(row).find(text) != std::string::npos) return true;
    return false;
}

TEST_F(CoreMainTest, EmptyStartupTextShowsTheBannerAndThePrompt) {
    HostStartCore("");
    ASSERT_TRUE(CoreWaitsForInput());
    EXPECT_TRUE(ScreenShows("DELVARO V1.00 Copyright (C) 2026 delvaro developers"));
    EXPECT_NE(HostCommandOutput().find("\n\nDELVARO V1.00"), std::string::npos);
    EXPECT_TRUE(CoreHost.MessageBoxes.empty());
    EXPECT_EQ(StartupSettings.StoreBlockLimit, 4u);
    EXPECT_EQ(ToolchainKind, 0x10);
    EXPECT_EQ(LoadAtFirstPaint, 0);
    // Without -SD the pointer stays null rather than pointing at an empty string.
    EXPECT_EQ(StartupSettings.SourceSearchPath, nullptr);
    // The prompt stands alone on the last row, once.
    std::vector<std::string> rows = HostCommandRows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back(), ">");
    // First and last position agree only if the prompt character was printed once.
    EXPECT_EQ(HostCommandOutput().find(">"), HostCommandOutput().rfind(">"));

    EXPECT_TRUE(HostTypeLine("VER"));
    EXPECT_TRUE(CoreWaitsForInput());
    EXPECT_TRUE(ScreenShows(">VER"));
    rows = HostCommandRows();
    EXPECT_EQ(rows.back(), ">");
    // Still 1 after a command: running a line does not enter the main loop anew.
    EXPECT_EQ(MainLoopReached, 1u);

    // The exit event ends the core with the request to close the frame.
    EXPECT_FALSE(HostExit());
    EXPECT_TRUE(CoreHost.FrameClosed);
    // The core has really ended here, not just paused at its prompt.
    EXPECT_TRUE(CoreHalted());
}

TEST_F(CoreMainTest, AnUnknownOptionShowsTheErrorBoxAndStartUpGoesOn) {
    HostStartCore("-J -ZFOO BAR");
    ASSERT_EQ(CoreHost.MessageBoxes.size(), 1u);
    // The box quotes the text from the failing option to the end, which is offset 3 of this line;
    // the accepted -J is left out.
    EXPECT_EQ(CoreHost.MessageBoxes[0].Text, "不正なオプション指定 : -ZFOO BAR");
    EXPECT_TRUE(CoreHost.MessageBoxes[0].FromCore);
    EXPECT_TRUE(CoreWaitsForInput());
    EXPECT_TRUE(ScreenShows("DELVARO"));
}

TEST_F(CoreMainTest, StartupTextNamesTheProgramAndTheKeyLog) {
    // The log is created under a relative name, so the test needs a directory of its own.
    ScopedWorkDir work("delvaro_keylog_");
    const std::string log = "keys.log";
    HostStartCore("-LOG " + log + " -SDSRC PROG.ELF");
    EXPECT_STREQ(LastProgramName, "PROG.ELF");
    EXPECT_EQ(LoadAtFirstPaint, 1);
    ASSERT_NE(StartupSettings.SourceSearchPath, nullptr);
    EXPECT_STREQ(StartupSettings.SourceSearchPath, "SRC");
    // The parsed search path ends up in the command buffer itself, in place of the start-up text.
    EXPECT_STREQ(StartupCommandBuffer, "SRC");
    // The log file must exist once start-up is done, before any key is typed.
    FILE* f = std::fopen(log.c_str(), "rb");
    EXPECT_NE(f, nullptr);
    if (f) std::fclose(f);
}

}  // namespace
