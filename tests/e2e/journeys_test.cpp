// Journeys through the windowed program as users take them: the built
// delvaro on the example, under its own X server, driven by real key presses
// and mouse clicks.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <regex>
#include <thread>

#include <fstream>

#include "tests/e2e/delvaroapp.h"

namespace e2e {
namespace {

using Journey = DelvaroApp;

// F8 and the Run menu's trace move the PC as the terminal host's trace does.
TEST_F(Journey, F8AndTheRunMenusTraceMoveThePc) {
    const uint32_t start = Pc();
    Click(CodeSpot);
    Key("F8 F8 F8");
    const std::string cliAfter3 = Cli("T\nT\nT\nR\n");
    const uint32_t expected3 = PcOf(cliAfter3.substr(cliAfter3.rfind(">R")));
    EXPECT_EQ(WaitPcMoved(start), expected3) << See("f8");
    Click(CodeSpot);
    Key("Down Down");
    Shot("code-after-f8-disassembly");
    Menu(RunMenu, "t");
    EXPECT_NE(WaitPcMoved(expected3), expected3) << See("menu-trace");
}

// A stop in main with the source view shown (F3 switches).
class InMain : public DelvaroApp {
protected:
    void SetUp() override {
        DelvaroApp::SetUp();
        if (HasFatalFailure()) return;
        Command({"G main"});
        Click(CodeSpot);
        Key("F3");
        Settle(500);
    }
};

// F10 on the line that calls fill_path steps over the call: from main's
// first line F8 goes to line 41, F10 to the call's line and F10 again stops
// on the line after the call, each at the PC where the terminal host's step
// in source view stops.
TEST_F(InMain, F10StepsOverACall) {
    const std::string cli = Cli("G main\nV\nT\nR\nP\nR\nP\nR\n");
    std::vector<uint32_t> oracle;   // the PC after T, P and P
    for (size_t at = cli.find(">R"); at != std::string::npos; at = cli.find(">R", at + 1))
        oracle.push_back(PcOf(cli.substr(at)));
    ASSERT_EQ(oracle.size(), 3u) << cli;
    // The terminal host's rows: the call on line 42, the loop on line 43.
    ASSERT_NE(cli.find("=>0042|"), std::string::npos) << cli;
    ASSERT_NE(cli.find("=>0043|"), std::string::npos) << cli;
    const uint32_t inMain = Pc();
    Click(CodeSpot);
    Key("F8");
    ASSERT_EQ(WaitPcMoved(inMain), oracle[0]) << See("f8");
    Click(CodeSpot);
    Key("Down");
    Shot("code-after-f8-source");
    for (int i = 1; i < 3; ++i) {
        Click(CodeSpot);
        Key("F10");
        EXPECT_EQ(WaitPcMoved(oracle[i - 1]), oracle[i]) << "F10 number " << i << See("f10");
    }
    Shot("code-after-f10-over-the-call");
}

// F9 at the code cursor, then F5: the stop is at the break point, where the
// terminal host's "G" to that line stops.
TEST_F(InMain, F9AtTheCursorThenF5StopsThere) {
    Click(CodeSpot);
    Key("Down Down Down F9");
    const std::string breaks = Command({"BP"});
    std::smatch m;
    ASSERT_TRUE(std::regex_search(breaks, m, std::regex("\\n *1 +E +[A-Za-z0-9_.]+:([0-9]+)"))) << breaks << See("f9");
    const std::string line = m[1];
    const uint32_t before = Pc();
    Click(CodeSpot);
    Key("F5");
    const std::string cli = Cli("G ." + line + "\nR\n");
    EXPECT_EQ(WaitPcMoved(before), PcOf(cli.substr(cli.rfind(">R")))) << "line " << line << See("f5");
}

// Ctrl+F5 in fill_path returns to main, where the terminal host's "G @" stops.
TEST_F(Journey, CtrlF5ReturnsToTheCaller) {
    const uint32_t fillAt = AddressOf("fill_path");
    Command({"G fill_path"});
    ASSERT_EQ(Pc(), fillAt);
    Click(CodeSpot);
    Key("ctrl+F5");
    const std::string cli = Cli("G fill_path\nG @\nR\n");
    EXPECT_EQ(WaitPcMoved(fillAt), PcOf(cli.substr(cli.rfind(">R")))) << See("ctrl-f5");
}

// ESC stops a run that waits for its break: fib(40) returning into the
// start-up code's halt loop, with the break on padding it never reaches. The
// run stops inside fib and the command window takes commands again.
TEST_F(Journey, EscStopsAGoThatWaitsForItsBreak) {
    const uint32_t fib = AddressOf("_fib"), fill = AddressOf("_fill_path");
    Command({"_R6=28", "_LP=1C"});
    Click(CommandSpot);
    Type("G =_fib,22");
    Key("Return");
    Settle(1000);
    Shot("go-waiting-for-its-break");
    Key("Escape");
    const uint32_t pc = Pc();
    EXPECT_GE(pc, fib) << See("after-escape");
    EXPECT_LT(pc, fill) << See("after-escape");
}

// The Run menu's items and the tool bar's run buttons do what their keys do:
// from the same stop, each way ends at the same PC.
struct RunWays {
    const char* Name;
    const char* Key;
    const char* MenuItem;
    Spot Button;
};
void PrintTo(const RunWays& w, std::ostream* os) { *os << w.Name; }
class RunMenuAndToolBar : public DelvaroApp, public ::testing::WithParamInterface<RunWays> {
protected:
    // The program loaded afresh and stopped at fill_path's entry, with a break
    // point in fib (where a go stops).
    uint32_t StopInFillPath() {
        const std::string out = Command({"L SAMPLE.ELF", "BC *", "BP fib", "G fill_path", "R"});
        return PcOf(out.substr(out.rfind(">R")));
    }
};

TEST_P(RunMenuAndToolBar, EndAtTheSamePcAsTheKey) {
    const RunWays& w = GetParam();
    const uint32_t start = StopInFillPath();
    ASSERT_EQ(start, AddressOf("fill_path"));
    Click(CodeSpot);
    Key(w.Key);
    const uint32_t byKey = WaitPcMoved(start);
    ASSERT_NE(byKey, start) << See("key");
    ASSERT_NE(byKey, 0xFFFFFFFFu) << See("key");
    ASSERT_EQ(StopInFillPath(), start);
    Click(CodeSpot);
    Menu(RunMenu, w.MenuItem);
    EXPECT_EQ(WaitPcMoved(start), byKey) << See("menu");
    ASSERT_EQ(StopInFillPath(), start);
    Click(CodeSpot);
    Click(w.Button);
    EXPECT_EQ(WaitPcMoved(start), byKey) << See("button");
}

INSTANTIATE_TEST_SUITE_P(Commands, RunMenuAndToolBar,
                         ::testing::Values(RunWays{"Go", "F5", "g", GoButton}, RunWays{"Trace", "F8", "t", TraceButton},
                                           RunWays{"Step", "F10", "s", StepButton},
                                           RunWays{"Return", "ctrl+F5", "u", ReturnButton}),
                         [](const ::testing::TestParamInfo<RunWays>& info) { return std::string(info.param.Name); });

// The start-up code's closing loop made endless, on a slow simulated unit:
// commands on it run on until they are stopped.
class EndlessLoop : public DelvaroApp {
protected:
    std::string SimMode() const override { return "step:20"; }
    // The running notice (black on yellow over the whole message field), not
    // the function-key guide (plain); looked at right of the guide's text.
    bool StatusShowsRunning() { return PixelAt({StatusMessage.X + 800, StatusMessage.Y}) == "255,255,0"; }
    // The start-up code's closing loop made endless with a moving PC: its
    // HALT becomes two NOPs before the branch back, and the PC goes there.
    static constexpr uint32_t LoopStart = 0x1C, LoopEnd = 0x20;
    void EnterTheEndlessLoop() {
        Command({"F 1C 1F 0", "R PC", "1C"});
        ASSERT_EQ(Pc(), LoopStart) << See("no-loop");
    }
};

// A long run: the status bar says so, the PC field moves, ESC, the Run menu's
// force break and the tool bar's stop it, and the menus come back.
class LongRun : public EndlessLoop, public ::testing::WithParamInterface<std::string> {};

TEST_P(LongRun, StopsOnTheForceBreak) {
    const std::string& stop = GetParam();
    EnterTheEndlessLoop();
    if (HasFatalFailure()) return;
    Click(CommandSpot);
    Type("G");
    Key("Return");
    EXPECT_TRUE(WaitUntil([&] { return StatusShowsRunning(); }, 10)) << See("not-running");
    Shot("running-status-bar");
    // The field follows the PC the running target publishes.
    const std::string pcShown = AreaPixels(PcField);
    EXPECT_TRUE(WaitUntil([&] { return AreaPixels(PcField) != pcShown; }, 10)) << "the PC field stands still"
                                                                                << See("pc-field");
    if (stop == "esc") {
        Click(CodeSpot);
        Key("Escape");
    } else if (stop == "menu") {
        Menu(RunMenu, "b");
    } else {
        Click(BreakButton);
        // Off the button: its tip in the status bar covers the message.
        Xdo("mousemove --window " + Frame + " " + std::to_string(CodeSpot.X) + " " + std::to_string(CodeSpot.Y));
    }
    EXPECT_TRUE(WaitUntil([&] { return !StatusShowsRunning(); }, 10)) << See("still-running");
    const uint32_t at = Pc();
    EXPECT_GE(at, LoopStart) << See("stopped");
    EXPECT_LE(at, LoopEnd) << See("stopped");
    // The menus are back: the Run menu's trace, the module list, reload and load.
    Menu(RunMenu, "t");
    EXPECT_NE(WaitPcMoved(at, 10), at) << See("run-menu-back");
    Menu(FileMenu, "m");
    EXPECT_TRUE(WaitWindow("ﾓｼﾞｭｰﾙ", 5)) << See("module-back");
    Key("Escape");
    Click(CodeSpot);
    Menu(FileMenu, "r");
    EXPECT_TRUE(WaitUntil([&] { return Pc() == 0; }, 10)) << "reloading puts the PC at the entry"
                                                            << See("reload-back");
    Click(CodeSpot);
    Menu(FileMenu, "l");
    EXPECT_TRUE(WaitUntil([&] { return ShownWindows() > 1; }, 5)) << "no file dialog" << See("load-back");
    Key("Escape");
}

INSTANTIATE_TEST_SUITE_P(EscMenuAndButton, LongRun, ::testing::Values("esc", "menu", "button"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// G on the example as it starts: main runs to its end and the start-up code
// holds the target at its closing HALT until ESC stops it there.
class ProgramEnd : public EndlessLoop {
protected:
    std::string SimMode() const override { return "step:1000"; }
};

TEST_F(ProgramEnd, GRunsMainToItsEndAndHaltsThere) {
    Click(CommandSpot);
    Type("G");
    Key("Return");
    EXPECT_TRUE(WaitUntil([&] { return StatusShowsRunning(); }, 10)) << See("not-running");
    Settle(1500);
    Click(CodeSpot);
    Key("Escape");
    EXPECT_TRUE(WaitUntil([&] { return !StatusShowsRunning(); }, 10)) << See("still-running");
    const uint32_t at = Pc();
    EXPECT_GE(at, LoopStart) << See("not-at-the-halt");
    EXPECT_LE(at, LoopEnd) << See("not-at-the-halt");
    const std::string out = Command({"? counter", "? checksum"});
    EXPECT_NE(out.find("(int) 7 (0x7)"), std::string::npos) << out;
    EXPECT_NE(out.find("(ushort) 23090 (0x5A32)"), std::string::npos) << out;
    Shot("halted-at-the-end");
}

// Alt+F4 while a step command runs on: the exit question ends the command, so
// after Cancel the debugger takes commands at once, and after OK it ends.
using LongStep = EndlessLoop;

TEST_F(LongStep, TheExitQuestionEndsTheCommandAndCancelOrOkAreDoneAtOnce) {
    EnterTheEndlessLoop();
    if (HasFatalFailure()) return;
    Click(CommandSpot);
    Type("T FFFF");
    Key("Return");
    const std::string pcShown = AreaPixels(PcField);
    ASSERT_TRUE(WaitUntil([&] { return AreaPixels(PcField) != pcShown; }, 10)) << "not stepping" << See("not-stepping");
    Key("alt+F4");
    ASSERT_TRUE(WaitWindow("Exit DELVARO", 5)) << See("no-exit-box");
    Key("Escape");
    EXPECT_FALSE(WindowShown("Exit DELVARO")) << See("exit-box-stays");
    const std::string out = Command({"R"}, 10);
    EXPECT_NE(PcOf(out), 0xFFFFFFFFu) << "no answer after Cancel" << See("no-answer");
    EXPECT_GE(PcOf(out), LoopStart);
    EXPECT_LE(PcOf(out), LoopEnd);
    Shot("after-cancel");
    // Once more while stepping, and OK ends the program.
    Click(CommandSpot);
    Type("T FFFF");
    Key("Return");
    Key("alt+F4");
    ASSERT_TRUE(WaitWindow("Exit DELVARO", 5)) << See("no-exit-box-again");
    Key("Return");
    EXPECT_TRUE(WaitUntil([&] { return !Running(); }, 15)) << See("not-ended");
    if (!Running()) Pid = -1;
    EXPECT_TRUE(fs::exists(Dir / "DLVV850E2T.DAT")) << "the state file is written";
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// The list windows' buttons of the example's window bar (the row under the
// tool bar), in the frame.
struct ToolButton {
    const char* Name;
    Spot At;
};
const ToolButton WindowButtons[] = {
    {"watch", {266, 68}}, {"memory", {334, 68}},  {"register", {398, 68}}, {"stack", {466, 68}},
    {"local", {535, 68}}, {"break", {712, 68}},   {"history", {824, 68}},
};
Spot ButtonOf(const std::string& name) {
    for (const ToolButton& b : WindowButtons)
        if (name == b.Name) return b.At;
    ADD_FAILURE() << "no button " << name;
    return {0, 0};
}

using ListJourney = DelvaroApp;

// Each list window opened from the tool bar shows the loaded program's state,
// not the zeros from before the load.
TEST_F(ListJourney, ListWindowsFromTheToolBarShowContentAfterTheLoad) {
    const struct {
        const char* Button;
        const char* Shows;
    } cases[] = {
        {"register", "FEDFFFF0"},   // the stack pointer the start-up code is about to set
        {"memory", "E0"},           // the first code byte at address 0
        {"stack", "00000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Button);
        Click(ButtonOf(c.Button));
        Settle(400);
        const std::string page = CopyPage();
        EXPECT_NE(page.find(c.Shows), std::string::npos) << page << See(std::string("list-") + c.Button);
    }
}

// At a stop in main the local window shows what the terminal host's "?" shows.
TEST_F(ListJourney, TheLocalWindowShowsTheProgramsValuesAtAStop) {
    Command({"G .45"});
    Click(ButtonOf("local"));
    Settle(500);
    Shot("local-window");
    const std::string page = CopyPage();
    const std::string cli = Cli("G .45\n? i\n? total\n");
    std::smatch m;
    for (const char* name : {"i", "total"}) {
        SCOPED_TRACE(name);
        const std::string asked = std::string(">? ") + name + "\n";
        const size_t at = cli.find(asked);
        ASSERT_NE(at, std::string::npos) << cli;
        const std::string answer = cli.substr(at + asked.size(), cli.find('\n', at + asked.size()) - at - asked.size());
        ASSERT_TRUE(std::regex_search(answer, m, std::regex("\\) (-?[0-9]+)"))) << answer;
        EXPECT_TRUE(std::regex_search(page, std::regex(std::string("\\b") + name + "\\b[^\\n]*\\b" + m[1].str() + "\\b")))
            << name << " = " << m[1] << " in:\n" << page << See("local-values");
    }
}

// An inspect window on a structure lists its members, one a line.
TEST_F(ListJourney, AnInspectWindowOnAStructureListsItsMembers) {
    Command({"G fill_path", "G @"});
    Click(CommandSpot);
    Type("INS path[1]");
    Key("Return");
    Settle(800);
    Shot("inspect-structure");
    const std::string page = CopyPage();
    EXPECT_TRUE(std::regex_search(page, std::regex("\\bx\\b[^\\n]*\\n[^\\n]*\\by\\b"))) << page << See("inspect");
    Key("Escape");
}

// Each list window's dialog opens, takes typed text in its first field and
// does what OK says: the window shows the result.
TEST_F(ListJourney, TheListWindowsDialogsTakeTypedTextAndDoWhatOkSays) {
    // A stop in main after fill_path, the path filled; the run of F5 (which
    // traces) gives the history window its frames.
    Command({"BP fill_path"});
    Click(CodeSpot);
    Key("F5");
    ASSERT_NE(WaitPcMoved(0), 0u) << See("no-run");
    Command({"BC *", "G @"});
    const struct {
        const char* Name;
        const char* Command;   // typed first; its window is then the active one
        const char* Button;    // else the window bar's button opens the window
        const char* OpenKeys;
        const char* Caption;
        const char* Typed;     // null: the third frame of the history page
        const char* CloseKeys;
        const char* PageShows;   // a pattern; null: the page starts at the typed frame
    } cases[] = {
        // The inspect windows first: the windows opened later cover the command window.
        {"inspect-range", "INS path", nullptr, "r", "範囲指定", "2,4", "", "^[^\\n]*path[^\\n]*\\n[^\\n]*\\[2\\][^\\n]*\\n[^\\n]*\\[3\\][^\\n]*\\n[^\\n]*\\[4\\]"},
        {"inspect-change", "INS path[1]", nullptr, "c", "ﾃﾞｰﾀ変更", "77", "", "\\n[^\\n]*\\bx\\b[^\\n]*= 77\\b"},
        // The watch shows the changed member: the change reached the target.
        {"watch", nullptr, "watch", "Insert", "ｳｫｯﾁ設定", "path[1].x", "", "\\| *\\(int\\) path\\[1\\]\\.x = 77\\b"},
        {"break", nullptr, "break", "Insert", "ﾌﾞﾚｰｸﾎﾟｲﾝﾄの設定", "fib", "", "\\n *1 +E +[0-9A-F]{8} +_?fib\\b"},
        {"history", nullptr, "history", "F6", "ﾌﾚｰﾑ番号へｼﾞｬﾝﾌﾟ", nullptr, "", nullptr},
        {"register", nullptr, "register", "Down Return", "ﾚｼﾞｽﾀの設定", "1234", "", "\\n R1 +00001234\\b"},
        {"memory-address", nullptr, "memory", "a", "ｱﾄﾞﾚｽ指定", "100", "", "^[^\\n]*\\b00000100\\b"},
        {"memory-data", nullptr, "memory", "e", "ﾃﾞｰﾀ設定", "5A", "Escape", "^[^\\n]*\\b00000100 +5A\\b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Command) {
            Click(CommandSpot);
            Type(c.Command);
            Key("Return");
            // The inspect window opens when the core serves the command: wait
            // until it is the active one (its page starts with the expression)
            // before its keys are sent.
            const std::string expression = std::string(c.Command).substr(4);
            std::string page;
            const auto activeShowsIt = [&] {
                page = TryCopyPage();
                return page.substr(0, page.find('\n')).find(expression) != std::string::npos;
            };
            ASSERT_TRUE(WaitUntil(activeShowsIt, 10)) << page << See(std::string("no-window-") + c.Name);
        } else {
            Click(ButtonOf(c.Button));
            Settle(400);
        }
        std::string typed = c.Typed ? c.Typed : "";
        if (!c.Typed) {
            const std::string before = CopyPage();
            std::smatch m;
            std::string rest = before;
            for (int n = 0; n < 3 && std::regex_search(rest, m, std::regex("\\n *(-[0-9]+) ")); ++n) {
                typed = m[1];
                rest = m.suffix();
            }
            ASSERT_FALSE(typed.empty()) << before << See("history-before");
        }
        Key(c.OpenKeys);
        ASSERT_TRUE(WaitWindow(c.Caption, 5)) << See(std::string("no-dialog-") + c.Name);
        Shot(std::string("dialog-") + c.Name);
        Type(typed);
        Key("Return");
        if (*c.CloseKeys) Key(c.CloseKeys);
        EXPECT_TRUE(WaitUntil([&] { return !WindowShown(c.Caption); }, 5)) << See(std::string("dialog-open-") + c.Name);
        const std::string shows = c.PageShows ? c.PageShows : "^[^\\n]*\\n *" + typed + " ";
        std::string page;
        EXPECT_TRUE(WaitUntil([&] { return std::regex_search(page = TryCopyPage(), std::regex(shows)); }, 5))
            << shows << " in:\n" << page << See(std::string("dialog-done-") + c.Name);
        if (c.Command) Key("Escape");
    }
}

using FileJourney = DelvaroApp;

// ﾌｧｲﾙ → ﾓｼﾞｭｰﾙ opens the module list.
TEST_F(FileJourney, TheFileMenusModuleItemOpensTheModuleList) {
    Click(CodeSpot);
    Menu(FileMenu, "m");
    EXPECT_TRUE(WaitWindow("ﾓｼﾞｭｰﾙ", 5)) << See("module");
    Key("Escape");
}

// Ending through the menu writes the project and the state file.
TEST_F(FileJourney, ExitThroughTheMenuWritesTheProjectAndStateFiles) {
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

// A program the project names that is not there: the load error box, and the
// debugger goes on.
class MissingProgram : public DelvaroApp {
protected:
    void Prepare() override {
        std::string project = ReadFile(Dir / "DLVV850E2T.ZPJ");
        project.replace(project.find("SAMPLE.ELF"), 10, "MISSING.ELF");
        std::ofstream(Dir / "DLVV850E2T.ZPJ", std::ios::binary) << project;
        WaitForReady = false;
    }
};

TEST_F(MissingProgram, TheStartupLoadShowsTheLoadErrorBox) {
    ASSERT_TRUE(WaitWindow("ﾛｰﾄﾞｴﾗｰ", 10)) << See("no-load-error");
    Key("Return");
    EXPECT_FALSE(WindowShown("ﾛｰﾄﾞｴﾗｰ"));
    // The debugger goes on: a command answers, and the program loads.
    const std::string out = Command({"L SAMPLE.ELF", "R"});
    EXPECT_EQ(PcOf(out), 0u) << out << See("after-load");
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// A read outside the configured map answers all ones, and the status bar
// says why: the bus error as an error message, white on red (an empty
// message would leave the bar plain).
TEST_F(Journey, AReadOutsideTheMapShowsTheBusErrorInTheStatusBar) {
    Click(CommandSpot);
    Type("? *(int*)0x10000000");
    Key("Return");
    const Spot message{StatusMessage.X + 500, StatusMessage.Y};
    EXPECT_TRUE(WaitUntil([&] { return PixelAt(message) == "255,0,0"; }, 2)) << See("bus-error");
}

// The example with a flash area in its internal ROM, kept in the host-side
// flash buffer.
class FlashArea : public DelvaroApp {
protected:
    void Prepare() override {
        std::ofstream(Dir / "DLVV850E2T.CFG", std::ios::binary | std::ios::app) << "FLASH_MEM 00080000,0009FFFF,NO,16\r\n";
    }
};

// A fill over the whole flash area, from plain memory below it to plain
// memory above it, reaches the flash as the other writes do: it is programmed
// and still there when the buffer was cleared and the target read again. The
// flash work polls the keyboard for its abort key, so the lines come from a
// command file rather than from typing.
TEST_F(FlashArea, AFillAcrossTheAreaIsProgrammed) {
    const std::string out = RunCommandFile(
        "fill", {"ZF ERASE,80000", "F 7FFF0,A000F,AA", "ZF CLEAR", "DB 7FFF0,8000F", "DB 9FFF0,A001F"});
    EXPECT_FALSE(out.empty()) << See("fill-not-done");
    Settle(1000);
    Shot("flash-fill");
    const std::string aa = "  AA AA AA AA AA AA AA AA  AA AA AA AA AA AA AA AA";
    for (const char* row : {"0007FFF0", "00080000", "0009FFF0", "000A0000"})
        EXPECT_NE(out.find(row + aa), std::string::npos) << row << "\n" << out << See("flash-fill-rows");
    EXPECT_NE(out.find("000A0010  00 00"), std::string::npos) << out;
}

// The example with its second code window shown beside the first.
class TwinCodeWindows : public DelvaroApp {
protected:
    void Prepare() override {
        std::string project = ReadFile(Dir / "DLVV850E2T.ZPJ");
        const std::string minimized = "Code1 Window=[760,0,990,400],1,";
        const size_t at = project.find(minimized);
        ASSERT_NE(at, std::string::npos);
        project.replace(at, minimized.size(), "Code1 Window=[760,0,990,400],0,");
        std::ofstream(Dir / "DLVV850E2T.ZPJ", std::ios::binary) << project;
    }
};
constexpr Spot Code1Spot{870, 260};

// Clicking into the second code window makes it show the code pane where the
// first left it (main, not the program's start), with no row of the command
// window in it; the first window shows main again when clicked.
TEST_F(TwinCodeWindows, TheSecondCodeWindowTakesThePaneOver) {
    Command({"G main"});
    Click(Code1Spot);
    Settle(500);
    const std::string second = CopyPage();
    EXPECT_NE(second.find("_main:"), std::string::npos) << second << See("second");
    EXPECT_EQ(second.find("_start:"), std::string::npos) << second << See("second");
    EXPECT_EQ(second.find("PC:"), std::string::npos) << second << See("second");
    Click(CodeSpot);
    Settle(500);
    Shot("twin-code-windows");
    const std::string first = CopyPage();
    EXPECT_NE(first.find("_main:"), std::string::npos) << first << See("first");
}

// A project file without "%SYS", or with it as its last section: the
// connection is made all the same, the program of %OPT loads (no empty load
// error box), and the windows take the default layout where none is given.
class ProjectSysSection : public DelvaroApp, public ::testing::WithParamInterface<bool> {
protected:
    void Prepare() override {
        std::string project = ReadFile(Dir / "DLVV850E2T.ZPJ");
        const size_t brk = project.find("%BRK");
        const std::string sys = project.substr(0, brk);
        project = project.substr(brk);
        if (GetParam()) project.replace(project.find("%END"), project.size(), sys);   // %SYS last, no %END
        std::ofstream(Dir / "DLVV850E2T.ZPJ", std::ios::binary) << project;
        // Without %SYS the frame says, before it shows, that the windows
        // take the default layout: OK goes to that box as a user's would.
        // The default layout cascades the windows: the command window is
        // made the active one before the first command.
        WaitForReady = GetParam();
        if (!GetParam())
            LayoutBox = std::thread([this] {
                std::string box;
                BoxSeen = WaitUntil([&] { return X.Run("xdotool search --onlyvisible --name '^DELVARO ERROR$'", &box); }, 20);
                if (BoxSeen) X.Run("xdotool key --window " + box.substr(0, box.find('\n')) + " Return");
            });
    }
    void TearDown() override {
        if (LayoutBox.joinable()) LayoutBox.join();
        DelvaroApp::TearDown();
    }
    std::thread LayoutBox;
    std::atomic<bool> BoxSeen = false;
};

TEST_P(ProjectSysSection, StartsConnectedWithTheProgramLoaded) {
    if (LayoutBox.joinable()) LayoutBox.join();
    EXPECT_EQ(BoxSeen.load(), !GetParam());
    if (!GetParam()) {
        Click(CommandSpot);
        Settle(1000);
        EXPECT_TRUE(WaitUntil([&] { return !TryCommand({"R"}).empty(); }, 30)) << See("never-ready");
    }
    EXPECT_FALSE(WaitWindow("ﾛｰﾄﾞｴﾗｰ", 3)) << See("load-error");
    const std::string out = Command({"R", "D _main"});
    Shot("started");
    EXPECT_EQ(PcOf(out), 0u) << out << See("registers");
    // The program's symbol names memory: its dump is there.
    const std::string dump = out.substr(std::min(out.size(), out.find(">D _main")));
    EXPECT_TRUE(std::regex_search(dump, std::regex("\n[0-9A-F]{8} "))) << out << See("program-loaded");
}

INSTANTIATE_TEST_SUITE_P(Journey, ProjectSysSection, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "SysLast" : "NoSys"; });

}  // namespace
}  // namespace e2e
