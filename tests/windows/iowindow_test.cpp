// The I/O window in the windowed program: the register tree of the example's
// definition file, its splitter, the selection kept in the project file,
// a write from the detail pane reaching the simulated target, and a PNG of
// the window for a person to judge (build/screenshots/io_window.png).
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QWindow>
#include <functional>
#include <regex>

#include "base/strings.h"
#include "iodef/iodefdb.h"
#include "iodef/iodetail.h"
#include "proginfo/symstore.h"
#include "qtbase/qttext.h"
#include "shell/windowmenus.h"
#include "target/runcontrol.h"
#include "tests/windows/framefixture.h"
#include "windows/consolewindow.h"
#include "windows/iowindow.h"

namespace {

// Runs `act` once `ready` gives a widget, while a modal menu or box runs.
void WhenShown(const std::function<QWidget*()>& ready, const std::function<void(QWidget*)>& act) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, ready, act, left = 250]() mutable {
        QWidget* w = ready();
        if (!w && --left > 0) return;
        timer->stop();
        timer->deleteLater();
        if (w) act(w);
    });
    timer->start(20);
}

// The entries a menu offered: text and whether enabled (separators left out).
using MenuEntries = std::vector<std::pair<QString, bool>>;

// Chooses the entry of the next popup menu whose text starts with `text`;
// with `offered`, what the menu held is kept there.
void ChooseFromNextMenu(const QString& text, std::shared_ptr<MenuEntries> offered = nullptr) {
    WhenShown([] { return QApplication::activePopupWidget(); },
              [text, offered](QWidget* w) {
                  auto* menu = qobject_cast<QMenu*>(w);
                  ASSERT_NE(menu, nullptr);
                  QAction* chosen = nullptr;
                  for (QAction* a : menu->actions()) {
                      if (a->isSeparator()) continue;
                      if (offered) offered->push_back({a->text(), a->isEnabled()});
                      if (!chosen && a->text().startsWith(text)) chosen = a;
                  }
                  if (!chosen) {
                      ADD_FAILURE() << "no menu entry " << text.toStdString();
                      menu->close();
                      return;
                  }
                  menu->setActiveAction(chosen);
                  QTest::keyClick(menu, Qt::Key_Return);
              });
}

// Types each text into the next input box, Enter after each, while it stays open.
void TypeIntoNextInputBox(std::vector<QString> texts, std::vector<bool>* stayedOpen) {
    WhenShown([] { return QApplication::activeModalWidget(); },
              [texts, stayedOpen](QWidget* w) {
                  auto* box = dynamic_cast<IOinputDialog*>(w);
                  ASSERT_NE(box, nullptr);
                  for (const QString& t : texts) {
                      box->Edit->selectAll();
                      QTest::keyClicks(box->Edit, t);
                      QTest::keyClick(box->Edit, Qt::Key_Return);
                      stayedOpen->push_back(box->isVisible());
                  }
                  if (box->isVisible()) box->reject();
              });
}

