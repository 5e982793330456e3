// The code listing commands through the test host with the DWARF test
// program loaded: U and U ., the UPUSH/UPOP/UEND stack, the UX console
// listing with labels and source lines, and V on functions and files.
#include <gtest/gtest.h>
#include <strings.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "base/report.h"
#include "base/textscreen.h"
#include "core/codeview.h"
#include "hostlib/corehost.h"
#include "proginfo/modules.h"
#include "proginfo/sourcefiles.h"
#include "proginfo/symbols.h"
#include "target/codelisting.h"
#include "target/registers.h"
#include "target/targetinit.h"
#include "tests/core/dwarfprogram.h"
#include "tests/core/workdir.h"
#include "tests/testmain/clirun.h"

namespace {

class CodeListingTest : public ::testing::Test {
protected:
    void SetUp() override {
        work = std::make_unique<ScopedWorkDir>("delvaro_codelisting_");
        CopyDwarfProgram(work->Dir);
        ResetSourceFiles();
        HostStartCore("");
        ASSERT_TRUE(CoreWaitsForInput());
        Run("L " + (work->Dir / "dwarf_classic.elf").string());
        ASSERT_NE(HostCommandOutput().find("Complete"), std::string::npos) << HostCommandOutput();
        ASSERT_TRUE(GetSymbolValue("main", mainAddress));
        CodeListing = CodeListingRec{};
    }
    void TearDown() override {
        HostShutdown();
        ResetSourceFiles();
        CodeListing = CodeListingRec{};
        work.reset();
    }
    // What a command printed, as code page 932 without the highlight bytes
    // 254 and 255 (converted to UTF-8).
    std::string Run(const std::string& line) {
        const size_t before = CoreHost.CommandOutput.size();
        HostTypeLine(line);
        std::string raw = CoreHost.CommandOutput.substr(before);
        std::string kept;
        for (char c : raw)
            if (static_cast<unsigned char>(c) < 0xFE) kept += c;
        return HostPlainText(kept);
    }
    static std::string Hex(uint32_t value) {
        char text[16];
        std::snprintf(text, sizeof text, "%X", value);
        return text;
    }
    static std::string Message(uint16_t n) { return HostPlainText(LoadMessageString(n)); }
    uint32_t Top() const { return CodeView.RowTable[1]; }

