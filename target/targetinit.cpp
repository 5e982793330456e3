#include "target/targetinit.h"

#include <cstdio>
#include <cerrno>
#include <algorithm>
#include <vector>
#include <cstring>
#include <string>

#include "base/abiregisters.h"
#include "base/bytereader.h"
#include "base/coroutine.h"
#include "base/guiblocks.h"
#include "base/output.h"
#include "base/report.h"
#include "base/startupsettings.h"
#include "base/syslayer.h"
#include "base/textscreen.h"
#include "core/argparse.h"
#include "core/codeview.h"
#include "core/interpreter.h"
#include "core/keyboard.h"
#include "core/lineeditor.h"
#include "proginfo/evaluator.h"
#include "proginfo/sourcefiles.h"
#include "proginfo/symstore.h"
#include "proginfo/watches.h"
#include "target/breakpoints.h"
#include "target/calllayer.h"
#include "target/flashareas.h"
#include "target/flashbuffer.h"
#include "target/flashprog.h"
#include "target/memaccess.h"
#include "target/registers.h"
#include "target/runcontrol.h"
#include "target/syscalls.h"

AccessibleRangeMapRec AccessibleRangeMap = {};
TargetConfigRec TargetConfig = {};
TargetCapsRec TargetCaps = {};
char ConfigFilePath[ConfigFilePathSize] = "";

