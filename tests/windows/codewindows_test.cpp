// The code and command windows of the windowed program: the scroll-back of
// the command window, the code view's find, its rows as they are redrawn and
// the two code windows sharing the one code pane.
#include <gtest/gtest.h>

#include <QDir>
#include <QWheelEvent>
#include <QTest>
#include <cstring>
#include <string>
#include <vector>

#include "base/report.h"
#include "base/textscreen.h"
#include "core/codeview.h"
#include "hostlib/enginewrites.h"
#include "proginfo/varlists.h"
#include "proginfo/watches.h"
#include "qtbase/dialogbase.h"
#include "resources/messages.h"
#include "shell/menus.h"
#include "tests/windows/framefixture.h"
#include "windows/listwindow.h"
#include "windows/windowdialogs.h"

namespace {

// Every line the scroll-back holds, as the command window's view reads it.
std::vector<std::string> ScrollbackLines() {
    std::vector<std::string> lines;
    const uint16_t focus = CodeFocus;
    CodeFocus = 0;
    char text[1024];
    for (int line = 0; line <= Scrollback.TotalLines; ++line) {
        GetViewLineText(0, text, line);
        lines.emplace_back(text);
    }
    CodeFocus = focus;
    return lines;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& l : lines)
        if (l == text) return true;
    return false;
}

}  // namespace

using CodeWindowsTest = FrameTest;

// The first command typed after the start is kept in the scroll-back as it
// was typed, right after its prompt, and so is every later one.
TEST_F(CodeWindowsTest, TheFirstCommandTypedStaysInTheScrollBack) {
    StartFrame();
    TypeLine("? 1+2");
    TypeLine("? 3+4");
    const std::vector<std::string> lines = ScrollbackLines();
    std::string all;
    for (const std::string& l : lines) all += "[" + l + "]\n";
    EXPECT_TRUE(HasLine(lines, ">? 1+2")) << all;
    EXPECT_TRUE(HasLine(lines, ">? 3+4")) << all;
    // The view drawn anew from the scroll-back (a new size) shows it too.
    WindowTable[KindCommand]->resize(WindowTable[KindCommand]->size() + QSize(0, 40));
    EXPECT_TRUE(WaitUntil([] { return HasLine(HostCommandRows(), ">? 1+2"); }, "the command in the new view")) << all;
}

namespace {

// The rows of the code pane whose mark area shows the cursor's mark.
std::vector<int> CursorMarkRows() {
    std::vector<int> rows;
    for (int row = 1; row < TextScreen.LastCodeRow; ++row)
        if (TextScreen.Cells[row * ScreenRowBytes + 1] == AttrMarkCursor) rows.push_back(row);
    return rows;
}

}  // namespace

// F4 in the code window: the cursor goes to the row found, with its red mark
// (source) and the caret; no mark stays behind on the row it left.
TEST_F(CodeWindowsTest, AFindMovesTheCursorItsMarkAndTheCaretToTheRowFound) {
    StartFrame();
    // The shell's find dialog, shown over the window; the pattern typed in.
    std::string pattern;
    DialogDriver = [&](QDialog* d) {
        auto* find = dynamic_cast<FindDialog*>(d);
        ASSERT_NE(find, nullptr);
        find->Text->setEditText(QString::fromStdString(pattern));
        find->CmOk();
    };
    TypeLine("G main");
    ASSERT_TRUE(WaitForCommandText("_main()"));
    Focus(KindCode);
    auto* code = static_cast<TCODEWindow*>(WindowTable[KindCode]);
    QWidget* canvas = CanvasOf(KindCode);
    for (const char* view : {"source", "disassembly"}) {
        SCOPED_TRACE(view);
        if ((view[0] == 's') != (CodeViewMode == 2)) QTest::keyClick(canvas, Qt::Key_F3);
        const uint16_t mode = view[0] == 's' ? 2 : 1;
        ASSERT_TRUE(WaitUntil([&] { return CodeViewMode == mode; }, "the view"));
        const uint16_t before = CodeCursorRow;
        if (CodeViewMode == 2) { ASSERT_EQ(CursorMarkRows(), std::vector<int>{before}); }
        pattern = view[0] == 's' ? "checksum" : "JARL";
        QTest::keyClick(canvas, Qt::Key_F4);
        // The frame comes back to the front after the dialog, as a window
        // manager brings it.
        QApplication::setActiveWindow(canvas->window());
        ASSERT_TRUE(WaitUntil([&] { return CaretWindow == code; }, "the caret back in the code window"));
        char row[ScreenColumns + 1];
        ScreenRowText(CodeCursorRow, row);
        std::string pane;
        for (int r = 1; r < TextScreen.LastCodeRow; ++r) pane += HostScreenRow(r) + "\n";
        ASSERT_NE(std::strstr(row, pattern.c_str()), nullptr) << row << " at " << CodeCursorRow << " from " << before << "\n" << pane;
        EXPECT_NE(CodeCursorRow, before);
        if (CodeViewMode == 2) { EXPECT_EQ(CursorMarkRows(), std::vector<int>{CodeCursorRow}); }
        EXPECT_EQ(code->CaretRow, CodeCursorRow - 1);
        EXPECT_EQ(code->CaretCol, CodeCaretColumn());
        // The next move starts from the row found.
        const uint16_t found = CodeCursorRow;
        QTest::keyClick(canvas, Qt::Key_Down);
        EXPECT_EQ(CodeCursorRow, found + 1);
        EXPECT_EQ(code->CaretRow, found);
        if (CodeViewMode == 2) { EXPECT_EQ(CursorMarkRows(), std::vector<int>{found + 1}); }
    }
    DialogDriver = nullptr;
}

