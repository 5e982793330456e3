#include "proginfo/evaluator.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/argparse.h"
#include "core/interpreter.h"
#include "proginfo/modules.h"
#include "proginfo/scopes.h"
#include "proginfo/symbols.h"
#include "proginfo/types.h"
#include "proginfo/valuedisplay.h"
#include "proginfo/varlists.h"
#include "resources/messages.h"
#include "target/memaccess.h"
#include "target/registers.h"
#include "target/runcontrol.h"
#include "target/unwinder.h"

EvaluatorRec Evaluator;
char LineRefFile[256];

namespace {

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

// Longest texts first where one begins another.
constexpr OperatorRow OperatorTable[] = {
    {"<<=", PrecAssign, OpShlAssign, OpShl}, {">>=", PrecAssign, OpShrAssign, OpShr},
    {"++", PrecAssign, OpPostInc, OpAdd},   {"--", PrecAssign, OpPostDec, OpSub},
    {"->", PrecPostfix, OpArrow, OpArrow},  {"||", PrecOrOr, OpOrOr, OpOrOr},
    {"&&", PrecAndAnd, OpAndAnd, OpAndAnd}, {"==", PrecEquality, OpEq, OpEq},
    {"!=", PrecEquality, OpNe, OpNe},       {"<<", PrecShift, OpShl, OpShl},
    {">>", PrecShift, OpShr, OpShr},        {"<=", PrecRelation, OpLe, OpLe},
    {">=", PrecRelation, OpGe, OpGe},       {"+=", PrecAssign, OpAddAssign, OpAdd},
    {"-=", PrecAssign, OpSubAssign, OpSub}, {"*=", PrecAssign, OpMulAssign, OpMul},
    {"/=", PrecAssign, OpDivAssign, OpDiv}, {"%=", PrecAssign, OpModAssign, OpMod},
    {"&=", PrecAssign, OpAndAssign, OpAnd}, {"|=", PrecAssign, OpOrAssign, OpOr},
    {"^=", PrecAssign, OpXorAssign, OpXor}, {"]", PrecIndexClose, OpIndexClose, OpIndexClose},
    {")", PrecParenClose, OpParenClose, OpParenClose}, {",", PrecComma, OpComma, OpComma},
    {"=", PrecAssign, OpAssign, OpAssign},  {"?", PrecCond, OpCond, OpCond},
    {"|", PrecOr, OpOr, OpOr},              {"^", PrecXor, OpXor, OpXor},
    {"&", PrecAnd, OpAnd, OpAnd},           {"<", PrecRelation, OpLt, OpLt},
    {">", PrecRelation, OpGt, OpGt},        {"+", PrecAdditive, OpAdd, OpAdd},
    {"-", PrecAdditive, OpSub, OpSub},      {"*", PrecMultiply, OpMul, OpMul},
    {"/", PrecMultiply, OpDiv, OpDiv},      {"%", PrecMultiply, OpMod, OpMod},
    {".", PrecPostfix, OpMember, OpMember}, {"[", PrecPostfix, OpIndex, OpIndex},
    {"(", PrecPostfix, OpCall, OpCall},
};

const char*& Cur = Evaluator.Text;

bool Failed() { return ArgParseState.ErrorFlag != 0; }
void Fail(uint16_t code = EvalSyntaxError) {
    if (!ArgParseState.ErrorFlag) ArgParseState.ErrorFlag = code;
}
bool CMode() { return Evaluator.Mode != EvalModeNumeric; }

void SkipBlanksAndTabs() {
    while (*Cur == ' ' || *Cur == '\t') ++Cur;
}

int Upper(int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

int DigitValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    return 99;
}

ExprValue PlainValue(uint32_t value, uint32_t type) {
    ExprValue v{};
    v.Flags = ValuePlain;
    v.Type = type;
    v.Value = value;
    return v;
}

// A plain 8-byte value (or a float's bits in the low word).
ExprValue WidePlain(uint64_t value, uint32_t type) {
    ExprValue v{};
    v.Flags = ValuePlain;
    v.Type = type;
    v.Value = static_cast<uint32_t>(value);
    v.ValueHigh = static_cast<uint32_t>(value >> 32);
    return v;
}

// Digits of `radix`; in radix 16 and 2 an "_" after the first digit is
// skipped; the value wraps at 32 bits; in numeric mode "L" or "l" makes it
// an int.
void ReadNumber(ExprValue& v, unsigned radix) {
    uint32_t value = 0;
    uint64_t whole = 0;   // the number in 64 bits, for C mode
    int digits = 0;
    bool wrapped = false, wrapped64 = false;
    for (;; ++Cur) {
        const int c = static_cast<unsigned char>(*Cur);
        if (c == '_' && digits > 0 && (radix == 16 || radix == 2)) continue;
        const int d = DigitValue(c);
        if (d >= static_cast<int>(radix)) break;
        const uint64_t next = uint64_t{value} * radix + static_cast<uint32_t>(d);
        wrapped |= next > 0xFFFFFFFFu;
        value = static_cast<uint32_t>(next);
        wrapped64 |= whole > (UINT64_MAX - static_cast<uint32_t>(d)) / radix;
        whole = whole * radix + static_cast<uint32_t>(d);
        ++digits;
    }
    if (digits == 0) return Fail();
    // The configuration file takes no value that does not fit.
    if (wrapped && ArgParseState.ConfigLine) return Fail();
    // A C constant too big for 32 bits is a long long (unsigned when it does
    // not fit that either), as C makes it; one beyond 64 bits is refused.
    // Its suffixes are read by the caller (ApplyIntegerSuffix).
    if (wrapped && CMode()) {
        if (wrapped64) return Fail();
        v = WidePlain(whole, BasicType(whole > INT64_MAX ? BaseULong64 : BaseLong64));
        return;
    }
    uint32_t type = TypeUnknown;
    if (!CMode() && (*Cur == 'L' || *Cur == 'l')) {
        ++Cur;
        type = TypeInt;
    }
    v = PlainValue(value, type);
}

// A character constant after its opening quote; several characters are
// shifted together, 8 bits each.
void ReadCharConstant(ExprValue& v) {
    uint32_t value = 0;
    for (;;) {
        // An escape's digits wrap at 32 bits, however many there are.
        uint32_t c = static_cast<unsigned char>(*Cur);
        if (c == 0) return Fail();
        ++Cur;
        if (c == '\'') break;
        if (c == '\\') {
            const int e = static_cast<unsigned char>(*Cur);
            if (e == 0) continue;
            ++Cur;
            static constexpr char Letters[] = "abtnvfr";  // 7 .. 13
            if (const char* at = std::strchr(Letters, e)) {
                c = 7 + static_cast<uint32_t>(at - Letters);
            } else if (e >= '0' && e <= '7') {
                c = static_cast<uint32_t>(e - '0');
                while (*Cur >= '0' && *Cur <= '7') c = c * 8 + static_cast<uint32_t>(*Cur++ - '0');
            } else if (e == 'x' || e == 'X') {
                c = 0;
                while (DigitValue(static_cast<unsigned char>(*Cur)) < 16)
                    c = c * 16 + static_cast<uint32_t>(DigitValue(*Cur++));
            } else {
                c = static_cast<uint32_t>(e);
            }
        }
        value = (value << 8) | static_cast<uint8_t>(c);
    }
    v = PlainValue(value, TypeUnknown);
}

bool EndsToken(int c) {
    return c == 0 || c == '\t' || std::strchr("+-*/&|!^<>=:().[],% ", c) != nullptr;
}

// The name at `p` up to the end of its token: "::" belongs to it, and in C
// mode a "<" opens a template argument list that runs to its matching ">".
std::string ReadName(const char*& p) {
    const char* start = p;
    for (;;) {
        const int c = static_cast<unsigned char>(*p);
        if (c == ':' && p[1] == ':') {
            p += 2;
            continue;
        }
        if (c == '<' && CMode() && p != start) {
            int depth = 0;
            const char* q = p;
            // Only type-like text counts as template arguments, so that a
            // comparison such as "i<n && j>0" stays a comparison.
            for (; *q; ++q) {
                if (*q == '<') ++depth;
                if (*q == '>' && --depth == 0) break;
                if (!std::isalnum(static_cast<unsigned char>(*q)) && !std::strchr("_<>:,* ", *q)) break;
            }
            if (*q == '>') {
                p = q + 1;
                continue;
            }
        }
        if (EndsToken(c)) break;
        p += (IsDoubleByteLead(c) && p[1]) ? 2 : 1;
    }
    return std::string(start, p);
}

// "_" and a register name (r0..r31, PC, or a two-letter alias) that ends its
// token: the register's row in RegisterTable, else -1.
int RegisterPrimary(const char* p, const char*& end) {
    if (*p != '_') return -1;
    const char* q = p + 1;
    const std::string name = ReadName(q);
    if (name.empty()) return -1;
    for (int row = 0; row <= RegRowPc; ++row) {
        const char* r = RegisterTable[row].Name;
        size_t i = 0;
        while (i < name.size() && r[i] && Upper(name[i]) == r[i]) ++i;
        if (i == name.size() && !r[i]) {
            end = q;
            return row;
        }
    }
    for (const RegisterAliasRow& a : RegisterAliasTable) {
        if (!a.Text) break;
        if (name.size() == 2 && Upper(name[0]) == Upper(a.Text[0]) && Upper(name[1]) == Upper(a.Text[1])) {
            end = q;
            return a.Number;
        }
    }
    return -1;
}

uint32_t BaseOf(uint32_t type) { return type & 0x0F; }
bool IsFloatType(uint32_t type) {
    const uint32_t t = ResolveTypeRef(type);
    return t < 256 && !(t & PointerTypeBits) && (BaseOf(t) == BaseFloat || BaseOf(t) == BaseDouble) &&
           type != TypeUnknown;
}
uint8_t RecordKind(uint32_t type) {
    const uint32_t t = ResolveTypeRef(type);
    if (t < FirstTypeNumber) return 0;
    const TypeRecord r = FetchTypeRecord(t);
    return r.Bytes && r.Length ? r.Bytes[0] : 0;
}
bool IsArrayType(uint32_t type) { return RecordKind(type) == TypeArrayRec; }
bool IsPointerType(uint32_t type) {
    const uint32_t t = ResolveTypeRef(type);
    return IsBasicPointer(t) || RecordKind(t) == TypePointerRec;
}
bool IsStructType(uint32_t type) { return IsAggregateKind(RecordKind(type)); }
bool IsUnsignedType(uint32_t type) {
    const uint32_t t = ResolveTypeRef(type);
    return type != TypeUnknown && t < 256 && !(t & PointerTypeBits) && IsUnsignedBase(t);
}
bool HasLocation(const ExprValue& v) { return v.StorageClass >= StorageStatic; }
bool HasValue(const ExprValue& v) { return (v.Flags & (ValuePlain | ValueComputed)) != 0; }

// A pointer to `type`: a basic pointer number where the encoding has one,
// else a record made on the fly (0 and error 0xFFFF when the store is full).
uint32_t PointerTo(uint32_t type) {
    if (type < 256 && !(type & PointerTypeBits)) return type | 0x20;
    const uint32_t made = MakePointerType(type == TypeUnknown ? TypeInt : type, PointerKind4);
    if (!made) Fail(EvalTypeStoreFull);
    return made;
}

// Size of the element an address operand steps over (1 when unknown).
uint32_t StepSize(uint32_t type) {
    const uint32_t size = TypeSize(ElementType(type));
    return size ? size : 1;
}

// The type of a combination of two plain values. An enumeration's value
// takes part as an int, as C promotes it.
uint32_t CombinedType(uint32_t a, uint32_t b) {
    if (RecordKind(a) == TypeEnumRec) a = TypeInt;
    if (RecordKind(b) == TypeEnumRec) b = TypeInt;
    if (a == TypeUnknown) return b;
    if (b == TypeUnknown) return a;
    if ((BaseOf(a) == BaseInt && BaseOf(b) == BaseLong64) || (BaseOf(a) == BaseLong64 && BaseOf(b) == BaseInt))
        return a < b ? a : b;
    return a > b ? a : b;
}

// Floating and 8-byte operands are computed in their own width, after C's
// usual arithmetic conversions; the other operands keep the 32-bit rules.
enum ArithKind : uint8_t { ArithNarrow, ArithLong64, ArithULong64, ArithFloat, ArithDouble };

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

// The kind two operands are brought to: double, float, unsigned or signed
// long long (an unsigned int fits in a long long).
ArithKind CommonKind(ArithKind a, ArithKind b) { return a > b ? a : b; }

// C's integer suffixes after the digits of a constant: "u" makes it
// unsigned, "l" an int (long has 32 bits here), "ll" a long long, in either
// order and case. A constant too big for 32 bits is a long long already
// (ReadNumber); one beyond a long long is an unsigned long long.
void ApplyIntegerSuffix(ExprValue& v) {
    bool isUnsigned = false, isLong = false, isLongLong = false;
    for (int round = 0; round < 2; ++round) {
        if ((*Cur == 'u' || *Cur == 'U') && !isUnsigned) {
            isUnsigned = true;
            ++Cur;
        } else if ((*Cur == 'l' || *Cur == 'L') && !isLong && !isLongLong) {
            isLongLong = Cur[1] == *Cur;
            isLong = !isLongLong;
            Cur += isLongLong ? 2 : 1;
        }
    }
    const ArithKind kind = ArithKindOf(v.Type);
    const uint64_t value = kind == ArithNarrow ? v.Value : uint64_t{v.ValueHigh} << 32 | v.Value;
    if (isLongLong || kind != ArithNarrow) {
        const bool wideUnsigned = isUnsigned || value > INT64_MAX;
        v = WidePlain(value, BasicType(wideUnsigned ? BaseULong64 : BaseLong64));
    } else if (isUnsigned) {
        v = PlainValue(v.Value, TypeUInt);
    } else if (isLong) {
        v = PlainValue(v.Value, TypeInt);
    }
}

// A floating constant at Cur in C mode: decimal digits with a "." or an
// exponent ("1.5", ".5", "2.", "1e10", "2.5e-1"), and an "f" (float) or "l"
// suffix. False, with Cur unchanged, when the text is no floating constant.
bool ReadFloatingConstant(ExprValue& v) {
    const char* p = Cur;
    while (IsDigit(*p)) ++p;
    bool floating = false;
    if (*p == '.') {
        floating = true;
        ++p;
        while (IsDigit(*p)) ++p;
    }
    if ((*p == 'e' || *p == 'E') && (IsDigit(p[1]) || ((p[1] == '+' || p[1] == '-') && IsDigit(p[2])))) {
        floating = true;
        p += 2;
        while (IsDigit(*p)) ++p;
    }
    if (!floating) return false;
    double value = 0;
    // Not strtod: the number reads the same whatever the host's locale.
    const std::from_chars_result r = std::from_chars(Cur, p, value);
    if (r.ec == std::errc::result_out_of_range) {
        // Beyond a double: infinity, or 0 below its smallest value.
        const char* e = Cur;
        while (e < p && *e != 'e' && *e != 'E') ++e;
        value = e + 1 < p && e[1] == '-' ? 0 : HUGE_VAL;
    } else if (r.ec != std::errc() || r.ptr != p) {
        return false;
    }
    Cur = p;
    ArithKind kind = ArithDouble;
    if (*Cur == 'f' || *Cur == 'F') {
        kind = ArithFloat;
        ++Cur;
    } else if (*Cur == 'l' || *Cur == 'L') {
        ++Cur;   // long double is a double here
    }
    v = RealPlain(value, kind);
    return true;
}

// A C constant at Cur: a floating constant, else an integer in `radix` with
// its suffixes.
void ReadCConstant(ExprValue& v, unsigned radix) {
    if (radix != 16 && ReadFloatingConstant(v)) return;
    ReadNumber(v, radix);
    if (!Failed()) ApplyIntegerSuffix(v);
}

void CCombine32(OpId op, ExprValue& a, const ExprValue& b);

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

uint32_t NumericCombine(OpId op, uint32_t a, uint32_t b) {
    switch (op) {
    case OpComma: return b;
    case OpOrOr: return a || b;
    case OpAndAnd: return a && b;
    case OpOr: return a | b;
    case OpXor: return a ^ b;
    case OpAnd: return a & b;
    case OpEq: return a == b;
    case OpNe: return a != b;
    case OpLt: return a < b;
    case OpLe: return a <= b;
    case OpGt: return a > b;
    case OpGe: return a >= b;
    case OpShl: return a << (b & 31);
    case OpShr: return a >> (b & 31);
    case OpAdd: return a + b;
    case OpSub: return a - b;
    case OpMul: return a * b;
    case OpDiv: return b ? a / b : 0;
    case OpMod: return b ? a % b : 0;
    default: return 0;
    }
}

// Combines two C operands with a binary operator into a.
void CCombine(OpId op, ExprValue& a, ExprValue& b) {
    LoadValue(a);
    LoadValue(b);
    if (Failed()) return;
    const bool aPlain = a.Flags & ValuePlain, bPlain = b.Flags & ValuePlain;
    const bool aAddr = a.Flags & ValueComputed, bAddr = b.Flags & ValueComputed;
    const bool wide = (aPlain && bPlain) && (IsWideOrFloating(a) || IsWideOrFloating(b));
    switch (op) {
    case OpComma: a = b; return;
    case OpOrOr: case OpAndAnd:
        if (!HasValue(a) || !HasValue(b)) return Fail();
        a = PlainValue(op == OpOrOr ? IsNonZero(a) || IsNonZero(b) : IsNonZero(a) && IsNonZero(b), TypeInt);
        return;
    case OpEq: case OpNe:
        if (!HasValue(a) || !HasValue(b)) return Fail();
        if (wide) return WideCombine(op, a, b);
        a = PlainValue(NumericCombine(op, a.Value, b.Value), TypeInt);
        return;
    case OpAdd: case OpSub:
        if (!HasValue(a) || !HasValue(b)) return Fail();
        if (aAddr && bAddr) {
            if (op == OpAdd) return Fail();
            const int32_t count = static_cast<int32_t>(a.Value - b.Value) / static_cast<int32_t>(StepSize(a.Type));
            a = PlainValue(static_cast<uint32_t>(count), TypeInt);
            return;
        }
        if (aAddr || bAddr) {
            if (bAddr && op == OpSub) return Fail();
            if (IsFloatingKind(ArithKindOf(aAddr ? b.Type : a.Type))) return Fail();
            ExprValue& address = aAddr ? a : b;
            const uint32_t offset = (aAddr ? b.Value : a.Value) * StepSize(address.Type);
            // An array stepped over is a pointer to its element, as in C:
            // nodes+1 points at one node, not at an array running past the end.
            const uint32_t type = IsArrayType(address.Type) ? PointerTo(ElementType(address.Type)) : address.Type;
            if (Failed()) return;
            ExprValue result{};
            result.Flags = ValueComputed;
            result.Type = type;
            result.Value = op == OpAdd ? address.Value + offset : address.Value - offset;
            a = result;
            return;
        }
        break;
    default:
        break;
    }
    if (!aPlain || !bPlain) return Fail();
    if (wide) return WideCombine(op, a, b);
    CCombine32(op, a, b);
}

// Combines two plain 32-bit operands into a.
void CCombine32(OpId op, ExprValue& a, const ExprValue& b) {
    const bool isUnsigned = IsUnsignedType(a.Type) || IsUnsignedType(b.Type);
    const int32_t sa = static_cast<int32_t>(a.Value), sb = static_cast<int32_t>(b.Value);
    uint32_t value = 0, type = CombinedType(a.Type, b.Type);
    switch (op) {
    case OpLt: case OpLe: case OpGt: case OpGe:
        type = TypeInt;
        if (isUnsigned) {
            value = NumericCombine(op, a.Value, b.Value);
        } else {
            value = op == OpLt ? sa < sb : op == OpLe ? sa <= sb : op == OpGt ? sa > sb : sa >= sb;
        }
        break;
    case OpDiv: case OpMod:
        if (b.Value == 0) {
            value = 0;
        } else if (isUnsigned) {
            value = NumericCombine(op, a.Value, b.Value);
        } else if (sa == INT32_MIN && sb == -1) {
            // The one quotient that does not fit wraps, as the unit's DIV gives it.
            value = op == OpDiv ? a.Value : 0;
        } else {
            value = static_cast<uint32_t>(op == OpDiv ? sa / sb : sa % sb);
        }
        break;
    case OpShr:
        value = IsUnsignedType(a.Type) ? a.Value >> (b.Value & 31)
                                       : static_cast<uint32_t>(sa >> (b.Value & 31));
        type = a.Type;
        break;
    case OpShl:
        value = a.Value << (b.Value & 31);
        type = a.Type;
        break;
    default:
        value = NumericCombine(op, a.Value, b.Value);
        break;
    }
    a = PlainValue(value, type);
}

// The plain value of a C operand for a unary operator.
bool NeedPlain(ExprValue& v) {
    LoadValue(v);
    if (Failed()) return false;
    if (!(v.Flags & ValuePlain)) {
        Fail();
        return false;
    }
    return true;
}

// Loads the variable found as scope record n (1-based) into v.
void FromScopeRecord(ExprValue& v, uint32_t n) { v = ScopeVariableValue(n); }

// A name in C mode: locals, statics and globals; false when none has it.
bool FindCVariable(const std::string& name, ExprValue& v) {
    const uint32_t addresses[2] = {Evaluator.ScopeAddress, RegPc()};
    for (int i = 0; i < 2; ++i) {
        if (i == 1 && addresses[1] == addresses[0]) break;
        const uint32_t at = addresses[i];
        if (uint32_t n = FindLocalByName(name.c_str(), at)) {
            FromScopeRecord(v, n);
            if (ScopeArgumentMode && ArgumentPlace.Register) {
                v.StorageClass = StorageRegister;
                v.Where = ArgumentPlace.Register;
            }
            Evaluator.VarStart = ScopeTable.FoundStart;
            Evaluator.VarLength = ScopeTable.FoundLength;
            return true;
        }
        if (uint32_t n = FindStaticByName(name.c_str(), at)) {
            FromScopeRecord(v, n);
            Evaluator.VarStart = ScopeTable.FoundStart;
            Evaluator.VarLength = ScopeTable.FoundLength;
            return true;
        }
    }
    if (uint32_t n = FindSymbolByName(name.c_str(), LookupCName)) {
        const SymbolEntry* e = GlobalSymbolRecord(n - 1);
        v = {};
        v.StorageClass = StorageMemory;
        v.Where = e->Value;
        v.Type = e->Type;
        Evaluator.VarStart = 0;
        Evaluator.VarLength = 0;
        if (FindScopeByAddress(0, ScopeFunction, RegPc())) {
            Evaluator.VarStart = ScopeTable.FoundStart;
            Evaluator.VarLength = ScopeTable.FoundLength;
        }
        return true;
    }
    return false;
}

// The address of a static function of any module, known by its label.
bool StaticFunctionAddress(const char* name, uint32_t& address) {
    const uint32_t n = FindStaticFunctionByName(name);
    if (!n) return false;
    address = ScopeRecord(n - 1)->Where;
    return true;
}

void NamePrimary(ExprValue& v) {
    const char* start = Cur;
    const std::string name = ReadName(Cur);
    if (name.empty()) return Fail();
    if (!CMode()) {
        if (name == "__ERR__") return void(v = PlainValue(PreviousLineError, TypeUnknown));
        if (name == "__RUN__") return void(v = PlainValue(TargetRunState, TypeUnknown));
        uint32_t value = 0;
        if (LocalValueByName(name.c_str(), value, RegPc()) || GetSymbolValue(name.c_str(), value) ||
            StaticFunctionAddress(name.c_str(), value))
            return void(v = PlainValue(value, TypeUnknown));
        // Not a symbol: a number in the default radix ("ABC" in radix 16).
        Cur = start;
        return ReadNumber(v, ArgParseState.Radix);
    }
    if (FindCVariable(name, v)) {
        if (TypeSize(v.Type) == 0) return Fail(EvalFunctionValue);
        return LoadValue(v);
    }
    // An enumerator: its value, with its enumeration's type.
    uint32_t value = 0;
    if (const uint32_t type = FindEnumerator(name.c_str(), value)) return void(v = PlainValue(value, type));
    if (!IsDigit(name[0])) return Fail(EvalUnknownName);
    Cur = start;
    ReadNumber(v, 10);
}

bool MatchWordAt(const char* word, const char* p) {
    for (; *word; ++word, ++p)
        if (Upper(static_cast<unsigned char>(*p)) != *word) return false;
    return true;
}

// The result of a source reference.
void LineRefPrimary(ExprValue& v) {
    const uint32_t address = LineRefToAddr();
    if (!Failed()) v = PlainValue(address, TypeUnknown);
}

// SIZEOF: a type name in parentheses or an operand at prefix precedence.
void SizeofOperator(ExprValue& v) {
    SkipBlanksAndTabs();
    if (*Cur == '(') {
        const char* p = Cur + 1;
        ExprValue cast{};
        if (ParseTypeName(cast, p, 0)) {
            Cur = p;
            v = PlainValue(TypeSize(cast.Type), TypeUInt);
            return;
        }
        if (Failed()) return;
    }
    ExprValue operand{};
    EvalPrec(operand, PrecPrefix);
    if (Failed()) return;
    v = PlainValue(operand.Type == TypeUnknown ? 2 : TypeSize(operand.Type), TypeUInt);
}

// A cast of v to `type`.
void ApplyCast(ExprValue& v, uint32_t type) {
    if (!CMode()) {
        if (IsFloatType(type)) Fail();
        return;
    }
    // A floating or 8-byte value, or a cast to such a type, converts the
    // value as C does; other operands keep their bits.
    const bool arithmeticTarget = ArithKindOf(type) != ArithNarrow ||
                                  (ResolveTypeRef(type) < 256 && !IsPointerType(type)) || RecordKind(type) == TypeEnumRec;
    const bool wideSource = ArithKindOf(v.Type) != ArithNarrow && !IsArrayType(v.Type);
    if (arithmeticTarget && (wideSource || ArithKindOf(type) != ArithNarrow)) {
        if (IsStructType(v.Type) || IsArrayType(v.Type)) return Fail();
        if (!NeedPlain(v)) return;
        Evaluator.VarStart = Evaluator.VarLength = 0;
        return ConvertPlain(v, type);
    }
    if (wideSource && IsFloatingKind(ArithKindOf(v.Type))) return Fail();   // a floating value is no pointer
    if (HasLocation(v)) {
        if (IsStructType(v.Type)) return Fail();
        if (IsArrayType(v.Type)) {
            LoadValue(v);
            ExprValue result{};
            result.Flags = ValueComputed;
            result.Type = type;
            result.Value = v.Value;
            v = result;
            return;
        }
        // Basic, pointer and enum operands are read again as the cast type.
        v.Type = type;
        v.Flags = 0;
        LoadValue(v);
        return;
    }
    Evaluator.VarStart = Evaluator.VarLength = 0;
    if (!HasValue(v) || IsFloatType(type)) return Fail();
    v.Type = type;
    v.Flags = IsPointerType(type) ? ValueComputed : ValuePlain;
}

void StoreInto(ExprValue& target, const ExprValue& source) {
    // A floating or 8-byte value on either side is converted to the target's
    // type first, as C's assignment does.
    const ArithKind to = ArithKindOf(target.Type);
    if ((source.Flags & ValuePlain) && (to != ArithNarrow || ArithKindOf(source.Type) != ArithNarrow) &&
        !IsPointerType(target.Type)) {
        ExprValue converted = source;
        ConvertPlain(converted, target.Type);
        if (Failed()) return;
        if (IsFloatingKind(to) ? StoreFloatValue(target, RealOf(converted)) : StoreValue(target, converted))
            return Fail();
        target.Flags = 0;
        LoadValue(target);
        return;
    }
    if (StoreValue(target, source)) return Fail();
    target.Flags = 0;
    LoadValue(target);
}

// An assignment target must be a located, storable variable.
bool CheckAssignable(const ExprValue& v) {
    if (Evaluator.Mode != EvalModeAssign) {
        Fail(CMode() ? EvalSideEffect : EvalSyntaxError);
        return false;
    }
    if (!HasLocation(v) || IsStructType(v.Type) || IsArrayType(v.Type)) {
        Fail();
        return false;
    }
    return true;
}

// "=" into a float or double: a floating literal written directly, or an
// expression of float or double type whose bytes are copied.
void AssignFloat(ExprValue& target) {
    SkipBlanksAndTabs();
    char* end = nullptr;
    const double literal = std::strtod(Cur, &end);
    if (end != Cur && (*end == 0 || *end == ')' || *end == ',')) {
        Cur = end;
        if (StoreFloatValue(target, literal)) Fail();
        return;
    }
    ExprValue source{};
    EvalPrec(source, PrecAssign);
    if (Failed()) return;
    // Any number is converted to the target's floating type.
    if (!NeedPlain(source) || IsPointerType(source.Type)) return Fail();
    StoreInto(target, source);
}

void Assignment(ExprValue& v, const OperatorRow& op) {
    if (!CheckAssignable(v)) return;
    if (op.Id == OpAssign && IsFloatType(v.Type)) return AssignFloat(v);
    if (op.Id == OpPostInc || op.Id == OpPostDec) {
        LoadValue(v);
        ExprValue old = v, sum = v;
        ExprValue one = PlainValue(1, TypeUnknown);
        CCombine(op.Base, sum, one);
        if (Failed()) return;
        StoreInto(v, sum);
        old.StorageClass = StorageNone;
        v = old;
        return;
    }
    ExprValue right{};
    EvalPrec(right, PrecAssign);
    if (Failed()) return;
    if (op.Id == OpAssign) {
        LoadValue(right);
        if (!HasValue(right)) return Fail();
        return StoreInto(v, right);
    }
    ExprValue result = v;
    CCombine(op.Base, result, right);
    if (!Failed()) StoreInto(v, result);
}

// The conditional operator after its "?": the text is scanned for the first
// ":"; the part after it is evaluated first, and when the condition holds the
// part before it as well (with the ":" hidden), which becomes the result.
void Conditional(ExprValue& v) {
    LoadValue(v);
    if (Failed()) return;
    if (!HasValue(v)) return Fail();
    const bool condition = IsNonZero(v);
    const char* thenPart = Cur;
    char* colon = const_cast<char*>(std::strchr(Cur, ':'));
    if (!colon) return Fail();
    Cur = colon + 1;
    ExprValue otherwise{};
    EvalPrec(otherwise, PrecCond);
    if (Failed()) return;
    const char* after = Cur;
    if (condition) {
        *colon = 0;  // our own copy of the text
        Cur = thenPart;
        ExprValue chosen{};
        EvalPrec(chosen, PrecComma - 1);
        const bool usedAll = *Cur == 0;
        *colon = ':';
        if (Failed()) return;
        if (!usedAll) return Fail();
        v = chosen;
    } else {
        v = otherwise;
    }
    Cur = after;
}

void PrefixOperator(ExprValue& v, int c, uint32_t p) {
    if (c == '(') {
        const char* q = Cur;
        ExprValue cast{};
        if (ParseTypeName(cast, q, 0)) {
            Cur = q;
            EvalPrec(v, PrecCast);
            if (!Failed()) ApplyCast(v, cast.Type);
            return;
        }
        if (Failed()) return;
        EvalPrec(v, PrecParenClose);
        if (Failed()) return;
        SkipBlanksAndTabs();
        if (*Cur != ')') return Fail();
        ++Cur;
        return;
    }
    if ((c == '+' || c == '-') && *Cur == c) {  // prefix "++" and "--"
        ++Cur;
        if (!CMode()) return Fail();
        EvalPrec(v, PrecPrefix);
        if (Failed() || !CheckAssignable(v)) return;
        ExprValue sum = v, one = PlainValue(1, TypeUnknown);
        CCombine(c == '+' ? OpAdd : OpSub, sum, one);
        if (!Failed()) StoreInto(v, sum);
        return;
    }
    if ((c == '~' || c == '+') && p > PrecAssign) return Fail();
    if (c == '&' && !CMode()) return Fail();
    EvalPrec(v, PrecPrefix);
    if (Failed()) return;
    if (!CMode()) {
        switch (c) {
        case '!': v.Value = !v.Value; break;
        case '-': v.Value = 0u - v.Value; break;
        case '~': v.Value = ~v.Value; break;
        case '*': v.Value = ReadTargetWord(v.Value); break;
        default: break;
        }
        v.Type = TypeUnknown;
        return;
    }
    switch (c) {
    case '!':
        LoadValue(v);
        if (!HasValue(v)) return Fail();
        v = PlainValue(!IsNonZero(v), TypeInt);
        return;
    case '-': case '~': case '+': {
        if (!NeedPlain(v)) return;
        const ArithKind kind = ArithKindOf(v.Type);
        if (IsFloatingKind(kind)) {
            if (c == '~') return Fail(EvalFloatingOperand);
            v = RealPlain(c == '-' ? -RealOf(v) : RealOf(v), kind);
            return;
        }
        if (kind != ArithNarrow) {
            const uint64_t x = Integer64Of(v);
            v = WidePlain(c == '-' ? 0 - x : c == '~' ? ~x : x, v.Type);
            return;
        }
        // A negated or complemented constant is an int, as in C.
        const uint32_t type = c != '+' && v.Type == TypeUnknown ? TypeInt : v.Type;
        v = PlainValue(c == '-' ? 0u - v.Value : c == '~' ? ~v.Value : v.Value, type);
        return;
    }
    case '*':
        if (!Dereference(v, 0)) return Fail();
        return LoadValue(v);
    case '&': {
        if (!HasLocation(v) || v.StorageClass == StorageRegister || v.StorageClass == StorageConstant) return Fail();
        uint32_t registerValue = 0;
        bool isRegister = false;
        const uint32_t address = ValueAddress(v, registerValue, isRegister);
        const uint32_t type = PointerTo(v.Type);
        if (Failed()) return;
        ExprValue result{};
        result.Flags = ValueComputed;
        result.Type = type;
        result.Value = address;
        v = result;
        return;
    }
    default:
        return Fail();
    }
}

void PostfixOperator(ExprValue& v, const OperatorRow& op) {
    if (!CMode()) return Fail();
    if (op.Id == OpIndex) {
        ExprValue index{};
        EvalPrec(index, PrecIndexClose);
        if (Failed()) return;
        SkipBlanksAndTabs();
        if (*Cur != ']') return Fail();
        ++Cur;
        if (!NeedPlain(index)) return;
        if (IsFloatingKind(ArithKindOf(index.Type))) return Fail(EvalFloatingOperand);
        if (!Dereference(v, index.Value)) return Fail();
        return LoadValue(v);
    }
    if (op.Id == OpCall) return Fail(EvalFunctionCall);
    SkipBlanksAndTabs();
    const std::string member = ReadName(Cur);
    if (member.empty()) return Fail();
    if (op.Id == OpArrow) {
        if (!IsPointerType(v.Type) || !Dereference(v, 0)) return Fail();
    } else if (!IsStructType(v.Type)) {
        return Fail();
    }
    if (!FindMember(v, member.c_str())) return Fail();
    LoadValue(v);
}

const OperatorRow* FindOperator() {
    for (const OperatorRow& row : OperatorTable) {
        const size_t n = std::strlen(row.Text);
        if (std::strncmp(Cur, row.Text, n) == 0) return &row;
    }
    return nullptr;
}

// Copies the text to evaluate, so that the conditional operator can hide its
// ":" and the caller's pointer can be set back by offset.
struct TextCopy {
    std::string Text;
    const char* Origin;
    explicit TextCopy(const char* text) : Text(text), Origin(text) {}
    const char* Map(const char* at) const { return Origin + (at - Text.c_str()); }
};

}  // namespace

