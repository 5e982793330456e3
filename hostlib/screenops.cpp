/*
 * Answers whether a byte leads a pair by asking IsLeadByte.
 */
#include "hostlib/screenops.h"

#include "base/textscreen.h"

bool StartsDoubleByteChar(int b) { return IsLeadByte(b); }
