// The expression evaluator: one precedence-climbing parser for two languages.
//
// Numeric mode (EvalNumber) serves command arguments: numbers in several
// radices ("$" hexadecimal, "@" binary, "\" octal, "_" followed by a digit
// decimal, "0X" hexadecimal, 'c' character constants, plain digits in the
// default radix), registers ("_R5", "_sp"), "__ERR__" and "__RUN__", stack
// words ("?n"), source references (".file:line", ".function+n"), symbols
// (a local of the PC's scope gives its address, else a global symbol's value;
// a name that is neither is a number in the default radix) and the operators
// "," "||" "&&" "|" "^" "&" "==" "!=" "<" "<=" ">" ">=" (unsigned) "<<" ">>"
// "+" "-" "*" "/" "%" (division unsigned, by zero 0) and the prefixes "!" "-"
// "+" "~" "*" (the 32-bit target word). "VAL(" starts a C expression.
//
// C mode (EvalExpression) evaluates against the debug information in the
// scope of a code address: locals, statics, globals, members, elements,
// pointers, casts (to enumerations too), SIZEOF, enumerators, C's integer
// constants with their "u", "l" and "ll" suffixes, floating constants ("1.5",
// ".5", "1e10", "2.5f") and, when allowed, assignments that write target
// memory and registers.
//
// Errors are left in the command's error word (ArgParseState.ErrorFlag):
// 1 syntax or type error, 0xFFFD a function used as a value, 0xFFFE an
// operator with side effects where assignments are not allowed, 0xFFFF no
// room for a type record the evaluator made, and in C mode 0xFFFC a name not
// found, 0xFFFB a function call, 0xFFFA a floating operand of an operator
// that takes none.
//
// The parser is proginfo/evaluator.cpp; the operands' types, loads and moves
// and the 32-bit operators proginfo/evaloperators.cpp; the floating and
// 8-byte operators and C's conversions proginfo/evalwide.cpp.
#pragma once
#include <cstdint>

// Storage classes of ExprValue (3 to 6 are the scope record kinds).
enum ExprStorage : uint8_t {
    StorageNone = 0, StorageStatic = 3, StorageFrame = 4, StorageRegister = 5, StorageMemory = 6,
    // A variable that has no place at the PC it is looked at from (optimised
    // code, or a slot its function's prologue has not written yet): shown
    // as "????", neither read nor written.
    StorageUnavailable = 1,
    // A value the compiler gave only as its bytes (a constant structure or
    // array, the debug information's copy kept in the store): read from
    // there (BaseRegister: the bytes' handle, Where: the offset in them),
    // never written, and at no address.
    StorageConstant = 7,
};
// ExprValue flags.
constexpr uint8_t ValuePlain = 0x80;     // Value holds a plain value
constexpr uint8_t ValueComputed = 0x40;  // Value holds a computed address ("&", pointer arithmetic)

// The value of one operand, and the result handed to callers. After the
// storage class and the flags, the six words have the layout of a scope
// record's words, so that a found variable is copied in field by field.
struct ExprValue {
    uint8_t StorageClass;   // ExprStorage
    uint8_t Flags;          // ValuePlain, ValueComputed; neither: located, not loaded yet
    uint32_t Where;         // address, frame offset or register number
    uint32_t Type;          // type number; all-ones for none
    uint32_t BitField;      // width << 8 | position; 0 for whole values
    uint32_t Precedence;    // working field of the parser
    uint32_t Value;         // the loaded value or computed address
    uint32_t BaseRegister;  // frame variables: base register + 1, 0 for the frame base;
                            // constants: the handle of their bytes
    // The upper 32 bits of a plain 8-byte value (long long, unsigned long
    // long, double); a float keeps its bits in Value alone.
    uint32_t ValueHigh;
};

// Error words. Beside the four the commands have always known, C mode says
// what it could not take: a name that is nothing the program has, a call of a
// function, and an operator that takes no floating operand.
enum EvalErrorCode : uint16_t {
    EvalSyntaxError = 1, EvalFunctionValue = 0xFFFD, EvalSideEffect = 0xFFFE, EvalTypeStoreFull = 0xFFFF,
    EvalUnknownName = 0xFFFC, EvalFunctionCall = 0xFFFB, EvalFloatingOperand = 0xFFFA,
};
// The numbered message that says why a C expression failed with `error`.
uint16_t MessageOfEvalError(uint16_t error);

// Evaluator modes.
enum EvalModeValue : uint16_t { EvalModeNumeric = 0, EvalModeC = 2, EvalModeAssign = 3 };

struct EvaluatorRec {
    uint16_t Mode;             // EvalModeValue
    const char* Text;          // the parse position
    uint32_t ScopeAddress;     // the code address whose locals are visible
    uint32_t VarStart, VarLength;  // code range of the last variable found
};
extern EvaluatorRec Evaluator;

// Evaluates the numeric argument at *text with the PC as scope address;
// advances *text past what it used. Errors go to the error word.
uint32_t EvalNumber(const char** text);

// Evaluates a C expression in the scope of `scope`: without side effects, or
// with assignments when `assignments` is non-zero. Fills result and returns
// the error word (0 on success). The whole text must be used.
uint16_t EvalExpression(ExprValue& result, uint32_t scope, const char* text, int assignments);

// The parser's core (reentrant) and its primaries, at Evaluator.Text.
void EvalPrec(ExprValue& value, uint32_t precedence);
void EvalPrimary(ExprValue& value);
// A type name of a cast or SIZEOF at text (after its "("), up to and past the
// closing ")": 1 and the type in out.Type, with text advanced; 0 when the text
// is no type name (text left). Evaluator-made types may fail with 0xFFFF.
int ParseTypeName(ExprValue& out, const char*& text, int flag);

// Source references: "file:line", a line of the default source file, or a
// function name with an optional "+n"/"-n". 0 on success with the file name
// in LineRefFile and the line in line; 1 on error.
int ParseLineRef(const char*& text, uint32_t& line);
extern char LineRefFile[256];
// The address of the source reference at the evaluator's text pointer.
uint32_t LineRefToAddr();

// Loads a located value (fetch mode of the value display) unless it holds
// one already.
void LoadValue(ExprValue& value);
// Moves a pointer or array value to its element `index` (not loaded); false
// for other types.
bool Dereference(ExprValue& value, uint32_t index);
// Moves a structure value to its member `name` (a member of an anonymous
// member included); false when there is none.
bool FindMember(ExprValue& value, const char* name);
// Moves a structure value to one of its members as the member walk gave it
// (NamedMembers, proginfo/types.h); false when it cannot be shown.
struct TypeMember;
bool MoveToMemberOf(ExprValue& value, const TypeMember& member);

// Start-up state: nothing being evaluated.
void ResetEvaluator();
