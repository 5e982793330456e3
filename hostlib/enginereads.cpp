/*
 * Turns the engine's global records into plain answers for the user interface, read afresh at each
 * call, so an answer holds only until the core or a named write changes the record. Text returned
 * as a plain pointer is the engine's own, so a caller that keeps it must copy it. The PC ranges
 * are searched in the module table and the symbol index, and screen cells are checked against the
 * screen's limits. History lines are cut from the frame that FormatHistoryFrameAt formatted last,
 * so that call comes first.
 */
#include "hostlib/enginereads.h"

#include <cstring>

#include "base/coroutine.h"
#include "base/report.h"
#include "base/strings.h"
#include "base/syslayer.h"
#include "base/textscreen.h"
#include "core/argparse.h"
#include "core/codeview.h"
#include "core/guiprotocol.h"
#include "core/startup.h"
#include "proginfo/loader.h"
#include "proginfo/modules.h"
#include "proginfo/symbols.h"
#include "proginfo/symstore.h"
#include "proginfo/varlists.h"
#include "proginfo/watches.h"
#include "resources/version.h"
#include "target/breakpoints.h"
#include "target/calllayer.h"
#include "target/progress.h"
#include "target/registers.h"
#include "target/runcontrol.h"
#include "target/targetinit.h"
#include "target/tracedisplay.h"
#include "target/unwinder.h"

// --- The run state and the trace ---------------------------------------------
bool TargetRunsNow() { return TargetIsRunning(); }
bool TraceIsOff() { return TraceFunctionsOff(); }

// --- The code view ---------------------------------------------------------
bool CodeViewShowsSource() { return CodeViewMode == CodeViewSource; }

// --- The frame, its menus and dialogs ----------------------------------------
bool ExitIsRequested() { return ExitRequested != 0; }
bool DebugWindowsExist() { return WindowsCreated != 0; }
bool CoreEndedAbnormally() { return CoreEndedUnexpectedly != 0; }
const char* CoreMessageText() { return MessageBuffer; }
uint16_t PendingStatusWord() { return StatusWord; }
bool ProgramHasModules() { return ModuleTable.Count != 0; }
// Both must hold: the start-up setting alone does nothing unless the core has also asked for the
// run at exit.
bool SetupProgramRunsAfterStartError() { return StartupSettings.RunSetupAfterError && CoreWords.RunSetupAtExit; }
bool ProgramLoadsAtFirstPaint() { return LoadAtFirstPaint != 0; }
const char* LastLoadedProgram() { return LastLoadName; }
bool StartupLanguageIsJapanese() { return StartupSettings.Language != 0; }
bool TransferInProgress() { return ProgressState == ProgressRunning; }
int ProgressPercentShown() { return Progress.LastPercent; }
uint16_t ParseErrorCode() { return ArgParseState.ErrorFlag; }
bool LibraryErrorTextIsSet() { return HvxErrorText[0] != 0; }
bool NumbersAreDecimal() { return ArgParseState.Radix == 10; }
const char* StartupCommandText() { return StartupCommandBuffer; }
uint32_t SavedBreakListHandle() { return BreakPointSaveHandle; }

// --- The code and command windows ---------------------------------------------
bool CodeViewHasCursor() { return CodeFocus == 1; }
// ExitRequested is more than a flag: 1 means decided and the bit of value 2 means the question is
// open. With 2, ExitIsRequested is already true while this is still false.
bool ExitIsConfirmed() { return ExitRequested == 1; }
bool ExitQuestionIsOpen() { return (ExitRequested & 2) != 0; }
bool CoreAsksQuestion() { return CommandRunState == RunStateQuestion; }
bool RunIndicatorShown() { return CoreWords.RunIndicator != 0; }
// The test is on the pointer, so an empty text handed to TypeAhead still counts as pending until
// the pointer is null.
bool TypeAheadPending() { return TypeAheadText != nullptr; }
const char* CodeViewTitle() { return CodeWindowTitle; }
bool WatchListHasRoom() { return WatchTable.Count < WatchMax; }

// Walks the module table and takes the first match. The outputs are written only on success; a
// Span of 0xFF gives a length of 0x100.
bool PcModuleRange(uint32_t* start, uint32_t* length, std::string* name) {
    const uint32_t pc = GetTargetPC();
    char text[1024] = {};
    for (uint32_t n = 0; n < ModuleTable.Count; ++n) {
        const ModuleEntry* m = ModuleRecord(n);
        // Modules without line records are passed over even if they hold the PC. Lowest and
        // Highest both belong to the module.
        if (!m || !m->LineCount || pc < m->Lowest || pc > m->Highest) continue;
        *start = m->Lowest;
        *length = m->Span + 1;
        FetchName(m->Name, text, sizeof text);
        *name = PathFileName(text);
        return true;
    }
    return false;
}

