#include "target/memaccess.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/coroutine.h"
#include "base/hosthooks.h"
#include "base/output.h"
#include "base/parsestate.h"
#include "core/consoleinput.h"
#include "target/calllayer.h"
#include "target/runcontrol.h"
#include "target/targetinit.h"

uint16_t AccessErrorCode = 0;

void ResetMemAccessError() { AccessErrorCode = 0; }

void ResetMemAccess() {
    ResetMemAccessError();
    TargetByteCache = {{}, TargetCacheEmpty};
    LastAccessInFlash = 0;
    FlashRouter = {};
}
TargetByteCacheRec TargetByteCache = {{}, TargetCacheEmpty};
uint16_t LastAccessInFlash = 0;
FlashRouterRec FlashRouter = {};

namespace {

constexpr uint32_t MovePiece = 256;
constexpr uint32_t FillPiece = 0x10000;
constexpr int MaxFillItems = 16;

bool Running() { return (TargetRunState & TargetRunning) != 0; }

uint32_t FlashProbe(uint32_t address) { return FlashRouter.Probe ? FlashRouter.Probe(address) : 0; }
bool InFlashArea(uint32_t address) { return FlashProbe(address) != 0; }
bool FlashSectorIsDirty(uint32_t address) { return FlashProbe(address) == (FlashProbeInArea | FlashSectorDirty); }

// No byte of the range lies in a buffered area.
bool OutsideFlashAreas(uint32_t address, uint32_t length) {
    if (!FlashRouter.Probe) return true;
    if (InFlashArea(address)) return false;
    return FlashRouter.OutsideSpan && FlashRouter.OutsideSpan(address, length) >= length;
}

bool Cancelled() { return FlashRouter.TransferCancelled && FlashRouter.TransferCancelled(); }

// A byte of the running target from the cache line that holds it.
uint8_t CachedByte(uint32_t address) {
    TargetByteCacheRec& c = TargetByteCache;
    if (c.Base == TargetCacheEmpty || address - c.Base >= TargetCacheLine) {
        const uint32_t base = address & ~(TargetCacheLine - 1);
        ReadTargetBlock(c.Bytes, base, TargetCacheLine);
        c.Base = base;
    }
    return c.Bytes[address - c.Base];
}

// A value whose last byte would lie past the top of the address space: the
// access would wrap to address 0, so it is outside the map.
bool PastTheTop(uint32_t address, int size) {
    if (address <= 0xFFFFFFFFu - static_cast<uint32_t>(size - 1)) return false;
    AccessErrorCode = AccessErrorOutsideMap;
    return true;
}

// Reads `size` bytes low first: from the cache while the target runs.
uint32_t ReadChecked(uint32_t address, int size, uint32_t outside) {
    if (!IsAccessibleAddress(address) || PastTheTop(address, size)) return outside;
    if (!Running()) return MemReadValue(address, size);
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | CachedByte(address + static_cast<uint32_t>(i));
    return value;
}

void WriteRunningByte(uint32_t address, uint8_t value) {
    const bool paused = PauseTarget();
    MemWriteValue(address, value, 1);
    if (paused) ResumeTarget();
}

void WriteChecked(uint32_t address, uint32_t value, int size) {
    InvalidateTargetByteCache();
    if (!IsAccessibleAddress(address) || PastTheTop(address, size)) return;
    if (!Running()) {
        MemWriteValue(address, value, size);
        return;
    }
    // A running target takes the value byte by byte, each write in a pause.
    for (int i = 0; i < size; ++i)
        WriteRunningByte(address + static_cast<uint32_t>(i), static_cast<uint8_t>(value >> (8 * i)));
}

// The block routes of MemReadBlock and MemWriteBlock; the result is the
// library's (0, or a code already reported), or 1 while a transfer is cancelled.
// A block that starts in plain memory and runs into a buffered area is split
// there: the plain part goes to the emulator, the rest is routed by its own
// first address (the flash buffer splits at the end of an area itself).
uint16_t PlainPart(uint32_t address, uint16_t length) {
    if (!FlashRouter.Probe || !FlashRouter.OutsideSpan || InFlashArea(address)) return 0;
    return static_cast<uint16_t>(std::min<uint32_t>(FlashRouter.OutsideSpan(address, length), length));
}

int32_t RouteReadBlock(void* buffer, uint32_t address, uint16_t length) {
    if (Cancelled()) return 1;
    if (const uint16_t plain = PlainPart(address, length); plain && plain < length) {
        if (const int32_t rc = TgtReadBlock(buffer, address, plain)) return rc;
        return RouteReadBlock(static_cast<uint8_t*>(buffer) + plain, address + plain,
                              static_cast<uint16_t>(length - plain));
    }
    if (FlashRouter.ReadBlock && FlashSectorIsDirty(address)) return FlashRouter.ReadBlock(buffer, address, length);
    return TgtReadBlock(buffer, address, length);
}

int32_t RouteWriteBlock(const void* buffer, uint32_t address, uint16_t length) {
    if (Cancelled()) return 1;
    if (const uint16_t plain = PlainPart(address, length); plain && plain < length) {
        if (const int32_t rc = TgtWriteBlock(buffer, address, plain)) return rc;
        return RouteWriteBlock(static_cast<const uint8_t*>(buffer) + plain, address + plain,
                               static_cast<uint16_t>(length - plain));
    }
    if (FlashRouter.WriteBlock && InFlashArea(address)) return FlashRouter.WriteBlock(buffer, address, length);
    return TgtWriteBlock(buffer, address, length);
}

// The block a listing reads ahead (CodeReadAheadScope).
constexpr uint32_t ReadAheadBytes = 256;
struct CodeReadAheadRec {
    uint8_t Bytes[ReadAheadBytes];
    uint32_t Base;
    uint32_t Length;       // 0: no block
    uint32_t RefusedBase;  // a block the emulator refused: not asked again
    uint32_t RefusedLength;
    int Scopes;
} ReadAhead = {};

// Bytes from address on that one accessible range holds, at most `limit`.
uint32_t AccessibleSpan(uint32_t address, uint32_t limit) {
    const uint16_t error = AccessErrorCode;
    const uint32_t word = IsAccessibleAddress(address);
    AccessErrorCode = error;
    if (!word) return 0;
    const AccessRangePair& pair = AccessibleRangeMap.Pairs[word / 2];
    if (pair.First == 0 && pair.Last == 0) return static_cast<uint32_t>(std::min<uint64_t>(limit, 0x100000000ull - address));
    return static_cast<uint32_t>(std::min<uint64_t>(limit, uint64_t{pair.Last} - address + 1));
}

// Reads the block at address; false when there is none to read there.
bool FillReadAhead(uint32_t address) {
    CodeReadAheadRec& r = ReadAhead;
    r.Length = 0;
    if (!r.Scopes || Running() || TargetLostFlag || !HvxHandle) return false;
    if (r.RefusedLength && address - r.RefusedBase < r.RefusedLength) return false;
    uint32_t length = AccessibleSpan(address, ReadAheadBytes);
    if (FlashRouter.Probe) length = FlashRouter.OutsideSpan ? FlashRouter.OutsideSpan(address, length) : 0;
    length &= ~1u;
    if (length == 0) return false;
    const HvxMemDesc d{2, 0, address};
    if (HvxCallReadMemory(HvxHandle, &d, length, r.Bytes) != 0) {
        r.RefusedBase = address;
        r.RefusedLength = length;
        return false;
    }
    r.Base = address;
    r.Length = length;
    return true;
}

void VerifyWrite(uint32_t address, uint32_t value, uint32_t (*read)(uint32_t)) {
    TargetMemoryChanged();
    if (LastAccessInFlash == AccessInFlash) return;
    if (read(address) != value) ArgParseState.ErrorFlag = 1;
}

}  // namespace

