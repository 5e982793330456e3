/*
 * Lets the user pick a face and a size from two lists and shows the choice on a sample line. The
 * lists themselves hold the state: currentFont builds the font from the selected rows each time,
 * both for the sample and for the caller, so the preview and the result cannot differ. The
 * constructor fills the lists and selects the given font before it connects the selection signals,
 * then draws the sample once; from then on each change of row redraws it.
 */
#include "shell/fontdialog.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGridLayout>
#include <QHBoxLayout>

#include "qtbase/dialogbase.h"
#include "uilogic/messagebox.h"
#include "shell/menus.h"

namespace {
constexpr uint32_t FontDialogHelp = 1042;
// Has to stay in ascending order: setCurrentFont finds the place for an extra size by stopping at
// the first entry that is not smaller.
constexpr int SampleSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 28, 36};
}

// The result may be empty; the dialog then opens with no face selected.
QStringList CellGridFamilies() {
    QStringList faces;
    for (const QString& family : QFontDatabase::families(QFontDatabase::Latin)) {
        if (QFontDatabase::isPrivateFamily(family)) continue;
        if (QFontDatabase::writingSystems(family).contains(QFontDatabase::Symbol)) continue;
        QFont font(family);
        // One size stands for the face: the grid test is made at 16 pixels, not at each size
        // offered.
        font.setPixelSize(16);
        // A face the system answers with another one is not this face.
        if (QFontInfo(font).family() != family) continue;
        if (IsCellGridFont(font)) faces << family;
    }
    return faces;
}

TFontDlg::TFontDlg(const QFont& current, QWidget* parent) : QDialog(parent) {
    setObjectName("FontDialog");
    setWindowTitle(QString::fromUtf8("ﾌｫﾝﾄの指定"));
    auto* grid = new QGridLayout(this);
    FaceList = new QListWidget(this);
    FaceList->setObjectName("FaceList");
    FaceList->addItems(CellGridFamilies());
    SizeList = new QListWidget(this);
    SizeList->setObjectName("SizeList");
    for (int size : SampleSizes) SizeList->addItem(QString::number(size));
    SizeList->setMaximumWidth(70);
    auto* faceLabel = new QLabel(QString::fromUtf8("ﾌｫﾝﾄ名(&F):"), this);
    auto* sizeLabel = new QLabel(QString::fromUtf8("ｻｲｽﾞ(&S):"), this);
    faceLabel->setBuddy(FaceList);
    sizeLabel->setBuddy(SizeList);
    grid->addWidget(faceLabel, 0, 0);
    grid->addWidget(sizeLabel, 0, 1);
    grid->addWidget(FaceList, 1, 0);
    grid->addWidget(SizeList, 1, 1);
    Sample = new QLabel(QString::fromUtf8("AaBbYyZz 0123 ｱｲｳ 漢字"), this);
    Sample->setObjectName("Sample");
    Sample->setMinimumHeight(50);
    Sample->setFrameShape(QFrame::Panel);
    Sample->setFrameShadow(QFrame::Sunken);
    grid->addWidget(Sample, 2, 0, 1, 2);
    const DialogButtons buttons = MakeDialogButtons(this);
    grid->addLayout(DialogButtonRow(buttons), 3, 0, 1, 2);
    connect(buttons.Ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttons.Help, &QPushButton::clicked, this, [] { ShowHelpContext(FontDialogHelp); });
    setCurrentFont(current);
    connect(FaceList, &QListWidget::currentRowChanged, this, [this] { ShowSample(); });
    connect(SizeList, &QListWidget::currentRowChanged, this, [this] { ShowSample(); });
    ShowSample();
}

void TFontDlg::setCurrentFont(const QFont& font) {
    // QFontInfo gives the family really used, so an alias is looked up under the name of the face
    // behind it. A face not in the list falls back to the first row.
    const QList<QListWidgetItem*> face = FaceList->findItems(QFontInfo(font).family(), Qt::MatchExactly);
    if (!face.isEmpty()) FaceList->setCurrentItem(face.front());
    else if (FaceList->count()) FaceList->setCurrentRow(0);
    // A font set in pixels reports -1 points; QFontInfo then works out the point size.
    const int points = font.pointSize() > 0 ? font.pointSize() : QFontInfo(font).pointSize();
    QList<QListWidgetItem*> size = SizeList->findItems(QString::number(points), Qt::MatchExactly);
    if (size.isEmpty() && points > 0) {
        // A size of its own (from the project file) is offered as it is.
        int row = 0;
        while (row < SizeList->count() && SizeList->item(row)->text().toInt() < points) ++row;
        // For 13 points the loop passes 8 to 12 and stops at 14, so 13 goes in as row 5; 48 passes
        // every entry and goes to the end.
        SizeList->insertItem(row, QString::number(points));
        size = SizeList->findItems(QString::number(points), Qt::MatchExactly);
    }
    if (!size.isEmpty()) SizeList->setCurrentItem(size.front());
}

// Where a list has no selection, that property stays as in the application's default font.
QFont TFontDlg::currentFont() const {
    QFont font;
    if (FaceList->currentItem()) font.setFamily(FaceList->currentItem()->text());
    if (SizeList->currentItem()) font.setPointSize(SizeList->currentItem()->text().toInt());
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    // A style name left over from the default font could override the weight and slant set above.
    font.setStyleName(QString());
    return font;
}

void TFontDlg::ShowSample() { Sample->setFont(currentFont()); }

// The event arrives just before the window appears, so the dialog is already centred when first
// seen.
void TFontDlg::showEvent(QShowEvent* e) {
    CenterOnFrame(this);
    QDialog::showEvent(e);
}
