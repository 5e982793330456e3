#include "target/memimages.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "base/coroutine.h"
#include "base/filereplace.h"
#include "base/output.h"
#include "base/report.h"
#include "base/syslayer.h"
#include "core/argparse.h"
#include "proginfo/sourcefiles.h"
#include "target/flashbuffer.h"
#include "target/memaccess.h"
#include "target/progress.h"
#include "target/runcontrol.h"

MemImageRec MemImage = {};

namespace {

// The file WR writes: a new file beside the old one until the image is
// whole (a device or FIFO is written in place), and why a write failed.
FileReplacement ImageFile;
std::string ImageWriteReason;

constexpr int ImageNameSize = 512;
constexpr int SniffBytes = 512;
constexpr int SniffLines = 4;
constexpr const char* CancelText = "\rCancel                         ";
constexpr const char* EndRecord = "S70500000000FA\r\n";
constexpr char HexDigits[] = "0123456789ABCDEF";

// The end of a transfer that target memory refused: the map error (outside
// the accessible ranges), or the emulator's refusal already in the status bar.
void ReportImageAccessError() {
    AccessErrorCode = 0;
    ArgParseState.ErrorFlag = 0;
    ConsolePutc('\n');
    ReportError(MsgBusError);
}

void YieldOnce() {
    if (CoreActive) YieldToGui();
}

int Percent(uint64_t done, uint64_t total) {
    return total ? static_cast<int>(done * 100 / total) : 100;
}

// One step of a transfer: the percentage, one yield and the ESC test.
bool ProgressStepCancelled(uint64_t done, uint64_t total) {
    ConsoleProgress(Percent(done, total));
    YieldOnce();
    return EscapeRequested() != 0;
}

int HexValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Two hexadecimal digits of a record, added to the checksum. A digit that is
// not hexadecimal marks the record bad.
uint8_t ReadHexByte() {
    const int high = HexValue(ReadImageChar());
    if (MemImage.ErrorWord) return 0;
    const int low = HexValue(ReadImageChar());
    if (MemImage.ErrorWord) return 0;
    if (high < 0 || low < 0) {
        MemImage.ErrorWord = ImageBadRecord;
        return 0;
    }
    const uint8_t value = static_cast<uint8_t>(high << 4 | low);
    MemImage.Checksum = static_cast<uint8_t>(MemImage.Checksum + value);
    return value;
}

void PutHexByte(uint8_t value) {
    MemImage.Checksum = static_cast<uint8_t>(MemImage.Checksum + value);
    PutImageByte(static_cast<uint8_t>(HexDigits[value >> 4]));
    PutImageByte(static_cast<uint8_t>(HexDigits[value & 0xF]));
}

void PutImageText(const char* text) {
    while (*text) PutImageByte(static_cast<uint8_t>(*text++));
}

// One S3 record of `count` data bytes (32, fewer for the last record of a
// range: a record carries only bytes of the range).
void PutSRecord(uint32_t address, const uint8_t* data, uint32_t count) {
    PutImageText("S3");
    MemImage.Checksum = 0;
    PutHexByte(static_cast<uint8_t>(count + 5));
    for (int shift = 24; shift >= 0; shift -= 8) PutHexByte(static_cast<uint8_t>(address >> shift));
    for (uint32_t i = 0; i < count; ++i) PutHexByte(data[i]);
    const uint8_t sum = static_cast<uint8_t>(~MemImage.Checksum);
    PutHexByte(sum);
    PutImageText("\r\n");
}

bool EndsWithFormName(const std::string& name) {
    const size_t slash = name.find_last_of("/\\");
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    std::string ext = name.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return ext == "S" || ext == "MX";
}

// The first bytes of the file decide: four lines of letters and digits, each
// beginning with "S" and ending in CR LF, make an S-record file.
bool LooksLikeSRecords(int32_t handle) {
    uint8_t head[SniffBytes];
    const int32_t n = FileRead(handle, head, sizeof head);
    FileSeek(handle, 0, 0);
    int at = 0;
    for (int line = 0; line < SniffLines; ++line) {
        if (at >= n || (head[at] != 'S' && head[at] != 's')) return false;
        while (at < n && ((head[at] >= '0' && head[at] <= '9') || ((head[at] | 0x20) >= 'a' && (head[at] | 0x20) <= 'z')))
            ++at;
        if (at + 1 >= n || head[at] != '\r' || head[at + 1] != '\n') return false;
        at += 2;
    }
    return true;
}

// The file name of RD and WR: the text up to "," without surrounding blanks;
// RD upper-cases it (leaving double-byte characters as they are).
std::string TakeFileName(bool upperCase) {
    const char* p = SkipBlanks();
    std::string name;
    for (; *p && *p != ','; ++p) {
        uint8_t c = static_cast<uint8_t>(*p);
        if (IsDoubleByteLead(c) && p[1]) {
            name += *p++;
            name += *p;
            continue;
        }
        if (upperCase && c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 'a' + 'A');
        name += static_cast<char>(c);
    }
    while (!name.empty() && static_cast<uint8_t>(name.back()) <= ' ') name.pop_back();
    ArgParseState.Ptr = p;
    return name;
}

void BeginImageFile(int32_t handle) {
    MemImage.Handle = handle;
    MemImage.BufferPos = MemImage.BufferLength = 0;
    MemImage.FilePos = 0;
    MemImage.ErrorWord = ImageNoError;
    MemImage.HaveFirst = 0;
    MemImage.FirstAddress = MemImage.LastAddress = 0;
    ResetConsoleProgress();
}

// Data written by RD: the range written so far grows. Data outside the
// accessible ranges, or running past the top of the address space (it would
// wrap onto the reset vector), is not written and ends the reading with the
// map error.
bool WriteImageData(const uint8_t* data, uint64_t address, uint32_t length) {
    if (!length) return true;
    if (address > 0xFFFFFFFFu || !RangeAccessible(static_cast<uint32_t>(address), length)) {
        AccessErrorCode = AccessErrorOutsideMap;
        return false;
    }
    if (WriteTargetBlock(data, static_cast<uint32_t>(address), static_cast<uint16_t>(length)) ||
        ArgParseState.ErrorFlag)
        return false;
    if (!MemImage.HaveFirst) MemImage.FirstAddress = address;
    MemImage.HaveFirst = 1;
    MemImage.LastAddress = address + length - 1;
    return true;
}

}  // namespace

