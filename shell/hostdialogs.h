// The dialogs the engine itself runs in the windowed program: the value of
// one register (the register window's edit, mode 4 of the register access)
// and the progress of a load started from the load dialog.
#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QProgressBar;

// "ﾚｼﾞｽﾀの設定": the register's label over an edit field holding its value
// in hexadecimal. OK hands the text to the register access, which parses it
// into the register image; 1 for OK.
int RunRegisterValueDialog(int row, const char* label);

// The progress dialog (resource 200): the bar and the text line under it.
// ESC cancels the transfer; the dialog goes when the core closes it.
class ProgressDialog : public QDialog {
public:
    explicit ProgressDialog(QWidget* parent);
    QProgressBar* Bar;
    QLabel* Line;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void reject() override;
};

// The progress dialog's entries for the engine (base/hosthooks.h).
int OpenProgressDialog(const char* caption);
void SetProgressPercent(int percent);
void SetProgressText(const char* text);
void CloseProgressDialog();
void PumpProgressMessages();
