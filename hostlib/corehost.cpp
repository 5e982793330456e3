#include "hostlib/corehost.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "base/coroutine.h"
#include "base/hosthooks.h"
#include "base/strings.h"
#include "base/syslayer.h"
#include "base/textscreen.h"
#include "core/guiprotocol.h"
#include "core/keyboard.h"
#include "core/startup.h"
#include "hostlib/coreglobals.h"
#include "hostlib/enginewrites.h"
#include "hostlib/requests.h"
#include "target/calllayer.h"
#include "target/targetinit.h"

CoreHostRec CoreHost;

namespace {

void RecordCommandOutput(int c) {
    CoreHost.CommandOutput.push_back(static_cast<char>(c));
    if (CoreHost.Echo) {
        std::string one(1, static_cast<char>(c));
        // Double-byte characters are echoed by the terminal host from the screen.
        if (static_cast<unsigned char>(c) < 0x80) std::fputs(one.c_str(), stdout);
    }
    if (CoreHost.OutputBacklog && CoreHost.CommandOutput.size() >= OutputBacklogBytes) CoreHost.OutputBacklog();
}

void RecordCommandOutputText(const char* text, size_t count) {
    CoreHost.CommandOutput.append(text, count);
    if (CoreHost.Echo) std::fwrite(text, 1, count, stdout);
    if (CoreHost.OutputBacklog && CoreHost.CommandOutput.size() >= OutputBacklogBytes) CoreHost.OutputBacklog();
}

int RecordPlatformBox(const char* text, const char*, unsigned flags) {
    CoreHost.MessageBoxes.push_back({HostPlainText(text), false, flags});
    return CoreHost.PlatformBoxAnswer;
}

// The core waits for a key event: bit 0 of the wait state without bit 3. In
// state 9 (polling, or waiting until a status message was taken) the code
// window's timer keeps resuming it; the host does so at once.
bool WaitsForKey() { return (CoreWaitState & 1) && !(CoreWaitState & 8); }

// Serves requests and resumes the core until it waits for input or halts;
// with resumeFirst the core is resumed at least once (an event is pending).
bool RunUntilWait(bool resumeFirst) {
    CoreHost.Resumes = 0;
    for (;;) {
        if (CoreHalted()) {
            ServeCoreRequest();
            return false;
        }
        if (!resumeFirst && WaitsForKey()) return true;
        if (CoreHost.Resumes >= CoreHost.ResumeLimit) return true;
        resumeFirst = false;
        ++CoreHost.Resumes;
        if (CoreHost.PollInput && !GuiInputEvent.Character && !GuiInputEvent.KeyCode) CoreHost.PollInput();
        ResumeCore();
        ServeCoreRequest();
        if (CoreHost.AfterResume) CoreHost.AfterResume();
    }
}

// The host's own directory, one per process, removed at exit.
const std::filesystem::path& HostDirectory() {
    static const std::filesystem::path dir = [] {
        namespace fs = std::filesystem;
        const fs::path d = fs::temp_directory_path() / ("delvaro_host_" + std::to_string(getpid()));
        fs::create_directories(d);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(
                std::filesystem::temp_directory_path() / ("delvaro_host_" + std::to_string(getpid())), ignored);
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

// The host's hooks of a terminal: the command output recorded (and echoed),
// boxes recorded and answered, the system's clock, no dialogs. The code
// window's timer is the program's (the terminal host sets it).
void InstallHostHooks() {
    HostHooks = HostHooksRec{};
    HostHooks.MessageBox = RecordPlatformBox;
    HostHooks.CommandOutput = RecordCommandOutput;
    HostHooks.CommandOutputText = RecordCommandOutputText;
    HostHooks.Beep = [] {};   // a terminal's beep is silent; BeepCount counts it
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
    ResetCoreGlobals();
    // The terminal's command window and code window are 80 columns wide.
    GuiInputEvent.CodeColumns = 80;
    GuiInputEvent.CommandColumns = 80;
    InstallHostHooks();
    InstallTerminalRequestHandlers();
    const bool echo = CoreHost.Echo, noMemo = CoreHost.NoMemo;
    const std::string config = CoreHost.ConfigFile;
    void (*afterResume)() = CoreHost.AfterResume;
    void (*pollInput)() = CoreHost.PollInput;
    void (*outputBacklog)() = CoreHost.OutputBacklog;
    CoreHost = CoreHostRec{};
    CoreHost.Echo = echo;
    CoreHost.NoMemo = HostHooks.NoMemo = noMemo;
    CoreHost.ConfigFile = config;
    CoreHost.AfterResume = afterResume;
    CoreHost.PollInput = pollInput;
    CoreHost.OutputBacklog = outputBacklog;
    SetConfigFilePath(config.empty() ? DefaultConfigFile() : config);
}

void HostStartCore(const std::string& startupText) {
    HostReset();
    std::string text = Utf8ToCp932(startupText);
    std::snprintf(StartupCommandBuffer, StartupCommandBufferSize, "%s", text.c_str());
    // A connection kept from the last core is initialised, so that the unit
    // forgets that core's break points and hardware settings as the engine
    // has (its memory and its mode stay).
    const bool kept = HvxHandle != 0;
    if (TgtOpen()) return;
    if (kept) HvxCallInit(HvxHandle);
    StartCore(nullptr);
    ServeCoreRequest();
    RunUntilWait(false);
}

void HostStartFunction(void (*entry)()) {
    ShutdownCore();
    StartCore(entry);
    ServeCoreRequest();
    RunUntilWait(false);
}

void HostShutdown() { ShutdownCore(); }

bool CoreWaitsForInput() { return CoreStarted() && WaitsForKey() && CoreWaitState != 5; }
bool CoreHalted() { return !CoreStarted() || CoreWaitState == 5; }

bool HostRunCore() { return RunUntilWait(true); }

bool HostRunUntilKeyWait() {
    while (!CoreHalted()) {
        if (CoreHost.AfterResume) CoreHost.AfterResume();
        // A key script types once the windows exist (until then the core
        // waits for keys as without one); its pacing waits are timer turns.
        const bool scriptTypes = KeyFiles.ScriptHandle > 0 && WindowsCreated;
        if (CoreWaitState == 1 && !TypeAheadText && !scriptTypes) return true;
        if (CoreWaitState == 9 && scriptTypes) usleep(5000);
        HostRunCore();
    }
    return false;
}

bool HostTimerTurn() {
    if (!HostRunUntilKeyWait()) return false;
    return HostRunCore();
}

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

std::string HostCommandOutput() { return HostPlainText(CoreHost.CommandOutput); }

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
