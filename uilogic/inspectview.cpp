/*
 * Describes one C value and builds the text and expression of each line below its heading.
 * Describe must come first: it stores the shape, sizes and member names that ChildExpression and
 * Line read. The heading is formatted on demand by FormatHeading. Separately, AssignableValue cuts
 * a formatted line back to a value that can be assigned.
 */
#include "uilogic/inspectview.h"

#include <cctype>
#include <cstring>

#include "core/guiprotocol.h"
#include "hostlib/enginereads.h"
#include "hostlib/inspectops.h"
#include "uilogic/listrow.h"

namespace {

constexpr size_t ExpressionLimit = 1024;
constexpr int LineTextSize = 1024;

}  // namespace

std::string InspectBounded(const std::string& text) {
    // The limit includes the terminator, so at most 1023 bytes are kept.
    std::string out(ExpressionLimit, '\0');
    CopyLineText(out.data(), out.size(), text.c_str());
    out.resize(std::strlen(out.c_str()));
    return out;
}

uint32_t InspectView::Describe(const char* heading, const char* expression) {
    InspectedValue value = DescribeShownValue();
    Shape = value.Shape;
    MemberCount = value.Count;
    ElementSize = value.ElementSize;
    TotalSize = value.TotalSize;
    ValueText = InspectBounded(heading ? heading : "");
    ExprText = InspectBounded(expression ? expression : "");
    MemberNames = std::move(value.MemberNames);
    switch (Shape) {
    case InspectShape::Pointer: return MemberCount + 1;
    case InspectShape::Structure: return static_cast<uint32_t>(MemberNames.size()) + 1;
    // An element size of 0 leaves only the heading.
    case InspectShape::Array: return ElementSize ? TotalSize / ElementSize + 1 : 1;
    default: return 1;
    }
}

std::string InspectView::ChildExpression(uint32_t n, uint32_t rangeStart) const {
    if (Shape == InspectShape::Structure) {
        if (n < 1 || n > MemberNames.size()) return {};
        return InspectMemberExpression(ExprText, MemberNames[n - 1]);
    }
    return InspectElementExpression(ExprText, rangeStart + n - 1, Shape == InspectShape::Pointer);
}

std::string InspectView::Line(uint32_t n, uint32_t rangeStart, uint16_t radix) const {
    const std::string child = ChildExpression(n, rangeStart);
    if (child.empty()) return {};
    char work[LineTextSize] = {};
    FormatValueLine(work, child, Shape == InspectShape::Structure ? ValueLineForm::Variable : ValueLineForm::Element,
                    radix);
    char line[LineTextSize];
    CopyLineText(line, sizeof line, work[0] == '\n' ? work + 1 : work);
    return line;
}

bool InspectView::FormatHeading(uint16_t radix) {
    // Existing text is kept whatever the radix; to show another radix, ValueText has to be emptied
    // first.
    if (!ValueText.empty()) return true;
    char work[LineTextSize] = {};
    FormatValueLine(work, ExprText, ValueLineForm::Variable, radix);
    if (CoreErrorCode) return false;
    ValueText = work;
    return true;
}

std::string AssignableValue(const std::string& line, int radix) {
    const size_t equals = line.find(" = ");
    if (equals == std::string::npos) return {};
    const std::string value = line.substr(equals + 3);
    if (value.empty() || value.rfind("????", 0) == 0) return {};
    if (value[0] == '*' || value[0] == '@') {
        size_t end = 1;
        while (end < value.size() && std::isxdigit(static_cast<unsigned char>(value[end]))) ++end;
        return "0x" + value.substr(1, end - 1);
    }
    if (value[0] == '\'') {
        for (size_t i = 1; i < value.size(); ++i) {
            // Skips the escaped character, so the quote inside '\'' does not end the literal.
            if (value[i] == '\\') ++i;
            else if (value[i] == '\'') return value.substr(0, i + 1);
        }
        return {};
    }
    const std::string first = value.substr(0, value.find(' '));
    const size_t hex = value.find(" (0x");
    if (radix == 10 || hex == std::string::npos) return first;
    // Takes the text between the parentheses: "10 (0x000a)" gives "0x000a", while radix 10 has
    // already returned "10".
    return value.substr(hex + 2, value.find(')', hex) - hex - 2);
}

std::string CurrentAssignableValue(const std::string& expression) {
    char work[LineTextSize] = {};
    if (FormatValueLine(work, expression, ValueLineForm::Variable, 0) != 0) return {};
    return AssignableValue(work, NumberRadix());
}
