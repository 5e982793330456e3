// The trace display and the trace settings against the simulated unit: a
// short program runs with the trace on, then TD lists its fetches and data
// accesses; TRG, TRC and TENV edit the blocks the unit receives.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "base/output.h"
#include "base/report.h"
#include "base/textscreen.h"
#include "hostlib/corehost.h"
#include "platform/emulator/hvx.h"
#include "proginfo/symbols.h"
#include "target/calllayer.h"
#include "target/registers.h"
#include "target/runcontrol.h"
#include "target/targetinit.h"
#include "target/tracedisplay.h"
#include "target/tracesettings.h"
#include "tests/core/dwarfprogram.h"
#include "tests/core/workdir.h"
#include "tests/testmain/typedline.h"
#include <memory>

namespace {

constexpr uint32_t ProgramAddress = 0x2000;
// movea 0x5A, r0, r10; st.b r10, 0x3000[r0]; ld.b 0x3000[r0], r11; br .
const std::vector<uint8_t> Program = {0x20, 0x56, 0x5A, 0x00, 0x40, 0x57, 0x00, 0x30,
                                      0x00, 0x5F, 0x00, 0x30, 0x85, 0x05};

size_t CountOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A settings command, the block 17 field it must leave (offset, size in
// bytes, value) and a text its listing must show (none: not checked).
struct SettingsCase {
    const char* command;
    int offset, size;
    uint32_t expected;
    const char* listed;
};

class TraceDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fresh connection is a fresh unit: the trace conditions and the
        // other settings blocks an earlier test set are gone with the old one.
        TgtClose();
        HostStartCore("");
        ASSERT_TRUE(CoreWaitsForInput());
        HistoryRecord.Flags = 2;
        HvxTrace(HvxHandle, 0);
        ASSERT_EQ(HvxInit(HvxHandle), 0);   // an empty trace
        HvxMemDesc d{1, 0, ProgramAddress};
        ASSERT_EQ(HvxWriteMemory(HvxHandle, &d, static_cast<uint32_t>(Program.size()), Program.data()), 0);
        ASSERT_EQ(HvxSetReg(HvxHandle, HVX_REG_PC, ProgramAddress), 0);
    }
    void TearDown() override {
        HostShutdown();
        HistoryRecord.Flags = 2;
    }
    std::string Run(const std::string& line) { return TypedLineOutput(line); }
    // Runs the program's first `steps` instructions with the trace on.
    void Trace(int steps) {
        Run("TG");
        for (int i = 0; i < steps; ++i) ASSERT_EQ(HvxStep(HvxHandle), HVX_STEPPED);
    }
    static std::vector<uint8_t> Block(uint32_t id) {
        std::vector<uint8_t> b(id == TraceSetupBlockId ? TraceSetupBlockSize : TraceAddressBlockSize);
        EXPECT_EQ(HvxGetDataEx(HvxHandle, id, b.data(), 0), 0);
        return b;
    }
    static uint32_t U16(const std::vector<uint8_t>& b, int at) { return b[at] | b[at + 1] << 8; }
    static uint32_t U32(const std::vector<uint8_t>& b, int at) { return U16(b, at) | U16(b, at + 2) << 16; }
    static std::string Message(uint16_t n) { return HostPlainText(LoadMessageString(n)); }
    void ExpectSetting(const SettingsCase& c) {
        const std::string out = Run(c.command);
        const std::vector<uint8_t> b = Block(TraceSetupBlockId);
        EXPECT_EQ(c.size == 2 ? U16(b, c.offset) : U32(b, c.offset), c.expected) << c.command;
        if (c.listed) { EXPECT_NE(out.find(c.listed), std::string::npos) << c.command << out; }
    }
};

