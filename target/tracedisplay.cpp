/*
 * Reads frames from the emulator's trace memory, turns them into text and shows them in two
 * places: the TD dialogue and the history window. A frame passes from TgtGetTraceFrame through
 * DecodeTraceFrame into a TraceFrameRec, and from there either to the decoded formatter or to the
 * raw dump. Both displays capture that console output as NUL-separated lines first, so that a page
 * can end in the middle of a frame. TraceDisplay holds the shared state: CurrentFrame is the read
 * cursor that printing advances, and PageFrame with PageLine is where the next page resumes. The
 * trace has to be stopped and its range read before frames are fetched, because reading the range
 * also opens the trace and sets up the frame cache.
 */
#include "target/tracedisplay.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/bytereader.h"
#include "base/coroutine.h"
#include "base/output.h"
#include "base/report.h"
#include "base/textscreen.h"
#include "core/argparse.h"
#include "core/consoleinput.h"
#include "core/interpreter.h"
#include "proginfo/modules.h"
#include "proginfo/sourcefiles.h"
#include "proginfo/symbols.h"
#include "target/calllayer.h"
#include "target/disassembler.h"
#include "target/runcontrol.h"
#include "target/targetinit.h"

// Both records are initialised by position, so a change in the order of their fields has to be
// followed here and in ResetTraceDisplay, which repeats the same values.
HistoryRecordRec HistoryRecord = {0, 0, 0, 0, 0, 2, nullptr, {}};
TraceDisplayRec TraceDisplay = {0, 0, 0, TraceAcquiring, 2, 1, 0, 0, 0, 2, 0, nullptr, 0, 0, 0, 0, TraceOfThisRun, 0};

void ResetTraceDisplay() {
    HistoryRecord = {0, 0, 0, 0, 0, 2, nullptr, {}};
    TraceDisplay = {0, 0, 0, TraceAcquiring, 2, 1, 0, 0, 0, 2, 0, nullptr, 0, 0, 0, 0, TraceOfThisRun, 0};
}

namespace {

constexpr uint16_t PrintHeadingOnly = 0x8000;
constexpr uint16_t PrintForceDecoded = 0x80;
// Counted from 0. In a fetch line the number and star take 8 columns, the ASID 3, the address and
// a blank 9, the opcode 12 and the disassembly at most 24, which makes exactly 56.
constexpr int StatusColumn = 56;
constexpr int DisasmColumnWidth = 24;
constexpr uint32_t UnitsPerSecond = 10000000;   // 100-ns units

constexpr const char* BranchNames[] = {
    "INT", "TRAP", "RETI", "JMP", "JR", "JARL", "BcNT", "Bcnd", "CALLT",
    "SWITCH", "DISPOSE", "CTRET", "Store", "Load", "Opecode", "FSTART/Cont", "???",
};
constexpr uint32_t BranchNameCount = sizeof BranchNames / sizeof BranchNames[0];

// Each name is padded to six characters, as is the fallback "----  ", so that whatever follows the
// type starts in the same column.
struct FrameTypeName {
    uint32_t Type;
    const char* Name;
};
constexpr FrameTypeName FrameTypeNames[] = {
    {TfNop, "NOP   "},   {TfTrgst, "TRGST "}, {TfTrig, "TRIG  "},      {TfOvflw, "OVFLW "},
    {TfJmpd, "JMPD  "},  {TfJmpds, "JMPDS "}, {TfJmps, "JMPS  "},      {TfJmpss, "JMPSS "},
    {TfWrite, "WRT   "}, {TfRead, "RD    "},  {TfOpcode, "OPCODE"},    {TfBlank, "      "},
    {TfSubWrite, "SUBWRT"}, {TfSubRead, "SUBRD "},
};

const char* BranchName(uint32_t kind) { return BranchNames[std::min(kind, BranchNameCount - 1)]; }

const char* FrameTypeText(uint32_t type) {
    for (const FrameTypeName& row : FrameTypeNames)
        if (row.Type == type) return row.Name;
    return "----  ";
}

bool IsDataFrame(uint32_t type) {
    return type == TfWrite || type == TfRead || type == TfSubWrite || type == TfSubRead;
}
// Cycles 5 and 6 are the ones whose raw bytes are shown as an instruction; 6 additionally prints
// the ASID.
bool IsFetch(uint32_t cycle) { return cycle == 5 || cycle == 6; }

int PageLines() {
    // A row count of 0 counts as 24. Three rows are kept off the page, so 24 rows give 21 lines,
    // and a tiny window still gives one.
    const int rows = TextScreen.CommandRows ? TextScreen.CommandRows : 24;
    return std::max(1, rows - 3);
}

// Appends formatted text to a line under construction.
template <class... A>
void Append(std::string& line, const char* format, A... args) {
    // Only the piece being added has to fit here, not the whole line.
    char buffer[DisasmLineSize];
    SPrintf(buffer, format, args...);
    line += buffer;
}

// The highlight marks of a symbol name (255 and a selector 1 to 7, 254)
// take no column on the screen.
size_t MarkLength(const char* p) {
    // The result doubles as a test: 0 means an ordinary character. Reading p[1] stays within the
    // string because p[0] is not the terminator at that point.
    const auto c = static_cast<unsigned char>(p[0]);
    if (c == ChAttrReset) return 1;
    if (c != ChAttrSelect) return 0;
    const auto next = static_cast<unsigned char>(p[1]);
    return next >= 1 && next <= 7 ? 2 : 1;
}

// Columns since the last line feed.
int LineColumn(const std::string& line) {
    // Text of a later sub-frame starts with a line feed, so padding must be measured from the last
    // one and not from the start of the string.
    const size_t nl = line.rfind('\n');
    int columns = 0;
    for (size_t i = nl == std::string::npos ? 0 : nl + 1; i < line.size();) {
        if (const size_t mark = MarkLength(line.c_str() + i)) {
            i += mark;
            continue;
        }
        ++columns;
        ++i;
    }
    return columns;
}

// Appends text up to `columns` screen columns; a highlight cut short is ended.
void AppendColumns(std::string& line, const char* text, int columns) {
    bool highlighted = false;
    for (const char* p = text; *p;) {
        // Marks are copied even when no columns are left; the loop ends only at the next visible
        // character. A 254 directly after the last fitting character therefore still gets through.
        if (const size_t mark = MarkLength(p)) {
            highlighted = static_cast<unsigned char>(*p) == ChAttrSelect;
            line.append(p, mark);
            p += mark;
            continue;
        }
        if (columns-- <= 0) break;
        line += *p++;
    }
    if (highlighted) line += static_cast<char>(ChAttrReset);
}

// The captured lines of the last formatted frame: each ended by NUL.
const char* NthCapturedLine(const char* text, int n) {
    while (n-- > 0) text += std::strlen(text) + 1;
    // There is no end check here, so n must be below the number of lines captured.
    return text;
}

// Formats the current frame (PrintTraceFrames) with the console output
// collected as lines into `text`, under a local abort point. Returns the
// printer's result (1 after an abandoned frame).
int CaptureTraceFrame(uint16_t flags, char* text, int size, int* lines) {
    TraceDisplayRec& t = TraceDisplay;
    t.CaptureText = text;
    t.CaptureSize = size;
    t.CaptureLen = 0;
    t.CaptureColumn = 0;
    t.CaptureLines = 0;
    text[0] = 0;
    // The old value is put back afterwards instead of 0, so a capture started inside another one
    // does not switch the outer one off.
    const uint16_t saved = OutputState.HistoryCapture;
    OutputState.HistoryCapture = 1;
    // Stays 1 unless PrintTraceFrames returns normally, which is how an abort in the middle of a
    // frame is reported.
    int result = 1;
    bool started = false;
    PushAbortPoint();
    SetAbortPoint([&] {
        // Should the body be entered again after an abort, it leaves at once and does not print
        // the frame a second time.
        if (started) return;
        started = true;
        result = PrintTraceFrames(flags);
    });
    PopAbortPoint();
    OutputState.HistoryCapture = saved;
    // This has to come before CaptureText is cleared, since HistCapturePutc ignores everything
    // without a buffer. If the last line was already ended it adds nothing.
    HistCapturePutc('\n');   // a cut-off last line still counts
    *lines = t.CaptureLines;
    t.CaptureText = nullptr;
    return result;
}

// Goes through the early exit of PrintTraceFrames, so neither the current frame nor the display
// mode changes.
void PrintHeading(uint16_t mode) { PrintTraceFrames(static_cast<uint16_t>(PrintHeadingOnly | mode)); }

// The text of one heading, framed by the TD display.
void PrintHeadingText(uint16_t mode) {
    const char* heading = (mode & HistModeMask) == 2 ? TraceHeadingDecoded : TraceHeadingRaw;
    if (TraceDisplay.InTD) ScrPrintf("\n%s\n%s", heading, std::string(60, '-').c_str());
    else ConsolePuts(heading);
}

}  // namespace

