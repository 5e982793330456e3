/*
 * Describes the menus of the debugger windows in one table and merges the active window's menu
 * into the frame's menu bar. When a subwindow is activated, Merge takes out the previous window's
 * popups, builds the new ones on first use and inserts them around the frame's own. A chosen item
 * goes through RunWindowCommand to whichever window is active at that moment, after that window
 * has confirmed that the command is enabled. UpdateEnablers asks the same window for the state and
 * text of the merged items and for the state of tool-bar buttons that carry window commands.
 */
#include "shell/windowmenus.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <algorithm>
#include <iterator>

#include "base/strings.h"
#include "shell/bars.h"
#include "shell/mainframe.h"
#include "shell/memo.h"
#include "qtbase/qttext.h"
#include "hostlib/enginereads.h"
#include "iodef/iomenu.h"
#include "windows/codewindows.h"
#include "windows/historywindow.h"
#include "windows/listwindow.h"
#include "windows/stackwindows.h"

// Set by the constructor and cleared by the destructor, so it is null while no WindowMenus exists.
WindowMenus* FrameWindowMenus = nullptr;

namespace {

// The numbers are WindowMenuBase plus the window's kind, which is how Merge finds a menu: kind 3
// gives 4099, the stack menu. Changing the order here without the kinds would give windows the
// wrong menus.
constexpr uint16_t WatchMenu = 4096, MemoryMenu = 4097, RegisterMenu = 4098, StackMenu = 4099, LocalMenu = 4100,
                   BacktraceMenu = 4101, BreakMenu = 4102, MemoMenu = 4103, HistoryMenu = 4104,
                   InspectMenu = 4105, IoMenu = 4106, CommandMenu = 4107, CodeMenu = 4108, Code1Menu = 4109;

// The memo's edit commands (the edit control's own).
enum MemoCommand : int { EdUndo = 24321, EdCut, EdCopy, EdPaste, EdDelete, EdClear };

// Item `i` of the I/O window's menu as a row of the merged menu.
constexpr WindowMenuRow IoMenuRow(size_t i) { return {IoMenu, GroupObject, MenuItem, IoWindowMenu[i].Id, IoWindowMenu[i].Text}; }

}  // namespace

