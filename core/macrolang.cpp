#include "core/macrolang.h"

#include <array>
#include <cstring>
#include <string>

#include "base/coroutine.h"
#include "base/output.h"
#include "base/report.h"
#include "base/startupsettings.h"
#include "base/syslayer.h"
#include "base/textscreen.h"
#include "core/argparse.h"
#include "core/consoleinput.h"
#include "core/definitions.h"
#include "core/interpreter.h"
#include "core/keyboard.h"
#include "core/macrocall.h"
#include "core/redirection.h"
#include "proginfo/evaluator.h"

namespace {

constexpr int KeyEsc = 27;
constexpr int PrintfValueMax = 10;       // values handed to the formatter
constexpr int WaitPollMs = 100;
constexpr uint8_t IfDepthMax = 255;

using LineText = std::array<char, CommandLineSize>;

// Copies text into a line buffer, cut to its size.
void CopyLine(LineText& out, const char* text) {
    size_t n = std::strlen(text);
    if (n >= out.size()) n = out.size() - 1;
    std::memcpy(out.data(), text, n);
    out[n] = 0;
}

// Texts of the current statement kept while the tokens are overwritten by the
// lines of its body.
struct KeptTexts {
    std::array<char, sizeof CommandArgs.Text> Buffer;
    size_t Used = 0;
    const char* Keep(const char* text) {
        const size_t n = std::strlen(text) + 1;
        if (Used + n > Buffer.size()) return "";
        char* p = Buffer.data() + Used;
        std::memcpy(p, text, n);
        Used += n;
        return p;
    }
};

// The first token after the keyword, blanks skipped.
const char* StatementRest() { return SkipSpaces(InterpreterLine.KeywordRest); }

// Further argument i (1..), or "" when there is none.
const char* Argument(int i) {
    return i < CommandArgs.Count && CommandArgs.Tokens[i] ? CommandArgs.Tokens[i] : "";
}

void SetErrorFlag() { ArgParseState.ErrorFlag = 1; }

// The text of an argument given in brackets, without them.
std::string WithoutBrackets(const char* text) {
    const size_t n = std::strlen(text);
    if (n >= 2 && text[0] == '[' && text[n - 1] == ']') return std::string(text + 1, n - 2);
    return text;
}

// A name, upper-cased (letters only; double-byte characters stay whole), up to
// the first blank.
std::string UpperName(const char* text) {
    std::string name;
    for (const char* p = text; static_cast<unsigned char>(*p) > 0x20; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (IsDoubleByteLead(c) && p[1]) {
            name += *p++;
            name += *p;
            continue;
        }
        name += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    return name;
}

// Lines that open a block level (the same set ReadBlockBody counts).
constexpr const char* BlockOpeners[] = {"WHILE{", "DO{", "IF{", "}ELSEIF{", "FOR{", "}ELSE{", "REPEAT{"};

bool OpensBlock(const char* line) {
    line = SkipSpaces(line);
    if (*line == '{') return true;
    for (const char* opener : BlockOpeners) {
        if (MatchWordPrefix(opener, line)) return true;
    }
    return false;
}

// The frame of a running block body is the current frame until the body
// ends, however it ends.
struct BlockFrameScope {
    MacroFrameRec* Previous;
    explicit BlockFrameScope(MacroFrameRec* frame) : Previous(CurrentMacroFrame) { CurrentMacroFrame = frame; }
    ~BlockFrameScope() { CurrentMacroFrame = Previous; }
    BlockFrameScope(const BlockFrameScope&) = delete;
    BlockFrameScope& operator=(const BlockFrameScope&) = delete;
};

// A block keeps its body at the free end of the text area while it runs; the
// space is given back when the statement ends or is abandoned.
struct BodyTextScope {
    uint32_t FreeBefore = DefinitionTable.FreeOffset;
    BodyTextScope() = default;
    ~BodyTextScope() { DefinitionTable.FreeOffset = FreeBefore; }
    BodyTextScope(const BodyTextScope&) = delete;
    BodyTextScope& operator=(const BodyTextScope&) = delete;
};

// Reads a block's body up to the line that closes it (left in the command
// line and its tokens) and returns where it is kept.
const char* ReadBody() {
    const uint32_t start = DefinitionTable.FreeOffset;
    ReadBlockBody(start);
    return DefinitionTable.Text + start;
}

// Runs a body (lines ended by CR, then a zero byte) in `frame`. A block's
// body holds whole IF statements (its reader counts them), so the IF state
// afterwards is what it was before, also when BREAK or ESC cut the body
// short inside an IF.
void RunBody(const char* body, MacroFrameRec& frame) {
    const uint8_t ifDepth = InterpreterState.IfDepth;
    const uint8_t takenLevel = InterpreterState.TakenLevel;
    frame.Line = body;
    {
        BlockFrameScope scope(&frame);
        RunMacroBody(frame);
    }
    InterpreterState.IfDepth = ifDepth;
    InterpreterState.TakenLevel = takenLevel;
}

// Runs a body in a frame whose arguments are all empty.
void RunBody(const char* body) {
    MacroFrameRec frame{};
    RunBody(body, frame);
}

// A one-line text run as a body; an empty text runs nothing.
void RunOneLine(const std::string& line) {
    if (line.empty()) return;
    const std::string body = line + '\r';
    RunBody(body.c_str());
}

// A loop goes on while nothing asked it to stop and its condition evaluates
// without error to non-zero.
bool LoopGoesOn(const char* condition) {
    if (InterpreterState.BreakState != 0) return false;
    const char* p = condition;
    const uint32_t value = EvalNumber(&p);
    return !ArgParseState.ErrorFlag && value != 0;
}

// The innermost loop takes a BREAK for itself; an ESC goes on to every level.
void EndLoop() {
    if (InterpreterState.BreakState == 1) InterpreterState.BreakState = 0;
}

// Skips the lines of an IF branch that is not taken. Stops at the IF's own
// "}" (which ends the IF), at its "}ELSE{" when the else branch is to run, or
// at its "}ELSEIF{", whose condition is copied to `next` (returns true).
bool SkipToElse(LineText& next) {
    InterpreterStateRec& s = InterpreterState;
    int level = 1;
    for (;;) {
        if (!ReadContinuationLine()) return false;
        TokenizeLine();
        ArgParseState.ErrorFlag = 0;
        const char* token = CommandArgs.Tokens[0] ? CommandArgs.Tokens[0] : "";
        if (level == 1 && s.IfDepth == s.TakenLevel && MatchWordPrefix("}ELSE", token)) {
            --s.TakenLevel;
            if (const char* condition = MatchWordPrefix("}ELSEIF{", token)) {
                --s.IfDepth;
                CopyLine(next, SkipSpaces(condition));
                return true;
            }
            if (MatchWordPrefix("}ELSE{", token)) return false;
        }
        // "}ELSE{" and "}ELSEIF{" close a level and open one.
        if (token[0] == '}') --level;
        if (level == 0) {
            --s.IfDepth;
            s.TakenLevel = s.IfDepth;
            return false;
        }
        if (OpensBlock(CommandLine)) ++level;
    }
}

// Opens an IF on `condition` and, when it is 0, skips to the branch that is
// taken (following "}ELSEIF{" conditions one after the other).
void DecideIf(const char* condition) {
    InterpreterStateRec& s = InterpreterState;
    LineText next;
    for (;;) {
        if (!*condition || s.IfDepth >= IfDepthMax) {
            SetErrorFlag();
            return;
        }
        const char* p = condition;
        const uint32_t value = EvalNumber(&p);
        if (ArgParseState.ErrorFlag) return;
        ++s.IfDepth;
        s.TakenLevel = s.IfDepth;
        if (value != 0 || !SkipToElse(next)) return;
        condition = next.data();
    }
}

// Reports a name that is no user macro: a line feed, the name and message 66.
void ReportNotDefined(const std::string& name) {
    ConsolePutc('\n');
    ConsolePuts(name.c_str());
    PrintMessage(MsgNotDefined);
}

// The user macro of that name (exact, without case), or -1 after reporting it.
int32_t FindUserMacro(const std::string& name) {
    const int32_t index = FindDefinitionExact(name.c_str());
    if (index < 0 || IsBuiltinBody(EntryBody(static_cast<uint32_t>(index)))) {
        ReportNotDefined(name);
        return -1;
    }
    return index;
}

// After each line of a listing: a break key with output redirected, else the
// page pause whenever a page of the command window is full. True stops the list.
bool ListingStops(int& lines) {
    ++lines;
    if (InterpreterState.RedirectHandle > 0) return CheckBreakKey() != 0;
    const int page = TextScreen.CommandRows - 1;
    return page > 0 && lines % page == 0 && PauseOutput() != 0;
}

// The user macros in ascending name order: the table from its last entry.
template <class F>
void ForEachUserMacro(F each) {
    for (uint32_t i = DefinitionTable.Count; i-- > 0;) {
        const char* body = EntryBody(i);
        if (!IsBuiltinBody(body)) {
            if (!each(EntryName(i), body)) return;
        }
    }
}

// A macro file: "* loading" and its name, NLIST, each user macro as its
// definition, LIST and "* load end". Read back with "<" it defines the
// macros silently.
void WriteMacroFile(const char* fileName) {
    std::string text = "* loading ";
    text += fileName;
    text += "\nnlist\n";
    ForEachUserMacro([&](const char* name, const char* body) {
        text += '{';
        text += name;
        text += '\n';
        text += body;
        text += "}\n";
        return true;
    });
    text += "list\n* load end\n";
    OpenRedirection(fileName, false);
    WriteRedirectText(text.c_str());
    FlushRedirection();
    CloseRedirection(false);
}

// Backslash escapes of a PRINTF format; double-byte characters are copied
// whole, so that a trail byte 0x5C is no backslash.
void UnescapeFormat(const char* text, LineText& out) {
    size_t n = std::strlen(text);
    if (n && text[0] == '\'') ++text, --n;
    if (n && text[n - 1] == '\'') --n;
    const char* const end = text + n;
    size_t o = 0;
    const size_t limit = out.size() - 1;
    for (const char* p = text; p < end && o < limit;) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (IsDoubleByteLead(c) && p + 1 < end) {
            if (o + 2 > limit) break;
            out[o++] = *p++;
            out[o++] = *p++;
            continue;
        }
        if (c != '\\') {
            out[o++] = *p++;
            continue;
        }
        if (++p >= end) break;
        const char e = *p;
        if (e >= '0' && e <= '7') {
            uint32_t value = 0;
            while (p < end && *p >= '0' && *p <= '7') value = value * 8 + static_cast<uint32_t>(*p++ - '0');
            out[o++] = static_cast<char>(value);
            continue;
        }
        ++p;
        switch (e) {
        case 'b': out[o++] = 8; break;
        case 'n': out[o++] = 10; break;
        case 'r': out[o++] = 13; break;
        case 't': out[o++] = 9; break;
        default: out[o++] = e; break;
        }
    }
    out[o] = 0;
}

// The PRINTF mode of the formatter ("&" conversions) lasts as long as the statement.
struct PrintfModeScope {
    PrintfModeScope() { OutputState.PrintfMode = 1; }
    ~PrintfModeScope() { OutputState.PrintfMode = 0; }
    PrintfModeScope(const PrintfModeScope&) = delete;
    PrintfModeScope& operator=(const PrintfModeScope&) = delete;
};

// The rows of the command region.
int CommandTopRow() { return TextScreen.SplitRow; }
int CommandRowCount() { return TextScreen.Rows > TextScreen.SplitRow ? TextScreen.Rows - TextScreen.SplitRow : 0; }

// An argument's value through one of the argument parsers.
uint32_t ArgumentValue(const char* text, uint32_t (*parse)()) {
    LineText copy;
    CopyLine(copy, text);
    const char* saved = ArgParseState.Ptr;
    ArgParseState.Ptr = copy.data();
    const uint32_t value = parse();
    ArgParseState.Ptr = saved;
    return value;
}

}  // namespace

