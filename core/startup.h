// CoreMain: the core's start-up, its start-up options and the main loop (the
// settings they make are in base/startupsettings.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/startupsettings.h"

// The values in force when no option is given (SourceSearchPath null; a
// block it held is the caller's to free).
void SetStartupDefaults(StartupSettingsRec& settings);
// Parses the start-up options of `text` into `settings`. The -SD path text goes
// to `pathBuffer` (StartupCommandBufferSize bytes). Returns -1, or on an
// option error the offset in `text` of the offending option (parsing stops there).
int ParseStartupOptions(const char* text, StartupSettingsRec& settings, char* pathBuffer,
                        size_t* programAt = nullptr);
// Where the program file's name begins in a start-up text (the first word
// that is not an option or an option's argument), the text's length when it
// names none (or an option error stops the parse first).
size_t StartupProgramOffset(const char* text);

// Prints the banner (also the VER command's text).
void PrintBanner();
// Prints the prompt unless it is already showing.
void ShowPrompt();

// The core's function: start-up, then the command loop for good.
void CoreMain();

// Start-up state: no settings read yet (the search path's block given back).
void ResetStartupSettings();
