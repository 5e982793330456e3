// Completion of symbol names for the line editor: a walk over the global
// symbols for the names that match a wildcard pattern.
#pragma once
#include <cstdint>

// The longest name handed out (without its zero byte); `out` holds one more.
constexpr uint32_t CompletionNameMax = 1023;

// From *position (a record number) upwards (direction 0) or downwards (1):
// the first live global symbol whose name matches the pattern ("?" one
// character, "*" any run; case as the symbol lookup has it) goes to out and
// *position moves past it. A leading "_" of a name is ignored, and left out
// of the name handed out, unless the pattern begins with "_". Returns 0 with
// *position at the end of the walk when no further name matches.
int NextMatchingSymbol(char* out, const char* pattern, uint32_t* position, int direction);

