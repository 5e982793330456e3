#include "windows/ioinfo.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cstring>

#include "hostlib/ioops.h"
#include "hostlib/screenops.h"
#include "qtbase/qttext.h"
#include "windows/dvwindow.h"
#include "windows/iowindow.h"

namespace {

// Qt keys as the grid's handlers know them (the platform's virtual-key codes).
struct IoKeyRow {
    int QtKey;
    uint16_t Key;
};
constexpr IoKeyRow IoKeys[] = {
    {Qt::Key_Backspace, IoKeyBack}, {Qt::Key_Tab, IoKeyTab},     {Qt::Key_Backtab, IoKeyTab},
    {Qt::Key_Return, IoKeyReturn},  {Qt::Key_Enter, IoKeyReturn}, {Qt::Key_Escape, IoKeyEscape},
    {Qt::Key_Left, IoKeyLeft},      {Qt::Key_Up, IoKeyUp},        {Qt::Key_Right, IoKeyRight},
    {Qt::Key_Down, IoKeyDown},
};

// The control character a key types, 0 for none. The list windows act on
// control characters only (the WordStar keys, Enter), so no other
// character needs to reach them from the pane.
uint16_t ControlCharOf(const QKeyEvent* e) {
    const int key = e->key();
    if ((e->modifiers() & Qt::ControlModifier) && key >= Qt::Key_At && key <= Qt::Key_Underscore) return key & 0x1F;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return '\r';
    case Qt::Key_Backspace: return '\b';
    case Qt::Key_Tab: return '\t';
    default: return 0;
    }
}

QColor ColourOf(uint32_t c) { return LayoutColour(c); }

// A scroll bar's action as the grid's scroll codes; -1 for a drag's end
// (the thumb position comes with the move itself).
int ScrollCodeOf(int action) {
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: return IoScrollLineDown;
    case QAbstractSlider::SliderSingleStepSub: return IoScrollLineUp;
    case QAbstractSlider::SliderPageStepAdd: return IoScrollPageDown;
    case QAbstractSlider::SliderPageStepSub: return IoScrollPageUp;
    case QAbstractSlider::SliderToMinimum: return IoScrollTop;
    case QAbstractSlider::SliderToMaximum: return IoScrollBottom;
    case QAbstractSlider::SliderMove: return IoScrollThumbTrack;
    default: return -1;
    }
}

void ConnectScrollBar(QScrollBar* bar, bool vertical) {
    QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [bar, vertical](int action) {
        const int code = ScrollCodeOf(action);
        if (code < 0) return;
        IoPaneScroll(vertical, static_cast<uint16_t>(code), static_cast<uint16_t>(std::max(0, bar->sliderPosition())));
        // Qt applies the action's own step after this signal: the thumb set here stands.
        bar->setSliderPosition(bar->value());
    });
}

// Runs a popup menu of the entries; the index of the chosen one, -1 none.
int RunMenu(QWidget* parent, const QPoint& at, const std::vector<IoMenuItem>& items) {
    QMenu menu(parent);
    for (size_t i = 0; i < items.size(); ++i) {
        const IoMenuItem& item = items[i];
        if (item.Id == IoMenuSeparator) {
            menu.addSeparator();
            continue;
        }
        QAction* a = menu.addAction(QtTextFromCp932(item.Text));
        a->setEnabled(!item.Grayed);
        a->setCheckable(item.Checked);
        a->setChecked(item.Checked);
        a->setData(static_cast<int>(i));
    }
    QAction* chosen = menu.exec(at);
    return chosen ? chosen->data().toInt() : -1;
}

}  // namespace

uint16_t IoKeyOf(int qtKey) {
    for (const IoKeyRow& row : IoKeys)
        if (row.QtKey == qtKey) return row.Key;
    return 0;
}

uint16_t IoModifiersOf(Qt::KeyboardModifiers modifiers) {
    uint16_t m = 0;
    if (modifiers & Qt::ShiftModifier) m |= IoModShift;
    if (modifiers & Qt::ControlModifier) m |= IoModCtrl;
    return m;
}

// The pane -------------------------------------------------------------------------------------

TIOInfo::TIOInfo(TIOWindow* window, QWidget* parent) : QAbstractScrollArea(parent), Window(window) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    horizontalScrollBar()->setFocusPolicy(Qt::NoFocus);
    verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
    ConnectScrollBar(horizontalScrollBar(), false);
    ConnectScrollBar(verticalScrollBar(), true);
}

void TIOInfo::SetColors(uint32_t text, uint32_t back) {
    const IoPaneLook look = IoPaneLookNow();
    if (look.TextColour == text && look.BackColour == back) return;
    // The picture goes first; the grid then paints every cell into it.
    if (!Back.isNull()) Back.fill(ColourOf(back));
    SetIoPaneColours(text, back);
    viewport()->update();
}