// The order of rows is the order on screen. BuildMenu reads them one by one, so a menu must start
// with a MenuPopup row, and a MenuSubPopup needs its MenuSubEnd before further items can go back
// to the popup. The Group of a popup row decides where Merge puts it. An id that occurs twice in
// one resource, such as EdUndo in the memo's, shares one action, created with the text of its
// first row.
const WindowMenuRow WindowMenuRows[] = {
    {WatchMenu, GroupObject, MenuPopup, 0, "ｳｫｯﾁ(&W)"},
    {WatchMenu, GroupObject, MenuItem, CmInspectLine, "ｲﾝｽﾍﾟｸﾄ(&I)\tF6 , Ctrl+I"},
    {WatchMenu, GroupObject, MenuItem, CmWatchLine, "ｳｫｯﾁ(&W)\tF7 , Ctrl+W"},
    {WatchMenu, GroupObject, MenuItem, CmWatchExpand, "要素の表示(&+)\tEnter"},
    {WatchMenu, GroupObject, MenuItem, CmWatchAdd, "ｳｫｯﾁ追加(&A)..\tIns"},
    {WatchMenu, GroupObject, MenuItem, CmWatchCancel, "取り消し(&C)\tDel"},
    {WatchMenu, GroupObject, MenuItem, CmWatchCancelAll, "全て取り消し(&l)\tF3"},

    {MemoryMenu, GroupObject, MenuPopup, 0, "ﾒﾓﾘ(&M)"},
    {MemoryMenu, GroupObject, MenuItem, CmMemoryBytes, "ﾊﾞｲﾄ表示(&B)\tB"},
    {MemoryMenu, GroupObject, MenuItem, CmMemoryWords, "ﾜｰﾄﾞ表示(&W)\tW"},
    {MemoryMenu, GroupObject, MenuItem, CmMemoryDoubleWords, "ﾀﾞﾌﾞﾙﾜｰﾄﾞ表示(&D)\tD"},
    {MemoryMenu, GroupObject, MenuItem, CmMemoryShortFloats, "ｼｮｰﾄﾌﾛｰﾄ(&S)\tS , F"},
    {MemoryMenu, GroupObject, MenuItem, CmMemoryLongFloats, "ﾛﾝｸﾞﾌﾛｰﾄ(&L)\tL"},
    {MemoryMenu, GroupObject, MenuItem, CmMemoryAscii, "ASCII表示(&C)\tC"},
    {MemoryMenu, GroupObject, MenuSeparator, 0, nullptr},
    {MemoryMenu, GroupObject, MenuItem, CmMemoryHex, "16進数表示(&H)\t6 , H"},
    {MemoryMenu, GroupObject, MenuItem, CmMemoryDecimal, "10進数表示(&D)\t1"},
    {MemoryMenu, GroupObject, MenuSeparator, 0, nullptr},
    {MemoryMenu, GroupObject, MenuItem, CmMemoryAddress, "ｱﾄﾞﾚｽ設定(&A)..\tA , F7"},
    {MemoryMenu, GroupObject, MenuItem, CmMemoryChange, "ﾃﾞｰﾀ変更(&E)..\tE , F6"},

    {RegisterMenu, GroupObject, MenuPopup, 0, "ﾚｼﾞｽﾀ(&R)"},
    {RegisterMenu, GroupObject, MenuItem, CmRegisterChange, "値の変更(&C)\tEnter"},
    {RegisterMenu, GroupObject, MenuItem, CmRegisterZero, "初期化(&Z)\tF3"},
    {RegisterMenu, GroupObject, MenuItem, CmRegisterIncrement, "ｲﾝｸﾘﾒﾝﾄ(&+)"},
    {RegisterMenu, GroupObject, MenuItem, CmRegisterDecrement, "ﾃﾞｸﾘﾒﾝﾄ(&-)"},
    {RegisterMenu, GroupObject, MenuSeparator, 0, nullptr},
    {RegisterMenu, GroupObject, MenuItem, CmRegisterDecimal, "10進数表示(&D)\tF9"},
    {RegisterMenu, GroupObject, MenuItem, CmRegisterSymbols, "ｼﾝﾎﾞﾙ表示(&S)\tF6"},
    {RegisterMenu, GroupObject, MenuItem, CmRegisterMemory, "ﾒﾓﾘ表示(&M)\tF7"},
    {RegisterMenu, GroupObject, MenuSubPopup, 0, "CPUﾚｼﾞｽﾀ"},
    {RegisterMenu, GroupObject, MenuItem, CmRegisterSystemGroup, "ｼｽﾃﾑﾚｼﾞｽﾀ表示(&0)"},
    {RegisterMenu, GroupObject, MenuSubEnd, 0, nullptr},

    {StackMenu, GroupObject, MenuPopup, 0, "ｽﾀｯｸ(&S)"},
    {StackMenu, GroupObject, MenuItem, CmStackSymbols, "ｼﾝﾎﾞﾙ表示(&S)\tF6"},
    {StackMenu, GroupObject, MenuItem, CmStackAddresses, "ｱﾄﾞﾚｽ表示(&A)\tF7"},

    {LocalMenu, GroupObject, MenuPopup, 0, "ﾛｰｶﾙ(&L)"},
    {LocalMenu, GroupObject, MenuItem, CmInspectLine, "ｲﾝｽﾍﾟｸﾄ(&I)\tF6 , Ctrl+I"},
    {LocalMenu, GroupObject, MenuItem, CmWatchLine, "ｳｫｯﾁ(&W)\tF7 , Ctrl+W"},
    {LocalMenu, GroupObject, MenuItem, CmLocalExpand, "要素表示(&+)\tEnter"},
    {LocalMenu, GroupObject, MenuItem, CmLocalOffsets, "ｵﾌｾｯﾄ(&O)\tF9"},

    {BacktraceMenu, GroupObject, MenuPopup, 0, "ﾊﾞｯｸﾄﾚｰｽ(&B)"},
    {BacktraceMenu, GroupObject, MenuItem, CmInspectLine, "ｲﾝｽﾍﾟｸﾄ(&I)\tF6 , Ctrl+I"},
    {BacktraceMenu, GroupObject, MenuItem, CmBacktraceSource, "ｿｰｽ(&S)\tF9"},
    {BacktraceMenu, GroupObject, MenuItem, CmBacktraceAddress, "ｱﾄﾞﾚｽ(&A)\tF7"},

    {BreakMenu, GroupObject, MenuPopup, 0, "ﾌﾞﾚｰｸ(&B)"},
    {BreakMenu, GroupObject, MenuItem, CmBreakAdd, "ﾌﾞﾚｰｸ設定(&A)..\tIns"},
    {BreakMenu, GroupObject, MenuItem, CmBreakToggle, "禁止(&D)\tF9,Enter"},
    {BreakMenu, GroupObject, MenuItem, CmBreakDelete, "削除(&C)\tDel"},
    {BreakMenu, GroupObject, MenuItem, CmBreakDeleteAll, "全て削除(&l)\tF3"},
    {BreakMenu, GroupObject, MenuSeparator, 0, nullptr},
    {BreakMenu, GroupObject, MenuItem, CmBreakSave, "設定のｾｰﾌﾞ(&S)\tF4"},
    {BreakMenu, GroupObject, MenuItem, CmBreakLoad, "設定のﾛｰﾄﾞ(&L)\tF6"},
    {BreakMenu, GroupObject, MenuSeparator, 0, nullptr},
    {BreakMenu, GroupObject, MenuItem, CmAccessBreak, "ｱｸｾｽﾌﾞﾚｰｸ(&B)..\tF7"},
    {BreakMenu, GroupObject, MenuItem, CmEventSetting, "ｲﾍﾞﾝﾄ設定(&E).."},
    {BreakMenu, GroupObject, MenuItem, CmEventPoint, "ｲﾍﾞﾝﾄﾎﾟｲﾝﾄ(&P).."},

    {MemoMenu, GroupEdit, MenuPopup, 0, "編集(&E)"},
    {MemoMenu, GroupEdit, MenuItem, EdUndo, "元に戻す(&U)\tCtrl+Z"},
    {MemoMenu, GroupEdit, MenuSeparator, 0, nullptr},
    {MemoMenu, GroupEdit, MenuItem, EdCut, "切り取り(&T)\tShift+Del"},
    {MemoMenu, GroupEdit, MenuItem, EdCopy, "ｺﾋﾟｰ(&C)\tCtrl+Ins"},
    {MemoMenu, GroupEdit, MenuItem, EdPaste, "貼り付け(&P)\tCtrl+V"},
    {MemoMenu, GroupEdit, MenuItem, EdDelete, "削除(&D)\tDel"},
    {MemoMenu, GroupEdit, MenuItem, EdClear, "全て削除(&A)"},
    {MemoMenu, GroupEdit, MenuPopup, 0, "検索(&S)"},
    {MemoMenu, GroupEdit, MenuItem, CmFind, "文字列の検索..(&F)\tF4 , Ctrl+QF"},
    {MemoMenu, GroupEdit, MenuItem, CmFindNext, "次を検索(&N)\tCtrl+F4 , Ctrl+L"},
    {MemoMenu, GroupObject, MenuPopup, 0, "メモ(&M)"},
    {MemoMenu, GroupObject, MenuItem, EdUndo, "元に戻す(&U)\tCtrl+Z"},
    {MemoMenu, GroupObject, MenuSeparator, 0, nullptr},
    {MemoMenu, GroupObject, MenuItem, EdCut, "切り取り(&T)\tShift+Del"},
    {MemoMenu, GroupObject, MenuItem, EdCopy, "ｺﾋﾟｰ(&C)\tCtrl+Ins"},
    {MemoMenu, GroupObject, MenuItem, EdPaste, "貼り付け(&P)\tCtrl+V"},
    {MemoMenu, GroupObject, MenuItem, EdDelete, "削除(&D)\tDel"},
    {MemoMenu, GroupObject, MenuItem, EdClear, "全て削除(&A)"},

    {HistoryMenu, GroupObject, MenuPopup, 0, "ﾋｽﾄﾘ(&H)"},
    {HistoryMenu, GroupObject, MenuItem, CmHistoryMode, "ｱｾﾝﾌﾞﾗ(&A)\tF3"},
    {HistoryMenu, GroupObject, MenuItem, CmHistoryTimeTag, "ﾀｲﾑﾀｸﾞ(&I)"},
    {HistoryMenu, GroupObject, MenuItem, CmHistoryJump, "ｼﾞｬﾝﾌﾟ(&J)..\tF6"},
    {HistoryMenu, GroupObject, MenuItem, CmHistoryStop, "ﾋｽﾄﾘｽﾄｯﾌﾟ(&S)\tF7"},
    {HistoryMenu, GroupObject, MenuSeparator, 0, nullptr},
    {HistoryMenu, GroupObject, MenuItem, CmTraceAddress, "ﾄﾚｰｽｱﾄﾞﾚｽ(&A).."},
    {HistoryMenu, GroupObject, MenuItem, CmTraceCondition, "ﾄﾚｰｽ条件(&M).."},
    {HistoryMenu, GroupObject, MenuItem, CmTraceEnvironment, "ﾄﾚｰｽ環境(&T).."},
    {HistoryMenu, GroupObject, MenuItem, CmEventSetting, "ｲﾍﾞﾝﾄ設定(&E).."},
    {HistoryMenu, GroupObject, MenuItem, CmEventPoint, "ｲﾍﾞﾝﾄﾎﾟｲﾝﾄ(&P).."},

    {InspectMenu, GroupObject, MenuPopup, 0, "ｲﾝｽﾍﾟｸﾄ(&I)"},
    {InspectMenu, GroupObject, MenuItem, CmInspectLine, "ｲﾝｽﾍﾟｸﾄ(&I)\tF6 , I , Ctrl+I"},
    {InspectMenu, GroupObject, MenuItem, CmWatchLine, "ｳｫｯﾁ(&W)\tF7 , W , Ctrl+W"},
    {InspectMenu, GroupObject, MenuItem, CmInspectView, "ﾋﾞｭｰ(&V)\tF8 , V , Ctrl+V"},
    {InspectMenu, GroupObject, MenuItem, CmInspectRange, "範囲(&R)..\tF9 , R"},
    {InspectMenu, GroupObject, MenuItem, CmInspectChange, "変更(&C)..\tF10 , C"},
    {InspectMenu, GroupObject, MenuItem, CmInspectRadix, "基数変更(&D)\tF5"},

    {CommandMenu, GroupObject, MenuPopup, 0, "ｺﾏﾝﾄﾞ(&C)"},
    {CommandMenu, GroupObject, MenuItem, CmCommandHistory, "ﾋｽﾄﾘ(&H)\tShift+F2"},
    {CommandMenu, GroupObject, MenuItem, CmSymbolList, "ｼﾝﾎﾞﾙ展開(&S)\tShift+F6"},
    {CommandMenu, GroupObject, MenuItem, CmPaste, "貼り付け(&P)\tShift+Ins"},

    {CodeMenu, GroupObject, MenuPopup, 0, "ｺｰﾄﾞ(&C)"},
    {CodeMenu, GroupObject, MenuItem, CmCodeViewSwitch, "ｱｾﾝﾌﾞﾗ(&A)\tF3"},
    {CodeMenu, GroupObject, MenuItem, CmModule, "ﾓｼﾞｭｰﾙ(&M)..\tF1"},
    {CodeMenu, GroupObject, MenuItem, CmCodeLineJump, "行番号(&L)..\tCtrl+QL"},
    {CodeMenu, GroupObject, MenuSeparator, 0, nullptr},
    {CodeMenu, GroupObject, MenuItem, CmCodeTop, "先頭(&T)\tCtrl+QR"},
    {CodeMenu, GroupObject, MenuItem, CmCodeBottom, "最後(&B)\tCtrl+QC"},
    {CodeMenu, GroupObject, MenuItem, CmCodeShowPc, "PC位置(&P)\tCtrl+QP"},
    {CodeMenu, GroupObject, MenuSeparator, 0, nullptr},
    {CodeMenu, GroupObject, MenuItem, CmCodeFixFile, "ﾌｧｲﾙ固定(&F)"},
    {CodeMenu, GroupObject, MenuItem, CmCodeFixFunction, "関数固定(&U)"},
    {CodeMenu, GroupObject, MenuItem, CmCodeFlip, "ﾌﾘｯﾌﾟ(&X)"},
    {CodeMenu, GroupObject, MenuSeparator, 0, nullptr},
    {CodeMenu, GroupObject, MenuItem, CmInspectLine, "ｲﾝｽﾍﾟｸﾄ(&I)\tF6 , Ctrl+I"},
    {CodeMenu, GroupObject, MenuItem, CmWatchLine, "ｳｫｯﾁ(&W)\tF7 , Ctrl+W"},

    // The I/O window's items are its own menu's (iodef/iomenu.h), row for row.
    {IoMenu, GroupObject, MenuPopup, 0, "I/O(&I)"},
    IoMenuRow(0),
    IoMenuRow(1),
    IoMenuRow(2),
    IoMenuRow(3),
};
// The I/O rows are written out one by one above, so a change in the number of items stops the
// build here instead of leaving an item out.
static_assert(std::size(IoWindowMenu) == 4, "the I/O window's menu has four items");
// The header declares the array without a bound, so other files need this count to walk it.
const int WindowMenuRowCount = sizeof WindowMenuRows / sizeof WindowMenuRows[0];

