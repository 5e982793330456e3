/*
 * Moves the cursor and the view of the code window in its source and disassembly modes, and turns
 * the cursor's place into an address, a break point or a word of text. The functions share
 * CodeViewMode, CodeCursorRow and the CodeView record, whose RowTable holds line numbers in source
 * mode and addresses for the instruction rows in disassembly mode. A move by one line past the
 * edge scrolls the screen cells, the row tables and the marked rows together and then draws the
 * row that came free. Running to the cursor and toggling a break point both rest on
 * GetCursorLineAddress, and the word functions read the text of the same cursor row.
 */
#include "core/codeview.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/parsestate.h"
#include "base/report.h"
#include "base/strings.h"
#include "core/codeviewrows.h"
#include "core/guiprotocol.h"
#include "core/keyboard.h"
#include "core/macrolang.h"
#include "proginfo/modules.h"
#include "proginfo/sourcefiles.h"
#include "target/breakpoints.h"
#include "target/disassembler.h"
#include "target/execcommands.h"

using namespace codeview;

namespace {
// The stops of the cursor in a disassembly row, in rising order, because MoveCodeCursor takes the
// first one to the right of the cursor.
constexpr int DisasmColumns[3] = {0, 9, DisasmTextColumn};
}  // namespace

// --- the cursor -------------------------------------------------------------------------

