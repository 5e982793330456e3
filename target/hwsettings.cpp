/*
 * Reads, edits, prints and writes back three groups of hardware settings of the unit: access
 * breaks, event conditions and event points. A group has a host copy of its data block, which is
 * decoded into records after a read and encoded again before a write. The option items point
 * straight into these records or a work copy, so parsing a command line or collecting a dialog
 * changes the host copy, and the OK item sends it to the unit. CommandForm and DialogForm hold the
 * shared order of steps: read, point the items, parse or run the dialog, list or tell the break
 * window. The three settings procedures are the entry points for commands, dialogs and the break
 * window alike, told apart by a mode. Read flags and point counts belong to one connection and are
 * renewed when the handle changes.
 */
#include "target/hwsettings.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <iterator>

#include "base/bytereader.h"
#include "base/coroutine.h"
#include "base/guiblocks.h"
#include "base/hosthooks.h"
#include "base/output.h"
#include "base/parsestate.h"
#include "base/report.h"
#include "base/runstate.h"
#include "core/codeview.h"
#include "core/hostdialogs.h"
#include "target/breakpoints.h"
#include "target/calllayer.h"
#include "target/linecapture.h"

AbpSettingsRec AbpSettingsState;
EventSettingsRec EventSettingsState;
EventPointSettingsRec EventPointSettingsState;
HardwareSettingsRec HardwareSettings = {8, 6, {}, 0};

// Assigns in place because the option items hold addresses inside these objects. The item tables
// themselves are not reset; the forms point them afresh before each use.
void ResetHardwareSettings() {
    AbpSettingsState = {};
    EventSettingsState = {};
    EventPointSettingsState = {};
    HardwareSettings = {8, 6, {}, 0};
}

// The blocks are sent with these sizes, so the host's constants have to agree with those of the
// library. The asserts after them check that the records fit and that the EVA records start right
// behind the EVI ones.
static_assert(AbpBlockSize == HVX_BLOCK_ACCESS_BREAKS_SIZE);
static_assert(EventCondBlockSize == HVX_BLOCK_EVENT_COND_SIZE);
static_assert(EventPointBlockSize == HVX_BLOCK_EVENTS_SIZE);
static_assert(AbpRecordOffset + AbpCount * AbpRecordSize <= AbpBlockSize);
static_assert(EvaRecordOffset == EviSlots * EventPointRecordSize);
static_assert(EvaRecordOffset + EvaSlots * EventPointRecordSize <= EventPointBlockSize);

