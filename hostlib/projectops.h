// The operations the project file's reader and writer ask of the engine:
// what a section holds that the engine keeps (the saved break-point list,
// the start-up options, the I/O window's words, the connection that %SYS
// opens) goes through here, one operation each. The file itself is read and
// written through fileops.h.
#pragma once
#include <cstdint>
#include <string>

// --- The project file's sections ------------------------------------------------
// %BRK: the break points saved now (as the BS command saves them, quietly),
// as text; "" when there are none.
std::string SavedBreakListText();
// %BRK read back: `text` becomes the saved list the break window's load
// restores.
void KeepBreakListText(const char* text);
// %OPT: the project's start-up options go in front of the command line's in
// the start-up command text, so that the command line's win; a program file
// named on the command line replaces the project's. Returns the byte limit
// when the text had to be cut to it (at a whole character), 0 when it fits
// or when the command line alone had filled the text (and was reported then).
int PutProjectStartOptions(const std::string& options);
// "OptWin Status" of %SYS: the words the engine keeps, the option word (1:
// numbers are decimal) and the I/O window's settings and splitter position.
void ReadEngineLayoutWords(uint16_t* optionWord, uint16_t* ioSettings, uint16_t* ioSplitter);
// The I/O window's words read back from the line.
void ApplyIoWindowWords(uint16_t ioSettings, uint16_t ioSplitter);
// %SYS read (or found missing): the connection to the target opens; when it
// cannot, the failure was shown and the program ends.
void OpenTargetOrEnd();
