// The tool-integration plug-in: loading from the program's directory only,
// refusal and absence, notifications, and the callback table driven the way
// a plug-in drives it (from the user-interface side while the core waits),
// with the test plug-in tests/core/plugin/tipprobe.cpp.
#include "base/hosthooks.h"
#include "core/plugin.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/textscreen.h"
#include "core/codeview.h"
#include "core/guiprotocol.h"
#include "hostlib/corehost.h"
#include "proginfo/modules.h"
#include "proginfo/sourcefiles.h"
#include "target/breakpoints.h"
#include "target/calllayer.h"
#include "target/execcommands.h"
#include "target/registers.h"
#include "target/runcontrol.h"
#include "target/targetinit.h"
#include "tests/core/dwarfprogram.h"
#include "tests/core/workdir.h"

namespace {

constexpr char ProbeName[] = "libtipprobe.so";
constexpr uint32_t TwiceAddress = 0x2A8;   // _twice in dwarf_classic.elf
constexpr uint32_t MainAddress = 0xF4;     // _main

void UseLibrary(const char* name) { std::snprintf(TipPlugin.LibraryName, sizeof TipPlugin.LibraryName, "%s", name); }

template <class T>
T ProbeEntry(const char* name) {
    return reinterpret_cast<T>(dlsym(TipPlugin.Library, name));
}

const TipCallbackTableRec* ProbeTable() {
    auto get = ProbeEntry<const TipCallbackTableRec* (*)()>("TipProbeTable");
    return get ? get() : nullptr;
}

std::vector<std::pair<uint32_t, uint16_t>> ProbeNotes() {
    auto get = ProbeEntry<int (*)(uint32_t*, uint16_t*, int)>("TipProbeNotes");
    uint32_t codes[64];
    uint16_t running[64];
    std::vector<std::pair<uint32_t, uint16_t>> notes;
    const int n = get ? get(codes, running, 64) : 0;
    for (int i = 0; i < n; ++i) notes.emplace_back(codes[i], running[i]);
    return notes;
}

bool Requested(uint16_t code) {
    return std::find(CoreHost.Requests.begin(), CoreHost.Requests.end(), code) != CoreHost.Requests.end();
}

TEST(PluginLoad, WithoutAUsablePluginNothingIsLoadedAndTheStubsStay) {
    struct Case {
        const char* Name;
        const char* Why;
    };
    const Case cases[] = {
        {"libnothere.so", "no such file"},
        {"libtipprobe_refuse.so", "TipInit refuses"},
        {"../bin/libtipprobe.so", "a name with a directory is refused"},
        {"/tmp/libtipprobe.so", "an absolute path is refused"},
        {"..", "a directory"},
    };
    for (const Case& c : cases) {
        ResetTipPlugin();
        UseLibrary(c.Name);
        EXPECT_EQ(TipLoad(1, 0), -1) << c.Why;
        EXPECT_EQ(TipPlugin.Library, nullptr) << c.Why;
        EXPECT_EQ(TipPlugin.TipInit(1, 0, &TipCallbackTable), -1) << c.Why;
        EXPECT_EQ(TipPlugin.TipExit(), -1) << c.Why;
        EXPECT_EQ(TipPlugin.TipGetImpLvl(), -1) << c.Why;
        EXPECT_EQ(TipPlugin.TipNtcStsChg(4), -1) << c.Why;
        EXPECT_EQ(TipNotify(TipRunStarted), 0) << c.Why;
        TipUnload();   // nothing to unload
    }
    ResetTipPlugin();
    TipPlugin.LibraryName[0] = 0;
}

TEST(PluginLoad, TheDebuggerWorksWithoutThePlugin) {
    ResetTipPlugin();
    UseLibrary("libnothere.so");
    ASSERT_EQ(TipLoad(1, 0), -1);
    HostStartCore("");
    ASSERT_TRUE(CoreWaitsForInput());
    CoreHost.CommandOutput.clear();
    HostTypeLine("? 2+3");
    EXPECT_NE(HostCommandOutput().find('5'), std::string::npos) << HostCommandOutput();
    EXPECT_TRUE(CoreWaitsForInput());
    HostShutdown();
    TipPlugin.LibraryName[0] = 0;
}

TEST(PluginLoad, ThePluginIsInitialisedNotifiedAndUnloaded) {
    ResetTipPlugin();
    UseLibrary(ProbeName);
    ASSERT_EQ(TipLoad(7, 0), 0) << dlerror();
    ASSERT_NE(TipPlugin.Library, nullptr);
    EXPECT_EQ(ProbeTable(), &TipCallbackTable);
    int exits = 0;
    ProbeEntry<void (*)(int*)>("TipProbeCountExits")(&exits);

    // The plug-in asks the core whether the target runs at each notice.
    TargetRunningFlag = 1;
    EXPECT_EQ(TipNotify(TipRunStarted), 0);
    TargetRunningFlag = 0;
    TipNotify(TipRunStopped);
    TipNotify(TipProgramLoaded);
    const std::vector<std::pair<uint32_t, uint16_t>> expected = {{4, 1}, {0x68, 0}, {0x50, 0}};
    EXPECT_EQ(ProbeNotes(), expected);

    TipUnload();
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(TipPlugin.Library, nullptr);
    EXPECT_EQ(TipNotify(TipRunStarted), 0);
    TipUnload();
    EXPECT_EQ(exits, 1);
    TipPlugin.LibraryName[0] = 0;
}

// The callbacks, with the DWARF test program loaded in a core that waits
// for input, the core's turns given by the host as the code window's timer.
class PluginCallbacks : public ::testing::Test {
protected:
    void SetUp() override {
        work = std::make_unique<ScopedWorkDir>("delvaro_plugin_");
        CopyDwarfProgram(work->Dir);
        ResetSourceFiles();
        ResetTipPlugin();
        UseLibrary(ProbeName);
        HostStartCore("");
        ASSERT_TRUE(CoreWaitsForInput());
        ASSERT_EQ(TipLoad(1, 0), 0) << dlerror();
        HostHooks.CodeWindowTimer = [] { HostRunCore(); };
        HostTypeLine("L " + (work->Dir / "dwarf_classic.elf").string());
        ASSERT_TRUE(CoreWaitsForInput());
        T = ProbeTable();
        ASSERT_NE(T, nullptr);
        CoreHost.Requests.clear();
    }
    void TearDown() override {
        TargetRunningFlag = 0;
        TipUnload();
        ResetTipPlugin();
        HostHooks.CodeWindowTimer = nullptr;
        TipPlugin.LibraryName[0] = 0;
        HostShutdown();
        ResetSourceFiles();
        work.reset();
    }
    std::unique_ptr<ScopedWorkDir> work;
    const TipCallbackTableRec* T = nullptr;
};

TEST_F(PluginCallbacks, FixedAnswersAndUnsupportedEntries) {
    using Fn = TipNoArgsFn;
    const Fn* entries = reinterpret_cast<const Fn*>(T);
    for (int n : {0, 1, 21}) EXPECT_EQ(entries[n](), TipOk) << n;
    EXPECT_EQ(T->NotSupported17(), TipNotSupported);
    for (int n = 22; n < TipCallbackEntries; ++n) EXPECT_EQ(entries[n](), TipNotSupported) << n;
    uint32_t capability = 0;
    EXPECT_EQ(T->Capability(5, 6, &capability), TipOk);
    EXPECT_EQ(capability, 1u);
    uint16_t state = 9, running = 9;
    EXPECT_EQ(T->State(&state), TipOk);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(T->IsRunning(&running), TipOk);
    EXPECT_EQ(running, 0);
}

TEST_F(PluginCallbacks, RegistersByIndex) {
    RegisterImage[7] = 0x12345678;
    RegPc() = 0x2A8;
    struct Case {
        uint32_t Index;
        uint32_t Result;
        uint32_t Value;
    };
    const Case cases[] = {
        {7, TipOk, 0x12345678}, {32, TipOk, 0x2A8},          {33, TipNoSuchRegister, 0},
        {255, TipNoSuchRegister, 0}, {277, TipNoSuchRegister, 0}, {300, TipNoSuchRegister, 0},
    };
    for (const Case& c : cases) {
        uint32_t value = 0;
        EXPECT_EQ(T->ReadRegister(c.Index, &value), c.Result) << c.Index;
        if (c.Result == TipOk) { EXPECT_EQ(value, c.Value) << c.Index; }
    }
    // A write changes the image and has the windows refreshed.
    EXPECT_EQ(T->WriteRegister(9, 0xCAFE), TipOk);
    EXPECT_EQ(RegisterImage[9], 0xCAFEu);
    EXPECT_TRUE(Requested(ReqRefresh));
    EXPECT_EQ(TipRequest.Code, 0u);
    EXPECT_EQ(T->WriteRegister(0, 1), TipRegisterWriteFailed);
    EXPECT_EQ(RegisterImage[0], 0u);
    EXPECT_EQ(T->WriteRegister(300, 1), TipNoSuchRegister);
    // A system register goes to the emulator and comes back from it.
    uint32_t psw = 0;
    EXPECT_EQ(T->WriteRegister(256 + 5, 0x20), TipOk);
    EXPECT_EQ(T->ReadRegister(256 + 5, &psw), TipOk);
    EXPECT_EQ(psw, 0x20u);
}

TEST_F(PluginCallbacks, MemoryWrittenAndReadBack) {
    const uint8_t data[4] = {0x11, 0x22, 0x33, 0x44};
    uint16_t written = 0, read = 0;
    EXPECT_EQ(T->WriteMemory(0x3FF0000, 4, data, &written), TipOk);
    EXPECT_EQ(written, 4);
    EXPECT_TRUE(Requested(ReqRefresh));
    uint8_t back[4] = {};
    EXPECT_EQ(T->ReadMemory(0x3FF0000, 4, &read, back), TipOk);
    EXPECT_EQ(read, 4);
    EXPECT_EQ(std::memcmp(back, data, 4), 0);
    // A count the 16-bit answer cannot carry is refused, not cut short.
    EXPECT_EQ(T->ReadMemory(0x3FF0000, 0x10000, &read, back), TipReadFailed);
    EXPECT_EQ(read, 0);
    EXPECT_TRUE(CoreWaitsForInput());
}

TEST_F(PluginCallbacks, WhileTheTargetRunsTargetEntriesAreRefused) {
    TargetRunningFlag = 1;
    uint8_t buffer[4] = {};
    uint16_t count = 0;
    uint32_t value = 0;
    const std::pair<const char*, uint32_t> results[] = {
        {"read memory", T->ReadMemory(0, 4, &count, buffer)},
        {"write memory", T->WriteMemory(0x3FF0000, 4, buffer, &count)},
        {"read register", T->ReadRegister(1, &value)},
        {"write register", T->WriteRegister(1, 5)},
        {"show address", T->ShowAddress(MainAddress)},
        {"show memory", T->ShowMemory(0)},
        {"go", T->Go()},
        {"step", T->Step()},
        {"set break", T->SetBreak(MainAddress)},
        {"clear break", T->ClearBreak(MainAddress)},
    };
    for (const auto& [what, result] : results) EXPECT_EQ(result, TipTargetRunning) << what;
    EXPECT_EQ(TipRequest.Code, 0u);
    EXPECT_TRUE(CoreHost.Requests.empty());
    EXPECT_NE(RegisterImage[1], 5u);
    uint16_t running = 0;
    T->IsRunning(&running);
    EXPECT_EQ(running, 1);
}

TEST_F(PluginCallbacks, SymbolsAndSourcePositions) {
    char name[TipNameSize] = {};
    uint32_t offset = 99, value = 0;
    EXPECT_EQ(T->AddressToSymbol(MainAddress + 4, name, &offset), TipOk);
    EXPECT_STREQ(name, "main");
    EXPECT_EQ(offset, 4u);
    EXPECT_EQ(T->AddressToSymbol(TwiceAddress, name, &offset), TipOk);
    EXPECT_STREQ(name, "twice");
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(T->AddressToSymbol(0xFFFFFFF0, name, &offset), TipNoSuchSymbol);

    EXPECT_EQ(T->SymbolToAddress("_twice", &value), TipOk);
    EXPECT_EQ(value, TwiceAddress);
    EXPECT_EQ(T->SymbolToAddress("no_such_symbol", &value), TipNoSuchSymbol);

    char file[TipFileSize] = {}, function[TipNameSize] = {};
    uint16_t line = 0;
    ASSERT_EQ(T->Locate(MainAddress, file, function, &line), TipOk);
    EXPECT_NE(strcasestr(file, "dwtypes.c"), nullptr) << file;
    EXPECT_STREQ(function, "main");
    uint32_t expectedLine = 0;
    ASSERT_NE(LineOfAddress(MainAddress, expectedLine), nullptr);
    EXPECT_EQ(line, expectedLine);
    EXPECT_EQ(T->Locate(0xFFFFFFF0, file, function, &line), TipNoSuchSymbol);
    EXPECT_EQ(T->ShowSource(0xFFFFFFF0), TipNoSourcePosition);
}

TEST_F(PluginCallbacks, ShowingPositionsMarksTheRowInTheCodeView) {
    // A source line: the code window comes up in source mode on the file
    // with the line's row marked.
    uint32_t line = 0;
    const std::string file = LineOfAddress(MainAddress, line);
    ASSERT_EQ(T->ShowSource(MainAddress), TipOk);
    EXPECT_EQ(TipRequest.Code, 0u);
    EXPECT_TRUE(Requested(ReqActivateWindow));
    EXPECT_EQ(CodeView.SourceMode, 2);
    EXPECT_NE(strcasestr(CodeView.SourceFile, "dwtypes.c"), nullptr) << CodeView.SourceFile;
    ASSERT_GT(TextScreen.SelectedRow, 0);
    EXPECT_EQ(CodeView.RowTable[TextScreen.SelectedRow], line);

    // An address: disassembly with its instruction row marked and the cursor on it.
    CoreHost.Requests.clear();
    ASSERT_EQ(T->ShowAddress(TwiceAddress), TipOk);
    EXPECT_TRUE(Requested(ReqActivateWindow));
    EXPECT_EQ(CodeViewMode, 1);
    ASSERT_GT(TextScreen.SelectedRow, 0);
    EXPECT_EQ(CodeView.RowTable[TextScreen.SelectedRow], TwiceAddress);
    EXPECT_EQ(CodeView.RowKind[TextScreen.SelectedRow], RowInstruction);
    EXPECT_EQ(CodeCursorRow, TextScreen.SelectedRow);

    // Memory: the memory window is asked for.
    CoreHost.Requests.clear();
    ASSERT_EQ(T->ShowMemory(0x100), TipOk);
    EXPECT_EQ(CoreHost.Requests, std::vector<uint16_t>{ReqActivateWindow});
    EXPECT_TRUE(CoreWaitsForInput());
}

TEST_F(PluginCallbacks, BreakPointsAreSetAndCleared) {
    ASSERT_EQ(T->SetBreak(TwiceAddress), TipOk);
    EXPECT_TRUE(EnabledBreakAt(TwiceAddress));
    EXPECT_TRUE(Requested(ReqBreakWindow));
    ASSERT_EQ(T->ClearBreak(TwiceAddress), TipOk);
    EXPECT_FALSE(EnabledBreakAt(TwiceAddress));
    EXPECT_EQ(TipRequest.Code, 0u);
    EXPECT_TRUE(CoreWaitsForInput());
}

TEST_F(PluginCallbacks, StepTracesOneInstructionInDisassembly) {
    ASSERT_EQ(T->ShowSource(MainAddress), TipOk);
    ASSERT_EQ(CodeView.SourceMode, 2);
    ASSERT_EQ(T->WriteRegister(RegImagePc, TwiceAddress), TipOk);
    ASSERT_EQ(RegPc(), TwiceAddress);
    ASSERT_EQ(T->Step(), TipOk);
    // The callback returns once the step is over: the target is stopped again.
    EXPECT_EQ(TargetRunState & TargetRunning, 0);
    EXPECT_EQ(TipRequest.Code, 0u);
    EXPECT_EQ(CodeViewMode, 1);
    EXPECT_GT(RegPc(), TwiceAddress);
    EXPECT_LE(RegPc(), TwiceAddress + 4);   // one instruction
    EXPECT_TRUE(CoreWaitsForInput());
}

// The plug-in hears of each run's start and stop from the call layer, and of
// a reload from the load command; a plain load tells it nothing.
TEST_F(PluginCallbacks, RunsStopsAndReloadsAreNotified) {
    using Notes = std::vector<std::pair<uint32_t, uint16_t>>;
    EXPECT_EQ(ProbeNotes(), Notes{});
    HostTypeLine("T");
    ASSERT_TRUE(CoreWaitsForInput());
    // While told of the start the plug-in sees the target running, at the
    // stop it sees it stopped.
    EXPECT_EQ(ProbeNotes(), (Notes{{TipRunStarted, 1}, {TipRunStopped, 0}}));
    // The window side's reload: the load service with the command word LP.
    ASSERT_EQ(RunCoreService(("LP " + (work->Dir / "dwarf_classic.elf").string()).c_str(), SvcLoad), 0);
    ASSERT_TRUE(CoreWaitsForInput());
    const Notes notes = ProbeNotes();
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes.back(), std::make_pair(static_cast<uint32_t>(TipProgramLoaded), uint16_t{0}));
    HostTypeLine("L " + (work->Dir / "dwarf_classic.elf").string());
    ASSERT_TRUE(CoreWaitsForInput());
    EXPECT_EQ(ProbeNotes().size(), 3u);
}

