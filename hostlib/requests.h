// The host's service of the requests the core leaves before it yields: one
// handler per request code. The table starts with the handlers a terminal can
// serve (boxes recorded and answered, the frame's close, the code view
// following the PC, no module chosen); the windowed frame puts its windows'
// handlers into the other rows.
#pragma once
#include <array>
#include <cstdint>

#include "core/guiprotocol.h"

using HostRequestHandler = void (*)();
constexpr int HostRequestCodeLimit = ReqCloseFrame + 1;

// Indexed by request code; an empty row acknowledges its request and does
// nothing else (scrolling, refresh, thumbs and the windows' requests on a
// terminal).
extern std::array<HostRequestHandler, HostRequestCodeLimit> HostRequestHandlers;

// Fills the table with the terminal's handlers, every other row empty.
void InstallTerminalRequestHandlers();

// Serves the request the core left: records its code (CoreHost.Requests),
// runs its handler and clears the code. Then takes the status word, as the
// code window's timer does (CoreHost.StatusWords, and the message text of a
// text status word in CoreHost.StatusTexts).
void ServeCoreRequest();
