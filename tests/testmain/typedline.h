// A command line typed into the debugger through the host library, as the
// terminal host types it: its characters and CR, then the plain text of what
// the command wrote to the command region.
#pragma once
#include <string>

#include "hostlib/corehost.h"

inline std::string TypedLineOutput(const std::string& line) {
    const size_t before = CoreHost.CommandOutput.size();
    HostTypeLine(line);
    return HostPlainText(CoreHost.CommandOutput.substr(before));
}
