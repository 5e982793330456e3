#include "core/codeview.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/coroutine.h"
#include "base/output.h"
#include "base/parsestate.h"
#include "base/report.h"
#include "base/runstate.h"
#include "base/syslayer.h"
#include "base/textscreen.h"
#include "core/codeviewrows.h"
#include "core/guiprotocol.h"
#include "core/keyboard.h"
#include "core/macrolang.h"
#include "proginfo/modules.h"
#include "proginfo/sourcefiles.h"
#include "proginfo/symbols.h"
#include "proginfo/symstore.h"
#include "target/breakpoints.h"
#include "target/calllayer.h"
#include "target/disassembler.h"
#include "target/execcommands.h"
#include "target/linecapture.h"
#include "target/registers.h"
#include "target/targetinit.h"

char CodeWindowTitle[256];

using namespace codeview;

namespace {
CodeViewRec InitialCodeView() {
    CodeViewRec v{};
    v.Module = 0xFFFF;
    v.CurrentLine = NoPcLine;
    v.CursorColumn = MarkAreaColumns;
    v.TextColumn = MarkAreaColumns;
    return v;
}
}  // namespace

CodeViewRec CodeView = InitialCodeView();

void ResetCodeViewMode() {
    CodeViewMode = CodeViewDisasm;
    CodeFocus = 0;
    CodeCursorRow = 1;
    std::memset(CodeWindowTitle, 0, sizeof CodeWindowTitle);
    CodeView = InitialCodeView();
}

