// The named reads the windowed program makes of the engine's records, beside
// the named writes (enginewrites.h). The windows, the frame and the dialogs
// ask these questions instead of reading a record field by field, so that
// what the user interface depends on in the engine is this list.
// (tools/enginereads.sh keeps it so: the Qt side references no engine record
// but the protocol blocks and the hooks it installs.)
#pragma once
#include <cstdint>
#include <string>

struct VersionInfoRec;

// --- Run state -------------------------------------------------------------
// The target runs (a go or step command has it running).
bool TargetIsRunning();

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
// The trace functions are off (the project file's %TRC): no history window.
bool TraceFunctionsAreOff();
// The program information has modules (a program with them is loaded).
bool ProgramHasModules();
// The set-up program is to run at the end after a start-up error (-Q, and the
// core's start-up asked for it).
bool SetupProgramRunsAfterStartError();
// The start-up text named a program file: it loads once the windows are shown.
bool ProgramLoadsAtFirstPaint();
// The file the last load read ("" before the first): what a reload reads.
const char* LastLoadedProgram();
// The tool chain the start-up options chose (ToolchainKindValue).
uint16_t StartupToolchainKind();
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
// The rows of the program's version information, ending in a row without key.
const VersionInfoRec* ProgramVersionRows();

// --- The code and command windows ---------------------------------------------

// --- The history window --------------------------------------------------------

// --- The I/O windows -----------------------------------------------------------

// --- The list windows: register, memory, watch, local, stack, inspect ----------
