/*
 * Turns a program-given name into a host path, reads a file whole through a raw descriptor, and
 * hands whole-file writes to the replacement routines. Reads and writes report failure as false
 * plus an optional reason text.
 */
#include "hostlib/fileops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/filereplace.h"
#include "base/syslayer.h"

// --- The frame's own files -------------------------------------------------
std::string HostFilePath(const char* name) {
    char path[1024];
    ResolveFileName(name, path, sizeof path);
    return path;
}

bool ReadWholeFile(const std::string& path, std::string* text, std::string* reason) {
    auto fail = [&](int error) {
        if (reason) *reason = FileErrorText(error);
        return false;
    };
    // O_NONBLOCK lets the open return at once on a FIFO; the regular-file test below then rejects
    // it.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);   // a FIFO must not block
    if (fd < 0) return fail(errno);
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        close(fd);
        return fail(error);
    }
    text->clear();
    // The size is only a reservation; the loop reads until read() returns 0, so a file that grows
    // meanwhile is still taken to its end.
    text->reserve(static_cast<size_t>(st.st_size));
    char buffer[16384];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // errno is saved first because close() may change it.
            const int error = errno;
            close(fd);
            return fail(error);
        }
        if (n == 0) break;
        text->append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return true;
}

bool WriteWholeFile(const std::string& path, const std::string& content, std::string* reason) {
    return ReplaceFileContent(path, content, reason);
}

void RemoveCutOffWrite(const std::string& path) { RemoveStaleReplacement(path); }

bool CurrentDirectoryInto(char* buffer) { return GetCurDir(buffer) == 0; }
