// The windowed program's start and end, as main runs them and as the tests
// run them: there is one way to bring the debugger up, so what the tests
// drive is what users get.
#pragma once
#include <string>
#include <vector>

class DV_Frame;

// Fills every hook and dialog of the windowed host: the boxes and the beep,
// the window search, the option, register-value, find, watch-string,
// break-point and history-jump dialogs, the progress dialog, the memory
// views' refresh, the code window's timer, and the request handlers of the
// windows.
void InstallWindowHost();

// Brings the debugger up from the program's arguments (the program's name
// first): the engine and the window side put back to their start, the
// window host installed, the command line read ("-D" makes its directory
// current), the one instance taken in the directory the program works in,
// the frame made with the plug-in loaded, the core started, the frame shown
// and the debugger windows created. Null when the start ended before the
// frame was shown (a refused command line, a second instance, a start-up
// error the user ended on); *exitCode then holds the program's exit code.
DV_Frame* StartDebugger(const std::vector<std::string>& arguments, int* exitCode);

// Ends what StartDebugger brought up: the core unwound, the instance given
// up, the frame and its windows destroyed, the window side's state cleared.
void StopDebugger(DV_Frame* frame);
