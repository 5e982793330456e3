#include "uilogic/projectfile.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "base/report.h"
#include "base/windowkind.h"
#include "core/argparse.h"
#include "core/guiprotocol.h"
#include "core/startup.h"
#include "target/tracedisplay.h"
#include "tests/uilogic/uifixture.h"

namespace {

const std::string CodeLine = "Code Window=[0,0,640,400],0,12,[16777215,0,255],0,[-16,0,400,0,3,2,1,49,128],IPAGothic\r\n";
const std::string Code1Line = "Code1 Window=[10,20,300,200],1,11,[1,2,3],1,[14,7,700,1,0,0,0,49,128],Terminal\r\n";
const std::string SysTail =
    "Tool Bar=5,403,-1,404\r\nStatus Bar=1\r\nReSize Status=[1,0]\r\nOptWin Status=[1,2,3,4,0,6,7]\r\n";

// A complete %SYS body in key order, as the writer writes it.
std::string SysBody() {
    std::string body;
    const char* keys[] = {"Watch Window", "Memory Window", "Register Window", "Stack Window", "Local Window",
                          "Back Trace Window", "Break Window", "Memo Window", "History Window", "Inspect Window",
                          "I/O Window", "Command Window"};
    int rank = 1;
    for (const char* key : keys)
        body += std::string(key) + "=[1,2,3,4],0," + std::to_string(rank++) + ",[5,6,7],0,[1,2,3,4,5,6,7,8,9],F\r\n";
    body += CodeLine + Code1Line;
    body += "Frame Window=[0,50,1000,750],0,0,[0,0,0],0,[0,0,0,0,0,0,0,0,0],\r\n";
    body += "Client Window=[0,0,998,600],0,0,[0,0,0],0,[0,0,0,0,0,0,0,0,0],\r\n";
    return body + SysTail;
}

class ProjectFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProjectValues();
        HistoryRecord.Flags = 0;
        ExitRequested = 0;
        StartupCommandBuffer[0] = 0;
        ArgParseState.Radix = 16;
    }
    void TearDown() override {
        ExitRequested = 0;
        HistoryRecord.Flags = 0;
        StartupCommandBuffer[0] = 0;
    }
    ShellDir dir{"delvaro_project_"};
};

}  // namespace

TEST_F(ProjectFileTest, LayoutValuesOneValueOrOneGroup) {
    struct Case {
        const char* Text;
        int Count;
        int32_t First;
        int Advance;   // characters taken
    } cases[] = {
        {"[1,2,3]x", 3, 1, 7},     {"5,", 1, 5, 1},    {",-7]", 1, -7, 3},   {",[4]", 1, 4, 4},
        {"[1,x]", -1, 1, 0},       {"x", -1, 0, 0},    {"[]", 0, 0, 2},
        {"[1,2,3,4,5,6,7,8,9,10]", -2, 1, 0},
    };
    for (const Case& c : cases) {
        int32_t v[9] = {};
        const char* p = c.Text;
        EXPECT_EQ(ParseLayoutValues(v, &p), c.Count) << c.Text;
        if (c.Count > 0) { EXPECT_EQ(v[0], c.First) << c.Text; }
        EXPECT_EQ(p - c.Text, c.Advance) << c.Text;
    }
    const char* hex = "1fZ";
    EXPECT_EQ(ParseLayoutNumber(&hex, 16), 0x1Fu);
    EXPECT_STREQ(hex, "Z");
}

