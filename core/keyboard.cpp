#include "core/keyboard.h"

#include <cstring>
#include <string>

#include "base/coroutine.h"
#include "base/filereplace.h"
#include "base/hosthooks.h"
#include "base/interpreterstate.h"
#include "base/report.h"
#include "base/syslayer.h"
#include "base/textscreen.h"
#include "core/argparse.h"
#include "core/codeview.h"
#include "core/guiprotocol.h"
#include "core/lineeditor.h"
#include "core/macrolang.h"
#include "core/startup.h"
#include "proginfo/varlists.h"
#include "proginfo/watches.h"
#include "target/breakpoints.h"
#include "target/execcommands.h"
#include "target/runcontrol.h"

KeyFileStateRec KeyFiles;

namespace {
// The key log's records so far: the file is written whole from here at each
// commit, so that a kill or a full disk leaves the last committed log.
std::string KeyLogContent;
}  // namespace

KeyStateRec KeyState;
KeyActionCallsRec KeyActionCalls = {RunHotKeyCommand, MoveCodeView};
const char* FunctionKeyStrings[10];
uint16_t StopRepeatedStepping;

namespace {

// Key maps of the command key set, by key index 0..20 (0: a key without index).
constexpr uint8_t PlainKeyMap[21] = {
    KaNone, KaPageDown, KaPageUp, KaEditInsert, KaEditDelete, KaLineUp, KaCursorLeft, KaCursorRight,
    KaLineDown, KaToggleFocus, KaHelp, KaModuleList, KaNextWindow, KaSwitchAtPc, KaSearch, KaGo, KaInspectWord,
    KaGoToCursor, KaTrace, KaToggleBreak, KaStep
};
constexpr uint8_t CtrlKeyMap[21] = {
    KaNone, KaNone, KaNone, KaCopyPage, KaEditDelete, KaReserved35, KaReserved36, KaReserved37, KaReserved58,
    KaNextModule, KaHelp, KaMaximize, KaPreviousWindow, KaSwitchFromCursor, KaSearchAgain, KaReturn,
    KaInspectWord, KaWatch, KaInspectSelection, KaTypeWord, KaCopyWord
};
constexpr uint8_t ShiftKeyMap[21] = {
    KaNone, KaHistoryNewer, KaHistoryOlder, KaPaste, KaEditDelete, KaEditUp, KaEditLeft, KaEditRight,
    KaEditDown, KaNextModule, KaHelp, KaEditRecallOne, KaEditHistoryList, KaEditRecallRest, KaEditStart,
    KaEditEnd, KaEditComplete, KaEditClearLine, KaEditClearAll, KaReserved48, KaOptions
};
// Ctrl+@ .. Ctrl+Z, and Ctrl+0 .. Ctrl+9.
constexpr uint8_t DefaultCtrlLetterMap[27] = {
    KaNone, KaLineStart, KaPreviousWindow, KaPageDown, KaCursorRight, KaLineUp, KaFind, KaTypeWord, KaNone,
    KaInspectWord, KaReloadLayout, KaNone, KaFindAgain, KaNone, KaNone, KaNextWindow, KaShowPc, KaPrefix,
    KaPageUp, KaCursorLeft, KaNone, KaEditClearLine, KaInspectSelection, KaWatch, KaLineDown, KaNone,
    KaReserved28
};
constexpr uint8_t CtrlDigitMap[10] = {
    KaStopStepping, KaReserved51, KaReserved52, KaReserved53, KaReserved39, KaReserved54, KaReserved55,
    KaReserved56, KaReserved57, KaNone
};

// Key index rows: a range of key codes and the index of its first code.
struct KeyIndexRow {
    uint8_t First, Last, Index;
};
constexpr KeyIndexRow KeyIndexRows[] = {
    {0x36, 0x3F, 1},   // ROLL UP .. HELP
    {0xAE, 0xAE, 9},   // HOME/CLR
    {0x62, 0x6B, 11},  // f·1 .. f·10
    {0x82, 0x8B, 11},
    {0x92, 0x9B, 11},
};

constexpr uint32_t TickMs = 55;          // one tick of the user interface's timer
constexpr uint32_t FirstPollDelayMs = 300;
constexpr uint32_t PollIntervalMs = 100;
// While the target runs the window side gets its turn this often, so that
// ESC stops the run well within 100 ms; the core waits on the unit between
// its polls, so the shorter turn costs the window side no CPU to speak of.
constexpr uint32_t RunningPollIntervalMs = 20;
constexpr uint32_t LogCommitTicks = 99;  // idle ticks after which the key log is committed
constexpr uint32_t ScriptCrTicks = 15;   // PollKey gives CR this often while a script plays

char TypedWordBuffer[256];  // the word at the code cursor, typed as type-ahead text

// Characters kept by KeepTypedKey, oldest first.
struct KeptKeysRec {
    uint8_t Keys[EditLineMax + 1];
    size_t Count;
} KeptKeys = {};

bool Prefixed() { return KeyState.PrefixState != 0; }
bool CodeFocusSource() { return CodeFocus && CodeViewMode == CodeViewSource; }
bool TypedCharacter() { return KeyState.Character != 0; }

int EditCode(char letter) {
    KeyState.EditLetter = static_cast<uint8_t>(letter);
    return 27;
}

// Leaves a request for the window side and lets it serve it.
void LeaveRequest(uint16_t code, uint32_t arg0 = 0) {
    GuiRequest.Code = code;
    GuiRequest.Arg0 = arg0;
    YieldToGui();
}

int BeepKey() {
    Beep();
    return 0;
}

void MoveCursor(int move) {
    MoveCodeCursor(move);
}

// The search of the active window; a host without window search (the
// terminal) refuses the key with a beep.
void Search(int flags) {
    if (HostHooks.SearchInWindow)
        HostHooks.SearchInWindow(flags);
    else
        Beep();
}

// The key actions, by their index in KeyActionTable.
int ActNone() { return 0; }
int ActInsert() { return EditCode('i'); }
int ActDelete() { return EditCode('d'); }
int ActUp() { return EditCode('u'); }
int ActDown() { return EditCode('n'); }
int ActEnd() { return EditCode('f'); }
int ActRight() { return EditCode('r'); }
int ActLeft() { return EditCode('l'); }
int ActStart() { return EditCode('a'); }
int ActRecallRest() { return EditCode('c'); }
int ActRecallOne() { return EditCode('1'); }
int ActHistoryList() { return EditCode('h'); }
int ActClearLine() { return EditCode('C'); }
int ActClearAll() { return EditCode('A'); }
int ActComplete() { return EditCode('H'); }

int ActLineStart() {  // 10
    if (!CodeFocus) return EditCode('a');
    if (CodeViewMode == CodeViewSource) {
        MoveCursor(CursorLineStart);
        return 0;
    }
    return BeepKey();
}

int ActInspectWord() {  // 11
    if (CodeFocusSource() && !TargetIsRunning()) {
        InspectAtCursor(0);
        return 0;
    }
    SetStatusMessage(StsCannotInspect, StatusString);
    return 0;
}

int ActReloadLayout() {  // 12
    if (Prefixed() && WindowsCreated) LeaveRequest(ReqReloadLayout);
    return 0;
}

int ActNextWindow() {  // 13
    LeaveRequest(ReqCycleWindows, 0);
    return 0;
}

int ActPreviousWindow() {  // 21
    LeaveRequest(ReqCycleWindows, 1);
    return 0;
}

int ActShowPc() {  // 14
    if (Prefixed() && WindowsCreated) LeaveRequest(ReqShowPc);
    return 0;
}

int ActPrefix() {  // 15
    KeyState.PrefixState = 2;
    return 0;
}

int ActPageUp() {  // 16
    MoveFocusView(Prefixed() ? ViewTop : ViewPageUp);
    return 0;
}

int ActPageDown() {  // 17
    MoveFocusView(Prefixed() ? ViewBottom : ViewPageDown);
    return 0;
}

int ActLineUp() {  // 18
    MoveFocusView(ViewLineUp);
    return 0;
}

int ActLineDown() {  // 25
    MoveFocusView(ViewLineDown);
    return 0;
}

int ActFind() {  // 19
    if (Prefixed()) {
        Search(0);
        return 0;
    }
    if (!CodeFocus) return EditCode('f');
    MoveCursor(CodeViewMode == CodeViewSource ? CursorLineEnd : CursorNextColumn);
    return 0;
}

int ActFindAgain() {  // 20
    if (CodeFocus && CodeViewMode == CodeViewDisasm && TargetIsRunning()) {
        SetStatusMessage(StsTargetRunning, StatusString);
        return 0;
    }
    if (!Prefixed())
        Search(1);
    else if (CodeFocus)
        LeaveRequest(ReqLineJump);
    return 0;
}

int ActTypeWord() {  // 22
    if (CodeFocus) {
        if (GetWordAtCursor(TypedWordBuffer, sizeof TypedWordBuffer, 1) && TypedWordBuffer[0]) {
            TypeAheadText = TypedWordBuffer;
            KeyState.TypeAheadPrev = 0;
            return 0;
        }
        return BeepKey();
    }
    return TypedCharacter() ? EditCode('d') : BeepKey();
}

int ActCursorLeft() {  // 23
    if (!CodeFocusSource()) return EditCode('l');
    MoveCursor(Prefixed() ? CursorLineStart : CursorLeft);
    return 0;
}

int ActCursorRight() {  // 24
    if (!CodeFocusSource()) return EditCode('r');
    MoveCursor(Prefixed() ? CursorLineEnd : CursorRight);
    return 0;
}

int ActInspectSelection() {  // 26
    if (CodeFocus) {
        if (CodeViewMode == CodeViewSource && CheckNotRunning()) {
            InspectAtCursor(1);
            return 0;
        }
        return CodeViewMode == CodeViewSource ? 0 : BeepKey();
    }
    return TypedCharacter() && !TargetIsRunning() ? EditCode('i') : BeepKey();
}

int ActWatch() {  // 27
    if (CodeFocus) {
        if (CodeViewMode == CodeViewSource && !Prefixed()) {
            if (CheckNotRunning()) WatchSelection();
            return 0;
        }
        return BeepKey();
    }
    return TypedCharacter() && !Prefixed() ? EditCode('u') : BeepKey();
}

int ActToggleFocus() {  // 29
    ToggleCodeFocus();
    return 0;
}

int ActNextModule() {  // 30
    NextModuleSource();
    return 0;
}

int ActSwitchFromCursor() {  // 31
    SwitchViewFromCursor();
    return 0;
}

int ActSearchAgain() {  // 32
    Search(1);
    return 0;
}

int ActCopyWord() {  // 33
    if (CodeFocusSource() && GetWordAtCursor(MessageBuffer, sizeof MessageBuffer, 1)) {
        LeaveRequest(ReqCopyWord);
        return 0;
    }
    return BeepKey();
}

int ActHelp() {  // 34
    if (CheckNotRunning()) LeaveRequest(ReqHelp, InterpreterLine.CommandCode);
    return 0;
}

int ActModuleList() {  // 38
    ModuleListDialog();
    return 0;
}

int ActSwitchAtPc() {  // 40
    if (SwitchViewAtPc()) return 0;
    return BeepKey();
}

int ActSearch() {  // 41
    Search(0);
    return 0;
}

int ActGo() { HotKeyRun(HotKeyGo); return 0; }
int ActGoToCursor() { HotKeyRun(HotKeyGoToCursor); return 0; }
int ActTrace() { HotKeyRun(HotKeyTrace); return 0; }
int ActStep() { HotKeyRun(HotKeyStep); return 0; }
int ActReturn() { HotKeyRun(HotKeyReturn); return 0; }

int ActToggleBreak() {  // 45
    if (CheckNotRunning()) ToggleBreakAtCursor();
    return 0;
}

int ActOptions() {  // 47
    LeaveRequest(ReqOptions);
    return 0;
}

int ActStopStepping() {  // 50
    StopRepeatedStepping = 1;
    return 0;
}

int ActMaximize() {  // 59
    LeaveRequest(ReqMaximize);
    return 0;
}

int ActDownOrNext() {  // 61
    if (!CodeFocus) return EditCode('n');
    MoveFocusView(ViewLineDown);
    return 0;
}

int ActUpOrPrevious() {  // 62
    if (!CodeFocus) return EditCode('u');
    MoveFocusView(ViewLineUp);
    return 0;
}

int StepHistory(int newer) {
    if (StepViewHistory(newer)) return 0;
    return BeepKey();
}
int ActHistoryNewer() { return StepHistory(1); }  // 68
int ActHistoryOlder() { return StepHistory(0); }  // 69

int ActPaste() {  // 70
    LeaveRequest(ReqPaste);
    return 0;
}

int ActCopyPage() {  // 71
    LeaveRequest(ReqCopyPage);
    return 0;
}

int RunKeyAction(int action) {
    KeyState.EditLetter = 0;
    if (action <= 0 || action >= KeyActionCount) return 0;
    const int result = KeyActionTable[action]();
    // In the code view the caret is the cursor: it goes where the key (a
    // move, a switch of the view) put the cursor, not only at the next prompt.
    if (CodeFocus) {
        const int column = CodeCaretColumn();
        GuiInputEvent.CaretColumn = static_cast<uint16_t>(column);
        GuiInputEvent.CaretRow = CodeCursorRow;
    }
    return result;
}

void AdvancePrefix() {
    if (KeyState.PrefixState) KeyState.PrefixState = (KeyState.PrefixState + 1) & 3;
}

// Step 4 of ReadKeyAndDispatch: a character.
int DispatchCharacter() {
    int c = KeyState.Character;
    if (TargetIsRunning() && c == 27) {
        PendingEscape = 1;
        return 0;
    }
    if (KeyState.KeyMapSet == 1 && KeyState.InputDepth == 1) {
        AdvancePrefix();
        if (KeyState.Modifiers & ModCtrl) {
            int action = 0;
            if (c <= 26)
                action = KeyState.CtrlLetterMap[c];
            else if (c >= '0' && c <= '9')
                action = CtrlDigitMap[c - '0'];
            if (action) return RunKeyAction(action);
        }
    }
    return c;
}

// Step 5: a key code or an event code.
int DispatchKeyCode() {
    // The exit event is honoured at any depth, so that the state file is
    // written even when the program ends while a command waits for input.
    if (GuiInputEvent.KeyCode == EvExit) {
        DispatchGuiEvent();
        return 0;
    }
    if (KeyState.KeyMapSet != 1 || KeyState.InputDepth != 1) {
        GuiInputEvent.KeyCode = 0;
        return 0;
    }
    if (GuiInputEvent.KeyCode & 0x8000) {
        DispatchGuiEvent();
        return 0;
    }
    AdvancePrefix();
    int index = KeyCodeToIndex(KeyState.KeyCode);
    int mods = KeyState.Modifiers;
    bool shift = mods & ModShift, ctrl = mods & ModCtrl;
    if (shift && !ctrl) return RunKeyAction(ShiftKeyMap[index]);
    if (shift && ctrl && index >= 11) {
        const char* text = FunctionKeyStrings[index - 11];
        if (text && *text) {
            TypeAheadText = text;
            KeyState.TypeAheadPrev = 0;
        }
        return 0;
    }
    if (ctrl) return RunKeyAction(CtrlKeyMap[index]);
    return RunKeyAction(PlainKeyMap[index]);
}

uint16_t LabelSetOfModifiers(int mods) {
    bool shift = mods & ModShift, ctrl = mods & ModCtrl;
    if (shift && ctrl) return LabelsShiftCtrl;
    if (ctrl) return LabelsCtrl;
    if (shift) return LabelsShift;
    return LabelsPlain;
}

// Key script -------------------------------------------------------------

// Reads the next line of the key script into KeyState.ScriptLine. A line ends
// at CR, CR LF or a bare LF. Returns 0 at the end of the file.
int ReadScriptLine() {
    int n = 0;
    bool any = false;
    for (;;) {
        if (KeyState.ScriptBufferPos >= KeyState.ScriptBufferLength) {
            int32_t got = FileRead(KeyFiles.ScriptHandle, KeyState.ScriptBuffer, KeyScriptReadSize);
            if (got <= 0) break;
            KeyState.ScriptBufferPos = 0;
            KeyState.ScriptBufferLength = static_cast<uint16_t>(got);
        }
        uint8_t b = KeyState.ScriptBuffer[KeyState.ScriptBufferPos++];
        bool afterCr = KeyState.ScriptAfterCr;
        KeyState.ScriptAfterCr = 0;
        if (b == '\n' && afterCr) continue;  // the LF of a CR LF pair
        any = true;
        if (b == '\r' || b == '\n') {
            KeyState.ScriptAfterCr = b == '\r';
            KeyState.ScriptLine[n] = 0;
            return 1;
        }
        if (n < KeyScriptLineSize - 1) KeyState.ScriptLine[n++] = static_cast<char>(b);
    }
    KeyState.ScriptLine[n] = 0;
    return any ? 1 : 0;
}

// Evaluates the numbers of a script line with the command parsers, leaving
// the parse state of a command that is reading a key untouched.
void ParseScriptNumbers(const char* text, uint32_t* values, int count, bool decimal) {
    ArgParseStateRec saved = ArgParseState;
    ArgParseState.Ptr = text;
    ArgParseState.ErrorFlag = 0;
    ArgParseState.Nesting = 0;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            SkipBlanks();
            if (*ArgParseState.Ptr == ',') ++ArgParseState.Ptr;
        }
        values[i] = decimal ? ParseDecimalValue() : ParseValue();
    }
    ArgParseState = saved;
}

