// Journeys through the command window: commands typed as a user types them
// into the built delvaro on the example, their answers read back from the
// window's redirection file and seen on the screen.
#include <gtest/gtest.h>

#include "tests/e2e/delvaroapp.h"

namespace e2e {
namespace {

using CommandJourney = DelvaroApp;

// A number cast to a narrower type shows that type's value in the command
// window: the decimal and the hexadecimal form agree.
TEST_F(CommandJourney, QuestionShowsACastNumberInItsTypesWidth) {
    const std::string out = Command({"? (short)70000", "? (unsigned short)-1", "? (unsigned char)300"});
    Shot("cast-values");
    EXPECT_NE(out.find("(short) 4464 (0x1170)"), std::string::npos) << out << See("short");
    EXPECT_NE(out.find("(ushort) 65535 (0xFFFF)"), std::string::npos) << out << See("ushort");
    EXPECT_NE(out.find("   44 (0x2C)"), std::string::npos) << out << See("uchar");
}

}  // namespace
}  // namespace e2e
