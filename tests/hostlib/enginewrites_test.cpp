// The host's named writes into the engine: what a window hands over reaches
// the core, and what a window changes for a while comes back as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostlib/corehost.h"
#include "hostlib/enginewrites.h"
#include "target/tracedisplay.h"

namespace {

// A window's status text (code page 932) reaches the frame's status line as the core's own
// texts do.
TEST(EngineWritesTest, AWindowsStatusTextIsTakenAsACoreText) {
    HostStartCore("");
    ASSERT_TRUE(CoreWaitsForInput());
    CoreHost.StatusTexts.clear();
    PostStatusText("P0 PORT");
    HostTimerTurn();
    ASSERT_FALSE(CoreHost.StatusTexts.empty());
    EXPECT_EQ(CoreHost.StatusTexts.back(), "P0 PORT");
    HostShutdown();
}

// A history window that closes after a newer one opened leaves the newer
// window's cache in place; the newer one's close detaches it.
TEST(EngineWritesTest, OnlyTheAttachedHistoryCacheIsDetached) {
    HostStartCore("");
    ASSERT_TRUE(CoreWaitsForInput());
    std::vector<uint16_t> older(4), newer(4);
    AttachHistoryCache(&older);
    AttachHistoryCache(&newer);
    DetachHistoryCache(&older);
    EXPECT_EQ(HistoryRecord.LineCache, &newer);
    DetachHistoryCache(&newer);
    EXPECT_EQ(HistoryRecord.LineCache, nullptr);
    HostShutdown();
}

// Reading the trace while the target runs is asked for one rebuild only:
// the record's flags are as before afterwards, whatever the rebuild found.
TEST(EngineWritesTest, AHistoryRebuildLeavesTheRecordsFlagsAsTheyWere) {
    HostStartCore("");
    ASSERT_TRUE(CoreWaitsForInput());
    for (const bool whileRunning : {false, true}) {
        SetHistoryDisplayMode(2);
        const uint16_t flags = HistoryRecord.Flags;
        SetupHistoryRecordReading(whileRunning);
        EXPECT_EQ(HistoryRecord.Flags, flags) << whileRunning;
    }
    HostShutdown();
}

}  // namespace
