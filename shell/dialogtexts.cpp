/*
 * Rewords Qt's own dialogs along two separate paths. A translator installed on the application
 * answers Qt's text lookups from a fixed table, which covers labels, buttons and column headings.
 * The cells of a file dialog are not lookups but model data, so a delegate set on each dialog
 * rewrites them as they are drawn, with FileSizeText and FileTypeText supplying the words. The
 * translator is installed once for the application, while the delegate and the Help button have to
 * be added to every dialog that needs them.
 */
#include "shell/dialogtexts.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTranslator>
#include <QTreeView>
#include <algorithm>
#include <cstring>

#include "uilogic/messagebox.h"

namespace {

// One lookup key and its answer. Context and source are compared byte for byte, ampersands
// included, so "Open" and "&Open" need a row each.
struct DialogText {
    const char* Context;
    const char* Source;
    const char* Text;   // UTF-8
};

// The same source may stand under several contexts with different words: "Open" becomes 開く(&O) as
// a standard button but plain 開く in the file dialog. A source has to be spelled exactly as Qt
// spells it, since a row that Qt does not ask for has no effect.
constexpr DialogText DialogTexts[] = {
    // The standard buttons.
    {"QPlatformTheme", "OK", "了解"},
    {"QPlatformTheme", "Cancel", "ｷｬﾝｾﾙ"},
    {"QPlatformTheme", "Help", "ﾍﾙﾌﾟ(&H)"},
    {"QPlatformTheme", "Open", "開く(&O)"},
    {"QPlatformTheme", "Close", "閉じる"},
    // The file dialog of the load command.
    {"QFileDialog", "Open", "開く"},
    {"QFileDialog", "&Open", "開く(&O)"},
    {"QFileDialog", "Look in:", "ﾌｧｲﾙの場所:"},
    {"QFileDialog", "File &name:", "ﾌｧｲﾙ名(&N):"},
    {"QFileDialog", "Files of type:", "ﾌｧｲﾙの種類:"},
    {"QFileDialog", "Back", "戻る"},
    {"QFileDialog", "Go back", "戻る"},
    {"QFileDialog", "Forward", "進む"},
    {"QFileDialog", "Go forward", "進む"},
    {"QFileDialog", "Parent Directory", "1つ上のﾌｫﾙﾀﾞへ"},
    {"QFileDialog", "Go to the parent directory", "1つ上のﾌｫﾙﾀﾞへ"},
    {"QFileDialog", "Create New Folder", "新しいﾌｫﾙﾀﾞの作成"},
    {"QFileDialog", "Create a New Folder", "新しいﾌｫﾙﾀﾞの作成"},
    {"QFileDialog", "List View", "一覧"},
    {"QFileDialog", "Change to list view mode", "一覧"},
    {"QFileDialog", "Detail View", "詳細"},
    {"QFileDialog", "Change to detail view mode", "詳細"},
    {"QFileDialog", "&New Folder", "新しいﾌｫﾙﾀﾞ(&N)"},
    {"QFileDialog", "&Delete", "削除(&D)"},
    {"QFileDialog", "&Rename", "名前の変更(&R)"},
    {"QFileDialog", "Show &hidden files", "隠しﾌｧｲﾙを表示(&H)"},
    {"QFileDialog", "All Files (*)", "すべてのﾌｧｲﾙ (*)"},
    {"QFileSystemModel", "Name", "名前"},
    {"QFileSystemModel", "Size", "ｻｲｽﾞ"},
    {"QFileSystemModel", "Type", "種類"},
    {"QFileSystemModel", "Date Modified", "更新日時"},
    {"QFileSystemModel", "Computer", "ｺﾝﾋﾟｭｰﾀ"},
    {"QFileSystemModel", "Kind", "種類"},
    // The memo's save-elsewhere dialog.
    {"QFileDialog", "Save", "保存"},
    {"QFileDialog", "&Save", "保存(&S)"},
    {"QFileDialog", "Save As", "名前を付けて保存"},
    {"QFileDialog", "&Choose", "選択(&C)"},
    {"QPlatformTheme", "Save", "保存(&S)"},
    // The type column of both.
    {"QAbstractFileIconProvider", "Folder", "ﾌｫﾙﾀﾞ"},
    {"QAbstractFileIconProvider", "Drive", "ﾄﾞﾗｲﾌﾞ"},
    {"QAbstractFileIconProvider", "File", "ﾌｧｲﾙ"},
    {"QAbstractFileIconProvider", "%1 File", "%1 ﾌｧｲﾙ"},
    // The font dialog.
    {"QFontDialog", "Select Font", "ﾌｫﾝﾄの指定"},
    {"QFontDialog", "&Font", "ﾌｫﾝﾄ名(&F):"},
    {"QFontDialog", "Font st&yle", "ｽﾀｲﾙ(&Y):"},
    {"QFontDialog", "&Size", "ｻｲｽﾞ(&S):"},
    {"QFontDialog", "Effects", "文字飾り"},
    {"QFontDialog", "Stri&keout", "取り消し線(&K)"},
    {"QFontDialog", "&Underline", "下線(&U)"},
    {"QFontDialog", "Sample", "ｻﾝﾌﾟﾙ"},
    {"QFontDialog", "Wr&iting System", "文字ｾｯﾄ(&R):"},
    {"QFontDatabase", "Any", "すべて"},
    {"QFontDatabase", "Japanese", "日本語"},
    {"QFontDatabase", "Latin", "欧文"},
    {"QFontDatabase", "Normal", "標準"},
    {"QFontDatabase", "Bold", "太字"},
    {"QFontDatabase", "Italic", "斜体"},
    {"QFontDatabase", "Oblique", "斜体"},
};

// Answers from the table in memory; no translation file is loaded into it.
class DialogTranslator : public QTranslator {
public:
    using QTranslator::QTranslator;
    // The disambiguation and plural arguments are ignored, so texts that differ only in these get
    // the same answer.
    QString translate(const char* context, const char* source, const char*, int) const override {
        if (!context || !source) return {};
        for (const DialogText& t : DialogTexts)
            if (std::strcmp(t.Context, context) == 0 && std::strcmp(t.Source, source) == 0)
                return QString::fromUtf8(t.Text);
        // A null string means "not known here": Qt goes on to the next translator and at last
        // shows the source text itself.
        return {};
    }
    // With no file loaded the base class would report itself empty, and Qt then leaves out the
    // language-change event when the translator is installed.
    bool isEmpty() const override { return false; }
};

// The columns of a file dialog's model: name, size, type, date.
enum FileColumn { FileSizeColumn = 1, FileTypeColumn = 2, FileDateColumn = 3 };

// Changes only the text a cell displays; the model's data stays as it is, so sorting still goes by
// the real sizes and dates.
class FileColumnsDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        // The base call comes first because it fills in the model's own text, which would
        // otherwise overwrite the texts set below.
        QStyledItemDelegate::initStyleOption(option, index);
        // An index from another kind of model gives null here, and the cell keeps the text of the
        // base class.
        const auto* model = qobject_cast<const QFileSystemModel*>(index.model());
        if (!model) return;
        // A folder's size cell is left with what the model gives, and so is the name column.
        if (index.column() == FileSizeColumn && !model->isDir(index)) option->text = FileSizeText(model->size(index));
        else if (index.column() == FileTypeColumn) option->text = FileTypeText(model->fileInfo(index));
        else if (index.column() == FileDateColumn)
            option->text = model->lastModified(index).toString(QStringLiteral("yyyy/MM/dd HH:mm"));
    }
};

}  // namespace

