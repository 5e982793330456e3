// The list windows against the simulated target and a GCC-compiled program:
// what each window shows after a stop and what its commands change in the
// target.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QWheelEvent>
#include <QTest>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/hosthooks.h"
#include "base/report.h"
#include "base/syslayer.h"
#include "base/textscreen.h"
#include "core/argparse.h"
#include "core/codeview.h"
#include "core/guiprotocol.h"
#include "hostlib/enginewrites.h"
#include "hostlib/requests.h"
#include "platform/emulator/hvx.h"
#include "proginfo/modules.h"
#include "proginfo/varlists.h"
#include "qtbase/dialogbase.h"
#include "shell/bars.h"
#include "target/breakpoints.h"
#include "target/calllayer.h"
#include "target/memaccess.h"
#include "target/registers.h"
#include "target/runcontrol.h"
#include "target/targetinit.h"
#include "target/tracedisplay.h"
#include "target/unwinder.h"
#include "tests/hostlib/traceloop.h"
#include "tests/windows/framefixture.h"
#include "uilogic/stackview.h"
#include "windows/historywindow.h"
#include "windows/inspectwindow.h"
#include "windows/memorywindow.h"
#include "windows/registerwindow.h"
#include "windows/stackwindows.h"
#include "windows/watchwindows.h"

namespace {

class ListWindowsTest : public FrameTest {
protected:
    void TearDown() override {
        ResetListDialogs();
        FrameTest::TearDown();
        // The variable lists remember the functions they showed, by scope:
        // the next test's program starts without them.
        std::memset(&VarLists, 0, sizeof VarLists);
        ArgParseState.Radix = 16;
        // A range set in an inspect window is kept for the next window on the same array.
        LastInspectExpr.clear();
        LastInspectCount = 0;
    }
    // A loop of one instruction at 0x2000, stepped `steps` times with the
    // trace on: a trace of that many frames.
    void TraceALoop(int steps) {
        ASSERT_NO_FATAL_FAILURE(PlaceOneInstructionLoop());
        TypeLine("TG");
        ASSERT_NO_FATAL_FAILURE(StepTarget(steps));
    }
    // The example program, or one of the list windows' own test programs
    // ("lists" or "frames"), stopped at a function.
    void StartAt(const char* function, bool ownProgram = false, const std::string& program = "lists") {
        StartFrame();
        OpenListWindows();
        if (ownProgram) {
            std::string elf = program + ".ELF";
            for (char& c : elf) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            for (const std::string& f : {elf, program + ".c"})
                std::filesystem::copy_file(std::filesystem::path(FIXTURE_DIR) / f, Dir / f);
            TypeLine(("L " + elf).c_str());
            WaitForStop();
        }
        const uint32_t pc = RegPc();
        TypeLine((std::string("G ") + function).c_str());
        // The stop's refresh of the windows is served before the core waits again.
        EXPECT_TRUE(WaitUntil([pc] { return Stopped() && RegPc() != pc; })) << "no stop at " << function;
    }
    // The example's project keeps the list windows minimized.
    void OpenListWindows() {
        static constexpr int kinds[] = {KindWatch, KindMemory, KindRegister, KindStack, KindLocal, KindBacktrace, KindBreak};
        for (int kind : kinds) WindowTable[kind]->showNormal();
        EXPECT_TRUE(WaitUntil([] {
            return std::all_of(std::begin(kinds), std::end(kinds),
                               [](int kind) { return !WindowTable[kind]->Minimized && WindowTable[kind]->VisibleRows > 1; });
        }));
    }
    static bool Stopped() { return !(TargetRunState & 1) && !(CoreWaitState & 8); }
    // Runs the event loop until `done` holds; false when `ms` ran out first.
    template <class Done>
    static bool WaitUntil(Done done, int ms = 5000) {
        return static_cast<bool>(::WaitUntil(done, "", ms));
    }
    template <class W>
    W* Window(int kind) {
        auto* w = dynamic_cast<W*>(WindowTable[kind]);
        EXPECT_NE(w, nullptr) << "kind " << kind;
        return w;
    }
    static std::string Line(TSubWindow* w, uint32_t line) {
        char buffer[LineBufferSize] = {};
        w->GetLine(RowSearch, static_cast<int>(line), buffer);
        return buffer;
    }
    // Every line of a window, each ended by a new line.
    static std::string AllLines(TSubWindow* w) {
        std::string all;
        for (uint32_t i = 0; i < w->ItemCount; ++i) all += Line(w, i) + "\n";
        return all;
    }
    // F8 in the code window: one instruction traced, the windows refreshed.
    void Step() {
        Focus(KindCode);
        const uint32_t pc = RegPc();
        QTest::keyClick(CanvasOf(KindCode), Qt::Key_F8);
        EXPECT_TRUE(WaitUntil([pc] { return Stopped() && RegPc() != pc; })) << "F8 did not step";
    }
};

TEST_F(ListWindowsTest, TheFrameCreatesTheListWindowClassesForTheirKinds) {
    StartFrame();
    const struct {
        int Kind;
        const char* ClassName;
    } expected[] = {{KindWatch, "WatchWindow"},   {KindMemory, "MemoryWindow"}, {KindRegister, "RegWindow"},
                    {KindStack, "StackWindow"},   {KindLocal, "LocalWindow"},   {KindBacktrace, "BtraceWindow"},
                    {KindBreak, "BreakWindow"},   {KindHistory, "HistoryWindow"}};
    for (const auto& e : expected) {
        auto* w = dynamic_cast<TSubWindow*>(WindowTable[e.Kind]);
        ASSERT_NE(w, nullptr) << e.Kind;
        EXPECT_STREQ(w->GetClassName(), e.ClassName);
    }
    EXPECT_EQ(static_cast<TSubWindow*>(WindowTable[KindStack])->ItemCount, 128u);
}

// What the lines show is the register view's (tests/uilogic); here the
// window's routing: the step's refresh reaches the marks, the double click
// edits the cursor's register, the commands keep the marks and the cursor.
TEST_F(ListWindowsTest, AfterAStepTheRegisterWindowMarksTheChangedRegistersAndR0Beeps) {
    StartAt("fill_path");
    auto* w = Window<TRegWindow>(KindRegister);
    ASSERT_EQ(w->ItemCount, 33u);
    Step();
    EXPECT_TRUE(w->Changed(RegRowPc));
    EXPECT_FALSE(w->Changed(0));
    w->CursorRow = w->SavedCursorRow = 5;
    w->TopItem = w->SavedTopItem = 0;
    char buffer[LineBufferSize];
    EXPECT_EQ(w->GetLine(RegRowPc - static_cast<int>(w->TopItem), RegRowPc, buffer), ColourEmphasis);
    EXPECT_EQ(w->GetLine(5, 5, buffer), ColourBar);
    EXPECT_STREQ(w->CursorLineText, buffer);
    // A double click on r0 beeps and writes nothing.
    w->CursorRow = w->SavedCursorRow = 0;
    const uint32_t beeps = BeepCount;
    const uint32_t r0 = RegisterImage[0];
    w->EvChar(13);
    EXPECT_EQ(BeepCount, beeps + 1);
    EXPECT_EQ(RegisterImage[0], r0);
    // An increment and the system group, each followed by the refresh the
    // edit broadcasts, keep the step's marks; the group adds 11 lines and
    // keeps the cursor on its line.
    w->CursorRow = w->SavedCursorRow = 3;
    for (int command : {456, 489}) {
        w->DoCommand(command);
        w->UpdateList(1);
        EXPECT_TRUE(w->Changed(RegRowPc)) << command;
    }
    EXPECT_TRUE(w->Changed(3));
    EXPECT_EQ(w->ItemCount, 44u);
    EXPECT_EQ(w->CursorLine(), 3u);
    w->DoCommand(489);
}

// The lines and places are the memory view's (tests/uilogic); here the
// window's routing: the letter keys switch units, the data dialog writes.
TEST_F(ListWindowsTest, TheMemoryWindowShowsSixteenBytesSwitchesUnitsAndWritesTwoHalfwords) {
    StartAt("main");
    auto* w = Window<TMemoryWindow>(KindMemory);
    uint32_t first = 0, last = 0;
    ASSERT_TRUE(FindAccessibleRange(0xFFFFFFFF, &first, &last));
    char address[16];
    std::snprintf(address, sizeof address, "%08X", first);
    EXPECT_EQ(Line(w, 0).find(address), 0u) << Line(w, 0);
    // Words keep the address of the top line; a refused count changes nothing.
    ASSERT_EQ(w->SetAddress(first + 0x40, 0), 1);
    const uint32_t top = w->Mem.LineAddress(w->TopItem);
    w->EvChar('w');
    EXPECT_EQ(w->Mem.Dump.UnitIndex, 1u);
    EXPECT_EQ(w->ColumnCount, 8u);
    EXPECT_EQ(w->Mem.LineAddress(w->TopItem), top);
    w->EvChar('b');
    EXPECT_EQ(w->SetAddress(first, 33), 0);
    EXPECT_EQ(w->ColumnCount, 16u);
    // The data dialog writes two halfwords and offers the unit after them.
    const uint32_t data = 0xFEDE0100;
    ASSERT_EQ(w->SetAddress(data, 0), 1);
    w->EvChar('w');
    Focus(KindMemory);
    w->Repaint();
    std::vector<std::string> offered;
    RunListDialog = [&](const DialogSpec& spec, std::vector<DialogField>& fields, const std::function<bool()>& ok) {
        EXPECT_EQ(spec.Resource, 104);
        offered.push_back(fields[1].Text);
        fields[0].Text = "1234 ABCD";
        EXPECT_FALSE(ok());   // the dialog stays open for the next entry
        offered.push_back(fields[1].Text);
        return false;
    };
    w->DoCommand(440);
    EXPECT_EQ(ReadTargetHalf(data), 0x1234);
    EXPECT_EQ(ReadTargetHalf(data + 2), 0xABCD);
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0], "FEDE0100");
    EXPECT_EQ(offered[1], "FEDE0104");
    EXPECT_EQ(w->ColumnCursor, 2);
}

