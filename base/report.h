// Error reporting and status messages of the core.
//
// Inside the core (CoreActive 1) a numbered message is printed on the console
// and a message box becomes request 11; outside it (a service or line builder
// called by a window) an error is stored in CoreErrorCode for the window side.
// Message n is string n + 1 of the string table.
#pragma once
#include <cstdint>

#include "base/guiblocks.h"
#include "resources/messages.h"

extern char MessageBuffer[1024];
extern uint16_t StatusWord;
extern uint16_t SuppressBeep;
extern uint16_t HotKeyRunning;
extern uint16_t ExitRequested;
extern uint16_t CommandRunState;
// 1 Japanese messages (the default), 0 English.
extern uint16_t LanguageFlag;
// Errors reported since the start (a numbered error message, an error text
// of the command window, an error box): a host that runs a script ends with
// a status that says whether any came.
extern uint32_t ErrorReports;

// CommandRunState values.
enum CommandRunStateValue : uint16_t {
    RunStateIdle = 0, RunStateCommand = 1, RunStateQuestion = 2, RunStateAnswerYes = 3,
    RunStateAnswerNo = 4, RunStateFlash = 5, RunStateStep = 0xFB, RunStateStopRequested = 0xFC,
    RunStateRun = 0xFE, RunStateExit = 0xFF,
};

// Kinds of SetStatusMessage.
enum StatusKind : int {
    StatusMessage = 0,    // string of message code
    StatusString = 1,     // status string code (string 721 + code)
    StatusText = 2,       // the text in MessageBuffer; waits until the user interface took it
    StatusHighlight = 3,  // string of message code, highlighted, no beep
    StatusRaw = 4,        // the word itself (StatusWordEmulatorText: the emulator unit's status text)
    StatusStringText = 5, // status string code, through MessageBuffer
    StatusTextWait = 6,   // as StatusText, the core counting as waiting for input
};

void ReportError(uint16_t n);
// As ReportError, with a text of its own (code page 932) instead of a numbered message.
void ReportErrorText(const char* text);
void PrintMessage(uint16_t n);
const char* LoadMessageString(uint16_t n);
// id 0 with a text: that text; id 0 without: message 114; 0xFFFF: the emulator
// unit's status text; other ids: message id.
void ShowErrorBox(uint16_t id, const char* text);
void SetStatusMessage(uint16_t code, int kind);
// The message's text followed by ": " and the name (a file, say): printed
// (PrintMessageNaming) or posted as the status text (StatusMessageNaming).
void PrintMessageNaming(uint16_t n, const char* name);
void StatusMessageNaming(uint16_t n, const char* name);
void ReportTextMsg(int ignored, const char* text);
void ReportTextMsgWait(int ignored, const char* text);
int CheckNotRunning();

// A text held in the program's data in both languages (UTF-8 source text).
struct TextPair {
    const char* Japanese;
    const char* English;
};
// The code page 932 text of the pair chosen by LanguageFlag.
const char* PairText(const TextPair& pair);

// The message box of the platform, used by ShowErrorBox outside the core:
// the host's MessageBox hook (text and title in code page 932), else the
// error stream answered OK. Returns the answer.
enum MessageBoxFlags : unsigned {
    MbOk = 0, MbOkCancel = 1, MbIconExclamation = 0x30, MbDefButton2 = 0x100,
};
enum MessageBoxAnswer : int { IdOk = 1, IdCancel = 2 };
int SysMessageBox(const char* text, const char* title, unsigned flags);

// The message buffer, the status word and the run-state words as at start-up.
void ResetReportState();
