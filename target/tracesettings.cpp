/*
 * Implements the settings of the TRG, TRC and TENV trace commands and of their dialogs. Each
 * settings function hands RunSettingsForms a form made of a read step, a list step and an item
 * table. The read step copies a settings block from the emulator into TraceSettingsState, the
 * items edit that copy or values unpacked from it, and the item for OptionOkControl packs the
 * values again and writes the block back. The three forms share one setup block on the emulator
 * but keep separate copies of it, so a copy has to be read afresh before it is edited and written.
 */
#include "base/hosthooks.h"
#include "target/tracesettings.h"

#include <bit>
#include <cstring>
#include <iterator>
#include <strings.h>

#include "base/bytereader.h"
#include "base/interpreterstate.h"
#include "base/output.h"
#include "base/parsestate.h"
#include "base/report.h"
#include "base/strings.h"
#include "target/calllayer.h"
#include "target/hwsettings.h"
#include "target/targetinit.h"
#include "target/tracedisplay.h"

// FieldItem and ValueAfter hand out plain pointers into the byte blocks, and the item code stores
// native words through them, while the rest of the code reads the same bytes with LoadLe16 and
// LoadLe32. Both views agree only on a little-endian host.
static_assert(std::endian::native == std::endian::little,
              "the option items write block fields in place, which needs a little-endian host");

// The item tables below keep pointers into this object, so it has to stay at one address for the
// whole run.
TraceSettingsStateRec TraceSettingsState = {};

