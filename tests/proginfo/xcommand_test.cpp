/*
 * Runs the X command as a user would, by typing it at the prompt, and compares the printed lines
 * with text built from the ELF file or from the symbol, type, module and scope tables. Most tests
 * load the fixture program first and then collect a listing through X(), which redirects the
 * output so that no pause interrupts it. Type records, symbols and scope records added by a test
 * show up in the next listing, since the command reads the same tables. One test leaves the
 * redirection out to reach the pause, and one calls ResolveLocalName() directly without a program.
 */
#include "proginfo/xcommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "base/strings.h"
#include "proginfo/modules.h"
#include "proginfo/scopes.h"
#include "proginfo/symbols.h"
#include "proginfo/types.h"
#include "tests/proginfo/loaderfixture.h"

namespace {

// Empty lines are dropped, so blank lines in the output affect neither the counts nor the indexes
// that the tests use.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(line);
    return out;
}

std::string Hex8(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "%08X", v);
    return b;
}

class XCommandTest : public LoaderTest {
protected:
    void Load() { Type("L " + (std::string(FIXTURE_DIR) + "/dwarf_classic.elf")); }
    // The lines that X prints (the echoed command line left out), with the
    // output redirected to a file so that the listing runs without pauses.
    std::vector<std::string> X(const std::string& arguments) {
        // ">" with a file name starts the redirection and ">" alone ends it. It has to end before
        // X() returns, or the output of later commands would go to the file too.
        Type("> " + (dir / "x.txt").string());
        std::vector<std::string> lines = Lines(Type("X " + arguments));
        Type(">");
        // The lines of a listing begin with a hex digit, a blank or a tab, so a leading X marks
        // the echoed command.
        if (!lines.empty() && lines.front().rfind("X", 0) == 0) lines.erase(lines.begin());
        if (!lines.empty() && lines.back() == ">") lines.pop_back();   // the next prompt
        return lines;
    }
    static std::string NoDebugInfo() { return HostPlainText(LoadString(44)).substr(1); }
};

TEST_F(XCommandTest, PatternsListMatchingGlobalsWithTheirValues) {
    Load();
    const TestElf elf = ReadTestElf(FIXTURE_DIR "/dwarf_classic.elf");
    struct Case {
        const char* Pattern;
        bool CaseSensitive;
        std::string Prefix;   // the symbols expected: those starting with this
    };
    const Case cases[] = {
        {"_t*", false, "_t"},
        {"_T*", false, "_t"},
        {"_T*", true, "\x01"},   // nothing starts with upper-case T
        {"___*df*", true, "___"},
    };
    const uint16_t saved = SymbolCaseSensitive;
    for (const Case& c : cases) {
        SymbolCaseSensitive = c.CaseSensitive;
        std::vector<std::string> want;
        // The expected symbols come from the ELF file itself and not from the loaded table, so a
        // symbol lost in loading would show as a difference.
        for (const auto& s : elf.GlobalSymbols()) {
            if (s.Name.rfind(c.Prefix, 0) != 0) continue;
            // The prefix covers only the start of this pattern. The "df" may stand anywhere after
            // the three underscores, hence the search from position 3.
            if (std::string(c.Pattern) == "___*df*" && s.Name.find("df", 3) == std::string::npos) continue;
            want.push_back(Hex8(s.Value) + " " + s.Name);
        }
        std::vector<std::string> got = X(c.Pattern);
        // The file and the symbol table may hold the symbols in different orders, so both lists
        // are sorted. Order is checked further down, in the listing without a pattern.
        std::sort(want.begin(), want.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want) << c.Pattern;
    }
    // The loop uses EXPECT, which does not leave the test on a failure, so the saved setting is
    // put back in that case too.
    SymbolCaseSensitive = saved;

    // Without a pattern every global symbol is listed once, in creation order.
    const std::vector<std::string> all = X("");
    // An ASSERT, since the loop below indexes `all` by symbol number.
    ASSERT_EQ(all.size(), SymbolTable.Count);
    for (uint32_t n = 0; n < SymbolTable.Count; ++n) {
        char name[256];
        FetchName(GlobalSymbolRecord(n)->Name, name, sizeof name);
        EXPECT_EQ(all[n], Hex8(GlobalSymbolRecord(n)->Value) + " " + name);
    }
}

