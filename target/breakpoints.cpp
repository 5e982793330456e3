/*
 * Keeps the break point table and mirrors its entries that are not disabled as breaks in the
 * emulator. The commands at the end parse the typed text through ArgParseState, change the table
 * and the emulator together, then refresh the windows through AfterTableChange. The user's entries
 * fill the front of the table and at most one temporary entry sits behind them, so most loops run
 * to UserCount, while those that serve the emulator or a stop run to Count. When the target stops,
 * the pass counts decide whether it is a real hit. Saving writes the list as BP argument text, and
 * loading feeds that text through the same parser as typed input.
 */
#include "target/breakpoints.h"

#include <cstring>
#include <string>

#include "base/coroutine.h"
#include "base/guiblocks.h"
#include "base/interpreterstate.h"
#include "base/output.h"
#include "base/report.h"
#include "base/strings.h"
#include "base/syslayer.h"
#include "core/argparse.h"
#include "core/codeview.h"
#include "core/consoleinput.h"
#include "proginfo/modules.h"
#include "proginfo/symbols.h"
#include "proginfo/symstore.h"
#include "target/calllayer.h"
#include "target/execcommands.h"
#include "target/hwsettings.h"
#include "target/memaccess.h"
#include "target/registers.h"
#include "target/runcontrol.h"

BreakPointTableRec BreakPointTable;
// One-based number of the entry that caused the last stop, or 0 when none did.
uint16_t BreakHitNumber = 0;
// CheckBreakPointHit applies this to both the program counter and the entry address; all ones
// compares the full 32 bits.
uint32_t BreakAddressMask = 0xFFFFFFFFu;
// Stored text of the saved list, 0 while nothing has been saved.
uint32_t BreakPointSaveHandle = 0;
char PendingBreakCommand[1024];

void SetHitBreakNumber(uint16_t number) { BreakHitNumber = number; }

// Resets the host's side only. The emulator's breaks are found by walking the table, so any that
// must go have to be removed before this call.
void ResetBreakPoints() {
    BreakPointTable = BreakPointTableRec{};
    ClearBreakPointTable();
    BreakAddressMask = 0xFFFFFFFFu;
    BreakPointSaveHandle = 0;
    std::memset(PendingBreakCommand, 0, sizeof PendingBreakCommand);
}

namespace {

constexpr int LocationTextSize = 1100;
// Larger than LocationTextSize by 100, which leaves room for the state letter, the pass count and
// the separators. The command does not pass through this buffer.
constexpr int SavedLineSize = 1200;

// The go command's temporary entry is in the table while Count includes it.
struct TemporaryBreakRec {
    uint16_t Active;
};
TemporaryBreakRec TemporaryBreak;

// With Count 4 and a temporary entry active this gives 3, and index 3 is the temporary one.
int UserCount() { return BreakPointTable.Count - (TemporaryBreak.Active ? 1 : 0); }

// Compares the whole address and finds disabled entries too, but never the temporary one; -1 when
// there is none.
int FindUserEntry(uint32_t address) {
    for (int i = 0; i < UserCount(); ++i)
        if (BreakPointTable.Entries[i].Address == address) return i;
    return -1;
}

// Closes the gap by moving later entries down, so a temporary entry stays last. The emulator is
// not touched: its break must be removed separately.
void DeleteEntry(int index) {
    BreakPointTableRec& t = BreakPointTable;
    for (int i = index; i + 1 < t.Count; ++i) t.Entries[i] = t.Entries[i + 1];
    --t.Count;
}

// The request fields have to be filled in before YieldToGui hands over control. Without an active
// core nothing is refreshed.
void AfterTableChange() {
    if (!CoreActive) return;
    GuiRequest.Code = ReqBreakWindow;
    // A typed command leaves the break window's cursor where it is, whatever
    // argument the previous request left behind.
    GuiRequest.Arg0 = 0;
    YieldToGui();
    RedrawCodeView();
}

// The symbol exactly at address, without the highlight marks (and without
// the leading "_" unless C names are kept plain); null when none.
bool PlainSymbolAt(char* out, uint32_t address, bool dropUnderscore) {
    const char* s = SymbolNameAt(address, false);
    if (!s) return false;
    char* o = out;
    for (const auto* p = reinterpret_cast<const unsigned char*>(s); *p; ++p)
        if (*p != 0xFF && *p != 0xFE) *o++ = static_cast<char>(*p);
    *o = 0;
    // Moving strlen(out) bytes from out + 1 takes the terminator along: for "_main" these are the
    // five bytes of "main" and its zero.
    if (dropUnderscore && !PlainCNames && out[0] == '_') std::memmove(out, out + 1, std::strlen(out));
    return true;
}

// The result is an empty string for an entry without a command, so callers can print it
// unconditionally.
void FetchCommandText(const BreakPointEntry& e, char* out, uint32_t size) {
    out[0] = 0;
    if (e.Command) FetchName(e.Command, out, size);
}

// The address text of BP's arguments at p: up to the first "," outside
// brackets, parentheses and quotes, without its blanks at either end.
std::string AddressText(const char* p) {
    while (*p == ' ' || *p == '\t') ++p;
    const char* end = p;
    // Only a comma at depth 0 and outside quotes ends the address: "f(a,b),3" gives "f(a,b)". A
    // closing bracket without an opening one does not take the depth below 0.
    int depth = 0;
    char quote = 0;
    for (; *end; ++end) {
        const char c = *end;
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '(' || c == '[') {
            ++depth;
        } else if ((c == ')' || c == ']') && depth > 0) {
            --depth;
        } else if (c == ',' && depth == 0) {
            break;
        }
    }
    while (end > p && (end[-1] == ' ' || end[-1] == '\t')) --end;
    return std::string(p, end);
}

