/*
 * Fills the EngineHooks table, through which lower layers call engine procedures. Most entries are
 * plain function addresses; small lambdas without captures cover the cases that set state or
 * combine two calls. Code that calls through the table depends on this having run first.
 */
#include "core/enginehooks.h"

#include "base/hosthooks.h"
#include "base/interpreterstate.h"
#include "core/codeview.h"
#include "core/lineeditor.h"
#include "core/redirection.h"
#include "core/startup.h"
#include "core/statefile.h"
#include "target/calllayer.h"
#include "target/memaccess.h"
#include "target/tracedisplay.h"

void InstallEngineHooks() {
    // Starting from an empty record puts any hook not assigned below back to its default, so a
    // repeated call ends with the same table.
    EngineHooks = EngineHooksRec{};
    EngineHooks.CoreMain = CoreMain;
    EngineHooks.DropCodeFocus = [] { CodeFocus = 0; };
    EngineHooks.EchoOn = [] {
        InterpreterState.MacroLineEcho = 1;
        InterpreterState.CommandEcho = 1;
    };
    EngineHooks.CloseCommandFiles = [] {
        CloseCommandFile();
        CloseRedirection(false);
    };
    EngineHooks.SaveState = SaveStateFile;
    EngineHooks.ExitCleanup = FreeFlashBuffers;
    EngineHooks.EmulatorStatusText = EmulatorStatusText;
    EngineHooks.HistoryLinePutc = HistoryLinePutc;
    EngineHooks.RedirectOutChar = RedirectOutChar;
    EngineHooks.RedirectOutPlain = RedirectOutPlain;
    EngineHooks.ReadTargetByte = ReadTargetByte;
    EngineHooks.CodeWindowLaidOut = [](int windowKind) { CodeView.CurrentWindow = static_cast<int16_t>(windowKind); };
    EngineHooks.CodeViewLineText = GetCodeViewLineText;
    EngineHooks.RedrawCodeView = RedrawCodeView;
    EngineHooks.UpdateCaret = UpdateCaret;
}
