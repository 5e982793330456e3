// What the history window shows of the trace, without a window: the heading
// row, the text of a line of a frame, the colour of a row, and the number of
// lines of each frame, kept in a cache once the frame was formatted. The
// window walks the cache to find the frames of its rows and paints them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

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