TEST_F(TraceDisplayTest, TdListsTracedFetchesAndDataAccesses) {
    Trace(4);
    const std::string range = Run("TD");
    EXPECT_NE(range.find("Trace Data  = -3 to 0"), std::string::npos) << range;
    const std::string list = Run("L -3,0");
    EXPECT_NE(list.find("Cycle ID:Address   Data/Code  Instruction"), std::string::npos) << list;
    EXPECT_NE(list.find("     -3    00002000  5620005A   MOVEA   5A,r0,r10"), std::string::npos) << list;
    EXPECT_NE(list.find("     -2    00002004  57403000   ST.B    r10,3000[r0]"), std::string::npos) << list;
    // The store's address and data: one byte, written by a byte access.
    EXPECT_NE(list.find("--003000  ------5A ( 8)                      0000 WRT"), std::string::npos) << list;
    EXPECT_NE(list.find("00002008  5F003000   LD.B    3000[r0],r11"), std::string::npos) << list;
    EXPECT_NE(list.find("--003000  ------5A ( 8)                      0000 RD"), std::string::npos) << list;
    EXPECT_NE(list.find("      0    0000200C  0585"), std::string::npos) << list;
    EXPECT_NE(list.find("time= "), std::string::npos) << list;
    // The raw bytes of a frame, nibbles swapped.
    const std::string raw = Run("D -3,-3");
    EXPECT_NE(raw.find("     -3  16 02 65 A5 00"), std::string::npos) << raw;
    EXPECT_EQ(raw.find("     -2"), std::string::npos) << raw;
    // A range outside the trace is refused and TD stays.
    const std::string bad = Run("L -9,0");
    EXPECT_NE(bad.find(Message(0)), std::string::npos) << bad;
    EXPECT_EQ(Run("Q").find('*'), std::string::npos);
}

TEST_F(TraceDisplayTest, TdPagesThroughEveryLineOnce) {
    Trace(4);
    Run("TD");
    std::string pages;
    // Enter continues where the last page stopped, also inside a frame.
    for (int i = 0; i < 8; ++i) pages += Run("");
    Run("Q");
    for (const char* text : {"MOVEA", "ST.B", "LD.B", " WRT", " RD", "BR"})
        EXPECT_EQ(CountOf(pages, text), 1u) << text << "\n" << pages;
    EXPECT_EQ(CountOf(pages, "time= "), 6u) << pages;
    EXPECT_EQ(CountOf(pages, "Cycle ID:"), 1u) << pages;
}

TEST_F(TraceDisplayTest, FetchesOfAProgramShowTheirSymbolAndSourceLine) {
    ScopedWorkDir work("delvaro_trace_");
    CopyDwarfProgram(work.Dir);
    Run("L " + (work.Dir / "dwarf_classic.elf").string());
    uint32_t main = 0;
    ASSERT_TRUE(GetSymbolValue("main", main));
    ASSERT_EQ(HvxSetReg(HvxHandle, HVX_REG_PC, main), 0);
    Trace(3);
    Run("TD");
    const std::string list = Run("L -2,0");
    Run("Q");
    // The label and the source line stand above the frame's own line.
    const size_t label = list.find("\n_main:\nDWTYPES.C:");
    ASSERT_NE(label, std::string::npos) << list;
    EXPECT_NE(list.find("\n     -2    ", label), std::string::npos) << list;
}

TEST_F(TraceDisplayTest, TdKeysMoveThroughTheTrace) {
    Trace(4);
    Run("TD");
    struct Case {
        const char* key;
        std::string shown;     // must appear
        const char* notShown;  // must not appear (null: not checked)
    };
    const Case cases[] = {
        {"N -1", "     -1    00002008", "     -2    "},
        {"n 5", Message(0), nullptr},
        {"B", "     -3    00002000", nullptr},
        {"T", "Trace Data  = -3 to 0", nullptr},
        {"L -3,-3", "MOVEA", "time= "},
        {"T", "Trace Data  = -3 to 0", nullptr},
        {"L -3,-3", "time= ", nullptr},
        {"X", Message(34), nullptr},
    };
    for (const Case& c : cases) {
        const std::string out = Run(c.key);
        EXPECT_NE(out.find(c.shown), std::string::npos) << c.key << out;
        if (c.notShown) { EXPECT_EQ(out.find(c.notShown), std::string::npos) << c.key << out; }
        EXPECT_NE(out.rfind("\n*"), std::string::npos) << c.key << out;   // still in TD
    }
    EXPECT_EQ(Run(".").find('*'), std::string::npos);
}

TEST_F(TraceDisplayTest, TdOnAnEmptyTraceReportsAndLeaves) {
    Trace(0);
    const std::string out = Run("TD");
    EXPECT_NE(out.find(Message(65)), std::string::npos) << out;
    EXPECT_EQ(out.find('*'), std::string::npos) << out;
    EXPECT_NE(Run("TS").find('>'), std::string::npos);
}

