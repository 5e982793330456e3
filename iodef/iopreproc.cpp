/*
 * Turns a definition file with C-style #if, #ifdef and #define lines into a temporary file that
 * holds the selected text. OpenPreprocessor empties the symbol table and creates the output, so
 * symbols given through DefineMacroText belong between it and RunPreprocessor; ClosePreprocessor
 * ends the sequence. The run reads a line, lets ProcessLine judge it by the stack of condition
 * levels and gathers the result in a pending buffer. Each input line yields exactly one output
 * line, so line numbers agree in both files.
 */
#include "iodef/iopreproc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "core/syslayer.h"

PreprocStateRec Preproc;

namespace {

// The line that stands in for a line longer than the line buffer: an
// unclosed string that the parser rejects as too long, on the same line.
constexpr char LongLineMark[] =
    "\"LINE TOO LONG ................................................................."
    "..............................................................";
// The size counts the opening quote and the NUL, so more than 130 leaves at least 129 characters
// of text, one beyond the parser's 128 bytes.
static_assert(sizeof(LongLineMark) > 130);

// Bytes above 127 count as blanks and so separate words. NUL is left out so that loops skipping
// blanks stop at the end of the line.
bool IsBlank(uint8_t c) { return c != 0 && (c < 33 || c > 127); }
bool EndsWord(uint8_t c) { return c == 0 || c < 33 || c > 127; }

// ---- output ----

void FlushOutput() {
    const char* p = Preproc.Pending.data();
    size_t left = Preproc.Pending.size();
    // A short write sets WriteFailed, which makes RunPreprocessor return -1, and the rest is
    // dropped. Chunks stay at 0x8000 bytes or less to fit the 16-bit count.
    while (left && Preproc.Output >= 0) {
        uint16_t n = static_cast<uint16_t>(left > 0x8000 ? 0x8000 : left);
        if (FileWrite(Preproc.Output, p, n) != n) {
            Preproc.WriteFailed = 1;
            break;
        }
        p += n;
        left -= n;
    }
    Preproc.Pending.clear();
}

// One output line and its CR LF. A line that lost characters is replaced by
// the mark unless it is written empty.
void WriteLine(const std::string& text) {
    if (Preproc.LineTooLong && !text.empty()) {
        Preproc.Pending += LongLineMark;
        Preproc.LongLines.push_back(Preproc.LineNumber);
    } else
        Preproc.Pending += text;
    Preproc.Pending += "\r\n";
    if (Preproc.Pending.size() >= PpReadBufferSize) FlushOutput();
}

// ---- input ----

bool FillInput() {
    int32_t n = FileRead(Preproc.Input, Preproc.ReadBuffer, PpReadBufferSize);
    Preproc.ReadPos = 0;
    Preproc.ReadFill = n > 0 ? static_cast<uint32_t>(n) : 0;
    return Preproc.ReadFill != 0;
}

// Reads the next line into Preproc.Line; false at the end of the input.
bool ReadSourceLine() {
    Preproc.LineLength = 0;
    Preproc.LineTooLong = 0;
    if (Preproc.InputEnded) return false;
    bool first = true;
    for (;;) {
        if (Preproc.ReadPos >= Preproc.ReadFill && !FillInput()) {
            Preproc.InputEnded = 1;
            // A last line without a line end (as many editors leave it) is
            // still a line.
            if (first) return false;
            break;
        }
        uint8_t c = Preproc.ReadBuffer[Preproc.ReadPos];
        if (c == 26) {
            if (first) {
                Preproc.InputEnded = 1;
                return false;
            }
            break;   // stays for the next read, which then ends the input
        }
        ++Preproc.ReadPos;
        // A line ends at CR, CR LF or a bare LF (files written on Linux).
        const bool afterCr = Preproc.AfterCr;
        // Kept in Preproc and not in a local: the CR ends this call, and the LF of the pair is met
        // by the next one, which must skip it rather than return an empty line.
        Preproc.AfterCr = c == '\r';
        if (c == '\r') break;
        if (c == '\n') {
            if (afterCr) continue;
            break;
        }
        first = false;
        if (Preproc.LineLength < PpLineSize - 1)
            Preproc.Line[Preproc.LineLength++] = static_cast<char>(c);
        else
            Preproc.LineTooLong = 1;
    }
    Preproc.Line[Preproc.LineLength] = 0;
    ++Preproc.LineNumber;
    return true;
}

// ---- symbols ----

const char* MacroName(const PpMacroRec& m) { return Preproc.NameArea + m.NameOffset; }

int FindMacroIndex(const char* name, uint32_t length) {
    // The newest entry is found first, so a symbol defined again takes its new value although the
    // old entry stays in the table.
    for (int i = Preproc.MacroCount - 1; i >= 0; --i) {
        const char* n = MacroName(Preproc.Macros[i]);
        if (std::strlen(n) == length && std::memcmp(n, name, length) == 0) return i;
    }
    return -1;
}

// Adds a symbol; false when the table or the name area is full. A full
// table leaves the symbol undefined: the definition file is wrong, not the
// debugger, so the run goes on and the output names the line.
bool AddMacro(const char* name, uint32_t length, uint32_t value) {
    if (Preproc.MacroCount >= PpMacroMax || Preproc.NameFill + length + 1 > PpNameAreaSize) return false;
    std::memcpy(Preproc.NameArea + Preproc.NameFill, name, length);
    Preproc.NameArea[Preproc.NameFill + length] = 0;
    Preproc.Macros[Preproc.MacroCount++] = {Preproc.NameFill, value};
    Preproc.NameFill = static_cast<uint16_t>(Preproc.NameFill + length + 1);
    return true;
}

// The end of an expression or value text: a "/*" or "//" comment, or the end.
size_t CommentStart(const char* text) {
    size_t i = 0;
    while (text[i] && !(text[i] == '/' && (text[i + 1] == '*' || text[i + 1] == '/'))) ++i;
    return i;
}

// Defines a symbol from "NAME VALUE"; false when there was no room.
bool DefineText(const char* text) {
    while (IsBlank(static_cast<uint8_t>(*text))) ++text;
    size_t n = 0;
    while (!EndsWord(static_cast<uint8_t>(text[n]))) ++n;
    if (n == 0) return true;
    uint32_t value = 0;
    // The value is worked out once, here, so later changes to the names in it have no effect. In
    // "WIDTH 4*2 // bits" the text is cut to "4*2 " and gives 8. A name alone gets 0 yet counts as
    // defined, and a text that fails to evaluate still defines the symbol.
    if (text[n]) {
        std::string rest(text + n + 1, CommentStart(text + n + 1));
        size_t i = 0;
        while (i < rest.size() && IsBlank(static_cast<uint8_t>(rest[i]))) ++i;
        if (i < rest.size()) value = EvaluateCondition(rest.c_str() + i);
    }
    return AddMacro(text, static_cast<uint32_t>(n), value);
}

// ---- conditions ----

struct ExprCursor {
    const char* p;
    int depth;   // open parentheses
};

constexpr char NameStops[] = "+-*/&|!^<>=:().[],% \t";

void SkipExprBlanks(ExprCursor& c) {
    while (IsBlank(static_cast<uint8_t>(*c.p))) ++c.p;
}

int DigitValue(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return 99;
}

uint32_t EvalExprLevel(ExprCursor& c, int level);

// The prefix picks the radix as in C: 0x1F is 31 and 017 is 15. An octal number's leading 0 is
// read as a digit, so a plain 0 passes the digit check while 0x alone fails. 08 stops before the
// 8, on which EvalExprLevel then fails. Larger values wrap at 32 bits.
uint32_t ReadNumber(ExprCursor& c) {
    int radix = 10;
    if (c.p[0] == '0' && (c.p[1] == 'x' || c.p[1] == 'X')) {
        radix = 16;
        c.p += 2;
    } else if (c.p[0] == '0') {
        radix = 8;
    }
    uint32_t value = 0;
    int digits = 0;
    while (DigitValue(*c.p) < radix) {
        value = value * radix + DigitValue(*c.p++);
        ++digits;
    }
    if (!digits) Preproc.Failed = 1;
    return value;
}

// The first character ends up highest: 'AB' gives 0x41 << 8 | 0x42 = 0x4142, and past four only
// the last four remain. Simple escapes take their code from their place in Escapes, so \n at index
// 3 is 7 + 3 = 10. An empty constant fails.
uint32_t ReadCharConstant(ExprCursor& c) {
    static constexpr char Escapes[] = "abtnvfr";
    ++c.p;   // the opening quote
    uint32_t value = 0;
    int count = 0;
    while (*c.p != '\'' && static_cast<uint8_t>(*c.p) >= 32) {
        uint32_t ch = static_cast<uint8_t>(*c.p++);
        if (ch == '\\' && *c.p) {
            const char* e = std::strchr(Escapes, *c.p);
            if (e && *c.p) {
                ch = 7 + static_cast<uint32_t>(e - Escapes);
                ++c.p;
            } else if (*c.p >= '0' && *c.p <= '7') {
                ch = 0;
                while (*c.p >= '0' && *c.p <= '7') ch = ch * 8 + (*c.p++ - '0');
            } else if (*c.p == 'x' || *c.p == 'X') {
                ++c.p;
                ch = 0;
                while (DigitValue(*c.p) < 16) ch = ch * 16 + DigitValue(*c.p++);
            } else {
                ch = static_cast<uint8_t>(*c.p++);
            }
        }
        value = value << 8 | (ch & 0xFF);
        ++count;
    }
    if (*c.p == '\'') ++c.p;
    if (!count) Preproc.Failed = 1;
    return value;
}

uint32_t ReadOperand(ExprCursor& c) {
    SkipExprBlanks(c);
    char ch = *c.p;
    // Text that ends inside parentheses is a failure; elsewhere a missing operand counts as 0, so
    // an empty condition is false.
    if (!ch) {
        if (c.depth) Preproc.Failed = 1;
        return 0;
    }
    switch (ch) {
    // Unary operators read their operand at level 120, above the highest infix level of 110, so
    // -2+3 is (-2)+3 and not -(2+3).
    case '!': ++c.p; return EvalExprLevel(c, 120) == 0;
    case '-': ++c.p; return 0u - EvalExprLevel(c, 120);
    case '+': ++c.p; return EvalExprLevel(c, 120);
    case '~': ++c.p; return ~EvalExprLevel(c, 120);
    case '(': {
        ++c.p;
        ++c.depth;
        uint32_t v = EvalExprLevel(c, 10);
        --c.depth;
        if (Preproc.Failed) return v;
        SkipExprBlanks(c);
        if (*c.p == ')')
            ++c.p;
        else
            Preproc.Failed = 1;
        return v;
    }
    case '\'': return ReadCharConstant(c);
    case '"': case '#': case '%': case '&': case ')': case '*': case ',':
        Preproc.Failed = 1;
        return 0;
    default: break;
    }
    if (ch >= '0' && ch <= '9') return ReadNumber(c);
    const char* start = c.p;
    while (*c.p && !std::strchr(NameStops, *c.p)) ++c.p;
    return FindMacro(start, static_cast<uint32_t>(c.p - start));
}

// A higher level binds tighter. One-character operators leave a NUL in text[1], which the
// single-character cases of ApplyInfix rely on.
struct InfixRow {
    char text[3];
    int level;
};
// Two-character operators first, so that "<<" is not read as "<".
constexpr InfixRow InfixTable[] = {
    {"||", 20}, {"&&", 30}, {"==", 70}, {"!=", 70}, {"<=", 80}, {">=", 80}, {"<<", 90}, {">>", 90},
    {"|", 40},  {"^", 50},  {"&", 60},  {"<", 80},  {">", 80},  {"+", 100}, {"-", 100}, {"*", 110},
    {"/", 110}, {"%", 110},
};

// Arithmetic is unsigned and 32 bits wide, so -1 > 0 is true. Both operands are evaluated before
// the call, so && and || do not skip the right side: 0 && 1/0 fails as a whole. Shift counts are
// taken modulo 32, which turns 1 << 33 into 2.
uint32_t ApplyInfix(const char* op, uint32_t a, uint32_t b) {
    switch (op[0] << 8 | static_cast<uint8_t>(op[1])) {
    case '|' << 8 | '|': return a != 0 || b != 0;
    case '&' << 8 | '&': return a != 0 && b != 0;
    case '=' << 8 | '=': return a == b;
    case '!' << 8 | '=': return a != b;
    case '<' << 8 | '=': return a <= b;
    case '>' << 8 | '=': return a >= b;
    case '<' << 8 | '<': return a << (b & 31);
    case '>' << 8 | '>': return a >> (b & 31);
    case '|' << 8: return a | b;
    case '^' << 8: return a ^ b;
    case '&' << 8: return a & b;
    case '<' << 8: return a < b;
    case '>' << 8: return a > b;
    case '+' << 8: return a + b;
    case '-' << 8: return a - b;
    case '*' << 8: return a * b;
    case '/' << 8:
    case '%' << 8:
        // No value is defined for a division by zero; the condition fails.
        if (b == 0) {
            Preproc.Failed = 1;
            return a;
        }
        return op[0] == '/' ? a / b : a % b;
    }
    return a;
}

// Precedence climbing: takes in operators that bind tighter than `level` and leaves the others to
// the caller. In 2+3*4 the call for the right side of the plus absorbs 3*4, giving 14. An equal
// level also returns, which groups to the left: 8-3-2 is 5-2 = 3.
uint32_t EvalExprLevel(ExprCursor& c, int level) {
    uint32_t value = ReadOperand(c);
    while (!Preproc.Failed) {
        SkipExprBlanks(c);
        if (!*c.p) {
            if (c.depth) Preproc.Failed = 1;
            return value;
        }
        if (*c.p == ')') return value;   // closes the operand of the level that opened it
        const InfixRow* op = nullptr;
        for (const InfixRow& row : InfixTable) {
            size_t n = std::strlen(row.text);
            if (std::strncmp(c.p, row.text, n) == 0) {
                op = &row;
                break;
            }
        }
        if (!op) {
            Preproc.Failed = 1;   // also a lone "=" and a "!" without "="
            return value;
        }
        if (op->level <= level) return value;
        c.p += std::strlen(op->text);
        uint32_t right = EvalExprLevel(c, op->level);
        if (Preproc.Failed) return value;
        value = ApplyInfix(op->text, value, right);
    }
    return value;
}

// The expression text with every name replaced by its value (low 16 bits,
// signed), for a condition that could not be evaluated.
std::string SubstituteNames(const std::string& expr) {
    // Numbers and quoted characters are copied whole, so the letters in 0x1F are not taken for a
    // name. A symbol worth 0xFFFF appears as -1, an undefined one as 0.
    std::string out;
    size_t i = 0;
    while (i < expr.size()) {
        char ch = expr[i];
        if (std::strchr(NameStops, ch) || IsBlank(static_cast<uint8_t>(ch)) || ch == '"' || ch == '#' || ch == '~') {
            out += ch;
            ++i;
        } else if (ch >= '0' && ch <= '9') {
            while (i < expr.size() && !std::strchr(NameStops, expr[i]) && !IsBlank(static_cast<uint8_t>(expr[i])))
                out += expr[i++];
        } else if (ch == '\'') {
            out += expr[i++];
            while (i < expr.size() && expr[i] != '\'') out += expr[i++];
            if (i < expr.size()) out += expr[i++];
        } else {
            size_t start = i;
            while (i < expr.size() && !std::strchr(NameStops, expr[i]) && !IsBlank(static_cast<uint8_t>(expr[i])))
                ++i;
            uint32_t v = FindMacro(expr.data() + start, static_cast<uint32_t>(i - start));
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "%d", static_cast<int16_t>(v & 0xFFFF));
            out += buffer;
        }
    }
    return out;
}

