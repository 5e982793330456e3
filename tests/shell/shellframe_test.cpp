// The menus, bars, dialogs, window arrangement and memo in the running
// windowed program (offscreen), with screenshots under build/screenshots.
#include <QAbstractButton>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QFileDialog>
#include <QFileInfo>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QFileSystemModel>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>

#include "base/report.h"
#include "base/strings.h"
#include "core/codeview.h"
#include "hostlib/enginereads.h"
#include "platform/emulator/hvx.h"
#include "qtbase/dialogbase.h"
#include "shell/bars.h"
#include "shell/colourdialog.h"
#include "shell/fontdialog.h"
#include "shell/mdiclient.h"
#include "shell/memo.h"
#include "shell/menus.h"
#include "shell/optiondialog.h"
#include "qtbase/dialogbase.h"
#include "shell/colourdialog.h"
#include "shell/fontdialog.h"
#include "windows/windowdialogs.h"
#include "windows/historywindow.h"
#include "windows/inspectwindow.h"
#include "windows/memorywindow.h"
#include "windows/stackwindows.h"
#include "windows/watchwindows.h"
#include "target/registers.h"
#include "shell/toolbarsetup.h"
#include "shell/windowmenus.h"
#include "target/breakpoints.h"
#include "target/calllayer.h"
#include "target/envsettings.h"
#include "target/hwsettings.h"
#include "target/progress.h"
#include "target/runcontrol.h"
#include "windows/windowdialogs.h"
// The frame fixture of the windows' tests.
#include "tests/windows/framefixture.h"

