// The memory window's line and caret without a window: dump lines built as
// the window builds them, over the simulated target, and the caret's cell of
// every unit of a line for every unit kind, shown from its start and scrolled
// right. The caret must cover its unit's text, never the gap beside it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/argparse.h"
#include "hostlib/corehost.h"
#include "target/calllayer.h"
#include "target/memdump.h"
#include "uilogic/listlogic.h"

namespace {

class MemoryCaretTest : public ::testing::Test {
protected:
    void SetUp() override {
        HostStartCore("-XG");
        ASSERT_TRUE(CoreWaitsForInput());
        // Bytes that are neither blank nor zero in any radix or kind.
        std::vector<uint8_t> bytes(256);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(0x41 + i % 26);
        // The first ten: an 80-bit extended 1.5 for the T kind.
        const uint8_t extended[10] = {0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x3F};
        std::memcpy(bytes.data(), extended, sizeof extended);
        HvxMemDesc d{1, 0, Start};
        ASSERT_EQ(HvxWriteMemory(HvxHandle, &d, static_cast<uint32_t>(bytes.size()), bytes.data()), 0);
    }
    void TearDown() override { HostReset(); }

    static constexpr uint32_t Start = 0x1000;

    // The settings of the window after a change of unit kind (the units per
    // line the kind's default).
    static MemDumpSettingsRec SettingsOf(uint32_t kind, uint8_t radix) {
        MemDumpSettingsRec view{};
        view.Start = Start;
        view.Radix = radix;
        view.UnitIndex = kind;
        view.Items = kind == MemoryUnitAscii ? 16 : 0;
        view.Recompute = 2;
        char scratch[512];
        DumpToBuffer(scratch, 0, &view, 0);
        return view;
    }
    // The screen line of line 0 shown from unit `first` on, as the window
    // shows it: the address field, then the dump line from the cut.
    static std::string ScreenLine(MemDumpSettingsRec view, const MemoryLineLayout& l, int first) {
        char work[512] = {};
        DumpToBuffer(work, 0, &view, first);
        const std::string line = work;
        if (first == 0) return line;
        return line.substr(0, static_cast<size_t>(l.AddressWidth)) + line.substr(static_cast<size_t>(MemoryLineCut(l, first)));
    }
};

TEST_F(MemoryCaretTest, TheCaretCoversItsUnitForEveryKindWhereverTheLineStarts) {
    const char* const kinds = DumpUnitLetters;
    for (uint32_t kind = 0; kind < 7; ++kind) {
        for (uint8_t radix : {uint8_t{DumpRadixHex}, uint8_t{DumpRadixDecimal}}) {
            const MemDumpSettingsRec view = SettingsOf(kind, radix);
            ASSERT_GT(view.Items, 0u);
            MemoryLineLayout l = MemoryLayoutOf(kind, view.Items, view.ColumnWidth);
            const int items = static_cast<int>(view.Items);
            for (int first = 0; first < items; ++first) {
                const std::string line = ScreenLine(view, l, first);
                for (int unit = first; unit < items; ++unit) {
                    SCOPED_TRACE(std::string("kind ") + kinds[kind] + " radix " + std::to_string(radix) + " from unit " +
                                 std::to_string(first) + ", unit " + std::to_string(unit) + "\n[" + line + "]");
                    const int cell = MemoryUnitCell(l, first, unit);
                    ASSERT_GE(cell, l.AddressWidth);
                    ASSERT_LE(static_cast<size_t>(cell + l.ColumnWidth), line.size());
                    // The unit's cells hold text; with a gap, the cell before
                    // them is the gap and the one after them too.
                    const std::string covered = line.substr(static_cast<size_t>(cell), static_cast<size_t>(l.ColumnWidth));
                    // (Decimal values stand right-aligned in their field, a
                    // float's first cell is its sign's.)
                    if (radix == DumpRadixHex && kind < 3) { EXPECT_NE(covered.front(), ' ') << "the caret starts in a gap: [" << covered << "]"; }
                    EXPECT_NE(covered.back(), ' ') << "the caret ends in a gap: [" << covered << "]";
                    if (l.UnitGap && kind < 3) {
                        EXPECT_EQ(line[static_cast<size_t>(cell - 1)], ' ');
                        if (static_cast<size_t>(cell + l.ColumnWidth) < line.size()) {
                            EXPECT_EQ(line[static_cast<size_t>(cell + l.ColumnWidth)], ' ');
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