namespace {

struct ConfigKeywordRow {
    const char* Word;
    ConfigKeyword Keyword;
};
// Tried in this order, each as a prefix of the line: FLASH_MEM2 before FLASH_MEM.
constexpr ConfigKeywordRow ConfigKeywordTable[] = {
    {"MAP", CfgMap},           {"INIT_PC", CfgInitPc},       {"INIT_SP", CfgInitSp},
    {"BASE_PIO", CfgBasePio},  {"FLASH_MEM2", CfgFlashMem2}, {"FLASH_MEM", CfgFlashMem},
};

constexpr TextPair ConfigMessages[] = {
    {"\n環境ファイル(DLVV850E2T.CFG)のフォーマットが異常です\nDLVV850E2T.CFG:",
     "\nWrong configuration file(DLVV850E2T.CFG) format\nDLVV850E2T.CFG:"},
    {"\n環境ファイル(DLVV850E2T.CFG)が見つかりません", "\nNot found Configuration file(DLVV850E2T.CFG)"},
    {"\n環境ファイル(DLVV850E2T.CFG)が読み込めません", "\nCannot read configuration file(DLVV850E2T.CFG)"},
};

constexpr int ConfigMessageMax = 127;
constexpr uint8_t EndOfFileByte = 0x1A;
constexpr int ReadChunk = 1024;

bool IsLineBlank(const unsigned char* p) { return *p == ' ' || *p == '\t'; }
bool IsWideBlank(const unsigned char* p) { return p[0] == 0x81 && p[1] == 0x40; }

enum ConfigTextResult { ConfigTextRead, ConfigTextMissing, ConfigTextUnreadable };

// The whole file up to its end mark. A file that cannot be read is no empty
// configuration.
ConfigTextResult LoadConfigText(std::string* text) {
    const char* name = ConfigFilePath[0] ? ConfigFilePath : ConfigFileName;
    errno = 0;
    const int32_t handle = FileOpen(name, 0);
    // A file that is there but refuses to open (no permission, a directory)
    // is unreadable, not missing.
    if (handle == -1) return errno == ENOENT || errno == ENOTDIR || errno == 0 ? ConfigTextMissing : ConfigTextUnreadable;
    char buffer[ReadChunk];
    int32_t n;
    // Nothing after the end mark is used: the reading stops there.
    while ((n = FileRead(handle, buffer, sizeof buffer)) > 0) {
        text->append(buffer, static_cast<size_t>(n));
        if (std::memchr(buffer, EndOfFileByte, static_cast<size_t>(n))) break;
    }
    FileClose(handle);
    if (n < 0) return ConfigTextUnreadable;
    const size_t end = text->find(static_cast<char>(EndOfFileByte));
    if (end != std::string::npos) text->resize(end);
    return ConfigTextRead;
}

// The program cannot go on without a usable configuration at start-up: the
// core halts and the host ends with a failure status.
void EndProgramAtStart() {
    ExitRequested = 1;
    if (CurrentStack == StackCore) CoreHalt();
}

void ParseMapValues() {
    AccessibleRangeMapRec& map = AccessibleRangeMap;
    const uint32_t first = ParseValue();
    if (*ArgParseState.Ptr != ',') {
        ArgParseState.ErrorFlag = 1;
        return;
    }
    const uint32_t last = ParseNextValue();
    const uint32_t pair = map.UsedWords / 2;
    if (ArgParseState.ErrorFlag || first > last || pair >= AccessibleRangePairs) {
        ArgParseState.ErrorFlag = 1;
        return;
    }
    map.Pairs[pair] = {first, last};
    map.UsedWords += 2;
    if (pair + 1 < AccessibleRangePairs) map.Pairs[pair + 1] = {0, 0};
}

void SetConfigValue(uint32_t* value, uint16_t* given) {
    *value = ParseValue();
    *given = 1;
}


// Sends one line to the unit's command interpreter and prints the reply.
void SendEmulatorLine(const char* text) {
    uint8_t* buffer = EmulatorCommandBuffer;
    buffer[0] = HVX_CMD_TEXT;
    const size_t n = strnlen(text, EmulatorCommandBufferSize - 2);
    std::memcpy(buffer + 1, text, n);
    buffer[1 + n] = 0;
    if (TgtCheckResult(HvxCallCommand(HvxHandle, buffer, 1))) {
        if (CoreActive) ReportError(MsgEmulatorText);   // the unit's text on the console
        return;
    }
    buffer[EmulatorCommandBufferSize - 1] = 0;
    ConsolePuts(reinterpret_cast<const char*>(buffer + 1));
}

// One line to the unit's command interpreter, its reply not shown.
void SendQuietEmulatorLine(const std::string& text) {
    uint8_t* buffer = EmulatorCommandBuffer;
    buffer[0] = HVX_CMD_TEXT;
    const size_t n = std::min(text.size(), static_cast<size_t>(EmulatorCommandBufferSize - 2));
    std::memcpy(buffer + 1, text.data(), n);
    buffer[1 + n] = 0;
    TgtCheckResult(HvxCallCommand(HvxHandle, buffer, 1));
}

// The unit answers the running program only inside the configuration's MAP
// ranges, as the board's bus does: the gaps between them become the unit's
// holes, where a fetch, load or store of the program stops the run with the
// access cause. Without MAP lines every address answers.
void SendMapToUnit() {
    const AccessibleRangeMapRec& map = AccessibleRangeMap;
    std::vector<AccessRangePair> ranges(map.Pairs, map.Pairs + map.UsedWords / 2);
    SendQuietEmulatorLine("hole clear");
    if (ranges.empty()) return;
    std::sort(ranges.begin(), ranges.end(),
              [](const AccessRangePair& a, const AccessRangePair& b) { return a.First < b.First; });
    uint64_t next = 0;   // the first address no range has covered yet
    char line[64];
    for (const AccessRangePair& r : ranges) {
        if (r.First > next) {
            SPrintf(line, "hole 0x%08lX 0x%08lX", static_cast<uint32_t>(next), r.First - 1);
            SendQuietEmulatorLine(line);
        }
        next = std::max<uint64_t>(next, uint64_t{r.Last} + 1);
    }
    if (next <= 0xFFFFFFFFu) {
        SPrintf(line, "hole 0x%08lX 0xFFFFFFFF", static_cast<uint32_t>(next));
        SendQuietEmulatorLine(line);
    }
}

}  // namespace

void AnnounceDownload(uint32_t address, uint32_t size) {
    if (!size || uint64_t{address} + size > 0x100000000ull) return;
    char line[64];
    SPrintf(line, "reserve 0x%08lX 0x%08lX", address, address + size - 1);
    SendQuietEmulatorLine(line);
}

