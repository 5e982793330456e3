// The frame and its windows in the test process: creation by rank, the
// inspect windows, closing, keys, the caret, run keys and the timer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QListWidget>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>

#include <cstdio>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>

#include "base/report.h"
#include "base/textscreen.h"
#include "core/codeview.h"
#include "hostlib/requests.h"
#include "qtbase/dialogbase.h"
#include "target/progress.h"
#include "target/runcontrol.h"
#include "tests/windows/framefixture.h"
#include "windows/windowdialogs.h"

namespace {

// The key log's records: modifiers, key code, character.
struct KeyRecord {
    int Modifiers, KeyCode, Character;
    bool operator==(const KeyRecord&) const = default;
};

std::vector<KeyRecord> KeyRecords(const std::string& bytes) {
    std::vector<KeyRecord> records;
    for (size_t i = 0; i + 2 < bytes.size(); i += 3)
        records.push_back({static_cast<uint8_t>(bytes[i]), static_cast<uint8_t>(bytes[i + 1]),
                           static_cast<uint8_t>(bytes[i + 2])});
    return records;
}

}  // namespace

TEST_F(FrameTest, CreatesEveryWindowInTheOrderOfItsRank) {
    StartFrame();
    for (int kind = 0; kind < WindowKindCount; ++kind) EXPECT_EQ(WindowTable[kind] != nullptr, kind != KindInspect) << kind;
    // The example's ranks: watch 1 .. history 9, I/O 10, code-1 11, command 12, code 13.
    const int expected[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 13, 11, 12};
    const QList<QMdiSubWindow*> created = Frame->MdiClient()->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(created.size(), 13);
    for (int i = 0; i < 13; ++i) EXPECT_EQ(static_cast<TDVWindow*>(created[i])->Kind, expected[i]) << i;
    EXPECT_EQ(CommandWindow, WindowTable[KindCommand]);
    EXPECT_EQ(CurrentCodeWindow, WindowTable[KindCode]);
    EXPECT_EQ(static_cast<TCODEWindow*>(WindowTable[KindCode])->Twin, WindowTable[KindCode1]);
    EXPECT_TRUE(static_cast<TCODEWindow*>(WindowTable[KindCode])->TimerActive);
    EXPECT_TRUE(WindowTable[KindWatch]->isMinimized());
    EXPECT_EQ(WindowTable[KindCode]->geometry(), QRect(0, 0, 760, 310));
    EXPECT_EQ(WindowsCreated, 1);
}

TEST_F(FrameTest, AWindowWithoutALayoutLineTakesTheWatchWindowsAndEqualRanksShareSlots) {
    const std::string font = ",[14,0,400,0,0,0,0,49,128],IPAGothic\r\n";
    StartFrame("%SYS\r\nWatch Window=[5,6,305,206],0,3,[16777215,0,192],0" + font +
               "Command Window=[0,300,500,500],0,3,[16777215,0,192],0" + font +
               "Code Window=[0,0,500,300],0,2,[16777215,0,192],0" + font + "%OPT\r\n-XG\r\n%END\r\n\x1a");
    for (int kind = 0; kind < WindowKindCount; ++kind) ASSERT_EQ(WindowTable[kind] != nullptr, kind != KindInspect);
    EXPECT_EQ(WindowTable[KindMemory]->geometry(), QRect(5, 6, 300, 200));
    const QList<QMdiSubWindow*> created = Frame->MdiClient()->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(created.size(), 13);
    // Rank 2 the code window; rank 3 the watch window, then every other one in
    // kind order in the free slots.
    EXPECT_EQ(static_cast<TDVWindow*>(created[0])->Kind, KindMemory);
    EXPECT_EQ(static_cast<TDVWindow*>(created[1])->Kind, KindCode);
    EXPECT_EQ(static_cast<TDVWindow*>(created[2])->Kind, KindWatch);
}

