/*
 * Turns frames of the trace into rows of text and moves a window's position through them line by
 * line. A frame is formatted when its line count is unknown or its text is not the one held, and
 * each formatting is counted. HistoryWalk gets line counts through LinesOf: Seek adds them up in
 * either direction, LastPage uses Seek to fill the final page, and Locate maps a row offset to a
 * frame and line.
 */
#include "uilogic/historyview.h"

#include <algorithm>

#include "hostlib/enginereads.h"
#include "hostlib/enginewrites.h"

void StripAttributeMarks(char* text) {
    char* out = text;
    for (const char* p = text; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == 0xFE) continue;
        if (c == 0xFF) {
            // At the end of the text p[1] is the terminator, which is not 1 to 7, so the loop
            // still stops there.
            if (p[1] >= 1 && p[1] <= 7) ++p;
            continue;
        }
        *out++ = *p;
    }
    *out = 0;
}

namespace {

// The text without its attribute marks.
std::string WithoutMarks(std::string text) {
    StripAttributeMarks(text.data());
    // Stripping only moves the terminator forward; the string keeps its old length until it is
    // resized.
    text.resize(std::char_traits<char>::length(text.c_str()));
    return text;
}

}  // namespace

std::string HistoryHeadingRow() { return WithoutMarks(HistoryHeadingLine()); }

int HistoryFrameLines(std::vector<uint16_t>& cache, int32_t index, bool backwards, uint32_t* formatted) {
    if (index < 0 || static_cast<size_t>(index) >= cache.size() || index > HistoryLastFrame()) return 0;
    if (cache[static_cast<size_t>(index)] == UnknownLines) {
        const bool ok = FormatHistoryFrameAt(index, backwards);
        ++*formatted;
        if (!ok) return -1;
        // A frame still unknown after a successful formatting is stored as 0 lines, so later walks
        // step over it without formatting it again.
        if (cache[static_cast<size_t>(index)] == UnknownLines) cache[static_cast<size_t>(index)] = 0;
    }
    return static_cast<int16_t>(cache[static_cast<size_t>(index)]);
}

std::string HistoryFrameRow(int32_t frame, int32_t inFrame, uint32_t* formatted) {
    if (HistoryFormattedFrame() != frame) {
        FormatHistoryFrameAt(frame);
        ++*formatted;
    }
    if (HistoryFormattedFrame() == -1) return "History Error";
    return WithoutMarks(HistoryFormattedLine(inFrame));
}

HistoryRowLook HistoryRowLookOf(const char* text, bool cursorRow) {
    if (cursorRow) return HistoryRowLook::Bar;
    return text[0] == ' ' || text[0] == '-' ? HistoryRowLook::Text : HistoryRowLook::Emphasis;
}

int32_t HistoryWalk::Seek(int32_t delta, int32_t* outLine, int32_t from) {
    const int32_t last = LastFrame();
    if (from >= HistoryCacheEntries) return NoHistoryFrame;
    const int32_t start = from == NoHistoryFrame ? static_cast<int32_t>(At.SavedTopItem) : from;
    const auto failed = [&] {
        if (Recovering) return NoHistoryFrame;
        Recovering = true;
        ShowLastPage();
        Recovering = false;
        return static_cast<int32_t>(At.SavedTopItem);
    };
    if (delta == 0) {
        // With delta 0, *outLine takes the line count of the frame found, not a line number;
        // Locate relies on that.
        for (int32_t i = start; i <= last && i < HistoryCacheEntries; ++i) {
            const int c = LinesOf(i, false);
            if (c < 0) return failed();
            if (c > 0) {
                if (outLine) *outLine = c;
                return i;
            }
        }
        return NoHistoryFrame;
    }
    if (delta < 0) {
        int32_t line = from == NoHistoryFrame ? TopLine + delta : delta;
        int32_t candidate = start;
        for (int32_t i = start - 1; line < 0; --i) {
            if (i < 0) {
                line = 0;
                break;
            }
            const int c = LinesOf(i, true);
            if (c < 0) return failed();
            if (c > 0) {
                line += c;
                candidate = i;
            }
        }
        if (outLine) *outLine = line;
        return candidate;
    }
    int32_t rest = delta;
    int32_t i = start;
    if (from == NoHistoryFrame) {
        const int c = LinesOf(start, false);
        if (c < 0) return failed();
        rest = delta - (c - TopLine);
        if (rest < 0) {
            if (outLine) *outLine = TopLine + delta;
            return start;
        }
        ++i;
    }
    int32_t candidate = NoHistoryFrame;
    int candidateLines = 0;
    for (; rest >= 0; ++i) {
        if (i > last || i >= HistoryCacheEntries) {
            if (!outLine) return NoHistoryFrame;
            At.CursorRow = At.SavedCursorRow = static_cast<uint16_t>(Rows - 1);
            return LastPage(outLine);
        }
        const int c = LinesOf(i, false);
        if (c < 0) return failed();
        if (c > 0) {
            rest -= c;
            candidate = i;
            candidateLines = c;
        }
    }
    if (outLine) *outLine = rest + candidateLines;
    return candidate;
}

int32_t HistoryWalk::LastPage(int32_t* outLine) {
    const int32_t last = std::min(LastFrame(), HistoryCacheEntries - 1);
    int32_t lines = 0;
    // The last frame that has lines, and the line of it that goes to the top row.
    int32_t frame = last;
    for (; frame >= 0; --frame) {
        lines = LinesOf(frame, true);
        if (lines < 0) return static_cast<int32_t>(At.SavedTopItem);
        if (lines > 0) break;
    }
    if (frame < 0) {
        *outLine = 0;
        return 0;
    }
    const int32_t top = lines - (Rows - 1);
    if (top >= 0) {
        *outLine = top;
        return frame;
    }
    return Seek(top, outLine, frame);
}

bool HistoryWalk::Locate(int32_t k, int32_t* frame, int32_t* inFrame) {
    const bool onward = Located.Valid && Located.Top == At.SavedTopItem && Located.TopLine == TopLine &&
                        k >= Located.Offset;
    int32_t at = onward ? Located.Frame : static_cast<int32_t>(At.SavedTopItem);
    int32_t offset = onward ? Located.Offset : -static_cast<int32_t>(TopLine);
    int count = LinesOf(at, false);
    while (k - offset >= count) {
        // An unreadable frame has count -1 and must not pull the offset back.
        offset += std::max(count, 0);
        int32_t lines = 0;
        at = Seek(0, &lines, at + 1);
        if (at == NoHistoryFrame) return false;
        count = lines;
    }
    Located = {true, At.SavedTopItem, TopLine, at, offset};
    *frame = at;
    *inFrame = k - offset;
    return true;
}
