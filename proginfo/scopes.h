// Scope records (functions, blocks, variables, labels) in source order, the
// code ranges they cover, and the searches that find a function, block or
// variable from a code address.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>
#include "proginfo/symstore.h"

enum ScopeKind : uint16_t {
    ScopeFunction = 1,   // outermost range (the DWARF readers put the unit here)
    ScopeBlock = 2,
    ScopeStatic = 3,     // static variable or label
    ScopeFrameVar = 4,
    ScopeRegisterVar = 5,
    ScopeOtherVar = 6,
    ScopeConstant = 7,   // a place of a location list only: the value itself (Where)
    ScopeConstantBytes = 8,   // the same: the value's bytes (Where: their handle, Extra: their number)
    ScopeEnd = 255       // closes a block
};

// One scope record, as the readers build it and the searches read it. The
// store keeps the records narrower (10 bytes; a function's or block's code
// range and link 12 more beside it, a static's address 4, the few records
// with wider fields 20):
// ScopeRecord gives a copy of a stored record, SetScopeRecord writes one back.
struct ScopeEntry {
    uint16_t Kind;
    uint16_t Spare;
    uint32_t Where;    // start address (all-ones: Length is a range list), address, frame offset or register
    uint32_t Type;
    uint32_t Length;   // code length, or the range list's handle
    uint32_t Link;     // functions: 1-based next function; blocks: 0-based next block of the function
    uint32_t Name;     // NameHandle
    uint32_t Extra;    // written by the readers
};
// A copy of a stored record, read as the record itself was: ScopeRecord(n)->Kind.
struct ScopeRecordCopy {
    ScopeEntry Entry;
    const ScopeEntry* operator->() const { return &Entry; }
    ScopeEntry operator*() const { return Entry; }
    // A held copy stands for the record where a pointer is asked for; a
    // temporary one does not, as its fields would not outlive it.
    operator const ScopeEntry*() const& { return &Entry; }
    operator const ScopeEntry*() const&& = delete;
};
constexpr uint32_t ScopeRecordSize = 10;
constexpr uint32_t ScopesPerPage = StorePageSize / ScopeRecordSize;
constexpr uint32_t RangeListMark = 0xFFFFFFFFu;

struct ScopeTableRec {
    uint32_t Count;
    uint16_t PageCount;
    uint16_t PageFill;          // 32768 after a reset
    uint32_t LastFunction;      // 1-based, for chaining
    uint32_t LastBlock;         // 1-based, cleared by a new function
    // Results of the last searches, shared with the evaluator and readers.
    uint32_t FoundStart, FoundLength;   // code range of the last function or block found
    uint32_t FirstBlockFound;           // 1-based first block found by the last block search
    uint32_t BlockSearchAddress;
    uint32_t LastFunctionFound;         // 1-based
};
extern ScopeTableRec ScopeTable;

// A code range: start and length, or start all-ones and length the handle of
// a chained list of pieces {start, end (exclusive), next handle}.
struct CodeRangeRec {
    uint32_t Start;
    uint32_t Length;
};
extern CodeRangeRec ProgramCodeRange;

// Where a parameter found in argument mode lives: a register (6 to 9), or 0
// and its offset in the caller's stack area.
struct ArgumentPlaceRec {
    uint16_t Register;
    uint32_t StackOffset;
};
extern ArgumentPlaceRec ArgumentPlace;
extern uint16_t ScopeArgumentMode;   // set while a frame's arguments are printed
extern uint32_t LocalFrameBase;      // frame base of local variables, set by the unwinder
// The registers as the frame whose locals are read sees them: null while
// that is the current frame (the register image itself), else the values
// the unwinder restored for a caller's frame (32 words).
extern const uint32_t* LocalFrameRegisters;
// Register n (0 to 31) of that frame; other image words from the image.
uint32_t LocalFrameRegister(uint32_t n);
// The frame the last frame look-up (FindFrameScope) found, as the variables
// read it: the PC its locations are chosen by (a caller's return address
// minus one), the stack pointer at its function's entry when it is stopped
// at the function's first instruction (0 otherwise: its prologue has run),
// and its registers as the unwinder restored them (null: the image).
extern uint32_t FrameScopePc;
extern uint32_t FrameScopeEntrySp;
extern const uint32_t* FrameScopeRegisters;
// The stack pointer its function was entered with (the caller's at the call).
extern uint32_t FrameScopeCallSp;
// The base register word (Extra, ExprValue::BaseRegister) of a frame
// variable counted from that stack pointer, as the compiler's frame base is.
constexpr uint32_t CallSpBase = 33;