// ---- directives ----

enum class Directive { If, Ifdef, Ifndef, Elif, Else, Endif, Define, Other };

struct DirectiveRow {
    const char* word;
    Directive kind;
};
constexpr DirectiveRow DirectiveTable[] = {
    {"if", Directive::If},     {"ifdef", Directive::Ifdef}, {"ifndef", Directive::Ifndef}, {"elif", Directive::Elif},
    {"else", Directive::Else}, {"endif", Directive::Endif}, {"define", Directive::Define},
};

// A level is undecided when its condition could not be evaluated; its lines are then passed on
// like those of an active one.
bool IsActive(uint8_t state) { return (state & (PpActive | PpUndecided)) != 0; }
uint8_t& CurrentState() { return Preproc.Cond[Preproc.Level]; }

// Pushes a level; past the stack the level is counted but stays inactive,
// and the directive line is left in the output so that the parser names it.
bool PushLevel(uint8_t state) {
    if (Preproc.ExtraLevels || Preproc.Level + 1 >= PpLevelMax) {
        if (!Preproc.ExtraLevels && !Preproc.DeepLine) Preproc.DeepLine = Preproc.LineNumber;
        ++Preproc.ExtraLevels;
        return false;
    }
    Preproc.Cond[++Preproc.Level] = state;
    return true;
}