// Gives pointers into the static table, so they stay valid for the whole run. A resource without
// rows gives an empty list, which Merge takes as a kind without a menu.
std::vector<const WindowMenuRow*> WindowMenuOf(int resource) {
    // The second code window has the first one's menu: one list of rows.
    const int rowsOf = resource == Code1Menu ? CodeMenu : resource;
    std::vector<const WindowMenuRow*> rows;
    for (const WindowMenuRow& r : WindowMenuRows)
        if (r.Resource == rowsOf) rows.push_back(&r);
    return rows;
}

// For these ids WindowAction takes the frame's shared action instead of making its own, and
// IsWindowCommand answers false. The four occur in window menus all the same, for example CmFind
// in the memo's.
bool FrameServesWindowCommand(int id) {
    return id == CmEventSetting || id == CmEventPoint || id == CmFind || id == CmFindNext;
}

namespace {

// The frame's popups the merging works with, by their place in menu 100.
constexpr int FrameEditPopup = 1, FrameSearchPopup = 2, FrameViewPopup = 3, FrameRunPopup = 4, FrameWindowPopup = 5;

// Null when there is no frame yet, no active subwindow, or one that is not a debugger window;
// callers must check.
TDVWindow* ActiveWindow() {
    if (!MainFrame) return nullptr;
    return dynamic_cast<TDVWindow*>(MainFrame->MdiClient()->activeSubWindow());
}

// The memo's edit commands on its edit control.
bool MemoCommand(TMemoWindow* memo, int id, bool run) {
    // With run false this only answers whether the command is possible. With run true it acts
    // without testing that first, so RunWindowCommand asks WindowCommandState beforehand. Both
    // flags are read before the action and describe the state before it.
    TEditMemo* e = memo->Editor;
    const bool writable = !e->isReadOnly();
    const bool selection = e->textCursor().hasSelection();
    switch (id) {
    case EdUndo:
        if (run) e->undo();
        return writable && e->document()->isUndoAvailable();
    case EdCut:
        if (run) e->cut();
        return writable && selection;
    case EdCopy:
        if (run) e->copy();
        // Copying changes nothing, so a read-only memo allows it too.
        return selection;
    case EdPaste:
        if (run) e->CmPaste();
        return writable && e->CePaste();
    case EdDelete:
        // An edit through the text cursor does not respect the read-only setting, so the check
        // before the call is what protects a read-only memo.
        if (run) e->textCursor().removeSelectedText();
        return writable && selection;
    case EdClear:
        if (run) e->clear();
        return writable && !e->document()->isEmpty();
    default: return false;
    }
}

// The state of a window command for the active window.
ListCommandState WindowCommandState(TDVWindow* w, int id) {
    // Each window family answers for itself; the memo has no QueryCommand, so its answer is made
    // from a dry run of MemoCommand and is never checked. RunWindowCommand tries the same families
    // in the same order, so a new family has to be added in both.
    if (auto* list = dynamic_cast<TSubWindow*>(w)) return list->QueryCommand(id);
    if (auto* code = dynamic_cast<TCODEWindow*>(w)) return code->QueryCommand(id);
    if (auto* command = dynamic_cast<TCMDWindow*>(w)) return command->QueryCommand(id);
    if (auto* memo = dynamic_cast<TMemoWindow*>(w)) return {MemoCommand(memo, id, false), false};
    return {};
}

// The text of an item that follows the window's state (the break window's
// toggle, the history window's display switches); empty: the row's own.
QString ItemText(TDVWindow* w, int id) {
    // The code windows' switch and line items follow the view.
    if (dynamic_cast<TCODEWindow*>(w) && (id == CmCodeViewSwitch || id == CmCodeLineJump))
        return QtTextFromCp932(LoadString(static_cast<uint16_t>((id == CmCodeViewSwitch ? 1001 : 1003) + (CodeViewShowsSource() ? 0 : 1))));
    // The break window's toggle takes its wording from the window; its other items fall through to
    // the empty result.
    if (auto* b = dynamic_cast<TBreakWindow*>(w); b && id == CmBreakToggle) return QtTextFromCp932(b->ToggleText());
    if (auto* h = dynamic_cast<THistoryWindow*>(w)) {
        const char* text = h->MenuText(id);
        // A null or empty text means that the history window has no special wording for this id.
        if (text && *text) return QtTextFromCp932(text);
    }
    // Empty makes UpdateEnablers put the row's own text back, so an earlier special wording does
    // not stay.
    return {};
}

}  // namespace

