// The line editor: every line typed into the core (the command line, the value
// of the "." statement, KEYIN lines, values asked for by commands) is edited
// in place on the text screen, with the command history ring, prefix search,
// DOS-style recall, the history list and symbol completion; and the caret and
// block cursor that the window side shows.
#pragma once
#include <cstdint>

constexpr int HistoryRingSize = 1400;
constexpr int EditLineMax = 1023;

// The command history: lines ended by a zero byte, written in a circle. The
// write index, oldest index, non-empty flag and ring are what the state file
// keeps; the walk index is not saved.
struct CommandHistoryRec {
    uint8_t* Ring;          // HistoryRingSize bytes
    uint16_t WriteIndex;    // where the next line goes
    uint16_t OldestIndex;   // start of the oldest line
    uint16_t WalkIndex;     // start of the line last taken by a history search
    uint16_t NonEmpty;      // 1 once a line was added
};
extern CommandHistoryRec CommandHistory;

// The editor's state. The working copy of a line belongs to its EditLine
// call, so that a line asked for by a command that a hot key runs while the
// command line is edited does not disturb the command line.
struct LineEditorRec {
    uint16_t InsertMode;         // on at the start of every line
    uint16_t CursorAtEnd;        // the cursor stands at the end of the line (caret shown)
    uint8_t HeldLead;            // lead byte of the echo waiting for its trail byte
    uint16_t BlockColumn;        // block cursor cell; 0xFFFF none
    uint16_t BlockRow;
    uint32_t Draws;              // lines drawn while edited, counted (the editor's work)
    uint16_t Editing;            // lines being edited: a key wait outside any is for a single key
};
extern LineEditorRec LineEditor;
// Symbol completion remembers where its walk over the global symbols stands.
extern uint32_t SymbolWalkPosition;

// Flags of EditLine.
enum EditLineFlags : int {
    EditInitialText = 1,    // the buffer's text is shown in reverse and replaced by the first key
    EditNoCancel = 0x80,    // ESC does not cancel (the command line)
};

// Reads a command line with the hot keys active; the line is echoed.
void InputCommandLine(char* buffer);
// Edits a line of at most maxLength (<= 1023) bytes into buffer; returns 1
// with a line, 0 when cancelled.
int EditLine(char* buffer, int maxLength, int flags);
// A stop of the target breaks off the editing of the command line to report
// itself: what was typed of the line so far is kept, and the next command
// line starts with it (nothing typed while the target ran is lost).
void KeepCommandLineAcrossStop();

// History ring.
void HistoryAdd(const char* line);
// Copies out the first line from the walk index that begins with prefix,
// backwards (direction 1) or forwards (0); with bit 7 the symbol completion
// runs instead. Returns 1 when found, else 0.
int HistoryFind(char* out, const char* prefix, int direction);
void ClearHistory();
// Starts a new walk at the live end of the ring.
void HistoryResetWalk();
// Returns the newest line, or null when the ring is empty.
const char* HistoryNewest(char* out);

// Symbol completion over the global symbols (none until a program is loaded).
int CompleteSymbolName(char* out, const char* pattern, int direction);

// Echo of the editor: TAB to the next multiple of 8, double-byte pairs whole.
void EchoChar(int c);

// Caret and block cursor.
void UpdateCaret();
void SetCoreCaret(int column, int row);
void HideCoreCaret();
void ShowCellCursor(int column, int row);
void HideCellCursor();

// Puts the editor and the history back to their start-up state (tests).
void ResetLineEditorState();
