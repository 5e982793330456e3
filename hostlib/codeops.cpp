/*
 * Gives the code windows a narrow way to the engine's code view: saving and restoring its place,
 * testing an address and fetching the module dialog's names.
 */
#include "hostlib/codeops.h"

#include "core/codeview.h"
#include "core/startup.h"
#include "hostlib/enginereads.h"
#include "proginfo/modules.h"
#include "proginfo/symbols.h"
#include "proginfo/symstore.h"
#include "proginfo/scopes.h"

CodeViewPlace::CodeViewPlace() : Rec(std::make_unique<CodeViewSaveRec>()) {}
// Defined here because the header only forward-declares CodeViewSaveRec, and unique_ptr needs the
// complete type to delete it.
CodeViewPlace::~CodeViewPlace() = default;

bool CodeViewPlace::Kept() const { return Rec->Valid != 0; }
void CodeViewPlace::Forget() { Rec->Valid = 0; }
void CodeViewPlace::Keep() { SaveRestoreCodeView(Rec.get(), 0); }
void CodeViewPlace::Restore() { SaveRestoreCodeView(Rec.get(), 1); }

bool InFixedCodeRange(uint32_t address, uint32_t start, uint32_t length) {
    return AddressInRange(address, start, length);
}

std::vector<std::string> ModuleDialogNames(uint32_t count) {
    std::vector<std::string> names;
    const uint32_t* numbers = ModuleDialogList();
    for (uint32_t i = 0; i < count && numbers; ++i) {
        char name[256] = {};
        // Without a record the buffer stays zeroed, and an empty name still fills slot i.
        if (ModuleEntry* m = ModuleRecord(numbers[i])) FetchName(m->Name, name, sizeof name);
        names.emplace_back(ModulePathsShownFull() ? PathFileName(name) : name);
    }
    return names;
}
