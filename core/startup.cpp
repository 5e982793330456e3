#include "core/startup.h"

#include <cfenv>
#include <cstring>
#include <vector>
#include <string>

#include "base/abiregisters.h"
#include "base/coroutine.h"
#include "base/guiblocks.h"
#include "base/output.h"
#include "base/parsestate.h"
#include "base/report.h"
#include "base/strings.h"
#include "base/syslayer.h"
#include "base/textscreen.h"
#include "core/codeview.h"
#include "core/interpreter.h"
#include "core/keyboard.h"
#include "core/macrolang.h"
#include "core/memoryblocks.h"
#include "core/statefile.h"
#include "proginfo/sourcefiles.h"
#include "proginfo/symstore.h"
#include "resources/version.h"
#include "target/calllayer.h"
#include "target/runcontrol.h"
#include "target/stopwatchdog.h"
#include "target/targetinit.h"

namespace {

constexpr TextPair IllegalOptionText = {"不正なオプション指定 : ", "Illegal Option : "};

constexpr uint32_t StoreSizeUnit = 64000;   // bytes of the store per block of the limit
constexpr uint32_t MinStoreBlocks = 4;
constexpr uint32_t MinMacroArea = 192;
constexpr int MaxExtensionChars = 8;
constexpr int MaxTabSize = 16;

// The start-up text, copied out of StartupCommandBuffer (which then carries
// the -SD path).
char StartupText[StartupCommandBufferSize];

int Upper(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }
bool IsAlpha(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// Bytes of a name or extension: above blank and below 0x80.
bool IsNameByte(unsigned char c) { return c > 0x20 && c < 0x80; }

// Matches the keyword part of an option (given in capitals) without regard
// to case; advances past it on a match.
bool MatchPart(const char*& p, const char* word) {
    const char* q = p;
    for (; *word; ++word, ++q)
        if (Upper(static_cast<unsigned char>(*q)) != *word) return false;
    p = q;
    return true;
}

int DigitValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 99;
}

// A number of an option: decimal, unless it carries one of the radix marks of
// the command language ("$" or "0X" hexadecimal, "@" binary, "\" octal, "_"
// decimal). Without digits the text is left as it was and the number is 0.
uint32_t ReadOptionNumber(const char*& p, bool& present) {
    const char* q = p;
    int radix = 10;
    if (*q == '$') radix = 16, ++q;
    else if (*q == '@') radix = 2, ++q;
    else if (*q == '\\') radix = 8, ++q;
    else if (*q == '_' && DigitValue(static_cast<unsigned char>(q[1])) < 10) ++q;
    else if (q[0] == '0' && Upper(static_cast<unsigned char>(q[1])) == 'X' &&
             DigitValue(static_cast<unsigned char>(q[2])) < 16)
        radix = 16, q += 2;
    uint32_t value = 0;
    bool digits = false;
    for (;; ++q) {
        int d = DigitValue(static_cast<unsigned char>(*q));
        if (d < radix) {
            value = value * static_cast<uint32_t>(radix) + static_cast<uint32_t>(d);
            digits = true;
        } else if (*q == '_' && digits && (radix == 16 || radix == 2)) {
            continue;
        } else {
            break;
        }
    }
    present = digits;
    if (!digits) return 0;
    p = q;
    return value;
}

// Copies bytes while `take` holds, at most size - 1 of them; consumes them all.
template <class Pred>
void TakeText(const char*& p, char* out, size_t size, Pred take) {
    size_t n = 0;
    while (*p && take(static_cast<unsigned char>(*p))) {
        if (n + 1 < size) out[n++] = *p;
        ++p;
    }
    out[n] = 0;
}

// A file name of -SD "$": in double quotes or up to a byte of 0x20 or less.
void TakeQuotedOrWord(const char*& p, char* out, size_t size) {
    if (*p == '"') {
        ++p;
        TakeText(p, out, size, [](unsigned char c) { return c != '"'; });
        if (*p == '"') ++p;
    } else {
        TakeText(p, out, size, [](unsigned char c) { return c > 0x20; });
    }
}

// -SD: a path, a path in double quotes, or "$" and a file whose text is the path.
bool ParseSourcePath(const char*& p, char* pathBuffer) {
    if (*p == '$') {
        ++p;
        char name[KeyFileNameSize];
        TakeQuotedOrWord(p, name, sizeof name);
        int32_t handle = FileOpen(name, 0);
        if (handle < 0) return false;
        int32_t n = FileRead(handle, pathBuffer, StartupCommandBufferSize - 1);
        FileClose(handle);
        if (n <= 0) {
            pathBuffer[0] = 0;
            return false;
        }
        pathBuffer[n] = 0;
        return true;
    }
    TakeQuotedOrWord(p, pathBuffer, StartupCommandBufferSize);
    return true;
}

void ParseKeyFileName(const char*& p, StartupSettingsRec& s) {
    while (*p && static_cast<unsigned char>(*p) <= 0x20) ++p;
    TakeText(p, s.KeyFileName, sizeof s.KeyFileName, IsNameByte);
}

// -X: the tool-chain letter group, an optional R and frame register, then the
// two prologue patterns that set the frame register from the stack pointer.
void ParseToolchain(const char*& p, StartupSettingsRec& s) {
    unsigned char letter = static_cast<unsigned char>(*p);
    if (!IsAlpha(letter)) {
        s.ToolchainKind = ToolchainNoAnalysis;
        return;
    }
    ++p;
    switch (Upper(letter)) {
    case 'C':
        s.ToolchainKind = ToolchainC;
        if (Upper(static_cast<unsigned char>(*p)) == 'W') s.ToolchainKind = ToolchainCW, ++p;
        s.FrameRegister = 3;
        break;
    case 'G':
        s.ToolchainKind = ToolchainG;
        if (Upper(static_cast<unsigned char>(*p)) == 'X') s.FullModulePaths = 1, ++p;
        s.FrameRegister = 3;
        break;
    case 'N':
        s.ToolchainKind = ToolchainN;
        s.FrameRegister = 3;
        break;
    default:
        break;
    }
    if (Upper(static_cast<unsigned char>(*p)) == 'R') {
        ++p;
        bool present;
        s.FrameRegister = static_cast<int16_t>(ReadOptionNumber(p, present));
    }
    // Register 3 stands for r29 in the patterns.
    const uint16_t n = static_cast<uint16_t>(s.FrameRegister == SpRegister ? FpRegister : s.FrameRegister);
    s.FramePatternAddi = static_cast<uint16_t>(n * 2048 + 0x603);
    s.FramePatternMov = static_cast<uint16_t>(n * 2048 + 3);
}

// One option after its "-"; false on an option error.
bool ParseOption(const char*& p, StartupSettingsRec& s, char* pathBuffer) {
    const unsigned char letter = static_cast<unsigned char>(*p);
    if (!letter) return false;
    ++p;
    bool present;
    switch (Upper(letter)) {
    case 'B':
    case 'G': {
        uint32_t n = ReadOptionNumber(p, present);
        if (present) s.StoreSize = n ? n * 64 : 2048;
        for (int index = 0; *p == ',' || *p == ';'; ++index) {
            ++p;
            uint32_t m = ReadOptionNumber(p, present);
            if (index == 0 && present) s.MacroAreaSize = m * 64 < MinMacroArea ? MinMacroArea : m * 64;
        }
        return true;
    }
    case 'E': {
        char ext[MaxExtensionChars + 1];
        if (*p == '.') ++p;
        TakeText(p, ext, sizeof ext, IsNameByte);
        if (ext[0]) {
            s.SourceExtension[0] = '.';
            std::strcpy(s.SourceExtension + 1, ext);
        }
        return true;
    }
    case 'J':
        s.Language = 1;
        return true;
    case 'K':
        if (!MatchPart(p, "EY")) return false;
        s.KeyScriptOn = 1;
        s.KeyLogOn = 0;
        ParseKeyFileName(p, s);
        return true;
    case 'L':
        if (!MatchPart(p, "OG")) return false;
        s.KeyLogOn = 1;
        s.KeyScriptOn = 0;
        ParseKeyFileName(p, s);
        return true;
    case 'N':
        return true;
    case 'Q':
        s.RunSetupAfterError = 1;
        return true;
    case 'H': {
        if (!MatchPart(p, "VX")) return false;
        uint32_t n = ReadOptionNumber(p, present);
        s.InterfaceNumber = n > 3 ? 0 : n;
        return true;
    }
    case 'S':
        if (!MatchPart(p, "D")) return false;
        return ParseSourcePath(p, pathBuffer);
    case 'T':
        if (MatchPart(p, "AB")) {
            uint32_t n = ReadOptionNumber(p, present);
            // A tab size of 0 would make the source display divide by zero.
            s.TabSize = static_cast<int16_t>(n > MaxTabSize ? MaxTabSize : n < 1 ? 1 : n);
        } else if (MatchPart(p, "SR")) {
        } else if (MatchPart(p, "MIRO")) {
            s.CtrlKeysTmiro = 1;
        } else {
            while (static_cast<unsigned char>(*p) > 0x20) ++p;
        }
        return true;
    case 'X':
        ParseToolchain(p, s);
        return true;
    default:
        return false;
    }
}

}  // namespace

