#include "target/progress.h"

#include <cstring>

#include "base/coroutine.h"
#include "base/hosthooks.h"
#include "base/output.h"
#include "base/parsestate.h"
#include "base/report.h"
#include "base/strings.h"
#include "base/syslayer.h"
#include "base/textscreen.h"
#include "core/keyboard.h"
#include "proginfo/loader.h"
#include "proginfo/symbols.h"
#include "target/calllayer.h"
#include "target/memaccess.h"
#include "target/registers.h"

void (*ProgressFlashSync)(int mode) = nullptr;

namespace {

constexpr int EscKey = 27;
constexpr uint32_t CloseDelayMs = 500;

bool Active() { return Progress.State == ProgressRunning || Progress.State == ProgressFlashRead; }

// The caption: the part of the path after its last directory separator.
const char* CaptionOf(const char* path) {
    const char* caption = path;
    for (const char* p = path; *p; ++p) {
        if (IsDoubleByteLead(static_cast<uint8_t>(*p)) && p[1]) {
            ++p;
            continue;
        }
        if (*p == '\\' || *p == '/') caption = p + 1;
    }
    return caption;
}

// Inside the core: the console line is shown, and ESC typed meanwhile cancels.
void YieldAndPollEscape() {
    if (!CoreActive) return;
    YieldToGui();
    // Another key is kept for the prompt: a line typed meanwhile is not lost.
    const int key = PollKey();
    if (key == EscKey) Progress.Cancelled = 1;
    else KeepTypedKey(key);
}

// After a successful load the program's system-call entry, when it has one,
// replaces the current entry.
void TakeSysCallEntry() {
    uint32_t entry = 0;
    if (!LookupSymbolValue("talvo_syscall", entry) || entry == SysCallEntry) return;
    if (SysCallEntry) TgtRemoveBreakpoint(SysCallEntry);
    SysCallEntry = entry;
    TgtSetBreakpoint(entry);
    SetStatusMessage(StsSyscallRegistered, StatusStringText);
}

}  // namespace

int ProgressCancelled() { return Progress.Cancelled; }

int OpenProgress(const char* path) {
    Progress.Cancelled = 0;
    Progress.LastPercent = 0;
    Progress.ShownCount = 0;
    // Block transfers of target memory stop as soon as the user cancels.
    FlashRouter.TransferCancelled = ProgressCancelled;
    if (Progress.State == ProgressWanted) {
        if (!HostHooks.ProgressDialog.Open || !HostHooks.ProgressDialog.Open(CaptionOf(path ? path : ""))) {
            Progress.DialogOpen = 0;
            return 0;
        }
        Progress.DialogOpen = 1;
        PumpMessages();
    }
    Progress.State = ProgressRunning;
    return 1;
}

namespace {

// Where the progress text left the command window's output.
void MarkProgressLine() {
    Progress.MarkSerial = Scrollback.Serial;
    Progress.MarkColumn = static_cast<int16_t>(TextScreen.CursorColumn);
}

}  // namespace

int UpdateProgressPercent(int percent) {
    if (!Active()) return 0;
    if (Progress.Cancelled) return 1;
    if (Progress.ShownCount && percent <= Progress.LastPercent) return 0;
    if (Progress.DialogOpen) {
        if (HostHooks.ProgressDialog.SetPercent) HostHooks.ProgressDialog.SetPercent(percent);
        PumpMessages();
    } else {
        ScrPrintf("\r%3d %%", percent);
        MarkProgressLine();
        YieldAndPollEscape();
    }
    Progress.LastPercent = static_cast<int16_t>(percent);
    ++Progress.ShownCount;
    return 0;
}

int UpdateProgressText(const char* text) {
    if (!Active()) return 0;
    if (Progress.Cancelled) return 1;
    if (Progress.DialogOpen) {
        if (HostHooks.ProgressDialog.SetText) HostHooks.ProgressDialog.SetText(text);
        if (HostHooks.ProgressDialog.SetPercent) HostHooks.ProgressDialog.SetPercent(Progress.LastPercent);
        PumpMessages();
    } else if (CoreActive) {
        ReportTextMsg(0, text);
    }
    return 0;
}

int CloseProgress(int error) {
    if (!error && !Progress.Cancelled) {
        if (ProgressFlashSync) ProgressFlashSync(2);
        TakeSysCallEntry();
        ArgParseState.ErrorFlag = 0;
    }
    if (Progress.DialogOpen) {
        if (HostHooks.ProgressDialog.Close) HostHooks.ProgressDialog.Close();
        const uint32_t start = GetTicks();
        while (Progress.DialogOpen && GetTicks() - start < CloseDelayMs) PumpMessages();
        Progress.DialogOpen = 0;
        Progress.State = ProgressIdle;
    } else {
        // The result takes the progress line's place. A message printed
        // since (a load error's) has left that line: the result then goes
        // on a line of its own rather than over the message's start.
        const bool onProgressLine =
            TextScreen.CursorColumn == 0 || (Progress.MarkColumn >= 0 && Scrollback.Serial == Progress.MarkSerial);
        ConsolePutc(onProgressLine ? '\r' : '\n');
        ConsolePuts(Progress.Cancelled ? "Cancel  " : error ? "Error   " : "Complete");
        if (CoreActive) YieldToGui();
        Progress.State = ProgressIdle;
    }
    Progress.Cancelled = 0;
    Progress.MarkSerial = 0;
    Progress.MarkColumn = -1;
    ObjectReader.FileSize = 0;
    ObjectReader.BytesRead = 0;
    Progress.ShownCount = 0;
    return 1;
}

void ResetConsoleProgress() {
    Progress.ConsoleValue = 0;
    Progress.ConsoleCount = 0;
}

void ConsoleProgress(int percent) {
    if (Progress.ConsoleCount++ == 0) {
        ScrPrintf("\r%3d %%", Progress.ConsoleValue);
    } else {
        if (percent <= Progress.ConsoleValue) return;
        Progress.ConsoleValue = static_cast<int16_t>(percent);
        ScrPrintf("\r%3d %%", percent);
    }
    MarkProgressLine();
}

void PumpMessages() {
    if (HostHooks.ProgressDialog.Pump) HostHooks.ProgressDialog.Pump();
}

uint32_t GetTargetPC() {
    // The register image is read at stops: a running target's PC is the one
    // it publishes, which the run loop's polls take.
    if (TargetStarted && RunningTargetPcKnown) return RunningTargetPc;
    return RegPc();
}

void ResetProgress() {
    Progress = {};
    ProgressFlashSync = nullptr;
}
