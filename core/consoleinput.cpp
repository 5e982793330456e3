#include "core/consoleinput.h"

#include "base/coroutine.h"
#include "base/guiblocks.h"
#include "base/interpreterstate.h"
#include "base/output.h"
#include "base/report.h"
#include "base/runstate.h"
#include "base/strings.h"
#include "base/syslayer.h"
#include "base/textscreen.h"
#include "core/keyboard.h"
#include "core/lineeditor.h"
#include "core/redirection.h"
#include "proginfo/sourcefiles.h"
#include "target/runcontrol.h"
#include "target/targetinit.h"

namespace {

constexpr int Ctrl_C = 3;
constexpr int Ctrl_S = 0x13;
constexpr int Ctrl_Z = 0x1A;
constexpr int Esc = 27;

}  // namespace

int GetInputChar() {
    UpdateCaret();
    uint32_t tick = UserInterfaceTicks();
    uint32_t tickChanges = 0;
    for (;;) {
        const int c = ReadInputChar();
        if (c == Ctrl_C) continue;
        if (c) return c;
        // A turn without a character (the window side's timer) polls a
        // running target as the caret update does, so that a stop is
        // reported while the line waits.
        if (PollTargetStopAtPrompt()) {
            KeepCommandLineAcrossStop();
            AbortToMain();
        }
        // While the core idles, the source reader's files are closed now and
        // then so that the user can edit them meanwhile.
        const uint32_t now = UserInterfaceTicks();
        if (now != tick) {
            tick = now;
            if (++tickChanges % 50 == 0) CloseSourceFiles();
        }
    }
}

int ReadInputChar() {
    OutputStateRec& o = OutputState;
    const int32_t handle = InterpreterState.CommandFileHandle;
    if (handle <= 0) return GetKey();

    // Every other request looks at the keyboard instead of the file, so that
    // ESC can stop a command file and Ctrl-S can hold it.
    o.CommandFileTurn ^= 1;
    if (o.CommandFileTurn) {
        const int key = PollKey();
        if (key == Esc) {
            // A run the file waits for is broken with it.
            if (TargetRunState & TargetRunning) CmdEsc();
            CloseCommandFile();
            o.CommandFilePrev = 0;
            o.ScreenOutput = 1;
            return '\r';
        }
        if (key == Ctrl_S) WaitForKeyPress();
        return 0;
    }
    // The lines after a free go wait for its stop, which the caret's poll
    // reports before the next line runs: no line of the file meets the
    // running target or the stop's unwinding. ESC still breaks both.
    if (TargetRunState & TargetRunning) return 0;
    uint8_t b = 0;
    if (FileRead(handle, &b, 1) != 1 || b == Ctrl_Z) {
        CloseCommandFile();
        o.CommandFilePrev = 0;
        return 0;
    }
    const uint8_t previous = o.CommandFilePrev;
    o.CommandFilePrev = b;
    if (b == '\n') return previous == '\r' ? 0 : '\r';
    return b;
}

int CheckBreakKey() {
    const int key = PollKey();
    if (key == Ctrl_C || key == Esc) {
        DropTypedKeys();
        return 1;
    }
    // Another key is kept for the prompt: a line typed meanwhile is not lost.
    KeepTypedKey(key);
    // A forced break asked for by the user interface counts as a break key.
    if (PendingEscape) {
        PendingEscape = 0;
        return 1;
    }
    // The exit question stops a long command as it stops a run: whatever the
    // answer, the debugger is at its prompt to take it.
    return CommandRunState == RunStateExit ? 1 : 0;
}

int PauseOutput() {
    int key = PollKey();
    // At the start of a row the pause takes that row: a line feed there
    // would leave an empty line in the listing at every page.
    const bool rowStart = TextScreen.CursorColumn == 0;
    if (key) {
        if (!rowStart) ConsolePutc('\n');
    } else {
        // "中断：＾Ｃキー，継続：その他のキー", 35 columns with its blank
        const char* prompt = LoadString(static_cast<uint16_t>(MsgPausePrompt + 1));
        if (rowStart && *prompt == '\n') ++prompt;
        if (CoreActive) ConsolePuts(prompt);
        GuiInputEvent.CaretColumn = TextScreen.CursorColumn;
        GuiInputEvent.CaretRow = TextScreen.CursorRow;
        // Cleared also when an abort unwinds the wait.
        struct PauseFlag {
            PauseFlag() { PagePauseWaiting = 1; }
            ~PauseFlag() { PagePauseWaiting = 0; }
        } waiting;
        key = WaitForKeyPress();
        EraseChars(35);
    }
    return key == Ctrl_C || key == Esc;
}
