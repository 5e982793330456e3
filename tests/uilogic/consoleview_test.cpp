// What the console windows show of the core's text screen, without a window:
// the command pane's rows after commands, the code pane's rows and the caret
// after a program is loaded, and the band a window draws for changed cells.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/codeview.h"
#include "core/guiprotocol.h"
#include "core/keyboard.h"
#include "base/strings.h"
#include "hostlib/corehost.h"
#include "hostlib/enginereads.h"
#include "tests/core/dwarfprogram.h"
#include "tests/core/workdir.h"
#include "uilogic/consoleview.h"

namespace {

class ConsoleViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        work = std::make_unique<ScopedWorkDir>("delvaro_consoleview_");
        HostStartCore("");
        ASSERT_TRUE(CoreWaitsForInput());
    }
    void TearDown() override {
        HostShutdown();
        work.reset();
    }
    // The rows a pane shows, as UTF-8.
    static std::vector<std::string> PaneRows(bool codePane) {
        std::vector<std::string> rows;
        const int count = codePane ? CommandPaneFirstRow() - 2 : TextScreenRows() - CommandPaneFirstRow();
        for (int r = 0; r < count; ++r) rows.push_back(Cp932ToUtf8(ConsoleRowText(codePane, r).c_str()));
        return rows;
    }
    static std::string Joined(const std::vector<std::string>& rows) {
        std::string all;
        for (const std::string& r : rows) all += "[" + r + "]\n";
        return all;
    }
    std::unique_ptr<ScopedWorkDir> work;
};

}  // namespace

// The command pane's rows are the session as typed and answered, the prompt
// last with the caret after it; the code pane shows no caret then.
TEST_F(ConsoleViewTest, TheCommandPaneShowsTheCommandsTheirResultsAndTheCaretAfterThePrompt) {
    HostTypeLine("? 1+2");
    const std::vector<std::string> rows = PaneRows(false);
    ASSERT_GE(rows.size(), 3u) << Joined(rows);
    const size_t n = rows.size();
    EXPECT_EQ(rows[n - 3], ">? 1+2") << Joined(rows);
    EXPECT_EQ(rows[n - 2], "(int) 3 (0x3)") << Joined(rows);
    EXPECT_EQ(rows[n - 1], ">") << Joined(rows);
    const ConsoleCaret command = ConsoleCaretCell(false, GuiInputEvent.CaretColumn, GuiInputEvent.CaretRow);
    EXPECT_EQ(command.Column, 1);
    EXPECT_EQ(command.Row, n - 1);
    const ConsoleCaret code = ConsoleCaretCell(true, GuiInputEvent.CaretColumn, GuiInputEvent.CaretRow);
    EXPECT_EQ(code.Column, NoCaretCell);
    EXPECT_EQ(code.Row, NoCaretCell);
}

// A loaded program's code: the pane's rows start below its heading, and with
// the cursor in the code view the caret stands on the cursor's row there
// (and in no row of the command pane).
TEST_F(ConsoleViewTest, TheCodePaneShowsTheProgramBelowItsHeadingAndTheCaretOnTheCursorRow) {
    CopyDwarfProgram(work->Dir);
    HostTypeLine("L " + (work->Dir / "dwarf_classic.elf").string());
    const std::vector<std::string> rows = PaneRows(true);
    ASSERT_GE(rows.size(), 4u) << Joined(rows);
    EXPECT_EQ(rows[0], "_start:") << Joined(rows);
    EXPECT_EQ(rows[1], "00000000 1E40FEE0    MOVHI   FEE0,r0,r3") << Joined(rows);
    EXPECT_EQ(rows[3], "00000008 FF8000EC    JARL    F4 _main ,r31") << Joined(rows);
    ToggleCodeFocus();
    HostRunCore();
    ASSERT_TRUE(CodeViewHasCursor());
    const ConsoleCaret code = ConsoleCaretCell(true, GuiInputEvent.CaretColumn, GuiInputEvent.CaretRow);
    EXPECT_EQ(code.Row, CodeCursorRow - 1);
    EXPECT_NE(code.Column, NoCaretCell);
    EXPECT_EQ(ConsoleCaretCell(false, GuiInputEvent.CaretColumn, GuiInputEvent.CaretRow).Row, NoCaretCell);
    // The caret's row is the row the pane shows there.
    EXPECT_EQ(ConsoleRowText(true, code.Row), ConsoleRowText(true, CodeCursorRow - 1));
}

