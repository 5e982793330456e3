/*
 * Keeps the program file's directory, cut from argument 0, in one global buffer.
 */
#include "uilogic/appstart.h"

#include <cstring>

#include "base/strings.h"

char ProgramDirectory[1024];

void SetProgramDirectory(const char* argument0) {
    size_t cut = 0;
    for (size_t i = 0; argument0[i];) {
        const unsigned char c = static_cast<unsigned char>(argument0[i]);
        if (IsDoubleByteLead(c) && argument0[i + 1]) {
            i += 2;
            continue;
        }
        ++i;
        if (c == '\\' || c == '/' || c == ':') cut = i;
    }
    // A directory too long for the buffer and its ending zero is stored as empty, not truncated.
    if (cut >= sizeof ProgramDirectory) cut = 0;
    std::memcpy(ProgramDirectory, argument0, cut);
    ProgramDirectory[cut] = 0;
}

