// The debugger window kinds: what a window gives as GuiInputEvent.WindowKind,
// what the core asks the window side to activate, and the index of the window
// side's WindowTable and WindowLayouts.
#pragma once
#include <cstdint>

enum WindowKind : uint16_t {
    KindWatch = 0, KindMemory = 1, KindRegister = 2, KindStack = 3, KindLocal = 4, KindBacktrace = 5,
    KindBreak = 6, KindMemo = 7, KindHistory = 8, KindInspect = 9, KindIO = 10, KindCommand = 11,
    KindCode = 12, KindCode1 = 13,
};
constexpr int WindowKindCount = 14;
