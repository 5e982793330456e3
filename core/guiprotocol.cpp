#include "core/guiprotocol.h"

#include <cstdio>
#include <cstring>

#include "base/coroutine.h"
#include "base/output.h"
#include "base/report.h"
#include "base/runstate.h"
#include "base/startupsettings.h"
#include "base/syslayer.h"
#include "base/textscreen.h"
#include "core/argparse.h"
#include "core/codeview.h"
#include "core/commandcodes.h"
#include "core/interpreter.h"
#include "core/keyboard.h"
#include "core/plugin.h"
#include "core/redirection.h"
#include "core/statefile.h"
#include "proginfo/loader.h"
#include "proginfo/sourcefiles.h"
#include "proginfo/valuedisplay.h"
#include "proginfo/varlists.h"
#include "proginfo/watches.h"
#include "target/breakpoints.h"
#include "target/disassembler.h"
#include "target/hwsettings.h"
#include "target/memcommands.h"
#include "target/memdump.h"
#include "target/targetinit.h"
#include "target/tracedisplay.h"

ServiceCallsRec ServiceCalls = {ShowCodeAtPcNow, InspectExpressionFrom, AddWatchText};
uint32_t ServiceValueWord = 0;

namespace {

constexpr uint32_t ThumbRange = 1000;

// Runs a command's handler on a text as if typed after its keyword: the
// dispatcher buffer holds the keyword and the text, the parse pointer stands
// after the keyword. The dispatcher buffer is the core's own; it is put back.
void RunServiceCommand(int code, const char* keyword, const char* text) {
    char saved[sizeof DispatcherBuffer];
    std::memcpy(saved, DispatcherBuffer, sizeof saved);
    const size_t k = std::strlen(keyword);
    std::memcpy(DispatcherBuffer, keyword, k);
    size_t n = std::strlen(text);
    if (n > sizeof DispatcherBuffer - k - 1) n = sizeof DispatcherBuffer - k - 1;
    std::memcpy(DispatcherBuffer + k, text, n);
    DispatcherBuffer[k + n] = 0;
    ArgParseState.Ptr = DispatcherBuffer + k;
    DispatchCommand(code);
    std::memcpy(DispatcherBuffer, saved, sizeof saved);
}

bool AllDigits(const char* text) {
    const char* p = SkipSpaces(text);
    if (!IsDigit(static_cast<uint8_t>(*p))) return false;
    while (IsDigit(static_cast<uint8_t>(*p))) ++p;
    return *SkipSpaces(p) == 0;
}

uint32_t DecimalOf(const char* text) {
    uint32_t v = 0;
    for (const char* p = SkipSpaces(text); IsDigit(static_cast<uint8_t>(*p)); ++p) v = v * 10 + (*p - '0');
    return v;
}

// An address that the configuration file lets the program reach: every
// address while the map is empty.
bool AddressIsAccessible(uint32_t address) {
    const AccessRangePair& first = AccessibleRangeMap.Pairs[0];
    if (first.First == 0 && first.Last == 0) return true;
    uint32_t a, b;
    return FindAccessibleRange(address, &a, &b) != 0;
}

// Service 4: an address (radix 16) into Arg0, after "," a value (radix 10) into Arg1.
void ServiceAddressValue() {
    ArgParseState.Radix = 16;
    GuiRequest.Arg0 = ParseAddress();
    if (!ArgParseState.ErrorFlag) {
        SkipBlanks();
        if (*ArgParseState.Ptr == ',') {
            ++ArgParseState.Ptr;
            GuiRequest.Arg1 = ParseDecimalValue();
        }
    }
    if (ArgParseState.ErrorFlag) ReportError(MsgBadAddress);
}

// Service 5: the values of the text written from Arg0 in units of the dump
// kind Arg2 (index into DumpUnitLetters), numbers in radix Arg1; the number
// of bytes written into Arg3.
void ServiceMemoryEdit() {
    const uint32_t address = GuiRequest.Arg0;
    const uint16_t savedWidth = ArgParseState.Width;
    GuiRequest.Arg3 = 0;
    ArgParseState.Radix = static_cast<uint16_t>(GuiRequest.Arg1 == 10 ? 10 : 16);
    ArgParseState.Width = static_cast<uint16_t>(DumpUnitLetters[GuiRequest.Arg2 < 7 ? GuiRequest.Arg2 : 0]);
    const uint32_t end = StoreValueList(address);
    ArgParseState.Width = savedWidth;
    GuiRequest.Arg3 = end - address;
}

// Service 8: the code view to a line (source mode) or an address.
// In the code view the caret stands on the cursor's cell.
void CaretToCodeCursor() {
    if (!CodeFocus) return;
    GuiInputEvent.CaretColumn = static_cast<uint16_t>(CodeCaretColumn());
    GuiInputEvent.CaretRow = CodeCursorRow;
}

void ServiceCodeLine(const char* text) {
    if (CodeViewMode == CodeViewSource) {
        if (!AllDigits(text)) {
            ReportError(MsgBadData);
            return;
        }
        ShowCurrentSourceLine(DecimalOf(text));
        CaretToCodeCursor();
        return;
    }
    ArgParseState.Radix = 16;
    const uint32_t address = ParseAddress();
    if (ArgParseState.ErrorFlag) return;
    if (!AddressIsAccessible(address)) {
        ReportError(MsgBusError);
        return;
    }
    ShowDisassemblyAt(address);
}

void RunService(const char* text, int service) {
    switch (service) {
    case SvcBreakPoint: RunServiceCommand(CodeBP, "BP", text); break;
    case SvcHardwareBreak: RunServiceCommand(CodeBH, "BH", text); break;
    case SvcLoad:
        // The text is "L name" or "LP name": the load body (not the L
        // command, which would drop a progress dialog the window side asked
        // for) finds its argument after the first two characters.
        {
            char saved[sizeof DispatcherBuffer];
            std::memcpy(saved, DispatcherBuffer, sizeof saved);
            std::strncpy(DispatcherBuffer, text, sizeof DispatcherBuffer - 1);
            DispatcherBuffer[sizeof DispatcherBuffer - 1] = 0;
            ArgParseState.Ptr = DispatcherBuffer + (std::strlen(DispatcherBuffer) >= 2 ? 2 : std::strlen(DispatcherBuffer));
            LoadProgramCommand();
            std::memcpy(DispatcherBuffer, saved, sizeof saved);
        }
        break;
    case SvcWatch: RunServiceCommand(CodeY, "Y", text); break;
    case SvcAddressValue: ServiceAddressValue(); break;
    case SvcMemoryEdit: ServiceMemoryEdit(); break;
    case SvcCodeAtPc:
        ServiceCalls.ShowCodeAtPc();
        break;
    case SvcCodeLine: ServiceCodeLine(text); break;
    case SvcLoadBreaks: RunServiceCommand(CodeBreakSwitch, "BL", text); break;
    case SvcSaveBreaks: RunServiceCommand(CodeBreakSwitch, "BS", text); break;
    case SvcLayoutChanged: OnScreenLayoutChanged(); break;
    case SvcTrigger: RunServiceCommand(CodeTRG, "TRG", text); break;
    case SvcTraceStopGo:
        if (!IsTraceReadable())
            RunServiceCommand(CodeTS, "TS", text);
        else
            RunServiceCommand(CodeTG, "TG", text);
        break;
    case SvcValue:
        SkipBlanks();
        if (*ArgParseState.Ptr == ',') ++ArgParseState.Ptr;
        ServiceValueWord = ParseValue();
        break;
    case SvcRtm: RunServiceCommand(CodeRTM, "RTM", text); break;
    case SvcTrc: RunServiceCommand(CodeTRC, "TRC", text); break;
    default: break;   // 6, 14 and unknown numbers: nothing
    }
}

// The thumb of the command window: the scroll-back's view line from the
// position, at least the region's rows - 1.
void ThumbCommandView(int position) {
    const ScrollbackRec& r = Scrollback;
    long line = static_cast<long>(position) * r.TotalLines / ThumbRange;
    const int lowest = TextScreen.CommandRows > 0 ? TextScreen.CommandRows - 1 : 0;
    if (line < lowest) line = lowest;
    MoveCommandView(static_cast<int>(line - r.ViewLine));
}

// Scroll-bar events: run with the focus of the window that sent them, between
// two yields, the code cursor's row and the focus put back afterwards.
void ScrollEvent(uint16_t code) {
    PaintCodeCursor(0);
    const uint16_t row = CodeCursorRow, focus = CodeFocus;
    const bool fromCode = GuiInputEvent.WindowKind == KindCode || GuiInputEvent.WindowKind == KindCode1;
    CodeFocus = fromCode ? 1 : 0;
    YieldToGui();
    const int firstCodeRow = 1;
    const int lastCodeRow = TextScreen.LastCodeRow > 2 ? TextScreen.LastCodeRow - 1 : 1;
    switch (code) {
    case EvPageDown: MoveFocusView(ViewPageDown); break;
    case EvLineDown:
        if (CodeFocus) CodeCursorRow = static_cast<uint16_t>(lastCodeRow);
        MoveFocusView(ViewLineDown);
        break;
    case EvPageUp: MoveFocusView(ViewPageUp); break;
    case EvLineUp:
        if (CodeFocus) CodeCursorRow = static_cast<uint16_t>(firstCodeRow);
        MoveFocusView(ViewLineUp);
        break;
    case EvTop: MoveFocusView(ViewTop); break;
    case EvBottom: MoveFocusView(ViewBottom); break;
    case EvThumbPosition:
        if (fromCode) {
            ThumbCodeView(GuiInputEvent.ThumbPosition);
        } else {
            ThumbCommandView(GuiInputEvent.ThumbPosition);
        }
        break;
    default: break;   // thumb tracking
    }
    GuiInputEvent.KeyCode = 0;
    YieldToGui();
    // The move drew the cursor's mark on the edge row it used: the mark and
    // the caret go back to the cursor's own row.
    PaintCodeCursor(0);
    CodeCursorRow = row;
    CodeFocus = focus;
    PaintCodeCursor(1);
    CaretToCodeCursor();
}

// A click in the mark area toggles the break point on that row. It runs as a
// service would, so that its errors become a status message.
void ToggleBreakFromClick(int row) {
    if (TargetRunState & 1) {
        SetStatusMessage(StsTargetRunning, StatusString);
        return;
    }
    const uint16_t savedRow = CodeCursorRow;
    CodeCursorRow = static_cast<uint16_t>(row);
    {
        const uint32_t active = CoreActive;
        const uint16_t errorFlag = ArgParseState.ErrorFlag;
        CoreActive = 0;
        SwitchStacksOutsideCore = 1;
        PushAbortPoint();
        SetAbortPoint([] {
            if (CoreErrorCode) return;
            ToggleBreakAtCursor();
        });
        PopAbortPoint();
        SwitchStacksOutsideCore = 0;
        CoreActive = active;
        ArgParseState.ErrorFlag = errorFlag;
        if (CoreErrorCode) {
            SetStatusMessage(static_cast<uint16_t>(CoreErrorCode - 1), StatusMessage);
            CoreErrorCode = 0;
        }
    }
    // The row was drawn as the cursor's while the toggle ran: its mark goes.
    PaintCodeCursor(0);
    CodeCursorRow = savedRow;
}

void MouseClick() {
    const int column = GuiRequest.ClickColumn, row = GuiRequest.ClickRow;
    if (row >= TextScreen.SplitRow) {
        if (CodeFocus) ToggleCodeFocus();
        return;
    }
    if (!CodeFocus) ToggleCodeFocus();
    const int toggle = ClickInCodeRow(column, row);
    CaretToCodeCursor();
    if (!toggle) return;
    const int before = BreakPointTable.Count;
    ToggleBreakFromClick(row);
    // The toggle ran outside the core, where the break window's request
    // could not be left: it is left now, as a toggle by F9 leaves it.
    if (BreakPointTable.Count != before && CoreActive) {
        GuiRequest.Code = ReqBreakWindow;
        GuiRequest.Arg0 = BreakPointTable.Count > before ? 1 : 0;
        YieldToGui();
    }
}

// An inspect window's view text: printed on the current row, then a new prompt.
void PrintInspectViewText() {
    ConsolePutc('\r');
    ClearToEndOfRow(0, TextScreen.CursorRow);
    ConsolePuts(StartupCommandBuffer);
    ConsolePutc('\n');
    ConsolePutc(StartupSettings.PromptChar);
}

}  // namespace

