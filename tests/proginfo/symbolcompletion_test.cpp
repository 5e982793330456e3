// Completion of symbol names: the walk over the global symbols that the line
// editor's completion code uses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "proginfo/symbolcompletion.h"
#include "storefixture.h"

namespace {

using SymbolCompletionTest = StoreTest;

// Every name the walk hands out for a pattern, in the walk's direction.
std::vector<std::string> Walk(const char* pattern, int direction, uint32_t start) {
    std::vector<std::string> names;
    char name[CompletionNameMax + 1];
    uint32_t position = start;
    while (NextMatchingSymbol(name, pattern, &position, direction)) names.push_back(name);
    return names;
}

TEST_F(SymbolCompletionTest, MatchesThePatternBothWaysWithoutRemovedSymbols) {
    for (const char* name : {"_main", "_madd", "other", "__mbox", "_Mixed", "gone_m"})
        ASSERT_EQ(AddGlobalSymbol(name, 0x1000, 0), 0);
    SortSymbolsByAddress();
    ASSERT_EQ(RemoveSymbol("gone_m"), 0);
    using Names = std::vector<std::string>;
    struct Case {
        const char* Pattern;
        int Direction;
        Names Expected;
    } cases[] = {
        {"ma*", 0, {"main", "madd"}},                 // one leading "_" is not part of the name offered
        {"_ma*", 0, {"_main", "_madd"}},              // unless the pattern begins with it
        {"m*", 0, {"main", "madd"}},
        {"_*m*", 0, {"_main", "_madd", "__mbox"}},
        {"m?dd*", 0, {"madd"}},
        {"ma*", 1, {"madd", "main"}},                 // downwards from the end
        {"zz*", 0, {}},
        {"gone*", 0, {}},                             // removed
    };
    for (const Case& c : cases)
        EXPECT_EQ(Walk(c.Pattern, c.Direction, c.Direction ? SymbolTable.Count : 0), c.Expected) << c.Pattern;
    // Names compare without case when the lookup does.
    SymbolCaseSensitive = 0;
    EXPECT_EQ(Walk("MI*", 0, 0), (Names{"Mixed"}));
    // The position stands past the name handed out, and at the end after the last.
    char name[CompletionNameMax + 1];
    uint32_t position = 0;
    ASSERT_EQ(NextMatchingSymbol(name, "o*", &position, 0), 1);
    EXPECT_EQ(position, 3u);
    EXPECT_EQ(NextMatchingSymbol(name, "o*", &position, 0), 0);
    EXPECT_EQ(position, SymbolTable.Count);
}

}  // namespace
