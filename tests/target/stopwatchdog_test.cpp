// The stop watchdog's time rules, outside and inside the core.
#include "target/stopwatchdog.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "base/coroutine.h"
#include "base/hosthooks.h"
#include "base/report.h"
#include "core/guiprotocol.h"
#include "hostlib/corehost.h"

namespace {

uint32_t FakeNow;
uint32_t FakeClock() { return FakeNow; }

class WatchdogTest : public ::testing::Test {
protected:
    void SetUp() override {
        HostReset();
        HostHooks.Ticks = FakeClock;
        ResetHangTimer();
        SetHangTimeout(1000);
    }
    void TearDown() override { HostReset(); }
};

TEST_F(WatchdogTest, TimeRules) {
    FakeNow = 50000;
    EXPECT_EQ(CheckTargetHang(), 0);   // starts the interval
    FakeNow = 50999;
    EXPECT_EQ(CheckTargetHang(), 0);
    // More than interval + 2000 ms since the last start: restart, no hang.
    FakeNow = 54000;
    EXPECT_EQ(CheckTargetHang(), 0);
    EXPECT_EQ(HangWatch.StartTick, 54000u);
    FakeNow = 54999;
    EXPECT_EQ(CheckTargetHang(), 0);

    // Outside the core a passed interval reports 800 and abandons the caller.
    FakeNow = 55500;
    int entries = 0;
    PushAbortPoint();
    SetAbortPoint([&] {
        if (++entries > 1) return;
        CheckTargetHang();
    });
    PopAbortPoint();
    EXPECT_EQ(entries, 2);
    EXPECT_EQ(CoreErrorCode, 800);
    EXPECT_EQ(HangWatch.StartTick, 0u);
}

int HangResult;

void HangCore() {
    FakeNow = 70000;
    CheckTargetHang();
    FakeNow = 71000;
    HangResult = CheckTargetHang();
    for (;;) {
        CoreWaitState = 1;
        YieldToGui();
    }
}

TEST_F(WatchdogTest, InsideTheCoreAHangStopsTheTargetAndReports) {
    HangResult = -1;
    HostStartFunction(HangCore);
    EXPECT_EQ(HangResult, 1);
    EXPECT_EQ(CoreErrorCode, 808);   // the target reported the stop
    EXPECT_EQ(GuiInputEvent.HangFlag, 0);
}

}  // namespace
