// The source reader: where a source file is found (the object file's
// directory, the module's compilation directory, then DVSRC or the -SD path that replaces it), reading lines with
// tab expansion and the line index, the code view's line cache, and the
// small path helpers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/coroutine.h"
#include "base/hosthooks.h"
#include "base/syslayer.h"
#include "core/codeview.h"
#include "core/guiprotocol.h"
#include "core/interpreter.h"
#include "core/keyboard.h"
#include "core/startup.h"
#include "hostlib/corehost.h"
#include "proginfo/loader.h"
#include "proginfo/modules.h"
#include "proginfo/sourcefiles.h"
#include "target/targetinit.h"
#include "tests/proginfo/storefixture.h"

namespace fs = std::filesystem;

namespace {

class SourceFilesTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        root = fs::temp_directory_path() /
               ("delvaro_src_" + std::to_string(getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        for (const char* d : {"obj", "sd", "env", "comp"}) fs::create_directories(root / d);
        savedTab = StartupSettings.TabSize;
        StartupSettings.TabSize = 8;
        Reset();
    }
    void TearDown() override {
        Reset();
        StartupSettings.TabSize = savedTab;
        fs::remove_all(root);
        StoreTest::TearDown();
    }
    void Reset() {
        ResetSourceFiles();
        ResetModuleTable();
        ObjectDirectory[0] = 0;
        StartupSettings.SourceSearchPath = nullptr;
        unsetenv("DVSRC");
        FullModulePaths = 0;
    }
    void Write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
    std::string Line(uint32_t n, const std::string& file) {
        return ReadSourceLineText(n, file.c_str()) ? SourceFiles.LineText : "<none>";
    }
    fs::path root;
    int16_t savedTab = 8;
    std::string sdPath;
};

TEST_F(SourceFilesTest, SourceIsLookedForInTheObjectDirectoryThenTheSearchPath) {
    struct Case {
        const char* What;
        std::vector<const char*> Holders;   // directories holding X.C (its text names the directory)
        bool WithSd, WithDvsrc;
        const char* Expected;               // the text read, or "<missing>"
    };
    const Case cases[] = {
        {"object directory first", {"obj", "comp", "sd", "env"}, true, true, "obj"},
        {"then the compilation directory", {"comp", "sd", "env"}, true, true, "comp"},
        {"then the -SD path", {"sd", "env"}, true, true, "sd"},
        {"the -SD path replaces DVSRC", {"env"}, true, true, "<missing>"},
        {"DVSRC without -SD", {"env"}, false, true, "env"},
        {"nowhere", {}, true, true, "<missing>"},
    };
    for (const Case& c : cases) {
        Reset();
        for (const char* d : {"obj", "sd", "env", "comp"}) fs::remove(root / d / "X.C");
        for (const char* d : c.Holders) Write(root / d / "X.C", std::string(d) + "\n");
        // The module X.C, compiled in root/comp.
        ASSERT_EQ(BeginModule("X.C", ""), 0);
        SetModuleCompDir((root / "comp").string().c_str());
        EndModule();
        const std::string obj = (root / "obj").string() + "/";
        std::snprintf(ObjectDirectory, sizeof ObjectDirectory, "%s", obj.c_str());
        // Two directories in each path: a missing one first.
        sdPath = (root / "none").string() + ";" + (root / "sd").string();
        if (c.WithSd) StartupSettings.SourceSearchPath = sdPath.data();
        if (c.WithDvsrc) setenv("DVSRC", ((root / "none").string() + ";  " + (root / "env").string()).c_str(), 1);
        const std::string text = Line(1, "X.C");
        EXPECT_EQ(SourceFiles.Missing ? "<missing>" : text, c.Expected) << c.What;
    }
}

// A module named with its directory below the compilation directory
// ("A\\CONF.H") is read from that directory, and from a search path that holds
// the file itself.
TEST_F(SourceFilesTest, AModuleWithADirectoryIsLookedForWithItThenByItsFilePart) {
    struct Case {
        const char* What;
        const char* Holder;   // where CONF.H is, below root
        const char* Expected;
    } cases[] = {
        {"below the object directory", "obj/a", "obj/a"},
        {"with its directory on the search path", "env/a", "env/a"},
        {"by its file part on the search path", "env", "env"},
    };
    for (const Case& c : cases) {
        Reset();
        for (const char* d : {"obj/a", "env/a", "env"}) fs::remove(root / d / "CONF.H");
        fs::create_directories(root / c.Holder);
        Write(root / c.Holder / "CONF.H", std::string(c.Holder) + "\n");
        const std::string obj = (root / "obj").string() + "/";
        std::snprintf(ObjectDirectory, sizeof ObjectDirectory, "%s", obj.c_str());
        setenv("DVSRC", (root / "env").string().c_str(), 1);
        const std::string text = Line(1, "A\\CONF.H");
        EXPECT_EQ(SourceFiles.Missing ? "<missing>" : text, c.Expected) << c.What;
    }
}

TEST_F(SourceFilesTest, FileFoundNowhereIsLookedForOnlyOnce) {
    setenv("DVSRC", (root / "env").string().c_str(), 1);
    EXPECT_EQ(OpenSourceFile("LATE.C"), -1);
    Write(root / "env" / "LATE.C", "late\n");
    EXPECT_EQ(OpenSourceFile("LATE.C"), -1);   // the slot remembers the miss
    ResetSourceFiles();
    const int32_t h = OpenSourceFile("LATE.C");
    EXPECT_GT(h, 0);
    CloseSourceFiles();
    if (h > 0) FileClose(h);
}

TEST_F(SourceFilesTest, LinesAreReadWithTabsExpandedAndLongLinesCut) {
    struct Case {
        const char* What;
        std::string Text;
        int Tab;
        std::vector<std::string> Lines;   // lines 1.. ; then the file ends
    };
    const std::string longLine(2000, 'x');
    const Case cases[] = {
        {"tab at column 5, width 8", "abcde\tX\n", 8, {"abcde   X"}},
        {"tab at column 0, width 4", "\tY\n\t\tZ\n", 4, {"    Y", "        Z"}},
        {"CR LF and a last line without LF", "a\r\nb\r\nc", 8, {"a", "b", "c"}},
        {"CR at the very end", "a\r\nb\r", 8, {"a", "b"}},
        {"Ctrl-Z ends the file", "a\nb\x1A" "c\n", 8, {"a", "b"}},
        {"a 2000-character line keeps 1023", longLine + "\nnext\n", 8, {longLine.substr(0, 1023), "next"}},
        {"tabs after runs of characters", "aaa\tbbbbbbbbb\tc\n", 8, {"aaa     bbbbbbbbb       c"}},
        // The reader takes the file 4096 bytes at a time.
        {"CR LF and a tab across the read buffer's end",
         std::string(4095, 'p') + "\r\n" + std::string(100, 'b') + "\tc\r\nd\n", 8,
         {std::string(1023, 'p'), std::string(100, 'b') + "    c", "d"}},
        {"Ctrl-Z after a long run", std::string(5000, 'q') + "\x1A" "more\n", 8, {std::string(1023, 'q')}},
        // No source has a line this long (a data file, gigabytes without a
        // line feed): the file is read up to it and ends with it, cut.
        {"a line past the longest a source has", "first\n" + std::string(SourceLineBytesMax + 5, 'y') + "\nlast\n", 8,
         {"first", std::string(1023, 'y')}},
    };
    for (const Case& c : cases) {
        ResetSourceFiles();
        StartupSettings.TabSize = static_cast<int16_t>(c.Tab);
        const fs::path file = root / "T.C";
        Write(file, c.Text);
        for (size_t i = 0; i < c.Lines.size(); ++i)
            EXPECT_EQ(Line(static_cast<uint32_t>(i + 1), file.string()), c.Lines[i]) << c.What << " line " << i + 1;
        EXPECT_EQ(Line(static_cast<uint32_t>(c.Lines.size() + 1), file.string()), "<none>") << c.What;
        // The end is known now: the last line is marked as the file's end.
        ReadSourceLineText(static_cast<uint32_t>(c.Lines.size()), file.string().c_str());
        EXPECT_EQ(SourceFiles.LineEndsFile, 1) << c.What;
    }
}

// The way to a far line of a large file keeps the break key: the core polls
// it between blocks of lines, and ESC gives the line up without taking it
// for the file's end.
uint32_t SteppedTicks = 0;
uint32_t SteppingTicks() { return SteppedTicks += 10; }
std::string FarFile;
int FarLineResult = -1;
void ReadFarLineInsideTheCore() {
    FarLineResult = ReadSourceLineText(30000, FarFile.c_str());
    CoreHalt();
}

TEST_F(SourceFilesTest, ESCGivesUpTheWayToAFarLine) {
    FarFile = (root / "BIG.C").string();
    std::string text;
    for (int i = 1; i <= 32000; ++i) text += "int line" + std::to_string(i) + ";\n";
    Write(FarFile, text);
    const auto hooks = HostHooks;
    HostHooks.Ticks = SteppingTicks;
    SteppedTicks = 0;
    ResetKeyboardState();   // the poll's clock starts afresh
    CoreHost.PollInput = [] { GuiInputEvent.Character = 27; };
    FarLineResult = -1;
    HostStartFunction(ReadFarLineInsideTheCore);
    CoreHost.PollInput = nullptr;
    HostShutdown();
    HostHooks = hooks;
    EXPECT_EQ(FarLineResult, 0);
    EXPECT_LT(SourceFiles.NextLine, 30000u - 1);
    EXPECT_EQ(Line(30000, FarFile), "int line30000;");
    EXPECT_EQ(Line(32000, FarFile), "int line32000;");
}

TEST_F(SourceFilesTest, LineIndexOfTheModuleLeadsBackIntoTheFile) {
    // A module with lines up to 100 gets a line index of five entries.
    ASSERT_EQ(BeginModule("BIG.C", ""), 0);
    ASSERT_EQ(AddLineRecord(100, 0x100), 0);
    FinishModules();
    std::string text;
    std::vector<uint32_t> offsets(1);
    for (int i = 1; i <= 100; ++i) {
        offsets.push_back(static_cast<uint32_t>(text.size()));
        text += "line " + std::to_string(i) + (i % 3 ? "\n" : "\r\n");
    }
    Write(root / "BIG.C", text);
    std::snprintf(ObjectDirectory, sizeof ObjectDirectory, "%s/", root.string().c_str());
    for (uint32_t n : {45u, 90u, 21u, 100u, 1u, 41u, 40u}) EXPECT_EQ(Line(n, "BIG.C"), "line " + std::to_string(n));
    EXPECT_EQ(Line(101, "BIG.C"), "<none>");
    // Entry k holds the offset of line 20 x (k + 1) + 1 (1-based).
    const uint8_t* index = StorePtr(SourceFiles.IndexHandle);
    ASSERT_NE(index, nullptr);
    for (int k = 0; k < 4; ++k) {
        uint32_t entry;
        std::memcpy(&entry, index + 4 * k, 4);
        EXPECT_EQ(entry, offsets[20 * (k + 1) + 1]) << k;
    }
    // A missing module file gives empty lines up to the index limit (+ 9).
    fs::remove(root / "BIG.C");
    ResetSourceFiles();
    EXPECT_EQ(Line(109, "BIG.C"), "");
    EXPECT_EQ(Line(110, "BIG.C"), "<none>");
}

// A listing asks for a module's lines mostly in order with gaps, sometimes
// back (a loop's condition after its body): each line is the file's, whether
// it is still in the read buffer, a buffer or two ahead, or behind it.
TEST_F(SourceFilesTest, LinesAskedForInAnyOrderAcrossTheReadBuffer) {
    constexpr uint32_t Lines = 3000;   // about 25 read buffers
    ASSERT_EQ(BeginModule("WIDE.C", ""), 0);
    ASSERT_EQ(AddLineRecord(Lines, 0x100), 0);
    FinishModules();
    std::vector<std::string> lines(1);
    std::string text;
    for (uint32_t i = 1; i <= Lines; ++i) {
        lines.push_back("line " + std::to_string(i) + std::string(i * 7 % 61, 'a' + i % 26));
        text += lines.back() + (i % 5 ? "\n" : "\r\n");
    }
    Write(root / "WIDE.C", text);
    std::snprintf(ObjectDirectory, sizeof ObjectDirectory, "%s/", root.string().c_str());
    // Once through the file in order (the index learns every entry), then
    // again as a listing asks, where index entries lie ahead of the reader.
    std::vector<uint32_t> asked;
    for (uint32_t n = 1; n <= Lines; ++n) asked.push_back(n);
    for (uint32_t step : {4u, 13u, 97u}) {   // forwards with gaps, across index entries and buffer ends
        for (uint32_t n = 1; n <= Lines; n += 1 + n % step) {
            asked.push_back(n);
            if (n % 37 == 0 && n > 30) asked.push_back(n - 23);   // back, behind the last index entry
        }
    }
    for (uint32_t n : {2999u, 5u, 1500u, 1499u, 1521u, 1480u, 3000u, 1u, 4000u, 21u, 20u, 41u})
        asked.push_back(n);
    for (uint32_t n : asked) EXPECT_EQ(Line(n, "WIDE.C"), n <= Lines ? lines[n] : "<none>") << "line " << n;
}

TEST_F(SourceFilesTest, LineCacheIsOneRingThatRestartsOnAGap) {
    for (uint32_t n : {10u, 9u, 11u}) CacheSourceLine(n, ("t" + std::to_string(n)).c_str());
    EXPECT_EQ(SourceFiles.CacheFirst, 9);
    EXPECT_EQ(SourceFiles.CacheLast, 11);
    for (uint32_t n : {9u, 10u, 11u}) {
        const uint8_t* e = GetCachedSourceLine(n);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e[0], std::to_string(n).size() + 2);
        EXPECT_STREQ(reinterpret_cast<const char*>(e + 1), ("t" + std::to_string(n)).c_str());
    }
    CacheSourceLine(50, "t50");
    EXPECT_EQ(GetCachedSourceLine(10), nullptr);
    ASSERT_NE(GetCachedSourceLine(50), nullptr);
    // Appending past 155 lines drops the oldest; prepending drops the newest.
    for (uint32_t n = 51; n < 50 + 200; ++n) CacheSourceLine(n, std::to_string(n).c_str());
    EXPECT_EQ(SourceFiles.CacheLast, 249);
    EXPECT_EQ(SourceFiles.CacheFirst, 249 - 154);
    EXPECT_STREQ(reinterpret_cast<const char*>(GetCachedSourceLine(200) + 1), "200");
    CacheSourceLine(94, "94");
    EXPECT_EQ(SourceFiles.CacheFirst, 94);
    EXPECT_EQ(SourceFiles.CacheLast, 248);
    EXPECT_STREQ(reinterpret_cast<const char*>(GetCachedSourceLine(94) + 1), "94");
    EXPECT_STREQ(reinterpret_cast<const char*>(GetCachedSourceLine(248) + 1), "248");
}

