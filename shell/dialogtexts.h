// The texts of the platform's own dialogs (the file and font choosers, the
// buttons of its boxes) in the program's words, and the Help button that the
// program's load and font dialogs carry.
#pragma once
#include <QDialog>
#include <cstdint>

// Puts the program's words in place of the platform's for the file and font
// dialogs and the standard buttons; once per application.
void InstallDialogTexts();

// Adds "ﾍﾙﾌﾟ(&H)" (object name "help") to the button row of a dialog of the
// platform, opening the help context; null when the dialog has no button row.
QPushButton* AddHelpButton(QDialog* dialog, uint32_t helpContext);
