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

// A scripted run without a display (the offscreen platform, whose virtual
// screen is 800 x 600) before the user's next windowed start: it writes back
// the layout as it read it, and the windowed program comes back in the
// user's layout, not fitted to that screen.
class ProjectAfterAHeadlessRun : public DelvaroApp {
protected:
    std::string Before;
    void Prepare() override {
        Before = ReadFile(Dir / "DLVV850E2T.ZPJ");
        std::ofstream(Dir / "init.mcr", std::ios::binary) << "EXIT\r\n";
        pid_t headless = Spawn({(ProgramDir() / "delvaro").string()},
                               {{"QT_QPA_PLATFORM", "offscreen"}, {"DELVARO_ANSWERS", "ok"}, {"HVXSIM_MODE", SimMode()}},
                               Dir, Dir / "headless.log");
        int status = 0;
        const bool ended = WaitUntil([&] { return waitpid(headless, &status, WNOHANG) == headless; }, 60);
        if (!ended) Stop(headless);
        ASSERT_TRUE(ended) << "the headless run did not end; log:\n" << ReadFile(Dir / "headless.log");
        fs::remove(Dir / "init.mcr");
    }
    // The window lines of a project text, each up to its show state.
    static std::vector<std::string> Places(const std::string& project) {
        std::vector<std::string> lines;
        const std::regex place("([A-Za-z/0-9 ]+ Window=\\[[^\\]]*\\],[0-9]+),");
        for (auto it = std::sregex_iterator(project.begin(), project.end(), place); it != std::sregex_iterator(); ++it)
            lines.push_back((*it)[1]);
        return lines;
    }
};

TEST_F(ProjectAfterAHeadlessRun, TheWindowedStartKeepsTheUsersLayout) {
    const std::vector<std::string> before = Places(Before);
    ASSERT_EQ(before.size(), 16u) << Before;
    // What the headless run wrote (and the windowed program read).
    EXPECT_EQ(Places(ReadFile(Dir / "DLVV850E2T.ZPJ")), before);
    // The frame's inside as the project has it (1000 x 650), not the
    // virtual screen's.
    std::string info;
    X.Run("xwininfo -id " + Frame, &info);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(info, m, std::regex("\\n *Width: +([0-9]+)\\n *Height: +([0-9]+)"))) << info;
    Shot("windowed-after-headless");
    EXPECT_EQ(std::stoi(m[1]), 1000) << info << See("frame-width");
    EXPECT_EQ(std::stoi(m[2]), 650) << info << See("frame-height");
    Click(CodeSpot);
    ExitThroughTheMenu("after-headless");
    if (HasFatalFailure()) return;
    const std::vector<std::string> after = Places(ReadFile(Dir / "DLVV850E2T.ZPJ"));
    for (const char* key : {"Code Window=", "Command Window=", "Memo Window="}) {
        SCOPED_TRACE(key);
        const auto find = [&](const std::vector<std::string>& lines) {
            for (const std::string& l : lines)
                if (l.rfind(key, 0) == 0) return l;
            return std::string();
        };
        EXPECT_EQ(find(after), find(before));
    }
}

// A project saved with another client (a larger screen, the bars elsewhere)
// puts the code window beyond the client's right edge and foot. It comes back
// with its whole title bar in the client, where the mouse takes it and drags
// it.
class ProjectWindowSavedOutsideTheClient : public DelvaroApp {
protected:
    void Prepare() override {
        std::string project = ReadFile(Dir / "DLVV850E2T.ZPJ");
        const std::string code = "Code Window=[0,0,760,310]";
        project.replace(project.find(code), code.size(), "Code Window=[1200,700,1700,1000]");
        std::ofstream(Dir / "DLVV850E2T.ZPJ", std::ios::binary) << project;
    }
    // The rectangle of a window line of the project file (left, top, right,
    // bottom); the test fails when the line has none.
    std::vector<int> Place(const std::string& key) {
        const std::string line = ProjectLine(key);
        std::smatch m;
        if (!std::regex_search(line, m, std::regex("=\\[(-?[0-9]+),(-?[0-9]+),(-?[0-9]+),(-?[0-9]+)\\]"))) {
            ADD_FAILURE() << "no rectangle in " << line;
            return {0, 0, 0, 0};
        }
        return {std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])};
    }
};

