// Journeys of the trace and the history window: every run records, a trace
// of an earlier run says so, the window opens at the newest frame, and an
// empty trace is no error.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>

#include "tests/e2e/delvaroapp.h"

namespace e2e {
namespace {

constexpr Spot HistoryButton{824, 68};
constexpr Spot WatchButton{266, 68};
// Inside the command window's text (CommandSpot may fall on its edge when
// another window is the active one).
constexpr Spot CommandText{300, 480};

// The example with the history window beside the code window, so that it
// leaves the command window free.
class TraceHistory : public DelvaroApp {
protected:
    void Prepare() override {
        std::string project = ReadFile(Dir / "DLVV850E2T.ZPJ");
        const std::string from = "History Window=[0,300,640,600]";
        const size_t at = project.find(from);
        ASSERT_NE(at, std::string::npos);
        project.replace(at, from.size(), "History Window=[380,0,996,300]");
        std::ofstream(Dir / "DLVV850E2T.ZPJ", std::ios::binary) << project;
    }
    // The history window's page (the window opened or brought up first).
    std::string HistoryPage() {
        Click(HistoryButton);
        std::string page;
        WaitUntil([&] { return !(page = TryCopyPage()).empty() && page.find("Cycle ID") != std::string::npos; }, 10);
        Click(CommandText);
        return page;
    }
    // The range TD gives.
    std::string TraceRange() {
        std::smatch m;
        const std::string out = Command({"TD", "Q"});
        return std::regex_search(out, m, std::regex("Trace Data += (-?[0-9]+) to (-?[0-9]+)")) ? m[0].str() : out;
    }
};

constexpr char EarlierRun[] = "前回の実行のトレース";

// The note's words in the command window's own code page (CP932), as the
// redirected output has them: "ターゲット実行中に読んだ値" and its first part.
const std::string RunningNote = "\x83\x5e\x81\x5b\x83\x51\x83\x62\x83\x67\x8e\xc0\x8d\x73\x92\x86"
                                "\x82\xc9\x93\xc7\x82\xf1\x82\xbe\x92\x6c";
const std::string TargetRuns = RunningNote.substr(0, 16);

// A go to an address records the trace as F5 does; the window opens at the
// newest frame. After RESET and after 再ﾛｰﾄﾞ the heading names the trace an
// earlier run's, and the reloaded program's run does not join the old one's.
TEST_F(TraceHistory, EveryRunRecordsAndAnEarlierRunIsNamed) {
    Command({"G main"});
    const std::string firstRange = TraceRange();
    ASSERT_NE(firstRange.find("Trace Data"), std::string::npos) << "G main records nothing:\n" << firstRange;
    std::string page = HistoryPage();
    Shot("history-after-go");
    // The newest frame, 0, is on the page; the oldest (the start-up code) is not.
    EXPECT_TRUE(std::regex_search(page, std::regex("\\n +0 +0000"))) << page << See("history-not-at-end");
    EXPECT_EQ(page.find("_start:"), std::string::npos) << page;
    EXPECT_EQ(page.find(EarlierRun), std::string::npos) << page;

    Command({"RESET"});
    page = HistoryPage();
    Shot("history-after-reset");
    EXPECT_NE(page.substr(0, page.find('\n')).find(EarlierRun), std::string::npos) << page << See("reset-not-named");

    Command({"T"});
    page = HistoryPage();
    EXPECT_EQ(page.find(EarlierRun), std::string::npos) << "a step records:\n" << page << See("step-still-earlier");
    EXPECT_TRUE(std::regex_search(page, std::regex("\\n +0 +00000000 "))) << page << See("step-not-newest");

    Click(CodeSpot);
    Menu(FileMenu, "r");
    page = HistoryPage();
    Shot("history-after-reload");
    EXPECT_NE(page.substr(0, page.find('\n')).find(EarlierRun), std::string::npos) << page << See("reload-not-named");
    Command({"G main"});
    EXPECT_EQ(TraceRange(), firstRange) << "the reloaded program's run joins the old trace" << See("reload-appended");
}

// F10 in source view records every instruction the step runs: after two
// steps the history's newest frame is the instruction right before the PC,
// and the frame before it the instruction before that.
TEST_F(TraceHistory, AfterASourceStepTheNewestFrameIsTheInstructionBeforeThePc) {
    Command({"G main", "V"});
    Click(CodeSpot);
    Key("F10");
    Key("F10");
    const uint32_t pc = Pc();
    const std::string page = HistoryPage();
    Shot("history-after-source-steps");
    std::map<int, std::pair<uint32_t, uint32_t>> frames;   // number: address, length
    const std::regex line("\\n +(-?[0-9]+)[ *]   ([0-9A-F]{8})  ([0-9A-F]{4,8}) ");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), line); it != std::sregex_iterator(); ++it)
        frames[std::stoi((*it)[1])] = {static_cast<uint32_t>(std::stoul((*it)[2], nullptr, 16)),
                                        static_cast<uint32_t>((*it)[3].length() / 2)};
    ASSERT_TRUE(frames.count(0) && frames.count(-1)) << page << See("no-newest-frames");
    EXPECT_EQ(frames[0].first + frames[0].second, pc) << page << See("newest-not-before-pc");
    EXPECT_EQ(frames[-1].first + frames[-1].second, frames[0].first) << page << See("frames-not-contiguous");
}

