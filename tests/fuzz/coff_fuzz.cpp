// The COFF loader over the input as an object file, symbols only (nothing
// is written to a target). A file that begins as ELF goes on to the ELF
// loader, as it does in a load.
#include "core/startup.h"
#include "fuzzinput.h"
#include "proginfo/coffloader.h"
#include "proginfo/loader.h"
#include "proginfo/scopes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzzinput::FreshStore store;
    ToolchainKind = ToolchainNoAnalysis;
    LoadMode = LoadModeSymbolsOnly;
    ProgramCodeRange = {0, 0};
    const std::string path = fuzzinput::WriteInputFile("input.out", data, size);
    LoadCoffFile(path.c_str(), 1);
    return 0;
}