namespace codeview {

int EndRow() { return std::max<int>(FirstRow + 1, TextScreen.LastCodeRow); }
int RegionRows() { return EndRow() - FirstRow; }
int LastRow() { return EndRow() - 1; }
bool TargetRuns() { return (TargetRunState & 1) != 0; }
int VisibleColumns() { return GuiInputEvent.CodeColumns ? GuiInputEvent.CodeColumns : 80; }

bool SameNoCase(const char* a, const char* b) { return StrICmp(a, b) == 0; }

// Outside the core, drawing runs under an abort point of its own unless one
// is pushed already, so that a failing read cannot leave the window side.
template <class F>
void Guarded(F&& body) {
    if (CoreActive || IsAbortPointPushed()) {
        body();
        return;
    }
    PushAbortPoint();
    SetAbortPoint(body);
    PopAbortPoint();
}

bool AddressAccessible(uint32_t address) {
    const AccessRangePair& first = AccessibleRangeMap.Pairs[0];
    if (first.First == 0 && first.Last == 0) return true;
    uint32_t a, b;
    return FindAccessibleRange(address, &a, &b) != 0;
}

// The range that holds the address; an empty map is one range of everything.
bool RangeOf(uint32_t address, uint32_t* first, uint32_t* last) {
    const AccessRangePair& p = AccessibleRangeMap.Pairs[0];
    if (p.First == 0 && p.Last == 0) {
        *first = 0;
        *last = 0xFFFFFFFF;
        return true;
    }
    return FindAccessibleRange(address, first, last) != 0;
}

void SetRowAttribute(int row, int attribute, int from, int to) {
    for (int c = from; c < to && c < ScreenColumns; ++c)
        WriteCellAttribute(static_cast<uint32_t>(row * ScreenRowBytes + c * 2), attribute);
    MarkDirtyRect(from, row, to, row + 1);
}

void ForgetPcRow() {
    if (TextScreen.PcRow >= FirstRow && TextScreen.PcRow < EndRow()) TextScreen.PcRow = 0;
    if (TextScreen.SelectedRow >= FirstRow && TextScreen.SelectedRow < EndRow()) TextScreen.SelectedRow = 0;
}

// After the region scrolled by one row, the marked rows move with it.
void ShiftMarkedRows(int by) {
    for (uint16_t* row : {&TextScreen.PcRow, &TextScreen.SelectedRow}) {
        if (*row < FirstRow || *row >= EndRow()) continue;
        const int moved = *row + by;
        *row = static_cast<uint16_t>(moved >= FirstRow && moved < EndRow() ? moved : 0);
    }
}

void ShiftRowTables(int by) {
    auto& t = CodeView.RowTable;
    auto& k = CodeView.RowKind;
    if (by > 0) {
        for (int r = LastRow(); r > FirstRow; --r) t[r] = t[r - 1], k[r] = k[r - 1];
    } else {
        for (int r = FirstRow; r < LastRow(); ++r) t[r] = t[r + 1], k[r] = k[r + 1];
    }
}

// The address after a disassembly row: past its instruction, or the row's
// own address for label and source rows.
uint32_t NextRowAddress(int row) {
    if (CodeView.RowKind[row] != RowInstruction) return CodeView.RowTable[row];
    char text[DisasmLineSize];
    const uint32_t saved = DisasmListAddress;
    DisasmListAddress = CodeView.RowTable[row];
    FormatDisassemblyLine(1, text);
    const uint32_t next = DisasmListAddress;
    DisasmListAddress = saved;
    return next;
}

uint32_t PcAddress() { return RegPc(); }

void MarkPcInRegion() {
    if (TargetRuns()) return;
    const uint32_t pc = PcAddress();
    for (int r = FirstRow; r < EndRow(); ++r) {
        if (CodeView.RowKind[r] == RowInstruction && CodeView.RowTable[r] == pc) {
            MarkPcRow(r, AttrPcRow);
            return;
        }
    }
}

// The module record of the shown source file, null when it is no module.
ModuleEntry* CurrentModuleRecord() {
    if (CodeView.Module == 0xFFFF || CodeView.Module >= ModuleTable.Count) return nullptr;
    return ModuleRecord(CodeView.Module);
}

void StoreSourcePosition() {
    ModuleEntry* m = CurrentModuleRecord();
    if (!m || !CodeView.SourceFile[0]) return;
    m->ViewPos = CodeView.RowTable[FirstRow] ? CodeView.RowTable[FirstRow] : 1;
    m->ViewWords[0] = CodeView.CursorColumn;
    m->ViewWords[1] = CodeCursorRow;
    m->ViewWords[2] = CodeView.TextColumn;
    m->ViewWords[3] = static_cast<uint16_t>(CodeView.HorizontalOffset);
}

void LoadSourcePosition() {
    const ModuleEntry* m = CurrentModuleRecord();
    if (!m) return;
    CodeView.RowTable[FirstRow] = m->ViewPos ? m->ViewPos : 1;
    CodeView.CursorColumn = m->ViewWords[0];
    CodeCursorRow = static_cast<uint16_t>(std::clamp<int>(m->ViewWords[1], FirstRow, LastRow()));
    CodeView.TextColumn = std::max<uint16_t>(m->ViewWords[2], MarkAreaColumns);
    CodeView.HorizontalOffset = static_cast<int16_t>(m->ViewWords[3]);
}

uint16_t ModuleNumberOf(const char* file) {
    const uint32_t current = ModuleTable.Current;
    const ModuleEntry* m = FindModule(file, 0);
    const uint32_t n = m ? ModuleTable.Current : 0xFFFF;
    ModuleTable.Current = current;
    return static_cast<uint16_t>(n);
}

// Makes a file the shown one, keeping the previous file's position.
void MakeSourceCurrent(const char* file) {
    if (SameNoCase(file, CodeView.SourceFile)) {
        CodeView.Module = ModuleNumberOf(file);
        return;
    }
    if (CodeViewMode == CodeViewSource) StoreSourcePosition();
    std::snprintf(CodeView.SourceFile, sizeof CodeView.SourceFile, "%s", file);
    CodeView.Module = ModuleNumberOf(file);
    CodeView.LineCount = 0;
}

uint16_t CountSourceLines() {
    if (!CodeView.LineCount && CodeView.SourceFile[0]) {
        ReadSourceLineText(SourceLineUnknownEnd, CodeView.SourceFile);
        const uint32_t n = SourceFiles.Missing ? SourceFiles.IndexLimit : SourceFiles.HighestLine;
        CodeView.LineCount = static_cast<uint16_t>(std::min<uint32_t>(n, SourceLineUnknownEnd));
    }
    return CodeView.LineCount;
}

bool SourceLineExists(uint32_t line) {
    return line >= 1 && CodeView.SourceFile[0] && ReadSourceLineText(line, CodeView.SourceFile);
}

// The text of a line of the shown file, through the code view's line cache.
// Returns false beyond the file's end; *endsFile for the last line.
bool SourceLineText(uint32_t line, const char** text, bool* endsFile) {
    SourceFilesRec& s = SourceFiles;
    if (std::strcmp(s.CacheFile, CodeView.SourceFile) != 0) {
        s.CacheFirst = s.CacheLast = 0;
        std::snprintf(s.CacheFile, sizeof s.CacheFile, "%s", CodeView.SourceFile);
    }
    if (const uint8_t* e = GetCachedSourceLine(line)) {
        *text = reinterpret_cast<const char*>(e + 1);
        *endsFile = SameNoCase(s.FileName, CodeView.SourceFile) && s.HighestLine == line;
        return true;
    }
    if (!ReadSourceLineText(line, CodeView.SourceFile)) return false;
    CacheSourceLine(line, s.LineText);
    const uint8_t* e = GetCachedSourceLine(line);
    *text = e ? reinterpret_cast<const char*>(e + 1) : s.LineText;
    *endsFile = s.LineEndsFile != 0;
    return true;
}

// An enabled break point at the (single or first) address of a line of the
// shown file.
bool BreakOnSourceLine(uint32_t line) {
    uint32_t address = 0;
    const uint32_t current = ModuleTable.Current;
    const int32_t found = AddressOfLine(CodeView.SourceFile, line, address);
    ModuleTable.Current = current;
    return found == static_cast<int32_t>(line) && EnabledBreakAt(address);
}

void PaintMarkArea(int row) {
    const uint8_t mark = (CodeFocus && row == CodeCursorRow) ? AttrMarkCursor : AttrMarkArea;
    SetRowAttribute(row, mark, 0, MarkAreaColumns - 1);
    SetRowAttribute(row, AttrMarkArea, MarkAreaColumns - 1, MarkAreaColumns);
}

void PushIfCore(uint16_t code, uint32_t arg0) {
    if (!CoreActive) return;
    GuiRequest.Code = code;
    GuiRequest.Arg0 = arg0;
    YieldToGui();
}

void CursorToColumnInView() {
    const int columns = VisibleColumns();
    int offset = CodeView.HorizontalOffset;
    const int text = CodeView.TextColumn;
    while (text < offset + MarkAreaColumns && offset > 0) offset -= 5;
    while (text > offset + columns - 6 && columns > 11) offset += 5;
    if (offset < 0) offset = 0;
    const bool moved = offset != CodeView.HorizontalOffset;
    CodeView.HorizontalOffset = static_cast<int16_t>(offset);
    CodeView.CursorColumn = static_cast<uint16_t>(text - offset);
    if (moved) ShowSourceAt(CodeView.SourceFile, CodeView.RowTable[FirstRow], 0);
}

}  // namespace codeview