void SetScriptEvent(int modifiers, int keyCode, int character) {
    KeyState.Modifiers = static_cast<uint8_t>(modifiers);
    KeyState.Character = static_cast<uint8_t>(character);
    if (keyCode & 0xFF00) {
        // An event code (bit 15) goes to the event block, as from the window side.
        KeyState.KeyCode = 0;
        GuiInputEvent.KeyCode = static_cast<uint16_t>(keyCode);
    } else {
        KeyState.KeyCode = static_cast<uint8_t>(keyCode);
    }
}

// One request for a key event from the key script: 1 an event, 0 none now,
// -1 the script has ended (input returns to the keyboard).
int PlayKeyScript() {
    if (KeyState.PaceCounter < KeyState.PaceMax) {
        uint16_t saved = CoreWaitState;
        CoreWaitState = 9;
        YieldToGui();
        CoreWaitState = saved;
        uint32_t now = UserInterfaceTicks();
        KeyState.PaceCounter += static_cast<int32_t>(now - KeyState.PaceTick);
        KeyState.PaceTick = now;
        return 0;
    }
    for (;;) {
        if (KeyState.ScriptTyping) {
            uint8_t c = static_cast<uint8_t>(*KeyState.ScriptTyping);
            if (c) {
                ++KeyState.ScriptTyping;
                SetScriptEvent(0, 0, c);
                KeyState.PaceCounter -= KeyState.PaceKeyCost;
            } else {
                KeyState.ScriptTyping = nullptr;
                SetScriptEvent(0, 0, '\r');
                KeyState.PaceCounter = 0;
            }
            KeyState.PaceTick = UserInterfaceTicks();
            return 1;
        }
        if (!ReadScriptLine()) {
            CloseKeyScript();
            return -1;
        }
        const char* line = KeyState.ScriptLine;
        uint32_t values[3] = {0, 0, 0};
        if (const char* rest = MatchWordPrefix("*TM_MAX", line)) {
            ParseScriptNumbers(rest, values, 1, true);
            KeyState.PaceMax = static_cast<int32_t>(values[0]);
            return 0;
        }
        if (const char* rest = MatchWordPrefix("*TM_KEY", line)) {
            ParseScriptNumbers(rest, values, 1, true);
            KeyState.PaceKeyCost = static_cast<int32_t>(values[0]);
            return 0;
        }
        if (const char* rest = MatchWordPrefix("*CODE ", line)) {
            ParseScriptNumbers(rest, values, 3, false);
            SetScriptEvent(static_cast<int>(values[0]), static_cast<int>(values[1] & 0xFFFF),
                           static_cast<int>(values[2]));
            return 1;
        }
        KeyState.ScriptTyping = line;
        KeyState.PaceCounter = KeyState.PaceMax;
    }
}


}  // namespace

