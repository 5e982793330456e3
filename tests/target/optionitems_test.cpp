// The option-item parser: keywords, negation, positional groups, masked and
// wide values, callbacks and the errors, over a small table of its own.
#include "target/optionitems.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/argparse.h"
#include "base/hosthooks.h"
#include "core/guiprotocol.h"
#include "proginfo/symbols.h"
#include "proginfo/symstore.h"

namespace {

// Every variable of the test table. They start from a pattern so that a
// narrow item visibly writes only its own bytes.
constexpr uint32_t Untouched = 0xAAAAAAAAu;
struct Vars {
    uint32_t Flags, Mode, Asid, Addr, Masked, MaskedMask, Pat, PatMask, WideLo, WideHi;
    uint32_t SplitLo, SplitHi, SplitMaskLo, SplitMaskHi, Dec, RateHi, RateLo, First, Second, Third, Late, Sel, Step, Hidden;
};
Vars V;

uint32_t OkCalls, OkResult, SelCalls, SelResult, NotNegatedSeen;

uint32_t OkProc(void* dialog, uint32_t control, uint16_t mode, int32_t value) {
    EXPECT_EQ(dialog, nullptr);
    EXPECT_EQ(control, 10u);
    EXPECT_EQ(mode, SettingsApply);
    EXPECT_EQ(value, 77);
    ++OkCalls;
    return OkResult;
}
uint32_t SelProc(void*, uint32_t control, uint16_t, int32_t) {
    EXPECT_EQ(control, 120u);
    ++SelCalls;
    NotNegatedSeen = OptionParse.NotNegated;
    return SelResult;
}
uint32_t VetoProc(void*, uint32_t, uint16_t, int32_t) { return 0; }

OptionItem Item(const char* keyword, uint8_t type, void* target, uint32_t value = 0, void* companion = nullptr,
                uint8_t flags = 0) {
    return OptionItem{keyword, 0, nullptr, type, flags, target, nullptr, nullptr, value, companion};
}
OptionItem Callback(const char* keyword, uint16_t control, SettingsProc proc, uint32_t value, uint8_t flags = 0) {
    return OptionItem{keyword, control, nullptr, OptCallback1, flags, nullptr, proc, nullptr, value, nullptr};
}

// The OK item first; group 1: keywords and two positional numbers; group 2:
// a keyword and a positional decimal. Items with the empty keyword "" take a
// value only as the item after a keyword.
constexpr int VetoItem = 16;
constexpr int HiddenItem = 19;
OptionItem Table[] = {
    Callback("", 10, OkProc, 77),
    Item("FLAGA", OptFlags8, &V.Flags, 0x01),
    Item("FLAGB", OptFlags16, &V.Flags, 0x0300),
    Item("MODE1", OptRadio16, &V.Mode, 1),
    Item("MODE2", OptCombo16, &V.Mode, 2),
    Item("ASID", OptOptional16, &V.Asid, 0xFFFF, nullptr, OptFlagValueFollows),
    Item("", OptNumber16, &V.Asid),
    Item("ADDR", OptNumber32, &V.Addr),
    Item("MASK", OptMasked32, &V.Masked, 0, &V.MaskedMask),
    Item("PAT", OptBits8, &V.Pat, 0, &V.PatMask),
    Item("WIDE", OptHex64, &V.WideLo, 0, &V.WideHi),
    Item("SPLIT", OptMasked64, &V.SplitLo, 0, &V.SplitMaskLo),
    Item("DEC", OptDecimal16, &V.Dec),
    Item("RATE", OptFloat, &V.RateHi, 0, &V.RateLo),
    Callback("SEL", 120, SelProc, 5),
    Item("", OptDecimal8, &V.Sel),
    Item("VETO", OptCallback2, nullptr),   // VetoItem
    Item(nullptr, OptNumber32, &V.First),
    Item(nullptr, OptNumber32, &V.Second),
    Item("HIDE", OptFlags32, &V.Hidden, 0x10),   // HiddenItem
    Item(nullptr, OptGroupMarker, nullptr, 0, nullptr, OptFlagGroupEnd),
    Item("LATE", OptFlags32, &V.Late, 0x80),
    Item(nullptr, OptDecimal32, &V.Third),
    Item(nullptr, OptGroupMarker, nullptr, 0, nullptr, OptFlagGroupEnd),
};
constexpr uint32_t TableCount = sizeof Table / sizeof Table[0];

class OptionItemsTest : public ::testing::Test {
protected:
    void SetUp() override {
        AllocSymbolTables();
        Table[VetoItem].Proc = VetoProc;
        std::memset(&V, 0xAA, sizeof V);
        OkCalls = SelCalls = 0;
        OkResult = 1;
        SelResult = 1;
        NotNegatedSeen = Untouched;
        CoreErrorCode = 0;
        ArgParseState.Radix = 16;
    }
    void TearDown() override {
        Table[HiddenItem].Flags &= ~OptFlagDisabled;
        ArgParseState.ErrorFlag = 0;
        CoreErrorCode = 0;
        ResetSymbolTables();
    }
    uint32_t Parse(const char* text) {
        ArgParseState.Ptr = text;
        return ParseOptionItems(TableCount, Table);
    }
};

using Expect = std::vector<std::pair<uint32_t Vars::*, uint32_t>>;

TEST_F(OptionItemsTest, ArgumentsReachTheirItems) {
    struct Case {
        const char* Text;
        Expect Values;
    };
    const Case cases[] = {
        {"FLAGA", {{&Vars::Flags, 0xAAAAAAAB}}},
        {"flaga FLAGB", {{&Vars::Flags, 0xAAAAABAB}}},
        {"!FLAGA !FLAGB", {{&Vars::Flags, 0xAAAAA8AA}}},
        {"MODE1", {{&Vars::Mode, 0xAAAA0001}}},
        {"!MODE2", {{&Vars::Mode, 0xAAAA0002}}},
        // An optional value: the next item takes the number; after "!" the value that means not set.
        {"ASID 3F", {{&Vars::Asid, 0xAAAA003F}}},
        {"!ASID", {{&Vars::Asid, 0xAAAAFFFF}}},
        {"ADDR 1000", {{&Vars::Addr, 0x1000}}},
        {"ADDR=1234", {{&Vars::Addr, 0x1234}}},
        {"ADDR P:10+2 ", {{&Vars::Addr, 0x12}}},
        {"DEC 100", {{&Vars::Dec, 0xAAAA0064}}},
        {"DEC P:100", {{&Vars::Dec, 0xAAAA0100}}},   // an expression keeps the current radix
        {"DEC P 12345", {{&Vars::Dec, 0xAAAA2345}}},   // stored with the item's width
        {"MASK 12X4", {{&Vars::Masked, 0x1204}, {&Vars::MaskedMask, 0xFFFFFF0F}}},
        {"MASK @1X01", {{&Vars::Masked, 0x9}, {&Vars::MaskedMask, 0xFFFFFFFB}}},
        {"MASK 12345678", {{&Vars::Masked, 0x12345678}, {&Vars::MaskedMask, 0xFFFFFFFF}}},
        {"PAT @10x1", {{&Vars::Pat, 0xAAAAAA09}, {&Vars::PatMask, 0xAAAAAA0D}}},
        {"PAT 5A", {{&Vars::Pat, 0xAAAAAA5A}, {&Vars::PatMask, 0xAAAAAAFF}}},
        {"WIDE 123456789ABCDEF0", {{&Vars::WideLo, 0x9ABCDEF0}, {&Vars::WideHi, 0x12345678}}},
        {"WIDE abc", {{&Vars::WideLo, 0xABC}, {&Vars::WideHi, 0}}},
        {"SPLIT 1X", {{&Vars::SplitLo, 0x10}, {&Vars::SplitHi, 0}, {&Vars::SplitMaskLo, 0xFFFFFFF0}, {&Vars::SplitMaskHi, 0xFFFFFFFF}}},
        {"SPLIT 5X00000000", {{&Vars::SplitLo, 0}, {&Vars::SplitHi, 0x50}, {&Vars::SplitMaskHi, 0xFFFFFFF0}}},
        {"RATE 2.5", {{&Vars::RateHi, 0x40040000}, {&Vars::RateLo, 0}}},
        // Positional values in table order; "," moves on to the next group.
        {"100 200", {{&Vars::First, 0x100}, {&Vars::Second, 0x200}}},
        {"100 , 99", {{&Vars::First, 0x100}, {&Vars::Second, Untouched}, {&Vars::Third, 99}}},
        {",99 LATE", {{&Vars::Third, 99}, {&Vars::Late, 0xAAAAAAAA}}},
        // The "," after the last group wraps round to the first.
        {",, 7 FLAGA", {{&Vars::First, 7}, {&Vars::Flags, 0xAAAAAAAB}}},
        {"LATE", {{&Vars::Late, 0xAAAAAAAA}}},
    };
    for (const Case& c : cases) {
        SetUp();
        EXPECT_EQ(Parse(c.Text), 1u) << c.Text;
        EXPECT_EQ(CoreErrorCode, 0) << c.Text;
        EXPECT_EQ(OkCalls, 1u) << c.Text;
        for (const auto& [field, value] : c.Values) EXPECT_EQ(V.*field, value) << c.Text;
    }
}

TEST_F(OptionItemsTest, SplitValuesCutTheHighPartOff) {
    struct Case {
        const char* Text;
        uint32_t Low, High, LowMask, HighMask;
    };
    const Case cases[] = {
        {"12345678", 0x12345678, 0, 0xFFFFFFFF, 0xFFFFFFFF},
        {"AB12345678", 0x12345678, 0xAB, 0xFFFFFFFF, 0xFFFFFFFF},
        {"X012345678", 0x12345678, 0, 0xFFFFFFFF, 0xFFFFFF0F},
        {"1X2345678X", 0x23456780, 0x10, 0xFFFFFFF0, 0xFFFFFFF0},
    };
    for (const Case& c : cases) {
        uint32_t value[2] = {}, mask[2] = {};
        ArgParseState.Ptr = c.Text;
        ArgParseState.ErrorFlag = 0;
        EXPECT_EQ(ReadSplitValue64(value, mask), 0) << c.Text;
        EXPECT_EQ(value[0], c.Low) << c.Text;
        EXPECT_EQ(value[1], c.High) << c.Text;
        EXPECT_EQ(mask[0], c.LowMask) << c.Text;
        EXPECT_EQ(mask[1], c.HighMask) << c.Text;
        EXPECT_EQ(*ArgParseState.Ptr, 0) << c.Text;
    }
}

TEST_F(OptionItemsTest, KeywordsMatchOnlyAsWholeWords) {
    struct Case {
        const char* Keyword;
        const char* Text;
        int Result;
        const char* Rest;
    };
    const Case cases[] = {
        {"ADDR", "ADDR 5", 0, " 5"},
        {"ADDR", "addr=5", 0, "=5"},
        {"ADDR", ",ADDR", 0, ""},
        {"ADDR", "ADDRX", 1, "ADDRX"},
        {"ADDR", "ADD", 1, "ADD"},
        {"ADDR", "ADDR\x82\xa0", 1, "ADDR\x82\xa0"},   // a double-byte character goes on the word
        {"P", "P:main", 0, "main"},
        {"P", "p 5", 0, " 5"},
        {"P", "PX", 1, "PX"},
        {"STEP", "STEP:1", 0, "1"},
        {"PASS", "P:1", 1, "P:1"},   // a keyword is never matched by its first letters
        {"", "x", 1, "x"},
    };
    for (const Case& c : cases) {
        ArgParseState.Ptr = c.Text;
        EXPECT_EQ(MatchOptionKeyword(c.Keyword), c.Result) << c.Keyword << " " << c.Text;
        EXPECT_STREQ(ArgParseState.Ptr, c.Rest) << c.Keyword << " " << c.Text;
    }
}

TEST_F(OptionItemsTest, BadArgumentsFailWithOneErrorAndKeepEarlierValues) {
    struct Case {
        const char* Text;
        Expect Values;
    };
    const Case cases[] = {
        // Digits are read from the right: the "4" was stored before the "G" stopped the word.
        {"FLAGA WIDE 12G4", {{&Vars::Flags, 0xAAAAAAAB}, {&Vars::WideHi, 0}, {&Vars::WideLo, 4}}},
        {"WIDE 11112222333344445", {}},          // more than 16 digits
        {"WIDE", {}},                            // no digits at all
        {"100 200 300", {{&Vars::First, 0x100}, {&Vars::Second, 0x200}}},   // no third positional item
        {",1 2", {{&Vars::Third, 1}}},
        // After "," a keyword of the first group is not found: it is read as a decimal value.
        {", FLAGA", {{&Vars::Flags, Untouched}}},
        {"FLAGAX", {}},
        {"ADDR )", {}},
        // A value that fails to read leaves its variable as it was.
        {"ADDR 5 ADDR )", {{&Vars::Addr, 5}}},
        {"SPLIT 12G456789", {{&Vars::SplitLo, Untouched}, {&Vars::SplitHi, Untouched}}},
        {"RATE 1.5q", {}},
    };
    for (const Case& c : cases) {
        SetUp();
        EXPECT_EQ(Parse(c.Text), 0u) << c.Text;
        EXPECT_EQ(CoreErrorCode, 2) << c.Text;   // error 1, "データ指定が誤りです"
        EXPECT_EQ(OkCalls, 0u) << c.Text;
        for (const auto& [field, value] : c.Values) EXPECT_EQ(V.*field, value) << c.Text;
    }
    // The wrong digit leaves the parse pointer on the word.
    SetUp();
    const char* text = "12G4";
    ArgParseState.Ptr = text;
    ArgParseState.ErrorFlag = 0;
    uint32_t high = 0, low = 0;
    EXPECT_NE(ReadHexValue64(&high, &low), 0);
    EXPECT_EQ(ArgParseState.Ptr, text);
}

TEST_F(OptionItemsTest, CallbacksAndTheOkItemDecideTheResult) {
    // The OK item's answer is the parser's.
    OkResult = 9;
    EXPECT_EQ(Parse(""), 9u);
    // A callback's veto ends the parse without a message and without OK.
    SetUp();
    EXPECT_EQ(Parse("FLAGA VETO MODE1"), 0u);
    EXPECT_EQ(CoreErrorCode, 0);
    EXPECT_EQ(OkCalls, 0u);
    EXPECT_EQ(V.Flags, 0xAAAAAAABu);
    EXPECT_EQ(V.Mode, Untouched);
    // 4096: the next item takes the value that follows; the callbacks see the negation.
    SetUp();
    SelResult = SettingsTakeNextValue;
    EXPECT_EQ(Parse("!SEL 12"), 1u);
    EXPECT_EQ(SelCalls, 1u);
    EXPECT_EQ(NotNegatedSeen, 0u);
    EXPECT_EQ(V.Sel, 0xAAAAAA0Cu);   // a decimal item
    EXPECT_EQ(OptionParse.NotNegated, 1u);
    // Any other answer: nothing more is read for the word.
    SetUp();
    EXPECT_EQ(Parse("SEL 12"), 1u);
    EXPECT_EQ(NotNegatedSeen, 1u);
    EXPECT_EQ(V.Sel, Untouched);
    EXPECT_EQ(V.First, 0x12u);
}

TEST_F(OptionItemsTest, DisabledItemsTakeTheirWordButChangeNothing) {
    Table[HiddenItem].Flags |= OptFlagDisabled;
    EXPECT_EQ(Parse("HIDE FLAGA"), 1u);
    EXPECT_EQ(V.Hidden, Untouched);
    EXPECT_EQ(V.Flags, 0xAAAAAAABu);
    Table[HiddenItem].Flags &= ~OptFlagDisabled;
    SetUp();
    EXPECT_EQ(Parse("HIDE"), 1u);
    EXPECT_EQ(V.Hidden, 0xAAAAAABAu);
}

TEST_F(OptionItemsTest, ExpressionValuesReadSymbols) {
    ASSERT_EQ(AddGlobalSymbol("main", 0x1234, 0), 0);
    EXPECT_EQ(Parse("DEC P:main"), 1u);
    EXPECT_EQ(V.Dec, 0xAAAA1234u);
    SetUp();
    ASSERT_EQ(AddGlobalSymbol("main", 0x12345678, 0), 0);
    EXPECT_EQ(Parse("PAT P:main"), 1u);
    EXPECT_EQ(V.Pat, 0xAAAAAA78u);
    EXPECT_EQ(V.PatMask, Untouched);
}

}  // namespace

