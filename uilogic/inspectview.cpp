#include "uilogic/inspectview.h"

#include <cctype>
#include <cstring>

#include "core/guiprotocol.h"
#include "hostlib/enginereads.h"
#include "hostlib/enginewrites.h"
#include "proginfo/types.h"
#include "proginfo/valuedisplay.h"
#include "proginfo/varlists.h"
#include "uilogic/listrow.h"

namespace {

constexpr size_t ExpressionLimit = 1024;
constexpr int LineTextSize = 1024;

}  // namespace

std::string InspectBounded(const std::string& text) {
    std::string out(ExpressionLimit, '\0');
    CopyLineText(out.data(), out.size(), text.c_str());
    out.resize(std::strlen(out.c_str()));
    return out;
}

uint32_t InspectView::Describe(const char* heading, const char* expression) {
    const ValueDisplayRec note = ShownValueExpansion();
    ValueKind = note.ExpansionKind;
    MemberCount = note.ExpansionCount;
    Value = note.ExpansionValue;
    ElementSize = ValueKind == ExpandPointer ? 0 : note.ExpansionSize;
    TotalSize = ValueKind == ExpandArray ? note.ExpansionCount * note.ExpansionSize : note.ExpansionSize;
    ValueText = InspectBounded(heading ? heading : "");
    ExprText = InspectBounded(expression ? expression : "");
    MemberNames.clear();
    if (ValueKind == ExpandStruct) {
        for (const TypeMember& m : NamedMembers(ResolveTypeRef(Value.Type)))
            if (!m.StaticName) MemberNames.push_back(MemberOwnName(m));
    }
    switch (ValueKind) {
    case ExpandPointer: return MemberCount + 1;
    case ExpandStruct: return static_cast<uint32_t>(MemberNames.size()) + 1;
    // An element size of 0 leaves only the heading.
    case ExpandArray: return ElementSize ? TotalSize / ElementSize + 1 : 1;
    default: return 1;
    }
}

std::string InspectView::ChildExpression(uint32_t n, uint32_t rangeStart) const {
    char child[ExpressionLimit] = {};
    if (ValueKind == ExpandStruct) {
        if (n < 1 || n > MemberNames.size()) return {};
        BuildMemberExpr(child, ExprText.c_str(), MemberNames[n - 1].c_str());
    } else {
        BuildElementExpr(child, ExprText.c_str(), rangeStart + n - 1, ValueKind == ExpandPointer);
    }
    return child;
}

std::string InspectView::Line(uint32_t n, uint32_t rangeStart, uint16_t radix) const {
    const std::string child = ChildExpression(n, rangeStart);
    if (child.empty()) return {};
    char work[LineTextSize] = {};
    {
        const ScopedRadix scoped(radix);
        if (ValueKind == ExpandStruct) FormatVariableLine(work, child.c_str());
        else FormatArrayElement(work, child.c_str());
    }
    char line[LineTextSize];
    CopyLineText(line, sizeof line, work[0] == '\n' ? work + 1 : work);
    return line;
}

bool InspectView::FormatHeading(uint16_t radix) {
    if (!ValueText.empty()) return true;
    char work[LineTextSize] = {};
    {
        const ScopedRadix scoped(radix);
        FormatVariableLine(work, ExprText.c_str());
    }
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
            if (value[i] == '\\') ++i;
            else if (value[i] == '\'') return value.substr(0, i + 1);
        }
        return {};
    }
    const std::string first = value.substr(0, value.find(' '));
    const size_t hex = value.find(" (0x");
    if (radix == 10 || hex == std::string::npos) return first;
    return value.substr(hex + 2, value.find(')', hex) - hex - 2);
}

std::string CurrentAssignableValue(const std::string& expression) {
    char work[LineTextSize] = {};
    if (FormatVariableLine(work, expression.c_str()) != 0) return {};
    return AssignableValue(work, NumberRadix());
}
