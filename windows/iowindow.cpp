#include "windows/iowindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QGuiApplication>
#include <QVBoxLayout>
#include <QScrollBar>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>

#include "hostlib/engineops.h"
#include "resources/messages.h"
#include "base/strings.h"
#include "hostlib/enginewrites.h"
#include "hostlib/ioops.h"
#include "iodef/iomenu.h"
#include "uilogic/commandids.h"
#include "uilogic/messagebox.h"
#include "qtbase/qttext.h"
#include "windows/consolewindow.h"

namespace {

constexpr int FindCommand = CmFind, FindNextCommand = CmFindNext;

int VerticalScrollBarWidth(const QWidget* w) { return w->style()->pixelMetric(QStyle::PM_ScrollBarExtent); }

// The drag limits are five average characters of the screen's default font
// from the window's edges.
int ScreenAverageCharWidth() { return QFontMetrics(QApplication::font()).averageCharWidth(); }

}  // namespace

// The tree's scroll bar -------------------------------------------------------------------------

TIOscrlbar::TIOscrlbar(TIOWindow* window, QWidget* parent) : QScrollBar(Qt::Vertical, parent), Window(window) {
    setObjectName("TIOscrlbar");
    setRange(0, ThumbRange);
    setFocusPolicy(Qt::NoFocus);
    QScrollBar::setVisible(false);
}

void TIOscrlbar::setVisible(bool visible) {
    Visible = visible;
    QScrollBar::setVisible(visible);
}

void TIOscrlbar::UpdateVisibility() {
    QScrollBar::setVisible(Visible);
    update();
}

void TIOscrlbar::mousePressEvent(QMouseEvent* e) {
    Window->Info->setFocus();
    QScrollBar::mousePressEvent(e);
}

// The splitter ----------------------------------------------------------------------------------

TIOSeparater::TIOSeparater(TIOWindow* window, QWidget* parent)
    : QWidget(parent), Window(window), DragLine(new QWidget(parent)) {
    setObjectName("TIOSeparater");
    setCursor(Qt::SizeHorCursor);
    setFocusPolicy(Qt::NoFocus);
    // The line that follows the pointer while dragging: grey, as wide as the splitter.
    DragLine->setAutoFillBackground(true);
    QPalette grey = DragLine->palette();
    grey.setColor(QPalette::Window, QColor(127, 127, 127));
    DragLine->setPalette(grey);
    DragLine->hide();
}

void TIOSeparater::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().button());
}

void TIOSeparater::PlaceDragLine() {
    QWidget* client = Window->Canvas;
    const int left = client->mapFromGlobal(QPoint(Drag.DragX - Drag.SepWidth / 2, 0)).x();
    DragLine->setGeometry(left, 0, Drag.SepWidth, client->height());
    DragLine->raise();
}

void TIOSeparater::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || Dragging) return;
    Dragging = true;
    QWidget* client = Window->Canvas;
    const int clientLeft = client->mapToGlobal(QPoint(0, 0)).x();
    Drag = BeginIoSplitterDrag(mapToGlobal(QPoint(0, 0)).x(), width(), clientLeft, clientLeft + client->width(),
                           ScreenAverageCharWidth(), VerticalScrollBarWidth(this));
    PlaceDragLine();
    DragLine->show();
}

void TIOSeparater::mouseMoveEvent(QMouseEvent* e) {
    if (!Dragging) return;
    // The pointer's x is the splitter's left edge at the drop.
    MoveIoSplitterDrag(Drag, static_cast<int32_t>(e->globalPosition().x()));
    PlaceDragLine();
}

void TIOSeparater::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !Dragging) return;
    Dragging = false;
    DragLine->hide();
    Window->TreeWidth = DropIoSplitter(Drag, Window->Canvas->mapToGlobal(QPoint(0, 0)).x());
    Window->LayoutPanes();
}

// The help popup -------------------------------------------------------------------------------