namespace {


// Control ids of the command items that are callbacks of the procedures.
constexpr uint16_t AbpSelectControl = 101;
constexpr uint16_t EventSelectControl = 101;
constexpr uint16_t EventPointSelectControl = 101;
// Dialog resources.
constexpr uint16_t AbpDialogResource = 130;
constexpr uint16_t EventDialogResource = 551;
constexpr uint16_t EventPointDialogResource = 550;

// Stands for "any ASID": it is printed as dashes, and the dialog shows it as an unchecked box.
constexpr uint16_t AnyAsid = 0xFFFF;
constexpr uint16_t AnySize = 0xFFFF;
// Kinds run from 1 to 4 in the order IE, DR, DW, DA, and 0 means no break. Execution is singled
// out because such a break has no data to compare and needs an even address.
constexpr uint16_t KindExecution = 1;
constexpr int32_t AllEntries = -1;
constexpr uint32_t AllItems = 0xFFFF;   // the item "-1" in the low 16 bits

// ------------------------------------------------------------------ block bytes

// Reads a whole block into the host copy; on a failure the copy stays as it was.
bool ReadBlock(uint32_t id, uint8_t* block, uint32_t size) {
    // Has to hold the largest block read through this function, since the block is fetched whole
    // before any of it is copied. Anyone adding a bigger block must enlarge it.
    uint8_t fresh[EventPointBlockSize > AbpBlockSize ? EventPointBlockSize : AbpBlockSize];
    static_assert(sizeof fresh >= EventCondBlockSize);
    if (TgtCheckResult(HvxCallGetDataEx(HvxHandle, id, fresh, 0)) != 0) return false;
    std::memcpy(block, fresh, size);
    return true;
}

bool WriteBlock(uint32_t id, const uint8_t* block, uint32_t size) {
    return TgtCheckResult(HvxCallSetDataEx(HvxHandle, id, block, size)) == 0;
}

// The counts are taken once per connection.
void EnsureHardwareSettings() {
    // Without a connection the set-up runs on every call, which keeps the Read flags at 0, so a
    // clear or query cannot work on values left over from an earlier connection.
    if (HardwareSettings.Connection != HvxHandle || !HvxHandle) InitHardwareSettings();
}

bool InCore() { return CoreActive != 0; }

// Tells the break window to update its list (inside the core only).
void UpdateBreakWindow() {
    if (!InCore()) return;
    // The request is filled in completely before the yield hands control to the GUI side.
    GuiRequest.Code = ReqBreakWindow;
    GuiRequest.Arg0 = 1;
    YieldToGui();
}

// The value tells the procedure which entry was named: "ABP3" arrives there as 3, one above the
// index of its record.
OptionItem Callback(const char* keyword, uint16_t control, SettingsProc proc, uint32_t value) {
    return OptionItem{keyword, control, nullptr, OptCallback1, 0, nullptr, proc, nullptr, value, nullptr};
}
OptionItem Store16(const char* keyword, uint8_t type, void* target, uint32_t value, uint8_t flags = 0) {
    return OptionItem{keyword, 0, nullptr, type, flags, target, nullptr, nullptr, value, nullptr};
}
// Without a keyword, only the place in the table decides which operand lands in which variable, so
// the order of these rows is part of the command's syntax.
OptionItem Positional(uint8_t type, void* target) {
    return OptionItem{nullptr, 0, nullptr, type, 0, target, nullptr, nullptr, 0, nullptr};
}
// Touches one bit, so other flags of the item, such as the one for a following value, survive.
void SetDisabled(OptionItem& item, bool disabled) {
    if (disabled) item.Flags |= OptFlagDisabled;
    else item.Flags &= static_cast<uint8_t>(~OptFlagDisabled);
}

// ================================================================== access breaks

AbpSettingsRec& Abp = AbpSettingsState;

constexpr const char* AbpKindNames[] = {"IE", "DR", "DW", "DA"};
constexpr const char* PairModeNames[] = {"OR", "SEQUENTIAL", "AND"};
constexpr const char* InvertNames[] = {"ADDR", "DATA", "BOTH"};

// The 32-bit data and mask stand at offsets 14 and 18 of a record, not on multiples of four, so
// the fields are loaded one by one from the bytes. The offsets must stay the same as in
// EncodeAbpBlock.
void DecodeAbpBlock() {
    Abp.PairMode[0] = LoadLe16(Abp.Block + 0);
    Abp.PairMode[1] = LoadLe16(Abp.Block + 2);
    for (int i = 0; i < AbpCount; ++i) {
        const uint8_t* r = Abp.Block + AbpRecordOffset + AbpRecordSize * i;
        AbpRecord& a = Abp.Abp[i];
        a.Kind = LoadLe16(r);
        a.Asid = LoadLe16(r + 2);
        a.Address = LoadLe32(r + 4);
        a.AddressMask = LoadLe32(r + 8);
        a.Size = LoadLe16(r + 12);
        a.Data = LoadLe32(r + 14);
        a.DataMask = LoadLe32(r + 18);
        a.Invert = LoadLe16(r + 22);
    }
}

// Writes only the decoded fields. Any other bytes of the block go back to the unit as they were
// last read. Kind must hold a real kind here, not the enabled flag used while editing.
void EncodeAbpBlock() {
    StoreLe16(Abp.Block + 0, Abp.PairMode[0]);
    StoreLe16(Abp.Block + 2, Abp.PairMode[1]);
    for (int i = 0; i < AbpCount; ++i) {
        uint8_t* r = Abp.Block + AbpRecordOffset + AbpRecordSize * i;
        const AbpRecord& a = Abp.Abp[i];
        StoreLe16(r, a.Kind);
        StoreLe16(r + 2, a.Asid);
        StoreLe32(r + 4, a.Address);
        StoreLe32(r + 8, a.AddressMask);
        StoreLe16(r + 12, a.Size);
        StoreLe32(r + 14, a.Data);
        StoreLe32(r + 18, a.DataMask);
        StoreLe16(r + 22, a.Invert);
    }
}

// Reads block 68; with `editing` the kinds move to HeldKind and the kind
// fields then mean enabled (1) or disabled (0).
bool ReadAbpBlock(bool editing) {
    if (!ReadBlock(HVX_BLOCK_ACCESS_BREAKS, Abp.Block, AbpBlockSize)) return false;
    DecodeAbpBlock();
    Abp.Read = 1;
    // A plain read leaves real kinds in the records, so an editing state left from before has to
    // end here; otherwise FinishAbpEditing would treat them as flags.
    Abp.Editing = 0;
    if (editing) {
        for (int i = 0; i < AbpCount; ++i) {
            AbpRecord& a = Abp.Abp[i];
            // A data-write break (3) becomes held kind 3 with Kind 1. An unused entry has no kind
            // to remember and gets the execution kind, so enabling it in the dialog gives a valid
            // break.
            Abp.HeldKind[i] = a.Kind ? a.Kind : KindExecution;
            a.Kind = a.Kind ? 1 : 0;
        }
        Abp.Editing = 1;
    }
    return true;
}

// Back from enabled / disabled to the kinds; an execution break's address is
// an instruction's, with bit 0 clear.
void FinishAbpEditing() {
    // Does nothing outside editing, so it can be called again without harm, for instance by a
    // write that follows a clear.
    if (!Abp.Editing) return;
    for (int i = 0; i < AbpCount; ++i) {
        AbpRecord& a = Abp.Abp[i];
        // With held kind 3, a flag of 1 becomes 3 and a flag of 0 stays 0. The address is adjusted
        // only afterwards, because that test needs the restored kind.
        a.Kind = a.Kind == 1 ? Abp.HeldKind[i] : 0;
        if (a.Kind == KindExecution) a.Address &= ~1u;
    }
    Abp.Editing = 0;
}

bool WriteAbpBlock() {
    // Must come before the encoding: a data-write break would otherwise go out as kind 1, an
    // execution break.
    FinishAbpEditing();
    EncodeAbpBlock();
    return WriteBlock(HVX_BLOCK_ACCESS_BREAKS, Abp.Block, AbpBlockSize);
}

// The command's items (BH). Positional: address, address mask, data, data mask.
OptionItem AbpItems[] = {
    Callback("", OptionOkControl, AbpSettings, 0),
    Callback("ABP1", AbpSelectControl, AbpSettings, 1),
    Callback("ABP2", AbpSelectControl, AbpSettings, 2),
    Callback("ABP3", AbpSelectControl, AbpSettings, 3),
    Callback("ABP4", AbpSelectControl, AbpSettings, 4),
    Positional(OptNumber32, &Abp.Work.Address),
    Positional(OptNumber32, &Abp.Work.AddressMask),
    Positional(OptNumber32, &Abp.Work.Data),
    Positional(OptNumber32, &Abp.Work.DataMask),
    Store16("/B", OptRadio16, &Abp.Work.Size, 1),
    Store16("/W", OptRadio16, &Abp.Work.Size, 2),
    Store16("/D", OptRadio16, &Abp.Work.Size, 4),
    Store16("/A", OptRadio16, &Abp.Work.Size, AnySize),
    Store16("!INV", OptRadio16, &Abp.Work.Invert, 0),
    Store16("INVA", OptRadio16, &Abp.Work.Invert, 1),
    Store16("INVD", OptRadio16, &Abp.Work.Invert, 2),
    Store16("INVB", OptRadio16, &Abp.Work.Invert, 3),
    Store16("ASID", OptOptional16, &Abp.Work.Asid, AnyAsid, OptFlagValueFollows),
    Store16("", OptNumber16, &Abp.Work.Asid, 0),
    Store16("IE", OptRadio16, &Abp.WorkKind, 1),
    Store16("DR", OptRadio16, &Abp.WorkKind, 2),
    Store16("DW", OptRadio16, &Abp.WorkKind, 3),
    Store16("DA", OptRadio16, &Abp.WorkKind, 4),
    Store16("OR1", OptRadio16, &Abp.PairMode[0], 0),
    Store16("AFTER1", OptRadio16, &Abp.PairMode[0], 1),
    Store16("OR2", OptRadio16, &Abp.PairMode[1], 0),
    Store16("AFTER2", OptRadio16, &Abp.PairMode[1], 1),
};
// Apart from the pair modes, the keywords and operands change Work and WorkKind and not a record.
// AbpApply moves them into the chosen record when the OK item runs.
constexpr uint32_t AbpItemCount = sizeof AbpItems / sizeof AbpItems[0];
static_assert(AbpItemCount == 27);

// ------------------------------------------------------------------ access-break dialog
//
// The dialog shows one pair of access breaks at a time: a group of controls
// for the pair's first record (ids 110..119) and one for its second (120..129).
// AbpDialogRows holds the items as they stand for ABP1/ABP2; choosing the pair
// ABP3/ABP4 copies the rows into AbpDialogItems with every variable of a
// record, held kind and pair mode moved on to that pair's.

constexpr uint16_t AbpPairControl = 107;
constexpr uint16_t AbpGroupControl[2] = {108, 109};
// Per record, from its group's base (110 or 120).
constexpr uint16_t AbpEnableOffset = 0, AbpAddressOffset = 1, AbpAddressMaskOffset = 2, AbpKindOffset = 3,
                   AbpDataOffset = 4, AbpDataMaskOffset = 5, AbpSizeOffset = 6, AbpInvertOffset = 7,
                   AbpAsidCheckOffset = 8, AbpAsidOffset = 9;
// A control's id is its record's base plus an offset: 121 is the address of the second record
// shown. AbpDialogControl and UpdateAbpDialogControls do this sum backwards and forwards.
constexpr uint16_t AbpRecordBase[2] = {110, 120};
constexpr uint16_t AbpModeControl = 131;   // 131..133: OR, AFTER, AND

constexpr OptionItem DialogCallback(uint16_t control) {
    return OptionItem{"", control, nullptr, OptCallback2, 0, nullptr, AbpSettings, nullptr, 0, nullptr};
}
// A combo box takes several of these, one per entry, with the same control id and target; the
// chosen entry's value is stored.
constexpr OptionItem DialogEntry(uint16_t control, const char* text, uint16_t* target, uint32_t value) {
    return OptionItem{nullptr, control, text, OptCombo16, 0, target, nullptr, nullptr, value, nullptr};
}
constexpr OptionItem DialogValue(uint16_t control, uint8_t type, void* target) {
    return OptionItem{nullptr, control, nullptr, type, 0, target, nullptr, nullptr, 0, nullptr};
}
constexpr OptionItem DialogRadio(uint16_t control, const char* text, uint16_t* target, uint32_t value,
                                 uint8_t flags = 0) {
    return OptionItem{text, control, nullptr, OptRadio16, flags, target, nullptr, nullptr, value, nullptr};
}

// One record's items: its enable box, kind, address and mask, data and mask,
// size, invert and ASID.
constexpr int AbpRecordItemCount = 20;
// r is 0 or 1, the first pair's records. The kind combo stores into HeldKind rather than Kind,
// because Kind is only the enabled flag while the dialog is open. The rows hold addresses inside a
// global object, which is what allows the table to be built at compile time.
constexpr std::array<OptionItem, AbpRecordItemCount> AbpRecordRows(int r) {
    const auto id = [r](uint16_t offset) { return static_cast<uint16_t>(AbpRecordBase[r] + offset); };
    AbpRecord& a = AbpSettingsState.Abp[r];
    uint16_t* const held = &AbpSettingsState.HeldKind[r];
    return {{
        DialogCallback(id(AbpEnableOffset)),
        DialogCallback(id(AbpKindOffset)),
        DialogEntry(id(AbpKindOffset), "\x8e\xc0\x8d\x73\xb1\xc4\xde\xda\xbd", held, 1),   // 実行ｱﾄﾞﾚｽ
        DialogEntry(id(AbpKindOffset), "\xc3\xde\xb0\xc0\xd8\xb0\xc4\xde", held, 2),       // ﾃﾞｰﾀﾘｰﾄﾞ
        DialogEntry(id(AbpKindOffset), "\xc3\xde\xb0\xc0\xd7\xb2\xc4", held, 3),           // ﾃﾞｰﾀﾗｲﾄ
        DialogEntry(id(AbpKindOffset), "\xc3\xde\xb0\xc0\xb1\xb8\xbe\xbd", held, 4),       // ﾃﾞｰﾀｱｸｾｽ
        DialogValue(id(AbpAddressOffset), OptNumber32, &a.Address),
        DialogValue(id(AbpAddressMaskOffset), OptNumber32, &a.AddressMask),
        DialogValue(id(AbpDataOffset), OptNumber32, &a.Data),
        DialogValue(id(AbpDataMaskOffset), OptNumber32, &a.DataMask),
        DialogEntry(id(AbpSizeOffset), "BYTE", &a.Size, 1),
        DialogEntry(id(AbpSizeOffset), "WORD", &a.Size, 2),
        DialogEntry(id(AbpSizeOffset), "DWORD", &a.Size, 4),
        DialogEntry(id(AbpSizeOffset), "ALL", &a.Size, AnySize),
        DialogEntry(id(AbpInvertOffset), "\xc5\xbc", &a.Invert, 0),                          // ﾅｼ
        DialogEntry(id(AbpInvertOffset), "\xb1\xc4\xde\xda\xbd", &a.Invert, 1),              // ｱﾄﾞﾚｽ
        DialogEntry(id(AbpInvertOffset), "\xc3\xde\xb0\xc0", &a.Invert, 2),                  // ﾃﾞｰﾀ
        DialogEntry(id(AbpInvertOffset), "\xb1\xc4\xde\xda\xbd&\xc3\xde\xb0\xc0", &a.Invert, 3),  // ｱﾄﾞﾚｽ&ﾃﾞｰﾀ
        DialogCallback(id(AbpAsidCheckOffset)),
        DialogValue(id(AbpAsidOffset), OptNumber16, &a.Asid),
    }};
}

// The dialog's items for ABP1/ABP2: the OK item, the pair selection (a
// callback that collects the shown pair first, and its two entries), the
// pair mode, then the pair's two records.
constexpr OptionItem AbpPairRows[] = {
    OptionItem{"", OptionOkControl, nullptr, OptCallback1, 0, nullptr, AbpSettings, nullptr, 0, nullptr},
    DialogCallback(AbpPairControl),
    DialogEntry(AbpPairControl, "ABP1 / ABP2", &AbpSettingsState.PairSelect, 0),
    DialogEntry(AbpPairControl, "ABP3 / ABP4", &AbpSettingsState.PairSelect, 1),
    DialogRadio(AbpModeControl, "OR1", &AbpSettingsState.PairMode[0], 0),
    DialogRadio(AbpModeControl + 1, "AFTER1", &AbpSettingsState.PairMode[0], 1),
    DialogRadio(AbpModeControl + 2, "AND1", &AbpSettingsState.PairMode[0], 2, OptFlagDisabled),
};
// The 7 rows for OK, pair selection and pair mode plus two records of 20 items give 47.
constexpr uint32_t AbpDialogItemCount = std::size(AbpPairRows) + 2 * AbpRecordItemCount;
static_assert(AbpDialogItemCount == 47);
constexpr std::array<OptionItem, AbpDialogItemCount> AbpDialogRows = [] {
    std::array<OptionItem, AbpDialogItemCount> rows{};
    size_t n = 0;
    for (const OptionItem& item : AbpPairRows) rows[n++] = item;
    for (int r = 0; r < 2; ++r)
        for (const OptionItem& item : AbpRecordRows(r)) rows[n++] = item;
    return rows;
}();

// The working copy given to the dialog. It is refilled from the constant rows whenever a pair is
// chosen, so the address shifts always start from the first pair and never add up.
OptionItem AbpDialogItems[AbpDialogItemCount];

// `p` moved from pair 0's variable to pair `pair`'s: a record's fields by two
// records, a held kind by two entries, the pair mode by one.
template <typename T>
void* MovedToPair(void* p, T (&array)[AbpCount], int step, int pair) {
    // Works on byte addresses, so the offset of a field inside its record is kept: for pair 1 the
    // address of the second record's Data moves by two records to that of the fourth. A pointer
    // outside the first two elements is returned unchanged.
    auto* at = static_cast<uint8_t*>(p);
    auto* first = reinterpret_cast<uint8_t*>(&array[0]);
    if (at >= first && at < reinterpret_cast<uint8_t*>(&array[2])) return at + sizeof(T) * step * pair;
    return p;
}
void* RepointToPair(void* p, int pair) {
    // Callback items have no target. For the others at most one of the following steps applies;
    // the target of the pair combo itself, PairSelect, matches none and stays where it is.
    if (!p) return p;
    p = MovedToPair(p, Abp.Abp, 2, pair);
    p = MovedToPair(p, Abp.HeldKind, 2, pair);
    if (p == &Abp.PairMode[0]) return &Abp.PairMode[pair];
    return p;
}

const char* const PairModeTexts[2][3] = {{"OR1", "AFTER1", "AND1"}, {"OR2", "AFTER2", "AND2"}};

// The pair the dialog's items point at (the pair combo's entries store the
// user's choice in PairSelect before the items move on).
int AbpShownPair = 0;

// Points the dialog's items at a pair's records (0: ABP1/ABP2, 1: ABP3/ABP4).
void SelectAbpPair(int pair) {
    // pair must be 0 or 1: it is used as an index and as a factor for the address shifts.
    AbpShownPair = pair;
    Abp.PairSelect = static_cast<uint16_t>(pair);
    for (uint32_t i = 0; i < AbpDialogItemCount; ++i) {
        // Copying the whole row also drops the disabled flags that were set for the pair shown
        // before; UpdateAbpDialogControls sets them again for the new one.
        AbpDialogItems[i] = AbpDialogRows[i];
        AbpDialogItems[i].Target = RepointToPair(AbpDialogItems[i].Target, pair);
    }
}

// Names the groups and the pair-mode buttons after the shown pair.
void NameAbpPair(void* dialog) {
    char name[16];
    for (int r = 0; r < 2; ++r) {
        // For the second pair the groups become ABP3 (2 * 1 + 0 + 1) and ABP4.
        std::snprintf(name, sizeof name, "ABP%d", 2 * AbpShownPair + r + 1);
        DialogSetControlText(dialog, AbpGroupControl[r], name);
    }
    for (int m = 0; m < 3; ++m)
        DialogSetControlText(dialog, static_cast<uint16_t>(AbpModeControl + m), PairModeTexts[AbpShownPair][m]);
}

// Greys what does not apply to the shown records: everything of a disabled
// record, the data, data mask and size of an execution break, the ASID value
// while its box is unchecked. A greyed value is not read back on OK.
void UpdateAbpDialogControls(void* dialog) {
    for (int r = 0; r < 2; ++r) {
        const int i = 2 * AbpShownPair + r;
        // Kind is 1 or 0 here, as the dialog works on a block read for editing. The kind proper,
        // which decides about the data fields, is in HeldKind.
        const bool on = Abp.Abp[i].Kind == 1;
        const bool data = on && Abp.HeldKind[i] != KindExecution;
        const bool asid = on && Abp.Abp[i].Asid != AnyAsid;
        const struct {
            uint16_t Offset;
            bool Enabled;
        } states[] = {{AbpAddressOffset, on}, {AbpAddressMaskOffset, on}, {AbpKindOffset, on},
                      {AbpDataOffset, data}, {AbpDataMaskOffset, data}, {AbpSizeOffset, data},
                      {AbpInvertOffset, on}, {AbpAsidCheckOffset, on}, {AbpAsidOffset, asid}};
        for (const auto& s : states) {
            const auto control = static_cast<uint16_t>(AbpRecordBase[r] + s.Offset);
            // The window control and the items are handled together. A combo has several items
            // with one id, so the whole table is searched instead of stopping at the first match.
            // The enable box is not among the states and stays usable, or a disabled record could
            // not be switched on again.
            for (OptionItem& item : AbpDialogItems)
                if (item.ControlId == control) SetDisabled(item, !s.Enabled);
            DialogEnableControl(dialog, control, s.Enabled ? 1 : 0);
        }
    }
}

// The dialog's callbacks (type 102: the dialog has collected every control
// before mode 1 runs). Answer 0 in mode 1 redraws the dialog.
uint32_t AbpDialogControl(void* dialog, uint16_t control, uint16_t mode) {
    // When the pair changes, the values on the screen have already been stored through the old
    // pointers, and PairSelect holds the new choice. Only then may the items move; moving them
    // earlier would put the old pair's values into the new pair's records.
    if (control == AbpPairControl) {
        if (mode == SettingsInit) NameAbpPair(dialog);
        if (mode != SettingsChanged) return 1;
        SelectAbpPair(Abp.PairSelect);
        NameAbpPair(dialog);
        return 0;
    }
    // Example with the second pair shown: control 128 gives r = 1, i = 3 and offset 8, which is
    // the ASID box of ABP4.
    const int r = control >= AbpRecordBase[1] ? 1 : 0;
    const int i = 2 * AbpShownPair + r;
    AbpRecord& a = Abp.Abp[i];
    const uint16_t offset = static_cast<uint16_t>(control - AbpRecordBase[r]);
    if (mode == SettingsInit) {
        if (offset == AbpEnableOffset) DialogSetChecked(dialog, control, a.Kind == 1);
        if (offset == AbpAsidCheckOffset) DialogSetChecked(dialog, control, a.Asid != AnyAsid);
        UpdateAbpDialogControls(dialog);
        return 1;
    }
    const bool checked = DialogIsChecked(dialog, control) != 0;
    if (offset == AbpEnableOffset) a.Kind = checked ? 1 : 0;
    if (offset == AbpAsidCheckOffset) {
        // An unchecked box stores "any". A box just checked has no ASID yet and starts at 0,
        // because the value that means "any" would keep the field greyed and the box would come up
        // unchecked after the redraw.
        if (!checked) a.Asid = AnyAsid;
        else if (mode == SettingsChanged && a.Asid == AnyAsid) a.Asid = 0;
    }
    // The 0 after a change redraws the dialog, so the greyed fields follow the box at once.
    return mode == SettingsChanged ? 0 : 1;
}

// Covers the pair combo and the ids 110 to 129. The OK item, the ABP keywords of the command (101)
// and the pair-mode buttons fall outside and go another way.
bool IsAbpDialogControl(uint32_t control) {
    return control == AbpPairControl || (control >= AbpRecordBase[0] && control < AbpRecordBase[1] + 10);
}

// n counts from 1. The records must hold real kinds at this point: during editing a data break
// would show as "IE", since its Kind would be 1. The forms therefore end the editing before they
// list.
void PrintAbpLine(int n) {
    const AbpRecord& a = Abp.Abp[n - 1];
    // Kind 0, and a value from the unit that has no name, both print as an empty entry; the test
    // also keeps the index into the name table in range.
    if (a.Kind < 1 || a.Kind > 4) {
        ScrPrintf(" %d   -- -------- --------  -- -------- --------  -----  ----\n", n);
        return;
    }
    ScrPrintf(" %d   %s %08X %08X", n, AbpKindNames[a.Kind - 1], a.Address, a.AddressMask);
    if (a.Asid == AnyAsid) ScrPrintf("  -- ");
    else ScrPrintf("  %02X ", a.Asid);
    if (a.Kind == KindExecution) {
        ScrPrintf("-------- --------  -----  ");
    } else {
        ScrPrintf("%08X %08X", a.Data, a.DataMask);
        switch (a.Size) {
        case 1: ScrPrintf("  %s  ", "BYTE "); break;
        case 2: ScrPrintf("  %s  ", "WORD "); break;
        case 4: ScrPrintf("  %s  ", "DWORD"); break;
        default: ScrPrintf("  ALL    "); break;
        }
    }
    if (a.Invert >= 1 && a.Invert <= 3) ScrPrintf("%s\n", InvertNames[a.Invert - 1]);
    else ScrPrintf("None\n");
}

const char* PairModeName(uint16_t mode) { return mode < 3 ? PairModeNames[mode] : "?"; }

// The value -1 prints the heading and all entries, inside the core with the pair modes in front; 0
// prints the heading alone and 1 to 4 a single entry. Other values print nothing. The break window
// uses the single forms for its lines.
void PrintAbps(int32_t value) {
    if (value == AllEntries && InCore()) {
        ScrPrintf("\nABP1/2 Mode = %s", PairModeName(Abp.PairMode[0]));
        ScrPrintf("\nABP3/4 Mode = %s\n", PairModeName(Abp.PairMode[1]));
    }
    if (value == 0 || value == AllEntries)
        ScrPrintf("ABP Kind    Addr/Mask     ASID    Data/Mask     AccsSz Invert\n");
    if (value == AllEntries) {
        for (int n = 1; n <= AbpCount; ++n) PrintAbpLine(n);
    } else if (value >= 1 && value <= AbpCount) {
        PrintAbpLine(value);
    }
}

// The item of a clear or query: an ABP index 0..3, or all.
bool AbpItemSelected(uint32_t item, int i) { return item == AllItems || item == static_cast<uint32_t>(i); }

// The BH command line is being parsed (not the dialog).
bool AbpCommandLine = false;

// Whether the command's positional values ended with the data, its mask not
// given: the value is then compared whole (the unit compares the mask's bits).
bool DataGivenWithoutMask() {
    if (!AbpCommandLine) return false;
    // NextPositional is the table index that the next operand would go to. After address, address
    // mask and data it stands on the data mask's row, index 8 in the present table; looking the
    // row up by its target keeps this right when rows move.
    for (uint32_t i = 0; i < std::size(AbpItems); ++i)
        if (AbpItems[i].Target == &Abp.Work.DataMask) return OptionParse.NextPositional == i;
    return false;
}

uint32_t AbpApply(uint32_t control, int32_t value) {
    if (control == OptionOkControl) {
        // Must happen before Work is copied into the record. Selected is negative in the dialog,
        // which edits the records directly, so Work is ignored there.
        if (Abp.Selected >= 0 && DataGivenWithoutMask()) Abp.Work.DataMask = 0xFFFFFFFFu;
        if (Abp.Selected >= 0) {
            const int i = Abp.Selected;
            Abp.Abp[i] = Abp.Work;
            Abp.HeldKind[i] = Abp.WorkKind;
            // Work brought along the Kind it was copied with, so the flag is set last, from
            // whether the entry was named with or without "!". WriteAbpBlock then turns flag and
            // held kind back into the unit's kind.
            Abp.Abp[i].Kind = Abp.WorkEnabled ? 1 : 0;
        }
        return WriteAbpBlock() ? 1 : 0;
    }
    if (control == AbpSelectControl && value >= 1 && value <= AbpCount) {
        Abp.Selected = static_cast<int16_t>(value - 1);
        Abp.Work = Abp.Abp[value - 1];
        // The kind starts as execution whatever the entry held before, while address, masks, size
        // and ASID start from its present values. A data break therefore needs its kind keyword
        // again when it is changed.
        Abp.WorkKind = KindExecution;
        Abp.WorkEnabled = OptionParse.NotNegated;
        return 1;
    }
    return 1;
}

// ================================================================== event conditions

EventSettingsRec& Ev = EventSettingsState;

// Titles in record order, the same order as the record keywords in EventItems. They are padded
// with blanks so that the masks printed after them line up.
constexpr const char* EventRecordNames[EventCondCount] = {
    "\xcc\xde\xda\xb0\xb8    ",                 // ﾌﾞﾚｰｸ
    "SEQ\x8a\xed\xb8\xd8\xb1 ",                 // SEQ器ｸﾘｱ
    "SEQ\x8a\xed" "SW1 ",                       // SEQ器SW1
    "SEQ\x8a\xed" "SW2 ",
    "SEQ\x8a\xed" "SW3 ",
    "SEQ\x8a\xed" "SW4 ",
    "\xbe\xb8\xbc\xae\xdd" "ON  ",              // ｾｸｼｮﾝON
    "\xbe\xb8\xbc\xae\xdd" "OFF ",              // ｾｸｼｮﾝOFF
    "\xb8\xb5\xd8\xcc\xa7\xb2   ",              // ｸｵﾘﾌｧｲ
    "\x8a" "O\x95\x94\x8f" "o\x97\xcd ",        // 外部出力
    "\xc4\xd8\xb6\xde\xce\xdf\xb2\xdd\xc4",     // ﾄﾘｶﾞﾎﾟｲﾝﾄ
};
constexpr const char* SequencerTitle = "\nSEQ\x8a\xed : ";   // SEQ器
// Indexed by Switch; the keywords S4, S3, S2 and S1 store 0 to 3 in that order.
constexpr const char* SwitchNames[] = {"SW1-SW4", "SW2-SW4", "SW3-SW4", "SW4"};

// Records without EVA masks: section on, section off, qualify.
bool HasEvaMasks(int r) { return r != 6 && r != 7 && r != 8; }
// Records with the SEQ and EXIN flags: break, section on and off, external output, trigger point.
bool HasFlags(int r) { return r == 0 || r == 6 || r == 7 || r == 9 || r == 10; }

// The record loop covers the start of the block; reload, switch and pass count stand as three
// 16-bit words from byte 320 on. EncodeEventBlock uses the same offsets.
void DecodeEventBlock() {
    for (int r = 0; r < EventCondCount; ++r) {
        const uint8_t* p = Ev.Block + EventCondRecordSize * r;
        EventCondRecord& c = Ev.Cond[r];
        c.EviMask = LoadLe16(p);
        c.EviRangeMask = LoadLe16(p + 2);
        c.EvaMask = LoadLe16(p + 4);
        c.EvaRangeMask = LoadLe16(p + 6);
        c.Seq = LoadLe16(p + 8);
        c.Exin = LoadLe16(p + 10);
    }
    Ev.Reload = LoadLe16(Ev.Block + 320);
    Ev.Switch = LoadLe16(Ev.Block + 322);
    Ev.PassCount = LoadLe16(Ev.Block + 324);
}

// Bytes that belong to no decoded field are left as last read and go back to the unit unchanged.
void EncodeEventBlock() {
    for (int r = 0; r < EventCondCount; ++r) {
        uint8_t* p = Ev.Block + EventCondRecordSize * r;
        const EventCondRecord& c = Ev.Cond[r];
        StoreLe16(p, c.EviMask);
        StoreLe16(p + 2, c.EviRangeMask);
        StoreLe16(p + 4, c.EvaMask);
        StoreLe16(p + 6, c.EvaRangeMask);
        StoreLe16(p + 8, c.Seq);
        StoreLe16(p + 10, c.Exin);
    }
    StoreLe16(Ev.Block + 320, Ev.Reload);
    StoreLe16(Ev.Block + 322, Ev.Switch);
    StoreLe16(Ev.Block + 324, Ev.PassCount);
}

bool ReadEventBlock() {
    if (!ReadBlock(HVX_BLOCK_EVENT_COND, Ev.Block, EventCondBlockSize)) return false;
    DecodeEventBlock();
    Ev.Read = 1;
    return true;
}

bool WriteEventBlock() {
    EncodeEventBlock();
    return WriteBlock(HVX_BLOCK_EVENT_COND, Ev.Block, EventCondBlockSize);
}

// Table layout: OK, the eleven record keywords, the 21 mask bit items, EXIN,
// SEQ, RLE, the four switch keywords and the pass count.
constexpr int EventRecordItems = 1;
constexpr int EventFlagItems = EventRecordItems + EventCondCount;
// Eight EVI bits, four EVI ranges, six EVA bits and three EVA ranges, the numbers that go with the
// default counts of 8 and 6.
constexpr int EventFlagItemCount = 21;
constexpr int EventExinItem = EventFlagItems + EventFlagItemCount;
constexpr int EventSeqItem = EventExinItem + 1;

OptionItem EventItems[] = {
    Callback("", OptionOkControl, EventSettings, 0),
    Callback("BRK", EventSelectControl, EventSettings, 1),
    Callback("SCLR", EventSelectControl, EventSettings, 2),
    Callback("SSW1", EventSelectControl, EventSettings, 3),
    Callback("SSW2", EventSelectControl, EventSettings, 4),
    Callback("SSW3", EventSelectControl, EventSettings, 5),
    Callback("SSW4", EventSelectControl, EventSettings, 6),
    Callback("SECON", EventSelectControl, EventSettings, 7),
    Callback("SECOFF", EventSelectControl, EventSettings, 8),
    Callback("QFY", EventSelectControl, EventSettings, 9),
    Callback("TOUT", EventSelectControl, EventSettings, 10),
    Callback("TRGP", EventSelectControl, EventSettings, 11),
    Store16("IP1", OptFlags16, nullptr, 0), Store16("IP2", OptFlags16, nullptr, 0),
    Store16("IP3", OptFlags16, nullptr, 0), Store16("IP4", OptFlags16, nullptr, 0),
    Store16("IP5", OptFlags16, nullptr, 0), Store16("IP6", OptFlags16, nullptr, 0),
    Store16("IP7", OptFlags16, nullptr, 0), Store16("IP8", OptFlags16, nullptr, 0),
    Store16("IR1", OptFlags16, nullptr, 0), Store16("IR2", OptFlags16, nullptr, 0),
    Store16("IR3", OptFlags16, nullptr, 0), Store16("IR4", OptFlags16, nullptr, 0),
    Store16("AP1", OptFlags16, nullptr, 0), Store16("AP2", OptFlags16, nullptr, 0),
    Store16("AP3", OptFlags16, nullptr, 0), Store16("AP4", OptFlags16, nullptr, 0),
    Store16("AP5", OptFlags16, nullptr, 0), Store16("AP6", OptFlags16, nullptr, 0),
    Store16("AR1", OptFlags16, nullptr, 0), Store16("AR2", OptFlags16, nullptr, 0),
    Store16("AR3", OptFlags16, nullptr, 0),
    Store16("EXIN", OptFlags16, nullptr, 1),
    Store16("SEQ", OptFlags16, nullptr, 1),
    Store16("RLE", OptFlags16, &Ev.Reload, 1),
    Store16("S4", OptRadio16, &Ev.Switch, 0),
    Store16("S3", OptRadio16, &Ev.Switch, 1),
    Store16("S2", OptRadio16, &Ev.Switch, 2),
    Store16("S1", OptRadio16, &Ev.Switch, 3),
    Positional(OptDecimal16, &Ev.PassCount),
};
constexpr uint32_t EventItemCount = sizeof EventItems / sizeof EventItems[0];
// BindEventRecord finds the flag items by the indexes above (12, 33 for EXIN, 34 for SEQ). The
// assert notices a row added or lost, but not two rows that changed places.
static_assert(EventItemCount == 41);

// Points the flag items at record r (-1: none, all disabled). The mask bit
// items are bound in table order to the unit's EVI mask, EVI range mask, EVA
// mask and EVA range mask bits, as many as the unit has.
void BindEventRecord(int r) {
    Ev.Selected = static_cast<int16_t>(r);
    const uint32_t evi = HardwareSettings.EviCount, eva = HardwareSettings.EvaCount;
    // Running ends of the four parts. With 8 EVI and 6 EVA points they are 8, 12, 18 and 21: item
    // 13 lies in the third part and gets bit 13 - 12 = 1 of EvaMask, which is AP2.
    const uint32_t bounds[4] = {evi, evi + evi / 2, evi + evi / 2 + eva, evi + evi / 2 + eva + eva / 2};
    for (int j = 0; j < EventFlagItemCount; ++j) {
        OptionItem& item = EventItems[EventFlagItems + j];
        const uint32_t n = static_cast<uint32_t>(j);
        // Besides the unbound state this catches items beyond the unit's masks. It also guarantees
        // that the search for the part below stops inside the four bounds.
        if (r < 0 || n >= bounds[3]) {
            item.Target = nullptr;
            SetDisabled(item, true);
            continue;
        }
        EventCondRecord& c = Ev.Cond[r];
        int part = 0;
        while (n >= bounds[part]) ++part;
        const uint32_t bit = part == 0 ? n : n - bounds[part - 1];
        uint16_t* const masks[4] = {&c.EviMask, &c.EviRangeMask, &c.EvaMask, &c.EvaRangeMask};
        item.Target = masks[part];
        item.Value = bit < 16 ? 1u << bit : 0;
        // Items for EVA masks are still given a target in section and qualify records, but stay
        // disabled, so those records cannot pick up EVA bits from the command line or the dialog.
        SetDisabled(item, bit >= 16 || (part >= 2 && !HasEvaMasks(r)));
    }
    // Only some records have these two flags; in the others the items are pointed at the record
    // but disabled.
    const bool flags = r >= 0 && HasFlags(r);
    EventItems[EventExinItem].Target = r >= 0 ? &Ev.Cond[r].Exin : nullptr;
    EventItems[EventSeqItem].Target = r >= 0 ? &Ev.Cond[r].Seq : nullptr;
    SetDisabled(EventItems[EventExinItem], !flags);
    SetDisabled(EventItems[EventSeqItem], !flags);
}

// A set bit prints its number counted from 1, a clear one a dash: mask 5 with a count of 4 gives
// "1-3-". Masks hold 16 bits, so the loop stops there.
void PrintMaskBits(const char* title, uint16_t mask, uint32_t count) {
    ScrPrintf("%s", title);
    for (uint32_t b = 0; b < count && b < 16; ++b) {
        if (mask >> b & 1) ScrPrintf("%d", b + 1);
        else ScrPrintf("-");
    }
}

// The masks and flags of record r after its title.
void PrintEventRecordBody(int r) {
    const EventCondRecord& c = Ev.Cond[r];
    const uint32_t evi = HardwareSettings.EviCount, eva = HardwareSettings.EvaCount;
    PrintMaskBits("IP:", c.EviMask, evi);
    PrintMaskBits(" IR:", c.EviRangeMask, evi / 2);
    // With six EVA points the two masks take 4 + 6 + 4 + 3 = 17 columns, and records without them
    // print that many blanks, so the flags after them stay in one column.
    if (HasEvaMasks(r)) {
        PrintMaskBits(" AP:", c.EvaMask, eva);
        PrintMaskBits(" AR:", c.EvaRangeMask, eva / 2);
    } else {
        // Blanks as wide as the masks the record lacks.
        for (uint32_t i = 0; i < 8 + eva + eva / 2; ++i) ScrPrintf(" ");
    }
    if (HasFlags(r)) {
        ScrPrintf(c.Seq ? " SEQ" : " !SEQ");
        ScrPrintf(c.Exin ? " EXIN" : " !EXIN");
    }
}

// The value 0 prints just the break record, without a line feed, as the line of the break window;
// -1 prints the full listing. Other values print nothing.
void PrintEvents(int32_t value) {
    if (value == 0) {
        ScrPrintf("EvtBrk ");
        PrintEventRecordBody(0);
        return;
    }
    if (value != AllEntries) return;
    ScrPrintf("\nEvent :");
    for (int r = 0; r < EventCondCount; ++r) {
        ScrPrintf("\n %s ", EventRecordNames[r]);
        PrintEventRecordBody(r);
    }
    ScrPrintf("%s", SequencerTitle);
    // A switch value outside 0 to 3 read from the unit prints "?" instead of indexing past the
    // names.
    ScrPrintf("\n Switch    = %s\n", Ev.Switch < 4 ? SwitchNames[Ev.Switch] : "?");
    ScrPrintf(" PassCount = %d\n", Ev.PassCount);
    ScrPrintf(" Reload    = %s\n", Ev.Reload ? "Enable" : "Disable");
}

bool BreakRecordSet() {
    // A break condition exists when any of the four masks has a bit. The SEQ and EXIN flags do not
    // count, which matches the clear mode of EventSettings: it empties just these masks, and the
    // record then counts as unset.
    const EventCondRecord& c = Ev.Cond[0];
    return (c.EviMask | c.EviRangeMask | c.EvaMask | c.EvaRangeMask) != 0;
}

// ================================================================== event points

EventPointSettingsRec& Ep = EventPointSettingsState;

// The index is the value stored by the keywords EQ to LE in EventPointItems. The access names
// after it are indexed from 1, as RD, WR and ACC store 1 to 3.
constexpr const char* CompareNames[] = {"EQ", "LT", "GT", "ON", "NE", "GE", "LE"};
constexpr const char* AccessKindNames[] = {"RD ", "WR ", "ACC"};

const char* CompareName(uint16_t c) { return c < 7 ? CompareNames[c] : "??"; }

// Address and the two values after the access kind are 32 bits wide, the rest 16. MaskOrData is
// one field with two meanings: the address mask of an EVI point or the data of an EVA point.
// EncodeEventPoint must use the same offsets.
void DecodeEventPoint(EventPointRecord& e, const uint8_t* p) {
    e.Enabled = LoadLe16(p);
    e.Address = LoadLe32(p + 2);
    e.Asid = LoadLe16(p + 6);
    e.Compare = LoadLe16(p + 8);
    e.AccessKind = LoadLe16(p + 10);
    e.MaskOrData = LoadLe32(p + 12);
    e.DataMask = LoadLe32(p + 16);
    e.DataCompare = LoadLe16(p + 20);
    e.Size = LoadLe16(p + 22);
    e.Exin = LoadLe16(p + 24);
}

void EncodeEventPoint(const EventPointRecord& e, uint8_t* p) {
    StoreLe16(p, e.Enabled);
    StoreLe32(p + 2, e.Address);
    StoreLe16(p + 6, e.Asid);
    StoreLe16(p + 8, e.Compare);
    StoreLe16(p + 10, e.AccessKind);
    StoreLe32(p + 12, e.MaskOrData);
    StoreLe32(p + 16, e.DataMask);
    StoreLe16(p + 20, e.DataCompare);
    StoreLe16(p + 22, e.Size);
    StoreLe16(p + 24, e.Exin);
}

uint8_t* EviBytes(int i) { return Ep.Block + EventPointRecordSize * i; }
uint8_t* EvaBytes(int i) { return Ep.Block + EvaRecordOffset + EventPointRecordSize * i; }

bool ReadEventPointBlock() {
    if (!ReadBlock(HVX_BLOCK_EVENTS, Ep.Block, EventPointBlockSize)) return false;
    for (int i = 0; i < EviSlots; ++i) DecodeEventPoint(Ep.Evi[i], EviBytes(i));
    for (int i = 0; i < EvaSlots; ++i) DecodeEventPoint(Ep.Eva[i], EvaBytes(i));
    // Execution points compare no data.
    for (EventPointRecord& e : Ep.Evi) {
        // These values replace what the unit sent for the EVI points, and go back to it with the
        // next write. The items that could change them are disabled while an EVI point is
        // selected.
        e.DataMask = 0xFFFFFFFF;
        e.AccessKind = 3;
        e.Size = AnySize;
    }
    Ep.Read = 1;
    return true;
}

// Records the unit does not have are cleared before the block goes out.
bool WriteEventPointBlock() {
    // With 8 EVI points, slots 8 to 15 go out as zeros. The bytes are cleared as well as the
    // record, because the encoding alone would leave bytes of the block that no field covers. The
    // EVA slots are treated the same way.
    for (int i = 0; i < EviSlots; ++i) {
        if (static_cast<uint32_t>(i) >= HardwareSettings.EviCount) {
            Ep.Evi[i] = EventPointRecord{};
            std::memset(EviBytes(i), 0, EventPointRecordSize);
        }
        EncodeEventPoint(Ep.Evi[i], EviBytes(i));
    }
    for (int i = 0; i < EvaSlots; ++i) {
        if (static_cast<uint32_t>(i) >= HardwareSettings.EvaCount) {
            Ep.Eva[i] = EventPointRecord{};
            std::memset(EvaBytes(i), 0, EventPointRecordSize);
        }
        EncodeEventPoint(Ep.Eva[i], EvaBytes(i));
    }
    return WriteBlock(HVX_BLOCK_EVENTS, Ep.Block, EventPointBlockSize);
}

// Index of the first field item: one OK item, 16 IP and 8 AP keywords, so 25.
constexpr int EpFieldItems = 1 + EviSlots + EvaSlots;

OptionItem EventPointItems[] = {
    Callback("", OptionOkControl, EventPointSettings, 0),
    Callback("IP1", EventPointSelectControl, EventPointSettings, 1),
    Callback("IP2", EventPointSelectControl, EventPointSettings, 2),
    Callback("IP3", EventPointSelectControl, EventPointSettings, 3),
    Callback("IP4", EventPointSelectControl, EventPointSettings, 4),
    Callback("IP5", EventPointSelectControl, EventPointSettings, 5),
    Callback("IP6", EventPointSelectControl, EventPointSettings, 6),
    Callback("IP7", EventPointSelectControl, EventPointSettings, 7),
    Callback("IP8", EventPointSelectControl, EventPointSettings, 8),
    Callback("IP9", EventPointSelectControl, EventPointSettings, 9),
    Callback("IP10", EventPointSelectControl, EventPointSettings, 10),
    Callback("IP11", EventPointSelectControl, EventPointSettings, 11),
    Callback("IP12", EventPointSelectControl, EventPointSettings, 12),
    Callback("IP13", EventPointSelectControl, EventPointSettings, 13),
    Callback("IP14", EventPointSelectControl, EventPointSettings, 14),
    Callback("IP15", EventPointSelectControl, EventPointSettings, 15),
    Callback("IP16", EventPointSelectControl, EventPointSettings, 16),
    Callback("AP1", EventPointSelectControl, EventPointSettings, 17),
    Callback("AP2", EventPointSelectControl, EventPointSettings, 18),
    Callback("AP3", EventPointSelectControl, EventPointSettings, 19),
    Callback("AP4", EventPointSelectControl, EventPointSettings, 20),
    Callback("AP5", EventPointSelectControl, EventPointSettings, 21),
    Callback("AP6", EventPointSelectControl, EventPointSettings, 22),
    Callback("AP7", EventPointSelectControl, EventPointSettings, 23),
    Callback("AP8", EventPointSelectControl, EventPointSettings, 24),
    // From here on the items point into the selected record (BindEventPoint).
    Positional(OptNumber32, nullptr),                 // address
    Positional(OptNumber32, nullptr),                 // EVI address mask / EVA data
    Positional(OptNumber32, nullptr),                 // EVA data mask
    Store16("EQ", OptRadio16, nullptr, 0), Store16("LT", OptRadio16, nullptr, 1),
    Store16("GT", OptRadio16, nullptr, 2), Store16("ON", OptRadio16, nullptr, 3),
    Store16("NE", OptRadio16, nullptr, 4), Store16("GE", OptRadio16, nullptr, 5),
    Store16("LE", OptRadio16, nullptr, 6),
    Store16("EXIN", OptFlags16, nullptr, 1),
    Store16("MT", OptRadio16, nullptr, 0), Store16("UN", OptRadio16, nullptr, 1),
    Store16("RD", OptRadio16, nullptr, 1), Store16("WR", OptRadio16, nullptr, 2),
    Store16("ACC", OptRadio16, nullptr, 3),
    Store16("/A", OptRadio16, nullptr, AnySize), Store16("/B", OptRadio16, nullptr, 1),
    Store16("/W", OptRadio16, nullptr, 2), Store16("/D", OptRadio16, nullptr, 4),
    Store16("ASID", OptOptional16, nullptr, AnyAsid, OptFlagValueFollows),
    Store16("", OptNumber16, nullptr, 0),
};
constexpr uint32_t EventPointItemCount = sizeof EventPointItems / sizeof EventPointItems[0];
static_assert(EventPointItemCount == 47);

// The dialog's items: the command's, with the chosen record's enable box
// after the record combo (the command enables a point by naming it, "!"
// disables it).
constexpr uint16_t EventPointEnableControl = 102;
constexpr uint32_t EventPointDialogItemCount = EventPointItemCount + 1;
OptionItem EventPointDialogItems[EventPointDialogItemCount];

// Points the field items at record s (0..15 EVI, 16..23 EVA; -1 none:
// disabled).
void BindEventPoint(int s) {
    // Remembers the choice and works out the record: s = 17 is the second EVA point, the one named
    // AP2. For -1 there is no record, so all field items lose their target and are disabled.
    Ep.Selected = static_cast<int16_t>(s);
    EventPointRecord* e = s < 0 ? nullptr : s < EviSlots ? &Ep.Evi[s] : &Ep.Eva[s - EviSlots];
    const bool eva = s >= EviSlots;
    for (uint32_t j = EpFieldItems; j < EventPointItemCount; ++j) {
        OptionItem& item = EventPointItems[j];
        void* target = nullptr;
        bool evaOnly = false;
        if (e) {
            // k is the row counted from the first field item, and the chain below follows the
            // table's order: 0 to 2 are the operands, 3 to 9 the comparison, 10 EXIN, 11 and 12 MT
            // and UN, 13 to 15 the access kind, 16 to 19 the size and the last two the ASID. Row
            // 39, "WR", gives k = 14 and so AccessKind. A row inserted in the table needs the
            // limits here moved too.
            const int k = static_cast<int>(j) - EpFieldItems;
            if (k == 0) target = &e->Address;
            else if (k == 1) target = &e->MaskOrData;
            else if (k == 2) target = &e->DataMask, evaOnly = true;
            else if (k < 10) target = &e->Compare;
            else if (k == 10) target = &e->Exin;
            else if (k < 13) target = &e->DataCompare, evaOnly = true;
            else if (k < 16) target = &e->AccessKind, evaOnly = true;
            else if (k < 20) target = &e->Size, evaOnly = true;
            else target = &e->Asid;
        }
        item.Target = target;
        // Data mask, data comparison, access kind and size belong to EVA points and are disabled
        // for an EVI point, which keeps the fixed values set by ReadEventPointBlock.
        SetDisabled(item, !e || (evaOnly && !eva));
    }
    // Rebuilds the dialog's table from the command's. It has to come after the loop, since targets
    // and disabled flags are copied with the items. The enable box lands at index 25, between the
    // record entries and the fields.
    OptionItem* d = std::copy(EventPointItems, EventPointItems + EpFieldItems, EventPointDialogItems);
    *d = Store16("", OptFlags16, e ? &e->Enabled : nullptr, 1);
    d->ControlId = EventPointEnableControl;
    SetDisabled(*d, !e);
    std::copy(EventPointItems + EpFieldItems, std::end(EventPointItems), d + 1);
}

void PrintAsid(uint16_t asid) {
    if (asid == AnyAsid) ScrPrintf(" --");
    else ScrPrintf(" %02X", asid);
}

// Lists as many points as the unit has, within the slots of the host copy. A disabled point prints
// as dashes, whatever its other fields hold.
void PrintEventPoints() {
    ScrPrintf("\nEVI Address Asid Cmp Exin\n");
    for (uint32_t i = 0; i < HardwareSettings.EviCount && i < EviSlots; ++i) {
        const EventPointRecord& e = Ep.Evi[i];
        if (!e.Enabled) {
            ScrPrintf("%2d  -------- --  ---  -\n", i + 1);
            continue;
        }
        ScrPrintf("%2d  %08X", i + 1, e.Address);
        PrintAsid(e.Asid);
        ScrPrintf("  %3s  %s\n", CompareName(e.Compare), e.Exin ? "E" : "D");
    }
    ScrPrintf("EVA Address Asid Cmp    Data/Mask     Kind Size DataCmp Exin\n");
    for (uint32_t i = 0; i < HardwareSettings.EvaCount && i < EvaSlots; ++i) {
        const EventPointRecord& e = Ep.Eva[i];
        if (!e.Enabled) {
            ScrPrintf("%2d  -------- --  -- -------- --------  --   --   ---     -\n", i + 1);
            continue;
        }
        ScrPrintf("%2d  %08X", i + 1, e.Address);
        PrintAsid(e.Asid);
        ScrPrintf("  %s %08X %08X", CompareName(e.Compare), e.MaskOrData, e.DataMask);
        // An access kind outside 1 to 3 is shown as "ACC" instead of being used as an index.
        ScrPrintf("  %s", e.AccessKind >= 1 && e.AccessKind <= 3 ? AccessKindNames[e.AccessKind - 1] : "ACC");
        switch (e.Size) {
        case 1: ScrPrintf(" %s", "BYTE "); break;
        case 2: ScrPrintf(" %s", "HWORD"); break;
        case 4: ScrPrintf(" %s", "WORD "); break;
        default: ScrPrintf(" ALL  "); break;
        }
        ScrPrintf(" %s %s\n", e.DataCompare ? "UNMATCH" : "MATCH  ", e.Exin ? "E" : "D");
    }
}

// ================================================================== common forms

// What the command and dialog forms of one procedure need.
struct SettingsForm {
    bool (*Read)();                 // the block(s) read for editing
    void (*Prepare)(bool dialog);   // the items pointed at their first record
    void (*Reread)();               // null: the next use reads the block again
    void (*NoArguments)();          // the command without arguments; may be null
    void (*List)();
    uint32_t Count;
    OptionItem* Table;
    uint16_t Resource;
    SettingsProc Proc;
    bool BreakWindow;               // shown in the break window: told after a change
    uint32_t DialogCount = 0;       // the dialog's own items; none: the command's
    OptionItem* DialogTable = nullptr;
};

// Read, parse the arguments (the OK item writes), list. The break window's
// procedures list inside the core only and take the unit's copy back after
// a failed parse, so that nothing half-edited stays in the host copy.
uint32_t CommandForm(const SettingsForm& f) {
    // The read comes first so that the items change a fresh copy and settings not named on the
    // command line keep what the unit holds.
    if (!f.Read()) return 0;
    f.Prepare(false);
    // The test decides whether anything is written: the OK item runs as part of the parsing, so a
    // command without arguments only lists.
    const bool arguments = *SkipBlanks() != 0;
    if (arguments && !ParseOptionItems(f.Count, f.Table)) {
        if (f.Reread) f.Reread();
        return 0;
    }
    // For the access breaks this turns the enabled flags back into kinds, which the listing needs.
    // With arguments the write has already done so.
    if (!arguments && f.NoArguments) f.NoArguments();
    // The window is told even when the command changed nothing. Outside the core the form ends
    // here successfully without a listing.
    if (f.BreakWindow) {
        UpdateBreakWindow();
        if (!InCore()) return 1;
    }
    f.List();
    return 1;
}

// Read, run the dialog (its OK item writes). Cancel writes nothing.
uint32_t DialogForm(void* parent, const SettingsForm& f) {
    if (!f.Read()) return 0;
    f.Prepare(true);
    // A form with its own dialog table uses that one with its count; taking the count of one table
    // with the items of the other would run past the end or miss rows.
    const uint32_t count = f.DialogTable ? f.DialogCount : f.Count;
    OptionItem* table = f.DialogTable ? f.DialogTable : f.Table;
    const uint32_t ok = RunHostOptionDialog(parent, f.Resource, count, table, f.Proc) ? 1 : 0;
    // A cancelled dialog may already have stored controls in the host copy, for example when the
    // pair or record was changed, and access breaks are still in their editing form. Reading the
    // block again undoes both.
    if (!ok && f.Reread) f.Reread();
    if (ok && f.BreakWindow) UpdateBreakWindow();
    return ok;
}

// The core's answer to a break-window action: request 7 with the item, and
// the code view redrawn for its marks.
void AnswerBreakWindow(uint32_t item, bool redraw) {
    // The code view is redrawn after the yield, when the window has been answered.
    if (!InCore()) return;
    GuiRequest.Code = ReqBreakWindow;
    GuiRequest.Arg0 = item;
    YieldToGui();
    if (redraw) RedrawCodeView();
}

// While the target runs, the setting commands report that and leave the unit and the host copy
// alone.
bool CommandRefused() {
    if (TargetRunState & TargetRunning) {
        ReportError(MsgTargetRunning);
        return true;
    }
    return false;
}

}  // namespace

