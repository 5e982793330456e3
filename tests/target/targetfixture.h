// Helpers of the target-layer tests: a fresh connection to the simulated unit
// in deterministic mode with its call log on, a clock that advances by itself,
// a looping program, and the run state put back between tests.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/hosthooks.h"
#include "base/report.h"
#include "base/syslayer.h"
#include "core/argparse.h"
#include "core/guiprotocol.h"
#include "hostlib/corehost.h"
#include "target/calllayer.h"
#include "target/flashareas.h"
#include "target/flashbuffer.h"
#include "target/memaccess.h"
#include "target/runcontrol.h"
#include "target/stopwatchdog.h"
#include "target/targetinit.h"

namespace fs = std::filesystem;

// Every call of the clock moves it on by 10 ms.
inline uint32_t FakeNow = 1;
inline uint32_t AdvancingClock() { return FakeNow += 10; }

// "br ." at the address: a program that runs until it is stopped.
constexpr uint32_t LoopAddress = 0x2000;
constexpr uint16_t BranchToSelf = 0x0585;

class TargetTest : public ::testing::Test {
protected:
    void SetUp() override {
        HostReset();
        dir = fs::temp_directory_path() / ("delvaro_target_" + std::to_string(getpid()));
        fs::create_directories(dir);
        log = dir / "calls.log";
        // A fresh unit: deterministic, logging every call.
        TgtClose();
        setenv("HVXSIM_MODE", "step:1000", 1);
        setenv("HVXSIM_LOG", log.c_str(), 1);
        StartupCommandBuffer[0] = 0;
        ASSERT_EQ(TgtOpen(), 0);
        unsetenv("HVXSIM_LOG");
        unsetenv("HVXSIM_MODE");
        TgtInit(0);
        AccessibleRangeMap = AccessibleRangeMapRec{};
        TargetCaps = TargetCapsRec{};
        AccessErrorCode = 0;
        ArgParseState.ErrorFlag = 0;
        ArgParseState.Radix = 16;
        InvalidateTargetByteCache();
        FakeNow = 1;
        HostHooks.Ticks = AdvancingClock;
        HangWatch = {0, 1000};
        CoreErrorCode = 0;
        StatusWord = 0;
        HvxErrorText[0] = 0;
    }
    void TearDown() override {
        HostShutdown();
        TgtClose();
        HostHooks.Ticks = nullptr;
        TargetRunState = 0;
        TargetStarted = 0;
        RunControl = RunControlRec{};
        // A started core has sent its flash areas to the unit and set up the
        // sector buffer; the next test's configuration must be read afresh.
        FlashBufFree();
        FlashTableSent = 0;
        ConfigFilePath[0] = 0;
        fs::remove_all(dir);
    }

    void WriteBytes(uint32_t address, const std::vector<uint8_t>& bytes) {
        HvxMemDesc d{1, 0, address};
        ASSERT_EQ(HvxWriteMemory(HvxHandle, &d, static_cast<uint32_t>(bytes.size()), bytes.data()), 0);
    }
    std::vector<uint8_t> ReadBytes(uint32_t address, uint32_t count) {
        std::vector<uint8_t> bytes(count);
        HvxMemDesc d{1, 0, address};
        EXPECT_EQ(HvxReadMemory(HvxHandle, &d, count, bytes.data()), 0);
        return bytes;
    }
    // The looping program, with the PC at it.
    void LoadLoop() {
        WriteBytes(LoopAddress, {BranchToSelf & 0xFF, BranchToSelf >> 8});
        ASSERT_EQ(HvxSetReg(HvxHandle, HVX_REG_PC, LoopAddress), 0);
        TgtReloadRegisters();
    }
    // The lines of the call log written since the last call.
    std::vector<std::string> NewLogLines() {
        std::ifstream in(log);
        std::vector<std::string> lines;
        size_t n = 0;
        for (std::string line; std::getline(in, line); ++n)
            if (n >= logSeen) lines.push_back(line);
        logSeen = n;
        return lines;
    }
    static int Count(const std::vector<std::string>& lines, const std::string& text) {
        int n = 0;
        for (const std::string& line : lines) n += line.find(text) != std::string::npos;
        return n;
    }

    fs::path dir, log;
    size_t logSeen = 0;
};
