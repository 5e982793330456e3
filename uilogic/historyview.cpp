#include "uilogic/historyview.h"

#include "hostlib/enginereads.h"
#include "hostlib/enginewrites.h"

void StripAttributeMarks(char* text) {
    char* out = text;
    for (const char* p = text; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == 0xFE) continue;
        if (c == 0xFF) {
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
