/*
 * Works out the program's directory from argument 0 and keeps a second instance out of the same
 * working directory with a file lock. LockHandle carries the state: -1 while no lock is held, else
 * the open descriptor that owns it.
 */
#include "shell/appstart.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>

#include "core/argparse.h"

char ProgramDirectory[1024];

namespace {

constexpr char LockFileName[] = ".DELVARO-V850E2-XS.lock";
int LockHandle = -1;
std::string LockPath;   // absolute: the directory may change after the lock is taken

}  // namespace

void SetProgramDirectory(const char* argument0) {
    size_t cut = 0;
    for (size_t i = 0; argument0[i];) {
        const unsigned char c = static_cast<unsigned char>(argument0[i]);
        // A second byte may be 0x5C, the backslash's code, and must not pass for a separator.
        if (IsDoubleByteLead(c) && argument0[i + 1]) {
            i += 2;
            continue;
        }
        ++i;
        if (c == '\\' || c == '/' || c == ':') cut = i;
    }
    if (cut >= sizeof ProgramDirectory) cut = 0;
    std::memcpy(ProgramDirectory, argument0, cut);
    ProgramDirectory[cut] = 0;
}

bool AcquireSingleInstance() {
    if (LockHandle >= 0) return true;
    char dir[4096];
    LockPath = getcwd(dir, sizeof dir) ? std::string(dir) + "/" + LockFileName : std::string(LockFileName);
    const int fd = open(LockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return true;   // a directory we cannot write: nothing to guard with
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    LockHandle = fd;
    return true;
}

void ReleaseSingleInstance() {
    if (LockHandle < 0) return;
    // Removed while still locked: after the close, another instance could hold the file and lose
    // its name.
    unlink(LockPath.c_str());
    close(LockHandle);
    LockHandle = -1;
}
