// The code view: the code region of the text screen (rows 1 to the last code
// row - 1), in disassembly mode (instruction rows with label and source-line
// rows between them) or source mode (a source file with line numbers). It
// follows the PC after every stop, carries the code cursor that the
// run-to-cursor and break-point keys use, and keeps a short history of the
// positions it showed.
//
// Its procedures live in three files: core/codeview.cpp (the modes, the rows,
// following the PC, the rows' text for search and copy), core/codecursor.cpp
// (the cursor, moving it and the view, break points and runs at it, the word
// at it) and core/codenavigation.cpp (the module list, the view history, the
// two code windows' positions, the thumb, the backtrace's jumps).
#pragma once
#include <cstdint>

#include "base/codepane.h"

// Moves of a view (the code view with the code focus, else the command
// window's view of the scroll-back).
enum ViewMove : int { ViewLineUp, ViewLineDown, ViewPageUp, ViewPageDown, ViewTop, ViewBottom };

// Moves of the code cursor within a row.
enum CodeCursorMove : int {
    CursorLeft, CursorRight,           // one text column (source mode)
    CursorLineStart, CursorLineEnd,    // source mode
    CursorNextColumn,                  // disassembly: cycles the columns 0, 9, 21
};


constexpr int CodeViewRowsMax = 160;
constexpr int CodeViewHistorySize = 32;
constexpr uint16_t NoPcLine = 0x8000;            // the PC is not in the shown file
constexpr uint16_t HistoryDisasmEntry = 0xFFFE;  // a history entry of a disassembly position
constexpr uint16_t HistoryEmpty = 0xFFFF;
constexpr int MarkAreaColumns = 5;               // "NNNN|" in front of a source line

// Kinds of disassembly rows.
enum CodeRowKind : uint8_t { RowInstruction = 0, RowLabel = 1, RowSource = 2 };

// One entry of the view history: {line or 0xFFFE, address low, address high,
// first-row kind, marked row}.
struct ViewHistoryEntry {
    uint16_t Line;
    uint16_t AddressLow, AddressHigh;
    uint16_t FirstKind;
    uint16_t MarkedRow;
};
static_assert(sizeof(ViewHistoryEntry) * CodeViewHistorySize == 320, "the history is one block of 320 bytes");

struct CodeViewRec {
    uint16_t SourceMode;                      // CodeViewSource in source mode, else CodeViewNone
    uint32_t ViewAddress;                     // disassembly: address of the next row to draw
    uint32_t RowTable[CodeViewRowsMax];       // by screen row: address, or source line
    uint8_t RowKind[CodeViewRowsMax];         // by screen row: CodeRowKind
    char SourceFile[256];                     // file shown in source mode
    uint16_t Module;                          // its module number (0-based), 0xFFFF none
    uint16_t CurrentLine;                     // PC line in the file, NoPcLine when elsewhere
    uint16_t LineCount;                       // lines of the file, 0 until counted
    uint16_t CursorColumn;                    // screen column of the cursor
    uint16_t TextColumn;                      // column in the line (mark area included)
    int16_t HorizontalOffset;                 // first shown text column, a multiple of 5
    int16_t CurrentWindow;                    // code window asked in request 9
    char ReportedMissing[256];                // the missing source file reported last
    ViewHistoryEntry History[CodeViewHistorySize];
    uint16_t HistoryIndex;
    uint16_t HistoryAllocated;
};
extern CodeViewRec CodeView;

// The state a code window keeps of the shared view (each code window one).
struct CodeViewSaveRec {
    uint32_t FirstRowWord;
    uint16_t CursorColumn, CursorRow, TextColumn;
    int16_t HorizontalOffset;
    uint16_t Mode;
    char SourceFile[256];
    uint16_t SourceMode;
    uint16_t Valid;
    uint16_t CurrentLine, LineCount;
};
void SaveRestoreCodeView(CodeViewSaveRec* state, int restore);
// A run starts: the code view shows no PC row until the next stop.
void ForgetPcWhileRunning();

