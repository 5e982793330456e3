// The about box (the program's name, version and legal notice from its own
// version block) and the program-file open dialog of the load command; both
// centred over the main frame.
#pragma once
#include <QDialog>
#include <QLabel>
#include <string>

#include "uilogic/version.h"

class TAboutDlg : public QDialog {
public:
    // Without a version block the program's own is read.
    explicit TAboutDlg(QWidget* parent, DVVer* version = nullptr);
    QLabel* Product;
    QLabel* Version;
    QLabel* Legal;

protected:
    void showEvent(QShowEvent* e) override;
};

// The load dialog's filter: the ELF filter when the tool chain's program files
// are ELF files (ProgramFilesAreElf), else the .OUT one.
std::string LoadFilterText(bool elfFiles);
// "name (*.A;*.B)|*.A;*.B||" as the Qt filter "name (*.A *.B)".
QString QtFilterOf(const std::string& filter);

// Runs the open dialog; the chosen file (code page 932) or empty when cancelled.
// A test sets FileLoadAnswer: it is taken instead, without a dialog.
extern std::string* FileLoadAnswer;
std::string TFileLoadDVDialog(QWidget* parent, const std::string& filter, const std::string& directory);