TEST_F(FrameTest, AtMost21InspectWindowsAndOnlyThemReallyClose) {
    StartFrame();
    const uint32_t beeps = BeepCount;
    for (int i = 0; i < 22; ++i) Frame->OpenInspectWindow();
    EXPECT_EQ(InspectWindowList.size(), 21u);
    EXPECT_EQ(BeepCount, beeps + 1);
    EXPECT_NE(Boxes().find("BEEP|\n"), std::string::npos);
    // Closing one closes it for good, and every one opened after it.
    TDVWindow* sixth = InspectWindowList[5];
    QPointer<TDVWindow> seventh = InspectWindowList[6];
    sixth->close();
    EXPECT_WAIT_FOR(seventh.isNull());
    EXPECT_LE(InspectWindowList.size(), 5u);
    EXPECT_TRUE(seventh.isNull());
    // A debugger window is minimized instead.
    TDVWindow* code1 = WindowTable[KindCode1];
    code1->showNormal();
    code1->close();
    RunQueued();
    EXPECT_EQ(WindowTable[KindCode1], code1);
    EXPECT_TRUE(code1->isMinimized());
    EXPECT_TRUE(code1->Minimized);
}

TEST_F(FrameTest, CtrlWCtrlF4CtrlTabAndTabReachTheWindows) {
    StartFrame();
    std::snprintf(KeyFiles.Name, sizeof KeyFiles.Name, "%s", (Dir / "keys.log").c_str());
    ASSERT_TRUE(StartKeyLog());
    Focus(KindCommand);
    QWidget* canvas = CanvasOf(KindCommand);
    QTest::keyClick(canvas, Qt::Key_W, Qt::ControlModifier);
    QTest::keyClick(canvas, Qt::Key_F4, Qt::ControlModifier);
    QTest::keyClick(canvas, Qt::Key_Tab);
    RunQueued();
    EXPECT_FALSE(WindowTable[KindCommand]->isMinimized());
    EXPECT_EQ(ActiveWindowKind, KindCommand);
    CloseKeyLog();
    const std::vector<KeyRecord> records = KeyRecords(ReadBytes(Dir / "keys.log"));
    const std::vector<KeyRecord> expected = {{16, 0, 0x17}, {16, 0x65, 0}, {0, 0, 9}};
    EXPECT_EQ(records, expected);
    // Ctrl+Tab cycles to the next window that is not minimized: the code window.
    QTest::keyClick(canvas, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_WAIT_FOR(ActiveWindowKind == KindCode);
    EXPECT_EQ(ActiveWindowKind, KindCode);
}

TEST_F(FrameTest, TheCaretFollowsTheLineEditor) {
    StartFrame();
    Focus(KindCommand);
    auto* command = static_cast<TMainWindow*>(WindowTable[KindCommand]);
    QWidget* canvas = CanvasOf(KindCommand);
    const uint16_t startColumn = command->CaretCol;
    ASSERT_NE(startColumn, 0xFFFF);
    QTest::keyClicks(canvas, "ABC");
    EXPECT_EQ(command->CaretCol, startColumn + 3);
    EXPECT_EQ(command->CaretCol, GuiInputEvent.CaretColumn);
    EXPECT_EQ(command->CaretRow, GuiInputEvent.CaretRow - TextScreen.CodeRows);
    QTest::keyClick(canvas, Qt::Key_Left);
    EXPECT_EQ(command->CaretCol, 0xFFFF);   // inside the line the editor shows its block cursor
    QTest::keyClick(canvas, Qt::Key_Backspace);
    QTest::keyClick(canvas, Qt::Key_Right);
    EXPECT_EQ(command->CaretCol, startColumn + 2);
    const std::vector<std::string> rows = HostCommandRows();
    EXPECT_NE(std::find_if(rows.begin(), rows.end(), [](const std::string& r) { return r.find(">AC") != std::string::npos; }),
              rows.end());
}

// In the code window the caret is the code cursor: it moves with every
// cursor key, in the disassembly (where it is the only mark of the cursor)
// and in the source view.
TEST_F(FrameTest, TheCaretFollowsTheCodeCursor) {
    StartFrame();
    Focus(KindCode);
    auto* code = static_cast<TMainWindow*>(WindowTable[KindCode]);
    QWidget* canvas = CanvasOf(KindCode);
    for (const char* view : {"disassembly", "source"}) {
        SCOPED_TRACE(view);
        if (view[0] == 's') {
            QTest::keyClick(canvas, Qt::Key_F3);
            Rest();
            ASSERT_EQ(CodeViewMode, 2);
        }
        const uint16_t start = code->CaretRow;
        ASSERT_NE(start, 0xFFFF);
        for (int i = 1; i <= 3; ++i) {
            QTest::keyClick(canvas, Qt::Key_Down);
            EXPECT_EQ(code->CaretRow, start + i);
            EXPECT_EQ(code->CaretRow, CodeCursorRow - 1);
        }
        QTest::keyClick(canvas, Qt::Key_Up);
        EXPECT_EQ(code->CaretRow, start + 2);
    }
}

TEST_F(FrameTest, ARunKeyReachesTheTargetOnceTheUserInterfaceWasIdle) {
    StartFrame();
    Focus(KindCode);
    const uint32_t pc = GetTargetPC();
    IdleHandshake = 0;
    PostRunKey(RunTrace);
    // Without the idle handshake the timer message does not resume the core.
    static_cast<TCODEWindow*>(WindowTable[KindCode])->EvTimer();
    EXPECT_EQ(GetTargetPC(), pc);
    // The event loop waits once: the handshake is set and the trace runs.
    WAIT_FOR(GetTargetPC() != pc);
    WaitForStop();
    EXPECT_NE(GetTargetPC(), pc);
    // F10 from the keyboard steps the same way.
    const uint32_t afterTrace = GetTargetPC();
    QTest::keyClick(CanvasOf(KindCode), Qt::Key_F10);
    WAIT_FOR(GetTargetPC() != afterTrace);
    WaitForStop();
    EXPECT_NE(GetTargetPC(), afterTrace);
}

TEST_F(FrameTest, StatusMessagesStayFiftyTicksAndTheGuideComesBack) {
    StartFrame();
    Focus(KindCommand);
    Rest();
    auto* timer = static_cast<TCODEWindow*>(WindowTable[KindCode]);
    timer->Timer.stop();
    auto tick = [&] {
        IdleHandshake = 1;
        timer->EvTimer();
    };
    StatusWord = 0x8000 + 22;   // status string 1: string 722
    tick();
    EXPECT_EQ(Frame->StatusText->text().toStdString(), "検索文字列が見つかりませんでした");
    for (int i = 1; i < StatusMessageTicks; ++i) tick();
    EXPECT_EQ(Frame->StatusText->text().toStdString(), "検索文字列が見つかりませんでした");
    tick();
    EXPECT_EQ(Frame->StatusText->text().toStdString(), "");
    tick();
    tick();
    tick();
    EXPECT_EQ(Frame->StatusText->text().toStdString(), Cp932ToUtf8(LoadString(711)));
    EXPECT_EQ(Frame->StatusPc->text().size(), 8);
}

TEST_F(FrameTest, TheTimerLeavesAListWindowActiveWhenNoConsoleWindowHasTheCaret) {
    StartFrame();
    auto* timer = static_cast<TCODEWindow*>(WindowTable[KindCode]);
    timer->Timer.stop();
    TypeLine("R");
    ASSERT_EQ(CodeFocus, 0u);   // the core's cursor is in the command window
    for (int kind : {KindWatch, KindRegister}) {
        ActivateDebugWindow(kind);
        WAIT_FOR(ActiveWindowKind == kind);
        ASSERT_EQ(ActiveWindowKind, kind);
        EXPECT_EQ(CaretWindow, nullptr);
        for (int i = 0; i < 5; ++i) {
            IdleHandshake = 1;
            timer->EvTimer();
        }
        RunQueued();
        EXPECT_EQ(ActiveWindowKind, kind);
    }
    // The caret's owner keeps the activation too.
    Focus(KindCode);
    ASSERT_EQ(CaretWindow, WindowTable[KindCode]);
    for (int i = 0; i < 5; ++i) {
        IdleHandshake = 1;
        timer->EvTimer();
    }
    EXPECT_EQ(ActiveWindowKind, KindCode);
}

TEST_F(FrameTest, TheWindowsServeTheCoresRequestsThroughTheHostsTable) {
    StartFrame();
    // The windows' rows are in the table, over the terminal's where they differ.
    for (uint16_t code : {ReqInspect, ReqModuleDialog, ReqSearch, ReqRefresh, ReqMayFollowPc, ReqMessageBox,
                          ReqCloseFrame})
        EXPECT_NE(HostRequestHandlers[code], nullptr) << code;
    const HostRequestHandler windowsBox = HostRequestHandlers[ReqMessageBox];
    InstallTerminalRequestHandlers();
    EXPECT_NE(HostRequestHandlers[ReqMessageBox], windowsBox);
    InstallWindowRequestHandlers();
    EXPECT_EQ(HostRequestHandlers[ReqMessageBox], windowsBox);
    // A step's stop leaves the refresh request; the window that resumed the
    // core dispatches it through the table.
    static int refreshes = 0;
    refreshes = 0;
    HostRequestHandlers[ReqRefresh] = [] { ++refreshes; };
    TypeLine("T");
    WaitForStop();
    EXPECT_GT(refreshes, 0);
    EXPECT_EQ(GuiRequest.Code, 0);
    InstallWindowRequestHandlers();
}

TEST_F(FrameTest, TheLineJumpAndOptionsRequestsRunTheirDialogsOverTheWindows) {
    StartFrame();
    static std::vector<std::string> shown;
    shown.clear();
    DialogDriver = [](QDialog* d) {
        if (auto* line = dynamic_cast<CodeLineDialog*>(d)) {
            shown.push_back("line");
            line->Entry->setText("_main");
            line->CmOk();
        } else if (dynamic_cast<TOptDlg*>(d)) {
            shown.push_back("options");
        }
    };
    Focus(KindCode);
    // Ctrl+Q L in the disassembly view: the address dialog; the view goes there.
    QTest::keyClick(CanvasOf(KindCode), Qt::Key_Q, Qt::ControlModifier);
    QTest::keyClick(CanvasOf(KindCode), Qt::Key_L, Qt::ControlModifier);
    Rest();
    EXPECT_EQ(shown, std::vector<std::string>{"line"});
    EXPECT_EQ(HostScreenRow(1), "_main:");
    // Shift+F10: the options dialog.
    QTest::keyClick(CanvasOf(KindCode), Qt::Key_F10, Qt::ShiftModifier);
    Rest();
    EXPECT_EQ(shown, (std::vector<std::string>{"line", "options"}));
    DialogDriver = nullptr;
}

TEST_F(FrameTest, TheTimerShowsHangAndBadRunErrorsThroughTheBoxService) {
    StartFrame();
    auto* timer = static_cast<TCODEWindow*>(WindowTable[KindCode]);
    timer->Timer.stop();
    CoreErrorCode = 808;
    IdleHandshake = 1;
    timer->EvTimer();
    EXPECT_EQ(CoreErrorCode, 0);
    setenv("DELVARO_ANSWERS", "no", 1);
    ReloadBoxSettings();
    CoreErrorCode = 800;
    IdleHandshake = 1;
    timer->EvTimer();
    EXPECT_EQ(CoreErrorCode, 0);
    EXPECT_EQ(Boxes(),
              "System Error|プログラムが正しく実行できませんでした\n"
              "System Error|ﾀｰｹﾞｯﾄCPUがﾊﾝｸﾞｱｯﾌﾟしました\\nDELVAROを初期化してもよいですか？\n");
}

TEST_F(FrameTest, SearchFindsTextReportsAMissOnTheStatusBarAndEscCancels) {
    StartFrame();
    TypeLine("R");
    TypeLine("R");
    TypeLine("?0x1234");
    auto* command = static_cast<TMainWindow*>(WindowTable[KindCommand]);
    static std::string pattern;
    FindDialogHook = [](TDVWindow*, std::string* text) {
        *text = pattern;
        AddFindHistory(pattern);
        return true;
    };
    // Backward from the last line: the register dump's PC line.
    command->SearchFlags = 0;
    pattern = "PC:";
    const uint32_t last = Scrollback.TotalLines;
    ASSERT_EQ(command->SearchText(0, last, 0x7FFFFFFF), 1);
    char line[1024];
    command->GetLine(0, static_cast<int>(command->MatchLine - 1), line);
    EXPECT_EQ(std::string(line).substr(command->MatchColumn, 3), "PC:");
    EXPECT_EQ(command->MatchLength, 3);
    // Search again (find history) goes on before that match: the first R's.
    const uint32_t second = command->MatchLine;
    command->MatchMark = command->MatchLine;
    EXPECT_EQ(command->SearchText(1, command->MatchLine - 1, 0x7FFFFFFF), 1);
    EXPECT_LT(command->MatchLine, second);

    pattern = "NOTHING LIKE THIS";
    StatusWord = 0;
    EXPECT_EQ(command->SearchText(0, last, 0x7FFFFFFF), 0);
    EXPECT_EQ(StatusWord, 0x8000 + 22);
    auto* timer = static_cast<TCODEWindow*>(WindowTable[KindCode]);
    timer->Timer.stop();
    IdleHandshake = 1;
    timer->EvTimer();
    EXPECT_EQ(Frame->StatusText->text().toStdString(), "検索文字列が見つかりませんでした");

    // ESC in the find dialog: nothing is searched and nothing reported.
    FindDialogHook = nullptr;
    StatusWord = 0;
    QTimer::singleShot(50, [] {
        if (QWidget* dialog = QApplication::activeModalWidget()) QTest::keyClick(dialog, Qt::Key_Escape);
    });
    EXPECT_EQ(command->SearchText(0, last, 0x7FFFFFFF), 0);
    EXPECT_EQ(StatusWord, 0);
}

namespace {

// A window of many lines whose text is on its last line only. At one line it
// posts an ESC key press, as a user pressing ESC while the search runs; at
// another it takes a while, so that the code window's timer comes due.
class LongTextWindow : public TDVWindow {
public:
    LongTextWindow() : TDVWindow(nullptr, "long", KindMemo) {}
    uint16_t GetLine(int, int line, char* buffer) override {
        if (line >= LineCount) return 0xFFFF;
        ++LinesRead;
        if (line == EscAtLine)
            QCoreApplication::postEvent(Canvas, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        if (line == SlowLine) QTest::qSleep(3 * TimerIntervalMs);
        std::snprintf(buffer, 64, line == LineCount - 1 ? "the end" : "line %d", line);
        return 0;
    }
    void EvKeyDown(UiKey, int) override { ++KeysSeen; }
    int LineCount = 200000, EscAtLine = -1, SlowLine = -1;
    int LinesRead = 0, KeysSeen = 0;
};

}  // namespace

TEST_F(FrameTest, EscPartWayThroughALongSearchStopsItWithoutAMessage) {
    StartFrame();
    FindDialogHook = [](TDVWindow*, std::string* text) {
        *text = "the end";
        AddFindHistory(*text);
        return true;
    };
    LongTextWindow w;
    // To the end: the timer's ticks during the search only count.
    w.SlowLine = 1000;
    const uint32_t ticks = TimerTicks;
    const uint32_t pc = GetTargetPC();
    EXPECT_EQ(w.SearchText(0, 0, 0x7FFFFFFF), 1);
    EXPECT_EQ(w.MatchLine, static_cast<uint32_t>(w.LineCount));
    EXPECT_GT(TimerTicks, ticks);
    EXPECT_EQ(GetTargetPC(), pc);
    EXPECT_FALSE(SearchRunning);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // ESC part-way: the search ends within 16 lines, as cancelled (no
    // status message), and the key does not reach the window.
    w.SlowLine = -1;
    w.EscAtLine = 5000;
    w.LinesRead = 0;
    w.MatchLine = 0;
    StatusWord = 0;
    EXPECT_EQ(w.SearchText(1, 0, 0x7FFFFFFF), 0);
    EXPECT_GE(w.LinesRead, 5001);
    EXPECT_LE(w.LinesRead, 5001 + 16);
    EXPECT_EQ(w.MatchLine, 0u);
    EXPECT_EQ(StatusWord, 0);
    EXPECT_EQ(w.KeysSeen, 0);
    FindDialogHook = nullptr;
}

TEST_F(FrameTest, F4SearchesTheWindowWithTheCursorAndTheCoreShowsTheMatch) {
    StartFrame();
    TypeLine("R");
    TypeLine("?0x1234");
    static std::string pattern;
    FindDialogHook = [](TDVWindow*, std::string* text) {
        *text = pattern;
        AddFindHistory(pattern);
        return true;
    };
    // The command window: backward from the end, the match highlighted.
    pattern = "PC:";
    QTest::keyClick(CanvasOf(KindCommand), Qt::Key_F4);
    bool highlighted = false;
    for (int row = TextScreen.SplitRow; row < TextScreen.Rows; ++row) {
        char text[ScreenColumns + 1];
        ScreenRowText(row, text);
        const char* at = std::strstr(text, "PC:");
        if (at && TextScreen.Cells[row * ScreenRowBytes + (at - text) * 2 + 1] == 0x20) highlighted = true;
    }
    EXPECT_TRUE(highlighted);

    // The code view in source mode: the cursor goes to the line found.
    TypeLine("G main");
    ASSERT_TRUE(WaitForCommandText("_main()"));
    Focus(KindCode);
    if (CodeViewMode != 2) QTest::keyClick(CanvasOf(KindCode), Qt::Key_F3);
    Rest();
    ASSERT_EQ(CodeViewMode, 2);
    pattern = "checksum";
    QTest::keyClick(CanvasOf(KindCode), Qt::Key_F4);
    char row[ScreenColumns + 1];
    ScreenRowText(CodeCursorRow, row);
    EXPECT_NE(std::strstr(row, "checksum"), nullptr) << row;
    FindDialogHook = nullptr;
}

// Shift+F2 lists the command history over the command window: the dialog
// fills itself by resuming the core once per entry, and the chosen line
// becomes the editor's text; Cancel leaves the line as it was.
TEST_F(FrameTest, TheCommandHistoryListPutsTheChosenLineIntoTheEditor) {
    StartFrame();
    TypeLine("? 1+2");
    TypeLine("? 3+4");
    QWidget* canvas = CanvasOf(KindCommand);
    auto countRows = [](const char* text) {
        int n = 0;
        for (const std::string& row : HostCommandRows()) n += row.find(text) != std::string::npos;
        return n;
    };
    const int before = countRows(">? 1+2");

    std::vector<std::string> listed;
    DialogDriver = [&](QDialog* dialog) {
        auto* list = dialog->findChild<QListWidget*>();
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->count(); ++i) listed.push_back(list->item(i)->text().toStdString());
        list->setCurrentRow(0);
        static_cast<ShellDialog*>(dialog)->CmOk();
    };
    QTest::keyClick(canvas, Qt::Key_F2, Qt::ShiftModifier);
    Rest();
    EXPECT_EQ(listed, (std::vector<std::string>{"  2: ? 1+2", "  1: ? 3+4"}));
    EXPECT_EQ(countRows(">? 1+2"), before + 1);

    // Cancel: the editor keeps its line.
    DialogDriver = [](QDialog* dialog) { dialog->reject(); };
    QTest::keyClick(canvas, Qt::Key_F2, Qt::ShiftModifier);
    Rest();
    DialogDriver = nullptr;
    EXPECT_EQ(countRows(">? 1+2"), before + 1);
    EXPECT_EQ(countRows(">? 3+4"), 1);
}

// A damaged project file whose window lines give rectangles tens of thousands
// of pixels wide: the debugger starts at once with the windows brought to a
// size it can paint.
TEST_F(FrameTest, AHugeWindowRectangleInTheProjectFileStartsAndIsBounded) {
    std::ifstream in(std::filesystem::path(EXAMPLES_DIR) / "DLVV850E2T.ZPJ", std::ios::binary);
    std::string project((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const std::string key : {"Code Window=[0,0,760,310]", "Command Window=[0,310,760,468]"}) {
        const size_t at = project.find(key);
        ASSERT_NE(at, std::string::npos) << key;
        project.replace(at, key.size(), key.substr(0, key.find('[')) + "[0,0,2147483647,2147483647]");
    }
    // (A start that does not end is the fault; the limit leaves room for a
    // small machine under the sanitizers.)
    const auto started = std::chrono::steady_clock::now();
    StartFrame(project);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(120));
    for (int kind : {KindCode, KindCommand}) {
        ASSERT_NE(WindowTable[kind], nullptr) << kind;
        EXPECT_LE(WindowTable[kind]->width(), 8192) << kind;
        EXPECT_LE(WindowTable[kind]->height(), 8192) << kind;
    }
}
