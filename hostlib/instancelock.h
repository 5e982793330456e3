// The one running debugger in a directory, for every host: a lock on the file
// ".DELVARO-V850E2-XS.lock" of the current directory, held until the process
// ends. A windowed debugger and a terminal session in the same directory
// would otherwise write the same state and project files over each other.
#pragma once
#include <string>

enum InstanceLockResult {
    InstanceLocked,       // taken: this process is the directory's debugger
    InstanceRunning,      // another debugger holds it
    InstanceUnlockable,   // the lock cannot be taken at all (see the reason)
    InstanceUnguarded,    // a folder that takes no file (read-only): no lock,
                          // and nothing this debugger writes there either
};

// Takes the lock of the current directory (once; later calls answer as the
// first did). A lock file of another user is locked through a read-only
// handle; a lock that can be neither created nor opened (a directory in its
// place, a folder without write permission and no lock file) is refused with
// the system's reason in *reason, for the caller's message. A folder that
// cannot be written and has no lock file is no place for a second debugger's
// files either: the debugger starts without the lock (InstanceUnguarded, with
// the reason).
InstanceLockResult AcquireInstanceLock(std::string* reason = nullptr);
// Gives the lock up (and removes its file when it was ours to write).
void ReleaseInstanceLock();
// The status text of a start without the lock, with the reason in the
// interface's words (code page 932).
std::string InstanceUnguardedText();
// The lock file's name in the current directory.
constexpr char InstanceLockFileName[] = ".DELVARO-V850E2-XS.lock";
