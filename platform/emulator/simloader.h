// Loading program images straight into simulated memory, as a probe's own
// download would: the loadable segments of an ELF file, or a raw binary at
// an address. The ELF file's symbols are kept for the simulator's "sym"
// command.
#ifndef DELVARO_PLATFORM_EMULATOR_SIMLOADER_H
#define DELVARO_PLATFORM_EMULATOR_SIMLOADER_H

#include <cstdint>
#include <map>
#include <string>

struct SimLoadResult {
    bool ok = false;
    std::string message;     // the reply text, or what went wrong
    uint32_t entry = 0;
    uint32_t bytes = 0;
};

struct SimLoaderRec {
    std::map<std::string, uint32_t> symbols;  // of the last ELF file loaded
};

extern SimLoaderRec SimLoader;

// Loads a file: an ELF file when it starts with the ELF magic, else raw
// bytes at address.
SimLoadResult LoadImageFile(const std::string& path, uint32_t address);

#endif
