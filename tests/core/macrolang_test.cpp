// The macro language through the test host: statements typed at the prompt or
// run from macros, with what the command window and the files show.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "base/output.h"
#include "base/textscreen.h"
#include "core/argparse.h"
#include "core/definitions.h"
#include "core/interpreter.h"
#include "core/keyboard.h"
#include "core/macrocall.h"
#include "core/macrolang.h"
#include "core/redirection.h"
#include "hostlib/corehost.h"
#include "workdir.h"

namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every "[...]" that PRINTF put out, joined. The formats use "&"
// conversions, so an echoed line's "[&d]" is told apart from its output.
std::string Printed(const std::string& output) {
    static const std::regex item(R"(\[[^\]\[&%]*\])");
    std::string joined;
    for (auto it = std::sregex_iterator(output.begin(), output.end(), item); it != std::sregex_iterator(); ++it)
        joined += it->str();
    return joined;
}

class MacroLangTest : public ::testing::Test {
protected:
    void SetUp() override {
        ArgParseState.Radix = 16;
        HostStartCore("");
        ASSERT_TRUE(CoreWaitsForInput());
    }
    void TearDown() override {
        HostShutdown();
        CloseRedirection(false);
        CloseCommandFile();
        OutputState.ScreenOutput = 1;
        ArgParseState.Radix = 16;
    }
    // Types the lines and returns what the command window got meanwhile
    // (UTF-8). Carriage returns are left out: a macro line's echo ends with
    // one, which puts the cursor back to the start of the row.
    std::string Type(const std::vector<std::string>& lines) {
        CoreHost.CommandOutput.clear();
        for (const std::string& line : lines) EXPECT_TRUE(HostTypeLine(line)) << line;
        std::string shown = HostCommandOutput();
        std::erase(shown, '\r');
        return shown;
    }
    // Defines macro JOB with the body, then runs it without echo and returns
    // what the command window got.
    std::string RunAsMacro(const std::vector<std::string>& body) {
        std::vector<std::string> lines = {"{JOB"};
        lines.insert(lines.end(), body.begin(), body.end());
        lines.push_back("}");
        lines.push_back("SALL");
        Type(lines);
        return Type({"JOB"});
    }
    ScopedWorkDir work{"delvaro_macrolang_"};
    const fs::path& dir = work.Dir;
};

