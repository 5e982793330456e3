#include "core/interpreter.h"

#include <cstring>

#include "base/coroutine.h"
#include "base/guiblocks.h"
#include "base/interpreterstate.h"
#include "base/output.h"
#include "base/report.h"
#include "base/startupsettings.h"
#include "base/textscreen.h"
#include "core/argparse.h"
#include "core/commandtable.h"
#include "core/keyboard.h"
#include "core/lineeditor.h"
#include "core/macrocall.h"
#include "core/redirection.h"
#include "proginfo/evaluator.h"
#include "proginfo/symbols.h"
#include "proginfo/valuedisplay.h"
#include "target/breakpoints.h"
#include "target/calllayer.h"
#include "target/memaccess.h"
#include "target/registers.h"
#include "target/runcontrol.h"
#include "target/targetinit.h"

char CommandLine[CommandLineSize];
CommandArgsRec CommandArgs;

namespace {

constexpr int NoCommandCode = 0xFF;

bool IsBlankByte(int c) { return c >= 1 && c <= 32; }

bool IsIdentifierChar(int c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

[[noreturn]] void TokenizeError() {
    CommandArgs.Count = 0;
    CommandArgs.Tokens[0] = nullptr;
    ArgParseState.ErrorFlag = 1;
    AbortCommand(MsgBadFormat);
}

// name=value as a statement: an identifier directly followed by "=" that is
// not "==", and neither VAL... nor G=..., which are commands.
bool IsAssignment(const char* token) {
    const char* p = token;
    while (*p == ' ' || *p == '\t') ++p;
    const char* name = p;
    while (IsIdentifierChar(static_cast<unsigned char>(*p))) ++p;
    if (p == name || p[0] != '=' || p[1] == '=') return false;
    return !MatchWordPrefix("VAL", token) && !MatchWordPrefix("G=", token);
}

// "}" as a statement ends an IF.
void EndIfStatement() {
    InterpreterStateRec& s = InterpreterState;
    if (CommandArgs.Count > 1 || s.IfDepth == 0) {
        ArgParseState.ErrorFlag = 1;
        return;
    }
    --s.IfDepth;
    s.TakenLevel = s.IfDepth;
}

// The command line for a built-in: the name as defined, the rest of the first
// token and each further token after a ",".
void RebuildCommandLine(const char* name, const char* rest) {
    char* out = CommandLine;
    char* const end = CommandLine + CommandLineSize - 1;
    auto append = [&](const char* text) {
        while (*text && out < end) *out++ = *text++;
    };
    append(name);
    append(rest);
    for (int i = 1; i < CommandArgs.Count; ++i) {
        if (out < end) *out++ = ',';
        append(CommandArgs.Tokens[i]);
    }
    *out = 0;
}

// Resets the run state however the handler ends, so that the window side never
// sees a command running after an abandoned one.
struct CommandRunScope {
    CommandRunScope() { CommandRunState = 1; }
    ~CommandRunScope() { CommandRunState = 0; }
    CommandRunScope(const CommandRunScope&) = delete;
    CommandRunScope& operator=(const CommandRunScope&) = delete;
};

// A top-level macro records the free offset of the definition text, so that
// text its block statements took is given back when it is abandoned.
struct TopMacroScope {
    bool Top;
    bool Finished = false;
    TopMacroScope() : Top(InterpreterState.MacroDepth == 0) {
        if (Top) {
            PendingDefinition.MacroRunning = 1;
            PendingDefinition.MacroFreeBefore = DefinitionTable.FreeOffset;
        }
    }
    ~TopMacroScope() {
        if (!Top) return;
        if (!Finished) RollBackDefinition();
        PendingDefinition.MacroRunning = 0;
    }
    TopMacroScope(const TopMacroScope&) = delete;
    TopMacroScope& operator=(const TopMacroScope&) = delete;
};

struct ContinuationScope {
    ContinuationScope() { InterpreterLine.ReadingContinuation = 1; }
    ~ContinuationScope() { InterpreterLine.ReadingContinuation = 0; }
    ContinuationScope(const ContinuationScope&) = delete;
    ContinuationScope& operator=(const ContinuationScope&) = delete;
};

}  // namespace

void ReadCommandInput() {
    KeyState.InputDepth = 0;
    if (!ReadCommandLine()) AbortToMain();
    std::memcpy(DispatcherBuffer, CommandLine, sizeof DispatcherBuffer);
    DispatcherBuffer[sizeof DispatcherBuffer - 1] = 0;
    ArgParseState.Ptr = DispatcherBuffer;
}

int ReadCommandLine() {
    FlushRedirection();   // the previous command's output reaches the ">" file
    if (OutputState.LastOutputChar == '?' && !InterpreterLine.ReadingContinuation) ConsolePutc('\b');
    if (BuiltinDefinitions.Ptr) {
        if (ReadBuiltinLine(CommandLine)) return 1;
        OutputState.ScreenOutput = 1;
        ConsolePutc(StartupSettings.PromptChar);
    }
    // The command text of the break point that stopped the target is the
    // next line, wherever the lines otherwise come from.
    if (PendingBreakCommand[0]) {
        BreakHitNumber = 0;
        std::strncpy(CommandLine, PendingBreakCommand, sizeof CommandLine - 1);
        CommandLine[sizeof CommandLine - 1] = 0;
        PendingBreakCommand[0] = 0;
        if (CommandLine[0]) {
            // One line, not a macro's: its output goes below its echo.
            if (InterpreterState.MacroLineEcho) {
                ConsolePuts(CommandLine);
                ConsolePutc('\n');
            }
            return 1;
        }
    }
    if (InterpreterState.MacroDepth > 0) return ReadMacroLine(CommandLine);
    if (InterpreterState.BreakState == 2) {  // ESC stopped a macro: drop the keys typed meanwhile
        while (PollKey()) {
        }
        InterpreterState.BreakState = 0;
    }
    InputCommandLine(CommandLine);
    return 1;
}

int ReadContinuationLine() {
    ContinuationScope scope;
    if (InterpreterState.MacroDepth == 0 || InterpreterState.MacroLineEcho) {
        ConsolePutc('\n');
        ConsolePutc('?');
    }
    return ReadCommandLine();
}

void TokenizeLine() {
    CommandArgsRec& a = CommandArgs;
    a.Count = 0;
    for (const char*& token : a.Tokens) token = nullptr;
    const char* p = CommandLine;
    while (IsBlankByte(static_cast<unsigned char>(*p))) ++p;
    if (*p == 0) return;  // a blank line has no token
    char* out = a.Text;
    char* const limit = a.Text + sizeof a.Text - 1;
    if (*p == '*' || (p[0] == ',' && p[1] == 0)) {  // a comment, or "," alone: one unsplit token
        a.Tokens[0] = a.Text;
        std::strncpy(a.Text, p, sizeof a.Text - 1);
        a.Text[sizeof a.Text - 1] = 0;
        return;
    }
    auto put = [&](char c) {
        if (out >= limit) TokenizeError();
        *out++ = c;
    };
    int count = 0;
    while (count < MaxTokens) {
        a.Tokens[count] = out;
        const bool later = count > 0;
        bool inQuote = false;
        bool afterGroup = false;  // a later token's bracket group has closed
        for (;;) {
            unsigned c = static_cast<unsigned char>(*p);
            if (c == 0) break;
            if (IsDoubleByteLead(static_cast<int>(c)) && p[1]) {
                if (afterGroup) TokenizeError();
                put(*p++);
                put(*p++);
                continue;
            }
            if (inQuote) {
                if (c == '\'') inQuote = false;
                put(*p++);
                continue;
            }
            if (c == ',') break;
            if (afterGroup && !IsBlankByte(static_cast<int>(c))) TokenizeError();
            if (c == '\'') {
                inQuote = true;
                put(*p++);
                continue;
            }
            if (c == '[') {
                int depth = 0;
                for (;;) {
                    unsigned b = static_cast<unsigned char>(*p);
                    // An unclosed bracket runs to the end of the line; the
                    // command reports it as it reports an unclosed "(".
                    if (b == 0) break;
                    if (IsDoubleByteLead(static_cast<int>(b)) && p[1]) {
                        put(*p++);
                        put(*p++);
                        continue;
                    }
                    put(*p++);
                    if (b == '[') ++depth;
                    if (b == ']' && --depth == 0) break;
                }
                if (later) afterGroup = true;
                continue;
            }
            put(*p++);
        }
        if (inQuote) TokenizeError();
        while (out > a.Tokens[count] && IsBlankByte(static_cast<unsigned char>(out[-1]))) --out;
        put(0);
        ++count;
        if (*p == 0) break;
        ++p;  // the ","
        while (IsBlankByte(static_cast<unsigned char>(*p))) ++p;
        if (*p == 0) TokenizeError();  // a "," with nothing after it
    }
    a.Count = static_cast<int8_t>(count);
}

void ExecuteLine() {
    ArgParseState.ErrorFlag = 0;
    InterpreterLine.CommandCode = 0;
    CommandArgs.Count = 0;
    CommandArgs.Tokens[0] = nullptr;
    if (CommandLine[0]) TokenizeLine();
    if (CommandArgs.Tokens[0]) ExecuteStatement();
    if (ArgParseState.ErrorFlag) TypeAheadText = nullptr;
    InterpreterLine.PreviousLineError = ArgParseState.ErrorFlag;
    ArgParseState.ErrorFlag = 0;
}

void ExecuteStatement() {
    PollTargetState();
    if (ArgParseState.ErrorFlag) return;
    const char* token = CommandArgs.Tokens[0];
    if (token[0] == '&') {
        // The rest of the line, commas included, goes to the emulator unit.
        const char* text = std::strchr(CommandLine, '&');
        SendEmulatorCommand(text ? text : token);
        return;
    }
    if (token[0] == '{') {
        if (InterpreterState.MacroDepth > 0) AbortCommand(MsgDefineInMacro);
        DefineMacro(token + 1);
        return;
    }
    if (token[0] == '}' && token[1] == 0) {
        EndIfStatement();
        return;
    }
    if (IsAssignment(token)) {
        // "_name=value" with a register's name or alias sets the register;
        // anything else (or a value the register refused) is a user symbol.
        if (!AssignRegisterStatement(token)) SetUserSymbolFromText(token);
        return;
    }
    ExecuteKeyword();
}

void ExecuteKeyword() {
    const char* token = CommandArgs.Tokens[0];
    InterpreterLine.KeywordRest = token;
    if (token[0] == 0 || (token[0] == '.' && token[1] == 0)) {
        RunBuiltinCommand(NoCommandCode, 0);
        return;
    }
    int32_t index = FindDefinition(token);
    if (index < 0) {
        RunBuiltinCommand(NoCommandCode, 0);
        return;
    }
    const char* name = EntryName(static_cast<uint32_t>(index));
    const char* body = EntryBody(static_cast<uint32_t>(index));
    const int length = static_cast<int>(std::strlen(name));
    InterpreterLine.KeywordRest = token + length;
    const int code = static_cast<unsigned char>(body[0]);
    if (code < 0x80) {  // a user macro
        TopMacroScope scope;
        RunMacro(body);
        scope.Finished = true;
        return;
    }
    InterpreterLine.CommandCode = static_cast<uint16_t>(code - 0x80);
    if (code >= FirstStatementCode && code < FirstCommandCode) {
        StatementTable[code - FirstStatementCode]();
        if (ArgParseState.ErrorFlag) AbortCommand(MsgCommandError);
        return;
    }
    RebuildCommandLine(name, InterpreterLine.KeywordRest);
    RunBuiltinCommand(code, length);
}

void RunBuiltinCommand(int code, int keywordLength) {
    std::memcpy(DispatcherBuffer, CommandLine, sizeof DispatcherBuffer);
    DispatcherBuffer[sizeof DispatcherBuffer - 1] = 0;
    ArgParseState.Ptr = DispatcherBuffer + keywordLength;
    DispatchCommand(code);
    SortSymbolsByAddress();
    // What the command's evaluations fetched does not outlive it.
    ValueFetch = {};
}

void DispatchCommand(int code) {
    if (DispatcherBuffer[0]) {
        if (code >= FirstCommandCode && code <= 0xFF) {
            CommandRunScope running;
            CommandTable[code - FirstCommandCode]();
        } else {
            CmdNotSupported();
        }
    }
    InvalidateTargetByteCache();
    TargetLostFlag = 0;
}

void StmtComment() {}

void StmtNotSupported() { ArgParseState.ErrorFlag = 1; }

void StmtUserSymbol() { SetUserSymbolFromText(InterpreterLine.KeywordRest); }

void SetUserSymbolFromText(const char* text) {
    const char* p = SkipSpaces(text);
    if (*p == 0) {
        ReportError(MsgBadData);
        return;
    }
    char name[CommandLineSize];
    char typed[CommandLineSize];
    const char* value;
    const char* nameEnd;
    if (const char* equals = std::strchr(p, '=')) {
        nameEnd = equals;
        value = SkipSpaces(equals + 1);
    } else {
        // Without "=" the value is typed on a line of its own.
        nameEnd = p;
        while (static_cast<unsigned char>(*nameEnd) > 0x20) ++nameEnd;
        ConsolePutc('\n');
        typed[0] = 0;
        if (!EditLine(typed, EditLineMax, 0)) return;
        value = SkipSpaces(typed);
    }
    while (nameEnd > p && IsBlankByte(static_cast<unsigned char>(nameEnd[-1]))) --nameEnd;
    const size_t length = static_cast<size_t>(nameEnd - p);
    bool valid = length > 0 && !IsDigit(p[0]);
    for (size_t i = 0; valid && i < length; ++i) valid = IsIdentifierChar(static_cast<unsigned char>(p[i]));
    if (!valid) {
        ReportError(MsgBadData);
        return;
    }
    std::memcpy(name, p, length);
    name[length] = 0;

    const char* afterCan = MatchWordPrefix("CAN", value);
    if (afterCan && static_cast<unsigned char>(*afterCan) <= 0x20) {
        if (RemoveSymbol(name)) ReportError(MsgBadData);
        return;
    }
    ArgParseState.Ptr = value;
    uint32_t number = ParseEndAddress();
    if (ArgParseState.ErrorFlag) {
        ReportError(MsgBadData);
        return;
    }
    RemoveSymbol(name);
    if (DefineSymbol(name, number, 0)) AbortCommand(MsgDebugInfoFull);
    if (InterpreterState.MacroDepth == 0) PrintMessage(MsgSymbolDefined);
}

void ResetInterpreterLine() {
    std::memset(CommandLine, 0, sizeof CommandLine);
    CommandArgs = CommandArgsRec{};
    std::memset(DispatcherBuffer, 0, sizeof DispatcherBuffer);
    InterpreterLine = InterpreterLineRec{};
}
