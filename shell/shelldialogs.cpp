/*
 * Builds the shell's small modal dialogs on one base class and runs them through ExecDialog. A
 * dialog's constructor puts its fields into Body above the button row, and the first show sizes,
 * centres and focuses it. OK then calls the virtual CmOk, which turns the field text into code
 * page 932 bytes and hands it to the core or to a result pointer given at construction. Where the
 * core can refuse the text, accept is called only after it reports 0, so the user can correct the
 * entry and try again. State outlives a dialog in the history vectors, in the layout table and in
 * GuiRequest, through which the core exchanges arguments and line text.
 */
#include "shell/shelldialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "core/codeview.h"
#include "core/coroutine.h"
#include "core/guiprotocol.h"
#include "core/strings.h"
#include "hostlib/enginewrites.h"
#include "proginfo/symbols.h"
#include "shell/messagebox.h"
#include "shell/qttext.h"
#include "windows/consolewindow.h"
#include "windows/dvwindow.h"

// Entries are code page 932 bytes, newest first, and are shared by successive dialogs.
// AddHistoryText keeps the order and the size limit, so new entries go in through it.
std::vector<std::string> WatchStringHistory;
std::vector<std::string> BreakPointHistory;
std::function<void(QDialog*)> DialogDriver;

namespace {

// Literals in this file are UTF-8 while loaded strings are code page 932, so each source has its
// own converter. Swapping them would garble the Japanese text.
QString T(const char* utf8) { return QString::fromUtf8(utf8); }
QString S(uint16_t id) { return QtTextFromCp932(LoadString(id)); }

}  // namespace

int ExecDialog(QDialog& dialog) {
    if (DialogDriver) {
        // The result is preset because show, unlike exec, does not reset it. A driver that presses
        // nothing then counts as Cancel, even on a dialog that was accepted before.
        dialog.setResult(QDialog::Rejected);
        dialog.show();
        // Lets the events posted by show run, so the driver meets a dialog that is laid out and
        // can take input.
        QApplication::processEvents();
        DialogDriver(&dialog);
        const int result = dialog.result();
        dialog.hide();
        return result;
    }
    // Without a screen nobody can answer: the dialog is cancelled, through
    // its own reject so that what Cancel undoes is undone here too.
    if (QGuiApplication::platformName() == "offscreen") {
        dialog.reject();
        return QDialog::Rejected;
    }
    return dialog.exec();
}

// Centres first, then pushes the window back inside a screen that is taken to start at 0,0. With a
// frame at left 1700, 400 wide, a window 300 wide and a screen of 1920, x is 1700 + 50 = 1750;
// 1750 + 300 passes 1920, so x becomes 1620.
void CenteredPosition(int fl, int ft, int fw, int fh, int w, int h, int sw, int sh, int* x, int* y) {
    *x = fl + (fw - w) / 2;
    *y = ft + (fh - h) / 2;
    if (*x < 0) *x = 0;
    else if (*x + w > sw) *x = sw - w;
    if (*y < 0) *y = 0;
    else if (*y + h > sh) *y = sh - h;
}

void CenterOnFrame(QWidget* dialog) {
    // Without a main frame the dialog is not moved, and its placement is left to Qt.
    QWidget* frame = MainFrame ? MainFrame->FrameWidget() : nullptr;
    if (!frame) return;
    const QRect f = frame->frameGeometry();
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect(0, 0, 1920, 1080);
    int x = 0, y = 0;
    CenteredPosition(f.left(), f.top(), f.width(), f.height(), dialog->width(), dialog->height(), screen.width(),
                     screen.height(), &x, &y);
    dialog->move(x, y);
}

std::string FieldText(const QLineEdit* edit) { return Cp932FromQtText(edit->text()); }

