#include "windows/dvwindow.h"
#include "core/guiprotocol.h"
#include "hostlib/engineops.h"
#include "hostlib/screenops.h"
#include "resources/messages.h"
#include "base/strings.h"
#include "uilogic/messagebox.h"
#include "uilogic/projectfile.h"
#include "qtbase/qttext.h"
#include "hostlib/enginereads.h"
#include "hostlib/enginewrites.h"
#include "hostlib/keyqueue.h"
#include "windows/codewindows.h"
#include "windows/consolewindow.h"


#include <QClipboard>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QRawFont>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <vector>


TDVWindow* WindowTable[WindowKindCount];
uint16_t ActiveWindowKind = 0;
TCODEWindow* CurrentCodeWindow = nullptr;
TMainWindow* CommandWindow = nullptr;
std::vector<TDVWindow*> InspectWindowList;
uint32_t InspectCreating = 0;
uint16_t PendingActivateKind = 0;
uint32_t TimerTicks = 0;
TDVWindow* SelectionWindow = nullptr;
uint16_t FKeyGuide = 0;
uint32_t DebugWindowsClosing = 0;
uint32_t LastPopupTick = 0;
uint16_t IdleHandshake = 0;
char LineText[512];
uint8_t LineAttr[512];
uint16_t SelectionColumns[3];
bool SearchRunning = false;

namespace {

uint16_t CurrentModifiers = 0;

constexpr int WaitForBreakMs = 10000;
constexpr char FallbackFace[] = "IPAGothic";
constexpr int DefaultFontPixels = 14;

// Qt keys that the windows translate, as keys of the keyboard.
struct QtKeyRow {
    int QtKey;
    UiKey Key;
};
constexpr QtKeyRow QtKeys[] = {
    {Qt::Key_PageDown, HkPageDown}, {Qt::Key_PageUp, HkPageUp}, {Qt::Key_Insert, HkInsert},
    {Qt::Key_Delete, HkDelete},     {Qt::Key_Up, HkUp},         {Qt::Key_Left, HkLeft},
    {Qt::Key_Right, HkRight},       {Qt::Key_Down, HkDown},     {Qt::Key_Home, HkHome},
    {Qt::Key_Clear, HkClear},       {Qt::Key_End, HkEnd},       {Qt::Key_Help, HkHelp},
    {Qt::Key_F1, HkF1},             {Qt::Key_F2, HkF2},         {Qt::Key_F3, HkF3},
    {Qt::Key_F4, HkF4},             {Qt::Key_F5, HkF5},         {Qt::Key_F6, HkF6},
    {Qt::Key_F7, HkF7},             {Qt::Key_F8, HkF8},         {Qt::Key_F9, HkF9},
    {Qt::Key_F10, HkF10},           {Qt::Key_Escape, HkEscape}, {Qt::Key_Tab, HkTab},
    {Qt::Key_Backtab, HkTab},
};

UiKey UiKeyOf(int qtKey) {
    for (const QtKeyRow& row : QtKeys)
        if (row.QtKey == qtKey) return row.Key;
    return HkOther;
}

uint16_t ModifiersOf(Qt::KeyboardModifiers m) {
    uint16_t r = 0;
    if (m & Qt::ShiftModifier) r |= ModShift;
    if (m & Qt::AltModifier) r |= ModAlt;
    if (m & Qt::ControlModifier) r |= ModCtrl;
    return r;
}

// The characters a key types, in code page 932. Control characters are
// derived from the key and Ctrl, as not every source of key events gives them.
std::string TypedBytes(const QKeyEvent* e) {
    const int key = e->key();
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    if (ctrl && key >= Qt::Key_At && key <= Qt::Key_Underscore) return std::string(1, static_cast<char>(key & 0x1F));
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return "\r";
    case Qt::Key_Backspace: return "\b";
    case Qt::Key_Tab: return "\t";
    default: break;
    }
    if (ctrl || (e->modifiers() & Qt::AltModifier)) return {};
    return Cp932FromQtText(e->text());
}

}  // namespace

// Window-table operations ----------------------------------------------------------

