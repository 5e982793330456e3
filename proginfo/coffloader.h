// The COFF loader: the loader of every tool-chain kind but 3. A file that
// turns out to be ELF (0x7F and "ELF" in its first four bytes) goes on to the
// ELF loader with its handles open.
#pragma once
#include <cstdint>

// flags bit 0: read symbols. Returns a LoadResult (proginfo/loader.h).
int LoadCoffFile(const char* name, uint16_t flags);