void LoadValue(ExprValue& v) {
    if (Failed() || HasValue(v) || !HasLocation(v)) return;
    // A constant array has no address: its elements are read from its bytes.
    if (IsArrayType(v.Type) && v.StorageClass == StorageConstant) return;
    if (IsArrayType(v.Type)) {
        uint32_t registerValue = 0;
        bool isRegister = false;
        v.Value = ValueAddress(v, registerValue, isRegister);
        v.Flags |= ValueComputed;
        return;
    }
    ValueFetch = {};
    FormatValue(v, FormatModeFetch);
    if (ValueFetch.Kind == FetchInteger) {
        v.Value = ValueFetch.Value;
        v.ValueHigh = ValueFetch.High;
        v.Flags |= ValuePlain;
    } else if (ValueFetch.Kind == FetchPointer) {
        v.Value = ValueFetch.Value;
        v.Flags |= ValueComputed;
    }
}

bool Dereference(ExprValue& v, uint32_t index) {
    const uint32_t element = ElementType(v.Type);
    if (element == TypeUnknown) return false;
    if (v.StorageClass == StorageUnavailable && !HasValue(v) && (IsArrayType(v.Type) || IsPointerType(v.Type))) {
        // The compiler kept the array (or the pointer) nowhere: neither is
        // any element (or the target) known.
        v.Type = element;
        v.BitField = 0;
        return true;
    }
    uint32_t base = 0;
    if (IsArrayType(v.Type)) {
        uint32_t registerValue = 0;
        bool isRegister = false;
        if (v.Flags & ValueComputed) {
            base = v.Value;
        } else if (HasLocation(v)) {
            base = ValueAddress(v, registerValue, isRegister);
        } else {
            return false;
        }
    } else if (IsPointerType(v.Type)) {
        if (!(v.Flags & ValueComputed)) {
            if (!HasLocation(v)) return false;
            ValueFetch = {};
            FormatValue(v, FormatModeFetch);
            v.Value = ValueFetch.Value;
        }
        base = v.Value;
    } else {
        return false;
    }
    ExprValue result{};
    result.StorageClass = StorageMemory;
    if (IsArrayType(v.Type) && v.StorageClass == StorageConstant) {
        result.StorageClass = StorageConstant;
        result.BaseRegister = v.BaseRegister;
    }
    result.Type = element;
    result.Where = base + index * TypeSize(element);
    v = result;
    return true;
}

