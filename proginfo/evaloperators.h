// The evaluator's operands and operators, shared by its parser
// (proginfo/evaluator.cpp), the operand and 32-bit operator procedures
// (proginfo/evaloperators.cpp) and the wide and floating ones
// (proginfo/evalwide.cpp). Only these three include it.
#pragma once
#include <cstdint>

#include "base/parsestate.h"
#include "proginfo/evaluator.h"
#include "proginfo/types.h"

namespace eval {

constexpr uint32_t TypeInt = BasicType(BaseInt);
constexpr uint32_t TypeUInt = BasicType(BaseUInt);

// Precedences of the operators.
enum Prec : uint32_t {
    PrecIndexClose = 5, PrecParenClose = 10, PrecComma = 12, PrecAssign = 15, PrecCond = 17,
    PrecOrOr = 20, PrecAndAnd = 30, PrecOr = 40, PrecXor = 50, PrecAnd = 60, PrecEquality = 70,
    PrecRelation = 80, PrecShift = 90, PrecAdditive = 100, PrecMultiply = 110, PrecCast = 115,
    PrecPrefix = 120, PrecPostfix = 130,
};

// Operators after an operand.
enum OpId : uint8_t {
    OpIndexClose, OpParenClose, OpComma, OpAssign, OpAddAssign, OpSubAssign, OpMulAssign, OpDivAssign,
    OpModAssign, OpAndAssign, OpOrAssign, OpXorAssign, OpShlAssign, OpShrAssign, OpPostInc, OpPostDec,
    OpCond, OpOrOr, OpAndAnd, OpOr, OpXor, OpAnd, OpEq, OpNe, OpLt, OpLe, OpGt, OpGe, OpShl, OpShr,
    OpAdd, OpSub, OpMul, OpDiv, OpMod, OpMember, OpArrow, OpIndex, OpCall,
};

struct OperatorRow {
    const char* Text;
    uint32_t Precedence;
    OpId Id;
    OpId Base;  // the operation a compound assignment performs
};

inline bool Failed() { return ArgParseState.ErrorFlag != 0; }
inline void Fail(uint16_t code = EvalSyntaxError) {
    if (!ArgParseState.ErrorFlag) ArgParseState.ErrorFlag = code;
}
inline bool CMode() { return Evaluator.Mode != EvalModeNumeric; }

inline ExprValue PlainValue(uint32_t value, uint32_t type) {
    ExprValue v{};
    v.Flags = ValuePlain;
    v.Type = type;
    v.Value = value;
    return v;
}

// A plain 8-byte value (or a float's bits in the low word).
inline ExprValue WidePlain(uint64_t value, uint32_t type) {
    ExprValue v{};
    v.Flags = ValuePlain;
    v.Type = type;
    v.Value = static_cast<uint32_t>(value);
    v.ValueHigh = static_cast<uint32_t>(value >> 32);
    return v;
}

// Types of operands.
uint32_t BaseOf(uint32_t type);
bool IsFloatType(uint32_t type);
uint8_t RecordKind(uint32_t type);
bool IsArrayType(uint32_t type);
bool IsPointerType(uint32_t type);
bool IsStructType(uint32_t type);
bool IsUnsignedType(uint32_t type);
bool HasLocation(const ExprValue& v);
bool HasValue(const ExprValue& v);
// A pointer to `type`: a basic pointer number where the encoding has one,
// else a record made on the fly (0 and error 0xFFFF when the store is full).
uint32_t PointerTo(uint32_t type);
// Size of the element an address operand steps over (1 when unknown).
uint32_t StepSize(uint32_t type);
// The type of a combination of two plain values. An enumeration's value
// takes part as an int, as C promotes it.
uint32_t CombinedType(uint32_t a, uint32_t b);

// The 32-bit operators of numeric mode.
uint32_t NumericCombine(OpId op, uint32_t a, uint32_t b);
// Combines two C operands with a binary operator into a.
void CCombine(OpId op, ExprValue& a, ExprValue& b);
// Combines two plain 32-bit operands into a.
void CCombine32(OpId op, ExprValue& a, const ExprValue& b);
// The plain value of a C operand for a unary operator.
bool NeedPlain(ExprValue& v);
// A cast of v to `type`.
void ApplyCast(ExprValue& v, uint32_t type);
// Stores the value into a located target, converting it to the target's
// type, and loads the target again.
void StoreInto(ExprValue& target, const ExprValue& source);

}  // namespace eval
