// Helpers of the simulator tests: a connection opened in deterministic mode
// and short forms of the library calls.
#ifndef DELVARO_TESTS_PLATFORM_SIMFIXTURE_H
#define DELVARO_TESTS_PLATFORM_SIMFIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/emulator/hvx.h"

// Gives each test its own connection handle, opened in SetUp and closed in TearDown, which the
// helpers pass to the library calls. SetUp selects step mode, where a started run moves on only
// when the target is polled, so Running() and BreakStatus() also drive the program. Memory,
// register and break helpers act directly on the handle, while Symbol() goes through the text
// commands.
class SimTest : public ::testing::Test {
protected:
    void SetUp() override {
        HvxOpenParams params{};
        params.version = 1;
        ASSERT_EQ(HvxSetIFNo(0), 0);
        h = HvxOpen(&params);
        ASSERT_NE(h, 0u);
        ASSERT_EQ(Command("mode step 100000"), "mode step 100000");
    }
    void TearDown() override { HvxClose(h); }

    // The text follows the command byte and the reply is read from the same place, so text and its
    // terminator must fit in HVX_COMMAND_BUFFER_SIZE - 1 bytes.
    std::string Command(const std::string& text) {
        std::vector<uint8_t> buffer(HVX_COMMAND_BUFFER_SIZE, 0);
        buffer[0] = HVX_CMD_TEXT;
        std::memcpy(buffer.data() + 1, text.c_str(), text.size() + 1);
        EXPECT_EQ(HvxCommand(h, buffer.data(), 1), 0);
        return reinterpret_cast<const char*>(buffer.data() + 1);
    }

    // count is in bytes whatever the width: three halfwords are written with count 6 and width 2.
    int32_t Write(uint32_t address, const void* data, uint32_t count, uint16_t width = 1) {
        HvxMemDesc d{width, 0, address};
        return HvxWriteMemory(h, &d, count, data);
    }
    int32_t Read(uint32_t address, void* data, uint32_t count, uint16_t width = 1) {
        HvxMemDesc d{width, 0, address};
        return HvxReadMemory(h, &d, count, data);
    }
    // A failed ASSERT here leaves only this helper; the calling test goes on.
    void WriteWord(uint32_t address, uint32_t value) { ASSERT_EQ(Write(address, &value, 4, 4), 0); }
    uint32_t ReadWord(uint32_t address) {
        uint32_t v = 0;
        EXPECT_EQ(Read(address, &v, 4, 4), 0);
        return v;
    }
    void WriteCode(uint32_t address, const std::vector<uint16_t>& halfwords) {
        ASSERT_EQ(Write(address, halfwords.data(), static_cast<uint32_t>(halfwords.size() * 2), 2), 0);
    }

    uint32_t Reg(int32_t number) {
        uint32_t v = 0;
        EXPECT_EQ(HvxGetReg(h, number, &v), 0);
        return v;
    }
    void SetReg(int32_t number, uint32_t value) { ASSERT_EQ(HvxSetReg(h, number, value), 0); }

    int32_t SetBreak(uint32_t address) {
        HvxBreakParam p{0, 0, address};
        return HvxSetBreakpoint(h, &p);
    }
    int32_t RemoveBreak(uint32_t address) {
        HvxBreakParam p{0, 0, address};
        return HvxRemoveBreakPoint(h, &p);
    }
    uint32_t BreakStatus() {
        uint32_t s = 0;
        EXPECT_EQ(HvxGetBreakStatus(h, &s), 0);
        return s;
    }
    bool Running() {
        HvxStatusBlock s{};
        EXPECT_EQ(HvxInfo(h, &s), 0);
        return (s.state & HVX_ST_RUNNING) != 0;
    }
    // Runs from the PC until the target stops (at most polls status polls).
    bool RunToStop(int polls = 10000) {
        // In SetUp's mode the default 10000 polls of 100000 instructions allow up to 1000000000
        // instructions.
        EXPECT_EQ(HvxRun(h), 0);
        for (int i = 0; i < polls; ++i)
            if (!Running()) return true;
        return false;
    }
    uint32_t Symbol(const std::string& name) {
        const std::string reply = Command("sym " + name);
        // rfind from position 0 can match only at the start, making this a prefix check.
        EXPECT_EQ(reply.rfind("0x", 0), 0u) << reply;
        return static_cast<uint32_t>(std::stoul(reply, nullptr, 16));
    }

    uint32_t h = 0;
};

#endif
