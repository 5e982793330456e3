// Journeys of looking at the program's variables: "?" in the command window
// (casts, pointers into arrays, the int quotient that does not fit), the
// local window at a stop, inspect windows, and the values and frames of
// programs of the user's own as the compiler described them.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "tests/e2e/delvaroapp.h"

namespace e2e {
namespace {

using Variables = DelvaroApp;

// A number cast to a narrower type shows that type's value in the command
// window: the decimal and the hexadecimal form agree.
TEST_F(Variables, QuestionShowsACastNumberInItsTypesWidth) {
    const std::string out = Command({"? (short)70000", "? (unsigned short)-1", "? (unsigned char)300", "? (char)0"});
    Shot("cast-values");   // the character's '\0' shows its backslash
    EXPECT_NE(out.find("(char) '\\0'"), std::string::npos) << out << See("char");
    EXPECT_NE(out.find("(short) 4464 (0x1170)"), std::string::npos) << out << See("short");
    EXPECT_NE(out.find("(ushort) 65535 (0xFFFF)"), std::string::npos) << out << See("ushort");
    EXPECT_NE(out.find("   44 (0x2C)"), std::string::npos) << out << See("uchar");
}

// An array plus a number points at one element of it, so -> reaches that
// element's member; the listing does not run past the array's end.
TEST_F(Variables, AnArrayPlusANumberIsAPointerToOneElement) {
    // The run to the end first, with time for a loaded machine: the values
    // are read once it has stopped.
    ASSERT_FALSE(Command({"G 1C"}, 90).empty());
    const std::string out = Command({"? path+1", "? (path+7)->x", "? path[7].x"});
    Shot("array-plus-number");
    EXPECT_NE(out.find("(struct point*) @FEDE0108"), std::string::npos) << out << See("path-plus-one");
    // fib(7), reached through the pointer and through the index alike.
    const size_t first = out.find("(int) 13 (0xD)");
    EXPECT_NE(first, std::string::npos) << out << See("member-through-pointer");
    EXPECT_NE(out.rfind("(int) 13 (0xD)"), first) << out << See("member-through-index");
}

// The one int quotient that does not fit, INT_MIN / -1, wraps to INT_MIN as
// the unit's division gives it; its remainder is 0.
TEST_F(Variables, IntMinDividedByMinusOneWrapsToIntMin) {
    const std::string quotient = Command({"? (int)0x80000000/-1"});
    EXPECT_NE(quotient.find("(int) -2147483648 (0x80000000)"), std::string::npos) << quotient << See("quotient");
    const std::string remainder = Command({"? (int)0x80000000%-1"});
    EXPECT_NE(remainder.find("(int) 0 (0x0)"), std::string::npos) << remainder << See("remainder");
}

// At a stop in main the local window shows what the terminal host's "?" shows.
TEST_F(Variables, TheLocalWindowShowsTheProgramsValuesAtAStop) {
    Command({"G .45"});
    Click(WindowBarButton("local"));
    std::string page;
    EXPECT_TRUE(WaitUntil([&] { return (page = TryCopyPage()).find("total") != std::string::npos; }, 10))
        << page << See("no-local-window");
    Shot("local-window");
    const std::string cli = Cli("G .45\n? i\n? total\n");
    std::smatch m;
    for (const char* name : {"i", "total"}) {
        SCOPED_TRACE(name);
        const std::string asked = std::string(">? ") + name + "\n";
        const size_t at = cli.find(asked);
        ASSERT_NE(at, std::string::npos) << cli;
        const std::string answer = cli.substr(at + asked.size(), cli.find('\n', at + asked.size()) - at - asked.size());
        ASSERT_TRUE(std::regex_search(answer, m, std::regex("\\) (-?[0-9]+)"))) << answer;
        EXPECT_TRUE(std::regex_search(page, std::regex(std::string("\\b") + name + "\\b[^\\n]*\\b" + m[1].str() + "\\b")))
            << name << " = " << m[1] << " in:\n" << page << See("local-values");
    }
}

// An inspect window on a structure lists its members, one a line.
TEST_F(Variables, AnInspectWindowOnAStructureListsItsMembers) {
    Command({"G fill_path", "G @"});
    Click(CommandSpot);
    Type("INS path[1]");
    Key("Return");
    std::string page;
    EXPECT_TRUE(WaitUntil([&] { return std::regex_search(page = TryCopyPage(), std::regex("\\bx\\b[^\\n]*\\n[^\\n]*\\by\\b")); }, 10))
        << page << See("inspect");
    Shot("inspect-structure");
    Key("Escape");
}

// Inspect windows: the members of a structure reached through a pointer
// expression show their values; memory outside the map shows as unreadable,
// reported once: the status bar's message goes after its time.
TEST_F(Variables, InspectWindowsShowMembersAndUnreadableMemory) {
    Command({"G main"});
    Click(CommandSpot);
    Type("INS *(path+2)");
    Key("Return");
    std::string page;
    EXPECT_TRUE(WaitUntil([&] { return (page = CopyPage()).find("(path+2)->x = ") != std::string::npos; }, 5))
        << page << See("members-blank");
    EXPECT_NE(page.find("(path+2)->y = "), std::string::npos) << page;
    Shot("members");
    Key("Escape");
    // The inspect window has gone: the page copied is another window's.
    EXPECT_TRUE(WaitUntil([&] { return TryCopyPage().find("(path+2)->x = ") == std::string::npos; }, 5))
        << See("inspect-not-closed");
    Click(CommandSpot);
    Type("INS *(int*)0xFEE00000");
    Key("Return");
    EXPECT_TRUE(WaitUntil([&] { return (page = CopyPage()).find("????") != std::string::npos; }, 5))
        << page << See("not-unreadable");
    Shot("unreadable");
    // One report: its message leaves the status bar after about 3 seconds
    // and none follows.
    EXPECT_TRUE(WaitUntil([&] { return PixelAt(StatusMessage) != "255,0,0"; }, 8)) << See("status-stays-red");
    // No second report: nothing to wait for but the time one would take.
    Settle(1000);
    EXPECT_NE(PixelAt(StatusMessage), "255,0,0") << See("status-red-again");
}

// An inspect window opened from another (a structure element of an array
// inspected deeper): F10 on a member offers its value in the change dialog,
// and ESC goes back to the window it was opened from, closing it.
TEST_F(Variables, AnInspectWindowOpenedFromAnotherGoesBackToIt) {
    Command({"G fill_path", "G @"});
    Click(CommandSpot);
    Type("INS path");
    Key("Return");
    std::string page;
    EXPECT_TRUE(WaitUntil([&] { return (page = TryCopyPage()).find("path[1]") != std::string::npos; }, 5))
        << page << See("no-array-window");
    Key("Down");
    Key("Return");
    EXPECT_TRUE(WaitUntil([&] { return (page = TryCopyPage()).find("path[1].x = ") != std::string::npos; }, 5))
        << page << See("no-element-window");
    Shot("inspect-chain");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(page, m, std::regex("path\\[1\\]\\.x = (-?[0-9]+) \\(0x([0-9a-fA-F]+)\\)"))) << page;
    Key("F10");
    ASSERT_TRUE(WaitWindow("ﾃﾞｰﾀ変更", 5)) << See("no-change-dialog");
    const std::string offered = ClipboardAfter("ctrl+a ctrl+c");
    Shot("change-dialog");
    EXPECT_TRUE(offered == m[1].str() || offered == "0x" + m[2].str()) << offered << See("change-dialog-value");
    Key("Escape");
    EXPECT_TRUE(WaitUntil([&] { return !WindowShown("ﾃﾞｰﾀ変更"); }, 5)) << See("change-dialog-open");
    Key("Escape");
    // The element's window went: the page copied is the array's.
    WaitUntil([&] { return (page = TryCopyPage()).find("path[1].x = ") == std::string::npos; }, 5);
    Shot("inspect-chain-back");
    EXPECT_EQ(page.find("path[1].x = "), std::string::npos) << page << See("escape-stayed");
    EXPECT_NE(page.find("path[1]"), std::string::npos) << page << See("escape-not-to-the-array");
}

// A structure in memory outside the map: each member line shows the one
// unreadable mark, its pointer member as its numbers.
TEST_F(Variables, EveryMemberThatCannotBeReadShowsTheUnreadableMark) {
    fs::copy_file(fs::path(EXAMPLES_DIR) / ".." / "tests" / "proginfo" / "fixtures" / "dwarf_classic.elf",
                  Dir / "DWTYPES.ELF");
    Command({"L DWTYPES.ELF"});
    Click(CommandSpot);
    Type("INS *(struct node*)0xFEE00000");
    Key("Return");
    std::string page;
    EXPECT_TRUE(WaitUntil([&] { return (page = TryCopyPage()).find("wide = ") != std::string::npos; }, 5))
        << page << See("no-members");
    Shot("unreadable-members");
    for (const char* member : {"value", "next", "wide"})
        EXPECT_NE(page.find(std::string(member) + " = ????"), std::string::npos) << member << "\n" << page << See("unreadable-member");
    EXPECT_EQ(page.find("*FFFFFFFF"), std::string::npos) << page << See("unreadable-pointer");
}

// Inspect windows are titled by where their values live: zoomed (F1), the
// window's title shows in the frame's.
TEST_F(Variables, InspectWindowsAreTitledByTheirValuesAddresses) {
    std::vector<std::string> titles;
    // Above the place where the inspect windows open over the command window.
    constexpr Spot CommandText{300, 500};
    for (const char* name : {"counter", "checksum"}) {
        Click(CommandText);
        Type(std::string("INS ") + name);
        Key("Return");
        // The inspect window has the keys once its page is the value's.
        std::string page;
        EXPECT_TRUE(WaitUntil([&] { return (page = TryCopyPage()).find(name) != std::string::npos; }, 10))
            << page << See(std::string("no-inspect-") + name);
        Key("F1");
        std::string title;
        EXPECT_TRUE(WaitUntil([&] { return (title = X.Link.WindowName(FrameId)).find('[') != std::string::npos; }, 5))
            << title << See(std::string("not-zoomed-") + name);
        Shot(std::string("inspect-") + name);
        std::smatch m;
        EXPECT_TRUE(std::regex_search(title, m, std::regex("\\[ｲﾝｽﾍﾟｸﾄ\\(@([0-9a-f]{8})\\)\\]"))) << title;
        titles.push_back(m.size() > 1 ? m[1].str() : title);
        Key("F1");
        EXPECT_TRUE(WaitUntil([&] { return (title = X.Link.WindowName(FrameId)).find('[') == std::string::npos; }, 5))
            << title << See(std::string("still-zoomed-") + name);
    }
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_NE(titles[0], titles[1]);
}

// Programs of the user's own, compiled by GCC (the fixtures of the program
// information tests), loaded beside the example.
class VariablesOfACompiledProgram : public DelvaroApp {
protected:
    void Prepare() override {
        const fs::path fixtures = fs::path(EXAMPLES_DIR) / ".." / "tests" / "proginfo" / "fixtures";
        for (const char* folder : {"wide", "types2", "lines2", "control"})
            fs::copy(fixtures / folder, Dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
};

// Float, double and 8-byte values are computed in their own width, as the
// program itself computed them (its e_ globals); long character escapes
// wrap instead of overflowing.
TEST_F(VariablesOfACompiledProgram, WideArithmeticShowsWhatTheCompilerComputed) {
    // The program runs to done(): what it computed is in place then. The
    // redirection's end is typed while it runs, and ends once it stopped,
    // with time for a loaded machine.
    ASSERT_FALSE(Command({"L WIDE.ELF", "G done"}, 90).empty()) << See("not-at-done");
    EXPECT_NE(WaitPcMoved(0), 0u) << See("not-at-done");
    std::string out;
    for (char c : Command({"? gf*2", "? gd+0", "? gll<0", "? gll+1", "? gll/10", "? -gll", "? gull>>32",
                           "? gull%1000", "? (int)gf", "? e_gll_div10", "H '\\777777777777'",
                           "? '\\xFFFFFFFFFFF'"}))
        if (c != '\r') out += c;
    Shot("wide-arithmetic");
    for (const char* value : {"(float) 3\n", "(double) -2.25\n", "(int) 1 (0x1)\n",
                              "(long long) -1234567890122 (0xFFFFFEE08E04FB36)", "(long long) 1234567890123 (0x11F71FB04CB)",
                              "(unsigned long long) 4275878552 (0xFEDCBA98)", "(unsigned long long) 720 (0x2D0)",
                              "(int) 255 (0xFF)", "000000FF"})
        EXPECT_NE(out.find(value), std::string::npos) << value << "\n" << out << See("wide-value");
    // gll/10 as the program computed it: the same text twice.
    const std::string tenth = "(long long) -123456789012 (0xFFFFFFE34166E5EC)";
    const size_t first = out.find(tenth);
    EXPECT_NE(first, std::string::npos) << out << See("gll-tenth");
    EXPECT_NE(out.rfind(tenth), first) << out << See("gll-tenth-expected");
    EXPECT_EQ(out.find("inf"), std::string::npos) << out;
    EXPECT_EQ(out.find("nan"), std::string::npos) << out;
}

// A structure with anonymous members: the watch window shows members of the
// anonymous structure and union by their names, the inspect window lists
// each member once (the union's float and int views of one word both), and
// "?" takes enumerators and floating constants.
TEST_F(VariablesOfACompiledProgram, AnonymousMembersAndEnumeratorsInTheWindows) {
    Command({"L CONTROL.ELF", "BP done", "G"});
    EXPECT_NE(WaitPcMoved(0), 0u) << See("not-at-done");
    std::string out;
    for (char c : Command({"BC *", "? loop.mode == MODE_AUTO", "? loop.gain > 1.5", "? 1.0/3", "? MODE_MANUAL"}))
        if (c != '\r') out += c;
    for (const char* value : {"(int) 1 (0x1)\n>? loop.gain > 1.5\n(int) 1 (0x1)\n", "(double) 0.333333333333333\n",
                              "(enum mode) MODE_MANUAL (1)"})
        EXPECT_NE(out.find(value), std::string::npos) << value << "\n" << out << See("question-answers");
    Click(CommandSpot);
    Type("INS loop");
    Key("Return");
    std::string page;
    EXPECT_TRUE(WaitUntil([&] { return (page = TryCopyPage()).find("loop.deep = ") != std::string::npos; }, 10))
        << page << See("inspect-anonymous-members");
    Shot("inspect-anonymous-members");
    // Each member once, from its own offset and type.
    for (const char* line : {"loop.tag = 7 ", "loop.x = -3 ", "loop.y = 12 ", "loop.f = 2.5", "loop.i = 1075838976 ",
                             "loop.lo = ", "loop.wide = 129 ", "loop.deep = 99 "}) {
        const size_t first = page.find(line);
        EXPECT_NE(first, std::string::npos) << line << "\n" << page << See("inspect-member");
        EXPECT_EQ(page.find(line, first + 1), std::string::npos) << line << " twice\n" << page;
    }
    Key("Escape");
    // Watches of members of the anonymous union and structure, by their names.
    RunCommandFile("watches", {"W ?loop.f", "W ?loop.i", "W ?loop.y"});
    Click(WindowBarButton("watch"));
    EXPECT_TRUE(WaitUntil([&] { return (page = TryCopyPage()).find("loop.y = ") != std::string::npos; }, 10))
        << page << See("watch-anonymous-members");
    Shot("watch-anonymous-members");
    for (const char* line : {"(float) loop.f = 2.5", "(int) loop.i = 1075838976 ", "(short) loop.y = 12 "})
        EXPECT_NE(page.find(line), std::string::npos) << line << "\n" << page << See("watch-anonymous-member");
}

// A structure of bit fields in one word is a structure, a one-byte
// enumeration holds values above 127 by name, and headers of one name from
// two directories show their own lines.
TEST_F(VariablesOfACompiledProgram, TypesAndLinesAsTheCompilerDescribedThem) {
    const std::string out = Command({"L TYPES2.ELF", "? gflags", "? gword", "? gblue", "? gwhite",
                                     "L LINES2.ELF", "D .a/conf.h:4", "D .b/conf.h:5"});
    Shot("types-and-lines");
    for (const char* value : {"(struct Flags) @FEDE0000 {", "(union Word) @FEDE0004 {", "(enum Colour) BLUE (200)",
                              "(enum Colour) WHITE (255)", "\n0000002A ", "\n000000AE "})
        EXPECT_NE(out.find(value), std::string::npos) << value << "\n" << out << See("type-or-line");
    // The second unit's copy of the header function has its source line in
    // the code view, and so has the start-up code at address 0.
    Command({"U 0xC0"});
    Click(CodeSpot);
    std::string page = CopyPage();
    Shot("second-copy");
    EXPECT_NE(page.find("TWICE.H:0002:static inline int twice"), std::string::npos) << page << See("second-copy-source");
    Command({"U 0xAE"});
    Click(CodeSpot);
    page = CopyPage();
    EXPECT_NE(page.find("return x + 200;"), std::string::npos) << page << See("b-conf-source");
    Command({"U 0"});
    Click(CodeSpot);
    page = CopyPage();
    Shot("code-at-zero");
    EXPECT_NE(page.find("CRT0.S:0005:"), std::string::npos) << page << See("start-up-source");
}

// A program of the user's own, built at -O2 for the V850E2 (the tests'
// corpus): PREPARE frames, a scheduled prologue, values in registers.
class VariablesOfAnOptimisedProgram : public DelvaroApp {
protected:
    void Prepare() override {
        fs::copy_file(fs::path(EXAMPLES_DIR) / ".." / "tests" / "proginfo" / "corpus" / "calls_e2_O2.elf", Dir / "CALLS.ELF",
                      fs::copy_options::overwrite_existing);
    }
};

// Back in six(10, 20, 30, 40, 50, 60) from its call of stop: K lists the
// frames once each, up to main, with the arguments the program has, and the
// local window shows the same values, the fifth and sixth from the caller's
// frame.
TEST_F(VariablesOfAnOptimisedProgram, TheFramesAndTheLocalWindowOfAnOptimisedFunctionAgree) {
    const std::string loaded = Command({"L CALLS.ELF"});
    ASSERT_NE(loaded.find("Complete"), std::string::npos) << loaded << See("load");
    // Each run to the break is a G that waits for its stop, so the next
    // line never meets a running target.
    Command({"G _stop", "G _stop", "G _stop", "G _stop", "G @"}, 90);
    const std::string k = Command({"K"});
    std::vector<std::string> frames;
    std::istringstream in(k);
    for (std::string line; std::getline(in, line);)
        if (line.size() > 1 && line[0] == ' ' && line[1] == '_') frames.push_back(line.substr(1));
    ASSERT_EQ(frames.size(), 2u) << k << See("frames");
    EXPECT_EQ(frames[0].rfind("_main+", 0), 0u) << k;
    EXPECT_EQ(frames[1].rfind("_six+", 0), 0u) << k;
    EXPECT_NE(frames[1].find("(a=A,b=14,c=1E,d=28,e=32,f=3C)"), std::string::npos) << k;
    Click(WindowBarButton("local"));
    std::string page;
    EXPECT_TRUE(WaitUntil([&] { return std::regex_search(page = TryCopyPage(), std::regex("\\bf = ")); }, 10))
        << page << See("no-optimised-locals");
    Shot("optimised-six-locals");
    for (const auto& [name, value] : {std::pair{"a", "10"}, {"b", "20"}, {"e", "50"}, {"f", "60"}})
        EXPECT_TRUE(std::regex_search(page, std::regex(std::string("\\b") + name + " = " + value + "\\b")))
            << name << " = " << value << " in:\n" << page << See("optimised-locals");
}

// The same kind of program built as users build theirs at -O2: the compiler
// made handle_set a clone of itself (its constant argument folded in, the
// argument it never uses dropped) and removed variables of folded.
class VariablesOfAReleaseBuild : public DelvaroApp {
protected:
    void Prepare() override {
        fs::copy_file(fs::path(EXAMPLES_DIR) / ".." / "tests" / "proginfo" / "corpus" / "release_e2_O2.elf", Dir / "RELEASE.ELF",
                      fs::copy_options::overwrite_existing);
    }
    // The local window's page once it shows `wanted`.
    std::string LocalPageWith(const std::string& wanted) {
        std::string page;
        WaitUntil([&] { return (page = CopyPage()).find(wanted) != std::string::npos; }, 10);
        return page;
    }
};

// Back in the clone from its call of stop, the local window lists the clone's
// parameters and locals by their names, the folded argument with its value
// and the dropped one as not available.
TEST_F(VariablesOfAReleaseBuild, TheLocalWindowShowsAClonesVariables) {
    const std::string loaded = Command({"L RELEASE.ELF"});
    ASSERT_NE(loaded.find("Complete"), std::string::npos) << loaded << See("load");
    Command({"BP _stop", "G", "G @"});
    Click(WindowBarButton("local"));
    const std::string page = LocalPageWith("mode = 2");
    Shot("release-clone-locals");
    for (const char* line : {"len = ", "i = ", "acc = ", "mode = 2", "unused = ????"})
        EXPECT_NE(page.find(line), std::string::npos) << line << " in:\n" << page << See("clone-locals");
}

// Back in folded from its call of stop: the constant the compiler put in
// place of k shows, and gone, never computed, is not available.
TEST_F(VariablesOfAReleaseBuild, TheLocalWindowShowsVariablesTheCompilerRemoved) {
    const std::string loaded = Command({"L RELEASE.ELF"});
    ASSERT_NE(loaded.find("Complete"), std::string::npos) << loaded << See("load");
    ASSERT_NE(Command({"BP _stop", "G", "G", "G"}).find("_stop(id=3)"), std::string::npos) << See("not-at-stop-3");
    Command({"G @"});
    Click(WindowBarButton("local"));
    const std::string page = LocalPageWith("k = 42");
    Shot("release-removed-locals");
    for (const char* line : {"k = 42", "gone = ????"})
        EXPECT_NE(page.find(line), std::string::npos) << line << " in:\n" << page << See("removed-locals");
}

// A generated program at -Os (tests/proginfo/generated): main went to a
// section of its own, so the compiler wrote its unit's location lists with
// whole addresses although the unit names a base address of its own.
class VariablesOfASplitUnit : public DelvaroApp {
protected:
    void Prepare() override {
        fs::copy_file(fs::path(EXAMPLES_DIR) / ".." / "tests" / "proginfo" / "generated" / "gen_4700_v850_Os.elf",
                      Dir / "GEN.ELF", fs::copy_options::overwrite_existing);
    }
};

// Back in func_2 from its second call of func_6, p_5 is in the register the
// function moved it to (0xFFF9, as the -O0 build shows), not in the argument
// register the call has since reused: in the frame line, with "?" and VAL,
// and in the local window.
TEST_F(VariablesOfASplitUnit, AParameterIsReadFromWhereItIsAtThePc) {
    const std::string loaded = Command({"L GEN.ELF"});
    ASSERT_NE(loaded.find("Complete"), std::string::npos) << loaded << See("load");
    // Each run is a G to func_6 that waits for its stop, so the next line
    // never meets a running target.
    Command({"G 6A", "G 6A", "G 6A", "G @"}, 60);
    const std::string k = Command({"K"});
    EXPECT_NE(k.find("func_2+4C(p_3=*FEDE0090,p_4=FFFFFFF9,p_5=FFF9)"), std::string::npos) << k << See("frames");
    for (const char* command : {"? p_5", "VAL p_5"}) {
        const std::string q = Command({command});
        EXPECT_NE(q.find("65529 (0xFFF9)"), std::string::npos) << q << See("question");
    }
    Click(WindowBarButton("local"));
    std::string page;
    EXPECT_TRUE(WaitUntil([&] { return (page = TryCopyPage()).find("p_5 = ") != std::string::npos; }, 10))
        << page << See("no-split-locals");
    Shot("split-unit-locals");
    EXPECT_TRUE(std::regex_search(page, std::regex("\\bp_5 = 65529\\b"))) << page << See("split-locals");
}

// A release build's file-scope variables and a packed structure's bit fields
// (tests/proginfo/corpus/filescope.c at -O2).
class VariablesAtFileScope : public DelvaroApp {
protected:
    void Prepare() override {
        fs::copy_file(fs::path(EXAMPLES_DIR) / ".." / "tests" / "proginfo" / "corpus" / "filescope_e2_O2.elf",
                      Dir / "FILESCOPE.ELF", fs::copy_options::overwrite_existing);
    }
};

// The watch window shows the constants the compiler folded statics into (a
// member of a constant structure too), and the statics it removed (an
// element of an array, a member of a structure) as not available; the inspect window of the packed structure lists the bit
// fields that run on past their storage units with the values the program
// read (-5, 100000, 0x5A5A5A5A, -9).
TEST_F(VariablesAtFileScope, RemovedStaticsAndPackedBitFieldsInTheWindows) {
    const std::string loaded = Command({"L FILESCOPE.ELF"});
    ASSERT_NE(loaded.find("Complete"), std::string::npos) << loaded << See("load");
    ASSERT_NE(Command({"BP _stop", "G"}).find("_stop(id=1)"), std::string::npos) << See("not-at-stop");
    Click(CommandSpot);
    Type("INS bits");
    Key("Return");
    std::string page;
    EXPECT_TRUE(WaitUntil([&] { return (page = TryCopyPage()).find("bits.tail = ") != std::string::npos; }, 10))
        << page << See("inspect-packed");
    Shot("inspect-packed");
    for (const char* line : {"bits.a = -5 ", "bits.b = 100000 ", "bits.c = 7 ", "bits.d = -100 ", "bits.e = 5 ",
                             "bits.w = 1515870810 ", "bits.f = -9 "})
        EXPECT_NE(page.find(line), std::string::npos) << line << "\n" << page << See("inspect-packed-member");
    Key("Escape");
    RunCommandFile("watches", {"W ?scale", "W ?limit", "W ?table[1]", "W ?origin.y", "W ?corner.y", "W ?bits.w"});
    Click(WindowBarButton("watch"));
    EXPECT_TRUE(WaitUntil([&] { return (page = TryCopyPage()).find("bits.w = ") != std::string::npos; }, 10))
        << page << See("watch-file-scope");
    Shot("watch-file-scope");
    for (const char* line : {"(short) scale = -3 ", "(int) limit = ????", "(int) table[1] = ????",
                             "(short) origin.y = ????", "(short) corner.y = 9 ", "(uint) bits.w = 1515870810 "})
        EXPECT_NE(page.find(line), std::string::npos) << line << "\n" << page << See("watch-file-scope-line");
}

}  // namespace
}  // namespace e2e
