// delvaro-cli: the terminal host of the debugger core. It plays the
// user-interface side of the core on a terminal: each line of standard input
// is typed into the core, the command window's output goes to standard output
// as the screen shows it, message boxes and status messages to standard
// error. Of the other windows it prints the text a command asks for: the
// code view after a line moved it or stopped the program, the watch list,
// an inspect line, the help's command names. As the windowed frame does, it loads the program of its command line
// before the start-up macro runs. While the target runs free (G without a
// break address) and no line is waiting, the core gets a turn every 55 ms, as
// the code window's timer gives it, so that it sees the stop and reports it.
// Ctrl-C is the break key (ESC) whenever the core polls or waits; from a pipe
// or a file, lines are only ever commands, so the host answers page pauses
// itself. At the end of the input the program ends through the exit event, as
// when the frame closes; a target still running is waited for up to 5
// seconds first, so that a script ending in G shows the stop.
//
// The command line is the program's: "-D" directory, "@" argument file and
// the core's start-up options, after the host's own options (below).
//
// The program ends with status 0 when nothing reported an error, 1 when a
// command (or the start-up) did, or the status an EXIT command gave; a
// session ended by SIGTERM, SIGHUP or a second Ctrl-C ends as at the end of
// the input (the state file written, the lock given up) with 128 + the
// signal's number.
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/coroutine.h"
#include "base/hosthooks.h"
#include "base/output.h"
#include "base/report.h"
#include "base/strings.h"
#include "base/syslayer.h"
#include "base/textscreen.h"
#include "core/argparse.h"
#include "core/codeview.h"
#include "core/commandcodes.h"
#include "core/definitions.h"
#include "core/guiprotocol.h"
#include "core/interpreter.h"
#include "core/keyboard.h"
#include "core/lineeditor.h"
#include "core/macrolang.h"
#include "core/plugin.h"
#include "core/smallcommands.h"
#include "core/startup.h"
#include "hostlib/corehost.h"
#include "hostlib/enginewrites.h"
#include "hostlib/instancelock.h"
#include "hostlib/requests.h"
#include "hostlib/startuptext.h"
#include "proginfo/varlists.h"
#include "target/calllayer.h"
#include "target/flashbuffer.h"
#include "target/registers.h"
#include "target/runcontrol.h"
#include "target/targetinit.h"

namespace {

constexpr int StartupFailedStatus = 255;   // -1: the start-up could not complete
constexpr int ExitResumes = 10;   // the frame resumes the core with the exit event at most this often
constexpr int TimerTickMs = 55;   // the code window's timer
constexpr auto DefaultRunningTargetWait = std::chrono::milliseconds(5000);   // at the end of the input

// How long the end of the input waits for a running target: DELVARO_END_WAIT
// in the environment (milliseconds), else five seconds. Scripts and tests
// whose run never stops by itself set it short.
std::chrono::milliseconds RunningTargetWait() {
    static const std::chrono::milliseconds wait = [] {
        const char* text = std::getenv("DELVARO_END_WAIT");
        if (!text || !*text) return DefaultRunningTargetWait;
        char* end = nullptr;
        const long ms = std::strtol(text, &end, 10);
        if (*end || ms < 0) return DefaultRunningTargetWait;
        return std::chrono::milliseconds(ms);
    }();
    return wait;
}

constexpr int ErrorStatus = 1;   // a command of the input reported an error
constexpr int SignalStatusBase = 128;

// The host's own options, before the program's command line.
struct HostOptionsRec {
    bool ErrorStatus = true;      // "--no-error-status" ends with 0 after errors too
    int64_t RunSeconds = 0;       // "--run-seconds=N": a run is stopped after N seconds (0: no limit)
    uint64_t RunInstructions = 0; // "--run-instructions=N": ... after N instructions of the simulated unit
};
HostOptionsRec HostOptions;

// Takes the host's options ("--name" or "--name=value") out of the
// arguments; false with a message for one it does not know.
bool TakeHostOptions(int* argc, char** argv) {
    int kept = 1;
    bool ok = true;
    for (int i = 1; i < *argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--", 0) != 0) {
            argv[kept++] = argv[i];
            continue;
        }
        const size_t eq = arg.find('=');
        const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
        const std::string value = eq == std::string::npos ? std::string() : arg.substr(eq + 1);
        char* end = nullptr;
        const unsigned long long number = std::strtoull(value.c_str(), &end, 10);
        const bool isNumber = !value.empty() && end && *end == 0 && value[0] != '-';
        if (name == "no-error-status" && value.empty()) {
            HostOptions.ErrorStatus = false;
        } else if (name == "run-seconds" && isNumber) {
            HostOptions.RunSeconds = static_cast<int64_t>(number);
        } else if (name == "run-instructions" && isNumber) {
            HostOptions.RunInstructions = number;
        } else {
            std::fprintf(stderr,
                         "delvaro-cli: unknown option %s\n"
                         "usage: delvaro-cli [--no-error-status] [--run-seconds=N] [--run-instructions=N] "
                         "[-D DIR] [@FILE] [start-up options] [PROGRAM]\n",
                         arg.c_str());
            ok = false;
        }
    }
    *argc = kept;
    argv[kept] = nullptr;
    return ok;
}

void ShowBox(const std::string& caption, const std::string& text) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

// Output -------------------------------------------------------------------------

