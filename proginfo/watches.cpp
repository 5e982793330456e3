/*
 * Keeps the table of watches and turns each entry into a line of text. An entry is either a memory
 * range, parsed by the dump command's own parser, or a C expression whose text lies in the name
 * store. AddWatch checks and appends entries, and FormatWatchLine prints one under console
 * capture, reading the target afresh on each call. Removing an entry also removes its lines from
 * the watch list, so the two stay in step. KeepWatches and RestoreWatches carry the watches over
 * as plain text, independent of stored name references and type numbers.
 */
#include "proginfo/watches.h"

#include <cstring>
#include <string>

#include "base/coroutine.h"
#include "base/guiblocks.h"
#include "base/output.h"
#include "base/report.h"
#include "base/runstate.h"
#include "base/textscreen.h"
#include "core/argparse.h"
#include "core/codeview.h"
#include "proginfo/evaluator.h"
#include "proginfo/types.h"
#include "proginfo/valuedisplay.h"
#include "proginfo/varlists.h"
#include "target/memdump.h"
#include "target/registers.h"

WatchTableRec WatchTable;

namespace {

bool TargetRuns() { return (TargetRunState & 1) != 0; }

// Only mode 0 reports the message; the result is 1 in either case, so callers can return it
// directly.
int Fail(int mode, uint16_t message) {
    if (mode == 0) ReportError(message);
    return 1;
}

// N goes in as the 0-based watch; Current comes back as 1 when the value shown is up to date.
struct WatchLineCall {
    int N;
    int Current;
};

void WatchLineBody(void* context) {
    WatchLineCall& c = *static_cast<WatchLineCall*>(context);
    const WatchEntry& e = WatchTable.Entries[c.N];
    ScrPrintf("%2d| ", static_cast<uint32_t>(c.N + 1));
    if (!IsExpressionWatch(e)) {
        // A memory watch keeps its item width in Kind. DumpLine gets it through the shared parser
        // state, so the previous width is put back afterwards.
        const uint16_t width = ArgParseState.Width;
        ArgParseState.Width = static_cast<uint16_t>(e.Kind);
        DumpLine(e.Address, e.Radix, DumpFormatTable[e.Format].Format, e.Count, DumpModeWatch);
        ArgParseState.Width = width;
        c.Current = 1;
        return;
    }
    // Evaluation needs the PC, so an expression is not tried while the target runs; memory watches
    // have already been handled above.
    if (TargetRuns()) {
        ConsolePuts("----------");
        c.Current = 0;
        return;
    }
    char text[1024];
    WatchExpressionText(c.N, text, sizeof text);
    ExprValue v{};
    const uint16_t error = EvalExpression(v, RegPc(), text, 0);
    ArgParseState.ErrorFlag = 0;
    // A name may now mean an object of another type than when the watch was added; such a value
    // counts as not current. TypeUnknown accepts whatever type results.
    c.Current = !error && (e.Kind == TypeUnknown || TypesCompatible(v.Type, e.Kind, 0));
    if (!c.Current) {
        v = {};
        v.Type = e.Kind;
    }
    PrintTypePrefix(v.Type == TypeUnknown ? BasicType(BaseInt) : v.Type);
    ScrPrintf(" %s = ", text);
    if (c.Current) FormatValue(v, FormatModeFull);
    else ConsolePuts("????");
}

void AfterChange() {
    RequestWindowRefresh();
}

}  // namespace

// Turns AddWatch's result round: 1 means added, 0 refused.
int AddWatchText(const char* text, int mode) { return AddWatch(mode, text) == 0 ? 1 : 0; }

// For an expression watch, Format is the reference of its text in the name store. A memory watch
// or a bad index gives an empty text.
void WatchExpressionText(int n, char* buffer, uint32_t size) {
    buffer[0] = 0;
    if (n < 0 || n >= WatchTable.Count || !IsExpressionWatch(WatchTable.Entries[n])) return;
    FetchName(WatchTable.Entries[n].Format, buffer, size);
}

