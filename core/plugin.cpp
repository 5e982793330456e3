/*
 * Loads a plug-in from a shared library beside the program, hands it a table of callbacks and
 * carries out what it asks of the debugger. Callbacks that read or write memory and registers work
 * at once, while those that move windows, run the target or change breakpoints leave a code in the
 * one shared TipRequest slot. TipWaitRequest then gives the core turns until ServeTipRequest has
 * taken the request and cleared the code. TipPlugin holds the entry points, which are stubs unless
 * a library is loaded, so a caller finds a callable function in each of them.
 */
#include "core/plugin.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "base/coroutine.h"
#include "base/guiblocks.h"
#include "base/hosthooks.h"
#include "base/runstate.h"
#include "base/strings.h"
#include "base/syslayer.h"
#include "base/textscreen.h"
#include "core/codeview.h"
#include "core/keyboard.h"
#include "proginfo/modules.h"
#include "proginfo/symbols.h"
#include "proginfo/symstore.h"
#include "target/breakpoints.h"
#include "target/calllayer.h"
#include "target/memaccess.h"
#include "target/registers.h"

// A single slot, not a queue. A non-zero Code means that a request is outstanding or being served,
// so Argument and Text have to be in place before Code is set.
TipRequestRec TipRequest;

namespace {

constexpr char DefaultLibraryName[] = "libruduzo.so";
// Both ends are valid, so index 256 is emulator register 0 and index 276 is emulator register 20.
constexpr uint32_t FirstSystemIndex = 256, LastSystemIndex = 276;
constexpr uint32_t MaxBlock = 0xFFFF;   // the counts the plug-in gets back are 16 bits

// The stubs in force while no plug-in is loaded.
int32_t StubInit(uint32_t, uint32_t, const TipCallbackTableRec*) { return -1; }
int32_t StubNoArgs() { return -1; }
int32_t StubNotify(uint32_t) { return -1; }

void ResetEntries() {
    TipPlugin.TipInit = StubInit;
    TipPlugin.TipExit = StubNoArgs;
    TipPlugin.TipGetImpLvl = StubNoArgs;
    TipPlugin.TipNtcStsChg = StubNotify;
}

// The entries go back to the stubs together with the library, since the old pointers would lead
// into unmapped code. LibraryName is kept for the next load.
void CloseLibrary() {
    if (TipPlugin.Library) dlclose(TipPlugin.Library);
    TipPlugin.Library = nullptr;
    ResetEntries();
}

// The library's path: the configured plain file name in the directory of
// the running program. Empty when either cannot be had.
std::string LibraryPath() {
    const char* name = TipPlugin.LibraryName[0] ? TipPlugin.LibraryName : DefaultLibraryName;
    // Joining a path with an absolute name would replace the directory, and ".." would leave it,
    // so only a bare name passes.
    if (std::strchr(name, '/') || std::strchr(name, '\\') || !std::strcmp(name, ".") || !std::strcmp(name, ".."))
        return {};
    std::error_code ec;
    // The link names the executable whatever the working directory is. Errors come back in ec
    // instead of as an exception.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || program.empty()) return {};
    return (program.parent_path() / name).string();
}

// Gives null for a name the library does not export; TipLoad checks all four results before it
// uses one.
template <class T>
T Entry(void* library, const char* name) {
    return reinterpret_cast<T>(dlsym(library, name));
}

bool Running() { return TargetRunningFlag != 0; }

// Runs work that touches the target under a local abort point; false when
// it was abandoned.
template <class F>
bool Guarded(F&& work) {
    // Both flags live outside the lambda because it can be entered a second time after an abort.
    // That second entry returns at once, leaving done false, so the work is never repeated.
    bool done = false, entered = false;
    PushAbortPoint();
    SetAbortPoint([&] {
        if (entered) return;   // back from an abort
        entered = true;
        work();
        done = true;
    });
    PopAbortPoint();
    return done;
}

// Leaves a request for the core and waits for it to be served.
void Request(uint32_t code, uint32_t argument) {
    // The code goes in last because it is what marks the slot as taken. The result of the wait is
    // not passed on, so a callback's TipOk means that the request was left, not that it succeeded.
    TipRequest.Argument = argument;
    TipRequest.Code = code;
    TipWaitRequest();
}

// A request that only a stopped target may make.
uint32_t RequestUnlessRunning(uint32_t code, uint32_t argument) {
    if (Running()) return TipTargetRunning;
    Request(code, argument);
    return TipOk;
}

// The row of a system register (index 256 + its emulator number), or -1.
int SystemRegisterRow(uint32_t index) {
    // Index 261, for example, looks for the row whose Number is 5. Without a row the callers still
    // reach the register and merely have no image word to update.
    for (int row = RegRowFirstSystem; row < RegisterRows; ++row)
        if (RegisterTable[row].Number == static_cast<int16_t>(index - FirstSystemIndex)) return row;
    return -1;
}

// The name of the nearest global symbol at or below the address, as stored.
bool NearestSymbol(uint32_t address, char* name, uint32_t* offset) {
    // The position counts from 1 so that 0 can mean none. The check on Value keeps the unsigned
    // subtraction from wrapping: a symbol at 0x1000 and address 0x1010 give offset 0x10. On
    // failure neither output is written.
    const uint32_t pos = SymbolIndexAt(address);
    if (!pos) return false;
    const SymbolEntry* e = SymbolByAddrIndex(pos - 1);
    if (!e || e->Value > address) return false;
    FetchName(e->Name, name, TipNameSize);
    *offset = address - e->Value;
    return true;
}

// Longer text is cut to size - 1 characters and the result is always ended by a zero byte.
void CopyText(char* out, int size, const char* text) { std::snprintf(out, static_cast<size_t>(size), "%s", text); }

// Callbacks ---------------------------------------------------------------------

uint32_t CbNone() { return TipOk; }
uint32_t CbNotSupported() { return TipNotSupported; }

uint32_t CbCapability(uint32_t, uint32_t, uint32_t* out) {
    if (out) *out = 1;
    return TipOk;
}

uint32_t CbReadMemory(uint32_t address, uint32_t count, uint16_t* countRead, uint8_t* buffer) {
    if (Running()) return TipTargetRunning;
    if (countRead) *countRead = 0;
    // The limit is tested before the count is narrowed to 16 bits, where 0x10000 would turn into 0
    // and pass for an empty read.
    if (!buffer || count > MaxBlock) return TipReadFailed;
    int result = 1;
    // A count of zero succeeds without touching the target. Both an abandoned read and a non-zero
    // result count as failure, and the count handed back then stays 0.
    if (!Guarded([&] { result = count ? ReadTargetBlock(buffer, address, static_cast<uint16_t>(count)) : 0; }) ||
        result)
        return TipReadFailed;
    if (countRead) *countRead = static_cast<uint16_t>(count);
    return TipOk;
}

// Follows the same rules as CbReadMemory, and after a successful write also asks the core to
// refresh its windows. An empty write asks for the refresh too.
uint32_t CbWriteMemory(uint32_t address, uint32_t count, const uint8_t* buffer, uint16_t* countWritten) {
    if (Running()) return TipTargetRunning;
    if (countWritten) *countWritten = 0;
    if (!buffer || count > MaxBlock) return TipWriteFailed;
    int result = 1;
    if (!Guarded([&] { result = count ? WriteTargetBlock(buffer, address, static_cast<uint16_t>(count)) : 0; }) ||
        result)
        return TipWriteFailed;
    if (countWritten) *countWritten = static_cast<uint16_t>(count);
    Request(TipReqRefresh, 0);
    return TipOk;
}

uint32_t CbReadRegister(uint32_t index, uint32_t* value) {
    if (Running()) return TipTargetRunning;
    // Indexes up to RegImagePc are answered from the register image without a call to the target;
    // system registers are read from the emulator.
    if (index <= RegImagePc) {
        if (value) *value = RegisterImage[index];
        return TipOk;
    }
    if (index < FirstSystemIndex || index > LastSystemIndex) return TipNoSuchRegister;
    uint32_t v = 0;
    int32_t result = -1;
    if (!Guarded([&] { result = TgtCheckResult(HvxCallGetReg(HvxHandle, static_cast<int32_t>(index - FirstSystemIndex), &v)); }) ||
        result)
        return TipRegisterReadFailed;
    // The image is brought into step with the value just read, for those system registers that
    // have a word in it.
    const int row = SystemRegisterRow(index);
    if (row >= 0 && RegisterTable[row].ImageWord >= 0) RegisterImage[RegisterTable[row].ImageWord] = v;
    if (value) *value = v;
    return TipOk;
}

uint32_t CbWriteRegister(uint32_t index, uint32_t value) {
    if (Running()) return TipTargetRunning;
    if (index <= RegImagePc) {
        // r0 reads as zero on the CPU: another value cannot be kept.
        if (index == 0 && value) return TipRegisterWriteFailed;
        // Only the image is changed here, unlike a system register, which is set in the emulator.
        // A new pc also moves the marked position, so it asks for the code view to be redrawn as
        // well.
        RegisterImage[index] = value;
        Request(index == RegImagePc ? TipReqRefreshCode : TipReqRefresh, 0);
        return TipOk;
    }
    if (index < FirstSystemIndex || index > LastSystemIndex) return TipNoSuchRegister;
    int32_t result = -1;
    if (!Guarded([&] { result = TgtCheckResult(HvxCallSetReg(HvxHandle, static_cast<int32_t>(index - FirstSystemIndex), value)); }) ||
        result)
        return TipRegisterWriteFailed;
    // The image follows only once the emulator has accepted the value, so a failed write leaves it
    // as it was.
    const int row = SystemRegisterRow(index);
    if (row >= 0 && RegisterTable[row].ImageWord >= 0) RegisterImage[RegisterTable[row].ImageWord] = value;
    Request(TipReqRefresh, 0);
    return TipOk;
}

uint32_t CbSymbolToAddress(const char* name, uint32_t* value) {
    uint32_t v = 0;
    if (!name || !LookupSymbolValue(name, v)) return TipNoSuchSymbol;
    if (value) *value = v;
    return TipOk;
}

uint32_t CbAddressToSymbol(uint32_t address, char* name, uint32_t* offset) {
    char stored[TipNameSize];
    uint32_t off = 0;
    if (!NearestSymbol(address, stored, &off)) return TipNoSuchSymbol;
    // One leading underscore is dropped, so "_main" becomes "main" and "__x" becomes "_x". A name
    // without one is passed on as stored.
    if (name) CopyText(name, TipNameSize, stored[0] == '_' ? stored + 1 : stored);
    if (offset) *offset = off;
    return TipOk;
}

uint32_t CbIsRunning(uint16_t* out) {
    if (out) *out = Running() ? 1 : 0;
    return TipOk;
}

uint32_t CbShowSource(uint32_t address) {
    uint32_t line = 0;
    const char* file = SourceLineOfAddress(address, line);
    if (!file) return TipNoSourcePosition;
    // The file name travels in Text and the line in Argument. Text is filled first because the
    // core may serve the request before Request returns.
    CopyText(TipRequest.Text, TipFileSize, file);
    Request(TipReqShowLine, line);
    return TipOk;
}

uint32_t CbShowAddress(uint32_t address) { return RequestUnlessRunning(TipReqShowAddress, address); }

uint32_t CbShowMemory(uint32_t address) { return RequestUnlessRunning(TipReqShowMemory, address); }

// Fails only when the address has no source line. The function name is optional: it comes back
// empty when the nearest symbol is missing or does not begin with an underscore, whereas
// CbAddressToSymbol would return such a symbol unchanged.
uint32_t CbLocate(uint32_t address, char* file, char* function, uint16_t* line) {
    uint32_t n = 0;
    const char* found = LineOfAddress(address, n);
    if (!found) return TipNoSuchSymbol;
    if (file) CopyText(file, TipFileSize, found);
    if (line) *line = static_cast<uint16_t>(n);
    char stored[TipNameSize];
    uint32_t offset = 0;
    const bool named = NearestSymbol(address, stored, &offset) && stored[0] == '_';
    if (function) CopyText(function, TipNameSize, named ? stored + 1 : "");
    return TipOk;
}

uint32_t CbGo() { return RequestUnlessRunning(TipReqGo, 0); }

uint32_t CbStep() { return RequestUnlessRunning(TipReqStep, 0); }

// Has no check for a running target, since that is the very state it is meant to end.
uint32_t CbBreak() {
    Request(TipReqBreak, 0);
    return TipOk;
}

uint32_t CbState(uint16_t* out) {
    if (out) *out = 0;
    return TipOk;
}

uint32_t CbSetBreak(uint32_t address) { return RequestUnlessRunning(TipReqSetBreak, address); }

uint32_t CbClearBreak(uint32_t address) { return RequestUnlessRunning(TipReqClearBreak, address); }

constexpr TipCallbackTableRec MakeCallbackTable() {
    TipCallbackTableRec t{};
    t.None0 = t.None1 = t.None21 = CbNone;
    t.Capability = CbCapability;
    t.ReadMemory = CbReadMemory;
    t.WriteMemory = CbWriteMemory;
    t.ReadRegister = CbReadRegister;
    t.WriteRegister = CbWriteRegister;
    t.SymbolToAddress = CbSymbolToAddress;
    t.AddressToSymbol = CbAddressToSymbol;
    t.IsRunning = CbIsRunning;
    t.ShowSource = CbShowSource;
    t.ShowAddress = CbShowAddress;
    t.ShowMemory = CbShowMemory;
    t.Locate = CbLocate;
    t.Go = CbGo;
    t.Step = CbStep;
    t.Break = CbBreak;
    t.NotSupported17 = CbNotSupported;
    t.State = CbState;
    t.SetBreak = CbSetBreak;
    t.ClearBreak = CbClearBreak;
    // Filling the whole array means that a plug-in calling one of these entries gets a refusal
    // instead of jumping through a null pointer.
    for (auto& e : t.NotSupported) e = CbNotSupported;
    return t;
}

// Serving in the core ---------------------------------------------------------

void ActivateWindow(uint32_t kind, uint32_t arg1) {
    GuiRequest.Code = ReqActivateWindow;
    GuiRequest.Arg0 = kind;
    GuiRequest.Arg1 = arg1;
    GuiRequest.Arg2 = 0;
    YieldToGui();
}

int FirstCodeRow() { return 1; }
// The end is exclusive. It is at least 2, so row 1 is looked at even when LastCodeRow is 0, and
// the upper limit keeps the row searches inside the tables.
int EndCodeRow() { return std::max<int>(FirstCodeRow() + 1, std::min<int>(TextScreen.LastCodeRow, CodeViewRowsMax)); }

// The code-view row that shows the source line (source mode) or the
// instruction at the address (disassembly); 0 none.
int SourceRowOf(uint32_t line) {
    for (int row = FirstCodeRow(); row < EndCodeRow(); ++row)
        if (CodeView.RowTable[row] == line) return row;
    return 0;
}

// The row kind is tested as well as the address, so a row that is not an instruction never
// matches.
int InstructionRowOf(uint32_t address) {
    for (int row = FirstCodeRow(); row < EndCodeRow(); ++row)
        if (CodeView.RowKind[row] == RowInstruction && CodeView.RowTable[row] == address) return row;
    return 0;
}

void ServeShowLine(const char* file, uint32_t line) {
    ActivateWindow(KindCode, 0);
    UnmarkSelectedRow();
    const bool sameFile = CodeView.SourceMode == CodeViewSource && StrICmp(CodeView.SourceFile, file) == 0;
    int row = sameFile ? SourceRowOf(line) : 0;
    if (!row) {
        const uint32_t third = static_cast<uint32_t>(EndCodeRow() - FirstCodeRow()) / 3;
        ShowSourceFile(file, line > third ? line - third : 1);
        // The mode is tested again after the call: if the view is not showing source, row stays 0
        // and nothing is marked.
        if (CodeView.SourceMode == CodeViewSource) row = SourceRowOf(line);
    }
    if (row) MarkPcRow(row, AttrSelected);
}

void ServeShowAddress(uint32_t address) {
    ActivateWindow(KindCode, 0);
    UnmarkSelectedRow();
    // In source mode the table holds line numbers, so the search is skipped and the view is
    // switched to disassembly at the address.
    int row = CodeView.SourceMode == CodeViewSource ? 0 : InstructionRowOf(address);
    if (!row) {
        ShowDisassemblyAt(address);
        row = InstructionRowOf(address);
    }
    if (!row) return;
    MarkPcRow(row, AttrSelected);
    CodeCursorRow = static_cast<uint16_t>(row);
}

void ServeBreakPoint(bool add, uint32_t address) {
    if (add)
        AddBreakPoint(address, 1, 0);
    else
        RemoveBreakPoint(address);
    GuiRequest.Code = ReqBreakWindow;
    GuiRequest.Arg0 = 1;
    YieldToGui();
    RedrawCodeView();
}

}  // namespace

