// The CPU environment (ENV) and emulation ROM (ROM) settings against the
// simulated unit: the argument forms as the bytes the unit received, the
// listings on the unit types, and the refused forms.
#include "base/hosthooks.h"
#include "target/envsettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/output.h"
#include "target/hwsettings.h"
#include "tests/target/targetfixture.h"
#include "tests/testmain/typedline.h"

namespace {

// The blocks the unit exchanges hold their numbers low byte first, so these four helpers go byte
// by byte and depend on neither host byte order nor alignment. Bytes 41 00 read as 0x0041. The
// caller keeps the offset inside the block.
uint16_t Get16(const uint8_t* b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }
uint32_t Get32(const uint8_t* b, size_t at) {
    // Each byte is widened before its shift. Left as a promoted int, a top byte of 0x80 or more
    // would be shifted into the sign bit.
    return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
           (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
void Put16(uint8_t* b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Each test types a command line, then reads the block back from the simulated unit, so the checks
// see what was really written and not what the host believes.
class EnvSettingsTest : public TargetTest {
protected:
    void SetUp() override {
        TargetTest::SetUp();
        HostStartCore("");
        // Kind 2 is the type ENV lists as HVX-2000-XS. Kind 1 lists as HVX-1000-XS and 0 as the
        // legacy type; tests for those change it after this setup.
        TargetCaps.TimerKind = 2;
        InitEnvironmentSettings();
    }
    std::string Run(const std::string& line) { return TypedLineOutput(line); }
    static HvxEnvBlock UnitEnv() {
        HvxUnitInfo unit{};
        HvxEnvBlock env{};
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so
        // compile only in void functions. On a failed read the caller gets a zeroed block.
        EXPECT_EQ(HvxGetEnv(HvxHandle, &unit, &env), 0);
        return env;
    }
    static std::vector<uint8_t> Area(uint16_t n) {
        std::vector<uint8_t> b(RomAreaBlockSize);
        // The request and the answer share one buffer: the area number in the first word tells the
        // unit which area to fill in.
        Put16(b.data(), 0, n);
        EXPECT_EQ(HvxGetDataEx(HvxHandle, RomAreaBlockId, b.data(), RomAreaBlockSize), 0);
        return b;
    }
    // Probes: their size codes and flags words; then the host copy read again.
    static void SetProbes(const std::vector<std::pair<uint16_t, uint16_t>>& probes) {
        // The word at 0 is the probe count, size codes start at 36 and flags words at 68. That
        // leaves (68 - 36) / 2 = 16 slots; a 17th size code would land on the first flags word.
        uint8_t b[RomInfoBlockSize] = {};
        Put16(b, 0, static_cast<uint16_t>(probes.size()));
        for (size_t i = 0; i < probes.size(); ++i) {
            Put16(b, 36 + 2 * i, probes[i].first);
            Put16(b, 68 + 2 * i, probes[i].second);
        }
        // A failed ASSERT leaves only this helper, and the calling test carries on.
        ASSERT_EQ(HvxSetDataEx(HvxHandle, RomInfoBlockId, b, RomInfoBlockSize), 0);
        ASSERT_TRUE(InitEnvironmentSettings());
    }
    static void SimCommand(const std::string& text) {
        // The text follows the command byte and is copied with its terminator, so it may be at
        // most HVX_COMMAND_BUFFER_SIZE - 2 characters long.
        uint8_t command[HVX_COMMAND_BUFFER_SIZE] = {HVX_CMD_TEXT};
        std::memcpy(command + 1, text.c_str(), text.size() + 1);
        ASSERT_EQ(HvxCommand(HvxHandle, command, sizeof command), 0) << text;
    }
    static bool Has(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }
};

TEST_F(EnvSettingsTest, EnvArgumentFormsReachTheUnit) {
    struct Case {
        const char* Line;
        uint16_t At, Want;
    } cases[] = {
        {"ENV AUTO", EnvAutoRun, 1},
        {"ENV !AUTO", EnvAutoRun, 0},
        {"ENV VERIFY", EnvVerify, 1},
        {"ENV JTAG5M", EnvJtagClock, 2},
        {"ENV JTAG100K", EnvJtagClock, 7},
        {"ENV JTAG25", EnvJtagClock, 1},
        {"ENV JTAG12", EnvJtagClock, 0},
        {"ENV NMI0 NMI1", EnvNmiMask, 3},
        {"ENV !NMI0", EnvNmiMask, 2},
        {"ENV RESET HLDRQ", EnvReset, 1},
        {"ENV !RESET", EnvReset, 0},
        {"ENV HLDRQ", EnvHldrq, 1},
        {"ENV STOPZ", EnvStopz, 1},
        {"ENV WAITZ", EnvWaitz, 1},
        {"ENV VSB VBRESZ", EnvVsbMask, 5},
        {"ENV CPINIT !VSB", EnvVsbMask, 6},
        // Keywords that stand in the table but change nothing.
        {"ENV COMBO", EnvCombo, 0},
        {"ENV CNMI1", EnvCnmiMask, 0},
    };
    // The rows run in order on one unit and build on each other. NMI0 NMI1 leaves 3, so !NMI0
    // gives 2; VSB VBRESZ leaves 5 (bits 0 and 2), so CPINIT !VSB adds bit 1, drops bit 0 and
    // gives 6. Moving a row can change what later rows must expect.
    for (const Case& c : cases) {
        Run(c.Line);
        EXPECT_EQ(Get16(UnitEnv().bytes, c.At), c.Want) << c.Line;
    }
}

TEST_F(EnvSettingsTest, EnvKeepsTheBytesItDoesNotName) {
    HvxEnvBlock env = UnitEnv();
    // The filler depends on the position, so a byte that was zeroed or moved shows up in the
    // comparison at the end.
    for (size_t i = 0; i < sizeof env.bytes; ++i) env.bytes[i] = static_cast<uint8_t>(0xA0 + i);
    env.bytes[EnvAutoRun] = env.bytes[EnvAutoRun + 1] = 0;
    // This write bypasses the host's settings code and InitEnvironmentSettings is not run again,
    // so the filler survives only if ENV reads the unit's block before changing it.
    ASSERT_EQ(HvxSetEnv(HvxHandle, &env), 0);
    Run("ENV AUTO");
    HvxEnvBlock after = UnitEnv();
    EXPECT_EQ(Get16(after.bytes, EnvAutoRun), 1);
    // Takes back the one intended change, after which the whole block must equal what was set.
    after.bytes[EnvAutoRun] = 0;
    EXPECT_EQ(std::memcmp(after.bytes, env.bytes, sizeof env.bytes), 0);
}

TEST_F(EnvSettingsTest, EnvWithoutArgumentsListsAndWritesNothing) {
    // Drops what setup has logged, so that the next count covers this command alone.
    NewLogLines();
    const std::string out = Run("ENV");
    EXPECT_EQ(Count(NewLogLines(), "HvxSetEnv"), 0);
    EXPECT_TRUE(Has(out, "CPU Settings:\n Auto Run\t= OFF (!AUTO)\n JTAGCLOCK\t= 12.5MHz (JTAG12)\n"
                         " Verify Mode\t= OFF (!VERIFY)\nSignals Mask:\n NMI0\t\t= NO MASK (!NMI0)\n"))
        << out;
    EXPECT_FALSE(Has(out, "CNMI")) << out;
    EXPECT_FALSE(Has(out, "COMBO")) << out;
    EXPECT_TRUE(Has(out, " Unit type\t= HVX-2000-XS\n ROM probe\t= None\n")) << out;

    const std::string changed = Run("ENV AUTO JTAG500K WAITZ");
    EXPECT_TRUE(Has(changed, " Auto Run\t= ON (AUTO)\n JTAGCLOCK\t= 500KHz (JTAG500K)\n")) << changed;
    EXPECT_TRUE(Has(changed, " WAITZ\t\t= MASK   (WAITZ)\n")) << changed;
    // Three keywords make one write of the whole block, and the listing above already shows the
    // new values.
    EXPECT_EQ(Count(NewLogLines(), "HvxSetEnv"), 1);
}

TEST_F(EnvSettingsTest, LegacyUnitSetsOnlyTheFastClocks) {
    TargetCaps.TimerKind = 0;
    struct Case {
        const char* Line;
        uint16_t Want;
    } cases[] = {{"ENV JTAG25", 1}, {"ENV JTAG5M", 1}, {"ENV JTAG100K", 1}, {"ENV JTAG12", 0}, {"ENV JTAG1M", 0}};
    // The order matters here. JTAG25 sets 1, and JTAG5M and JTAG100K leave it there; JTAG12 sets
    // 0, and JTAG1M leaves that. The slower clocks are passed over without an error message.
    for (const Case& c : cases) {
        const std::string out = Run(c.Line);
        EXPECT_EQ(Get16(UnitEnv().bytes, EnvJtagClock), c.Want) << c.Line;
        EXPECT_FALSE(Has(out, "データ指定が誤りです")) << c.Line << out;
    }
    EXPECT_TRUE(Has(Run("ENV"), " Unit type\t= Legacy type\n"));
    TargetCaps.TimerKind = 1;
    Run("ENV JTAG5M");
    // The legacy rows left 0 here, so the 2 shows that this type does take the slower clock.
    EXPECT_EQ(Get16(UnitEnv().bytes, EnvJtagClock), 2);
    EXPECT_TRUE(Has(Run("ENV"), " Unit type\t= HVX-1000-XS\n"));
}

TEST_F(EnvSettingsTest, EnvListsTheProbes) {
    // Size codes 5, 3 and 1 list as 32, 16 and 4 Mbytes. Flags 0 is a normal probe, 0x80 an
    // extended one, and 0x40 on top of that makes it Extend-2K.
    SetProbes({{5, 0}, {3, 0x80}, {1, 0xC0}});
    const std::string out = Run("ENV");
    EXPECT_TRUE(Has(out, "Probe Information:\n Unit type\t= HVX-2000-XS\n EMEM No. EMEM Size  ROM Probe\n"
                         "    1     32Mbytes   Normal\n"
                         "    2     16Mbytes   Extend\n"
                         "    3      4Mbytes   Extend-2K\n"))
        << out;
}

TEST_F(EnvSettingsTest, EnvBadKeywordIsRefusedAndNothingWritten) {
    NewLogLines();
    // The valid AUTO stands first on purpose: a command that wrote keyword by keyword would have
    // set it before reaching the bad one.
    const std::string out = Run("ENV AUTO BOGUS");
    EXPECT_TRUE(Has(out, "データ指定が誤りです")) << out;
    EXPECT_EQ(Count(NewLogLines(), "HvxSetEnv"), 0);
}

TEST_F(EnvSettingsTest, RomArgumentFormsReachTheUnit) {
    struct Case {
        const char* Line;
        uint16_t Area;
        uint32_t Start, Length;
        uint16_t Size, Width, Bus;
    } cases[] = {
        {"ROM 2 100000 80000", 2, 0x100000, 0x80000, 0, 0, 0},
        {"ROM 2 1M ROM16 BUS16 WREN", 2, 0x100000, 0x80000, 1, 0x41, 1},
        {"ROM 2 200000 !WREN 256M BUS64", 2, 0x200000, 0x80000, 9, 1, 3},
        {"ROM 8 0 400000 ROM8 512K BUS32 WREN", 8, 0, 0x400000, 0, 0x40, 2},
        {"ROM 1 10000 20000 128M", 1, 0x10000, 0x20000, 8, 0, 0},
    };
    // Rows for the same area build on each other: area 2 keeps length 0x80000 from the first row
    // on. The size code counts doublings of 512K, so 1M is 1, 128M is 8 and 256M is 9. In the
    // width word ROM16 is 1 and WREN 0x40, together 0x41; !WREN leaves 1.
    for (const Case& c : cases) {
        Run(c.Line);
        const std::vector<uint8_t> b = Area(c.Area);
        EXPECT_EQ(Get32(b.data(), 16), c.Start) << c.Line;
        EXPECT_EQ(Get32(b.data(), 24), c.Length) << c.Line;
        EXPECT_EQ(Get16(b.data(), 28), c.Size) << c.Line;
        EXPECT_EQ(Get16(b.data(), 30), c.Width) << c.Line;
        EXPECT_EQ(Get16(b.data(), 32), c.Bus) << c.Line;
    }
}

TEST_F(EnvSettingsTest, RomKeepsUnnamedBytesAndClearsByte12) {
    std::vector<uint8_t> b(RomAreaBlockSize);
    // Byte 12 starts as 0x3C, so its clearing is visible. The words set below replace filler that
    // would not be valid settings.
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(0x30 + i);
    Put16(b.data(), 0, 3);
    Put32(b.data(), 24, 0x1000);
    Put16(b.data(), 28, 2);
    Put16(b.data(), 30, 0x0041);
    Put16(b.data(), 32, 1);
    ASSERT_EQ(HvxSetDataEx(HvxHandle, RomAreaBlockId, b.data(), RomAreaBlockSize), 0);
    Run("ROM 3 BUS8");
    std::vector<uint8_t> after = Area(3);
    EXPECT_EQ(after[12], 0);
    EXPECT_EQ(Get16(after.data(), 30), 0x0041);   // the write enable folded back
    EXPECT_EQ(Get16(after.data(), 32), 0);
    // Undoes the two expected changes, the cleared byte and the bus code, so that one comparison
    // covers the rest of the block.
    after[12] = b[12];
    Put16(after.data(), 32, 1);
    EXPECT_EQ(after, b);
}

TEST_F(EnvSettingsTest, RomListsTheAreasOfTheProbes) {
    SetProbes({{5, 0}, {5, 0}});
    // The area ends exactly at the top of the address space: FFF00000 + 100000 is 2^32, which no
    // longer fits in 32 bits.
    Run("ROM 2 FFF00000 100000 8M ROM16 BUS32 WREN");
    const std::string out = Run("ROM");
    EXPECT_TRUE(Has(out, "\n No   Addr    Length  Kind  Size    BusSize Write\n"
                         "  1 00000000 00000000  8bit 512Kbit  8bit   Disable\n"
                         "  2 FFF00000 00100000 16bit 8Mbit   32bit   Enable\n"))
        << out;

    // An older unit has one area, taken without a number, and no write enable.
    TargetCaps.TimerKind = 1;
    const std::string older = Run("ROM 4000 2000");
    const std::vector<uint8_t> one = Area(1);
    EXPECT_EQ(Get32(one.data(), 16), 0x4000u);
    EXPECT_EQ(Get32(one.data(), 24), 0x2000u);
    EXPECT_TRUE(Has(older, "\n No   Addr    Length  Kind  Size    BusSize\n"
                           "  1 00004000 00002000  8bit 512Kbit  8bit  \n"))
        << older;
}

TEST_F(EnvSettingsTest, RomRefusesAreasOutsideOneToEight) {
    for (const char* line : {"ROM 9 1000", "ROM 0", "ROM 9"}) {
        // Emptied on every pass, so that a write is charged to the line that caused it.
        NewLogLines();
        const std::string out = Run(line);
        EXPECT_TRUE(Has(out, "データ指定が誤りです")) << line << out;
        EXPECT_EQ(Count(NewLogLines(), "HvxSetDataEx"), 0) << line;
    }
    // An older unit takes every first word as the address of area 1.
    TargetCaps.TimerKind = 0;
    Run("ROM 9");
    EXPECT_EQ(Get32(Area(1).data(), 16), 9u);
}

TEST_F(EnvSettingsTest, LostUnitEndsTheCommandsBeforeAnyOutput) {
    SetProbes({{5, 0}});
    // The probes must be set before this, since SetProbes needs a unit that answers.
    SimCommand("fault lost 0");
    for (const char* line : {"ENV", "ENV AUTO", "ROM", "ROM 1 BUS16"}) {
        const std::string out = Run(line);
        EXPECT_FALSE(Has(out, "CPU Settings")) << line << out;
        EXPECT_FALSE(Has(out, " No   Addr")) << line << out;
    }
    // Called directly, because the typed lines above show only the output and not the return
    // value, which is 0 for a lost unit.
    EXPECT_EQ(CpuEnvironmentSettings(nullptr, 0, SettingsPrint, 0), 0u);
    EXPECT_EQ(EmulationRomSettings(nullptr, 0, SettingsPrint, 0), 0u);
    SimCommand("fault none");
}

// A dialog that picks area 2, checks what it may offer, edits and presses OK
// twice (once per area); the dialog stays open after each OK.
struct DialogScript {
    // Static because the hook takes a plain function, which has no object to keep its notes in.
    // The test empties it before use.
    static inline std::vector<std::string> Notes;
    static const OptionItem* Find(uint32_t count, const OptionItem* table, const char* keyword) {
        for (uint32_t i = 0; i < count; ++i)
            if (table[i].Keyword && std::strcmp(table[i].Keyword, keyword) == 0) return &table[i];
        // The callers below use the result unchecked, so a keyword they name has to be in the
        // table.
        return nullptr;
    }
    static bool Disabled(const OptionItem* item) { return (item->Flags & OptFlagDisabled) != 0; }
    // Takes the place of the host's dialog runner and plays the user: it changes values through
    // the Target pointers and calls the same procedures a real dialog would. Both dialogs come
    // here and are told apart by their resource number.
    static int Run(void*, uint16_t resource, uint32_t count, OptionItem* table, SettingsProc proc) {
        Notes.push_back("resource " + std::to_string(resource) + " items " + std::to_string(count));
        const OptionItem* ok = nullptr;
        for (uint32_t i = 0; i < count; ++i)
            if (table[i].ControlId == OptionOkControl) ok = &table[i];
        if (resource == RomDialogResource) {
            // The value is a zero-based index, so 1 selects area 2. The call also refreshes the
            // disabled flags in the table, so they are read only afterwards.
            proc(nullptr, RomAreaControl, SettingsApply, 1);   // area 2
            Notes.push_back(std::string("area2 bus32 ") + (Disabled(Find(count, table, "BUS32")) ? "off" : "on") +
                            " bus64 " + (Disabled(Find(count, table, "BUS64")) ? "off" : "on") + " wren " +
                            (Disabled(Find(count, table, "WREN")) ? "off" : "on"));
            *static_cast<uint32_t*>(table[2].Target) = 0x8000;   // start
            *static_cast<uint16_t*>(Find(count, table, "WREN")->Target) = 1;
            Notes.push_back("ok " + std::to_string(ok->Proc(nullptr, OptionOkControl, SettingsApply, 0)));
            proc(nullptr, RomAreaControl, SettingsApply, 0);   // area 1
            Notes.push_back(std::string("area1 bus64 ") + (Disabled(Find(count, table, "BUS64")) ? "off" : "on"));
            // Clearing the length check disables the start field and makes the following OK write
            // a length of 0.
            proc(nullptr, RomLengthCheckControl, SettingsApply, 0);
            Notes.push_back(std::string("unchecked start ") + (Disabled(&table[2]) ? "off" : "on"));
            ok->Proc(nullptr, OptionOkControl, SettingsApply, 0);
            return 0;   // cancel: nothing more written
        }
        *static_cast<uint16_t*>(Find(count, table, "AUTO")->Target) = 1;
        // The OK procedure answers nonzero here, which ends this dialog as accepted. The ROM
        // dialog's OK answers 0 and stays open for the next area.
        return ok->Proc(nullptr, OptionOkControl, SettingsApply, 0) ? 1 : 0;
    }
};

TEST_F(EnvSettingsTest, DialogsWriteOnOkAndOfferWhatTheAreaHas) {
    SetProbes({{5, 0}, {5, 0}});
    // Both blocks are read first and only single fields changed, so the other settings go back as
    // they were.
    std::vector<uint8_t> a1 = Area(1), a2 = Area(2);
    Put32(a1.data(), 24, 0x4000);
    Put16(a2.data(), 32, 3);   // a 64-bit bus area 2 cannot have
    Put32(a2.data(), 24, 0x100);
    ASSERT_EQ(HvxSetDataEx(HvxHandle, RomAreaBlockId, a1.data(), RomAreaBlockSize), 0);
    ASSERT_EQ(HvxSetDataEx(HvxHandle, RomAreaBlockId, a2.data(), RomAreaBlockSize), 0);
    // The hook is global. It is put back before the results are compared, and only EXPECT checks
    // stand in between, so a failure cannot leave the script installed for later tests.
    const OptionDialogRunner saved = HostHooks.RunOptionDialog;
    HostHooks.RunOptionDialog = DialogScript::Run;
    DialogScript::Notes.clear();
    EXPECT_EQ(EmulationRomSettings(nullptr, 0, SettingsDialog, 0), 0u);
    EXPECT_EQ(CpuEnvironmentSettings(nullptr, 0, SettingsDialog, 0), 1u);
    HostHooks.RunOptionDialog = saved;
    // The notes fix the order of events as well as the values: area 2 is edited and confirmed
    // before area 1, and the CPU dialog comes last.
    const std::vector<std::string> want = {"resource 137 items 22", "area2 bus32 off bus64 off wren on", "ok 0",
                                           "area1 bus64 on",        "unchecked start off",
                                           "resource 134 items 25"};
    EXPECT_EQ(DialogScript::Notes, want);
    const std::vector<uint8_t> w2 = Area(2), w1 = Area(1);
    EXPECT_EQ(Get32(w2.data(), 16), 0x8000u);
    EXPECT_EQ(Get32(w2.data(), 24), 0x100u);
    // Only WREN was switched on, over an 8-bit ROM, hence 0x40 alone.
    EXPECT_EQ(Get16(w2.data(), 30), 0x40);
    EXPECT_EQ(Get16(w2.data(), 32), 3);        // the mark never reaches the unit
    EXPECT_EQ(Get32(w1.data(), 24), 0u);       // unchecked: no length
    EXPECT_EQ(Get16(UnitEnv().bytes, EnvAutoRun), 1);
    // After the dialog, the command is not restricted by it.
    Run("ROM 2 BUS64");
    EXPECT_EQ(Get16(Area(2).data(), 32), 3);
    // Area 2 already held 3, so it is this change to 2 that shows a choice disabled in the dialog
    // still works when typed.
    Run("ROM 2 BUS32");
    EXPECT_EQ(Get16(Area(2).data(), 32), 2);
}

}  // namespace