// --- modes -----------------------------------------------------------------------

void SetCodeViewMode(int mode) {
    if (mode != CodeViewMode) {
        if (CodeViewMode == CodeViewSource) StoreSourcePosition();
        if (mode == 2) {
            CodeView.Module = CodeView.SourceFile[0] ? ModuleNumberOf(CodeView.SourceFile) : 0xFFFF;
            LoadSourcePosition();
            CodeView.LineCount = 0;
        }
    }
    CodeViewMode = static_cast<uint16_t>(mode);
    CodeView.SourceMode = mode == 2 ? 2 : 0;
}

void SwitchCodeViewMode(int mode, int fromCursor) {
    uint32_t address = 0;
    const bool haveCursor = fromCursor && GetCursorLineAddress(&address, 0, 0);
    if (mode == 1) {
        SetCodeViewMode(CodeViewDisasm);
        CodeView.ViewAddress = haveCursor ? address : PcAddress();
        if (haveCursor) CodeCursorRow = FirstRow;
        RedrawDisasmView(RowInstruction);
        return;
    }
    if (fromCursor && CodeViewMode == CodeViewDisasm && CodeFocus &&
        CodeView.RowKind[CodeCursorRow] != RowLabel) {   // any row of an address
        address = CodeView.RowTable[CodeCursorRow];
        uint32_t line = 0;
        if (const char* file = SourceLineOfAddress(address, line)) {
            char name[256];
            std::snprintf(name, sizeof name, "%s", file);
            ShowSourceFile(name, line);
            CodeCursorRow = FirstRow;
            PaintCodeCursor(1);
            return;
        }
    }
    uint32_t line = 0;
    if (const char* file = SourceLineOfAddress(PcAddress(), line)) {
        char name[256];
        std::snprintf(name, sizeof name, "%s", file);
        SetCodeViewMode(CodeViewSource);
        ShowCodeAtPc(name, line);
        return;
    }
    // Neither the cursor nor the PC has a line: the file at its stored line.
    const char* file = CodeView.SourceFile[0] ? CodeView.SourceFile : DefaultSourceName;
    if (!file[0]) return;
    char name[256];
    std::snprintf(name, sizeof name, "%s", file);
    MakeSourceCurrent(name);
    SetCodeViewMode(CodeViewSource);
    LoadSourcePosition();
    ShowSourceAt(name, CodeView.RowTable[FirstRow] ? CodeView.RowTable[FirstRow] : 1, 0);
}