void SendMouse(QWidget* w, QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
    const QPointF global = w->mapToGlobal(local);
    QMouseEvent e(type, local, global, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

}  // namespace

class IoWindowTest : public FrameTest {
protected:
    void SetUp() override { IoDefDatabase.Directory = std::string(EXAMPLES_DIR) + "/"; }
    void TearDown() override {
        FrameTest::TearDown();
        ForgetIoDefinitions();
        IoDefDatabase.Directory.clear();
    }
    // The definitions' pools lie in the program-information store, which the
    // host's shut-down frees: a program started again in this process takes
    // new pages.
    static void ForgetIoDefinitions() {
        ForgetIOPages();
        RegisterStoreTenant(TenantIoPools, nullptr, nullptr);
    }

    TIOWindow* Io() { return static_cast<TIOWindow*>(WindowTable[KindIO]); }

    // The I/O window shown at a size of its own (0: the project's) and active.
    void ShowIoWindow(int width = 760, int height = 360) {
        ASSERT_NE(dynamic_cast<TIOWindow*>(WindowTable[KindIO]), nullptr);
        // The core has loaded the program and waits for a command: it no
        // longer hands the keys back to the command window.
        TypeLine("?1");
        WaitForStop();
        Rest();
        Io()->showNormal();
        if (width) Io()->setGeometry(0, 0, width, height);
        Frame->MdiClient()->setActiveSubWindow(Io());
        RunQueued();
    }

    std::string TreeLine(uint32_t line) {
        char buffer[LineBufferSize] = {};
        Io()->GetLine(RowSearch, static_cast<int>(line), buffer);
        return buffer;
    }
    uint32_t LineOf(const std::string& name) {
        for (uint32_t line = 0; line < Io()->ItemCount; ++line)
            if (TreeLine(line).find(name) != std::string::npos) return line;
        ADD_FAILURE() << "no tree line " << name;
        return 0;
    }
    QPoint RowPoint(uint32_t line) {
        const int row = static_cast<int>(line - Io()->TopItem);
        return {Io()->CharWidth * 4, row * Io()->LineHeight + Io()->LineHeight / 2};
    }
    // A double click on a group's row opens or closes it.
    void Expand(const std::string& group) {
        const uint32_t line = LineOf(group);
        const std::string before = TreeLine(line);
        QTest::mouseDClick(Io()->Canvas, Qt::LeftButton, {}, RowPoint(line));
        EXPECT_TRUE(WaitUntil([&] { return TreeLine(line) != before; }, "the group's mark turned")) << group;
    }
    // The tree's cursor moved to an item with the arrow keys.
    void Select(const std::string& item) {
        const uint32_t line = LineOf(item);
        for (int n = 0; n < 100 && Io()->CursorLine() < line; ++n) QTest::keyClick(Io()->Canvas, Qt::Key_Down);
        for (int n = 0; n < 100 && Io()->CursorLine() > line; ++n) QTest::keyClick(Io()->Canvas, Qt::Key_Up);
        EXPECT_TRUE(WaitUntil([&] { return Io()->CursorLine() == line; }, "the cursor on the item")) << item;
    }
    // The example's program and definitions, a group opened and an item selected.
    void StartAt(const std::string& group, const std::string& item, int width = 760, int height = 360) {
        StartFrame();
        ShowIoWindow(width, height);
        ASSERT_GT(Io()->ItemCount, 0u) << IoInfoErrorText();
        Expand(group);
        Select(item);
    }
    // The detail pane's grid, row by row.
    std::string PaneRow(uint16_t row) { return IoInfoGridLines(row + 1, 100).at(row); }
    // A cell of the detail pane, in its viewport's pixels.
    QPoint Cell(uint16_t column, uint16_t row) {
        return {(column - IoInfo.HScroll) * IoInfo.CharWidth + 1, (row - IoInfo.VScroll) * IoInfo.LineHeight + 2};
    }

    // Quits as the user does (the project file is saved) and starts again on the saved project.
    void Restart() {
        ASSERT_TRUE(Frame->CanClose());
        const std::string project = ReadBytes(Dir / "DLVV850E2T.ZPJ");
        Saved = project;
        delete Frame;
        Frame = nullptr;
        HostShutdown();
        ForgetIoDefinitions();
        ResetWindowState();
        std::filesystem::current_path(Home);
        StartFrame(project);
    }
    std::string Saved;
};

TEST_F(IoWindowTest, ExpandingAGroupAddsItsLinesAndTheCommandsMarkTheNamesShown) {
    StartFrame();
    ShowIoWindow();
    ASSERT_GT(Io()->ItemCount, 0u) << IoInfoErrorText();
    const uint32_t before = Io()->ItemCount;
    const uint32_t ports = LineOf("PORTS");
    EXPECT_EQ(TreeLine(ports), " + PORTS");
    Expand("PORTS");
    // P0, PM0, P1, PM1 and PLATCH come in under the group, the group's mark turns to "-".
    EXPECT_EQ(Io()->ItemCount, before + 5);
    EXPECT_EQ(TreeLine(ports), " - PORTS");
    EXPECT_EQ(TreeLine(ports + 1), "    *P0");
    EXPECT_EQ(TreeLine(ports + 3), "     P1");
    // Enter on the group closes it again.
    Select("PORTS");
    QTest::keyClick(Io()->Canvas, Qt::Key_Return);
    EXPECT_TRUE(WaitUntil([&] { return Io()->ItemCount == before; }, "the group closed"));

    // Short and full names from the window's menu in the menu bar, with their check marks.
    ASSERT_EQ(FrameWindowMenus->MergedKind, KindIO);
    QAction* names[2] = {};
    for (QAction* a : FrameWindowMenus->ObjectPopup()->actions())
        if (a->data().toInt() == IoCmdShortNames || a->data().toInt() == IoCmdFullNames)
            names[a->data().toInt() - IoCmdShortNames] = a;
    ASSERT_TRUE(names[0] && names[1]);
    FrameCommands->UpdateEnablers();
    EXPECT_TRUE(names[0]->isChecked());
    EXPECT_FALSE(names[1]->isChecked());
    names[1]->trigger();
    EXPECT_TRUE(WaitUntil([&] { return TreeLine(ports) == " + Ports"; }, "the full names"));
    FrameCommands->UpdateEnablers();
    EXPECT_FALSE(names[0]->isChecked());
    EXPECT_TRUE(names[1]->isChecked());
    names[0]->trigger();
    EXPECT_TRUE(WaitUntil([&] { return TreeLine(ports) == " + PORTS"; }, "the short names"));

    // Help of a register with help: the popup opens titled with its name;
    // closing it only hides it.
    Expand("PORTS");
    Select("P0");
    ASSERT_TRUE(Io()->QueryCommand(IoCmdShowHelp).Enabled);
    Io()->DoCommand(IoCmdShowHelp);
    EXPECT_TRUE(WaitUntil([&] { return Io()->HelpPopup->isVisible(); }, "the help popup"));
    EXPECT_EQ(Io()->HelpPopup->windowTitle(), "P0");
    EXPECT_EQ(IoHelpLines(Io()->HelpPopup->HelpOffset).at(0), "Output latch and pin levels of port 0.");
    Io()->HelpPopup->close();
    EXPECT_FALSE(Io()->HelpPopup->isVisible());
    EXPECT_EQ(Io()->HelpPopup->HelpOffset, 0u);
    ASSERT_NE(WindowTable[KindIO], nullptr);   // the window itself stays
}

TEST_F(IoWindowTest, TheSplitterStopsAtItsLimitAndItsPlaceAndTheSelectionSurviveAQuit) {
    StartFrame();
    ShowIoWindow();
    ASSERT_GT(Io()->ItemCount, 0u) << IoInfoErrorText();
    EXPECT_EQ(Io()->TreeWidth, 150u);   // the example project's splitter
    QWidget* sep = Io()->Separator;
    // Dragged far left: it stops five average characters from the left edge.
    SendMouse(sep, QEvent::MouseButtonPress, {2, 10}, Qt::LeftButton);
    SendMouse(sep, QEvent::MouseMove, {-2000, 10}, Qt::LeftButton);
    SendMouse(sep, QEvent::MouseButtonRelease, {-2000, 10}, Qt::NoButton);
    const uint32_t limit = 5u * QFontMetrics(QApplication::font()).averageCharWidth();
    EXPECT_EQ(Io()->TreeWidth, limit);
    EXPECT_EQ(Io()->Info->x(), static_cast<int>(limit + IoSplitterWidth));
    // Far right: five characters and a scroll bar from the right edge.
    SendMouse(sep, QEvent::MouseButtonPress, {2, 10}, Qt::LeftButton);
    SendMouse(sep, QEvent::MouseMove, {5000, 10}, Qt::LeftButton);
    SendMouse(sep, QEvent::MouseButtonRelease, {5000, 10}, Qt::NoButton);
    const int sbw = Io()->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    EXPECT_EQ(static_cast<int>(Io()->TreeWidth), Io()->Canvas->width() - sbw - static_cast<int>(limit));
    // A drop in between, then a register selected.
    SendMouse(sep, QEvent::MouseButtonPress, {2, 10}, Qt::LeftButton);
    SendMouse(sep, QEvent::MouseMove, {-(Io()->Canvas->width() - sbw - static_cast<int>(limit)) + 200, 10},
              Qt::LeftButton);
    SendMouse(sep, QEvent::MouseButtonRelease, {0, 10}, Qt::NoButton);
    EXPECT_EQ(Io()->TreeWidth, 200u);
    Expand("TIMERS");
    Select("TCMP0");
    EXPECT_NE(PaneRow(0).find("Timer 0 compare (TCMP0)"), std::string::npos);

    Restart();
    EXPECT_NE(Saved.find("OptWin Status=[0,0,0,0,0,"), std::string::npos);
    EXPECT_NE(Saved.find(",200]\r\n"), std::string::npos) << Saved;
    ShowIoWindow();
    EXPECT_EQ(Io()->TreeWidth, 200u);
    EXPECT_EQ(Io()->Info->x(), 204);
    // The register selected last has the cursor again, its group open, and
    // its detail is shown. (It stands at the top when the tree fills the
    // window; these few lines all fit.)
    EXPECT_EQ(TreeLine(Io()->CursorLine()), "     TCMP0");
    EXPECT_EQ(TreeLine(LineOf("TIMERS")), " - TIMERS");
    Io()->UpdateList(1);
    EXPECT_EQ(SelectedIORegister.ViewMode, IoViewDetail);
    EXPECT_NE(PaneRow(0).find("Timer 0 compare (TCMP0)"), std::string::npos);
}

TEST_F(IoWindowTest, AWriteFromTheDetailPaneLandsInTheTargetAndPIShowsIt) {
    ASSERT_NO_FATAL_FAILURE(StartAt("PORTS", "P1"));
    ASSERT_NE(PaneRow(0).find("Port 1 data (P1)"), std::string::npos) << PaneRow(0);
    EXPECT_NE(PaneRow(1).find("Address : FFFFF402"), std::string::npos) << PaneRow(1);
    QWidget* pane = Io()->Info->viewport();

    // The data cell: its menu, then the box over the cell. 1FF does not fit a
    // byte: a beep, the box stays; 5A is taken and shown as changed.
    std::vector<bool> stayedOpen;
    ChooseFromNextMenu(QString::fromUtf8("ﾃﾞｰﾀの変更"));
    TypeIntoNextInputBox({"1FF", "5A"}, &stayedOpen);
    QTest::mouseClick(pane, Qt::LeftButton, {}, Cell(IoDataColumn, 2));
    WAIT_FOR(stayedOpen.size() == 2);
    ASSERT_EQ(stayedOpen, (std::vector<bool>{true, false}));
    EXPECT_NE(Boxes().find("BEEP|"), std::string::npos);
    const uint32_t value = SelectedIORegister.Node.DefaultValue;   // a field of a packed record
    EXPECT_EQ(value, 0x5Au);
    EXPECT_EQ(IoInfo.Changed, 1);
    EXPECT_EQ(PaneRow(2).substr(IoDataColumn, 2), "5A");
    EXPECT_NE(IoDefReadRegister(0xFFFFF402, 1), 0x5A) << "nothing is written before WR";

    // Pressing WR and moving off writes nothing; releasing on it writes.
    QTest::mousePress(pane, Qt::LeftButton, {}, Cell(IoWriteButtonColumn, 2));
    QTest::mouseRelease(pane, Qt::LeftButton, {}, Cell(IoWriteButtonColumn, 6));
    EXPECT_NE(IoDefReadRegister(0xFFFFF402, 1), 0x5A);
    QTest::mousePress(pane, Qt::LeftButton, {}, Cell(IoWriteButtonColumn, 2));
    QTest::mouseRelease(pane, Qt::LeftButton, {}, Cell(IoWriteButtonColumn, 2));
    EXPECT_TRUE(WaitUntil([] { return IoInfo.Changed == 0; }, "the value written"));
    TypeLine("PI FFFFF402");
    EXPECT_TRUE(WaitForCommandText("5A"));
}

TEST_F(IoWindowTest, KeysReachThePaneOrTheTreeAndTheSearchOpensClosedGroups) {
    ASSERT_NO_FATAL_FAILURE(StartAt("PORTS", "PM0"));
    QWidget* pane = Io()->Info;
    // Without the pane's focus its keys move the tree.
    ASSERT_EQ(IoViewState.DetailFocus, 0);
    QTest::keyClick(pane, Qt::Key_Up);
    EXPECT_EQ(TreeLine(Io()->CursorLine()), "    *P0");
    // Tab gives the keys to the pane: Down moves to the next field, not the tree.
    QTest::keyClick(pane, Qt::Key_Tab);
    EXPECT_EQ(IoViewState.DetailFocus, 1);
    QTest::keyClick(pane, Qt::Key_Down);
    EXPECT_EQ(SelectedIORegister.Node.FirstStrItem, 1);
    EXPECT_EQ(TreeLine(Io()->CursorLine()), "    *P0");
    // Escape goes up to the group, listed with P0 marked; Enter goes back down.
    QTest::keyClick(pane, Qt::Key_Escape);
    EXPECT_EQ(TreeLine(Io()->CursorLine()), " - PORTS");
    EXPECT_EQ(SelectedIORegister.ViewMode, IoViewMembers);
    EXPECT_EQ(IoViewState.MemberRow, 1);
    QTest::keyClick(pane, Qt::Key_Return);
    EXPECT_EQ(TreeLine(Io()->CursorLine()), "    *P0");
    EXPECT_EQ(SelectedIORegister.ViewMode, IoViewDetail);

    // Ctrl+F from the tree searches every node, also those of closed groups.
    QTest::keyClick(pane, Qt::Key_Tab);
    ASSERT_EQ(IoViewState.DetailFocus, 0);
    FindDialogHook = [](TDVWindow*, std::string* pattern) {
        *pattern = "TCMP";
        AddFindHistory(*pattern);
        return true;
    };
    QTest::keyClick(pane, Qt::Key_F, Qt::ControlModifier);
    FindDialogHook = nullptr;
    EXPECT_EQ(TreeLine(Io()->CursorLine()), "     TCMP0");
    EXPECT_EQ(TreeLine(LineOf("TIMERS")), " - TIMERS");
    EXPECT_NE(PaneRow(0).find("(TCMP0)"), std::string::npos);
}

TEST_F(IoWindowTest, TheContextMenuGreysWhatTheSelectionCannotDoAndCopiesThePage) {
    ASSERT_NO_FATAL_FAILURE(StartAt("PORTS", "P1"));
    // The menu's entries as offered, then copy page chosen.
    auto entries = std::make_shared<MenuEntries>();
    ChooseFromNextMenu(QString::fromUtf8("ﾍﾟｰｼﾞ複写"), entries);
    QTest::mouseClick(Io()->Info->viewport(), Qt::RightButton, {}, Cell(30, 6));
    WAIT_FOR(!entries->empty());
    // P1's one field has no help: only the help entry is grey.
    ASSERT_EQ(entries->size(), 7u);
    EXPECT_EQ(entries->at(0).first, QString::fromUtf8("説明文の表示(&H)"));
    EXPECT_FALSE(entries->at(0).second);
    for (size_t i = 1; i < entries->size(); ++i) EXPECT_TRUE(entries->at(i).second) << i;
    const QString page = QApplication::clipboard()->text();
    EXPECT_TRUE(page.startsWith(" Port 1 data (P1)")) << page.toStdString();
    EXPECT_TRUE(page.endsWith("\r\n"));
    EXPECT_NE(page.indexOf(" Address : FFFFF402"), -1);
}

TEST_F(IoWindowTest, ScreenshotOfAGroupExpandedAndARegistersDetail) {
    ASSERT_NO_FATAL_FAILURE(StartAt("PORTS", "P0", 900, 420));
    // The keys to the pane: its first field is marked.
    QTest::mouseClick(Io()->Info->viewport(), Qt::LeftButton, {}, Cell(2, IoFirstFieldRow));
    EXPECT_TRUE(WaitUntil([] { return IoViewState.DetailFocus == 1; }, "the keys in the pane"));
    // Taken while the window is the active one, with the tree's cursor bar shown.
    Frame->MdiClient()->setActiveSubWindow(Io());
    const QString dir = QString::fromUtf8(BUILD_DIR) + "/screenshots";
    QDir().mkpath(dir);
    EXPECT_TRUE(Io()->grab().save(dir + "/io_window.png"));
}

TEST_F(IoWindowTest, TheDetailPanesBarsAppearWhenItsViewIsLargerAndScrollIt) {
    // The project's I/O window: its pane shows fewer columns than a byte
    // register's view of 46.
    ASSERT_NO_FATAL_FAILURE(StartAt("PORTS", "P0", 0, 0));
    Frame->MdiClient()->setActiveSubWindow(Io());
    RunQueued();
    QScrollBar* across = Io()->Info->horizontalScrollBar();
    QScrollBar* down = Io()->Info->verticalScrollBar();
    ASSERT_EQ(IoInfo.ContentWidth, IoBitCellColumn(1, 0) + 1);
    ASSERT_LT(IoInfoVisibleColumns(), IoInfo.ContentWidth);
    EXPECT_TRUE(across->isVisible());
    EXPECT_EQ(across->maximum(), IoInfo.ContentWidth - IoInfoVisibleColumns());
    EXPECT_EQ(down->isVisible(), IoInfo.ContentHeight > IoInfoVisibleRows());
    const QString dir = QString::fromUtf8(BUILD_DIR) + "/screenshots";
    QDir().mkpath(dir);
    EXPECT_TRUE(Io()->grab().save(dir + "/io_window_saved_size.png"));

    // The bar's far end shows the last bit column at the pane's right edge.
    across->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_TRUE(WaitUntil([&] { return IoInfo.HScroll == across->maximum(); }, "the view at the bar's end"));
    EXPECT_EQ(across->value(), across->maximum());
    EXPECT_EQ(IoInfo.HScroll + IoInfoVisibleColumns(), IoInfo.ContentWidth);
    EXPECT_TRUE(Io()->grab().save(dir + "/io_window_last_bit_column.png"));
    // A step back by the bar's arrow.
    across->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_TRUE(WaitUntil([&] { return IoInfo.HScroll == across->maximum() - 1; }, "the view a step back"));

    // In a pane larger than the view neither bar shows, and the view starts at its origin.
    Io()->setGeometry(0, 0, 1100, 600);
    EXPECT_TRUE(WaitUntil([&] { return !across->isVisible() && !down->isVisible(); }, "no bars"));
    EXPECT_EQ(IoInfo.HScroll, 0);
    // Narrow again: the bar comes back.
    Io()->setGeometry(0, 0, 330, 400);
    EXPECT_TRUE(WaitUntil([&] { return across->isVisible(); }, "the bar again"));
}

TEST_F(IoWindowTest, TheHelpPopupStaysWithTheFrameComesForwardAndReopensWhereItWasLeft) {
    ASSERT_NO_FATAL_FAILURE(StartAt("PORTS", "P0"));
    Io()->DoCommand(IoCmdShowHelp);
    TIOHelp* help = Io()->HelpPopup;
    ASSERT_TRUE(WaitUntil([&] { return help->isVisible(); }, "the help popup"));
    // A tool window owned by the frame: the window manager keeps it above the frame.
    EXPECT_EQ(help->windowType(), Qt::Tool);
    ASSERT_NE(help->windowHandle(), nullptr);
    EXPECT_EQ(help->windowHandle()->transientParent(), Frame->windowHandle());

    // Asked for again while open, it comes forward.
    struct Raised : QObject {
        int Count = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::ZOrderChange) ++Count;
            return false;
        }
    } raised;
    help->installEventFilter(&raised);
    Io()->DoCommand(IoCmdShowHelp);
    EXPECT_TRUE(WaitUntil([&] { return raised.Count >= 1; }, "the popup raised"));
    help->removeEventFilter(&raised);

    // Moved and closed, it opens again where it was left.
    help->move(help->pos() + QPoint(40, 30));
    const QPoint left = help->pos();
    help->close();
    ASSERT_FALSE(help->isVisible());
    Io()->DoCommand(IoCmdShowHelp);
    EXPECT_TRUE(WaitUntil([&] { return help->isVisible(); }, "the popup again"));
    EXPECT_EQ(help->pos(), left);

    // Its width takes in its title even when the help is short.
    const QString title = QString::fromUtf8("A title rather longer than the one line of help under it");
    IoHelpRequest request{Cp932FromQtText(title), IoDefNode(SelectedIORegister.LastNode)->HelpOffset, 0, 0, 40, 40,
                          false};
    Io()->ShowHelp(request);
    RunQueued();
    EXPECT_GT(help->width(), QFontMetrics(QApplication::font()).horizontalAdvance(title));
}

