/*
 * Carries out the debugger commands that enter, move, fill, search and compare target memory,
 * calculate with values, and read or write ports. A command sets the shared parse pointer behind
 * its own letters and takes width, addresses and values from there before it touches the target.
 * Memory commands go through the memory access layer, while the port commands call the emulator
 * library directly, without range check or flash routing. Failures travel in two shared places,
 * ArgParseState.ErrorFlag and AccessErrorCode, which many paths clear once they have reported
 * them. ArgParseState.Width carries the unit width from parsing to the loops that store, fill,
 * search or drive ports.
 */
#include "target/memcommands.h"

#include <algorithm>
#include <cstring>

#include "base/interpreterstate.h"
#include "base/output.h"
#include "base/report.h"
#include "base/runstate.h"
#include "base/syslayer.h"
#include "base/textscreen.h"
#include "core/argparse.h"
#include "core/consoleinput.h"
#include "core/interpreter.h"
#include "core/keyboard.h"
#include "proginfo/valuedisplay.h"
#include "target/calllayer.h"
#include "target/flashbuffer.h"
#include "target/memaccess.h"
#include "target/targetinit.h"
#include "target/valuetext.h"

// 1 means low byte first. With any other value the direct accesses reverse their bytes and the
// 64-bit memory accesses swap their two words; the 8, 16 and 32-bit memory commands do not look at
// it.
uint16_t TargetLittleEndian = 1;
// LastEnterAddress is where an E without an address goes on. Values and ValueCount hold the list
// StoreValueList parsed last.
MemCommandStateRec MemCommandState = {};