namespace {

TraceSettingsStateRec& S = TraceSettingsState;

// Layout of a record in the address block: enabled word at +0, ASID at +2, address at +4, mask at
// +8. StoreAddressRecord must use the same offsets.
TraceAddressRec LoadAddressRecord(const uint8_t* block, uint32_t at) {
    return {LoadLe16(block, at), LoadLe16(block, at + 2), LoadLe32(block, at + 4), LoadLe32(block, at + 8)};
}
void StoreAddressRecord(uint8_t* block, uint32_t at, const TraceAddressRec& r) {
    StoreLe16(block, at, r.Enabled);
    StoreLe16(block, at + 2, r.Asid);
    StoreLe32(block, at + 4, r.Address);
    StoreLe32(block, at + 8, r.Mask);
}
// A negative index stands for the trace address record; 0 and up pick a data trace point. The
// index is not range-checked, so callers must keep it below DataTracePoints.
uint32_t RecordOffset(int selected) {
    return selected < 0 ? TaTraceAddress : TaDataPoints + static_cast<uint32_t>(selected) * TaRecordSize;
}

// True when the call succeeded. The result code passes through TgtCheckResult first, and callers
// just give up on false.
bool ReadBlock(uint32_t id, uint8_t* block) { return TgtCheckResult(HvxCallGetDataEx(HvxHandle, id, block, 0)) == 0; }
bool WriteBlock(uint32_t id, const uint8_t* block, uint32_t size) {
    return TgtCheckResult(HvxCallSetDataEx(HvxHandle, id, block, size)) == 0;
}

const char* OnOff(bool on, const char* yes, const char* no) { return on ? yes : no; }
const char* Enable(bool on) { return on ? "Enable" : "Disable"; }

// "ASID" reads a hexadecimal ASID; after "!" it stores the any-ASID value.
bool ReadAsid(uint16_t* asid) {
    // A negated "!ASID" takes no number, so nothing more is read from the input here.
    if (!OptionParse.NotNegated) {
        *asid = AnyAsid;
        return true;
    }
    SkipBlanks();
    // The equals sign is optional and may have blanks on either side: "ASID 5", "ASID=5" and "ASID
    // = 5" all give 5.
    if (*ArgParseState.Ptr == '=') ++ArgParseState.Ptr;
    SkipBlanks();
    uint32_t high = 0, low = 0;
    // A non-zero result from ReadHexValue64 means that no value could be read. Values over 16 bits
    // are refused rather than cut, so 10000 fails, and *asid keeps its old value in that case.
    if (ReadHexValue64(&high, &low) || high || low > 0xFFFF) return false;
    *asid = static_cast<uint16_t>(low);
    return true;
}

// "-- " for any ASID, else the low byte.
void PrintAsid(uint16_t asid) {
    if (asid == AnyAsid) ConsolePuts("-- ");
    else ScrPrintf("%02X ", asid & 0xFF);
}

// Item whose target is an ordinary variable, such as a member of the working record. Such a value
// reaches the emulator only after an OK callback has packed it into a block.
template <class T>
OptionItem KeyItem(const char* keyword, uint8_t type, T* target, uint32_t value, uint8_t flags = 0) {
    return OptionItem{keyword, 0, nullptr, type, flags, target, nullptr, nullptr, value, nullptr};
}
// Item that edits a word of a settings block in place, at byte offset "at". It needs no packing in
// the OK callback, because the whole block is written there.
OptionItem FieldItem(const char* keyword, uint8_t type, uint8_t* block, uint16_t at, uint32_t value,
                     uint8_t flags = 0) {
    return OptionItem{keyword, 0, nullptr, type, flags, block + at, nullptr, nullptr, value, nullptr};
}
// Item handled by a procedure. The control number ties it to a dialog control, and value is an
// extra argument that lets one procedure serve several keywords, as TrcAddress does.
OptionItem CallbackItem(const char* keyword, uint16_t control, SettingsProc proc, uint32_t value = 0) {
    return OptionItem{keyword, control, nullptr, OptCallback1, 0, nullptr, proc, nullptr, value, nullptr};
}
// Item without a keyword that takes the number belonging to the item before it, so its place in
// the table matters.
OptionItem ValueAfter(uint8_t type, void* target) {
    return OptionItem{"", 0, nullptr, type, 0, target, nullptr, nullptr, 0, nullptr};
}

// ================================================================== TRG

uint32_t TrgSelect(void* dialog, uint32_t control, uint16_t mode, int32_t) {
    if (dialog) {
        // The dialog edits the trace address: its check box is the enabled word.
        if (mode == SettingsInit) DialogSetChecked(dialog, static_cast<uint16_t>(control), S.Work.Enabled);
        else S.Work.Enabled = static_cast<uint16_t>(DialogIsChecked(dialog, static_cast<uint16_t>(control)));
        return 1;
    }
    // Selecting the trace address reloads the working record from the block. Parts not given on
    // the command line therefore keep their present values, and values entered before the TRG
    // keyword are dropped.
    S.Selected = -1;
    S.Work = LoadAddressRecord(S.AddrBlock, TaTraceAddress);
    // The enabled word comes from the keyword itself: "TRG" gives 1, "!TRG" gives 0, whatever the
    // block held.
    S.Work.Enabled = OptionParse.NotNegated ? 1 : 0;
    return 1;
}
uint32_t TrgAsid(void* dialog, uint32_t, uint16_t, int32_t) {
    if (dialog) return 1;   // the dialog's ASID stays as it is
    return ReadAsid(&S.Work.Asid) ? 1 : 0;
}

// Puts the working record back into its place in the address block, then rebuilds the data trace
// enable bits and writes both blocks. It relies on Selected still naming the record that Work was
// loaded from.
uint32_t TrgOk(void*, uint32_t, uint16_t, int32_t) {
    StoreAddressRecord(S.AddrBlock, RecordOffset(S.Selected), S.Work);
    // The trace address has no data trace switch, so with Selected at -1 the enable array stays as
    // it was read.
    if (S.Selected >= 0) S.DataTraceEnable[S.Selected] = S.WorkDataTrace;
    // The setup block also holds the TRC and TENV settings. Reading it again just before changing
    // one word keeps those at their current values.
    if (!ReadBlock(TraceSetupBlockId, S.AddrSetup)) return 0;
    uint16_t bits = 0;
    // Bit n stands for point n: with points 0 and 2 enabled, the word becomes 1 | 4 = 5.
    for (int n = 0; n < DataTracePoints; ++n)
        if (S.DataTraceEnable[n]) bits = static_cast<uint16_t>(bits | 1u << n);
    StoreLe16(S.AddrSetup, TsDataTraceEnable, bits);
    // Both writes are done before the results are combined, so a failed setup write does not keep
    // the address block from being written. A return of 0 can thus mean that one of the two has
    // been stored.
    const bool setupWritten = WriteBlock(TraceSetupBlockId, S.AddrSetup, TraceSetupBlockSize);
    const bool addressWritten = WriteBlock(TraceAddressBlockId, S.AddrBlock, TraceAddressBlockSize);
    return setupWritten && addressWritten ? 1 : 0;
}

OptionItem TrgItems[] = {
    CallbackItem("", OptionOkControl, TrgOk),
    CallbackItem("TRG", 4152, TrgSelect),
    KeyItem<uint32_t>(nullptr, OptNumber32, &S.Work.Address, 0),
    KeyItem<uint32_t>(nullptr, OptGroupMarker, nullptr, 0, OptFlagGroupEnd),   // "," moves on to the mask
    KeyItem<uint32_t>(nullptr, OptNumber32, &S.Work.Mask, 0),
    CallbackItem("ASID", 1111, TrgAsid),
    KeyItem("DTRG", OptFlags16, &S.WorkDataTrace, 1),
};

// Loads both blocks and spreads the enable word over DataTraceEnable, the reverse of the packing
// in TrgOk: a word of 5 enables points 0 and 2. On failure the selection and the working record
// are left alone.
bool ReadTrgBlocks() {
    if (!ReadBlock(TraceAddressBlockId, S.AddrBlock) || !ReadBlock(TraceSetupBlockId, S.AddrSetup)) return false;
    const uint16_t bits = LoadLe16(S.AddrSetup, TsDataTraceEnable);
    for (int n = 0; n < DataTracePoints; ++n) S.DataTraceEnable[n] = (bits >> n) & 1;
    // Values that come without the selecting keyword go to data trace point 1,
    // starting from what that point holds now.
    S.Selected = 0;
    S.Work = LoadAddressRecord(S.AddrBlock, RecordOffset(0));
    S.WorkDataTrace = S.DataTraceEnable[0];
    return true;
}

void ListTrg() {
    const TraceAddressRec r = LoadAddressRecord(S.AddrBlock, TaTraceAddress);
    ConsolePuts("\n            ASID Address/Mask\n");
    ConsolePuts("TrgAddress = ");
    // A disabled record shows dashes in all columns, even if the block still holds an address.
    if (!r.Enabled) {
        ConsolePuts("-- -------- --------\n");
        return;
    }
    PrintAsid(r.Asid);
    ScrPrintf("%08lX --------\n", r.Address);
}

// ================================================================== TRC

void DeriveDataTraceFlags() {
    const uint32_t m116 = LoadLe32(S.CondBlock, TsMask116), m124 = LoadLe32(S.CondBlock, TsMask124),
                   m128 = LoadLe32(S.CondBlock, TsMask128);
    uint16_t f = 0;
    if (m124 & 0x70000000u) f |= 1;
    // This flag covers bits in two words, the low 12 bits of one and the high 12 bits of the next;
    // either part raises it.
    if ((m124 & 0xFFFu) || (m128 & 0xFFF00000u)) f |= 2;
    if (m128 & 0x3FFFFu) f |= 4;
    if (m124 & 0x01FF0000u) f |= 8;
    if (m116 & 0xFFu) f |= 16;
    if (m116 & 0xF00u) f |= 32;
    S.DataTraceFlags = f;
}

bool ReadCondBlock() {
    if (!ReadBlock(TraceSetupBlockId, S.CondBlock)) return false;
    DeriveDataTraceFlags();
    // An ASID given before SADDR or EADDR applies to the start address.
    S.AddressTarget = 0;
    return true;
}

// SADDR / EADDR: the address record on or off; on, the address follows.
uint32_t TrcAddress(void* dialog, uint32_t control, uint16_t mode, int32_t value) {
    const bool stop = value != 0;
    const uint16_t enabledAt = stop ? TsStopEnabled : TsStartEnabled;
    if (dialog && mode == SettingsInit) {
        DialogSetChecked(dialog, static_cast<uint16_t>(control), LoadLe16(S.CondBlock, enabledAt));
        return 1;
    }
    // In the dialog the check box says whether the address is on; its edit
    // is read as an item of its own.
    const uint16_t enabled = dialog ? static_cast<uint16_t>(DialogIsChecked(dialog, static_cast<uint16_t>(control)))
                                    : (OptionParse.NotNegated ? 1 : 0);
    const uint16_t flagsAt = stop ? TsStopFlags : TsStartFlags;
    StoreLe16(S.CondBlock, stop ? TsStopEnabled : TsStartEnabled, enabled);
    // The on state is held twice, in the enabled word and in bit 0 of the flags word. Both are set
    // together; the other flag bits, section and qualify, are kept.
    StoreLe16(S.CondBlock, flagsAt, (LoadLe16(S.CondBlock, flagsAt) & ~1u) | enabled);
    S.AddressTarget = stop ? 1 : 0;
    // For "SADDR 1000" the special result sends the number to the ValueAfter item next in the
    // table. "!SADDR" takes no number, so the address in the block stays as it was.
    return enabled && !dialog ? SettingsTakeNextValue : 1;
}
uint32_t TrcAsid(void* dialog, uint32_t, uint16_t, int32_t) {
    if (dialog) return 1;   // the dialog's ASIDs stay as they are
    const uint16_t at = S.AddressTarget ? TsStopAsid : TsStartAsid;
    // Starting from the stored ASID and writing only after a good read leaves the block unchanged
    // when the number is bad.
    uint16_t asid = LoadLe16(S.CondBlock, at);
    if (!ReadAsid(&asid)) return 0;
    StoreLe16(S.CondBlock, at, asid);
    return 1;
}

// Turns the edited flags back into the mask words, brings the qualify bits of both ends into line
// and writes the setup block.
uint32_t TrcOk(void* dialog, uint32_t, uint16_t, int32_t) {
    uint8_t* b = S.CondBlock;
    // From the dialog, status kinds left out make the history incomplete: ask.
    constexpr uint16_t StatusQuestion = 807;
    constexpr unsigned YesNoInformation = 0x04 | 0x40, AnswerNo = 7;
    // The test covers status bits 0 to 13, the same set as STSALL; OPCODE, bit 14, does not count.
    // Answering No returns before anything in the block is changed.
    if (dialog && (LoadLe32(b, TsStatusMask) & 0x3FFF) != 0x3FFF &&
        SysMessageBox(LoadString(StatusQuestion), "DELVARO", YesNoInformation) == static_cast<int>(AnswerNo))
        return 0;
    const uint16_t f = S.DataTraceFlags;
    // The masks are built from zero, so clearing a flag clears its whole group, and bits outside
    // the six groups are not carried over.
    uint32_t m116 = 0, m124 = 0, m128 = 0;
    if (f & 1) m124 = 0x70000000u;
    if (f & 8) m124 |= 0x01FF0000u;
    if (f & 2) {
        m124 |= 0xFFFu;
        m128 |= 0xFFF00000u;
    }
    if (f & 4) m128 |= 0x3FFFFu;
    if (f & 32) m116 |= 0xF00u;
    if (f & 16) m116 |= 0xFFu;
    StoreLe32(b, TsMask116, m116);
    StoreLe32(b, TsMask124, m124);
    StoreLe32(b, TsMask128, m128);
    // These four mask words have no flag of their own and are cleared on each write, whatever was
    // read.
    for (uint16_t at : {TsMask112, TsMask120, TsMask132, TsMask136}) StoreLe32(b, at, 0);
    // The one qualify word stands for both ends: S_QLY and E_QLY set it, and
    // the start and stop flags carry it as their qualify bit.
    uint16_t start = LoadLe16(b, TsStartFlags), stop = LoadLe16(b, TsStopFlags);
    // Example with the section bit set at both ends (2 and 2): a non-zero qualify word gives 6 and
    // 6, a zero one leaves 2 and 2. A qualify bit that was in the flags as read does not survive a
    // zero qualify word.
    if (LoadLe16(b, TsQualify)) start |= 4;
    else start &= static_cast<uint16_t>(~4u), stop &= static_cast<uint16_t>(~4u);
    if ((start | stop) & 4) start |= 4, stop |= 4;
    StoreLe16(b, TsStartFlags, start);
    StoreLe16(b, TsStopFlags, stop);
    return WriteBlock(TraceSetupBlockId, b, TraceSetupBlockSize) ? 1 : 0;
}

// Indexed by bit number of the status mask. The order has to match the shifts in TrcItems, or
// ListTrc would print the wrong names.
constexpr const char* StatusNames[] = {"INT", "EXP",   "RETI",    "JMP",   "JR",  "JARL",   "IFD",   "IFE",
                                       "CALLT", "SWITCH", "DISPOSE", "CTRET", "TRG", "TEUTRG", "OPCODE"};
// Indexed by bit number of DataTraceFlags, as set in DeriveDataTraceFlags.
constexpr const char* DataTraceNames[] = {"DTALL", "DTTRC", "EVAP", "EVAR", "EVEP", "EVER"};

// SADDR and EADDR must each be followed directly by their ValueAfter item, which receives the
// address. INT to TEUTRG are the single bits 0 to 13 that STSALL sets together. DTALL works on the
// derived flags, which TrcOk turns into masks.
OptionItem TrcItems[] = {
    CallbackItem("", OptionOkControl, TrcOk),
    FieldItem("FORCE", OptFlags16, S.CondBlock, TsForceStart, 1),
    FieldItem("S_SEC", OptFlags16, S.CondBlock, TsStartFlags, 2),
    FieldItem("E_SEC", OptFlags16, S.CondBlock, TsStopFlags, 2),
    FieldItem("S_QLY", OptFlags16, S.CondBlock, TsQualify, 1),
    FieldItem("E_QLY", OptFlags16, S.CondBlock, TsQualify, 1),
    CallbackItem("SADDR", 104, TrcAddress, 0),
    ValueAfter(OptNumber32, S.CondBlock + TsStartAddress),
    CallbackItem("EADDR", 107, TrcAddress, 1),
    ValueAfter(OptNumber32, S.CondBlock + TsStopAddress),
    CallbackItem("ASID", 134, TrcAsid),
    FieldItem("STSALL", OptFlags32, S.CondBlock, TsStatusMask, 0x3FFF),
    FieldItem("INT", OptFlags32, S.CondBlock, TsStatusMask, 1u << 0),
    FieldItem("EXP", OptFlags32, S.CondBlock, TsStatusMask, 1u << 1),
    FieldItem("RETI", OptFlags32, S.CondBlock, TsStatusMask, 1u << 2),
    FieldItem("JMP", OptFlags32, S.CondBlock, TsStatusMask, 1u << 3),
    FieldItem("JR", OptFlags32, S.CondBlock, TsStatusMask, 1u << 4),
    FieldItem("JARL", OptFlags32, S.CondBlock, TsStatusMask, 1u << 5),
    FieldItem("IFD", OptFlags32, S.CondBlock, TsStatusMask, 1u << 6),
    FieldItem("IFE", OptFlags32, S.CondBlock, TsStatusMask, 1u << 7),
    FieldItem("CALLT", OptFlags32, S.CondBlock, TsStatusMask, 1u << 8),
    FieldItem("SWITCH", OptFlags32, S.CondBlock, TsStatusMask, 1u << 9),
    FieldItem("DISPOSE", OptFlags32, S.CondBlock, TsStatusMask, 1u << 10),
    FieldItem("CTRET", OptFlags32, S.CondBlock, TsStatusMask, 1u << 11),
    FieldItem("TRG", OptFlags32, S.CondBlock, TsStatusMask, 1u << 12),
    FieldItem("TEUTRG", OptFlags32, S.CondBlock, TsStatusMask, 1u << 13),
    FieldItem("OPCODE", OptFlags32, S.CondBlock, TsStatusMask, 1u << 14),
    KeyItem("DTALL", OptFlags16, &S.DataTraceFlags, 1),
};

// Prints one end's address from the offsets passed in. When the enabled word is 0, the stored ASID
// and address are not shown.
void PrintAddressCondition(uint16_t enabledAt, uint16_t asidAt, uint16_t addressAt) {
    ConsolePuts(" Address      = ");
    if (!LoadLe16(S.CondBlock, enabledAt)) {
        ConsolePuts("Disable\n");
        return;
    }
    PrintAsid(LoadLe16(S.CondBlock, asidAt));
    ScrPrintf("%08X\n", LoadLe32(S.CondBlock, addressAt));
}

void ListTrc() {
    const uint8_t* b = S.CondBlock;
    const uint16_t start = LoadLe16(b, TsStartFlags), stop = LoadLe16(b, TsStopFlags);
    ConsolePuts("\nStart condition:\n");
    ScrPrintf(" Force Start  = %s\n", Enable(LoadLe16(b, TsForceStart) != 0));
    PrintAddressCondition(TsStartEnabled, TsStartAsid, TsStartAddress);
    ScrPrintf(" SectionON    = %s\n", Enable(start & 2));
    ScrPrintf(" Qualify(in)  = %s\n", Enable(start & 4));
    ConsolePuts("Stop condition:\n");
    PrintAddressCondition(TsStopEnabled, TsStopAsid, TsStopAddress);
    ScrPrintf(" SectionOFF   = %s\n", Enable(stop & 2));
    ScrPrintf(" Qualify(out) = %s\n", Enable(stop & 4));
    ConsolePuts("Status condition:\n");
    const uint32_t status = LoadLe32(b, TsStatusMask);
    // The short form needs all of bits 0 to 13. If one is missing, the set kinds are listed by
    // name.
    if ((status & 0x3FFF) == 0x3FFF) {
        ConsolePuts((status & 0x4000) ? "  ALL,OPCODE\n" : "  ALL\n");
    } else {
        int printed = 0;
        for (int bit = 0; bit <= 14; ++bit) {
            if (!(status >> bit & 1)) continue;
            // Names come in rows of ten: the first of a row gets the indent, the others a comma.
            // With 12 kinds, the tenth ends its row, the last two form a second row, and the check
            // after the loop ends that one; with exactly ten, no extra line end is printed.
            ConsolePuts(printed % 10 == 0 ? "  " : ",");
            ConsolePuts(StatusNames[bit]);
            if (++printed % 10 == 0) ConsolePutc('\n');
        }
        if (printed % 10) ConsolePutc('\n');
    }
    ConsolePuts("Data Trace condition:\n  ");
    // DTALL stands for the whole selection, so other flags that are set as well are not listed.
    if (S.DataTraceFlags & 1) {
        ConsolePuts("DTALL\n");
        return;
    }
    bool first = true;
    for (int bit = 1; bit <= 5; ++bit) {
        if (!(S.DataTraceFlags >> bit & 1)) continue;
        if (!first) ConsolePutc(',');
        ConsolePuts(DataTraceNames[bit]);
        first = false;
    }
}

// ================================================================== TENV

void UnpackEnvWords() {
    const uint16_t force = LoadLe16(S.EnvBlock, TsForceStartSwitches), delays = LoadLe16(S.EnvBlock, TsSectionDelays);
    S.ForceSection = force & 1;
    S.ForceQualify = force >> 1 & 1;
    S.OffDelay = delays & 1;
    S.OnDelay = delays >> 1 & 1;
}

bool ReadEnvBlock() {
    if (!ReadBlock(TraceSetupBlockId, S.EnvBlock)) return false;
    UnpackEnvWords();
    return true;
}

// The mode word counts the other way round from the keyword: REAL stores 0, "!REAL" stores 1.
// Hence this needs a procedure instead of a plain flag item.
uint32_t TenvReal(void* dialog, uint32_t control, uint16_t mode, int32_t) {
    if (dialog && mode == SettingsInit) {
        DialogSetChecked(dialog, static_cast<uint16_t>(control), LoadLe16(S.EnvBlock, TsMode) == 0);
        return 1;
    }
    const bool real = dialog ? DialogIsChecked(dialog, static_cast<uint16_t>(control)) != 0 : OptionParse.NotNegated != 0;
    StoreLe16(S.EnvBlock, TsMode, real ? 0 : 1);
    return 1;
}

// The four switches exist in the block only as packed bits, so they must be joined before the
// write. ForceSection and ForceQualify both on give 3. The other TENV settings were edited in the
// block itself.
uint32_t TenvOk(void*, uint32_t, uint16_t, int32_t) {
    StoreLe16(S.EnvBlock, TsForceStartSwitches, (S.ForceSection ? 1 : 0) | (S.ForceQualify ? 2 : 0));
    StoreLe16(S.EnvBlock, TsSectionDelays, (S.OffDelay ? 1 : 0) | (S.OnDelay ? 2 : 0));
    return WriteBlock(TraceSetupBlockId, S.EnvBlock, TraceSetupBlockSize) ? 1 : 0;
}

// Keyword that stores nothing itself and announces a number; the ValueAfter item behind it in the
// table holds the target.
OptionItem ValueKeyword(const char* keyword) {
    return OptionItem{keyword, 0, nullptr, OptGroupMarker, OptFlagValueFollows, nullptr, nullptr, nullptr, 0, nullptr};
}

// Ordered by the width code stored in the block: TDW4 is 0, TDW48 is 4. UpdateWidthKeywords uses
// the item's value as the index here.
constexpr const char* WidthKeywords[] = {"TDW4", "TDW8", "TDW16", "TDW24", "TDW48"};

// Each ValueKeyword and the ValueAfter behind it form a pair and have to stay together: "COUNT
// 100" stores 100 as the delay count. Items that name the same target with different values are
// the choices for one setting.
OptionItem TenvItems[] = {
    CallbackItem("", OptionOkControl, TenvOk),
    CallbackItem("REAL", 201, TenvReal),
    FieldItem("DELAY", OptFlags16, S.EnvBlock, TsDelayFlag, 1),
    ValueKeyword("COUNT"),
    ValueAfter(OptDecimal32, S.EnvBlock + TsDelayCount),
    FieldItem("NONBR", OptFlags16, S.EnvBlock, TsNonBranch, 1),
    ValueKeyword("MAX"),
    ValueAfter(OptDecimal16, S.EnvBlock + TsNonBranchMax),
    ValueKeyword("SUSPEND"),
    ValueAfter(OptDecimal16, S.EnvBlock + TsSuspend),
    ValueKeyword("RESUME"),
    ValueAfter(OptDecimal16, S.EnvBlock + TsResume),
    FieldItem("PHOLD", OptFlags16, S.EnvBlock, TsPipelineHold, 1),
    FieldItem("ONCE", OptFlags16, S.EnvBlock, TsOnce, 1),
    FieldItem("SSOR", OptRadio16, S.EnvBlock, TsSubSwitchAnd, 0),
    FieldItem("SSAND", OptRadio16, S.EnvBlock, TsSubSwitchAnd, 1),
    KeyItem("SS_OFFDLY", OptFlags16, &S.OffDelay, 1),
    KeyItem("SS_ONDLY", OptFlags16, &S.OnDelay, 1),
    KeyItem("SS_ST_ON", OptRadio16, &S.ForceSection, 1),
    KeyItem("SS_ST_OFF", OptRadio16, &S.ForceSection, 0),
    KeyItem("QS_ST_ON", OptRadio16, &S.ForceQualify, 1),
    KeyItem("QS_ST_OFF", OptRadio16, &S.ForceQualify, 0),
    FieldItem("NOEXT", OptRadio16, S.EnvBlock, TsExtTrigger, 0),
    FieldItem("POSI", OptRadio16, S.EnvBlock, TsExtTrigger, 1),
    FieldItem("NEGA", OptRadio16, S.EnvBlock, TsExtTrigger, 2),
    FieldItem("TCLK1", OptRadio16, S.EnvBlock, TsClock, 0),
    FieldItem("TCLK2", OptRadio16, S.EnvBlock, TsClock, 1),
    FieldItem("TCLK4", OptRadio16, S.EnvBlock, TsClock, 2),
    FieldItem(WidthKeywords[0], OptRadio16, S.EnvBlock, TsDataWidth, 0),
    FieldItem(WidthKeywords[1], OptRadio16, S.EnvBlock, TsDataWidth, 1),
    FieldItem(WidthKeywords[2], OptRadio16, S.EnvBlock, TsDataWidth, 2),
    FieldItem(WidthKeywords[3], OptRadio16, S.EnvBlock, TsDataWidth, 3),
    FieldItem(WidthKeywords[4], OptRadio16, S.EnvBlock, TsDataWidth, 4),
};

// The trace width cannot be chosen on some chips: their width keywords never match.
void UpdateWidthKeywords() {
    const uint16_t chip = TargetCaps.ChipCode;
    const bool fixedWidth = chip == 84 || chip == 85 || chip == 114;
    // The width items are found by their target address, not by position, so the table can be
    // reordered. The keyword is set in both cases, which brings the names back when a chip with a
    // selectable width follows one without.
    for (OptionItem& item : TenvItems)
        if (item.Target == S.EnvBlock + TsDataWidth) item.Keyword = fixedWidth ? "" : WidthKeywords[item.Value];
}

void ListTenv() {
    const uint8_t* b = S.EnvBlock;
    constexpr const char* Ext[] = {"None", "Posi", "Nega"};
    constexpr const char* Clock[] = {"1/1", "1/2", "1/4"};
    constexpr const char* Width[] = {"4bit", "8bit", "16bit", "24bit", "48bit"};
    auto pick = [](const char* const* names, int n, uint16_t v) { return v < n ? names[v] : "???"; };
    ScrPrintf("\n Trace Mode    = %s\n", LoadLe16(b, TsMode) == 1 ? "No Real time" : "Real time");
    ScrPrintf(" Delay Mode    = %s\n", Enable(LoadLe16(b, TsDelayFlag) != 0));
    ScrPrintf(" Delay Count   = %d\n", LoadLe32(b, TsDelayCount));
    ConsolePuts(" Non-Branch    = ");
    if (LoadLe16(b, TsNonBranch)) ScrPrintf("max %d\n", LoadLe16(b, TsNonBranchMax));
    else ConsolePuts("None\n");
    ScrPrintf(" Pipeline Hold = %s\n", Enable(LoadLe16(b, TsPipelineHold) != 0));
    ScrPrintf(" Suspend level = %d\n", LoadLe16(b, TsSuspend));
    ScrPrintf(" Resume level  = %d\n", LoadLe16(b, TsResume));
    ScrPrintf(" Trigger trace = %s\n", OnOff(LoadLe16(b, TsOnce) != 0, "Once", "Every"));
    ScrPrintf(" Ext Trigger   = %s\n", pick(Ext, 3, LoadLe16(b, TsExtTrigger)));
    ScrPrintf(" Trace clock   = %s\n", pick(Clock, 3, LoadLe16(b, TsClock)));
    ScrPrintf(" Trace width   = %s\n", pick(Width, 5, LoadLe16(b, TsDataWidth)));
    ConsolePuts(" Sub Switch Setting:\n");
    ScrPrintf("  Event Sub Switch                 = Section %s Qualify\n",
              OnOff(LoadLe16(b, TsSubSwitchAnd) == 1, "AND", "OR"));
    // These four lines show the unpacked switches, not the block, so UnpackEnvWords has to have
    // run on the same data.
    ScrPrintf("  Force start Section Sub Switch   = %s\n", OnOff(S.ForceSection, "ON", "OFF"));
    ScrPrintf("  Force start Qualify Sub Switch   = %s\n", OnOff(S.ForceQualify, "ON", "OFF"));
    ScrPrintf("  Section Sub Switch turn OFF delay= %s\n", OnOff(S.OffDelay, "Delay", "None"));
    ScrPrintf("  Section Sub Switch turn ON delay = %s\n", OnOff(S.OnDelay, "Delay", "None"));
}

constexpr uint16_t TrgDialogResource = 131, TrcDialogResource = 132, TenvDialogResource = 148;

}  // namespace

