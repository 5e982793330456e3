// The engine's procedures behind the hooks of the services below it
// (EngineHooks, base/hosthooks.h).
#pragma once

// Fills EngineHooks with the engine's procedures; done before a core starts
// and by every reset of the engine's state.
void InstallEngineHooks();
