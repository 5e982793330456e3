/*
 * Serves requests that a target program makes by stopping at the entry address with a marked call
 * number in r1. SysCallService recognises the stop, handles console calls itself and passes file
 * calls to SysCallFileService, which fetches three argument words from target memory. The target's
 * handles are the host's own descriptors, accepted only while listed in SysCallState.Handles. File
 * names and data both pass through the one SysCallState.Buffer, so a name has to be used up before
 * data is moved. CmdSysc sets or clears the entry address and its break.
 */
#include "target/syscalls.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "base/output.h"
#include "base/report.h"
#include "base/runstate.h"
#include "core/argparse.h"
#include "core/keyboard.h"
#include "target/breakpoints.h"
#include "target/calllayer.h"
#include "target/memaccess.h"
#include "target/registers.h"

// Slots must start with the free mark and not with zero, because 0 is a valid host descriptor and
// would make each slot look taken.
constexpr SysCallStateRec InitialSysCallState = {
    {SysCallFreeSlot, SysCallFreeSlot, SysCallFreeSlot, SysCallFreeSlot, SysCallFreeSlot, SysCallFreeSlot,
     SysCallFreeSlot, SysCallFreeSlot, SysCallFreeSlot, SysCallFreeSlot, SysCallFreeSlot, SysCallFreeSlot,
     SysCallFreeSlot, SysCallFreeSlot, SysCallFreeSlot, SysCallFreeSlot},
    0,
    {},
};
SysCallStateRec SysCallState = InitialSysCallState;

void ResetSysCalls() { SysCallState = InitialSysCallState; }

namespace {

constexpr uint32_t SysCallMark = 0xFE;
constexpr int EscapeKey = 27;
constexpr uint32_t Failed = 0xFFFFFFFF;

// Open flags of the target's open call.
constexpr uint32_t OpenAccessMask = 0x3;
constexpr uint32_t OpenAppend = 0x8;
constexpr uint32_t OpenCreate = 0x100;
constexpr uint32_t OpenTruncate = 0x200;
constexpr uint32_t OpenExclusive = 0x400;
// Files the debugger creates for the target are readable by everybody.
constexpr mode_t CreatedFileMode = 0644;

uint32_t& Reg(int n) { return RegisterImage[n]; }

// A NUL-ended string of target memory into the transfer buffer, cut at 4095
// characters.
const char* ReadTargetString(uint32_t address) {
    // Reading byte by byte touches no target memory past the NUL. The loop stops one short of the
    // buffer size to leave room for the terminator, and the returned pointer is good only until
    // the buffer's next use.
    int n = 0;
    for (; n < SysCallBufferSize - 1; ++n) {
        const uint8_t c = static_cast<uint8_t>(MemReadValue(address + static_cast<uint32_t>(n), 1));
        if (!c) break;
        SysCallState.Buffer[n] = c;
    }
    SysCallState.Buffer[n] = 0;
    return reinterpret_cast<const char*>(SysCallState.Buffer);
}

bool InsideDirectory(const std::string& path, const std::string& directory) {
    if (path == directory) return true;
    // The added slash keeps siblings apart: with directory "/work", the path "/work2" must not
    // match, while "/work/a" does. The root already ends in a slash.
    const std::string prefix = directory == "/" ? directory : directory + "/";
    return path.compare(0, prefix.size(), prefix) == 0;
}

// The host path of a file name from the target, relative to the working
// directory; empty when the name is empty, absolute, names a drive, has a ".."
// component or its directory lies outside the working directory.
std::string HostPathOf(const char* name) {
    std::string path;
    // Backslashes become slashes first, so that the checks below see every separator in one form.
    for (const char* p = name; *p; ++p) path += *p == '\\' ? '/' : *p;
    if (path.empty() || path[0] == '/' || (path.size() > 1 && path[1] == ':')) return {};
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        // Only a whole component counts: "a/../b" is refused at its second component, while "a..b"
        // passes.
        if (path.compare(start, end - start, "..") == 0 && end - start == 2) return {};
        start = end + 1;
    }
    if (path.back() == '/') return {};
    char cwd[PATH_MAX], parent[PATH_MAX];
    if (!realpath(".", cwd)) return {};
    const size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash);
    // The parent is resolved and not the file itself, which may not exist yet when it is to be
    // created. For "sub/log.txt" this follows any links in "sub", which must already exist.
    if (!realpath(directory.c_str(), parent) || !InsideDirectory(parent, cwd)) return {};
    return path;
}

int FreeSlot() {
    for (int i = 0; i < SysCallFileSlots; ++i)
        if (SysCallState.Handles[i] == SysCallFreeSlot) return i;
    return -1;
}

int SlotOf(uint32_t handle) {
    // Without this test the free mark would match the first empty slot and pass as an open file.
    if (handle == SysCallFreeSlot) return -1;
    for (int i = 0; i < SysCallFileSlots; ++i)
        if (SysCallState.Handles[i] == handle) return i;
    return -1;
}

