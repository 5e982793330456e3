// The argument parsers that every command handler reads its values with, over
// the shared parse state and its scanning (base/parsestate.h).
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

// "%08lx " (eight hex digits and a blank); PrintAddressLine starts a new line first.
void PrintAddress(uint32_t value);
void PrintAddressLine(uint32_t value);

// The N command: N 16 or N 10 sets the default radix.
void CmdN();
