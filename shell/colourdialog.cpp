/*
 * Lets the user edit the colours of each window kind on a working copy, WorkLayouts, with a live
 * sample. A list row sets EditKind and EditColour, and ShowBars loads that colour into the sliders
 * and spin boxes. A change there runs the other way, through SetColourChannel into WorkLayouts.
 * WindowLayouts is written only in CmOk, which then refreshes the windows concerned.
 */
#include "shell/colourdialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "base/strings.h"
#include "qtbase/qttext.h"
#include "windows/consolewindow.h"
#include "windows/dvwindow.h"

namespace {

QString T(const char* utf8) { return QString::fromUtf8(utf8); }
QString S(uint16_t id) { return QtTextFromCp932(LoadString(id)); }

}  // namespace

// A page step is 16 and may overshoot: 250 with ScrollPageDown gives 266, cut to 255. A code
// without a case only gets the value clamped.
int ColourScrollValue(int value, ColourScrollCode code, int thumb) {
    switch (code) {
    case ScrollLineUp: value -= 1; break;
    case ScrollLineDown: value += 1; break;
    case ScrollPageUp: value -= 16; break;
    case ScrollPageDown: value += 16; break;
    case ScrollThumb: value = thumb; break;
    case ScrollTop: value = 0; break;
    case ScrollBottom: value = 255; break;
    default: break;
    }
    return std::clamp(value, 0, 255);
}

// The colour dialog -------------------------------------------------------------------

namespace {

// Draws a title band and text lines in the owner's working colours. It holds no colours itself and
// reads EditKind and WorkLayouts at each paint, so update() is enough after a change.
class ColourSample : public QWidget {
public:
    explicit ColourSample(SetupColorDialog* owner) : QWidget(owner), Owner(owner) { setMinimumSize(260, 110); }
    SetupColorDialog* Owner;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setPen(Qt::black);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        const int band = fontMetrics().height() * 3 / 2;
        p.fillRect(1, 1, width() - 2, band, palette().color(QPalette::Highlight));
        p.setPen(palette().color(QPalette::HighlightedText));
        p.drawText(QRect(1, 1, width() - 2, band), Qt::AlignCenter, S(550));
        const WinLayoutRec& l = Owner->WorkLayouts[Owner->EditKind];
        const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        p.setFont(fixed);
        const QFontMetrics fm(fixed);
        const int lh = fm.height(), cw = fm.horizontalAdvance('0');
        const bool code = Owner->EditKind == KindCode;
        for (int r = 0, y = band + 1; y + lh <= height() - 1; ++r, y += lh) {
            QColor back = LayoutColour(l.Colour1), text = LayoutColour(l.Colour2), number = LayoutColour(l.Colour3);
            // The third line shows inverted colours, as 0x00FF00 becomes 0xFF00FF; the mask keeps
            // the top byte clear.
            if (r == 2) {
                back = LayoutColour(~l.Colour1 & 0xFFFFFF), text = LayoutColour(~l.Colour2 & 0xFFFFFF);
                number = LayoutColour(~l.Colour3 & 0xFFFFFF);
            }
            p.fillRect(1, y, width() - 2, lh, back);
            int x = 1;
            if (code) {
                p.setPen(number);
                p.drawText(x, y + fm.ascent(), QString::asprintf("%04d|", r + 1));
                x += 5 * cw;
            }
            p.setPen(text);
            p.drawText(x, y + fm.ascent(), QString(r, ' ') + S(550));
        }
    }
};

}  // namespace

SetupColorDialog::SetupColorDialog(QWidget* parent) : ShellDialog(parent, "色設定", 1056) {
    setObjectName("SetupColorDialog");
    std::copy(WindowLayouts, WindowLayouts + 15, WorkLayouts);
    // KindCode1, like a kind above KindCode, starts as KindCode, the last kind the list gives two
    // rows.
    EditKind = ActiveWindowKind == KindCode1 ? uint16_t{KindCode} : std::min<uint16_t>(ActiveWindowKind, KindCode);
    auto* row = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(T("表示例")));
    Sample = new ColourSample(this);
    left->addWidget(Sample);
    // One row per channel: its letter, a slider with a thumb, and the value,
    // which may be typed too.
    auto* bars = new QGridLayout;
    const char* names[] = {"赤(&R)", "緑(&G)", "青(&B)"};
    for (int c = 0; c < 3; ++c) {
        auto* label = new QLabel(T(names[c]), this);
        Bars[c] = new QSlider(Qt::Horizontal, this);
        Bars[c]->setObjectName(QString("colourBar%1").arg(c));
        Bars[c]->setRange(0, 255);
        Bars[c]->setSingleStep(1);
        Bars[c]->setPageStep(16);
        Bars[c]->setMinimumWidth(180);
        Values[c] = new QSpinBox(this);
        Values[c]->setObjectName(QString("colourValue%1").arg(c));
        Values[c]->setRange(0, 255);
        Values[c]->setAccelerated(true);
        label->setBuddy(Bars[c]);
        bars->addWidget(label, c, 0);
        bars->addWidget(Bars[c], c, 1);
        bars->addWidget(Values[c], c, 2);
        // Slider and spin box both end in SetColourChannel, which brings the other one into line.
        connect(Bars[c], &QSlider::valueChanged, this, [this, c](int v) { SetColourChannel(c, v); });
        connect(Values[c], &QSpinBox::valueChanged, this, [this, c](int v) { SetColourChannel(c, v); });
    }
    left->addLayout(bars);
    row->addLayout(left);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(T("ｳｲﾝﾄﾞｳ(&W)")));
    List = new QListWidget(this);
    // Row 2k edits Colour1 of kind k and row 2k + 1 its Colour2; the one row added after the loop
    // is Colour3 of KindCode. SelectEntry relies on this order.
    for (int k = 0; k <= KindCode; ++k) {
        List->addItem(S(static_cast<uint16_t>(600 + k)));
        List->addItem(S(static_cast<uint16_t>(551 + k)));
    }
    List->addItem(S(564));
    right->addWidget(List);
    row->addLayout(right);
    Body->addLayout(row);
    // Even for KindCode this row exists, being the extra last one. Both moves come before the
    // connect, so SelectEntry does not run and ShowBars has to be called below.
    List->setCurrentRow(2 * EditKind + 2);
    List->setCurrentRow(2 * EditKind);
    connect(List, &QListWidget::currentRowChanged, this, [this](int s) { SelectEntry(s); });
    ShowBars();
}

