/*
 * Turns target memory into dump text, with DumpLine as the one formatter behind the console
 * command, the window lines and the watch lines. DumpCommand parses the arguments and either
 * prints through DumpLines or fills a watch record; DumpToBuffer works out an address from the
 * window settings and captures a single DumpLine call into a buffer. The unit width is not a
 * parameter of DumpLine: it is read from ArgParseState.Width, so a caller must set that first.
 * LastDumpState carries the radix and the next address from one D command to the next.
 */
#include "target/memdump.h"

#include <cstring>

#include "base/bytereader.h"
#include "base/guiblocks.h"
#include "base/output.h"
#include "base/parsestate.h"
#include "base/report.h"
#include "base/textscreen.h"
#include "core/argparse.h"
#include "core/consoleinput.h"
#include "proginfo/symbols.h"
#include "target/calllayer.h"
#include "target/linecapture.h"
#include "target/memaccess.h"
#include "target/targetinit.h"
#include "target/valuetext.h"

// Rows run hexadecimal, decimal, octal, each as byte, halfword, word, because the index is radix
// plus width index. Octal halfwords are 6 + 1 = row 7, "%06lo " with 4 items per line. Reordering
// rows breaks that sum.
const DumpFormatRow DumpFormatTable[9] = {
    {"%02lx ", 16, 2},  {"%04lx ", 8, 4},  {"%08lx ", 4, 8},
    {"%4ld ", 8, 4},    {"%6ld ", 4, 6},   {"%11ld ", 4, 11},
    {"%03lo ", 8, 3},   {"%06lo ", 4, 6},  {"%011lo ", 4, 11},
};

LastDumpStateRec LastDumpState = {0, DumpRadixHex, DumpFormatTable[0].Format, 16, 0, 'B'};

void ResetLastDump() { LastDumpState = {0, DumpRadixHex, DumpFormatTable[0].Format, 16, 0, 'B'}; }

namespace {

constexpr int MaxItems = 32;
constexpr int MaxAsciiItems = 128;
constexpr int DefaultAsciiItems = 32;
constexpr int LostLineColumns = 53;
constexpr int WindowLines = 8;            // lines of a dump outside the command window
constexpr int ExtendedBytes = 10;

// Bytes of one unit of a width letter.
uint32_t UnitBytes(int width) {
    switch (width) {
    case 'W': return 2;
    case 'D': case 'S': return 4;
    case 'L': return 8;
    case 'T': return ExtendedBytes;
    default: return 1;
    }
}

// Float and ASCII widths also give 0, the byte row; DumpLine prints neither of them through the
// row's format.
int WidthIndex(int width) { return width == 'W' ? 1 : width == 'D' ? 2 : 0; }

bool IsFloatWidth(int width) { return width == 'S' || width == 'L' || width == 'T'; }

// The line of a lost target: "????" and blanks to the width of a line.
void PrintLostLine() { ScrPrintf("%-*s", LostLineColumns, "????"); }

// Flips the sign bit, then subtracts it, which carries it into the upper bits. For 8 bits, 0xFE
// becomes 0x7E, and minus 0x80 that is 0xFFFFFFFE, or -2; 0x05 becomes 0x85 and returns to 5. bits
// must be 1 to 32.
uint32_t SignExtend(uint32_t value, int bits) {
    const uint32_t sign = 1u << (bits - 1);
    return (value ^ sign) - sign;
}

// The text of a floating unit.
void FloatText(int width, const uint8_t* p, char* text) {
    if (width == 'S') {
        const uint32_t bits = LoadLe32(p);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        FormatDoubleText(FloatToDouble(f), text, 6);
    } else if (width == 'L') {
        // The high word lies at p + 4. Building the bits from little-endian loads keeps the result
        // independent of the host's byte order.
        const uint64_t bits = static_cast<uint64_t>(LoadLe32(p + 4)) << 32 | LoadLe32(p);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        FormatDoubleText(d, text, 15);
    } else {
        FormatExtended(p, text, 15);
    }
}

bool AtRadixSuffix() { return ArgParseState.Ptr[0] == ',' && ArgParseState.Ptr[1] == '/'; }

}  // namespace

