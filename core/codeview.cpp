#include "core/codeview.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/argparse.h"
#include "core/coroutine.h"
#include "core/guiprotocol.h"
#include "core/keyboard.h"
#include "core/macrolang.h"
#include "core/output.h"
#include "core/report.h"
#include "core/startup.h"
#include "core/syslayer.h"
#include "core/textscreen.h"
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
#include "target/runcontrol.h"
#include "target/targetinit.h"

uint16_t CodeFocus = 0;
uint16_t CodeViewMode = CodeViewDisasm;

uint16_t CodeCursorRow = 1;
char CodeWindowTitle[256];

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

namespace {

constexpr int FirstRow = 1;
constexpr uint32_t MegaByte = 0x100000;
constexpr int MaxListedModules = 16384;
constexpr int DisasmColumns[3] = {0, 9, DisasmTextColumn};

// Module numbers sorted for the module dialog, and their order.
uint32_t ModuleListNumbers[MaxListedModules];
uint32_t ModuleListOrder[MaxListedModules];

int EndRow() { return std::max<int>(FirstRow + 1, TextScreen.LastCodeRow); }
int RegionRows() { return EndRow() - FirstRow; }
int LastRow() { return EndRow() - 1; }
bool TargetRuns() { return (TargetRunState & 1) != 0; }
int VisibleColumns() { return GuiInputEvent.CodeColumns ? GuiInputEvent.CodeColumns : 80; }

bool SameNoCase(const char* a, const char* b) { return StrICmp(a, b) == 0; }

// Drawing happens in the code context; the caller's context, attribute and
// width come back afterwards.
struct CodeContextScope {
    uint16_t Previous, Attribute;
    CodeContextScope() : Previous(TextScreen.Context), Attribute(TextScreen.Attribute) {
        if (Previous != CtxCode) SwitchWindowContext(Previous, CtxCode);
        TextScreen.Attribute = AttrNormal;
    }
    ~CodeContextScope() {
        if (TextScreen.Context != Previous) SwitchWindowContext(TextScreen.Context, Previous);
        TextScreen.Attribute = Attribute;
    }
    CodeContextScope(const CodeContextScope&) = delete;
    CodeContextScope& operator=(const CodeContextScope&) = delete;
};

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

void SetRowAttribute(int row, int attribute, int from = 0, int to = ScreenColumns) {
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

}  // namespace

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

namespace {

// The line of the PC when it lies in the file; NoPcLine when it does not or
// while the target runs (the PC is not where the last stop left it).
uint16_t PcLineInFile(const char* name) {
    if (TargetRuns()) return NoPcLine;
    uint32_t pcLine = 0;
    const char* pcFile = LineOfAddress(PcAddress(), pcLine);
    return pcFile && SameNoCase(pcFile, name) ? static_cast<uint16_t>(pcLine & 0x7FFF) : NoPcLine;
}

}  // namespace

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

// --- the cursor -------------------------------------------------------------------------

void PaintCodeCursor(int on) {
    if (!CodeFocus || CodeViewMode != CodeViewSource) return;
    const int row = CodeCursorRow;
    if (row < FirstRow || row >= EndRow()) return;
    const uint8_t from = on ? AttrMarkArea : AttrMarkCursor;
    const uint8_t to = on ? AttrMarkCursor : AttrMarkArea;
    for (int c = 0; c < MarkAreaColumns - 1; ++c)
        if (ReadCellAttribute(c, row) == from)
            WriteCellAttribute(static_cast<uint32_t>(row * ScreenRowBytes + c * 2), to);
    MarkDirtyRect(0, row, MarkAreaColumns - 1, row + 1);
}

void ShowCodeCursor() {
    if (!(GuiInputEvent.KeyCode & 0x8000)) PaintCodeCursor(1);
}
void HideCodeCursor() {
    if (!(GuiInputEvent.KeyCode & 0x8000)) PaintCodeCursor(0);
}

void SetCodeWindowTitle(const char* text) {
    int n = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p && n < 255; ++p) {
        if (*p == ChAttrReset) continue;
        if (*p == ChAttrSelect) {
            if (p[1] >= 1 && p[1] <= 7) ++p;
            continue;
        }
        CodeWindowTitle[n++] = static_cast<char>(*p);
    }
    CodeWindowTitle[n] = 0;
    if (!n) {
        static const TextPair title = {"コード", "Code"};
        std::snprintf(CodeWindowTitle, sizeof CodeWindowTitle, "%s", PairText(title));
    }
}

