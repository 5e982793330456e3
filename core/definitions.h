// The definition table: every keyword of the command language, built-in or
// user-defined, with its body.
//
// Entries live in a text area as the upper-case name and a zero byte, then the
// body: for a built-in one code byte (0x82..0xFF), CR and a zero byte; for a
// user macro its lines, each ended by CR, and a zero byte. A body whose first
// byte has bit 7 set is a built-in. The entry array holds offsets into the text
// area, in descending order of the names compared as unsigned bytes, so that
// the first name that is a prefix of a word is the longest one.
//
// The built-in keywords are not set up by code: after ResetMacroStore the main
// loop reads the texts of BuiltinDefinitions as ordinary definition lines
// ("{" name, the code byte, "}") while screen output is off.
#pragma once
#include <cstdint>

#include "core/commandcodes.h"

struct DefinitionTableRec {
    uint32_t Capacity;    // N = A * 16 / 64 + 100 for a macro area of A bytes
    uint32_t* Entries;    // N offsets into Text; 0 .. Count - 1 in use
    uint32_t Count;
    char* Text;           // A * 16 - N * 4 bytes
    uint32_t TextSize;
    uint32_t FreeOffset;  // first free byte of Text
};
extern DefinitionTableRec DefinitionTable;

// What a definition in progress changed, so that an abandoned one can be
// undone; also the free offset at the start of a top-level user macro, whose
// block statements take text that an abort gives back.
struct PendingDefinitionRec {
    uint16_t Active;          // a definition is being read
    uint16_t Inserted;        // its slot was inserted (else an entry was replaced)
    uint32_t CountBefore;
    int32_t Slot;             // -1 before the slot is taken
    uint32_t SlotOld;         // offset the slot held before (replacement)
    uint32_t FreeBefore;      // free offset before the name
    uint16_t MacroRunning;    // a top-level user macro runs
    uint32_t MacroFreeBefore; // free offset when it started
};
extern PendingDefinitionRec PendingDefinition;

// One built-in keyword and its code.
struct BuiltinRow {
    const char* Name;
    CommandCode Code;
};
constexpr int BuiltinKeywordCount = 128;
extern const BuiltinRow BuiltinVocabulary[BuiltinKeywordCount];

// Reader of the built-in definition texts: the keywords, then the text macro
// Q ("EXIT %0"), then an empty end text.
struct BuiltinLoadRec {
    uint16_t Index;       // text being read
    const char* Ptr;      // read position; null when loading is over
    char Text[40];        // the text being read
};
extern BuiltinLoadRec BuiltinDefinitions;

// Allocates the table for the macro area of the start-up settings.
void InitMacroStore();
// Empties the table and restarts the loading of the built-ins (screen output
// goes off until they are loaded).
void ResetMacroStore();
// The engine's reset: the blocks are given back (the next start allocates its
// own) and the table is emptied as before the first start.
void ReleaseMacroStore();
// While the built-ins load: copies their next line into `line` (the bytes up to
// CR or the end of the text). Returns 1 with a line, 0 when loading is over.
int ReadBuiltinLine(char* line);
// True while texts of the built-in list remain to be read.
bool BuiltinDefinitionsPending();

const char* EntryName(uint32_t index);
const char* EntryBody(uint32_t index);
bool IsBuiltinBody(const char* body);
// The first entry, in table order, whose name is a prefix of `word` with the
// word's letters upper-cased; -1 when none.
int32_t FindDefinition(const char* word);
// The entry whose name equals `name` (upper-cased); -1 when none.
int32_t FindDefinitionExact(const char* name);

// "{" followed by a name: defines or replaces a user macro, reading its body
// up to the closing "}" line. `text` is the text after "{".
void DefineMacro(const char* text);
// Reads block body lines up to the line that closes the outermost level, into
// the text area at `offset`; the free offset moves behind the body.
void ReadBlockBody(uint32_t offset);
// Undoes an abandoned definition (table and free offset as before it), or
// gives back the text taken since an abandoned top-level macro started.
void RollBackDefinition();

// Name helpers of the table.
// The name's length when `name` is a prefix of `text` (text upper-cased), else 0.
int MatchNamePrefix(const char* name, const char* text);
// Difference of the first differing bytes as unsigned values; 0 when equal.
int CompareNames(const char* a, const char* b);