void TIOInfo::SetFont(const QFont& font) {
    Font = ZFont(font);
    const CellMetricsRec cells = CellMetricsOf(Font);
    SetIoPaneFont(static_cast<uint16_t>(cells.CharWidth), static_cast<uint16_t>(cells.LineHeight));
    Ascent = cells.Ascent;
    MonospaceAscii = cells.MonospaceAscii;
    // Every cell moves: the whole pane is painted again.
    if (!Back.isNull()) Back.fill(ColourOf(IoPaneLookNow().BackColour));
    SizeIoPane(static_cast<uint16_t>(viewport()->width()), static_cast<uint16_t>(viewport()->height()), true);
    viewport()->update();
}

void TIOInfo::Redraw(bool full) { RedrawIoPane(full); }

bool TIOInfo::FitBack() {
    const QSize size = viewport()->size();
    if (size.isEmpty() || Back.size() == size) return false;
    QImage next(size, QImage::Format_RGB32);
    next.fill(ColourOf(IoPaneLookNow().BackColour));
    Back = next;
    return true;
}

QPoint TIOInfo::ScreenPoint(int32_t x, int32_t y) const { return viewport()->mapToGlobal(QPoint(x, y)); }

void TIOInfo::DrawRun(const IoPaintRun& run) {
    if (Back.isNull()) return;
    uint32_t fg = 0, bg = 0;
    IoRunColours(run.Attr, &fg, &bg);
    const IoPaneLook look = IoPaneLookNow();
    const int cells = static_cast<int>(run.Text.size());
    const int width = cells * look.CharWidth, height = look.LineHeight;
    const int strip = look.LineGap + 1;
    ZClientDC dc(&Back);
    dc.setFont(Font);
    dc.fillRect(run.X, run.Y, width, height - strip, ColourOf(bg));
    // The gap under the text keeps the background, also under highlighted cells.
    dc.fillRect(run.X, run.Y + height - strip, width, strip, ColourOf(look.BackColour));
    dc.setPen(ColourOf(fg));
    dc.setClipRect(run.X, run.Y, width, height);
    const int y = run.Y + Ascent;
    const std::string& t = run.Text;
    size_t i = 0;
    int x = run.X;
    while (i < t.size()) {
        const unsigned char c = static_cast<unsigned char>(t[i]);
        if (c < 0x80 && MonospaceAscii) {
            size_t n = 0;
            while (i + n < t.size() && static_cast<unsigned char>(t[i + n]) < 0x80) ++n;
            QString text = QString::fromLatin1(t.data() + i, static_cast<int>(n));
            for (QChar& ch : text)
                if (ch.unicode() < 0x20) ch = QChar(' ');
            dc.drawText(x, y, text);
            i += n;
            x += static_cast<int>(n) * look.CharWidth;
            continue;
        }
        const size_t bytes = StartsDoubleByteChar(c) && i + 1 < t.size() ? 2 : 1;
        if (c >= 0x20 && c != 0x7F) dc.drawText(x, y, QtTextFromCp932(std::string_view(t.data() + i, bytes)));
        i += bytes;
        x += static_cast<int>(bytes) * look.CharWidth;
    }
    viewport()->update(run.X, run.Y, width, height);
}

void TIOInfo::DrawError(const std::string& text) {
    if (Back.isNull()) return;
    const IoPaneLook look = IoPaneLookNow();
    Back.fill(ColourOf(look.BackColour));
    ZClientDC dc(&Back);
    dc.setFont(Font);
    dc.setPen(ColourOf(look.TextColour));
    dc.drawText(0, Ascent, QtTextFromCp932(text));
    viewport()->update();
}

void TIOInfo::SetScrollBars(uint16_t hMax, uint16_t hPos, uint16_t vMax, uint16_t vPos) {
    struct Bar {
        QScrollBar* Bar;
        uint16_t Max, Pos, Page;
    };
    // Not under a signal blocker: the scroll area shows a bar when its range
    // changes to more than nothing and hides it again, and so sizes the
    // viewport (its resize sets the ranges for the new size). Setting the
    // value scrolls nothing by itself: the grid has moved already.
    const IoPaneCells shown = IoPaneVisibleCells();
    for (const Bar& b : {Bar{horizontalScrollBar(), hMax, hPos, shown.Columns},
                         Bar{verticalScrollBar(), vMax, vPos, shown.Rows}}) {
        b.Bar->setPageStep(std::max<int>(1, b.Page));
        b.Bar->setRange(0, b.Max);
        b.Bar->setValue(b.Pos);
    }
}

int TIOInfo::TrackMenu(int32_t x, int32_t y, const std::vector<IoMenuItem>& items) {
    const int chosen = RunMenu(this, ScreenPoint(x, y), items);
    return chosen < 0 ? 0 : items[static_cast<size_t>(chosen)].Number;
}

int TIOInfo::TrackValueMenu(int32_t x, int32_t y, const std::vector<IoMenuItem>& items,
                            const std::vector<uint16_t>& values) {
    const int chosen = RunMenu(this, ScreenPoint(x, y), items);
    return chosen < 0 || static_cast<size_t>(chosen) >= values.size() ? -1 : values[static_cast<size_t>(chosen)];
}

bool TIOInfo::RunInputBox(const IoInputBoxSpec& spec) {
    IOinputDialog box(this, spec);
    return box.exec() == QDialog::Accepted;
}