bool FindMember(ExprValue& v, const char* name) {
    TypeMember member;
    return FindMemberOfType(v.Type, name, member) && MoveToMemberOf(v, member);
}

bool MoveToMemberOf(ExprValue& v, const TypeMember& member) {
    // A bit field that does not lie inside its member's word is damaged.
    if (member.BitField && !BitFieldFits(member.BitField, TypeSize(member.Type))) return false;
    if (member.StaticName) {
        const std::string symbol(reinterpret_cast<const char*>(member.StaticName), member.StaticLength);
        const uint32_t n = FindSymbolByName(symbol.c_str(), LookupExact);
        if (!n) return false;
        v = {};
        v.StorageClass = StorageStatic;
        v.Where = GlobalSymbolRecord(n - 1)->Value;
        v.Type = member.Type;
        return true;
    }
    if (v.Flags & ValueComputed) {  // a structure known by its address
        v.StorageClass = StorageMemory;
        v.Where = v.Value;
    }
    if (v.StorageClass == StorageUnavailable && !HasValue(v)) {  // so is each member
        v.Type = member.Type;
        v.BitField = member.BitField;
        return true;
    }
    if (!HasLocation(v)) return false;
    v.Type = member.Type;
    MoveToMember(v, member.Offset, member.BitField);
    v.Flags = 0;
    return true;
}