int ReadImageChar() {
    if (MemImage.BufferPos >= MemImage.BufferLength) {
        const int32_t n = FileRead(MemImage.Handle, MemImage.Buffer, ImageBufferSize);
        if (n <= 0) {
            MemImage.ErrorWord = ImageEndOfFile;
            return 0;
        }
        MemImage.BufferLength = static_cast<uint32_t>(n);
        MemImage.BufferPos = 0;
    }
    ++MemImage.FilePos;
    return MemImage.Buffer[MemImage.BufferPos++];
}

void FlushImageBuffer() {
    if (!MemImage.BufferLength) return;
    const uint32_t n = MemImage.BufferLength;
    MemImage.BufferLength = 0;
    if (MemImage.ErrorWord == ImageShortWrite) return;
    if (!WriteReplacement(ImageFile, MemImage.Buffer, n, &ImageWriteReason)) MemImage.ErrorWord = ImageShortWrite;
}

void PutImageByte(uint8_t byte) {
    MemImage.Buffer[MemImage.BufferLength++] = byte;
    if (MemImage.BufferLength == ImageBufferSize) FlushImageBuffer();
}

ImageResult ReadSRecordImage(uint32_t offset) {
    uint8_t data[256];
    for (;;) {
        if (ProgressStepCancelled(MemImage.FilePos, MemImage.FileSize)) return ImageCancelled;
        int c;
        do {
            c = ReadImageChar();
            if (MemImage.ErrorWord) return ImageFailed;
        } while (c != 'S');
        const int type = ReadImageChar() - '0';
        if (MemImage.ErrorWord) return ImageFailed;
        if (type < 0 || type > 9 || !SRecordTypeTable[type]) {
            MemImage.ErrorWord = ImageBadRecord;
            return ImageFailed;
        }
        MemImage.Checksum = 0;
        const int addressBytes = SRecordTypeTable[type];
        const int count = ReadHexByte();
        if (!MemImage.ErrorWord && count < addressBytes + 1) MemImage.ErrorWord = ImageBadRecord;
        uint32_t address = 0;
        for (int i = 0; i < addressBytes && !MemImage.ErrorWord; ++i) address = address << 8 | ReadHexByte();
        const int dataBytes = count - addressBytes - 1;
        for (int i = 0; i < dataBytes && !MemImage.ErrorWord; ++i) data[i] = ReadHexByte();
        ReadHexByte();
        if (MemImage.ErrorWord) return ImageFailed;
        if (MemImage.Checksum != 0xFF) {
            MemImage.ErrorWord = ImageBadRecord;
            return ImageFailed;
        }
        if (type >= 1 && type <= 3 &&
            !WriteImageData(data, uint64_t{address} + offset, static_cast<uint32_t>(dataBytes)))
            return ImageAccessFailed;
        if (type >= 7) return ImageDone;
    }
}

