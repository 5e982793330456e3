// The console input helpers of the core: the next input character (a key, or
// a byte of the "<" command file), the break-key check of long commands and
// the page pause of long output.
#pragma once

int GetInputChar();
int ReadInputChar();
int CheckBreakKey();
// The page pause; 1 when the user broke off (Ctrl-C or ESC). PagePauseWaiting
// (base/output.h) is 1 while it waits for its key.
int PauseOutput();