// Writes the key log whole. A failure is reported with the file's name and
// reason and turns logging off; the file keeps what was last written.
void CommitKeyLog() {
    KeyState.LogDirty = 0;
    if (KeyFiles.LogHandle <= 0) return;
    std::string reason;
    char path[sizeof KeyFiles.Name + 64];
    ResolveFileName(KeyFiles.Name, path, sizeof path);
    if (ReplaceFileContent(path, KeyLogContent, &reason)) return;
    KeyFiles.LogHandle = 0;
    KeyFiles.LogOn = 0;
    KeyLogContent.clear();
    const std::string text = std::string("Can't Write ") + KeyFiles.Name + ": " + reason;
    ShowErrorBox(0, text.c_str());
}

const KeyAction KeyActionTable[KeyActionCount] = {
    ActNone,           ActInsert,        ActDelete,        ActUp,           ActDown,            // 0-4
    ActEnd,            ActRight,         ActLeft,          ActStart,        ActRecallRest,      // 5-9
    ActLineStart,      ActInspectWord,   ActReloadLayout,  ActNextWindow,   ActShowPc,          // 10-14
    ActPrefix,         ActPageUp,        ActPageDown,      ActLineUp,       ActFind,            // 15-19
    ActFindAgain,      ActPreviousWindow, ActTypeWord,     ActCursorLeft,   ActCursorRight,     // 20-24
    ActLineDown,       ActInspectSelection, ActWatch,      ActNone,         ActToggleFocus,     // 25-29
    ActNextModule,     ActSwitchFromCursor, ActSearchAgain, ActCopyWord,    ActHelp,            // 30-34
    ActNone,           ActNone,          ActNone,          ActModuleList,   ActNone,            // 35-39
    ActSwitchAtPc,     ActSearch,        ActGo,            ActGoToCursor,   ActTrace,           // 40-44
    ActToggleBreak,    ActStep,          ActOptions,       ActNone,         ActNone,            // 45-49
    ActStopStepping,   ActNone,          ActNone,          ActNone,         ActNone,            // 50-54
    ActNone,           ActNone,          ActNone,          ActNone,         ActMaximize,        // 55-59
    ActReturn,         ActDownOrNext,    ActUpOrPrevious,  ActRecallOne,    ActHistoryList,     // 60-64
    ActClearLine,      ActClearAll,      ActComplete,      ActHistoryNewer, ActHistoryOlder,    // 65-69
    ActPaste,          ActCopyPage,                                                             // 70-71
};