ImageResult ReadBinaryImage(uint32_t offset) {
    uint8_t piece[BinaryImagePiece];
    uint64_t written = 0;
    for (;;) {
        if (ProgressStepCancelled(written, MemImage.FileSize)) return ImageCancelled;
        const int32_t n = FileRead(MemImage.Handle, piece, sizeof piece);
        if (n < 0) {
            MemImage.ErrorWord = ImageEndOfFile;
            return ImageFailed;
        }
        if (n == 0) return ImageDone;
        if (!WriteImageData(piece, uint64_t{offset} + written, static_cast<uint32_t>(n))) return ImageAccessFailed;
        written += static_cast<uint64_t>(n);
    }
}

namespace {
// The next piece of a range WR writes, read from the target: a piece with a
// byte outside the accessible ranges is not read (the map error).
ImageResult ReadImagePiece(uint8_t* piece, uint32_t address, uint32_t n) {
    if (!RangeAccessible(address, n)) {
        AccessErrorCode = AccessErrorOutsideMap;
        return ImageAccessFailed;
    }
    if (ReadTargetBlock(piece, address, static_cast<uint16_t>(n)) || ArgParseState.ErrorFlag)
        return ImageAccessFailed;
    return ImageDone;
}

// The bytes of a range from start to end; the whole 4 GB is 2^32 of them.
uint64_t RangeLength(uint32_t start, uint32_t end) { return uint64_t{end} - start + 1; }
}  // namespace

ImageResult WriteSRecordImage(uint32_t start, uint32_t end, uint32_t offset) {
    const uint64_t length = RangeLength(start, end);
    uint8_t piece[SRecordReadPiece];
    for (uint64_t done = 0; done < length;) {
        if (ProgressStepCancelled(done, length)) return ImageCancelled;
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(length - done, SRecordReadPiece));
        const uint32_t address = static_cast<uint32_t>(start + done);
        if (const ImageResult r = ReadImagePiece(piece, address, n); r != ImageDone) return r;
        for (uint32_t at = 0; at < n; at += SRecordDataBytes)
            PutSRecord(address + at - offset, piece + at, std::min<uint32_t>(n - at, SRecordDataBytes));
        done += n;
        if (MemImage.ErrorWord) return ImageFailed;
    }
    PutImageText(EndRecord);
    FlushImageBuffer();
    return MemImage.ErrorWord ? ImageFailed : ImageDone;
}

ImageResult WriteBinaryImage(uint32_t start, uint32_t end) {
    const uint64_t length = RangeLength(start, end);
    uint8_t piece[BinaryImagePiece];
    for (uint64_t done = 0; done < length;) {
        if (ProgressStepCancelled(done, length)) return ImageCancelled;
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(length - done, BinaryImagePiece));
        if (const ImageResult r = ReadImagePiece(piece, static_cast<uint32_t>(start + done), n); r != ImageDone)
            return r;
        if (!WriteReplacement(ImageFile, piece, n, &ImageWriteReason)) {
            MemImage.ErrorWord = ImageShortWrite;
            return ImageFailed;
        }
        done += n;
    }
    return ImageDone;
}