std::string PendingLine;        // code page 932 bytes of the unfinished output line
bool SwallowLineFeed = false;   // the host ended the line: the core's next line feed is not written
size_t PendingColumn = 0;       // where its next byte goes: a carriage return moves it to 0
size_t OutputTaken = 0;         // bytes of CoreHost.CommandOutput already handled
size_t BoxesShown = 0;
size_t StatusShown = 0;
size_t StatusTextsShown = 0;

// At a terminal the unfinished line is shown as it grows (a prompt, a
// question): TerminalShown is the part of it the terminal shows.
// TerminalLineDone: the user's Enter has already moved the terminal to the
// next line, after the line he typed (which the core echoes again).
const bool OutputToTerminal = isatty(STDOUT_FILENO);
std::string TerminalShown;
bool TerminalLineDone = false;

void WriteCp932(const std::string& text) {
    unsigned char high = 0;   // every byte's top bit together: a listing writes a line at a time
    for (const char c : text) high |= static_cast<unsigned char>(c);
    if (high < 0x80) {
        std::fwrite(text.data(), 1, text.size(), stdout);   // the same in both codes
    } else {
        const std::string utf8 = Cp932ToUtf8(text);
        std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    }
}

// The line without a lead byte whose trail byte has not come yet.
size_t WholeCharsLength(const std::string& line) {
    size_t i = 0;
    while (i < line.size()) {
        const size_t next = i + (IsDoubleByteLead(static_cast<unsigned char>(line[i])) ? 2 : 1);
        if (next > line.size()) break;
        i = next;
    }
    return i;
}

// Brings the terminal's current line to `line`: the new end when it only
// grew, else the whole line written again over the old one.
void ShowOnTerminal(const std::string& line) {
    if (line == TerminalShown) return;
    if (TerminalLineDone) {
        std::fputs("\x1b[A", stdout);   // back to the line the user typed
        TerminalLineDone = false;
        TerminalShown.clear();
        std::fputc('\r', stdout);
        WriteCp932(line);
        std::fputs("\x1b[K", stdout);
    } else if (line.compare(0, TerminalShown.size(), TerminalShown) == 0) {
        WriteCp932(line.substr(TerminalShown.size()));
    } else {
        std::fputc('\r', stdout);
        WriteCp932(line);
        std::fputs("\x1b[K", stdout);
    }
    TerminalShown = line;
}

void FlushPending() {
    PendingColumn = 0;
    if (PendingLine.empty()) return;
    if (OutputToTerminal && (!TerminalShown.empty() || TerminalLineDone)) {
        const bool ended = PendingLine.back() == '\n';
        const std::string line = ended ? PendingLine.substr(0, PendingLine.size() - 1) : PendingLine;
        if (ended && TerminalLineDone && line == TerminalShown) {
            TerminalLineDone = false;   // the terminal shows it already, and its line end
        } else {
            ShowOnTerminal(line);
            if (ended) std::fputc('\n', stdout);
        }
        TerminalShown.clear();
        TerminalLineDone = false;
    } else {
        WriteCp932(PendingLine);
    }
    PendingLine.clear();
}

// The unfinished line on the terminal, up to its last whole character.
void ShowPartialLine() {
    if (!OutputToTerminal || PendingLine.empty()) return;
    const std::string line = PendingLine.substr(0, WholeCharsLength(PendingLine));
    // The core is still echoing the line the terminal already shows.
    if (TerminalLineDone && TerminalShown.compare(0, line.size(), line) == 0) return;
    ShowOnTerminal(line);
}

// Removes the last character of the unfinished line (a double-byte character whole).
void EraseLastChar() {
    if (PendingLine.empty()) {
        if (OutputToTerminal) std::fputs("\b \b", stdout);
        return;
    }
    size_t i = 0, last = 0;
    while (i < PendingLine.size()) {
        last = i;
        i += IsDoubleByteLead(static_cast<unsigned char>(PendingLine[i])) && i + 1 < PendingLine.size() ? 2 : 1;
    }
    PendingLine.resize(last);
}

// The start of the character that covers byte `column` of the line.
size_t CharStart(const std::string& line, size_t column) {
    size_t i = 0;
    while (i < column) {
        const size_t next = i + (IsDoubleByteLead(static_cast<unsigned char>(line[i])) ? 2 : 1);
        if (next > column) return i;
        i = next;
    }
    return i;
}

// The screen counts a TAB to the next multiple of 8 columns. Before the core
// writes inside the line again (after a carriage return), the line's TABs
// become the blanks they stand for, so that a byte is a column again.
constexpr size_t TabWidth = 8;
void ExpandTabs(std::string& line) {
    if (line.find('\t') == std::string::npos) return;
    std::string out;
    for (char c : line) {
        if (c != '\t') {
            out.push_back(c);
            continue;
        }
        do out.push_back(' ');
        while (out.size() % TabWidth);
    }
    line = out;
}

