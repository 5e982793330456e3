// The small modal dialogs of the debugger windows: the options, a break
// point, find, a line or address, a frame number, an inspect or watch text,
// and the command history or symbol list.
#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <cstdint>
#include <string>
#include <vector>

#include "qtbase/dialogbase.h"

class TDVWindow;

// The combo-box histories of the frame.
extern std::vector<std::string> WatchStringHistory;
extern std::vector<std::string> BreakPointHistory;
constexpr int BreakCommandTextLimit = 126;
constexpr int BreakPointTextLimit = 127;

// The break-point text: address, count and command joined by commas (no
// trailing comma without a command), cut after 127 bytes.
std::string BreakPointText(const std::string& address, const std::string& count, const std::string& command);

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
    DVListBox* List;
    void CmOk() override;
    void reject() override;
};
