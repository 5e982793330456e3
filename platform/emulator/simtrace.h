// Trace memory of the simulator. While recording is on, executed
// instructions leave fetch records and loads and stores leave data records,
// as the trace settings (data blocks 17 and 67) select them. All records of
// one instruction form one frame and share its frame number; reading turns
// the records into the library's 80-byte frames, numbered back from the
// newest frame, which is frame 0.
//
// Records are kept compact in a ring of up to TraceRingSize records; the
// trace holds at most TraceFrameLimit frames (older ones are dropped even
// while their records remain), so that the debugger's range of -262143..0
// covers all of it. The ring starts at TraceRingStartSize records and
// doubles when it would overwrite a record of a frame the trace still holds:
// in the common case (a block record for each block) a few records cover
// many frames, and a ring kept that small stays in the processor's caches.
//
// In the common case (every instruction and every access recorded, in real
// time) the block engine writes one block record for each block it enters
// instead of a fetch record for each instruction: the record names the
// block's fetch images, kept in SimTrace.images, and the instructions of
// the block that ran, which take consecutive frames and time stamps.
// Reading expands it into the fetch frames, with the data records of each
// instruction after its fetch as always.
#ifndef DELVARO_PLATFORM_EMULATOR_SIMTRACE_H
#define DELVARO_PLATFORM_EMULATOR_SIMTRACE_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/emulator/hvx.h"
#include "platform/emulator/simdecode.h"

constexpr uint32_t TraceRingSize = 1u << 20;      // records at most
constexpr uint32_t TraceRingStartSize = 1u << 16; // records at first (2 MB)
constexpr uint32_t TraceFrameLimit = 256 * 1024;  // frames

// Frame types and cycle kinds of the records written here.
enum : uint16_t { TraceFrameWrite = 12, TraceFrameRead = 13, TraceFrameOpcode = 16 };
// A block record: frame and time of its first instruction, the index of its
// first fetch image in address and the count of instructions in data.
constexpr uint8_t TraceRecordBlock = 0xFB;
// A data cycle (kind 4) shows its bus address; a fetch (kind 5) its
// instruction address and code.
enum : uint16_t { TraceCycleData = 4, TraceCycleFetch = 5 };
// Data trace channel of data frames that no data trace point selected.
constexpr uint16_t TraceNoChannel = 0xFF;

struct TraceRecord {
    uint64_t time;     // cycle count when the instruction started
    uint32_t frame;    // absolute frame number (wraps)
    uint32_t address;  // fetch or data address
    uint32_t data;     // data value, or the first two instruction halfwords
    uint32_t data2;    // the third and fourth instruction halfwords
    uint8_t type;      // TraceFrameOpcode, TraceFrameRead, TraceFrameWrite, TraceRecordBlock
    uint8_t size;      // instruction length or access size in bytes
    uint8_t channel;   // data trace point 0-7, or TraceNoChannel
    uint8_t afterFetch;  // a data record: its instruction's fetch was recorded before it
};
static_assert(sizeof(TraceRecord) == 32, "trace records stay compact");

// Most fetch images the block records may name before the trace is
// cleared (64 MB); past it blocks record instruction by instruction.
constexpr size_t TraceImageLimit = size_t{1} << 22;

// What blocks 17 and 67 select, taken when they are written.
struct TraceSettingsRec {
    bool notRealTime = false;   // trace full stops the run instead of wrapping
    bool forceStart = true;     // record from the start, not from the start address
    bool startEnabled = false;
    uint32_t startAddress = 0;
    bool stopEnabled = false;
    uint32_t stopAddress = 0;
    bool delay = false;         // go on for delayCount frames after the stop address
    uint32_t delayCount = 0;
    uint32_t statusMask = 0x7FFF;  // instruction kinds recorded (bit 14: every instruction)
    bool dataAll = true;           // every load and store
    uint8_t dataPoints = 0;        // enabled data trace points (bit n: point n + 1)
    uint32_t pointAddress[8] = {};
    uint32_t pointMask[8] = {};    // address bits that do not take part
};