int WaitGuiEvent(int waitCode) {
    CoreWaitState = static_cast<uint16_t>(waitCode);
    if (waitCode == 1) {
        FlushRedirection();   // the ">" file is complete while the core waits for a key
        GuiInputEvent.HangFlag = 0;
        CloseSourceFiles();
        if (GetTraceUpdateState() == 2) {
            SetTraceUpdateState(0);
            GuiRequest.Code = ReqTraceChanged;
        }
    }
    YieldToGui();
    ServeTipRequest();
    CoreWaitState = 0;
    HotKeyRunning = 0;
    const uint16_t key = GuiInputEvent.KeyCode;
    KeyState.Modifiers = static_cast<uint8_t>(GuiInputEvent.Modifiers);
    if (key < 0x100) {
        const uint16_t c = GuiInputEvent.Character;
        KeyState.Character = static_cast<uint8_t>(c);
        KeyState.KeyCode = static_cast<uint8_t>(key);
        GuiInputEvent.Character = 0;
        GuiInputEvent.KeyCode = 0;
        return (c & 0xFF) || key ? 1 : 0;
    }
    KeyState.Character = 0;
    KeyState.KeyCode = 0;
    return 1;
}

void DispatchGuiEvent() {
    const uint16_t code = GuiInputEvent.KeyCode;
    if (code == EvExit) {
        GuiInputEvent.KeyCode = 0;
        SaveStateFile();
        CloseKeyLog();
        CoreHalt();
    }
    if (code >= EvPageDown && code <= EvThumbTracking) {
        ScrollEvent(code);
        return;
    }
    // An inspect keeps its code while it runs: the window side tells its own
    // inspect command from the code window's by it.
    if (code != EvInspect) GuiInputEvent.KeyCode = 0;
    switch (code) {
    case EvWindowActivated:
        PostCodeThumbPos(GetCodeThumbPos());
        PostCommandThumbPos(ScrollbackThumbPos());
        break;
    case EvMouseClick: MouseClick(); break;
    case EvDoubleClick:
        if (CodeViewMode == CodeViewSource && GuiRequest.ClickRow == CodeCursorRow) KeyActionTable[KaInspectWord]();
        break;
    case EvInspect: {
        // Cleared however the inspect ends, an abandoned evaluation included.
        struct ClearKey {
            ~ClearKey() { GuiInputEvent.KeyCode = 0; }
        } clear;
        static_assert(sizeof StartupCommandBuffer >= sizeof GuiCommandBuffer);
        StrCopyCut(StartupCommandBuffer, sizeof GuiCommandBuffer, GuiCommandBuffer);
        ServiceCalls.InspectExpression(StartupCommandBuffer);
        break;
    }
    case EvWatch:
        if (!ServiceCalls.AddWatch(StartupCommandBuffer, 2)) SetStatusMessage(StsCannotWatch, StatusString);
        break;
    case EvInspectViewText: PrintInspectViewText(); break;
    case EvSourceView:
        if (CodeViewMode == CodeViewDisasm) KeyActionTable[KaSwitchAtPc]();
        break;
    case EvDisassemblyView:
        if (CodeViewMode == CodeViewSource) KeyActionTable[KaSwitchAtPc]();
        break;
    case EvModuleList:
        ModuleListDialog();
        break;
    case EvCodeFocusGained:
    case EvCodeFocusLost:
        if (CodeFocus) PaintCodeCursor(code == EvCodeFocusGained);
        break;
    case EvBreakWindowAction:
        BreakWindowAction(GuiRequest.Arg0);
        break;
    case EvBacktraceJump:
        JumpToBacktraceLine(GuiCommandBuffer);
        break;
    default: break;
    }
}