// A window command of the tool bar or of a merged menu runs in the active window.
bool RunWindowCommand(int id) {
    // The window is looked up when the command runs, not when its menu was built, so one action
    // serves any window of the same kind.
    TDVWindow* w = ActiveWindow();
    // Covers callers whose item or button state is out of date: a command that is disabled now is
    // refused even if it could still be clicked.
    if (!w || !WindowCommandState(w, id).Enabled) return false;
    if (auto* list = dynamic_cast<TSubWindow*>(w)) return list->DoCommand(id);
    if (auto* code = dynamic_cast<TCODEWindow*>(w)) return code->DoCommand(id);
    if (auto* command = dynamic_cast<TCMDWindow*>(w)) return command->DoCommand(id);
    if (auto* memo = dynamic_cast<TMemoWindow*>(w)) {
        MemoCommand(memo, id, true);
        return true;
    }
    return false;
}

// UpdateEnablers uses this to pick the tool-bar buttons it may enable or disable. A command that
// is also an item of menu 100 counts as the frame's, even if a window menu lists it.
bool IsWindowCommand(int id) {
    if (FrameServesWindowCommand(id)) return false;
    for (int i = 0; i < MainMenuRowCount; ++i)
        if (MainMenuRows[i].Kind == MenuItem && MainMenuRows[i].Id == id) return false;
    for (const WindowMenuRow& r : WindowMenuRows)
        if (r.Kind == MenuItem && r.Id == id) return true;
    return false;
}

