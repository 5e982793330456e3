// The option table: the rows a settings procedure hands the option dialog
// (through the host's RunOptionDialog hook) to show and edit, their kinds,
// flags and the modes the procedure is called in, and what the procedure may
// ask of the open dialog. The engine's parser reads the same rows from a
// command line (target/optionitems.h).
#pragma once
#include <cstdint>

#include "base/hosthooks.h"

enum SettingsMode : uint16_t {
    SettingsInit = 0, SettingsChanged = 1, SettingsApply = 2, SettingsCommand = 3,
    SettingsDialog = 4, SettingsPrint = 5, SettingsClear = 6, SettingsQuery = 7,
};
// A callback's answer that makes the parser read the next item's value.
constexpr uint32_t SettingsTakeNextValue = 4096;
constexpr uint16_t OptionOkControl = 10;

// Item kinds (type AND 0x7F).
enum OptionKind : uint8_t {
    OptGroupMarker = 0,
    OptBits8 = 1, OptBits16 = 2,          // ParseBitPattern: value and mask
    OptMasked32 = 3, OptMasked64 = 4,     // ParseMaskedValue / ReadSplitValue64: value and mask
    OptNumber8 = 5, OptNumber16 = 6, OptNumber32 = 7,     // current radix
    OptHex64 = 8,                                         // ReadHexValue64
    OptDecimal8 = 9, OptDecimal16 = 10, OptDecimal32 = 11,
    OptFloat = 12,                                        // high word in Target, low in Companion
    OptFlags8 = 13, OptFlags16 = 14, OptFlags32 = 15,     // keyword sets Value's bits, "!" clears
    OptRadio8 = 16, OptRadio16 = 17, OptRadio32 = 18,     // keyword stores Value
    OptCombo8 = 19, OptCombo16 = 20, OptCombo32 = 21,     // keyword stores Value
    OptOptional8 = 22, OptOptional16 = 23, OptOptional32 = 24,  // "!" + keyword stores Value (not set)
    OptGroupStep = 25,                                    // u32 number, then the group moves on
    OptCallback1 = 101, OptCallback2 = 102, OptCallback3 = 103,
    OptLabel = 127,
};
constexpr uint8_t OptKindMask = 0x7F;

enum OptionFlag : uint8_t {
    OptFlagStopAtUnchecked = 0x01,   // dialog
    OptFlagInvertDependants = 0x02,  // dialog
    OptFlagEndDependants = 0x04,     // dialog
    OptFlagGroupEnd = 0x08,          // ends a group of positional items
    OptFlagValueFollows = 0x10,      // after this keyword (without "!") the next item takes a value
    OptFlagApplyPrevious = 0x40,     // after this item's value, the preceding item is applied too
    OptFlagDisabled = 0x80,          // set and cleared at run time by the settings procedures
};

// One row of an option table. The record's one "value" word of the dialog
// side is split into Value (a constant, bit mask or display width) and
// Companion (the address of the mask, high-word or low-word variable), and its
// one "target" into Target, Proc and Label, so that each keeps its own type.
struct OptionItem {
    const char* Keyword;   // null: positional or dialog-only
    uint16_t ControlId;    // 0: no control
    const char* Text;      // value prefix or combo entry text; may be null
    uint8_t Type;
    uint8_t Flags;
    void* Target;          // the variable the item sets
    SettingsProc Proc;     // callback items
    const char* Label;     // label items
    uint32_t Value;
    void* Companion;
};

// What the settings procedures may ask of an open option dialog (the
// `dialog` argument of their callbacks); the windowed shell fills it. With
// no dialog or no shell every call does nothing and answers 0.
struct OptionDialogServicesRec {
    int (*IsChecked)(void* dialog, uint16_t control);
    void (*SetChecked)(void* dialog, uint16_t control, int checked);
    void (*EnableControl)(void* dialog, uint16_t control, int enabled);
    void (*SetControlText)(void* dialog, uint16_t control, const char* text);
};