namespace {

// Two buffers of this size stand on the stack of CompareBlock, and a piece must fit the 16-bit
// length of ReadTargetBlock.
constexpr uint32_t ComparePiece = 1024;
// The block commands work on a range in blocks of at most this many bytes
// and poll the break key between two blocks.
constexpr uint32_t BlockPiece = 0x10000;
constexpr uint32_t SearchPiece = 4096;   // S reads its range in blocks of this size
constexpr int FillUnitByte = 0, FillUnitHalf = 1, FillUnitWord = 2;

// Bytes of one unit of a width letter.
uint32_t UnitBytes(int width) {
    // B and every letter not listed here count as one byte, so the result is never 0 and can be
    // used as a step or divisor.
    switch (width) {
    case 'W': return 2;
    case 'D': case 'S': return 4;
    case 'L': return 8;
    default: return 1;
    }
}

bool TargetRuns() { return (TargetRunState & 1) != 0; }

// Windows are refreshed after a change unless a macro or a command file
// drives the commands (they would redraw after every line).
void RefreshWindowsUnlessScripted() {
    // Only a handle above 0 counts as an open command file.
    if (InterpreterState.MacroDepth == 0 && InterpreterState.CommandFileHandle <= 0) RequestWindowRefresh();
}

// The bus error of an address outside the accessible ranges while a command
// runs: true when it was reported.
bool ReportInaccessible(uint32_t address) {
    // Outside a running command this reports nothing and answers false even for a bad address; the
    // access itself then has to deal with it.
    if (CommandRunState != RunStateCommand || IsAccessibleAddress(address)) return false;
    // The error is reported here, and a code left set would keep the target from starting.
    AccessErrorCode = 0;
    ConsolePutc('\n');
    ReportError(MsgBusError);
    return true;
}

// The parse pointer after the command word of `length` letters.
void StartAfterCommandWord(int length) { ArgParseState.Ptr = DispatcherBuffer + length; }

// A slash ends a value list just as the end of the line does, and is left unread.
bool AtListEnd(const char* p) { return *p == 0 || *p == '/'; }

// One direct access of `width` bytes; returns the library's result.
int32_t IoAccess(bool write, uint32_t address, uint16_t width, void* buffer) {
    // The braces zero the descriptor, so fields not set below reach the library as 0.
    HvxMemDesc d{};
    d.width = width;
    d.address = address;
    const int32_t rc = write ? HvxCallWriteMemory(HvxHandle, &d, width, buffer)
                             : HvxCallReadMemory(HvxHandle, &d, width, buffer);
    return TgtCheckResult(rc);
}

// A single byte stays as it is; for two bytes 12 34 become 34 12.
void ReverseUnlessLittleEndian(uint8_t* bytes, int count) {
    if (TargetLittleEndian != 1) std::reverse(bytes, bytes + count);
}

// Gives 0 when the access failed, which looks like a real 0; PortInLoop therefore goes by the
// error flag and not by the value.
template <class T>
T IoReadValue(uint32_t address) {
    uint8_t bytes[sizeof(T)] = {};
    if (IoAccess(false, address, sizeof(T), bytes)) return 0;
    ReverseUnlessLittleEndian(bytes, sizeof(T));
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

// The bytes are reversed in a local copy, so the value of the caller stays untouched.
template <class T>
void IoWriteValue(uint32_t address, T value) {
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    ReverseUnlessLittleEndian(bytes, sizeof(T));
    IoAccess(true, address, sizeof(T), bytes);
}

// Copies the bit pattern instead of converting the number: 1.0 gives 0x3F800000.
uint32_t FloatBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

float BitsToFloat(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// One value of a list at the parse pointer, by width.
uint64_t ParseListValue(int width) {
    // Floating-point widths return the bit pattern, not the number: 1.5 gives 0x3FC00000 in the
    // low half for S and 0x3FF8000000000000 for L. Integers come back uncut; WriteUnitVerified
    // cuts them to the unit, so 0x1FF entered as a byte stores 0xFF.
    if (width == 'S' || width == 'L') {
        double d = 0;
        ParseFloatValue(&d);
        if (width == 'S') return FloatBits(DoubleToFloat(d));
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        return bits;
    }
    return ParseValue();
}

// Writes one unit with verification; false when the read-back differed.
bool WriteUnitVerified(int width, uint32_t address, uint64_t value) {
    switch (width) {
    case 'W': WriteTargetHalfVerified(address, static_cast<uint16_t>(value)); break;
    case 'D': case 'S': WriteTargetWordVerified(address, static_cast<uint32_t>(value)); break;
    case 'L': {
        uint8_t bytes[8];
        std::memcpy(bytes, &value, sizeof bytes);
        WriteTarget64(address, bytes);
        break;
    }
    default: WriteTargetByteVerified(address, static_cast<uint8_t>(value)); break;
    }
    // The answer rests on the shared flag alone, so it must be clear on entry; StoreValueList
    // makes sure of that by returning early when parsing set it.
    return ArgParseState.ErrorFlag == 0;
}

// ------------------------------------------------------------------ E

struct EnterHeading {
    char Width;
    const char* Text;
};
// CmdE looks the column heading up by width letter; the columns must stay in line with what
// PrintEnterUnit prints for the same width.
constexpr EnterHeading EnterHeadings[] = {
    {'B', "asc oct  dec hex data"},
    {'W', " asc   oct    dec  hex   data"},
    {'D', "  asc      oct         dec       hex       data"},
    {'S', "       float            data"},
    {'L', "             float                data"},
};

// Flipping the sign bit and subtracting it copies it into all higher bits. With 8 bits, 0x80
// becomes 0 and then 0xFFFFFF80, while 0x7F becomes 0xFF and then 0x7F again. The value must have
// no bits set above the given width.
uint32_t SignExtend(uint32_t value, int bits) {
    const uint32_t sign = 1u << (bits - 1);
    return (value ^ sign) - sign;
}

// The current contents of the unit at address, after its address.
void PrintEnterUnit(int width, uint32_t address) {
    char cells[8];
    char text[32];
    switch (width) {
    case 'W': {
        const uint32_t v = ReadTargetHalf(address);
        FormatAsciiHalf(v, cells);
        ScrPrintf("'%2s' %06lo %6ld %04lx", cells, v, SignExtend(v, 16), v);
        break;
    }
    case 'D': {
        const uint32_t v = ReadTargetWord(address);
        FormatAsciiWord(v, cells);
        ScrPrintf("'%4s' %011lo %11ld %08lx", cells, v, v, v);
        break;
    }
    case 'S':
        FormatDoubleText(FloatToDouble(BitsToFloat(ReadTargetWord(address))), text, 6);
        PrintFloatField(text);
        break;
    case 'L': {
        uint8_t bytes[8];
        ReadTarget64(address, bytes);
        double d;
        std::memcpy(&d, bytes, sizeof d);
        FormatDoubleText(d, text, 15);
        PrintFloatField(text);
        break;
    }
    default: {
        const uint32_t v = ReadTargetByte(address);
        FormatAsciiByte(v, cells);
        ScrPrintf("'%1s' %03lo %4ld %02lx", cells, v, SignExtend(v, 8), v);
        break;
    }
    }
}

// ------------------------------------------------------------------ PI / PO

// The start of PI and PO: refused while the target runs (false); else the
// width (B, W or D; 0 for any other) and the address.
bool StartPortCommand(int& width, uint32_t& address) {
    if (TargetRuns()) {
        ReportError(MsgTargetRunning);
        return false;
    }
    StartAfterCommandWord(2);
    width = ParseWidthSuffix();
    // An unusable width is only marked here, so that the rest of the line is still parsed; CmdPI
    // and CmdPO refuse it before any port is touched.
    if (width != 'B' && width != 'W' && width != 'D') width = 0;
    address = ParseAddress();
    return true;
}

// Width 0 counts as unaligned at every address.
bool PortAligned(int width, uint32_t address) {
    return (width == 'D' && address % 4 == 0) || (width == 'W' && address % 2 == 0) || width == 'B';
}

}  // namespace

// ------------------------------------------------------------------ value lists

int ParseValueList(uint64_t* values) {
    // Reads the list at the parse pointer by the width in ArgParseState and returns the number of
    // values stored, also after an error, so callers must check ErrorFlag. The array needs room
    // for MaxValueList entries. Width B also takes a quoted string, one value per character.
    ArgParseStateRec& s = ArgParseState;
    const int width = s.Width;
    int count = 0;
    SkipBlanks();
    if (width == 'B' && *s.Ptr == '\'') {
        const char* p = s.Ptr + 1;
        for (; *p && *p != '\''; ++p) {
            // Tested before storing, so a string of exactly MaxValueList characters passes and one
            // more is an error.
            if (count == MaxValueList) {
                s.ErrorFlag = 1;
                break;
            }
            values[count++] = static_cast<uint8_t>(*p);
        }
        // Reached at the end of the line without a closing quote as well as after an overflow;
        // both leave the flag set.
        if (*p != '\'') s.ErrorFlag = 1;
        else ++p;
        s.Ptr = p;
        return count;
    }
    // The end is tested again after each separator, so "1,2 " gives two values and the trailing
    // blank is no error.
    while (!AtListEnd(s.Ptr) && !s.ErrorFlag) {
        if (count == MaxValueList) {
            s.ErrorFlag = 1;
            break;
        }
        values[count++] = ParseListValue(width);
        if (s.ErrorFlag || AtListEnd(s.Ptr)) break;
        // One separator between values; anything else is not a value.
        if (*s.Ptr != ' ' && *s.Ptr != ',' && *s.Ptr != '\t') {
            s.ErrorFlag = 1;
            break;
        }
        ++s.Ptr;
        SkipBlanks();
    }
    return count;
}

// The whole list is parsed before the first write, so a bad list changes nothing in the target.
// Returns the address after the last unit written: three D values from 0x1000 give 0x100C. After a
// verify error it is the address of the unit that failed, after a bad list the address passed in.
uint32_t StoreValueList(uint32_t address) {
    MemCommandStateRec& m = MemCommandState;
    const int width = ArgParseState.Width;
    const int count = ParseValueList(m.Values);
    m.ValueCount = static_cast<uint16_t>(count);
    if (ArgParseState.ErrorFlag) {
        ReportError(MsgBadData);
        return address;
    }
    const uint32_t unit = UnitBytes(width);
    for (int i = 0; i < count; ++i) {
        if (!WriteUnitVerified(width, address, m.Values[i])) {
            ReportError(MsgVerifyError);
            break;
        }
        address += unit;
    }
    // Also after a verify error, since units before the failed one have been written.
    if (count) RefreshWindowsUnlessScripted();
    return address;
}

// ------------------------------------------------------------------ 64-bit values

void ReadTarget64(uint32_t address, uint8_t* out8) {
    // The word at the lower address is the low half only for a little-endian target. With 11111111
    // at address and 22222222 four bytes on, the value is 0x2222222211111111, otherwise
    // 0x1111111122222222. The result is stored in host order.
    const uint32_t first = ReadTargetWord(address);
    const uint32_t second = ReadTargetWord(address + 4);
    const uint64_t low = TargetLittleEndian == 1 ? first : second;
    const uint64_t high = TargetLittleEndian == 1 ? second : first;
    const uint64_t value = high << 32 | low;
    std::memcpy(out8, &value, sizeof value);
}

void WriteTarget64(uint32_t address, const uint8_t* value8) {
    uint64_t value;
    std::memcpy(&value, value8, sizeof value);
    const uint32_t low = static_cast<uint32_t>(value);
    const uint32_t high = static_cast<uint32_t>(value >> 32);
    WriteTargetWordVerified(address, TargetLittleEndian == 1 ? low : high);
    // A failed first word keeps the second from being written. A flag already set on entry has the
    // same effect, so callers need it clear.
    if (ArgParseState.ErrorFlag) return;
    WriteTargetWordVerified(address + 4, TargetLittleEndian == 1 ? high : low);
}

// ------------------------------------------------------------------ direct access

uint8_t IoRead8(uint32_t address) { return IoReadValue<uint8_t>(address); }
uint16_t IoRead16(uint32_t address) { return IoReadValue<uint16_t>(address); }
uint32_t IoRead32(uint32_t address) { return IoReadValue<uint32_t>(address); }

void IoRead64(uint32_t address, uint8_t* out8) {
    if (IoAccess(false, address, 8, out8)) return;
    ReverseUnlessLittleEndian(out8, 8);
}

void IoWrite8(uint32_t address, uint8_t value) { IoWriteValue(address, value); }
void IoWrite16(uint32_t address, uint16_t value) { IoWriteValue(address, value); }
void IoWrite32(uint32_t address, uint32_t value) { IoWriteValue(address, value); }

// The bytes are turned round in the caller's own buffer, which therefore holds target order
// afterwards when the target is not little-endian.
void IoWrite64(uint32_t address, uint8_t* value8) {
    ReverseUnlessLittleEndian(value8, 8);
    IoAccess(true, address, 8, value8);
}

// Highest byte and bit first, with a blank between groups of four: 0xA5 gives "1010 0101". Four
// bytes take 32 digits, 7 blanks and the final zero, so text needs 40 characters.
void FormatBitPattern(uint32_t value, int bytes, char* text) {
    char* p = text;
    for (int b = bytes - 1; b >= 0; --b) {
        const uint32_t byte = value >> (8 * b) & 0xFF;
        for (int bit = 7; bit >= 0; --bit) {
            *p++ = static_cast<char>('0' + (byte >> bit & 1));
            if (bit == 4) *p++ = ' ';
        }
        if (b) *p++ = ' ';
    }
    *p = 0;
}

// ------------------------------------------------------------------ E

void EnterMemoryLoop(uint32_t address) {
    // Shows one unit, reads a line and acts on it: an empty line goes to the next unit, a dot
    // leaves, a slash with an address jumps there, a lone minus goes back one unit, and anything
    // else is stored as a value list.
    ArgParseStateRec& s = ArgParseState;
    const int width = s.Width;
    const uint32_t unit = UnitBytes(width);
    for (;;) {
        // A rejected entry leaves the flag set; without this the next valid list would be refused
        // too.
        s.ErrorFlag = 0;
        ScrPrintf("\n%08lx ", address);
        PrintEnterUnit(width, address);
        // Stepping may reach an inaccessible unit, which is shown as all ones. The code it sets is
        // dropped so that it does not block a later start of the target.
        AccessErrorCode = 0;
        ConsolePuts("  ");
        ReadCommandInput();
        s.Width = static_cast<uint16_t>(width);   // the read line may have run a command
        const char* p = s.Ptr;
        if (*p == 0) {
            address += unit;
            continue;
        }
        if (IsDotOrEnd()) break;
        p = SkipBlanks();
        if (*p == '/') {
            ++s.Ptr;
            const uint32_t next = ParseAddress();
            // Text behind the new address makes the whole jump invalid, and the loop stays at the
            // current unit, as it does for an inaccessible address.
            if (s.ErrorFlag || *SkipBlanks()) ReportError(MsgBadAddress);
            else if (!ReportInaccessible(next)) address = next;
            continue;
        }
        // Only a minus with nothing behind it steps back; "-5" falls through to the value list.
        if (*p == '-' && *SkipSpaces(p + 1) == 0) {
            address -= unit;
            continue;
        }
        // Continues behind the stored values, or at the unit that failed, which is then shown
        // again with its present contents.
        address = StoreValueList(address);
    }
    MemCommandState.LastEnterAddress = address;
}

void CmdE() {
    ArgParseStateRec& s = ArgParseState;
    StartAfterCommandWord(1);
    // Clearing bit 0x20 makes small and capital letters compare equal.
    if ((*s.Ptr & ~0x20) == 'T') {   // the extended width is for the memory window only
        ReportError(MsgBadAddress);
        return;
    }
    const int width = ParseWidthSuffix();
    uint32_t address = MemCommandState.LastEnterAddress;
    const char* p = SkipBlanks();
    // A comma straight after the command keeps the last address, so values can be stored there
    // without naming it.
    if (*p && *p != ',') address = ParseAddress();
    p = SkipBlanks();
    if (s.ErrorFlag || (*p && *p != ',')) {
        ReportError(MsgBadAddress);
        return;
    }
    if (ReportInaccessible(address)) return;
    // With a list on the command line the values are stored at once and no prompt follows; the
    // next E goes on behind them.
    if (*p == ',') {
        ++s.Ptr;
        MemCommandState.LastEnterAddress = StoreValueList(address);
        return;
    }
    ConsolePuts("\naddress  ");
    for (const EnterHeading& h : EnterHeadings)
        if (h.Width == width) ConsolePuts(h.Text);
    EnterMemoryLoop(address);
}

// ------------------------------------------------------------------ block commands

void BlockCommand(int operation) {
    // Common front end of M, F, S and C: parses and checks the whole line, then hands over an
    // inclusive range. F and S take a width and a value list, M and C a destination and always
    // bytes.
    ArgParseStateRec& s = ArgParseState;
    if (TargetRuns()) {
        ReportError(MsgTargetRunning);
        return;
    }
    StartAfterCommandWord(1);
    const bool withList = operation == BlockFill || operation == BlockSearch;
    int width = 'B';
    if (withList) width = ParseWidthSuffix();
    else s.Width = 'B';

    const uint32_t start = ParseAddress();
    const uint32_t end = ParseNextEndAddress();
    // Only the two ends are checked here; gaps between them show up when the operation gets there.
    // After a parse error the addresses mean nothing, so the check is skipped.
    if (!s.ErrorFlag && (ReportInaccessible(start) || ReportInaccessible(end))) return;
    // Refusing S and L keeps each unit within 32 bits, which FillBlock and SearchBlock rely on.
    if (width != 'B' && width != 'W' && width != 'D') s.ErrorFlag = 1;

    uint32_t destination = 0;
    uint64_t values[MaxValueList] = {};
    int count = 0;
    if (withList) {
        // Steps over the one character between end address and list.
        if (*s.Ptr == 0) s.ErrorFlag = 1;
        else ++s.Ptr;
        if (!s.ErrorFlag) count = ParseValueList(values);
        // An empty list must not get through: FillBlock divides by the pattern length.
        if (count == 0) s.ErrorFlag = 1;
    } else {
        destination = ParseNextEndAddress();
    }
    // The end belongs to the range, so start equal to end is one byte.
    if (s.ErrorFlag || end < start) {
        s.ErrorFlag = 0;
        ReportError(MsgBadAddress);
        return;
    }
    BeginListing();
    switch (operation) {
    case BlockMove: MoveBlock(start, end, destination); break;
    case BlockFill: FillBlock(start, end, values, count); break;
    case BlockSearch: SearchBlock(start, end, values, count); break;
    default: CompareBlock(start, end, destination); break;
    }
}

// Copies backwards when the destination lies above the source. Moving 0x1000 to 0x1FFF up to
// 0x1100 from the bottom would overwrite source bytes from 0x1100 on before they were read.
void MoveBlock(uint32_t start, uint32_t end, uint32_t destination) {
    const uint32_t length = end - start + 1;
    // A piece outside the map, or one the emulator refused (its text is in
    // the status bar), ends the move with the map error.
    if (MoveTargetMemory(destination, start, length, start < destination ? 1 : 0) == MoveFailed) {
        AccessErrorCode = 0;
        ArgParseState.ErrorFlag = 0;
        ConsolePutc('\n');
        ReportError(MsgBusError);
    }
    // Done after a failed or cancelled move as well, because earlier pieces may already have been
    // copied.
    TargetMemoryChanged();
    RefreshWindowsUnlessScripted();
    FlashBufSync(2);
}

void FillBlock(uint32_t start, uint32_t end, const uint64_t* values, int count) {
    const int width = ArgParseState.Width;
    uint32_t items[MaxValueList];
    for (int i = 0; i < count; ++i) items[i] = static_cast<uint32_t>(values[i]);
    const int unit = width == 'W' ? FillUnitHalf : width == 'D' ? FillUnitWord : FillUnitByte;
    // In blocks of whole patterns, so that each block starts the pattern
    // afresh; a fill may cover the whole address space, and ESC ends it
    // between two blocks.
    const uint32_t pattern = UnitBytes(width) * static_cast<uint32_t>(count);
    // Rounded down to whole patterns: three halfwords make 6 bytes, and 65536 / 6 * 6 gives blocks
    // of 65532.
    const uint32_t block = BlockPiece / pattern * pattern;
    // Needs 64 bits, since the full address space is 0x100000000 bytes. The loop ends by this
    // count, not by the address, which may wrap to 0 after the last block.
    uint64_t remaining = uint64_t{end} - start + 1;
    for (uint32_t address = start; remaining > 0;) {
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(remaining, block));
        // The block is filled before the key is polled, so a break leaves whole blocks written.
        if (MemFill(address, n, count, items, unit) || CheckBreakKey()) break;
        address += n;
        remaining -= n;
    }
    TargetMemoryChanged();
    RefreshWindowsUnlessScripted();
    FlashBufSync(2);
}

void SearchBlock(uint32_t start, uint32_t end, const uint64_t* values, int count) {
    const int width = ArgParseState.Width;
    const uint32_t unit = UnitBytes(width);
    const uint32_t mask = unit == 1 ? 0xFFu : unit == 2 ? 0xFFFFu : 0xFFFFFFFFu;
    // Halfword and word patterns are tried at every second byte from start, so a word is also
    // found at start + 2.
    const uint32_t step = unit == 1 ? 1 : 2;
    // The range is read in blocks; the break key is polled before each.
    // A unit outside the map is read alone, which reports it.
    uint8_t buffer[SearchPiece];
    uint32_t bufferStart = 0, bufferLength = 0;
    bool stopped = false;
    // Returns one unit from the buffer, refilling it from a when the unit is not wholly inside. A
    // break sets stopped and returns 0, which the caller must not take for data.
    const auto readUnit = [&](uint32_t a) -> uint32_t {
        // The unsigned difference covers both sides: an address below bufferStart wraps to a huge
        // offset and counts as a miss. The second test catches a unit that straddles the buffer's
        // end.
        if (a - bufferStart >= bufferLength || bufferLength - (a - bufferStart) < unit) {
            // Emptied first, so that a failed refill leads to the single read below and not to old
            // bytes.
            bufferLength = 0;
            if (CheckBreakKey()) {
                stopped = true;
                return 0;
            }
            const uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{end} - a + 1, SearchPiece));
            const uint32_t n = AccessibleLength(a, want);
            if (n >= unit && !ReadTargetBlock(buffer, a, static_cast<uint16_t>(n))) {
                bufferStart = a;
                bufferLength = n;
            }
        }
        if (a - bufferStart >= bufferLength || bufferLength - (a - bufferStart) < unit)
            return unit == 1 ? ReadTargetByte(a) : unit == 2 ? ReadTargetHalf(a) : ReadTargetWord(a);
        uint32_t value = 0;
        // Builds the value from the highest byte down: bytes 34 12 give 0x1234.
        for (uint32_t i = unit; i-- > 0;) value = value << 8 | buffer[a - bufferStart + i];
        return value;
    };
    // A whole unit from a lies inside the range (no wrap past the top).
    const auto unitFits = [&](uint32_t a) { return a >= start && a <= end && end - a >= unit - 1; };
    bool found = false;
    uint32_t address = start;
    for (;;) {
        uint32_t a = address;
        bool match = true;
        bool rangeEnded = false;
        for (int i = 0; i < count; ++i, a += unit) {
            // Reached only while all earlier items matched. The pattern overruns the range from
            // here, and would from any later address, so the whole search ends.
            if (!unitFits(a)) {
                rangeEnded = true;
                break;
            }
            if ((readUnit(a) & mask) != (static_cast<uint32_t>(values[i]) & mask)) {
                match = false;
                break;
            }
        }
        // Must come before the match is judged, because the unit read last may be the placeholder
        // 0.
        if (stopped) return;
        if (rangeEnded || AccessErrorCode) break;
        if (match) {
            if (ListPause()) return;
            PrintAddress(address);
            found = true;
            if (a <= address) break;   // the match reached the top of the address space
            // Goes on behind the match, so matches do not overlap: 41 41 in four bytes 41 from
            // 0x100 is found at 0x100 and 0x102, not at 0x101.
            address = a;
        } else {
            // Stops where the next step would wrap to address 0.
            if (address + step <= address) break;
            address += step;
        }
    }
    if (!found) PrintMessage(MsgSearchNotFound);
}

