/*
 * Turns the text at ArgParseState.Ptr into a place in the code, then either moves the shared code
 * view there or prints a listing from it. CodeView.RowTable links the parts: in disassembly mode
 * its entries are used as addresses, in source mode as line numbers, so CodeViewMode has to be
 * checked before a row is read. ArgParseState.ErrorFlag is cleared before an address is parsed and
 * again after a failure. The stack in CodeListing takes the view's top address, and going back
 * uses the same display call as a typed address.
 */
#include "target/codelisting.h"

#include <cstdio>
#include <cstring>

#include "base/output.h"
#include "base/report.h"
#include "base/syslayer.h"
#include "base/textscreen.h"
#include "core/argparse.h"
#include "core/codeview.h"
#include "core/consoleinput.h"
#include "proginfo/evaluator.h"
#include "proginfo/modules.h"
#include "proginfo/sourcefiles.h"
#include "target/disassembler.h"
#include "target/memaccess.h"
#include "target/registers.h"
#include "target/targetinit.h"

CodeListingRec CodeListing;

namespace {

constexpr int FirstCodeRow = 1;

// "." alone (before the end, a blank or a comma) stands for the PC.
bool AtLoneDot() {
    const char* p = ArgParseState.Ptr;
    // The cast keeps a character above 0x7F from turning negative, and so passing for a blank,
    // where char is signed.
    return p[0] == '.' && (p[1] == 0 || p[1] == ',' || static_cast<unsigned char>(p[1]) <= ' ');
}

// Outside the accessible ranges while a command runs: "\n" and error 108.
bool OutsideMap(uint32_t address) {
    if (CommandRunState != RunStateCommand || IsAccessibleAddress(address)) return false;
    AccessErrorCode = 0;
    ConsolePutc('\n');
    ReportError(MsgBusError);
    return true;
}

// The address shown at the top of the disassembly view.
uint32_t ViewTopAddress() { return CodeView.RowTable[FirstCodeRow]; }

// Without an argument the address is the view's own top in disassembly mode and the PC in any
// other mode.
void ShowDisasmPosition() {
    SkipBlanks();
    uint32_t address = RegPc();
    if (AtLoneDot()) {
        ++ArgParseState.Ptr;
    } else if (*ArgParseState.Ptr) {
        ArgParseState.ErrorFlag = 0;
        address = ParseAddress();
        if (ArgParseState.ErrorFlag) {
            ArgParseState.ErrorFlag = 0;
            ReportError(MsgBadAddress);
            return;
        }
    } else if (CodeViewMode == CodeViewDisasm) {
        address = ViewTopAddress();
    }
    if (OutsideMap(address)) return;
    ShowDisassemblyAt(address);
}

void ShowSourcePosition() {
    SkipBlanks();
    if (*ArgParseState.Ptr == '.') ++ArgParseState.Ptr;
    SkipBlanks();
    const char* text = ArgParseState.Ptr;
    char file[256];
    uint32_t line = 0;
    if (!*text) {
        if (CodeViewMode != CodeViewSource) {
            // Into source mode at the PC (or the cursor) when it has a line.
            uint32_t pcLine = 0;
            // An error only when nothing can be shown: the PC has no source line, the view holds
            // no file and there is no default name.
            if (!SourceLineOfAddress(RegPc(), pcLine) && !CodeView.SourceFile[0] && !DefaultSourceName[0]) {
                ReportError(MsgBadData);
                return;
            }
            SwitchCodeViewMode(CodeViewSource, 1);
            // Whether the switch worked is read back from the mode itself.
            if (CodeViewMode != CodeViewSource) ReportError(MsgBadData);
            return;
        }
        // Already in source mode: the next page, from the bottom row's line.
        const char* shown = CodeView.SourceFile[0] ? CodeView.SourceFile : DefaultSourceName;
        std::snprintf(file, sizeof file, "%s", shown);
        // The page starts at the row before the last, so with LastCodeRow 20 the line in row 19
        // becomes the new position. With LastCodeRow 2 or less the first code row is used.
        const int bottom = TextScreen.LastCodeRow > FirstCodeRow + 1 ? TextScreen.LastCodeRow - 1 : FirstCodeRow;
        line = CodeView.RowTable[bottom];
    } else {
        if (ParseLineRef(text, line)) {
            ReportError(MsgBadData);
            return;
        }
        std::snprintf(file, sizeof file, "%s", LineRefFile);
        if (line == 0) line = 1;
    }
    if (!file[0]) {
        ReportError(MsgBadData);
        return;
    }
    if (!FindModule(file, 0)) {
        // A file of no module: it must exist; it becomes a module of its own.
        if (OpenSourceFile(file) < 0) {
            CloseSourceFiles();
            PrintMessageNaming(MsgSourceNotOpened, file);
            return;
        }
        CloseSourceFiles();
        if (BeginModule(file, "")) {
            PrintMessage(MsgDebugInfoFull);
            return;
        }
        EndModule();
    }
    // The line is read before the view is touched, so a line number that cannot be read leaves the
    // display as it was.
    if (!ReadSourceLineText(line, file)) {
        ReportError(MsgBadData);
        return;
    }
    ShowSourceFile(file, line);
}

bool NotInDisasmMode() {
    if (CodeViewMode == CodeViewDisasm) return false;
    ReportError(MsgCommandError);
    return true;
}

// UEND's work: the view at the newest entry; false with an empty stack.
bool ShowTopEntry() {
    if (NotInDisasmMode()) return false;
    if (CodeListing.Count == 0) {
        ReportError(MsgCommandError);
        return false;
    }
    const uint32_t address = CodeListing.Stack[CodeListing.Count - 1];
    if (OutsideMap(address)) return false;
    ShowDisassemblyAt(address);
    return true;
}

// Prints the source line starting at address; true when it did.
bool PrintSourceLineAt(uint32_t address) {
    uint32_t line = 0;
    const char* name = LineOfAddress(address, line);
    if (!name) return false;
    char file[256];
    StrCopyCut(file, sizeof file, name);
    // PrintMode is shared, so it is switched for this one line only and then put back.
    const uint16_t mode = SourceFiles.PrintMode;
    SourceFiles.PrintMode = SourcePrint;
    if (!ShowSourceLine(line & 0x7FFF, file)) ScrPrintf("%s:%04d:", file, static_cast<int>(line & 0x7FFF));
    SourceFiles.PrintMode = mode;
    return true;
}

}  // namespace