// BP's arguments at the parse pointer: address[,pass][,command]. A saved
// list being replayed (`replaying`) names a location that no longer
// resolves (the program was rebuilt without it) in its message.
void BreakPointArguments(bool replaying = false) {
    // Taken before ParseAddress moves the parse pointer; it is needed for the replay message and
    // as the entry's Origin.
    const std::string origin = AddressText(ArgParseState.Ptr);
    const uint32_t address = ParseAddress();
    if (ArgParseState.ErrorFlag) {
        if (replaying) {
            const std::string text = std::string(LoadString(MsgBadAddress + 1)) + ": " + origin;
            ReportErrorText(text.c_str());
        } else {
            ReportError(MsgBadAddress);
        }
        return;
    }
    // An omitted count means 1, a stop at the first hit. "main,,cmd" also keeps 1, because the
    // number is parsed only when something other than a comma follows.
    uint32_t pass = 1;
    int withCommand = 0;
    const char* p = SkipBlanks();
    if (*p == ',') {
        ArgParseState.Ptr = p + 1;
        p = SkipBlanks();
        if (*p && *p != ',') {
            pass = ParseDecimalValue();
            // PassCount has 16 bits, so a larger number is rejected here rather than cut by the
            // cast below.
            if (ArgParseState.ErrorFlag || pass > 0xFFFF) {
                ArgParseState.ErrorFlag = 1;
                ReportError(MsgBadData);
                return;
            }
            p = SkipBlanks();
        }
        if (*p == ',') {
            // The parse pointer stays behind this comma, where AddBreakPoint picks up the command.
            // The rest of the line belongs to it, further commas included.
            ArgParseState.Ptr = p + 1;
            withCommand = 1;
        } else if (*p) {
            ArgParseState.ErrorFlag = 1;
            ReportError(MsgBadData);
            return;
        }
    } else if (*p) {
        ArgParseState.ErrorFlag = 1;
        ReportError(MsgBadData);
        return;
    }
    // A pass count of 0 deletes: "main,0" removes the entry at main, and nothing is reported if
    // there was none.
    if (pass == 0) {
        RemoveBreakPoint(address);
        return;
    }
    AddBreakPoint(address, static_cast<uint16_t>(pass), withCommand);
    // AddBreakPoint returns no result, so the entry is looked up again; it is missing when the
    // table was full or the emulator refused the break. Origin lets a saved list name the location
    // as it was typed.
    if (const int i = FindUserEntry(address); i >= 0 && !origin.empty())
        BreakPointTable.Entries[i].Origin = StoreName(origin.c_str());
}