// Help taller than the screen scrolls inside a popup that stands on the
// screen: its last line can be brought into view.
TEST_F(IoWindowTest, HelpTallerThanTheScreenScrollsInAPopupOnTheScreen) {
    namespace fs = std::filesystem;
    const fs::path defs = fs::temp_directory_path() / ("delvaro_iohelp_" + std::to_string(getpid()));
    fs::create_directories(defs);
    constexpr int Lines = 200;
    std::string help = "help = ";
    for (int i = 1; i <= Lines; ++i) help += (i > 1 ? ",\r\n  \"" : "\"") + std::string("help line ") + std::to_string(i) + "\"";
    std::ofstream(defs / "DLVV850E2.IO", std::ios::binary)
        << "LONG : \"long\" = { address 0xFFFFF400; size byte; }, { value (7-0) \"V\" = put : [%x]; };\r\n"
        << help << ";\r\n";
    IoDefDatabase.Directory = defs.string() + "/";
    StartFrame();
    ShowIoWindow();
    ASSERT_EQ(Io()->ItemCount, 1u) << IoInfoErrorText();
    Io()->DoCommand(IoCmdShowHelp);
    TIOHelp* popup = Io()->HelpPopup;
    ASSERT_TRUE(WaitUntil([&] { return popup->isVisible(); }, "the help popup"));
    RunQueued();
    const QRect free = popup->screen()->availableGeometry();
    EXPECT_TRUE(free.contains(popup->frameGeometry())) << "the popup reaches off the screen";
    QScrollBar* down = popup->Scroller->verticalScrollBar();
    EXPECT_TRUE(down->isVisible());
    const int lineHeight = QFontMetrics(Io()->Font).height();
    EXPECT_GE(popup->Text->height(), Lines * lineHeight);
    down->setValue(down->maximum());
    RunQueued();
    EXPECT_EQ(popup->Scroller->viewport()->height() + down->value(), popup->Text->height());
    // The last line's pixels are in the view: text in its lowest rows.
    const QImage shown = popup->Scroller->viewport()->grab().toImage();
    const QRgb background = shown.pixel(0, 0);
    int ink = 0;
    for (int y = shown.height() - 2 * lineHeight; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) ink += shown.pixel(x, y) != background;
    EXPECT_GT(ink, 0) << "no text at the foot of the scrolled help";
    QDir().mkpath(QString::fromUtf8(BUILD_DIR) + "/screenshots");
    popup->grab().save(QString::fromUtf8(BUILD_DIR) + "/screenshots/io_help_scrolled.png");
    fs::remove_all(defs);
}

