// Journeys of the project and its layout, and of what the debugger keeps
// when it ends: the bars and windows as the project saves them, frames saved
// off the screen, a project in a Japanese folder or one that may not be
// written, and the files kept at the exit, a log-out or a lost display.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <regex>

#include "tests/e2e/delvaroapp.h"

namespace e2e {
namespace {

// The memo's button of the example's window bar, and the code window's
// maximize button (its title bar in the example's layout).
constexpr Spot MemoButton{768, 68};
constexpr Spot CodeMaximizeButton{725, 95};

using ProjectAndLayout = DelvaroApp;

// 表示 → ｽﾃｰﾀｽﾊﾞｰ and ﾂｰﾙﾊﾞｰ hide the bars; the project file says so and the
// next start shows them hidden.
TEST_F(ProjectAndLayout, BarsHiddenFromTheViewMenuStayHiddenAtTheNextStart) {
    const std::string pcShown = AreaPixels(PcField);
    Click(CodeSpot);
    Key("alt+v");
    Key("s");
    EXPECT_TRUE(WaitUntil([&] { return AreaPixels(PcField) != pcShown; }, 5)) << See("status-bar-stays");
    Click(CodeSpot);
    Key("alt+v");
    const std::string withToolBar = AreaPixels(WindowsArea);
    Key("t");
    EXPECT_TRUE(WaitAreaChanged(WindowsArea, withToolBar)) << See("tool-bar-stays");
    Shot("bars-hidden");
    Click(CodeSpot);
    ExitThroughTheMenu("bars");
    if (HasFatalFailure()) return;
    EXPECT_EQ(ProjectLine("Status Bar"), "Status Bar=0");
    EXPECT_EQ(ProjectLine("Tool Bar").rfind("Tool Bar=4,", 0), 0u) << ProjectLine("Tool Bar");
    StartProgram();
    Shot("bars-hidden-after-restart");
    EXPECT_NE(AreaPixels(PcField), pcShown) << "the status bar is back" << See("status-bar-back");
}

// With the code window maximized, the memo opened from its icon shows
// maximized too; the project keeps the memo's own rectangle, not its icon's,
// so that it comes back at its place.
TEST_F(ProjectAndLayout, AWindowMaximizedFromItsIconKeepsItsPlaceInTheProject) {
    const std::string memoLine = "Memo Window=[650,300,980,500],1,";
    ASSERT_NE(ReadFile(Dir / "DLVV850E2T.ZPJ").find(memoLine), std::string::npos);
    ClickAndWaitForWindow(CodeMaximizeButton, "code-maximized");
    ClickAndWaitForWindow(MemoButton, "memo");
    Shot("memo-maximized");
    ExitThroughTheMenu("maximized");
    if (HasFatalFailure()) return;
    const std::string project = ReadFile(Dir / "DLVV850E2T.ZPJ");
    const size_t at = project.find("Memo Window=");
    ASSERT_NE(at, std::string::npos) << project;
    EXPECT_EQ(project.substr(at, project.find(',', project.find(']', at)) + 2 - at), "Memo Window=[650,300,980,500],2")
        << project;
}

// Ending through the menu writes the project and the state file.
TEST_F(ProjectAndLayout, ExitThroughTheMenuWritesTheProjectAndStateFiles) {
    fs::remove(Dir / "DLVV850E2T.DAT");
    const std::string projectBefore = ReadFile(Dir / "DLVV850E2T.ZPJ");
    Command({"BP fib"});
    Click(CodeSpot);
    Menu(FileMenu, "x");
    ASSERT_TRUE(WaitWindow("Exit DELVARO", 5)) << See("exit-box");
    Key("Return");
    ASSERT_TRUE(WaitUntil([&] { return !Running(); }, 15)) << See("exit");
    Pid = -1;
    EXPECT_TRUE(fs::exists(Dir / "DLVV850E2T.DAT"));
    const std::string state = ReadFile(Dir / "DLVV850E2T.DAT");
    EXPECT_NE(state.find("BP fib"), std::string::npos) << "the typed command is in the history";
    const std::string project = ReadFile(Dir / "DLVV850E2T.ZPJ");
    EXPECT_NE(project.find("%SYS"), std::string::npos);
    EXPECT_NE(project.find("%BRK"), std::string::npos);
    EXPECT_NE(project.find("fib"), std::string::npos) << "the break point is saved:\n" << project;
}

// A log-out or shut-down (SIGTERM, SIGHUP) and Ctrl+C in the terminal that
// started the program (SIGINT) end it in order without its question: the
// typed memo, the state file (the command history) and the project file (a
// break point) are all kept, and the directory's lock and the I/O window's
// work file are gone.
TEST_F(ProjectAndLayout, EndSignalsEndTheProgramKeepingItsFiles) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        const std::string label = signal == SIGTERM ? "term" : signal == SIGINT ? "int" : "hup";
        fs::remove(Dir / "DLVV850E2T.DAT");
        fs::remove(Dir / "Memo.DV");
        Command({"BP fib"});
        ClickAndWaitForWindow(MemoButton, "memo");
        Type("kept " + label);
        // The signal comes once the memo holds the text.
        // (The memo starts with the text of the round before.)
        EXPECT_NE(TryClipboardAfter("ctrl+a ctrl+Insert").find("kept " + label), std::string::npos)
            << See("memo-untyped-" + label);
        Shot("memo-before-" + label);
        ASSERT_EQ(kill(Pid, signal), 0);
        ASSERT_TRUE(WaitUntil([&] { return !Running(); }, 15)) << See("not-ended-" + label);
        Pid = -1;
        EXPECT_NE(ReadFile(Dir / "DLVV850E2T.DAT").find("BP fib"), std::string::npos) << label;
        EXPECT_NE(ReadFile(Dir / "DLVV850E2T.ZPJ").find("fib"), std::string::npos) << label;
        EXPECT_NE(ReadFile(Dir / "Memo.DV").find("kept " + label), std::string::npos) << ReadFile(Dir / "Memo.DV");
        EXPECT_FALSE(fs::exists(Dir / ".DELVARO-V850E2-XS.lock")) << label;
        EXPECT_FALSE(fs::exists(Dir / "ifdef$.$$$")) << label;
        if (signal != SIGHUP) {
            StartProgram();
            if (HasFatalFailure()) return;
            Command({"BC *"});
        }
    }
}

