// Hardware settings of the emulator unit: the access break points ABP1..ABP4
// (block 68), the event conditions and sequencer (block 19) and the event
// points EVI/EVA (block 18). Each function is one settings procedure that
// serves its command (BH, EV, EP), its dialog, its listing, the break
// window's lines and the clear and query operations, chosen by the mode.
// The host keeps a copy of each block: the whole block is read before a
// change and written whole after it; bytes without a named field go back
// as the unit returned them.
#pragma once
#include <cstdint>

#include "target/optionitems.h"

// Block 68, one access break point (24 bytes in the block).
struct AbpRecord {
    uint16_t Kind;        // 0 none, 1 IE, 2 DR, 3 DW, 4 DA (while editing: 1 enabled, 0 disabled)
    uint16_t Asid;        // 65535 any
    uint32_t Address;
    uint32_t AddressMask;
    uint16_t Size;        // 1, 2, 4, 65535 any
    uint32_t Data;
    uint32_t DataMask;
    uint16_t Invert;      // 0 none, 1 address, 2 data, 3 both
};
constexpr int AbpCount = 4;
constexpr uint32_t AbpBlockSize = 1212;
constexpr uint32_t AbpRecordOffset = 48;
constexpr uint32_t AbpRecordSize = 24;

struct AbpSettingsRec {
    uint8_t Block[AbpBlockSize];   // the host copy as last read or written
    uint16_t PairMode[2];          // ABP1/2, ABP3/4: 0 OR, 1 SEQUENTIAL, 2 AND
    AbpRecord Abp[AbpCount];
    uint16_t HeldKind[AbpCount];   // the kinds while Abp[].Kind means enabled
    uint16_t Editing;              // 1 while Abp[].Kind means enabled / disabled
    uint16_t Read;                 // 1 after the first read of the block
    uint16_t PairSelect;           // the dialog's pair: 0 ABP1/2, 1 ABP3/4
    int16_t Selected;              // the ABP the command edits (0..3), -1 none
    uint16_t WorkEnabled;
    uint16_t WorkKind;
    AbpRecord Work;                // the record the command's items edit
};
extern AbpSettingsRec AbpSettingsState;

// Block 19, one event condition (20 bytes in the block).
struct EventCondRecord {
    uint16_t EviMask, EviRangeMask, EvaMask, EvaRangeMask;
    uint16_t Seq, Exin;
};
constexpr int EventCondCount = 11;   // break .. trigger point
constexpr uint32_t EventCondBlockSize = 326;
constexpr uint32_t EventCondRecordSize = 20;

struct EventSettingsRec {
    uint8_t Block[EventCondBlockSize];
    EventCondRecord Cond[EventCondCount];
    uint16_t Reload;          // 0/1
    uint16_t Switch;          // 0 SW1-SW4 .. 3 SW4
    uint16_t PassCount;
    uint16_t Read;
    int16_t Selected;         // the record the command's flag items point at, -1 none
};
extern EventSettingsRec EventSettingsState;

// Block 18, one event point (34 bytes in the block).
struct EventPointRecord {
    uint16_t Enabled;
    uint32_t Address;
    uint16_t Asid;            // 65535 any
    uint16_t Compare;         // 0 EQ, 1 LT, 2 GT, 3 ON, 4 NE, 5 GE, 6 LE
    uint16_t AccessKind;      // EVA: 1 read, 2 write, 3 access
    uint32_t MaskOrData;      // EVI address mask, EVA data
    uint32_t DataMask;        // EVA
    uint16_t DataCompare;     // EVA: 0 match, 1 mismatch
    uint16_t Size;            // EVA: 65535 all, 1, 2, 4
    uint16_t Exin;
};
constexpr int EviSlots = 16;
constexpr int EvaSlots = 8;
constexpr uint32_t EventPointBlockSize = 1088;
constexpr uint32_t EventPointRecordSize = 34;
constexpr uint32_t EvaRecordOffset = 544;

struct EventPointSettingsRec {
    uint8_t Block[EventPointBlockSize];
    EventPointRecord Evi[EviSlots];
    EventPointRecord Eva[EvaSlots];
    uint16_t Read;
    int16_t Selected;         // 0..15 EVI, 16..23 EVA, -1 none
};
extern EventPointSettingsRec EventPointSettingsState;

// The unit's event-point counts (block 20 when the unit reports them).
struct HardwareSettingsRec {
    uint32_t EviCount;        // default 8
    uint32_t EvaCount;        // default 6
    uint8_t EventRecords[2][54];
    uint32_t Connection;      // the handle the counts were taken for, 0 none
};
extern HardwareSettingsRec HardwareSettings;
// The settings records as at start (nothing read from a unit yet).
void ResetHardwareSettings();

// The option dialog of the windowed shell is the host's RunOptionDialog hook
// (base/hosthooks.h); a host without it gets a status message and the dialog
// mode answers 0, changing nothing.
using OptionDialogRunner = int (*)(void* parent, uint16_t resource, uint32_t count, OptionItem* table,
                                   SettingsProc proc);

// At connection: the event records cleared, the event counts (8 and 6, or
// block 20 when the unit's capability flags have bit 1), the first-read
// flags of the procedures reset.
void InitHardwareSettings();

uint32_t AbpSettings(void* dialog, uint32_t controlId, uint16_t mode, int32_t value);
uint32_t EventSettings(void* dialog, uint32_t controlId, uint16_t mode, int32_t value);
uint32_t EventPointSettings(void* dialog, uint32_t controlId, uint16_t mode, int32_t value);

// Commands: BH (access breaks), EV (event conditions), EP (event points).
void CmdBH();
void CmdEV();
void CmdEP();

// Lines of the break window after the execution break points: line k = 0 the
// access-break heading, 1..4 the access breaks, 5 the event break condition.
constexpr int HardwareBreakLines = 6;
void FormatHardwareBreakLine(char* buffer, int k);
// The break window's action (event 0x8300): arg0's low 8 bits the item from
// 1, bits 0xF000 the action (0 toggle, 0x2000 select, 0x4000 delete, 0x8000
// delete all). Items after the execution break points address the access
// breaks (four) and then the event settings.
void BreakWindowAction(uint32_t action);

