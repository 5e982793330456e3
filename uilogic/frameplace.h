// Where the frame goes at start: the rectangle of its layout record (the
// corner of the decorated frame and the size of its inside) kept on the work
// area with its decorations, so that its title bar, status bar and the icons
// at the bottom of its client are all on the screen. And where a debugger
// window goes in the frame's client: where its title bar can be reached.
#pragma once

struct FramePlaceRec {
    int Left, Top, Width, Height;   // corner of the decorated frame; size of its inside
};
struct FrameDecorationRec {
    int Left, Top, Right, Bottom;   // the window manager's frame around the inside
};

// The record's rectangle clamped to a work area of workWidth x workHeight: a
// left edge within `margin` of the right side, or a right edge left of it,
// and a top above the screen or within `margin` of its foot go to 0; the
// decorated frame is at most the work area and is moved back onto it.
FramePlaceRec ClampFramePlace(int left, int top, int right, int bottom, int workWidth, int workHeight, int margin,
                              const FrameDecorationRec& decoration);

struct WindowPlaceRec {
    int Left, Top, Right, Bottom;   // in the client; right and bottom exclusive
};
// A debugger window's rectangle moved as little as it takes for its whole
// title bar (titleHeight pixels at its top, its buttons at the right) to lie
// in a client of clientWidth x clientHeight; a window wider than the client
// becomes as wide as it. Its height stays; a client lower than a title bar
// takes the window at its top.
WindowPlaceRec TitleBarIntoClient(int left, int top, int right, int bottom, int clientWidth, int clientHeight,
                                  int titleHeight);
