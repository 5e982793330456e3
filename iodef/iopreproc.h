// The preprocessor of the I/O definition files: conditional sections (#if,
// #ifdef, #ifndef, #elif, #else, #endif), #define symbols and integer
// conditions. Its output, "ifdef$.$$$", has one line per input line: active
// text lines as they are, inactive lines empty, directives as "// " comment
// lines, so the parser's line numbers name lines of the definition file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr char PreprocOutputName[] = "ifdef$.$$$";
constexpr uint32_t PpReadBufferSize = 16384;
constexpr uint32_t PpLineSize = 1024;        // a line holds at most 1023 characters
constexpr int PpMacroMax = 100;
constexpr uint32_t PpNameAreaSize = 8192;
constexpr int PpLevelMax = 100;
// Levels 0 and 1 are the file's own: #if nests this deep at most.
constexpr int PpNestingMax = PpLevelMax - 2;

// Condition state bits of a nesting level.
enum PpCondState : uint8_t {
    PpActive = 0x01,      // text lines go to the output
    PpTaken = 0x02,       // a branch of this #if chain has been taken
    PpUndecided = 0x80,   // the condition could not be evaluated; counts as active
};

struct PpMacroRec {
    uint16_t NameOffset;  // into the name area
    uint32_t Value;
};

struct PreprocStateRec {
    int32_t Input = -1;
    int32_t Output = -1;
    uint8_t ReadBuffer[PpReadBufferSize];
    uint32_t ReadFill, ReadPos;
    uint16_t InputEnded;
    uint16_t AfterCr;        // the last byte read was a carriage return
    char Line[PpLineSize];
    uint16_t LineLength;
    uint16_t LineTooLong;       // the line just read lost characters past 1023
    uint32_t LineNumber;
    PpMacroRec Macros[PpMacroMax];
    uint16_t MacroCount;
    char NameArea[PpNameAreaSize];
    uint16_t NameFill;
    uint8_t Cond[PpLevelMax];
    uint16_t Level;
    uint16_t ExtraLevels;       // #if levels nested past the stack, all inactive
    uint16_t Failed;            // set by a condition that could not be evaluated
    uint16_t WriteFailed;       // the output could not be written
    // Diagnostics for the database: the lines (1-based) written as the
    // long-line mark; the first line nested too deep, or that found the
    // symbol area full (0 none).
    std::vector<uint32_t> LongLines;
    uint32_t DeepLine, SymbolFullLine;
    std::string OutputPath;     // the system name of the output, for deleting it
    std::string HostPath;       // where the output lies on the host
    std::string TempPath;       // the output's name until the run is complete
    std::string Pending;        // output bytes not yet written
};
extern PreprocStateRec Preproc;

// Opens the definition file (name as given) and creates the output under a
// temporary name beside "ifdef$.$$$" in TMP, TEMP or the current directory.
// Returns the output handle, or -1 when either fails. Empties the symbols.
int32_t OpenPreprocessor(const char* fileName);
// Defines a symbol from "NAME VALUE" as a #define line's text.
void DefineMacroText(const char* text);
// Processes the whole input, closes it, moves the output to its final name
// and positions it at its start. 0, or -1 when the output could not be written.
int32_t RunPreprocessor();
// Closes the output (and removes it when the run never completed).
void ClosePreprocessor();
// The value of an integer condition; Preproc.Failed tells whether it failed.
uint32_t EvaluateCondition(const char* text);
// The value of the latest definition of a name, 0 when there is none.
uint32_t FindMacro(const char* name, uint32_t length);

// Start-up state: files closed (the output removed), nothing read.
void ResetPreprocessor();
