/*
 * Moves the code view between places: to a module's source, along a history of earlier views, to a
 * thumb position, or to the spot named by a backtrace line. The functions share the CodeView
 * record, where RowTable[FirstRow] holds the top source line in source mode and the top address in
 * disassembly mode, so CodeViewMode decides how that word is read. Most paths settle the mode
 * first and then redraw through ShowSourceAt or RedrawDisasmView. The module dialog also hands
 * control to the window side through GuiRequest and continues when the answer comes back.
 */
#include "core/codeview.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/guiblocks.h"
#include "base/startupsettings.h"
#include "core/codeviewrows.h"
#include "proginfo/modules.h"
#include "proginfo/symbols.h"

using namespace codeview;

namespace {

constexpr uint32_t MegaByte = 0x100000;
// The limit keeps both the count and any list index inside 16 bits, as ModuleListDialog packs the
// two into one 32-bit argument.
constexpr int MaxListedModules = 16384;

// Module numbers sorted for the module dialog, and their order.
uint32_t ModuleListNumbers[MaxListedModules];
uint32_t ModuleListOrder[MaxListedModules];

}  // namespace

// --- modules ---------------------------------------------------------------------------------

void SortModulesByName(uint32_t* modules, uint32_t count) {
    auto name = [](uint32_t module, char* out) {
        FetchName(ModuleRecord(module)->Name, out, 256);
        // The file name moves to the front of the same buffer, so source and target can overlap
        // and memmove is required; the extra byte carries the terminator.
        if (FullModulePaths) std::memmove(out, PathFileName(out), std::strlen(PathFileName(out)) + 1);
    };
    auto before = [&](uint32_t a, uint32_t b) {
        char x[256], y[256];
        name(a, x);
        name(b, y);
        const int c = std::strcmp(x, y);
        // Equal names are ordered by module number. Without this tie-break their order would
        // depend on the swaps, since the sort below is not stable.
        return c < 0 || (c == 0 && a < b);
    };
    // A comb sort: distant pairs are swapped first and the gap shrinks by 10/13 each pass, 9 being
    // replaced by 11. For 12 modules the gaps run 11, 8, 6, 4, 3, 2, 1. The loop ends only after a
    // pass with gap 1 that swapped nothing, which proves the order; an empty list ends after one
    // idle pass.
    uint32_t gap = count;
    bool swapped = true;
    while (gap > 1 || swapped) {
        gap = gap * 10 / 13;
        if (gap == 9) gap = 11;
        if (gap < 1) gap = 1;
        swapped = false;
        for (uint32_t i = 0; i + gap < count; ++i) {
            if (before(modules[i + gap], modules[i])) {
                std::swap(modules[i], modules[i + gap]);
                swapped = true;
            }
        }
    }
}

void ModuleListDialog() {
    const uint32_t count = std::min<uint32_t>(ModuleTable.Count, MaxListedModules);
    if (!count) return;
    for (uint32_t i = 0; i < count; ++i) ModuleListNumbers[i] = i;
    SortModulesByName(ModuleListNumbers, count);
    uint32_t selected = 0;
    for (uint32_t i = 0; i < count; ++i) {
        ModuleListOrder[i] = i;
        if (ModuleListNumbers[i] == CodeView.Module) selected = i;
    }
    // The lists stay in this unit's tables; the request carries the count and
    // the selection (the window side reads ModuleListNumbers).
    GuiRequest.Code = ReqModuleDialog;
    // Count in the low half, selected list position in the high half: 3 modules with the last one
    // selected give 0x00020003.
    GuiRequest.Arg0 = count | (selected << 16);
    GuiRequest.Arg1 = 0;
    GuiRequest.Arg2 = 0;
    if (!CoreActive) return;
    YieldToGui();
    // The answer returns in the same high half, read as signed so that a negative value means no
    // choice. It is a position in the sorted list, not a module number, hence the lookup below.
    const int answer = static_cast<int16_t>(GuiRequest.Arg0 >> 16);
    if (answer < 0 || static_cast<uint32_t>(answer) >= count) return;
    const uint32_t module = ModuleListNumbers[answer];
    if (module != CodeView.Module || CodeViewMode != CodeViewSource) ShowModuleSource(module);
}

const uint32_t* ModuleDialogList() { return ModuleListNumbers; }

void NextModuleSource() {
    if (CodeViewMode != CodeViewSource || !ModuleTable.Count) return;
    // 0xFFFF stands for no current module and needs its own case: with 5 modules, 65536 % 5 would
    // start at module 1 instead of 0. Otherwise the last module wraps to the first.
    const uint32_t next = CodeView.Module == 0xFFFF ? 0 : (CodeView.Module + 1u) % ModuleTable.Count;
    ShowModuleSource(next);
}

