/*
 * Gives the program files, time, strings and memory on top of POSIX calls. File names arrive in
 * code page 932 with backslashes and go through HostPath, which also finds entries that differ
 * only in case. Opened files then pass KeepHandle, which locks them and moves them off descriptors
 * 0 to 2, so a good handle is a descriptor above 2 and -1 means failure. Name lookups share a
 * small directory cache and its use counter, which have no locking of their own. The string and
 * memory helpers further down keep no state.
 */
#include "base/syslayer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/hosthooks.h"
#include "base/strings.h"

extern char** environ;

// ---------------------------------------------------------------- files

namespace {

bool Exists(const std::string& path) {
    struct stat st;
    // lstat does not follow links, so a link counts as present even when its target is missing,
    // and its name is kept as spelled.
    return lstat(path.c_str(), &st) == 0;
}

bool IsAscii(const char* text) {
    for (; *text; ++text)
        if (static_cast<unsigned char>(*text) >= 0x80) return false;
    return true;
}

// Folds only a to z; bytes from 0x80 up must match exactly. UpperAscii must fold the same way, or
// a cached lookup and a direct reading would find different entries.
bool SameNameNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
        if (x != y) return false;
        if (!x) return true;
    }
}

// The directories FindNoCase read last, each as its entries' names. The
// windows open the same source again for each line they show (the history
// window at every step), and a listing opens one source after another from
// the same directory: each search would read the whole directory. A listing
// holds while the directory's change time is the one it had, and is kept only
// when that time was old enough at the reading that a change within the
// clock's granularity cannot leave the time as it was: two seconds where the
// file system keeps whole seconds only, a tenth of a second where it keeps
// finer times.
struct DirectoryNames {
    std::string Dir;
    // (upper-case form, the name as the directory spells it), sorted by the first
    std::vector<std::pair<std::string, std::string>> Names;
    // The directory's change time when Names was read; a different time now makes the slot
    // useless.
    timespec Changed{};
    // Value of DirectoryNameUses at the last hit or fill. 0 marks a slot never used, which is
    // therefore filled first.
    uint64_t LastUse = 0;
};
constexpr size_t DirectoryNameSlots = 8;
DirectoryNames DirectoryNameCache[DirectoryNameSlots];
uint64_t DirectoryNameUses = 0;

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

std::string UpperAscii(const std::string& name) {
    std::string upper = name;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return upper;
}

// A time with zero nanoseconds is taken as one kept in whole seconds. Changed at 100.0 s and read
// at 101.5 s is too fresh (1.5 s of 2 s); changed at 100.5 s and read at 100.7 s is old enough
// (0.2 s of 0.1 s). A change time in the future gives a negative age and is never old enough.
bool OldEnough(const timespec& changed, const timespec& now) {
    const int64_t ageNs = (static_cast<int64_t>(now.tv_sec) - changed.tv_sec) * 1000000000LL + (now.tv_nsec - changed.tv_nsec);
    return ageNs >= (changed.tv_nsec == 0 ? 2000000000LL : 100000000LL);
}

// The first entry, in the directory's own order, whose name matches
// `component` without regard to case; the directory is read whole.
bool ReadDirectoryNoCase(const char* name, const std::string& component, std::string& found,
                         std::vector<std::string>* names) {
    DIR* d = opendir(name);
    if (!d) return false;
    bool ok = false;
    while (dirent* e = readdir(d)) {
        // The first match wins. With a list to fill, the loop goes on to the end so that the list
        // is complete; without one it stops there.
        if (!ok && SameNameNoCase(e->d_name, component.c_str())) {
            found = e->d_name;
            ok = true;
            if (!names) break;
        }
        if (names) names->emplace_back(e->d_name);
    }
    closedir(d);
    return ok;
}

