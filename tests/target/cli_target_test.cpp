// delvaro-cli on the simulated target, run as a program in a directory of its
// own: the configuration file of that directory, the emulator's version and
// command text, and faults of the unit as the user sees them.
#include <gtest/gtest.h>

#include "tests/testmain/clirun.h"
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr char SampleConfig[] =
    "; sample\r\nMAP 00000000,000FFFFF\r\nMAP FEDE0000,FEDFFFFF\r\nMAP FFFF0000,FFFFFFFF\r\n"
    "INIT_PC 00000000\r\nINIT_SP FEDFFFF0\r\nBASE_PIO FFFFF000\r\n";

class CliTargetTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("delvaro_cli_target_" + std::to_string(getpid()));
        fs::create_directories(dir);
        ASSERT_TRUE(fs::exists(CliPath())) << CliPath();
    }
    void TearDown() override { fs::remove_all(dir); }

    // config null: the file as the test left it (or none).
    CliResult Run(const char* config, const std::string& input) {
        if (config) {
            fs::remove(dir / "DLVV850E2T.CFG");
            std::ofstream(dir / "DLVV850E2T.CFG", std::ios::binary) << config;
        }
        return RunCli(dir, input, "", "HVXSIM_MODE=step:1000");
    }
    fs::path dir;
};

TEST_F(CliTargetTest, StartsOnTheSimulatedTargetWithItsConfiguration) {
    struct Case {
        const char* Config;
        const char* Input;
        const char* Out;
    } cases[] = {
        {SampleConfig, "VER\n", ">VER\n\nDELVARO"},
        {SampleConfig, "VER\n", "HVXSIM V850E2 instruction-set simulator 1.0\n>"},
        {SampleConfig, "MAP\n",
         ">MAP\nMAP: [ 0] 00000000 - 000FFFFF\n     [ 1] FEDE0000 - FEDFFFFF\n     [ 2] FFFF0000 - FFFFFFFF\n>"},
        {"; no ranges\r\n", "MAP\n", ">MAP\nMAP: [ 0] 00000000 - FFFFFFFF\n>"},
        {SampleConfig, "&ver\n", ">&ver\nHVXSIM V850E2 instruction-set simulator 1.0\n>"},
        {SampleConfig, "&  mode\n", ">&  mode\nmode step 1000\n>"},
        {SampleConfig, "NC 1\n", "unknown command"},
        {SampleConfig, "&\nmode\n&\nN 10\n", "#mode\nmode step 1000\n#&\n>N 10"},
    };
    for (const Case& c : cases) {
        const CliResult r = Run(c.Config, c.Input);
        EXPECT_EQ(r.Status, 0) << c.Input << r.Err;
        EXPECT_NE(r.Out.find(c.Out), std::string::npos) << c.Input << "\n---\n" << r.Out;
        EXPECT_EQ(r.Err.find("DELVARO ERROR"), std::string::npos) << r.Err;
    }
}

TEST_F(CliTargetTest, BadOrMissingConfigurationEndsTheProgram) {
    constexpr const char* AsDirectory = "";   // a directory of the file's name
    constexpr const char* AsSelfLink = " ";   // a link to itself: there, but it cannot be opened
    constexpr const char* AsNoPermission = "  ";   // a file of mode 0 (root reads it anyway)
    struct Case {
        const char* Config;
        const char* Err;
    } cases[] = {
        {"MAP 0,FFFF\r\nMAP 0, 100\r\nMAP 200,300\r\n",
         "DELVARO ERROR: 環境ファイル(DLVV850E2T.CFG)のフォーマットが異常です\nDLVV850E2T.CFG:MAP 0, 100\n"},
        {"INIT_PX 0\r\n", "DLVV850E2T.CFG:INIT_PX 0\n"},
        {nullptr, "DELVARO ERROR: 環境ファイル(DLVV850E2T.CFG)が見つかりません\n"},
        {AsDirectory, "DELVARO ERROR: 環境ファイル(DLVV850E2T.CFG)が読み込めません\n"},
        {AsSelfLink, "DELVARO ERROR: 環境ファイル(DLVV850E2T.CFG)が読み込めません\n"},
        {AsNoPermission, "DELVARO ERROR: 環境ファイル(DLVV850E2T.CFG)が読み込めません\n"},
        // Values too long for 32 bits are refused, in any radix.
        {"INIT_PC 123456789\r\n", "DLVV850E2T.CFG:INIT_PC 123456789\n"},
        {"INIT_SP _4294967296\r\n", "DLVV850E2T.CFG:INIT_SP _4294967296\n"},
        {"MAP 0,1FFFFFFFF\r\n", "DLVV850E2T.CFG:MAP 0,1FFFFFFFF\n"},
    };
    for (const Case& c : cases) {
        if (c.Config == AsNoPermission && geteuid() == 0) continue;
        const bool special = c.Config == AsDirectory || c.Config == AsSelfLink || c.Config == AsNoPermission;
        const fs::path file = dir / "DLVV850E2T.CFG";
        if (c.Config == AsDirectory) fs::create_directory(file);
        if (c.Config == AsSelfLink) fs::create_symlink("DLVV850E2T.CFG", file);
        if (c.Config == AsNoPermission) {
            std::ofstream(file) << SampleConfig;
            fs::permissions(file, fs::perms::none);
        }
        const CliResult r = Run(special ? nullptr : c.Config, "MAP\n");
        fs::remove(file);
        EXPECT_NE(r.Status, 0);
        EXPECT_NE(r.Err.find(c.Err), std::string::npos) << r.Err;
        EXPECT_EQ(r.Out.find(">MAP"), std::string::npos) << r.Out;   // no command ran
        // Ending the program loses nothing it held (the sanitizer build's leak check).
        EXPECT_EQ(r.Err.find("LeakSanitizer"), std::string::npos) << r.Err;
    }
}

TEST_F(CliTargetTest, FaultsOfTheUnitReachTheUser) {
    const CliResult r = Run(SampleConfig, "&fault lost 0\nRESET\n");
    EXPECT_EQ(r.Status, 0);
    EXPECT_NE(r.Out.find("fault lost 0"), std::string::npos) << r.Out;
    EXPECT_NE(r.Err.find("DELVARO STATUS: communication with the target lost"), std::string::npos) << r.Err;
}

}  // namespace
