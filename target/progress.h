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

enum ProgressStateValue : uint16_t {
    ProgressIdle = 0,
    ProgressWanted = 1,    // the window side asks for the dialog before it runs the load service
    ProgressRunning = 2,   // a load or transfer runs; the debugger windows refuse input
    ProgressFlashRead = 3, // a flash sector read runs
};

struct ProgressRec {
    uint16_t State;          // ProgressStateValue
    uint16_t DialogOpen;     // the window side's dialog exists
    uint16_t Cancelled;      // 1 after ESC
    int16_t LastPercent;     // the last percentage shown
    uint16_t ShownCount;     // percentages shown since OpenProgress
    int16_t ConsoleValue;    // ConsoleProgress: last value shown
    uint16_t ConsoleCount;   // ConsoleProgress: calls since ResetConsoleProgress
    uint32_t MarkSerial;     // the command window's output count when ConsoleProgress
    int16_t MarkColumn;      // last printed, and its column; -1 before it printed
};
extern ProgressRec Progress;
inline uint16_t& ProgressState = Progress.State;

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
