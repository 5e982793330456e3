// Trace settings: the trace address (TRG), the trace conditions (TRC) and the
// trace environment (TENV), three settings procedures over the emulator's
// trace set-up block (17) and trace address block (67).
#pragma once
#include <cstdint>

#include "target/optionitems.h"

constexpr uint32_t TraceSetupBlockId = 17;
constexpr uint32_t TraceSetupBlockSize = 160;
constexpr uint32_t TraceAddressBlockId = 67;
constexpr uint32_t TraceAddressBlockSize = 484;
constexpr int DataTracePoints = 8;
constexpr uint16_t AnyAsid = 0xFFFF;

// Offsets in block 17.
enum TraceSetupField : uint16_t {
    TsMode = 0, TsDelayFlag = 2, TsDelayCount = 4, TsSubSwitchAnd = 12, TsOnce = 14, TsPipelineHold = 16,
    TsNonBranch = 18, TsNonBranchMax = 20, TsSuspend = 22, TsResume = 24, TsForceStartSwitches = 26,
    TsSectionDelays = 28, TsDataWidth = 34, TsClock = 36, TsForceStart = 58, TsStartEnabled = 60,
    TsStartAsid = 62, TsStartAddress = 64, TsStopEnabled = 72, TsStopAsid = 74, TsStopAddress = 76,
    TsStatusMask = 108, TsMask112 = 112, TsMask116 = 116, TsMask120 = 120, TsMask124 = 124, TsMask128 = 128,
    TsMask132 = 132, TsMask136 = 136, TsExtTrigger = 140, TsDataTraceEnable = 142, TsStartFlags = 144,
    TsStopFlags = 146, TsQualify = 148,
};
// Offsets in block 67: the trace address record, then the data trace points.
constexpr uint16_t TaTraceAddress = 0;
constexpr uint16_t TaDataPoints = 192;
constexpr uint16_t TaRecordSize = 12;   // u16 enabled, u16 ASID, u32 address, u32 mask

// One 12-byte address record of block 67.
struct TraceAddressRec {
    uint16_t Enabled;
    uint16_t Asid;
    uint32_t Address;
    uint32_t Mask;
};

struct TraceSettingsStateRec {
    uint8_t CondBlock[TraceSetupBlockSize];   // the copy the trace conditions edit
    uint8_t EnvBlock[TraceSetupBlockSize];    // the copy the trace environment edits
    uint8_t AddrBlock[TraceAddressBlockSize];
    uint8_t AddrSetup[TraceSetupBlockSize];   // the trace address procedure's copy of block 17
    // TRG
    uint16_t DataTraceEnable[DataTracePoints];   // bit n of +142: data trace point n + 1
    TraceAddressRec Work;                        // the record being edited
    uint16_t WorkDataTrace;
    int16_t Selected;                            // -1 the trace address, 0-7 a data trace point
    // TRC
    uint16_t DataTraceFlags;   // bit 0 DTALL, 1 DTTRC, 2 EVAP, 3 EVAR, 4 EVEP, 5 EVER
    uint16_t AddressTarget;    // the address record "ASID" applies to: 0 start, 1 stop
    // TENV
    uint16_t ForceSection, ForceQualify, OffDelay, OnDelay;
};
extern TraceSettingsStateRec TraceSettingsState;

uint32_t TraceAddressSettings(void* dialog, uint32_t controlId, uint16_t mode, int32_t value);
uint32_t TraceConditionSettings(void* dialog, uint32_t controlId, uint16_t mode, int32_t value);
uint32_t TraceEnvironmentSettings(void* dialog, uint32_t controlId, uint16_t mode, int32_t value);

// The commands: TRG, TRC and TENV.
void CmdTRG();
void CmdTRC();
void CmdTENV();

// Start-up state of the trace settings.
void ResetTraceSettings();