TEST_F(ListWindowsTest, AMemoryWindowOverTheWholeMapDoesNotWrapItsLineCount) {
    StartFrame();
    OpenListWindows();
    auto* w = Window<TMemoryWindow>(KindMemory);
    // The whole 4 GB as one range, a single byte a line.
    const AccessibleRangeMapRec saved = AccessibleRangeMap;
    AccessibleRangeMap = {};
    AccessibleRangeMap.Pairs[0] = {0, 0xFFFFFFFF};
    AccessibleRangeMap.UsedWords = 2;
    ASSERT_EQ(w->SetAddress(0, 1), 1);
    EXPECT_EQ(w->ItemCount, 0xFFFFFFFFu);
    w->EvVScroll(SbThumbPosition, 437);
    EXPECT_EQ(w->ScrollBar->value(), 437);
    EXPECT_NEAR(static_cast<double>(w->TopItem), 0xFFFFFFFF * 0.437, 0x1000000);
    AccessibleRangeMap = saved;
}

TEST_F(ListWindowsTest, TheActivateRequestMovesTheMemoryWindowToTheAddressItCarries) {
    StartAt("main");
    auto* w = Window<TMemoryWindow>(KindMemory);
    // The code windows' timer would hand the activation back to the command window.
    for (int kind : {KindCode, KindCode1}) static_cast<TCODEWindow*>(WindowTable[kind])->Timer.stop();
    const auto request = [](uint32_t kind, uint32_t address, uint32_t count) {
        GuiRequest.Code = ReqActivateWindow;
        GuiRequest.Arg0 = kind;
        GuiRequest.Arg1 = address;
        GuiRequest.Arg2 = count;
        CommandWindow->ProcessGuiRequest();
        RunQueued();
        return ActiveWindowKind;
    };
    const auto topAddress = [w] { return w->Mem.Dump.Start + w->TopItem * w->LineBytes(); };
    const uint32_t data = 0xFEDE0040;
    EXPECT_EQ(request(KindMemory, data, 8), KindMemory);
    EXPECT_EQ(w->Mem.Dump.Items, 8u);
    EXPECT_EQ(topAddress(), data);
    // A count of 0 keeps the units a line, also when the window is the active one.
    EXPECT_EQ(request(KindMemory, data + 0x20, 0), KindMemory);
    EXPECT_EQ(w->Mem.Dump.Items, 8u);
    EXPECT_EQ(topAddress(), data + 0x20);
    // An address outside the map is refused; another kind only activates its window.
    uint32_t first = 0, last = 0;
    ASSERT_FALSE(FindAccessibleRange(0x40000000, &first, &last));
    request(KindMemory, 0x40000000, 0);
    EXPECT_EQ(topAddress(), data + 0x20);
    EXPECT_EQ(request(KindRegister, 0, 0), KindRegister);
    EXPECT_EQ(topAddress(), data + 0x20);
}

TEST_F(ListWindowsTest, AWatchAddedThroughTheDialogAppearsWithItsValueAndTheCursorOnIt) {
    StartAt("main");
    auto* w = Window<TWatchWindow>(KindWatch);
    Focus(KindWatch);
    int asked = 0;
    ListWindowDialogs.WatchString = [&](TDVWindow*) { return ++asked == 1 ? std::string("counter") : std::string(); };
    w->DoCommand(474);
    ASSERT_TRUE(WaitUntil([w] { return w->ItemCount >= 1; }));
    const std::string text = Line(w, w->CursorLine());
    EXPECT_NE(text.find("counter"), std::string::npos) << text;
    EXPECT_NE(text.find("= 0"), std::string::npos) << text;
    EXPECT_EQ(w->CursorLine(), w->ItemCount - 1);
    // The watch window stays the active one, its keys go on working on it.
    EXPECT_EQ(ActiveWindowKind, KindWatch);
    // Del on the watch's own line cancels it.
    w->DoCommand(472);
    EXPECT_EQ(w->ItemCount, 0u) << Line(w, 0) << "|" << text;
}