QColor LayoutColour(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

uint16_t GetModifierState() { return CurrentModifiers; }
uint16_t HeldModifiers() { return ModifiersOf(QGuiApplication::queryKeyboardModifiers()); }
void SetModifierState(uint16_t modifiers) { CurrentModifiers = modifiers; }

void WaitForBreak() {
    QElapsedTimer clock;
    clock.start();
    // Only a running target is broken: the core is busy (polling) between the
    // lines of a command file too, and an ESC there would end the file.
    while ((CoreWaitState & 8) && TargetRunsNow() && CurrentCodeWindow && CoreErrorCode == 0) {
        GuiInputEvent.Character = 27;
        GuiInputEvent.KeyCode = 0;
        GuiInputEvent.Modifiers = 0;
        static_cast<TMainWindow*>(CurrentCodeWindow)->RunCore();
        AskRunToStop();
        if (clock.elapsed() > WaitForBreakMs) break;
    }
    GuiInputEvent.HangFlag = 0;
}

void RefreshWindows(const uint8_t* kinds) {
    for (; *kinds != 0xFF; ++kinds) {
        TDVWindow* w = WindowTable[*kinds];
        if (w) w->Refresh();
    }
}

void ActivateDebugWindow(int kind) {
    if (kind < 0 || kind >= WindowKindCount || !WindowTable[kind] || !MainFrame) return;
    TDVWindow* w = WindowTable[kind];
    QMdiArea* client = MainFrame->MdiClient();
    if (w->IsMinimizedNow()) {
        w->showNormal();
        client->setActiveSubWindow(w);
    } else if (client->activeSubWindow() != w) {
        client->setActiveSubWindow(w);
    } else {
        w->showMinimized();
    }
    if (TDVWindow* active = dynamic_cast<TDVWindow*>(client->activeSubWindow())) active->MouseState = 0;
}

void CycleDebugWindow(int direction) {
    if (ActiveWindowKind == KindInspect || !MainFrame) return;
    int kind = ActiveWindowKind;
    for (int step = 0; step < WindowKindCount; ++step) {
        kind = direction == 0 ? (kind + 1) % WindowKindCount : (kind + WindowKindCount - 1) % WindowKindCount;
        if (kind == KindInspect) continue;
        TDVWindow* w = WindowTable[kind];
        if (!w || w->Minimized) continue;
        if (kind == ActiveWindowKind) return;
        MainFrame->MdiClient()->setActiveSubWindow(w);
        w->MouseState = 0;
        return;
    }
}

void ToggleMaximize() {
    if (!MainFrame) return;
    QMdiSubWindow* w = MainFrame->MdiClient()->activeSubWindow();
    if (!w) return;
    if (w->isMaximized()) w->showNormal();
    else w->showMaximized();
}

void CloseInspectWindows() {
    if (PendingActivateKind || InspectCreating || InspectWindowList.empty()) return;
    // Closing the first closes every one opened after it.
    std::vector<TDVWindow*> list;
    list.swap(InspectWindowList);
    for (TDVWindow* w : list) {
        w->hide();
        w->deleteLater();
    }
}

void PostRunKey(uint16_t code) {
    const RunKeyFields f = RunKeyEvent(code);
    if (f.Stored) {
        // Behind any key typed before it that the core has not taken yet.
        PostKeyEvent(f.Character, f.KeyCode, f.Modifiers);
        if (code == RunForceBreak) AskRunToStop();
    } else if (!WaitingKeyCount()) {
        GuiInputEvent.Modifiers = 0;
    }
    if (CurrentCodeWindow) PostTimerMessage(CurrentCodeWindow);
}

namespace {

// A system key (Alt held without Ctrl) other than F6 and F10 is not the
// window's: it gets the platform's own handling, so that Alt and a letter
// opens the menu of the bar that has it.
bool IsDefaultSystemKey(const QKeyEvent* e) {
    const Qt::KeyboardModifiers m = e->modifiers();
    if (!(m & Qt::AltModifier) || (m & Qt::ControlModifier)) return false;
    return e->key() != Qt::Key_F6 && e->key() != Qt::Key_F10;
}

class KeyTrap : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* object, QEvent* e) override {
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride) return false;
        auto* canvas = dynamic_cast<DVCanvas*>(object);
        if (!canvas) return false;
        if (IsDefaultSystemKey(static_cast<QKeyEvent*>(e))) return false;
        if (e->type() == QEvent::ShortcutOverride) {
            e->accept();
            return true;
        }
        canvas->Owner->KeyPressed(static_cast<QKeyEvent*>(e));
        return true;
    }
};
}  // namespace

void InstallKeyTrap() {
    static KeyTrap* trap = nullptr;
    if (trap) qApp->removeEventFilter(trap);
    else trap = new KeyTrap(qApp);
    qApp->installEventFilter(trap);   // the filter installed last sees the keys first
}

// The client widget -------------------------------------------------------------------

DVCanvas::DVCanvas(TDVWindow* owner) : Owner(owner) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_InputMethodEnabled);
    setMouseTracking(true);
}

bool DVCanvas::event(QEvent* e) {
    if (!Owner) {
        // The window is going (its destructor ran): the events that would
        // reach it are dropped, the widget's own bookkeeping goes on.
        switch (e->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::Paint:
        case QEvent::Resize:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
            return true;
        default:
            return QWidget::event(e);
        }
    }
    switch (e->type()) {
    case QEvent::ShortcutOverride:
        // Every other key belongs to the window: no shortcut of the MDI area
        // or of a menu takes Ctrl+W, Ctrl+F4 or Ctrl+Tab away from it.
        if (IsDefaultSystemKey(static_cast<QKeyEvent*>(e))) return QWidget::event(e);
        e->accept();
        return true;
    case QEvent::KeyPress:
        // A system key that no menu took ends here, as the platform drops it.
        if (!IsDefaultSystemKey(static_cast<QKeyEvent*>(e))) keyPressEvent(static_cast<QKeyEvent*>(e));
        return true;
    default:
        return QWidget::event(e);
    }
}

void DVCanvas::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    const QRect r = e->rect();
    if (!Owner->Back.isNull()) p.drawImage(r, Owner->Back, r);
    Owner->DrawCaret(p);
}

void DVCanvas::resizeEvent(QResizeEvent*) { Owner->CanvasResized(); }
void DVCanvas::keyPressEvent(QKeyEvent* e) { Owner->KeyPressed(e); }
void DVCanvas::keyReleaseEvent(QKeyEvent* e) { Owner->KeyReleased(e); }

void DVCanvas::mousePressEvent(QMouseEvent* e) {
    const uint16_t m = ModifiersOf(e->modifiers());
    SetModifierState(m);
    const QPoint p = e->position().toPoint();
    if (e->button() == Qt::LeftButton) Owner->EvLButtonDown(p.x(), p.y(), m);
    else if (e->button() == Qt::RightButton) Owner->EvRButtonDown(p.x(), p.y(), m);
}

void DVCanvas::mouseReleaseEvent(QMouseEvent* e) {
    const uint16_t m = ModifiersOf(e->modifiers());
    SetModifierState(m);
    const QPoint p = e->position().toPoint();
    if (e->button() == Qt::LeftButton) Owner->EvLButtonUp(p.x(), p.y(), m);
}

void DVCanvas::mouseMoveEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    Owner->EvMouseMove(p.x(), p.y(), e->buttons() & Qt::LeftButton);
}