TEST_F(SourceFilesTest, ShowSourceLineCopiesTextInCopyModes) {
    Write(root / "C.C", "first\nsecond\n");
    const std::string file = (root / "C.C").string();
    SourceFiles.PrintMode = SourceCopyText;
    EXPECT_EQ(ShowSourceLine(2, file.c_str()), 1);
    EXPECT_STREQ(DispatcherBuffer, "second");
    EXPECT_EQ(ShowSourceLine(3, file.c_str()), 0);
    EXPECT_EQ(ShowSourceLine(1, (root / "NONE.C").string().c_str()), 0);
    SourceFiles.PrintMode = SourcePrintAndCache;
}

TEST_F(SourceFilesTest, SearchPathsAndBaseDirectory) {
    sdPath = "  a ;b\\;C:;;d/\r\ne";
    StartupSettings.SourceSearchPath = sdPath.data();
    BeginSearchPath("dvsrc");
    std::vector<std::string> dirs;
    char buffer[256];
    while (NextSearchDir(buffer)) dirs.push_back(buffer);
    EXPECT_EQ(dirs, (std::vector<std::string>{"a\\", "b\\", "C:", "d/", "e\\"}));

    struct Case {
        const char* Name;
        const char* Expected;
    };
    std::snprintf(ProjectBase.Directory, sizeof ProjectBase.Directory, "/base");
    const Case cases[] = {
        {"prog.elf", "/base/prog.elf"},
        {"./prog.elf", "/base/./prog.elf"},
        {"/abs/prog.elf", "/abs/prog.elf"},
        {"\\abs\\prog.elf", "\\abs\\prog.elf"},
        {"C:prog.elf", "C:prog.elf"},
    };
    for (const Case& c : cases) {
        char name[256];
        std::snprintf(name, sizeof name, "%s", c.Name);
        EXPECT_EQ(PrependBaseDir(name, sizeof name), std::strcmp(c.Name, c.Expected) != 0) << c.Name;
        EXPECT_STREQ(name, c.Expected);
    }
    SetBaseDirectory((root / "obj" / "..").string().c_str());
    EXPECT_EQ(fs::path(ProjectBase.Directory), fs::canonical(root));
    ProjectBase.Directory[0] = 0;
}

}  // namespace

namespace {

// The module dialog's list: by name, with full paths by the file-name part
// only; equal names keep the order of their module numbers.
TEST_F(SourceFilesTest, ModuleListIsSortedByFileNameWithoutDirectories) {
    FullModulePaths = 1;
    const char* const modules[][2] = {
        {"A.C", "\\z"}, {"B.C", "\\a"}, {"A.C", "\\m"}, {"C.C", "\\b"}, {"A.C", "\\a"},
    };
    for (const auto& m : modules) {
        ASSERT_EQ(BeginModule(m[0], m[1]), 0);
        ASSERT_EQ(AddLineRecord(1, 0x100), 0);
        EndModule();
    }
    FinishModules();
    uint32_t order[5] = {0, 1, 2, 3, 4};
    SortModulesByName(order, 5);
    EXPECT_EQ(std::vector<uint32_t>(order, order + 5), (std::vector<uint32_t>{0, 2, 4, 1, 3}));
    FullModulePaths = 0;
}

}  // namespace
