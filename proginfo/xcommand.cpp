/*
 * Prints the program-information tables to the console. CmdX takes the rest of the command line,
 * trims it and lets a leading keyword choose the listing; text without a keyword is a wildcard
 * pattern over the global symbols. The listings walk their tables by index, turn name handles into
 * text in a local buffer, and end as soon as ListPause returns nonzero.
 */
#include "proginfo/xcommand.h"

#include <cstring>

#include "base/bytereader.h"
#include "base/output.h"
#include "base/parsestate.h"
#include "base/report.h"
#include "proginfo/modules.h"
#include "proginfo/scopes.h"
#include "proginfo/symbols.h"
#include "proginfo/types.h"
#include "proginfo/valuedisplay.h"

namespace {

constexpr uint32_t ChainBytesShown = 32;
constexpr uint32_t NameBufferSize = 1024;
constexpr uint32_t ShownLineMask = ~0x8000u;   // the readers' mark is never shown

// The keyword at the start of `text` (either case): the text after it, or
// null when the text does not start with it.
const char* AfterKeyword(const char* keyword, const char* text) { return MatchWordPrefix(keyword, text); }

void ListScopes() {
    char name[NameBufferSize];
    for (uint32_t n = 0; n < ScopeTable.Count; ++n) {
        if (ListPause()) return;
        const ScopeEntry& s = *ScopeRecord(n);
        // Copies, because an end record blanks them for display and the table must stay as it is.
        uint32_t type = s.Type, length = s.Length, link = s.Link, where = s.Where;
        // Blocks and end records fetch no name; without this they would print the one before.
        name[0] = 0;
        ScrPrintf("%4u ", n + 1);
        switch (s.Kind) {
        case ScopeFunction:
            ConsolePuts("t:1        ");
            FetchName(s.Name, name, sizeof name);
            break;
        case ScopeBlock:
            ConsolePuts("   t:2     ");
            break;
        case ScopeStatic:
        case ScopeFrameVar:
        case ScopeRegisterVar:
        case ScopeOtherVar:
            ScrPrintf("       t:%d ", s.Kind);
            FetchName(s.Name, name, sizeof name);
            ResolveLocalName(name, sizeof name, type);
            break;
        case ScopeEnd:
            ConsolePuts("   t:ff    ");
            type = length = link = where = 0;
            break;
        default:
            // A kind no reader writes: shown by its number so the damage is visible.
            ScrPrintf("   t:%-2x    ", s.Kind);
            break;
        }
        ScrPrintf("c:%-8lx s:%-4x n:%-5u ", type, length, link);
        ScrPrintf("%08lx %s", where, name);
    }
}

void ListTypeRecords() {
    // One past the last type number, as numbering starts at FirstTypeNumber and not at 0.
    const uint32_t last = FirstTypeNumber + SymbolStore.TypeCount;
    for (uint32_t type = FirstTypeNumber; type < last; ++type) {
        if (ListPause()) return;
        const TypeRecord r = FetchTypeRecord(type);
        // A number without a record still gets its row, so gaps in the numbering can be seen.
        if (!r.Bytes) {
            ScrPrintf("%08lx NULL", type);
            continue;
        }
        ScrPrintf("%08lx %5d", type, r.Length);
        const uint32_t shown = r.Length < ChainBytesShown ? r.Length : ChainBytesShown;
        for (uint32_t i = 0; i < shown; ++i) ScrPrintf(" %02x", r.Bytes[i]);
        if (r.Length > ChainBytesShown) ConsolePuts(" ..");
    }
}

void ListModuleLines() {
    char name[NameBufferSize];
    for (uint32_t m = 0; m < ModuleTable.Count; ++m) {
        if (ListPause()) return;
        ModuleEntry* module = ModuleRecord(m);
        name[0] = 0;
        FetchName(module->Name, name, sizeof name);
        ScrPrintf(" %s", name);
        for (uint32_t i = 0; i < module->LineCount; ++i) {
            // Polled for each line as well, since one module can fill many pages; a stop here ends
            // the whole listing, not just this module.
            if (ListPause()) return;
            const LineEntry line = ModuleLine(module, i);
            ScrPrintf("\t%08lx %u", line.Address, line.Line & ShownLineMask);
        }
    }
}

void ListGlobals(const char* pattern, bool withTypes) {
    char name[NameBufferSize];
    for (uint32_t n = 0; n < SymbolTable.Count; ++n) {
        const SymbolEntry& e = *GlobalSymbolRecord(n);
        name[0] = 0;
        FetchName(e.Name, name, sizeof name);
        if (name[0] == 0) continue;   // a removed symbol keeps its record with an empty name
        // An empty pattern lets every named symbol through. Both filters come before ListPause, so
        // skipped symbols never cause a pause.
        if (*pattern && WildcardMatch(pattern, name) == 0) continue;
        if (ListPause()) return;
        ScrPrintf("%08lx %s", e.Value, name);
        if (withTypes) ScrPrintf(" CHAIN=%ld(%08lx)", e.Type, e.Type);
    }
}

}  // namespace

// The record is read as tag at byte 0, type number at 1 to 4, name mark at 5 and a little-endian
// handle at 6 to 9, hence the minimum length of 10. The length is tested before the bytes are; if
// a test fails, the name stays "%%S".
void ResolveLocalName(char* name, uint32_t size, uint32_t type) {
    if (std::strcmp(name, "%%S") != 0) return;
    const TypeRecord r = FetchTypeRecord(type);
    if (!r.Bytes || r.Length < 10 || r.Bytes[0] != TypeAliasRec || r.Bytes[5] != NameHandleMark) return;
    FetchName(LoadLe32(r.Bytes + 6), name, size);
}

void CmdX() {
    char text[NameBufferSize];
    // strncpy writes no terminator when the source fills the count, so the last byte is set by
    // hand.
    std::strncpy(text, SkipBlanks(), sizeof text - 1);
    text[sizeof text - 1] = 0;
    // Blanks at the end belong to no pattern.
    for (size_t n = std::strlen(text); n && static_cast<unsigned char>(text[n - 1]) <= 0x20; --n) text[n - 1] = 0;
    // There is no return here: the chosen listing still follows the message.
    if (SymbolTable.Count == 0) PrintMessage(MsgNoDebugInfo);
    BeginListing();
    if (AfterKeyword("%%LOCAL%%", text)) {
        ListScopes();
    } else if (AfterKeyword("%%CHAIN%%", text)) {
        ListTypeRecords();
    } else if (AfterKeyword("%%LINE%%", text)) {
        ListModuleLines();
    } else if (const char* rest = AfterKeyword("%%GLOBAL%%", text)) {
        // What follows the keyword is again a pattern, so the typed listing can be filtered like
        // the plain one.
        ListGlobals(SkipSpaces(rest), true);
    } else {
        ListGlobals(text, false);
    }
}