// The entry of `dir` whose name matches `component` without regard to case.
bool FindNoCase(const std::string& dir, const std::string& component, std::string& found) {
    // HostPath passes an empty directory for the first part of a relative path.
    const char* name = dir.empty() ? "." : dir.c_str();
    struct stat st;
    // The time is taken before the directory is read: a change made during the reading then shows
    // as a different time at the next lookup, and the stale list is dropped.
    if (stat(name, &st) != 0) return ReadDirectoryNoCase(name, component, found, nullptr);
    const std::string key = UpperAscii(component);
    const auto lookUp = [&](const DirectoryNames& n) {
        // Names equal without regard to case sit side by side; the first of
        // them in the directory's order is the one a reading would find.
        auto at = std::lower_bound(n.Names.begin(), n.Names.end(), key,
                                   [](const auto& entry, const std::string& k) { return entry.first < k; });
        // A cached list also answers that a name is absent, without reading the directory again.
        if (at == n.Names.end() || at->first != key) return false;
        found = at->second;
        return true;
    };
    for (DirectoryNames& n : DirectoryNameCache) {
        if (n.Dir == dir && SameTime(n.Changed, st.st_ctim)) {
            n.LastUse = ++DirectoryNameUses;
            return lookUp(n);
        }
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // Too fresh to keep: the directory is searched directly and no slot is changed.
    if (!OldEnough(st.st_ctim, now)) return ReadDirectoryNoCase(name, component, found, nullptr);
    std::vector<std::string> names;
    const bool ok = ReadDirectoryNoCase(name, component, found, &names);
    // Sorted stably by the upper-case form, so the directory's own order
    // decides between names that differ only in case.
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(names.size());
    // std::move is only a cast here; the name is moved inside the pair's constructor, after
    // UpperAscii has read it.
    for (std::string& n : names) keyed.emplace_back(UpperAscii(n), std::move(n));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Takes the least recently used slot. An outdated list of the same directory is not sought
    // out; it ages until its slot is reused.
    DirectoryNames* slot = &DirectoryNameCache[0];
    for (DirectoryNames& n : DirectoryNameCache)
        if (n.LastUse < slot->LastUse) slot = &n;
    slot->Dir = dir;
    slot->Changed = st.st_ctim;
    slot->LastUse = ++DirectoryNameUses;
    slot->Names = std::move(keyed);
    return ok;
}

// Resolves a path part by part. When "Src\Main.c" is absent, "Src" may be found as "src" and then
// "Main.c" in "src/" as "main.c", giving "src/main.c". A part without a match stays as written, so
// the name of a file still to be created comes through.
std::string HostPath(const char* name) {
    // Names inside the system are code page 932; the host's file names are UTF-8.
    std::string path = IsAscii(name) ? std::string(name) : Cp932ToUtf8(name);
    // Done after the conversion: in code page 932 the byte 0x5C can be the second half of a
    // double-byte character, while in UTF-8 it is always a backslash.
    for (char& c : path)
        if (c == '\\') c = '/';
    // An exact match needs no directory search and keeps the caller's spelling.
    if (path.empty() || Exists(path)) return path;
    std::string resolved;
    size_t pos = 0;
    if (path[0] == '/') {
        resolved = "/";
        pos = 1;
    }
    while (pos <= path.size()) {
        size_t end = path.find('/', pos);
        if (end == std::string::npos) end = path.size();
        std::string component = path.substr(pos, end - pos);
        // Empty parts are dropped, so "a//b" becomes "a/b".
        if (!component.empty()) {
            std::string candidate = resolved + component;
            std::string found;
            if (!Exists(candidate) && component != "." && component != ".." &&
                FindNoCase(resolved, component, found))
                candidate = resolved + found;
            resolved = candidate;
            if (end < path.size()) resolved += '/';
        }
        pos = end + 1;
    }
    return resolved;
}

// Handle 0 means "no file" to the callers, so the standard streams' numbers
// are never handed out.
int32_t KeepHandle(int fd, int lockMode) {
    if (fd < 0) return -1;
    // LOCK_NB makes a conflicting lock fail at once instead of waiting for its holder.
    if (flock(fd, lockMode | LOCK_NB) != 0) {
        close(fd);
        return -1;
    }
    if (fd <= 2) {
        // The duplicate shares the open file and therefore its lock, which survives closing the
        // low number.
        int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
        close(fd);
        if (moved < 0) return -1;
        fd = moved;
    }
    // Only a hint that reads will jump about; its result does not matter.
    posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
    return fd;
}

}  // namespace

