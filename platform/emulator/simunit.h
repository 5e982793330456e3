// The simulated emulator unit as the library presents it: the connection,
// the data blocks, the environment, injected faults, the call log and the
// simulator's own command text.
#ifndef DELVARO_PLATFORM_EMULATOR_SIMUNIT_H
#define DELVARO_PLATFORM_EMULATOR_SIMUNIT_H

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/emulator/hvx.h"

constexpr uint32_t SimHandle = 1;
constexpr uint16_t SimChipCode = 120;  // selects the generic V850E2 I/O definitions
constexpr uint32_t MaxExecutionBreaks = 256;
constexpr uint32_t RomAreaCount = 8;

struct SimUnitRec {
    bool open = false;
    uint32_t interfaceNumber = 0;

    std::map<uint32_t, std::vector<uint8_t>> blocks;  // by block id, each at its size
    std::array<std::array<uint8_t, HVX_BLOCK_ROM_AREA_SIZE>, RomAreaCount + 1> romAreas{};
    HvxUnitInfo unitInfo{};
    HvxEnvBlock env{};

    // Flash writer settings (the flash writer itself acts on blocks 22-26).
    uint32_t flashSectorSize = 0;  // 0: the device layouts' own geometry
    uint32_t flashBusyPolls = 0;

    // Injected faults.
    bool faultOpen = false;        // the next HvxOpen fails
    bool faultPower = false;       // HvxInfo reports a power failure
    bool faultFlashDevice = false; // flash operations fail
    bool faultRefuseBreak = false; // HvxSetBreakpoint is refused
    int64_t lostAfter = -1;        // calls left before the target is lost
    bool lost = false;

    std::FILE* log = nullptr;
    std::string logPath;
};

extern SimUnitRec SimUnit;

// The version text (HvxCommand with 0x0D, and "ver").
const char* SimVersionText();

// Runs one command of the simulator's command text and gives its reply.
// Called with the call lock held.
std::string RunSimCommand(const std::string& text);

// Applies HVXSIM_MODE and HVXSIM_LOG (read when the connection opens).
void ApplySimEnvironment();

// Starts or ends the call log.
bool OpenCallLog(const std::string& path);
void CloseCallLog();

#endif
