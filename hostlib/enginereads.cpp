#include "hostlib/enginereads.h"

#include "core/argparse.h"
#include "core/codeview.h"
#include "core/startup.h"
#include "core/report.h"
#include "proginfo/symbols.h"
#include "proginfo/valuedisplay.h"
#include "proginfo/varlists.h"
#include "proginfo/watches.h"
#include "target/breakpoints.h"
#include "target/registers.h"
#include "target/runcontrol.h"
#include "target/unwinder.h"

// --- Run state -------------------------------------------------------------
bool TargetIsRunning() { return (TargetRunState & TargetRunning) != 0; }

// --- The code view ---------------------------------------------------------
bool CodeViewShowsSource() { return CodeViewMode == CodeViewSource; }

// --- The frame, its menus and dialogs ----------------------------------------

// --- The code and command windows ---------------------------------------------

// --- The history window --------------------------------------------------------

// --- The I/O windows -----------------------------------------------------------

// --- The list windows: register, memory, watch, local, stack, inspect ----------
uint32_t RegisterRowValue(int row) { return RegisterImage[RegisterTable[row].ImageWord]; }

uint16_t RegisterGroupHeadingLine(int group) { return RegWindowGroupLines[group]; }

uint16_t RegisterLineOptions() { return RegWindowOptions; }

uint32_t WatchCount() { return WatchTable.Count; }

uint8_t WatchLineDepth(uint32_t line) { return line < VarLists.Watch.Count ? VarLists.Watch.Lines[line].Depth : 0xFF; }

uint16_t LocalLineOptions() { return LocalWindowOptions; }

uint16_t ReportedStatusWord() { return StatusWord; }

uint32_t CurrentPc() { return RegPc(); }

uint16_t StackLineOptions() { return StackWindowOptions; }

uint32_t BreakPointCount() { return BreakPointTable.Count; }

bool SavedBreakListKept() { return BreakPointSaveHandle != 0; }

ValueDisplayRec ShownValueExpansion() { return ValueDisplay; }

uint16_t NumberRadix() { return ArgParseState.Radix; }

const char* InspectRequestExpression() { return InspectExpressionText; }

bool ModulePathsShownFull() { return FullModulePaths != 0; }

bool SymbolsCaseSensitive() { return SymbolCaseSensitive != 0; }