int KeyCodeToIndex(int keyCode) {
    for (const KeyIndexRow& row : KeyIndexRows)
        if (keyCode >= row.First && keyCode <= row.Last) return row.Index + (keyCode - row.First);
    return 0;
}

uint32_t UserInterfaceTicks() { return GetTicks() / TickMs; }

// A move of the view that has the focus: the code view, or the command
// window's view of the scroll-back.
void MoveFocusView(int move) {
    if (CodeFocus) {
        KeyActionCalls.MoveView(move);
        return;
    }
    int page = TextScreen.CommandRows > 1 ? TextScreen.CommandRows - 1 : 1;
    switch (move) {
    case ViewLineUp: MoveCommandView(-1); break;
    case ViewLineDown: MoveCommandView(1); break;
    case ViewPageUp: MoveCommandView(-page); break;
    case ViewPageDown: MoveCommandView(page); break;
    case ViewTop: MoveCommandView(-32767); break;
    case ViewBottom: MoveCommandView(32767); break;
    }
}


void StartInputPoll() { KeyState.NextPollTick = GetTicks() + FirstPollDelayMs; }

int GetKey() {
    ++KeyState.InputDepth;
    StartInputPoll();
    int c = ReadKeyAndDispatch();
    --KeyState.InputDepth;
    return c;
}