namespace {

// The example's project with the second code window shown beside the first.
std::string TwinProject() {
    std::string project = ReadBytes(std::filesystem::path(EXAMPLES_DIR) / "DLVV850E2T.ZPJ");
    const std::string minimized = "Code1 Window=[760,0,990,400],1,";
    const size_t at = project.find(minimized);
    if (at != std::string::npos) project.replace(at, minimized.size(), "Code1 Window=[760,0,990,400],0,");
    return project;
}

}  // namespace

// What a code window shows: its rows as it paints them.
std::vector<std::string> ShownRows(TCODEWindow* w) {
    std::vector<std::string> rows;
    for (int r = 0; r < w->VisibleRows; ++r) {
        w->GetScreenLine(r);
        std::string row(LineText);
        row = row.substr(0, w->VisibleCols);
        row.erase(row.find_last_not_of(' ') + 1);
        rows.push_back(row);
    }
    return rows;
}

// The two code windows share the one code pane: the current one shows it, the
// other what it showed when it stopped being current. Clicking into the other
// one makes it current without moving either view; a new PC outside the
// function the first window is fixed to goes to the second, and back again.
TEST_F(CodeWindowsTest, TheTwinCodeWindowsShowThePaneAndTheirSnapshots) {
    StartFrame(TwinProject());
    auto* code = static_cast<TCODEWindow*>(WindowTable[KindCode]);
    auto* code1 = static_cast<TCODEWindow*>(WindowTable[KindCode1]);
    ASSERT_FALSE(code1->Minimized);
    EXPECT_EQ(code1->windowTitle().toStdString(), "コード-1");
    TypeLine("G main");
    ASSERT_TRUE(WaitForCommandText("_main()"));
    ASSERT_EQ(CurrentCodeWindow, code);
    EXPECT_EQ(ShownRows(code)[0], "_main:");

    // Into the second window: it shows the pane, still at main; the first
    // keeps what it showed.
    QTest::mouseClick(CanvasOf(KindCode1), Qt::LeftButton, {}, QPoint(30, 2 * code1->LineHeight + 2));
    ASSERT_TRUE(WaitUntil([&] { return CurrentCodeWindow == code1; }, "the second window's turn"));
    EXPECT_EQ(ShownRows(code)[0], "_main:");
    const std::vector<std::string> second = ShownRows(code1);
    EXPECT_EQ(second[0], "_main:");
    EXPECT_EQ(code1->windowTitle().toStdString(), "コード-1");
    // Every row of the second window is a row of the code pane, none of the
    // command window below it.
    for (const std::string& row : second) EXPECT_EQ(row.find("PC:"), std::string::npos) << row;

    // Back into the first: the second keeps its rows.
    QTest::mouseClick(CanvasOf(KindCode), Qt::LeftButton, {}, QPoint(30, 2 * code->LineHeight + 2));
    ASSERT_TRUE(WaitUntil([&] { return CurrentCodeWindow == code; }, "the first window's turn"));
    EXPECT_EQ(ShownRows(code1), second);

    // The first window fixed to main: a stop in fill_path shows in the second,
    // the return to main in the first again.
    Focus(KindCode);
    ASSERT_TRUE(code->QueryCommand(452).Enabled);
    code->DoCommand(452);
    EXPECT_EQ(code->FixMode, 2);
    EXPECT_EQ(code1->FixMode, 0x8002);
    TypeLine("G fill_path");
    WaitForStop();
    EXPECT_TRUE(WaitUntil([&] { return CurrentCodeWindow == code1; }, "the stop in the second window"));
    EXPECT_EQ(ShownRows(code1)[0], "_fill_path:");
    EXPECT_EQ(ShownRows(code)[0], "_main:");
    const QString dir = QString::fromUtf8(BUILD_DIR) + "/screenshots";
    QDir().mkpath(dir);
    EXPECT_TRUE(Frame->FrameWidget()->grab().save(dir + "/twin_code_windows.png"));
    TypeLine("G @");
    WaitForStop();
    EXPECT_TRUE(WaitUntil([&] { return CurrentCodeWindow == code; }, "the stop in the first window"));
    EXPECT_EQ(ShownRows(code1)[0], "_fill_path:");
}