void ResetInterpreterState() {
    RollBackDefinition();
    InterpreterStateRec& s = InterpreterState;
    s.BreakState = 0;
    s.IfDepth = 0;
    s.TakenLevel = 0;
    s.MacroDepth = 0;
    s.AfterLocate = 0;
    OutputState.Capture = nullptr;
    OutputState.PrintfMode = 0;
    OutputState.LastOutputChar = static_cast<uint8_t>(StartupSettings.PromptChar);
}

void Beep() { SysBeep(); }

void RemoveDefinition(uint32_t index) {
    DefinitionTableRec& t = DefinitionTable;
    if (index >= t.Count) return;
    const uint32_t offset = t.Entries[index];
    std::memmove(t.Entries + index, t.Entries + index + 1, (t.Count - index - 1) * sizeof t.Entries[0]);
    --t.Count;
    t.Entries[t.Count] = 0;
    // The entry's text (name and body) is cut out; the text behind it moves
    // down and the entries into it follow.
    const char* name = t.Text + offset;
    const uint32_t nameLength = static_cast<uint32_t>(std::strlen(name)) + 1;
    const uint32_t length = nameLength + static_cast<uint32_t>(std::strlen(name + nameLength)) + 1;
    std::memmove(t.Text + offset, t.Text + offset + length, t.FreeOffset - offset - length);
    t.FreeOffset -= length;
    std::memset(t.Text + t.FreeOffset, 0, length);
    for (uint32_t i = 0; i < t.Count; ++i) {
        if (t.Entries[i] > offset) t.Entries[i] -= length;
    }
}