void CompareBlock(uint32_t start, uint32_t end, uint32_t destination) {
    PrintMessage(MsgCompareStart);
    uint8_t source[ComparePiece];
    uint8_t target[ComparePiece];
    bool differs = false;
    bool stopped = false;
    // Widened before adding 1, so that a range over the whole address space does not become 0.
    uint64_t remaining = static_cast<uint64_t>(end) - start + 1;
    uint32_t offset = 0;
    while (remaining && !stopped) {
        const uint16_t n = static_cast<uint16_t>(std::min<uint64_t>(remaining, ComparePiece));
        // The compared range ends at the top of the address space: a
        // destination past it would wrap to address 0.
        if (uint64_t{destination} + offset + n > 0x100000000ull) {
            AccessErrorCode = 0;
            ConsolePutc('\n');
            ReportError(MsgBusError);
            return;
        }
        if (CheckBreakKey()) {
            stopped = true;
            break;
        }
        if (ReadTargetBlock(source, start + offset, n) || ReadTargetBlock(target, destination + offset, n)) break;
        for (uint16_t i = 0; i < n; ++i) {
            if (source[i] == target[i]) continue;
            differs = true;
            // The break leaves only the inner loop; stopped then ends the outer one and selects
            // the closing message.
            if (ListPause()) {
                stopped = true;
                break;
            }
            PrintAddress(start + offset + i);
            ScrPrintf(" %02x  %02x  ", source[i], target[i]);
            PrintAddress(destination + offset + i);
        }
        remaining -= n;
        offset += n;
    }
    // A compare the break key ended before the range's end is no "OK".
    PrintMessage(differs || stopped ? MsgCompareEnd : MsgCompareOk);
}

