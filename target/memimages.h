// Memory images: RD reads a file into target memory, WR writes a range of
// target memory into a file. Two forms: Motorola S-records (written as S3
// records, read as S1, S2 and S3 data records) and raw binary. Both commands
// show a console percentage and stop on ESC.
//
// A record of an S-record file is checked whole (hex digits, length and
// checksum) before its data goes to the target, so a bad record leaves memory
// as the records before it made it.
#pragma once
#include <cstdint>

constexpr int ImageBufferSize = 4096;
constexpr int BinaryImagePiece = 512;
constexpr int SRecordReadPiece = 1024;
constexpr int SRecordDataBytes = 32;

// The error word of image I/O.
enum ImageErrorValue : uint16_t {
    ImageNoError = 0,
    ImageShortWrite = 1,   // a file write was short
    ImageEndOfFile = 2,    // the file ended
    ImageBadRecord = 3,    // bad record, digit or checksum
};

// How an image transfer ended.
enum ImageResult : int {
    ImageDone = 0, ImageCancelled = 1, ImageFailed = 2, ImageAccessFailed = 3,
};

struct MemImageRec {
    int32_t Handle;
    uint8_t Buffer[ImageBufferSize];
    uint32_t BufferPos, BufferLength;   // reading: next byte and bytes held; writing: bytes held
    uint32_t FilePos, FileSize;         // reading: bytes taken and the file's size
    uint16_t ErrorWord;                 // ImageErrorValue
    uint8_t Checksum;                   // running sum over the current record
    uint8_t HaveFirst;                  // a data record has been written
    uint32_t FirstAddress, LastAddress; // the range written by RD
};
extern MemImageRec MemImage;

// The address bytes of each S-record type; 0 for the invalid S4 and S6.
constexpr uint8_t SRecordTypeTable[10] = {2, 2, 3, 4, 0, 2, 0, 4, 3, 2};

// The next byte of the image file (end of file sets ImageEndOfFile, 0).
int ReadImageChar();
// Appends a byte to the image file, writing every full buffer.
void PutImageByte(uint8_t byte);
// Writes out what the buffer holds.
void FlushImageBuffer();

ImageResult ReadSRecordImage(uint32_t offset);
ImageResult ReadBinaryImage(uint32_t offset);
ImageResult WriteSRecordImage(uint32_t start, uint32_t end, uint32_t offset);
ImageResult WriteBinaryImage(uint32_t start, uint32_t end);

// RD file[,offset]
void CmdRD();
// WR file,start,end[,offset]
void CmdWR();

// Start-up state: no image being read or written.
void ResetMemImage();
