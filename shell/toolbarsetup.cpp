/*
 * Lets the user edit the tool-bar definition on a working copy and stores it in the project values
 * on OK. Editing goes through Editor, which holds the entries and the selected row; the Cm methods
 * change it, and ShowDefinition then rebuilds the definition list from it. In the other direction,
 * a new current row in that list is written back to Editor.Selection, so widget and editor must
 * stay in step. Which buttons are enabled depends on the list in use and on the selected row.
 */
#include "shell/toolbarsetup.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPixmap>
#include <QVBoxLayout>

#include "core/strings.h"
#include "hostlib/enginereads.h"
#include "shell/bars.h"
#include "uilogic/messagebox.h"
#include "uilogic/projectfile.h"
#include "qtbase/qttext.h"
#include "qtbase/dialogbase.h"

namespace {
constexpr uint32_t ToolBarSetupHelp = 1015;
// Used for the height of an entry and for the lists' minimum height of eight entries.
constexpr int RowHeight = 30;
}

QString SeparatorText() {
    return QString::fromUtf8(StartupLanguageIsJapanese() ? "- ｾﾊﾟﾚｰﾀ -" : "- Separator -");
}

namespace {

// The separator's place in the picture column: its text lines up with the
// others' names.
QIcon BlankPicture() {
    // Must match the icon size set on both lists, 22 by 22; another width would shift the
    // separator's text.
    QPixmap blank(22, 22);
    blank.fill(Qt::transparent);
    return QIcon(blank);
}

// An entry of either list: the command's picture on its button frame and
// its list text, else its button's name (a command that has neither is
// named by a placeholder with its number); the separator has no picture.
QListWidgetItem* EntryItem(int entry) {
    // The list name is looked up at the entry's number plus 1000, while Describe uses the plain
    // number for the long hint: entry 5 takes its name from 1005 and its hint from 5.
    QString text = entry == ToolBarSeparator ? SeparatorText()
                                             : QtTextFromCp932(CommandString(entry + 1000));
    if (text.isEmpty()) text = ButtonText(entry);
    auto* item = new QListWidgetItem(text);
    if (entry != ToolBarSeparator) item->setIcon(CommandPicture(entry));
    else item->setIcon(BlankPicture());
    // Describe and CmAdd read the entry back from this role; the row number would not do, as the
    // lists hold different entries in the same row.
    item->setData(Qt::UserRole, entry);
    item->setSizeHint(QSize(0, RowHeight));
    return item;
}

}  // namespace