int CodeHorizontalOffset() { return CodeViewMode == CodeViewSource ? CodeView.HorizontalOffset : 0; }
int CodeCaretColumn() { return CodeView.CursorColumn; }

void MoveCodeCursor(int move) {
    if (CodeViewMode == CodeViewDisasm) {
        if (move == CursorNextColumn) {
            int next = DisasmColumns[0];
            for (int c : DisasmColumns)
                if (c > CodeView.CursorColumn) {
                    next = c;
                    break;
                }
            CodeView.CursorColumn = static_cast<uint16_t>(next);
        }
        return;
    }
    const char* text = "";
    bool endsFile = false;
    if (!SourceLineText(CodeView.RowTable[CodeCursorRow], &text, &endsFile)) text = "";
    const int end = MarkAreaColumns + static_cast<int>(std::strlen(text));
    int column = CodeView.TextColumn;
    switch (move) {
    case CursorLeft: column = std::max(MarkAreaColumns, column - 1); break;
    case CursorRight: column = std::min(end, column + 1); break;
    case CursorLineStart: column = MarkAreaColumns; break;
    case CursorLineEnd: column = end; break;
    default: break;
    }
    CodeView.TextColumn = static_cast<uint16_t>(column);
    CursorToColumnInView();
}

void MoveCodeView(int move) {
    const int rows = RegionRows();
    PaintCodeCursor(0);
    CodeContextScope scope;
    if (CodeViewMode == CodeViewSource) {
        const uint32_t top = CodeView.RowTable[FirstRow];
        switch (move) {
        case ViewLineUp:
            if (CodeCursorRow > FirstRow) {
                --CodeCursorRow;
            } else if (top > 1) {
                ScrollRegion(1);
                ShiftRowTables(1);
                ShiftMarkedRows(1);
                CodeView.RowTable[FirstRow] = top - 1;
                DrawSourceRow(FirstRow);
            }
            break;
        case ViewLineDown:
            if (CodeCursorRow < LastRow()) {
                ++CodeCursorRow;
            } else if (SourceLineExists(CodeView.RowTable[LastRow()] + 1)) {
                ScrollRegion(0);
                ShiftRowTables(-1);
                ShiftMarkedRows(-1);
                DrawSourceRow(LastRow());
            }
            break;
        case ViewPageUp:
            if (top > 1) ShowSourceRows(CodeView.SourceFile, top > static_cast<uint32_t>(rows) ? top - rows : 1, 0);
            break;
        case ViewPageDown: {
            const uint32_t next = CodeView.RowTable[LastRow()] + 1;
            if (SourceLineExists(next)) ShowSourceRows(CodeView.SourceFile, next, 0);
            break;
        }
        case ViewTop:
            if (top > 1) {
                ShowSourceRows(CodeView.SourceFile, 1, 0);
                PaintCodeCursor(0);   // drawn on the cursor's old row
                CodeCursorRow = FirstRow;
            }
            break;
        case ViewBottom: {
            const int count = CountSourceLines();
            const int first = std::max(1, count - rows + 2);
            if (first <= count || count == 0) {
                ShowSourceRows(CodeView.SourceFile, static_cast<uint32_t>(first), 0);
                PaintCodeCursor(0);
                // The cursor goes down to the file's last line (the row
                // below it is empty).
                const int lastLineRow = FirstRow + std::max(0, count - first);
                CodeCursorRow = static_cast<uint16_t>(std::min(lastLineRow, LastRow()));
            }
            break;
        }
        default: break;
        }
        PaintCodeCursor(1);
        PostCodeThumbPos(CodeThumbPos());
        return;
    }

    const bool refuseRunning = move != ViewLineDown && !(move == ViewLineUp && CodeCursorRow > FirstRow);
    if (refuseRunning && TargetRuns()) {
        SetStatusMessage(StsTargetRunning, StatusString);
        return;
    }
    switch (move) {
    case ViewLineUp: {
        if (CodeCursorRow > FirstRow) {
            --CodeCursorRow;
            break;
        }
        uint32_t address;
        uint8_t kind;
        if (CodeView.RowTable[FirstRow] == 0 && CodeView.RowKind[FirstRow - 1] == RowInstruction) break;
        if (!BackUpRows(1, &address, &kind)) break;
        ScrollRegion(1);
        ShiftRowTables(1);
        ShiftMarkedRows(1);
        CodeView.RowKind[FirstRow - 1] = kind;
        CodeView.ViewAddress = address;
        DrawCodeRow(FirstRow);
        break;
    }
    case ViewLineDown: {
        if (CodeCursorRow < LastRow()) {
            ++CodeCursorRow;
            break;
        }
        const uint32_t next = NextRowAddress(LastRow());
        if (!AddressAccessible(next)) break;
        ScrollRegion(0);
        ShiftRowTables(-1);
        ShiftMarkedRows(-1);
        CodeView.ViewAddress = next;
        DrawCodeRow(LastRow());
        if (CodeView.RowKind[LastRow()] == RowInstruction && CodeView.RowTable[LastRow()] == PcAddress())
            MarkPcRow(LastRow(), AttrPcRow);
        break;
    }
    case ViewPageUp:
    case ViewTop: {
        uint32_t address;
        uint8_t kind;
        if (!BackUpRows(rows, &address, &kind) || !AddressAccessible(address)) break;
        CodeView.ViewAddress = address;
        RedrawDisasmView(kind);
        break;
    }
    case ViewPageDown:
    case ViewBottom: {
        const uint32_t next = NextRowAddress(LastRow());
        if (!AddressAccessible(next) || next < CodeView.RowTable[LastRow()]) break;
        CodeView.ViewAddress = next;
        RedrawDisasmView(CodeView.RowKind[LastRow()]);
        break;
    }
    default: break;
    }
    PostCodeThumbPos(CodeThumbPos());
}

