// The register window's lines without a window: the CPU registers as the
// register line builders format them, the cursor's line as the bar, and the
// registers that changed at the last stop emphasised. A stop is told from a
// refresh by the values: a refresh that finds values other than those of the
// last stop comes after a new stop, and the lines are compared with the
// values of the stop before it until the next one. What the window changed
// itself (an edit, an option that reads more registers) is no stop.
#pragma once
#include <array>
#include <cstdint>

#include "hostlib/stackops.h"
#include "uilogic/listrow.h"

// The register row a window line shows, or -1 (headings, lines of other groups).
int RegisterRowOfLine(int line);

class RegisterView {
public:
    // Lays the lines out again for the register options: the line count.
    uint32_t Layout();
    // A refresh of the window: a new stop when the values differ from those
    // of the last one.
    void NoteRefresh();
    // Takes the values the window itself changed into those of the last stop.
    void NoteOwnChange();
    // Whether the register of a line differs from its value at the stop before the last.
    bool Changed(int line) const;
    // Line `line` as the window shows it, the bar when it is the cursor's.
    ListRow Row(uint32_t line, bool cursor) const;

private:
    std::array<uint32_t, RegisterWindowRows> AtStop{}, BeforeStop{};
    bool HaveStop = false;
};