bool TraceFunctionsOff() { return (HistoryRecord.Flags & HistTraceOff) != 0; }

// ------------------------------------------------------------------ frames

void DecodeTraceFrame(const HvxTraceFrame& f, TraceFrameRec* r) {
    r->Type = f.frameType;
    r->Number = f.frameNumber;
    r->Address = f.address;
    r->Cycle = f.cycleKind;
    r->Data = f.data;
    // SizeState and WidthSource change meaning with the frame type. For data frames they are the
    // data size and access width; for branch frames they are indexes into BranchNames, and for
    // TRGST SizeState selects the switch text.
    r->SizeState = f.dataSize;
    r->WidthSource = f.width;
    r->Flags = static_cast<uint8_t>(f.flags);
    r->Status = f.status & 0xF;
    r->SubFrames = f.subFrames;
    std::memcpy(r->Raw, f.raw, sizeof r->Raw);
    r->Asid = f.asid;
    r->Ext = static_cast<uint8_t>(f.extFlags);
    r->TimeLow = f.timeLow;
    // Time is a 40-bit count: 32 low bits and 8 high ones.
    r->TimeHigh = f.timeHigh & 0xFF;
    r->Channel = f.dataChannel;
    // A JMPS frame with a nonzero channel is renamed JMPSS here; the formatter treats both alike
    // apart from the name.
    if (r->Type == TfJmps && r->Channel) r->Type = TfJmpss;
}

void FormatTraceTime(uint32_t low, uint32_t high, char* text) {
    UInt64Pair q, r;
    UInt64DivMod({low, high & 0xFF}, {UnitsPerSecond, 0}, &q, &r);
    // The quotient is below 2^40 / 10^7, well inside 32 bits.
    const uint32_t seconds = q.Low, rest = r.Low;
    // The groups are thousands of seconds, seconds, milliseconds, microseconds and tenths of a
    // microsecond. For example, a count of 12345678 gives 1 second and a rest of 2345678, printed
    // as "000,001,234,567.8us".
    SPrintf(text, "%03lu,%03lu,%03lu,%03lu.%0uus", seconds / 1000, seconds % 1000, rest / 10000,
            rest % 10000 / 10, rest % 10);
}

