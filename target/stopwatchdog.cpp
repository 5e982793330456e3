/*
 * Decides that a running target has hung by timing how long its caller has been waiting, then
 * tries to end the run. CheckTargetHang is called again and again; HangWatch carries the
 * interval's start between calls, while GuiInputEvent.HangFlag is set and cleared within one call.
 * ReinitTargetAfterHang later starts the target afresh.
 */
#include "target/stopwatchdog.h"

#include "base/coroutine.h"
#include "base/guiblocks.h"
#include "base/parsestate.h"
#include "base/syslayer.h"
#include "base/textscreen.h"
#include "core/keyboard.h"
#include "target/calllayer.h"
#include "target/runcontrol.h"
#include "target/targetinit.h"

namespace {

// The strings the user interface shows for a hang (CoreErrorCode).
constexpr uint16_t HangString = 800;             // "ﾀｰｹﾞｯﾄCPUがﾊﾝｸﾞｱｯﾌﾟしました"
constexpr uint16_t RunFailedString = 808;        // "プログラムが正しく実行できませんでした"
constexpr uint16_t RunFailedResetString = 809;   // the same, and "CPUをリセットします"

}  // namespace

HangWatchRec HangWatch = {0, 1000};

void ResetStopWatchdog() { HangWatch = {0, 1000}; }

void ResetHangTimer() { HangWatch.StartTick = 0; }
void SetHangTimeout(uint32_t ms) { HangWatch.IntervalMs = ms; }

int CheckTargetHang() {
    uint32_t now = GetTicks();
    // Unsigned subtraction stays right when the tick counter wraps. With an interval of 1000, 400
    // ms is still waiting, 1000 to 3000 counts as a hang, and 3001 starts a new interval.
    uint32_t elapsed = now - HangWatch.StartTick;
    // The first call, or one after a long pause of the core, starts the interval.
    if (HangWatch.StartTick == 0 || elapsed > HangWatch.IntervalMs + 2000) {
        HangWatch.StartTick = now;
        return 0;
    }
    if (elapsed < HangWatch.IntervalMs) return 0;
    HangWatch.StartTick = 0;
    if (!CoreActive) {
        CoreErrorCode = HangString;
        AbortToMain();
    }
    if (GuiInputEvent.HangFlag == 0) {
        StopTarget();
        CoreErrorCode = PollTargetState() ? RunFailedString : RunFailedResetString;
        GuiInputEvent.HangFlag = 1;
    }
    PollKey();
    // PollKey lies between the two polls, so the target gets a last chance to stop before the CPU
    // is reset.
    if (GuiInputEvent.HangFlag == 1 && !PollTargetState()) {
        TgtReset();
        CoreErrorCode = 0;
    }
    int result = GuiInputEvent.HangFlag;
    GuiInputEvent.HangFlag = 0;
    return result;
}

void ReinitTargetAfterHang() {
    TargetRunState = 0;
    SendStopNotice();
    ArgParseState.ErrorFlag = 0;
    PushAbortPoint();
    SetAbortPoint([] {
        if (CoreErrorCode || ArgParseState.ErrorFlag) return;
        HangWatch.IntervalMs = 1000;
        InitTarget(1);
    });
    PopAbortPoint();
    SelectCommandContext();
}