TEST_F(ProjectFileTest, WindowLineFieldsAndAMalformedGroupKeepsTheEarlierFields) {
    ApplyLayoutLine(12, "=[0,0,640,400],2,12,[16777215,0,255],1,[-16,0,400,0,3,2,1,49,128],A face name longer than thirty-one bytes\r");
    const WinLayoutRec& r = WindowLayouts[12];
    EXPECT_EQ(r.Right, 640);
    EXPECT_EQ(r.ShowState, 2);
    EXPECT_EQ(r.Rank, 12);
    EXPECT_EQ(r.Colour1, 16777215u);
    EXPECT_EQ(r.FontHeight, -16);
    EXPECT_EQ(r.CharSet, 128);
    EXPECT_EQ(std::string(r.FaceName), std::string("A face name longer than thirty-one bytes").substr(0, 31));

    ApplyLayoutLine(0, "=[9,9,99,99],1,[3,x],0");
    EXPECT_EQ(WindowLayouts[0].Right, 99);
    EXPECT_EQ(WindowLayouts[0].ShowState, 1);
    EXPECT_EQ(WindowLayouts[0].Rank, 0);   // the third group did not fit: nothing from here on
    EXPECT_EQ(WindowLayouts[0].Colour1, 0u);
}

// A damaged line's sizes are brought into range where the line is read
// (the window takes the font height's magnitude and the rectangle's width).
TEST_F(ProjectFileTest, WindowLineValuesOutOfRangeAreClamped) {
    ApplyLayoutLine(3, "=[-2147483648,0,2147483647,-2147483648],1,3,[0,0,0],0,"
                       "[-2147483648,2147483647,-5,0,0,0,0,0,0],Face\r");
    const WinLayoutRec& r = WindowLayouts[3];
    EXPECT_EQ(r.Left, -32767);
    EXPECT_EQ(r.Right, -32767 + 8192);   // a window is at most 8192 pixels wide
    EXPECT_EQ(r.Bottom, -32767);
    EXPECT_EQ(r.FontHeight, -1024);
    EXPECT_EQ(r.FontWidth, 1024);
    EXPECT_EQ(r.FontWeight, 0);
    EXPECT_STREQ(r.FaceName, "Face");
}

TEST_F(ProjectFileTest, ReadsTheSystemSectionAndWritesItBackByteForByte) {
    const std::string file = "%SYS\r\n" + SysBody() + "%BRK\r\n%OPT\r\n%DIR\r\n%PRJ\r\nfree text\r\n%END\r\n\x1a";
    WriteFileBytes(dir.Dir / ProjectFileName, file);
    LoadProjectSection(SecSys);
    EXPECT_EQ(ExitRequested, 0);
    // "Code Window" does not take the "Code1 Window" line: the key is a prefix of the line.
    EXPECT_EQ(WindowLayouts[12].Rank, 12);
    EXPECT_EQ(WindowLayouts[13].Rank, 11);
    EXPECT_STREQ(WindowLayouts[13].FaceName, "Terminal");
    EXPECT_EQ(ProjectValues.BarFlags, 5);
    EXPECT_EQ(ProjectValues.ToolBarList[0], 403);
    EXPECT_EQ(ProjectValues.ToolBarList[1], ToolBarSeparator);
    EXPECT_EQ(ProjectValues.ToolBarList[2], 404);
    EXPECT_EQ(ProjectValues.ToolBarList[3], ToolBarEnd);
    EXPECT_EQ(ProjectValues.ResizeMode, 1);
    EXPECT_EQ(ProjectValues.OptWin[6], 7);
    LoadProjectSection(SecPrj);
    EXPECT_EQ(ProjectValues.KeptPrjText, "free text\r\n");

    ArgParseState.Radix = 16;   // the option word follows the radix: 0 here, as read
    ASSERT_TRUE(SaveProjectSection(SecSys));
    ASSERT_TRUE(SaveProjectSection(SecPrj));
    EXPECT_EQ(ReadFileBytes(dir.Dir / ProjectFileName), file);
    EXPECT_FALSE(std::filesystem::exists(dir.Dir / (std::string(ProjectFileName) + ".new")));
}

