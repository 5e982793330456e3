// The macro language's state that the rest of the core touches: echo switches,
// the "<" command file and the ">" / ">>" redirection file.
#pragma once
#include <cstdint>

struct InterpreterStateRec {
    uint8_t MacroDepth;
    uint8_t BreakState;
    uint8_t IfDepth;
    uint8_t TakenLevel;
    uint8_t MacroLineEcho;     // LALL / SALL
    uint8_t CommandEcho;       // the second echo switch
    uint16_t AfterLocate;
    int32_t RedirectHandle;    // 0 when none
    int32_t CommandFileHandle; // 0 when none
    uint16_t PrevLeadByte;
};
extern InterpreterStateRec InterpreterState;

void ResetInterpreterState();
void RedirectOutChar(int c);
void CloseCommandFile();
// Closes the redirection file; with writeEndMark the end-of-file byte is written first.
void CloseRedirection(bool writeEndMark);
void Beep();
