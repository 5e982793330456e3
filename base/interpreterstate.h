// The state that the interpreter and the macro language share and that the
// commands read as well: the macro depth, the pending break, the IF state, the
// echo switches and the command and redirection files, which the macro
// language (core/macrolang.h) keeps and resets; the interpreter's per-line
// state (core/interpreter.h); and the two ways a command gives up that every
// subsystem uses.
#pragma once
#include <cstdint>

struct InterpreterStateRec {
    uint8_t MacroDepth;        // bodies being executed (macros and blocks)
    uint8_t BreakState;        // 0 none, 1 BREAK pending, 2 ESC pending
    uint8_t IfDepth;           // open IF statements
    uint8_t TakenLevel;        // the IF depth whose branch is being executed
    uint8_t MacroLineEcho;     // LALL / SALL
    uint8_t CommandEcho;       // the second echo switch
    uint16_t AfterLocate;      // the next echoed macro line gets no line end
    int32_t RedirectHandle;    // the ">" / ">>" file, 0 when none
    int32_t CommandFileHandle; // the "<" file, 0 when none
    uint16_t PrevLeadByte;     // the last byte written to the redirection file was a lead byte
};
extern InterpreterStateRec InterpreterState;
// The state as at start-up: no macro, no file, both echo switches on.
constexpr InterpreterStateRec InitialInterpreterState = {0, 0, 0, 0, 1, 1, 0, 0, 0, 0};

// Per-line state.
struct InterpreterLineRec {
    uint16_t CommandCode;         // help topic of the current command: its code - 0x80
    uint16_t PreviousLineError;   // the error flag the previous line ended with ("__ERR__")
    const char* KeywordRest;      // the first token after the matched keyword
    uint16_t ReadingContinuation; // a block body line is being read ("?" prompt)
};
extern InterpreterLineRec InterpreterLine;
inline uint16_t& PreviousLineError = InterpreterLine.PreviousLineError;

// The handler of every code without one of its own: message 34.
void CmdNotSupported();
// Back to the command window and abandon the command with message 114.
[[noreturn]] void AbortInternalError();
