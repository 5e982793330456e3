// The bracket of the target layer's window-line builders: console output
// captured into the window's line buffer, under a local abort point, so that
// an abandoned build ends the line instead of unwinding the window.
#pragma once
#include "base/coroutine.h"
#include "base/output.h"

template <class F>
void CaptureWindowLine(char* buffer, F&& body) {
    buffer[0] = 0;
    BeginCapture(buffer);
    // An abandoned build comes back to this point once: it then ends.
    bool started = false;
    PushAbortPoint();
    SetAbortPoint([&] {
        if (started) return;
        started = true;
        body();
    });
    PopAbortPoint();
    const int n = EndCapture();
    buffer[n < CaptureLimit ? n : CaptureLimit] = 0;
}
