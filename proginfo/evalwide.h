// The evaluator's floating and 8-byte operands: C's usual arithmetic
// conversions, the operators in their own width and the conversions of
// casts and stores. Shared by the evaluator's own files only.
#pragma once
#include <cstdint>

#include "proginfo/evaloperators.h"

namespace eval {

// Floating and 8-byte operands are computed in their own width, after C's
// usual arithmetic conversions; the other operands keep the 32-bit rules.
enum ArithKind : uint8_t { ArithNarrow, ArithLong64, ArithULong64, ArithFloat, ArithDouble };

ArithKind ArithKindOf(uint32_t type);
bool IsFloatingKind(ArithKind k);
bool IsWideOrFloating(const ExprValue& v);
// The value of a plain operand as a 64-bit integer: a 32-bit one extended by
// its signedness. A number without a type is a constant as written, never
// negative (a negated one is an int).
uint64_t Integer64Of(const ExprValue& v);
// The value of a plain operand as a double.
double RealOf(const ExprValue& v);
bool IsNonZero(const ExprValue& v);
// A floating result of the kind (float bits in Value, or both words of a double).
ExprValue RealPlain(double value, ArithKind kind);
// The kind two operands are brought to: double, float, unsigned or signed
// long long (an unsigned int fits in a long long).
ArithKind CommonKind(ArithKind a, ArithKind b);
// Combines two plain operands of which at least one is floating or 8 bytes
// wide into a; operators C refuses for floating operands are error 1.
void WideCombine(OpId op, ExprValue& a, const ExprValue& b);
// Whether a double lies inside the range of an integer kind of `size`
// bytes, after truncation toward zero.
bool FitsInteger(double value, uint32_t size, bool isUnsigned);
// Converts a plain arithmetic value to the basic or enum type `type`, as C
// converts: floating values are truncated toward zero (error 1 when the
// result does not fit), integers wrap to the type's width.
void ConvertPlain(ExprValue& v, uint32_t type);

}  // namespace eval