// Block statements -----------------------------------------------------------

void StmtWhile() {
    const char* text = StatementRest();
    if (CommandArgs.Count > 1 || !*text) {
        SetErrorFlag();
        return;
    }
    LineText condition;
    CopyLine(condition, text);
    BodyTextScope area;
    const char* body = ReadBody();
    while (LoopGoesOn(condition.data())) {
        RunBody(body);
        ArgParseState.ErrorFlag = 0;
    }
    EndLoop();
}

void StmtDo() {
    BodyTextScope area;
    const char* body = ReadBody();
    // The line that closed the body: "}WHILE" and the condition.
    const char* closing = CommandArgs.Tokens[0] ? CommandArgs.Tokens[0] : "";
    const char* after = MatchWordPrefix("}WHILE", closing);
    if (!after || CommandArgs.Count > 1 || !*SkipSpaces(after)) {
        SetErrorFlag();
        return;
    }
    LineText condition;
    CopyLine(condition, SkipSpaces(after));
    do {
        RunBody(body);
        ArgParseState.ErrorFlag = 0;
    } while (LoopGoesOn(condition.data()));
    EndLoop();
}

void StmtRepeat() {
    const char* first = StatementRest();
    if (!*first) {
        SetErrorFlag();
        return;
    }
    // Every item runs as %0; the first ten are also %0 to %9 throughout.
    KeptTexts kept;
    std::array<const char*, MaxTokens> items{};
    const int count = CommandArgs.Count > 1 ? CommandArgs.Count : 1;
    items[0] = kept.Keep(first);
    for (int i = 1; i < count; ++i) items[i] = kept.Keep(Argument(i));
    BodyTextScope area;
    const char* body = ReadBody();
    MacroFrameRec frame{};
    for (int d = 0; d < MacroArgumentCount && d < count; ++d) frame.Args[d] = *items[d] ? items[d] : nullptr;
    for (int i = 0; i < count && InterpreterState.BreakState == 0; ++i) {
        frame.Args[0] = *items[i] ? items[i] : nullptr;
        RunBody(body, frame);
        ArgParseState.ErrorFlag = 0;
    }
    EndLoop();
}