int WaitForKeyPress() {
    // Cleared also when an abort unwinds the wait.
    struct Waiting {
        Waiting() { KeyState.PressWaiting = 1; }
        ~Waiting() { KeyState.PressWaiting = 0; }
    } waiting;
    for (;;) {
        KeyState.Character = 0;
        KeyState.KeyCode = 0;
        const int c = GetKey();
        if (c || KeyState.Character || KeyState.KeyCode) return c;
    }
}

int ReadKeyAndDispatch() {
    // The start-up macro, once the windows exist.
    if (!KeyState.StartupMacroOffered && WindowsCreated) {
        KeyState.StartupMacroOffered = 1;
        int32_t h = FileOpen("init.mcr", 0);
        if (h != -1) {
            FileClose(h);
            TypeAheadText = "<init.mcr\r";
            KeyState.TypeAheadPrev = 0;
        }
    }

    // Characters typed while a command polled for the break key come first.
    if (!TypeAheadText && KeptKeys.Count) {
        const uint8_t c = KeptKeys.Keys[0];
        std::memmove(KeptKeys.Keys, KeptKeys.Keys + 1, --KeptKeys.Count);
        KeyState.Character = c;
        KeyState.KeyCode = 0;
        KeyState.Modifiers = (c >= 1 && c <= 26) ? ModCtrl : 0;
        return DispatchCharacter();
    }

    // Type-ahead text comes before any key event.
    while (TypeAheadText) {
        const char* p = TypeAheadText;
        while (*p == '\n') ++p;
        if (!*p) {
            TypeAheadText = nullptr;
            KeyState.TypeAheadPrev = 0;
            break;
        }
        if (KeyState.TypeAheadPrev == '\r') {
            // One key event turn after each line; a key arriving now is not used.
            KeyState.TypeAheadPrev = 0;
            TypeAheadText = p;
            if (KeyFiles.ScriptHandle > 0)
                YieldToGui();   // the script's keys are all used
            else
                FetchKeyEvent();
            KeyState.Character = 0;
            if (GuiInputEvent.KeyCode == EvExit) return DispatchKeyCode();
            continue;
        }
        uint8_t c = static_cast<uint8_t>(*p++);
        while (*p == '\n') ++p;
        TypeAheadText = *p ? p : nullptr;   // cleared with its last byte
        KeyState.TypeAheadPrev = c;
        KeyState.Character = c;
        KeyState.KeyCode = 0;
        KeyState.Modifiers = (c >= 1 && c <= 26) ? ModCtrl : 0;
        return DispatchCharacter();
    }

    if (!FetchKeyEvent()) {
        if (KeyState.KeyMapSet == 1) {
            uint16_t set = LabelSetOfModifiers(KeyState.Modifiers);
            if (set != KeyState.LabelSet) {
                KeyState.LabelSet = set;
                PostFKeyLabelSet();
            }
        }
        return 0;
    }
    if (KeyState.Character) return DispatchCharacter();
    return DispatchKeyCode();
}

