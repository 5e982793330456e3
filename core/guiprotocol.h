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