// Entry numbers of BE, BD and BC: "*" for all, else 1-based decimal numbers
// separated by ",". Returns false (error 13 reported) on a bad list.
bool ParseEntryList(bool* selected) {
    const int count = UserCount();
    // The caller's array is uninitialised, and all slots are cleared even though only the first
    // count can be selected.
    for (int i = 0; i < BreakPointSlots; ++i) selected[i] = false;
    const char* p = SkipBlanks();
    if (*p == '*') {
        for (int i = 0; i < count; ++i) selected[i] = true;
        return true;
    }
    if (!*p) {
        ReportError(MsgBadEntryNumber);
        return false;
    }
    // For "1,3" the first round sets selected[0] and steps past the comma, the second sets
    // selected[2] and ends at the end of the text. A repeated number just sets the same flag
    // again.
    for (;;) {
        const uint32_t n = ParseDecimalValue();
        if (ArgParseState.ErrorFlag || n < 1 || n > static_cast<uint32_t>(count)) {
            ArgParseState.ErrorFlag = 1;
            ReportError(MsgBadEntryNumber);
            return false;
        }
        selected[n - 1] = true;
        p = SkipBlanks();
        if (!*p) return true;
        if (*p != ',') {
            ArgParseState.ErrorFlag = 1;
            ReportError(MsgBadEntryNumber);
            return false;
        }
        ArgParseState.Ptr = p + 1;
    }
}

// Common body of enable, disable and clear. The list is parsed completely first, so a bad number
// changes nothing.
void SwitchEntries(char which) {
    bool selected[BreakPointSlots];
    if (!ParseEntryList(selected)) return;
    // Has to come before the states change, since it decides by State which breaks to remove.
    // SetAllBreakpoints then sets them again from the new states.
    RemoveAllBreakpoints();
    BreakPointTableRec& t = BreakPointTable;
    for (int i = 0; i < UserCount(); ++i) {
        if (!selected[i]) continue;
        if (which == 'E') t.Entries[i].State = BreakEnabled;
        else if (which == 'D') t.Entries[i].State = BreakDisabled;
        else t.Entries[i].State = BreakMarkedForClear;
    }
    if (which == 'C') {
        // Runs from the last entry down, because DeleteEntry shifts everything behind the index;
        // the indexes still to be visited stay valid.
        for (int i = UserCount() - 1; i >= 0; --i)
            if (t.Entries[i].State == BreakMarkedForClear) DeleteEntry(i);
    }
    SetAllBreakpoints();
}

// Appends one line such as "E main,3,cmd" with CR LF. Everything after the letter is in the form
// BreakPointArguments parses, so the two must change together.
void BuildSavedLine(std::string& text, const BreakPointEntry& e) {
    // The location as the user gave it, else as the address reads now.
    char location[LocationTextSize];
    if (!e.Origin || !FetchName(e.Origin, location, sizeof location) || !location[0])
        FormatBreakLocation(location, e.Address, LocationSaved);
    char line[SavedLineSize];
    // This is the count as it stands now, after any passes CountBreakPass has already used up.
    SPrintf(line, "%c %s,%u", e.State ? 'E' : 'D', location, e.PassCount);
    text += line;
    if (e.Command) {
        char command[1024];
        FetchCommandText(e, command, sizeof command);
        text += ',';
        text += command;
    }
    text += "\r\n";
}

}  // namespace

// ------------------------------------------------------------------ table

void SetEmulatorBreak(uint32_t address) { TgtSetUserBreak(address); }
void RemoveEmulatorBreak(uint32_t address) { TgtRemoveUserBreak(address); }

// Runs to Count, so a temporary entry is set as well.
void SetAllBreakpoints() {
    for (int i = 0; i < BreakPointTable.Count; ++i)
        if (BreakPointTable.Entries[i].State != BreakDisabled) SetEmulatorBreak(BreakPointTable.Entries[i].Address);
}

void RemoveAllBreakpoints() {
    for (int i = 0; i < BreakPointTable.Count; ++i)
        if (BreakPointTable.Entries[i].State != BreakDisabled) RemoveEmulatorBreak(BreakPointTable.Entries[i].Address);
}

