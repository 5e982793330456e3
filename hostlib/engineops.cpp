#include "hostlib/engineops.h"

#include <iterator>

#include "base/coroutine.h"
#include "base/report.h"
#include "base/syslayer.h"
#include "base/textscreen.h"
#include "core/codeview.h"
#include "core/guiprotocol.h"
#include "core/keyboard.h"
#include "core/plugin.h"
#include "core/statefile.h"
#include "proginfo/varlists.h"
#include "target/breakpoints.h"
#include "target/calllayer.h"
#include "target/envsettings.h"
#include "target/hwsettings.h"
#include "target/optionitems.h"
#include "target/progress.h"
#include "target/registers.h"
#include "target/runcontrol.h"
#include "target/stopwatchdog.h"
#include "target/tracedisplay.h"
#include "target/tracesettings.h"
#include "target/unwinder.h"

// --- Every window: the target's commands, the status line and the beep -------
bool CommandMayTouchTarget() { return CheckNotRunning() != 0; }
void ShowStatusMessage(MessageNumber n) { SetStatusMessage(n, StatusMessage); }
void ShowStatusString(StatusStringCode n) { SetStatusMessage(n, StatusString); }
void SoundBeep() { SysBeep(); }

// --- The settings dialogs of the frame's and the windows' menus -------------
namespace {

// Each dialog's settings procedure, in the order of SettingsDialogKind.
constexpr SettingsProc SettingsProcedures[] = {
    EventSettings,          // Event
    EventPointSettings,     // EventPoint
    AbpSettings,            // AccessBreak
    TraceAddressSettings,   // TraceAddress
    TraceConditionSettings, // TraceCondition
    TraceEnvironmentSettings, // TraceEnvironment
    EmulationRomSettings,   // EmulationRom
    CpuEnvironmentSettings, // CpuEnvironment
};
static_assert(std::size(SettingsProcedures) == static_cast<size_t>(SettingsDialogKind::CpuEnvironment) + 1);

SettingsProc ProcedureOf(SettingsDialogKind kind) { return SettingsProcedures[static_cast<size_t>(kind)]; }

}  // namespace

void OpenSettingsDialog(SettingsDialogKind kind, int32_t value) { ProcedureOf(kind)(nullptr, 0, SettingsDialog, value); }

bool SettingsCanTake(SettingsDialogKind kind, uint32_t controlId, int32_t value) {
    return ProcedureOf(kind)(nullptr, controlId, SettingsQuery, value) != 0;
}

// --- The history window ------------------------------------------------------
bool TraceIsReadable() { return IsTraceReadable() != 0; }
void MarkTraceSampling() { SetTraceUpdateState(1); }
void StopOrGoTrace() { RunCoreService(nullptr, SvcTraceStopGo); }

// --- The core's turns: the frame, the console windows and the dialogs -------
void StartDebuggerCore() { StartCore(nullptr); }
bool CoreIsStarted() { return CoreStarted() != 0; }
void ResumeCoreTurn() { ResumeCore(); }
int RunWindowService(CoreService service, const char* text) { return RunCoreService(text, service); }
void HandEventText(const char* text) { QueueCommandText(text, 0); }
void LayoutPanesFor(WindowKind kind) { LayoutScreenPanes(kind); }

// --- The frame: the session's end, the state file and the plug-in ----------
void EndDebugSession() {
    ShutdownCore();
    CloseTarget();
}
void CloseTargetConnection() { CloseTarget(); }
void ReleaseEngineAtExit() { CoreExitCleanup(); }
void SaveEngineState() { SaveStateFile(); }
void LoadToolPlugin() { TipLoad(0, 0); }
void UnloadToolPlugin() { TipUnload(); }
void NotifyToolPlugin(uint32_t code) { TipNotify(code); }

// --- The list windows: register, stack, backtrace, break, watch, local -------
namespace {

// Each list window's line builder.
struct ListLineBuilder {
    WindowKind Kind;
    void (*Format)(char* buffer, int line);
};
constexpr ListLineBuilder ListLineBuilders[] = {
    {KindRegister, FormatRegWindowLine},
    {KindStack, FormatStackWindowLine},
    {KindBacktrace, GetBacktraceLine},
    {KindBreak, FormatBreakWindowLine},
    {KindWatch, GetWatchLine},
    {KindLocal, GetLocalLine},
};

}  // namespace

void FormatListWindowLine(WindowKind kind, char* buffer, int line) {
    buffer[0] = 0;
    for (const ListLineBuilder& b : ListLineBuilders)
        if (b.Kind == kind) return b.Format(buffer, line);
}

int ListWindowLineState(WindowKind kind, int toggle, int line) {
    return kind == KindWatch ? WatchLineState(toggle, line) : LocalLineState(toggle, line);
}

// --- The code and command windows ---------------------------------------------
void ClearPcRowMark() { UnmarkPcRow(); }
int CodeViewThumb() { return GetCodeThumbPos(); }
uint32_t StatusBarPc() { return GetTargetPC(); }
const char* TargetStatusText() { return EmulatorStatusText(); }
void RecoverFromTargetHang() { ReinitTargetAfterHang(); }
void SwitchCodeFocus() { ToggleCodeFocus(); }
uint16_t ConsoleLineText(char* buffer, int line) { return GetViewLineText(0, buffer, line); }
