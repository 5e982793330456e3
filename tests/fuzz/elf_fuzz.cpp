// The ELF loader over the input as an object file, symbols only (nothing is
// written to a target); the first byte, which the loader does not look at,
// chooses the tool-chain kind.
#include "core/startup.h"
#include "fuzzinput.h"
#include "proginfo/elfloader.h"
#include "proginfo/loader.h"
#include "proginfo/scopes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static constexpr uint16_t Kinds[] = {ToolchainG, ToolchainN, ToolchainC, ToolchainCW};
    const fuzzinput::FreshStore store;
    ToolchainKind = Kinds[size ? data[0] % 4 : 0];
    LoadMode = LoadModeSymbolsOnly;
    ProgramCodeRange = {0, 0};
    const std::string path = fuzzinput::WriteInputFile("input.elf", data, size);
    LoadElfFile(path.c_str(), ElfReadSymbols);
    return 0;
}