uint32_t DumpLine(uint32_t address, int radix, const char* format, int items, int mode) {
    const int width = ArgParseState.Width;
    const uint32_t start = address;
    // The map is tested only while a command runs. AccessErrorCode is cleared once the error is
    // reported, so the caller learns of the refusal from the returned address, not from the code.
    if (CommandRunState == RunStateCommand && !IsAccessibleAddress(address)) {
        AccessErrorCode = 0;
        ConsolePutc('\n');
        ReportError(MsgBusError);
        return start - 1;
    }

    if (mode == DumpModeConsole) {
        PrintAddressLine(address);
    } else if (mode >= DumpModeMarker) {
        // The marker takes the place of the blank after the address.
        const int marker = mode - DumpModeMarker;
        // The marker is a byte offset within the line, one hexadecimal digit up to 15. Offsets
        // from 16 up show "*", which keeps the address field the same width.
        ScrPrintf("%08lx+", address);
        if (marker < 16) ScrPrintf("%X", marker);
        else ConsolePutc('*');
    } else {
        PrintAddress(address);
        if (mode == DumpModeWindow) ConsolePutc(' ');
    }
    ConsolePutc(' ');
    ResetAsciiCell();

    // The clamp keeps the read inside the buffer: at most 128 items of 10 bytes, 1280 in all,
    // which also fits the 16-bit length.
    if (items < 1) items = 1;
    if (items > MaxAsciiItems) items = MaxAsciiItems;
    const uint32_t unit = UnitBytes(width);
    const uint32_t length = static_cast<uint32_t>(items) * unit;
    uint8_t bytes[MaxAsciiItems * ExtendedBytes] = {};
    ReadTargetBlock(bytes, address, static_cast<uint16_t>(length));
    if (TargetLostFlag) {
        PrintLostLine();
        return start + static_cast<uint32_t>(items);
    }

    // Four cells per item are enough because float units, the only ones longer than 4 bytes, never
    // reach AsciiCell; the extra one holds the terminating zero.
    char cells[MaxAsciiItems * 4 + 1] = {};
    int cellCount = 0;
    const bool decimal = radix == DumpRadixDecimal;
    for (int i = 0; i < items; ++i) {
        const uint8_t* p = bytes + static_cast<uint32_t>(i) * unit;
        if (IsFloatWidth(width)) {
            char text[32];
            FloatText(width, p, text);
            if (mode == DumpModeConsole) {
                // Console lines show a float's raw bytes before its text. They are read from the
                // target again, so the target can be lost here even though the block read
                // succeeded.
                for (uint32_t k = 0; k < unit; ++k) ScrPrintf("%02x ", ReadTargetByte(address + k));
                if (TargetLostFlag) {
                    PrintLostLine();
                    return address + unit;
                }
            }
            address += unit;
            PrintFloatField(text);
            continue;
        }
        uint32_t value = LoadLe(p, unit);
        if (width == 'A' || width == 'B' || mode == DumpModeConsole)
            for (uint32_t k = 0; k < unit; ++k) AsciiCell(cells + cellCount++, p[k]);
        address += unit;
        if (width == 'A') continue;
        if (decimal && unit < 4) value = SignExtend(value, static_cast<int>(unit) * 8);
        ScrPrintf(format, value);
        // An even item count gets an extra blank at its middle: with 16 items, after the eighth.
        if (items % 2 == 0 && i == items / 2 - 1) ConsolePutc(' ');
    }

    if (width == 'A' || (mode == DumpModeConsole && !IsFloatWidth(width))) {
        if (width != 'A') ConsolePutc(' ');
        cells[cellCount] = 0;
        ConsolePuts(cells);
    }
    if (mode == DumpModeWatch) {
        if (const char* name = SymbolNameAt(start, false)) {
            ConsolePutc(' ');
            ConsolePuts(name);
        }
        // Clears what a longer earlier text may have left in the row.
        ClearToEndOfRow(TextScreen.CursorColumn, TextScreen.CursorRow);
    }
    return address;
}

// The end is inclusive and is tested after printing, so at least one line appears and lines are
// never cut short. From 0x1000 to 0x101F with 16 bytes per line, the second line returns 0x1020
// and the loop stops.
uint32_t DumpLines(uint32_t start, uint32_t end, int radix, const char* format, int items, int mode) {
    uint32_t address = start;
    for (;;) {
        const uint32_t line = address;
        address = DumpLine(address, radix, format, items, mode);
        if (CheckBreakKey()) break;
        // An inaccessible start comes back as the address before it, and a
        // line that ran past the top of the address space wraps: both end.
        if (address <= line || address > end || AccessErrorCode) break;
    }
    return address;
}

