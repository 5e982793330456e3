// Trace ring, its recording conditions and its reader.
#include "platform/emulator/simtrace.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/emulator/simbytes.h"
#include "platform/emulator/simlazy.h"
#include "platform/emulator/simmemory.h"

SimTraceRec SimTrace;

namespace {


// Status bits of the trace condition by kind of instruction: 0 INT, 1 EXP,
// 2 RETI, 3 JMP, 4 JR, 5 JARL, 8 CALLT, 9 SWITCH, 10 DISPOSE, 11 CTRET;
// bit 14 (opcode) records every instruction. Conditional branches count as
// JR.
constexpr uint32_t StatusOpcode = TraceStatusOpcode;

// Most records one instruction leaves: its fetch and the twelve stores of a
// PREPARE, with room to spare.
constexpr uint64_t MaxRecordsPerInstruction = 16;

uint32_t StatusBitOf(SimOp op) {
    switch (op) {
    case SimOp::Trap: case SimOp::Illegal: case SimOp::Dbtrap: return 1u << 1;
    case SimOp::Reti: case SimOp::Dbret: return 1u << 2;
    case SimOp::Jmp: case SimOp::JmpI32: return 1u << 3;
    case SimOp::Jr: case SimOp::JrI32: case SimOp::Bcond: return 1u << 4;
    case SimOp::Jarl: case SimOp::JarlI32: return 1u << 5;
    case SimOp::Callt: return 1u << 8;
    case SimOp::Switch: return 1u << 9;
    case SimOp::Dispose: return 1u << 10;
    case SimOp::Ctret: return 1u << 11;
    default: return 0;
    }
}

// A record of the current instruction with its time and frame.
TraceRecord NewRecord() {
    TraceRecord r;
    r.time = SimTrace.currentTime;
    r.frame = TraceFrameOf(SimTrace.currentTime);
    r.channel = TraceNoChannel;
    r.afterFetch = TraceAfterFetch();
    return r;
}

// Frame number relative to the newest frame.
int32_t Relative(uint32_t frame) { return static_cast<int32_t>(frame - (SimTrace.frames - 1)); }

const TraceRecord& RecordAt(uint64_t index) { return SimTrace.ring[index & SimTrace.ringMask]; }

bool IsData(const TraceRecord& r) { return r.type == TraceFrameRead || r.type == TraceFrameWrite; }

// The newest frame a record belongs to: a block record's last instruction.
uint32_t LastFrameOf(const TraceRecord& r) { return r.type == TraceRecordBlock ? r.frame + r.data - 1 : r.frame; }

// The oldest frame that still counts.
constexpr int32_t OldestFrame = -static_cast<int32_t>(TraceFrameLimit) + 1;

// Most records a block leaves after its block record.
constexpr uint64_t MaxBlockRecords = uint64_t{MaxBlockOps} * MaxRecordsPerInstruction;

// The first record at or after from that reaches frame (relative): the
// first whose frame is at least frame, found by a binary search as records
// are in frame order, or the block record before it (behind the data
// records of its instructions) whose instructions reach frame.
uint64_t FindFrame(uint64_t from, int32_t frame) {
    uint64_t lo = from, hi = SimTrace.written;
    while (lo < hi) {
        const uint64_t mid = lo + (hi - lo) / 2;
        if (Relative(RecordAt(mid).frame) < frame)
            lo = mid + 1;
        else
            hi = mid;
    }
    for (uint64_t i = lo; i > from && lo - i <= MaxBlockRecords;) {
        const TraceRecord& r = RecordAt(--i);
        if (IsData(r)) continue;
        if (r.type == TraceRecordBlock && Relative(LastFrameOf(r)) >= frame) return i;
        break;
    }
    return lo;
}

// Index of the oldest record the ring holds.
uint64_t HeldFrom() {
    const SimTraceRec& t = SimTrace;
    const uint64_t size = t.ringMask + 1;
    return std::max(t.ringFrom, t.written > size ? t.written - size : 0);
}

// Index of the oldest record that still counts: inside the ring and with
// a frame inside the frame limit. Data records whose instruction's fetch
// (or block record) was overwritten go with it.
uint64_t OldestIndex() {
    uint64_t oldest = FindFrame(HeldFrom(), OldestFrame);
    while (oldest < SimTrace.written && IsData(RecordAt(oldest)) && RecordAt(oldest).afterFetch) ++oldest;
    return oldest;
}

// Puts the reader at the first frame at or after frame (relative), from the
// record at index on: into a block record, at its instruction of that frame
// and after the data records of the instructions before it.
void SeekFrame(uint64_t index, int32_t frame) {
    SimTraceRec& t = SimTrace;
    t.readPos = FindFrame(index, frame);
    t.readBlock = ~0ull;
    if (t.readPos >= t.written || RecordAt(t.readPos).type != TraceRecordBlock) return;
    const TraceRecord& b = RecordAt(t.readPos);
    t.readBlock = t.readPos++;
    t.readSub = static_cast<uint32_t>(std::max(frame - Relative(b.frame), 0));
    while (t.readPos < t.written && IsData(RecordAt(t.readPos)) && RecordAt(t.readPos).frame - b.frame < t.readSub)
        ++t.readPos;
}

// The fetch record of the instruction sub of a block record.
TraceRecord BlockFetch(const TraceRecord& b, uint32_t sub) {
    const SimFetchImage& image = SimTrace.images[b.address + sub];
    return TraceRecord{b.time + sub,     b.frame + sub, image.address, image.code[0], image.code[1],
                       image.type,       image.length,  image.channel, 0};
}

// The next record to read, fetches of block records expanded; false at the
// end of the trace.
bool NextRecord(TraceRecord& r) {
    SimTraceRec& t = SimTrace;
    for (;;) {
        if (t.readBlock != ~0ull) {
            const TraceRecord& b = RecordAt(t.readBlock);
            // Data records of the block's instructions read so far come
            // before the next instruction's fetch.
            const bool dataFirst =
                t.readPos < t.written && IsData(RecordAt(t.readPos)) && RecordAt(t.readPos).frame - b.frame < t.readSub;
            if (!dataFirst) {
                if (t.readSub < b.data) {
                    r = BlockFetch(b, t.readSub++);
                    return true;
                }
                t.readBlock = ~0ull;
            }
        }
        if (t.readPos >= t.written) return false;
        const uint64_t at = t.readPos++;
        if (RecordAt(at).type == TraceRecordBlock) {
            t.readBlock = at;
            t.readSub = 0;
            continue;
        }
        r = RecordAt(at);
        return true;
    }
}

}  // namespace

