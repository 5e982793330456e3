// The frame's MDI client: keys that reach it go to the active debugger
// window, and its tile command gives the code window a wide first column and
// stacks the register window over its neighbour. RelayoutDebugWindows keeps
// the frame's and the client's layout records current and, in window-resize
// mode, rescales every debugger window with the client.
#pragma once
#include <vector>

#include "uilogic/projectfile.h"
#include "qtbase/zwrappers.h"

// The tiling order of the window kinds; the first five form the top row.
constexpr int TileOrder[] = {12, 13, 11, 0, 1, 2, 3, 4, 5, 6, 7, 8, 10};
constexpr int TileTopKinds = 5;

struct TileRect {
    int Kind;
    int Left, Top, Right, Bottom;
};
// The rectangles of the tiling for the shown (not minimized) windows given in
// tiling order, in a client of W x H (the client size less 2).
std::vector<TileRect> TileWindows(const std::vector<int>& kinds, int width, int height);

// A coordinate scaled by a factor in units of 1/10000, rounded.
int ScaleLayoutValue(int value, int scale);

// Window-resize mode: 0 off, 1 on (the project file's "ReSize Status").
extern uint16_t& WindowResizeMode;

class TMDICltNEW : public ZMDIClient {
public:
    explicit TMDICltNEW(QWidget* parent = nullptr);
    ~TMDICltNEW() override;
    void CmTileChildren();
    void CmCascadeChildren();
    void ArrangeIcons();
    // The height the rows of icons take at the bottom of the client.
    int IconRowsHeight() const;
    // Every shown debugger window whose title bar lies (partly) outside the
    // client, or under the icons at its foot, is moved until all of its
    // title bar is in reach; windows wider than the client get its width.
    void BringTitleBarsIn();
    // The next change of the client's size (the frame placed anew at start)
    // brings the title bars in again.
    bool TitleBarsAfterResize = false;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
};

// The frame's place into its record: the corner of the frame with its
// decorations and the size of its inside, as the frame is placed again.
void StoreFramePlace(const QWidget* frame, WinLayoutRec& r);
// The frame state into record 14, and in resize mode every window rescaled.
void RelayoutDebugWindows(ZMDIClient* client, QWidget* frame);