namespace {

// The code pane's rows, each its text and its cells' attributes.
std::vector<std::string> PaneCells(int rows) {
    std::vector<std::string> pane;
    for (int r = 1; r <= rows && r < TextScreen.LastCodeRow; ++r) {
        std::string row = HostScreenRow(r) + " |";
        for (int c = 0; c < 40; ++c) row += "0123456789ABCDEF"[TextScreen.Cells[r * ScreenRowBytes + c * 2 + 1] & 15];
        pane.push_back(row);
    }
    return pane;
}

}  // namespace

// The disassembly's rows look the same whoever draws them: the core after a
// stop or a switch of the view, or a service after a new size. A source row
// of the file's last line is one row among the instructions, without the end
// mark of a listing.
TEST_F(CodeWindowsTest, DisassemblyRowsAreDrawnAlikeAndWithoutTheEndMark) {
    StartFrame();
    TypeLine("G main");
    ASSERT_TRUE(WaitForCommandText("_main()"));
    Focus(KindCode);
    QWidget* canvas = CanvasOf(KindCode);
    ASSERT_EQ(CodeViewMode, 1);
    const int rows = TextScreen.LastCodeRow - 2;
    const std::vector<std::string> atStop = PaneCells(rows);
    // Switched to the source and back.
    QTest::keyClick(canvas, Qt::Key_F3);
    QTest::keyClick(canvas, Qt::Key_F3);
    ASSERT_TRUE(WaitUntil([] { return CodeViewMode == 1; }, "the disassembly again"));
    EXPECT_EQ(PaneCells(rows), atStop);
    // Drawn anew by the layout service.
    WindowTable[KindCode]->resize(WindowTable[KindCode]->size() + QSize(0, 40));
    EXPECT_TRUE(WaitUntil([&] { return PaneCells(rows) == atStop; }, "the same rows after the new size"));

    // The source view's cursor on the file's last line, then the disassembly
    // from the cursor.
    QTest::keyClick(canvas, Qt::Key_F3);
    ASSERT_TRUE(WaitUntil([] { return CodeViewMode == 2; }, "the source view"));
    for (int i = 0; i < 20 && CodeView.RowTable[CodeCursorRow] < 49; ++i) QTest::keyClick(canvas, Qt::Key_Down);
    ASSERT_EQ(CodeView.RowTable[CodeCursorRow], 49u);
    QTest::keyClick(canvas, Qt::Key_F3, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil([] { return CodeViewMode == 1; }, "the disassembly from the cursor"));
    std::string last;
    for (const std::string& row : PaneCells(TextScreen.LastCodeRow - 2))
        if (row.rfind("SAMPLE.C:0049:", 0) == 0) last = row;
    ASSERT_FALSE(last.empty());
    EXPECT_EQ(last.find("[EOF]"), std::string::npos) << last;
}

// A reload (再ﾛｰﾄﾞ) writes the program's bytes into the target again and keeps
// its symbols, so the watches on them stay; loading a program deletes every
// watch.
TEST_F(CodeWindowsTest, AReloadKeepsTheWatchesALoadDeletesThem) {
    StartFrame();
    TypeLine("W counter");
    TypeLine("W checksum");
    ASSERT_EQ(WatchTable.Count, 2);
    auto* watch = dynamic_cast<TSubWindow*>(WindowTable[KindWatch]);
    ASSERT_NE(watch, nullptr);
    FrameCommands->Command(CmFileReload);
    Rest();
    EXPECT_EQ(WatchTable.Count, 2) << Boxes();
    watch->UpdateList(1);
    EXPECT_EQ(watch->ItemCount, 2u);
    char line[LineBufferSize] = {};
    watch->GetLine(RowSearch, 0, line);
    EXPECT_NE(std::strstr(line, "counter"), nullptr) << line;
    // The load of the frame and the L command: no watch is left.
    EXPECT_TRUE(FrameCommands->LoadProgram("SAMPLE.ELF", false));
    EXPECT_TRUE(WaitUntil([] { return WatchTable.Count == 0; }, "no watch left"));
    TypeLine("W counter");
    ASSERT_EQ(WatchTable.Count, 1);
    TypeLine("L SAMPLE.ELF");
    WaitForStop();
    EXPECT_EQ(WatchTable.Count, 0);
}

namespace {

// The line numbers ("0041") of the rows of a code window, as it paints them,
// whose cells carry an attribute: the PC's bar (0x60), a break point (15).
std::vector<std::string> LinesWith(TCODEWindow* w, uint8_t attr) {
    std::vector<std::string> lines;
    for (int r = 0; r < w->VisibleRows; ++r) {
        const int n = w->GetScreenLine(r);
        for (int c = 0; c < n; ++c)
            if (LineAttr[c] == attr) {
                lines.emplace_back(LineText, std::min(n, 4));
                break;
            }
    }
    return lines;
}

using Lines = std::vector<std::string>;

// The pixels of a window's canvas as it shows them.
QImage Shown(TCODEWindow* w) { return w->Canvas->grab().toImage(); }

}  // namespace