TEST_F(ListWindowsTest, TheLocalWindowShowsTheLocalsOfTheFrameChosenInTheBacktraceWindow) {
    // Stopped in stop_here, called from inner <- middle <- rec(0) <- rec(1) <- rec(2) <- main.
    // Each frame's locals are read from that frame: its frame base and the
    // registers as the callees saved them.
    StartAt("stop_here", true, "frames");
    auto* bt = Window<TBtraceWindow>(KindBacktrace);
    auto* locals = Window<TLocalWindow>(KindLocal);
    bt->UpdateList(1);
    ASSERT_GE(bt->ItemCount, 7u) << AllLines(bt);
    const struct {
        uint32_t Frame;
        const char* Function;
        std::vector<const char*> Shown;   // "name = value" of each local
    } frames[] = {
        {1, "inner", {"p = 547 (0x223)", "x = 803 (0x323)", "w = 2185 (0x889)"}},
        // m is in the register w took over: its value is the one inner saved.
        {2, "middle", {"q = 273 (0x111)", "y = 546 (0x222)", "m = 1365 (0x555)"}},
        // The recursion: each call's own level, not the innermost call's.
        {3, "rec", {"n = 0 (0x0)", "level = 7 (0x7)"}},
        {4, "rec", {"n = 1 (0x1)", "level = 17 (0x11)"}},
        {5, "rec", {"n = 2 (0x2)", "level = 27 (0x1B)"}},
        {6, "main", {"z = 819 (0x333)"}},
    };
    for (const auto& f : frames) {
        SCOPED_TRACE(f.Function + std::string(" frame ") + std::to_string(f.Frame));
        ASSERT_NE(Line(bt, f.Frame).find(f.Function), std::string::npos) << Line(bt, f.Frame);
        bt->CursorRow = bt->SavedCursorRow = static_cast<uint16_t>(f.Frame);
        bt->TopItem = bt->SavedTopItem = 0;
        bt->JumpToFrame();
        EXPECT_TRUE(WaitUntil([&] { return AllLines(locals).find(f.Shown.front()) != std::string::npos; }));
        const std::string all = AllLines(locals);
        for (const char* shown : f.Shown) EXPECT_NE(all.find(shown), std::string::npos) << shown << " in\n" << all;
    }
    // A step goes back to the locals of the stopped function.
    bt->CursorRow = bt->SavedCursorRow = 2;
    bt->JumpToFrame();
    ASSERT_TRUE(WaitUntil([locals] { return AllLines(locals).find("q = ") != std::string::npos; })) << AllLines(locals);
    Step();
    locals->UpdateList(1);
    const std::string after = AllLines(locals);
    EXPECT_EQ(after.find("q = "), std::string::npos) << after;
}

TEST_F(ListWindowsTest, TheBacktraceWindowJumpsTheCodeWindowToACaller) {
    StartAt("add_all", true);
    auto* w = Window<TBtraceWindow>(KindBacktrace);
    w->UpdateList(1);
    ASSERT_GE(w->ItemCount, 2u);
    const std::string caller = Line(w, 1);
    EXPECT_NE(caller.find("main"), std::string::npos) << caller;
    w->CursorRow = w->SavedCursorRow = 1;
    w->JumpToFrame();
    // The code window shows the caller's address at its cursor.
    const uint32_t target = static_cast<uint32_t>(std::strtoul(GuiCommandBuffer + 21, nullptr, 16));
    EXPECT_NE(target, 0u);
    EXPECT_NE(target, RegPc());
    EXPECT_TRUE(WaitUntil([target] { return CodeViewMode == 1 && CodeView.RowTable[CodeCursorRow] == target; }))
        << std::hex << target << " " << CodeView.RowTable[CodeCursorRow];
}

TEST_F(ListWindowsTest, TheBreakWindowListsUserAndHardwareBreaks) {
    StartFrame();
    OpenListWindows();
    TypeLine("BP fib");
    ASSERT_TRUE(WaitUntil([] { return BreakPointTable.Count == 1; }));
    auto* w = Window<TBreakWindow>(KindBreak);
    w->UpdateList(1);
    ASSERT_EQ(w->ItemCount, 1u + 1u + 6u);
    EXPECT_EQ(w->BreakCount(), 1u);
    EXPECT_STREQ(w->ToggleText(), LoadString(1005));
    // Double-clicking the access-break heading does nothing.
    w->CursorRow = w->SavedCursorRow = 2;
    w->Repaint();
    const uint16_t before = GuiInputEvent.KeyCode;
    w->EvChar(13);
    EXPECT_EQ(GuiInputEvent.KeyCode, before);
    // A typed break point leaves the cursor where it is, whatever argument an
    // earlier request left behind.
    w->CursorRow = w->SavedCursorRow = 1;
    w->Repaint();
    GuiRequest.Arg0 = 1;
    TypeLine("BP main");
    ASSERT_TRUE(WaitUntil([] { return BreakPointTable.Count == 2; }));
    EXPECT_EQ(w->CursorRow, 1);
    EXPECT_NE(Line(w, 1).find("fib"), std::string::npos) << Line(w, 1);
    TypeLine("BC *");   // the break points outlive the frame
    w->UpdateList(1);
    EXPECT_EQ(w->BreakCount(), 0u);
}

TEST_F(ListWindowsTest, AnInspectWindowOnAnArrayOfTenIntsNarrowsToARange) {
    StartAt("add_all", true);
    TypeLine("N 10");   // "a" names the array, not the number 10
    TypeLine("INS a");
    ASSERT_TRUE(WaitUntil([] { return !InspectWindowList.empty(); })) << Boxes() << StatusWord;
    ASSERT_EQ(InspectWindowList.size(), 1u);
    auto* w = dynamic_cast<TInsWindow*>(InspectWindowList.front());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->ItemCount, 11u);
    std::vector<std::string> offered;
    RunListDialog = [&](const DialogSpec& spec, std::vector<DialogField>& fields, const std::function<bool()>& ok) {
        EXPECT_EQ(spec.Resource, 101);
        offered.push_back(fields[0].Text);
        fields[0].Text = "2,4";
        return ok();
    };
    w->DoCommand(442);
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0], "0,9");
    EXPECT_EQ(w->ItemCount, 4u);
    EXPECT_EQ(w->RangeStart, 2u);
    EXPECT_NE(Line(w, 1).find("= 4"), std::string::npos) << Line(w, 1);   // a[2]
    EXPECT_TRUE(WaitUntil([w] { return w->VisibleRows == 4; })) << w->VisibleRows;
    // A range with first above last is refused.
    EXPECT_EQ(w->SetRange("5,3"), 0);
    EXPECT_EQ(w->ItemCount, 4u);
}

