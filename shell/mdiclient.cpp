/*
 * Lays out the debugger windows inside the MDI client: tiling, cascading, rows of icons for
 * minimized windows, and rescaling when the client changes size. The commands compute rectangles,
 * move the windows held in WindowTable and write the same numbers to the shared WindowLayouts
 * records. A resize reaches RelayoutDebugWindows, which scales those records by the ratio of the
 * new client size to the one stored under LayoutClient. Tiling and cascading therefore store the
 * client size too, so that the next resize starts from the right base. Inspect windows take no
 * part and are closed first.
 */
#include "shell/mdiclient.h"

#include <QKeyEvent>
#include <QStyle>
#include <QTimer>
#include <algorithm>

#include "hostlib/enginereads.h"
#include "uilogic/frameplace.h"
#include "uilogic/projectfile.h"
#include "windows/dvwindow.h"

// A reference, not a copy, so a mode changed in ProjectValues takes effect at the next resize.
// Zero leaves the debugger windows unscaled.
uint16_t& WindowResizeMode = ProjectValues.ResizeMode;

// Expects the kinds in TileOrder's order, since the first t entries are taken as the top row. The
// rectangles come back with exclusive right and bottom edges and together cover W by H.
std::vector<TileRect> TileWindows(const std::vector<int>& kinds, int W, int H) {
    std::vector<TileRect> out;
    const int n = static_cast<int>(kinds.size());
    if (n == 0) return out;
    int t = 0;
    for (int k : kinds)
        if (std::find(TileOrder, TileOrder + TileTopKinds, k) != TileOrder + TileTopKinds) ++t;
    const int m = n - t;
    // The row count, top row included, is the smallest number from 2 up whose square exceeds m:
    // three lower windows give 2, four give 3. Without top kinds one row is dropped, so four
    // windows make two rows of two.
    int rows = 1;
    if (m > 0) {
        rows = 2;
        while (rows * rows <= m) ++rows;
        if (t == 0) --rows;
    }
    int perRow = std::max(1, n / rows), rowHeight = H / rows, colWidth = 0;
    int y = 0, pos = 0;
    for (int r = 0; r < rows && pos < n; ++r) {
        if (t > 0) {
            if (r == 0) {
                perRow = t;
                // With two rows the top one gets about two thirds: H = 600 gives 385 and leaves
                // 215 for the lower row.
                if (rows == 2) rowHeight = 2 * H / 3 > 100 ? 2 * H / 3 - 15 : 2 * H / 3;
                else rowHeight = rows > 2 ? H / 2 : H;
            } else if (r == 1) {
                perRow = std::max(1, (n - t) / (rows - 1));
                rowHeight = (H - y) / (rows - 1);
            }
            // A leading code window counts as two shares of t + 1: with t = 3 and W = 900 it is
            // 450 wide and the other two get 225 each.
            colWidth = 2 * W / (t + 1);
        }
        const bool lastRow = r == rows - 1;
        // The last row takes whatever the division left over: five lower windows in two rows go as
        // two, then three.
        const int count = lastRow ? n - pos : std::min(perRow, n - pos);
        const int height = lastRow ? H - y : rowHeight;
        const bool codeFirst = kinds[static_cast<size_t>(pos)] == KindCode;
        if (!codeFirst || t == 0) colWidth = W / count;
        // The windows after a wide code window share what is left; a row of
        // the code window alone has no others to share it.
        const int other = codeFirst && count > 1 ? (W - colWidth) / (count - 1) : colWidth;
        const int end = pos + count;
        int x = 0;
        for (int i = pos; i < end;) {
            const int kind = kinds[static_cast<size_t>(i)];
            const int w = i == pos && codeFirst ? colWidth : other;
            // The register window and its successor share one column of double width, one above
            // the other. In the 900 wide example both span 450 to 900.
            if (kind == KindRegister && count > 1 && i + 1 < end) {
                const int right = i + 2 == end ? W : x + (count == 2 ? W : 2 * w);
                out.push_back({kind, x, y, right, y + height / 2});
                out.push_back({kinds[static_cast<size_t>(i + 1)], x, y + height / 2, right, y + height});
                x = right;
                i += 2;
                continue;
            }
            // The row's last window runs to W, which absorbs the rounding: three in 1000 are 333,
            // 333 and 334 wide.
            const int right = i == end - 1 ? W : x + w;
            out.push_back({kind, x, y, right, y + height});
            x = right;
            ++i;
        }
        pos = end;
        y += height;
    }
    return out;
}

// The scale is in ten-thousandths, and adding 5000 rounds a positive half up: 333 at 15000 gives
// 500. The 64-bit product keeps large values from overflowing.
int ScaleLayoutValue(int value, int scale) {
    return static_cast<int>((static_cast<int64_t>(value) * scale + 5000) / 10000);
}

TMDICltNEW::TMDICltNEW(QWidget* parent) : ZMDIClient(parent) {}
TMDICltNEW::~TMDICltNEW() = default;

