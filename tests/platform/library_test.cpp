// The library interface: connection, memory, registers, data blocks, texts,
// the command text, injected faults, the call log and the trace.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "simfixture.h"

namespace {

// Puts the process id into the name so that test processes running side by side don't share a
// file. Within one process the name is the only difference, so each test needs its own.
std::string TempPath(const char* name) {
    return ::testing::TempDir() + "hvxsim_" + std::to_string(::getpid()) + "_" + name;
}

// Reads the whole file through its stream buffer. A file that can't be opened gives an empty
// string, so a missing log shows up as a failed search in the caller.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

using LibraryTest = SimTest;

// A second open returns the handle already held, and the word written beforehand is still in
// memory, so it neither resets nor replaces the machine. A handle off by one is refused.
TEST_F(LibraryTest, OpenAgainKeepsTheMachineAndBadInterfaceIsRefused) {
    WriteWord(0x100, 0xCAFE);
    HvxOpenParams params{};
    params.version = 1;
    EXPECT_EQ(HvxOpen(&params), h);
    EXPECT_EQ(ReadWord(0x100), 0xCAFEu);
    EXPECT_EQ(HvxSetIFNo(7), HVX_E_PARAM);
    EXPECT_EQ(HvxReset(h + 1), HVX_E_HANDLE);
}

// Uses plain TEST with its own handle because it has to close and reopen the library itself. The
// fault is armed through an open handle, outlives the close, and is spent by the next open.
TEST(LibraryOpen, FaultOpenFailsTheNextOpenWithAnErrorCode) {
    HvxOpenParams params{};
    params.version = 1;
    uint32_t h = HvxOpen(&params);
    ASSERT_NE(h, 0u);
    // Byte 0 selects the kind of command and the text starts at byte 1. The rest of the array is
    // zero, and strcpy brings its own terminator.
    uint8_t buffer[HVX_COMMAND_BUFFER_SIZE] = {HVX_CMD_TEXT};
    std::strcpy(reinterpret_cast<char*>(buffer + 1), "fault open");
    ASSERT_EQ(HvxCommand(h, buffer, 1), 0);
    ASSERT_EQ(HvxClose(h), 0);
    EXPECT_EQ(HvxOpen(&params), 0u);
    char text[100];
    // The failed open left no handle, so the text is looked up with handle 0 and the code that the
    // open stored in the parameter block.
    ASSERT_EQ(HvxGetErrorString(0, params.errorCode, text, sizeof text), 0);
    EXPECT_STREQ(text, "emulator unit not found");
    // The fault is used up: the next open succeeds.
    h = HvxOpen(&params);
    EXPECT_NE(h, 0u);
    // The same parameter block is reused, so this also proves that a successful open overwrites
    // the error code left by the failed one.
    EXPECT_EQ(params.errorCode, 0);
    HvxClose(h);
}

// Both variables are in place while HvxOpen runs and are removed straight after it, ahead of the
// first ASSERT. A failing assertion returns from the test, and would otherwise leave them set for
// later tests in this process.
TEST(LibraryOpen, EnvironmentSelectsDeterministicModeAndLog) {
    const std::string log = TempPath("env.log");
    ::setenv("HVXSIM_MODE", "step:7", 1);
    ::setenv("HVXSIM_LOG", log.c_str(), 1);
    HvxOpenParams params{};
    params.version = 1;
    const uint32_t h = HvxOpen(&params);
    ::unsetenv("HVXSIM_MODE");
    ::unsetenv("HVXSIM_LOG");
    ASSERT_NE(h, 0u);
    uint8_t buffer[HVX_COMMAND_BUFFER_SIZE] = {HVX_CMD_TEXT, 'm', 'o', 'd', 'e', 0};
    ASSERT_EQ(HvxCommand(h, buffer, 1), 0);
    // The reply overwrites the request from byte 1 on. "mode" without an argument reports the
    // current mode, here the one taken from "step:7".
    EXPECT_STREQ(reinterpret_cast<char*>(buffer + 1), "mode step 7");
    HvxClose(h);
    // The log is read after the handle is closed, and a command appears in it with its text in
    // quotes and its result.
    EXPECT_NE(ReadFile(log).find("HvxCommand \"mode\" -> 0"), std::string::npos);
    std::remove(log.c_str());
}

// Walks from -5 to 299, so negative numbers and codes without a meaning of their own must also
// produce a non-empty text.
TEST_F(LibraryTest, ErrorTextsForEveryCode) {
    for (int32_t code = -5; code < 300; ++code) {
        char text[128];
        // With the buffer full of 'x', a missing terminator makes strnlen return 128, which the
        // limit of 100 below catches.
        std::memset(text, 'x', sizeof text);
        ASSERT_EQ(HvxGetErrorString(0, code, text, sizeof text), 0);
        const size_t length = strnlen(text, sizeof text);
        EXPECT_GT(length, 0u) << code;
        EXPECT_LT(length, 100u) << code;
    }
    char small[8];
    ASSERT_EQ(HvxGetErrorString(h, HVX_E_LOST, small, sizeof small), 0);
    // A text too long for its buffer is cut and still terminated: 8 bytes hold 7 characters and
    // the zero.
    EXPECT_EQ(std::strlen(small), 7u);
    char text[100];
    HvxGetErrorString(h, 181, text, sizeof text);
    EXPECT_STREQ(text, "illegal instruction");
}

TEST_F(LibraryTest, VersionAndCommandTexts) {
    uint8_t buffer[HVX_COMMAND_BUFFER_SIZE] = {HVX_CMD_VERSION};
    ASSERT_EQ(HvxCommand(h, buffer, 1), 0);
    // The version reply starts at byte 0, over the command byte, whereas text replies start at
    // byte 1. rfind with position 0 can match only at the start, so it serves as a prefix test.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer)).rfind("HVXSIM", 0), 0u);
    struct Case {
        const char* command;
        const char* reply;  // the reply starts with this
    };
    // The cases run in order on one machine. "cycles 0" holds because nothing before it executes
    // an instruction, and settings accepted by one case stay in force for those after it.
    const Case cases[] = {
        {"ver", "HVXSIM"},
        {"help", "commands:"},
        {"frobnicate", "unknown command"},
        {"", "unknown command"},
        {"cycles", "cycles 0"},
        {"mode step 0", "usage:"},
        {"mode step 50", "mode step 50"},
        {"flash sector 4096", "flash sector 4096"},
        {"flash busy 3", "flash busy 3"},
        {"flash busy x", "usage:"},
        {"fault bogus", "usage:"},
        {"load /nonexistent/file.elf", "cannot open"},
        {"sym _nothing", "no symbol _nothing"},
        {"log on /nonexistent/dir/log", "cannot open"},
        {"hole 1", "usage:"},
    };
    for (const Case& c : cases) EXPECT_EQ(Command(c.command).rfind(c.reply, 0), 0u) << c.command;
}

TEST_F(LibraryTest, LoadsRawAndRefusesCorruptElf) {
    const std::string raw = TempPath("raw.bin");
    {
        // The inner block closes the stream, so the bytes are in the file before the load command
        // opens it.
        std::ofstream out(raw, std::ios::binary);
        out << "ABCDEFGH";
    }
    // Without an ELF header the file is taken as plain bytes and placed at the address given after
    // the path.
    EXPECT_EQ(Command("load " + raw + " 0x2000"), "loaded 8 bytes at 0x00002000");
    char bytes[8];
    ASSERT_EQ(Read(0x2000, bytes, 8), 0);
    EXPECT_EQ(std::string(bytes, 8), "ABCDEFGH");
    // An ELF header whose program headers lie beyond the file.
    {
        std::ofstream out(raw, std::ios::binary);
        std::string elf(64, '\0');
        // The ELF magic, then class 1 (32-bit) and data encoding 1 (little-endian).
        elf[0] = 0x7F, elf[1] = 'E', elf[2] = 'L', elf[3] = 'F', elf[4] = 1, elf[5] = 1;
        // Little-endian bytes 0x40, 0x10 give an offset of 0x1040, or 4160, in a file of only 64
        // bytes.
        elf[28] = 0x40, elf[29] = 0x10;  // phoff far out
        // One program header of 32 bytes is announced. With a count of zero there would be no
        // header to look for beyond the end.
        elf[42] = 32, elf[44] = 1;
        out << elf;
    }
    EXPECT_EQ(Command("load " + raw), "bad ELF program headers");
    std::remove(raw.c_str());
}

TEST_F(LibraryTest, SparseMemoryWidthsAndHoles) {
    uint8_t data[16] = {};
    ASSERT_EQ(Read(0xF0000000, data, 16), 0);  // never written: zeros
    for (uint8_t b : data) EXPECT_EQ(b, 0);
    // Unaligned and across a page boundary.
    const uint8_t pattern[6] = {1, 2, 3, 4, 5, 6};
    // Six bytes at width 4 from an odd address: the count need not be a multiple of the width. The
    // bytes land at 0x1FFD to 0x2002.
    ASSERT_EQ(Write(0x1FFD, pattern, 6, 4), 0);
    uint8_t back[6];
    ASSERT_EQ(Read(0x1FFD, back, 6), 0);
    EXPECT_EQ(std::memcmp(back, pattern, 6), 0);
    // Around the top of the address space.
    ASSERT_EQ(Write(0xFFFFFFFE, pattern, 4), 0);
    // Addresses wrap: the write covers 0xFFFFFFFE, 0xFFFFFFFF, 0 and 1, so address 0 holds the
    // third pattern byte, 3.
    ASSERT_EQ(Read(0, back, 2), 0);
    EXPECT_EQ(back[0], 3);
    struct Case {
        uint16_t width;
        uint32_t count;
        int32_t result;
    };
    static uint8_t big[0x10000];
    // Widths 1, 2, 4 and 8 are accepted, 0 and 3 are not. The largest count for one transfer is
    // 0xFFFF; 0x10000 is refused for reads and writes alike.
    const Case cases[] = {{1, 1, 0}, {2, 2, 0}, {4, 4, 0}, {8, 8, 0}, {3, 4, HVX_E_PARAM},
                          {0, 4, HVX_E_PARAM}, {4, 0xFFFF, 0}, {4, 0x10000, HVX_E_PARAM}};
    for (const Case& c : cases) {
        EXPECT_EQ(Read(0x5000, big, c.count, c.width), c.result) << c.width << " " << c.count;
        EXPECT_EQ(Write(0x5000, big, c.count, c.width), c.result) << c.width << " " << c.count;
    }
    ASSERT_EQ(Command("hole 0x9000 0x9FFF"), "hole added");
    // Only the last two of these four bytes, 0x9000 and 0x9001, lie in the hole, yet the whole
    // read fails. The write to 0x9FFF shows that the end address belongs to the hole, and the read
    // ending at 0x8FFF that the byte before it does not.
    EXPECT_EQ(Read(0x8FFE, data, 4), HVX_E_NOMEM);
    EXPECT_EQ(Write(0x9FFF, data, 1), HVX_E_NOMEM);
    EXPECT_EQ(Read(0x8FFC, data, 4), 0);
    ASSERT_EQ(Command("hole clear"), "holes cleared");
    EXPECT_EQ(Read(0x9000, data, 4), 0);
    // The debugger's own form: hexadecimal without "0x".
    ASSERT_EQ(Command("hole 20000000 2FFFFFFF"), "hole added");
    EXPECT_EQ(Read(0x20000000, data, 4), HVX_E_NOMEM);
    EXPECT_EQ(Read(0x2FFFFFFC, data, 4), HVX_E_NOMEM);
    // The reads on either side, ending at 0x1FFFFFFF and starting at 0x30000000, pin down both
    // limits of the hole.
    EXPECT_EQ(Read(0x1FFFFFFC, data, 4), 0);
    EXPECT_EQ(Read(0x30000000, data, 4), 0);
    // "G" is no hexadecimal digit, so the command is refused as a whole instead of using the
    // digits before it.
    EXPECT_EQ(Command("hole 2000000G 2FFFFFFF").rfind("usage:", 0), 0u);
    ASSERT_EQ(Command("hole clear"), "holes cleared");
}

TEST_F(LibraryTest, FillRepeatsThePattern) {
    const uint8_t pattern[3] = {0xA, 0xB, 0xC};
    HvxMemDesc d{1, 0, 0x6000};
    // Eight bytes from a pattern of three: two full rounds and then 0xA, 0xB. The ninth byte read
    // back must still be zero, as the fill may not finish the round.
    ASSERT_EQ(HvxFillMemory(h, &d, 8, 3, pattern), 0);
    uint8_t back[9];
    ASSERT_EQ(Read(0x6000, back, 9), 0);
    const uint8_t expected[9] = {0xA, 0xB, 0xC, 0xA, 0xB, 0xC, 0xA, 0xB, 0};
    EXPECT_EQ(std::memcmp(back, expected, 9), 0);
    uint8_t long_pattern[65] = {};
    // Pattern lengths of 65 and 0 are both refused.
    EXPECT_EQ(HvxFillMemory(h, &d, 8, 65, long_pattern), HVX_E_PARAM);
    EXPECT_EQ(HvxFillMemory(h, &d, 8, 0, long_pattern), HVX_E_PARAM);
}

// Resident memory of this process in bytes.
uint64_t ResidentBytes() {
    // The first two fields of statm are the total and the resident size, counted in pages, hence
    // the multiplication by the page size. If the file can't be read the result is 0.
    std::ifstream in("/proc/self/statm");
    uint64_t size = 0, resident = 0;
    in >> size >> resident;
    return resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

// A fill of 256 MB keeps its pattern for the pages it covers whole instead of
// memory for each: the process grows by far less than the range, and every
// byte reads back as the pattern, before and after a write into such a page.
TEST_F(LibraryTest, ALargeFillKeepsThePatternNotThePages) {
    // The odd start keeps the pieces from lining up with page boundaries, so pages are also
    // covered by two neighbouring fills.
    constexpr uint32_t Start = 0x40000001, Length = 0x10000000;
    const uint8_t pattern[3] = {0x12, 0x34, 0x56};
    const uint64_t before = ResidentBytes();
    for (uint32_t done = 0; done < Length; done += 0x10000) {
        HvxMemDesc d{1, 0, Start + done};
        // Each piece starts where the pattern stands after the one before.
        uint8_t phased[3];
        // 0x10000 leaves remainder 1 when divided by 3, so each piece starts one pattern byte
        // later: the second with 0x34, the third with 0x56, the fourth with 0x12 again.
        for (int i = 0; i < 3; ++i) phased[i] = pattern[(done + i) % 3];
        ASSERT_EQ(HvxFillMemory(h, &d, 0x10000, 3, phased), 0);
    }
    // Pages of their own would be 256 MB and more; the bookkeeping of the
    // patterns is a few tens of MB (more under the sanitizers' allocator).
    EXPECT_LT(ResidentBytes() - before, uint64_t{96} << 20);
    // Valid only from Start upwards, since the unsigned difference would wrap below it. The loop
    // therefore checks the range before calling it.
    const auto expected = [&](uint32_t a) { return pattern[(a - Start) % 3]; };
    // The bytes just outside both ends, the first and last filled bytes, and the pair 0x40000FFF
    // and 0x40001000 on either side of a 4 KB boundary.
    for (uint32_t a : {Start - 1, Start, Start + 0xFFE, Start + 0xFFF, Start + 0x123457, Start + Length - 1, Start + Length}) {
        // 0xEE is neither zero nor a pattern byte, so a read that stores nothing can't pass.
        uint8_t b = 0xEE;
        ASSERT_EQ(Read(a, &b, 1), 0);
        EXPECT_EQ(b, a < Start || a >= Start + Length ? 0 : expected(a)) << std::hex << a;
    }
    const uint8_t one = 0x99;
    // Writing one byte into a page held as a pattern must leave its neighbours reading as the
    // pattern.
    ASSERT_EQ(Write(0x48000010, &one, 1), 0);
    uint8_t around[3];
    ASSERT_EQ(Read(0x4800000F, around, 3), 0);
    EXPECT_EQ(around[0], expected(0x4800000F));
    EXPECT_EQ(around[1], 0x99);
    EXPECT_EQ(around[2], expected(0x48000011));
    // A smaller fill over those pages changes only its own bytes.
    HvxMemDesc d{1, 0, 0x48000020};
    const uint8_t zero = 0;
    // Explicit zeros have to replace the pattern: 0x48000020 and 0x48000021 become 0, while
    // 0x4800001F before them keeps its value.
    ASSERT_EQ(HvxFillMemory(h, &d, 2, 1, &zero), 0);
    ASSERT_EQ(Read(0x4800001F, around, 3), 0);
    EXPECT_EQ(around[0], expected(0x4800001F));
    EXPECT_EQ(around[1], 0);
    EXPECT_EQ(around[2], 0);
}

TEST_F(LibraryTest, RegisterNumbersAndTheRegisterBlock) {
    // Starts at 1 because r0 is fixed at zero. Each register gets a different value, so a swapped
    // pair in the block would show.
    for (int32_t r = 1; r < 32; ++r) SetReg(r, 0x100u + static_cast<uint32_t>(r));
    SetReg(HVX_REG_PC, 0x1235);
    struct System {
        int32_t number;
        int word;  // place in the 45-word block
    };
    // Words 0 to 31 are the general registers and word 32 the PC. Words 42 and 43 have no entry
    // here and are not checked.
    const System system[] = {{HVX_REG_EIPC, 33}, {HVX_REG_EIPSW, 34}, {HVX_REG_FEPC, 35}, {HVX_REG_FEPSW, 36},
                             {HVX_REG_ECR, 37},  {HVX_REG_PSW, 38},   {HVX_REG_ASID, 39}, {HVX_REG_CTPC, 40},
                             {HVX_REG_CTPSW, 41}, {HVX_REG_CTBP, 44}};
    for (const System& s : system) SetReg(s.number, 0xA000u + static_cast<uint32_t>(s.word));
    // One word more than the block, used as a guard against writing past its end.
    uint32_t words[HVX_ALLREG_WORDS + 1];
    words[HVX_ALLREG_WORDS] = 0xDEADBEEF;
    ASSERT_EQ(HvxReadAllReg(h, words), 0);
    EXPECT_EQ(words[HVX_ALLREG_WORDS], 0xDEADBEEFu);  // exactly 45 words
    EXPECT_EQ(words[0], 0u);
    for (int r = 1; r < 32; ++r) EXPECT_EQ(words[r], 0x100u + static_cast<uint32_t>(r));
    EXPECT_EQ(words[32], 0x1234u);  // the PC is always even
    for (const System& s : system) EXPECT_EQ(words[s.word], 0xA000u + static_cast<uint32_t>(s.word));
    // Writing r0 changes nothing; it still reads as zero.
    SetReg(0, 5);
    EXPECT_EQ(Reg(0), 0u);
    uint32_t v;
    // HVX_REG_COUNT is one past the last register number, and -1 lies just below the first.
    EXPECT_EQ(HvxGetReg(h, HVX_REG_COUNT, &v), HVX_E_REGISTER);
    EXPECT_EQ(HvxSetReg(h, -1, 0), HVX_E_REGISTER);
    uint64_t v64 = 0;
    // The registers hold 32 bits: the 64-bit write keeps the low half, and the read returns zeros
    // above it.
    ASSERT_EQ(HvxSetReg64(h, 7, 0x1111111122222222ull), 0);
    ASSERT_EQ(HvxGetReg64(h, 7, &v64), 0);
    EXPECT_EQ(v64, 0x22222222ull);
}

TEST_F(LibraryTest, DataBlocksRoundTripAtTheirSizes) {
    struct Block {
        uint32_t id;
        uint32_t size;
    };
    // Blocks 23 (a program command, checked before it is taken) and 25 (the
    // flash writer's status) are commands rather than settings; the flash
    // tests cover them.
    const Block blocks[] = {{17, 160}, {18, 1088}, {19, 326}, {20, 4},   {22, 1028}, {24, 12},
                            {26, 8},   {54, 84},   {67, 484}, {68, 1212}};
    for (const Block& b : blocks) {
        std::vector<uint8_t> in(b.size), out(b.size + 16, 0xEE);
        // The id shifts the sequence, so blocks start differently: block 17 with 17, 24, 31, block
        // 18 with 18, 25, 32. Data stored under the wrong id would not compare equal.
        for (uint32_t i = 0; i < b.size; ++i) in[i] = static_cast<uint8_t>(i * 7 + b.id);
        ASSERT_EQ(HvxSetDataEx(h, b.id, in.data(), b.size), 0) << b.id;
        // A size of 0 is accepted when reading and still delivers the complete block.
        ASSERT_EQ(HvxGetDataEx(h, b.id, out.data(), 0), 0) << b.id;
        EXPECT_EQ(std::memcmp(in.data(), out.data(), b.size), 0) << b.id;
        EXPECT_EQ(out[b.size], 0xEE) << b.id;  // nothing beyond the block
        // When writing, the size is checked against the block, and a single byte too many is
        // refused.
        EXPECT_EQ(HvxSetDataEx(h, b.id, in.data(), b.size + 1), HVX_E_BLOCKSIZE) << b.id;
    }
    uint8_t buffer[64] = {};
    EXPECT_EQ(HvxGetDataEx(h, 99, buffer, 0), HVX_E_BLOCK);
    // Block 55 is kept per ROM area, named at +0.
    for (uint8_t area = 1; area <= 8; ++area) {
        uint8_t in[52] = {area, 0};
        in[16] = static_cast<uint8_t>(area * 3);
        ASSERT_EQ(HvxSetDataEx(h, 55, in, 52), 0);
    }
    // Reads only after all eight areas are written. If they shared one store, each would return
    // the 24 of area 8. The buffer passed in names the wanted area in its first byte.
    for (uint8_t area = 1; area <= 8; ++area) {
        uint8_t out[52] = {area, 0};
        ASSERT_EQ(HvxGetDataEx(h, 55, out, 52), 0);
        EXPECT_EQ(out[0], area);
        EXPECT_EQ(out[16], area * 3);
    }
    // Areas run from 1 to 8, so 9 is refused.
    uint8_t bad[52] = {9, 0};
    EXPECT_EQ(HvxGetDataEx(h, 55, bad, 52), HVX_E_PARAM);
}

TEST_F(LibraryTest, EnvironmentDefaults) {
    HvxUnitInfo unit{};
    HvxEnvBlock env{};
    ASSERT_EQ(HvxGetEnv(h, &unit, &env), 0);
    EXPECT_EQ(unit.chipCode, 120);
    EXPECT_EQ(env.bytes[20] & 1, 1);  // trace
    // Changes one byte of the block just read and writes the whole block back, so the comparison
    // also covers the bytes left at their defaults.
    env.bytes[0] = 1;
    ASSERT_EQ(HvxSetEnv(h, &env), 0);
    HvxEnvBlock back{};
    ASSERT_EQ(HvxGetEnv(h, &unit, &back), 0);
    EXPECT_EQ(std::memcmp(&env, &back, sizeof env), 0);
}

TEST_F(LibraryTest, InjectedFaults) {
    ASSERT_EQ(Command("fault refuse-break"), "fault refuse-break");
    EXPECT_EQ(SetBreak(0x10), HVX_E_BREAKREFUSED);
    ASSERT_EQ(Command("fault power"), "fault power");
    HvxStatusBlock s{};
    ASSERT_EQ(HvxInfo(h, &s), 0);
    EXPECT_EQ(s.state & HVX_ST_POWER_FAULT, HVX_ST_POWER_FAULT);
    // The number is how many further calls still succeed: two register reads pass and the third
    // fails. The loss then persists, as HvxStep shows, until the fault is cleared.
    ASSERT_EQ(Command("fault lost 2"), "fault lost 2");
    uint32_t v;
    EXPECT_EQ(HvxGetReg(h, 1, &v), 0);
    EXPECT_EQ(HvxGetReg(h, 1, &v), 0);
    EXPECT_EQ(HvxGetReg(h, 1, &v), HVX_E_LOST);
    EXPECT_EQ(HvxStep(h), HVX_E_LOST);
    // Text commands still get through while the connection counts as lost, which is what makes
    // clearing the fault possible. It also lifts the refused breakpoint, so the same address is
    // accepted below.
    ASSERT_EQ(Command("fault none"), "fault none");
    EXPECT_EQ(HvxGetReg(h, 1, &v), 0);
    EXPECT_EQ(SetBreak(0x10), 0);
}

TEST_F(LibraryTest, CallLogShowsArgumentsAndRunState) {
    const std::string log = TempPath("calls.log");
    ASSERT_EQ(Command("log on " + log), "log on " + log);
    // The branch jumps to itself, so the machine is still running when the memory write and the
    // break are made.
    WriteCode(0, {0x0585});  // br .
    SetReg(7, 0x77);
    SetReg(HVX_REG_PC, 0);
    ASSERT_EQ(HvxRun(h), 0);
    WriteWord(0x4000, 1);
    ASSERT_EQ(HvxBreak(h), 0);
    // Logging is switched off before the file is read back.
    ASSERT_EQ(Command("log off"), "log off");
    const std::string text = ReadFile(log);
    EXPECT_NE(text.find("HvxSetReg reg=7 value=0x00000077 -> 0 [stopped]"), std::string::npos) << text;
    EXPECT_NE(text.find("HvxWriteMemory addr=0x00004000 count=4 width=4 -> 0 [running]"), std::string::npos)
        << text;
    // The state in brackets is the one the call met on entry: HvxBreak is logged as running
    // although it stops the machine.
    EXPECT_NE(text.find("HvxBreak -> 0 [running]"), std::string::npos) << text;
    std::remove(log.c_str());
}

TEST_F(LibraryTest, TraceRecordsFetchesAndDataAccesses) {
    HvxTraceOpenParams open{-262143, 0, {}, 0, 128};
    // Nothing has been recorded yet, so opening the trace reports that there is no data.
    EXPECT_EQ(HvxOpenTraceEx2(h, &open), HVX_TRACE_NODATA);
    // add 1, r1; st.w r1, 0x100[r0]; add 1, r1
    WriteCode(0, {0x0A41, static_cast<uint16_t>((1u << 11) | (0x3Bu << 5)), 0x0101, 0x0A41});
    SetReg(HVX_REG_PC, 0);
    // Tracing is on only around the three steps, so the recording holds just these instructions.
    ASSERT_EQ(HvxTrace(h, 1), 0);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(HvxStep(h), HVX_STEPPED);
    ASSERT_EQ(HvxTrace(h, 0), 0);
    ASSERT_EQ(HvxOpenTraceEx2(h, &open), 0);  // clamps to the oldest frame
    struct Expected {
        int32_t frame;
        uint16_t type;
        uint32_t address;
    };
    // Frames count back from the newest, which is 0. The instructions are 2, 4 and 2 bytes long,
    // giving fetches (type 16) at 0, 2 and 6. The store gives two entries under frame -1: its
    // fetch and its data access (type 12) at 0x100.
    const Expected expected[] = {{-2, 16, 0}, {-1, 16, 2}, {-1, 12, 0x100}, {0, 16, 6}};
    for (const Expected& e : expected) {
        HvxTraceFrame f{};
        ASSERT_EQ(HvxReadTraceEx2(h, &f), 0);
        EXPECT_EQ(static_cast<int32_t>(f.frameNumber), e.frame);
        EXPECT_EQ(f.frameType, e.type);
        EXPECT_EQ(f.address, e.address);
    }
    HvxTraceFrame f{};
    // Reading past the newest entry reports the end of the trace.
    EXPECT_EQ(HvxReadTraceEx2(h, &f), HVX_TRACE_END);
    open.startFrame = 262143;  // clamps to the newest
    ASSERT_EQ(HvxOpenTraceEx2(h, &open), 0);
    ASSERT_EQ(HvxReadTraceEx2(h, &f), 0);
    // Opening again sets a new reading position: the first entry is now frame 0, the last add at
    // address 6.
    EXPECT_EQ(f.frameNumber, 0u);
    EXPECT_EQ(f.address, 6u);
}

}  // namespace