// ------------------------------------------------------------------ set-up

void InitHardwareSettings() {
    HardwareSettingsRec& h = HardwareSettings;
    std::memset(h.EventRecords, 0, sizeof h.EventRecords);
    // The defaults hold for every early return below: no connection, a refused query or a unit
    // that does not announce the counts block.
    h.EviCount = 8;
    h.EvaCount = 6;
    // Noted before the unit is asked, so a query that fails is not repeated on each later call
    // with the same handle.
    h.Connection = HvxHandle;
    // Blocks read from an earlier connection no longer describe this unit; clear and query modes
    // refuse to work until the block has been read again.
    Abp.Read = 0;
    Abp.Editing = 0;
    Ev.Read = 0;
    Ep.Read = 0;
    if (!HvxHandle) return;
    HvxUnitInfo unit{};
    HvxEnvBlock env{};
    if (TgtCheckResult(HvxCallGetEnv(HvxHandle, &unit, &env)) != 0) return;
    // Bit 1 of the 16-bit word at byte 20 of the environment block decides whether the counts
    // block is asked for at all.
    if (!(LoadLe16(env.bytes + 20) & 2)) return;
    uint8_t counts[HVX_BLOCK_EVENT_COUNTS_SIZE] = {};
    if (TgtCheckResult(HvxCallGetDataEx(HvxHandle, HVX_BLOCK_EVENT_COUNTS, counts, 0)) != 0) return;
    // The host copy has room for 16 and 8 points: larger counts are cut there.
    const uint16_t evi = LoadLe16(counts), eva = LoadLe16(counts + 2);
    // A unit reporting 20 EVI points is treated as having 16, so that loops bounded by the counts
    // stay inside the record arrays.
    h.EviCount = evi < EviSlots ? evi : EviSlots;
    h.EvaCount = eva < EvaSlots ? eva : EvaSlots;
}

