// The hardware settings against the simulated unit: the argument forms of
// BH, EV and EP as the bytes the unit received, the listings, clear and
// query, the break window's lines and actions, and an access break that
// stops a run at the matching store.
#include "base/hosthooks.h"
#include "target/hwsettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/output.h"
#include "target/breakpoints.h"
#include "target/registers.h"
#include "tests/target/targetfixture.h"
#include "tests/testmain/typedline.h"

namespace {

uint16_t Get16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
           (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

class HwSettingsTest : public TargetTest {
protected:
    void SetUp() override {
        TargetTest::SetUp();
        HostStartCore("");
        // A fresh unit: clear blocks, then the first-read state of a new connection.
        for (const auto& [id, size] : {std::pair{68u, 1212u}, {18u, 1088u}, {19u, 326u}}) {
            std::vector<uint8_t> zero(size);
            ASSERT_EQ(HvxSetDataEx(HvxHandle, id, zero.data(), size), 0);
        }
        InitHardwareSettings();
    }
    void TearDown() override {
        ClearBreakPointTable();
        CoreHost.ResumeLimit = 100000;
        TargetTest::TearDown();
    }
    std::string Run(const std::string& line) { return TypedLineOutput(line); }
    static std::vector<uint8_t> Block(uint32_t id) {
        std::vector<uint8_t> b(id == 68 ? 1212 : id == 18 ? 1088 : id == 19 ? 326 : 4);
        EXPECT_EQ(HvxGetDataEx(HvxHandle, id, b.data(), 0), 0);
        return b;
    }
    static bool Has(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }
};

// One access break as the unit holds it.
struct Abp {
    uint16_t Kind, Asid;
    uint32_t Address, Mask;
    uint16_t Size;
    uint32_t Data, DataMask;
    uint16_t Invert;
};
Abp AbpInBlock(const std::vector<uint8_t>& b, int i) {
    const size_t r = 48 + 24 * i;
    return {Get16(b, r),      Get16(b, r + 2),  Get32(b, r + 4),  Get32(b, r + 8),
            Get16(b, r + 12), Get32(b, r + 14), Get32(b, r + 18), Get16(b, r + 22)};
}

TEST_F(HwSettingsTest, BhArgumentFormsReachTheUnitAsBlock68) {
    struct Case {
        const char* Line;
        int Index;
        Abp Want;
    } cases[] = {
        {"BH ABP1 1000", 0, {1, 0, 0x1000, 0, 0, 0, 0, 0}},
        {"BH ABP2 2000 FF 55 FFFF DW /B INVD ASID 3", 1, {3, 3, 0x2000, 0xFF, 1, 0x55, 0xFFFF, 2}},
        {"BH ABP3 1235 IE", 2, {1, 0, 0x1234, 0, 0, 0, 0, 0}},   // an instruction address is even
        {"BH ABP4 3000 0 12345678 FFFF0000 DA !ASID /A INVB", 3,
         {4, 0xFFFF, 0x3000, 0, 0xFFFF, 0x12345678, 0xFFFF0000, 3}},
        {"BH ABP4 DR /W !INV", 3, {2, 0xFFFF, 0x3000, 0, 2, 0x12345678, 0xFFFF0000, 0}},   // fields kept
        {"BH !ABP2", 1, {0, 3, 0x2000, 0xFF, 1, 0x55, 0xFFFF, 2}},                     // disabled: kind 0
    };
    for (const Case& c : cases) {
        Run(c.Line);
        const Abp got = AbpInBlock(Block(68), c.Index);
        const Abp& w = c.Want;
        EXPECT_EQ(got.Kind, w.Kind) << c.Line;
        EXPECT_EQ(got.Asid, w.Asid) << c.Line;
        EXPECT_EQ(got.Address, w.Address) << c.Line;
        EXPECT_EQ(got.Mask, w.Mask) << c.Line;
        EXPECT_EQ(got.Size, w.Size) << c.Line;
        EXPECT_EQ(got.Data, w.Data) << c.Line;
        EXPECT_EQ(got.DataMask, w.DataMask) << c.Line;
        EXPECT_EQ(got.Invert, w.Invert) << c.Line;
    }
    // Editing one ABP keeps the kinds of the others.
    const auto b = Block(68);
    EXPECT_EQ(AbpInBlock(b, 0).Kind, 1);
    EXPECT_EQ(AbpInBlock(b, 2).Kind, 1);
    EXPECT_EQ(AbpInBlock(b, 3).Kind, 2);
}

TEST_F(HwSettingsTest, BhKeepsUnnamedBytesAndPairModesAndRejectsBadValues) {
    std::vector<uint8_t> b(1212);
    for (size_t i = 4; i < 48; ++i) b[i] = static_cast<uint8_t>(i);
    for (size_t i = 144; i < 1212; ++i) b[i] = static_cast<uint8_t>(0xA5 ^ i);
    Put16(b, 48 + 24 * 2, 3);   // ABP3: a data-write break
    Put16(b, 0, 2);             // ABP1/2 AND
    ASSERT_EQ(HvxSetDataEx(HvxHandle, 68, b.data(), 1212), 0);

    Run("BH ABP1 1000 OR2 AFTER1");
    auto got = Block(68);
    EXPECT_EQ(Get16(got, 0), 1);
    EXPECT_EQ(Get16(got, 2), 0);
    EXPECT_EQ(AbpInBlock(got, 2).Kind, 3);
    EXPECT_TRUE(std::equal(got.begin() + 4, got.begin() + 48, b.begin() + 4));
    EXPECT_TRUE(std::equal(got.begin() + 144, got.end(), b.begin() + 144));

    // Without an ABP only the pair modes change.
    Run("BH 4000 DA OR1");
    got = Block(68);
    EXPECT_EQ(Get16(got, 0), 0);
    EXPECT_EQ(AbpInBlock(got, 0).Address, 0x1000u);

    // A bad value reports the error, sends nothing and leaves the host copy
    // as the unit holds it.
    // A value too wide for its 32 bits is refused, not cut to its low bits.
    for (const char* line : {"BH ABP1 ZZZZ", "BH ABP1 1000 FFFFFFFFFFFFFFFF", "BH ABP1 1000 0 55 123456789",
                             "BH ABP1 100000000"}) {
        const std::string out = Run(line);
        EXPECT_TRUE(Has(out, "データ指定が誤りです")) << line << out;
        EXPECT_EQ(Block(68), got) << line;
        EXPECT_EQ(AbpSettingsState.Abp[2].Kind, 3) << line;
        EXPECT_EQ(AbpSettingsState.Abp[0].Kind, 1) << line;
    }
    // Leading zeros and a full eight digits still fit.
    Run("BH ABP1 1000 00000000FFFFFFFF");
    EXPECT_EQ(AbpInBlock(Block(68), 0).Mask, 0xFFFFFFFFu);
}

TEST_F(HwSettingsTest, BhListsAllFourAbps) {
    Run("BH ABP1 1000 ASID 2A");
    Run("BH ABP2 2000 F 55 FF DW /D INVA");
    const std::string out = Run("BH");
    EXPECT_TRUE(Has(out, "\nABP1/2 Mode = OR\nABP3/4 Mode = OR\n"
                         "ABP Kind    Addr/Mask     ASID    Data/Mask     AccsSz Invert\n"
                         " 1   IE 00001000 00000000  2A -------- --------  -----  None\n"
                         " 2   DW 00002000 0000000F  00 00000055 000000FF  DWORD  ADDR\n"
                         " 3   -- -------- --------  -- -------- --------  -----  ----\n"
                         " 4   -- -------- --------  -- -------- --------  -----  ----\n"))
        << out;
}

TEST_F(HwSettingsTest, ClearAndQueryAnswerOnlyAfterTheFirstRead) {
    std::vector<uint8_t> b(1212);
    Put16(b, 48 + 24, 3);
    ASSERT_EQ(HvxSetDataEx(HvxHandle, 68, b.data(), 1212), 0);
    std::vector<uint8_t> e(326);
    Put16(e, 4, 1);
    ASSERT_EQ(HvxSetDataEx(HvxHandle, 19, e.data(), 326), 0);
    // Nothing read yet: no answer, and no clear reaches the unit.
    EXPECT_EQ(AbpSettings(nullptr, 0xFFFF, SettingsQuery, 2), 0u);
    EXPECT_EQ(EventSettings(nullptr, 0xFFFF, SettingsQuery, 2), 0u);
    EXPECT_EQ(AbpSettings(nullptr, 0xFFFF, SettingsClear, 2), 0u);
    EXPECT_EQ(AbpInBlock(Block(68), 1).Kind, 3);

    Run("BH");
    Run("EV");
    EXPECT_EQ(AbpSettings(nullptr, 0xFFFF, SettingsQuery, 2), 1u);
    EXPECT_EQ(AbpSettings(nullptr, 1, SettingsQuery, 2), 1u);
    EXPECT_EQ(AbpSettings(nullptr, 0, SettingsQuery, 2), 0u);
    EXPECT_EQ(AbpSettings(nullptr, 1, SettingsQuery, 4), 0u);   // only value 2 asks
    EXPECT_EQ(EventSettings(nullptr, 0xFFFF, SettingsQuery, 2), 1u);

    EXPECT_EQ(AbpSettings(nullptr, 1, SettingsClear, 4), 0u);   // other values do nothing
    EXPECT_EQ(AbpInBlock(Block(68), 1).Kind, 3);
    EXPECT_EQ(AbpSettings(nullptr, 1, SettingsClear, 2), 1u);
    EXPECT_EQ(AbpInBlock(Block(68), 1).Kind, 0);
    EXPECT_EQ(AbpSettings(nullptr, 0xFFFF, SettingsQuery, 2), 0u);
    EXPECT_EQ(EventSettings(nullptr, 0xFFFF, SettingsClear, 2), 1u);
    EXPECT_EQ(Get16(Block(19), 4), 0);
    EXPECT_EQ(EventSettings(nullptr, 0xFFFF, SettingsQuery, 2), 0u);
}

TEST_F(HwSettingsTest, EvSetsAndClearsTheSelectedRecordsBits) {
    struct Case {
        const char* Line;
        size_t Offset;   // in block 19
        uint16_t Want;
    } cases[] = {
        {"EV BRK IP1 IP2", 0, 0x0003},
        {"EV BRK !IP1", 0, 0x0002},
        {"EV BRK IR4 AP6 AR3 SEQ EXIN", 2, 0x0008},
        {"EV BRK", 4, 0x0020},
        {"EV BRK", 6, 0x0004},
        {"EV BRK", 8, 1},
        {"EV BRK !SEQ", 8, 0},
        {"EV BRK", 10, 1},
        {"EV QFY AP1 AR1 IP8", 8 * 20 + 4, 0},     // the qualify record has no EVA masks
        {"EV QFY", 8 * 20 + 6, 0},
        {"EV QFY", 8 * 20 + 0, 0x80},
        {"EV QFY SEQ", 8 * 20 + 8, 0},             // nor the SEQ flag
        {"EV TRGP AP2 EXIN", 10 * 20 + 4, 0x02},
        {"EV TRGP", 10 * 20 + 10, 1},
        {"EV IP3", 0, 0x0002},                     // no record selected: nothing changes
        {"EV S2 RLE 12", 322, 2},
        {"EV", 320, 1},
        {"EV", 324, 12},
        {"EV S4 !RLE", 322, 0},
        {"EV", 320, 0},
    };
    for (const Case& c : cases) {
        Run(c.Line);
        EXPECT_EQ(Get16(Block(19), c.Offset), c.Want) << c.Line << " at +" << c.Offset;
    }
}

TEST_F(HwSettingsTest, EvListsEveryRecordAndTheSequencer) {
    Run("EV BRK IP1 IP8 AR2 EXIN");
    const std::string out = Run("EV SECON IR2 S3 7");
    EXPECT_TRUE(Has(out, "\nEvent :\n ﾌﾞﾚｰｸ     IP:1------8 IR:---- AP:------ AR:-2- !SEQ EXIN\n"
                         " SEQ器ｸﾘｱ  IP:-------- IR:---- AP:------ AR:---\n"))
        << out;
    // A record without EVA masks keeps the columns of the others.
    EXPECT_TRUE(Has(out, "\n ｾｸｼｮﾝON   IP:-------- IR:-2--" + std::string(17, ' ') + " !SEQ !EXIN\n")) << out;
    EXPECT_TRUE(Has(out, "\n ﾄﾘｶﾞﾎﾟｲﾝﾄ IP:-------- IR:---- AP:------ AR:--- !SEQ !EXIN"
                         "\nSEQ器 : \n Switch    = SW2-SW4\n PassCount = 7\n Reload    = Disable\n"))
        << out;
}

TEST_F(HwSettingsTest, EpArgumentFormsAndUnusedRecordsCleared) {
    Run("EP IP1 1000 FF LT EXIN ASID 5");
    Run("EP AP2 2000 55 FF WR /W UN");
    Run("EP IP9 3000");      // the unit has 8 EVI points: cleared on write
    Run("EP AP7 4000");      // and 6 EVA points
    const auto b = Block(18);
    const size_t evi = 0, eva = 544 + 34;
    EXPECT_EQ(Get16(b, evi), 1);
    EXPECT_EQ(Get32(b, evi + 2), 0x1000u);
    EXPECT_EQ(Get16(b, evi + 6), 5);
    EXPECT_EQ(Get16(b, evi + 8), 1);
    EXPECT_EQ(Get16(b, evi + 10), 3);            // execution points: any access,
    EXPECT_EQ(Get32(b, evi + 12), 0xFFu);
    EXPECT_EQ(Get32(b, evi + 16), 0xFFFFFFFFu);  // no data compared,
    EXPECT_EQ(Get16(b, evi + 22), 0xFFFF);       // any size
    EXPECT_EQ(Get16(b, evi + 24), 1);
    EXPECT_EQ(Get16(b, eva), 1);
    EXPECT_EQ(Get32(b, eva + 2), 0x2000u);
    EXPECT_EQ(Get16(b, eva + 10), 2);
    EXPECT_EQ(Get32(b, eva + 12), 0x55u);
    EXPECT_EQ(Get32(b, eva + 16), 0xFFu);
    EXPECT_EQ(Get16(b, eva + 20), 1);
    EXPECT_EQ(Get16(b, eva + 22), 2);
    for (size_t at : {size_t{34 * 8}, size_t{544 + 34 * 6}})
        for (size_t i = 0; i < 34; ++i) EXPECT_EQ(b[at + i], 0) << at + i;

    const std::string out = Run("EP !IP1");
    EXPECT_EQ(Get16(Block(18), 0), 0);
    EXPECT_TRUE(Has(out, "\nEVI Address Asid Cmp Exin\n 1  -------- --  ---  -\n 2  -------- --  ---  -\n")) << out;
    EXPECT_TRUE(Has(out, "EVA Address Asid Cmp    Data/Mask     Kind Size DataCmp Exin\n"
                         " 1  -------- --  -- -------- --------  --   --   ---     -\n"
                         " 2  00002000 00  EQ 00000055 000000FF  WR  HWORD UNMATCH D\n"))
        << out;
    Run("EP IP2 1234 GE !ASID");
    EXPECT_TRUE(Has(Run("EP"), "\n 2  00001234 --   GE  D\n"));
}

// The dialog form through a stand-in for the shell's option dialog: OK
// writes through the table's OK item, cancel sends nothing and takes the
// unit's copy back.
bool DialogAccepts;
int FakeDialog(void*, uint16_t resource, uint32_t count, OptionItem* table, SettingsProc proc) {
    EXPECT_EQ(resource, 130);
    AbpSettingsState.Abp[0].Kind = 1;   // the enable box of ABP1
    AbpSettingsState.Abp[0].Address = 0x4000;
    if (!DialogAccepts) return 0;
    for (uint32_t i = 0; i < count; ++i)
        if (table[i].ControlId == OptionOkControl) return proc(nullptr, OptionOkControl, SettingsApply, 0) != 0;
    return 0;
}

TEST_F(HwSettingsTest, DialogFormWritesOnOkOnly) {
    EXPECT_EQ(AbpSettings(nullptr, 0, SettingsDialog, 3), 0u);   // no dialog in this host
    HostHooks.RunOptionDialog = FakeDialog;
    DialogAccepts = false;
    EXPECT_EQ(AbpSettings(nullptr, 0, SettingsDialog, 3), 0u);
    EXPECT_EQ(AbpInBlock(Block(68), 0).Kind, 0);
    EXPECT_EQ(AbpSettingsState.Abp[0].Kind, 0);
    EXPECT_EQ(AbpSettingsState.Abp[0].Address, 0u);
    DialogAccepts = true;
    EXPECT_EQ(AbpSettings(nullptr, 0, SettingsDialog, 3), 1u);
    HostHooks.RunOptionDialog = nullptr;
    EXPECT_EQ(AbpInBlock(Block(68), 0).Kind, 1);
    EXPECT_EQ(AbpInBlock(Block(68), 0).Address, 0x4000u);
}

TEST_F(HwSettingsTest, BreakWindowShowsAndDeletesTheHardwareLines) {
    AddBreakPoint(0x2000, 0, 0);
    Run("BH ABP2 1000 DW");
    Run("EV BRK IP1");
    ASSERT_EQ(BreakWindowLineCount(), 1 + 1 + 6);
    char line[CaptureLimit + 1];
    std::vector<std::string> lines;
    for (int n = 0; n < BreakWindowLineCount(); ++n) {
        FormatBreakWindowLine(line, n);
        lines.push_back(HostPlainText(line));
    }
    EXPECT_EQ(lines[2], " ABP Kind    Addr/Mask     ASID    Data/Mask     AccsSz Invert");
    EXPECT_EQ(lines[3], "  1   -- -------- --------  -- -------- --------  -----  ----");
    EXPECT_EQ(lines[4], "  2   DW 00001000 00000000  00 00000000 00000000  ALL    None");
    EXPECT_EQ(lines[7], " EvtBrk IP:1------- IR:---- AP:------ AR:--- !SEQ !EXIN");

    BreakWindowAction(4);            // toggling an access break changes nothing
    EXPECT_EQ(AbpInBlock(Block(68), 1).Kind, 3);
    BreakWindowAction(0x4000 | 4);   // delete ABP2
    EXPECT_EQ(AbpInBlock(Block(68), 1).Kind, 0);
    BreakWindowAction(1);            // toggle break point 1
    EXPECT_EQ(BreakPointTable.Entries[0].State, BreakDisabled);
    Run("BH ABP1 1000");
    BreakWindowAction(0x8000);       // delete all
    EXPECT_EQ(BreakPointTable.Count, 0);
    EXPECT_EQ(AbpInBlock(Block(68), 0).Kind, 0);
    EXPECT_EQ(Get16(Block(19), 0), 0);
}

TEST_F(HwSettingsTest, AccessBreakStopsTheRunAtTheMatchingStore) {
    // nop; movea 0x55, r0, r6; st.w r6, 0x1000[r0]; nop; nop; br .
    WriteBytes(0x2000, {0x00, 0x00, 0x20, 0x36, 0x55, 0x00, 0x60, 0x37, 0x01, 0x10, 0x00, 0x00, 0x00, 0x00, 0x85,
                        0x05});
    WriteBytes(0x1000, {0, 0, 0, 0});
    ASSERT_EQ(HvxSetReg(HvxHandle, HVX_REG_PC, 0x2000), 0);
    TgtReloadRegisters();
    struct Case {
        const char* Setting;
        bool Stops;
    } cases[] = {
        {"BH ABP1 1000 0 55 FFFFFFFF DW /D", true},
        // A data value without its mask compares the whole value.
        {"BH ABP1 1000 0 55 DW /D", true},
        {"BH ABP1 1000 0 56 DW /D", false},
        // The mask given: only its bits are compared.
        {"BH ABP1 1000 0 56 F0 DW /D", true},
    };
    for (const Case& c : cases) {
        WriteBytes(0x1000, {0, 0, 0, 0});
        ASSERT_EQ(HvxSetReg(HvxHandle, HVX_REG_PC, 0x2000), 0);
        TgtReloadRegisters();
        Run("BH ABP1 0 0 0 0");
        Run(c.Setting);
        const std::string out = Run(c.Stops ? "G" : "G 200E");
        if (c.Stops) EXPECT_EQ(RegPc(), 0x200Au) << c.Setting << "\n" << out;   // stopped after the store
        else EXPECT_EQ(RegPc(), 0x200Eu) << c.Setting << "\n" << out;
        EXPECT_EQ(ReadBytes(0x1000, 1)[0], 0x55) << c.Setting;
    }
}

}  // namespace
