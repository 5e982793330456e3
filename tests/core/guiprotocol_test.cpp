// The protocol between the core and the user-interface side: services run in
// the core by windows, events dispatched by the key reader, the exit event,
// the command text buffer and the accessible ranges.
#include <gtest/gtest.h>

#include <string>

#include "base/coroutine.h"
#include "base/report.h"
#include "base/textscreen.h"
#include "core/argparse.h"
#include "core/codeview.h"
#include "core/guiprotocol.h"
#include "core/keyboard.h"
#include "core/lineeditor.h"
#include "hostlib/corehost.h"
#include "target/targetinit.h"

namespace {

class GuiProtocolTest : public ::testing::Test {
protected:
    // Tests put their own functions into the global ServiceCalls; this copy keeps them from
    // leaking into the next test.
    ServiceCallsRec savedCalls{};
    // The global state is reset before the core starts, because the core already runs up to its
    // first wait for input inside HostStartCore.
    void SetUp() override {
        savedCalls = ServiceCalls;
        ResetKeyboardState();
        ResetLineEditorState();
        CodeViewMode = 1;
        AccessibleRangeMap = AccessibleRangeMapRec{};
        HostStartCore("");
        ASSERT_TRUE(CoreWaitsForInput());
    }
    // The core is shut down first, so that the tables are not exchanged under a running one.
    void TearDown() override {
        HostShutdown();
        ServiceCalls = savedCalls;
        CodeViewMode = 1;
        AccessibleRangeMap = AccessibleRangeMapRec{};
        ResetKeyboardState();
    }
    // The core still reads and runs lines.
    void ExpectCoreUsable() {
        // Without this, an error message from an earlier line would satisfy the search below.
        CoreHost.CommandOutput.clear();
        // JJ is no command, so its error message proves that the line was read, run and answered.
        EXPECT_TRUE(HostTypeLine("JJ"));
        EXPECT_NE(HostCommandOutput().find("コマンド エラー"), std::string::npos);
        EXPECT_TRUE(CoreWaitsForInput());
    }
};

// Status words of kind 0 (message n) and kind 1 (status string code).
constexpr uint16_t MessageWord(int n) { return static_cast<uint16_t>(n + 1); }
// The high bit tells this kind from a message: status string 4 gives 0x8000 + 4 + 21 = 0x8019,
// while message 5 gives 6.
constexpr uint16_t StatusStringWord(int code) { return static_cast<uint16_t>(0x8000 + code + 21); }

TEST_F(GuiProtocolTest, ServicesReturnTheirResultAndPostTheirErrors) {
    ServiceCalls.ShowCodeAtPc = [] { AbortCommand(5); };   // a service abandoned half-way
    struct Case {
        const char* What;
        const char* Text;
        int Service;
        int SourceMode;
        int Result;
        uint16_t Status;   // status word posted, 0 none
    } cases[] = {
        {"address and value", "100,20", SvcAddressValue, 0, 0, 0},
        {"address alone", "FFE0", SvcAddressValue, 0, 0, 0},
        {"bad address", "xyz", SvcAddressValue, 0, 1, MessageWord(0)},
        {"line in source mode", "12a", SvcCodeLine, 1, 1, MessageWord(1)},
        {"address in no accessible range", "100", SvcCodeLine, 0, 1, MessageWord(108)},
        {"memory data that is no value list", "xyz", SvcMemoryEdit, 0, 1, MessageWord(1)},
        {"no memory data: nothing written", "", SvcMemoryEdit, 0, 0, 0},
        {"a hardware break through its command", "ABP1 100", SvcHardwareBreak, 0, 0, 0},
        // The abort's error travels in the event block's field (CoreErrorCode).
        {"an abort inside the bracket", "", SvcCodeAtPc, 0, 1, MessageWord(5)},
        {"nothing to do", "", 6, 0, 0, 0},
        {"errors of loading the break points are dropped", "", SvcLoadBreaks, 0, 0, 0},
    };
    // The single pair leaves 0x100 outside, which the row for message 108 (status word 109) needs.
    AccessibleRangeMap.Pairs[0] = {0x1000, 0x1FFF};
    for (const Case& c : cases) {
        CodeViewMode = c.SourceMode ? 2 : 1;
        StatusWord = 0;
        ArgParseState.ErrorFlag = 0;
        // Services parse numbers through the shared ArgParseState, so the radix is compared
        // afterwards: a service must leave it as the command line had it.
        const uint16_t radix = ArgParseState.Radix;
        EXPECT_EQ(RunCoreService(c.Text, c.Service), c.Result) << c.What;
        EXPECT_EQ(StatusWord, c.Status) << c.What;
        // The error has moved into StatusWord by now; a code left here would be taken for an error
        // of the next command.
        EXPECT_EQ(CoreErrorCode, 0) << c.What;
        EXPECT_EQ(ArgParseState.ErrorFlag, 0) << c.What;
        EXPECT_EQ(ArgParseState.Radix, radix) << c.What;
        EXPECT_EQ(GuiInputEvent.ServiceRunning, 0u) << c.What;
        StatusWord = 0;
        CodeViewMode = 1;
        ExpectCoreUsable();
    }
    // The two numbers are read differently: "100" as hexadecimal, giving 0x100, and "20" as
    // decimal, giving 20.
    EXPECT_EQ(RunCoreService("100,20", SvcAddressValue), 0);
    EXPECT_EQ(GuiRequest.Arg0, 0x100u);
    EXPECT_EQ(GuiRequest.Arg1, 20u);
}

TEST_F(GuiProtocolTest, ARequestLeftByAServiceIsDroppedAndReported) {
    // The service succeeds but leaves a request code behind. The result stays 0, the code is
    // cleared, and status string 8 (0x801D) reports it.
    ServiceCalls.ShowCodeAtPc = [] { GuiRequest.Code = ReqRefresh; };
    GuiRequest.Code = 0;
    StatusWord = 0;
    EXPECT_EQ(RunCoreService("", SvcCodeAtPc), 0);
    EXPECT_EQ(GuiRequest.Code, 0);
    EXPECT_EQ(StatusWord, StatusStringWord(8));
    StatusWord = 0;
}

TEST_F(GuiProtocolTest, ScrollEventsYieldTwiceOtherEventsNot) {
    struct Case {
        uint16_t Code;
        uint32_t Resumes;   // resumptions until the core waits again
        bool Exact;         // a view that moves also posts its thumb
    } cases[] = {
        {EvThumbTracking, 3, true}, {EvPageDown, 3, false}, {EvLineUp, 3, false},
        {0x800A, 1, true}, {0x8012, 1, true}, {EvModuleList, 1, true},
    };
    // Three resumptions are the event itself plus two yields; one means that the event ran through
    // without yielding. Rows that are not exact give a lower bound only.
    for (const Case& c : cases) {
        EXPECT_TRUE(HostKey(c.Code));
        if (c.Exact)
            EXPECT_EQ(CoreHost.Resumes, c.Resumes) << std::hex << c.Code;
        else
            EXPECT_GE(CoreHost.Resumes, c.Resumes) << std::hex << c.Code;
        EXPECT_EQ(GuiInputEvent.KeyCode, 0) << std::hex << c.Code;
    }
    ExpectCoreUsable();
}

TEST_F(GuiProtocolTest, EventsReachTheirUnits) {
    // These are static so that the lambdas below can use them without a capture.
    static std::string inspected, watched;
    static uint16_t keyWhileInspecting;
    // The inspect keeps its event code while it runs: the window side tells
    // its own inspect command by it.
    ServiceCalls.InspectExpression = [](const char* text) {
        inspected = text;
        keyWhileInspecting = GuiInputEvent.KeyCode;
    };
    ServiceCalls.AddWatch = [](const char* text, int mode) {
        watched = text;
        return mode == 2 ? 0 : 1;   // refused
    };
    // With 0 as its second argument the text is only stored in the command buffer and not typed;
    // the inspect event then takes it from there.
    QueueCommandText("counter", 0);
    HostKey(EvInspect);
    EXPECT_EQ(inspected, "counter");
    EXPECT_EQ(keyWhileInspecting, EvInspect);
    EXPECT_EQ(GuiInputEvent.KeyCode, 0);
    StatusWord = 0;
    // The watch event takes its text from this buffer instead, so "limit" must arrive and not
    // "counter", which was queued before.
    std::snprintf(StartupCommandBuffer, StartupCommandBufferSize, "%s", "limit");
    HostKey(EvWatch);
    EXPECT_EQ(watched, "limit");
    EXPECT_EQ(CoreHost.StatusWords.back(), StatusStringWord(4));
    // A click in the command region takes the focus from the code view.
    CodeFocus = 1;
    // The focus starts on the code view, and the click goes to the last screen row, counted from
    // 0, which belongs to the command region.
    GuiRequest.ClickColumn = 3;
    GuiRequest.ClickRow = static_cast<uint16_t>(TextScreen.Rows - 1);
    HostKey(EvMouseClick);
    EXPECT_EQ(CodeFocus, 0);
    ExpectCoreUsable();
}

// TearDown still calls HostShutdown afterwards, here on a core that has already halted.
TEST_F(GuiProtocolTest, ExitEventHaltsTheCoreWithTheFrameClosed) {
    EXPECT_FALSE(HostExit());
    EXPECT_TRUE(CoreHalted());
    EXPECT_TRUE(CoreHost.FrameClosed);
}

TEST_F(GuiProtocolTest, QueuedTextIsTypedAsInput) {
    CoreHost.CommandOutput.clear();
    // With 1 the text becomes type-ahead. The carriage return ends the line, so the core runs it
    // without a further key.
    QueueCommandText("JJ\r", 1);
    HostRunCore();
    EXPECT_NE(HostCommandOutput().find("コマンド エラー"), std::string::npos);
    EXPECT_EQ(TypeAheadText, nullptr);

    const std::string longText(2000, 'a');
    QueueCommandText(longText.c_str(), 0);
    // Of 2000 characters 1023 are kept, followed by the ending zero that the conversion to
    // std::string relies on.
    EXPECT_EQ(std::string(GuiCommandBuffer), longText.substr(0, 1023));
    EXPECT_EQ(TypeAheadText, nullptr);
}

// This test runs without the fixture and without a core, so it resets the global map itself,
// before and after.
TEST(AccessibleRangeTest, FindsThePairHoldingTheAddress) {
    AccessibleRangeMap = AccessibleRangeMapRec{};
    // Both start at 1, so that a 0 in first must have been written by the lookup.
    uint32_t first = 1, last = 1;
    // The order matters: the next lookup, for 0xFFFFFFFF, changes the map by setting the end of
    // its first pair.
    EXPECT_EQ(FindAccessibleRange(0x100, &first, &last), 0);
    ASSERT_EQ(FindAccessibleRange(0xFFFFFFFF, &first, &last), 1);   // the empty map covers everything
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(last, 0xFFFFFFFFu);
    EXPECT_EQ(AccessibleRangeMap.Pairs[0].Last, 0xFFFFFFFFu);

    AccessibleRangeMap = AccessibleRangeMapRec{};
    AccessibleRangeMap.Pairs[0] = {0x0, 0xFFFF};
    AccessibleRangeMap.Pairs[1] = {0x3FF0000, 0x3FFFFFF};
    // Pairs[2] stays zero and ends the list, so 0x5000000 is not found although this pair would
    // hold it.
    AccessibleRangeMap.Pairs[3] = {0x5000000, 0x5FFFFFF};   // after the end mark
    struct Case {
        uint32_t Address;
        int Found;
        uint32_t First;
    } cases[] = {
        {0, 1, 0}, {0xFFFF, 1, 0}, {0x10000, 0, 0}, {0x3FF8000, 1, 0x3FF0000},
        {0x3FFFFFF, 1, 0x3FF0000}, {0x5000000, 0, 0}, {0xFFFFFFFF, 1, 0},
    };
    // Both ends of a pair belong to it: 0xFFFF is found and 0x10000 is not. 0xFFFFFFFF comes last
    // because looking it up can write to the map, as seen above.
    for (const Case& c : cases) {
        EXPECT_EQ(FindAccessibleRange(c.Address, &first, &last), c.Found) << std::hex << c.Address;
        // After a miss the output values mean nothing here and are not compared.
        if (c.Found) { EXPECT_EQ(first, c.First) << std::hex << c.Address; }
    }
    AccessibleRangeMap = AccessibleRangeMapRec{};
}

}  // namespace
