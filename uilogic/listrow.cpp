/*
 * Cuts text to a buffer without splitting a double-byte character; the buffers may overlap, and
 * size 0 writes nothing.
 */
#include "uilogic/listrow.h"

#include <cstring>

#include "base/textscreen.h"

void CopyLineText(char* out, size_t size, const char* text) {
    if (size == 0) return;
    size_t n = 0;
    while (text[n] && n + 1 < size) {
        const size_t bytes = IsLeadByte(static_cast<unsigned char>(text[n])) && text[n + 1] ? 2 : 1;
        if (n + bytes + 1 > size) break;
        n += bytes;
    }
    std::memmove(out, text, n);
    out[n] = 0;
}
