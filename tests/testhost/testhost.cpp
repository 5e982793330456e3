#include "tests/testhost/testhost.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/argparse.h"
#include "core/codeview.h"
#include "core/coroutine.h"
#include "core/guiprotocol.h"
#include "core/keyboard.h"
#include "core/lineeditor.h"
#include "core/output.h"
#include "core/report.h"
#include "core/startup.h"
#include "core/strings.h"
#include "core/syslayer.h"
#include "core/textscreen.h"
#include "target/breakpoints.h"
#include "target/calllayer.h"
#include "target/memaccess.h"
#include "target/runcontrol.h"
#include "target/targetinit.h"

TestHostRec TestHost;

namespace {

void RecordCommandOutput(int c) {
    TestHost.CommandOutput.push_back(static_cast<char>(c));
    if (TestHost.Echo) {
        std::string one(1, static_cast<char>(c));
        // Double-byte characters are echoed by the terminal host from the screen.
        if (static_cast<unsigned char>(c) < 0x80) std::fputs(one.c_str(), stdout);
    }
}

int RecordPlatformBox(const char* text, const char*, unsigned flags) {
    TestHost.MessageBoxes.push_back({HostPlainText(text), false, flags});
    return TestHost.PlatformBoxAnswer;
}

// Serves the request the core left before it yielded.
void ServeRequest() {
    const uint16_t code = GuiRequest.Code;
    if (code) TestHost.Requests.push_back(code);
    switch (code) {
    case ReqMessageBox:
        TestHost.MessageBoxes.push_back({HostPlainText(MessageBuffer), true, 0});
        if (CommandRunState == RunStateQuestion) CommandRunState = TestHost.QuestionAnswer;
        break;
    case ReqCloseFrame:
        TestHost.FrameClosed = true;
        break;
    case ReqMayFollowPc:
        GuiRequest.Arg3 = 1;
        break;
    case ReqModuleDialog:
        GuiRequest.Arg0 = (GuiRequest.Arg0 & 0xFFFF) | 0xFFFF0000u;   // none chosen
        break;
    default:
        break;   // scrolling, refresh, thumbs and the windows' requests: acknowledged
    }
    GuiRequest.Code = 0;
    // The code window's timer takes the status word.
    if (StatusWord) {
        TestHost.StatusWords.push_back(StatusWord);
        if (StatusWord & 0x4000) TestHost.StatusTexts.push_back(HostPlainText(MessageBuffer));
        StatusWord = 0;
    }
}

// The core waits for a key event: bit 0 of the wait state without bit 3. In
// state 9 (polling, or waiting until a status message was taken) the code
// window's timer keeps resuming it; the host does so at once.
bool WaitsForKey() { return (CoreWaitState & 1) && !(CoreWaitState & 8); }

// Serves requests and resumes the core until it waits for input or halts;
// with resumeFirst the core is resumed at least once (an event is pending).
bool RunUntilWait(bool resumeFirst) {
    TestHost.Resumes = 0;
    for (;;) {
        if (CoreHalted()) {
            ServeRequest();
            return false;
        }
        if (!resumeFirst && WaitsForKey()) return true;
        if (TestHost.Resumes >= TestHost.ResumeLimit) return true;
        resumeFirst = false;
        ++TestHost.Resumes;
        ResumeCore();
        ServeRequest();
    }
}

// The host's own directory, one per process, removed at exit.
const std::filesystem::path& HostDirectory() {
    static const std::filesystem::path dir = [] {
        namespace fs = std::filesystem;
        const fs::path d = fs::temp_directory_path() / ("delvaro_testhost_" + std::to_string(getpid()));
        fs::create_directories(d);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(
                std::filesystem::temp_directory_path() / ("delvaro_testhost_" + std::to_string(getpid())), ignored);
        });
        return d;
    }();
    return dir;
}

// A configuration without MAP lines (every address accessible), written once
// per process into the host's directory.
std::string DefaultConfigFile() {
    static const std::string path = [] {
        namespace fs = std::filesystem;
        const fs::path dir = HostDirectory();
        const fs::path file = dir / ConfigFileName;
        std::ofstream(file, std::ios::binary) << "; every address is accessible\r\n";
        return file.string();
    }();
    return path;
}

bool StoreEventAndRun(uint16_t character, uint16_t keyCode, uint16_t modifiers) {
    if (CoreHalted()) return false;
    GuiInputEvent.Character = character;
    GuiInputEvent.KeyCode = keyCode;
    GuiInputEvent.Modifiers = modifiers;
    return HostRunCore();
}

}  // namespace

