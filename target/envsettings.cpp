/*
 * Reads, lists and edits two groups of emulator settings, the CPU environment (ENV) and the
 * emulation ROM areas (ROM), from a command line or a dialog. Each group has one option table
 * whose items point into the EnvSettings record, so an edit is a cycle: read the block from the
 * unit, let the items change it in place, write the whole block back. While a ROM area is being
 * edited, its length and write-enable flag live in work fields outside the block. The ROM probe
 * data is cached per connection, and both settings procedures refresh it on entry, before anything
 * uses the probe count.
 */
#include "target/envsettings.h"

#include <bit>
#include <cstring>

#include "base/bytereader.h"
#include "base/hosthooks.h"
#include "base/output.h"
#include "base/report.h"
#include "core/argparse.h"
#include "core/hostdialogs.h"
#include "target/calllayer.h"
#include "target/hwsettings.h"
#include "target/targetinit.h"

static_assert(std::endian::native == std::endian::little,
              "the option items write block fields in place, which needs a little-endian host");
static_assert(sizeof(HvxEnvBlock) == EnvBlockSize, "the environment block is 56 bytes");
static_assert(RomInfoBlockSize == HVX_BLOCK_ROM_INFO_SIZE && RomAreaBlockSize == HVX_BLOCK_ROM_AREA_SIZE,
              "ROM blocks mirror the library's sizes");
// The flags are one 16-bit word per probe, so this bound, together with the clamp in
// RomProbeCount, keeps the flag reads of ListEnvironment inside the block.
static_assert(RomInfoFlags + 2 * RomProbeMax <= RomInfoBlockSize, "the probe flags fit in block 54");

EnvSettingsRec EnvSettings = {};

