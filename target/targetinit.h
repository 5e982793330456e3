// Target initialisation from the configuration file.
#pragma once

// flag 0 at start-up, 1 when the target is re-initialised after a hang.
void InitTarget(int flag);

#include <cstdint>

// The address ranges of the configuration file that may be accessed: at most
// 20 inclusive pairs, a 0, 0 pair ending the list. Reading the configuration
// file fills it; until then it is empty.
constexpr int AccessibleRangePairs = 20;
struct AccessRangePair {
    uint32_t First, Last;
};
struct AccessibleRangeMapRec {
    AccessRangePair Pairs[AccessibleRangePairs];
    uint32_t UsedWords;   // two per pair in use
};
extern AccessibleRangeMapRec AccessibleRangeMap;