TEST_F(ProjectFileTest, SavingInsertsAnAbsentSectionBeforeEndAndKeepsTextBeforeSys) {
    WriteFileBytes(dir.Dir / ProjectFileName, "junk\r\n%SYS\r\n" + CodeLine + "%DIR\r\n@Current\r\n%END\r\n\x1a\x1a");
    LoadProjectSection(SecDir);
    ASSERT_TRUE(SaveProjectSection(SecUsr2));
    std::string text = ReadFileBytes(dir.Dir / ProjectFileName);
    EXPECT_EQ(text.find("%USR2\r\n"), text.find("%END") - text.substr(text.find("%USR2")).find("%END") + 0) << text;
    EXPECT_LT(text.find("%DIR"), text.find("%USR2"));
    EXPECT_EQ(text.back(), '\x1a');
    EXPECT_NE(text[text.size() - 2], '\x1a');
    ASSERT_TRUE(SaveProjectSection(SecSys));
    ASSERT_TRUE(SaveProjectSection(SecDir));
    text = ReadFileBytes(dir.Dir / ProjectFileName);
    // What the user wrote in front of the sections stays.
    EXPECT_EQ(text.rfind("junk\r\n%SYS\r\n", 0), 0u) << text;
    // "@Current" goes back as the directory it stood for.
    EXPECT_NE(text.find("%DIR\r\n" + std::filesystem::current_path().string() + "\r\n%"), std::string::npos) << text;
    // Saving twice does not grow the directory line.
    ASSERT_TRUE(SaveProjectSection(SecDir));
    EXPECT_EQ(ReadFileBytes(dir.Dir / ProjectFileName), text);
}

