// The ".vdebug" and ".vline" reader over ".vdebug", ".vdbstrtab" and
// ".vline" taken from the input.
#include "fuzzinput.h"
#include "proginfo/scopes.h"
#include "proginfo/vdebug.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzzinput::Parts parts(data, size, 3);
    const fuzzinput::FreshStore store;
    ProgramCodeRange = {0, 0};
    const VDebugSectionsRec s{parts.Part<Dwarf2Section>(0), parts.Part<Dwarf2Section>(1),
                              parts.Part<Dwarf2Section>(2)};
    if (ReadVDebugInfoFrom(s) == 0) ReadVLineSectionFrom(s);
    return 0;
}
