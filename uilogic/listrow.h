// A line of a list window as its view gives it: the text (code page 932)
// and the colour code the window paints it in.
#pragma once
#include <cstdint>
#include <string>

// Colour codes of a list window's line.
enum LineColour : uint16_t { ColourText = 7, ColourBar = 0x70, ColourEmphasis = 3, ColourNone = 0xFFFF };

struct ListRow {
    std::string Text;
    uint16_t Colour = ColourText;
};
