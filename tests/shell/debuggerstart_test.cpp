// The program's one start: what it fills is what users get, so every hook
// of the windowed host and every dialog the windows open is there after it,
// and a run key moves the target.
#include <string>
#include <utility>

#include "core/guiprotocol.h"
#include "base/hosthooks.h"
#include "target/optionitems.h"
#include "target/registers.h"
// The frame fixture of the windows' tests.
#include "tests/windows/framefixture.h"
#include "windows/consolewindow.h"
#include "windows/listwindow.h"

namespace {

using DebuggerStartTest = FrameTest;

TEST_F(DebuggerStartTest, TheStartFillsEveryHookOfTheWindowedHostAndEveryDialog) {
    StartFrame();
    // Left empty on purpose: the clock is the system's, and the windows paint
    // the command window from the text screen rather than from its bytes.
    const std::pair<const char*, bool> filled[] = {
        {"MessageBox", HostHooks.MessageBox != nullptr},
        {"Beep", HostHooks.Beep != nullptr},
        {"RunOptionDialog", HostHooks.RunOptionDialog != nullptr},
        {"RunRegisterDialog", HostHooks.RunRegisterDialog != nullptr},
        {"TargetMemoryChanged", HostHooks.TargetMemoryChanged != nullptr},
        {"CodeWindowTimer", HostHooks.CodeWindowTimer != nullptr},
        {"SearchInWindow", HostHooks.SearchInWindow != nullptr},
        {"ProgressDialog.Open", HostHooks.ProgressDialog.Open != nullptr},
        {"ProgressDialog.SetPercent", HostHooks.ProgressDialog.SetPercent != nullptr},
        {"ProgressDialog.SetText", HostHooks.ProgressDialog.SetText != nullptr},
        {"ProgressDialog.Close", HostHooks.ProgressDialog.Close != nullptr},
        {"ProgressDialog.Pump", HostHooks.ProgressDialog.Pump != nullptr},
        {"the find dialog", FindDialogHook != nullptr},
        {"the watch-string dialog", static_cast<bool>(ListWindowDialogs.WatchString)},
        {"the break-point dialog", static_cast<bool>(ListWindowDialogs.BreakPoint)},
        {"the history-jump dialog", static_cast<bool>(ListWindowDialogs.HistoryJump)},
        {"the option dialog's services", OptionDialogServices.SetControlText != nullptr},
    };
    for (const auto& [name, set] : filled) EXPECT_TRUE(set) << name;
    EXPECT_FALSE(HostHooks.NoWindowImages);
}

TEST_F(DebuggerStartTest, TheRunKeysOfTheCodeWindowMoveTheTarget) {
    StartFrame();
    const uint32_t pc = RegPc();
    Focus(KindCode);
    QTest::keyClick(CanvasOf(KindCode), Qt::Key_F8);
    WaitForStop();
    EXPECT_NE(RegPc(), pc);
    EXPECT_EQ(Boxes().find("現在使用できないコマンドです"), std::string::npos);
}

}  // namespace