// Opens the named file with the host flags into a free slot; the handle or -1.
uint32_t OpenIntoSlot(uint32_t nameAddress, int flags, bool appendAfterOpen) {
    const int slot = FreeSlot();
    // A slot is secured before the host file is touched, so a full table neither creates nor
    // truncates anything.
    if (slot < 0 || SysCallState.OpenCount >= SysCallFileSlots) return Failed;
    const std::string path = HostPathOf(ReadTargetString(nameAddress));
    if (path.empty()) return Failed;
    // A symbolic link as the last component could lead anywhere.
    const int fd = open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, CreatedFileMode);
    if (fd < 0) return Failed;
    // Append is a single seek to the end at opening, not O_APPEND, so a later seek by the target
    // can still move the write position.
    if (appendAfterOpen && lseek(fd, 0, SEEK_END) < 0) {
        close(fd);
        return Failed;
    }
    SysCallState.Handles[slot] = static_cast<uint32_t>(fd);
    ++SysCallState.OpenCount;
    return static_cast<uint32_t>(fd);
}

uint32_t CreateFile(uint32_t nameAddress) {
    return OpenIntoSlot(nameAddress, O_WRONLY | O_CREAT | O_TRUNC, false);
}

uint32_t OpenFile(uint32_t nameAddress, uint32_t flags) {
    // Either access bit gives read and write access. Flags 0x301 become O_RDWR, O_CREAT and
    // O_TRUNC; with 0x701 the exclusive flag wins and O_TRUNC is dropped. Truncation and append
    // are ignored for a read-only open.
    const bool write = (flags & OpenAccessMask) != 0;
    int host = write ? O_RDWR : O_RDONLY;
    if (flags & OpenCreate) {
        host |= O_CREAT;
        if (flags & OpenExclusive) host |= O_EXCL;
        else if ((flags & OpenTruncate) && write) host |= O_TRUNC;
    } else if ((flags & OpenTruncate) && write) {
        host |= O_TRUNC;
    }
    return OpenIntoSlot(nameAddress, host, write && (flags & OpenAppend));
}

uint32_t CloseFile(uint32_t handle) {
    // The free mark as a handle asks for all files to be closed. That path returns 0, as an
    // unknown handle does; 1 is returned only for a single successful close.
    if (handle == SysCallFreeSlot) {
        SysCallCloseAll();
        return 0;
    }
    const int slot = SlotOf(handle);
    if (slot < 0) return 0;
    const int rc = close(static_cast<int>(handle));
    // The slot is freed whatever close returned, so the old number is no longer accepted from the
    // target.
    SysCallState.Handles[slot] = SysCallFreeSlot;
    --SysCallState.OpenCount;
    return rc == 0 ? 1 : 0;
}

uint32_t ReadFile(uint32_t handle, uint32_t buffer, uint32_t count) {
    if (SlotOf(handle) < 0) return Failed;
    uint32_t moved = 0;
    while (moved < count) {
        // Pieces are limited to the transfer buffer: 10000 bytes go as 4096, 4096 and 1808. This
        // also keeps each length within the 16 bits passed to MemWriteBlock.
        const uint32_t piece = std::min<uint32_t>(count - moved, SysCallBufferSize);
        const ssize_t got = read(static_cast<int>(handle), SysCallState.Buffer, piece);
        if (got < 0) return Failed;
        if (got == 0) break;
        MemWriteBlock(SysCallState.Buffer, buffer + moved, static_cast<uint16_t>(got));
        moved += static_cast<uint32_t>(got);
        // A short read ends the transfer without asking again, so a terminal or pipe does not
        // block for the rest; the target gets the smaller count.
        if (static_cast<uint32_t>(got) < piece) break;
    }
    return moved;
}

uint32_t WriteFile(uint32_t handle, uint32_t buffer, uint32_t count) {
    if (SlotOf(handle) < 0) return Failed;
    uint32_t moved = 0;
    while (moved < count) {
        const uint32_t piece = std::min<uint32_t>(count - moved, SysCallBufferSize);
        MemReadBlock(SysCallState.Buffer, buffer + moved, static_cast<uint16_t>(piece));
        const ssize_t put = write(static_cast<int>(handle), SysCallState.Buffer, piece);
        if (put < 0) return Failed;
        // Counts what the host took, not what was fetched from the target, so a short write is
        // reported as such.
        moved += static_cast<uint32_t>(put);
        if (static_cast<uint32_t>(put) < piece) break;
    }
    return moved;
}