struct SimTraceRec {
    bool recording = false;           // HvxTrace on and not stopped by a condition
    bool capturing = false;           // the start condition was met
    int64_t stopCountdown = -1;       // frames left after the stop address, -1 none
    // Allocated when recording first starts and left uninitialised: only
    // records written since are ever read, so starting a trace costs no fill.
    // Backed by large pages where the system has them: the ring is written
    // from end to end over and over. Record n is at ring[n & ringMask].
    // Past its end lies room for the records of one run of chained blocks,
    // which write on from where they start and move what ran past the end
    // to the start when they stop.
    struct RingFree {
        void operator()(TraceRecord* ring) const;
    };
    std::unique_ptr<TraceRecord[], RingFree> ring;
    uint64_t ringMask = 0;            // its size in records, less 1
    uint64_t ringCapacity = 0;        // records allocated (a cleared trace starts small again in them)
    uint64_t ringFrom = 0;            // the oldest record it may still hold (a grown ring holds none before)
    uint64_t ringCheckAt = 0;         // written then: look whether the ring must grow
    uint64_t written = 0;             // records written in all
    uint32_t frames = 0;              // frame numbers given (the next one)
    uint64_t framesSinceOn = 0;       // frames since recording was switched on
    uint64_t writtenAtOn = 0;         // records written when it was switched on
    uint64_t currentTime = 0;         // time stamp of the instruction being executed
    uint64_t framedTime = ~0ull;      // the instruction that owns frame frames - 1
    uint64_t fetchedTime = ~0ull;     // the last instruction whose fetch was recorded
    // While blocks record: an instruction's frame is its time stamp plus
    // frameBias and blockTime the time stamp of the running block's first
    // instruction (its record is the last block record). The time stamp of the
    // instruction being executed (currentTime) is set only by those that
    // access data, from their place in the block, and at the end. Their
    // records go to cursor, from the place of record blocksFrom on (written
    // counts them when blocks stop).
    bool inBlocks = false;
    uint32_t frameBias = 0;
    uint64_t blockTime = 0;
    TraceRecord* cursor = nullptr;
    uint64_t blocksFrom = 0;
    // The fetch images of the blocks that block records name; generation
    // tells blocks whose images were taken before the trace was cleared.
    std::vector<SimFetchImage> images;
    uint32_t imagesGeneration = 1;
    // The reader: the next record, and the block record being expanded with
    // the index of its next instruction.
    uint64_t readPos = 0;
    uint64_t readBlock = ~0ull;
    uint32_t readSub = 0;
    bool readOpen = false;
    TraceSettingsRec settings;
};

extern SimTraceRec SimTrace;

void TraceSetRecording(bool on);
void TraceClear();

// Takes blocks 17 and 67 (as last set) into the settings.
void TraceLoadSettings(const uint8_t* block17, const uint8_t* block67);

// Called for each instruction while recording, before it executes, with the
// time stamp of the instruction and the 8 bytes at pc when the caller has
// them (else nullptr: they are read from memory). Returns a stop cause
// (trace full) or 0.
uint32_t TraceRecordFetch(uint32_t pc, const SimInsn& insn, uint64_t time, const uint32_t* code = nullptr);

// The status bit that records every instruction.
constexpr uint32_t TraceStatusOpcode = 1u << 14;

// Whether the common case holds: every instruction recorded, in real time,
// with no stop address. It holds until the settings change or recording
// starts again, so a run checks it once per block.
inline bool TraceQuick() {
    const SimTraceRec& t = SimTrace;
    const TraceSettingsRec& s = t.settings;
    return t.capturing && !s.notRealTime && (s.statusMask & TraceStatusOpcode) && !s.stopEnabled &&
           t.stopCountdown < 0;
}

// The frame of the instruction with time stamp time; its first record
// opens it.
// Whether the instruction being executed had its fetch recorded.
inline uint8_t TraceAfterFetch() {
    const SimTraceRec& t = SimTrace;
    return t.inBlocks || t.fetchedTime == t.currentTime;
}

inline uint32_t TraceFrameOf(uint64_t time) {
    SimTraceRec& t = SimTrace;
    if (t.inBlocks) return static_cast<uint32_t>(time) + t.frameBias;
    if (t.framedTime != time) {
        t.framedTime = time;
        ++t.frames;
        ++t.framesSinceOn;
    }
    return t.frames - 1;
}