uint32_t TraceAddressSettings(void* dialog, uint32_t, uint16_t mode, int32_t) {
    // The dialog edits the trace address itself, not a selected record.
    static const SettingsForms forms{ReadTrgBlocks, ListTrg, std::size(TrgItems), TrgItems, TrgDialogResource,
                                     nullptr, [] {
                                         // ReadTrgBlocks leaves data trace point 1 selected, so
                                         // the selection is moved afterwards. With -1, TrgOk
                                         // stores the record as the trace address and keeps the
                                         // data trace switches as read.
                                         if (!ReadTrgBlocks()) return false;
                                         S.Selected = -1;
                                         S.Work = LoadAddressRecord(S.AddrBlock, TaTraceAddress);
                                         return true;
                                     }};
    return RunSettingsForms(dialog, mode, forms, 1);   // nothing to clear
}

uint32_t TraceConditionSettings(void* dialog, uint32_t, uint16_t mode, int32_t) {
    static const SettingsForms forms{ReadCondBlock, ListTrc, std::size(TrcItems), TrcItems, TrcDialogResource, nullptr};
    return RunSettingsForms(dialog, mode, forms, 1);
}

uint32_t TraceEnvironmentSettings(void* dialog, uint32_t, uint16_t mode, int32_t) {
    // Has to come before the form runs, since the keywords depend on the present chip. The form is
    // built once but points to the table, so it sees the changed keywords.
    UpdateWidthKeywords();
    static const SettingsForms forms{ReadEnvBlock, ListTenv, std::size(TenvItems), TenvItems, TenvDialogResource, nullptr};
    return RunSettingsForms(dialog, mode, forms, 1);
}