TEST_F(TraceDisplayTest, DisabledTraceFunctionsOnlyReport) {
    Trace(2);
    HistoryRecord.Flags = 2 | HistTraceOff;
    for (const char* command : {"TD", "TRG 1000", "TS", "TG"}) {
        const std::string out = Run(command);
        EXPECT_NE(out.find(Message(34)), std::string::npos) << command << out;
        EXPECT_EQ(out.find('*'), std::string::npos) << command << out;
    }
    EXPECT_EQ(U16(Block(TraceAddressBlockId), 0), 0u);
    HistoryRecordRec record{};
    record.Flags = HistTraceOff;
    record.LastFrame = record.FirstFrame = record.LastIndex = 7;
    EXPECT_EQ(SetupHistoryRecord(&record), 1);
    EXPECT_EQ(record.LastFrame | record.FirstFrame | record.LastIndex, 0);
}

TEST_F(TraceDisplayTest, HistoryRecordFormatsOneFrameAtATime) {
    Trace(4);
    HistoryRecordRec record{};
    record.Flags = 2;
    ASSERT_EQ(SetupHistoryRecord(&record), 3 + 64);
    EXPECT_EQ(record.FirstFrame, -3);
    std::vector<uint16_t> cache(4, 0xFFFF);
    // Without the cache only the heading.
    FormatHistoryFrame(&record);
    EXPECT_EQ(record.LineCount, 1);
    EXPECT_STREQ(record.Text, TraceHeadingDecoded);
    record.LineCache = &cache;
    record.Index = 1;   // the store: its fetch, its time, the write and its time
    FormatHistoryFrame(&record);
    EXPECT_EQ(record.Index, 1);
    EXPECT_EQ(record.LineCount, 4);
    EXPECT_EQ(cache[1], 4);
    const char* second = record.Text + std::strlen(record.Text) + 1;
    const char* third = second + std::strlen(second) + 1;
    EXPECT_NE(std::string(record.Text).find("ST.B"), std::string::npos) << record.Text;
    EXPECT_NE(std::string(third).find("------5A ( 8)"), std::string::npos) << third;
}

TEST(TraceTextTest, FrameLinesAndTimes) {
    struct Case {
        uint32_t type, cycle, sizeState, widthSource, data;
        uint16_t channel;
        const char* expected;
    };
    const Case cases[] = {
        {TfJmpds, 0, 7, 5, 0, 0, ":JARL->Bcnd"},
        {TfJmpd, 0, 20, 0, 0, 0, "JMPD  :->???"},
        {TfJmps, 0, 3, 0, 0, 0, "JMPS  :JMP->"},
        {TfJmps, 0, 3, 0, 0, 2, "JMPSS :JMP->"},
        {TfWrite, 0, 1, 1, 0x5A, 0, "--------  ------5A ( 8)"},
        {TfRead, 0, 2, 2, 0x1234, 3, "----1234 (16)                      0000 RD    :DTRC#4"},
        {TfSubWrite, 0, 3, 4, 0xABCDEF, 0, "--ABCDEF (32)"},
        {TfWrite, 4, 4, 7, 0x12345678, 0xFF, "--345642  12345678 (--)"},
        {TfTrgst, 1, 1, 0, 0, 0, "------42 "},
        {TfTrgst, 0, 1, 0, 0, 0, "TRGST :SSW OFF"},
        {25, 0, 0, 0, 0, 0, "----  "},
    };
    for (const Case& c : cases) {
        HvxTraceFrame f{};
        f.frameType = static_cast<uint16_t>(c.type);
        f.cycleKind = static_cast<uint16_t>(c.cycle);
        f.dataSize = static_cast<uint16_t>(c.sizeState);
        f.width = static_cast<uint16_t>(c.widthSource);
        f.data = c.data;
        f.address = 0x12345642;
        f.dataChannel = c.channel;
        f.timeLow = f.timeHigh = 0xFFFFFFFF;
        TraceFrameRec rec;
        DecodeTraceFrame(f, &rec);
        char text[CaptureLimit + 1];
        BeginCapture(text);
        FormatTraceFrame(rec, "", 0);
        text[EndCapture()] = 0;
        EXPECT_NE(std::string(text).find(c.expected), std::string::npos) << c.expected << " in " << text;
    }
    char time[48];
    FormatTraceTime(static_cast<uint32_t>(12345678901ull), static_cast<uint32_t>(12345678901ull >> 32), time);
    EXPECT_STREQ(time, "001,234,567,890.1us");
    FormatTraceTime(0xFFFFFFFF, 0xFF, time);
    EXPECT_STREQ(time, "109,951,162,777.5us");
}

