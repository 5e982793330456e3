// An inspect window's lines without a window: one C value as the last
// evaluation described it (its expansion note), a heading line with the
// expression and its value, and one line per member of a structure or
// element of an array or pointer (from the first index of a range), each
// formatted in the inspect windows' radix; the expression of each line for
// an inspect deeper, a watch or a view.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "hostlib/inspectops.h"

struct InspectView {
    InspectShape Shape = InspectShape::Single;
    uint32_t MemberCount = 0;
    uint32_t ElementSize = 0;
    uint32_t TotalSize = 0;
    std::string ValueText;   // the heading's text; empty: formatted again when shown
    std::string ExprText;
    std::vector<std::string> MemberNames;

    // The value the last evaluation described, with the heading text and
    // the expression the request carried. Its line count: the heading and
    // a line per member or element.
    uint32_t Describe(const char* heading, const char* expression);
    // The expression of line n (1 the first member or element) from element
    // `rangeStart` on; empty past the members.
    std::string ChildExpression(uint32_t n, uint32_t rangeStart) const;
    // Line n in `radix`; empty when it has no expression.
    std::string Line(uint32_t n, uint32_t rangeStart, uint16_t radix) const;
    // A pointer or an array: its lines are elements from a range's first index.
    bool Indexed() const { return Shape == InspectShape::Pointer || Shape == InspectShape::Array; }
    // The heading formatted again in `radix` when it has no text (false:
    // the core reported an error, the text stays empty).
    bool FormatHeading(uint16_t radix);
};

// The value of an inspect line (" (type) name = value") as an assignment
// reads it back in the core's radix `radix`: a number in that radix (the
// hexadecimal form with "0x" unless it is 10), a pointer's address with
// "0x", a character in its quotes, anything else up to its first blank;
// empty for a value that could not be read.
std::string AssignableValue(const std::string& line, int radix);
// The current value of an expression as the change dialog offers it.
std::string CurrentAssignableValue(const std::string& expression);

// Cuts an expression or a line to what the inspect windows keep.
std::string InspectBounded(const std::string& text);
