// Journeys of looking at and changing memory and registers: the list windows
// from the tool bar after the load, the memory window's caret, the register
// dialog's PC, memory commands and reads at the edges of the map, and fills
// of flash areas.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <regex>

#include "tests/e2e/delvaroapp.h"

namespace e2e {
namespace {

// The window bar's code and register buttons of the example.
constexpr Spot CodeButton{141, 68};
constexpr Spot RegisterButton{398, 68};

using MemoryAndRegisters = DelvaroApp;

// Each list window opened from the tool bar shows the loaded program's state,
// not the zeros from before the load.
TEST_F(MemoryAndRegisters, ListWindowsFromTheToolBarShowContentAfterTheLoad) {
    const struct {
        const char* Button;
        const char* Shows;
    } cases[] = {
        {"register", "FEDFFFF0"},   // the stack pointer the start-up code is about to set
        {"memory", "E0"},           // the first code byte at address 0
        {"stack", "00000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Button);
        ClickAndWaitForWindow(WindowBarButton(c.Button), c.Button);
        const std::string page = CopyPage();
        EXPECT_NE(page.find(c.Shows), std::string::npos) << page << See(std::string("list-") + c.Button);
    }
}

// The memory window in short floats: the data dialog opens with the value the
// caret stands on, the whole of it (the caret covers the value's field, not a
// cell at its end).
TEST_F(MemoryAndRegisters, TheMemoryWindowsCaretHoldsTheWholeFloatValue) {
    constexpr Spot MemoryButton{334, 68};
    // (The window starts at address 0, whose first word is a normal float.)
    ClickAndWaitForWindow(MemoryButton, "memory");
    Key("s");
    Shot("memory-in-short-floats");
    Key("e");
    ASSERT_TRUE(WaitWindow("ﾃﾞｰﾀ設定", 5)) << See("no-data-dialog");
    const std::string value = ClipboardAfter("ctrl+a ctrl+c");
    EXPECT_TRUE(std::regex_match(value, std::regex("-?[0-9]\\.[0-9]+e[+-][0-9]+"))) << "[" << value << "]"
                                                                                     << See("data-dialog");
    Key("Escape");
}

// The address dialog (A) takes a C expression as "?" takes it: the window
// then shows the memory of the member it names; an expression that names
// nothing keeps the dialog open and the status bar says why.
TEST_F(MemoryAndRegisters, TheAddressDialogTakesAnExpressionAsQuestionDoes) {
    Command({"G main"});
    ClickAndWaitForWindow(WindowBarButton("memory"), "memory");
    Key("a");
    ASSERT_TRUE(WaitWindow("ｱﾄﾞﾚｽ指定", 5)) << See("no-address-dialog");
    Type("nosuch[1]");
    Key("Return");
    // The reason in the status bar's red (its text drawn over it).
    std::string red;
    WaitUntil([&] { return std::regex_match(red = PixelAt(StatusMessage), std::regex("255,([0-9]|[1-9][0-9]|1[0-9][0-9]),[0-9]+")); }, 5);
    EXPECT_TRUE(WindowShown("ｱﾄﾞﾚｽ指定")) << See("nothing-accepted");
    EXPECT_TRUE(std::regex_match(red, std::regex("255,([0-9]|[1-9][0-9]|1[0-9][0-9]),[0-9]+"))) << red << ": no reason given"
                                                                                             << See("no-reason");
    Key("ctrl+a");
    Type("&path[2].y");
    Key("Return");
    EXPECT_TRUE(WaitUntil([&] { return !WindowShown("ｱﾄﾞﾚｽ指定"); }, 5)) << See("expression-refused");
    const std::string page = CopyPage();
    Shot("memory-at-expression");
    // &path[2].y is FEDE0114: its line is the window's first.
    EXPECT_TRUE(std::regex_search(page, std::regex("^[\\r\\n ]*FEDE011[04]"))) << page << See("memory-not-at-member");
}

// At a break in fib the PC changed through the register window's dialog is
// what the register window shows, and the code window goes to the new PC.
TEST_F(MemoryAndRegisters, APcChangedInTheRegisterDialogMovesTheCodeWindow) {
    const uint32_t mainAt = AddressOf("main");
    ASSERT_NE(mainAt, 0xFFFFFFFFu);
    Command({"G fib"}, 60);   // a G that waits for its stop: the next line meets no running target
    ASSERT_NE(Pc(), mainAt);
    ClickAndWaitForWindow(RegisterButton, "register");
    // r0 to r31, then the PC: the cursor goes to the last line.
    Key(std::string("Down ") + [] {
        std::string keys;
        for (int i = 0; i < 31; ++i) keys += "Down ";
        return keys;
    }());
    Key("Return");
    ASSERT_TRUE(WaitWindow("ﾚｼﾞｽﾀの設定", 5)) << See("no-register-dialog");
    Type("_main");
    Key("Return");
    EXPECT_TRUE(WaitUntil([&] { return !WindowShown("ﾚｼﾞｽﾀの設定"); }, 5)) << See("register-dialog-open");
    std::string page;
    const std::regex pcLine("\\n PC +" + Hex8(mainAt) + "\\b");
    EXPECT_TRUE(WaitUntil([&] { return std::regex_search(page = TryCopyPage(), pcLine); }, 5))
        << page << See("register-window-pc");
    Shot("register-pc-changed");
    ClickAndWaitForWindow(CodeButton, "code");
    page = CopyPage();
    EXPECT_NE(page.find(Hex8(mainAt)), std::string::npos) << page << See("code-not-at-new-pc");
    EXPECT_EQ(PcOf(Command({"R"})), mainAt);
}

// A read outside the configured map answers all ones, and the status bar
// says why: the bus error as an error message, white on red (an empty
// message would leave the bar plain).
TEST_F(MemoryAndRegisters, AReadOutsideTheMapShowsTheBusErrorInTheStatusBar) {
    Click(CommandSpot);
    Type("? *(int*)0x10000000");
    Key("Return");
    const Spot message{StatusMessage.X + 500, StatusMessage.Y};
    // (The message stays 50 timer ticks, under three seconds; on a busy
    // machine one look at the screen can take a second or more.)
    EXPECT_TRUE(WaitUntil([&] { return PixelAt(message) == "255,0,0"; }, 10)) << See("bus-error");
}

// Memory and image commands at the edges of the example's map: a move over
// most of the address space, records outside the map or past 4 GB, a write
// of the whole 4 GB and a compare with a range past 4 GB all end with the map
// error at once, and the window goes on answering.
TEST_F(MemoryAndRegisters, MemoryCommandsEndAtTheEdgesOfTheMap) {
    std::ofstream(Dir / "FAR.S", std::ios::binary) << "S30950000000010203049C\r\nS70500000000FA\r\n";
    std::ofstream(Dir / "TOP.S", std::ios::binary) << "S311FFFFFFF80102030405060708090A0B0CAB\r\nS70500000000FA\r\n";
    const std::string before = Command({"D 0,F"});
    // The error line is the window's own (not in the redirected output): the
    // page shows it under each command's line.
    for (const std::string line :
         {"M 10,FFFFFFFF,FFFFFFFF", "RD FAR.S", "RD TOP.S", "WR ALL.BIN,0,FFFFFFFF", "C 0,7,FFFFFFFE"}) {
        const std::string out = Command({line}, 30);
        EXPECT_EQ(out.find("Complete"), std::string::npos) << out << See("no-complete");
        Click(CommandSpot);
        std::string page;
        EXPECT_TRUE(WaitUntil(
            [&] {
                page = CopyPage();
                const size_t at = page.rfind(">" + line);
                return at != std::string::npos && page.find("バス／アドレス／マップエラー", at) != std::string::npos;
            },
            10))
            << page << See("map-error");
    }
    Shot("memory-edges");
    EXPECT_FALSE(fs::exists(Dir / "ALL.BIN"));
    // The reset vector is as it was, and the debugger answers.
    const std::string after = Command({"D 0,F"});
    EXPECT_EQ(after.substr(after.find("00000000")), before.substr(before.find("00000000"))) << after;
}

// The example with the whole address space mapped, as a board whose memory
// map is not known yet is set up.
class MemoryMappedWhole : public DelvaroApp {
protected:
    void Prepare() override {
        std::ofstream(Dir / "DLVV850E2T.CFG", std::ios::binary)
            << "MAP 00000000,FFFFFFFF\r\nINIT_PC 00000000\r\nINIT_SP FEDFFFF0\r\nBASE_PIO FFFFF000\r\n";
    }
};

// A search of the whole address space keeps the window's turns: ESC ends it
// and the window answers the next command; and while one runs, a log-out
// (SIGTERM) ends the program in order, its state file written.
TEST_F(MemoryMappedWhole, ASearchOfTheWholeSpaceEndsOnEscAndOnSigterm) {
    const std::string search = "S 0,FFFFFFFE,12,34,56";
    Click(CommandSpot);
    Type(search);
    // The search runs: the program works (the status bar has no running
    // state but for the target).
    // (No wait for the program's rest: the search keeps it busy.)
    double cpu = CpuSeconds();
    SendKeys("Return");
    ASSERT_TRUE(WaitUntil([&] { return CpuSeconds() > cpu + 0.5; }, 20)) << See("search-not-started");
    Shot("searching");
    Key("Escape");
    const std::string after = Command({"PRINTF '[&d]',7"});
    EXPECT_NE(after.find("[7]"), std::string::npos) << after << See("search-not-ended");

    fs::remove(Dir / "DLVV850E2T.DAT");
    Click(CommandSpot);
    Type(search);
    cpu = CpuSeconds();
    SendKeys("Return");
    ASSERT_TRUE(WaitUntil([&] { return CpuSeconds() > cpu + 0.5; }, 20)) << See("search-not-started-again");
    ASSERT_EQ(kill(Pid, SIGTERM), 0);
    ASSERT_TRUE(WaitUntil([&] { return !Running(); }, 15)) << See("not-ended-during-search");
    Pid = -1;
    EXPECT_NE(ReadFile(Dir / "DLVV850E2T.DAT").find(search), std::string::npos);
}

// The example with a flash area in its internal ROM, kept in the host-side
// flash buffer.
class MemoryInAFlashArea : public DelvaroApp {
protected:
    void Prepare() override {
        std::ofstream(Dir / "DLVV850E2T.CFG", std::ios::binary | std::ios::app) << "FLASH_MEM 00080000,0009FFFF,NO,16\r\n";
    }
};

// A fill over the whole flash area, from plain memory below it to plain
// memory above it, reaches the flash as the other writes do: it is programmed
// and still there when the buffer was cleared and the target read again. The
// flash work polls the keyboard for its abort key, so the lines come from a
// command file rather than from typing.
TEST_F(MemoryInAFlashArea, AFillAcrossTheAreaIsProgrammed) {
    const std::string out = RunCommandFile(
        "fill", {"ZF ERASE,80000", "F 7FFF0,A000F,AA", "ZF CLEAR", "DB 7FFF0,8000F", "DB 9FFF0,A001F"});
    EXPECT_FALSE(out.empty()) << See("fill-not-done");
    WaitAreaSteady(CommandRows);   // the shot shows the end of the work
    Shot("flash-fill");
    const std::string aa = "  AA AA AA AA AA AA AA AA  AA AA AA AA AA AA AA AA";
    for (const char* row : {"0007FFF0", "00080000", "0009FFF0", "000A0000"})
        EXPECT_NE(out.find(row + aa), std::string::npos) << row << "\n" << out << See("flash-fill-rows");
    EXPECT_NE(out.find("000A0010  00 00"), std::string::npos) << out;
}

// The example with a flash area of half a sector unit: 64 KB of two 16-bit
// chips side by side, whose sectors are 128 KB.
class MemoryInAHalfUnitFlashArea : public DelvaroApp {
protected:
    void Prepare() override {
        std::ofstream(Dir / "DLVV850E2T.CFG", std::ios::binary | std::ios::app)
            << "FLASH_MEM 00080000,0008FFFF,NO,32,16\r\n";
    }
};

// The whole area takes writes: a fill of its last row is programmed and is
// read back from the target after the buffer was cleared. The flash work polls
// the keyboard for its abort key, so the lines come from a command file.
TEST_F(MemoryInAHalfUnitFlashArea, TheLastRowOfTheAreaIsProgrammed) {
    const std::string out =
        RunCommandFile("last", {"ZF STAT", "F 8FFF0,8FFFF,AA", "ZF FLUSH", "ZF CLEAR", "DB 8FFF0,8FFFF"});
    EXPECT_FALSE(out.empty()) << See("flash-last-row-not-done");
    WaitAreaSteady(CommandRows);   // the shot shows the end of the work
    Shot("flash-last-row");
    EXPECT_NE(out.find("   0 , 00080000-0008FFFF , "), std::string::npos) << out;
    EXPECT_NE(out.find("0008FFF0  AA AA AA AA AA AA AA AA  AA AA AA AA AA AA AA AA"), std::string::npos)
        << out << See("flash-last-row-values");
}

}  // namespace
}  // namespace e2e