// The second code window restored from its icon takes the live pane with its
// bars; F10 pressed there moves the PC in it, while the first keeps what it
// showed (its PC bar and break point included) and shows the live PC again
// when it is clicked into.
TEST_F(CodeWindowsTest, TheSecondCodeWindowFromItsIconShowsTheLivePaneWhereTheInputGoes) {
    StartFrame();
    auto* code = static_cast<TCODEWindow*>(WindowTable[KindCode]);
    auto* code1 = static_cast<TCODEWindow*>(WindowTable[KindCode1]);
    ASSERT_TRUE(code1->Minimized);
    TypeLine("G main");
    ASSERT_TRUE(WaitForCommandText("_main()"));
    TypeLine("BP .44");
    Focus(KindCode);
    QTest::keyClick(CanvasOf(KindCode), Qt::Key_F3);
    ASSERT_TRUE(WaitUntil([] { return CodeViewMode == CodeViewSource; }, "the source view"));
    ASSERT_EQ(LinesWith(code, AttrPcRow), Lines{"0040"});
    ASSERT_EQ(LinesWith(code, AttrBreakRow), Lines{"0044"});

    // From its icon, as its button on the window bar brings it.
    ActivateDebugWindow(KindCode1);
    EXPECT_TRUE(WaitUntil([&] { return !code1->Minimized && CurrentCodeWindow == code1; }, "the second window restored"));
    EXPECT_EQ(LinesWith(code1, AttrPcRow), Lines{"0040"});
    EXPECT_EQ(LinesWith(code1, AttrBreakRow), Lines{"0044"});
    EXPECT_EQ(LinesWith(code, AttrPcRow), Lines{"0040"});
    EXPECT_EQ(LinesWith(code, AttrBreakRow), Lines{"0044"});

    // F10 in the second window: the new PC shows there; the first window
    // keeps its picture.
    const QImage firstBefore = Shown(code);
    QTest::keyClick(CanvasOf(KindCode1), Qt::Key_F10);
    WaitForStop();
    EXPECT_TRUE(WaitUntil([&] { return LinesWith(code1, AttrPcRow) == Lines{"0041"}; }, "the new PC in the second window"));
    EXPECT_EQ(CurrentCodeWindow, code1);
    EXPECT_EQ(LinesWith(code, AttrPcRow), Lines{"0040"});
    EXPECT_TRUE(Shown(code) == firstBefore) << "the first window changed";
    const QString dir = QString::fromUtf8(BUILD_DIR) + "/screenshots";
    QDir().mkpath(dir);
    EXPECT_TRUE(Frame->FrameWidget()->grab().save(dir + "/second_code_window_after_f10.png"));

    // Clicked into, the first window shows the live PC, not the one it
    // showed before; the second keeps its own.
    QTest::mouseClick(CanvasOf(KindCode), Qt::LeftButton, {}, QPoint(30, 2 * code->LineHeight + 2));
    EXPECT_TRUE(WaitUntil([&] { return CurrentCodeWindow == code; }, "the first window's turn"));
    EXPECT_EQ(LinesWith(code, AttrPcRow), Lines{"0041"});
    EXPECT_EQ(LinesWith(code1, AttrPcRow), Lines{"0041"});
}

// Flip mode: both titles say so, and each new PC goes to the other window.
TEST_F(CodeWindowsTest, FlipModeAlternatesTheWindowsAndBothTitlesSaySo) {
    StartFrame(TwinProject());
    auto* code = static_cast<TCODEWindow*>(WindowTable[KindCode]);
    auto* code1 = static_cast<TCODEWindow*>(WindowTable[KindCode1]);
    TypeLine("G main");
    ASSERT_TRUE(WaitForCommandText("_main()"));
    Focus(KindCode);
    QTest::keyClick(CanvasOf(KindCode), Qt::Key_F3);
    ASSERT_TRUE(WaitUntil([] { return CodeViewMode == CodeViewSource; }, "the source view"));
    ASSERT_TRUE(code->QueryCommand(453).Enabled);
    code->DoCommand(453);
    EXPECT_EQ(code->windowTitle().toStdString(), "SAMPLE.C[Flip Mode]");
    EXPECT_EQ(code1->windowTitle().toStdString(), "コード[Flip Mode]-1");
    TCODEWindow* expected = code1;
    for (const char* line : {"0041", "0042", "0043"}) {
        SCOPED_TRACE(line);
        QTest::keyClick(CaretWindow ? CaretWindow->Canvas : CanvasOf(KindCode), Qt::Key_F10);
        WaitForStop();
        ASSERT_TRUE(WaitUntil([&] { return CurrentCodeWindow == expected; }, "the stop in the other window"));
        EXPECT_EQ(LinesWith(expected, AttrPcRow), Lines{line});
        EXPECT_EQ(expected->windowTitle().toStdString(), std::string("SAMPLE.C[Flip Mode]") + (expected == code1 ? "-1" : ""));
        expected = expected == code ? code1 : code;
    }
    // Released: neither title names the mode.
    CurrentCodeWindow->DoCommand(453);
    EXPECT_EQ(code->windowTitle().toStdString().find("Flip"), std::string::npos);
    EXPECT_EQ(code1->windowTitle().toStdString().find("Flip"), std::string::npos);
}

