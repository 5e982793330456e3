#include "target/flashareas.h"

#include "base/bytereader.h"
#include "target/flashbuffer.h"
#include "target/targetinit.h"

#include <cstring>
#include <string>

#include "core/argparse.h"
#include "target/flashprog.h"

FlashAreaTableRec FlashAreaTable = {};
FlashSectorLayoutRec FlashSectorLayouts[FlashAreaMax] = {};
uint16_t FlashTableSent = 0;

namespace {

constexpr uint32_t KB = 1024;
constexpr int MaxDeviceName = 128;
constexpr int MaxBuiltinGroups = 4;

// A built-in device layout; a group count of 0 takes what the area leaves.
struct BuiltinFlashLayout {
    const char* Name;
    uint32_t Type;
    uint32_t BlockSize;
    uint32_t Groups[MaxBuiltinGroups][2];
};

constexpr BuiltinFlashLayout BuiltinFlashLayouts[] = {
    {"BOTTOM", 0, 64 * KB, {{16 * KB, 1}, {8 * KB, 2}, {32 * KB, 1}, {64 * KB, 0}}},
    {"TOP", 0, 64 * KB, {{64 * KB, 0}, {32 * KB, 1}, {8 * KB, 2}, {16 * KB, 1}}},
    {"NO", 0, 64 * KB, {{64 * KB, 0}}},
    {"I32_BOTTOM", 1, 64 * KB, {{8 * KB, 8}, {64 * KB, 0}}},
    {"I32_TOP", 1, 64 * KB, {{64 * KB, 0}, {8 * KB, 8}}},
    {"I32_NO", 1, 64 * KB, {{64 * KB, 0}}},
    {"IW32_BOTTOM", 0x1001, 64 * KB, {{8 * KB, 8}, {64 * KB, 0}}},
    {"IW32_TOP", 0x1001, 64 * KB, {{64 * KB, 0}, {8 * KB, 8}}},
    {"IW32_NO", 0x1001, 64 * KB, {{64 * KB, 0}}},
    {"I64_NO", 1, 128 * KB, {{128 * KB, 0}}},
    {"I128_NO", 1, 256 * KB, {{256 * KB, 0}}},
};

const BuiltinFlashLayout* FindBuiltinFlashLayout(const std::string& name) {
    for (const BuiltinFlashLayout& l : BuiltinFlashLayouts)
        if (name == l.Name) return &l;
    return nullptr;
}

bool Comma() {
    if (*ArgParseState.Ptr != ',') return false;
    ++ArgParseState.Ptr;
    return true;
}

// A bus or chip width written in bits: 8, 16 or 32; 0 when invalid.
uint32_t ParseBusWidth() {
    const uint32_t bits = ParseDecimalValue();
    return bits == 8 || bits == 16 || bits == 32 ? bits / 8 : 0;
}

// "bus[,chip]" at the end of both line forms; false when invalid.
bool ParseWidths(uint32_t* bus, uint32_t* chip) {
    *bus = ParseBusWidth();
    *chip = *bus;
    if (Comma()) *chip = ParseBusWidth();
    // Flash chips are 8 or 16 bits wide.
    return *bus && *chip && *chip <= 2 && *chip <= *bus && !ArgParseState.ErrorFlag;
}

// Takes the next free area; null when all are used.
FlashAreaRec* NewArea(int* index) {
    if (FlashAreaTable.Count >= static_cast<uint32_t>(FlashAreaMax)) return nullptr;
    *index = static_cast<int>(FlashAreaTable.Count);
    return &FlashAreaTable.Areas[*index];
}

// The start of both line forms: a free area and its start address with its ",".
bool BeginArea(int* index, FlashAreaRec* area) {
    if (!NewArea(index)) return false;
    *area = FlashAreaRec{};
    area->Start = ParseValue();
    return Comma();
}

// An area must not begin or end inside one declared before; and once every
// MAP pair is in use, one of them must hold the whole area.
bool AreaFits(uint32_t start, uint32_t last) {
    for (uint32_t i = 0; i < FlashAreaTable.Count; ++i) {
        const FlashAreaRec& a = FlashAreaTable.Areas[i];
        const uint32_t aLast = a.Start + (a.Size - 1);
        if ((start >= a.Start && start <= aLast) || (last >= a.Start && last <= aLast)) return false;
    }
    const AccessibleRangeMapRec& map = AccessibleRangeMap;
    if (map.UsedWords < 2 * static_cast<uint32_t>(AccessibleRangePairs)) return true;
    for (const AccessRangePair& pair : map.Pairs)
        if (pair.First <= start && last <= pair.Last) return true;
    return false;
}

// The size rounded up to a power of two (0 for sizes above 2 GB).
uint64_t PowerOfTwoAtLeast(uint64_t size) {
    uint64_t p = 1;
    while (p < size) p <<= 1;
    return p;
}

void CommitArea(int index, const FlashAreaRec& area) {
    FlashAreaTable.Areas[index] = area;
    FlashSectorLayouts[index].Generic = area.DeviceType == 0 ? 1 : 0;
    ++FlashAreaTable.Count;
}

void PutU32(uint8_t*& p, uint32_t v) {
    StoreLe32(p, v);
    p += 4;
}

}  // namespace

