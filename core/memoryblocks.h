// Memory blocks of the core. A failed allocation shows "WINDOWS ERROR Memory
// full" in the error box and gives null.
#pragma once
#include <cstddef>
#include <cstdint>

void* AllocGlobal(uint32_t size);
// AllocGlobal for a large block that fills slowly: its pages are made present
// by MakePresent, piece by piece as it fills, or come one fault at a time.
void* AllocGlobalUnfilled(uint32_t size);
void MakePresent(void* start, size_t length);
void FreeGlobal(void* block);
