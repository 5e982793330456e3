// The shared parse state of the current command line and the argument parsers
// that every command handler reads its arguments with.
//
// A handler finds the parse pointer just after its keyword. Arguments are cut
// out of the text by a scanner that knows brackets, quotes, "<...>" groups and
// the radix suffixes "/N", "/H", "/O", "/D", and the cut text is evaluated as a
// number (EvalNumber). Once the error flag is set, further ParseValue calls on
// the same line return 0 without looking at the text; the handler tests the
// flag after parsing and reports its own message.
#pragma once
#include <cstdint>

#include "base/parsestate.h"
#include "base/strings.h"   // IsDoubleByteLead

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

// Cuts out one argument at the parse pointer and evaluates it in the default
// radix; the parse pointer stops where the evaluation stopped.
uint32_t EvaluateArgument();
uint32_t ParseValue();
uint32_t ParseAddress();
uint32_t ParseEndAddress();
// Skip one "," at the parse pointer when there is one, then ParseValue.
uint32_t ParseNextValue();
uint32_t ParseNextEndAddress();
// ParseValue with the default radix 10, unless the argument begins with one of
// the marks "!", "$" or "@".
uint32_t ParseDecimalValue();
// A floating literal: digits, "E", "e", "+", "-" and "." up to a blank, tab,
// ",", ")" or the end. Any other character, or no number at all, sets the
// error flag. Does nothing when the flag is set already.
void ParseFloatValue(double* result);

// At "." or at the end of the text (the end mark of line-by-line input).
bool IsDotOrEnd();
bool IsInputEnd();

// "%08lx " (eight hex digits and a blank); PrintAddressLine starts a new line first.
void PrintAddress(uint32_t value);
void PrintAddressLine(uint32_t value);
// Compares two segment:offset addresses (segment in the upper 16 bits) by
// their linear value: -1, 0 or 1.
int CompareFarAddress(uint32_t a, uint32_t b);

// The N command: N 16 or N 10 sets the default radix.
void CmdN();
