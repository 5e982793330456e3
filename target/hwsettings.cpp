#include "target/hwsettings.h"

#include <cstring>

#include "core/argparse.h"
#include "core/codeview.h"
#include "core/coroutine.h"
#include "core/corehooks.h"
#include "core/guiprotocol.h"
#include "core/hosthooks.h"
#include "core/output.h"
#include "core/report.h"
#include "target/breakpoints.h"
#include "target/calllayer.h"
#include "target/linecapture.h"
#include "target/runcontrol.h"

AbpSettingsRec AbpSettingsState;
EventSettingsRec EventSettingsState;
EventPointSettingsRec EventPointSettingsState;
HardwareSettingsRec HardwareSettings = {8, 6, {}, 0};

static_assert(AbpBlockSize == HVX_BLOCK_ACCESS_BREAKS_SIZE);
static_assert(EventCondBlockSize == HVX_BLOCK_EVENT_COND_SIZE);
static_assert(EventPointBlockSize == HVX_BLOCK_EVENTS_SIZE);
static_assert(AbpRecordOffset + AbpCount * AbpRecordSize <= AbpBlockSize);
static_assert(EvaRecordOffset == EviSlots * EventPointRecordSize);
static_assert(EvaRecordOffset + EvaSlots * EventPointRecordSize <= EventPointBlockSize);

