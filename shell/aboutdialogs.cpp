#include "shell/aboutdialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "base/strings.h"
#include "shell/dialogtexts.h"
#include "qtbase/qttext.h"
#include "qtbase/dialogbase.h"

std::string* FileLoadAnswer = nullptr;

namespace {
constexpr uint16_t OutFilterString = 900, ElfFilterString = 901;
constexpr uint32_t LoadDialogHelp = 1034;
}

TAboutDlg::TAboutDlg(QWidget* parent, DVVer* version) : QDialog(parent) {
    setObjectName("AboutDialog");
    setWindowTitle(QString::fromUtf8("DELVAROについて"));
    auto* outer = new QHBoxLayout(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    outer->addWidget(icon);
    auto* texts = new QVBoxLayout;
    Product = new QLabel(QString::fromUtf8("DELVARO"), this);
    Version = new QLabel(QString::fromUtf8("Version"), this);
    Legal = new QLabel(QString::fromUtf8("Copyright"), this);
    texts->addWidget(Product);
    texts->addWidget(Version);
    texts->addWidget(Legal);
    auto* ok = new QPushButton(QString::fromUtf8("了解"), this);
    ok->setObjectName("ok");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    texts->addWidget(ok, 0, Qt::AlignRight);
    outer->addLayout(texts);
    // Read only within the constructor, so neither the caller's block nor this local one has to
    // outlive it. A getter that returns false leaves the label's default text.
    DVVer own;
    DVVer& v = version ? *version : own;
    const char* text = nullptr;
    auto limited = [](const char* t) { return QtTextFromCp932(std::string(t).substr(0, 255)); };
    if (v.GetProductName(&text)) Product->setText(limited(text));
    if (v.GetFileVersion(&text)) Version->setText(limited(text));
    if (v.GetLegalCopyright(&text)) Legal->setText(limited(text));
}

void TAboutDlg::showEvent(QShowEvent* e) {
    // Fitted first, because centring depends on the final size, which the texts decide.
    adjustSize();
    CenterOnFrame(this);
    QDialog::showEvent(e);
}

std::string LoadFilterText(bool elfFiles) {
    std::string filter = LoadString(elfFiles ? ElfFilterString : OutFilterString);
    if (filter.size() > 255) filter.resize(255);
    return filter;
}

// Takes the text before the first bar as the name and the text up to the second bar as the
// patterns. "Load (*.OUT;*.ABS)|*.OUT;*.ABS||" becomes "Load (*.OUT *.ABS *.out *.abs)". Without a
// bar the whole text comes back, only converted.
QString QtFilterOf(const std::string& filter) {
    const size_t bar = filter.find('|');
    QString name = QtTextFromCp932(filter.substr(0, bar));
    if (bar == std::string::npos) return name;
    const size_t end = filter.find('|', bar + 1);
    QString patterns = QtTextFromCp932(filter.substr(bar + 1, end == std::string::npos ? std::string::npos : end - bar - 1));
    patterns.replace(';', ' ');
    // The name's own pattern list is dropped, as the result gets a new one.
    const int open = name.indexOf('(');
    if (open >= 0) name = name.left(open).trimmed();
    // Both cases of the extensions: the file names of a Linux disk keep theirs.
    return QString("%1 (%2 %3)").arg(name, patterns, patterns.toLower());
}

std::string TFileLoadDVDialog(QWidget* parent, const std::string& filter, const std::string& directory) {
    if (FileLoadAnswer) return *FileLoadAnswer;
    QFileDialog dialog(parent, QString(), QtTextFromCp932(directory), QtFilterOf(filter));
    // Today's tool chains name their programs .elf whatever the kind, and a
    // program may have no extension at all: the ELF filter and all files
    // are offered after the kind's own.
    QStringList filters{QtFilterOf(filter)};
    const QString elf = QtFilterOf(LoadString(ElfFilterString));
    // When the caller's filter is already the ELF one, it must not be listed twice.
    if (!filters.contains(elf)) filters << elf;
    filters << QString::fromUtf8("すべてのﾌｧｲﾙ (*)");
    // Replaces the single filter given to the constructor.
    dialog.setNameFilters(filters);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setObjectName("LoadDialog");
    UseProgramFileColumns(&dialog);
    dialog.setWindowTitle(QString::fromUtf8("開く"));
    AddHelpButton(&dialog, LoadDialogHelp);
    dialog.adjustSize();
    CenterOnFrame(&dialog);
    if (ExecDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return Cp932FromQtText(dialog.selectedFiles().front());
}