namespace {

// The cursor is where the caret is and where its one mark is.
void ExpectOneCursor(TCODEWindow* code, const char* after) {
    SCOPED_TRACE(after);
    EXPECT_EQ(CursorMarkRows(), std::vector<int>{CodeCursorRow});
    EXPECT_EQ(code->CaretRow, CodeCursorRow - 1);
    EXPECT_EQ(code->CaretCol, CodeCaretColumn());
}

void WheelOn(QWidget* canvas, int notches) {
    const QPointF at(10, 10);
    QWheelEvent e(at, canvas->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(canvas, &e);
    Rest();
}

}  // namespace

// Scrolling the source view (the wheel, the scroll bar's arrows, the top and
// bottom keys) leaves one cursor mark, on the cursor's row, with the caret on
// the cursor's cell; a click moves the mark and the caret, the first click
// into the code window too.
TEST_F(CodeWindowsTest, ScrollsAndClicksLeaveOneCursorMarkWithTheCaret) {
    StartFrame();
    TypeLine("G main");
    ASSERT_TRUE(WaitForCommandText("_main()"));
    Focus(KindCode);
    auto* code = static_cast<TCODEWindow*>(WindowTable[KindCode]);
    QWidget* canvas = CanvasOf(KindCode);
    QTest::keyClick(canvas, Qt::Key_F3);
    ASSERT_TRUE(WaitUntil([] { return CodeViewMode == CodeViewSource; }, "the source view"));
    QTest::keyClick(canvas, Qt::Key_Down);
    QTest::keyClick(canvas, Qt::Key_Down);
    ExpectOneCursor(code, "the keys");
    WheelOn(canvas, -1);
    ExpectOneCursor(code, "the wheel down");
    WheelOn(canvas, 1);
    ExpectOneCursor(code, "the wheel up");
    code->ScrollBar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    Rest();
    ExpectOneCursor(code, "the arrow down");
    code->ScrollBar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    Rest();
    ExpectOneCursor(code, "the arrow up");
    QTest::keyClick(canvas, Qt::Key_Q, Qt::ControlModifier);
    QTest::keyClick(canvas, Qt::Key_C, Qt::ControlModifier);
    Rest();
    ExpectOneCursor(code, "Ctrl+Q Ctrl+C");
    QTest::keyClick(canvas, Qt::Key_Q, Qt::ControlModifier);
    QTest::keyClick(canvas, Qt::Key_R, Qt::ControlModifier);
    Rest();
    ExpectOneCursor(code, "Ctrl+Q Ctrl+R");
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(10 * code->CharWidth, 5 * code->LineHeight + 2));
    EXPECT_TRUE(WaitUntil([] { return CodeCursorRow == 6; }, "the cursor on the row clicked"));
    ExpectOneCursor(code, "a click");
    // The first click into the code window from the command window.
    Focus(KindCommand);
    ASSERT_EQ(ActiveWindowKind, KindCommand);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(10 * code->CharWidth, 3 * code->LineHeight + 2));
    EXPECT_TRUE(WaitUntil([] { return ActiveWindowKind == KindCode && CodeCursorRow == 4; }, "the first click's row"));
    ExpectOneCursor(code, "the first click");
}

