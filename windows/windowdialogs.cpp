/*
 * Builds the debugger's small modal dialogs and carries out their OK actions. Each constructor
 * lays out its fields, and CmOk reads them and either accepts or leaves the dialog open. The
 * break-point, line and frame dialogs hand their text to RunWindowService and close only when it
 * returns 0. The find and watch dialogs pass text back through a string pointer given by the
 * caller, which must outlive the dialog. The history list instead works on the shared GuiRequest,
 * resuming the core for each entry and writing the chosen line back into the request's buffer.
 */
#include "windows/windowdialogs.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "core/guiprotocol.h"
#include "base/strings.h"
#include "hostlib/engineops.h"
#include "hostlib/enginereads.h"
#include "hostlib/enginewrites.h"
#include "uilogic/messagebox.h"
#include "qtbase/qttext.h"
#include "windows/consolewindow.h"
#include "windows/dvwindow.h"

std::vector<std::string> WatchStringHistory;
std::vector<std::string> BreakPointHistory;

namespace {

// T is for UTF-8 literals in this source, while S loads a string resource and converts it from
// CP932. Mixing them up would garble the Japanese labels.
QString T(const char* utf8) { return QString::fromUtf8(utf8); }
QString S(uint16_t id) { return QtTextFromCp932(LoadString(id)); }

}  // namespace

// With address "main", count "1" and no command this gives "main,1"; with command "r" it gives
// "main,1,r". The limit applies to the joined text, so a long address shortens what is left of the
// command.
std::string BreakPointText(const std::string& address, const std::string& count, const std::string& command) {
    std::string text = address + "," + count;
    if (!command.empty()) text += "," + command;
    if (text.size() > BreakPointTextLimit) text.resize(BreakPointTextLimit);
    return text;
}

// The options dialog ------------------------------------------------------------------

TOptDlg::TOptDlg(QWidget* parent) : ShellDialog(parent, "各種状態の設定", 128) {
    auto* group = new QGroupBox(T("実行ﾓｰﾄﾞ(&M)"), this);
    auto* modes = new QVBoxLayout(group);
    for (const char* text : {"ﾓｰﾄﾞ0(&0)", "ﾓｰﾄﾞ1(&1)", "ﾓｰﾄﾞ2(&2)"}) {
        auto* b = new QRadioButton(T(text), group);
        b->setEnabled(false);
        // Radio buttons under one parent are exclusive by default; turning that off makes each
        // independent. None is checked here, and CmOk reads none of them.
        b->setAutoExclusive(false);
        modes->addWidget(b);
    }
    Body->addWidget(group);
    CaseCheck = new QCheckBox(T("大文字/小文字判別(&C)"), this);
    CaseCheck->setChecked(SymbolsCaseSensitive());
    Body->addWidget(CaseCheck);
}

void TOptDlg::CmOk() {
    // The setting is written only here, so cancelling leaves the symbol lookup mode as it was.
    SetSymbolCaseSensitive(CaseCheck->isChecked());
    accept();
}

// The break-point dialog --------------------------------------------------------------

BreakPointDialog::BreakPointDialog(QWidget* parent) : ShellDialog(parent, "ﾌﾞﾚｰｸﾎﾟｲﾝﾄの設定", 1051) {
    setObjectName("BreakPointDialog");
    auto* grid = new QGridLayout;
    Address = NewHistoryCombo(this, BreakPointHistory);
    Count = new QLineEdit(T("1"), this);
    LimitCp932Bytes(Count, FieldTextLimit);
    Command = new QLineEdit(this);
    LimitCp932Bytes(Command, BreakCommandTextLimit);
    Address->setEditText(QString());
    grid->addWidget(new QLabel(T("ｱﾄﾞﾚｽ(&A)")), 0, 0);
    grid->addWidget(Address, 0, 1);
    grid->addWidget(new QLabel(T("ﾊﾟｽｶｳﾝﾄ(&P)")), 1, 0);
    grid->addWidget(Count, 1, 1);
    grid->addWidget(new QLabel(T("ｺﾏﾝﾄﾞ(&M)")), 2, 0);
    grid->addWidget(Command, 2, 1);
    Body->addLayout(grid);
}

