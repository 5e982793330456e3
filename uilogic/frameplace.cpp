/*
 * Fits rectangles into the space there is: the frame on the work area, a debugger window in the
 * client. Widths are limited before left edges, since the furthest left edge allowed depends on
 * the width.
 */
#include "uilogic/frameplace.h"

#include <algorithm>

FramePlaceRec ClampFramePlace(int left, int top, int right, int bottom, int workWidth, int workHeight, int margin,
                              const FrameDecorationRec& d) {
    FramePlaceRec p{left, top, right - left, bottom - top};
    if (margin > right || left > workWidth - margin) p.Left = 0;
    if (top < 0 || top > workHeight - margin) p.Top = 0;
    const int extraWidth = d.Left + d.Right, extraHeight = d.Top + d.Bottom;
    // Width 1200 on a work area of 1000 with 10 of decoration becomes 990, leaving 0 as the only
    // Left.
    p.Width = std::max(1, std::min(p.Width, workWidth - extraWidth));
    p.Height = std::max(1, std::min(p.Height, workHeight - extraHeight));
    // The whole decorated frame on the work area.
    p.Left = std::max(0, std::min(p.Left, workWidth - (p.Width + extraWidth)));
    p.Top = std::max(0, std::min(p.Top, workHeight - (p.Height + extraHeight)));
    return p;
}

WindowPlaceRec TitleBarIntoClient(int left, int top, int right, int bottom, int clientWidth, int clientHeight,
                                  int titleHeight) {
    const int width = std::max(1, std::min(right - left, clientWidth)), height = bottom - top;
    const int x = std::max(0, std::min(left, clientWidth - width));
    // The outer max decides in a low client: 10 - 20 is -10, so y becomes 0.
    const int y = std::max(0, std::min(top, clientHeight - titleHeight));
    return {x, y, x + width, y + height};
}