// A file as the program writes it once a user layout and %TRC exist, with any
// of the three line ends, also cut off before "%END": every section is read,
// and the exit's one write keeps every section it does not write itself.
TEST_F(ProjectFileTest, ExitWriteKeepsEverySectionWhateverTheLineEndsAndOrder) {
    struct Case {
        const char* Name;
        const char* LineEnd;
        bool WithEnd;
    } cases[] = {
        {"CR LF", "\r\n", true}, {"LF", "\n", true}, {"CR", "\r", true}, {"LF without %END", "\n", false},
        {"CR LF without %END", "\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ResetProjectValues();
        HistoryRecord.Flags = 0;
        StartupCommandBuffer[0] = 0;
        const std::string nl = c.LineEnd;
        auto lines = [&](const std::string& crlf) {
            std::string out;
            for (size_t at = 0; at < crlf.size();) {
                const size_t end = crlf.find("\r\n", at);
                out += crlf.substr(at, end - at) + nl;
                at = end + 2;
            }
            return out;
        };
        const std::string trc = "%TRC" + nl + lines(CodeLine);
        const std::string usr1 = "%USR1" + nl + lines(Code1Line);
        std::string file = "%SYS" + nl + lines(SysBody()) + "%BRK" + nl + "%OPT" + nl + "-XG SAMPLE.ELF" + nl + "%DIR" +
                           nl + "@Current" + nl + "%PRJ" + nl + "free" + nl + trc + usr1;
        if (c.WithEnd) file += "%END" + nl;
        WriteFileBytes(dir.Dir / ProjectFileName, file + "\x1a");
        LoadProjectSection(SecOpt);
        LoadProjectSection(SecSys);
        for (int section : {SecDir, SecPrj}) LoadProjectSection(section);
        EXPECT_EQ(WindowLayouts[13].Rank, 11);
        EXPECT_STREQ(WindowLayouts[13].FaceName, "Terminal");
        EXPECT_EQ(ProjectValues.ToolBarList[2], 404);
        EXPECT_EQ(ProjectValues.OptWin[6], 7);
        EXPECT_EQ(ProjectValues.KeptOptText, "-XG SAMPLE.ELF");
        EXPECT_EQ(std::string(ProjectValues.ProjectDirectory), std::filesystem::current_path().string());

        ArgParseState.Radix = 16;
        ASSERT_TRUE(SaveProjectSections({SecSys, SecBrk, SecOpt, SecDir, SecPrj, SecEnd}));
        const std::string text = ReadFileBytes(dir.Dir / ProjectFileName);
        EXPECT_NE(text.find(trc + usr1), std::string::npos) << text;
        EXPECT_NE(text.find("%OPT\r\n-XG SAMPLE.ELF\r\n%DIR\r\n" + std::filesystem::current_path().string() + "\r\n%PRJ"),
                  std::string::npos)
            << text;
        EXPECT_EQ(text.find("@Curren"), std::string::npos) << text;
        EXPECT_NE(text.find("%END\r\n\x1a"), std::string::npos) << text;
        EXPECT_EQ(text.find("%SYS"), text.rfind("%SYS"));
        EXPECT_EQ(dir.Boxes(), "");
        // Read again, the file gives the same layouts and writes the same bytes.
        ResetProjectValues();
        StartupCommandBuffer[0] = 0;
        for (int section : {SecOpt, SecSys, SecDir, SecPrj}) LoadProjectSection(section);
        EXPECT_EQ(WindowLayouts[13].Rank, 11);
        ASSERT_TRUE(SaveProjectSections({SecSys, SecBrk, SecOpt, SecDir, SecPrj, SecEnd}));
        EXPECT_EQ(ReadFileBytes(dir.Dir / ProjectFileName), text);
    }
}

TEST_F(ProjectFileTest, AFailedWriteIsOneBoxWithTheReasonAndKeepsTheFileItsModeAndItsLink) {
    const std::string file = "%SYS\r\n" + CodeLine + "%BRK\r\n%END\r\n\x1a";
    // A file made read-only is reported, not replaced.
    WriteFileBytes(dir.Dir / ProjectFileName, file);
    std::filesystem::permissions(dir.Dir / ProjectFileName, std::filesystem::perms::owner_read);
    EXPECT_FALSE(SaveProjectSections({SecSys, SecBrk, SecOpt, SecDir, SecPrj, SecEnd}));
    EXPECT_EQ(ReadFileBytes(dir.Dir / ProjectFileName), file);
    EXPECT_EQ(std::filesystem::status(dir.Dir / ProjectFileName).permissions(), std::filesystem::perms::owner_read);
    EXPECT_EQ(dir.Boxes(), "DELVARO ERROR|Can't Write DLVV850E2T.ZPJ\\n(アクセスが拒否されました)\n");
    std::filesystem::permissions(dir.Dir / ProjectFileName, std::filesystem::perms::owner_all);

    // A full disk (here the file-size limit) leaves the old file and no new one.
    std::filesystem::remove(dir.Dir / "boxes.log");
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 128;   // below the new file, above the box's line in the log
    setrlimit(RLIMIT_FSIZE, &small);
    const bool saved = SaveProjectSections({SecSys, SecEnd});
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadFileBytes(dir.Dir / ProjectFileName), file);
    EXPECT_FALSE(std::filesystem::exists(dir.Dir / (std::string(ProjectFileName) + ".new")));
    EXPECT_EQ(dir.Boxes(), "DELVARO ERROR|Can't Write DLVV850E2T.ZPJ\\n(ファイルが大きすぎます)\n");

    // A project file that is a link to a shared one is written through the link.
    std::filesystem::rename(dir.Dir / ProjectFileName, dir.Dir / "shared.zpj");
    std::filesystem::create_symlink("shared.zpj", dir.Dir / ProjectFileName);
    ASSERT_TRUE(SaveProjectSection(SecPrj));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.Dir / ProjectFileName));
    EXPECT_NE(ReadFileBytes(dir.Dir / "shared.zpj").find("%PRJ\r\n%END"), std::string::npos);

    // A new file a kill left behind goes at the next start.
    WriteFileBytes(dir.Dir / "shared.zpj.new", "half");
    RemoveStaleProjectWrite();
    EXPECT_FALSE(std::filesystem::exists(dir.Dir / "shared.zpj.new"));
    EXPECT_TRUE(std::filesystem::exists(dir.Dir / "shared.zpj"));
}

