// Numeric evaluation of command arguments.
//
// Numbers take the default radix of ArgParseState unless they carry a radix
// mark: "$" hexadecimal, "@" binary, "\" octal, "_" followed by a digit
// decimal, "0X" hexadecimal, and 'c' character constants. Operators, from the
// loosest binding: ",", "||", "&&", "|", "^", "&", "==" "!=", "<" "<=" ">" ">="
// (unsigned), "<<" ">>", "+" "-", "*" "/" "%" (division unsigned, by zero
// gives 0), and the prefixes "!", "-", "+", "~" and "*" (the 32-bit target
// word at the address). A name is a global symbol (user symbols included), or
// else a number in the default radix ("ABC" is 0xABC in radix 16).
// "__ERR__" is the error state of the previous line, "__RUN__" the target's
// run state. Errors are left in ArgParseState.ErrorFlag (1).
#pragma once
#include <cstdint>

// Evaluates the number at *text; advances *text past what it used.
uint32_t EvalNumber(const char** text);
