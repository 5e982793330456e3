// Trace display: turns the emulator's trace frames into text for the TD
// command and for the history window, keeps the trace acquisition state
// (acquiring, stopped by the debugger, ended by the emulator) and formats
// the trace time stamps.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/emulator/hvx.h"

// One sub-frame of the trace, decoded from the library's 80-byte frame.
struct TraceFrameRec {
    uint32_t Type;         // TraceFrameType
    uint32_t Number;       // EmptyTraceFrame: no frame
    uint32_t Address;      // bus or fetch address
    uint32_t Cycle;        // how the address is shown; 5 and 6 are fetches (6 with ASID)
    uint32_t Data;         // data value of a data cycle
    uint32_t SizeState;    // data size 1-4, TRGST state, or destination branch kind
    uint32_t WidthSource;  // access width 1, 2, 4 (low 4 bits), or source branch kind
    uint8_t Flags;         // bit 2: the frame is marked "*"
    uint32_t Status;       // four status bits
    int32_t SubFrames;     // further sub-frames of the frame; -1 marks lost frames
    uint8_t Raw[16];       // instruction halfwords of a fetch, or the raw bytes
    uint32_t Asid;
    uint8_t Ext;           // bit 0 external input present, bit 1 hit
    uint32_t TimeLow, TimeHigh;   // 40-bit time stamp; all ones: none
    uint16_t Channel;      // data trace point 0-7
};

enum TraceFrameType : uint32_t {
    TfNop = 0, TfTrgst = 1, TfTrig = 2, TfOvflw = 3, TfJmpd = 8, TfJmpds = 9, TfJmps = 10, TfJmpss = 11,
    TfWrite = 12, TfRead = 13, TfOpcode = 16, TfBlank = 17, TfSubWrite = 18, TfSubRead = 19,
};

// Decodes a frame record; a JMPS frame with a non-zero channel is a JMPSS.
void DecodeTraceFrame(const HvxTraceFrame& frame, TraceFrameRec* out);

// The record the history window shares with the trace display.
constexpr int HistoryTextSize = 4096;
enum HistoryFlag : uint16_t {
    HistModeMask = 3,            // 2 decoded, otherwise raw bytes
    HistReadWhileRunning = 1,    // the trace may be read while the target runs
    HistBackwards = 0x10,
    HistTraceOff = 0x1000,       // the trace functions are disabled
};
struct HistoryRecordRec {
    int32_t Index;        // frame index relative to the first frame; -1 after a failure
    int32_t LastFrame;
    int32_t FirstFrame;
    int32_t LastIndex;    // LastFrame - FirstFrame
    uint16_t LineCount;   // text lines of the frame just formatted
    uint16_t Flags;       // HistoryFlag
    std::vector<uint16_t>* LineCache;   // line counts per frame index; none: heading only
    char Text[HistoryTextSize];          // the frame's lines, each ended by NUL
};
extern HistoryRecordRec HistoryRecord;

// Whose frames the trace holds.
enum TraceRunEpoch : uint16_t { TraceOfThisRun = 0, TraceOfEarlierRun = 1 };
// The most frames the trace range holds (-262143 to 0).
constexpr int32_t TraceFrameCapacity = 0x40000;

// Trace acquisition states.
enum TraceAcqState : uint16_t { TraceAcquiring = 0, TraceStoppedByDebugger = 1, TraceEndedByUnit = 2 };

struct TraceDisplayRec {
    int32_t CurrentFrame;    // the next frame to format; EmptyTraceFrame: none
    int32_t ShownFirst, ShownLast;   // the range TD shows
    uint16_t AcqState;       // TraceAcqState
    uint16_t DisplayMode;    // the mode of the last printed frames (flags AND 3)
    uint16_t TimeDisplay;    // time stamps shown under branch frames
    uint16_t InTD;           // TD paging is active
    int32_t PageFrame;       // where Enter continues: the frame ...
    int32_t PageLine;        // ... and its first line not shown yet
    uint16_t PageMode;       // mode of the current page
    uint16_t RunNoticeShown; // the "trace is running" notice of this run was shown
    // History capture: the buffer lines are collected in.
    char* CaptureText;
    int CaptureSize, CaptureLen, CaptureColumn, CaptureLines;
    // Whose frames the trace holds: after RESET or a load the trace is of an
    // earlier run until a run records again (TraceRunEpoch).
    uint16_t Epoch;
    // Frames of an earlier program at the old end of the trace, left out of
    // the range; -1: counted when the new program's first run records.
    int32_t EarlierProgramFrames;
};
extern TraceDisplayRec TraceDisplay;

constexpr const char* TraceHeadingDecoded = "  Cycle ID:Address   Data/Code  Instruction             EXT  Stat";
constexpr const char* TraceHeadingRaw = "  Cycle Cnt 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F";

// 1 while the trace functions are disabled.
bool TraceFunctionsOff();

void TraceStop();
void TraceResume();
// A run records: the trace restarts unless the user stopped it; the frames
// of an earlier program are left out from now on.
void RestartTraceForRun();
// RESET (the same program) or a load (newProgram): the frames in the trace
// are of an earlier run; a load's new frames do not join the old program's.
void MarkTraceOfEarlierRun(bool newProgram);
// The range of frames to show; false when there is none (an empty trace, or
// one of nothing but an earlier program's frames).
bool GetTraceRange(int32_t* first, int32_t* last);
int PollTraceState();
int ShowTraceRange();
int PrintTraceFrames(uint16_t flags);
void DumpTraceFrameRaw(const TraceFrameRec& rec);
void FormatTraceSubFrame(const TraceFrameRec& rec, int sub);
// The one line of a sub-frame (disassembly: the fetched instruction's text).
void FormatTraceFrame(const TraceFrameRec& rec, const char* disassembly, int sub);
// Disassembles a traced fetch into text; prints the global symbol at its address.
void DisassembleTracedFetch(const TraceFrameRec& rec, char* text, int sub);
// "ttt,sss,mmm,uuu.tus" of a 40-bit count of 100-ns units.
void FormatTraceTime(uint32_t low, uint32_t high, char* text);

// The TD command and its paging.
void CmdTD();
void ShowTracePage(uint16_t mode);
void PrintNextTraceLine(uint16_t mode);
void PageTrace(int direction, uint16_t mode);
void SetTraceFrame();
void ListTraceRange(uint16_t mode);
// TS: stop the trace; TG: start it again.
void CmdTS();
void CmdTG();

// The history window's side.
int SetupHistoryRecord(HistoryRecordRec* record);
void FormatHistoryFrame(HistoryRecordRec* record);
int IsTraceReadable();
void HistCapturePutc(int c);
// Receives the characters of a history line while history capture is on.
void HistoryLinePutc(int c);

// Unsigned 64-bit arithmetic on (low, high) word pairs.
struct UInt64Pair {
    uint32_t Low, High;
};
int UInt64Compare(UInt64Pair a, UInt64Pair b);   // -1, 0, 1
UInt64Pair UInt64Sub(UInt64Pair a, UInt64Pair b);
UInt64Pair UInt64Add(UInt64Pair a, UInt64Pair b);
UInt64Pair UInt64Shl1(UInt64Pair a);
// 64-step shift-and-subtract division; divisor 0 gives quotient all ones.
void UInt64DivMod(UInt64Pair dividend, UInt64Pair divisor, UInt64Pair* quotient, UInt64Pair* remainder);


// Start-up state of the history record and the trace display (no line cache:
// the history window installs its own).
void ResetTraceDisplay();