// Creates the widgets, fills both lists and only then connects the selection signals, so filling
// does not run the handlers. Editor must have its entries and selection before the first
// ShowDefinition, which draws from them.
TCustomDialog::TCustomDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("ToolBarSetupDialog");
    setWindowTitle(QString::fromUtf8("ﾂｰﾙﾊﾞｰの設定"));
    auto* grid = new QGridLayout(this);
    AllButtonsList = new DVListBox(this);
    AllButtonsList->setObjectName("AllButtons");
    ToolBarListBox = new DVListBox(this);
    ToolBarListBox->setObjectName("ToolBarList");
    // The labels' keys (Alt+L, Alt+T) take the user to their lists.
    auto* allLabel = new QLabel(QString::fromUtf8("ﾎﾞﾀﾝﾘｽﾄ(&L)"), this);
    auto* definitionLabel = new QLabel(QString::fromUtf8("ﾂｰﾙﾊﾞｰ定義(&T)"), this);
    allLabel->setBuddy(AllButtonsList);
    definitionLabel->setBuddy(ToolBarListBox);
    grid->addWidget(allLabel, 0, 0);
    grid->addWidget(definitionLabel, 0, 2);
    ToolBarListBox->installEventFilter(this);
    AllButtonsList->installEventFilter(this);
    for (QListWidget* l : {static_cast<QListWidget*>(AllButtonsList), static_cast<QListWidget*>(ToolBarListBox)}) {
        l->setMinimumSize(190, 8 * RowHeight);
        l->setIconSize(QSize(22, 22));
    }
    grid->addWidget(AllButtonsList, 1, 0);
    grid->addWidget(ToolBarListBox, 1, 2);
    auto* middle = new QVBoxLayout;
    AddButton = new QPushButton(QString::fromUtf8("追加 →(&A)"), this);
    DeleteButton = new QPushButton(QString::fromUtf8("← 削除(&D)"), this);
    middle->addWidget(AddButton);
    middle->addWidget(DeleteButton);
    middle->addStretch(1);
    grid->addLayout(middle, 1, 1);
    auto* right = new QVBoxLayout;
    const DialogButtons buttons = MakeDialogButtons(this);
    QPushButton* ok = buttons.Ok, *cancel = buttons.Cancel, *help = buttons.Help;
    ok->setDefault(false);   // the set-up has no default button
    UpButton = new QPushButton(QString::fromUtf8("上へ(&U)"), this);
    DownButton = new QPushButton(QString::fromUtf8("下へ(&W)"), this);
    auto* reset = new QPushButton(QString::fromUtf8("ﾘｾｯﾄ(&R)"), this);
    reset->setObjectName("reset");
    for (QPushButton* b : {ok, cancel, UpButton, DownButton, help, reset}) right->addWidget(b);
    right->addStretch(1);
    grid->addLayout(right, 1, 3);
    DescriptionText = new QLabel(QString::fromUtf8("説明"), this);
    grid->addWidget(DescriptionText, 2, 0, 1, 4);
    for (QPushButton* b : {AddButton, DeleteButton, UpButton, DownButton}) b->setEnabled(false);
    connect(AddButton, &QPushButton::clicked, this, [this] { CmAdd(); });
    connect(DeleteButton, &QPushButton::clicked, this, [this] { CmDelete(); });
    connect(UpButton, &QPushButton::clicked, this, [this] { CmUp(); });
    connect(DownButton, &QPushButton::clicked, this, [this] { CmDown(); });
    connect(reset, &QPushButton::clicked, this, [this] { CmReset(); });
    connect(ok, &QPushButton::clicked, this, [this] { CmOk(); });
    connect(help, &QPushButton::clicked, this, [] { ShowHelpContext(ToolBarSetupHelp); });
    for (int entry : ToolButtonTable) AllButtonsList->addItem(EntryItem(entry));
    Editor.Entries = ToolBarEntries(ProjectValues.ToolBarList);
    // -1 means no selection; UpdateButtons then leaves Delete, Up and Down disabled.
    Editor.Selection = Editor.Entries.empty() ? -1 : 0;
    AllButtonsList->setCurrentRow(0);
    ShowDefinition();
    auto describe = [this](QListWidgetItem* item) { Describe(item); };
    connect(AllButtonsList, &QListWidget::currentItemChanged, this, describe);
    connect(ToolBarListBox, &QListWidget::currentItemChanged, this, describe);
    // The list that takes the focus first has its first entry selected: the
    // description says what it is from the start, not the placeholder.
    Describe(AllButtonsList->currentItem());
    // Editor's operations take no row argument, so the row the user moves to has to be stored here
    // before a button is pressed.
    connect(ToolBarListBox, &QListWidget::currentRowChanged, this, [this](int row) {
        Editor.Selection = row;
        UpdateButtons();
    });
    connect(AllButtonsList, &QListWidget::itemPressed, this, [this] {
        AddButton->setEnabled(true);
        DeleteButton->setEnabled(false), UpButton->setEnabled(false), DownButton->setEnabled(false);
    });
    connect(ToolBarListBox, &QListWidget::itemPressed, this, [this] {
        AddButton->setEnabled(false);
        UpdateButtons();
    });
    // ShowDefinition sets Delete, Up and Down through UpdateButtons but leaves Add alone, which
    // was disabled above.
    AddButton->setEnabled(true);
}