int SwitchViewAtPc() {
    if (TextScreen.Context != CtxCommand || !ModuleTable.Count || TargetRuns()) return 0;
    SwitchCodeViewMode(CodeViewMode == CodeViewSource ? CodeViewDisasm : CodeViewSource, 0);
    return 1;
}

void SwitchViewFromCursor() {
    if (!ModuleTable.Count) {
        Beep();
        return;
    }
    SwitchCodeViewMode(CodeViewMode == CodeViewSource ? CodeViewDisasm : CodeViewSource, 1);
}

// --- disassembly rows ----------------------------------------------------------------

void RedrawDisasmRows() { RedrawDisasmView(RowInstruction); }

void RedrawDisasmView(int firstRowKind) {
    Guarded([firstRowKind] {
        CodeContextScope scope;
        ForgetPcRow();
        CodeView.RowKind[FirstRow - 1] = static_cast<uint8_t>(firstRowKind);
        for (int r = FirstRow; r < EndRow(); ++r) DrawCodeRow(r);
        MarkPcInRegion();
    });
    TargetLostFlag = 0;
    PostCodeThumbPos(CodeThumbPos());
}

namespace {

// What a disassembly row at the address shows after a row of the kind: the
// label of a global symbol after an instruction, else the source line of the
// address after anything but a source row, else the instruction.
uint8_t DisasmRowKind(uint32_t address, uint8_t previous, const char** label, uint32_t* line) {
    *label = previous == RowInstruction ? SymbolNameAt(address, false) : nullptr;
    if (*label) return RowLabel;
    if (previous == RowSource || !LineOfAddress(address, *line)) return RowInstruction;
    return RowSource;
}

}  // namespace

void DrawCodeRow(int row) {
    if (row < FirstRow || row >= CodeViewRowsMax) return;
    CodeContextScope scope;
    const uint32_t address = CodeView.ViewAddress;
    const uint8_t previous = CodeView.RowKind[row - 1];
    CodeView.RowTable[row] = address;
    ClearToEndOfRow(0, row);
    SetTextCursor(0, row);
    TextScreen.Attribute = AttrNormal;
    TextScreen.PendingLead = 0;

    uint32_t line = 0;
    const char* label = nullptr;
    const uint8_t kind = DisasmRowKind(address, previous, &label, &line);
    if (kind == RowLabel) {
        ConsolePuts(label);
        ConsolePutc(':');
        CodeView.RowKind[row] = RowLabel;
    } else if (kind == RowInstruction) {
        const bool breakHere = EnabledBreakAt(address) != 0;
        char text[DisasmLineSize];
        DisasmListAddress = address;
        FormatDisassemblyLine(1, text);
        ConsolePuts(text);
        CodeView.ViewAddress = DisasmListAddress;
        CodeView.RowKind[row] = RowInstruction;
        if (breakHere) SetRowAttribute(row, AttrBreakRow, 0, TextScreen.Width);
    } else {
        char file[256];
        std::strncpy(file, LineFileName, sizeof file - 1);
        file[sizeof file - 1] = 0;
        const uint16_t mode = SourceFiles.PrintMode;
        SourceFiles.PrintMode = SourcePrintAndCache;
        if (!ShowSourceLine(line & 0x7FFF, file)) {
            // The file lacks the line: its name and number stand in for it.
            ScrPrintf("%s:%04d:", file, line & 0x7FFF);
        }
        SourceFiles.PrintMode = mode;
        ConsolePutc(ChAttrReset);
        CodeView.RowKind[row] = RowSource;
    }
    const int column = TextScreen.CursorColumn;
    if (column < ScreenColumns) {
        // The rest of the row is blank, in the row's attribute.
        const int attribute = ReadCellAttribute(0, row) == AttrBreakRow ? AttrBreakRow : AttrNormal;
        ClearToEndOfRow(column, row);
        if (attribute != AttrNormal) SetRowAttribute(row, attribute, column, TextScreen.Width);
    }
}