TEST_F(MacroLangTest, ControlStatementsInsideAMacro) {
    struct Case {
        const char* Name;
        std::vector<std::string> Body;
        const char* Printed;
    } cases[] = {
        {"while", {".I=0", "WHILE{ I<3", "PRINTF '[&d]',I", ".I=I+1", "}"}, "[0][1][2]"},
        {"while 0 reads its body only", {"WHILE{ 0", "PRINTF '[x]'", "}", "PRINTF '[end]'"}, "[end]"},
        {"do runs once", {"DO{", "PRINTF '[d]'", "}WHILE 0"}, "[d]"},
        {"do counts", {".I=0", "DO{", "PRINTF '[&d]',I", ".I=I+1", "}WHILE I<2"}, "[0][1]"},
        {"repeat", {"REPEAT{ a,b,c", "PRINTF '[%%0%%2]'", "}"}, "[ac][bc][cc]"},
        {"for", {"FOR{ .I=0,I<3,.I=I+1", "PRINTF '[&d]',I", "}"}, "[0][1][2]"},
        {"for with brackets", {"FOR{ [.I=1],I<4,[.I=I+2]", "PRINTF '[&d]',I", "}"}, "[1][3]"},
        {"for without init and step", {".I=0", "FOR{ ,I<2", "PRINTF '[&d]',I", ".I=I+1", "}"}, "[0][1]"},
        {"if else", {"IF{ 1", "PRINTF '[a]'", "}ELSE{", "PRINTF '[b]'", "}", "PRINTF '[c]'"}, "[a][c]"},
        {"else if", {"IF{ 0", "PRINTF '[a]'", "}ELSEIF{ 1", "PRINTF '[b]'", "}ELSE{", "PRINTF '[c]'", "}"}, "[b]"},
        {"last else", {"IF{ 0", "PRINTF '[a]'", "}ELSEIF{ 0", "PRINTF '[b]'", "}ELSE{", "PRINTF '[c]'", "}"}, "[c]"},
        {"nested if",
         {"IF{ 1", "IF{ 0", "PRINTF '[x]'", "}ELSE{", "PRINTF '[y]'", "}", "PRINTF '[z]'", "}ELSE{", "PRINTF '[w]'",
          "}"},
         "[y][z]"},
        {"skipped branch holds blocks",
         {"IF{ 0", "WHILE{ 1", "IF{ 1", "}", "}", "}ELSE{", "PRINTF '[e]'", "}"},
         "[e]"},
        {"break leaves the loop, the body goes on",
         {".I=0", "WHILE{ 1", "IF{ I==2", "BREAK", "}", "PRINTF '[&d]',I", ".I=I+1", "}", "PRINTF '[after]'"},
         "[0][1][after]"},
        {"break in repeat", {"REPEAT{ 1,2,3", "IF{ %%0==2", "BREAK", "}", "PRINTF '[%%0]'", "}"}, "[1]"},
        {"break leaves only the inner loop",
         {".I=0", "WHILE{ I<2", "REPEAT{ a,b", "BREAK", "PRINTF '[no]'", "}", "PRINTF '[&d]',I", ".I=I+1", "}"},
         "[0][1]"},
        {"break outside loops ends the macro", {"PRINTF '[a]'", "BREAK", "PRINTF '[b]'"}, "[a]"},
        {"macro arguments in a block", {"REPEAT{ x", "PRINTF '[%0]'", "}"}, "[]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const uint32_t freeBefore = DefinitionTable.FreeOffset;
        const std::string shown = RunAsMacro(c.Body);
        EXPECT_EQ(Printed(shown), c.Printed) << shown;
        EXPECT_EQ(shown.find("エラー"), std::string::npos) << shown;
        EXPECT_TRUE(CoreWaitsForInput());
        EXPECT_EQ(InterpreterState.MacroDepth, 0);
        EXPECT_EQ(InterpreterState.IfDepth, 0);   // also after a BREAK inside an IF
        EXPECT_EQ(CurrentMacroFrame, nullptr);
        // The bodies of the blocks were given back; only the macro's own text stays.
        Type({"KILL JOB", "LALL"});
        EXPECT_EQ(DefinitionTable.FreeOffset, freeBefore);
    }
}

TEST_F(MacroLangTest, BlocksTypedAtThePrompt) {
    struct Case {
        std::vector<std::string> Lines;
        const char* Printed;
    } cases[] = {
        // A body typed at the keyboard keeps its "%" references for the block's own frame.
        {{"SALL", "REPEAT{ a,b,c", "PRINTF '%0 '", "}"}, "a b c "},
        {{"SALL", "FOR{ .I=0,I<3,.I=I+1", "PRINTF '<&d>',I", "}"}, "<0><1><2>"},
        {{"SALL", "IF{ 0", "PRINTF '<a>'", "}ELSE{", "PRINTF '<b>'", "}"}, "<b>"},
    };
    for (const Case& c : cases) {
        const std::string shown = Type(c.Lines);
        EXPECT_NE(shown.find(c.Printed), std::string::npos) << shown;
        EXPECT_EQ(InterpreterState.IfDepth, 0);
    }
}

TEST_F(MacroLangTest, StatementErrorsEndTheLineWithCommandError) {
    struct Case {
        std::vector<std::string> Lines;
    } cases[] = {
        {{"WHILE{"}},                      // no condition
        {{"WHILE{ 1,2"}},                  // more than one argument
        {{"FOR{ .I=0,,.I=I+1"}},           // empty condition
        {{"FOR{ a,b,c,d"}},
        {{"DO{", "PRINTF 'x'", "}"}},      // not closed by }WHILE
        {{"DO{", "}WHILE"}},                // }WHILE without condition
        {{"REPEAT{"}},
        {{"IF{"}},
        {{"}ELSE{"}},                      // no IF open
        {{"PRINTF"}},
        {{"PRINTF 'x',(("}},
        {{"WAIT (("}},
        {{"LOCATE 1"}},
    };
    const uint32_t freeBefore = DefinitionTable.FreeOffset;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Lines[0]);
        const std::string shown = Type(c.Lines);
        EXPECT_NE(shown.find("コマンド エラー"), std::string::npos) << shown;
        EXPECT_TRUE(CoreWaitsForInput());
        EXPECT_EQ(DefinitionTable.FreeOffset, freeBefore);
    }
    // An IF branch that already ran cannot take an else branch.
    const std::string shown = Type({"IF{ 0", "}ELSE{", "}ELSE{"});
    EXPECT_NE(shown.find("コマンド エラー"), std::string::npos) << shown;
}