// The line-number jump puts the cursor on the line asked for, near the end
// of the file too, so that F9 then sets the break point there; a click in
// the mark area shows its break point in the break window at once.
TEST_F(CodeWindowsTest, TheLineJumpPutsTheCursorOnTheLineAndBreaksShowAtOnce) {
    StartFrame();
    TypeLine("G main");
    ASSERT_TRUE(WaitForCommandText("_main()"));
    Focus(KindCode);
    auto* code = static_cast<TCODEWindow*>(WindowTable[KindCode]);
    QWidget* canvas = CanvasOf(KindCode);
    QTest::keyClick(canvas, Qt::Key_F3);
    Rest();
    ASSERT_EQ(CodeViewMode, CodeViewSource);
    ASSERT_GT(code->VisibleRows, 8);
    for (const uint32_t line : {20u, 47u, 49u}) {
        SCOPED_TRACE(line);
        DialogDriver = [&](QDialog* d) {
            auto* dialog = dynamic_cast<CodeLineDialog*>(d);
            ASSERT_NE(dialog, nullptr);
            dialog->Entry->setText(QString::number(line));
            dialog->CmOk();
        };
        code->DoCommand(446);
        DialogDriver = nullptr;
        // The focus comes back from the dialog.
        QFocusEvent back(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
        QCoreApplication::sendEvent(canvas, &back);
        EXPECT_EQ(CodeView.RowTable[CodeCursorRow], line);
        ExpectOneCursor(code, "the jump");
    }
    // F9 two rows up from line 49: the break window, shown beside, lists it.
    auto* breaks = dynamic_cast<TSubWindow*>(WindowTable[KindBreak]);
    ASSERT_NE(breaks, nullptr);
    ActivateDebugWindow(KindBreak);
    RunQueued();
    Focus(KindCode);
    const uint32_t before = breaks->ItemCount;
    QTest::keyClick(canvas, Qt::Key_Up);
    QTest::keyClick(canvas, Qt::Key_Up);
    QTest::keyClick(canvas, Qt::Key_F9);
    EXPECT_TRUE(WaitUntil([&] { return breaks->ItemCount == before + 1; }, "the break point listed"));
    // ... and so does a click in the mark area of line 45 ("counter++;").
    const int row = CodeCursorRow - 3;   // the window row of the screen row two above the cursor
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(code->CharWidth, row * code->LineHeight + 2));
    EXPECT_TRUE(WaitUntil([&] { return breaks->ItemCount == before + 2; }, "the clicked break point listed"));
    ExpectOneCursor(code, "a click in the mark area");
}

// The command-history list (Shift+F2) has the keys when it opens: Up, Down
// and the WordStar keys choose a line, Enter takes it to the command line.
TEST_F(CodeWindowsTest, TheCommandHistoryListHasTheKeys) {
    StartFrame();
    TypeLine("? 111");
    TypeLine("? 222");
    TypeLine("? 333");
    Focus(KindCommand);
    bool listHasFocus = false;
    std::string chosen;
    int accepted = -1;
    DialogDriver = [&](QDialog* d) {
        auto* h = dynamic_cast<HistSymExtDialog*>(d);
        ASSERT_NE(h, nullptr);
        listHasFocus = h->focusWidget() == h->List;
        QTest::keyClick(h->List, Qt::Key_E, Qt::ControlModifier);
        QTest::keyClick(h->List, Qt::Key_E, Qt::ControlModifier);
        QTest::keyClick(h->List, Qt::Key_Down);
        chosen = h->List->currentItem() ? h->List->currentItem()->text().toStdString() : "";
        QTest::keyClick(h->List, Qt::Key_Return);
        accepted = d->result();
    };
    QTest::keyClick(CanvasOf(KindCommand), Qt::Key_F2, Qt::ShiftModifier);
    EXPECT_TRUE(WaitUntil([&] { return accepted != -1; }, "the list's answer"));
    DialogDriver = nullptr;
    EXPECT_TRUE(listHasFocus);
    EXPECT_NE(chosen.find("? 222"), std::string::npos) << chosen;
    EXPECT_EQ(accepted, QDialog::Accepted);
    const std::vector<std::string> rows = HostCommandRows();
    std::string last;
    for (const std::string& row : rows)
        if (!row.empty()) last = row;
    EXPECT_EQ(last, ">? 222");
}

// F4 in the disassembly view goes on below the window's last row: the row
// found comes into view; a text that is nowhere is said to be not found.
TEST_F(CodeWindowsTest, TheDisassemblySearchGoesOnBelowTheWindow) {
    StartFrame();
    std::string pattern;
    DialogDriver = [&](QDialog* d) {
        auto* find = dynamic_cast<FindDialog*>(d);
        ASSERT_NE(find, nullptr);
        find->Text->setEditText(QString::fromStdString(pattern));
        find->CmOk();
    };
    TypeLine("G fib");
    WaitForStop();
    Focus(KindCode);
    QWidget* canvas = CanvasOf(KindCode);
    ASSERT_EQ(CodeViewMode, CodeViewDisasm);
    std::string pane;
    for (int r = 1; r < TextScreen.LastCodeRow; ++r) pane += HostScreenRow(r) + "\n";
    ASSERT_EQ(pane.find("_main:"), std::string::npos) << pane;
    pattern = "_main:";
    QTest::keyClick(canvas, Qt::Key_F4);
    QApplication::setActiveWindow(canvas->window());
    char row[ScreenColumns + 1];
    EXPECT_TRUE(WaitUntil([&] { return ScreenRowText(CodeCursorRow, row), std::strstr(row, "_main:") != nullptr; },
                          "the row found"));
    EXPECT_NE(std::strstr(row, "_main:"), nullptr) << row << " at " << CodeCursorRow;
    const uint32_t first = CodeView.RowTable[1];
    TakeStatusWord();
    pattern = "NO_SUCH_TEXT";
    QTest::keyClick(canvas, Qt::Key_F4);
    // (Before the timer takes it to the status bar.)
    EXPECT_EQ(StatusWord, 0x8000 + StsSearchNotFound + 21);
    QApplication::setActiveWindow(canvas->window());
    Rest();
    EXPECT_EQ(CodeView.RowTable[1], first);
    DialogDriver = nullptr;
}

