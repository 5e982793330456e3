// The frame's operations that carry the engine's rules: the box of a failed
// load, the option dialog's value texts and the version rows.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/report.h"
#include "hostlib/frameops.h"
#include "target/calllayer.h"
#include "target/optionitems.h"

namespace {

// A failed load's box says why: the core's text without its line break and
// blanks in front, else the emulator's last text, else the status number;
// the status word is taken. A status string (a progress note) is no failure.
TEST(FrameOpsTest, AFailedLoadsBoxSaysWhy) {
    struct Case {
        uint16_t Status;
        const char* Core;       // MessageBuffer
        const char* Emulator;   // the emulator's last text
        bool Failed;
        const char* Box;
    };
    const Case cases[] = {
        {0, "", "", false, ""},
        {StatusBitString | 3, "", "", false, ""},
        {StatusBitText, "\n  file not found", "ignored", true, "file not found"},
        {StatusBitText, "\n   ", "E12 no target", true, "E12 no target"},
        {StatusBitText | 7, " ", "", true, "error 7"},
    };
    for (const Case& c : cases) {
        StatusWord = c.Status;
        std::snprintf(MessageBuffer, sizeof MessageBuffer, "%s", c.Core);
        std::snprintf(HvxErrorText, sizeof HvxErrorText, "%s", c.Emulator);
        std::string box;
        EXPECT_EQ(TakeLoadError(&box), c.Failed) << c.Status;
        EXPECT_EQ(box, c.Box) << c.Status;
        EXPECT_EQ(StatusWord, c.Failed ? 0 : c.Status) << c.Status;
    }
    StatusWord = 0;
    MessageBuffer[0] = 0;
    HvxErrorText[0] = 0;
}

// The option dialog's edits show each kind's value in the form the parser
// reads back, behind the item's prefix; flags and radio items read and write
// their variable with their kind's width.
TEST(FrameOpsTest, OptionItemsShowTheirValuesAsTheParserReadsThem) {
    uint8_t u8 = 0xA5;
    uint16_t u16 = 0x1234, mask16 = 0xFF0F;
    uint32_t u32 = 0xFFFFFFFB, high = 0x00C0FFEE, masked64[2] = {0x1, 0x2}, masks64[2] = {0xF, 0xF};
    const double oneAndAHalf = 1.5;
    uint64_t bits;
    std::memcpy(&bits, &oneAndAHalf, sizeof bits);
    uint32_t floatHigh = static_cast<uint32_t>(bits >> 32), floatLow = static_cast<uint32_t>(bits);
    struct Case {
        OptionItem Item;
        const char* Text;
    };
    const Case cases[] = {
        {{nullptr, 1, "A=", OptNumber8, 0, &u8, nullptr, nullptr, 0, nullptr}, "A=A5"},
        {{nullptr, 1, nullptr, OptNumber16, 0, &u16, nullptr, nullptr, 2, nullptr}, "1234"},
        {{nullptr, 1, nullptr, OptNumber32, 0, &u32, nullptr, nullptr, 0, nullptr}, "FFFFFFFB"},
        {{nullptr, 1, nullptr, OptDecimal32, 0, &u32, nullptr, nullptr, 0, nullptr}, "-5"},
        {{nullptr, 1, nullptr, OptDecimal8, 0, &u8, nullptr, nullptr, 0, nullptr}, "165"},
        {{nullptr, 1, nullptr, OptHex64, 0, &u32, nullptr, nullptr, 0, &high}, "00C0FFEEFFFFFFFB"},
        {{nullptr, 1, nullptr, OptBits16, 0, &u16, nullptr, nullptr, 0, &mask16}, "12X4"},
        {{nullptr, 1, nullptr, OptMasked64, 0, masked64, nullptr, nullptr, 0, masks64}, "XXXXXXX2XXXXXXX1"},
        {{nullptr, 1, nullptr, OptFloat, 0, &floatHigh, nullptr, nullptr, 0, &floatLow}, "1.5"},
        {{"ON", 1, nullptr, OptFlags16, 0, &u16, nullptr, nullptr, 0x10, nullptr}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(OptionItemValueText(c.Item), c.Text) << c.Text;

    const OptionItem byte{"B", 2, nullptr, OptRadio8, 0, &u8, nullptr, nullptr, 3, nullptr};
    SetOptionItemValue(byte, 0x1FF);
    EXPECT_EQ(u8, 0xFF);
    EXPECT_EQ(u16, 0x1234);   // nothing past the byte
    EXPECT_EQ(OptionItemValue(byte), 0xFFu);
    const OptionItem word{"W", 2, nullptr, OptFlags16, 0, &u16, nullptr, nullptr, 0x10, nullptr};
    SetOptionItemValue(word, 0xABCD0042);
    EXPECT_EQ(OptionItemValue(word), 0x0042u);
}

// The version rows end where the program's version information ends, and
// carry its product name.
TEST(FrameOpsTest, TheVersionRowsEndWithTheInformation) {
    const char *key = nullptr, *value = nullptr;
    bool product = false;
    size_t rows = 0;
    while (ProgramVersionRow(rows, &key, &value)) {
        product |= std::strcmp(key, "ProductName") == 0 && value && *value;
        ++rows;
    }
    EXPECT_GE(rows, 3u);
    EXPECT_TRUE(product);
    EXPECT_FALSE(ProgramVersionRow(rows + 5, &key, &value));
}

}  // namespace
