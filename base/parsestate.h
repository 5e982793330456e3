// The parse state of the current command line: the parse pointer and the
// error flag that every report of an error sets, and the scanning of the text
// at the parse pointer (blanks, keywords, width letters, the end of the
// input). The argument parsers that evaluate numbers (core/argparse.h) build
// on it.
#pragma once
#include <cstdint>

struct ArgParseStateRec {
    const char* Ptr;         // the parse pointer
    uint16_t ErrorFlag;      // 0 none, 1 argument or format error, 0xFFFD..0xFFFF from the evaluator
    uint16_t Radix;          // default radix of numbers without a radix mark (16 or 10)
    uint16_t Width;          // width letter 'B', 'W', 'D', 'L' or 'S' (ParseWidthSuffix)
    uint16_t Nesting;        // scanner: depth of "(" and "[", bit 15 set inside a quote
    uint16_t FlashAreaLine;  // 1 while a flash-area line of the configuration file is parsed:
                             // a top-level ":" then ends an argument
    uint16_t ConfigLine;     // 1 while a line of the configuration file is parsed: a number
                             // too long for 32 bits is an error instead of being cut
};
extern ArgParseStateRec ArgParseState;
// The command text handed to the handler; ArgParseState.Ptr points into it.
extern char DispatcherBuffer[1024];
// The parse state as at start-up (no error, radix 16).
constexpr ArgParseStateRec InitialArgParseState = {
    .Ptr = nullptr, .ErrorFlag = 0, .Radix = 16, .Width = 'B', .Nesting = 0, .FlashAreaLine = 0, .ConfigLine = 0};

// The parse state as at start-up (no error, radix 16).
void ResetArgParseState();

constexpr bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// Advances the parse pointer past bytes 0x01..0x20 and returns it.
const char* SkipBlanks();
// The same for any text.
const char* SkipSpaces(const char* text);
// `word` (upper case) against `text` with the text's bytes upper-cased; the
// position after the word when all of it matched, else null. No word boundary.
const char* MatchWordPrefix(const char* word, const char* text);
// MatchWordPrefix at the parse pointer: 0 and the pointer moved past the word
// on a match, else 1 with the pointer left.
int MatchKeyword(const char* word);
// A width letter B, D, L, S or W (either case) at the parse pointer becomes the
// width letter and is consumed; otherwise the width is 'B'. Returns the width.
int ParseWidthSuffix();

// At "." or at the end of the text (the end mark of line-by-line input).
bool IsDotOrEnd();
bool IsInputEnd();

// Compares two segment:offset addresses (segment in the upper 16 bits) by
// their linear value: -1, 0 or 1.
int CompareFarAddress(uint32_t a, uint32_t b);