void StmtFor() {
    const char* conditionText = Argument(1);
    if (CommandArgs.Count > 3 || !*conditionText) {
        SetErrorFlag();
        return;
    }
    const std::string init = WithoutBrackets(StatementRest());
    const std::string step = WithoutBrackets(Argument(2));
    LineText condition;
    CopyLine(condition, conditionText);
    BodyTextScope area;
    const char* body = ReadBody();
    RunOneLine(init);
    ArgParseState.ErrorFlag = 0;
    while (LoopGoesOn(condition.data())) {
        RunBody(body);
        ArgParseState.ErrorFlag = 0;
        if (InterpreterState.BreakState != 0) break;
        RunOneLine(step);
        ArgParseState.ErrorFlag = 0;
    }
    EndLoop();
}

void StmtIf() { DecideIf(StatementRest()); }

void StmtElse() {
    InterpreterStateRec& s = InterpreterState;
    if (CommandArgs.Count > 1 || s.IfDepth == 0 || s.IfDepth != s.TakenLevel) {
        SetErrorFlag();
        return;
    }
    // A branch has run: the rest of the IF is skipped. With the taken level
    // below the IF depth no further "}ELSE" line stops the skipping.
    --s.TakenLevel;
    LineText unused;
    SkipToElse(unused);
}

void StmtBreak() {
    if (InterpreterState.MacroDepth > 0) InterpreterState.BreakState = 1;
}

// Macro table statements -----------------------------------------------------

