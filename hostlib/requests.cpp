/*
 * Serves the request code the core leaves in GuiRequest through a table of handlers, then clears
 * it. InstallTerminalRequestHandlers empties the whole table first, so a host's own rows must be
 * installed after it. ServeCoreRequest adds a record of codes and status words in CoreHost.
 */
#include "hostlib/requests.h"

#include "base/report.h"
#include "hostlib/corehost.h"

std::array<HostRequestHandler, HostRequestCodeLimit> HostRequestHandlers = {};

namespace {

void ServeMessageBox() {
    CoreHost.MessageBoxes.push_back({HostPlainText(MessageBuffer), true, 0});
    // The prepared answer goes in only while a question is pending; a plain message leaves the run
    // state alone.
    if (CommandRunState == RunStateQuestion) CommandRunState = CoreHost.QuestionAnswer;
}

void ServeCloseFrame() { CoreHost.FrameClosed = true; }

// The code view may follow the PC.
void ServeMayFollowPc() { GuiRequest.Arg3 = 1; }

// The module dialog: none chosen.
void ServeModuleDialog() { GuiRequest.Arg0 = (GuiRequest.Arg0 & 0xFFFF) | 0xFFFF0000u; }

constexpr HostRequestRow TerminalRequestRows[] = {
    {ReqMessageBox, ServeMessageBox},
    {ReqCloseFrame, ServeCloseFrame},
    {ReqMayFollowPc, ServeMayFollowPc},
    {ReqModuleDialog, ServeModuleDialog},
};

}  // namespace

void InstallTerminalRequestHandlers() {
    HostRequestHandlers = {};
    InstallRequestHandlers(TerminalRequestRows);
}

void InstallRequestHandlers(std::span<const HostRequestRow> rows) {
    for (const HostRequestRow& row : rows)
        if (row.Code < HostRequestCodeLimit) HostRequestHandlers[row.Code] = row.Handler;
}

void DispatchCoreRequest() {
    const uint16_t code = GuiRequest.Code;
    if (code && code < HostRequestCodeLimit && HostRequestHandlers[code]) HostRequestHandlers[code]();
    // Cleared after the handler, which can still read the request while it runs.
    GuiRequest.Code = 0;
}

void ServeCoreRequest() {
    // Recorded before the dispatch, which zeroes the code.
    if (GuiRequest.Code) CoreHost.Requests.push_back(GuiRequest.Code);
    DispatchCoreRequest();
    if (StatusWord) {
        CoreHost.StatusWords.push_back(StatusWord);
        if (StatusWord & StatusBitText) CoreHost.StatusTexts.push_back(HostPlainText(MessageBuffer));
        StatusWord = 0;
    }
}
