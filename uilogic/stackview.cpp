#include "uilogic/stackview.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "hostlib/engineops.h"
#include "hostlib/stackops.h"

namespace {

constexpr int LineTextSize = 1024;
// The column of a backtrace line's address word, after the source column and its ":".
constexpr size_t AddressWordColumn = 21;

std::string LineText(const char* text) {
    char line[LineTextSize];
    CopyLineText(line, sizeof line, text);
    return line;
}

bool HasAddressColumn(const char* line, size_t n) { return n > AddressWordColumn && line[AddressWordColumn - 2] == ':'; }

}  // namespace

ListRow StackRow(uint32_t line, bool cursor) {
    char work[LineTextSize] = {};
    FormatListWindowLine(KindStack, work, static_cast<int>(line));
    return {LineText(work), cursor ? ColourBar : ColourText};
}

std::string BacktraceFullLine(uint32_t line) {
    char frame[LineTextSize] = {};
    FormatListWindowLine(KindBacktrace, frame, static_cast<int>(line));
    const size_t n = strnlen(frame, sizeof frame - 1);
    char out[LineTextSize];
    if (n == 0 || HasAddressColumn(frame, n)) {
        std::snprintf(out, sizeof out, "%s", frame);
        return out;
    }
    const uint32_t pc = FramePcOf(line);
    const std::string source = SourcePlaceOf(pc);
    char place[32];
    std::snprintf(place, sizeof place, "%-19.19s: %08X", source.c_str(), pc);
    std::string full = std::string(place) + frame;
    // As long as a line of the list can be.
    if (full.size() > sizeof out - 1) full.resize(sizeof out - 1);
    return full;
}

ListRow BacktraceRow(uint32_t line, uint16_t options, bool cursor) {
    const std::string full = LineText(BacktraceFullLine(line).c_str());
    const size_t n = full.size();
    const uint16_t colour = cursor ? ColourBar : ColourText;
    // A frame line without the source and address columns is shown whole.
    if (!HasAddressColumn(full.c_str(), n)) return {full, colour};
    std::string out;
    if (options & BacktraceSourceColumn) out.append(full, 0, std::min<size_t>(n, 20));
    if (n > 20) out += full[20];
    if (n > 21) {
        if (options & BacktraceAddressColumn) {
            out.append(full, 21);
        } else {
            size_t at = 21;
            while (at < n && static_cast<unsigned char>(full[at]) > ' ') ++at;
            if (at < n) out.append(full, at + 1);
        }
    }
    return {LineText(out.c_str()), colour};
}

std::string BacktraceJumpLine(uint32_t line) {
    char text[LineTextSize] = {};
    FormatListWindowLine(KindBacktrace, text, static_cast<int>(line));
    // A line without its address column gets one: the frame's PC, unwound
    // from the current frame, in the form the code view jumps to.
    if (!HasAddressColumn(text, strnlen(text, sizeof text))) {
        const std::string name(text);
        std::snprintf(text, sizeof text, "  %-17.17s: %08X", name.c_str(), FramePcOf(line));
    }
    return text;
}

uint16_t BreakLineCountWord() { return BreakListCountWord(); }

uint32_t BreakPointLines(uint32_t itemCount) {
    return itemCount > 1u + BreakListHardwareLines ? itemCount - 1 - BreakListHardwareLines : 0;
}

ListRow BreakRow(int row, uint32_t line, uint32_t itemCount, bool cursor) {
    if (itemCount <= 1 && line != 0) return {"", ColourText};
    char work[LineTextSize] = {};
    FormatListWindowLine(KindBreak, work, static_cast<int>(line));
    return {LineText(work), cursor && row != 0 ? ColourBar : ColourText};
}
