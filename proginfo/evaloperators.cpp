#include "proginfo/evaloperators.h"

#include <cstdint>
#include <string>

#include "proginfo/evalwide.h"
#include "proginfo/symbols.h"
#include "proginfo/valuedisplay.h"

namespace eval {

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
}  // namespace eval

using namespace eval;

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