// Being a child of the menu bar, the object is deleted with it. MainFrame has to be set before
// construction, or the activation signal is not connected and merging happens only through direct
// calls of Merge.
WindowMenus::WindowMenus(QMenuBar* bar, MenuCommands* commands) : QObject(bar), Bar(bar), Commands(commands) {
    FrameWindowMenus = this;
    if (MainFrame)
        connect(MainFrame->MdiClient(), &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
            // No window active (the last one minimized, or the frame inactive): the menus stay.
            if (auto* w = dynamic_cast<TDVWindow*>(sub)) Merge(w->Kind);
        });
}

WindowMenus::~WindowMenus() {
    // The pointer is cleared only if it still names this object, so a newer instance stays
    // registered.
    if (FrameWindowMenus == this) FrameWindowMenus = nullptr;
}

// Gives the action for an item: the frame's shared one, or one owned by this object and kept per
// resource and id. Because of the resource in the key, the two code windows have separate actions
// for the same id although they share their rows.
QAction* WindowMenus::WindowAction(int resource, const WindowMenuRow& row) {
    if (FrameServesWindowCommand(row.Id)) {
        QAction* a = Commands->Action(row.Id);
        // The frame's action has no menu text of its own (only its
        // button's name): it takes the row's.
        bool inMenu100 = false;
        for (int i = 0; i < MainMenuRowCount; ++i) inMenu100 |= MainMenuRows[i].Kind == MenuItem && MainMenuRows[i].Id == row.Id;
        if (!inMenu100) a->setText(QString::fromUtf8(row.Text));
        return a;
    }
    // The reference is to the map's own slot, which is null for a new key; assigning to it below
    // stores the action for later calls.
    QAction*& a = WindowActions[{resource, row.Id}];
    if (a) return a;
    a = new QAction(QString::fromUtf8(row.Text), this);
    a->setData(row.Id);
    // UpdateEnablers may replace the visible text with one that follows the window's state, so the
    // row's text is kept here to return to.
    a->setProperty("rowText", QString::fromUtf8(row.Text));
    const std::string hint = CommandString(row.Id);
    a->setStatusTip(QtTextFromCp932(hint.substr(0, hint.find('\n'))));
    a->setShortcutContext(Qt::WidgetShortcut);   // the keys stay with the windows
    const int id = row.Id;
    connect(a, &QAction::triggered, this, [id] { RunWindowCommand(id); });
    return a;
}