namespace {

TEST_F(OptionItemsTest, GroupStepsAndValuesThatApplyTheItemBefore) {
    uint32_t enable = 0, value = 0, a = 0, b = 0;
    OptionItem small[] = {
        Item("EN", OptFlags8, &enable, 0x04),
        Item(nullptr, OptNumber32, &value, 0, nullptr, OptFlagApplyPrevious),
        Callback("SEL", 120, SelProc, 0),
        Item(nullptr, OptGroupStep, &a),
        Item("K2", OptFlags32, &b, 1),
    };
    struct Case {
        const char* Text;
        uint32_t Result, Enable, Value, A, B, SelCalls;
    };
    const Case cases[] = {
        // A value whose item has flag 0x40 sets the flag bits of the item before it.
        {"7", 1, 4, 7, 0, 0, 0},
        {"7 !EN", 1, 0, 7, 0, 0, 0},
        // After a group step the keywords before the new group start are not found.
        {"7 8 K2", 1, 4, 7, 8, 1, 0},
        {"7 8 EN", 0, 4, 7, 8, 0, 0},
        {"SEL 7", 1, 4, 7, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SetUp();
        enable = value = a = b = 0;
        ArgParseState.Ptr = c.Text;
        EXPECT_EQ(ParseOptionItems(5, small), c.Result) << c.Text;   // no OK item: 1 on success
        EXPECT_EQ(enable, c.Enable) << c.Text;
        EXPECT_EQ(value, c.Value) << c.Text;
        EXPECT_EQ(a, c.A) << c.Text;
        EXPECT_EQ(b, c.B) << c.Text;
        EXPECT_EQ(SelCalls, c.SelCalls) << c.Text;
    }
    // A callback before a 0x40 value is called once more by that value.
    OptionItem chained[] = {
        Callback("SEL", 120, SelProc, 0),
        Item("", OptNumber32, &value, 0, nullptr, OptFlagApplyPrevious),
    };
    SetUp();
    SelResult = SettingsTakeNextValue;
    ArgParseState.Ptr = "SEL 9";
    EXPECT_EQ(ParseOptionItems(2, chained), 1u);
    EXPECT_EQ(value, 9u);
    EXPECT_EQ(SelCalls, 2u);
}

}  // namespace

namespace {

TEST_F(OptionItemsTest, MaskedValuesFormatAsTheParserReadsThem) {
    struct Case {
        uint32_t Value, Mask;
        int Digits;
        const char* Text;
    };
    const Case cases[] = {
        {0x12AB, 0xFFFF, 4, "12ab"},
        {0x1204, 0xFF0F, 4, "12X4"},
        {0x00, 0x00, 2, "XX"},
        {0x09, 0x0D, 2, "@XXXX10X1"},
        {0x5A, 0xFFFFFFFF, 2, "5a"},
    };
    for (const Case& c : cases) {
        char text[40];
        FormatMaskedValue(text, c.Value, c.Mask, c.Digits);
        EXPECT_STREQ(text, c.Text);
        // Read back, the digits shown give the value and mask again.
        std::string upper = text;
        for (char& ch : upper)
            if (ch >= 'a' && ch <= 'f') ch = static_cast<char>(ch - 32);
        ArgParseState.Ptr = upper.c_str();
        ArgParseState.ErrorFlag = 0;
        uint32_t mask = 0;
        const uint32_t value = ParseMaskedValue(&mask);
        EXPECT_EQ(ArgParseState.ErrorFlag, 0) << text;
        const uint32_t shown = c.Digits == 8 ? 0xFFFFFFFFu : (1u << (4 * c.Digits)) - 1;
        EXPECT_EQ(value & shown, c.Value & c.Mask & shown) << text;
        EXPECT_EQ(mask & shown, c.Mask & shown) << text;
    }
}

// The forms the settings procedures share: what each mode reads, parses and
// lists, and what it answers.
std::string FormSteps;
bool FormReadOk;
int FormDialogAnswer;
bool FormRead() { FormSteps += "read "; return FormReadOk; }
bool FormDialogRead() { FormSteps += "dialog-read "; return FormReadOk; }
void FormList() { FormSteps += "list "; }
int FormDialog(void*, uint16_t resource, uint32_t count, OptionItem* table, SettingsProc proc) {
    FormSteps += "dialog " + std::to_string(resource) + " " + std::to_string(count) +
                 (table == Table ? "" : " other-table") + (proc == SelProc ? "" : " other-proc") + " ";
    return FormDialogAnswer;
}

TEST_F(OptionItemsTest, SettingsFormsReadParseAndListByMode) {
    const HostHooksRec savedHooks = HostHooks;
    HostHooks.RunOptionDialog = FormDialog;
    struct Case {
        uint16_t Mode;
        const char* Text;
        bool OwnDialogRead, ReadOk;
        uint32_t OkAnswer;
        int DialogAnswer;
        uint32_t Answer;
        const char* Steps;
    };
    const Case cases[] = {
        {SettingsCommand, "", false, true, 1, 0, 1, "read list "},
        {SettingsCommand, "  .", false, true, 1, 0, 1, "read list "},
        {SettingsCommand, "FLAGA", false, true, 1, 0, 1, "read list "},
        {SettingsCommand, "FLAGA", false, true, 9, 0, 9, "read list "},
        {SettingsCommand, "VETO", false, true, 1, 0, 0, "read "},
        {SettingsCommand, "FLAGA", false, false, 1, 0, 0, "read "},
        {SettingsDialog, "", false, true, 1, 1, 1, "read dialog 140 24 "},
        {SettingsDialog, "", true, true, 1, 1, 1, "dialog-read dialog 140 24 "},
        {SettingsDialog, "", true, true, 1, 0, 0, "dialog-read dialog 140 24 "},
        {SettingsDialog, "", true, false, 1, 1, 0, "dialog-read "},
        {SettingsPrint, "FLAGA", true, true, 1, 0, 1, "read list "},
        {SettingsPrint, "", false, false, 1, 0, 0, "read "},
        {SettingsClear, "FLAGA", false, true, 1, 1, 7, ""},
        {SettingsApply, "", true, true, 1, 1, 7, ""},
    };
    for (const Case& c : cases) {
        SetUp();
        FormSteps.clear();
        FormReadOk = c.ReadOk;
        FormDialogAnswer = c.DialogAnswer;
        OkResult = c.OkAnswer;
        ArgParseState.Ptr = c.Text;
        const SettingsForms forms{FormRead, FormList, TableCount, Table, 140, SelProc,
                                  c.OwnDialogRead ? FormDialogRead : nullptr};
        const std::string what = std::to_string(c.Mode) + " \"" + c.Text + "\"";
        EXPECT_EQ(RunSettingsForms(nullptr, c.Mode, forms, 7), c.Answer) << what;
        EXPECT_EQ(FormSteps, c.Steps) << what;
        // Only a command with text after it reaches the items.
        const bool parsed = c.Mode == SettingsCommand && c.ReadOk && std::string(c.Text) == "FLAGA";
        EXPECT_EQ(V.Flags != Untouched, parsed) << what;
    }
    HostHooks = savedHooks;
}

}  // namespace