void DVCanvas::mouseDoubleClickEvent(QMouseEvent* e) {
    const uint16_t m = ModifiersOf(e->modifiers());
    SetModifierState(m);
    const QPoint p = e->position().toPoint();
    if (e->button() == Qt::LeftButton) Owner->EvLButtonDblClk(p.x(), p.y(), m);
    else if (e->button() == Qt::RightButton) Owner->EvRButtonDown(p.x(), p.y(), m);
}

// Three lines a notch of the wheel (120 eighths of a degree); a finer wheel
// adds up its steps until a line is due.
void DVCanvas::wheelEvent(QWheelEvent* e) {
    constexpr int LinesPerNotch = 3, EighthsPerNotch = 120;
    Owner->WheelRest += e->angleDelta().y();
    const int lines = Owner->WheelRest * LinesPerNotch / EighthsPerNotch;
    Owner->WheelRest -= lines * EighthsPerNotch / LinesPerNotch;
    e->accept();
    if (lines != 0) Owner->EvMouseWheel(-lines);
}

void DVCanvas::focusInEvent(QFocusEvent*) { Owner->EvSetFocus(); }
void DVCanvas::focusOutEvent(QFocusEvent*) { Owner->EvKillFocus(); }

// The window -----------------------------------------------------------------------------

TDVWindow::TDVWindow(QWidget* parent, const QString& title, uint16_t kind, bool withScrollBar)
    : ZMDIChild(parent), Kind(kind), Canvas(new DVCanvas(this)) {
    setWindowTitle(title);
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(Canvas, 1);
    if (withScrollBar) {
        ScrollBar = new QScrollBar(Qt::Vertical);
        ScrollBar->setRange(0, 1000);
        ScrollBar->setFocusPolicy(Qt::NoFocus);
        row->addWidget(ScrollBar);
    }
    body->setFocusProxy(Canvas);
    setWidget(body);
    // The system menu's shortcuts (Ctrl+F4, Ctrl+W close the window) belong
    // to the windows' own keys here.
    if (QMenu* menu = systemMenu())
        for (QAction* a : menu->actions()) a->setShortcuts({});
    ApplyLayout(0);
}

TDVWindow::~TDVWindow() {
    // The client widget outlives this part of the window (the MDI child's
    // destructor still moves the focus away from it).
    Canvas->Owner = nullptr;
    if (SelectionWindow == this) SelectionWindow = nullptr;
    for (int k = 0; k < WindowKindCount; ++k)
        if (WindowTable[k] == this) WindowTable[k] = nullptr;
    if (Kind != KindInspect) DebugWindowsClosing = 1;
    std::erase(InspectWindowList, this);
}

bool TDVWindow::IsMinimizedNow() const { return isMinimized(); }

uint16_t TDVWindow::GetLine(int, int, char* buffer) {
    std::snprintf(buffer, 1024, "%s", LoadString(CoreErrorCode));
    return 7;
}

int TDVWindow::ScrollLineUp() {
    if (VisibleRows > 2) {
        DrawLine(1);
        if (TwoRowScroll && VisibleRows > 3) DrawLine(2);
    }
    return 0;
}

int TDVWindow::ScrollLineDown() {
    if (VisibleRows > 2) DrawLine(VisibleRows - 2);
    return 0;
}

int TDVWindow::GetScreenLine(int) {
    LineText[0] = 0;
    return 0;
}

int TDVWindow::CharClass(int byte) {
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '_')
        return 1;
    if (byte == ' ') return 2;
    return 3;
}

namespace {

// The glyphs of the printable ASCII characters in one font.
struct AsciiGlyphsRec {
    QFont Font;
    QRawFont Raw;
    std::array<quint32, 128> Glyph{};   // 0: none
    // The backslash, from a font that draws it as one: a Japanese font
    // draws a yen sign for 0x5C, and the text here is C (escapes, paths).
    QRawFont BackslashRaw;
    quint32 Backslash = 0;   // 0: the font's own glyph
};

// The face the backslash is drawn from, where the system has it.
constexpr char BackslashFace[] = "DejaVu Sans Mono";

// The fonts last drawn with (the windows may each have their own), the
// oldest given up for a new one.
constexpr size_t GlyphFontsKept = 16;

const AsciiGlyphsRec& AsciiGlyphsOf(const QFont& font) {
    static std::vector<AsciiGlyphsRec> kept;
    for (const AsciiGlyphsRec& g : kept)
        if (g.Font == font) return g;
    if (kept.size() >= GlyphFontsKept) kept.erase(kept.begin());
    AsciiGlyphsRec& g = kept.emplace_back();
    g.Font = font;
    g.Raw = QRawFont::fromFont(font);
    if (g.Raw.isValid()) {
        QString printable;
        for (int c = 0x20; c < 0x7F; ++c) printable += QLatin1Char(static_cast<char>(c));
        const QList<quint32> indexes = g.Raw.glyphIndexesForString(printable);
        for (int i = 0; i < indexes.size() && i < printable.size(); ++i) g.Glyph[0x20 + i] = indexes[i];
        static const bool hasFace = QFontDatabase::families().contains(BackslashFace);
        if (hasFace && font.family() != BackslashFace) {
            QFont face = font;
            face.setFamily(BackslashFace);
            g.BackslashRaw = QRawFont::fromFont(face);
            const QList<quint32> backslash = g.BackslashRaw.isValid() ? g.BackslashRaw.glyphIndexesForString("\\") : QList<quint32>();
            if (!backslash.isEmpty()) g.Backslash = backslash[0];
        }
    }
    return g;
}

}  // namespace

