// User macro calls: the frame of a running macro body, reading its lines with
// the arguments %0 to %9 put in, and the echo of those lines.
#pragma once
#include <cstdint>

constexpr int MacroArgumentCount = 10;
constexpr int MacroDepthLimit = 16;   // bodies active at once stay below this

struct MacroFrameRec {
    const char* Args[MacroArgumentCount];  // %0 .. %9; null = empty
    const char* Line;                      // the next line of the body
};
// The frame of the innermost running body; null at top level.
extern MacroFrameRec* CurrentMacroFrame;

// Calls the user macro with `body`: %0 is the first token's rest after the
// name, %1 to %9 the further tokens.
void RunMacro(const char* body);
// Runs the lines of the frame's body through ExecuteLine, one level deeper;
// the sixteenth level is refused with message 11.
void RunMacroBody(MacroFrameRec& frame);
// ReadCommandLine inside a macro: the next body line (or a KEYIN line typed by
// the user), echoed. 0 at the end of the body, after BREAK, or on ESC.
int ReadMacroLine(char* line);
// Copies the frame's next line into `line` with the arguments put in: "%d"
// becomes argument d (one in brackets without them), "%" and another byte
// that byte. Returns 0 at the end of the body.
int NextMacroLine(MacroFrameRec& frame, char* line);
void EchoMacroLine(const char* line);

// Start-up state: no macro frame.
void ResetMacroCalls();
