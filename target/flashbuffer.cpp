/*
 * Keeps a host copy of the target's flash areas, so that reads and writes of flash go to memory
 * until a flush. Transfers are split into pieces; a sector is read whole from the target on first
 * use, becomes dirty when its bytes change, and is erased and programmed by a flush. The functions
 * share FlashBuffer.Current, the selected area: FlashBufFindArea sets it, and the sector functions
 * work on whatever it names. FlashBufInit builds the areas from FlashAreaTable and hooks the
 * transfers into FlashRouter. The ZF command erases, flushes, lists and clears the buffer by hand.
 */
#include "target/flashbuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/bytereader.h"
#include "base/coroutine.h"
#include "base/guiblocks.h"
#include "base/hosthooks.h"
#include "base/interpreterstate.h"
#include "base/output.h"
#include "base/report.h"
#include "base/syslayer.h"
#include "core/argparse.h"
#include "core/consoleinput.h"
#include "target/calllayer.h"
#include "target/flashprog.h"
#include "target/memaccess.h"
#include "target/progress.h"
#include "target/runcontrol.h"

FlashBufferRec FlashBuffer = {};

namespace {

// A sector is read in pieces of this size, and the abort key is asked for after each: 32 times for
// a 128 KB sector. The size is cast to 16 bits for TgtReadBlock, so it must stay below 65536.
constexpr uint32_t SectorReadPiece = 4096;
constexpr uint64_t MaxAreaBuffer = 256ull * 1024 * 1024;   // larger areas count as an allocation failure
constexpr int MessageTextMax = 200;
constexpr uint16_t FlashErrorString = 9;   // CoreErrorCode of a flash failure outside the core

// FlashMessageTable: "%08x" arguments are the range, entry 11's "%s" the operation.
constexpr const char* FlashMessageTable[12] = {
    "",
    "\n Flash ROM Address Error!",
    "\n Flash ROM Device Error!",
    "\n Flash ROM Operation abort!",
    "\n Flash ROM [%08x-%08x] CHIP-Erase. Please wait.",
    "\n Flash ROM [%08x-%08x] Sect.Erase. Please wait.",
    "\r Flash ROM [%08x-%08x] Sect.Write. Please wait.",
    "\n Flash ROM buffer all clear!",
    "\n Flash ROM [%08x-%08x] Sect.Read. Please wait.",
    "\n HVX Error!",
    "\n Cache flush Error!",
    "\r Flash ROM [%08x-%08x] %s Complete.   ",
};
// These values are indexes into FlashMessageTable and must move with its entries. The failure
// entries have no name here, because FlashShowResult passes the result code itself as the index.
enum FlashMessage : int {
    MsgChipErase = 4, MsgSectorErase = 5, MsgSectorWrite = 6, MsgAllClear = 7, MsgSectorRead = 8, MsgComplete = 11,
};
constexpr const char* OpChipErase = "CHIP-Erase.";
constexpr const char* OpSectorErase = "Sect.Erase.";
constexpr const char* OpSectorWrite = "Sect.Write.";
constexpr const char* OpSectorRead = "Sect.Read.";
constexpr const char* OpBufferClear = "Buffer clear";
constexpr const char* StatusTexts[] = {"Invalid", "Valid", "Dirty"};

// The reference belongs to the area selected at the time of the call. It does not follow a later
// change of Current, so take it after FlashBufFindArea, not before.
FlashBufAreaRec& CurrentArea() { return FlashBuffer.Areas[FlashBuffer.Current]; }

// The factor from one chip's sector sizes to the area's.
uint32_t WidthFactor(const FlashBufAreaRec& a) {
    // Chips side by side on the bus are erased together, so a sector of the area is one chip's
    // sector times the number of chips. Four 8-bit chips on a 32-bit bus turn a 64 KB chip sector
    // into 256 KB.
    if (a.BusWidth == 4 && a.ChipWidth == 1) return 4;
    if ((a.BusWidth == 4 && a.ChipWidth == 2) || (a.BusWidth == 2 && a.ChipWidth == 1)) return 2;
    return 1;
}

// Walks the sector groups of area `index`: the sector that holds `offset`
// (by offset) or the sector `wanted` (by number). -1 when the layout does
// not reach it.
int WalkSectors(int index, uint64_t offset, int wanted, uint32_t* start, uint32_t* size) {
    // A negative `wanted` selects the search by offset. Example with factor 1 and groups 16 KB x
    // 1, 8 KB x 2: offset 0x7000 lies past the first group, so base becomes 0x4000 and number 1;
    // then k = 0x3000 / 0x2000 = 1, which gives sector 2 at offset 0x6000. The same index is used
    // for the buffer area and its layout, which FlashBufInit keeps in step.
    const FlashBufAreaRec& a = FlashBuffer.Areas[index];
    const FlashSectorLayoutRec& layout = FlashSectorLayouts[index];
    // 64 bits throughout, since sector size times count may exceed 32 bits before it is compared
    // with the area's size.
    const uint64_t factor = WidthFactor(a);
    uint64_t base = 0;
    uint64_t number = 0;
    for (int g = 0; g < FlashLayoutPairs && layout.Pairs[g][0] && base < a.Size; ++g) {
        const uint64_t sectorSize = layout.Pairs[g][0] * factor;
        const uint64_t count = layout.Pairs[g][1];
        uint64_t k;
        if (wanted < 0) {
            if (offset >= base + sectorSize * count) {
                base += sectorSize * count;
                number += count;
                continue;
            }
            k = (offset - base) / sectorSize;
        } else {
            if (static_cast<uint64_t>(wanted) >= number + count) {
                base += sectorSize * count;
                number += count;
                continue;
            }
            k = static_cast<uint64_t>(wanted) - number;
        }
        const uint64_t sectorStart = base + k * sectorSize;
        // The sector number indexes the Status array, so a number from FlashBufSectorMax on is
        // refused, as is a sector that would start beyond the area's end.
        if (number + k >= FlashBufSectorMax || sectorStart >= a.Size) return -1;
        *start = a.Start + static_cast<uint32_t>(sectorStart);
        *size = static_cast<uint32_t>(std::min<uint64_t>(sectorSize, a.Size - sectorStart));
        return static_cast<int>(number + k);
    }
    return -1;
}

// Number of sectors of area `index`.
int SectorCount(int index) {
    // Asks for sector 0, 1, 2 and so on until the walk fails. An area of 512 KB in 64 KB sectors
    // answers for 0 to 7 and fails for 8, so the count is 8.
    int n = 0;
    uint32_t start, size;
    while (WalkSectors(index, 0, n, &start, &size) >= 0) ++n;
    return n;
}

// How far a piece at `address` may go: to the next multiple of the piece
// size, and not past `limit` bytes.
uint32_t PieceLength(uint32_t address, uint32_t length, uint64_t limit) {
    // An address on a boundary gets a full piece, any other only the rest up to the next boundary.
    // The transfers cast a piece to 16 bits for the target calls, so FlashBufPieceSize must stay
    // below 65536.
    const uint32_t toBoundary = FlashBufPieceSize - address % FlashBufPieceSize;
    return static_cast<uint32_t>(std::min<uint64_t>({length, toBoundary, limit}));
}

// The piece of a transfer at address: in the current area's sector (start
// and length of the piece inside it), or outside every area (sector -1, the
// length up to the next area).
int FindPiece(uint32_t address, uint32_t length, uint32_t* piece) {
    // A miss leaves in Distance the gap to the nearest area above, which ends the piece where
    // buffered flash begins. A Distance of 0 means that no area follows, and then 4 GB serves as
    // no limit.
    if (FlashBufFindArea(address)) {
        *piece = PieceLength(address, length, FlashBuffer.Distance ? FlashBuffer.Distance : 0x100000000ull);
        return -1;
    }
    uint32_t start, size;
    const int sector = FlashBufSectorOfAddress(address, &start, &size);
    // The address is in the area, but its layout does not reach so far. The piece up to the area's
    // end is then handled like memory outside the areas.
    if (sector < 0) {
        const FlashBufAreaRec& a = CurrentArea();
        *piece = PieceLength(address, length, static_cast<uint64_t>(a.Start) + a.Size - address);
        return -1;
    }
    *piece = PieceLength(address, length, static_cast<uint64_t>(start) + size - address);
    return sector;
}

// Formats a message without its first two characters (at most 200).
void FormatMessageText(char* text, int n, uint32_t from, uint32_t to, const char* word) {
    const char* format = FlashMessageTable[n];
    // Drops the leading line break and blank, which only the console needs. The minimum keeps the
    // pointer inside the empty entry 0.
    format += std::min<size_t>(2, std::strlen(format));
    char full[512];
    SPrintf(full, format, from, to, word ? word : "");
    StrCopyCut(text, MessageTextMax + 1, full);
}

// Chooses where a message goes: the console during a ZF command, else a running progress display,
// else the message report while the core is active, else the display for window reads. `result` is
// true for a message that ends an operation. Entries that name fewer values ignore the surplus
// arguments, as printf does.
void FlashMessage(int n, uint32_t from, uint32_t to, const char* word, bool result) {
    if (n < 0 || n > MsgComplete) return;
    if (CoreActive && CommandRunState == RunStateFlash) {
        if (n != 0 && n != MsgSectorRead) ScrPrintf(FlashMessageTable[n], from, to, word ? word : "");
    } else {
        char text[MessageTextMax + 1];
        FormatMessageText(text, n, from, to, word);
        if (ProgressState == ProgressRunning) {
            UpdateProgressText(text);
        } else if (CoreActive) {
            if (n != 0) ReportTextMsg(0, text);
        } else if (!result) {
            // A window reading a flash area: the sector read gets a progress display.
            if (ProgressState != ProgressFlashRead && HostHooks.ProgressDialog.Open && HostHooks.ProgressDialog.Open("Flash ROM Read"))
                ProgressState = ProgressFlashRead;
            if (ProgressState == ProgressFlashRead) {
                // At least 1, so that the division is defined before any sector was read. The
                // product is taken in 64 bits, since in 32 bits it would wrap from 42,949,673
                // bytes on.
                const uint32_t total = std::max<uint32_t>(FlashBuffer.ReadTotal, 1);
                if (HostHooks.ProgressDialog.SetPercent)
                    HostHooks.ProgressDialog.SetPercent(static_cast<int>(uint64_t{FlashBuffer.ReadDone} * 100 / total));
                if (HostHooks.ProgressDialog.SetText) HostHooks.ProgressDialog.SetText(text);
            }
        } else if (ProgressState == ProgressFlashRead) {
            if (HostHooks.ProgressDialog.SetPercent) HostHooks.ProgressDialog.SetPercent(100);
            if (HostHooks.ProgressDialog.SetText) HostHooks.ProgressDialog.SetText(text);
            if (HostHooks.ProgressDialog.Close) HostHooks.ProgressDialog.Close();
            ProgressState = ProgressIdle;
        }
    }
    RunControl.StopNotice = 1;
}

void RouterWriteValue(uint32_t address, uint32_t value, int size) {
    switch (size) {
    case 1: FlashBufWriteByte(address, static_cast<uint8_t>(value)); break;
    case 2: FlashBufWriteHalf(address, static_cast<uint16_t>(value)); break;
    default: FlashBufWriteWord(address, value); break;
    }
}

uint32_t RouterReadValue(uint32_t address, int size) {
    switch (size) {
    case 1: return FlashBufReadByte(address);
    case 2: return FlashBufReadHalf(address);
    default: return FlashBufReadWord(address);
    }
}

// Fills stop once the user aborted a flash operation.
int RouterAborted() { return FlashAbortFlag == FlashAborted; }

// Sets or clears all the hooks together, so the router never sees half a set. The unary + turns
// each lambda into a plain function pointer, which the conditional operator needs to match it with
// nullptr.
void HookRouter(bool on) {
    FlashRouter.Probe = on ? FlashBufProbe : nullptr;
    FlashRouter.ReadValue = on ? RouterReadValue : nullptr;
    FlashRouter.WriteValue = on ? RouterWriteValue : nullptr;
    FlashRouter.ReadBlock = on ? +[](void* b, uint32_t a, uint16_t n) { return FlashBufRead(a, b, n); } : nullptr;
    FlashRouter.WriteBlock = on ? +[](const void* b, uint32_t a, uint16_t n) { return FlashBufWrite(a, b, n); } : nullptr;
    FlashRouter.Aborted = on ? RouterAborted : nullptr;
    FlashRouter.OutsideSpan = on ? FlashBufOutsideSpan : nullptr;
    ProgressFlashSync = on ? +[](int mode) { FlashBufSync(mode); } : nullptr;
}

// Only an area that is set up (a size) has sectors that are not invalid:
// an area without one keeps its status bytes invalid, so that they are
// neither read nor written here and the records of areas never set up stay
// untouched memory.
void ResetRecords() {
    for (FlashBufAreaRec& a : FlashBuffer.Areas) {
        a.Host.reset();
        // Must come before Size is cleared, as Size tells whether the area was in use.
        if (a.Size) std::memset(a.Status, FlashSectorInvalid, sizeof a.Status);
        a.Start = a.Size = 0;
        a.ChipWidth = a.BusWidth = 0;
    }
    FlashBuffer.Current = 0;
    FlashBuffer.Distance = 0;
}

// Takes area `index` out of the table and its layouts.
void RemoveTableArea(int index) {
    FlashAreaTableRec& t = FlashAreaTable;
    // Moves the later entries down with their layouts: removing entry 1 of 3 puts entry 2 in its
    // place, lowers Count to 2 and clears the freed entry 2. The second limit is needed because
    // the table has more records than there are layouts.
    for (uint32_t i = static_cast<uint32_t>(index); i + 1 < t.Count && i + 1 < FlashAreaMax; ++i) {
        t.Areas[i] = t.Areas[i + 1];
        FlashSectorLayouts[i] = FlashSectorLayouts[i + 1];
    }
    if (t.Count > 0) --t.Count;
    t.Areas[t.Count] = FlashAreaRec{};
    FlashSectorLayouts[t.Count] = FlashSectorLayoutRec{};
}

// FlashBufInit fills the areas from entry 0 without gaps, so the first one answers for all.
bool AnyArea() { return FlashBuffer.Areas[0].Size != 0; }

// "adr" after the sub-command: true with the address, false after error 0.
bool ParseSubAddress(uint32_t* address) {
    // Without the comma *address is left unset, so a caller must not use it after false. The
    // caller also reports the error.
    if (*SkipBlanks() != ',') return false;
    ++ArgParseState.Ptr;
    *address = ParseAddress();
    return !ArgParseState.ErrorFlag;
}

void ZfErase() {
    uint32_t address;
    if (!ParseSubAddress(&address)) {
        ReportError(MsgBadAddress);
        return;
    }
    // Stands when the address lies in no area, so that FlashShowResult reports an address error
    // without a call to the erase.
    int result = FlashAddressError;
    if (!FlashBufFindArea(address)) {
        const FlashBufAreaRec& a = CurrentArea();
        const uint32_t start = a.Start, end = a.Start + a.Size - 1;
        FlashProgressMessage(MsgChipErase, start, end);
        result = FlashBufEraseArea(start);
        if (!result) FlashResultMessage(MsgComplete, start, end, OpChipErase);
        // Also after a failed erase, because some sectors may already be gone.
        TargetMemoryChanged();
    }
    FlashShowResult(result);
    ArgParseState.ErrorFlag = static_cast<uint16_t>(result);
}

void ZfStat() {
    if (*SkipBlanks() == ',') {
        uint32_t address;
        if (!ParseSubAddress(&address)) {
            ReportError(MsgBadAddress);
            return;
        }
        if (!FlashBufFindArea(address)) FlashBufStatus(1, address);
        return;
    }
    // The areas are filled without gaps, so the first one without a size ends the list.
    // FlashBufStatus prints the selected area, which is why Current is set for each.
    for (int i = 0; i < FlashAreaMax && FlashBuffer.Areas[i].Size; ++i) {
        if (i > 0 && PauseOutput()) return;
        FlashBuffer.Current = static_cast<uint16_t>(i);
        ConsolePutc('\n');
        FlashBufStatus(0, 0);
    }
}

// Discards buffered sectors without programming them, so changes not yet flushed are lost. The
// next access reads the sector from the target again. With an address only the sector that holds
// it is dropped.
void ZfClear() {
    if (*SkipBlanks() != ',') {
        if (!AnyArea()) return;
        FlashProgressMessage(MsgAllClear, 0, 0);
        FlashBufInvalidateAll();
        return;
    }
    uint32_t address;
    if (!ParseSubAddress(&address)) {
        ReportError(MsgBadAddress);
        return;
    }
    if (FlashBufFindArea(address)) return;
    uint32_t start, size;
    const int sector = FlashBufSectorOfAddress(address, &start, &size);
    if (sector < 0) return;
    CurrentArea().Status[sector] = FlashSectorInvalid;
    FlashResultMessage(MsgComplete, start, start + size - 1, OpBufferClear);
}

}  // namespace