// --- the cursor's address, break points, run to the cursor -------------------------

int GetCursorLineAddress(uint32_t* address, int exactLine, int lenient) {
    bool ok = false;
    const int row = CodeCursorRow;
    if (CodeFocus && row >= FirstRow && row < EndRow()) {
        if (CodeViewMode == CodeViewDisasm) {
            if (CodeView.RowKind[row] == RowInstruction) {
                *address = CodeView.RowTable[row];
                ok = true;
            }
        } else if (CodeViewMode == CodeViewSource && CodeView.SourceFile[0]) {
            const uint32_t line = CodeView.RowTable[row];
            uint32_t a = 0;
            const uint32_t current = ModuleTable.Current;
            const int32_t found = line && line != 0xFFFF ? AddressOfLine(CodeView.SourceFile, line, a) : -1;
            ModuleTable.Current = current;
            if (found > 0 && found != 65535 && (!exactLine || found == static_cast<int32_t>(line)) &&
                (lenient || AddressOfLineSecond == 0)) {
                *address = a;
                ok = true;
            }
        }
    }
    if (!ok && lenient) Beep();
    return ok ? 1 : 0;
}

void RunToCursor() {
    uint32_t address = 0;
    if (!GetCursorLineAddress(&address, 1, 1)) {
        SetStatusMessage(StsCannotSetBreak, StatusString);
        return;
    }
    CloseSourceFiles();
    GoToAddress(address);
}

void ToggleBreakAtCursor() {
    uint32_t address = 0;
    if (!GetCursorLineAddress(&address, 1, 1)) {
        SetStatusMessage(StsCannotSetBreak, StatusString);
        return;
    }
    const int row = CodeCursorRow;
    int added = 0;
    if (RemoveBreakPoint(address)) {
        if (BreakPointTable.Count >= UserBreakPoints) {
            Beep();
            ReportError(MsgBreakTableFull);
            return;
        }
        ArgParseState.ErrorFlag = 0;
        AddBreakPoint(address, 1, 0);
        if (ArgParseState.ErrorFlag || !EnabledBreakAt(address)) {
            Beep();
            ArgParseState.ErrorFlag = 0;
        } else {
            added = 1;
        }
    }
    SetRowAttribute(row, added ? AttrBreakRow : AttrNormal, 0, TextScreen.Width);
    if (CodeViewMode == CodeViewSource) PaintMarkArea(row);
    if (address == PcAddress()) MarkPcRow(row, AttrPcRow);
    PushIfCore(ReqBreakWindow, static_cast<uint32_t>(added));
}

