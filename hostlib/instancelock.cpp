/*
 * Guards a directory with a non-blocking flock on a file in it, kept through one process-wide
 * handle. Acquiring stores the handle, the path and whether the file opened for writing; releasing
 * relies on all three. A folder that takes no file gives a separate result, whose error is kept
 * for the status text.
 */
#include "hostlib/instancelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/filereplace.h"
#include "core/strings.h"

namespace {

// -1 means no lock is held.
int LockHandle = -1;
bool LockWritable = false;
std::string LockPath;   // absolute: the directory may change after the lock is taken
int UnguardedError = 0;  // why the folder took no lock file

InstanceLockResult Refuse(std::string* reason, int error) {
    if (reason) *reason = std::strerror(error);
    return InstanceUnlockable;
}

}  // namespace

InstanceLockResult AcquireInstanceLock(std::string* reason) {
    if (LockHandle >= 0) return InstanceLocked;
    char dir[4096];
    LockPath = getcwd(dir, sizeof dir) ? std::string(dir) + "/" + InstanceLockFileName
                                       : std::string(InstanceLockFileName);
    // Only a regular file guards; a link is not followed.
    int fd = open(LockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    LockWritable = fd >= 0;
    // Kept because the second open overwrites errno, and the reason reported is why the file could
    // not be created.
    const int createError = errno;
    if (fd < 0 && (createError == EACCES || createError == EROFS)) {
        fd = open(LockPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            if (reason) *reason = std::strerror(createError);
            UnguardedError = createError;
            return InstanceUnguarded;
        }
    }
    // O_NOFOLLOW makes a link fail with ELOOP, reported as EEXIST: something else has the name.
    if (fd < 0) return Refuse(reason, errno == ELOOP ? EEXIST : errno);
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return Refuse(reason, EEXIST);
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(fd);
        if (error == EWOULDBLOCK) return InstanceRunning;
        return Refuse(reason, error);
    }
    LockHandle = fd;
    return InstanceLocked;
}

void ReleaseInstanceLock() {
    if (LockHandle < 0) return;
    // A file opened read-only is left in place.
    if (LockWritable) unlink(LockPath.c_str());
    close(LockHandle);
    LockHandle = -1;
}

std::string InstanceUnguardedText() {
    return CoreText("フォルダに書き込めないため、ロックなしで起動しました") + std::string(" (") +
           InstanceLockFileName + ": " + FileErrorText(UnguardedError) + ")";
}
