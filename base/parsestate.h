// The parse state of the current command line: the parse pointer and the
// error flag that every report of an error sets. The argument parsers
// (core/argparse.h) keep and reset it.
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
