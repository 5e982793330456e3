// The loop around a user's own program: a rebuilt program reloaded, a load
// that names no program, a program whose debug information is of a DWARF
// version the readers do not take. The programs are in fixtures/reload/,
// with their source and build script.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>

#include "core/guiprotocol.h"
#include "core/interpreter.h"
#include "proginfo/loader.h"
#include "proginfo/symbols.h"
#include "proginfo/symstore.h"
#include "proginfo/watches.h"
#include "target/breakpoints.h"
#include "tests/proginfo/loaderfixture.h"

namespace {

fs::path ReloadFixture(const std::string& name) { return fs::path(FIXTURE_DIR) / "reload" / name; }

// Every allocated section of the file with bytes is in target memory as the file has it.
void ExpectSectionsInMemory(const TestElf& elf, const std::string& what) {
    for (const TestElf::Section& s : elf.Sections) {
        if (s.Type != 1 || !(s.Flags & 2) || !s.Size) continue;
        EXPECT_EQ(TargetBytes(s.Addr, s.Size), elf.Bytes.substr(s.Offset, s.Size)) << what << " " << s.Name;
    }
}

class ReloadTest : public LoaderTest {
protected:
    // A fixture program copied into the test's directory as PROG.ELF, with a
    // modification time later than the copy's before (a rebuild).
    fs::path Build(const std::string& fixture) {
        const fs::path to = dir / "PROG.ELF";
        const bool existed = fs::exists(to);
        const auto before = existed ? fs::last_write_time(to) : fs::file_time_type{};
        fs::copy_file(ReloadFixture(fixture), to, fs::copy_options::overwrite_existing);
        if (existed && fs::last_write_time(to) <= before) fs::last_write_time(to, before + std::chrono::seconds(1));
        return to;
    }
    static std::string WatchText(int n) {
        char text[256];
        WatchExpressionText(n, text, sizeof text);
        return text;
    }
    // A program loaded with its ELF symbols and without its debug
    // information: break points and main by name, the code in memory.
    void ExpectSymbolsWithoutDebugInformation(const TestElf& elf, const std::string& what) {
        EXPECT_EQ(SymbolValue("_main"), elf.FindSymbol("_main")->Value) << what;
        EXPECT_NE(MainSymbol, 0) << what;
        Type("BP twice");
        EXPECT_EQ(PreviousLineError, 0) << what;
        EXPECT_EQ(HasLineInfo, 0) << what;
        ExpectSectionsInMemory(elf, what);
    }
    // The user's state that a reload or a failed load must keep.
    void SetUpSession(const fs::path& program) {
        Type("L " + program.string());
        ASSERT_EQ(PreviousLineError, 0);
        Type("BP twice");
        Type("W ?counter");
        Type("W FEDE0100");
        ASSERT_EQ(UserBreakPointCount(), 1);
        ASSERT_EQ(WatchTable.Count, 2);
    }
};

TEST_F(ReloadTest, AReloadOfARebuiltProgramReadsItAgainKeepingBreakPointsAndWatches) {
    const fs::path program = Build("RELOAD1.ELF");
    SetUpSession(program);
    const uint32_t oldMain = SymbolValue("_main"), oldTwice = SymbolValue("_twice");

    // An unchanged file: the bytes again, the symbols kept as they are (a
    // symbol of the user's own survives).
    Type(". MYSYM=55");
    EXPECT_EQ(RunCoreService(("LP " + program.string()).c_str(), SvcLoad), 0);
    EXPECT_EQ(SymbolValue("MYSYM"), 0x55u);

    // The rebuilt file: every function moved.
    Build("RELOAD2.ELF");
    const TestElf rebuilt = ReadTestElf(program);
    EXPECT_EQ(RunCoreService(("LP " + program.string()).c_str(), SvcLoad), 0);
    const uint32_t newMain = rebuilt.FindSymbol("_main")->Value, newTwice = rebuilt.FindSymbol("_twice")->Value;
    ASSERT_NE(newMain, oldMain);
    EXPECT_EQ(SymbolValue("_main"), newMain);
    EXPECT_EQ(static_cast<uint32_t>(MainSymbol), FindSymbolByName("_main", LookupExact));
    EXPECT_EQ(SymbolValue("MYSYM"), 0xFFFFFFFFu);   // the program's information is new
    // The break point by its text, at the function's new place.
    ASSERT_EQ(UserBreakPointCount(), 1);
    EXPECT_EQ(BreakPointTable.Entries[0].Address, newTwice);
    EXPECT_NE(BreakPointTable.Entries[0].Address, oldTwice);
    // The watches, the expression by its text.
    ASSERT_EQ(WatchTable.Count, 2);
    EXPECT_EQ(WatchText(0), "counter");
    EXPECT_EQ(WatchTable.Entries[1].Address, 0xFEDE0100u);
    char line[256];
    EXPECT_EQ(FormatWatchLine(line, 0), 1) << line;
    // The reloaded program's code is the new one.
    ExpectSectionsInMemory(rebuilt, "rebuilt");

    // A second reload of the same file keeps what the first one read.
    Type(". MYSYM=56");
    EXPECT_EQ(RunCoreService(("LP " + program.string()).c_str(), SvcLoad), 0);
    EXPECT_EQ(SymbolValue("MYSYM"), 0x56u);
}

// A break point is saved as the user gave its place (a name, a name and an
// offset, a number) and found again by that text in the rebuilt program; a
// place that no longer resolves is named, and the others are kept.
TEST_F(ReloadTest, BreakPointsAreSavedAsGivenAndFoundAgainAfterARebuild) {
    const fs::path program = Build("RELOAD1.ELF");
    Type("L " + program.string());
    ASSERT_EQ(PreviousLineError, 0);
    for (const char* line : {"BP twice+4", "BP 100", "BP fill", "BP finish,3,PF 'x'"}) {
        Type(line);
        ASSERT_EQ(PreviousLineError, 0) << line;
    }
    Type("BS");
    ASSERT_NE(BreakPointSaveHandle, 0u);
    char saved[1024];
    FetchName(BreakPointSaveHandle, saved, sizeof saved);
    EXPECT_STREQ(saved, "E twice+4,1\r\nE 100,1\r\nE fill,1\r\nE finish,3,PF 'x'\r\n");

    Build("RELOAD2.ELF");
    const TestElf rebuilt = ReadTestElf(program);
    EXPECT_EQ(RunCoreService(("LP " + program.string()).c_str(), SvcLoad), 0);
    ASSERT_EQ(UserBreakPointCount(), 4);
    EXPECT_EQ(BreakPointTable.Entries[0].Address, rebuilt.FindSymbol("_twice")->Value + 4);
    EXPECT_EQ(BreakPointTable.Entries[1].Address, 0x100u);
    EXPECT_EQ(BreakPointTable.Entries[3].PassCount, 3);

    // A list that names a function the program no longer has.
    BreakPointSaveHandle = StoreName("E nosuchfn,1\r\nE twice,1\r\n");
    Type("BC *");
    const std::string out = Type("BL");
    EXPECT_NE(out.find("アドレス指定が誤りです: nosuchfn"), std::string::npos) << out;
    ASSERT_EQ(UserBreakPointCount(), 1);
    EXPECT_EQ(BreakPointTable.Entries[0].Address, rebuilt.FindSymbol("_twice")->Value);
}

TEST_F(ReloadTest, ALoadThatFindsNoProgramKeepsTheSession) {
    const fs::path program = Build("RELOAD1.ELF");
    SetUpSession(program);
    std::ofstream(dir / "NOTES.TXT", std::ios::binary) << "not a program at all, but text\n";
    struct Case {
        std::string Line;
        const char* Message;
    } cases[] = {
        {"L " + (dir / "NOSUCH.ELF").string(), "指定ファイルがありません"},
        {"L " + (dir / "NOTES.TXT").string(), "NOTES.TXT: プログラムのファイルではありません"},
        {"LP " + (dir / "NOSUCH.ELF").string(), "指定ファイルがありません"},
    };
    for (const Case& c : cases) {
        const std::string out = Type(c.Line);
        EXPECT_NE(out.find(c.Message), std::string::npos) << c.Line << ": " << out;
        EXPECT_EQ(PreviousLineError, 1) << c.Line;
        EXPECT_STREQ(LastLoadName, program.string().c_str()) << c.Line;
        EXPECT_NE(FindSymbolByName("_twice", LookupExact), 0u) << c.Line;
        EXPECT_NE(MainSymbol, 0) << c.Line;
        EXPECT_EQ(UserBreakPointCount(), 1) << c.Line;
        EXPECT_EQ(WatchTable.Count, 2) << c.Line;
        const std::string value = Type("? table[1]");
        EXPECT_NE(value.find("table[1]"), std::string::npos) << c.Line << ": " << value;
        EXPECT_EQ(PreviousLineError, 0) << c.Line << ": " << value;
    }
}

TEST_F(ReloadTest, LaterDwarfVersionsAreNamedAndTheElfSymbolsKept) {
    struct Case {
        const char* File;
        const char* Version;
    } cases[] = {{"DWARF4.ELF", "DWARF 4"}, {"DWARF5.ELF", "DWARF 5"}};
    for (const Case& c : cases) {
        const fs::path program = Build(c.File);
        const TestElf elf = ReadTestElf(program);
        CoreHost.MessageBoxes.clear();
        const std::string out = Type("L " + program.string());
        EXPECT_EQ(PreviousLineError, 0) << c.File << ": " << out;
        EXPECT_EQ(out.find("フォーマットが不正"), std::string::npos) << c.File << ": " << out;
        ASSERT_EQ(CoreHost.MessageBoxes.size(), 1u) << c.File << ": " << out;
        const std::string& box = CoreHost.MessageBoxes[0].Text;
        EXPECT_NE(box.find(c.Version), std::string::npos) << box;
        EXPECT_NE(box.find("DWARF 1 と 2"), std::string::npos) << box;
        EXPECT_NE(box.find("-gdwarf-2 -gstrict-dwarf"), std::string::npos) << box;
        ExpectSymbolsWithoutDebugInformation(elf, c.File);
    }
    // A DWARF 2 program after them says nothing of versions.
    CoreHost.MessageBoxes.clear();
    Type("L " + Build("RELOAD1.ELF").string());
    EXPECT_TRUE(CoreHost.MessageBoxes.empty());
    EXPECT_NE(HasLineInfo, 0);
}

// Damaged debug information: the load names the part that failed in an
// error box and keeps the program's ELF symbols, so that break points and G
// by function name still work.
TEST_F(ReloadTest, DamagedDebugInformationIsNamedAndTheElfSymbolsKept) {
    struct Case {
        const char* Section;
        uint32_t At;   // the bytes overwritten, from the section's start
    } cases[] = {
        {".debug_info", 0},   // the first unit's length beyond the section
        {".debug_line", 0},
    };
    for (const Case& c : cases) {
        const fs::path program = Build("RELOAD1.ELF");
        const TestElf good = ReadTestElf(program);
        std::string bytes = good.Bytes;
        const TestElf::Section* section = good.Find(c.Section);
        ASSERT_NE(section, nullptr) << c.Section;
        for (int i = 0; i < 4; ++i) bytes[section->Offset + c.At + i] = i == 3 ? '\x7f' : '\xf0';
        std::ofstream(program, std::ios::binary | std::ios::trunc) << bytes;
        CoreHost.MessageBoxes.clear();
        const std::string out = Type("L " + program.string());
        ASSERT_EQ(CoreHost.MessageBoxes.size(), 1u) << c.Section << ": " << out;
        const std::string& box = CoreHost.MessageBoxes[0].Text;
        EXPECT_NE(box.find("デバッグ情報のフォーマットが不正です"), std::string::npos) << box;
        EXPECT_NE(box.find(c.Section), std::string::npos) << box;
        ExpectSymbolsWithoutDebugInformation(good, c.Section);
    }
}

// A damaged location list is named as ".debug_loc" (not as the ".debug_info"
// that refers to it); a symbol table with a damaged entry, or one that runs
// past the end of the file, keeps the symbols that could be read and names
// ".symtab" in an error box.
TEST_F(ReloadTest, DamagedLocationListsAndSymbolTablesNameTheirSectionAndKeepTheRest) {
    const fs::path fixture = fs::path(FIXTURE_DIR) / "values_o2.elf";
    const TestElf good = ReadTestElf(fixture);
    auto put32 = [](std::string& bytes, size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
    };
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        const char* box;        // what the error box says
        const char* lost;       // a symbol no longer there, or null
    };
    const Case cases[] = {
        {"a location list past its section",
         [&](std::string& b) {
             const TestElf::Section* loc = good.Find(".debug_loc");
             // The last list's end entry becomes a range with an expression
             // length that runs past the section.
             for (uint32_t i = loc->Size - 8; i < loc->Size; ++i) b[loc->Offset + i] = '\x01';
         },
         "デバッグ情報のフォーマットが不正です (.debug_loc)", nullptr},
        {"a symbol whose name lies outside the string table",
         [&](std::string& b) { put32(b, good.FindSymbol("_scale")->EntryAt, 0xFFFFFF00u); },
         "ELF のシンボルテーブルのフォーマットが不正です (.symtab)", "_scale"},
        {"a symbol table past the end of the file",
         [&](std::string& b) { put32(b, good.Find(".symtab")->HeaderAt + 20, 0x10000000u); },
         "ELF のシンボルテーブルのフォーマットが不正です (.symtab)", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = good.Bytes;
        c.damage(bytes);
        const fs::path program = dir / "DAMAGED.ELF";
        std::ofstream(program, std::ios::binary | std::ios::trunc) << bytes;
        CoreHost.MessageBoxes.clear();
        const std::string out = Type("L " + program.string());
        ASSERT_EQ(CoreHost.MessageBoxes.size(), 1u) << out;
        EXPECT_NE(CoreHost.MessageBoxes[0].Text.find(c.box), std::string::npos) << CoreHost.MessageBoxes[0].Text;
        EXPECT_EQ(CoreHost.MessageBoxes[0].Text.find(".debug_info"), std::string::npos);
        // The program is there, with its symbols but the damaged one.
        EXPECT_EQ(SymbolValue("_main"), good.FindSymbol("_main")->Value) << out;
        EXPECT_EQ(SymbolValue("_sum"), good.FindSymbol("_sum")->Value) << out;
        if (c.lost) {
            EXPECT_EQ(FindSymbolByName(c.lost, LookupExact), 0u);
        }
        ExpectSectionsInMemory(good, c.what);
    }
}

}  // namespace