// Limits in two stages. setMaxLength counts characters, so it is enough for single-byte text; the
// handler measures the converted bytes. With a limit of 29, fifteen double-byte characters make 30
// bytes, and one is chopped to leave 28. textEdited fires for user edits but not for setText, so
// the handler does not call itself again, and text set by the program is not measured in bytes
// here.
void LimitCp932Bytes(QLineEdit* edit, int limit) {
    edit->setMaxLength(limit);
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, limit](const QString& text) {
        QString cut = text;
        while (!cut.isEmpty() && static_cast<int>(Cp932FromQtText(cut).size()) > limit) cut.chop(1);
        if (cut != text) edit->setText(cut);
    });
}

// The equal entry goes first, so entering a known text again in a full list pushes nothing out: 30
// becomes 29, the trimming loop does not run, and the insert makes 30 again. A new text in a full
// list drops the oldest. The text must not be a reference into the history itself, as it is still
// used after the erase. Empty text is stored like any other.
void AddHistoryText(std::vector<std::string>& history, const std::string& text) {
    std::erase(history, text);
    while (history.size() >= ComboHistorySize) history.erase(history.begin() + (ComboHistorySize - 1));
    history.insert(history.begin(), text);
}

void FillCombo(QComboBox* combo, const std::vector<std::string>& history) {
    // clear also empties the edit field of an editable combo box, so the typed text is saved here
    // and put back after the refill.
    const QString current = combo->currentText();
    combo->clear();
    for (const std::string& s : history) combo->addItem(QtTextFromCp932(s));
    combo->setEditText(current);
}

void AddComboHistory(QComboBox* combo, std::vector<std::string>& history, std::string* text) {
    std::string entered = Cp932FromQtText(combo->currentText());
    // Text that reached the field without typing has not passed the byte check of LimitCp932Bytes,
    // so the limit is applied again before the text is stored.
    if (entered.size() > FieldTextLimit) entered.resize(FieldTextLimit);
    *text = entered;
    AddHistoryText(history, entered);
    FillCombo(combo, history);
    // The field shows what was stored, including any cut made above.
    combo->setEditText(QtTextFromCp932(entered));
}

QComboBox* NewHistoryCombo(QWidget* parent, const std::vector<std::string>& history, int limit) {
    auto* combo = new QComboBox(parent);
    combo->setEditable(true);
    // Keeps Qt from adding the typed text to the list when Enter is pressed. The list then changes
    // through the history functions, with their order and limit.
    combo->setInsertPolicy(QComboBox::NoInsert);
    LimitCp932Bytes(combo->lineEdit(), limit);
    for (const std::string& s : history) combo->addItem(QtTextFromCp932(s));
    return combo;
}

// Address "401000" with count "1" gives "401000,1", and a command "r" makes it "401000,1,r". The
// fields' own limits allow 29 + 1 + 29 + 1 + 126 = 186 bytes, so the final cut can take effect,
// and it takes the end of the command.
std::string BreakPointText(const std::string& address, const std::string& count, const std::string& command) {
    std::string text = address + "," + count;
    if (!command.empty()) text += "," + command;
    if (text.size() > BreakPointTextLimit) text.resize(BreakPointTextLimit);
    return text;
}

// The step is applied first and clamped afterwards: page up from 10 gives -6 and so 0, page down
// from 250 gives 266 and so 255. The thumb argument counts for ScrollThumb alone, and an unlisted
// code keeps the value.
int ColourScrollValue(int value, ColourScrollCode code, int thumb) {
    switch (code) {
    case ScrollLineUp: value -= 1; break;
    case ScrollLineDown: value += 1; break;
    case ScrollPageUp: value -= 16; break;
    case ScrollPageDown: value += 16; break;
    case ScrollThumb: value = thumb; break;
    case ScrollTop: value = 0; break;
    case ScrollBottom: value = 255; break;
    default: break;
    }
    return std::clamp(value, 0, 255);
}

// The base dialog ----------------------------------------------------------------------

