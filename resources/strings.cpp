#include "resources/strings.h"

// Message n is string n + 1; a numbered message begins with its own line feed.
// Entries marked "ours" are texts the program needs whose wording we chose.
const StringResource StringTable[] = {
    {35, "\n コマンド エラー"},
};
const size_t StringTableCount = sizeof StringTable / sizeof StringTable[0];
