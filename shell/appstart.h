// The program's start: its directory, the one running instance, and the
// start-up command text built from the command line and an argument file.
#pragma once
#include <string>

// The directory of the program file, with its trailing separator.
extern char ProgramDirectory[1024];
// The name of the single-instance lock and the title of the main frame.
constexpr char ProductIdName[] = "DELVARO-V850E2-XS";

// Sets ProgramDirectory from argument 0: cut after its last "\", "/" or ":"
// (double-byte characters stepped over whole).
void SetProgramDirectory(const char* argument0);

// The command-line text after the program name, from the argument vector:
// arguments joined by blanks, an argument that holds blanks quoted after the
// "-D", "@" or "-SD" that it begins with.
std::string JoinArguments(int argc, char** argv);

// Builds StartupCommandBuffer from the command-line text (code page 932):
// upper-cased, "-D" changes the current directory, "@" names an argument
// file; both are blanked out. Returns false after the "OPTION ERROR" box.
bool BuildStartupCommandText(const std::string& commandLine);
// Appends the text of an argument file (a final Ctrl-Z dropped, CR LF pairs
// made blanks) and a blank to StartupCommandBuffer; "Can't Open" box when the
// file cannot be read. The text is kept within the buffer.
void LoadArgFile(const char* name);
// Appends text to StartupCommandBuffer within its size; a text that does not
// fit is cut and reported in a box.
void AppendStartupText(const std::string& text);

// The one running instance in a directory: a lock on the file
// ".DELVARO-V850E2-XS.lock" of the current directory, held until the process
// ends. False when another instance holds it.
bool AcquireSingleInstance();
// Gives the lock up (and removes its file); the process's end does the same.
void ReleaseSingleInstance();