TEST_F(ProjectWindowSavedOutsideTheClient, ComesBackWithItsTitleBarInTheClientWhereTheMouseTakesIt) {
    Shot("title-bar-in-reach");
    ExitThroughTheMenu("outside");
    if (HasFatalFailure()) return;
    const std::vector<int> client = Place("Client Window"), code = Place("Code Window");
    // Its size kept, its title bar (about 20 pixels) within the client.
    EXPECT_EQ(code[2] - code[0], 500);
    EXPECT_EQ(code[3] - code[1], 300);
    EXPECT_GE(code[0], 0);
    EXPECT_LE(code[2], client[2] + 2);
    EXPECT_GE(code[1], 0);
    EXPECT_LE(code[1] + 20, client[3] + 2);
    // The next start: the title bar dragged up and left by the mouse.
    StartProgram();
    // The title bar's middle of a window at the client's top is 95 pixels
    // down the frame (the example's bars); taken left of its buttons, right
    // of the command window, which stands over the bar's left part.
    const int x = code[2] - 120, y = 95 + code[1];
    const std::string before = AreaPixels(WindowsArea);
    Xdo("mousemove --window " + Frame + " " + std::to_string(x) + " " + std::to_string(y) + " mousedown 1");
    WaitIdle();
    Xdo("mousemove --window " + Frame + " " + std::to_string(x - 100) + " " + std::to_string(y - 50));
    WaitIdle();
    Xdo("mousemove --window " + Frame + " " + std::to_string(x - 300) + " " + std::to_string(y - 200) + " mouseup 1");
    ASSERT_TRUE(WaitAreaChanged(WindowsArea, before)) << "the window did not move" << See("not-dragged");
    Shot("dragged");
    ExitThroughTheMenu("dragged");
    if (HasFatalFailure()) return;
    const std::vector<int> dragged = Place("Code Window");
    EXPECT_EQ(dragged[0], code[0] - 300) << ProjectLine("Code Window");
    EXPECT_EQ(dragged[1], code[1] - 200) << ProjectLine("Code Window");
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// A project in a folder the user may not write (another user's checkout):
// the program starts without the directory's lock, saying so once in the
// status bar, takes commands, and at the exit names each file it cannot
// write. The tests may run as the super-user, whom no mode keeps out: the
// program then runs as another user.
class ProjectInAFolderThatCannotBeWritten : public DelvaroApp {
protected:
    void Prepare() override {
        // Commands go through the command window's page: a redirection
        // would need a file in the folder.
        WaitForReady = false;
        Boxes = fs::path(Dir.string() + "-boxes.log");
        std::ofstream(Boxes).close();
        fs::permissions(Boxes, fs::perms::all);
        setenv("DELVARO_BOXES", Boxes.c_str(), 1);
        if (geteuid() == 0) Prefix = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        // The program's log goes beside the folder.
        Log = fs::path(Dir.string() + ".log");
        fs::permissions(Dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    }
    void TearDown() override {
        unsetenv("DELVARO_BOXES");
        fs::permissions(Dir, fs::perms::owner_all, fs::perm_options::add);
        DelvaroApp::TearDown();
        if (!HasFailure()) {
            fs::remove(Boxes);
            fs::remove(Log);
        }
    }
    fs::path Boxes;
};

TEST_F(ProjectInAFolderThatCannotBeWritten, StartsWithoutTheLockAndNamesWhatItCannotSave) {
    // The load of the example carries the command history and the I/O
    // definitions across the reset of the program information in files of
    // the folder (the state file, "vudod.$$$"), which cannot be written
    // here: a box for each, as for any file that cannot be written.
    ASSERT_TRUE(WaitWindow("DELVARO ERROR", 30)) << See("no-state-file-box");
    for (int box = 1; box <= 4 && WaitWindow("DELVARO ERROR", 3); ++box) {
        Shot("load-box-" + std::to_string(box));
        Key("Return");
        WaitUntil([&] { return !WindowShown("DELVARO ERROR"); }, 5);
        // After the last box the status bar says that the program runs
        // without the lock (for a few seconds, as a status message does).
        Shot("after-load-box-" + std::to_string(box));
    }
    EXPECT_FALSE(WindowShown("DELVARO ERROR")) << See("box-stays");
    EXPECT_NE(ReadFile(Boxes).find("DELVARO ERROR|Can't Write DLVV850E2T.DAT"), std::string::npos) << ReadFile(Boxes);
    EXPECT_EQ(ReadFile(Boxes).find(".DELVARO-V850E2-XS.lock"), std::string::npos) << ReadFile(Boxes);
    // The command window takes commands.
    std::string page;
    EXPECT_TRUE(WaitUntil(
        [&] {
            Click(CommandSpot);
            Type("? 0x20+3");
            Key("Return");
            page = TryCopyPage();
            return page.find("(int) 35 (0x23)") != std::string::npos;
        },
        30))
        << page << See("no-command");
    EXPECT_FALSE(fs::exists(Dir / ".DELVARO-V850E2-XS.lock"));
    // The exit: a box for each file it could not write, then the end.
    Menu(FileMenu, "x");
    ASSERT_TRUE(WaitWindow("Exit DELVARO", 5)) << See("exit-box");
    Key("Return");
    int boxes = 0;
    while (WaitUntil([&] { return WindowShown("DELVARO ERROR") || !Running(); }, 10) && Running()) {
        Shot("cannot-write-" + std::to_string(++boxes));
        Key("Return");
        WaitUntil([&] { return !WindowShown("DELVARO ERROR") || !Running(); }, 5);
        if (boxes > 8) break;
    }
    ASSERT_TRUE(WaitUntil([&] { return !Running(); }, 15)) << See("not-ended");
    Pid = -1;
    const std::string logged = ReadFile(Boxes);
    EXPECT_NE(logged.find("DLVV850E2T.ZPJ"), std::string::npos) << logged;
    EXPECT_GE(boxes, 1) << logged;
    EXPECT_FALSE(fs::exists(Dir / "DLVV850E2T.DAT"));
}

}  // namespace
}  // namespace e2e
