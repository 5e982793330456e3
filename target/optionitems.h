// Option items: the static tables that describe at once what a settings
// command accepts as arguments and what its dialog shows, and the parser that
// reads a command's arguments into the items' variables.
//
// A table is an array of OptionItem rows, counted, not terminated. Keyword
// items act when their keyword is typed (a "!" in front negates); items
// without keyword take the positional values in table order, group by group
// (a "," on the command line moves to the next group; a row with flag
// OptFlagGroupEnd ends a group of positional items and is never given a value
// itself). A row with the empty keyword "" is neither a keyword nor a
// positional item: it takes a value only as the item after a keyword (flag
// OptFlagValueFollows, or a callback's answer 4096). The row with control id 10 is the OK item: the parser calls it at
// the end of the text and returns its answer.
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

// The parser's state; the callbacks read NotNegated (0 while a "!" applies).
struct OptionParseRec {
    uint16_t GroupStart;
    uint16_t NextPositional;
    uint16_t Negated;
    uint16_t NotNegated;
};
extern OptionParseRec OptionParse;

// Parses the rest of the command line into the table's items. The OK item's
// answer (1 without an OK item) on success; 0 on failure, with error 1
// reported once (not when a callback vetoed the command by answering 0).
// Variables set before a failure keep their new values.
uint32_t ParseOptionItems(uint32_t count, OptionItem* table);
// The forms a settings procedure shares with the others over one option
// table: the command (read, parse the arguments when text follows, list what
// was parsed; the parser's answer), the dialog (read, run it: its OK item
// writes, Cancel writes nothing) and the listing (read, list).
struct SettingsForms {
    bool (*Read)();
    void (*List)();
    uint32_t Count;
    OptionItem* Table;
    uint16_t Resource;                // the dialog
    SettingsProc Proc;                // the dialog's callback; may be null
    bool (*DialogRead)() = nullptr;   // the dialog's own read; null: Read
};
// The answer of mode's form (SettingsCommand, SettingsDialog, SettingsPrint);
// any other mode gets `otherwise`.
uint32_t RunSettingsForms(void* dialog, uint16_t mode, const SettingsForms& f, uint32_t otherwise);
// 0 and the parse pointer moved past the keyword when it stands there as a
// word (one "," before it skipped; "P" may also be followed by ":", which is
// consumed); else 1 with the parse pointer left.
int MatchOptionKeyword(const char* keyword);
// A 64-bit hexadecimal word (at most 16 digits) into two 32-bit words; with no
// high word an ordinary numeric argument into the low word. Returns the error
// flag; on an error the parse pointer stays on the word.
uint16_t ReadHexValue64(uint32_t* high, uint32_t* low);
// A masked 64-bit value: value[0] low, value[1] high, the masks likewise.
uint16_t ReadSplitValue64(uint32_t* value, uint32_t* mask);

// Masked values: "@" and binary digits, or hexadecimal digits, where "X" is a
// digit that does not matter (0 in the mask); the value is read as a number
// with the "X" digits taken as 0. The bit pattern's mask is 0xFFFF when the
// text does not start with "@"; a masked value's digits fill the mask from the
// right with the bits above them left set.
uint32_t ParseBitPattern(uint16_t* mask);
uint32_t ParseMaskedValue(uint32_t* mask);
// The text form of the low `digits` nibbles of a masked value, the form the
// parsers read back: hexadecimal digits (lower case) with "X" for a nibble that
// does not matter, or "@" and binary digits when a nibble matters only in part.
// `text` holds at least 4 x digits + 2 bytes.
void FormatMaskedValue(char* text, uint32_t value, uint32_t mask, int digits);

// Reads the value of item i at the parse pointer as the parser does (the
// "P" expression form first, then by kind); the option dialog reads its edit
// controls with it. Errors set the parse state's error flag.
void ReadOptionItemValue(uint32_t count, OptionItem* table, uint32_t i);

// The variable of an item read and written with the width of its kind (1, 2
// or 4 bytes; kinds without a variable of their own count as 4). A null
// variable reads 0 and takes nothing.
uint8_t OptionKindWidth(uint8_t kind);
uint32_t LoadOptionValue(const void* target, uint8_t width);
void StoreOptionValue(void* target, uint8_t width, uint32_t value);

// What the settings procedures may ask of an open option dialog (the
// `dialog` argument of their callbacks); the windowed shell fills it. With
// no dialog or no shell every call does nothing and answers 0.
struct OptionDialogServicesRec {
    int (*IsChecked)(void* dialog, uint16_t control);
    void (*SetChecked)(void* dialog, uint16_t control, int checked);
    void (*EnableControl)(void* dialog, uint16_t control, int enabled);
    void (*SetControlText)(void* dialog, uint16_t control, const char* text);
};
extern OptionDialogServicesRec OptionDialogServices;
int DialogIsChecked(void* dialog, uint16_t control);
void DialogSetChecked(void* dialog, uint16_t control, int checked);
void DialogEnableControl(void* dialog, uint16_t control, int enabled);
void DialogSetControlText(void* dialog, uint16_t control, const char* text);

// Start-up state: no parse in progress, no dialog services (a windowed host
// installs its own after the reset).
void ResetOptionItems();
