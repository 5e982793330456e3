// The program's string table: numbered messages, status strings and the other
// texts of the string resources, kept as UTF-8 source text, sorted by id.
// The core turns each into code page 932 when it first asks for it.
#pragma once
#include <cstddef>
#include <cstdint>

struct StringResource {
    uint16_t Id;
    const char* Text;   // UTF-8
};

extern const StringResource StringTable[];
extern const size_t StringTableCount;