TEST_F(XCommandTest, GlobalKeywordAddsTypeNumbersAndRemovedSymbolsAreLeftOut) {
    Load();
    // The value is read as hexadecimal, so the listing shows 00001234.
    Type(". xcount=1234");
    std::vector<std::string> listed = X("xc*");
    EXPECT_EQ(listed, std::vector<std::string>{"00001234 xcount"});
    // CAN removes the symbol. The two patterns after it would find the name by its start and by
    // any part of it.
    Type(". xcount=CAN");
    EXPECT_TRUE(X("xc*").empty());
    EXPECT_TRUE(X("*xcount*").empty());

    const uint32_t total = FindSymbolByName("_total", LookupExact);
    ASSERT_NE(total, 0u);
    // FindSymbolByName() gives the record number plus one and keeps 0 for a name not found.
    const SymbolEntry& e = *GlobalSymbolRecord(total - 1);
    ASSERT_GE(e.Type, FirstTypeNumber);
    listed = X("%%GLOBAL%% _total");
    // The type number is printed twice, in decimal and then as eight hex digits in brackets.
    EXPECT_EQ(listed, std::vector<std::string>{Hex8(e.Value) + " _total CHAIN=" + std::to_string(e.Type) + "(" +
                                               Hex8(e.Type) + ")"});
    // A keyword in lower case selects the same listing.
    EXPECT_EQ(X("%%global%%_total"), listed);
}

TEST_F(XCommandTest, WithoutSymbolsOnlyTheMessageIsPrinted) {
    for (const char* arguments : {"", "MAIN*", "%%GLOBAL%%", "%%LINE%%", "%%LOCAL%%", "%%CHAIN%%"})
        EXPECT_EQ(X(arguments), std::vector<std::string>{NoDebugInfo()}) << arguments;
}

TEST_F(XCommandTest, ChainListsEveryTypeRecordWithItsFirstBytes) {
    Load();
    const std::vector<std::string> lines = X("%%CHAIN%%");
    ASSERT_EQ(lines.size(), SymbolStore.TypeCount);
    bool sawLong = false, sawShort = false;
    for (uint32_t i = 0; i < lines.size(); ++i) {
        // Type numbers run on without gaps from FirstTypeNumber, so line i belongs to type
        // FirstTypeNumber + i, and a number without bytes still has its line.
        const uint32_t type = FirstTypeNumber + i;
        const TypeRecord r = FetchTypeRecord(type);
        std::string want = Hex8(type);
        if (!r.Bytes) {
            want += " NULL";
        } else {
            char length[16];
            std::snprintf(length, sizeof length, " %5u", r.Length);
            want += length;
            for (uint32_t b = 0; b < std::min<uint32_t>(r.Length, 32); ++b) {
                char byte[8];
                std::snprintf(byte, sizeof byte, " %02X", r.Bytes[b]);
                want += byte;
            }
            if (r.Length > 32) want += " ..";
            (r.Length > 32 ? sawLong : sawShort) = true;
        }
        EXPECT_EQ(lines[i], want);
    }
    // Both kinds must occur in the fixture, or one branch of the comparison above would go
    // untested.
    EXPECT_TRUE(sawLong);
    EXPECT_TRUE(sawShort);

    // A record of exactly 40 bytes: 32 shown and the continuation mark.
    uint8_t bytes[40];
    // The bytes run from 0xC0 to 0xE7, all different, so a byte shown in the wrong place would be
    // noticed.
    for (uint8_t i = 0; i < 40; ++i) bytes[i] = static_cast<uint8_t>(0xC0 + i);
    const uint32_t made = MakeTypeRecord(bytes, sizeof bytes);
    ASSERT_NE(made, 0u);
    const std::vector<std::string> after = X("%%CHAIN%%");
    // The new record has the highest type number and so comes last. The number of lines follows
    // from that number.
    ASSERT_EQ(after.size(), made - FirstTypeNumber + 1);
    std::string want = Hex8(made) + "    40";
    // The last two of the eight hex digits are the byte: 000000C0 gives C0.
    for (int i = 0; i < 32; ++i) want += " " + Hex8(0xC0u + i).substr(6);
    EXPECT_EQ(after.back(), want + " ..");
}

