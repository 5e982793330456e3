#include "hostlib/screenops.h"

#include "core/textscreen.h"

bool StartsDoubleByteChar(int b) { return IsLeadByte(b); }
