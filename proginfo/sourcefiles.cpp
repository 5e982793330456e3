#include "proginfo/sourcefiles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/coroutine.h"
#include "base/output.h"
#include "base/parsestate.h"
#include "base/report.h"
#include "base/startupsettings.h"
#include "base/syslayer.h"
#include "base/textscreen.h"
#include "core/codeview.h"
#include "core/consoleinput.h"
#include "proginfo/loader.h"
#include "proginfo/modules.h"
#include "proginfo/symstore.h"

namespace {
SourceFilesRec InitialSourceFiles() {
    SourceFilesRec s{};
    s.PrintMode = SourcePrintAndCache;
    s.HighestLine = SourceLineUnknownEnd;
    return s;
}
}  // namespace
SourceFilesRec SourceFiles = InitialSourceFiles();
ProjectBaseRec ProjectBase = {};

namespace {

constexpr int EndOfFile = 26;

uint8_t CacheStore[SourceCacheLines * SourceCacheEntrySize];

// The search path being walked by NextSearchDir.
const char* SearchPathCursor = nullptr;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool SameNoCase(const char* a, const char* b) { return StrICmp(a, b) == 0; }

const char* FilePartOf(const char* name) {
    const char* part = name;
    for (const char* p = name; *p; ++p)
        if (IsSeparator(*p) || *p == ':') part = p + 1;
    return part;
}

bool HasDrive(const char* name) { return name[0] && name[1] == ':'; }

void ResetReader() {
    SourceFilesRec& s = SourceFiles;
    s.Fill = s.Pos = 0;
    s.BufferOffset = 0;
    s.AtEnd = 0;
    s.LineBytes = 0;
}

// Refills the buffer when it is used up; false at the end of the file.
bool FillBuffer() {
    SourceFilesRec& s = SourceFiles;
    if (s.Pos < s.Fill) return true;
    if (s.Handle <= 0 || s.AtEnd) return false;
    s.BufferOffset += s.Fill;
    s.Pos = 0;
    const int32_t n = FileRead(s.Handle, s.Buffer, sizeof s.Buffer);
    s.Fill = n > 0 ? static_cast<uint32_t>(n) : 0;
    // Line offsets are 32-bit: what lies beyond 4 GB is not read.
    if (s.Fill > 0xFFFFFFFFu - s.BufferOffset) s.Fill = 0;
    return s.Fill > 0;
}

// The next byte is the end of the file (without consuming or closing anything).
bool NextIsEnd() {
    SourceFilesRec& s = SourceFiles;
    if (!FillBuffer()) return true;
    return s.Buffer[s.Pos] == EndOfFile && !s.RawData;
}

uint32_t ReaderOffset() { return SourceFiles.BufferOffset + SourceFiles.Pos; }

void SeekReader(uint32_t offset) {
    SourceFilesRec& s = SourceFiles;
    // A line the buffer still holds is read from it: a listing goes through
    // the file's lines in order and meets an index entry every 20 lines,
    // mostly a few lines ahead of where the reader stands.
    if (s.Handle > 0 && !s.AtEnd && offset >= s.BufferOffset && offset - s.BufferOffset < s.Fill) {
        s.Pos = offset - s.BufferOffset;
        s.LineBytes = 0;
        return;
    }
    ResetReader();
    if (s.Handle > 0 && FileSeek(s.Handle, static_cast<int32_t>(offset), 0) >= 0) s.BufferOffset = offset;
}

// The module's line index: raw store bytes, not aligned for 32-bit words.
uint8_t* LineIndex() {
    const SourceFilesRec& s = SourceFiles;
    return s.IndexHandle ? StorePtr(s.IndexHandle) : nullptr;
}

uint32_t IndexEntry(const uint8_t* index, uint32_t k) {
    uint32_t v;
    std::memcpy(&v, index + 4 * k, 4);
    return v;
}

// Records the offset of line l (0-based) when the index has an entry for it.
void NoteLineOffset(uint8_t* index, uint32_t l, uint32_t offset) {
    const uint32_t entries = SourceFiles.IndexLimit / SourceIndexStep;
    if (!index || !l || l % SourceIndexStep != 0 || l / SourceIndexStep - 1 >= entries) return;
    std::memcpy(index + 4 * (l / SourceIndexStep - 1), &offset, 4);
}

// Skips one line; false when the file ended before it.
bool SkipLine() {
    int c = ReadSourceChar();
    if (c == EndOfFile) return false;
    while (c != '\n' && c != EndOfFile) c = ReadSourceChar();
    return true;
}

// Compares the time of a source file, once a load, with the program's: a
// source edited after the build shows lines the code was not built from.
void NoteSourceAge(const char* fileName, int32_t handle) {
    SourceFilesRec& s = SourceFiles;
    if (!LoaderState.Stamp.Time) return;
    for (const std::string& name : s.AgeChecked)
        if (SameNoCase(name.c_str(), fileName)) return;
    s.AgeChecked.emplace_back(fileName);
    // Copies and check-outs write a folder's files moments apart, in any
    // order (and some file systems keep times to 2 seconds): an edit is later.
    constexpr int64_t Slack = 2'000'000'000;   // nanoseconds
    if (FileModifiedTime(handle) > LoaderState.Stamp.Time + Slack) s.NewerPending.emplace_back(fileName);
}

// Makes the file current: its module's line index, its handle.
void MakeCurrent(const char* fileName) {
    SourceFilesRec& s = SourceFiles;
    CloseSourceFiles();
    StrCopyCut(s.FileName, sizeof s.FileName, fileName);
    s.IndexLimit = 0;
    s.IndexHandle = 0;
    const uint32_t current = ModuleTable.Current;
    if (const ModuleEntry* m = FindModule(fileName, 0); m && !ModuleTable.PartialMatch) {
        s.IndexLimit = static_cast<uint32_t>(m->LineIndexSize) * SourceIndexStep;
        s.IndexHandle = m->LineIndex;
        if (!s.IndexHandle) s.IndexLimit = 0;
    }
    ModuleTable.Current = current;
    s.HighestLine = SourceLineUnknownEnd;
    s.Missing = 0;
    s.NextLine = 0;
    ResetReader();
    const int32_t h = OpenSourceFile(fileName);
    if (h < 0) {
        s.Missing = 1;
        s.IndexLimit += 9;
        return;
    }
    s.Handle = h;
    NoteSourceAge(fileName, h);
}

// Reads the text of the line at the reader into LineText.
void ReadLineInto() {
    SourceFilesRec& s = SourceFiles;
    const int tab = StartupSettings.TabSize > 0 ? StartupSettings.TabSize : 8;
    int n = 0, column = 0;
    s.LineEndsFile = 0;
    for (;;) {
        // A run of bytes without a meaning of their own goes straight from
        // the buffer, as ReadSourceChar would hand them over one by one.
        if (s.Pos < s.Fill && s.LineBytes < SourceLineBytesMax) {
            const uint8_t* run = s.Buffer + s.Pos;
            const uint32_t room = std::min<uint32_t>(s.Fill - s.Pos, SourceLineBytesMax - s.LineBytes);
            uint32_t k = 0;
            while (k < room && run[k] != '\n' && run[k] != '\r' && run[k] != '\t' && run[k] != EndOfFile) ++k;
            const int kept = std::min<int>(static_cast<int>(k), SourceLineMax - n);
            if (kept > 0) {
                std::memcpy(s.LineText + n, run, static_cast<size_t>(kept));
                n += kept;
            }
            column += static_cast<int>(k);
            s.Pos += k;
            s.LineBytes += k;
        }
        const int c = ReadSourceChar();
        if (c == EndOfFile) {
            s.LineEndsFile = 1;
            break;
        }
        if (c == '\n') break;
        if (c == '\r') {
            if (NextIsEnd()) {
                ReadSourceChar();
                s.LineEndsFile = 1;
                break;
            }
            if (s.Buffer[s.Pos] == '\n') continue;
        }
        if (c == '\t') {
            do {
                if (n < SourceLineMax) s.LineText[n++] = ' ';
                ++column;
            } while (column % tab != 0);
            continue;
        }
        if (n < SourceLineMax) s.LineText[n++] = static_cast<char>(c);
        ++column;
    }
    s.LineText[n] = 0;
    if (!s.LineEndsFile && NextIsEnd()) {
        s.LineEndsFile = 1;
        ReadSourceChar();   // closes the handle
    }
    ++s.NextLine;
    if (s.LineEndsFile) s.HighestLine = s.NextLine;
}

void PutLineHead(uint32_t line, const char* fileName) {
    // The line number in at least four digits, zeros in front ("%04u" of
    // at most five digits), written by hand: a listing prints one per line.
    char digits[8];
    uint32_t value = line % 100000;
    const int width = value >= 10000 ? 5 : 4;
    digits[width] = 0;
    for (int i = width - 1; i >= 0; --i, value /= 10) digits[i] = static_cast<char>('0' + value % 10);
    if (CoreActive && TextScreen.CursorColumn >= 3) ConsolePutc('\n');
    if (CodeViewMode == CodeViewSource && SourceFiles.PrintMode == SourcePrint) {
        ConsolePutc(ChAttrSelect);
        ConsolePutc(6);   // attribute 3
        ConsolePuts(digits);
        ConsolePutc('|');
        ConsolePutc(ChAttrReset);
        return;
    }
    // A row of the code view is drawn alike whether the core draws it (after a
    // stop, a key) or a service of the window side does (a new layout).
    const bool marked = CoreActive || TextScreen.Context == CtxCode;
    if (marked) ConsolePutc(ChAttrSelect);
    ConsolePuts(fileName);
    if (marked) ConsolePutc(ChAttrReset);
    ConsolePutc(':');
    ConsolePutc(ChAttrSelect);
    ConsolePutc(6);
    ConsolePuts(digits);
    ConsolePutc(ChAttrReset);
    ConsolePutc(':');
}

}  // namespace