// Writes a byte at the line's column, as the screen does: at the end it is
// appended, inside the line it replaces what stands there (and the other half
// of a double-byte character it partly covers becomes a blank); a TAB inside
// the line writes blanks to the next tab stop.
void PutPending(unsigned char c) {
    std::string& line = PendingLine;
    if (PendingColumn >= line.size()) {
        line.push_back(static_cast<char>(c));
        PendingColumn = line.size();
        return;
    }
    ExpandTabs(line);
    if (c == '\t') {
        do PutPending(' ');
        while (PendingColumn % TabWidth);
        return;
    }
    if (PendingColumn >= line.size()) {
        PutPending(c);
        return;
    }
    const size_t start = CharStart(line, PendingColumn);
    if (start < PendingColumn)
        line[start] = ' ';
    else if (IsDoubleByteLead(static_cast<unsigned char>(line[PendingColumn])) && PendingColumn + 1 < line.size() &&
             !IsDoubleByteLead(c))
        line[PendingColumn + 1] = ' ';
    line[PendingColumn++] = static_cast<char>(c);
}

// The end of the whole lines of plain bytes in `text` from `from` on (after
// the last line feed among them), 0 when there is none. Eight bytes at a
// time while none of them is a line feed or other than plain.
size_t WholePlainLinesEnd(const std::string& text, size_t from) {
    constexpr uint64_t Ones = 0x0101010101010101ull, Tops = 0x8080808080808080ull;
    size_t at = from, lineEnd = 0;
    for (;;) {
        while (at + 8 <= text.size()) {
            uint64_t word;
            std::memcpy(&word, text.data() + at, 8);
            // A byte with its top bit set, or below 0x20 (the line feed too).
            if ((word | ((word - Ones * 0x20) & ~word)) & Tops) break;
            at += 8;
        }
        const size_t stop = std::min(at + 8, text.size());
        for (; at < stop; ++at) {
            if (text[at] == '\n') lineEnd = at + 1;
            else if (!IsPlainByte(text[at])) return lineEnd;
        }
        if (at >= text.size()) return lineEnd;
    }
}

// Takes the new command-window output: attribute markers left out, a
// carriage return back to the start of the line, backspaces applied to the
// unfinished line.
void TakeCommandOutput() {
    const std::string& out = CoreHost.CommandOutput;
    for (; OutputTaken < out.size(); ++OutputTaken) {
        const unsigned char c = static_cast<unsigned char>(out[OutputTaken]);
        if (SwallowLineFeed) {
            SwallowLineFeed = false;
            if (c == '\n') continue;
        }
        if (PendingLine.empty() && (!OutputToTerminal || (TerminalShown.empty() && !TerminalLineDone))) {
            // Whole lines of plain bytes go out together, as they would one
            // by one (a listing is line after line of them).
            const size_t lineEnd = WholePlainLinesEnd(out, OutputTaken);
            if (lineEnd) {
                std::fwrite(out.data() + OutputTaken, 1, lineEnd - OutputTaken, stdout);
                PendingColumn = 0;
                OutputTaken = lineEnd - 1;
                continue;
            }
        }
        if (IsPlainByte(static_cast<char>(c)) && PendingColumn >= PendingLine.size()) {
            // A run of plain bytes at the end of the line is appended whole.
            size_t end = OutputTaken + 1;
            while (end < out.size() && IsPlainByte(out[end])) ++end;
            PendingLine.append(out, OutputTaken, end - OutputTaken);
            PendingColumn = PendingLine.size();
            OutputTaken = end - 1;
            continue;
        }
        if (c == ChAttrReset) continue;
        if (c == ChAttrSelect) {
            // A selector byte 1 to 7 only chooses the colour; any other byte
            // after the marker is written. Wait for the byte when it has not
            // come yet.
            if (OutputTaken + 1 >= out.size()) break;
            const unsigned char next = static_cast<unsigned char>(out[OutputTaken + 1]);
            if (next >= 1 && next <= 7) ++OutputTaken;
            continue;
        }
        switch (c) {
        case '\r':
            PendingColumn = 0;
            break;
        case '\b':
            if (PendingColumn < PendingLine.size()) ExpandTabs(PendingLine);
            if (PendingColumn >= PendingLine.size()) {
                EraseLastChar();
                PendingColumn = PendingLine.size();
            } else if (PendingColumn > 0) {
                PendingLine[--PendingColumn] = ' ';
            }
            break;
        case '\n':
            PendingLine.push_back('\n');
            FlushPending();
            break;
        default:
            PutPending(c);
            break;
        }
    }
    if (OutputTaken > (1u << 20)) {   // keep the host's record small
        CoreHost.CommandOutput.erase(0, OutputTaken);
        OutputTaken = 0;
    }
}

std::string WithoutLeadingBreaks(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == '\n' || text[i] == ' ' || text[i] == '\r')) ++i;
    return text.substr(i);
}

// The text of a status word, as the status bar shows it.
std::string StatusText(uint16_t word, size_t* textIndex) {
    if (word & 0x8000) return Cp932ToUtf8(LoadString(static_cast<uint16_t>((word & 0x7FFF) + 700)));
    if (word & 0x4000) {
        const auto& texts = CoreHost.StatusTexts;
        return *textIndex < texts.size() ? texts[(*textIndex)++] : std::string();
    }
    if (word == 0x1000) return Cp932ToUtf8(EmulatorStatusText());
    return Cp932ToUtf8(LoadString(static_cast<uint16_t>(word & 0xFFF)));
}

// Standard output is flushed after every turn of the core at a terminal;
// into a pipe or a file, when the host waits for input, before a box or at
// most this long after the last flush (one write per listed line would cost
// more than the listing itself).
constexpr int64_t OutputFlushMs = 100;
int64_t LastFlushMs = 0;

int64_t NowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void FlushOutput() {
    std::fflush(stdout);
    LastFlushMs = NowMs();
}