void EvalPrimary(ExprValue& v) {
    v = PlainValue(0, TypeUnknown);
    const int c = static_cast<unsigned char>(*Cur);
    const int next = c ? static_cast<unsigned char>(Cur[1]) : 0;   // never past the text's end
    const char* end = nullptr;
    const int row = RegisterPrimary(Cur, end);
    if (row >= 0) {
        Cur = end;
        v.StorageClass = StorageRegister;
        v.Where = static_cast<uint32_t>(RegisterTable[row].ImageWord);
        v.Type = TypeUInt;
        v.Value = RegisterImage[v.Where];
        return;
    }
    if (c == '\'') {
        ++Cur;
        return ReadCharConstant(v);
    }
    if (c == '0' && (next == 'X' || next == 'x')) {
        Cur += 2;
        return CMode() ? ReadCConstant(v, 16) : ReadNumber(v, 16);
    }
    if (!CMode()) {
        switch (c) {
        case '$': ++Cur; return ReadNumber(v, 16);
        case '@': ++Cur; return ReadNumber(v, 2);
        case '\\': ++Cur; return ReadNumber(v, 8);
        case '.': ++Cur; return LineRefPrimary(v);
        default: break;
        }
        if (c == '_' && IsDigit(next)) {
            ++Cur;
            return ReadNumber(v, 10);
        }
        if (c == '?' && IsDigit(next)) {
            ++Cur;
            ExprValue n{};
            ReadNumber(n, 10);
            if (!Failed()) v = PlainValue(ReadStackWord(static_cast<int>(n.Value)), TypeUnknown);
            return;
        }
        if (IsDigit(c)) return ReadNumber(v, ArgParseState.Radix);
    } else if (IsDigit(c) || (c == '.' && IsDigit(next))) {
        // "0" starts an octal integer, but "0.5" and "09e1" are decimal.
        return ReadCConstant(v, c == '0' ? 8 : 10);
    }
    if (EndsToken(c) || c == '?' || c == '#' || c == '"' || c == '$' || c == '@' || c == '\\') return Fail();
    NamePrimary(v);
}

