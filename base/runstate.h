// The words of the target's run state that the services below the engine
// and the program's readers read as well: whether the target runs, the kind
// of the run, and a pending force break.
// Run control (target/runcontrol.h) keeps and resets them.
#pragma once
#include <cstdint>

// 0 idle, 1 running, 2 stop seen, 4 paused, 8 resuming; bit 0 means running.
// Bit 0x80 (set by the go command) asks RunTarget to restart the trace.
extern uint16_t TargetRunState;
enum TargetRunStateValue : uint16_t {
    TargetIdle = 0, TargetRunning = 1, TargetStopSeen = 2, TargetPaused = 4, TargetResuming = 8,
    TargetRestartTrace = 0x80,
};

// Force-break request (ESC while the target runs, or the user interface's
// force-break command); EscapeRequested and the break-key check take it.
extern uint16_t PendingEscape;

// The kind of the current run.
extern uint16_t RunKind;
enum RunKindValue : uint16_t {
    RunKindNone = 0, RunKindRun = 1, RunKindStep = 2, RunKindSysCallResume = 3, RunKindStopping = 4,
};
