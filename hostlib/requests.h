// The host's service of the requests the core leaves before it yields: one
// handler per request code, the one table through which every host serves
// the protocol. The table starts with the handlers a terminal can serve
// (boxes recorded and answered, the frame's close, the code view following
// the PC, no module chosen); the windowed frame puts its windows' handlers
// into their rows (over the terminal's where a window serves a request in
// its own way) and dispatches through the same table.
#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "core/guiprotocol.h"

using HostRequestHandler = void (*)();
constexpr int HostRequestCodeLimit = ReqCloseFrame + 1;

// Indexed by request code; an empty row acknowledges its request and does
// nothing else (scrolling, refresh, thumbs and the windows' requests on a
// terminal).
extern std::array<HostRequestHandler, HostRequestCodeLimit> HostRequestHandlers;

struct HostRequestRow {
    uint16_t Code;
    HostRequestHandler Handler;
};

// Fills the table with the terminal's handlers, every other row empty.
void InstallTerminalRequestHandlers();
// Puts a host's own handlers into their rows; the other rows stay.
void InstallRequestHandlers(std::span<const HostRequestRow> rows);

// Runs the handler of the request the core left (none for an empty row or a
// code beyond the table) and clears the code: every code, served or not, is
// acknowledged.
void DispatchCoreRequest();

// The terminal's service after a resumption: records the request's code
// (CoreHost.Requests) and dispatches it. Then takes the status word, as the
// code window's timer does (CoreHost.StatusWords, and the message text of a
// text status word in CoreHost.StatusTexts).
void ServeCoreRequest();
