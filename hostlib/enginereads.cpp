#include "hostlib/enginereads.h"

#include "core/argparse.h"
#include "core/codeview.h"
#include "core/coroutine.h"
#include "core/guiprotocol.h"
#include "core/report.h"
#include "core/startup.h"
#include "core/syslayer.h"
#include "proginfo/loader.h"
#include "proginfo/modules.h"
#include "resources/version.h"
#include "target/breakpoints.h"
#include "target/calllayer.h"
#include "target/progress.h"
#include "target/runcontrol.h"
#include "target/tracedisplay.h"

// --- Run state -------------------------------------------------------------
bool TargetIsRunning() { return (TargetRunState & TargetRunning) != 0; }

// --- The code view ---------------------------------------------------------
bool CodeViewShowsSource() { return CodeViewMode == CodeViewSource; }

// --- The frame, its menus and dialogs ----------------------------------------
bool ExitIsRequested() { return ExitRequested != 0; }
bool DebugWindowsExist() { return WindowsCreated != 0; }
bool CoreEndedAbnormally() { return CoreEndedUnexpectedly != 0; }
const char* CoreMessageText() { return MessageBuffer; }
uint16_t PendingStatusWord() { return StatusWord; }
bool TraceFunctionsAreOff() { return (HistoryRecord.Flags & HistTraceOff) != 0; }
bool ProgramHasModules() { return ModuleTable.Count != 0; }
bool SetupProgramRunsAfterStartError() { return StartupSettings.RunSetupAfterError && CoreWords.RunSetupAtExit; }
bool ProgramLoadsAtFirstPaint() { return LoadAtFirstPaint != 0; }
const char* LastLoadedProgram() { return LastLoadName; }
uint16_t StartupToolchainKind() { return ToolchainKind; }
bool StartupLanguageIsJapanese() { return StartupSettings.Language != 0; }
bool TransferInProgress() { return ProgressState == ProgressRunning; }
int ProgressPercentShown() { return Progress.LastPercent; }
uint16_t ParseErrorCode() { return ArgParseState.ErrorFlag; }
bool LibraryErrorTextIsSet() { return HvxErrorText[0] != 0; }
bool NumbersAreDecimal() { return ArgParseState.Radix == 10; }
const char* StartupCommandText() { return StartupCommandBuffer; }
uint32_t SavedBreakListHandle() { return BreakPointSaveHandle; }
const VersionInfoRec* ProgramVersionRows() { return VersionInfo; }

// --- The code and command windows ---------------------------------------------

// --- The history window --------------------------------------------------------

// --- The I/O windows -----------------------------------------------------------

// --- The list windows: register, memory, watch, local, stack, inspect ----------