uint32_t SeekFile(uint32_t handle, uint32_t offset, uint32_t whence) {
    static constexpr int Origins[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (SlotOf(handle) < 0 || whence > 2) return Failed;
    // The offset is signed: 0xFFFFFFFC with whence 1 moves back 4 bytes.
    const off_t at = lseek(static_cast<int>(handle), static_cast<int32_t>(offset), Origins[whence]);
    // 0xFFFFFFFF is kept for failure, so a position that high cannot be returned in r2. The file
    // position has already moved by then.
    if (at < 0 || at > 0xFFFFFFFE) return Failed;
    return static_cast<uint32_t>(at);
}

void PutsToConsole(uint32_t address) {
    for (const char* p = ReadTargetString(address); *p; ++p) {
        ConsolePutc(static_cast<uint8_t>(*p));
        if (*p == '\r') ConsolePutc('\n');
    }
}

// The emulator break at an address that the entry gave up: a user's enabled
// break point there keeps its own.
void ReleaseEntryBreak(uint32_t address) {
    // The removal comes first: the entry and a user's break point share the address, and the
    // reverse order would take out the user's break too.
    TgtRemoveBreakpoint(address);
    if (EnabledBreakAt(address)) SetEmulatorBreak(address);
}

}  // namespace

uint32_t SysCallFileService(int call, uint32_t block) {
    // Three words are read for every call, even for those that use only one or two.
    const uint32_t a = MemReadValue(block, 4);
    const uint32_t b = MemReadValue(block + 4, 4);
    const uint32_t c = MemReadValue(block + 8, 4);
    switch (call) {
    case SysCreate: return CreateFile(a);
    case SysOpen: return OpenFile(a, b);
    case SysClose: return CloseFile(a);
    case SysRead: return ReadFile(a, b, c);
    case SysWrite: return WriteFile(a, b, c);
    case SysLseek: return SeekFile(a, b, c);
    default: return Failed;
    }
}

void SysCallCloseAll() {
    for (uint32_t& handle : SysCallState.Handles) {
        if (handle != SysCallFreeSlot) close(static_cast<int>(handle));
        handle = SysCallFreeSlot;
    }
    SysCallState.OpenCount = 0;
}

int SysCallService() {
    // All three conditions must hold, so an ordinary stop goes on to be reported. At the entry, r1
    // = 0xFE02 has the mark 0xFE and selects call 2, the string output.
    if (!SysCallEntry || ((Reg(1) >> 8) & 0xFF) != SysCallMark || RegPc() != SysCallEntry) return 0;
    const int call = static_cast<int>(Reg(1) & 0xFF);
    switch (call) {
    case SysPutChar:
        ConsolePutc(static_cast<uint8_t>(Reg(2)));
        break;
    case SysGetChar:
        Reg(2) = static_cast<uint32_t>(PollKey());
        // ESC stays in KeyState.Character after being handed to the target; other characters are
        // cleared.
        if (KeyState.Character != EscapeKey) KeyState.Character = 0;
        break;
    case SysPuts:
        PutsToConsole(Reg(2));
        break;
    case SysCreate: case SysOpen: case SysClose: case SysRead: case SysWrite: case SysLseek:
        Reg(2) = SysCallFileService(call, Reg(2));
        break;
    // An unknown call leaves r2 as it was, and the target is still resumed under the same rules as
    // after a known one.
    default:
        break;
    }
    // Checked after the call is served, so the user sees the stop with the result already in r2.
    if (EnabledBreakAt(SysCallEntry)) {
        // The user's break point at the entry: the stop is reported.
        TgtBreakNow();
        return 0;
    }
    // A single step ends here with its stop reported; other runs go on.
    return RunKind != RunKindStep;
}

void CmdSysc() {
    if (TargetRunState & TargetRunning) {
        ReportError(MsgTargetRunning);
        return;
    }
    const char* p = SkipBlanks();
    if (!*p) {
        ScrPrintf("\nSYSTEM CALL = %s", SysCallEntry ? "ON" : "OFF");
        if (SysCallEntry) ScrPrintf(" Entry Point=%08lx", SysCallEntry);
        return;
    }
    // MatchKeyword gives 0 on a match, so this branch handles OFF.
    if (!MatchKeyword("OFF")) {
        if (SysCallEntry) ReleaseEntryBreak(SysCallEntry);
        RunKind = RunKindNone;
        SysCallEntry = 0;
        return;
    }
    // Cleared so that the test below sees only an error from this address.
    ArgParseState.ErrorFlag = 0;
    const uint32_t address = ParseAddress();
    if (ArgParseState.ErrorFlag || *SkipBlanks()) {
        ReportError(MsgBadAddress);
        return;
    }
    // The entry routine begins with a NOP; unreadable memory reads as all ones.
    if (ReadTargetHalf(address) != 0) {
        ReportError(MsgBadAddress);
        return;
    }
    // The entry's break is already in place for the same address.
    if (address == SysCallEntry) return;
    if (SysCallEntry) ReleaseEntryBreak(SysCallEntry);
    SysCallEntry = address;
    TgtSetBreakpoint(address);
}
