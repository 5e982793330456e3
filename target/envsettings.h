// CPU environment and emulation ROM settings: two settings procedures over
// the emulator unit's environment block (automatic run, verify mode, JTAG
// clock, masks of the target's signals) and its emulation ROM areas (block
// 55), with the ROM probe information (block 54) kept on the host.
// The host copies are read whole before a change and written whole after it;
// bytes without a named field go back as the unit returned them.
#pragma once
#include <cstdint>

#include "platform/emulator/hvx.h"
#include "target/optionitems.h"

// Offsets in the 56-byte environment block.
enum EnvField : uint16_t {
    EnvAutoRun = 0, EnvJtagClock = 2, EnvNmiMask = 4, EnvCnmiMask = 6, EnvReset = 8, EnvHldrq = 10,
    EnvStopz = 12, EnvWaitz = 14, EnvVsbMask = 16, EnvCombo = 22, EnvVerify = 32,
};
constexpr uint32_t EnvBlockSize = 56;

// Block 54: the ROM probes.
constexpr uint32_t RomInfoBlockId = 54;
constexpr uint32_t RomInfoBlockSize = 84;
constexpr uint16_t RomInfoProbeCount = 0;
constexpr uint16_t RomInfoSizeCodes = 36;   // one u16 per probe
constexpr uint16_t RomInfoFlags = 68;       // one u16 per probe: bit 7 extended, bit 6 the 2K variant
constexpr int RomProbeMax = 8;              // the block has room for eight flags words

// Block 55: one emulation ROM area.
constexpr uint32_t RomAreaBlockId = 55;
constexpr uint32_t RomAreaBlockSize = 52;
enum RomAreaField : uint16_t {
    RaArea = 0, RaCleared = 12, RaStart = 16, RaLength = 24, RaSizeCode = 28, RaWidth = 30, RaBusSize = 32,
};
constexpr uint16_t RomWidthMask = 0x3F;
constexpr uint16_t RomWriteEnableBit = 0x40;
constexpr int RomAreaMax = 8;

struct EnvSettingsRec {
    HvxUnitInfo Unit;                       // as returned with the environment
    HvxEnvBlock Env;                        // the copy ENV edits
    uint8_t RomInfo[RomInfoBlockSize];      // block 54
    uint32_t RomInfoConnection;             // the handle block 54 was read for, 0 none
    uint8_t RomArea[RomAreaBlockSize];      // block 55 of the area being edited
    uint32_t WorkLength;                    // the length while the items edit the area
    uint16_t WorkWriteEnable;               // bit 6 of +30 while the items edit the area
    uint16_t Area;                          // 1..8
    // The dialog: the length's check box and the length it gives back when
    // checked again; whether the dialog is open.
    uint32_t EnteredLength;
    uint16_t LengthEnabled;
    uint16_t InDialog;
};
extern EnvSettingsRec EnvSettings;

// The dialog resources of the two procedures.
constexpr uint16_t EnvDialogResource = 134;
constexpr uint16_t RomDialogResource = 137;
constexpr uint16_t RomAreaControl = 120;
constexpr uint16_t RomLengthCheckControl = 121;

// Reads block 54 (at connection; the procedures read it themselves when the
// connection changed since). False when the unit refused it.
bool InitEnvironmentSettings();
// The number of ROM probes, at most RomProbeMax.
int RomProbeCount();

uint32_t CpuEnvironmentSettings(void* dialog, uint32_t controlId, uint16_t mode, int32_t value);
uint32_t EmulationRomSettings(void* dialog, uint32_t controlId, uint16_t mode, int32_t value);

// The commands ENV and ROM.
void CmdENV();
void CmdROM();

// Start-up state: nothing read from the unit.
void ResetEnvSettings();
