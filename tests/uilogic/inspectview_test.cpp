// An inspect window's lines without a window: the value the core's inspect
// command described, a line per element of an array (from the first index
// of a range) or per member of a structure, in either radix, and the
// expression of each line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "hostlib/enginereads.h"
#include "tests/uilogic/listviewfixture.h"
#include "uilogic/inspectview.h"

namespace {

class InspectViewTest : public ListViewTest {
protected:
    // The view of what "INS expression" described.
    uint32_t Inspect(const std::string& expression) {
        HostTypeLine("INS " + expression);
        return View.Describe("", InspectRequestExpression());
    }
    InspectView View;
};

TEST_F(InspectViewTest, AnArrayOfTenIntsHasAnElementLineEachFromTheRangesFirstIndex) {
    StartAt("add_all", "lists");
    HostTypeLine("N 10");   // "a" names the array, not the number 10
    ASSERT_EQ(Inspect("a"), 11u);
    EXPECT_EQ(View.ExprText, "a");
    ASSERT_TRUE(View.FormatHeading(10));
    EXPECT_NE(View.ValueText.find("a"), std::string::npos) << View.ValueText;
    EXPECT_NE(View.Line(4, 0, 10).find("= 9"), std::string::npos) << View.Line(4, 0, 10);   // a[3]
    EXPECT_EQ(View.ChildExpression(4, 0), "a[3]");
    // From index 2 on, line 1 is a[2].
    EXPECT_NE(View.Line(1, 2, 10).find("= 4"), std::string::npos) << View.Line(1, 2, 10);
    EXPECT_EQ(View.ChildExpression(1, 2), "a[2]");
    // a[9] is 81: 51 in hexadecimal.
    const std::string decimal = View.Line(10, 0, 10), hex = View.Line(10, 0, 16);
    EXPECT_NE(decimal.find("81"), std::string::npos) << decimal;
    EXPECT_NE(hex.find("51"), std::string::npos) << hex;
    EXPECT_EQ(hex.find("81"), std::string::npos) << hex;
    EXPECT_EQ(NumberRadix(), 10);   // the window's radix does not stay
}

TEST_F(InspectViewTest, AStructureHasAMemberLineEach) {
    StartAt("fill_path");
    ASSERT_EQ(Inspect("path[1]"), 3u);
    ASSERT_EQ(View.MemberNames.size(), 2u);
    EXPECT_NE(View.Line(1, 0, 10).find("x"), std::string::npos) << View.Line(1, 0, 10);
    EXPECT_NE(View.Line(2, 0, 10).find("y"), std::string::npos) << View.Line(2, 0, 10);
    EXPECT_EQ(View.ChildExpression(3, 0), "");   // past the members
    EXPECT_EQ(View.Line(3, 0, 10), "");
}

// A structure in memory that cannot be read: every member line shows the
// one unreadable mark, a pointer member as the numbers do.
TEST_F(InspectViewTest, EveryMemberThatCannotBeReadShowsTheUnreadableMark) {
    StartAt("main");
    std::filesystem::copy_file(std::filesystem::path(TESTS_DIR) / "proginfo" / "fixtures" / "dwarf_classic.elf",
                               Shell.Dir / "DWTYPES.ELF");
    HostTypeLine("L DWTYPES.ELF");
    ASSERT_EQ(Inspect("*(struct node*)0xFEE00000"), 8u);   // outside the map
    ASSERT_EQ(View.MemberNames.size(), 7u);
    for (uint32_t n = 1; n <= View.MemberNames.size(); ++n) {
        const std::string line = View.Line(n, 0, 16);
        EXPECT_NE(line.find(View.MemberNames[n - 1] + " = ????"), std::string::npos) << line;
    }
}

// The change dialog offers the value as it is, in a form the assignment
// reads back as the same value in the core's radix.
TEST(InspectChangeValue, TheValueOfALineAsAnAssignmentReadsItBack) {
    struct Case {
        const char* Line;
        int Radix;
        const char* Offered;
    } cases[] = {
        {" (int) a[3] = 9 (0x9)", 10, "9"},
        {" (int) a[3] = 9 (0x9)", 16, "0x9"},
        {" (int) n = -1 (0xffffffff)", 16, "0xffffffff"},
        {" (struct node*) p->next = *FEDE0010", 10, "0xFEDE0010"},
        {" (struct point*) path+1 = @FEDE0108", 16, "0xFEDE0108"},
        {" (char) c = 'a'   97 (0x61)", 16, "'a'"},
        {" (char) c = '\\''  39 (0x27)", 10, "'\\''"},
        {" (double) d = -2.25", 16, "-2.25"},
        {" (enum colour) paint = GREEN (5)", 16, "GREEN"},
        {" (int) q = ????", 10, ""},
        {"no value", 10, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(AssignableValue(c.Line, c.Radix), c.Offered) << c.Line;
}

TEST_F(InspectViewTest, TheChangeDialogOffersTheCurrentValue) {
    StartAt("add_all", "lists");
    HostTypeLine("N 10");
    EXPECT_EQ(CurrentAssignableValue("a[3]"), "9");
    HostTypeLine("N 16");
    EXPECT_EQ(CurrentAssignableValue("a[9]"), "0x51");
    EXPECT_EQ(CurrentAssignableValue("*(int*)0xFEE00000"), "");
}

}  // namespace