int ReadSourceLineText(uint32_t line, const char* fileName) {
    SourceFilesRec& s = SourceFiles;
    s.LineText[0] = 0;
    s.LineEndsFile = 0;
    if (line == 0) return 0;
    if (!SameNoCase(fileName, s.FileName) || (s.Handle <= 0 && !s.Missing)) {
        const bool sameFile = SameNoCase(fileName, s.FileName);
        const uint32_t highest = s.HighestLine;
        MakeCurrent(fileName);
        if (sameFile && !s.Missing) s.HighestLine = highest;   // the end seen before still holds
    }
    if (s.Missing) {
        if (line - 1 >= s.IndexLimit) return 0;
        s.LineEndsFile = line == s.IndexLimit;
        return 1;
    }
    if (line > s.HighestLine) return 0;
    if (s.NextLine != line - 1 || s.Handle <= 0) {
        if (s.Handle <= 0) {   // the file ended or was closed: open it again
            const uint32_t highest = s.HighestLine;
            MakeCurrent(fileName);
            s.HighestLine = highest;
            if (s.Missing) return 0;
        }
        uint8_t* index = LineIndex();
        const uint32_t limit = s.IndexLimit;
        uint32_t k = (line - 1 < limit ? line - 1 : limit) / SourceIndexStep;
        while (k > 0 && (!index || IndexEntry(index, k - 1) == 0)) --k;
        if (s.NextLine > line - 1 || s.NextLine < SourceIndexStep * k) {
            SeekReader(k ? IndexEntry(index, k - 1) : 0);
            s.NextLine = SourceIndexStep * k;
        }
        uint32_t skipped = 0;
        while (s.NextLine < line - 1) {
            NoteLineOffset(index, s.NextLine, ReaderOffset());
            if (!SkipLine()) {
                s.HighestLine = s.NextLine;
                return 0;
            }
            ++s.NextLine;
            // A long way into a large file keeps the break key: ESC gives up
            // the line. A window may read a line while the core polls (the
            // reader is shared); the walk goes on only from where it was.
            if (CoreActive && ++skipped % SourceSkipPollLines == 0) {
                const uint32_t next = s.NextLine, offset = ReaderOffset();
                if (CheckBreakKey() || s.NextLine != next || ReaderOffset() != offset || s.Handle <= 0 ||
                    !SameNoCase(fileName, s.FileName))
                    return 0;
            }
        }
    }
    if (s.Handle <= 0 || NextIsEnd()) {
        s.HighestLine = s.NextLine;
        return 0;
    }
    NoteLineOffset(LineIndex(), s.NextLine, ReaderOffset());
    ReadLineInto();
    return 1;
}

