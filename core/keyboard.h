// The keyboard of the core: key events from the user-interface side, the key
// maps that turn keys into key actions (hot keys, view scrolling, editing
// codes of the line editor), type-ahead text, and the key script and key log
// files.
#pragma once
#include <cstdint>

#include "base/guiblocks.h"

// Key index of a key code: 1..10 for the movement and editing keys, 11..20 for
// f·1..f·10, 0 for any other key.
int KeyCodeToIndex(int keyCode);

// The key files of the -KEY and -LOG start-up options, opened at start-up.
struct KeyFileStateRec {
    char Name[260];
    int32_t LogHandle;      // key log: 0 off, else on (its records are written whole to Name)
    int32_t ScriptHandle;   // key script: 0 off, else the open file
    uint16_t LogOn, ScriptOn;
};
extern KeyFileStateRec KeyFiles;

constexpr int KeyScriptLineSize = 1024;
constexpr int KeyScriptReadSize = 512;

// State of the key reader.
struct KeyStateRec {
    // The core's copy of the last key event (low bytes), taken by WaitGuiEvent.
    uint8_t Character, KeyCode, Modifiers;
    uint8_t EditLetter;        // letter of the editing code behind a returned ESC; 0 none
    uint16_t InputDepth;       // GetKey calls waiting; key actions run only at depth 1
    uint16_t KeyMapSet;        // 1 while the line editor reads a command line, else 0
    uint16_t PrefixState;      // 2 after the prefix key, advanced modulo 4 by every key
    uint16_t LabelSet;         // KeyLabelSet shown in the function-key guide
    uint16_t StartupMacroOffered;
    uint8_t TypeAheadPrev;     // previous character taken from type-ahead text
    // 1 while WaitForKeyPress waits (a page pause, WAIT, Ctrl-S), so that a
    // host typing commands from a pipe can answer it instead of taking
    // command text for the key.
    uint8_t PressWaiting;
    uint8_t CtrlLetterMap[27]; // key actions of Ctrl+@ .. Ctrl+Z (changed by -TMIRO)
    // Input poll throttle.
    uint32_t NextPollTick;
    // Key script playing.
    int32_t PaceCounter, PaceMax, PaceKeyCost;
    uint32_t PaceTick;         // user-interface tick of the last pacing count
    uint32_t PollTick;         // user-interface tick at which PollKey last gave CR
    const char* ScriptTyping;  // rest of a script line being typed; null when none
    char ScriptLine[KeyScriptLineSize];
    uint8_t ScriptBuffer[KeyScriptReadSize];
    uint16_t ScriptBufferPos, ScriptBufferLength;
    uint8_t ScriptAfterCr;     // the last line ended at a CR: a following LF is skipped
    // Key log.
    uint32_t LogLastKeyTick;   // user-interface tick of the last logged key
    uint16_t LogDirty;         // records written since the file was last committed
};
extern KeyStateRec KeyState;

// Function-key command strings typed by Shift+Ctrl with f·1 to f·10; null when
// unset. The state file owns the texts.
extern const char* FunctionKeyStrings[10];

// Set by Ctrl+0: the step command stops repeating.
extern uint16_t StopRepeatedStepping;

// The tick counter of the user interface (55 ms ticks of the system clock).
uint32_t UserInterfaceTicks();

// Waits for the next key and returns its character, or 0 for a key without
// one. A key action's editing code comes back as 27 with KeyState.EditLetter set.
int GetKey();
// One step of key input (type-ahead text, key script or key event, key maps).
int ReadKeyAndDispatch();
// Fetches one key event from the key script or the user-interface side;
// returns 1 for an event.
int FetchKeyEvent();
// Waits until a key is pressed and returns its character (0 for a key
// without one). The user interface also resumes the core without a key (a
// key's release, a change of the held modifiers, a window event); those do
// not end the wait.
int WaitForKeyPress();
// Checks for a key without waiting; returns its character or 0.
int PollKey();
// A character that a running command polled for the break key and that was
// not one: kept, in the order typed, for the next key read (the prompt's),
// so that a line typed while the target runs is not lost. A break key drops
// what was kept.
void KeepTypedKey(int c);
void DropTypedKeys();
// Arms the input poll throttle: the first poll comes after 300 ms.
void StartInputPoll();
// Waits for a key event: its key index, or for a character 0 with the
// character stored in *character (the movement controls Ctrl-C, -R, -E, -S,
// -D, -X give the indexes of ROLL UP, ROLL DOWN, up, left, right, down).
int WaitKeyIndex(int* character);

