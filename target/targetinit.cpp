#include "target/targetinit.h"

// The configuration file and the emulator connection come with the target layer.
void InitTarget(int) {}

AccessibleRangeMapRec AccessibleRangeMap = {};
