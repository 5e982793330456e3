// The tool-bar set-up dialog: every command that can have a button in one
// list, the tool-bar definition in another; entries are added, deleted and
// moved, the default set restored, and OK writes the definition back into
// the project values' tool-bar list. Also the list box with the WordStar
// paging keys that other dialogs use.
#pragma once
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <vector>

// The editing of the definition list, without the dialog. Selection -1: none.
struct ToolBarEditor {
    std::vector<int> Entries;
    int Selection = -1;
    // Inserts after the selection (appends without one); refused at 63 entries.
    bool Add(int command);
    // Refused for the last remaining entry or without a selection.
    bool Delete();
    bool Up();
    bool Down();
    void Reset();
};

// The separator's text by the language flag.
QString SeparatorText();

// A list box with the WordStar keys: Ctrl+R page up, Ctrl+C page down,
// Ctrl+E up, Ctrl+X down.
class DVListBox : public QListWidget {
public:
    explicit DVListBox(QWidget* parent) : QListWidget(parent) {}

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

class TCustomDialog : public QDialog {
public:
    explicit TCustomDialog(QWidget* parent);
    DVListBox* AllButtonsList;
    DVListBox* ToolBarListBox;
    QPushButton *AddButton, *DeleteButton, *UpButton, *DownButton;
    QLabel* DescriptionText;
    ToolBarEditor Editor;

    void CmAdd();
    void CmDelete();
    void CmUp();
    void CmDown();
    void CmReset();
    void CmOk();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void ShowDefinition();
    void UpdateButtons();
};
