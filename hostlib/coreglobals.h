// Putting the engine back to its start-up state between two cores of one
// process (the tests start many; a host restarts one after a fatal error).
#pragma once

// Shuts down a core that is still suspended and puts the engine's global
// state back as at start-up, through each unit's own reset procedure. The host's hooks
// (HostHooks) are the host's and stay as they are.
void ResetCoreGlobals();