// The display goes away (the X server dies): the program ends, keeping the
// typed memo, the state file and the project file.
TEST_F(ProjectAndLayout, ALostDisplayKeepsTheFiles) {
    fs::remove(Dir / "DLVV850E2T.DAT");
    Command({"BP fib"});
    ClickAndWaitForWindow(MemoButton, "memo");
    Type("kept at the end");
    EXPECT_EQ(TryClipboardAfter("ctrl+a ctrl+Insert"), "kept at the end") << See("memo-untyped");
    X.KillServer();
    ASSERT_TRUE(WaitUntil([&] { return !Running(); }, 15));
    Pid = -1;
    EXPECT_NE(ReadFile(Dir / "DLVV850E2T.DAT").find("BP fib"), std::string::npos);
    EXPECT_NE(ReadFile(Dir / "DLVV850E2T.ZPJ").find("fib"), std::string::npos);
    EXPECT_EQ(ReadFile(Dir / "Memo.DV"), "kept at the end");
}

// A frame saved far off the screen and larger than it: it comes back with the
// whole decorated frame on the screen, its status bar included, and is saved
// so.
class ProjectFrameSavedOffTheScreen : public DelvaroApp {
protected:
    void Prepare() override {
        std::string project = ReadFile(Dir / "DLVV850E2T.ZPJ");
        project.replace(project.find("Frame Window=[0,50,1000,700]"), 28, "Frame Window=[3000,2000,5000,4000]");
        std::ofstream(Dir / "DLVV850E2T.ZPJ", std::ios::binary) << project;
    }
    int InsideHeight() {
        std::string info;
        X.Run("xwininfo -id " + Frame, &info);
        std::smatch m;
        return std::regex_search(info, m, std::regex("\\n *Height: +([0-9]+)")) ? std::stoi(m[1]) : -1;
    }
};