void CmdTRG() {
    if (TraceFunctionsOff()) {
        CmdNotSupported();
        return;
    }
    // With arguments, the command word itself is the item that selects the
    // trace address: "TRG 1000,FFFF ASID 5" sets it, "TRG !TRG" turns it off.
    const char* p = ArgParseState.Ptr;
    // The position was saved before the blanks are skipped, so p still points just behind the
    // command word and p - 3 at its first letter.
    SkipBlanks();
    // Stepping back makes the parser meet "TRG" again as an item. The bound keeps the comparison
    // inside the dispatcher's buffer, and the case of the letters does not matter. With no
    // arguments the pointer is not moved back, so no record is selected.
    if (!IsInputEnd() && p - 3 >= DispatcherBuffer && strncasecmp(p - 3, "TRG", 3) == 0) ArgParseState.Ptr = p - 3;
    TraceAddressSettings(nullptr, 0, SettingsCommand, 0);
}

void CmdTRC() { TraceConditionSettings(nullptr, 0, SettingsCommand, 0); }
void CmdTENV() { TraceEnvironmentSettings(nullptr, 0, SettingsCommand, 0); }

// Assigns in place, so the pointers held by the item tables stay valid. All block copies become
// zero and need a new read before use.
void ResetTraceSettings() { TraceSettingsState = {}; }