void QueueCommandText(const char* text, int makeTypeAhead) {
    size_t n = text ? std::strlen(text) : 0;
    if (n > sizeof GuiCommandBuffer - 1) n = sizeof GuiCommandBuffer - 1;
    if (n) std::memcpy(GuiCommandBuffer, text, n);
    GuiCommandBuffer[n] = 0;
    if (makeTypeAhead) {
        TypeAheadText = GuiCommandBuffer;
        KeyState.TypeAheadPrev = 0;
    }
}

int RunCoreService(const char* text, int service) {
    const ArgParseStateRec saved = ArgParseState;
    const uint16_t savedRequest = GuiRequest.Code;
    GuiRequest.Code = 0;
    GuiInputEvent.ServiceRunning = 1;
    const char* const serviceText = text ? text : "";
    ArgParseState.Ptr = serviceText;
    ArgParseState.ErrorFlag = 0;
    ArgParseState.Nesting = 0;

    PushAbortPoint();
    SetAbortPoint([&] {
        if (CoreErrorCode) return;   // back from an abort: the service is abandoned
        StatusWord = 0;
        RunService(serviceText, service);
    });
    PopAbortPoint();

    GuiInputEvent.ServiceRunning = 0;
    ArgParseState.Radix = saved.Radix;
    ArgParseState.Ptr = saved.Ptr;
    ArgParseState.Nesting = saved.Nesting;
    if (service == SvcLoadBreaks) {   // loading the saved break points drops its errors
        ArgParseState.ErrorFlag = 0;
        CoreErrorCode = 0;
    }
    const bool failed = ArgParseState.ErrorFlag || CoreErrorCode;
    ArgParseState.ErrorFlag = saved.ErrorFlag;
    if (!failed) {
        // A service must not leave a request: it is dropped and reported.
        if (GuiRequest.Code) SetStatusMessage(StsSysCommandError, StatusString);
        GuiRequest.Code = savedRequest;
        return 0;
    }
    if (CoreErrorCode) {
        SetStatusMessage(static_cast<uint16_t>(CoreErrorCode - 1), StatusMessage);
        CoreErrorCode = 0;
    } else if (!StatusWord) {
        SetStatusMessage(1, StatusMessage);
    }
    return 1;
}

