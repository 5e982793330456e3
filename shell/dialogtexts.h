// The texts of the platform's own dialogs (the file and font choosers, the
// buttons of its boxes) in the program's words, and the Help button that the
// program's load and font dialogs carry.
#pragma once
#include <QDialog>
#include <QString>
#include <cstdint>

class QFileDialog;
class QFileInfo;

// Puts the program's words in place of the platform's for the file and font
// dialogs and the standard buttons; once per application.
void InstallDialogTexts();

// Adds "ﾍﾙﾌﾟ(&H)" (object name "help") to the button row of a dialog of the
// platform, opening the help context; null when the dialog has no button row.
QPushButton* AddHelpButton(QDialog* dialog, uint32_t helpContext);

// The file dialogs' columns in the program's words: the platform's model
// writes a file's size and date in the system's language and its type from
// the system's type names. Here the size reads "587 ﾊﾞｲﾄ" or "1.19 KB", the
// date "2026/12/17 18:42", the type "ELF ﾌｧｲﾙ" (a folder "ﾌｫﾙﾀﾞ").
void UseProgramFileColumns(QFileDialog* dialog);
QString FileSizeText(qint64 bytes);
QString FileTypeText(const QFileInfo& info);
