// The layout records of the windows: place, show state, rank, colours and
// font of each debugger window, of the frame and of the MDI client. The
// project file reads and writes them; the windows apply and save them.
#pragma once
#include <cstdint>

// The layout of one window.
struct WinLayoutRec {
    int32_t Left, Top, Right, Bottom;   // MDI client coordinates (frame: screen)
    uint8_t ShowState;                  // 0 normal, 1 minimized, 2 maximized (4: rescaled, in memory)
    uint8_t Rank;                       // z-order rank 1..13, 0 = no layout read
    uint8_t ResizeMark;
    uint32_t Colour1, Colour2, Colour3; // background, text, emphasised text (0x00BBGGRR)
    int32_t FontHeight, FontWidth, FontWeight;
    uint8_t FontItalic, OutPrecision, ClipPrecision, Quality, PitchAndFamily, CharSet;
    char FaceName[32];
};

// Records 0..13 by WindowKind, 14 the frame, 15 the MDI client.
constexpr int LayoutCount = 16;
constexpr int LayoutFrame = 14;
constexpr int LayoutClient = 15;
extern WinLayoutRec WindowLayouts[LayoutCount];
