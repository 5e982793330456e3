#include "proginfo/evalwide.h"

#include <cmath>
#include <cstdint>
#include <cstring>


namespace eval {

ArithKind ArithKindOf(uint32_t type) {
    if (type == TypeUnknown) return ArithNarrow;
    const uint32_t t = ResolveTypeRef(type);
    if (t >= 256 || (t & PointerTypeBits)) return ArithNarrow;
    switch (BaseOf(t)) {
    case BaseLong64: return ArithLong64;
    case BaseULong64: return ArithULong64;
    case BaseFloat: return ArithFloat;
    case BaseDouble: return ArithDouble;
    default: return ArithNarrow;
    }
}
bool IsFloatingKind(ArithKind k) { return k == ArithFloat || k == ArithDouble; }
bool IsWideOrFloating(const ExprValue& v) { return (v.Flags & ValuePlain) && ArithKindOf(v.Type) != ArithNarrow; }

// The value of a plain operand as a 64-bit integer: a 32-bit one extended by
// its signedness. A number without a type is a constant as written, never
// negative (a negated one is an int).
uint64_t Integer64Of(const ExprValue& v) {
    switch (ArithKindOf(v.Type)) {
    case ArithLong64: case ArithULong64: return uint64_t{v.ValueHigh} << 32 | v.Value;
    case ArithFloat: case ArithDouble: return 0;   // converted by the callers
    default: break;
    }
    if (v.Type == TypeUnknown || IsUnsignedType(v.Type)) return v.Value;
    return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(v.Value)));
}

