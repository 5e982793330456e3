// The emulator call layer: one wrapper per library function.
#pragma once

// The emulator unit's version text, as queried when the connection opened.
const char* EmulatorVersionText();
// The emulator unit's status text (the last library error or break cause).
const char* EmulatorStatusText();
void TgtReset();
// Frees the host-side flash buffers of all areas.
void FreeFlashBuffers();