TEST_F(XCommandTest, LineDumpShowsEveryModuleAndItsLineRecords) {
    Load();
    const std::vector<std::string> lines = X("%%LINE%%");
    std::vector<std::string> want;
    for (uint32_t m = 0; m < ModuleTable.Count; ++m) {
        ModuleEntry* module = ModuleRecord(m);
        char name[256];
        FetchName(module->Name, name, sizeof name);
        want.push_back(std::string(" ") + name);
        for (uint32_t i = 0; i < module->LineCount; ++i) {
            const LineEntry l = ModuleLine(module, i);
            // Only the low 15 bits of the field are printed as the line number, so the mask is
            // needed to match.
            want.push_back("\t" + Hex8(l.Address) + " " + std::to_string(l.Line & 0x7FFF));
        }
    }
    EXPECT_EQ(lines, want);
    // The fixture's first line of code: dwtypes.c line 38 at 0x1C.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], " DWTYPES.C");
    EXPECT_EQ(lines[1], "\t0000001C 38");
}

TEST_F(XCommandTest, LocalDumpShowsEachScopeRecordByKind) {
    Load();
    // A local whose name lives in its type record.
    const NameHandle realName = StoreName("hidden_local");
    uint8_t alias[10] = {TypeAliasRec, 0x09, 0x02, 0, 0, NameHandleMark};
    // The last four bytes, after NameHandleMark, hold the name handle with its low byte first.
    for (int i = 0; i < 4; ++i) alias[6 + i] = static_cast<uint8_t>(realName >> (8 * i));
    const uint32_t aliasType = MakeTypeRecord(alias, sizeof alias);
    ASSERT_NE(aliasType, 0u);
    ScopeEntry planted{};
    planted.Kind = ScopeFrameVar;
    planted.Type = aliasType;
    planted.Where = 0xFFFFFFF0u;
    // This name is only a mark: the listing must replace it with the name found through the type
    // record, here "hidden_local".
    planted.Name = StoreName("%%S");
    ASSERT_EQ(AddScopeRecord(planted), 0);

    const std::vector<std::string> lines = X("%%LOCAL%%");
    ASSERT_EQ(lines.size(), ScopeTable.Count);
    EXPECT_EQ(lines[0], "   1 t:1        c:0        s:26A  n:21    0000001C dwtypes.c");
    EXPECT_EQ(lines[1], "   2        t:3 c:212      s:0    n:0     FEDE0008 ratio");
    EXPECT_EQ(lines[2], "   3    t:2     c:215      s:192  n:5     000000F4 ");
    EXPECT_EQ(lines[4], "   5    t:ff    c:0        s:0    n:0     00000000 ");
    char planedLine[128];
    // The listing counts records from 1 and the planted record was added last, so its number
    // equals the table's count.
    std::snprintf(planedLine, sizeof planedLine, "%4u        t:4 c:%-8X s:0    n:0     FFFFFFF0 hidden_local",
                  ScopeTable.Count, aliasType);
    EXPECT_EQ(lines.back(), planedLine);
}

TEST(ResolveLocalName, OnlyTheMarkedNameWithANameRecordIsReplaced) {
    // Without a loaded program no type record exists: every name stays.
    struct Case {
        const char* Name;
        uint32_t Type;
    };
    for (const Case& c : {Case{"%%S", 0x209}, Case{"plain", 0x209}, Case{"%%S", 0x84}}) {
        char name[32];
        // ResolveLocalName() works on the buffer in place, so each case gets its own copy. The
        // name goes through "%s", which keeps both percent signs of "%%S".
        std::snprintf(name, sizeof name, "%s", c.Name);
        ResolveLocalName(name, sizeof name, c.Type);
        EXPECT_STREQ(name, c.Name);
    }
}

TEST_F(XCommandTest, AStopAtThePauseEndsTheListing) {
    Load();
    const uint32_t all = SymbolTable.Count;
    const size_t before = CoreHost.CommandOutput.size();
    // Typed without X() and its redirection, so the listing stops at a pause. Character 27 is
    // Escape, which ends it there.
    HostTypeLine("X");
    HostTypeChar(27);
    ASSERT_TRUE(CoreWaitsForInput());
    // Only the output written after `before` belongs to this command. What the load printed must
    // not be counted.
    const std::vector<std::string> lines = Lines(HostPlainText(CoreHost.CommandOutput.substr(before)));
    EXPECT_LT(lines.size(), all);
    // The core went back to the prompt and takes commands.
    EXPECT_EQ(X("_main"), std::vector<std::string>{Hex8(SymbolValue("_main")) + " _main"});
}

}  // namespace