TEST_F(MacroLangTest, PrintfFormatsWithAmpersandConversions) {
    struct Case {
        const char* Line;
        const char* Shown;
    } cases[] = {
        {"PRINTF '[&d]',A", "[10]"},                       // values in the default radix
        {"PF '[&04x|&-3d|&c]',1F,5,41", "[001F|5  |A]"},
        {"PRINTF '[100%]'", "[100%]"},                     // "%" prints itself
        {"PRINTF '[b\\101\\\\]'", "[bA\\]"},                // octal, backslash
        {"PRINTF [no quotes]", "[no quotes]"},
        {"PRINTF '[表示&d]',5", "[表示5]"},                  // the trail byte 0x5C of 表 is no escape
        {"PRINTF '[&d&d&d&d&d&d&d&d&d&d]',1,2,3,4,5,6,7,8,9,A,B", "[12345678910]"},
    };
    for (const Case& c : cases) {
        const std::string shown = Type({c.Line});
        EXPECT_NE(shown.find(c.Shown), std::string::npos) << c.Line << "\n" << shown;
        EXPECT_EQ(shown.find("エラー"), std::string::npos) << shown;
    }
}

TEST_F(MacroLangTest, EchoSwitches) {
    Type({"{ECHOT", "PRINTF '[e]'", "}"});
    std::string shown = Type({"ECHOT"});
    EXPECT_NE(shown.find(">PRINTF '[e]'"), std::string::npos) << shown;   // LALL: the line is echoed
    shown = Type({"SALL", "ECHOT"});
    EXPECT_EQ(shown.find(">PRINTF"), std::string::npos) << shown;
    EXPECT_NE(shown.find("[e]"), std::string::npos);
    shown = Type({"NLIST", "PRINTF '[hidden]'", "LIST", "PRINTF '[shown]'"});
    EXPECT_EQ(shown.find("[hidden]"), std::string::npos) << shown;
    EXPECT_NE(shown.find("[shown]"), std::string::npos) << shown;
}

