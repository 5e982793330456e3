// Trace ring, its recording conditions and its reader.
#include "platform/emulator/simtrace.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/emulator/simmemory.h"

SimTraceRec SimTrace;

namespace {

uint16_t Get16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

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
    r.reserved = 0;
    return r;
}

// Frame number relative to the newest frame.
int32_t Relative(uint32_t frame) { return static_cast<int32_t>(frame - (SimTrace.frames - 1)); }

// Index of the oldest record that still counts: inside the ring and inside
// the frame limit. Records are in frame order, so a binary search finds it.
uint64_t OldestIndex() {
    uint64_t lo = SimTrace.written > TraceRingSize ? SimTrace.written - TraceRingSize : 0;
    uint64_t hi = SimTrace.written;
    while (lo < hi) {
        const uint64_t mid = lo + (hi - lo) / 2;
        if (Relative(SimTrace.ring[mid % TraceRingSize].frame) <= -static_cast<int32_t>(TraceFrameLimit))
            lo = mid + 1;
        else
            hi = mid;
    }
    // A frame whose first records were overwritten is dropped as a whole.
    if (lo > 0 && lo < SimTrace.written &&
        SimTrace.ring[(lo - 1) % TraceRingSize].frame == SimTrace.ring[lo % TraceRingSize].frame) {
        const uint32_t partial = SimTrace.ring[lo % TraceRingSize].frame;
        while (lo < SimTrace.written && SimTrace.ring[lo % TraceRingSize].frame == partial) ++lo;
    }
    return lo;
}

// The first record at or after from whose frame is at least frame.
uint64_t FindFrame(uint64_t from, int32_t frame) {
    uint64_t lo = from, hi = SimTrace.written;
    while (lo < hi) {
        const uint64_t mid = lo + (hi - lo) / 2;
        if (Relative(SimTrace.ring[mid % TraceRingSize].frame) < frame)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

}  // namespace

void SimTraceRec::RingFree::operator()(TraceRecord *ring) const { std::free(ring); }

namespace {

constexpr size_t LargePage = size_t{2} << 20;
constexpr size_t RingBytes = sizeof(TraceRecord) * TraceRingSize;
static_assert(RingBytes % LargePage == 0, "the ring fills whole large pages");

TraceRecord *NewRing() {
    void *ring = std::aligned_alloc(LargePage, RingBytes);
    if (!ring) throw std::bad_alloc();
    madvise(ring, RingBytes, MADV_HUGEPAGE);  // a hint: without large pages the ring works the same
    return static_cast<TraceRecord *>(ring);
}

}  // namespace

void TraceSetRecording(bool on) {
    if (on && !SimTrace.ring) SimTrace.ring.reset(NewRing());
    if (on && !SimTrace.recording) {
        const TraceSettingsRec &s = SimTrace.settings;
        SimTrace.capturing = s.forceStart || !s.startEnabled;
        SimTrace.stopCountdown = -1;
        SimTrace.framesSinceOn = 0;
        SimTrace.writtenAtOn = SimTrace.written;
    }
    SimTrace.recording = on;
}

void TraceClear() {
    SimTrace.recording = false;
    SimTrace.capturing = false;
    SimTrace.written = 0;
    SimTrace.frames = 0;
    SimTrace.framesSinceOn = 0;
    SimTrace.framedTime = ~0ull;
    SimTrace.readPos = 0;
    SimTrace.readOpen = false;
}

void TraceLoadSettings(const uint8_t *b17, const uint8_t *b67) {
    TraceSettingsRec &s = SimTrace.settings;
    s.notRealTime = Get16(b17 + 0) == 1;
    s.delay = Get16(b17 + 2) != 0;
    s.delayCount = Get32(b17 + 4);
    s.forceStart = Get16(b17 + 58) != 0;
    s.startEnabled = Get16(b17 + 60) != 0;
    s.startAddress = Get32(b17 + 64);
    s.stopEnabled = Get16(b17 + 72) != 0;
    s.stopAddress = Get32(b17 + 76);
    s.statusMask = Get32(b17 + 108);
    s.dataAll = (Get32(b17 + 124) & 0x70000000u) != 0;
    s.dataPoints = static_cast<uint8_t>(Get16(b17 + 142));
    for (int i = 0; i < 8; ++i) {
        const uint8_t *point = b67 + 192 + 12 * i;
        if (Get16(point) == 0) s.dataPoints &= static_cast<uint8_t>(~(1u << i));
        s.pointAddress[i] = Get32(point + 4);
        s.pointMask[i] = Get32(point + 8);
    }
}

uint32_t TraceRecordFetch(uint32_t pc, const SimInsn &insn, uint64_t time, const uint32_t *code) {
    SimTraceRec &t = SimTrace;
    const TraceSettingsRec &s = t.settings;
    t.currentTime = time;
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
        const SimPage *page = code ? nullptr : MemPageIfPresent(pc);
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
    const TraceSettingsRec &s = SimTrace.settings;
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
    SimTrace.readOpen = false;
    const uint64_t oldest = SimTrace.written ? OldestIndex() : 0;
    if (oldest >= SimTrace.written) return HVX_TRACE_NODATA;
    const int32_t first = Relative(SimTrace.ring[oldest % TraceRingSize].frame);
    // Opening outside the recorded range clamps to its oldest or newest frame.
    if (startFrame < first) startFrame = first;
    if (startFrame > 0) startFrame = 0;
    SimTrace.readPos = FindFrame(oldest, startFrame);
    SimTrace.readOpen = true;
    return 0;
}

int32_t TraceRead(HvxTraceFrame &frame) {
    if (!SimTrace.readOpen || SimTrace.written == 0) return HVX_TRACE_NODATA;
    const uint64_t oldest = OldestIndex();
    if (SimTrace.readPos < oldest) SimTrace.readPos = oldest;  // overwritten meanwhile
    if (SimTrace.readPos >= SimTrace.written) return HVX_TRACE_END;
    const TraceRecord &r = SimTrace.ring[SimTrace.readPos % TraceRingSize];
    ++SimTrace.readPos;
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