// Counts below 1024 are written out in bytes; from there on the units are powers of 1024 with two
// decimals, so 1023 gives "1023 ﾊﾞｲﾄ" and 1536 gives "1.50 KB".
QString FileSizeText(qint64 bytes) {
    if (bytes < 1024) return QString::number(bytes) + QString::fromUtf8(" ﾊﾞｲﾄ");
    // The locale is named outright so that the number format does not follow the user's settings.
    return QLocale(QLocale::Japanese, QLocale::Japan).formattedDataSize(bytes, 2, QLocale::DataSizeTraditionalFormat);
}

// The folder test comes first, since a folder's name may contain a dot too. Only the part after
// the last dot counts: "a.tar.gz" gives "GZ ﾌｧｲﾙ", and "makefile", with no dot, gives plain
// "ﾌｧｲﾙ".
QString FileTypeText(const QFileInfo& info) {
    if (info.isDir()) return QString::fromUtf8("ﾌｫﾙﾀﾞ");
    const QString suffix = info.suffix().toUpper();
    return suffix.isEmpty() ? QString::fromUtf8("ﾌｧｲﾙ") : suffix + QString::fromUtf8(" ﾌｧｲﾙ");
}

void UseProgramFileColumns(QFileDialog* dialog) {
    // A view does not take ownership of its delegate; as a child of the dialog it is freed with
    // it.
    dialog->setItemDelegate(new FileColumnsDelegate(dialog));
    // The size and date columns as wide as their longest texts.
    if (auto* view = dialog->findChild<QTreeView*>()) {
        const QFontMetrics m(view->font());
        // Room for the focus frame on both sides of the text, and one average character more.
        const int margin = 2 * view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + m.averageCharWidth();
        const struct {
            int Column;
            const char* Longest;
        } widths[] = {{FileSizeColumn, "1023 ﾊﾞｲﾄ"}, {FileDateColumn, "2026/12/31 23:59"}};
        // Sections are only ever widened: if text and margin need 120 pixels, a section of 100
        // grows to 120 and one of 150 stays.
        for (const auto& w : widths)
            view->header()->resizeSection(
                w.Column, std::max(view->header()->sectionSize(w.Column), m.horizontalAdvance(QString::fromUtf8(w.Longest)) + margin));
    }
}

// Calls after the first do nothing. A call before the application object exists leaves the pointer
// null, so a later call can still install.
void InstallDialogTexts() {
    static DialogTranslator* installed = nullptr;
    if (installed || !QCoreApplication::instance()) return;
    // Installing does not pass ownership, so the application is made the parent and deletes the
    // translator.
    installed = new DialogTranslator(QCoreApplication::instance());
    QCoreApplication::installTranslator(installed);
}

QPushButton* AddHelpButton(QDialog* dialog, uint32_t helpContext) {
    // The search goes through nested children as well and takes the first button box found.
    auto* row = dialog->findChild<QDialogButtonBox*>();
    if (!row) return nullptr;
    QPushButton* help = row->addButton(QString::fromUtf8("ﾍﾙﾌﾟ(&H)"), QDialogButtonBox::HelpRole);
    help->setObjectName("help");
    // Push buttons in a dialog are auto-default; without this, Enter could open the help instead
    // of confirming the dialog.
    help->setAutoDefault(false);
    // The dialog is the connection's context, so the connection ends with it. The number is
    // captured by value because the click comes after this function has returned.
    QObject::connect(help, &QPushButton::clicked, dialog, [helpContext] { ShowHelpContext(helpContext); });
    return help;
}
