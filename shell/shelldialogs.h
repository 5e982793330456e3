// The small modal dialogs of the shell and the debugger windows, and the two
// routines every dialog uses: CenterOnFrame places a dialog over the main
// frame, AddComboHistory keeps a combo box's list of earlier entries (at most
// 30, newest first, no duplicates). Text fields count their limit in code
// page 932 bytes (a double-byte character counts two).
#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <functional>
#include <string>
#include <vector>

#include "shell/projectfile.h"

class TDVWindow;

// The combo-box histories of the frame.
extern std::vector<std::string> WatchStringHistory;
extern std::vector<std::string> BreakPointHistory;
constexpr int ComboHistorySize = 30;
constexpr int FieldTextLimit = 29;            // bytes an edit or combo box takes
constexpr int BreakCommandTextLimit = 126;
constexpr int BreakPointTextLimit = 127;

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

// The break-point text: address, count and command joined by commas (no
// trailing comma without a command), cut after 127 bytes.
std::string BreakPointText(const std::string& address, const std::string& count, const std::string& command);
// A colour scroll bar's value after a scroll code, kept within 0..255.
enum ColourScrollCode { ScrollLineUp, ScrollLineDown, ScrollPageUp, ScrollPageDown, ScrollThumb, ScrollTop, ScrollBottom, ScrollOther };
int ColourScrollValue(int value, ColourScrollCode code, int thumb);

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

// 108 "各種状態の設定": the symbol case check box; the mode buttons disabled.
class TOptDlg : public ShellDialog {
public:
    explicit TOptDlg(QWidget* parent);
    QCheckBox* CaseCheck;
    void CmOk() override;
};

// 116 "ﾌﾞﾚｰｸﾎﾟｲﾝﾄの設定": the address history, pass count and command; OK
// sends the text to the break-point service and stays open on an error.
class BreakPointDialog : public ShellDialog {
public:
    explicit BreakPointDialog(QWidget* parent);
    QComboBox* Address;
    QLineEdit* Count;
    QLineEdit* Command;
    std::string SentText;
    void CmOk() override;
};

// 107 "文字列検索": the find history and the direction.
class FindDialog : public ShellDialog {
public:
    FindDialog(QWidget* parent, TDVWindow* owner, std::string* pattern);
    TDVWindow* SearchOwner;
    std::string* PatternBuffer;
    QComboBox* Text;
    QRadioButton* Up;
    QRadioButton* Down;
    void CmOk() override;
};
// The find dialog as the windows' find hook.
bool RunShellFindDialog(TDVWindow* owner, std::string* pattern);

// 114 line number or address; 118 frame number; 115 inspect or watch.
class CodeLineDialog : public ShellDialog {
public:
    explicit CodeLineDialog(QWidget* parent);
    QLineEdit* Entry;
    void CmOk() override;
};
class HistFadrDialog : public ShellDialog {
public:
    HistFadrDialog(QWidget* parent, uint32_t* frameResult);
    QLineEdit* Entry;
    uint32_t* FrameResult;
    void CmOk() override;
};
class InsWatchString : public ShellDialog {
public:
    InsWatchString(QWidget* parent, uint32_t mode, std::string* result);
    uint32_t DialogMode;
    std::string* ResultText;
    QComboBox* Text;
    void CmOk() override;
    void reject() override;
};

// 113 command history or symbol list of request 12: the entries come from
// the core one by one.
class HistSymExtDialog : public ShellDialog {
public:
    explicit HistSymExtDialog(QWidget* parent);
    QListWidget* List;
    void CmOk() override;
    void reject() override;
};

// 106 "色設定": a working copy of the layouts' colours.
class SetupColorDialog : public ShellDialog {
public:
    explicit SetupColorDialog(QWidget* parent);
    WinLayoutRec WorkLayouts[15];
    uint16_t ColourValue[3];
    uint16_t EditColour = 0;
    uint16_t EditKind = 12;   // WindowKind; the constructor starts it at the active window
    QListWidget* List;
    // Per colour channel (red, green, blue): a slider and the value, 0..255.
    QSlider* Bars[3];
    QSpinBox* Values[3];
    QWidget* Sample;
    void SelectEntry(int entry);
    void Scroll(int bar, ColourScrollCode code, int thumb = 0);
    // A channel of the edited colour takes a value (kept within 0..255).
    void SetColourChannel(int bar, int value);
    void CmOk() override;

private:
    void ShowBars();
};