// Forgets the entries without removing their emulator breaks. Active is cleared with Count, since
// UserCount subtracts one for it.
void ClearBreakPointTable() {
    BreakPointTable.Count = 0;
    TemporaryBreak.Active = 0;
    BreakHitNumber = 0;
}

// One-based entry number, or 0 when no enabled user entry has this address; a temporary break does
// not count.
int EnabledBreakAt(uint32_t address) {
    for (int i = 0; i < UserCount(); ++i) {
        const BreakPointEntry& e = BreakPointTable.Entries[i];
        if (e.State == BreakEnabled && e.Address == address) return i + 1;
    }
    return 0;
}

// Returns 0 when an entry was deleted and 1 when there was none at the address.
int RemoveBreakPoint(uint32_t address) {
    const int i = FindUserEntry(address);
    if (i < 0) return 1;
    if (BreakPointTable.Entries[i].State != BreakDisabled) {
        RemoveEmulatorBreak(address);
        // The system-call entry shares the single emulator break at its address, so it is set
        // again after the user's one has been removed.
        if (SysCallEntry && address == SysCallEntry) TgtSetBreakpoint(address);
    }
    DeleteEntry(i);
    return 0;
}

void AddBreakPoint(uint32_t address, uint16_t passCount, int withCommand) {
    // An address has at most one user entry: adding again replaces the old one, with its pass
    // count and command, and places it last.
    RemoveBreakPoint(address);
    BreakPointTableRec& t = BreakPointTable;
    if (UserCount() >= UserBreakPoints) {
        ReportError(MsgBreakTableFull);
        return;
    }
    BreakPointEntry e{};
    e.Address = address;
    e.State = BreakEnabled;
    e.PassCount = passCount;
    e.Module = NoSourceModule;
    if (withCommand) {
        // Takes the text at the parse pointer, so withCommand may be set only when that pointer
        // stands at the command.
        e.Command = StoreName(SkipBlanks());
        if (!e.Command) {
            ReportError(MsgDebugInfoFull);
            return;
        }
    }
    // Cleared first so that an older error is not taken for a refusal by the emulator.
    ArgParseState.ErrorFlag = 0;
    SetEmulatorBreak(address);
    if (ArgParseState.ErrorFlag) return;   // the emulator refused it: the entry is dropped
    uint32_t line = 0;
    if (const char* file = LineOfAddress(address, line)) {
        e.Module = static_cast<uint16_t>(ModuleTable.Current + 1);
        // Keeps the low 15 bits as the line number: 0x8005 becomes 5.
        e.Line = static_cast<uint16_t>(line & 0x7FFF);
        if (CodeViewMode == CodeViewSource) {
            uint32_t found = 0;
            // Called for AddressOfLineRecord, which is read on the next line; the address in found
            // is not used.
            AddressOfLine(file, e.Line, found);
            e.LineIndex = AddressOfLineRecord;
        }
    }
    // The new entry goes behind the user's entries, in front of a temporary one.
    int at = UserCount();
    // Moves at most one entry, the temporary one. With two user entries and a temporary at index
    // 2, that goes to 3 and the new entry takes 2.
    for (int i = t.Count; i > at; --i) t.Entries[i] = t.Entries[i - 1];
    t.Entries[at] = e;
    ++t.Count;
}

// Returns 1 when the break is set and 0 when it was refused. An earlier temporary break is removed
// first, so there is never more than one.
int AddTemporaryBreak(uint32_t address) {
    BreakPointTableRec& t = BreakPointTable;
    if (TemporaryBreak.Active) RemoveTemporaryBreak();
    ArgParseState.ErrorFlag = 0;
    SetEmulatorBreak(address);
    // The unit refused the break (its refusal is posted): no entry, no run.
    if (ArgParseState.ErrorFlag) return 0;
    BreakPointEntry& e = t.Entries[t.Count];
    e = BreakPointEntry{};
    e.Address = address;
    e.State = BreakEnabled;
    e.PassCount = 1;
    e.Module = NoSourceModule;
    ++t.Count;
    // Must change together with Count; otherwise UserCount would take the temporary entry for a
    // user's one, or hide a real one.
    TemporaryBreak.Active = 1;
    return 1;
}

