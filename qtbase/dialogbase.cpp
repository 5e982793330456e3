/*
 * Runs, places and furnishes the program's modal dialogs. ShellDialog's constructor lays out an
 * empty Body above the button row, and ExecDialog shows the finished dialog. Its show event sizes
 * and centres it and, the first time only, wires labels, tab order and focus, so the fields must
 * be in Body by then. Histories hold code page 932 text and widgets hold QString, so the combo
 * helpers convert at each crossing.
 */
#include "qtbase/dialogbase.h"

#include <QApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <algorithm>

#include "qtbase/debugframe.h"
#include "uilogic/messagebox.h"
#include "qtbase/qttext.h"

std::function<void(QDialog*)> DialogDriver;

namespace {

QString T(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

int ExecDialog(QDialog& dialog) {
    if (DialogDriver) {
        // A driver that presses nothing must read as cancelled, also when the same dialog object
        // ended with OK in an earlier run.
        dialog.setResult(QDialog::Rejected);
        dialog.show();
        // Lets the pending show and layout events arrive before the driver looks at the dialog.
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

// Centres first, then pushes back onto the screen. A dialog 600 wide over a frame at 1700 of width
// 400 gets 1700 + (400 - 600) / 2 = 1600; on a 1920 screen 1600 + 600 is too far right, so x
// becomes 1320.
void CenteredPosition(int fl, int ft, int fw, int fh, int w, int h, int sw, int sh, int* x, int* y) {
    *x = fl + (fw - w) / 2;
    *y = ft + (fh - h) / 2;
    if (*x < 0) *x = 0;
    else if (*x + w > sw) *x = sw - w;
    if (*y < 0) *y = 0;
    else if (*y + h > sh) *y = sh - h;
}

void CenterOnFrame(QWidget* dialog) {
    QWidget* frame = MainFrame ? MainFrame->FrameWidget() : nullptr;
    // Without a main frame the dialog stays where the window system puts it.
    if (!frame) return;
    const QRect f = frame->frameGeometry();
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect(0, 0, 1920, 1080);
    int x = 0, y = 0;
    CenteredPosition(f.left(), f.top(), f.width(), f.height(), dialog->width(), dialog->height(), screen.width(),
                     screen.height(), &x, &y);
    dialog->move(x, y);
}

std::string FieldText(const QLineEdit* edit) { return Cp932FromQtText(edit->text()); }

void LimitCp932Bytes(QLineEdit* edit, int limit) {
    // Counts UTF-16 units, not bytes, so it is only a first bound; the handler below does the byte
    // count.
    edit->setMaxLength(limit);
    // Drops characters from the end until the code page 932 form fits: with a limit of 29, fifteen
    // double-byte characters (30 bytes) become fourteen (28). setText does not emit textEdited, so
    // the handler does not call itself.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, limit](const QString& text) {
        QString cut = text;
        while (!cut.isEmpty() && static_cast<int>(Cp932FromQtText(cut).size()) > limit) cut.chop(1);
        if (cut != text) edit->setText(cut);
    });
}

// The equal entry goes first, so re-entering a text in a full list pushes nothing else out. The
// loop then leaves at most 29 entries, and the insertion makes 30.
void AddHistoryText(std::vector<std::string>& history, const std::string& text) {
    std::erase(history, text);
    while (history.size() >= ComboHistorySize) history.erase(history.begin() + (ComboHistorySize - 1));
    history.insert(history.begin(), text);
}

void FillCombo(QComboBox* combo, const std::vector<std::string>& history) {
    // clear() also empties the edit field, so what the user typed is saved and put back.
    const QString current = combo->currentText();
    combo->clear();
    for (const std::string& s : history) combo->addItem(QtTextFromCp932(s));
    combo->setEditText(current);
}

void AddComboHistory(QComboBox* combo, std::vector<std::string>& history, std::string* text) {
    std::string entered = Cp932FromQtText(combo->currentText());
    if (entered.size() > FieldTextLimit) entered.resize(FieldTextLimit);
    *text = entered;
    AddHistoryText(history, entered);
    FillCombo(combo, history);
    // FillCombo put back the text as typed; this shows the text as stored, which may have been
    // cut.
    combo->setEditText(QtTextFromCp932(entered));
}

QComboBox* NewHistoryCombo(QWidget* parent, const std::vector<std::string>& history, int limit) {
    auto* combo = new QComboBox(parent);
    // Must come before LimitCp932Bytes, because lineEdit() is null until the box is editable.
    combo->setEditable(true);
    // Otherwise Enter in the field would add an item by itself, past the history's limit and
    // duplicate check.
    combo->setInsertPolicy(QComboBox::NoInsert);
    LimitCp932Bytes(combo->lineEdit(), limit);
    for (const std::string& s : history) combo->addItem(QtTextFromCp932(s));
    return combo;
}

// The base dialog ----------------------------------------------------------------------

DialogButtons MakeDialogButtons(QDialog* dialog, const char* okText) {
    // Only Cancel is connected here; the caller connects OK and Help. PrepareFocus recognises the
    // buttons by their object names, so these must not change alone.
    DialogButtons b{new QPushButton(T(okText), dialog), new QPushButton(T("ｷｬﾝｾﾙ"), dialog),
                    new QPushButton(T("ﾍﾙﾌﾟ(&H)"), dialog)};
    b.Ok->setObjectName("ok");
    b.Ok->setDefault(true);
    b.Cancel->setObjectName("cancel");
    b.Help->setObjectName("help");
    QObject::connect(b.Cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return b;
}

// The row has no parent yet; the layout it is added to takes ownership.
QHBoxLayout* DialogButtonRow(const DialogButtons& buttons) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton* b : {buttons.Ok, buttons.Cancel, buttons.Help}) row->addWidget(b);
    return row;
}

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
    // The lambda makes a virtual call at click time, so a derived dialog's CmOk runs and can keep
    // the dialog open by not calling accept.
    connect(buttons.Ok, &QPushButton::clicked, this, [this] { CmOk(); });
    connect(buttons.Help, &QPushButton::clicked, this, [this] { CmHelp(); });
}

