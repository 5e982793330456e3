#include "hostlib/requests.h"

#include "core/report.h"
#include "hostlib/corehost.h"

std::array<HostRequestHandler, HostRequestCodeLimit> HostRequestHandlers = {};

namespace {

void ServeMessageBox() {
    CoreHost.MessageBoxes.push_back({HostPlainText(MessageBuffer), true, 0});
    if (CommandRunState == RunStateQuestion) CommandRunState = CoreHost.QuestionAnswer;
}

void ServeCloseFrame() { CoreHost.FrameClosed = true; }

// The code view may follow the PC.
void ServeMayFollowPc() { GuiRequest.Arg3 = 1; }

// The module dialog: none chosen.
void ServeModuleDialog() { GuiRequest.Arg0 = (GuiRequest.Arg0 & 0xFFFF) | 0xFFFF0000u; }

struct HostRequestRow {
    uint16_t Code;
    HostRequestHandler Handler;
};

constexpr HostRequestRow TerminalRequestRows[] = {
    {ReqMessageBox, ServeMessageBox},
    {ReqCloseFrame, ServeCloseFrame},
    {ReqMayFollowPc, ServeMayFollowPc},
    {ReqModuleDialog, ServeModuleDialog},
};

}  // namespace

void InstallTerminalRequestHandlers() {
    HostRequestHandlers = {};
    for (const HostRequestRow& row : TerminalRequestRows) HostRequestHandlers[row.Code] = row.Handler;
}

void ServeCoreRequest() {
    const uint16_t code = GuiRequest.Code;
    if (code) {
        CoreHost.Requests.push_back(code);
        if (code < HostRequestCodeLimit && HostRequestHandlers[code]) HostRequestHandlers[code]();
    }
    GuiRequest.Code = 0;
    if (StatusWord) {
        CoreHost.StatusWords.push_back(StatusWord);
        if (StatusWord & 0x4000) CoreHost.StatusTexts.push_back(HostPlainText(MessageBuffer));
        StatusWord = 0;
    }
}
