/*
 * Gives the stack, break and register windows plain values from the engine: counts are narrowed,
 * missing results get a fallback, and edits become action codes. The asserts stop the build when a
 * constant repeated in the header drifts from the engine's own.
 */
#include "hostlib/stackops.h"

#include <cstdio>

#include "hostlib/enginereads.h"
#include "proginfo/modules.h"
#include "proginfo/symbols.h"
#include "proginfo/varlists.h"
#include "target/breakpoints.h"
#include "target/hwsettings.h"
#include "target/registers.h"
#include "target/unwinder.h"

static_assert(BreakListHardwareLines == HardwareBreakLines);
static_assert(RegisterWindowRows == RegisterRows && RegisterPcRow == RegRowPc &&
              RegisterFirstSystemRow == RegRowFirstSystem && NoRegisterGroupLine == NoGroupLine);
static_assert(RegisterOptionDecimal == RegOptDecimal && RegisterOptionMemoryWord == RegOptMemoryWord &&
              RegisterOptionSymbol == RegOptSymbol && RegisterOptionSystemGroup == RegOptSystemGroup &&
              RegisterOptionFloatGroup == RegOptFloatGroup && RegisterOptionExtGroup == RegOptExtGroup &&
              RegisterOption64Bit == RegOpt64Bit);

uint32_t BuildCallChain() { return static_cast<uint32_t>(BuildBacktrace()); }

uint32_t FramePcOf(uint32_t n) {
    uint32_t pc = 0;
    // A failed lookup replaces whatever pc holds, so the caller gets a usable address without a
    // separate error result.
    if (!FramePcAt(n, &pc)) pc = CurrentPc();
    return pc;
}

std::string SourcePlaceOf(uint32_t pc) {
    uint32_t line = 0;
    const char* file = SourceLineOfAddress(pc, line);
    // Tested before PathFileName and the formatting, which need a real file name.
    if (!file) return {};
    char place[1024];
    // Text beyond 1023 bytes is cut from the end, so an overlong name loses its line number first.
    std::snprintf(place, sizeof place, "%s:%u", PathFileName(file), line);
    return place;
}

void ShowLocalsOfFrame(uint32_t n) { SelectLocalFrame(n); }

uint16_t BreakListCountWord() { return static_cast<uint16_t>(BreakWindowLineCount()); }

bool BreakPointsFull() { return BreakPointCount() >= BreakPointSlots; }

int LayoutRegisterLines() { return LayoutRegWindow(); }

int EditRegisterLine(RegisterEdit edit, int line) {
    // Dialog keeps this 0; the other edits replace it with their own code.
    int action = 0;   // the register dialog
    switch (edit) {
    case RegisterEdit::Dialog: break;
    case RegisterEdit::Zero: action = RegSyncZero; break;
    case RegisterEdit::Increment: action = RegSyncIncrement; break;
    case RegisterEdit::Decrement: action = RegSyncDecrement; break;
    }
    return EditRegWindowLine(0, action, line);
}