TEST_F(MacroLangTest, KillRemovesUserMacrosOnly) {
    const uint32_t builtins = DefinitionTable.Count;
    const uint32_t freeStart = DefinitionTable.FreeOffset;
    Type({"{AA", "PRINTF '[a]'", "}", "{BB", "PRINTF '[b]'", "}"});
    const uint32_t freeAfterAa = DefinitionTable.FreeOffset;
    ASSERT_EQ(DefinitionTable.Count, builtins + 2);

    std::string shown = Type({"KILL aa"});
    EXPECT_EQ(DefinitionTable.Count, builtins + 1);
    EXPECT_EQ(FindDefinitionExact("AA"), -1);
    EXPECT_LT(DefinitionTable.FreeOffset, freeAfterAa);   // its text was cut out
    EXPECT_EQ(Printed(Type({"SALL", "BB"})), "[b]");        // the text behind it still runs

    struct Case {
        const char* Line;
        const char* Shown;
    } cases[] = {
        {"KILL DB", "\nDB は登録されていません"},
        {"KILL NONE", "\nNONE は登録されていません"},
        {"KILL", "コマンドのフォーマットが不正です"},
    };
    for (const Case& c : cases) {
        shown = Type({c.Line});
        EXPECT_NE(shown.find(c.Shown), std::string::npos) << c.Line << "\n" << shown;
        EXPECT_EQ(shown.find("コマンド エラー"), std::string::npos) << shown;
    }
    shown = Type({"{KK", "KILL BB", "}", "KK"});
    EXPECT_NE(shown.find("マクロ内でのマクロ削除はできません"), std::string::npos) << shown;
    EXPECT_NE(FindDefinitionExact("BB"), -1);

    shown = Type({"KILL *"});
    EXPECT_EQ(DefinitionTable.Count, static_cast<uint32_t>(BuiltinKeywordCount + 1));
    EXPECT_EQ(DefinitionTable.FreeOffset, freeStart);
    EXPECT_EQ(FindDefinitionExact("BB"), -1);
    EXPECT_NE(FindDefinitionExact("Q"), -1);
    EXPECT_EQ(shown.find('?'), std::string::npos) << shown;   // the built-ins load silently
    EXPECT_EQ(InterpreterState.MacroLineEcho, 1);
    EXPECT_TRUE(CoreWaitsForInput());
}

TEST_F(MacroLangTest, MacroFileWrittenByMlistDefinesTheMacrosAgain) {
    Type({"{ZED", "REPEAT{ %0", "PRINTF '[z%%0]'", "}", "}", "{ALPHA", "PRINTF '[a]'", "}"});
    const std::string listed = Type({"MLIST"});
    EXPECT_NE(listed.find("\nALPHA\nQ\nZED\n"), std::string::npos) << listed;
    const std::string body = Type({"MLIST ZED"});
    EXPECT_NE(body.find("\nREPEAT{ %0\nPRINTF '[z%%0]'\n}\n"), std::string::npos) << body;

    Type({"MLIST > macros.mcr"});
    EXPECT_EQ(InterpreterState.RedirectHandle, 0);
    const std::string file = ReadBytes(dir / "macros.mcr");
    EXPECT_EQ(file,
              "* loading macros.mcr\r\nnlist\r\n"
              "{ALPHA\r\nPRINTF '[a]'\r\n}\r\n"
              "{Q\r\nEXIT %0\r\n}\r\n"
              "{ZED\r\nREPEAT{ %0\r\nPRINTF '[z%%0]'\r\n}\r\n}\r\n"
              "list\r\n* load end\r\n");

    Type({"KILL *"});
    ASSERT_EQ(FindDefinitionExact("ZED"), -1);
    const std::string loading = Type({"< macros.mcr"});
    EXPECT_EQ(loading.find('?'), std::string::npos) << loading;   // defined silently
    EXPECT_EQ(InterpreterState.CommandFileHandle, 0);
    EXPECT_EQ(OutputState.ScreenOutput, 1);
    const std::string again = Type({"MLIST"});
    EXPECT_EQ(again.substr(again.find('\n')), listed.substr(listed.find('\n')));
    EXPECT_EQ(Printed(Type({"SALL", "ZED 1"})), "[z1]");
}

TEST_F(MacroLangTest, LongMacroListPausesAtEachPage) {
    // Twelve macros and Q: the command region shows rows - 1 names before the pause.
    std::vector<std::string> lines;
    for (char c = 'A'; c < 'A' + 12; ++c) {
        lines.push_back(std::string("{MAC") + c);
        lines.push_back("N 10");
        lines.push_back("}");
    }
    Type(lines);
    const size_t page = TextScreen.CommandRows - 1u;
    ASSERT_LT(page, 12u);
    std::string shown = Type({"MLIST"});
    EXPECT_NE(shown.find("中断：＾Ｃキー，継続：その他のキー"), std::string::npos) << shown;
    EXPECT_NE(shown.find(std::string("MAC") + static_cast<char>('A' + page - 1)), std::string::npos) << shown;
    EXPECT_EQ(shown.find(std::string("MAC") + static_cast<char>('A' + page)), std::string::npos) << shown;
    CoreHost.CommandOutput.clear();
    HostTypeChar(27);   // ESC stops the list
    shown = HostCommandOutput();
    EXPECT_EQ(shown.find("MACL"), std::string::npos) << shown;
    EXPECT_TRUE(CoreWaitsForInput());
    // Any other key goes on to the end.
    Type({"MLIST"});
    CoreHost.CommandOutput.clear();
    HostTypeChar(' ');
    EXPECT_NE(HostCommandOutput().find("MACL\nQ\n"), std::string::npos) << HostCommandOutput();
}

