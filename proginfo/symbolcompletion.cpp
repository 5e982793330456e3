/*
 * Steps through the global symbols one match at a time, forward or backward, the caller's position
 * carrying the search between calls.
 */
#include "proginfo/symbolcompletion.h"

#include <cstring>

#include "proginfo/symbols.h"
#include "proginfo/symstore.h"
#include "proginfo/valuedisplay.h"

namespace {

// The name of record n as completion offers it, or null for a removed
// symbol or one that does not match.
const char* MatchingName(uint32_t n, const char* pattern, char* name) {
    const SymbolEntry* e = GlobalSymbolRecord(n);
    if (!e || (e->Value == RemovedValue && e->Type == RemovedValue)) return nullptr;
    FetchName(e->Name, name, CompletionNameMax + 1);
    const char* shown = name;
    // One leading underscore is dropped unless the pattern starts with one: pattern "main" is
    // compared with "main" for a stored "_main".
    if (*pattern != '_' && *shown == '_') ++shown;
    return WildcardMatch(pattern, shown) ? shown : nullptr;
}

}  // namespace

int NextMatchingSymbol(char* out, const char* pattern, uint32_t* position, int direction) {
    const uint32_t count = SymbolTable.Count;
    char name[CompletionNameMax + 1];
    // The position is a gap between records: a forward match at record 5 leaves 6, so turning back
    // gives record 5 again.
    uint32_t n = *position > count ? count : *position;
    if (direction == 0) {
        for (; n < count; ++n) {
            if (const char* shown = MatchingName(n, pattern, name)) {
                std::memmove(out, shown, std::strlen(shown) + 1);
                *position = n + 1;
                return 1;
            }
        }
    } else {
        while (n > 0) {
            --n;
            if (const char* shown = MatchingName(n, pattern, name)) {
                std::memmove(out, shown, std::strlen(shown) + 1);
                *position = n;
                return 1;
            }
        }
    }
    *position = n;
    // The position now stands at count or 0, so a search the other way covers the whole table.
    return 0;
}