TEST_F(ProjectFrameSavedOffTheScreen, ComesBackWhollyOnTheScreen) {
    std::string screen;
    ASSERT_TRUE(X.Run("xdotool getdisplaygeometry", &screen));
    const int screenHeight = std::stoi(screen.substr(screen.find(' ') + 1));
    const int height = InsideHeight();
    const Spot inside = FrameOrigin();
    Shot("frame-on-screen");
    EXPECT_GE(inside.Y, 10) << "the title bar is off the screen" << See("title-bar");
    EXPECT_LE(inside.Y + height, screenHeight) << "the status bar is below the screen" << See("foot");
    Click(CodeSpot);
    ExitThroughTheMenu("frame-off-screen");
    if (HasFatalFailure()) return;
    const std::string line = ProjectLine("Frame Window");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(line, m, std::regex("=\\[(-?[0-9]+),(-?[0-9]+),(-?[0-9]+),(-?[0-9]+)\\]"))) << line;
    EXPECT_LE(std::stoi(m[4]), screenHeight) << line;
}

// A frame saved above the screen: it comes back at the top with its title bar
// on the screen, not only its inside.
class ProjectFrameSavedAboveTheScreen : public DelvaroApp {
protected:
    void Prepare() override {
        std::string project = ReadFile(Dir / "DLVV850E2T.ZPJ");
        project.replace(project.find("Frame Window=[0,50,1000,700]"), 28, "Frame Window=[40,-300,1040,350]");
        std::ofstream(Dir / "DLVV850E2T.ZPJ", std::ios::binary) << project;
    }
};

TEST_F(ProjectFrameSavedAboveTheScreen, ComesBackWithItsTitleBarOnTheScreen) {
    std::string frame;
    ASSERT_TRUE(X.Run("xdotool getwindowgeometry " + Frame, &frame));
    const Spot inside = FrameOrigin();
    Shot("frame-clamped");
    // The inside is below the title bar, and the title bar starts on the screen.
    EXPECT_GE(inside.Y, 10) << frame << See("title-bar");
    EXPECT_LE(inside.Y, 60) << frame << See("title-bar");
}

// A project folder whose name is Japanese: PATH prints it in the console's
// code, the project file keeps it in code page 932, and the load dialog
// opens in it.
class ProjectInAJapaneseFolder : public DelvaroApp {
protected:
    fs::path Parent;
    void Prepare() override {
        Parent = Dir;
        const fs::path inner = Dir / "プロジェクト";
        fs::create_directories(inner);
        for (const auto& e : fs::directory_iterator(Dir))
            if (e.is_regular_file()) fs::rename(e.path(), inner / e.path().filename());
        Dir = inner;
        Log = Dir / "delvaro.log";
    }
    void TearDown() override {
        DelvaroApp::TearDown();
        if (!HasFailure()) fs::remove_all(Parent);
    }
};

TEST_F(ProjectInAJapaneseFolder, PathTheProjectFileAndTheLoadDialogNameIt) {
    const std::string folder = "\x83\x76\x83\x8D\x83\x57\x83\x46\x83\x4E\x83\x67";   // プロジェクト in code page 932
    const std::string path = Command({"PATH"});
    EXPECT_NE(path.find(folder), std::string::npos) << path;
    EXPECT_EQ(path.find("プロジェクト"), std::string::npos) << "UTF-8 in the output: " << path;
    // The load dialog opens in the project folder: the program is found there by its name.
    Click(CodeSpot);
    Menu(FileMenu, "l");
    ASSERT_TRUE(WaitWindow("開く", 5)) << See("no-load-dialog");
    ASSERT_TRUE(WaitActive("開く")) << See("load-dialog-without-the-keys");
    Shot("load-dialog");
    Type("SAMPLE.ELF");
    Key("Return");
    EXPECT_TRUE(WaitUntil([&] { return !WindowShown("開く"); }, 10)) << "not the project folder" << See("load-dialog-stays");
    Click(CodeSpot);
    ExitThroughTheMenu("japanese-folder");
    if (HasFatalFailure()) return;
    const std::string project = ReadFile(Dir / "DLVV850E2T.ZPJ");
    const size_t at = project.find("%DIR\r\n");
    ASSERT_NE(at, std::string::npos) << project;
    const std::string directory = project.substr(at + 6, project.find('\r', at + 6) - at - 6);
    EXPECT_EQ(directory.substr(directory.size() - folder.size()), folder) << directory;
}

