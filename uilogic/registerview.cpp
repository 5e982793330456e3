/*
 * Maps window lines to register rows and marks the registers that differ from the previous stop.
 * NoteRefresh keeps two snapshots of the row values, and Changed compares the live value with the
 * older one, so the emphasis survives repeated refreshes at the same stop. Row formats a line and
 * asks Changed for its colour unless the cursor is on it.
 */
#include "uilogic/registerview.h"

#include "hostlib/engineops.h"
#include "hostlib/enginereads.h"
#include "hostlib/stackops.h"

namespace {

std::array<uint32_t, RegisterWindowRows> ValuesNow() {
    std::array<uint32_t, RegisterWindowRows> now{};
    for (int row = 0; row < RegisterWindowRows; ++row) now[row] = RegisterRowValue(row);
    return now;
}

}  // namespace

int RegisterRowOfLine(int line) {
    const uint16_t sys = RegisterGroupHeadingLine(0);
    if (line >= 0 && line <= RegisterPcRow && (sys == NoRegisterGroupLine || line < sys)) return line;
    // The first line below heading 0 gives RegisterFirstSystemRow; the length check keeps the
    // result below RegisterWindowRows.
    if (sys != NoRegisterGroupLine && line > sys && line - sys - 1 < RegisterWindowRows - RegisterFirstSystemRow) {
        const uint16_t ext = RegisterGroupHeadingLine(1), fp = RegisterGroupHeadingLine(2);
        if ((ext != NoRegisterGroupLine && line >= ext) || (fp != NoRegisterGroupLine && line >= fp)) return -1;
        return RegisterFirstSystemRow + line - sys - 1;
    }
    return -1;
}

uint32_t RegisterView::Layout() { return static_cast<uint32_t>(LayoutRegisterLines()); }

void RegisterView::NoteRefresh() {
    const std::array<uint32_t, RegisterWindowRows> now = ValuesNow();
    if (!HaveStop) {
        BeforeStop = AtStop = now;
        HaveStop = true;
    } else if (now != AtStop) {
        BeforeStop = AtStop;
        AtStop = now;
    }
}

// BeforeStop stays as it is: a following NoteRefresh finds AtStop up to date and does not take the
// edit for a stop.
void RegisterView::NoteOwnChange() { AtStop = ValuesNow(); }

bool RegisterView::Changed(int line) const {
    const int row = RegisterRowOfLine(line);
    return row >= 0 && HaveStop && RegisterRowValue(row) != BeforeStop[row];
}

ListRow RegisterView::Row(uint32_t line, bool cursor) const {
    char work[1024] = {};
    FormatListWindowLine(KindRegister, work, static_cast<int>(line));
    ListRow r;
    r.Text = work;
    r.Colour = cursor ? ColourBar : Changed(static_cast<int>(line)) ? ColourEmphasis : ColourText;
    return r;
}
