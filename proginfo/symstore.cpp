#include "proginfo/symstore.h"

// The paged store comes with the program-information subsystem.
uint32_t StoreBlockLimit = 4;
void AllocSymbolTables() {}