void ClearFlashAreas() {
    FlashAreaTable = FlashAreaTableRec{};
    for (FlashSectorLayoutRec& l : FlashSectorLayouts) l = FlashSectorLayoutRec{};
}

int ParseFlashMem() {
    if (FlashTableSent) return 0;
    int index;
    FlashAreaRec area;
    if (!BeginArea(&index, &area)) return 1;
    const uint32_t end = ParseValue();
    if (ArgParseState.ErrorFlag || end <= area.Start || !Comma()) return 1;
    std::string name;
    const char* p = SkipBlanks();
    for (; *p && *p != ',' && static_cast<unsigned char>(*p) > ' '; ++p)
        if (name.size() < MaxDeviceName) name += static_cast<char>(*p >= 'a' && *p <= 'z' ? *p - 32 : *p);
    ArgParseState.Ptr = p;
    // The built-in layouts first, then the flash device files.
    const BuiltinFlashLayout* device = FindBuiltinFlashLayout(name);
    FlashDeviceRec fileDevice{};
    const bool fromFile = !device && FindFdtDevice(name.c_str(), &fileDevice) == 0;
    uint32_t bus, chip;
    if ((!device && !fromFile) || !Comma() || !ParseWidths(&bus, &chip)) return 1;
    area.Size = end - area.Start + 1;
    // The area lies on the device's blocks, whole 4 KB units per chip, and
    // on a boundary of its own size rounded up to a power of two.
    const uint32_t ratio = bus / chip;
    const uint64_t block = static_cast<uint64_t>(device ? device->BlockSize : fileDevice.BlockSize) * ratio;
    const uint64_t size = static_cast<uint64_t>(end) - area.Start + 1;
    if (!block || area.Start % block || size % (ratio * 4096ull) || area.Start % PowerOfTwoAtLeast(size)) return 1;
    if (!AreaFits(area.Start, end)) return 1;
    area.DeviceType = device ? device->Type : fileDevice.Type;
    area.BusWidth = bus;
    area.ChipWidth = chip;
    if (fromFile) {
        // A device file's groups stand as written, unless its layout is
        // automatic: then the area's size decides the counts.
        if (fileDevice.AutoLayout) ComputeSectorTable(fileDevice.Groups, fileDevice.Type, area.Size, bus, chip);
        FlashSectorLayouts[index] = FlashSectorLayoutRec{};
        for (int n = 0; n < FlashLayoutPairs - 1 && fileDevice.Groups[n][0]; ++n) {
            FlashSectorLayouts[index].Pairs[n][0] = fileDevice.Groups[n][0];
            FlashSectorLayouts[index].Pairs[n][1] = fileDevice.Groups[n][1];
        }
        CommitArea(index, area);
        return 0;
    }
    // The built-in layouts count their open group from the area as a device
    // file's automatic layout does: whole units, the last one rounded up, so
    // that every byte of the area lies in a sector (the buffer clips the last
    // sector to the area).
    uint32_t groups[FlashDeviceGroups + 1][2] = {};
    int count = 0;
    for (const auto& g : device->Groups) {
        if (!g[0]) break;
        groups[count][0] = g[0];
        groups[count][1] = g[1];
        ++count;
    }
    ComputeSectorTable(groups, device->Type, area.Size, bus, chip);
    FlashSectorLayouts[index] = FlashSectorLayoutRec{};
    int n = 0;
    for (int i = 0; i < count && n < FlashLayoutPairs - 1; ++i) {
        if (!groups[i][1]) continue;
        FlashSectorLayouts[index].Pairs[n][0] = groups[i][0];
        FlashSectorLayouts[index].Pairs[n][1] = groups[i][1];
        ++n;
    }
    CommitArea(index, area);
    return 0;
}

