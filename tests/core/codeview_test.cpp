// The code view through the test host: the DWARF test program is loaded with
// the L command and run to an address; the code region of the text screen
// shows its disassembly or its source with the PC row marked, the scroll
// events move it, and a click in the mark area toggles a break point.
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
#include "core/keyboard.h"
#include "hostlib/corehost.h"
#include "proginfo/sourcefiles.h"
#include "proginfo/watches.h"
#include "target/breakpoints.h"
#include "tests/core/dwarfprogram.h"
#include "tests/core/workdir.h"

namespace fs = std::filesystem;

namespace {

// The lines of a file of the fixture folder, 1-based (entry 0 empty).
std::vector<std::string> FixtureLines(const char* name) {
    std::ifstream in(DwarfProgramDir() / name);
    std::vector<std::string> lines(1);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// The head of a source row: the line number in four digits and the bar.
std::string LineHead(int line) {
    char head[16];
    std::snprintf(head, sizeof head, "%04d|", line);
    return head;
}

class CodeViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        work = std::make_unique<ScopedWorkDir>("delvaro_codeview_");
        CopyDwarfProgram(work->Dir);
        ResetSourceFiles();
        HostStartCore("");
        ASSERT_TRUE(CoreWaitsForInput());
        HostTypeLine("L " + (work->Dir / "dwarf_classic.elf").string());
        ASSERT_NE(HostCommandOutput().find("Complete"), std::string::npos) << HostCommandOutput();
    }
    void TearDown() override {
        HostShutdown();
        ResetSourceFiles();
        work.reset();
    }
    // Runs from the start to the address (hexadecimal text).
    void RunTo(const std::string& address) {
        HostTypeLine("G =0," + address);
        ASSERT_TRUE(CoreWaitsForInput());
    }
    void SourceMode() {
        HostKey(EvSourceView);
        ASSERT_EQ(CodeViewMode, 2);
    }
    // An event sent by the code window.
    void CodeEvent(uint16_t code) {
        GuiInputEvent.WindowKind = KindCode;
        HostKey(code);
    }
    int FirstRow() const { return 1; }
    int LastRow() const { return TextScreen.LastCodeRow - 1; }
    std::string Row(int r) { return HostScreenRow(r); }
    // The row showing the text at its start, 0 when none.
    int RowStartingWith(const std::string& text) {
        for (int r = FirstRow(); r <= LastRow(); ++r)
            if (Row(r).rfind(text, 0) == 0) return r;
        return 0;
    }
    // Every cell of the row up to the window's width has the attribute.
    bool RowHasAttribute(int row, int attribute) {
        for (int c = 0; c < 80; ++c)
            if (ReadCellAttribute(c, row) != attribute) return false;
        return true;
    }
    std::string Screen() {
        std::string s;
        for (int r = FirstRow(); r <= LastRow(); ++r)
            s += std::to_string(r) + " [" + std::to_string(ReadCellAttribute(10, r)) + "] " + Row(r) + "\n";
        return s;
    }
    std::unique_ptr<ScopedWorkDir> work;
};

TEST_F(CodeViewTest, StopShowsDisassemblyWithSourceRowAndMarksOnlyThePcInstruction) {
    RunTo("30");
    const int pc = RowStartingWith("00000030 ");
    ASSERT_GT(pc, FirstRow()) << Screen();
    // The line's source row stands right above the PC's instruction.
    EXPECT_EQ(Row(pc - 1), "DWTYPES.C:0039:    int sum = a + b;") << Screen();
    EXPECT_TRUE(RowHasAttribute(pc, AttrPcRow)) << Screen();
    for (int r = FirstRow(); r <= LastRow(); ++r)
        if (r != pc) { EXPECT_FALSE(RowHasAttribute(r, AttrPcRow)) << r << "\n" << Screen(); }
    EXPECT_EQ(Row(pc), "00000030 571D0000    LD.B    0[r29],r10") << Screen();
    // A labelled address with a source line: label, source, instruction.
    EXPECT_EQ(RunCoreService("_main", SvcCodeLine), 0);
    EXPECT_EQ(Row(FirstRow()), "_main:") << Screen();
    EXPECT_EQ(Row(FirstRow() + 1), "DWTYPES.C:0060:{") << Screen();
    EXPECT_EQ(Row(FirstRow() + 2).substr(0, 9), "000000F4 ") << Screen();
}

