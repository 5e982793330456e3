// The tool-bar set-up dialog: every command that can have a button in one
// list, the tool-bar definition in another; entries are added, deleted and
// moved, the default set restored, and OK writes the definition back into
// the project values' tool-bar list.
#pragma once
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <vector>

#include "qtbase/dialogbase.h"
#include "uilogic/toolbarlists.h"

// The separator's text by the language flag.
QString SeparatorText();

class TCustomDialog : public QDialog {
public:
    explicit TCustomDialog(QWidget* parent);
    DVListBox* AllButtonsList;
    DVListBox* ToolBarListBox;
    QPushButton* AddButton, *DeleteButton, *UpButton, *DownButton;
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
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void ShowDefinition();
    // The description line: the entry's long hint.
    void Describe(QListWidgetItem* item);
    void UpdateButtons();
};