// A tool window of the I/O window: it has a caption, a close box and a
// sizing border, and stays above the frame that owns it.
namespace {

// The help popup's lines, painted by the popup.
class HelpText : public QWidget {
public:
    HelpText(TIOHelp* owner) : Owner(owner) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        Owner->Paint(p);
    }

private:
    TIOHelp* Owner;
};

}  // namespace

TIOHelp::TIOHelp(TIOWindow* window)
    : QWidget(window, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), Window(window),
      Scroller(new QScrollArea(this)), Text(new HelpText(this)) {
    setObjectName("TIOHelp");
    setWindowTitle(QString::fromLatin1(IoHelpWindowTitle));
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Scroller->setFrameShape(QFrame::NoFrame);
    Scroller->setWidget(Text);
    layout->addWidget(Scroller);
    hide();
}

void TIOHelp::Paint(QPainter& p) {
    p.fillRect(Text->rect(), palette().base());
    if (!HelpOffset) return;
    p.setFont(Window->Font);
    p.setPen(palette().text().color());
    const QFontMetrics m(Window->Font);
    int y = m.ascent();
    for (const std::string& line : IoHelpText(HelpOffset)) {
        p.drawText(0, y, QtTextFromCp932(line));
        y += m.height();
    }
}

void TIOHelp::Present(const QPoint& at, const QSize& size, const QString& title) {
    // Reopened, it stands where it was left; only its size follows the text.
    if (!Placed) move(at);
    Placed = true;
    // Wide enough for its title however short the help: the title in the
    // bold face of title bars and a character's margin either side, between
    // the window manager's icon and its three buttons, each about as wide
    // as the title bar is high (the frame's own height once it has one).
    QFont bold = QApplication::font();
    bold.setBold(true);
    const QFontMetrics caption(bold);
    int bar = style()->pixelMetric(QStyle::PM_TitleBarHeight);
    if (isVisible()) bar = std::max(bar, geometry().y() - frameGeometry().y());
    const int titleWidth = caption.horizontalAdvance(title) + 2 * caption.averageCharWidth() + 5 * bar;
    QSize text(std::max(size.width(), titleWidth), size.height());
    // No larger than the screen's free area (its frame and title bar
    // included): what does not fit scrolls, with a bar beside or under it.
    const QScreen* screen = QGuiApplication::screenAt(pos()) ? QGuiApplication::screenAt(pos()) : QGuiApplication::primaryScreen();
    const QRect free = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    // The window manager's frame: as it is once shown, else a title bar and
    // as much again for the borders.
    const bool framed = isVisible() && frameGeometry() != geometry();
    const int above = framed ? geometry().y() - frameGeometry().y() : bar;
    const int below = framed ? frameGeometry().bottom() - geometry().bottom() : bar;
    const int sides = framed ? frameGeometry().width() - geometry().width() : bar;
    const int roomWidth = free.width() - sides, roomHeight = free.height() - above - below;
    // Help that scrolls ends with its last line and one blank line below it.
    if (text.height() > roomHeight && HelpOffset)
        text.setHeight(static_cast<int>(IoHelpText(HelpOffset).size() + 1) * QFontMetrics(Window->Font).height());
    Text->setFixedSize(text);
    const int barWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    int width = text.width(), height = text.height();
    const bool tall = height > roomHeight, wide = width > roomWidth;
    if (tall) width += barWidth;
    if (wide) height += barWidth;
    width = std::min(width, roomWidth);
    height = std::min(height, roomHeight);
    resize(width, height);
    // Its foot on the screen: a popup that would reach below it goes up
    // (its place is that of its frame).
    const int top = std::max(free.top(), std::min(pos().y(), free.bottom() + 1 - below - height - above));
    if (top != pos().y()) move(pos().x(), top);
    setWindowTitle(title);
    Scroller->verticalScrollBar()->setValue(0);
    Scroller->horizontalScrollBar()->setValue(0);
    Text->update();
    if (!isVisible()) {
        create();
        // The frame owns it: the window manager keeps it above the frame.
        if (windowHandle() && Window->window()->windowHandle())
            windowHandle()->setTransientParent(Window->window()->windowHandle());
        show();
    }
    // Asked for again while it is open, it comes forward.
    raise();
}