TEST_F(CodeViewTest, SourceModeShowsTheFileWithThePcLineMarked) {
    RunTo("30");
    SourceMode();
    const std::vector<std::string> lines = FixtureLines("dwtypes.c");
    // The PC's line stands a third of the region down.
    const int rows = LastRow() - FirstRow() + 1;
    const int top = 39 - rows / 3;
    for (int r = FirstRow(); r <= LastRow(); ++r) {
        EXPECT_EQ(Row(r), LineHead(top + r - FirstRow()) + lines[top + r - FirstRow()]) << Screen();
        EXPECT_EQ(ReadCellAttribute(0, r) == AttrPcRow, top + r - FirstRow() == 39) << r << "\n" << Screen();
    }
    // Back to disassembly at the PC.
    HostKey(EvDisassemblyView);
    EXPECT_EQ(CodeViewMode, 1);
    EXPECT_GT(RowStartingWith("00000030 "), 0) << Screen();
}

TEST_F(CodeViewTest, ScrollEventsMoveTheSourceView) {
    RunTo("30");
    SourceMode();
    const int rows = LastRow() - FirstRow() + 1;
    const int lineCount = static_cast<int>(FixtureLines("dwtypes.c").size()) - 1;
    struct Case {
        const char* What;
        uint16_t Event;
        int Top;   // first shown line afterwards
    };
    const int start = 39 - rows / 3;
    const Case cases[] = {
        {"line down (the cursor goes to the last row first)", EvLineDown, start + 1},
        {"line up (the cursor goes to the first row first)", EvLineUp, start},
        {"page down", EvPageDown, start + rows},
        {"page up", EvPageUp, start},
        {"bottom", EvBottom, lineCount - rows + 2},
        {"top", EvTop, 1},
    };
    for (const Case& c : cases) {
        CodeEvent(c.Event);
        EXPECT_EQ(Row(FirstRow()).substr(0, 5), LineHead(c.Top)) << c.What << "\n" << Screen();
    }
    // At the bottom the file's last line carries the end mark.
    CodeEvent(EvBottom);
    EXPECT_NE(Row(LastRow() - 1).find("[EOF]"), std::string::npos) << Screen();
    EXPECT_EQ(Row(LastRow()), "") << Screen();
}

TEST_F(CodeViewTest, ScrollEventsMoveTheDisassemblyView) {
    RunTo("30");
    EXPECT_EQ(RunCoreService("22", SvcCodeLine), 0);
    ASSERT_EQ(Row(FirstRow()).substr(0, 9), "00000022 ") << Screen();
    const std::string second = Row(FirstRow() + 1);
    // Line down scrolls by one row.
    CodeEvent(EvLineDown);
    EXPECT_EQ(Row(FirstRow()), second) << Screen();
    // Line up on the first row backs up by one row: 0x22 again, then the
    // 4-byte instruction before it.
    CodeEvent(EvLineUp);
    EXPECT_EQ(Row(FirstRow()).substr(0, 9), "00000022 ") << Screen();
    CodeEvent(EvLineUp);
    EXPECT_EQ(Row(FirstRow()).substr(0, 17), "0000001E EF630001") << Screen();
    // Page down continues after the last row; page up comes back.
    const std::string last = Row(LastRow());
    CodeEvent(EvPageDown);
    EXPECT_NE(Row(FirstRow()), last) << Screen();
    EXPECT_GT(std::stoul(Row(FirstRow()).substr(0, 8), nullptr, 16), std::stoul(last.substr(0, 8), nullptr, 16))
        << Screen();
    CodeEvent(EvPageUp);
    EXPECT_EQ(Row(FirstRow()).substr(0, 9), "0000001E ") << Screen();
}

