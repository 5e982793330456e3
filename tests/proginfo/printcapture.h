// The console text that a piece of code prints, captured for a test.
#pragma once
#include <functional>
#include <string>

#include "base/output.h"

inline std::string Printed(const std::function<void()>& f) {
    char buffer[CaptureLimit + 1] = {};
    BeginCapture(buffer);
    f();
    int n = EndCapture();
    return std::string(buffer, n);
}