void ShowModuleSource(uint32_t module) {
    if (module >= ModuleTable.Count) return;
    char name[256];
    FetchName(ModuleRecord(module)->Name, name, sizeof name);
    SetCodeViewMode(CodeViewSource);
    MakeSourceCurrent(name);
    LoadSourcePosition();
    CodeView.CurrentLine = PcLineInFile(name);
    // The top line is read only after LoadSourcePosition has run; a zero there becomes 1 because
    // source lines count from 1.
    ShowSourceAt(name, CodeView.RowTable[FirstRow] ? CodeView.RowTable[FirstRow] : 1, 0);
}

// --- view history ---------------------------------------------------------------------------

void AllocViewHistory() {
    // Only the first call clears the history, so later calls keep the entries already pushed.
    if (CodeView.HistoryAllocated) return;
    CodeView.HistoryAllocated = 1;
    ClearViewHistory();
}

void ClearViewHistory() {
    for (ViewHistoryEntry& e : CodeView.History) e = {HistoryEmpty, 0, 0, 0, 0};
    CodeView.HistoryIndex = 0;
}

// The newest view sits at index 0. Entries shift from the far end so none is overwritten before it
// is copied, and the oldest drops out. Pushing also returns the stepping position to the newest
// entry.
void PushViewHistory() {
    auto& h = CodeView.History;
    for (int i = CodeViewHistorySize - 1; i > 0; --i) h[i] = h[i - 1];
    ViewHistoryEntry e{};
    if (CodeViewMode == CodeViewSource) {
        e.Line = static_cast<uint16_t>(CodeView.RowTable[FirstRow]);
        e.AddressLow = CodeView.Module;   // a source entry keeps its module here
    } else {
        // Line doubles as the kind tag that StepViewHistory tests. The address is split into
        // halves: 0x80012345 is kept as low 0x2345 and high 0x8001.
        e.Line = HistoryDisasmEntry;
        e.AddressLow = static_cast<uint16_t>(CodeView.RowTable[FirstRow]);
        e.AddressHigh = static_cast<uint16_t>(CodeView.RowTable[FirstRow] >> 16);
        e.FirstKind = CodeView.RowKind[FirstRow - 1];
    }
    e.MarkedRow = TextScreen.PcRow;
    h[0] = e;
    CodeView.HistoryIndex = 0;
}

// Steps one entry towards index 0 when newer is nonzero, otherwise one entry older. At the newest
// entry, the end of the array or an empty slot it returns 0 and leaves the view alone.
int StepViewHistory(int newer) {
    int index = CodeView.HistoryIndex;
    if (newer) {
        if (index == 0) return 0;
        --index;
    } else {
        if (index + 1 >= CodeViewHistorySize || CodeView.History[index + 1].Line == HistoryEmpty) return 0;
        ++index;
    }
    CodeView.HistoryIndex = static_cast<uint16_t>(index);
    const ViewHistoryEntry e = CodeView.History[index];
    UnmarkSelectedRow();
    if (e.Line == HistoryDisasmEntry) {
        SetCodeViewMode(CodeViewDisasm);
        CodeView.ViewAddress = e.AddressLow | (static_cast<uint32_t>(e.AddressHigh) << 16);
        RedrawDisasmView(e.FirstKind);
    } else {
        if (e.AddressLow >= ModuleTable.Count) return 0;
        char name[256];
        FetchName(ModuleRecord(e.AddressLow)->Name, name, sizeof name);
        SetCodeViewMode(CodeViewSource);
        ShowSourceAt(name, e.Line, 0);
    }
    // Only older entries get their saved PC row marked as selected, and only if that row lies
    // inside the present window.
    if (index != 0 && e.MarkedRow >= FirstRow && e.MarkedRow < EndRow()) {
        UnmarkPcRow();
        MarkPcRow(e.MarkedRow, AttrSelected);
    }
    return 1;
}

// --- positions of the two code windows, thumbs ------------------------------------------

void SaveRestoreCodeView(CodeViewSaveRec* state, int restore) {
    // The file name is stored only in source mode, and Valid is set so that a later restore knows
    // the record has been filled.
    if (!restore) {
        state->FirstRowWord = CodeView.RowTable[FirstRow];
        state->CursorColumn = CodeView.CursorColumn;
        state->CursorRow = CodeCursorRow;
        state->TextColumn = CodeView.TextColumn;
        state->HorizontalOffset = CodeView.HorizontalOffset;
        state->Mode = CodeViewMode;
        if (CodeViewMode == CodeViewSource)
            std::snprintf(state->SourceFile, sizeof state->SourceFile, "%s", CodeView.SourceFile);
        state->SourceMode = CodeView.SourceMode;
        state->Valid = 1;
        state->CurrentLine = CodeView.CurrentLine;
        state->LineCount = CodeView.LineCount;
        return;
    }
    // A record never saved changes nothing. Restoring only writes the fields; it draws nothing, so
    // the caller has to see to the display.
    if (!state->Valid) return;
    CodeView.RowTable[FirstRow] = (CodeView.RowTable[FirstRow] & 0xFFFF0000u) | (state->FirstRowWord & 0xFFFF);
    CodeView.CursorColumn = state->CursorColumn;
    CodeCursorRow = state->CursorRow;
    CodeView.TextColumn = state->TextColumn;
    CodeView.HorizontalOffset = state->HorizontalOffset;
    CodeViewMode = state->Mode;
    if (state->Mode == CodeViewSource) {
        std::snprintf(CodeView.SourceFile, sizeof CodeView.SourceFile, "%s", state->SourceFile);
        // The module number is not part of the record; it is found again from the restored file
        // name.
        CodeView.Module = ModuleNumberOf(CodeView.SourceFile);
    }
    CodeView.SourceMode = state->SourceMode;
    // The PC may have moved since the view was saved: its line now.
    CodeView.CurrentLine = state->Mode == CodeViewSource ? PcLineInFile(state->SourceFile) : NoPcLine;
    CodeView.LineCount = state->LineCount;
}

