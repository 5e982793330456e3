// The small commands of the core: PRMPT, VER, EXIT and Q, TIME, OPTION, MEM
// and HELP.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <regex>
#include <string>

#include "base/coroutine.h"
#include "base/report.h"
#include "base/strings.h"
#include "core/argparse.h"
#include "core/guiprotocol.h"
#include "core/interpreter.h"
#include "core/smallcommands.h"
#include "core/startup.h"
#include "hostlib/corehost.h"
#include "proginfo/symbols.h"

namespace {

class SmallCommandsHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        HostStartCore("");
        ASSERT_TRUE(CoreWaitsForInput());
    }
    void TearDown() override {
        HostShutdown();
        SymbolCaseSensitive = 1;
    }
    std::string Type(const std::string& line) {
        CoreHost.CommandOutput.clear();
        CoreHost.Requests.clear();
        EXPECT_TRUE(HostTypeLine(line)) << line;
        return HostCommandOutput();
    }
};

TEST_F(SmallCommandsHostTest, PromptCharacter) {
    std::string shown = Type("PRMPT #");
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), '#');
    EXPECT_EQ(HostCommandRows().back(), "#");
    shown = Type("PRMPT    ");   // blanks only: the prompt stays
    EXPECT_EQ(shown.back(), '#');
    Type("PRMPT >");
    EXPECT_EQ(StartupSettings.PromptChar, '>');
}

TEST_F(SmallCommandsHostTest, BannerTimeAndMem) {
    EXPECT_NE(Type("VER").find("\n\nDELVARO "), std::string::npos);
    static const std::regex stamp(R"(\n\d\d:\d\d:\d\d\.\d\d\d)");
    EXPECT_TRUE(std::regex_search(Type("TIME"), stamp));
    EXPECT_TRUE(std::regex_search(Type("TIME CLR"), stamp));
    const std::string mem = Type("MEM");
    EXPECT_EQ(mem.find("エラー"), std::string::npos) << mem;
}

TEST_F(SmallCommandsHostTest, ExitAndQAskTheFrameToClose) {
    for (const char* line : {"EXIT", "Q", "q"}) {
        CoreHost.FrameClosed = false;
        Type(line);
        EXPECT_TRUE(CoreHost.FrameClosed) << line;
        EXPECT_EQ(std::count(CoreHost.Requests.begin(), CoreHost.Requests.end(), ReqCloseFrame), 1) << line;
        // The host's frame declines: the core goes on at its prompt.
        EXPECT_TRUE(CoreWaitsForInput());
    }
}

// OPTION and HELP run outside the core here: a reported message lands in
// CoreErrorCode (message n gives n + 1), a request stays in GuiRequest.
class SmallCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetStartupDefaults(StartupSettings);
        InitMacroStore();
        while (BuiltinDefinitionsPending()) {
            ReadCommandInput();
            ExecuteLine();
        }
        ArgParseState.ErrorFlag = 0;
        CoreErrorCode = 0;
        GuiRequest = GuiRequestRec{};
    }
    void TearDown() override {
        SymbolCaseSensitive = 1;
        ArgParseState.ErrorFlag = 0;
        CoreErrorCode = 0;
        GuiRequest = GuiRequestRec{};
    }
    void Run(void (*handler)(), const char* arguments) {
        std::strcpy(DispatcherBuffer, arguments);
        ArgParseState.Ptr = DispatcherBuffer;
        ArgParseState.ErrorFlag = 0;
        CoreErrorCode = 0;
        handler();
    }
};

TEST_F(SmallCommandsTest, OptionSwitchesTheCaseOfSymbolNames) {
    struct Case {
        const char* Arguments;
        uint16_t Before;
        uint16_t After;
        uint16_t Error;   // CoreErrorCode: message 1 is string 2
    } cases[] = {
        {" OFF", 1, 0, 0}, {" ON", 0, 1, 0}, {" off", 1, 0, 0}, {" ONX", 0, 1, 0},
        {" 1", 1, 1, 2},   {"", 0, 0, 2},    {" ,ON", 1, 1, 0}, {" OF", 1, 1, 2},
    };
    for (const Case& c : cases) {
        SymbolCaseSensitive = c.Before;
        Run(CmdOption, c.Arguments);
        EXPECT_EQ(SymbolCaseSensitive, c.After) << c.Arguments;
        EXPECT_EQ(CoreErrorCode, c.Error) << c.Arguments;
    }
}

TEST_F(SmallCommandsHostTest, HelpListsTheCommandNamesOrThoseOfTheKeyword) {
    struct Case {
        const char* Line;
        const char* Shown;   // in the output
        bool All;            // every name listed
    } cases[] = {
        {"HELP DB", "\nD DB DW DL DS DD DT\nD[width] [start][,[end][,count]]", false},
        {"HELP db 100", "\nD DB DW DL DS DD DT", false},
        // The command's forms under its names: what each argument is.
        {"HELP BP", "\nBP\nBP                            ブレークポイントの一覧\nBP addr[,pass][,command]      addr: 名前", false},
        {"HELP BE", "\nBE n[,n..] or BE *             ブレークポイントを有効にする", false},
        {"HELP BH", "\nBH ABPn|!ABPn [addr[,addrmask[,data[,datamask]]]]", false},
        {"HELP W", "\nW ?expr | W start", false},
        {"HELP VAL", "\n? expr[,scope]", false},
        {"HELP TD", "\n   L または U [start][,end] 逆アセンブル", false},
        {"HELP MLIST", "\nMLIST", false},
        {"HELP", "\nWHILE{ DO{ ", true},
        {"HELP JJ", "\nWHILE{ DO{ ", true},   // no keyword: all names
    };
    for (const Case& c : cases) {
        const std::string shown = Type(c.Line);
        EXPECT_NE(shown.find(c.Shown), std::string::npos) << c.Line << "\n" << shown;
        EXPECT_EQ(shown.find(" UPUSH UPOP UEND ") != std::string::npos, c.All) << c.Line << "\n" << shown;
        EXPECT_EQ(shown.find("エラー"), std::string::npos) << c.Line << "\n" << shown;
        // No help file to open: no request for one.
        EXPECT_EQ(std::count(CoreHost.Requests.begin(), CoreHost.Requests.end(), ReqHelp), 0) << c.Line;
        // Each row fits the 80 cells of the command window (a double-byte
        // character takes two).
        for (const std::string& row : HostCommandRows()) EXPECT_LE(Utf8ToCp932(row).size(), 80u) << c.Line << ": " << row;
    }
}

}  // namespace