bool TIOInfo::SetClipboardText(const std::string& text) {
    QClipboard* clipboard = QApplication::clipboard();
    if (!clipboard) return false;
    // The page ends in a NUL for the platform's text format; Qt's text has none.
    clipboard->setText(QtTextFromCp932(std::string_view(text.data(), strnlen(text.data(), text.size()))));
    return true;
}

// Events ----------------------------------------------------------------------------------------

bool TIOInfo::event(QEvent* e) {
    if (e->type() == QEvent::ShortcutOverride) {
        // Every key belongs to the pane or, through it, to the I/O window.
        e->accept();
        return true;
    }
    return QAbstractScrollArea::event(e);
}

void TIOInfo::paintEvent(QPaintEvent* e) {
    QPainter p(viewport());
    const QRect r = e->rect();
    p.fillRect(r, ColourOf(IoPaneLookNow().BackColour));
    if (!Back.isNull()) p.drawImage(r.topLeft(), Back, r);
}

void TIOInfo::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    // Showing or hiding a scroll bar sizes the viewport again; a second
    // round settles it.
    if (SizeDepth > 1) return;
    ++SizeDepth;
    const bool fresh = FitBack();
    SizeIoPane(static_cast<uint16_t>(viewport()->width()), static_cast<uint16_t>(viewport()->height()), fresh);
    // A scroll bar that came or went while the pane drew sized it under the
    // drawing, which could not draw again: it draws once it is done.
    if (IoPaneLookNow().Drawing && !RedrawQueued) {
        RedrawQueued = true;
        QTimer::singleShot(0, this, [this] {
            RedrawQueued = false;
            Redraw(false);
        });
    }
    --SizeDepth;
}

void TIOInfo::keyPressEvent(QKeyEvent* e) {
    Window->PendingKey = e;
    IoPaneKey(true, IoKeyOf(e->key()), IoModifiersOf(e->modifiers()));
    Window->PendingKey = nullptr;
    if (const uint16_t c = ControlCharOf(e)) IoPaneChar(c);
}

void TIOInfo::keyReleaseEvent(QKeyEvent* e) {
    IoPaneKey(false, IoKeyOf(e->key()), IoModifiersOf(e->modifiers()));
}

void TIOInfo::mousePressEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    setFocus();
    if (e->button() == Qt::LeftButton) IoPaneMouse(IoPaneClick::LeftDown, p.x(), p.y());
    else if (e->button() == Qt::RightButton) IoPaneMouse(IoPaneClick::RightDown, p.x(), p.y());
}

void TIOInfo::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    if (e->button() == Qt::LeftButton) IoPaneMouse(IoPaneClick::LeftUp, p.x(), p.y());
}

void TIOInfo::mouseDoubleClickEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    if (e->button() == Qt::LeftButton) IoPaneMouse(IoPaneClick::LeftDouble, p.x(), p.y());
}

void TIOInfo::wheelEvent(QWheelEvent* e) {
    const int steps = e->angleDelta().y() / 120;
    for (int i = 0; i < std::abs(steps); ++i) IoPaneScroll(true, steps > 0 ? IoScrollLineUp : IoScrollLineDown, 0);
    e->accept();
}

// The input box -------------------------------------------------------------------------------

TIOEdit::TIOEdit(IOinputDialog* box) : QLineEdit(box), Box(box) {}

void TIOEdit::keyPressEvent(QKeyEvent* e) {
    // Enter, and Ctrl+Enter (a line feed), take the text.
    const bool ctrlEnter = (e->modifiers() & Qt::ControlModifier) &&
                           (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_J);
    const uint16_t c = ctrlEnter ? '\n' : ControlCharOf(e);
    switch (IoInputBoxTyped(IoKeyOf(e->key()), c)) {
    case IoInputCancel: Box->reject(); return;
    case IoInputAccept: Box->CmOk(); return;
    case IoInputNone: break;
    }
    QLineEdit::keyPressEvent(e);
}

IOinputDialog::IOinputDialog(TIOInfo* pane, const IoInputBoxSpec& spec)
    : QDialog(pane, Qt::Dialog | Qt::FramelessWindowHint), Edit(new TIOEdit(this)) {
    setObjectName("IOinputDialog");
    setModal(true);
    setGeometry(QRect(pane->viewport()->mapToGlobal(QPoint(spec.X, spec.Y)), QSize(spec.PixelWidth, spec.PixelHeight)));
    Edit->setGeometry(0, 0, spec.PixelWidth, spec.PixelHeight);
    Edit->setFont(pane->Font);
    Edit->setFrame(false);
    // No length limit of the edit line: it would cut what is typed or
    // pasted. A text longer than the box admits is refused at OK.
    Edit->setText(QtTextFromCp932(spec.Text));
    Edit->selectAll();
    Edit->setFocus();
}

void IOinputDialog::CmOk() {
    const std::string text = Cp932FromQtText(Edit->text());
    // A refused text beeps and stays in the box.
    if (TakeIoInputBoxText(text.c_str())) accept();
}