int BackUpRows(int n, uint32_t* address, uint8_t* kindBefore) {
    const uint32_t first = CodeView.RowTable[FirstRow];
    const uint8_t firstKind = CodeView.RowKind[FirstRow];
    struct Row {
        uint32_t Address;
        uint8_t Kind;
    };
    std::vector<Row> rows(4096);
    uint32_t back = 4u * static_cast<uint32_t>(n) + 10;
    for (;;) {
        const uint32_t start = first > back ? first - back : 0;
        int count = 0;
        uint32_t a = start;
        uint8_t previous = RowInstruction;
        // Rows that would be drawn from start up to the first row's address.
        while (a < first && count < 4000) {
            uint32_t line = 0;
            uint8_t kind;
            if (previous == RowInstruction && SymbolNameAt(a, false)) kind = RowLabel;
            else if (previous == RowSource || !LineOfAddress(a, line)) kind = RowInstruction;
            else kind = RowSource;
            rows[count++] = {a, kind};
            if (kind == RowInstruction) {
                char text[DisasmLineSize];
                DisasmListAddress = a;
                FormatDisassemblyLine(1, text);
                if (DisasmListAddress <= a) break;
                a = DisasmListAddress;
            }
            previous = kind;
        }
        // A label or source row on the first row's own address comes first.
        if (a == first && firstKind != RowLabel) {
            if (previous == RowInstruction && SymbolNameAt(first, false)) rows[count++] = {first, RowLabel}, previous = RowLabel;
            uint32_t line = 0;
            if (firstKind == RowInstruction && previous != RowSource && LineOfAddress(first, line))
                rows[count++] = {first, RowSource};
        }
        if (a == first && count >= n) {
            const Row& r = rows[count - n];
            *address = r.Address;
            *kindBefore = count - n > 0 ? rows[count - n - 1].Kind : static_cast<uint8_t>(RowInstruction);
            return 1;
        }
        if (start == 0) {
            *address = 0;
            *kindBefore = RowInstruction;
            return count > 0 || first == 0;
        }
        back += 16;
    }
}

// --- source rows -------------------------------------------------------------------

int ShowSourceRows(const char* file, uint32_t topLine, int resetColumns) {
    char name[256];
    std::snprintf(name, sizeof name, "%s", file);
    MakeSourceCurrent(name);
    if (topLine < 1) topLine = 1;
    if (!SourceLineExists(topLine)) return 1;
    if (SourceFiles.Missing && std::strcmp(CodeView.ReportedMissing, name) != 0) {
        std::snprintf(CodeView.ReportedMissing, sizeof CodeView.ReportedMissing, "%s", name);
        StatusMessageNaming(MsgSourceNotOpened, name);
    }
    if (resetColumns) {
        CodeView.CursorColumn = MarkAreaColumns;
        CodeView.TextColumn = MarkAreaColumns;
        CodeView.HorizontalOffset = 0;
    }
    SetCodeWindowTitle(name);
    ForgetPcRow();
    CodeView.RowTable[FirstRow] = topLine;
    for (int r = FirstRow; r < EndRow(); ++r) DrawSourceRow(r);
    PostCodeThumbPos(CodeThumbPos());
    return 0;
}

int ShowSourceAt(const char* file, uint32_t topLine, int resetColumns) {
    int result = 1;
    Guarded([&] {
        CodeContextScope scope;
        result = ShowSourceRows(file, topLine, resetColumns);
    });
    return result;
}