DialogButtons MakeDialogButtons(QDialog* dialog, const char* okText) {
    DialogButtons b{new QPushButton(T(okText), dialog), new QPushButton(T("ｷｬﾝｾﾙ"), dialog),
                    new QPushButton(T("ﾍﾙﾌﾟ(&H)"), dialog)};
    // PrepareFocus recognises the three buttons by these object names when it moves them to the
    // end of the tab order. Renaming one would leave it among the fields.
    b.Ok->setObjectName("ok");
    b.Ok->setDefault(true);
    b.Cancel->setObjectName("cancel");
    b.Help->setObjectName("help");
    // reject is virtual, so a dialog that overrides it to undo something is reached from this
    // button too. OK and Help are not connected here; that is left to the caller.
    QObject::connect(b.Cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return b;
}

// The row has no parent yet; it gets one when the caller adds it to a layout.
QHBoxLayout* DialogButtonRow(const DialogButtons& buttons) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton* b : {buttons.Ok, buttons.Cancel, buttons.Help}) row->addWidget(b);
    return row;
}

// Creates an empty Body for the derived constructor to fill, with the buttons already below it.
// The OK handler is a lambda, so CmOk is looked up at the click, when the derived override is in
// place.
ShellDialog::ShellDialog(QWidget* parent, const char* caption, uint32_t help, const char* okText)
    : QDialog(parent), HelpContext(help) {
    setWindowTitle(T(caption));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);
    outer->setSpacing(6);
    Body = new QVBoxLayout;
    outer->addLayout(Body);
    const DialogButtons buttons = MakeDialogButtons(this, okText);
    outer->addLayout(DialogButtonRow(buttons));
    connect(buttons.Ok, &QPushButton::clicked, this, [this] { CmOk(); });
    connect(buttons.Help, &QPushButton::clicked, this, [this] { CmHelp(); });
}

void ShellDialog::CmHelp() { ShowHelpContext(HelpContext); }

namespace {

// The widget that follows a label in its layout row: the next item of a box
// layout, the cell to the right in a grid.
QWidget* WidgetAfter(QLayout* layout, QWidget* label) {
    // A layout item that holds a widget or a spacer has no layout, so the recursion below ends
    // here for it.
    if (!layout) return nullptr;
    const int index = layout->indexOf(label);
    if (index >= 0) {
        // In a grid the item index follows the order of adding, not the cells, so the neighbour is
        // found by position. Adding the column span steps over a wide label: column 0 with span 1
        // leads to column 1.
        if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
            int row = 0, column = 0, rows = 0, columns = 0;
            grid->getItemPosition(index, &row, &column, &rows, &columns);
            QLayoutItem* next = grid->itemAtPosition(row, column + columns);
            return next ? next->widget() : nullptr;
        }
        // itemAt returns null past the end, so a label that comes last in its row has no field.
        QLayoutItem* next = layout->itemAt(index + 1);
        return next ? next->widget() : nullptr;
    }
    // The label is not directly in this layout, so the nested ones are searched depth first.
    // Fields usually sit in a row or grid inside Body, which is itself inside the outer layout.
    for (int i = 0; i < layout->count(); ++i)
        if (QWidget* w = WidgetAfter(layout->itemAt(i)->layout(), label)) return w;
    return nullptr;
}

bool TakesText(const QWidget* w) {
    // isVisibleTo leaves out widgets that were hidden explicitly, whether or not the window itself
    // is on the screen yet.
    if (!w->isEnabled() || !w->isVisibleTo(w->window()) || w->focusPolicy() == Qt::NoFocus) return false;
    if (auto* combo = qobject_cast<const QComboBox*>(w)) return combo->isEditable();
    // The line edit inside an editable combo box is passed over, so that the combo box as a whole
    // receives the focus.
    return qobject_cast<const QLineEdit*>(w) && !qobject_cast<const QComboBox*>(w->parentWidget());
}

}  // namespace

