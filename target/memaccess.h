// Target memory access.
#pragma once
#include <cstdint>

uint8_t ReadTargetByte(uint32_t address);