namespace {

void SaveShot(const QImage& image, const char* name) {
    const std::filesystem::path dir = std::filesystem::path(BUILD_DIR) / "screenshots";
    std::filesystem::create_directories(dir);
    image.save(QString::fromStdString((dir / name).string()));
}

void WriteFileBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

QPushButton* Button(QWidget* dialog, const char* name) { return dialog->findChild<QPushButton*>(name); }

class ShellFrameTest : public FrameTest {
protected:
    void TearDown() override {
        DialogDriver = nullptr;
        FrameTest::TearDown();
    }
    QAction* Action(int id) { return FrameCommands->Action(id); }
    std::string CommandText() {
        std::string all;
        for (const std::string& r : HostCommandRows()) all += r + "\n";
        return all;
    }
};

TEST_F(ShellFrameTest, ARunCommandFromTheMenuReachesTheTargetAndTheEnablersFollowTheState) {
    StartFrame();
    Focus(KindCode);
    FrameCommands->UpdateEnablers();
    ASSERT_TRUE(Action(CmTrace)->isEnabled());
    EXPECT_FALSE(Action(CmForceBreak)->isEnabled());
    const uint32_t pc = GetTargetPC();
    Action(CmTrace)->trigger();
    WAIT_FOR(GetTargetPC() != pc);
    WaitForStop();
    EXPECT_NE(GetTargetPC(), pc);
    // An inspect window greys the run commands.
    Frame->OpenInspectWindow();
    FrameCommands->UpdateEnablers();
    for (int id : {411, 412, 413, 414, 415, 417}) EXPECT_FALSE(Action(id)->isEnabled()) << id;
    EXPECT_TRUE(Action(CmCpuEnvironment)->isEnabled());
}

TEST_F(ShellFrameTest, TheToolBarComesFromTheProjectLineAndSetUpResetIsWrittenBack) {
    std::string project = ReadBytes(std::filesystem::path(EXAMPLES_DIR) / "DLVV850E2T.ZPJ");
    const size_t at = project.find("Tool Bar=");
    // 408 is no command of this program: it gets no button, and stays in the list.
    project.replace(at, project.find('\n', at) - at, "Tool Bar=7,406,408,-1,411\r");
    StartFrame(project);
    ASSERT_NE(Frame->ToolBar, nullptr);
    std::vector<int> shown;
    for (QAction* a : Frame->ToolBar->actions()) shown.push_back(a->isSeparator() ? -1 : a->data().toInt());
    EXPECT_EQ(shown, (std::vector<int>{406, -1, 411}));
    EXPECT_EQ(FormatLayoutLine(KeyToolBar), "Tool Bar=7,406,408,-1,411\r\n");
    EXPECT_EQ(Frame->ToolBar->orientation(), Qt::Vertical);   // flag 2: at the left
    EXPECT_EQ(Frame->toolBarArea(Frame->ToolBar), Qt::LeftToolBarArea);
    EXPECT_TRUE(Frame->WindowBar->isVisibleTo(Frame));
    SaveShot(Frame->grab().toImage(), "toolbar_left.png");

    DialogDriver = [](QDialog* d) {
        Button(d, "reset")->click();
        Button(d, "ok")->click();
    };
    Action(CmToolBarSetup)->trigger();
    EXPECT_EQ(FormatLayoutLine(KeyToolBar), "Tool Bar=7,406,407,-1,411,413,414,415,416,-1,422,423,-1,419,-1,420\r\n");
    EXPECT_EQ(Frame->ToolBar->actions().size(), 15);
    // Reset and Cancel changes nothing.
    DialogDriver = [](QDialog* d) {
        auto* setup = static_cast<TCustomDialog*>(d);
        setup->CmReset();
        setup->Editor.Selection = 0;
        setup->CmDelete();
        Button(d, "cancel")->click();
    };
    Action(CmToolBarSetup)->trigger();
    EXPECT_EQ(FormatLayoutLine(KeyToolBar), "Tool Bar=7,406,407,-1,411,413,414,415,416,-1,422,423,-1,419,-1,420\r\n");
}

// The set-up's description says what the selected entry is from the moment
// the dialog opens (the list of all buttons starts on the separator), and
// follows the selection of either list.
TEST_F(ShellFrameTest, TheToolBarSetUpDescribesTheSelectedEntryFromTheStart) {
    StartFrame();
    std::vector<std::string> shown;
    DialogDriver = [&](QDialog* d) {
        auto* setup = static_cast<TCustomDialog*>(d);
        RunQueued();
        shown.push_back(setup->DescriptionText->text().toStdString());
        setup->ToolBarListBox->setFocus();
        setup->ToolBarListBox->setCurrentRow(1);
        shown.push_back(setup->DescriptionText->text().toStdString());
        d->reject();
    };
    Action(CmToolBarSetup)->trigger();
    const std::string hint = Cp932ToUtf8(CommandString(ProjectValues.ToolBarList[1]));
    EXPECT_EQ(shown, (std::vector<std::string>{"ｾﾊﾟﾚｰﾀ", hint.substr(0, hint.find('\n'))}));
}

// Bars hidden from the View menu, or by the bar's own menu, stay hidden in
// the project file; a hidden bar keeps no place at the left.
TEST_F(ShellFrameTest, HiddenBarsAreWrittenHiddenAndComeBackHidden) {
    std::string project = ReadBytes(std::filesystem::path(EXAMPLES_DIR) / "DLVV850E2T.ZPJ");
    const size_t at = project.find("Tool Bar=");
    project.replace(at, project.find('\n', at) - at, "Tool Bar=15,406,-1,411\r");
    StartFrame(project);
    FrameCommands->UpdateEnablers();
    EXPECT_TRUE(Action(CmStatusBar)->isChecked());
    Action(CmStatusBar)->trigger();
    Action(CmToolBar)->trigger();
    FrameCommands->UpdateEnablers();
    EXPECT_FALSE(Action(CmStatusBar)->isChecked());
    EXPECT_FALSE(Action(CmToolBar)->isChecked());
    EXPECT_EQ(FormatLayoutLine(KeyStatusBar), "Status Bar=0\r\n");
    EXPECT_EQ(FormatLayoutLine(KeyToolBar), "Tool Bar=12,406,-1,411\r\n");
    Frame->WindowBar->hide();
    Frame->SaveWindowState();
    const std::string saved = ReadBytes(Dir / "DLVV850E2T.ZPJ");
    EXPECT_NE(saved.find("Tool Bar=0,406,-1,411\r\nStatus Bar=0\r\n"), std::string::npos) << saved;
    // Shown again, the bar is written shown.
    Action(CmStatusBar)->trigger();
    EXPECT_EQ(FormatLayoutLine(KeyStatusBar), "Status Bar=1\r\n");
}

// Command ids are 32-bit: an id above 16 bits is neither changed nor taken
// for the end of the list.
TEST_F(ShellFrameTest, ToolBarIdsBeyondSixteenBitsAreKeptAsWritten) {
    std::string project = ReadBytes(std::filesystem::path(EXAMPLES_DIR) / "DLVV850E2T.ZPJ");
    const size_t at = project.find("Tool Bar=");
    project.replace(at, project.find('\n', at) - at, "Tool Bar=5,406,99999,65534,411,407\r");
    StartFrame(project);
    std::vector<int> shown;
    for (QAction* a : Frame->ToolBar->actions()) shown.push_back(a->isSeparator() ? -1 : a->data().toInt());
    EXPECT_EQ(shown, (std::vector<int>{406, 411, 407}));
    Frame->SaveWindowState();
    const std::string saved = ReadBytes(Dir / "DLVV850E2T.ZPJ");
    EXPECT_NE(saved.find("Tool Bar=5,406,99999,65534,411,407\r\n"), std::string::npos) << saved;
}

// Each inspect window is titled by where its value lives, so that windows
// (and their icons) can be told apart.
TEST_F(ShellFrameTest, InspectWindowsAreTitledByTheAddressOfTheirValue) {
    StartFrame();
    std::vector<std::string> titles;
    for (const char* name : {"counter", "checksum"}) {
        TypeLine((std::string("INS ") + name).c_str());
        Rest();
        ASSERT_FALSE(InspectWindowList.empty()) << name << Boxes();
        titles.push_back(InspectWindowList.back()->windowTitle().toStdString());
    }
    ASSERT_EQ(titles.size(), 2u);
    const std::regex form("ｲﾝｽﾍﾟｸﾄ\\(@[0-9a-f]{8}\\)");
    for (const std::string& t : titles) EXPECT_TRUE(std::regex_match(t, form)) << t;
    EXPECT_NE(titles[0], titles[1]);
    TypeLine("? &counter");
    std::string shown = CommandText(), address = titles[0].substr(titles[0].find('@') + 1, 8);
    for (std::string* t : {&shown, &address}) std::transform(t->begin(), t->end(), t->begin(), ::toupper);
    EXPECT_NE(shown.find(address), std::string::npos) << shown << titles[0];
}

TEST_F(ShellFrameTest, TileGivesCodeAndCommandTheirRectanglesAndAUserLayoutComesBack) {
    StartFrame();
    QMdiArea* client = Frame->MdiClient();
    // Only the code and command windows are shown in the example's layout.
    for (int kind = 0; kind < WindowKindCount; ++kind)
        if (WindowTable[kind] && kind != KindCode && kind != KindCommand) WindowTable[kind]->showMinimized();
    RunQueued();
    Action(CmTile)->trigger();
    RunQueued();
    // The tiling leaves the icons' rows free below it.
    auto* icons = dynamic_cast<TMDICltNEW*>(client);
    ASSERT_NE(icons, nullptr);
    ASSERT_GT(icons->IconRowsHeight(), 0);
    const int W = client->width() - 2, H = client->height() - 2 - icons->IconRowsHeight();
    for (int kind = 0; kind < WindowKindCount; ++kind)
        if (WindowTable[kind] && WindowTable[kind]->isMinimized() && WindowTable[kind]->isVisible()) {
            for (int shown : {KindCode, KindCommand})
                EXPECT_FALSE(WindowTable[kind]->geometry().intersects(WindowTable[shown]->geometry())) << kind;
        }
    const WinLayoutRec& code = WindowLayouts[KindCode];
    const WinLayoutRec& command = WindowLayouts[KindCommand];
    EXPECT_EQ(code.Left, 0);
    EXPECT_EQ(code.Right, 2 * W / 3);
    EXPECT_EQ(code.Bottom, H);
    EXPECT_EQ(command.Left, 2 * W / 3);
    EXPECT_EQ(command.Right, W);
    EXPECT_EQ(WindowTable[KindCommand]->geometry(), QRect(2 * W / 3, 0, W - 2 * W / 3, H));

    // Save the tiled arrangement as user layout 2, move a window, recall it.
    const QRect tiled = WindowTable[KindCode]->geometry();
    Action(428)->trigger();
    WindowTable[KindCode]->setGeometry(40, 60, 300, 200);
    RunQueued();
    ASSERT_NE(WindowTable[KindCode]->geometry(), tiled);
    Action(425)->trigger();
    RunQueued();
    const WinLayoutRec& back = WindowLayouts[KindCode];
    EXPECT_EQ(QRect(back.Left, back.Top, back.Right - back.Left, back.Bottom - back.Top), tiled);
}

// The z-order ranks of the windows: each of 1..13 held by exactly one window.
bool RanksArePermutation() {
    std::set<int> seen;
    for (int kind = 0; kind < WindowKindCount; ++kind)
        if (kind != KindInspect) seen.insert(WindowLayouts[kind].Rank);
    return seen.size() == RankCount && *seen.begin() == 1 && *seen.rbegin() == RankCount;
}

TEST_F(ShellFrameTest, ARecalledUserLayoutRestoresEveryWindowAndTheRanksStayDistinct) {
    StartFrame();
    ASSERT_TRUE(RanksArePermutation());
    for (int kind : {KindRegister, KindMemory, KindCode, KindWatch, KindCommand, KindStack}) {
        WindowTable[kind]->showNormal();
        Focus(kind);
        EXPECT_TRUE(RanksArePermutation()) << kind;
    }
    // Some windows minimized, the others tiled: the arrangement saved as
    // user layout 1.
    for (int kind : {KindLocal, KindBacktrace, KindHistory}) WindowTable[kind]->showMinimized();
    RunQueued();
    Action(CmTile)->trigger();
    RunQueued();
    Focus(KindMemory);
    std::map<int, QRect> saved;
    std::map<int, bool> minimized;
    for (int kind = 0; kind < WindowKindCount; ++kind)
        if (WindowTable[kind] && WindowTable[kind]->isVisible()) {
            minimized[kind] = WindowTable[kind]->isMinimized();
            if (!minimized[kind]) saved[kind] = WindowTable[kind]->geometry();
        }
    ASSERT_GE(saved.size(), 6u);
    std::map<int, int> ranks;
    for (int kind = 0; kind < WindowKindCount; ++kind)
        if (kind != KindInspect) ranks[kind] = WindowLayouts[kind].Rank;
    Action(CmSaveLayout1)->trigger();

    // Everything moved, restored and activated in another order.
    Action(CmCascade)->trigger();
    RunQueued();
    WindowTable[KindLocal]->showNormal();
    WindowTable[KindRegister]->showMinimized();
    RunQueued();
    for (int kind : {KindLocal, KindCode, KindRegister, KindWatch}) Focus(kind);
    ASSERT_TRUE(RanksArePermutation());

    Action(CmRestoreLayout1)->trigger();
    RunQueued();
    EXPECT_TRUE(RanksArePermutation());
    for (const auto& [kind, shut] : minimized) EXPECT_EQ(WindowTable[kind]->isMinimized(), shut) << kind;
    for (const auto& [kind, rect] : saved) EXPECT_EQ(WindowTable[kind]->geometry(), rect) << kind;
    for (const auto& [kind, rank] : ranks) EXPECT_EQ(WindowLayouts[kind].Rank, rank) << kind;

    // A layout whose lines give two windows one rank: both come back, and the
    // ranks are made distinct again.
    const std::filesystem::path file = Dir / "DLVV850E2T.ZPJ";
    std::string text = ReadBytes(file);
    const size_t section = text.find("%USR1");
    ASSERT_NE(section, std::string::npos);
    // The rank field of a window's line in the section.
    auto rankField = [&](const char* name) {
        std::smatch m;
        const std::string body = text.substr(section);
        EXPECT_TRUE(std::regex_search(body, m, std::regex(name + std::string(R"( Window=\[[^\]]*\],\d+,(\d+),)"))));
        return std::pair<size_t, size_t>(section + static_cast<size_t>(m.position(1)), static_cast<size_t>(m.length(1)));
    };
    const auto [watchAt, watchLength] = rankField("Watch");
    const auto [memoryAt, memoryLength] = rankField("Memory");
    text.replace(memoryAt, memoryLength, text.substr(watchAt, watchLength));
    std::ofstream(file, std::ios::binary) << text;
    Action(CmCascade)->trigger();
    RunQueued();
    Action(CmRestoreLayout1)->trigger();
    RunQueued();
    EXPECT_TRUE(RanksArePermutation());
    for (int kind : {KindWatch, KindMemory}) EXPECT_EQ(WindowTable[kind]->geometry(), saved[kind]) << kind;
}

TEST_F(ShellFrameTest, TheBreakPointDialogSendsItsTextAndKeepsItsFieldsAfterAnError) {
    StartFrame();
    BreakPointDialog dialog(Frame);
    dialog.Address->setEditText("1000");
    dialog.CmOk();
    EXPECT_EQ(dialog.SentText, "1000,1");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    bool found = false;
    for (int i = 0; i < BreakPointTable.Count; ++i) found |= BreakPointTable.Entries[i].Address == 0x1000;
    EXPECT_TRUE(found);
    EXPECT_EQ(BreakPointHistory.front(), "1000");

    BreakPointDialog bad(Frame);
    bad.setResult(QDialog::Rejected);
    bad.Address->setEditText("no_such_symbol_here");
    bad.Command->setText("G");
    bad.CmOk();
    EXPECT_EQ(bad.SentText, "no_such_symbol_here,1,G");
    EXPECT_NE(bad.result(), QDialog::Accepted);
    EXPECT_EQ(bad.Address->currentText(), "no_such_symbol_here");
    EXPECT_EQ(bad.Count->text(), "1");
    EXPECT_EQ(bad.Command->text(), "G");
}

TEST_F(ShellFrameTest, TheColourDialogClampsItsBarsAndWorksWithAnInspectWindowActive) {
    StartFrame();
    SetupColorDialog dialog(Frame);
    dialog.SelectEntry(1);   // the watch window's text colour
    dialog.ColourValue[0] = 250;
    dialog.Scroll(0, ScrollPageDown);
    EXPECT_EQ(dialog.ColourValue[0], 255);
    dialog.ColourValue[1] = 10;
    dialog.Scroll(1, ScrollPageUp);
    EXPECT_EQ(dialog.ColourValue[1], 0);
    EXPECT_EQ(dialog.WorkLayouts[0].Colour2 & 0xFFFF, 0x00FFu);
    // Cancel keeps the layouts.
    const uint32_t before = WindowLayouts[0].Colour2;
    dialog.reject();
    EXPECT_EQ(WindowLayouts[0].Colour2, before);

    // With an inspect window active the colours of the inspect kind are edited
    // and OK refreshes the open inspect windows (the kind has no table entry).
    Frame->OpenInspectWindow();
    RunQueued();
    ActiveWindowKind = KindInspect;
    SetupColorDialog inspect(Frame);
    EXPECT_EQ(inspect.EditKind, KindInspect);
    inspect.Scroll(2, ScrollBottom);
    inspect.CmOk();
    EXPECT_EQ(WindowLayouts[KindInspect].Colour1 >> 16, 255u);
    DialogDriver = [](QDialog* d) { d->reject(); };
    Action(CmFont)->trigger();   // the font command finds the inspect window too
}

TEST_F(ShellFrameTest, TheMemoSavesCp932WithCrLfAndAReadOnlyMemoWritesNothing) {
    StartFrame();
    auto* memo = dynamic_cast<TMemoWindow*>(WindowTable[KindMemo]);
    ASSERT_NE(memo, nullptr);
    memo->showNormal();
    memo->Editor->setPlainText(QString::fromUtf8("あいう\nabc"));
    Frame->MdiClient()->setActiveSubWindow(memo);
    memo->Editor->setFocus();
    RunQueued();
    QTest::keyClick(memo->Editor, Qt::Key_F3);
    EXPECT_EQ(ReadBytes(Dir / "Memo.DV"), std::string("\x82\xA0\x82\xA2\x82\xA4\r\nabc"));
    // Ctrl+E on the first line keeps the caret; Ctrl+D at a line end goes on.
    QTextCursor c = memo->Editor->textCursor();
    c.setPosition(3);
    memo->Editor->setTextCursor(c);
    QTest::keyClick(memo->Editor, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(memo->Editor->textCursor().blockNumber(), 1);
    EXPECT_EQ(memo->Editor->textCursor().positionInBlock(), 0);
    QTest::keyClick(memo->Editor, Qt::Key_E, Qt::ControlModifier);
    QTest::keyClick(memo->Editor, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(memo->Editor->textCursor().blockNumber(), 0);
    memo->resize(420, 220);
    RunQueued();
    SaveShot(memo->grab().toImage(), "memo.png");

    // While a load runs, clicks into the memo are lost.
    ProgressState = ProgressRunning;
    c.setPosition(0);
    memo->Editor->setTextCursor(c);
    QTest::mouseClick(memo->Editor->viewport(), Qt::LeftButton, {}, QPoint(60, 30));
    EXPECT_EQ(memo->Editor->textCursor().position(), 0);
    ProgressState = ProgressIdle;

    std::filesystem::remove(Dir / "Memo.DV");
    {
        TMemoWindow readOnly(nullptr, "memo", "");
        readOnly.Editor->setPlainText("changed");
        readOnly.Editor->document()->setModified(true);
        QTest::keyClick(readOnly.Editor, Qt::Key_F3);
        EXPECT_TRUE(readOnly.Editor->CanClose());
    }
    EXPECT_FALSE(std::filesystem::exists(Dir / "Memo.DV"));
}

// The memo made active by its window-bar button, from its icon or from
// behind another window, has the keyboard in its editor: typed text lands
// in the memo.
TEST_F(ShellFrameTest, TheMemoActivatedByItsButtonTakesTheTypedText) {
    StartFrame();
    auto* memo = dynamic_cast<TMemoWindow*>(WindowTable[KindMemo]);
    ASSERT_NE(memo, nullptr);
    ASSERT_TRUE(memo->isMinimized()) << "the example keeps the memo as an icon";
    memo->Editor->clear();
    Focus(KindCode);
    ActivateDebugWindow(KindMemo);
    EXPECT_WAIT_FOR(QApplication::focusWidget() == memo->Editor);
    EXPECT_FALSE(memo->isMinimized());
    EXPECT_EQ(QApplication::focusWidget(), memo->Editor);
    QTest::keyClicks(QApplication::focusWidget(), "abc");
    Focus(KindCommand);
    ActivateDebugWindow(KindMemo);
    EXPECT_WAIT_FOR(QApplication::focusWidget() == memo->Editor);
    QTest::keyClicks(QApplication::focusWidget(), "def");
    EXPECT_EQ(memo->Editor->toPlainText(), "abcdef");
}

// A window that goes from its icon straight to the maximized state (another
// window was maximized) keeps its recorded rectangle: restored later, or
// saved in the project, it has its own place, not the icon's.
TEST_F(ShellFrameTest, AWindowMaximizedFromItsIconKeepsItsRectangle) {
    StartFrame();
    TDVWindow* memo = WindowTable[KindMemo];
    ASSERT_TRUE(memo->isMinimized()) << "the example keeps the memo as an icon";
    const WinLayoutRec& l = WindowLayouts[KindMemo];
    const QRect recorded(l.Left, l.Top, l.Right - l.Left, l.Bottom - l.Top);
    ASSERT_EQ(recorded, QRect(650, 300, 330, 200));
    WindowTable[KindCode]->showMaximized();
    WAIT_FOR(WindowTable[KindCode]->isMaximized());
    ActivateDebugWindow(KindMemo);
    RunQueued();
    ASSERT_TRUE(memo->isMaximized());
    EXPECT_EQ(l.ShowState, 2);
    EXPECT_EQ(QRect(l.Left, l.Top, l.Right - l.Left, l.Bottom - l.Top), recorded);
    memo->showNormal();
    EXPECT_WAIT_FOR(!memo->isMaximized());
    EXPECT_EQ(memo->geometry(), recorded);
    EXPECT_EQ(l.ShowState, 0);
    EXPECT_EQ(QRect(l.Left, l.Top, l.Right - l.Left, l.Bottom - l.Top), recorded);
}

TEST_F(ShellFrameTest, UncheckingAutoInTheEnvironmentDialogTurnsItOffForEnv) {
    StartFrame();
    TypeLine("ENV AUTO");
    HvxUnitInfo unit{};
    HvxEnvBlock env{};
    ASSERT_EQ(HvxCallGetEnv(HvxHandle, &unit, &env), 0);
    ASSERT_EQ(env.bytes[0] & 1, 1);
    DialogDriver = [](QDialog* d) {
        QCheckBox* autoRun = nullptr;
        for (QCheckBox* b : d->findChildren<QCheckBox*>())
            if (b->text() == "AUTO") autoRun = b;
        ASSERT_NE(autoRun, nullptr);
        ASSERT_TRUE(autoRun->isChecked());
        autoRun->click();
        Button(d, "ok")->click();
    };
    FrameCommands->UpdateEnablers();
    ASSERT_TRUE(Action(CmCpuEnvironment)->isEnabled());
    Action(CmCpuEnvironment)->trigger();
    ASSERT_EQ(HvxCallGetEnv(HvxHandle, &unit, &env), 0);
    EXPECT_EQ(env.bytes[0] & 1, 0);
    DialogDriver = nullptr;
    WindowTable[KindCommand]->showMaximized();
    RunQueued();
    TypeLine("ENV");
    Rest();
    EXPECT_NE(CommandText().find("OFF (!AUTO)"), std::string::npos);
}

TEST_F(ShellFrameTest, TheAccessBreakDialogRelabelsItsGroupsWithThePairAndKeepsEachPairsEdits) {
    StartFrame();
    bool shown = false;
    DialogDriver = [&shown](QDialog* d) {
        shown = true;
        auto* dialog = static_cast<TOptDialog*>(d);
        auto* first = d->findChild<QGroupBox*>("group108");
        auto* second = d->findChild<QGroupBox*>("group109");
        ASSERT_TRUE(first && second);
        auto* pair = qobject_cast<QComboBox*>(dialog->Control(107));
        auto* enable = qobject_cast<QCheckBox*>(dialog->Control(110));
        auto* kind = qobject_cast<QComboBox*>(dialog->Control(113));
        auto* address = qobject_cast<QLineEdit*>(dialog->Control(111));
        auto* data = dialog->Control(114);
        ASSERT_TRUE(pair && enable && kind && address && data);
        auto choose = [](QComboBox* c, int index) {
            c->setCurrentIndex(index);
            emit c->activated(index);
        };
        EXPECT_EQ(first->title(), "ABP1");
        EXPECT_EQ(second->title(), "ABP2");
        EXPECT_EQ(pair->count(), 2);
        EXPECT_EQ(kind->count(), 4);

        choose(pair, 1);
        EXPECT_EQ(first->title(), "ABP3");
        EXPECT_EQ(second->title(), "ABP4");
        // ABP3 is off: its controls are grey until its box is checked; an
        // execution break has no data.
        ASSERT_FALSE(enable->isChecked());
        EXPECT_FALSE(address->isEnabled());
        enable->click();
        EXPECT_TRUE(address->isEnabled());
        EXPECT_FALSE(data->isEnabled());
        address->setText("1000");
        choose(kind, 2);   // data write
        EXPECT_TRUE(data->isEnabled());
        EXPECT_EQ(address->text(), "00001000");

        // ABP1/ABP2 shows its own records; coming back finds ABP3 as left.
        choose(pair, 0);
        EXPECT_EQ(first->title(), "ABP1");
        EXPECT_FALSE(enable->isChecked());
        EXPECT_FALSE(address->isEnabled());
        choose(pair, 1);
        EXPECT_TRUE(enable->isChecked());
        EXPECT_EQ(address->text(), "00001000");
        EXPECT_EQ(kind->currentIndex(), 2);
        d->adjustSize();
        SaveShot(d->grab().toImage(), "access_break_dialog.png");
        Button(d, "ok")->click();
    };
    FrameCommands->UpdateEnablers();
    ASSERT_TRUE(Action(CmAccessBreak)->isEnabled());
    Action(CmAccessBreak)->trigger();
    EXPECT_TRUE(shown);
    DialogDriver = nullptr;
    WindowTable[KindCommand]->showMaximized();
    RunQueued();
    TypeLine("BH");
    Rest();
    EXPECT_NE(CommandText().find(" 3   DW 00001000"), std::string::npos) << CommandText();
    EXPECT_NE(CommandText().find(" 1   -- "), std::string::npos);
}

TEST_F(ShellFrameTest, TheEventDialogEditsTheRecordChosenInItsComboAndNoOther) {
    StartFrame();
    bool shown = false;
    DialogDriver = [&shown](QDialog* d) {
        shown = true;
        auto* dialog = static_cast<TOptDialog*>(d);
        EXPECT_EQ(d->windowTitle(), QString::fromUtf8("ｲﾍﾞﾝﾄ設定"));
        auto* record = qobject_cast<QComboBox*>(dialog->Control(101));
        ASSERT_NE(record, nullptr);
        ASSERT_EQ(record->count(), EventCondCount);
        EXPECT_EQ(record->currentText(), "BRK");
        const int clear = record->findText("SCLR");
        ASSERT_GE(clear, 0);
        record->setCurrentIndex(clear);
        emit record->activated(clear);
        QCheckBox* ip1 = nullptr;
        for (QCheckBox* b : d->findChildren<QCheckBox*>())
            if (b->text() == "IP1") ip1 = b;
        ASSERT_NE(ip1, nullptr);
        ASSERT_FALSE(ip1->isChecked());
        ip1->click();
        Button(d, "ok")->click();
    };
    FrameCommands->UpdateEnablers();
    Action(CmEventSetting)->trigger();
    ASSERT_TRUE(shown);
    DialogDriver = nullptr;
    TypeLine("EV");
    Rest();
    EXPECT_EQ(EventSettingsState.Cond[1].EviMask, 1);
    for (int r : {0, 10}) EXPECT_EQ(EventSettingsState.Cond[r].EviMask, 0) << r;
}

TEST_F(ShellFrameTest, TheEventPointDialogTurnsTheChosenPointOnAndOff) {
    StartFrame();
    TypeLine("EP !IP1 IP2 2000");
    // The box follows the chosen point; checking it turns that point on.
    auto drive = [this](const char* point, bool on, const char* address) {
        DialogDriver = [=](QDialog* d) {
            auto* dialog = static_cast<TOptDialog*>(d);
            auto* record = qobject_cast<QComboBox*>(dialog->Control(101));
            auto* enable = qobject_cast<QCheckBox*>(dialog->Control(102));
            ASSERT_TRUE(record && enable);
            EXPECT_EQ(enable->text(), QString::fromUtf8("有効"));
            const int chosen = record->findText(point);
            ASSERT_GE(chosen, 0);
            record->setCurrentIndex(chosen);
            emit record->activated(chosen);
            EXPECT_EQ(enable->isChecked(), !on);
            enable->click();
            if (address)
                for (QLineEdit* e : d->findChildren<QLineEdit*>())
                    if (e->isEnabled()) {
                        e->setText(address);
                        break;
                    }
            Button(d, "ok")->click();
        };
        FrameCommands->UpdateEnablers();
        ASSERT_TRUE(Action(CmEventPoint)->isEnabled());
        Action(CmEventPoint)->trigger();
        DialogDriver = nullptr;
    };
    drive("IP1", true, "1000");
    drive("IP2", false, nullptr);
    WindowTable[KindCommand]->showMaximized();
    RunQueued();
    TypeLine("EP");
    Rest();
    EXPECT_NE(CommandText().find(" 1  00001000 00   EQ  D"), std::string::npos) << CommandText();
    EXPECT_NE(CommandText().find(" 2  -------- --  ---  -"), std::string::npos) << CommandText();
}

// A callback that re-points the table in every show, and counts its calls.
int RepointCalls = 0;
uint32_t AlwaysRepoints(void*, uint32_t, uint16_t mode, int32_t) {
    if (mode != SettingsInit) return 1;
    ++RepointCalls;
    return 0;
}
uint32_t OkWrites(void*, uint32_t, uint16_t, int32_t) { return 1; }

TEST_F(ShellFrameTest, TheOptionDialogBoundsItsRestartPassAndKeepsABadValueOpen) {
    StartFrame();
    uint32_t value = 0x1234;
    OptionItem table[] = {
        {"", OptionOkControl, nullptr, OptCallback1, 0, nullptr, OkWrites, nullptr, 0, nullptr},
        {"", 120, nullptr, OptCallback1, 0, nullptr, AlwaysRepoints, nullptr, 0, nullptr},
        {"ADDR", 0, nullptr, OptNumber32, 0, &value, nullptr, nullptr, 0, nullptr},
    };
    TOptDialog dialog(Frame, 999, 0, 3, table);
    RepointCalls = 0;
    dialog.ShowItems(0);
    EXPECT_EQ(dialog.RestartsLastShow, OptionShowRestartLimit);
    EXPECT_EQ(RepointCalls, OptionShowRestartLimit + 1);

    auto* edit = qobject_cast<QLineEdit*>(dialog.ItemControls[2]);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), "00001234");
    edit->setText("12G4");
    EXPECT_EQ(dialog.CollectItems(OptionOkControl), 0);
    EXPECT_EQ(value, 0x1234u);
    edit->setText("5678");
    EXPECT_EQ(dialog.CollectItems(OptionOkControl), 1);
    EXPECT_EQ(value, 0x5678u);
}

// The texts of the menu bar's popups as shown.
QStringList ShownPopups(QMenuBar* bar) {
    QStringList titles;
    for (QAction* a : bar->actions())
        if (a->isVisible()) titles << a->text();
    return titles;
}
QAction* ItemOf(QMenu* menu, int id) {
    for (QAction* a : menu->actions())
        if (a->data().toInt() == id) return a;
    return nullptr;
}

TEST_F(ShellFrameTest, ACtrlRightClickInTheCodeWindowMovesTheCursorThereAndOpensTheRunPopup) {
    StartFrame();
    Focus(KindMemory);   // a merged window menu does not move the Run popup
    Focus(KindCode);
    auto* code = WindowTable[KindCode];
    QMenu* run = FrameWindowMenus->RunPopup();
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->title(), QString::fromUtf8("実行(&R)"));
    for (int mode : {2, 1}) {
        SCOPED_TRACE(mode);
        if (CodeViewMode != mode) {
            QTest::keyClick(CanvasOf(KindCode), Qt::Key_F3);
            Rest();
        }
        ASSERT_EQ(CodeViewMode, mode);
        const uint16_t row = CodeCursorRow == 3 ? 4 : 3;
        TimerTicks = LastPopupTick + 10;
        QTest::mouseClick(CanvasOf(KindCode), Qt::RightButton, Qt::ControlModifier,
                          QPoint(40 * code->CharWidth, (row - 1) * code->LineHeight + code->LineHeight / 2));
        RunQueued();
        EXPECT_EQ(CodeCursorRow, row);
        EXPECT_TRUE(run->isVisible());
        run->hide();
        if (QMenu* own = FrameWindowMenus->ObjectPopup()) { EXPECT_FALSE(own->isVisible()); }
    }
    // Without Ctrl the window's own popup, and the cursor stays.
    const uint16_t row = CodeCursorRow;
    TimerTicks = LastPopupTick + 10;
    QTest::mouseClick(CanvasOf(KindCode), Qt::RightButton, {}, QPoint(40 * code->CharWidth, code->LineHeight / 2));
    RunQueued();
    EXPECT_EQ(CodeCursorRow, row);
    EXPECT_FALSE(run->isVisible());
    if (QMenu* own = FrameWindowMenus->ObjectPopup()) own->hide();
}