// Rows copied at a window's width are that many cells each, blank cells
// included and nothing ended; at the full width each ends before its blanks.
TEST_F(ConsoleViewTest, RowsCopiedAtAWidthKeepTheirBlanksAtFullWidthTheyEndBeforeThem) {
    HostTypeLine("? 1+2");
    const int last = TextScreenRows() - CommandPaneFirstRow() - 1;
    char text[3 * 12];
    uint8_t attrs[3 * 12];
    ConsoleRows(false, text, attrs, last - 2, last + 1, 12);
    EXPECT_EQ(std::string(text, 12), ">? 1+2      ");
    EXPECT_EQ(std::string(text + 12, 12), "(int) 3 (0x3");
    EXPECT_EQ(std::string(text + 24, 12), ">           ");
    for (uint8_t a : attrs) EXPECT_EQ(a, ConsoleCellAt(false, 0, last).Attr);
    EXPECT_EQ(ConsoleRowText(false, last - 1), "(int) 3 (0x3)");
    // Beyond the screen's rows a window shows blanks.
    EXPECT_EQ(ConsoleRowText(false, 200), "");
    const ConsoleCell outside = ConsoleCellAt(false, 0, 200);
    EXPECT_EQ(outside.Char, ' ');
    EXPECT_EQ(outside.Attr, 7);
}

// The band of changed cells a window draws: the code pane's rows below its
// heading and above the command pane, the command pane's from its first row,
// columns up to the window's visible ones.
TEST_F(ConsoleViewTest, TheBandDrawnForChangedCellsStaysInsideThePaneAndTheVisibleColumns) {
    const int rows = TextScreenRows(), split = CommandPaneFirstRow();
    ASSERT_EQ(rows, 20);
    ASSERT_EQ(split, 10);
    struct Case {
        const char* Name;
        bool CodePane;
        int Left, Top, Right, Bottom, Visible;
        ConsoleBand Band;
    } const cases[] = {
        {"the whole screen, code", true, 0, 0, 200, 20, 50, {0, 8, 0, 50}},
        {"the whole screen, command", false, 0, 0, 200, 20, 50, {0, 10, 0, 50}},
        {"the code heading only", true, 0, 0, 80, 1, 80, {0, 0, 0, 0}},
        {"the command pane's heading row, code", true, 0, 9, 80, 10, 80, {0, 0, 0, 0}},
        {"command rows, code", true, 0, 10, 80, 20, 80, {0, 0, 0, 0}},
        {"code rows, command", false, 0, 1, 80, 9, 80, {0, 0, 0, 0}},
        {"a cell of the code", true, 4, 3, 5, 4, 80, {2, 1, 4, 5}},
        {"a cell of the command", false, 4, 12, 5, 13, 80, {2, 1, 4, 5}},
        {"left of the visible columns' end", false, 60, 10, 90, 20, 70, {0, 10, 60, 70}},
        {"right of the visible columns", false, 70, 10, 90, 20, 70, {0, 0, 0, 0}},
        {"below the screen", false, 0, 20, 80, 30, 80, {0, 0, 0, 0}},
        {"through the screen's end", false, 0, 15, 80, 30, 80, {5, 5, 0, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const ConsoleBand b = ConsoleDirtyBand(c.CodePane, c.Left, c.Top, c.Right, c.Bottom, c.Visible);
        EXPECT_EQ(b.Rows, c.Band.Rows);
        if (b.Rows == 0 || c.Band.Rows == 0) continue;
        EXPECT_EQ(b.FirstWindowRow, c.Band.FirstWindowRow);
        EXPECT_EQ(b.Left, c.Band.Left);
        EXPECT_EQ(b.Right, c.Band.Right);
    }
}