void SimTraceRec::RingFree::operator()(TraceRecord* ring) const { std::free(ring); }

namespace {

constexpr size_t LargePage = size_t{2} << 20;
static_assert(sizeof(TraceRecord) * TraceRingStartSize % LargePage == 0, "the ring fills whole large pages");

// The room past the ring's end: the most records one run of chained blocks
// writes (a block record and at most 15 data records an instruction).
constexpr uint64_t RingOverflow = TraceBlockRunInstructions * MaxRecordsPerInstruction;

// A ring of records, with the room past its end, in whole large pages.
TraceRecord* NewRing(uint64_t records) {
    const size_t bytes = (sizeof(TraceRecord) * (records + RingOverflow) + LargePage - 1) / LargePage * LargePage;
    void* ring = std::aligned_alloc(LargePage, bytes);
    if (!ring) throw std::bad_alloc();
    madvise(ring, bytes, MADV_HUGEPAGE);  // a hint: without large pages the ring works the same
    return static_cast<TraceRecord*>(ring);
}

// Records written between two looks at the ring, and the most that may be
// written past ringCheckAt before the next look: those of a whole run of
// chained blocks or of one instruction.
constexpr uint64_t RingCheckStep = 4096;
constexpr uint64_t RingCheckSlack =
    std::max(TraceBlockRunInstructions * MaxRecordsPerInstruction, MaxBlockRecords + MaxRecordsPerInstruction);

}  // namespace

