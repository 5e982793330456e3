// What every dialog of the windowed program is built on: CenterOnFrame
// places a dialog over the main frame, AddComboHistory keeps a combo box's
// list of earlier entries (at most 30, newest first, no duplicates), ExecDialog
// runs one modally (or hands it to a test's driver), and ShellDialog is the
// dialog with OK, Cancel and Help. Text fields count their limit in code
// page 932 bytes (a double-byte character counts two).
#pragma once
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

constexpr int ComboHistorySize = 30;
constexpr int FieldTextLimit = 29;            // bytes an edit or combo box takes

// Runs a dialog modally. A test sets DialogDriver: the dialog is shown and
// handed to it instead (it presses the buttons), and the result is what the
// dialog ended with. On the offscreen platform without a driver a dialog ends
// at once as cancelled.
extern std::function<void(QDialog*)> DialogDriver;
int ExecDialog(QDialog& dialog);

// The OK, Cancel and Help buttons of a dialog (object names "ok", "cancel"
// and "help"; OK is the default button, Cancel rejects the dialog), and the
// row that puts them at the right of its foot.
struct DialogButtons {
    QPushButton* Ok;
    QPushButton* Cancel;
    QPushButton* Help;
};
DialogButtons MakeDialogButtons(QDialog* dialog, const char* okText = "了解");
QHBoxLayout* DialogButtonRow(const DialogButtons& buttons);

// Where a window of w x h goes over the frame rectangle, kept on the screen.
void CenteredPosition(int frameLeft, int frameTop, int frameWidth, int frameHeight, int w, int h, int screenWidth,
                      int screenHeight, int* x, int* y);
void CenterOnFrame(QWidget* dialog);

// The text of an edit limited to `limit` code page 932 bytes.
void LimitCp932Bytes(QLineEdit* edit, int limit);
std::string FieldText(const QLineEdit* edit);

// A history list with the text entered: an equal entry moved to the top, at
// most 30 entries.
void AddHistoryText(std::vector<std::string>& history, const std::string& text);
// The combo box's text into `text` and the history, and the list refilled.
void AddComboHistory(QComboBox* combo, std::vector<std::string>& history, std::string* text);
void FillCombo(QComboBox* combo, const std::vector<std::string>& history);
QComboBox* NewHistoryCombo(QWidget* parent, const std::vector<std::string>& history, int limit = FieldTextLimit);

// A dialog with OK, Cancel and Help (commands 1, 2 and 9), centred over the
// frame when it is shown.
class ShellDialog : public QDialog {
public:
    ShellDialog(QWidget* parent, const char* captionUtf8, uint32_t helpContext, const char* okTextUtf8 = "了解");
    uint32_t HelpContext;
    QVBoxLayout* Body;
    virtual void CmOk() { accept(); }
    void CmHelp();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void PrepareFocus();
    bool FocusPrepared = false;
};

// A list box with the WordStar keys: Ctrl+R page up, Ctrl+C page down,
// Ctrl+E up, Ctrl+X down.
class DVListBox : public QListWidget {
public:
    explicit DVListBox(QWidget* parent) : QListWidget(parent) {}

protected:
    void keyPressEvent(QKeyEvent* e) override;
};
