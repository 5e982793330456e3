// The restricted formatter of the I/O definitions: a field value printed
// through the put format of a definition file. The format is outside input,
// so it never reaches the C library's printf family: only one integer
// conversion (flags "-+ #0", a width, a precision, an optional "h" or "l",
// and one of d i u x X o c) takes the value; "%%" prints one "%"; any other
// "%" sequence, and any conversion after the first, prints literally.
#pragma once
#include <cstdint>
#include <string>

// Widths and precisions above this are cut to it.
constexpr int IoFormatMaxWidth = 64;

std::string IoDefFormatValue(const char* format, uint32_t value);
