// Target initialisation: the emulator, the unit's environment, the
// configuration file "DLVV850E2T.CFG" (accessible ranges, initial PC and SP,
// peripheral base, flash areas) and the initial registers; the commands that
// show or pass on configuration (MAP, PATH, INIT, the "&" statements and NC,
// NROM, NROMD, NSBP, NSBPD).
#pragma once
#include <cstdint>

// flag 0 at start-up, 1 from INIT and when the target is re-initialised
// after a hang.
void InitTarget(int flag);

// The address ranges of the configuration file that may be accessed: at most
// 20 inclusive pairs, a 0, 0 pair ending the list. Reading the configuration
// file resets it to the one pair 0 .. 0xFFFFFFFF with no words used, so that
// the first MAP line replaces that pair; before any reading it is empty.
constexpr int AccessibleRangePairs = 20;
struct AccessRangePair {
    uint32_t First, Last;
};
struct AccessibleRangeMapRec {
    AccessRangePair Pairs[AccessibleRangePairs];
    uint32_t UsedWords;   // two per pair in use
};
extern AccessibleRangeMapRec AccessibleRangeMap;

// The values of the configuration file, cleared before each reading.
struct TargetConfigRec {
    uint32_t InitPc;
    uint16_t InitPcGiven;
    uint32_t InitSp;
    uint16_t InitSpGiven;
    uint32_t BasePio;      // base of the peripheral I/O registers
    uint16_t BasePioGiven;
};
extern TargetConfigRec TargetConfig;

// What the unit's environment tells about it, taken at each reading.
struct TargetCapsRec {
    uint16_t ChipCode;          // chooses the peripheral I/O definition file
    uint16_t CapabilityFlags;   // CapTrace, CapEventCounts
    uint16_t TimerKind;         // 0 no timer, 1, 2
};
extern TargetCapsRec TargetCaps;
enum TargetCapability : uint16_t { CapTrace = 1, CapEventCounts = 2 };

// The configuration file, opened by its bare name in the current directory.
constexpr char ConfigFileName[] = "DLVV850E2T.CFG";
// Where the file is read from: empty for ConfigFileName. Test hosts point it
// at a file of their own.
constexpr int ConfigFilePathSize = 260;
extern char ConfigFilePath[ConfigFilePathSize];

// Keywords of the configuration lines, in the order they are tried.
enum ConfigKeyword : int {
    CfgMap = 0, CfgInitPc, CfgInitSp, CfgBasePio, CfgFlashMem2, CfgFlashMem, CfgNoKeyword = -1,
};
// Reads the configuration file. Returns 0, 1 when it is missing, 2 when a
// line was malformed (the message was shown; at start-up the program ends).
int ReadConfigFile(int flag);
// One line's values after its keyword; returns 0, or 1 when they are malformed.
int ApplyConfigLine(int keyword, const char* text);
// Message n of the configuration reader (0 format error with `line`, 1 file
// not found) in the error box.
void ConfigMessage(int n, const char* line);

// The index of the pair's last-address word (2i + 1) of the pair holding the
// address, 1 when the map is empty; 0 with AccessErrorCode 3 when none does.
uint32_t IsAccessibleAddress(uint32_t address);
// 0 when the start is not accessible; the whole length when the last byte is
// too; otherwise the length up to the end of the start's pair (clearing the
// access error unless keepError is set).
uint32_t ClipToAccessibleRange(uint32_t start, uint32_t length, int keepError);
// How many of the `length` bytes from `address` on lie, as the first one
// does, inside (*mapped true) or outside the MAP ranges. Without MAP lines
// every address is inside.
uint32_t MapRunLength(uint32_t address, uint32_t length, bool* mapped);

// Tells the unit that a load is about to write [address, address + size)
// whole, so that it can prepare its memory at once. A unit that knows no such
// line ignores it.
void AnnounceDownload(uint32_t address, uint32_t size);

// A statement beginning with "&": the text after the "&" goes to the emulator
// unit's own command interpreter and its reply is printed; "&" alone opens a
// dialogue that ends with a line "&".
void SendEmulatorCommand(const char* text);

// Commands.
void CmdMap();
void CmdPath();
void CmdInit();
void CmdNc();
void CmdNrom();
void CmdNromd();
void CmdNsbp();
void CmdNsbpd();

// The idle poll of a free run at the prompt: 1 when the target has stopped
// (the stop is reported).
int PollTargetStopAtPrompt();

// Start-up state: no configuration read, no map, the default file name.
void ResetTargetConfig();
