/*
 * Returns the engine's global state to its start-up values by walking a table of reset procedures,
 * after any suspended core has been shut down. Each engine row pairs the names of some records
 * with the procedure that restores them; the walk calls the procedures and never looks at the
 * names. A second table names the records that survive, with the reason, and takes no part in the
 * reset. HostReset runs the walk first and only then applies its own settings, since rows here
 * reset records that it fills. Where a name list continues in a second literal, the first must end
 * in a blank, or two names fuse into one.
 */
#include "hostlib/coreglobals.h"

#include "base/coroutine.h"
#include "base/output.h"
#include "base/report.h"
#include "base/syslayer.h"
#include "base/textscreen.h"
#include "core/argparse.h"
#include "core/codesearch.h"
#include "core/codeview.h"
#include "core/definitions.h"
#include "core/enginehooks.h"
#include "core/guiprotocol.h"
#include "core/interpreter.h"
#include "core/keyboard.h"
#include "core/lineeditor.h"
#include "core/macrocall.h"
#include "core/macrolang.h"
#include "core/plugin.h"
#include "core/redirection.h"
#include "core/startup.h"
#include "core/statefile.h"
#include "iodef/iodefdb.h"
#include "iodef/iodetail.h"
#include "iodef/iolanguage.h"
#include "iodef/iopools.h"
#include "iodef/iopreproc.h"
#include "iodef/iotree.h"
#include "proginfo/callframes.h"
#include "proginfo/coffloader.h"
#include "proginfo/dwarf1.h"
#include "proginfo/dwarf2.h"
#include "proginfo/elfloader.h"
#include "proginfo/evaluator.h"
#include "proginfo/loader.h"
#include "proginfo/modules.h"
#include "proginfo/scopes.h"
#include "proginfo/sourcefiles.h"
#include "proginfo/symbols.h"
#include "proginfo/symstore.h"
#include "proginfo/types.h"
#include "proginfo/valuedisplay.h"
#include "proginfo/varlists.h"
#include "proginfo/watches.h"
#include "target/assembler.h"
#include "target/breakpoints.h"
#include "target/calllayer.h"
#include "target/codelisting.h"
#include "target/disassembler.h"
#include "target/envsettings.h"
#include "target/execcommands.h"
#include "target/flashareas.h"
#include "target/flashbuffer.h"
#include "target/flashprog.h"
#include "target/hwsettings.h"
#include "target/memaccess.h"
#include "target/memcommands.h"
#include "target/memdump.h"
#include "target/memimages.h"
#include "target/optionitems.h"
#include "target/progress.h"
#include "target/registers.h"
#include "target/runcontrol.h"
#include "target/stopwatchdog.h"
#include "target/syscalls.h"
#include "target/targetinit.h"
#include "target/tracedisplay.h"
#include "target/tracesettings.h"
#include "target/unwinder.h"
#include "target/valuetext.h"