void EvalPrec(ExprValue& v, uint32_t p) {
    if (Failed()) return;
    SkipBlanksAndTabs();
    const int c = static_cast<unsigned char>(*Cur);
    if (c == '#' || c == '%' || c == ')' || c == ',' || c == '"') return Fail();
    if (std::strchr("!&(*+-~", c) && c != 0) {
        ++Cur;
        PrefixOperator(v, c, p);
    } else if (!CMode() && MatchWordAt("VAL(", Cur)) {
        Cur += 4;
        const uint16_t savedMode = Evaluator.Mode;
        Evaluator.Mode = EvalModeC;
        EvalPrec(v, PrecParenClose);
        Evaluator.Mode = savedMode;
        if (Failed()) return;
        SkipBlanksAndTabs();
        if (*Cur != ')' || !(v.Flags & ValuePlain)) return Fail();
        ++Cur;
        // A command argument is 32 bits: a floating or 8-byte value passes
        // only when it is a whole number that fits.
        if (IsWideOrFloating(v)) {
            const ArithKind kind = ArithKindOf(v.Type);
            uint64_t whole = Integer64Of(v);
            if (IsFloatingKind(kind)) {
                const double real = RealOf(v);
                if (!FitsInteger(real, 8, false) || real != static_cast<double>(static_cast<int64_t>(real))) return Fail();
                whole = static_cast<uint64_t>(static_cast<int64_t>(real));
            }
            const int64_t signedWhole = static_cast<int64_t>(whole);
            const bool fits = kind == ArithULong64 ? whole <= 0xFFFFFFFFu : signedWhole >= INT32_MIN && signedWhole <= int64_t{0xFFFFFFFF};
            if (!fits) return Fail();
            v.Value = static_cast<uint32_t>(whole);
        }
        v = PlainValue(v.Value, TypeUnknown);
    } else if (CMode() && MatchWordAt("SIZEOF", Cur) &&
               (static_cast<unsigned char>(Cur[6]) <= ' ' || Cur[6] == '(')) {
        Cur += 6;
        SizeofOperator(v);
    } else {
        EvalPrimary(v);
    }
    const uint32_t saved = v.Precedence;
    v.Precedence = p;
    for (;;) {
        SkipBlanksAndTabs();
        if (ArgParseState.ErrorFlag == EvalFunctionValue && *Cur == '(') ArgParseState.ErrorFlag = 0;
        if (Failed()) break;
        if (*Cur == 0) {
            if (p >= 1 && p <= PrecParenClose) Fail();  // a missing ")" or "]"
            break;
        }
        const OperatorRow* op = FindOperator();
        if (!op) {
            Fail();
            break;
        }
        // Assignments and the conditional operator group from the right.
        const bool rightGrouping = op->Precedence == PrecAssign || op->Precedence == PrecCond;
        if (rightGrouping ? op->Precedence < p : op->Precedence <= p) break;
        if (op->Id == OpParenClose || op->Id == OpIndexClose) {
            if (p == 0) break;  // an unmatched bracket ends a numeric argument
            Fail();
            break;
        }
        Cur += std::strlen(op->Text);
        if (op->Precedence == PrecAssign) {
            if (!CMode()) {
                Fail();
                break;
            }
            Assignment(v, *op);
            continue;
        }
        if (op->Id == OpCond) {
            if (!CMode()) {
                Fail();
                break;
            }
            Conditional(v);
            continue;
        }
        if (op->Precedence == PrecPostfix) {
            PostfixOperator(v, *op);
            continue;
        }
        ExprValue right{};
        EvalPrec(right, op->Precedence);
        if (Failed()) break;
        if (CMode()) {
            CCombine(op->Id, v, right);
        } else {
            v = PlainValue(NumericCombine(op->Id, v.Value, right.Value), TypeUnknown);
        }
    }
    v.Precedence = saved;
}