// ------------------------------------------------------------------ procedures

namespace {

// No entry is selected at the start, so a dialog's OK does not copy Work over a record. The dialog
// opens on the pair shown last, or on the first one when the stored choice is out of range.
const SettingsForm AbpForm = {
    [] { return ReadAbpBlock(true); },
    [](bool dialog) {
        Abp.Selected = -1;
        if (dialog) SelectAbpPair(Abp.PairSelect < 2 ? Abp.PairSelect : 0);
    },
    [] { ReadAbpBlock(false); },
    FinishAbpEditing,
    [] { PrintAbps(AllEntries); },
    AbpItemCount, AbpItems, AbpDialogResource, AbpSettings, true, AbpDialogItemCount, AbpDialogItems,
};
// A command starts with no record bound, so the mask and flag keywords stay disabled until a
// record is named. The dialog has to show something and starts with the break record.
const SettingsForm EventForm = {
    ReadEventBlock,
    [](bool dialog) { BindEventRecord(dialog ? 0 : -1); },
    [] { ReadEventBlock(); },
    nullptr,
    [] { PrintEvents(AllEntries); },
    EventItemCount, EventItems, EventDialogResource, EventSettings, true,
};
// Has no reread step: the settings are read again before each use, and the break window does not
// show them. As with the events, the command starts unbound and the dialog with the first point.
const SettingsForm EventPointForm = {
    ReadEventPointBlock,
    [](bool dialog) { BindEventPoint(dialog ? 0 : -1); },
    nullptr,
    nullptr,
    PrintEventPoints,
    EventPointItemCount, EventPointItems, EventPointDialogResource, EventPointSettings, false,
    EventPointDialogItemCount, EventPointDialogItems,
};

}  // namespace