void TraceRingCheck() {
    SimTraceRec& t = SimTrace;
    const uint64_t size = t.ringMask + 1;
    if (size >= TraceRingSize) {
        t.ringCheckAt = ~0ull;   // as large as it grows
        return;
    }
    t.ringCheckAt = t.written + RingCheckStep;
    // The newest record that the records up to the next look may overwrite;
    // the records before it are older, and frames only grow.
    const uint64_t reach = t.written + RingCheckStep + RingCheckSlack;
    if (reach <= size || reach - size - 1 < HeldFrom()) return;
    const TraceRecord& newest = RecordAt(reach - size - 1);
    // (A record of the running blocks' frames counts from the frames
    // counted so far: it looks newer than it is, and the ring grows rather
    // than loses it.)
    if (Relative(newest.frame) + static_cast<int32_t>(MaxBlockOps) < OldestFrame) return;
    const uint64_t grown = size * 2;
    const uint64_t from = HeldFrom();
    if (grown <= t.ringCapacity) {
        // In place: record n moves from n & (size - 1) to n & (grown - 1),
        // which is the same place or the same place in the second half,
        // where nothing is held.
        for (uint64_t i = from; i < t.written; ++i)
            if (i & size) t.ring[(i & t.ringMask) + size] = t.ring[i & t.ringMask];
    } else {
        std::unique_ptr<TraceRecord[], SimTraceRec::RingFree> ring(NewRing(grown));
        for (uint64_t i = from; i < t.written; ++i) ring[i & (grown - 1)] = t.ring[i & t.ringMask];
        t.ring = std::move(ring);
        t.ringCapacity = grown;
    }
    t.ringMask = grown - 1;
    t.ringFrom = from;
    t.ringCheckAt = t.written;   // look again: it may need to grow further
}

void TraceSetRecording(bool on) {
    if (LazyLogging()) LazyNoteTraceSwitch(on);
    if (on && !SimTrace.recording) SimLazy.declined = false;
    if (on && !SimTrace.ring) {
        SimTrace.ring.reset(NewRing(TraceRingStartSize));
        SimTrace.ringCapacity = TraceRingStartSize;
        SimTrace.ringMask = TraceRingStartSize - 1;
        SimTrace.ringFrom = 0;
        SimTrace.ringCheckAt = 0;
    }
    if (on && !SimTrace.recording) {
        const TraceSettingsRec& s = SimTrace.settings;
        SimTrace.capturing = s.forceStart || !s.startEnabled;
        SimTrace.stopCountdown = -1;
        SimTrace.framesSinceOn = 0;
        SimTrace.writtenAtOn = SimTrace.written;
    }
    SimTrace.recording = on;
}

void TraceClear() {
    LazyDiscard();
    SimTrace.images.clear();
    ++SimTrace.imagesGeneration;
    SimTrace.recording = false;
    SimTrace.capturing = false;
    SimTrace.written = 0;
    // The ring's pages stay mapped for the next recording, which starts
    // with a small ring in them again.
    if (SimTrace.ring) SimTrace.ringMask = TraceRingStartSize - 1;
    SimTrace.ringFrom = 0;
    SimTrace.ringCheckAt = 0;
    SimTrace.frames = 0;
    SimTrace.framesSinceOn = 0;
    SimTrace.framedTime = ~0ull;
    SimTrace.fetchedTime = ~0ull;
    SimTrace.readPos = 0;
    SimTrace.readBlock = ~0ull;
    SimTrace.readOpen = false;
}

void TraceBlocksBegin(uint64_t time) {
    SimTraceRec& t = SimTrace;
    if (t.written >= t.ringCheckAt) TraceRingCheck();
    t.currentTime = time - 1;
    t.blockTime = time;
    // An instruction that stopped before it completed kept its frame: when
    // it runs again, it runs in that frame.
    t.frameBias = (t.framedTime == time ? t.frames - 1 : t.frames) - static_cast<uint32_t>(time);
    t.blocksFrom = t.written;
    t.cursor = &t.ring[t.written & t.ringMask];
    t.inBlocks = true;
}