// A structure lists one line per member below its heading, whatever notes
// its members' values left while it was shown.
// The core's inspect gives the cursor's cell, which the window side turns into
// a point of the code window and then of the MDI client; the list windows' own
// inspect (event 0x8100) comes with its point already in the MDI client.
TEST_F(ListWindowsTest, AnInspectWindowOpensBelowTheCursorOrAtTheListWindowsPoint) {
    StartAt("add_all", true);
    static HostRequestHandler serve;
    static QPoint given, opened;
    serve = HostRequestHandlers[ReqInspect];
    static QPoint cursor;
    HostRequestHandlers[ReqInspect] = [] {
        cursor = QPoint(TextScreen.CursorColumn, TextScreen.CursorRow);
        given = QPoint(static_cast<int>(GuiRequest.Arg0), static_cast<int>(GuiRequest.Arg1));
        serve();
        opened = QPoint(static_cast<int>(GuiRequest.Arg0), static_cast<int>(GuiRequest.Arg1));
    };
    TCODEWindow* code = CurrentCodeWindow;
    ASSERT_NE(code, nullptr);
    const QWidget* client = Frame->MdiClient()->viewport();

    given = opened = QPoint(-1, -1);
    TypeLine("INS s");
    WaitUntil([] { return !InspectWindowList.empty(); });
    ASSERT_EQ(InspectWindowList.size(), 1u) << Boxes();
    EXPECT_EQ(given, cursor);
    EXPECT_EQ(opened, code->Canvas->mapTo(client, QPoint(given.x() * code->CharWidth, given.y() * code->LineHeight)));

    // Tab on the local window's line: the point below its cursor row, unchanged.
    auto* locals = Window<TLocalWindow>(KindLocal);
    ASSERT_GE(locals->ItemCount, 1u);
    Focus(KindLocal);
    const size_t open = InspectWindowList.size();   // activating another window closed the first
    given = opened = QPoint(-1, -1);
    locals->EvChar(9);
    WaitUntil([&] { return InspectWindowList.size() > open; });
    ASSERT_EQ(InspectWindowList.size(), open + 1);
    const QPoint below = locals->Canvas->mapTo(client, QPoint(locals->CharWidth, (locals->CursorRow + 1) * locals->LineHeight));
    EXPECT_EQ(given, below);
    EXPECT_EQ(opened, below);
    EXPECT_EQ(GuiInputEvent.KeyCode, 0);

    // With the code window minimized the core's inspect opens nothing.
    code->showMinimized();
    WaitUntil([&] { return code->Minimized != 0; });
    ASSERT_TRUE(code->Minimized);
    const size_t before = InspectWindowList.size();
    TypeLine("INS s");
    Rest();
    EXPECT_EQ(InspectWindowList.size(), before);
    HostRequestHandlers[ReqInspect] = serve;
}

// The history window's jump (F6) to a frame before the first shows the first
// frame; to one after the last, the last page.
TEST_F(ListWindowsTest, TheHistoryJumpBeforeTheFirstFrameShowsTheFirst) {
    StartFrame();
    ASSERT_NO_FATAL_FAILURE(TraceALoop(500));
    auto* w = Window<THistoryWindow>(KindHistory);
    w->showNormal();
    RunQueued();
    w->UpdateList(3);
    ASSERT_GT(w->TopItem, 0u);
    const auto saved = ListWindowDialogs.HistoryJump;
    static int32_t asked;
    ListWindowDialogs.HistoryJump = [](TDVWindow*, int32_t* frame) {
        *frame = asked;
        return true;
    };
    asked = -99999;
    w->DoCommand(479);
    EXPECT_EQ(w->TopItem, 0u);
    asked = 99999;
    w->DoCommand(479);
    EXPECT_GT(w->TopItem, 0u);
    ListWindowDialogs.HistoryJump = saved;
}

// A trace frame the unit cannot give (the unit lost) makes the window start
// again at its last page once; a second failure there ends the attempt
// instead of starting again without end.
TEST_F(ListWindowsTest, AnUnreadableTraceFrameEndsTheHistoryWindowsUpdate) {
    StartFrame();
    ASSERT_NO_FATAL_FAILURE(TraceALoop(500));
    auto* w = Window<THistoryWindow>(KindHistory);
    w->showNormal();
    RunQueued();
    TypeLine("&fault lost 0");
    w->UpdateList(2);
    w->UpdateList(3);
    RunQueued();
    TypeLine("&fault none");
    SUCCEED();
}

TEST_F(ListWindowsTest, TheHistoryWindowPagesThroughAFullTraceFormattingOnlyWhatItShows) {
    StartFrame();
    // More frames than the ring holds.
    ASSERT_NO_FATAL_FAILURE(TraceALoop(0x40000 + 100));
    auto* w = Window<THistoryWindow>(KindHistory);
    w->showNormal();
    RunQueued();
    w->FramesFormatted = 0;
    w->UpdateList(2);
    EXPECT_GE(w->ItemCount, 0x40000u);
    const uint32_t afterFirstPage = w->FramesFormatted;
    EXPECT_LE(afterFirstPage, 4u * w->VisibleRows);
    for (int i = 0; i < 20; ++i) w->EvKeyDown(HkPageDown, 0);
    EXPECT_GT(w->TopItem, 0u);
    EXPECT_LE(w->FramesFormatted, afterFirstPage + 21u * 4u * w->VisibleRows);
    char buffer[LineBufferSize];
    w->GetLine(1, static_cast<int>(w->TopItem) + 1, buffer);
    EXPECT_NE(std::strlen(buffer), 0u);
    w->EvKeyDown(HkEnd, 0);   // End: the end of the trace, the newest frame
    EXPECT_GT(w->TopItem, 0x30000u);
    const uint32_t end = w->TopItem;
    for (int i = 0; i < 5; ++i) w->EvKeyDown(HkPageUp, 0);
    EXPECT_LT(w->TopItem, end);
    SetModifierState(16);   // Ctrl+End goes there too
    w->EvKeyDown(HkEnd, 0);
    SetModifierState(0);
    EXPECT_EQ(w->TopItem, end);
    EXPECT_LE(w->FramesFormatted, afterFirstPage + 60u * 4u * w->VisibleRows);
}

TEST_F(ListWindowsTest, TheHistoryWindowFindsForwardOnlyFromItsPositionToTheEndOfTheTrace) {
    StartFrame();
    // 3000 frames of a one-instruction loop, then two frames elsewhere: more
    // lines than the window's first estimate of the line count.
    constexpr uint32_t LoopAddress = 0x2000, TailAddress = 0x3000;
    const uint8_t loop[] = {0x85, 0x05};        // br .
    const uint8_t tail[] = {0x00, 0x00, 0x00, 0x00};   // nop, nop
    HvxMemDesc d{1, 0, LoopAddress};
    ASSERT_EQ(HvxWriteMemory(HvxHandle, &d, sizeof loop, loop), 0);
    d.address = TailAddress;
    ASSERT_EQ(HvxWriteMemory(HvxHandle, &d, sizeof tail, tail), 0);
    ASSERT_EQ(HvxSetReg(HvxHandle, HVX_REG_PC, LoopAddress), 0);
    TypeLine("TG");
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(HvxStep(HvxHandle), HVX_STEPPED);
    ASSERT_EQ(HvxSetReg(HvxHandle, HVX_REG_PC, TailAddress), 0);
    for (int i = 0; i < 2; ++i) ASSERT_EQ(HvxStep(HvxHandle), HVX_STEPPED);
    auto* w = Window<THistoryWindow>(KindHistory);
    w->showNormal();
    RunQueued();
    // The window opened at the newest frame; the search starts at the first.
    w->SavedTopItem = w->TopItem = 0;
    w->CursorRow = w->SavedCursorRow = 1;
    w->UpdateList(2);
    ASSERT_GT(w->ItemCount, 1u);
    const auto cursorText = [w] {
        char buffer[LineBufferSize] = {};
        w->GetLine(w->CursorRow, static_cast<int>(w->TopItem + w->CursorRow), buffer);
        return std::string(buffer);
    };
    // Find next after a cancelled dialog (which leaves the direction cleared)
    // still searches forward, past the first estimate of the line count.
    FindHistory = {"00003002"};
    w->SearchFlags = 0;
    w->DoCommand(483);
    EXPECT_NE(cursorText().find("00003002"), std::string::npos) << cursorText();
    EXPECT_GT(w->TopItem, 2900u);
    EXPECT_EQ(w->CursorRow, std::max(1, w->VisibleRows / 3));   // a third down
    EXPECT_EQ(w->SearchFlags & 0x8001, 0x8001);
    // Nothing after it: the search ends at the end of the trace and the window stays.
    const uint32_t top = w->TopItem;
    const uint16_t row = w->CursorRow;
    StatusWord = 0;
    w->DoCommand(483);
    EXPECT_EQ(StatusWord, 0x8000 + 1 + 21);   // "検索文字列が見つかりませんでした"
    EXPECT_EQ(w->TopItem, top);
    EXPECT_EQ(w->CursorRow, row);
    // From the top, a hit among the shown rows only moves the cursor.
    w->EvVScroll(SbTop, 0);
    FindHistory = {"00002000"};
    w->DoCommand(483);
    EXPECT_EQ(w->TopItem, 0u);
    EXPECT_NE(cursorText().find("00002000"), std::string::npos) << cursorText();
}

}  // namespace

