// The watch table: up to 16 watches that the watch window shows after every
// stop, memory watches (a range shown like a line of the D command) and
// C-expression watches (evaluated at the PC); the W, Y and INS commands.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "proginfo/symstore.h"

constexpr int WatchMax = 16;
constexpr uint32_t ExpressionWatchMark = 0xFFFFFFFFu;   // Second of an expression watch
constexpr uint16_t ExpressionWatchCount = 0xFFFF;       // Count of an expression watch

// One watch (20 bytes, compared byte for byte to find a duplicate).
// Memory watch: Address, Second 0, Count items (1..65534), Kind the width
// letter, Radix the dump radix, Format the row of the dump format table.
// Expression watch: Address 0, Second all-ones, Count 0xFFFF, Kind the type
// the expression had when it was added, Format the stored expression text.
struct WatchEntry {
    uint32_t Address;
    uint32_t Second;
    uint16_t Count;
    uint16_t Radix;
    uint32_t Kind;
    uint32_t Format;
};
static_assert(sizeof(WatchEntry) == 20, "WatchEntry is a 20-byte record");

struct WatchTableRec {
    WatchEntry Entries[WatchMax];
    uint16_t Count;
};
extern WatchTableRec WatchTable;

inline bool IsExpressionWatch(const WatchEntry& e) {
    return e.Second == ExpressionWatchMark && e.Count == ExpressionWatchCount;
}
// The expression text of watch n (0-based) into buffer; "" for a memory watch.
void WatchExpressionText(int n, char* buffer, uint32_t size);

// Adds a watch. Mode 0: the W command's text (a leading "?" makes it a C
// expression, otherwise a memory range as for D); 1: the word at the code
// cursor; 2: the given text as a C expression. Returns 0, or 1 on failure
// (reported only in mode 0).
int AddWatch(int mode, const char* text);
// A watch added from the windows (event 0x8101): 1 when it was added, 0 refused.
int AddWatchText(const char* text, int mode);
// The text of watch n (0-based) into buffer (at least 200 bytes); 1 when the
// value is current, 0 otherwise.
int FormatWatchLine(char* buffer, int n);
// Deletes all watches (a program load).
void ClearWatches();
// The watches as text, taken before a load that reads the program
// information anew (the reload of a rebuilt program) and entered again after
// it: memory watches as they stand, expressions by their text, their types
// looked up again when they are shown.
struct KeptWatch {
    WatchEntry Entry;
    std::string Expression;
};
std::vector<KeptWatch> KeepWatches();
void RestoreWatches(const std::vector<KeptWatch>& kept);

// Hot key: the word at the code cursor as an expression watch.
int WatchSelection();
// A word taken from the code view as an expression watch; a refusal (or no
// word) is shown as a status message. 1 when added.
int WatchWord(const char* word);

void CmdW();
void CmdY();
void CmdINS();


// Start-up state: no watch expressions.
void ResetWatchTable();