// Keys that land on the client itself are passed to the active debugger window. The range test has
// to come before the table is indexed.
void TMDICltNEW::keyPressEvent(QKeyEvent* e) {
    if (!DebugWindowsExist() || ActiveWindowKind >= WindowKindCount || !WindowTable[ActiveWindowKind]) return;
    WindowTable[ActiveWindowKind]->KeyPressed(e);
}

void TMDICltNEW::resizeEvent(QResizeEvent* e) {
    ZMDIClient::resizeEvent(e);
    if (DebugWindowsExist() && window()) RelayoutDebugWindows(this, window());
    // A one-time correction, made after the relayout because it works on the geometry the relayout
    // has just set.
    if (DebugWindowsExist() && TitleBarsAfterResize) {
        TitleBarsAfterResize = false;
        BringTitleBarsIn();
    }
}

// The arranging waits for the event loop, so it runs after the state change has been handled. The
// event itself still goes on to the base class.
bool TMDICltNEW::eventFilter(QObject* watched, QEvent* e) {
    // A window just minimized takes its place among the icons.
    if (e->type() == QEvent::WindowStateChange)
        if (auto* w = qobject_cast<QMdiSubWindow*>(watched); w && w->isMinimized())
            QTimer::singleShot(0, this, [this] { ArrangeIcons(); });
    return ZMDIClient::eventFilter(watched, e);
}

// Uses the same wrapping test as ArrangeIcons, so change both together. Three icons of 200 by 30
// in a client 500 wide need two rows, hence 60. An icon wider than the client still takes just one
// row.
int TMDICltNEW::IconRowsHeight() const {
    int x = 0, rows = 0, rowHeight = 0;
    for (QMdiSubWindow* w : subWindowList())
        if (w->isMinimized() && w->isVisible()) {
            if (rows == 0 || (x > 0 && x + w->width() > viewport()->width())) ++rows, x = 0;
            x += w->width();
            rowHeight = std::max(rowHeight, w->height());
        }
    return rows * rowHeight;
}

void TMDICltNEW::BringTitleBarsIn() {
    const int width = viewport()->width(), height = viewport()->height();
    for (int kind = 0; kind < WindowKindCount; ++kind) {
        TDVWindow* w = WindowTable[kind];
        if (kind == KindInspect || !w || !w->isVisible() || w->isMinimized() || w->isMaximized()) continue;
        const QRect g = w->geometry();
        if (g.isEmpty()) continue;
        const int title = w->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, w);
        const int free = height - IconRowsHeight();
        // Left plus width is passed because QRect::right() is one less. If the icon rows leave
        // less than a title bar's height, the full client height is used instead.
        const WindowPlaceRec p = TitleBarIntoClient(g.left(), g.top(), g.left() + g.width(), g.top() + g.height(), width,
                                                    free >= title ? free : height, title);
        const QRect r(p.Left, p.Top, p.Right - p.Left, p.Bottom - p.Top);
        if (r == g) continue;
        w->setGeometry(r);
        w->SaveLayout();
    }
}

void TMDICltNEW::ArrangeIcons() {
    // Minimized windows go in rows along the bottom of the client, from the
    // left, a new row above when one is full.
    const int width = viewport()->width();
    int x = 0, y = viewport()->height();
    bool first = true;
    for (QMdiSubWindow* w : subWindowList())
        if (w->isMinimized() && w->isVisible()) {
            if (first || (x > 0 && x + w->width() > width)) {
                x = 0;
                y -= w->height();
                first = false;
            }
            // Rows that no longer fit are held at the top edge instead of leaving the client.
            w->move(x, std::max(0, y));
            x += w->width();
        }
}

