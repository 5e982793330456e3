/*
 * Lets the user pick one module name from a list and returns the choice in the upper half of
 * GuiRequest.Arg0. The constructor reads the entry count from the lower half and the row to
 * preselect from the upper half, then marks the upper half as none. Only CmOk stores a row there,
 * so leaving the dialog by another way reports no choice.
 */
#include "windows/moduledialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstring>

#include "core/guiprotocol.h"
#include "hostlib/codeops.h"
#include "uilogic/messagebox.h"
#include "qtbase/qttext.h"
#include "qtbase/dialogbase.h"

namespace {
constexpr uint32_t ModuleDialogHelp = 1073;
constexpr uint32_t NoModule = 0xFFFF;
}

ModuleDialog::ModuleDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("ModuleDialog");
    setWindowTitle(QString::fromUtf8("ﾓｼﾞｭｰﾙ"));
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(new QLabel(QString::fromUtf8("ﾓｼﾞｭｰﾙ名(&M)")));
    ModuleList = new DVListBox(this);
    ModuleList->setMinimumSize(240, 200);
    outer->addWidget(ModuleList);
    const DialogButtons buttons = MakeDialogButtons(this);
    outer->addLayout(DialogButtonRow(buttons));
    connect(buttons.Ok, &QPushButton::clicked, this, [this] { CmOk(); });
    connect(buttons.Help, &QPushButton::clicked, this, [this] { CmHelp(); });
    connect(ModuleList, &QListWidget::itemDoubleClicked, this, [this] { CmOk(); });

    const uint32_t count = GuiRequest.Arg0 & 0xFFFF;
    for (const std::string& name : ModuleDialogNames(count)) ModuleList->addItem(QtTextFromCp932(name.c_str()));
    ModuleList->setCurrentRow(static_cast<int>(GuiRequest.Arg0 >> 16));
    // Must come after both halves are read, since it overwrites the upper one: 5 names with row 2
    // current turn 0x00020005 into 0xFFFF0005.
    GuiRequest.Arg0 = (GuiRequest.Arg0 & 0xFFFF) | NoModule << 16;
}

void ModuleDialog::CmOk() {
    const int row = ModuleList->currentRow();
    // Without a current row the list reports -1, which becomes 0xFFFF and not a row number.
    const uint32_t chosen = row < 0 ? NoModule : static_cast<uint32_t>(row);
    GuiRequest.Arg0 = (GuiRequest.Arg0 & 0xFFFF) | chosen << 16;
    accept();
}

void ModuleDialog::CmHelp() { ShowHelpContext(ModuleDialogHelp); }

void ModuleDialog::showEvent(QShowEvent* e) {
    adjustSize();
    CenterOnFrame(this);
    QDialog::showEvent(e);
}

void RunModuleDialog(QWidget* parent) {
    ModuleDialog dialog(parent);
    ExecDialog(dialog);
}