bool DrawAsciiCells(QPainter& p, const QFont& font, int x, int y, int charWidth, const char* text, int length) {
    const AsciiGlyphsRec& g = AsciiGlyphsOf(font);
    if (!g.Raw.isValid()) return false;
    // The arrays of a run, kept between runs.
    static QList<quint32> indexes, backslashes;
    static QList<QPointF> positions, backslashPositions;
    indexes.clear();
    positions.clear();
    backslashes.clear();
    backslashPositions.clear();
    for (int i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c <= 0x20) continue;   // a blank draws nothing
        if (c >= 0x7F || g.Glyph[c] == 0) return false;
        if (c == '\\' && g.Backslash) {
            backslashes.append(g.Backslash);
            backslashPositions.append(QPointF(x + i * charWidth, y));
            continue;
        }
        indexes.append(g.Glyph[c]);
        positions.append(QPointF(x + i * charWidth, y));
    }
    const auto draw = [&p](const QRawFont& font, const QList<quint32>& glyphs, const QList<QPointF>& at) {
        if (glyphs.isEmpty()) return;
        QGlyphRun run;
        run.setRawFont(font);
        run.setGlyphIndexes(glyphs);
        run.setPositions(at);
        p.drawGlyphRun(QPointF(0, 0), run);
    };
    draw(g.Raw, indexes, positions);
    draw(g.BackslashRaw, backslashes, backslashPositions);
    return true;
}

namespace {

// Japanese text the rows are measured with: half-width kana with their sound
// marks, full-width brackets, bars and lines, kana and kanji (drawn from the
// font or the one the system puts in for it).
constexpr char JapaneseSample[] = "ｱｶﾞﾟｯ｢｣ｰ｡「」（）［］｛｝｜＿￣ーｇｊｙ漢字表示あアぱ";

CellMetricsRec MeasureCells(const QFont& font) {
    const QFontMetrics m(font);
    CellMetricsRec c;
    c.CharWidth = std::max(1, m.horizontalAdvance(QLatin1Char('0')));
    c.MonospaceAscii = m.horizontalAdvance(QStringLiteral("iM_W")) == 4 * c.CharWidth;
    // Every character drawn on one base line in a picture three font heights
    // high; the rows that hold ink are the row's least extent.
    std::string ascii;
    for (int ch = 0x21; ch < 0x7F; ++ch) ascii += static_cast<char>(ch);
    const QString japanese = QString::fromUtf8(JapaneseSample);
    const int height = std::max(1, m.height()), base = height + m.ascent();
    const int asciiLength = static_cast<int>(ascii.size());
    QImage picture((asciiLength + 2 * static_cast<int>(japanese.size()) + 4) * c.CharWidth, 3 * height,
                   QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        QPainter p(&picture);
        p.setFont(font);
        p.setPen(Qt::black);
        if (!DrawAsciiCells(p, font, c.CharWidth, base, c.CharWidth, ascii.data(), asciiLength))
            p.drawText(c.CharWidth, base, QString::fromLatin1(ascii.data(), asciiLength));
        p.drawText((asciiLength + 2) * c.CharWidth, base, japanese);
    }
    int top = base, bottom = base - 1;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            if ((line[x] & 0xFFFFFF) != 0xFFFFFF) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                break;
            }
    }
    c.Ascent = std::max(m.ascent(), base - top);
    // The last pixel row of a row is a break point's underline: it stays
    // below the lowest ink.
    const int descent = std::max({m.descent(), bottom - base + 2, m.underlinePos() + m.lineWidth()});
    c.LineHeight = std::max(1, c.Ascent + descent);
    return c;
}

}  // namespace

CellMetricsRec CellMetricsOf(const QFont& font) {
    // The fonts last measured (the windows may each have their own).
    static std::vector<std::pair<QFont, CellMetricsRec>> kept;
    for (const auto& [f, c] : kept)
        if (f == font) return c;
    if (kept.size() >= GlyphFontsKept) kept.erase(kept.begin());
    return kept.emplace_back(font, MeasureCells(font)).second;
}

void TDVWindow::FillCells(ZDC& dc, int col, int row, int cols, int rows, const QColor& colour) {
    dc.fillRect(col * CharWidth, row * LineHeight, cols * CharWidth, rows * LineHeight, colour);
}

void TDVWindow::DrawCellText(ZDC& dc, int col, int row, const char* text, int length, int maxCols) {
    const int y = row * LineHeight + Ascent;
    int i = 0;
    while (i < length && col < maxCols) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            // A run of ASCII characters as glyphs looked up once, one a cell,
            // where the font has them all.
            int n = 0;
            while (i + n < length && col + n < maxCols && static_cast<unsigned char>(text[i + n]) < 0x80) ++n;
            if (DrawAsciiCells(dc, dc.font(), col * CharWidth, y, CharWidth, text + i, n)) {
                i += n;
                col += n;
                continue;
            }
        }
        if (c < 0x80 && MonospaceAscii) {
            // A run of ASCII characters in one call: the font fills its cells.
            int n = 0;
            while (i + n < length && col + n < maxCols && static_cast<unsigned char>(text[i + n]) < 0x80) ++n;
            QString run = QString::fromLatin1(text + i, n);
            for (QChar& ch : run)
                if (ch.unicode() < 0x20) ch = QChar(' ');
            dc.drawText(col * CharWidth, y, run);
            i += n;
            col += n;
            continue;
        }
        const int bytes = StartsDoubleByteChar(c) && i + 1 < length ? 2 : 1;
        if (c >= 0x20 && c != 0x7F) dc.drawText(col * CharWidth, y, QtTextFromCp932(std::string_view(text + i, bytes)));
        i += bytes;
        col += bytes;
    }
}

void TDVWindow::UpdateCells(int col, int row, int cols, int rows) {
    Canvas->update(col * CharWidth, row * LineHeight, cols * CharWidth, rows * LineHeight);
}

