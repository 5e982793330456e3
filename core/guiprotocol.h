// The blocks through which the core and the user-interface side of the same
// thread talk: the pending input event, the request the core leaves before it
// yields, the command text buffer and the type-ahead pointer.
#pragma once
#include <cstdint>

// The one pending input event, plus the fields that describe the core's state
// to the user-interface side. Written by the user-interface side only while
// the core waits; read by the core after it was resumed.
struct GuiInputEventRec {
    uint16_t CoreWaitState;      // 1 key wait, 9 polling / status wait, 5 halted, 0 running
    uint16_t HangFlag;           // set while the hang watchdog waits for the user's answer
    uint16_t CodeColumns;        // visible columns of the code window (<= 200)
    uint16_t CommandColumns;     // visible columns of the command window (<= 200)
    uint16_t Character;          // typed character (ESC is 27); 0 none
    uint16_t KeyCode;            // PC-9801 key code, or an event code with bit 15 set
    uint16_t Modifiers;          // 1 Shift, 8 Alt, 16 Ctrl
    uint16_t CoreErrorCode;      // string id of an error raised outside the core
    uint16_t ThumbPosition;      // 0..1000 for a thumb event
    uint16_t WindowKind;         // kind of the window that sent the event
    uint32_t CodeWindowTitle;
    uint32_t ServiceRunning;     // 1 while RunCoreService runs
    uint32_t InstanceHandle;
    uint16_t CaretColumn;        // 0xFFFF, 0xFFFF hides the caret
    uint16_t CaretRow;
};
extern GuiInputEventRec GuiInputEvent;

// Two fields of the event block that most code names on their own.
inline uint16_t& CoreErrorCode = GuiInputEvent.CoreErrorCode;
inline uint16_t& CoreWaitState = GuiInputEvent.CoreWaitState;

// The request the core leaves for the user-interface side before it yields.
struct GuiRequestRec {
    uint16_t Code;   // 0 none
    uint32_t Arg0;
    uint32_t Arg1;
    uint32_t Arg2;
    uint32_t Arg3;   // the window side's answer
    uint32_t Arg4;
};
extern GuiRequestRec GuiRequest;

// Request codes left by the core.
enum GuiRequestCode : uint16_t {
    ReqInspect = 1, ReqModuleDialog = 2, ReqSearch = 4, ReqScroll = 5, ReqRefresh = 6,
    ReqBreakWindow = 7, ReqHandOverView = 8, ReqMayFollowPc = 9, ReqWatchAdded = 10,
    ReqMessageBox = 11, ReqHistoryList = 12, ReqKeyGuide = 13, ReqHelp = 14, ReqPaste = 15,
    ReqCopyPage = 16, ReqCycleWindows = 17, ReqOptions = 18, ReqCopyWord = 19,
    ReqMaximize = 20, ReqReleaseFixed = 21, ReqThumb = 22, ReqLineJump = 23,
    ReqReloadLayout = 24, ReqShowPc = 26, ReqTraceChanged = 27, ReqActivateWindow = 28,
    ReqCloseFrame = 100,
};

// Text from the user interface (inspect text, jump text, command text to type).
extern char GuiCommandBuffer[1024];

// Text the core reads as typed characters before any key event; null when none.
extern const char* TypeAheadText;

// The start-up command text prepared by the application shell; after start-up
// it carries the -SD path, watch text and inspect view text.
constexpr int StartupCommandBufferSize = 16384;
extern char StartupCommandBuffer[StartupCommandBufferSize];
