// The load commands L, LS, LA and the reload (LP) through the test host, on
// the compiled programs of the tests and the example: what lands in target
// memory, which symbols are known, what a second load resets, and what the
// malformed files and missing names give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/hosthooks.h"
#include "base/report.h"
#include "core/guiprotocol.h"
#include "core/interpreter.h"
#include "proginfo/elfloader.h"
#include "proginfo/loader.h"
#include "proginfo/symbols.h"
#include "proginfo/types.h"
#include "target/breakpoints.h"
#include "target/calllayer.h"
#include "target/progress.h"
#include "target/registers.h"
#include "tests/proginfo/elfwriter.h"
#include "tests/proginfo/loaderfixture.h"

namespace {

constexpr const char* BadFormatText = "デバッグ情報のフォーマットが不正です";
constexpr const char* NoFileText = "指定ファイルがありません";
constexpr const char* NotAProgramText = "bad.elf: プログラムのファイルではありません";

// Every allocated PROGBITS section of the file is in target memory byte for byte.
void ExpectSectionsInMemory(const TestElf& elf, const std::string& what) {
    int checked = 0;
    for (const TestElf::Section& s : elf.Sections) {
        if (s.Type != 1 || !(s.Flags & 2) || !s.Size) continue;
        EXPECT_EQ(TargetBytes(s.Addr, s.Size), elf.Bytes.substr(s.Offset, s.Size)) << what << " " << s.Name;
        ++checked;
    }
    EXPECT_GT(checked, 0) << what;
}

// Every global symbol of the file is found by name and by address.
void ExpectSymbols(const TestElf& elf, const std::string& what) {
    const auto globals = elf.GlobalSymbols();
    ASSERT_FALSE(globals.empty()) << what;
    for (const TestElf::Symbol& s : globals) {
        const uint32_t n = FindSymbolByName(s.Name.c_str(), LookupExact);
        ASSERT_NE(n, 0u) << what << " " << s.Name;
        EXPECT_EQ(GlobalSymbolRecord(n - 1)->Value, s.Value) << what << " " << s.Name;
        EXPECT_NE(SymbolIndexAt(s.Value), 0u) << what << " " << s.Name;
    }
}

class LoadProgramTest : public LoaderTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(LoadProgramTest, BytesSymbolsMainAndPcComeFromTheFile) {
    const fs::path file = Copy(GetParam());
    const TestElf elf = ReadTestElf(file);
    for (const TestElf::Section& s : elf.Sections)
        if (s.Type == 1 && (s.Flags & 2) && s.Size) FillTarget(s.Addr, s.Size, 0xA5);

    const std::string out = Type("L " + file.string());
    EXPECT_NE(out.find("Load " + file.string()), std::string::npos) << out;
    EXPECT_NE(out.find("\rComplete"), std::string::npos) << out;
    EXPECT_EQ(PreviousLineError, 0);
    EXPECT_EQ(LoadFailed, 0u);