// In order: a reset that touches a record of another unit comes before that
// unit's own row (the macro store sets an interpreter and an output field;
// the flash buffer empties the flash areas), so every record ends as its
// own row leaves it. The symbol store goes last: the units before it may
// still look at their pages while they reset.
const EngineResetRow EngineResets[] = {
    {"EngineHooks", InstallEngineHooks},
    {"CoreActive MainLoopReached SwitchStacksOutsideCore CurrentStack AbortContext SavedAbortContext "
     "AbortPointPushed", ResetCoroutineState},
    {"GuiInputEvent GuiRequest GuiCommandBuffer TypeAheadText StartupCommandBuffer WindowsCreated ServiceCalls "
     "ServiceValueWord", ResetGuiProtocolState},
    {"MessageBuffer StatusWord SuppressBeep HotKeyRunning ExitRequested CommandRunState LanguageFlag",
     ResetReportState},
    {"ArgParseState", ResetArgParseState},
    {"KeyFiles KeyState FunctionKeyStrings StopRepeatedStepping KeyActionCalls", ResetKeyboardState},
    {"CommandHistory LineEditor SymbolWalkPosition", ResetLineEditorState},
    {"CodeFocus CodeViewMode CodeCursorRow CodeView CodeWindowTitle", ResetCodeViewMode},
    {"CodeSearch", ResetCodeSearch},
    {"DefinitionTable PendingDefinition BuiltinDefinitions", ReleaseMacroStore},
    {"InterpreterState", ResetMacroLanguage},
    {"CurrentMacroFrame", ResetMacroCalls},
    {"OutputState PagePauseWaiting", ResetOutputState},
    {"RedirectBuffer RedirectFile", ResetRedirection},
    {"BeepCount MemoReadOnly CoreWords", ResetSysLayerState},
    {"HangWatch", ResetStopWatchdog},
    {"CommandLine CommandArgs DispatcherBuffer InterpreterLine", ResetInterpreterLine},
    {"StartupSettings", ResetStartupSettings},
    {"StateFile", ResetStateFile},
    {"TextScreen DirtyRects Scrollback ScrollbackEditMark", ResetTextScreen},
    {"TipRequest TipPlugin", ResetTipPlugin},
    {"FlashBuffer", ResetFlashBuffer},
    {"FlashAreaTable FlashSectorLayouts FlashTableSent", ResetFlashAreas},
    {"SysCallState", ResetSysCalls},
    {"LastDumpState", ResetLastDump},
    {"AccessibleRangeMap TargetConfig TargetCaps ConfigFilePath ProjectBase", ResetTargetConfig},
    {"EnvSettings", ResetEnvSettings},
    {"HistoryRecord TraceDisplay", ResetTraceDisplay},
    {"AssemblerState", ResetAssembler},
    {"HvxErrorText EmulatorCommandBuffer TargetLostFlag TargetStarted StopHasCause SourceStepState "
     "TargetRunningFlag SysCallEntry TraceCache RunningTargetPc RunningTargetPcKnown StopCause", ResetCallLayer},
    {"AbpSettingsState EventSettingsState EventPointSettingsState HardwareSettings", ResetHardwareSettings},
    {"BreakPointTable BreakHitNumber BreakAddressMask BreakPointSaveHandle PendingBreakCommand", ResetBreakPoints},
    {"TargetLittleEndian MemCommandState", ResetMemCommands},
    {"CpuOptionWord DisasmState DisasmListAddress", ResetDisassembler},
    {"RegisterImage RegisterShadow RegWindowOptions RegWindowGroupLines", ResetRegisters},
    {"TargetRunState RunKind GoMode StopRequested HistoryRebuildFlag PendingEscape RunControl", ResetRunControl},
    {"FlashAbortFlag FlashDeviceFileMessage", ResetFlashProg},
    {"ExecState", ResetExecState},
    {"CodeListing", ResetCodeListing},
    {"TraceSettingsState", ResetTraceSettings},
    {"MemImage", ResetMemImage},
    {"AsciiCellState", ResetAsciiCell},
    {"OptionParse OptionDialogServices", ResetOptionItems},
    {"Progress ProgressFlashSync", ResetProgress},
    {"Unwinder BacktraceLineArray StackWindowOptions FrameScopeSkip", ResetUnwinderState},
    {"AccessErrorCode TargetByteCache LastAccessInFlash FlashRouter", ResetMemAccess},
    {"LoaderState ObjectReader UnwrittenSections", ResetLoaderState},
    {"Dwarf1Reader", ResetDwarf1Reader},
    {"Dwarf2Reader", ResetDwarf2Reader},
    {"CallFrames", ResetCallFrames},
    {"ElfHeader ElfSections ProgramCodeSections SegmentMap RomCopySymbols ElfDebugReaders", ResetElfLoader},
    {"CoffLoader", ResetCoffLoader},
    {"Evaluator LineRefFile", ResetEvaluator},
    {"VarLists LocalWindowOptions InspectExpressionText", ResetVarLists},
    {"TypeVariant", ResetTypeVariant},
    {"ValueFetch ValueDisplay", ResetValueDisplay},
    {"WatchTable", ResetWatchTable},
    {"SourceFiles", ResetSourceFileState},
    {"ScopeTable ProgramCodeRange ArgumentPlace ScopeArgumentMode LocalFrameBase LocalFrameRegisters FrameScopePc FrameScopeEntrySp FrameScopeRegisters FrameScopeCallSp ScopeTypeSize",
     ResetScopeState},
    {"SymbolTable SymbolCaseSensitive PlainCNames SymbolSavedCode SymbolRefText", ResetSymbolState},
    {"ModuleTable DefaultSourceName DefaultSourceModule LineLookup LineFileName AddressOfLineRecord "
     "AddressOfLineSecond", ResetModules},
    {"IoWindowSettings SelectedIORegister IoViewState IoViewHooks", ResetIoTreeState},
    {"IoDefState", ResetIoDefState},
    {"IoInfo", ResetIoInfo},
    {"IoDefDatabase", ResetIoDefDatabase},
    {"Preproc", ResetPreprocessor},
    {"IoDefPools IoDefNodeHigh", ResetIoDefPools},
    {"StoreBlockLimit SymbolStore ListLineBuffers StoreTenants", ResetSymbolStore},
};
// The header declares the array without a bound, so other units can neither apply sizeof to it nor
// loop over it by range; they need this count. It has to stand after the initialiser, where the
// bound is known, and it follows by itself when a row is added or removed.
const size_t EngineResetCount = sizeof EngineResets / sizeof EngineResets[0];