// Shows the output, boxes and status messages the core produced so far.
void ShowCoreOutput(bool flushLine) {
    TakeCommandOutput();
    if (flushLine) FlushPending();
    else ShowPartialLine();
    if (flushLine || OutputToTerminal || NowMs() - LastFlushMs >= OutputFlushMs) FlushOutput();
    for (; BoxesShown < CoreHost.MessageBoxes.size(); ++BoxesShown)
        ShowBox("DELVARO ERROR", WithoutLeadingBreaks(CoreHost.MessageBoxes[BoxesShown].Text));
    for (; StatusShown < CoreHost.StatusWords.size(); ++StatusShown) {
        const std::string text = WithoutLeadingBreaks(StatusText(CoreHost.StatusWords[StatusShown], &StatusTextsShown));
        if (!text.empty()) ShowBox("DELVARO STATUS", text);
    }
    // An error raised outside the core (the target's power, a hang): the
    // code window's timer shows it and clears it.
    if (CoreErrorCode) {
        ShowBox("DELVARO ERROR", WithoutLeadingBreaks(Cp932ToUtf8(LoadString(CoreErrorCode))));
        CoreErrorCode = 0;
    }
}

// The core ------------------------------------------------------------------------

bool CoreAlive() { return !CoreHalted(); }

// Lines from a pipe or a file are commands, never keys: there a page pause
// (and any other wait for a key press, WAIT) is answered by the host with a
// key that goes on. At a terminal the user answers it key by key.
const bool AnswerPagePauses = !isatty(STDIN_FILENO);

// Resumes the core until it waits for a key that must come from the input
// (HostRunUntilKeyWait), answering page pauses and waits for a key on the
// way when the input is not a terminal.
void SettleCore() {
    while (HostRunUntilKeyWait() && AnswerPagePauses && KeyState.PressWaiting) HostTypeChar(' ');
}

void TypeByte(int c) {
    SettleCore();
    if (!CoreAlive()) return;
    HostTypeChar(c);
}

bool TargetRuns() { return (TargetRunState & TargetRunning) != 0; }

// The code view ---------------------------------------------------------------------

// The terminal draws no code window. When the core is back at its prompt
// after a line of U, V, UPUSH, UPOP or UEND, or its code view shows something
// else than before (a stop or a step brought it to the PC), the view's text
// is printed before the prompt: after a stop the lines around the PC, else
// the whole view. The row of the PC is marked "=>".
struct CodeViewTextRec {
    std::vector<std::string> Rows;   // the view's rows when last looked at
    uint32_t Pc = 0;
    bool Stopped = false;            // the view was asked to follow the PC
};
CodeViewTextRec CodeViewText;
constexpr int RowsAroundPc = 2;

std::vector<std::string> CodeViewRows() {
    std::vector<std::string> rows;
    for (int row = 1; row < TextScreen.LastCodeRow && row < ScreenRowsMax; ++row) rows.push_back(HostScreenRow(row));
    return rows;
}

// The view may follow the PC (request 9): a stop or a step is being shown.
void ServeFollowPc() {
    CodeViewText.Stopped = true;
    GuiRequest.Arg3 = 1;
}

// Takes the view as it is now without printing it (at start-up).
void NoteCodeView() {
    CodeViewText.Rows = CodeViewRows();
    CodeViewText.Pc = RegPc();
    CodeViewText.Stopped = false;
}

// Whether the typed line was one of the code view's commands (U but not its
// listing UX, V, UPUSH, UPOP, UEND) that ended without an error: it shows
// the view even where the view stayed as it was.
bool ShowedCodeView(const std::string& line) {
    if (InterpreterLine.PreviousLineError || !InterpreterLine.CommandCode) return false;
    switch (InterpreterLine.CommandCode + 0x80) {
    case CodeU: {
        const size_t at = line.find_first_not_of(" \t");
        return at == std::string::npos || at + 1 >= line.size() || (line[at + 1] != 'X' && line[at + 1] != 'x');
    }
    case CodeV: case CodeUpush: case CodeUpop: case CodeUend: return true;
    default: return false;
    }
}

void PrintCodeViewChange(bool shown = false) {
    if (!CoreAlive() || !CoreWaitsForInput() || !LineEditor.Editing || !CodeViewMode) return;
    const std::vector<std::string> rows = CodeViewRows();
    const bool stopped = CodeViewText.Stopped || RegPc() != CodeViewText.Pc;
    if (!stopped && !shown && rows == CodeViewText.Rows) return;
    NoteCodeView();
    const int pcRow = TextScreen.PcRow;   // 0: the PC is not in the view
    size_t first = 0, end = rows.size();
    if (stopped && pcRow > 0 && static_cast<size_t>(pcRow) <= rows.size()) {
        first = static_cast<size_t>(std::max(pcRow - 1 - RowsAroundPc, 0));
        end = std::min(rows.size(), static_cast<size_t>(pcRow + RowsAroundPc));
    }
    while (first < end && rows[first].empty()) ++first;
    while (end > first && rows[end - 1].empty()) --end;
    if (first == end) return;
    // Before the prompt: at a terminal the prompt already shown goes first.
    TakeCommandOutput();
    if (OutputToTerminal && !TerminalShown.empty()) {
        std::fputs("\r\x1b[K", stdout);
        TerminalShown.clear();
    }
    for (size_t i = first; i < end; ++i)
        std::fprintf(stdout, "%s%s\n", static_cast<int>(i) + 1 == pcRow ? "=>" : "  ", rows[i].c_str());
    ShowPartialLine();
    FlushOutput();
}