void SetupColorDialog::ShowBars() {
    const uint32_t* colours[] = {&WorkLayouts[EditKind].Colour1, &WorkLayouts[EditKind].Colour2,
                                 &WorkLayouts[EditKind].Colour3};
    const uint32_t colour = *colours[EditColour];
    for (int c = 0; c < 3; ++c) {
        // Red is the lowest byte: 0x123456 gives red 0x56, green 0x34 and blue 0x12.
        ColourValue[c] = static_cast<uint16_t>((colour >> (8 * c)) & 0xFF);
        // Unblocked, the first channel set could call SetColourChannel, which would write it to
        // the layout together with the previous entry's other two.
        const QSignalBlocker block(Bars[c]), blockValue(Values[c]);
        Bars[c]->setValue(ColourValue[c]);
        Values[c]->setValue(ColourValue[c]);
    }
    Sample->update();
}

void SetupColorDialog::SelectEntry(int s) {
    EditKind = static_cast<uint16_t>(s < 0 ? 13 : s / 2);
    EditColour = static_cast<uint16_t>(s < 0 ? 0 : s % 2);
    // The extra last row gives kind KindCode + 1 and is mapped here to the code kind's third
    // colour. Row 5, by contrast, gives kind 2 and its Colour2.
    if (EditKind > KindCode) EditKind = KindCode, EditColour = 2;
    ShowBars();
}

void SetupColorDialog::Scroll(int c, ColourScrollCode code, int thumb) {
    SetColourChannel(c, ColourScrollValue(ColourValue[c], code, thumb));
}

void SetupColorDialog::SetColourChannel(int c, int value) {
    ColourValue[c] = static_cast<uint16_t>(std::clamp(value, 0, 255));
    {
        // setValue would otherwise signal back into this method.
        const QSignalBlocker block(Bars[c]), blockValue(Values[c]);
        Bars[c]->setValue(ColourValue[c]);
        Values[c]->setValue(ColourValue[c]);
    }
    // Red 255, green 128 and blue 0 make 0x0080FF.
    const uint32_t colour = ColourValue[0] | ColourValue[1] << 8 | ColourValue[2] << 16;
    WinLayoutRec& l = WorkLayouts[EditKind];
    (EditColour == 0 ? l.Colour1 : EditColour == 1 ? l.Colour2 : l.Colour3) = colour;
    Sample->update();
}

void SetupColorDialog::CmOk() {
    // KindCode1 shares all three code colours, KindHistory and KindCommand only the third. This
    // must precede the copy to WindowLayouts, or they would miss it.
    if (EditKind == KindCode) {
        const WinLayoutRec& code = WorkLayouts[KindCode];
        WorkLayouts[KindCode1].Colour1 = code.Colour1, WorkLayouts[KindCode1].Colour2 = code.Colour2;
        WorkLayouts[KindCode1].Colour3 = code.Colour3;
        WorkLayouts[KindHistory].Colour3 = code.Colour3;
        WorkLayouts[KindCommand].Colour3 = code.Colour3;
    }
    std::copy(WorkLayouts, WorkLayouts + 15, WindowLayouts);
    // The inspect windows have no table entry: every open one is refreshed.
    if (EditKind == KindInspect) {
        for (TDVWindow* w : InspectWindowList) w->Refresh();
    } else if (WindowTable[EditKind]) {
        WindowTable[EditKind]->Refresh();
    }
    // Its third colour has just been taken from the code kind.
    if (EditKind == KindCode && WindowTable[KindCommand]) WindowTable[KindCommand]->Repaint();
    accept();
}