// ------------------------------------------------------------------ set-up

uint16_t ExitQuestionStringId() { return FlashBufIsDirty() ? FlashDirtyExitString : PlainExitString; }

// Call after the configuration lines have filled FlashAreaTable. An area whose buffer can't be had
// is removed from the table, and the loop looks at the same index again. This keeps slot and i
// equal, so area n of the buffer always belongs to layout n.
void FlashBufInit() {
    ResetRecords();
    int slot = 0;
    for (int i = 0; i < FlashAreaMax && static_cast<uint32_t>(i) < FlashAreaTable.Count;) {
        const FlashAreaRec r = FlashAreaTable.Areas[i];
        if (r.Size == 0) break;
        FlashBufAreaRec& a = FlashBuffer.Areas[slot];
        try {
            if (r.Size > MaxAreaBuffer) throw std::bad_alloc();
            // The bytes stay uninitialized, which avoids touching the whole area. The sector
            // status guards them: an invalid sector is read from the target before its bytes are
            // used by a transfer.
            a.Host = std::make_unique_for_overwrite<uint8_t[]>(r.Size);
        } catch (const std::bad_alloc&) {
            RemoveTableArea(i);   // the next area moves into this entry
            continue;
        }
        a.Start = r.Start;
        a.Size = r.Size;
        a.ChipWidth = static_cast<uint8_t>(r.ChipWidth);
        a.BusWidth = static_cast<uint8_t>(r.BusWidth);
        ++slot;
        ++i;
    }
    FlashBuffer.SetUp = 1;
    HookRouter(true);
}

