// Access breaks (data block 68) and event points (blocks 18 and 19) of the
// simulator: the settings taken from the blocks and their tests against
// executed addresses and data accesses.
//
// An execution match (an IE access break, an execution event point) stops
// the run before the instruction at its address, as an execution break does;
// a data match stops it after the instruction that made the access. Each
// access break has its own cause bit; event points share the event break.
//
// Masks: an address mask names the address bits that take no part in the
// comparison; a data mask names the data bits that do (0: any data).
// Address-space ids are not compared (the simulator has one address space);
// the event sequencer, the section and qualify records and external inputs
// are kept in their blocks but not simulated.
#ifndef DELVARO_PLATFORM_EMULATOR_SIMWATCH_H
#define DELVARO_PLATFORM_EMULATOR_SIMWATCH_H

#include <array>
#include <cstdint>

// Access kinds of a match.
enum : uint8_t { WatchRead = 1, WatchWrite = 2, WatchAccess = 3 };

struct WatchAccessBreak {
    bool exec = false;      // IE
    uint8_t access = 0;     // data kinds (WatchRead...), 0 for none
    uint32_t address = 0;
    uint32_t addressMask = 0;
    uint32_t size = 0;      // 1, 2, 4; 0 any
    uint32_t data = 0;
    uint32_t dataMask = 0;
    bool invertAddress = false;
    bool invertData = false;
};

struct WatchEventPoint {
    bool enabled = false;
    uint32_t address = 0;
    uint16_t compare = 0;   // 0 EQ, 1 LT, 2 GT, 3 ON, 4 NE, 5 GE, 6 LE
    uint32_t addressMask = 0;
    uint8_t access = 0;     // EVA: WatchRead...
    uint32_t data = 0;
    uint32_t dataMask = 0;
    bool dataMismatch = false;
    uint32_t size = 0;      // EVA: 1, 2, 4; 0 any
};

struct SimWatchRec {
    bool execActive = false;  // some execution match is set
    bool dataActive = false;  // some data match is set

    std::array<WatchAccessBreak, 4> breaks;
    uint16_t pairMode[2] = {0, 0};  // ABP1/2, ABP3/4: 0 OR, 1 sequential, 2 AND
    bool pairArmed[2] = {false, false};  // sequential: the first of the pair matched

    std::array<WatchEventPoint, 16> evi;
    std::array<WatchEventPoint, 8> eva;
    uint16_t eviSelect = 0, eviRangeSelect = 0;  // of the break record
    uint16_t evaSelect = 0, evaRangeSelect = 0;
    uint32_t passCount = 0;  // the event break fires at this occurrence (0 or 1: the first)
    uint32_t passSeen = 0;

    uint64_t epoch = 0;  // counts the settings taken (what was worked out from them ages)
};

extern SimWatchRec SimWatch;

// Takes the access breaks from block 68 and the event points from blocks 18
// and 19 (as last set); resets the sequential and pass-count states.
void WatchLoadBlocks(const uint8_t* block68, const uint8_t* block18, const uint8_t* block19);

// Forgets the sequential and pass-count states (a new run begins).
void WatchRestart();
// No access breaks, no event points: the settings of a fresh or initialised unit.
void WatchReset();

// The stop cause of executing the instruction at pc, or 0.
uint32_t WatchExec(uint32_t pc);

// Whether some execution match takes the address pc. Where none does,
// WatchExec(pc) changes nothing and returns 0, so its test can be left out;
// this one changes nothing in any case.
bool WatchExecMayMatch(uint32_t pc);

// The stop cause of a data access that just took place, or 0.
uint32_t WatchData(bool write, uint32_t address, uint32_t value, uint32_t size);

#endif