int ParseFlashMem2() {
    if (FlashTableSent) return 0;
    int index;
    FlashAreaRec area;
    if (!BeginArea(&index, &area)) return 1;
    area.DeviceType = ParseValue();
    if (ArgParseState.ErrorFlag || !Comma()) return 1;
    FlashSectorLayoutRec& layout = FlashSectorLayouts[index];
    layout = FlashSectorLayoutRec{};
    uint64_t chipSize = 0;
    uint64_t sectors = 0;
    int n = 0;
    // size:count groups, as long as the next argument holds a ":"; each is
    // followed by a "," and more.
    for (;;) {
        const char* p = ArgParseState.Ptr;
        while (*p && *p != ',' && *p != ':') ++p;
        if (*p != ':') break;
        const uint32_t size = ParseValue();
        if (*ArgParseState.Ptr != ':') return 1;
        ++ArgParseState.Ptr;
        const uint32_t count = ParseDecimalValue();
        if (ArgParseState.ErrorFlag || !size || !count || n >= FlashLayoutPairs - 1) return 1;
        layout.Pairs[n][0] = size;
        layout.Pairs[n][1] = count;
        ++n;
        chipSize += static_cast<uint64_t>(size) * count;
        // The sector buffer keeps at most FlashBufSectorMax sectors an area
        // (as a flash device file may name): more is a bad line, not sectors
        // whose writes are dropped.
        sectors += count;
        if (sectors > FlashBufSectorMax) return 1;
        if (!Comma()) return 1;
    }
    uint32_t bus, chip;
    if (!n || !ParseWidths(&bus, &chip)) return 1;
    const uint64_t size = chipSize * (bus / chip);
    if (size == 0 || size - 1 > 0xFFFFFFFFull - area.Start) return 1;
    if (!AreaFits(area.Start, static_cast<uint32_t>(area.Start + (size - 1)))) return 1;
    area.Size = static_cast<uint32_t>(size);
    area.BusWidth = bus;
    area.ChipWidth = chip;
    layout.Pairs[n][0] = layout.Pairs[n][1] = 0;
    CommitArea(index, area);
    return 0;
}

void EncodeFlashAreaTable(uint8_t* out) {
    std::memset(out, 0, FlashAreaTableBytes);
    uint8_t* p = out;
    PutU32(p, FlashAreaTable.Count);
    for (const FlashAreaRec& a : FlashAreaTable.Areas) {
        uint8_t* record = p;
        PutU32(p, a.DeviceType);
        PutU32(p, a.Start);
        PutU32(p, a.Size);
        PutU32(p, a.Reserved);
        PutU32(p, a.ChipWidth);
        PutU32(p, a.BusWidth);
        p = record + 64;
    }
}

void ResetFlashAreas() {
    ClearFlashAreas();
    FlashTableSent = 0;
}