const TipCallbackTableRec TipCallbackTable = MakeCallbackTable();

// The values follow the member order of the record. The empty name at the end makes LibraryPath
// use the default one.
TipPluginRec TipPlugin = {StubInit, StubNoArgs, StubNoArgs, StubNotify, nullptr, {}};

// Drops the library without calling the plug-in's TipExit, which TipUnload does, and discards any
// request still in the slot.
void ResetTipPlugin() {
    CloseLibrary();
    TipRequest = TipRequestRec{};
}

// Returns 0 when the plug-in is ready and -1 otherwise. Any earlier plug-in is unloaded first, so
// after a failure the stubs are in force, not the previous library.
int32_t TipLoad(uint32_t instance, uint32_t reserved) {
    TipUnload();
    const std::string path = LibraryPath();
    if (path.empty() || !std::filesystem::is_regular_file(path)) return -1;
    // Binding everything now makes an unresolved function fail here instead of at its first call,
    // and the plug-in's own symbols stay out of the global scope.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) return -1;
    auto init = Entry<decltype(TipPlugin.TipInit)>(library, "TipInit");
    auto exit = Entry<decltype(TipPlugin.TipExit)>(library, "TipExit");
    auto level = Entry<decltype(TipPlugin.TipGetImpLvl)>(library, "TipGetImpLvl");
    auto notify = Entry<decltype(TipPlugin.TipNtcStsChg)>(library, "TipNtcStsChg");
    if (!init || !exit || !level || !notify) {
        dlclose(library);
        return -1;
    }
    // The record is filled in before init runs, so the plug-in already counts as loaded if its
    // initialisation calls back. A non-zero result undoes all of it, without a call to TipExit.
    TipPlugin.Library = library;
    TipPlugin.TipInit = init;
    TipPlugin.TipExit = exit;
    TipPlugin.TipGetImpLvl = level;
    TipPlugin.TipNtcStsChg = notify;
    if (init(instance, reserved, &TipCallbackTable) != 0) {
        CloseLibrary();
        return -1;
    }
    return 0;
}

