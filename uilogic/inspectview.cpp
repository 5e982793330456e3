#include "uilogic/inspectview.h"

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