TEST_F(ProjectFileTest, AMissingFileOrADirectoryInItsPlaceCannotBeOpenedNorWritten) {
    LoadProjectSection(SecSys);
    EXPECT_EQ(ExitRequested, 1);
    EXPECT_EQ(dir.Boxes(), "DELVARO ERROR|Can't Open DLVV850E2T.ZPJ\n");
    ExitRequested = 0;
    EXPECT_FALSE(SaveProjectSection(SecBrk));
    EXPECT_FALSE(std::filesystem::exists(dir.Dir / ProjectFileName));
    EXPECT_NE(dir.Boxes().find("DELVARO ERROR|Can't Write DLVV850E2T.ZPJ\\n(ファイルまたはディレクトリがありません)\n"),
              std::string::npos);

    std::filesystem::remove(dir.Dir / "boxes.log");
    std::filesystem::create_directory(dir.Dir / ProjectFileName);
    LoadProjectSection(SecOpt);
    EXPECT_EQ(ExitRequested, 1);
    EXPECT_EQ(dir.Boxes(), "DELVARO ERROR|Can't Open DLVV850E2T.ZPJ\n");
    EXPECT_FALSE(SaveProjectSection(SecSys));
    EXPECT_NE(dir.Boxes().find("Can't Write DLVV850E2T.ZPJ\\n(ディレクトリです)"), std::string::npos);
}

// A directory without a project file is a first project: the start goes on
// with the default layout, and the exit writes the file, which the next start
// reads as any other.
TEST_F(ProjectFileTest, AFirstProjectStartsWithoutTheFileAndWritesItAtTheExit) {
    LoadProjectSection(SecOpt);
    LoadProjectSection(SecSys);
    EXPECT_EQ(ExitRequested, 0);
    EXPECT_TRUE(FillMissingLayouts());
    for (int section : {SecTrc, SecBrk, SecDir, SecPrj}) LoadProjectSection(section);
    EXPECT_EQ(ExitRequested, 0);
    EXPECT_EQ(dir.Boxes(), "");
    // The code window as the frame records it at the exit.
    WindowLayouts[KindCode].Right = 640;
    WindowLayouts[KindCode].Bottom = 400;
    WindowLayouts[KindCode].Rank = 12;
    const WinLayoutRec code = WindowLayouts[KindCode];

    ASSERT_TRUE(SaveProjectSections({SecSys, SecBrk, SecOpt, SecDir, SecPrj, SecEnd}));
    const std::string file = ReadFileBytes(dir.Dir / ProjectFileName);
    EXPECT_EQ(file.rfind("%SYS\r\n", 0), 0u) << file;
    EXPECT_NE(file.find("\r\nCode Window=["), std::string::npos) << file;
    EXPECT_NE(file.find("\r\n%DIR\r\n"), std::string::npos) << file;
    EXPECT_EQ(file.substr(file.size() - 7), "%END\r\n\x1a") << file;

    ResetProjectValues();
    LoadProjectSection(SecOpt);
    LoadProjectSection(SecSys);
    EXPECT_FALSE(ProjectValues.NewProject);
    EXPECT_EQ(WindowLayouts[KindCode].Right, code.Right);
    EXPECT_EQ(WindowLayouts[KindCode].Colour1, code.Colour1);
    EXPECT_EQ(WindowLayouts[KindCode].Rank, code.Rank);
    EXPECT_EQ(dir.Boxes(), "");
}