// SymbolIndexAt answers one-based, with 0 for no symbol, so `pos - 1` is the function and `pos`
// the symbol after it. With these at 0x1000 and 0x1040 the length is 0x40; the last symbol has no
// successor and gets 1024.
bool PcFunctionRange(uint32_t* start, uint32_t* length, std::string* name) {
    const uint32_t pc = GetTargetPC();
    char text[1024] = {};
    const uint32_t pos = SymbolIndexAt(pc);
    if (!pos) return false;
    const SymbolEntry* e = SymbolByAddrIndex(pos - 1);
    *start = e->Value;
    *length = pos < SymbolTable.Count ? SymbolByAddrIndex(pos)->Value - e->Value : 1024;
    // Two symbols at one address give a difference of 0; the range still has to cover the
    // function's first byte.
    if (!*length) *length = 1;
    FetchName(e->Name, text, sizeof text);
    *name = text[0] == '_' ? text + 1 : text;
    return true;
}

bool TextScreenReady() { return TextScreen.Cells != nullptr; }
int TextScreenRows() { return TextScreen.Rows; }
int CommandPaneFirstRow() { return TextScreen.CodeRows; }

ScreenCellRead TextScreenCell(int column, int row) {
    // The limits are the largest screen, not the rows now in use, and a null Cells means the
    // screen does not exist yet. Either way the caller gets a space with attribute 7.
    if (!TextScreen.Cells || row < 0 || row >= ScreenRowsMax || column < 0 || column >= ScreenColumns)
        return {' ', 7};
    const uint8_t* cell = ScreenCell(column, row);
    return {cell[0], cell[1]};
}

// Index 1 is the code pane and 0 the command pane, as in MarkScreenPanePainted.
ScreenRectRead DirtyScreenRect(bool codePane) {
    const DirtyRectRec& d = DirtyRects[codePane ? 1 : 0];
    return {d.Left, d.Right, d.Top, d.Bottom};
}

// --- The history window --------------------------------------------------------
bool HistoryNeedsRebuild() { return HistoryRebuildFlag != 0; }
int32_t HistoryLastFrame() { return HistoryRecord.LastIndex; }
int32_t HistoryFirstFrameNumber() { return HistoryRecord.FirstFrame; }
int32_t HistoryFormattedFrame() { return HistoryRecord.Index; }

namespace {
// The n-th NUL-separated line of a formatted frame.
const char* NthLine(const char* text, int size, int n) {
    const char* p = text;
    const char* end = text + size;
    for (int i = 0; i < n && p < end; ++i) {
        p += strnlen(p, static_cast<size_t>(end - p)) + 1;
    }
    return p < end ? p : "";
}
}  // namespace

const char* HistoryFormattedLine(int n) { return NthLine(HistoryRecord.Text, HistoryTextSize, n); }

std::string HistoryHeadingLine() {
    static HistoryRecordRec heading;
    heading = HistoryRecord;
    heading.LineCache = nullptr;
    heading.Index = 0;
    FormatHistoryFrame(&heading);
    return NthLine(heading.Text, HistoryTextSize, 0);
}

bool HistoryShowsRawFrames() { return (HistoryRecord.Flags & 1) != 0; }
bool TraceHasTimer() { return TargetCaps.TimerKind != 0; }

// --- The list windows: register, memory, watch, local, stack, inspect ----------
uint32_t RegisterRowValue(int row) { return RegisterImage[RegisterTable[row].ImageWord]; }

uint16_t RegisterGroupHeadingLine(int group) { return RegWindowGroupLines[group]; }

uint16_t RegisterLineOptions() { return RegWindowOptions; }

uint32_t WatchCount() { return WatchTable.Count; }

uint8_t WatchLineDepth(uint32_t line) { return line < VarLists.Watch.Count ? VarLists.Watch.Lines[line].Depth : 0xFF; }

uint16_t LocalLineOptions() { return LocalWindowOptions; }


uint32_t CurrentPc() { return RegPc(); }

uint16_t StackLineOptions() { return StackWindowOptions; }

uint32_t BreakPointCount() { return BreakPointTable.Count; }

bool SavedBreakListKept() { return BreakPointSaveHandle != 0; }


uint16_t NumberRadix() { return ArgParseState.Radix; }

const char* InspectRequestExpression() { return InspectExpressionText; }

bool ModulePathsShownFull() { return FullModulePaths != 0; }

bool SymbolsCaseSensitive() { return SymbolCaseSensitive != 0; }