// Builds a resource's popups once and returns the stored set afterwards. References into the
// std::map stay valid when further menus are added.
WindowMenus::Built& WindowMenus::BuildMenu(int resource) {
    auto found = Menus.find(resource);
    if (found != Menus.end()) return found->second;
    Built& b = Menus[resource];
    QMenu* popup = nullptr;
    QMenu* sub = nullptr;
    for (const WindowMenuRow* r : WindowMenuOf(resource)) {
        // While a sub-popup is open its items go there, otherwise into the latest popup.
        QMenu* into = sub ? sub : popup;
        switch (r->Kind) {
        case MenuPopup:
            popup = new QMenu(QString::fromUtf8(r->Text), Bar);
            sub = nullptr;
            // Popups and Groups are parallel: the same index in both describes one popup, and
            // Merge and ObjectPopup rely on that.
            b.Popups.push_back(popup);
            b.Groups.push_back(r->Group);
            // States are refreshed just before the popup appears, since selections and contents
            // may have changed since the last update.
            connect(popup, &QMenu::aboutToShow, this, [this] {
                IdleHandshake = 1;
                Commands->UpdateEnablers();
            });
            break;
        case MenuSubPopup: sub = popup->addMenu(QString::fromUtf8(r->Text)); break;
        case MenuSubEnd: sub = nullptr; break;
        case MenuSeparator: into->addSeparator(); break;
        case MenuItem: into->addAction(WindowAction(resource, *r)); break;
        }
    }
    return b;
}