// A fetch whose disassembly names a symbol: the name's highlight marks take
// no column, so the status bits stay in column 56 and the disassembly is cut
// at 24 columns of text.
TEST(TraceTextTest, HighlightMarksOfASymbolTakeNoColumn) {
    HvxTraceFrame f{};
    f.frameType = TfOpcode;
    f.cycleKind = 5;
    f.address = 0x100;
    f.status = 0xA;
    f.timeLow = f.timeHigh = 0xFFFFFFFF;
    TraceFrameRec rec;
    DecodeTraceFrame(f, &rec);
    const struct {
        std::string Disassembly;
        std::string Shown;   // the disassembly as it stands in the line, marks left out
    } cases[] = {
        {"jarl \xFF_main\xFE, lp", "jarl _main, lp"},
        {"jarl \xFF_a_rather_long_function_name\xFE, lp", "jarl _a_rather_long_func"},
        {"jarl 0x12345678, lp", "jarl 0x12345678, lp"},
    };
    for (const auto& c : cases) {
        char text[CaptureLimit + 1];
        BeginCapture(text);
        FormatTraceFrame(rec, c.Disassembly.c_str(), 0);
        text[EndCapture()] = 0;
        std::string plain;
        for (const char* p = text; *p; ++p)
            if (static_cast<unsigned char>(*p) < 0xFE) plain += *p;
        EXPECT_NE(plain.find(c.Shown), std::string::npos) << plain;
        EXPECT_EQ(plain.find("1010 OPCODE"), 56u) << plain;
    }
}

TEST(TraceTextTest, UInt64DivModMatchesNativeDivision) {
    const uint64_t values[][2] = {{12345678901ull, 10000000}, {~0ull, 3}, {~0ull, ~0ull}, {5, 7},
                                  {0x8000000000000000ull, 0x8000000000000001ull}, {1ull << 40, 1}};
    for (const auto& v : values) {
        UInt64Pair q, r;
        UInt64DivMod({static_cast<uint32_t>(v[0]), static_cast<uint32_t>(v[0] >> 32)},
                     {static_cast<uint32_t>(v[1]), static_cast<uint32_t>(v[1] >> 32)}, &q, &r);
        EXPECT_EQ((uint64_t{q.High} << 32 | q.Low), v[0] / v[1]) << v[0] << "/" << v[1];
        EXPECT_EQ((uint64_t{r.High} << 32 | r.Low), v[0] % v[1]) << v[0] << "%" << v[1];
    }
}

// ------------------------------------------------------------------ settings

TEST_F(TraceDisplayTest, TrgSetsTheTraceAddress) {
    std::string out = Run("TRG 1000,FFFF ASID 5");
    std::vector<uint8_t> b = Block(TraceAddressBlockId);
    EXPECT_EQ(U16(b, 0), 1u);
    EXPECT_EQ(U16(b, 2), 5u);
    EXPECT_EQ(U32(b, 4), 0x1000u);
    EXPECT_EQ(U32(b, 8), 0xFFFFu);
    EXPECT_NE(out.find("TrgAddress = 05 00001000 --------"), std::string::npos) << out;
    EXPECT_EQ(out.find("ﾃﾞｰﾀ"), std::string::npos);
    out = Run("TRG !TRG");
    EXPECT_EQ(U16(Block(TraceAddressBlockId), 0), 0u);
    EXPECT_NE(out.find("TrgAddress = -- -------- --------"), std::string::npos) << out;
    out = Run("TRG TRG 2000 !ASID");
    EXPECT_NE(out.find("TrgAddress = -- 00002000 --------"), std::string::npos) << out;
}