namespace {

TEST_F(ListWindowsTest, ScreenshotOfTheListWindowsAfterABreak) {
    StartFrame();
    Frame->resize(1280, 800);
    OpenListWindows();
    // A break in distance2 once dx and dy hold their values.
    TypeLine("G .SAMPLE.C:22");
    WaitForStop();
    const char* watches[] = {"counter", "path", "checksum"};
    size_t asked = 0;
    ListWindowDialogs.WatchString = [&](TDVWindow*) { return asked < 3 ? std::string(watches[asked++]) : std::string(); };
    Focus(KindWatch);
    for (int i = 0; i < 3; ++i) static_cast<TWatchWindow*>(WindowTable[KindWatch])->DoCommand(474);
    const struct {
        int Kind;
        QRect Place;
    } places[] = {
        {KindCode, {0, 0, 640, 400}},        {KindCommand, {0, 400, 640, 300}},
        {KindRegister, {640, 0, 620, 300}},  {KindMemory, {640, 300, 620, 140}},
        {KindWatch, {640, 440, 620, 100}},   {KindLocal, {640, 540, 310, 160}},
        {KindStack, {950, 540, 310, 160}},
    };
    for (int kind : {KindBacktrace, KindBreak}) WindowTable[kind]->showMinimized();
    for (const auto& p : places) {
        WindowTable[p.Kind]->showNormal();
        WindowTable[p.Kind]->setGeometry(p.Place);
    }
    RunQueued();
    Step();
    // The code window's timer shows the key guide of the window F8 was typed in.
    EXPECT_TRUE(WaitUntil([] { return !(FKeyGuide & 0x4000); }));
    Focus(KindRegister);
    RunQueued();
    for (const auto& p : places) EXPECT_FALSE(WindowTable[p.Kind]->isMinimized()) << p.Kind;
    EXPECT_GE(static_cast<TSubWindow*>(WindowTable[KindLocal])->ItemCount, 2u) << Line(static_cast<TSubWindow*>(WindowTable[KindLocal]), 0);
    EXPECT_GE(static_cast<TSubWindow*>(WindowTable[KindWatch])->ItemCount, 2u);
    const QString dir = QString::fromUtf8(BUILD_DIR) + "/screenshots";
    QDir().mkpath(dir);
    ASSERT_TRUE(Frame->grab().save(dir + "/list_windows.png"));
}

}  // namespace

namespace {

// What a dialog of the list windows shows: its caption, its labels and its buttons.
struct DialogTexts {
    std::string Caption;
    std::vector<std::string> Labels, Buttons;
    bool ButtonIcons = false;
};
DialogTexts TextsOf(QDialog* d) {
    DialogTexts t;
    t.Caption = d->windowTitle().toStdString();
    for (const QLabel* l : d->findChildren<QLabel*>()) t.Labels.push_back(l->text().toStdString());
    for (const QPushButton* b : d->findChildren<QPushButton*>()) {
        t.Buttons.push_back(b->text().toStdString());
        t.ButtonIcons = t.ButtonIcons || !b->icon().isNull();
    }
    return t;
}

TEST_F(ListWindowsTest, TheMemoryAndInspectDialogsShowTheirOwnTextsAndTheShellsButtons) {
    StartAt("add_all", true);
    ResetListDialogs();   // the program's own dialogs
    TypeLine("INS a");
    WaitUntil([] { return !InspectWindowList.empty(); });
    ASSERT_EQ(InspectWindowList.size(), 1u) << Boxes();
    auto* inspect = dynamic_cast<TInsWindow*>(InspectWindowList.front());
    ASSERT_NE(inspect, nullptr);
    auto* memory = Window<TMemoryWindow>(KindMemory);
    const struct {
        TSubWindow* Window;
        int Command;
        const char* Caption;
        std::vector<std::string> Labels;
        const char* Screenshot;
    } dialogs[] = {
        {memory, 439, "ｱﾄﾞﾚｽ指定", {"ｱﾄﾞﾚｽ(&A)", "表示列数(&C)"}, "memory_address_dialog.png"},
        {memory, 440, "ﾃﾞｰﾀ設定", {"ﾃﾞｰﾀ(&D)", "ｱﾄﾞﾚｽ(&A)"}, nullptr},
        {inspect, 442, "範囲指定", {"範囲(&R)"}, nullptr},
    };
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.Caption);
        DialogTexts shown;
        int runs = 0;
        DialogDriver = [&](QDialog* dialog) {
            ++runs;
            shown = TextsOf(dialog);
            if (d.Screenshot) {
                const QString dir = QString::fromUtf8(BUILD_DIR) + "/screenshots";
                QDir().mkpath(dir);
                EXPECT_TRUE(dialog->grab().save(dir + "/" + d.Screenshot));
            }
            dialog->reject();
        };
        d.Window->DoCommand(d.Command);
        DialogDriver = nullptr;
        ASSERT_EQ(runs, 1);
        EXPECT_EQ(shown.Caption, d.Caption);
        EXPECT_EQ(shown.Labels, d.Labels);
        EXPECT_EQ(shown.Buttons, (std::vector<std::string>{"了解", "ｷｬﾝｾﾙ", "ﾍﾙﾌﾟ(&H)"}));
        EXPECT_FALSE(shown.ButtonIcons);
    }
}

TEST(ComboHistory, KeepsThirtyEntriesNewestFirstWithoutRepeats) {
    std::vector<std::string> history;
    for (int i = 0; i < 40; ++i) AddComboHistory(history, std::to_string(i));
    ASSERT_EQ(history.size(), 30u);
    EXPECT_EQ(history.front(), "39");
    EXPECT_EQ(history.back(), "10");
    AddComboHistory(history, "20");   // an equal entry moves to the top
    EXPECT_EQ(history.size(), 30u);
    EXPECT_EQ(history.front(), "20");
    AddComboHistory(history, "");
    EXPECT_EQ(history.front(), "20");
}