void HostReset() {
    ShutdownCore();
    ResetCoroutineState();
    GuiInputEvent = GuiInputEventRec{};
    GuiInputEvent.CodeColumns = 80;
    GuiInputEvent.CommandColumns = 80;
    GuiRequest = GuiRequestRec{};
    TypeAheadText = nullptr;
    GuiCommandBuffer[0] = 0;
    StartupCommandBuffer[0] = 0;
    MessageBuffer[0] = 0;
    StatusWord = 0;
    SuppressBeep = 0;
    HotKeyRunning = 0;
    ExitRequested = 0;
    CommandRunState = 0;
    LanguageFlag = 1;
    ArgParseState.ErrorFlag = 0;
    CloseKeyLog();
    CloseKeyScript();
    ResetKeyboardState();
    ResetLineEditorState();
    // The code view as the program starts: disassembly, keys to the command line.
    CodeViewMode = 1;
    CodeFocus = 0;
    OutputState.ScreenOutput = 1;
    OutputState.Capture = nullptr;
    OutputState.HistoryCapture = 0;
    OutputState.LastOutputChar = 0;
    TickSource = nullptr;
    HangWatch = {0, 1000};
    CommandOutputHook = RecordCommandOutput;
    SysMessageBox = RecordPlatformBox;
    TargetRunState = 0;
    RunKind = 0;
    GoMode = 0;
    PendingEscape = 0;
    RunControl = RunControlRec{};
    ClearBreakPointTable();
    PendingBreakCommand[0] = 0;
    AccessErrorCode = 0;
    const bool echo = TestHost.Echo;
    const std::string config = TestHost.ConfigFile;
    TestHost = TestHostRec{};
    TestHost.Echo = echo;
    TestHost.ConfigFile = config;
    std::snprintf(ConfigFilePath, sizeof ConfigFilePath, "%s",
                  (config.empty() ? DefaultConfigFile() : config).c_str());
}

void HostStartCore(const std::string& startupText) {
    HostReset();
    std::string text = Utf8ToCp932(startupText);
    std::snprintf(StartupCommandBuffer, StartupCommandBufferSize, "%s", text.c_str());
    if (TgtOpen()) return;
    StartCore(nullptr);
    ServeRequest();
    RunUntilWait(false);
}

void HostStartFunction(void (*entry)()) {
    ShutdownCore();
    StartCore(entry);
    ServeRequest();
    RunUntilWait(false);
}

void HostShutdown() { ShutdownCore(); }

bool CoreWaitsForInput() { return CoreStarted() && WaitsForKey() && CoreWaitState != 5; }
bool CoreHalted() { return !CoreStarted() || CoreWaitState == 5; }

bool HostRunCore() { return RunUntilWait(true); }

bool HostTypeChar(int c) { return StoreEventAndRun(static_cast<uint16_t>(c & 0xFF), 0, 0); }

bool HostTypeText(const std::string& text) {
    bool alive = true;
    for (char c : Utf8ToCp932(text)) alive = HostTypeChar(static_cast<unsigned char>(c));
    return alive;
}

bool HostTypeLine(const std::string& line) {
    HostTypeText(line);
    return HostTypeChar('\r');
}

bool HostKey(uint16_t keyCode, uint16_t modifiers, uint16_t character) {
    return StoreEventAndRun(character, keyCode, modifiers);
}

bool HostExit() { return StoreEventAndRun(0, 0xFFFF, 0); }

std::string HostScreenRow(int row) {
    char text[ScreenColumns + 1];
    ScreenRowText(row, text);
    return Cp932ToUtf8(text);
}

std::vector<std::string> HostCommandRows() {
    std::vector<std::string> rows;
    for (int row = TextScreen.SplitRow; row < TextScreen.Rows; ++row)
        rows.push_back(HostScreenRow(row));
    return rows;
}

std::string HostScrollback() {
    std::string bytes;
    const ScrollbackRec& r = Scrollback;
    if (!r.Ring) return bytes;
    const int start = (r.WritePos - r.Length + ScrollbackSize) % ScrollbackSize;
    for (int i = 0; i < r.Length; ++i)
        bytes.push_back(static_cast<char>(r.Ring[(start + i) % ScrollbackSize]));
    return HostPlainText(bytes);
}

std::string HostCommandOutput() { return HostPlainText(TestHost.CommandOutput); }

std::string HostPlainText(const std::string& cp932) {
    std::string plain;
    for (size_t i = 0; i < cp932.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(cp932[i]);
        if (c == 254) continue;
        if (c == 255) {
            // A selector byte 1 to 7 only chooses the colour; any other byte
            // after the marker is written (in attribute 3).
            if (i + 1 < cp932.size() && cp932[i + 1] >= 1 && cp932[i + 1] <= 7) ++i;
            continue;
        }
        plain.push_back(static_cast<char>(c));
    }
    return Cp932ToUtf8(plain);
}
