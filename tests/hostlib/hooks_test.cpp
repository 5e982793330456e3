// The host's hook record: the terminal's host fills the window side's hooks
// it can serve, and the request table serves by request code.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "base/hosthooks.h"
#include "base/report.h"
#include "base/syslayer.h"
#include "core/guiprotocol.h"
#include "hostlib/corehost.h"
#include "hostlib/requests.h"
#include "proginfo/scopes.h"
#include "target/memaccess.h"
#include "target/unwinder.h"

namespace {

// What the terminal's hooks do: the command window's output and the
// platform's boxes are recorded for the host to present, the beep is
// silent and counted, and the clock is the system's (no hook: the
// watchdog still measures time).
TEST(HostHooksTest, TheTerminalRecordsOutputAndBoxesAndBeepsSilently) {
    HostStartCore("");
    ASSERT_TRUE(CoreWaitsForInput());
    CoreHost.CommandOutput.clear();
    HostTypeLine("? 2+3");
    EXPECT_NE(HostPlainText(CoreHost.CommandOutput).find("5"), std::string::npos) << CoreHost.CommandOutput;
    CoreHost.PlatformBoxAnswer = IdCancel;
    EXPECT_EQ(SysMessageBox("BOX TEXT", "TITLE", MbOkCancel), IdCancel);
    ASSERT_EQ(CoreHost.MessageBoxes.size(), 1u);
    EXPECT_EQ(CoreHost.MessageBoxes[0].Text, "BOX TEXT");
    EXPECT_FALSE(CoreHost.MessageBoxes[0].FromCore);
    EXPECT_EQ(CoreHost.MessageBoxes[0].Flags, MbOkCancel);
    const size_t written = CoreHost.CommandOutput.size();
    const uint32_t beeps = BeepCount;
    SysBeep();
    EXPECT_EQ(BeepCount, beeps + 1);
    EXPECT_EQ(CoreHost.CommandOutput.size(), written);
    const uint32_t before = GetTicks();
    usleep(20000);
    EXPECT_GE(GetTicks() - before, 20u);
    HostShutdown();
}

TEST(EngineHooksTest, AnAccessErrorLeftWhileTheCoreWaitsIsReportedOnce) {
    HostStartCore("");
    ASSERT_TRUE(CoreWaitsForInput());
    CoreHost.StatusWords.clear();
    const uint32_t beeps = BeepCount;
    // An access outside the map (the disassembler's callers leave it).
    AccessErrorCode = 3;
    HostRunCore();
    EXPECT_EQ(AccessErrorCode, 0);
    EXPECT_GT(BeepCount, beeps);
    ASSERT_EQ(CoreHost.StatusWords.size(), 1u);
    EXPECT_EQ(CoreHost.StatusWords[0], 108 + 1);   // status message 108: "バス／アドレス／マップエラー"
    HostRunCore();
    EXPECT_EQ(CoreHost.StatusWords.size(), 1u);
    HostShutdown();
}

TEST(HostHooksTest, TheSearchKeyOfAHostWithoutWindowSearchBeeps) {
    HostStartCore("");
    ASSERT_TRUE(CoreWaitsForInput());
    const uint32_t beeps = BeepCount;
    HostKey(0x65);   // f·4: search
    EXPECT_EQ(BeepCount, beeps + 1);
    static int searches;
    searches = 0;
    HostHooks.SearchInWindow = [](int) { ++searches; };
    HostKey(0x65);
    EXPECT_EQ(searches, 1);
    EXPECT_EQ(BeepCount, beeps + 1);
    HostShutdown();
}

std::string ServedText;

TEST(HostRequestsTest, EachCodeGoesToItsHandlerAndIsAcknowledged) {
    HostReset();
    for (uint16_t code : {ReqMessageBox, ReqCloseFrame, ReqMayFollowPc, ReqModuleDialog})
        EXPECT_NE(HostRequestHandlers[code], nullptr) << code;
    // A windowed host puts its own handler into a row.
    HostRequestHandlers[ReqSearch] = [] { ServedText = "search " + std::to_string(GuiRequest.Arg0); };
    GuiRequest.Code = ReqSearch;
    GuiRequest.Arg0 = 7;
    ServeCoreRequest();
    EXPECT_EQ(ServedText, "search 7");
    // An empty row and a code beyond the table are acknowledged only.
    GuiRequest.Code = ReqRefresh;
    ServeCoreRequest();
    GuiRequest.Code = 99;
    ServeCoreRequest();
    EXPECT_EQ(GuiRequest.Code, 0);
    EXPECT_EQ(CoreHost.Requests, (std::vector<uint16_t>{ReqSearch, ReqRefresh, 99}));
    // The module dialog's answer: none chosen.
    GuiRequest.Code = ReqModuleDialog;
    GuiRequest.Arg0 = 0x1234;
    ServeCoreRequest();
    EXPECT_EQ(GuiRequest.Arg0, 0xFFFF1234u);
    HostReset();
    EXPECT_EQ(HostRequestHandlers[ReqSearch], nullptr);
}

}  // namespace