// Posts the label set of the function-key guide (request 13) when it is one of
// the three guides.
void PostKeyLabels();
void PostFKeyLabelSet();
// Sets the key action of Ctrl+letter (the -TMIRO option); letter 'A'..'Z' or 1..26.
void SetCtrlKeyAction(int letter, int action);

// Hot-key execution commands.
enum HotKeyKind : int { HotKeyGo = 0, HotKeyReturn = 1, HotKeyGoToCursor = 2, HotKeyTrace = 3, HotKeyStep = 4 };
void HotKeyRun(int kind);
// What the hot keys and the code view's view keys run: run control's hot-key
// command and the code view's move. Bound at compile time; the key reader's
// tests put recorders here and put the procedures back.
struct KeyActionCallsRec {
    void (*HotKey)(int kind, int sourceMode);
    void (*MoveView)(int move);
};
extern KeyActionCallsRec KeyActionCalls;
// Switches the text cursor between the code view and the command window.
void ToggleCodeFocus();
// A move (ViewMove) of the view that has the focus: the code view, or the
// command window's view of the scroll-back.
void MoveFocusView(int move);

// The key actions: index of KeyActionTable and value of the key maps. The
// reserved slots do nothing; the maps still name some of them.
enum KeyActionIndex : uint8_t {
    KaNone = 0, KaEditInsert = 1, KaEditDelete = 2, KaEditUp = 3, KaEditDown = 4, KaEditEnd = 5,
    KaEditRight = 6, KaEditLeft = 7, KaEditStart = 8, KaEditRecallRest = 9, KaLineStart = 10,
    KaInspectWord = 11, KaReloadLayout = 12, KaNextWindow = 13, KaShowPc = 14, KaPrefix = 15, KaPageUp = 16,
    KaPageDown = 17, KaLineUp = 18, KaFind = 19, KaFindAgain = 20, KaPreviousWindow = 21, KaTypeWord = 22,
    KaCursorLeft = 23, KaCursorRight = 24, KaLineDown = 25, KaInspectSelection = 26, KaWatch = 27,
    KaReserved28 = 28, KaToggleFocus = 29, KaNextModule = 30, KaSwitchFromCursor = 31, KaSearchAgain = 32,
    KaCopyWord = 33, KaHelp = 34, KaReserved35 = 35, KaReserved36 = 36, KaReserved37 = 37, KaModuleList = 38,
    KaReserved39 = 39, KaSwitchAtPc = 40, KaSearch = 41, KaGo = 42, KaGoToCursor = 43, KaTrace = 44,
    KaToggleBreak = 45, KaStep = 46, KaOptions = 47, KaReserved48 = 48, KaReserved49 = 49, KaStopStepping = 50,
    KaReserved51 = 51, KaReserved52 = 52, KaReserved53 = 53, KaReserved54 = 54, KaReserved55 = 55,
    KaReserved56 = 56, KaReserved57 = 57, KaReserved58 = 58, KaMaximize = 59, KaReturn = 60, KaDownOrNext = 61,
    KaUpOrPrevious = 62, KaEditRecallOne = 63, KaEditHistoryList = 64, KaEditClearLine = 65,
    KaEditClearAll = 66, KaEditComplete = 67, KaHistoryNewer = 68, KaHistoryOlder = 69, KaPaste = 70,
    KaCopyPage = 71,
};

// The key action table: 72 actions, each returning 0 when it handled the key,
// or 27 with KeyState.EditLetter set for an editing code.
constexpr int KeyActionCount = KaCopyPage + 1;
using KeyAction = int (*)();
extern const KeyAction KeyActionTable[KeyActionCount];

// Key log and key script files.
// Starts the key log of KeyFiles.Name, empty; false (reported) when the
// file cannot be written.
bool StartKeyLog();
void WriteKeyLog(int modifiers, int keyCode, int character);
// Writes the keys logged so far to the file now (a host that waits for its
// input commits them there, so that a session ended by force keeps them).
void CommitKeyLog();
void CloseKeyLog();
void CloseKeyScript();
// Puts the key reader back to its start-up state (tests and a new core).
void ResetKeyboardState();
