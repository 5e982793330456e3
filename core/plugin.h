// The tool-integration plug-in: an optional shared library that lets another
// tool drive the debugger. The program loads it at start-up when it is
// present, hands it the callback table below, tells it about state changes
// and unloads it at the end.
//
// The library is looked for only in the program's own directory (the
// directory of the running executable), never in the current directory, on
// the library search path or under a name that input supplies: loading it
// runs its code with the debugger's rights. On Linux the file is
// "libruduzo.so". TipLoad resolves four entries by name:
//
//     int32_t TipInit(uint32_t instance, uint32_t reserved, const TipCallbackTableRec* table);
//     int32_t TipExit();
//     int32_t TipGetImpLvl();             resolved, never called
//     int32_t TipNtcStsChg(uint32_t code);
//
// A callback runs on the user-interface side while the core waits. Work that
// must happen inside the core (showing a position, running, break points,
// refreshing windows) is left in TipRequest, and the callback gives the core
// turns through the code window's timer until the core served it
// (ServeTipRequest, from the core's wait for input).
#pragma once
#include <cstdint>

// Result codes of the callbacks.
enum TipResult : uint32_t {
    TipOk = 0,
    TipWriteFailed = 0x200,
    TipReadFailed = 0x201,
    TipNoSuchRegister = 0x300,
    TipRegisterReadFailed = 0x301,
    TipRegisterWriteFailed = 0x302,
    TipTargetRunning = 0x402,
    TipNoSourcePosition = 0x500,
    TipNoSuchSymbol = 0x501,
    TipNotSupported = 0x1000,
};

// Notification codes of TipNtcStsChg.
enum TipNotification : uint32_t { TipRunStarted = 4, TipProgramLoaded = 0x50, TipRunStopped = 0x68 };

// Sizes of the buffers the plug-in passes for texts that the callbacks store.
constexpr int TipNameSize = 256;   // symbol and function names (entries 8, 13)
constexpr int TipFileSize = 260;   // file names (entry 13)

// The callback table, 43 entries in this order.
using TipNoArgsFn = uint32_t (*)();
struct TipCallbackTableRec {
    TipNoArgsFn None0, None1;
    uint32_t (*Capability)(uint32_t, uint32_t, uint32_t* out);
    uint32_t (*ReadMemory)(uint32_t address, uint32_t count, uint16_t* countRead, uint8_t* buffer);
    uint32_t (*WriteMemory)(uint32_t address, uint32_t count, const uint8_t* buffer, uint16_t* countWritten);
    uint32_t (*ReadRegister)(uint32_t index, uint32_t* value);
    uint32_t (*WriteRegister)(uint32_t index, uint32_t value);
    uint32_t (*SymbolToAddress)(const char* name, uint32_t* value);
    uint32_t (*AddressToSymbol)(uint32_t address, char* name, uint32_t* offset);
    uint32_t (*IsRunning)(uint16_t* out);
    uint32_t (*ShowSource)(uint32_t address);
    uint32_t (*ShowAddress)(uint32_t address);
    uint32_t (*ShowMemory)(uint32_t address);
    uint32_t (*Locate)(uint32_t address, char* file, char* function, uint16_t* line);
    TipNoArgsFn Go, Step, Break;
    TipNoArgsFn NotSupported17;
    uint32_t (*State)(uint16_t* out);
    uint32_t (*SetBreak)(uint32_t address);
    uint32_t (*ClearBreak)(uint32_t address);
    TipNoArgsFn None21;
    TipNoArgsFn NotSupported[21];   // entries 22 to 42
};
constexpr int TipCallbackEntries = 43;
static_assert(sizeof(TipCallbackTableRec) == TipCallbackEntries * sizeof(void*),
              "the callback table is 43 pointers without padding");
extern const TipCallbackTableRec TipCallbackTable;

// Request codes a callback leaves for the core.
enum TipRequestCode : uint32_t {
    TipReqNone = 0, TipReqShowLine = 1, TipReqShowAddress = 2, TipReqShowMemory = 3, TipReqGo = 4,
    TipReqStep = 5, TipReqBreak = 6, TipReqSetBreak = 7, TipReqClearBreak = 8, TipReqRefresh = 9,
    TipReqRefreshCode = 10, TipReqServing = 255,
};

// The request a callback hands to the core.
struct TipRequestRec {
    uint32_t Code;             // TipRequestCode
    uint32_t Argument;         // address, or the line of request 1
    char Text[TipFileSize];    // the file of request 1
};
extern TipRequestRec TipRequest;

// Timer messages a callback sends at most while it waits for its request.
constexpr int TipWaitMessages = 1000;

// The plug-in entries (each the stub, returning -1, while nothing is
// loaded), the library handle and the host's part.
struct TipPluginRec {
    int32_t (*TipInit)(uint32_t instance, uint32_t reserved, const TipCallbackTableRec* table);
    int32_t (*TipExit)();
    int32_t (*TipGetImpLvl)();
    int32_t (*TipNtcStsChg)(uint32_t code);
    void* Library;             // dlopen handle, null while nothing is loaded
    // The file name of the library in the program's directory. A plain name
    // only: one holding a directory separator is refused.
    char LibraryName[64];
};
extern TipPluginRec TipPlugin;

// Loads the plug-in from the program's directory and calls its TipInit.
// Returns 0 when a plug-in is kept, -1 when none is loaded.
int32_t TipLoad(uint32_t instance, uint32_t reserved);
// Calls TipExit, frees the library and resets the entries.
void TipUnload();
// Tells the plug-in about a state change (TipNotification) on the
// user-interface stack; 0 without a plug-in.
int32_t TipNotify(uint32_t code);
// Gives the core turns until the stored request was served: 0 served, 1 not
// served after TipWaitMessages timer messages (the request stays pending).
int TipWaitRequest();
// The core's side: serves the pending request (from the wait for input).
void ServeTipRequest();
// Puts the entries back to the stubs and clears the request (tests and unload).
void ResetTipPlugin();
