// The terminal host delvaro-cli, run as a program: lines on standard input,
// the command window on standard output, message boxes on standard error.
#include <gtest/gtest.h>

#include "tests/testmain/clirun.h"
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hostlib/corehost.h"
#include "hostlib/instancelock.h"
#include "tests/proginfo/clianswer.h"

namespace fs = std::filesystem;

namespace {

std::string Quote(const std::string& text) { return ShellQuote(text); }

class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("delvaro_cli_" + std::to_string(getpid()));
        fs::create_directories(dir);
        // The program needs the target's configuration file in its directory.
        std::ofstream(dir / "DLVV850E2T.CFG", std::ios::binary) << "; every address is accessible\r\n";
        ASSERT_TRUE(fs::exists(CliPath())) << CliPath();
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the program in the test's directory with the input and arguments.
    CliResult Run(const std::string& input, const std::string& arguments = "") {
        return RunCli(dir, input, arguments);
    }
    fs::path dir;
};

TEST_F(CliTest, TypedLinesShowTheirResultsAndTheEndOfInputExits) {
    struct Case {
        const char* Input;
        const char* Shown;
    } cases[] = {
        {"JJ\n", ">JJ\n コマンド エラー\n>"},
        {"N 8\n", ">N 8\n データ指定が誤りです\n>"},
        {"N 8\r\nJJ\r\n", "データ指定が誤りです\n>JJ\n コマンド エラー"},
        {"", ">"},
    };
    for (const Case& c : cases) {
        CliResult r = Run(c.Input);
        EXPECT_EQ(r.Status, *c.Input ? 1 : 0) << c.Input << r.Err;   // the errors give status 1
        EXPECT_NE(r.Out.find(c.Shown), std::string::npos) << c.Input << "\n---\n" << r.Out;
        EXPECT_EQ(r.Err.find("DELVARO"), std::string::npos) << c.Input << r.Err;   // no box
    }
}