TEST_F(IoWindowTest, ADetailThatFailsToLoadEmptiesTheTreeAndShowsTheError) {
    namespace fs = std::filesystem;
    const fs::path defs = fs::temp_directory_path() / ("delvaro_iodefs_" + std::to_string(getpid()));
    fs::create_directories(defs);
    std::ofstream(defs / "DLVV850E2.IO", std::ios::binary)
        << "#if CPUID_0120\r\n"
           "GOOD : \"good\" = { address 0xFFFFF400; size byte; }, { value (7-0) \"V\" = put : [%x]; };\r\n"
           "BAD : \"bad\" = { address 0xFFFFF402; size byte; }, {\r\n"
           "  help = \"a help before any field\";\r\n"
           "};\r\n"
           "OTHER : \"other\" = { address 0xFFFFF404; size byte; }, { };\r\n"
           "#endif\r\n";
    IoDefDatabase.Directory = defs.string() + "/";
    StartFrame();
    ShowIoWindow();
    ASSERT_EQ(Io()->ItemCount, 3u) << IoInfoErrorText();
    ASSERT_EQ(TreeLine(Io()->CursorLine()), "   GOOD");
    QTest::keyClick(Io()->Canvas, Qt::Key_Down);   // to BAD
    // No line of the old tree remains: the list is empty and painted so.
    EXPECT_TRUE(WaitUntil([&] { return Io()->ItemCount == 0; }, "the tree emptied"));
    RunQueued();   // the empty list's paint, posted once the failed one is over
    EXPECT_EQ(TreeLine(0), "");
    const QImage tree = Io()->Canvas->grab(QRect(0, 0, static_cast<int>(Io()->TreeWidth) - 20, 100)).toImage();
    const QRgb background = tree.pixel(1, 1);
    int other = 0;
    for (int y = 0; y < tree.height(); ++y)
        for (int x = 0; x < tree.width(); ++x) other += tree.pixel(x, y) != background;
    EXPECT_EQ(other, 0) << "pixels of text left in the tree";
    // The pane names the fault at its line of the file.
    EXPECT_EQ(IoInfoErrorText().rfind("DLVV850E2.IO:4: ", 0), 0u) << IoInfoErrorText();
    // The file mended, a reload brings the tree back.
    std::ofstream(defs / "DLVV850E2.IO", std::ios::binary)
        << "GOOD : \"good\" = { address 0xFFFFF400; size byte; }, { value (7-0) \"V\" = put : [%x]; };\r\n"
           "BAD : \"bad\" = { address 0xFFFFF402; size byte; }, { };\r\n"
           "OTHER : \"other\" = { address 0xFFFFF404; size byte; }, { };\r\n";
    Io()->DoCommand(IoCmdReload);
    EXPECT_TRUE(WaitUntil([&] { return Io()->ItemCount == 3; }, "the tree back"));
    fs::remove_all(defs);
}