void InvalidateTargetByteCache() {
    TargetByteCache.Base = TargetCacheEmpty;
    InvalidateCodeReadAhead();
}

void InvalidateCodeReadAhead() {
    ReadAhead.Length = 0;
    ReadAhead.RefusedLength = 0;
}

CodeReadAheadScope::CodeReadAheadScope() {
    InvalidateCodeReadAhead();
    ++ReadAhead.Scopes;
}

CodeReadAheadScope::~CodeReadAheadScope() {
    --ReadAhead.Scopes;
    InvalidateCodeReadAhead();
}

bool ReadCodeHalves(uint32_t address, uint16_t* words, int count) {
    CodeReadAheadRec& r = ReadAhead;
    const uint32_t bytes = 2u * static_cast<uint32_t>(count);
    if (!r.Scopes || Running() || TargetLostFlag) return false;
    if (!r.Length || address - r.Base >= r.Length || r.Length - (address - r.Base) < bytes) {
        if (!FillReadAhead(address) || r.Length < bytes) return false;
    }
    const uint8_t* p = r.Bytes + (address - r.Base);
    for (int i = 0; i < count; ++i) words[i] = static_cast<uint16_t>(p[2 * i] | p[2 * i + 1] << 8);
    // As the probes of the reads one by one would leave it: outside the areas.
    if (FlashRouter.Probe) LastAccessInFlash = 0;
    return true;
}