void TIOHelp::closeEvent(QCloseEvent* e) {
    if (IoViewClosing()) {
        e->accept();
        return;
    }
    // Closed by the user: hidden until help is asked for again.
    hide();
    HelpOffset = 0;
    e->ignore();
}

// The window ------------------------------------------------------------------------------------

TIOWindow::TIOWindow(QWidget* parent, const QString& title) : TSubWindow(parent, title, KindIO) {
    TreeWidth = IoSavedTreeWidth();
    Info = new TIOInfo(this, Canvas);
    HelpPopup = new TIOHelp(this);
    Separator = new TIOSeparater(this, Canvas);
    TreeScrollBar = new TIOscrlbar(this, Canvas);
    // The tree's bar stands in for the engine's own, which stays hidden: the
    // engine sets the tree's bar, and the tree's bar's actions reach the
    // engine through the signals it listens to.
    QScrollBar* own = ScrollBar;
    own->hide();
    connect(TreeScrollBar, &QAbstractSlider::actionTriggered, own, &QAbstractSlider::actionTriggered);
    connect(TreeScrollBar, &QAbstractSlider::sliderReleased, own, &QAbstractSlider::sliderReleased);
    ScrollBar = TreeScrollBar;
    // Keys typed in the window reach the detail pane first; it hands on what
    // it does not use.
    Canvas->setFocusProxy(Info);
    // A new window starts with nothing selected and the keys in the tree.
    uint32_t top = 0;
    ItemCount = OpenIoView(Hooks(), &top);
    // The item selected when the program last ran stands at the top.
    TopItem = SavedTopItem = top;
    CursorRow = SavedCursorRow = 0;
    ApplyLayout(0);
    TakeColours();
}

TIOWindow::~TIOWindow() {
    // The window closes: the help popup may close with it.
    CloseIoView();
}

IoViewHooksRec TIOWindow::Hooks() {
    IoViewHooksRec h;
    h.DrawRun = [this](const IoPaintRun& run) { Info->DrawRun(run); };
    h.DrawError = [this](const std::string& text) { Info->DrawError(text); };
    h.SetScrollBars = [this](uint16_t hMax, uint16_t hPos, uint16_t vMax, uint16_t vPos, bool) {
        Info->SetScrollBars(hMax, hPos, vMax, vPos);
    };
    h.TrackMenu = [this](int32_t x, int32_t y, const std::vector<IoMenuItem>& items) {
        return Info->TrackMenu(x, y, items);
    };
    h.TrackValueMenu = [this](int32_t x, int32_t y, const std::vector<IoMenuItem>& items,
                              const std::vector<uint16_t>& values) { return Info->TrackValueMenu(x, y, items, values); };
    h.RunInputBox = [this](const IoInputBoxSpec& spec) { return Info->RunInputBox(spec); };
    h.Beep = [] { SoundBeep(); };
    h.Status = [](const std::string& text) {
        // Shown by the frame's status line like the core's texts.
        PostStatusText(text);
    };
    h.ShowHelp = [this](const IoHelpRequest& request) { ShowHelp(request); };
    h.SetClipboardText = [this](const std::string& text) { return Info->SetClipboardText(text); };
    h.MemoryError = [] {
        ShowMessageBox(CoreText(IoMemoryErrorText), IoMemoryErrorTitle, BoxOk | BoxIconExclamation | BoxTaskModal);
    };
    // Qt keeps the mouse with the pane while a button is held: CaptureMouse has nothing to do.
    h.UpdateTree = [this](int rescale) { UpdateList(rescale); };
    h.ShowTreeLine = [this](uint32_t line, uint32_t itemCount) { ShowTreeLine(line, itemCount); };
    h.Reload = [this] { Reload(); };
    h.ForwardKeyDown = [this](uint16_t, uint16_t) {
        if (PendingKey) ForwardKeyDown(PendingKey);
    };
    h.ForwardChar = [this](uint16_t character) { ForwardChar(character); };
    return h;
}