void SetStartupDefaults(StartupSettingsRec& s) {
    s = StartupSettingsRec{};
    s.StoreSize = 65536;
    s.StoreBlockLimit = MinStoreBlocks;
    s.MacroAreaSize = 2048;
    std::strcpy(s.SourceExtension, ".C");
    s.Language = 1;
    s.TabSize = 8;
    s.ToolchainKind = ToolchainNoAnalysis;
    s.PromptChar = '>';
}

int ParseStartupOptions(const char* text, StartupSettingsRec& s, char* pathBuffer, size_t* programAt) {
    pathBuffer[0] = 0;
    const char* p = text;
    int error = -1;
    if (programAt) *programAt = std::strlen(text);
    for (;;) {
        while (*p && static_cast<unsigned char>(*p) <= 0x20) ++p;
        if (!*p) break;
        if (*p != '-') {
            // The first word without "-" and the whole rest: the program file.
            if (programAt) *programAt = static_cast<size_t>(p - text);
            size_t n = std::strlen(p);
            while (n > 0 && static_cast<unsigned char>(p[n - 1]) <= 0x20) --n;
            if (n >= sizeof s.LastProgramName) n = sizeof s.LastProgramName - 1;
            std::memcpy(s.LastProgramName, p, n);
            s.LastProgramName[n] = 0;
            s.LoadAtFirstPaint = 1;
            break;
        }
        const char* option = p++;
        if (!ParseOption(p, s, pathBuffer)) {
            error = static_cast<int>(option - text);
            break;
        }
    }
    uint32_t blocks = s.StoreSize / StoreSizeUnit;
    s.StoreBlockLimit = blocks < MinStoreBlocks ? MinStoreBlocks : blocks;
    return error;
}

