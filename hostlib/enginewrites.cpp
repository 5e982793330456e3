/*
 * Carries the user interface's changes into the engine's global records, where the core and the
 * formatters find them later. Many writes only set a state or a flag and return; acting on it is
 * left to the code that reads it. Where an engine procedure takes its input from a record, the
 * function fills the record, calls the procedure and then restores or clears what was meant for
 * that call alone. Some pointers are stored without a copy, so their owners must outlive the use
 * or detach them.
 */
#include "hostlib/enginewrites.h"

#include <cstdio>
#include <cstring>

#include "base/report.h"
#include "base/syslayer.h"
#include "base/textscreen.h"
#include "core/argparse.h"
#include "core/guiprotocol.h"
#include "proginfo/symbols.h"
#include "proginfo/symstore.h"
#include "proginfo/varlists.h"
#include "target/breakpoints.h"
#include "target/calllayer.h"
#include "target/optionitems.h"
#include "target/progress.h"
#include "target/registers.h"
#include "target/runcontrol.h"
#include "target/targetinit.h"
#include "target/tracedisplay.h"
#include "target/unwinder.h"

namespace {
constexpr uint16_t CodePaneHeadingRows = 2;
// Written to Index to forget a frame, and read back from it as the sign that formatting failed.
constexpr int32_t NoHistoryFrame = -1;
constexpr uint16_t HistoryDisplayDecoded = 2;
}  // namespace

// Only the sizes are stored; no layout runs here. The heading counts as part of the pane, so 20
// text rows give CodeRows 22, which is also the command pane's first row.
void SetCodePaneSize(uint16_t columns, uint16_t rows) {
    GuiInputEvent.CodeColumns = columns;
    TextScreen.CodeRows = static_cast<uint16_t>(rows + CodePaneHeadingRows);
}

void SetCommandPaneSize(uint16_t columns, uint16_t rows) {
    GuiInputEvent.CommandColumns = columns;
    TextScreen.CommandRows = rows;
}

void UseDecimalRadix() { ArgParseState.Radix = 10; }

// The old radix is saved before the new one is set, so scopes can nest. A UseDecimalRadix inside a
// scope is undone at its end.
ScopedRadix::ScopedRadix(uint16_t radix) : Saved(ArgParseState.Radix) { ArgParseState.Radix = radix; }
ScopedRadix::~ScopedRadix() { ArgParseState.Radix = Saved; }

// The parser reads straight from the caller's string through Ptr. It is pointed at a constant
// empty text afterwards, so that it does not dangle once the string is gone.
void ReadOptionValueText(uint32_t count, OptionItem* table, uint32_t i, const std::string& text) {
    ArgParseState.Ptr = text.c_str();
    ReadOptionItemValue(count, table, i);
    ArgParseState.Ptr = "";
}

void ClearParseError() { ArgParseState.ErrorFlag = 0; }
void ClearLibraryErrorText() { HvxErrorText[0] = 0; }
void SetParseError() { ArgParseState.ErrorFlag = 1; }

// Of the old flags only HistTraceOff survives; the display goes back to decoded. The cache stays
// the caller's, who must call DetachHistoryCache before destroying it.
void AttachHistoryCache(std::vector<uint16_t>* cache) {
    HistoryRecord.Flags = static_cast<uint16_t>((HistoryRecord.Flags & HistTraceOff) | HistoryDisplayDecoded);
    HistoryRecord.LineCache = cache;
    HistoryRecord.Index = NoHistoryFrame;
}

// The comparison protects a cache attached since: a late detach of an older one leaves it in
// place.
void DetachHistoryCache(const std::vector<uint16_t>* cache) {
    if (HistoryRecord.LineCache == cache) HistoryRecord.LineCache = nullptr;
}

void ForgetFormattedHistoryFrame() { HistoryRecord.Index = NoHistoryFrame; }

// The formatter takes its frame number and direction from the record and reports failure there
// too, in Index. The backwards bit lasts for this one call.
bool FormatHistoryFrameAt(int32_t index, bool backwards) {
    HistoryRecord.Index = index;
    if (backwards) HistoryRecord.Flags |= HistBackwards;
    FormatHistoryFrame(&HistoryRecord);
    HistoryRecord.Flags &= static_cast<uint16_t>(~HistBackwards);
    return HistoryRecord.Index != NoHistoryFrame;
}

void SetConfigFilePath(const std::string& path) {
    std::snprintf(ConfigFilePath, sizeof ConfigFilePath, "%s", path.c_str());
}

void AnswerCoreQuestion(bool yes) { CommandRunState = yes ? RunStateAnswerYes : RunStateAnswerNo; }
// This changes the run state only; ExitQuestionIsOpen reads ExitRequested, which stays as it is.
void MarkExitQuestionOpen() { CommandRunState = RunStateExit; }
void MarkExitQuestionClosed() { CommandRunState = RunStateIdle; }
void RequestExit() { ExitRequested = 1; }
// Zero clears the open question's bit along with the decision.
void CancelExit() { ExitRequested = 0; }

void TakeStatusWord() { StatusWord = 0; }
void PostStatusText(const std::string& text) {
    // The text goes in before the status word that announces it, and is cut to the buffer's size.
    std::snprintf(MessageBuffer, sizeof MessageBuffer, "%s", text.c_str());
    StatusWord = StatusBitText;
}

// Scopes must not nest: the end of an inner one turns the beep on for the rest of the outer.
ScopedNoBeep::ScopedNoBeep() { SuppressBeep = 1; }
ScopedNoBeep::~ScopedNoBeep() { SuppressBeep = 0; }