int ClickInCodeRow(int column, int row) {
    if (row < FirstRow || row >= EndRow()) return 0;
    PaintCodeCursor(0);
    if (CodeViewMode == CodeViewSource) {
        const char* text = "";
        bool endsFile = false;
        const bool hasLine = SourceLineText(CodeView.RowTable[row], &text, &endsFile);
        const int textColumn = column + CodeView.HorizontalOffset - MarkAreaColumns;
        if (hasLine && textColumn >= 0 && textColumn <= static_cast<int>(std::strlen(text)) && column >= MarkAreaColumns) {
            CodeCursorRow = static_cast<uint16_t>(row);
            CodeView.CursorColumn = static_cast<uint16_t>(column);
            CodeView.TextColumn = static_cast<uint16_t>(column + CodeView.HorizontalOffset);
            PaintCodeCursor(1);
            return 0;
        }
        PaintCodeCursor(1);
        return column < MarkAreaColumns + 1 ? 1 : 0;
    }
    if (column > 7) {
        CodeCursorRow = static_cast<uint16_t>(row);
        return 0;
    }
    return 1;
}

// --- modules ---------------------------------------------------------------------------------

void SortModulesByName(uint32_t* modules, uint32_t count) {
    auto name = [](uint32_t module, char* out) {
        FetchName(ModuleRecord(module)->Name, out, 256);
        if (FullModulePaths) std::memmove(out, PathFileName(out), std::strlen(PathFileName(out)) + 1);
    };
    auto before = [&](uint32_t a, uint32_t b) {
        char x[256], y[256];
        name(a, x);
        name(b, y);
        const int c = std::strcmp(x, y);
        return c < 0 || (c == 0 && a < b);
    };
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
    GuiRequest.Arg0 = count | (selected << 16);
    GuiRequest.Arg1 = 0;
    GuiRequest.Arg2 = 0;
    if (!CoreActive) return;
    YieldToGui();
    const int answer = static_cast<int16_t>(GuiRequest.Arg0 >> 16);
    if (answer < 0 || static_cast<uint32_t>(answer) >= count) return;
    const uint32_t module = ModuleListNumbers[answer];
    if (module != CodeView.Module || CodeViewMode != CodeViewSource) ShowModuleSource(module);
}

const uint32_t* ModuleDialogList() { return ModuleListNumbers; }

void NextModuleSource() {
    if (CodeViewMode != CodeViewSource || !ModuleTable.Count) return;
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
    ShowSourceAt(name, CodeView.RowTable[FirstRow] ? CodeView.RowTable[FirstRow] : 1, 0);
}

// --- words at the cursor ------------------------------------------------------------------