void BreakPointDialog::CmOk() {
    std::string address;
    // The address enters the history before the service is asked, so a refused address can still
    // be picked again and corrected.
    AddComboHistory(Address, BreakPointHistory, &address);
    SentText = BreakPointText(address, FieldText(Count), FieldText(Command));
    if (RunWindowService(SvcBreakPoint, SentText.c_str()) == 0) accept();
}

// The find dialog ---------------------------------------------------------------------

FindDialog::FindDialog(QWidget* parent, TDVWindow* owner, std::string* pattern)
    : ShellDialog(parent, "文字列検索", 1076, "検索(&N)"), SearchOwner(owner), PatternBuffer(pattern) {
    setObjectName("FindDialog");
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(T("文字列(&F)")));
    Text = NewHistoryCombo(this, FindHistory);
    // The last text found is offered again (selected, so that typing replaces it).
    Text->setEditText(QtTextFromCp932(pattern->empty() && !FindHistory.empty() ? FindHistory.front() : *pattern));
    if (Text->lineEdit()) Text->lineEdit()->selectAll();
    row->addWidget(Text, 1);
    Body->addLayout(row);
    auto* group = new QGroupBox(T("方向(&X)"), this);
    auto* dir = new QHBoxLayout(group);
    Up = new QRadioButton(T("先頭へ(&U)"), group);
    Down = new QRadioButton(T("最後へ(&D)"), group);
    dir->addWidget(Up);
    dir->addWidget(Down);
    Body->addWidget(group);
    // Bit 0 of SearchFlags selects the downward direction and bit 15 disables the upward button:
    // 0x8001 gives Down checked and Up greyed. Without an owner the value 1 preselects Down.
    const uint16_t flags = owner ? owner->SearchFlags : 1;
    Up->setEnabled(!(flags & 0x8000));
    (flags & 1 ? Down : Up)->setChecked(true);
    // The flags are consumed once the buttons are set, so this must come after both tests above.
    // After a cancel they stay 0; only an accepted search sets the direction again.
    if (owner) owner->SearchFlags = 0;
}

void FindDialog::CmOk() {
    // Nothing to search for: the dialog stays for the text.
    if (Text->currentText().isEmpty()) {
        Text->setFocus();
        return;
    }
    AddComboHistory(Text, FindHistory, PatternBuffer);
    // The visible field was not empty, but the text stored through AddComboHistory can still be.
    // Then the dialog ends as cancelled, so callers never get an accepted search with an empty
    // pattern.
    if (PatternBuffer->empty()) {
        reject();
        return;
    }
    if (SearchOwner) SearchOwner->SearchFlags = Down->isChecked() ? 1 : 0;
    accept();
}

// Returns true only on OK. By then the pattern and the owner's SearchFlags are already filled in,
// so the caller can start searching at once.
bool RunShellFindDialog(TDVWindow* owner, std::string* pattern) {
    FindDialog dialog(owner, owner, pattern);
    return ExecDialog(dialog) == QDialog::Accepted;
}

// Line, frame and expression dialogs --------------------------------------------------

CodeLineDialog::CodeLineDialog(QWidget* parent)
    : ShellDialog(parent, "行番号", CodeViewShowsSource() ? 1063 : 1000) {
    // Caption, label and the id given to the base class all depend on whether the code view shows
    // source, so the three choices must agree.
    setWindowTitle(S(CodeViewShowsSource() ? 1014 : 1015));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(S(CodeViewShowsSource() ? 1012 : 1013)));
    Entry = new QLineEdit(this);
    LimitCp932Bytes(Entry, FieldTextLimit);
    row->addWidget(Entry, 1);
    Body->addLayout(row);
}

void CodeLineDialog::CmOk() {
    const std::string text = FieldText(Entry);
    // OK on an empty field does nothing and keeps the dialog open; leaving without a value takes a
    // cancel.
    if (text.empty()) return;
    if (RunWindowService(SvcCodeLine, text.c_str()) == 0) accept();
}

HistFadrDialog::HistFadrDialog(QWidget* parent, uint32_t* frameResult)
    : ShellDialog(parent, "ﾌﾚｰﾑ番号へｼﾞｬﾝﾌﾟ", 1070), FrameResult(frameResult) {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(T("ﾌﾚｰﾑ番号(&F)")));
    Entry = new QLineEdit(this);
    LimitCp932Bytes(Entry, FieldTextLimit);
    row->addWidget(Entry, 1);
    Body->addLayout(row);
}

