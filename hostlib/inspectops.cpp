/*
 * Lets the inspect and watch windows work with the engine's evaluator through strings and plain
 * structures. An evaluation leaves its description in ValueDisplay, which is turned into a shape,
 * sizes and member names. From those a window can build child expressions and have each formatted
 * as a line. The engine's differing result codes become plain true or false.
 */
#include "hostlib/inspectops.h"

#include "hostlib/enginereads.h"
#include "hostlib/enginewrites.h"
#include "proginfo/types.h"
#include "proginfo/valuedisplay.h"
#include "proginfo/varlists.h"
#include "proginfo/watches.h"
#include "target/memaccess.h"
#include "target/runcontrol.h"

// The header repeats these engine constants; the build stops if the two ever differ.
static_assert(HandedInspectLineSize == VarLineWidth);
static_assert(VarLineExpandable == LineExpandable);

InspectedValue DescribeShownValue() {
    // Working on a copy keeps the fields consistent even if the type lookups below touch
    // ValueDisplay.
    const ValueDisplayRec note = ValueDisplay;
    InspectedValue v;
    switch (note.ExpansionKind) {
    case ExpandPointer: v.Shape = InspectShape::Pointer; break;
    case ExpandStruct: v.Shape = InspectShape::Structure; break;
    case ExpandArray: v.Shape = InspectShape::Array; break;
    default: v.Shape = InspectShape::Single; break;
    }
    v.Count = note.ExpansionCount;
    v.ElementSize = note.ExpansionKind == ExpandPointer ? 0 : note.ExpansionSize;
    // Ten array elements of 4 bytes give 40; for other shapes the expansion size is already the
    // total.
    v.TotalSize = note.ExpansionKind == ExpandArray ? note.ExpansionCount * note.ExpansionSize : note.ExpansionSize;
    if (note.ExpansionKind == ExpandStruct) {
        for (const TypeMember& m : NamedMembers(ResolveTypeRef(note.ExpansionValue.Type)))
            if (!m.StaticName) v.MemberNames.push_back(MemberOwnName(m));
    }
    return v;
}

std::string InspectMemberExpression(const std::string& parent, const std::string& member) {
    char child[1024] = {};
    BuildMemberExpr(child, parent.c_str(), member.c_str());
    return child;
}

std::string InspectElementExpression(const std::string& parent, uint32_t index, bool pointer) {
    char child[1024] = {};
    BuildElementExpr(child, parent.c_str(), index, pointer);
    return child;
}

int FormatValueLine(char* buffer, const std::string& expression, ValueLineForm form, uint16_t radix) {
    const auto format = [&] {
        return form == ValueLineForm::Variable ? FormatVariableLine(buffer, expression.c_str())
                                               : FormatArrayElement(buffer, expression.c_str());
    };
    if (radix == 0) return format();
    // The object lives until the line is formatted, and the earlier radix returns on leaving, also
    // after an error.
    const ScopedRadix scoped(radix);
    return format();
}

bool ParseInspectRange(const std::string& text, uint32_t* first, uint32_t* last) {
    return ParseIndexRange(text.c_str(), *first, *last) == 0;
}

// Zero means changeable here, whereas the assignment below reports success with a nonzero result.
bool InspectValueChangeable(const std::string& expression) { return CanChangeInspectValue(expression.c_str()) == 0; }

bool AssignInspectValue(const std::string& assignment) { return EvalInspectAssignment(assignment.c_str()) != 0; }

uint32_t RebuildWatchList() {
    const uint32_t lines = static_cast<uint32_t>(BuildWatchList());
    // Dropped after the build, so that bytes read for this list are not reused while the target
    // runs.
    if (TargetIsRunning()) InvalidateTargetByteCache();
    return lines;
}

bool WatchListFull() { return WatchCount() >= WatchMax; }