// Levels beyond the stack were opened last and so close first. Level never drops below 1, so a
// stray #endif does nothing and Cond[Level - 1] stays valid for #elif and #else.
void PopLevel() {
    if (Preproc.ExtraLevels)
        --Preproc.ExtraLevels;
    else if (Preproc.Level > 1)
        --Preproc.Level;
}

// Evaluates the condition of an #if or #elif whose text starts at `text`;
// `rewritten` receives the line to write when it fails.
uint32_t EvaluateDirective(const char* text, std::string& rewritten) {
    size_t end = CommentStart(text);
    std::string expr(text, end);
    uint32_t value = EvaluateCondition(expr.c_str());
    // The flag stays set for the caller, which reads it right after. With MODE defined as 3, "#if
    // MODE = 2" fails on the lone = and becomes "#if 3 = 2".
    if (Preproc.Failed) {
        size_t start = static_cast<size_t>(text - Preproc.Line);
        rewritten = std::string(Preproc.Line, start) + SubstituteNames(expr) + std::string(text + end);
    }
    return value;
}

void ProcessLine() {
    const std::string whole(Preproc.Line, Preproc.LineLength);
    const char* p = Preproc.Line;
    while (IsBlank(static_cast<uint8_t>(*p))) ++p;
    if (Preproc.ExtraLevels) {
        // Inside levels nested past the stack only their own nesting counts.
        if (*p == '#') {
            const char* w = p + 1;
            while (IsBlank(static_cast<uint8_t>(*w))) ++w;
            size_t n = 0;
            while (!EndsWord(static_cast<uint8_t>(w[n]))) ++n;
            std::string word(w, n);
            if (word == "if" || word == "ifdef" || word == "ifndef") ++Preproc.ExtraLevels;
            if (word == "endif") PopLevel();
        }
        WriteLine("");
        return;
    }
    // In a live region, "@#" at the start of a line lets through text that begins with #: the @ is
    // dropped and the rest is not treated as a directive.
    if (*p != '#') {
        if (!IsActive(CurrentState()))
            WriteLine("");
        else if (p[0] == '@' && p[1] == '#')
            WriteLine(std::string(Preproc.Line, p - Preproc.Line) + (p + 1));
        else
            WriteLine(whole);
        return;
    }
    const char* w = p + 1;
    while (IsBlank(static_cast<uint8_t>(*w))) ++w;
    size_t n = 0;
    while (!EndsWord(static_cast<uint8_t>(w[n]))) ++n;
    Directive kind = Directive::Other;
    for (const DirectiveRow& row : DirectiveTable)
        if (std::strlen(row.word) == n && std::strncmp(row.word, w, n) == 0) kind = row.kind;
    const char* text = w[n] ? w + n + 1 : w + n;
    const std::string comment = "// " + whole;
    uint8_t state = CurrentState();

    if (!IsActive(state)) {
        // Skipped regions still track nesting: an inner #if pushes an inactive level, so that its
        // #endif does not close the outer one.
        switch (kind) {
        case Directive::If:
        case Directive::Ifdef:
        case Directive::Ifndef:
            if (!PushLevel(0)) {
                WriteLine(whole);
                return;
            }
            break;
        case Directive::Elif:
            // PpTaken means that a live branch of this level has already ended, so later ones stay
            // skipped. Otherwise the condition is evaluated only if the enclosing level is active.
            if (!(state & PpTaken)) {
                uint8_t above = Preproc.Cond[Preproc.Level - 1] & ~PpUndecided;
                CurrentState() = above;
                if (above & PpActive) {
                    std::string rewritten;
                    uint32_t v = EvaluateDirective(text, rewritten);
                    CurrentState() = (v ? PpActive : 0) | (Preproc.Failed ? PpUndecided : 0);
                    WriteLine(Preproc.Failed ? rewritten : comment);
                    return;
                }
            }
            break;
        case Directive::Else:
            // With no branch taken yet, #else follows the enclosing level, so an #if nested in a
            // skipped region stays skipped through its #else. An undecided enclosing level makes
            // it active.
            if (!(state & PpTaken)) {
                uint8_t above = Preproc.Cond[Preproc.Level - 1];
                CurrentState() = (above & PpUndecided) ? PpActive : (above & ~PpUndecided);
            }
            break;
        case Directive::Endif: PopLevel(); break;
        default: break;
        }
        // The state is read after the change, so an #else or #endif that leads back to live text
        // is written as a comment and other directives leave a blank line.
        WriteLine(IsActive(CurrentState()) && !Preproc.ExtraLevels ? comment : "");
        return;
    }

    std::string rewritten;
    bool failed = false;
    switch (kind) {
    case Directive::If: {
        uint32_t v = EvaluateDirective(text, rewritten);
        failed = Preproc.Failed;
        if (!PushLevel((v ? PpActive : 0) | (failed ? PpUndecided : 0))) {
            WriteLine(whole);
            return;
        }
        break;
    }
    case Directive::Elif:
        // The branch before this one was live, so the condition's value is ignored. Only a failure
        // matters, since it leaves the level undecided.
        EvaluateDirective(text, rewritten);
        failed = Preproc.Failed;
        CurrentState() = PpTaken | (failed ? PpUndecided : 0);
        break;
    case Directive::Ifdef:
    case Directive::Ifndef: {
        size_t len = 0;
        while (!EndsWord(static_cast<uint8_t>(text[len])) &&
               !(text[len] == '/' && (text[len + 1] == '*' || text[len + 1] == '/')))
            ++len;
        bool defined = FindMacroIndex(text, static_cast<uint32_t>(len)) >= 0;
        if (!PushLevel((defined == (kind == Directive::Ifdef)) ? PpActive : 0)) {
            WriteLine(whole);
            return;
        }
        break;
    }
    // An undecided level keeps that mark, so the text of its #else reaches the output too.
    case Directive::Else: CurrentState() &= ~PpActive; break;
    case Directive::Endif: PopLevel(); break;
    case Directive::Define:
        if (!DefineText(text)) {
            if (!Preproc.SymbolFullLine) Preproc.SymbolFullLine = Preproc.LineNumber;
            WriteLine("Symbol Area Full");
            return;
        }
        break;
    case Directive::Other: break;
    }
    bool conditional = kind == Directive::If || kind == Directive::Ifdef || kind == Directive::Ifndef ||
                       kind == Directive::Elif;
    // An undecided level keeps its #else and #endif as written, to match the #if that went out
    // rewritten. `state` dates from before the directive, so the #endif closing such a level still
    // counts as inside it.
    if (kind == Directive::Other || (!conditional && (state & PpUndecided)))
        WriteLine(whole);
    else if (failed)
        WriteLine(rewritten);
    else
        WriteLine(comment);
}