TEST_F(ListWindowsTest, TogglingABreakPointKeepsTheCursorOnItsLineAndAddingOneGoesToTheLast) {
    StartFrame();
    OpenListWindows();
    for (const char* at : {"BP fib", "BP main", "BP distance2"}) TypeLine(at);
    auto* w = Window<TBreakWindow>(KindBreak);
    w->UpdateList(1);
    ASSERT_EQ(w->BreakCount(), 3u);
    Focus(KindBreak);
    for (uint16_t row : {1, 2, 3, 1}) {
        SCOPED_TRACE(row);
        w->CursorRow = w->SavedCursorRow = row;
        w->TopItem = w->SavedTopItem = 0;
        w->Repaint();
        const std::string before = Line(w, row);
        w->DoCommand(462);
        ASSERT_TRUE(WaitUntil([&] { return Line(w, row) != before; })) << "the toggle was not served";
        EXPECT_EQ(w->CursorRow, row);
        EXPECT_EQ(w->BarLine(), row);
    }
    // A break point set through the window's dialog: the cursor goes to its line.
    ListWindowDialogs.BreakPoint = [](TDVWindow*) { return RunCoreService("square", SvcBreakPoint) == 0; };
    w->CursorRow = w->SavedCursorRow = 1;
    w->DoCommand(461);
    // The window counts the new break point at once; the core's answer moves the cursor.
    EXPECT_TRUE(WaitUntil([w] { return w->BreakCount() == 4 && w->CursorLine() == w->ItemCount - 1; }))
        << w->BreakCount() << " " << w->CursorLine();
    TypeLine("BC *");   // the break points outlive the frame
}

// The register dialog's OK writes the register, and the register window
// and the code view show the new value at once: a PC changed from fill_path
// back to main is the PC line of the window and the code view's PC.
TEST_F(ListWindowsTest, ThePcChangedInTheRegisterDialogIsShownAndFollowedByTheCodeView) {
    StartAt("main");
    const uint32_t mainPc = RegisterImage[RegRowPc];
    TypeLine("G fill_path");
    ASSERT_TRUE(WaitUntil([mainPc] { return Stopped() && RegPc() != mainPc; }));
    auto* w = Window<TRegWindow>(KindRegister);
    w->TopItem = w->SavedTopItem = 0;
    w->CursorRow = w->SavedCursorRow = static_cast<uint16_t>(RegRowPc);
    w->UpdateList(1);
    const auto saved = HostHooks.RunRegisterDialog;
    static uint32_t typed;
    typed = mainPc;
    HostHooks.RunRegisterDialog = [](int row, const char*) {
        RegisterImage[row] = typed;   // what the edit control's OK parses into the image
        return 1;
    };
    w->DoCommand(454);
    HostHooks.RunRegisterDialog = saved;
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08X", mainPc);
    EXPECT_NE(Line(w, RegRowPc).find(hex), std::string::npos) << Line(w, RegRowPc);
    EXPECT_EQ(RegisterImage[RegRowPc], mainPc);
    uint32_t line = 0;
    ASSERT_TRUE(LineOfAddress(mainPc, line));
    if (CodeViewMode == CodeViewSource) {
        EXPECT_EQ(CodeView.CurrentLine, line);
    } else {
        EXPECT_NE(std::find(std::begin(CodeView.RowTable), std::end(CodeView.RowTable), mainPc), std::end(CodeView.RowTable));
    }
}

// A text that is no register value keeps the register dialog open with the
// data error and writes nothing; a value then closes it and is written.
TEST_F(ListWindowsTest, TheRegisterDialogKeepsABadValueAndSaysSo) {
    StartAt("main");
    auto* w = Window<TRegWindow>(KindRegister);
    w->TopItem = w->SavedTopItem = 0;
    w->CursorRow = w->SavedCursorRow = 10;
    w->UpdateList(1);
    const uint32_t before = RegisterImage[10];
    std::vector<std::string> stayed;
    DialogDriver = [&](QDialog* d) {
        auto* edit = d->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        for (const char* text : {"zz", "12zz", "123456789"}) {
            TakeStatusWord();
            edit->setText(QString::fromLatin1(text));
            static_cast<ShellDialog*>(d)->CmOk();
            if (d->result() != QDialog::Accepted && StatusWord == MsgBadData + 1) stayed.emplace_back(text);
        }
        EXPECT_EQ(RegisterImage[10], before);
        edit->setText("12345678");
        static_cast<ShellDialog*>(d)->CmOk();
    };
    w->DoCommand(454);
    DialogDriver = nullptr;
    EXPECT_EQ(stayed, (std::vector<std::string>{"zz", "12zz", "123456789"}));
    EXPECT_EQ(RegisterImage[10], 0x12345678u);
}

TEST_F(ListWindowsTest, TheDataDialogTellsThatAnAddressIsOutsideTheMemoryMap) {
    StartAt("main");
    auto* w = Window<TMemoryWindow>(KindMemory);
    uint32_t first = 0, last = 0;
    ASSERT_FALSE(FindAccessibleRange(0x40000000, &first, &last));
    Focus(KindMemory);
    RunListDialog = [&](const DialogSpec&, std::vector<DialogField>& fields, const std::function<bool()>& ok) {
        fields[0].Text = "12";
        fields[1].Text = "40000000";
        StatusWord = 0;
        EXPECT_FALSE(ok());
        return false;
    };
    w->DoCommand(440);
    EXPECT_EQ(StatusWord, 108 + 1);   // the memory map's message, as the commands show it
}

// The rows of a list window's back buffer that are drawn selected: their
// first cell has the text colour as its background (the cursor bar's row,
// drawn in inverted colours, does not count).
std::vector<int> SelectedRows(TSubWindow* w) {
    std::vector<int> rows;
    const QColor text = LayoutColour(w->Layout->Colour2);
    for (int r = 0; r < w->VisibleRows; ++r)
        if (r != w->CursorRow && w->Back.pixelColor(1, r * w->LineHeight + 1) == text) rows.push_back(r);
    return rows;
}

TEST_F(ListWindowsTest, AMouseSelectionOverThreeRowsIsDrawnAndCopiedWhole) {
    StartAt("fill_path");
    auto* w = Window<TRegWindow>(KindRegister);
    Focus(KindRegister);
    w->showNormal();
    w->setGeometry(0, 0, 560, 12 * w->LineHeight);
    WaitUntil([&] { return w->VisibleRows >= 6; });
    ASSERT_GE(w->VisibleRows, 6);
    const int x = 3 * w->CharWidth + 2;
    const auto at = [w](int row) { return row * w->LineHeight + w->LineHeight / 2; };
    w->MouseState = 0;
    w->EvLButtonDown(x, at(2), 0);
    TimerTicks += 5;
    w->EvMouseMove(x, at(2), true);   // the selection starts
    w->EvMouseMove(x, at(3), true);
    w->EvMouseMove(x, at(4), true);
    EXPECT_EQ(SelectedRows(w), (std::vector<int>{2, 3, 4}));
    const QString dir = QString::fromUtf8(BUILD_DIR) + "/screenshots";
    QDir().mkpath(dir);
    EXPECT_TRUE(w->grab().save(dir + "/register_three_row_selection.png"));
    // Back up to the anchor row and down again: rows left are plain again.
    w->EvMouseMove(x, at(3), true);
    EXPECT_EQ(SelectedRows(w), (std::vector<int>{2, 3}));
    w->EvMouseMove(x, at(4), true);
    w->EvLButtonUp(x, at(4), 0);
    EXPECT_TRUE(SelectedRows(w).empty());
    std::string expected;
    for (uint32_t line = w->TopItem + 2; line <= w->TopItem + 4; ++line) expected += Line(w, line) + "\r\n";
    EXPECT_EQ(w->ClipText, expected);
}