// The history window open on an empty trace (nothing ran yet): the refresh
// after a watch is added reads it without an error, so the status bar gets
// no red text and the watch dialog closes after its one add.
TEST_F(TraceHistory, AnEmptyTraceIsNoErrorAndTheWatchDialogClosesAfterAnAdd) {
    HistoryPage();
    ClickAndWaitForWindow(WatchButton, "watch");
    Key("Insert");
    ASSERT_TRUE(WaitWindow("ｳｫｯﾁ設定", 5)) << See("no-watch-dialog");
    Type("counter");
    Key("Return");
    EXPECT_TRUE(WaitUntil([&] { return !WindowShown("ｳｫｯﾁ設定"); }, 5)) << See("watch-dialog-open");
    // The watch window shows the watch; a dialog opened again or a red
    // report would have come with the refresh before that.
    EXPECT_TRUE(WaitUntil([&] { return TryCopyPage().find("counter") != std::string::npos; }, 10)) << See("no-watch");
    EXPECT_FALSE(WindowShown("ｳｫｯﾁ設定")) << See("watch-dialog-reopened");
    EXPECT_NE(PixelAt(StatusMessage), "255,0,0") << See("watch-add-red");
}


// The user's program of the loop journeys (the reload fixture), whose spin
// is made long enough to break off by hand.
class BrokenOffStep : public DelvaroApp {
protected:
    void Prepare() override {
        const fs::path fixtures = fs::path(EXAMPLES_DIR) / ".." / "tests" / "proginfo" / "fixtures" / "reload";
        fs::copy_file(fixtures / "RELOAD1.ELF", Dir / "PROG.ELF");
        // Its source beside it, as the user has it (the program records
        // only the directory it was built in).
        fs::copy_file(fixtures / "prog.c", Dir / "prog.c");
        std::string project = ReadFile(Dir / "DLVV850E2T.ZPJ");
        project.replace(project.find("SAMPLE.ELF"), 10, "PROG.ELF");
        std::ofstream(Dir / "DLVV850E2T.ZPJ", std::ios::binary) << project;
    }
};

// F10 in source view over the call of a long spin, then ESC: the code window
// stays in source view, on the line in spin where the run stopped, and the
// command window reports the stop.
TEST_F(BrokenOffStep, EscInASourceStepKeepsTheSourceViewAndReportsTheStop) {
    // The spin's rounds raised to 0x7F1E8480 (the high byte of the call's
    // MOV immediate).
    Command({"V", "G .39", "FB 17D,17D,7F"});
    Click(CommandSpot);
    Type("> step.txt");
    Key("Return");
    Click(CodeSpot);
    // ESC once the step runs: the PC field moves.
    const std::string pcBefore = AreaPixels(PcField);
    Key("F10");
    ASSERT_TRUE(WaitUntil([&] { return AreaPixels(PcField) != pcBefore; }, 10)) << See("step-not-running");
    Key("Escape");
    Click(CommandSpot);
    Type(">");
    Key("Return");
    const std::string report = RedirectedOutput("step.txt", 20);
    Shot("broken-off-step");
    EXPECT_NE(report.find("PC:000000"), std::string::npos) << "no stop report:\n" << report << See("no-report");
    // The report is followed by a new prompt: what the user types next does
    // not go on the stop's instruction line.
    EXPECT_EQ(report.find("0,r10>"), std::string::npos) << report << See("no-prompt-after-report");
    EXPECT_TRUE(report.find("0,r10\r\n>") != std::string::npos || report.find("0,r10\n>") != std::string::npos)
        << report << See("no-prompt-after-report");
    Click(CodeSpot);
    const std::string page = CopyPage();
    EXPECT_NE(page.find("counter++"), std::string::npos) << page << See("not-source");
    EXPECT_EQ(page.find("CMP "), std::string::npos) << page << See("disassembly");
}


// The same program at full speed: a command file's free G outlasts the go
// command's own short wait, and the file's next lines wait for its stop.
class CommandFileRun : public BrokenOffStep {
protected:
    std::string SimMode() const override { return "interactive"; }
};

TEST_F(CommandFileRun, TheLinesAfterAFreeGoRunAtTheStop) {
    const std::string out = RunCommandFile("aftergo", {"BP finish", "G", "? counter", "BC *", "BP"}, 60);
    Shot("command-file-after-go");
    EXPECT_NE(out.find("(int) 2000200 "), std::string::npos) << out << See("command-file-mid-run");
    EXPECT_EQ(out.find(TargetRuns), std::string::npos) << "a line met the running target:\n" << out;
    EXPECT_EQ(Pc(), static_cast<uint32_t>(0xE4)) << See("command-file-pc");   // at finish
}


using RunningValue = DelvaroApp;


// "?" in the command window while the program runs: the answer says that it
// was read from the running target; at the stop the same line does not.
TEST_F(RunningValue, AValueReadWhileTheTargetRunsSaysSo) {
    // No break point: the example ends in its halt loop and runs on.
    const std::string running = Command({"G", "? counter"});
    Shot("value-while-running");
    const size_t answer = running.find("(int) ");
    ASSERT_NE(answer, std::string::npos) << running;
    EXPECT_NE(running.find(RunningNote, answer), std::string::npos) << running << See("no-running-note");
    const std::string stopped = Command({"ESC", "? counter"});
    const size_t value = stopped.rfind("(int) ");
    ASSERT_NE(value, std::string::npos) << stopped;
    EXPECT_EQ(stopped.find(TargetRuns, value), std::string::npos) << stopped;
}

}  // namespace
}  // namespace e2e