void ShowCodeView(int mode) {
    if (mode == ShowSource)
        ShowSourcePosition();
    else
        ShowDisasmPosition();
}

void ListDisassembly() {
    SkipBlanks();
    uint32_t start = CodeViewMode == CodeViewDisasm ? ViewTopAddress() : RegPc();
    ArgParseState.ErrorFlag = 0;
    if (AtLoneDot()) {
        start = RegPc();
        ++ArgParseState.Ptr;
    } else if (*ArgParseState.Ptr && *ArgParseState.Ptr != ',') {
        start = ParseAddress();
    }
    bool haveEnd = false;
    uint32_t end = 0;
    SkipBlanks();
    if (!ArgParseState.ErrorFlag && *ArgParseState.Ptr == ',') {
        end = ParseNextEndAddress();
        haveEnd = true;
    }
    // An end equal to the start is valid and lists one instruction. A failure in either address
    // ends up here.
    if (ArgParseState.ErrorFlag || (haveEnd && end < start)) {
        ArgParseState.ErrorFlag = 0;
        ReportError(MsgBadAddress);
        return;
    }
    // The budget counts only without an end address. It is tested after a whole instruction, so a
    // label and a source line can carry the listing up to two lines past it.
    const int budget = TextScreen.CommandRows > 1 ? TextScreen.CommandRows - 1 : 1;
    int lines = 0;
    uint32_t address = start;
    char buffer[DisasmLineSize];
    const CodeReadAheadScope readAhead;
    // The break key is looked at every few instructions: the clock read
    // behind it costs more than listing a line.
    constexpr int BreakCheckLines = 16;
    int untilBreakCheck = BreakCheckLines;
    for (;;) {
        if (OutsideMap(address)) return;
        // PrintSymbolLabel sends a line feed first even when there is no label, which is what puts
        // each instruction on a new line.
        if (PrintSymbolLabel(address, 0)) {
            ConsolePutc('\n');
            ++lines;
        }
        if (PrintSourceLineAt(address)) {
            ConsolePutc('\n');
            ++lines;
        }
        // DisasmListAddress goes in as the instruction's address and comes back as the address
        // after it.
        DisasmListAddress = address;
        FormatDisassemblyLine(0, buffer);
        ++lines;
        const uint32_t next = DisasmListAddress;
        // Past the top of the address space the sum starts again at 0: two bytes at 0xFFFFFFFE
        // give 0. Without this test an end of 0xFFFFFFFF would never be passed.
        const bool wrapped = next <= address;
        address = next;
        if (wrapped || (haveEnd && address > end) || (!haveEnd && lines >= budget)) break;
        if (--untilBreakCheck == 0) {
            untilBreakCheck = BreakCheckLines;
            if (CheckBreakKey()) break;
            InvalidateCodeReadAhead();   // the host had its turn
        }
    }
}

void CmdU() {
    const char c = *ArgParseState.Ptr;
    if (c == 'X' || c == 'x') {
        ++ArgParseState.Ptr;
        ListDisassembly();
        return;
    }
    ShowCodeView(ShowDisasm);
}

void CmdV() { ShowCodeView(ShowSource); }

void CmdUpush() {
    if (NotInDisasmMode()) return;
    CodeListingRec& s = CodeListing;
    // A full stack drops its oldest entry: entries 1 to 7 move down to 0 to 6, and the new one
    // goes into slot 7.
    if (s.Count >= CodeStackSize) {
        for (int i = 1; i < CodeStackSize; ++i) s.Stack[i - 1] = s.Stack[i];
        s.Count = CodeStackSize - 1;
    }
    // The old place is saved before the argument is parsed, so it stays on the stack even if the
    // new address is rejected.
    s.Stack[s.Count++] = ViewTopAddress();
    SkipBlanks();
    if (*ArgParseState.Ptr) ShowCodeView(ShowDisasmPushed);
}

// The entry is removed only after it was shown; if its address is refused, it stays on the stack.
void CmdUpop() {
    if (ShowTopEntry()) --CodeListing.Count;
}

void CmdUend() { ShowTopEntry(); }

void ResetCodeListing() { CodeListing = CodeListingRec{}; }
