#include "core/redirection.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "base/coroutine.h"
#include "base/interpreterstate.h"
#include "base/output.h"
#include "base/parsestate.h"
#include "base/strings.h"
#include "base/syslayer.h"
#include "core/definitions.h"

namespace {

constexpr uint16_t WriteChunk = 0x8000;
constexpr size_t RedirectBufferSize = 0x10000;

// Writes count bytes to the handle; false when the file took fewer.
bool WriteAll(int32_t handle, const char* bytes, size_t count) {
    for (size_t done = 0; done < count;) {
        const uint16_t piece = static_cast<uint16_t>(count - done < WriteChunk ? count - done : WriteChunk);
        if (FileWrite(handle, bytes + done, piece) != piece) return false;
        done += piece;
    }
    return true;
}

// Hands the buffered bytes to their file; false when the write failed.
bool DrainBuffer() {
    RedirectBufferRec& b = RedirectBuffer;
    const bool ok = b.Bytes.empty() || b.Handle <= 0 || WriteAll(b.Handle, b.Bytes.data(), b.Bytes.size());
    b.Bytes.clear();
    return ok;
}

// The file has gone bad: it is closed first, so that the message itself is
// not copied into it, and the command is abandoned.
[[noreturn]] void FailRedirectWrite() {
    InterpreterStateRec& s = InterpreterState;
    RedirectBuffer.Bytes.clear();
    if (s.RedirectHandle > 0) FileClose(s.RedirectHandle);
    s.RedirectHandle = 0;
    s.PrevLeadByte = 0;
    RedirectFile = {};
    AbortCommand(MsgDiskFull);
}

void WriteBytes(const char* bytes, uint32_t count) {
    RedirectBufferRec& b = RedirectBuffer;
    const int32_t handle = InterpreterState.RedirectHandle;
    if (b.Handle != handle) [[unlikely]] {
        DrainBuffer();   // what was left for a file that was replaced
        b.Handle = handle;
    }
    b.Bytes.append(bytes, count);
    if (b.Bytes.size() >= RedirectBufferSize && !DrainBuffer()) FailRedirectWrite();
}

// The statement's file name: the first token's rest after blanks.
const char* StatementFileName() { return SkipSpaces(InterpreterLine.KeywordRest); }

// ">" and ">>": the current file is closed with its end mark; a name opens the next one.
void RedirectStatement(bool append) {
    const char* name = StatementFileName();
    FlushRedirection();
    if (*name)
        OpenRedirection(name, append);
    else
        CloseRedirection(true);
}

// Positions a file opened by ">>" for continuing it: on its end mark when its
// last byte is one (so that the mark is written over), else after its last
// byte. No other byte of the file is ever written over.
void SeekToContinue(int32_t handle) {
    const int32_t end = FileSeek(handle, 0, 2);
    if (end <= 0) return;
    uint8_t last = 0;
    if (FileSeek(handle, -1, 2) >= 0 && FileRead(handle, &last, 1) == 1 && last == EndOfFileMark) {
        FileSeek(handle, -1, 2);
        return;
    }
    FileSeek(handle, 0, 2);
}

}  // namespace

RedirectBufferRec RedirectBuffer;
RedirectFileRec RedirectFile;

void ResetRedirection() {
    RedirectBuffer = RedirectBufferRec{};
    RedirectFile = RedirectFileRec{};
}

void RedirectOutChar(int c) {
    InterpreterStateRec& s = InterpreterState;
    if (s.RedirectHandle <= 0) return;
    const char b = static_cast<char>(c);
    const int u = c & 0xFF;
    if (s.PrevLeadByte) {  // the trail byte of a double-byte character, whatever it is
        s.PrevLeadByte = 0;
        WriteBytes(&b, 1);
        return;
    }
    if (u == '\n') {
        WriteBytes("\r\n", 2);
    } else if (u == '\b') {
        if (!RedirectBuffer.Bytes.empty() && RedirectBuffer.Handle == s.RedirectHandle) {
            RedirectBuffer.Bytes.pop_back();
        } else {
            FlushRedirection();
            if (RedirectFile.Handle == s.RedirectHandle)
                RedirectFile.End = std::max(RedirectFile.End, FileSeek(s.RedirectHandle, 0, 1));
            FileSeek(s.RedirectHandle, -1, 1);  // at the start of the file there is nothing to take back
        }
    } else if (u >= 0x20 || u == '\t') {
        WriteBytes(&b, 1);
        if (IsDoubleByteLead(u)) s.PrevLeadByte = 1;
    }
}

void RedirectOutPlain(const char* text, size_t count) {
    InterpreterStateRec& s = InterpreterState;
    if (s.RedirectHandle <= 0 || !count) return;
    if (s.PrevLeadByte) {
        RedirectOutChar(static_cast<unsigned char>(*text++));
        --count;
    }
    if (count) WriteBytes(text, static_cast<uint32_t>(count));
}

void CloseCommandFile() {
    if (InterpreterState.CommandFileHandle > 0) FileClose(InterpreterState.CommandFileHandle);
    InterpreterState.CommandFileHandle = 0;
    OutputState.CommandFilePrev = 0;
}

void FlushRedirection() {
    if (!DrainBuffer()) FailRedirectWrite();
}

void CloseRedirection(bool writeEndMark) {
    InterpreterStateRec& s = InterpreterState;
    // A closing file takes what is buffered for it; a failure here is not
    // reported (the file goes away either way, often while a command is
    // being abandoned); the statements flush first and report it.
    DrainBuffer();
    if (s.RedirectHandle > 0) {
        if (writeEndMark) {
            const char mark = EndOfFileMark;
            FileWrite(s.RedirectHandle, &mark, 1);
        }
        if (RedirectFile.Handle == s.RedirectHandle)
            FileCutAt(s.RedirectHandle, std::max(RedirectFile.End, FileSeek(s.RedirectHandle, 0, 1)));
        FileClose(s.RedirectHandle);
    }
    s.RedirectHandle = 0;
    s.PrevLeadByte = 0;
    RedirectFile = {};
}

void OpenRedirection(const char* name, bool append) {
    // A relative name stays relative to the working directory: the source
    // reader's base directory is not put in front of it here.
    CloseRedirection(true);
    int32_t handle = -1;
    if (append) {
        handle = FileOpen(name, 2);
        if (handle > 0) SeekToContinue(handle);
    }
    if (handle <= 0) {
        handle = FileCreateStream(name);
        if (handle > 0) RedirectFile = {handle, 0};
    }
    if (handle <= 0) AbortCommand(MsgCannotCreate);
    InterpreterState.RedirectHandle = handle;
    InterpreterState.PrevLeadByte = 0;
}

void WriteRedirectText(const char* text) {
    if (InterpreterState.RedirectHandle <= 0) return;
    std::string bytes;
    for (const char* p = text; *p; ++p) {
        if (*p == '\n' || *p == '\r')
            bytes += "\r\n";
        else
            bytes += *p;
    }
    WriteBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

void StmtAppendOutput() { RedirectStatement(true); }
void StmtRedirectOutput() { RedirectStatement(false); }

void StmtCommandFile() {
    CloseCommandFile();
    const char* name = StatementFileName();
    if (!*name) return;
    const int32_t handle = FileOpen(name, 0);
    if (handle <= 0) {
        // While the built-in definitions load, a missing file is no error.
        if (BuiltinDefinitions.Ptr) return;
        AbortCommand(MsgFileNotFound);
    }
    InterpreterState.CommandFileHandle = handle;
    OutputState.CommandFilePrev = 0;
    OutputState.CommandFileTurn = 0;
}