uint32_t AbpSettings(void* dialog, uint32_t controlId, uint16_t mode, int32_t value) {
    EnsureHardwareSettings();
    // The caller may pass -1 for "all entries"; cut to 16 bits it becomes 0xFFFF, the value
    // AbpItemSelected compares with.
    const uint32_t item = controlId & 0xFFFF;
    switch (mode) {
    case SettingsInit:
    case SettingsChanged:
        return IsAbpDialogControl(item) ? AbpDialogControl(dialog, static_cast<uint16_t>(item), mode) : 1;
    case SettingsApply:
        // The dialog's check boxes and pair combo store their state themselves. What remains is
        // the OK item and the ABP keywords.
        if (IsAbpDialogControl(item)) return AbpDialogControl(dialog, static_cast<uint16_t>(item), mode);
        return AbpApply(item, value);
    case SettingsCommand: {
        // The destructor clears the flag on every way out of the command, so the rule about a
        // missing data mask cannot apply to a later dialog, where the mask field is always shown.
        struct CommandLineScope {
            CommandLineScope() { AbpCommandLine = true; }
            ~CommandLineScope() { AbpCommandLine = false; }
        } scope;
        return CommandForm(AbpForm);
    }
    case SettingsDialog:
        return DialogForm(dialog, AbpForm);
    case SettingsPrint:
        PrintAbps(value);
        return 1;
    case SettingsClear: {
        // Only a value of 2 clears. The break window passes 4 for an action other than deletion,
        // which ends here with 0 and changes nothing. A block that was never read must not be
        // written, as it would overwrite the unit's settings with empty ones.
        if (value != 2 || !Abp.Read) return 0;
        for (int i = 0; i < AbpCount; ++i)
            if (AbpItemSelected(item, i)) Abp.Abp[i].Kind = 0;
        return WriteAbpBlock() ? 1 : 0;
    }
    case SettingsQuery:
        // Answers from the host copy without asking the unit; 1 means that at least one selected
        // entry has a kind.
        if (value != 2 || !Abp.Read) return 0;
        for (int i = 0; i < AbpCount; ++i)
            if (AbpItemSelected(item, i) && Abp.Abp[i].Kind) return 1;
        return 0;
    default:
        return 0;
    }
}

