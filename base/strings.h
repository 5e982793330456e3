// The string table in code page 932, and the conversions between code page
// 932 (the system's text) and UTF-8 (the terminal's and the window side's).
#pragma once
#include <iconv.h>

#include <cstdint>
#include <string>
#include <string_view>

// Makes room for the string table in code page 932 (its strings are
// converted as they are first asked for).
void LoadStringTable();
// String `id` in code page 932; "" when the table has none. The text stays
// where it is for the life of the program.
const char* LoadString(uint16_t id);

// Code page 932: a byte that starts a double-byte character.
constexpr bool IsDoubleByteLead(int b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
// Text conversions. A byte sequence that has no counterpart becomes "?".
std::string Cp932ToUtf8(std::string_view text);
std::string Utf8ToCp932(std::string_view text);
// Converts `text` with the iconv descriptor `cd` (from its initial state),
// appending to `out`. At bytes the other code has no counterpart for,
// `undecodable` appends what stands for them and returns how many input
// bytes it took; the conversion goes on after them.
using UndecodableBytes = size_t (*)(std::string& out, const char* at, size_t left);
void RecodeInto(std::string& out, iconv_t cd, std::string_view text, UndecodableBytes undecodable);
// The code page 932 form of a UTF-8 text held by the program (a literal or
// other text that lives as long as the program), converted on first use.
const char* CoreText(const char* utf8);
