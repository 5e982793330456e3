// The DWARF 2 reader over ".debug_info", ".debug_abbrev", ".debug_loc",
// ".debug_line" and ".debug_str" taken from the input; the selector chooses
// the tool-chain kind. The location lists' part is ".debug_ranges" too: both
// are lists of address pairs, and the seeds keep their five parts.
#include "core/startup.h"
#include "fuzzinput.h"
#include "proginfo/dwarf2.h"
#include "proginfo/scopes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static constexpr uint16_t Kinds[] = {ToolchainG, ToolchainC, ToolchainCW, ToolchainNoAnalysis};
    const fuzzinput::Parts parts(data, size, 5);
    const fuzzinput::FreshStore store;
    ToolchainKind = Kinds[parts.Selector % 4];
    FullModulePaths = (parts.Selector >> 2) & 1;
    ProgramCodeRange = {0, 0};
    const Dwarf2SectionsRec s{parts.Part<Dwarf2Section>(0), parts.Part<Dwarf2Section>(1),
                              parts.Part<Dwarf2Section>(2), parts.Part<Dwarf2Section>(3),
                              parts.Part<Dwarf2Section>(4), parts.Part<Dwarf2Section>(2)};
    ReadDwarf2InfoFrom(s);
    ReadDwarf2LinesFrom(s);
    return 0;
}