namespace {

EnvSettingsRec& S = EnvSettings;

// A unit of type 2 and up: its ROM areas are numbered and can be write-enabled.
bool NewerUnit() { return TargetCaps.TimerKind >= 2; }

template <class T, size_t N>
const char* Pick(const T (&names)[N], uint32_t code) { return code < N ? names[code] : "??"; }

OptionItem Callback(const char* keyword, uint16_t control, SettingsProc proc) {
    return OptionItem{keyword, control, nullptr, OptCallback1, 0, nullptr, proc, nullptr, 0, nullptr};
}
// In the tables below, value is the bit of the word for OptFlags16 and the code the word takes for
// OptRadio16. Several items may therefore share one offset.
OptionItem Field(const char* keyword, uint8_t type, uint8_t* block, uint16_t at, uint32_t value,
                 const char* text = nullptr, uint8_t flags = 0) {
    return OptionItem{keyword, 0, text, type, flags, block + at, nullptr, nullptr, value, nullptr};
}
// Changes the one bit and keeps the item's other flags.
void SetDisabled(OptionItem& item, bool disabled) {
    if (disabled) item.Flags |= OptFlagDisabled;
    else item.Flags &= static_cast<uint8_t>(~OptFlagDisabled);
}

// Read, run the dialog over the table (its OK item writes). Cancel writes nothing.
uint32_t DialogForm(void* parent, bool (*read)(), uint16_t resource, uint32_t count, OptionItem* table,
                    SettingsProc proc) {
    // A failed read ends here, so the dialog never opens over a block that was not filled.
    if (!read()) return 0;
    return RunHostOptionDialog(parent, resource, count, table, proc) ? 1 : 0;
}

// ================================================================== ENV

uint8_t* const Env = S.Env.bytes;

// Fills S.Env in place, where the pointers in EnvItems already look.
bool ReadEnvironment() { return TgtCheckResult(HvxCallGetEnv(HvxHandle, &S.Unit, &S.Env)) == 0; }

// Sends the whole block, including fields no item covers, so S.Env must hold what ReadEnvironment
// fetched before the items change it.
uint32_t EnvOk(void*, uint32_t, uint16_t, int32_t) {
    return TgtCheckResult(HvxCallSetEnv(HvxHandle, &S.Env)) == 0 ? 1 : 0;
}

// The JTAG clocks in the order the dialog's combo lists them.
struct ClockRow {
    const char* Keyword;
    const char* Frequency;
    uint16_t Code;
};
// The order differs from the codes: JTAG25 comes first with code 1, JTAG12 second with code 0.
// Look a clock up by Code, not by index.
constexpr ClockRow Clocks[] = {
    {"JTAG25", "25MHz", 1},     {"JTAG12", "12.5MHz", 0},   {"JTAG5M", "5MHz", 2},
    {"JTAG2M", "2.5MHz", 3},    {"JTAG1M", "1MHz", 4},      {"JTAG500K", "500KHz", 5},
    {"JTAG250K", "250KHz", 6},  {"JTAG100K", "100KHz", 7},
};
constexpr int FastClocks = 2;   // the clocks every unit has

// All clock items target the same word and differ only in the code, so the clocks exclude one
// another.
OptionItem ClockItem(const ClockRow& c) {
    return OptionItem{c.Keyword, 0, c.Frequency, OptCombo16, 0, Env + EnvJtagClock, nullptr, nullptr, c.Code, nullptr};
}

// One table for the command and the dialog. The signal items after COMBO are
// listed in this order; the disabled ones are neither shown nor changed.
OptionItem EnvItems[] = {
    Callback("", OptionOkControl, EnvOk),
    Field("AUTO", OptFlags16, Env, EnvAutoRun, 1),
    Field("VERIFY", OptFlags16, Env, EnvVerify, 1),
    ClockItem(Clocks[0]), ClockItem(Clocks[1]), ClockItem(Clocks[2]), ClockItem(Clocks[3]),
    ClockItem(Clocks[4]), ClockItem(Clocks[5]), ClockItem(Clocks[6]), ClockItem(Clocks[7]),
    Field("COMBO", OptFlags16, Env, EnvCombo, 1, nullptr, OptFlagDisabled),
    Field("NMI0", OptFlags16, Env, EnvNmiMask, 1),
    Field("NMI1", OptFlags16, Env, EnvNmiMask, 2),
    Field(nullptr, OptFlags16, Env, EnvNmiMask, 4, nullptr, OptFlagDisabled),
    Field("CNMI0", OptFlags16, Env, EnvCnmiMask, 1, nullptr, OptFlagDisabled),
    Field("CNMI1", OptFlags16, Env, EnvCnmiMask, 2, nullptr, OptFlagDisabled),
    Field("CNMI2", OptFlags16, Env, EnvCnmiMask, 4, nullptr, OptFlagDisabled),
    Field("RESET", OptFlags16, Env, EnvReset, 1),
    Field("HLDRQ", OptFlags16, Env, EnvHldrq, 1),
    Field("STOPZ", OptFlags16, Env, EnvStopz, 1),
    Field("WAITZ", OptFlags16, Env, EnvWaitz, 1),
    Field("VSB", OptFlags16, Env, EnvVsbMask, 1),
    Field("CPINIT", OptFlags16, Env, EnvVsbMask, 2),
    Field("VBRESZ", OptFlags16, Env, EnvVsbMask, 4),
};
constexpr uint32_t EnvItemCount = sizeof EnvItems / sizeof EnvItems[0];
static_assert(EnvItemCount == 25, "the environment table has 25 items");
// Positions in EnvItems: the clocks are items 3 to 10, COMBO is 11 and the signals start at 12
// with NMI0. A row added before the signals has to move these constants too.
constexpr uint32_t FirstClockItem = 3;
constexpr uint32_t FirstSignalItem = FirstClockItem + 8 + 1;

// A legacy unit has the two fast clocks only: the slower keywords are still
// recognised but change nothing.
void UpdateClockItems() {
    // With TimerKind 0 this disables items 5 to 10, JTAG5M to JTAG100K. Any other type enables
    // them again, which matters because the table outlives a connection.
    for (int i = FastClocks; i < 8; ++i) SetDisabled(EnvItems[FirstClockItem + i], TargetCaps.TimerKind == 0);
}

const char* OnOff(uint16_t v, const char* on, const char* off) { return v ? on : off; }

void ListEnvironment() {
    ConsolePuts("\nCPU Settings:\n");
    ScrPrintf(" Auto Run\t= %s\n", OnOff(LoadLe16(Env, EnvAutoRun), "ON (AUTO)", "OFF (!AUTO)"));
    const uint16_t clock = LoadLe16(Env, EnvJtagClock);
    const ClockRow* row = nullptr;
    for (const ClockRow& c : Clocks)
        if (c.Code == clock) row = &c;
    ScrPrintf(" JTAGCLOCK\t= %s (%s)\n", row ? row->Frequency : "??", row ? row->Keyword : "??");
    ScrPrintf(" Verify Mode\t= %s\n", OnOff(LoadLe16(Env, EnvVerify), "ON (VERIFY)", "OFF (!VERIFY)"));
    ConsolePuts("Signals Mask:\n");
    for (uint32_t i = FirstSignalItem; i < EnvItemCount; ++i) {
        const OptionItem& item = EnvItems[i];
        if ((item.Flags & OptFlagDisabled) || !item.Keyword) continue;
        // Items can share a word, so the item's own bit decides. With 2 in the word at EnvNmiMask,
        // NMI1 is listed as "MASK   (NMI1)" and NMI0 as "NO MASK (!NMI0)".
        const bool masked = (*static_cast<const uint16_t*>(item.Target) & item.Value) != 0;
        ScrPrintf(" %s\t\t= %s%s)\n", item.Keyword, masked ? "MASK   (" : "NO MASK (!", item.Keyword);
    }
    ConsolePuts("Probe Information:\n");
    constexpr const char* UnitNames[] = {"Legacy type", "HVX-1000-XS"};
    if (TargetCaps.TimerKind < 2) ScrPrintf(" Unit type\t= %s\n", UnitNames[TargetCaps.TimerKind]);
    else ConsolePuts(" Unit type\t= HVX-2000-XS\n");
    const int probes = RomProbeCount();
    if (probes == 0) {
        ConsolePuts(" ROM probe\t= None\n");
        return;
    }
    constexpr const char* ProbeSizes[] = {" 0", " 4", " 8", "16", "24", "32"};
    ConsolePuts(" EMEM No. EMEM Size  ROM Probe\n");
    for (int n = 0; n < probes; ++n) {
        ScrPrintf("   %2d     %sMbytes   ", n + 1, Pick(ProbeSizes, LoadLe16(S.RomInfo, RomInfoSizeCodes + 2 * n)));
        // Bit 0x80 decides first and 0x40 counts only with it: 0xC0 gives "Extend-2K", 0x80
        // "Extend", and 0x40 alone "Normal".
        const uint16_t flags = LoadLe16(S.RomInfo, RomInfoFlags + 2 * n);
        if (!(flags & 0x80)) ConsolePuts("Normal\n");
        else ConsolePuts(flags & 0x40 ? "Extend-2K\n" : "Extend\n");
    }
}

// ================================================================== ROM

uint8_t* const Rom = S.RomArea;

// Areas 2, 4, 6 and 8 have no 32-bit bus; only areas 1 and 5 have the 64-bit bus.
bool BusAllowed(uint16_t area, uint16_t bus) {
    if (bus == 2) return area % 2 == 1;
    if (bus == 3) return area == 1 || area == 5;
    return true;
}
// Lies above the bus codes 0 to 3, so a marked code equals no bus item's value: code 3 in area 2
// becomes 0x83. WriteRomArea removes the mark, so a code the user leaves alone goes back as 3.
constexpr uint16_t RomBusMark = 0x80;

bool ReadRomArea(uint16_t area) {
    std::memset(Rom, 0, RomAreaBlockSize);
    // The call has no argument for the area; the number travels inside the block and must be
    // stored after the clearing and before the read.
    StoreLe16(Rom, RaArea, area);
    return TgtCheckResult(HvxCallGetDataEx(HvxHandle, RomAreaBlockId, Rom, RomAreaBlockSize)) == 0;
}
bool ReadCurrentArea() { return ReadRomArea(S.Area); }

void UpdateDialogItems();

// Takes the length and the write-enable flag out of the block for the items.
// In the dialog a bus code the area cannot have is marked (bit 7), so that no
// bus button shows it.
void OpenAreaForEditing() {
    S.WorkLength = LoadLe32(Rom, RaLength);
    const uint16_t width = LoadLe16(Rom, RaWidth);
    S.WorkWriteEnable = (width & RomWriteEnableBit) ? 1 : 0;
    // The ROM8 and ROM16 items compare this word with 0 and 1, so the flag has to be out of it
    // while they work.
    StoreLe16(Rom, RaWidth, width & ~RomWriteEnableBit);
    if (!S.InDialog) return;
    S.EnteredLength = S.WorkLength;
    // A length of 0 means the area is not in use, so the check box starts clear and
    // UpdateDialogItems turns the other controls off.
    S.LengthEnabled = S.WorkLength != 0;
    const uint16_t bus = LoadLe16(Rom, RaBusSize);
    if (!BusAllowed(S.Area, bus)) StoreLe16(Rom, RaBusSize, bus | RomBusMark);
    UpdateDialogItems();
}

// Puts the edited values back and writes the area.
bool WriteRomArea() {
    StoreLe32(Rom, RaLength, S.WorkLength);
    Rom[RaCleared] = 0;
    uint16_t width = LoadLe16(Rom, RaWidth) & ~RomWriteEnableBit;
    if (S.WorkWriteEnable) width |= RomWriteEnableBit;
    StoreLe16(Rom, RaWidth, width);
    StoreLe16(Rom, RaBusSize, LoadLe16(Rom, RaBusSize) & ~RomBusMark);
    const bool ok = TgtCheckResult(HvxCallSetDataEx(HvxHandle, RomAreaBlockId, Rom, RomAreaBlockSize)) == 0;
    // The block now holds the flag and the length in the unit's form. It is split again, even
    // after a failed write, so that the open dialog can go on editing it.
    OpenAreaForEditing();
    return ok;
}

// The command's OK writes; the dialog's OK writes too but answers 0, so that
// the dialog stays open for the next area.
uint32_t RomOk(void*, uint32_t, uint16_t, int32_t) {
    const bool ok = WriteRomArea();
    if (S.InDialog) return 0;
    return ok ? 1 : 0;
}
// Dialog only: the areas' combo and the length's check box act through the
// procedure's apply mode.
uint32_t RomDialogItem(void*, uint32_t, uint16_t, int32_t) { return 1; }

OptionItem RomItems[] = {
    Callback("", RomAreaControl, RomDialogItem),
    Callback("", OptionOkControl, RomOk),
    Field(nullptr, OptNumber32, Rom, RaStart, 0),
    OptionItem{nullptr, 0, nullptr, OptNumber32, 0, &S.WorkLength, nullptr, nullptr, 0, nullptr},
    Callback("", RomLengthCheckControl, RomDialogItem),
    Field("512K", OptRadio16, Rom, RaSizeCode, 0),
    Field("1M", OptRadio16, Rom, RaSizeCode, 1),
    Field("2M", OptRadio16, Rom, RaSizeCode, 2),
    Field("4M", OptRadio16, Rom, RaSizeCode, 3),
    Field("8M", OptRadio16, Rom, RaSizeCode, 4),
    Field("16M", OptRadio16, Rom, RaSizeCode, 5),
    Field("32M", OptRadio16, Rom, RaSizeCode, 6),
    Field("64M", OptRadio16, Rom, RaSizeCode, 7),
    Field("128M", OptRadio16, Rom, RaSizeCode, 8),
    Field("256M", OptRadio16, Rom, RaSizeCode, 9),
    Field("ROM8", OptRadio16, Rom, RaWidth, 0),
    Field("ROM16", OptRadio16, Rom, RaWidth, 1),
    Field("BUS8", OptRadio16, Rom, RaBusSize, 0),
    Field("BUS16", OptRadio16, Rom, RaBusSize, 1),
    Field("BUS32", OptRadio16, Rom, RaBusSize, 2),
    Field("BUS64", OptRadio16, Rom, RaBusSize, 3),
    OptionItem{"WREN", 124, nullptr, OptFlags16, 0, &S.WorkWriteEnable, nullptr, nullptr, 1, nullptr},
};
constexpr uint32_t RomItemCount = sizeof RomItems / sizeof RomItems[0];
static_assert(RomItemCount == 22, "the ROM dialog has 22 items, the command the same less the first");
// Positions in RomItems: 2 is the start address, 4 the length's check box and 21, the last, WREN.
// Keep them in step when rows are added or moved.
constexpr uint32_t RomStartItem = 2, RomLengthCheckItem = 4, RomWrenItem = RomItemCount - 1;

// UpdateDialogItems uses the result without a null test, so the BUS32 and BUS64 keywords must stay
// in the table.
OptionItem* RomKeywordItem(const char* keyword) {
    for (OptionItem& item : RomItems)
        if (item.Keyword && std::strcmp(item.Keyword, keyword) == 0) return &item;
    return nullptr;
}

// The dialog's controls of the current area: all off while the length's check
// box is clear; the bus widths the area cannot have and, below type 2, the
// write enable always off.
void UpdateDialogItems() {
    // This pass also enables items, so it has to run before the exceptions below. With a length
    // set, area 2 then loses BUS32 and BUS64, area 3 only BUS64, and area 5 neither.
    for (uint32_t i = RomStartItem; i < RomItemCount; ++i)
        if (i != RomLengthCheckItem) SetDisabled(RomItems[i], !S.LengthEnabled);
    if (!BusAllowed(S.Area, 2)) SetDisabled(*RomKeywordItem("BUS32"), true);
    if (!BusAllowed(S.Area, 3)) SetDisabled(*RomKeywordItem("BUS64"), true);
    if (!NewerUnit()) SetDisabled(RomItems[RomWrenItem], true);
}
void ClearDialogItems() {
    for (OptionItem& item : RomItems) SetDisabled(item, false);
}

// The length's check box: clear, the area has no length; checked, the length
// entered before comes back.
void SetLengthEnabled(bool enabled) {
    // A repeated call must do nothing: clearing twice would copy the 0 already in WorkLength over
    // EnteredLength and lose the remembered length.
    if (enabled == (S.LengthEnabled != 0)) return;
    if (enabled) S.WorkLength = S.EnteredLength;
    else S.EnteredLength = S.WorkLength, S.WorkLength = 0;
    S.LengthEnabled = enabled ? 1 : 0;
    UpdateDialogItems();
}

uint32_t RomDialog(void* parent) {
    S.Area = 1;
    // Set before the first read, because OpenAreaForEditing prepares the check box, the bus mark
    // and the disabled items only in dialog mode.
    S.InDialog = 1;
    const uint32_t result = DialogForm(parent, [] { return ReadCurrentArea() && (OpenAreaForEditing(), true); },
                                       RomDialogResource, RomItemCount, RomItems, EmulationRomSettings);
    S.InDialog = 0;
    // The ROM command parses with the same table, so the flags set for the dialog's last area must
    // not stay behind.
    ClearDialogItems();
    return result;
}

// Lists every area the probes provide. The areas are read first: when one
// cannot be read nothing is shown and the answer is false.
bool ListRomAreas() {
    // Reads into a local array instead of S.RomArea, so listing leaves the area being edited
    // untouched. With no probes only the heading is printed and the answer is still true.
    const int probes = RomProbeCount();
    uint8_t areas[RomProbeMax][RomAreaBlockSize] = {};
    for (int area = 1; area <= probes; ++area) {
        uint8_t* b = areas[area - 1];
        StoreLe16(b, RaArea, static_cast<uint16_t>(area));
        if (TgtCheckResult(HvxCallGetDataEx(HvxHandle, RomAreaBlockId, b, RomAreaBlockSize)) != 0) return false;
    }
    const bool newer = NewerUnit();
    ConsolePuts("\n No   Addr    Length  Kind  Size    BusSize");
    ConsolePuts(newer ? " Write\n" : "\n");
    constexpr const char* SizeNames[] = {"512Kbit", "1Mbit  ", "2Mbit  ", "4Mbit  ", "8Mbit  ",
                                         "16Mbit ", "32Mbit ", "64Mbit ", "128Mbit", "256Mbit"};
    constexpr int RomWidths[] = {8, 16};
    constexpr int BusWidths[] = {8, 16, 32, 64};
    for (int area = 1; area <= probes; ++area) {
        const uint8_t* b = areas[area - 1];
        const uint16_t width = LoadLe16(b, RaWidth);
        // Separates the width code from the write-enable flag that shares its word. Codes outside
        // the width tables are printed as 0bit.
        const uint16_t romCode = width & RomWidthMask, busCode = LoadLe16(b, RaBusSize) & ~RomBusMark;
        ScrPrintf(" %2d %08X ", area, LoadLe32(b, RaStart));
        ScrPrintf("%08X ", LoadLe32(b, RaLength));
        ScrPrintf("%2dbit ", romCode < 2 ? RomWidths[romCode] : 0);
        ScrPrintf("%4s ", Pick(SizeNames, LoadLe16(b, RaSizeCode)));
        ScrPrintf("%2dbit  ", busCode < 4 ? BusWidths[busCode] : 0);
        if (newer) ScrPrintf(" %s", (width & RomWriteEnableBit) ? "Enable" : "Disable");
        ConsolePutc('\n');
    }
    return true;
}

uint32_t RomCommand() {
    SkipBlanks();
    if (!IsInputEnd()) {
        uint16_t area = 1;
        // Only a newer unit takes an area number first, as in "ROM 3 BUS16". Below type 2 the area
        // is always 1 and the whole text goes to the option items.
        if (NewerUnit()) {
            ArgParseState.ErrorFlag = 0;
            const uint32_t n = ParseValue();
            if (ArgParseState.ErrorFlag || n < 1 || n > RomAreaMax) {
                ReportError(MsgBadData);
                return 0;
            }
            area = static_cast<uint16_t>(n);
        }
        S.Area = area;
        if (!ReadCurrentArea()) return 0;
        SkipBlanks();
        if (!IsInputEnd()) {
            OpenAreaForEditing();
            // Skips item 0, the dialog's area combo. The area must be read and opened before this,
            // since the items change only what the text names and the rest is written back as
            // read.
            if (!ParseOptionItems(RomItemCount - 1, RomItems + 1)) return 0;
        }
    }
    return ListRomAreas() ? 1 : 0;
}

void EnsureRomInfo() {
    // A new handle means a new connection and a fresh read. After a failed read the stored
    // connection is 0, so the next call tries again.
    if (S.RomInfoConnection != HvxHandle || !HvxHandle) InitEnvironmentSettings();
}

}  // namespace