int ParseTypeName(ExprValue& out, const char*& text, int) {
    const char* p = text;
    auto word = [&](const char* w) {
        const char* q = p;
        while (*q == ' ' || *q == '\t') ++q;
        size_t n = std::strlen(w);
        for (size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(q[i])) != w[i]) return false;
        const int after = static_cast<unsigned char>(q[n]);
        if (std::isalnum(after) || after == '_') return false;
        p = q + n;
        return true;
    };
    uint32_t type = TypeUnknown;
    bool isUnsigned = false, isShort = false, modifier = false;
    int longs = 0;   // one "long" changes nothing; "long long" is the 8-byte integer
    for (;;) {
        if (word("unsigned")) isUnsigned = modifier = true;
        else if (word("long")) ++longs, modifier = true;
        else if (word("signed") || word("register")) modifier = true;
        else if (word("short")) isShort = modifier = true;
        else break;
    }
    if (modifier) {
        if (word("char")) type = BasicType(isUnsigned ? BaseUChar : BaseChar);
        else {
            word("int");
            type = BasicType(longs >= 2 ? (isUnsigned ? BaseULong64 : BaseLong64)
                             : isShort  ? (isUnsigned ? BaseUShort : BaseShort)
                                        : (isUnsigned ? BaseUInt : BaseInt));
        }
    } else {
        struct Row {
            const char* Word;
            BaseType Base;
        };
        static constexpr Row Basics[] = {
            {"void", BaseVoid}, {"char", BaseChar}, {"int", BaseInt}, {"float", BaseFloat},
            {"double", BaseDouble}, {"uchar", BaseUChar}, {"uint", BaseUInt}, {"ulong", BaseUInt},
        };
        for (const Row& r : Basics)
            if (word(r.Word)) {
                type = BasicType(r.Base);
                break;
            }
        if (type == TypeUnknown) {
            const bool isEnum = word("enum");
            if (!isEnum && !word("struct") && !word("union")) return 0;
            while (*p == ' ' || *p == '\t') ++p;
            const std::string tag = ReadName(p);
            type = tag.empty() ? 0 : isEnum ? FindEnumByTag(tag.c_str()) : FindStructByTag(tag.c_str());
            if (!type) return 0;
        }
    }
    for (;;) {
        while (*p == ' ' || *p == '\t') ++p;
        if (*p != '*') break;
        ++p;
        type = PointerTo(type);
        if (Failed()) return 0;
    }
    uint32_t dims[8];
    int dimCount = 0;
    while (*p == '[' && dimCount < 8) {
        ++p;
        uint32_t n = 0;
        int radix = 10;
        if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
            radix = 16;
            p += 2;
        }
        while (DigitValue(static_cast<unsigned char>(*p)) < radix) n = n * radix + DigitValue(*p++);
        if (*p != ']' || (n == 0 && dimCount > 0)) return 0;
        ++p;
        dims[dimCount++] = n;
        while (*p == ' ' || *p == '\t') ++p;
    }
    while (*p == ' ' || *p == '\t') ++p;
    if (*p != ')') return 0;
    for (int i = dimCount - 1; i >= 0; --i) {
        uint8_t bytes[16] = {TypeArrayRec};
        const uint32_t size = TypeVariant == TypeVariantDwarf ? dims[i] : dims[i] * TypeSize(type);
        uint32_t length = 1 + EncodeBitSize(bytes + 1, size);
        bytes[length++] = TypeRefMark;
        for (int b = 0; b < 4; ++b) bytes[length++] = static_cast<uint8_t>(type >> (8 * b));
        type = MakeTypeRecord(bytes, length);
        if (!type) {
            Fail(EvalTypeStoreFull);
            return 0;
        }
    }
    out.Type = type;
    text = p + 1;
    return 1;
}