void DisassembleTracedFetch(const TraceFrameRec& rec, char* text, int sub) {
    // The line the frame's own text goes on is kept free: on the first
    // sub-frame the extra lines come before it, on later ones after the last.
    auto ownLine = [sub](const auto& print) {
        if (sub) ConsolePutc('\n');
        print();
        if (!sub) ConsolePutc('\n');
    };
    if (const char* name = SymbolNameAt(rec.Address, false)) ownLine([&] { ScrPrintf("%s:", name); });
    uint32_t line = 0;
    if (const char* found = LineOfAddress(rec.Address, line)) {
        char file[256];
        std::snprintf(file, sizeof file, "%s", found);
        ownLine([&] {
            // The print mode is shared with the rest of the program, so it is switched only for
            // this one line and then restored. When the source line cannot be shown, its place is
            // taken by the file name and number, such as "main.c:0012:".
            const uint16_t mode = SourceFiles.PrintMode;
            SourceFiles.PrintMode = SourcePrint;
            if (!ShowSourceLine(line & 0x7FFF, file)) ScrPrintf("%s:%04d:", file, static_cast<int>(line & 0x7FFF));
            SourceFiles.PrintMode = mode;
        });
    }
    DisassembleInstruction(rec.Address, text);
}

void FormatTraceSubFrame(const TraceFrameRec& rec, int sub) {
    // The first eight raw bytes are loaded as four little-endian halfwords before the disassembler
    // is called, so DisasmState describes the traced instruction when the text is made.
    for (int i = 0; i < 4; ++i)
        DisasmState.Words[i] = LoadLe16(rec.Raw + 2 * i);
    char text[DisasmTextSize] = "";
    if (IsFetch(rec.Cycle)) DisassembleTracedFetch(rec, text, sub);
    FormatTraceFrame(rec, text, sub);
}

void FormatTraceFrame(const TraceFrameRec& rec, const char* disassembly, int sub) {
    std::string line;
    // Eight columns: seven for the number and one for the star. Later sub-frames carry no number
    // and get eight blanks after their line feed, so the columns below still line up.
    if (sub == 0) Append(line, "%7d%s", rec.Number, (rec.Flags & 4) ? "*" : " ");
    else line += "\n        ";
    if (rec.Cycle == 6) Append(line, "%02X:", rec.Asid & 0xFF);
    else line += "   ";

    char field[40];
    // Only the address bits that the cycle kind provides are printed, the rest as dashes. For
    // address 12345678, cycles 1 and 2 give "------78", 3 gives "----5678", 4 gives "--345678",
    // and 5 and 6 give it whole.
    switch (rec.Cycle) {
    case 1:
    case 2: SPrintf(field, "-------- ------%02X", rec.Address & 0xFF); break;
    case 3: SPrintf(field, "-------- ----%04X", rec.Address & 0xFFFF); break;
    case 4:
        SPrintf(field, "-------- %08X", rec.Address);
        field[9] = field[10] = '-';
        break;
    case 5:
    case 6: SPrintf(field, "-------- %08X", rec.Address); break;
    default: std::strcpy(field, "-------- --------"); break;
    }
    // The first nine characters of the field are a dash group and a blank that are not printed;
    // the eight address characters start at offset 9.
    Append(line, "%s ", field + 9);

    if (IsDataFrame(rec.Type)) {
        const uint32_t width = rec.WidthSource & 0xF;
        char data[32];
        std::strcpy(data, width == 4   ? "-------- -------- (32)"
                          : width == 2 ? "-------- -------- (16)"
                          : width == 1 ? "-------- -------- ( 8)"
                                       : "-------- -------- (--)");
        char digits[12];
        // The digits are laid over the dashes from the right, starting at offset 17 - 2 * size,
        // without copying a terminator. Two bytes of data 1234 with a 32-bit width start at 13 and
        // print as "----1234 (32)". Any other size leaves the dashes.
        switch (rec.SizeState) {
        case 1: SPrintf(digits, "%02X", rec.Data & 0xFF); std::memcpy(data + 15, digits, 2); break;
        case 2: SPrintf(digits, "%04X", rec.Data & 0xFFFF); std::memcpy(data + 13, digits, 4); break;
        case 3: SPrintf(digits, "%06X", rec.Data & 0xFFFFFF); std::memcpy(data + 11, digits, 6); break;
        case 4: SPrintf(digits, "%08X", rec.Data); std::memcpy(data + 9, digits, 8); break;
        default: break;
        }
        Append(line, " %s", data + 9);
    } else if (IsFetch(rec.Cycle)) {
        const uint16_t first = LoadLe16(rec.Raw);
        const uint16_t second = LoadLe16(rec.Raw + 2);
        Append(line, " %04X", first);
        // Is32Bit comes from the shared DisasmState and not from the record, so a fetch frame must
        // be disassembled immediately before it is formatted. Both branches add seven columns,
        // which keeps the disassembly aligned.
        if (DisasmState.Is32Bit) Append(line, "%04X   ", second);
        else line += "       ";
        AppendColumns(line, disassembly, DisasmColumnWidth);
    }

    while (LineColumn(line) < StatusColumn) line += ' ';
    // Highest bit first: a status of 0xA prints as "1010".
    for (int bit = 3; bit >= 0; --bit) line += (rec.Status >> bit & 1) ? '1' : '0';

    Append(line, " %s", FrameTypeText(rec.Type));
    switch (rec.Type) {
    case TfTrgst:
        line += rec.SizeState == 0 ? ":SSW ON" : rec.SizeState == 1 ? ":SSW OFF" : ":SSW ??";
        break;
    case TfJmpd: Append(line, ":->%s", BranchName(rec.SizeState)); break;
    case TfJmpds: Append(line, ":%s->%s", BranchName(rec.WidthSource), BranchName(rec.SizeState)); break;
    case TfJmps:
    case TfJmpss: Append(line, ":%s->", BranchName(rec.SizeState)); break;
    case TfWrite:
    case TfRead:
        // Channels count from 0 but are shown from 1, so channel 0 prints "DTRC#1". A value of 8
        // or more prints no channel.
        if (rec.Channel < 8) Append(line, ":DTRC#%d", rec.Channel + 1);
        break;
    default: break;
    }
    // Bit 0 says whether there is a hit or miss to show, and bit 1 says which: 3 prints "Hit", 1
    // prints "Mis", while 0 and 2 print nothing.
    if (rec.Ext & 1) Append(line, ":%s", (rec.Ext & 2) ? "Hit" : "Mis");
    // A count of -1 is marked by a row of dots; PrintTraceFrames treats it as no further
    // sub-frames to read.
    if (rec.SubFrames == -1) line += "\n        ...........";
    // All 40 bits set means that the frame carries no time.
    const bool noTime = rec.TimeLow == 0xFFFFFFFFu && (rec.TimeHigh & 0xFF) == 0xFF;
    if (TargetCaps.TimerKind && TraceDisplay.TimeDisplay && rec.Type >= 8 && rec.Type <= 16 && !noTime) {
        char time[48];
        FormatTraceTime(rec.TimeLow, rec.TimeHigh, time);
        Append(line, "\n                     time= %s", time);
    }
    ConsolePuts(line.c_str());
}