bool IsSymChar(int c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

namespace {

// Key indexes of the selection's keys (WaitKeyIndex): cursor left and right.
constexpr int SelectLeftIndex = 6, SelectRightIndex = 7;
constexpr int EscCharacter = 27;

// The span [start, end) of the identifier at byte `at` of the text together
// with the member suffixes that follow it (".name", "->name", "[index]");
// false when no identifier character stands there.
bool WordSpan(const char* text, int length, int at, int* start, int* end) {
    if (at < 0 || at >= length || !IsSymChar(static_cast<unsigned char>(text[at]))) return false;
    int s = at;
    while (s > 0 && IsSymChar(static_cast<unsigned char>(text[s - 1]))) --s;
    int e = at;
    while (e < length && IsSymChar(static_cast<unsigned char>(text[e]))) ++e;
    for (;;) {
        int p = e;
        if (text[p] == '.' || (text[p] == '-' && text[p + 1] == '>')) {
            p += text[p] == '.' ? 1 : 2;
            if (!IsSymChar(static_cast<unsigned char>(text[p])) || (text[p] >= '0' && text[p] <= '9')) break;
            while (p < length && IsSymChar(static_cast<unsigned char>(text[p]))) ++p;
        } else if (text[p] == '[') {
            ++p;
            const int digits = p;
            while (p < length && (IsSymChar(static_cast<unsigned char>(text[p])))) ++p;
            if (p == digits || text[p] != ']' || !(text[digits] >= '0' && text[digits] <= '9')) break;
            ++p;
        } else {
            break;
        }
        e = p;
    }
    *start = s;
    *end = e;
    return true;
}

// Bytes of the character at byte i of the text (a double-byte character whole).
int CharBytes(const char* text, int length, int i) {
    return IsDoubleByteLead(static_cast<unsigned char>(text[i])) && i + 1 < length ? 2 : 1;
}

int CopySpan(char* buffer, int size, const char* text, int start, int end) {
    const int n = std::min(end - start, size - 1);
    std::memcpy(buffer, text + start, static_cast<size_t>(n));
    buffer[n] = 0;
    return n;
}

// The interactive selection on the cursor row (mode 2): it starts as the word
// at the cursor (the cursor's character when no word stands there) and is
// shown with the PC row's attribute; Right takes the next character in, Left
// gives the last one back (one always stays). "I" or "W" end it with the
// selected text in the buffer and are returned upper-cased; ESC ends it with 0.
// The row's attributes are restored whichever key ends it.
int SelectWordAtCursor(char* buffer, int size) {
    const char* text = "";
    bool endsFile = false;
    const int row = CodeCursorRow;
    if (row < FirstRow || row >= EndRow() || !SourceLineText(CodeView.RowTable[row], &text, &endsFile)) return 0;
    const int length = static_cast<int>(std::strlen(text));
    const int at = CodeView.TextColumn - MarkAreaColumns;
    int start = 0, end = 0;
    if (!WordSpan(text, length, at, &start, &end)) {
        if (at < 0 || at >= length) {
            Beep();
            return 0;
        }
        start = at;
        end = at + CharBytes(text, length, at);
    }
    const int width = std::min<int>(TextScreen.Width, ScreenColumns);
    uint8_t saved[ScreenColumns];
    for (int c = 0; c < width; ++c) saved[c] = static_cast<uint8_t>(ReadCellAttribute(c, row));
    auto paint = [&](bool selected) {
        for (int c = 0; c < width; ++c) {
            const int byte = c - MarkAreaColumns + CodeView.HorizontalOffset;
            const bool inside = selected && c >= MarkAreaColumns && byte >= start && byte < end;
            WriteCellAttribute(static_cast<uint32_t>(row * ScreenRowBytes + c * 2), inside ? uint8_t{AttrPcRow} : saved[c]);
        }
        MarkDirtyRect(0, row, width, row + 1);
    };
    for (;;) {
        paint(true);
        int character = 0;
        const int index = WaitKeyIndex(&character);
        if (index == SelectRightIndex && end < length) {
            end += CharBytes(text, length, end);
        } else if (index == SelectLeftIndex) {
            int last = start;
            for (int i = start; i < end; i += CharBytes(text, length, i)) last = i;
            if (last > start) end = last;
        } else if (!index && character == EscCharacter) {
            paint(false);
            buffer[0] = 0;
            return 0;
        } else if (!index && (character == 'I' || character == 'i' || character == 'W' || character == 'w')) {
            paint(false);
            CopySpan(buffer, size, text, start, end);
            return character & ~0x20;
        }
    }
}

}  // namespace

int GetWordAtCursor(char* buffer, int size, int mode) {
    if (size <= 0) return 0;
    buffer[0] = 0;
    if (CodeViewMode == CodeViewDisasm) return GetWordAtCursorAsm(buffer, size);
    if (mode == 2) return SelectWordAtCursor(buffer, size);
    const char* text = "";
    bool endsFile = false;
    if (!SourceLineText(CodeView.RowTable[CodeCursorRow], &text, &endsFile)) return 0;
    const int length = static_cast<int>(std::strlen(text));
    int start = 0, end = 0;
    if (!WordSpan(text, length, CodeView.TextColumn - MarkAreaColumns, &start, &end)) return 0;
    return CopySpan(buffer, size, text, start, end) > 0;
}

int GetWordAtCursorAsm(char* buffer, int size) {
    buffer[0] = 0;
    const int row = CodeCursorRow;
    if (CodeView.RowKind[row] != RowInstruction || size < 10) {
        Beep();
        return 0;
    }
    char line[DisasmLineSize];
    const uint32_t saved = DisasmListAddress;
    DisasmListAddress = CodeView.RowTable[row];
    FormatDisassemblyLine(1, line);
    DisasmListAddress = saved;
    const char* instruction = line + DisasmTextColumn;
    if (std::strncmp(instruction, "???", 3) == 0) {
        Beep();
        return 0;
    }
    if (CodeView.CursorColumn < DisasmTextColumn) {
        std::snprintf(buffer, static_cast<size_t>(size), "%08X", static_cast<unsigned>(CodeView.RowTable[row]));
        return 1;
    }
    // The operands: after the mnemonic's blank-padded field, up to ";" or a marker.
    const char* p = instruction;
    while (*p && *p != ' ') ++p;
    while (*p == ' ') ++p;
    int n = 0;
    for (; *p && *p != ';' && static_cast<unsigned char>(*p) != ChAttrSelect && n < size - 1; ++p)
        if (static_cast<unsigned char>(*p) != ChAttrReset) buffer[n++] = *p;
    while (n > 0 && buffer[n - 1] == ' ') --n;
    buffer[n] = 0;
    if (!n) std::snprintf(buffer, static_cast<size_t>(size), "%08X", static_cast<unsigned>(CodeView.RowTable[row]));
    return 1;
}

// --- view history ---------------------------------------------------------------------------

void AllocViewHistory() {
    if (CodeView.HistoryAllocated) return;
    CodeView.HistoryAllocated = 1;
    ClearViewHistory();
}

void ClearViewHistory() {
    for (ViewHistoryEntry& e : CodeView.History) e = {HistoryEmpty, 0, 0, 0, 0};
    CodeView.HistoryIndex = 0;
}

void PushViewHistory() {
    auto& h = CodeView.History;
    for (int i = CodeViewHistorySize - 1; i > 0; --i) h[i] = h[i - 1];
    ViewHistoryEntry e{};
    if (CodeViewMode == CodeViewSource) {
        e.Line = static_cast<uint16_t>(CodeView.RowTable[FirstRow]);
        e.AddressLow = CodeView.Module;   // a source entry keeps its module here
    } else {
        e.Line = HistoryDisasmEntry;
        e.AddressLow = static_cast<uint16_t>(CodeView.RowTable[FirstRow]);
        e.AddressHigh = static_cast<uint16_t>(CodeView.RowTable[FirstRow] >> 16);
        e.FirstKind = CodeView.RowKind[FirstRow - 1];
    }
    e.MarkedRow = TextScreen.PcRow;
    h[0] = e;
    CodeView.HistoryIndex = 0;
}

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
    if (index != 0 && e.MarkedRow >= FirstRow && e.MarkedRow < EndRow()) {
        UnmarkPcRow();
        MarkPcRow(e.MarkedRow, AttrSelected);
    }
    return 1;
}

