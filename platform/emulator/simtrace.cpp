// Trace ring and its reader.
#include "platform/emulator/simtrace.h"

#include <cstring>

#include "platform/emulator/simcpu.h"
#include "platform/emulator/simmemory.h"

SimTraceRec SimTrace;

namespace {

HvxTraceFrame &NewRecord() {
    HvxTraceFrame &f = SimTrace.ring[SimTrace.written % TraceRingSize];
    ++SimTrace.written;
    std::memset(&f, 0, sizeof f);
    const uint64_t time = SimCpu.cycles;
    f.timeLow = static_cast<uint32_t>(time);
    f.timeHigh = static_cast<uint32_t>(time >> 32) & 0xFF;
    return f;
}

uint64_t OldestIndex() {
    return SimTrace.written > TraceRingSize ? SimTrace.written - TraceRingSize : 0;
}

// Records hold the absolute instruction number; reading turns it into the
// number relative to the newest instruction.
int32_t RelativeFrame(uint32_t absolute) {
    return static_cast<int32_t>(absolute - static_cast<uint32_t>(SimTrace.instructions - 1));
}

}  // namespace

void TraceSetRecording(bool on) {
    if (on && SimTrace.ring.empty()) SimTrace.ring.resize(TraceRingSize);
    SimTrace.recording = on;
}

void TraceClear() {
    SimTrace.recording = false;
    SimTrace.written = 0;
    SimTrace.instructions = 0;
    SimTrace.readPos = 0;
    SimTrace.readOpen = false;
}

void TraceRecordFetch(uint32_t pc, const SimInsn &insn) {
    HvxTraceFrame &f = NewRecord();
    f.frameNumber = static_cast<uint32_t>(SimTrace.instructions++);
    f.address = pc;
    f.frameType = TraceFrameOpcode;
    f.cycleKind = TraceCycleFetch;
    uint16_t h[4];
    MemReadRaw(pc, h, sizeof h);
    std::memcpy(f.raw, h, sizeof h);
    f.dataSize = insn.length;
}

void TraceRecordData(bool write, uint32_t address, uint32_t value, uint32_t size) {
    HvxTraceFrame &f = NewRecord();
    f.frameNumber = static_cast<uint32_t>(SimTrace.instructions - 1);
    f.address = address;
    f.data = value;
    f.frameType = write ? TraceFrameWrite : TraceFrameRead;
    f.dataSize = static_cast<uint16_t>(size);
    f.width = static_cast<uint16_t>(size);
}

int32_t TraceOpen(int32_t startFrame) {
    SimTrace.readOpen = false;
    if (SimTrace.written == 0) return HVX_TRACE_NODATA;
    const uint64_t oldest = OldestIndex();
    const int32_t first = RelativeFrame(SimTrace.ring[oldest % TraceRingSize].frameNumber);
    // Opening outside the recorded range clamps to its oldest or newest frame.
    if (startFrame < first) startFrame = first;
    if (startFrame > 0) startFrame = 0;
    uint64_t pos = oldest;
    while (pos < SimTrace.written &&
           RelativeFrame(SimTrace.ring[pos % TraceRingSize].frameNumber) < startFrame)
        ++pos;
    SimTrace.readPos = pos;
    SimTrace.readOpen = true;
    return 0;
}

int32_t TraceRead(HvxTraceFrame &frame) {
    if (!SimTrace.readOpen || SimTrace.written == 0) return HVX_TRACE_NODATA;
    if (SimTrace.readPos < OldestIndex()) SimTrace.readPos = OldestIndex();  // overwritten meanwhile
    if (SimTrace.readPos >= SimTrace.written) return HVX_TRACE_END;
    frame = SimTrace.ring[SimTrace.readPos % TraceRingSize];
    frame.frameNumber = static_cast<uint32_t>(RelativeFrame(frame.frameNumber));
    ++SimTrace.readPos;
    return 0;
}
