// The key reader: key maps and key actions, type-ahead text, the start-up
// macro, and the key script and key log files.
//
// Outside the core YieldToGui does nothing, so the key reader can be driven
// directly: a test stores an event in GuiInputEvent and calls GetKey.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/filereplace.h"
#include "core/codeview.h"
#include "core/guiprotocol.h"
#include "base/hosthooks.h"
#include "core/keyboard.h"
#include "base/syslayer.h"
#include "target/breakpoints.h"
#include "target/runcontrol.h"
#include "hostlib/corehost.h"
#include "workdir.h"

namespace fs = std::filesystem;

namespace {

struct KeyEvent {
    int Modifiers, KeyCode, Character;
    bool operator==(const KeyEvent& o) const {
        return Modifiers == o.Modifiers && KeyCode == o.KeyCode && Character == o.Character;
    }
};

std::vector<int> HotKeyKinds;
std::vector<int> CodeViewMoves;

class KeyboardTest : public ::testing::Test {
protected:
    KeyActionCallsRec savedCalls{};
    void SetUp() override {
        savedCalls = KeyActionCalls;
        HostShutdown();
        ResetKeyboardState();
        GuiInputEvent = GuiInputEventRec{};
        GuiRequest = GuiRequestRec{};
        KeyActionCalls.HotKey = [](int kind, int) { HotKeyKinds.push_back(kind); };
        KeyActionCalls.MoveView = [](int move) { CodeViewMoves.push_back(move); };
        HotKeyKinds.clear();
        CodeViewMoves.clear();
        TypeAheadText = nullptr;
        WindowsCreated = 0;
        TargetRunState = 0;
        PendingEscape = 0;
        CodeFocus = 0;
        KeyFiles = KeyFileStateRec{};
        dir = fs::temp_directory_path() / ("delvaro_keys_" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        KeyActionCalls = savedCalls;
        CloseKeyScript();
        CloseKeyLog();
        TypeAheadText = nullptr;
        WindowsCreated = 0;
        CodeFocus = 0;
        TargetRunState = 0;
        BreakHitNumber = 0;
        ResetKeyboardState();
        fs::remove_all(dir);
    }
    // One key event as the window side stores it, read at the prompt.
    int Press(int modifiers, int keyCode, int character, int keyMapSet = 1) {
        GuiInputEvent.Modifiers = static_cast<uint16_t>(modifiers);
        GuiInputEvent.KeyCode = static_cast<uint16_t>(keyCode);
        GuiInputEvent.Character = static_cast<uint16_t>(character);
        KeyState.KeyMapSet = static_cast<uint16_t>(keyMapSet);
        KeyState.InputDepth = 0;
        return GetKey();
    }
    fs::path dir;
};

TEST_F(KeyboardTest, KeyCodesMapToKeyIndexes) {
    struct Case {
        int Code, Index;
    } cases[] = {
        {0x36, 1}, {0x37, 2}, {0x38, 3}, {0x39, 4}, {0x3A, 5}, {0x3B, 6}, {0x3C, 7}, {0x3D, 8},
        {0x3E, 9}, {0xAE, 9}, {0x3F, 10}, {0x62, 11}, {0x6B, 20}, {0x82, 11}, {0x8B, 20},
        {0x92, 11}, {0x9B, 20}, {0x35, 0}, {0x40, 0}, {0x6C, 0}, {0x9C, 0}, {0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(KeyCodeToIndex(c.Code), c.Index) << std::hex << c.Code;
}

TEST_F(KeyboardTest, KeysAtThePromptRunTheirMappedActions) {
    struct Case {
        const char* What;
        int KeyMapSet, Modifiers, KeyCode, Character;
        int Result;       // GetKey's result
        char Letter;      // editing letter behind a returned ESC
        int HotKey;       // HotKeyKind run, -1 none
    } cases[] = {
        {"plain character", 1, 0, 0, 'A', 'A', 0, -1},
        {"INS", 1, 0, KeyIns, 0, 27, 'i', -1},
        {"DEL", 1, 0, KeyDel, 0, 27, 'd', -1},
        {"left", 1, 0, KeyLeft, 0, 27, 'l', -1},
        {"right", 1, 0, KeyRight, 0, 27, 'r', -1},
        {"Shift+up walks the history", 1, ModShift, KeyUp, 0, 27, 'u', -1},
        {"Shift+f1", 1, ModShift, 0x62, 0, 27, '1', -1},
        {"Shift+f2 history list", 1, ModShift, 0x63, 0, 27, 'h', -1},
        {"Shift+f3", 1, ModShift, 0x64, 0, 27, 'c', -1},
        {"Shift+f7 clears", 1, ModShift, 0x68, 0, 27, 'C', -1},
        {"Ctrl+A", 1, ModCtrl, 0, 1, 27, 'a', -1},
        {"Ctrl+F", 1, ModCtrl, 0, 6, 27, 'f', -1},
        {"Ctrl+G", 1, ModCtrl, 0, 7, 27, 'd', -1},
        {"Ctrl+V", 1, ModCtrl, 0, 22, 27, 'i', -1},
        {"Ctrl+M passes CR", 1, ModCtrl, 0, 13, 13, 0, -1},
        {"backspace", 1, 0, 0, 8, 8, 0, -1},
        {"Ctrl+4 has no action", 1, ModCtrl, 0, '4', 0, 0, -1},
        {"Ctrl+9 passes the digit", 1, ModCtrl, 0, '9', '9', 0, -1},
        {"f5 go", 1, 0, 0x66, 0, 0, 0, HotKeyGo},
        {"f7 go to the cursor", 1, 0, 0x68, 0, 0, 0, HotKeyGoToCursor},
        {"f8 trace", 1, 0, 0x69, 0, 0, 0, HotKeyTrace},
        {"f8 of the second key row", 1, 0, 0x89, 0, 0, 0, HotKeyTrace},
        {"f10 step", 1, 0, 0x6B, 0, 0, 0, HotKeyStep},
        {"Ctrl+f5 return", 1, ModCtrl, 0x66, 0, 0, 0, HotKeyReturn},
        {"f8 inside a command", 0, 0, 0x69, 0, 0, 0, -1},
        {"INS inside a command", 0, 0, KeyIns, 0, 0, 0, -1},
        {"Ctrl+A inside a command", 0, ModCtrl, 0, 1, 1, 0, -1},
    };
    for (const Case& c : cases) {
        HotKeyKinds.clear();
        BreakHitNumber = 2;   // the break point that stopped the last run
        int result = Press(c.Modifiers, c.KeyCode, c.Character, c.KeyMapSet);
        EXPECT_EQ(result, c.Result) << c.What;
        if (c.Result == 27) { EXPECT_EQ(KeyState.EditLetter, c.Letter) << c.What; }
        if (c.HotKey >= 0) {
            ASSERT_EQ(HotKeyKinds.size(), 1u) << c.What;
            EXPECT_EQ(HotKeyKinds[0], c.HotKey) << c.What;
            EXPECT_EQ(KeyState.KeyMapSet, 1) << c.What;
            // A new run forgets which break point stopped the last one.
            EXPECT_EQ(BreakHitNumber, 0) << c.What;
        } else {
            EXPECT_TRUE(HotKeyKinds.empty()) << c.What;
            EXPECT_EQ(BreakHitNumber, 2) << c.What;
        }
        // Inside a command the key code is all the reader gives.
        if (c.KeyMapSet == 0 && c.KeyCode) { EXPECT_EQ(KeyState.KeyCode, c.KeyCode) << c.What; }
        EXPECT_EQ(GuiInputEvent.KeyCode, 0) << c.What;
    }
}

TEST_F(KeyboardTest, ThePrefixKeyGivesTheNextKeyOnlyItsSecondMeaning) {
    CodeFocus = 1;
    Press(ModCtrl, 0, 17);          // Ctrl+Q
    Press(0, KeyRollDown, 0);       // with the prefix: to the top
    Press(0, KeyRollDown, 0);       // back to normal: page up
    Press(ModCtrl, 0, 17);
    Press(0, KeyRollUp, 0);         // with the prefix: to the bottom
    Press(0, 0, 'X');               // a character ends the prefix too
    Press(0, KeyRollUp, 0);
    EXPECT_EQ(CodeViewMoves, (std::vector<int>{ViewTop, ViewPageUp, ViewBottom, ViewPageDown}));
}

TEST_F(KeyboardTest, EscapeWhileTheTargetRunsRequestsAForcedBreak) {
    TargetRunState = 1;
    EXPECT_EQ(Press(0, KeyIns, 0), 27);     // the editing code from INS is no break
    EXPECT_EQ(PendingEscape, 0);
    EXPECT_EQ(Press(0, 0, 27), 0);
    EXPECT_EQ(PendingEscape, 1);
    // Hot keys are refused while the target runs.
    EXPECT_EQ(Press(0, 0x69, 0), 0);
    EXPECT_TRUE(HotKeyKinds.empty());
}

TEST_F(KeyboardTest, TypeAheadTextComesBeforeKeysAndControlCharactersCountAsCtrl) {
    CodeFocus = 1;
    TypeAheadText = "D 1\r\x03" "Z";
    GuiInputEvent.Character = 'K';   // a key waiting meanwhile
    KeyState.KeyMapSet = 1;
    std::vector<int> got;
    for (int i = 0; i < 5; ++i) got.push_back(GetKey());
    // After the CR one key event turn is taken: the waiting K is not used.
    EXPECT_EQ(got, (std::vector<int>{'D', ' ', '1', '\r', 0}));
    EXPECT_EQ(CodeViewMoves, (std::vector<int>{ViewPageDown}));   // Ctrl+C: page down
    EXPECT_EQ(GetKey(), 'Z');
    EXPECT_EQ(TypeAheadText, nullptr);
}

TEST_F(KeyboardTest, ShiftCtrlFunctionKeysTypeTheirCommandStrings) {
    FunctionKeyStrings[2] = "D 100\r";
    EXPECT_EQ(Press(ModShift | ModCtrl, 0x64, 0), 0);
    EXPECT_STREQ(TypeAheadText, "D 100\r");
    TypeAheadText = nullptr;
    EXPECT_EQ(Press(ModShift | ModCtrl, 0x65, 0), 0);   // unset string: nothing
    EXPECT_EQ(TypeAheadText, nullptr);
}

TEST_F(KeyboardTest, HeldModifiersPostTheFunctionKeyGuide) {
    struct Case {
        int Modifiers;
        bool Posted;
        uint32_t Guide;
    } cases[] = {
        {ModCtrl, true, 1}, {ModCtrl, false, 0}, {ModShift, true, 2},
        {ModShift | ModCtrl, false, 0},   // both: no guide of its own
        {0, true, 0},
    };
    for (const Case& c : cases) {
        GuiRequest = GuiRequestRec{};
        EXPECT_EQ(Press(c.Modifiers, 0, 0), 0);
        EXPECT_EQ(GuiRequest.Code == ReqKeyGuide, c.Posted) << c.Modifiers;
        if (c.Posted) { EXPECT_EQ(GuiRequest.Arg0, c.Guide) << c.Modifiers; }
    }
}

TEST_F(KeyboardTest, StartupMacroIsTypedOnceWhenItsFileExists) {
    const fs::path old = fs::current_path();
    for (bool exists : {false, true}) {
        ResetKeyboardState();
        TypeAheadText = nullptr;
        fs::remove(dir / "init.mcr");
        if (exists) std::ofstream(dir / "init.mcr") << "D 100\n";
        fs::current_path(dir);
        WindowsCreated = 1;
        GuiInputEvent.Character = 'x';
        KeyState.KeyMapSet = 1;
        std::string typed;
        for (int c; (c = GetKey()) != 'x';) typed.push_back(static_cast<char>(c));
        fs::current_path(old);
        EXPECT_EQ(typed, exists ? "<init.mcr\r" : "") << exists;
        GuiInputEvent.Character = 'y';
        EXPECT_EQ(GetKey(), 'y');   // offered once only
    }
}

// Key script playing: each line of the script and the events it gives.
TEST_F(KeyboardTest, KeyScriptLinesGiveKeyEvents) {
    struct Case {
        const char* Script;
        std::vector<KeyEvent> Events;
    } cases[] = {
        {"*CODE 10,62,0\r", {{16, 0x62, 0}}},                 // Ctrl+f·1, radix 16
        {"*code 1,3a,0\r\n", {{1, 0x3A, 0}}},                  // keywords without case; CR LF
        {"AB\rC\n", {{0, 0, 'A'}, {0, 0, 'B'}, {0, 0, 13}, {0, 0, 'C'}, {0, 0, 13}}},
        {"*TM_MAX 0\n*TM_KEY 0\nX\n", {{0, 0, 'X'}, {0, 0, 13}}},
        {"\n", {{0, 0, 13}}},                                  // an empty line types CR
        {"*CODE 0,0,1B", {{0, 0, 27}}},                        // last line without its end
    };
    WindowsCreated = 1;   // a script plays once the windows exist
    for (const Case& c : cases) {
        ResetKeyboardState();
        const fs::path file = dir / "keys.txt";
        std::ofstream(file, std::ios::binary) << c.Script;
        KeyFiles.ScriptHandle = FileOpen(file.c_str(), 0);
        ASSERT_GT(KeyFiles.ScriptHandle, 0);
        std::vector<KeyEvent> events;
        for (int guard = 0; KeyFiles.ScriptHandle > 0 && guard < 100; ++guard)
            if (FetchKeyEvent() == 1 && KeyFiles.ScriptHandle > 0)
                events.push_back({KeyState.Modifiers, KeyState.KeyCode, KeyState.Character});
        EXPECT_EQ(events, c.Events) << c.Script;
        EXPECT_EQ(KeyFiles.ScriptHandle, 0) << "closed at its end: " << c.Script;
    }
}

TEST_F(KeyboardTest, ScriptPacingWaitsForUserInterfaceTicks) {
    static uint32_t now;
    now = 0;
    HostHooks.Ticks = [] { return now; };
    const fs::path file = dir / "paced.txt";
    std::ofstream(file, std::ios::binary) << "*TM_MAX 3\n*TM_KEY 2\nAB\n";
    KeyFiles.ScriptHandle = FileOpen(file.c_str(), 0);
    WindowsCreated = 1;
    auto fetch = [] { return FetchKeyEvent() == 1 ? static_cast<int>(KeyState.Character) : 0; };
    auto tick = [](int n) { now += 55 * n; };
    EXPECT_EQ(fetch(), 0);      // *TM_MAX 3
    EXPECT_EQ(fetch(), 0);      // below the threshold: waits, no tick yet
    tick(3);
    EXPECT_EQ(fetch(), 0);      // three ticks counted
    EXPECT_EQ(fetch(), 0);      // *TM_KEY 2
    EXPECT_EQ(fetch(), 'A');    // a new line starts at once; the counter drops to 1
    EXPECT_EQ(fetch(), 0);
    tick(2);
    EXPECT_EQ(fetch(), 0);
    EXPECT_EQ(fetch(), 'B');
    tick(2);
    EXPECT_EQ(fetch(), 0);
    EXPECT_EQ(fetch(), 13);     // the end of the line
    HostHooks.Ticks = nullptr;
    CloseKeyScript();
}

// The key log is written whole, through a link: a log that cannot be written
// (a read-only file) is reported with its name and reason and keeps its
// content, and the session goes on without it.
// (Relative names in a work directory of the test's own: a start-up command
// line splits at blanks, and the temporary directory's path may hold one.)
TEST_F(KeyboardTest, AKeyLogIsWrittenWholeAndAFailedOneIsReportedAndKept) {
    ScopedWorkDir work("delvaro_keylog_");
    const fs::path readOnly = "kept.log";
    std::ofstream(readOnly, std::ios::binary) << "old";
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    HostStartCore("-LOG" + readOnly.string());
    ASSERT_TRUE(CoreWaitsForInput());
    EXPECT_EQ(KeyFiles.LogHandle, 0);
    bool reported = false;
    for (const HostMessageBox& box : CoreHost.MessageBoxes)
        reported |= box.Text.find("Can't Write " + readOnly.string() + ": " + HostPlainText(FileErrorText(EACCES))) != std::string::npos;
    EXPECT_TRUE(reported);
    HostKey(0, 0, 'J');
    HostExit();
    std::ifstream in(readOnly, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");

    const fs::path target = "target.log", link = "link.log";
    std::ofstream(target, std::ios::binary) << "old";
    fs::create_symlink(target, link);
    HostStartCore("-LOG" + link.string());
    ASSERT_TRUE(CoreWaitsForInput());
    HostKey(0, 0, 'J');
    HostExit();
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::file_size(target), 3u);
    EXPECT_FALSE(fs::exists("target.log.new"));
}

// A key log written by a session and played back as a key script gives the
// same key events.
TEST_F(KeyboardTest, KeyLogReplayedAsScriptGivesTheSameEvents) {
    ScopedWorkDir work("delvaro_keylog_");
    const fs::path log = "session.log";
    HostStartCore("-LOG" + log.string());
    ASSERT_TRUE(CoreWaitsForInput());
    ASSERT_GT(KeyFiles.LogHandle, 0);
    const std::vector<KeyEvent> typed = {
        {0, 0, 'J'}, {0, 0, 'J'}, {0, KeyLeft, 0}, {0, KeyIns, 0}, {ModCtrl, 0, 1}, {0, 0, 'X'},
        {ModShift, 0x62, 0}, {0, 0, 13}, {0, 0, 'N'}, {0, 0, ' '}, {0, 0, '8'}, {0, 0, 13},
    };
    for (const KeyEvent& e : typed)
        HostKey(static_cast<uint16_t>(e.KeyCode), static_cast<uint16_t>(e.Modifiers), static_cast<uint16_t>(e.Character));
    const std::string shownWhileTyping = HostCommandOutput();
    HostKey(0, ModCtrl, 0);   // a modifier alone is no key event
    HostExit();
    EXPECT_TRUE(CoreHalted());
    EXPECT_EQ(KeyFiles.LogHandle, 0);
    ASSERT_EQ(fs::file_size(log), 3 * typed.size());

    std::ifstream in(log, std::ios::binary);
    std::string script;
    std::vector<KeyEvent> logged;
    for (unsigned char r[3]; in.read(reinterpret_cast<char*>(r), 3);) {
        logged.push_back({r[0], r[1], r[2]});
        char line[64];
        std::snprintf(line, sizeof line, "*CODE %X,%X,%X\r\n", r[0], r[1], r[2]);
        script += line;
    }
    EXPECT_EQ(logged, typed);

    // Played through the key reader directly ...
    const fs::path scriptFile = "session.key";
    std::ofstream(scriptFile, std::ios::binary) << script;
    HostShutdown();
    ResetKeyboardState();
    KeyFiles = KeyFileStateRec{};
    KeyFiles.ScriptHandle = FileOpen(scriptFile.c_str(), 0);
    WindowsCreated = 1;
    std::vector<KeyEvent> played;
    while (KeyFiles.ScriptHandle > 0)
        if (FetchKeyEvent() == 1 && KeyFiles.ScriptHandle > 0)
            played.push_back({KeyState.Modifiers, KeyState.KeyCode, KeyState.Character});
    EXPECT_EQ(played, typed);

    // ... and by a session started with it, which shows what the typing
    // showed. The script waits until the windows exist.
    ResetKeyboardState();
    WindowsCreated = 0;
    HostStartCore("-KEY" + scriptFile.string());
    EXPECT_TRUE(CoreWaitsForInput());
    EXPECT_GT(KeyFiles.ScriptHandle, 0);
    WindowsCreated = 1;
    HostRunCore();
    EXPECT_TRUE(CoreWaitsForInput());
    EXPECT_EQ(KeyFiles.ScriptHandle, 0);
    EXPECT_EQ(HostCommandOutput(), shownWhileTyping);
    HostShutdown();
}

}  // namespace