void TipUnload() {
    if (!TipPlugin.Library) return;
    // Has to run before the library is closed, while its code is still mapped.
    TipPlugin.TipExit();
    CloseLibrary();
}

int32_t TipNotify(uint32_t code) {
    // With nothing loaded a notification counts as accepted and gives 0, not the -1 of the stub.
    if (!TipPlugin.Library) return 0;
    // A notification caused by the plug-in's own callback during one is
    // refused: the plug-in hears of each change once, never recursively.
    static bool notifying = false;
    if (notifying) return 0;
    notifying = true;
    EnterMainStack();
    const int32_t result = TipPlugin.TipNtcStsChg(code);
    LeaveMainStack();
    notifying = false;
    return result;
}

// Returns 1 while the request is still outstanding and 0 once it is done.
int TipWaitRequest() {
    // On the core's own stack (a callback made during a notification) the
    // core cannot take a turn: the request waits for the core's next wait.
    if (CurrentStack == StackCore) return TipRequest.Code ? 1 : 0;
    // The number of turns is limited, so a core that never gets to the request cannot hold the
    // plug-in forever. The code stays non-zero during serving, so the wait lasts until the work is
    // finished, not merely begun.
    for (int i = 0; i < TipWaitMessages && TipRequest.Code; ++i) {
        if (HostHooks.CodeWindowTimer)
            HostHooks.CodeWindowTimer();
        else
            ResumeCore();
        // Without a started core nobody would clear the code, and further turns would be
        // pointless.
        if (!CoreStarted()) break;
    }
    return TipRequest.Code ? 1 : 0;
}

