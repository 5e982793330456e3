// The DWARF 1 reader over ".debug", ".line", ".debug_srcinfo" and
// ".debug_sfnames" taken from the input; the selector chooses the tool-chain
// kind (the variants read differently).
#include "core/startup.h"
#include "fuzzinput.h"
#include "proginfo/dwarf1.h"
#include "proginfo/scopes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static constexpr uint16_t Kinds[] = {ToolchainG, ToolchainCW, ToolchainC, ToolchainNoAnalysis};
    const fuzzinput::Parts parts(data, size, 4);
    const fuzzinput::FreshStore store;
    ToolchainKind = Kinds[parts.Selector % 4];
    FullModulePaths = (parts.Selector >> 2) & 1;
    ProgramCodeRange = {0, 0};
    Dwarf1SectionsRec s{};
    s.Debug = parts.Part<Dwarf2Section>(0);
    s.Line = parts.Part<Dwarf2Section>(1);
    s.SrcInfo = parts.Part<Dwarf2Section>(2);
    s.Sfnames = parts.Part<Dwarf2Section>(3);
    ReadDwarf1InfoFrom(s);
    ReadDwarf1SrcInfoFrom(s);
    return 0;
}
