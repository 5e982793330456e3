// What the history window shows of the trace, without a window: the heading
// row, the text of a line of a frame, the colour of a row, and the number of
// lines of each frame, kept in a cache once the frame was formatted. The
// window walks the cache to find the frames of its rows and paints them.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "uilogic/listlogic.h"

constexpr int32_t HistoryCacheEntries = 0x40000;
constexpr uint16_t UnknownLines = 0xFFFF;

// Takes the code view's attribute marks out of a line: 0xFE ends a
// highlight, 0xFF starts one and may be followed by a selector byte 1 to 7.
// Neither byte is part of a code page 932 character.
void StripAttributeMarks(char* text);

// The heading row: the trace's heading line without its attribute marks.
std::string HistoryHeadingRow();

// The line count of frame `index` from the cache, formatting the frame
// (read backwards from its end when `backwards`) when unknown, counted in
// `formatted`: -1 when the frame could not be read; 0 outside the trace.
int HistoryFrameLines(std::vector<uint16_t>& cache, int32_t index, bool backwards, uint32_t* formatted);

// Line `inFrame` of frame `frame` (code page 932) without its attribute
// marks, formatting the frame when it is not the one formatted last (counted
// in `formatted`); "History Error" when the frame could not be read.
std::string HistoryFrameRow(int32_t frame, int32_t inFrame, uint32_t* formatted);

// How a frame row is shown: the bar on the cursor row, else plain for a
// continuation line (it starts with a blank or '-'), emphasised for the
// first line of a frame.
enum class HistoryRowLook { Text, Emphasis, Bar };
HistoryRowLook HistoryRowLookOf(const char* text, bool cursorRow);

// The history window's walk through the trace by lines, without a window.
// The window's position is a frame (the list position's saved top item: the
// frame of the first row below the heading) and the line of that frame shown
// there (TopLine). The frames' line counts come from LinesOf, which formats a
// frame the cache does not know yet; frames without lines are stepped over.
//
// Example: frames of 2, 0 and 3 lines, the window at frame 0 line 1. Three
// lines down (Seek(3, &line, NoHistoryFrame)) is frame 2 line 1: line 1 of
// frame 0 and both first lines of frame 2 lie between.
constexpr int32_t NoHistoryFrame = -1;

struct HistoryWalk {
    HistoryWalk(ListPosition& at, uint16_t& topLine, const uint16_t& rows,
                std::function<int(int32_t, bool)> linesOf, std::function<int32_t()> lastFrame,
                std::function<void()> showLastPage)
        : At(at), TopLine(topLine), Rows(rows), LinesOf(std::move(linesOf)), LastFrame(std::move(lastFrame)),
          ShowLastPage(std::move(showLastPage)) {}

    ListPosition& At;        // SavedTopItem: the top frame; the cursor row
    uint16_t& TopLine;       // the top frame's line on the first row
    const uint16_t& Rows;    // the window's rows, the heading's included
    // The line count of frame `index` (formatted backwards from its end when
    // `backwards`): -1 when it cannot be read, 0 when it has no lines or lies
    // outside the trace.
    std::function<int(int32_t index, bool backwards)> LinesOf;
    // The index of the trace's last frame; -1 when the trace is empty.
    std::function<int32_t()> LastFrame;
    // A frame could not be read: the window goes to the trace's last page
    // (and sets its position there).
    std::function<void()> ShowLastPage;

    // Moves by `delta` lines from the window's position (from
    // NoHistoryFrame) or from line 0 of frame `from`: the frame reached and
    // in *outLine its line, or NoHistoryFrame when the move leaves the trace.
    // Downwards past the trace's end, with outLine, the last page is the
    // answer and the cursor goes to the last row; without it, NoHistoryFrame.
    // A frame that cannot be read sends the window to its last page once,
    // and the answer is the position there; when that page fails as well the
    // move ends (NoHistoryFrame) instead of starting the last page again.
    int32_t Seek(int32_t delta, int32_t* outLine, int32_t from);
    // The position whose page ends with the last line of the last frame: the
    // top frame, and in *outLine its line on the first row.
    int32_t LastPage(int32_t* outLine);
    // The frame and its line that lie k lines below the window's position
    // (k 0: the first row below the heading); false when the trace ends
    // before. Consecutive offsets continue from the last one found, so that
    // reading the lines one after another walks the trace once.
    bool Locate(int32_t k, int32_t* frame, int32_t* inFrame);
    // The trace changed: nothing found before holds.
    void Forget() { Located.Valid = false; }

    bool Recovering = false;   // a failed frame has sent the window to its last page
    struct {
        bool Valid = false;
        uint32_t Top = 0;
        uint16_t TopLine = 0;
        int32_t Frame = 0;
        int32_t Offset = 0;   // k of the frame's line 0
    } Located;
};
