/*
 * Replaces a file's content as a whole: the new bytes go to a temporary file beside the target,
 * are flushed to disk and then renamed over it, so a failure before the rename leaves the old
 * content in place. Symbolic links are resolved first, so that the rename hits the link's target.
 * Failures come back as false with a message made from the errno value.
 */
#include "core/filereplace.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "core/strings.h"

namespace {
// The file a name stands for: the target of a symbolic link (followed to
// its end, relative targets taken from the link's directory), else the name.
std::string ResolveLinks(const std::string& name) {
    std::string path = name;
    // The bound ends a cycle of links; the path reached by then is returned.
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        char target[PATH_MAX];
        // readlink writes no terminating zero, so one byte is kept free for it.
        const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
        if (n <= 0) return path;
        target[n] = 0;
        if (target[0] == '/') {
            path = target;
        } else {
            const size_t slash = path.rfind('/');
            // A link "a/b" with target "c" gives "a/c"; without a slash the target stands alone.
            path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + target;
        }
    }
    return path;
}

// The error arrives by value, so unlink cannot disturb it. An empty temporary name means there is
// nothing to delete.
bool Fail(std::string* reason, int error, const std::string& temporary) {
    if (reason) *reason = FileErrorText(error);
    if (!temporary.empty()) unlink(temporary.c_str());
    return false;
}
}  // namespace

std::string ReplacementName(const std::string& name) { return ResolveLinks(name) + ".new"; }

bool ReplaceFileContent(const std::string& name, const void* data, size_t size, std::string* reason) {
    const std::string path = ResolveLinks(name);
    mode_t mode = 0644;
    struct stat old;
    if (stat(path.c_str(), &old) == 0) {
        if (S_ISDIR(old.st_mode)) return Fail(reason, EISDIR, {});
        // Write permission is asked of the file itself, also of root, who
        // could write it anyway: a file made read-only is kept as it is.
        if ((old.st_mode & 0222) == 0 || (geteuid() != 0 && access(path.c_str(), W_OK) != 0))
            return Fail(reason, EACCES, {});
        // Keeps the permission bits without the file type: 0100640 becomes 0640.
        mode = old.st_mode & 07777;
    }
    const std::string temporary = path + ".new";
    // The same directory keeps the rename within one file system; mode 0600 holds until the
    // content is complete.
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return Fail(reason, errno, {});
    // A file-size limit must fail the write, not end the program.
    struct sigaction ignore = {}, previous = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);
    const auto* p = static_cast<const char*>(data);
    int error = 0;
    // A write may take only part: of 100 bytes with 60 taken, the next round offers 40.
    for (size_t done = 0; done < size;) {
        const ssize_t n = write(fd, p + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<size_t>(n);
    }
    sigaction(SIGXFSZ, &previous, nullptr);
    // fchmod is not subject to the umask, so the mode is set exactly.
    if (!error && fchmod(fd, mode) != 0) error = errno;
    if (!error && fsync(fd) != 0) error = errno;
    // The descriptor is closed even after a failure, but the first error is the one reported.
    if (close(fd) != 0 && !error) error = errno;
    if (error) return Fail(reason, error, temporary);
    if (rename(temporary.c_str(), path.c_str()) != 0) return Fail(reason, errno, temporary);
    return true;
}

void RemoveStaleReplacement(const std::string& name) { unlink(ReplacementName(name).c_str()); }

std::string FileErrorText(int error) {
    static const struct {
        int Error;
        const char* Text;   // UTF-8
    } Reasons[] = {
        {EACCES, "アクセスが拒否されました"},
        {EPERM, "アクセスが拒否されました"},
        {ENOENT, "ファイルまたはディレクトリがありません"},
        {EISDIR, "ディレクトリです"},
        {ENOTDIR, "パスの途中がディレクトリではありません"},
        {ENOSPC, "ディスクがいっぱいです"},
        {EDQUOT, "ディスクの割り当てを超えました"},
        {EROFS, "読み出し専用のファイルシステムです"},
        {EFBIG, "ファイルが大きすぎます"},
        {EEXIST, "ファイルがすでにあります"},
        {EMFILE, "開いているファイルが多すぎます"},
        {ENFILE, "開いているファイルが多すぎます"},
        {EIO, "入出力エラーです"},
        {ENAMETOOLONG, "ファイル名が長すぎます"},
        {ELOOP, "シンボリックリンクが多すぎます"},
        {EINVAL, "通常のファイルではありません"},
    };
    // Codes not listed fall through to a general text with the number, such as "(4)".
    for (const auto& r : Reasons)
        if (r.Error == error) return CoreText(r.Text);
    return CoreText("システムエラー") + std::string("(") + std::to_string(error) + ")";
}