namespace codeview {

// The line of the PC when it lies in the file; NoPcLine when it does not or
// while the target runs (the PC is not where the last stop left it).
uint16_t PcLineInFile(const char* name) {
    if (TargetRuns()) return NoPcLine;
    uint32_t pcLine = 0;
    const char* pcFile = LineOfAddress(PcAddress(), pcLine);
    return pcFile && SameNoCase(pcFile, name) ? static_cast<uint16_t>(pcLine & 0x7FFF) : NoPcLine;
}

}  // namespace codeview

void ForgetPcWhileRunning() {
    UnmarkPcRow();
    CodeView.CurrentLine = NoPcLine;
}

void ShowSourceFile(const char* file, uint32_t line) {
    char name[256];
    std::snprintf(name, sizeof name, "%s", file);
    SetCodeViewMode(CodeViewSource);
    CodeView.CurrentLine = PcLineInFile(name);
    ShowSourceAt(name, line, 0);
}

void DrawSourceRow(int row) {
    if (row < FirstRow || row >= CodeViewRowsMax) return;
    CodeContextScope scope;
    const uint32_t line = row == FirstRow ? CodeView.RowTable[FirstRow] : CodeView.RowTable[row - 1] + 1;
    CodeView.RowTable[row] = line;
    ClearToEndOfRow(0, row);
    SetTextCursor(0, row);
    TextScreen.PendingLead = 0;
    const char* text = nullptr;
    bool endsFile = false;
    if (!SourceLineText(line, &text, &endsFile)) return;
    char head[8];
    std::snprintf(head, sizeof head, "%04u", static_cast<unsigned>(line % 10000));
    TextScreen.Attribute = AttrMarkArea;
    ConsolePuts(head);
    ConsolePutc('|');
    TextScreen.Attribute = AttrNormal;
    ConsolePutsFrom(text, CodeView.HorizontalOffset);
    if (endsFile) {
        ConsolePutc(ChAttrSelect);
        ConsolePuts("[EOF]");
        ConsolePutc(ChAttrReset);
    }
    if (BreakOnSourceLine(line)) SetRowAttribute(row, AttrBreakRow, 0, TextScreen.Width);
    PaintMarkArea(row);
    if (line == CodeView.CurrentLine) MarkPcRow(row, AttrPcRow);
}

// --- following the PC -----------------------------------------------------------------

void ShowCodeAtPc(const char* file, uint32_t line) {
    if (TextScreen.StackDepth) return;   // not while an overlay is drawn
    const uint16_t errorFlag = ArgParseState.ErrorFlag;
    ArgParseState.ErrorFlag = 0;
    char name[256] = "";
    if (file) std::snprintf(name, sizeof name, "%s", file);
    line &= 0x7FFF;
    const uint32_t pc = PcAddress();
    {
        CodeContextScope scope;
        int top = std::max<int>(1, static_cast<int>(line) - RegionRows() / 3);
        UnmarkPcRow();
        if (CodeViewMode == CodeViewNone)
            SetCodeViewMode(CodeView.SourceMode == CodeViewSource && name[0] ? CodeViewSource : CodeViewDisasm);
        else if (CoreActive) {
            GuiRequest.Code = ReqMayFollowPc;
            GuiRequest.Arg0 = name[0] && !SameNoCase(name, CodeView.SourceFile) ? 1 : 0;
            GuiRequest.Arg1 = static_cast<uint32_t>(CodeView.CurrentWindow);
            GuiRequest.Arg2 = pc;
            GuiRequest.Arg3 = 0;
            YieldToGui();
            if (GuiRequest.Arg3) {
                // The other code window takes the view over.
                SwitchWindowContext(CtxCode, scope.Previous);
                GuiRequest.Code = ReqHandOverView;
                GuiRequest.Arg1 = static_cast<uint32_t>(CodeView.CurrentWindow);
                GuiRequest.Arg2 = pc;
                YieldToGui();
                SwitchWindowContext(TextScreen.Context, CtxCode);
                top = std::max<int>(1, static_cast<int>(line) - RegionRows() / 3);
            }
        }
        if (CodeViewMode == CodeViewSource && !name[0]) SetCodeViewMode(CodeViewDisasm);
        if (CodeViewMode == CodeViewDisasm) {
            int found = 0;
            for (int r = FirstRow; r < EndRow() && !found; ++r)
                if (CodeView.RowKind[r] == RowInstruction && CodeView.RowTable[r] == pc) found = r;
            if (found) {
                MarkPcRow(found, AttrPcRow);
            } else {
                CodeView.ViewAddress = pc;
                RedrawDisasmView(RowInstruction);
            }
        } else {
            const bool same = SameNoCase(name, CodeView.SourceFile);
            CodeView.CurrentLine = static_cast<uint16_t>(line);
            int found = 0;
            if (same)
                for (int r = FirstRow; r < EndRow() && !found; ++r)
                    if (CodeView.RowTable[r] == line) found = r;
            if (found) MarkPcRow(found, AttrPcRow);
            else ShowSourceRows(name, static_cast<uint32_t>(top), !same);
        }
        PushViewHistory();
    }
    RequestWindowRefresh();
    ArgParseState.ErrorFlag = errorFlag;
}

