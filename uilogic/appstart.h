// The program's start: its directory and the one running instance. The
// start-up command text is built as for every host (hostlib/startuptext.h).
#pragma once
#include <string>

#include "hostlib/instancelock.h"
#include "hostlib/startuptext.h"

// The directory of the program file, with its trailing separator.
extern char ProgramDirectory[1024];
// The name of the single-instance lock and the title of the main frame.
constexpr char ProductIdName[] = "DELVARO-V850E2-XS";

// Sets ProgramDirectory from argument 0: cut after its last "\", "/" or ":"
// (double-byte characters stepped over whole).
void SetProgramDirectory(const char* argument0);