// Ctrl-C ----------------------------------------------------------------------------

// Ctrl-C (SIGINT) is the break key: the host hands ESC to the core at its
// next poll or key wait, which ends a running macro, command or listing. A
// second Ctrl-C within a second ends the program, as without the handler.
constexpr int EscKey = 27;
constexpr int64_t SecondInterruptMs = 1000;
volatile sig_atomic_t InterruptPending = 0;
volatile int64_t LastInterruptMs = -SecondInterruptMs;

// The terminal's modes as the program found them, put back after each
// single-key read and whenever the program ends (normally, by a second
// Ctrl-C or by a fatal signal).
bool TerminalSaved = false;
termios SavedTerminal{};

void RestoreTerminal() {
    if (TerminalSaved) tcsetattr(STDIN_FILENO, TCSANOW, &SavedTerminal);
}

// One key without Enter and without the terminal's echo (the core echoes
// what it takes).
void SingleKeyMode() {
    if (!TerminalSaved) return;
    termios raw = SavedTerminal;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
}

void OnFatalSignal(int sig) {
    RestoreTerminal();
    signal(sig, SIG_DFL);
    raise(sig);
}

void SaveTerminal() {
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &SavedTerminal) != 0) return;
    TerminalSaved = true;
    std::atexit(RestoreTerminal);
    for (const int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT}) {
        struct sigaction action{};
        action.sa_handler = OnFatalSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND | SA_NODEFER;
        sigaction(sig, &action, nullptr);
    }
}

// SIGTERM, SIGHUP and a second Ctrl-C end the session as the end of the
// input does: what runs is broken, the state file, the project's files and
// the key log are written and the lock given up. When the core does not come
// back to the host (a hang), a further such signal ends the program at once.
volatile sig_atomic_t EndSignal = 0;

void OnEndSignal(int sig) {
    if (EndSignal) {
        RestoreTerminal();
        signal(sig, SIG_DFL);
        raise(sig);
        return;
    }
    EndSignal = sig;   // a command that runs is broken at its next poll
}

void OnInterrupt(int sig) {
    const int64_t now = NowMs();
    if (EndSignal || now - LastInterruptMs < SecondInterruptMs) {
        OnEndSignal(sig);
        return;
    }
    LastInterruptMs = now;
    InterruptPending = 1;
}