int FindAccessibleRange(uint32_t address, uint32_t* first, uint32_t* last) {
    AccessibleRangeMapRec& map = AccessibleRangeMap;
    if (address == 0xFFFFFFFF) {
        AccessRangePair& p = map.Pairs[0];
        if (p.First == 0 && p.Last == 0) p = {0, 0xFFFFFFFF};
        *first = p.First;
        *last = p.Last;
        return 1;
    }
    for (const AccessRangePair& p : map.Pairs) {
        if (p.First == 0 && p.Last == 0) break;
        if (p.First <= address && address <= p.Last) {
            *first = p.First;
            *last = p.Last;
            return 1;
        }
    }
    return 0;
}

void PostCodeThumbPos(int position) {
    if (!CoreActive) return;
    GuiRequest.Code = ReqThumb;
    GuiRequest.Arg0 = 0;
    GuiRequest.Arg1 = static_cast<uint32_t>(position);
    YieldToGui();
}

void ResetGuiProtocolState() {
    GuiInputEvent = GuiInputEventRec{};
    GuiRequest = GuiRequestRec{};
    TypeAheadText = nullptr;
    std::memset(GuiCommandBuffer, 0, sizeof GuiCommandBuffer);
    std::memset(StartupCommandBuffer, 0, sizeof StartupCommandBuffer);
    WindowsCreated = 0;
    ServiceCalls = {ShowCodeAtPcNow, InspectExpressionFrom, AddWatchText};
    ServiceValueWord = 0;
}

void FormatVarLocation(char* buffer, size_t size) {
    if (!size) return;
    buffer[0] = 0;
    const ValueDisplayRec& d = ValueDisplay;
    if (!d.FirstShownValid) return;
    if (d.FirstShownIsRegister) {
        char name[16];
        FormatRegisterName(name, static_cast<int>(d.FirstShownRegister));
        std::snprintf(buffer, size, "(%s)", name);
    } else {
        std::snprintf(buffer, size, "(@%08lx)", static_cast<unsigned long>(d.FirstShownAddress));
    }
}