// The area table is emptied as well, so a later FlashBufInit finds no areas until the table has
// been filled again. Dirty sectors are not written; flush first to keep them.
void FlashBufFree() {
    ResetRecords();
    LastAccessInFlash = 0;
    ClearFlashAreas();
    FlashBuffer.SetUp = 0;
    HookRouter(false);
}

void FlashBufInvalidateAll() {
    for (FlashBufAreaRec& a : FlashBuffer.Areas)
        if (a.Size) std::memset(a.Status, FlashSectorInvalid, sizeof a.Status);
}

// Returns 0 on a hit and 1 on a miss. A hit selects the area and sets Distance to the bytes left
// in it; a miss leaves Current alone and sets Distance to the gap up to the nearest area above, 0
// for none. The area selected last is tried first, as accesses tend to stay in one area.
int FlashBufFindArea(uint32_t address) {
    const FlashBufAreaRec& current = CurrentArea();
    // Comparing the offset with Size, instead of the address with an end, also works for an area
    // that reaches the top of the address space, where start plus size wraps to 0.
    if (current.Size && address >= current.Start && address - current.Start < current.Size) {
        FlashBuffer.Distance = current.Size - (address - current.Start);
        return 0;
    }
    uint32_t nearest = 0;
    for (int i = 0; i < FlashAreaMax; ++i) {
        const FlashBufAreaRec& a = FlashBuffer.Areas[i];
        if (!a.Size) continue;
        if (address >= a.Start && address - a.Start < a.Size) {
            FlashBuffer.Current = static_cast<uint16_t>(i);
            FlashBuffer.Distance = a.Size - (address - a.Start);
            return 0;
        }
        if (a.Start > address && (!nearest || a.Start - address < nearest)) nearest = a.Start - address;
    }
    FlashBuffer.Distance = nearest;
    return 1;
}

