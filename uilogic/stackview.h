// The stack, backtrace and break windows' lines without a window: the stack
// words, the call chain's frames with the columns the backtrace options
// keep, the line the backtrace window's jump hands the code view, and the
// break list with its heading row.
#pragma once
#include <cstdint>
#include <string>

#include "uilogic/listrow.h"

// Bits of the backtrace window's options.
constexpr uint16_t BacktraceSourceColumn = 1, BacktraceAddressColumn = 2;

// Line `line` of the stack window.
ListRow StackRow(uint32_t line, bool cursor);

// Frame `line` with all its columns: the source position of the frame's PC
// (characters 0 to 18) and ":", a blank, the PC as the address word and a
// blank, then the unwinder's " function(arguments)".
std::string BacktraceFullLine(uint32_t line);
// Frame `line` without the columns `options` leave out.
ListRow BacktraceRow(uint32_t line, uint16_t options, bool cursor);
// What the jump to frame `line` hands the code view: the frame's line with
// its address column (the frame's PC when the unwinder's line has none).
std::string BacktraceJumpLine(uint32_t line);

// The break window's line count word (bit 15 a flag, the count below).
uint16_t BreakLineCountWord();
// The execution break points of a break list of `itemCount` lines (after
// the heading and before the hardware break lines).
uint32_t BreakPointLines(uint32_t itemCount);
// Line `line` of the break window; row 0 is the heading, never the bar.
ListRow BreakRow(int row, uint32_t line, uint32_t itemCount, bool cursor);
