// The start-up text of a program that hosts the core (the windowed frame,
// the terminal host): the command line after the program name, upper-cased,
// its "-D" directory taken and made current, its "@" argument file read in,
// all of it kept within StartupCommandBuffer. Boxes go through the platform's
// box (SysMessageBox, the host's MessageBox hook).
#pragma once
#include <string>

// The command-line text after the program name, from the argument vector:
// arguments joined by blanks, an argument that holds blanks quoted after the
// "-D", "@" or "-SD" that it begins with.
std::string JoinArguments(int argc, char** argv);

// Builds StartupCommandBuffer from the command-line text (code page 932):
// upper-cased, "-D" changes the current directory, "@" names an argument
// file; both are blanked out. Returns false after the "OPTION ERROR" box (a
// quote without its end): the program ends.
bool BuildStartupCommandText(const std::string& commandLine);
// Appends the text of an argument file (a final Ctrl-Z dropped, CR LF pairs
// made blanks) and a blank to StartupCommandBuffer; "Can't Open" box when the
// file cannot be read. The text is kept within the buffer.
void LoadArgFile(const char* name);
// Appends text to StartupCommandBuffer within its size; a text that does not
// fit is cut (never inside a double-byte character) and reported in a box.
void AppendStartupText(const std::string& text);
