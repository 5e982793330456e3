// The command interpreter: definition table, reading and executing lines.
#pragma once

void InitMacroStore();
// Reads the next command line into the dispatcher buffer.
void ReadCommandInput();
void ExecuteLine();
extern char DispatcherBuffer[1024];
