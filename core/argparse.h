// The shared parse state of the current command line.
#pragma once
#include <cstdint>

struct ArgParseStateRec {
    const char* Ptr;     // the parse pointer
    uint16_t ErrorFlag;  // 1 after any reported error
    uint16_t Radix;      // default radix of numbers
};
extern ArgParseStateRec ArgParseState;
