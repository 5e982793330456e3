// The ELF loader and then what the user does with what it read: the input is
// loaded (symbols only) by the L command of a core on the simulated target,
// every global is shown with ? (a page pause answered with ESC), and every
// type's size, name and members are walked, so that a damaged type (a
// structure holding itself, a loop of aliases, an array of itself) is fuzzed
// through the display and the type walks, not only through the reader. The
// first byte chooses the tool-chain kind (the file gets the ELF mark's 0x7F).
#include <unistd.h>

#include <string>
#include <vector>

#include "base/output.h"
#include "core/guiprotocol.h"
#include "core/startup.h"
#include "fuzzinput.h"
#include "hostlib/corehost.h"
#include "proginfo/symbols.h"
#include "proginfo/symstore.h"
#include "proginfo/types.h"

namespace {

constexpr uint32_t ShownGlobals = 64;
constexpr uint32_t WalkedTypes = 4096;

// The line goes in as type-ahead text, as a host hands over a line it
// already has: the line editor draws it once, not once for every byte.
void Command(const std::string& line) {
    const std::string typed = line + "\r";
    QueueCommandText(typed.c_str(), 1);
    HostRunCore();
    for (int i = 0; i < 4 && PagePauseWaiting && CoreWaitsForInput(); ++i) HostTypeChar(27);
}

void WalkTypes() {
    const uint32_t count = SymbolStore.TypeCount < WalkedTypes ? SymbolStore.TypeCount : WalkedTypes;
    for (uint32_t type = FirstTypeNumber; type < FirstTypeNumber + count; ++type) {
        (void)TypeSize(type);
        (void)ElementType(type);
        (void)TypesCompatible(type, type, 0);
        TypeMemberWalk walk;
        if (!BeginMembers(type, walk)) continue;
        TypeMember m;
        for (int i = 0; i < 256 && NextMember(walk, m); ++i) (void)MemberTypeOf(m.Type, type);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static constexpr uint16_t Kinds[] = {ToolchainG, ToolchainN, ToolchainC, ToolchainCW};
    static const bool started = [] {
        if (chdir(fuzzinput::WorkDirectory().c_str()) != 0) return false;
        HostStartCore("-XG");
        return CoreWaitsForInput();
    }();
    if (!started) __builtin_trap();
    ToolchainKind = Kinds[size ? data[0] % 4 : 0];
    // The file as the L command sees it: with the ELF mark's first byte.
    std::vector<uint8_t> file(data, data + size);
    if (size) file[0] = 0x7F;
    const std::string path = fuzzinput::WriteInputFile("input.elf", file.data(), size);
    CoreHost.MessageBoxes.clear();
    CoreHost.CommandOutput.clear();
    Command("LS " + path);
    WalkTypes();
    const uint32_t globals = SymbolTable.Count < ShownGlobals ? SymbolTable.Count : ShownGlobals;
    for (uint32_t n = 0; n < globals; ++n) {
        const SymbolEntry* s = GlobalSymbolRecord(n);
        char name[256];
        if (!s || s->Value == RemovedValue || !FetchName(s->Name, name, sizeof name)) continue;
        // A C variable's symbol carries a leading "_" that ? does not take.
        Command(std::string("? ") + (name[0] == '_' ? name + 1 : name));
    }
    return 0;
}
