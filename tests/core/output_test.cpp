#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/coroutine.h"
#include "base/output.h"
#include "base/report.h"
#include "base/syslayer.h"
#include "base/textscreen.h"
#include "core/consoleinput.h"
#include "core/enginehooks.h"
#include "core/macrolang.h"
#include "hostlib/corehost.h"
#include "target/runcontrol.h"

namespace {

void ResetOutput() {
    OutputState = OutputStateRec{0, nullptr, 0, 1, 0, 0, nullptr, 0, 0};
    InterpreterState.RedirectHandle = 0;
    InterpreterState.CommandFileHandle = 0;
    LanguageFlag = 1;
    CoreActive = 0;
}

struct FormatCase {
    const char* format;
    std::vector<FmtArg> args;
    const char* expected;
};

std::string Format(const char* format, std::vector<FmtArg> args) {
    char buffer[512];
    std::memset(buffer, 'Z', sizeof buffer);
    const int n = SPrintfList(buffer, format, args.data(), static_cast<int>(args.size()));
    EXPECT_EQ(n, static_cast<int>(std::strlen(buffer))) << format;
    return buffer;
}

std::string TempPath(const char* name) {
    return std::string(::testing::TempDir()) + "delvaro_output_" + name;
}

std::string ReadWholeFile(const std::string& path) {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(f)) != EOF) text.push_back(static_cast<char>(c));
        std::fclose(f);
    }
    return text;
}

class OutputTest : public ::testing::Test {
protected:
    // The engine's redirection and history line plug into the output as
    // they do in the program.
    void SetUp() override {
        InstallEngineHooks();
        ResetOutput();
    }
    void TearDown() override { ResetOutput(); }
};

TEST_F(OutputTest, FormatConversions) {
    const FormatCase cases[] = {
        {"%5d", {42}, "   42"},
        {"%-5d|", {42}, "42   |"},
        {"%05d", {-12}, "00-12"},               // the zeros go before the sign
        {"%-05d|", {3}, "3    |"},              // left justification always fills with blanks
        {"%x %X", {255, 255}, "FF FF"},         // both letters give upper-case digits
        {"%08lx", {0x1234}, "00001234"},
        {"%lx", {0xABCDEFu}, "ABCDEF"},         // "l" is skipped
        {"%o", {8}, "10"},
        {"%u", {0xFFFFFFFFu}, "4294967295"},
        {"%d", {INT_MIN}, "-2147483648"},
        {"%d", {-5}, "-5"},
        {"%.2d", {12345}, "12"},                // the precision cuts numbers too
        {"%.2d", {-12}, "-1"},
        {"%.3s", {"abcdef"}, "abc"},
        {"%5s|%-4s|", {"ab", "cd"}, "   ab|cd  |"},
        {"%*d", {6, 42}, "    42"},
        {"%.*s", {2, "xyz"}, "xy"},
        {"%0*d", {4, 7}, "0007"},
        {"%c%c", {0x41, 0x142}, "AB"},           // the low byte
        {"%q%d", {7}, "q7"},                     // an unknown letter takes no value
        {"100%%", {}, "100%"},
        {"%3%", {}, "  %"},
        {"%d %d", {1}, "1 0"},                   // a missing value counts as 0
        {"%s", {static_cast<const char*>(nullptr)}, ""},
        {"end%", {}, "end"},                     // an introducer at the end stops the format
        {"&d", {5}, "&d"},                       // "&" is an ordinary byte outside PRINTF
    };
    for (const FormatCase& c : cases) EXPECT_EQ(Format(c.format, c.args), c.expected) << c.format;
}

TEST_F(OutputTest, PrintfModeUsesAmpersand) {
    OutputState.PrintfMode = 1;
    const FormatCase cases[] = {
        {"&d%", {5}, "5%"},
        {"%d&4x", {0xAB}, "%d  AB"},
        {"&&", {}, "&"},
        {"&s|", {"host"}, "host|"},   // a host text stays a host text
    };
    for (const FormatCase& c : cases) EXPECT_EQ(Format(c.format, c.args), c.expected) << c.format;
}

TEST_F(OutputTest, CaptureKeepsAtMost199CharactersTerminated) {
    char line[CaptureLimit + 1 + 8];
    std::memset(line, 'Z', sizeof line);
    BeginCapture(line);
    for (int i = 0; i < 250; ++i) ConsolePutc('a' + i % 26);
    EXPECT_EQ(OutputState.CaptureCount, 199);
    EXPECT_EQ(std::strlen(line), 199u);
    EXPECT_EQ(line[CaptureLimit + 1], 'Z');   // nothing beyond the 200 bytes
    EXPECT_EQ(EndCapture(), 199);
    EXPECT_EQ(OutputState.Capture, nullptr);
}

TEST_F(OutputTest, CaptureOutsideTheCoreDropsAttributeMarkers) {
    char line[CaptureLimit + 1];
    BeginCapture(line);
    ConsolePuts("A\xFE" "B");
    ConsolePutc(0xFF);
    ConsolePutc('C');
    EndCapture();
    EXPECT_STREQ(line, "ABC");
}

TEST_F(OutputTest, PutsFromSkipsColumnsOfDoubleByteText) {
    // "漢x" in code page 932: lead 0x8A, trail 0xBF, then "x".
    const char* text = "\x8A\xBF" "x";
    struct Case {
        int column;
        int language;
        const char* expected;
    };
    const Case cases[] = {
        {0, 1, "\x8A\xBF" "x"},
        {1, 1, " x"},   // the skip ends inside the character: a blank stands for its trail byte
        {2, 1, "x"},
        {1, 0, "\xBF" "x"},   // English: every byte is one column
        {9, 1, ""},
    };
    for (const Case& c : cases) {
        LanguageFlag = static_cast<uint16_t>(c.language);
        char line[CaptureLimit + 1];
        BeginCapture(line);
        ConsolePutsFrom(text, c.column);
        EndCapture();
        EXPECT_STREQ(line, c.expected) << c.column;
    }
}