TEST_F(ShellFrameTest, TheActiveWindowsMenuIsMergedIntoTheMenuBarAndItsCommandsReachTheWindow) {
    StartFrame();
    QMenuBar* bar = Frame->menuBar();
    Focus(KindCode);
    const QStringList own = ShownPopups(bar);
    ASSERT_EQ(own.size(), 9);
    EXPECT_EQ(own[5], QString::fromUtf8("ｺｰﾄﾞ(&C)"));

    Focus(KindMemory);
    QStringList shown = ShownPopups(bar);
    ASSERT_EQ(shown.size(), 9);
    EXPECT_EQ(shown[4], QString::fromUtf8("実行(&R)"));
    EXPECT_EQ(shown[5], QString::fromUtf8("ﾒﾓﾘ(&M)"));
    EXPECT_EQ(shown[6], QString::fromUtf8("ｳｲﾝﾄﾞｳ(&W)"));
    // A command of the merged menu runs in the window; its mark follows.
    ASSERT_NE(FrameWindowMenus->ObjectPopup(), nullptr);
    QAction* word = ItemOf(FrameWindowMenus->ObjectPopup(), 431);
    ASSERT_NE(word, nullptr);
    FrameCommands->UpdateEnablers();
    ASSERT_TRUE(word->isEnabled());
    EXPECT_FALSE(word->isChecked());
    word->trigger();
    RunQueued();
    FrameCommands->UpdateEnablers();
    EXPECT_TRUE(word->isChecked());
    EXPECT_FALSE(ItemOf(FrameWindowMenus->ObjectPopup(), 430)->isChecked());
    // A right click in the window opens the same popup.
    TimerTicks = LastPopupTick + 10;
    QTest::mouseClick(CanvasOf(KindMemory), Qt::RightButton, {}, QPoint(20, 20));
    RunQueued();
    EXPECT_TRUE(FrameWindowMenus->ObjectPopup()->isVisible());
    FrameWindowMenus->ObjectPopup()->hide();

    // The memo's edit and search popups stand in for the frame's.
    Focus(KindMemo);
    shown = ShownPopups(bar);
    ASSERT_EQ(shown.size(), 9);
    EXPECT_EQ(shown[1], QString::fromUtf8("編集(&E)"));
    EXPECT_EQ(shown[5], QString::fromUtf8("メモ(&M)"));
    QMenu* edit = nullptr;
    for (QAction* a : bar->actions())
        if (a->isVisible() && a->text() == shown[1]) edit = a->menu();
    ASSERT_NE(edit, nullptr);
    EXPECT_NE(ItemOf(edit, 24321), nullptr);
    EXPECT_EQ(ItemOf(edit, CmPaste), nullptr);

    // The event items the frame serves carry their menu texts in the break
    // and history windows' menus.
    for (int kind : {KindBreak, KindHistory}) {
        Focus(kind);
        ASSERT_NE(FrameWindowMenus->ObjectPopup(), nullptr) << kind;
        for (const auto& [id, text] : {std::pair<int, const char*>{516, "ｲﾍﾞﾝﾄ設定(&E).."}, {517, "ｲﾍﾞﾝﾄﾎﾟｲﾝﾄ(&P).."}}) {
            QAction* item = ItemOf(FrameWindowMenus->ObjectPopup(), id);
            ASSERT_NE(item, nullptr) << kind << " " << id;
            EXPECT_EQ(item->text().toStdString(), text) << kind << " " << id;
        }
    }

    // The command window's own menu takes the place of the others.
    Focus(KindCommand);
    shown = ShownPopups(bar);
    ASSERT_EQ(shown.size(), 9);
    EXPECT_EQ(shown[5], QString::fromUtf8("ｺﾏﾝﾄﾞ(&C)"));
    // Back in the code window, its own menu again.
    Focus(KindCode);
    EXPECT_EQ(ShownPopups(bar), own);
}

TEST_F(ShellFrameTest, ScreenshotsOfTheMenusAndTheTraceConditionDialog) {
    StartFrame();
    QMenuBar* bar = Frame->menuBar();
    QMenu* run = nullptr;
    for (QAction* a : bar->actions())
        if (a->menu() && a->text() == QString::fromUtf8("実行(&R)")) run = a->menu();
    ASSERT_NE(run, nullptr);
    const QRect item = bar->actionGeometry(run->menuAction());
    run->popup(bar->mapToGlobal(item.bottomLeft()));
    RunQueued();
    QImage shot = Frame->grab().toImage();
    {
        QPainter p(&shot);
        p.drawImage(Frame->menuBar()->mapTo(Frame, item.bottomLeft()), run->grab().toImage());
    }
    SaveShot(shot, "menus.png");
    run->hide();

    bool shown = false;
    DialogDriver = [&shown](QDialog* d) {
        shown = true;
        d->adjustSize();
        SaveShot(d->grab().toImage(), "trace_condition_dialog.png");
        Button(d, "cancel")->click();
    };
    FrameCommands->UpdateEnablers();
    ASSERT_TRUE(Action(CmTraceMode)->isEnabled());
    Action(CmTraceMode)->trigger();
    EXPECT_TRUE(shown);
}

}  // namespace

TEST_F(ShellFrameTest, MemoBytesThatAreNoCp932TextComeBackAsTheyWere) {
    struct Case {
        const char* Name;
        std::string Bytes;
        const char* Text;   // what the editor shows of the code page's own characters
    } cases[] = {
        {"code page 932", "\x82\xA0\x82\xA2\r\nabc \xB1\xB2", "あい\nabc ｱｲ"},
        {"UTF-8", "\xE3\x81\x82\xE3\x81\x84 x\r\n", nullptr},
        {"Latin-1 and a cut-off lead byte", "caf\xE9\r\nend\x81", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString text = MemoTextOfBytes(c.Bytes);
        if (c.Text) { EXPECT_EQ(text, QString::fromUtf8(c.Text)); }
        EXPECT_EQ(MemoFileBytes(text), c.Bytes);
        // One character typed in front: the rest of the file is as it was.
        EXPECT_EQ(MemoFileBytes("z" + text), "z" + c.Bytes);
    }
}

// A memo of several megabytes is converted in slices: double-byte
// characters, bytes that are no text and line ends across the slices' edges,
// and a line longer than a slice, come back as they were, through the
// conversions and through the editor's save (F3).
TEST_F(ShellFrameTest, ALargeMemoComesBackAsItWasThroughTheEditor) {
    std::string bytes;
    qsizetype lines = 0, raw = 1;   // the last byte is a cut-off lead byte
    for (; bytes.size() < (3u << 20); ++lines) {
        bytes += "\x82\xA0\x82\xA2 " + std::to_string(lines) + (lines % 7 ? " \xB1" : " caf\xE9") + "\r\n";
        if (lines % 7 == 0) ++raw;
    }
    for (int i = 0; i < (1 << 20); ++i) bytes += "\x82\xA4";   // a line of two megabytes
    bytes += "\r\nend\x81";
    const QString text = MemoTextOfBytes(bytes);
    EXPECT_EQ(text.count(u'あ'), lines);
    EXPECT_EQ(text.count(u'う'), 1 << 20);
    EXPECT_EQ(std::count_if(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0xF780 && c.unicode() <= 0xF7FF; }),
              raw);
    EXPECT_EQ(text.count(u'\n'), lines + 1);
    EXPECT_FALSE(text.contains(u'\r'));
    EXPECT_TRUE(MemoFileBytes(text) == bytes);

    StartFrame();
    auto* memo = dynamic_cast<TMemoWindow*>(WindowTable[KindMemo]);
    ASSERT_NE(memo, nullptr);
    memo->showNormal();
    memo->Editor->setPlainText(text);
    Frame->MdiClient()->setActiveSubWindow(memo);
    memo->Editor->setFocus();
    RunQueued();
    QTest::keyClick(memo->Editor, Qt::Key_F3);
    EXPECT_TRUE(ReadBytes(Dir / "Memo.DV") == bytes);
}