// A label's "&" letter moves to the field it names; the first field that
// takes text has the focus, and the buttons come last in the tab order, so
// that typing goes into the field and Enter presses OK.
void ShellDialog::PrepareFocus() {
    for (QLabel* label : findChildren<QLabel*>()) {
        // A label that was given its buddy explicitly, as in the colour dialog, keeps it.
        if (label->buddy() || !label->text().contains('&')) continue;
        QWidget* field = WidgetAfter(label->parentWidget() ? label->parentWidget()->layout() : nullptr, label);
        if (field) label->setBuddy(field);
    }
    QList<QWidget*> chain, buttons;
    // The focus chain is a ring, so the walk ends on coming back to the dialog. The widgets are
    // collected first and reordered afterwards, because setTabOrder changes the very chain being
    // walked.
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (w->window() != this || w->focusPolicy() == Qt::NoFocus) continue;
        const QString name = w->objectName();
        (name == "ok" || name == "cancel" || name == "help" ? buttons : chain).push_back(w);
    }
    chain += buttons;
    for (qsizetype i = 1; i < chain.size(); ++i) setTabOrder(chain[i - 1], chain[i]);
    // When nothing takes text, as in the options dialog, no focus is set here.
    for (QWidget* w : chain)
        if (TakesText(w)) {
            w->setFocus(Qt::OtherFocusReason);
            break;
        }
}

void ShellDialog::showEvent(QShowEvent* e) {
    // The size must be settled first, since centring uses the dialog's width and height.
    adjustSize();
    CenterOnFrame(this);
    // Done at the first show rather than in the constructor, because the derived constructors add
    // their fields after the base one has run. Later shows keep the order that was built.
    if (!FocusPrepared) {
        FocusPrepared = true;
        PrepareFocus();
    }
    // Comes after the move: QDialog places a dialog itself only if it has not been positioned yet.
    QDialog::showEvent(e);
}

// The options dialog ------------------------------------------------------------------

TOptDlg::TOptDlg(QWidget* parent) : ShellDialog(parent, "各種状態の設定", 128) {
    auto* group = new QGroupBox(T("実行ﾓｰﾄﾞ(&M)"), this);
    auto* modes = new QVBoxLayout(group);
    for (const char* text : {"ﾓｰﾄﾞ0(&0)", "ﾓｰﾄﾞ1(&1)", "ﾓｰﾄﾞ2(&2)"}) {
        auto* b = new QRadioButton(T(text), group);
        b->setEnabled(false);
        b->setAutoExclusive(false);
        modes->addWidget(b);
    }
    Body->addWidget(group);
    CaseCheck = new QCheckBox(T("大文字/小文字判別(&C)"), this);
    CaseCheck->setChecked(SymbolCaseSensitive != 0);
    Body->addWidget(CaseCheck);
}

void TOptDlg::CmOk() {
    // The setting changes on OK alone; Cancel leaves the global value as the constructor read it.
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
    // Qt selects the first item added to an empty combo box, so the field would open with the
    // newest history entry. Clearing it makes the dialog open without an address.
    Address->setEditText(QString());
    grid->addWidget(new QLabel(T("ｱﾄﾞﾚｽ(&A)")), 0, 0);
    grid->addWidget(Address, 0, 1);
    grid->addWidget(new QLabel(T("ﾊﾟｽｶｳﾝﾄ(&P)")), 1, 0);
    grid->addWidget(Count, 1, 1);
    grid->addWidget(new QLabel(T("ｺﾏﾝﾄﾞ(&M)")), 2, 0);
    grid->addWidget(Command, 2, 1);
    Body->addLayout(grid);
}

// The address enters the history before the core has judged it, so a refused address can still be
// picked from the list. Any result other than 0 keeps the dialog open.
void BreakPointDialog::CmOk() {
    std::string address;
    AddComboHistory(Address, BreakPointHistory, &address);
    SentText = BreakPointText(address, FieldText(Count), FieldText(Command));
    if (RunCoreService(SentText.c_str(), SvcBreakPoint) == 0) accept();
}

// The find dialog ---------------------------------------------------------------------

