// Putting the engine back to its start-up state between two cores of one
// process (the tests start many; a host restarts one after a fatal error).
//
// Every unit of the engine that keeps state names it in one row of
// EngineResets: the records (as its header declares them) and the one
// procedure that restores all of them as they were at start-up.
// ResetCoreGlobals walks the rows in order. A record that outlives a reset
// on purpose is in KeptRecords with the reason. A test reads the engine's
// headers and fails when a header declares a record that neither list
// names, so a new global record cannot be added without its reset.
#pragma once
#include <cstddef>

struct EngineResetRow {
    const char* Records;   // blank-separated names of the records restored
    void (*Reset)();
};
extern const EngineResetRow EngineResets[];
extern const size_t EngineResetCount;

struct KeptRecordRow {
    const char* Records;   // blank-separated names
    const char* Reason;
};
extern const KeptRecordRow KeptRecords[];
extern const size_t KeptRecordCount;

// Shuts down a core that is still suspended and runs every row's reset. The
// host's hooks (HostHooks) and its connection to the unit stay as they are.
void ResetCoreGlobals();
