// The operations the windowed program's user interface asks of the engine,
// beside its named reads (enginereads.h) and writes (enginewrites.h), grouped
// by the windows that ask them. The user interface calls the engine through
// these and the host library's other headers only (tools/enginereads.sh
// keeps it so): each is one thing a window does, not an engine procedure
// passed through.
#pragma once
#include <cstdint>

#include "core/guiprotocol.h"
#include "resources/messages.h"

// --- Every window: the target's commands, the status line and the beep -------
// A window's command that changes or reads the target may run: the target
// is stopped. While it runs the status line says so and the command is refused.
bool CommandMayTouchTarget();
// The status line shows message `n` (with the beep of an error message), or
// status string `n`.
void ShowStatusMessage(MessageNumber n);
void ShowStatusString(StatusStringCode n);
// The system beep.
void SoundBeep();

// --- The settings dialogs of the frame's and the windows' menus -------------
// The target's settings that have a dialog of their own, each over its
// settings procedure.
enum class SettingsDialogKind : uint8_t {
    Event, EventPoint, AccessBreak, TraceAddress, TraceCondition, TraceEnvironment, EmulationRom,
    CpuEnvironment,
};
// Opens the dialog of `kind`; `value` tells its procedure what to show first
// (-1: as it was; the access breaks' and event points' dialog, a page).
void OpenSettingsDialog(SettingsDialogKind kind, int32_t value);
// Whether the settings of `kind` can take `value` for control `controlId`
// (0xFFFFFFFF: any control) now: a menu item that leads there is enabled.
bool SettingsCanTake(SettingsDialogKind kind, uint32_t controlId, int32_t value);

// --- The history window ------------------------------------------------------
// The trace can be read (it does not sample while the target runs).
bool TraceIsReadable();
// The history window found the trace sampling: a change of the trace noted
// before asks the window for no rebuild (it reads the trace once it can).
void MarkTraceSampling();
// The history window's F7 while the target runs: the trace stops (and can be
// read) or samples again.
void StopOrGoTrace();

// --- The core's turns: the frame, the console windows and the dialogs -------
// The frame starts the core (CoreMain) and resumes it until it first yields.
void StartDebuggerCore();
// A started core has not finished (it may be resumed).
bool CoreIsStarted();
// The core runs until it yields again (it has taken the event stored in
// GuiInputEvent, or left a request, or waits); nothing when it has finished.
void ResumeCoreTurn();
// The core runs service `service` on `text` synchronously, under its own
// abort point: 0 on success, else the error (already on the status line).
int RunWindowService(CoreService service, const char* text);
// `text` (at most 1023 bytes) is the text the next window event hands the
// core: an inspect or watch expression, a line to jump to.
void HandEventText(const char* text);
// The core lays out its text screen's panes for the code or command window
// of kind `kind`, which has the keys.
void LayoutPanesFor(WindowKind kind);

// --- The frame: the session's end, the state file and the plug-in ----------
// The session ends: a suspended core is unwound and the connection to the
// target closes, as the end of the process would close it.
void EndDebugSession();
// The connection to the target closes (the project's sections are saved).
void CloseTargetConnection();
// The program ends: the engine frees what it keeps until then (the flash
// buffers).
void ReleaseEngineAtExit();
// The state file is written (the windows went before they could save it).
void SaveEngineState();
// The tool-integration plug-in is loaded at start, unloaded at the end, and
// told of event `code` (80: a program was loaded).
void LoadToolPlugin();
void UnloadToolPlugin();
void NotifyToolPlugin(uint32_t code);

// --- The list windows: register, stack, backtrace, break, watch, local -------
// Line `line` of the list window of kind `kind` as the engine builds it, into
// `buffer` (1024 bytes); for the watch and local windows, with bit 15 of
// `line` set, the line's expression. Empty for a kind without such lines.
void FormatListWindowLine(WindowKind kind, char* buffer, int line);
// The watch or local window's line `line`: without `toggle` its state byte;
// with it, an expandable line gets its toggle bit and the answer is 1 (0 for
// a line that cannot expand).
int ListWindowLineState(WindowKind kind, int toggle, int line);

// --- The code and command windows ---------------------------------------------
// The code view's PC row loses its mark (the window that showed it went).
void ClearPcRowMark();
// The code view's scroll bar thumb (0 to 1000).
int CodeViewThumb();
// The PC for the status bar: while the target runs, the one it published last.
uint32_t StatusBarPc();
// The emulator unit's status text (its last library error or break cause).
const char* TargetStatusText();
// The target is initialised again once the user dealt with a hang.
void RecoverFromTargetHang();
// The text cursor goes from the code view to the command line, or back.
void SwitchCodeFocus();
// Line `line` of the command window's text (or with the code focus the code
// view's row) into `buffer` (1024 bytes): 0, or 0xFFFF beyond the ends.
uint16_t ConsoleLineText(char* buffer, int line);
