/*
 * Turns raw target values into display text: bytes as character cells, and doubles and 80-bit
 * extended numbers in exponent notation. The character formatters feed bytes one at a time through
 * a shared pending-lead state, so a double-byte character split over two cells is joined when its
 * second byte arrives. Extended values are first narrowed to double, then take the same path as
 * doubles.
 */
#include "target/valuetext.h"

#include <cstdio>
#include <cstring>

#include "base/bytereader.h"
#include "base/strings.h"

AsciiCellStateRec AsciiCellState = {};

namespace {

constexpr bool IsTrailByte(int b) { return b >= 0x40 && b <= 0xFC; }
constexpr bool IsShownAsItself(int b) { return (b >= 0x20 && b <= 0x7E) || (b >= 0xA0 && b <= 0xDF); }

// The cells of `count` bytes of a value, most significant first.
void FormatAsciiValue(uint32_t value, char* text, int count) {
    // A lead byte left over from earlier output would otherwise make the first cell write to
    // text[-1].
    ResetAsciiCell();
    for (int i = 0; i < count; ++i) AsciiCell(text + i, static_cast<int>(value >> (8 * (count - 1 - i))) & 0xFF);
    text[count] = 0;
}

}  // namespace

void ResetAsciiCell() { AsciiCellState.PendingLead = 0; }

void AsciiCell(char* cell, int byte) {
    byte &= 0xFF;
    if (AsciiCellState.PendingLead && IsTrailByte(byte)) {
        // The lead was shown as '.' until now; this replaces it, so cells must be adjacent and
        // filled in order.
        cell[-1] = static_cast<char>(AsciiCellState.PendingLead);
        cell[0] = static_cast<char>(byte);
        AsciiCellState.PendingLead = 0;
        return;
    }
    if (!AsciiCellState.PendingLead && IsDoubleByteLead(byte)) {
        AsciiCellState.PendingLead = static_cast<uint16_t>(byte);
        cell[0] = '.';
        return;
    }
    AsciiCellState.PendingLead = 0;
    cell[0] = IsShownAsItself(byte) ? static_cast<char>(byte) : '.';
}

void FormatAsciiByte(uint32_t value, char* text) { FormatAsciiValue(value, text, 1); }
void FormatAsciiHalf(uint32_t value, char* text) { FormatAsciiValue(value, text, 2); }
void FormatAsciiWord(uint32_t value, char* text) { FormatAsciiValue(value, text, 4); }

void FormatDoubleText(double value, char* text, int precision, int) {
    if (precision == 6) {
        std::snprintf(text, 32, "%#12.6e", value);
        return;
    }
    std::snprintf(text, 32, "%#21.15e", value);
    // The exponent always gets three digits: "e+05" becomes "e+005".
    char* e = std::strrchr(text, 'e');
    if (e && (e[1] == '+' || e[1] == '-') && std::strlen(e + 2) == 2) {
        // Three bytes are moved: both digits and the terminating zero.
        std::memmove(e + 3, e + 2, 3);
        e[2] = '0';
    }
}

double FloatToDouble(float value) { return static_cast<double>(value); }
float DoubleToFloat(double value) { return static_cast<float>(value); }
double UIntToDouble(uint32_t value) { return static_cast<double>(value); }

// Returns 1, with *out at 0.0, when the exponent is too large for a double; otherwise 0. Excess
// mantissa bits are cut off, not rounded.
int ExtendedToDouble(double* out, const uint8_t* bytes10) {
    uint64_t mantissa = LoadLe64(bytes10);
    const uint16_t signExponent = LoadLe16(bytes10 + 8);
    *out = 0.0;
    if (mantissa == 0) return 0;
    // Normalise, then drop the explicit integer bit.
    int shifts = 0;
    while (!(mantissa & (1ull << 63))) {
        mantissa <<= 1;
        ++shifts;
    }
    mantissa <<= 1;
    // 15360 is the difference of the exponent biases, 16383 - 1023. For 1.0 the stored 0x3FFF
    // becomes 1023.
    int32_t exponent = static_cast<int32_t>(signExponent & 0x7FFF) - shifts - 15360;
    if (exponent < 0) exponent = 0;
    if (exponent > 2047) return 1;
    uint64_t bits = static_cast<uint64_t>(exponent) << 52 | mantissa >> 12;
    if (signExponent & 0x8000) bits |= 1ull << 63;
    std::memcpy(out, &bits, sizeof bits);
    return 0;
}

void FormatExtended(const uint8_t* bytes10, char* text, int precision, int) {
    double value;
    if (ExtendedToDouble(&value, bytes10)) {
        std::strcpy(text, "      ???            ");
        return;
    }
    FormatDoubleText(value, text, precision);
}