namespace {

// NC, NROM, NROMD, NSBP, NSBPD: the rest of the line as an "&" statement.
void PassThrough(const char* format) {
    char text[CommandLineSize + 16];
    std::string rest(ArgParseState.Ptr, strnlen(ArgParseState.Ptr, CommandLineSize - 1));
    SPrintf(text, format, rest.c_str());
    SendEmulatorCommand(text);
}

// Reads and applies the file; `fatal` is set when the program cannot go on
// (an error at start-up).
int ReadConfigText(int flag, const HvxUnitInfo& unit, HvxEnvBlock& env, bool& fatal) {
    std::string text;
    if (const ConfigTextResult read = LoadConfigText(&text); read != ConfigTextRead) {
        ConfigMessage(read == ConfigTextMissing ? 1 : 2, nullptr);
        fatal = !flag;
        return 1;
    }

    TargetCaps.ChipCode = unit.chipCode;
    AccessibleRangeMap = AccessibleRangeMapRec{};
    AccessibleRangeMap.Pairs[0] = {0, 0xFFFFFFFF};
    TargetConfig = TargetConfigRec{};
    if (!FlashTableSent) ClearFlashAreas();
    TargetCaps.CapabilityFlags = LoadLe16(env.bytes + 20);
    const uint8_t timer = env.bytes[19];
    TargetCaps.TimerKind = !(timer & 0x80) ? 0 : (timer & 0x10) ? 2 : 1;

    int result = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        // A line ends at CR (an LF after it belongs to it) or at a lone LF.
        size_t end = pos;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
        std::string line = text.substr(pos, end - pos);
        pos = end;
        if (pos < text.size() && text[pos] == '\r') ++pos;
        if (pos < text.size() && text[pos] == '\n') ++pos;

        const unsigned char* p = reinterpret_cast<const unsigned char*>(line.c_str());
        while (IsLineBlank(p) || IsWideBlank(p)) p += IsLineBlank(p) ? 1 : 2;
        if (*p == 0 || *p == ';') continue;
        const char* start = reinterpret_cast<const char*>(p);
        int keyword = CfgNoKeyword;
        const char* values = nullptr;
        for (const ConfigKeywordRow& row : ConfigKeywordTable) {
            if ((values = MatchWordPrefix(row.Word, start)) != nullptr) {
                keyword = row.Keyword;
                break;
            }
        }
        if (keyword == CfgNoKeyword || ApplyConfigLine(keyword, values)) {
            ConfigMessage(0, start);
            ArgParseState.ErrorFlag = 0;
            result = 2;
            if (!flag) {
                fatal = true;
                return result;
            }
        }
    }
    TgtReportError(HvxCallSetEnv(HvxHandle, &env));
    return result;
}

}  // namespace

// ------------------------------------------------------------------ initialisation

void InitTarget(int flag) {
    if (flag) {
        ResetProgramInfo();
        LastProgramName[0] = 0;
    }
    TgtInit(flag);
    // At start the image begins as the CPU holds it (with the flag TgtInit
    // has read it after the unit's initialisation).
    if (!flag) TgtReloadRegisters();
    ReadConfigFile(flag);
    SendMapToUnit();
    SysCallCloseAll();
    // The flash sector buffer is set up at start and forgets what it read at
    // INIT; the unit gets the flash areas either way. A refused table leaves
    // no flash areas.
    if (!flag) FlashBufInit();
    else FlashBufInvalidateAll();
    if (FlashSendTable()) FlashBufFree();
    // Into the register image; the next run writes them to the unit.
    if (TargetConfig.InitPcGiven) RegPc() = TargetConfig.InitPc;
    if (TargetConfig.InitSpGiven) RegisterImage[SpRegister] = TargetConfig.InitSp;
    SetTraceUpdateState(2);
    HistoryRebuildFlag = 1;
    if (flag && CoreActive) RedrawCodeView();
}