    ExpectSectionsInMemory(elf, GetParam());
    ExpectSymbols(elf, GetParam());
    // "_main" when the program has one (the test programs start "_prog_main").
    const uint32_t main = FindSymbolByName("_main", LookupExact);
    EXPECT_EQ(main != 0, elf.FindSymbol("_main") != nullptr);
    EXPECT_EQ(MainSymbol, static_cast<int32_t>(main));
    const TestElf::Symbol* start = elf.FindSymbol("_start");
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(RegPc(), start->Value);
    // Programs with a line table have modules: source-line stepping works.
    EXPECT_EQ(HasLineInfo != 0, elf.Find(".debug_line") != nullptr);
    EXPECT_STREQ(LastLoadName, file.string().c_str());
    EXPECT_EQ(std::string(ObjectDirectory), file.parent_path().string() + "/");
}

INSTANTIATE_TEST_SUITE_P(Fixtures, LoadProgramTest,
                         ::testing::Values("SAMPLE.ELF", "calls_fp.elf", "globals.elf", "structs_e2.elf",
                                           "strings_e1.elf", "bench_prog_e2.elf"));

// A damaged common type file beside the program: the load's message names
// that file, not only the program's debug information.
TEST_F(LoaderTest, ADamagedCommonTypeFileIsNamed) {
    const fs::path program = Copy("SAMPLE.ELF");
    std::ofstream(dir / "__elfcom.elf", std::ios::binary) << std::string("\x7F" "ELF", 4) + std::string(60, '\x01');
    const std::string out = Type("L " + program.string());
    EXPECT_NE(out.find((dir / "__elfcom.elf").string()), std::string::npos) << out;
    EXPECT_NE(out.find(BadFormatText), std::string::npos) << out;
    fs::remove(dir / "__elfcom.elf");
    EXPECT_EQ(Type("L " + program.string()).find(BadFormatText), std::string::npos);
}

// A function whose blocks nest deeper than the reader follows: what lies
// below the limit is left out (said once), the rest of the program is kept.
TEST_F(LoaderTest, BlocksNestedTooDeepAreLeftOutAndTheRestKept) {
    const std::string out = Type("L " + std::string(FIXTURE_DIR) + "/nested.elf");
    EXPECT_EQ(PreviousLineError, 0) << out;
    EXPECT_EQ(out.find(BadFormatText), std::string::npos) << out;
    const size_t told = out.find("left out");
    EXPECT_NE(told, std::string::npos) << out;
    EXPECT_EQ(out.find("left out", told + 1), std::string::npos) << out;
    EXPECT_NE(SymbolValue("_main"), 0xFFFFFFFFu);
    EXPECT_NE(SymbolValue("_deep"), 0xFFFFFFFFu);
    const std::string shown = Type("? after_nesting");
    EXPECT_NE(shown.find("7"), std::string::npos) << shown;
}

TEST_F(LoaderTest, ConsolePercentagesOnlyGrowThenComplete) {
    const std::string out = Type("L " + Copy("bench_prog_e2.elf").string());
    std::vector<int> shown;
    for (size_t at = out.find('\r'); at != std::string::npos; at = out.find('\r', at + 1)) {
        int value = 0;
        if (std::sscanf(out.c_str() + at, "\r%d %%", &value) == 1) shown.push_back(value);
    }
    ASSERT_GE(shown.size(), 2u) << out;
    for (size_t i = 1; i < shown.size(); ++i) EXPECT_GT(shown[i], shown[i - 1]) << out;
    EXPECT_EQ(shown.back(), 100);
    EXPECT_LT(out.find("100 %"), out.find("\rComplete")) << out;
}

TEST_F(LoaderTest, SecondLoadResetsSymbolsAndUserSymbols) {
    const fs::path sample = Copy("SAMPLE.ELF"), calls = Copy("calls_fp.elf");
    Type("L " + sample.string());
    Type(". MYSYM=1234");
    ASSERT_EQ(SymbolValue("MYSYM"), 0x1234u);
    ASSERT_NE(SymbolValue("_fill_path"), 0xFFFFFFFFu);

    Type("L " + calls.string());
    EXPECT_EQ(SymbolValue("MYSYM"), 0xFFFFFFFFu);
    EXPECT_EQ(SymbolValue("_fill_path"), 0xFFFFFFFFu);
    ExpectSymbols(ReadTestElf(calls), "calls");
    EXPECT_EQ(MainSymbol, static_cast<int32_t>(FindSymbolByName("_main", LookupExact)));
    EXPECT_STREQ(LastLoadName, calls.string().c_str());
}

TEST_F(LoaderTest, LoadClearsBreakPoints) {
    const fs::path sample = Copy("SAMPLE.ELF");
    Type("L " + sample.string());
    const std::string one = Type("BP _fib"), two = Type("BP _main");
    ASSERT_EQ(BreakPointTable.Count, 2) << one << two;
    Type("L " + sample.string());
    EXPECT_EQ(BreakPointTable.Count, 0);
}

TEST_F(LoaderTest, LsReadsSymbolsOnlyAndLeavesMemoryAndPc) {
    const fs::path sample = Copy("SAMPLE.ELF");
    const TestElf elf = ReadTestElf(sample);
    const TestElf::Section* text = elf.Find(".text");
    ASSERT_NE(text, nullptr);
    FillTarget(text->Addr, text->Size, 0x5A);
    RegPc() = 0x1234;

    Type("LS " + sample.string());
    EXPECT_EQ(PreviousLineError, 0);
    EXPECT_EQ(TargetBytes(text->Addr, text->Size), std::string(text->Size, '\x5A'));
    EXPECT_EQ(RegPc(), 0x1234u);
    ExpectSymbols(elf, "LS");
}

TEST_F(LoaderTest, LaAddsToTheSymbolsAlreadyLoaded) {
    const fs::path sample = Copy("SAMPLE.ELF"), globals = Copy("globals.elf");
    Type("L " + sample.string());
    Type("LA " + globals.string());
    ExpectSymbols(ReadTestElf(sample), "first");
    // The second program's own names (both define the start-up labels).
    const TestElf first = ReadTestElf(sample), added = ReadTestElf(globals);
    int own = 0;
    for (const TestElf::Symbol& s : added.GlobalSymbols()) {
        if (first.FindSymbol(s.Name)) continue;
        EXPECT_EQ(SymbolValue(s.Name.c_str()), s.Value) << s.Name;
        ++own;
    }
    EXPECT_GT(own, 3);
}

TEST_F(LoaderTest, ReloadWritesTheBytesAgainAndKeepsTheSymbols) {
    const fs::path sample = Copy("SAMPLE.ELF");
    const TestElf elf = ReadTestElf(sample);
    Type("L " + sample.string());
    Type(". MYSYM=55");
    const uint32_t count = SymbolTable.Count;
    const TestElf::Section* text = elf.Find(".text");
    FillTarget(text->Addr, text->Size, 0);

    // The window side's reload: the load service with the command word LP.
    EXPECT_EQ(RunCoreService(("LP " + sample.string()).c_str(), SvcLoad), 0);
    ExpectSectionsInMemory(elf, "LP");
    EXPECT_EQ(SymbolTable.Count, count);
    EXPECT_EQ(SymbolValue("MYSYM"), 0x55u);
}

// A section of a program's size is announced to the unit before its bytes
// are written, so that the unit can take memory for it at once; a small one
// is not. Either way the bytes arrive.
TEST_F(LoaderTest, ALargeSectionIsAnnouncedToTheUnitBeforeItIsWritten) {
    elfwriter::Elf program;
    std::string code(0x300000, '\0');
    for (size_t i = 0; i < code.size(); ++i) code[i] = static_cast<char>(i * 7 + (i >> 12));
    program.Sections.push_back({".text", elfwriter::ProgBits, elfwriter::FlagAlloc | elfwriter::FlagExec, 0x100000, code});
    program.Sections.push_back({".data", elfwriter::ProgBits, elfwriter::FlagAlloc | elfwriter::FlagWrite, 0x500000,
                                std::string(0x1000, 'd')});
    const fs::path file = dir / "large.elf";
    std::ofstream(file, std::ios::binary) << program.Build();
    const fs::path log = dir / "calls.log";
    Type("&log on " + log.string());
    Type("L " + file.string());
    Type("&log off");
    const std::string calls = FileBytes(log);
    const size_t announced = calls.find("HvxCommand \"reserve 0x00100000 0x003FFFFF\"");
    ASSERT_NE(announced, std::string::npos) << calls.substr(0, 2000);
    EXPECT_LT(announced, calls.find("HvxWriteMemory addr=0x00100000")) << "announced after the write";
    EXPECT_EQ(calls.find("reserve", calls.find('\n', announced)), std::string::npos) << "the small section announced";
    for (const elfwriter::Section& s : program.Sections)
        for (uint32_t at = 0; at < s.Bytes.size(); at += 0x8000) {
            const uint32_t n = std::min<uint32_t>(0x8000, static_cast<uint32_t>(s.Bytes.size()) - at);
            ASSERT_TRUE(TargetBytes(s.Addr + at, n) == s.Bytes.substr(at, n)) << s.Name << " + " << at;
        }
}

TEST_F(LoaderTest, LoadWithoutNameAsksBeforeRepeatingTheLastLoad) {
    const std::string none = Type("L");
    EXPECT_NE(none.find(NoFileText), std::string::npos) << none;
    EXPECT_EQ(PreviousLineError, 1);

    const fs::path sample = Copy("SAMPLE.ELF");
    const TestElf elf = ReadTestElf(sample);
    const TestElf::Section* text = elf.Find(".text");
    Type("L " + sample.string());
    FillTarget(text->Addr, text->Size, 0);

    const std::string asked = Type("L");
    EXPECT_NE(asked.find("Sure ? (Y/N) "), std::string::npos) << asked;
    Type("n");
    EXPECT_EQ(TargetBytes(text->Addr, text->Size), std::string(text->Size, '\0'));

    Type("L");
    const std::string yes = Type("y");
    EXPECT_NE(yes.find("Complete"), std::string::npos) << yes;
    ExpectSectionsInMemory(elf, "repeated");
}

TEST_F(LoaderTest, ServiceWithoutNameLoadsTheProgramOfTheCommandLine) {
    const fs::path sample = Copy("SAMPLE.ELF");
    std::snprintf(LastProgramName, LastProgramNameSize, "%s", sample.string().c_str());
    EXPECT_EQ(RunCoreService("L ", SvcLoad), 0);
    ExpectSymbols(ReadTestElf(sample), "first paint");
    ExpectSectionsInMemory(ReadTestElf(sample), "first paint");
}

// The extension rules: which file "L name" loads, given the files present.
TEST_F(LoaderTest, ExtensionRulesChooseTheFile) {
    struct Case {
        uint16_t Kind;
        std::vector<std::string> Files;
        std::string Typed, Loaded;
    };
    const Case cases[] = {
        {5, {"prog.elf", "prog.out"}, "prog", "prog.elf"},
        {5, {"prog.out"}, "prog", "prog.out"},
        {5, {"prog.x.elf", "prog.x"}, "prog.x", "prog.x.elf"},
        {4, {"prog.elf", "prog.out"}, "prog", "prog.out"},
        {4, {"prog.abc", "prog.abc.out"}, "prog.abc", "prog.abc.out"},
        {4, {"prog.abc"}, "prog.abc", "prog.abc"},
        {4, {"prog.OUT", "prog.OUT.out"}, "prog.OUT", "prog.OUT"},
        {4, {"prog.elf"}, "prog.elf", "prog.elf"},
    };
    for (const Case& c : cases) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (const std::string& f : c.Files) Copy("SAMPLE.ELF", f);
        ProjectBase.Directory[0] = 0;
        ToolchainKind = c.Kind;
        const std::string out = Type("L " + (dir / c.Typed).string());
        EXPECT_NE(out.find("Load " + (dir / c.Loaded).string() + "\n"), std::string::npos)
            << c.Kind << " " << c.Typed << ": " << out;
        EXPECT_EQ(PreviousLineError, 0) << c.Typed;
    }
}