TEST_F(TraceDisplayTest, TrcEditsTheConditions) {
    const SettingsCase cases[] = {
        {"TRC STSALL", 108, 4, 0x3FFF, "  ALL\n"},
        {"TRC !STSALL INT JMP", 108, 4, 0x9, "  INT,JMP\n"},
        {"TRC OPCODE STSALL", 108, 4, 0x7FFF, "  ALL,OPCODE\n"},
        {"TRC SADDR 1000 ASID 5", 64, 4, 0x1000, " Address      = 05 00001000\n SectionON"},
        {"TRC SADDR 1000 ASID 5", 62, 2, 5, nullptr},
        {"TRC SADDR 1000", 144, 2, 1, nullptr},
        {"TRC !SADDR", 60, 2, 0, "Start condition:\n Force Start  = Disable\n Address      = Disable"},
        {"TRC EADDR 2000 !ASID", 76, 4, 0x2000, "Stop condition:\n Address      = -- 00002000"},
        {"TRC FORCE", 58, 2, 1, " Force Start  = Enable"},
        {"TRC S_SEC", 144, 2, 2, " SectionON    = Enable"},
        {"TRC S_QLY", 148, 2, 1, " Qualify(out) = Enable"},
        {"TRC DTALL", 124, 4, 0x70000000, "Data Trace condition:\n  DTALL"},
        {"TRC !DTALL", 124, 4, 0, nullptr},
    };
    Run("TRC !FORCE !SADDR !EADDR !S_SEC !S_QLY !OPCODE");
    for (const SettingsCase& c : cases) ExpectSetting(c);
    // A word that is no keyword: error 1, nothing written.
    const std::vector<uint8_t> before = Block(TraceSetupBlockId);
    EXPECT_NE(Run("TRC FORCE BOGUS").find(Message(1)), std::string::npos);
    EXPECT_EQ(Block(TraceSetupBlockId), before);
}

TEST_F(TraceDisplayTest, TenvEditsTheEnvironment) {
    const SettingsCase cases[] = {
        {"TENV COUNT 100", 4, 4, 100, " Delay Count   = 100"},
        {"TENV !REAL", 0, 2, 1, " Trace Mode    = No Real time"},
        {"TENV REAL", 0, 2, 0, " Trace Mode    = Real time"},
        {"TENV NONBR MAX 12", 20, 2, 12, " Non-Branch    = max 12"},
        {"TENV !NONBR", 18, 2, 0, " Non-Branch    = None"},
        {"TENV DELAY SUSPEND 3 RESUME 4", 2, 2, 1, " Suspend level = 3\n Resume level  = 4"},
        {"TENV SSAND", 12, 2, 1, "Section AND Qualify"},
        {"TENV SS_ST_ON QS_ST_ON", 26, 2, 3, "Force start Qualify Sub Switch   = ON"},
        {"TENV SS_ONDLY", 28, 2, 2, "turn ON delay = Delay"},
        {"TENV NEGA TCLK4", 140, 2, 2, " Trace clock   = 1/4"},
        {"TENV TDW16", 34, 2, 2, " Trace width   = 16bit"},
        {"TENV ONCE PHOLD", 14, 2, 1, " Trigger trace = Once"},
    };
    for (const SettingsCase& c : cases) ExpectSetting(c);
    // On a chip with a fixed trace width the width keywords are refused.
    for (uint16_t chip : {84, 85, 114}) {
        TargetCaps.ChipCode = chip;
        EXPECT_NE(Run("TENV TDW4").find(Message(1)), std::string::npos) << chip;
        EXPECT_EQ(U16(Block(TraceSetupBlockId), 34), 2u) << chip;
    }
}

}  // namespace

namespace {

// The history window's heading as the trace display formats it.
std::string HistoryHeading() {
    HistoryRecordRec record{};
    record.Flags = 2;
    SetupHistoryRecord(&record);
    FormatHistoryFrame(&record);
    return record.Text;
}

// Every run records the trace, a go to an address and a step as a free go
// does; after RESET the trace is named an earlier run's until a run records,
// and after a load the old program's frames stay out of the new program's
// trace.
TEST_F(TraceDisplayTest, EveryRunRecordsAndAnEarlierRunsTraceIsNamed) {
    struct Step {
        const char* What;
        const char* Line;       // typed; null: a load
        const char* Range;      // what TD says afterwards
        bool EarlierRun;        // the heading names the trace an earlier run's
    } steps[] = {
        {"a go to an address", "G 2008", "Trace Data  = -1 to 0", false},
        {"a step after TD read the trace", "T", "Trace Data  = -2 to 0", false},
        {"RESET", "RESET", "Trace Data  = -2 to 0", true},
        {"a run after RESET joins the trace", "G =2000,2008", "Trace Data  = -4 to 0", false},
        {"a load", nullptr, "Trace Data  = -4 to 0", true},
        {"the new program's run", "G =2000,2008", "Trace Data  = -1 to 0", false},
    };
    for (const Step& s : steps) {
        if (s.Line) Run(s.Line);
        else MarkTraceOfEarlierRun(true);
        const std::string range = Run("TD");
        Run("Q");
        EXPECT_NE(range.find(s.Range), std::string::npos) << s.What << "\n" << range;
        const std::string heading = HistoryHeading();
        EXPECT_EQ(heading.rfind(TraceHeadingDecoded, 0), 0u) << s.What << "\n" << heading;
        EXPECT_EQ(heading.size() > std::strlen(TraceHeadingDecoded), s.EarlierRun) << s.What << "\n" << heading;
    }
}

}  // namespace