void TMDICltNEW::CmTileChildren() {
    CloseInspectWindows();
    if (QMdiSubWindow* active = activeSubWindow(); active && active->isMaximized()) active->showNormal();
    std::vector<int> kinds;
    for (int kind : TileOrder) {
        TDVWindow* w = WindowTable[kind];
        if (w && w->isVisible() && !w->IsMinimizedNow()) kinds.push_back(kind);
    }
    if (kinds.empty()) return;
    const int W = width() - 2, H = height() - 2;
    WinLayoutRec& client = WindowLayouts[LayoutClient];
    client.Left = 0, client.Top = 0, client.Right = W, client.Bottom = H;
    // The icons of minimized windows keep their rows below the tiling.
    const int tiled = std::max(H / 2, H - IconRowsHeight());
    for (const TileRect& r : TileWindows(kinds, W, tiled)) {
        TDVWindow* w = WindowTable[r.Kind];
        WinLayoutRec& l = WindowLayouts[r.Kind];
        l.Left = r.Left, l.Top = r.Top, l.Right = r.Right, l.Bottom = r.Bottom;
        l.ShowState = 4;
        w->setGeometry(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
        w->SaveLayout();
    }
    ArrangeIcons();
}

void TMDICltNEW::CmCascadeChildren() {
    CloseInspectWindows();
    if (QMdiSubWindow* active = activeSubWindow(); active && active->isMaximized()) active->showNormal();
    for (int kind = 0; kind < WindowKindCount; ++kind)
        if (kind != KindInspect && WindowTable[kind] && !WindowTable[kind]->IsMinimizedNow()) WindowLayouts[kind].ResizeMark = 0;
    // Each window a title height below and right of the one under it, all of
    // one size that takes most of the client; the active window on top.
    std::vector<TDVWindow*> shown;
    // Stacking order runs from bottom to top, so raising the windows in this order keeps it, and
    // the last one is the one to activate.
    for (QMdiSubWindow* sub : subWindowList(QMdiArea::StackingOrder))
        if (auto* w = dynamic_cast<TDVWindow*>(sub); w && w->Kind != KindInspect && w->isVisible() && !w->IsMinimizedNow())
            shown.push_back(w);
    if (!shown.empty()) {
        const int step = std::max(16, style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, shown.front()) + 4);
        const int W = viewport()->width(), H = std::max(viewport()->height() / 2, viewport()->height() - IconRowsHeight());
        const int n = static_cast<int>(shown.size());
        // In a client of 1000 by 600 with a step of 24, thirty windows hit the lower limit of 500
        // by 300. Then fit is 13, and the fourteenth window starts again at the top left.
        const int w = std::max(W / 2, W - (n - 1) * step), h = std::max(H / 2, H - (n - 1) * step);
        for (int i = 0; i < n; ++i) {
            // When the offsets would run the windows out of the client they start again at the top left.
            const int fit = std::max(1, std::min((W - w) / step, (H - h) / step) + 1);
            const int x = (i % fit) * step, y = (i % fit) * step;
            TDVWindow* win = shown[static_cast<size_t>(i)];
            win->setGeometry(x, y, w, h);
            win->raise();
            WinLayoutRec& l = WindowLayouts[win->Kind];
            l.Left = x, l.Top = y, l.Right = x + w, l.Bottom = y + h;
            l.ShowState = 4;
            win->SaveLayout();
        }
        setActiveSubWindow(shown.back());
    }
    ArrangeIcons();
    WinLayoutRec& client = WindowLayouts[LayoutClient];
    client.Left = 0, client.Top = 0, client.Right = width() - 2, client.Bottom = height() - 2;
}

// For a top-level window pos() includes the decoration while width() and height() exclude it. This
// is the pair that move() and resize() take, so a saved place can be restored without drifting.
void StoreFramePlace(const QWidget* frame, WinLayoutRec& r) {
    const QPoint corner = frame->pos();
    r.Left = corner.x(), r.Top = corner.y(), r.Right = corner.x() + frame->width(), r.Bottom = corner.y() + frame->height();
}

void RelayoutDebugWindows(ZMDIClient* client, QWidget* frame) {
    WinLayoutRec& f = WindowLayouts[LayoutFrame];
    // A minimized frame records its state and nothing else, so the window places are not scaled to
    // a meaningless client size.
    if (frame->isMinimized()) {
        f.ShowState = 1;
        return;
    }
    if (frame->isMaximized()) {
        // The normal place stays in the record while the frame is maximized. Its left and right
        // edges are also copied, once, on entering that state.
        if (f.ShowState != 2) {
            f.Colour1 = static_cast<uint32_t>(f.Left);
            f.Colour2 = static_cast<uint32_t>(f.Right);
        }
        f.ShowState = 2;
    } else {
        f.ShowState = 0;
        StoreFramePlace(frame, f);
    }
    if (auto* c = dynamic_cast<TMDICltNEW*>(client)) c->ArrangeIcons();
    CloseInspectWindows();
    WinLayoutRec& r = WindowLayouts[LayoutClient];
    const int W = client->width() - 2, H = client->height() - 2;
    // The old size must be read before the record is overwritten below. An empty old size gives
    // 10000, which means no scaling.
    const int oldW = r.Right - r.Left, oldH = r.Bottom - r.Top;
    const int xs = oldW > 0 ? static_cast<int>(int64_t{W} * 10000 / oldW) : 10000;
    const int ys = oldH > 0 ? static_cast<int>(int64_t{H} * 10000 / oldH) : 10000;
    r.Left = 0, r.Top = 0, r.Right = W, r.Bottom = H;
    if (!WindowResizeMode) return;
    for (int kind = 0; kind < WindowKindCount; ++kind) {
        TDVWindow* w = WindowTable[kind];
        if (kind == KindInspect || !w) continue;
        WinLayoutRec& l = WindowLayouts[kind];
        // Edges are scaled rather than widths, so windows that share an edge still meet. A client
        // growing from 800 to 1000 gives 12500, and edges 100 and 500 become 125 and 625.
        // Minimized and maximized windows have their records scaled but are not moved.
        l.Left = ScaleLayoutValue(l.Left, xs), l.Right = ScaleLayoutValue(l.Right, xs);
        l.Top = ScaleLayoutValue(l.Top, ys), l.Bottom = ScaleLayoutValue(l.Bottom, ys);
        if (!w->IsMinimizedNow() && !w->isMaximized()) {
            l.ShowState = 4;
            w->setGeometry(l.Left, l.Top, l.Right - l.Left, l.Bottom - l.Top);
            w->SaveLayout();
        }
    }
}