// Tells how many of the bytes at address can bypass the buffer; 0 when the address itself is in an
// area. With an area at 0x10000000, address 0x0FFFFF00 and length 0x200 give 0x100.
uint32_t FlashBufOutsideSpan(uint32_t address, uint32_t length) {
    if (!FlashBuffer.SetUp) return length;
    if (!FlashBufFindArea(address)) return 0;
    // After a miss the distance is the one to the nearest area above, 0 for none.
    return FlashBuffer.Distance && FlashBuffer.Distance < length ? FlashBuffer.Distance : length;
}

// Only looks up the address and does not read the sector. The result is 0 outside the sectors,
// else the in-area flag combined with the sector's status. LastAccessInFlash is updated in both
// cases.
uint32_t FlashBufProbe(uint32_t address) {
    uint32_t start, size;
    int sector = -1;
    if (FlashBuffer.SetUp && !FlashBufFindArea(address)) sector = FlashBufSectorOfAddress(address, &start, &size);
    if (sector < 0) {
        LastAccessInFlash = 0;
        return 0;
    }
    LastAccessInFlash = AccessInFlash;
    return FlashProbeInArea | CurrentArea().Status[sector];
}

// Looks in the selected area only, so FlashBufFindArea must have been called for this address
// before.
int FlashBufSectorOfAddress(uint32_t address, uint32_t* start, uint32_t* size) {
    const FlashBufAreaRec& a = CurrentArea();
    if (!a.Size || address < a.Start || address - a.Start >= a.Size) return -1;
    return WalkSectors(FlashBuffer.Current, address - a.Start, -1, start, size);
}