void TDVWindow::DrawLine(int row) {
    if (Back.isNull() || !Layout) return;
    const int n = GetScreenLine(row);
    ZClientDC dc(&Back);
    dc.setFont(Font);
    const QColor background = LayoutColour(Layout->Colour1), text = LayoutColour(Layout->Colour2),
                 emphasis = LayoutColour(Layout->Colour3);
    FillCells(dc, 0, row, VisibleCols, 1, background);
    const bool selectedRow = SelectionWindow == this && RowSelected(row) && SelectionColumns[1] > SelectionColumns[0];
    int col = 0;
    while (col < n) {
        int end = col + 1;
        const uint8_t attr = LineAttr[col];
        const bool sel = selectedRow && col >= SelectionColumns[0] && col < SelectionColumns[1];
        while (end < n && LineAttr[end] == attr &&
               (selectedRow ? (end >= SelectionColumns[0] && end < SelectionColumns[1]) == sel : true))
            ++end;
        QColor bg = background, fg = text;
        if (sel) bg = text, fg = background;
        else if (attr == 3) fg = emphasis;
        else if (attr == 0x30) bg = emphasis, fg = background;
        else if (attr == 0x60 || attr == 0x70)
            bg = LayoutColour(~Layout->Colour1 & 0xFFFFFF), fg = LayoutColour(~Layout->Colour2 & 0xFFFFFF);
        FillCells(dc, col, row, end - col, 1, bg);
        dc.setPen(fg);
        DrawCellText(dc, col, row, LineText + col, end - col, VisibleCols);
        col = end;
    }
    UpdateCells(0, row, VisibleCols, 1);
}

void TDVWindow::Paint(const QRect& rect) {
    if (Back.isNull() || !Layout) return;
    const CellRect c = CellsOfPixels(rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1, CharWidth,
                                     LineHeight, VisibleRows);
    {
        ZClientDC dc(&Back);
        dc.fillRect(rect, LayoutColour(Layout->Colour1));
    }
    for (int row = c.Top; row < c.Bottom && row < VisibleRows; ++row) DrawLine(row);
    Canvas->update(rect);
}

void TDVWindow::Repaint() {
    if (Minimized) return;
    MatchMark = 0;
    Paint(QRect(0, 0, Back.width(), Back.height()));
}

void TDVWindow::CanvasResized() {
    const QSize size = Canvas->size();
    if (size.isEmpty()) return;
    if (Back.size() != size) {
        QImage next(size, QImage::Format_RGB32);
        next.fill(Layout ? LayoutColour(Layout->Colour1) : QColor(Qt::white));
        Back = next;
    }
    EvSize(0);
}

void TDVWindow::EvSize(int) {
    SaveLayout();
    if (Minimized) return;
    VisibleCols = static_cast<uint16_t>(std::max(1, GridColumns(Canvas->width(), CharWidth)));
    VisibleRows = static_cast<uint16_t>(std::max(1, GridRows(Canvas->height(), LineHeight)));
    Repaint();
}

void TDVWindow::SaveLayout() {
    if (!Layout) return;
    if (isMinimized()) {
        Minimized = 1;
        Layout->ShowState = 1;
        return;
    }
    Minimized = 0;
    // While the frame creates its windows they are not yet where their layouts put them.
    if (!DebugWindowsExist()) return;
    if (isMaximized()) {
        Layout->ShowState = 2;
        return;
    }
    if (!isVisible()) return;
    if (Layout->ShowState == 1 || Layout->ShowState == 2) {
        // Just restored from its icon or from the maximized state: what the
        // window covers in between (the icon's place, the whole client) is
        // no place of its own. It goes back to its recorded rectangle, or to
        // the client's top-left quarter when that lies outside the client.
        Layout->ShowState = 0;
        Layout->ResizeMark = static_cast<uint8_t>(ProjectValues.ResizeMode);
        if (Kind == KindInspect) return;
        const WinLayoutRec& client = WindowLayouts[LayoutClient];
        const int clientW = client.Right - client.Left, clientH = client.Bottom - client.Top;
        QRect r(Layout->Left, Layout->Top, Layout->Right - Layout->Left, Layout->Bottom - Layout->Top);
        if (Layout->Left >= clientW || Layout->Right <= 0 || Layout->Top >= clientH || Layout->Bottom <= 0)
            r = QRect(0, 0, clientW / 2, clientH / 2);
        if (r.width() > 0 && r.height() > 0 && r != geometry()) setGeometry(r);
        return;
    }
    const QRect g = geometry();
    Layout->Left = g.left();
    Layout->Top = g.top();
    Layout->Right = g.left() + g.width();
    Layout->Bottom = g.top() + g.height();
    Layout->ShowState = 0;
    Layout->ResizeMark = static_cast<uint8_t>(ProjectValues.ResizeMode);
}

