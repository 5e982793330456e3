// A command line typed into the debugger through the host library, as the
// terminal host types it: its characters and CR, then the plain text of what
// the command wrote to the command region. A line that starts a run and
// leaves the target running (a free go) is done when the target stops, as
// the terminal host's next line waits for it: the code window's timer polls
// the run meanwhile, and the stop's report is part of the line's output. A
// run that has not stopped within RunningLineWaitMs is left running; a test
// that wants a running target types its go with HostTypeLine.
#pragma once
#include <unistd.h>

#include <chrono>
#include <string>

#include "hostlib/corehost.h"
#include "target/runcontrol.h"

inline constexpr int RunningLineWaitMs = 10000;

inline std::string TypedLineOutput(const std::string& line) {
    const size_t before = CoreHost.CommandOutput.size();
    const bool ranBefore = (TargetRunState & TargetRunning) != 0;
    HostTypeLine(line);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(RunningLineWaitMs);
    while (!ranBefore && (TargetRunState & TargetRunning) && !CoreHalted() && std::chrono::steady_clock::now() < deadline) {
        HostTimerTurn();
        if (TargetRunState & TargetRunning) usleep(1000);
    }
    return HostPlainText(CoreHost.CommandOutput.substr(before));
}
