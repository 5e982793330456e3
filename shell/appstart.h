// The program's start: its directory and the one running instance. The
// start-up command text is built as for every host (hostlib/startuptext.h).
#pragma once
#include <string>

#include "hostlib/startuptext.h"

// The directory of the program file, with its trailing separator.
extern char ProgramDirectory[1024];
// The name of the single-instance lock and the title of the main frame.
constexpr char ProductIdName[] = "DELVARO-V850E2-XS";

// Sets ProgramDirectory from argument 0: cut after its last "\", "/" or ":"
// (double-byte characters stepped over whole).
void SetProgramDirectory(const char* argument0);

// The one running instance in a directory: a lock on the file
// ".DELVARO-V850E2-XS.lock" of the current directory, held until the process
// ends. False when another instance holds it.
bool AcquireSingleInstance();
// Gives the lock up (and removes its file); the process's end does the same.
void ReleaseSingleInstance();
