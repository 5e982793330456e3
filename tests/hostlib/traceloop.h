// A one-instruction loop (br .) in the simulated target for the tests of the
// trace: placed with the PC on it, then stepped while the trace records.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/emulator/hvx.h"
#include "target/calllayer.h"

constexpr uint32_t TraceLoopAddress = 0x2000;

// The loop in the target's memory and the PC on it.
inline void PlaceOneInstructionLoop() {
    const uint8_t loop[] = {0x85, 0x05};   // br .
    HvxMemDesc d{1, 0, TraceLoopAddress};
    ASSERT_EQ(HvxWriteMemory(HvxHandle, &d, sizeof loop, loop), 0);
    ASSERT_EQ(HvxSetReg(HvxHandle, HVX_REG_PC, TraceLoopAddress), 0);
}

// The target runs `steps` instructions.
inline void StepTarget(int steps) {
    for (int i = 0; i < steps; ++i) ASSERT_EQ(HvxStep(HvxHandle), HVX_STEPPED);
}