void RemoveTemporaryBreak() {
    if (!TemporaryBreak.Active) return;
    BreakPointTableRec& t = BreakPointTable;
    // The temporary entry is the last one, so lowering Count drops it. Its slot is not
    // overwritten, and the address can still be read from it below.
    --t.Count;
    TemporaryBreak.Active = 0;
    const uint32_t address = t.Entries[t.Count].Address;
    // A user's break point or the system-call entry at the same address keeps
    // its emulator break (the unit holds one break per address).
    bool keep = SysCallEntry && address == SysCallEntry;
    for (int i = 0; i < t.Count && !keep; ++i)
        keep = t.Entries[i].State != BreakDisabled && t.Entries[i].Address == address;
    if (!keep) RemoveEmulatorBreak(address);
}

// Returns 1 to stop, 0 to run on. A pass count of 3 goes to 2, then 1, and the third hit stops;
// the count then stays at 1, so later hits stop too.
int CountBreakPass(int entry) {
    BreakPointEntry& e = BreakPointTable.Entries[entry];
    if (e.PassCount < 2) {
        BreakHitNumber = static_cast<uint16_t>(entry + 1);
        return 1;
    }
    --e.PassCount;
    if (EscapeRequested()) {
        // The stop comes from Escape and not from a break point, hence no entry number.
        BreakHitNumber = 0;
        return 1;
    }
    return 0;
}

// Returns 1 only when the target should run on: an entry matched but still has passes left. It
// returns 0 for a real hit and also for a stop at an address without a matching entry.
int CheckBreakPointHit() {
    if (AccessErrorCode) {
        const uint16_t code = AccessErrorCode;
        // Cleared before reporting, so one access error is reported once.
        AccessErrorCode = 0;
        ReportAccessError(code);
    }
    const uint32_t pc = RegPc() & BreakAddressMask;
    bool matched = false, hit = false;
    // All matching entries are counted, from the last to the first. If a temporary and a user's
    // entry at one address both hit, the user's number is written last and remains in
    // BreakHitNumber.
    for (int i = BreakPointTable.Count - 1; i >= 0; --i) {
        const BreakPointEntry& e = BreakPointTable.Entries[i];
        if (e.State == BreakDisabled || (e.Address & BreakAddressMask) != pc) continue;
        matched = true;
        if (CountBreakPass(i)) hit = true;
    }
    return matched && !hit ? 1 : 0;
}

// Returns 1 to stop. The first entry whose passes are used up ends the search, so entries behind
// it are not counted for this address. Without a hit, only an exit or a stop request stops.
int StopAtBreakPointOrEscape() {
    for (int i = 0; i < BreakPointTable.Count; ++i) {
        const BreakPointEntry& e = BreakPointTable.Entries[i];
        if ((e.State & 1) && e.Address == RegPc() && CountBreakPass(i)) return 1;
    }
    return CommandRunState == RunStateExit || CommandRunState == RunStateStopRequested ? 1 : 0;
}

// ------------------------------------------------------------------ text