TEST_F(OutputTest, FloatFieldAndErase) {
    char line[CaptureLimit + 1];
    BeginCapture(line);
    PrintFloatField("1.5");
    ConsolePutc('|');
    PrintFloatField("-2");
    ConsolePutc('|');
    EraseChars(2);
    EndCapture();
    EXPECT_STREQ(line, "     1.5|    -2|\b \b\b \b");
}

TEST_F(OutputTest, ScreenOutputOffOutsideTheCoreTouchesNothing) {
    const std::string path = TempPath("redirect_off.txt");
    InterpreterState.RedirectHandle = FileCreate(path.c_str());
    ASSERT_GT(InterpreterState.RedirectHandle, 0);
    OutputState.LastOutputChar = '>';
    OutputState.ScreenOutput = 0;
    ConsolePuts("hidden");
    EXPECT_EQ(OutputState.LastOutputChar, '>');
    OutputState.ScreenOutput = 1;
    ConsolePuts("ok\xFE");   // the marker reaches the window but not the file
    EXPECT_EQ(OutputState.LastOutputChar, 0xFE);
    CloseRedirection(false);
    EXPECT_EQ(ReadWholeFile(path), "ok");
    std::remove(path.c_str());
}

// Inside the core: NLIST output reaches neither the command window nor the
// redirection file; LIST output reaches both, in order.
std::string RedirectPath;
void WriteWithScreenOutputSwitched() {
    AllocScreenBuffers();
    SetTextCursor(0, TextScreen.Rows - 1);
    InterpreterState.RedirectHandle = FileCreate(RedirectPath.c_str());
    OutputState.ScreenOutput = 0;
    ConsolePuts("hidden");
    OutputState.ScreenOutput = 1;
    ConsolePuts("shown");
    CloseRedirection(false);
}

TEST_F(OutputTest, ScreenOutputSwitchInsideTheCore) {
    RedirectPath = TempPath("redirect_core.txt");
    OutputState.LastOutputChar = 0;
    HostReset();
    HostStartFunction(WriteWithScreenOutputSwitched);
    EXPECT_EQ(CoreHost.CommandOutput, "shown");
    EXPECT_EQ(HostScreenRow(TextScreen.Rows - 1), "shown");
    EXPECT_EQ(HostScrollback(), "shown");
    EXPECT_EQ(OutputState.LastOutputChar, 'n');
    EXPECT_EQ(ReadWholeFile(RedirectPath), "shown");
    HostReset();
    std::remove(RedirectPath.c_str());
}

TEST_F(OutputTest, CommandFileInputTurnsLineEndsIntoCr) {
    const std::string path = TempPath("commands.txt");
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("AB\r\nC\nD\x1A" "E", f);
        std::fclose(f);
    }
    InterpreterState.CommandFileHandle = FileOpen(path.c_str(), 0);
    ASSERT_GT(InterpreterState.CommandFileHandle, 0);
    std::string got;
    int calls = 0, zeros = 0;
    while (InterpreterState.CommandFileHandle > 0 && calls < 100) {
        const int c = ReadInputChar();
        ++calls;
        if (c) got.push_back(static_cast<char>(c));
        else ++zeros;
    }
    EXPECT_EQ(got, "AB\rC\rD");     // LF after CR dropped, a lone LF is CR, Ctrl-Z ends the file
    EXPECT_EQ(InterpreterState.CommandFileHandle, 0);
    EXPECT_GE(zeros, calls / 2);    // every other request looks at the keyboard
    std::remove(path.c_str());
}

TEST_F(OutputTest, InputCharactersDropCtrlC) {
    const std::string path = TempPath("ctrlc.txt");
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("A\x03" "B\r\nmore", f);
        std::fclose(f);
    }
    InterpreterState.CommandFileHandle = FileOpen(path.c_str(), 0);
    ASSERT_GT(InterpreterState.CommandFileHandle, 0);
    EXPECT_EQ(GetInputChar(), 'A');
    EXPECT_EQ(GetInputChar(), 'B');
    EXPECT_EQ(GetInputChar(), '\r');
    EXPECT_EQ(GetInputChar(), 'm');
    CloseCommandFile();
    std::remove(path.c_str());
}

TEST_F(OutputTest, BreakKeyTakesAPendingStopRequest) {
    PendingEscape = 1;
    EXPECT_EQ(CheckBreakKey(), 1);
    EXPECT_EQ(PendingEscape, 0);
    EXPECT_EQ(CheckBreakKey(), 0);
    SetForceBreakRequest(1);
    EXPECT_EQ(CheckBreakKey(), 1);
    EXPECT_EQ(CheckBreakKey(), 0);
}

// While the exit question is open every check breaks; once it is answered No
// commands run on again.
TEST_F(OutputTest, BreakKeyHoldsWhileTheExitQuestionIsOpen) {
    CommandRunState = RunStateExit;
    EXPECT_EQ(CheckBreakKey(), 1);
    EXPECT_EQ(CheckBreakKey(), 1);
    CommandRunState = RunStateIdle;
    EXPECT_EQ(CheckBreakKey(), 0);
}

}  // namespace