uint8_t ReadTargetByte(uint32_t address) { return static_cast<uint8_t>(ReadChecked(address, 1, 0xFF)); }
uint16_t ReadTargetHalf(uint32_t address) { return static_cast<uint16_t>(ReadChecked(address, 2, 0xFFFF)); }
uint32_t ReadTargetWord(uint32_t address) { return ReadChecked(address, 4, 0xFFFFFFFF); }
void WriteTargetByte(uint32_t address, uint8_t value) { WriteChecked(address, value, 1); }
void WriteTargetHalf(uint32_t address, uint16_t value) { WriteChecked(address, value, 2); }
void WriteTargetWord(uint32_t address, uint32_t value) { WriteChecked(address, value, 4); }

void TargetMemoryChanged() {
    if (HostHooks.TargetMemoryChanged) HostHooks.TargetMemoryChanged();
}

void WriteTargetByteVerified(uint32_t address, uint8_t value) {
    WriteTargetByte(address, value);
    VerifyWrite(address, value, [](uint32_t a) -> uint32_t { return ReadTargetByte(a); });
}

void WriteTargetHalfVerified(uint32_t address, uint16_t value) {
    WriteTargetHalf(address, value);
    VerifyWrite(address, value, [](uint32_t a) -> uint32_t { return ReadTargetHalf(a); });
}

void WriteTargetWordVerified(uint32_t address, uint32_t value) {
    WriteTargetWord(address, value);
    VerifyWrite(address, value, ReadTargetWord);
}

int ReadTargetBlock(void* buffer, uint32_t address, uint16_t length) {
    const bool inWindow = address < RealTimeWindowSize && length <= RealTimeWindowSize - address;
    bool paused = false;
    if (Running() && !inWindow) {
        // A window drawing its lines does not stop the target for them.
        if (!CoreActive) {
            std::memset(buffer, 0xFF, length);
            return 0;
        }
        paused = PauseTarget();
    }
    const int32_t rc = RouteReadBlock(buffer, address, length);
    if (paused) ResumeTarget();
    return rc;
}

int WriteTargetBlock(const void* buffer, uint32_t address, uint16_t length) {
    if (length == 0) return 0;
    InvalidateTargetByteCache();
    const bool paused = PauseTarget();
    const int32_t rc = RouteWriteBlock(buffer, address, length);
    if (paused) ResumeTarget();
    return rc;
}

uint32_t AccessibleLength(uint32_t address, uint32_t length) {
    uint32_t covered = 0;
    while (covered < length) {
        const uint32_t at = address + covered;
        if (covered && at == 0) break;   // the top of the address space
        const uint32_t n = AccessibleSpan(at, length - covered);
        if (!n) break;
        covered += n;
    }
    return covered;
}

bool RangeAccessible(uint32_t address, uint64_t length) {
    if (length == 0) return true;
    if (address + length > 0x100000000ull) return false;
    for (uint64_t done = 0; done < length;) {
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(length - done, 0x80000000u));
        const uint32_t covered = AccessibleLength(static_cast<uint32_t>(address + done), n);
        if (covered < n) return false;
        done += n;
    }
    return true;
}

