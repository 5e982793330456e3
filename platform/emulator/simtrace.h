// Trace memory of the simulator: while recording is on, every executed
// instruction leaves a fetch record and every load and store a data record,
// in the 80-byte frame layout of the library, in a ring of 256K records.
// All records of one instruction share its frame number; frame numbers as
// read count back from the newest instruction, which is frame 0.
#ifndef DELVARO_PLATFORM_EMULATOR_SIMTRACE_H
#define DELVARO_PLATFORM_EMULATOR_SIMTRACE_H

#include <cstdint>
#include <vector>

#include "platform/emulator/hvx.h"
#include "platform/emulator/simdecode.h"

constexpr uint32_t TraceRingSize = 256 * 1024;

// Frame types and cycle kinds of the records written here.
enum : uint16_t { TraceFrameWrite = 12, TraceFrameRead = 13, TraceFrameOpcode = 16 };
enum : uint16_t { TraceCycleFetch = 5 };

struct SimTraceRec {
    bool recording = false;
    std::vector<HvxTraceFrame> ring;  // allocated when recording first starts
    uint64_t written = 0;             // records written in all
    uint64_t instructions = 0;        // fetch records written in all
    uint64_t readPos = 0;             // absolute index of the next record to read
    bool readOpen = false;
};

extern SimTraceRec SimTrace;

void TraceSetRecording(bool on);
void TraceClear();
void TraceRecordFetch(uint32_t pc, const SimInsn &insn);
void TraceRecordData(bool write, uint32_t address, uint32_t value, uint32_t size);

// HvxOpenTraceEx2 / HvxReadTraceEx2: result 0, HVX_TRACE_NODATA or HVX_TRACE_END.
int32_t TraceOpen(int32_t startFrame);
int32_t TraceRead(HvxTraceFrame &frame);

#endif