void ShowCodeAtPcNow() {
    uint32_t line = 0;
    const char* file = LineOfAddress(PcAddress(), line);
    char name[256] = "";
    if (file) std::snprintf(name, sizeof name, "%s", file);
    if (CodeViewMode == CodeViewDisasm) CodeView.ViewAddress = PcAddress();
    ShowCodeAtPc(file ? name : nullptr, line);
}

bool ShowCodeInsideLine() {
    if (CodeViewMode != CodeViewSource) return false;
    uint32_t line = 0;
    const char* file = SourceLineOfAddress(PcAddress(), line);
    if (!file) return false;
    char name[256];
    std::snprintf(name, sizeof name, "%s", file);
    ShowCodeAtPc(name, line);
    return true;
}

void ShowDisassemblyAt(uint32_t address) {
    SetCodeViewMode(CodeViewDisasm);
    CodeView.ViewAddress = address;
    RedrawDisasmView(RowInstruction);
}

void ShowCurrentSourceLine(uint32_t line) {
    if (!CodeView.SourceFile[0]) return;
    const int rows = RegionRows();
    const uint32_t count = CountSourceLines();
    if (count && line > count) line = count;
    if (line < 1) line = 1;
    uint32_t top = line;
    if (count && top + rows > count + 1) top = count + 1 > static_cast<uint32_t>(rows) ? count + 1 - rows : 1;
    if (top < 1) top = 1;
    // Near the end of the file the view stops at its last line: the cursor
    // goes down to the line asked for, so that what follows (a break point
    // at the cursor) takes that line.
    if (ShowSourceAt(CodeView.SourceFile, top, 0)) return;
    // The rows were drawn with the cursor's mark where the cursor was.
    PaintCodeCursor(0);
    CodeCursorRow = static_cast<uint16_t>(std::min<uint32_t>(FirstRow + (line - top), LastRow()));
    PaintCodeCursor(1);
}

void ShowDisassemblyView() {
    AllocViewHistory();
    CodeViewMode = CodeViewDisasm;
    CodeView.SourceMode = CodeViewNone;
    CodeView.SourceFile[0] = 0;
    CodeView.Module = 0xFFFF;
    CodeView.CurrentLine = NoPcLine;
    CodeView.LineCount = 0;
    CodeView.ViewAddress = PcAddress();
    RedrawDisasmView(RowInstruction);
}

void RedrawCodeView() {
    if (CodeViewMode == CodeViewSource && CodeView.SourceFile[0]) {
        ShowSourceAt(CodeView.SourceFile, std::max<uint32_t>(1, CodeView.RowTable[FirstRow]), 0);
        return;
    }
    if (CodeViewMode == CodeViewNone) return;
    CodeView.ViewAddress = CodeView.RowTable[FirstRow];
    RedrawDisasmView(CodeView.RowKind[FirstRow - 1]);
}

// --- text for the window side's search and copy ----------------------------------------