void DumpTraceFrameRaw(const TraceFrameRec& rec) {
    ScrPrintf("%7d  %02d ", rec.Number, static_cast<int>(sizeof rec.Raw));
    // The two halves of each byte are swapped for display, so 0x12 prints as 21. The cast drops
    // the bits that the left shift moves above the byte.
    for (uint8_t b : rec.Raw) ScrPrintf("%02X ", static_cast<uint8_t>(b << 4 | b >> 4));
}

// A return of 0 means either that a frame was printed, with CurrentFrame moved on to the number
// after it, or that there is none left, with CurrentFrame set to EmptyTraceFrame. Callers have to
// check both. A return of 1 means that a read failed and the output may be incomplete.
int PrintTraceFrames(uint16_t flags) {
    TraceDisplayRec& t = TraceDisplay;
    if (flags & PrintHeadingOnly) {
        PrintHeadingText(flags);
        return 0;
    }
    if ((flags & HistModeMask) != t.DisplayMode) {
        t.DisplayMode = flags & HistModeMask;
        // Not while capturing, because the range line would end up among the lines of the frame.
        if (!OutputState.HistoryCapture) ShowTraceRange();
    }
    HvxTraceFrame raw{};
    int32_t rc = TgtGetTraceFrame(t.CurrentFrame, 0, &raw);
    if (rc == -1) return 1;
    if (flags & HistBackwards) {
        // The unit may answer with a later frame than the one asked for. Going backwards, the
        // request is lowered until the answer is no longer ahead of it. With 98 to 102 absent,
        // asking for 100 gives 103, then 99 and 98 are tried, and 97 is accepted. ShownFirst
        // bounds the search.
        while (rc == 0 && static_cast<int32_t>(raw.frameNumber) > t.CurrentFrame && t.CurrentFrame > t.ShownFirst) {
            --t.CurrentFrame;
            rc = TgtGetTraceFrame(t.CurrentFrame, 0, &raw);
            if (rc == -1) return 1;
        }
    }
    if (rc != 0 || raw.frameNumber == EmptyTraceFrame || static_cast<int32_t>(raw.frameNumber) < t.CurrentFrame) {
        t.CurrentFrame = static_cast<int32_t>(EmptyTraceFrame);
        return 0;
    }
    // The cursor takes the number actually found, which can lie beyond the one requested; callers
    // work out the frame reached as CurrentFrame - 1.
    t.CurrentFrame = static_cast<int32_t>(raw.frameNumber);
    const bool decoded = (flags & PrintForceDecoded) || (flags & HistModeMask) == 2;
    // On the console each frame starts with its own line feed. In a capture the line feed comes at
    // the end instead, since that is what completes a captured line.
    if (!OutputState.HistoryCapture) ConsolePutc('\n');
    TraceFrameRec rec;
    DecodeTraceFrame(raw, &rec);
    if (decoded) {
        // SubFrames counts the parts after the first, so a value of 2 prints sub 0, 1 and 2.
        const int count = std::max(0, rec.SubFrames);
        for (int sub = 0;; ++sub) {
            FormatTraceSubFrame(rec, sub);
            if (sub >= count) break;
            // A missing sub-frame abandons the frame with CurrentFrame still on it; the parts
            // already printed stay in the output.
            if (TgtGetTraceFrame(t.CurrentFrame, sub + 1, &raw) != 0 || raw.frameNumber == EmptyTraceFrame) return 1;
            DecodeTraceFrame(raw, &rec);
        }
    } else {
        DumpTraceFrameRaw(rec);
    }
    ++t.CurrentFrame;
    if (OutputState.HistoryCapture) ConsolePutc('\n');
    return 0;
}

// ------------------------------------------------------------------ state

void TraceStop() {
    TgtSetTrace(0);
    TraceDisplay.AcqState = TraceStoppedByDebugger;
    // Frames cached while the trace was running must not be mixed with what the unit holds now.
    InvalidateTraceCache();
}