TEST_F(MacroLangTest, RedirectionWritesTheOutputWithAnEndMark) {
    Type({"> out.txt", "PRINTF '[first]\\n'", ">"});
    std::string file = ReadBytes(dir / "out.txt");
    ASSERT_FALSE(file.empty());
    EXPECT_NE(file.find("[first]\r\n"), std::string::npos) << file;
    EXPECT_EQ(file.back(), '\x1A');
    EXPECT_EQ(file.find('\x1A'), file.size() - 1);

    // ">>" continues over the end mark: one mark, at the end.
    Type({">> out.txt", "PRINTF '[second]'", ">"});
    file = ReadBytes(dir / "out.txt");
    EXPECT_LT(file.find("[first]"), file.find("[second]")) << file;
    EXPECT_EQ(file.find('\x1A'), file.size() - 1) << file;

    // A file without an end mark loses none of its bytes.
    std::ofstream(dir / "plain.txt", std::ios::binary) << "keep";
    Type({">> plain.txt", "PRINTF '[x]'", ">"});
    file = ReadBytes(dir / "plain.txt");
    EXPECT_EQ(file.rfind("keep", 0), 0u) << file;
    EXPECT_NE(file.find("[x]"), std::string::npos);
    EXPECT_EQ(file.back(), '\x1A');

    // An empty ">>" target is created.
    Type({">> new.txt", "PRINTF '[n]'", ">"});
    EXPECT_NE(ReadBytes(dir / "new.txt").find("[n]"), std::string::npos);

    // Control bytes stay out, a backspace takes back the byte before it.
    Type({"> bs.txt", "PRINTF '[ab\\bc\\001]'", ">"});
    EXPECT_NE(ReadBytes(dir / "bs.txt").find("[ac]"), std::string::npos) << ReadBytes(dir / "bs.txt");
}

TEST_F(MacroLangTest, RedirectionReplacesWhatTheFileHeld) {
    // ">" over a longer file: the file holds the new output alone, whether
    // the output is longer than one byte or nothing but the end mark.
    struct Case {
        const char* Output;   // PRINTF's text, or null for none
        const char* Kept;     // expected in the file
    } cases[] = {{"[short]", "[short]"}, {nullptr, ""}};
    for (const Case& c : cases) {
        std::ofstream(dir / "old.txt", std::ios::binary) << std::string(100000, 'x');
        std::vector<std::string> lines = {"> old.txt"};
        if (c.Output) lines.push_back(std::string("PRINTF '") + c.Output + "'");
        lines.push_back(">");
        Type(lines);
        const std::string file = ReadBytes(dir / "old.txt");
        EXPECT_EQ(file.find('x'), std::string::npos) << file.size();
        EXPECT_LT(file.size(), 200u);
        EXPECT_NE(file.find(c.Kept), std::string::npos) << file;
        ASSERT_FALSE(file.empty());
        EXPECT_EQ(file.find('\x1A'), file.size() - 1) << file;
    }
}