int ShowSourceLine(uint32_t line, const char* fileName) {
    SourceFilesRec& s = SourceFiles;
    const uint16_t mode = s.PrintMode;
    if ((mode == SourcePrintAndCache || mode == SourceCopyForSearch) && !SameNoCase(fileName, s.FileName))
        CheckSourceCacheOwner();
    char name[SourcePathSize];
    StrCopyCut(name, sizeof name, fileName);
    if (!ReadSourceLineText(line, name)) return 0;
    if (s.Missing && mode == SourceCopyText) return 0;
    if (mode == SourceCopyText || mode == SourceCopyForSearch) {
        StrCopyCut(DispatcherBuffer, sizeof DispatcherBuffer, s.LineText);
        return 1;
    }
    PutLineHead(line, name);
    ConsolePutsFrom(s.LineText, TextScreen.Context == CtxCode ? CodeHorizontalOffset() : 0);
    // The end mark ends a listing of the file; a source row among the code
    // view's instructions is no listing's end.
    if (CoreActive && s.LineEndsFile && TextScreen.Context != CtxCode) {
        ConsolePutc(ChAttrSelect);
        ConsolePuts("[EOF]");
        ConsolePutc(ChAttrReset);
    }
    if (mode == SourcePrintAndCache) CacheSourceLine(line, s.LineText);
    return 1;
}

