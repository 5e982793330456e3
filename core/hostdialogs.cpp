/*
 * Forwards each dialog call unchanged to the host's hook and returns its answer; the hook is
 * tested first because calling a null pointer is undefined.
 */
#include "core/hostdialogs.h"

#include "base/hosthooks.h"
#include "base/report.h"

namespace {
// The 0 returned here is the cancel answer.
int DialogMissing() {
    SetStatusMessage(StsCommandUnavailable, StatusString);
    return 0;
}
}  // namespace

int RunHostOptionDialog(void* parent, uint16_t resource, uint32_t count, OptionItem* table, SettingsProc proc) {
    if (!HostHooks.RunOptionDialog) return DialogMissing();
    return HostHooks.RunOptionDialog(parent, resource, count, table, proc);
}

int RunHostRegisterDialog(int row, const char* label) {
    if (!HostHooks.RunRegisterDialog) return DialogMissing();
    return HostHooks.RunRegisterDialog(row, label);
}