void CmdM() { BlockCommand(BlockMove); }
void CmdF() { BlockCommand(BlockFill); }
void CmdS() { BlockCommand(BlockSearch); }
void CmdC() { BlockCommand(BlockCompare); }

// ------------------------------------------------------------------ H

void PrintCalcLine(const char* label, uint32_t value) {
    // Shows the same 32 bits as octal, decimal, hex, characters and single-precision float,
    // without converting between them.
    char cells[8];
    char text[32];
    FormatAsciiWord(value, cells);
    FormatDoubleText(FloatToDouble(BitsToFloat(value)), text, 6);
    ScrPrintf("\n%04s  %011lo  %11ld  %08lx  '%4s'  %s", label, value, value, value, cells, text);
}

void CmdH() {
    ArgParseStateRec& s = ArgParseState;
    StartAfterCommandWord(1);
    const uint32_t first = ParseValue();
    uint32_t second = 0;
    bool two = false;
    if (*SkipBlanks() == ',') {
        second = ParseNextValue();
        two = true;
    }
    if (s.ErrorFlag || *SkipBlanks()) {
        s.ErrorFlag = 0;
        ReportError(MsgBadData);
        return;
    }
    ConsolePuts("\n          oct           dec       hex      asc      float");
    if (!two) {
        PrintCalcLine("    ", first);
        return;
    }
    // Sum and difference wrap at 32 bits: 1 - 2 shows FFFFFFFF.
    PrintCalcLine(" + :", first + second);
    PrintCalcLine(" - :", first - second);
    // The first value is the high half of the double: 3FF00000,0 shows 1.
    const uint64_t bits = static_cast<uint64_t>(first) << 32 | second;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    char text[32];
    FormatDoubleText(d, text, 15);
    ScrPrintf("\ndouble: %s", text);
}