TEST_F(IoWindowTest, AValueTypedIntoTheBoxIsTakenWhole) {
    ASSERT_NO_FATAL_FAILURE(StartAt("TIMERS", "TM0"));
    ASSERT_NE(PaneRow(IoFirstFieldRow).find("COUNT"), std::string::npos) << PaneRow(IoFirstFieldRow);
    const uint16_t column = IoFieldValueColumn + SelectedIORegister.Node.NameOverflow;
    std::vector<bool> stayedOpen;
    ChooseFromNextMenu(QString::fromUtf8("値の変更"));
    TypeIntoNextInputBox({"123456", "200"}, &stayedOpen);
    QTest::mouseClick(Io()->Info->viewport(), Qt::LeftButton, {}, Cell(column, IoFirstFieldRow));
    WAIT_FOR(stayedOpen.size() == 2);
    // 123456 does not fit 16 bits: refused, the box stays; 200 is taken as typed.
    EXPECT_EQ(stayedOpen, (std::vector<bool>{true, false}));
    const uint32_t value = SelectedIORegister.Node.DefaultValue;
    EXPECT_EQ(value, 200u);
}

TEST_F(IoWindowTest, DefinitionsThatCannotBeKeptAcrossAProgramLoadAreReportedInTheWindow) {
    ASSERT_NO_FATAL_FAILURE(StartAt("PORTS", "P0"));
    // The pool file cannot be written where the program runs: a directory has its name.
    std::filesystem::create_directory(Dir / IoPoolFileName);
    TypeLine("L SAMPLE.ELF");
    WaitForStop();
    EXPECT_TRUE(WaitUntil([&] { return Io()->ItemCount == 0; }, "the tree emptied"));
    EXPECT_NE(IoInfoErrorText().find(CoreText("定義ファイルを読み込み直してください")), std::string::npos)
        << IoInfoErrorText();
    // The window's reload brings the definitions back.
    std::filesystem::remove(Dir / IoPoolFileName);
    Io()->DoCommand(IoCmdReload);
    EXPECT_TRUE(WaitUntil([&] { return Io()->ItemCount > 0; }, "the definitions back"));
    EXPECT_EQ(IoInfoErrorText(), "");
}