TEST_F(ShellFrameTest, TheMemoClearIsUndoneAndAFailedSaveIsReportedAndKeepsTheText) {
    StartFrame();
    auto* memo = dynamic_cast<TMemoWindow*>(WindowTable[KindMemo]);
    ASSERT_NE(memo, nullptr);
    memo->showNormal();
    Frame->MdiClient()->setActiveSubWindow(memo);
    memo->Editor->setFocus();
    RunQueued();
    QTest::keyClicks(memo->Editor, "notes");
    QTest::keyClick(memo->Editor, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(memo->Editor->toPlainText(), "");
    QTest::keyClick(memo->Editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(memo->Editor->toPlainText(), "notes");

    // F3 into a read-only file: a box with the name and the reason, the file as it was.
    WriteFileBytes(Dir / "Memo.DV", "old");
    std::filesystem::permissions(Dir / "Memo.DV", std::filesystem::perms::owner_read);
    std::filesystem::remove(Dir / "boxes.log");
    QTest::keyClick(memo->Editor, Qt::Key_F3);
    EXPECT_EQ(ReadBytes(Dir / "Memo.DV"), "old");
    EXPECT_EQ(Boxes(), "DELVARO ERROR|Can't Write Memo.DV\\n(アクセスが拒否されました)\n");
    EXPECT_TRUE(memo->Editor->document()->isModified());

    // At exit the memo is not given up: Cancel goes back to it and the program runs on.
    // The answers: the exit question, the failure box, the memo's question.
    setenv("DELVARO_ANSWERS", "ok,ok,cancel", 1);
    ReloadBoxSettings();
    EXPECT_FALSE(Frame->CanClose());
    EXPECT_EQ(CommandRunState, RunStateIdle);
    EXPECT_EQ(memo->Editor->toPlainText(), "notes");
    // Yes saves it elsewhere; then the exit goes on.
    DialogDriver = [this](QDialog* d) {
        auto* files = dynamic_cast<QFileDialog*>(d);
        ASSERT_NE(files, nullptr);
        auto* name = files->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText(QString::fromStdString((Dir / "kept.txt").string()));
        static_cast<QDialog*>(files)->accept();
    };
    setenv("DELVARO_ANSWERS", "ok,ok,yes", 1);
    ReloadBoxSettings();
    std::filesystem::remove(Dir / "boxes.log");
    EXPECT_TRUE(Frame->CanClose()) << Boxes();
    EXPECT_EQ(ReadBytes(Dir / "kept.txt"), "notes");
    EXPECT_EQ(ReadBytes(Dir / "Memo.DV"), "old");
    const std::string boxes = Boxes();
    EXPECT_NE(boxes.find("DELVARO ERROR|Can't Write Memo.DV\\n(アクセスが拒否されました)\n"), std::string::npos) << boxes;
    EXPECT_NE(boxes.find("DELVARO|メモを保存できません。"), std::string::npos) << boxes;
    std::filesystem::permissions(Dir / "Memo.DV", std::filesystem::perms::owner_all);
}

// The memo's menus name keys that do what the item does there: Ctrl+X and
// Ctrl+C move the caret in the memo (WordStar), Shift+Del and Ctrl+Ins cut
// and copy.
TEST_F(ShellFrameTest, TheMemoMenusNameKeysThatCutAndCopyInTheMemo) {
    StartFrame();
    auto* memo = dynamic_cast<TMemoWindow*>(WindowTable[KindMemo]);
    ASSERT_NE(memo, nullptr);
    std::map<int, std::string> keys;
    for (const WindowMenuRow* r : WindowMenuOf(WindowMenuBase + KindMemo)) {
        if (r->Kind != MenuItem) continue;
        const std::string text = r->Text;
        const size_t tab = text.find('\t');
        if (tab != std::string::npos) keys[r->Id] = text.substr(tab + 1);
    }
    EXPECT_EQ(keys[24322], "Shift+Del");
    EXPECT_EQ(keys[24323], "Ctrl+Ins");
    memo->showNormal();
    Frame->MdiClient()->setActiveSubWindow(memo);
    memo->Editor->setFocus();
    RunQueued();
    memo->Editor->setPlainText("abc def");
    QTextCursor c = memo->Editor->textCursor();
    c.setPosition(0);
    c.setPosition(3, QTextCursor::KeepAnchor);
    memo->Editor->setTextCursor(c);
    QApplication::clipboard()->clear();
    QTest::keyClick(memo->Editor, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "abc");
    EXPECT_EQ(memo->Editor->toPlainText(), "abc def");
    c.setPosition(4);
    c.setPosition(7, QTextCursor::KeepAnchor);
    memo->Editor->setTextCursor(c);
    QTest::keyClick(memo->Editor, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(memo->Editor->toPlainText(), "abc ");
    EXPECT_EQ(QApplication::clipboard()->text(), "def");
}

// Characters the memo's file cannot hold are not turned into "?" unasked;
// a memo without a file says so at F3 and in the exit question.
TEST_F(ShellFrameTest, TheMemoWarnsOfLostCharactersAndOfAMissingFile) {
    StartFrame();
    auto* memo = dynamic_cast<TMemoWindow*>(WindowTable[KindMemo]);
    ASSERT_NE(memo, nullptr);
    WriteFileBytes(Dir / "Memo.DV", "old");
    memo->Editor->setPlainText(QString::fromUtf8("Ω😀ä?"));
    setenv("DELVARO_ANSWERS", "no", 1);
    ReloadBoxSettings();
    EXPECT_FALSE(memo->Editor->Save());
    EXPECT_EQ(ReadBytes(Dir / "Memo.DV"), "old");
    EXPECT_NE(Boxes().find("シフトJISで保存できない文字"), std::string::npos) << Boxes();
    setenv("DELVARO_ANSWERS", "yes", 1);
    ReloadBoxSettings();
    EXPECT_TRUE(memo->Editor->Save());
    EXPECT_EQ(ReadBytes(Dir / "Memo.DV"), "\x83\xB6??\x3F");
    // Text the code page holds saves without a word.
    std::filesystem::remove(Dir / "boxes.log");
    memo->Editor->setPlainText(QString::fromUtf8("あ?"));
    EXPECT_TRUE(memo->Editor->Save());
    EXPECT_EQ(Boxes(), "");

    // No file: F3 says so, and so does the exit question.
    memo->Editor->FileName.clear();
    memo->Editor->setPlainText("typed");
    memo->Editor->document()->setModified(true);
    EXPECT_FALSE(memo->Editor->Save());
    EXPECT_NE(Boxes().find("DELVARO|メモのファイル(Memo.DV)を開けないため"), std::string::npos) << Boxes();
    std::filesystem::remove(Dir / "boxes.log");
    setenv("DELVARO_ANSWERS", "cancel", 1);
    ReloadBoxSettings();
    EXPECT_FALSE(Frame->CanClose());
    EXPECT_EQ(Boxes(), "Exit DELVARO|ＤＥＬＶＡＲＯを終了します\\nメモのファイル(Memo.DV)を開けないため、メモは保存されません\n");
    unsetenv("DELVARO_ANSWERS");
    ReloadBoxSettings();
}

// A memo saved where nobody can be asked (the system ends the program, the
// display went away) keeps characters its file cannot hold: the text goes
// whole into "Memo.DV.utf8" and the memo's file keeps what it had; the next
// memo opens that text as not yet saved, and a save or a discard ends the
// side file.
TEST_F(ShellFrameTest, AMemoSavedUnaskedKeepsWhatShiftJisCannotHold) {
    StartFrame();
    auto* memo = dynamic_cast<TMemoWindow*>(WindowTable[KindMemo]);
    ASSERT_NE(memo, nullptr);
    const std::string file = (Dir / "Memo.DV").string();
    const std::filesystem::path side = Dir / "Memo.DV.utf8";
    WriteFileBytes(file, "old");
    const QString whole = QString::fromUtf8("Ω😀ä\nline 2");
    memo->Editor->setPlainText(whole);
    EXPECT_TRUE(memo->Editor->SaveTo(file, false));
    EXPECT_EQ(ReadBytes(file), "old");
    EXPECT_EQ(ReadBytes(side), "Ω😀ä\r\nline 2");
    EXPECT_EQ(Boxes(), "");
    // Text the code page holds goes to the memo's file as before.
    std::filesystem::remove(side);
    memo->Editor->setPlainText(QString::fromUtf8("あ"));
    EXPECT_TRUE(memo->Editor->SaveTo(file, false));
    EXPECT_EQ(ReadBytes(file), "\x82\xA0");
    EXPECT_FALSE(std::filesystem::exists(side));

    struct Case {
        const char* what;
        const char* answers;   // to the questions of the exit
        std::string file;      // the memo's file afterwards
    };
    const Case cases[] = {
        {"saved with question marks", "yes", "\x83\xB6??\r\nline 2"},
        {"discarded", "no,no", "\x82\xA0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(file, "\x82\xA0");
        memo->Editor->setPlainText(whole);
        ASSERT_TRUE(memo->Editor->SaveTo(file, false));
        TEditMemo next(memo, file);
        EXPECT_EQ(next.toPlainText(), whole);
        EXPECT_TRUE(next.document()->isModified());
        EXPECT_EQ(next.RecoveredFrom, side.string());
        setenv("DELVARO_ANSWERS", c.answers, 1);
        ReloadBoxSettings();
        EXPECT_TRUE(next.CanClose());
        EXPECT_EQ(ReadBytes(file), c.file);
        EXPECT_FALSE(std::filesystem::exists(side));
        EXPECT_TRUE(next.RecoveredFrom.empty());
    }
    unsetenv("DELVARO_ANSWERS");
    ReloadBoxSettings();
}

TEST_F(ShellFrameTest, TheMemoIsWrittenThroughALinkAndAMemoThatIsADirectoryIsReadOnly) {
    StartFrame();
    auto* memo = dynamic_cast<TMemoWindow*>(WindowTable[KindMemo]);
    ASSERT_NE(memo, nullptr);
    std::filesystem::remove(Dir / "Memo.DV");
    WriteFileBytes(Dir / "shared.txt", "");
    std::filesystem::create_symlink("shared.txt", Dir / "Memo.DV");
    memo->Editor->setPlainText("linked");
    ASSERT_TRUE(memo->Editor->Save());
    EXPECT_TRUE(std::filesystem::is_symlink(Dir / "Memo.DV"));
    EXPECT_EQ(ReadBytes(Dir / "shared.txt"), "linked");

    std::filesystem::create_directory(Dir / "memo_dir");
    TEditMemo onDirectory(memo, (Dir / "memo_dir").string());
    EXPECT_TRUE(onDirectory.FileName.empty());
    EXPECT_FALSE(onDirectory.Save());
}

TEST_F(ShellFrameTest, CascadeKeepsTheWindowsLargeAndIconsWrapIntoVisibleRows) {
    StartFrame();
    QMdiArea* client = Frame->MdiClient();
    const int cascaded[] = {KindWatch, KindMemory, KindRegister, KindStack, KindLocal, KindCode, KindCommand};
    for (int kind = 0; kind < WindowKindCount; ++kind)
        if (WindowTable[kind] && std::find(std::begin(cascaded), std::end(cascaded), kind) == std::end(cascaded))
            WindowTable[kind]->showMinimized();
    for (int kind : cascaded) WindowTable[kind]->showNormal();
    RunQueued();
    Action(CmCascade)->trigger();
    RunQueued();
    const QRect area = client->viewport()->rect();
    std::set<int> lefts;
    for (int kind : cascaded) {
        const QRect g = WindowTable[kind]->geometry();
        EXPECT_GE(g.width(), area.width() / 2) << kind;
        EXPECT_GE(g.height(), area.height() / 2) << kind;
        EXPECT_TRUE(area.contains(g)) << kind;
        lefts.insert(g.left());
    }
    EXPECT_EQ(lefts.size(), 7u);   // each one offset from the one under it
    SaveShot(Frame->grab().toImage(), "cascade_7_windows.png");

    // A narrow frame: the icons of six minimized windows wrap into rows along the bottom.
    for (int kind : cascaded)
        if (kind != KindCode) WindowTable[kind]->showMinimized();
    Frame->resize(520, 600);
    RunQueued();
    Action(CmArrangeIcons)->trigger();
    RunQueued();
    std::vector<QRect> placed;
    for (int kind = 0; kind < WindowKindCount; ++kind) {
        TDVWindow* w = WindowTable[kind];
        if (!w || !w->isMinimized() || !w->isVisible()) continue;
        const QRect g = w->geometry();
        EXPECT_TRUE(client->viewport()->rect().contains(g)) << kind;
        for (const QRect& other : placed) EXPECT_FALSE(g.intersects(other)) << kind;
        placed.push_back(g);
    }
    EXPECT_GT(placed.size(), 6u);
    std::set<int> rows;
    for (const QRect& g : placed) rows.insert(g.top());
    EXPECT_GT(rows.size(), 1u);
    // A window minimized later takes its place among them at once.
    WindowTable[KindCode]->showMinimized();
    RunQueued();
    for (const QRect& other : placed) EXPECT_FALSE(WindowTable[KindCode]->geometry().intersects(other));
    EXPECT_TRUE(client->viewport()->rect().contains(WindowTable[KindCode]->geometry()));
    SaveShot(Frame->grab().toImage(), "arranged_icons.png");
}

// Rank 0 on the lines of the code, command and watch windows (as a damaged
// file has it): every window is still made, and the exit writes real ranks.
TEST_F(ShellFrameTest, WindowsWhoseLinesHaveNoRankAreStillCreated) {
    std::string project = ReadBytes(std::filesystem::path(EXAMPLES_DIR) / "DLVV850E2T.ZPJ");
    for (const char* key : {"Code Window=", "Command Window=", "Watch Window="}) {
        const size_t at = project.find(key);
        const size_t rank = project.find("],", at) + 2;   // show state, then the rank
        const size_t comma = project.find(',', rank);
        const size_t end = project.find(',', comma + 1);
        project.replace(comma + 1, end - comma - 1, "0");
    }
    StartFrame(project);
    for (int kind = 0; kind < WindowKindCount; ++kind)
        if (kind != KindInspect) { EXPECT_NE(WindowTable[kind], nullptr) << kind; }
    ASSERT_NE(CommandWindow, nullptr);
    for (int kind : {KindCode, KindCommand, KindWatch}) {
        EXPECT_TRUE(WindowTable[kind]->isVisible()) << kind;
        EXPECT_FALSE(WindowTable[kind]->geometry().isEmpty()) << kind;
    }
    Frame->SaveWindowState();
    const std::string saved = ReadBytes(Dir / "DLVV850E2T.ZPJ");
    for (const char* key : {"Code Window=", "Command Window=", "Watch Window="}) {
        const size_t at = saved.find(key);
        const std::string line = saved.substr(at, saved.find('\r', at) - at);
        EXPECT_EQ(line.find("],0,0,["), std::string::npos) << line;
        EXPECT_EQ(line.find("],1,0,["), std::string::npos) << line;
    }
}

// The dialogs of the shell take typed text in their first field, Enter is
// OK, and a label's letter leads to its field.
TEST_F(ShellFrameTest, AShellDialogOpensWithTheFocusInItsFirstField) {
    StartFrame();
    std::string pattern;
    std::string typed;
    DialogDriver = [&typed](QDialog* d) {
        WAIT_FOR(QApplication::focusWidget() && d->isAncestorOf(QApplication::focusWidget()));
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        auto* combo = qobject_cast<QComboBox*>(focus);
        EXPECT_TRUE(qobject_cast<QLineEdit*>(focus) || (combo && combo->isEditable())) << focus->metaObject()->className();
        QTest::keyClicks(focus, "main");
        SaveShot(d->grab().toImage(), "find_dialog_typed.png");
        for (QLabel* label : d->findChildren<QLabel*>())
            if (label->text().contains('&')) { EXPECT_NE(label->buddy(), nullptr) << label->text().toStdString(); }
        QTest::keyClick(focus, Qt::Key_Return);
        typed = "done";
    };
    EXPECT_TRUE(RunShellFindDialog(nullptr, &pattern));
    EXPECT_EQ(typed, "done");
    EXPECT_EQ(pattern, "main");

    // The break-point dialog the same way: its address field first.
    DialogDriver = [](QDialog* d) {
        WAIT_FOR(QApplication::focusWidget() && d->isAncestorOf(QApplication::focusWidget()));
        auto* dialog = static_cast<BreakPointDialog*>(d);
        EXPECT_EQ(QApplication::focusWidget(), dialog->Address);
        d->reject();
    };
    BreakPointDialog breakDialog(Frame);
    ExecDialog(breakDialog);
}

// The hint toggle: hints as the pointer enters a button (mode 2), or only
// while it is pressed (mode 1); each bar in a row of its own.
TEST_F(ShellFrameTest, TheBarsFollowTheHintModeAndEachHasItsOwnRow) {
    StartFrame();
    Frame->resize(1000, 650);
    RunQueued();
    EXPECT_NE(Frame->ToolBar->geometry().top(), Frame->WindowBar->geometry().top());
    for (QToolBar* bar : {Frame->ToolBar, Frame->WindowBar})
        for (QAction* a : bar->actions())
            if (!a->isSeparator()) { EXPECT_TRUE(bar->widgetForAction(a)->isVisible()) << a->iconText().toStdString(); }
    QWidget* go = Frame->ToolBar->widgetForAction(Action(411));
    ASSERT_NE(go, nullptr);
    auto hover = [&] {
        Frame->statusBar()->clearMessage();
        QStatusTipEvent tip(Action(411)->statusTip());
        QCoreApplication::sendEvent(go, &tip);
        return Frame->statusBar()->currentMessage();
    };
    ASSERT_EQ(FrameCommands->HintMode, 2);
    EXPECT_EQ(hover(), Action(411)->statusTip());
    Action(CmHint)->trigger();
    EXPECT_EQ(FrameCommands->HintMode, 1);
    EXPECT_EQ(hover(), "");
    QTest::mousePress(go, Qt::LeftButton);
    EXPECT_EQ(Frame->statusBar()->currentMessage(), Action(411)->statusTip());
    QTest::mouseRelease(go, Qt::LeftButton);
    Action(CmHint)->trigger();
    EXPECT_EQ(hover(), Action(411)->statusTip());
}

// OK in the font dialog without a change keeps the font; a size chosen in
// points becomes that em height in pixels, whatever the line height is.
TEST_F(ShellFrameTest, TheFontCommandKeepsAnUnchangedFontAndStoresTheEmHeight) {
    StartFrame();
    Focus(KindCode);
    const WinLayoutRec before = WindowLayouts[KindCode];
    DialogDriver = [](QDialog* d) {
        SaveShot(d->grab().toImage(), "font_dialog.png");
        d->accept();
    };
    for (int i = 0; i < 3; ++i) Action(CmFont)->trigger();
    EXPECT_EQ(WindowLayouts[KindCode].FontHeight, before.FontHeight);
    EXPECT_STREQ(WindowLayouts[KindCode].FaceName, before.FaceName);

    DialogDriver = [](QDialog* d) {
        auto* fonts = static_cast<TFontDlg*>(d);
        QFont font = fonts->currentFont();
        font.setPointSize(12);
        fonts->setCurrentFont(font);
        d->accept();
    };
    Action(CmFont)->trigger();
    const int pixels = static_cast<int>(12 * Frame->logicalDpiY() / 72.0 + 0.5);
    EXPECT_EQ(WindowLayouts[KindCode].FontHeight, -pixels);
    DialogDriver = [](QDialog* d) { d->accept(); };
    Action(CmFont)->trigger();
    EXPECT_EQ(WindowLayouts[KindCode].FontHeight, -pixels);
    EXPECT_TRUE(IsCellGridFont(WindowTable[KindCode]->Font));
}

// The font command takes the example's face, whose Japanese characters take
// two cells, and refuses a face of varying widths.
TEST_F(ShellFrameTest, AFaceOfFixedCellsWithWideJapaneseCharactersFitsTheGrid) {
    const struct {
        const char* Face;
        bool Grid;
    } cases[] = {{"IPAGothic", true}, {"IPAPGothic", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Face);
        ASSERT_TRUE(QFontDatabase::families().contains(c.Face)) << "fonts-ipafont-gothic is not installed";
        QFont font(c.Face);
        font.setPixelSize(21);
        ASSERT_EQ(QFontInfo(font).family(), c.Face);
        EXPECT_EQ(IsCellGridFont(font), c.Grid);
    }
}

// The font dialog offers the faces that fit the grid only, and no style: a
// face with an oblique style of its own comes back upright.
TEST_F(ShellFrameTest, TheFontDialogOffersGridFacesOnlyAndNoStyle) {
    StartFrame();
    Focus(KindCode);
    const QStringList faces = CellGridFamilies();
    ASSERT_TRUE(QFontDatabase::families().contains("IPAPGothic")) << "fonts-ipafont-gothic is not installed";
    EXPECT_TRUE(faces.contains("IPAGothic"));
    EXPECT_FALSE(faces.contains("IPAPGothic"));
    for (const QString& f : faces) EXPECT_TRUE(IsCellGridFont(QFont(f))) << f.toStdString();
    QStringList offered;
    DialogDriver = [&](QDialog* d) {
        auto* fonts = static_cast<TFontDlg*>(d);
        for (int i = 0; i < fonts->FaceList->count(); ++i) offered << fonts->FaceList->item(i)->text();
        EXPECT_TRUE(d->findChildren<QComboBox*>().isEmpty());
        const QString oblique = faces.contains("DejaVu Sans Mono") ? "DejaVu Sans Mono" : faces.value(0);
        fonts->FaceList->setCurrentItem(fonts->FaceList->findItems(oblique, Qt::MatchExactly).value(0));
        fonts->SizeList->setCurrentItem(fonts->SizeList->findItems("14", Qt::MatchExactly).value(0));
        SaveShot(d->grab().toImage(), "font_dialog_faces.png");
        d->accept();
    };
    Action(CmFont)->trigger();
    EXPECT_EQ(offered, faces);
    EXPECT_EQ(WindowLayouts[KindCode].FontItalic, 0);
    EXPECT_EQ(WindowLayouts[KindCode].FontWeight, 400);
    EXPECT_FALSE(WindowTable[KindCode]->Font.italic());
    EXPECT_TRUE(IsCellGridFont(WindowTable[KindCode]->Font));
}

// Every face and size the font dialog offers shows the underscores of the
// code window's names ("__start_main", "_start:") inside their own rows: a
// row painted after the one above (the next row, the PC bar) does not cover
// the lowest pixels of its characters.
TEST_F(ShellFrameTest, EveryOfferedFontKeepsTheUnderscoresInTheirRows) {
    StartFrame();
    Focus(KindCode);
    auto* code = WindowTable[KindCode];
    // Room for the rows of the largest size.
    code->showMaximized();
    QStringList faces, sizes;
    DialogDriver = [&](QDialog* d) {
        auto* fonts = static_cast<TFontDlg*>(d);
        for (int i = 0; i < fonts->FaceList->count(); ++i) faces << fonts->FaceList->item(i)->text();
        for (int i = 0; i < fonts->SizeList->count(); ++i) sizes << fonts->SizeList->item(i)->text();
        d->reject();
    };
    Action(CmFont)->trigger();
    ASSERT_TRUE(faces.contains("DejaVu Sans Mono")) << "fonts-dejavu-core is not installed";
    ASSERT_TRUE(sizes.contains("14"));
    for (const QString& face : faces) {
        for (const QString& size : sizes) {
            SCOPED_TRACE(face.toStdString() + " " + size.toStdString());
            DialogDriver = [&](QDialog* d) {
                auto* fonts = static_cast<TFontDlg*>(d);
                fonts->FaceList->setCurrentItem(fonts->FaceList->findItems(face, Qt::MatchExactly).value(0));
                fonts->SizeList->setCurrentItem(fonts->SizeList->findItems(size, Qt::MatchExactly).value(0));
                d->accept();
            };
            Action(CmFont)->trigger();
            ASSERT_EQ(code->Font.family(), face);
            code->Repaint();
            // Each underscore's cell holds pixels other than its row's
            // background (at the cell's top left, above any character).
            int underscores = 0, lost = 0;
            std::string lostRows;
            for (int row = 0; row + 1 < code->VisibleRows; ++row) {
                const int n = code->GetScreenLine(row);
                const std::string text(LineText, static_cast<size_t>(std::max(0, n)));
                for (int col = 0; col < n && col < code->VisibleCols; ++col) {
                    if (text[static_cast<size_t>(col)] != '_') continue;
                    ++underscores;
                    const QRect cell(col * code->CharWidth, row * code->LineHeight, code->CharWidth, code->LineHeight);
                    const QRgb background = code->Back.pixel(cell.topLeft());
                    bool inked = false;
                    for (int y = cell.top(); y <= cell.bottom() && !inked; ++y)
                        for (int x = cell.left(); x <= cell.right() && !inked; ++x) inked = code->Back.pixel(x, y) != background;
                    if (!inked) {
                        ++lost;
                        lostRows += "\n  " + text;
                    }
                }
            }
            EXPECT_GT(underscores, 0);
            EXPECT_EQ(lost, 0) << "rows whose underscores are covered:" << lostRows;
            if (face == "DejaVu Sans Mono" && size == "14") SaveShot(code->Back, "code_dejavu_14.png");
        }
    }
}

// ﾌｧｲﾙ → ﾓｼﾞｭｰﾙ lists the modules of the loaded program, and is offered only
// while the target is stopped with a module to list.
TEST_F(ShellFrameTest, TheFileMenusModuleItemOpensTheModuleDialog) {
    StartFrame();
    FrameCommands->UpdateEnablers();
    ASSERT_TRUE(Action(CmModule)->isEnabled());
    std::vector<std::string> opened;
    DialogDriver = [&](QDialog* d) {
        opened.push_back(d->objectName().toStdString());
        d->reject();
    };
    Action(CmModule)->trigger();
    EXPECT_WAIT_FOR(!opened.empty());
    EXPECT_EQ(opened, std::vector<std::string>{"ModuleDialog"});
    EXPECT_EQ(StatusWord, 0) << LoadString(static_cast<uint16_t>(StatusWord & 0xFFF));
}

// The program the project names is loaded at start-up as the Load command
// loads it: a missing one gets the load error box, and the debugger goes on.
TEST_F(ShellFrameTest, AMissingStartupProgramGetsTheLoadErrorBox) {
    std::string project = ReadBytes(std::filesystem::path(EXAMPLES_DIR) / "DLVV850E2T.ZPJ");
    const size_t at = project.find("SAMPLE.ELF");
    ASSERT_NE(at, std::string::npos);
    project.replace(at, 10, "MISSING.ELF");
    StartFrame(project);
    EXPECT_NE(Boxes().find("ﾛｰﾄﾞｴﾗｰ|"), std::string::npos) << Boxes();
    ASSERT_NE(MainFrame, nullptr);
    // The Load command still works afterwards.
    ASSERT_TRUE(FrameCommands->LoadProgram("SAMPLE.ELF", false));
}

// The code windows and the command window have their menus too: the view
// switch, the cursor places, fixing and flipping, watch and inspect; the
// command window's history, symbol expansion and paste.
TEST_F(ShellFrameTest, TheCodeAndCommandWindowsMenusReachTheirWindows) {
    StartFrame();
    Focus(KindCode);
    QMenu* code = FrameWindowMenus->ObjectPopup();
    ASSERT_NE(code, nullptr);
    for (int id : {445, 446, 447, 448, 449, 450, 451, 452, 453, 422, 423})
        EXPECT_NE(ItemOf(code, id), nullptr) << id;
    FrameCommands->UpdateEnablers();
    // The switch names the other view, and goes there.
    const int mode = CodeViewMode;
    ASSERT_TRUE(ItemOf(code, 445)->isEnabled());
    EXPECT_EQ(ItemOf(code, 445)->text().toStdString(), std::string(mode == 2 ? "ｱｾﾝﾌﾞﾗ(&A)\tF3" : "ｿｰｽ(&S)\tF3"));
    ItemOf(code, 445)->trigger();
    Rest();
    EXPECT_NE(CodeViewMode, mode);
    // Flip mode ties both code windows, and shows in the title.
    auto* first = static_cast<TCODEWindow*>(WindowTable[KindCode]);
    first->Twin->showNormal();
    Focus(KindCode);
    FrameCommands->UpdateEnablers();
    ASSERT_TRUE(ItemOf(code, 453)->isEnabled());
    ItemOf(code, 453)->trigger();
    Rest();
    EXPECT_EQ(first->FixMode, 3);
    EXPECT_EQ(first->Twin->FixMode, 3);
    EXPECT_NE(first->windowTitle().toStdString().find("[Flip Mode]"), std::string::npos);
    FrameCommands->UpdateEnablers();
    EXPECT_TRUE(ItemOf(code, 453)->isChecked());
    ItemOf(code, 453)->trigger();
    EXPECT_EQ(first->FixMode, 0);
    // Fixing to the file of the PC.
    TypeLine("G main");
    WaitForStop();
    Focus(KindCode);
    FrameCommands->UpdateEnablers();
    ASSERT_TRUE(ItemOf(code, 451)->isEnabled());
    ItemOf(code, 451)->trigger();
    EXPECT_EQ(first->FixMode, 1);
    EXPECT_EQ(first->Twin->FixMode, 0x8001);
    EXPECT_NE(first->windowTitle().toStdString().find("[SAMPLE.C]"), std::string::npos)
        << first->windowTitle().toStdString();
    // The tool bar's watch button works with the code window active.
    FrameCommands->UpdateEnablers();
    EXPECT_EQ(FrameCommands->Action(422)->isEnabled(), ItemOf(code, 422)->isEnabled());

    Focus(KindCommand);
    QMenu* command = FrameWindowMenus->ObjectPopup();
    ASSERT_NE(command, nullptr);
    for (int id : {484, 485, 409}) EXPECT_NE(ItemOf(command, id), nullptr) << id;
}

// Every item of the code windows' menu, found by its text and triggered in
// each code window in turn, does its own work there: top and bottom of the
// file, back to the PC, the view switch both ways, fixing to the file and to
// the function and flipping (each undone by the same item), watch and
// inspect of the word at the cursor, and the module and line dialogs.
TEST_F(ShellFrameTest, EveryItemOfEitherCodeWindowsMenuDoesItsWorkThere) {
    StartFrame();
    TypeLine("G main");
    WaitForStop();
    auto* first = static_cast<TCODEWindow*>(WindowTable[KindCode]);
    first->Twin->showNormal();
    std::vector<std::string> opened;
    DialogDriver = [&](QDialog* d) {
        opened.push_back(dynamic_cast<CodeLineDialog*>(d) ? "CodeLineDialog" : d->objectName().toStdString());
        d->reject();
    };
    for (int kind : {KindCode, KindCode1}) {
        SCOPED_TRACE(kind == KindCode ? "first code window" : "second code window");
        auto* w = static_cast<TCODEWindow*>(WindowTable[kind]);
        Focus(kind);
        QMenu* menu = FrameWindowMenus->ObjectPopup();
        ASSERT_NE(menu, nullptr);
        // Triggers the item of that text, which must be there and enabled.
        auto trigger = [&](const char* text) {
            FrameCommands->UpdateEnablers();
            for (QAction* a : menu->actions())
                if (a->text() == QString::fromUtf8(text)) {
                    EXPECT_TRUE(a->isEnabled()) << text;
                    a->trigger();
                    return true;
                }
            ADD_FAILURE() << "no item " << text;
            return false;
        };
        // The view's first row is its title; the file's lines follow from row 1.
        const uint32_t rows = static_cast<uint32_t>(w->VisibleRows);
        ASSERT_GT(rows, 2u);
        // Triggers the item and waits for its work.
        auto expect = [&](const char* text, auto done, const char* what) {
            if (trigger(text)) {
                EXPECT_TRUE(WaitUntil(done, what)) << text;
            }
        };
        if (!CodeViewShowsSource()) expect("ｿｰｽ(&S)\tF3", [] { return CodeViewShowsSource(); }, "the source view");
        ASSERT_TRUE(CodeViewShowsSource());
        expect("先頭(&T)\tCtrl+QR", [] { return CodeView.RowTable[1] == 1; }, "the first line on top");
        expect("最後(&B)\tCtrl+QC", [] { return CodeView.RowTable[1] > 1; }, "the view away from the first line");
        expect("PC位置(&P)\tCtrl+QP",
               [&] {
                   const uint32_t pcLine = CodeView.CurrentLine;
                   return CodeView.RowTable[1] <= pcLine && pcLine < CodeView.RowTable[1] + rows;
               },
               "the PC's line in view");
        expect("ｱｾﾝﾌﾞﾗ(&A)\tF3", [] { return !CodeViewShowsSource(); }, "the disassembly view");
        expect("ｿｰｽ(&S)\tF3", [] { return CodeViewShowsSource(); }, "the source view again");
        for (const auto& [text, mode] : {std::pair<const char*, int>{"ﾌｧｲﾙ固定(&F)", 1}, {"関数固定(&U)", 2}, {"ﾌﾘｯﾌﾟ(&X)", 3}}) {
            if (!trigger(text)) continue;
            EXPECT_EQ(w->FixMode, mode) << text;
            EXPECT_NE(w->Twin->FixMode & 0xF, 0) << text;
            trigger(text);
            EXPECT_EQ(w->FixMode, 0) << text;
            EXPECT_EQ(w->Twin->FixMode, 0) << text;
        }
        for (const auto& [text, dialog] : {std::pair<const char*, const char*>{"ﾓｼﾞｭｰﾙ(&M)..\tF1", "ModuleDialog"},
                                           {"行番号(&L)..\tCtrl+QL", "CodeLineDialog"}}) {
            opened.clear();
            if (trigger(text)) {
                EXPECT_TRUE(WaitUntil([&] { return !opened.empty(); }, text));
            }
            if (!opened.empty()) {
                EXPECT_EQ(opened.front(), dialog) << text;
            }
        }
        // Watch and inspect take the word at the code cursor (PC位置 put it on the PC's line).
        const size_t inspects = InspectWindowList.size();
        opened.clear();
        expect("ｲﾝｽﾍﾟｸﾄ(&I)\tF6 , Ctrl+I", [&] { return InspectWindowList.size() > inspects || !opened.empty(); },
               "an inspect");
        opened.clear();
        const uint32_t watches = WatchCount();
        expect("ｳｫｯﾁ(&W)\tF7 , Ctrl+W", [&] { return WatchCount() > watches || !opened.empty(); }, "a watch");
        Focus(kind);
    }
}

// Every item of the other windows' menus (the list windows', the inspect
// window's, the memo's and the command window's), found by its text in the
// window's popup and triggered with its window active, does its own work
// there: a row that sent a neighbour's command changes the neighbour's state
// or opens the neighbour's dialog, and fails its row.
TEST_F(ShellFrameTest, EveryItemOfEachOtherWindowsMenuDoesItsOwnWork) {
    StartFrame();
    Frame->resize(1280, 900);
    for (int kind : {KindWatch, KindMemory, KindRegister, KindStack, KindLocal, KindBacktrace, KindBreak, KindHistory, KindMemo})
        WindowTable[kind]->showNormal();
    ASSERT_TRUE(WaitUntil([] { return WindowTable[KindLocal]->VisibleRows > 1 && WindowTable[KindBreak]->VisibleRows > 1; },
                          "the list windows shown"));
    TypeLine("BP fib");
    TypeLine("BP square");
    ASSERT_TRUE(WaitUntil([] { return BreakPointCount() == 2; }, "two break points"));
    TypeLine("BC *");
    ASSERT_TRUE(WaitUntil([] { return BreakPointCount() == 0; }, "no break points"));
    TypeLine("TG");
    TypeLine("G distance2");
    ASSERT_TRUE(WaitUntil([] { return !TargetRunsNow() && !(CoreWaitState & 8) && WatchCount() == 0 && InspectWindowList.empty(); },
                          "the stop in distance2"));
    TypeLine("BP fib");
    TypeLine("BP square");
    ASSERT_TRUE(WaitUntil([] { return BreakPointCount() == 2; }, "two break points"));

    // Every dialog opened is noted by its caption and cancelled.
    std::vector<std::string> opened;
    DialogDriver = [&](QDialog* d) {
        opened.push_back(d->windowTitle().toStdString());
        d->reject();
    };
    RunListDialog = [&](const DialogSpec& spec, std::vector<DialogField>&, const std::function<bool()>&) {
        opened.push_back(spec.Caption);
        return false;
    };
    const auto savedWatchString = ListWindowDialogs.WatchString;
    ListWindowDialogs.WatchString = [&](TDVWindow*) {
        opened.push_back("watch");
        return std::string(opened.size() == 1 ? "path" : "");
    };
    // The switches the program keeps for its whole run start as at its start, and are put back.
    struct Restore {
        std::function<std::string(TDVWindow*)> WatchString;
        uint16_t TimeTag = TimeTagRelative, Radix = InspectRadix;
        ~Restore() {
            ListWindowDialogs.WatchString = WatchString;
            ResetListDialogs();
            TimeTagRelative = TimeTag;
            InspectRadix = Radix;
        }
    } restore{savedWatchString};
    TimeTagRelative = 0;
    InspectRadix = 10;

    const auto list = [](int kind) { return static_cast<TSubWindow*>(WindowTable[kind]); };
    const auto inspect = [] { return InspectWindowList.empty() ? nullptr : static_cast<TSubWindow*>(InspectWindowList.back()); };
    // Puts a list window's cursor on a line of its list.
    const auto cursorOn = [](TSubWindow* w, uint32_t line) {
        w->TopItem = w->SavedTopItem = 0;
        w->CursorRow = w->SavedCursorRow = static_cast<uint16_t>(line);
        w->Repaint();
    };
    const auto lineOf = [](TSubWindow* w, uint32_t line) {
        char buffer[LineBufferSize] = {};
        w->GetLine(RowSearch, static_cast<int>(line), buffer);
        return std::string(buffer);
    };
    const auto commandRowsWith = [](const std::string& text) {
        int n = 0;
        for (const std::string& row : HostCommandRows()) n += row.find(text) != std::string::npos;
        return n;
    };
    auto* memory = static_cast<TMemoryWindow*>(WindowTable[KindMemory]);
    auto* memo = static_cast<TMemoWindow*>(WindowTable[KindMemo]);
    QClipboard* clipboard = QGuiApplication::clipboard();

    using Check = std::function<bool()>;
    // A row: the window (-1: the newest inspect window), the item's text as
    // shown, and what its work is. `Arm` runs before the trigger (it may put
    // the cursor somewhere) and returns the check of the work done.
    struct Row {
        int Kind;
        const char* Text;
        std::function<Check()> Arm;
    };
    // The work is a change of a value that the window shows.
    const auto changes = [](std::function<uint32_t()> value) {
        return [value]() -> Check {
            const uint32_t before = value();
            return [value, before] { return value() != before; };
        };
    };
    const auto becomes = [](std::function<uint32_t()> value, uint32_t expected) {
        return [value, expected]() -> Check { return [value, expected] { return value() == expected; }; };
    };
    const auto grows = [](std::function<uint32_t()> value) {
        return [value]() -> Check {
            const uint32_t before = value();
            return [value, before] { return value() > before; };
        };
    };
    const auto opens = [&opened](const char* caption) {
        return [&opened, caption]() -> Check {
            opened.clear();
            return [&opened, caption] { return !opened.empty() && opened.front() == caption; };
        };
    };
    const auto at = [&](int kind, uint32_t line, std::function<Check()> arm) {
        return [=]() -> Check {
            cursorOn(kind < 0 ? inspect() : list(kind), line);
            return arm();
        };
    };
    const auto inspects = [] { return static_cast<uint32_t>(InspectWindowList.size()); };
    const auto itemsOf = [list](int kind) { return [list, kind] { return list(kind)->ItemCount; }; };
    const auto unit = [memory] { return static_cast<uint32_t>(memory->Mem.Dump.UnitIndex); };
    const auto registerBit = [](uint16_t bit) { return [bit] { return static_cast<uint32_t>(RegisterLineOptions() & bit); }; };
    const auto r10 = [] { return RegisterImage[10]; };
    uint32_t r10Start = 0;
    const auto memoText = [memo] { return memo->Editor->toPlainText().toStdString(); };
    const auto memoSelect = [memo](int from, int to) {
        QTextCursor c = memo->Editor->textCursor();
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        memo->Editor->setTextCursor(c);
    };
    const auto memoIs = [&](const char* text, std::function<void()> before = {}) {
        return [=]() -> Check {
            if (before) before();
            return [=] { return memoText() == text; };
        };
    };

    const Row rows[] = {
        // The watch window: a watch added through its dialog, opened, watched by element, inspected, cancelled.
        {KindWatch, "ｳｫｯﾁ追加(&A)..\tIns", becomes(WatchCount, 1)},
        {KindWatch, "要素の表示(&+)\tEnter", at(KindWatch, 0, grows(itemsOf(KindWatch)))},
        {KindWatch, "ｳｫｯﾁ(&W)\tF7 , Ctrl+W", at(KindWatch, 1, becomes(WatchCount, 2))},
        {KindWatch, "ｲﾝｽﾍﾟｸﾄ(&I)\tF6 , Ctrl+I", at(KindWatch, 0, grows(inspects))},
        // The inspect window on the array of points.
        {-1, "基数変更(&D)\tF5", changes([] { return static_cast<uint32_t>(InspectRadix); })},
        {-1, "範囲(&R)..\tF9 , R", opens("範囲指定")},
        {-1, "ﾋﾞｭｰ(&V)\tF8 , V , Ctrl+V", at(-1, 1, grows([&] { return static_cast<uint32_t>(commandRowsWith("path[0]")); }))},
        {-1, "ｳｫｯﾁ(&W)\tF7 , W , Ctrl+W", at(-1, 2, grows(WatchCount))},
        {-1, "ｲﾝｽﾍﾟｸﾄ(&I)\tF6 , I , Ctrl+I", at(-1, 1, grows(inspects))},
        // ... and the one on the first point, whose member can be changed.
        {-1, "変更(&C)..\tF10 , C", at(-1, 1, opens("ﾃﾞｰﾀ変更"))},
        {KindWatch, "取り消し(&C)\tDel", at(KindWatch, 0, [&]() -> Check {
             const uint32_t before = WatchCount();
             return [before] { return WatchCount() == before - 1; };
         })},
        {KindWatch, "全て取り消し(&l)\tF3", becomes(WatchCount, 0)},
        // The memory window's units and radixes, address and data.
        {KindMemory, "ﾜｰﾄﾞ表示(&W)\tW", becomes(unit, 1)},
        {KindMemory, "ﾀﾞﾌﾞﾙﾜｰﾄﾞ表示(&D)\tD", becomes(unit, 2)},
        {KindMemory, "ｼｮｰﾄﾌﾛｰﾄ(&S)\tS , F", becomes(unit, 3)},
        {KindMemory, "ﾛﾝｸﾞﾌﾛｰﾄ(&L)\tL", becomes(unit, 4)},
        {KindMemory, "ASCII表示(&C)\tC", becomes(unit, 6)},
        {KindMemory, "ﾊﾞｲﾄ表示(&B)\tB", becomes(unit, 0)},
        {KindMemory, "10進数表示(&D)\t1", becomes([memory] { return static_cast<uint32_t>(memory->Mem.Dump.Radix); }, MemoryRadixDecimal)},
        {KindMemory, "16進数表示(&H)\t6 , H", becomes([memory] { return static_cast<uint32_t>(memory->Mem.Dump.Radix); }, MemoryRadixHex)},
        {KindMemory, "ｱﾄﾞﾚｽ設定(&A)..\tA , F7", opens("ｱﾄﾞﾚｽ指定")},
        {KindMemory, "ﾃﾞｰﾀ変更(&E)..\tE , F6", opens("ﾃﾞｰﾀ設定")},
        // The register window on r10: one up, cleared, one down; its dialog; its display switches.
        {KindRegister, "ｲﾝｸﾘﾒﾝﾄ(&+)", at(KindRegister, 10, [&]() -> Check {
             r10Start = r10();
             return [&] { return r10() == r10Start + 1; };
         })},
        {KindRegister, "初期化(&Z)\tF3", at(KindRegister, 10, becomes(r10, 0))},
        {KindRegister, "ﾃﾞｸﾘﾒﾝﾄ(&-)", at(KindRegister, 10, becomes(r10, 0xFFFFFFFF))},
        {KindRegister, "値の変更(&C)\tEnter", at(KindRegister, 10, opens("ﾚｼﾞｽﾀの設定"))},
        {KindRegister, "10進数表示(&D)\tF9", changes(registerBit(RegOptDecimal))},
        {KindRegister, "ｼﾝﾎﾞﾙ表示(&S)\tF6", changes(registerBit(RegOptSymbol))},
        {KindRegister, "ﾒﾓﾘ表示(&M)\tF7", changes(registerBit(RegOptMemoryWord))},
        {KindRegister, "ｼｽﾃﾑﾚｼﾞｽﾀ表示(&0)", changes(registerBit(RegOptSystemGroup))},
        // The stack window's columns.
        {KindStack, "ｼﾝﾎﾞﾙ表示(&S)\tF6", changes([] { return static_cast<uint32_t>(StackLineOptions() & 1); })},
        {KindStack, "ｱﾄﾞﾚｽ表示(&A)\tF7", changes([] { return static_cast<uint32_t>(StackLineOptions() & 2); })},
        // The local window in distance2: the pointer a opened, watched, inspected; the offsets.
        {KindLocal, "ｵﾌｾｯﾄ(&O)\tF9", changes([] { return static_cast<uint32_t>(LocalLineOptions() & 1); })},
        {KindLocal, "要素表示(&+)\tEnter", at(KindLocal, 0, grows(itemsOf(KindLocal)))},
        {KindLocal, "ｳｫｯﾁ(&W)\tF7 , Ctrl+W", at(KindLocal, 0, grows(WatchCount))},
        {KindLocal, "ｲﾝｽﾍﾟｸﾄ(&I)\tF6 , Ctrl+I", at(KindLocal, 0, grows(inspects))},
        // The backtrace window's columns, and its jump to main's frame (the local window shows main's locals).
        {KindBacktrace, "ｿｰｽ(&S)\tF9", changes([] { return static_cast<uint32_t>(BacktraceWindowOptions & 1); })},
        {KindBacktrace, "ｱﾄﾞﾚｽ(&A)\tF7", changes([] { return static_cast<uint32_t>(BacktraceWindowOptions & 2); })},
        {KindBacktrace, "ｲﾝｽﾍﾟｸﾄ(&I)\tF6 , Ctrl+I", at(KindBacktrace, 1, [&]() -> Check {
             return [&] {
                 for (uint32_t i = 0; i < list(KindLocal)->ItemCount; ++i)
                     if (lineOf(list(KindLocal), i).find("total") != std::string::npos) return true;
                 return false;
             };
         })},
        // The break window on its first break point: saved, disabled, deleted, all deleted, loaded back.
        {KindBreak, "設定のｾｰﾌﾞ(&S)\tF4", becomes([] { return static_cast<uint32_t>(SavedBreakListKept()); }, 1)},
        {KindBreak, "禁止(&D)\tF9,Enter", at(KindBreak, 1, [&]() -> Check { std::string b = lineOf(list(KindBreak), 1); return [&, b] { return lineOf(list(KindBreak), 1) != b; }; })},
        {KindBreak, "削除(&C)\tDel", at(KindBreak, 1, becomes(BreakPointCount, 1))},
        {KindBreak, "全て削除(&l)\tF3", becomes(BreakPointCount, 0)},
        {KindBreak, "設定のﾛｰﾄﾞ(&L)\tF6", becomes(BreakPointCount, 2)},
        {KindBreak, "ﾌﾞﾚｰｸ設定(&A)..\tIns", opens("ﾌﾞﾚｰｸﾎﾟｲﾝﾄの設定")},
        {KindBreak, "ｱｸｾｽﾌﾞﾚｰｸ(&B)..\tF7", opens("ｱｸｾｽﾌﾞﾚｰｸ")},
        {KindBreak, "ｲﾍﾞﾝﾄ設定(&E)..", opens("ｲﾍﾞﾝﾄ設定")},
        {KindBreak, "ｲﾍﾞﾝﾄﾎﾟｲﾝﾄ(&P)..", opens("ｲﾍﾞﾝﾄﾎﾟｲﾝﾄ設定")},
        // The history window over the trace of the run to distance2.
        {KindHistory, "ﾀﾞﾝﾌﾟ表示(&D)\tF3", becomes([] { return static_cast<uint32_t>(HistoryShowsRawFrames()); }, 1)},
        {KindHistory, "逆ｱｾﾝﾌﾞﾙ表示(&A)\tF3", becomes([] { return static_cast<uint32_t>(HistoryShowsRawFrames()); }, 0)},
        {KindHistory, "ﾀｲﾑﾀｸﾞ:相対時間(&I)", becomes([] { return static_cast<uint32_t>(TimeTagRelative); }, 1)},
        {KindHistory, "ｼﾞｬﾝﾌﾟ(&J)..\tF6", opens("ﾌﾚｰﾑ番号へｼﾞｬﾝﾌﾟ")},
        {KindHistory, "ﾄﾚｰｽｱﾄﾞﾚｽ(&A)..", opens("ﾄﾚｰｽｱﾄﾞﾚｽ設定")},
        {KindHistory, "ﾄﾚｰｽ条件(&M)..", opens("ﾄﾚｰｽ条件設定")},
        {KindHistory, "ﾄﾚｰｽ環境(&T)..", opens("ﾄﾚｰｽ環境設定")},
        {KindHistory, "ｲﾍﾞﾝﾄ設定(&E)..", opens("ｲﾍﾞﾝﾄ設定")},
        {KindHistory, "ｲﾍﾞﾝﾄﾎﾟｲﾝﾄ(&P)..", opens("ｲﾍﾞﾝﾄﾎﾟｲﾝﾄ設定")},
        // The memo's own menu over "abc def".
        {KindMemo, "ｺﾋﾟｰ(&C)\tCtrl+Ins", [&]() -> Check {
             clipboard->clear();
             memo->Editor->setPlainText("abc def");
             memoSelect(0, 3);
             return [clipboard] { return clipboard->text() == "abc"; };
         }},
        {KindMemo, "切り取り(&T)\tShift+Del", memoIs(" def", [&] { memoSelect(0, 3); })},
        {KindMemo, "元に戻す(&U)\tCtrl+Z", memoIs("abc def")},
        {KindMemo, "貼り付け(&P)\tCtrl+V", memoIs("abc defabc", [&] { memoSelect(7, 7); })},
        {KindMemo, "削除(&D)\tDel", memoIs("abc def", [&] { memoSelect(7, 10); })},
        {KindMemo, "全て削除(&A)", memoIs("")},
        // The command window: the history and symbol lists, a pasted text on the prompt's line.
        {KindCommand, "ﾋｽﾄﾘ(&H)\tShift+F2", opens("ｺﾏﾝﾄﾞ履歴")},
        {KindCommand, "貼り付け(&P)\tShift+Ins", [&]() -> Check {
             clipboard->setText("_fi");
             return [&] { return commandRowsWith(">_fi") > 0; };
         }},
        {KindCommand, "ｼﾝﾎﾞﾙ展開(&S)\tShift+F6", opens("ｼﾝﾎﾞﾙ拡張")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Text);
        const Check done = row.Arm();
        TSubWindow* inspectWindow = row.Kind < 0 ? inspect() : nullptr;
        if (row.Kind < 0) {
            ASSERT_NE(inspectWindow, nullptr);
            Frame->MdiClient()->setActiveSubWindow(inspectWindow);
            inspectWindow->Canvas->setFocus();
            ASSERT_TRUE(WaitUntil([&] { return FrameWindowMenus->MergedKind == inspectWindow->Kind; }, "the inspect window's menu"));
        } else {
            Focus(row.Kind);
            ASSERT_TRUE(WaitUntil([&] { return FrameWindowMenus->MergedKind == row.Kind; }, "the window's menu"))
                << FrameWindowMenus->MergedKind << " active " << ActiveWindowKind << " sub "
                << (Frame->MdiClient()->activeSubWindow() ? Frame->MdiClient()->activeSubWindow()->windowTitle().toStdString() : "none")
                << " min " << WindowTable[row.Kind]->Minimized;
        }
        FrameCommands->UpdateEnablers();
        QMenu* menu = FrameWindowMenus->ObjectPopup();
        ASSERT_NE(menu, nullptr);
        QAction* item = nullptr;
        std::string shown;
        std::function<void(QMenu*)> find = [&](QMenu* m) {
            for (QAction* a : m->actions()) {
                if (a->menu()) find(a->menu());
                else if (!a->isSeparator() && a->text() == QString::fromUtf8(row.Text)) item = a;
                if (!a->isSeparator()) shown += "|" + a->text().toStdString();
            }
        };
        find(menu);
        ASSERT_NE(item, nullptr) << "items: " << shown;
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        // A window activated again after the work (a jump, a watch added) is activated first.
        EXPECT_TRUE(WaitUntil([&] { return done() && PendingActivateKind == 0; }, row.Text)) << "dialogs: " << (opened.empty() ? "" : opened.front()) << "\n" << CommandText();
    }
    DialogDriver = nullptr;
    CloseInspectWindows();
    EXPECT_TRUE(WaitUntil([] { return InspectWindowList.empty(); }, "the inspect windows closed"));
}

namespace {

// Alt and a letter opens the menu of that letter from whichever window has
// the keys; F6 and F10 with Alt stay the window's, and so do the hot keys
// with Ctrl and Alt.
TEST_F(ShellFrameTest, AltAndALetterOpensTheMenuFromEveryWindow) {
    StartFrame();
    QMenuBar* bar = Frame->menuBar();
    auto menuNamed = [bar](const char* title) -> QMenu* {
        for (QAction* a : bar->actions())
            if (a->menu() && a->text() == QString::fromUtf8(title)) return a->menu();
        return nullptr;
    };
    const struct {
        int Kind;
        Qt::Key Letter;
        const char* Menu;
    } cases[] = {
        {KindCode, Qt::Key_F, "ﾌｧｲﾙ(&F)"},
        {KindCode, Qt::Key_R, "実行(&R)"},
        {KindCommand, Qt::Key_V, "表示(&V)"},
        {KindWatch, Qt::Key_F, "ﾌｧｲﾙ(&F)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Menu);
        Focus(c.Kind);
        QMenu* menu = menuNamed(c.Menu);
        ASSERT_NE(menu, nullptr);
        QTest::keyClick(QApplication::focusWidget(), c.Letter, Qt::AltModifier);
        // Open: the popup shown and given the keys.
        EXPECT_WAIT_FOR(menu->isVisible() && QGuiApplication::focusWindow() == menu->windowHandle()) << "kind " << c.Kind;
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        WAIT_FOR(QApplication::activePopupWidget() == nullptr && QApplication::activeWindow() == Frame);
    }
    // Ctrl+Alt+M is still the window's hot key: the memory window comes up.
    Focus(KindCode);
    QTest::keyClick(CanvasOf(KindCode), Qt::Key_M, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_WAIT_FOR(ActiveWindowKind == KindMemory);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

}  // namespace

namespace {

// The frame comes back where and how it was left: minimised for show state
// 1, maximised for 2, else at its rectangle, moved wholly onto the screen
// when the rectangle is off it. The place it is left at is
// written back the same way, so that a round trip keeps it.
TEST_F(ShellFrameTest, TheFrameTakesItsSavedPlaceAndShowState) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char* Rectangle;
        int ShowState;
        QPoint Corner;
        bool Minimized, Maximized;
    } cases[] = {
        {"[30,60,530,460]", 0, {30, 60}, false, false},
        {"[30,60,530,460]", 1, {30, 60}, true, false},
        {"[30,60,530,460]", 2, {30, 60}, false, true},
        {"[40,-300,540,100]", 0, {40, 0}, false, false},
        {"[5000,5000,5500,5400]", 0, {0, 0}, false, false},
        // Its foot below the screen: moved up, the whole frame on the screen.
        {"[30,screen,530,screen+400]", 0, {30, -1}, false, false},
    };
    const std::string example = ReadBytes(std::filesystem::path(EXAMPLES_DIR) / "DLVV850E2T.ZPJ");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Rectangle) + " state " + std::to_string(c.ShowState));
        std::string project = example;
        const size_t at = project.find("Frame Window=");
        const size_t end = project.find("],", at);
        std::string rectangle = c.Rectangle;
        // Near the foot of the screen, within the margin that keeps it.
        const std::string top = std::to_string(screen.height() - 100), bottom = std::to_string(screen.height() + 300);
        if (const size_t p = rectangle.find("screen+400"); p != std::string::npos) rectangle.replace(p, 10, bottom);
        if (const size_t p = rectangle.find("screen"); p != std::string::npos) rectangle.replace(p, 6, top);
        project.replace(at, end + 4 - at, "Frame Window=" + rectangle + "," + std::to_string(c.ShowState) + ",");
        StartFrame(project);
        // Moved up: its decorated foot at the foot of the screen.
        const QPoint corner(c.Corner.x(), c.Corner.y() < 0 ? screen.bottom() + 1 - Frame->frameGeometry().height() : c.Corner.y());
        EXPECT_EQ(Frame->isMinimized(), c.Minimized);
        EXPECT_EQ(Frame->isMaximized(), c.Maximized);
        if (!c.Minimized && !c.Maximized) {
            EXPECT_EQ(Frame->frameGeometry().topLeft(), corner);
            EXPECT_GE(Frame->frameGeometry().top(), screen.top());
            EXPECT_LE(Frame->frameGeometry().bottom(), screen.bottom());
            EXPECT_EQ(Frame->size(), QSize(500, 400));
            // Saved and read again: the same place.
            Frame->SaveWindowState();
            const WinLayoutRec& r = WindowLayouts[LayoutFrame];
            EXPECT_EQ(QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1)), QRect(corner, QSize(500, 400)));
        }
        TearDown();
    }
}

}  // namespace