// ------------------------------------------------------------------ PI / PO

void PortInLoop(uint32_t address, uint32_t end, int continuous, int newLines) {
    ArgParseStateRec& s = ArgParseState;
    const int width = s.Width;
    const uint32_t unit = UnitBytes(width);
    ConsolePuts("address  : data     : bit data\n");
    for (;;) {
        // Cleared before each read, so that the test below sees only the failure of this one.
        s.ErrorFlag = 0;
        uint32_t value;
        int bytes;
        if (width == 'W') value = IoRead16(address), bytes = 2;
        else if (width == 'D') value = IoRead32(address), bytes = 4;
        else value = IoRead8(address), bytes = 1;
        if (s.ErrorFlag) break;
        char bits[48];
        FormatBitPattern(value, bytes, bits);
        if (width == 'W') ScrPrintf("%08lx   %04lx       %s", address, value, bits);
        else if (width == 'D') ScrPrintf("%08lx   %08lx   %s", address, value, bits);
        else ScrPrintf("%08lx    %02lx        %s", address, value, bits);
        if (continuous) {
            // A carriage return without a line feed lets the next reading overwrite this line in
            // place.
            ConsolePutc(newLines ? '\n' : '\r');
            if (PollKey()) break;
            continue;
        }
        ConsolePutc('\n');
        // The first test catches the wrap at the top. Only the start of a unit has to lie within
        // end: W from 0x1000 to 0x1003 reads 0x1000 and 0x1002.
        if (address + unit <= address || address + unit > end) break;
        // A range may be the whole address space: the window keeps its turns
        // and ESC ends the listing.
        if (CheckBreakKey()) break;
        address += unit;
    }
    // Moves off the line that is being overwritten before anything else is printed.
    if (continuous) ConsolePutc('\n');
}

