/*
 * Puts up a modal edit for one register and a progress dialog that runs without a modal loop. At
 * most one progress dialog exists, held in OpenDialog; percent and text updates do nothing while
 * there is none. As no loop of its own serves it, PumpProgressMessages has to be called during a
 * transfer for the window to repaint and for Escape to arrive. Cancelling only notifies the
 * engine, and the dialog stays until CloseProgressDialog.
 */
#include "shell/hostdialogs.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QVBoxLayout>
#include <cstdio>

#include "hostlib/engineops.h"
#include "hostlib/enginereads.h"
#include "hostlib/enginewrites.h"
#include "hostlib/frameops.h"
#include "resources/messages.h"
#include "qtbase/qttext.h"
#include "qtbase/dialogbase.h"
#include "windows/dvwindow.h"

namespace {

constexpr uint32_t RegisterDialogHelp = 116;

class RegisterValueDialog : public ShellDialog {
public:
    RegisterValueDialog(QWidget* parent, int row, const char* label)
        : ShellDialog(parent, "ﾚｼﾞｽﾀの設定", RegisterDialogHelp), Row(row) {
        auto* group = new QGroupBox(QtTextFromCp932(label), this);
        auto* inside = new QVBoxLayout(group);
        Entry = new QLineEdit(group);
        // Set before the text goes in, so the limit holds for the initial value as well as for
        // typing.
        Entry->setMaxLength(RegisterEditLimit);
        inside->addWidget(Entry);
        Body->addWidget(group);
        Entry->setText(QtTextFromCp932(RegisterRowText(Row)));
        Entry->selectAll();
        Entry->setFocus();
    }
    void CmOk() override {
        // A value that is no register value keeps the dialog open with the
        // data error, as the other edits do; nothing is written.
        if (!SetRegisterRowText(Row, Cp932FromQtText(Entry->text()))) {
            ClearParseError();
            ShowStatusMessage(MsgBadData);
            Entry->selectAll();
            Entry->setFocus();
            return;
        }
        accept();
    }
    int Row;
    QLineEdit* Entry;
};

ProgressDialog* OpenDialog = nullptr;

}  // namespace

// By the time this returns 1, CmOk has already written the register; the caller has nothing left
// to store.
int RunRegisterValueDialog(int row, const char* label) {
    RegisterValueDialog dialog(MainFrame ? MainFrame->FrameWidget() : nullptr, row, label);
    return ExecDialog(dialog) == 1 ? 1 : 0;
}

ProgressDialog::ProgressDialog(QWidget* parent) : QDialog(parent) {
    auto* layout = new QVBoxLayout(this);
    Bar = new QProgressBar(this);
    Bar->setRange(0, 100);
    Bar->setTextVisible(false);
    Line = new QLabel(QStringLiteral("0 %"), this);
    layout->addWidget(Bar);
    layout->addWidget(Line);
    setMinimumWidth(280);
}

// Returning here keeps Escape from the base class, which would call reject and cancel a second
// time.
void ProgressDialog::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        CancelTransfer();
        return;
    }
    QDialog::keyPressEvent(e);
}

// Closing the dialog by its frame cancels the transfer too; the core closes it.
void ProgressDialog::reject() { CancelTransfer(); }

// A dialog still open is replaced. The closing call comes first because it also marks the dialog
// closed, which would undo the mark set below.
int OpenProgressDialog(const char* caption) {
    CloseProgressDialog();
    OpenDialog = new ProgressDialog(MainFrame ? MainFrame->FrameWidget() : nullptr);
    OpenDialog->setWindowTitle(QtTextFromCp932(caption));
    OpenDialog->show();
    CenterOnFrame(OpenDialog);
    MarkProgressDialogOpen();
    PumpProgressMessages();
    return 1;
}

// The bar ignores a value outside 0 to 100, while the line prints whatever number comes. Even the
// longest int with " %" takes 14 bytes with its terminator.
void SetProgressPercent(int percent) {
    if (!OpenDialog) return;
    OpenDialog->Bar->setValue(percent);
    char text[16];
    std::snprintf(text, sizeof text, "%d %%", percent);
    OpenDialog->Line->setText(QString::fromLatin1(text));
}

// The text takes the place of the percentage in the line, so only the bar still shows the
// progress.
void SetProgressText(const char* text) {
    if (!OpenDialog) return;
    OpenDialog->Line->setText(QtTextFromCp932(text));
    OpenDialog->Bar->setValue(ProgressPercentShown());
}

// The dialog is deleted at once, not through the event loop, so this must not run inside one of
// its own event handlers.
void CloseProgressDialog() {
    if (OpenDialog) {
        OpenDialog->hide();
        delete OpenDialog;
        OpenDialog = nullptr;
    }
    MarkProgressDialogClosed();
}

// Handles pending events for about 10 ms at most. User input is included, so handlers of other
// windows may run before this returns.
void PumpProgressMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); }
