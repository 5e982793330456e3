// The state of the progress display (target/progress.h) that a transfer
// reads as it runs: whether a display runs, and whether the user cancelled it
// with ESC.
#pragma once
#include <cstdint>

enum ProgressStateValue : uint16_t {
    ProgressIdle = 0,
    ProgressWanted = 1,    // the window side asks for the dialog before it runs the load service
    ProgressRunning = 2,   // a load or transfer runs; the debugger windows refuse input
    ProgressFlashRead = 3, // a flash sector read runs
};

struct ProgressRec {
    uint16_t State;          // ProgressStateValue
    uint16_t DialogOpen;     // the window side's dialog exists
    uint16_t Cancelled;      // 1 after ESC
    int16_t LastPercent;     // the last percentage shown
    uint16_t ShownCount;     // percentages shown since OpenProgress
    int16_t ConsoleValue;    // ConsoleProgress: last value shown
    uint16_t ConsoleCount;   // ConsoleProgress: calls since ResetConsoleProgress
    uint32_t MarkSerial;     // the command window's output count when ConsoleProgress
    int16_t MarkColumn;      // last printed, and its column; -1 before it printed
};
extern ProgressRec Progress;
inline uint16_t& ProgressState = Progress.State;
