// A line of a list window as its view gives it: the text (code page 932)
// and the colour code the window paints it in.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Colour codes of a list window's line.
enum LineColour : uint16_t { ColourText = 7, ColourBar = 0x70, ColourEmphasis = 3, ColourNone = 0xFFFF };

struct ListRow {
    std::string Text;
    uint16_t Colour = ColourText;
};

// Copies at most size - 1 bytes of text, cut at a character boundary of code
// page 932, and ends it.
void CopyLineText(char* out, size_t size, const char* text);
