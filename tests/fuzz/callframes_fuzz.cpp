// The reader of ".debug_frame" (the compiler's call-frame information) over
// the input, then the rules at the start, the middle and the end of every
// function it covers and at PCs of the input's choosing.
#include "fuzzinput.h"
#include "proginfo/callframes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzzinput::Parts parts(data, size, 2);
    struct Bytes {
        const uint8_t* Data;
        uint32_t Size;
    };
    ResetCallFrames();
    const Bytes frames = parts.Part<Bytes>(0);
    ReadCallFramesFrom(frames.Data, frames.Size);
    CallFrameRow row{};
    for (const CallFrameFde& f : std::vector<CallFrameFde>(CallFrames.Fdes)) {
        CallFrameRowAt(f.Start, row);
        CallFrameRowAt(f.Start + (f.End - f.Start) / 2, row);
        CallFrameRowAt(f.End - 1, row);
    }
    const Bytes pcs = parts.Part<Bytes>(1);
    for (uint32_t i = 0; i + 4 <= pcs.Size; i += 4) {
        const uint32_t pc = pcs.Data[i] | pcs.Data[i + 1] << 8 | static_cast<uint32_t>(pcs.Data[i + 2]) << 16 |
                            static_cast<uint32_t>(pcs.Data[i + 3]) << 24;
        CallFrameRowAt(pc, row);
    }
    // A second program's rules beside the first's.
    ReadCallFramesFrom(frames.Data, frames.Size);
    if (!CallFrames.Fdes.empty()) CallFrameRowAt(CallFrames.Fdes.back().Start, row);
    return 0;
}
