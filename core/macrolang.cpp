#include "core/macrolang.h"
#include "core/output.h"
#include "core/syslayer.h"

// The statements of the macro language come later; this holds the state the
// rest of the core already relies on.
InterpreterStateRec InterpreterState = {0, 0, 0, 0, 1, 1, 0, 0, 0, 0};

void ResetInterpreterState() {
    InterpreterState.BreakState = 0;
    InterpreterState.IfDepth = 0;
    InterpreterState.TakenLevel = 0;
    InterpreterState.MacroDepth = 0;
    OutputState.Capture = nullptr;
}

void RedirectOutChar(int c) {
    if (InterpreterState.RedirectHandle <= 0) return;
    char b = static_cast<char>(c);
    FileWrite(InterpreterState.RedirectHandle, &b, 1);
}

void CloseCommandFile() {
    if (InterpreterState.CommandFileHandle > 0) FileClose(InterpreterState.CommandFileHandle);
    InterpreterState.CommandFileHandle = 0;
}

void CloseRedirection(bool writeEndMark) {
    if (InterpreterState.RedirectHandle > 0) {
        if (writeEndMark) {
            char eof = 0x1A;
            FileWrite(InterpreterState.RedirectHandle, &eof, 1);
        }
        FileClose(InterpreterState.RedirectHandle);
    }
    InterpreterState.RedirectHandle = 0;
}

void Beep() { SysBeep(); }