// --- the line cache -----------------------------------------------------------

void CacheSourceLine(uint32_t line, const char* text) {
    SourceFilesRec& s = SourceFiles;
    s.Cache = CacheStore;
    if (line == 0 || line > 0xFFFF) return;
    const auto store = [&](uint16_t pos) {
        uint8_t* e = s.Cache + pos * SourceCacheEntrySize;
        size_t n = std::strlen(text);
        if (n > SourceLineMax) n = SourceLineMax;
        e[0] = static_cast<uint8_t>((n + 1) % 256);
        std::memcpy(e + 1, text, n);
        e[1 + n] = 0;
    };
    const uint16_t n = static_cast<uint16_t>(line);
    if (s.CacheFirst && n >= s.CacheFirst && n <= s.CacheLast) return;
    if (s.CacheFirst && n + 1 == s.CacheFirst) {
        s.CacheFirstPos = static_cast<uint16_t>((s.CacheFirstPos + SourceCacheLines - 1) % SourceCacheLines);
        if (s.CacheFirstPos == s.CacheLastPos) {
            s.CacheLastPos = static_cast<uint16_t>((s.CacheLastPos + SourceCacheLines - 1) % SourceCacheLines);
            --s.CacheLast;
        }
        s.CacheFirst = n;
        store(s.CacheFirstPos);
        return;
    }
    if (s.CacheFirst && n == s.CacheLast + 1) {
        s.CacheLastPos = static_cast<uint16_t>((s.CacheLastPos + 1) % SourceCacheLines);
        if (s.CacheLastPos == s.CacheFirstPos) {
            s.CacheFirstPos = static_cast<uint16_t>((s.CacheFirstPos + 1) % SourceCacheLines);
            ++s.CacheFirst;
        }
        s.CacheLast = n;
        store(s.CacheLastPos);
        return;
    }
    s.CacheFirst = s.CacheLast = n;
    s.CacheFirstPos = s.CacheLastPos = 0;
    store(0);
}

const uint8_t* GetCachedSourceLine(uint32_t line) {
    const SourceFilesRec& s = SourceFiles;
    if (!s.CacheFirst || line < s.CacheFirst || line > s.CacheLast) return nullptr;
    const uint32_t pos = (line - s.CacheFirst + s.CacheFirstPos) % SourceCacheLines;
    return CacheStore + pos * SourceCacheEntrySize;
}

void CheckSourceCacheOwner() {
    SourceFilesRec& s = SourceFiles;
    if (DefaultSourceName[0] && std::strcmp(DefaultSourceName, s.CacheFile) == 0) return;
    s.CacheFirst = s.CacheLast = 0;
    s.CacheFirstPos = s.CacheLastPos = 0;
    StrCopyCut(s.CacheFile, sizeof s.CacheFile, DefaultSourceName);
}

// --- finding and reading files ------------------------------------------------

