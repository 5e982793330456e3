// The progress display of program loads, memory-image transfers and flash
// sector reads: a percentage on the console line, or a small modeless dialog
// that the window side shows when the load was started from its load dialog.
// ESC in either cancels the transfer: block reads and writes of target memory
// refuse to run while the cancel flag is set.
//
// The dialog belongs to the window side. The core reaches it through
// ProgressDialog, whose entries the window side fills; while they are empty
// no dialog can be created and the load runs without one.
#pragma once
#include <cstdint>

#include "base/progressstate.h"

// Programs the dirty sectors of the flash buffer at the end of a successful
// load (FlashBufSync with mode 2); filled in by the flash buffer.
extern void (*ProgressFlashSync)(int mode);

// Starts a display for the file `path`; the dialog's caption is the part
// after the last "\" (or "/"). Returns 0 when a wanted dialog could not be
// created, else 1 with the state ProgressRunning.
int OpenProgress(const char* path);
// Shows a percentage that is above the last one (the first always). Returns
// 1 when cancelled, else 0; does nothing (0) unless a display runs.
int UpdateProgressPercent(int percent);
// Shows a text in the dialog, or inside the core as a message text. Returns
// 1 when cancelled, else 0.
int UpdateProgressText(const char* text);
// Ends the display. Without error and cancel: the flash buffer is programmed
// and the system-call entry taken from "talvo_syscall". Then "\rCancel  ",
// "\rError   " or "\rComplete" on the console (or the dialog closed), and
// the cancel flag, the object file's counters and the shown count cleared.
// Returns 1.
int CloseProgress(int error);

// The console percentage of the memory-image commands.
void ResetConsoleProgress();
void ConsoleProgress(int percent);

// One message of the window side's queue, when there is one.
void PumpMessages();
// The PC for the status bar: while the target runs, the PC it last
// published; else the register image's.
uint32_t GetTargetPC();
// 1 while the transfer is being cancelled (the target memory routines ask).
int ProgressCancelled();

// Start-up state: no progress shown, no flash sync.
void ResetProgress();