void ShellDialog::CmHelp() { ShowHelpContext(HelpContext); }

namespace {

// The widget that follows a label in its layout row: the next item of a box
// layout, the cell to the right in a grid.
QWidget* WidgetAfter(QLayout* layout, QWidget* label) {
    if (!layout) return nullptr;
    const int index = layout->indexOf(label);
    if (index >= 0) {
        if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
            int row = 0, column = 0, rows = 0, columns = 0;
            grid->getItemPosition(index, &row, &column, &rows, &columns);
            // Steps over the label's whole span: a label in column 0 spanning two columns leads to
            // column 2. An empty cell gives null.
            QLayoutItem* next = grid->itemAtPosition(row, column + columns);
            return next ? next->widget() : nullptr;
        }
        QLayoutItem* next = layout->itemAt(index + 1);
        return next ? next->widget() : nullptr;
    }
    // The label is not directly in this layout, so the nested ones are searched depth first; items
    // that are no layout pass null and return at once.
    for (int i = 0; i < layout->count(); ++i)
        if (QWidget* w = WidgetAfter(layout->itemAt(i)->layout(), label)) return w;
    return nullptr;
}

bool TakesText(const QWidget* w) {
    // isVisibleTo asks whether the field will show once its window does; isVisible would still be
    // false while the dialog is being shown.
    if (!w->isEnabled() || !w->isVisibleTo(w->window()) || w->focusPolicy() == Qt::NoFocus) return false;
    if (auto* combo = qobject_cast<const QComboBox*>(w)) return combo->isEditable();
    // The line edit inside a combo box is refused, as the combo box itself stands for it.
    return qobject_cast<const QLineEdit*>(w) && !qobject_cast<const QComboBox*>(w->parentWidget());
}

}  // namespace

// A label's "&" letter moves to the field it names; the first field that
// takes text has the focus, and the buttons come last in the tab order, so
// that typing goes into the field and Enter presses OK.
void ShellDialog::PrepareFocus() {
    for (QLabel* label : findChildren<QLabel*>()) {
        // A buddy set by the dialog itself is kept. QLabel treats "&" as a shortcut mark only once
        // it has a buddy.
        if (label->buddy() || !label->text().contains('&')) continue;
        QWidget* field = WidgetAfter(label->parentWidget() ? label->parentWidget()->layout() : nullptr, label);
        if (field) label->setBuddy(field);
    }
    QList<QWidget*> chain, buttons;
    // The focus chain is a ring, so coming back to the dialog ends the walk.
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (w->window() != this || w->focusPolicy() == Qt::NoFocus) continue;
        const QString name = w->objectName();
        (name == "ok" || name == "cancel" || name == "help" ? buttons : chain).push_back(w);
    }
    chain += buttons;
    // setTabOrder links one pair at a time, so the pairs have to be set from front to back.
    for (qsizetype i = 1; i < chain.size(); ++i) setTabOrder(chain[i - 1], chain[i]);
    for (QWidget* w : chain)
        if (TakesText(w)) {
            w->setFocus(Qt::OtherFocusReason);
            break;
        }
}

void ShellDialog::showEvent(QShowEvent* e) {
    // The size must be final before centring, which reads width and height.
    adjustSize();
    CenterOnFrame(this);
    // Once only, so that showing the dialog again does not move the focus or undo a later tab
    // order.
    if (!FocusPrepared) {
        FocusPrepared = true;
        PrepareFocus();
    }
    QDialog::showEvent(e);
}

void DVListBox::keyPressEvent(QKeyEvent* e) {
    if (e->modifiers() & Qt::ControlModifier) {
        int key = 0;
        switch (e->key()) {
        case Qt::Key_R: key = Qt::Key_PageUp; break;
        case Qt::Key_C: key = Qt::Key_PageDown; break;
        case Qt::Key_E: key = Qt::Key_Up; break;
        case Qt::Key_X: key = Qt::Key_Down; break;
        default: break;
        }
        if (key) {
            // The replacement event carries no modifier, because Ctrl held with a movement key
            // would change what the list does. Returning afterwards also keeps Ctrl+C from
            // reaching the list as its copy key.
            QKeyEvent moved(QEvent::KeyPress, key, Qt::NoModifier);
            QListWidget::keyPressEvent(&moved);
            return;
        }
    }
    QListWidget::keyPressEvent(e);
}
