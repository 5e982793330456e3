#include "core/interpreter.h"
#include "core/keyboard.h"

// The interpreter's tables and line reader are not built yet: a line is read
// key by key and ignored, so the core still waits for input at its prompt.
char DispatcherBuffer[1024];

void InitMacroStore() {}

void ReadCommandInput() {
    int n = 0;
    for (;;) {
        int c = GetKey();
        if (c == 13 || c == 0) break;
        if (n < static_cast<int>(sizeof DispatcherBuffer) - 1) DispatcherBuffer[n++] = static_cast<char>(c);
    }
    DispatcherBuffer[n] = 0;
}

void ExecuteLine() {}
