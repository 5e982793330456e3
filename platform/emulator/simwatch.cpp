// Access breaks and event points.
#include "platform/emulator/simwatch.h"

#include "platform/emulator/hvx.h"
#include "platform/emulator/simbytes.h"
#include "platform/emulator/simlazy.h"

// Turns the raw bytes of the access break and event point blocks into match settings and tests
// executed addresses and data accesses against them. WatchLoadBlocks decodes the settings into
// SimWatch, and WatchExec and WatchData then work in the same two stages: the four access breaks
// go through Resolve, and only if none fires are the event points tried and counted by
// EventOccurred. Both share the armed flags and the pass count in SimWatch, so an execution match
// can arm a pair that a data access later completes. Loading and resetting settle the waiting runs
// first and advance the epoch.
SimWatchRec SimWatch;

namespace {


// Access sizes as the blocks write them: 1, 2, 4, or 65535 (and 0) for any.
uint32_t SizeOf(uint16_t field) { return field == 1 || field == 2 || field == 4 ? field : 0; }

// XOR leaves the differing bits and the mask drops those that don't count: with wanted 0x1000 and
// ignoredBits 0xFF, address 0x10A4 differs by 0xA4 and matches, while 0x1100 does not.
bool AddressMatches(uint32_t address, uint32_t wanted, uint32_t ignoredBits) {
    return ((address ^ wanted) & ~ignoredBits) == 0;
}

// The mask works the other way round from the address mask: comparedBits 0 makes every value
// match.
bool DataMatches(uint32_t value, uint32_t wanted, uint32_t comparedBits) {
    return ((value ^ wanted) & comparedBits) == 0;
}

// The address comparisons of the event points. The names read as the
// point's address against the executed or accessed one: LT means the point
// lies below it.
bool CompareAddress(const WatchEventPoint& p, uint32_t address) {
    // Only the equal and not-equal cases use addressMask; the others compare the whole address. An
    // unknown code never matches.
    switch (p.compare) {
    case 0: return AddressMatches(address, p.address, p.addressMask);
    case 1: return address > p.address;
    case 2: return address < p.address;
    case 3: return (address & p.address) == p.address;  // the point's bits are on
    case 4: return !AddressMatches(address, p.address, p.addressMask);
    case 5: return address <= p.address;
    case 6: return address >= p.address;
    default: return false;
    }
}

bool AccessFits(uint8_t wanted, bool write) { return (wanted & (write ? WatchWrite : WatchRead)) != 0; }

// A break without data kinds, unused or for execution, fails the first test. The address is the
// one the access starts at and the size must be equal, so a word access that merely covers a
// watched byte does not match.
bool BreakMatchesData(const WatchAccessBreak& b, bool write, uint32_t address, uint32_t value, uint32_t size) {
    if (!AccessFits(b.access, write)) return false;
    if (b.size && b.size != size) return false;
    if (AddressMatches(address, b.address, b.addressMask) == b.invertAddress) return false;
    // With dataMask 0 the comparison always holds, so an inverted data condition then never
    // matches.
    return DataMatches(value, b.data, b.dataMask) != b.invertData;
}

// Combines the matches of one access with the pair modes; returns the
// cause bit of the break that fires.
uint32_t Resolve(const bool match[4]) {
    uint32_t cause = 0;
    // The loop ends at the first pair that fires, so an access that fires pair 0 neither arms nor
    // fires pair 1.
    for (int pair = 0; pair < 2 && !cause; ++pair) {
        const int a = 2 * pair, b = a + 1;
        switch (SimWatch.pairMode[pair]) {
        case 1:  // the second fires only once the first has matched
            // The armed state is tested before it is set, so one access that matches both breaks
            // only arms an unarmed pair; a later match of the second fires it and disarms it.
            if (SimWatch.pairArmed[pair] && match[b]) {
                cause = HVX_BS_ACCESS_BREAK1 << b;
                SimWatch.pairArmed[pair] = false;
            } else if (match[a]) {
                SimWatch.pairArmed[pair] = true;
            }
            break;
        case 2:
            // Both breaks must match the same access; the first one's cause bit stands for the
            // pair.
            if (match[a] && match[b]) cause = HVX_BS_ACCESS_BREAK1 << a;
            break;
        default:
            if (match[a]) cause = HVX_BS_ACCESS_BREAK1 << a;
            else if (match[b]) cause = HVX_BS_ACCESS_BREAK1 << b;
            break;
        }
    }
    return cause;
}

// Counts an event occurrence against the pass count; the count starts
// again once the break fires.
uint32_t EventOccurred() {
    // With passCount 3, occurrences one and two return 0 and the third resets the count and fires.
    // With 0 or 1 the first occurrence fires.
    if (++SimWatch.passSeen < SimWatch.passCount) return 0;
    SimWatch.passSeen = 0;
    return HVX_BS_EVENT_BREAK;
}

// Returns at the first hit, so several points matching one access count as one occurrence. The
// what pointer must be of the type that the two callbacks cast it back to.
template <std::size_t N>
bool AnyEvent(const std::array<WatchEventPoint, N>& points, uint16_t select, uint16_t rangeSelect,
              bool (*matches)(const WatchEventPoint&, void*), bool (*inRange)(const WatchEventPoint&,
                                                                                const WatchEventPoint&, void*),
              void* what) {
    if (!(select | rangeSelect)) return false;
    for (std::size_t i = 0; i < N && i < 16; ++i)
        if ((select >> i & 1) && points[i].enabled && matches(points[i], what)) return true;
    // Range bit i pairs points 2i and 2i + 1 as inclusive bounds: bit 1 takes points 2 and 3. Only
    // the lower point's enabled flag counts.
    for (std::size_t i = 0; 2 * i + 1 < N && i < 16; ++i)
        if ((rangeSelect >> i & 1) && points[2 * i].enabled && inRange(points[2 * i], points[2 * i + 1], what))
            return true;
    return false;
}

struct DataAccess {
    bool write;
    uint32_t address, value, size;
};

bool EviMatches(const WatchEventPoint& p, void* what) { return CompareAddress(p, *static_cast<uint32_t*>(what)); }

bool EviInRange(const WatchEventPoint& low, const WatchEventPoint& high, void* what) {
    const uint32_t pc = *static_cast<uint32_t*>(what);
    return pc >= low.address && pc <= high.address;
}

// An access field of 0 stands for reads and writes alike, unlike in an access break, where it
// means no data match.
bool EvaFits(const WatchEventPoint& p, const DataAccess& a) {
    if (!AccessFits(p.access ? p.access : static_cast<uint8_t>(WatchAccess), a.write)) return false;
    if (p.size && p.size != a.size) return false;
    return DataMatches(a.value, p.data, p.dataMask) != p.dataMismatch;
}

bool EvaMatches(const WatchEventPoint& p, void* what) {
    const auto& a = *static_cast<DataAccess*>(what);
    return EvaFits(p, a) && CompareAddress(p, a.address);
}

// Kind, size and data conditions come from the lower point; the upper one gives only its address.
bool EvaInRange(const WatchEventPoint& low, const WatchEventPoint& high, void* what) {
    const auto& a = *static_cast<DataAccess*>(what);
    return EvaFits(low, a) && a.address >= low.address && a.address <= high.address;
}

}  // namespace

