// The state file: command history, function-key strings and DEF text.
#pragma once

void LoadStateFile();
void SaveStateFile();