// Writes at most outSize - 1 bytes and a terminator; a null name gives an empty text.
void ResolveFileName(const char* name, char* out, size_t outSize) {
    if (!outSize) return;
    std::string path = name ? HostPath(name) : std::string();
    size_t n = path.size() < outSize - 1 ? path.size() : outSize - 1;
    std::memcpy(out, path.data(), n);
    out[n] = 0;
}

// Mode is 0 read, 1 write or 2 both, the index into Flags. No mode creates a file.
int32_t FileOpen(const char* name, int mode) {
    static constexpr int Flags[] = {O_RDONLY, O_WRONLY, O_RDWR};
    if (mode < 0 || mode > 2 || !name) return -1;
    std::string path = HostPath(name);
    // Reading opens without waiting (a FIFO nobody writes would block the
    // start) and takes regular files only: a directory is no file, and a
    // FIFO or a device (a link to /dev/zero) is not found.
    int fd = open(path.c_str(), Flags[mode] | O_CLOEXEC | (mode == 0 ? O_NONBLOCK : 0));
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        // Set after close, which could itself change errno.
        errno = EISDIR;
        return -1;
    }
    if (fd >= 0 && mode == 0) {
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            close(fd);
            errno = ENOENT;
            return -1;
        }
        // Waiting is turned back on once the file is known to be regular.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    // Read access lets others read too; write access is exclusive.
    return KeepHandle(fd, mode == 0 ? LOCK_SH : LOCK_EX);
}

namespace {
int64_t ModifiedTimeOf(const struct stat& st) {
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}
}  // namespace

// Nanoseconds since 1970, or 0 when the handle is bad or the time cannot be read.
int64_t FileModifiedTime(int32_t handle) {
    struct stat st;
    if (handle < 0 || fstat(handle, &st) != 0) return 0;
    return ModifiedTimeOf(st);
}

// On failure the two results are left untouched.
bool FileSizeAndTime(const char* name, uint64_t* size, int64_t* time) {
    struct stat st;
    if (!name || stat(HostPath(name).c_str(), &st) != 0) return false;
    *size = static_cast<uint64_t>(st.st_size);
    *time = ModifiedTimeOf(st);
    return true;
}

int32_t FileCreate(const char* name) {
    if (!name) return -1;
    std::string path = HostPath(name);
    // Opened without O_TRUNC: the file is emptied only after KeepHandle got its lock, so a file
    // someone else holds exclusively keeps its content.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    int32_t handle = KeepHandle(fd, LOCK_SH);
    if (handle >= 0 && ftruncate(handle, 0) != 0) {
        close(handle);
        return -1;
    }
    return handle;
}

// Like FileCreate, but a regular file longer than one byte is cut to one byte, not to none: 5000
// bytes become 1, an empty file stays empty. A caller that writes nothing must use FileCutAt with
// 0, or the old byte remains.
int32_t FileCreateStream(const char* name) {
    if (!name) return -1;
    std::string path = HostPath(name);
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    int32_t handle = KeepHandle(fd, LOCK_SH);
    // Only a regular file keeps a byte; anything else is cut (or refused) as FileCreate does.
    struct stat st;
    const auto cut = [&] { return S_ISREG(st.st_mode) ? (st.st_size > 1 ? ftruncate(handle, 1) : 0) : ftruncate(handle, 0); };
    // fstat has to come first, since cut decides by the st it fills.
    if (handle >= 0 && (fstat(handle, &st) != 0 || cut() != 0)) {
        close(handle);
        return -1;
    }
    return handle;
}

// Handle 0 means no file and is refused. A length past the end extends the file with zero bytes,
// and the file position does not move.
bool FileCutAt(int32_t handle, int32_t length) { return handle > 0 && length >= 0 && ftruncate(handle, length) == 0; }