TEST_F(LoaderTest, RelativeNamesTakeTheDirectoryOfTheLastLoad) {
    const fs::path sample = Copy("SAMPLE.ELF"), calls = Copy("calls_fp.elf");
    Type("L " + sample.string());
    EXPECT_EQ(fs::path(ProjectBase.Directory), dir);
    const std::string out = Type("L calls_fp.elf");
    EXPECT_EQ(PreviousLineError, 0) << out;
    ExpectSymbols(ReadTestElf(calls), "relative");
}

// A corrupted copy of the sample: what is changed, and the message it gives.
struct Corruption {
    const char* What;
    void (*Change)(std::string& bytes, const TestElf& elf);
    const char* Message;
    // Refused by its header, before anything of the loaded program went: the
    // session goes on with the program loaded before.
    bool Kept = false;
};

void Put32(std::string& b, uint32_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}
void Put16(std::string& b, uint32_t at, uint16_t v) {
    b[at] = static_cast<char>(v);
    b[at + 1] = static_cast<char>(v >> 8);
}

const Corruption Corruptions[] = {
    {"empty file", [](std::string& b, const TestElf&) { b.clear(); }, NotAProgramText, true},
    {"truncated header", [](std::string& b, const TestElf&) { b.resize(30); }, BadFormatText, true},
    {"bad magic", [](std::string& b, const TestElf&) { b[2] = 'X'; }, NotAProgramText, true},
    {"64-bit class", [](std::string& b, const TestElf&) { b[4] = 2; }, BadFormatText, true},
    {"big-endian data", [](std::string& b, const TestElf&) { b[5] = 2; }, BadFormatText, true},
    {"another machine", [](std::string& b, const TestElf&) { Put16(b, 18, 62); }, BadFormatText, true},
    {"section table past the end", [](std::string& b, const TestElf&) { Put32(b, 32, static_cast<uint32_t>(b.size()) - 20); },
     BadFormatText, true},
    {"section table offset wraps", [](std::string& b, const TestElf&) { Put32(b, 32, 0xFFFFFFF0u); }, BadFormatText, true},
    {"too many sections", [](std::string& b, const TestElf&) { Put16(b, 48, 0xFFFF); }, BadFormatText, true},
    {"file cut inside the section table", [](std::string& b, const TestElf& e) { b.resize(e.ShOff + 100); },
     BadFormatText, true},
    {"name table index out of range", [](std::string& b, const TestElf& e) { Put16(b, 50, e.ShNum); }, BadFormatText, true},
    {"section name index out of range",
     [](std::string& b, const TestElf& e) { Put32(b, e.Find(".text")->HeaderAt, 0x7FFFFFF0u); }, BadFormatText},
    {"section bytes past the end",
     [](std::string& b, const TestElf& e) { Put32(b, e.Find(".text")->HeaderAt + 16, static_cast<uint32_t>(b.size()) - 8); },
     BadFormatText},
    {"section size wraps",
     [](std::string& b, const TestElf& e) { Put32(b, e.Find(".text")->HeaderAt + 20, 0xFFFFFF00u); }, BadFormatText},
    {"string table past the end",
     [](std::string& b, const TestElf& e) { Put32(b, e.Find(".strtab")->HeaderAt + 16, 0xFFFFFFF0u); }, BadFormatText},
    // A symbol table past the end of the file, or with a name outside the
    // string table, loads with the symbols that could be read (the reload
    // tests).
};