void TDVWindow::ApplyLayout(int mode) {
    if (mode == 0) {
        Layout = &WindowLayouts[Kind];
        if (Kind != KindInspect) {
            const WinLayoutRec& r = *Layout;
            if (r.Right > r.Left && r.Bottom > r.Top) setGeometry(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
            else resize(400, 240);
        }
    }
    if (mode == 1) {
        CloseInspectWindows();
        if (Layout->ShowState == 1) {
            if (!isMinimized()) showMinimized();
        } else if (isMinimized()) {
            showNormal();
        }
    }
    if (mode == 0 || mode == 1) {
        SetFont(*Layout);
        return;
    }
    // Mode 2: the position.
    if (isMinimized()) return;
    raise();
    if (Layout->ShowState == 2) {
        showMaximized();
        return;
    }
    if (!ProjectValues.ResizeMode) {
        const WinLayoutRec& r = *Layout;
        if (r.Right > r.Left && r.Bottom > r.Top) setGeometry(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
    }
    EvSize(0x9876);
}

void TDVWindow::SetFont(const WinLayoutRec& f) {
    QString face = QtTextFromCp932(f.FaceName);
    if (face.isEmpty() || !QFontDatabase::families().contains(face)) face = FallbackFace;
    QFont font(face);
    font.setFixedPitch(true);
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(f.FontHeight ? std::abs(f.FontHeight) : DefaultFontPixels);
    font.setWeight(f.FontWeight >= 600 ? QFont::Bold : QFont::Normal);
    font.setItalic(f.FontItalic != 0);
    Font = ZFont(font);
    const CellMetricsRec cells = CellMetricsOf(Font);
    CharWidth = cells.CharWidth;
    LineHeight = cells.LineHeight;
    Ascent = cells.Ascent;
    MonospaceAscii = cells.MonospaceAscii;
    if (Layout && &f != Layout) {
        Layout->FontHeight = f.FontHeight;
        Layout->FontWidth = f.FontWidth;
        Layout->FontWeight = f.FontWeight;
        Layout->FontItalic = f.FontItalic;
        std::memcpy(Layout->FaceName, f.FaceName, sizeof Layout->FaceName);
    }
    if (!Canvas->size().isEmpty()) EvSize(0x9876);
}

void TDVWindow::closeEvent(QCloseEvent* e) {
    if (Kind == KindInspect) {
        // Closing an inspect window closes every one opened after it.
        auto at = std::find(InspectWindowList.begin(), InspectWindowList.end(), this);
        if (at != InspectWindowList.end()) {
            std::vector<TDVWindow*> later(at + 1, InspectWindowList.end());
            InspectWindowList.erase(at, InspectWindowList.end());
            // Hidden first: one of them may hold the focus, which must move
            // before the window goes.
            for (TDVWindow* w : later) {
                w->hide();
                w->deleteLater();
            }
        }
        e->accept();
        deleteLater();
        return;
    }
    // A debugger window is never closed by the user: it is minimized.
    e->ignore();
    showMinimized();
}

void TDVWindow::changeEvent(QEvent* e) {
    ZMDIChild::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange) {
        // Becoming the active window is a state change too, but no new size.
        const Qt::WindowStates before = static_cast<QWindowStateChangeEvent*>(e)->oldState() & ~Qt::WindowActive;
        if (before == (windowState() & ~Qt::WindowActive)) return;
        SaveLayout();
        if (!isMinimized() && Minimized == 0) EvSize(0x9876);
    }
}

void TDVWindow::moveEvent(QMoveEvent* e) {
    ZMDIChild::moveEvent(e);
    SaveLayout();
}

void TDVWindow::EvMDIActivate(bool activated) {
    WaitForBreak();
    if (!activated) return;
    if (Kind != KindInspect && Layout) {
        for (int k = 0; k < WindowKindCount; ++k)
            if (WindowLayouts[k].Rank > Layout->Rank) --WindowLayouts[k].Rank;
        Layout->Rank = RankCount;
        CloseInspectWindows();
    }
    Repaint();
    ActiveWindowKind = Kind;
    FKeyGuide = static_cast<uint16_t>((Kind >= KindCommand ? uint16_t{KindCommand} : Kind) | 0x4000);
    MatchMark = 0;
    MouseState = 0x8000;
    MouseTick = TimerTicks;
}

void TDVWindow::KeyPressed(QKeyEvent* e) {
    SetModifierState(ModifiersOf(e->modifiers()));
    const UiKey key = UiKeyOf(e->key());
    int letter = 0;
    if ((e->key() >= Qt::Key_0 && e->key() <= Qt::Key_9) || (e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z))
        letter = e->key();
    EvKeyDown(key, letter);
    if (KeyModifiers == ModCtrlAlt) return;   // taken by the window hot keys
    if (key != HkOther && key != HkTab) return;
    for (char c : TypedBytes(e)) EvChar(static_cast<unsigned char>(c));
}

void TDVWindow::KeyReleased(QKeyEvent* e) {
    SetModifierState(ModifiersOf(e->modifiers()));
    EvKeyUp();
}

void TDVWindow::EvKeyDown(UiKey key, int letter) {
    KeyModifiers = GetModifierState();
    if (MouseState & 0x8000) MouseState = 0;
    if (KeyModifiers == ModCtrlAlt) {
        const int kind = HotKeyWindowKind(letter, key);
        if (kind >= 0) ActivateDebugWindow(kind);
        FKeyGuide = 0x400E;
        return;
    }
    if (KeyModifiers & ModCtrl) {
        if (key == HkTab) {
            CycleDebugWindow(0);
            KeyModifiers = ModCtrlAlt;
        } else if (letter >= '0' && letter <= '3') {
            if (MainFrame) MainFrame->LoadProjectLayout((letter - '0') | ReapplyLayout);
            KeyModifiers = ModCtrlAlt;
        }
    }
}

// Mouse selection ---------------------------------------------------------------------

void TDVWindow::EvLButtonDown(int x, int y, uint16_t) {
    if ((MouseState & 0x8000) && TimerTicks - MouseTick <= 4) {
        MouseState = 0;
        return;
    }
    AnchorCol = x / CharWidth;
    AnchorRow = y / LineHeight;
    if (AnchorCol < VisibleCols && AnchorRow < VisibleRows) {
        SelectionWindow = this;
        MouseState = 1;
        MouseTick = TimerTicks;
    } else {
        MouseState = 0;
    }
}

void TDVWindow::EvMouseMove(int x, int y, bool leftDown) {
    if (MouseState == 1) {
        TrackSelection();
        return;
    }
    if (MouseState == 2 || MouseState == 4 || MouseState == 8) {
        if (!leftDown) {
            MouseState = 10;
            TrackSelection();
            return;
        }
        const int row = y < 0 ? -1 : y / LineHeight;
        int col = std::max(0, x / CharWidth);
        // The line-number columns of a source view are not selectable.
        if (Kind >= KindCode && CodeViewShowsSource() && col < 5) col = 5;
        // Outside the rows the timer scrolls, one row a tick.
        if ((MouseState == 4 || MouseState == 8) && (row < 0 || row >= VisibleRows)) return;
        SelectTo(col, row);
        if (MouseState <= 8) MouseState = row < 0 ? 8 : row >= VisibleRows ? 4 : 2;
    }
}

void TDVWindow::EvLButtonUp(int, int, uint16_t) {
    SelectionWindow = nullptr;
    if (MouseState == 2 || MouseState == 4 || MouseState == 8) {
        MouseState = 10;
        TrackSelection();
    }
    MouseState = 0;
}

void TDVWindow::TrackSelection() {
    switch (MouseState) {
    case 1:
        if (TimerTicks - MouseTick > 4 && !(Kind >= KindCode && CodeViewShowsSource() && AnchorCol <= 4)) {
            BeginSelection();
            SelectTo(AnchorCol, AnchorRow);
            MouseState = 2;
        }
        break;
    case 4: SelectTo(0, VisibleRows); break;
    case 8: SelectTo(0, -1); break;
    case 10:
        SelectTo(0x7FFF, 0);
        MouseState = 0;
        SelectionWindow = nullptr;
        break;
    default: break;
    }
}

bool TDVWindow::RowSelected(int row) const {
    if (!MultiRowSelection) return row == SelectionRow;
    const int at = row + SelectionScroll, moving = SelectionRow + SelectionScroll;
    return at >= std::min(AnchorRow, moving) && at <= std::max(AnchorRow, moving);
}

std::string TDVWindow::SelectionRowText(int row) {
    // A source view leaves out its line-number columns.
    const int skip = Kind >= KindCode && CodeViewShowsSource() ? 5 : 0;
    const int n = GetScreenLine(row);
    return n > skip ? std::string(LineText + skip, LineText + n) : std::string();
}

// The selection: one row with word-extended columns, or whole rows from the
// anchor row to the moving row. Rows are counted absolutely (window row +
// the rows the view scrolled meanwhile), so that a selection that scrolls
// the view keeps the text of the rows that went out of sight. The moving row
// approaches the requested row one row at a time: a row entered is drawn
// selected and its text added, a row left is drawn plain and its text taken
// off; at the window's edge the view scrolls one row and the step ends there.
// Finishing copies the text to the clipboard.
void TDVWindow::SelectTo(int col, int row) {
    if (col == 0x7FFF) {
        MouseState = 0;   // the window paints itself as it does without a selection
        EndSelection();
        std::string text;
        if (!MultiRowSelection) {
            const int n = GetScreenLine(SelectionRow);
            const int start = std::min<int>(SelectionColumns[0], n), end = std::min<int>(SelectionColumns[1], n);
            text.assign(LineText + start, LineText + end);
            SelectionColumns[0] = SelectionColumns[1] = static_cast<uint16_t>(n);
            DrawLine(SelectionRow);
        } else {
            for (const std::string& line : ClipLines) text += line + "\r\n";
            MultiRowSelection = false;
            Repaint();
        }
        ClipLines.clear();
        ClipText = text;
        QGuiApplication::clipboard()->setText(QtTextFromCp932(text));
        SelectionRow = SelectionEndRow = 0;
        SelectionScroll = 0;
        return;
    }
    if (MouseState == 1) {
        SelectionScroll = 0;
        MultiRowSelection = false;
        ClipLines.clear();
        SelectionRow = AnchorRow;
    }
    SelectionWindow = this;
    SelectionEndRow = row;
    for (;;) {
        const int anchor = AnchorRow - SelectionScroll;   // the anchor's window row
        if (row == anchor && (SelectionRow == anchor || !MultiRowSelection)) {
            SelectSingleRow(col, row);
            return;
        }
        if (row == SelectionRow) return;
        if (!MultiRowSelection) {
            MultiRowSelection = true;
            SelectionColumns[0] = 0;
            SelectionColumns[1] = SelectionColumns[2] = VisibleCols;
            SelectionRow = anchor;
            ClipLines.assign(1, SelectionRowText(anchor));
            DrawLine(anchor);
            if (row == SelectionRow) return;
        }
        const int step = row > SelectionRow ? 1 : -1;
        const int moving = SelectionRow + SelectionScroll;   // absolute rows
        const bool grows = step > 0 ? moving >= AnchorRow : moving <= AnchorRow;
        if (grows) {
            int next = SelectionRow + step;
            bool scrolled = false;
            if (next < 0 || next >= VisibleRows) {
                if ((step > 0 ? ScrollLineDown() : ScrollLineUp()) == 0) return;
                SelectionScroll += step;
                next -= step;
                scrolled = true;
            }
            SelectionRow = next;
            if (step > 0) ClipLines.push_back(SelectionRowText(next));
            else ClipLines.insert(ClipLines.begin(), SelectionRowText(next));
            DrawLine(next);
            if (scrolled) return;
        } else {
            const int left = SelectionRow;
            if (step > 0) ClipLines.erase(ClipLines.begin());
            else ClipLines.pop_back();
            SelectionRow += step;
            if (SelectionRow + SelectionScroll == AnchorRow) {
                // Back on the anchor row: a single-row selection again.
                AnchorRow -= SelectionScroll;
                SelectionScroll = 0;
                MultiRowSelection = false;
                ClipLines.clear();
                DrawLine(left);
                continue;
            }
            DrawLine(left);
        }
    }
}

void TDVWindow::SelectSingleRow(int col, int row) {
    SelectionRow = row;
    const int n = GetScreenLine(row);
    int start = std::min(AnchorCol, col), end = std::max(AnchorCol, col) + 1;
    start = std::min(start, n);
    end = std::min(end, n);
    while (start > 0 && start < n && CharClass(static_cast<unsigned char>(LineText[start - 1])) ==
                                          CharClass(static_cast<unsigned char>(LineText[start])) &&
           CharClass(static_cast<unsigned char>(LineText[start])) != 3)
        --start;
    while (end > 0 && end < n && CharClass(static_cast<unsigned char>(LineText[end])) ==
                                     CharClass(static_cast<unsigned char>(LineText[end - 1])) &&
           CharClass(static_cast<unsigned char>(LineText[end])) != 3)
        ++end;
    SelectionColumns[0] = static_cast<uint16_t>(start);
    SelectionColumns[1] = static_cast<uint16_t>(end);
    SelectionColumns[2] = static_cast<uint16_t>(n);
    DrawLine(row);
}

void TDVWindow::CmCopyPage() {
    BeginSelection();
    AnchorCol = 0;
    AnchorRow = 0;
    MouseState = 1;
    SelectTo(0, 0);
    MouseState = 0x4002;
    // To the last column, so that a page of one row is taken whole rather
    // than as the word at its start.
    SelectTo(VisibleCols - 1, VisibleRows - 1);
    MouseState = 10;
    TrackSelection();
}

void TDVWindow::EvRButtonDown(int x, int y, uint16_t modifiers) {
    if (!MainFrame) return;
    if (MainFrame->MdiClient()->activeSubWindow() != this) {
        ActivateDebugWindow(Kind);
        return;
    }
    if (TimerTicks - LastPopupTick <= 3 || MouseState == 2 || MouseState == 4 || MouseState == 8) return;
    if (QMenu* popup = ContextPopup(x, y, modifiers)) popup->popup(Canvas->mapToGlobal(QPoint(x, y)));
    LastPopupTick = TimerTicks;
}

// The window's own popup, as merged into the menu bar (none for a window without a menu).
QMenu* TDVWindow::ContextPopup(int, int, uint16_t) {
    return MainFrame ? MainFrame->WindowObjectPopup() : nullptr;
}

// Search -----------------------------------------------------------------------------------

namespace {

constexpr uint32_t SearchPollLines = 16;     // lines between two looks at the event loop
constexpr uint32_t SearchWaitCursorTicks = 10;

// What a search sees of the event loop while it runs: every 16 lines the loop
// runs once; keys, mouse buttons and close requests are held back from the
// windows (the core may be waiting inside this search for its answer), an
// ESC among them cancels. Once the search has taken more than 10 of the
// timer's ticks the wait cursor shows.
class SearchWatch : public QObject {
public:
    SearchWatch() : StartTick(TimerTicks) {
        SearchRunning = true;
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~SearchWatch() override {
        QCoreApplication::instance()->removeEventFilter(this);
        SearchRunning = false;
        if (WaitCursor) QGuiApplication::restoreOverrideCursor();
    }
    // True when ESC was pressed since the last look.
    bool EscPressed() {
        QCoreApplication::processEvents();
        if (!WaitCursor && TimerTicks - StartTick > SearchWaitCursorTicks) {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            WaitCursor = true;
        }
        const bool esc = Esc;
        Esc = false;
        return esc;
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) Esc = true;
            return true;
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            return true;
        case QEvent::Close:
            e->ignore();
            return true;
        default:
            return false;
        }
    }

private:
    uint32_t StartTick;
    bool Esc = false;
    bool WaitCursor = false;
};

}  // namespace