// The I/O window with definitions and faults of the tests' own: each test
// leaves a picture of what it shows under build/screenshots/.
class IoWindowFaultTest : public IoWindowTest {
protected:
    void TearDown() override {
        IoWindowTest::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(Defs, ignored);
    }
    // The definition file of the test (code page 932 lines), then the program started.
    void StartWith(const std::vector<std::string>& lines, int width = 760, int height = 360) {
        Defs = std::filesystem::temp_directory_path() / ("delvaro_iofaults_" + std::to_string(getpid()));
        std::filesystem::create_directories(Defs);
        WriteDefs(lines);
        IoDefDatabase.Directory = Defs.string() + "/";
        StartFrame();
        ShowIoWindow(width, height);
    }
    void WriteDefs(const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& l : lines) text += l + "\r\n";
        std::ofstream(Defs / "DLVV850E2.IO", std::ios::binary) << text;
    }
    void SaveShot(const char* name) {
        const QString dir = QString::fromUtf8(BUILD_DIR) + "/screenshots";
        QDir().mkpath(dir);
        Frame->MdiClient()->setActiveSubWindow(Io());
        RunQueued();
        EXPECT_TRUE(Io()->grab().save(dir + "/" + name));
    }
    // Spins the event loop until the condition holds, at most ms; whether it does.
    static bool SpinUntil(const std::function<bool()>& done, int ms = 3000) {
        return static_cast<bool>(::WaitUntil(done, "", ms));
    }
    bool PaneShows(const std::string& text, uint16_t row = 0) {
        return SpinUntil([&] { return PaneRow(row).find(text) != std::string::npos; });
    }
    // Pixels of the detail pane in a colour other than its background.
    int PanePixelsNotOf(QRgb background) {
        const QImage pane = Io()->Info->viewport()->grab().toImage();
        int n = 0;
        for (int y = 0; y < pane.height(); ++y)
            for (int x = 0; x < pane.width(); ++x) n += (pane.pixel(x, y) & 0xFFFFFF) != (background & 0xFFFFFF);
        return n;
    }
    std::filesystem::path Defs;
};

const std::vector<std::string> FaultyDetailDefs = {
    "GOOD : \"good\" = { address 0xFFFFF400; size byte; }, { value (7-0) \"V\" = put : [%x]; };",
    "BAD : \"bad\" = { address 0xFFFFF402; size byte; }, {",
    "  help = \"a help before any field\";",
    "};",
    "OTHER : \"other\" = { address 0xFFFFF404; size byte; }, { };",
};