void TraceResume() {
    TraceDisplay.AcqState = TraceAcquiring;
    // Lets the history window show its notice once more during the coming acquisition.
    TraceDisplay.RunNoticeShown = 0;
    InvalidateTraceCache();
    TgtSetTrace(1);
}

namespace {

// The unit's whole range; false when it holds no frame.
bool ReadUnitTraceRange(int32_t* first, int32_t* last) {
    *first = *last = 0;
    if (TraceFunctionsOff()) return false;
    int32_t f = 0;
    const int32_t l = TgtReadTraceRange(&f);
    *first = f;
    *last = l;
    // When the trace cannot be opened, the last frame is taken as 0.
    if (TgtOpenTrace(f, 0)) *last = 0;
    // The frame cache finds frames relative to the range.
    TraceCache.FirstFrame = *first;
    TraceCache.LastFrame = *last;
    // One less than the number of frames: a range of 0 to 99 has a span of 99.
    TraceCache.FrameSpan = *last - *first;
    // An empty trace reads as first == last == 0 with no frame 0.
    HvxTraceFrame probe{};
    // A trace holding just frame 0 has the same bounds as an empty one, so only reading that frame
    // tells them apart. The cache fields above must already be set for this read.
    return *first != 0 || *last != 0 || (TgtGetTraceFrame(0, 0, &probe) == 0 && probe.frameNumber != EmptyTraceFrame);
}

}  // namespace

bool GetTraceRange(int32_t* first, int32_t* last) {
    if (!ReadUnitTraceRange(first, last)) return false;
    TraceDisplayRec& t = TraceDisplay;
    // Zero means there is nothing to leave out, and -1 that the old program's frames have not been
    // counted yet; in both cases the whole range is returned.
    if (t.EarlierProgramFrames <= 0) return true;
    const int32_t count = *last - *first + 1;
    // A full trace has lost its oldest frames, the earlier program's first;
    // how many is not known, so none are left out any more.
    if (count >= TraceFrameCapacity) {
        t.EarlierProgramFrames = 0;
        return true;
    }
    *first += t.EarlierProgramFrames;
    // False when only frames of the earlier program are left. With 0 to 99 in the unit and 40
    // earlier frames the range is 40 to 99; with 100 earlier frames first becomes 100 and nothing
    // remains.
    return *first <= *last;
}

void RestartTraceForRun() {
    TraceDisplayRec& t = TraceDisplay;
    // A negative count was left by MarkTraceOfEarlierRun. The frames must be counted before
    // TraceResume, or those of the new run would be included. Afterwards the count is no longer
    // negative, so later runs keep it. A full trace counts as 0.
    if (t.EarlierProgramFrames < 0) {
        int32_t first = 0, last = 0;
        const int32_t count = ReadUnitTraceRange(&first, &last) ? last - first + 1 : 0;
        t.EarlierProgramFrames = count < TraceFrameCapacity ? count : 0;
    }
    t.Epoch = TraceOfThisRun;
    TraceResume();
}

void MarkTraceOfEarlierRun(bool newProgram) {
    TraceDisplayRec& t = TraceDisplay;
    // Without a new program only the epoch changes: the frames stay in the range, and the history
    // heading notes that they belong to an earlier run.
    t.Epoch = TraceOfEarlierRun;
    if (newProgram) {
        // Recording stops with the old program: the new program's first run
        // restarts it, and the frames there then are the old program's.
        const bool unitTraces = (TargetCaps.CapabilityFlags & CapTrace) != 0;
        if (unitTraces && t.AcqState == TraceAcquiring && !TraceFunctionsOff()) TraceStop();
        t.EarlierProgramFrames = -1;
    }
    HistoryRebuildFlag = 1;
}

// Returns 128 only when the trace counts as stopped by the debugger; IsTraceReadable shifts that
// down to 1. A trace that the unit ended itself gives 0 and puts up a status message, unless
// HistReadWhileRunning is set, in which case it is recorded as a debugger stop. Once the end is
// recorded, the break status is not asked for again.
int PollTraceState() {
    TraceDisplayRec& t = TraceDisplay;
    if (t.AcqState == TraceStoppedByDebugger) return 128;
    if (t.AcqState != TraceEndedByUnit) {
        if (!(TgtGetBreakStatus() & HVX_BS_TRACE_STOPPED)) return 0;
        if (HistoryRecord.Flags & HistReadWhileRunning) {
            t.AcqState = TraceStoppedByDebugger;
            return 128;
        }
        t.AcqState = TraceEndedByUnit;
    }
    SetStatusMessage(StsTraceEnded, StatusStringText);
    return 0;
}

int ShowTraceRange() {
    HistoryRecordRec& h = HistoryRecord;
    if (!GetTraceRange(&h.FirstFrame, &h.LastFrame)) {
        // In TD an empty trace stays silent here, because CmdTD reports the error itself.
        if (!TraceDisplay.InTD) ConsolePuts("\n No Trace Data");
        return 0;
    }
    ScrPrintf("\n Trace Data  = %d to %d", h.FirstFrame, h.LastFrame);
    TraceDisplay.ShownFirst = h.FirstFrame;
    TraceDisplay.ShownLast = h.LastFrame;
    return 1;
}

// ------------------------------------------------------------------ TD