int FlashBufSectorAddress(int sector, uint32_t* start, uint32_t* size) {
    // Has to be caught here, because WalkSectors takes a negative number as a search by offset and
    // would return sector 0.
    if (sector < 0) return -1;
    return WalkSectors(FlashBuffer.Current, 0, sector, start, size);
}

// ------------------------------------------------------------------ transfers

uint8_t FlashBufReadByte(uint32_t address) {
    // Preset to 0xFF, the erased state of flash, for the case that the read delivers nothing. The
    // half and word reads do the same.
    uint8_t b[1] = {0xFF};
    FlashBufRead(address, b, 1);
    return b[0];
}
uint16_t FlashBufReadHalf(uint32_t address) {
    uint8_t b[2] = {0xFF, 0xFF};
    FlashBufRead(address, b, 2);
    return LoadLe16(b);
}
uint32_t FlashBufReadWord(uint32_t address) {
    uint8_t b[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    FlashBufRead(address, b, 4);
    return LoadLe32(b);
}
void FlashBufWriteByte(uint32_t address, uint8_t value) { FlashBufWrite(address, &value, 1); }
void FlashBufWriteHalf(uint32_t address, uint16_t value) {
    uint8_t b[2];
    StoreLe16(b, value);
    FlashBufWrite(address, b, 2);
}
void FlashBufWriteWord(uint32_t address, uint32_t value) {
    uint8_t b[4];
    StoreLe32(b, value);
    FlashBufWrite(address, b, 4);
}

// Handles one piece at a time, so a transfer may cross sectors, areas and plain memory. A sector
// that can't be read gives 0xFF for its bytes.
int FlashBufRead(uint32_t address, void* buffer, uint32_t length) {
    uint8_t* out = static_cast<uint8_t*>(buffer);
    while (length > 0) {
        uint32_t piece;
        const int sector = FindPiece(address, length, &piece);
        if (piece == 0) {
            // The areas' records disagree about where this address belongs:
            // the rest is not read (and the transfer fails) rather than
            // asked for again and again.
            std::memset(out, 0xFF, length);
            return FlashAddressError;
        }
        if (sector < 0) {
            // Bytes outside the buffered areas are the target's own.
            TgtReadBlock(out, address, static_cast<uint16_t>(piece));
        } else {
            FlashBufAreaRec& a = CurrentArea();
            // FlashBufReadSector searches for the same address again and so selects the same area,
            // which keeps `a` and `sector` valid after it.
            if (a.Status[sector] == FlashSectorInvalid && FlashBufReadSector(address)) std::memset(out, 0xFF, piece);
            else std::memcpy(out, a.Host.get() + (address - a.Start), piece);
        }
        out += piece;
        address += piece;
        length -= piece;
    }
    return 0;
}

// Changes only the host copy inside an area; the flash itself is written by a flush.
int FlashBufWrite(uint32_t address, const void* data, uint32_t length) {
    const uint8_t* in = static_cast<const uint8_t*>(data);
    while (length > 0) {
        uint32_t piece;
        const int sector = FindPiece(address, length, &piece);
        if (piece == 0) return FlashAddressError;   // as FlashBufRead: the rest is not written
        if (sector < 0) {
            // A block that runs past the end of an area: its rest is plain memory.
            TgtWriteBlock(in, address, static_cast<uint16_t>(piece));
        } else {
            FlashBufAreaRec& a = CurrentArea();
            // An unread sector is fetched first even for a single byte, because a flush erases and
            // programs the whole sector and needs its other bytes too. After a failed read nothing
            // is copied, so the sector can't become dirty with unknown content.
            if (a.Status[sector] != FlashSectorInvalid || !FlashBufReadSector(address)) {
                uint8_t* host = a.Host.get() + (address - a.Start);
                // Writing the bytes that are already there leaves the status alone and saves an
                // erase and program cycle.
                if (std::memcmp(host, in, piece) != 0) {
                    std::memcpy(host, in, piece);
                    a.Status[sector] = FlashSectorDirtyStatus;
                }
            }
        }
        in += piece;
        address += piece;
        length -= piece;
    }
    return 0;
}

// ------------------------------------------------------------------ sectors

int FlashBufReadSector(uint32_t address) {
    if (FlashBufFindArea(address)) return FlashAddressError;
    uint32_t start, size;
    const int sector = FlashBufSectorOfAddress(address, &start, &size);
    if (sector < 0) return FlashAddressError;
    FlashBufAreaRec& a = CurrentArea();
    const uint32_t end = start + size - 1;
    FlashBuffer.ReadDone = 0;
    FlashBuffer.ReadTotal = size;
    FlashProgressMessage(MsgSectorRead, start, end);
    int result = FlashOk;
    for (uint32_t done = 0; done < size;) {
        const uint32_t n = std::min(size - done, SectorReadPiece);
        // A failed read leaves the sector unread: its bytes must never be
        // taken for the target's and programmed back.
        if (TgtReadBlock(a.Host.get() + (start - a.Start) + done, start + done, static_cast<uint16_t>(n))) {
            result = FlashLibraryError;
            break;
        }
        done += n;
        FlashBuffer.ReadDone = done;
        if (FlashAbortKeyPressed()) {
            result = FlashAborted;
            break;
        }
    }
    // Passes the outcome to RouterAborted, through which fills learn that the user aborted. It
    // stays set until the next read, flush or ZF command.
    FlashAbortFlag = result;
    if (result) {
        FlashShowResult(result);
        return result;
    }
    a.Status[sector] = FlashSectorValid;
    FlashResultMessage(MsgComplete, start, end, OpSectorRead);
    return FlashOk;
}

// Leaves the status unchanged: if programming fails after the erase, the sector is still dirty and
// a later flush tries again from the host copy.
int FlashBufEraseSector(int sector) {
    uint32_t start, size;
    if (FlashBufSectorAddress(sector, &start, &size) < 0) return FlashAddressError;
    FlashProgressMessage(MsgSectorErase, start, start + size - 1);
    const int result = FlashEraseSectorCmd(start, size);
    if (!result) FlashResultMessage(MsgComplete, start, start + size - 1, OpSectorErase);
    return result;
}

// The sector must have been erased just before, since programming flash can only clear bits. The
// status turns valid only on success.
int FlashBufWriteSector(int sector) {
    uint32_t start, size;
    if (FlashBufSectorAddress(sector, &start, &size) < 0) return FlashAddressError;
    FlashBufAreaRec& a = CurrentArea();
    const int result = FlashProgramBlock(start, a.Host.get() + (start - a.Start), size);
    if (!result) {
        FlashResultMessage(MsgComplete, start, start + size - 1, OpSectorWrite);
        a.Status[sector] = FlashSectorValid;
    }
    return result;
}

int FlashBufFlushAll(int, int* wrote) {
    *wrote = 0;
    for (int i = 0; i < FlashAreaMax; ++i) {
        if (!FlashBuffer.Areas[i].Size) continue;
        // The erase and write below take a sector number of the selected area.
        FlashBuffer.Current = static_cast<uint16_t>(i);
        const int count = SectorCount(i);
        for (int s = 0; s < count; ++s) {
            // Set before the erase, so that the caller treats target memory as changed even when
            // the erase fails halfway.
            if (FlashBuffer.Areas[i].Status[s] != FlashSectorDirtyStatus) continue;
            *wrote = 1;
            if (const int r = FlashBufEraseSector(s)) return r;
            if (const int r = FlashBufWriteSector(s)) return r;
        }
    }
    return FlashOk;
}

int FlashBufFlushAt(uint32_t address) {
    if (FlashBufFindArea(address)) return FlashAddressError;
    uint32_t start, size;
    const int sector = FlashBufSectorOfAddress(address, &start, &size);
    if (sector < 0) return FlashAddressError;
    if (const int r = FlashBufEraseSector(sector)) return r;
    return FlashBufWriteSector(sector);
}

// Drops the area's buffered data first, unflushed changes included, so later reads fetch what the
// erase left. A generic device (type 0) is erased by one chip command, any other sector by sector,
// up to the one that holds the area's last byte.
int FlashBufEraseArea(uint32_t address) {
    if (FlashBufFindArea(address)) return FlashAddressError;
    FlashBufAreaRec& a = CurrentArea();
    std::memset(a.Status, FlashSectorInvalid, sizeof a.Status);
    if (FlashSectorLayouts[FlashBuffer.Current].Generic) return FlashEraseChipCmd(address);
    uint32_t start, size;
    const int last = FlashBufSectorOfAddress(a.Start + a.Size - 1, &start, &size);
    for (int s = 0; s <= last; ++s)
        if (const int r = FlashBufEraseSector(s)) return r;
    return FlashOk;
}

// Writes all dirty sectors. Bit 0 of flags also drops the buffer afterwards, as needed before the
// target runs; ZF Flush passes 2 and so keeps the sectors valid. After a failure the buffer is
// kept, because it still holds data that did not reach the flash.
int FlashBufSync(int flags) {
    if (!FlashBuffer.SetUp) return FlashOk;
    FlashAbortFlag = 0;
    int wrote = 0;
    const int result = FlashBufFlushAll(1, &wrote);
    if (wrote) TargetMemoryChanged();
    FlashShowResult(result);
    // The target may change its memory while it runs.
    if ((flags & 1) && !result) FlashBufInvalidateAll();
    // Combined by OR, so that an error noted earlier is not lost when the flush succeeds.
    ArgParseState.ErrorFlag = static_cast<uint16_t>(ArgParseState.ErrorFlag | result);
    return result;
}

int FlashBufIsDirty() {
    for (int i = 0; i < FlashAreaMax; ++i) {
        const FlashBufAreaRec& a = FlashBuffer.Areas[i];
        if (!a.Size) continue;
        const int count = std::min<int>(SectorCount(i), FlashBufSectorMax);
        for (int s = 0; s < count; ++s)
            if (a.Status[s] == FlashSectorDirtyStatus) return 1;
    }
    return 0;
}

// The result code is also the message's index in FlashMessageTable, so the codes and the table
// must stay in step. Any other result, success included, shows nothing.
void FlashShowResult(int result) {
    if (result != FlashAddressError && result != FlashDeviceError && result != FlashAborted &&
        result != FlashLibraryError)
        return;
    FlashResultMessage(result, 0, 0, nullptr);
    // An earlier CoreErrorCode is kept, so the first failure is the one reported.
    if (!CoreActive && result != FlashLibraryError && !CoreErrorCode) CoreErrorCode = FlashErrorString;
}

void FlashProgressMessage(int n, uint32_t from, uint32_t to) { FlashMessage(n, from, to, nullptr, false); }

void FlashResultMessage(int n, uint32_t from, uint32_t to, const char* word) { FlashMessage(n, from, to, word, true); }

// ------------------------------------------------------------------ ZF command

void FlashBufStatus(int oneSector, uint32_t address) {
    const FlashBufAreaRec& a = CurrentArea();
    if (!a.Size) return;
    ScrPrintf("\n=== Flash ROM status / Address:%08lx - %08lx", a.Start, a.Start + a.Size - 1);
    ConsolePuts("\n Sec.,      Address      , Status");
    auto line = [&](int s, uint32_t start, uint32_t size) {
        ScrPrintf("\n %3d , %08lx-%08lx , %s", s, start, start + size - 1, StatusTexts[a.Status[s] % 3]);
    };
    uint32_t start, size;
    if (oneSector) {
        const int s = FlashBufSectorOfAddress(address, &start, &size);
        if (s >= 0) line(s, start, size);
        return;
    }
    for (int s = 0; FlashBufSectorAddress(s, &start, &size) >= 0; ++s) line(s, start, size);
}

void CmdZ() {
    // Clearing bit 0x20 makes a lower-case letter upper case: 'f' (0x66) becomes 'F' (0x46).
    if ((DispatcherBuffer[1] & ~0x20) != 'F') {
        CmdNotSupported();
        return;
    }
    ArgParseState.Ptr = DispatcherBuffer + 2;
    ZfCommand();
}

void ZfCommand() {
    // Refused while the target runs, before the run state is touched.
    if (TargetRunState & TargetRunning) {
        ReportError(MsgTargetRunning);
        return;
    }
    // The destructor restores the idle state on every way out, the help text's return included.
    // While the state is set, FlashMessage prints to the console.
    struct FlashCommandScope {
        FlashCommandScope() { CommandRunState = RunStateFlash; }
        ~FlashCommandScope() { CommandRunState = RunStateIdle; }
    } scope;
    const char* p = SkipBlanks();
    if (!*p) {
        ConsolePuts("\nZF command  (Flash ROM command)  *** Flash Rev. 1.30 ***");
        ConsolePuts("\nZF Erase,adr\t... Erase Chip");
        ConsolePuts("\nZF Flush\t... buffer flush(Write Flash ROM)");
        ConsolePuts("\nZF Clear\t... buffer Clear");
        ConsolePuts("\nZF Stat[,adr]\t... Flash ROM Staus display");
        return;
    }
    // The first letter alone decides the sub-command; the rest of the word is skipped up to a
    // comma. "ZF Stat,1000" gives 'S' and leaves the pointer at the comma, where ParseSubAddress
    // goes on.
    const char letter = static_cast<char>(*p & ~0x20);
    while (*ArgParseState.Ptr && *ArgParseState.Ptr != ',') ++ArgParseState.Ptr;
    // Clears an abort left by an earlier operation, so that it does not count against this one.
    FlashAbortFlag = 0;
    switch (letter) {
    case 'E': ZfErase(); break;
    case 'F': FlashBufSync(2); break;
    case 'S': ZfStat(); break;
    case 'C': ZfClear(); break;
    default: ReportError(MsgBadFormat); break;
    }
}

void ResetFlashBuffer() {
    FlashBufFree();
    // The areas are reset by FlashBufFree; a whole fresh record would write
    // every status byte of every area.
    FlashBuffer.Current = 0;
    FlashBuffer.Distance = 0;
    FlashBuffer.SetUp = 0;
    FlashBuffer.ReadDone = FlashBuffer.ReadTotal = 0;
}