TEST_F(IoWindowFaultTest, AnItemWhoseDetailFailsLocksNothingAcrossReloadsAndRestarts) {
    ASSERT_NO_FATAL_FAILURE(StartWith(FaultyDetailDefs));
    ASSERT_EQ(Io()->ItemCount, 3u) << IoInfoErrorText();
    ASSERT_EQ(TreeLine(Io()->CursorLine()), "   GOOD");
    QTest::keyClick(Io()->Canvas, Qt::Key_Down);   // to BAD: its error, the tree gone
    ASSERT_TRUE(SpinUntil([this] { return Io()->ItemCount == 0; }));
    EXPECT_EQ(IoInfoErrorText().rfind("DLVV850E2.IO:3: ", 0), 0u) << IoInfoErrorText();
    // The reload shows the tree at the item selected before.
    Io()->DoCommand(IoCmdReload);
    SpinUntil([this] { return Io()->ItemCount == 3u; });
    ASSERT_EQ(Io()->ItemCount, 3u) << IoInfoErrorText();
    EXPECT_EQ(TreeLine(Io()->CursorLine()), "   GOOD");
    EXPECT_EQ(IoInfoErrorText(), "");
    SaveShot("io_window_reload_after_a_faulty_detail.png");

    // Selected again and the program left: the project keeps GOOD, and the
    // next start shows the tree.
    QTest::keyClick(Io()->Canvas, Qt::Key_Down);
    ASSERT_TRUE(SpinUntil([this] { return Io()->ItemCount == 0; }));
    Restart();
    ShowIoWindow();
    EXPECT_EQ(Io()->ItemCount, 3u) << IoInfoErrorText();
    EXPECT_EQ(TreeLine(Io()->CursorLine()), "   GOOD");

    // A project saved naming BAD (node 2): the start puts the cursor on the root.
    ASSERT_TRUE(Frame->CanClose());
    std::string project = ReadBytes(Dir / "DLVV850E2T.ZPJ");
    const std::regex optWin("OptWin Status=\\[0,0,0,0,0,[0-9]+,");
    ASSERT_TRUE(std::regex_search(project, optWin)) << project;
    project = std::regex_replace(project, optWin, "OptWin Status=[0,0,0,0,0,2,");
    delete Frame;
    Frame = nullptr;
    HostShutdown();
    ForgetIoDefinitions();
    ResetWindowState();
    std::filesystem::current_path(Home);
    StartFrame(project);
    ShowIoWindow();
    EXPECT_EQ(Io()->ItemCount, 3u) << IoInfoErrorText();
    EXPECT_EQ(Io()->CursorLine(), 0u);
    EXPECT_EQ(IoInfoErrorText(), "");
    EXPECT_TRUE(PaneShows("good (GOOD)")) << PaneRow(0);
    SaveShot("io_window_start_on_a_faulty_item.png");
}

TEST_F(IoWindowFaultTest, AReloadWithTheHelpPopupOpenKeepsTheNewFileGood) {
    std::vector<std::string> defs = {
        "R1 : \"first\" = { address 0xFFFFF400; size byte; }, { value (7-0) \"V\" = put : [%x]; };",
        "help = \"help of the first register\";",
        "R2 : \"second\" = { address 0xFFFFF402; size byte; }, { value (7-0) \"V\" = put : [%x]; };",
    };
    ASSERT_NO_FATAL_FAILURE(StartWith(defs));
    ASSERT_EQ(Io()->ItemCount, 2u) << IoInfoErrorText();
    Io()->DoCommand(IoCmdShowHelp);
    WAIT_FOR(Io()->HelpPopup->isVisible());
    ASSERT_TRUE(Io()->HelpPopup->isVisible());
    // The file changed: its help now stands elsewhere.
    defs.insert(defs.begin(), {"// a comment before everything", "R0 : \"zero\" = { address 0xFFFFF404; size byte; }, { };"});
    WriteDefs(defs);
    Io()->DoCommand(IoCmdReload);
    SpinUntil([this] { return !Io()->HelpPopup->isVisible(); });
    EXPECT_FALSE(Io()->HelpPopup->isVisible());
    EXPECT_EQ(Io()->HelpPopup->HelpOffset, 0u);
    Io()->HelpPopup->repaint();
    // The tree's cursor to R2: the new file's tree and views, no error.
    Frame->MdiClient()->setActiveSubWindow(Io());
    Select("R2");
    EXPECT_TRUE(PaneShows("second (R2)")) << PaneRow(0);
    EXPECT_EQ(IoInfoErrorText(), "");
    EXPECT_EQ(Io()->ItemCount, 3u);
    SaveShot("io_window_reload_with_help_open.png");
}

TEST_F(IoWindowFaultTest, ARegisterMovedOutsideTheMapShowsNoValueAndIsNotWritten) {
    ASSERT_NO_FATAL_FAILURE(StartAt("PORTS", "P1"));
    QWidget* pane = Io()->Info->viewport();
    // What the view hands the status line (the window's own hint may follow
    // it there as the window is activated again after the input box).
    std::vector<std::string> reported;
    const auto post = IoViewHooks.Status;
    IoViewHooks.Status = [&reported, post](const std::string& text) {
        reported.push_back(Cp932ToUtf8(text));
        post(text);
    };
    std::vector<bool> stayedOpen;
    ChooseFromNextMenu(QString::fromUtf8("ｱﾄﾞﾚｽの変更"));
    TypeIntoNextInputBox({"80000000"}, &stayedOpen);
    QTest::mouseClick(pane, Qt::LeftButton, {}, Cell(IoDataColumn, 1));
    EXPECT_TRUE(PaneShows("80000000", 1)) << PaneRow(1);
    EXPECT_EQ(PaneRow(2).substr(IoDataColumn, 2), "??") << PaneRow(2);
    EXPECT_EQ(PaneRow(2).substr(IoBitColumn, 4), "????");
    EXPECT_EQ(reported, std::vector<std::string>{"バス／アドレス／マップエラー"});
    // A value entered, then WR: not written, the error named again, in the
    // status line.
    ChooseFromNextMenu(QString::fromUtf8("ﾃﾞｰﾀの変更"));
    TypeIntoNextInputBox({"5A"}, &stayedOpen);
    QTest::mouseClick(pane, Qt::LeftButton, {}, Cell(IoDataColumn, 2));
    EXPECT_TRUE(PaneShows("5A", 2)) << PaneRow(2);
    ASSERT_EQ(PaneRow(2).substr(IoDataColumn, 2), "5A");
    QTest::mousePress(pane, Qt::LeftButton, {}, Cell(IoWriteButtonColumn, 2));
    QTest::mouseRelease(pane, Qt::LeftButton, {}, Cell(IoWriteButtonColumn, 2));
    EXPECT_EQ(reported.size(), 2u);
    EXPECT_TRUE(SpinUntil([this] { return Frame->StatusText->text().toStdString() == "バス／アドレス／マップエラー"; }))
        << Frame->StatusText->text().toStdString();
    EXPECT_NE(Boxes().find("BEEP|"), std::string::npos);
    EXPECT_EQ(IoInfo.Changed, 1);
    SaveShot("io_window_register_outside_the_map.png");
    IoViewHooks.Status = post;
    // The command window refuses the same address alike.
    TypeLine("D 80000000");
    EXPECT_TRUE(WaitForCommandText("バス／アドレス／マップエラー"));
}