namespace {

// Holds one frame at a time. The next capture overwrites it, so the lines must be printed first.
char PageText[HistoryTextSize];

// Prints captured lines from `line` on until the page is full; returns the
// number printed.
int PrintCapturedLines(int from, int count, int room) {
    int printed = 0;
    for (int i = from; i < count && printed < room; ++i, ++printed) {
        ConsolePutc('\n');
        ConsolePuts(NthCapturedLine(PageText, i));
    }
    return printed;
}

// Shows up to `lines` lines from the remembered position on.
void ShowLines(uint16_t mode, int lines) {
    TraceDisplayRec& t = TraceDisplay;
    t.CurrentFrame = t.PageFrame;
    int shown = 0;
    while (shown < lines) {
        if (t.CurrentFrame > t.ShownLast || t.CurrentFrame == static_cast<int32_t>(EmptyTraceFrame)) break;
        const int32_t frame = t.CurrentFrame;
        int count = 0;
        const int rc = CaptureTraceFrame(mode, PageText, HistoryTextSize, &count);
        if (t.CurrentFrame == static_cast<int32_t>(EmptyTraceFrame)) break;
        const int32_t reached = t.CurrentFrame - 1;
        // The saved line offset belongs to one particular frame, so it is dropped if the unit
        // returns a different one.
        const int skip = reached == frame ? t.PageLine : 0;
        const int printed = PrintCapturedLines(skip, count, lines - shown);
        shown += printed;
        if (skip + printed < count) {   // the page ends inside the frame
            t.PageFrame = reached;
            t.PageLine = skip + printed;
            return;
        }
        t.PageFrame = t.CurrentFrame;
        t.PageLine = 0;
        if (rc || CheckBreakKey()) break;
    }
    // A position past ShownLast is what makes FramesRemain return false.
    if (shown < lines) t.PageFrame = t.ShownLast + 1;   // nothing remains
}

bool FramesRemain() { return TraceDisplay.PageFrame <= TraceDisplay.ShownLast; }

}  // namespace

void ShowTracePage(uint16_t mode) {
    TraceDisplayRec& t = TraceDisplay;
    // The mode is remembered for later pages together with any HistBackwards bit, which the caller
    // has to remove if it should apply to this page only.
    t.PageMode = mode;
    t.PageFrame = t.CurrentFrame;
    t.PageLine = 0;
    PrintHeading(mode);
    ShowLines(mode, PageLines());
}

void PrintNextTraceLine(uint16_t mode) {
    if (FramesRemain()) ShowLines(mode, 1);
}

void PageTrace(int direction, uint16_t mode) {
    TraceDisplayRec& t = TraceDisplay;
    SkipBlanks();
    int n = 1;
    if (!IsInputEnd()) n = static_cast<int>(ParseDecimalValue());
    if (ArgParseState.ErrorFlag) {
        ReportError(MsgBadAddress);
        return;
    }
    const int rows = PageLines() + 3;
    // PageFrame already lies after the page on the screen, hence the -1. With 24 rows and
    // PageFrame 200, P stays at 200, P3 goes to 248 and -P goes to 152. Each frame is reckoned as
    // one row. Adding in 64 bits keeps a large count from wrapping the sum.
    int64_t next = static_cast<int64_t>(t.PageFrame) + static_cast<int64_t>(rows) * (direction * n - 1);
    if (next >= t.ShownLast) next = direction > 0 ? t.ShownLast - 1 : t.ShownFirst;
    if (next < t.ShownFirst) next = t.ShownFirst;
    t.CurrentFrame = static_cast<int32_t>(next);
    ShowTracePage(mode);
}

void SetTraceFrame() {
    TraceDisplayRec& t = TraceDisplay;
    const int32_t n = static_cast<int32_t>(ParseDecimalValue());
    if (ArgParseState.ErrorFlag || n < t.ShownFirst || n > t.ShownLast) {
        ReportError(MsgBadAddress);
        return;
    }
    t.CurrentFrame = n;
    ShowTracePage(t.PageMode);
}

void ListTraceRange(uint16_t mode) {
    TraceDisplayRec& t = TraceDisplay;
    SkipBlanks();
    if (IsInputEnd()) return;
    const int32_t start = static_cast<int32_t>(ParseDecimalValue());
    const char* p = SkipBlanks();
    // One number shows a page from that frame; a second one after a comma lists the whole range
    // without stopping at page ends.
    if (*p != ',') {
        if (ArgParseState.ErrorFlag || start < t.ShownFirst || start > t.ShownLast) {
            ReportError(MsgBadAddress);
            return;
        }
        t.CurrentFrame = start;
        ShowTracePage(mode);
        return;
    }
    ++ArgParseState.Ptr;
    const int32_t end = static_cast<int32_t>(ParseDecimalValue());
    // Start not below the first frame, end not above the last and start not after end together
    // keep both numbers inside the shown range.
    if (ArgParseState.ErrorFlag || start < t.ShownFirst || start > end || end > t.ShownLast) {
        ReportError(MsgBadAddress);
        return;
    }
    t.PageMode = mode;
    PrintHeading(mode);
    t.CurrentFrame = start;
    while (t.CurrentFrame <= end && t.CurrentFrame != static_cast<int32_t>(EmptyTraceFrame)) {
        int count = 0;
        const int rc = CaptureTraceFrame(mode, PageText, HistoryTextSize, &count);
        PrintCapturedLines(0, count, count);
        if (rc || CheckBreakKey()) break;
    }
    // Enter then goes on after the listed range.
    t.PageFrame = t.CurrentFrame;
    t.PageLine = 0;
}

