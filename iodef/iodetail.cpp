/*
 * Lays out the detail view of an I/O register, a group's members or a layout as text in a fixed
 * character grid, and paints the cells that differ from what the pane shows. A builder writes
 * through a cursor into Chars and Attrs, and IoInfoPaintGrid compares them with ShownChars and
 * ShownAttrs, hands the differing runs to the DrawRun hook and then copies the new image over the
 * shown one. Scrolling shifts the shown image first, so that the same comparison stays right.
 * IoInfo and SelectedIORegister hold the shared state, and IoInfoCreate and IoInfoSetMetrics must
 * run before a view can appear.
 */
#include "iodef/iodetail.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/strings.h"
#include "iodef/ioformat.h"
#include "iodef/iopreproc.h"

namespace {
IoInfoStateRec InitialIoInfo() {
    IoInfoStateRec s{};
    s.BackColour = 0xFFFFFF;
    return s;
}
}  // namespace
IoInfoStateRec IoInfo = InitialIoInfo();

// The grids are replaced along with the rest of the state, so IoInfoCreate and IoInfoSetMetrics
// are needed again before the next draw.
void ResetIoInfo() { IoInfo = InitialIoInfo(); }

namespace {

constexpr size_t GridCells = static_cast<size_t>(IoGridColumns) * IoGridRows;
// Added to a database error code to get its string-table entry: code 6 gives 1388.
constexpr uint16_t ErrorStringBase = 1382;
// The grid error's string-table entry (1388) is not in the table; this is its text.
constexpr const char* GridErrorText = "I/Oウインドウのメモリが確保できません";
constexpr size_t ErrorTextMax = 128;

// Texts of the database's error codes that the string table does not hold.
struct OwnErrorRow {
    uint16_t Code;
    const char* Text;   // UTF-8
};
// IoInfoErrorText searches these rows before the string table, so a row here wins over a table
// entry of the same code.
constexpr OwnErrorRow OwnErrorTexts[] = {
    {IoErrTooLarge, "I/O定義ファイルが大き過ぎます"},
    {IoErrNoSize, "size の指定がありません"},
    {IoErrSymbolsFull, "#define が多過ぎます (記号は100個、名前は合わせて8192バイトまで)"},
    {IoErrPoolsLost, "プログラムのロードでI/O定義を退避できませんでした。定義ファイルを読み込み直してください"},
    {IoErrFieldWidth, "レジスタのサイズを超えるビットがあります"},
    {IoErrLongLine, "行が長過ぎます (1行1023バイトまで)"},
    {IoErrTooDeep, "#if の入れ子が深過ぎます (98段まで)"},
};
// Changing either limit stops the build until the texts are changed too. The 100 names and 8192
// bytes in the #define text are not covered by this check.
static_assert(PpLineSize - 1 == 1023 && PpNestingMax == 98, "the limits' texts name these numbers");
// Why the file's text may not read, by how it looks encoded.
constexpr const char* EncodingHintTexts[] = {
    nullptr,
    " (ファイルはUTF-8のようです。シフトJIS(CP932)で保存してください)",
    " (ファイルはUTF-16のようです。シフトJIS(CP932)で保存してください)",
};

// P and Sel are only short names for the globals. ResetIoInfo assigns in place, so the reference
// stays valid across a reset.
IoInfoStateRec& P = IoInfo;
SelectedIORegisterRec& Sel = SelectedIORegister;

// Only Chars is tested, so the four grids must be allocated and released together.
bool HasGrid() { return P.Chars.size() == GridCells; }

// The second byte of a code page 932 character; 0x7F is left out of the range.
bool IsTrailByte(uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// Cells taken by the character at (row, column) of a grid.
int CellWidth(const uint8_t* chars, size_t rowStart, uint16_t column) {
    // A lead byte in the last column, or one not followed by a trail byte, counts as a single
    // cell, so no character reaches into the next row.
    if (column + 1 < IoGridColumns && IsDoubleByteLead(chars[rowStart + column]) &&
        IsTrailByte(chars[rowStart + column + 1]))
        return 2;
    return 1;
}

// Pads with zeros to the given number of digits: 0x1F with 4 digits gives 001F.
void PutHex(uint32_t value, int digits) {
    char text[12];
    std::snprintf(text, sizeof text, "%0*lX", digits, static_cast<unsigned long>(value));
    IoInfoPutString(text);
}

// Row 0 of the register view from column 1: the title and the identifier
// in parentheses, ending before the blank column left of the bits' R and W
// cells. A longer text is stopped at a character boundary with an ellipsis,
// the title first, so that the identifier stays whole where it can.
std::string RegisterHeading(const std::string& title, const std::string& name) {
    // The text starts in column 1, so this many cells end at IoBitColumn - 2 and keep IoBitColumn
    // - 1 blank.
    constexpr size_t cells = IoBitColumn - 2;
    constexpr const char* ellipsis = "\x81\x63";   // "…" in code page 932, two cells
    const std::string tail = " (" + name + ")";
    const std::string full = title + tail;
    if (full.size() <= cells) return full;
    // The identifier is kept whole only if at least one cell is left for the title beside the two
    // of the ellipsis. Otherwise the joined text is cut at its end.
    if (tail.size() + 2 < cells)
        return title.substr(0, IoTextCutLength(title.c_str(), title.size(), cells - 2 - tail.size())) + ellipsis + tail;
    return full.substr(0, IoTextCutLength(full.c_str(), full.size(), cells - 2)) + ellipsis;
}

// The register view: heading rows 0 to 2, the rule on row 3 and a row (or
// more, with title lines) per field from row 4.
void BuildRegisterView() {
    const IoDefNodeRec& n = Sel.Node;
    // An unexpected size is shown as four bytes, since the digit count, the bit cells and the
    // shifts below all depend on it.
    const uint16_t size = n.Size == 1 || n.Size == 2 || n.Size == 4 ? n.Size : 4;
    const bool notRead = n.Flags & IoFlagNotRead;
    // DefaultValue holds the working value of the register, the same one that InsertBits edits.
    const uint32_t value = n.DefaultValue;
    // Moves the colon and all field values to the right by the same number of cells when field
    // names need more room.
    const uint16_t ov = n.NameOverflow;
    // For a register this member holds the index of the selected field. An index at or past
    // FieldCount selects none, and no bit is then highlighted.
    const uint16_t selected = n.FirstStrItem;
    const uint32_t selectedMask = selected < n.FieldCount ? IoDefField(selected)->Mask : 0;

    IoInfoGotoXY(0, 0);
    IoInfoPutChar(' ');
    IoInfoPutString(RegisterHeading(IoPoolText(n.Title), IoPoolText(n.Name)).c_str());

    IoInfoGotoXY(1, 1);
    IoInfoPutString("Address :");
    IoInfoGotoXY(IoDataColumn, 1);
    PutHex(n.Address, 8);
    if (n.Flags & IoNodeSecondAddress) {
        IoInfoPutString(" (");
        PutHex(n.SecondAddress, 8);
        IoInfoPutString(")");
    }

    IoInfoGotoXY(1, 2);
    IoInfoPutString("Data    :");
    IoInfoGotoXY(IoDataColumn, 2);
    IoInfoSetAttr(P.Changed ? IoAttrHighlight : IoAttrNormal);
    if (notRead) {
        // Two question marks per byte take the same width as the hex digits would.
        for (int i = 0; i < size; ++i) IoInfoPutString("??");
    } else {
        PutHex(value, 2 * size);
    }
    IoInfoSetAttr(IoAttrNormal);
    // Pads the two or four digits of the shorter sizes to the eight cells of a four-byte value.
    if (size == 1) IoInfoPutString("      ");
    if (size == 2) IoInfoPutString("    ");
    IoInfoGotoXY(IoWriteButtonColumn, 2);
    IoInfoSetAttr(P.ButtonState[1] ? IoAttrPressed : IoAttrHighlight);
    IoInfoPutString("WR");
    IoInfoGotoXY(IoReadButtonColumn, 2);
    IoInfoSetAttr(P.ButtonState[0] ? IoAttrPressed : IoAttrHighlight);
    IoInfoPutString("RD");
    IoInfoSetAttr(IoAttrNormal);
    IoInfoGotoXY(31, 2);
    IoInfoPutString("Bit :");

    for (int bit = size * 8 - 1; bit >= 0; --bit) {
        const uint16_t column = IoBitCellColumn(size, bit);
        const uint32_t m = 1u << bit;
        // Blanks the gap before each group of four bits except the first: for one byte that is
        // only the column before bit 3.
        if (bit % 4 == 3 && bit != size * 8 - 1) {
            for (uint16_t row = 0; row < 3; ++row) {
                IoInfoGotoXY(column - 1, row);
                IoInfoPutChar(' ');
            }
        }
        IoInfoGotoXY(column, 0);
        // ValidMask marks the bits that can be read and SecondValidMask those that can be written.
        IoInfoPutChar(n.ValidMask & m ? 'R' : '-');
        IoInfoGotoXY(column, 1);
        IoInfoPutChar(n.SecondValidMask & m ? 'W' : '-');
        IoInfoGotoXY(column, 2);
        IoInfoSetAttr(selectedMask & m ? IoAttrHighlight : IoAttrNormal);
        IoInfoPutChar(notRead ? '?' : value & m ? '1' : '0');
        IoInfoSetAttr(IoAttrNormal);
    }

    for (uint16_t i = 0; i < n.FieldCount; ++i) {
        IoDefFieldRec* record = IoDefField(i);
        if (!record) break;
        // Sel.Field and Sel.Value serve as scratch copies here, and IoInfoBuildView restores them
        // afterwards. CurrentValue is therefore stored through record, as a change to the copy
        // would be lost.
        Sel.Field = *record;
        const IoDefFieldRec& f = Sel.Field;
        if (f.HelpOffset) {
            IoInfoGotoXY(0, f.Row);
            IoInfoPutChar('*');
        }
        IoInfoGotoXY(2, f.Row);
        IoInfoSetAttr(i == selected && IoViewState.DetailFocus ? IoAttrHighlight : IoAttrNormal);
        IoInfoPutPoolString(f.Name);
        IoInfoSetAttr(IoAttrNormal);
        IoInfoGotoXY(17 + ov, f.Row);
        IoInfoPutString(" : ");
        const uint16_t valueColumn = IoFieldValueColumn + ov;
        if (notRead) {
            IoInfoGotoXY(valueColumn, f.Row);
            IoInfoPutString("???");
        } else if (f.Kind == IoFieldFlagRow || f.Kind == IoFieldFlag) {
            const uint32_t fieldValue = ExtractBitsOf(value, f.Mask);
            bool shown = false;
            // The value names of a field are the half-open index range from FirstValue to
            // EndValue. A flag shows just the matching name, while a flag row shows every name and
            // highlights the matching one.
            for (uint16_t v = f.FirstValue; v < f.EndValue; ++v) {
                Sel.Value = *IoDefValueName(v);
                const bool current = Sel.Value.Value == fieldValue;
                if (f.Kind == IoFieldFlag) {
                    if (!current) continue;
                    record->CurrentValue = v;
                    IoInfoGotoXY(valueColumn, Sel.Value.Row);
                    IoInfoPutPoolString(Sel.Value.Name);
                    shown = true;
                    break;
                }
                if (current) record->CurrentValue = v;
                const uint16_t column = valueColumn + Sel.Value.Column;
                // A capture keeps no attributes, so the highlight cannot tell which value is
                // current. The test for column 0 keeps column - 1 from wrapping.
                if (P.Capturing && column > 0) {
                    // In a copied page the current value is marked with "_".
                    IoInfoGotoXY(column - 1, Sel.Value.Row);
                    IoInfoPutChar(current ? '_' : ' ');
                }
                IoInfoGotoXY(column, Sel.Value.Row);
                IoInfoSetAttr(current ? IoAttrHighlight : IoAttrNormal);
                IoInfoPutPoolString(Sel.Value.Name);
                IoInfoSetAttr(IoAttrNormal);
            }
            if (f.Kind == IoFieldFlag && !shown) {
                // No value has this name: none is current (its menu checks none).
                record->CurrentValue = f.EndValue;
                IoInfoGotoXY(valueColumn, f.Row);
                IoInfoPutString(CoreText(IoReservedValueText));
            }
        } else if (f.Kind == IoFieldValue) {
            IoInfoGotoXY(valueColumn, f.Row);
            IoInfoPutString(IoFieldValueText(f, value).c_str());
        }
        if (f.Title) {
            // Length-prefixed lines, one per row from the title row.
            const uint8_t* t = reinterpret_cast<const uint8_t*>(IoDefStringPtr(f.Title));
            // A length byte of zero ends the list. The bytes 3 a b c 2 d e 0 put "abc" on the
            // title row and "de" on the row below.
            for (uint16_t row = f.TitleRow; *t; ++row) {
                const uint8_t length = *t++;
                IoInfoGotoXY(valueColumn, row);
                for (uint8_t k = 0; k < length && t[k]; ++k) IoInfoPutChar(static_cast<char>(t[k]));
                // Advances no further than the terminating zero, so a length that runs past the
                // end of the string ends the loop instead of leading beyond it.
                t += std::min<size_t>(length, std::strlen(reinterpret_cast<const char*>(t)));
            }
        }
    }

    // The rule under the heading spans the view as far as it is written.
    P.NoExtend = 1;
    // The rule comes last because ContentWidth is final only after all fields are written. With
    // NoExtend set, moving to row 3 does not raise the content height of a register that has no
    // fields.
    IoInfoGotoXY(0, 3);
    for (uint16_t c = 0; c < P.ContentWidth; ++c) IoInfoPutChar('-');
    P.NoExtend = 0;
}

void BuildMemberList() {
    const uint16_t group = Sel.LastNode;
    std::string line;
    FormatIOTreeLine(group, line, IoLineHeading);
    IoInfoGotoXY(1, 0);
    IoInfoPutString(line.c_str());
    // Stays 0 when MemberRow matches no child. Row 0 is the heading, so the first member has row
    // 1.
    Sel.SelectedMember = 0;
    uint16_t row = 1;
    for (uint16_t child = IoNodeFirstChild(group); child; child = IoDefNode(child)->Next, ++row) {
        FormatIOTreeLine(child, line, IoLineMember);
        // The indentation is written before the highlight is set, so that only the text itself is
        // marked. A line of nothing but blanks is written whole and never highlighted.
        const size_t text = line.find_first_not_of(' ');
        IoInfoGotoXY(3, row);
        IoInfoPutString(line.substr(0, text).c_str());
        const bool mark = row == IoViewState.MemberRow;
        if (mark) Sel.SelectedMember = child;
        IoInfoSetAttr(mark && IoViewState.DetailFocus ? IoAttrHighlight : IoAttrNormal);
        if (text != std::string::npos) IoInfoPutString(line.c_str() + text);
        IoInfoSetAttr(IoAttrNormal);
        // Stops before the 16-bit row number can wrap around to 0.
        if (row == 0xFFFE) break;
    }
    // The loop leaves row one past the last member: three children end it at 4, and an empty group
    // leaves it at 1, which gives 0.
    Sel.MemberCount = row - 1;
}

void BuildLayoutView() {
    char input[9];
    IoDefGetInput(0, input);
    for (uint16_t i = 0; i < Sel.Node.FieldCount; ++i) {
        IoDefFieldRec* record = IoDefField(i);
        if (!record) break;
        Sel.Field = *record;
        const IoDefFieldRec& f = Sel.Field;
        IoInfoGotoXY(f.Column, f.Row);
        if (f.Kind == IoItemText) {
            IoInfoPutPoolString(f.Name);
        } else if (f.Kind == IoItemStr || f.Kind == IoItemStrd) {
            // Every input item shows the same text, cut at a character boundary and padded so that
            // the slot always fills its full width.
            std::string slot(input, IoTextCutLength(input, std::strlen(input), f.Width));
            slot.resize(f.Width, ' ');
            IoInfoSetAttr(i == Sel.Node.FirstStrItem && IoViewState.DetailFocus ? IoAttrHighlight : IoAttrNormal);
            IoInfoPutString(slot.c_str());
            IoInfoSetAttr(IoAttrNormal);
        }
    }
}

// The largest origin that still fills the pane: 100 columns of content with 80 visible give 20.
// Content that fits gives 0 instead of wrapping below zero.
uint16_t ScrollLimit(uint16_t content, uint16_t visible) { return content > visible ? content - visible : 0; }

// Blank runs over the part of the pane beyond the grid's last column and
// row, which the shown image cannot hold: after a scroll they may still show
// what stood there before.
std::vector<IoPaintRun> EdgeRuns() {
    std::vector<IoPaintRun> runs;
    // The extra columns and row cover cells that are only partly visible at the right and bottom
    // edges.
    const int32_t columns = IoInfoVisibleColumns() + 2, rows = IoInfoVisibleRows() + 1;
    for (int32_t r = 0; r < rows; ++r) {
        const int32_t row = P.VScroll + r;
        // A row below the grid is blanked over its full width, a row within it only from the
        // grid's last column on.
        const int32_t first = row >= IoGridRows ? P.HScroll : std::max<int32_t>(P.HScroll, IoGridColumns);
        const int32_t end = P.HScroll + columns;
        if (first >= end) continue;
        runs.push_back({static_cast<uint16_t>(first), static_cast<uint16_t>(row),
                        (first - P.HScroll) * P.CharWidth, r * P.LineHeight,
                        std::string(static_cast<size_t>(end - first), ' '), IoAttrNormal});
    }
    return runs;
}

void SetScrollBars(bool redraw) {
    if (IoViewHooks.SetScrollBars) IoViewHooks.SetScrollBars(P.HMax, P.HScroll, P.VMax, P.VScroll, redraw);
}

// The new origin of one scroll bar for a scroll code.
uint16_t ScrollTarget(uint16_t code, uint16_t position, uint16_t current, uint16_t content, uint16_t visible) {
    const uint16_t largest = ScrollLimit(content, visible);
    // An unknown scroll code keeps the current origin. The 32-bit type lets the additions below
    // pass 65535 without wrapping before the final limit is applied.
    int32_t to = current;
    switch (code) {
    case IoScrollLineUp: to = current > 0 ? current - 1 : 0; break;
    case IoScrollLineDown: to = current + 1; break;
    case IoScrollPageUp: to = current > visible ? current - visible : 0; break;
    case IoScrollPageDown: to = current + visible; break;
    case IoScrollThumbPosition:
    case IoScrollThumbTrack: to = position; break;
    case IoScrollTop: to = 0; break;
    case IoScrollBottom: to = largest; break;
    default: break;
    }
    // Only the upper bound needs a check, as no branch above yields a negative origin.
    return static_cast<uint16_t>(std::min<int32_t>(to, largest));
}

}  // namespace

// Does nothing if the grids exist, so it can be called again. The shown image starts as zeros,
// which differ from the blanks a view is cleared to, so the first draw paints every cell in view.
void IoInfoCreate() {
    if (HasGrid()) return;
    try {
        P.Chars.assign(GridCells, 0);
        P.Attrs.assign(GridCells, 0);
        P.ShownChars.assign(GridCells, 0);
        P.ShownAttrs.assign(GridCells, 0);
        IoViewState.GridError = 0;
    } catch (const std::bad_alloc&) {
        // A failure part way may leave some grids allocated. All four are emptied so that HasGrid
        // stays false, and GridError makes IoInfoErrorText report it.
        P.Chars.clear();
        P.Attrs.clear();
        P.ShownChars.clear();
        P.ShownAttrs.clear();
        IoViewState.GridError = IoGridErrorCode;
    }
}

// Swapping with an empty vector releases the memory, which clear() need not do.
void IoInfoDestroy() {
    std::vector<uint8_t>().swap(P.Chars);
    std::vector<uint8_t>().swap(P.Attrs);
    std::vector<uint8_t>().swap(P.ShownChars);
    std::vector<uint8_t>().swap(P.ShownAttrs);
}

// A quarter of the font height is added between lines: a font of 16 pixels gives a gap of 4 and a
// line height of 20. The division drops any remainder.
void IoInfoSetMetrics(uint16_t charWidth, uint16_t fontHeight) {
    P.CharWidth = charWidth;
    P.LineGap = fontHeight / 4;
    P.LineHeight = fontHeight + P.LineGap;
}

void IoInfoSetColors(uint32_t text, uint32_t back) {
    P.TextColour = text;
    P.BackColour = back;
    // Every cell is painted again in the new colours, now: the pane's old
    // picture is gone with them.
    IoInfoClearGrid(2);
    // Returns at once if a draw is running. The cleared shown image still makes a later draw paint
    // the cells again.
    IoInfoRedraw(false);
}

// The highlight inverts both colours; the pressed look inverts them and exchanges their roles.
// Black on white becomes white on black when highlighted, and black on white when pressed. The
// mask keeps the inverted value to 24 bits.
void IoAttrColours(uint16_t attr, uint32_t* text, uint32_t* back) {
    switch (attr) {
    case IoAttrHighlight:
        *text = ~P.TextColour & 0xFFFFFF;
        *back = ~P.BackColour & 0xFFFFFF;
        break;
    case IoAttrPressed:
        *text = ~P.BackColour & 0xFFFFFF;
        *back = ~P.TextColour & 0xFFFFFF;
        break;
    default:
        *text = P.TextColour;
        *back = P.BackColour;
        break;
    }
}

void IoInfoSetAttr(uint16_t attr) {
    if (!P.Capturing) P.Attr = attr;
}

void IoInfoGotoXY(uint16_t column, uint16_t row) {
    P.WriteCol = column;
    P.WriteRow = row;
    // Moving the cursor alone extends the content height, even if nothing is written there. Rows
    // beyond the grid are not counted, so the view cannot scroll to them.
    if (!P.NoExtend && row < IoGridRows) P.ContentHeight = std::max<uint16_t>(P.ContentHeight, row + 1);
}

void IoInfoPutChar(char c) {
    const uint16_t col = P.WriteCol, row = P.WriteRow;
    if (P.Capturing) {
        // The last two bytes of each capture line are never written here.
        if (row < P.CaptureLines && col + 2 < P.CaptureLineLength)
            P.Capture[static_cast<size_t>(row) * P.CaptureLineLength + col] = c;
    } else if (HasGrid() && col < IoGridColumns && row < IoGridRows) {
        // Cells beyond the grid's edge are not kept.
        const size_t at = static_cast<size_t>(row) * IoGridColumns + col;
        P.Chars[at] = static_cast<uint8_t>(c);
        P.Attrs[at] = static_cast<uint8_t>(P.Attr);
    }
    // The cursor advances even when the character was dropped, and stops at 65535 rather than
    // returning to column 0.
    if (P.WriteCol < 0xFFFF) ++P.WriteCol;
    if (!P.NoExtend && P.WriteCol <= IoGridColumns) P.ContentWidth = std::max(P.ContentWidth, P.WriteCol);
}

// Writes on one row without wrapping. A double-byte character goes in as two bytes and takes two
// cells.
void IoInfoPutString(const char* text) {
    while (*text) IoInfoPutChar(*text++);
}

void IoInfoPutPoolString(IoDefStringHandle handle) { IoInfoPutString(IoPoolText(handle).c_str()); }

// Bit 1 blanks the image being written and bit 2 zeroes the shown one; 3 does both. Zero matches
// neither a blank nor text, so every cell then counts as changed.
void IoInfoClearGrid(int which) {
    if (!HasGrid()) return;
    if (which & 1) {
        std::fill(P.Chars.begin(), P.Chars.end(), ' ');
        std::fill(P.Attrs.begin(), P.Attrs.end(), 0);
    }
    if (which & 2) {
        std::fill(P.ShownChars.begin(), P.ShownChars.end(), 0);
        std::fill(P.ShownAttrs.begin(), P.ShownAttrs.end(), 0);
    }
}

void IoInfoBeginDraw() {
    // Only the outermost call resets the cursor and attribute; a nested one carries on where the
    // draw stands.
    if (P.DrawDepth++ == 0) {
        P.WriteCol = P.WriteRow = 0;
        P.Attr = IoAttrNormal;
    }
}

void IoInfoEndDraw() {
    if (P.DrawDepth) --P.DrawDepth;
}

// The depth count keeps a redraw requested from within a draw, for instance by a hook, from
// starting a second one.
void IoInfoRedraw(bool full) {
    if (P.DrawDepth) return;
    IoInfoBeginDraw();
    IoInfoDrawView(full);
    IoInfoEndDraw();
}

// Zero until IoInfoSetMetrics has been called, which also avoids a division by zero. Partly
// visible cells are not counted.
uint16_t IoInfoVisibleColumns() { return P.CharWidth ? P.ClientWidth / P.CharWidth : 0; }
uint16_t IoInfoVisibleRows() { return P.LineHeight ? P.ClientHeight / P.LineHeight : 0; }

// Returns an empty string when there is no error. Otherwise the parts come in the order file name
// and line, the offending character in quotes, the message, then the directory or encoding hint,
// for example "name:12: '+' message".
std::string IoInfoErrorText() {
    std::string text;
    if (IoViewState.GridError) return CoreText(GridErrorText);
    uint16_t argument = 0;
    uint32_t line = 0;
    const uint16_t code = IoDefError(&argument, &line);
    if (!code) return text;
    char prefix[300];
    if (line) {
        std::snprintf(prefix, sizeof prefix, "%s:%u: ", IoDefFileName(), static_cast<unsigned>(line));
        text += prefix;
    } else if (code == IoErrNoFile) {
        text += std::string(IoDefFileName()) + ": ";
    }
    if (argument) {
        std::snprintf(prefix, sizeof prefix, "'%c' ", static_cast<char>(argument));
        text += prefix;
    }
    std::string message;
    for (const OwnErrorRow& row : OwnErrorTexts)
        if (row.Code == code) message = CoreText(row.Text);
    // Reached only when OwnErrorTexts has no row for the code.
    if (message.empty()) {
        LoadStringTable();
        message = LoadString(static_cast<uint16_t>(ErrorStringBase + code));
        if (message.size() > ErrorTextMax) message.resize(ErrorTextMax);
    }
    text += message;
    // Where the file was looked for; or why its text may not read.
    if (code == IoErrNoFile) text += " (" + IoDefDirectory() + ")";
    else if (const char* hint = EncodingHintTexts[static_cast<size_t>(IoDefFileEncoding())]) text += CoreText(hint);
    return text;
}

void IoInfoDrawView(bool full) {
    const std::string error = IoInfoErrorText();
    // An error replaces the whole view, and the grid and scroll ranges stay as they were.
    if (!error.empty() || !HasGrid()) {
        if (IoViewHooks.DrawError) IoViewHooks.DrawError(error.empty() ? CoreText(GridErrorText) : error);
        P.ErrorShown = true;
        return;
    }
    if (P.ErrorShown) {
        // The error line covered the pane: every cell is painted again.
        full = true;
        P.ErrorShown = false;
    }
    if (full) IoInfoClearGrid(2);
    if (Sel.ViewMode != IoViewNothing) {
        // Must come before the limits below, because building the view is what extends the content
        // width and height.
        IoInfoBuildView();
        P.HMax = ScrollLimit(P.ContentWidth, IoInfoVisibleColumns());
        P.VMax = ScrollLimit(P.ContentHeight, IoInfoVisibleRows());
    } else {
        // Painting a blank image removes whatever an earlier view left in the pane.
        IoInfoClearGrid(1);
        IoInfoPaintGrid();
        P.HMax = P.VMax = 0;
    }
    SetScrollBars(false);
}

void IoInfoBuildView() {
    // A capture writes to its own buffer, so the grid keeps the image of the pane.
    if (!P.Capturing) IoInfoClearGrid(1);
    // The builders overwrite both while they walk the fields, so the selection is saved here and
    // put back before painting.
    const IoDefFieldRec field = Sel.Field;
    const IoDefValueRec value = Sel.Value;
    if (Sel.ViewMode == IoViewMembers) BuildMemberList();
    else if (Sel.ViewMode == IoViewDetail && (Sel.Node.Flags & IoNodeLayout)) BuildLayoutView();
    else if (Sel.ViewMode == IoViewDetail) BuildRegisterView();
    Sel.Field = field;
    Sel.Value = value;
    IoInfoPaintGrid();
}

// Returns the changed cells as runs of one row and one attribute each, with pixel positions
// relative to the scroll origin. If "abcd" is shown and "abXY" is wanted in the same attribute,
// the result is one run "XY" at column 2.
std::vector<IoPaintRun> IoGridDifferences(const uint8_t* chars, const uint8_t* attrs, const uint8_t* shownChars,
                                          const uint8_t* shownAttrs, uint16_t hScroll, uint16_t vScroll,
                                          uint16_t endColumn, uint16_t endRow, uint16_t charWidth,
                                          uint16_t lineHeight) {
    std::vector<IoPaintRun> runs;
    // The end column and row are exclusive, and limiting them keeps every index inside the grids.
    endColumn = std::min<uint16_t>(endColumn, IoGridColumns);
    endRow = std::min<uint16_t>(endRow, IoGridRows);
    for (uint16_t row = vScroll; row < endRow; ++row) {
        const size_t base = static_cast<size_t>(row) * IoGridColumns;
        // Compares all cells of a character, so a change in one half of a double-byte character
        // repaints both.
        auto same = [&](uint16_t c, int w) {
            for (int k = 0; k < w; ++k)
                if (chars[base + c + k] != shownChars[base + c + k] || attrs[base + c + k] != shownAttrs[base + c + k])
                    return false;
            return true;
        };
        uint16_t c = 0;
        // Characters must be walked from the start of the row, since a byte alone does not tell
        // whether it is a trail byte. With hScroll 5, a double-byte character at columns 4 and 5
        // stops the walk at 4, and its run may start left of the pane at a negative x.
        while (c < endColumn) {
            const int w = CellWidth(chars, base, c);
            if (c + w > hScroll) break;
            c += w;
        }
        while (c < endColumn) {
            int w = CellWidth(chars, base, c);
            if (same(c, w)) {
                c += w;
                continue;
            }
            IoPaintRun run{c, row, (static_cast<int32_t>(c) - hScroll) * charWidth,
                           (static_cast<int32_t>(row) - vScroll) * lineHeight, "", attrs[base + c]};
            // The run grows until a character is unchanged or has another attribute.
            while (c < endColumn) {
                w = CellWidth(chars, base, c);
                if (same(c, w) || attrs[base + c] != run.Attr) break;
                run.Text.append(reinterpret_cast<const char*>(chars + base + c), w);
                c += w;
            }
            runs.push_back(std::move(run));
        }
    }
    return runs;
}

void IoInfoPaintGrid() {
    if (P.Capturing || !HasGrid()) return;
    // The margin of four takes in cells that are partly visible at the edges; the sum is formed as
    // int before it is limited to the grid.
    const uint16_t endColumn = std::min<int>(IoInfoVisibleColumns() + P.HScroll + 4, IoGridColumns);
    const uint16_t endRow = std::min<int>(IoInfoVisibleRows() + P.VScroll + 4, IoGridRows);
    const std::vector<IoPaintRun> runs =
        IoGridDifferences(P.Chars.data(), P.Attrs.data(), P.ShownChars.data(), P.ShownAttrs.data(), P.HScroll,
                          P.VScroll, endColumn, endRow, P.CharWidth, P.LineHeight);
    if (IoViewHooks.DrawRun) {
        for (const IoPaintRun& run : runs) IoViewHooks.DrawRun(run);
        if (P.EdgeDirty) {
            for (const IoPaintRun& run : EdgeRuns()) IoViewHooks.DrawRun(run);
        }
    }
    P.EdgeDirty = false;
    // The whole grid is copied although only the visible window was compared. The shown image
    // therefore matches the pane only within that window, and IoInfoScrollGridTo carries the
    // window along to a new origin.
    P.ShownChars = P.Chars;
    P.ShownAttrs = P.Attrs;
}

// The content size only grows while a view is built, so it has to be set back before a different
// view, or the old one's extent would remain.
void IoInfoResetView() {
    P.ContentWidth = P.ContentHeight = 1;
    P.Changed = 0;
    IoInfoScrollGridTo(false, 0, 0);
}

void IoInfoScrollGridTo(bool relative, int32_t column, int32_t row) {
    // The view ends where the content ends (the content ends with the grid):
    // every cell shown then has its place in the shown image.
    const int32_t h = std::clamp<int32_t>(relative ? P.HScroll + column : column, 0,
                                          ScrollLimit(P.ContentWidth, IoInfoVisibleColumns()));
    const int32_t v = std::clamp<int32_t>(relative ? P.VScroll + row : row, 0,
                                          ScrollLimit(P.ContentHeight, IoInfoVisibleRows()));
    if (h != P.HScroll || v != P.VScroll) P.EdgeDirty = true;
    if (HasGrid() && (h != P.HScroll || v != P.VScroll)) {
        // The shown image follows the view, so that only the cells that
        // differ at the new origin are painted again.
        const int32_t rows = IoInfoVisibleRows() + 1;
        // Limited by the larger of the two origins, so that neither the source nor the target runs
        // past the end of its row.
        const int32_t columns =
            std::min<int32_t>(IoInfoVisibleColumns() + 2, IoGridColumns - std::max<int32_t>(h, P.HScroll));
        // When the origin moves down, the copy starts at the bottom. From 0 to 1, copying row 0 to
        // row 1 first would destroy row 1 before it was moved to row 2.
        const bool bottomUp = v > P.VScroll;
        for (int32_t i = 0; i < rows; ++i) {
            const int32_t r = bottomUp ? rows - 1 - i : i;
            const int32_t from = P.VScroll + r, to = v + r;
            if (from >= IoGridRows || to >= IoGridRows || columns <= 0) continue;
            const size_t src = static_cast<size_t>(from) * IoGridColumns + P.HScroll;
            const size_t dst = static_cast<size_t>(to) * IoGridColumns + h;
            // Source and target overlap in the same row on a sideways scroll, which memcpy does
            // not allow.
            std::memmove(&P.ShownChars[dst], &P.ShownChars[src], columns);
            std::memmove(&P.ShownAttrs[dst], &P.ShownAttrs[src], columns);
        }
    }
    // Set only after the copy, which still needs the old origin. Painting is left to a following
    // IoInfoRedraw.
    P.HScroll = static_cast<uint16_t>(h);
    P.VScroll = static_cast<uint16_t>(v);
    SetScrollBars(true);
}

void IoInfoEnsureVisible(bool byKey, uint16_t key, uint16_t column, uint16_t row, uint16_t width) {
    const uint16_t columns = IoInfoVisibleColumns(), rows = IoInfoVisibleRows();
    int32_t h = P.HScroll, v = P.VScroll;
    // A key moves the view by one cell within the content. Otherwise the view moves just far
    // enough to show the given cells.
    if (byKey) {
        switch (key) {
        case IoKeyLeft: if (h > 0) --h; break;
        case IoKeyUp: if (v > 0) --v; break;
        case IoKeyRight: if (h + columns < P.ContentWidth) ++h; break;
        case IoKeyDown: if (v + rows < P.ContentHeight) ++v; break;
        default: break;
        }
    } else {
        // With 80 columns visible from 0, a range of 5 at column 90 moves the origin to 15. A
        // range wider than the pane is shown from its start.
        if (column < h) h = column;
        else if (column + width > h + columns) h = std::min<int32_t>(column, column + width - columns);
        // With 25 rows visible, row 30 moves the origin to 6. A pane of no full rows is treated as
        // having one.
        if (row < v) v = row;
        else if (row >= v + rows) v = row - std::max<int32_t>(rows, 1) + 1;
    }
    if (h != P.HScroll || v != P.VScroll) IoInfoScrollGridTo(false, h, v);
}

void IoInfoVScroll(uint16_t code, uint16_t position) {
    const uint16_t v = ScrollTarget(code, position, P.VScroll, P.ContentHeight, IoInfoVisibleRows());
    if (v == P.VScroll) return;
    // The scroll must come before the redraw, which then paints only the cells that differ at the
    // new origin.
    IoInfoScrollGridTo(false, P.HScroll, v);
    IoInfoRedraw(false);
}

void IoInfoHScroll(uint16_t code, uint16_t position) {
    const uint16_t h = ScrollTarget(code, position, P.HScroll, P.ContentWidth, IoInfoVisibleColumns());
    if (h == P.HScroll) return;
    IoInfoScrollGridTo(false, h, P.VScroll);
    IoInfoRedraw(false);
}

void IoInfoSize(uint16_t clientWidth, uint16_t clientHeight) {
    P.ClientWidth = clientWidth;
    P.ClientHeight = clientHeight;
    if (Sel.ViewMode == IoViewNothing) {
        P.HMax = P.VMax = 0;
        SetScrollBars(false);
        return;
    }
    // The ranges follow the new size at once, also when the redraw below
    // cannot run (a size change while the pane draws).
    P.HMax = ScrollLimit(P.ContentWidth, IoInfoVisibleColumns());
    P.VMax = ScrollLimit(P.ContentHeight, IoInfoVisibleRows());
    // A larger pane can leave the old origin past the new limit, so it is pulled back before the
    // redraw.
    IoInfoScrollGridTo(false, std::min(P.HScroll, P.HMax), std::min(P.VScroll, P.VMax));
    IoInfoRedraw(false);
}

// Packs the bits selected by the mask together from the lowest up, even when they are not
// adjacent. Value 0x90 with mask 0x91 selects 0, 1 and 1 from bits 0, 4 and 7, which gives 6.
uint32_t ExtractBitsOf(uint32_t value, uint32_t mask) {
    uint32_t out = 0, place = 1;
    for (int bit = 0; bit < 32; ++bit) {
        if (!(mask >> bit & 1)) continue;
        if (value >> bit & 1) out |= place;
        place <<= 1;
    }
    return out;
}

// The reverse of ExtractBitsOf: spreads the low bits of number over the mask and leaves the other
// bits alone. Number 2 in mask 0x30 turns 0x0F into 0x2F. Bits of number beyond the mask's count
// are dropped, so 6 gives the same result.
uint32_t InsertBitsInto(uint32_t value, uint32_t mask, uint32_t number) {
    for (int bit = 0; bit < 32; ++bit) {
        if (!(mask >> bit & 1)) continue;
        value = (value & ~(1u << bit)) | ((number & 1u) << bit);
        number >>= 1;
    }
    return value;
}

uint32_t ExtractBits(uint32_t mask) { return ExtractBitsOf(Sel.Node.DefaultValue, mask); }

// Edits only the working value and does not write the register. Changed is set when the value
// really differs, and setting the old value back does not clear it.
void InsertBits(uint32_t mask, uint32_t number) {
    const uint32_t value = InsertBitsInto(Sel.Node.DefaultValue, mask, number);
    if (value != Sel.Node.DefaultValue) P.Changed = 1;
    Sel.Node.DefaultValue = value;
}

// For one byte, bit 7 lies at IoBitColumn, bit 3 at offset 5 and bit 0 at offset 8. IoBitAtColumn
// must be changed together with this.
uint16_t IoBitCellColumn(uint16_t size, int bit) {
    const int top = size * 8 - 1;
    // One blank column before each group of four below the top one.
    return static_cast<uint16_t>(IoBitColumn + (top - bit) + (top - bit) / 4);
}

int IoBitAtColumn(uint16_t size, uint16_t column) {
    if (column < IoBitColumn) return -1;
    const int offset = column - IoBitColumn;
    // Offsets 4, 9, 14 and so on are the gaps between groups. Offset 5 in a byte gives 7 - (5 -
    // 1), which is bit 3, and offset 10 gives -1, as it lies past bit 0.
    if (offset % 5 == 4) return -1;
    const int bit = size * 8 - 1 - (offset - offset / 5);
    return bit >= 0 ? bit : -1;
}

std::string IoFieldValueText(const IoDefFieldRec& field, uint32_t registerValue) {
    return IoDefFormatValue(IoPoolText(field.PutFormat).c_str(), ExtractBitsOf(registerValue, field.Mask));
}

// Returns the grid's text from its top left corner, whatever the scroll position. The lines keep
// their trailing blanks, columns counts bytes, and without a grid the result is empty.
std::vector<std::string> IoInfoGridLines(uint16_t rows, uint16_t columns) {
    std::vector<std::string> lines;
    if (!HasGrid()) return lines;
    rows = std::min<uint16_t>(rows, IoGridRows);
    columns = std::min<uint16_t>(columns, IoGridColumns);
    for (uint16_t r = 0; r < rows; ++r)
        lines.emplace_back(reinterpret_cast<const char*>(&P.Chars[static_cast<size_t>(r) * IoGridColumns]), columns);
    return lines;
}