    std::unique_ptr<ScopedWorkDir> work;
    uint32_t mainAddress = 0;
};

TEST_F(CodeListingTest, UPositionsTheDisassemblyView) {
    Run("U " + Hex(mainAddress + 4));
    EXPECT_EQ(CodeViewMode, 1);
    EXPECT_EQ(Top(), mainAddress + 4);
    // Without an argument the view stays where it is; "." is the PC.
    Run("U");
    EXPECT_EQ(Top(), mainAddress + 4);
    RegPc() = mainAddress + 2;
    Run("U .");
    EXPECT_EQ(Top(), mainAddress + 2);
    const std::string bad = Run("U )");
    EXPECT_NE(bad.find(Message(0)), std::string::npos) << bad;
    EXPECT_EQ(Top(), mainAddress + 2);
}

TEST_F(CodeListingTest, AddressStackKeepsTheLastEight) {
    Run("U 0");
    // Nine pushes, each showing the next address: 0, 2, ..., 10 were on top.
    for (uint32_t i = 1; i <= 9; ++i) Run("UPUSH " + Hex(2 * i));
    EXPECT_EQ(CodeListing.Count, 8);
    EXPECT_EQ(Top(), 0x12u);
    Run("UEND");
    EXPECT_EQ(Top(), 0x10u);
    EXPECT_EQ(CodeListing.Count, 8);
    for (uint32_t i = 8; i >= 1; --i) {
        Run("U 100");
        const std::string out = Run("UPOP");
        EXPECT_EQ(out.find(Message(34)), std::string::npos) << out;
        EXPECT_EQ(Top(), 2 * i) << i;
    }
    EXPECT_EQ(CodeListing.Count, 0);
    const std::string empty = Run("UPOP");
    EXPECT_NE(empty.find(Message(34)), std::string::npos) << empty;
    EXPECT_NE(Run("UEND").find(Message(34)), std::string::npos);
}

TEST_F(CodeListingTest, StackCommandsNeedTheDisassemblyView) {
    Run("U 0");
    Run("UPUSH");
    Run("V main");
    ASSERT_EQ(CodeViewMode, 2);
    for (const char* command : {"UPUSH", "UEND", "UPOP"}) {
        const std::string out = Run(command);
        EXPECT_NE(out.find(Message(34)), std::string::npos) << command << ": " << out;
    }
    EXPECT_EQ(CodeListing.Count, 1);
}

TEST_F(CodeListingTest, ConsoleListingWithLabelsAndSourceLines) {
    const std::string out = Run("UX " + Hex(mainAddress) + "," + Hex(mainAddress + 3));
    // The label, the source line of main's first address, then the two
    // instructions inside the range and nothing after them.
    const size_t label = out.find("main:\n");
    ASSERT_NE(label, std::string::npos) << out;
    const size_t source = out.find("{", label);
    ASSERT_NE(source, std::string::npos) << out;
    char first[16], second[16], third[16];
    std::snprintf(first, sizeof first, "%08X ", mainAddress);
    std::snprintf(second, sizeof second, "%08X ", mainAddress + 2);
    std::snprintf(third, sizeof third, "%08X ", mainAddress + 6);
    const size_t i1 = out.find(first, source);
    ASSERT_NE(i1, std::string::npos) << out;
    EXPECT_NE(out.find(second, i1), std::string::npos) << out;
    EXPECT_EQ(out.find(third), std::string::npos) << out;

    // Without an end the listing fills one screen of the command region.
    const std::string page = Run("UX " + Hex(mainAddress));
    int lines = 0;
    for (char c : page) lines += c == '\n';
    EXPECT_GE(lines, TextScreen.CommandRows - 1) << page;
    EXPECT_LE(lines, TextScreen.CommandRows + 1) << page;

    for (const std::string bad : {"UX 200,100", "UX ),100", "UX 100,)"}) {
        const std::string err = Run(bad);
        EXPECT_NE(err.find(Message(0)), std::string::npos) << bad << ": " << err;
    }
}

TEST_F(CodeListingTest, VShowsFunctionsAndFiles) {
    Run("V main");
    ASSERT_EQ(CodeViewMode, 2);
    EXPECT_EQ(strcasecmp(CodeView.SourceFile, "DWTYPES.C"), 0) << CodeView.SourceFile;
    const uint32_t mainTop = Top();
    Run("V main+3");
    EXPECT_EQ(Top(), mainTop + 3);
    // V alone in source mode goes on from the view's bottom row.
    const uint32_t bottom = CodeView.RowTable[TextScreen.LastCodeRow - 1];
    Run("V");
    EXPECT_EQ(Top(), bottom);
    Run("V main+3");

    // A file that no module holds and that cannot be opened.
    const std::string missing = Run("V nosuch.c:3");
    EXPECT_NE(missing.find(Message(12)), std::string::npos) << missing;
    EXPECT_EQ(strcasecmp(CodeView.SourceFile, "DWTYPES.C"), 0);

    // A file of no module that exists becomes a module and is shown.
    {
        std::ofstream extra(work->Dir / "extra.c");
        for (int i = 1; i <= 30; ++i) extra << "/* line " << i << " */\n";
    }
    const uint32_t modules = ModuleTable.Count;
    Run("V extra.c:5");
    EXPECT_EQ(ModuleTable.Count, modules + 1);
    EXPECT_EQ(strcasecmp(CodeView.SourceFile, "EXTRA.C"), 0) << CodeView.SourceFile;
    const std::string beyond = Run("V extra.c:500");
    EXPECT_NE(beyond.find(Message(1)), std::string::npos) << beyond;
}

// UX over the whole code of compiled programs through the terminal host,
// byte for byte as committed in fixtures/uxlistings (labels, source lines,
// register variables named in the operands): to the terminal, and into a
// file with ">". The committed listings are this program's own output; a
// change of the listing's text must change them knowingly.
TEST(UxListingCliTest, WholeProgramsListAsCommitted) {
    struct Case {
        const char* Expected;             // in fixtures/uxlistings
        const char* Program;              // relative to fixtures
        std::vector<const char*> Sources; // beside the program
        const char* Range;
    };
    const std::vector<Case> cases = {
        {"sample.lst", "../../../examples/SAMPLE.ELF", {"sample.c"}, "0,293"},
        {"dwarf_classic.lst", "../../proginfo/fixtures/dwarf_classic.elf", {"dwtypes.c", "dwlines.c", "dwlines.h"}, "0,C13"},
        {"dwarf_o2.lst", "../../proginfo/fixtures/dwarf_o2.elf", {"dwtypes.c", "dwlines.c", "dwlines.h"}, "0,15B"},
        {"values.lst", "../../proginfo/fixtures/values.elf", {"values.c"}, "0,303"},
    };
    ASSERT_TRUE(std::filesystem::exists(CliPath())) << CliPath();
    const std::filesystem::path fixtures(FIXTURE_DIR);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Expected);
        ScopedWorkDir work("delvaro_uxlisting_");
        const std::filesystem::path program = fixtures / c.Program;
        std::filesystem::copy_file(program, work.Dir / program.filename());
        for (const char* source : c.Sources) std::filesystem::copy_file(program.parent_path() / source, work.Dir / source);
        std::ofstream(work.Dir / "DLVV850E2T.CFG") << "MAP 00000000,000FFFFF\nMAP FEDE0000,FEDFFFFF\n";
        const std::string command = std::string("UX ") + c.Range;
        const CliResult r = RunCli(work.Dir, command + "\n> UX.TXT\n" + command + "\n>\n", program.filename().string());
        ASSERT_EQ(r.Status, 0) << r.Err;
        const std::string expected = ReadWholeFile(fixtures / "uxlistings" / c.Expected);
        ASSERT_FALSE(expected.empty());

