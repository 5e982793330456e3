#include "uilogic/historyview.h"

#include "core/textscreen.h"
#include "hostlib/enginereads.h"
#include "hostlib/enginewrites.h"

namespace {

// The text copied into a buffer of `size` bytes, ended before a character
// that would not fit whole.
void CopyRowText(char* out, size_t size, const char* text) {
    if (size == 0) return;
    size_t n = 0;
    while (text[n] && n + 1 < size) {
        const size_t bytes = IsLeadByte(static_cast<unsigned char>(text[n])) && text[n + 1] ? 2 : 1;
        if (n + bytes + 1 > size) break;
        n += bytes;
    }
    for (size_t i = 0; i < n; ++i) out[i] = text[i];
    out[n] = 0;
}

}  // namespace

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

std::string HistoryHeadingRow() {
    std::string heading = HistoryHeadingLine();
    StripAttributeMarks(heading.data());
    heading.resize(std::char_traits<char>::length(heading.c_str()));
    return heading;
}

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

void HistoryFrameRow(int32_t frame, int32_t inFrame, char* buffer, size_t size, uint32_t* formatted) {
    if (HistoryFormattedFrame() != frame) {
        FormatHistoryFrameAt(frame);
        ++*formatted;
    }
    if (HistoryFormattedFrame() == -1) {
        CopyRowText(buffer, size, "History Error");
        return;
    }
    CopyRowText(buffer, size, HistoryFormattedLine(inFrame));
    StripAttributeMarks(buffer);
}

HistoryRowLook HistoryRowLookOf(const char* text, bool cursorRow) {
    if (cursorRow) return HistoryRowLook::Bar;
    return text[0] == ' ' || text[0] == '-' ? HistoryRowLook::Text : HistoryRowLook::Emphasis;
}