void UseEnglishMessages() { LanguageFlag = 0; }

void SetHistoryDisplayMode(uint16_t mode) {
    HistoryRecord.Flags = mode;
    TraceDisplay.DisplayMode = static_cast<uint16_t>((TraceDisplay.DisplayMode & ~HistModeMask) | mode);
}

// The flags are put back whole, so neither the temporary bit nor a change made during the set-up
// remains.
int SetupHistoryRecordReading(bool whileRunning) {
    const uint16_t flags = HistoryRecord.Flags;
    if (whileRunning) HistoryRecord.Flags |= HistReadWhileRunning;
    const int count = SetupHistoryRecord(&HistoryRecord);
    HistoryRecord.Flags = flags;
    return count;
}

void ClearHistoryRebuild() { HistoryRebuildFlag = 0; }

void SetSymbolCaseSensitive(bool sensitive) { SymbolCaseSensitive = sensitive ? 1 : 0; }

void SetRegisterLineOptions(uint16_t options) { RegWindowOptions = options; }
// The answer is the new value: options 5 toggled with 4 give 1.
uint16_t ToggleRegisterLineOptions(uint16_t bits) { return RegWindowOptions ^= bits; }
void SetStackLineOptions(uint16_t options) { StackWindowOptions = options; }
void SetLocalLineOptions(uint16_t options) { LocalWindowOptions = options; }
uint16_t ToggleLocalLineOptions(uint16_t bits) { return LocalWindowOptions ^= bits; }

// A Bottom of 0 alone marks the rectangle as empty; its other sides keep their old values.
void MarkScreenPanePainted(bool codePane) { DirtyRects[codePane ? 1 : 0].Bottom = 0; }

// The store is given the variable's address, not the handle's value, so it can reach the handle
// later.
void KeepSavedBreakList(uint32_t nameHandle) {
    BreakPointSaveHandle = nameHandle;
    RegisterStoreTenant(TenantBreakList, nullptr, nullptr, &BreakPointSaveHandle);
}

// Other states, such as a waiting question or its answer, must not be overwritten by a stop
// request.
void AskRunToStop() {
    if (CommandRunState == RunStateRun) CommandRunState = RunStateStopRequested;
}

void TurnTraceFunctionsOff() { HistoryRecord.Flags |= HistTraceOff; }

// --- The code, command, history and I/O windows ----------------------------------
void RelayoutPanesKeepingStartupText() {
    // The layout service may replace the start-up command text, so it is copied first and written
    // back afterwards.
    const std::string saved(StartupCommandBuffer);
    RunCoreService("", SvcLayoutChanged);
    std::snprintf(StartupCommandBuffer, StartupCommandBufferSize, "%s", saved.c_str());
}

// The pointer is kept, not the text, so the caller's buffer must live until the type-ahead is
// finished or dropped.
void TypeAhead(const char* text) { TypeAheadText = text; }
void DropTypeAhead() { TypeAheadText = nullptr; }
void MarkCoreWaitingForKey() { CoreWaitState = 1; }
void UpdateRunIndicator() { SetRunIndicator(TargetRunState); }

// --- The frame, its menus and dialogs --------------------------------------------
void MarkDebugWindowsCreated(bool created) { WindowsCreated = created ? 1 : 0; }

// Only a request: the transfer ends when its own code looks at the flag.
void CancelTransfer() { Progress.Cancelled = 1; }
void MarkProgressDialogOpen() { Progress.DialogOpen = 1; }
void MarkProgressDialogClosed() {
    Progress.DialogOpen = 0;
    ProgressState = ProgressIdle;
}

void InstallOptionDialogServices(const OptionDialogServicesRec& services) { OptionDialogServices = services; }

// Cuts a long text at a character boundary, never between the two bytes of a double-byte
// character. In a buffer of 8 with 6 bytes taken, such a character would need 6 + 2 + 1 = 9 and is
// left out whole. A lead byte at the very end counts as one byte.
void SetStartupCommandText(const std::string& text) {
    size_t n = 0;
    while (text[n] && n + 1 < sizeof StartupCommandBuffer) {
        const size_t bytes = IsLeadByte(static_cast<unsigned char>(text[n])) && text[n + 1] ? 2 : 1;
        if (n + bytes + 1 > sizeof StartupCommandBuffer) break;
        n += bytes;
    }
    std::memcpy(StartupCommandBuffer, text.data(), n);
    StartupCommandBuffer[n] = 0;
}

// --- The list windows: watch, local, inspect -----------------------------------------
uint32_t BuildLocalListAt(uint32_t* top, uint16_t* cursor) {
    // The engine may move the top line and the cursor while it builds the list, so both go in
    // through VarLists and are read back from there.
    VarLists.TopLine = static_cast<uint16_t>(*top);
    VarLists.CursorLine = *cursor;
    const int count = BuildLocalList(static_cast<uint16_t>(*top), *cursor);
    *top = VarLists.TopLine;
    *cursor = VarLists.CursorLine;
    return static_cast<uint32_t>(count);
}

// The returned line is the engine's own buffer, overwritten by the next call. Both texts are cut
// to their buffers.
char* HandOverInspectLine(const std::string& expression, const std::string& text) {
    std::snprintf(InspectExpressionText, sizeof InspectExpressionText, "%s", expression.c_str());
    std::snprintf(VarLists.InspectLine, sizeof VarLists.InspectLine, "%s", text.c_str());
    return VarLists.InspectLine;
}