int FetchKeyEvent() {
    // The key script replaces the keyboard once the windows exist, so that it
    // types after the program of the command line was loaded and after the
    // start-up macro, as the user's first keys would.
    if (KeyFiles.ScriptHandle > 0 && WindowsCreated) {
        int r = PlayKeyScript();
        if (r >= 0) return r;
    }
    int got = WaitGuiEvent(1);
    uint32_t now = UserInterfaceTicks();
    if (KeyFiles.LogHandle > 0) {
        if (got && !(GuiInputEvent.KeyCode & 0x8000)) {
            WriteKeyLog(KeyState.Modifiers, KeyState.KeyCode, KeyState.Character);
            KeyState.LogLastKeyTick = now;
        } else if (!got && KeyState.LogDirty && now - KeyState.LogLastKeyTick > LogCommitTicks) {
            CommitKeyLog();
        }
    }
    if (!got) ReportPendingAccessError();
    return got;
}

void KeepTypedKey(int c) {
    if (c <= 0 || c > 0xFF || KeptKeys.Count >= sizeof KeptKeys.Keys) return;
    KeptKeys.Keys[KeptKeys.Count++] = static_cast<uint8_t>(c);
}

void DropTypedKeys() { KeptKeys.Count = 0; }

int PollKey() {
    if (KeyFiles.ScriptHandle > 0) {
        YieldToGui();
        uint32_t now = UserInterfaceTicks();
        if (now - KeyState.PollTick < ScriptCrTicks) return 0;
        KeyState.PollTick = now;
        return '\r';
    }
    const uint32_t now = GetTicks();
    const bool running = TargetIsRunning();
    // A run started just after a key was read does not wait out the delay
    // of the first poll.
    if (running && static_cast<int32_t>(KeyState.NextPollTick - now) > static_cast<int32_t>(RunningPollIntervalMs))
        KeyState.NextPollTick = now + RunningPollIntervalMs;
    if (static_cast<int32_t>(now - KeyState.NextPollTick) < 0) return 0;
    KeyState.NextPollTick = now + (running ? RunningPollIntervalMs : PollIntervalMs);
    if (!WaitGuiEvent(9)) return 0;
    return KeyState.Character;
}