uint16_t TDVWindow::SearchText(int options, uint32_t startLine, uint32_t endLine) {
    if (Kind == KindInspect && startLine == 0) {
        if (endLine == 1) return 0;
        startLine = 1;
    }
    std::string text;
    if (!(options & 1)) {
        if (!RunFindDialog(this, &text)) return 0;
        if (Kind < KindCommand) MatchMark = 0;
    } else if (!FindHistory.empty()) {
        text = FindHistory.front();
    }
    if (text.empty()) return 0;
    const char* pattern = text.c_str();
    const size_t patternLength = std::strlen(pattern);
    const bool forward = SearchFlags & 1;
    bool cancelled = false;
    bool found = false;
    uint32_t line = startLine;
    char buffer[1024];
    SearchWatch watch;
    for (;;) {
        if (endLine != 0 && line >= endLine) break;
        if (GetLine(0xFFFF, static_cast<int>(line), buffer) == 0xFFFF) break;
        const size_t n = std::strlen(buffer);
        size_t at = 0;
        if (line + 1 == MatchMark) {
            at = MatchColumn + (StartsDoubleByteChar(static_cast<unsigned char>(buffer[MatchColumn])) ? 2 : 1);
        }
        while (at + patternLength <= n) {
            if (std::memcmp(buffer + at, pattern, patternLength) == 0) {
                found = true;
                break;
            }
            at += StartsDoubleByteChar(static_cast<unsigned char>(buffer[at])) ? 2 : 1;
        }
        if (found) {
            MatchLine = line + 1;
            MatchColumn = static_cast<uint16_t>(at);
            MatchLength = static_cast<uint16_t>(patternLength);
            break;
        }
        if (line % SearchPollLines == 0 && watch.EscPressed()) {
            cancelled = true;
            break;
        }
        if (forward) ++line;
        else if (line == 0) break;
        else --line;
    }
    if (found) return 1;
    if (!cancelled) ShowStatusString(StsSearchNotFound);
    return 0;
}

QIcon WindowKindIcon(int kind) {
    // One colour per kind (watch .. second code window), dark enough for white.
    constexpr QRgb KindColours[] = {0x2e7d32, 0x1565c0, 0x6a1b9a, 0x00838f, 0x558b2f, 0x4e342e, 0xc62828,
                                    0xef6c00, 0x283593, 0xad1457, 0x37474f, 0x424242, 0x0d47a1, 0x1a237e};
    constexpr int Size = 16;
    QPixmap pixmap(Size, Size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const int n = static_cast<int>(std::size(KindColours));
    p.setBrush(QColor(KindColours[kind >= 0 && kind < n ? kind : n - 1]));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(0.5, 0.5, Size - 1, Size - 1), 3, 3);
    const QString title = QtTextFromCp932(LoadString(static_cast<uint16_t>(WindowTitleString + kind)));
    QFont font = p.font();
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, Size, Size), Qt::AlignCenter, title.left(1));
    return QIcon(pixmap);
}
