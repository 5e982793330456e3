/*
 * Turns one 32-bit value into text through a format string without handing the format to printf.
 * IoDefFormatValue walks the format and copies plain characters; at a "%" it has ParseConversion
 * read the sequence into a Conversion, from which Convert builds the padded text. A sequence that
 * is not understood comes back with kind 0 and is copied as it stands. No state outlasts a call.
 */
#include "iodef/ioformat.h"

#include <charconv>
#include <cstring>

namespace {

// Filled by ParseConversion; end is set only together with a nonzero kind, so test kind before
// using it.
struct Conversion {
    bool left = false, plus = false, space = false, alternate = false, zero = false;
    int width = 0;
    int precision = -1;   // -1: none given
    char length = 0;      // 'h', 'l' or 0
    char kind = 0;
    size_t end = 0;       // index after the conversion letter
};

// Cuts at each digit instead of at the end, so a long run cannot overflow: "999" goes 9, 64, 64.
// With no digit the result is 0 and i stays put.
int ReadCount(const char* f, size_t& i) {
    int n = 0;
    while (f[i] >= '0' && f[i] <= '9') {
        n = std::min(n * 10 + (f[i] - '0'), IoFormatMaxWidth);
        ++i;
    }
    return n;
}

// The conversion starting at f[i] == '%'; kind 0 when it is none of ours.
Conversion ParseConversion(const char* f, size_t i) {
    Conversion c;
    ++i;
    for (;; ++i) {
        if (f[i] == '-') c.left = true;
        else if (f[i] == '+') c.plus = true;
        else if (f[i] == ' ') c.space = true;
        else if (f[i] == '#') c.alternate = true;
        else if (f[i] == '0') c.zero = true;
        else break;
    }
    // Leading zeros were taken as flags above, so "%04x" arrives here as zero set and width 4.
    c.width = ReadCount(f, i);
    // A "." without digits gives precision 0, which is not the same as -1, none given.
    if (f[i] == '.') {
        ++i;
        c.precision = ReadCount(f, i);
    }
    if (f[i] == 'h' || f[i] == 'l') c.length = f[i++];
    // strchr also finds the zero that ends its list, so the end of the format has to be ruled out
    // first.
    if (f[i] && std::strchr("diuxXoc", f[i])) {
        c.kind = f[i];
        c.end = i + 1;
    }
    return c;
}

std::string Convert(const Conversion& c, uint32_t value) {
    if (c.kind == 'c') {
        std::string body(1, static_cast<char>(value & 0xFF));
        std::string pad(c.width > 1 ? c.width - 1 : 0, ' ');
        return c.left ? body + pad : pad + body;
    }
    const bool isSigned = c.kind == 'd' || c.kind == 'i';
    if (c.length == 'h') value &= 0xFFFF;
    bool negative = false;
    uint32_t magnitude = value;
    if (isSigned) {
        int32_t s = c.length == 'h' ? static_cast<int16_t>(value) : static_cast<int32_t>(value);
        negative = s < 0;
        // Subtracting as unsigned keeps 0x80000000 defined: its magnitude is 2147483648, which no
        // int32_t holds.
        magnitude = negative ? 0u - static_cast<uint32_t>(s) : static_cast<uint32_t>(s);
    }
    const int base = c.kind == 'o' ? 8 : (c.kind == 'x' || c.kind == 'X') ? 16 : 10;
    char buffer[40];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, magnitude, base);
    std::string digits(buffer, r.ptr);
    if (c.kind == 'X')
        for (char& ch : digits)
            if (ch >= 'a' && ch <= 'f') ch = static_cast<char>(ch - 'a' + 'A');
    if (c.precision == 0 && magnitude == 0) digits.clear();
    if (c.precision > static_cast<int>(digits.size())) digits.insert(0, c.precision - digits.size(), '0');
    std::string prefix;
    if (negative) prefix = "-";
    else if (isSigned && c.plus) prefix = "+";
    else if (isSigned && c.space) prefix = " ";
    if (c.alternate && magnitude != 0) {
        if (c.kind == 'x') prefix += "0x";
        if (c.kind == 'X') prefix += "0X";
    }
    if (c.alternate && c.kind == 'o' && (digits.empty() || digits[0] != '0')) digits.insert(0, "0");
    // With "%#06x" and 0x1F the prefix "0x" and digits "1f" use 4, so fill is 2 and the zeros go
    // between them: "0x001f". A given precision switches zero filling off.
    const int used = static_cast<int>(prefix.size() + digits.size());
    const int fill = c.width > used ? c.width - used : 0;
    if (c.left) return prefix + digits + std::string(fill, ' ');
    if (c.zero && c.precision < 0) return prefix + std::string(fill, '0') + digits;
    return std::string(fill, ' ') + prefix + digits;
}

}  // namespace

std::string IoDefFormatValue(const char* format, uint32_t value) {
    std::string out;
    bool used = false;
    for (size_t i = 0; format[i];) {
        if (format[i] != '%') {
            out += format[i++];
            continue;
        }
        if (format[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        Conversion c = ParseConversion(format, i);
        // Only the "%" is copied for a second conversion; the rest follows as plain characters, so
        // "%d/%d" with 5 gives "5/%d".
        if (c.kind && !used) {
            out += Convert(c, value);
            used = true;
            i = c.end;
        } else {
            out += format[i++];   // not ours: the "%" stands for itself
        }
    }
    return out;
}