bool InitEnvironmentSettings() {
    std::memset(S.RomInfo, 0, sizeof S.RomInfo);
    S.RomInfoConnection = 0;
    if (!HvxHandle) return false;
    if (TgtCheckResult(HvxCallGetDataEx(HvxHandle, RomInfoBlockId, S.RomInfo, 0)) != 0) {
        // Drops whatever a failed read may have left, so that RomProbeCount answers 0.
        std::memset(S.RomInfo, 0, sizeof S.RomInfo);
        return false;
    }
    S.RomInfoConnection = HvxHandle;
    return true;
}

int RomProbeCount() {
    const uint16_t n = LoadLe16(S.RomInfo, RomInfoProbeCount);
    // The count comes from the unit and serves as the loop limit over arrays of RomProbeMax
    // entries, so it is cut to that size.
    return n < RomProbeMax ? n : RomProbeMax;
}

uint32_t CpuEnvironmentSettings(void* dialog, uint32_t, uint16_t mode, int32_t) {
    EnsureRomInfo();
    // Done on every call because the unit type can differ from the one at the previous call.
    UpdateClockItems();
    static const SettingsForms forms{ReadEnvironment, ListEnvironment, EnvItemCount, EnvItems, EnvDialogResource,
                                     CpuEnvironmentSettings};
    return mode == SettingsApply ? 1 : RunSettingsForms(dialog, mode, forms, 0);
}