void FormatBreakLocation(char* text, uint32_t address, int form) {
    // The column form is padded to at least 15 characters and stays blank when there is neither a
    // symbol nor a line. The other forms fall back step by step to a bare address, so they always
    // give some text.
    char symbol[LocationTextSize];
    uint32_t line = 0;
    if (form == LocationColumn) {
        if (PlainSymbolAt(symbol, address, false)) {
            SPrintf(text, "%-15s", symbol);
        } else if (const char* file = LineOfAddress(address, line)) {
            char place[LocationTextSize];
            SPrintf(place, "%s:%d", PathFileName(file), line & 0x7FFF);
            SPrintf(text, "%-15s", place);
        } else {
            SPrintf(text, "%-15s", "");
        }
        return;
    }
    if (!PlainSymbolAt(symbol, address, true)) {
        // One-based position of the symbol found for the address, 0 for none, hence the pos - 1
        // below.
        const uint32_t pos = SymbolIndexAt(address);
        char function[LocationTextSize] = "";
        uint32_t functionStart = 0;
        if (pos) {
            const SymbolEntry* e = SymbolByAddrIndex(pos - 1);
            functionStart = e->Value;
            PlainSymbolAt(function, functionStart, true);
        }
        if (const char* file = LineOfAddress(address, line)) {
            std::string fileName = PathFileName(file);
            uint32_t firstLine = 0;
            // The line relative to the function holds only within the
            // function's own file and after its first line: the symbol
            // before the address may be another file's function (a static
            // function has no symbol of its own in the index).
            const char* functionFile = function[0] ? LineOfAddress(functionStart, firstLine) : nullptr;
            const std::string functionFileName = functionFile ? PathFileName(functionFile) : std::string();
            if (functionFile && functionFileName == fileName && (line & 0x7FFF) >= (firstLine & 0x7FFF))
                SPrintf(symbol, ".%s+%d", function, (line & 0x7FFF) - (firstLine & 0x7FFF));
            else
                SPrintf(symbol, ".%s:%d", fileName.c_str(), line & 0x7FFF);
        } else if (function[0]) {
            SPrintf(symbol, "%s+0x%lx", function, address - functionStart);
        } else {
            SPrintf(symbol, "$%lx", address);   // hexadecimal whatever the default radix
        }
    }
    if (form == LocationWithAddress) SPrintf(text, "%s (%lx)", symbol, address);
    else SPrintf(text, "%s", symbol);
}

// The heading, one line per user entry, then the hardware lines: three entries give 4 +
// HardwareBreakLines.
int BreakWindowLineCount() { return UserCount() + 1 + HardwareBreakLines; }

void FormatBreakWindowLine(char* buffer, int n) {
    buffer[0] = ' ';
    buffer[1] = 0;
    if (n == 0) {
        SPrintf(buffer + 1, "NO E/D Address                   Pass  Command");
        return;
    }
    if (n <= UserCount()) {
        const BreakPointEntry& e = BreakPointTable.Entries[n - 1];
        char location[LocationTextSize], command[1024];
        FormatBreakLocation(location, e.Address, LocationColumn);
        FetchCommandText(e, command, sizeof command);
        // Holds a full location and command plus the fixed columns; the copy below cuts the result
        // to CaptureLimit.
        char line[2400];
        SPrintf(line, "%2d  %c  %08lX %s %5u :%s", n, e.State ? 'E' : 'D', e.Address, location, e.PassCount,
                command);
        StrCopyCut(buffer + 1, CaptureLimit, line);
    }
    // The lines after the table belong to the access-break and event settings.
    if (n > UserCount()) FormatHardwareBreakLine(buffer, n - UserCount() - 1);
}

int UserBreakPointCount() { return UserCount(); }

void ListBreakPoints() {
    ScrPrintf("\nNO E/D Address\t      Pass\t\t    Command");
    for (int i = 0; i < UserCount(); ++i) {
        if (CheckBreakKey()) break;
        const BreakPointEntry& e = BreakPointTable.Entries[i];
        ScrPrintf("\n%2d  %c  ", i + 1, e.State ? 'E' : 'D');
        uint32_t line = 0;
        // In source mode the address column shows file and line where they are known, otherwise
        // the hexadecimal address.
        const char* file = CodeViewMode == CodeViewSource ? LineOfAddress(e.Address, line) : nullptr;
        if (file) {
            char place[LocationTextSize];
            SPrintf(place, "%s:%d", PathFileName(file), line & 0x7FFF);
            ScrPrintf("%-13s ", place);
        } else {
            ScrPrintf("%08lx      ", e.Address);
        }
        ScrPrintf("%5u ", e.PassCount);
        char symbol[LocationTextSize], command[1024];
        if (!PlainSymbolAt(symbol, e.Address, false)) symbol[0] = 0;
        FetchCommandText(e, command, sizeof command);
        ScrPrintf("%-15s : %s", symbol, command);
    }
}

