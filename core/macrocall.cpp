#include "core/macrocall.h"

#include <array>
#include <cstring>

#include "base/coroutine.h"
#include "base/interpreterstate.h"
#include "base/output.h"
#include "base/parsestate.h"
#include "base/startupsettings.h"
#include "core/interpreter.h"
#include "core/keyboard.h"
#include "core/lineeditor.h"

MacroFrameRec* CurrentMacroFrame = nullptr;

namespace {

constexpr int KeyEsc = 27;
constexpr int KeyCtrlS = 0x13;

// Puts the enclosing frame back however the body ends (also when it is
// abandoned), so that no pointer to a finished frame stays behind.
struct FrameScope {
    MacroFrameRec* Previous;
    explicit FrameScope(MacroFrameRec* frame) : Previous(CurrentMacroFrame) { CurrentMacroFrame = frame; }
    ~FrameScope() { CurrentMacroFrame = Previous; }
    FrameScope(const FrameScope&) = delete;
    FrameScope& operator=(const FrameScope&) = delete;
};

struct DepthScope {
    DepthScope() { ++InterpreterState.MacroDepth; }
    ~DepthScope() {
        if (InterpreterState.MacroDepth) --InterpreterState.MacroDepth;
    }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;
};

}  // namespace

void RunMacro(const char* body) {
    // The body's lines are tokenized in turn, so the arguments are kept in a
    // copy of the token text.
    std::array<char, sizeof CommandArgs.Text> copy;
    std::memcpy(copy.data(), CommandArgs.Text, copy.size());
    auto kept = [&](const char* token) -> const char* {
        if (!token || !*token) return nullptr;
        return copy.data() + (token - CommandArgs.Text);
    };
    const char* rest = InterpreterLine.KeywordRest;
    while (*rest == ' ' || *rest == '\t') ++rest;

    MacroFrameRec frame{};
    frame.Args[0] = kept(rest);
    for (int d = 1; d < MacroArgumentCount && d < CommandArgs.Count; ++d) frame.Args[d] = kept(CommandArgs.Tokens[d]);
    frame.Line = body;
    {
        FrameScope scope(&frame);
        RunMacroBody(frame);
    }
    if (InterpreterState.BreakState == 1) InterpreterState.BreakState = 0;
}

void RunMacroBody(MacroFrameRec& frame) {
    DepthScope depth;
    if (InterpreterState.MacroDepth >= MacroDepthLimit) AbortCommand(MsgMacroTooDeep);
    for (;;) {
        if (*frame.Line && InterpreterState.MacroLineEcho) {
            if (OutputState.LastOutputChar != '\n') ConsolePutc('\n');
            ConsolePutc(StartupSettings.PromptChar);
        }
        if (!ReadCommandLine()) break;
        ExecuteLine();
    }
}

int ReadMacroLine(char* line) {
    InterpreterStateRec& s = InterpreterState;
    if (s.BreakState != 0 || !CurrentMacroFrame) return 0;
    int key = PollKey();
    if (key == KeyEsc) {
        s.BreakState = 2;
        return 0;
    }
    if (key == KeyCtrlS) WaitForKeyPress();
    if (!NextMacroLine(*CurrentMacroFrame, line)) return 0;
    if (!InterpreterLine.ReadingContinuation && MatchWordPrefix("KEYIN", SkipSpaces(line))) {
        InputCommandLine(line);
        return 1;
    }
    EchoMacroLine(line);
    return 1;
}

int NextMacroLine(MacroFrameRec& frame, char* line) {
    const char* p = frame.Line;
    if (!*p) return 0;
    size_t n = 0;
    auto put = [&](const char* text, size_t count) {
        // An expansion must fit the command line; a longer one is refused
        // rather than cut, so that no half command runs.
        if (n + count > static_cast<size_t>(CommandLineSize - 1)) AbortCommand(MsgBadFormat);
        std::memcpy(line + n, text, count);
        n += count;
    };
    while (*p && *p != '\r') {
        if (*p == '%' && p[1] && p[1] != '\r') {
            char d = p[1];
            p += 2;
            if (!IsDigit(d)) {
                put(&d, 1);
                continue;
            }
            const char* arg = frame.Args[d - '0'];
            if (!arg) continue;
            size_t length = std::strlen(arg);
            if (arg[0] == '[' && length >= 2) {
                put(arg + 1, length - 2);
            } else {
                put(arg, length);
            }
            continue;
        }
        put(p, 1);
        ++p;
    }
    line[n] = 0;
    frame.Line = *p ? p + 1 : p;
    return 1;
}

void EchoMacroLine(const char* line) {
    // The carriage return puts the line's output over its echo; without an
    // echo it would put each line's output over the one before.
    if (!InterpreterState.MacroLineEcho) {
        InterpreterState.AfterLocate = 0;
        return;
    }
    ConsolePuts(line);
    if (InterpreterState.AfterLocate) {
        InterpreterState.AfterLocate = 0;
    } else {
        ConsolePutc('\r');
    }
}

void ResetMacroCalls() { CurrentMacroFrame = nullptr; }