uint32_t EventSettings(void* dialog, uint32_t controlId, uint16_t mode, int32_t value) {
    EnsureHardwareSettings();
    const uint32_t item = controlId & 0xFFFF;
    switch (mode) {
    case SettingsInit:
        return 1;
    case SettingsChanged:
        // The dialog's record combo: the flags show the chosen record.
        if (item != EventSelectControl || value < 1 || value > EventCondCount) return 1;
        // The items now point at another record, and the 0 makes the dialog show that record's
        // values. The values of the record shown before are already in the host copy.
        BindEventRecord(value - 1);
        return 0;
    case SettingsApply:
        if (item == OptionOkControl) return WriteEventBlock() ? 1 : 0;
        // While the dialog collects its controls the shown record stays bound.
        if (!dialog && item == EventSelectControl && value >= 1 && value <= EventCondCount) BindEventRecord(value - 1);
        return 1;
    case SettingsCommand:
        return CommandForm(EventForm);
    case SettingsDialog:
        return DialogForm(dialog, EventForm);
    case SettingsPrint:
        PrintEvents(value);
        return 1;
    case SettingsClear:
        if (value != 2 || !Ev.Read) return 0;
        // Empties the masks of the break record only. Its flags, the other records and the
        // sequencer settings go back to the unit unchanged.
        Ev.Cond[0].EviMask = Ev.Cond[0].EviRangeMask = Ev.Cond[0].EvaMask = Ev.Cond[0].EvaRangeMask = 0;
        return WriteEventBlock() ? 1 : 0;
    case SettingsQuery:
        return value == 2 && Ev.Read && BreakRecordSet() ? 1 : 0;
    default:
        return 0;
    }
}