TEST_F(LoaderTest, MalformedFilesAreRefusedAndTheDebuggerGoesOn) {
    const fs::path good = Copy("SAMPLE.ELF");
    const TestElf elf = ReadTestElf(good);
    for (const Corruption& c : Corruptions) {
        std::string bytes = elf.Bytes;
        c.Change(bytes, elf);
        const fs::path bad = dir / "bad.elf";
        std::ofstream(bad, std::ios::binary | std::ios::trunc) << bytes;

        Type("L " + good.string());
        Type("BP _main");
        const std::string out = Type("L " + bad.string());
        EXPECT_NE(out.find(c.Message), std::string::npos) << c.What << ": " << out;
        // The result goes on a line of its own, below the whole message.
        EXPECT_NE(out.find(c.Message + std::string("\nError")), std::string::npos) << c.What << ": " << out;
        EXPECT_EQ(PreviousLineError, 1) << c.What;
        if (c.Kept) {
            EXPECT_STREQ(LastLoadName, good.string().c_str()) << c.What;
            EXPECT_NE(FindSymbolByName("_main", LookupExact), 0u) << c.What;
            EXPECT_NE(MainSymbol, 0) << c.What;
            EXPECT_EQ(UserBreakPointCount(), 1) << c.What;
        } else {
            EXPECT_EQ(LastLoadName[0], 0) << c.What;
            EXPECT_EQ(SymbolTable.Count, 0u) << c.What;
            EXPECT_EQ(MainSymbol, 0) << c.What;
        }

        // The debugger goes on: the good file loads.
        Type("L " + good.string());
        EXPECT_EQ(PreviousLineError, 0) << c.What;
        EXPECT_NE(FindSymbolByName("_main", LookupExact), 0u) << c.What;
    }
}