void DumpCommand(int form, DumpWatchRec* watch) {
    ArgParseStateRec& s = ArgParseState;
    // The D command keeps the radix of the previous dump until a suffix changes it; a watch starts
    // from hexadecimal.
    int radix = form == 0 ? static_cast<int>(LastDumpState.Radix) : static_cast<int>(DumpRadixHex);
    uint32_t start = LastDumpState.NextAddress;

    ++s.Ptr;   // past the "D"
    int width;
    if ((*s.Ptr & ~0x20) == 'A') {
        ++s.Ptr;
        width = 'A';
        s.Width = 'A';
    } else {
        width = ParseWidthSuffix();
    }

    const char* p = SkipBlanks();
    if (*p == 0 || *p == ',') {
        // D without an address continues at NextAddress, but a watch has to name one.
        if (form) s.ErrorFlag = 1;
    } else {
        start = ParseAddress();
    }
    bool endGiven = false;
    uint32_t end = start;
    if (form == 0 && *SkipBlanks()) {
        // An empty end field: in "D 1000,,8" the first comma is skipped, so the second one
        // introduces the count.
        if (s.Ptr[0] == ',' && s.Ptr[1] == ',') {
            ++s.Ptr;
        } else if (!AtRadixSuffix()) {
            end = ParseNextValue();
            endGiven = true;
            if (end < start) s.ErrorFlag = 1;
        }
    }
    bool countGiven = false;
    uint32_t count = 0;
    if (*SkipBlanks() && !AtRadixSuffix()) {
        count = ParseNextValue();
        countGiven = true;
    }
    SkipBlanks();
    if (MatchKeyword(",/O") == 0) radix = DumpRadixOctal;
    else if (MatchKeyword(",/D") == 0) radix = DumpRadixDecimal;
    else if (MatchKeyword(",/H") == 0) radix = DumpRadixHex;

    const uint32_t unit = UnitBytes(width);
    const DumpFormatRow& row = DumpFormatTable[radix + WidthIndex(width)];
    uint32_t items = count;
    if (!countGiven) {
        if (form) items = 1;
        else if (width == 'A') items = DefaultAsciiItems;
        else if (IsFloatWidth(width)) items = 1;
        else items = row.Items;
    }
    const uint32_t limit = width == 'A' ? MaxAsciiItems : MaxItems;
    // Parse errors collect in ErrorFlag and are tested once here, before anything is printed or
    // stored. An explicit count of 0 is refused, and the limit lets the count fit the 16-bit Items
    // fields.
    if (s.ErrorFlag || items == 0 || items > limit) {
        ReportError(MsgBadAddress);
        return;
    }
    // Without an end, the command window gets one line and other contexts get eight: 16 bytes per
    // line give start + 127.
    if (!endGiven) end = TextScreen.Context == CtxCommand ? start : start + items * unit * WindowLines - 1;

    if (form == 0) {
        LastDumpState.Format = row.Format;
        LastDumpState.Radix = static_cast<uint8_t>(radix);
        LastDumpState.Items = static_cast<uint16_t>(items);
        LastDumpState.NextAddress = DumpLines(start, end, radix, row.Format, static_cast<int>(items), DumpModeConsole);
        LastDumpState.Row = TextScreen.CursorRow;
        LastDumpState.Width = static_cast<uint16_t>(width);
        return;
    }
    if (watch) *watch = DumpWatchRec{start, row.Format, static_cast<uint16_t>(width), static_cast<uint8_t>(radix),
                                     static_cast<uint16_t>(items)};
}

void DumpToBuffer(char* buffer, int line, MemDumpSettingsRec* settings, int column) {
    buffer[0] = 0;
    if (CoreErrorCode) return;
    MemDumpSettingsRec& m = *settings;
    if (m.UnitIndex > 6) m.UnitIndex = 0;
    const int width = DumpUnitLetters[m.UnitIndex];
    // DumpLine takes its width from the shared parse state, so width and error flag are saved here
    // and put back, leaving a command's own parsing undisturbed.
    const uint16_t savedError = ArgParseState.ErrorFlag;
    const uint16_t savedWidth = ArgParseState.Width;
    ArgParseState.Width = static_cast<uint16_t>(width);

    if (m.Recompute) {
        // Any other radix value becomes hexadecimal, which keeps the table index at 8 or below.
        if (m.Radix != DumpRadixDecimal && m.Radix != DumpRadixOctal) m.Radix = DumpRadixHex;
        const DumpFormatRow& row = DumpFormatTable[m.Radix + WidthIndex(width)];
        if (width == 'A') {
            if (!m.Items) m.Items = DefaultAsciiItems;
            m.ColumnWidth = 1;
        } else if (IsFloatWidth(width)) {
            m.Items = 1;
            m.ColumnWidth = width == 'S' ? 13 : 23;
        } else {
            m.Format = row.Format;
            m.ColumnWidth = row.Column;
            if (!m.Items) m.Items = row.Items;
        }
        m.UnitSize = UnitBytes(width);
        // Recompute 2 only refreshes the sizes, returns an empty buffer and leaves 1 behind, so
        // the next call computes again and formats. Other nonzero values do both now and clear the
        // request.
        const bool formatToo = m.Recompute != 2;
        m.Recompute = formatToo ? 0 : 1;
        if (!formatToo) {
            ArgParseState.Width = savedWidth;
            return;
        }
    }
    if (!m.Format) m.Format = DumpFormatTable[0].Format;
    if (m.Items > static_cast<uint32_t>(MaxAsciiItems)) m.Items = MaxAsciiItems;

    PushPopWindowContext(AttrNormal, 0);
    CaptureWindowLine(buffer, [&] {
        const uint32_t address = m.Start + static_cast<uint32_t>(line) * m.Items * m.UnitSize;
        const int mode = column == 0 ? DumpModeWindow : DumpModeMarker + column * static_cast<int>(m.UnitSize);
        DumpLine(address, m.Radix, m.Format, static_cast<int>(m.Items), mode);
    });
    PushPopWindowContext(0, 1);
    ArgParseState.ErrorFlag = savedError;
    ArgParseState.Width = savedWidth;
}

void CmdD() {
    ArgParseState.Ptr = DispatcherBuffer;
    DumpCommand(0, nullptr);
}
