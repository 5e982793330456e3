// The operations the windowed program's user interface asks of the engine,
// beside its named reads (enginereads.h) and writes (enginewrites.h), grouped
// by the windows that ask them. The user interface calls the engine through
// these and the host library's other headers only (tools/enginereads.sh
// keeps it so): each is one thing a window does, not an engine procedure
// passed through.
#pragma once
#include <cstdint>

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