// Appends a record to the ring (while blocks record, at their cursor).
inline void TracePut(const TraceRecord& r) {
    SimTraceRec& t = SimTrace;
    if (t.inBlocks) {
        *t.cursor++ = r;
        return;
    }
    t.ring[t.written & t.ringMask] = r;
    ++t.written;
}

// Doubles the ring when the records written next would overwrite one of a
// frame that the trace still holds. Called before each instruction's fetch
// record and before each run of chained blocks once written reaches
// ringCheckAt.
void TraceRingCheck();

// Most instructions one run of chained blocks executes while blocks record
// (a block record and at most 15 data records each): the ring is looked at
// before the run, not before each of its blocks.
constexpr uint64_t TraceBlockRunInstructions = 1024;

// Blocks record the trace from here on (TraceQuick holds); time is the
// time stamp of the first instruction. The run that follows records no
// more than TraceBlockRunInstructions instructions.
void TraceBlocksBegin(uint64_t time);
// Blocks stop recording: the frames of what they ran are counted; started
// is the count of instructions of the running block that started.
void TraceBlocksEnd(uint32_t started);

// The record of a block entered while blocks record: its first instruction
// has the time stamp blockTime, its fetch images start at index images,
// and it runs count instructions at most.
[[gnu::always_inline]] inline void TraceBlockEnter(uint32_t images, uint32_t count) {
    SimTraceRec& t = SimTrace;
    const uint64_t time = t.blockTime;
    TraceRecord& r = *t.cursor;
    r.time = time;
    r.frame = static_cast<uint32_t>(time) + t.frameBias;
    r.address = images;
    r.data = count;
    r.type = TraceRecordBlock;
    ++t.cursor;
}

// The running block ran to its end; the next one starts after it.
[[gnu::always_inline]] inline void TraceBlockDone(uint32_t count) { SimTrace.blockTime += count; }

// The instruction at index in the running block is about to access data.
[[gnu::always_inline]] inline void TraceBlockAt(uint32_t index) {
    SimTrace.currentTime = SimTrace.blockTime + index;
}

// The data record of an access while blocks record (every access recorded,
// no data trace point to find, its instruction's time stamp set).
[[gnu::always_inline]] inline void TraceBlockData(bool write, uint32_t address, uint32_t value, uint32_t size) {
    SimTraceRec& t = SimTrace;
    const uint64_t time = t.currentTime;
    *t.cursor++ = TraceRecord{time, static_cast<uint32_t>(time) + t.frameBias, address, value, 0,
                              static_cast<uint8_t>(write ? TraceFrameWrite : TraceFrameRead),
                              static_cast<uint8_t>(size), TraceNoChannel, 1};
}

// Called for each load and store while recording, after the access.
void TraceRecordData(bool write, uint32_t address, uint32_t value, uint32_t size);

// The data record of an access in the common case: every access recorded
// and no data trace point to find.
[[gnu::always_inline]] inline void TraceQuickData(bool write, uint32_t address, uint32_t value, uint32_t size) {
    SimTraceRec& t = SimTrace;
    if (!t.capturing) [[unlikely]] return;
    TracePut(TraceRecord{t.currentTime, TraceFrameOf(t.currentTime), address, value, 0,
                         static_cast<uint8_t>(write ? TraceFrameWrite : TraceFrameRead), static_cast<uint8_t>(size),
                         TraceNoChannel, TraceAfterFetch()});
}

// TraceRecordData with the common case inline.
inline void TraceData(bool write, uint32_t address, uint32_t value, uint32_t size) {
    const TraceSettingsRec& s = SimTrace.settings;
    if (!s.dataPoints && s.dataAll) [[likely]] TraceQuickData(write, address, value, size);
    else TraceRecordData(write, address, value, size);
}

// HvxOpenTraceEx2 / HvxReadTraceEx2: result 0, HVX_TRACE_NODATA or HVX_TRACE_END.
int32_t TraceOpen(int32_t startFrame);
int32_t TraceRead(HvxTraceFrame& frame);

#endif