int WaitKeyIndex(int* character) {
    // The WordStar movement controls, as key indexes.
    struct ControlMove {
        uint8_t Character, Index;
    };
    static constexpr ControlMove Moves[] = {{3, 1}, {18, 2}, {5, 5}, {19, 6}, {4, 7}, {24, 8}};
    *character = 0;
    for (;;) {
        KeyState.Character = 0;
        KeyState.KeyCode = 0;
        int c = GetKey();
        if (c) {
            for (const ControlMove& m : Moves)
                if (c == m.Character) return m.Index;
            *character = c;
            return 0;
        }
        if (KeyState.KeyCode) return KeyCodeToIndex(KeyState.KeyCode);
    }
}

void PostFKeyLabelSet() {
    if (KeyState.LabelSet <= LabelsShift) LeaveRequest(ReqKeyGuide, KeyState.LabelSet / 10);
}

void PostKeyLabels() { PostFKeyLabelSet(); }

void SetCtrlKeyAction(int letter, int action) {
    int c = letter >= 'a' && letter <= 'z' ? letter - 'a' + 1 : letter >= 'A' && letter <= 'Z' ? letter - 'A' + 1 : letter;
    if (c >= 0 && c <= 26 && action >= 0 && action < KeyActionCount)
        KeyState.CtrlLetterMap[c] = static_cast<uint8_t>(action);
}

