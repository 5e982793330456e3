/*
 * Serves the watch and local lists through the same row functions, with VarList choosing the
 * window kind to format or toggle. Row texts and expressions both come from ListLine; an
 * expression request differs only by a flag in the line number.
 */
#include "uilogic/varlistview.h"

#include "hostlib/engineops.h"
#include "hostlib/enginereads.h"
#include "hostlib/enginewrites.h"
#include "hostlib/inspectops.h"

namespace {

constexpr int ExpressionLine = 0x8000;
constexpr int LineTextSize = 1024;

std::string ListLine(VarList list, int n) {
    char work[LineTextSize] = {};
    FormatListWindowLine(list == VarList::Watch ? KindWatch : KindLocal, work, n);
    char line[LineTextSize];
    CopyLineText(line, sizeof line, work);
    return line;
}

}  // namespace

uint32_t BuildWatchLines() { return RebuildWatchList(); }

uint32_t BuildLocalLines(uint32_t* top, uint16_t* cursor) { return BuildLocalListAt(top, cursor); }

ListRow VarListRow(VarList list, uint32_t line, bool cursor) {
    return {ListLine(list, static_cast<int>(line)), cursor ? ColourBar : ColourText};
}

std::string VarListExpression(VarList list, uint32_t line) { return ListLine(list, static_cast<int>(line) | ExpressionLine); }

int VarListLineState(VarList list, int toggle, uint32_t line) {
    return ListWindowLineState(list == VarList::Watch ? KindWatch : KindLocal, toggle, static_cast<int>(line));
}

bool IsWatchOwnLine(uint32_t line) { return WatchLineDepth(line) <= 1; }

bool MayWatchElement(uint32_t itemCount, uint32_t line) {
    return itemCount != 0 && !IsWatchOwnLine(line) && WatchCount() >= 1 && !WatchListFull();
}

std::string WatchCancelArgument(const std::string& lineText, bool all) {
    if (all) return "*";
    // " +3|x" gives "3". Without a bar the whole text is taken, and a text of blanks and signs
    // alone becomes empty, since erasing up to npos clears it.
    std::string number = lineText.substr(0, lineText.find('|'));
    number.erase(0, number.find_first_not_of(" +-"));
    return number;
}
