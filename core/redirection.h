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
#include <cstdint>
#include <string>

constexpr int EndOfFileMark = 0x1A;

// Output for the redirection file collects here and reaches the file in
// large writes: when the buffer fills, at the end of a command, before the
// core waits for a key, and when the file is closed. The buffer belongs to
// the handle it was filled for.
struct RedirectBufferRec {
    std::string Bytes;
    int32_t Handle = 0;
    bool operator==(const RedirectBufferRec&) const = default;
};
extern RedirectBufferRec RedirectBuffer;

// A file ">" made with FileCreateStream is cut at the end of what was written
// into it when it closes (a backspace seeks back, so the end is the furthest
// point reached).
struct RedirectFileRec {
    int32_t Handle = 0;   // the file to cut, 0 for none
    int32_t End = 0;
};
extern RedirectFileRec RedirectFile;

// Start-up state: nothing buffered, no file to cut. (The engine's reset: a
// core ended in the middle of a command leaves no bytes for a handle that
// the next core may give to another file.)
void ResetRedirection();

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