// The value of a plain operand as a double.
double RealOf(const ExprValue& v) {
    switch (ArithKindOf(v.Type)) {
    case ArithFloat: {
        float f;
        std::memcpy(&f, &v.Value, 4);
        return f;
    }
    case ArithDouble: {
        const uint64_t bits = uint64_t{v.ValueHigh} << 32 | v.Value;
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    case ArithULong64: return static_cast<double>(Integer64Of(v));
    default: return static_cast<double>(static_cast<int64_t>(Integer64Of(v)));
    }
}

bool IsNonZero(const ExprValue& v) {
    if (!(v.Flags & ValuePlain)) return v.Value != 0;
    const ArithKind k = ArithKindOf(v.Type);
    if (IsFloatingKind(k)) return RealOf(v) != 0;
    if (k != ArithNarrow) return Integer64Of(v) != 0;
    return v.Value != 0;
}

// A floating result of the kind (float bits in Value, or both words of a double).
ExprValue RealPlain(double value, ArithKind kind) {
    if (kind == ArithFloat) {
        const float f = static_cast<float>(value);
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        return WidePlain(bits, BasicType(BaseFloat));
    }
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    return WidePlain(bits, BasicType(BaseDouble));
}

ArithKind CommonKind(ArithKind a, ArithKind b) { return a > b ? a : b; }

// Combines two plain operands of which at least one is floating or 8 bytes
// wide into a; operators C refuses for floating operands are error 1.
void WideCombine(OpId op, ExprValue& a, const ExprValue& b) {
    const ArithKind kind = CommonKind(ArithKindOf(a.Type), ArithKindOf(b.Type));
    if (IsFloatingKind(kind)) {
        // A float operation is carried out in float, as C does.
        double x = RealOf(a), y = RealOf(b);
        if (kind == ArithFloat) x = static_cast<float>(x), y = static_cast<float>(y);
        switch (op) {
        case OpEq: a = PlainValue(x == y, TypeInt); return;
        case OpNe: a = PlainValue(x != y, TypeInt); return;
        case OpLt: a = PlainValue(x < y, TypeInt); return;
        case OpLe: a = PlainValue(x <= y, TypeInt); return;
        case OpGt: a = PlainValue(x > y, TypeInt); return;
        case OpGe: a = PlainValue(x >= y, TypeInt); return;
        case OpAdd: a = RealPlain(kind == ArithFloat ? double(float(x) + float(y)) : x + y, kind); return;
        case OpSub: a = RealPlain(kind == ArithFloat ? double(float(x) - float(y)) : x - y, kind); return;
        case OpMul: a = RealPlain(kind == ArithFloat ? double(float(x) * float(y)) : x * y, kind); return;
        case OpDiv: a = RealPlain(kind == ArithFloat ? double(float(x) / float(y)) : x / y, kind); return;
        default: return Fail(EvalFloatingOperand);   // %, &, |, ^, << and >> take none
        }
    }
    if (op == OpShl || op == OpShr) {
        // The result has the type of the left operand, after promotion.
        const ArithKind left = ArithKindOf(a.Type);
        const uint32_t count = static_cast<uint32_t>(Integer64Of(b)) & 63;
        const uint64_t x = Integer64Of(a);
        if (left == ArithNarrow) {   // a 32-bit value shifted by an 8-byte count
            ExprValue narrowCount = PlainValue(count & 31, TypeInt);
            return CCombine32(op, a, narrowCount);
        }
        const uint64_t r = op == OpShl ? x << count
                           : left == ArithLong64 ? static_cast<uint64_t>(static_cast<int64_t>(x) >> count)
                                                 : x >> count;
        a = WidePlain(r, a.Type);
        return;
    }
    const bool isUnsigned = kind == ArithULong64;
    const uint32_t type = BasicType(isUnsigned ? BaseULong64 : BaseLong64);
    const uint64_t x = Integer64Of(a), y = Integer64Of(b);
    const int64_t sx = static_cast<int64_t>(x), sy = static_cast<int64_t>(y);
    switch (op) {
    case OpEq: a = PlainValue(x == y, TypeInt); return;
    case OpNe: a = PlainValue(x != y, TypeInt); return;
    case OpLt: a = PlainValue(isUnsigned ? x < y : sx < sy, TypeInt); return;
    case OpLe: a = PlainValue(isUnsigned ? x <= y : sx <= sy, TypeInt); return;
    case OpGt: a = PlainValue(isUnsigned ? x > y : sx > sy, TypeInt); return;
    case OpGe: a = PlainValue(isUnsigned ? x >= y : sx >= sy, TypeInt); return;
    case OpOr: a = WidePlain(x | y, type); return;
    case OpXor: a = WidePlain(x ^ y, type); return;
    case OpAnd: a = WidePlain(x & y, type); return;
    case OpAdd: a = WidePlain(x + y, type); return;
    case OpSub: a = WidePlain(x - y, type); return;
    case OpMul: a = WidePlain(x * y, type); return;
    case OpDiv: case OpMod: {
        // A zero divisor gives 0, as in the 32-bit operations.
        uint64_t r = 0;
        if (y == 0) r = 0;
        else if (isUnsigned || (sx == INT64_MIN && sy == -1)) r = op == OpDiv ? x / y : x % y;
        else r = static_cast<uint64_t>(op == OpDiv ? sx / sy : sx % sy);
        a = WidePlain(r, type);
        return;
    }
    default: return Fail();
    }
}

// Whether a double lies inside the range of an integer kind of `size`
// bytes, after truncation toward zero.
bool FitsInteger(double value, uint32_t size, bool isUnsigned) {
    if (value != value) return false;   // not a number
    const double t = value < 0 ? -std::floor(-value) : std::floor(value);
    if (size >= 8) return isUnsigned ? t >= 0 && t < 18446744073709551616.0 : t >= -9223372036854775808.0 && t < 9223372036854775808.0;
    const double bits = size * 8.0;
    const double span = std::ldexp(1.0, static_cast<int>(bits));
    return isUnsigned ? t >= 0 && t < span : t >= -span / 2 && t < span / 2;
}

// Converts a plain arithmetic value to the basic or enum type `type`, as C
// converts: floating values are truncated toward zero (error 1 when the
// result does not fit), integers wrap to the type's width.
void ConvertPlain(ExprValue& v, uint32_t type) {
    const ArithKind to = ArithKindOf(type);
    const ArithKind from = ArithKindOf(v.Type);
    if (IsFloatingKind(to)) {
        v = RealPlain(RealOf(v), to);
        v.Type = type;
        return;
    }
    const uint32_t size = TypeSize(type);
    const uint32_t t = ResolveTypeRef(type);
    const bool isBool = t < 256 && BaseOf(t) == BaseBool;
    const bool toUnsigned = to == ArithULong64 || IsUnsignedType(type);
    uint64_t value = 0;
    if (isBool) {
        value = IsNonZero(v);
    } else if (IsFloatingKind(from)) {
        const double real = RealOf(v);
        if (!FitsInteger(real, size ? size : 4, toUnsigned)) return Fail();
        value = toUnsigned ? static_cast<uint64_t>(real) : static_cast<uint64_t>(static_cast<int64_t>(real));
    } else {
        value = Integer64Of(v);
    }
    if (to == ArithNarrow) {
        // The 32-bit value, narrowed to its type's width as a loaded value is.
        uint32_t narrow = static_cast<uint32_t>(value);
        if (size == 1) narrow = toUnsigned ? narrow & 0xFFu : static_cast<uint32_t>(static_cast<int8_t>(narrow));
        if (size == 2) narrow = toUnsigned ? narrow & 0xFFFFu : static_cast<uint32_t>(static_cast<int16_t>(narrow));
        v = PlainValue(narrow, type);
        return;
    }
    v = WidePlain(value, type);
}

}  // namespace eval