// Ctrl+Ins copies the whole visible page, whatever its height: a window of
// one row gives its whole row, not the word at its first column.
TEST_F(ListWindowsTest, APageCopyTakesEveryVisibleRowWhole) {
    StartAt("fill_path");
    auto* w = Window<TRegWindow>(KindRegister);
    Focus(KindRegister);
    w->showNormal();
    for (int rows : {1, 5}) {
        w->resize(560, rows * w->LineHeight + (w->height() - w->Canvas->height()));
        WaitUntil([&] { return w->VisibleRows == rows; });
        ASSERT_EQ(w->VisibleRows, rows);
        w->CmCopyPage();
        std::string expected;
        for (int r = 0; r < rows; ++r) expected += Line(w, w->TopItem + static_cast<uint32_t>(r)) + (rows > 1 ? "\r\n" : "");
        EXPECT_EQ(w->ClipText, expected) << rows << " rows";
    }
}

TEST_F(ListWindowsTest, ASelectionDraggedBelowTheWindowScrollsOneRowATickAndKeepsTheRowsItPassed) {
    StartAt("fill_path");
    auto* w = Window<TRegWindow>(KindRegister);
    Focus(KindRegister);
    w->showNormal();
    w->resize(520, 8 * w->LineHeight);
    RunQueued();
    const int rows = w->VisibleRows;
    ASSERT_GE(rows, 4);
    ASSERT_GT(w->ItemCount, static_cast<uint32_t>(rows + 5));
    w->TopItem = w->SavedTopItem = 0;
    w->CursorRow = w->SavedCursorRow = 0;
    w->Repaint();
    const int x = 2 * w->CharWidth;
    const auto at = [w](int row) { return row * w->LineHeight + w->LineHeight / 2; };
    w->MouseState = 0;
    w->EvLButtonDown(x, at(1), 0);
    TimerTicks += 5;
    w->EvMouseMove(x, at(1), true);
    w->EvMouseMove(x, at(rows + 2), true);   // below the window
    EXPECT_EQ(w->MouseState, 4);
    const uint32_t top = w->TopItem;
    for (int tick = 1; tick <= 3; ++tick) {
        w->TrackSelection();   // the code window's timer
        EXPECT_EQ(w->TopItem, top + static_cast<uint32_t>(tick));
    }
    // Rows 1 to the bottom were selected and the view moved three rows: all
    // rows but the cursor's are drawn selected.
    EXPECT_EQ(SelectedRows(w).size(), static_cast<size_t>(rows - (w->CursorRow < rows ? 1 : 0)));
    w->EvLButtonUp(x, at(rows + 2), 0);
    std::string expected;
    for (uint32_t line = 1; line <= w->TopItem + static_cast<uint32_t>(rows) - 1; ++line) expected += Line(w, line) + "\r\n";
    EXPECT_EQ(w->ClipText, expected);
}

void Wheel(TDVWindow* w, int notches) {
    const QPointF at(10, 10);
    QWheelEvent e(at, w->Canvas->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w->Canvas, &e);
    Rest();
}

TEST_F(ListWindowsTest, TheWheelScrollsListCodeAndCommandWindowsThreeRowsANotch) {
    StartAt("main");
    // A list window: its top line moves three lines a notch.
    auto* memory = Window<TMemoryWindow>(KindMemory);
    ASSERT_EQ(memory->SetAddress(memory->Mem.Dump.Start + 0x100, 0), 1);
    const uint32_t top = memory->TopItem;
    Wheel(memory, -1);
    EXPECT_EQ(memory->TopItem, top + 3);
    Wheel(memory, 2);
    EXPECT_EQ(memory->TopItem, top - 3);
    // The code window: its view moves as three line-down clicks of its scroll bar would.
    Focus(KindCode);
    const uint32_t first = CodeView.RowTable[1];
    Wheel(CurrentCodeWindow, -1);
    const uint32_t wheeled = CodeView.RowTable[1];
    EXPECT_NE(wheeled, first);
    Wheel(CurrentCodeWindow, 1);
    EXPECT_EQ(CodeView.RowTable[1], first);
    // The command window: the scroll-back moves as three clicks of the
    // scroll bar's arrow move it, and comes back.
    for (int i = 0; i < 30; ++i) TypeLine("?1");
    const std::vector<std::string> live = HostCommandRows();
    for (int i = 0; i < 3; ++i) CommandWindow->ScrollBar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    Rest();
    const std::vector<std::string> threeUp = HostCommandRows();
    ASSERT_NE(threeUp, live);
    for (int i = 0; i < 3; ++i) CommandWindow->ScrollBar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    Rest();
    ASSERT_EQ(HostCommandRows(), live);
    Wheel(CommandWindow, 1);
    EXPECT_EQ(HostCommandRows(), threeUp);
    Wheel(CommandWindow, -1);
    EXPECT_EQ(HostCommandRows(), live);
}

}  // namespace

namespace {

// The rows the history window shows below its heading.
std::vector<std::string> HistoryRows(THistoryWindow* w) {
    std::vector<std::string> rows;
    for (int row = 1; row < w->VisibleRows; ++row) {
        char buffer[LineBufferSize] = {};
        w->GetLine(row, static_cast<int>(w->TopItem) + row, buffer);
        rows.push_back(buffer);
    }
    return rows;
}

TEST_F(ListWindowsTest, TheHistoryWindowFollowsATraceThatChangedWhileItWasMinimized) {
    StartFrame();
    Frame->resize(1280, 900);
    auto* w = Window<THistoryWindow>(KindHistory);
    w->showNormal();
    w->setGeometry(0, 0, 900, 400);
    const auto traced = [&] {
        WaitForStop();
        WaitUntil([&] { return w->ItemCount > 1; }, 10000);
    };
    TypeLine("TG");
    TypeLine("G fill_path");
    traced();
    ASSERT_GT(w->ItemCount, 1u);
    // The first paint: the bar on the first row below the heading.
    EXPECT_EQ(w->CursorRow, 1);
    EXPECT_EQ(w->BarRow, 2);
    // The end of the trace: its last line on the last row, nothing below;
    // its source rows show no attribute marks.
    w->EvChar(17);   // Ctrl+Q Ctrl+C
    w->EvChar(3);
    Rest();
    EXPECT_EQ(w->ScrollLineDown(), 0);
    bool sourceRow = false;
    for (int i = 0; i < 6 && !sourceRow; ++i) {
        for (const std::string& row : HistoryRows(w)) {
            EXPECT_EQ(row.find_first_of("\xFE\xFF"), std::string::npos) << row;
            sourceRow = sourceRow || row.find("SAMPLE.C:") != std::string::npos;
        }
        w->EvKeyDown(HkPageUp, 0);
    }
    EXPECT_TRUE(sourceRow);
    // Minimized, the program is loaded again and traced to another point.
    w->showMinimized();
    RunQueued();
    TypeLine("LP SAMPLE.ELF");
    WaitForStop();
    TypeLine("TG");
    TypeLine("G distance2");
    WaitForStop();
    Rest();
    w->showNormal();
    w->setGeometry(0, 0, 900, 400);
    RunQueued();
    const std::vector<std::string> restored = HistoryRows(w);
    for (const std::string& row : restored) EXPECT_EQ(row.find("History Error"), std::string::npos) << row;
    // The whole trace is reachable: what the window shows from its top equals
    // what it shows after formatting everything anew (F3 twice).
    w->EvVScroll(SbTop, 0);
    const std::vector<std::string> top = HistoryRows(w);
    w->DoCommand(478);
    w->DoCommand(478);
    w->EvVScroll(SbTop, 0);
    EXPECT_EQ(top, HistoryRows(w));

    const QString dir = QString::fromUtf8(BUILD_DIR) + "/screenshots";
    QDir().mkpath(dir);
    EXPECT_TRUE(w->grab().save(dir + "/history_after_trace_change.png"));
}

}  // namespace

