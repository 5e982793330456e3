// Error reporting and status messages of the core.
#pragma once
#include <cstdint>

// Room for at most 1023 bytes of text plus the terminating null.
extern char MessageBuffer[1024];
extern uint16_t StatusWord;
extern uint16_t SuppressBeep;
extern uint16_t HotKeyRunning;
extern uint16_t ExitRequested;
extern uint16_t CommandRunState;

// Not declared noreturn, so the caller must leave by itself: CmdExit returns right after it, and a
// status of 256 never reaches the close request.
void ReportError(uint16_t n);
void PrintMessage(uint16_t n);
const char* LoadMessageString(uint16_t n);
void ShowErrorBox(uint16_t id, const char* text);
void SetStatusMessage(uint16_t code, int kind);
void ReportTextMsg(int ignored, const char* text);
void ReportTextMsgWait(int ignored, const char* text);
int CheckNotRunning();