TEST_F(IoWindowFaultTest, ALongTitleEndsBeforeTheBitColumns) {
    // "A/D変換結果レジスタ受信エラーステータス" in code page 932, and more.
    const std::string title =
        "A/D\x95\xCF\x8A\xB7\x8C\x8B\x89\xCA\x83\x8C\x83\x57\x83\x58\x83\x5E\x8E\xF3\x90\x4D\x83\x47\x83\x89"
        "\x81\x5B\x83\x58\x83\x65\x81\x5B\x83\x5E\x83\x58";
    ASSERT_NO_FATAL_FAILURE(StartWith(
        {"DADC0 : \"" + title + "\" = { address 0xFFFFF400; size word; valid 0xFFFF, 0xFFFF; }, {",
         "  value (15-0) \"RESULT\" = put : [%04x], get : [H];", "};"},
        900, 300));
    ASSERT_EQ(Io()->ItemCount, 1u) << IoInfoErrorText();
    const std::string row = PaneRow(0);
    const size_t ellipsis = row.find("\x81\x63");
    ASSERT_NE(ellipsis, std::string::npos) << Cp932ToUtf8(row);
    EXPECT_EQ(row.substr(ellipsis + 2, 8), " (DADC0)");
    EXPECT_EQ(row.substr(IoBitColumn - 1, 11), " RRRR RRRR ");
    SaveShot("io_window_long_title.png");
}

TEST_F(IoWindowFaultTest, TheSplitterStaysInsideANarrowerWindow) {
    ASSERT_NO_FATAL_FAILURE(StartAt("PORTS", "P0", 1100, 400));
    QWidget* sep = Io()->Separator;
    SendMouse(sep, QEvent::MouseButtonPress, {2, 10}, Qt::LeftButton);
    SendMouse(sep, QEvent::MouseMove, {5000, 10}, Qt::LeftButton);
    SendMouse(sep, QEvent::MouseButtonRelease, {5000, 10}, Qt::NoButton);
    const uint32_t farRight = Io()->TreeWidth;
    ASSERT_GT(farRight, 900u);
    Io()->setGeometry(0, 0, 420, 400);
    RunQueued();
    const QRect client = Io()->Canvas->rect();
    EXPECT_TRUE(client.contains(Io()->Separator->geometry())) << Io()->Separator->x() << " of " << client.width();
    EXPECT_GT(Io()->Info->width(), 0);
    EXPECT_LE(Io()->Info->x() + Io()->Info->width(), client.width() + 1);
    EXPECT_EQ(Io()->TreeWidth, farRight) << "the saved position is kept";
    SaveShot("io_window_splitter_in_a_narrower_window.png");
    // Wide again: the splitter goes back where it was dropped.
    Io()->setGeometry(0, 0, 1100, 400);
    RunQueued();
    EXPECT_EQ(Io()->Separator->x(), static_cast<int>(farRight));
}

TEST_F(IoWindowFaultTest, DownInALongMemberListScrollsThePane) {
    std::vector<std::string> defs = {"$MANY : \"many\" = {"};
    for (int i = 0; i < 60; ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "  M%02d : \"member %d\" = { address 0xFFFFF400; size byte; }, { };", i, i);
        defs.push_back(line);
    }
    defs.push_back("};");
    ASSERT_NO_FATAL_FAILURE(StartWith(defs));
    ASSERT_EQ(TreeLine(Io()->CursorLine()), " + MANY");
    QTest::keyClick(Io()->Info, Qt::Key_Tab);
    ASSERT_EQ(IoViewState.DetailFocus, 1);
    for (int i = 0; i < 40; ++i) QTest::keyClick(Io()->Info, Qt::Key_Down);
    SpinUntil([] { return IoViewState.MemberRow == 41; });
    EXPECT_EQ(IoViewState.MemberRow, 41);
    EXPECT_GT(IoInfo.VScroll, 0);
    EXPECT_LT(41, IoInfo.VScroll + IoInfoVisibleRows());
    EXPECT_EQ(Io()->Info->verticalScrollBar()->value(), IoInfo.VScroll);
    SaveShot("io_window_member_list_scrolled_by_keys.png");
}

TEST_F(IoWindowFaultTest, NewColoursShowTheDetailAtOnce) {
    ASSERT_NO_FATAL_FAILURE(StartAt("PORTS", "P0"));
    PaneShows("(P0)");
    ASSERT_NE(PaneRow(0).find("(P0)"), std::string::npos);
    // The colour dialog's result: the layout's colours, then the window's refresh.
    Io()->Layout->Colour1 = 0x00FFFF;   // background yellow
    Io()->Layout->Colour2 = 0x800000;   // text dark blue
    Io()->Refresh();
    SpinUntil([this] { return PanePixelsNotOf(qRgb(0xFF, 0xFF, 0x00)) > 200; }, 2000);
    EXPECT_GT(PanePixelsNotOf(qRgb(0xFF, 0xFF, 0x00)), 200) << "the pane shows only its background";
    SaveShot("io_window_new_colours.png");
}