void ServeTipRequest() {
    const uint32_t code = TipRequest.Code;
    // Serving can yield to the GUI, and a call arriving meanwhile must not start the same request
    // again.
    if (code == TipReqNone || code == TipReqServing) return;
    TipRequest.Code = TipReqServing;
    // A request abandoned half-way (a stop or an error unwinds the core to
    // its main loop) is done with too.
    struct ServingScope {
        ~ServingScope() {
            if (TipRequest.Code == TipReqServing) TipRequest.Code = TipReqNone;
        }
    } serving;
    // Argument and text are copied before the first yield, because a callback made during it could
    // write to the shared slot.
    const uint32_t argument = TipRequest.Argument;
    char file[TipFileSize];
    CopyText(file, TipFileSize, TipRequest.Text);
    switch (code) {
    case TipReqShowLine:
        ServeShowLine(file, argument);
        break;
    case TipReqShowAddress:
        ServeShowAddress(argument);
        break;
    case TipReqShowMemory:
        ActivateWindow(KindMemory, argument);
        break;
    case TipReqGo:
        HotKeyRun(HotKeyGo);
        break;
    case TipReqStep:
        // The view leaves source mode before the trace key is run, so the step is made from the
        // disassembly.
        if (CodeView.SourceMode == CodeViewSource) SwitchCodeViewMode(CodeViewDisasm, 0);
        HotKeyRun(HotKeyTrace);
        break;
    case TipReqBreak:
        // Only raises a flag; the stop itself happens where the flag is looked at.
        PendingEscape = 1;
        break;
    case TipReqSetBreak:
    case TipReqClearBreak:
        ServeBreakPoint(code == TipReqSetBreak, argument);
        break;
    case TipReqRefresh:
        RequestWindowRefresh();
        break;
    case TipReqRefreshCode:
        RedrawCodeView();
        RequestWindowRefresh();
        break;
    default:
        break;   // unknown codes are only cleared
    }
    // This is what ends the loop in TipWaitRequest. After a normal finish the scope's destructor
    // finds nothing left to clear.
    TipRequest.Code = TipReqNone;
}
