// The execution commands, break points, registers and the call stack through
// the terminal host delvaro-cli, on the compiled call chain of
// fixtures/calls.c (main -> outer -> middle -> leaf) placed in simulated
// memory by the emulator unit's own "load" command. The commands run from a
// command file so that the run loops' key polls see no typed input.
#include <gtest/gtest.h>

#include "tests/proginfo/clianswer.h"
#include "tests/testmain/clirun.h"
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class ExecCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("delvaro_exec_" + std::to_string(getpid()));
        fs::create_directories(dir);
        ASSERT_TRUE(fs::exists(CliPath())) << CliPath();
        std::ofstream(dir / "DLVV850E2T.CFG") << "MAP 00000000,000FFFFF\nMAP FEDE0000,FEDFFFFF\n"
                                                 "MAP FFFF0000,FFFFFFFF\nINIT_PC 00000000\nINIT_SP FEDFFFF0\n";
        for (const char* f : {"calls_fp.elf", "calls_fp.sym", "calls_nofp.elf", "calls_nofp.sym", "prologues.elf",
                              "prologues.sym"})
            fs::copy_file(fs::path(FIXTURE_DIR) / f, dir / f, fs::copy_options::overwrite_existing);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Loads the program variant of calls.c, defines its symbols and runs the lines.
    CliResult Run(const std::string& variant, const std::vector<std::string>& lines) {
        return RunProgram("calls_" + variant, lines);
    }
    CliResult RunProgram(const std::string& program, const std::vector<std::string>& lines) {
        std::ofstream cmds(dir / "cmds.txt", std::ios::binary);
        cmds << "&load " << program << ".elf\n" << ReadWholeFile(dir / (program + ".sym"));
        for (const std::string& l : lines) cmds << l << "\n";
        cmds.close();
        CliResult r = RunCli(dir, "<cmds.txt\n", "-XG", "HVXSIM_MODE=step:1000");
        r.Out = Plain(r.Out);
        return r;
    }
    fs::path dir;
};

