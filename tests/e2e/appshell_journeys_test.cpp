// Journeys through the application shell's bars and settings: what the View
// menu hides stays hidden at the next start, the running target is always
// said on the status bar, the tool-bar set-up takes its keys, and the font
// dialog gives an upright face of the grid.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/e2e/delvaroapp.h"

namespace e2e {
namespace {

class AppShellJourney : public DelvaroApp {
protected:
    // ﾌｧｲﾙ → 終了, OK in the exit question: the program writes its project and ends.
    void ExitThroughTheMenu() {
        Click(CodeSpot);
        Menu(FileMenu, "x");
        ASSERT_TRUE(WaitWindow("Exit DELVARO", 5)) << See("exit-box");
        Key("Return");
        ASSERT_TRUE(WaitUntil([&] { return !Running(); }, 15)) << See("exit");
        Pid = -1;
    }
    std::string ProjectLine(const std::string& key) {
        const std::string project = ReadFile(Dir / "DLVV850E2T.ZPJ");
        const size_t at = project.find(key + "=");
        if (at == std::string::npos) return {};
        return project.substr(at, project.find('\r', at) - at);
    }
};

// 表示 → ｽﾃｰﾀｽﾊﾞｰ and ﾂｰﾙﾊﾞｰ hide the bars; the project file says so and the
// next start shows them hidden.
TEST_F(AppShellJourney, BarsHiddenFromTheViewMenuStayHiddenAtTheNextStart) {
    const std::string pcShown = AreaPixels(PcField);
    Click(CodeSpot);
    Key("alt+v");
    Key("s");
    EXPECT_TRUE(WaitUntil([&] { return AreaPixels(PcField) != pcShown; }, 5)) << See("status-bar-stays");
    Click(CodeSpot);
    Key("alt+v");
    Key("t");
    Settle(500);
    Shot("bars-hidden");
    ExitThroughTheMenu();
    if (HasFatalFailure()) return;
    EXPECT_EQ(ProjectLine("Status Bar"), "Status Bar=0");
    EXPECT_EQ(ProjectLine("Tool Bar").rfind("Tool Bar=4,", 0), 0u) << ProjectLine("Tool Bar");
    StartProgram();
    Shot("bars-hidden-after-restart");
    EXPECT_NE(AreaPixels(PcField), pcShown) << "the status bar is back" << See("status-bar-back");
}

// The start-up code's closing loop made endless, on a slow simulated unit.
class RunningNotice : public AppShellJourney {
protected:
    std::string SimMode() const override { return "step:20"; }
    // The running notice: black on yellow over the message field.
    bool StatusShowsRunning() { return PixelAt({StatusMessage.X + 800, StatusMessage.Y}) == "255,255,0"; }
};

// A menu opened, its hints shown, a button's hint, and longer than a status
// message stays: the status bar still says that the target runs.
TEST_F(RunningNotice, StaysAfterMenusAndHintsUntilTheTargetStops) {
    Command({"F 1C 1F 0", "R PC", "1C"});
    Click(CommandSpot);
    Type("G");
    Key("Return");
    ASSERT_TRUE(WaitUntil([&] { return StatusShowsRunning(); }, 10)) << See("not-running");
    // The File menu, the pointer over its items (their hints on the status bar).
    Click(FileMenu);
    Settle(300);
    Xdo("mousemove --window " + Frame + " 40 35");
    Settle(600);
    Xdo("mousemove --window " + Frame + " 40 55");
    Settle(600);
    Shot("menu-hint");
    Key("Escape");
    Key("Escape");
    // A tool-bar button's hint.
    Xdo("mousemove --window " + Frame + " " + std::to_string(GoButton.X) + " " + std::to_string(GoButton.Y));
    Settle(1500);
    Xdo("mousemove --window " + Frame + " " + std::to_string(CodeSpot.X) + " " + std::to_string(CodeSpot.Y));
    EXPECT_TRUE(WaitUntil([&] { return StatusShowsRunning(); }, 5)) << See("notice-lost-after-hints");
    // Longer than a message stays (50 ticks).
    Settle(4000);
    EXPECT_TRUE(StatusShowsRunning()) << See("notice-timed-out");
    Shot("still-running");
    Click(CodeSpot);
    Key("Escape");
    EXPECT_TRUE(WaitUntil([&] { return !StatusShowsRunning(); }, 10)) << See("notice-after-stop");
}

// 設定 → ﾂｰﾙﾊﾞｰ設定: Alt+T goes to the definition list, where Delete and
// Ctrl+G each delete the selected entry.
TEST_F(AppShellJourney, TheToolBarSetUpTakesAltTDeleteAndCtrlG) {
    Click(CodeSpot);
    // 表示, 実行, the code window's menu, ｳｲﾝﾄﾞｳ, 設定.
    Key("alt+v");
    Key("Right Right Right Right");
    Key("t");
    ASSERT_TRUE(WaitWindow("ﾂｰﾙﾊﾞｰの設定", 5)) << See("no-setup");
    Key("alt+t");
    Key("Delete");
    Key("ctrl+g");
    Shot("setup-deleted");
    // From the list: the Delete button, then OK.
    Key("Tab Tab space");
    EXPECT_TRUE(WaitUntil([&] { return !WindowShown("ﾂｰﾙﾊﾞｰの設定"); }, 5)) << See("setup-open");
    ExitThroughTheMenu();
    if (HasFatalFailure()) return;
    EXPECT_EQ(ProjectLine("Tool Bar"), "Tool Bar=5,-1,411,413,414,415,416,-1,422,423");
}

// 設定 → ﾌｫﾝﾄ設定 with DejaVu Sans Mono (which has an oblique style too):
// the code window takes it upright, of normal weight.
TEST_F(AppShellJourney, TheFontDialogGivesAnUprightGridFace) {
    Click(CodeSpot);
    Key("alt+v");
    Key("Right Right Right Right");
    Key("f");
    ASSERT_TRUE(WaitWindow("ﾌｫﾝﾄの指定", 5)) << See("no-font-dialog");
    Type("DejaVu Sans Mono");
    Settle(300);
    Shot("font-dialog");
    Key("Return");
    EXPECT_TRUE(WaitUntil([&] { return !WindowShown("ﾌｫﾝﾄの指定"); }, 5)) << See("font-dialog-open");
    Settle(500);
    Shot("code-window-font");
    ExitThroughTheMenu();
    if (HasFatalFailure()) return;
    const std::string code = ProjectLine("Code Window");
    EXPECT_NE(code.find(",400,0,"), std::string::npos) << code;
    EXPECT_EQ(code.substr(code.rfind(',') + 1), "DejaVu Sans Mono") << code;
}

// A frame saved far off the screen and larger than it: it comes back with the
// whole decorated frame on the screen, its status bar included, and is saved
// so.
class FrameSavedOffTheScreen : public AppShellJourney {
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

TEST_F(FrameSavedOffTheScreen, ComesBackWhollyOnTheScreen) {
    std::string screen;
    ASSERT_TRUE(X.Run("xdotool getdisplaygeometry", &screen));
    const int screenHeight = std::stoi(screen.substr(screen.find(' ') + 1));
    const int height = InsideHeight();
    const Spot inside = FrameOrigin();
    Shot("frame-on-screen");
    EXPECT_GE(inside.Y, 10) << "the title bar is off the screen" << See("title-bar");
    EXPECT_LE(inside.Y + height, screenHeight) << "the status bar is below the screen" << See("foot");
    ExitThroughTheMenu();
    if (HasFatalFailure()) return;
    const std::string line = ProjectLine("Frame Window");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(line, m, std::regex("=\\[(-?[0-9]+),(-?[0-9]+),(-?[0-9]+),(-?[0-9]+)\\]"))) << line;
    EXPECT_LE(std::stoi(m[4]), screenHeight) << line;
}

constexpr Spot MemoButton{768, 68};

// Characters the memo's file cannot hold: F3 asks before they become "?";
// No keeps the file as it was, Yes saves them as "?".
TEST_F(AppShellJourney, TheMemoAsksBeforeCharactersBecomeQuestionMarks) {
    std::ofstream(Dir / "Memo.DV", std::ios::binary) << "old";
    Click(MemoButton);
    Settle(1500);
    Type("a");
    TypeBeyondTheKeymap("Ωä");
    Key("F3");
    ASSERT_TRUE(WaitWindow("DELVARO", 5)) << See("no-question");
    Shot("lost-characters-question");
    Key("n");
    EXPECT_TRUE(WaitUntil([&] { return !WindowShown("DELVARO"); }, 5)) << See("question-stays");
    EXPECT_EQ(ReadFile(Dir / "Memo.DV"), "old");
    Key("F3");
    ASSERT_TRUE(WaitWindow("DELVARO", 5)) << See("no-question-again");
    Key("y");
    EXPECT_TRUE(WaitUntil([&] { return ReadFile(Dir / "Memo.DV") == "a\x83\xB6?"; }, 5))
        << ReadFile(Dir / "Memo.DV") << See("not-saved");
}

// A memo whose file is a directory has nowhere to go: F3 says so, and so
// does the exit question.
class MemoWithoutAFile : public AppShellJourney {
protected:
    void Prepare() override {
        fs::remove(Dir / "Memo.DV");
        fs::create_directory(Dir / "Memo.DV");
    }
};

TEST_F(MemoWithoutAFile, SaysSoAtF3AndInTheExitQuestion) {
    Click(MemoButton);
    Settle(1500);
    Type("lost?");
    Key("F3");
    ASSERT_TRUE(WaitWindow("DELVARO", 5)) << See("f3-silent");
    Shot("f3-no-file");
    Key("Return");
    EXPECT_TRUE(WaitUntil([&] { return !WindowShown("DELVARO"); }, 5)) << See("box-stays");
    Click(CodeSpot);
    Menu(FileMenu, "x");
    ASSERT_TRUE(WaitWindow("Exit DELVARO", 5)) << See("exit-box");
    Shot("exit-question-no-file");
    Key("Escape");
    EXPECT_TRUE(WaitUntil([&] { return !WindowShown("Exit DELVARO"); }, 5)) << See("exit-box-stays");
    EXPECT_TRUE(Running());
}

// A project folder whose name is Japanese: PATH prints it in the console's
// code, the project file keeps it in code page 932, and the load dialog
// opens in it.
class JapaneseProjectFolder : public AppShellJourney {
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
        AppShellJourney::TearDown();
        if (!HasFailure()) fs::remove_all(Parent);
    }
};

TEST_F(JapaneseProjectFolder, PathTheProjectFileAndTheLoadDialogNameIt) {
    const std::string folder = "\x83\x76\x83\x8D\x83\x57\x83\x46\x83\x4E\x83\x67";   // プロジェクト in code page 932
    const std::string path = Command({"PATH"});
    EXPECT_NE(path.find(folder), std::string::npos) << path;
    EXPECT_EQ(path.find("プロジェクト"), std::string::npos) << "UTF-8 in the output: " << path;
    // The load dialog opens in the project folder: the program is found there by its name.
    Click(CodeSpot);
    Menu(FileMenu, "l");
    ASSERT_TRUE(WaitWindow("開く", 5)) << See("no-load-dialog");
    Settle(500);
    Shot("load-dialog");
    Type("SAMPLE.ELF");
    Key("Return");
    EXPECT_TRUE(WaitUntil([&] { return !WindowShown("開く"); }, 10)) << "not the project folder" << See("load-dialog-stays");
    ExitThroughTheMenu();
    if (HasFatalFailure()) return;
    const std::string project = ReadFile(Dir / "DLVV850E2T.ZPJ");
    const size_t at = project.find("%DIR\r\n");
    ASSERT_NE(at, std::string::npos) << project;
    const std::string directory = project.substr(at + 6, project.find('\r', at + 6) - at - 6);
    EXPECT_EQ(directory.substr(directory.size() - folder.size()), folder) << directory;
}

// Inspect windows are titled by where their values live: zoomed (F1), the
// window's title shows in the frame's.
TEST_F(AppShellJourney, InspectWindowsAreTitledByTheirValuesAddresses) {
    std::vector<std::string> titles;
    // Above the place where the inspect windows open over the command window.
    constexpr Spot CommandText{300, 500};
    for (const char* name : {"counter", "checksum"}) {
        Click(CommandText);
        Type(std::string("INS ") + name);
        Key("Return");
        Settle(800);
        Key("F1");
        std::string title;
        EXPECT_TRUE(WaitUntil([&] { return X.Run("xdotool getwindowname " + Frame, &title) && title.find('[') != std::string::npos; }, 5))
            << title << See(std::string("not-zoomed-") + name);
        Shot(std::string("inspect-") + name);
        std::smatch m;
        EXPECT_TRUE(std::regex_search(title, m, std::regex("\\[ｲﾝｽﾍﾟｸﾄ\\(@([0-9a-f]{8})\\)\\]"))) << title;
        titles.push_back(m.size() > 1 ? m[1].str() : title);
        Key("F1");
        Settle(300);
    }
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_NE(titles[0], titles[1]);
}

// A project file the program may not write: one box, its reason in the
// interface's words.
class ReadOnlyProject : public AppShellJourney {
protected:
    void Prepare() override {
        setenv("DELVARO_BOXES", (Dir / "boxes.log").c_str(), 1);
        fs::permissions(Dir / "DLVV850E2T.ZPJ", fs::perms::owner_read | fs::perms::group_read);
    }
    void TearDown() override {
        unsetenv("DELVARO_BOXES");
        AppShellJourney::TearDown();
    }
};

TEST_F(ReadOnlyProject, TheFailedWriteIsReportedInJapanese) {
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
