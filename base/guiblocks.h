// The blocks through which the core and the user-interface side of the same
// thread talk: the pending input event, the request the core leaves before it
// yields, the command text buffer and the type-ahead pointer, with their
// request and event codes. The core's procedures over them are in
// core/guiprotocol.h.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/windowkind.h"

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
    // The cell of a mouse click (events 0x8010, 0x8011), set by the window side.
    uint16_t ClickColumn, ClickRow;
    // The window side's answer to a search (request 4): found (0 or 1), the
    // line or row found, and the match's first and end column in that line.
    uint16_t SearchFound;
    uint32_t SearchLine;
    uint16_t SearchStart, SearchEnd;
    // The buffer of a request that carries text both ways (request 12: the
    // line editor's buffer; Arg2 non-zero means it holds the answer).
    char* Text;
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

// Event codes (bit 15 set) that the window side stores in the key code field.
enum GuiEventCode : uint16_t {
    EvPageDown = 0x8001, EvLineDown = 0x8002, EvPageUp = 0x8003, EvLineUp = 0x8004,
    EvTop = 0x8005, EvBottom = 0x8006, EvThumbPosition = 0x8007, EvThumbTracking = 0x8008,
    EvWindowActivated = 0x8009, EvMouseClick = 0x8010, EvDoubleClick = 0x8011,
    EvInspect = 0x8100, EvWatch = 0x8101, EvInspectViewText = 0x8102,
    EvSourceView = 0x8200, EvDisassemblyView = 0x8201, EvModuleList = 0x8202,
    EvCodeFocusGained = 0x8203, EvCodeFocusLost = 0x8204,
    EvBreakWindowAction = 0x8300, EvBacktraceJump = 0x8400, EvExit = 0xFFFF,
};

// Set by the window side once every window exists (the first paint; the
// terminal host counts as having its windows).
extern uint16_t WindowsCreated;

// The text screen's width in cells, and the attributes of its cells, as the
// window side paints them.
constexpr int ScreenColumns = 200;
// Attribute values of the cells.
enum CellAttribute : uint16_t {
    AttrNormal = 7, AttrReverse = 0x70, AttrPcRow = 0x60, AttrSelected = 0x20,
    AttrMarkCursor = 0x30, AttrMarkArea = 3, AttrBreakRow = 15,
    AttrAwaitSelector = 0xFFFF,   // the byte after 255 selects the attribute
};

// PC-9801 key codes, as the window side translates the keys.
enum KeyCodeValue : uint16_t {
    KeyRollUp = 0x36,     // Page Down
    KeyRollDown = 0x37,   // Page Up
    KeyIns = 0x38,
    KeyDel = 0x39,
    KeyUp = 0x3A,
    KeyLeft = 0x3B,
    KeyRight = 0x3C,
    KeyDown = 0x3D,
    KeyHome = 0x3E,       // HOME/CLR; 0xAE as well
    KeyHomeAlt = 0xAE,
    KeyHelp = 0x3F,       // End
    KeyF1 = 0x62,         // f·1 to f·10: 0x62..0x6B, 0x82..0x8B, 0x92..0x9B
};

// Modifier bits of a key event.
// ModCtrlAlt, both held, is the window hot keys' combination; a window marks a
// key they took with it.
enum KeyModifier : uint16_t { ModShift = 1, ModAlt = 8, ModCtrl = 16, ModCtrlAlt = ModAlt | ModCtrl };

// Label sets of the function-key guide (strings 711 to 713 by set / 10).
enum KeyLabelSet : uint16_t { LabelsPlain = 0, LabelsCtrl = 10, LabelsShift = 20, LabelsShiftCtrl = 0x8000 };

// The bits of StatusWord, what the core posts for the user interface's status
// line (0: nothing). A word of neither the string nor the text kind holds a
// message number + 1 (its string of the string table).
enum StatusWordBit : uint16_t {
    StatusBitString = 0x8000,         // a status string: the low 15 bits count from the status strings
    StatusBitText = 0x4000,           // the text is in MessageBuffer
    StatusBitHighlight = 0x2000,      // shown highlighted, without a beep
    StatusWordEmulatorText = 0x1000,  // (the whole word) the emulator unit's status text
    StatusNumberMask = 0x0FFF,        // the string number of a message word
};
