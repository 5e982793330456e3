// Target system calls: the compiled program of fixtures/syscall uses the
// console and host files through talvo_syscall while the debugger serves it;
// the call protocol, the file table and its limits, the refused names, and
// the SYSC command with user break points at the entry.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/output.h"
#include "base/report.h"
#include "core/keyboard.h"
#include "proginfo/symbols.h"
#include "target/breakpoints.h"
#include "target/registers.h"
#include "target/syscalls.h"
#include "tests/target/targetfixture.h"
#include "tests/testmain/typedline.h"

namespace {

constexpr uint32_t EntryAddress = 0x0E;   // talvo_syscall of the fixture
constexpr uint32_t Scratch = 0x1000;      // names and argument blocks of the direct tests

class SysCallTest : public TargetTest {
protected:
    void SetUp() override {
        TargetTest::SetUp();
        ASSERT_NE(getcwd(savedDir, sizeof savedDir), nullptr);
        fs::create_directories(dir / "work");
        ASSERT_EQ(chdir((dir / "work").c_str()), 0);
        fs::copy_file(fs::path(FIXTURE_DIR) / "syscall" / "syscall.elf", dir / "syscall.elf");
        HostStartCore("");
    }
    void TearDown() override {
        SysCallCloseAll();
        SysCallEntry = 0;
        RunKind = 0;
        ASSERT_EQ(chdir(savedDir), 0);
        TargetTest::TearDown();
    }
    std::string Run(const std::string& line) { return TypedLineOutput(line); }
    void Load() {
        Run("L " + (dir / "syscall.elf").string());
        ASSERT_EQ(SysCallEntry, EntryAddress);
    }
    int32_t Result(int n) {
        uint32_t results = 0;
        EXPECT_TRUE(LookupSymbolValue("results", results));
        const std::vector<uint8_t> b = ReadBytes(results + 4 * n, 4);
        return static_cast<int32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
    }
    // A text and a three-word block in target memory; the block's address.
    uint32_t Block(const std::string& name, uint32_t b, uint32_t c, uint32_t a = Scratch + 0x100) {
        std::vector<uint8_t> text(name.begin(), name.end());
        text.push_back(0);
        WriteBytes(Scratch + 0x100, text);
        std::vector<uint8_t> block;
        for (uint32_t w : {a, b, c})
            for (int i = 0; i < 4; ++i) block.push_back(static_cast<uint8_t>(w >> (8 * i)));
        WriteBytes(Scratch, block);
        return Scratch;
    }
    uint32_t Create(const std::string& name) { return SysCallFileService(SysCreate, Block(name, 0, 0)); }
    uint32_t Open(const std::string& name, uint32_t flags) {
        return SysCallFileService(SysOpen, Block(name, flags, 0));
    }
    uint32_t OnHandle(int call, uint32_t handle, uint32_t b = 0, uint32_t c = 0) {
        return SysCallFileService(call, Block("", b, c, handle));
    }

