// Journeys of running, stepping and breaking the example: the run keys, the
// Run menu and the tool bar's buttons, each stop compared with where the
// terminal host's command stops; a long run and how it is stopped, what the
// status bar says while the target runs, a run to the program's end, a step
// off the end of main and RESET.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>

#include "tests/e2e/delvaroapp.h"

namespace e2e {
namespace {

using RunAndStep = DelvaroApp;

// F8 and the Run menu's trace move the PC as the terminal host's trace does.
TEST_F(RunAndStep, F8AndTheRunMenusTraceMoveThePc) {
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

// Ctrl+F5 in fill_path returns to main, where the terminal host's "G @" stops.
TEST_F(RunAndStep, CtrlF5ReturnsToTheCaller) {
    const uint32_t fillAt = AddressOf("fill_path");
    Command({"G fill_path"});
    ASSERT_EQ(Pc(), fillAt);
    Click(CodeSpot);
    Key("ctrl+F5");
    const std::string cli = Cli("G fill_path\nG @\nR\n");
    EXPECT_EQ(WaitPcMoved(fillAt), PcOf(cli.substr(cli.rfind(">R")))) << See("ctrl-f5");
}

// A program of the user's own at -O2 (the tests' corpus) in source view:
// Ctrl+F5 in vsum returns into compute's line "int r = vsum(a, b) + sq(b);"
// and runs the rest of it, stepping over the call of sq, to compute's next
// line; the code window shows that line and K names compute as the frame.
class ReturnInSourceView : public DelvaroApp {
protected:
    void Prepare() override {
        const fs::path corpus = fs::path(EXAMPLES_DIR) / ".." / "tests" / "proginfo" / "corpus";
        fs::copy_file(corpus / "frames_v850_O2.elf", Dir / "FRAMES.ELF", fs::copy_options::overwrite_existing);
        fs::copy_file(corpus / "frames.c", Dir / "frames.c", fs::copy_options::overwrite_existing);
    }
    // A symbol's address from the windowed program's own break list.
    uint32_t SymbolAt(const std::string& symbol) {
        const std::string out = Command({"BP " + symbol, "BP", "BC *"});
        std::smatch m;
        if (!std::regex_search(out, m, std::regex("\\n *1 +E +([0-9A-F]{8})"))) return 0xFFFFFFFF;
        return static_cast<uint32_t>(std::stoul(m[1], nullptr, 16));
    }
};

TEST_F(ReturnInSourceView, CtrlF5FinishesTheCallersLineOverItsOtherCalls) {
    const std::string loaded = Command({"L FRAMES.ELF"});
    ASSERT_NE(loaded.find("Complete"), std::string::npos) << loaded << See("load");
    const uint32_t vsum = SymbolAt("_vsum"), compute = SymbolAt("_compute"), smash = SymbolAt("_smash");
    Command({"V", "G _vsum"});
    ASSERT_EQ(Pc(), vsum) << See("at-vsum");
    Click(CodeSpot);
    Key("ctrl+F5");
    const uint32_t back = WaitPcMoved(vsum);
    EXPECT_GE(back, compute) << See("ctrl-f5");
    EXPECT_LT(back, smash) << See("ctrl-f5");
    Shot("return-finishes-the-line");
    const std::string k = Command({"K"});
    EXPECT_NE(k.find("_compute+"), std::string::npos) << k << See("frames");
    EXPECT_EQ(k.find("_sq"), std::string::npos) << k << See("frames");
    // eval called sq three times before; compute once more.
    EXPECT_NE(Command({"? sq_calls"}).find("(int) 4 (0x4)"), std::string::npos) << See("sq-ran");
    Click(CodeSpot);
    const std::string page = CopyPage();
    EXPECT_NE(page.find("truth[2] = r;"), std::string::npos) << page << See("code-window");
}

// The recursive eval of the same -O2 program in the code window's
// disassembly: every call of eval returns to the same address, the deeper
// ones first. Ctrl+F5 from eval's second call and F10 over eval's call of
// itself stop where the first call is, with one eval frame in K, not where a
// deeper call comes back.
class RecursiveCall : public ReturnInSourceView {
protected:
    static int Count(const std::string& text, const std::string& word) {
        int n = 0;
        for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
        return n;
    }
    int SqCalls() {
        const std::string shown = Command({"? sq_calls"});
        std::smatch m;
        return std::regex_search(shown, m, std::regex("\\(int\\) (-?[0-9]+)")) ? std::stoi(m[1]) : -1;
    }
    static std::string Hex(uint32_t value) {
        char text[16];
        std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(value));
        return text;
    }
};

TEST_F(RecursiveCall, CtrlF5AndF10StopAtTheCallersDepth) {
    const std::string loaded = Command({"L FRAMES.ELF"});
    ASSERT_NE(loaded.find("Complete"), std::string::npos) << loaded << See("load");
    const uint32_t eval = SymbolAt("_eval");
    Command({"U", "BP _eval", "G", "G", "BC *"});
    ASSERT_EQ(Pc(), eval) << See("second-eval");
    const std::string regs = Command({"R"});
    std::smatch m;
    ASSERT_TRUE(std::regex_search(regs, m, std::regex("R24-31:(?:[0-9A-F]{8} ){7}([0-9A-F]{8})"))) << regs;
    const uint32_t back = static_cast<uint32_t>(std::stoul(m[1], nullptr, 16));
    Click(CodeSpot);
    Key("ctrl+F5");
    EXPECT_EQ(WaitPcMoved(eval), back) << See("ctrl-f5-recursive");
    Shot("return-from-a-recursive-call");
    std::string k = Command({"K"});
    EXPECT_EQ(Count(k, "_eval+"), 1) << k << See("frames-after-return");

    // F10 on the first eval's call of itself (the JARL before that address).
    Command({"L FRAMES.ELF", "U", "G " + Hex(back - 4)});
    ASSERT_EQ(Pc(), back - 4) << See("at-the-call");
    const int calls = SqCalls();
    Click(CodeSpot);
    Key("F10");
    EXPECT_EQ(WaitPcMoved(back - 4), back) << See("f10-recursive");
    Shot("step-over-a-recursive-call");
    k = Command({"K"});
    EXPECT_EQ(Count(k, "_eval+"), 1) << k << See("frames-after-step");
    EXPECT_EQ(SqCalls(), calls + 2) << See("sq-ran-twice");   // in eval(1) and eval(2)
}

// ESC stops a run that waits for its break: fib(40) returning into the
// start-up code's halt loop, with the break on padding it never reaches. The
// run stops inside fib and the command window takes commands again.
TEST_F(RunAndStep, EscStopsAGoThatWaitsForItsBreak) {
    const uint32_t fib = AddressOf("_fib"), fill = AddressOf("_fill_path");
    Command({"_R6=28", "_LP=1C"});
    Click(CommandSpot);
    Type("G =_fib,22");
    // The run goes: the PC field moves (a G that waits for its break has no
    // notice of its own).
    const std::string pcBefore = AreaPixels(PcField);
    Key("Return");
    ASSERT_TRUE(WaitUntil([&] { return AreaPixels(PcField) != pcBefore; }, 10)) << See("not-running");
    Shot("go-waiting-for-its-break");
    Key("Escape");
    const uint32_t pc = Pc();
    EXPECT_GE(pc, fib) << See("after-escape");
    EXPECT_LT(pc, fill) << See("after-escape");
}

// P at the closing line of main: the step returns into the start-up code and
// stops at its first instruction there, in disassembly.
TEST_F(RunAndStep, AStepOffTheEndOfMainStopsAfterTheCall) {
    const std::string out = Command({"V", "G .SAMPLE.C:49", "P", "R"});
    Shot("step-off-main");
    EXPECT_EQ(PcOf(out.substr(out.rfind(">R"))), 0x14u) << out << See("step-off-main-pc");
    Click(CodeSpot);
    const std::string page = CopyPage();
    EXPECT_NE(page.find("00000014"), std::string::npos) << page << See("step-off-main-code");
}

// RESET after a stop in main: the code window goes to the new PC.
TEST_F(RunAndStep, ResetMovesTheCodeWindowToThePc) {
    Command({"G main"});
    Click(CodeSpot);
    const std::string before = CopyPage();
    Command({"RESET"});
    Click(CodeSpot);
    std::string page;
    EXPECT_TRUE(WaitUntil([&] { return (page = CopyPage()).find("_start") != std::string::npos; }, 5))
        << "before:\n" << before << "\nafter:\n" << page << See("reset-code");
    Shot("reset-code");
    EXPECT_EQ(Pc(), 0u);
}

// A store through a pointer outside the example's map stops the run at the
// store: the command window's report of the run says why, in Japanese, and
// stays there after the status bar's message has gone.
TEST_F(RunAndStep, AnAccessFaultStopIsReportedInTheCommandWindow) {
    Command({"R R29", "20000000", ".", "R PC", "2E", "T"});
    Shot("access-fault");
    Click(CommandSpot);
    std::string page;
    EXPECT_TRUE(WaitUntil(
        [&] {
            page = CopyPage();
            const size_t at = page.rfind("PC:0000002E");
            return at != std::string::npos && page.find("バス／アドレス／マップエラー", at) != std::string::npos;
        },
        10))
        << page << See("access-fault-report");
    EXPECT_EQ(Pc(), 0x2Eu);   // stopped at the store
}

// A stop in main with the source view shown (F3 switches).
class RunFromMain : public DelvaroApp {
protected:
    void SetUp() override {
        DelvaroApp::SetUp();
        if (HasFatalFailure()) return;
        Command({"G main"});
        Click(CodeSpot);
        const std::string disassembly = AreaPixels(WindowsArea);
        Key("F3");
        ASSERT_TRUE(WaitAreaChanged(WindowsArea, disassembly)) << See("no-source-view");
    }
};

// F10 on the line that calls fill_path steps over the call: from main's
// first line F8 goes to line 41, F10 to the call's line and F10 again stops
// on the line after the call, each at the PC where the terminal host's step
// in source view stops.
TEST_F(RunFromMain, F10StepsOverACall) {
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
TEST_F(RunFromMain, F9AtTheCursorThenF5StopsThere) {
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
class RunLong : public EndlessLoop, public ::testing::WithParamInterface<std::string> {};

TEST_P(RunLong, StopsOnTheForceBreak) {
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

INSTANTIATE_TEST_SUITE_P(EscMenuAndButton, RunLong, ::testing::Values("esc", "menu", "button"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// While the target runs the status bar says so, whatever else it showed.
using RunNotice = EndlessLoop;

// A menu opened, its hints shown, a button's hint, and longer than a status
// message stays: the status bar still says that the target runs.
TEST_F(RunNotice, StaysAfterMenusAndHintsUntilTheTargetStops) {
    Command({"F 1C 1F 0", "R PC", "1C"});
    Click(CommandSpot);
    Type("G");
    Key("Return");
    ASSERT_TRUE(WaitUntil([&] { return StatusShowsRunning(); }, 10)) << See("not-running");
    // The File menu, the pointer over its items (their hints on the status bar).
    OpenMenu(FileMenu);
    // The items are disabled while the target runs: the hints come with
    // nothing on the screen to wait for but the time a hint takes.
    Xdo("mousemove --window " + Frame + " 40 35");
    Settle(600);
    Xdo("mousemove --window " + Frame + " 40 55");
    Settle(600);
    Shot("menu-hint");
    Key("Escape");
    Key("Escape");
    // A tool-bar button's hint (the button is disabled: no tip shows, so
    // the time a tip would take is what the test waits for).
    Xdo("mousemove --window " + Frame + " " + std::to_string(GoButton.X) + " " + std::to_string(GoButton.Y));
    Settle(1500);
    Xdo("mousemove --window " + Frame + " " + std::to_string(CodeSpot.X) + " " + std::to_string(CodeSpot.Y));
    EXPECT_TRUE(WaitUntil([&] { return StatusShowsRunning(); }, 5)) << See("notice-lost-after-hints");
    // Longer than a message stays (50 ticks): the notice must still be there
    // after that time, so the time is what the test waits for.
    Settle(4000);
    EXPECT_TRUE(StatusShowsRunning()) << See("notice-timed-out");
    Shot("still-running");
    Click(CodeSpot);
    Key("Escape");
    EXPECT_TRUE(WaitUntil([&] { return !StatusShowsRunning(); }, 10)) << See("notice-after-stop");
}

// G on the example as it starts: main runs to its end and the start-up code
// holds the target at its closing HALT until ESC stops it there.
class RunToTheEnd : public EndlessLoop {
protected:
    std::string SimMode() const override { return "step:1000"; }
};

TEST_F(RunToTheEnd, GRunsMainToItsEndAndHaltsThere) {
    Click(CommandSpot);
    Type("G");
    Key("Return");
    EXPECT_TRUE(WaitUntil([&] { return StatusShowsRunning(); }, 10)) << See("not-running");
    // At the halt the PC field stands still; while main runs it moves.
    EXPECT_TRUE(WaitAreaSteady(PcField, 30, 600)) << See("pc-never-still");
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
using RunLongStep = EndlessLoop;

TEST_F(RunLongStep, TheExitQuestionEndsTheCommandAndCancelOrOkAreDoneAtOnce) {
    EnterTheEndlessLoop();
    if (HasFatalFailure()) return;
    Click(CommandSpot);
    Type("T FFFF");
    SendKeys("Return");   // (the steps keep the program busy: no wait for its rest)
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
    SendKeys("Return");   // (the steps keep the program busy: no wait for its rest)
    Key("alt+F4");
    ASSERT_TRUE(WaitWindow("Exit DELVARO", 5)) << See("no-exit-box-again");
    Key("Return");
    EXPECT_TRUE(WaitUntil([&] { return !Running(); }, 15)) << See("not-ended");
    if (!Running()) Pid = -1;
    EXPECT_TRUE(fs::exists(Dir / "DLVV850E2T.DAT")) << "the state file is written";
}

}  // namespace
}  // namespace e2e
