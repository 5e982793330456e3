// The I/O definition language: the scanner over the preprocessed definition
// file and the recursive-descent parser that fills the I/O definition pools.
// The structural pass over the whole file builds the tree of groups,
// registers and layouts; the detail pass over one item fills its fields,
// values and layout items.
#pragma once
#include <cstdint>

#include "iodef/iopools.h"

// Token codes: a character that starts no other token is its own code.
enum IoToken : uint16_t {
    IoTokDefault = 0x81, IoTokRead = 0x82, IoTokWrite = 0x83, IoTokString = 0x84,
    IoTokFlag = 0x85, IoTokValue = 0x86, IoTokNumber = 0x87, IoTokIdent = 0x88,
    IoTokSize = 0x89, IoTokByte = 0x8a, IoTokWord = 0x8b, IoTokLong = 0x8c,
    IoTokValid = 0x8d, IoTokHelp = 0x8f, IoTokTitle = 0x90, IoTokBracketed = 0x91,
    IoTokPut = 0x92, IoTokGet = 0x93, IoTokAddress = 0x94, IoTokStr = 0x95,
    IoTokStrd = 0x96, IoTokCR = 0x97, IoTokOffset = 0x98,
    IoTokEnd = 0xFFFF,   // the end of the file (also the scanner's end character)
};

struct IoDefKeywordRow {
    uint16_t Code;
    const char* Text;
};
extern const IoDefKeywordRow IoDefKeywordTable[];

// Recorded errors (the first one only).
enum IoDefErrorCode : uint16_t {
    IoErrNoFile = 1,      // the definition file cannot be opened
    IoErrInternal = 2,    // a detail load names a group or no node; the pools are full
    IoErrSyntax = 3,      // a token that the grammar does not allow
    IoErrLongString = 4,  // a string or bracketed text not closed within 128 bytes
    IoErrMissing = 5,     // an expected character missing (argument: the character)
    IoErrNoItems = 61,    // the file holds no item at all
    // Faults of the file or of the debugger's room that the codes above do
    // not name; their texts are the detail pane's own.
    IoErrTooLarge = 100,      // the file has more items or text than the pools hold
    IoErrNoSize = 101,        // a register without "size"
    IoErrSymbolsFull = 102,   // more #define symbols or symbol text than the preprocessor holds
    IoErrPoolsLost = 103,     // the definitions could not be kept across a program load
    IoErrFieldWidth = 104,    // a field with bits beyond its register's width
    IoErrLongLine = 105,      // a line longer than the preprocessor's line buffer
    IoErrTooDeep = 106,       // #if nested deeper than the preprocessor's levels
};

constexpr int IoTokenTextMax = 128;
constexpr int IoReadBufferSize = 256;

struct IoDefStateRec {
    uint16_t ErrorCode, ErrorArgument;
    uint32_t ErrorLine;          // a line of the definition file, 0 unknown
    uint16_t LineKnown;
    uint16_t RootNode;
    uint16_t NextNode, FieldCounter, ValueCounter;
    uint16_t StructuralPass;
    int32_t FileHandle;          // the preprocessed file; -1 none
    // Scanner.
    uint16_t Ch;                 // current character (a double-byte one as lead << 8 | trail)
    uint16_t Token;
    uint32_t TokenValue;
    char TokenText[IoTokenTextMax + 2];
    uint16_t TokenLength;
    uint32_t FileOffset;         // bytes consumed from the start of the file
    uint32_t Line;               // counted from 1 at ScanStart
    uint32_t TokenLine;          // the line of the current token's first character
    uint32_t ScanStart;          // the file offset where the scanner started
    uint16_t LineComment;
    uint32_t TokenStart;         // offset of the current character when a token read began
    uint32_t IdentStart;         // offset of an identifier's first character
    uint8_t ReadBuffer[IoReadBufferSize];
    uint16_t ReadPos, ReadEnd;
    uint16_t AtEnd;
    uint16_t Pushback[4];
    uint16_t PushbackCount;
};
extern IoDefStateRec IoDefState;

// Records an error unless one is recorded already, with the line of the
// current token while the line-known flag is set (the scanner has read past
// it, over the end of its line when the token ends one).
void SetIODefError(uint16_t code, uint16_t argument);
// Restarts the scanner at an offset of the preprocessed file (line 1 from
// there; errors name the file's line all the same).
void StartIOScanner(int32_t handle, uint32_t offset);
void InitIOLexer();
int NextIOToken();
int ExpectIOToken(uint16_t code);
// The structural pass over the whole file from offset 0; 0 or -1.
int ParseIODefinition();
int ParseIOBlock(uint16_t parent, uint16_t level);
int ParseIORegister(uint16_t node, uint16_t level);
int ParseIOLayout(uint16_t node, uint16_t level);
uint32_t ParseBitList();
// The detail pass over one register or layout: restarts the scanner at the
// node's file offset, rewinds the strings to the mark and parses the item,
// storing its fields and values from index 0. 0 or -1 (error 2 for a group
// or a node that does not exist).
int ParseIOItemDetail(uint16_t node);

// Start-up state: nothing being read.
void ResetIoDefState();