FindDialog::FindDialog(QWidget* parent, TDVWindow* owner, std::string* pattern)
    : ShellDialog(parent, "文字列検索", 1076, "検索(&N)"), SearchOwner(owner), PatternBuffer(pattern) {
    setObjectName("FindDialog");
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(T("文字列(&F)")));
    Text = NewHistoryCombo(this, FindHistory);
    Text->setEditText(QtTextFromCp932(*pattern));
    row->addWidget(Text, 1);
    Body->addLayout(row);
    auto* group = new QGroupBox(T("方向(&X)"), this);
    auto* dir = new QHBoxLayout(group);
    Up = new QRadioButton(T("先頭へ(&U)"), group);
    Down = new QRadioButton(T("最後へ(&D)"), group);
    dir->addWidget(Up);
    dir->addWidget(Down);
    Body->addWidget(group);
    // Bit 0 selects the downward direction and bit 15 disables the upward button, so 0x8001 opens
    // with Down checked and Up greyed. Without an owner the search defaults to down.
    const uint16_t flags = owner ? owner->SearchFlags : 1;
    Up->setEnabled(!(flags & 0x8000));
    (flags & 1 ? Down : Up)->setChecked(true);
    // The flags are used up on opening. After Cancel the owner finds 0, after OK the chosen
    // direction, so bit 15 has to be set again before the next dialog that needs it.
    if (owner) owner->SearchFlags = 0;
}

void FindDialog::CmOk() {
    AddComboHistory(Text, FindHistory, PatternBuffer);
    // The pattern buffer has already been overwritten at this point, so OK on an empty field ends
    // as cancelled with an empty pattern. The Cancel button itself leaves the caller's pattern
    // untouched.
    if (PatternBuffer->empty()) {
        reject();
        return;
    }
    if (SearchOwner) SearchOwner->SearchFlags = Down->isChecked() ? 1 : 0;
    accept();
}

bool RunShellFindDialog(TDVWindow* owner, std::string* pattern) {
    FindDialog dialog(owner, owner, pattern);
    return ExecDialog(dialog) == QDialog::Accepted;
}

// Line, frame and expression dialogs --------------------------------------------------

CodeLineDialog::CodeLineDialog(QWidget* parent)
    : ShellDialog(parent, "行番号", CodeViewMode == CodeViewSource ? 1063 : 1000) {
    // Replaces the caption given to the base class. The view mode is read while constructing and
    // picks the help context, caption and label together.
    setWindowTitle(S(CodeViewMode == CodeViewSource ? 1014 : 1015));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(S(CodeViewMode == CodeViewSource ? 1012 : 1013)));
    Entry = new QLineEdit(this);
    LimitCp932Bytes(Entry, FieldTextLimit);
    row->addWidget(Entry, 1);
    Body->addLayout(row);
}

void CodeLineDialog::CmOk() {
    const std::string text = FieldText(Entry);
    // OK on an empty field does nothing, and the dialog stays open.
    if (text.empty()) return;
    if (RunCoreService(text.c_str(), SvcCodeLine) == 0) accept();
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

// The caller's result is written only after the service succeeds, so Cancel or a refused number
// leaves it unchanged. Entering 12 sends "0,12", and the value comes back in GuiRequest.Arg1,
// which is read at once because other requests share that structure.
void HistFadrDialog::CmOk() {
    const std::string text = FieldText(Entry);
    if (text.empty()) return;
    const std::string command = "0," + text;
    if (RunCoreService(command.c_str(), SvcAddressValue) != 0) return;
    *FrameResult = GuiRequest.Arg1;
    accept();
}

InsWatchString::InsWatchString(QWidget* parent, uint32_t mode, std::string* result)
    : ShellDialog(parent, "ｲﾝｽﾍﾟｸﾄかｳｫｯﾁ", mode ? 1003 : 1006), DialogMode(mode), ResultText(result) {
    // Cleared at the start and again in reject, so a cancelled dialog gives the caller an empty
    // string.
    ResultText->clear();
    setWindowTitle(S(mode ? 1008 : 1009));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(S(mode ? 1010 : 1011)));
    Text = NewHistoryCombo(this, WatchStringHistory);
    row->addWidget(Text, 1);
    Body->addLayout(row);
}

// Empty text is accepted too, so the caller must look at the dialog result if it has to tell that
// from Cancel.
void InsWatchString::CmOk() {
    AddComboHistory(Text, WatchStringHistory, ResultText);
    accept();
}