// A plug-in that reads target memory when told of the stop reads it from
// the stopped target: the notification is not sent again from inside it.
TEST_F(PluginCallbacks, MemoryReadInTheStopNotification) {
    ProbeEntry<void (*)(uint32_t)>("TipProbeReadAtNotes")(0x100);
    HostTypeLine("T");
    ProbeEntry<void (*)(uint32_t)>("TipProbeReadAtNotes")(0);
    ASSERT_TRUE(CoreWaitsForInput());
    using Notes = std::vector<std::pair<uint32_t, uint16_t>>;
    EXPECT_EQ(ProbeNotes(), (Notes{{TipRunStarted, 1}, {TipRunStopped, 0}}));
    EXPECT_EQ(ProbeEntry<uint32_t (*)(int)>("TipProbeReadResult")(1), 0u);
    EXPECT_EQ(CoreHost.MessageBoxes.size(), 0u);
}

// A plug-in that reads or writes RAM outside the real-time window when told
// of a stop finds the target stopped: its access pauses and resumes nothing,
// the stop is reported and the target stays where it stopped.
TEST_F(PluginCallbacks, RamAccessInTheStopNotificationKeepsTheStop) {
    using Notes = std::vector<std::pair<uint32_t, uint16_t>>;
    HostTypeLine("&mode step 1000");
    ASSERT_TRUE(CoreWaitsForInput());
    ASSERT_EQ(T->SetBreak(MainAddress), TipOk);
    struct Case {
        const char* Command;
        bool AtMain;
    };
    for (const Case& c : {Case{"G", true}, Case{"T", false}}) {
        ProbeEntry<void (*)(uint32_t)>("TipProbeReadAtNotes")(0x3FF0000);
        ProbeEntry<void (*)(uint32_t)>("TipProbeWriteAtNotes")(0x3FF0010);
        const uint32_t before = RegPc();
        const size_t notesBefore = ProbeNotes().size();
        HostTypeLine(c.Command);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while ((TargetRunState & TargetRunning) && std::chrono::steady_clock::now() < deadline) HostRunCore();
        ProbeEntry<void (*)(uint32_t)>("TipProbeReadAtNotes")(0);
        ProbeEntry<void (*)(uint32_t)>("TipProbeWriteAtNotes")(0);
        ASSERT_EQ(TargetRunState & TargetRunning, 0) << c.Command << ": the stop was never seen";
        // Further turns of the core find the target where it stopped.
        for (int i = 0; i < 20; ++i) HostRunCore();
        EXPECT_EQ(TargetRunState & TargetRunning, 0) << c.Command;
        EXPECT_EQ(TargetStarted, 0u) << c.Command << ": the target was resumed";
        if (c.AtMain) {
            EXPECT_EQ(RegPc(), MainAddress) << c.Command;
        } else {
            EXPECT_GT(RegPc(), before) << c.Command;
            EXPECT_LE(RegPc(), before + 4) << c.Command;
        }
        const Notes notes = ProbeNotes();
        ASSERT_EQ(notes.size(), notesBefore + 2) << c.Command;
        EXPECT_EQ(notes[notesBefore], std::make_pair(static_cast<uint32_t>(TipRunStarted), uint16_t{1})) << c.Command;
        EXPECT_EQ(notes[notesBefore + 1], std::make_pair(static_cast<uint32_t>(TipRunStopped), uint16_t{0})) << c.Command;
        const int stopNote = static_cast<int>(notesBefore + 1);
        EXPECT_EQ(ProbeEntry<uint32_t (*)(int)>("TipProbeReadResult")(stopNote), 0u) << c.Command;
        EXPECT_EQ(ProbeEntry<uint32_t (*)(int)>("TipProbeWriteResult")(stopNote), 0u) << c.Command;
    }
}

TEST_F(PluginCallbacks, RequestsTheCoreCannotServeStayPending) {
    // Unknown codes are only cleared.
    TipRequest.Code = 77;
    EXPECT_EQ(TipWaitRequest(), 0);
    EXPECT_EQ(TipRequest.Code, 0u);
    // Without a core to take the turns the callback still answers 0 and the
    // request waits for the core's next wait.
    HostShutdown();
    EXPECT_EQ(T->ShowMemory(0x100), TipOk);
    EXPECT_EQ(TipRequest.Code, static_cast<uint32_t>(TipReqShowMemory));
    EXPECT_EQ(TipWaitRequest(), 1);
    TipRequest.Code = 0;
}

}  // namespace