TEST_F(CodeViewTest, ClickInTheMarkAreaTogglesABreakPoint) {
    RunTo("30");
    struct Case {
        const char* What;
        bool Source;
        const char* RowStart;   // the row clicked
        uint32_t Address;       // of its break point
    };
    const Case cases[] = {
        {"disassembly row", false, "00000038 ", 0x38},
        {"source line", true, "0041|", 0x42},
    };
    for (const Case& c : cases) {
        if (c.Source) SourceMode();
        const int row = RowStartingWith(c.RowStart);
        ASSERT_GT(row, 0) << c.What << "\n" << Screen();
        GuiRequest.ClickColumn = 2;
        GuiRequest.ClickRow = static_cast<uint16_t>(row);
        CodeEvent(EvMouseClick);
        EXPECT_TRUE(EnabledBreakAt(c.Address)) << c.What;
        EXPECT_EQ(ReadCellAttribute(10, row), AttrBreakRow) << c.What << "\n" << Screen();
        GuiRequest.ClickColumn = 2;
        GuiRequest.ClickRow = static_cast<uint16_t>(row);
        CodeEvent(EvMouseClick);
        EXPECT_FALSE(EnabledBreakAt(c.Address)) << c.What;
        EXPECT_EQ(ReadCellAttribute(10, row), AttrNormal) << c.What << "\n" << Screen();
    }
    // A source line without code has no address: status code 3.
    const int blank = RowStartingWith("0040|");
    ASSERT_GT(blank, 0) << Screen();
    CoreHost.StatusWords.clear();
    GuiRequest.ClickColumn = 1;
    GuiRequest.ClickRow = static_cast<uint16_t>(blank);
    CodeEvent(EvMouseClick);
    EXPECT_EQ(BreakPointTable.Count, 0);
    EXPECT_EQ(CoreHost.StatusWords, std::vector<uint16_t>{0x8000 + 3 + 21});
}

TEST_F(CodeViewTest, GoToTheCursorRunsToTheCursorLine) {
    RunTo("30");
    SourceMode();
    const int row = RowStartingWith("0042|");
    ASSERT_GT(row, 0) << Screen();
    GuiRequest.ClickColumn = 8;
    GuiRequest.ClickRow = static_cast<uint16_t>(row);
    CodeEvent(EvMouseClick);   // the cursor to that line
    ASSERT_EQ(CodeCursorRow, row);
    HostKey(0x68);             // f·7: go to the cursor
    EXPECT_EQ(ReadCellAttribute(10, RowStartingWith("0042|")), AttrPcRow) << Screen() << HostCommandOutput();
    EXPECT_EQ(BreakPointTable.Count, 0);
}

TEST_F(CodeViewTest, WordSelectionOnTheCursorRowEndsInAWatchAnInspectionOrNothing) {
    RunTo("30");
    SourceMode();
    const int row = RowStartingWith("0041|");   // "        int inner_local = sum * 2;"
    ASSERT_GT(row, 0) << Screen();
    constexpr int SumColumn = 5 + 26;            // "sum" after the mark area
    // Ctrl+f·8 starts the selection on the word at the cursor.
    auto startSelection = [&] {
        GuiRequest.ClickColumn = SumColumn + 1;
        GuiRequest.ClickRow = static_cast<uint16_t>(row);
        CodeEvent(EvMouseClick);
        ASSERT_EQ(CodeCursorRow, row);
        HostKey(0x69, ModCtrl);
        ASSERT_TRUE(CoreWaitsForInput());
    };
    auto selected = [&] {
        std::string columns;
        for (int c = 0; c < 80; ++c)
            if (ReadCellAttribute(c, row) == AttrPcRow) columns += std::to_string(c) + " ";
        return columns;
    };
    const std::string sum = std::to_string(SumColumn) + " " + std::to_string(SumColumn + 1) + " " +
                            std::to_string(SumColumn + 2) + " ";
    const int before = ReadCellAttribute(SumColumn, row);

    // Right takes the next characters in, Left gives them back; ESC ends
    // with the row as it was and nothing added.
    startSelection();
    EXPECT_EQ(selected(), sum) << Screen();
    HostKey(0x3C);
    HostKey(0x3C);
    EXPECT_EQ(selected(), sum + std::to_string(SumColumn + 3) + " " + std::to_string(SumColumn + 4) + " ");
    HostTypeChar(27);
    EXPECT_EQ(selected(), "");
    EXPECT_EQ(ReadCellAttribute(SumColumn, row), before);
    EXPECT_EQ(WatchTable.Count, 0);

    // "W": the selection becomes a watch; one character always stays selected.
    startSelection();
    HostKey(0x3C);
    for (int i = 0; i < 5; ++i) HostKey(0x3B);
    EXPECT_EQ(selected(), std::to_string(SumColumn) + " ");
    HostKey(0x3C);
    HostKey(0x3C);
    HostTypeChar('w');
    ASSERT_EQ(WatchTable.Count, 1);
    char line[256];
    FormatWatchLine(line, 0);
    EXPECT_NE(std::string(line).find("sum"), std::string::npos) << line;
    EXPECT_EQ(selected(), "");

    // "I": the selection's value is shown in the command window.
    CoreHost.CommandOutput.clear();
    startSelection();
    HostTypeChar('I');
    EXPECT_NE(HostCommandOutput().find("sum = "), std::string::npos) << HostCommandOutput();
    EXPECT_TRUE(CoreWaitsForInput());
}