int ReadConfigFile(int flag) {
    HvxUnitInfo unit{};
    HvxEnvBlock env{};
    TgtReportError(HvxCallGetEnv(HvxHandle, &unit, &env));
    // The text is gone before a fatal error halts the core at start-up:
    // the halt leaves this stack for good.
    bool fatal = false;
    const int result = ReadConfigText(flag, unit, env, fatal);
    if (fatal) EndProgramAtStart();
    return result;
}

int ApplyConfigLine(int keyword, const char* text) {
    // The values run from the first non-blank to a byte at or below the
    // blank, or ";"; a comment may follow them.
    const char* p = SkipSpaces(text);
    size_t n = 0;
    while (static_cast<unsigned char>(p[n]) > ' ' && p[n] != ';') ++n;
    if (n == 0) return 1;
    const std::string values(p, n);

    ArgParseStateRec& s = ArgParseState;
    const ArgParseStateRec saved = s;
    s.Ptr = values.c_str();
    s.ErrorFlag = 0;
    // Addresses of the file are hexadecimal whatever the user's radix.
    s.Radix = 16;
    s.FlashAreaLine = keyword == CfgFlashMem || keyword == CfgFlashMem2;
    s.ConfigLine = 1;
    int bad = 0;
    switch (keyword) {
    case CfgMap: ParseMapValues(); break;
    case CfgInitPc: SetConfigValue(&TargetConfig.InitPc, &TargetConfig.InitPcGiven); break;
    case CfgInitSp: SetConfigValue(&TargetConfig.InitSp, &TargetConfig.InitSpGiven); break;
    case CfgBasePio: SetConfigValue(&TargetConfig.BasePio, &TargetConfig.BasePioGiven); break;
    case CfgFlashMem2: bad = ParseFlashMem2(); break;
    case CfgFlashMem: bad = ParseFlashMem(); break;
    default: bad = 1; break;
    }
    bad |= s.ErrorFlag != 0;
    s = saved;
    s.ErrorFlag = static_cast<uint16_t>(bad ? 1 : saved.ErrorFlag);
    return bad;
}

void ConfigMessage(int n, const char* line) {
    std::string text = PairText(ConfigMessages[n]);
    if (n == 0 && line) {
        // The line is cut to what the box takes, never inside a double-byte character.
        size_t i = 0;
        while (line[i] && text.size() < static_cast<size_t>(ConfigMessageMax)) {
            const bool wide = IsDoubleByteLead(static_cast<unsigned char>(line[i])) && line[i + 1];
            if (wide && text.size() + 2 > static_cast<size_t>(ConfigMessageMax)) break;
            text += line[i++];
            if (wide) text += line[i++];
        }
    }
    ShowErrorBox(0, text.c_str());
}

// ------------------------------------------------------------------ accessible ranges

uint32_t IsAccessibleAddress(uint32_t address) {
    const AccessibleRangeMapRec& map = AccessibleRangeMap;
    for (int i = 0; i < AccessibleRangePairs; ++i) {
        const AccessRangePair& pair = map.Pairs[i];
        if (pair.First == 0 && pair.Last == 0) {
            if (i == 0) return 1;
            break;
        }
        if (address >= pair.First && address <= pair.Last) return static_cast<uint32_t>(2 * i + 1);
    }
    AccessErrorCode = AccessErrorOutsideMap;
    return 0;
}

uint32_t MapRunLength(uint32_t address, uint32_t length, bool* mapped) {
    const AccessibleRangeMapRec& map = AccessibleRangeMap;
    const uint64_t end = uint64_t{address} + length;
    *mapped = map.UsedWords == 0;
    if (*mapped) return length;
    uint64_t runEnd = end;
    for (uint32_t i = 0; i < map.UsedWords / 2; ++i) {
        const AccessRangePair& p = map.Pairs[i];
        if (address >= p.First && address <= p.Last) {
            *mapped = true;
            return static_cast<uint32_t>(std::min<uint64_t>(end, uint64_t{p.Last} + 1) - address);
        }
        if (p.First > address) runEnd = std::min<uint64_t>(runEnd, p.First);
    }
    return static_cast<uint32_t>(runEnd - address);
}

