#include "target/tracedisplay.h"

// The history window's lines come with the trace display.
void HistoryLinePutc(int) {}