void TraceBlocksEnd(uint32_t started) {
    SimTraceRec& t = SimTrace;
    t.inBlocks = false;
    t.currentTime = t.blockTime + started - 1;
    // The records from blocksFrom on; those that ran past the ring's end
    // belong at its start.
    TraceRecord* const from = &t.ring[t.blocksFrom & t.ringMask];
    const uint64_t count = static_cast<uint64_t>(t.cursor - from);
    const uint64_t end = (t.blocksFrom & t.ringMask) + count, size = t.ringMask + 1;
    if (end > size) std::copy(&t.ring[size], &t.ring[end], &t.ring[0]);
    t.written = t.blocksFrom + count;
    // The running block's record: the last block record, behind the data
    // records of its instructions.
    uint64_t open = count;
    while (open > 0 && t.ring[(t.blocksFrom + open - 1) & t.ringMask].type != TraceRecordBlock) --open;
    if (open == 0) return;
    TraceRecord& b = t.ring[(t.blocksFrom + open - 1) & t.ringMask];
    // The block ran up to the instruction that started last.
    b.data = static_cast<uint32_t>(t.currentTime + 1 - b.time);
    if (b.data == 0) {
        --t.written;   // nothing of it ran, and nothing was recorded after it
        return;
    }
    const uint32_t frames = static_cast<uint32_t>(t.currentTime) + t.frameBias + 1;
    t.framesSinceOn += frames - t.frames;
    t.frames = frames;
    t.framedTime = t.currentTime;
    t.fetchedTime = t.currentTime;
}

void TraceLoadSettings(const uint8_t* b17, const uint8_t* b67) {
    LazySettle();
    TraceSettingsRec& s = SimTrace.settings;
    s.notRealTime = SimGet16(b17 + 0) == 1;
    s.delay = SimGet16(b17 + 2) != 0;
    s.delayCount = SimGet32(b17 + 4);
    s.forceStart = SimGet16(b17 + 58) != 0;
    s.startEnabled = SimGet16(b17 + 60) != 0;
    s.startAddress = SimGet32(b17 + 64);
    s.stopEnabled = SimGet16(b17 + 72) != 0;
    s.stopAddress = SimGet32(b17 + 76);
    s.statusMask = SimGet32(b17 + 108);
    s.dataAll = (SimGet32(b17 + 124) & 0x70000000u) != 0;
    s.dataPoints = static_cast<uint8_t>(SimGet16(b17 + 142));
    for (int i = 0; i < 8; ++i) {
        const uint8_t* point = b67 + 192 + 12 * i;
        if (SimGet16(point) == 0) s.dataPoints &= static_cast<uint8_t>(~(1u << i));
        s.pointAddress[i] = SimGet32(point + 4);
        s.pointMask[i] = SimGet32(point + 8);
    }
}