// First restores the bar to the frame's own popups, then adds those of the new kind. The undo step
// must come first: the popup positions used below are valid only in the bar without inserted
// menus.
void WindowMenus::Merge(int kind) {
    // This takes only the actions off the bar; the popups stay alive in Menus and can be inserted
    // again.
    for (QAction* a : Inserted) Bar->removeAction(a);
    Inserted.clear();
    for (QAction* a : Hidden) a->setVisible(true);
    Hidden.clear();
    MergedKind = kind;
    const QList<QAction*> frame = Bar->actions();
    // MergedKind has been set even when nothing gets merged. For a kind without a menu no entry in
    // Menus is ever built, so ObjectPopup still gives null.
    if (kind < 0 || frame.size() <= FrameWindowPopup || WindowMenuOf(WindowMenuBase + kind).empty()) return;
    const Built& b = BuildMenu(WindowMenuBase + kind);
    bool editGroup = false;
    // Inserting several popups before the same action keeps their order. The memo's two Edit-group
    // popups land before View in table order, and its Object-group popup lands before Window.
    for (size_t i = 0; i < b.Popups.size(); ++i) {
        if (b.Groups[i] == GroupEdit) {
            // The window's Edit group replaces the frame's.
            if (!editGroup) {
                for (int p : {FrameEditPopup, FrameSearchPopup}) {
                    // Hidden rather than removed, so the frame's popups keep their positions,
                    // which RunPopup counts on, and can simply be shown again by the next Merge.
                    frame[p]->setVisible(false);
                    Hidden.push_back(frame[p]);
                }
                editGroup = true;
            }
            Inserted.push_back(Bar->insertMenu(frame[FrameViewPopup], b.Popups[i]));
        } else {
            Inserted.push_back(Bar->insertMenu(frame[FrameWindowPopup], b.Popups[i]));
        }
    }
    // The actions may still carry states from the last time this menu was merged.
    UpdateEnablers();
}

