// An inspect window's lines without a window: the value the core's inspect
// command described, a line per element of an array (from the first index
// of a range) or per member of a structure, in either radix, and the
// expression of each line.
#include <gtest/gtest.h>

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

}  // namespace