TEST_F(CodeViewTest, MissingSourceFileIsReportedAndItsLinesShowEmpty) {
    RunTo("30");
    fs::remove(work->Dir / "dwtypes.c");
    CoreHost.StatusWords.clear();
    CoreHost.StatusTexts.clear();
    SourceMode();
    // The status text names the file.
    EXPECT_EQ(CoreHost.StatusWords, std::vector<uint16_t>{0x4000}) << Screen();
    ASSERT_EQ(CoreHost.StatusTexts.size(), 1u);
    EXPECT_EQ(CoreHost.StatusTexts[0].find("ソースファイルがオープンできません: "), 0u) << CoreHost.StatusTexts[0];
    EXPECT_NE(strcasestr(CoreHost.StatusTexts[0].c_str(), "dwtypes.c"), nullptr) << CoreHost.StatusTexts[0];
    const int pc = RowStartingWith("0039|");
    ASSERT_GT(pc, 0) << Screen();
    EXPECT_EQ(Row(pc), "0039|");
    EXPECT_EQ(ReadCellAttribute(0, pc), AttrPcRow);
    // The debugger goes on.
    CoreHost.CommandOutput.clear();
    EXPECT_TRUE(HostTypeLine("VER"));
    EXPECT_NE(HostCommandOutput().find("DELVARO"), std::string::npos);
}

TEST_F(CodeViewTest, ViewHistoryKeepsTheLast32Positions) {
    RunTo("30");
    HostTypeLine("T 40");   // every step shows the PC and records the position
    ASSERT_TRUE(CoreWaitsForInput());
    int older = 0;
    while (StepViewHistory(0)) ++older;
    EXPECT_EQ(older, CodeViewHistorySize - 1);
    // The oldest position kept shows its marked row as selected.
    EXPECT_EQ(ReadCellAttribute(10, TextScreen.SelectedRow), AttrSelected) << Screen();
    int newer = 0;
    while (StepViewHistory(1)) ++newer;
    EXPECT_EQ(newer, CodeViewHistorySize - 1);
    EXPECT_GT(RowStartingWith("0000"), 0) << Screen();
}

TEST_F(CodeViewTest, BacktraceJumpShowsTheAddressOrTheFileLine) {
    RunTo("30");
    // The ":" in column 20 and the character after it read as "0x".
    std::string line = "  main()";
    line.resize(19, ' ');
    JumpToBacktraceLine((line + ":000000F4").c_str());
    EXPECT_EQ(Row(FirstRow()), "_main:") << Screen();
    SourceMode();
    JumpToBacktraceLine("DWTYPES.C:63 main");
    const int row = RowStartingWith("0063|");
    EXPECT_EQ(row, CodeCursorRow) << Screen();
    EXPECT_EQ(row - FirstRow(), (LastRow() - FirstRow() + 1) / 3) << Screen();
}

}  // namespace