// A variable whose place depends on the PC (a location list of optimised
// code) has one of these stored per range, in the order the compiler gave
// them; its scope record keeps the list's handle in Length. Kind, Where and
// Extra are read as the record's own would be. A variable the compiler
// removed has a list too: its constant value, or no place at all (a static
// of that kind has no address in Where).
struct ScopeLocationRec {
    uint32_t Begin, End;  // [Begin, End)
    uint16_t Kind;        // ScopeFrameVar, ScopeRegisterVar or ScopeStatic
    uint32_t Where;
    uint32_t Extra;       // frame variables: base register + 1; register
                          // variables: the register of the value's second word + 1;
                          // constants: the value's upper 32 bits
};
constexpr uint32_t ScopeLocationSize = 17;
constexpr uint32_t ScopeLocationMax = 64;
// Stores a list of locations; the handle, 0 when the store is full.
uint32_t StoreScopeLocations(const ScopeLocationRec* list, uint32_t count);
// Moves every range of a stored list by `by` (modulo 2^32).
void MoveScopeLocations(uint32_t handle, uint32_t by);
// Whether a variable record has a location list.
bool HasLocationList(const ScopeEntry* e);
// The location of a list that holds pc; false when none does.
bool ScopeLocationAt(const ScopeEntry* e, uint32_t pc, ScopeLocationRec& out);
// Where parameter record n (1-based) arrives when its function is entered:
// the words of the parameters are handed in r6 to r9 in order (a value of
// 8 bytes of a basic type starting at an even word), after the hidden
// pointer to the result of a function that returns a structure in memory;
// a structure the calling convention passes by reference arrives as its
// address (byReference). False when it arrives on the stack, when the
// program's calling convention for its structures is not known, or n is no
// parameter of the function at pc (parameter tells which).
bool EntryArgumentRegister(uint32_t n, uint32_t pc, uint32_t& reg, uint32_t& size, bool& parameter,
                           bool& byReference);

// Size of a type number: the type model's TypeSize (tests may replace it).
extern uint32_t (*ScopeTypeSize)(uint32_t type);

void ResetScopeTable();
// The searches by address keep indexes over the scope records; code that
// changes records in place (not through AddScopeRecord or
// AddScopeCodeRange) calls this afterwards. The loaders' end calls it too.
void InvalidateScopeIndex();

ScopeRecordCopy ScopeRecord(uint32_t n);
int AddScopeRecord(const ScopeEntry& record);
// Writes record n (0-based) anew; 1 when the store is full (the record keeps
// its former fields then).
int SetScopeRecord(uint32_t n, const ScopeEntry& record);

uint32_t FindScopeByAddress(uint32_t start, uint16_t kind, uint32_t address);
uint32_t BlockScopeAt(uint32_t address);
uint32_t InnermostScopeAt(uint32_t address);
uint32_t EnclosingBlock(uint32_t block);
uint32_t FindLocalByName(const char* name, uint32_t address);
uint32_t FindStaticByName(const char* name, uint32_t address);
// The function's static variables (function scope record, 1-based), as
// FindStaticByName searches them: the record after `after` (0: the first);
// 0 when there is no further one.
uint32_t NextFunctionStatic(uint32_t function, uint32_t after);
// The label record (1-based) of a static function of any compilation unit
// by its name; 0 when none.
uint32_t FindStaticFunctionByName(const char* name);
int LocalValueByName(const char* name, uint32_t& value, uint32_t address);
// Operand kinds of FindLocalForOperand besides register numbers.
constexpr int OperandAbsolute = 129;
constexpr int OperandFrameOffset = 128;
uint32_t FindLocalForOperand(uint32_t address, uint32_t value, int operandKind);
const char* LocalNameAt(uint32_t address, uint32_t value, int operandKind);
uint32_t NearestStaticInFunction(uint32_t address, uint32_t wanted);

bool AddressInRange(uint32_t address, uint32_t start, uint32_t length);
// Adds [from, to) to the range kept in start and length; 0, or 3 when the
// store is full.
int AddCodeRange(uint32_t& start, uint32_t& length, uint32_t from, uint32_t to);
// The same for the range of a scope record (0-based number).
int AddScopeCodeRange(uint32_t n, uint32_t from, uint32_t to);

// The record after the block that begins at record n (0-based), nested
// blocks included; a function record also ends it.
uint32_t SkipBlock(uint32_t n);

// The records directly inside the scope record `scope` (0-based): nested
// blocks are stepped over, the list ends at the scope's closing record or
// at the next function. Kept with the address indexes, so that asking again
// for the same scope walks nothing; the list stays valid while it is held.
std::shared_ptr<const std::vector<uint32_t>> DirectRecordsOf(uint32_t scope);

// Calls visit(n) for every record directly inside the scope record `scope`
// (0-based), in record order. visit returns true to stop.
template <class F>
void ForEachDirectRecord(uint32_t scope, F visit) {
    const std::shared_ptr<const std::vector<uint32_t>> records = DirectRecordsOf(scope);
    for (const uint32_t n : *records)
        if (visit(n)) return;
}

// Calls visit(n) with the 1-based number of every named variable record
// (static, frame, register or other variable) directly inside the block or
// function record `scope` (1-based), nested blocks stepped over.
template <class F>
void ForEachVariableOf(uint32_t scope, F visit) {
    ForEachDirectRecord(scope - 1, [&](uint32_t n) {
        const ScopeRecordCopy e = ScopeRecord(n);
        if (e->Kind >= ScopeStatic && e->Kind <= ScopeOtherVar && e->Name) visit(n + 1);
        return false;
    });
}

// Start-up state of the unit: the empty table (ResetScopeTable), no code
// range, no frame, the type sizes of the type unit.
void ResetScopeState();