// Returns 0 when added, 1 when refused. In mode 0 the text is command syntax, where a leading "?"
// marks an expression; other modes take the whole text as an expression.
int AddWatch(int mode, const char* text) {
    if (TargetRuns()) return Fail(mode, MsgTargetRunning);
    if (WatchTable.Count >= WatchMax) return Fail(mode, MsgNoWatchSlot);
    const char* p = SkipSpaces(text ? text : "");
    WatchEntry entry{};
    std::string expression;
    if (mode == 0 && *p != '?') {
        // A memory range in the D command's syntax.
        const std::string line = std::string("W") + p;
        const uint16_t width = ArgParseState.Width;
        ArgParseState.Ptr = line.c_str();
        ArgParseState.ErrorFlag = 0;
        DumpWatchRec range{};
        // A format still null after the call means that no range was delivered.
        range.Format = nullptr;
        DumpCommand(1, &range);
        ArgParseState.Width = width;
        if (ArgParseState.ErrorFlag || !range.Format) return 1;
        entry.Address = range.Start;
        entry.Count = range.Items;
        // Sign-extended from the low byte: 0xFE is kept as 0xFFFFFFFE, and WatchLineBody narrows
        // it to 0xFFFE.
        entry.Kind = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(range.Width)));
        entry.Radix = range.Radix;
        for (uint32_t i = 0; i < 9; ++i)
            if (DumpFormatTable[i].Format == range.Format) entry.Format = i;
    } else {
        if (mode == 0) p = SkipSpaces(p + 1);
        expression = p;
        while (!expression.empty() && static_cast<unsigned char>(expression.back()) <= ' ') expression.pop_back();
        ExprValue v{};
        const uint16_t error = EvalExpression(v, RegPc(), expression.c_str(), 0);
        ArgParseState.ErrorFlag = 0;
        if (error || expression.empty() || v.StorageClass == StorageNone) return Fail(mode, MsgBadData);
        entry.Second = ExpressionWatchMark;
        entry.Count = ExpressionWatchCount;
        entry.Kind = v.Type;
    }
    char existing[1024];
    for (int i = 0; i < WatchTable.Count; ++i) {
        const WatchEntry& e = WatchTable.Entries[i];
        bool same = std::memcmp(&e, &entry, sizeof e) == 0;
        // The new entry has no name reference yet, so expressions are compared by text. The match
        // is exact: "a+b" and "a + b" are two watches.
        if (!expression.empty() && IsExpressionWatch(e)) {
            WatchExpressionText(i, existing, sizeof existing);
            same = expression == existing;
        }
        if (same) return Fail(mode, MsgDuplicateWatch);
    }
    if (!expression.empty()) {
        // Stored only after the duplicate test, so a refused watch adds nothing to the name store.
        entry.Format = StoreName(expression.c_str());
        if (!entry.Format) {
            PrintMessage(MsgDebugInfoFull);
            return 1;
        }
    }
    WatchTable.Entries[WatchTable.Count++] = entry;
    if (CoreActive) {
        GuiRequest.Code = ReqWatchAdded;
        YieldToGui();
    }
    AfterChange();
    return 0;
}

int FormatWatchLine(char* buffer, int n) {
    buffer[0] = 0;
    if (n < 0 || n >= WatchTable.Count) return 0;
    WatchLineCall call{n, 0};
    CaptureVarLine(buffer, WatchLineBody, &call);
    return call.Current;
}

void ClearWatches() {
    WatchTable = {};
    // The table is already empty, so the list's line count serves as the upper bound for watch
    // numbers.
    for (int i = VarLists.Watch.Count; i > 0; --i) RemoveWatchLines(i - 1);
}