void HistFadrDialog::CmOk() {
    const std::string text = FieldText(Entry);
    if (text.empty()) return;
    // The typed text goes after a fixed "0," argument, so "25" is sent as "0,25". The result comes
    // back in GuiRequest.Arg1 and must be copied before another request overwrites it. On a
    // nonzero return *FrameResult stays untouched and the dialog remains open.
    const std::string command = "0," + text;
    if (RunWindowService(SvcAddressValue, command.c_str()) != 0) return;
    *FrameResult = GuiRequest.Arg1;
    accept();
}

InsWatchString::InsWatchString(QWidget* parent, uint32_t mode, std::string* result)
    : ShellDialog(parent, "ｲﾝｽﾍﾟｸﾄかｳｫｯﾁ", mode ? 1003 : 1006), DialogMode(mode), ResultText(result) {
    // Cleared at the start and again in reject, so an empty result means that no text was entered,
    // whichever way the dialog closed.
    ResultText->clear();
    setWindowTitle(S(mode ? 1008 : 1009));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(S(mode ? 1010 : 1011)));
    Text = NewHistoryCombo(this, WatchStringHistory);
    row->addWidget(Text, 1);
    Body->addLayout(row);
}

void InsWatchString::CmOk() {
    AddComboHistory(Text, WatchStringHistory, ResultText);
    accept();
}

void InsWatchString::reject() {
    ResultText->clear();
    QDialog::reject();
}

// Arg0 of the pending request chooses the form: nonzero gives the numbered command history, zero
// the plain list. CmOk tests Arg0 again to know whether a number has to be stripped.
HistSymExtDialog::HistSymExtDialog(QWidget* parent) : ShellDialog(parent, "ｺﾏﾝﾄﾞ履歴", GuiRequest.Arg0 ? 1009 : 1012) {
    const bool history = GuiRequest.Arg0 != 0;
    setWindowTitle(S(history ? 1019 : 1020));
    List = new DVListBox(this);
    List->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    Body->addWidget(List);
    // The core hands over its line buffer with the request and fills it
    // with the next entry each time it is resumed.
    const uint32_t n = GuiRequest.Arg1;
    // The count was saved beforehand because GuiRequest is shared with the core, which runs during
    // the loop. The buffer pointer is fetched again after each resume, and the loop stops early if
    // it becomes null.
    for (uint32_t i = 0; i < n && GuiRequest.Text; ++i) {
        ResumeCoreTurn();
        const char* buffer = GuiRequest.Text;
        if (!buffer) break;
        char line[1100];
        // Numbers count down to 1: with n = 3 the rows read 3, 2, 1. The precision of 1023 bytes
        // leaves room in the 1100-byte line for the number and the terminator.
        if (history) std::snprintf(line, sizeof line, "%3d: %.1023s", static_cast<int>(n - i), buffer);
        else std::snprintf(line, sizeof line, "%.1023s", buffer);
        List->addItem(QtTextFromCp932(line));
    }
    // History starts on its last row, the entry numbered 1; the other list starts on its first
    // row. With no entries no row is selected, and OK then acts as a cancel.
    if (n) List->setCurrentRow(history ? static_cast<int>(n) - 1 : 0);
    connect(List, &QListWidget::itemDoubleClicked, this, [this] { CmOk(); });
    // The list takes the keys from the start: Up and Down (and the WordStar
    // keys) choose the line, Enter takes it.
    List->setFocus();
}

void HistSymExtDialog::CmOk() {
    char* buffer = GuiRequest.Text;
    const int row = List->currentRow();
    if (!buffer || row < 0) {
        reject();
        return;
    }
    std::string line = Cp932FromQtText(List->item(row)->text());
    // Removes the "%3d: " prefix, which is five bytes for numbers up to 999: "  2: go" becomes
    // "go". A change to the format in the constructor must be matched here.
    if (GuiRequest.Arg0) line = line.size() > 5 ? line.substr(5) : std::string();
    // With the terminator at most 1024 bytes are copied, so the core's buffer must hold that many.
    if (line.size() > 1023) line.resize(1023);
    std::memcpy(buffer, line.c_str(), line.size() + 1);
    accept();
}

void HistSymExtDialog::reject() {
    // Arg2 is zeroed on this path only, whereas an accepted line leaves it as it was. CmOk comes
    // through here too when there is no buffer or no selected row.
    GuiRequest.Arg2 = 0;
    QDialog::reject();
}
