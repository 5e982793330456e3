#include "core/argparse.h"

#include <charconv>
#include <string>

#include "base/output.h"
#include "base/report.h"
#include "base/textscreen.h"
#include "core/keyboard.h"
#include "proginfo/evaluator.h"

namespace {

constexpr uint16_t InQuote = 0x8000;

int UpperAscii(int c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

// A "<" whose matching ">" (nested "<" counted) follows before a blank, a
// control byte or a byte of 0x80 and above is one group; returns the position
// after its ">", or null when the "<" is an ordinary byte.
const char* SkipAngleGroup(const char* p) {
    int depth = 0;
    for (;; ++p) {
        unsigned c = static_cast<unsigned char>(*p);
        if (c <= 0x20 || c >= 0x80) return nullptr;
        if (c == '<') ++depth;
        if (c == '>' && --depth == 0) return p + 1;
    }
}

bool IsRadixSuffixAt(const char* p) {
    int letter = UpperAscii(static_cast<unsigned char>(p[1]));
    if (letter != 'N' && letter != 'H' && letter != 'O' && letter != 'D') return false;
    return p[2] == 0 || p[2] == ',';
}

}  // namespace

uint32_t EvaluateArgument() {
    ArgParseStateRec& s = ArgParseState;
    if (s.ErrorFlag) return 0;
    const char* start = SkipBlanks();
    s.Nesting = 0;
    const char* p = start;
    for (;;) {
        unsigned c = static_cast<unsigned char>(*p);
        if (c == 0) {
            if (s.Nesting) {  // the text ended inside brackets or a quote
                s.ErrorFlag = 1;
                s.Ptr = p;
                return 0;
            }
            break;
        }
        if (!(s.Nesting & InQuote) && c == '<') {
            if (const char* after = SkipAngleGroup(p)) {
                p = after;
                continue;
            }
        }
        if (IsDoubleByteLead(c) && p[1]) {  // the trail byte is never a bracket
            p += 2;
            continue;
        }
        if (s.Nesting & InQuote) {  // there is no escape inside quotes
            if (c == '\'') s.Nesting &= ~InQuote;
            ++p;
            continue;
        }
        if (c == '\'') {
            s.Nesting |= InQuote;
        } else if (c == '(' || c == '[') {
            ++s.Nesting;
        } else if (c == ')' || c == ']') {
            if (s.Nesting) --s.Nesting;
        } else if (s.Nesting == 0) {
            if (c == ',' || c == ';' || c == ' ' || c == '\t') break;
            if (c == '/' && IsRadixSuffixAt(p)) break;
            if (c == ':' && s.FlashAreaLine) break;
        }
        ++p;
    }
    // The evaluator sees the argument alone; the parse pointer continues where
    // it stopped reading.
    const std::string argument(start, p);
    const char* used = argument.c_str();
    uint32_t value = EvalNumber(&used);
    s.Ptr = start + (used - argument.c_str());
    return value;
}

uint32_t ParseValue() {
    if (ArgParseState.ErrorFlag) return 0;
    return EvaluateArgument();
}

uint32_t ParseAddress() { return ParseValue(); }
uint32_t ParseEndAddress() { return ParseValue(); }

uint32_t ParseNextValue() {
    if (*ArgParseState.Ptr == ',') ++ArgParseState.Ptr;
    return ParseValue();
}

uint32_t ParseNextEndAddress() { return ParseNextValue(); }

uint32_t ParseDecimalValue() {
    const uint16_t saved = ArgParseState.Radix;
    char first = *SkipBlanks();
    if (first != '!' && first != '$' && first != '@') ArgParseState.Radix = 10;
    uint32_t value = ParseValue();
    ArgParseState.Radix = saved;
    return value;
}

void ParseFloatValue(double* result) {
    ArgParseStateRec& s = ArgParseState;
    if (s.ErrorFlag) return;
    SkipBlanks();
    if (*s.Ptr == '+') ++s.Ptr;
    const char* start = s.Ptr;
    const char* p = start;
    for (;; ++p) {
        char c = *p;
        if (c == 0 || c == ' ' || c == '\t' || c == ',' || c == ')') break;
        if (!IsDigit(c) && c != 'E' && c != 'e' && c != '+' && c != '-' && c != '.') {
            s.ErrorFlag = 1;
            s.Ptr = p;
            return;
        }
    }
    s.Ptr = p;
    // from_chars does not depend on the locale the host program may have set.
    double value = 0;
    auto [end, ec] = std::from_chars(start, p, value, std::chars_format::general);
    if (ec != std::errc() || end != p) {
        s.ErrorFlag = 1;
        return;
    }
    *result = value;
}

void PrintAddress(uint32_t value) { ScrPrintf("%08lx ", value); }

void PrintAddressLine(uint32_t value) {
    ConsolePutc('\n');
    PrintAddress(value);
}

void CmdN() {
    SkipBlanks();
    if (MatchKeyword("16") == 0) {
        ArgParseState.Radix = 16;
    } else if (MatchKeyword("10") == 0) {
        ArgParseState.Radix = 10;
    } else {
        ReportError(MsgBadData);
        return;
    }
    RequestWindowRefresh();
    PostKeyLabels();
}