TEST_F(MacroLangTest, RedirectedOutputIsInTheFileWhenTheCommandEnds) {
    // The file's bytes are buffered, but each command's output is in the
    // file once the core waits for the next line, and a large output keeps
    // its order across the buffer's writes (0x800 lines of about 40 bytes).
    Type({"> live.txt", "PRINTF '[one]'"});
    EXPECT_NE(ReadBytes(dir / "live.txt").find("[one]"), std::string::npos);
    Type({"PRINTF '[ab\\bc]'"});   // a backspace takes back a buffered byte
    EXPECT_NE(ReadBytes(dir / "live.txt").find("[ac]"), std::string::npos);
    Type({".I=0", "WHILE{ I<800", "PRINTF '[&d]\\n',I", ".I=I+1", "}"});
    const std::string file = ReadBytes(dir / "live.txt");
    EXPECT_NE(file.find("[0]\r\n"), std::string::npos);
    EXPECT_LT(file.find("[1]\r\n"), file.find("[2046]\r\n"));
    EXPECT_NE(file.find("[2047]\r\n"), std::string::npos);
    Type({">"});
    EXPECT_EQ(ReadBytes(dir / "live.txt").back(), '\x1A');
}

TEST_F(MacroLangTest, FileErrorsAbandonTheCommand) {
    struct Case {
        const char* Line;
        const char* Shown;
    } cases[] = {
        {"> no_such_dir/out.txt", "ファイルがクリエートできません"},
        {"MLIST > no_such_dir/m.mcr", "ファイルがクリエートできません"},
        {"< missing.mcr", "指定ファイルがありません"},
        {"> /tmp", "ファイルがクリエートできません"},       // a directory is no file to write
        {"< /tmp", "指定ファイルがありません"},            // nor to read commands from
        {">> /dev/full", "ディスクがいっぱいです"},   // every write fails
    };
    for (const Case& c : cases) {
        if (std::string(c.Line).find("/dev/full") != std::string::npos && !fs::exists("/dev/full")) continue;
        const std::string shown = Type({c.Line});
        EXPECT_NE(shown.find(c.Shown), std::string::npos) << c.Line << "\n" << shown;
        EXPECT_EQ(InterpreterState.RedirectHandle, 0);
        EXPECT_TRUE(CoreWaitsForInput());
        EXPECT_NE(Type({"PRINTF '[ok]'"}).find("[ok]"), std::string::npos);
    }
}

