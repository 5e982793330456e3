// The dialogs the engine runs, through the host's hooks (base/hosthooks.h).
// A host that has no such dialog (a terminal) gets the status
// "現在使用できないコマンドです" and the answer cancel, never a silent nothing.
#pragma once
#include <cstdint>

#include "base/hosthooks.h"

int RunHostOptionDialog(void* parent, uint16_t resource, uint32_t count, OptionItem* table, SettingsProc proc);
int RunHostRegisterDialog(int row, const char* label);