int CodeThumbPos() {
    if (CodeViewMode == CodeViewSource) {
        const int rows = RegionRows();
        const int count = CountSourceLines();
        const int top = static_cast<int>(CodeView.RowTable[FirstRow]);
        if (count - top + 1 > rows && count > rows) return std::clamp((top - 1) * 1000 / (count - rows), 0, 1000);
        return 1000;
    }
    uint32_t first, last;
    const uint32_t address = CodeView.RowTable[FirstRow];
    if (!RangeOf(address, &first, &last)) return 0;
    // Computed in 64 bits, as a range covering the whole 32-bit address space would otherwise have
    // size 0 and break the division below.
    const uint64_t size = static_cast<uint64_t>(last) - first + 1;
    const uint64_t offset = address - first;
    if (offset >= MegaByte) return static_cast<int>(std::min<uint64_t>(1000, offset / std::max<uint64_t>(1, size / 1000)));
    return static_cast<int>(std::min<uint64_t>(1000, offset * 1000 / size));
}

int GetCodeThumbPos() {
    // The scope object lives until the return, so the whole calculation runs inside it;
    // CodeThumbPos opens none itself.
    CodeContextScope scope;
    return CodeThumbPos();
}

void ThumbCodeView(int position) {
    position = std::clamp(position, 0, 1000);
    if (CodeViewMode == CodeViewSource) {
        const int count = CountSourceLines();
        int line = count * position / 1000;
        if (line < 1) line = 1;
        if (line + RegionRows() - 1 > count) MoveCodeView(ViewBottom);
        else ShowSourceAt(CodeView.SourceFile, static_cast<uint32_t>(line), 0);
        return;
    }
    uint32_t first, last;
    if (!RangeOf(CodeView.RowTable[FirstRow], &first, &last)) return;
    const uint64_t size = static_cast<uint64_t>(last) - first + 1;
    uint64_t address = first + (size >= MegaByte ? size / 1000 * position : size * position / 1000);
    // Rounds down to a multiple of 4, so that the view starts on a word boundary.
    address &= ~uint64_t{3};
    // Keeps the top address back from the end of the range so rows remain to be shown. The first
    // test stops the subtraction from wrapping when the range ends below 0x30.
    if (last >= 0x30 && address > last - 0x30u) address = last - 0x30u;
    CodeView.ViewAddress = static_cast<uint32_t>(address);
    RedrawDisasmView(RowInstruction);
}

void JumpToBacktraceLine(const char* text) {
    const size_t length = std::strlen(text);
    // Chooses between two line formats. A blank as second character, or a view not in source mode,
    // means the address is read from fixed columns; otherwise the text starts with a file name and
    // a line number.
    if ((length > 1 && text[1] == ' ') || CodeViewMode != CodeViewSource) {
        if (length < 21 || text[19] != ':') return;
        // The ":" and the character after it read as "0x": hexadecimal digits follow.
        uint32_t address = 0;
        for (const char* p = text + 21;; ++p) {
            const char c = *p;
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            // The terminator is no digit either, so this also ends the loop at the end of the
            // text.
            if (digit < 0) break;
            address = address * 16 + static_cast<uint32_t>(digit);
        }
        CodeCursorRow = FirstRow;
        ShowDisassemblyAt(address);
        return;
    }
    char name[256];
    size_t n = 0;
    while (n < length && n < sizeof name - 1 && text[n] != ' ' && text[n] != ':') name[n] = text[n], ++n;
    name[n] = 0;
    const char* p = text + n;
    while (*p == ' ' || *p == ':') ++p;
    uint32_t line = 0;
    while (*p >= '0' && *p <= '9') line = line * 10 + static_cast<uint32_t>(*p++ - '0');
    if (!name[0] || !line) return;
    const int third = RegionRows() / 3;
    const uint32_t top = line > static_cast<uint32_t>(third) ? line - third : 1;
    if (ShowSourceAt(name, top, 1)) return;
    // The cursor is erased at its old place before the row and columns change, then painted at the
    // new one; the other order would leave the old mark behind.
    PaintCodeCursor(0);
    CodeCursorRow = static_cast<uint16_t>(FirstRow + (line - top));
    CodeView.CursorColumn = MarkAreaColumns;
    CodeView.TextColumn = MarkAreaColumns;
    PaintCodeCursor(1);
}
