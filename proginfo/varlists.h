// Variable lists: the lines of the local and watch windows and of the inspect
// window, each a C variable shown as one captured line of text that can be
// expanded into the members of a structure, the elements of an array or the
// target of a pointer; the inspect actions of the code window; and the DEF
// text macros that the evaluator expands inside every C expression.
#pragma once
#include <cstdint>

#include "proginfo/evaluator.h"

constexpr int VarListSize = 160;        // line slots of a list
constexpr int VarListMaxLines = 159;    // lines a build makes at most
constexpr int VarLineWidth = 200;       // bytes of a line's text
constexpr int VarMaxDepth = 15;         // nesting levels of expansion
constexpr int VarExpandLimit = 64;      // an expression this long cannot be expanded

// State bits of a line.
enum VarLineStateBits : uint8_t {
    LineExpanded = 0x01, LineToggle = 0x02, LineNotCurrent = 0x04, LineExpandable = 0x80,
};

// One line's record: its nesting depth (0 the top lines of the local list, 1
// those of the watch list, one more per expansion level), its state and the C
// expression that evaluates it.
struct VarListLine {
    uint8_t Depth;
    uint8_t State;
    char Expression[256];
};
static_assert(sizeof(VarListLine) == 258, "VarListLine is a 258-byte record");

// A list: the texts (column 1 the marker "+" or "-") and the records.
struct VarListBuffer {
    char Text[VarListSize][VarLineWidth];
    VarListLine Lines[VarListSize];
    uint16_t Count;
};

// The local list's memory of one function: where the window stood and which
// of its first lines were expanded.
constexpr int LocalMemoryEntries = 5;
constexpr int LocalMemoryLines = 10;
struct LocalMemoryEntry {
    uint32_t Key;          // the function's scope record; 0 unused
    uint16_t TopLine, CursorLine;
    uint16_t Lines[LocalMemoryLines];
    uint8_t States[LocalMemoryLines];
};

struct VarListsRec {
    VarListBuffer Local;
    VarListBuffer Watch;
    LocalMemoryEntry Memory[LocalMemoryEntries];   // most recent first
    uint32_t ShownKey;            // the function the local list shows
    uint16_t Frame;               // its frame: 0 the current one, n the n-th caller
    uint32_t FrameStopPc, FrameStopSp;  // where the target stood when the frame was chosen
    uint16_t TopLine, CursorLine; // the local window's position (kept by the window)
    uint16_t WatchListStarted;    // the first watch build clears all states
    uint16_t LiveWatch;           // watch values are read while the target runs
    uint32_t InspectScope;        // scope address of the inspect window
    char InspectLine[VarLineWidth];  // the line handed over with an inspect request
};
extern VarListsRec VarLists;
// Options of the local window (kept with the project's window options): bit
// 0 puts each variable's location in front of its line.
extern uint16_t LocalWindowOptions;

// Local list: rebuilt for the function of the chosen frame (that at the PC
// unless a caller's frame was chosen), its values read from that frame;
// returns the line count (0 while the target runs).
int BuildLocalList(int topLine, int cursorLine);
// Chooses the frame whose locals the local list shows: 0 the current
// function, n its n-th caller. The choice holds while the target stays
// stopped where it was; a frame the chain no longer has lists the current one.
void SelectLocalFrame(uint32_t n);
// Line n's text (with bit 15 of n set, its expression); an empty text beyond
// the count.
void GetLocalLine(char* buffer, int n);
// Without toggle the state byte; with toggle, an expandable line gets its
// toggle bit and 1 is returned, otherwise 0.
int LocalLineState(int toggle, int n);

// Watch list, from the watch table.
int BuildWatchList();
void GetWatchLine(char* buffer, int n);
int WatchLineState(int toggle, int n);
// Removes the lines of watch n (0-based) from the list.
void RemoveWatchLines(int n);
// One watch's top line: text is the watch line; expression null for a memory
// watch; current 0 when the value could not be read. 0 when the list is full.
int AddWatchListLine(const char* text, const char* expression, int current, uint32_t scope);

// The address a C expression names, as "?" reads it at the PC: where a
// pointer points, an array's start, a number's value, and where any other
// object is. 0, or the message number of why it names none (no such
// variable, memory that cannot be read, a value held in a register).
uint16_t ExpressionAddress(const char* text, uint32_t* address);

// Inspect lines, in the inspect scope. A top line: " ", the type prefix, the
// text, " = " and the value. Returns 0, 1 when the text is no value, or 2
// when the value could not be read (the line shows "????" for it; no access
// error is left behind).
int FormatVariableLine(char* buffer, const char* text);
// The line of an element of an array (or of a pointer's target), its child
// expression as text: the same line with the value in the compact form, so
// that it shows in the default radix (the value display's full form gives
// both bases whatever the radix).
int FormatArrayElement(char* buffer, const char* text);
// 0 when the expression's value can be changed, 1 when it cannot.
int CanChangeInspectValue(const char* text);
// Evaluates an assignment typed in the inspect window; an error is shown as
// a status message and gives 0, success 1.
int EvalInspectAssignment(const char* text);
// "first[,last]": 0 and the indexes, or 1 on an error (last below first).
int ParseIndexRange(const char* text, uint32_t& first, uint32_t& last);
// The C expression of element `index` and of member `member` of a parent.
void BuildElementExpr(char* out, const char* parent, uint32_t index, bool pointer);
void BuildMemberExpr(char* out, const char* parent, const char* member);

// Inspect actions: the word at the code cursor, and a word in a scope. Mode 0
// opens an inspect window (returns 255), mode 1 prints the line.
int InspectAtCursor(int mode);
// Inspects an expression the windows hand over (event 0x8100); a scope
// suffix in the text is honoured.
void InspectExpressionFrom(const char* text);
// The expression of the last inspect request (what the inspect window shows).
extern char InspectExpressionText[VarLineWidth];
int InspectWord(int mode, const char* word, uint32_t scope);

// DEF and #DEFINE.
void CmdDEF();
// The text with the DEF macros replaced (at most 1023 characters); the text
// itself when no macro is defined.
const char* ExpandMacros(const char* text);

// Console capture of one list line: the value display's notes cleared, output
// into buffer (VarLineWidth bytes) under a local abort point; the number of
// characters captured.
int CaptureVarLine(char* buffer, void (*body)(void*), void* context);


// Start-up state: empty lists, the local window's default options.
void ResetVarLists();
