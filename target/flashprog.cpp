/*
 * Drives the unit's flash writer through numbered data blocks and looks up device layouts in text
 * files. An erase sends one request and then polls the status block, while programming sends the
 * data piece by piece; both can be broken off by a key and both leave their result in
 * FlashAbortFlag. On the layout side, FindFdtDevice collects the device files and hands them to
 * ReadFdtFile one after another. That function splits a file into lines, takes tokens from them
 * with FdtScanner and runs a small state machine, which fills the caller's record only when a
 * description is complete. ComputeSectorTable then fits the sector counts of an automatic layout
 * to the size of an area.
 */
#include "target/flashprog.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/bytereader.h"
#include "base/coroutine.h"
#include "base/output.h"
#include "base/report.h"
#include "base/syslayer.h"
#include "core/keyboard.h"
#include "target/calllayer.h"
#include "target/flashareas.h"
#include "target/flashbuffer.h"

int32_t FlashAbortFlag = 0;
std::string FlashDeviceDirectory;
std::string FlashDeviceFileMessage;

namespace {

namespace fs = std::filesystem;

constexpr uint32_t BlockAreas = 22;
constexpr uint32_t BlockProgram = 23;
constexpr uint32_t BlockErase = 24;
constexpr uint32_t BlockStatus = 25;
constexpr uint32_t BlockAbort = 26;
constexpr uint32_t ProgramPiece = 1024;
// Three 32-bit words stand before the data of a programming block: the piece's length, a zero and
// the target address.
constexpr uint32_t ProgramHeader = 12;
constexpr uint32_t StatusBusy = 0, StatusDone = 1, StatusFailed = 2;
constexpr uint32_t KB64 = 64 * 1024;
constexpr size_t FdtLineMax = 1024;
constexpr int EscapeKey = 27;
constexpr char FdtFormatText[] = "FROM Data File Format 1.00";

// Block 26: abandons the unit's operation at the address; 0 or 9.
int SendFlashAbort(uint32_t address) {
    uint8_t block[8];
    StoreLe32(block, 0);
    StoreLe32(block + 4, address);
    return TgtCheckResult(HvxCallSetDataEx(HvxHandle, BlockAbort, block, sizeof block)) ? FlashLibraryError : FlashOk;
}

// The first word selects the scope: 1 for one sector, 0 for the chip, whose callers pass a size of
// 0. The block's order is scope, size, address, which differs from the parameter order, so take
// care when adding a field.
int FlashErase(uint32_t sector, uint32_t address, uint32_t size) {
    uint8_t block[12];
    StoreLe32(block, sector);
    StoreLe32(block + 4, size);
    StoreLe32(block + 8, address);
    // Marks the erase as pending before the request goes out. Each way out of this function
    // replaces the -1 with a final result.
    FlashAbortFlag = -1;
    if (TgtCheckResult(HvxCallSetDataEx(HvxHandle, BlockErase, block, sizeof block))) {
        FlashAbortFlag = FlashLibraryError;
        return FlashLibraryError;
    }
    int result;
    // Polls until the unit reports something other than busy, a status read fails or a key is
    // pressed. The key is looked at only after a busy answer, so an erase that has already
    // finished is reported as finished even if the user presses a key at that moment.
    for (;;) {
        uint8_t status[16] = {};
        if (TgtCheckResult(HvxCallGetDataEx(HvxHandle, BlockStatus, status, 0))) {
            result = FlashLibraryError;
            break;
        }
        const uint32_t word = LoadLe32(status);
        if (word == StatusBusy) {
            if (FlashAbortKeyPressed()) {
                result = FlashAborted;
                break;
            }
            continue;
        }
        // A status word other than busy, done or failed counts as a library error: a 3 from the
        // unit gives 9, not 3, which would mean aborted.
        result = word == StatusDone ? FlashOk : word == StatusFailed ? FlashDeviceError : FlashLibraryError;
        break;
    }
    // After a device failure or a key the unit still has to be told to abandon the operation. If
    // it refuses that too, 9 replaces the 2 or 3. A library error sends no abort.
    if ((result == FlashDeviceError || result == FlashAborted) && SendFlashAbort(address)) result = FlashLibraryError;
    FlashAbortFlag = result;
    return result;
}

// ------------------------------------------------------------------ device files

// The messages about malformed flash device files.
constexpr TextPair FdtUnreadable = {"フラッシュデバイスファイルを読めません", "cannot read the flash device file"};
constexpr TextPair FdtNoFormat = {"先頭の行が FORMAT ではありません", "the first line is not FORMAT"};
constexpr TextPair FdtBadFormat = {"FORMAT が \"FROM Data File Format 1.00\" ではありません",
                                   "FORMAT is not \"FROM Data File Format 1.00\""};
constexpr TextPair FdtLongLine = {"行が長すぎます（最大1024文字）", "line longer than 1024 characters"};
constexpr TextPair FdtBadNumber = {"数値が不正です", "bad number"};
constexpr TextPair FdtBadSector = {"SECTOR の大きさと数が不正です", "bad SECTOR size or count"};
constexpr TextPair FdtTooManySectors = {"SECTOR が多すぎます（最大128グループ、32768セクタ）",
                                        "too many sectors (at most 128 groups and 32768 sectors)"};
constexpr TextPair FdtNoSectors = {"デバイスに SECTOR 行がありません", "the device has no SECTOR line"};

void FdtProblem(const std::string& path, int line, const TextPair& text) {
    FlashDeviceFileMessage = "\n" + path;
    if (line > 0) FlashDeviceFileMessage += "(" + std::to_string(line) + ")";
    FlashDeviceFileMessage += ": ";
    FlashDeviceFileMessage += PairText(text);
    if (CoreActive) ConsolePuts(FlashDeviceFileMessage.c_str());
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A single "/" is an ordinary character; two of them or one "#" start a comment. The caller must
// make sure that i lies inside the text.
bool AtComment(std::string_view s, size_t i) { return s[i] == '#' || (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '/'); }

// The length test comes first, so the tests after it never index past the end of the text.
bool IsTokenEnd(std::string_view s, size_t i) {
    return i >= s.size() || IsBlank(s[i]) || s[i] == '=' || s[i] == ',' || AtComment(s, i);
}

// The tokens of a line, taken one by one; blanks, TABs and "," between them
// are skipped; a comment ends the line.
struct FdtScanner {
    // A view, not a copy: the line given to the scanner must outlive it.
    std::string_view Text;
    size_t Pos = 0;
    void SkipSeparators(bool commas) {
        while (Pos < Text.size() && (IsBlank(Text[Pos]) || (commas && Text[Pos] == ','))) ++Pos;
        // Moving to the end of the text makes every later Token return an empty string, so a
        // commented-out value is treated like a missing one.
        if (Pos < Text.size() && AtComment(Text, Pos)) Pos = Text.size();
    }
    // Stops in front of "=" without consuming it. The caller has to step over it, otherwise the
    // next call returns an empty token at the same place.
    std::string Token() {
        SkipSeparators(true);
        const size_t start = Pos;
        while (!IsTokenEnd(Text, Pos)) ++Pos;
        return std::string(Text.substr(start, Pos - start));
    }
    // The rest of the line up to a comment, without blanks at its ends.
    std::string Rest() {
        // Commas are not skipped here, and blanks inside the text are kept. The FORMAT value needs
        // this, because it contains blanks and is compared as a whole.
        SkipSeparators(false);
        size_t end = Pos;
        while (end < Text.size() && !AtComment(Text, end)) ++end;
        while (end > Pos && IsBlank(Text[end - 1])) --end;
        return std::string(Text.substr(Pos, end - Pos));
    }
};

// Changes the letters a to z only, independent of any locale. Keys and device names are compared
// in this form.
std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

// "0x" and hexadecimal digits, or decimal digits with an optional "-".
bool ParseFdtNumber(const std::string& token, int64_t* value) {
    // Examples: "0x1F" gives 31, "-5" gives -5, and an empty token, "-" or "0x" alone fails. The
    // last one is too short for the hexadecimal branch and fails at the "x" in the decimal one.
    // The result is stored only on success.
    size_t i = 0;
    int64_t v = 0;
    if (token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) {
        for (i = 2; i < token.size(); ++i) {
            const char c = token[i];
            const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            // Testing the value before it is multiplied keeps it far inside 64 bits however many
            // digits follow. The value may still pass 32 bits by one digit here, which the test
            // after the loop catches.
            if (d < 0 || v > 0xFFFFFFFFll) return false;
            v = v * 16 + d;
        }
    } else {
        const bool negative = !token.empty() && token[0] == '-';
        i = negative ? 1 : 0;
        if (i >= token.size()) return false;
        for (; i < token.size(); ++i) {
            if (token[i] < '0' || token[i] > '9' || v > 0xFFFFFFFFll) return false;
            v = v * 10 + (token[i] - '0');
        }
        if (negative) v = -v;
    }
    if (v > 0xFFFFFFFFll) return false;
    *value = v;
    return true;
}

// The lines of a device file: CR ends a line, LF bytes are skipped, another
// control byte ends the line, or the file when it comes first on a line.
// Returns false (with the message given) for a line that is too long.
bool SplitFdtLines(const std::string& bytes, const std::string& path, std::vector<std::string>* lines) {
    std::string line;
    bool skipToCr = false;
    // Runs one step past the last byte and treats that step as a CR, so a last line without a CR
    // is stored too: "A", CR, LF, "B" gives the lines "A" and "B".
    for (size_t i = 0; i <= bytes.size(); ++i) {
        const unsigned char c = i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : '\r';
        if (c == '\n') continue;
        if (c == '\r') {
            lines->push_back(line);
            line.clear();
            skipToCr = false;
            continue;
        }
        if (skipToCr) continue;
        // Text in front of the control byte stays part of the line, and what follows is dropped up
        // to the next CR. When the byte comes first, the lines collected so far are the whole
        // file.
        if ((c < 0x20 && c != '\t') || c == 0x7F) {
            if (line.empty()) return true;   // the end of the file
            skipToCr = true;
            continue;
        }
        // A line may hold exactly 1024 characters; the next one fails. The lines before it stay in
        // the list, and ReadFdtFile still searches them.
        if (line.size() >= FdtLineMax) {
            FdtProblem(path, static_cast<int>(lines->size()) + 1, FdtLongLine);
            return false;
        }
        line += static_cast<char>(c);
    }
    return true;
}

// The progress through one description: FORMAT leads to looking, a matching NAME or ALIAS to name
// matched, ATYPE to type read and SECTOR to sector read. An ATYPE or SECTOR out of this order goes
// back to looking.
enum FdtState { FdtBeforeFormat = 0, FdtLooking = 1, FdtNameMatched = 2, FdtTypeRead = 3, FdtSectorRead = 4 };

}  // namespace

// ------------------------------------------------------------------ device files

std::string FlashDeviceFileDirectory() {
    if (!FlashDeviceDirectory.empty()) {
        std::string d = FlashDeviceDirectory;
        if (d.back() != '/' && d.back() != '\\') d += '/';
        return d;
    }
    // "FROM" in place of the last component of the program's directory.
    std::error_code ec;
    // With the program at /opt/app/bin/prog the result is "/opt/app/FROM/": the file name and the
    // directory that holds it are both taken off. If the link cannot be read, the search falls
    // back to "FROM/" under the current directory.
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return "FROM/";
    return (program.parent_path().parent_path() / "FROM").string() + "/";
}

// The caller's record is written only when 0 is returned; until then everything is gathered in a
// local one. The message of an earlier file is cleared first, so after a search it belongs to the
// last file read.
int ReadFdtFile(const char* path, const char* name, FlashDeviceRec* record) {
    FlashDeviceFileMessage.clear();
    const int32_t handle = FileOpen(path, 0);
    if (handle == -1) {
        FdtProblem(path, 0, FdtUnreadable);
        return -1;
    }
    std::string bytes;
    char buffer[4096];
    int32_t n;
    while ((n = FileRead(handle, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<size_t>(n));
    FileClose(handle);
    // The loop ends with 0 at the end of the file and with a negative count on an error. The
    // handle is closed before the two are told apart, so neither way leaks it.
    if (n < 0) {
        FdtProblem(path, 0, FdtUnreadable);
        return -1;
    }

    std::vector<std::string> lines;
    const bool whole = SplitFdtLines(bytes, path, &lines);
    const std::string wanted = Upper(name);
    FdtState state = FdtBeforeFormat;
    FlashDeviceRec device{};
    int groups = 0;
    uint64_t sectors = 0;
    int lineNumber = 0;
    // Answers 1, the same as not found, so a malformed file does not stop FindFdtDevice from
    // trying the next one. The line number is captured by reference and is the one current at the
    // call.
    auto fail = [&](const TextPair& text) {
        FdtProblem(path, lineNumber, text);
        return 1;
    };

    for (const std::string& line : lines) {
        ++lineNumber;
        FdtScanner scan{line};
        const std::string key = Upper(scan.Token());
        scan.SkipSeparators(false);
        // Empty lines, comment lines and lines without "=" directly after the key (blanks aside)
        // are passed over without a message.
        if (key.empty() || scan.Pos >= line.size() || line[scan.Pos] != '=') continue;
        ++scan.Pos;
        const bool isFormat = key == "FORMAT";
        const bool isName = key == "NAME" || key == "ALIAS";
        const bool isType = key == "ATYPE";
        const bool isSector = key == "SECTOR";
        // This stands before the state test, so unknown keys may even precede FORMAT; the first
        // known key may not.
        if (!isFormat && !isName && !isType && !isSector) continue;   // INFO and unknown keys

        if (state == FdtBeforeFormat) {
            if (!isFormat) return fail(FdtNoFormat);
            if (scan.Rest() != FdtFormatText) return fail(FdtBadFormat);
            state = FdtLooking;
            continue;
        }
        if (isFormat) break;   // a second FORMAT ends the file
        if (isName) {
            if (state == FdtSectorRead) break;   // the description is complete
            // Further names of a device that has already matched are skipped, so a NAME may be
            // followed by several ALIAS lines without losing the match.
            if (state == FdtNameMatched) continue;
            if (state == FdtLooking) {
                // The value holds two tokens: a marker, which matters only for the
                // automatic-layout flag, and after it the name that is compared.
                const std::string marker = Upper(scan.Token());
                if (Upper(scan.Token()) == wanted) {
                    device = FlashDeviceRec{};
                    device.BlockSize = FlashDefaultBlockSize;
                    device.AutoLayout = marker == "TALVOHIDDEN" ? 1 : 0;
                    groups = 0;
                    sectors = 0;
                    state = FdtNameMatched;
                }
                continue;
            }
            state = FdtLooking;
            continue;
        }
        if (isType) {
            // For a device that was not asked for, the state is already looking, so its ATYPE and
            // SECTOR lines pass by unparsed and bad numbers in them raise no message.
            if (state != FdtNameMatched) {
                state = FdtLooking;
                continue;
            }
            int64_t type;
            if (!ParseFdtNumber(scan.Token(), &type)) return fail(FdtBadNumber);
            device.Type = static_cast<uint32_t>(type);
            state = FdtTypeRead;
            continue;
        }
        // SECTOR size, count
        if (state != FdtTypeRead && state != FdtSectorRead) {
            state = FdtLooking;
            continue;
        }
        int64_t size, count;
        // The || fixes the order in which the tokens are taken: size first, then count.
        if (!ParseFdtNumber(scan.Token(), &size) || !ParseFdtNumber(scan.Token(), &count)) return fail(FdtBadNumber);
        if (size <= 0 || count <= 0) return fail(FdtBadSector);
        sectors += static_cast<uint64_t>(count);
        // The group limit is tested before the write, so at most rows 0 to 127 are filled and row
        // 128 stays free for the closing 0, 0 pair. The sum is kept in 64 bits, so a huge count
        // cannot wrap below the limit.
        if (groups >= FlashDeviceGroups || sectors > FlashDeviceMaxSectors) return fail(FdtTooManySectors);
        device.Groups[groups][0] = static_cast<uint32_t>(size);
        device.Groups[groups][1] = static_cast<uint32_t>(count);
        ++groups;
        // Starts from 4096, so a device with smaller sectors keeps that value, while groups of
        // 0x2000 and 0x10000 bytes give 0x10000.
        device.BlockSize = std::max(device.BlockSize, static_cast<uint32_t>(size));
        state = FdtSectorRead;
    }
    if (state == FdtSectorRead) {
        device.Groups[groups][0] = device.Groups[groups][1] = 0;
        *record = device;
        return 0;
    }
    // The file was cut short by an overlong line, whose message must not be replaced by the one
    // about missing sectors.
    if (!whole) return 1;
    if (state == FdtNameMatched || state == FdtTypeRead) {
        // What is missing has no line to point at, so the message goes out without a number.
        lineNumber = 0;
        return fail(FdtNoSectors);
    }
    return 1;
}

int FindFdtDevice(const char* name, FlashDeviceRec* record) {
    char resolved[512];
    ResolveFileName(FlashDeviceFileDirectory().c_str(), resolved, sizeof resolved);
    std::error_code ec;
    std::vector<fs::path> files;
    // A directory that cannot be opened sets the error code and the loop does not run; the search
    // then simply answers 1. The extension is accepted in upper or lower case.
    for (fs::directory_iterator it(resolved, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string ext = Upper(it->path().extension().string());
        if (ext == ".FDT" && it->is_regular_file(ec)) files.push_back(it->path());
    }
    // Listed by name, as the file system of the original platform lists them.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files)
        if (ReadFdtFile(file.string().c_str(), name, record) == 0) return 0;
    return 1;
}

// Changes the count of one group and leaves the sizes alone. Example: an area of 0x200000 bytes on
// a 4-byte bus with 2-byte chips has a ratio of 2, so a unit covers 128 KB and n is 16. A layout
// whose first group is 64 KB then gets 15 such sectors, the smaller groups taking the place of the
// sixteenth.
void ComputeSectorTable(uint32_t groups[][2], uint32_t type, uint32_t areaSize, uint32_t bus, uint32_t chip) {
    const uint32_t ratio = chip ? std::max<uint32_t>(bus / chip, 1) : 1;
    const bool typed = (type & 0xFF) != 0;
    const bool second = groups[1][0] != 0;
    const uint64_t unit = static_cast<uint64_t>(!typed || second ? KB64 : groups[0][0]) * ratio;
    // A typed device with an empty first group gives no unit; leaving here avoids a division by
    // zero and keeps the table as it was.
    if (!unit) return;
    const uint32_t n = static_cast<uint32_t>(std::max<uint64_t>((areaSize + unit - 1) / unit, 1));
    if (!second) {
        groups[0][1] = n;
        return;
    }
    if (groups[0][0] == KB64) {   // a top boot layout
        groups[0][1] = n - 1;
        return;
    }
    // A bottom boot layout: the 64 KB group (the fourth of a generic device).
    int last = 0;
    while (last + 1 < FlashDeviceGroups && groups[last + 1][0]) ++last;
    const int index = std::min(typed ? 1 : 3, last);
    groups[index][1] = n - 1;
}

// ------------------------------------------------------------------ flash writer

int FlashSendTable() {
    // An empty table is not sent, yet still counts as handed over. After a refusal the function
    // leaves before FlashTableSent is set.
    if (FlashAreaTable.Count > 0) {
        uint8_t block[FlashAreaTableBytes];
        EncodeFlashAreaTable(block);
        if (TgtCheckResult(HvxCallSetDataEx(HvxHandle, BlockAreas, block, sizeof block))) {
            ClearFlashAreas();
            return FlashLibraryError;
        }
    }
    FlashTableSent = 1;
    return FlashOk;
}

int FlashEraseSectorCmd(uint32_t address, uint32_t size) { return FlashErase(1, address, size); }
int FlashEraseChipCmd(uint32_t address) { return FlashErase(0, address, 0); }

int FlashProgramBlock(uint32_t address, const uint8_t* data, uint32_t length) {
    // The span of a progress message, chosen by the length: 0x2000 bytes give 0x1FFF, so a message
    // appears where a piece starts at a multiple of 0x2000. Programming 0x2000 bytes at 0x10000
    // sends eight pieces and shows one message, for 10000 to 11FFF.
    const uint32_t granule = length >= 0x7FFF ? 0x7FFF : length >= 0x3FFF ? 0x3FFF : length >= 0x1FFF ? 0x1FFF : 0xFFF;
    uint8_t block[ProgramHeader + ProgramPiece];
    int result = FlashOk;
    for (uint32_t done = 0; done < length;) {
        // The last piece may be shorter: 2500 bytes go out as 1024, 1024 and 452. A length of 0
        // sends nothing and gives 0.
        const uint32_t piece = std::min(length - done, ProgramPiece);
        const uint32_t at = address + done;
        StoreLe32(block, piece);
        StoreLe32(block + 4, 0);
        StoreLe32(block + 8, at);
        std::memcpy(block + ProgramHeader, data + done, piece);
        if (at % (granule + 1) == 0) FlashProgressMessage(6, at, at + granule);
        if (TgtCheckResult(HvxCallSetDataEx(HvxHandle, BlockProgram, block, ProgramHeader + piece))) {
            result = FlashLibraryError;
            break;
        }
        // The key is looked at after a piece has gone out, so at least one piece is sent before an
        // abort. The answer to the abort block is not used: the result stays 3.
        if (FlashAbortKeyPressed()) {
            result = FlashAborted;
            SendFlashAbort(at);
            break;
        }
        done += piece;
    }
    FlashAbortFlag = result;
    return result;
}

int FlashAbortKeyPressed() {
    // Outside the core no key is polled, so an erase or programming run cannot be interrupted
    // there.
    if (!CoreActive) return 0;
    const int key = PollKey();
    return key == EscapeKey || key == ' ';
}

void ResetFlashProg() {
    FlashAbortFlag = 0;
    FlashDeviceFileMessage.clear();
}