// Nothing here acts on these rows: a record is kept because no reset procedure touches it, so
// clearing one in a unit's reset would make its row untrue. HostStartCore relies on this for
// HvxHandle: after HostReset it tests the handle for nonzero to decide whether the connection is
// an old one that HvxCallInit must initialise. HostReset likewise reads Echo, NoMemo, ConfigFile
// and its callbacks out of CoreHost after the engine's reset, and carries them into the emptied
// record; they would be lost if a row cleared it earlier.
const KeptRecordRow KeptRecords[] = {
    {"HostHooks HostRequestHandlers CoreHost",
     "the host's own: HostReset (or the windowed host) installs them after the engine's reset"},
    {"HvxHandle HvxVersionText",
     "the connection to the emulator unit, which a host keeps open from one core to the next"},
    {"FlashDeviceDirectory",
     "the host's setting of where the flash device files lie, made before it starts a core (as CoreHost's "
     "configuration file)"},
    {"UiSideContext CoreSideContext",
     "the saved machine contexts of the two stacks, written by every switch before they are read"},
    {"CoreEndedUnexpectedly",
     "the process's record that a core ended by an uncaught exception, read for the exit status when it ends"},
    {"ErrorReports RequestedExitStatus",
     "the session's record of errors reported and of the status EXIT gave, read for the exit status when the "
     "program ends"},
};
// Whole array size divided by the size of one row. With 8-byte pointers a row of two pointers
// takes 16 bytes, so the six rows above give 96 / 16 = 6; the comma after the last row adds no
// element.
const size_t KeptRecordCount = sizeof KeptRecords / sizeof KeptRecords[0];

// The host's hooks are not touched, so during the shutdown and the resets the ones installed
// earlier are still in force; HostReset replaces them afterwards. Whatever a caller sets in a
// record named by a row must be set after this returns: HostReset assigns the 80-column widths in
// GuiInputEvent and the configuration path only then, because the GUI protocol and target
// configuration rows cover them. HostStartFunction does not come through here; it calls
// ShutdownCore alone, which is how globals prepared by a test survive until its function runs.
void ResetCoreGlobals() {
    // Has to precede the rows: code still on the suspended core's stack may use the engine's
    // records while it is unwound, and the second row already resets CurrentStack and
    // AbortContext. Done later, the unwinding could also leave changes in records that had just
    // been restored.
    ShutdownCore();
    // Strictly from first row to last, so where two procedures write the same field the later one
    // decides its final value. ReleaseMacroStore, for example, runs before ResetMacroLanguage and
    // ResetOutputState; moved below them, it would leave its own values in the interpreter and
    // output fields it sets. The procedures return nothing, so the walk has no result to check and
    // does not stop early on one. The pointer is called without a test for null, so every row must
    // name a procedure.
    for (const EngineResetRow& row : EngineResets) row.Reset();
}
