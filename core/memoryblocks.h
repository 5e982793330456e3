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
// Gives the memory of [start, start + length) back to the system: the bytes
// read as zero afterwards and take memory again only as they are written.
void GiveBackZeroed(void* start, size_t length);
void FreeGlobal(void* block);