// An inspect window on memory outside the map shows its value as unreadable,
// with one report however often it is painted, and the code window's rows
// stay as they were. Members of a structure reached through a pointer
// expression show their values.
TEST_F(CodeWindowsTest, InspectWindowsOnUnreadableMemoryAndPointerExpressions) {
    StartFrame();
    TypeLine("G main");
    ASSERT_TRUE(WaitForCommandText("_main()"));
    std::vector<std::string> pane;
    for (int r = 1; r < TextScreen.LastCodeRow; ++r) pane.push_back(HostScreenRow(r));
    TypeLine("INS *(int*)0xFEE00000");
    ASSERT_TRUE(WaitUntil([] { return InspectWindowList.size() == 1; }, "the inspect window")) << Boxes();
    TDVWindow* w = InspectWindowList.front();
    char line[1024] = {};
    w->GetLine(0, 0, line);
    EXPECT_NE(std::strstr(line, "= ????"), nullptr) << line;
    const auto beeps = [this] {
        const std::string boxes = Boxes();
        size_t n = 0;
        for (size_t at = boxes.find("BEEP"); at != std::string::npos; at = boxes.find("BEEP", at + 1)) ++n;
        return n;
    };
    // The command reported it; painting the window (and the menus' enablers
    // asking it) reports nothing more.
    const size_t reported = beeps();
    for (int i = 0; i < 5; ++i) {
        w->Repaint();
        RunQueued();
        FrameCommands->UpdateEnablers();
    }
    EXPECT_EQ(beeps(), reported) << Boxes();
    std::vector<std::string> after;
    for (int r = 1; r < TextScreen.LastCodeRow; ++r) after.push_back(HostScreenRow(r));
    EXPECT_EQ(after, pane);

    CloseInspectWindows();
    ASSERT_TRUE(WaitUntil([] { return InspectWindowList.empty(); }, "no inspect window"));
    TypeLine("INS *(path+2)");
    ASSERT_TRUE(WaitUntil([] { return InspectWindowList.size() == 1; }, "the inspect window")) << Boxes();
    w = InspectWindowList.front();
    w->GetLine(1, 1, line);
    EXPECT_NE(std::strstr(line, "(path+2)->x = "), nullptr) << line;
    w->GetLine(2, 2, line);
    EXPECT_NE(std::strstr(line, "(path+2)->y = "), nullptr) << line;
}

// A refused assignment of the inspect change dialog says why: an unknown
// name is no variable.
TEST_F(CodeWindowsTest, ARefusedInspectAssignmentSaysWhy) {
    StartFrame();
    TypeLine("G main");
    ASSERT_TRUE(WaitForCommandText("_main()"));
    TypeLine("INS counter");
    ASSERT_TRUE(WaitUntil([] { return InspectWindowList.size() == 1; }, "the inspect window")) << Boxes();
    TakeStatusWord();
    EXPECT_EQ(EvalInspectAssignment("counter = NO_SUCH_ENUMERATOR"), 0);
    EXPECT_EQ(StatusWord, MsgNoVariable + 1);
    TakeStatusWord();
    EXPECT_EQ(EvalInspectAssignment("counter = 1 +"), 0);
    EXPECT_EQ(StatusWord, MsgExpressionError + 1);
    TakeStatusWord();
}

// The Ctrl+Alt key guide goes when the keys are no longer held, whatever the
// last key event a window saw said (a hot key that minimized its window sees
// no release).
TEST_F(CodeWindowsTest, TheCtrlAltGuideGoesWhenTheKeysAreUp) {
    StartFrame();
    Focus(KindCode);
    SetModifierState(0x18);
    FKeyGuide = 0x400E;
    EXPECT_TRUE(WaitUntil([] { return (FKeyGuide & 0x3FFF) != 14; }, "the guide gone"));
    SetModifierState(0);
}