uint32_t EmulationRomSettings(void* dialog, uint32_t controlId, uint16_t mode, int32_t value) {
    EnsureRomInfo();
    const uint32_t item = controlId & 0xFFFF;
    switch (mode) {
    case SettingsCommand:
        return RomCommand();
    case SettingsDialog:
        return RomDialog(dialog);
    case SettingsApply:
        if (!S.InDialog) return 1;
        // Choosing an area in the combo (its index from 0) reads that area.
        if (item == RomAreaControl && value >= 0 && value < RomProbeCount()) {
            S.Area = static_cast<uint16_t>(value + 1);
            if (!ReadCurrentArea()) return 0;
            OpenAreaForEditing();
        }
        if (item == RomLengthCheckControl) SetLengthEnabled(value != 0);
        return 1;
    case SettingsPrint:
        return ListRomAreas() ? 1 : 0;
    default:
        return 0;
    }
}

void CmdENV() { CpuEnvironmentSettings(nullptr, 0, SettingsCommand, 0); }
void CmdROM() { EmulationRomSettings(nullptr, 0, SettingsCommand, 0); }

// Assigns in place, so the pointers that EnvItems and RomItems hold into the record stay valid.
// The disabled flags belong to those tables and are not reset here.
void ResetEnvSettings() { EnvSettings = {}; }