size_t StartupProgramOffset(const char* text) {
    StartupSettingsRec scratch;
    SetStartupDefaults(scratch);
    std::vector<char> path(StartupCommandBufferSize);
    size_t at = 0;
    ParseStartupOptions(text, scratch, path.data(), &at);
    return at;
}

void PrintBanner() {
    ConsolePuts("\n\n");
    ConsolePuts(VersionText("ProductName"));
    ConsolePutc(' ');
    ConsolePuts(VersionText("FileVersion"));
    ConsolePutc(' ');
    ConsolePuts(VersionText("LegalCopyright"));
    ConsolePutc('\n');
    PrintEmulatorVersion();
}

void ShowPrompt() {
    const int lastRow = TextScreen.Rows ? TextScreen.Rows - 1 : 0;
    const int prompt = StartupSettings.PromptChar;
    if (OutputState.LastOutputChar == prompt && TextScreen.CursorColumn == 1 &&
        TextScreen.CursorRow == lastRow)
        return;
    if (OutputState.LastOutputChar != '\n') ConsolePutc('\n');
    SetTextCursor(0, lastRow);
    ConsolePutc(prompt);
}

namespace {

// Start-up steps 1 to 13: everything before the main loop's abort point.
void RunStartup() {
    LoadStringTable();
    ArgParseState.ErrorFlag = 0;
    TextScreen.Attribute = AttrNormal;
    LayoutScreenPanes(KindCode);
    SetHangTimeout(1000);
    LanguageFlag = 1;
    DispatcherBuffer[0] = 0;

    std::memcpy(StartupText, StartupCommandBuffer, sizeof StartupText);
    StartupText[sizeof StartupText - 1] = 0;
    StartupCommandBuffer[0] = 0;
    if (StartupSettings.SourceSearchPath) FreeGlobal(StartupSettings.SourceSearchPath);
    SetStartupDefaults(StartupSettings);

    const int error = ParseStartupOptions(StartupText, StartupSettings, StartupCommandBuffer);
    LanguageFlag = StartupSettings.Language;
    if (StartupSettings.CtrlKeysTmiro) {
        SetCtrlKeyAction('X', KaDownOrNext);
        SetCtrlKeyAction('E', KaUpOrPrevious);
    }
    StoreBlockLimit = StartupSettings.StoreBlockLimit;
    if (error >= 0) {
        std::string message = PairText(IllegalOptionText);
        message += StartupText + error;
        ShowErrorBox(0, message.c_str());
    }

    if (StartupCommandBuffer[0]) {
        const size_t n = std::strlen(StartupCommandBuffer);
        StartupSettings.SourceSearchPath = static_cast<char*>(AllocGlobal(static_cast<uint32_t>(n + 1)));
        if (StartupSettings.SourceSearchPath)
            std::memcpy(StartupSettings.SourceSearchPath, StartupCommandBuffer, n + 1);
    }

    InitTarget(0);

    InitMacroStore();
    // Floating-point faults of the evaluator give infinities and NaNs, never a trap.
    fedisableexcept(FE_ALL_EXCEPT);
    AllocScreenBuffers();
    AllocSymbolTables();

    KeyFiles = KeyFileStateRec{};
    std::memcpy(KeyFiles.Name, StartupSettings.KeyFileName, sizeof KeyFiles.Name);
    if (StartupSettings.KeyLogOn && StartupSettings.KeyFileName[0]) {
        StartKeyLog();
    } else if (StartupSettings.KeyScriptOn) {
        const int32_t handle = FileOpen(StartupSettings.KeyFileName, 0);
        if (handle > 0) KeyFiles.ScriptHandle = handle, KeyFiles.ScriptOn = 1;
    }

    GuiCommandBuffer[0] = 0;
    TypeAheadText = nullptr;
    PendingEscape = 0;
    ClearScreenRows(TextScreen.Rows + 1);
    StartupSettings.PromptChar = '>';
    SetTextCursor(0, TextScreen.Rows ? TextScreen.Rows - 1 : 0);

    // The split between the code and command regions stays where the pane
    // layout put it: the window side sizes both regions when it shows them.

    // The banner and the code view are shown with screen output on (the macro
    // store's reset switched it off); the built-in definitions then load silently.
    OutputState.ScreenOutput = 1;
    PostKeyLabels();
    PrintBanner();
    ShowDisassemblyView();
    OutputState.ScreenOutput = 0;

    LoadStateFile();
}

}  // namespace

void CoreMain() {
    // An abort before the main loop's point (a fault, announced by the
    // ABORT(RETMAIN0) box) abandons the rest of the start-up; the core still
    // goes on to its prompt.
    bool startupEntered = false;
    SetAbortPoint([&] {
        if (startupEntered) return;
        startupEntered = true;
        RunStartup();
    });

    SetAbortPoint([] {
        FinishRun();
        ResetInterpreterState();
        for (;;) {
            // The last line's code view may show a source edited since the build.
            ReportNewerSources();
            ShowPrompt();
            ReadCommandInput();
            MainLoopReached = 1;
            ExecuteLine();
        }
    });
}

void ResetStartupSettings() {
    if (StartupSettings.SourceSearchPath) FreeGlobal(StartupSettings.SourceSearchPath);
    StartupSettings = StartupSettingsRec{};
    std::memset(StartupText, 0, sizeof StartupText);
}