// A core ended in the middle of a redirected command, its output still
// buffered, leaves nothing for the next core: that one's first redirection
// reports its own error (not a failed write of the old bytes to a handle that
// is gone), and no old byte reaches a file of the new core.
TEST_F(MacroLangTest, ACoreEndedWithOutputBufferedLeavesNothingForTheNext) {
    ScopedWorkDir work("delvaro_redirect_");
    Type({"> old.txt"});
    RedirectOutPlain("stale", 5);   // what a command the core did not finish wrote
    HostReset();
    HostStartCore("");
    ASSERT_TRUE(CoreWaitsForInput());
    const std::string shown = Type({"> no_such_dir/out.txt"});
    EXPECT_NE(shown.find("ファイルがクリエートできません"), std::string::npos) << shown;
    Type({"> new.txt", "PRINTF '[new]'", ">"});
    const auto text = [](const char* name) {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_NE(text("new.txt").find("[new]"), std::string::npos) << text("new.txt");
    EXPECT_EQ(text("new.txt").find("stale"), std::string::npos) << text("new.txt");
    EXPECT_EQ(text("old.txt").find("stale"), std::string::npos) << text("old.txt");
}

TEST_F(MacroLangTest, CommandFileFeedsTheInput) {
    std::ofstream(dir / "cmds.txt", std::ios::binary) << "PRINTF '[&d]',1\r\nPRINTF '[&d]',2\n\x1APRINTF '[&d]',3\r\n";
    const std::string shown = Type({"< cmds.txt"});
    EXPECT_EQ(Printed(shown), "[1][2]") << shown;
    EXPECT_EQ(InterpreterState.CommandFileHandle, 0);
    EXPECT_TRUE(CoreWaitsForInput());
}

TEST_F(MacroLangTest, WaitEndsOnAKeyAndEscStopsTheMacro) {
    Type({"{WT", "WAIT", "PRINTF '[after]'", "}", "SALL"});
    Type({"WT"});
    ASSERT_TRUE(CoreWaitsForInput());   // waiting for the key
    CoreHost.CommandOutput.clear();
    HostTypeChar('x');
    EXPECT_EQ(Printed(HostCommandOutput()), "[after]");

    Type({"WT"});
    CoreHost.CommandOutput.clear();
    HostTypeChar(27);
    EXPECT_EQ(Printed(HostCommandOutput()), "");
    EXPECT_EQ(InterpreterState.BreakState, 0);   // cleared by the next read at the prompt
    EXPECT_EQ(Printed(Type({"PRINTF '[&x]',A"})), "[A]");

    // WAIT 0 returns at once.
    EXPECT_EQ(Printed(Type({"WAIT 0", "PRINTF '[&x]',B"})), "[B]");
}

// The user interface resumes the core without a key too: when a key is let
// go (the Enter that ended the command line), when the held modifiers change,
// for window events. A wait for a key outlasts those and ends at a key.
TEST_F(MacroLangTest, WaitsForAKeyOutlastResumesWithoutAKey) {
    std::vector<std::string> lines;
    for (char c = 'A'; c < 'A' + 12; ++c) {
        lines.push_back(std::string("{MAC") + c);
        lines.push_back("N 10");
        lines.push_back("}");
    }
    lines.push_back("{WT");
    lines.push_back("WAIT");
    lines.push_back("PRINTF '[after]'");
    lines.push_back("}");
    lines.push_back("SALL");
    Type(lines);
    const auto resumeWithoutKey = [] {
        for (int i = 0; i < 3; ++i) HostKey(0, 0, 0);
    };
    struct Case {
        const char* Line;
        const char* Done;   // what the command window shows once the key came
    } cases[] = {
        {"WT", "[after]"},      // WAIT without a count
        {"MLIST", "MACL\n"},   // the page pause of a long listing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Line);
        Type({c.Line});
        CoreHost.CommandOutput.clear();
        resumeWithoutKey();
        EXPECT_TRUE(CoreWaitsForInput());
        EXPECT_EQ(HostCommandOutput().find(c.Done), std::string::npos) << HostCommandOutput();
        HostTypeChar('x');
        EXPECT_NE(HostCommandOutput().find(c.Done), std::string::npos) << HostCommandOutput();
        EXPECT_FALSE(KeyState.PressWaiting);
    }
}

TEST_F(MacroLangTest, CursorStatementsPlaceTheCursorInTheCommandRegion) {
    Type({"PRINTF 'filler\\nfiller\\nfiller\\n'", "CLS"});
    std::vector<std::string> rows = HostCommandRows();
    ASSERT_GE(rows.size(), 4u);
    for (size_t i = 0; i + 1 < rows.size(); ++i) EXPECT_EQ(rows[i], "") << i;

    Type({"{PLACE", "CLS", "LOCATE 12,2", "PRINTF 'here'", "HOME", "PRINTF 'top'", "}", "SALL", "PLACE"});
    rows = HostCommandRows();
    EXPECT_EQ(rows[2].substr(0, 16), "            here") << rows[2];   // decimal: column 12
    EXPECT_EQ(rows[0].substr(0, 3), "top") << rows[0];
    EXPECT_EQ(InterpreterState.AfterLocate, 0);   // taken by the echo of the next macro line
}

TEST_F(MacroLangTest, SixteenNestedCallsAreRefused) {
    // L1 calls L2 ... L15 prints and calls L16, the sixteenth level.
    std::vector<std::string> lines;
    for (int level = 1; level <= 16; ++level) {
        lines.push_back("{L" + std::to_string(level));
        if (level == 15) lines.push_back("PRINTF '[15]'");
        lines.push_back(level < 16 ? "L" + std::to_string(level + 1) : "PRINTF '[16]'");
        lines.push_back("}");
    }
    lines.push_back("SALL");
    Type(lines);
    const std::string shown = Type({"L1"});
    EXPECT_NE(shown.find("[15]"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("[16]"), std::string::npos) << shown;
    EXPECT_NE(shown.find("マクロが１６レベル以上入れ子になっています"), std::string::npos) << shown;
    EXPECT_EQ(InterpreterState.MacroDepth, 0);
}

}  // namespace