TEST_F(ExecCliTest, GoWithStartAndBreakAddressStopsThereWithTheRegisterLine) {
    CliResult r = Run("fp", {"G =0,_leaf"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::string a = Answer(r.Out, "G =0,_leaf");
    EXPECT_NE(a.find("R 0- 7:00000000 "), std::string::npos) << a;
    EXPECT_NE(a.find("    PC:00000010"), std::string::npos) << a;
    EXPECT_NE(a.find("leaf()"), std::string::npos) << a;   // the frame line at the function's entry
}

TEST_F(ExecCliTest, TraceAndStepAdvanceByTheInstructionAndOverTheCall) {
    struct Case {
        const char* What;
        std::vector<std::string> Lines;
        const char* Command;
        const char* Pc;
    } cases[] = {
        {"trace from a 4-byte instruction (movhi at the reset PC)", {}, "T", "PC:00000004"},
        {"trace from a 2-byte instruction (add -4, sp)", {"G =0,_leaf"}, "T", "PC:00000012"},
        {"step over the JARL to main", {"G =0,8"}, "P", "PC:0000000C"},
        {"trace into the JARL to main", {"G =0,8"}, "T", "PC:000000FC"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = c.Lines;
        lines.push_back(c.Command);
        CliResult r = Run("fp", lines);
        ASSERT_EQ(r.Status, 0) << c.What << r.Err;
        const std::string a = Answer(r.Out, c.Command);
        EXPECT_NE(a.find(c.Pc), std::string::npos) << c.What << "\n" << a;
    }
}

TEST_F(ExecCliTest, APassCountStopsOnTheThirdArrival) {
    // From the first call of leaf (x = 1) the next arrivals are leaf(4),
    // leaf(2) and leaf(7): the third has r6 = 7.
    CliResult r = Run("fp", {"G =0,_leaf", "BP _leaf,3", "G ,/W", "BP"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::string a = Answer(r.Out, "G ,/W");
    EXPECT_NE(a.find("R 0- 7:00000000 00000000 00000000 FEDFFFC0 00000000 00000000 00000007 "), std::string::npos)
        << a;
    EXPECT_NE(a.find("PC:00000010"), std::string::npos) << a;
    EXPECT_NE(r.Err.find("ﾌﾞﾚｰｸ No.= 1"), std::string::npos) << r.Err;
    // The count is used up: the entry stops at every further arrival.
    EXPECT_NE(Answer(r.Out, "BP").find(" 1  E  00000010          1 _leaf"), std::string::npos) << Answer(r.Out, "BP");
}

TEST_F(ExecCliTest, TheTableHoldsFifteenBreakPoints) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 16; ++i) lines.push_back("BP " + std::to_string(2 * i));
    lines.push_back("BP");
    CliResult r = Run("fp", lines);
    ASSERT_EQ(r.Status, 1) << r.Err;
    EXPECT_NE(Answer(r.Out, "BP 32").find("ﾌﾞﾚｰｸﾎﾟｲﾝﾄが設定できません（最大15ポイント）"), std::string::npos) << r.Out;
    const std::string list = Answer(r.Out, "BP");
    EXPECT_NE(list.find("15  E  00000030"), std::string::npos) << list;
    EXPECT_EQ(list.find("16  E"), std::string::npos) << list;
}

TEST_F(ExecCliTest, ClearDisableSaveAndReplayKeepNumbersAndStates) {
    CliResult r = Run("fp", {"BP 10", "BP 20", "BP 30", "BC 2", "BD 2", "BE 3", "BS", "BC *", "BL", "BP"});
    ASSERT_EQ(r.Status, 1) << r.Err;
    EXPECT_NE(Answer(r.Out, "BE 3").find("番号指定が誤りです"), std::string::npos) << r.Out;
    const std::string list = Answer(r.Out, "BP");
    EXPECT_NE(list.find(" 1  E  00000010 "), std::string::npos) << list;
    EXPECT_NE(list.find(" 2  D  00000030 "), std::string::npos) << list;
    EXPECT_EQ(list.find(" 3 "), std::string::npos) << list;
}

TEST_F(ExecCliTest, ReturnStopsAtTheCallersNextInstruction) {
    // leaf is called by middle through "jarl .+4, lp; add 4, lp; jmp [r10]":
    // the return lands after the jmp (fp: 0x70, nofp: 0x5E), from the
    // function's entry and from inside its body alike.
    struct Case {
        const char* Variant;
        std::vector<std::string> Lines;
        const char* Pc;
    } cases[] = {
        {"fp", {"G =0,_leaf", "G @"}, "PC:00000070"},
        {"fp", {"G =0,_leaf", "T 5", "G @"}, "PC:00000070"},
        {"nofp", {"G =0,_leaf", "G @"}, "PC:0000005E"},
        {"nofp", {"G =0,_leaf", "T 5", "G @"}, "PC:0000005E"},
        {"nofp", {"G =0,_middle", "T 4", "G @"}, "PC:000000A6"},
    };
    for (const Case& c : cases) {
        CliResult r = Run(c.Variant, c.Lines);
        ASSERT_EQ(r.Status, 0) << r.Err;
        const std::string a = Answer(r.Out, "G @");
        EXPECT_NE(a.find(c.Pc), std::string::npos) << c.Variant << " " << c.Lines.size() << "\n" << a;
    }
}

TEST_F(ExecCliTest, ReturnWithoutACallerIsAnAddressError) {
    // At _start no function called the program: no return address.
    CliResult r = Run("nofp", {"G =0,4", "G @"});
    ASSERT_EQ(r.Status, 1) << r.Err;
    EXPECT_NE(Answer(r.Out, "G @").find("アドレス指定が誤りです"), std::string::npos) << r.Out;
}

TEST_F(ExecCliTest, TheBacktraceListsTheCallChainWithReturnAddresses) {
    struct Case {
        const char* Variant;
        const char* Lines;   // outermost first: main, outer, middle, then leaf itself
    } cases[] = {
        {"fp", " _main+2A()\n _outer+28()\n _middle+24()\n _leaf+8()"},
        {"nofp", " _main+24()\n _outer+22()\n _middle+1E()\n _leaf+C()"},
    };
    for (const Case& c : cases) {
        CliResult r = Run(c.Variant, {"G =0,_leaf", "T 3", "K"});
        ASSERT_EQ(r.Status, 0) << r.Err;
        EXPECT_EQ(WithoutCodeView(Answer(r.Out, "K")), c.Lines) << c.Variant;
    }
}

// The hand-written prologues of fixtures/prologues.S, stopped before, inside
// and after them: whatever part of the prologue has run, the caller is main.
// Every local word and main's own frame hold the address of _decoy, so a
// frame size counted wrongly (an instruction that has not run taken as run,
// the frame register's 4-byte ADDI taken as 2 bytes, which hides the
// allocation after it) reads _decoy as the caller.
TEST_F(ExecCliTest, TheBacktraceFindsTheCallerAtEveryStepOfAPrologue) {
    struct Case {
        const char* Stop;
        const char* Lines;
    } cases[] = {
        {"_prepared", " _main+12()\n _prepared()"},              // at the entry: nothing has run
        {"_prepared+4", " _main+12()\n _prepared+4()"},          // PREPARE has run
        {"_prepared+8", " _main+12()\n _prepared+8()"},          // and the frame register's ADDI, not the ADD
        {"_prepared+A", " _main+12()\n _prepared+A()"},          // the whole prologue
        {"_prepared+20", " _main+12()\n _prepared+20()"},        // lp cleared, the locals written
        {"_framed+2", " _main+16()\n _framed+2()"},              // the ADD has run, not the ADDI
        {"_framed+6", " _main+16()\n _framed+6()"},              // lp not saved yet
        {"_framed+1C", " _main+16()\n _framed+1C()"},            // lp cleared, the locals written
    };
    for (const Case& c : cases) {
        CliResult r = RunProgram("prologues", {std::string("G =0,") + c.Stop, "K"});
        ASSERT_EQ(r.Status, 0) << r.Err;
        EXPECT_EQ(WithoutCodeView(Answer(r.Out, "K")), c.Lines) << c.Stop << "\n" << r.Out;
    }
}

TEST_F(ExecCliTest, RegisterWritesTouchOnlyTheNamedRegister) {
    CliResult r = Run("fp", {"G =0,_leaf", "&log on call.log", "R R7", "55", "", "   ", "&log off", "R"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::string log = ReadWholeFile(dir / "call.log");
    std::vector<std::string> writes;
    for (size_t at = 0; (at = log.find("HvxSetReg", at)) != std::string::npos; ++at)
        writes.push_back(log.substr(at, log.find('\n', at) - at));
    ASSERT_EQ(writes.size(), 1u) << log;
    EXPECT_NE(writes[0].find("reg=7 value=0x00000055"), std::string::npos) << writes[0];
    EXPECT_NE(Answer(r.Out, "R").find("R 0- 7:00000000 00000000 00000000 FEDFFFC0 00000000 00000000 00000001 00000055"),
              std::string::npos)
        << r.Out;
}

TEST_F(ExecCliTest, RegisterNamesAndAliases) {
    CliResult r = Run("fp", {"G =0,_leaf", "STAT", "STAT 5", "20", "R sp", "FEDF0000", ".", "R r0", "R"});
    ASSERT_EQ(r.Status, 1) << r.Err;
    const std::string stat = Answer(r.Out, "STAT");
    EXPECT_NE(stat.find("PSW(5)          = 00000020   NP:0 EP:0 ID:1 SAT:0 C:0 O:0 S:0 Z:0"), std::string::npos)
        << stat;
    EXPECT_NE(stat.find("ASID(23)        = 00000000"), std::string::npos) << stat;
    // "5" is PSW's alias; the system register is offered alone.
    EXPECT_NE(Answer(r.Out, "STAT 5").find("PSW     = 00000020"), std::string::npos) << r.Out;
    EXPECT_NE(Answer(r.Out, "R r0").find("データ指定が誤りです"), std::string::npos) << r.Out;
    // sp is R3; "." abandons the walk after R3 was written.
    EXPECT_NE(Answer(r.Out, "R").find("00000000 FEDF0000 "), std::string::npos) << r.Out;
}

// The output from the echo of a command to the end.
std::string From(const std::string& out, const std::string& command) {
    const size_t at = out.rfind(">" + command + "\n");
    return at == std::string::npos ? "<no " + command + ">" : out.substr(at);
}

TEST_F(ExecCliTest, AFreeRunsStopIsReportedWhenTheProgramGetsThere) {
    // G without a break address returns to the prompt while the program
    // runs; the stop is reported whenever it comes, also after the last line
    // of the input (delvaro-cli gives the core its turns while the target
    // runs). A line of the command file after the G runs once the stop has
    // been reported: in the second case R shows the stop's PC.
    struct Case {
        const char* What;
        std::vector<std::string> Lines;
        const char* Go;         // the line whose output holds the report
        const char* Pc;
        const char* Location;   // the frame line, or the label and instruction without one
    } cases[] = {
        {"G as the last line", {"BP _done", "G =0"}, "G =0", "    PC:0000000C", "\n_done()"},
        {"a line after G waits for the stop", {"BP 2010", "G =2000", "R"}, "G =2000", "    PC:00002010", "\tNOP     "},
    };
    for (const Case& c : cases) {
        CliResult r = Run("fp", c.Lines);
        ASSERT_EQ(r.Status, 0) << c.What << r.Err;
        const std::string report = From(r.Out, c.Go);
        EXPECT_NE(report.find("R 0- 7:00000000 "), std::string::npos) << c.What << "\n" << report;
        EXPECT_NE(report.find(c.Pc), std::string::npos) << c.What << "\n" << report;
        EXPECT_NE(report.find(c.Location), std::string::npos) << c.What << "\n" << report;
        EXPECT_NE(r.Err.find("ﾌﾞﾚｰｸ No.= 1"), std::string::npos) << c.What << "\n" << r.Err;
        if (c.Lines.back() == "R") {
            EXPECT_LT(report.find(c.Location), report.find(">R")) << c.What << "\n" << report;
            EXPECT_NE(From(r.Out, "R").find(c.Pc), std::string::npos) << c.What << "\n" << r.Out;
        }
    }
}

TEST_F(ExecCliTest, AFreeRunGoesOnUntilThePassCountIsReached) {
    // As with ",/W" above: the third arrival after leaf(1) is leaf(7).
    CliResult r = Run("fp", {"G =0,_leaf", "BP _leaf,3", "G"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::string report = From(r.Out, "G");
    EXPECT_NE(report.find("R 0- 7:00000000 00000000 00000000 FEDFFFC0 00000000 00000000 00000007 "),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("PC:00000010"), std::string::npos) << report;
    EXPECT_NE(r.Err.find("ﾌﾞﾚｰｸ No.= 1"), std::string::npos) << r.Err;
}

TEST_F(ExecCliTest, ABreakPointsCommandRunsOnceAfterItsStop) {
    struct Case {
        const char* What;
        const char* Go;
    } cases[] = {
        {"stop reported by the go command", "G =0,/W"},
        {"stop of a free run reported by the main loop", "G =0"},
    };
    for (const Case& c : cases) {
        CliResult r = Run("fp", {"BP _leaf,1,R", c.Go});
        ASSERT_EQ(r.Status, 0) << c.What << r.Err;
        // The command's echo follows the stop report; R prints the registers
        // at the stop.
        const std::string after = From(r.Out, c.Go);
        const size_t echo = after.find(">R\n");
        ASSERT_NE(echo, std::string::npos) << c.What << "\n" << after;
        EXPECT_NE(after.find("    PC:00000010", echo), std::string::npos) << c.What << "\n" << after;
        EXPECT_EQ(after.find(">R\n", echo + 1), std::string::npos) << c.What << "\n" << after;
    }
}

TEST_F(ExecCliTest, InitEmptiesTheTableAndTakesTheBreaksOutOfTheUnit) {
    CliResult r = Run("fp", {"BP 10", "BP _middle,2,R", "&log on call.log", "INIT", "&log off", "BP"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(WithoutCodeView(Answer(r.Out, "BP")), "NO E/D Address\t      Pass\t\t    Command");
    const std::string log = ReadWholeFile(dir / "call.log");
    const size_t init = log.find("HvxInit");
    ASSERT_NE(init, std::string::npos) << log;
    EXPECT_LT(log.find("HvxRemoveBreakPoint addr=0x00000010"), init) << log;
    EXPECT_LT(log.find("HvxRemoveBreakPoint addr=0x0000004C"), init) << log;
    EXPECT_EQ(log.find("HvxSetBreakpoint"), std::string::npos) << log;

    // An initialisation that fails (the unit is lost after the removal)
    // keeps the table.
    r = Run("fp", {"BP 10", "&fault lost 1", "INIT", "BP"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(Answer(r.Out, "BP").find(" 1  E  00000010 "), std::string::npos) << r.Out;
    EXPECT_NE(r.Err.find("communication with the target lost"), std::string::npos) << r.Err;
}

TEST_F(ExecCliTest, RegisterGroupsThisCpuLacks) {
    // NDP names the floating-point group, which has no registers here; CPR
    // is not available.
    CliResult r = Run("fp", {"NDP", "CPR"});
    ASSERT_EQ(r.Status, 1) << r.Err;
    EXPECT_NE(r.Out.find(">NDP\n>CPR\n コマンド エラー\n>"), std::string::npos) << r.Out;
}

TEST_F(ExecCliTest, TheRegistersAreTheUnitsFromTheStart) {
    // Before any run: the CPU's reset PSW, and the configuration's SP.
    CliResult r = Run("fp", {"STAT", "R"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(Answer(r.Out, "STAT").find("PSW(5)          = 00000020"), std::string::npos) << r.Out;
    EXPECT_NE(Answer(r.Out, "R").find("R 0- 7:00000000 00000000 00000000 FEDFFFF0 "), std::string::npos) << r.Out;
}

TEST_F(ExecCliTest, AssignmentsToUnderscoredRegisterNamesSetTheRegister) {
    // "_name=value" names a register (or its alias); a name without the "_",
    // or a register that cannot be written, becomes a user symbol instead.
    CliResult r = Run("fp", {"G =0,_leaf", "_R6=5", "_lp=1234", "R6=7", "_R0=1", "R"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::string registers = Answer(r.Out, "R");
    EXPECT_NE(registers.find("R 0- 7:00000000 00000000 00000000 FEDFFFC0 00000000 00000000 00000005 "),
              std::string::npos)
        << registers;
    EXPECT_NE(registers.find("R24-31:00000000 00000000 00000000 00000000 00000000 FEDFFFC0 00000000 00001234"),
              std::string::npos)
        << registers;
    EXPECT_NE(r.Out.find(">_R6=5\n>_lp=1234\n>R6=7\n シンボルを登録しました\n>_R0=1\n シンボルを登録しました\n>R\n"),
              std::string::npos)
        << r.Out;
}

}  // namespace

TEST_F(ExecCliTest, AGoWhoseBreakTheUnitRefusesEndsWithTheRefusal) {
    // The program loops at _done; a go to it whose break the unit refuses
    // must not turn into a free run that never ends.
    CliResult r = Run("fp", {"&fault refuse-break", "G =0,_done", "&fault none", "G =0,_done"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Err.find("DELVARO STATUS: execution break refused"), std::string::npos) << r.Err;
    // Nothing ran; once the unit takes breaks again the same go stops there.
    const std::string first = Answer(r.Out, "G =0,_done");
    EXPECT_EQ(first.find("PC:"), std::string::npos) << first;
    EXPECT_NE(From(r.Out, "G =0,_done").find("    PC:0000000C"), std::string::npos) << r.Out;
}

namespace {

// A read outside the configured map answers all ones and leaves an access
// error, reported as status 108 when the core next waits for a key or stops;
// a run that follows before then (in a macro, or here in the command file)
// does not start. A name looked up on the way (the go's break address) does
// not take the pending error away.
TEST_F(ExecCliTest, AnAccessOutsideTheMapIsReportedAndHoldsBackTheNextRun) {
    CliResult r = Run("fp", {"? *(int*)0x10000000", "{JOB", "? *(int*)0x10000000", "G =0,_leaf", "}", "JOB", "R",
                             "G =0,_leaf"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(Answer(r.Out, "? *(int*)0x10000000").find("(int) -1 (0xFFFFFFFF)"), std::string::npos) << r.Out;
    EXPECT_NE(r.Err.find("DELVARO STATUS: バス／アドレス／マップエラー\n"), std::string::npos) << r.Err;
    // In the macro the go did not start: the registers are as at start.
    EXPECT_NE(Answer(r.Out, "R").find("    PC:00000000"), std::string::npos) << r.Out;
    // Typed afterwards, with the error reported, the same go runs.
    EXPECT_NE(From(r.Out, "R").find("    PC:00000010"), std::string::npos) << r.Out;
}

// A power failure of the unit during a run ends the run where the unit
// stopped; once the power is back, the same go starts from its start address
// with the registers of the program, as it would have without the failure.
TEST_F(ExecCliTest, APowerFailureLeavesTheUnitStopped) {
    const CliResult clean = Run("fp", {"G =0,_leaf"});
    const CliResult r = Run("fp", {"&fault power", "G =0,_leaf", "&fault none", "K", "G =0,_leaf"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Err.find("DELVARO STATUS: 電源断がありました"), std::string::npos) << r.Err;
    const std::string failed = Answer(r.Out, "G =0,_leaf");
    EXPECT_EQ(failed.find("PC:00000010"), std::string::npos) << failed;
    const std::string again = From(r.Out, "K");
    const std::string expected = Answer(clean.Out, "G =0,_leaf");
    ASSERT_NE(expected.find("    PC:00000010"), std::string::npos) << clean.Out;
    EXPECT_NE(again.find(">G =0,_leaf\n" + expected + "\n>"), std::string::npos) << again << "\n---\n" << expected;
}

}  // namespace