// Damage anywhere in the headers, tables or debug sections: whatever the
// load answers, it reads nothing outside the file and the debugger goes on.
TEST_F(LoaderTest, RandomDamageNeverBreaksTheDebugger) {
    const fs::path good = Copy("SAMPLE.ELF");
    const TestElf elf = ReadTestElf(good);
    std::mt19937 random(1234);
    const fs::path bad = dir / "bad.elf";
    for (int round = 0; round < 150; ++round) {
        std::string bytes = elf.Bytes;
        const int flips = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < flips; ++i) {
            // Mostly the ELF header and the section table, else anywhere.
            const uint32_t at = random() % 3 == 0 ? random() % ElfHeaderSize
                                : random() % 3 == 0 ? elf.ShOff + random() % (bytes.size() - elf.ShOff)
                                                    : random() % bytes.size();
            bytes[at] = static_cast<char>(random());
        }
        if (round % 10 == 0) bytes.resize(random() % bytes.size());
        std::ofstream(bad, std::ios::binary | std::ios::trunc) << bytes;
        Type("L " + bad.string());
        ASSERT_TRUE(CoreWaitsForInput()) << round;
    }
    Type("L " + good.string());
    EXPECT_EQ(PreviousLineError, 0);
    ExpectSymbols(elf, "after damage");
}

TEST_F(LoaderTest, MissingFileIsMessage35) {
    const std::string out = Type("L " + (dir / "nothing.elf").string());
    EXPECT_NE(out.find(NoFileText), std::string::npos) << out;
    EXPECT_EQ(PreviousLineError, 1);
    EXPECT_EQ(LastLoadName[0], 0);
}

TEST_F(LoaderTest, OverlongNameIsNotLoadedUnderACutName) {
    const std::string out = Type("L " + dir.string() + "/" + std::string(300, 'a'));
    EXPECT_NE(out.find(NoFileText), std::string::npos) << out;
    EXPECT_EQ(PreviousLineError, 1);
}

// Loader results and the messages the load command shows for them (outside
// the core the message's string id is left for the window side).
TEST(LoadResultMessages, EachResultHasItsMessage) {
    struct Case {
        int32_t Result;
        uint16_t String;   // CoreErrorCode: message + 1
    };
    const Case cases[] = {
        {LoadNoDebugInfo, 44}, {LoadBadFormat, 45}, {LoadStoreFull, 46}, {LoadNotOpened, 36},
        {LoadBufferTooSmall, 41}, {LoadNotAProgram, 39}, {LoadOk, 0}, {LoadTargetError, 0},
    };
    for (const Case& c : cases) {
        CoreErrorCode = 0;
        ReportLoadResult(c.Result);
        EXPECT_EQ(CoreErrorCode, c.String) << c.Result;
    }
    CoreErrorCode = 0;
    ArgParseState.ErrorFlag = 0;
}

