// The flash writer.
#include "platform/emulator/simflash.h"

#include <algorithm>

#include "platform/emulator/hvx.h"
#include "platform/emulator/simbytes.h"
#include "platform/emulator/simmemory.h"
#include "platform/emulator/simunit.h"

SimFlashRec SimFlash;

namespace {

constexpr uint32_t AreaRecords = 16;
constexpr uint32_t AreaRecordSize = 64;
constexpr uint32_t MaxProgramBytes = 1024;
constexpr uint32_t LayoutUnit = 64 * 1024;


// The width factor of the sector sizes, as the debugger's flash buffer
// applies it.
uint32_t WidthFactor(const FlashAreaRec& a) {
    if (a.busWidth == 4 && a.chipWidth == 1) return 4;
    if ((a.busWidth == 4 && a.chipWidth == 2) || (a.busWidth == 2 && a.chipWidth == 1)) return 2;
    return 1;
}

const FlashAreaRec* AreaHolding(uint32_t address, uint32_t count) {
    for (const FlashAreaRec& a : SimFlash.areas)
        if (address >= a.start && static_cast<uint64_t>(address) - a.start + count <= a.size) return &a;
    return nullptr;
}

}  // namespace

void FlashReset() {
    SimFlash = SimFlashRec{};
    MemSetFlashAreas({});
}

void FlashSetAreas(const uint8_t* block, uint32_t size) {
    SimFlash.areas.clear();
    SimFlash.pending = false;
    SimFlash.status = FlashDone;
    const uint32_t count = size >= 4 ? std::min(SimGet32(block), AreaRecords) : 0;
    std::vector<SimHole> ranges;
    for (uint32_t i = 0; i < count && 4 + (i + 1) * AreaRecordSize <= size; ++i) {
        const uint8_t* r = block + 4 + i * AreaRecordSize;
        const FlashAreaRec a{SimGet32(r), SimGet32(r + 4), SimGet32(r + 8), SimGet32(r + 16), SimGet32(r + 20)};
        // An empty area, or one that runs past the end of the address space,
        // is not taken.
        if (a.size == 0 || static_cast<uint64_t>(a.start) + a.size > 0x100000000ull) continue;
        SimFlash.areas.push_back(a);
        ranges.push_back({a.start, a.start + (a.size - 1)});
    }
    MemSetFlashAreas(ranges);
}

void FlashSectorOf(const FlashAreaRec& area, uint32_t address, uint32_t& start, uint32_t& size) {
    uint32_t sector = SimUnit.flashSectorSize ? SimUnit.flashSectorSize : LayoutUnit * WidthFactor(area);
    sector = std::min(sector, area.size);
    const uint32_t index = (address - area.start) / sector;
    start = area.start + index * sector;
    size = std::min<uint64_t>(sector, static_cast<uint64_t>(area.start) + area.size - start);
}

int32_t FlashProgram(const uint8_t* block, uint32_t size) {
    const uint32_t count = SimGet32(block);
    const uint32_t address = SimGet32(block + 8);
    if (count > MaxProgramBytes || size < 12 + count) return HVX_E_PARAM;
    if (count == 0) return HVX_OK;
    if (!AreaHolding(address, count)) return HVX_E_PARAM;
    if (SimUnit.faultFlashDevice) {
        SimFlash.status = FlashFailed;
        return HVX_E_FLASHDEV;
    }
    // Programming can only clear bits: the new cell is the old one AND the
    // data, so bytes written twice without an erase in between show it.
    std::vector<uint8_t> cells(count);
    MemReadRaw(address, cells.data(), count);
    for (uint32_t i = 0; i < count; ++i) cells[i] &= block[12 + i];
    MemWriteRaw(address, cells.data(), count);
    SimFlash.status = FlashDone;
    return HVX_OK;
}

void FlashStartErase(const uint8_t* block) {
    const bool sector = SimGet32(block) == 1;
    const uint32_t sectorSize = SimGet32(block + 4);
    const uint32_t address = SimGet32(block + 8);
    SimFlash.pending = false;
    const FlashAreaRec* area = AreaHolding(address, 1);
    if (!area || SimUnit.faultFlashDevice) {
        SimFlash.status = FlashFailed;
        return;
    }
    if (sector && sectorSize != 0) {
        // The debugger names the sector by its start and size in its own
        // layout; exactly that much is erased, never past the area.
        SimFlash.pendingStart = address;
        SimFlash.pendingCount =
            static_cast<uint32_t>(std::min<uint64_t>(sectorSize, static_cast<uint64_t>(area->start) + area->size - address));
    } else if (sector) {
        FlashSectorOf(*area, address, SimFlash.pendingStart, SimFlash.pendingCount);
    } else {
        SimFlash.pendingStart = area->start;
        SimFlash.pendingCount = area->size;
    }
    SimFlash.pending = true;
    SimFlash.pollsLeft = SimUnit.flashBusyPolls;
    SimFlash.status = FlashBusy;
}

uint32_t FlashPollStatus() {
    if (SimFlash.pending) {
        if (SimFlash.pollsLeft > 0) {
            --SimFlash.pollsLeft;
            return FlashBusy;
        }
        MemEraseFlash(SimFlash.pendingStart, SimFlash.pendingCount);
        SimFlash.pending = false;
        SimFlash.status = FlashDone;
    }
    return SimFlash.status;
}

void FlashAbort() {
    SimFlash.pending = false;
    SimFlash.status = FlashDone;
}