// Escape and closing the window also arrive here through QDialog, as does ExecDialog when nobody
// can answer.
void InsWatchString::reject() {
    ResultText->clear();
    QDialog::reject();
}

// Runs during a pending core request: Arg0 chooses history or symbols, Arg1 is the number of
// entries, and Text points to the core's line buffer.
HistSymExtDialog::HistSymExtDialog(QWidget* parent) : ShellDialog(parent, "ｺﾏﾝﾄﾞ履歴", GuiRequest.Arg0 ? 1009 : 1012) {
    const bool history = GuiRequest.Arg0 != 0;
    setWindowTitle(S(history ? 1019 : 1020));
    List = new QListWidget(this);
    List->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    Body->addWidget(List);
    // The core hands over its line buffer with the request and fills it
    // with the next entry each time it is resumed.
    const uint32_t n = GuiRequest.Arg1;
    for (uint32_t i = 0; i < n && GuiRequest.Text; ++i) {
        // The core must be resumed before the buffer is read, once per entry. The pointer is
        // fetched again afterwards, and a null one ends the list early.
        ResumeCore();
        const char* buffer = GuiRequest.Text;
        if (!buffer) break;
        char line[1100];
        // History numbers count down to 1: with n = 12 the first line starts with " 12: ". The
        // precision of 1023 bytes leaves room in the 1100-byte array for the number and the
        // terminator.
        if (history) std::snprintf(line, sizeof line, "%3d: %.1023s", static_cast<int>(n - i), buffer);
        else std::snprintf(line, sizeof line, "%.1023s", buffer);
        List->addItem(QtTextFromCp932(line));
    }
    // The history opens on its last line, the one numbered 1, and the symbol list on its first.
    if (n) List->setCurrentRow(history ? static_cast<int>(n) - 1 : 0);
    connect(List, &QListWidget::itemDoubleClicked, this, [this] { CmOk(); });
}

void HistSymExtDialog::CmOk() {
    char* buffer = GuiRequest.Text;
    const int row = List->currentRow();
    if (!buffer || row < 0) {
        reject();
        return;
    }
    std::string line = Cp932FromQtText(List->item(row)->text());
    // Takes off the "%3d: " prefix added when the list was filled, which is five characters for
    // numbers up to 999.
    if (GuiRequest.Arg0) line = line.size() > 5 ? line.substr(5) : std::string();
    // With the terminator at most 1024 bytes are copied, so the core's buffer must hold that many.
    if (line.size() > 1023) line.resize(1023);
    std::memcpy(buffer, line.c_str(), line.size() + 1);
    accept();
}

void HistSymExtDialog::reject() {
    // Arg2 set to 0 marks the request as cancelled; CmOk leaves Arg2 alone and returns its answer
    // in the line buffer.
    GuiRequest.Arg2 = 0;
    QDialog::reject();
}

// The colour dialog -------------------------------------------------------------------