namespace {

// Opens the name below the directory (a name with a drive or a root as it
// stands); an empty directory opens the name itself when `orAsItStands`.
int32_t OpenInDirectory(const char* directory, const char* name, bool orAsItStands) {
    char path[SourcePathSize * 2];
    if (directory[0] && !HasDrive(name) && !IsSeparator(name[0])) {
        const size_t d = std::strlen(directory);
        const char* separator = IsSeparator(directory[d - 1]) ? "" : "\\";
        std::snprintf(path, sizeof path, "%s%s%s", directory, separator, name);
    } else if (orAsItStands) {
        StrCopyCut(path, sizeof path, name);
    } else {
        return -1;
    }
    return FileOpen(path, 0);
}

}  // namespace

int32_t OpenSourceFile(const char* name) {
    SourceFilesRec& s = SourceFiles;
    CloseSourceFiles();
    int candidate = -1, last = 0;
    for (int i = 0; i < SourceNameSlots; ++i) {
        const int n = (s.SlotStart + i) % SourceNameSlots;
        SourceNameSlotRec& slot = s.Slots[n];
        last = n;
        if (slot.Key[0] && std::strcmp(slot.Key, name) == 0) {
            if (slot.NotFound) return -1;
            const int32_t h = FileOpen(slot.FullPath, 0);
            if (h >= 0) {
                ++slot.UseCount;
                return h;
            }
            slot = SourceNameSlotRec{};
        }
        if (!slot.Key[0] && candidate < 0) candidate = n;
    }
    if (candidate < 0) candidate = last;
    s.SlotStart = static_cast<uint16_t>((s.SlotStart + 1) % SourceNameSlots);

    // The object file's directory, then where the compiler ran (as the
    // debug information names it), then the search path.
    const int32_t h = OpenInDirectory(ObjectDirectory, name, true);
    if (h >= 0) return h;
    if (const char* compDir = ModuleCompDir(name); compDir[0]) {
        const int32_t inCompDir = OpenInDirectory(compDir, name, false);
        if (inCompDir >= 0) return inCompDir;
    }
    return OpenOnSearchPath(name, "DVSRC", candidate);
}

int32_t OpenOnSearchPath(const char* name, const char* variable, int slotNumber) {
    SourceNameSlotRec& slot = SourceFiles.Slots[slotNumber % SourceNameSlots];
    // A module named with a directory below the compilation directory is
    // looked for with it first, then by its file part alone.
    const char* looked = FullModulePaths ? FilePartOf(name) : name;
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            if (FilePartOf(name) == looked) break;
            looked = FilePartOf(name);
        }
        BeginSearchPath(variable);
        char directory[SourcePathSize];
        while (NextSearchDir(directory)) {
            char path[SourcePathSize * 2];
            std::snprintf(path, sizeof path, "%s%s", directory, looked);
            const int32_t h = FileOpen(path, 0);
            if (h < 0) continue;
            slot = SourceNameSlotRec{};
            StrCopyCut(slot.Key, sizeof slot.Key, name);
            StrCopyCut(slot.FullPath, sizeof slot.FullPath, path);
            slot.UseCount = 1;
            return h;
        }
    }
    slot = SourceNameSlotRec{};
    StrCopyCut(slot.Key, sizeof slot.Key, name);
    StrCopyCut(slot.FullPath, sizeof slot.FullPath, name);
    slot.NotFound = 1;
    return -1;
}

int ReadSourceChar() {
    SourceFilesRec& s = SourceFiles;
    if (!FillBuffer() || (s.Buffer[s.Pos] == EndOfFile && !s.RawData) || s.LineBytes >= SourceLineBytesMax) {
        s.AtEnd = 1;
        if (s.Handle > 0) FileClose(s.Handle);
        s.Handle = 0;
        return EndOfFile;
    }
    const int c = s.Buffer[s.Pos++];
    s.LineBytes = c == '\n' ? 0 : s.LineBytes + 1;
    return c;
}

void CloseSourceFiles() {
    SourceFilesRec& s = SourceFiles;
    if (s.Handle > 0) FileClose(s.Handle);
    s.Handle = 0;
    ResetReader();
}

void ReportNewerSources() {
    static constexpr TextPair Newer = {"ソースファイルがプログラムより新しい", "source file newer than the program"};
    std::vector<std::string> names;
    names.swap(SourceFiles.NewerPending);
    for (const std::string& name : names) ScrPrintf("\n %s: %s", PairText(Newer), name.c_str());
}

