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

#include "target/optiontable.h"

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

extern OptionDialogServicesRec OptionDialogServices;
int DialogIsChecked(void* dialog, uint16_t control);
void DialogSetChecked(void* dialog, uint16_t control, int checked);
void DialogEnableControl(void* dialog, uint16_t control, int enabled);
void DialogSetControlText(void* dialog, uint16_t control, const char* text);

// Start-up state: no parse in progress, no dialog services (a windowed host
// installs its own after the reset).
void ResetOptionItems();