// A project file the program may not write: one box, its reason in the
// interface's words.
class ProjectReadOnly : public DelvaroApp {
protected:
    void Prepare() override {
        setenv("DELVARO_BOXES", (Dir / "boxes.log").c_str(), 1);
        fs::permissions(Dir / "DLVV850E2T.ZPJ", fs::perms::owner_read | fs::perms::group_read);
    }
    void TearDown() override {
        unsetenv("DELVARO_BOXES");
        DelvaroApp::TearDown();
    }
};

TEST_F(ProjectReadOnly, TheFailedWriteIsReportedInJapanese) {
    Click(CodeSpot);
    Menu(FileMenu, "x");
    ASSERT_TRUE(WaitWindow("Exit DELVARO", 5)) << See("exit-box");
    Key("Return");
    ASSERT_TRUE(WaitWindow("DELVARO ERROR", 10)) << See("no-write-box");
    Shot("write-failed");
    Key("Return");
    ASSERT_TRUE(WaitUntil([&] { return !Running(); }, 15)) << See("exit");
    Pid = -1;
    const std::string boxes = ReadFile(Dir / "boxes.log");
    EXPECT_NE(boxes.find("DELVARO ERROR|Can't Write DLVV850E2T.ZPJ\\n(アクセスが拒否されました)\n"), std::string::npos) << boxes;
    EXPECT_EQ(boxes.find("Permission"), std::string::npos) << boxes;
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// A project file an editor saved with a byte-order mark: the windows come
// back in the project's layout, and the exit leaves one %SYS that keeps it.
class ProjectWithAByteOrderMark : public DelvaroApp {
protected:
    void Prepare() override {
        const std::string project = ReadFile(Dir / "DLVV850E2T.ZPJ");
        std::ofstream(Dir / "DLVV850E2T.ZPJ", std::ios::binary) << "\xEF\xBB\xBF" << project;
    }
};

TEST_F(ProjectWithAByteOrderMark, KeepsItsLayoutAndOneSystemSection) {
    Shot("layout-with-mark");
    Click(CodeSpot);
    ExitThroughTheMenu("mark");
    if (HasFatalFailure()) return;
    const std::string project = ReadFile(Dir / "DLVV850E2T.ZPJ");
    EXPECT_EQ(project.rfind("%SYS\r\n", 0), 0u) << project;
    EXPECT_EQ(project.find("%SYS"), project.rfind("%SYS")) << project;
    EXPECT_NE(project.find("Memo Window=[650,300,980,500],1,"), std::string::npos) << project;
}

// The project file deleted while the program runs: the exit writes it anew
// with the layout and the break points, and reports nothing.
TEST_F(ProjectAndLayout, AProjectFileDeletedWhileRunningIsWrittenAtTheExit) {
    Command({"BP fib"});
    fs::remove(Dir / "DLVV850E2T.ZPJ");
    Click(CodeSpot);
    ExitThroughTheMenu("deleted");
    if (HasFatalFailure()) return;
    const std::string project = ReadFile(Dir / "DLVV850E2T.ZPJ");
    EXPECT_EQ(project.rfind("%SYS\r\n", 0), 0u) << project;
    EXPECT_NE(project.find("Memo Window=[650,300,980,500],1,"), std::string::npos) << project;
    EXPECT_NE(project.find("fib"), std::string::npos) << "the break point is saved:\n" << project;
}

}  // namespace
}  // namespace e2e