// Start-up: disassembly mode at the PC.
void ShowDisassemblyView();
// Draws the code view anew in its mode (after the screen layout changed).
void RedrawCodeView();
// One code-view row or source line as text for the window side's search and
// copy (into buffer, 1024 bytes, terminated); 0, or 0xFFFF when there is none.
uint16_t GetCodeViewLineText(char* buffer, int line);
// A search found the n-th disassembly row below the region: the view is
// drawn with that row first. 0 when there is no such row.
int ShowBeyondRowFirst(int n);

void SetCodeViewMode(int mode);
void SwitchCodeViewMode(int mode, int fromCursor);
void RedrawDisasmRows();
void RedrawDisasmView(int firstRowKind);
void DrawCodeRow(int row);
// Shows the file from the top line; 1 when the top line could not be read.
int ShowSourceRows(const char* file, uint32_t topLine, int resetColumns);
int ShowSourceAt(const char* file, uint32_t topLine, int resetColumns);
void ShowSourceFile(const char* file, uint32_t line);
void DrawSourceRow(int row);
// Brings the view to the PC; file and line are the PC's (null, 0 none).
void ShowCodeAtPc(const char* file, uint32_t line);
// The same with the PC's line looked up (service 7, stop reports).
void ShowCodeAtPcNow();
// In source view, the source line the PC lies inside (a step broken off in
// the middle of a line): the view stays in source view on that line. False,
// and nothing shown, when the PC lies in no line or the view is disassembly.
bool ShowCodeInsideLine();
void ShowDisassemblyAt(uint32_t address);
// Shows line n of the current source file (service 8), the file's end
// filling the window when n is near it.
void ShowCurrentSourceLine(uint32_t line);

void PaintCodeCursor(int on);
void ShowCodeCursor();
void HideCodeCursor();
void SetCodeWindowTitle(const char* text);
// The code window's title (without attribute markers).
extern char CodeWindowTitle[256];

void MoveCodeView(int move);        // ViewMove
void MoveCodeCursor(int move);      // CodeCursorMove
int CodeHorizontalOffset();
int CodeCaretColumn();
// Finds the address n rows before the first row; its row kind before it.
int BackUpRows(int n, uint32_t* address, uint8_t* kindBefore);

int GetCursorLineAddress(uint32_t* address, int exactLine, int lenient);
void RunToCursor();
void ToggleBreakAtCursor();
// A click in the code region: 1 when it hit the mark area.
int ClickInCodeRow(int column, int row);

void ModuleListDialog();
void NextModuleSource();
void ShowModuleSource(uint32_t module);
// Comb sort of module numbers by their names (file part with full paths).
void SortModulesByName(uint32_t* modules, uint32_t count);

// The word at the code cursor. Source mode, mode 1: the identifier with its
// member suffixes; mode 2: the user selects the text on the cursor row and
// ends with "I" or "W" (returned) or ESC (0). Disassembly mode: the row's
// address or operands (GetWordAtCursorAsm).
int GetWordAtCursor(char* buffer, int size, int mode);
int GetWordAtCursorAsm(char* buffer, int size);
bool IsSymChar(int c);

void AllocViewHistory();
void PushViewHistory();
void ClearViewHistory();
int StepViewHistory(int newer);

int CodeThumbPos();
int GetCodeThumbPos();
void ThumbCodeView(int position);
int SwitchViewAtPc();
void SwitchViewFromCursor();
// A line of the backtrace window (event 0x8400): an address after the ":" in
// column 20 (disassembly), or "file:line" (source mode).
void JumpToBacktraceLine(const char* text);

// The module numbers of the last module dialog, sorted by name.
const uint32_t* ModuleDialogList();
// The code view as the program starts: disassembly, keys to the command
// line, the whole view record as at start (nothing shown, nothing reported).
void ResetCodeViewMode();
// The program information's store is being reset (a load, INIT): the shown
// file's module record and the view history go with it.
void ForgetModuleOnStoreReset();
