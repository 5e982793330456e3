// Command files and output redirection: the "<" file that the line editor
// reads its input from, the ">" / ">>" file that receives a copy of the
// command window's output, and the macro file that MLIST > writes.
//
// The redirection file ends with the end mark Ctrl-Z when ">" closes it; ">>"
// continues a file over its end mark (or after its last byte when it has
// none). An abandoned command closes both files, the redirection file
// without its end mark.
#pragma once
#include <cstddef>

constexpr int EndOfFileMark = 0x1A;

// A character of the command window (code 8 to 253) copied to the
// redirection file: a line feed as CR LF, a backspace moves the file back one
// byte, other control bytes are left out. A write failure closes the file and
// abandons the command with message 40.
//
// The file's bytes are buffered: FlushRedirection writes them out (a failure
// closes the file and abandons the command with message 40); the core calls
// it at the end of every command and before it waits for a key, and closing
// the file writes what is left.
void RedirectOutChar(int c);
// RedirectOutChar on each of a run of plain bytes (0x20 to 0x7F), at once.
void RedirectOutPlain(const char* text, size_t count);
void FlushRedirection();
void CloseCommandFile();
// Closes the redirection file; with writeEndMark the end-of-file byte is written first.
void CloseRedirection(bool writeEndMark);

// Opens `name` as the new redirection file (after closing the current one
// with its end mark): created anew, or with `append` continued. A file that
// cannot be created abandons the command with message 39.
void OpenRedirection(const char* name, bool append);
// Writes text to the redirection file as it stands (line feeds and CR line
// ends as CR LF), bypassing the screen. Message 40 when the write fails.
void WriteRedirectText(const char* text);

// Statements.
void StmtAppendOutput();    // ">>" [file]
void StmtRedirectOutput();  // ">" [file]
void StmtCommandFile();     // "<" [file]
