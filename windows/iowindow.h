// The I/O window (kind 10): the register tree of the I/O definition database
// as a list window on the left, the detail pane on the right of a splitter,
// the tree's own scroll bar at the splitter's left edge and the help popup.
// The tree's lines, the selection, the commands and the search are the I/O
// view's (hostlib/ioops.h); this class places the panes, forwards events and
// serves what the view asks of a window (its hooks).
#pragma once
#include <QScrollBar>
#include <QScrollArea>
#include <QWidget>

#include "hostlib/ioops.h"
#include "windows/ioinfo.h"
#include "windows/listwindow.h"

class TIOWindow;

// The tree column's vertical scroll bar. The list engine sets its range,
// thumb and visibility as it does for its own bar; a click on it gives the
// keyboard to the detail pane.
class TIOscrlbar : public QScrollBar {
public:
    TIOscrlbar(TIOWindow* window, QWidget* parent);
    TIOWindow* Window;
    bool Visible = false;
    void setVisible(bool visible) override;
    // Shows the bar when Visible is set, else hides it.
    void UpdateVisibility();

protected:
    void mousePressEvent(QMouseEvent* e) override;
};

// The splitter between the tree and the detail pane: dragged with the left
// button between its limits, with a grey line showing where it will land.
class TIOSeparater : public QWidget {
public:
    TIOSeparater(TIOWindow* window, QWidget* parent);
    TIOWindow* Window;
    bool Dragging = false;
    IoSplitterDrag Drag{};
    QWidget* DragLine;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void PlaceDragLine();
};

// The help popup: the help strings from HelpOffset, one per line in the I/O
// window's font. Closing it only hides it, until the I/O window closes. Help
// larger than the screen scrolls inside a popup that fits on it.
class TIOHelp : public QWidget {
public:
    explicit TIOHelp(TIOWindow* window);
    TIOWindow* Window;
    uint32_t HelpOffset = 0;
    bool Placed = false;   // placed once; later showings keep its place
    QScrollArea* Scroller;
    QWidget* Text;         // the lines, as large as they need
    // Places (the first time), sizes, titles and shows it, in front.
    void Present(const QPoint& at, const QSize& size, const QString& title);
    // Paints the lines into the text's painter.
    void Paint(QPainter& p);

protected:
    void closeEvent(QCloseEvent* e) override;
};

class TIOWindow : public TSubWindow {
public:
    TIOWindow(QWidget* parent, const QString& title);
    ~TIOWindow() override;

    uint32_t TreeWidth = 0;
    uint32_t SplitterWidth = IoSplitterWidth;
    TIOSeparater* Separator;
    TIOInfo* Info;
    TIOscrlbar* TreeScrollBar;
    TIOHelp* HelpPopup;
    // The key the detail pane is handling, while it may hand it on.
    QKeyEvent* PendingKey = nullptr;

    const char* GetClassName() const override { return "IOWindow"; }
    uint16_t GetLine(int row, int line, char* buffer) override;
    void Refresh() override;
    void EvSize(int sizeType) override;
    void UpdateList(int rescale) override;
    void EvLButtonDblClk(int x, int y, uint16_t modifiers) override;
    void EvLButtonDown(int x, int y, uint16_t modifiers) override;
    void EvKeyDown(UiKey key, int letter) override;
    void EvChar(int ch) override;
    void OnF4() override { FindNode((KeyModifiers & ModCtrl) ? 1 : 0); }
    bool DoCommand(int command) override;
    ListCommandState QueryCommand(int command) override;

    // Places the detail pane, the splitter and the tree's scroll bar for the client size.
    void LayoutPanes();
    void ShowHelp(const IoHelpRequest& request);
    void Reload();
    // Puts the tree's cursor on a tree line after the line count changed.
    void ShowTreeLine(uint32_t line, uint32_t itemCount);
    // Keys and characters that the detail pane or the splitter hand on.
    void ForwardKeyDown(QKeyEvent* e);
    void ForwardChar(uint16_t character);
    // The search over the tree's nodes (options bit 0: the last text again).
    void FindNode(int options);

private:
    // What the view asks of the window.
    IoViewHooksRec Hooks();
    // Empties the tree once the database has lost it; true when it did.
    bool DropLostTree();
    void TakeColours();
    bool ForwardingKey = false;
};
