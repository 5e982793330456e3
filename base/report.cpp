/*
 * Turns message numbers and texts into console lines, message boxes or a status word. CoreActive
 * picks the route: inside the core a text is printed or handed over by a GUI request and a yield,
 * outside it an error is kept as a code or shown in a box at once. Boxes, naming messages and
 * status texts share MessageBuffer, so a new text replaces the one before.
 */
#include "base/report.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/coroutine.h"
#include "base/guiblocks.h"
#include "base/hosthooks.h"
#include "base/output.h"
#include "base/parsestate.h"
#include "base/runstate.h"
#include "base/strings.h"
#include "base/syslayer.h"

char MessageBuffer[1024];
uint16_t StatusWord = 0;
uint16_t SuppressBeep = 0;
uint16_t HotKeyRunning = 0;
uint16_t ExitRequested = 0;
uint16_t CommandRunState = 0;
uint16_t LanguageFlag = 1;
uint32_t ErrorReports = 0;

namespace {

// The emulator unit's status text, when the engine is there to give it.
const char* StatusTextOfEmulator() {
    return EngineHooks.EmulatorStatusText ? EngineHooks.EmulatorStatusText() : "";
}

constexpr uint16_t InternalErrorMessage = 114;
constexpr uint16_t ExitQuestionString = 803;
constexpr uint16_t StatusStringBase = 700;
// Bounds the wait in SetStatusMessage, so a user interface that never takes the text cannot hold
// the core for good.
constexpr int StatusTakenYields = 1000;

// The text may lie in MessageBuffer itself (a caller passing the buffer back).
void CopyToMessageBuffer(const char* text) {
    if (!text) text = "";
    size_t n = strnlen(text, sizeof MessageBuffer - 1);
    // The ranges can overlap: StatusMessageNaming passes a pointer a few bytes into the buffer.
    std::memmove(MessageBuffer, text, n);
    MessageBuffer[n] = 0;
}

// Without a host the box goes to the error stream (as UTF-8), answered OK.
int DefaultMessageBox(const char* text, const char* title, unsigned) {
    ++ErrorReports;
    std::fprintf(stderr, "%s: %s\n", Cp932ToUtf8(title).c_str(), Cp932ToUtf8(text).c_str());
    return IdOk;
}

}  // namespace

int SysMessageBox(const char* text, const char* title, unsigned flags) {
    return HostHooks.MessageBox ? HostHooks.MessageBox(text, title, flags) : DefaultMessageBox(text, title, flags);
}

// CoreText caches by address, so both texts must live as long as the program.
const char* PairText(const TextPair& pair) {
    return CoreText(LanguageFlag ? pair.Japanese : pair.English);
}

void ReportError(uint16_t n) {
    if (CoreActive) {
        if (HotKeyRunning) {
            ShowErrorBox(n, nullptr);
        } else if (n == 0xFFFF) {
            ConsolePutc('\n');
            ConsolePuts(StatusTextOfEmulator());
        } else {
            ConsolePuts(LoadString(static_cast<uint16_t>(n + 1)));
        }
    } else {
        // Nothing is printed or shown here; the window side finds string number n + 1 in the code.
        CoreErrorCode = static_cast<uint16_t>(n + 1);
    }
    ++ErrorReports;
    ArgParseState.ErrorFlag = 1;
}

void ReportErrorText(const char* text) {
    if (CoreActive && !HotKeyRunning) {
        ConsolePuts(text);
        // Counted only on this branch, since ShowErrorBox counts for itself.
        ++ErrorReports;
    } else {
        ShowErrorBox(0, text);
    }
    ArgParseState.ErrorFlag = 1;
}

void PrintMessage(uint16_t n) {
    if (CoreActive) ConsolePuts(LoadString(static_cast<uint16_t>(n + 1)));
}

namespace {

// The message with the name, in MessageBuffer.
void MessageNamingToBuffer(uint16_t n, const char* name) {
    std::string text = LoadString(static_cast<uint16_t>(n + 1));
    text += ": ";
    text += name;
    CopyToMessageBuffer(text.c_str());
}

}  // namespace

void PrintMessageNaming(uint16_t n, const char* name) {
    // Outside the core MessageBuffer keeps its former text.
    if (!CoreActive) return;
    MessageNamingToBuffer(n, name);
    ConsolePuts(MessageBuffer);
}

