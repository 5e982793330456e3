// The module dialog of request 2: the module names in the order the core
// sorted them, the current module preselected; the chosen entry goes back in
// the upper half of the request's first argument (0xFFFF: none).
#pragma once
#include <QDialog>

#include "qtbase/dialogbase.h"

class ModuleDialog : public QDialog {
public:
    explicit ModuleDialog(QWidget* parent);
    DVListBox* ModuleList;
    void CmOk();
    void CmHelp();

protected:
    void showEvent(QShowEvent* e) override;
};

// Serves request 2 (built, run modally over the main window, deleted).
void RunModuleDialog(QWidget* parent);