void PaintCodeCursor(int on) {
    // The cursor is a change of attribute in the mark area, so it exists only in source mode with
    // the focus on the code window. Only cells that hold the expected attribute are swapped:
    // painting twice does no harm, and cells with another attribute keep it.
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

// Copies the text without its attribute markers: a reset byte is dropped, and a select byte is
// dropped together with its operand when that lies in 1 to 7. At most 255 characters are kept, so
// the buffer must hold 256 bytes. A text that is empty, or has nothing but markers, gives the
// default title.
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

// Only the source view scrolls sideways, so a stored offset must not reach the disassembly.
int CodeHorizontalOffset() { return CodeViewMode == CodeViewSource ? CodeView.HorizontalOffset : 0; }
int CodeCaretColumn() { return CodeView.CursorColumn; }

// In disassembly only CursorNextColumn has an effect. In source mode the cursor moves in
// TextColumn, which counts from the unscrolled row start with the mark area included;
// CursorToColumnInView then brings that column into the window.
void MoveCodeCursor(int move) {
    if (CodeViewMode == CodeViewDisasm) {
        if (move == CursorNextColumn) {
            // Starting from the first stop makes the cursor wrap: from 0 it goes to 9, and from
            // the last stop, where the loop finds nothing greater, back to 0.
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
    // The column just behind the last character is allowed: a line of 5 characters ends at
    // MarkAreaColumns + 5. A row without a line counts as empty and leaves only MarkAreaColumns.
    const int end = MarkAreaColumns + static_cast<int>(std::strlen(text));
    int column = CodeView.TextColumn;
    switch (move) {
    case CursorLeft: column = std::max(MarkAreaColumns, column - 1); break;
    // After a move to a shorter line the column can lie beyond the end, and the minimum then
    // brings it back to the end.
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
    // The mark must come off before anything scrolls, as it sits in the cells and would travel
    // with them. The source branch paints it again at its end.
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
                // The shift leaves the first row to be filled, and its line number must be known
                // before DrawSourceRow draws it.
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
            // The comparison guards the unsigned subtraction: with 30 rows, a top of 50 goes to
            // 20, while a top of 12 goes to 1 instead of wrapping below zero.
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

    // Only line down, and line up while the cursor has a row above it in the region, go on while
    // the target runs. The other moves report the running target and leave the view as it is.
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
        // Nothing comes before address 0, so the view stays when an instruction is already
        // recorded above it. Any other kind in that slot still lets BackUpRows look for a row.
        if (CodeView.RowTable[FirstRow] == 0 && CodeView.RowKind[FirstRow - 1] == RowInstruction) break;
        if (!BackUpRows(1, &address, &kind)) break;
        ScrollRegion(1);
        ShiftRowTables(1);
        ShiftMarkedRows(1);
        // The slot above the region keeps the kind that BackUpRows found along with the address,
        // so FirstRow must be at least 1. It is set after the shift, which moves the tables.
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
        // Tested before the scroll, so that a refused move leaves the screen and the tables
        // unchanged.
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
    // A disassembly has no first or last line to jump to, so top and bottom act as page up and
    // page down here.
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
        // The second test catches the wrap at the end of the address space: a two-byte instruction
        // at FFFFFFFE would be followed by address 0.
        if (!AddressAccessible(next) || next < CodeView.RowTable[LastRow()]) break;
        CodeView.ViewAddress = next;
        // The new first row follows the old last row, whose kind is therefore passed on.
        RedrawDisasmView(CodeView.RowKind[LastRow()]);
        break;
    }
    default: break;
    }
    PostCodeThumbPos(CodeThumbPos());
}

// --- the cursor's address, break points, run to the cursor -------------------------

int GetCursorLineAddress(uint32_t* address, int exactLine, int lenient) {
    // Returns 1 with the address set, or 0 with it untouched. With exactLine the line found must
    // be the cursor's own, not another that the lookup settled on. With lenient a nonzero
    // AddressOfLineSecond is accepted too, and a failure beeps.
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
            // The lookup must not leave another module current, so the value is put back whether
            // or not an address was found.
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
    // A nonzero result means that no break point was removed here, so one is added. When one was
    // removed, added stays 0 and the row is painted as normal.
    if (RemoveBreakPoint(address)) {
        if (BreakPointTable.Count >= UserBreakPoints) {
            Beep();
            ReportError(MsgBreakTableFull);
            return;
        }
        // Cleared first, so that an error left from earlier is not taken for a failure of
        // AddBreakPoint. The new break point must also be found enabled before the row is shown as
        // one.
        ArgParseState.ErrorFlag = 0;
        AddBreakPoint(address, 1, 0);
        if (ArgParseState.ErrorFlag || !EnabledBreakAt(address)) {
            Beep();
            ArgParseState.ErrorFlag = 0;
        } else {
            added = 1;
        }
    }
    // The order matters: the whole row is painted first, then the mark area, and the PC mark last
    // so that it stays visible on top of the break point's colour.
    SetRowAttribute(row, added ? AttrBreakRow : AttrNormal, 0, TextScreen.Width);
    if (CodeViewMode == CodeViewSource) PaintMarkArea(row);
    if (address == PcAddress()) MarkPcRow(row, AttrPcRow);
    PushIfCore(ReqBreakWindow, static_cast<uint32_t>(added));
}

// Returns 0 when the click placed the cursor or hit nothing, and 1 when it fell in the left
// margin; the cursor then stays where it was.
int ClickInCodeRow(int column, int row) {
    if (row < FirstRow || row >= EndRow()) return 0;
    PaintCodeCursor(0);
    if (CodeViewMode == CodeViewSource) {
        const char* text = "";
        bool endsFile = false;
        const bool hasLine = SourceLineText(CodeView.RowTable[row], &text, &endsFile);
        const int textColumn = column + CodeView.HorizontalOffset - MarkAreaColumns;
        // The column test is needed beside the text test: with a horizontal offset of 10, a click
        // in the last mark column gives text column 9 and would pass for text.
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
    // Columns 0 to 7 are the margin in a disassembly row.
    if (column > 7) {
        CodeCursorRow = static_cast<uint16_t>(row);
        return 0;
    }
    return 1;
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
    // The text must end in a zero byte, since the suffix scan reads the byte at the end position.
    // In "p->next[3].x" a cursor on "p" gives the whole text, and one on "next" gives "next[3].x",
    // because nothing to the left of the identifier is taken.
    if (at < 0 || at >= length || !IsSymChar(static_cast<unsigned char>(text[at]))) return false;
    int s = at;
    while (s > 0 && IsSymChar(static_cast<unsigned char>(text[s - 1]))) --s;
    int e = at;
    while (e < length && IsSymChar(static_cast<unsigned char>(text[e]))) ++e;
    for (;;) {
        int p = e;
        if (text[p] == '.' || (text[p] == '-' && text[p + 1] == '>')) {
            p += text[p] == '.' ? 1 : 2;
            // A digit after the point is no member name, so "1.5" with the cursor on the 1 gives
            // "1".
            if (!IsSymChar(static_cast<unsigned char>(text[p])) || (text[p] >= '0' && text[p] <= '9')) break;
            while (p < length && IsSymChar(static_cast<unsigned char>(text[p]))) ++p;
        } else if (text[p] == '[') {
            ++p;
            const int digits = p;
            while (p < length && (IsSymChar(static_cast<unsigned char>(text[p])))) ++p;
            // Only an index that begins with a digit is taken: "a[0x1F]" is kept whole, while
            // "a[i]" gives "a".
            if (p == digits || text[p] != ']' || !(text[digits] >= '0' && text[digits] <= '9')) break;
            ++p;
        } else {
            break;
        }
        // Moved only after a complete suffix, so a broken one is left out entirely.
        e = p;
    }
    *start = s;
    *end = e;
    return true;
}

// Bytes of the character at byte i of the text (a double-byte character whole).
int CharBytes(const char* text, int length, int i) {
    // A lead byte at the very end counts as one byte, which keeps the steps from passing the
    // length.
    return IsDoubleByteLead(static_cast<unsigned char>(text[i])) && i + 1 < length ? 2 : 1;
}

int CopySpan(char* buffer, int size, const char* text, int start, int end) {
    // Longer spans are cut to leave room for the zero byte; size must be at least 1.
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
    // Kept so that each repaint can give back the attributes of cells that have left the
    // selection.
    for (int c = 0; c < width; ++c) saved[c] = static_cast<uint8_t>(ReadCellAttribute(c, row));
    auto paint = [&](bool selected) {
        for (int c = 0; c < width; ++c) {
            // Screen column to byte of the line, the reverse of the sum in ClickInCodeRow.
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
            // Walks from the start to find the last character, because looking backwards cannot
            // tell a trail byte from a single-byte character.
            for (int i = start; i < end; i += CharBytes(text, length, i)) last = i;
            if (last > start) end = last;
        } else if (!index && character == EscCharacter) {
            paint(false);
            buffer[0] = 0;
            return 0;
        } else if (!index && (character == 'I' || character == 'i' || character == 'W' || character == 'w')) {
            paint(false);
            CopySpan(buffer, size, text, start, end);
            // Clearing bit 0x20 turns "i" (69 hex) into "I" (49 hex) and leaves capitals
            // unchanged.
            return character & ~0x20;
        }
    }
}

}  // namespace

// Mode 2 counts in the source view only and returns the letter that ended the selection; otherwise
// the result is 1 or 0. Whenever it is 0, a buffer of nonzero size holds an empty string.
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
    // The formatter takes its address from this shared variable, so the listing's own position is
    // saved and put back around the call.
    DisasmListAddress = CodeView.RowTable[row];
    FormatDisassemblyLine(1, line);
    DisasmListAddress = saved;
    const char* instruction = line + DisasmTextColumn;
    if (std::strncmp(instruction, "???", 3) == 0) {
        Beep();
        return 0;
    }
    // Left of the instruction text the word is the row's address; from there on it is the
    // operands.
    if (CodeView.CursorColumn < DisasmTextColumn) {
        std::snprintf(buffer, static_cast<size_t>(size), "%08X", static_cast<unsigned>(CodeView.RowTable[row]));
        return 1;
    }
    // The operands: after the mnemonic's blank-padded field, up to ";" or a marker.
    const char* p = instruction;
    while (*p && *p != ' ') ++p;
    while (*p == ' ') ++p;
    int n = 0;
    // The end markers stop the copy, while reset bytes are skipped so that no attribute code
    // reaches the caller.
    for (; *p && *p != ';' && static_cast<unsigned char>(*p) != ChAttrSelect && n < size - 1; ++p)
        if (static_cast<unsigned char>(*p) != ChAttrReset) buffer[n++] = *p;
    while (n > 0 && buffer[n - 1] == ' ') --n;
    buffer[n] = 0;
    // An instruction without operands gives the row's address instead, so a result of 1 always
    // comes with text.
    if (!n) std::snprintf(buffer, static_cast<size_t>(size), "%08X", static_cast<unsigned>(CodeView.RowTable[row]));
    return 1;
}
