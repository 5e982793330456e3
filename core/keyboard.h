// The keyboard of the core: key events from the user-interface side, key maps,
// key script and key log files.
#pragma once
#include <cstdint>

struct KeyFileStateRec {
    char Name[260];
    int32_t LogHandle;      // key log: 0 off, else the open file
    int32_t ScriptHandle;   // key script: 0 off, else the open file
    uint16_t LogOn, ScriptOn;
};
extern KeyFileStateRec KeyFiles;

// Waits for the next key and returns its character, or 0 for a key without one.
int GetKey();
// Checks for a key without waiting; returns its character or 0.
int PollKey();
// Posts the label set of the function-key guide.
void PostKeyLabels();
// Ctrl-letter key map changes of the -TMIRO option.
void SetCtrlKeyAction(int letter, int action);