void CmdPI() {
    ArgParseStateRec& s = ArgParseState;
    int width;
    uint32_t address;
    if (!StartPortCommand(width, address)) return;
    uint32_t end = address;
    int continuous = 0;
    int newLines = 0;
    SkipBlanks();
    // MatchKeyword answers 0 for a match. The repeat option and an end address exclude each other,
    // and the second keyword asks for a new line per reading.
    if (MatchKeyword(",/C") == 0) {
        continuous = 1;
        if (MatchKeyword(",/S") == 0) newLines = 1;
    } else if (*s.Ptr == ',') {
        end = ParseNextEndAddress();
    }
    // Everything is checked before the first access, since merely reading a port can have an
    // effect on hardware.
    if (!width || s.ErrorFlag || !PortAligned(width, address) || *SkipBlanks() || end < address) {
        s.ErrorFlag = 0;
        ReportError(MsgBadAddress);
        return;
    }
    ConsolePutc('\n');
    StartInputPoll();
    PortInLoop(address, end, continuous, newLines);
    // A failed read ends the loop with the flag set; it must not outlast the command.
    s.ErrorFlag = 0;
}

void PortOutWrite(uint32_t address, uint32_t value) {
    switch (ArgParseState.Width) {
    case 'W': IoWrite16(address, static_cast<uint16_t>(value & 0xFFFF)); break;
    case 'D': IoWrite32(address, value); break;
    default: IoWrite8(address, static_cast<uint8_t>(value)); break;
    }
}