// The common type file beside the program: its type pages and name pages
// become the store's, and new type numbers follow its count.
TEST_F(LoaderTest, CommonTypeFileGivesTheFirstTypes) {
    const fs::path sample = Copy("globals.elf");   // a program without debug information
    std::string file(CommonTypeHeaderSize, '\0');
    Put16(file, 2, 1);      // one type-table page
    Put16(file, 4, 8192);   // types per page
    Put16(file, 6, 2);      // two types
    Put16(file, 10, 3);     // name-store pages: the file holds the third
    Put16(file, 12, 3);
    std::string types(StorePageSize, '\0');
    Put32(types, 0, 2u << 16);         // type 512: page 2, offset 0
    Put32(types, 4, (2u << 16) | 6);   // type 513: page 2, offset 6
    std::string names(StorePageSize, '\0');
    const uint8_t records[] = {5, 0x83, 0x86, 0, 0, 0,     // 512: alias of uint
                               7, 0x7A, 's', 0x83, 0, 2, 0, 0}; // 513: pointer to type 512
    std::memcpy(names.data(), records, sizeof records);
    std::ofstream(dir / CommonTypeFileName, std::ios::binary) << file << types << names;

    Type("L " + sample.string());
    EXPECT_EQ(PreviousLineError, 0);
    EXPECT_EQ(SymbolStore.TypeCount, 2u);
    EXPECT_EQ(TypeSize(512), 4u);
    EXPECT_EQ(ElementType(513), 512u);
    // The program's own types follow the common ones.
    EXPECT_EQ(NewTypeNumber(), 514u);

    // A file cut short is a bad format.
    std::ofstream(dir / CommonTypeFileName, std::ios::binary | std::ios::trunc) << file << types.substr(0, 100);
    const std::string out = Type("L " + sample.string());
    EXPECT_NE(out.find(BadFormatText), std::string::npos) << out;
}

// After a successful load the program's "talvo_syscall" becomes the
// system-call entry; every load switches system calls off first.
TEST_F(LoaderTest, SystemCallEntryFollowsTheProgram) {
    const fs::path sample = Copy("SAMPLE.ELF");
    Type("L " + sample.string());
    ASSERT_EQ(SysCallEntry, 0u);
    Type(". talvo_syscall=130");
    CoreHost.StatusWords.clear();
    Type("LA " + sample.string());
    EXPECT_EQ(SysCallEntry, 0x130u);
    EXPECT_NE(std::find(CoreHost.StatusWords.begin(), CoreHost.StatusWords.end(), 0x4000 + 14 + 21),
              CoreHost.StatusWords.end());
    Type("L " + sample.string());
    EXPECT_EQ(SysCallEntry, 0u);
}

// The reading machinery on a file of known bytes: byte i of the file is
// (i * 7 + i / 251) & 0xFF, so that a byte out of place shows.
uint8_t PatternByte(uint32_t i) { return static_cast<uint8_t>((i * 7 + i / 251) & 0xFF); }

class ObjectReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        file = fs::temp_directory_path() / ("delvaro_reader_" + std::to_string(getpid()) + ".bin");
        std::string bytes(FileSize, '\0');
        for (uint32_t i = 0; i < FileSize; ++i) bytes[i] = static_cast<char>(PatternByte(i));
        // A string table at 0x20000: short names, then a long one that
        // begins 100 bytes before the end of the first 4 KB window.
        table = 0x20000;
        uint32_t at = table;
        for (int i = 0; i < 100; ++i) {
            const std::string name = "name" + std::to_string(i);
            std::memcpy(bytes.data() + at, name.c_str(), name.size() + 1);
            at += static_cast<uint32_t>(name.size()) + 1;
        }
        longAt = StringWindowSize - 100;
        longName = std::string(300, 'L');
        std::memcpy(bytes.data() + table + longAt, longName.c_str(), longName.size() + 1);
        tableSize = longAt + static_cast<uint32_t>(longName.size()) + 1;
        std::ofstream(file, std::ios::binary) << bytes;
        content = bytes;
        ASSERT_EQ(OpenObjectFile(file.string().c_str()), LoadOk);
    }
    void TearDown() override {
        CloseObjectFile();
        fs::remove(file);
    }
    static constexpr uint32_t FileSize = 0x30000;
    fs::path file;
    uint32_t table = 0, tableSize = 0, longAt = 0;
    std::string longName, content;
};

// A window on a range of the file gives the range's bytes wherever the
// reader asks: inside what it holds, across its end, backwards, longer than
// its piece, up to the range's end; nothing past the range or the file.
TEST_F(ObjectReaderTest, AWindowGivesTheRangesBytesWhereverTheReaderAsks) {
    constexpr uint32_t offset = 0x1003, size = 0x20000;
    ObjectWindow window(HandleDebug, offset, size, 0x1000);
    const struct {
        uint32_t At, Count;
    } asks[] = {
        {0, 4}, {0, 0x100}, {0xF00, 0x100}, {0xFFC, 8}, {0x1004, 0xFF0}, {0x5000, 0x3000}, {0x5800, 0x10},
        {0x7FF0, 0x10}, {0x7FF8, 0x10}, {0x100, 4}, {0x1FFFC, 4}, {0x1FF00, 0x100},
    };
    for (const auto& ask : asks) {
        const uint8_t* bytes = window.At(ask.At, ask.Count);
        ASSERT_NE(bytes, nullptr) << ask.At;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), ask.Count), content.substr(offset + ask.At, ask.Count))
            << ask.At;
    }
    EXPECT_EQ(window.At(0x1FFFE, 4), nullptr);
    EXPECT_EQ(window.At(size + 1, 0), nullptr);
    EXPECT_EQ(window.At(0x10, 0xFFFFFFF8u), nullptr);
    // A range that runs past the file's end gives nothing of its part there.
    ObjectWindow past(HandleDebug, FileSize - 0x100, 0x1000, 0x80);
    ASSERT_NE(past.At(0, 0x80), nullptr);
    EXPECT_EQ(past.At(0xC0, 0x80), nullptr);
}