int ParseLineRef(const char*& text, uint32_t& line) {
    const char* p = text;
    LineRefFile[0] = 0;
    line = 0;
    auto decimal = [&](uint32_t& value) {
        if (!IsDigit(*p)) return false;
        value = 0;
        while (IsDigit(*p)) value = value * 10 + static_cast<uint32_t>(*p++ - '0');
        return true;
    };
    // A file name and ":" and a line.
    for (const char* q = p; *q && *q != ' ' && *q != '\t' && *q != ','; ++q) {
        if (q[0] == ':' && q[1] == ':') {
            ++q;
            continue;
        }
        if (*q == ':') {
            const size_t n = static_cast<size_t>(q - p);
            if (n == 0 || n >= sizeof LineRefFile) return 1;
            std::memcpy(LineRefFile, p, n);
            LineRefFile[n] = 0;
            p = q + 1;
            if (!decimal(line)) return 1;
            text = p;
            return 0;
        }
    }
    // A line of the default source file.
    if (IsDigit(*p)) {
        decimal(line);
        std::strncpy(LineRefFile, DefaultSourceName, sizeof LineRefFile - 1);
        LineRefFile[sizeof LineRefFile - 1] = 0;
        text = p;
        return 0;
    }
    // A function name (or nothing: the PC) and an optional "+n" or "-n".
    uint32_t address = RegPc();
    const std::string name = ReadName(p);
    if (!name.empty()) {
        if (const uint32_t n = FindSymbolByName(name.c_str(), LookupCName))
            address = GlobalSymbolRecord(n - 1)->Value;
        else if (!StaticFunctionAddress(name.c_str(), address))
            return 1;
    }
    int32_t delta = 0;
    if (*p == '+' || *p == '-') {
        const bool minus = *p++ == '-';
        uint32_t count = 0;
        if (!decimal(count)) return 1;
        delta = minus ? -static_cast<int32_t>(count) : static_cast<int32_t>(count);
    }
    uint32_t found = 0;
    const char* file = LineOfAddress(address, found);
    if (!file) return 1;
    std::strncpy(LineRefFile, file, sizeof LineRefFile - 1);
    LineRefFile[sizeof LineRefFile - 1] = 0;
    line = static_cast<uint32_t>(static_cast<int32_t>(found) + delta);
    text = p;
    return 0;
}