// A file an editor saved with a byte-order mark, also one an earlier write
// already gave a second %SYS of default values: the user's layout is read,
// and the write leaves one %SYS holding it.
TEST_F(ProjectFileTest, AByteOrderMarkIsSkippedAndASecondSectionIsNeverWritten) {
    const std::string bom = "\xEF\xBB\xBF";
    const std::string defaults = "%SYS\r\nCode Window=[0,0,0,0],0,0,[0,0,0],0,[0,0,0,0,0,0,0,0,0],\r\n";
    struct Case {
        const char* Name;
        std::string File;
    } cases[] = {
        {"mark", bom + "%SYS\r\n" + SysBody() + "%BRK\r\n%END\r\n\x1a"},
        {"mark and a second %SYS", bom + "%SYS\r\n" + SysBody() + "%BRK\r\n" + defaults + "%END\r\n\x1a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ResetProjectValues();
        WriteFileBytes(dir.Dir / ProjectFileName, c.File);
        LoadProjectSection(SecOpt);
        LoadProjectSection(SecSys);
        EXPECT_EQ(ExitRequested, 0);
        EXPECT_EQ(WindowLayouts[KindCode].Rank, 12);
        EXPECT_STREQ(WindowLayouts[KindCode].FaceName, "IPAGothic");
        EXPECT_EQ(ProjectValues.ToolBarList[2], 404);
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(SaveProjectSections({SecSys, SecBrk, SecOpt, SecDir, SecPrj, SecEnd}));
            const std::string text = ReadFileBytes(dir.Dir / ProjectFileName);
            EXPECT_EQ(text.rfind("%SYS\r\n", 0), 0u) << text;
            EXPECT_EQ(text.find("%SYS"), text.rfind("%SYS")) << text;
            EXPECT_NE(text.find(CodeLine), std::string::npos) << text;
        }
    }
    EXPECT_EQ(dir.Boxes(), "");
}