void PreprocessFile() {
    while (ReadSourceLine()) ProcessLine();
}

std::string EnvDirectory() {
    for (const char* name : {"TMP", "TEMP"}) {
        const char* v = std::getenv(name);
        if (v && *v) {
            std::string dir = v;
            char last = dir.back();
            if (last != ':' && last != '\\' && last != '/') dir += '\\';
            return dir;
        }
    }
    return "";
}

}  // namespace

// An undefined name and one defined as 0 look the same here, so #ifdef asks FindMacroIndex
// instead.
uint32_t FindMacro(const char* name, uint32_t length) {
    int i = FindMacroIndex(name, length);
    return i < 0 ? 0 : Preproc.Macros[i].Value;
}

// Failed is cleared here and then holds until the next evaluation, so callers must read it before
// another condition or #define value is worked out. On failure the value reached so far is
// returned.
uint32_t EvaluateCondition(const char* text) {
    Preproc.Failed = 0;
    ExprCursor c{text, 0};
    return EvalExprLevel(c, 0);
}

void DefineMacroText(const char* text) {
    if (!DefineText(text) && !Preproc.SymbolFullLine) Preproc.SymbolFullLine = Preproc.LineNumber;
}

int32_t OpenPreprocessor(const char* fileName) {
    ClosePreprocessor();
    Preproc.MacroCount = 0;
    Preproc.NameFill = 0;
    Preproc.OutputPath = EnvDirectory() + PreprocOutputName;
    char host[1024];
    ResolveFileName(Preproc.OutputPath.c_str(), host, sizeof host);
    Preproc.HostPath = host;
    // The output is written under a fresh name of our own and renamed over
    // "ifdef$.$$$" once complete: a shared temporary directory may hold a
    // file or link of that name that must not be written through.
    std::string temp = Preproc.HostPath + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) return -1;
    // mkstemp returns the lowest free descriptor, which is 0, 1 or 2 when a standard stream is
    // closed. Moving it to 3 or above keeps output meant for those streams out of the file.
    if (fd <= 2) {
        int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
        close(fd);
        if (moved < 0) {
            unlink(temp.c_str());
            return -1;
        }
        fd = moved;
    }
    Preproc.TempPath = temp;
    Preproc.Output = fd;
    // TempPath and Output are recorded before this open, so that ClosePreprocessor can remove the
    // temporary file if it fails.
    Preproc.Input = FileOpen(fileName, 0);
    if (Preproc.Input < 0) {
        ClosePreprocessor();
        return -1;
    }
    return Preproc.Output;
}