uint32_t TraceRecordFetch(uint32_t pc, const SimInsn& insn, uint64_t time, const uint32_t* code) {
    SimTraceRec& t = SimTrace;
    const TraceSettingsRec& s = t.settings;
    t.currentTime = time;
    if (t.written >= t.ringCheckAt) [[unlikely]] TraceRingCheck();
    if (!t.capturing) {
        if (!(s.startEnabled && pc == s.startAddress)) return 0;
        t.capturing = true;
    }
    if (s.notRealTime && (t.framesSinceOn >= TraceFrameLimit ||
                          t.written - t.writtenAtOn + MaxRecordsPerInstruction > TraceRingSize)) {
        // Without real time the trace never overwrites itself: the run stops
        // before the instruction that would not fit.
        t.recording = false;
        return HVX_BS_TRACE_FULL;
    }
    if ((s.statusMask & StatusOpcode) || (s.statusMask & StatusBitOf(insn.op))) {
        TraceRecord r = NewRecord();
        uint32_t words[2];
        const SimPage* page = code ? nullptr : MemPageIfPresent(pc);
        if (code)
            std::memcpy(words, code, sizeof words);
        else if (page && (pc & SimPageMask) <= SimPageSize - sizeof words)
            std::memcpy(words, page->bytes + (pc & SimPageMask), sizeof words);
        else
            MemReadRaw(pc, words, sizeof words);
        r.address = pc;
        r.data = words[0];
        r.data2 = words[1];
        r.type = TraceFrameOpcode;
        r.size = insn.length;
        TracePut(r);
        t.fetchedTime = time;
    }
    if (t.stopCountdown < 0 && s.stopEnabled && pc == s.stopAddress) t.stopCountdown = s.delay ? s.delayCount : 0;
    else if (t.stopCountdown > 0) --t.stopCountdown;
    if (t.stopCountdown == 0) {
        // The stop condition ends the recording after this instruction; the
        // break status then reports the trace stopped.
        t.recording = false;
        t.stopCountdown = -1;
    }
    return 0;
}

void TraceRecordData(bool write, uint32_t address, uint32_t value, uint32_t size) {
    const TraceSettingsRec& s = SimTrace.settings;
    if (!SimTrace.capturing) return;
    uint8_t channel = TraceNoChannel;
    for (uint32_t i = 0; s.dataPoints && i < 8; ++i)
        if ((s.dataPoints >> i & 1) && ((address ^ s.pointAddress[i]) & ~s.pointMask[i]) == 0) {
            channel = static_cast<uint8_t>(i);
            break;
        }
    if (!s.dataAll && channel == TraceNoChannel) return;
    TraceRecord r = NewRecord();
    r.address = address;
    r.data = value;
    r.data2 = 0;
    r.type = static_cast<uint8_t>(write ? TraceFrameWrite : TraceFrameRead);
    r.size = static_cast<uint8_t>(size);
    r.channel = channel;
    TracePut(r);
}

int32_t TraceOpen(int32_t startFrame) {
    LazySettle();
    SimTrace.readOpen = false;
    const uint64_t oldest = SimTrace.written ? OldestIndex() : 0;
    if (oldest >= SimTrace.written) return HVX_TRACE_NODATA;
    // Opening outside the recorded range clamps to its oldest or newest frame.
    SeekFrame(oldest, std::clamp(startFrame, std::max(Relative(RecordAt(oldest).frame), OldestFrame), 0));
    SimTrace.readOpen = true;
    return 0;
}

int32_t TraceRead(HvxTraceFrame& frame) {
    LazySettle();
    if (!SimTrace.readOpen || SimTrace.written == 0) return HVX_TRACE_NODATA;
    const uint64_t oldest = OldestIndex();
    const uint64_t reading = SimTrace.readBlock != ~0ull ? SimTrace.readBlock : SimTrace.readPos;
    if (reading < oldest) SeekFrame(oldest, OldestFrame);  // overwritten meanwhile
    TraceRecord r;
    if (!NextRecord(r)) return HVX_TRACE_END;
    std::memset(&frame, 0, sizeof frame);
    frame.frameNumber = static_cast<uint32_t>(Relative(r.frame));
    frame.address = r.address;
    frame.frameType = r.type;
    frame.dataSize = r.size;
    frame.timeLow = static_cast<uint32_t>(r.time);
    frame.timeHigh = static_cast<uint32_t>(r.time >> 32) & 0xFF;
    if (r.type == TraceFrameOpcode) {
        frame.cycleKind = TraceCycleFetch;
        const uint32_t words[2] = {r.data, r.data2};
        for (int i = 0; i < 8; ++i) frame.raw[i] = static_cast<uint8_t>(words[i / 4] >> (8 * (i % 4)));
    } else {
        frame.cycleKind = TraceCycleData;
        frame.data = r.data;
        frame.width = r.size;
        frame.dataChannel = r.channel;
    }
    return 0;
}