uint32_t LineRefToAddr() {
    uint32_t line = 0;
    if (ParseLineRef(Cur, line)) {
        Fail();
        return 0;
    }
    if (line == 0) line = 1;
    // The lookup answers the line it found at or after the one asked for.
    uint32_t address = 0;
    const int32_t found = AddressOfLine(LineRefFile, line, address);
    if (found < 0 || found == LineNotFound) {
        Fail();
        return 0;
    }
    return address;
}

uint32_t EvalNumber(const char** text) {
    if (Failed()) return 0;
    const EvaluatorRec saved = Evaluator;
    const TextCopy copy(*text);
    Evaluator.Mode = EvalModeNumeric;
    Evaluator.ScopeAddress = RegPc();
    Cur = copy.Text.c_str();
    ExprValue v{};
    EvalPrec(v, 0);
    *text = copy.Map(Cur);
    Evaluator = saved;
    return Failed() ? 0 : v.Value;
}

uint16_t EvalExpression(ExprValue& result, uint32_t scope, const char* text, int assignments) {
    const EvaluatorRec saved = Evaluator;
    // DEF text macros are replaced before the expression is parsed.
    const TextCopy copy(ExpandMacros(text));
    ArgParseState.ErrorFlag = 0;
    Evaluator.Mode = assignments ? EvalModeAssign : EvalModeC;
    Evaluator.ScopeAddress = scope;
    Cur = copy.Text.c_str();
    result = {};
    EvalPrec(result, 0);
    SkipBlanksAndTabs();
    if (!Failed() && *Cur) Fail();  // an unmatched ")" or "]"
    LoadValue(result);
    const uint16_t error = ArgParseState.ErrorFlag;
    const uint32_t varStart = Evaluator.VarStart, varLength = Evaluator.VarLength;
    Evaluator = saved;
    Evaluator.Mode = EvalModeNumeric;
    Evaluator.VarStart = varStart;
    Evaluator.VarLength = varLength;
    return error;
}

void ResetEvaluator() {
    Evaluator = EvaluatorRec{};
    std::memset(LineRefFile, 0, sizeof LineRefFile);
}

uint16_t MessageOfEvalError(uint16_t error) {
    switch (error) {
    case EvalTypeStoreFull: return MsgDebugInfoFull;
    case EvalSideEffect: return MsgSideEffect;
    case EvalUnknownName: return MsgNoVariable;
    case EvalFunctionCall: return MsgFunctionCall;
    case EvalFloatingOperand: return MsgFloatingOperand;
    default: return MsgExpressionError;
    }
}
