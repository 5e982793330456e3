/*
 * Defines the shared CoreHooks record, zeroed at first so that its entries start as null pointers,
 * and fills the engine's hooks by calling the units' own Install procedures one after another.
 */
#include "core/corehooks.h"

#include "core/codeview.h"
#include "proginfo/symbolcompletion.h"
#include "proginfo/varlists.h"
#include "proginfo/watches.h"
#include "target/execcommands.h"
#include "target/hwsettings.h"
#include "target/targetinit.h"
#include "target/tracedisplay.h"
#include "target/unwinder.h"

CoreHooksRec CoreHooks = {};

void InstallEngineHooks() {
    InstallCodeViewHooks();
    InstallTargetInitHooks();
    InstallExecCommandHooks();
    InstallHwSettingsHooks();
    InstallTraceDisplayHooks();
    InstallUnwinderHooks();
    InstallVarListHooks();
    InstallWatchHooks();
    InstallSymbolCompletionHooks();
}