int32_t RunPreprocessor() {
    Preproc.ReadFill = Preproc.ReadPos = 0;
    Preproc.InputEnded = 0;
    Preproc.AfterCr = 0;
    Preproc.LineNumber = 0;
    Preproc.LongLines.clear();
    Preproc.DeepLine = Preproc.SymbolFullLine = 0;
    // Entry 1 is the file's own text and the outermost #if gets entry 2, so its #elif and #else
    // find an active level above them.
    Preproc.Cond[0] = Preproc.Cond[1] = PpActive;
    Preproc.Level = 1;
    Preproc.ExtraLevels = 0;
    Preproc.Pending.clear();
    Preproc.WriteFailed = 0;
    int32_t result = 0;
    if (Preproc.Input >= 0) {
        PreprocessFile();
        FileClose(Preproc.Input);
        Preproc.Input = -1;
    }
    FlushOutput();
    if (Preproc.WriteFailed || Preproc.Output < 0) result = -1;
    // The rename comes after the last write and only on success. The open descriptor stays valid,
    // and clearing TempPath keeps ClosePreprocessor from deleting the finished file; after a
    // failure the name stays for it to remove.
    if (Preproc.Output >= 0 && !Preproc.TempPath.empty()) {
        if (result == 0 && std::rename(Preproc.TempPath.c_str(), Preproc.HostPath.c_str()) == 0)
            Preproc.TempPath.clear();
        else
            result = -1;
    }
    // The handle that OpenPreprocessor returned stands at the end of the written text; going back
    // to 0 lets it be read from the start.
    if (Preproc.Output >= 0) FileSeek(Preproc.Output, 0, 0);
    return result;
}

// Can be called again without effect, as each handle is set to -1 and the path emptied once
// released.
void ClosePreprocessor() {
    if (Preproc.Input >= 0) FileClose(Preproc.Input);
    Preproc.Input = -1;
    if (Preproc.Output >= 0) FileClose(Preproc.Output);
    Preproc.Output = -1;
    if (!Preproc.TempPath.empty()) unlink(Preproc.TempPath.c_str());
    Preproc.TempPath.clear();
}

void ResetPreprocessor() {
    // Must come first: assigning a fresh record would lose the open handles and the temporary
    // file's name.
    ClosePreprocessor();
    Preproc = PreprocStateRec{};
}