        const std::string echo = ">" + command + "\n";
        const size_t at = r.Out.find(echo);
        ASSERT_NE(at, std::string::npos) << r.Out;
        EXPECT_EQ(r.Out.substr(at + echo.size(), expected.size()), expected);
        EXPECT_EQ(r.Out.compare(at + echo.size() + expected.size(), 1, ">"), 0);

        std::string file;
        for (char ch : ReadWholeFile(work.Dir / "UX.TXT"))
            if (ch != '\r') file += ch;
        const size_t fileAt = file.find(echo);
        ASSERT_NE(fileAt, std::string::npos) << file;
        EXPECT_EQ(file.substr(fileAt + echo.size(), expected.size()), expected);
    }
}

// The listing reads the code ahead in blocks; an instruction at the end of an
// accessible range is listed from its own halfwords only, as far as the map
// reaches: half of it is "???", all of it is the instruction, and the next
// address outside the map ends the listing with the bus error.
TEST(UxListingCliTest, InstructionsAtTheEndOfTheMap) {
    struct Case {
        const char* MapEnd;
        std::vector<const char*> Lines;   // after the source line of 1C
    };
    const std::vector<Case> cases = {
        {"1F", {"0000001C 1A5C        ADD     -4,r3", "0000001E EF63        ???"}},
        {"21", {"0000001C 1A5C        ADD     -4,r3", "0000001E EF630001    ST.W    r29,0[r3]"}},
        {"23",
         {"0000001C 1A5C        ADD     -4,r3", "0000001E EF630001    ST.W    r29,0[r3]",
          "00000022 1A50        ADD     -10,r3"}},
    };
    ASSERT_TRUE(std::filesystem::exists(CliPath())) << CliPath();
    const std::filesystem::path program = std::filesystem::path(FIXTURE_DIR) / "../../proginfo/fixtures/dwarf_classic.elf";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.MapEnd);
        ScopedWorkDir work("delvaro_uxmapend_");
        std::filesystem::copy_file(program, work.Dir / program.filename());
        std::ofstream(work.Dir / "DLVV850E2T.CFG") << "MAP 00000000,000000" << c.MapEnd << "\n";
        const CliResult r = RunCli(work.Dir, "UX 1C,30\n", program.filename().string());
        ASSERT_EQ(r.Status, 1) << r.Err;
        std::string expected = "DWTYPES.C:0038:\n";
        for (const char* line : c.Lines) expected += std::string(line) + "\n";
        const size_t at = r.Out.find(">UX 1C,30\n");
        ASSERT_NE(at, std::string::npos) << r.Out;
        EXPECT_EQ(r.Out.substr(at + 10, expected.size()), expected) << r.Out;
        EXPECT_NE(r.Out.find("バス／アドレス／マップエラー", at + 10 + expected.size()), std::string::npos) << r.Out;
    }
}

}  // namespace

namespace {

// A listing far longer than the terminal host's buffer of command output,
// into a file: standard output shows every byte of it, in order, as the
// debugger's own redirection writes it (with its CR LF line ends).
TEST(UxListingCliTest, ALongListingIntoAFileIsWholeOnStandardOutput) {
    ASSERT_TRUE(std::filesystem::exists(CliPath())) << CliPath();
    const std::filesystem::path program = std::filesystem::path(FIXTURE_DIR) / "../../proginfo/fixtures/dwarf_classic.elf";
    ScopedWorkDir work("delvaro_uxlong_");
    std::filesystem::copy_file(program, work.Dir / program.filename());
    std::ofstream(work.Dir / "DLVV850E2T.CFG") << "MAP 00000000,0000FFFF\n";
    const CliResult r = RunCli(work.Dir, "> UX.TXT\nUX 0,7FFF\n>\n", program.filename().string());
    ASSERT_EQ(r.Status, 1) << r.Err;
    std::string listing;
    for (const char c : ReadWholeFile(work.Dir / "UX.TXT"))
        if (c != '\r') listing += c;
    // The file begins with a line feed and ends with the prompt the ">"
    // command is typed at and the end-of-file mark.
    ASSERT_GT(listing.size(), 300000u);
    ASSERT_EQ(listing.substr(0, 12), "\n>UX 0,7FFF\n");
    ASSERT_EQ(listing.substr(listing.size() - 3), ">>\x1a");
    listing = listing.substr(1, listing.size() - 2);
    const size_t at = r.Out.find(">UX 0,7FFF\n");
    ASSERT_NE(at, std::string::npos) << r.Err;
    EXPECT_TRUE(r.Out.compare(at, listing.size(), listing) == 0);
    EXPECT_EQ(r.Out.substr(at + listing.size()), "\n>\n");
}

}  // namespace