void StmtKill() {
    if (InterpreterState.MacroDepth > 0) AbortCommand(MsgKillInMacro);
    const std::string name = UpperName(StatementRest());
    if (name.empty()) {
        PrintMessage(MsgBadFormat);
        return;
    }
    if (name == "*") {
        if (InterpreterState.MacroLineEcho) ConsolePutc('\n');
        // The main loop reads the built-in definitions again, silently.
        ResetMacroStore();
        AbortToMain();
    }
    const int32_t index = FindUserMacro(name);
    if (index >= 0) RemoveDefinition(static_cast<uint32_t>(index));
}

void StmtMlist() {
    const char* text = StatementRest();
    if (*text == '>') {
        WriteMacroFile(SkipSpaces(text + 1));
        return;
    }
    int lines = 0;
    if (!*text) {
        ConsolePutc('\n');
        ForEachUserMacro([&](const char* name, const char*) {
            ConsolePuts(name);
            ConsolePutc('\n');
            return !ListingStops(lines);
        });
        return;
    }
    const int32_t index = FindUserMacro(UpperName(text));
    if (index < 0) return;
    const char* p = EntryBody(static_cast<uint32_t>(index));
    ConsolePutc('\n');
    while (*p) {
        const char* end = std::strchr(p, '\r');
        const size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
        ConsolePuts(std::string(p, n).c_str());
        ConsolePutc('\n');
        p += n;
        if (*p == '\r') ++p;
        if (ListingStops(lines)) return;
    }
}

// Output statements ----------------------------------------------------------

void StmtPrintf() {
    FmtArg values[PrintfValueMax + 1];
    int count = 0;
    // Every value is evaluated; the formatter takes the first ten.
    for (int i = 1; i < CommandArgs.Count; ++i) {
        const char* p = Argument(i);
        const uint32_t value = EvalNumber(&p);
        if (ArgParseState.ErrorFlag) return;
        if (count < PrintfValueMax) values[count++] = FmtArg(value);
    }
    const char* text = StatementRest();
    if (!*text) {
        SetErrorFlag();
        return;
    }
    LineText format;
    UnescapeFormat(text, format);
    PrintfModeScope mode;
    FormatOut(ConsolePutc, format.data(), values, count);
}

void StmtWait() {
    const char* text = StatementRest();
    int key = 0;
    if (!*text) {
        key = WaitForKeyPress();
    } else {
        const uint32_t polls = ArgumentValue(text, ParseValue);
        if (ArgParseState.ErrorFlag) return;
        for (uint32_t i = 0; i < polls && !key; ++i) {
            key = PollKey();
            if (!key) DelayMs(WaitPollMs);
        }
    }
    if (key == KeyEsc && KeyState.EditLetter == 0) {
        InterpreterState.BreakState = 2;
        if (InterpreterState.CommandFileHandle > 0) {
            CloseCommandFile();
            OutputState.ScreenOutput = 1;
        }
    }
    KeyState.EditLetter = 0;
    while (PollKey()) {
    }
}

void StmtSall() { InterpreterState.MacroLineEcho = 0; }
void StmtLall() { InterpreterState.MacroLineEcho = 1; }
void StmtList() { OutputState.ScreenOutput = 1; }
void StmtNlist() { OutputState.ScreenOutput = 0; }
void StmtBel() { Beep(); }

void StmtHome() { SetTextCursor(0, CommandTopRow()); }

void StmtLocate() {
    const uint32_t column = ArgumentValue(StatementRest(), ParseDecimalValue);
    const uint32_t row = ArgumentValue(Argument(1), ParseDecimalValue);
    if (ArgParseState.ErrorFlag) return;
    const int rows = CommandRowCount();
    const uint32_t lastColumn = TextScreen.Width ? TextScreen.Width - 1u : 0u;
    const uint32_t lastRow = rows ? static_cast<uint32_t>(rows - 1) : 0u;
    SetTextCursor(static_cast<int>(column < lastColumn ? column : lastColumn),
                  CommandTopRow() + static_cast<int>(row < lastRow ? row : lastRow));
    InterpreterState.AfterLocate = 1;
}

void StmtCls() {
    const int top = CommandTopRow();
    for (int row = top; row < top + CommandRowCount(); ++row) ClearToEndOfRow(0, row);
    SetTextCursor(0, top);
}

void ResetMacroLanguage() { InterpreterState = InitialInterpreterState; }