namespace {

constexpr uint16_t MsgTargetRunning = 125;

// Control ids of the command items that are callbacks of the procedures.
constexpr uint16_t AbpSelectControl = 101;
constexpr uint16_t EventSelectControl = 101;
constexpr uint16_t EventPointSelectControl = 101;
// Dialog resources.
constexpr uint16_t AbpDialogResource = 130;
constexpr uint16_t EventDialogResource = 551;
constexpr uint16_t EventPointDialogResource = 550;

constexpr uint16_t AnyAsid = 0xFFFF;
constexpr uint16_t AnySize = 0xFFFF;
constexpr uint16_t KindExecution = 1;
constexpr int32_t AllEntries = -1;
constexpr uint32_t AllItems = 0xFFFF;   // the item "-1" in the low 16 bits

// ------------------------------------------------------------------ block bytes

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Reads a whole block into the host copy; on a failure the copy stays as it was.
bool ReadBlock(uint32_t id, uint8_t* block, uint32_t size) {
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
    if (HardwareSettings.Connection != HvxHandle || !HvxHandle) InitHardwareSettings();
}

bool InCore() { return CoreActive != 0; }

// Tells the break window to update its list (inside the core only).
void UpdateBreakWindow() {
    if (!InCore()) return;
    GuiRequest.Code = ReqBreakWindow;
    GuiRequest.Arg0 = 1;
    YieldToGui();
}

OptionItem Callback(const char* keyword, uint16_t control, SettingsProc proc, uint32_t value) {
    return OptionItem{keyword, control, nullptr, OptCallback1, 0, nullptr, proc, nullptr, value, nullptr};
}
OptionItem Store16(const char* keyword, uint8_t type, void* target, uint32_t value, uint8_t flags = 0) {
    return OptionItem{keyword, 0, nullptr, type, flags, target, nullptr, nullptr, value, nullptr};
}
OptionItem Positional(uint8_t type, void* target) {
    return OptionItem{nullptr, 0, nullptr, type, 0, target, nullptr, nullptr, 0, nullptr};
}
void SetDisabled(OptionItem& item, bool disabled) {
    if (disabled) item.Flags |= OptFlagDisabled;
    else item.Flags &= static_cast<uint8_t>(~OptFlagDisabled);
}

// ================================================================== access breaks

AbpSettingsRec& Abp = AbpSettingsState;

constexpr const char* AbpKindNames[] = {"IE", "DR", "DW", "DA"};
constexpr const char* PairModeNames[] = {"OR", "SEQUENTIAL", "AND"};
constexpr const char* InvertNames[] = {"ADDR", "DATA", "BOTH"};

void DecodeAbpBlock() {
    Abp.PairMode[0] = Get16(Abp.Block + 0);
    Abp.PairMode[1] = Get16(Abp.Block + 2);
    for (int i = 0; i < AbpCount; ++i) {
        const uint8_t* r = Abp.Block + AbpRecordOffset + AbpRecordSize * i;
        AbpRecord& a = Abp.Abp[i];
        a.Kind = Get16(r);
        a.Asid = Get16(r + 2);
        a.Address = Get32(r + 4);
        a.AddressMask = Get32(r + 8);
        a.Size = Get16(r + 12);
        a.Data = Get32(r + 14);
        a.DataMask = Get32(r + 18);
        a.Invert = Get16(r + 22);
    }
}

void EncodeAbpBlock() {
    Put16(Abp.Block + 0, Abp.PairMode[0]);
    Put16(Abp.Block + 2, Abp.PairMode[1]);
    for (int i = 0; i < AbpCount; ++i) {
        uint8_t* r = Abp.Block + AbpRecordOffset + AbpRecordSize * i;
        const AbpRecord& a = Abp.Abp[i];
        Put16(r, a.Kind);
        Put16(r + 2, a.Asid);
        Put32(r + 4, a.Address);
        Put32(r + 8, a.AddressMask);
        Put16(r + 12, a.Size);
        Put32(r + 14, a.Data);
        Put32(r + 18, a.DataMask);
        Put16(r + 22, a.Invert);
    }
}

// Reads block 68; with `editing` the kinds move to HeldKind and the kind
// fields then mean enabled (1) or disabled (0).
bool ReadAbpBlock(bool editing) {
    if (!ReadBlock(HVX_BLOCK_ACCESS_BREAKS, Abp.Block, AbpBlockSize)) return false;
    DecodeAbpBlock();
    Abp.Read = 1;
    Abp.Editing = 0;
    if (editing) {
        for (int i = 0; i < AbpCount; ++i) {
            AbpRecord& a = Abp.Abp[i];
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
    if (!Abp.Editing) return;
    for (int i = 0; i < AbpCount; ++i) {
        AbpRecord& a = Abp.Abp[i];
        a.Kind = a.Kind == 1 ? Abp.HeldKind[i] : 0;
        if (a.Kind == KindExecution) a.Address &= ~1u;
    }
    Abp.Editing = 0;
}

bool WriteAbpBlock() {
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
constexpr uint32_t AbpItemCount = sizeof AbpItems / sizeof AbpItems[0];
static_assert(AbpItemCount == 27);

void PrintAbpLine(int n) {
    const AbpRecord& a = Abp.Abp[n - 1];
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

uint32_t AbpApply(uint32_t control, int32_t value) {
    if (control == OptionOkControl) {
        if (Abp.Selected >= 0) {
            const int i = Abp.Selected;
            Abp.Abp[i] = Abp.Work;
            Abp.HeldKind[i] = Abp.WorkKind;
            Abp.Abp[i].Kind = Abp.WorkEnabled ? 1 : 0;
        }
        return WriteAbpBlock() ? 1 : 0;
    }
    if (control == AbpSelectControl && value >= 1 && value <= AbpCount) {
        Abp.Selected = static_cast<int16_t>(value - 1);
        Abp.Work = Abp.Abp[value - 1];
        Abp.WorkKind = KindExecution;
        Abp.WorkEnabled = OptionParse.NotNegated;
        return 1;
    }
    return 1;
}

// ================================================================== event conditions

EventSettingsRec& Ev = EventSettingsState;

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
constexpr const char* SwitchNames[] = {"SW1-SW4", "SW2-SW4", "SW3-SW4", "SW4"};

// Records without EVA masks: section on, section off, qualify.
bool HasEvaMasks(int r) { return r != 6 && r != 7 && r != 8; }
// Records with the SEQ and EXIN flags: break, section on and off, external output, trigger point.
bool HasFlags(int r) { return r == 0 || r == 6 || r == 7 || r == 9 || r == 10; }

void DecodeEventBlock() {
    for (int r = 0; r < EventCondCount; ++r) {
        const uint8_t* p = Ev.Block + EventCondRecordSize * r;
        EventCondRecord& c = Ev.Cond[r];
        c.EviMask = Get16(p);
        c.EviRangeMask = Get16(p + 2);
        c.EvaMask = Get16(p + 4);
        c.EvaRangeMask = Get16(p + 6);
        c.Seq = Get16(p + 8);
        c.Exin = Get16(p + 10);
    }
    Ev.Reload = Get16(Ev.Block + 320);
    Ev.Switch = Get16(Ev.Block + 322);
    Ev.PassCount = Get16(Ev.Block + 324);
}

void EncodeEventBlock() {
    for (int r = 0; r < EventCondCount; ++r) {
        uint8_t* p = Ev.Block + EventCondRecordSize * r;
        const EventCondRecord& c = Ev.Cond[r];
        Put16(p, c.EviMask);
        Put16(p + 2, c.EviRangeMask);
        Put16(p + 4, c.EvaMask);
        Put16(p + 6, c.EvaRangeMask);
        Put16(p + 8, c.Seq);
        Put16(p + 10, c.Exin);
    }
    Put16(Ev.Block + 320, Ev.Reload);
    Put16(Ev.Block + 322, Ev.Switch);
    Put16(Ev.Block + 324, Ev.PassCount);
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
static_assert(EventItemCount == 41);

// Points the flag items at record r (-1: none, all disabled). The mask bit
// items are bound in table order to the unit's EVI mask, EVI range mask, EVA
// mask and EVA range mask bits, as many as the unit has.
void BindEventRecord(int r) {
    Ev.Selected = static_cast<int16_t>(r);
    const uint32_t evi = HardwareSettings.EviCount, eva = HardwareSettings.EvaCount;
    const uint32_t bounds[4] = {evi, evi + evi / 2, evi + evi / 2 + eva, evi + evi / 2 + eva + eva / 2};
    for (int j = 0; j < EventFlagItemCount; ++j) {
        OptionItem& item = EventItems[EventFlagItems + j];
        const uint32_t n = static_cast<uint32_t>(j);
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
        SetDisabled(item, bit >= 16 || (part >= 2 && !HasEvaMasks(r)));
    }
    const bool flags = r >= 0 && HasFlags(r);
    EventItems[EventExinItem].Target = r >= 0 ? &Ev.Cond[r].Exin : nullptr;
    EventItems[EventSeqItem].Target = r >= 0 ? &Ev.Cond[r].Seq : nullptr;
    SetDisabled(EventItems[EventExinItem], !flags);
    SetDisabled(EventItems[EventSeqItem], !flags);
}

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
    ScrPrintf("\n Switch    = %s\n", Ev.Switch < 4 ? SwitchNames[Ev.Switch] : "?");
    ScrPrintf(" PassCount = %d\n", Ev.PassCount);
    ScrPrintf(" Reload    = %s\n", Ev.Reload ? "Enable" : "Disable");
}

bool BreakRecordSet() {
    const EventCondRecord& c = Ev.Cond[0];
    return (c.EviMask | c.EviRangeMask | c.EvaMask | c.EvaRangeMask) != 0;
}

// ================================================================== event points

EventPointSettingsRec& Ep = EventPointSettingsState;

constexpr const char* CompareNames[] = {"EQ", "LT", "GT", "ON", "NE", "GE", "LE"};
constexpr const char* AccessKindNames[] = {"RD ", "WR ", "ACC"};

const char* CompareName(uint16_t c) { return c < 7 ? CompareNames[c] : "??"; }

void DecodeEventPoint(EventPointRecord& e, const uint8_t* p) {
    e.Enabled = Get16(p);
    e.Address = Get32(p + 2);
    e.Asid = Get16(p + 6);
    e.Compare = Get16(p + 8);
    e.AccessKind = Get16(p + 10);
    e.MaskOrData = Get32(p + 12);
    e.DataMask = Get32(p + 16);
    e.DataCompare = Get16(p + 20);
    e.Size = Get16(p + 22);
    e.Exin = Get16(p + 24);
}

void EncodeEventPoint(const EventPointRecord& e, uint8_t* p) {
    Put16(p, e.Enabled);
    Put32(p + 2, e.Address);
    Put16(p + 6, e.Asid);
    Put16(p + 8, e.Compare);
    Put16(p + 10, e.AccessKind);
    Put32(p + 12, e.MaskOrData);
    Put32(p + 16, e.DataMask);
    Put16(p + 20, e.DataCompare);
    Put16(p + 22, e.Size);
    Put16(p + 24, e.Exin);
}

uint8_t* EviBytes(int i) { return Ep.Block + EventPointRecordSize * i; }
uint8_t* EvaBytes(int i) { return Ep.Block + EvaRecordOffset + EventPointRecordSize * i; }

bool ReadEventPointBlock() {
    if (!ReadBlock(HVX_BLOCK_EVENTS, Ep.Block, EventPointBlockSize)) return false;
    for (int i = 0; i < EviSlots; ++i) DecodeEventPoint(Ep.Evi[i], EviBytes(i));
    for (int i = 0; i < EvaSlots; ++i) DecodeEventPoint(Ep.Eva[i], EvaBytes(i));
    // Execution points compare no data.
    for (EventPointRecord& e : Ep.Evi) {
        e.DataMask = 0xFFFFFFFF;
        e.AccessKind = 3;
        e.Size = AnySize;
    }
    Ep.Read = 1;
    return true;
}

// Records the unit does not have are cleared before the block goes out.
bool WriteEventPointBlock() {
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

// Points the field items at record s (0..15 EVI, 16..23 EVA; -1 none:
// disabled).
void BindEventPoint(int s) {
    Ep.Selected = static_cast<int16_t>(s);
    EventPointRecord* e = s < 0 ? nullptr : s < EviSlots ? &Ep.Evi[s] : &Ep.Eva[s - EviSlots];
    const bool eva = s >= EviSlots;
    for (uint32_t j = EpFieldItems; j < EventPointItemCount; ++j) {
        OptionItem& item = EventPointItems[j];
        void* target = nullptr;
        bool evaOnly = false;
        if (e) {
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
        SetDisabled(item, !e || (evaOnly && !eva));
    }
}

void PrintAsid(uint16_t asid) {
    if (asid == AnyAsid) ScrPrintf(" --");
    else ScrPrintf(" %02X", asid);
}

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
};

// Read, parse the arguments (the OK item writes), list. The break window's
// procedures list inside the core only and take the unit's copy back after
// a failed parse, so that nothing half-edited stays in the host copy.
uint32_t CommandForm(const SettingsForm& f) {
    if (!f.Read()) return 0;
    f.Prepare(false);
    const bool arguments = *SkipBlanks() != 0;
    if (arguments && !ParseOptionItems(f.Count, f.Table)) {
        if (f.Reread) f.Reread();
        return 0;
    }
    if (!arguments && f.NoArguments) f.NoArguments();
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
    const uint32_t ok = HostHooks.RunOptionDialog && HostHooks.RunOptionDialog(parent, f.Resource, f.Count, f.Table, f.Proc) ? 1 : 0;
    if (!ok && f.Reread) f.Reread();
    if (ok && f.BreakWindow) UpdateBreakWindow();
    return ok;
}

// The core's answer to a break-window action: request 7 with the item, and
// the code view redrawn for its marks.
void AnswerBreakWindow(uint32_t item, bool redraw) {
    if (!InCore()) return;
    GuiRequest.Code = ReqBreakWindow;
    GuiRequest.Arg0 = item;
    YieldToGui();
    if (redraw) RedrawCodeView();
}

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
    h.EviCount = 8;
    h.EvaCount = 6;
    h.Connection = HvxHandle;
    Abp.Read = 0;
    Abp.Editing = 0;
    Ev.Read = 0;
    Ep.Read = 0;
    if (!HvxHandle) return;
    HvxUnitInfo unit{};
    HvxEnvBlock env{};
    if (TgtCheckResult(HvxCallGetEnv(HvxHandle, &unit, &env)) != 0) return;
    if (!(Get16(env.bytes + 20) & 2)) return;
    uint8_t counts[HVX_BLOCK_EVENT_COUNTS_SIZE] = {};
    if (TgtCheckResult(HvxCallGetDataEx(HvxHandle, HVX_BLOCK_EVENT_COUNTS, counts, 0)) != 0) return;
    // The host copy has room for 16 and 8 points: larger counts are cut there.
    const uint16_t evi = Get16(counts), eva = Get16(counts + 2);
    h.EviCount = evi < EviSlots ? evi : EviSlots;
    h.EvaCount = eva < EvaSlots ? eva : EvaSlots;
}

// ------------------------------------------------------------------ procedures

namespace {

const SettingsForm AbpForm = {
    [] { return ReadAbpBlock(true); },
    [](bool) { Abp.Selected = -1; },
    [] { ReadAbpBlock(false); },
    FinishAbpEditing,
    [] { PrintAbps(AllEntries); },
    AbpItemCount, AbpItems, AbpDialogResource, AbpSettings, true,
};
const SettingsForm EventForm = {
    ReadEventBlock,
    [](bool dialog) { BindEventRecord(dialog ? 0 : -1); },
    [] { ReadEventBlock(); },
    nullptr,
    [] { PrintEvents(AllEntries); },
    EventItemCount, EventItems, EventDialogResource, EventSettings, true,
};
const SettingsForm EventPointForm = {
    ReadEventPointBlock,
    [](bool dialog) { BindEventPoint(dialog ? 0 : -1); },
    nullptr,
    nullptr,
    PrintEventPoints,
    EventPointItemCount, EventPointItems, EventPointDialogResource, EventPointSettings, false,
};

}  // namespace

uint32_t AbpSettings(void* dialog, uint32_t controlId, uint16_t mode, int32_t value) {
    EnsureHardwareSettings();
    const uint32_t item = controlId & 0xFFFF;
    switch (mode) {
    case SettingsApply:
        return AbpApply(item, value);
    case SettingsCommand:
        return CommandForm(AbpForm);
    case SettingsDialog:
        return DialogForm(dialog, AbpForm);
    case SettingsPrint:
        PrintAbps(value);
        return 1;
    case SettingsClear: {
        if (value != 2 || !Abp.Read) return 0;
        for (int i = 0; i < AbpCount; ++i)
            if (AbpItemSelected(item, i)) Abp.Abp[i].Kind = 0;
        return WriteAbpBlock() ? 1 : 0;
    }
    case SettingsQuery:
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
    case SettingsApply:
        if (item == OptionOkControl) return WriteEventBlock() ? 1 : 0;
        if (item == EventSelectControl && value >= 1 && value <= EventCondCount) BindEventRecord(value - 1);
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
        Ev.Cond[0].EviMask = Ev.Cond[0].EviRangeMask = Ev.Cond[0].EvaMask = Ev.Cond[0].EvaRangeMask = 0;
        return WriteEventBlock() ? 1 : 0;
    case SettingsQuery:
        return value == 2 && Ev.Read && BreakRecordSet() ? 1 : 0;
    default:
        return 0;
    }
}

uint32_t EventPointSettings(void* dialog, uint32_t controlId, uint16_t mode, int32_t value) {
    EnsureHardwareSettings();
    const uint32_t item = controlId & 0xFFFF;
    switch (mode) {
    case SettingsApply:
        if (item == OptionOkControl) return WriteEventPointBlock() ? 1 : 0;
        if (item == EventPointSelectControl && value >= 1 && value <= EviSlots + EvaSlots) {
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
        const int32_t how = (kind & 0x4000) ? 2 : 4;
        if (k < static_cast<uint32_t>(AbpCount)) AbpSettings(nullptr, k, SettingsClear, how);
        else EventSettings(nullptr, 0, SettingsClear, how);
    }
    AnswerBreakWindow(n, true);
}

void InstallHwSettingsHooks() { CoreHooks.BreakWindowAction = BreakWindowAction; }