int MoveTargetMemory(uint32_t destination, uint32_t source, uint32_t length, int backwards) {
    // Neither range may run past the top of the address space: the copy
    // would wrap onto the low addresses (the reset vector).
    if (uint64_t{destination} + length > 0x100000000ull || uint64_t{source} + length > 0x100000000ull) {
        AccessErrorCode = AccessErrorOutsideMap;
        return MoveFailed;
    }
    uint8_t piece[MovePiece];
    while (length > 0) {
        // A long copy keeps the user interface's turns and ends on ESC.
        if (CheckBreakKey()) return MoveCancelled;
        const uint32_t n = std::min(length, MovePiece);
        const uint32_t offset = backwards ? length - n : 0;
        // A piece outside the map is neither read nor written; the copy
        // ends there with the map error.
        if (AccessibleLength(source + offset, n) < n || AccessibleLength(destination + offset, n) < n) {
            AccessErrorCode = AccessErrorOutsideMap;
            return MoveFailed;
        }
        if (ReadTargetBlock(piece, source + offset, static_cast<uint16_t>(n)) ||
            WriteTargetBlock(piece, destination + offset, static_cast<uint16_t>(n)) || ArgParseState.ErrorFlag)
            return MoveFailed;
        if (!backwards) {
            source += n;
            destination += n;
        }
        length -= n;
    }
    return MoveDone;
}

// ------------------------------------------------------------------ router

uint32_t MemReadValue(uint32_t address, int size) {
    if (FlashRouter.ReadValue && FlashSectorIsDirty(address)) return FlashRouter.ReadValue(address, size);
    switch (size) {
    case 1: return TgtReadByte(address);
    case 2: return TgtReadHalf(address);
    case 4: return TgtReadWord(address);
    default: return 0;
    }
}

void MemWriteValue(uint32_t address, uint32_t value, int size) {
    if (size != 1 && size != 2 && size != 4) return;
    if (FlashRouter.WriteValue && InFlashArea(address)) {
        FlashRouter.WriteValue(address, value, size);
        return;
    }
    switch (size) {
    case 1: TgtWriteByte(address, static_cast<uint8_t>(value)); break;
    case 2: TgtWriteHalf(address, static_cast<uint16_t>(value)); break;
    default: TgtWriteWord(address, value); break;
    }
}

int MemReadBlock(void* buffer, uint32_t address, uint16_t length) {
    if (Cancelled()) return 1;
    RouteReadBlock(buffer, address, length);
    return 0;
}

int MemWriteBlock(const void* buffer, uint32_t address, uint16_t length) {
    if (Cancelled()) return 1;
    RouteWriteBlock(buffer, address, length);
    return 0;
}

int MemFill(uint32_t address, uint32_t length, int count, const uint32_t* items, int unitCode) {
    static constexpr uint16_t UnitBytes[] = {1, 2, 4};
    if (unitCode < 0 || unitCode > 2 || count <= 0 || length == 0) return 0;
    const uint16_t unit = UnitBytes[unitCode];
    count = std::min(count, MaxFillItems);
    std::vector<uint8_t> pattern;
    for (int i = 0; i < count; ++i)
        for (int b = 0; b < unit; ++b) pattern.push_back(static_cast<uint8_t>(items[i] >> (8 * b)));
    InvalidateTargetByteCache();

    // The emulator's fill reaches plain memory only: a range with any byte in
    // a buffered area, at either end or in between, goes byte by byte through
    // the router, so that those bytes land in the flash buffer.
    if (OutsideFlashAreas(address, length)) {
        HvxMemDesc d{};
        d.width = unit;
        const uint32_t size = static_cast<uint32_t>(pattern.size());
        for (uint32_t done = 0; done < length;) {
            d.address = address + done;
            uint32_t n;
            int32_t rc;
            if (count == 1) {
                n = std::min(length - done, FillPiece);
                rc = HvxCallFillMemory(HvxHandle, &d, n, size, pattern.data());
            } else {
                n = std::min(length - done, size);
                rc = HvxCallWriteMemory(HvxHandle, &d, n, pattern.data());
            }
            if (rc) {
                TgtCheckResult(rc);
                return 1;
            }
            done += n;
        }
        return 0;
    }
    for (uint32_t i = 0; i < length; ++i) {
        if (FlashRouter.Aborted && FlashRouter.Aborted()) break;
        MemWriteValue(address + i, pattern[i % pattern.size()], 1);
    }
    return 0;
}