// Joins short reads, so fewer bytes than asked for means the end of the file. An error gives -1
// even when some bytes already arrived.
int32_t FileRead(int32_t handle, void* buffer, uint32_t count) {
    // Keeps the byte count within the signed result.
    if (count > INT32_MAX) count = INT32_MAX;
    uint32_t done = 0;
    while (done < count) {
        ssize_t r = read(handle, static_cast<char*>(buffer) + done, count - done);
        if (r < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (r == 0) break;
        done += static_cast<uint32_t>(r);
    }
    return static_cast<int32_t>(done);
}

// The pointer owns the mapping: the last copy to go unmaps it, and closing the handle earlier does
// no harm. The range must lie inside the file, since touching a page wholly past its end raises
// SIGBUS.
std::shared_ptr<const uint8_t> FileMapRange(int32_t handle, uint32_t offset, uint32_t size, bool populate) {
    if (handle <= 0 || size == 0) return nullptr;
    const uint32_t page = static_cast<uint32_t>(sysconf(_SC_PAGESIZE));
    // mmap needs an offset on a page boundary. With 4096-byte pages, offset 5000 gives lead 904:
    // the mapping starts at 4096 and the result points 904 bytes into it.
    const uint32_t lead = offset % page;
    const size_t length = size_t{size} + lead;
    void* base = mmap(nullptr, length, PROT_READ, MAP_PRIVATE | (populate ? MAP_POPULATE : 0), handle, offset - lead);
    if (base == MAP_FAILED) return nullptr;
    if (!populate) madvise(base, length, MADV_SEQUENTIAL);
    return {static_cast<const uint8_t*>(base) + lead, [base, length](const uint8_t*) { munmap(base, length); }};
}

// Releases pages already read; touching them again reloads them from the file. Both ends round
// down: start 0x5100 with length 0x2000 drops 0x5000 to 0x7000 for 4096-byte pages, and the page
// at 0x7000, only partly used, stays for a later call.
void FileMapDrop(const uint8_t* start, size_t length) {
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t first = reinterpret_cast<uintptr_t>(start) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(start) + length) & ~(page - 1);
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
}

int32_t FileWrite(int32_t handle, const void* buffer, uint16_t count) {
    // A write of no bytes leaves the file's length alone and serves only to report an error.
    if (count == 0) return write(handle, buffer, 0) < 0 ? -1 : 0;
    uint32_t done = 0;
    while (done < count) {
        ssize_t r = write(handle, static_cast<const char*>(buffer) + done, count - done);
        if (r < 0) {
            if (errno == EINTR) continue;
            // Bytes written before the error stay in the file, though the result is just -1.
            return -1;
        }
        done += static_cast<uint32_t>(r);
    }
    return count;
}

int32_t FileSeek(int32_t handle, int32_t offset, int origin) {
    static constexpr int Whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin < 0 || origin > 2) return -1;
    off_t pos = lseek(handle, offset, Whence[origin]);
    // Positions above INT32_MAX do not fit the result and count as failure.
    if (pos < 0 || pos > INT32_MAX) return -1;
    return static_cast<int32_t>(pos);
}

void FileClose(int32_t handle) {
    // Ignores -1, the "no file" handle 0 and the standard streams. Closing also releases the lock
    // KeepHandle took.
    if (handle > 2) close(handle);
}

int32_t FileDelete(const char* name) {
    if (!name) return -1;
    return unlink(HostPath(name).c_str()) == 0 ? 0 : -1;
}

// ---------------------------------------------------------------- time and system

uint32_t BeepCount = 0;
uint16_t MemoReadOnly = 0;

