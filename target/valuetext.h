// Texts of memory values shared by the memory commands and windows: the
// ASCII cells of dumps, E lines and the calculator (code page 932 aware), and
// the text forms of single, double and 80-bit extended floating values.
#pragma once
#include <cstdint>

// The one pending double-byte lead byte of the ASCII cells (0 none), shared
// by every user of AsciiCell.
struct AsciiCellStateRec {
    uint16_t PendingLead;
};
extern AsciiCellStateRec AsciiCellState;

// One byte into the cell at `cell`. A code page 932 lead byte shows "." and
// waits; a valid trail byte after it puts the lead into the previous cell
// (cell[-1]) and itself into this one. Any other byte shows itself when it is
// 0x20..0x7E or 0xA0..0xDF, else ".".
void AsciiCell(char* cell, int byte);
void ResetAsciiCell();
// The cells of a value, most significant byte first, zero-terminated after
// 1, 2 or 4 cells; each starts with a fresh cell state.
void FormatAsciiByte(uint32_t value, char* text);
void FormatAsciiHalf(uint32_t value, char* text);
void FormatAsciiWord(uint32_t value, char* text);

// "%#12.6e" for precision 6, else "%#21.15e" with a two-digit exponent
// widened to three. The fourth argument has no effect. The text needs 32 bytes.
void FormatDoubleText(double value, char* text, int precision, int unused = 0);

double FloatToDouble(float value);
float DoubleToFloat(double value);
double UIntToDouble(uint32_t value);

// The 80-bit extended form (64-bit mantissa with explicit integer bit, then
// sign and 15-bit exponent, little-endian) as a double. Returns 0, or 1 when
// the value is too large for a double (the result is then 0).
int ExtendedToDouble(double* out, const uint8_t* bytes10);
// Its text as FormatDoubleText gives it, or "      ???            " when the
// value does not fit a double.
void FormatExtended(const uint8_t* bytes10, char* text, int precision, int unused = 0);