void TIOWindow::TakeColours() {
    if (Layout) Info->SetColors(Layout->Colour2, Layout->Colour1);
}

uint16_t TIOWindow::GetLine(int row, int line, char* buffer) {
    if (ItemCount == 0) ClearIoSelection();
    if (TSubWindow::GetLine(row, line, buffer)) return ColourText;
    std::string text;
    // The rows of a search or a read-ahead (0xFFFF, 0xFFFE) are never the cursor row.
    const uint16_t code = IoTreeLineText(static_cast<uint16_t>(row), CursorRow, static_cast<uint32_t>(line), ItemCount, text);
    CopyLineText(buffer, LineBufferSize, text.c_str());
    if (DropLostTree()) {
        // The selection's detail failed to load: the tree is gone with it.
        // The list is painted again, empty, once this paint is over.
        QTimer::singleShot(0, this, [this] { UpdateList(1); });
        buffer[0] = 0;
        return ColourText;
    }
    return code == ColourBar ? ColourBar : ColourText;
}

bool TIOWindow::DropLostTree() {
    if (ItemCount == 0 || !IoTreeLost()) return false;
    // Once the database records an error it has no tree lines until it is
    // loaded again (a detail that failed to load, definitions lost across a
    // program load): the tree shows none rather than the old ones.
    ItemCount = 0;
    TopItem = SavedTopItem = 0;
    CursorRow = SavedCursorRow = 0;
    ClearIoSelection();
    return true;
}

void TIOWindow::Refresh() {
    TSubWindow::Refresh();
    TakeColours();
}

void TIOWindow::UpdateList(int) {
    DropLostTree();
    TSubWindow::UpdateList(1);
    Info->Redraw(false);
}

void TIOWindow::EvSize(int sizeType) {
    TSubWindow::EvSize(sizeType);
    // The frame's font reaches the pane here: the window's font is set before every resize it causes.
    if (Info->Font != Font) Info->SetFont(Font);
    LayoutPanes();
}

void TIOWindow::LayoutPanes() {
    const IoPaneLayout l = LayoutIoPanes(TreeWidth, Canvas->width(), Canvas->height(), VerticalScrollBarWidth(this),
                                         ScreenAverageCharWidth());
    Info->setGeometry(l.Info.X, l.Info.Y, l.Info.Width, l.Info.Height);
    Separator->setGeometry(l.Separator.X, l.Separator.Y, l.Separator.Width, l.Separator.Height);
    Separator->update();
    TreeScrollBar->setGeometry(l.ScrollBar.X, l.ScrollBar.Y, l.ScrollBar.Width, l.ScrollBar.Height);
    TreeScrollBar->UpdateVisibility();
}

void TIOWindow::EvLButtonDblClk(int x, int y, uint16_t) {
    if (ItemCount == 0) return;
    // Enter comes here with the point (0, 0): the cursor's line.
    const int row = x == 0 && y == 0 ? CursorRow : y / LineHeight;
    const uint32_t line = TopItem + static_cast<uint32_t>(row);
    if (line >= ItemCount) return;
    if (!ToggleIoTreeGroup(line, &ItemCount)) return;
    UpdateList(1);
}

void TIOWindow::EvLButtonDown(int x, int y, uint16_t modifiers) {
    const bool hadFocus = GiveIoKeysToTree();
    // The pane's selection marks show only while it has the keys.
    if (hadFocus) Info->Redraw(false);
    TDVWindow::EvLButtonDown(x, y, modifiers);
}

void TIOWindow::EvKeyDown(UiKey key, int letter) {
    // Tab typed in the tree moves the keys to the detail pane, as it does from the pane.
    if (key == HkTab && !ForwardingKey && !(GetModifierState() & ModCtrl)) {
        IoPaneKey(true, IoKeyTab, 0);
        Info->setFocus();
        return;
    }
    TSubWindow::EvKeyDown(key, letter);
}