void StatusMessageNaming(uint16_t n, const char* name) {
    // The host takes the text at its next turn, as it takes any status text.
    MessageNamingToBuffer(n, name);
    // Leading line breaks and spaces are skipped and the rest is moved to the front of the buffer,
    // where a status text is expected to begin.
    const char* text = MessageBuffer;
    while (*text == '\n' || *text == ' ') ++text;
    CopyToMessageBuffer(text);
    // StatusRaw posts the word without waiting, so the buffer must not be reused before the host's
    // turn.
    SetStatusMessage(StatusBitText, StatusRaw);
}

// The result points into MessageBuffer and lasts only until the next message is put there.
const char* LoadMessageString(uint16_t n) {
    CopyToMessageBuffer(LoadString(static_cast<uint16_t>(n + 1)));
    return MessageBuffer;
}

void ShowErrorBox(uint16_t id, const char* text) {
    ++ErrorReports;
    if (id == 0 && text) CopyToMessageBuffer(text);
    else if (id == 0) LoadMessageString(InternalErrorMessage);
    else if (id == 0xFFFF) CopyToMessageBuffer(StatusTextOfEmulator());
    else LoadMessageString(id);

    // The core gets no answer back here, so the exit question below is asked only outside it.
    if (CoreActive) {
        GuiRequest.Code = ReqMessageBox;
        YieldToGui();
        return;
    }
    const char* p = MessageBuffer;
    if (*p == '\n') ++p;
    while (*p == ' ') ++p;
    std::string message = p;
    unsigned flags = MbOk | MbIconExclamation;
    // ExitRequested 2 means an exit that must be confirmed: OK turns it into 1, any other answer
    // into 0. Cancel is the default button.
    const bool askExit = ExitRequested == 2;
    if (askExit) {
        message += '\n';
        message += LoadString(ExitQuestionString);
        flags = MbOkCancel | MbIconExclamation | MbDefButton2;
    }
    int answer = SysMessageBox(message.c_str(), "DELVARO ERROR", flags);
    if (askExit) {
        if (answer == IdOk) {
            ExitRequested = 1;
            CoreWaitState = 1;
        } else {
            ExitRequested = 0;
        }
    }
}

void SetStatusMessage(uint16_t code, int kind) {
    switch (kind) {
    case StatusMessage:
        StatusWord = static_cast<uint16_t>(code + 1);
        break;
    case StatusString:
        StatusWord = static_cast<uint16_t>(StatusBitString + code + 21);
        break;
    case StatusText:
    case StatusTextWait:
        if (!CoreActive) {
            // Outside the core no yield is possible, so a fixed string is posted instead: 8 + 21 =
            // 29 = 0x1D.
            StatusWord = StatusBitString + 0x1D;   // status string 8
            break;
        }
        // Wait until the user interface has taken the text (it changes the word).
        StatusWord = StatusBitText;
        for (int i = 0; i < StatusTakenYields && StatusWord == StatusBitText; ++i) {
            CoreWaitState = kind == StatusText ? 9 : 1;
            YieldToGui();
        }
        CoreWaitState = 0;
        // After the last yield an untaken text is withdrawn, so the word does not stay pending.
        if (StatusWord == StatusBitText) StatusWord = 0;
        return;
    case StatusHighlight:
        StatusWord = static_cast<uint16_t>(StatusBitHighlight + code + 1);
        return;
    case StatusRaw:
        StatusWord = code;
        break;
    case StatusStringText:
        StatusWord = static_cast<uint16_t>(StatusBitText + code + 21);
        // For code 8 the string is (8 + 21) + 700 = 729, the same as 721 + 8.
        CopyToMessageBuffer(
            LoadString(static_cast<uint16_t>(((code + 21) & 0xFFF) + StatusStringBase)));
        break;
    default:
        return;
    }
    // Reached only by kinds that leave the switch with break. SuppressBeep silences one message
    // and is then used up.
    if (SuppressBeep) SuppressBeep = 0;
    else SysBeep();
}

void ReportTextMsg(int, const char* text) {
    CopyToMessageBuffer(text);
    SetStatusMessage(0, StatusText);
}

void ReportTextMsgWait(int, const char* text) {
    CopyToMessageBuffer(text);
    SetStatusMessage(0, StatusTextWait);
}

int CheckNotRunning() {
    // Only bit 0 counts, so a paused target (4) passes and 1 is returned.
    if (!(TargetRunState & 1)) return 1;
    SetStatusMessage(StsCommandUnavailable, StatusString);
    return 0;
}

// ErrorReports keeps its count, as it runs from the program's start.
void ResetReportState() {
    std::memset(MessageBuffer, 0, sizeof MessageBuffer);
    StatusWord = 0;
    SuppressBeep = 0;
    HotKeyRunning = 0;
    ExitRequested = 0;
    CommandRunState = 0;
    LanguageFlag = 1;
}