// In the definition list Delete, and Ctrl+G as in the other WordStar lists,
// delete the selected entry.
bool TCustomDialog::eventFilter(QObject* watched, QEvent* e) {
    // The buttons follow the list that has the focus: Add for the list of
    // all buttons, Delete, Up and Down for the definition.
    if (e->type() == QEvent::FocusIn) {
        if (watched == ToolBarListBox) {
            AddButton->setEnabled(false);
            UpdateButtons();
        } else if (watched == AllButtonsList) {
            AddButton->setEnabled(true);
            DeleteButton->setEnabled(false), UpButton->setEnabled(false), DownButton->setEnabled(false);
        }
    }
    if (watched == ToolBarListBox && e->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(e);
        const bool ctrl = key->modifiers() & Qt::ControlModifier;
        if ((key->key() == Qt::Key_Delete && !ctrl) || (key->key() == Qt::Key_G && ctrl)) {
            // The key is consumed even when the list is empty, so it does not go on to the list or
            // the dialog.
            if (ToolBarListBox->count() > 0) CmDelete();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void TCustomDialog::showEvent(QShowEvent* e) {
    // The size has to be final before centring, because the position depends on it.
    adjustSize();
    CenterOnFrame(this);
    QDialog::showEvent(e);
}

void TCustomDialog::Describe(QListWidgetItem* item) {
    // Null comes when a list has no current item; the old description then stays.
    if (!item) return;
    const int entry = item->data(Qt::UserRole).toInt();
    if (entry == ToolBarSeparator) {
        DescriptionText->setText(QString::fromUtf8(StartupLanguageIsJapanese() ? "ｾﾊﾟﾚｰﾀ" : "Separator"));
        return;
    }
    const std::string hint = CommandString(entry);
    // The description is the hint's first line. Without a newline find gives npos, and substr then
    // keeps the whole hint.
    DescriptionText->setText(QtTextFromCp932(hint.substr(0, hint.find('\n'))));
}

// Rebuilds the definition list from Editor. Signals are blocked because clear() would report row
// -1, and the handler would overwrite Editor.Selection before setCurrentRow could use it.
void TCustomDialog::ShowDefinition() {
    const QSignalBlocker block(ToolBarListBox);
    ToolBarListBox->clear();
    for (int entry : Editor.Entries) ToolBarListBox->addItem(EntryItem(entry));
    ToolBarListBox->setCurrentRow(Editor.Selection);
    // The blocked signals also skip the description, so it is refreshed by hand, but only if this
    // list has the focus; after Add from the other list the description there stays.
    if (ToolBarListBox->hasFocus()) Describe(ToolBarListBox->currentItem());
    UpdateButtons();
}

void TCustomDialog::UpdateButtons() {
    const int n = static_cast<int>(Editor.Entries.size());
    const bool selected = Editor.Selection >= 0 && Editor.Selection < n;
    // Delete needs more than one entry, so the button cannot empty the definition. With three
    // entries and row 0 selected, Delete and Down are enabled and Up is not.
    DeleteButton->setEnabled(selected && n > 1);
    UpButton->setEnabled(selected && Editor.Selection > 0);
    DownButton->setEnabled(selected && Editor.Selection < n - 1);
}

void TCustomDialog::CmAdd() {
    QListWidgetItem* item = AllButtonsList->currentItem();
    if (!item) return;
    // The list is redrawn only when Editor reports a change; the other commands except Reset do
    // the same.
    if (Editor.Add(item->data(Qt::UserRole).toInt())) ShowDefinition();
}

void TCustomDialog::CmDelete() {
    if (Editor.Delete()) ShowDefinition();
}
void TCustomDialog::CmUp() {
    if (Editor.Up()) ShowDefinition();
}
void TCustomDialog::CmDown() {
    if (Editor.Down()) ShowDefinition();
}
void TCustomDialog::CmReset() {
    Editor.Reset();
    ShowDefinition();
}

void TCustomDialog::CmOk() {
    // The one place in the dialog that writes the project values; until here the changes live in
    // Editor alone.
    StoreToolBarList(Editor.Entries, ProjectValues.ToolBarList);
    accept();
}
