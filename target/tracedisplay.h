// Trace display: formatting trace frames for the history window.
#pragma once

// Receives the characters of a history line while history capture is on.
void HistoryLinePutc(int c);
