/*
 * Turns the words of a settings command into writes to the variables an option table points at.
 * ParseOptionItems resets OptionParse, then loops: each word is tried as a keyword from the
 * current group onwards, then as a "!", then as a value for the next positional row. Readers share
 * ArgParseState: they advance its Ptr past what they took and report failure through its
 * ErrorFlag, which the loop tests after each keyword or value. Stores go through the kind's width,
 * so a row's Type must agree with the size of its variable. RunSettingsForms wraps the parser with
 * reading and listing.
 */
#include "target/optionitems.h"

#include <cstddef>
#include <cstring>
#include <string>

#include "base/hosthooks.h"
#include "base/report.h"
#include "core/argparse.h"
#include "core/hostdialogs.h"

// NotNegated starts at 1 because it is kept as the opposite of Negated; code that changes one must
// change the other.
OptionParseRec OptionParse = {0, 0, 0, 1};

namespace {

// Two 32-bit words of eight hexadecimal digits each.
constexpr uint32_t HexWordMaxDigits = 16;

// What a matched keyword does depends on this class alone: read a value, set or clear bits, store
// a constant, or store it only when negated.
enum KindClass : uint8_t { ClassNone, ClassValue, ClassFlags, ClassStore, ClassOptional };
struct KindRow {
    KindClass Class;
    uint8_t Width;   // bytes of the target variable
};
// Kinds 0 to 25 by their number.
constexpr KindRow KindRows[] = {
    {ClassNone, 0},                                                    // 0 group marker
    {ClassValue, 1}, {ClassValue, 2}, {ClassValue, 4}, {ClassValue, 4},  // 1-4 bit patterns, masked
    {ClassValue, 1}, {ClassValue, 2}, {ClassValue, 4},                 // 5-7 numbers
    {ClassValue, 4},                                                   // 8 64-bit hexadecimal
    {ClassValue, 1}, {ClassValue, 2}, {ClassValue, 4},                 // 9-11 decimal
    {ClassValue, 4},                                                   // 12 floating point
    {ClassFlags, 1}, {ClassFlags, 2}, {ClassFlags, 4},                 // 13-15 flag bits
    {ClassStore, 1}, {ClassStore, 2}, {ClassStore, 4},                 // 16-18 radio
    {ClassStore, 1}, {ClassStore, 2}, {ClassStore, 4},                 // 19-21 combo entries
    {ClassOptional, 1}, {ClassOptional, 2}, {ClassOptional, 4},        // 22-24 optional values
    {ClassValue, 4},                                                   // 25 number with group step
};
constexpr uint32_t KindRowCount = sizeof KindRows / sizeof KindRows[0];

uint8_t KindOf(const OptionItem& item) { return item.Type & OptKindMask; }
// Kinds beyond the table, such as callbacks (101 to 103) and labels (127), come back as ClassNone
// with width 0, so callers test IsCallback separately.
KindRow RowOf(const OptionItem& item) {
    const uint8_t kind = KindOf(item);
    return kind < KindRowCount ? KindRows[kind] : KindRow{ClassNone, 0};
}
bool IsCallback(const OptionItem& item) {
    const uint8_t kind = KindOf(item);
    return kind >= OptCallback1 && kind <= OptCallback3;
}
bool IsValueKind(const OptionItem& item) { return RowOf(item).Class == ClassValue; }

// A value read from the text reaches its variable only when the read succeeded.
void StoreRead(void* target, uint8_t width, uint32_t value) {
    // The value argument is evaluated before this test runs, so an error raised while reading it
    // is already visible here and the variable keeps its old contents.
    if (ArgParseState.ErrorFlag == 0) StoreOptionValue(target, width, value);
}

uint32_t CallItem(const OptionItem& item) {
    // A callback row without a procedure answers 1, which counts as success; 0 would be taken as a
    // veto. The procedure gets a null dialog, for which the Dialog functions below do nothing and
    // answer 0.
    if (!item.Proc) return 1;
    return item.Proc(nullptr, item.ControlId, SettingsApply, static_cast<int32_t>(item.Value));
}

// A disabled item still takes its word, but its variables stay untouched:
// it works on this scratch copy instead.
struct InertItem {
    // Two words each, because ReadSplitValue64 copies eight bytes through the target and through
    // the companion.
    uint32_t Target[2] = {};
    uint32_t Companion[2] = {};
    OptionItem Item;
    explicit InertItem(const OptionItem& item) : Item(item) {
        // These pointers lead into this very object, so it must be used where it was built: a copy
        // would still point at the first one's arrays.
        Item.Target = Target;
        Item.Companion = Companion;
        Item.Proc = nullptr;
    }
};

// With old bits 5 and Value 4, clearing leaves 1 and setting leaves 5. Bits outside Value are
// preserved, which lets several rows share one variable.
void SetFlagBits(const OptionItem& item, bool clear) {
    const uint8_t width = RowOf(item).Width;
    const uint32_t old = LoadOptionValue(item.Target, width);
    StoreOptionValue(item.Target, width, clear ? old & ~item.Value : old | item.Value);
}

// Runs a reader over a copy of the text at the parse pointer in which `edit`
// may change bytes, then moves the real parse pointer as far as the reader
// moved over the copy. The command text itself is never written.
template <class Edit, class Read>
uint32_t ReadFromCopy(Edit edit, Read read) {
    // The edit must keep the text's length, since the distance moved in the copy is applied to the
    // original. If the reader stops 5 characters into the copy, the real pointer ends 5 characters
    // further on.
    const char* original = ArgParseState.Ptr;
    std::string copy(original);
    edit(copy);
    ArgParseState.Ptr = copy.c_str();
    const uint32_t value = read(copy);
    // This must happen before the copy is destroyed on return, or the parse pointer would be left
    // in freed memory.
    ArgParseState.Ptr = original + (ArgParseState.Ptr - copy.c_str());
    return value;
}

// Unlike a bit pattern, a masked word also ends at "/" and "-", so an X after such an operator is
// neither replaced nor counted in the mask.
bool EndsMaskedWord(char c) { return c == 0 || c == ',' || c == '\t' || c == ' ' || c == '/' || c == '-'; }
bool EndsBitPattern(char c) { return c == 0 || c == ',' || c == ' ' || c == '\t'; }

// Whether the word at the parse pointer is a plain number in the default radix
// whose value does not fit in 32 bits: the evaluator would keep only its low
// bits, and a mask or address so cut is not the one the user typed.
bool PlainNumberTooWide() {
    const char* p = ArgParseState.Ptr;
    if (*p == ',') ++p;
    // Any default radix other than 10 is scanned as hexadecimal.
    const uint32_t radix = ArgParseState.Radix == 10 ? 10 : 16;
    uint64_t value = 0;
    bool wide = false;
    for (;; ++p) {
        const char c = *p;
        uint32_t digit;
        if (c >= '0' && c <= '9') digit = static_cast<uint32_t>(c - '0');
        else if (c >= 'A' && c <= 'F') digit = static_cast<uint32_t>(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f') digit = static_cast<uint32_t>(c - 'a' + 10);
        else break;
        // A digit too large for the radix, such as the A of "12A" in decimal, means this is not a
        // plain number, so the evaluator decides.
        if (digit >= radix) return false;
        value = value * radix + digit;
        // The value is tested rather than the number of digits, so leading zeros do no harm:
        // hexadecimal 0FFFFFFFF fits, 100000000 does not.
        wide = wide || value > 0xFFFFFFFFu;
        // Holding the value just above the limit keeps the next multiplication within 64 bits,
        // however many digits follow.
        if (wide) value = 0xFFFFFFFFu + uint64_t{1};
    }
    // A word that goes on (a symbol, an expression, a radix mark) is the evaluator's.
    const auto end = static_cast<unsigned char>(*p);
    return wide && (end <= 0x20 || end == ',');
}

// Reads the value of item i (a value kind, or a callback that reads it itself).
void ReadItemValue(uint32_t count, OptionItem* table, uint32_t i) {
    // Callers may pass the row after a keyword, which does not exist when that keyword is in the
    // last row.
    if (i >= count) {
        ArgParseState.ErrorFlag = 1;
        return;
    }
    const OptionItem& real = table[i];
    if (IsCallback(real)) {
        // A disabled callback is not called and takes no text; an answer of 0 here becomes an
        // error, which the parser reports, unlike the silent veto of a keyword's callback.
        if (!(real.Flags & OptFlagDisabled) && CallItem(real) == 0) ArgParseState.ErrorFlag = 1;
        return;
    }
    if (!IsValueKind(real)) {
        ArgParseState.ErrorFlag = 1;
        return;
    }
    InertItem inert(real);
    // Everything below reads and writes through this choice, so a disabled row goes through the
    // same parsing and uses up the same text as an enabled one.
    const OptionItem& item = (real.Flags & OptFlagDisabled) ? inert.Item : real;
    SkipBlanks();
    if (*ArgParseState.Ptr == '=') {   // "KEYWORD=value"
        ++ArgParseState.Ptr;
        SkipBlanks();
    }
    const uint8_t width = RowOf(item).Width;
    auto* target32 = static_cast<uint32_t*>(item.Target);
    auto* companion32 = static_cast<uint32_t*>(item.Companion);
    // The "P" form bypasses the kind's own reader and writes only Target; a mask or second word in
    // Companion keeps its previous contents.
    if (MatchOptionKeyword("P") == 0) {
        StoreRead(item.Target, width, ParseValue());
    } else {
        switch (KindOf(item)) {
        case OptBits8:
        case OptBits16: {
            uint16_t mask = 0;
            const uint32_t value = ParseBitPattern(&mask);
            StoreRead(item.Target, width, value);
            // For the 8-bit kind the width cuts the 16-bit mask to its low byte, so the default
            // 0xFFFF is stored as 0xFF.
            StoreRead(item.Companion, width, mask);
            break;
        }
        case OptMasked32: {
            uint32_t mask = 0;
            const uint32_t value = ParseMaskedValue(&mask);
            StoreRead(item.Target, 4, value);
            StoreRead(item.Companion, 4, mask);
            break;
        }
        case OptMasked64:
            // The variables are passed directly because this reader itself withholds its writes
            // until the whole word has been read.
            ReadSplitValue64(target32, companion32);
            break;
        case OptNumber8:
        case OptNumber16:
        case OptNumber32:
        case OptGroupStep:
            // Must come before the evaluator runs, as it examines the text still at the parse
            // pointer.
            if (width == 4 && PlainNumberTooWide()) {
                ArgParseState.ErrorFlag = 1;
                break;
            }
            StoreRead(item.Target, width, ParseNextValue());
            break;
        case OptHex64:
            // The order of arguments matters: Companion receives the high word and Target the low
            // one, and a null Companion selects an ordinary 32-bit argument.
            ReadHexValue64(companion32, target32);
            break;
        case OptDecimal8:
        case OptDecimal16:
        case OptDecimal32:
            StoreRead(item.Target, width, ParseDecimalValue());
            break;
        case OptFloat: {
            double d = 0;
            ParseFloatValue(&d);
            uint64_t bits;
            // Copies the bit pattern instead of converting the number: 1.0 is 0x3FF0000000000000,
            // so Target gets 0x3FF00000 and Companion gets 0.
            std::memcpy(&bits, &d, sizeof bits);
            StoreRead(item.Target, 4, static_cast<uint32_t>(bits >> 32));
            StoreRead(item.Companion, 4, static_cast<uint32_t>(bits));
            break;
        }
        default:
            ArgParseState.ErrorFlag = 1;
            break;
        }
    }
    if (KindOf(item) == OptGroupStep) {
        // Moves one row on when the item is at or before the group start, otherwise two: with
        // GroupStart 4, item 4 gives 5 and item 5 gives 6. The keyword search starts at GroupStart
        // too, so earlier rows stop matching.
        OptionParse.GroupStart = static_cast<uint16_t>(OptionParse.GroupStart + (i <= OptionParse.GroupStart ? 1 : 2));
        OptionParse.NextPositional = OptionParse.GroupStart;
    }
    // Lets a value switch on the option it belongs to. The index test protects row 0, which has no
    // predecessor.
    if ((item.Flags & OptFlagApplyPrevious) && i > 0) {
        const OptionItem& previous = table[i - 1];
        if (RowOf(previous).Class == ClassFlags) {
            // Sets the bits even while a "!" applies, and uses the real preceding row, not a
            // scratch copy.
            SetFlagBits(previous, false);
        } else if (IsCallback(previous) && CallItem(previous) == 0) {
            ArgParseState.ErrorFlag = 1;
        }
    }
}

// A "," on the command line: on to the group after the next group end.
void NextGroup(uint32_t count, const OptionItem* table) {
    uint32_t j = OptionParse.GroupStart;
    while (j < count && !(table[j].Flags & OptFlagGroupEnd)) ++j;
    // With a group end in row 3 of 8 the next group starts at row 4; after the last group, or when
    // no group end is found, it wraps to row 0.
    const uint32_t next = j + 1 < count ? j + 1 : 0;
    OptionParse.GroupStart = static_cast<uint16_t>(next);
    OptionParse.NextPositional = static_cast<uint16_t>(next);
}

// A keyword item that matched. False when a callback vetoed the command.
bool ApplyKeyword(uint32_t count, OptionItem* table, uint32_t i) {
    // A true answer does not mean success: read errors are left in ErrorFlag, which the caller
    // tests separately.
    const OptionItem& real = table[i];
    const bool negated = OptionParse.Negated != 0;
    const bool disabled = (real.Flags & OptFlagDisabled) != 0;
    InertItem inert(real);
    const OptionItem& item = disabled ? inert.Item : real;
    bool valueForNext = false;
    if (IsCallback(item)) {
        if (!disabled) {
            const uint32_t result = CallItem(item);
            if (result == 0) return false;
            // Only the exact answer 4096 asks for a value; any other nonzero answer just accepts
            // the keyword.
            valueForNext = result == SettingsTakeNextValue;
        }
    } else {
        const KindRow row = RowOf(item);
        switch (row.Class) {
        case ClassValue:
            // Passes the table and index rather than the item, since the reader makes its own
            // scratch copy for disabled rows and may need the preceding row.
            ReadItemValue(count, table, i);
            break;
        case ClassFlags:
            SetFlagBits(item, negated);
            break;
        case ClassStore:
            StoreOptionValue(item.Target, row.Width, item.Value);
            break;
        case ClassOptional:
            // Without "!" the keyword is accepted but stores nothing.
            if (negated) StoreOptionValue(item.Target, row.Width, item.Value);
            break;
        case ClassNone:
            break;
        }
    }
    // The flag is honoured for a disabled keyword as well, so its value is still taken from the
    // text and not mistaken for a positional one.
    if ((item.Flags & OptFlagValueFollows) && !negated) valueForNext = true;
    // A failed read of the keyword's own value stops here, so the next row does not try to read
    // from the same spot.
    if (valueForNext && ArgParseState.ErrorFlag == 0) ReadItemValue(count, table, i + 1);
    return true;
}

void PositionalValue(uint32_t count, OptionItem* table) {
    for (uint32_t j = OptionParse.NextPositional; j < count; ++j) {
        const OptionItem& item = table[j];
        if (item.Flags & OptFlagGroupEnd) break;
        // The empty keyword "" is not null, so such rows are passed over here too.
        if (item.Keyword || !(IsValueKind(item) || IsCallback(item))) continue;
        // Must precede the read: a group-step item sets NextPositional itself, and storing j + 1
        // afterwards would undo that.
        OptionParse.NextPositional = static_cast<uint16_t>(j + 1);
        ReadItemValue(count, table, j);
        return;
    }
    // Reached when the group has no row left for this word, so a surplus value is an error.
    ArgParseState.ErrorFlag = 1;
}

// The first row with the OK control id decides; if it is not a callback, or there is no such row,
// the answer is 1.
uint32_t CallOkItem(uint32_t count, const OptionItem* table) {
    for (uint32_t i = 0; i < count; ++i)
        if (table[i].ControlId == OptionOkControl) return IsCallback(table[i]) ? CallItem(table[i]) : 1;
    return 1;
}

void ResetNegation() {
    OptionParse.Negated = 0;
    OptionParse.NotNegated = 1;
}

}  // namespace

uint32_t LoadOptionValue(const void* target, uint8_t width) {
    if (!target) return 0;
    if (width == 1) return *static_cast<const uint8_t*>(target);
    if (width == 2) {
        uint16_t v;
        // Copied by bytes because the target's type and alignment are not known here.
        std::memcpy(&v, target, 2);
        return v;
    }
    uint32_t v;
    std::memcpy(&v, target, 4);
    return v;
}

void StoreOptionValue(void* target, uint8_t width, uint32_t value) {
    if (!target) return;
    if (width == 1) {
        // Higher bits are dropped without an error: 0x1234 stored with width 1 becomes 0x34. Any
        // width other than 1 or 2 writes four bytes.
        const auto v = static_cast<uint8_t>(value);
        std::memcpy(target, &v, 1);
    } else if (width == 2) {
        const auto v = static_cast<uint16_t>(value);
        std::memcpy(target, &v, 2);
    } else {
        std::memcpy(target, &value, 4);
    }
}

uint8_t OptionKindWidth(uint8_t kind) {
    const uint8_t width = kind < KindRowCount ? KindRows[kind].Width : 0;
    return width ? width : 4;
}

int MatchOptionKeyword(const char* keyword) {
    // An empty keyword never matches, which also guarantees that k[-1] below is a real character.
    if (!keyword || !*keyword) return 1;
    const char* p = ArgParseState.Ptr;
    if (*p == ',') ++p;
    const char* k = keyword;
    while (*k && *p) {
        const char c = (*p >= 'a' && *p <= 'z') ? static_cast<char>(*p - 32) : *p;
        const char w = (*k >= 'a' && *k <= 'z') ? static_cast<char>(*k - 32) : *k;
        if (c != w) break;
        ++k;
        ++p;
    }
    if (*k) return 1;   // the whole keyword must stand in the text
    // The test looks at the keyword's last letter, so any keyword ending in P may be followed
    // directly by ":".
    if (k[-1] == 'P' || k[-1] == 'p') {
        if (*p == ':') {
            ArgParseState.Ptr = p + 1;
            return 0;
        }
    }
    const auto next = static_cast<unsigned char>(*p);
    // Rejects a keyword that is only the start of a longer word: "SP" does not match "SPEED". The
    // unsigned type keeps bytes from 0x80 up from passing as control characters.
    if (next > 0x20 && next != ',' && next != '=') return 1;
    // The pointer stops on the delimiter, leaving an "=" for ReadItemValue to skip.
    ArgParseState.Ptr = p;
    return 0;
}

uint32_t ParseBitPattern(uint16_t* mask) {
    uint16_t m = 0xFFFF;
    const uint32_t value = ReadFromCopy(
        [&](std::string& text) {
            if (text.empty() || text[0] != '@') return;
            m = 0;
            for (size_t i = 1; i < text.size() && !EndsBitPattern(text[i]); ++i) {
                const bool dontCare = text[i] == 'X' || text[i] == 'x';
                // For "@1X0" the mask grows as 1, 10, 101 in binary, giving 5, while the text
                // handed to the evaluator becomes "@100". Beyond 16 digits the oldest mask bits
                // fall off the top.
                m = static_cast<uint16_t>(m << 1 | (dontCare ? 0 : 1));
                if (dontCare) text[i] = '0';
            }
        },
        [](const std::string&) { return ParseNextValue(); });
    if (mask) *mask = m;
    return value;
}

uint32_t ParseMaskedValue(uint32_t* mask) {
    // Starting from all ones means a word without X, even a symbol, keeps a full mask whatever its
    // length.
    uint32_t m = 0xFFFFFFFFu;
    const uint32_t value = ReadFromCopy(
        [&](std::string& text) {
            const bool binary = !text.empty() && text[0] == '@';
            const int shift = binary ? 1 : 4;
            const uint32_t ones = binary ? 1 : 0xF;
            for (size_t i = binary ? 1 : 0; i < text.size() && !EndsMaskedWord(text[i]); ++i) {
                const bool dontCare = text[i] == 'X';
                // For "1X" the mask goes from 0xFFFFFFFF to 0xFFFFFFF0 and the text becomes "10".
                // A binary digit shifts in one bit, any other character four.
                m = m << shift | (dontCare ? 0 : ones);
                if (dontCare) text[i] = '0';
            }
        },
        [](const std::string&) { return ParseNextValue(); });
    if (mask) *mask = m;
    return value;
}

void FormatMaskedValue(char* text, uint32_t value, uint32_t mask, int digits) {
    // A 32-bit value has eight nibbles; more would shift by 32 bits or more, which is undefined.
    if (digits > 8) digits = 8;
    bool partial = false;
    for (int n = 0; n < digits; ++n) {
        const uint32_t nibble = mask >> (4 * n) & 0xF;
        // One nibble that is masked only in part switches the whole text to binary. With two
        // digits, value 0x12 and mask 0xF0 give "1X", but mask 0xF8 gives "@00010XXX".
        partial = partial || (nibble != 0 && nibble != 0xF);
    }
    char* out = text;
    if (!partial) {
        for (int n = digits - 1; n >= 0; --n)
            *out++ = (mask >> (4 * n) & 0xF) ? "0123456789abcdef"[value >> (4 * n) & 0xF] : 'X';
    } else {
        *out++ = '@';
        for (int bit = 4 * digits - 1; bit >= 0; --bit)
            *out++ = (mask >> bit & 1) ? static_cast<char>('0' + (value >> bit & 1)) : 'X';
    }
    *out = 0;
}

uint16_t ReadHexValue64(uint32_t* high, uint32_t* low) {
    if (!high) {
        const uint32_t value = ParseValue();
        if (low) *low = value;
        return ArgParseState.ErrorFlag;
    }
    const char* word = SkipBlanks();
    const char* end = word;
    while (*end && *end != ',' && static_cast<unsigned char>(*end) > 0x20) ++end;
    uint32_t lowScratch = 0;
    // Lets the loop write through the pointer even when the caller wants only the high word.
    if (!low) low = &lowScratch;
    *high = 0;
    *low = 0;
    const auto digits = static_cast<uint32_t>(end - word);
    // Checked before the loop, which could otherwise shift digits beyond the two words.
    if (digits == 0 || digits > HexWordMaxDigits) {
        ArgParseState.ErrorFlag = 1;
        return ArgParseState.ErrorFlag;
    }
    // From the right: the first eight digits fill the low word, the rest the high word.
    for (uint32_t n = 0; n < digits; ++n) {
        // "123456789" puts 0x23456789 in the low word and 1 in the high word. The radix setting
        // plays no part here.
        const char c = end[-1 - static_cast<ptrdiff_t>(n)];
        uint32_t digit;
        if (c >= '0' && c <= '9') digit = static_cast<uint32_t>(c - '0');
        else if (c >= 'A' && c <= 'F') digit = static_cast<uint32_t>(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f') digit = static_cast<uint32_t>(c - 'a' + 10);
        else {
            ArgParseState.ErrorFlag = 1;
            return ArgParseState.ErrorFlag;
        }
        *(n < 8 ? low : high) |= digit << (4 * (n % 8));
    }
    // Advanced only after every digit proved good.
    ArgParseState.Ptr = end;
    return ArgParseState.ErrorFlag;
}

uint16_t ReadSplitValue64(uint32_t* value, uint32_t* mask) {
    // Read into a local pair; the variables change only when the whole word was good.
    uint32_t v[2] = {0, 0}, m[2] = {0, 0xFFFFFFFFu};
    SkipBlanks();
    const char* word = ArgParseState.Ptr;
    size_t length = 0;
    while (word[length] && word[length] != ' ' && word[length] != ',' && word[length] != '=') ++length;
    // Up to eight characters fill just the low word; the high word stays 0 with a full mask, so
    // its zero bits count as significant.
    if (length > 8) {
        // In "1XX00000000" the first three of eleven characters form the high part: value 0x100,
        // mask 0xFFFFFF00.
        const size_t highLength = length - 8 < 8 ? length - 8 : 8;
        // The high part is read from a copy cut after its digits, then the rest.
        const std::string high(word, highLength);
        // Without the cut, the masked reader would run on into the low digits, as nothing
        // separates the two parts.
        ArgParseState.Ptr = high.c_str();
        v[1] = ParseMaskedValue(&m[1]);
        // Stopping early means the high part was not one complete number.
        if (ArgParseState.Ptr != high.c_str() + highLength) ArgParseState.ErrorFlag = 1;
        // Also takes the pointer out of the local copy before that copy goes out of scope.
        ArgParseState.Ptr = word + highLength;
    }
    if (ArgParseState.ErrorFlag == 0) v[0] = ParseMaskedValue(&m[0]);
    if (ArgParseState.ErrorFlag) {
        // Undoes any partial advance so the pointer is back on the word that failed.
        ArgParseState.Ptr = word;
        return ArgParseState.ErrorFlag;
    }
    // Eight bytes are written, so the caller's variables must be pairs of words, low word first.
    if (value) std::memcpy(value, v, sizeof v);
    if (mask) std::memcpy(mask, m, sizeof m);
    return 0;
}

uint32_t ParseOptionItems(uint32_t count, OptionItem* table) {
    OptionParse = {0, 0, 0, 1};
    ArgParseState.ErrorFlag = 0;
    for (;;) {
        const char* p = SkipBlanks();
        if (*p == 0) return CallOkItem(count, table);
        if (*p == ',') {
            ++ArgParseState.Ptr;
            NextGroup(count, table);
            continue;
        }
        uint32_t found = count;
        // The first matching row wins, and the successful match has already moved the parse
        // pointer past the keyword.
        for (uint32_t i = OptionParse.GroupStart; i < count; ++i)
            if (table[i].Keyword && MatchOptionKeyword(table[i].Keyword) == 0) {
                found = i;
                break;
            }
        if (found < count) {
            // A veto ends the command without the bad-data message.
            if (!ApplyKeyword(count, table, found)) {
                ResetNegation();
                return 0;
            }
        } else if (*p == '!') {
            // Tried only after the keywords. The continue skips the reset below, so the negation
            // lasts until the next keyword or value has been handled, even with blanks between.
            OptionParse.Negated = 1;
            OptionParse.NotNegated = 0;
            ++ArgParseState.Ptr;
            continue;
        } else {
            PositionalValue(count, table);
            // A word that nothing read (a callback that took no text) would
            // come round again for ever.
            if (ArgParseState.Ptr == p) ArgParseState.ErrorFlag = 1;
        }
        // Done before the error test so that a failed command leaves no negation behind.
        ResetNegation();
        if (ArgParseState.ErrorFlag) {
            ReportError(MsgBadData);
            return 0;
        }
    }
}

void ReadOptionItemValue(uint32_t count, OptionItem* table, uint32_t i) { ReadItemValue(count, table, i); }

OptionDialogServicesRec OptionDialogServices = {};

// A missing dialog and a missing service are treated alike, so callbacks can run unchanged from
// the command line.
int DialogIsChecked(void* dialog, uint16_t control) {
    return dialog && OptionDialogServices.IsChecked ? OptionDialogServices.IsChecked(dialog, control) : 0;
}
void DialogSetChecked(void* dialog, uint16_t control, int checked) {
    if (dialog && OptionDialogServices.SetChecked) OptionDialogServices.SetChecked(dialog, control, checked);
}
void DialogEnableControl(void* dialog, uint16_t control, int enabled) {
    if (dialog && OptionDialogServices.EnableControl) OptionDialogServices.EnableControl(dialog, control, enabled);
}
void DialogSetControlText(void* dialog, uint16_t control, const char* text) {
    if (dialog && OptionDialogServices.SetControlText) OptionDialogServices.SetControlText(dialog, control, text);
}

void ResetOptionItems() {
    OptionParse = {0, 0, 0, 1};
    OptionDialogServices = {};
}

uint32_t RunSettingsForms(void* dialog, uint16_t mode, const SettingsForms& f, uint32_t otherwise) {
    switch (mode) {
    case SettingsCommand: {
        // Current values are read first, so options the command does not mention keep them and the
        // listing shows the full state.
        if (!f.Read()) return 0;
        SkipBlanks();
        // With no arguments the parser is not run, so the OK item is not called and the command
        // only lists.
        const uint32_t result = IsInputEnd() ? 1 : ParseOptionItems(f.Count, f.Table);
        // After a failed or vetoed parse nothing is listed.
        if (result) f.List();
        return result;
    }
    case SettingsDialog:
        if (!(f.DialogRead ? f.DialogRead : f.Read)()) return 0;
        return RunHostOptionDialog(dialog, f.Resource, f.Count, f.Table, f.Proc) ? 1 : 0;
    case SettingsPrint:
        if (!f.Read()) return 0;
        f.List();
        return 1;
    default:
        return otherwise;
    }
}
