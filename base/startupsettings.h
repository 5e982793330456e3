// The settings made by the core's start-up options (parsed by core/startup.h),
// which the loaders, the debug-information readers and the unwinder follow.
#pragma once
#include <cstdint>

constexpr int LastProgramNameSize = 1024;
constexpr int KeyFileNameSize = 260;

// Tool-chain kinds: the compiler that built the program, set by the letter
// group of the -X start-up option. The loaders, the debug-information readers
// and the unwinder follow its rules.
enum ToolchainKindValue : uint16_t {
    ToolchainC = 1,               // -XC
    ToolchainN = 3,               // -XN
    ToolchainG = 4,               // -XG
    ToolchainCW = 5,              // -XCW
    ToolchainNoAnalysis = 0x10,   // -X without a letter, and the default: no stack analysis
};

// The settings made by the start-up options, with the values in force when an
// option is absent (SetStartupDefaults).
struct StartupSettingsRec {
    uint32_t StoreSize;            // size request of the program-information store
    uint32_t StoreBlockLimit;      // StoreSize / 64000, at least 4
    uint32_t MacroAreaSize;        // bytes of the definition table, at least 192
    char SourceExtension[10];      // "." and at most 8 characters
    uint16_t Language;             // 1 Japanese messages, 0 English
    char KeyFileName[KeyFileNameSize];
    uint16_t KeyLogOn, KeyScriptOn;
    uint16_t RunSetupAfterError;   // -Q
    uint32_t InterfaceNumber;      // emulator interface 0..3
    int16_t TabSize;               // source display tab stops, 1..16
    uint16_t ToolchainKind;        // ToolchainKindValue (-X)
    int16_t FrameRegister;         // register the unwinder treats as frame pointer
    uint16_t FramePatternAddi;     // "addi n, sp, rN": N * 2048 + 0x603
    uint16_t FramePatternMov;      // "mov sp, rN": N * 2048 + 3
    uint16_t FullModulePaths;      // module names keep drive and directory
    char LastProgramName[LastProgramNameSize];
    uint16_t LoadAtFirstPaint;     // the start-up text named a program file
    uint16_t PromptChar;           // '>'; PRMPT changes it
    uint16_t CtrlKeysTmiro;        // -TMIRO: Ctrl+X and Ctrl+E get key actions 61 and 62
    char* SourceSearchPath;        // -SD, in a block of its own; null when none
};
extern StartupSettingsRec StartupSettings;

// The settings that other units name on their own.
inline uint16_t& ToolchainKind = StartupSettings.ToolchainKind;
inline uint16_t& FullModulePaths = StartupSettings.FullModulePaths;
inline char (&LastProgramName)[LastProgramNameSize] = StartupSettings.LastProgramName;
inline uint16_t& LoadAtFirstPaint = StartupSettings.LoadAtFirstPaint;