namespace {

// Paints a model window from the owner's working copy, so colours can be judged before OK stores
// them. It keeps no colours of its own; the owner calls update after a change.
class ColourSample : public QWidget {
public:
    explicit ColourSample(SetupColorDialog* owner) : QWidget(owner), Owner(owner) { setMinimumSize(260, 110); }
    SetupColorDialog* Owner;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setPen(Qt::black);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        const int band = fontMetrics().height() * 3 / 2;
        p.fillRect(1, 1, width() - 2, band, palette().color(QPalette::Highlight));
        p.setPen(palette().color(QPalette::HighlightedText));
        p.drawText(QRect(1, 1, width() - 2, band), Qt::AlignCenter, S(550));
        const WinLayoutRec& l = Owner->WorkLayouts[Owner->EditKind];
        const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        p.setFont(fixed);
        const QFontMetrics fm(fixed);
        const int lh = fm.height(), cw = fm.horizontalAdvance('0');
        const bool code = Owner->EditKind == KindCode;
        // Draws as many whole lines as fit below the title band. The row index also gives the line
        // number and the indentation, so row 3 is numbered 0004 and starts three spaces in.
        for (int r = 0, y = band + 1; y + lh <= height() - 1; ++r, y += lh) {
            QColor back = LayoutColour(l.Colour1), text = LayoutColour(l.Colour2), number = LayoutColour(l.Colour3);
            if (r == 2) {
                // The third line shows the layout with its colours inverted. The mask keeps the 24
                // colour bits: 0x0000FF becomes 0xFFFF00.
                back = LayoutColour(~l.Colour1 & 0xFFFFFF), text = LayoutColour(~l.Colour2 & 0xFFFFFF);
                number = LayoutColour(~l.Colour3 & 0xFFFFFF);
            }
            p.fillRect(1, y, width() - 2, lh, back);
            int x = 1;
            if (code) {
                p.setPen(number);
                p.drawText(x, y + fm.ascent(), QString::asprintf("%04d|", r + 1));
                // Five character widths, matching the four digits and the bar drawn above.
                x += 5 * cw;
            }
            p.setPen(text);
            p.drawText(x, y + fm.ascent(), QString(r, ' ') + S(550));
        }
    }
};

}  // namespace

SetupColorDialog::SetupColorDialog(QWidget* parent) : ShellDialog(parent, "色設定", 1056) {
    setObjectName("SetupColorDialog");
    // Edits go to this copy, so Cancel needs no undoing.
    std::copy(WindowLayouts, WindowLayouts + 15, WorkLayouts);
    // KindCode1 has no entry in the list and is edited as KindCode, whose colours CmOk copies to
    // it. Other kinds above KindCode are brought down to it, which keeps the list row valid.
    EditKind = ActiveWindowKind == KindCode1 ? uint16_t{KindCode} : std::min<uint16_t>(ActiveWindowKind, KindCode);
    auto* row = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(T("表示例")));
    Sample = new ColourSample(this);
    left->addWidget(Sample);
    // One row per channel: its letter, a slider with a thumb, and the value,
    // which may be typed too.
    auto* bars = new QGridLayout;
    const char* names[] = {"赤(&R)", "緑(&G)", "青(&B)"};
    for (int c = 0; c < 3; ++c) {
        auto* label = new QLabel(T(names[c]), this);
        Bars[c] = new QSlider(Qt::Horizontal, this);
        Bars[c]->setObjectName(QString("colourBar%1").arg(c));
        Bars[c]->setRange(0, 255);
        Bars[c]->setSingleStep(1);
        Bars[c]->setPageStep(16);
        Bars[c]->setMinimumWidth(180);
        Values[c] = new QSpinBox(this);
        Values[c]->setObjectName(QString("colourValue%1").arg(c));
        Values[c]->setRange(0, 255);
        Values[c]->setAccelerated(true);
        label->setBuddy(Bars[c]);
        bars->addWidget(label, c, 0);
        bars->addWidget(Bars[c], c, 1);
        bars->addWidget(Values[c], c, 2);
        // Slider and spin box both lead to SetColourChannel, which sets the other one to match.
        connect(Bars[c], &QSlider::valueChanged, this, [this, c](int v) { SetColourChannel(c, v); });
        connect(Values[c], &QSpinBox::valueChanged, this, [this, c](int v) { SetColourChannel(c, v); });
    }
    left->addLayout(bars);
    row->addLayout(left);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(T("ｳｲﾝﾄﾞｳ(&W)")));
    List = new QListWidget(this);
    // Each kind takes two rows, 2k for Colour1 and 2k + 1 for Colour2. One more row at the end
    // stands for Colour3 of the code window. SelectEntry relies on this order.
    for (int k = 0; k <= KindCode; ++k) {
        List->addItem(S(static_cast<uint16_t>(600 + k)));
        List->addItem(S(static_cast<uint16_t>(551 + k)));
    }
    List->addItem(S(564));
    right->addWidget(List);
    row->addLayout(right);
    Body->addLayout(row);
    List->setCurrentRow(2 * EditKind + 2);
    List->setCurrentRow(2 * EditKind);
    // Connected after the initial selection, so SelectEntry does not run while the dialog is being
    // built. EditKind and EditColour already match the selected row, and ShowBars loads the
    // controls.
    connect(List, &QListWidget::currentRowChanged, this, [this](int s) { SelectEntry(s); });
    ShowBars();
}

