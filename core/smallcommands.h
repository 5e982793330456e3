// The interpreter's own small commands: PRMPT, VER, EXIT (and the text macro
// Q), TIME, OPTION, MEM and HELP. Each reads its arguments at the parse
// pointer after its keyword. (N, the default radix, is with the argument parser.)
#pragma once

void CmdPrmpt();   // PRMPT c: the prompt character
void CmdVer();     // VER: the banner
void CmdExit();    // EXIT [status]: asks the frame to close the program
// The exit status an EXIT command gave (decimal 0 to 255), -1 when none did;
// the host ends the program with it.
extern int RequestedExitStatus;
void CmdTime();    // TIME [CLR]: time stamp and lap time
// Prints the local time and the lap time since the reference point (TIME).
void PrintTimeStamp(int reset);
void CmdOption();  // OPTION ON|OFF: case distinction of symbol names
void CmdMem();     // MEM: nothing
void CmdHelp();    // HELP [word]: the help topic of a keyword