namespace {

// A frame of a TD listing: its number, fetch address and code bytes.
struct ListedFrame {
    int32_t Number;
    uint32_t Address;
    uint32_t Length;
    std::string Text;
};
std::vector<ListedFrame> ListedFrames(const std::string& listing) {
    std::vector<ListedFrame> frames;
    const std::regex line("\\n *(-?[0-9]+)[ *]   ([0-9A-F]{8})  ([0-9A-F]{4,8}) +([^\\n]*)");
    for (auto it = std::sregex_iterator(listing.begin(), listing.end(), line); it != std::sregex_iterator(); ++it)
        frames.push_back({std::stoi((*it)[1]), static_cast<uint32_t>(std::stoul((*it)[2], nullptr, 16)),
                          static_cast<uint32_t>((*it)[3].length() / 2), (*it)[4]});
    return frames;
}

// Every instruction a step runs is recorded, whether or not the trace was
// read between the steps: single steps one after another, a source-level
// step over a line and one over a call. After each the new frames begin at
// the step's first instruction and the newest frame is the last one run.
TEST(TraceOfSteps, EveryInstructionAStepRunsIsRecorded) {
    HostStartCore("-XG");
    ASSERT_TRUE(CoreWaitsForInput());
    const std::string sample = std::string(FIXTURE_DIR) + "/../../../examples/SAMPLE.ELF";
    ASSERT_NE(TypedLineOutput("L " + sample).find("Complete"), std::string::npos);
    TypedLineOutput("G main");
    auto firstFrame = [] {
        std::smatch m;
        const std::string out = TypedLineOutput("TD");
        TypedLineOutput("Q");
        return std::regex_search(out, m, std::regex("Trace Data  = (-?[0-9]+) to 0")) ? std::stoi(m[1]) : 1;
    };
    struct Case {
        const char* What;
        std::vector<const char*> Lines;
        int32_t Added;        // frames the lines add (0: at least MoreThan)
        int32_t MoreThan;
        const char* Last;     // the newest frame's instruction (null: the one before the PC)
    } cases[] = {
        {"three instruction steps", {"T", "T", "T"}, 3, 0, nullptr},
        {"a source step over a line", {"V", "P"}, 0, 1, nullptr},
        {"a source step over a call", {"P", "P"}, 0, 100, "JMP     [r31]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const int32_t before = firstFrame();
        ASSERT_LE(before, 0);
        const uint32_t startPc = RegPc();
        for (const char* l : c.Lines) TypedLineOutput(l);
        const int32_t added = before - firstFrame();
        if (c.Added) EXPECT_EQ(added, c.Added);
        else EXPECT_GT(added, c.MoreThan);
        ASSERT_GT(added, 0);
        const std::string first = std::to_string(1 - added);
        std::string listing = TypedLineOutput("TD");
        listing += TypedLineOutput("L " + first + "," + first);
        listing += TypedLineOutput("L 0,0");
        TypedLineOutput("Q");
        const std::vector<ListedFrame> frames = ListedFrames(listing);
        ASSERT_EQ(frames.size(), 2u) << listing;
        EXPECT_EQ(frames[0].Address, startPc);
        EXPECT_EQ(frames[1].Number, 0);
        if (c.Last) EXPECT_EQ(frames[1].Text.rfind(c.Last, 0), 0u) << frames[1].Text;
        else EXPECT_EQ(frames[1].Address + frames[1].Length, RegPc()) << frames[1].Text;
    }
    TypedLineOutput("BC *");
    HostShutdown();
    TargetRunState = TargetIdle;
}

}  // namespace
