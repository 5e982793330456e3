// Entry points of the units that the key actions and the user-interface
// events reach: the code view, run control, the watch and inspect functions,
// the global symbols, the break points and the plug-in. InstallEngineHooks
// fills them at start-up (each unit through its own Install procedure); only
// the plug-in's entry waits until a plug-in is loaded. What the window side
// provides is in the host's record (core/hosthooks.h).
#pragma once
#include <cstdint>

// Moves of a view (the code view with the code focus, else the command
// window's view of the scroll-back).
enum ViewMove : int { ViewLineUp, ViewLineDown, ViewPageUp, ViewPageDown, ViewTop, ViewBottom };

// Moves of the code cursor within a row.
enum CodeCursorMove : int {
    CursorLeft, CursorRight,           // one text column (source mode)
    CursorLineStart, CursorLineEnd,    // source mode
    CursorNextColumn,                  // disassembly: cycles the columns 0, 9, 21
};

struct CoreHooksRec {
    // Code view.
    void (*MoveCodeView)(int move);                 // ViewMove on the code view
    void (*MoveCodeCursor)(int move);               // CodeCursorMove
    void (*PaintCodeCursor)(int on);                // the cursor row's highlight
    int (*CodeCaretColumn)();                       // column of the caret on the code cursor
    void (*ThumbCodeView)(int position);            // 0x8007 in a code window: position 0..1000
    int (*CodeThumbPos)();                          // the code view's scroll position 0..1000
    int (*ClickInCodeRow)(int column, int row);     // moves the cursor; 1 when the mark area was hit
    void (*SwitchViewFromCursor)();                 // source <-> disassembly from the cursor
    int (*SwitchViewAtPc)();                        // source <-> disassembly at the PC; 0 refused
    void (*NextModuleSource)();
    void (*ModuleListDialog)();
    int (*StepViewHistory)(int newer);              // 0 at the end
    int (*GetWordAtCursor)(char* buffer, int size, int mode); // the word at the code cursor; 0 none
    void (*JumpToBacktraceLine)(const char* text);  // 0x8400
    void (*ShowCodeAtPc)();                         // service 7
    void (*ShowSourceLine)(uint32_t line);          // service 8, source mode
    void (*ShowDisassemblyAt)(uint32_t address);    // service 8, disassembly mode
    int (*TraceCanBeRead)();                        // service 13: 0 stops the trace (TS), else TG
    // Run control and break points.
    void (*HotKeyCommand)(int kind, int sourceMode); // go, return, go to the cursor, trace, step
    void (*ToggleBreakAtCursor)();
    void (*BreakWindowAction)(uint32_t action);     // 0x8300
    int (*PollTargetStop)();                        // idle poll at the prompt; 1 at a stop
    // Watch and inspect.
    int (*InspectAtCursor)(int mode);               // 0 the word, 1 the selection; 0 refused
    int (*WatchSelection)();                        // 0 refused
    void (*InspectExpression)(const char* text);    // 0x8100
    int (*AddWatch)(const char* text, int mode);    // 0x8101; 0 refused
    // Global symbols: the next name matching a wildcard pattern from *position
    // upwards (direction 0) or downwards (1); 0 when there is none.
    int (*NextMatchingSymbol)(char* out, const char* pattern, uint32_t* position, int direction);
    // Target memory: reports (and clears) an access error left by an access
    // outside the map, while the core waits for a key.
    void (*ReportAccessError)();
    // Source reader and plug-in.
    void (*CloseSourceFiles)();
    void (*ServeTipRequest)();   // while a plug-in is loaded
};
extern CoreHooksRec CoreHooks;

// Fills every engine hook: CoreHooks and the program information's frame
// lookup. The programs and the host library call it once before the core
// starts; calling it again puts back hooks a test replaced.
void InstallEngineHooks();
