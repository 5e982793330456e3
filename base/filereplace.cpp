#include "base/filereplace.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <csignal>
#include <cstring>

#include "base/strings.h"

namespace {
// The file a name stands for: the target of a symbolic link (followed to
// its end, relative targets taken from the link's directory), else the name.
std::string ResolveLinks(const std::string& name) {
    std::string path = name;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        char target[PATH_MAX];
        const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
        if (n <= 0) return path;
        target[n] = 0;
        if (target[0] == '/') {
            path = target;
        } else {
            const size_t slash = path.rfind('/');
            path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + target;
        }
    }
    return path;
}

bool Fail(FileReplacement& r, std::string* reason, int error) {
    r.Error = error;
    if (reason) *reason = FileErrorText(error);
    AbandonReplacement(r);
    return false;
}

// The new file beside the old one, made afresh: whatever has its name (a
// stale new file, or a link planted there to have the write follow it) is
// removed first, and the file is created exclusively without following a
// link, so the write lands in this folder and nowhere else.
int CreateReplacementFile(const std::string& temporary, int* error) {
    struct stat st;
    if (lstat(temporary.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            *error = EISDIR;
            return -1;
        }
        if (unlink(temporary.c_str()) != 0 && errno != ENOENT) {
            *error = errno;
            return -1;
        }
    }
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) *error = errno;
    return fd;
}

// The new file for the file at path (links resolved): the name with ".new",
// or, when that would be longer than a name may be (a file whose own name
// already has the greatest legal length), a short name of its own in the
// same folder made from the name's hash, so that the same file always gets
// the same new file and a stale one is found again.
std::string TemporaryFor(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    constexpr size_t LongestName = NAME_MAX;
    if (path.size() - nameStart + 4 <= LongestName) return path + ".new";
    uint64_t hash = 14695981039346656037ull;   // FNV-1a over the file's own name
    for (size_t i = nameStart; i < path.size(); ++i) hash = (hash ^ static_cast<unsigned char>(path[i])) * 1099511628211ull;
    char shortName[32];
    std::snprintf(shortName, sizeof shortName, ".%016llx.new", static_cast<unsigned long long>(hash));
    return path.substr(0, nameStart) + shortName;
}
}  // namespace

std::string ReplacementName(const std::string& name) { return TemporaryFor(ResolveLinks(name)); }

bool BeginReplacement(FileReplacement& r, const std::string& name, std::string* reason) {
    r = FileReplacement{};
    r.Path = ResolveLinks(name);
    mode_t mode = 0644;
    struct stat old;
    if (stat(r.Path.c_str(), &old) == 0) {
        if (S_ISDIR(old.st_mode)) return Fail(r, reason, EISDIR);
        // Write permission is asked of the file itself, also of root, who
        // could write it anyway: a file made read-only is kept as it is.
        if ((old.st_mode & 0222) == 0 || (geteuid() != 0 && access(r.Path.c_str(), W_OK) != 0))
            return Fail(r, reason, EACCES);
        if (!S_ISREG(old.st_mode)) {
            // A device or a FIFO is written in place, never replaced by a
            // file. A FIFO nobody reads fails at once instead of blocking.
            r.Fd = open(r.Path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (r.Fd < 0) return Fail(r, reason, errno);
            fcntl(r.Fd, F_SETFL, fcntl(r.Fd, F_GETFL) & ~O_NONBLOCK);
            r.Direct = true;
            return true;
        }
        mode = old.st_mode & 07777;
    }
    r.Mode = mode;
    r.Temporary = TemporaryFor(r.Path);
    int error = 0;
    r.Fd = CreateReplacementFile(r.Temporary, &error);
    if (r.Fd < 0) {
        r.Temporary.clear();   // not ours to remove
        return Fail(r, reason, error);
    }
    return true;
}

bool WriteReplacement(FileReplacement& r, const void* data, size_t size, std::string* reason) {
    if (r.Fd < 0) return Fail(r, reason, r.Error ? r.Error : EBADF);
    // A file-size limit must fail the write, not end the program.
    struct sigaction ignore = {}, previous = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);
    const auto* p = static_cast<const char*>(data);
    int error = 0;
    for (size_t done = 0; done < size;) {
        const ssize_t n = write(r.Fd, p + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<size_t>(n);
    }
    sigaction(SIGXFSZ, &previous, nullptr);
    if (error) return Fail(r, reason, error);
    return true;
}

bool CommitReplacement(FileReplacement& r, std::string* reason) {
    if (r.Fd < 0) return Fail(r, reason, r.Error ? r.Error : EBADF);
    int error = 0;
    if (!r.Direct && fchmod(r.Fd, r.Mode) != 0) error = errno;
    if (!r.Direct && !error && fsync(r.Fd) != 0) error = errno;
    const int fd = r.Fd;
    r.Fd = -1;
    if (close(fd) != 0 && !error) error = errno;
    if (!error && !r.Direct && rename(r.Temporary.c_str(), r.Path.c_str()) != 0) error = errno;
    if (error) return Fail(r, reason, error);
    r.Temporary.clear();
    return true;
}

void AbandonReplacement(FileReplacement& r) {
    if (r.Fd >= 0) close(r.Fd);
    r.Fd = -1;
    if (!r.Temporary.empty()) unlink(r.Temporary.c_str());
    r.Temporary.clear();
}

bool ReplaceFileContent(const std::string& name, const void* data, size_t size, std::string* reason) {
    FileReplacement r;
    return BeginReplacement(r, name, reason) && WriteReplacement(r, data, size, reason) &&
           CommitReplacement(r, reason);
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
    for (const auto& r : Reasons)
        if (r.Error == error) return CoreText(r.Text);
    return CoreText("システムエラー") + std::string("(") + std::to_string(error) + ")";
}