void HotKeyRun(int kind) {
    if (TargetIsRunning()) {
        SetStatusMessage(StsTargetRunning, StatusString);
        return;
    }
    HotKeyRunning = 1;
    KeyState.KeyMapSet = 0;
    SetHitBreakNumber(0);
    DispatcherBuffer[0] = 0;
    KeyActionCalls.HotKey(kind, CodeViewMode == CodeViewSource);
    HotKeyRunning = 0;
    KeyState.KeyMapSet = 1;
    // What the key reported (a stop place, a message) is followed by a new
    // prompt, where the command line goes on; nothing printed, nothing new.
    ShowPrompt();
}

void ToggleCodeFocus() {
    if (CodeFocus) {
        PaintCodeCursor(0);
        CodeFocus = 0;
    } else {
        int last = TextScreen.LastCodeRow > 2 ? TextScreen.LastCodeRow - 1 : 1;
        if (CodeCursorRow < 1) CodeCursorRow = 1;
        if (CodeCursorRow > last) CodeCursorRow = static_cast<uint16_t>(last);
        CodeFocus = 1;
        PaintCodeCursor(1);
    }
    UpdateCaret();
}

bool StartKeyLog() {
    char path[sizeof KeyFiles.Name + 64];
    ResolveFileName(KeyFiles.Name, path, sizeof path);
    RemoveStaleReplacement(path);
    KeyLogContent.clear();
    KeyFiles.LogHandle = 1;
    KeyFiles.LogOn = 1;
    CommitKeyLog();
    return KeyFiles.LogHandle > 0;
}

void WriteKeyLog(int modifiers, int keyCode, int character) {
    if (KeyFiles.LogHandle <= 0) return;
    const char record[3] = {static_cast<char>(modifiers), static_cast<char>(keyCode), static_cast<char>(character)};
    KeyLogContent.append(record, 3);
    KeyState.LogDirty = 1;
}

void CloseKeyLog() {
    if (KeyFiles.LogHandle > 0 && KeyState.LogDirty) CommitKeyLog();
    KeyFiles.LogHandle = 0;
    KeyFiles.LogOn = 0;
    KeyState.LogDirty = 0;
    KeyLogContent.clear();
}

void CloseKeyScript() {
    if (KeyFiles.ScriptHandle > 0) FileClose(KeyFiles.ScriptHandle);
    KeyFiles.ScriptHandle = 0;
    KeyFiles.ScriptOn = 0;
    KeyState.ScriptTyping = nullptr;
    KeyState.ScriptBufferPos = KeyState.ScriptBufferLength = 0;
    KeyState.ScriptAfterCr = 0;
}

void ResetKeyboardState() {
    CloseKeyLog();
    CloseKeyScript();
    KeyFiles = KeyFileStateRec{};
    KeyActionCalls = {RunHotKeyCommand, MoveCodeView};
    KeyState = KeyStateRec{};
    std::memcpy(KeyState.CtrlLetterMap, DefaultCtrlLetterMap, sizeof DefaultCtrlLetterMap);
    StopRepeatedStepping = 0;
    for (const char*& s : FunctionKeyStrings) s = nullptr;
    DropTypedKeys();
}

namespace {
// The key maps are in force before CoreMain runs (the -TMIRO option changes them).
struct KeyMapInit {
    KeyMapInit() { ResetKeyboardState(); }
} keyMapInit;
}  // namespace
