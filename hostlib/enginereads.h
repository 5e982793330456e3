// The named reads the windowed program makes of the engine's records, beside
// the named writes (enginewrites.h). The windows, the frame and the dialogs
// ask these questions instead of reading a record field by field, so that
// what the user interface depends on in the engine is this list.
// (tools/enginereads.sh keeps it so: the Qt side references no engine record
// but the protocol blocks and the hooks it installs.)
#pragma once
#include <cstdint>
#include <string>

// --- The run state and the trace ---------------------------------------------
// The engine asks these too (TargetIsRunning, TraceFunctionsOff), where the
// records live; these are the user interface's names for them.
// The target runs (a go or step command has it running).
bool TargetRunsNow();
// The trace functions are off (the project file's %TRC): no history window.
bool TraceIsOff();

// --- The code view ---------------------------------------------------------
// The code window shows source lines (not disassembly).
bool CodeViewShowsSource();

// --- The frame, its menus and dialogs ----------------------------------------
// The program is to end: the user, a start-up error or the core asked for it.
bool ExitIsRequested();
// The frame has created the debugger windows (and not yet closed them).
bool DebugWindowsExist();
// The core ended by an exception or an abort nothing caught.
bool CoreEndedAbnormally();
// The text the core left in its message buffer (a box's, a status text's).
const char* CoreMessageText();
// The status word the core posted that the frame has not taken yet (0: none).
uint16_t PendingStatusWord();
// The program information has modules (a program with them is loaded).
bool ProgramHasModules();
// The set-up program is to run at the end after a start-up error (-Q, and the
// core's start-up asked for it).
bool SetupProgramRunsAfterStartError();
// The start-up text named a program file: it loads once the windows are shown.
bool ProgramLoadsAtFirstPaint();
// The file the last load read ("" before the first): what a reload reads.
const char* LastLoadedProgram();
// The start-up options chose Japanese for the user interface's own texts.
bool StartupLanguageIsJapanese();
// A load or memory transfer runs with its progress display: input waits.
bool TransferInProgress();
// The percentage the progress display showed last.
int ProgressPercentShown();
// The argument parser's error: 0 none, 1 an argument or format error,
// 0xFFFD..0xFFFF the evaluator's (message number ParseErrorCode() + 1).
uint16_t ParseErrorCode();
// The emulator library left an error text of its own (it reported already).
bool LibraryErrorTextIsSet();
// Numbers without a radix mark are read and shown in decimal (else hex).
bool NumbersAreDecimal();
// The start-up command text (the options and the program file to load).
const char* StartupCommandText();
// The name-store handle of the saved break-point list (0: none saved).
uint32_t SavedBreakListHandle();

// --- The code and command windows ---------------------------------------------
// The text cursor belongs to the code view (not the command line).
bool CodeViewHasCursor();
// The end is decided: the core and the frame close.
bool ExitIsConfirmed();
// The core's message asks whether to end the program.
bool ExitQuestionIsOpen();
// The core waits for the answer to a yes/no question.
bool CoreAsksQuestion();
// The status bar's run indicator is on.
bool RunIndicatorShown();
// Pasted text waits to be typed into the command line.
bool TypeAheadPending();
// What the code view shows, as the core names it for the window's title; empty until named.
const char* CodeViewTitle();
// The watch list can take one more expression.
bool WatchListHasRoom();
// The module holding the PC: its address range and file name; false when none.
bool PcModuleRange(uint32_t* start, uint32_t* length, std::string* name);
// The function holding the PC: its address range and name (no leading '_'); false when none.
bool PcFunctionRange(uint32_t* start, uint32_t* length, std::string* name);
// The core's text screen exists (the core has laid out its panes).
bool TextScreenReady();
// The rows of the text screen, code pane and command pane together.
int TextScreenRows();
// The screen row where the command pane starts (the code pane's rows above it, heading included).
int CommandPaneFirstRow();
// One cell of the text screen: its byte and its attribute; blank outside the screen.
struct ScreenCellRead {
    uint8_t Char, Attr;
};
ScreenCellRead TextScreenCell(int column, int row);
// The rectangle of a pane's cells the core changed since the window drew them
// (screen coordinates, right and bottom exclusive); Bottom 0 when none.
struct ScreenRectRead {
    uint16_t Left, Right, Top, Bottom;
};
ScreenRectRead DirtyScreenRect(bool codePane);

// --- The history window --------------------------------------------------------
// The trace changed since the history window was built: it reads it anew.
bool HistoryNeedsRebuild();
// The index of the trace's last frame (relative to its first); -1 when empty.
int32_t HistoryLastFrame();
// The number of the trace's first frame.
int32_t HistoryFirstFrameNumber();
// The index of the frame formatted last; -1 after a failure.
int32_t HistoryFormattedFrame();
// Line n of the frame formatted last (its lines as the formatter wrote them); "" past its end.
const char* HistoryFormattedLine(int n);
// The trace's heading line, formatted apart (the frame formatted last stays).
std::string HistoryHeadingLine();
// The history window shows frames raw (the dump), not decoded.
bool HistoryShowsRawFrames();
// The target's trace has a timer (time tags can be shown relative).
bool TraceHasTimer();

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
// The PC in the register image.
uint32_t CurrentPc();
// The stack window's line options (the bits of StackWindowOptions).
uint16_t StackLineOptions();
// The break points set (of the table's 16).
uint32_t BreakPointCount();
// A saved break-point list is kept for the break window's load.
bool SavedBreakListKept();
// The radix of numbers without a radix mark.
uint16_t NumberRadix();
// The expression of the value the core's inspect request describes.
const char* InspectRequestExpression();
// The display options: code windows' source view, module paths, symbol case.
bool ModulePathsShownFull();
bool SymbolsCaseSensitive();