namespace {

// The disassembly rows below the region, produced one after the other as a
// search reads them: where the next one starts and the kind of the one
// before it, for the region whose last row they continue.
struct BeyondRowsRec {
    uint32_t LastAddress;
    uint8_t LastKind;
    bool Valid;
    int Next;              // the number of the next row (0: the first below the region)
    uint32_t Address;      // its address
    uint8_t KindBefore;    // the kind of the row before it
    uint32_t RowAddress;   // the address and the kind before of the row produced last
    uint8_t RowKindBefore;
};
BeyondRowsRec BeyondRows{};

// The text of the n-th row below the region (1024 bytes); 0xFFFF past the
// end of the accessible range that holds it.
uint16_t BeyondRowText(char* buffer, int n) {
    BeyondRowsRec& b = BeyondRows;
    const int last = LastRow();
    if (!b.Valid || b.LastAddress != CodeView.RowTable[last] || b.LastKind != CodeView.RowKind[last] || n < b.Next) {
        b = {CodeView.RowTable[last], CodeView.RowKind[last], true, 0, NextRowAddress(last), CodeView.RowKind[last], 0, 0};
    }
    char text[DisasmLineSize] = "";
    // A search reads on to the end of the accessible range, but at most this
    // many rows below the window.
    constexpr int BeyondRowsMax = 0x8000;
    if (n >= BeyondRowsMax) return 0xFFFF;
    while (b.Next <= n) {
        if (!AddressAccessible(b.Address)) return 0xFFFF;
        const char* label = nullptr;
        uint32_t line = 0;
        const uint8_t kind = DisasmRowKind(b.Address, b.KindBefore, &label, &line);
        b.RowAddress = b.Address;
        b.RowKindBefore = b.KindBefore;
        uint32_t next = b.Address;
        if (kind == RowLabel) {
            std::snprintf(text, sizeof text, "%s:", label);
        } else if (kind == RowInstruction) {
            const uint32_t saved = DisasmListAddress;
            DisasmListAddress = b.Address;
            FormatDisassemblyLine(1, text);
            next = DisasmListAddress;
            DisasmListAddress = saved;
            if (next <= b.Address) return 0xFFFF;   // the end of the address space
        } else {
            char file[1024];
            std::snprintf(file, sizeof file, "%s", LineFileName);
            CaptureWindowLine(text, [&] {
                const uint16_t mode = SourceFiles.PrintMode;
                SourceFiles.PrintMode = SourcePrintAndCache;
                if (!ShowSourceLine(line & 0x7FFF, file)) ScrPrintf("%s:%04d:", file, line & 0x7FFF);
                SourceFiles.PrintMode = mode;
            });
        }
        b.Address = next;
        b.KindBefore = kind;
        ++b.Next;
    }
    std::snprintf(buffer, 1024, "%s", text);
    return 0;
}

}  // namespace

int ShowBeyondRowFirst(int n) {
    char text[1024];
    if (BeyondRowText(text, n) == 0xFFFF || BeyondRows.Next != n + 1) return 0;
    CodeView.ViewAddress = BeyondRows.RowAddress;
    RedrawDisasmView(BeyondRows.RowKindBefore);
    return 1;
}

uint16_t GetCodeViewLineText(char* buffer, int line) {
    buffer[0] = 0;
    if (CodeViewMode == CodeViewSource) {
        if (line < 1 || !CodeView.SourceFile[0] || !ReadSourceLineText(static_cast<uint32_t>(line), CodeView.SourceFile))
            return 0xFFFF;
        std::snprintf(buffer, 1024, "%s", SourceFiles.LineText);
        return 0;
    }
    // Disassembly: the rows of the region, counted from the first, and the
    // rows that would follow them below the window.
    const int row = FirstRow + line;
    if (line < 0) return 0xFFFF;
    if (row >= EndRow()) return BeyondRowText(buffer, line - (EndRow() - FirstRow));
    char text[ScreenColumns + 1];
    ScreenRowText(row, text);
    std::snprintf(buffer, 1024, "%s", text);
    return 0;
}

// The module record's view position must not be stored into whatever module
// takes its number after the reset.
void ForgetModuleOnStoreReset() {
    CodeView.Module = 0xFFFF;
    if (CodeView.HistoryAllocated) ClearViewHistory();
}
