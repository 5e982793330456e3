#include "target/memaccess.h"

// Target memory is reached through the emulator, which comes later.
uint8_t ReadTargetByte(uint32_t) { return 0; }