// The file deleted while the program runs: the exit writes it anew, with the
// layout and the other sections, as for a first project.
TEST_F(ProjectFileTest, AFileDeletedWhileTheProgramRunsIsWrittenAnewAtTheExit) {
    WriteFileBytes(dir.Dir / ProjectFileName, "%SYS\r\n" + SysBody() + "%DIR\r\n@Current\r\n%END\r\n\x1a");
    for (int section : {SecOpt, SecSys, SecTrc, SecBrk, SecDir, SecPrj}) LoadProjectSection(section);
    ASSERT_EQ(ExitRequested, 0);
    std::filesystem::remove(dir.Dir / ProjectFileName);
    ASSERT_TRUE(SaveProjectSections({SecSys, SecBrk, SecOpt, SecDir, SecPrj, SecEnd}));
    EXPECT_EQ(dir.Boxes(), "");
    const std::string text = ReadFileBytes(dir.Dir / ProjectFileName);
    EXPECT_EQ(text.rfind("%SYS\r\n", 0), 0u) << text;
    EXPECT_NE(text.find(CodeLine), std::string::npos) << text;
    EXPECT_NE(text.find("%DIR\r\n" + std::filesystem::current_path().string() + "\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 7), "%END\r\n\x1a") << text;
}

// Windows and bars the file says nothing of are usable: default colours, a
// place and a rank for the watch window the others copy, the default bars.
TEST_F(ProjectFileTest, WhatTheFileLacksTakesTheDefaults) {
    struct Case {
        const char* Name;
        std::string Body;
        bool NoLayout;
    } cases[] = {
        {"empty", "", true},
        {"only %END", "%END\r\n", true},
        {"%SYS without lines", "%SYS\r\n%END\r\n", true},
        {"the code window without the watch window", "%SYS\r\n" + CodeLine + "%END\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ResetProjectValues();
        WriteFileBytes(dir.Dir / ProjectFileName, c.Body);
        LoadProjectSection(SecSys);
        EXPECT_EQ(FillMissingLayouts(), c.NoLayout);
        // With a watch-window layout the others copy it when their windows are made.
        // The inspect windows (9) use their own layout in every case.
        for (int kind : c.NoLayout ? std::vector<int>{0, 7, 9, 11} : std::vector<int>{0, 9}) {
            EXPECT_EQ(WindowLayouts[kind].Colour1, 0xFFFFFFu) << kind;
            EXPECT_EQ(WindowLayouts[kind].Colour2, 0u) << kind;
        }
        if (!c.NoLayout) {
            EXPECT_EQ(WindowLayouts[0].Rank, 13);   // the watch window: the top free rank
            EXPECT_GT(WindowLayouts[0].Right, WindowLayouts[0].Left);
            EXPECT_EQ(WindowLayouts[12].Colour3, 255u);   // the code window keeps its line
            EXPECT_EQ(WindowLayouts[12].Rank, 12);
        }
        EXPECT_EQ(ProjectValues.BarFlags, 5);
        EXPECT_EQ(ProjectValues.StatusBar, 1);
        EXPECT_EQ(FormatLayoutLine(KeyToolBar), "Tool Bar=5,406,407,-1,411,413,414,415,416,-1,422,423,-1,419,-1,420\r\n");
    }
    // The values as the program starts: an empty tool-bar list, never 64 zero ids.
    ProjectValues = ProjectValuesRec{};
    EXPECT_EQ(FormatLayoutLine(KeyToolBar), "Tool Bar=0\r\n");
}

TEST_F(ProjectFileTest, OptionTextGoesInFrontOfTheStartupTextWithinItsBuffer) {
    std::strcpy(StartupCommandBuffer, "  PROG.ELF ");
    WriteFileBytes(dir.Dir / ProjectFileName, "%SYS\r\n%OPT\r\n-XG\r\n-Z\r\n%DIR\r\n%END\r\n\x1a");
    LoadProjectSection(SecOpt);
    EXPECT_STREQ(StartupCommandBuffer, "-XG\r\n-Z    PROG.ELF ");
    EXPECT_EQ(ProjectValues.KeptOptText, "-XG\r\n-Z");

    const std::string huge(StartupCommandBufferSize + 100, 'A');
    WriteFileBytes(dir.Dir / ProjectFileName, "%SYS\r\n%OPT\r\n" + huge + "\r\n%END\r\n\x1a");
    LoadProjectSection(SecOpt);
    EXPECT_EQ(std::strlen(StartupCommandBuffer), static_cast<size_t>(StartupCommandBufferSize - 1));
    EXPECT_NE(dir.Boxes().find("%OPTの起動オプションが長すぎます: 16383バイトまでで切り捨てました"), std::string::npos);
    // A command line cut already had its box: the %OPT text before it gives no second one.
    std::memset(StartupCommandBuffer, 'B', StartupCommandBufferSize - 1);
    StartupCommandBuffer[StartupCommandBufferSize - 1] = 0;
    WriteFileBytes(dir.Dir / "boxes.log", "");
    LoadProjectSection(SecOpt);
    EXPECT_EQ(std::strlen(StartupCommandBuffer), static_cast<size_t>(StartupCommandBufferSize - 1));
    EXPECT_EQ(dir.Boxes(), "");
}

// The command line's options come after the project's and win; a program
// named on the command line replaces the project's, which stays otherwise.
TEST_F(ProjectFileTest, TheCommandLinesOptionsAndProgramWinOverTheProjects) {
    struct Case {
        const char* Project;
        const char* Line;
        const char* Program;
        uint16_t Toolchain;
        const char* KeyLog;   // the key log's name, empty for none
    } cases[] = {
        {"-XG SAMPLE.ELF", "-XG OTHER.ELF", "OTHER.ELF", ToolchainG, ""},
        {"-XG SAMPLE.ELF", "-LOG KEYS.LOG", "SAMPLE.ELF", ToolchainG, "KEYS.LOG"},
        {"-XG\r\n-LOG A.LOG", "-XN -LOGB.LOG PROG.ELF", "PROG.ELF", ToolchainN, "B.LOG"},
        {"-XG SAMPLE.ELF", "", "SAMPLE.ELF", ToolchainG, ""},
    };
    for (const Case& c : cases) {
        std::strcpy(StartupCommandBuffer, c.Line);
        WriteFileBytes(dir.Dir / ProjectFileName, std::string("%SYS\r\n%OPT\r\n") + c.Project + "\r\n%END\r\n\x1a");
        LoadProjectSection(SecOpt);
        StartupSettingsRec settings;
        SetStartupDefaults(settings);
        std::vector<char> path(StartupCommandBufferSize);
        EXPECT_EQ(ParseStartupOptions(StartupCommandBuffer, settings, path.data()), -1) << StartupCommandBuffer;
        EXPECT_STREQ(settings.LastProgramName, c.Program) << StartupCommandBuffer;
        EXPECT_EQ(settings.ToolchainKind, c.Toolchain) << StartupCommandBuffer;
        EXPECT_EQ(settings.KeyLogOn != 0, *c.KeyLog != 0) << StartupCommandBuffer;
        if (*c.KeyLog) {
            EXPECT_STREQ(settings.KeyFileName, c.KeyLog) << StartupCommandBuffer;
        }
    }
}

// The cut at the buffer's end never splits a double-byte character: a lead
// byte that would be the last byte kept goes with its trail byte; a pair
// that ends exactly at the limit stays whole.
TEST_F(ProjectFileTest, OptionTextCutAtTheBufferKeepsDoubleByteCharactersWhole) {
    const size_t limit = StartupCommandBufferSize - 1;
    const std::string pair = "\x82\xA0";   // a double-byte character
    struct Case {
        const char* What;
        std::string Body;
        std::string Kept;
    } cases[] = {
        {"single bytes", std::string(limit + 10, 'A'), std::string(limit, 'A')},
        {"a lead byte last", std::string(limit - 1, 'A') + pair + "AAAA", std::string(limit - 1, 'A')},
        {"a pair ending at the limit", std::string(limit - 2, 'A') + pair + "AAAA", std::string(limit - 2, 'A') + pair},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        StartupCommandBuffer[0] = 0;
        WriteFileBytes(dir.Dir / ProjectFileName, "%SYS\r\n%OPT\r\n" + c.Body + "\r\n%END\r\n\x1a");
        LoadProjectSection(SecOpt);
        EXPECT_EQ(std::string(StartupCommandBuffer).size(), c.Kept.size());
        EXPECT_TRUE(std::string(StartupCommandBuffer) == c.Kept);
    }
}

TEST_F(ProjectFileTest, TraceSectionDisablesTheTraceAndTheHistoryLines) {
    WriteFileBytes(dir.Dir / ProjectFileName,
                   "%SYS\r\nHistory Window=[1,1,9,9],0,5,[0,0,0],0,[0,0,0,0,0,0,0,0,0],X\r\n"
                   "%TRC\r\nHistory Window=[2,2,8,8],0,6,[0,0,0],0,[0,0,0,0,0,0,0,0,0],Y\r\n"
                   "Watch Window=[3,3,7,7],0,1,[0,0,0],0,[0,0,0,0,0,0,0,0,0],Z\r\n%END\r\n\x1a");
    LoadProjectSection(SecTrc);
    EXPECT_TRUE(HistoryRecord.Flags & HistTraceOff);
    EXPECT_EQ(WindowLayouts[8].Rank, 0);
    EXPECT_EQ(WindowLayouts[0].Rank, 1);
    LoadProjectSection(SecSys);
    EXPECT_EQ(WindowLayouts[8].Rank, 0);
}

TEST_F(ProjectFileTest, ADirectoryTooLongForItsBufferIsNotCutIntoAnotherPathAndIsKept) {
    const std::string longDirectory = "/" + std::string(300, 'd');
    WriteFileBytes(dir.Dir / ProjectFileName, "%SYS\r\n%DIR\r\n" + longDirectory + "\r\n%PRJ\r\n%END\r\n\x1a");
    LoadProjectSection(SecDir);
    EXPECT_EQ(std::string(ProjectValues.ProjectDirectory), std::filesystem::current_path().string());
    ASSERT_TRUE(SaveProjectSection(SecDir));
    EXPECT_NE(ReadFileBytes(dir.Dir / ProjectFileName).find("%DIR\r\n" + longDirectory + "\r\n%PRJ"), std::string::npos);
    WriteFileBytes(dir.Dir / ProjectFileName, "%SYS\r\n%DIR\r\n/work/project\r\n%PRJ\r\n%END\r\n\x1a");
    LoadProjectSection(SecDir);
    EXPECT_STREQ(ProjectValues.ProjectDirectory, "/work/project");
}
