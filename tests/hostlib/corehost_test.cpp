// The host library's reading of command-window text: attribute markers are left
// out the way the text screen interprets them.
#include <gtest/gtest.h>

#include "hostlib/corehost.h"

TEST(CoreHostText, AttributeMarkersAreLeftOutAsTheScreenReadsThem) {
    struct Case {
        std::string In;
        std::string Out;
    } cases[] = {
        {"\xFF\x03X", "X"},          // a selector chooses the colour only
        {"L \xFFSAMPLE", "L SAMPLE"}, // any other byte after the marker is written
        {"A\xFE" "B", "AB"},          // back to normal text
        {"\xFF", ""},                 // a marker at the very end
    };
    for (const Case& c : cases) EXPECT_EQ(HostPlainText(c.In), c.Out) << c.Out;
}
