// The named reads the windowed program makes of the engine's records, beside
// the named writes (enginewrites.h). The windows, the frame and the dialogs
// ask these questions instead of reading a record field by field, so that
// what the user interface depends on in the engine is this list.
// (tools/enginereads.sh keeps it so: the Qt side references no engine record
// but the protocol blocks and the hooks it installs.)
#pragma once
#include <cstdint>
#include <string>

struct ValueDisplayRec;

// --- Run state -------------------------------------------------------------
// The target runs (a go or step command has it running).
bool TargetIsRunning();

// --- The code view ---------------------------------------------------------
// The code window shows source lines (not disassembly).
bool CodeViewShowsSource();

// --- The frame, its menus and dialogs ----------------------------------------

// --- The code and command windows ---------------------------------------------

// --- The history window --------------------------------------------------------

// --- The I/O windows -----------------------------------------------------------

// --- The list windows: register, memory, watch, local, stack, inspect ----------
// The value of register row `row` (of the register table) in the register image.
uint32_t RegisterRowValue(int row);
// The register window's line of group heading `group` (0 system, 1 extended,
// 2 floating point), NoGroupLine when the group is not shown.
uint16_t RegisterGroupHeadingLine(int group);
// The register window's line options (the bits of RegWindowOptions).
uint16_t RegisterLineOptions();
// The watches set (of WatchMax).
uint32_t WatchCount();
// The depth of line `line` of the watch list (1: a watch's own line);
// 0xFF past the list's last line.
uint8_t WatchLineDepth(uint32_t line);
// The local window's line options (the bits of LocalWindowOptions).
uint16_t LocalLineOptions();
// The status word the core reported last (0: none waiting).
uint16_t ReportedStatusWord();
// The PC in the register image.
uint32_t CurrentPc();
// The stack window's line options (the bits of StackWindowOptions).
uint16_t StackLineOptions();
// The break points set (of the table's 16).
uint32_t BreakPointCount();
// A saved break-point list is kept for the break window's load.
bool SavedBreakListKept();
// The expansion note of the value the last evaluation showed (its kind,
// member or element count and size, the value), as the record holds it.
ValueDisplayRec ShownValueExpansion();
// The radix of numbers without a radix mark.
uint16_t NumberRadix();
// The expression of the value the core's inspect request describes.
const char* InspectRequestExpression();
// The display options: code windows' source view, module paths, symbol case.
bool ModulePathsShownFull();
bool SymbolsCaseSensitive();