TEST_F(CliTest, CommandLineOfTheProgram) {
    fs::create_directories(dir / "Work Dir");
    std::ofstream(dir / "Work Dir" / "init.mcr") << "JJ\n";
    fs::copy_file(dir / "DLVV850E2T.CFG", dir / "Work Dir" / "DLVV850E2T.CFG");
    std::ofstream(dir / "opts.txt", std::ios::binary) << "-Z\r\n\x1a";
    fs::create_directories(dir / "Empty");
    struct Case {
        const char* What;
        std::string Arguments;
        int Status;
        const char* Out;   // expected in standard output, or null
        const char* Err;   // expected in standard error, or null
    } cases[] = {
        // An error box or an error of init.mcr makes the status 1.
        {"an option error is a box and start-up goes on", "-Zq", 1, ">", "DELVARO ERROR: 不正なオプション指定 : -ZQ"},
        {"the argument file's options", "@opts.txt", 1, ">", "DELVARO ERROR: 不正なオプション指定 : -Z"},
        {"an argument file that cannot be opened", "@nofile.txt", 1, ">", "DELVARO ERROR: Can't Open NOFILE.TXT"},
        {"a quote without its end ends the program", "'-d\"work'", 1, nullptr, "OPTION ERROR"},
        {"the working directory runs its init.mcr", Quote("-d" + (dir / "Work Dir").string()), 1, "<init.mcr", nullptr},
        {"a directory without the configuration file ends the start-up with -1",
         Quote("-d" + (dir / "Empty").string()), 255, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        CliResult r = Run("", c.Arguments);
        EXPECT_EQ(r.Status, c.Status) << c.What << "\n" << r.Err;
        if (c.Out) { EXPECT_NE(r.Out.find(c.Out), std::string::npos) << c.What << "\n---\n" << r.Out; }
        if (c.Err) { EXPECT_NE(r.Err.find(c.Err), std::string::npos) << c.What << "\n---\n" << r.Err; }
    }
}

TEST_F(CliTest, AKeyScriptTypesInsteadOfTheInput) {
    std::ofstream(dir / "keys.txt", std::ios::binary) << "JJ\nN 8\n";
    CliResult r = Run("", "-KEYKEYS.TXT");
    EXPECT_EQ(r.Status, 1) << r.Err;   // the script's lines failed
    EXPECT_NE(r.Out.find(">JJ\n コマンド エラー\n>N 8\n データ指定が誤りです"), std::string::npos) << r.Out;
}

// A FIFO or a link to /dev/zero in place of a file the program reads is not
// found: the start neither blocks before the prompt nor reads without end.
TEST_F(CliTest, SpecialFilesInPlaceOfItsFilesAreNotFound) {
    ASSERT_EQ(mkfifo((dir / "KEYS.TXT").c_str(), 0644), 0);
    ASSERT_EQ(mkfifo((dir / "PROG.ELF").c_str(), 0644), 0);
    ASSERT_EQ(mkfifo((dir / "init.mcr").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", dir / "DLVV850E2T.DAT");
    fs::create_symlink("/dev/zero", dir / "IMAGE.S");
    const auto started = std::chrono::steady_clock::now();
    CliResult r = Run("RD IMAGE.S\nN 8\n", "-KEYKEYS.TXT PROG.ELF");
    EXPECT_EQ(r.Status, 1) << r.Err;
    EXPECT_NE(r.Out.find(">RD IMAGE.S\n 指定ファイルがありません"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find(">N 8\n データ指定が誤りです"), std::string::npos) << r.Out;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_TRUE(fs::is_symlink(dir / "DLVV850E2T.DAT"));

    // The configuration file: not found, the start-up ends as without one.
    fs::remove(dir / "DLVV850E2T.CFG");
    ASSERT_EQ(mkfifo((dir / "DLVV850E2T.CFG").c_str(), 0644), 0);
    EXPECT_EQ(Run("").Status, 255);
    fs::remove(dir / "DLVV850E2T.CFG");
    fs::create_symlink("/dev/zero", dir / "DLVV850E2T.CFG");
    EXPECT_EQ(Run("").Status, 255);
}

// The terminal host takes the directory's lock as the windowed program
// does: a session beside a running debugger is refused before it could write
// that debugger's files, and a lock that cannot be taken is refused too.
TEST_F(CliTest, TheDirectorysLockIsTakenOrTheStartRefused) {
    const fs::path lock = dir / ".DELVARO-V850E2-XS.lock";
    const int held = open(lock.c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    CliResult r = Run("N 8\n");
    EXPECT_EQ(r.Status, 255);
    EXPECT_NE(r.Err.find("DELVARO ERROR: すでにDELVAROが起動しています"), std::string::npos) << r.Err;
    EXPECT_FALSE(fs::exists(dir / "DLVV850E2T.DAT"));
    close(held);

    r = Run("N 10\n");   // free again: the session runs, and gives the lock up at its end
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_TRUE(fs::exists(dir / "DLVV850E2T.DAT"));
    EXPECT_FALSE(fs::exists(lock));

    fs::create_directory(lock);
    r = Run("N 8\n");
    EXPECT_EQ(r.Status, 255);
    EXPECT_NE(r.Err.find("DELVARO ERROR: .DELVARO-V850E2-XS.lock: "), std::string::npos) << r.Err;
}

// A folder the user cannot write (a read-only checkout, another user's
// project) takes no lock file: the session starts without the lock, says so
// once, runs its commands, and at its end names the file it cannot write.
TEST_F(CliTest, AFolderThatCannotBeWrittenStartsWithoutTheLock) {
    // The streams are there before the folder is closed; the program runs as
    // a user who may not write it (the tests may run as the super-user, whom
    // no mode keeps out).
    for (const char* f : {"stdin.txt", "stdout.txt", "stderr.txt"}) std::ofstream(dir / f);
    fs::permissions(dir / "stdout.txt", fs::perms::all);
    fs::permissions(dir / "stderr.txt", fs::perms::all);
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const std::string asAnotherUser = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : "";
    const CliResult r = RunCli(dir, "N 10\n? 2+3\n", "", asAnotherUser);
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
    const std::string note = "DELVARO STATUS: フォルダに書き込めないため、ロックなしで起動しました (.DELVARO-V850E2-XS.lock: アクセスが拒否されました)\n";
    const size_t at = r.Err.find(note);
    EXPECT_NE(at, std::string::npos) << r.Err;
    EXPECT_EQ(r.Err.find(note, at + 1), std::string::npos) << r.Err;
    EXPECT_EQ(r.Err.find("DELVARO ERROR: .DELVARO-V850E2-XS.lock"), std::string::npos) << r.Err;
    EXPECT_NE(r.Out.find(">? 2+3\n"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("5"), std::string::npos) << r.Out;
    // The state file could not be written, and the end says so.
    EXPECT_NE(r.Err.find("DLVV850E2T.DAT"), std::string::npos) << r.Err;
    EXPECT_FALSE(fs::exists(dir / "DLVV850E2T.DAT"));
    EXPECT_FALSE(fs::exists(dir / InstanceLockFileName));
}

TEST_F(CliTest, ACarriageReturnGoesBackToTheStartOfTheLineAsOnTheScreen) {
    // With the echo on (LALL) a macro line's echo ends in a carriage return,
    // so the output of its PRINTF is written over the echo. The terminal
    // host shows the line as the command window does.
    const std::vector<std::string> lines = {"{JOB", "PRINTF '&d\\n',%0", "}", "LALL", "JOB 55"};
    HostStartCore("");
    for (const std::string& line : lines) HostTypeLine(line);
    const std::vector<std::string> rows = HostCommandRows();
    HostShutdown();
    const std::string row = "85RINTF '&d\\n',55";
    ASSERT_NE(std::find(rows.begin(), rows.end(), row), rows.end()) << ::testing::PrintToString(rows);
    std::string input;
    for (const std::string& line : lines) input += line + "\n";
    const CliResult r = Run(input);
    EXPECT_NE(r.Out.find("\n" + row + "\n"), std::string::npos) << r.Out;
    EXPECT_EQ(r.Out.find(",5585"), std::string::npos) << r.Out;
}

// With the echo off (SALL) there is no echo for a carriage return to go
// back over: each line's output follows the one before.
TEST_F(CliTest, WithoutTheEchoMacroLinesWriteNoCarriageReturn) {
    const std::vector<std::string> lines = {"SALL", "REPEAT{ a,b,c", "PRINTF '%0 '", "}"};
    HostStartCore("");
    for (const std::string& line : lines) HostTypeLine(line);
    const std::vector<std::string> rows = HostCommandRows();
    HostShutdown();
    bool found = false;
    for (const std::string& row : rows) found |= row.find("a b c") != std::string::npos;
    EXPECT_TRUE(found) << ::testing::PrintToString(rows);
    std::string input;
    for (const std::string& line : lines) input += line + "\n";
    const CliResult r = Run(input);
    EXPECT_NE(r.Out.find("a b c "), std::string::npos) << r.Out;
}

TEST_F(CliTest, PipedLinesAreCommandsEvenWhenAListingPauses) {
    // MLIST over more than a page pauses for a key; the next piped line must
    // run as the command it is, not give its first byte to the pause.
    std::string input;
    for (int i = 10; i <= 60; ++i) input += "{M" + std::to_string(i) + "\n?1\n}\n";
    input += "MLIST\nPRINTF 'X&dY\\n',7\n";
    const CliResult r = Run(input);
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Out.find("\nM60\n"), std::string::npos) << r.Out;   // the whole listing
    EXPECT_NE(r.Out.find("X7Y\n"), std::string::npos) << r.Out;
    EXPECT_EQ(r.Out.find("PC:"), std::string::npos) << r.Out;        // no R command

    // WAIT waits for a key: piped, the host gives it one, and the next line
    // is still the command it is.
    const CliResult w = Run("WAIT\nPRINTF 'X&dY\\n',8\n");
    EXPECT_EQ(w.Status, 0) << w.Err;
    EXPECT_NE(w.Out.find("X8Y\n"), std::string::npos) << w.Out;
}

// A macro that prints "[1]" and then runs the command: once "[1]" shows,
// the command runs (the macro reads no key in between), and the next line
// prints "[2]".
std::string StartedThen(const std::string& command) {
    return "{M\nPRINTF '[&d]\\n',1\n" + command + "\n}\nM\nPRINTF '[&d]\\n',2\n";
}

TEST_F(CliTest, CtrlCIsTheBreakKeyOfWhatRuns) {
    // Ctrl-C hands the core ESC at its next poll or key wait: the command
    // stops and the next line runs.
    struct Case {
        const char* What;
        const char* Command;
    } cases[] = {
        {"an endless macro loop", "WHILE{ 1\n}"},
        {"a wait for a key", "WAIT FFFF"},
        {"a long dump", "D 0,FFFFFFFF,1"},
        {"port input until a key", "PI 0,/C"},
    };
    for (const Case& c : cases) {
        const CliResult r = RunCliInterrupted(dir, StartedThen(c.Command), "[1]", 1);
        EXPECT_EQ(r.Status, 1) << c.What << " signal " << r.Signal << "\n" << r.Out.substr(0, 2000) << r.Err;
        EXPECT_NE(r.Out.find("[2]"), std::string::npos) << c.What << "\n" << r.Out.substr(0, 2000);
    }
    // A second Ctrl-C within a second ends the program (the first one ends
    // the first wait), in order: see EndSignalsEndTheSessionKeepingItsFiles.
    const CliResult r = RunCliInterrupted(dir, StartedThen("WAIT FFFF\nWAIT FFFF"), "[1]", 2);
    EXPECT_EQ(r.Status, 128 + SIGINT) << r.Signal << r.Out.substr(0, 2000) << r.Err;
    EXPECT_EQ(r.Out.find("[2]"), std::string::npos) << r.Out.substr(0, 2000);
}

TEST_F(CliTest, ALongPipedLineReachesTheCoreWhole) {
    // The host hands the printable runs of a line over as type-ahead text
    // (in pieces the command buffer holds); a tab stays a typed tab.
    const std::string text(1000, 'B');
    const CliResult r = Run("PRINTF '" + text + "\t|\\n'\n");
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Out.find(">PRINTF '" + text), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("'" + text + "\t|\n"), std::string::npos) << r.Out;   // the output after the echo
    EXPECT_EQ(r.Out.find("エラー"), std::string::npos) << r.Out;
}

}  // namespace

namespace {

// The end of the input with flash sectors changed in the host's buffer and
// not yet written: the host says so, as the frame's exit question does.
TEST_F(CliTest, TheEndOfTheInputWarnsOfUnwrittenFlashSectors) {
    std::ofstream(dir / "DLVV850E2T.CFG", std::ios::binary)
        << "MAP 00000000,0011FFFF\r\nFLASH_MEM 00100000,0011FFFF,NO,16\r\n";
    const CliResult clean = Run("D 100000\n");
    EXPECT_EQ(clean.Err.find("Dirty"), std::string::npos) << clean.Err;
    const CliResult dirty = Run("E 100000\n12\n.\n");
    EXPECT_EQ(dirty.Status, 0) << dirty.Err;
    EXPECT_NE(dirty.Err.find("Exit DELVARO: FLASH Memoryの管理バッファがDirtyです"), std::string::npos) << dirty.Err;
}

}  // namespace

namespace {

// A key log records every key typed, not only the Enter of each line: three
// bytes a key, the character last.
TEST_F(CliTest, TheKeyLogRecordsEveryTypedKey) {
    const CliResult r = Run("N 8\nJJ\n", "-LOGKEYS.LOG");
    EXPECT_EQ(r.Status, 1) << r.Err;
    const std::string log = ReadWholeFile(dir / "KEYS.LOG");
    std::string typed;
    for (size_t i = 2; i < log.size(); i += 3) typed += log[i];
    EXPECT_EQ(typed, "N 8\rJJ\r") << log.size();
}

// A line with a TAB that the core rewrites after a carriage return (the A
// command's prompt, then the line assembled) keeps its text: a TAB stands
// for the columns up to the next multiple of 8, as on the screen.
TEST_F(CliTest, ATabCountsToTheNextTabStopWhenTheLineIsWrittenAgain) {
    const std::vector<std::string> lines = {"A 1000", "mov 1234567, r5", "."};
    HostStartCore("");
    for (const std::string& line : lines) HostTypeLine(line);
    const std::vector<std::string> rows = HostCommandRows();
    HostShutdown();
    std::string row;
    for (const std::string& r : rows)
        if (r.find("1234567") != std::string::npos) row = r;
    ASSERT_FALSE(row.empty()) << ::testing::PrintToString(rows);
    std::string input;
    for (const std::string& line : lines) input += line + "\n";
    const CliResult r = Run(input);
    // The terminal host's line, its TABs as the blanks they stand for.
    std::string shown;
    for (size_t at = r.Out.find("1234567"); at != std::string::npos;) {
        const size_t start = r.Out.rfind('\n', at) + 1;
        const std::string line = r.Out.substr(start, r.Out.find('\n', at) - start);
        for (char c : line) {
            if (c != '\t') shown += c;
            else do shown += ' '; while (shown.size() % 8);
        }
        break;
    }
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    EXPECT_EQ(shown, row) << r.Out;
}

}  // namespace

namespace {

// Symbol completion (here on Shift+f·6 from a key script) with several
// matching names lists them on a line of their own and leaves the typed word
// as it was, so that the user types more of the name; none is taken.
TEST_F(CliTest, CompletionWithSeveralMatchesListsThemAndKeepsTheWord) {
    fs::copy_file(fs::path(TESTS_DIR) / ".." / "examples" / "SAMPLE.ELF", dir / "SAMPLE.ELF");
    std::ofstream(dir / "DLVV850E2T.CFG", std::ios::binary)
        << "MAP 00000000,000FFFFF\r\nMAP FEDE0000,FEDFFFFF\r\nINIT_PC 00000000\r\nINIT_SP FEDFFFF0\r\n";
    // "H c", the completion key, Enter; then "H coun" and the key: one match.
    std::ofstream(dir / "KEYS.TXT", std::ios::binary)
        << "*CODE 0,0,48\r\n*CODE 0,0,20\r\n*CODE 0,0,63\r\n*CODE 1,67,0\r\n*CODE 0,0,D\r\n"
           "*CODE 0,0,48\r\n*CODE 0,0,20\r\n*CODE 0,0,63\r\n*CODE 0,0,6F\r\n*CODE 0,0,75\r\n*CODE 0,0,6E\r\n"
           "*CODE 1,67,0\r\n*CODE 0,0,D\r\n";
    const CliResult r = Run("", "-KEYKEYS.TXT SAMPLE.ELF");
    ASSERT_EQ(r.Status, 0) << r.Err;
    std::string list;
    for (size_t at = r.Out.find("counter"); at != std::string::npos && list.empty(); at = r.Out.find("counter", at + 1)) {
        const size_t start = r.Out.rfind('\n', at) + 1;
        const std::string line = r.Out.substr(start, r.Out.find('\n', at) - start);
        if (line.find("checksum") != std::string::npos) list = line;
    }
    EXPECT_TRUE(list == "counter  checksum" || list == "checksum  counter") << r.Out;
    EXPECT_NE(r.Out.find(">H c\n"), std::string::npos) << r.Out;
    EXPECT_EQ(r.Out.find(">H checksum\n"), std::string::npos) << r.Out;
    // A single match completes the word in place.
    EXPECT_NE(r.Out.find(">H counter\n"), std::string::npos) << r.Out;
}

}  // namespace

namespace {

// The windows' commands show their text on the terminal: the code view after
// a command moved it (the whole view) or stopped the program (the rows
// around the PC, marked "=>"), the watch window after W, the inspect
// window's line after INS and the command names after HELP.
TEST_F(CliTest, CommandsOfTheWindowsPrintTheirText) {
    fs::copy_file(fs::path(TESTS_DIR) / ".." / "examples" / "SAMPLE.ELF", dir / "SAMPLE.ELF");
    fs::copy_file(fs::path(TESTS_DIR) / ".." / "examples" / "sample.c", dir / "sample.c");
    std::ofstream(dir / "DLVV850E2T.CFG", std::ios::binary)
        << "MAP 00000000,000FFFFF\r\nMAP FEDE0000,FEDFFFFF\r\nINIT_PC 00000000\r\nINIT_SP FEDFFFF0\r\n";
    const std::vector<std::string> lines = {
        "U 100", "U", "UX 100,102", "UPUSH", "U 200", "UPOP", "UEND", "W counter", "W ?path[1]", "INS path[2]",
        "HELP DB", "HELP", "V main", "T", "P", "N 8"};
    std::string input;
    for (const std::string& line : lines) input += line + "\n";
    const CliResult r = RunCli(dir, input, "SAMPLE.ELF", "HVXSIM_MODE=step:1000");
    ASSERT_EQ(r.Status, 1) << r.Err;   // N 8's error
    const std::string out = Plain(r.Out);
    struct Case {
        const char* Command;
        std::vector<std::string> Shown;   // in the answer, in this order
    } cases[] = {
        {"U 100", {"  00000100 0001        MOV     r1,r0\n  00000102 525E        ADD     -2,r10\n"}},
        // U without an address shows the view again, where it is.
        {"U", {"  00000100 0001        MOV     r1,r0\n"}},
        {"UPUSH", {"  00000100 0001        MOV     r1,r0\n"}},
        {"U 200", {"  00000200 "}},
        {"UPOP", {"  00000100 0001        MOV     r1,r0\n"}},
        {"UEND", {" コマンド エラー"}},
        {"W counter", {"   1| FEDE0140  00  _counter"}},
        {"W ?path[1]", {"   1| FEDE0140  00  _counter\n", " 2| (struct point) path[1] = @FEDE0108 {"}},
        {"INS path[2]", {" (struct point) path[2] = @FEDE0110 {"}},
        {"HELP DB", {"D DB DW DL DS DD DT"}},
        {"HELP", {"WHILE{ DO{ ", " UPUSH UPOP UEND "}},
        {"V main", {"  0040|{\n  0041|    int i, total = 0;\n"}},
        // The first source step runs to main; the view shows the PC's line.
        {"T", {"=>0040|{\n  0041|    int i, total = 0;\n"}},
        {"P", {"=>0041|    int i, total = 0;\n"}},
        {"N 8", {" データ指定が誤りです"}},
    };
    for (const Case& c : cases) {
        const std::string answer = Answer(out, c.Command);
        size_t at = 0;
        for (const std::string& text : c.Shown) {
            at = answer.find(text, at);
            EXPECT_NE(at, std::string::npos) << c.Command << ": " << text << "\n---\n" << answer;
            if (at == std::string::npos) break;
        }
    }
    // A command that leaves the view where it was prints no view; the UX
    // listing is a listing of its own.
    EXPECT_EQ(Answer(out, "N 8").find("=>"), std::string::npos) << out;
    EXPECT_EQ(Answer(out, "UX 100,102"), "00000100 0001        MOV     r1,r0\n00000102 525E        ADD     -2,r10") << out;
}

}  // namespace

namespace {

// A line longer than the command line holds is refused whole: no piece of it
// runs (here the rest of a comment line would be a command of its own), the
// message says so, the next line runs; a line of exactly 1023 characters is
// taken whole. A key log types the line key by key: the same.
TEST_F(CliTest, AnOverlongLineIsRefusedWholeAndNothingOfItRuns) {
    const std::string comment = "* " + std::string(1021, 'c');   // 1023 characters
    const std::string full = "PF '\\n" + std::string(1014, 'F') + "\\n'";
    ASSERT_EQ(full.size(), 1023u);
    for (const char* arguments : {"", "-LOGKEYS.LOG"}) {
        const CliResult r = Run(comment + "PF 'TAIL RAN\\n'\n" + full + "\nPF '\\nNEXT\\n'\n", arguments);
        EXPECT_EQ(r.Status, 1) << arguments << r.Err;
        EXPECT_EQ(r.Out.find("TAIL RAN"), std::string::npos) << arguments << r.Out;
        EXPECT_NE(r.Out.find(">* ccc"), std::string::npos) << arguments << r.Out;
        EXPECT_NE(r.Out.find("コマンド行が長過ぎます"), std::string::npos) << arguments << r.Out;
        EXPECT_NE(r.Out.find("\n" + std::string(1014, 'F') + "\n"), std::string::npos) << arguments;
        EXPECT_NE(r.Out.find("\nNEXT\n"), std::string::npos) << arguments << r.Out;
    }
}

// The exit status for a build's script: 0 without errors, 1 after any
// command reported one, EXIT's own status; --no-error-status keeps 0.
TEST_F(CliTest, TheExitStatusSaysWhetherACommandFailed) {
    struct Case {
        const char* Input;
        const char* Arguments;
        int Status;
    } cases[] = {
        {"N 10\nPF 'ok\\n'\n", "", 0},
        {"N 8\nN 10\n", "", 1},                 // an error, then none: still 1
        {"JJ\n", "", 1},
        {"N 8\nEXIT 0\n", "", 0},
        {"EXIT 3\nPF 'not reached\\n'\n", "", 3},
        {"EXIT 300\nPF '\\ngoes on\\n'\n", "", 1},   // no status: an error, the program goes on
        {"N 8\n", "--no-error-status", 0},
        {"", "--no-such-option", 255},
    };
    for (const Case& c : cases) {
        const CliResult r = Run(c.Input, c.Arguments);
        EXPECT_EQ(r.Status, c.Status) << c.Input << c.Arguments << "\n" << r.Out << r.Err;
    }
    EXPECT_NE(Run("EXIT 300\nPF '\\ngoes on\\n'\n").Out.find("\ngoes on\n"), std::string::npos);
    // The terminal has no memo window: no memo file appears.
    EXPECT_FALSE(fs::exists(dir / "Memo.DV"));
}

// SIGTERM, SIGHUP and a second Ctrl-C end the session as the end of the
// input does: the command that runs is broken, the state file (with the
// lines typed) and the key log are written, the lock is given up, and the
// status says which signal it was.
TEST_F(CliTest, EndSignalsEndTheSessionKeepingItsFiles) {
    struct Case {
        int Signal;
        int Count;
    } cases[] = {{SIGTERM, 1}, {SIGHUP, 1}, {SIGINT, 2}};
    for (const Case& c : cases) {
        fs::remove(dir / "DLVV850E2T.DAT");
        fs::remove(dir / "KEYS.LOG");
        const CliResult r = RunCliInterrupted(dir, StartedThen("WAIT FFFF") + "WAIT FFFF\nPF 'never'\n", "[1]", c.Count,
                                              "-LOGKEYS.LOG", 500, c.Signal);
        EXPECT_EQ(r.Status, 128 + c.Signal) << c.Signal << " " << r.Signal << r.Err;
        EXPECT_EQ(r.Out.find("never"), std::string::npos) << r.Out;
        EXPECT_NE(ReadWholeFile(dir / "DLVV850E2T.DAT").find("PRINTF '[&d]"), std::string::npos) << c.Signal;
        const std::string log = ReadWholeFile(dir / "KEYS.LOG");
        std::string typed;
        for (size_t i = 2; i < log.size(); i += 3) typed += log[i];
        EXPECT_NE(typed.find("{M\r"), std::string::npos) << c.Signal << " " << typed;
        EXPECT_FALSE(fs::exists(dir / InstanceLockFileName)) << c.Signal;
    }
}

// While it waits for the next line the host has written the keys typed so
// far to the key log: a session killed outright keeps them.
TEST_F(CliTest, TheKeyLogIsOnDiskWhileTheHostWaitsForInput) {
    int in[2];
    ASSERT_EQ(pipe(in), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        close(in[1]);
        const int out = open((dir / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(out, 2);
        if (chdir(dir.c_str()) != 0) _exit(127);
        execl(CliPath().c_str(), "delvaro-cli", "-LOGKEYS.LOG", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in[0]);
    ASSERT_EQ(write(in[1], "N 10\n", 5), 5);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (ReadWholeFile(dir / "KEYS.LOG").size() < 15 && std::chrono::steady_clock::now() < deadline)
        usleep(20000);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(in[1]);
    const std::string log = ReadWholeFile(dir / "KEYS.LOG");
    std::string typed;
    for (size_t i = 2; i < log.size(); i += 3) typed += log[i];
    EXPECT_EQ(typed, "N 10\r");
    fs::remove(dir / InstanceLockFileName);   // the killed session's
}

}  // namespace