namespace {

// The columns each option keeps are the backtrace view's (tests/uilogic);
// here the menu commands that toggle them and their marks.
TEST_F(ListWindowsTest, TheBacktraceOptionsShowEachFramesSourcePositionAndAddress) {
    StartAt("add_all", true);
    auto* w = Window<TBtraceWindow>(KindBacktrace);
    w->UpdateList(1);
    ASSERT_GE(w->ItemCount, 2u);
    BacktraceWindowOptions = 0;
    const std::string plain = Line(w, 1);
    const struct {
        int Command;       // the option toggled
        bool Source, Address;
    } steps[] = {{468, true, false}, {469, true, true}, {468, false, true}, {469, false, false}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.Command);
        w->DoCommand(s.Command);
        EXPECT_EQ(Line(w, 1), BacktraceRow(1, BacktraceWindowOptions, false).Text);
        EXPECT_EQ(w->QueryCommand(468).Checked, s.Source);
        EXPECT_EQ(w->QueryCommand(469).Checked, s.Address);
    }
    EXPECT_EQ(Line(w, 1), plain);
}

}  // namespace

namespace {

TEST_F(ListWindowsTest, AnInspectWindowOpensAtItsPointHasItsIconAndIsNeverMinimized) {
    StartAt("add_all", true);
    static QPoint opened;
    static HostRequestHandler serve;
    serve = HostRequestHandlers[ReqInspect];
    HostRequestHandlers[ReqInspect] = [] {
        serve();
        opened = QPoint(static_cast<int>(GuiRequest.Arg0), static_cast<int>(GuiRequest.Arg1));
    };
    Focus(KindCode);
    opened = QPoint(-1, -1);
    TypeLine("INS a");
    WaitUntil([] { return !InspectWindowList.empty(); });
    HostRequestHandlers[ReqInspect] = serve;
    ASSERT_EQ(InspectWindowList.size(), 1u) << Boxes();
    auto* w = dynamic_cast<TInsWindow*>(InspectWindowList.front());
    ASSERT_NE(w, nullptr);
    // At the point of the request, kept inside the client.
    const QSize client = Frame->MdiClient()->viewport()->size();
    const QPoint expected(std::min(opened.x(), std::max(0, client.width() - w->width())),
                          std::min(opened.y(), std::max(0, client.height() - w->height())));
    EXPECT_EQ(w->pos(), expected);
    EXPECT_FALSE(w->windowIcon().isNull());
    EXPECT_EQ(w->windowIcon().pixmap(16).toImage(), WindowKindIcon(KindInspect).pixmap(16).toImage());
    // A window opened from it (its first line inspected deeper) has it as
    // its opener: minimized, it brings it back and goes.
    Frame->MdiClient()->setActiveSubWindow(w);
    RunQueued();
    w->InspectCursorLine();
    WaitUntil([] { return InspectWindowList.size() >= 2; });
    ASSERT_EQ(InspectWindowList.size(), 2u) << Boxes();
    auto* deeper = dynamic_cast<TInsWindow*>(InspectWindowList.back());
    ASSERT_NE(deeper, nullptr);
    EXPECT_EQ(deeper->Opener.data(), static_cast<TDVWindow*>(w));
    deeper->showMinimized();
    WaitUntil([&] { return Frame->MdiClient()->activeSubWindow() == w; });
    EXPECT_EQ(Frame->MdiClient()->activeSubWindow(), w);
    EXPECT_EQ(InspectWindowList.size(), 1u);
    // The minimize box brings the opener forward and never leaves the window
    // minimized (activating the opener may close it, as inspect windows go
    // when their opener takes the focus).
    TDVWindow* opener = w->Opener;
    ASSERT_NE(opener, nullptr);
    const QPointer<TInsWindow> guard(w);
    w->showMinimized();
    WaitUntil([&] { return Frame->MdiClient()->activeSubWindow() == opener; });
    EXPECT_TRUE(!guard || !guard->isMinimized());
    EXPECT_EQ(Frame->MdiClient()->activeSubWindow(), opener);
}

}  // namespace

namespace {

// The lines with and without the locations are the local view's
// (tests/uilogic); here the menu command that switches them.
TEST_F(ListWindowsTest, TheOffsetOptionPutsEachLocalsLocationInFrontOfItsLine) {
    StartAt("add_all", true);
    auto* w = Window<TLocalWindow>(KindLocal);
    const std::string plain = AllLines(w);
    ASSERT_NE(plain.find(" s = "), std::string::npos) << plain;
    EXPECT_EQ(plain.find('['), std::string::npos) << plain;
    EXPECT_FALSE(w->QueryCommand(476).Checked);
    w->DoCommand(476);
    EXPECT_TRUE(w->QueryCommand(476).Checked);
    const std::string located = AllLines(w);
    EXPECT_NE(located.find("] (int) s = "), std::string::npos) << located;
    w->showNormal();
    w->setGeometry(0, 0, 600, 200);
    RunQueued();
    const QString dir = QString::fromUtf8(BUILD_DIR) + "/screenshots";
    QDir().mkpath(dir);
    EXPECT_TRUE(w->grab().save(dir + "/local_window_offsets.png"));
    w->DoCommand(476);
    EXPECT_EQ(AllLines(w), plain);
}

}  // namespace

// F5 in an inspect window switches its lines between decimal and hexadecimal,
// on a byte array's elements as on an int array's.
TEST_F(ListWindowsTest, F5SwitchesAnInspectWindowsRadix) {
    StartAt("add_all", true);
    TypeLine("N 10");
    for (const char* array : {"bytes", "a"}) {
        SCOPED_TRACE(array);
        TypeLine((std::string("INS ") + array).c_str());
        ASSERT_TRUE(WaitUntil([] { return !InspectWindowList.empty(); })) << Boxes() << StatusWord;
        auto* w = dynamic_cast<TInsWindow*>(InspectWindowList.back());
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(InspectRadix, 10);
        // bytes[3] is 'D' (68), a[9] is 81.
        const uint32_t line = array[0] == 'b' ? 4 : 10;
        const std::string decimal = Line(w, line);
        EXPECT_NE(decimal.find(array[0] == 'b' ? "68" : "81"), std::string::npos) << decimal;
        w->OnF5();
        EXPECT_EQ(InspectRadix, 16);
        const std::string hex = Line(w, line);
        EXPECT_NE(hex, decimal);
        EXPECT_NE(hex.find(array[0] == 'b' ? "44" : "51"), std::string::npos) << hex;
        EXPECT_EQ(hex.find(array[0] == 'b' ? "68" : "81"), std::string::npos) << hex;
        w->OnF5();
        EXPECT_EQ(Line(w, line), decimal);
        CloseInspectWindows();
        ASSERT_TRUE(WaitUntil([] { return InspectWindowList.empty(); }));
    }
}