    char savedDir[4096];
};

TEST_F(SysCallTest, ProgramUsesConsoleAndFilesThroughTheEntry) {
    Load();
    const std::string out = Run("G done");
    // The stops at the entry were served, not reported: the run ends at done.
    EXPECT_NE(out.find("Hello from the target\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("OK\r\n"), std::string::npos) << out;
    EXPECT_EQ(RegPc(), 0x0Cu);
    struct Case {
        int Index;
        int32_t Value;
        const char* What;
    } cases[] = {
        {0, 0, "getchar without a key"},
        {2, 11, "write"},
        {3, 1, "close"},
        {4, 1, "append write"},
        {5, 0, "lseek to start"},
        {6, 12, "read to end of file"},
        {7, 8, "lseek from end"},
        {8, 1, "close"},
        {9, 0, "close of a closed handle"},
        {10, -1, "create with .."},
        {11, -1, "open of an absolute name"},
        {12, -1, "open of a missing file"},
        {13, 0x600D, "ran to the end"},
    };
    for (const Case& c : cases) EXPECT_EQ(Result(c.Index), c.Value) << c.What;
    EXPECT_GT(Result(1), 0);
    uint32_t readback = 0;
    ASSERT_TRUE(LookupSymbolValue("readback", readback));
    const std::vector<uint8_t> text = ReadBytes(readback, 12);
    EXPECT_EQ(std::string(text.begin(), text.end()), "target data!");
    std::ifstream in(dir / "work" / "out.txt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "target data!");
    EXPECT_FALSE(fs::exists(dir / "escaped.txt"));
    EXPECT_EQ(SysCallState.OpenCount, 0);
}

TEST_F(SysCallTest, CallProtocolAtTheEntry) {
    SysCallEntry = EntryAddress;
    RegPc() = EntryAddress;
    struct Case {
        uint32_t R1, R2, Pc;
        uint16_t Kind;
        int Resume;
        const char* Printed;
    } cases[] = {
        {0xFE00, 'Z', EntryAddress, RunKindRun, 1, "Z"},
        {0xFE00, 'Y', EntryAddress, RunKindStep, 0, "Y"},       // a step's stop is reported
        {0xFE0000, 'X', EntryAddress, RunKindRun, 0, ""},       // 0xFE in the wrong byte
        {0xFE00, 'W', EntryAddress + 2, RunKindRun, 0, ""},     // not at the entry
        {0xFE55, 'V', EntryAddress, RunKindRun, 1, ""},         // unknown call: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.R1);
        RegisterImage[1] = c.R1;
        RegisterImage[2] = c.R2;
        RegPc() = c.Pc;
        RunKind = c.Kind;
        char printed[CaptureLimit + 1] = {};
        BeginCapture(printed);
        EXPECT_EQ(SysCallService(), c.Resume);
        EndCapture();
        EXPECT_STREQ(printed, c.Printed);
        EXPECT_EQ(RegisterImage[2], c.R2);
    }
    // getchar with no key waiting answers 0 at once.
    RegisterImage[1] = 0xFE01;
    RegisterImage[2] = 0x1234;
    RegPc() = EntryAddress;
    RunKind = RunKindRun;
    KeyState.Character = 'q';
    EXPECT_EQ(SysCallService(), 1);
    EXPECT_EQ(RegisterImage[2], 0u);
    EXPECT_EQ(KeyState.Character, 0);
}

TEST_F(SysCallTest, FileTableLimitsAndOpenFlags) {
    std::vector<uint32_t> handles;
    for (int i = 0; i < SysCallFileSlots; ++i) {
        handles.push_back(Create("f" + std::to_string(i) + ".txt"));
        ASSERT_NE(handles.back(), 0xFFFFFFFFu) << i;
    }
    EXPECT_EQ(Create("f16.txt"), 0xFFFFFFFFu);
    EXPECT_EQ(Open("f0.txt", 0), 0xFFFFFFFFu);
    EXPECT_FALSE(fs::exists("f16.txt"));
    EXPECT_EQ(OnHandle(SysClose, handles[3]), 1u);
    EXPECT_EQ(SysCallState.OpenCount, 15);
    EXPECT_NE(Create("again.txt"), 0xFFFFFFFFu);
    EXPECT_EQ(OnHandle(SysClose, 0xFFFFFFFF), 0u);   // closes every file
    EXPECT_EQ(SysCallState.OpenCount, 0);
    EXPECT_EQ(OnHandle(SysWrite, handles[0], Scratch, 4), 0xFFFFFFFFu);

    std::ofstream("old.txt") << "0123456789";
    struct Case {
        const char* Name;
        uint32_t Flags;
        bool Opens;
        const char* ContentAfter;   // after writing "ab" when opened
    } cases[] = {
        {"old.txt", 0x000, true, "0123456789"},        // read only: the write fails
        {"old.txt", 0x002, true, "ab23456789"},        // read and write from the start
        {"old.txt", 0x00A, true, "ab23456789ab"},      // append
        {"old.txt", 0x202, true, "ab"},                // truncate
        {"old.txt", 0x500, false, "ab"},               // create exclusive of an existing file
        {"new.txt", 0x000, false, nullptr},            // must exist
        {"new.txt", 0x102, true, "ab"},                // created
        {"sub/x.txt", 0x102, false, nullptr},          // no such directory
        {"..\\x.txt", 0x102, false, nullptr},
    };
    WriteBytes(Scratch + 0x200, {'a', 'b'});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " " + std::to_string(c.Flags));
        const uint32_t h = Open(c.Name, c.Flags);
        EXPECT_EQ(h != 0xFFFFFFFFu, c.Opens);
        if (h != 0xFFFFFFFFu) {
            OnHandle(SysWrite, h, Scratch + 0x200, 2);
            EXPECT_EQ(OnHandle(SysClose, h), 1u);
        }
        if (c.ContentAfter) {
            std::ifstream in(c.Name, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.ContentAfter);
        }
    }
    EXPECT_FALSE(fs::exists(dir / "x.txt"));
    // A link inside the directory that leads out of it is not followed.
    fs::create_directory_symlink(dir, "out");
    EXPECT_EQ(Create("out/leak.txt"), 0xFFFFFFFFu);
    EXPECT_FALSE(fs::exists(dir / "leak.txt"));
}

TEST_F(SysCallTest, SyscCommandAndUserBreakPointsAtTheEntry) {
    Load();
    EXPECT_NE(Run("SYSC").find("SYSTEM CALL = ON Entry Point=0000000E"), std::string::npos);
    // The halfword at 10 is no NOP: refused, the entry stays.
    const std::string refused = Run("SYSC 10");
    EXPECT_NE(refused.find(HostPlainText(LoadMessageString(0))), std::string::npos) << refused;
    EXPECT_EQ(SysCallEntry, EntryAddress);

    // A user break point at the entry: the first call is served, then reported.
    Run("BP talvo_syscall");
    Run("G done");
    EXPECT_EQ(RegPc(), EntryAddress);
    EXPECT_NE(CoreHost.CommandOutput.find("Hello from the target"), std::string::npos);

    // Off: the user's break point still stops the program, and nothing is served.
    Run("SYSC OFF");
    EXPECT_NE(Run("SYSC").find("SYSTEM CALL = OFF"), std::string::npos);
    const size_t before = CoreHost.CommandOutput.size();
    Run("G done");
    EXPECT_EQ(RegPc(), EntryAddress);
    EXPECT_EQ(CoreHost.CommandOutput.find("OK", before), std::string::npos);

    // On again at the entry, with the break point removed: the program runs
    // to its end.
    Run("BC *");
    Run("SYSC talvo_syscall");
    EXPECT_EQ(SysCallEntry, EntryAddress);
    Run("G done");
    EXPECT_EQ(RegPc(), 0x0Cu);
    EXPECT_EQ(Result(13), 0x600D);
}

}  // namespace