void WatchLoadBlocks(const uint8_t* b68, const uint8_t* b18, const uint8_t* b19) {
    LazySettle();  // the runs waiting for their trace ran without these watches
    SimWatchRec& w = SimWatch;
    w.pairMode[0] = SimGet16(b68 + 0);
    w.pairMode[1] = SimGet16(b68 + 2);
    bool exec = false, data = false;
    for (int i = 0; i < 4; ++i) {
        // The break records are 24 bytes each from byte 48, so the third starts at 96.
        const uint8_t* r = b68 + 48 + 24 * i;
        WatchAccessBreak& b = w.breaks[i];
        const uint16_t kind = SimGet16(r);
        b.exec = kind == 1;
        b.access = kind == 2 ? WatchRead : kind == 3 ? WatchWrite : kind == 4 ? WatchAccess : 0;
        b.address = SimGet32(r + 4);
        b.addressMask = SimGet32(r + 8);
        b.size = SizeOf(SimGet16(r + 12));
        b.data = SimGet32(r + 14);
        b.dataMask = SimGet32(r + 18);
        const uint16_t invert = SimGet16(r + 22);
        b.invertAddress = (invert & 1) != 0;
        b.invertData = (invert & 2) != 0;
        exec |= b.exec;
        data |= b.access != 0;
    }

    // The two kinds of point share a 34-byte stride and the first fields but differ from byte 10
    // on: byte 12 holds data for an access point and the address mask for an execution point. An
    // access point's addressMask therefore stays 0.
    auto point = [](const uint8_t* r, bool access) {
        WatchEventPoint p;
        p.enabled = SimGet16(r) != 0;
        p.address = SimGet32(r + 2);
        p.compare = SimGet16(r + 8);
        if (access) {
            p.access = static_cast<uint8_t>(SimGet16(r + 10) & 3);
            p.data = SimGet32(r + 12);
            p.dataMask = SimGet32(r + 16);
            p.dataMismatch = SimGet16(r + 20) != 0;
            p.size = SizeOf(SimGet16(r + 22));
        } else {
            p.addressMask = SimGet32(r + 12);
        }
        return p;
    };
    for (int i = 0; i < 16; ++i) w.evi[i] = point(b18 + 34 * i, false);
    // The access points follow the 16 execution points: 16 * 34 = 544.
    for (int i = 0; i < 8; ++i) w.eva[i] = point(b18 + 544 + 34 * i, true);
    w.eviSelect = SimGet16(b19 + 0);
    w.eviRangeSelect = SimGet16(b19 + 2);
    w.evaSelect = SimGet16(b19 + 4);
    w.evaRangeSelect = SimGet16(b19 + 6);
    w.passCount = SimGet16(b19 + 324);
    // Selection alone sets the flag, even if the selected points are disabled.
    exec |= (w.eviSelect | w.eviRangeSelect) != 0;
    data |= (w.evaSelect | w.evaRangeSelect) != 0;
    w.execActive = exec;
    w.dataActive = data;
    ++w.epoch;
    WatchRestart();
}