// Entry values run from 1 to 24: 1 to 16 name EVI points and 17 to 24 EVA points, so 18 is the
// second EVA point. There is no clear or query mode here; both answer 0.
uint32_t EventPointSettings(void* dialog, uint32_t controlId, uint16_t mode, int32_t value) {
    EnsureHardwareSettings();
    const uint32_t item = controlId & 0xFFFF;
    switch (mode) {
    case SettingsInit:
        return 1;
    case SettingsChanged:
        // The dialog's record combo: the fields show the chosen point.
        if (item != EventPointSelectControl || value < 1 || value > EviSlots + EvaSlots) return 1;
        BindEventPoint(value - 1);
        return 0;
    case SettingsApply:
        if (item == OptionOkControl) return WriteEventPointBlock() ? 1 : 0;
        // While the dialog collects its controls the shown point stays bound.
        if (!dialog && item == EventPointSelectControl && value >= 1 && value <= EviSlots + EvaSlots) {
            // Binding first points the keywords and operands at the named record; the enable state
            // is then set in that record directly, since the command's table has no item for it.
            BindEventPoint(value - 1);
            EventPointRecord& e = value <= EviSlots ? Ep.Evi[value - 1] : Ep.Eva[value - 1 - EviSlots];
            e.Enabled = OptionParse.NotNegated ? 1 : 0;
        }
        return 1;
    case SettingsCommand:
        return CommandForm(EventPointForm);
    case SettingsDialog:
        return DialogForm(dialog, EventPointForm);
    case SettingsPrint:
        PrintEventPoints();
        return 1;
    default:
        return 0;
    }
}

