// The program-information store.
#pragma once
#include <cstdint>

extern uint32_t StoreBlockLimit;
void AllocSymbolTables();