// Waits count milliseconds in steps of one, so a key press is noticed early even in a long delay.
// Returns 1 when a key was pressed.
int PortOutDelay(uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        DelayMs(1);
        if (PollKey()) return 1;
    }
    // With a delay of 0 the loop polls nothing, and without this poll PO could not be stopped by a
    // key.
    return count == 0 && PollKey() ? 1 : 0;
}

void CmdPO() {
    ArgParseStateRec& s = ArgParseState;
    int width;
    uint32_t address;
    if (!StartPortCommand(width, address)) return;
    const uint32_t value = ParseNextValue();
    int repeat = 0;
    // Used when the repeat option comes without a number; a given number is read as decimal
    // milliseconds.
    uint32_t delay = 1;
    SkipBlanks();
    if (!s.ErrorFlag && MatchKeyword(",/C") == 0) {
        repeat = 1;
        if (*s.Ptr == ',') {
            ++s.Ptr;
            delay = ParseDecimalValue();
        }
    }
    if (s.ErrorFlag || *SkipBlanks()) {
        s.ErrorFlag = 0;
        ReportError(MsgBadData);
        return;
    }
    if (!width || !PortAligned(width, address)) {
        ReportError(MsgBadAddress);
        return;
    }
    ConsolePutc('\n');
    if (!repeat) {
        PortOutWrite(address, value);
        return;
    }
    StartInputPoll();
    // Writes at least once and ends on a failed write or a key press.
    do {
        PortOutWrite(address, value);
        if (s.ErrorFlag) break;
    } while (!PortOutDelay(delay));
}

// Back to little-endian, with the E address at 0 and the value list empty.
void ResetMemCommands() {
    TargetLittleEndian = 1;
    MemCommandState = {};
}