QMenu* WindowMenus::ObjectPopup() const {
    // With MergedKind at -1 the key is 4095, which is below every window menu, so the lookup finds
    // nothing.
    auto it = Menus.find(WindowMenuBase + MergedKind);
    if (MergedKind < 0 || it == Menus.end()) return nullptr;
    for (size_t i = 0; i < it->second.Popups.size(); ++i)
        if (it->second.Groups[i] == GroupObject) return it->second.Popups[i];
    return nullptr;
}

QMenu* WindowMenus::RunPopup() const {
    // The frame's own popups keep their places among the merged ones.
    int place = 0;
    // The bar's action list includes hidden ones, so Run is still fifth among the frame's popups
    // while the memo's menu hides Edit and Search.
    for (QAction* a : Bar->actions()) {
        if (std::find(Inserted.begin(), Inserted.end(), a) != Inserted.end()) continue;
        if (place++ == FrameRunPopup) return a->menu();
    }
    return nullptr;
}

void WindowMenus::UpdateEnablers() {
    TDVWindow* w = ActiveWindow();
    const int resource = WindowMenuBase + MergedKind;
    for (auto& [key, action] : WindowActions) {
        // Only the merged menu's actions are touched; those of other resources wait until they are
        // merged. Actions shared with the frame are not in WindowActions and get their state
        // elsewhere.
        if (key.first != resource) continue;
        const ListCommandState s = w ? WindowCommandState(w, key.second) : ListCommandState{};
        action->setEnabled(s.Enabled);
        // An item is checkable only while it is checked. Checkable has to be set first, because a
        // check mark shows only on a checkable action.
        action->setCheckable(s.Checked);
        action->setChecked(s.Checked);
        const QString text = w ? ItemText(w, key.second) : QString();
        action->setText(text.isEmpty() ? action->property("rowText").toString() : text);
    }
    // The bars' buttons of window commands follow the active window.
    for (auto& [id, action] : Commands->Actions)
        if (IsWindowCommand(id)) action->setEnabled(w && WindowCommandState(w, id).Enabled);
}
