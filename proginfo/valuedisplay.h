// Value display and value stores: turns an evaluator value into text (the ?
// and VAL commands, watch, local and inspect lines, argument lists), loads a
// variable's value for the evaluator (fetch mode), stores values back into
// target memory and registers, and the page pause of long console listings.
#pragma once
#include <cstdint>

#include "proginfo/evaluator.h"

// Display modes of FormatValue.
enum FormatMode : int { FormatModeFull = 0, FormatModeCompact = 1, FormatModeFetch = 2 };

// What fetch mode leaves for the evaluator.
enum FetchKind : uint16_t { FetchNothing = 0, FetchInteger = 1, FetchPointer = 2 };
struct ValueFetchRec {
    uint32_t Value;
    uint16_t Kind;   // FetchKind
    uint32_t High;   // the upper word of an 8-byte value (long long, double)
};
extern ValueFetchRec ValueFetch;

// Expansion kinds of the first value shown (for the inspect window).
enum ExpansionKind : uint16_t { ExpandBasic = 1, ExpandPointer = 2, ExpandStruct = 3, ExpandArray = 4 };

struct ValueDisplayRec {
    uint16_t InlineList;        // 2 while a function's arguments are printed in one line
    // The first location shown since FirstShownValid was cleared.
    uint16_t FirstShownValid;
    uint32_t FirstShownAddress;
    uint16_t FirstShownIsRegister;
    uint32_t FirstShownRegister;
    // The first value shown: its kind, its member or element count and size.
    uint16_t ExpansionKind;
    uint32_t ExpansionCount;
    uint32_t ExpansionSize;
    ExprValue ExpansionValue;
    // Page pause of a console listing.
    uint32_t LinesListed;
    uint16_t ListingStopped;
};
extern ValueDisplayRec ValueDisplay;

// Type classes of the basic types.
enum TypeClass : int {
    ClassNone = 0, ClassVoid = 1, ClassChar = 2, ClassBool = 3, ClassShort = 4, ClassInt = 6,
    ClassLongLong = 7, ClassUChar = 8, ClassUShort = 10, ClassUInt = 12, ClassULongLong = 13,
    ClassFloat = 14, ClassDouble = 15,
};

// The value of variable record n (1-based) in the frame the last frame
// look-up found (FindFrameScope): its place at that frame's PC (a location
// list's entry; not available when none holds the PC), and at a function's
// first instruction its parameters in the registers they arrive in and its
// other frame slots not available.
ExprValue ScopeVariableValue(uint32_t n);
// Moves a located structure value to its member at byte `offset`; a
// structure held in registers takes the member from its own register's bits.
void MoveToMember(ExprValue& v, uint32_t offset, uint32_t bitField);

// Elements of one array that a full listing shows; a longer one (a damaged
// bound) ends with a note after them.
constexpr uint32_t MaxListedElements = 4096;

void FormatValue(ExprValue value, int mode);
// Compact mode in an inline list, else full mode.
void PrintValue(const ExprValue& value);
// The type prefix, the name, " = " and the value ("????" when not valid); ends
// the row. Returns 1 when the listing must stop.
int PrintValueLine(const ExprValue& value, const char* name, int unused, int valid);
// The parameters of the function whose block record is functionScope
// (1-based): "name=value" separated by ",", each through PrintValue (the
// caller sets the inline-list flag and the frame base).
void PrintFunctionArgs(uint32_t functionScope);
// The address of a located value; for a register variable 0, with the
// register's value and isRegister set.
uint32_t ValueAddress(const ExprValue& value, uint32_t& registerValue, bool& isRegister);
// Stores source's value into target's location: 0, or 1 when the target's
// type cannot be stored.
int StoreValue(const ExprValue& target, const ExprValue& source);
// Stores a floating value into a float or double target: 0, or 1.
int StoreFloatValue(const ExprValue& target, double value);
// The raw bytes of a located value (false for registers beyond one word).
bool ReadValueBytes(const ExprValue& value, uint8_t* bytes, uint32_t size);
bool WriteValueBytes(const ExprValue& target, const uint8_t* bytes, uint32_t size);

// Called before each line of a long console listing: 1 when it must stop.
int ListPause();
// Starts a new listing for ListPause.
void BeginListing();
// "?" one character, "*" any run: 0 no match, 1 exact, 2 through a wildcard
// (the empty pattern matches every name through a wildcard).
int WildcardMatch(const char* pattern, const char* name);
// A 16-bit value in decimal without leading zeros; returns the length.
int FormatUDecimal(char* buffer, uint16_t value);
// Splits the scope address off after the last top-level "," of text (the PC
// when none); the text is cut there.
uint32_t ParseScopeSuffix(char* text);

// The ? and VAL commands.
void CmdVAL();

// Start-up state of the value printer.
void ResetValueDisplay();