void CmdTD() {
    if (TraceFunctionsOff()) {
        CmdNotSupported();
        return;
    }
    TraceDisplayRec& t = TraceDisplay;
    TraceStop();
    t.PageFrame = t.PageLine = 0;
    t.PageMode = 2;
    // Must be set before ShowTraceRange, which otherwise prints its own text for an empty trace.
    t.InTD = 1;
    if (!ShowTraceRange()) {
        ReportError(MsgNoTraceData);
        t.InTD = 0;
        return;
    }
    t.CurrentFrame = t.ShownFirst;
    t.PageFrame = t.ShownFirst;
    for (;;) {
        ArgParseState.ErrorFlag = 0;
        ConsolePuts("\n*");
        const bool remain = FramesRemain();
        ReadCommandInput();
        const char* p = SkipBlanks();
        const int key = (*p >= 'a' && *p <= 'z') ? *p - 0x20 : *p;
        if (key) ++ArgParseState.Ptr;
        const int next = (p[1] >= 'a' && p[1] <= 'z') ? p[1] - 0x20 : p[1];
        switch (key) {
        case 0:
            if (!remain) break;
            // The heading is repeated only if nothing has been shown yet; later pages simply
            // continue.
            if (t.PageFrame == t.ShownFirst && t.PageLine == 0) PrintHeading(t.PageMode);
            ShowLines(t.PageMode, PageLines());
            break;
        case '.':
        case 'Q': t.InTD = 0; return;
        case 'B':
            t.CurrentFrame = t.ShownFirst;
            ShowTracePage(t.PageMode);
            break;
        case '-':
            if (next == 'B') {
                ++ArgParseState.Ptr;
                // Starts the last page about a screenful before the end, but not before the first
                // frame. Backwards mode makes a gap at that point resolve to an earlier frame.
                t.CurrentFrame = std::max(t.ShownFirst, t.ShownLast - PageLines());
                ShowTracePage(static_cast<uint16_t>(t.PageMode | HistBackwards));
                // ShowTracePage has stored the backwards bit in PageMode; left there, it would
                // also affect the next pages.
                t.PageMode &= static_cast<uint16_t>(~HistBackwards);
            } else {
                if (next == 'P') ++ArgParseState.Ptr;
                PageTrace(-1, t.PageMode);
            }
            break;
        case 'P': PageTrace(1, t.PageMode); break;
        case 'N': SetTraceFrame(); break;
        case 'L':
        case 'U':
            // The mode changes even if no frame number follows, so L, U or D alone switches what
            // Enter shows next.
            t.PageMode = 2;
            ListTraceRange(2);
            break;
        case 'D':
            t.PageMode = 0;
            ListTraceRange(0);
            break;
        case 'T':
            if (TargetCaps.TimerKind) {
                t.TimeDisplay ^= 1;
                ShowTraceRange();
            } else {
                CmdNotSupported();
            }
            break;
        default: CmdNotSupported(); break;
        }
    }
}

void CmdTS() {
    if (TraceFunctionsOff()) {
        CmdNotSupported();
        return;
    }
    // Recorded only while the target runs; CmdTG clears it again.
    if (TargetRunState & TargetRunning) RunControl.UserTraceStop = 1;
    TraceStop();
}

void CmdTG() {
    if (TraceFunctionsOff()) {
        CmdNotSupported();
        return;
    }
    RunControl.UserTraceStop = 0;
    TraceResume();
}

// ------------------------------------------------------------------ history window

int SetupHistoryRecord(HistoryRecordRec* record) {
    // Zeroed first, so that each early return of 1 leaves a record without frames.
    record->LastFrame = record->FirstFrame = record->LastIndex = 0;
    if (record->Flags & HistTraceOff) return 1;
    TraceDisplay.InTD = 0;   // a TD left by ESC does not end in its own loop
    TraceStop();
    if ((TargetRunState & TargetRunning) && !(record->Flags & HistReadWhileRunning)) {
        if (!TraceDisplay.RunNoticeShown) {
            SetStatusMessage(StsNoDisasmWhileRunning, StatusString);
            TraceDisplay.RunNoticeShown = 1;
        }
        RunControl.HistoryTraceState = 2;
        return 1;
    }
    if (!ShowTraceRange()) return 1;
    // ShowTraceRange writes its result to the global HistoryRecord, so the range has to be copied
    // when the caller passed another record.
    record->FirstFrame = HistoryRecord.FirstFrame;
    record->LastFrame = HistoryRecord.LastFrame;
    record->LastIndex = record->LastFrame - record->FirstFrame;
    return record->LastIndex + 64;
}