namespace {

// The status bar: the value field with the PC at its left, eight digits wide
// and all of them shown, the message field after it; both in the fixed font.
TEST_F(ShellFrameTest, TheStatusBarShowsThePcFieldFirstAndItsTextsInTheFixedFont) {
    StartFrame();
    Frame->resize(1000, 650);
    RunQueued();
    auto* value = Frame->statusBar()->findChild<QLabel*>("StatusValue");
    auto* message = Frame->statusBar()->findChild<QLabel*>("StatusMessage");
    ASSERT_NE(value, nullptr);
    ASSERT_NE(message, nullptr);
    Frame->SetStatusPc("FEDCBA98");
    Frame->SetStatusMessage("Break at main", 1);
    RunQueued();
    EXPECT_LT(value->geometry().left(), message->geometry().left());
    EXPECT_LE(value->geometry().right(), message->geometry().left());
    EXPECT_GT(message->width(), Frame->width() / 2);
    for (QLabel* l : {value, message}) {
        SCOPED_TRACE(l->objectName().toStdString());
        EXPECT_TRUE(QFontInfo(l->font()).fixedPitch()) << l->font().family().toStdString();
    }
    EXPECT_GE(value->contentsRect().width(), value->fontMetrics().horizontalAdvance(value->text()));
    SaveShot(Frame->statusBar()->grab().toImage(), "status_bar.png");
}

}  // namespace