TEST_F(ObjectReaderTest, SlidingBufferKeepsTheBytesAtTheCursor) {
    ASSERT_GE(AllocLoadBuffer(), LoadBufferMinimum);
    LoadBuffer.Handle = HandleDebug;
    SeekLoadBuffer(0x100);
    // Cursor moves: within the buffer, into the last 4 KB (the buffer
    // slides), past its end (the buffer is read anew), and up to the file's end.
    const uint32_t moves[] = {0x10, LoadBufferSize - 0x1000, 0x800, LoadBufferSize + 0x20, 0x7F00, 0x1000};
    for (uint32_t move : moves) {
        const uint32_t position = LoadBufferPosition() + move;
        LoadBuffer.Cursor += move;
        AdvanceLoadBuffer();
        ASSERT_EQ(LoadBufferPosition(), position) << move;
        ASSERT_LT(LoadBuffer.Cursor, LoadBuffer.Size);
        const uint32_t inBuffer = std::min(LoadBuffer.Valid - LoadBuffer.Cursor, 0x1000u);
        for (uint32_t i = 0; i < inBuffer; ++i)
            ASSERT_EQ(LoadBuffer.Data[LoadBuffer.Cursor + i], static_cast<uint8_t>(content[position + i]))
                << move << " +" << i;
    }
    // Near the file's end the buffer holds what the file has, zeros behind.
    LoadBuffer.Cursor += FileSize - LoadBufferPosition() - 0x10;
    AdvanceLoadBuffer();
    EXPECT_EQ(LoadBuffer.FilePos + LoadBuffer.Valid, FileSize);
    for (uint32_t i = LoadBuffer.Valid; i < LoadBuffer.Size; ++i) ASSERT_EQ(LoadBuffer.Data[i], 0) << i;
}

TEST_F(ObjectReaderTest, StringWindowReadsNamesWholeAndRefusesOffsetsOutsideTheTable) {
    SetStringTable(table, tableSize);
    const char* first = ReadStringTableEntry(0);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first, "name0");
    EXPECT_STREQ(ReadStringTableEntry(6), "name1");
    // The long name starts 100 bytes before the window's end.
    const char* name = ReadStringTableEntry(longAt);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::string(name), longName);
    // Back to the start (outside the slid window), and a name in the middle of another.
    EXPECT_STREQ(ReadStringTableEntry(0), "name0");
    EXPECT_STREQ(ReadStringTableEntry(2), "me0");
    EXPECT_EQ(ReadStringTableEntry(tableSize), nullptr);
    EXPECT_EQ(ReadStringTableEntry(0xFFFFFFFFu), nullptr);
}

TEST_F(ObjectReaderTest, NamesLongerThanTheLimitAreCut) {
    std::string bytes = FileBytes(file);
    std::memset(bytes.data() + table, 'x', 2000);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    SetStringTable(table, 2000);   // no terminating zero inside the table
    const char* name = ReadStringTableEntry(0);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::string(name), std::string(StringNameMax, 'x'));
    const char* tail = ReadStringTableEntry(1990);
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(std::string(tail), std::string(10, 'x'));
}

TEST(TypeRecordBuilders, NumbersAndNamesTakeTheirShortestForm) {
    struct Case {
        uint32_t Value;
        std::vector<uint8_t> Bytes;
    };
    const Case cases[] = {
        {0, {0x88, 0}},
        {255, {0x88, 255}},
        {256, {0x89, 0, 1}},
        {65535, {0x89, 255, 255}},
        {65536, {0x90, 0, 0, 1, 0}},
        {0x12345678, {0x90, 0x78, 0x56, 0x34, 0x12}},
    };
    for (const Case& c : cases) {
        uint8_t text[8] = {};
        const int n = PutTypeNumber(text, c.Value);
        EXPECT_EQ(std::vector<uint8_t>(text, text + n), c.Bytes) << c.Value;
    }
    uint8_t text[300] = {};
    EXPECT_EQ(PutCountedName(text, "point"), 6);
    EXPECT_EQ(text[0], 5);
    EXPECT_EQ(std::memcmp(text + 1, "point", 5), 0);
    EXPECT_EQ(PutCountedName(text, std::string(280, 'n').c_str()), 256);
    EXPECT_EQ(text[0], 255);
}

