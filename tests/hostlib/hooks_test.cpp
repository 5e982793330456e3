// The host's hook record: the terminal's host fills the window side's hooks
// it can serve, and the request table serves by request code.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <set>
#include <string>

#include "core/guiprotocol.h"
#include "core/hosthooks.h"
#include "core/report.h"
#include "core/syslayer.h"
#include "hostlib/corehost.h"
#include "hostlib/requests.h"
#include "proginfo/scopes.h"
#include "target/memaccess.h"
#include "target/unwinder.h"

namespace {

using Slot = void (*)();

// The byte offsets of the slots of a record of function pointers left empty.
template <typename Rec>
std::set<size_t> EmptySlots(const Rec& rec) {
    static_assert(sizeof(Rec) % sizeof(Slot) == 0, "a hook record holds function pointers only");
    std::set<size_t> empty;
    for (size_t offset = 0; offset < sizeof(Rec); offset += sizeof(Slot)) {
        Slot slot;
        std::memcpy(&slot, reinterpret_cast<const char*>(&rec) + offset, sizeof slot);
        if (!slot) empty.insert(offset);
    }
    return empty;
}

TEST(HostHooksTest, TheTerminalFillsWhatATerminalCanServe) {
    HostReset();
    // The clock is the system's; the dialogs, the memory views, the window
    // search and the code window's timer belong to a windowed host (the
    // terminal host sets the timer itself once the core runs). The test host
    // follows the screen's scrolls as a window does.
    const std::set<size_t> expected = {
        offsetof(HostHooksRec, Ticks),
        offsetof(HostHooksRec, NoWindowImages),
        offsetof(HostHooksRec, ProgressDialog) + offsetof(ProgressDialogRec, Open),
        offsetof(HostHooksRec, ProgressDialog) + offsetof(ProgressDialogRec, SetPercent),
        offsetof(HostHooksRec, ProgressDialog) + offsetof(ProgressDialogRec, SetText),
        offsetof(HostHooksRec, ProgressDialog) + offsetof(ProgressDialogRec, Close),
        offsetof(HostHooksRec, ProgressDialog) + offsetof(ProgressDialogRec, Pump),
        offsetof(HostHooksRec, RunOptionDialog),
        offsetof(HostHooksRec, RunRegisterDialog),
        offsetof(HostHooksRec, TargetMemoryChanged),
        offsetof(HostHooksRec, CodeWindowTimer),
        offsetof(HostHooksRec, SearchInWindow),
    };
    EXPECT_EQ(EmptySlots(HostHooks), expected);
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
