/*
 * Evaluates command arguments and C expressions by precedence climbing over a private copy of the
 * text. EvalNumber (numeric mode, 32 bits) and EvalExpression (C mode) set up the global Evaluator
 * and call EvalPrec, which reads one operand through PrefixOperator or EvalPrimary, then folds in
 * operators while they bind tighter than the level it was given, calling itself for right
 * operands. The parsing functions share the read position Cur and ArgParseState.ErrorFlag, where
 * the first failure is kept and ends the parse. Both entry points save Evaluator and put it back,
 * so that one evaluation can run inside another.
 */
#include "proginfo/evaluator.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/interpreterstate.h"
#include "base/parsestate.h"
#include "base/runstate.h"
#include "base/strings.h"
#include "proginfo/evaloperators.h"
#include "proginfo/evalwide.h"
#include "proginfo/modules.h"
#include "proginfo/scopes.h"
#include "proginfo/symbols.h"
#include "proginfo/types.h"
#include "proginfo/valuedisplay.h"
#include "proginfo/varlists.h"
#include "resources/messages.h"
#include "target/memaccess.h"
#include "target/registers.h"
#include "target/unwinder.h"

// State of the evaluation in progress: read position, mode, scope address and the range of the
// last variable found. The entry points save and restore the record as a whole, so a result that
// must outlive the restore has to be carried over by hand, as EvalExpression does with VarStart
// and VarLength.
EvaluatorRec Evaluator;
// File name of the last source reference, at most 255 characters and a zero. ParseLineRef empties
// and refills it and LineRefToAddr reads it right after, so it holds only until the next reference
// is parsed.
char LineRefFile[256];

using namespace eval;