void CmdRD() {
    if (ErrorIfRunning()) return;
    ArgParseState.ErrorFlag = 0;
    std::string name = TakeFileName(true);
    bool hasOffset = false;
    uint32_t offset = 0;
    if (*ArgParseState.Ptr == ',') {
        offset = ParseNextValue();
        hasOffset = true;
    }
    if (name.empty() || ArgParseState.ErrorFlag || *SkipBlanks()) {
        ArgParseState.ErrorFlag = 0;
        ReportError(MsgBadFormat);
        return;
    }
    char path[ImageNameSize];
    if (name.size() >= sizeof path) {
        ReportError(MsgFileNotFound);
        return;
    }
    std::strcpy(path, name.c_str());
    PrependBaseDir(path, sizeof path);
    const int32_t handle = FileOpen(path, 0);
    if (handle < 0) {
        ReportError(MsgFileNotFound);
        return;
    }
    const bool sRecords = EndsWithFormName(name) || LooksLikeSRecords(handle);
    if (!sRecords && !hasOffset) {
        FileClose(handle);
        ReportError(MsgBadFormat);
        return;
    }
    BeginImageFile(handle);
    const int32_t size = FileSeek(handle, 0, 2);
    FileSeek(handle, 0, 0);
    MemImage.FileSize = size > 0 ? static_cast<uint32_t>(size) : 0;

    ScrPrintf("\nRead %s\n", path);
    YieldOnce();
    const ImageResult result = sRecords ? ReadSRecordImage(offset) : ReadBinaryImage(offset);
    TargetMemoryChanged();
    FileClose(handle);

    if (result == ImageFailed) {
        ReportError(MemImage.ErrorWord == ImageEndOfFile ? MsgFileFormat : MsgChecksum);
    } else if (result == ImageAccessFailed) {
        ReportImageAccessError();
    } else if (result == ImageCancelled) {
        ConsolePuts(CancelText);
    } else if (result == ImageDone) {
        ScrPrintf("\rComplete: %08lx-%08lx", MemImage.FirstAddress, MemImage.LastAddress);
        FlashBufSync(2);
    }
    MemImage.ErrorWord = ImageNoError;
}

void CmdWR() {
    if (ErrorIfRunning()) return;
    ArgParseState.ErrorFlag = 0;
    const std::string name = TakeFileName(false);
    uint32_t start = 0, end = 0, offset = 0;
    bool ok = !name.empty() && *ArgParseState.Ptr == ',';
    if (ok) {
        ++ArgParseState.Ptr;
        start = ParseAddress();
        ok = *SkipBlanks() == ',';
    }
    if (ok) {
        end = ParseNextEndAddress();
        if (*SkipBlanks() == ',') offset = ParseNextEndAddress();
        ok = !ArgParseState.ErrorFlag && !*SkipBlanks() && end > start;
    }
    if (!ok) {
        ArgParseState.ErrorFlag = 0;
        ReportError(MsgBadArgument);
        return;
    }
    ScrPrintf("\nWrite %s", name.c_str());
    // The image goes into a new file piece by piece and replaces the old file
    // only when it is whole: a failed or cancelled write leaves the file as
    // it was.
    char path[1024];
    ResolveFileName(name.c_str(), path, sizeof path);
    ImageWriteReason.clear();
    BeginImageFile(0);
    ImageResult result = ImageFailed;
    if (BeginReplacement(ImageFile, path, &ImageWriteReason)) {
        result = EndsWithFormName(name) ? WriteSRecordImage(start, end, offset) : WriteBinaryImage(start, end);
        if (result == ImageDone && !CommitReplacement(ImageFile, &ImageWriteReason)) result = ImageFailed;
    }
    const int error = ImageFile.Error;
    AbandonReplacement(ImageFile);
    if (result == ImageFailed) {
        ScrPrintf("\nCan't Write %s: %s", name.c_str(), ImageWriteReason.c_str());
        // A full disk (or a file-size limit) is said so; anything else, such
        // as a read-only file or a folder, is a file that cannot be made.
        ReportError(error == ENOSPC || error == EDQUOT || error == EFBIG ? MsgDiskFull : MsgCannotCreate);
    } else if (result == ImageAccessFailed) {
        ReportImageAccessError();
    } else if (result == ImageCancelled) {
        ConsolePuts(CancelText);
    } else if (result == ImageDone) {
        ScrPrintf("\rComplete: %08lx-%08lx", start, end);
    }
    MemImage.ErrorWord = ImageNoError;
}

void ResetMemImage() {
    MemImage = {};
    AbandonReplacement(ImageFile);
}