void TIOWindow::EvChar(int ch) {
    // The characters of a key handed on by the pane come to the window through ForwardChar.
    if (ForwardingKey) return;
    if (ch == 6 || ch == 12) {   // Ctrl+F, Ctrl+L: the search over the nodes
        FindNode(ch == 12 ? 1 : 0);
        return;
    }
    TSubWindow::EvChar(ch);
}

void TIOWindow::ForwardKeyDown(QKeyEvent* e) {
    ForwardingKey = true;
    KeyPressed(e);
    ForwardingKey = false;
}

void TIOWindow::ForwardChar(uint16_t character) { EvChar(character); }

bool TIOWindow::DoCommand(int command) {
    switch (command) {
    case IoCmdShortNames:
    case IoCmdFullNames:
        if (ShowIoFullNames(command == IoCmdFullNames)) UpdateList(1);
        return true;
    case IoCmdShowHelp: {
        IoHelpRequest request;
        if (IoSelectionHelp(request)) ShowHelp(request);
        return true;
    }
    case IoCmdReload: Reload(); return true;
    case FindCommand: FindNode(0); return true;
    case FindNextCommand: FindNode(1); return true;
    default: return TSubWindow::DoCommand(command);
    }
}

ListCommandState TIOWindow::QueryCommand(int command) {
    if (command >= IoCmdShortNames && command <= IoCmdReload) {
        const IoCommandState s = IoCommandStateOf(static_cast<uint16_t>(command));
        return {s.Enabled, s.Checked};
    }
    return TSubWindow::QueryCommand(command);
}

void TIOWindow::ShowHelp(const IoHelpRequest& request) {
    QWidget* origin = request.FromPane ? Info->viewport() : static_cast<QWidget*>(Canvas);
    HelpPopup->HelpOffset = request.HelpOffset;
    HelpPopup->Present(origin->mapToGlobal(QPoint(request.X, request.Y)), QSize(request.Width, request.Height),
                       QtTextFromCp932(request.Title));
    // The keys stay with the I/O window.
    window()->activateWindow();
    Canvas->setFocus();
}

void TIOWindow::Reload() {
    // The help shown came from the file as it was: its place in the file
    // read now is no help list.
    HelpPopup->hide();
    HelpPopup->HelpOffset = 0;
    uint32_t top = 0;
    ItemCount = ReloadIoView(&top);
    TopItem = SavedTopItem = top;
    CursorRow = SavedCursorRow = 0;
    if (!Info->Back.isNull()) Info->Back.fill(LayoutColour(IoPaneLookNow().BackColour));
    Info->viewport()->update();
    UpdateList(1);
}

void TIOWindow::ShowTreeLine(uint32_t line, uint32_t itemCount) {
    const IoTreeCursor c = IoTreeCursorToShow(line, TopItem, VisibleRows);
    SavedCursorRow = c.SavedCursorRow;
    SavedTopItem = c.SavedTopItem;
    ItemCount = itemCount;
    UpdateList(1);
}

void TIOWindow::FindNode(int options) {
    std::string text;
    if (!(options & 1)) {
        if (!RunFindDialog(this, &text)) return;
    } else if (!FindHistory.empty()) {
        text = FindHistory.front();
    }
    if (text.empty()) return;
    const IoSearchResult r = SearchIoTree(CursorLine(), text.c_str(), SearchFlags & 1);
    if (!r.Found) {
        ShowStatusString(StsSearchNotFound);
        return;
    }
    // The node found is revealed: its ancestors are open now.
    ItemCount = r.ItemCount;
    UpdateList(0);
    MatchLine = r.Line + 1;
    MatchColumn = r.Column;
    MatchLength = static_cast<uint16_t>(text.size());
    GotoItem();
    MatchMark = MatchLine;
    MatchLine = 0;
}