void ResetSourceFiles() {
    CloseSourceFiles();
    SourceFilesRec& s = SourceFiles;
    s.AgeChecked.clear();
    s.NewerPending.clear();
    for (SourceNameSlotRec& slot : s.Slots) slot = SourceNameSlotRec{};
    s.SlotStart = 0;
    s.FileName[0] = 0;
    s.Missing = 0;
    s.NextLine = 0;
    s.HighestLine = SourceLineUnknownEnd;
    s.IndexLimit = 0;
    s.IndexHandle = 0;
    s.CacheFirst = s.CacheLast = 0;
    s.CacheFile[0] = 0;
}

// --- search paths, environment, base directory ---------------------------------

const char* GetEnvValue(const char* name) {
    if (SameNoCase(name, "DVSRC") && StartupSettings.SourceSearchPath) return StartupSettings.SourceSearchPath;
    const size_t n = std::strlen(name);
    for (const char* e = GetEnvStrings(); e && *e; e += std::strlen(e) + 1) {
        const char* eq = std::strchr(e, '=');
        if (!eq || static_cast<size_t>(eq - e) != n) continue;
        char key[256];
        if (n >= sizeof key) continue;
        std::memcpy(key, e, n);
        key[n] = 0;
        if (!SameNoCase(key, name)) continue;
        const char* value = eq + 1;
        while (*value == ' ') ++value;
        return value;
    }
    return nullptr;
}

void BeginSearchPath(const char* name) { SearchPathCursor = GetEnvValue(name); }

char* NextSearchDir(char* buffer) {
    const char*& p = SearchPathCursor;
    for (;;) {
        if (!p || !*p) return nullptr;
        while (*p == ' ') ++p;
        int n = 0;
        while (*p && *p != ';' && *p != '\r' && *p != '\n') {
            if (n < SourcePathSize - 2) buffer[n++] = *p;
            ++p;
        }
        while (*p == ';' || *p == '\r' || *p == '\n') ++p;
        while (n > 0 && buffer[n - 1] == ' ') --n;
        if (n == 0) continue;   // an empty entry names no directory
        if (buffer[n - 1] != ':' && !IsSeparator(buffer[n - 1])) buffer[n++] = '\\';
        buffer[n] = 0;
        return buffer;
    }
}

int PrependBaseDir(char* name, int size) {
    const char* base = ProjectBase.Directory;
    if (!base[0] || HasDrive(name) || IsSeparator(name[0])) return 0;
    char full[SourcePathSize * 3];
    const size_t b = std::strlen(base);
    const char* separator = IsSeparator(base[b - 1]) ? "" : std::strchr(base, '/') ? "/" : "\\";
    const int n = std::snprintf(full, sizeof full, "%s%s%s", base, separator, name);
    // No room: the name stays as it is rather than naming a cut path.
    if (n < 0 || n >= size || n >= static_cast<int>(sizeof full)) return 0;
    std::memcpy(name, full, static_cast<size_t>(n) + 1);
    return 1;
}

void SetBaseDirectory(const char* directory) {
    // A directory too long to keep is not kept cut (that would name another).
    if (std::strlen(directory) >= sizeof ProjectBase.Directory) return;
    char dir[SourcePathSize + 1];
    StrCopyCut(dir, sizeof dir, directory);
    size_t n = std::strlen(dir);
    while (n > 1 && IsSeparator(dir[n - 1])) dir[--n] = 0;
    if (n == 2 && dir[1] == ':') {   // a bare drive: its current directory
        dir[2] = '.';
        dir[3] = 0;
    }
    char saved[256], normal[256];
    if (n && GetCurDir(saved) == 0 && SetCurDir(dir) == 0 && GetCurDir(normal) == 0) {
        SetCurDir(saved);
        StrCopyCut(ProjectBase.Directory, sizeof ProjectBase.Directory, normal);
    } else {
        StrCopyCut(ProjectBase.Directory, sizeof ProjectBase.Directory, dir);
    }
}

void ResetSourceFileState() {
    CloseSourceFiles();
    SourceFiles = InitialSourceFiles();
}
