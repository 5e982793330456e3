// Run control and break status: starting the target (run or single step),
// watching it until it stops, stopping it on request, pausing it around a
// memory access while it runs, and handing the stop to the stop report.
//
// A run started in GoMode 2 (the go command without a break address, and
// ResumeTarget) returns at once with TargetRunState 1; the core's idle caret
// update polls it (WaitTargetStop) and a stop unwinds the core to its main
// loop, which calls FinishRun. Every other run is polled to its end inside
// RunTarget.
#pragma once
#include <cstdint>

#include "base/runstate.h"

// The target runs (a go or step command has it running).
bool TargetIsRunning();

// 2: a run starts the target and returns at once; 0 otherwise.
extern uint16_t GoMode;
constexpr uint16_t GoModeFree = 2;

// Set by StopTarget; keeps a system-call stop from being resumed.
extern uint16_t StopRequested;
// Set by the target initialisation and when a run restarts the trace; a
// polled run first leaves request 27 (update the history window).
extern uint32_t HistoryRebuildFlag;

void SetForceBreakRequest(uint16_t on);
void SetTargetState(uint16_t state);

// RunTarget flags.
enum RunTargetFlags : int { RunFlagRun = 0, RunFlagStep = 1, RunFlagResume = 0x100 };

// The rest of the run state.
struct RunControlRec {
    uint8_t StopSent;               // a break was sent for the current run
    int16_t PollCount;              // polls of the current run
    int16_t PollsAfterStopRequest;  // polls since the break was sent
    uint16_t StopExamined;          // WaitTargetStop ran the break-point check of this stop
    uint16_t FocusAtStop;           // CodeFocus when the stop was taken
    uint16_t StopNotice;            // 1 stop or pause notice shown, 2 the running notice
    uint16_t UserTraceStop;         // TS while running
    uint16_t HangWatchArmed;        // RunTarget checks for a hung target
    uint16_t HistoryTraceState;     // 1 trace running unread, 2 the trace changed
    uint16_t ResetSent;             // the CPU was reset for the current unanswered break
};
extern RunControlRec RunControl;

// Polls after a sent break without a stop before the CPU is reset.
constexpr int StopResetPolls = 10;

void BeginTargetRun(int flags);
void RunTarget(int flags);
void StartTarget(int step);
// One poll of the break status; returns 1 when the target has stopped.
int PollTargetState();
// Asks the target to stop; returns 1 when a break was sent.
int StopTarget();
// The core's idle poll; returns 1 at a final stop.
int WaitTargetStop(int force);
int PollRunStep();
void EndRunTarget(int flags, int stopSent);
// After a stop, from the main loop.
void FinishRun();
// Around a memory access while the target runs: PauseTarget is true when it
// paused the run, and only then is ResumeTarget called. A target found
// stopped on its own keeps its stop (TargetStopSeen).
bool PauseTarget();
void ResumeTarget();
// 1 (after status message 5) while the target runs.
int ErrorIfRunning();
// 1 when ESC was typed (or a force break was asked for) since the last call.
int EscapeRequested();
void DrainKeysForEscape();
void TargetPollHook();
// At program exit.
void CloseTarget();

// Starts a free run (as the go command without a break address does): the
// target runs and the caller goes on at once.
void StartFreeRun();

// Commands.
void CmdReset();
void CmdEsc();

// No run, no pending stop request: run control as at start-up.
void ResetRunControl();