void FormatHistoryFrame(HistoryRecordRec* record) {
    TraceDisplayRec& t = TraceDisplay;
    int count = 0;
    // Without a line cache the request is for the heading. It is captured here directly because an
    // extra line may follow it in the same text.
    if (!record->LineCache) {
        t.CaptureText = record->Text;
        t.CaptureSize = HistoryTextSize;
        t.CaptureLen = t.CaptureColumn = t.CaptureLines = 0;
        record->Text[0] = 0;
        const uint16_t saved = OutputState.HistoryCapture;
        OutputState.HistoryCapture = 1;
        PrintHeading(record->Flags);
        // Frames from before a RESET or a load are not this run's.
        if (t.Epoch == TraceOfEarlierRun) {
            static constexpr TextPair EarlierRun = {"  (前回の実行のトレース)", "  (trace of an earlier run)"};
            ConsolePuts(PairText(EarlierRun));
        }
        OutputState.HistoryCapture = saved;
        HistCapturePutc('\n');
        record->LineCount = static_cast<uint16_t>(t.CaptureLines);
        t.CaptureText = nullptr;
        return;
    }
    t.InTD = 0;
    std::vector<uint16_t>& cache = *record->LineCache;
    // Index counts from the first frame in the range, while CurrentFrame is the unit's own number.
    const int32_t requested = record->FirstFrame + record->Index;
    t.CurrentFrame = requested;
    t.ShownFirst = record->FirstFrame;
    t.ShownLast = record->LastFrame;
    const int rc = CaptureTraceFrame(record->Flags, record->Text, HistoryTextSize, &count);
    if (rc || t.CurrentFrame == static_cast<int32_t>(EmptyTraceFrame)) {
        // An index of -1 tells the caller that there was no frame to show.
        record->Index = -1;
        record->LineCount = static_cast<uint16_t>(count);
        return;
    }
    record->LineCount = static_cast<uint16_t>(count);
    const int32_t reachedIndex = t.CurrentFrame - 1 - record->FirstFrame;
    auto setEntry = [&](int32_t i, uint16_t v) {
        if (i >= 0 && static_cast<size_t>(i) < cache.size()) cache[i] = v;
    };
    // The cache holds the number of lines per frame, with 0 for numbers that turned out to have
    // none. Asking for index 10 and reaching 13 clears 10, 11 and 12 and stores the line count at
    // 13. Going backwards from 10 to 7 clears 10, 9 and 8.
    if (reachedIndex > record->Index) {
        for (int32_t i = record->Index; i < reachedIndex && i <= record->LastIndex; ++i) setEntry(i, 0);
    } else {
        for (int32_t i = record->Index; i > reachedIndex && i >= 0; --i) setEntry(i, 0);
    }
    record->Index = reachedIndex;
    setEntry(reachedIndex, record->LineCount);
}

int IsTraceReadable() {
    if (!(TargetRunState & TargetRunning)) return 1;
    return PollTraceState() >> 7;
}

void HistCapturePutc(int c) {
    TraceDisplayRec& t = TraceDisplay;
    if (!t.CaptureText) return;
    auto put = [&](char ch) {
        // Two bytes stay free, one for the NUL that ends the line and one for the NUL behind it.
        // "AB", a line feed, "C" and a line feed are stored as A, B, NUL, C, NUL, NUL and count as
        // two lines.
        if (t.CaptureLen < t.CaptureSize - 2) t.CaptureText[t.CaptureLen++] = ch;
        t.CaptureText[t.CaptureLen] = 0;
    };
    c &= 0xFF;
    if (c == '\t') {
        // Expands to the next multiple of eight, at least one blank: from column 3 it adds five.
        do {
            put(' ');
        } while (++t.CaptureColumn % 8);
    } else if (c == '\n' || c == '\r') {
        // Empty lines are dropped, so leading line feeds and a carriage return followed by a line
        // feed do not produce blank entries.
        if (t.CaptureColumn == 0) return;
        t.CaptureColumn = 0;
        if (t.CaptureLen >= t.CaptureSize - 1) return;   // full: the rest of the frame is lost
        ++t.CaptureLen;   // past the NUL that ends the line
        t.CaptureText[t.CaptureLen] = 0;
        ++t.CaptureLines;
    } else {
        put(static_cast<char>(c));
        ++t.CaptureColumn;
    }
}

void HistoryLinePutc(int c) { HistCapturePutc(c); }

// ------------------------------------------------------------------ 64-bit words

int UInt64Compare(UInt64Pair a, UInt64Pair b) {
    if (a.High != b.High) return a.High < b.High ? -1 : 1;
    if (a.Low != b.Low) return a.Low < b.Low ? -1 : 1;
    return 0;
}

UInt64Pair UInt64Sub(UInt64Pair a, UInt64Pair b) {
    // Borrows one from the high word when the low subtraction wraps.
    return {a.Low - b.Low, a.High - b.High - (a.Low < b.Low ? 1u : 0u)};
}

UInt64Pair UInt64Add(UInt64Pair a, UInt64Pair b) {
    const uint32_t low = a.Low + b.Low;
    // An unsigned sum smaller than one of its operands has wrapped: FFFFFFFF + 1 gives low 0 and
    // carries 1.
    return {low, a.High + b.High + (low < a.Low ? 1u : 0u)};
}

UInt64Pair UInt64Shl1(UInt64Pair a) { return {a.Low << 1, a.High << 1 | a.Low >> 31}; }

void UInt64DivMod(UInt64Pair dividend, UInt64Pair divisor, UInt64Pair* quotient, UInt64Pair* remainder) {
    UInt64Pair q{0, 0}, r{0, 0};
    // Division by zero does not trap; it gives a quotient of all ones and the dividend as
    // remainder.
    if (divisor.Low == 0 && divisor.High == 0) {
        *quotient = {0xFFFFFFFFu, 0xFFFFFFFFu};
        *remainder = dividend;
        return;
    }
    // Binary long division: each step moves the next dividend bit into the remainder and subtracts
    // the divisor if it fits. For 7 / 2 the last three steps leave remainders 1, 1, 1 and
    // quotients 0, 1, 3.
    for (int i = 0; i < 64; ++i) {
        // The bit shifted out of the remainder is kept because the value is then at least 2^64 and
        // so larger than any divisor, although the comparison sees only 64 bits. The wrapping
        // subtraction still gives the right remainder.
        const uint32_t top = r.High >> 31;
        r = UInt64Shl1(r);
        r.Low |= dividend.High >> 31;
        dividend = UInt64Shl1(dividend);
        q = UInt64Shl1(q);
        if (top || UInt64Compare(r, divisor) >= 0) {
            r = UInt64Sub(r, divisor);
            q.Low |= 1;
        }
    }
    *quotient = q;
    *remainder = r;
}