void WatchReset() {
    LazySettle();
    // The epoch must survive the wipe below: a count starting again from 0 could repeat a value
    // under which older results were worked out.
    const uint64_t epoch = SimWatch.epoch;
    SimWatch = SimWatchRec{};
    SimWatch.epoch = epoch + 1;   // what was worked out from the old settings ages
}

// Clears progress only; settings and epoch stay, so what was worked out from them remains valid.
void WatchRestart() {
    SimWatch.pairArmed[0] = SimWatch.pairArmed[1] = false;
    SimWatch.passSeen = 0;
}

namespace {

bool BreakMatchesExec(const WatchAccessBreak& b, uint32_t pc) {
    return b.exec && AddressMatches(pc, b.address, b.addressMask) != b.invertAddress;
}

bool AnyExecEvent(uint32_t pc) {
    return AnyEvent(SimWatch.evi, SimWatch.eviSelect, SimWatch.eviRangeSelect, EviMatches, EviInRange, &pc);
}

}  // namespace

uint32_t WatchExec(uint32_t pc) {
    bool match[4];
    for (int i = 0; i < 4; ++i) match[i] = BreakMatchesExec(SimWatch.breaks[i], pc);
    if (const uint32_t cause = Resolve(match)) return cause;
    if (AnyExecEvent(pc)) return EventOccurred();
    return 0;
}

// Bypasses Resolve and EventOccurred, which change state. It must also report matches that would
// not stop the run, since they may arm a pair or advance the pass count.
bool WatchExecMayMatch(uint32_t pc) {
    for (const WatchAccessBreak& b : SimWatch.breaks)
        if (BreakMatchesExec(b, pc)) return true;
    return AnyExecEvent(pc);
}

uint32_t WatchData(bool write, uint32_t address, uint32_t value, uint32_t size) {
    bool match[4];
    for (int i = 0; i < 4; ++i) match[i] = BreakMatchesData(SimWatch.breaks[i], write, address, value, size);
    // When an access break fires, the event points are not looked at and the pass count does not
    // advance for this access.
    if (const uint32_t cause = Resolve(match)) return cause;
    DataAccess a{write, address, value, size};
    if (AnyEvent(SimWatch.eva, SimWatch.evaSelect, SimWatch.evaRangeSelect, EvaMatches, EvaInRange, &a))
        return EventOccurred();
    return 0;
}