namespace {

// Each channel of the colour has a slider with a thumb and its value beside it:
// the keys move the slider, a typed value moves it too, and both change the
// edited colour; the rows are tall enough to be used.
TEST_F(ShellFrameTest, TheColourDialogHasASliderAndAValueForEachPart) {
    StartFrame();
    Focus(KindCommand);
    DialogDriver = [](QDialog* d) {
        auto* dialog = static_cast<SetupColorDialog*>(d);
        dialog->SelectEntry(2 * KindCommand + 1);   // the command window's text colour
        RunQueued();
        const uint32_t before = dialog->WorkLayouts[KindCommand].Colour2;
        for (int c = 0; c < 3; ++c) {
            SCOPED_TRACE(c);
            QSlider* bar = dialog->findChild<QSlider*>(QString("colourBar%1").arg(c));
            QSpinBox* value = dialog->findChild<QSpinBox*>(QString("colourValue%1").arg(c));
            ASSERT_NE(bar, nullptr);
            ASSERT_NE(value, nullptr);
            EXPECT_TRUE(bar->isVisible());
            EXPECT_TRUE(value->isVisible());
            EXPECT_EQ(bar->orientation(), Qt::Horizontal);
            EXPECT_GE(bar->width(), 150);
            EXPECT_EQ(value->value(), static_cast<int>((before >> (8 * c)) & 0xFF));
            // Home, then a page and a step to the right: 17.
            bar->setFocus();
            QTest::keyClick(bar, Qt::Key_Home);
            QTest::keyClick(bar, Qt::Key_PageUp);
            QTest::keyClick(bar, Qt::Key_Right);
            EXPECT_EQ(bar->value(), 17);
            EXPECT_EQ(value->value(), 17);
            EXPECT_EQ((dialog->WorkLayouts[KindCommand].Colour2 >> (8 * c)) & 0xFF, 17u);
        }
        // A typed value moves the slider; beyond 255 it stays 255.
        QSpinBox* blue = dialog->findChild<QSpinBox*>("colourValue2");
        blue->selectAll();
        QTest::keyClicks(blue, "200");
        EXPECT_EQ(dialog->findChild<QSlider*>("colourBar2")->value(), 200);
        EXPECT_EQ(dialog->WorkLayouts[KindCommand].Colour2, 0xC81111u);
        blue->selectAll();
        QTest::keyClicks(blue, "999");
        EXPECT_LE(blue->value(), 255);
        SaveShot(d->grab().toImage(), "colour_dialog.png");
        d->reject();
    };
    const uint32_t kept = WindowLayouts[KindCommand].Colour2;
    Action(CmColor)->trigger();
    EXPECT_EQ(WindowLayouts[KindCommand].Colour2, kept);   // Cancel
}

}  // namespace