namespace {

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

// A reference, not a copy: moving Cur moves Evaluator.Text. Restoring Evaluator therefore brings
// back the outer read position too, and whoever still needs the current one must take it before
// the restore.
const char*& Cur = Evaluator.Text;


void SkipBlanksAndTabs() {
    while (*Cur == ' ' || *Cur == '\t') ++Cur;
}

int Upper(int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// Letters count on past 9 whatever the radix, so the caller compares with its own radix: "F" is 15
// and "G" 16, which ends a hexadecimal number. 99 lies above anything a letter gives and stands
// for all other characters, the terminating zero included.
int DigitValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    return 99;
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
        // Before the first digit an "_" falls through to DigitValue and ends the number; after it,
        // "1_0" in radix 2 reads as 2.
        if (c == '_' && digits > 0 && (radix == 16 || radix == 2)) continue;
        const int d = DigitValue(c);
        if (d >= static_cast<int>(radix)) break;
        // Worked out in 64 bits so that a carry out of 32 shows: 0xFFFFFFFF followed by another
        // digit 0 gives 0xFFFFFFFF0, which sets wrapped and leaves 0xFFFFFFF0 in value.
        const uint64_t next = uint64_t{value} * radix + static_cast<uint32_t>(d);
        wrapped |= next > 0xFFFFFFFFu;
        value = static_cast<uint32_t>(next);
        // Tested before the multiplication, because whole would wrap unseen. For
        // 18446744073709551616 the last digit 6 sets the limit (UINT64_MAX - 6) / 10 =
        // 1844674407370955160, and the 1844674407370955161 read so far is above it.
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
    // A bare constant keeps TypeUnknown, by which later steps tell it from a typed operand; the
    // unary minus, for example, makes it an int.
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
    // 'AB' becomes 0x41 and then 0x4142. With more than four characters the first ones are shifted
    // out, and an empty constant gives 0.
    uint32_t value = 0;
    for (;;) {
        // An escape's digits wrap at 32 bits, however many there are.
        uint32_t c = static_cast<unsigned char>(*Cur);
        if (c == 0) return Fail();
        ++Cur;
        if (c == '\'') break;
        if (c == '\\') {
            const int e = static_cast<unsigned char>(*Cur);
            // A backslash at the end of the text goes round once more, where the terminating zero
            // is met and fails. The test also keeps strchr below from matching the zero that ends
            // Letters.
            if (e == 0) continue;
            ++Cur;
            static constexpr char Letters[] = "abtnvfr";  // 7 .. 13
            if (const char* at = std::strchr(Letters, e)) {
                // The letters stand in the order of their codes, so the index is the distance from
                // 7: "n" has index 3 and gives 10.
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
        // Just the low 8 bits of an escape are kept, so '\x141' adds 0x41.
        value = (value << 8) | static_cast<uint8_t>(c);
    }
    v = PlainValue(value, TypeUnknown);
}

// Serves two callers: ReadName stops a name at these characters, and EvalPrimary refuses an
// operand that starts with one. A character added here changes both.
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
        // The list is taken only when its closing ">" is reached. In "Map<int,Pair<a,b>>::size"
        // depth goes 1, 2, 1, 0, and reading goes on with "::size". Otherwise p stays at the "<",
        // which then ends the token as an operator.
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
        // Both bytes of a double-byte character are stepped over together, since the second may
        // have the code of an operator character and would cut the name short.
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
        // Both names must end together, so that "_R1" does not match R10, nor "_R10" R1. Only the
        // typed name is raised to upper case, so the names in the table have to be upper case
        // already.
        if (i == name.size() && !r[i]) {
            end = q;
            return row;
        }
    }
    for (const RegisterAliasRow& a : RegisterAliasTable) {
        if (!a.Text) break;
        if (name.size() == 2 && Upper(name[0]) == Upper(a.Text[0]) && Upper(name[1]) == Upper(a.Text[1])) {
            end = q;
            // An alias gives its Number as the row of RegisterTable, in the same terms as the row
            // returned above.
            return a.Number;
        }
    }
    return -1;
}

// C's integer suffixes after the digits of a constant: "u" makes it
// unsigned, "l" an int (long has 32 bits here), "ll" a long long, in either
// order and case. A constant too big for 32 bits is a long long already
// (ReadNumber); one beyond a long long is an unsigned long long.
void ApplyIntegerSuffix(ExprValue& v) {
    bool isUnsigned = false, isLong = false, isLongLong = false;
    // Two rounds are enough for one "u" and one "l" or "ll" in either order, as in 5ull or 5LLU. A
    // letter too many stays in the text, where EvalPrec finds no operator and fails.
    for (int round = 0; round < 2; ++round) {
        if ((*Cur == 'u' || *Cur == 'U') && !isUnsigned) {
            isUnsigned = true;
            ++Cur;
        } else if ((*Cur == 'l' || *Cur == 'L') && !isLong && !isLongLong) {
            // Both letters need the same case: of "lL" the first is read as a single "l" and the
            // second is left over.
            isLongLong = Cur[1] == *Cur;
            isLong = !isLongLong;
            Cur += isLongLong ? 2 : 1;
        }
    }
    const ArithKind kind = ArithKindOf(v.Type);
    // ReadNumber may have made the constant 8 bytes wide already, and then its high word must be
    // kept whatever the suffix says.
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
    // An "e" counts as an exponent only with a digit behind it, after a sign if there is one. In
    // "2e" it does not, and the caller goes on to read the integer 2.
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
    // Cur moves only here, once the whole text has been converted, so that every return of false
    // above leaves it for ReadNumber.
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
    // Hexadecimal must not reach the floating reader, because "e" is a digit there: 0x1e5 is 485,
    // not 100000.
    if (radix != 16 && ReadFloatingConstant(v)) return;
    ReadNumber(v, radix);
    if (!Failed()) ApplyIntegerSuffix(v);
}

// Loads the variable found as scope record n (1-based) into v.
void FromScopeRecord(ExprValue& v, uint32_t n) { v = ScopeVariableValue(n); }

// A name in C mode: locals, statics and globals; false when none has it.
bool FindCVariable(const std::string& name, ExprValue& v) {
    // The scope asked for is searched first and the PC's scope second, unless both are the same
    // address. Within a round a local hides a static, and both hide a global, which is looked up
    // last.
    const uint32_t addresses[2] = {Evaluator.ScopeAddress, RegPc()};
    for (int i = 0; i < 2; ++i) {
        if (i == 1 && addresses[1] == addresses[0]) break;
        const uint32_t at = addresses[i];
        if (uint32_t n = FindLocalByName(name.c_str(), at)) {
            FromScopeRecord(v, n);
            // In argument mode a nonzero register in ArgumentPlace replaces the place the record
            // gives. This has to follow FromScopeRecord, which overwrites all of v.
            if (ScopeArgumentMode && ArgumentPlace.Register) {
                v.StorageClass = StorageRegister;
                v.Where = ArgumentPlace.Register;
            }
            // The lookup leaves the variable's address range in ScopeTable. It is copied at once,
            // since a later lookup may overwrite it.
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
        // A global brings no range of its own; it gets that of the function around the PC, or 0
        // and 0 when there is none.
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

// Resolves a name according to the mode. Numeric mode gives a bare 32-bit value and lets symbols
// win over digits: in radix 16 a symbol ABC hides the number ABC, which can still be written 0ABC
// or $ABC. C mode gives a variable with its place, type and loaded value, or else an enumerator.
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
        // Something of size 0, such as a function, has no value to load. EvalPrec takes back
        // exactly this error when a "(" follows, so that "f(1)" is reported as a function call
        // instead.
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

// Compares without regard to the case of the text, but word itself must be upper case. A text
// shorter than word differs at its terminating zero, so nothing beyond that is read.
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
        // A type name is tried first. When there is none and no error was set, Cur still stands at
        // the "(" and the parentheses are read as part of an operand.
        if (ParseTypeName(cast, p, 0)) {
            Cur = p;
            v = PlainValue(TypeSize(cast.Type), TypeUInt);
            return;
        }
        if (Failed()) return;
    }
    ExprValue operand{};
    // The prefix level stops before binary operators, so SIZEOF x + 1 is the size of x, plus 1.
    EvalPrec(operand, PrecPrefix);
    if (Failed()) return;
    v = PlainValue(operand.Type == TypeUnknown ? 2 : TypeSize(operand.Type), TypeUInt);
}

// An assignment target must be a located, storable variable.
bool CheckAssignable(const ExprValue& v) {
    if (Evaluator.Mode != EvalModeAssign) {
        // In C mode the target may be fine and only the leave to assign missing, which has its own
        // message; numeric mode has no assignments at all.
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
    // A literal is stored directly only when it stands alone. For "1.5+x" the number ends at the
    // "+", Cur has not moved, and the whole text is evaluated as an expression below.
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

// Handles "=", the compound assignments and the postfix "++" and "--", with v as the target on the
// left. EvalPrec has already stepped over the operator. The target is checked before the right
// side is evaluated, so nothing to the right is read for a target that cannot be stored into.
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
        // The result is the value before the step. Without its storage class it no longer stands
        // for the variable and is a value only.
        old.StorageClass = StorageNone;
        v = old;
        return;
    }
    ExprValue right{};
    // Reading the right side at the level of assignment itself lets a further "=" join it: "a = b
    // = 3" stores 3 into b first and then into a.
    EvalPrec(right, PrecAssign);
    if (Failed()) return;
    if (op.Id == OpAssign) {
        LoadValue(right);
        if (!HasValue(right)) return Fail();
        return StoreInto(v, right);
    }
    // Combined in a copy, because CCombine writes its result over its first operand while
    // StoreInto still needs the target's place and type in v.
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
    // At this level another "?" still joins, so "a ? b : c ? d : e" groups from the right, while a
    // comma, an assignment or a closing bracket ends the part.
    EvalPrec(otherwise, PrecCond);
    if (Failed()) return;
    // Parsing the part after the ":" is the only way to learn where the whole conditional ends, so
    // this place is kept for both outcomes.
    const char* after = Cur;
    if (condition) {
        *colon = 0;  // our own copy of the text
        Cur = thenPart;
        ExprValue chosen{};
        // One below the comma, so that commas belong to this part, yet above PrecParenClose, so
        // that EvalPrec does not take the hidden ":" for the end of a text with a missing bracket.
        EvalPrec(chosen, PrecComma - 1);
        // Has to be read while the ":" is still a zero. The ":" is put back before the error
        // checks, so that the text is whole again on every way out.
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

// Applies the prefix operator c, which EvalPrec has already stepped over; p is the level of that
// EvalPrec call, not of the operand. The operand itself is read by calling EvalPrec again.
void PrefixOperator(ExprValue& v, int c, uint32_t p) {
    if (c == '(') {
        const char* q = Cur;
        ExprValue cast{};
        if (ParseTypeName(cast, q, 0)) {
            Cur = q;
            // The cast level takes in prefix and postfix operators but no binary ones: (char)a*b
            // converts a and then multiplies.
            EvalPrec(v, PrecCast);
            if (!Failed()) ApplyCast(v, cast.Type);
            return;
        }
        if (Failed()) return;
        // At the level of ")" the inner call stops in front of the bracket without consuming it,
        // so it is checked and skipped here.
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
    // "~" and "+" are accepted at the start of an expression, a bracket or the right side of an
    // assignment, but not as an operand of a tighter operator: "1 | ~2" arrives with p = 40 and
    // fails, "1 | (~2)" passes.
    if ((c == '~' || c == '+') && p > PrecAssign) return Fail();
    if (c == '&' && !CMode()) return Fail();
    EvalPrec(v, PrecPrefix);
    if (Failed()) return;
    if (!CMode()) {
        switch (c) {
        case '!': v.Value = !v.Value; break;
        case '-': v.Value = 0u - v.Value; break;
        case '~': v.Value = ~v.Value; break;
        // Numeric values carry no type, so "*" reads one word of target memory at the value taken
        // as an address.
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
        // Each kind is worked out in its own width. Negating 1 as a long long must reach the high
        // word and give 0xFFFFFFFFFFFFFFFF, which the 32-bit case at the end would lose.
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
        // A value in a register or a constant has no memory address to give.
        if (!HasLocation(v) || v.StorageClass == StorageRegister || v.StorageClass == StorageConstant) return Fail();
        uint32_t registerValue = 0;
        bool isRegister = false;
        const uint32_t address = ValueAddress(v, registerValue, isRegister);
        const uint32_t type = PointerTo(v.Type);
        // PointerTo may have had to make a type record and fails when the store is full; v is left
        // alone in that case.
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

// Applies "[", ".", "->" or "(" after an operand. Apart from the call, which is refused, each
// narrows v to an element or member and loads it, so EvalPrec's loop works through "a[1].b->c"
// from left to right.
void PostfixOperator(ExprValue& v, const OperatorRow& op) {
    if (!CMode()) return Fail();
    if (op.Id == OpIndex) {
        ExprValue index{};
        // Inside the index a "]" has precedence 5 and ends the inner loop, since 5 <= 5. A stray
        // ")" has 10, does not end it and fails there.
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
    // "->" needs a pointer and follows it first, so that FindMember finds a structure in v in both
    // cases.
    if (op.Id == OpArrow) {
        if (!IsPointerType(v.Type) || !Dereference(v, 0)) return Fail();
    } else if (!IsStructType(v.Type)) {
        return Fail();
    }
    if (!FindMember(v, member.c_str())) return Fail();
    LoadValue(v);
}

// Leaves Cur where it is, because the operator found may belong to an outer level. EvalPrec steps
// over its text only after accepting it. Null means that no operator stands here.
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
    // Cur points into this string during the evaluation, so the copy has to live until Evaluator
    // is restored.
    std::string Text;
    const char* Origin;
    explicit TextCopy(const char* text) : Text(text), Origin(text) {}
    // Offset 3 in the copy is offset 3 in the caller's text. This needs a copy made from that very
    // text, so EvalExpression, which copies the text with its macros expanded, does not use it.
    const char* Map(const char* at) const { return Origin + (at - Text.c_str()); }
};

}  // namespace

// Reads one operand without any operator. The order of the tests matters: registers come before
// everything else starting with "_", then marked numbers, and names last, as they take whatever is
// left.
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
        // The image word serves both as the place for a later store and as the index of the
        // present value, so a register operand needs no separate load.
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
        // "_10" is decimal whatever the default radix. Register names such as "_R1" were already
        // taken above.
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

// Reads an operand and all operators binding tighter than p into v. For "2+3*4" at level 0, v is 2
// and "+" (100) is accepted; the call for its right side at level 100 reads 3, accepts "*" (110)
// and returns 12; the result is 14. Level 0 is a whole text, and 5 and 10 are the insides of
// brackets. On an error v holds nothing usable.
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
        // Switches to C mode for the text in the parentheses only. The mode is put back before the
        // error check, so that a failure does not leave C mode on for the rest of the argument.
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
                // The range test must come first, because converting a double too big for 64 bits
                // is undefined. VAL(3.0) passes as 3, VAL(2.5) fails.
                if (!FitsInteger(real, 8, false) || real != static_cast<double>(static_cast<int64_t>(real))) return Fail();
                whole = static_cast<uint64_t>(static_cast<int64_t>(real));
            }
            const int64_t signedWhole = static_cast<int64_t>(whole);
            // Accepts what fits 32 bits as signed or unsigned: -1 and 4294967295 both give
            // 0xFFFFFFFF. An unsigned long long is tested on its own, since 0xFFFFFFFFFFFFFFFF
            // would look like -1 here and pass.
            const bool fits = kind == ArithULong64 ? whole <= 0xFFFFFFFFu : signedWhole >= INT32_MIN && signedWhole <= int64_t{0xFFFFFFFF};
            if (!fits) return Fail();
            v.Value = static_cast<uint32_t>(whole);
        }
        v = PlainValue(v.Value, TypeUnknown);
    } else if (CMode() && MatchWordAt("SIZEOF", Cur) &&
               (static_cast<unsigned char>(Cur[6]) <= ' ' || Cur[6] == '(')) {
        // The word counts only before a blank, the end or a "(", so a variable called sizeofs is
        // still read as a name.
        Cur += 6;
        SizeofOperator(v);
    } else {
        EvalPrimary(v);
    }
    const uint32_t saved = v.Precedence;
    v.Precedence = p;
    for (;;) {
        SkipBlanksAndTabs();
        // Fail keeps the first error, so the one for a function used as a value must be cleared
        // before PostfixOperator can report the call.
        if (ArgParseState.ErrorFlag == EvalFunctionValue && *Cur == '(') ArgParseState.ErrorFlag = 0;
        if (Failed()) break;
        if (*Cur == 0) {
            // Only the levels of an open bracket object to the end of the text. In "(1+2" the call
            // for the 2, at level 100, ends quietly, and the one at level 10 then fails.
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
        // At equal precedence left grouping stops and right grouping goes on: "10-4-3" reads 4
        // alone as the right side, gets 6 and then 3.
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
        // The right side takes in whatever binds tighter than this operator and stops at one of
        // its own level, which the loop here picks up next.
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

// Reads a type name up to and including its ")", starting after the "(". It returns 1 and moves
// text on success. On 0 text is unchanged, and the caller must check Failed(): without an error
// this was simply no type name and can be read as an expression; with one, no type record could be
// made.
int ParseTypeName(ExprValue& out, const char*& text, int) {
    const char* p = text;
    // Moves p only when the whole word matches, in either case, so failed tries can follow one
    // another. The check of the next character keeps "int" from matching the start of "integer".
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
            // The "int" after a modifier is optional, hence the ignored result: "unsigned" and
            // "unsigned int" are the same type.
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
        // One step for each star, so "char**" becomes a pointer to a pointer to char.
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
        // Only the first dimension may be empty or 0, as in "char[][4]". A ninth "[" is not read
        // and fails at the test for ")" below.
        if (*p != ']' || (n == 0 && dimCount > 0)) return 0;
        ++p;
        dims[dimCount++] = n;
        while (*p == ' ' || *p == '\t') ++p;
    }
    while (*p == ' ' || *p == '\t') ++p;
    if (*p != ')') return 0;
    // Built from the last dimension outwards, as each array record refers to its element type:
    // char[2][3] first makes an array of 3 chars and then one of 2 such arrays.
    for (int i = dimCount - 1; i >= 0; --i) {
        uint8_t bytes[16] = {TypeArrayRec};
        // The DWARF variant records the number of elements, the other the size in bytes: for
        // char[2][3] that is 3 and then 2 with DWARF, else 3 and then 2 * 3 = 6.
        const uint32_t size = TypeVariant == TypeVariantDwarf ? dims[i] : dims[i] * TypeSize(type);
        // The mark and the type number behind the size take 5 bytes, which leaves the encoded size
        // at most 10 of the 16.
        uint32_t length = 1 + EncodeBitSize(bytes + 1, size);
        bytes[length++] = TypeRefMark;
        for (int b = 0; b < 4; ++b) bytes[length++] = static_cast<uint8_t>(type >> (8 * b));
        type = MakeTypeRecord(bytes, length);
        if (!type) {
            Fail(EvalTypeStoreFull);
            return 0;
        }
    }
    // Only Type is written; the other fields of out stay as the caller set them.
    out.Type = type;
    text = p + 1;
    return 1;
}

// Reads "file:line", a line of the default source, or a function name with an optional offset in
// lines, and fills LineRefFile and line. It returns 0 on success and 1 on failure, and text moves
// only on success.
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
        // A "::" belongs to a C++ name, so both colons are passed over and "Foo::bar+2" gets to
        // the function form below.
        if (q[0] == ':' && q[1] == ':') {
            ++q;
            continue;
        }
        if (*q == ':') {
            const size_t n = static_cast<size_t>(q - p);
            // A name that would not fit with its terminating zero is refused rather than cut, as a
            // cut one could name another file.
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

// Turns the source reference at Cur into a code address and moves Cur past it. On failure it sets
// the error and returns 0, so the caller has to look at the error and not at the address.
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
    // Both a negative answer and LineNotFound mean that there is no code for the line; address is
    // used only past this test.
    if (found < 0 || found == LineNotFound) {
        Fail();
        return 0;
    }
    return address;
}

// Reads one numeric argument at *text and moves *text past it. An earlier error makes it return 0
// at once and is not cleared, so a caller can read several arguments in a row and check once at
// the end.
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
    // Comes after Map, because the restore also sets Cur back to the outer text.
    Evaluator = saved;
    return Failed() ? 0 : v.Value;
}

// Evaluates a whole C expression for the code address scope and returns the error, 0 for none.
// Unlike EvalNumber it clears an earlier error first and must use up the entire text. Side effects
// such as "x = 1" are allowed only with assignments nonzero.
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
    // Taken out before the restore, since the caller needs the range of the variable. With several
    // variables, as in "a+b", it is that of the one looked up last.
    const uint32_t varStart = Evaluator.VarStart, varLength = Evaluator.VarLength;
    Evaluator = saved;
    // Numeric mode is set whatever mode was saved.
    Evaluator.Mode = EvalModeNumeric;
    Evaluator.VarStart = varStart;
    Evaluator.VarLength = varLength;
    return error;
}

// Also resets Cur, which is part of the record, so a text has to be set before anything is parsed
// again.
void ResetEvaluator() {
    Evaluator = EvaluatorRec{};
    std::memset(LineRefFile, 0, sizeof LineRefFile);
}

// Maps an evaluator error to the message shown for it. Errors without a case of their own, among
// them the syntax error and a function used as a value, share the general one.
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