uint32_t GetTicks() {
    if (HostHooks.Ticks) return HostHooks.Ticks();
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Milliseconds cut to 32 bits, which wrap after about 49.7 days; the unsigned difference of
    // two readings stays right across one wrap.
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u +
                                 static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

void SysSleep(uint32_t ms) {
    timespec ts = {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // nanosleep puts the time left into ts, so after a signal only the remainder is slept.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

void DelayMs(uint32_t ms) { SysSleep(ms); }

void EnterMainStack() {}
void LeaveMainStack() {}

void SysBeep() {
    EnterMainStack();
    // Counted even when no host hook is there to sound it.
    ++BeepCount;
    if (HostHooks.Beep) HostHooks.Beep();
    LeaveMainStack();
}

int32_t SetCurDir(const char* path) {
    if (!path) return -1;
    return chdir(HostPath(path).c_str()) == 0 ? 0 : -1;
}

int32_t GetCurDir(char* buffer) {
    // The host's name (UTF-8) in the system's code page 932, as every other
    // name inside the system; HostPath turns it back.
    char host[1024];
    if (!getcwd(host, sizeof host)) {
        buffer[0] = 0;
        return -1;
    }
    const std::string name = IsAscii(host) ? std::string(host) : Utf8ToCp932(host);
    // The caller's buffer must hold 256 bytes: 255 for the name and one for the terminator. A
    // longer name fails with an empty text rather than a cut one.
    if (name.size() >= 256) {
        buffer[0] = 0;
        return -1;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return 0;
}

// Entries end in a null and one more null ends the block, as in A=1, null, B=2, null, null. Each
// call rebuilds the block, so an earlier result is no longer valid.
const char* GetEnvStrings() {
    static std::string block;
    block.clear();
    for (char** e = environ; e && *e; ++e) {
        block += *e;
        block += '\0';
    }
    block += '\0';
    return block.data();
}

bool IsMemoReadOnly() { return MemoReadOnly != 0; }

// The directory cache is kept, as its lists are checked against the directory's change time at
// each lookup.
void ResetSysLayerState() {
    BeepCount = 0;
    MemoReadOnly = 0;
    CoreWords = {};
}

// ---------------------------------------------------------------- strings and memory

namespace {
int Upper(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }
}  // namespace

// Returns the bytes copied with the terminator, so "abc" gives 4. The destination must have room
// for them.
int StrCopy(char* destination, const char* source) {
    int n = 0;
    while ((destination[n] = source[n]) != 0) ++n;
    return n + 1;
}

int StrCopyAlt(char* destination, const char* source) { return StrCopy(destination, source); }

// Returns true when the whole text fitted. With size 4, "abcd" is stored as "abc" and gives false;
// with size 0 nothing is written.
bool StrCopyCut(char* destination, size_t size, const char* source) {
    if (size == 0) return *source == 0;
    size_t n = 0;
    for (; source[n] && n + 1 < size; ++n) destination[n] = source[n];
    destination[n] = 0;
    return source[n] == 0;
}

// Returns only the appended bytes with the terminator: adding "cd" to "ab" gives 3.
int StrCat(char* destination, const char* source) {
    return StrCopy(destination + StrLen(destination), source);
}

int StrLen(const char* text) { return static_cast<int>(std::strlen(text)); }

// Compares bytes as signed, unlike strcmp: 0x81 counts as -127 and sorts before "A" (65). Data
// sorted by this order must be searched by it too.
int StrCmp(const char* a, const char* b) {
    for (;; ++a, ++b) {
        int x = static_cast<signed char>(*a), y = static_cast<signed char>(*b);
        if (x != y) return x - y;
        if (!x) return 0;
    }
}

// Folds a to z to upper case before the signed comparison, so "_" (95) sorts after every letter.
int StrICmp(const char* a, const char* b) {
    for (;; ++a, ++b) {
        int x = static_cast<signed char>(Upper(static_cast<unsigned char>(*a)));
        int y = static_cast<signed char>(Upper(static_cast<unsigned char>(*b)));
        if (x != y) return x - y;
        if (!x) return 0;
    }
}

int StrDiffersNoCase(const char* a, const char* b) { return StrICmp(a, b) != 0 ? 1 : 0; }

// The source comes first, the reverse of memcpy. Overlapping ranges are allowed, and with count 0
// the pointers are not used.
void MemCopy(const void* source, void* destination, uint32_t count) {
    if (count) std::memmove(destination, source, count);
}

void MemMove(const void* source, void* destination, uint32_t count) {
    MemCopy(source, destination, count);
}

// The segment arguments are ignored; the offsets are full pointers.
void FarMemMove(const void* sourceOffset, uint16_t, void* destinationOffset, uint16_t,
                uint32_t count) {
    MemCopy(sourceOffset, destinationOffset, count);
}

void MemSet(void* address, uint32_t count, int value) {
    if (count) std::memset(address, value, count);
}

// Gives whole pages back to the system, which supplies zeroed ones at the next touch, and clears
// only the edges by hand. This holds for private anonymous memory; a file mapping would show the
// file's bytes again. For 4096-byte pages, 0x3000 bytes at 0x1100 release 0x2000 to 0x4000 and
// clear 0xF00 bytes before and 0x100 after.
void MemZero(void* address, size_t count) {
    auto* bytes = static_cast<uint8_t*>(address);
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t begin = reinterpret_cast<uintptr_t>(bytes);
    const uintptr_t from = (begin + page - 1) & ~(page - 1);
    const uintptr_t to = (begin + count) & ~(page - 1);
    // Without a whole page inside the range, or when madvise refuses, everything is cleared by
    // hand.
    if (from >= to || madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED) != 0) {
        if (count) std::memset(bytes, 0, count);
        return;
    }
    std::memset(bytes, 0, from - begin);
    std::memset(reinterpret_cast<uint8_t*>(to), 0, begin + count - to);
}

void FillBytes(void* address, uint32_t count, int value) { MemSet(address, count, value); }

// count is in cells of two bytes, low byte first: 0x1234 is stored as 34 12. Writing bytes puts no
// alignment demand on the address.
void FillCellWords(void* address, uint32_t count, uint16_t value) {
    uint8_t* p = static_cast<uint8_t*>(address);
    for (uint32_t i = 0; i < count; ++i) {
        p[2 * i] = static_cast<uint8_t>(value);
        p[2 * i + 1] = static_cast<uint8_t>(value >> 8);
    }
}

// Fills the first byte of each two-byte cell and leaves the second as it was.
void CopyToCellBytes(const void* source, void* address, uint32_t count) {
    const uint8_t* s = static_cast<const uint8_t*>(source);
    uint8_t* d = static_cast<uint8_t*>(address);
    for (uint32_t i = 0; i < count; ++i) d[2 * i] = s[i];
}

// The reverse of CopyToCellBytes: takes the first byte of each cell and packs them together.
void CopyFromCellBytes(const void* address, void* destination, uint32_t count) {
    const uint8_t* s = static_cast<const uint8_t*>(address);
    uint8_t* d = static_cast<uint8_t*>(destination);
    for (uint32_t i = 0; i < count; ++i) d[i] = s[2 * i];
}

// offset counts bytes, not cells, so an odd offset fills the second byte of each cell.
void FillCellBytes(uint32_t offset, void* base, uint32_t count, int value) {
    uint8_t* d = static_cast<uint8_t*>(base) + offset;
    for (uint32_t i = 0; i < count; ++i) d[2 * i] = static_cast<uint8_t>(value);
}

// Real-mode addressing: segment 0x1234 with offset 0x10 gives 0x12350. The mask wraps at 1 MB, so
// 0xFFFF with 0x10 gives 0.
uint32_t SegToLinear(uint16_t offset, uint16_t segment) {
    return (static_cast<uint32_t>(segment) * 16u + offset) & 0xFFFFFu;
}

// Addresses are linear already, so no segment arithmetic is needed.
uint32_t AddrToLinear(uint32_t address) { return address; }

// ---------------------------------------------------------------- one-line setters

CoreWordsRec CoreWords = {};

// This and the setters below work on CoreWords, which ResetSysLayerState puts back to its initial
// state.
uint16_t GetTraceUpdateState() { return CoreWords.TraceUpdateState; }
void SetTraceUpdateState(uint16_t state) { CoreWords.TraceUpdateState = state; }
void SetRunSetupAtExit(uint16_t on) { CoreWords.RunSetupAtExit = on; }
void SetRunIndicator(uint16_t state) { CoreWords.RunIndicator = state; }
