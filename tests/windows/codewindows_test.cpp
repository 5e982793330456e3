// The code and command windows of the windowed program: the scroll-back of
// the command window, the code view's find, its rows as they are redrawn and
// the two code windows sharing the one code pane.
#include <gtest/gtest.h>

#include <QTest>
#include <cstring>
#include <string>
#include <vector>

#include "core/codeview.h"
#include "core/textscreen.h"
#include "tests/windows/framefixture.h"

namespace {

// Every line the scroll-back holds, as the command window's view reads it.
std::vector<std::string> ScrollbackLines() {
    std::vector<std::string> lines;
    const uint16_t focus = CodeFocus;
    CodeFocus = 0;
    char text[1024];
    for (int line = 0; line <= Scrollback.TotalLines; ++line) {
        GetViewLineText(0, text, line);
        lines.emplace_back(text);
    }
    CodeFocus = focus;
    return lines;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& l : lines)
        if (l == text) return true;
    return false;
}

}  // namespace

using CodeWindowsTest = FrameTest;

// The first command typed after the start is kept in the scroll-back as it
// was typed, right after its prompt, and so is every later one.
TEST_F(CodeWindowsTest, TheFirstCommandTypedStaysInTheScrollBack) {
    StartFrame();
    TypeLine("? 1+2");
    TypeLine("? 3+4");
    const std::vector<std::string> lines = ScrollbackLines();
    std::string all;
    for (const std::string& l : lines) all += "[" + l + "]\n";
    EXPECT_TRUE(HasLine(lines, ">? 1+2")) << all;
    EXPECT_TRUE(HasLine(lines, ">? 3+4")) << all;
    // The view drawn anew from the scroll-back (a new size) shows it too.
    WindowTable[KindCommand]->resize(WindowTable[KindCommand]->size() + QSize(0, 40));
    Spin(50);
    EXPECT_TRUE(HasLine(HostCommandRows(), ">? 1+2")) << all;
}