// ------------------------------------------------------------------ commands

void CmdBH() {
    if (!CommandRefused()) AbpSettings(nullptr, 0, SettingsCommand, 0);
}
void CmdEV() {
    if (!CommandRefused()) EventSettings(nullptr, 0, SettingsCommand, 0);
}
void CmdEP() {
    if (!CommandRefused()) EventPointSettings(nullptr, 0, SettingsCommand, 0);
}

// ------------------------------------------------------------------ break window

void FormatHardwareBreakLine(char* buffer, int k) {
    buffer[0] = ' ';
    char line[CaptureLimit + 1];
    CaptureWindowLine(line, [&] {
        if (k <= AbpCount) AbpSettings(nullptr, 0, SettingsPrint, k);
        else EventSettings(nullptr, 0, SettingsPrint, 0);
    });
    // The listing's line feeds do not belong in a window line.
    int n = 0;
    for (const char* p = line; *p && n < CaptureLimit - 1; ++p)
        if (*p != '\n') buffer[1 + n++] = *p;
    buffer[1 + n] = 0;
}

void BreakWindowAction(uint32_t action) {
    // The low byte is the line number in the window, counted from 1. The top four bits of the low
    // half choose the action: 0x2000 just answers, 0x8000 deletes everything, 0x4000 deletes one
    // line, and none of these switches a break point on or off.
    const uint32_t n = action & 0xFF;
    const uint32_t kind = action & 0xF000;
    // The user's break points (the go command's temporary one is not listed).
    const uint32_t count = static_cast<uint32_t>(BreakWindowLineCount() - 1 - HardwareBreakLines);
    if (kind & 0x2000) {
        AnswerBreakWindow(n, false);
        return;
    }
    if (kind & 0x8000) {
        RemoveAllBreakpoints();
        ClearBreakPointTable();
        AbpSettings(nullptr, AllItems, SettingsClear, 2);
        EventSettings(nullptr, AllItems, SettingsClear, 2);
    } else if (n >= 1 && n <= count) {
        BreakPointEntry& e = BreakPointTable.Entries[n - 1];
        if (kind & 0x4000) {
            RemoveBreakPoint(e.Address);
        } else {
            const uint8_t old = e.State;
            // The error flag is put aside and cleared so that the test after the call sees this
            // operation alone. If nothing went wrong the earlier value returns; after a refusal
            // the flag stays set.
            const uint16_t errorBefore = ArgParseState.ErrorFlag;
            ArgParseState.ErrorFlag = 0;
            if (old == BreakDisabled) {
                e.State = BreakEnabled;
                SetEmulatorBreak(e.Address);
            } else {
                e.State = BreakDisabled;
                RemoveEmulatorBreak(e.Address);
            }
            // The unit refused: the entry keeps the state it had.
            if (ArgParseState.ErrorFlag) e.State = old;
            else ArgParseState.ErrorFlag = errorBefore;
        }
    } else if (n >= count + 2) {
        // Line count + 1 is the access-break heading; then ABP1..ABP4, then
        // the event settings. Only deletion changes them.
        const uint32_t k = n - count - 2;
        // 2 is the value the clear modes act on. With 4 they return at once, so switching a
        // hardware line on or off leaves it as it is.
        const int32_t how = (kind & 0x4000) ? 2 : 4;
        if (k < static_cast<uint32_t>(AbpCount)) AbpSettings(nullptr, k, SettingsClear, how);
        else EventSettings(nullptr, 0, SettingsClear, how);
    }
    // The window is answered even when nothing changed or the unit refused, so it can show the
    // state that really holds.
    AnswerBreakWindow(n, true);
}
