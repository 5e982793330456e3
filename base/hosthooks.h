// The hooks through which the engine reaches the program that hosts it (the
// windowed frame, the terminal host, a test): boxes, the beep, the clock, the
// command window's output, the dialogs the engine runs and the window-side
// notices. The host fills the record before it starts the core; an empty
// slot makes the engine do without (a box goes to the error stream, the
// clock is the system's, a dialog answers cancel).
#pragma once
#include <cstddef>
#include <cstdint>

struct OptionItem;   // a row of an option table (target/optionitems.h)
// The shape of every settings procedure: (dialog window or none, control id
// in the low 16 bits, mode, value).
using SettingsProc = uint32_t (*)(void* dialog, uint32_t controlId, uint16_t mode, int32_t value);

// The window side's progress dialog (resource 200: the bar, control 101, and
// the text line, control 102). Open returns 0 when the dialog cannot be
// created; the dialog sets Progress.Cancelled (target/progress.h) on ESC
// and, when it has been closed, clears DialogOpen and sets the state to
// ProgressIdle itself.
struct ProgressDialogRec {
    int (*Open)(const char* caption);
    void (*SetPercent)(int percent);   // the bar and "%d %" in the text line
    void (*SetText)(const char* text); // the text line; the bar at the last percentage
    void (*Close)();                   // the close request
    void (*Pump)();                    // one message of the window side's queue
};

struct HostHooksRec {
    // The platform's message box (text and title in code page 932); returns
    // the answer (MessageBoxAnswer). Empty: the box goes to the error
    // stream, answered OK.
    int (*MessageBox)(const char* text, const char* title, unsigned flags);
    // Sounds the system beep (the engine counts beeps itself).
    void (*Beep)();
    // Milliseconds since an arbitrary start; empty: the system's monotonic clock.
    uint32_t (*Ticks)();
    // Every byte that reaches the command window inside the core, in order.
    void (*CommandOutput)(int c);
    // A run of plain bytes (0x20 to 0x7F) for CommandOutput at once; taken
    // only while CommandOutput is set. Empty: CommandOutput byte by byte.
    void (*CommandOutputText)(const char* text, size_t count);
    // The host keeps no image of the windows (a terminal): a scroll of the
    // command or code window asks nothing of it, the rows are only marked
    // for repainting.
    bool NoWindowImages;
    // The host has no memo window (a terminal): the state file's start
    // creates no memo file for it.
    bool NoMemo;
    // The load and download progress dialog.
    ProgressDialogRec ProgressDialog;
    // The option dialog over a table of option items with the procedure
    // behind it; 1 for OK, 0 for cancel.
    int (*RunOptionDialog)(void* parent, uint16_t resource, uint32_t count, OptionItem* table, SettingsProc proc);
    // The dialog of one register row; it calls RegisterAccess back in modes 0
    // and 2 for the edit control and returns 1 when it ended with OK.
    int (*RunRegisterDialog)(int row, const char* label);
    // After every verified write to target memory (views of memory repaint).
    void (*TargetMemoryChanged)();
    // The code window's timer message: resumes the core and serves what it
    // leaves, as the window's timer would (the plug-in's requests ask for it).
    void (*CodeWindowTimer)();
    // The search of the active debugger window: 0 a new search, 1 search again.
    void (*SearchInWindow)(int flags);
};
extern HostHooksRec HostHooks;

// The hooks through which the engine plugs into the services below it (the
// console output, the reports, the coroutine, the text screen): set by the
// engine once, by InstallEngineHooks (core/enginehooks.h), before a core
// starts. An empty slot makes the service do without the engine's part.
struct EngineHooksRec {
    // The program's own core: the entry StartCore runs when given none.
    void (*CoreMain)();
    // An abort inside the core away from a seen stop: the code view gives
    // the text cursor back to the command window.
    void (*DropCodeFocus)();
    // A command abandoned with a message: the echo of command and macro
    // lines is on again before the message, and after it the command file
    // and the redirection file are closed.
    void (*EchoOn)();
    void (*CloseCommandFiles)();
    // The core ended by an exception or a lost abort: the state file keeps
    // what the user set up, as at a regular exit.
    void (*SaveState)();
    // The program ends: the flash buffers are freed.
    void (*ExitCleanup)();
    // The emulator unit's status text (message 0xFFFF).
    const char* (*EmulatorStatusText)();
    // Output while the history capture is on goes to the history line.
    void (*HistoryLinePutc)(int c);
    // Command output that reaches the command window goes to the output
    // redirection file too: a byte, or a run of plain bytes.
    void (*RedirectOutChar)(int c);
    void (*RedirectOutPlain)(const char* text, size_t count);
    // A byte of target memory (the PRINTF statement's strings).
    uint8_t (*ReadTargetByte)(uint32_t address);
    // The text screen laid out for a code window: that window shows the code view.
    void (*CodeWindowLaidOut)(int windowKind);
    // Row `line` of the code view's text (GetViewLineText with the code focus).
    uint16_t (*CodeViewLineText)(char* buffer, int line);
    // Redraws the code view's rows, and puts the caret where the core's
    // cursor is (after the window side changed the layout).
    void (*RedrawCodeView)();
    void (*UpdateCaret)();
};
extern EngineHooksRec EngineHooks;