// Ctrl+I in the code window opens the inspect window at the code cursor, not
// over the command window.
TEST_F(CodeWindowsTest, CtrlIInTheCodeWindowOpensTheInspectWindowAtTheCursor) {
    StartFrame();
    TypeLine("G main");
    ASSERT_TRUE(WaitForCommandText("_main()"));
    Focus(KindCode);
    auto* code = static_cast<TCODEWindow*>(WindowTable[KindCode]);
    QWidget* canvas = CanvasOf(KindCode);
    QTest::keyClick(canvas, Qt::Key_F3);
    ASSERT_TRUE(WaitUntil([] { return CodeViewMode == CodeViewSource; }, "the source view"));
    // The cursor on "counter" of line 45.
    for (int i = 0; i < 30 && CodeView.RowTable[CodeCursorRow] != 45; ++i)
        QTest::keyClick(canvas, CodeView.RowTable[CodeCursorRow] < 45 ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_EQ(CodeView.RowTable[CodeCursorRow], 45u);
    for (int i = 0; i < 10; ++i) QTest::keyClick(canvas, Qt::Key_Right);
    QTest::keyClick(canvas, Qt::Key_I, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil([] { return InspectWindowList.size() == 1; }, "the inspect window")) << Boxes();
    const QPoint cursorBelow = canvas->mapTo(Frame->MdiClient()->viewport(), QPoint(0, CodeCursorRow * code->LineHeight));
    const int commandTop = CommandWindow->mapTo(Frame->MdiClient()->viewport(), QPoint(0, 0)).y();
    EXPECT_LT(InspectWindowList.front()->pos().y(), commandTop);
    EXPECT_LE(std::abs(InspectWindowList.front()->pos().y() - cursorBelow.y()), code->LineHeight);
}

// The find dialog offers the last text again and stays open without one; a
// new match in the command window takes the old one's highlight away.
TEST_F(CodeWindowsTest, TheFindDialogOffersTheLastTextAndOneMatchIsHighlighted) {
    StartFrame();
    TypeLine("? 111");
    TypeLine("? 222");
    Focus(KindCommand);
    QWidget* canvas = CanvasOf(KindCommand);
    std::string pattern;
    std::string offered;
    bool stayedOpen = false;
    DialogDriver = [&](QDialog* d) {
        auto* find = dynamic_cast<FindDialog*>(d);
        ASSERT_NE(find, nullptr);
        offered = find->Text->currentText().toStdString();
        find->Text->setEditText(QString());
        find->CmOk();
        stayedOpen = d->result() != QDialog::Accepted && d->isVisible();
        find->Text->setEditText(QString::fromStdString(pattern));
        find->CmOk();
    };
    const auto highlightedRows = [] {
        int rows = 0;
        for (int r = TextScreen.CodeRows; r < TextScreen.Rows; ++r)
            for (int c = 0; c < ScreenColumns; ++c)
                if (TextScreen.Cells[r * ScreenRowBytes + c * 2 + 1] == AttrSelected) {
                    ++rows;
                    break;
                }
        return rows;
    };
    pattern = "111";
    QTest::keyClick(canvas, Qt::Key_F4);
    QApplication::setActiveWindow(canvas->window());
    EXPECT_TRUE(WaitUntil([&] { return highlightedRows() == 1; }, "the match highlighted"));
    EXPECT_TRUE(stayedOpen);
    pattern = "222";
    QTest::keyClick(canvas, Qt::Key_F4);
    QApplication::setActiveWindow(canvas->window());
    Rest();
    EXPECT_EQ(offered, "111");
    EXPECT_EQ(highlightedRows(), 1);
    DialogDriver = nullptr;
}

// While the target runs the code view shows no PC bar; the stop shows it.
TEST_F(CodeWindowsTest, NoPcBarWhileTheTargetRuns) {
    StartFrame();
    TypeLine("G main");
    ASSERT_TRUE(WaitForCommandText("_main()"));
    const auto pcCells = [] {
        int n = 0;
        for (int r = 1; r < TextScreen.LastCodeRow; ++r)
            for (int c = 0; c < ScreenColumns; ++c) n += TextScreen.Cells[r * ScreenRowBytes + c * 2 + 1] == AttrPcRow;
        return n;
    };
    ASSERT_GT(pcCells(), 0);
    // A loop that never ends.
    TypeLine("E 1B0,85,05");
    TypeLine("G");
    EXPECT_TRUE(WaitUntil([&] { return (TargetRunState & 1) && pcCells() == 0; }, "the run without the PC bar"));
    PostRunKey(RunForceBreak);
    WaitForStop();
    EXPECT_TRUE(WaitUntil([&] { return pcCells() > 0; }, "the PC bar after the stop"));
}

// Lines typed at once after a free G reach the prompt whole: the keys that
// come while the core still starts the run (it waits for the status bar to
// take the running notice) wait in order for it instead of replacing each
// other.
TEST_F(CodeWindowsTest, LinesTypedWhileAFreeRunStartsArriveWhole) {
    StartFrame();
    Focus(KindCommand);
    QWidget* canvas = CanvasOf(KindCommand);
    QTest::keyClicks(canvas, "G");
    QTest::keyClick(canvas, Qt::Key_Return);
    QTest::keyClicks(canvas, "? counter");
    QTest::keyClick(canvas, Qt::Key_Return);
    QTest::keyClicks(canvas, "? 12+34");
    QTest::keyClick(canvas, Qt::Key_Return);
    EXPECT_TRUE(WaitForCommandText("(int) 46"));
    const auto rows = HostCommandRows();
    const auto has = [&](const std::string& text) {
        for (const std::string& row : rows)
            if (row.find(text) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has(">? counter")) << "the first line lost a key";
    EXPECT_TRUE(has(">? 12+34")) << "the second line lost a key";
    EXPECT_TRUE(has("(int) ")) << "no value of counter";
    PostRunKey(RunForceBreak);
    WaitForStop();
}
