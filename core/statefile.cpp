#include "core/statefile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/bytereader.h"
#include "base/filereplace.h"
#include "base/hosthooks.h"
#include "base/report.h"
#include "base/syslayer.h"
#include "core/keyboard.h"
#include "core/lineeditor.h"
#include "proginfo/sourcefiles.h"

StateFileRec StateFile;

namespace {

static_assert(StateHeaderSize == 6 + 700 && StateRingTailSize == 700, "three words and the ring in two halves");
static_assert(StateHeaderSize + StateRingTailSize - 6 == HistoryRingSize, "the file holds the whole ring");

constexpr uint32_t WriteIndexOffset = 0;
constexpr uint32_t OldestIndexOffset = 2;
constexpr uint32_t NonEmptyOffset = 4;
constexpr uint32_t RingOffset = 6;

// A damaged file counts as none: no history, no function-key strings, no DEF macros.
bool TreatAsDamaged() {
    ClearHistory();
    std::memset(CommandHistory.Ring, 0, HistoryRingSize);
    for (int i = 0; i < FunctionKeyCount; ++i) SetFunctionKeyString(i, nullptr);
    for (NameHandle& h : StateFile.DefMacros) h = 0;
    return false;
}

// The memo file is created when it does not exist; when neither works the
// memo is read-only.
// A memo that is no regular file (a directory in its place) is read-only too.
void EnsureMemoFile() {
    if (HostHooks.NoMemo) return;
    char path[1024];
    ResolveFileName(MemoFileName, path, sizeof path);
    struct stat st;
    if (stat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
        MemoReadOnly = 1;
        return;
    }
    int32_t handle = FileOpen(MemoFileName, 0);
    if (handle <= 0) handle = FileCreate(MemoFileName);
    MemoReadOnly = handle <= 0 ? 1 : 0;
    if (handle > 0) FileClose(handle);
}

// The new files that writes cut off by a kill left beside the state file and
// the memo go at start; the old files are whole.
void RemoveStaleWrites() {
    for (const char* name : {StateFileName, MemoFileName}) {
        char path[1024];
        ResolveFileName(name, path, sizeof path);
        RemoveStaleReplacement(path);
    }
}

}  // namespace

// A reset of the store takes the pages the strings lived in: the function
// keys this unit set and the DEF handles are forgotten (the state file brings
// them back after the reset).
void ForgetStoredStateStrings() {
    for (int i = 0; i < FunctionKeyCount; ++i) {
        const char* stored = StateFile.StoredKeyTexts[i];
        if (stored && FunctionKeyStrings[i] == stored) FunctionKeyStrings[i] = nullptr;
        StateFile.StoredKeyTexts[i] = nullptr;
    }
    for (NameHandle& h : StateFile.DefMacros) h = 0;
}

bool SetFunctionKeyString(int index, const char* text) {
    if (index < 0 || index >= FunctionKeyCount) return false;
    FunctionKeyStrings[index] = nullptr;
    StateFile.StoredKeyTexts[index] = nullptr;
    if (!text || !*text) return true;
    // Kept with its zero byte, so that the key reader can type it from the store.
    const uint32_t length = static_cast<uint32_t>(std::strlen(text)) + 1;
    const NameHandle handle = StoreBytes(length, text);
    const uint8_t* stored = handle ? StorePtr(handle) : nullptr;
    if (!stored) return false;
    uint32_t storedLength = 0;
    const char* kept = reinterpret_cast<const char*>(DecodeStoredLength(stored, storedLength));
    FunctionKeyStrings[index] = kept;
    StateFile.StoredKeyTexts[index] = kept;
    return true;
}

std::vector<uint8_t> BuildStateImage() {
    std::vector<uint8_t> image(StateStringsOffset, 0);
    const CommandHistoryRec& h = CommandHistory;
    StoreLe16(&image[WriteIndexOffset], h.WriteIndex);
    StoreLe16(&image[OldestIndexOffset], h.OldestIndex);
    StoreLe16(&image[NonEmptyOffset], h.NonEmpty);
    std::memcpy(&image[RingOffset], h.Ring, HistoryRingSize);

    // The strings area is read back with at most StateStringsMax bytes: a
    // string that would not fit (with a zero byte for each string after it)
    // is written as unset, so that the rest of the file stays readable.
    uint32_t used = 0;
    int written = 0;
    auto add = [&](const char* text) {
        const uint32_t after = static_cast<uint32_t>(StateStringCount - written - 1);
        uint32_t length = text ? static_cast<uint32_t>(std::strlen(text)) : 0;
        if (used + length + 1 + after > StateStringsMax) length = 0;
        image.insert(image.end(), text, text + length);
        image.push_back(0);
        used += length + 1;
        ++written;
    };
    for (const char* text : FunctionKeyStrings) add(text);
    std::vector<char> macro(StateStringsMax);
    for (NameHandle handle : StateFile.DefMacros) {
        if (!handle) break;
        FetchName(handle, macro.data(), StateStringsMax);
        add(macro.data());
    }
    while (written < StateStringCount) add(nullptr);
    return image;
}