void CatchInterrupts() {
    struct sigaction action{};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;   // no restart: a wait for input returns to deliver the key
    sigaction(SIGINT, &action, nullptr);
    action.sa_handler = OnEndSignal;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

bool TakeInterrupt() {
    if (!InterruptPending) return false;
    InterruptPending = 0;
    return true;
}

// Standard input read in lines, so that the host can wait for the next line
// with a time limit while the target runs.
struct InputLinesRec {
    std::string Buffer;   // bytes read and not yet taken
    bool Ended = false;   // end of the input (or a read error)
};
InputLinesRec InputLines;

// The next whole line (without its line feed and a CR before it), or the
// unfinished rest at the end of the input. False when there is none yet.
bool TakeLine(std::string* line) {
    InputLinesRec& in = InputLines;
    size_t end = in.Buffer.find('\n');
    if (end == std::string::npos) {
        if (!in.Ended || in.Buffer.empty()) return false;
        end = in.Buffer.size();
    }
    *line = in.Buffer.substr(0, end);
    in.Buffer.erase(0, end < in.Buffer.size() ? end + 1 : end);
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return true;
}

// Reads what standard input has, waiting at most timeoutMs (-1: until
// something comes). False when nothing came within the time.
bool ReadInput(int timeoutMs) {
    InputLinesRec& in = InputLines;
    if (timeoutMs != 0) FlushOutput();
    pollfd p{STDIN_FILENO, POLLIN, 0};
    int ready;
    do {
        ready = poll(&p, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR && !InterruptPending && !EndSignal);
    if (ready <= 0) return false;
    char buffer[4096];
    ssize_t got;
    do {
        got = read(STDIN_FILENO, buffer, sizeof buffer);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) in.Ended = true;
    else in.Buffer.append(buffer, static_cast<size_t>(got));
    return true;
}

bool TargetRuns();

// From a file or a pipe: whether the input has ended with no line left and a
// target has been running since for the wait the end of the input gives it.
// A command file still being read has lines left: its run is waited for as
// any line's. The input is looked at no more often than the timer ticks.
bool EndOfInputWaitOver() {
    static int64_t lastLook = 0, endSeen = 0;
    InputLinesRec& in = InputLines;
    const int64_t now = NowMs();
    if (!in.Ended && in.Buffer.empty() && now - lastLook >= TimerTickMs) {
        lastLook = now;
        ReadInput(0);
    }
    if (!in.Ended || !in.Buffer.empty() || !TargetRuns() || InterpreterState.CommandFileHandle > 0) {
        endSeen = 0;
        return false;
    }
    if (!endSeen) endSeen = now;
    return now - endSeen >= RunningTargetWait().count();
}

// The run limit of the host's options: a run (free or to an address) that
// goes on longer is stopped as the break key stops it, and said so as an
// error. A run is timed from when the host first sees the target running.
struct RunLimitRec {
    bool Timing = false;
    int64_t StartMs = 0;
    uint64_t StartCycles = 0;
};
RunLimitRec RunLimit;

uint64_t SimulatedCycles() {
    HvxStatusBlock status{};
    if (!HvxHandle || HvxCallInfo(HvxHandle, &status) != 0) return 0;
    return (static_cast<uint64_t>(status.cyclesHigh) << 32) | status.cyclesLow;
}

bool RunLimitReached() {
    RunLimitRec& l = RunLimit;
    if (!HostOptions.RunSeconds && !HostOptions.RunInstructions) return false;
    if (!TargetRuns()) {
        l.Timing = false;
        return false;
    }
    if (!l.Timing) {
        l = {true, NowMs(), HostOptions.RunInstructions ? SimulatedCycles() : 0};
        return false;
    }
    std::string what;
    if (HostOptions.RunSeconds && NowMs() - l.StartMs >= HostOptions.RunSeconds * 1000)
        what = std::to_string(HostOptions.RunSeconds) + " 秒";
    else if (HostOptions.RunInstructions && SimulatedCycles() - l.StartCycles >= HostOptions.RunInstructions)
        what = std::to_string(HostOptions.RunInstructions) + " 命令";
    if (what.empty()) return false;
    l.Timing = false;
    ShowBox("DELVARO ERROR", "実行の制限 (" + what + ") に達したのでターゲットを停止しました");
    ++ErrorReports;
    return true;
}

// The key for a polling core: ESC after Ctrl-C; at a terminal, the next byte
// typed (keys reach a running command as they would from the keyboard; a
// line feed is the return key). Lines from a pipe or a file are commands and
// stay for the prompt.
void DeliverPolledKey() {
    int key = 0;
    if (TakeInterrupt() || RunLimitReached() || (EndSignal && !LineEditor.Editing)) {
        key = EscKey;
    } else if (AnswerPagePauses) {
        // A command still running the target at the end of the input (G to
        // an address never reached) is broken after the wait.
        if (EndOfInputWaitOver()) key = EscKey;
    } else {
        if (!InputLines.Ended) ReadInput(0);
        // ESC anywhere in what was typed ahead breaks the running command
        // now: the keys before it were typed to that command and go with it.
        if (const size_t esc = InputLines.Buffer.find(static_cast<char>(EscKey)); esc != std::string::npos) {
            InputLines.Buffer.erase(0, esc + 1);
            key = EscKey;
        } else if (!InputLines.Buffer.empty()) {
            key = static_cast<unsigned char>(InputLines.Buffer[0]);
            InputLines.Buffer.erase(0, 1);
            if (key == '\n') key = '\r';
        }
    }
    if (key) GuiInputEvent.Character = static_cast<uint16_t>(key);
}

// Types a line: its runs of printable bytes as type-ahead text (the user
// interface's way of typing text it already has, which the line editor draws
// once rather than once for every byte), control bytes as key events of their
// own (a tab is a tab, not Ctrl+I), then the return key.
void TypeLine(const std::string& line) {
    const std::string text = Utf8ToCp932(line);
    constexpr size_t QueueMax = sizeof GuiCommandBuffer - 1;
    size_t i = 0;
    while (i < text.size()) {
        // A key log records keys: with one open every byte is typed as one.
        if (static_cast<unsigned char>(text[i]) < 0x20 || KeyFiles.LogHandle > 0) {
            TypeByte(static_cast<unsigned char>(text[i++]));
            continue;
        }
        size_t end = i;
        while (end < text.size() && end - i < QueueMax && static_cast<unsigned char>(text[end]) >= 0x20) ++end;
        SettleCore();
        if (!CoreAlive()) return;
        QueueCommandText(text.substr(i, end - i).c_str(), 1);
        HostRunCore();
        i = end;
    }
    TypeByte('\r');
}

// Lines the host prints for the core's windows while a command runs: the
// line the core has begun (the command's echo) is ended first, and the line
// feed with which the core would end it is not written again.

void PrintOwnLines(const std::vector<std::string>& lines) {
    TakeCommandOutput();
    if (!PendingLine.empty()) {
        if (OutputToTerminal && TerminalLineDone) {
            // The terminal shows the typed line and stands on the next one.
        } else if (OutputToTerminal && !TerminalShown.empty()) {
            ShowOnTerminal(PendingLine.substr(0, WholeCharsLength(PendingLine)));
            std::fputc('\n', stdout);
        } else {
            WriteCp932(PendingLine);
            std::fputc('\n', stdout);
        }
        PendingLine.clear();
        PendingColumn = 0;
        SwallowLineFeed = true;
    }
    TerminalShown.clear();
    TerminalLineDone = false;
    for (const std::string& line : lines) std::fprintf(stdout, "%s\n", line.c_str());
}

// The list of request 12 (command history or symbol completion): the core
// delivers its entries one per resumption into the request's text. One entry
// is taken; of several, a completion takes none and they are listed, so that
// the user types more of the name (a history list takes the newest line).
struct ListRequestRec {
    bool Collecting = false;
    bool SkipRequestText = false;   // the text at the request is the line itself
    uint32_t Count = 0;
    std::vector<std::string> Names;
};
ListRequestRec ListRequest;

void ServeListRequest() {
    ListRequestRec& l = ListRequest;
    l = ListRequestRec{};
    if (GuiRequest.Arg0 != 0 || GuiRequest.Arg1 < 2) return;
    l.Collecting = true;
    l.SkipRequestText = true;
    l.Count = GuiRequest.Arg1;
    GuiRequest.Arg2 = 0;
}

void CollectListEntry() {
    ListRequestRec& l = ListRequest;
    if (!l.Collecting) return;
    if (l.SkipRequestText) {
        l.SkipRequestText = false;
        return;
    }
    if (GuiRequest.Text && l.Names.size() < l.Count) l.Names.push_back(Cp932ToUtf8(GuiRequest.Text));
    if (GuiRequest.Text && l.Names.size() < l.Count) return;
    l.Collecting = false;
    std::string text;
    for (const std::string& name : l.Names) text += (text.empty() ? "" : "  ") + name;
    // On lines of their own: the unfinished line is shown again after them.
    if (OutputToTerminal && (!TerminalShown.empty() || TerminalLineDone)) {
        if (!TerminalLineDone) std::fputc('\n', stdout);
        TerminalShown.clear();
        TerminalLineDone = false;
    }
    std::fprintf(stdout, "%s\n", text.c_str());
}

// The windows' requests that a text serves: the watch window after a watch
// was added (its lines), an inspect window (its first line) and the help
// (the commands of the topic, or all of them).
void ServeWatchAdded() {
    std::vector<std::string> lines;
    const int count = BuildWatchList();
    for (int n = 0; n < count; ++n) {
        char line[VarLineWidth + 1] = "";
        GetWatchLine(line, n);
        lines.push_back(HostPlainText(line));
    }
    PrintOwnLines(lines);
}

void ServeInspect() {
    if (GuiRequest.Text) PrintOwnLines({HostPlainText(GuiRequest.Text)});
}

// At a terminal the core's wait for one key (a page pause, a yes/no
// question) takes the next key as it is pressed; its line editor takes lines.
bool WaitsForSingleKey() { return TerminalSaved && CoreWaitsForInput() && !LineEditor.Editing; }

// Gives the core waiting for a single key the next byte typed.
void TypeSingleKey() {
    if (InputLines.Buffer.empty()) {
        FlushOutput();
        SingleKeyMode();
        ReadInput(TargetRuns() ? TimerTickMs : -1);
        RestoreTerminal();
        if (InputLines.Buffer.empty()) {
            if (!InputLines.Ended) HostTimerTurn();
            return;
        }
    }
    int key = static_cast<unsigned char>(InputLines.Buffer[0]);
    InputLines.Buffer.erase(0, 1);
    if (key == '\n') key = '\r';
    TypeByte(key);
}

// A line the user typed at the terminal: the terminal has shown it after the
// unfinished output line and moved to the next line.
void NoteTypedLine(const std::string& line) {
    if (!TerminalSaved || !OutputToTerminal || !(SavedTerminal.c_lflag & ECHO)) return;
    TerminalShown = PendingLine.substr(0, WholeCharsLength(PendingLine)) + Utf8ToCp932(line);
    TerminalLineDone = true;
}

// Stops a running target as the break key does and waits for the stop to be
// reported, at most StopWait.
void StopRunningTarget() {
    constexpr auto StopWait = std::chrono::seconds(2);
    const auto end = std::chrono::steady_clock::now() + StopWait;
    while (CoreAlive() && !CoreHost.FrameClosed && TargetRuns() && std::chrono::steady_clock::now() < end) {
        if (CoreWaitsForInput()) AskRunToStop();
        else GuiInputEvent.Character = EscKey;
        HostTimerTurn();
        SettleCore();
        usleep(TimerTickMs * 1000);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // A file-size limit fails the write that meets it (the full-disk
    // message) instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    // The host flushes standard output itself (FlushOutput: after every turn
    // of the core at a terminal, before waiting for input, before a box):
    // a listing goes out in large writes, not one a line or one each 4 KB.
    static char outputBuffer[1 << 16];
    std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
    LoadStringTable();
    if (!TakeHostOptions(&argc, argv)) return StartupFailedStatus;
    // The boxes of the start-up text go to the error stream: no host hooks yet.
    if (!BuildStartupCommandText(Utf8ToCp932(JoinArguments(argc, argv)))) return 1;
    const std::string startup = StartupCommandBuffer;
    // One debugger a directory, windowed or not: both write the same state
    // and project files. Taken once "-D" has made the directory current.
    std::string lockReason;
    const InstanceLockResult lock = AcquireInstanceLock(&lockReason);
    if (lock == InstanceUnguarded) {
        // Said once; the end reports each file it cannot write.
        ShowBox("DELVARO STATUS", Cp932ToUtf8(InstanceUnguardedText()));
    } else if (lock != InstanceLocked) {
        ShowBox("DELVARO ERROR", lock == InstanceRunning ? std::string("すでにDELVAROが起動しています")
                                                         : InstanceLockFileName + std::string(": ") + lockReason);
        return StartupFailedStatus;
    }
    std::atexit(ReleaseInstanceLock);

    // The configuration file is the one of the current directory.
    CoreHost.ConfigFile = ConfigFileName;
    CoreHost.AfterResume = [] {
        CollectListEntry();
        ShowCoreOutput(false);
    };
    CoreHost.NoMemo = true;   // no memo window, no memo file
    // Into a file or a pipe the text goes on while a long command runs (a
    // terminal is handed it after every turn of the core anyway).
    if (!OutputToTerminal) {
        CoreHost.OutputBacklog = [] {
            TakeCommandOutput();
            if (OutputTaken == CoreHost.CommandOutput.size()) {
                CoreHost.CommandOutput.clear();
                OutputTaken = 0;
            }
        };
    }
    HostStartCore(Cp932ToUtf8(startup));
    static constexpr HostRequestRow CliRequestRows[] = {{ReqHistoryList, ServeListRequest},
                                                        {ReqMayFollowPc, ServeFollowPc},
                                                        {ReqWatchAdded, ServeWatchAdded},
                                                        {ReqInspect, ServeInspect}};
    InstallRequestHandlers(CliRequestRows);
    CoreHost.PlatformBoxAnswer = IdOk;
    CoreHost.QuestionAnswer = RunStateAnswerNo;   // a yes/no question is answered no
    ShowCoreOutput(false);
    if (!CoreAlive()) {
        // The emulator could not be opened, or the start-up ended on the
        // configuration file.
        ShowCoreOutput(true);
        CloseTarget();
        return StartupFailedStatus;
    }

    // The tool-integration plug-in, when the program's directory has one.
    HostHooks.CodeWindowTimer = [] { HostTimerTurn(); };
    HostHooks.NoWindowImages = true;   // the terminal shows the output, not the screen's rows
    TipLoad(0, 0);

    // The windows exist now: as the frame's first paint, the program named on
    // the command line is loaded first; then the timer's first turn lets the
    // core offer "init.mcr", and a key script starts typing after it.
    WindowsCreated = 1;
    if (LoadAtFirstPaint) RunCoreService("L ", SvcLoad);
    HostRunCore();
    NoteCodeView();

    CatchInterrupts();
    SaveTerminal();
    CoreHost.PollInput = DeliverPolledKey;
    std::string line;
    while (CoreAlive() && !CoreHost.FrameClosed) {
        if (EndSignal) break;
        // Ctrl-C while the core waits for a key (a pause, WAIT, a question).
        if (TakeInterrupt()) {
            TypeByte(EscKey);
            continue;
        }
        if (TerminalSaved) {
            SettleCore();
            if (!CoreAlive()) break;
            if (WaitsForSingleKey() && !(InputLines.Ended && InputLines.Buffer.empty())) {
                TypeSingleKey();
                continue;
            }
        }
        // From a file or a pipe the next line waits until a running target
        // has stopped, so that a script's lines after a free G see the stop.
        // Ctrl-C breaks the run; at the end of the input the wait below ends it.
        if (AnswerPagePauses && TargetRuns()) {
            if (InputLines.Buffer.empty() && !InputLines.Ended) ReadInput(0);
            if (InputLines.Ended && InputLines.Buffer.empty()) break;
            SettleCore();
            if (!CoreAlive()) break;
            PrintCodeViewChange();
            if (RunLimitReached()) StopRunningTarget();
            usleep(TimerTickMs * 1000);
            HostTimerTurn();
            if (!TargetRuns()) {
                SettleCore();
                PrintCodeViewChange();
            }
            continue;
        }
        if (TakeLine(&line)) {
            NoteTypedLine(line);
            TypeLine(line);
            SettleCore();
            PrintCodeViewChange(ShowedCodeView(line));
            continue;
        }
        if (InputLines.Ended) break;
        SettleCore();
        if (!CoreAlive()) break;
        PrintCodeViewChange();
        // Without a running target the next line is waited for as long as
        // it takes; with one, the timer gives the core its turns meanwhile.
        // The keys typed so far are in the key log before the wait.
        if (KeyFiles.LogHandle > 0 && KeyState.LogDirty) CommitKeyLog();
        if (TargetRuns() && RunLimitReached()) StopRunningTarget();
        if (!ReadInput(TargetRuns() ? TimerTickMs : -1)) HostTimerTurn();
    }

    // An end signal ends what still runs at once.
    TakeInterrupt();
    SettleCore();
    const auto waitEnd = std::chrono::steady_clock::now() + RunningTargetWait();
    while (!EndSignal && CoreAlive() && !CoreHost.FrameClosed && TargetRuns() &&
           std::chrono::steady_clock::now() < waitEnd) {
        if (RunLimitReached()) break;
        usleep(TimerTickMs * 1000);
        HostTimerTurn();
    }
    // A target still running then is stopped, as the break key stops it, and
    // its stop is shown before the program ends.
    StopRunningTarget();
    SettleCore();
    PrintCodeViewChange();
    // The frame's exit question, with the frame's answer OK: when flash
    // sectors were changed and not written, it says so before they go.
    if (CoreAlive() && !CoreHost.FrameClosed && ExitQuestionStringId() == FlashDirtyExitString)
        ShowBox("Exit DELVARO", WithoutLeadingBreaks(Cp932ToUtf8(LoadString(FlashDirtyExitString))));
    // As the frame's window goes: the plug-in first, then the core's exit.
    TipUnload();
    for (int i = 0; i < ExitResumes && CoreAlive(); ++i) HostExit();
    ShowCoreOutput(true);
    std::fputc('\n', stdout);
    CloseTarget();
    if (CoreEndedUnexpectedly) return UnexpectedEndStatus;
    if (EndSignal) return SignalStatusBase + EndSignal;
    if (RequestedExitStatus >= 0) return RequestedExitStatus;
    return HostOptions.ErrorStatus && ErrorReports ? ErrorStatus : 0;
}