// --- positions of the two code windows, thumbs ------------------------------------------

void SaveRestoreCodeView(CodeViewSaveRec* state, int restore) {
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
    if (!state->Valid) return;
    CodeView.RowTable[FirstRow] = (CodeView.RowTable[FirstRow] & 0xFFFF0000u) | (state->FirstRowWord & 0xFFFF);
    CodeView.CursorColumn = state->CursorColumn;
    CodeCursorRow = state->CursorRow;
    CodeView.TextColumn = state->TextColumn;
    CodeView.HorizontalOffset = state->HorizontalOffset;
    CodeViewMode = state->Mode;
    if (state->Mode == CodeViewSource) {
        std::snprintf(CodeView.SourceFile, sizeof CodeView.SourceFile, "%s", state->SourceFile);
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
    const uint64_t size = static_cast<uint64_t>(last) - first + 1;
    const uint64_t offset = address - first;
    if (offset >= MegaByte) return static_cast<int>(std::min<uint64_t>(1000, offset / std::max<uint64_t>(1, size / 1000)));
    return static_cast<int>(std::min<uint64_t>(1000, offset * 1000 / size));
}

int GetCodeThumbPos() {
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
    address &= ~uint64_t{3};
    if (last >= 0x30 && address > last - 0x30u) address = last - 0x30u;
    CodeView.ViewAddress = static_cast<uint32_t>(address);
    RedrawDisasmView(RowInstruction);
}

void JumpToBacktraceLine(const char* text) {
    const size_t length = std::strlen(text);
    if ((length > 1 && text[1] == ' ') || CodeViewMode != CodeViewSource) {
        if (length < 21 || text[19] != ':') return;
        // The ":" and the character after it read as "0x": hexadecimal digits follow.
        uint32_t address = 0;
        for (const char* p = text + 21;; ++p) {
            const char c = *p;
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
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
    PaintCodeCursor(0);
    CodeCursorRow = static_cast<uint16_t>(FirstRow + (line - top));
    CodeView.CursorColumn = MarkAreaColumns;
    CodeView.TextColumn = MarkAreaColumns;
    PaintCodeCursor(1);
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