bool TakeStateImage(const uint8_t* data, uint32_t size) {
    if (size <= StateStringsOffset) return TreatAsDamaged();
    const uint16_t writeIndex = LoadLe16(data + WriteIndexOffset);
    const uint16_t oldestIndex = LoadLe16(data + OldestIndexOffset);
    const uint16_t nonEmpty = LoadLe16(data + NonEmptyOffset);
    const uint8_t* ring = data + RingOffset;
    // The line editor walks the ring from these indices up to zero bytes: they
    // must lie inside it, and a used ring must end its newest line.
    if (writeIndex >= HistoryRingSize || oldestIndex >= HistoryRingSize || nonEmpty > 1 ||
        (nonEmpty && ring[(writeIndex + HistoryRingSize - 1) % HistoryRingSize] != 0))
        return TreatAsDamaged();

    // All 42 strings must be there, each ended inside the area.
    const uint8_t* strings = data + StateStringsOffset;
    const uint32_t area = size - StateStringsOffset < StateStringsMax ? size - StateStringsOffset : StateStringsMax;
    const char* texts[StateStringCount];
    uint32_t at = 0;
    for (const char*& text : texts) {
        const void* end = at < area ? std::memchr(strings + at, 0, area - at) : nullptr;
        if (!end) return TreatAsDamaged();
        text = reinterpret_cast<const char*>(strings + at);
        at = static_cast<uint32_t>(static_cast<const uint8_t*>(end) - strings) + 1;
    }

    CommandHistoryRec& h = CommandHistory;
    std::memcpy(h.Ring, ring, HistoryRingSize);
    h.WriteIndex = writeIndex;
    h.OldestIndex = oldestIndex;
    h.NonEmpty = nonEmpty;
    HistoryResetWalk();
    for (int i = 0; i < FunctionKeyCount; ++i) {
        if (!SetFunctionKeyString(i, texts[i])) return TreatAsDamaged();
    }
    for (int i = 0; i < DefMacroCount; ++i) {
        const char* text = texts[FunctionKeyCount + i];
        NameHandle& handle = StateFile.DefMacros[i];
        handle = *text ? StoreName(text) : 0;
        if (*text && !handle) return TreatAsDamaged();
    }
    return true;
}

void LoadStateFile() {
    RemoveStaleWrites();
    EnsureMemoFile();
    const int32_t handle = FileOpen(StateFileName, 0);
    if (handle <= 0) return;
    const int32_t size = FileSeek(handle, 0, 2);
    if (size < static_cast<int32_t>(StateFileMinSize)) {
        FileClose(handle);
        FileDelete(StateFileName);
        return;
    }
    CloseSourceFiles();
    std::vector<uint8_t> data(StateStringsOffset + StateStringsMax);
    int32_t got = FileSeek(handle, 0, 0) == 0 ? FileRead(handle, data.data(), static_cast<uint32_t>(data.size())) : -1;
    FileClose(handle);
    TakeStateImage(data.data(), got > 0 ? static_cast<uint32_t>(got) : 0);
}

void SaveStateFile() {
    CloseSourceFiles();
    const std::vector<uint8_t> image = BuildStateImage();
    // The state is saved around every load and at every exit; where the file
    // already holds this image, writing it again would only cost a flush to
    // the disk (a script's start and its end wait for it).
    if (const int32_t handle = FileOpen(StateFileName, 0); handle > 0) {
        std::vector<uint8_t> held(image.size() + 1);
        const int32_t got = FileRead(handle, held.data(), static_cast<uint32_t>(held.size()));
        FileClose(handle);
        if (got == static_cast<int32_t>(image.size()) && std::memcmp(held.data(), image.data(), image.size()) == 0) return;
    }
    char path[1024];
    ResolveFileName(StateFileName, path, sizeof path);
    std::string reason;
    // The state must come back at the next start: a device or a FIFO the
    // name stands for (a link to /dev/zero) would swallow it unread.
    struct stat st;
    const bool special = stat(path, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
    if (special) reason = FileErrorText(EINVAL);
    else if (ReplaceFileContent(path, image.data(), image.size(), &reason)) {
        StateFile.ReportedFailure[0] = 0;
        return;
    }
    // A failure is reported once: the saves after it (before a reset of the
    // store, at the exit) fail the same way until one succeeds.
    char failure[sizeof StateFile.ReportedFailure];
    StrCopyCut(failure, sizeof failure, reason.c_str());
    if (std::strcmp(failure, StateFile.ReportedFailure) == 0) return;
    std::memcpy(StateFile.ReportedFailure, failure, sizeof failure);
    std::string text = std::string("Can't Write ") + StateFileName + "\n(" + reason + ")";
    constexpr unsigned StopIcon = 0x10;
    SysMessageBox(text.c_str(), "DELVARO ERROR", MbOk | StopIcon);
}

void ResetStateFile() { StateFile = StateFileRec{}; }