void SetupColorDialog::ShowBars() {
    const uint32_t* colours[] = {&WorkLayouts[EditKind].Colour1, &WorkLayouts[EditKind].Colour2,
                                 &WorkLayouts[EditKind].Colour3};
    const uint32_t colour = *colours[EditColour];
    for (int c = 0; c < 3; ++c) {
        // Red is the lowest byte: 0xC08040 splits into red 64, green 128 and blue 192.
        ColourValue[c] = static_cast<uint16_t>((colour >> (8 * c)) & 0xFF);
        // Without the blockers, setting the first control would call SetColourChannel and store a
        // mix of this colour's red with the previous colour's green and blue.
        const QSignalBlocker block(Bars[c]), blockValue(Values[c]);
        Bars[c]->setValue(ColourValue[c]);
        Values[c]->setValue(ColourValue[c]);
    }
    Sample->update();
}

void SetupColorDialog::SelectEntry(int s) {
    EditKind = static_cast<uint16_t>(s < 0 ? 13 : s / 2);
    EditColour = static_cast<uint16_t>(s < 0 ? 0 : s % 2);
    // The extra last row, 2 * KindCode + 2, divides to KindCode + 1. It is turned back into
    // KindCode with the third colour.
    if (EditKind > KindCode) EditKind = KindCode, EditColour = 2;
    ShowBars();
}

void SetupColorDialog::Scroll(int c, ColourScrollCode code, int thumb) {
    SetColourChannel(c, ColourScrollValue(ColourValue[c], code, thumb));
}

// The common end of slider, spin box and Scroll. It takes the new channel value, brings both
// controls into line with their signals blocked so that they do not call back, and rebuilds the
// whole colour from the three channels. ColourValue must therefore hold the current colour's other
// two channels, which ShowBars sees to.
void SetupColorDialog::SetColourChannel(int c, int value) {
    ColourValue[c] = static_cast<uint16_t>(std::clamp(value, 0, 255));
    {
        const QSignalBlocker block(Bars[c]), blockValue(Values[c]);
        Bars[c]->setValue(ColourValue[c]);
        Values[c]->setValue(ColourValue[c]);
    }
    const uint32_t colour = ColourValue[0] | ColourValue[1] << 8 | ColourValue[2] << 16;
    WinLayoutRec& l = WorkLayouts[EditKind];
    (EditColour == 0 ? l.Colour1 : EditColour == 1 ? l.Colour2 : l.Colour3) = colour;
    Sample->update();
}

void SetupColorDialog::CmOk() {
    // The code colours are shared: KindCode1 takes all three, the history and command windows the
    // third. This has to happen before the working copy is stored below.
    if (EditKind == KindCode) {
        const WinLayoutRec& code = WorkLayouts[KindCode];
        WorkLayouts[KindCode1].Colour1 = code.Colour1, WorkLayouts[KindCode1].Colour2 = code.Colour2;
        WorkLayouts[KindCode1].Colour3 = code.Colour3;
        WorkLayouts[KindHistory].Colour3 = code.Colour3;
        WorkLayouts[KindCommand].Colour3 = code.Colour3;
    }
    // Stores the edits of all kinds at once, ahead of the refreshes that follow.
    std::copy(WorkLayouts, WorkLayouts + 15, WindowLayouts);
    // The inspect windows have no table entry: every open one is refreshed.
    if (EditKind == KindInspect) {
        for (TDVWindow* w : InspectWindowList) w->Refresh();
    } else if (WindowTable[EditKind]) {
        WindowTable[EditKind]->Refresh();
    }
    // The command window took over the code window's third colour above, so it is repainted as
    // well.
    if (EditKind == KindCode && WindowTable[KindCommand]) WindowTable[KindCommand]->Repaint();
    accept();
}
