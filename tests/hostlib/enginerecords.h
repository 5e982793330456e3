// Every record the engine's reset rows name (hostlib/coreglobals.cpp), for the
// test that images them all before a busy session and compares each after
// the reset. The test fails when a row names a record this list lacks.
#pragma once

#include "base/coroutine.h"
#include "base/hosthooks.h"
#include "base/output.h"
#include "base/report.h"
#include "base/syslayer.h"
#include "base/textscreen.h"
#include "core/argparse.h"
#include "core/codesearch.h"
#include "core/codeview.h"
#include "core/definitions.h"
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

// clang-format off
#define ENGINE_RECORDS(X) \
    X(EngineHooks) X(CoreActive) X(MainLoopReached) X(SwitchStacksOutsideCore) X(CurrentStack) X(AbortContext) \
    X(SavedAbortContext) X(AbortPointPushed) X(GuiInputEvent) X(GuiRequest) X(GuiCommandBuffer) X(TypeAheadText) \
    X(StartupCommandBuffer) X(WindowsCreated) X(ServiceCalls) X(ServiceValueWord) X(MessageBuffer) X(StatusWord) \
    X(SuppressBeep) X(HotKeyRunning) X(ExitRequested) X(CommandRunState) X(LanguageFlag) X(ArgParseState) \
    X(KeyFiles) X(KeyState) X(FunctionKeyStrings) X(StopRepeatedStepping) X(KeyActionCalls) X(CommandHistory) \
    X(LineEditor) X(SymbolWalkPosition) X(CodeFocus) X(CodeViewMode) X(CodeCursorRow) X(CodeView) X(CodeWindowTitle) X(CodeSearch) \
    X(DefinitionTable) X(PendingDefinition) X(BuiltinDefinitions) X(InterpreterState) X(CurrentMacroFrame) \
    X(OutputState) X(PagePauseWaiting) X(RedirectBuffer) X(RedirectFile) X(BeepCount) X(MemoReadOnly) X(CoreWords) X(HangWatch) X(CommandLine) \
    X(CommandArgs) X(DispatcherBuffer) X(InterpreterLine) X(StartupSettings) X(StateFile) X(TextScreen) \
    X(DirtyRects) X(Scrollback) X(ScrollbackEditMark) X(TipRequest) X(TipPlugin) X(FlashBuffer) \
    X(FlashAreaTable) X(FlashSectorLayouts) X(FlashTableSent) X(SysCallState) X(LastDumpState) \
    X(AccessibleRangeMap) X(TargetConfig) X(TargetCaps) X(ConfigFilePath) X(ProjectBase) X(EnvSettings) \
    X(HistoryRecord) X(TraceDisplay) X(AssemblerState) X(HvxErrorText) X(EmulatorCommandBuffer) \
    X(TargetLostFlag) X(TargetStarted) X(StopHasCause) X(StopCause) X(SourceStepState) X(TargetRunningFlag) X(SysCallEntry) \
    X(TraceCache) X(RunningTargetPc) X(RunningTargetPcKnown) X(AbpSettingsState) X(EventSettingsState) \
    X(EventPointSettingsState) X(HardwareSettings) X(BreakPointTable) X(BreakHitNumber) X(BreakAddressMask) \
    X(BreakPointSaveHandle) X(PendingBreakCommand) X(TargetLittleEndian) X(MemCommandState) X(CpuOptionWord) \
    X(DisasmState) X(DisasmListAddress) X(RegisterImage) X(RegisterShadow) X(RegWindowOptions) \
    X(RegWindowGroupLines) X(TargetRunState) X(RunKind) X(GoMode) X(StopRequested) X(HistoryRebuildFlag) \
    X(PendingEscape) X(RunControl) X(FlashAbortFlag) X(FlashDeviceFileMessage) X(ExecState) X(CodeListing) \
    X(TraceSettingsState) X(MemImage) X(AsciiCellState) X(OptionParse) X(OptionDialogServices) X(Progress) \
    X(ProgressFlashSync) X(Unwinder) X(BacktraceLineArray) X(StackWindowOptions) X(FrameScopeSkip) \
    X(AccessErrorCode) X(TargetByteCache) X(LastAccessInFlash) X(FlashRouter) X(LoaderState) X(ObjectReader) X(UnwrittenSections) \
    X(Dwarf1Reader) X(Dwarf2Reader) X(CallFrames) X(ElfHeader) X(ElfSections) X(ProgramCodeSections) X(SegmentMap) X(RomCopySymbols) \
    X(ElfDebugReaders) X(CoffLoader) X(Evaluator) X(LineRefFile) X(VarLists) X(LocalWindowOptions) \
    X(InspectExpressionText) X(TypeVariant) X(ValueFetch) X(ValueDisplay) X(WatchTable) X(SourceFiles) \
    X(ScopeTable) X(ProgramCodeRange) X(ArgumentPlace) X(ScopeArgumentMode) X(LocalFrameBase) \
    X(LocalFrameRegisters) X(FrameScopePc) X(FrameScopeEntrySp) X(FrameScopeRegisters) X(FrameScopeCallSp) X(ScopeTypeSize) X(SymbolTable) X(SymbolCaseSensitive) X(PlainCNames) \
    X(SymbolSavedCode) X(SymbolRefText) X(ModuleTable) X(DefaultSourceName) X(DefaultSourceModule) X(LineLookup) \
    X(LineFileName) X(AddressOfLineRecord) X(AddressOfLineSecond) X(IoWindowSettings) X(SelectedIORegister) \
    X(IoViewState) X(IoViewHooks) X(IoDefState) X(IoInfo) X(IoDefDatabase) X(Preproc) X(IoDefPools) \
    X(IoDefNodeHigh) X(StoreBlockLimit) X(SymbolStore) X(ListLineBuffers) X(StoreTenants)
// clang-format on