std::vector<KeptWatch> KeepWatches() {
    std::vector<KeptWatch> kept;
    char text[1024];
    for (int i = 0; i < WatchTable.Count; ++i) {
        WatchExpressionText(i, text, sizeof text);
        kept.push_back({WatchTable.Entries[i], text});
    }
    return kept;
}

// Expects at most WatchMax entries, as KeepWatches delivers; the count is not checked here.
void RestoreWatches(const std::vector<KeptWatch>& kept) {
    ClearWatches();
    for (const KeptWatch& k : kept) {
        WatchEntry e = k.Entry;
        if (IsExpressionWatch(e)) {
            // Old type numbers may not fit the present types, so the restored watch accepts any
            // type.
            e.Kind = TypeUnknown;
            e.Format = StoreName(k.Expression.c_str());
            // A watch whose text cannot be stored is dropped and the others are still restored.
            if (!e.Format) continue;
        }
        WatchTable.Entries[WatchTable.Count++] = e;
    }
    AfterChange();
}

int WatchWord(const char* word) {
    // Mode 1 keeps AddWatch's refusals out of the console; the status message below stands for
    // them.
    if (word && *word && AddWatch(1, word) == 0) return 1;
    SetStatusMessage(StsCannotWatch, StatusString);
    return 0;
}

int WatchSelection() {
    char word[256];
    const bool got = GetWordAtCursor(word, sizeof word, 1);
    return WatchWord(got ? word : nullptr);
}

void CmdW() { AddWatch(0, ArgParseState.Ptr); }

// Takes 1-based numbers separated by commas; "*" or nothing selects all. The whole list is parsed
// before anything is deleted, so a bad number leaves the table as it was.
void CmdY() {
    if (TargetRuns()) return ReportError(MsgTargetRunning);
    const int count = WatchTable.Count;
    if (!count) return;
    bool selected[WatchMax] = {};
    const char* p = SkipBlanks();
    if (!*p || *p == '*') {
        for (int i = 0; i < count; ++i) selected[i] = true;
    } else {
        for (;;) {
            const uint32_t n = ParseDecimalValue();
            if (ArgParseState.ErrorFlag || n < 1 || n > static_cast<uint32_t>(count)) {
                ArgParseState.ErrorFlag = 1;
                return ReportError(MsgBadEntryNumber);
            }
            selected[n - 1] = true;
            p = SkipBlanks();
            if (!*p) break;
            if (*p != ',') {
                ArgParseState.ErrorFlag = 1;
                return ReportError(MsgBadEntryNumber);
            }
            ArgParseState.Ptr = p + 1;
        }
    }
    // Works downwards so that the selected indexes stay valid: with "1,3" of four watches, the
    // third goes first, then the first, leaving the old second and fourth.
    for (int i = count - 1; i >= 0; --i) {
        if (!selected[i]) continue;
        for (int j = i; j + 1 < WatchTable.Count; ++j) WatchTable.Entries[j] = WatchTable.Entries[j + 1];
        WatchTable.Entries[--WatchTable.Count] = {};
        RemoveWatchLines(i);
    }
    AfterChange();
}

void CmdINS() {
    char text[1024];
    std::strncpy(text, SkipBlanks(), sizeof text - 1);
    text[sizeof text - 1] = 0;
    for (size_t n = std::strlen(text); n && static_cast<unsigned char>(text[n - 1]) <= ' '; --n) text[n - 1] = 0;
    // The scope has to be known before the evaluation, which looks names up in it.
    const uint32_t scope = ParseScopeSuffix(text);
    const char* expression = SkipSpaces(text);
    ExprValue v{};
    // A trial run whose value is discarded: an expression that fails or has no value is reported
    // here and no inspect window is requested.
    const uint16_t error = EvalExpression(v, scope, expression, 0);
    ArgParseState.ErrorFlag = 0;
    if (error || v.StorageClass == StorageNone) return ReportError(MsgBadData);
    InspectWord(0, expression, scope);
}

void ResetWatchTable() { WatchTable = WatchTableRec{}; }
