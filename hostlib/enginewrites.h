// The named writes a windowed host makes into the engine's records, beyond
// the protocol blocks (GuiInputEvent, GuiRequest, CoreErrorCode) and the hooks
// it installs. Each says what the write means for the engine, so that the
// windows and the frame never reach into a record field by field.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct OptionItem;
struct HistoryRecordRec;
struct OptionDialogServicesRec;

// --- Console geometry ------------------------------------------------------
// The code pane shows `columns` x `rows` text cells: the core lays out its
// next screen with them (the two rows above the text are the pane's heading).
void SetCodePaneSize(uint16_t columns, uint16_t rows);
// The command pane shows `columns` x `rows` text cells.
void SetCommandPaneSize(uint16_t columns, uint16_t rows);

// --- Radix of numbers without a radix mark -----------------------------------
// The user's choice of decimal numbers (the project's option word) replaces
// the start-up radix 16.
void UseDecimalRadix();
// For the lifetime of the object, numbers without a radix mark are read and
// shown in `radix` (an inspect window's own); the radix before comes back
// afterwards.
class ScopedRadix {
public:
    explicit ScopedRadix(uint16_t radix);
    ~ScopedRadix();
    ScopedRadix(const ScopedRadix&) = delete;
    ScopedRadix& operator=(const ScopedRadix&) = delete;
private:
    uint16_t Saved;
};

// --- Option values ---------------------------------------------------------
// Reads item i of an option table from `text` (code page 932) as the parser
// reads the value from a command line; an error sets the parse error flag.
// The parse pointer does not stay on the text.
void ReadOptionValueText(uint32_t count, OptionItem* table, uint32_t i, const std::string& text);
// A new line, dialog or section starts with no argument error and no library
// error text from before.
void ClearParseError();
void ClearLibraryErrorText();
// A section of the project file that set nothing is malformed.
void SetParseError();

// --- The history window's line cache -----------------------------------------
// The trace display counts the lines of each frame it formats into `cache`
// and shows decoded frames (the trace-off bit stays); no frame is formatted.
void AttachHistoryCache(std::vector<uint16_t>* cache);
// The trace display stops counting into `cache` (when it still does).
void DetachHistoryCache(const std::vector<uint16_t>* cache);
// The next frame asked for is formatted again.
void ForgetFormattedHistoryFrame();
// Formats frame `index` into HistoryRecord (read backwards from its end when
// `backwards`). False when the trace could not be read.
bool FormatHistoryFrameAt(int32_t index, bool backwards = false);

// --- The configuration file --------------------------------------------------
// The target's configuration file is read from `path`; empty: the bare file
// name in the current directory.
void SetConfigFilePath(const std::string& path);

// --- Questions, messages and the end of the program ----------------------------
// The user's answer to the core's yes/no question (the core waits for it in
// CommandRunState).
void AnswerCoreQuestion(bool yes);
// While the frame asks whether to end, commands count as refused; the answer
// "no" makes the command state idle again.
void MarkExitQuestionOpen();
void MarkExitQuestionClosed();
// The program ends (the core and the frame close) / goes on after all.
void RequestExit();
void CancelExit();
// The status word has been shown (or is not wanted): the core may report the
// next one.
void TakeStatusWord();
// A window's text for the frame's status line, shown as the core's own texts
// (a text status word with the text in MessageBuffer).
void PostStatusText(const std::string& text);
// For the lifetime of the object the core's messages do not beep.
class ScopedNoBeep {
public:
    ScopedNoBeep();
    ~ScopedNoBeep();
    ScopedNoBeep(const ScopedNoBeep&) = delete;
    ScopedNoBeep& operator=(const ScopedNoBeep&) = delete;
};
// Messages in English (a code window titled in English).
void UseEnglishMessages();

// --- The trace display ---------------------------------------------------------
// The history window shows frames decoded (2) or raw (1); the trace display
// prints them the same way.
void SetHistoryDisplayMode(uint16_t mode);
// Rebuilds the history record from the trace (SetupHistoryRecord) letting it
// read a trace the user stopped while the target runs on when `whileRunning`;
// the record's flags are as before afterwards. Returns the frame count.
int SetupHistoryRecordReading(bool whileRunning);
// The history window has been rebuilt: a run need not ask for it again.
void ClearHistoryRebuild();

// --- Symbols -------------------------------------------------------------------
// Symbol names compare byte for byte (or with the case of letters ignored).
void SetSymbolCaseSensitive(bool sensitive);

// --- The windows' display options (kept in the project file) -------------------
// The options the register, stack and local windows' line builders follow
// (the bits of RegWindowOptions, StackWindowOptions, LocalWindowOptions).
// The toggles flip `bits` and return the options as they now are.
void SetRegisterLineOptions(uint16_t options);
uint16_t ToggleRegisterLineOptions(uint16_t bits);
void SetStackLineOptions(uint16_t options);
void SetLocalLineOptions(uint16_t options);
uint16_t ToggleLocalLineOptions(uint16_t bits);

// --- The text screen -----------------------------------------------------------
// The code pane's (or the command pane's) changed cells are on the window: the
// core collects its next changes from none.
void MarkScreenPanePainted(bool codePane);

// --- Break points ----------------------------------------------------------------
// The saved break-point list (as the BS command saves it) read back from the
// project file becomes the list the break window's load (F6) restores; the
// name store carries it across a reset of the program information.
void KeepSavedBreakList(uint32_t nameHandle);

// --- Run control -----------------------------------------------------------------
// A running go or step command is asked to stop (the break key while the
// target runs); any other command state stays.
void AskRunToStop();
// The project file turned the trace functions off (%TRC): the history window
// is hidden and the trace is not read.
void TurnTraceFunctionsOff();

// --- The code, command, history and I/O windows ----------------------------------
// The core lays out its panes again for a window's new size (the layout
// service); the start-up command text, which the service uses as scratch,
// is the same afterwards.
void RelayoutPanesKeepingStartupText();
// Pasted text is typed into the command line from `text` (which must live
// until it is taken); DropTypeAhead forgets the rest of it.
void TypeAhead(const char* text);
void DropTypeAhead();
// The core is no longer resumed: it counts as waiting for a key (the frame closes).
void MarkCoreWaitingForKey();
// The status bar's run indicator follows the run state.
void UpdateRunIndicator();
// --- The frame, its menus and dialogs --------------------------------------------
// The frame has created the debugger windows (true) or is without them: the
// core asks them to refresh and takes scripted keys only while they exist.
void MarkDebugWindowsCreated(bool created);
// The user cancelled the transfer (ESC in the progress dialog, or its close box).
void CancelTransfer();
// The progress dialog is on the screen; closed, the display is idle again.
void MarkProgressDialogOpen();
void MarkProgressDialogClosed();
// The services the settings procedures ask of an open option dialog.
void InstallOptionDialogServices(const OptionDialogServicesRec& services);
// The start-up command text becomes `text`: the project's start-up commands,
// or the expression the next watch or inspect event of a window hands the
// core. A text too
// long for the buffer ends before the character that does not fit whole.
void SetStartupCommandText(const std::string& text);

// --- The list windows: watch, local, inspect -----------------------------------------
// The local list built anew for the local window standing at `top` with
// the cursor on row `cursor`; the builder moves both to where the function
// shown was left. Returns the line count.
uint32_t BuildLocalListAt(uint32_t* top, uint16_t* cursor);
// An inspect window's line hands its expression and its text to the next
// inspect window (the inspect request's expression and line); returns the
// line's text as the request carries it.
char* HandOverInspectLine(const std::string& expression, const std::string& text);