uint32_t ClipToAccessibleRange(uint32_t start, uint32_t length, int keepError) {
    const uint32_t word = IsAccessibleAddress(start);
    // A range ends at the top of the address space; it never wraps to 0.
    length = static_cast<uint32_t>(std::min<uint64_t>(length, 0x100000000ull - start));
    if (!word || length == 0) return word ? length : 0;
    if (IsAccessibleAddress(start + length - 1)) return length;
    if (!keepError) AccessErrorCode = 0;
    const AccessRangePair& pair = AccessibleRangeMap.Pairs[word / 2];
    if (pair.First == 0 && pair.Last == 0) return length;
    return pair.Last - start + 1;
}

// ------------------------------------------------------------------ commands

void SendEmulatorCommand(const char* text) {
    ConsolePutc('\n');
    const char* p = SkipSpaces(*text ? text + 1 : text);
    if (*p) {
        SendEmulatorLine(p);
        return;
    }
    const bool fromCodeView = CodeFocus != 0;
    if (fromCodeView) ToggleCodeFocus();
    char line[EditLineMax + 1];
    for (;;) {
        ConsolePutc('#');
        line[0] = 0;
        if (!EditLine(line, EditLineMax, 0)) break;
        if (std::strcmp(line, "&") == 0) break;
        ConsolePutc('\n');
        SendEmulatorLine(line);
        ConsolePutc('\n');
    }
    if (fromCodeView) ToggleCodeFocus();
}

void CmdMap() {
    const AccessibleRangeMapRec& map = AccessibleRangeMap;
    ScrPrintf("\nMAP: ");
    ScrPrintf("[%2d] %08lX - %08lX\n", 0, map.Pairs[0].First, map.Pairs[0].Last);
    const uint32_t used = map.UsedWords / 2;
    for (uint32_t i = 1; i < used && i < static_cast<uint32_t>(AccessibleRangePairs); ++i)
        ScrPrintf("     [%2d] %08lX - %08lX\n", i, map.Pairs[i].First, map.Pairs[i].Last);
}

void CmdPath() {
    const char* p = SkipBlanks();
    size_t n = std::strlen(p);
    while (n > 0 && static_cast<unsigned char>(p[n - 1]) <= ' ') --n;
    if (n > 0) {
        const std::string directory(p, n < sizeof ProjectBase.Directory ? n : sizeof ProjectBase.Directory - 1);
        SetBaseDirectory(directory.c_str());
    }
    char current[256];
    const char* shown = ProjectBase.Directory;
    if (!shown[0]) shown = GetCurDir(current) == 0 ? current : ".";
    ScrPrintf("\n %s\n", shown);
}

void CmdInit() {
    TargetRunState = TargetIdle;
    // The break points' execution breaks are taken out of the unit first, so
    // that none is left there whatever the unit's initialisation keeps.
    RemoveAllBreakpoints();
    ArgParseState.ErrorFlag = 0;
    InitTarget(1);
    if (const uint16_t error = ArgParseState.ErrorFlag) {
        // The table stays as it was, and so do its breaks in the unit.
        SetAllBreakpoints();
        ArgParseState.ErrorFlag = error;
        return;
    }
    ClearBreakPointTable();
    SysCallEntry = 0;
    ClearWatches();
    Evaluator.Mode = EvalModeNumeric;
    CoreErrorCode = 0;
    ArgParseState.Radix = 16;
    SelectCommandContext();
    RequestWindowRefresh();
}

void CmdNc() { PassThrough("&nc%s"); }
void CmdNrom() { PassThrough("&nrom%s"); }
void CmdNromd() { PassThrough("&nromd%s"); }
void CmdNsbp() { PassThrough("&nsbp%s"); }
void CmdNsbpd() { PassThrough("&nsbpd%s"); }

int PollTargetStopAtPrompt() { return WaitTargetStop(0); }

void ResetTargetConfig() {
    AccessibleRangeMap = {};
    TargetConfig = {};
    TargetCaps = {};
    std::memset(ConfigFilePath, 0, sizeof ConfigFilePath);
    ProjectBase = {};
}
