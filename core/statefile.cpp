#include "core/statefile.h"

// The history ring and the symbol store the state file keeps come later.
void LoadStateFile() {}
void SaveStateFile() {}
