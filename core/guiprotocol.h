// The core's side of the blocks through which it and the user-interface side
// talk (the blocks themselves are in base/guiblocks.h): the wait for an
// event, the events' dispatch, the command text and the services.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/guiblocks.h"

// The core's wait for the next event (wait code 1 a key, 9 a poll): yields,
// and takes the event's character, key code and modifiers. Returns 1 when a
// character, a key code or an event code is present.
int WaitGuiEvent(int waitCode);
// Runs the event code (bit 15 set) in the event's key code field; the field is
// 0 afterwards.
void DispatchGuiEvent();
// Copies text (at most 1023 bytes) into GuiCommandBuffer; with makeTypeAhead
// the core reads it as typed input.
void QueueCommandText(const char* text, int makeTypeAhead);

// Services that windows and dialogs run synchronously in the core.
enum CoreService : int {
    SvcBreakPoint = 0, SvcHardwareBreak = 1, SvcLoad = 2, SvcWatch = 3, SvcAddressValue = 4,
    SvcMemoryEdit = 5, SvcNone6 = 6, SvcCodeAtPc = 7, SvcCodeLine = 8, SvcLoadBreaks = 9,
    SvcSaveBreaks = 10, SvcLayoutChanged = 11, SvcTrigger = 12, SvcTraceStopGo = 13,
    SvcNone14 = 14, SvcValue = 15, SvcRtm = 16, SvcTrc = 17,
};

// What the services and events run in the engine: the code view at the PC
// (service 7), an inspect (event 0x8100) and a watch (0x8101). Bound at
// compile time; the protocol's tests put recorders here and put the
// procedures back.
struct ServiceCallsRec {
    void (*ShowCodeAtPc)();
    void (*InspectExpression)(const char* text);
    int (*AddWatch)(const char* text, int mode);   // 1 added, 0 refused
};
extern ServiceCallsRec ServiceCalls;
// Runs service `service` on `text` under its own abort point. Returns 0 on
// success, 1 on an error (already posted as a status message).
int RunCoreService(const char* text, int service);
// The word that service 15 stores.
extern uint32_t ServiceValueWord;

// The accessible range holding address (0xFFFFFFFF: the first range; an empty
// map then becomes the one range 0..0xFFFFFFFF). Returns 1 with *first and
// *last, or 0 when no range holds the address.
int FindAccessibleRange(uint32_t address, uint32_t* first, uint32_t* last);

// The event block, the request, the command text and the start-up text as
// before the first core starts.
void ResetGuiProtocolState();

// Scroll positions (0..1000) posted to the window side with request 22:
// inside the core they leave the request and yield, outside they do nothing.
void PostCodeThumbPos(int position);

// After an evaluation, where its value lives, for an inspect window's title:
// "(r10)" with the register's name for a register variable, else "(@%08lx)"
// with its address; empty when the evaluation showed no located value.
void FormatVarLocation(char* buffer, size_t size);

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