namespace {

// The load dialog's columns speak the program's words: a file's size in
// Japanese (bytes below a kilobyte), its date as year/month/day and time, its
// type by its extension; not the system's English ("252 bytes", "17 Dec",
// "executable").
TEST_F(ShellFrameTest, TheLoadDialogsColumnsUseTheProgramsWords) {
    StartFrame();
    std::filesystem::create_directories(Dir / "SUB");
    Focus(KindCode);
    struct Row {
        QString Size, Type, Date;
    };
    std::map<std::string, Row> rows;
    DialogDriver = [&](QDialog* d) {
        auto* files = static_cast<QFileDialog*>(d);
        files->setViewMode(QFileDialog::Detail);
        files->selectNameFilter(files->nameFilters().back());
        auto* view = d->findChild<QTreeView*>();
        ASSERT_NE(view, nullptr);
        auto* model = qobject_cast<QFileSystemModel*>(view->model());
        ASSERT_NE(model, nullptr);
        const QModelIndex folder = model->index(QString::fromStdString(Dir.string()));
        WAIT_FOR(model->rowCount(folder) >= 5);
        // What the view's delegate paints in a cell.
        struct Peek : QStyledItemDelegate {
            using QStyledItemDelegate::initStyleOption;
        };
        const auto text = [&](const QModelIndex& index) {
            QStyleOptionViewItem option;
            auto* delegate = static_cast<QStyledItemDelegate*>(view->itemDelegateForIndex(index));
            (delegate->*(&Peek::initStyleOption))(&option, index);
            return option.text;
        };
        for (int r = 0; r < model->rowCount(folder); ++r) {
            const QModelIndex name = model->index(r, 0, folder);
            rows[name.data().toString().toStdString()] = {text(name.siblingAtColumn(1)), text(name.siblingAtColumn(2)),
                                                          text(name.siblingAtColumn(3))};
        }
        SaveShot(d->grab().toImage(), "load_dialog_columns.png");
        d->reject();
    };
    Action(CmFileLoad)->trigger();
    const auto when = [&](const char* file) {
        return QFileInfo(QString::fromStdString((Dir / file).string())).lastModified().toString("yyyy/MM/dd HH:mm");
    };
    const auto size = std::filesystem::file_size(Dir / "DLVV850E2T.CFG");
    ASSERT_LT(size, 1024u);
    ASSERT_EQ(rows.count("SAMPLE.ELF"), 1u);
    ASSERT_EQ(rows.count("DLVV850E2T.CFG"), 1u);
    ASSERT_EQ(rows.count("SUB"), 1u);
    EXPECT_EQ(rows["DLVV850E2T.CFG"].Size.toStdString(), std::to_string(size) + " ﾊﾞｲﾄ");
    EXPECT_TRUE(rows["SAMPLE.ELF"].Size.endsWith(" KB")) << rows["SAMPLE.ELF"].Size.toStdString();
    EXPECT_EQ(rows["SAMPLE.ELF"].Type.toStdString(), "ELF ﾌｧｲﾙ");
    EXPECT_EQ(rows["SUB"].Type.toStdString(), "ﾌｫﾙﾀﾞ");
    EXPECT_EQ(rows["SAMPLE.ELF"].Date, when("SAMPLE.ELF"));
    EXPECT_EQ(rows["SUB"].Date, when("SUB"));
}

// The load and font dialogs speak the program's words, not the platform's
// English, and carry a Help button that opens their help topic.
TEST_F(ShellFrameTest, TheLoadAndFontDialogsUseTheProgramsWordsAndHaveHelp) {
    StartFrame();
    Focus(KindCode);
    const struct {
        int Command;
        const char* Name;
        const char* Title;
        const char* Help;
        const char* Shot;
    } cases[] = {
        {CmFileLoad, "LoadDialog", "開く", "HELP|1034", "load_dialog.png"},
        {CmFont, "FontDialog", "ﾌｫﾝﾄの指定", "HELP|1042", "font_dialog_words.png"},
    };
    // Words of the platform's dialogs that must not be left in English.
    const QStringList english = {"OK", "Cancel", "Open", "&Open", "Look in:", "File &name:", "Files of type:",
                                 "&Font", "Font st&yle", "&Size", "Effects", "Sample", "Wr&iting System",
                                 "Stri&keout", "&Underline", "Help"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        bool shown = false;
        DialogDriver = [&](QDialog* d) {
            shown = true;
            RunQueued();
            EXPECT_EQ(d->objectName().toStdString(), c.Name);
            EXPECT_EQ(d->windowTitle().toStdString(), c.Title);
            QStringList texts;
            for (QLabel* l : d->findChildren<QLabel*>()) {
                texts << l->text();
                // A letter mark shows as a mark unless the label leads to a field.
                if (l->text().contains('&')) { EXPECT_NE(l->buddy(), nullptr) << l->text().toStdString(); }
            }
            for (QAbstractButton* b : d->findChildren<QAbstractButton*>())
                if (b->isVisible()) texts << b->text();
            for (QGroupBox* g : d->findChildren<QGroupBox*>()) texts << g->title();
            for (const QString& t : texts) EXPECT_FALSE(english.contains(t)) << t.toStdString();
            EXPECT_TRUE(texts.contains(QString::fromUtf8("ｷｬﾝｾﾙ")));
            QPushButton* help = Button(d, "help");
            ASSERT_NE(help, nullptr);
            EXPECT_TRUE(help->isVisible());
            EXPECT_EQ(help->text().toStdString(), "ﾍﾙﾌﾟ(&H)");
            if (auto* files = qobject_cast<QFileDialog*>(d)) {
                // The kind's own filter first, then ELF programs and all files.
                const QStringList filters = files->nameFilters();
                ASSERT_EQ(filters.size(), 3) << filters.join('|').toStdString();
                EXPECT_TRUE(filters[1].contains("*.ELF")) << filters[1].toStdString();
                EXPECT_TRUE(filters[2].endsWith("(*)")) << filters[2].toStdString();
            }
            SaveShot(d->grab().toImage(), c.Shot);
            help->click();
            d->reject();
        };
        Action(c.Command)->trigger();
        EXPECT_TRUE(shown);
        EXPECT_NE(Boxes().find(c.Help), std::string::npos) << Boxes();
    }
}

}  // namespace

