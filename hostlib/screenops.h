// What the windows that show text ask of the engine's text screen beside its
// named reads (enginereads.h): how the code page 932 text they show splits
// into characters. The cells' width and attributes are the protocol's
// (core/guiprotocol.h).
#pragma once

// Byte `b` starts a two-byte character: a lead byte of code page 932 while
// the debugger shows its texts in Japanese (never in English).
bool StartsDoubleByteChar(int b);
