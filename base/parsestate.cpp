/*
 * Scans the command line through one shared parse pointer. SkipBlanks, MatchKeyword and
 * ParseWidthSuffix move it past what they accept, while IsDotOrEnd and IsInputEnd only look ahead.
 */
#include "base/parsestate.h"

ArgParseStateRec ArgParseState = InitialArgParseState;
char DispatcherBuffer[1024];

void ResetArgParseState() { ArgParseState = InitialArgParseState; }

namespace {

int UpperAscii(int c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

}  // namespace

// Bytes from 0x80 up end the scan whether char is signed or not.
const char* SkipSpaces(const char* text) {
    while (*text >= 0x01 && *text <= 0x20) ++text;
    return text;
}

const char* SkipBlanks() {
    ArgParseState.Ptr = SkipSpaces(ArgParseState.Ptr);
    return ArgParseState.Ptr;
}

const char* MatchWordPrefix(const char* word, const char* text) {
    // Text that ends early fails here, as its zero byte differs from the word's letter.
    for (; *word; ++word, ++text) {
        if (UpperAscii(static_cast<unsigned char>(*text)) != static_cast<unsigned char>(*word)) return nullptr;
    }
    return text;
}

int MatchKeyword(const char* word) {
    const char* after = MatchWordPrefix(word, ArgParseState.Ptr);
    if (!after) return 1;
    ArgParseState.Ptr = after;
    return 0;
}

int ParseWidthSuffix() {
    int c = UpperAscii(static_cast<unsigned char>(*ArgParseState.Ptr));
    if (c == 'B' || c == 'D' || c == 'L' || c == 'S' || c == 'W') {
        ArgParseState.Width = static_cast<uint16_t>(c);
        ++ArgParseState.Ptr;
    } else {
        // Nothing is consumed here, so the caller still sees the unmatched character.
        ArgParseState.Width = 'B';
    }
    return ArgParseState.Width;
}

bool IsDotOrEnd() {
    const char* p = SkipSpaces(ArgParseState.Ptr);
    return *p == 0 || *p == '.';
}

bool IsInputEnd() { return *ArgParseState.Ptr == 0 || IsDotOrEnd(); }

int CompareFarAddress(uint32_t a, uint32_t b) {
    // Different pairs can be equal: 1000:0010 and 1001:0000 both give 0x10010.
    uint32_t la = (a >> 16) * 16 + (a & 0xFFFF);
    uint32_t lb = (b >> 16) * 16 + (b & 0xFFFF);
    return la < lb ? -1 : (la > lb ? 1 : 0);
}