namespace {

// The set-up dialog shows each command with its picture and a name (a
// placeholder for a number the program has no name for); on the bar a
// command listed twice has two buttons, both running it, and the two
// bar-location buttons read differently.
TEST_F(ShellFrameTest, TheToolBarSetUpShowsPicturesAndNamesAndABarShowsEveryListedButton) {
    std::string project = ReadBytes(std::filesystem::path(EXAMPLES_DIR) / "DLVV850E2T.ZPJ");
    const size_t at = project.find("Tool Bar=");
    project.replace(at, project.find('\n', at) - at, "Tool Bar=5,413,408,-1,413,420\r");
    StartFrame(project);
    std::vector<int> shown;
    int traceButtons = 0;
    for (QAction* a : Frame->ToolBar->actions()) {
        shown.push_back(a->isSeparator() ? -1 : a->data().toInt());
        if (a->data().toInt() == 413 && Frame->ToolBar->widgetForAction(a)->isVisible()) ++traceButtons;
    }
    EXPECT_EQ(shown, (std::vector<int>{413, -1, 413, 420}));
    EXPECT_EQ(traceButtons, 2);
    EXPECT_NE(ButtonText(420), ButtonText(421));
    // The second trace button traces too, and follows its state.
    QAction* second = Frame->ToolBar->actions()[2];
    ASSERT_NE(second, Action(413));
    Focus(KindCode);
    FrameCommands->UpdateEnablers();
    ASSERT_TRUE(Action(413)->isEnabled());
    EXPECT_TRUE(second->isEnabled());
    const uint32_t pc = GetTargetPC();
    second->trigger();
    WAIT_FOR(GetTargetPC() != pc);
    WaitForStop();
    EXPECT_NE(GetTargetPC(), pc);

    DialogDriver = [](QDialog* d) {
        auto* setup = static_cast<TCustomDialog*>(d);
        RunQueued();
        for (QListWidget* list : {static_cast<QListWidget*>(setup->AllButtonsList),
                                  static_cast<QListWidget*>(setup->ToolBarListBox)}) {
            SCOPED_TRACE(list->objectName().toStdString());
            for (int row = 0; row < list->count(); ++row) {
                QListWidgetItem* item = list->item(row);
                const int entry = item->data(Qt::UserRole).toInt();
                EXPECT_FALSE(item->text().trimmed().isEmpty()) << entry;
                if (entry != -1) { EXPECT_FALSE(item->icon().isNull()) << entry; }
            }
        }
        ASSERT_EQ(setup->ToolBarListBox->count(), 5);
        EXPECT_EQ(setup->ToolBarListBox->item(1)->text().toStdString(), UnnamedCommandText(408).toStdString());
        // The same command twice is two entries.
        EXPECT_EQ(setup->ToolBarListBox->item(0)->text(), setup->ToolBarListBox->item(3)->text());
        SaveShot(d->grab().toImage(), "toolbar_setup_dialog.png");
        d->reject();
    };
    Action(CmToolBarSetup)->trigger();
}

}  // namespace

namespace {

// Every settings dialog names what it asks for: each value and list field
// has a label before it (not the bare "値"), and each set of choices sits in
// a titled group.
TEST_F(ShellFrameTest, EverySettingsDialogLabelsItsFieldsAndGroupsItsChoices) {
    StartFrame();
    const struct {
        int Command;
        const char* Shot;
    } dialogs[] = {
        {CmEventSetting, "settings_event.png"},   {CmEventPoint, "settings_event_point.png"},
        {CmTraceAddress, "settings_trace_address.png"}, {CmAccessBreak, "settings_access_break.png"},
        {CmTraceMode, "settings_trace_condition.png"},  {CmEmulationRom, "settings_rom.png"},
        {CmCpuEnvironment, "settings_cpu_environment.png"},
    };
    for (const auto& c : dialogs) {
        SCOPED_TRACE(c.Shot);
        bool shown = false;
        DialogDriver = [&](QDialog* d) {
            shown = true;
            d->adjustSize();
            RunQueued();
            SaveShot(d->grab().toImage(), c.Shot);
            // Its title in the program's words, not a command's name.
            const QString title = d->windowTitle();
            EXPECT_TRUE(std::any_of(title.begin(), title.end(), [](QChar ch) { return ch.unicode() > 0x7F; }))
                << title.toStdString();
            QList<QWidget*> fields;
            for (QLineEdit* e : d->findChildren<QLineEdit*>())
                if (!qobject_cast<QComboBox*>(e->parentWidget())) fields << e;
            for (QComboBox* b : d->findChildren<QComboBox*>()) fields << b;
            for (QWidget* f : fields) {
                if (!f->isVisibleTo(d)) continue;
                // A label or a check box naming it: at its left, on its row.
                const QRect at(f->mapTo(d, QPoint(0, 0)), f->size());
                bool named = false;
                for (QWidget* w : d->findChildren<QWidget*>()) {
                    QString text;
                    if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
                    else if (auto* b = qobject_cast<QCheckBox*>(w)) text = b->text();
                    else continue;
                    const QRect r(w->mapTo(d, QPoint(0, 0)), w->size());
                    if (!text.trimmed().isEmpty() && text != QString::fromUtf8("値") && r.right() < at.left() &&
                        r.center().y() >= at.top() && r.center().y() <= at.bottom())
                        named = true;
                }
                EXPECT_TRUE(named) << f->objectName().toStdString() << " at " << at.x() << "," << at.y();
            }
            for (QRadioButton* r : d->findChildren<QRadioButton*>()) {
                bool inGroup = false;
                for (QWidget* w = r->parentWidget(); w && w != d; w = w->parentWidget())
                    if (auto* g = qobject_cast<QGroupBox*>(w); g && !g->title().isEmpty()) inGroup = true;
                EXPECT_TRUE(inGroup) << r->text().toStdString();
            }
            d->reject();
        };
        FrameCommands->UpdateEnablers();
        Action(c.Command)->trigger();
        EXPECT_WAIT_FOR(shown);
    }
}

}  // namespace