// The whole list is stored as one text. With quiet set, an empty list or a full store is passed
// over without a message.
void SaveBreakPoints(int quiet) {
    if (UserCount() == 0) {
        if (!quiet) ReportError(MsgCommandError);
        return;
    }
    if (!quiet) ScrPrintf("\nSave Break Point");
    std::string text;
    for (int i = 0; i < UserCount(); ++i) BuildSavedLine(text, BreakPointTable.Entries[i]);
    const NameHandle handle = StoreName(text.c_str());
    if (!handle) {
        if (!quiet) ReportError(MsgDebugInfoFull);
        return;
    }
    // Replaced only after the new text has been stored, so a failed save keeps the previous list.
    BreakPointSaveHandle = handle;
    // The store carries the saved list across a reset of the program information.
    RegisterStoreTenant(TenantBreakList, nullptr, nullptr, &BreakPointSaveHandle);
}

void LoadBreakPoints() {
    if (!BreakPointSaveHandle) {
        ReportError(MsgCommandError);
        return;
    }
    // Adds to the current table: entries at addresses outside the saved list stay, those at a
    // listed address are replaced.
    ReplaySavedBreakPoints();
    ListBreakPoints();
}

// Runs each saved line through BreakPointArguments as if typed. This overwrites DispatcherBuffer
// and the parse pointer, so a caller must not need its own command text afterwards.
void ReplaySavedBreakPoints() {
    if (!BreakPointSaveHandle) return;
    // The whole saved text is replayed, however long it grew.
    std::string text(StoredLength(BreakPointSaveHandle) + 1, '\0');
    FetchName(BreakPointSaveHandle, text.data(), static_cast<uint32_t>(text.size()));
    // Drops the spare bytes behind the terminator, so that the loop ends with the text.
    text.resize(std::strlen(text.c_str()));
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\r', pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (pos < text.size() && text[pos] == '\n') ++pos;
        if (line.size() < 2) continue;
        const char letter = line[0];
        std::strncpy(DispatcherBuffer, line.c_str() + 1, sizeof DispatcherBuffer - 1);
        // strncpy writes no terminator when it has to cut the line.
        DispatcherBuffer[sizeof DispatcherBuffer - 1] = 0;
        ArgParseState.Ptr = DispatcherBuffer;
        ArgParseState.ErrorFlag = 0;
        const int before = UserCount();
        BreakPointArguments(true);
        // A successful add puts the entry last among the user's, so that is the one to disable.
        // Replacing an address leaves the count equal, hence >=; a smaller count means the old
        // entry went and the new one was refused.
        if (!ArgParseState.ErrorFlag && letter == 'D' && UserCount() > 0 && UserCount() >= before) {
            BreakPointEntry& e = BreakPointTable.Entries[UserCount() - 1];
            e.State = BreakDisabled;
            // AddBreakPoint creates entries enabled and sets their break, so disabling has to take
            // it out again.
            RemoveEmulatorBreak(e.Address);
        }
    }
    // A line that failed has already been reported; its flag must not carry over to what runs
    // next.
    ArgParseState.ErrorFlag = 0;
    AfterTableChange();
}

// ------------------------------------------------------------------ commands

void CmdBP() {
    // Checked before the run state, so listing also works while the target is running.
    if (!*SkipBlanks()) {
        ListBreakPoints();
        return;
    }
    if (TargetRunState & TargetRunning) {
        ReportError(MsgTargetRunning);
        return;
    }
    BreakPointArguments();
    AfterTableChange();
}

void CmdBreakSwitch() {
    // Clearing bit 0x20 makes the letter upper case: 'e' (0x65) becomes 'E' (0x45). It is read
    // before LoadBreakPoints can overwrite the buffer.
    const char which = static_cast<char>(DispatcherBuffer[1] & ~0x20);
    if (TargetRunState & TargetRunning) {
        ReportError(MsgTargetRunning);
        return;
    }
    switch (which) {
    case 'S': SaveBreakPoints(0); return;
    // Returns without the refresh below, because ReplaySavedBreakPoints has already called
    // AfterTableChange.
    case 'L': LoadBreakPoints(); return;
    case 'E':
    case 'D':
    case 'C': SwitchEntries(which); break;
    default: CmdNotSupported(); return;
    }
    AfterTableChange();
}
