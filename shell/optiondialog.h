// The one dialog behind every hardware settings dialog: given a resource
// number, a help context and an option-item table, it writes each item's
// variable into its control when it opens, keeps dependent controls enabled
// or disabled, calls the settings procedure back for its callback items, and
// reads every control back into the variables on OK.
//
// The controls come from the table itself, laid out by a small template of
// our own per resource (caption, and the labels and kinds of the controls
// that the table does not name): check boxes for flags and optional values,
// radio buttons grouped by their variable, one combo box per variable of
// combo entries, an edit for each value, a check box or combo box for each
// callback control.
#pragma once
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <cstdint>
#include <map>
#include <vector>

#include "target/optiontable.h"

// The restart pass of ShowItems (a callback re-pointed the table) runs at
// most this many times in one show.
constexpr int OptionShowRestartLimit = 8;

class TOptDialog : public QDialog {
public:
    TOptDialog(QWidget* parent, uint16_t resource, uint16_t help, uint32_t count, OptionItem* table);
    ~TOptDialog() override;

    uint16_t Resource, HelpContext;
    uint32_t Count;
    OptionItem* Table;
    // The control of each item (null: none), and of each control id.
    std::vector<QWidget*> ItemControls;
    std::map<uint16_t, QWidget*> ControlsById;
    std::map<uint16_t, QLabel*> LabelsById;
    int RestartsLastShow = 0;

    void ShowItems(int refresh);
    // 1 on success; 0 after the error status was shown.
    int CollectItems(uint16_t finalControl);
    void EnableDependentItems(int index);
    void ItemNotified(int index, int notification);
    void CmOk();
    // The control of an id (callback procedures name their controls so).
    QWidget* Control(uint16_t id) const;

private:
    void Build();
    bool Updating = false;
};

// The shell's RunOptionDialog: clears the error flag and the emulator error
// text, runs the dialog over the main frame; 1 OK, 0 Cancel.
int RunTableOptionDialog(void* parent, uint16_t resource, uint32_t count, OptionItem* table, SettingsProc proc);
// The dialog services and the runner put in place for the settings procedures.
void InstallOptionDialog();
// The help context of a settings dialog resource (0 unknown).
uint16_t OptionDialogHelp(uint16_t resource);
