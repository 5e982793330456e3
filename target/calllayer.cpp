#include "target/calllayer.h"

// The emulator connection is opened by the target layer, which comes later.
const char* EmulatorVersionText() { return ""; }
const char* EmulatorStatusText() { return ""; }
void TgtReset() {}
void FreeFlashBuffers() {}
