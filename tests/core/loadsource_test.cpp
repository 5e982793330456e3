// A load while the code view shows source: through the test host the DWARF
// test program is loaded with the L command, the view is switched to source
// mode and the program loaded again. The view then shows the program's
// default source file from its first line, the view positions of the old
// program are gone, and a source file that was missing at the first load is
// looked for again.
#include <gtest/gtest.h>
#include <strings.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/textscreen.h"
#include "core/codeview.h"
#include "core/guiprotocol.h"
#include "hostlib/corehost.h"
#include "proginfo/modules.h"
#include "proginfo/sourcefiles.h"
#include "target/targetinit.h"
#include "tests/core/dwarfprogram.h"
#include "tests/core/workdir.h"

namespace fs = std::filesystem;

namespace {

class LoadSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        work = std::make_unique<ScopedWorkDir>("delvaro_loadsource_");
        CopyDwarfProgram(work->Dir);
        ResetSourceFiles();
        HostStartCore("");
        ASSERT_TRUE(CoreWaitsForInput());
    }
    void TearDown() override {
        HostShutdown();
        ResetSourceFiles();
        ProjectBase.Directory[0] = 0;
        work.reset();
    }
    void Load() {
        CoreHost.CommandOutput.clear();
        HostTypeLine("L " + (work->Dir / "dwarf_classic.elf").string());
        ASSERT_TRUE(CoreWaitsForInput());
        ASSERT_NE(HostCommandOutput().find("Complete"), std::string::npos) << HostCommandOutput();
    }
    void SourceMode() {
        HostKey(EvSourceView);
        ASSERT_EQ(CodeViewMode, 2);
    }
    void CodeEvent(uint16_t code) {
        GuiInputEvent.WindowKind = KindCode;
        HostKey(code);
    }
    // Source mode on the module of dwlines.c.
    void ShowOtherModule() {
        for (uint32_t i = 0; i < ModuleTable.Count && strcasecmp(CodeView.SourceFile, "DWLINES.C") != 0; ++i)
            NextModuleSource();
        ASSERT_EQ(strcasecmp(CodeView.SourceFile, "DWLINES.C"), 0) << CodeView.SourceFile;
    }
    // The lines of a file of the work folder, 1-based (entry 0 empty).
    std::vector<std::string> Lines(const char* name) {
        std::ifstream in(work->Dir / name);
        std::vector<std::string> lines(1);
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
    // The code region shows the file from its first line.
    void ExpectFileFromTop(const char* name) {
        const std::vector<std::string> lines = Lines(name);
        const int last = TextScreen.LastCodeRow - 1;
        ASSERT_GT(last, 3);
        for (int r = 1; r <= 3; ++r) {
            char head[8];
            std::snprintf(head, sizeof head, "%04d|", r);
            EXPECT_EQ(HostScreenRow(r), head + lines[r]) << name << " row " << r << "\n" << Screen();
        }
    }
    std::string Screen() {
        std::string s;
        for (int r = 1; r < TextScreen.LastCodeRow; ++r) s += HostScreenRow(r) + "\n";
        return s;
    }
    std::unique_ptr<ScopedWorkDir> work;
};

TEST_F(LoadSourceTest, LoadInSourceModeShowsTheDefaultSourceFromItsStart) {
    Load();
    SourceMode();
    // Another module, scrolled down: after the load neither it nor its
    // position stays.
    ShowOtherModule();
    const std::string other = CodeView.SourceFile;
    CodeEvent(EvPageDown);
    ASSERT_GT(CodeView.RowTable[1], 1u) << Screen();

    Load();
    EXPECT_EQ(CodeViewMode, 2);
    EXPECT_STREQ(CodeView.SourceFile, DefaultSourceName);
    ExpectFileFromTop("dwtypes.c");

    // The other module's position went with the old program information.
    ShowOtherModule();
    ASSERT_EQ(CodeView.SourceFile, other);
    ExpectFileFromTop("dwlines.c");
}

TEST_F(LoadSourceTest, LoadInDisassemblyModeStaysInDisassembly) {
    Load();
    SourceMode();
    HostKey(EvDisassemblyView);
    Load();
    EXPECT_EQ(CodeViewMode, 1);
    EXPECT_EQ(CodeView.SourceFile[0], 0);
}

TEST_F(LoadSourceTest, SourceMissingAtOneLoadIsFoundAfterTheNext) {
    const fs::path saved = work->Dir / "saved.c";
    fs::rename(work->Dir / "dwtypes.c", saved);
    Load();
    SourceMode();
    // Missing: the lines show without text.
    ASSERT_STREQ(CodeView.SourceFile, DefaultSourceName);
    EXPECT_EQ(HostScreenRow(1), "0001|") << Screen();

    fs::rename(saved, work->Dir / "dwtypes.c");
    Load();
    ExpectFileFromTop("dwtypes.c");
}

// PATH and the load share one base directory: PATH shows it normalised, a
// relative name is loaded from it, and the load makes the loaded file's
// directory the base.
TEST_F(LoadSourceTest, PathSetsTheBaseDirectoryOfRelativeNames) {
    fs::create_directories(work->Dir / "sub");
    fs::rename(work->Dir / "dwarf_classic.elf", work->Dir / "sub" / "prog.elf");
    CoreHost.CommandOutput.clear();
    HostTypeLine("PATH " + (work->Dir / "sub" / ".." / "sub").string() + "/");
    EXPECT_NE(HostCommandOutput().find("\n " + (work->Dir / "sub").string() + "\n"), std::string::npos)
        << HostCommandOutput();
    CoreHost.CommandOutput.clear();
    HostTypeLine("L prog.elf");
    EXPECT_NE(HostCommandOutput().find("Load " + (work->Dir / "sub" / "prog.elf").string() + "\n"),
              std::string::npos)
        << HostCommandOutput();
    EXPECT_NE(HostCommandOutput().find("Complete"), std::string::npos) << HostCommandOutput();
    // A directory that does not exist is kept as given.
    CoreHost.CommandOutput.clear();
    HostTypeLine("PATH nowhere/");
    EXPECT_NE(HostCommandOutput().find("\n nowhere\n"), std::string::npos) << HostCommandOutput();
}

}  // namespace