// The progress dialog of the window side, played by the test.
struct FakeDialog {
    static inline std::vector<int> Percents;
    static inline int Opened = 0, Closed = 0, Syncs = 0, CancelAt = -1;
    static int Open(const char*) { return ++Opened; }
    static void SetPercent(int p) {
        Percents.push_back(p);
        if (CancelAt >= 0 && static_cast<int>(Percents.size()) > CancelAt) Progress.Cancelled = 1;
    }
    static void Close() {
        ++Closed;
        Progress.DialogOpen = 0;
        ProgressState = ProgressIdle;
    }
    static void Sync(int) { ++Syncs; }
};

class ProgressDialogTest : public LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        savedDialog = HostHooks.ProgressDialog;
        savedSync = ProgressFlashSync;
        HostHooks.ProgressDialog = {FakeDialog::Open, FakeDialog::SetPercent, nullptr, FakeDialog::Close, nullptr};
        ProgressFlashSync = FakeDialog::Sync;
        FakeDialog::Percents.clear();
        FakeDialog::Opened = FakeDialog::Closed = FakeDialog::Syncs = 0;
        FakeDialog::CancelAt = -1;
    }
    void TearDown() override {
        HostHooks.ProgressDialog = savedDialog;
        ProgressFlashSync = savedSync;
        ProgressState = ProgressIdle;
        LoaderTest::TearDown();
    }
    ProgressDialogRec savedDialog;
    void (*savedSync)(int);
};

TEST_F(ProgressDialogTest, LoadFromTheDialogShowsGrowingPercentagesAndProgramsTheFlash) {
    const fs::path file = Copy("bench_prog_e2.elf");
    ProgressState = ProgressWanted;
    EXPECT_EQ(RunCoreService(("L " + file.string()).c_str(), SvcLoad), 0);
    EXPECT_EQ(FakeDialog::Opened, 1);
    EXPECT_EQ(FakeDialog::Closed, 1);
    EXPECT_EQ(FakeDialog::Syncs, 1);
    EXPECT_EQ(ProgressState, ProgressIdle);
    ASSERT_FALSE(FakeDialog::Percents.empty());
    for (size_t i = 1; i < FakeDialog::Percents.size(); ++i)
        EXPECT_GT(FakeDialog::Percents[i], FakeDialog::Percents[i - 1]);
    EXPECT_EQ(FakeDialog::Percents.back(), 100);
}

TEST_F(ProgressDialogTest, CancelEndsTheLoadWithoutErrorAndWithoutProgram) {
    const fs::path file = Copy("bench_prog_e2.elf");
    FakeDialog::CancelAt = 0;   // ESC at the first percentage
    ProgressState = ProgressWanted;
    EXPECT_EQ(RunCoreService(("L " + file.string()).c_str(), SvcLoad), 0);
    EXPECT_EQ(FakeDialog::Closed, 1);
    EXPECT_EQ(FakeDialog::Syncs, 0);
    EXPECT_EQ(SymbolTable.Count, 0u);
    EXPECT_EQ(LastLoadName[0], 0);
    EXPECT_EQ(Progress.Cancelled, 0);
    // The transfer is over: target memory can be written again.
    EXPECT_EQ(ProgressCancelled(), 0);
}

TEST_F(ProgressDialogTest, FailedLoadClosesTheDialogWithoutProgrammingTheFlash) {
    const fs::path bad = dir / "bad.elf";
    std::ofstream(bad, std::ios::binary) << std::string(100, 'x');
    ProgressState = ProgressWanted;
    EXPECT_EQ(RunCoreService(("L " + bad.string()).c_str(), SvcLoad), 1);
    EXPECT_EQ(FakeDialog::Closed, 1);
    EXPECT_EQ(FakeDialog::Syncs, 0);
    EXPECT_EQ(ProgressState, ProgressIdle);
}

}  // namespace

// A failed load's message stays whole on the screen: the result of the
// progress line ("Error") does not go over its start.
TEST_F(LoaderTest, TheFailedLoadsMessageIsWhole) {
    Type("L " + (dir / "nosuch.elf").string());
    const std::vector<std::string> rows = HostCommandRows();
    bool whole = false, error = false;
    for (const std::string& row : rows) {
        whole |= row == " 指定ファイルがありません";
        error |= row.rfind("Error", 0) == 0;
    }
    std::string shown;
    for (const std::string& row : rows) shown += row + "\n";
    EXPECT_TRUE(whole) << shown;
    EXPECT_TRUE(error) << shown;
}
